#include "platform/JsonIO.h"
#include "platform/JsonTextWriter.h"
#include "platform/JsonDeferredArray.h"

#include "platform/NumberText.h"
#include "platform/TAlphaColorText.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace jsonio {

namespace {

// ---------------------------------------------------------------------------
// Parsing

// Builds the value from parser events. nlohmann's own builder lets a repeated
// key overwrite the earlier value; our files have always kept the first one.
class FirstKeyWinsBuilder {
public:
    using number_integer_t = TJson::number_integer_t;
    using number_unsigned_t = TJson::number_unsigned_t;
    using number_float_t = TJson::number_float_t;
    using string_t = TJson::string_t;
    using binary_t = TJson::binary_t;

    TJson Root;
    std::string Error;

    bool null() { return addValue(TJson(nullptr)); }
    bool boolean(bool v) { return addValue(TJson(v)); }
    bool number_integer(number_integer_t v) { return addValue(TJson(v)); }
    bool number_unsigned(number_unsigned_t v) { return addValue(TJson(v)); }
    bool number_float(number_float_t v, const string_t&) { return addValue(TJson(v)); }
    bool string(string_t& v) { return addValue(TJson(std::move(v))); }
    bool binary(binary_t& v) { return addValue(TJson(std::move(v))); }

    bool start_object(std::size_t) { return openContainer(TJson::object()); }
    bool start_array(std::size_t) { return openContainer(TJson::array()); }
    bool end_object() { return closeContainer(); }
    bool end_array() { return closeContainer(); }

