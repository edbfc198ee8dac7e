/*
 * Ties each canvas tool to its button, ribbon page and hint text, and translates a key press into
 * one command. The name lookups all search a single constant table, so a new tool needs a row
 * there before its button, page or hint can be found. Key translation is a chain of tests in which
 * the first match returns, so the order of the tests decides between overlapping keys. Nothing
 * here changes state: results depend only on the arguments, and the caller has to carry out the
 * returned command.
 */
#include "editing/uCanvasTools.h"

#include <Qt>

#include <algorithm>
#include <array>
#include <utility>

namespace {

struct TToolRow {
    TToolKind Kind;
    const char* Button;
    const char* Page;
};

// Kinds and button names are unique, so the order of the rows does not affect a lookup. The size
// must follow the number of rows: too many rows fail to compile, but too few leave trailing rows
// with null names.
constexpr std::array<TToolRow, 18> kTools{{
    {TToolKind::Select, "sbSelect", "tabTop_Home"},
    {TToolKind::Dot, "sbDot", "tabTop_Home"},
    {TToolKind::Line, "sbLine", "tabTop_Line"},
    {TToolKind::Bezier, "sbBezier", "tabTop_Home"},
    {TToolKind::Circle, "sbCircle", "tabTop_Ellipse"},
    {TToolKind::Arc, "sbArc", "tabTop_Arc"},
    {TToolKind::Rect, "sbRect", "tabTop_Rect"},
    {TToolKind::Text, "sbText", "tabTop_Text"},
    {TToolKind::Stitch, "sbStitch", "tabTop_Pricking"},
    {TToolKind::Mentori, "sbMentori", "tabTop_Mentori"},
    {TToolKind::Offset, "sbOffset", "tabTop_Offset"},
    {TToolKind::CenterLine, "sbCenterLine", "tabTop_CenterLine"},
    {TToolKind::DistMarkLine, "sbDistMarkLine", "tabTop_DistMarking"},
    {TToolKind::Trimming, "sbTrimming", "tabTop_Trimming"},
    {TToolKind::DimensionLine, "sbDimensionLine", "tabTop_Dimension"},
    {TToolKind::Mandala, "sbMandala", "tabTop_Home"},
    {TToolKind::Backdrop, "sbBackdrop", "tabTop_Backdrop"},
    {TToolKind::LeatherSimulator, "sbLeatherSimulator", "tabTop_Home"},
}};

// Fields that do not belong to the action keep their defaults; the three helpers below do the
// same.
TKeyCommand command(TKeyAction action) {
    TKeyCommand c;
    c.Action = action;
    return c;
}

TKeyCommand tool(TToolKind kind) {
    TKeyCommand c;
    c.Action = TKeyAction::ChooseTool;
    c.Tool = kind;
    return c;
}

// The meaning of the amount depends on the action: a factor for scaling, a signed step for
// rotation, thickness and opacity.
TKeyCommand amount(TKeyAction action, float value) {
    TKeyCommand c;
    c.Action = action;
    c.Amount = value;
    return c;
}

TKeyCommand vector(TKeyAction action, TPointF v) {
    TKeyCommand c;
    c.Action = action;
    c.Vector = v;
    return c;
}

// The physical keys right and left of "P" (key codes 221 and 219 of the
// layout the table was made for), with or without Shift.
bool isRightBracketKey(int key) { return key == Qt::Key_BracketRight || key == Qt::Key_BraceRight; }
// With Shift held the key can arrive as a brace, so testing the bracket alone would miss the
// Ctrl+Shift scaling.
bool isLeftBracketKey(int key) { return key == Qt::Key_BracketLeft || key == Qt::Key_BraceLeft; }

} // namespace

// Gives an empty string for a kind without a row, such as None; toolHintKey relies on that.
QString toolButtonName(TToolKind aTool) {
    for (const TToolRow& row : kTools)
        if (row.Kind == aTool) return QString::fromLatin1(row.Button);
    return {};
}

// The name must match exactly, including case; anything else gives None.
TToolKind toolKindOfButton(const QString& aName) {
    for (const TToolRow& row : kTools)
        if (aName == QLatin1String(row.Button)) return row.Kind;
    return TToolKind::None;
}

// Unlike the button lookup, an unknown kind falls back to the Home page rather than to an empty
// name.
QString toolPageName(TToolKind aTool) {
    for (const TToolRow& row : kTools)
        if (row.Kind == aTool) return QString::fromLatin1(row.Page);
    return QStringLiteral("tabTop_Home");
}

