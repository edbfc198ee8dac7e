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
#include "mainwindow/fKV_CAD_Main.h"

#include "CrafterWindowDrawing.h"
#include "common/TestSupport.h"
#include "controlapi/uKVMCPDispatcher.h"
#include "editing/fChangeShapeSize.h"
#include "io/uProjectFile.h"
#include "stl/fSTLExportOptions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using crafter::TCrafterDrawing;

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

// ---- Answering every dialog ---------------------------------------------------------

enum class TAnswer { Ok, Cancel };

const char* answerName(TAnswer a) { return a == TAnswer::Ok ? "OK" : "Cancel"; }

// A text box answered OK: the proposal when it is a number, a name built on
// it when it is text, and 2 (degrees, times, mm) when it is empty.
QString typedAnswer(const QString& aProposal) {
    if (aProposal.isEmpty()) return QStringLiteral("2");
    bool number = false;
    aProposal.toDouble(&number);
    return number ? aProposal : aProposal + QStringLiteral(" 2");
}

// A main window whose every dialog, question and message is answered with
// Answer: OK takes the dialog as it stands (Yes, a file in Dir), Cancel
// declines. What was shown is kept in Shown.
class TAnsweringWindow {
public:
    TAnswer Answer = TAnswer::Ok;
    QStringList Shown;
    QString Dir;
    // The project the open dialog answers with OK.
    QString OpenProject;
    std::unique_ptr<TfrmKorv> W;

    explicit TAnsweringWindow(const QString& aDir) : Dir(aDir) {
        W = std::make_unique<TfrmKorv>(QStringList(), nullptr, TStartMode::Quiet, serviceHooks());
        W->resize(1400, 1000);
        answerEverything();
    }

    bool ok() const { return Answer == TAnswer::Ok; }
    int dialogResult() const { return ok() ? int(QDialog::Accepted) : int(QDialog::Rejected); }
    QString file(const QString& aName) const { return QDir(Dir).filePath(aName); }

    // Runs aCommand with modal dialogs that have no hook answered as they open.
    void run(const std::function<void()>& aCommand) {
        QTimer answerer;
        answerer.setInterval(0);
        QObject::connect(&answerer, &QTimer::timeout, [this] { answerModal(); });
        answerer.start();
        aCommand();
        answerer.stop();
        // Work a command leaves to a timer runs now: the print job.
        if (W->timerPrint && W->timerPrint->isActive()) W->timerPrintTimer();
        closePopups();
    }