    bool key(string_t& k) {
        if (FSkipDepth > 0) return true;
        Frame& top = FStack.back();
        if (!top.Keys.insert(k).second) {
            FSkipNext = true; // a repeated key: its value is dropped
            return true;
        }
        FPendingKey = std::move(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        Error = ex.what();
        return false;
    }

private:
    struct Frame {
        TJson* Container;
        std::unordered_set<std::string> Keys; // keys seen so far, objects only
    };
    std::vector<Frame> FStack;
    std::string FPendingKey;
    bool FSkipNext = false;
    int FSkipDepth = 0; // > 0 while inside a dropped value

    // Places a value in the open container (or as the root); returns where it went.
    TJson* place(TJson&& v) {
        if (FStack.empty()) {
            Root = std::move(v);
            return &Root;
        }
        TJson& top = *FStack.back().Container;
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        // The key is known to be new, so append without ordered_map's linear search.
        auto& members = static_cast<TJson::object_t::Container&>(top.get_ref<TJson::object_t&>());
        members.emplace_back(std::move(FPendingKey), std::move(v));
        return &members.back().second;
    }

    bool addValue(TJson&& v) {
        if (FSkipDepth > 0) return true;
        if (FSkipNext) {
            FSkipNext = false;
            return true;
        }
        place(std::move(v));
        return true;
    }

    bool openContainer(TJson&& v) {
        if (FSkipDepth > 0 || FSkipNext) {
            FSkipNext = false;
            ++FSkipDepth;
            return true;
        }
        if (FStack.size() >= static_cast<size_t>(kMaxParseDepth)) {
            Error = "nesting deeper than " + std::to_string(kMaxParseDepth) + " levels";
            return false;
        }
        TJson* placed = place(std::move(v));
        FStack.push_back({placed, {}});
        return true;
    }

    bool closeContainer() {
        if (FSkipDepth > 0) {
            --FSkipDepth;
            return true;
        }
        FStack.pop_back();
        return true;
    }
};

// ---------------------------------------------------------------------------
// The fast path of parsing: simdjson checks and indexes the whole text in one
// pass without building anything, then the value is built from its index.
// It is taken only where it must give what the event parser above gives;
// for any text it refuses, and for the few forms the two read differently
// (a lone "-0", escaped surrogates, numbers beyond a double, nesting past
// our limit), the event parser decides, so the value and every error stay
// exactly its own.

// Texts whose reading could differ between the two parsers.
bool needsEventParser(std::string_view text) {
    // Escaped surrogates: the event parser refuses unpaired ones.
    for (std::size_t at = text.find("\\u"); at != std::string_view::npos; at = text.find("\\u", at + 2))
        if (at + 2 < text.size() && (text[at + 2] == 'D' || text[at + 2] == 'd')) return true;
    // "-0" as an integer: the event parser reads it as integer 0, simdjson as -0.0.
    // Only where a number may stand (after "[", ":", "," or blanks) and when
    // nothing of a fraction follows; elsewhere it is text (a GUID's "-0D54").
    for (std::size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 1)) {
        const char before = at > 0 ? text[at - 1] : ' ';
        if (before != '[' && before != ':' && before != ',' && before != ' ' && before != '\t' && before != '\n' &&
            before != '\r')
            continue;
        const char next = at + 2 < text.size() ? text[at + 2] : ' ';
        if (next != '.' && next != 'e' && next != 'E') return true;
    }
    return false;
}

// Keys of one object, so that the first of a repeated key wins. Reused
// from object to object at the same depth.
class KeySet {
public:
    void reset(std::size_t members) {
        std::size_t size = 16;
        while (size < 2 * members) size *= 2;
        FSlots.assign(size, std::string_view());
        FUsed.assign(size, false);
    }
    // False when the key is already present.
    bool insert(std::string_view key) {
        const std::size_t mask = FSlots.size() - 1;
        for (std::size_t i = std::hash<std::string_view>()(key) & mask;; i = (i + 1) & mask) {
            if (!FUsed[i]) {
                FUsed[i] = true;
                FSlots[i] = key;
                return true;
            }
            if (FSlots[i] == key) return false;
        }
    }

private:
    std::vector<std::string_view> FSlots;
    std::vector<bool> FUsed;
};

class FastBuilder {
public:
    // False when the event parser has to decide.
    bool build(simdjson::dom::element e, TJson& out, int depth) {
        using T = simdjson::dom::element_type;
        switch (e.type()) {
        case T::ARRAY: {
            if (depth >= kMaxParseDepth) return false;
            const simdjson::dom::array a = e.get_array().value_unsafe();
            out = TJson::array();
            auto& items = out.get_ref<TJson::array_t&>();
            items.reserve(a.size());
            for (simdjson::dom::element child : a) {
                items.emplace_back();
                if (!build(child, items.back(), depth + 1)) return false;
            }
            return true;
        }
        case T::OBJECT:
            if (depth >= kMaxParseDepth) return false;
            return buildObject(e.get_object().value_unsafe(), out, depth, {}, nullptr);
        case T::INT64: {
            const int64_t v = e.get_int64().value_unsafe();
            // The event parser keeps every non-negative integer as unsigned.
            out = v >= 0 ? TJson(static_cast<TJson::number_unsigned_t>(v)) : TJson(static_cast<TJson::number_integer_t>(v));
            return true;
        }
        case T::UINT64:
            out = TJson(static_cast<TJson::number_unsigned_t>(e.get_uint64().value_unsafe()));
            return true;
        case T::DOUBLE: {
            const double v = e.get_double().value_unsafe();
            if (!std::isfinite(v)) return false;
            out = TJson(v);
            return true;
        }
        case T::STRING:
            out = TJson(std::string(e.get_string().value_unsafe()));
            return true;
        case T::BOOL:
            out = TJson(e.get_bool().value_unsafe());
            return true;
        case T::NULL_VALUE:
            out = TJson(nullptr);
            return true;
        }
        return false;
    }

    // An object's members, repeats dropped. When `deferred` is given, the
    // member named deferKey, if it is an array, is left an empty array and
    // its elements go to `deferred`.
    bool buildObject(simdjson::dom::object o, TJson& out, int depth, std::string_view deferKey,
                     std::vector<simdjson::dom::element>* deferred) {
        out = TJson::object();
        auto& members = static_cast<TJson::object_t::Container&>(out.get_ref<TJson::object_t&>());
        const std::size_t n = o.size();
        members.reserve(n);
        if (FKeys.size() <= std::size_t(depth)) FKeys.resize(std::size_t(depth) + 1);
        KeySet* keys = nullptr;
        if (n > 1) {
            keys = &FKeys[std::size_t(depth)];
            keys->reset(n);
        }
        for (simdjson::dom::key_value_pair field : o) {
            if (keys && !keys->insert(field.key)) continue;
            members.emplace_back(std::string(field.key), TJson());
            if (deferred && field.key == deferKey && field.value.type() == simdjson::dom::element_type::ARRAY) {
                members.back().second = TJson::array();
                const simdjson::dom::array items = field.value.get_array().value_unsafe();
                deferred->reserve(items.size());
                for (simdjson::dom::element child : items) deferred->push_back(child);
                continue;
            }
            if (!build(field.value, members.back().second, depth + 1)) return false;
        }
        return true;
    }

