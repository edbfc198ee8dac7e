// Whole sessions of a leather crafter in the main window, offscreen with HOME
// in a temporary folder and every dialog and message replaced: each test
// strings several features together with mouse and key events on the canvas
// and checks what the user would see after every step. The view is 10 px per
// mm from the canvas's top-left.
#include "mainwindow/fKV_CAD_Main.h"

#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "editing/uRulerToolState.h"
#include "geometry/uGeometryToolState.h"
#include "io/IoTestSupport.h"
#include "io/fSVGExportOptions.h"
#include "widgets/fNumberBox.h"
#include "mainwindow/fOptions.h"
#include "platform/JsonIO.h"
#include "stitching/uStitchToolState.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <cmath>
#include <map>
#include <regex>
#include <set>

namespace {

// A window as the user meets it, with every modal step answered and every
// message recorded instead of shown.
struct Session {
    TemporaryHome home;
    QTemporaryDir dir;
    TfrmKorv w;
    QStringList messages;      // every message any command showed
    QString saveName;          // the answer of the project save dialog
    QString exportName;        // the answer of the export save dialog

    Session() {
        w.resize(1200, 800);
        w.canvas.FScale = {10.0f, 10.0f};
        w.canvas.FOffset = {0.0f, 0.0f};
        w.canvas.FShowGrid = false;
        auto note = [this](const QString& t) { messages << t; };
        w.FProjectDialogs.AskSaveChanges = [this](const QString& q) {
            messages << q;
            return TSaveAnswer::No;
        };
        w.FProjectDialogs.AskSaveFileName = [this](const QString&) { return saveName; };
        w.FProjectDialogs.AskOpenFileName = [](const QString&) { return QString(); };
        w.FProjectDialogs.ShowError = note;
        w.FExchangeDialogs.Exec = [](QDialog&) { return int(QDialog::Accepted); };
        w.FExchangeDialogs.AskSaveFileName = [this](const TExportFileDialogSpec&) { return exportName; };
        w.FExchangeDialogs.ShowMessage = [this](TExchangeMessageKind, const QString& t) {
            messages << t;
        };
        w.FExchangeDialogs.Confirm = [this](const QString& q) {
            messages << q;
            return false;
        };
        w.FGeometryDialogs.ShowMessage = note;
        w.FStitchingDialogs.ShowMessage = note;
        w.FEditDialogs.ShowError = note;
        w.FEditDialogs.ShowNotice = note;
        w.FEditDialogs.Confirm = [this](const QString& q) {
            messages << q;
            return true;
        };
        w.services.FServiceHooks.ShowMessage = note;
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, at, w.ui.pbox->mapToGlobal(at), button, buttons, mods);
        QCoreApplication::sendEvent(w.ui.pbox, &e);
    }
    QPointF screen(TPointF real) const {
        const TPointF s = w.canvas.view().realToScreen(real);
        return {s.X, s.Y};
    }
    void moveTo(TPointF real, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseMove, screen(real), Qt::NoButton, Qt::NoButton, mods);
    }
    void click(TPointF real, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPointF at = screen(real);
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, mods);
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
    }
    void drag(TPointF fromReal, TPointF toReal) {
        const QPointF from = screen(fromReal), to = screen(toReal);
        mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        const QPointF dir = (to - from) / std::max(1.0, std::hypot((to - from).x(), (to - from).y()));
        mouse(QEvent::MouseMove, from + dir * 2.0, Qt::NoButton, Qt::LeftButton);
        for (int i = 1; i <= 5; ++i) mouse(QEvent::MouseMove, from + (to - from) * (i / 5.0), Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
    void key(int k, const QString& text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(w.ui.pbox, &down);
        QKeyEvent up(QEvent::KeyRelease, k, mods, text);
        QCoreApplication::sendEvent(w.ui.pbox, &up);
    }
    void pressTool(TToolKind tool) {
        QToolButton* b = w.toolButton(tool);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        b->click();
    }
    std::vector<TKV_Path*> ofType(const QString& type) const {
        std::vector<TKV_Path*> r;
        for (TKV_Path* s : *w.project.PathList)
            if (s->FShapeType == type) r.push_back(s);
        return r;
    }
    void selectAll(bool on) {
        for (TKV_Path* s : *w.project.PathList) s->SetSelected(on);
        w.updateSelectionInfo();
    }
    // The document as its shape records, in order: what save, undo and redo must keep.
    std::vector<std::string> records() const {
        std::vector<std::string> r;
        for (const TKV_Path* s : *w.project.PathList) r.push_back(jsonio::write(s->toJson()));
        return r;
    }
};

// The card holder of the first scenario: a 50 x 30 mm rectangle whose four
// corners are rounded with a radius of 4 mm, its outline offset 3 mm inwards
// and stitching holes laid along the offset's top edge. Each step checks the
// drawing and the undo depth; the depths before each step are returned.
std::vector<int> drawCardHolder(Session& s) {
    std::vector<int> depths;
    TfrmKorv& w = s.w;
    // Rectangle from (10, 10) to (60, 40).
    s.pressTool(TToolKind::Rect);
    depths.push_back(w.editing.FUndoHistory.undoDepth());
    s.click({10, 10});
    s.click({60, 40});
    EXPECT_EQ(s.ofType(ShapeTypes::Line).size(), 4u) << "the rectangle is four lines";
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depths.back() + 1);

    // Round the four corners: click one side, Ctrl+click the next.
    s.pressTool(TToolKind::Mentori);
    EXPECT_TRUE(w.toolModes.FIsMentoriMode);
    w.ui.nbR->setValue(4);
    const TPointF sides[] = {{35, 10}, {60, 25}, {35, 40}, {10, 25}};
    for (int i = 0; i < 4; ++i) {
        depths.push_back(w.editing.FUndoHistory.undoDepth());
        s.click(sides[i]);
        s.click(sides[(i + 1) % 4], Qt::ControlModifier);
        EXPECT_EQ(s.ofType(ShapeTypes::Arc).size(), size_t(i + 1)) << "corner " << i;
        EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depths.back() + 1) << "corner " << i;
        s.selectAll(false);
    }
    EXPECT_EQ(w.project.PathList->count(), 8);

    // Offset the whole outline 3 mm inwards.
    s.pressTool(TToolKind::Offset);
    EXPECT_TRUE(w.toolModes.FIsOffsetMode);
    w.ui.nbOffsetDist1->setValue(3);
    s.selectAll(true);
    depths.push_back(w.editing.FUndoHistory.undoDepth());
    s.moveTo({35, 25});
    s.click({35, 25});
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depths.back() + 1);
    EXPECT_EQ(w.project.PathList->count(), 16) << "an inner copy of every piece";
    // The inner top edge lies at y = 13 between the rounded corners.
    TKV_Path* innerTop = nullptr;
    for (TKV_Path* p : s.ofType(ShapeTypes::Line))
        if (std::abs(p->FStartPt.Y - 13.0f) < 1e-3 && std::abs(p->FEndPt.Y - 13.0f) < 1e-3) innerTop = p;
    EXPECT_NE(innerTop, nullptr);
    if (innerTop) {
        EXPECT_NEAR(std::min(innerTop->FStartPt.X, innerTop->FEndPt.X), 14.0f, 1e-3);
        EXPECT_NEAR(std::max(innerTop->FStartPt.X, innerTop->FEndPt.X), 56.0f, 1e-3);
    }

    // Stitching holes along the inner top edge, end to end.
    s.selectAll(false);
    s.pressTool(TToolKind::Stitch);
    EXPECT_TRUE(w.stitchTool.FIsStitchTool);
    depths.push_back(w.editing.FUndoHistory.undoDepth());
    s.click({14, 13});
    s.click({56, 13});
    s.key(Qt::Key_Escape);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depths.back() + 1);
    EXPECT_GE(s.ofType(ShapeTypes::StitchHole).size(), 10u) << "42 mm at a pitch of about 4 mm";
    s.pressTool(TToolKind::Select);
    return depths;
}

