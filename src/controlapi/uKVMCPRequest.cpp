#include "controlapi/uKVMCPRequest.h"

#include <cmath>
#include <limits>

namespace mcpreq {

namespace {

std::string quoted(std::string_view key) {
    std::string s(1, '"');
    s.append(key);
    s += '"';
    return s;
}

[[noreturn]] void fail(const std::string& text) { throw EMCPRequestError(text); }

double numberValue(const TJson& aValue, std::string_view aWhat) {
    if (!aValue.is_number()) fail(std::string(aWhat) + " must be a number");
    return aValue.get<double>();
}

} // namespace

std::optional<TJson> parseObject(const std::string& aBody) {
    std::optional<TJson> value = jsonio::parse(aBody);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

const TJson* member(const TJson& aObject, std::string_view aKey) {
    if (!aObject.is_object()) return nullptr;
    const auto it = aObject.find(std::string(aKey));
    return it == aObject.end() ? nullptr : &*it;
}

bool hasNumber(const TJson& aObject, std::string_view aKey) {
    const TJson* m = member(aObject, aKey);
    return m && m->is_number();
}

float numberAsFloat(const TJson& aValue, std::string_view aWhat) {
    const double d = numberValue(aValue, aWhat);
    // A coordinate beyond the single's range would become infinite and spoil
    // every later computation on the shape.
    const auto f = static_cast<float>(d);
    if (!std::isfinite(d) || !std::isfinite(f)) fail(std::string(aWhat) + " is out of range");
    return f;
}

int numberAsInt(const TJson& aValue, std::string_view aWhat) {
    if (aValue.is_number_integer()) {
        if (aValue.is_number_unsigned()) {
            const auto u = aValue.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                fail(std::string(aWhat) + " is out of range");
            return static_cast<int>(u);
        }
        const auto i = aValue.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            fail(std::string(aWhat) + " is out of range");
        return static_cast<int>(i);
    }
    const double d = numberValue(aValue, aWhat);
    if (d != std::trunc(d)) fail(std::string(aWhat) + " must be an integer");
    if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        fail(std::string(aWhat) + " is out of range");
    return static_cast<int>(d);
}

float requireFloat(const TJson& aObject, std::string_view aKey) {
    const TJson* m = member(aObject, aKey);
    if (!m) fail("member " + quoted(aKey) + " is required");
    return numberAsFloat(*m, "member " + quoted(aKey));
}

double requireDouble(const TJson& aObject, std::string_view aKey) {
    const TJson* m = member(aObject, aKey);
    if (!m) fail("member " + quoted(aKey) + " is required");
    const double d = numberValue(*m, "member " + quoted(aKey));
    if (!std::isfinite(static_cast<float>(d))) fail("member " + quoted(aKey) + " is out of range");
    return d;
}

TPointF requirePoint(const TJson& aValue, std::string_view aWhat) {
    if (!aValue.is_object()) fail(std::string(aWhat) + " must be an object with \"x\" and \"y\"");
    const TJson* x = member(aValue, "x");
    const TJson* y = member(aValue, "y");
    if (!x || !y) fail(std::string(aWhat) + " must be an object with \"x\" and \"y\"");
    return {mmValue(*x, std::string(aWhat) + ".x"), mmValue(*y, std::string(aWhat) + ".y")};
}

double withinDrawing(double aValue, std::string_view aWhat) {
    if (!(std::fabs(aValue) <= kMCPDrawingLimitMm))
        fail(std::string(aWhat) + " lies beyond the drawing's limits of " + std::to_string(int(kMCPDrawingLimitMm)) +
             " mm either way");
    return aValue;
}

float mmValue(const TJson& aValue, std::string_view aWhat) {
    return static_cast<float>(withinDrawing(numberAsFloat(aValue, aWhat), aWhat));
}

float requireMm(const TJson& aObject, std::string_view aKey) {
    return static_cast<float>(withinDrawing(requireFloat(aObject, aKey), "member " + quoted(aKey)));
}

float optionalMm(const TJson& aObject, std::string_view aKey, float aDefault) {
    const TJson* m = member(aObject, aKey);
    return m ? mmValue(*m, "member " + quoted(aKey)) : aDefault;
}

float optionalFloat(const TJson& aObject, std::string_view aKey, float aDefault) {
    const TJson* m = member(aObject, aKey);
    return m ? numberAsFloat(*m, "member " + quoted(aKey)) : aDefault;
}

std::string optionalString(const TJson& aObject, std::string_view aKey, std::string_view aDefault) {
    const TJson* m = member(aObject, aKey);
    if (!m) return std::string(aDefault);
    if (!m->is_string()) fail("member " + quoted(aKey) + " must be a string");
    return m->get<std::string>();
}

} // namespace mcpreq
