// GUIDs as shapes, catalog entries and repository parts carry them: a 128-bit
// value, new random ones, the empty GUID, and the braced text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" the files store.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TGUID {
public:
    // The 16 bytes in the order their hexadecimal digits appear in the text.
    using Bytes = std::array<uint8_t, 16>;

    // The empty GUID (all zero).
    constexpr TGUID() = default;
    constexpr explicit TGUID(const Bytes& bytes) : FBytes(bytes) {}

    static constexpr TGUID empty() { return TGUID(); }

    constexpr const Bytes& bytes() const { return FBytes; }
    constexpr bool isEmpty() const {
        for (uint8_t b : FBytes)
            if (b != 0) return false;
        return true;
    }

    // "{" 8-4-4-4-12 upper-case hexadecimal digits "}", 38 characters.
    std::string toString() const;

    friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
    friend constexpr auto operator<=>(const TGUID&, const TGUID&) = default;

private:
    Bytes FBytes{};
};

// A new random (version 4) GUID.
TGUID newGUID();

// Same as TGUID::toString.
inline std::string guidToText(const TGUID& guid) { return guid.toString(); }

// Reads only the braced 38-character form, hexadecimal digits in either case;
// anything else (no braces, blanks, other lengths or separators) gives no value.
std::optional<TGUID> textToGUID(std::string_view text);

template <>
struct std::hash<TGUID> {
    size_t operator()(const TGUID& guid) const noexcept {
        // FNV-1a over the bytes: GUIDs are random already, this only folds them.
        uint64_t h = 14695981039346656037ull;
        for (uint8_t b : guid.bytes()) {
            h ^= b;
            h *= 1099511628211ull;
        }
        return static_cast<size_t>(h);
    }
};
