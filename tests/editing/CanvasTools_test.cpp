// The tool kinds and the key table without a window: names of buttons and
// pages, and which command each key stands for in the table's order.
#include "editing/uCanvasTools.h"

#include <gtest/gtest.h>

// A button name that belongs to no tool maps to None. The page names do not follow the tool names:
// the circle's page is called Ellipse and the Bezier tool uses the Home page.
TEST(CanvasTools, ButtonsAndPages) {
    EXPECT_EQ(toolButtonName(TToolKind::Line), "sbLine");
    EXPECT_EQ(toolKindOfButton("sbCircle"), TToolKind::Circle);
    EXPECT_EQ(toolKindOfButton("btnUndo"), TToolKind::None);
    EXPECT_EQ(toolPageName(TToolKind::Circle), "tabTop_Ellipse");
    EXPECT_EQ(toolPageName(TToolKind::Bezier), "tabTop_Home");
    EXPECT_TRUE(isDrawingTool(TToolKind::Arc));
    EXPECT_FALSE(isDrawingTool(TToolKind::Dot));
}

namespace {

// The key code and the character are separate inputs, because the table looks at both. A key
// without a character keeps the null QChar, and Ctrl with a letter passes the control character a
// keyboard would give, such as 0x0c for Ctrl+L.
TKeyInput key(int k, QChar ch = QChar(), bool shift = false, bool ctrl = false, bool alt = false) {
    TKeyInput in;
    in.Key = k;
    in.Char = ch;
    in.Shift = shift;
    in.Ctrl = ctrl;
    in.Alt = alt;
    return in;
}

} // namespace

TEST(CanvasTools, KeyTable) {
    // chosen is filled in only for keys that pick a tool. Where it stays None, the tool in the
    // command is not compared.
    struct Case {
        const char* what;
        TKeyInput in;
        TToolKind tool;
        TKeyAction action;
        TToolKind chosen = TToolKind::None;
    };
    // Several entries come in pairs that differ in one input: r picks the rectangle tool but
    // reverses the text with the dimension tool, Shift+L picks the line tool but only repaints
    // with the stitch tool, and ] rotates while Ctrl+] scales.
    const Case cases[] = {
        {"Delete", key(Qt::Key_Delete), TToolKind::Select, TKeyAction::DeleteSelection},
        {"Backspace", key(Qt::Key_Backspace), TToolKind::Line, TKeyAction::DeleteSelection},
        {"the Shift key", key(Qt::Key_Shift, QChar(), true), TToolKind::Line, TKeyAction::ShiftKey},
        {"Shift with the stitch tool", key(Qt::Key_L, u'L', true), TToolKind::Stitch, TKeyAction::RepaintOnly},
        {"F5", key(Qt::Key_F5), TToolKind::Select, TKeyAction::ShowHideDimensionLines},
        {"F10", key(Qt::Key_F10), TToolKind::Select, TKeyAction::ConvertACopyToPath},
        {"l", key(Qt::Key_L, u'l'), TToolKind::Select, TKeyAction::ChooseTool, TToolKind::Line},
        {"L", key(Qt::Key_L, u'L', true), TToolKind::Select, TKeyAction::ChooseTool, TToolKind::Line},
        {"v", key(Qt::Key_V, u'v'), TToolKind::Select, TKeyAction::ChooseTool, TToolKind::Arc},
        {"e", key(Qt::Key_E, u'e'), TToolKind::Select, TKeyAction::ChooseTool, TToolKind::Circle},
        {"r", key(Qt::Key_R, u'r'), TToolKind::Select, TKeyAction::ChooseTool, TToolKind::Rect},
        {"r with the dimension tool", key(Qt::Key_R, u'r'), TToolKind::DimensionLine, TKeyAction::DimensionTextReverse},
        {"w", key(Qt::Key_W, u'w'), TToolKind::Select, TKeyAction::ChooseTool, TToolKind::Backdrop},
        {"a", key(Qt::Key_A, u'a'), TToolKind::Line, TKeyAction::ChooseTool, TToolKind::Select},
        {"!", key(Qt::Key_Exclam, u'!', true), TToolKind::Select, TKeyAction::ChooseTool, TToolKind::Trimming},
        {"#", key(Qt::Key_NumberSign, u'#', true), TToolKind::Select, TKeyAction::ChooseTool, TToolKind::DimensionLine},
        {"]", key(Qt::Key_BracketRight, u']'), TToolKind::Select, TKeyAction::RotateSelection},
        {"Ctrl+]", key(Qt::Key_BracketRight, QChar(0x1d), false, true), TToolKind::Select, TKeyAction::ScaleSelection},
        {"J", key(Qt::Key_J, u'J', true), TToolKind::Select, TKeyAction::HideBezierSupportLines},
        {"j", key(Qt::Key_J, u'j'), TToolKind::Select, TKeyAction::ToggleBezierSupportLines},
        {"i", key(Qt::Key_I, u'i'), TToolKind::Select, TKeyAction::ToggleIntersections},
        {"s", key(Qt::Key_S, u's'), TToolKind::Select, TKeyAction::ShowHideScale},
        {"*", key(Qt::Key_Asterisk, u'*'), TToolKind::Select, TKeyAction::ClearAll},
        {"Ctrl+L (a control character) is no tool letter", key(Qt::Key_L, QChar(0x0c), false, true),
         TToolKind::Select, TKeyAction::None},
        {"Enter with nothing sizeable", key(Qt::Key_Return), TToolKind::Select, TKeyAction::None},
    };
    for (const Case& c : cases) {
        // A new state for each case, with just the tool set, so no case depends on the one before.
        TKeyState st;
        st.Tool = c.tool;
        const TKeyCommand cmd = resolveKeyCommand(c.in, st);
        EXPECT_EQ(cmd.Action, c.action) << c.what;
        if (c.chosen != TToolKind::None) {
            EXPECT_EQ(cmd.Tool, c.chosen) << c.what;
        }
    }
}

