// The drawing check after undo and redo on the main window: the warnings the
// window shows for a restored state are always those a fresh check of the
// restored drawing gives, in the language of the moment, however often the
// user steps back and forth and whatever was drawn in between.
#include "mainwindow/fKV_CAD_Main.h"

#include "CrafterWindowDrawing.h"
#include "UndoPropertyFixture.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include <random>
#include <string>
#include <vector>

namespace {

// What a fresh check of the window's drawing gives, compared field by field
// with what the window shows (points bit for bit, texts as they stand).
void expectFreshCheck(TfrmKorv& w, const std::string& when) {
    const std::vector<TLintWarning> fresh = calcLintWarnings(
        *w.project.PathList, *w.project.FIntersections, *w.interfaceSettings.FMultiLang, w.interfaceSettings.FLangID);
    ASSERT_EQ(w.paintCache.FLintWarnings.size(), fresh.size()) << when;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(w.paintCache.FLintWarnings[i].Kind, fresh[i].Kind) << when << ", warning " << i;
        EXPECT_TRUE(w.paintCache.FLintWarnings[i].Point.identicalTo(fresh[i].Point)) << when << ", warning " << i;
        EXPECT_EQ(w.paintCache.FLintWarnings[i].Info, fresh[i].Info) << when << ", warning " << i;
    }
}

int warningsOfKind(const TfrmKorv& w, TLintKind kind) {
    int n = 0;
    for (const TLintWarning& warning : w.paintCache.FLintWarnings) n += warning.Kind == kind ? 1 : 0;
    return n;
}

// The crafter's drawing with a line a little off the horizontal and one
// ending 0.1 mm short of a corner, drawn over HTTP, the second taken back:
// the current step and the one to redo both keep their warnings.
bool drawTwoFlawsAndTakeOneBack(TfrmKorv& w) {
    crafter::drawCrafterDrawing(w);
    EXPECT_TRUE(w.interfaceSettings.FOptions->FShowLintWarnings);
    for (const char* line : {"{\"x1\":10,\"y1\":80,\"x2\":60,\"y2\":80.3}",
                             "{\"x1\":110.1,\"y1\":10,\"x2\":140,\"y2\":10}"}) {
        int status = 0;
        w.routeMcpRequest("POST", "/shapes/line", line, status);
        if (status != 200) {
            ADD_FAILURE() << line << " answered " << status;
            return false;
        }
    }
    w.actUndoExecute();
    return w.interfaceSettings.FOptions->FShowLintWarnings;
}

} // namespace

TEST(UndoDrawingCheckWindow, UndoAndRedoShowTheWarningsOfTheRestoredDrawing) {
    TemporaryHome home;
    TfrmKorv w;
    crafter::drawCrafterDrawing(w);
    ASSERT_TRUE(w.interfaceSettings.FOptions->FShowLintWarnings);
    expectFreshCheck(w, "the crafter's drawing");
    const int axisFlaws = warningsOfKind(w, lkAxis);

    // Each step changes what the check finds: a gusset line ending 0.1 mm
    // short of the flap's corner, a second line off the horizontal, a curve
    // closing the gap, and the first line deleted again.
    int status = 0;
    auto request = [&](const char* method, const char* path, const std::string& body) {
        w.routeMcpRequest(method, path, body, status);
        ASSERT_EQ(status, 200) << path << " " << body;
    };
    request("POST", "/shapes/line", "{\"x1\":110.1,\"y1\":10,\"x2\":140,\"y2\":10}");
    EXPECT_EQ(warningsOfKind(w, lkGap), 1);
    request("POST", "/shapes/line", "{\"x1\":10,\"y1\":80,\"x2\":60,\"y2\":80.3}");
    EXPECT_EQ(warningsOfKind(w, lkAxis), axisFlaws + 1);
    request("POST", "/shapes/bezier", crafter::detail::routeBody({{140, 10}, {150, 20}, {150, 40}, {140, 50}}));
    const std::vector<TLintWarning> last = w.paintCache.FLintWarnings;
    const int steps = 3;

    // Back to the start and forward again, twice, checking every state.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < steps; ++i) {
            w.actUndoExecute();
            expectFreshCheck(w, "undo " + std::to_string(i + 1) + " of round " + std::to_string(round));
        }
        EXPECT_EQ(warningsOfKind(w, lkGap), 0) << "the drawing before the gusset line";
        for (int i = 0; i < steps; ++i) {
            w.actRedoExecute();
            expectFreshCheck(w, "redo " + std::to_string(i + 1) + " of round " + std::to_string(round));
        }
        EXPECT_EQ(w.paintCache.FLintWarnings.size(), last.size());
    }

    // A new step in the middle of the history drops the redo states; undo
    // from it comes back to a state checked before.
    w.actUndoExecute();
    request("POST", "/shapes/line", "{\"x1\":20,\"y1\":90,\"x2\":50,\"y2\":90}");
    expectFreshCheck(w, "a new step after undo");
    w.actUndoExecute();
    expectFreshCheck(w, "undo of the new step");
}

TEST(UndoDrawingCheckWindow, UndoAfterALanguageChangeShowsTheWarningsInTheNewLanguage) {
    TemporaryHome home;
    TfrmKorv w;
    ASSERT_TRUE(drawTwoFlawsAndTakeOneBack(w));
    ASSERT_FALSE(w.paintCache.FLintWarnings.empty());
    const QString english = w.paintCache.FLintWarnings.front().Info;

    w.applyLanguage(QStringLiteral("de"));
    w.actRedoExecute();
    expectFreshCheck(w, "redo in German");
    w.actUndoExecute();
    expectFreshCheck(w, "undo in German");
    EXPECT_NE(w.paintCache.FLintWarnings.front().Info, english) << "the detail text follows the language";
}

