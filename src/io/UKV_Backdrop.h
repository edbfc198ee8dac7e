// Trace images (backdrops): a picture laid under the drawing at its real
// size, with its placement in drawing millimetres, its resolution, its own
// undo and redo of placement, and its record in a project file's "backdrops"
// array, where the picture travels as a PNG inside a one-entry zip carried
// as MIME Base64 text ("zipbmp"). The main window owns the list and the
// backdrop tool; this unit holds the model and the file side.
#pragma once

#include "platform/JsonIO.h"
#include "platform/TPointF.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// One placement of a backdrop. Angle and Dpi -1 (points zero) mean that
// nothing was undone or redone.
struct TBackdropUndoValues {
    TPointF LeftTop;
    float Angle = -1.0f;
    float Dpi = -1.0f;
    TPointF RotationCenter;

    bool isNothing() const { return Angle == -1.0f && Dpi == -1.0f; }
};

// The embedded picture could not be unpacked: no Base64, no zip archive, an
// entry beyond the size limit, or data that is no picture.
class EBackdropError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TBackdrop {
public:
    // The largest picture entry an embedded archive may inflate to.
    static constexpr std::int64_t kMaxPictureBytes = 256LL * 1024 * 1024;
    // The largest picture decoded, in bytes of 32-bit pixels (64 megapixels:
    // an A3 page scanned at 600 dpi is 70 million bytes).
    static constexpr std::int64_t kMaxDecodedPictureBytes = 256LL * 1024 * 1024;
    // The name of the one entry of the packed picture (PNG data whatever the name says).
    static constexpr const char* kZipEntryName = "trace_image.bmp";

    // Empty picture, top-left (0, 0), angle 0, 300 dpi, no placements.
    TBackdrop() = default;
    TBackdrop(const TBackdrop&) = delete;
    TBackdrop& operator=(const TBackdrop&) = delete;

    QImage FBitmap;
    float FWidth = 0.0f;            // mm on the drawing
    float FHeight = 0.0f;           // mm
    TPointF FLeftTop;               // mm; the picture's top-left corner before rotation
    float FAngle = 0.0f;            // degrees about the pivot, clockwise on screen
    bool FIsSelected = false;
    float FDpi = 300.0f;            // picture pixels per inch of drawing
    QString FFullPath;              // the picture file, or only a name
    // The packed picture of the record, made once at the first save and
    // reused by every later save of this object; a read record sets it.
    QString FBase64ZippedBitmap;
    TPointF FRotationCenter;        // the pivot, relative to FLeftTop, unrotated frame
    std::vector<TBackdropUndoValues> FUndoList; // oldest first; the last is current
    std::vector<TBackdropUndoValues> FRedoList; // the most recently undone last

    // FDpi := dpi; the size follows from the picture's pixels.
    void setDPI(float dpi);
    // Sets width and height in mm (0 = derive from the other by the picture's
    // aspect) and the resolution that goes with the width.
    void setRealSize(float width, float height);
    // (0, 0, picture width, picture height) in pixels.
    TRectF getBoundary() const;

    void addCurrentStateToUndo();
    // Back to the placement before the current one; the first placement can
    // never be undone. Returns what was applied, or the "nothing" record.
    TBackdropUndoValues performUndo();
    TBackdropUndoValues performRedo();
    int getUndoBufferCount() const { return static_cast<int>(FUndoList.size()); }

    // The record: "fullpath", "topleft", "angle", "rotc", "dpi", "w", "h",
    // "zipbmp" in this order (packs the picture first when not yet packed).
    TJson ToJson();
    // Reads "topleft", "angle", "dpi", "w", "h" (required), "zipbmp" (the
    // picture is unpacked from it) and "rotc" (else the pivot is the centre of
    // the size). "fullpath" is the caller's. Raises EJsonReadError for a
    // missing or unreadable value and EBackdropError for a picture that can't
    // be unpacked; what was read before stays.
    void loadJson(const TJson& jo);

    // Fills FBase64ZippedBitmap when it is empty: the picture as PNG in a
    // one-entry zip, MIME Base64. An empty picture packs to nothing.
    void convertBitmapToBase64Zip();
    // Rebuilds the picture from FBase64ZippedBitmap when that is not empty.
    // An archive with no or several entries leaves the picture as it was;
    // anything that is not a Base64 zip archive of a picture raises
    // EBackdropError.
    void decodeZippedBitmap();

private:
    TBackdropUndoValues currentPlacement() const { return {FLeftTop, FAngle, FDpi, FRotationCenter}; }
    void applyPlacement(const TBackdropUndoValues& values);
};

using TBackdropList = std::vector<std::unique_ptr<TBackdrop>>;

// The largest right edge (FLeftTop.X + FWidth) of the backdrops, at least 0.
float getRightmostBackdropEdge(const TBackdropList& backdrops);

// The name a backdrop is listed under: the file-name part of its FFullPath
// (after the last "/" or "\").
QString backdropDisplayName(const QString& fullPath);

// What became of a picture file offered as a backdrop.
enum class TBackdropFileStatus {
    Loaded,      // Backdrop holds it
    NotFound,    // neither the path nor its name beside the project exists
    NotAnImage,  // not a regular file, or no picture the decoders can read
    IsPdf,       // a ".pdf": the PDF page route takes the resolved path
};

struct TBackdropFileResult {
    TBackdropFileStatus Status = TBackdropFileStatus::NotFound;
    std::unique_ptr<TBackdrop> Backdrop;
    QString Path;       // the path tried last (the one found, or the one that failed)
    QString Error;      // the decoder's reason for NotAnImage
};

// A backdrop from a picture file, placed and with its first placement
// recorded, not yet in any list. A path that does not exist is looked for by
// its file name (after "\" became "/") in projectFileName's folder when a
// project file is given. Only a regular file whose content a picture decoder
// recognises is opened. The picture gets 300 dpi, angle 0 and its pivot at
// its centre; the first backdrop (existing empty) goes to firstTopLeft, any
// later one 10 mm right of the rightmost edge of existing, at y = 0.
TBackdropFileResult loadBackdropFromPictureFile(const QString& projectFileName, const QString& fileName,
                                                const TBackdropList& existing, TPointF firstTopLeft);
