// Export of the drawing to SVG or DXF: the settings of the export dialog, the
// choice of shapes (dimension lines, hidden line styles, hidden layers, the
// selection), the export lists (one per group, then the ungrouped shapes),
// the chaining of touching lines, Bezier curves and arcs into one path, and
// the file text. The main window's export command shows the dialog and the
// file dialog and calls exportShapes; everything here works on the live
// document without a window.
//
// Chaining turns copies of the shapes round where a chain needs them the
// other way; the drawing stays as it was. Every shape's
// FExportStrokeDashToSVG is left as the last export set it.
#pragma once

#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"
#include "platform/TAlphaColor.h"

#include <QByteArray>
#include <QString>

#include <set>
#include <vector>

class TKV_Options;

enum class TShapeExportFormat { SVG, DXF };

// "SVG" or "DXF": the word in the dialog caption, the file dialog and the messages.
QString exportFormatText(TShapeExportFormat format);
// The file name extension without the dot: "svg" or "dxf".
QString exportFormatExtension(TShapeExportFormat format);
// The key of the message after a successful export: "ExportedAsSVG" or "ExportedAsDXF".
QString exportDoneMessageKey(TShapeExportFormat format);

// What the export dialog edits. The first six are options (kept in the
// options file); the last three are the dialog's own state, which lasts while
// the program runs and is not stored.
struct TShapeExportSettings {
    float FSVGDotRadius = 0.5f;        // radius of the circle of a dot or a hole exported as a dot
    bool FSVG_as_dots = true;          // stitching holes as dots, otherwise as their outline
    bool FSVG_with_templates = false;  // "OTHER" shapes (repository templates) are exported
    bool FSVG_with_text_shapes = false; // "TEXT" shapes and dimension lines are exported
    bool FDXFExportInvertY = true;     // the legacy writer negates Y
    bool FUseDXFR14 = true;            // release 14 writer, otherwise the legacy release 12 file
    bool ExportOnlySelected = false;
    bool DoNotExportHiddenLineType = true;
    bool DoNotOutputStrokeDash = true;

    static TShapeExportSettings Default() { return {}; }

    // The dot-diameter box shows twice the radius within these limits.
    static constexpr float kMinDotDiameter = 0.01f;
    static constexpr float kMaxDotDiameter = 3.0f;
    static constexpr float kDotDiameterStep = 0.05f;
    float dotDiameter() const { return FSVGDotRadius * 2.0f; }
    // Stores half the box value, the value first kept within the box's limits.
    void setDotDiameter(float diameter);

    // The six option fields from and to the options; the dialog state stays.
    void loadFromOptions(const TKV_Options& options);
    void storeToOptions(TKV_Options& options) const;
};

// What the export reads of the main window besides the document.
struct TShapeExportContext {
    // The line-style palette; none: no style counts as hidden.
    const TPalletList* Palette = nullptr;
    // Dimension lines are shown (otherwise they are never exported).
    bool ShowDimensionShapes = true;
    // The colour stitching holes are drawn in; their SVG stroke takes it.
    TAlphaColor StitchingHoleColor = 0xFF000000u;
};

// The file dialog of the export: title, filter, default suffix and the
// proposed name (the project's folder and name without extension; empty when
// no project file is open).
struct TExportFileDialogSpec {
    QString Title;          // "SVG Export"
    QString Filter;         // Qt form: "SVG Format (*.svg)"
    QString DefaultSuffix;  // "svg"
    QString ProposedPath;
};
TExportFileDialogSpec exportFileDialogSpec(TShapeExportFormat format, const QString& projectFileName);

// The shapes of the document that pass the filters of the export, in
// document order. Sets every shape's FExportStrokeDashToSVG first.
std::vector<TKV_Path*> selectExportCandidates(const TShapeList& document, const TShapeExportSettings& settings,
                                              const TShapeExportContext& context);

// The candidates split into one list per group id of the whole document (in
// the order the ids first occur there), then the ungrouped rest; empty lists
// are dropped, order within a list kept.
std::vector<std::vector<TKV_Path*>> buildExportLists(const TShapeList& document,
                                                     const std::vector<TKV_Path*>& candidates);

// Equal colour, thickness and dash.
bool sameStrokeStyle(const TKV_Path& a, const TKV_Path& b);
// The first shape of the chain that ends at shape's start: walks back through
// list (same stroke style and palette index, ends within 0.2, not in visited),
// turning pieces round where their end has to meet the next piece's start.
// A shape that is not a "LINE", "BEZIER" or "ARC" is its own start.
TKV_Path* findChainStart(TKV_Path* shape, const std::vector<TKV_Path*>& list, std::set<TKV_Path*>& visited);
// The first other "LINE", "BEZIER" or "ARC" of list with the same palette
// index and an end within 0.2 of shape's end, turned round when its end is
// the nearer; none when there is none or shape is of another type.
TKV_Path* findChainNext(TKV_Path* shape, const std::vector<TKV_Path*>& list);

struct TShapeExportResult {
    int Count = 0;        // shapes written (each piece of a chain counts)
    QByteArray FileText;  // the file's bytes; empty when Count is 0
};

// Runs the export on the live document's shapes (without changing them) and
// returns the file text.
TShapeExportResult exportShapesToText(TShapeList& document, const TShapeExportSettings& settings,
                                      const TShapeExportContext& context, TShapeExportFormat format);

// Writes the bytes through a temporary file that replaces FileName only when
// complete. Throws std::runtime_error with the system's message on failure;
// the old file then stays as it was.
void saveExportText(const QString& FileName, const QByteArray& text);

// The command's export: exportShapesToText, then, unless NoSave and when at
// least one shape was written, the file. Returns the number of shapes
// written. File errors propagate as std::runtime_error.
int exportShapes(TShapeList& document, const QString& FileName, const TShapeExportSettings& settings,
                 const TShapeExportContext& context, bool NoSave, TShapeExportFormat format);
