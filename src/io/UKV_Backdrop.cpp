// TBackdrop: placement, its undo, the record and the packed picture.
#include "io/UKV_Backdrop.h"

#include "model/UKorvel.h"
#include "platform/NumberText.h"
#include "platform/PictureBounds.h"
#include "platform/ZipBase64.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace {

// The picture formats a packed backdrop may hold: photographs and scans, each
// stating its size in its header.
const QList<QByteArray> kPictureFormats{"png", "jpeg", "jpg", "bmp", "gif", "tiff", "tif", "webp"};

// Numbers go into the record as JSON text, not as JSON numbers; ToJson sends each plain float
// through here.
TJson floatText(float v) { return TJson(numtext::formatFloat(v)); }

// The pixel count over the resolution, in millimetres.
float pixelsToMm(int pixels, float dpi) { return static_cast<float>(double(pixels) / double(dpi) * 25.4); }

} // namespace

// Both sizes follow from the pixel count, so FBitmap has to be set before this is called. A bitmap
// 3000 pixels wide at 300 dpi becomes 3000 / 300 * 25.4 = 254 mm.
void TBackdrop::setDPI(float dpi) {
    FDpi = dpi;
    FWidth = pixelsToMm(FBitmap.width(), dpi);
    FHeight = pixelsToMm(FBitmap.height(), dpi);
}

// A side given as zero is worked out from the other by the bitmap's proportions. With 2000 x 1000
// pixels, width 0 and height 50, the width becomes 2000 * 50 / 1000 = 100 mm.
void TBackdrop::setRealSize(float width, float height) {
    const double w = FBitmap.width();
    const double h = FBitmap.height();
    if (width == 0.0f) {
        FHeight = height;
        FWidth = static_cast<float>(w * height / h);
    } else if (height == 0.0f) {
        FWidth = width;
        FHeight = static_cast<float>(h * width / w);
    } else {
        FWidth = width;
        FHeight = height;
    }
    // Taken from FWidth, not from the argument, which may be zero; so it has to follow the
    // branches. In the example above it gives 2000 / 100 * 25.4 = 508 dpi.
    FDpi = static_cast<float>(w / FWidth * 25.4);
}

// In bitmap pixels with the corner at zero, unlike FWidth and FHeight, which are millimetres;
// position and angle play no part.
TRectF TBackdrop::getBoundary() const {
    return {0.0f, 0.0f, static_cast<float>(FBitmap.width()), static_cast<float>(FBitmap.height())};
}

// Call this after a change: performUndo treats the last entry as the placement now in force. A new
// change also ends the redo chain.
void TBackdrop::addCurrentStateToUndo() {
    FUndoList.push_back(currentPlacement());
    FRedoList.clear();
}

// Width and height are not taken from the entry; setDPI recomputes them from the bitmap and the
// stored resolution.
void TBackdrop::applyPlacement(const TBackdropUndoValues& values) {
    FLeftTop = values.LeftTop;
    FAngle = values.Angle;
    FRotationCenter = values.RotationCenter;
    setDPI(values.Dpi);
}

// The last entry is the current state and the one before it is the target, so at least two are
// needed. With A, B in the list, B moves to the redo list, A is applied and A stays as the new
// last entry.
TBackdropUndoValues TBackdrop::performUndo() {
    if (FUndoList.size() <= 1) return {};
    FRedoList.push_back(FUndoList.back());
    FUndoList.pop_back();
    const TBackdropUndoValues values = FUndoList.back();
    applyPlacement(values);
    return values;
}

// The entry goes back to the end of the undo list, which keeps that list's last entry equal to the
// current placement.
TBackdropUndoValues TBackdrop::performRedo() {
    if (FRedoList.empty()) return {};
    const TBackdropUndoValues values = FRedoList.back();
    applyPlacement(values);
    FRedoList.pop_back();
    FUndoList.push_back(values);
    return values;
}