// The holes' links as (id -> previous, next) pairs.
std::map<int, std::pair<int, int>> holeLinks(const Session& s) {
    std::map<int, std::pair<int, int>> r;
    for (const TKV_Path* h : s.ofType(ShapeTypes::StitchHole)) r[h->FID] = {h->FPrevStitchID, h->FNextStitchID};
    return r;
}

// Undo back to the depth the session started at (an empty drawing), redo it
// all, and save, start anew and load: each time the same shape records.
void undoRedoAndReload(Session& s, int start) {
    s.w.flushPendingSnapshots();
    const std::vector<std::string> drawn = s.records();
    const int steps = s.w.editing.FUndoHistory.undoDepth() - start;
    for (int i = 0; i < steps; ++i) s.w.action("actUndo")->trigger();
    EXPECT_EQ(s.w.project.PathList->count(), 0);
    for (int i = 0; i < steps; ++i) s.w.action("actRedo")->trigger();
    EXPECT_EQ(s.records(), drawn) << "redo gives back the document of before the undo";
    s.saveName = s.dir.filePath("session.kvl");
    ASSERT_TRUE(s.w.saveProjectAs());
    s.w.actNewProjectExecute();
    EXPECT_EQ(s.w.project.PathList->count(), 0);
    ASSERT_TRUE(s.w.loadProject(s.saveName));
    EXPECT_EQ(s.records(), drawn) << "the saved document comes back as it was";
}

// The shape records without their GUIDs, which every new shape draws at
// random: what two sessions that drew alike have in common.
std::vector<std::string> geometryRecords(const Session& s) {
    std::vector<std::string> r = s.records();
    static const std::regex guid(R"("guid":"\{[0-9A-F-]+\}")");
    for (std::string& record : r) record = std::regex_replace(record, guid, "");
    return r;
}

