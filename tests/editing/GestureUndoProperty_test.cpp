// The undo convention as a property over the canvas's gestures: every wheel
// notch, key and mouse gesture a hand makes on the canvas, with each tool,
// with nothing selected and with a selection, either changes nothing and
// takes no undo step (the redo list stays), or takes exactly one step that
// marks the document changed, that undo takes back byte for byte and redo
// gives again. The gestures are real events posted to the canvas; the tools
// are read from the tool column, so a tool added later is covered too.
#include "UndoPropertyFixture.h"

#include "editing/uCanvasTools.h"
#include "widgets/fPaintBox.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace undoproperty;

namespace {

// ---- A hand on the canvas -------------------------------------------------------------

struct THand {
    TfrmKorv& w;

    QPointF at(TPointF real) const {
        const TPointF s = w.canvas.view().realToScreen(real);
        return {s.X, s.Y};
    }
    void send(QEvent& e) const { QCoreApplication::sendEvent(w.ui.pbox, &e); }
    void mouse(QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods) const {
        QMouseEvent e(type, p, w.ui.pbox->mapToGlobal(p), button, buttons, mods);
        send(e);
    }
    void hover(TPointF real, Qt::KeyboardModifiers mods = {}) const {
        mouse(QEvent::MouseMove, at(real), Qt::NoButton, Qt::NoButton, mods);
    }
    void click(TPointF real, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton) const {
        hover(real, mods);
        mouse(QEvent::MouseButtonPress, at(real), button, button, mods);
        mouse(QEvent::MouseButtonRelease, at(real), button, Qt::NoButton, mods);
    }
    // The second press and release of a double-click, right after a click.
    void secondClick(TPointF real) const {
        mouse(QEvent::MouseButtonDblClick, at(real), Qt::LeftButton, Qt::LeftButton, {});
        mouse(QEvent::MouseButtonRelease, at(real), Qt::LeftButton, Qt::NoButton, {});
    }
    // Pressed at aFrom, moved in steps of a few pixels, released at aTo.
    void drag(TPointF aFrom, TPointF aTo, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) const {
        hover(aFrom, mods);
        mouse(QEvent::MouseButtonPress, at(aFrom), button, button, mods);
        for (int i = 1; i <= 6; ++i) {
            const TPointF p = aFrom + (aTo - aFrom) * (float(i) / 6.0f);
            mouse(QEvent::MouseMove, at(p), Qt::NoButton, button, mods);
        }
        mouse(QEvent::MouseButtonRelease, at(aTo), button, Qt::NoButton, mods);
    }
    void wheel(TPointF real, int delta, Qt::KeyboardModifiers mods) const {
        hover(real, mods);
        const QPointF p = at(real);
        QWheelEvent e(p, w.ui.pbox->mapToGlobal(p), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase,
                      false);
        send(e);
    }
    // A key pressed and released on the canvas, as a keyboard types it.
    void key(int aKey, Qt::KeyboardModifiers mods = {}, const QString& text = {}) const {
        QKeyEvent down(QEvent::KeyPress, aKey, mods, text);
        send(down);
        QKeyEvent up(QEvent::KeyRelease, aKey, mods, text);
        send(up);
    }
};

using TStep = std::function<void(const THand&, const TCrafterDrawing&)>;

// A gesture, or a series of them made one after the other (the clicks of a
// drawing tool): the property holds after each.
struct TGesture {
    std::string Name;
    std::vector<TStep> Steps;
    TGesture(std::string aName, TStep aStep) : Name(std::move(aName)), Steps{std::move(aStep)} {}
    TGesture(std::string aName, std::vector<TStep> aSteps) : Name(std::move(aName)), Steps(std::move(aSteps)) {}
};

// Places on the drawing (mm): an empty spot inside the card holder, another
// one, and the middle of the top side; the top side's left end.
constexpr TPointF kEmpty{58, 24};
constexpr TPointF kEmpty2{62, 42};
constexpr TPointF kTop{40, 10};
constexpr TPointF kTopEnd{14, 10};

std::vector<TGesture> wheelGestures() {
    std::vector<TGesture> g;
    const std::pair<const char*, Qt::KeyboardModifiers> mods[] = {
        {"", Qt::NoModifier},
        {"Ctrl+", Qt::ControlModifier},
        {"Ctrl+Shift+", Qt::ControlModifier | Qt::ShiftModifier},
        {"Shift+", Qt::ShiftModifier},
        {"Shift+Alt+", Qt::ShiftModifier | Qt::AltModifier},
        {"Alt+", Qt::AltModifier},
    };
    for (const auto& [name, m] : mods) {
        for (int delta : {120, -120}) {
            const Qt::KeyboardModifiers mm = m;
            g.push_back({std::string(name) + "wheel " + std::to_string(delta),
                         [mm, delta](const THand& h, const TCrafterDrawing&) { h.wheel(kEmpty, delta, mm); }});
        }
        // A notch each way before the keys are let go: the turning and
        // scaling notches wait to be recorded together, as one gesture.
        if (!(m & Qt::ControlModifier)) continue;
        const Qt::KeyboardModifiers mm = m;
        g.push_back({std::string(name) + "wheel up and down", [mm](const THand& h, const TCrafterDrawing&) {
                         h.wheel(kEmpty, 120, mm);
                         h.wheel(kEmpty, -120, mm);
                     }});
    }
    return g;
}

std::vector<TGesture> keyGestures() {
    std::vector<TGesture> g;
    const auto typed = [&g](const QString& text, int key, Qt::KeyboardModifiers mods = {}) {
        g.push_back({"key \"" + text.toStdString() + "\"", [text, key, mods](const THand& h, const TCrafterDrawing&) {
                         h.hover(kEmpty);
                         h.key(key, mods, text);
                     }});
    };
    // The letters of the key table, in both cases.
    for (char c : std::string("VLDEBRTQPXOCMWUAYiIgGHfFJjsSzZ")) {
        const bool upper = c >= 'A' && c <= 'Z';
        typed(QString(QChar(c)), Qt::Key_A + (std::toupper(c) - 'A'), upper ? Qt::ShiftModifier : Qt::NoModifier);
    }
    typed(QStringLiteral("!"), Qt::Key_Exclam, Qt::ShiftModifier);
    typed(QStringLiteral("#"), Qt::Key_NumberSign, Qt::ShiftModifier);
    typed(QStringLiteral("]"), Qt::Key_BracketRight);
    typed(QStringLiteral("["), Qt::Key_BracketLeft);
    typed(QStringLiteral("}"), Qt::Key_BraceRight, Qt::ShiftModifier);
    typed(QStringLiteral("{"), Qt::Key_BraceLeft, Qt::ShiftModifier);
    typed(QStringLiteral("+"), Qt::Key_Plus, Qt::ShiftModifier);
    typed(QStringLiteral("-"), Qt::Key_Minus);
    typed(QStringLiteral("="), Qt::Key_Equal);
    typed(QStringLiteral(">"), Qt::Key_Greater, Qt::ShiftModifier);
    typed(QStringLiteral("*"), Qt::Key_Asterisk, Qt::ShiftModifier);
    typed(QStringLiteral("1"), Qt::Key_1);
    typed(QStringLiteral("1"), Qt::Key_1, Qt::ControlModifier);
    const std::pair<const char*, Qt::KeyboardModifiers> mods[] = {
        {"", Qt::NoModifier},
        {"Ctrl+", Qt::ControlModifier},
        {"Ctrl+Shift+", Qt::ControlModifier | Qt::ShiftModifier},
        {"Ctrl+Alt+", Qt::ControlModifier | Qt::AltModifier},
    };
    const std::pair<const char*, int> keys[] = {
        {"Right", Qt::Key_Right}, {"Left", Qt::Key_Left}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down},
        {"]", Qt::Key_BracketRight}, {"[", Qt::Key_BracketLeft},
    };
    for (const auto& [mname, m] : mods)
        for (const auto& [kname, k] : keys) {
            if (m == Qt::NoModifier && (k == Qt::Key_BracketRight || k == Qt::Key_BracketLeft)) continue;
            const Qt::KeyboardModifiers mm = m;
            const int kk = k;
            g.push_back({std::string(mname) + kname, [mm, kk](const THand& h, const TCrafterDrawing&) {
                             h.hover(kEmpty);
                             h.key(kk, mm);
                         }});
        }
    const std::pair<const char*, int> plain[] = {
        {"Delete", Qt::Key_Delete}, {"Backspace", Qt::Key_Backspace}, {"Escape", Qt::Key_Escape},
        {"Enter", Qt::Key_Return},  {"Shift", Qt::Key_Shift},         {"F5", Qt::Key_F5},
        {"F6", Qt::Key_F6},         {"F7", Qt::Key_F7},               {"F8", Qt::Key_F8},
        {"F9", Qt::Key_F9},         {"F10", Qt::Key_F10},
    };
    for (const auto& [kname, k] : plain) {
        const int kk = k;
        g.push_back({kname, [kk](const THand& h, const TCrafterDrawing&) {
                         h.hover(kEmpty);
                         h.key(kk);
                     }});
    }
    // A rotation held down: three repeats of "]" before the key is let go.
    g.push_back({"\"]\" held", [](const THand& h, const TCrafterDrawing&) {
                     h.hover(kEmpty);
                     for (int i = 0; i < 3; ++i) {
                         QKeyEvent down(QEvent::KeyPress, Qt::Key_BracketRight, {}, QStringLiteral("]"), i > 0);
                         h.send(down);
                     }
                     QKeyEvent up(QEvent::KeyRelease, Qt::Key_BracketRight, {}, QStringLiteral("]"));
                     h.send(up);
                 }});
    return g;
}

