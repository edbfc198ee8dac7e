// JSON text written piece by piece in the layout of jsonio::write, for texts
// too large to build as a value first. It shares write()'s string and number
// writers (in JsonIO.cpp), so both give the same bytes for the same content.
#pragma once

#include "platform/JsonIO.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jsonio {

// A JSON string of the text, as write() writes strings (pure ASCII, escapes).
void appendString(std::string& out, std::string_view text);

// Writes JSON text piece by piece, in write()'s layout, straight into a
// string: for replies too large to build as a value first (the shape list of
// a drawing with thousands of shapes, where the value would cost an
// allocation per member). Commas and colons are the writer's; the caller
// keeps objects and arrays balanced and gives each key one value. The small
// steps are inline: a large reply takes millions of them.
class TJsonTextWriter {
public:
    explicit TJsonTextWriter(std::string& out) : FOut(out) {}

    TJsonTextWriter& beginObject() { return open('{'); }
    TJsonTextWriter& endObject() { return close('}'); }
    TJsonTextWriter& beginArray() { return open('['); }
    TJsonTextWriter& endArray() { return close(']'); }
    // A member's key; its value follows.
    TJsonTextWriter& key(std::string_view name) {
        separate();
        quoted(name);
        FOut += ':';
        FAfterKey = true;
        return *this;
    }

    TJsonTextWriter& string(std::string_view text) {
        separate();
        quoted(text);
        return *this;
    }
    TJsonTextWriter& integer(int64_t value);
    TJsonTextWriter& boolean(bool value) {
        separate();
        FOut += value ? "true" : "false";
        return *this;
    }
    // A single, written as write() writes floatNumber(value).
    TJsonTextWriter& single(float value) {
        separate();
        if (std::isfinite(value))
            numtext::appendFloat(FOut, value);
        else
            FOut += "null";
        return *this;
    }
    TJsonTextWriter& null() {
        separate();
        FOut += "null";
        return *this;
    }
    // Any value, as write() writes it.
    TJsonTextWriter& value(const TJson& value);
    // A value already written as JSON text by a writer of this kind (kept
    // from an earlier reply), taken as it stands.
    TJsonTextWriter& rawValue(std::string_view json) {
        separate();
        FOut += json;
        return *this;
    }

private:
    void separate() {
        if (FAfterKey) {
            FAfterKey = false;
        } else if (!FFirst.empty()) {
            if (!FFirst.back()) FOut += ',';
            FFirst.back() = 0;
        }
    }
    TJsonTextWriter& open(char bracket) {
        separate();
        FOut += bracket;
        FFirst.push_back(1);
        return *this;
    }
    TJsonTextWriter& close(char bracket) {
        FOut += bracket;
        if (!FFirst.empty()) FFirst.pop_back();
        return *this;
    }
    // Keys and values are mostly short plain ASCII, copied as they stand.
    void quoted(std::string_view text) {
        for (char c : text) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\' || c == '/') {
                appendString(FOut, text);
                return;
            }
        }
        FOut += '"';
        FOut.append(text);
        FOut += '"';
    }

    std::string& FOut;
    std::vector<char> FFirst;  // per open object or array: nothing written in it yet
    bool FAfterKey = false;
};

} // namespace jsonio