// The unit chosen in the Settings dialog and confirmed, as the user does it.
void chooseUnit(Session& s, TUnitMode unit) {
    TfrmOptions* dlg = s.w.prepareOptionsDialog();
    (unit == umIN ? dlg->rbUnitModeImperial : dlg->rbUnitModeMetrics)->setChecked(true);
    s.w.applyOptionsDialog(*dlg);
    ASSERT_EQ(s.w.interfaceSettings.FOptions->FUnitMode, unit);
}

// A 50 x 30 mm rectangle, its corners rounded with the corner box's radius
// and its outline offset inwards by the offset box's distance: the tool
// values as the boxes hold them.
void drawRoundedAndOffset(Session& s) {
    s.pressTool(TToolKind::Rect);
    s.click({10, 10});
    s.click({60, 40});
    s.pressTool(TToolKind::Mentori);
    const TPointF sides[] = {{35, 10}, {60, 25}, {35, 40}, {10, 25}};
    for (int i = 0; i < 4; ++i) {
        s.click(sides[i]);
        s.click(sides[(i + 1) % 4], Qt::ControlModifier);
        s.selectAll(false);
    }
    s.pressTool(TToolKind::Offset);
    s.selectAll(true);
    s.moveTo({35, 25});
    s.click({35, 25});
    s.selectAll(false);
    s.pressTool(TToolKind::Select);
}

} // namespace

TEST(UserScenarios, CardHolderIsDrawnSavedReloadedAndExported) {
    Session s;
    drawCardHolder(s);
    const std::vector<std::string> drawn = s.records();
    const auto links = holeLinks(s);
    // The holes form one chain: all but the ends have both neighbours.
    int linked = 0;
    for (const auto& [id, pn] : links) linked += (pn.first >= 0) + (pn.second >= 0);
    EXPECT_EQ(linked, 2 * int(links.size()) - 2);

    s.saveName = s.dir.filePath("cardholder.kvl");
    ASSERT_TRUE(s.w.saveProjectAs());
    ASSERT_TRUE(QFile::exists(s.saveName));
    // Kept on request, to open it in the program by hand.
    if (const QByteArray keep = qgetenv("KORVEL_KEEP_SCENARIO"); !keep.isEmpty())
        QFile::copy(s.saveName, QString::fromLocal8Bit(keep) + "/cardholder.kvl");

    s.w.actNewProjectExecute();
    EXPECT_EQ(s.w.project.PathList->count(), 0);
    ASSERT_TRUE(s.w.loadProject(s.saveName));
    EXPECT_EQ(s.records(), drawn) << "every shape as it was saved";
    EXPECT_EQ(holeLinks(s), links);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();

    s.exportName = s.dir.filePath("cardholder.svg");
    s.w.action("actExportAsSVG")->trigger();
    QFile svg(s.exportName);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    pugi::xml_document doc;
    ASSERT_TRUE(iotest::loadXml(doc, svg.readAll()));
    EXPECT_GE(iotest::svgElements(doc).size(), 2u);

    s.exportName = s.dir.filePath("cardholder.dxf");
    s.w.action("actExportAsDXF")->trigger();
    QFile dxf(s.exportName);
    ASSERT_TRUE(dxf.open(QIODevice::ReadOnly));
    const QByteArray text = dxf.readAll();
    EXPECT_TRUE(text.contains("ENTITIES"));
    EXPECT_TRUE(text.trimmed().endsWith("EOF"));
    if (iotest::pythonHasModule("ezdxf")) {
        QString error;
        const QJsonObject report = iotest::ezdxfReport(s.exportName, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(report.value("errors").toArray().isEmpty());
        EXPECT_GE(report.value("entities").toArray().size(), 16);
    }
    // Two export notices, nothing else.
    EXPECT_EQ(s.messages.size(), 2) << s.messages.join('\n').toStdString();
}

TEST(UserScenarios, TheCardHolderIsUndoneToNothingAndRedoneToTheSameDocument) {
    Session s;
    const int start = s.w.editing.FUndoHistory.undoDepth();
    drawCardHolder(s);
    const std::vector<std::string> drawn = s.records();
    const int steps = s.w.editing.FUndoHistory.undoDepth() - start;
    EXPECT_EQ(steps, 7) << "rectangle, four corners, offset, stitching";
    for (int i = 0; i < steps; ++i) s.w.action("actUndo")->trigger();
    EXPECT_EQ(s.w.project.PathList->count(), 0);
    EXPECT_EQ(s.w.editing.FUndoHistory.undoDepth(), start);
    for (int i = 0; i < steps; ++i) s.w.action("actRedo")->trigger();
    EXPECT_EQ(s.records(), drawn);
    EXPECT_EQ(s.w.editing.FUndoHistory.undoDepth(), start + steps);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();
}

TEST(UserScenarios, AMandalaIsDrawnDraggedMirroredAndTheDrawingChecked) {
    Session s;
    TfrmKorv& w = s.w;
    w.mandala.FLastMandalaCenter = {40, 40};
    w.ui.swMandalaMode->setChecked(true);
    ASSERT_TRUE(w.mandala.FIsMandalaMode);
    w.ui.nbMandala_NumSections->setValue(6);
    const int start = w.editing.FUndoHistory.undoDepth();
    s.pressTool(TToolKind::Line);
    s.click({50, 45});
    s.click({60, 45});
    EXPECT_EQ(w.project.PathList->count(), 6);
    s.key(Qt::Key_Escape);
    s.pressTool(TToolKind::Circle);
    s.click({60, 45});
    s.click({63, 48});
    EXPECT_EQ(w.project.PathList->count(), 12);
    EXPECT_EQ(s.ofType(ShapeTypes::Ellipse).size(), 6u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), start + 2);

    // Drag one line 5 mm down: its five partners turn along.
    s.pressTool(TToolKind::Select);
    s.click({55, 45});
    TKV_Path* first = s.ofType(ShapeTypes::Line).front();
    ASSERT_TRUE(first->FSelected);
    s.drag({55, 45}, {55, 50});
    EXPECT_NEAR(first->FStartPt.Y, 50.0f, 1e-3);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), start + 3);
    std::set<int> groups;
    for (const TKV_Path* p : *w.project.PathList) groups.insert(p->FMandalaID);
    EXPECT_EQ(groups.size(), 2u);

    // Mirror the dragged line's group.
    w.updateSelectionInfo();
    QAction* mirror = w.action("actMirrorMandalaItem");
    ASSERT_TRUE(mirror->isEnabled());
    mirror->trigger();
    EXPECT_EQ(w.project.PathList->count(), 18);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), start + 4);
    undoRedoAndReload(s, start);
    EXPECT_EQ(w.project.PathList->count(), 18);

    // Q leaves mandala mode; the drawing checks run over the result.
    s.key(Qt::Key_Q, QStringLiteral("q"));
    EXPECT_FALSE(w.mandala.FIsMandalaMode);
    w.saveUndoSnapshot(QStringLiteral("scenario"));
    const int beforeFix = w.editing.FUndoHistory.undoDepth();
    QAction* all = w.action(QStringLiteral("actResolveAll"));
    if (all->isEnabled()) all->trigger();
    EXPECT_GE(w.editing.FUndoHistory.undoDepth(), beforeFix);
    EXPECT_EQ(w.project.PathList->count() > 0, true);
    for (const TKV_Path* p : *w.project.PathList) EXPECT_GT(p->FData.count(), 0) << "no shape lost its outline";
    // Undo of the fix brings back the drawing of before.
    while (w.editing.FUndoHistory.undoDepth() > beforeFix) w.action("actUndo")->trigger();
    EXPECT_EQ(w.project.PathList->count(), 18);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();
}

