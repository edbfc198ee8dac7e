// Picture headers and the bytes a picture may take (see the header).
#include "platform/PictureBounds.h"

#include <QBuffer>
#include <QImageReader>

namespace picturebounds {

// Bounds a picture's file size from its first bytes: the header gives format and dimensions, and
// these give the byte limit.
std::int64_t largestFileBytes(QSize size) {
    // Widened before multiplying, so 50000 x 50000 does not overflow an int; 1000 x 500 gives
    // 4000000 + 16777216 = 20777216.
    const std::int64_t w = std::max(0, size.width());
    const std::int64_t h = std::max(0, size.height());
    return w * h * 8 + 16LL * 1024 * 1024;
}

std::optional<THeader> readHeader(const QByteArray& aHead, const QList<QByteArray>& aFormats, QString* aReason) {
    QByteArray data = aHead;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The comparison is exact, so aFormats must hold lower-case names.
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty() || !aFormats.contains(format)) {
        if (aReason) *aReason = QStringLiteral("it is no picture of a known format");
        return std::nullopt;
    }
    const QSize size = reader.size();
    // isValid accepts a zero side; isEmpty turns it away.
    if (!size.isValid() || size.isEmpty()) {
        if (aReason)
            *aReason = QStringLiteral("its size is not in its first %1 bytes").arg(aHead.size());
        return std::nullopt;
    }
    return THeader{format, size};
}

std::optional<std::int64_t> entryBoundFromHeader(const QByteArray& aHead, const QList<QByteArray>& aFormats,
                                                 QString* aReason) {
    const std::optional<THeader> header = readHeader(aHead, aFormats, aReason);
    // readHeader has already set aReason, if one was given.
    if (!header) return std::nullopt;
    return largestFileBytes(header->Size);
}

} // namespace picturebounds