    // Whether build() takes the whole value: no nesting past the limit and no
    // number beyond a double. Walks the index without building anything.
    static bool fits(simdjson::dom::element e, int depth) {
        using T = simdjson::dom::element_type;
        switch (e.type()) {
        case T::ARRAY: {
            if (depth >= kMaxParseDepth) return false;
            const simdjson::dom::array a = e.get_array().value_unsafe();
            for (simdjson::dom::element child : a)
                if (!fits(child, depth + 1)) return false;
            return true;
        }
        case T::OBJECT: {
            if (depth >= kMaxParseDepth) return false;
            const simdjson::dom::object o = e.get_object().value_unsafe();
            for (simdjson::dom::key_value_pair field : o)
                if (!fits(field.value, depth + 1)) return false;
            return true;
        }
        case T::DOUBLE:
            return std::isfinite(e.get_double().value_unsafe());
        default:
            return true;
        }
    }

private:
    std::deque<KeySet> FKeys;  // by depth; a deque, as parents keep referring to theirs while it grows
};

std::optional<TJson> parseFast(std::string_view text) {
    if (needsEventParser(text)) return std::nullopt;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
    TJson value;
    FastBuilder builder;
    if (!builder.build(root, value, 0)) return std::nullopt;
    return value;
}

// ---------------------------------------------------------------------------
// Writing

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendUnicodeEscape(std::string& out, uint32_t unit) {
    out += "\\u";
    out += kHexDigits[(unit >> 12) & 0xF];
    out += kHexDigits[(unit >> 8) & 0xF];
    out += kHexDigits[(unit >> 4) & 0xF];
    out += kHexDigits[unit & 0xF];
}

// Decodes one UTF-8 sequence at s[i]; returns the code point and advances i,
// or returns U+FFFD and advances by one byte when the bytes are not valid
// UTF-8 (overlong forms, surrogates and values beyond U+10FFFF included).
uint32_t decodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    size_t length = 0;
    uint32_t cp = 0;
    uint32_t minimum = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2; cp = b0 & 0x1Fu; minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3; cp = b0 & 0x0Fu; minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4; cp = b0 & 0x07u; minimum = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < length; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0u) != 0x80u) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return cp;
}

// The two-character escape JSON has for a control character, or none.
const char* shortEscapeOf(uint8_t c) {
    switch (c) {
    case 0x08: return "\\b";
    case 0x09: return "\\t";
    case 0x0A: return "\\n";
    case 0x0C: return "\\f";
    case 0x0D: return "\\r";
    default: return nullptr;
    }
}

void writeString(std::string& out, std::string_view s, bool shortEscapes) {
    out += '"';
    size_t i = 0;
    while (i < s.size()) {
        // Copy runs that need no escape in one go; path texts are long and plain.
        size_t run = i;
        while (run < s.size()) {
            const auto r = static_cast<uint8_t>(s[run]);
            if (r < 0x20 || r >= 0x80 || r == '"' || r == '\\' || r == '/') break;
            ++run;
        }
        if (run > i) {
            out.append(s.data() + i, run - i);
            i = run;
            continue;
        }
        const auto c = static_cast<uint8_t>(s[i]);
        if (c < 0x80) {
            ++i;
            if (c == '"')
                out += "\\\"";
            else if (c == '\\')
                out += "\\\\";
            else if (c == '/')
                out += "\\/";
            else if (const char* escape = shortEscapes ? shortEscapeOf(c) : nullptr)
                out += escape;
            else if (c < 0x20)
                appendUnicodeEscape(out, c);
            else
                out += static_cast<char>(c);
            continue;
        }
        const uint32_t cp = decodeUtf8(s, i);
        if (cp >= 0x10000) {
            const uint32_t v = cp - 0x10000;
            appendUnicodeEscape(out, 0xD800 + (v >> 10));
            appendUnicodeEscape(out, 0xDC00 + (v & 0x3FF));
        } else {
            appendUnicodeEscape(out, cp);
        }
    }
    out += '"';
}