// Builds the key from the button name and, for tools with stages, a step number. Bezier with two
// clicked points gives "toolHint_sbBezier_2"; with five it stays at the last step,
// "toolHint_sbBezier_3".
QString toolHintKey(TToolKind aTool, const TToolHintState& aState) {
    const QString button = toolButtonName(aTool);
    if (button.isEmpty()) return {};
    const QString key = QStringLiteral("toolHint_") + button;
    const auto step = [&key](int aStep) { return key + QLatin1Char('_') + QString::number(aStep); };
    // A negative count is treated as no clicks, so no key can end in a negative step.
    const int points = std::max(aState.ClickedPoints, 0);
    switch (aTool) {
    case TToolKind::Line:
    case TToolKind::Rect:
    case TToolKind::Circle:
    case TToolKind::CenterLine:
    case TToolKind::DistMarkLine:
        return step(std::min(points, 1));
    case TToolKind::Arc:
    case TToolKind::DimensionLine:
        return step(std::min(points, 2));
    case TToolKind::Bezier:
        return step(std::min(points, 3));
    case TToolKind::Stitch:
        return step(aState.StitchStarted ? 1 : 0);
    case TToolKind::Mentori:
        // Exactly one selected line moves this hint on; two lines show step 0 again, whereas
        // Offset accepts any number of shapes above zero.
        return step(aState.SelectedLines == 1 ? 1 : 0);
    case TToolKind::Offset:
        return step(aState.SelectedShapes > 0 ? 1 : 0);
    default:
        // Tools without stages use the bare key, for example "toolHint_sbText".
        return key;
    }
}

// Dot, Text and CenterLine are among the tools that give false, although they have buttons of
// their own.
bool isDrawingTool(TToolKind aTool) {
    switch (aTool) {
    case TToolKind::Line:
    case TToolKind::Bezier:
    case TToolKind::Circle:
    case TToolKind::Arc:
    case TToolKind::Rect:
        return true;
    default:
        return false;
    }
}