TEST(UserScenarios, ATextIsTypedSizedTurnedAndMovedThenMeasuredAndMarked) {
    Session s;
    TfrmKorv& w = s.w;
    const int start = w.editing.FUndoHistory.undoDepth();
    s.pressTool(TToolKind::Text);
    s.click({20, 20});
    ASSERT_NE(w.editing.FEditingText, nullptr);
    w.ui.edText->setText(QStringLiteral("Wallet"));
    w.edTextChange();
    ASSERT_EQ(w.project.PathList->count(), 1);
    TKV_Path* t = w.project.PathList->items(0);
    EXPECT_EQ(t->FText, QStringLiteral("Wallet"));
    const float width = t->FWidth;
    w.ui.nbFontSize->setValue(16);
    EXPECT_FLOAT_EQ(t->FFontSize, 16.0f);
    EXPECT_GT(t->FWidth, width);
    w.ui.nbTextRotation->setValue(30);
    EXPECT_NEAR(t->FRotation, 30.0f, 1e-3);
    w.finishTextEditing();
    w.flushPendingSnapshots();
    const int afterText = w.editing.FUndoHistory.undoDepth();
    EXPECT_GE(afterText, start + 2);

    // Move it 10 mm to the right by dragging it.
    s.pressTool(TToolKind::Select);
    // The hand takes a glyph by its outline, not the space between letters.
    const auto& pts = t->FData.points();
    size_t k = 1;
    while (k < pts.size() && pts[k].Kind != TPathPointKind::LineTo) ++k;
    ASSERT_LT(k, pts.size());
    const TPointF grab = (pts[k - 1].Point + pts[k].Point) * 0.5f;
    const TPointF c = t->GetCenter();
    s.click(grab);
    ASSERT_TRUE(t->FSelected);
    s.drag(grab, {grab.X + 10, grab.Y});
    EXPECT_NEAR(t->GetCenter().X, c.X + 10, 0.2) << "the centre goes with the outline";
    EXPECT_NEAR(t->getMinMaxRect().centerPoint().X, c.X + 10, 0.2);
    EXPECT_NEAR(t->FRotation, 30.0f, 1e-3) << "a move keeps the rotation";
    EXPECT_EQ(t->FText, QStringLiteral("Wallet"));
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), afterText + 1);
    // Turned further where it now lies: it stays there.
    if (w.editing.FEditingText == t) {
        const TPointF before = t->getMinMaxRect().centerPoint();
        w.ui.nbTextRotation->setValue(0);
        w.flushPendingSnapshots();
        EXPECT_NEAR(t->FRotation, 0.0f, 1e-3);
        EXPECT_LT(std::abs(t->getMinMaxRect().centerPoint().X - before.X), 15.0f);
        EXPECT_NEAR(t->GetCenter().X, t->getMinMaxRect().centerPoint().X, 0.2);
    } else {
        ADD_FAILURE() << "the dragged text is not open for editing";
    }

    // A line to measure, then the dimension tool on its ends.
    s.pressTool(TToolKind::Line);
    s.click({10, 60});
    s.click({70, 60});
    s.key(Qt::Key_Escape);
    ASSERT_EQ(s.ofType(ShapeTypes::Line).size(), 1u);
    s.pressTool(TToolKind::DimensionLine);
    const int beforeDim = w.editing.FUndoHistory.undoDepth();
    s.click({10, 60});
    s.click({70, 60});
    s.click({40, 70});
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), beforeDim + 1);
    int dimText = 0;
    for (const TKV_Path* p : *w.project.PathList)
        if (p->FIsDimensionLine && p->FShapeType == ShapeTypes::Text) {
            ++dimText;
            EXPECT_TRUE(p->FText.startsWith(QStringLiteral("60"))) << p->FText.toStdString();
        }
    EXPECT_EQ(dimText, 1);

    // The centre line between the measured line's ends.
    s.pressTool(TToolKind::CenterLine);
    const int beforeCentre = w.editing.FUndoHistory.undoDepth();
    const int count = w.project.PathList->count();
    s.click({10, 60});
    s.click({70, 60});
    EXPECT_EQ(w.project.PathList->count(), count + 1);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), beforeCentre + 1);
    const TKV_Path* centre = w.project.PathList->items(w.project.PathList->count() - 1);
    EXPECT_NEAR(centre->FStartPt.X, 40.0f, 1e-3);
    EXPECT_NEAR(centre->FEndPt.X, 40.0f, 1e-3);

    // The ruler from the line's start across the drawing.
    s.pressTool(TToolKind::Select);
    s.moveTo({10, 60});
    QAction* ruler = w.action("actShowHideScale");
    ASSERT_TRUE(ruler->isEnabled());
    ruler->trigger();
    EXPECT_TRUE(w.canvas.FShowRuler);
    EXPECT_EQ(w.rulerTool.FRulerRealSt, TPointF(10, 60));
    s.moveTo({70, 20});
    QImage image(1200, 800, QImage::Format_ARGB32);
    QPainter p(&image);
    w.pboxPaint(p);
    p.end();
    ruler->trigger();
    EXPECT_FALSE(w.canvas.FShowRuler);
    undoRedoAndReload(s, start);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();

    // The sheet with its text and marks goes out as SVG and DXF.
    s.exportName = s.dir.filePath("wallet.svg");
    w.action("actExportAsSVG")->trigger();
    QFile svg(s.exportName);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    pugi::xml_document doc;
    EXPECT_TRUE(iotest::loadXml(doc, svg.readAll()));
    s.exportName = s.dir.filePath("wallet.dxf");
    w.action("actExportAsDXF")->trigger();
    if (iotest::pythonHasModule("ezdxf")) {
        QString error;
        const QJsonObject report = iotest::ezdxfReport(s.exportName, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(report.value("errors").toArray().isEmpty());
    } else {
        EXPECT_TRUE(QFile::exists(s.exportName));
    }
    EXPECT_EQ(s.messages.size(), 2) << s.messages.join('\n').toStdString();
}

