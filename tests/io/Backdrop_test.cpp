// Trace images: size from resolution, placement undo and redo, the record
// with its packed picture, and opening picture files.
#include "io/UKV_Backdrop.h"

#include "platform/ZipBase64.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Only FBitmap is set here, past any setter, so the size in millimetres does not yet match the
// pixels. A test that checks FWidth or FHeight must first call setDPI or setRealSize, or set the
// size itself.
std::unique_ptr<TBackdrop> pictureOf(int w, int h, QColor colour = Qt::red) {
    auto b = std::make_unique<TBackdrop>();
    b->FBitmap = QImage(w, h, QImage::Format_RGB32);
    b->FBitmap.fill(colour);
    return b;
}

// The scalar numbers are text and the corner is an array of numbers, the same mix that ToJson
// writes. There is no "rotc" key, so a reader has to fall back on its own rotation centre.
TJson recordWith(const QString& packed) {
    return TJson{{"fullpath", "x.png"}, {"topleft", {1.5, 2.5}}, {"angle", "10.0"}, {"dpi", "150.0"},
                 {"w", "20.0"},         {"h", "8.0"},            {"zipbmp", packed.toStdString()}};
}

} // namespace

TEST(Backdrop, NewBackdropHasTheDefaults) {
    TBackdrop b;
    EXPECT_TRUE(b.FBitmap.isNull());
    EXPECT_EQ(b.FLeftTop, TPointF(0.0f, 0.0f));
    EXPECT_EQ(b.FAngle, 0.0f);
    EXPECT_EQ(b.FDpi, 300.0f);
    EXPECT_EQ(b.getUndoBufferCount(), 0);
    EXPECT_TRUE(b.FBase64ZippedBitmap.isEmpty());
}

// Size in millimetres is pixels / dpi * 25.4: 3000 / 300 * 25.4 = 254, and 127 at 600 dpi. The
// boundary stays in pixels whatever the resolution is.
TEST(Backdrop, SizeFollowsTheResolution) {
    auto b = pictureOf(3000, 2000);
    b->setDPI(300.0f);
    EXPECT_FLOAT_EQ(b->FWidth, 254.0f);
    EXPECT_NEAR(b->FHeight, 169.333f, 1e-3);
    EXPECT_EQ(b->getBoundary(), TRectF(0, 0, 3000, 2000));
    b->setDPI(600.0f);
    EXPECT_FLOAT_EQ(b->FWidth, 127.0f);
}

TEST(Backdrop, RealSizeKeepsTheAspectWhereOneSideIsZero) {
    auto b = pictureOf(300, 100);
    // A zero side is worked out from the other by the pixel aspect: 10 * 300 / 100 = 30 mm wide.
    // The resolution then follows from the width, 300 / 30 * 25.4 = 254 dpi.
    b->setRealSize(0.0f, 10.0f);
    EXPECT_FLOAT_EQ(b->FWidth, 30.0f);
    EXPECT_FLOAT_EQ(b->FDpi, 254.0f);
    b->setRealSize(50.8f, 0.0f);
    EXPECT_NEAR(b->FHeight, 16.9333f, 1e-4);
    EXPECT_FLOAT_EQ(b->FDpi, 150.0f);
    // With both sides given the aspect may be broken: 25.4 mm would ask for a height of 8.47, yet
    // 5 is kept. The resolution comes from the width, 300 pixels over one inch; the height would
    // give 508.
    b->setRealSize(25.4f, 5.0f);
    EXPECT_EQ(b->FHeight, 5.0f);
    EXPECT_FLOAT_EQ(b->FDpi, 300.0f);
}

