/*
 * Converts 16-byte identifiers to and from braced hexadecimal text and draws new random ones from
 * Qt. Both directions keep bytes in the order of their digits, so text written by toString reads
 * back as the same value.
 */
#include "platform/TGUID.h"

#include <QByteArray>
#include <QUuid>

#include <algorithm>

namespace {

// Positions of the hyphens in the braced form; every other inner position is a digit.
constexpr size_t kTextLength = 38;
constexpr bool isHyphenPosition(size_t i) { return i == 9 || i == 14 || i == 19 || i == 24; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string TGUID::toString() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kTextLength);
    text += '{';
    for (size_t i = 0; i < FBytes.size(); ++i) {
        // Hyphens go in before bytes 4, 6, 8 and 10, which puts them at text positions 9, 14, 19
        // and 24.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kDigits[FBytes[i] >> 4];
        text += kDigits[FBytes[i] & 0x0F];
    }
    text += '}';
    return text;
}

TGUID newGUID() {
    // The RFC 4122 layout has the same byte order as the text, so no swapping is needed.
    const QByteArray raw = QUuid::createUuid().toRfc4122();
    TGUID::Bytes bytes{};
    std::copy_n(reinterpret_cast<const uint8_t*>(raw.constData()), std::min<qsizetype>(raw.size(), 16), bytes.begin());
    return TGUID(bytes);
}

std::optional<TGUID> textToGUID(std::string_view text) {
    // The length test comes first, so front() and back() are not called on empty text.
    if (text.size() != kTextLength || text.front() != '{' || text.back() != '}') return std::nullopt;
    TGUID::Bytes bytes{};
    size_t nibble = 0;
    for (size_t i = 1; i + 1 < kTextLength; ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int v = hexValue(text[i]);
        if (v < 0) return std::nullopt;
        // The first digit of a pair fills the high half: "A7" gives 0xA0, then 0xA7.
        bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
        ++nibble;
    }
    return TGUID(bytes);
}
