// The box-joint generator: a six-panel box whose panels meet in finger joints,
// unfolded flat as cut, score and engrave outlines for a laser or knife. The
// settings of the box-joint dialog, the edge model of the box, the outlines,
// the preview's mapping, labels and inner-size line, and the shapes the main
// window adds on "Make Pattern". The dialog and the command only gather
// settings and apply what these return.
#pragma once

#include "generators/uGeneratorShapes.h"
#include "settings/uUnitLengthFormat.h"
#include "platform/TPathData.h"

#include <QString>

#include <array>
#include <vector>

class TMultiLang;
class TShapeList;

// Panel numbers 1..6 in the order of the thickness boxes; arrays below are
// indexed by panel number - 1.
enum TBoxJointPanel : int { bjpBottom = 1, bjpRight = 2, bjpFront = 3, bjpBack = 4, bjpLeft = 5, bjpTop = 6 };

enum class TBoxJointLid { NoLid, WithLid, WithSlidingLid };

// What the dialog's boxes hold, in millimetres.
struct TBoxJointSettings {
    float BoxWidth = 45.0f;   // W, outer
    float BoxHeight = 50.0f;  // H, outer
    float BoxDepth = 60.0f;   // D, outer
    float PinWidth = 5.0f;    // P
    float PinOverhang = 0.0f; // O: how far pins stand out beyond the mating face
    float BottomOffset = 0.0f; // B: raised-bottom height
    // t of panels Bottom, Right, Front, Back, Left, Top.
    std::array<float, 6> PanelThickness{3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
    bool SameThickness = true;   // every panel takes the Bottom's thickness
    float Kerf = 0.0f;           // k: laser kerf compensation
    bool ClosedBox = true;       // false: "Open Top Box"
    TBoxJointLid Lid = TBoxJointLid::NoLid; // only for an open box
    float GrooveOffset = 2.0f;   // GO: sliding-lid groove below the top
    float GrooveDepth = 1.4f;    // GD: depth of that groove

    static TBoxJointSettings Default() { return {}; }
    float thickness(int panel) const { return PanelThickness[static_cast<std::size_t>(panel - 1)]; }
    // The values as the dialog's number boxes hold them: each within its
    // box's bounds (a value that is not a number takes the default), and with
    // "Same thickness" the Bottom's thickness in all six.
    TBoxJointSettings validated() const;
};

// Bounds of the dialog's boxes.
namespace BoxJointBounds {
inline constexpr float kSizeMin = 1.0f, kSizeMax = 10000.0f;          // width, height, depth, pin width
inline constexpr float kBottomOffsetMin = 0.0f, kBottomOffsetMax = 10.0f;
inline constexpr float kThicknessMin = 0.1f, kThicknessMax = 10000.0f;
inline constexpr float kKerfMin = 0.0f, kKerfMax = 5.0f;
inline constexpr float kGrooveMin = 0.0f, kGrooveMax = 5.0f;          // groove offset and depth
} // namespace BoxJointBounds

// The dialog's enabled states that follow from the choices.
inline bool boxJointLidChoiceEnabled(const TBoxJointSettings& s) { return !s.ClosedBox; }
inline bool boxJointGrooveEnabled(const TBoxJointSettings& s) {
    return !s.ClosedBox && s.Lid == TBoxJointLid::WithSlidingLid;
}
inline bool boxJointThicknessEnabled(const TBoxJointSettings& s, int panel) { return panel == 1 || !s.SameThickness; }

// ---- Edge model --------------------------------------------------------------------

// A pin as a stretch along its edge.
struct TBJ_Pin {
    float fromLen = 0.0f;
    float toLen = 0.0f;
    int panelIndex = 0;
    float length = 0.0f;
};

// Which edge meets this end of an edge, and whether at that edge's start.
struct TBJ_JointInfo {
    int JointedEdge = 0;
    bool IsJointedStartPos = false;
};

// One of the box's twelve edges: the two panels it joins and the edges that
// meet its ends.
class TBJ_EdgeInfo {
public:
    std::vector<TBJ_Pin> FPins;
    std::vector<TBJ_JointInfo> FStartJoints;
    std::vector<TBJ_JointInfo> FEndJoints;
    std::vector<int> FPanelIndices; // panel numbers

    void clearPins() { FPins.clear(); }
    void addStartJoint(int edge, bool atItsStart) { FStartJoints.push_back({edge, atItsStart}); }
    void addEndJoint(int edge, bool atItsStart) { FEndJoints.push_back({edge, atItsStart}); }
    bool includesPanel(int panel) const;
};

// Edges 1..12 (index 0 is edge 1).
std::array<TBJ_EdgeInfo, 12> setupBoxEdges();

// ---- Dimensions and outlines ----------------------------------------------------------

// What reading the inputs derives.
struct TBoxJointDimensions {
    std::array<bool, 6> FPanelUse{};         // Top only for a closed box
    std::array<float, 6> FActualThickness{}; // a: t of a panel in use, else 0
    float FInnerWidth = 0.0f;                // IW = W - a(Left) - a(Right)
    float FInnerHeight = 0.0f;               // IH = H - a(Bottom) - a(Top)
    float FInnerDepth = 0.0f;                // ID = D - a(Front) - a(Back)
    int PinCountW = 0;                       // over the width (Left, Right)
    int PinCountD = 0;                       // over the depth (Front, Back)
    int PinCountH = 0;                       // over the height (Bottom, Top)

