// The selection and the commands that work on it, without a window: listing
// and counting the selected shapes (a mandala group once), select and deselect
// all, the command states and info texts of the selection panel as data,
// moving one shape, deleting the selection, removing duplicate shapes,
// repairing the links between stitching holes, and emptying the drawing.
// The selection is the FSelected flag of each shape; nothing else holds it.
// The main window's methods of the same names gather its state, call these
// and put the results into its actions and labels.
#pragma once

#include "editing/uDocumentRepairs.h"

#include "model/uShapeSelection.h"
#include "settings/uUnitLengthFormat.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class TMultiLang;

// ---- Listing and counting ----------------------------------------------------------

// Selected shapes, each mandala member counting; dots or holes left out on request.
int countSelectedShapes(const TShapeList& aDocument, bool aWithoutDots, bool aWithoutHoles);
// Selected shapes of exactly that type.
int countSelectedOfType(const TShapeList& aDocument, const QString& aType);

// ---- Selecting -----------------------------------------------------------------------

// Selects every shape on aActiveLayer whose layer is visible and whose line
// style is visible (aStyleVisible; none given counts as visible). Shapes
// already selected elsewhere stay selected. Returns the shapes of the layer
// that are now selected, in document order.
std::vector<TKV_Path*> selectAllOnLayer(const TShapeList& aDocument, int aActiveLayer,
                                        const std::function<bool(const TKV_Path&)>& aStyleVisible);

// ---- Command states and info texts -------------------------------------------------

// Window state that the command states depend on besides the document.
struct TSelectionInfoContext {
    bool UndoEnabled = false;
    bool RedoEnabled = false;
    // The right tab panel shows its pricking-iron page.
    bool PrickingIronTabShown = false;
    // The layer list's selected item is not the last (a layer lies below).
    bool LayerBelowExists = false;
    // A shape of another layer lies under the last mouse position.
    bool OtherLayerShapeUnderMouse = false;
    TLengthFormatSettings LengthFormat;
    // The words of the selection texts: the table and the interface language
    // (English without a table).
    const TMultiLang* Texts = nullptr;
    QString LangID;
};

// A label text to write; an absent text leaves the label as it is.
using TLabelText = std::optional<QString>;

struct TSelectionInfo {
    // Action name and enabled state, for every action the selection decides.
    std::vector<std::pair<QString, bool>> Actions;
    bool LineSymmetryEnabled = false;
    // Number of all selected shapes (every mandala member counting).
    int SelectionCount = 0;
    TLabelText ID, Range, Length, NumOfStitches, TotalLength;

    // The state of one action; absent when the selection does not decide it.
    std::optional<bool> actionEnabled(const QString& aName) const;
};

// The command states and selection texts for the document's selection.
TSelectionInfo computeSelectionInfo(const TShapeList& aDocument, const TSelectionInfoContext& aContext);

struct TShapeInfoTexts {
    QString ID;
    QString Range;
    QString Length;
};

// The status texts of one shape: id (with "(Sel=n) " in front when
// aSelectionCount is above 0, n = aSelectionCount + 1), extent, length or
// radius, arc length or diameter and perimeter, palette entry and colour.
// Lengths with their unit; range coordinates without (decimal in inch mode).
// aMultiLang may be absent: the English words are used.
TShapeInfoTexts shapeInfoTexts(const TKV_Path& aShape, int aSelectionCount, const TLengthFormatSettings& aFormat,
                               const TMultiLang* aMultiLang, const QString& aLangID);

// ---- Moving --------------------------------------------------------------------------

// Moves one shape by aDelta and rebuilds its outline by its type, keeping its
// size (a dot its own radius). Other types stay. With aMoveMandalaCentre a
// mandala member's centre moves along; true when it did. Intersections are
// not touched.
bool moveShapeBy(TKV_Path& aShape, TPointF aDelta, bool aMoveMandalaCentre);

// ---- Deleting -----------------------------------------------------------------------

// The shapes the delete command removes: on aActiveLayer only, every selected
// shape and every member of a mandala group that has a selected member (on
// any layer). Document order.
std::vector<TKV_Path*> collectSelectionForDeletion(const TShapeList& aDocument, int aActiveLayer);


// The drawing emptied for Clear All: the records, then every shape; the layers
// back to the single default layer. Print pages, memo and the id counter stay.
void clearAllShapes(TShapeList& aDocument, TIntersections& aIntersections);
