// Colours as 32-bit ARGB values (alpha in the top byte), as shapes, palettes,
// threads and leathers store them.
#pragma once

#include <cstdint>

using TAlphaColor = uint32_t;

namespace TAlphaColors {
constexpr TAlphaColor Null = 0x00000000u;
constexpr TAlphaColor Black = 0xFF000000u;
constexpr TAlphaColor White = 0xFFFFFFFFu;
} // namespace TAlphaColors

inline constexpr uint8_t alphaOf(TAlphaColor c) { return uint8_t(c >> 24); }
inline constexpr uint8_t redOf(TAlphaColor c) { return uint8_t(c >> 16); }
inline constexpr uint8_t greenOf(TAlphaColor c) { return uint8_t(c >> 8); }
inline constexpr uint8_t blueOf(TAlphaColor c) { return uint8_t(c); }
inline constexpr TAlphaColor makeAlphaColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    return (TAlphaColor(a) << 24) | (TAlphaColor(r) << 16) | (TAlphaColor(g) << 8) | TAlphaColor(b);
}