TEST(Backdrop, TheFirstPlacementCanNotBeUndone) {
    auto b = pictureOf(10, 10);
    // The oldest entry is the placement that undo goes back to, so one entry leaves nothing to
    // undo. The call then returns the -1 markers and leaves the entry in the buffer.
    b->addCurrentStateToUndo();
    const TBackdropUndoValues nothing = b->performUndo();
    EXPECT_TRUE(nothing.isNothing());
    EXPECT_EQ(nothing.Angle, -1.0f);
    EXPECT_EQ(nothing.Dpi, -1.0f);
    EXPECT_TRUE(b->performRedo().isNothing());
    EXPECT_EQ(b->getUndoBufferCount(), 1);
}

TEST(Backdrop, UndoAndRedoWalkThePlacementsAndANewOneClearsRedo) {
    auto b = pictureOf(300, 300);
    b->setDPI(300.0f);
    b->addCurrentStateToUndo();
    // Fields are changed first and the state is added afterwards, so each entry holds the
    // placement after an edit. The three entries are corner (0, 0) at 300 dpi, corner (5, 5) at
    // 300 dpi, and corner (5, 5) turned by 30 at 600 dpi.
    b->FLeftTop = {5, 5};
    b->addCurrentStateToUndo();
    b->FAngle = 30.0f;
    b->setDPI(600.0f);
    b->addCurrentStateToUndo();

    // Undo moves the newest entry to the redo list and applies the one below it, here the second.
    // The returned values match what was applied to the backdrop.
    TBackdropUndoValues v = b->performUndo();
    EXPECT_EQ(v.LeftTop, TPointF(5, 5));
    EXPECT_EQ(b->FAngle, 0.0f);
    EXPECT_FLOAT_EQ(b->FWidth, 25.4f); // the size follows the restored resolution
    v = b->performUndo();
    EXPECT_EQ(b->FLeftTop, TPointF(0, 0));
    EXPECT_EQ(b->FRedoList.size(), 2u);

    v = b->performRedo();
    EXPECT_EQ(b->FLeftTop, TPointF(5, 5));
    EXPECT_EQ(b->getUndoBufferCount(), 2);

    // One undone placement is still on the redo list at this point. Adding a new state has to drop
    // it, since it followed a placement that is no longer the latest.
    b->FLeftTop = {9, 9};
    b->addCurrentStateToUndo();
    EXPECT_TRUE(b->FRedoList.empty());
}

TEST(Backdrop, RecordHasItsKeysInOrderWithNumbersAsText) {
    auto b = pictureOf(4, 2);
    b->setDPI(300.0f);
    b->FFullPath = QStringLiteral("/home/u/scan.png");
    b->FRotationCenter = {0.5f, 0.25f};
    const TJson record = b->ToJson();
    std::vector<std::string> keys;
    for (const auto& item : record.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"fullpath", "topleft", "angle", "rotc", "dpi", "w", "h", "zipbmp"}));
    EXPECT_EQ(record["angle"], "0.0");
    EXPECT_EQ(record["dpi"], "300.0");
    // 4 / 300 * 25.4 is held as a float and written with the digits of its double value, which is
    // why the text runs on past 0.338666. A change of the number formatting shows up here first.
    EXPECT_EQ(record["w"], "0.33866667747497559");
    EXPECT_EQ(jsonio::write(record["topleft"]), "[0.0,0.0]");
    EXPECT_EQ(jsonio::write(record["rotc"]), "[0.5,0.25]");

    // The packed picture: MIME lines of a one-entry zip holding a PNG.
    const QString packed = QString::fromStdString(record["zipbmp"].get<std::string>());
    // MIME base64 breaks its lines with CRLF after at most 76 characters.
    for (const QString& line : packed.split(QStringLiteral("\r\n"))) EXPECT_LE(line.size(), 76);
    const auto archive = zipbase64::fromBase64(packed);
    ASSERT_TRUE(archive);
    const auto entries = zipbase64::listEntries(*archive);
    ASSERT_TRUE(entries && entries->size() == 1u);
    EXPECT_EQ((*entries)[0].Name, QStringLiteral("trace_image.bmp"));
    const auto entry = zipbase64::unzipSingleEntry(*archive);
    ASSERT_TRUE(entry.Data);
    EXPECT_TRUE(entry.Data->startsWith("\x89PNG"));
}