TEST(UserScenarios, ATangentCircleBetweenTwoCirclesThenABezierChainSmoothed) {
    Session s;
    TfrmKorv& w = s.w;
    const int start = w.editing.FUndoHistory.undoDepth();
    s.pressTool(TToolKind::Circle);
    // Centre, then a corner of the square around the circle.
    s.click({30, 30});
    s.click({40, 40});
    s.click({70, 30});
    s.click({80, 40});
    s.key(Qt::Key_Escape);
    ASSERT_EQ(s.ofType(ShapeTypes::Ellipse).size(), 2u);
    s.pressTool(TToolKind::Select);
    s.click({40, 30});
    s.click({80, 30}, Qt::ControlModifier);
    ASSERT_EQ(w.countSelectedShapes(false, false), 2);
    w.ui.chkTangentCircleMode->setChecked(true);
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2);
    const int beforeTangent = w.editing.FUndoHistory.undoDepth();
    // The hand travels from the last click to the gap above the circles; the
    // scene follows it smoothed, so it takes a few moves to settle.
    for (int i = 1; i <= 12; ++i) s.moveTo({80 - 30 * std::min(1.0f, i / 6.0f), 30 + 15 * std::min(1.0f, i / 6.0f)});
    uGeomTangentCommon::TGeomResolvedResult candidate;
    ASSERT_TRUE(w.tangentTool.FGeomTangentScene2->TryGetHighlightedResult(candidate)) << "a candidate under the mouse";
    s.click({50, 45});
    EXPECT_EQ(s.ofType(ShapeTypes::Ellipse).size(), 3u);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), beforeTangent + 1);
    EXPECT_FALSE(w.ui.chkTangentCircleMode->isChecked());

    // Two Bezier curves meeting at a corner, then G1 smoothing.
    s.pressTool(TToolKind::Bezier);
    for (TPointF p : {TPointF{10, 70}, TPointF{15, 60}, TPointF{25, 60}, TPointF{30, 70}}) s.click(p);
    s.key(Qt::Key_Escape);
    for (TPointF p : {TPointF{30, 70}, TPointF{30, 80}, TPointF{45, 75}, TPointF{50, 70}}) s.click(p);
    s.key(Qt::Key_Escape);
    const std::vector<TKV_Path*> curves = s.ofType(ShapeTypes::Bezier);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0]->FEndPt, curves[1]->FStartPt);
    s.pressTool(TToolKind::Select);
    s.selectAll(false);
    curves[1]->SetSelected(true);
    w.updateSelectionInfo();
    const int beforeSmooth = w.editing.FUndoHistory.undoDepth();
    w.action(QStringLiteral("actBezier_G1Smoothing"))->trigger();
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), beforeSmooth + 1);
    const TPointF in = curves[0]->FEndPt - curves[0]->FBezierCp2;
    const TPointF out = curves[1]->FBezierCp1 - curves[1]->FStartPt;
    EXPECT_NEAR(in.X * out.Y - in.Y * out.X, 0.0f, 1e-3f);
    EXPECT_GT(in.X * out.X + in.Y * out.Y, 0.0f) << "the handles point the same way";
    undoRedoAndReload(s, start);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();
}

