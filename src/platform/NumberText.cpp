#include "platform/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace numtext {

namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

} // namespace

std::string formatGeneral(double value, int digits) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0.0) return "0";

    // Scientific text gives the rounded significant digits and the exponent;
    // everything is assembled on the stack since saving a project formats
    // hundreds of thousands of numbers.
    char sci[64];
    const auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, digits - 1);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    char sig[40];
    int nsig = 0;
    while (p < res.ptr && *p != 'e') {
        if (*p != '.') sig[nsig++] = *p;
        ++p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), res.ptr, exponent);
    while (nsig > 1 && sig[nsig - 1] == '0') --nsig;

    char out[64];
    int n = 0;
    if (negative) out[n++] = '-';
    if (exponent >= -4 && exponent < digits) {
        if (exponent >= 0) {
            const int whole = exponent + 1;
            for (int i = 0; i < whole; ++i) out[n++] = i < nsig ? sig[i] : '0';
            if (nsig > whole) {
                out[n++] = '.';
                for (int i = whole; i < nsig; ++i) out[n++] = sig[i];
            }
        } else {
            out[n++] = '0';
            out[n++] = '.';
            for (int i = 0; i < -exponent - 1; ++i) out[n++] = '0';
            for (int i = 0; i < nsig; ++i) out[n++] = sig[i];
        }
    } else {
        out[n++] = sig[0];
        if (nsig > 1) {
            out[n++] = '.';
            for (int i = 1; i < nsig; ++i) out[n++] = sig[i];
        }
        out[n++] = 'E';
        n = int(std::to_chars(out + n, out + sizeof out, exponent).ptr - out);
    }
    return std::string(out, n);
}

namespace {

using u128 = unsigned __int128;

constexpr uint64_t kTenTo16 = 10000000000000000ull;
constexpr uint64_t kTenTo17 = 100000000000000000ull;

// 10^0 to 10^38, every power of ten below 2^128.
constexpr auto kPowersOfTen = [] {
    std::array<u128, 39> t{};
    t[0] = 1;
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10u;
    return t;
}();

constexpr auto kPowersOfTenDouble = [] {
    std::array<double, 23> t{};
    t[0] = 1.0;
    for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10.0;
    return t;
}();

// The 17 significant digits of a positive finite single widened to double,
// exactly rounded (ties to even, as the general formatter's conversion
// rounds), and the decimal exponent of the first digit. The single is
// m * 2^e with m below 2^24, so m * 10^p / 2^-e is exact in 128 bits while
// p <= 31 and the shift stays below 128: every magnitude from about 1E-15
// to 2^127. False outside it (the caller takes the general formatter).
bool float17Digits(float value, uint64_t& digits, int& exponent) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 23) & 0xFFu);
    uint32_t m = bits & 0x7FFFFFu;
    int e = -149;
    if (biased != 0) {
        m |= 0x800000u;
        e = biased - 150;
    }
    if (m == 0) return false;
    // floor(log10(value)) from the binary exponent (log10(2) as 78913 / 2^18);
    // it may be one low, which the digit count below corrects.
    const int binary = e + 31 - __builtin_clz(m);
    int k = binary >= 0 ? (binary * 78913) >> 18 : -((-binary * 78913 + (1 << 18) - 1) >> 18);
    // One low about a third of the time; a look at the next power of ten
    // (exact as a double from 1E0 to 1E22) saves that retry where it can.
    if (k >= -1 && k < 22 && static_cast<double>(value) >= kPowersOfTenDouble[static_cast<std::size_t>(k + 1)]) ++k;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int p = 16 - k;
        u128 q = 0;
        bool up = false;
        if (p >= 0) {
            if (p > 31) return false;
            const u128 scaled = static_cast<u128>(m) * kPowersOfTen[static_cast<std::size_t>(p)];
            if (e >= 0) {
                if (e > 60) return false;
                q = scaled << e;
            } else {
                const int shift = -e;
                if (shift >= 127) return false;
                q = scaled >> shift;
                const u128 rest = scaled - (q << shift);
                const u128 half = static_cast<u128>(1) << (shift - 1);
                up = rest > half || (rest == half && (q & 1u));
            }
        } else {
            if (e < 0 || e > 103 || -p >= static_cast<int>(kPowersOfTen.size())) return false;
            const u128 whole = static_cast<u128>(m) << e;
            const u128 divisor = kPowersOfTen[static_cast<std::size_t>(-p)];
            q = whole / divisor;
            const u128 rest = whole - q * divisor;
            up = 2 * rest > divisor || (2 * rest == divisor && (q & 1u));
        }
        if (up) ++q;
        if (q >= kTenTo17) {
            ++k;
            continue;
        }
        if (q < kTenTo16) {
            --k;
            continue;
        }
        digits = static_cast<uint64_t>(q);
        exponent = k;
        return true;
    }
    return false;
}