// A plain arrow scrolls by 50 and the option turns its sign round. With Ctrl it nudges by 1, with
// Shift added by 0.1 and with Alt added by 0.01; y grows downwards.
TEST(CanvasTools, ArrowsScrollOrNudge) {
    TKeyState st;
    st.ReverseCursorKeyMove = false;
    TKeyCommand c = resolveKeyCommand(key(Qt::Key_Right), st);
    EXPECT_EQ(c.Action, TKeyAction::ScrollView);
    EXPECT_EQ(c.Vector, TPointF(50, 0));
    st.ReverseCursorKeyMove = true;
    EXPECT_EQ(resolveKeyCommand(key(Qt::Key_Right), st).Vector, TPointF(-50, 0));
    struct Case {
        TKeyInput in;
        TPointF step;
    };
    const Case cases[] = {{key(Qt::Key_Right, QChar(), false, true), {1, 0}},
                          {key(Qt::Key_Right, QChar(), true, true), {0.1f, 0}},
                          {key(Qt::Key_Right, QChar(), false, true, true), {0.01f, 0}},
                          {key(Qt::Key_Down, QChar(), false, true), {0, 1}},
                          {key(Qt::Key_Up, QChar(), false, true), {0, -1}}};
    // ReverseCursorKeyMove is still true here, yet Ctrl+Right gives +1: the option turns the
    // scrolling round and leaves the nudging alone.
    for (const Case& k : cases) {
        c = resolveKeyCommand(k.in, st);
        EXPECT_EQ(c.Action, TKeyAction::NudgeSelection);
        EXPECT_EQ(c.Vector, k.step);
    }
}

// Amount depends on the action: with Ctrl the brackets give a factor, 1.05 or 0.99, and without it
// a signed turn, here -5. The state is carried from check to check, so the order of the lines
// matters.
TEST(CanvasTools, ScaleKeysAndPlusMinus) {
    TKeyState st;
    EXPECT_FLOAT_EQ(resolveKeyCommand(key(Qt::Key_BraceRight, QChar(), true, true), st).Amount, 1.05f);
    EXPECT_FLOAT_EQ(resolveKeyCommand(key(Qt::Key_BracketLeft, QChar(), false, true), st).Amount, 0.99f);
    EXPECT_FLOAT_EQ(resolveKeyCommand(key(Qt::Key_BraceLeft, u'{', true), st).Amount, -5.0f);
    EXPECT_EQ(resolveKeyCommand(key(Qt::Key_Plus, u'+'), st).Action, TKeyAction::TemplateOpacity);
    st.ShowStitchPattern = true;
    EXPECT_EQ(resolveKeyCommand(key(Qt::Key_Plus, u'+'), st).Action, TKeyAction::StitchThickness);
    // The stitch pattern is still shown, but with something selected the key goes back to the
    // template's opacity.
    st.NothingSelected = false;
    EXPECT_EQ(resolveKeyCommand(key(Qt::Key_Minus, u'-'), st).Action, TKeyAction::TemplateOpacity);
    st.TwoLinesJoinedAtAngle = true;
    st.FirstSelectedIsSizeable = true;
    // Both conditions hold here, and the angle between the two lines wins over the size. With the
    // angle condition off, the size is edited instead; Return and the keypad's Enter are each used
    // once.
    EXPECT_EQ(resolveKeyCommand(key(Qt::Key_Return), st).Action, TKeyAction::EditLineAngle);
    st.TwoLinesJoinedAtAngle = false;
    EXPECT_EQ(resolveKeyCommand(key(Qt::Key_Enter), st).Action, TKeyAction::EditShapeSize);
    // The mode is set just before q is tried, so q is checked here only as the key that leaves it.
    st.MandalaMode = true;
    EXPECT_EQ(resolveKeyCommand(key(Qt::Key_Q, u'q'), st).Action, TKeyAction::MandalaModeOff);
}