// Modifier combinations and special keys come first, then typed characters, and Return last.
// Moving a test can change what a key does.
TKeyCommand resolveKeyCommand(const TKeyInput& in, const TKeyState& st) {
    const int key = in.Key;
    const QChar ch = in.Char;
    const bool dimension = st.Tool == TToolKind::DimensionLine;

    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) return command(TKeyAction::DeleteSelection);
    if (key == Qt::Key_Shift) return command(TKeyAction::ShiftKey);
    // Swallows every remaining key while Shift is held with the stitch tool, including arrows and
    // letters. Delete and Backspace are tested earlier and still delete.
    if (in.Shift && st.Tool == TToolKind::Stitch) return command(TKeyAction::RepaintOnly);

    const bool arrow = key == Qt::Key_Right || key == Qt::Key_Left || key == Qt::Key_Down || key == Qt::Key_Up;
    if (arrow) {
        TPointF d;
        if (key == Qt::Key_Right) d = {1.0f, 0.0f};
        if (key == Qt::Key_Left) d = {-1.0f, 0.0f};
        if (key == Qt::Key_Down) d = {0.0f, 1.0f};
        if (key == Qt::Key_Up) d = {0.0f, -1.0f};
        // Without Ctrl the arrows scroll, whatever Shift or Alt say: Right gives (50, 0), or (-50,
        // 0) when reversed.
        if (!in.Ctrl) return vector(TKeyAction::ScrollView, d * (st.ReverseCursorKeyMove ? -50.0f : 50.0f));
        // Shift wins over Alt when both are held. Ctrl+Shift+Right gives (0.1, 0), Ctrl+Alt+Right
        // (0.01, 0) and Ctrl+Right alone (1, 0).
        const float step = in.Shift ? 0.1f : (in.Alt ? 0.01f : 1.0f);
        return vector(TKeyAction::NudgeSelection, d * step);
    }
    switch (key) {
    case Qt::Key_F5: return command(TKeyAction::ShowHideDimensionLines);
    case Qt::Key_F6: return command(TKeyAction::ShowHideStitchSimulator);
    case Qt::Key_F7: return command(TKeyAction::ShowHidePrintAreas);
    case Qt::Key_F9: return command(TKeyAction::ConvertToPath);
    case Qt::Key_F10: return command(TKeyAction::ConvertACopyToPath);
    case Qt::Key_F8: return command(TKeyAction::SeparateTemplate);
    default: break;
    }
    if (ch == u'!') return tool(TToolKind::Trimming);
    if (ch == u'#') return tool(TToolKind::DimensionLine);
    // The Ctrl+Shift tests must precede the Ctrl ones, which would otherwise take the same keys
    // with the smaller factor. All four precede the plain bracket characters, which rotate.
    if (in.Ctrl && in.Shift && isRightBracketKey(key)) return amount(TKeyAction::ScaleSelection, 1.05f);
    if (in.Ctrl && in.Shift && isLeftBracketKey(key)) return amount(TKeyAction::ScaleSelection, 0.95f);
    if (in.Ctrl && isRightBracketKey(key)) return amount(TKeyAction::ScaleSelection, 1.01f);
    if (in.Ctrl && isLeftBracketKey(key)) return amount(TKeyAction::ScaleSelection, 0.99f);
    if (ch == u']') return amount(TKeyAction::RotateSelection, 1.0f);
    if (ch == u'[') return amount(TKeyAction::RotateSelection, -1.0f);
    if (ch == u'}') return amount(TKeyAction::RotateSelection, 5.0f);
    if (ch == u'{') return amount(TKeyAction::RotateSelection, -5.0f);
    if (ch == u'+' || ch == u'-') {
        const float sign = ch == u'+' ? 1.0f : -1.0f;
        // Thickness needs the pattern shown and either the simulator on or an empty selection.
        // With the pattern shown, a shape selected and the simulator off, "+" gives
        // TemplateOpacity with 1.
        if (st.ShowStitchPattern && (st.LeatherSimulatorOn || st.NothingSelected))
            return amount(TKeyAction::StitchThickness, sign);
        return amount(TKeyAction::TemplateOpacity, sign);
    }
    if (ch == u'=') return command(TKeyAction::CycleStitchDisplay);
    if (ch == u'>' || ch == u'<') return command(TKeyAction::ToggleDirectionArrows);

    // Folding the case makes the letters below work alike with Shift or Caps Lock.
    const QChar lower = ch.toLower();
    if (lower == u'v') return tool(TToolKind::Arc);
    if (lower == u'l') return tool(TToolKind::Line);
    if (lower == u'd') return tool(TToolKind::Dot);
    if (lower == u'e') return tool(TToolKind::Circle);
    if (lower == u'b') return tool(TToolKind::Bezier);
    if (lower == u'r') return dimension ? command(TKeyAction::DimensionTextReverse) : tool(TToolKind::Rect);
    if (lower == u't') return tool(TToolKind::Text);
    if (lower == u'q') return st.MandalaMode ? command(TKeyAction::MandalaModeOff) : command(TKeyAction::MandalaTool);
    if (lower == u'p') return tool(TToolKind::Stitch);
    if (lower == u'x') return tool(TToolKind::Mentori);
    if (lower == u'o') return tool(TToolKind::Offset);
    if (lower == u'c') return tool(TToolKind::CenterLine);
    if (lower == u'm') return tool(TToolKind::DistMarkLine);
    if (lower == u'w') return dimension ? command(TKeyAction::DimensionArrowOnly) : tool(TToolKind::Backdrop);
    if (lower == u'u') return tool(TToolKind::LeatherSimulator);
    if (lower == u'a') return tool(TToolKind::Select);
    if (lower == u'y') return command(TKeyAction::OpenRepository);
    if (ch == u'*') return command(TKeyAction::ClearAll);
    if (lower == u'i') return dimension ? command(TKeyAction::DimensionTextInside)
                                        : command(TKeyAction::ToggleIntersections);
    if (lower == u'g') return command(TKeyAction::ShowHideGrid);
    if (lower == u'h') return command(TKeyAction::ShowHideTracings);
    if (lower == u'f') return command(TKeyAction::FixRulerStart);
    // Tested on the unfolded character, because upper and lower case J have different commands.
    if (ch == u'J') return command(TKeyAction::HideBezierSupportLines);
    if (ch == u'j') return command(TKeyAction::ToggleBezierSupportLines);
    if (lower == u's') return dimension ? command(TKeyAction::DimensionSingleLine) : command(TKeyAction::ShowHideScale);
    if (lower == u'z') return command(TKeyAction::ExtendOrTrimLines);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The joined angle takes precedence when both conditions hold.
        if (st.TwoLinesJoinedAtAngle) return command(TKeyAction::EditLineAngle);
        if (st.FirstSelectedIsSizeable) return command(TKeyAction::EditShapeSize);
    }
    // Unmatched keys end here with a default command, as does Return when the selection has
    // neither an angle nor a size to edit.
    return {};
}
