// Backdrop records of a project file: the bytes as a record; as the zip
// archive a record carries in "zipbmp"; and as the picture inside that
// archive or in a picture file the record names. A record that was read is
// placed the way the backdrop tool places it, written and read back.
#include "FuzzReaders.h"

#include "io/UKV_Backdrop.h"
#include "platform/ZipBase64.h"

#include <QDir>

namespace {

void readRecord(const TJson& record) {
    TBackdrop backdrop;
    try {
        backdrop.loadJson(record);
    } catch (const EJsonReadError&) {
        return;
    } catch (const EBackdropError&) {
        return;
    }
    backdrop.addCurrentStateToUndo();
    backdrop.getBoundary();
    getRightmostBackdropEdge({});

    const std::string written = jsonio::write(backdrop.ToJson());
    const std::optional<TJson> again = jsonio::parse(written);
    if (!again) fuzzFault("backdrop", "the written record is no JSON");
    TBackdrop copy;
    try {
        copy.loadJson(*again);
    } catch (const std::runtime_error& e) {
        fuzzFault("backdrop", std::string("the written record does not read back: ") + e.what());
    }

    // The placement commands of the backdrop panel.
    backdrop.setDPI(backdrop.FDpi);
    backdrop.addCurrentStateToUndo();
    backdrop.setRealSize(backdrop.FWidth, 0.0f);
    backdrop.addCurrentStateToUndo();
    backdrop.performUndo();
    backdrop.performRedo();
}

TJson recordWithPicture(const QString& packed) {
    TJson record = TJson::object();
    record["fullpath"] = "scan.png";
    record["topleft"] = TJson::array({12.5, -4.0});
    record["angle"] = "15.0";
    record["dpi"] = "300.0";
    record["w"] = "80.0";
    record["h"] = "60.0";
    record["zipbmp"] = packed.toStdString();
    return record;
}

} // namespace

void fuzzBackdropRecord(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    if (const std::optional<TJson> record = jsonio::parse(std::string_view(bytes.constData(), size)))
        if (record->is_object()) readRecord(*record);

    readRecord(recordWithPicture(zipbase64::toBase64Mime(bytes)));
    const QByteArray archive = zipbase64::zipOneEntry(QString::fromLatin1(TBackdrop::kZipEntryName), bytes);
    readRecord(recordWithPicture(zipbase64::toBase64Mime(archive)));

    const QString folder = freshFuzzFolder("backdrop");
    writeFuzzFile(QDir(folder).filePath(QStringLiteral("scan.png")), data, size);
    const TBackdropFileResult file =
        loadBackdropFromPictureFile(QDir(folder).filePath(QStringLiteral("pattern.kvc")),
                                    QStringLiteral("C:\\Users\\maker\\scan.png"), {}, TPointF(-20.0f, -10.0f));
    if (file.Backdrop) readRecord(file.Backdrop->ToJson());
}