TEST(Backdrop, ThePictureIsPackedOnceAndReusedBySavesThatFollow) {
    auto b = pictureOf(8, 8, Qt::blue);
    const std::string first = b->ToJson()["zipbmp"];
    // The first ToJson keeps its packed text in the backdrop, and painting into FBitmap does not
    // renew it. Code that changes the pixels must reckon with the next save still writing the
    // earlier packing.
    b->FBitmap.fill(Qt::yellow);
    EXPECT_EQ(b->ToJson()["zipbmp"], first);
}

TEST(Backdrop, ReadingARecordUnpacksThePicture) {
    auto source = pictureOf(5, 3, QColor(1, 2, 3));
    source->convertBitmapToBase64Zip();
    TBackdrop b;
    b.loadJson(recordWith(source->FBase64ZippedBitmap));
    EXPECT_EQ(b.FLeftTop, TPointF(1.5f, 2.5f));
    EXPECT_EQ(b.FAngle, 10.0f);
    EXPECT_EQ(b.FDpi, 150.0f);
    // Five pixels at 150 dpi would be 0.85 mm wide, so a width of 20 can only come from the
    // record.
    EXPECT_EQ(b.FWidth, 20.0f); // as stored, not from the pixels
    // The centre is half the stored size, (20 / 2, 8 / 2), measured from the picture's own corner;
    // the top left of (1.5, 2.5) is not added.
    EXPECT_EQ(b.FRotationCenter, TPointF(10.0f, 4.0f)); // no "rotc": the centre
    EXPECT_EQ(b.FBitmap.size(), QSize(5, 3));
    // The last pixel of the 5 x 3 picture comes back with its exact colour, which a lossy packing
    // could not promise.
    EXPECT_EQ(b.FBitmap.pixelColor(4, 2), QColor(1, 2, 3));
    EXPECT_EQ(b.FBase64ZippedBitmap, source->FBase64ZippedBitmap);
    EXPECT_TRUE(b.FFullPath.isEmpty()); // "fullpath" is the caller's
}

TEST(Backdrop, AnEntryThatIsNoPictureRaises) {
    // Both the base64 text and the zip are well formed, so the error has to come from the step
    // that reads the picture.
    const QByteArray one = zipbase64::zipOneEntry(QStringLiteral("a"), QByteArray("x"));
    ASSERT_FALSE(one.isEmpty());
    TBackdrop b;
    b.FBase64ZippedBitmap = zipbase64::toBase64Mime(one);
    EXPECT_THROW(b.decodeZippedBitmap(), EBackdropError);
    EXPECT_TRUE(b.FBitmap.isNull());
}

TEST(Backdrop, PackedTextThatIsNoZipOfAPictureRaises) {
    const QString texts[] = {QStringLiteral("%%%"), QStringLiteral("bGVhdGhlcg==")};
    for (const QString& text : texts) {
        TBackdrop b;
        EXPECT_THROW(b.loadJson(recordWith(text)), EBackdropError) << text.toStdString();
    }
    TBackdrop empty;
    empty.loadJson(recordWith(QString())); // an empty text packs nothing and unpacks nothing
    EXPECT_TRUE(empty.FBitmap.isNull());
}

TEST(Backdrop, AMissingRequiredKeyRaises) {
    // The record is built anew for each key, so exactly one is missing at a time. The error type
    // differs from the EBackdropError that a bad picture raises.
    for (const char* key : {"topleft", "angle", "dpi", "w", "h"}) {
        TJson record = recordWith(QString());
        record.erase(key);
        TBackdrop b;
        EXPECT_THROW(b.loadJson(record), EJsonReadError) << key;
    }
}

TEST(Backdrop, AnAngleOfZeroIsWrittenAsTextAndReadBack) {
    auto b = pictureOf(2, 2);
    TJson record = b->ToJson();
    EXPECT_EQ(record["angle"], "0.0");
    TBackdrop again;
    again.loadJson(record);
    EXPECT_EQ(again.FAngle, 0.0f);
}