// Shortest round-trip text of a double, in the style of the program's other
// numbers: "E" without "+" or leading zeros in the exponent, ".0" on integers.
std::string shortestDoubleText(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, res.ptr);
    const auto e = text.find('e');
    if (e == std::string::npos) {
        if (text.find('.') == std::string::npos) text += ".0";
        return text;
    }
    std::string mantissa = text.substr(0, e);
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    return mantissa + "E" + std::to_string(exponent);
}

void writeDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (std::fabs(value) <= static_cast<double>(FLT_MAX)) {
        const float single = static_cast<float>(value);
        if (static_cast<double>(single) == value) {
            numtext::appendFloat(out, single);
            return;
        }
    }
    out += shortestDoubleText(value);
}

void writeValue(std::string& out, const TJson& value, bool shortEscapes) {
    switch (value.type()) {
    case TJson::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& member : value.get_ref<const TJson::object_t&>()) {
            if (!first) out += ',';
            first = false;
            writeString(out, member.first, shortEscapes);
            out += ':';
            writeValue(out, member.second, shortEscapes);
        }
        out += '}';
        break;
    }
    case TJson::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            writeValue(out, element, shortEscapes);
        }
        out += ']';
        break;
    }
    case TJson::value_t::string:
        writeString(out, value.get_ref<const std::string&>(), shortEscapes);
        break;
    case TJson::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case TJson::value_t::number_integer:
        out += std::to_string(value.get<TJson::number_integer_t>());
        break;
    case TJson::value_t::number_unsigned:
        out += std::to_string(value.get<TJson::number_unsigned_t>());
        break;
    case TJson::value_t::number_float:
        writeDouble(out, value.get<double>());
        break;
    case TJson::value_t::null:
    case TJson::value_t::binary:
    case TJson::value_t::discarded:
        out += "null";
        break;
    }
}

// ---------------------------------------------------------------------------
// Typed reads

std::string keyName(std::string_view key) { return "key \"" + std::string(key) + "\""; }

// A short rendering of an offending value for messages.
std::string shown(const TJson& value) {
    std::string text = write(value);
    constexpr size_t kLimit = 60;
    if (text.size() > kLimit) text = text.substr(0, kLimit) + "...";
    return text;
}

[[noreturn]] void failConversion(const TJson& value, std::string_view what, std::string_view wanted) {
    throw EJsonReadError(std::string(what) + ": " + shown(value) + " is not " + std::string(wanted));
}

void requireObject(const TJson& object, std::string_view key) {
    if (!object.is_object())
        throw EJsonReadError("reading " + keyName(key) + ": the value read from is not a JSON object");
}

template <typename Int>
Int integerFromNumber(const TJson& value, std::string_view what, std::string_view wanted) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<TJson::number_unsigned_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<Int>::max())) failConversion(value, what, wanted);
        return static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
        const auto v = value.get<TJson::number_integer_t>();
        if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
            failConversion(value, what, wanted);
        return static_cast<Int>(v);
    }
    // A JSON number with a fraction part of zero ("12.0") is still a whole number.
    const double d = value.get<double>();
    if (!std::isfinite(d) || d != std::trunc(d) || d < static_cast<double>(std::numeric_limits<Int>::min()) ||
        d >= -static_cast<double>(std::numeric_limits<Int>::min()))
        failConversion(value, what, wanted);
    return static_cast<Int>(d);
}

template <typename Int>
Int toInteger(const TJson& value, std::string_view what, std::string_view wanted) {
    if (value.is_string()) {
        const auto v = numtext::parseInt(value.get_ref<const std::string&>());
        if (!v || *v < std::numeric_limits<Int>::min() || *v > std::numeric_limits<Int>::max())
            failConversion(value, what, wanted);
        return static_cast<Int>(*v);
    }
    if (value.is_number()) return integerFromNumber<Int>(value, what, wanted);
    failConversion(value, what, wanted);
}

template <typename T, typename Convert>
std::optional<T> readOptional(const TJson& object, std::string_view key, Convert convert) {
    const TJson* member = findMember(object, key);
    if (member == nullptr) return std::nullopt;
    return convert(*member, keyName(key));
}

