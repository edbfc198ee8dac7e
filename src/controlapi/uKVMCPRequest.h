// Reading the members of a request body for the HTTP control interface: the
// body as one JSON object, and required numbers, integers and points whose
// absence or wrong JSON type fails the request (EMCPRequestError, status 500).
// Numbers must be JSON numbers (text that looks like a number is refused);
// integers JSON numbers with integral values; coordinates must fit a single,
// and the coordinates and sizes of what a request draws the drawing's limits.
#pragma once

#include "controlapi/uKVMCPDispatcher.h"

#include <optional>
#include <string>
#include <string_view>

// The drawing's limits for what a request draws: every coordinate and every
// size (radius, length, distance) in millimetres within this either way,
// as an imported drawing is held to 10 m. Far beyond them an outline takes
// hundreds of thousands of points that every later request walks.
inline constexpr double kMCPDrawingLimitMm = 10000.0;

namespace mcpreq {

// The body as a JSON object; none for an empty body, text that is not JSON,
// or any other JSON value.
std::optional<TJson> parseObject(const std::string& aBody);

// The member, or nullptr when absent (the value must be an object).
const TJson* member(const TJson& aObject, std::string_view aKey);
// The member is present and a JSON number.
bool hasNumber(const TJson& aObject, std::string_view aKey);

// A JSON number as a single; raises when it is not a number or lies beyond
// the single's range. aWhat names the value in the message.
float numberAsFloat(const TJson& aValue, std::string_view aWhat);
// A JSON number with an integral value within the 32-bit range.
int numberAsInt(const TJson& aValue, std::string_view aWhat);
// The required member as a single / as double.
float requireFloat(const TJson& aObject, std::string_view aKey);
double requireDouble(const TJson& aObject, std::string_view aKey);
// An object {"x": number, "y": number}, a point of the drawing (within its limits).
TPointF requirePoint(const TJson& aValue, std::string_view aWhat);
// A coordinate or size within the drawing's limits; raises naming aWhat otherwise.
double withinDrawing(double aValue, std::string_view aWhat);
// The JSON number / the required member as a coordinate or size within the drawing's limits.
float mmValue(const TJson& aValue, std::string_view aWhat);
float requireMm(const TJson& aObject, std::string_view aKey);
// The optional member as a coordinate or size within the drawing's limits, aDefault when absent.
float optionalMm(const TJson& aObject, std::string_view aKey, float aDefault);
// The optional member as a single, aDefault when absent; a present value of
// another type raises.
float optionalFloat(const TJson& aObject, std::string_view aKey, float aDefault);
// The optional member as text, aDefault when absent; a present value that is
// not a JSON string raises.
std::string optionalString(const TJson& aObject, std::string_view aKey, std::string_view aDefault);

} // namespace mcpreq
