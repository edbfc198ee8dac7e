// Dash styles of outlines, in the order the palette and the project files
// count them (the enumeration is stored by name, and its position matters to
// the options file's palette entries).
#pragma once

#include <cstdint>

enum class TStrokeDash : int32_t { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