    float actual(int panel) const { return FActualThickness[static_cast<std::size_t>(panel - 1)]; }
};

TBoxJointDimensions calcBoxJointDimensions(const TBoxJointSettings& settings);

// Fingers along an edge of length L between thicknesses a..d with pin width P:
// Trunc((L - a - c - b - d - P) / (2 P)), at least 1.
int calcPinCount(float a, float b, float c, float d, float L, float P);

// Top-left of panel place 1..6 of the unfolded box, with g = O + gap.
TPointF getPanelOrigin(const TBoxJointSettings& settings, int place, float gap = 5.0f);

enum class TBoxJointEdgeKind { Pins, Sockets };

// One jointed edge to draw.
struct TBoxJointEdge {
    TPointF Start;            // S
    TPointF U;                // unit direction along the edge
    TPointF V;                // unit normal: out of the panel for pins, into it for sockets
    TBoxJointEdgeKind Kind = TBoxJointEdgeKind::Pins;
    float Length = 0.0f;      // L
    float Depth = 0.0f;       // d: the mating panel's thickness
    float Offset = 0.0f;      // f: raised-bottom height of a slotted edge, or 0
    float Shortening = 0.0f;  // e, or 0
    int Count = 0;            // n fingers; 0 draws a plain edge
};

// Appends one jointed edge to path, starting with its own move. Uses the pin
// width P, overhang O and kerf k of the settings.
void drawJointEdge(TPathData& path, const TBoxJointEdge& edge, float pinWidth, float overhang, float kerf);

// The three outlines and what the preview reports.
struct TBoxJointOutlines {
    TPathData FEdgePath;    // cut lines
    TPathData FScorePath;   // score lines (loose lid only)
    TPathData FEngravePath; // engrave lines (sliding-lid grooves only)
    TBoxJointDimensions Dimensions;
    // The inner height the preview shows: IH, less t(Top) with a loose lid,
    // less t(Top) + GO with a sliding lid.
    float ShownInnerHeight = 0.0f;
    // An inner edge (IW, IH or ID) is shorter than the pin width: its single
    // pin (the count never falls below 1) sticks out past the box's faces.
    bool PinWiderThanAnEdge = false;
};

// The whole unfolded box from the settings (taken as validated() makes them).
TBoxJointOutlines generateBoxJoint(const TBoxJointSettings& settings);

// ---- Preview -----------------------------------------------------------------------

// Colours and strokes of the preview.
namespace BoxJointPreview {
inline constexpr TAlphaColor kCutColor = 0xFFFFFFFFu;
inline constexpr TAlphaColor kScoreColor = 0xFF800080u;
inline constexpr TAlphaColor kEngraveColor = 0xFFFFFF00u;
inline constexpr TAlphaColor kTextColor = 0xFFFFFF00u;
inline constexpr TAlphaColor kPanelNameColor = 0xFF87CEEBu;
inline constexpr float kStrokeThickness = 1.5f;
inline constexpr float kFontSize = 16.0f;
inline constexpr TPointF kTextPosition{10.0f, 3.0f};
} // namespace BoxJointPreview

// Drawing mm -> preview pixels: the outlines moved by minus half the cut
// outline's size, scaled by 0.85 min(paint width / w, paint height / h) and
// moved to the paint box's centre. Identity when the cut outline has no size.
TPathMatrix boxJointPreviewMatrix(const TRectF& cutBounds, float paintWidth, float paintHeight);

// One panel name of the preview: the text key and the panel's rectangle in drawing mm.
struct TBoxJointPanelLabel {
    QString Key;
    TRectF Rect;
};
// Front, Back, Left, Right, Bottom, and Top for a closed box or a chosen lid.
std::vector<TBoxJointPanelLabel> boxJointPanelLabels(const TBoxJointSettings& settings);
// A panel caption without its trailing ":" (and the blank some languages put before it).
QString boxJointPanelName(const QString& caption);
// "Inner Dimension: Width=39.00 mm / Height=44.00 mm / Depth=54.00 mm" in the language.
QString boxJointInnerDimensionText(const TMultiLang& texts, const QString& langID, const TBoxJointOutlines& outlines,
                                   const TLengthFormatSettings& format);

// The dialog's warning when PinWiderThanAnEdge: the text of
// "BJ_STR_PIN_WIDER_THAN_EDGE" in the language; empty otherwise.
QString boxJointPinWarningText(const TMultiLang& texts, const QString& langID, const TBoxJointOutlines& outlines);

// ---- Adding the result ---------------------------------------------------------------

// Where the outlines go: 5 mm right of the drawing, level with its top
// ((5, 0) for an empty drawing).
TPointF boxJointPlacement(const TShapeList& document);

// The shapes of one outline and the palette entry (0 cut, 1 score, 2 engrave)
// the window selects for it.
struct TBoxJointShapeGroup {
    int PaletteEntry = 0;
    TGeneratedShapes Shapes;
};
// The non-empty outlines moved by placement and split into "LINE" and
// "BEZIER" shapes, each in the style of its entry (styles[0..2]), ids from ids.
std::vector<TBoxJointShapeGroup> makeBoxJointShapes(const TBoxJointOutlines& outlines, TPointF placement,
                                                    const std::array<TGeneratorStyle, 3>& styles,
                                                    const TShapeIdSource& ids);
