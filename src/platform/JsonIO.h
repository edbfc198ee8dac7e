// JSON text in and out for every data file, clipboard file and reply the
// program writes: a parser that never raises and keeps the first of duplicate
// keys, the one writer that gives our files their compact pure-ASCII layout,
// and the typed reads every file reader uses to take scalars from records.
#pragma once

#include "platform/TAlphaColor.h"
#include "platform/TGUID.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

using TJson = nlohmann::ordered_json;

// A required value that is missing or cannot be converted. The message names
// the key (or the element) so a failed load can say what was wrong.
class EJsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace jsonio {

// ---------------------------------------------------------------------------
// Reading JSON text

// Parses `text` (a UTF-8 byte-order mark at the start is skipped). Returns no
// value for invalid text and then, when `errorText` is given, stores the reason
// there. Never raises. Where an object repeats a key the first occurrence wins
// and the later ones are dropped with their values. Nesting deeper than
// kMaxParseDepth arrays/objects is refused, so hostile files cannot exhaust the
// stack of the recursive code that later walks the value.
constexpr int kMaxParseDepth = 512;
std::optional<TJson> parse(std::string_view text, std::string* errorText = nullptr);

// ---------------------------------------------------------------------------
// Writing JSON text

struct WriteOptions {
    bool byteOrderMark = false; // start with the UTF-8 byte-order mark EF BB BF
    bool finalLineFeed = false; // end with one line feed
    // U+0008, U+0009, U+000A, U+000C, U+000D as \b \t \n \f \r; false writes
    // them as \u escapes like every other character below U+0020.
    bool shortControlEscapes = true;

    // The layout of the program's own data files: mark, one line, line feed.
    static constexpr WriteOptions dataFile() { return {true, true}; }
    // Files whose format has every character below U+0020 as a \u escape.
    static constexpr WriteOptions dataFileUnicodeEscapes() { return {true, true, false}; }
};

// Compact text (no white space between tokens), pure ASCII, keys in the
// value's own order. Never raises.
//
// Strings (and keys): '"' and '\' are preceded by '\', '/' is written "\/",
// U+0008, U+0009, U+000A, U+000C, U+000D as \b \t \n \f \r (unless the
// options ask for \u escapes), every other character below U+0020 and every character above U+007F as \u with four
// upper-case hexadecimal digits of each UTF-16 code unit (a surrogate pair for
// characters beyond U+FFFF). Bytes that are not valid UTF-8 are written as
// \uFFFD, one per byte.
//
// Numbers, always with "." and never in the locale's form:
// - integers (signed or unsigned) in decimal;
// - a double that equals a single exactly (every single stored into a TJson
//   widens to one) in the single's float form, numtext::formatFloat: 17
//   significant digits, ".0" when neither "." nor "E" appears: 10.0,
//   0.10000000149011612, 9.9999999747524271E-7;
// - any other double in its shortest text that reads back to the same double,
//   in the same style: "E" and no "+" before the exponent, ".0" appended to
//   an integral value: 0.1, 1E-7, 1.0000000000000002;
// - NaN and infinities, which JSON cannot hold, as null.
// Booleans true/false, null as null; binary values (never produced by parsing
// JSON) as null.
std::string write(const TJson& value, WriteOptions options = {});

// The number a single is stored as in a JSON array (points and the like):
// the single widened exactly to double, written by write() in the float form.
// Assigning a float to a TJson does the same; this spells out the intent.
inline TJson floatNumber(float value) { return TJson(static_cast<double>(value)); }

// ---------------------------------------------------------------------------
// Typed reads
//
// A scalar is taken from a JSON string or a JSON number alike:
// - text: a string as it stands; a number as write() writes it; true/false
//   as "true"/"false";
// - integer: decimal text (blanks around it allowed), or a JSON number without
//   a fraction; out of range of the type is an error;
// - single and double: decimal text with "." (exponent accepted) or a JSON
//   number; a value beyond the single's range is an error for a single;
// - Boolean: text "0" is false, any other number true, "true"/"false" in any
//   letter case; a JSON number: 0 is false, anything else true; JSON true/false;
// - colour: the value's text read as colour text (textToAlphaColor);
// - GUID: a string in the braced 38-character form (textToGUID).
// JSON null, arrays and objects convert to nothing and raise.

// Value conversions; `what` names the value in the error message, e.g.
// `element 0 of "sp"`.
std::string valueToText(const TJson& value, std::string_view what);
int32_t valueToInt(const TJson& value, std::string_view what);
int64_t valueToInt64(const TJson& value, std::string_view what);
float valueToFloat(const TJson& value, std::string_view what);
double valueToDouble(const TJson& value, std::string_view what);
bool valueToBool(const TJson& value, std::string_view what);
TAlphaColor valueToAlphaColor(const TJson& value, std::string_view what);
TGUID valueToGUID(const TJson& value, std::string_view what);

// Members of an object, found by exact name. Every function here raises
// EJsonReadError when `object` is not a JSON object.
// The member or nullptr when the key is absent.
const TJson* findMember(const TJson& object, std::string_view key);
// The member; a missing key raises.
const TJson& requireMember(const TJson& object, std::string_view key);

// Required members: a missing key or an unconvertible value raises.
std::string readText(const TJson& object, std::string_view key);
int32_t readInt(const TJson& object, std::string_view key);
int64_t readInt64(const TJson& object, std::string_view key);
float readFloat(const TJson& object, std::string_view key);
double readDouble(const TJson& object, std::string_view key);
bool readBool(const TJson& object, std::string_view key);
TAlphaColor readAlphaColor(const TJson& object, std::string_view key);
TGUID readGUID(const TJson& object, std::string_view key);

// Optional members: no value when the key is absent; a present value that
// cannot be converted still raises.
std::optional<std::string> readOptionalText(const TJson& object, std::string_view key);
std::optional<int32_t> readOptionalInt(const TJson& object, std::string_view key);
std::optional<int64_t> readOptionalInt64(const TJson& object, std::string_view key);
std::optional<float> readOptionalFloat(const TJson& object, std::string_view key);
std::optional<double> readOptionalDouble(const TJson& object, std::string_view key);
std::optional<bool> readOptionalBool(const TJson& object, std::string_view key);
std::optional<TAlphaColor> readOptionalAlphaColor(const TJson& object, std::string_view key);
std::optional<TGUID> readOptionalGUID(const TJson& object, std::string_view key);

// Optional members read straight into a field: when the key is absent the
// field keeps its value and the result is false; a present value that cannot
// be converted raises (and leaves the field unchanged). Colours have no
// overload here because TAlphaColor is a plain integer type: use
// readOptionalAlphaColor.
bool readIfPresent(const TJson& object, std::string_view key, std::string& field);
bool readIfPresent(const TJson& object, std::string_view key, int32_t& field);
bool readIfPresent(const TJson& object, std::string_view key, int64_t& field);
bool readIfPresent(const TJson& object, std::string_view key, float& field);
bool readIfPresent(const TJson& object, std::string_view key, double& field);
bool readIfPresent(const TJson& object, std::string_view key, bool& field);
bool readIfPresent(const TJson& object, std::string_view key, TGUID& field);

} // namespace jsonio