TEST(UserScenarios, TheCardHolderIsCopiedAndPastedWithItsOwnStitchChain) {
    Session s;
    TfrmKorv& w = s.w;
    drawCardHolder(s);
    const int shapes = w.project.PathList->count();
    const size_t holes = s.ofType(ShapeTypes::StitchHole).size();
    s.selectAll(true);
    ASSERT_TRUE(w.action("actCopyToClipboard")->isEnabled());
    w.action("actCopyToClipboard")->trigger();
    s.moveTo({100, 60});
    const int depth = w.editing.FUndoHistory.undoDepth();
    w.action("actPasteFromClipboard")->trigger();
    ASSERT_EQ(w.project.PathList->count(), 2 * shapes);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    // Ids stay unique and every link of a pasted hole names a pasted hole.
    std::set<int> ids;
    for (const TKV_Path* p : *w.project.PathList) EXPECT_TRUE(ids.insert(p->FID).second) << "id " << p->FID;
    std::set<int> pastedHoles;
    for (int i = shapes; i < w.project.PathList->count(); ++i)
        if (w.project.PathList->items(i)->FShapeType == ShapeTypes::StitchHole)
            pastedHoles.insert(w.project.PathList->items(i)->FID);
    EXPECT_EQ(pastedHoles.size(), holes);
    int links = 0;
    for (int i = shapes; i < w.project.PathList->count(); ++i) {
        const TKV_Path* h = w.project.PathList->items(i);
        if (h->FShapeType != ShapeTypes::StitchHole) continue;
        for (int id : {h->FPrevStitchID, h->FNextStitchID})
            if (id >= 0) {
                ++links;
                EXPECT_TRUE(pastedHoles.count(id)) << "hole " << h->FID << " links to " << id;
            }
    }
    EXPECT_EQ(links, 2 * int(holes) - 2);
    w.action("actUndo")->trigger();
    EXPECT_EQ(w.project.PathList->count(), shapes);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();
}