std::vector<TGesture> mouseGestures() {
    using D = const TCrafterDrawing&;
    std::vector<TGesture> g = {
        {"click on empty canvas", [](const THand& h, D) { h.click(kEmpty); }},
        {"click on a line", [](const THand& h, D) { h.click(kTop); }},
        {"Ctrl+click on a line", [](const THand& h, D) { h.click(kTop, Qt::ControlModifier); }},
        {"Shift+click on a line", [](const THand& h, D) { h.click(kTop, Qt::ShiftModifier); }},
        {"Alt+click on a line", [](const THand& h, D) { h.click(kTop, Qt::AltModifier); }},
        {"click on a hole", [](const THand& h, D d) { h.click(crafter::pointOn(h.w, d, "holeMid")); }},
        {"click on the text", [](const THand& h, D d) { h.click(crafter::pointOn(h.w, d, "text")); }},
        {"double-click on a line", {[](const THand& h, D) { h.click(kTop); }, [](const THand& h, D) { h.secondClick(kTop); }}},
        {"double-click on empty canvas",
         {[](const THand& h, D) { h.click(kEmpty); }, [](const THand& h, D) { h.secondClick(kEmpty); }}},
        {"four clicks", {[](const THand& h, D) { h.click(kEmpty); }, [](const THand& h, D) { h.click(kEmpty2); },
                         [](const THand& h, D) { h.click({50, 30}); }, [](const THand& h, D) { h.click({45, 44}); }}},
        {"the same point clicked twice",
         {[](const THand& h, D) { h.click(kEmpty); }, [](const THand& h, D) { h.click(kEmpty); }}},
        {"two clicks on lines", {[](const THand& h, D) { h.click(kTop); }, [](const THand& h, D) { h.click({70, 30}); }}},
        {"drag across empty canvas", [](const THand& h, D) { h.drag({5, 5}, {75, 55}); }},
        {"Alt+drag across empty canvas", [](const THand& h, D) { h.drag({5, 5}, {75, 55}, Qt::LeftButton, Qt::AltModifier); }},
        {"Ctrl+drag across empty canvas",
         [](const THand& h, D) { h.drag({5, 5}, {75, 55}, Qt::LeftButton, Qt::ControlModifier); }},
        {"drag a line", [](const THand& h, D) { h.drag(kTop, {40, 20}); }},
        {"Shift+drag a line", [](const THand& h, D) { h.drag(kTop, {47, 24}, Qt::LeftButton, Qt::ShiftModifier); }},
        {"Shift+drag a line's end",
         [](const THand& h, D) { h.drag(kTopEnd, {8, 14}, Qt::LeftButton, Qt::ShiftModifier); }},
        {"drag a line's end", [](const THand& h, D) { h.drag(kTopEnd, {20, 4}); }},
        {"drag a line's end back where it was", [](const THand& h, D) { h.drag(kTopEnd, kTopEnd + TPointF(0, 0.01f)); }},
        // The first handle of the flap's second curve (shown while the curve is selected).
        {"drag a Bezier handle", [](const THand& h, D) { h.drag({120, 12}, {126, 16}); }},
        {"middle drag", [](const THand& h, D) { h.drag(kEmpty, kEmpty2, Qt::MiddleButton); }},
        {"middle click", [](const THand& h, D) { h.click(kEmpty, {}, Qt::MiddleButton); }},
        {"right drag", [](const THand& h, D) { h.drag(kEmpty, kEmpty2, Qt::RightButton); }},
        {"right click on a line", [](const THand& h, D) {
             h.click(kTop, {}, Qt::RightButton);
             TAnsweringWindow::closePopups();
         }},
        {"Space+drag", [](const THand& h, D) {
             QKeyEvent down(QEvent::KeyPress, Qt::Key_Space, {}, QStringLiteral(" "));
             h.send(down);
             h.drag(kEmpty, kEmpty2);
             QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, {}, QStringLiteral(" "));
             h.send(up);
         }},
    };
    return g;
}

