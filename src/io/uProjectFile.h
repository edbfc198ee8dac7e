// The project file "*.kvc" (autosave files and demo projects share it): a
// UTF-8 byte-order mark, one line of compact pure-ASCII JSON with "meta",
// "layers", "shapes", "backdrops" and "printareas", and a line feed. This
// unit writes it and reads it back with every repair a load applies; the
// main window's New, Load, Save, Save As and autosave commands gather their
// state, call these and apply the result.
//
// The window's load, in order:
//   resetToSelectTool; empty the memo box; clearDocument; clearBackdrops;
//   repaint; busy cursor;
//   r = readProjectFile(file, *PathList, *FIntersections, context)
//   FFilename := r.FileName; caption;
//   Failed: show r.ErrorText, take r.Backdrops, stop (nothing below runs).
//   NotAProject: show "NotKVCFile".
//   memo box := PathList->FMemo; take r.Backdrops (combo entries by
//   backdropDisplayName); show r.Messages; fit the view;
//   clear the tool flags; clearUndoList; refreshLayerList;
//   saveUndoSnapshot("L37100"); setModified(false); zeroProjectTimes;
//   n := deleteDuplicateShapes(doc, intersections, false); when n > 0:
//   saveUndoSnapshot("L22548") and FDuplicatesRemovedOnLoad := n;
//   rebuildStaleBezierPaths; refreshLintWarnings; normal cursor.
// The window's save: copy the memo box into FMemo;
//   r = saveProjectFile(FFilename, *PathList, FBackdrops); on success the
//   caption, setModified(false), status "Saved " + name, FLastSavedTime :=
//   now, restart the autosave timer; on failure show r.ErrorText and change
//   nothing.
#pragma once

#include "geometry/uIntersectionGrowth.h"

#include "editing/uDocumentRepairs.h"
#include "geometry/uDrawingRepairs.h"
#include "geometry/uIntersectionUpkeep.h"
#include "io/UKV_Backdrop.h"
#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "platform/JsonIO.h"
#include "platform/TAlphaColor.h"
#include "platform/TStrokeDash.h"
#include "stitching/uPrickingIronGroups.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// ---- Writing ----------------------------------------------------------------------

// Records of a file kept as they were read, to be written back unchanged.
using TJsonRecords = std::vector<TJson>;

// The top-level object: "meta" {"file_type": "Korvel", "version", "memo"},
// "layers" in layer order, "shapes" in document order (every layer, hidden or
// not), "backdrops" (each packs its picture once, see TBackdrop; then the
// backdrop records the last load could not read, as they were), and
// "printareas"; all five always present.
TJson projectToJson(const TShapeList& document, TBackdropList& backdrops,
                    const TJsonRecords& keptBackdropRecords = {});

// The file's bytes: byte-order mark, the JSON on one pure-ASCII line, line feed.
std::string projectFileText(const TShapeList& document, TBackdropList& backdrops,
                            const TJsonRecords& keptBackdropRecords = {});

struct TProjectSaveResult {
    bool Saved = false;
    QString ErrorText;   // why nothing was written
};

// Writes the project through a temporary file that replaces the old one only
// when it was written whole: a failed save leaves the old file intact. The
// document is not touched (its changed flag and times are the window's).
TProjectSaveResult saveProjectFile(const QString& fileName, const TShapeList& document, TBackdropList& backdrops,
                                   const TJsonRecords& keptBackdropRecords = {});

// ---- Reading ----------------------------------------------------------------------

class TProjectPrefetch;

// What the reader needs of the main window.
struct TProjectReadContext {
    // The style a shape starts from before its record is read (FCurrentColor,
    // FCurrentThickness, FCurrentDash); the record overrides it.
    TAlphaColor CurrentColor = 0xFFFFFFFFu;
    float CurrentThickness = 2.0f;
    TStrokeDash CurrentDash = TStrokeDash::Solid;
    // The line styles, to give a shape without a palette index the entry of
    // its colour and dash (FPalletList); none gives entry 0.
    const TPalletList* Pallets = nullptr;
    // The toolbox's irons, in which a stitching hole's "pr" is looked up
    // (FPrickingIronGroups); none makes every named iron a stand-alone one.
    const TPrickingIronGroupList* PrickingIronGroups = nullptr;
    // The window's suspension flags for the intersection upkeep.
    TIntersectionUpkeepState UpkeepState;
    // Where the first backdrop whose picture comes from a file is put before
    // its stored placement is applied (the drawing point under the canvas's
    // top-left corner); it is that backdrop's first undo placement.
    TPointF FirstBackdropTopLeft;
    // The PDF page route for a backdrop record naming a ".pdf" file: the
    // pages the user picks, placed right of the backdrops read so far; the
    // record's placement goes to the last of them. Without it such a record is
    // skipped with a message.
    std::function<TBackdropList(const QString& pdfFileName, const TBackdropList& existing)> OpenPdfBackdrop;
    // A read of the file begun ahead (while the window was being built):
    // its text is taken instead of reading the file again when it is of the
    // same file, unchanged since (size and time of change).
    TProjectPrefetch* Prefetch = nullptr;
    // How many threads may build the shape records and work out their
    // crossings (0: one per core; 1: the calling thread alone). What is read
    // is the same whatever the number.
    unsigned Threads = 0;
};