TEST(Backdrop, PictureFilesArePlacedOneBesideTheOther) {
    QTemporaryDir dir;
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const QString path = dir.filePath(QStringLiteral("scan.jpg"));
    ASSERT_TRUE(picture.save(path, "JPG"));

    TBackdropList list;
    // The last argument is the corner for the first picture in an empty list. The size shows 300
    // dpi in use: 300 pixels give 25.4 mm.
    TBackdropFileResult first = loadBackdropFromPictureFile(QString(), path, list, {-3.0f, 4.0f});
    ASSERT_EQ(first.Status, TBackdropFileStatus::Loaded);
    EXPECT_EQ(first.Backdrop->FLeftTop, TPointF(-3.0f, 4.0f));
    EXPECT_FLOAT_EQ(first.Backdrop->FWidth, 25.4f);
    EXPECT_EQ(first.Backdrop->FRotationCenter, TPointF(12.7f, 6.35f));
    // Loading already adds the starting placement, so the first move made by the user can be
    // undone.
    EXPECT_EQ(first.Backdrop->getUndoBufferCount(), 1);
    EXPECT_EQ(backdropDisplayName(first.Backdrop->FFullPath), QStringLiteral("scan.jpg"));
    // The list must own the first backdrop before the second load, because the new place is worked
    // out from the pictures in the list.
    list.push_back(std::move(first.Backdrop));

    TBackdropFileResult second = loadBackdropFromPictureFile(QString(), path, list, {-3.0f, 4.0f});
    ASSERT_EQ(second.Status, TBackdropFileStatus::Loaded);
    // The list is no longer empty, so the given corner is ignored: x is the right edge of the
    // first picture, -3 + 25.4, plus a gap of 10, and y is 0 instead of 4.
    EXPECT_FLOAT_EQ(second.Backdrop->FLeftTop.X, -3.0f + 25.4f + 10.0f);
    EXPECT_EQ(second.Backdrop->FLeftTop.Y, 0.0f);
}

TEST(Backdrop, AMovedPictureIsFoundBesideItsProject) {
    QTemporaryDir dir;
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("hide.png")), "PNG"));
    const QString project = dir.filePath(QStringLiteral("bag.kvc"));
    // The file name is cut from the stored path at either kind of separator, whatever the
    // platform, and then looked for in the project's folder.
    for (const char* stored : {"/old/folder/hide.png", "C:\\Users\\me\\hide.png"}) {
        TBackdropList list;
        TBackdropFileResult r = loadBackdropFromPictureFile(project, QString::fromUtf8(stored), list, {});
        EXPECT_EQ(r.Status, TBackdropFileStatus::Loaded) << stored;
        EXPECT_EQ(r.Path, dir.filePath(QStringLiteral("hide.png"))) << stored;
    }
    TBackdropList list;
    EXPECT_EQ(loadBackdropFromPictureFile(project, QStringLiteral("/old/none.png"), list, {}).Status,
              TBackdropFileStatus::NotFound);
    // The ending decides, in either letter case, and it is reported ahead of the file not being
    // found.
    EXPECT_EQ(loadBackdropFromPictureFile(QString(), QStringLiteral("/old/plan.PDF"), list, {}).Status,
              TBackdropFileStatus::IsPdf);
}

TEST(Backdrop, TheRightmostEdgeIsNeverBelowZero) {
    TBackdropList list;
    EXPECT_EQ(getRightmostBackdropEdge(list), 0.0f);
    auto b = pictureOf(1, 1);
    // The picture's right edge lies at -50 + 10 = -40, yet the result stays at 0, the same as for
    // an empty list.
    b->FLeftTop = {-50.0f, 0.0f};
    b->FWidth = 10.0f;
    list.push_back(std::move(b));
    EXPECT_EQ(getRightmostBackdropEdge(list), 0.0f);
}

