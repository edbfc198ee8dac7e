#include "platform/NumberText.h"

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

std::string formatFloat(float value) {
    std::string s = formatGeneral(static_cast<double>(value), 17);
    if (std::isfinite(value) && s.find('.') == std::string::npos && s.find('E') == std::string::npos) s += ".0";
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