    static void closePopups() {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

private:
    std::function<void(const QString&)> note() {
        return [this](const QString& t) { Shown << t; };
    }
    std::optional<QString> typed(const QString& aWhat, const QString& aProposal) {
        Shown << aWhat;
        if (!ok()) return std::nullopt;
        return typedAnswer(aProposal);
    }

    TServiceHooks serviceHooks() {
        TServiceHooks h;
        h.ExecDocuments = [this](TfrmDocuments&) { Shown << "documents"; return dialogResult(); };
        h.ExecFontList = [this](TfrmFontList&) { Shown << "font list"; return dialogResult(); };
        h.AskNewVersion = [](const QString&) { return false; };
        h.AskCatalogDownload = [](const QString&) { return false; };
        h.AskLeatherImageDownload = [](const QString&) { return false; };
        h.ShowMessage = note();
        h.OpenUrl = [this](const QUrl& u) { Shown << u.toString(); return true; };
        h.StartDetached = [this](const QString& p, const QStringList&) { Shown << p; return true; };
        h.Fetch = [](const QString&) -> QString { throw std::runtime_error("offline"); };
        return h;
    }

    void answerEverything() {
        TfrmKorv& w = *W;
        w.FProjectDialogs.AskSaveChanges = [this](const QString& q) {
            Shown << q;
            return ok() ? TfrmKorv::TSaveAnswer::No : TfrmKorv::TSaveAnswer::Cancel;
        };
        w.FProjectDialogs.AskSaveFileName = [this](const QString&) {
            Shown << "save project";
            return ok() ? file(QStringLiteral("saved.kvc")) : QString();
        };
        w.FProjectDialogs.AskOpenFileName = [this](const QString&) {
            Shown << "open project";
            return ok() ? OpenProject : QString();
        };
        w.FProjectDialogs.ShowError = note();

        w.FEditDialogs.Exec = [this](QDialog& d) {
            Shown << d.metaObject()->className();
            if (ok()) typeIntoSizeDialog(d);
            return dialogResult();
        };
        w.FEditDialogs.Confirm = [this](const QString& q) { Shown << q; return ok(); };
        w.FEditDialogs.AskText = [this](const QString& t, const QString&, const QString& p) { return typed(t, p); };
        w.FEditDialogs.ShowError = note();
        w.FEditDialogs.ShowNotice = note();

        w.FLeatherDialogs.Exec = w.FEditDialogs.Exec;
        w.FLeatherDialogs.Confirm = w.FEditDialogs.Confirm;
        w.FLeatherDialogs.ShowMessage = note();
        w.FLeatherDialogs.ShowError = note();
        w.FLeatherDialogs.InputQuery = [this](const QString& c, const QString&, const QString& p) { return typed(c, p); };
        w.FLeatherDialogs.AskSaveFileName = [this](const QString& t, const QString&, const QString&) {
            Shown << t;
            return ok() ? file(QStringLiteral("catalog.kvcat")) : QString();
        };
        w.FLeatherDialogs.AskOpenFileName = [this](const QString& t, const QString&) {
            Shown << t;
            return QString();
        };
        w.FLeatherDialogs.AskFolder = [this](const QString& t) {
            Shown << t;
            return ok() ? Dir : QString();
        };
        w.FLeatherDialogs.OpenUrl = note();

        w.FPrintDialogs.ExecPrintDialog = [this](QPrinter& printer) {
            Shown << "print";
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file(QStringLiteral("printed.pdf")));
            return ok();
        };
        w.FPrintDialogs.ExecPageSetup = [this](QPrinter&) { Shown << "page setup"; return ok(); };
        w.FPrintDialogs.ExecPreview = [this](TfrmPreview&) { Shown << "preview"; return dialogResult(); };
        w.FPrintDialogs.ExecLengthAdjust = [this](TfrmLengthAdjustDialog&) { Shown << "stretch"; return dialogResult(); };
        w.FPrintDialogs.ShowMessage = [this](TfrmKorv::TPrintMessageKind, const QString& t) { Shown << t; };

        w.FGeneratorDialogs.Exec = w.FEditDialogs.Exec;
        w.FGeneratorDialogs.InputQuery = [this](const QString& c, const QString&, const QString& p) { return typed(c, p); };
        w.FGeneratorDialogs.ShowMessage = note();

        w.FStitchingDialogs.ExecThreadPicker = [this](TThreadPickerForm&) { Shown << "thread picker"; return dialogResult(); };
        w.FStitchingDialogs.ExecPrickingToolbox = [this](TfrmChangeStitchingHoleType&) {
            Shown << "pricking irons";
            return dialogResult();
        };
        w.FStitchingDialogs.AskStripCompensation = [this](float, TStripCompensation&, float&, float&) {
            Shown << "strip compensation";
            return ok();
        };
        w.FStitchingDialogs.ShowMessage = note();
        w.FStitchingDialogs.PopupMenu = [this](QMenu&) { Shown << "shops"; };

        w.FBackdropDialogs.AskOpenFileName = [this] {
            Shown << "open backdrop";
            if (!ok()) return QString();
            const QString picture = file(QStringLiteral("backdrop.png"));
            QImage image(40, 30, QImage::Format_ARGB32);
            image.fill(Qt::darkYellow);
            image.save(picture);
            return picture;
        };
        w.FBackdropDialogs.ExecPDFViewer = [this](TfrmPDFViewer&) { Shown << "pdf pages"; return dialogResult(); };
        w.FBackdropDialogs.AskPassword = [this](const QString& c, const QString&) {
            Shown << c;
            return std::optional<QString>();
        };
        w.FBackdropDialogs.ShowError = note();

        w.FGeometryDialogs.ShowMessage = note();

        w.FExchangeDialogs.Exec = w.FEditDialogs.Exec;
        w.FExchangeDialogs.AskSaveFileName = [this](const TExportFileDialogSpec& spec) {
            Shown << spec.Title;
            return ok() ? file(QStringLiteral("export.") + spec.DefaultSuffix) : QString();
        };
        w.FExchangeDialogs.AskOpenFileName = [this](const QString& t, const QString&) {
            Shown << t;
            return ok() ? QString::fromStdString(testDataPath("svg/basic_shapes.svg")) : QString();
        };
        w.FExchangeDialogs.Confirm = w.FEditDialogs.Confirm;
        w.FExchangeDialogs.AskText = w.FEditDialogs.AskText;
        w.FExchangeDialogs.ShowMessage = [this](TfrmKorv::TExchangeMessageKind, const QString& t) { Shown << t; };

        TfrmSTLExportOptions& stl = w.stlExportDialog();
        stl.FDialogs.Exec = w.FEditDialogs.Exec;
        stl.FDialogs.ShowMessage = note();
        stl.FDialogs.AskSaveFileName = [this](const QString&) {
            Shown << "save STL";
            return ok() ? file(QStringLiteral("template.stl")) : QString();
        };
    }