TJson TBackdrop::ToJson() {
    // Must come before zipbmp is written below, as it fills the packed text when there is none
    // yet.
    convertBitmapToBase64Zip();
    TJson jo = TJson::object();
    jo["fullpath"] = FFullPath.toStdString();
    jo["topleft"] = pointFToJson(FLeftTop);
    jo["angle"] = floatText(FAngle);
    jo["rotc"] = pointFToJson(FRotationCenter);
    jo["dpi"] = floatText(FDpi);
    jo["w"] = floatText(FWidth);
    jo["h"] = floatText(FHeight);
    jo["zipbmp"] = FBase64ZippedBitmap.toStdString();
    return jo;
}

void TBackdrop::loadJson(const TJson& jo) {
    FLeftTop = jsonToPointF(jsonio::requireMember(jo, "topleft"), "key \"topleft\"");
    FAngle = jsonio::readFloat(jo, "angle");
    // Assigned directly instead of through setDPI, which would overwrite the sizes from a bitmap
    // that is not decoded yet.
    FDpi = jsonio::readFloat(jo, "dpi");
    FWidth = jsonio::readFloat(jo, "w");
    FHeight = jsonio::readFloat(jo, "h");
    if (const auto packed = jsonio::readOptionalText(jo, "zipbmp")) {
        FBase64ZippedBitmap = QString::fromStdString(*packed);
        decodeZippedBitmap();
    }
    // Read after w and h because a record without this key gets the middle of the picture,
    // computed from them.
    if (const TJson* rotc = jsonio::findMember(jo, "rotc"))
        FRotationCenter = jsonToPointF(*rotc, "key \"rotc\"");
    else
        FRotationCenter = TPointF(FWidth / 2.0f, FHeight / 2.0f);
}

// The packed text is kept once made, so repeated saves don't compress again. Code that replaces
// FBitmap must also clear the text, or the earlier picture is saved.
void TBackdrop::convertBitmapToBase64Zip() {
    if (!FBase64ZippedBitmap.isEmpty() || FBitmap.isNull()) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!FBitmap.save(&buffer, "PNG")) return;
    const QByteArray archive = zipbase64::zipOneEntry(QString::fromLatin1(kZipEntryName), png);
    if (archive.isEmpty()) return;
    FBase64ZippedBitmap = zipbase64::toBase64Mime(archive);
}