// A project file's text read and indexed on a thread of its own, begun as
// early as the file name is known so that the reading overlaps other work
// of the start (building the window); readProjectFile takes it through its
// context. The file is only read: nothing of the document is touched.
class TProjectPrefetch {
public:
    // The style a shape record starts from (TProjectReadContext's
    // CurrentColor, CurrentThickness and CurrentDash).
    struct TRecordStyle {
        TAlphaColor Color = 0xFFFFFFFFu;
        float Thickness = 2.0f;
        TStrokeDash Dash = TStrokeDash::Solid;
        bool operator==(const TRecordStyle&) const = default;
    };
    // With the style the reader will start records from, the shape records
    // are built ahead too; they are taken only when the reader's context
    // names that style (else the records are built again from the text).
    explicit TProjectPrefetch(const QString& fileName, std::optional<TRecordStyle> recordStyle = std::nullopt);
    // Waits for the read when it was not taken.
    ~TProjectPrefetch();
    TProjectPrefetch(const TProjectPrefetch&) = delete;
    TProjectPrefetch& operator=(const TProjectPrefetch&) = delete;
    const QString& fileName() const { return FFileName; }
    struct TText;
    // The text read, once, after waiting for the read; none when the file
    // could not be read or has changed since it was read.
    std::unique_ptr<TText> take();

private:
    QString FFileName;
    std::unique_ptr<TText> FText;
    std::thread FThread;
};

enum class TProjectReadStatus {
    Loaded,       // the file was a project and was read whole
    NotAProject,  // the text is not a JSON object ("NotKVCFile"); the document is empty
    Failed,       // the file can't be read, or a required value is missing or wrong
};

// A message for the user: the text of Key in the text table (when Key is not
// empty) followed by Text.
struct TProjectMessage {
    QString Key;
    QString Text;
};

struct TProjectReadResult {
    TProjectReadStatus Status = TProjectReadStatus::Failed;
    // What the window's file name becomes: the file for a project read whole,
    // empty otherwise, so that no later save or autosave writes over a file
    // that was not read as a project.
    QString FileName;
    // Failed: what was wrong (the element and key, or why the file could not
    // be opened); NotAProject: why the text is no project. The file itself is
    // not named: the window's message names it.
    QString ErrorText;
    std::vector<TProjectMessage> Messages;  // backdrop pictures not found or skipped
    // The backdrops read, in file order, each with its placements recorded;
    // the window appends them to FBackdrops and the combo box.
    TBackdropList Backdrops;
    // The backdrop records that gave no backdrop (picture missing or damaged,
    // record unreadable), as they stand in the file: the window keeps them
    // and writes them back at every save, so a save drops nothing it could
    // not read.
    TJsonRecords UnreadBackdropRecords;

    // What the repairs did, for the status line and for tests.
    int ShapesRenumbered = 0;       // negative, repeated or too large ids given new ones
    int ShapeIdsTooLarge = 0;       // of those, ids above kLargestReadId (or beyond the integer range)
    int LayersRenumbered = 0;       // layer ids too large (or negative on a shape) or repeated given new ones
    int GroupsRenumbered = 0;       // group ids too large given new ones
    int MandalasRenumbered = 0;     // mandala ids too large given new ones
    int ValuesBounded = 0;          // palette indices and mandala section counts out of range
    int TextOutlinesMade = 0;       // texts stored without an outline given theirs
    int TextOutlinesLeftOut = 0;    // of those, texts past the read's outline budget, left without one
    int LinesDropped = 0;           // lines of zero length left out
    int EllipsesConverted = 0;      // ovals replaced by four Bezier curves each
    int HolesMovedToOrigin = 0;     // stitching holes far off the drawing
    int StandAloneIrons = 0;        // irons the toolbox has no group for
    // Ids of the shapes read without their intersection records, in document
    // order: every shape, when the drawing asks for more records or pair work
    // than its intersections may take (CrossingsRefusal says which and why).
    std::vector<int> CrossingsLeftOut;
    TIntersectionRefusal CrossingsRefusal;

    // Records that could not be read (a layer, a shape or a print area, each as
    // "shape 12: why"), in file order: left out, the rest read. The window
    // names them in one message and keeps the file from being written over
    // without the user's word.
    QStringList SkippedRecords;
};

// Replaces the document by the project in the file: clears the document and
// its intersections (clearProjectDocument), reads layers, shapes, backdrops
// and print areas with the repairs of a load (ids too large renumbered,
// indices and counts out of range bounded, texts stored without an outline
// given theirs), brings the id counter up to the read ids and renumbers the
// shapes that need it, then repairs the stitch
// links, restores the layers that shapes use and the list lacks, and counts
// the shapes that always show the stitch simulator. A record that cannot be
// read is left out and named (SkippedRecords); a layer id that repeats an
// earlier one gets a new id (its shapes stay with the first). A file that is
// no JSON object leaves the empty document (NotAProject; the after-read
// repairs run); a file that cannot be opened fails. Never raises for the
// content of the file.
TProjectReadResult readProjectFile(const QString& fileName, TShapeList& document, TIntersections& intersections,
                                   const TProjectReadContext& context);

// The same from the file's bytes (a byte-order mark is skipped); projectFileName
// is where a backdrop picture is looked for beside the project, and becomes
// the result's FileName when the bytes are read as a project.
TProjectReadResult readProjectFromBytes(const QByteArray& bytes, const QString& projectFileName, TShapeList& document,
                                        TIntersections& intersections, const TProjectReadContext& context);

// ---- Document upkeep around the commands -------------------------------------------

// The document part of clearing: every shape freed with the intersection
// records first (clearAll: memo, layers (the default layer 0), print areas
// (one default area), changed flag and times; the id counter stays).
void clearProjectDocument(TShapeList& document, TIntersections& intersections);

// The times after a load: never changed, never saved.
inline void zeroProjectTimes(TShapeList& document) {
    document.FLastChangeTime = 0.0;
    document.FLastSavedTime = 0.0;
}