    // The exact-size dialog answered OK has a new value typed into the box it
    // shows: 5 mm longer, 2 mm wider, 10 degrees more.
    static void typeIntoSizeDialog(QDialog& aDialog) {
        auto* size = qobject_cast<TfrmChangeShapeSize*>(&aDialog);
        if (!size) return;
        switch (size->currentPage()) {
        case TfrmChangeShapeSize::pgLineLength: size->nbLineLength->setValue(size->nbLineLength->value() + 5); break;
        case TfrmChangeShapeSize::pgLineAngle: size->nbLineAngle->setValue(size->nbLineAngle->value() + 10); break;
        case TfrmChangeShapeSize::pgEllipse: size->nbEllipseXlen->setValue(size->nbEllipseXlen->value() + 2); break;
        case TfrmChangeShapeSize::pgArc: size->nbArcAngle->setValue(size->nbArcAngle->value() + 10); break;
        }
    }

    // A dialog without a hook: a message box gets Yes or OK (No or Cancel), a
    // file dialog is cancelled, any other dialog accepted (rejected). A menu
    // run modally is closed without a choice.
    void answerModal() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            Shown << QString::fromLatin1(popup->metaObject()->className());
            popup->close();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        Shown << QString::fromLatin1(modal->metaObject()->className());
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            const auto buttons = ok() ? std::vector{QMessageBox::Yes, QMessageBox::Ok}
                                      : std::vector{QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok};
            for (QMessageBox::StandardButton b : buttons)
                if (QAbstractButton* button = box->button(b)) {
                    button->click();
                    return;
                }
            box->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            if (ok() && !qobject_cast<QFileDialog*>(dialog)) dialog->accept();
            else dialog->reject();
        } else {
            modal->close();
        }
    }
};

// ---- The project text and the property --------------------------------------------

// The bytes a save would write now (the memo box's text included, as a save
// takes it). The format carries no save or change time, so nothing is masked.
std::string projectText(TfrmKorv& w) {
    w.PathList->FMemo = w.memoProject->toPlainText();
    return projectFileText(*w.PathList, w.FBackdrops);
}

// Where two texts first differ, with a little of each around it.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const std::size_t from = i > 60 ? i - 60 : 0;
    return "at byte " + std::to_string(i) + ": expected ..." + a.substr(from, 160) + "... got ..." +
           b.substr(from, 160) + "...";
}

enum class TKind { Edit, ReplacesDocument, BackdropsOnly };

// The project text without its trace pictures.
std::string withoutBackdrops(const std::string& aText) {
    std::optional<TJson> json = jsonio::parse(std::string_view(aText).substr(aText.find('{')));
    if (!json || !json->is_object()) return aText;
    json->erase("backdrops");
    return jsonio::write(*json);
}

// Runs the command once on the document as it stands and checks the
// property; empty when it holds, else what went wrong.
std::string checkProperty(TAnsweringWindow& a, const std::function<void()>& aCommand, TKind aKind) {
    TfrmKorv& w = *a.W;
    const std::string before = projectText(w);
    const int depth = w.undoDepth();
    w.PathList->FIsChanged = false;
    a.run(aCommand);
    w.flushPendingSnapshots();
    const std::string after = projectText(w);
    const int steps = w.undoDepth() - depth;
    if (aKind == TKind::ReplacesDocument) {
        if (after == before && steps == 0) return {};
        if (w.undoDepth() == 1 && !w.PathList->FIsChanged) return {};
        return "replaced the document but its history has " + std::to_string(w.undoDepth()) + " entries, changed " +
               (w.PathList->FIsChanged ? "true" : "false");
    }
    if (aKind == TKind::BackdropsOnly) {
        if (withoutBackdrops(after) != withoutBackdrops(before))
            return "changed the drawing, " + firstDifference(withoutBackdrops(before), withoutBackdrops(after));
        if (steps > 1) return "took " + std::to_string(steps) + " undo steps";
        if (after != before && !w.PathList->FIsChanged) return "added a picture without marking the document changed";
        return {};
    }
    if (after == before) {
        if (steps == 0) return {};
        return "left the project text as it was but added " + std::to_string(steps) + " undo step(s)";
    }
    if (steps != 1)
        return "changed the project text with " + std::to_string(steps) + " undo steps, " + firstDifference(before, after);
    if (!w.PathList->FIsChanged) return "changed the project text without marking the document changed";
    QAction* undo = w.action(QStringLiteral("actUndo"));
    if (!undo->isEnabled()) return "took a step but left Undo disabled";
    undo->trigger();
    const std::string undone = projectText(w);
    if (undone != before) return "undo did not give back the project text, " + firstDifference(before, undone);
    QAction* redo = w.action(QStringLiteral("actRedo"));
    redo->trigger();
    const std::string redone = projectText(w);
    if (redone != after) return "redo did not give back the command's result, " + firstDifference(after, redone);
    return {};
}