template <typename T, typename Convert>
bool readInto(const TJson& object, std::string_view key, T& field, Convert convert) {
    const TJson* member = findMember(object, key);
    if (member == nullptr) return false;
    field = convert(*member, keyName(key));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

namespace {

std::string_view withoutByteOrderMark(std::string_view text) {
    static constexpr std::string_view kBom = "\xEF\xBB\xBF";
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
    return text;
}

// The event parser's reading, which decides every text the fast path does not take.
std::optional<TJson> parseByEvents(std::string_view text, std::string* errorText) {
    FirstKeyWinsBuilder builder;
    bool ok = false;
    try {
        ok = TJson::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& ex) {
        // Errors arrive through parse_error; this only guards against allocation failures.
        builder.Error = ex.what();
        ok = false;
    }
    if (!ok) {
        if (errorText != nullptr) *errorText = builder.Error.empty() ? "invalid JSON text" : builder.Error;
        return std::nullopt;
    }
    return std::move(builder.Root);
}

} // namespace

std::optional<TJson> parse(std::string_view text, std::string* errorText) {
    text = withoutByteOrderMark(text);
    try {
        if (std::optional<TJson> fast = parseFast(text)) return fast;
    } catch (const std::exception&) {
        // Out of memory on the fast path: the event parser tries and reports.
    }
    return parseByEvents(text, errorText);
}

// The deferred elements are built from simdjson's index of the text, which
// stays while the caller takes them.
struct TDeferredArrayText::FastIndex {
    simdjson::dom::parser Parser;
    std::vector<simdjson::dom::element> Elements;
    std::vector<bool> Taken;
    FastBuilder Builder;
};

TDeferredArrayText::TDeferredArrayText() = default;
TDeferredArrayText::~TDeferredArrayText() = default;

static_assert(TDeferredArrayText::kReadAheadBytes >= simdjson::SIMDJSON_PADDING);

std::unique_ptr<TDeferredArrayText> TDeferredArrayText::parse(std::string_view text, std::string_view deferredKey,
                                                              std::string* errorText, std::size_t readableAfter) {
    text = withoutByteOrderMark(text);
    std::unique_ptr<TDeferredArrayText> doc(new TDeferredArrayText());
    // The fast path only for text the builder takes whole, checked before
    // anything is handed out, so no element is ever read two ways.
    try {
        if (!needsEventParser(text)) {
            auto fast = std::make_unique<FastIndex>();
            simdjson::dom::element root;
            const bool inPlace = readableAfter >= kReadAheadBytes;
            if (fast->Parser.parse(text.data(), text.size(), !inPlace).get(root) == simdjson::SUCCESS &&
                FastBuilder::fits(root, 0)) {
                const bool built =
                    root.type() == simdjson::dom::element_type::OBJECT
                        ? fast->Builder.buildObject(root.get_object().value_unsafe(), doc->FRoot, 0, deferredKey,
                                                    &fast->Elements)
                        : fast->Builder.build(root, doc->FRoot, 0);
                if (built) {
                    fast->Taken.assign(fast->Elements.size(), false);
                    doc->FFast = std::move(fast);
                    return doc;
                }
            }
        }
    } catch (const std::exception&) {
        // Out of memory on the fast path: the event parser tries and reports.
    }
    std::optional<TJson> whole = parseByEvents(text, errorText);
    if (!whole) return nullptr;
    doc->FRoot = std::move(*whole);
    if (doc->FRoot.is_object()) {
        auto& members = static_cast<TJson::object_t::Container&>(doc->FRoot.get_ref<TJson::object_t&>());
        for (auto& member : members) {
            if (member.first != deferredKey) continue;
            if (member.second.is_array()) {
                doc->FBuilt = std::move(member.second.get_ref<TJson::array_t&>());
                member.second = TJson::array();
            }
            break;
        }
    }
    return doc;
}

std::size_t TDeferredArrayText::deferredSize() const { return FFast ? FFast->Elements.size() : FBuilt.size(); }

TJson TDeferredArrayText::takeDeferred(std::size_t i) {
    if (!FFast) return i < FBuilt.size() ? std::exchange(FBuilt[i], TJson()) : TJson();
    if (i >= FFast->Elements.size() || FFast->Taken[i]) return TJson();
    FFast->Taken[i] = true;
    TJson value;
    // Root object, array, element: the element's depth is 2.
    if (!FFast->Builder.build(FFast->Elements[i], value, 2))
        throw std::runtime_error("a deferred element could not be built");  // fits() ruled this out
    return value;
}

void TDeferredArrayText::takeAllDeferred(unsigned threads, const std::function<void(std::size_t, TJson&&)>& each) {
    if (!FFast) {
        for (std::size_t i = 0; i < FBuilt.size(); ++i) each(i, std::exchange(FBuilt[i], TJson()));
        return;
    }
    // Which elements are still to be built is settled before any thread starts.
    const std::size_t n = FFast->Elements.size();
    std::vector<bool> wasTaken = std::exchange(FFast->Taken, std::vector<bool>(n, true));
    // Threads take runs of consecutive elements as they come free, so one
    // that runs slower (its memory is fresh, or the machine busy) takes fewer.
    constexpr std::size_t kRun = 32;
    const std::size_t runs = std::max<std::size_t>(1, std::min<std::size_t>(threads, (n + kRun - 1) / kRun));
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> failures(runs);
    auto buildRun = [&](std::size_t run) {
        try {
            FastBuilder builder;
            for (std::size_t from = next.fetch_add(kRun); from < n; from = next.fetch_add(kRun))
                for (std::size_t i = from, to = std::min(n, from + kRun); i < to; ++i) {
                    TJson value;
                    // Root object, array, element: the element's depth is 2.
                    if (!wasTaken[i] && !builder.build(FFast->Elements[i], value, 2))
                        throw std::runtime_error("a deferred element could not be built");  // fits() ruled this out
                    each(i, std::move(value));
                }
        } catch (...) {
            failures[run] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (std::size_t run = 1; run < runs; ++run) helpers.emplace_back(buildRun, run);
    } catch (const std::system_error&) {
        // No thread to be had: those started and this one take every run.
    }
    buildRun(0);
    for (std::thread& t : helpers) t.join();
    for (const std::exception_ptr& e : failures)
        if (e) std::rethrow_exception(e);
}

std::string write(const TJson& value, WriteOptions options) {
    std::string out;
    if (options.byteOrderMark) out += "\xEF\xBB\xBF";
    writeValue(out, value, options.shortControlEscapes);
    if (options.finalLineFeed) out += '\n';
    return out;
}

std::string valueToText(const TJson& value, std::string_view what) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number() || value.is_boolean()) return write(value);
    failConversion(value, what, "a text");
}

