// The editing convention as a property over every command of the main
// window: run on a crafter's drawing with a prepared selection, with its
// dialogs answered OK and then Cancel, a command either refuses cleanly (the
// project text as it was, no undo step) or takes exactly one undo step that
// marks the document changed; one undo then gives back the project text byte
// for byte, and redo the command's result. The commands are read from the
// window itself (its action list and every menu item) and the changing HTTP
// routes from the dispatcher's route table, so a command added later is
// covered without touching this file. What cannot be held to the property is
// listed below with the reason.
#include "UndoPropertyFixture.h"

#include "controlapi/uKVMCPDispatcher.h"

#include <QTemporaryDir>

#include <iostream>
#include <map>
#include <set>

using namespace undoproperty;

namespace {

// ---- What the property does not apply to -------------------------------------------

// Commands that replace the document and start its history anew: with Cancel
// they change nothing; otherwise the new document has one undo entry and
// counts as unchanged, so there is no step to undo.
const std::set<std::string> kReplacesDocument = {
    "actNewProject",
    "actLoadProject",
    "actOpenDemoProject",
};

// Trace pictures live beside the drawing, outside its snapshots (they keep a
// placement history of their own): adding one marks the document changed
// with a step of the drawing, which undo cannot take back. For these the
// project text outside "backdrops" must stay as it was.
const std::set<std::string> kBackdropsOnly = {
    "actAddBackdrop",
};

// Commands not run at all, each with its reason.
const std::map<std::string, std::string> kNotRun = {
    // Undo and redo move through the history that the property checks.
    {"actUndo", "steps back through the history itself"},
    {"actRedo", "steps forward through the history itself"},
    // The window closes: there is no drawing left to compare (the save
    // question on closing has tests of its own).
    {"actClose", "closes the window"},
};

// Commands that no selection on the drawing enables, with the reason; every
// other command must run enabled at least once.
const std::map<std::string, std::string> kNeverEnabledOnTheDrawing = {
    {"actExportCatalog", "exports the leather catalog; enabled once the leather simulator has been opened"},
};

// Commands and routes whose faults are being fixed on other branches; they
// still run (so they must not crash or hang), but their results are not held
// to the property until those fixes arrive.
const std::map<std::string, std::string> kKnownBeingFixedElsewhere = {
};

// ---- The commands ------------------------------------------------------------------

// Every command of the window: its action list, then the items of its menus
// that carry no action of the list (sub-menu headers open menus only).
QStringList commandNames(TfrmKorv& w) {
    QStringList names;
    for (QAction* a : w.actionList()) names << a->objectName();
    for (QMenu* m : w.findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (!a->isSeparator() && !a->menu() && !a->objectName().isEmpty() && !names.contains(a->objectName()))
                names << a->objectName();
    return names;
}

QAction* findCommand(TfrmKorv& w, const QString& name) {
    if (QAction* a = w.action(name)) return a;
    for (QMenu* m : w.findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->objectName() == name) return a;
    return nullptr;
}

} // namespace

TEST(CommandUndoProperty, EveryCommandIsOneUndoStepOrACleanRefusal) {
    TemporaryHome home;
    QTemporaryDir dir;
    const TFixture fixture = makeFixture(dir.path());
    ASSERT_FALSE(HasFailure()) << "the fixture drawing";

    QStringList names;
    {
        TAnsweringWindow probe(dir.path());
        names = commandNames(*probe.W);
    }
    ASSERT_GT(names.size(), 150);

    std::vector<std::string> failures, known, neverEnabled;
    for (const QString& qname : names) {
        const std::string name = qname.toStdString();
        if (kNotRun.count(name)) continue;
        SCOPED_TRACE(name);
        const TKind kind = kReplacesDocument.count(name) ? TKind::ReplacesDocument
                           : kBackdropsOnly.count(name) ? TKind::BackdropsOnly
                                                        : TKind::Edit;
        const bool isKnown = kKnownBeingFixedElsewhere.count(name) > 0;
        TAnsweringWindow a(dir.path());
        bool ranEnabled = false;
        for (const TScenario& s : scenarios()) {
            for (const TAnswer answer : {TAnswer::Ok, TAnswer::Cancel}) {
                a.Answer = answer;
                openWithSelection(a, fixture, s);
                if (HasFatalFailure()) return;
                QAction* command = findCommand(*a.W, qname);
                ASSERT_NE(command, nullptr);
                if (!command->isEnabled()) break;
                ranEnabled = true;
                a.Shown.clear();
                const std::string failure = checkProperty(a, [command] { command->trigger(); }, kind);
                if (!failure.empty())
                    (isKnown ? known : failures)
                        .push_back(name + " [" + s.Name + ", " + answerName(answer) + "]: " + failure);
                // A command that asked nothing has nothing to cancel.
                if (a.Shown.isEmpty()) break;
            }
        }
        if (!ranEnabled && !kNeverEnabledOnTheDrawing.count(name)) neverEnabled.push_back(name);
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " runs broke the property:" << joined(failures);
    EXPECT_TRUE(neverEnabled.empty()) << "commands no scenario enabled (give them one, or a reason):"
                                      << joined(neverEnabled);
    if (!known.empty()) std::cout << "[ known    ] being fixed elsewhere:" << joined(known) << std::endl;
    std::cout << "[ counts   ] shapes whose change count was raised: " << gCountTally.Raised
              << ", of them left as they were: " << gCountTally.RaisedUnchanged << std::endl;
}

// ---- The HTTP routes ----------------------------------------------------------------

namespace {

struct TRouteRequest {
    std::string Path;
    std::string Body;
};

std::string num(int id) { return std::to_string(id); }

std::string idList(const std::vector<int>& ids) {
    std::string s = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) s += (i ? "," : "") + num(ids[i]);
    return s + "]";
}

// A valid request on the drawing for every route that changes the document,
// keyed by method and the route's path pattern.
std::map<std::string, TRouteRequest> routeRequests(const TCrafterDrawing& d) {
    const auto id = [&d](const char* role) { return num(d.id(role)); };
    const std::string chain = "[" + id("bezier1") + "," + id("bezier2") + "]";
    return {
        // The lining's fold line is a little off the horizontal.
        {"POST /resolve_shape", {"/resolve_shape", "{\"shapeId\":" + id("liningLine") + "}"}},
        // Where the fold line enters the button.
        {"POST /split_at_intersection",
         {"/split_at_intersection", "{\"shapeId\":" + id("liningLine") + ",\"x\":87.25,\"y\":72.01}"}},
        {"POST /shapes/line", {"/shapes/line", R"({"x1":20,"y1":56,"x2":60,"y2":56})"}},
        {"POST /shapes/circle", {"/shapes/circle", R"({"cx":40,"cy":30,"r":3})"}},
        {"POST /shapes/arc", {"/shapes/arc", R"({"cx":40,"cy":30,"r":6,"startAngle":0,"endAngle":90})"}},
        {"POST /shapes/bezier",
         {"/shapes/bezier", R"({"points":[{"x":20,"y":60},{"x":30,"y":55},{"x":50,"y":65},{"x":60,"y":60}]})"}},
        {"PUT /shapes/{id}", {"/shapes/" + id("bottom"), R"({"x1":14,"y1":50,"x2":66,"y2":52})"}},
        {"POST /shapes/stitch_hole", {"/shapes/stitch_hole", R"({"cx":40,"cy":45})"}},
        {"POST /stitch/along_path",
         {"/stitch/along_path", R"({"startPoint":{"x":14,"y":50},"endPoint":{"x":66,"y":50}})"}},
        {"POST /shapes/chamfer",
         {"/shapes/chamfer", "{\"lineId1\":" + id("top") + ",\"lineId2\":" + id("right") + ",\"radiusMm\":3}"}},
        {"POST /shapes/offset/smart",
         {"/shapes/offset/smart", "{\"shapeIds\":[" + id("top") + "," + id("cornerTR") + "," + id("right") +
                                      "],\"directionPoint\":{\"x\":40,\"y\":30},\"distanceMm\":3}"}},
        // The piece of the fold line inside the button.
        {"POST /shapes/trim", {"/shapes/trim", R"({"point":{"x":95,"y":72.05}})"}},
        {"POST /shapes/offset",
         {"/shapes/offset", "{\"distanceMm\":2,\"directionPoint\":{\"x\":95,\"y\":70},\"shapeIds\":[" +
                                id("liningCircle") + "]}"}},
        {"POST /stitch/loop", {"/stitch/loop", R"({"pointOnLoop":{"x":103,"y":70}})"}},
        {"POST /click", {"/click", R"({"x":40,"y":10})"}},
        {"POST /regularize", {"/regularize", "{}"}},
        {"POST /fix_stitch_order", {"/fix_stitch_order", "{}"}},
        {"POST /thread", {"/thread", "{\"code\":\"T:101\",\"diameterMm\":0.6,\"shapeIds\":" + idList(d.Holes) + "}"}},
        {"POST /mirror", {"/mirror", "{\"axisId\":" + id("right") + ",\"shapeIds\":[" + id("text") + "]}"}},
        {"DELETE /shapes", {"/shapes", "{\"ids\":[" + id("text") + "," + id("stamp") + "]}"}},
        {"DELETE /shapes/{id}", {"/shapes/" + id("holeMid"), ""}},
        {"POST /center_line", {"/center_line", R"({"x1":10,"y1":60,"x2":70,"y2":60,"lengthMm":20,"divisions":2})"}},
        {"POST /distance_marking",
         {"/distance_marking", "{\"refShapeId\":" + id("bottom") + ",\"x\":40,\"y\":56}"}},
        {"POST /shapes/smooth_chain", {"/shapes/smooth_chain", "{\"shapeIds\":" + chain + "}"}},
        {"POST /shapes/smooth_chain_g2", {"/shapes/smooth_chain_g2", "{\"shapeIds\":" + chain + "}"}},
        {"POST /doc/new", {"/doc/new", "{}"}},
    };
}

// Routes not held to the property, with the reason.
const std::map<std::string, std::string> kRoutesNotRun = {
    {"POST /undo", "steps back through the history itself"},
    {"POST /redo", "steps forward through the history itself"},
};

// Empties the document and starts its history anew, as the new-project command.
const std::set<std::string> kRoutesReplacingDocument = {"POST /doc/new"};

// Routes that with a valid request may leave the drawing as it is.
const std::set<std::string> kRoutesThatMayChangeNothing = {
    "POST /click",             // selects, with the select tool
    "POST /fix_stitch_order",  // the drawing's holes are in order
};

bool isRefusal(const std::string& aReply) {
    const std::optional<TJson> json = jsonio::parse(aReply);
    if (!json || !json->is_object()) return true;
    return json->contains("error") || (json->contains("ok") && (*json)["ok"] == false);
}

} // namespace

TEST(CommandUndoProperty, EveryChangingRouteIsOneUndoStepOrACleanRefusal) {
    TemporaryHome home;
    QTemporaryDir dir;
    const TFixture fixture = makeFixture(dir.path());
    ASSERT_FALSE(HasFailure()) << "the fixture drawing";
    const std::map<std::string, TRouteRequest> requests = routeRequests(fixture.Drawing);
    const TScenario nothing = scenarios().front();

    std::vector<std::string> failures, known, unchanged;
    for (const TKVMCPRoute& route : TKVMCPDispatcher::routeTable()) {
        if (!route.ChangesDocument) continue;
        const std::string key = std::string(route.Method) + " " + route.Path;
        if (kRoutesNotRun.count(key)) continue;
        SCOPED_TRACE(key);
        const auto request = requests.find(key);
        if (request == requests.end()) {
            ADD_FAILURE() << key << ": no request on the drawing for this route; add one to routeRequests";
            continue;
        }
        TAnsweringWindow a(dir.path());
        openWithSelection(a, fixture, nothing);
        if (HasFatalFailure()) return;
        const std::string before = projectText(*a.W);
        std::string reply;
        int status = 0;
        const std::string failure = checkProperty(
            a,
            [&] { reply = a.W->routeMcpRequest(route.Method, request->second.Path, request->second.Body, status); },
            kRoutesReplacingDocument.count(key) ? TKind::ReplacesDocument : TKind::Edit);
        std::string problem = failure;
        const bool changed = projectText(*a.W) != before || a.W->editing.FUndoHistory.undoDepth() > 1;
        if (problem.empty() && isRefusal(reply) && changed) problem = "answered a refusal but changed the drawing";
        if (problem.empty() && !changed && !isRefusal(reply) && !kRoutesThatMayChangeNothing.count(key))
            unchanged.push_back(key + " -> " + reply.substr(0, 200));
        if (!problem.empty())
            (kKnownBeingFixedElsewhere.count(key) ? known : failures)
                .push_back(key + ": " + problem + " (reply " + std::to_string(status) + " " + reply.substr(0, 200) + ")");
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " routes broke the property:" << joined(failures);
    // Each request must do what it asks on the drawing, or the route is not tried.
    EXPECT_TRUE(unchanged.empty()) << "requests that changed nothing:" << joined(unchanged);
    if (!known.empty()) std::cout << "[ known    ] being fixed elsewhere:" << joined(known) << std::endl;
    std::cout << "[ counts   ] shapes whose change count was raised: " << gCountTally.Raised
              << ", of them left as they were: " << gCountTally.RaisedUnchanged << std::endl;
}