// The last Count decimal digits of v, with leading zeros, two at a time.
template <int Count>
void writeDigits(char* at, uint32_t v) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    int i = Count;
    for (int p = 0; p < Count / 2; ++p) {
        const uint32_t pair = v % 100u;
        v /= 100u;
        i -= 2;
        std::memcpy(at + i, kPairs + 2 * pair, 2);
    }
    if (Count % 2 == 1) at[0] = static_cast<char>('0' + v % 10u);
}

void appendFloatGeneral(std::string& out, float value) {
    const std::string s = formatGeneral(static_cast<double>(value), 17);
    out += s;
    if (std::isfinite(value) && s.find('.') == std::string::npos && s.find('E') == std::string::npos) out += ".0";
}

} // namespace

void appendFloat(std::string& out, float value) {
    uint64_t n = 0;
    int exponent = 0;
    if (!std::isfinite(value) || value == 0.0f || !float17Digits(std::fabs(value), n, exponent)) {
        appendFloatGeneral(out, value);
        return;
    }
    char sig[17];
    writeDigits<9>(sig, static_cast<uint32_t>(n / 100000000u));
    writeDigits<8>(sig + 9, static_cast<uint32_t>(n % 100000000u));
    int nsig = 17;
    while (nsig > 1 && sig[nsig - 1] == '0') --nsig;
    // The layout of formatGeneral with 17 digits, and formatFloat's ".0".
    char text[48];
    int len = 0;
    if (value < 0.0f) text[len++] = '-';
    const auto copy = [&](const char* from, int count) {
        std::memcpy(text + len, from, static_cast<std::size_t>(count));
        len += count;
    };
    if (exponent >= 0 && exponent < 17) {
        const int whole = exponent + 1;
        if (nsig > whole) {
            copy(sig, whole);
            text[len++] = '.';
            copy(sig + whole, nsig - whole);
        } else {
            copy(sig, nsig);
            std::memset(text + len, '0', static_cast<std::size_t>(whole - nsig));
            len += whole - nsig;
            copy(".0", 2);
        }
    } else if (exponent < 0 && exponent >= -4) {
        copy("0.000", 1 - exponent);
        copy(sig, nsig);
    } else {
        // The "E" form takes no ".0".
        text[len++] = sig[0];
        if (nsig > 1) {
            text[len++] = '.';
            copy(sig + 1, nsig - 1);
        }
        text[len++] = 'E';
        len = static_cast<int>(std::to_chars(text + len, text + sizeof text, exponent).ptr - text);
    }
    out.append(text, static_cast<std::size_t>(len));
}

std::string formatFloat(float value) {
    std::string s;
    appendFloat(s, value);
    return s;
}

std::string formatFloat15(double value) { return formatGeneral(value, 15); }

std::string formatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return formatGeneral(value, 15);
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return formatGeneral(value, 15);
    std::string s(buf, res.ptr);
    // "-0.00" reads badly and means zero.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string formatInt(int64_t value) { return std::to_string(value); }

std::optional<double> parseDouble(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // from_chars would accept "inf" and "nan"; numbers in our files never are.
    const char c0 = text.front() == '-' && text.size() > 1 ? text[1] : text.front();
    if (!(std::isdigit(static_cast<unsigned char>(c0)) || c0 == '.')) return std::nullopt;
    double v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<float> parseFloat(std::string_view text) {
    auto d = parseDouble(text);
    if (!d) return std::nullopt;
    return static_cast<float>(*d);
}

std::optional<int64_t> parseInt(std::string_view text) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int64_t v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<bool> parseBool(std::string_view text) {
    text = trimBlanks(text);
    auto equalsNoCase = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
        return true;
    };
    if (equalsNoCase(text, "true")) return true;
    if (equalsNoCase(text, "false")) return false;
    if (auto d = parseDouble(text)) return *d != 0.0;
    return std::nullopt;
}

} // namespace numtext

namespace rounding {

int64_t roundTiesToEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

int64_t roundHalfAwayFromZero(double value) { return static_cast<int64_t>(std::round(value)); }

} // namespace rounding