// ---- Packed pictures judged by their header before they are inflated ------------------------

namespace {

QByteArray encoded(const QImage& picture, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, format)) << format;
    return bytes;
}

// A PNG that states w x h pixels in its header and holds no pixel data.
QByteArray pngHeaderOnly(quint32 w, quint32 h) {
    // The type opens this array because the checksum covers type and data, but not the length that
    // is put before them later.
    QByteArray ihdr("IHDR");
    for (quint32 v : {w, h}) {
        for (int shift = 24; shift >= 0; shift -= 8) ihdr.append(char((v >> shift) & 0xFF));
    }
    // The explicit length is needed: the bytes include zeros, at which a plain C string would end.
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    // CRC-32 of type and data, as PNG wants it.
    quint32 crc = 0xFFFFFFFFu;
    for (char c : ihdr) {
        // The cast keeps a negative char from spreading its sign into the upper bits of the
        // checksum.
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append("\x00\x00\x00\x0d", 4);
    png.append(ihdr);
    for (int shift = 24; shift >= 0; shift -= 8) png.append(char((crc >> shift) & 0xFF));
    // An empty data chunk, where a reader's header ends.
    png.append("\x00\x00\x00\x00IDAT\x35\xAF\x06\x1E", 12);
    return png;
}

QString packed(const QByteArray& entry) { return zipbase64::toBase64Mime(zipbase64::zipOneEntry("trace_image.bmp", entry)); }

} // namespace

TEST(Backdrop, APackedEntryIsJudgedByItsPicturesHeaderBeforeTheRestIsInflated) {
    QImage picture(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    const QByteArray png = encoded(picture, "PNG");
    // Zeros deflate to very little, so the packed text stays small and only inflating it would
    // show its 40 MiB.
    const QByteArray padding(40 * 1024 * 1024, '\0');
    struct Case {
        const char* what;
        QByteArray entry;
        const char* refusal;  // nullptr: the picture opens
    };
    const Case cases[] = {
        {"a PNG", png, nullptr},
        {"a JPEG", encoded(picture, "JPEG"), nullptr},
        {"a BMP", encoded(picture, "BMP"), nullptr},
        {"40 MiB of zeros", padding, "no picture of a known format"},
        {"a PNG followed by 40 MiB of zeros", png + padding, "more than its content can use"},
        {"a PNG header of 20,000 x 20,000 pixels", pngHeaderOnly(20000, 20000), "too large (20000 x 20000 pixels)"},
        {"a JPEG whose size lies past its first mebibyte",
         QByteArray("\xFF\xD8", 2) +
             [] {
                 // Comment segments of 64 KiB each before the frame header.
                 QByteArray segments;
                 // The length field of 65535 counts its own two bytes, leaving 65533 for the
                 // comment. Twenty segments of 65537 bytes make 1,310,740, past the 1,048,576 of a
                 // mebibyte. The real JPEG follows without its first two bytes, as the start
                 // marker is already written.
                 for (int i = 0; i < 20; ++i) segments += QByteArray("\xFF\xFE\xFF\xFF", 4) + QByteArray(65533, 'c');
                 return segments;
             }() + encoded(QImage(8, 8, QImage::Format_RGB32), "JPEG").mid(2),
         "its size is not in its first"},
        {"text that is no picture", QByteArray(3 * 1024 * 1024, 'x'), "no picture of a known format"},
    };
    for (const Case& c : cases) {
        TBackdrop b;
        b.FBase64ZippedBitmap = packed(c.entry);
        if (!c.refusal) {
            EXPECT_NO_THROW(b.decodeZippedBitmap()) << c.what;
            EXPECT_EQ(b.FBitmap.size(), picture.size()) << c.what;
            continue;
        }
        try {
            b.decodeZippedBitmap();
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const EBackdropError& e) {
            // Matching part of the message shows which check refused the entry, so a case turned
            // away for another reason fails.
            EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_TRUE(b.FBitmap.isNull()) << c.what;
    }
}