TEST(UserScenarios, AHoleTakenOutOfTheCardHoldersSeamLeavesNoLinkToIt) {
    Session s;
    TfrmKorv& w = s.w;
    drawCardHolder(s);
    std::vector<TKV_Path*> holes = s.ofType(ShapeTypes::StitchHole);
    ASSERT_GE(holes.size(), 5u);
    TKV_Path* middle = holes[holes.size() / 2];
    const int prev = middle->FPrevStitchID, next = middle->FNextStitchID, gone = middle->FID;
    ASSERT_GE(prev, 0);
    ASSERT_GE(next, 0);
    s.selectAll(false);
    // A click there takes the seam line too; the hole alone is picked here.
    middle->SetSelected(true);
    w.updateSelectionInfo();
    ASSERT_EQ(w.countSelectedShapes(false, false), 1);
    const int depth = w.editing.FUndoHistory.undoDepth();
    s.key(Qt::Key_Delete);
    ASSERT_EQ(s.ofType(ShapeTypes::StitchHole).size(), holes.size() - 1);
    EXPECT_EQ(w.editing.FUndoHistory.undoDepth(), depth + 1);
    const TKV_Path* before = w.project.PathList->findShapeByID(prev);
    const TKV_Path* after = w.project.PathList->findShapeByID(next);
    ASSERT_TRUE(before && after);
    // The seam splits there: no hole names the one that went.
    EXPECT_EQ(before->FNextStitchID, -1);
    EXPECT_EQ(after->FPrevStitchID, -1);
    for (const TKV_Path* h : s.ofType(ShapeTypes::StitchHole)) {
        if (h->FPrevStitchID >= 0) {
            EXPECT_NE(w.project.PathList->findShapeByID(h->FPrevStitchID), nullptr);
        }
        if (h->FNextStitchID >= 0) {
            EXPECT_NE(w.project.PathList->findShapeByID(h->FNextStitchID), nullptr);
        }
    }
    w.action("actUndo")->trigger();
    EXPECT_EQ(s.ofType(ShapeTypes::StitchHole).size(), holes.size());
    const TKV_Path* back = w.project.PathList->findShapeByID(gone);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->FPrevStitchID, prev);
    EXPECT_EQ(w.project.PathList->findShapeByID(prev)->FNextStitchID, gone) << "undo mends the seam";
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();
}

TEST(UserScenarios, TheWholeCardHolderTurnedAndFlippedKeepsItsHolesOnTheSeam) {
    Session s;
    TfrmKorv& w = s.w;
    drawCardHolder(s);
    const auto links = holeLinks(s);
    // The seam line: the inner top edge, the line the holes were laid on.
    auto seamOf = [&s]() -> TKV_Path* {
        const std::vector<TKV_Path*> holes = s.ofType(ShapeTypes::StitchHole);
        TKV_Path* best = nullptr;
        double bestSum = 1e9;
        for (TKV_Path* l : s.ofType(ShapeTypes::Line)) {
            double sum = 0;
            const TPointF d = l->FEndPt - l->FStartPt;
            const double len = std::hypot(d.X, d.Y);
            for (const TKV_Path* h : holes) {
                const TPointF v = h->FCenter - l->FStartPt;
                sum += std::abs(d.X * v.Y - d.Y * v.X) / len;
            }
            if (sum < bestSum) {
                bestSum = sum;
                best = l;
            }
        }
        return bestSum / double(holes.size()) < 0.05 ? best : nullptr;
    };
    ASSERT_NE(seamOf(), nullptr);
    s.selectAll(true);
    const int depth = w.editing.FUndoHistory.undoDepth();
    for (const char* name : {"actRotateCW5Deg", "actFlipHorizontally", "actRotateCCW1Deg", "actFlipVertically"}) {
        QAction* a = w.action(QString::fromLatin1(name));
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
        w.flushPendingSnapshots();
        EXPECT_NE(seamOf(), nullptr) << name << ": the holes left their seam";
        EXPECT_EQ(holeLinks(s), links) << name;
    }
    EXPECT_GT(w.editing.FUndoHistory.undoDepth(), depth);
    while (w.editing.FUndoHistory.undoDepth() > depth) w.action("actUndo")->trigger();
    EXPECT_NE(seamOf(), nullptr);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();
}

TEST(UserScenarios, AMovedTextTurnsAboutItsNewPlace) {
    Session s;
    TfrmKorv& w = s.w;
    s.pressTool(TToolKind::Text);
    s.click({20, 20});
    w.ui.edText->setText(QStringLiteral("Belt"));
    w.edTextChange();
    w.finishTextEditing();
    ASSERT_EQ(w.project.PathList->count(), 1);
    TKV_Path* t = w.project.PathList->items(0);
    s.pressTool(TToolKind::Select);
    const auto& pts = t->FData.points();
    size_t k = 1;
    while (k < pts.size() && pts[k].Kind != TPathPointKind::LineTo) ++k;
    ASSERT_LT(k, pts.size());
    const TPointF grab = (pts[k - 1].Point + pts[k].Point) * 0.5f;
    s.click(grab);
    ASSERT_TRUE(t->FSelected);
    s.drag(grab, {grab.X + 30, grab.Y + 20});
    const TPointF placed = t->getMinMaxRect().centerPoint();
    for (int i = 0; i < 18; ++i) w.action("actRotateCW5Deg")->trigger();
    w.flushPendingSnapshots();
    const TPointF turned = t->getMinMaxRect().centerPoint();
    EXPECT_NEAR(turned.X, placed.X, 0.5) << "a quarter turn about the text's own middle";
    EXPECT_NEAR(turned.Y, placed.Y, 0.5);
    EXPECT_TRUE(s.messages.isEmpty()) << s.messages.join('\n').toStdString();
}