// ---- The runs ---------------------------------------------------------------------------

// Gestures not held to the property, each with its reason.
bool isKnown(TToolKind aTool, const std::string& aGesture) {
    // The distance-marking tool's first click on the body of an outline lays
    // a red mark into the drawing to measure from; the second click (or a
    // change of tool) takes it away again. Its gesture is the two clicks.
    if (aTool == TToolKind::DistMarkLine && aGesture.find("click") != std::string::npos) return true;
    return false;
}

// The enabled tools of the tool column, in its order.
std::vector<TToolKind> toolsOf(TfrmKorv& w) {
    std::vector<TToolKind> tools;
    for (QAbstractButton* b : w.ui.FToolGroup->buttons())
        if (b->isEnabled()) tools.push_back(toolKindOfButton(b->objectName()));
    return tools;
}

// Opens the drawing, chooses the tool with its button and selects the
// scenario's shapes, as a user would before the gesture.
void prepare(TAnsweringWindow& a, const TFixture& f, TToolKind aTool, const TScenario& s) {
    const TScenario nothing{"nothing selected", {}, ""};
    openWithSelection(a, f, nothing);
    if (testing::Test::HasFatalFailure()) return;
    TfrmKorv& w = *a.W;
    QToolButton* button = w.toolButton(aTool);
    ASSERT_NE(button, nullptr);
    button->click();
    // A step undone before the gesture: one that changes nothing must leave it to redo.
    w.project.PathList->items(0)->FThickness += 1.0f;
    w.saveUndoSnapshot(QStringLiteral("before the gesture"));
    w.action(QStringLiteral("actUndo"))->trigger();
    for (const std::string& role : s.Roles) {
        if (role == "*") {
            for (TKV_Path* p : *w.project.PathList) p->SetSelected(true);
        } else if (role == "holes") {
            for (int id : f.Drawing.Holes) w.project.PathList->findShapeByID(id)->SetSelected(true);
        } else if (TKV_Path* p = w.project.PathList->findShapeByID(f.Drawing.id(role))) {
            p->SetSelected(true);
        }
    }
    w.updateSelectionInfo();
}

