// What a picture held in outside data may cost, told from its first bytes:
// its format and size from the header, and the most bytes a file of that size
// can need. The readers of embedded pictures (backdrops, catalog leathers)
// check these before an archive entry is inflated or a picture decoded, so a
// small file cannot ask for minutes of inflating or decoding.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace picturebounds {

// The first bytes read for the header: PNG, GIF, BMP and WebP state their
// size in their first few dozen; a JPEG after its metadata segments.
inline constexpr std::int64_t kHeadBytes = 1024 * 1024;

// A file of w x h pixels takes at most this many bytes: eight per pixel (16
// bits for each of four channels, uncompressed) and 16 MiB of metadata.
std::int64_t largestFileBytes(QSize size);

struct THeader {
    QByteArray Format;  // lower case, as QImageReader names it
    QSize Size;
};

// The format (one of aFormats) and size the bytes begin with; none, with the
// reason, when the content is of no such format or its size is not in them.
std::optional<THeader> readHeader(const QByteArray& aHead, const QList<QByteArray>& aFormats, QString* aReason);

// readHeader's verdict on an entry's first bytes as the byte bound of the
// whole entry (largestFileBytes of its size), for zipbase64::unzipSingleEntry.
std::optional<std::int64_t> entryBoundFromHeader(const QByteArray& aHead, const QList<QByteArray>& aFormats,
                                                 QString* aReason);

} // namespace picturebounds
