// Dash styles of outlines, in the order the files store them by name.
#pragma once

#include <cstdint>

enum class TStrokeDash : int32_t { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