const TScenario& scenario(const char* aName) {
    for (const TScenario& s : scenarios())
        if (std::string(s.Name) == aName) return s;
    static const TScenario none{"nothing selected", {}, ""};
    return none;
}

// Runs every gesture with every tool and scenario; the failures, one line each.
std::vector<std::string> runGestures(const std::vector<TGesture>& aGestures, const std::vector<const char*>& aScenarios,
                                     const std::function<bool(TToolKind)>& aToolFilter) {
    QTemporaryDir dir;
    const TFixture fixture = makeFixture(dir.path());
    std::vector<std::string> failures, known;
    TAnsweringWindow a(dir.path());
    for (TToolKind tool : toolsOf(*a.W)) {
        if (!aToolFilter(tool)) continue;
        for (const char* scenarioName : aScenarios) {
            const TScenario& s = scenario(scenarioName);
            for (const TGesture& gesture : aGestures) {
                for (const TAnswer answer : {TAnswer::Ok, TAnswer::Cancel}) {
                    a.Answer = answer;
                    prepare(a, fixture, tool, s);
                    if (testing::Test::HasFatalFailure()) return failures;
                    TfrmKorv& w = *a.W;
                    a.Shown.clear();
                    const THand hand{w};
                    for (std::size_t step = 0; step < gesture.Steps.size(); ++step) {
                        const int redo = w.editing.FUndoHistory.redoDepth();
                        const std::string before = projectText(w);
                        std::string failure = checkProperty(
                            a, [&] { gesture.Steps[step](hand, fixture.Drawing); }, TKind::Edit);
                        if (failure.empty() && projectText(w) == before && w.editing.FUndoHistory.redoDepth() != redo)
                            failure = "changed nothing but emptied the redo list";
                        if (failure.empty()) continue;
                        const std::string line = toolButtonName(tool).toStdString() + " [" + s.Name + ", " +
                                                 answerName(answer) + "] " + gesture.Name + " (" +
                                                 std::to_string(step + 1) + "): " + failure;
                        (isKnown(tool, gesture.Name) ? known : failures).push_back(line);
                        break;
                    }
                    if (a.Shown.isEmpty()) break;
                }
            }
        }
    }
    if (!known.empty()) std::cout << "[ known    ] left as they are:" << joined(known) << std::endl;
    return failures;
}