// A unit is how a length is shown, never what it is. Every length box of the
// window holds a length (as typed, or as set by the program with more
// decimals than it shows); switching mm -> in -> mm in the Settings dialog
// leaves each box showing and giving the very same length, the tool values of
// the options as they were, and a drawing made afterwards with a corner radius
// of 5 mm and an offset of 3 mm saves the same shapes as one made without the
// switch (it once came out with 4.8 mm arcs and 3.2 mm offsets).
TEST(UserScenarios, ARoundTripThroughInchesChangesNoLengthAndNoDrawing) {
    Session plain;
    plain.w.onFirstIdle();
    plain.w.ui.nbR->setValue(5);
    plain.w.ui.nbOffsetDist1->setValue(3);
    drawRoundedAndOffset(plain);
    ASSERT_EQ(plain.ofType(ShapeTypes::Arc).size(), 8u) << "four corners and their offsets";

    Session s;
    s.w.onFirstIdle();
    const QList<TNumberBox*> boxes = s.w.interfaceRun.FNBList;
    ASSERT_EQ(boxes.size(), 17);
    const TLengthFormatSettings mm = TLengthFormatSettings::Default(umMM);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> lengths;
        std::vector<int> decimals;
        std::uint32_t seed = 17u + std::uint32_t(pass);
        for (TNumberBox* b : boxes) {
            seed = seed * 1664525u + 1013904223u;
            const double t = double(seed % 1000u) / 999.0;
            // Away from the range's ends (a box may start at a negative
            // bound); typed on the first pass, set with more decimals on the second.
            const double low = std::max(b->minimum(), 0.0), high = std::min(b->maximum(), 200.0);
            const double v = low + (high - low) * t;
            if (pass == 0)
                b->setValue(v);
            else
                setLengthValue(b, mm, v + 0.001234);
            lengths.push_back(readLengthMm(b, false));
            decimals.push_back(b->decimals());
        }
        s.w.ui.nbDMS_Precision->setValue(3 + pass);  // the dimensions' decimals the user chose
        const TKV_Options before = *s.w.interfaceSettings.FOptions;
        chooseUnit(s, umIN);
        for (int i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(readLengthMm(boxes[i], true), lengths[size_t(i)])
                << boxes[i]->objectName().toStdString() << " in inches, pass " << pass;
        chooseUnit(s, umMM);
        for (int i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(readLengthMm(boxes[i], false), lengths[size_t(i)])
                << boxes[i]->objectName().toStdString() << " back, pass " << pass;
            EXPECT_EQ(boxes[i]->decimals(), decimals[size_t(i)]) << boxes[i]->objectName().toStdString();
        }
        EXPECT_EQ(s.w.ui.nbDMS_Precision->value(), 3 + pass) << "the dimensions' decimals as chosen";
        const TKV_Options& after = *s.w.interfaceSettings.FOptions;
        EXPECT_EQ(after.FNotchDepth, before.FNotchDepth);
        EXPECT_EQ(after.FBoxStitchDistance, before.FBoxStitchDistance);
        EXPECT_EQ(after.FAutoPitchPrecision, before.FAutoPitchPrecision);
        EXPECT_EQ(after.FAutoPitchStopGap, before.FAutoPitchStopGap);
        EXPECT_EQ(after.FPrintCalibration.X, before.FPrintCalibration.X);
    }
    // Drawn after the round trip, with only the two tool values set (the
    // boxes above also fixed the rectangle's sizes).
    Session after;
    after.w.onFirstIdle();
    after.w.ui.nbR->setValue(5);
    after.w.ui.nbOffsetDist1->setValue(3);
    chooseUnit(after, umIN);
    chooseUnit(after, umMM);
    drawRoundedAndOffset(after);
    EXPECT_EQ(geometryRecords(after), geometryRecords(plain)) << "the same shapes as without the round trip";

    // Typed in inches: 3/16 in and 1/8 in draw what 4.7625 mm and 3.175 mm draw.
    Session typed;
    typed.w.onFirstIdle();
    chooseUnit(typed, umIN);
    for (const auto& [box, text] : {std::pair{typed.w.ui.nbR, "3/16"}, std::pair{typed.w.ui.nbOffsetDist1, "1/8"}}) {
        box->textEdit()->selectAll();
        box->textEdit()->insert(QString::fromLatin1(text));
        ASSERT_TRUE(box->evaluateExpression()) << text;
    }
    drawRoundedAndOffset(typed);
    Session exact;
    exact.w.onFirstIdle();
    setLengthValue(exact.w.ui.nbR, mm, 4.7625);
    setLengthValue(exact.w.ui.nbOffsetDist1, mm, 3.175);
    drawRoundedAndOffset(exact);
    ASSERT_EQ(exact.ofType(ShapeTypes::Arc).size(), 8u);
    EXPECT_EQ(geometryRecords(typed), geometryRecords(exact)) << "inches typed are those millimetres";
}
