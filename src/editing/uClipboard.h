// Copy, cut and paste of shapes through the shape clipboard file
// "copied_shapes.json" in the data folder, which every window of the program
// shares and which outlives the program. Copy and Cut fill the window's copy
// buffer with deep copies and write the file at once; Paste reads the file
// back into the buffer and inserts new copies with new ids, new group ids and
// stitching holes linked only among themselves. The move-or-copy command
// pastes the same way at a fixed offset. The main window's commands of the
// same names gather the selection, the mouse point and the style of new
// shapes and call these.
#pragma once

#include "editing/uMandala.h"
#include "editing/uTransformCommands.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "stitching/uPrickingIronGroups.h"

#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kClipboardFileName = "copied_shapes.json";

// The copy buffer: deep copies, owned.
using TShapeBuffer = std::vector<std::unique_ptr<TKV_Path>>;

// The clipboard file in the data folder.
QString clipboardFilePath(const QString& appDataPath);

// ---- Copy and cut ---------------------------------------------------------------------

// The buffer emptied and filled with a copy of every selected shape, in
// document order (every selected mandala member too). Returns the count.
int copySelectionToBuffer(const TShapeList& aDocument, TShapeBuffer& aBuffer);

// The buffer emptied; every selected shape outside a mandala is copied into
// it and removed from the document (records first); of each mandala group
// with a selected member the first member still in the document is copied
// and the whole group deleted. aBeforeRemoval sees every shape about to go
// (the window lets go of its references). Returns how many shapes went.
int cutSelectionToBuffer(TShapeList& aDocument, TIntersections& aIntersections, TShapeBuffer& aBuffer,
                         const std::function<void(const std::vector<TKV_Path*>&)>& aBeforeRemoval = {});

// ---- The clipboard file -----------------------------------------------------------------

// {"meta": {"file_type": "Korvel_Copied_Shapes", "version"}, "shapes": [one
// shape record per buffer shape, with its iron's "pr"]}: byte-order mark, one
// pure-ASCII line, line feed.
std::string clipboardFileText(const TShapeBuffer& aBuffer);

// Writes the buffer through a temporary file; false (the old file intact)
// with the reason in aErrorText when it could not be written.
bool writeClipboardFile(const QString& aFileName, const TShapeBuffer& aBuffer, QString* aErrorText = nullptr);

// The style a shape read from the clipboard starts from (the current style
// of new shapes); its record overrides it.
struct TClipboardReadStyle {
    TAlphaColor Color = 0xFFFFFFFFu;
    float Thickness = 2.0f;
    TStrokeDash Dash = TStrokeDash::Solid;
};

// The buffer emptied and filled from the text: one shape per object element
// of "shapes", a stitching hole's iron looked up in aIrons by blade letter
// and pitch (a stand-alone "Unknown ...mm" iron when none fits; no list
// counts as empty). Text that is no JSON object, or has no array "shapes",
// leaves the buffer empty; an element that is no object or cannot be read
// as a shape is skipped. Returns the number of skipped elements.
int readClipboardShapes(std::string_view aText, const TPrickingIronGroupList* aIrons,
                        const TClipboardReadStyle& aStyle, TShapeBuffer& aBuffer);

// The same from the file. False, the buffer empty and the reason in
// aErrorText, when the file is missing or cannot be read, or holds no JSON
// object with an array "shapes"; otherwise true with the number of skipped
// elements in aSkipped. The file itself is never touched.
bool readClipboardFile(const QString& aFileName, const TPrickingIronGroupList* aIrons,
                       const TClipboardReadStyle& aStyle, TShapeBuffer& aBuffer, QString* aErrorText = nullptr,
                       int* aSkipped = nullptr);

// ---- Paste --------------------------------------------------------------------------------

struct TPasteSettings {
    TPointF Offset;
    int ActiveLayer = 0;
    bool CalcIntersections = false;
    bool MandalaMode = false;
    TMandalaSettings Mandala;   // the mandala pasted members join in mandala mode
};

// The offset that centres the buffer's box on aPoint.
TPointF mousePasteOffset(const TShapeBuffer& aBuffer, TPointF aPoint);

// New copies of the buffer's shapes (in mandala mode the plain shapes and,
// of each buffered mandala group, the members of its lowest section), in
// buffer order: each group mapped once to a new id from the document's
// counter, moved by the offset (aContext.moveShape without the mandala
// copies), numbered anew, selected and added on the active layer, mandala
// members given a new group in mandala mode (their copies made through
// aContext) or made plain outside it, and given their records when asked.
// Pasted stitching holes keep the links among themselves; links to holes
// that were not pasted become -1. The document's count of shapes that always
// show the stitch simulation is refreshed. Returns the pasted shapes.
std::vector<TKV_Path*> pasteBufferShapes(TShapeList& aDocument, const TShapeBuffer& aBuffer,
                                         const TPasteSettings& aSettings, const TEditContext& aContext);