// ---- The drawing and the selections -----------------------------------------------

struct TFixture {
    std::string Text;   // the saved drawing, byte for byte
    TCrafterDrawing Drawing;
};

// Draws the crafter's drawing in a window of its own and keeps its saved text.
TFixture makeFixture(const QString& aDir) {
    TAnsweringWindow a(aDir);
    TFixture f;
    f.Drawing = crafter::drawCrafterDrawing(*a.W);
    f.Text = projectText(*a.W);
    return f;
}

struct TScenario {
    const char* Name;
    std::vector<std::string> Roles;  // "*" for every shape, "holes" for the row of holes
    std::string Anchor;              // the shape right-clicked (empty: no right click)
    TPointF AnchorPoint{0, 0};       // right-clicked here instead when set
    bool LiningActive = false;
};

const std::vector<TScenario>& scenarios() {
    static const std::vector<TScenario> s = {
        {"nothing selected", {}, ""},
        {"everything", {"*"}, "top"},
        {"two lines at a corner", {"top", "right"}, "top"},
        {"two lines at a square corner", {"left", "bottom"}, "bottom"},
        {"corner arc", {"cornerTR"}, "cornerTR"},
        {"Bezier chain", {"bezier1", "bezier2"}, "bezier1"},
        // The first handle of the second curve, opposite the first curve's last one.
        {"Bezier handle", {"bezier1", "bezier2"}, "", {120, 12}},
        {"text", {"text"}, "text"},
        {"mandala member", {"mandalaLine"}, "mandalaLine"},
        {"middle hole", {"holeMid"}, "holeMid"},
        {"stitch line with its holes", {"stitchLine", "holes"}, "stitchLine"},
        {"free path", {"stamp"}, "stamp"},
        {"lining group on its layer", {"liningCircle", "liningLine"}, "liningLine", {0, 0}, true},
        // A right click over a shape of the other layer.
        {"other layer under the mouse", {"top"}, "", {103, 70}},
    };
    return s;
}

// Opens the fixture as the user would and prepares the scenario's selection:
// the shapes selected, then a right click on the anchor (which readies the
// shape menu and its commands, as before a choice from it).
void openWithSelection(TAnsweringWindow& a, const TFixture& f, const TScenario& s) {
    TfrmKorv& w = *a.W;
    const QString path = a.file(QStringLiteral("cardholder.kvc"));
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(f.Text.data(), qint64(f.Text.size()));
    }
    a.OpenProject = path;
    ASSERT_TRUE(w.loadProject(path));
    w.FScale = {6.0f, 6.0f};
    w.FOffset = {0.0f, 0.0f};
    w.FShowGrid = false;
    ASSERT_EQ(projectText(w), f.Text) << "the fixture opens as it was saved";
    // Each run is a gesture of its own, not a repeat of a held key.
    w.FStopwatchDict.clear();

    const TCrafterDrawing& d = f.Drawing;
    std::vector<int> ids;
    for (const std::string& role : s.Roles) {
        if (role == "*") {
            for (const TKV_Path* p : *w.PathList) ids.push_back(p->FID);
        } else if (role == "holes") {
            ids.insert(ids.end(), d.Holes.begin(), d.Holes.end());
        } else {
            ids.push_back(d.id(role));
        }
    }
    w.FFirstSelection = nullptr;
    for (int id : ids) {
        TKV_Path* p = w.PathList->findShapeByID(id);
        ASSERT_NE(p, nullptr) << s.Name << ": no shape " << id;
        p->SetSelected(true);
        if (!w.FFirstSelection) w.FFirstSelection = p;
    }
    if (s.LiningActive) {
        w.FActiveLayer = d.LiningLayer;
        w.refreshLayerList();
    }
    w.updateSelectionInfo();
    if (!s.Anchor.empty() || s.AnchorPoint.X != 0 || s.AnchorPoint.Y != 0) {
        const TPointF at = s.Anchor.empty() ? s.AnchorPoint : crafter::pointOn(w, d, s.Anchor);
        crafter::TCanvasUser{w}.click(at, Qt::NoModifier, Qt::RightButton);
        TAnsweringWindow::closePopups();
    }
}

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

std::string joined(const std::vector<std::string>& lines) {
    std::ostringstream s;
    for (const std::string& l : lines) s << "\n  " << l;
    return s.str();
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
        const bool changed = projectText(*a.W) != before || a.W->undoDepth() > 1;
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
}