int32_t valueToInt(const TJson& value, std::string_view what) { return toInteger<int32_t>(value, what, "an integer"); }

int64_t valueToInt64(const TJson& value, std::string_view what) { return toInteger<int64_t>(value, what, "an integer"); }

double valueToDouble(const TJson& value, std::string_view what) {
    if (value.is_string()) {
        if (auto v = numtext::parseDouble(value.get_ref<const std::string&>())) return *v;
    } else if (value.is_number()) {
        const double d = value.get<double>();
        if (std::isfinite(d)) return d;
    }
    failConversion(value, what, "a number");
}

float valueToFloat(const TJson& value, std::string_view what) {
    const double d = valueToDouble(value, what);
    if (std::fabs(d) > static_cast<double>(FLT_MAX)) failConversion(value, what, "a number within the single range");
    return static_cast<float>(d);
}

bool valueToBool(const TJson& value, std::string_view what) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_string()) {
        if (auto v = numtext::parseBool(value.get_ref<const std::string&>())) return *v;
    } else if (value.is_number()) {
        return value.get<double>() != 0.0;
    }
    failConversion(value, what, "a Boolean");
}

TAlphaColor valueToAlphaColor(const TJson& value, std::string_view what) {
    if (value.is_string()) {
        if (auto c = textToAlphaColor(value.get_ref<const std::string&>())) return *c;
    } else if (value.is_number_integer() || value.is_number_unsigned()) {
        if (auto c = textToAlphaColor(write(value))) return *c;
    }
    failConversion(value, what, "a colour");
}

TGUID valueToGUID(const TJson& value, std::string_view what) {
    if (value.is_string()) {
        if (auto g = textToGUID(value.get_ref<const std::string&>())) return *g;
    }
    failConversion(value, what, "a GUID");
}

