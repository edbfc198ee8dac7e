// JSON text written piece by piece in the layout of jsonio::write, for texts
// too large to build as a value first. It shares write()'s string and number
// writers (in JsonIO.cpp), so both give the same bytes for the same content.
#pragma once

#include "platform/JsonIO.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jsonio {

// Writes JSON text piece by piece, in write()'s layout, straight into a
// string: for replies too large to build as a value first (the shape list of
// a drawing with thousands of shapes, where the value would cost an
// allocation per member). Commas and colons are the writer's; the caller
// keeps objects and arrays balanced and gives each key one value.
class TJsonTextWriter {
public:
    explicit TJsonTextWriter(std::string& out) : FOut(out) {}

    TJsonTextWriter& beginObject();
    TJsonTextWriter& endObject();
    TJsonTextWriter& beginArray();
    TJsonTextWriter& endArray();
    // A member's key; its value follows.
    TJsonTextWriter& key(std::string_view name);

    TJsonTextWriter& string(std::string_view text);
    TJsonTextWriter& integer(int64_t value);
    TJsonTextWriter& boolean(bool value);
    // A single, written as write() writes floatNumber(value).
    TJsonTextWriter& single(float value);
    TJsonTextWriter& null();
    // Any value, as write() writes it.
    TJsonTextWriter& value(const TJson& value);

private:
    void separate();

    std::string& FOut;
    std::vector<bool> FFirst;  // per open object or array: nothing written in it yet
    bool FAfterKey = false;
};

} // namespace jsonio