// A translation file replaces the texts the warnings were written in: the
// steps' kept warnings go, and undo and redo show the new texts.
TEST(UndoDrawingCheckWindow, UndoAfterATranslationImportShowsTheImportedTexts) {
    TemporaryHome home;
    TfrmKorv w;
    ASSERT_TRUE(drawTwoFlawsAndTakeOneBack(w));
    ASSERT_GT(warningsOfKind(w, lkAxis), 0);

    const QString path = home.path() + "/texts.tsv";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x\ttwo-letter-codes\ten\tsv\n"
               "x\tLanguageName\tEnglish\tSvenska\n"
               "x\tlintInfoAxis\tOff the axis\tSnett\n"
               "x\tlintInfoGap\tA small gap\tEn liten glipa\n");
    file.close();
    const QString error = w.importTranslationFile(path, true);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    w.actRedoExecute();
    expectFreshCheck(w, "redo after the import");
    w.actUndoExecute();
    expectFreshCheck(w, "undo after the import");
    bool imported = false;
    for (const TLintWarning& warning : w.paintCache.FLintWarnings)
        imported = imported || warning.Info == "Off the axis";
    EXPECT_TRUE(imported);
}

// The check after every command of a random session over the HTTP interface
// on the crafter's drawing (lines drawn a few tenths from the ends of others,
// lines and curves reshaped, shapes deleted, undo, redo, the whole drawing
// regularised once): the warnings shown are those of a fresh full check.
TEST(UndoDrawingCheckWindow, EveryCommandOfARandomSessionShowsAFreshCheck) {
    TemporaryHome home;
    TfrmKorv w;
    crafter::drawCrafterDrawing(w);
    ASSERT_TRUE(w.interfaceSettings.FOptions->FShowLintWarnings);
    std::mt19937 rng(9);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto tenths = [&]() { return 0.1f * float(pick(5) - 2); };
    auto num = [](float v) { return std::to_string(v); };
    auto lineBody = [&](TPointF a, TPointF b) {
        return "{\"x1\":" + num(a.X) + ",\"y1\":" + num(a.Y) + ",\"x2\":" + num(b.X) + ",\"y2\":" + num(b.Y) + "}";
    };
    auto anyOfType = [&](const QString& type) -> TKV_Path* {
        std::vector<TKV_Path*> found;
        for (TKV_Path* s : *w.project.PathList)
            if (s->FShapeType == type) found.push_back(s);
        return found.empty() ? nullptr : found[std::size_t(pick(int(found.size())))];
    };
    int edits = 0, incremental = 0;
    // Every state a shape shows along the session, by its change count.
    undoproperty::TCountedStates states;
    for (int step = 0; step < 60; ++step) {
        int status = 0;
        std::string what;
        const int kind = pick(10);
        if (kind < 3) {
            what = "a line from near an end";
            const TKV_Path* to = w.project.PathList->items(pick(w.project.PathList->count()));
            const TPointF from = (pick(2) ? to->FStartPt : to->FEndPt) + TPointF(tenths(), tenths());
            const TPointF end = from + TPointF(float(pick(30)), float(pick(3)) * 0.1f);
            w.routeMcpRequest("POST", "/shapes/line", lineBody(from, end), status);
        } else if (kind < 5) {
            what = "a line reshaped";
            if (TKV_Path* l = anyOfType(ShapeTypes::Line))
                w.routeMcpRequest("PUT", "/shapes/" + std::to_string(l->FID),
                                  lineBody(l->FStartPt + TPointF(tenths(), tenths()), l->FEndPt), status);
            else status = 200;
        } else if (kind == 5) {
            what = "a shape deleted";
            w.routeMcpRequest("DELETE",
                              "/shapes/" +
                                  std::to_string(w.project.PathList->items(pick(w.project.PathList->count()))->FID),
                              "", status);
        } else if (kind < 8) {
            what = "undo";
            w.actUndoExecute();
            status = 200;
        } else if (kind < 9) {
            what = "redo";
            w.actRedoExecute();
            status = 200;
        } else {
            what = "a curve added";
            const TPointF p =
                w.project.PathList->items(pick(w.project.PathList->count()))->FEndPt + TPointF(tenths(), 0.0f);
            const std::string body =
                crafter::detail::routeBody({p, p + TPointF(5, 5), p + TPointF(10, 5), p + TPointF(15, 0)});
            w.routeMcpRequest("POST", "/shapes/bezier", body, status);
        }
        ASSERT_EQ(status, 200) << what;
        const std::string counts = states.check(*w.project.PathList, "step " + std::to_string(step) + ": " + what);
        ASSERT_TRUE(counts.empty()) << counts << " (seed 9)";
        ASSERT_TRUE(takeUnraisedShapeChanges().empty())
            << "step " << step << ": " << what << ": the undo step found a change without a raised count (seed 9)";
        expectFreshCheck(w, "step " + std::to_string(step) + ": " + what);
        if (HasFailure()) return;
        if (what != "undo" && what != "redo") {
            ++edits;
            if (!w.paintCache.FLintUpkeep.lastRun().Full) ++incremental;
        }
        if (step == 40) {
            w.routeMcpRequest("POST", "/regularize", "{}", status);
            expectFreshCheck(w, "after regularising");
        }
    }
    EXPECT_GT(incremental, edits / 2) << "most commands re-check only what they touched";
}