// FBitmap is assigned only in the last step, so a throw or an early return leaves the previous
// bitmap in place.
void TBackdrop::decodeZippedBitmap() {
    if (FBase64ZippedBitmap.isEmpty()) return;
    const std::optional<QByteArray> archive = zipbase64::fromBase64(FBase64ZippedBitmap);
    if (!archive) throw EBackdropError("the embedded picture is not Base64 text");
    // The picture's format and size from its first bytes: an entry that is
    // no picture, or holds far more bytes than a picture of that size needs,
    // is refused before the rest is inflated.
    const zipbase64::TSingleEntry entry = zipbase64::unzipSingleEntry(
        *archive, kMaxPictureBytes, picturebounds::kHeadBytes,
        [](const QByteArray& head, QString* reason) -> std::optional<std::int64_t> {
            const std::optional<picturebounds::THeader> header = picturebounds::readHeader(head, kPictureFormats, reason);
            if (!header) return std::nullopt;
            // Four bytes are counted per pixel, in 64 bits: 50000 x 50000 pixels would already
            // overflow a 32-bit product.
            if (qint64(header->Size.width()) * qint64(header->Size.height()) * 4 > kMaxDecodedPictureBytes) {
                *reason = QStringLiteral("the picture is too large (%1 x %2 pixels)")
                              .arg(header->Size.width())
                              .arg(header->Size.height());
                return std::nullopt;
            }
            return picturebounds::largestFileBytes(header->Size);
        });
    if (!entry.IsArchive) throw EBackdropError("the embedded picture is not a zip archive: " + entry.Error.toStdString());
    // An archive with no entry or several is passed over without an error, and the bitmap stays as
    // it was.
    if (entry.EntryCount != 1) return;
    if (!entry.Data) throw EBackdropError("the embedded picture can't be unpacked: " + entry.Error.toStdString());
    // A picture too large to hold is refused before anything is decoded.
    QByteArray data = *entry.Data;
    // The buffer reads from data without copying it, so data has to outlive the reader.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Qt takes this limit in megabytes, and zero would switch it off, so the constant must stay at
    // one megabyte or more.
    reader.setAllocationLimit(int(kMaxDecodedPictureBytes / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * qint64(size.height()) * 4 > kMaxDecodedPictureBytes)
        throw EBackdropError("the embedded picture is too large (" + std::to_string(size.width()) + " x " +
                             std::to_string(size.height()) + " pixels)");
    QImage picture;
    if (!reader.read(&picture)) throw EBackdropError("the embedded picture is no picture");
    FBitmap = std::move(picture);
}

// Starts at zero, so an empty list, or backdrops lying wholly left of the origin, give 0. Rotation
// is not considered.
float getRightmostBackdropEdge(const TBackdropList& backdrops) {
    float edge = 0.0f;
    for (const auto& b : backdrops) edge = std::max(edge, b->FLeftTop.X + b->FWidth);
    return edge;
}

// Accepts both separators whatever the platform. Without one, cut is -1 and the whole text is
// returned.
QString backdropDisplayName(const QString& fullPath) {
    const qsizetype cut = std::max(fullPath.lastIndexOf(QLatin1Char('/')), fullPath.lastIndexOf(QLatin1Char('\\')));
    return fullPath.mid(cut + 1);
}

TBackdropFileResult loadBackdropFromPictureFile(const QString& projectFileName, const QString& fileName,
                                                const TBackdropList& existing, TPointF firstTopLeft) {
    TBackdropFileResult result;
    QString path = fileName;
    // A path that doesn't exist here is retried as its bare file name in the project's folder.
    // Backslashes are turned first so that a Windows path also splits elsewhere.
    if (!QFileInfo::exists(path) && !projectFileName.isEmpty()) {
        QString portable = path;
        portable.replace(QLatin1Char('\\'), QLatin1Char('/'));
        path = QFileInfo(projectFileName).dir().filePath(portable.section(QLatin1Char('/'), -1));
    }
    result.Path = path;
    // Tested before existence, so a missing PDF is reported as IsPdf too.
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        result.Status = TBackdropFileStatus::IsPdf;
        return result;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        result.Status = TBackdropFileStatus::NotFound;
        return result;
    }
    // Only a regular file with picture content: a device, a folder or a file
    // of another kind named in a project is never opened as a picture.
    result.Status = TBackdropFileStatus::NotAnImage;
    if (!info.isFile()) {
        result.Error = QStringLiteral("not a regular file");
        return result;
    }
    QImageReader reader(path);
    // The content decides the format, so a picture with the wrong suffix still loads.
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(int(TBackdrop::kMaxDecodedPictureBytes / (1024 * 1024)));
    if (const QSize size = reader.size();
        size.isValid() && qint64(size.width()) * qint64(size.height()) * 4 > TBackdrop::kMaxDecodedPictureBytes) {
        result.Error = QStringLiteral("the picture is too large (%1 x %2 pixels)").arg(size.width()).arg(size.height());
        return result;
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        result.Error = reader.errorString();
        return result;
    }

    auto backdrop = std::make_unique<TBackdrop>();
    backdrop->FBitmap = std::move(picture);
    // Has to follow the bitmap and precede the rotation centre, which is half of the sizes set
    // here.
    backdrop->setDPI(300.0f);
    backdrop->FAngle = 0.0f;
    backdrop->FRotationCenter = TPointF(backdrop->FWidth / 2.0f, backdrop->FHeight / 2.0f);
    backdrop->FFullPath = path;
    // Later backdrops go 10 mm right of the rightmost edge: one at X 100 and 50 wide puts the next
    // at 160.
    backdrop->FLeftTop = existing.empty() ? firstTopLeft : TPointF(getRightmostBackdropEdge(existing) + 10.0f, 0.0f);
    // Comes last so the first undo entry holds the finished placement; performUndo never goes back
    // past it.
    backdrop->addCurrentStateToUndo();
    result.Backdrop = std::move(backdrop);
    result.Status = TBackdropFileStatus::Loaded;
    return result;
}
