// The tools of the canvas's tool column by kind, with the names of their
// buttons and top-bar pages, and the key table of the main window's
// keyboard: which command a key press stands for, given the tool and the
// few window states the table depends on. Pure; the window runs the command.
#pragma once

#include "platform/TPointF.h"

#include <QChar>
#include <QString>

#include <optional>

enum class TToolKind {
    None,
    Select,
    Dot,
    Line,
    Bezier,
    Circle,
    Arc,
    Rect,
    Text,
    Stitch,
    Mentori,
    Offset,
    CenterLine,
    DistMarkLine,
    Trimming,
    DimensionLine,
    Mandala,
    Backdrop,
    LeatherSimulator,
};

// "sbSelect", "sbLine", …; empty for None.
QString toolButtonName(TToolKind aTool);
// The kind of a tool button's object name; None for any other name.
TToolKind toolKindOfButton(const QString& aName);
// The top-bar page a tool shows ("tabTop_Line", …); the home page for tools without one.
QString toolPageName(TToolKind aTool);

// The drawing tools that take clicked points and show a preview.
bool isDrawingTool(TToolKind aTool);

// ---- Key table ------------------------------------------------------------------------

enum class TKeyAction {
    None,
    DeleteSelection,
    ShiftKey,                 // the Shift key itself: previews follow at once
    RepaintOnly,
    ScrollView,               // Vector in canvas pixels
    NudgeSelection,           // Vector in mm
    ShowHideDimensionLines,   // F5
    ShowHideStitchSimulator,  // F6
    ShowHidePrintAreas,       // F7
    SeparateTemplate,         // F8
    ConvertToPath,            // F9
    ConvertACopyToPath,       // F10
    ChooseTool,               // Tool
    ScaleSelection,           // Amount: factor
    RotateSelection,          // Amount: degrees
    StitchThickness,          // Amount: +1 or -1
    TemplateOpacity,          // Amount: +1 (more) or -1 (less)
    CycleStitchDisplay,
    ToggleDirectionArrows,
    DimensionTextReverse,
    DimensionArrowOnly,
    DimensionTextInside,
    DimensionSingleLine,
    MandalaModeOff,
    MandalaTool,
    OpenRepository,
    ClearAll,
    ToggleIntersections,
    ShowHideGrid,
    ShowHideTracings,
    FixRulerStart,            // repaints also when the ruler is off
    HideBezierSupportLines,
    ToggleBezierSupportLines,
    ShowHideScale,
    ExtendOrTrimLines,
    EditLineAngle,
    EditShapeSize,
};

// What the status line's hint of the chosen tool reads from the window.
struct TToolHintState {
    int ClickedPoints = 0;      // points the tool has collected
    int SelectedShapes = 0;     // selected shapes (dots and holes not counted)
    int SelectedLines = 0;      // of them, lines
    bool StitchStarted = false; // the stitch tool has its start point
};

// The text key of the one-line hint of what to click next with the tool:
// "toolHint_" and the tool button's name, and for tools that take several
// clicks "_" and the step ("toolHint_sbLine_1" after the line's first point).
// Empty for no tool.
QString toolHintKey(TToolKind aTool, const TToolHintState& aState);

struct TKeyInput {
    int Key = 0;          // Qt::Key
    QChar Char;           // the typed character, null when none
    bool Shift = false;
    bool Ctrl = false;    // Ctrl (the Command key of the other layout)
    bool Alt = false;
};

// The window states the key table reads.
struct TKeyState {
    TToolKind Tool = TToolKind::Select;
    bool ShowStitchPattern = false;          // the stitch simulator is shown
    bool LeatherSimulatorOn = false;
    bool NothingSelected = true;
    bool MandalaMode = false;
    bool ReverseCursorKeyMove = false;       // option FReverseCursorKeyGridAreaMove
    bool RulerShown = false;
    bool TwoLinesJoinedAtAngle = false;      // exactly two selected lines meeting at an angle
    bool FirstSelectedIsSizeable = false;    // the first selected shape (no dots or holes) is a line, ellipse or arc
};

struct TKeyCommand {
    TKeyAction Action = TKeyAction::None;
    TToolKind Tool = TToolKind::None;
    TPointF Vector;
    float Amount = 0.0f;
};

// The key table after the Escape cases and the digits: the first row that
// matches, in the table's order.
TKeyCommand resolveKeyCommand(const TKeyInput& aInput, const TKeyState& aState);