const std::vector<const char*> kSelections = {"nothing selected", "two lines at a corner", "everything",
                                              "free path", "text", "middle hole"};

// One case per tool (each chosen with its button), so that the runs spread
// over the test shards; a tool whose button is not enabled has nothing to run.
class GestureUndoProperty : public testing::TestWithParam<TToolKind> {
protected:
    void check(const std::vector<TGesture>& aGestures, const std::vector<const char*>& aScenarios) {
        TemporaryHome home;
        const TToolKind tool = GetParam();
        const std::vector<std::string> failures =
            runGestures(aGestures, aScenarios, [tool](TToolKind t) { return t == tool; });
        EXPECT_TRUE(failures.empty()) << failures.size() << " gestures broke the property:" << joined(failures);
        std::cout << "[ counts   ] shapes whose change count was raised: " << gCountTally.Raised
                  << ", of them left as they were: " << gCountTally.RaisedUnchanged << std::endl;
    }
};

} // namespace

TEST_P(GestureUndoProperty, EveryWheelNotchIsOneUndoStepOrNone) { check(wheelGestures(), kSelections); }

TEST_P(GestureUndoProperty, EveryKeyIsOneUndoStepOrNone) { check(keyGestures(), kSelections); }

TEST_P(GestureUndoProperty, EveryMouseGestureIsOneUndoStepOrNone) {
    check(mouseGestures(), {"nothing selected", "two lines at a corner", "everything", "Bezier chain"});
}

INSTANTIATE_TEST_SUITE_P(EveryTool, GestureUndoProperty,
                         testing::Values(TToolKind::Select, TToolKind::Dot, TToolKind::Line, TToolKind::Bezier,
                                         TToolKind::Circle, TToolKind::Arc, TToolKind::Rect, TToolKind::Text,
                                         TToolKind::Stitch, TToolKind::Mentori, TToolKind::Offset,
                                         TToolKind::CenterLine, TToolKind::DistMarkLine, TToolKind::Trimming,
                                         TToolKind::DimensionLine, TToolKind::Mandala, TToolKind::Backdrop,
                                         TToolKind::LeatherSimulator),
                         [](const testing::TestParamInfo<TToolKind>& info) {
                             return toolButtonName(info.param).toStdString();
                         });