const TJson* findMember(const TJson& object, std::string_view key) {
    requireObject(object, key);
    const auto& members = static_cast<const TJson::object_t::Container&>(object.get_ref<const TJson::object_t&>());
    // Readers ask for a record's keys mostly in the order the writer put
    // them, so the search starts after the member found last in the same
    // object and wraps round: one compare per key instead of half the
    // record. An object never holds a key twice (the parser keeps the first,
    // the builders write each once), so where the search starts does not
    // change what it finds.
    thread_local const TJson* lastObject = nullptr;
    thread_local std::size_t lastIndex = 0;
    const std::size_t n = members.size();
    const std::size_t start = (lastObject == &object && lastIndex + 1 < n) ? lastIndex + 1 : 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = start + k < n ? start + k : start + k - n;
        if (members[i].first == key) {
            lastObject = &object;
            lastIndex = i;
            return &members[i].second;
        }
    }
    return nullptr;
}

const TJson& requireMember(const TJson& object, std::string_view key) {
    const TJson* member = findMember(object, key);
    if (member == nullptr) throw EJsonReadError(keyName(key) + " is missing");
    return *member;
}

std::string readText(const TJson& o, std::string_view key) { return valueToText(requireMember(o, key), keyName(key)); }
int32_t readInt(const TJson& o, std::string_view key) { return valueToInt(requireMember(o, key), keyName(key)); }
int64_t readInt64(const TJson& o, std::string_view key) { return valueToInt64(requireMember(o, key), keyName(key)); }
float readFloat(const TJson& o, std::string_view key) { return valueToFloat(requireMember(o, key), keyName(key)); }
double readDouble(const TJson& o, std::string_view key) { return valueToDouble(requireMember(o, key), keyName(key)); }
bool readBool(const TJson& o, std::string_view key) { return valueToBool(requireMember(o, key), keyName(key)); }
TAlphaColor readAlphaColor(const TJson& o, std::string_view key) {
    return valueToAlphaColor(requireMember(o, key), keyName(key));
}
TGUID readGUID(const TJson& o, std::string_view key) { return valueToGUID(requireMember(o, key), keyName(key)); }

std::optional<std::string> readOptionalText(const TJson& o, std::string_view key) {
    return readOptional<std::string>(o, key, valueToText);
}
std::optional<int32_t> readOptionalInt(const TJson& o, std::string_view key) {
    return readOptional<int32_t>(o, key, valueToInt);
}
std::optional<int64_t> readOptionalInt64(const TJson& o, std::string_view key) {
    return readOptional<int64_t>(o, key, valueToInt64);
}
std::optional<float> readOptionalFloat(const TJson& o, std::string_view key) {
    return readOptional<float>(o, key, valueToFloat);
}
std::optional<double> readOptionalDouble(const TJson& o, std::string_view key) {
    return readOptional<double>(o, key, valueToDouble);
}
std::optional<bool> readOptionalBool(const TJson& o, std::string_view key) {
    return readOptional<bool>(o, key, valueToBool);
}
std::optional<TAlphaColor> readOptionalAlphaColor(const TJson& o, std::string_view key) {
    return readOptional<TAlphaColor>(o, key, valueToAlphaColor);
}
std::optional<TGUID> readOptionalGUID(const TJson& o, std::string_view key) {
    return readOptional<TGUID>(o, key, valueToGUID);
}

bool readIfPresent(const TJson& o, std::string_view key, std::string& field) { return readInto(o, key, field, valueToText); }
bool readIfPresent(const TJson& o, std::string_view key, int32_t& field) { return readInto(o, key, field, valueToInt); }
bool readIfPresent(const TJson& o, std::string_view key, int64_t& field) { return readInto(o, key, field, valueToInt64); }
bool readIfPresent(const TJson& o, std::string_view key, float& field) { return readInto(o, key, field, valueToFloat); }
bool readIfPresent(const TJson& o, std::string_view key, double& field) { return readInto(o, key, field, valueToDouble); }
bool readIfPresent(const TJson& o, std::string_view key, bool& field) { return readInto(o, key, field, valueToBool); }
bool readIfPresent(const TJson& o, std::string_view key, TGUID& field) { return readInto(o, key, field, valueToGUID); }

// ---------------------------------------------------------------------------
// Writing piece by piece

void appendString(std::string& out, std::string_view text) { writeString(out, text, true); }

TJsonTextWriter& TJsonTextWriter::integer(int64_t value) {
    separate();
    char buf[24];
    FOut.append(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
    return *this;
}

TJsonTextWriter& TJsonTextWriter::value(const TJson& value) {
    separate();
    writeValue(FOut, value, true);
    return *this;
}

} // namespace jsonio
