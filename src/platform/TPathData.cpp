/*
 * Keeps vector outlines as a flat list of tagged points and builds, measures, transforms, flattens
 * and converts them. A curve is three consecutive CurveTo entries after the current point, and the
 * flattening and export loops take them three at a time. The editing methods call changed() before
 * touching the points, while FFigureStartIndex remembers the latest move so that a close can
 * return to it. SVG text goes through a reader that computes in double precision and feeds the
 * same moveTo, lineTo, curveTo and closePath calls. Angles and arcs are likewise computed in
 * double and rounded to single when a point is stored.
 */
#include "platform/TPathData.h"

#include "platform/NumberText.h"
#include "platform/Tolerances.h"

#include <QPainterPath>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace {

constexpr double kPi = std::numbers::pi;

TPointF toSingle(double x, double y) { return {static_cast<float>(x), static_cast<float>(y)}; }

// Working point for calculations; results go through toSingle before they are stored in a path.
struct DPoint {
    double X = 0.0;
    double Y = 0.0;
};

DPoint widen(TPointF p) { return {p.X, p.Y}; }

// Cubic Bézier point in double precision.
DPoint bezierPoint(const DPoint& p0, const DPoint& p1, const DPoint& p2, const DPoint& p3, double t) {
    // The four weights add up to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    const double u = 1.0 - t;
    const double b0 = u * u * u;
    const double b1 = 3.0 * u * u * t;
    const double b2 = 3.0 * u * t * t;
    const double b3 = t * t * t;
    return {b0 * p0.X + b1 * p1.X + b2 * p2.X + b3 * p3.X, b0 * p0.Y + b1 * p1.Y + b2 * p2.Y + b3 * p3.Y};
}

// Sine and cosine of an angle in degrees, exact at multiples of 90 degrees so
// quarter points of arcs land exactly on the axes.
void sinCosDegrees(double degrees, double& s, double& c) {
    // No angle at all (never converted to a whole number below): no turn.
    if (!std::isfinite(degrees)) {
        s = 0.0;
        c = 1.0;
        return;
    }
    // Splits the angle into whole quarter turns and a rest of at most 45 degrees either way. 100
    // degrees is one quarter plus 10, so the sine is cos 10 and the cosine is -sin 10. At 90 the
    // rest is exactly 0 and the sine exactly 1.
    const double quadrant = std::nearbyint(degrees / 90.0);
    const double rest = (degrees - quadrant * 90.0) * (kPi / 180.0);
    const double sr = std::sin(rest);
    const double cr = std::cos(rest);
    // fmod comes before the cast so that a huge angle still fits a long long. The second modulo
    // below lifts negative quarters: -1 becomes 3, giving sine -1 and cosine 0 for -90 degrees.
    const long long q = static_cast<long long>(std::fmod(quadrant, 4.0));
    switch ((q % 4 + 4) % 4) {
    case 0: s = sr; c = cr; break;
    case 1: s = cr; c = -sr; break;
    case 2: s = -sr; c = -cr; break;
    default: s = -cr; c = sr; break;
    }
}

// Number of lines a cubic of the measured length becomes at tolerance f.
int flattenLineCount(double measuredLength, double f) {
    // The order of the tests protects the integer cast: not-a-number yields 0 lines, and anything
    // at or above the limit, infinity included, yields the limit. Ties go to the even count, so
    // 2.5 gives 2.
    const double q = measuredLength / f;
    if (std::isnan(q)) return 0;
    if (!(q < TPathData::kMaxLinesPerCurve)) return TPathData::kMaxLinesPerCurve;
    return static_cast<int>(rounding::roundTiesToEven(q));
}

// Appends the flattened form of the cubic p0..p3 (p0 is the current point).
void flattenCubic(std::vector<TPathPoint>& out, TPointF p0, TPointF p1, TPointF p2, TPointF p3, double f) {
    const DPoint d0 = widen(p0), d1 = widen(p1), d2 = widen(p2), d3 = widen(p3);
    // The measuring polyline skips t = 5/6: five chords through six points.
    static constexpr double kMeasureT[] = {0.0, 1.0 / 6.0, 2.0 / 6.0, 3.0 / 6.0, 4.0 / 6.0, 1.0};
    // Sums the chords between points already rounded to single, so the line count depends on
    // coordinates as they would be stored, not on the exact curve.
    double length = 0.0;
    TPointF prev = p0;
    for (std::size_t i = 1; i < std::size(kMeasureT); ++i) {
        const DPoint b = bezierPoint(d0, d1, d2, d3, kMeasureT[i]);
        const TPointF cur = toSingle(b.X, b.Y);
        const double dx = double(cur.X) - prev.X;
        const double dy = double(cur.Y) - prev.Y;
        length += std::sqrt(dx * dx + dy * dy);
        prev = cur;
    }
    const int n = flattenLineCount(length, f);
    // Writes n entries in total: the start point again, n - 2 inner points and the end. With n = 4
    // these are p0, t = 1/3, t = 2/3 and p3. Below 3 the curve becomes a single line to p3.
    if (n >= 3) {
        out.push_back({TPathPointKind::LineTo, p0});
        for (int k = 1; k <= n - 2; ++k) {
            const DPoint b = bezierPoint(d0, d1, d2, d3, double(k) / double(n - 1));
            out.push_back({TPathPointKind::LineTo, toSingle(b.X, b.Y)});
        }
    }
    // The end is copied rather than computed at t = 1, so the next segment joins it exactly.
    out.push_back({TPathPointKind::LineTo, p3});
}

void appendCoordinate(std::string& out, float v) { out += numtext::formatFloat15(static_cast<double>(v)); }

void appendPair(std::string& out, TPointF p) {
    appendCoordinate(out, p.X);
    out += ',';
    appendCoordinate(out, p.Y);
}

// ---------------------------------------------------------------------------
// SVG path text reader. Positions are tracked in double precision so relative
// commands do not pile up single-precision rounding; points are stored rounded.

class SvgPathReader {
public:
    // Keeps a view of the text, not a copy, so the characters must stay alive until read() has
    // returned.
    explicit SvgPathReader(std::string_view text) : FText(text) {}

    // Handles one command letter with its argument sets per round. Empty or blank text succeeds
    // without adding a point. On failure, segments read so far remain in out, so a caller that
    // needs all or nothing must pass a temporary path.
    bool read(TPathData& out, std::string& error) {
        FOut = &out;
        skipBlanks();
        bool first = true;
        while (FPos < FText.size()) {
            const char cmd = FText[FPos];
            if (!isCommand(cmd)) return fail(error, std::string("command letter expected, found '") + cmd + "'");
            // The rule applies to the first command alone. Later figures may start without a move,
            // for example right after Z, and then continue from the start of the closed figure.
            if (first && cmd != 'M' && cmd != 'm') return fail(error, "path text must start with a move (M or m)");
            first = false;
            ++FPos;
            skipBlanks();
            if (!readCommand(cmd)) return fail(error, FError);
            skipBlanks();
        }
        return true;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isCommand(char c) {
        switch (c) {
        case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v':
        case 'C': case 'c': case 'S': case 's': case 'Q': case 'q': case 'T': case 't':
        case 'A': case 'a': case 'Z': case 'z':
            return true;
        default:
            return false;
        }
    }
    // A sign or point counts as a start even when no digit follows; readNumber makes that check
    // and reports the error.
    bool atNumberStart() const {
        if (FPos >= FText.size()) return false;
        const char c = FText[FPos];
        return isDigit(c) || c == '.' || c == '+' || c == '-';
    }

    // The offset is where reading stopped, so FPos must not be moved between finding the problem
    // and calling this.
    bool fail(std::string& error, const std::string& why) const {
        error = "path text: " + why + " (at offset " + std::to_string(FPos) + ")";
        return false;
    }
    // Returns false so that a caller can record the reason and leave in one statement. read() adds
    // the prefix and offset later.
    bool setError(const std::string& why) {
        FError = why;
        return false;
    }

    void skipBlanks() {
        while (FPos < FText.size() && isBlank(FText[FPos])) ++FPos;
    }
    // Blanks, at most one comma, blanks: the separator between two numbers.
    void skipSeparator() {
        // A separator may be missing altogether: "10-5" reads as 10 and -5, and "1.5.5" as 1.5 and
        // .5, because a number ends at the first character that cannot continue it.
        skipBlanks();
        if (FPos < FText.size() && FText[FPos] == ',') {
            ++FPos;
            skipBlanks();
        }
    }

    // sign? (digits ("." digits?)? | "." digits) exponent?
    bool readNumber(double& value) {
        if (!atNumberStart()) return setError(std::string("number expected after '") + FCommand + "'");
        // The token is delimited by hand first, which fixes the accepted grammar; from_chars then
        // converts exactly these characters.
        const std::size_t start = FPos;
        if (FText[FPos] == '+' || FText[FPos] == '-') ++FPos;
        std::size_t digits = 0;
        while (FPos < FText.size() && isDigit(FText[FPos])) ++FPos, ++digits;
        if (FPos < FText.size() && FText[FPos] == '.') {
            ++FPos;
            while (FPos < FText.size() && isDigit(FText[FPos])) ++FPos, ++digits;
        }
        // Digits on both sides of the point are counted together, so "5." and ".5" pass while "."
        // and "-" fail.
        if (digits == 0) return setError("malformed number");
        if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
            ++FPos;
            if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-')) ++FPos;
            std::size_t expDigits = 0;
            while (FPos < FText.size() && isDigit(FText[FPos])) ++FPos, ++expDigits;
            if (expDigits == 0) return setError("malformed exponent");
        }
        std::string_view token = FText.substr(start, FPos - start);
        // std::from_chars accepts a leading minus but no leading plus.
        if (token.front() == '+') token.remove_prefix(1);
        const auto res = std::from_chars(token.data(), token.data() + token.size(), value);
        // from_chars reports too large and too small with the same code and leaves value
        // unchanged, so underflows() tells them apart and zero is set here, keeping the sign.
        if (res.ec == std::errc::result_out_of_range && underflows(token)) {
            value = token.front() == '-' ? -0.0 : 0.0;
        } else if (res.ec != std::errc() || res.ptr != token.data() + token.size()) {
            return setError("number out of range");
        }
        // Coordinates end up as singles, so a number such as 1e39, which a double can hold, is
        // still refused.
        if (!std::isfinite(static_cast<float>(value))) return setError("number out of range");
        return true;
    }

    // A well-formed number too small for a double (1e-400) is zero, not an error:
    // its decimal magnitude is below zero.
    static bool underflows(std::string_view token) {
        // Estimates the decimal size of a token that from_chars has already found out of range.
        // For 1e-400 the mantissa counts 1 and the exponent -400, together -399, so it is too
        // small. For 1e400 the sum is 401, so it is too large.
        if (!token.empty() && token.front() == '-') token.remove_prefix(1);
        const std::size_t ePos = token.find_first_of("eE");
        const std::string_view mantissa = token.substr(0, ePos);
        long long exponent = 0;
        if (ePos != std::string_view::npos) {
            std::string_view e = token.substr(ePos + 1);
            // The integer form of from_chars takes no plus sign either.
            if (!e.empty() && e.front() == '+') e.remove_prefix(1);
            if (std::from_chars(e.data(), e.data() + e.size(), exponent).ec != std::errc()) return false;
        }
        const std::size_t point = mantissa.find('.');
        const std::string_view whole = mantissa.substr(0, point);
        const std::size_t firstNonZero = whole.find_first_not_of('0');
        long long magnitude = 0;
        if (firstNonZero != std::string_view::npos) {
            // Counts whole digits from the first non-zero one: "0012.5" gives 2.
            magnitude = static_cast<long long>(whole.size() - firstNonZero);
        } else {
            const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
            const std::size_t leading = fraction.find_first_not_of('0');
            if (leading == std::string_view::npos) return true;  // all zeros
            // Zeros directly after the point count downwards: "0.0005" gives -3.
            magnitude = -static_cast<long long>(leading);
        }
        return magnitude + exponent < 0;
    }

    // Consumes exactly one character, so flags may be written without separators. In "0150,50" the
    // large-arc flag is 0, the sweep flag is 1 and the end point is 50,50.
    bool readFlag(bool& flag) {
        if (FPos >= FText.size() || (FText[FPos] != '0' && FText[FPos] != '1'))
            return setError("arc flag 0 or 1 expected");
        flag = FText[FPos] == '1';
        ++FPos;
        return true;
    }

    // Reads `count` numbers of one argument set; the first follows without a
    // separator of its own (the caller has consumed it).
    bool readNumbers(double* values, int count) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) skipSeparator();
            if (!readNumber(values[i])) return false;
        }
        return true;
    }

    bool readArcArguments(double* v) {
        // rx ry rotation large-arc sweep x y; flags are single characters.
        if (!readNumbers(v, 3)) return false;
        bool large = false, sweep = false;
        skipSeparator();
        if (!readFlag(large)) return false;
        skipSeparator();
        if (!readFlag(sweep)) return false;
        skipSeparator();
        if (!readNumbers(v + 5, 2)) return false;
        // The flags are stored as 1.0 or 0.0 in slots 3 and 4, so that segment() gets arcs in the
        // same array of doubles as the other commands.
        v[3] = large ? 1.0 : 0.0;
        v[4] = sweep ? 1.0 : 0.0;
        return true;
    }

    // After one argument set: true when another set of the same command follows.
    // A comma must be followed by a number.
    bool anotherSetFollows(bool& ok) {
        // Two results are needed: the return value says whether to go on, and ok tells a normal
        // end of the command from a comma with nothing behind it. Without a comma a digit, sign or
        // point is enough, so "L1,2 3,4" holds two lines.
        ok = true;
        skipBlanks();
        if (FPos < FText.size() && FText[FPos] == ',') {
            ++FPos;
            skipBlanks();
            if (!atNumberStart()) {
                ok = setError(std::string("number expected after ',' in '") + FCommand + "'");
                return false;
            }
            return true;
        }
        return atNumberStart();
    }

    // Numbers per argument set. The largest count, 7 for arcs, fixes the size of the array in
    // readCommand.
    static int argumentCount(char upper) {
        switch (upper) {
        case 'M': case 'L': case 'T': return 2;
        case 'H': case 'V': return 1;
        case 'C': return 6;
        case 'S': case 'Q': return 4;
        case 'A': return 7;
        default: return 0;
        }
    }

    // Reads one letter and as many argument sets as follow it. Apart from Z, a command needs at
    // least one complete set. Each set is turned into a segment before the next is read, because
    // relative coordinates depend on the current point it leaves behind.
    bool readCommand(char cmd) {
        FCommand = cmd;
        // Lower-case letters mean coordinates relative to the current point. The letter is raised
        // to upper case so that segment() needs one case for each pair.
        const bool relative = cmd >= 'a' && cmd <= 'z';
        const char upper = relative ? static_cast<char>(cmd - 'a' + 'A') : cmd;
        if (upper == 'Z') {
            FOut->closePath();
            // After a close the pen is back at the start of the figure, and a relative command
            // that follows counts from there.
            FCur = FStart;
            FLastCubicValid = FLastQuadValid = false;
            return true;
        }
        const int n = argumentCount(upper);
        bool firstSet = true;
        while (true) {
            double v[7] = {};
            const bool ok = upper == 'A' ? readArcArguments(v) : readNumbers(v, n);
            if (!ok) return false;
            segment(upper, relative, firstSet, v);
            firstSet = false;
            bool sepOk = true;
            if (!anotherSetFollows(sepOk)) return sepOk;
        }
    }

    // FCur must still be the start of the segment here. The curve cases compute their handles and
    // end first and move FCur afterwards, so the points of one set share the same origin.
    DPoint absolute(bool relative, double x, double y) const {
        return relative ? DPoint{FCur.X + x, FCur.Y + y} : DPoint{x, y};
    }

    // Rounds a copy for storage while the reader's own positions stay in double.
    void emitCubic(const DPoint& c1, const DPoint& c2, const DPoint& end) {
        FOut->curveTo(toSingle(c1.X, c1.Y), toSingle(c2.X, c2.Y), toSingle(end.X, end.Y));
    }

    // Adds one segment from a complete argument set and moves FCur to its end. In "M0,0 10,0
    // 10,10" the first pair starts the figure and the other two become lines, so FStart stays at
    // 0,0.
    void segment(char upper, bool relative, bool firstSet, const double* v) {
        bool cubicCommand = false, quadCommand = false;
        switch (upper) {
        case 'M':
            if (firstSet) {
                FCur = absolute(relative, v[0], v[1]);
                FStart = FCur;
                FOut->moveTo(toSingle(FCur.X, FCur.Y));
            } else {  // further pairs are lines
                FCur = absolute(relative, v[0], v[1]);
                FOut->lineTo(toSingle(FCur.X, FCur.Y));
            }
            break;
        case 'L':
            FCur = absolute(relative, v[0], v[1]);
            FOut->lineTo(toSingle(FCur.X, FCur.Y));
            break;
        case 'H':
            FCur.X = relative ? FCur.X + v[0] : v[0];
            FOut->lineTo(toSingle(FCur.X, FCur.Y));
            break;
        case 'V':
            FCur.Y = relative ? FCur.Y + v[0] : v[0];
            FOut->lineTo(toSingle(FCur.X, FCur.Y));
            break;
        case 'C': {
            const DPoint c1 = absolute(relative, v[0], v[1]);
            const DPoint c2 = absolute(relative, v[2], v[3]);
            const DPoint end = absolute(relative, v[4], v[5]);
            emitCubic(c1, c2, end);
            FLastCubic = c2;
            FCur = end;
            cubicCommand = true;
            break;
        }
        case 'S': {
            // Smooth join: the previous second handle is mirrored through the current point. With
            // the current point at (10,0) and that handle at (8,3), the new first handle is
            // (12,-3). Without a cubic directly before, the current point itself serves.
            const DPoint c1 = FLastCubicValid ? DPoint{2 * FCur.X - FLastCubic.X, 2 * FCur.Y - FLastCubic.Y} : FCur;
            const DPoint c2 = absolute(relative, v[0], v[1]);
            const DPoint end = absolute(relative, v[2], v[3]);
            emitCubic(c1, c2, end);
            FLastCubic = c2;
            FCur = end;
            cubicCommand = true;
            break;
        }
        case 'Q': {
            const DPoint q = absolute(relative, v[0], v[1]);
            const DPoint end = absolute(relative, v[2], v[3]);
            quadratic(q, end);
            quadCommand = true;
            break;
        }
        case 'T': {
            // The control point is mirrored in the same way. quadratic() stores the mirrored
            // point, so a chain of T commands keeps reflecting from one to the next.
            const DPoint q = FLastQuadValid ? DPoint{2 * FCur.X - FLastQuad.X, 2 * FCur.Y - FLastQuad.Y} : FCur;
            const DPoint end = absolute(relative, v[0], v[1]);
            quadratic(q, end);
            quadCommand = true;
            break;
        }
        case 'A': {
            const DPoint end = absolute(relative, v[5], v[6]);
            ellipticArc(v[0], v[1], v[2], v[3] != 0.0, v[4] != 0.0, end);
            // The current point moves to the given end even when ellipticArc added nothing.
            FCur = end;
            break;
        }
        default:
            break;
        }
        // Updated after the switch because S and T read the flags of the previous segment. A line,
        // move or arc clears both, which ends the smooth chain.
        FLastCubicValid = cubicCommand;
        FLastQuadValid = quadCommand;
    }

    // A quadratic is the cubic with handles two thirds of the way to its control point.
    void quadratic(const DPoint& q, const DPoint& end) {
        // On one axis, start 0, control 3 and end 6 give handles at 2 and 4. FCur is still the
        // start here and must not be moved until both handles are computed.
        const DPoint c1{FCur.X + 2.0 / 3.0 * (q.X - FCur.X), FCur.Y + 2.0 / 3.0 * (q.Y - FCur.Y)};
        const DPoint c2{end.X + 2.0 / 3.0 * (q.X - end.X), end.Y + 2.0 / 3.0 * (q.Y - end.Y)};
        emitCubic(c1, c2, end);
        FLastQuad = q;
        FCur = end;
    }

    // Endpoint arc to centre form, then cubics of at most 90 degrees each.
    void ellipticArc(double rx, double ry, double rotationDeg, bool largeArc, bool sweep, const DPoint& end) {
        const DPoint start = FCur;
        if (start.X == end.X && start.Y == end.Y) return;  // no arc between equal points
        // The sign of a radius has no meaning and is dropped. A zero radius gives a straight line
        // instead, which also keeps the divisions below defined.
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        if (rx == 0.0 || ry == 0.0) {
            FOut->lineTo(toSingle(end.X, end.Y));
            return;
        }
        double sinPhi = 0.0, cosPhi = 1.0;
        sinCosDegrees(std::fmod(rotationDeg, 360.0), sinPhi, cosPhi);
        // Moves the problem to the midpoint of the chord and turns it into the ellipse's own axes.
        // There the start is (x1, y1) and the end is (-x1, -y1).
        const double hx = (start.X - end.X) / 2.0;
        const double hy = (start.Y - end.Y) / 2.0;
        const double x1 = cosPhi * hx + sinPhi * hy;
        const double y1 = -sinPhi * hx + cosPhi * hy;
        // Radii too small to reach the end are scaled up by sqrt(lambda),
        // lambda = (x1/rx)^2 + (y1/ry)^2. Written with hypot and the ratio of
        // the radii so that tiny radii (1e-300) neither overflow the squares
        // nor end as infinity times zero.
        if (std::hypot(x1 / rx, y1 / ry) > 1.0) {
            // With both radii 1 and x1, y1 = 3, 4 the two become 5: half the chord is 5 long, so
            // the ellipse just reaches both ends. Both new values are computed from the old radii
            // before either is replaced.
            const double scaledRx = std::hypot(x1, y1 * (rx / ry));
            const double scaledRy = std::hypot(x1 * (ry / rx), y1);
            rx = scaledRx;
            ry = scaledRy;
        }
        const double rx2 = rx * rx, ry2 = ry * ry;
        const double den = rx2 * y1 * y1 + ry2 * x1 * x1;
        double num = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
        // When the radii were just scaled up this is zero in theory, but rounding can leave it
        // slightly negative, and the square root would then not be a number.
        if (num < 0.0) num = 0.0;
        double coef = den > 0.0 ? std::sqrt(num / den) : 0.0;
        // Two ellipses pass through both ends, and the sign picks the centre. From (10,0) to
        // (0,10) with radius 10, sweep on and large arc off, coef is 1 and the centre (0,0). With
        // both flags on, coef is -1 and the centre (10,10).
        if (largeArc == sweep) coef = -coef;
        const double cxp = coef * rx * y1 / ry;
        const double cyp = -coef * ry * x1 / rx;
        const double cx = cosPhi * cxp - sinPhi * cyp + (start.X + end.X) / 2.0;
        const double cy = sinPhi * cxp + cosPhi * cyp + (start.Y + end.Y) / 2.0;

        // Start and end as seen from the centre, scaled to a unit circle. Their cross and dot
        // products give the signed angle between them.
        const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
        const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
        const double theta1 = std::atan2(uy, ux);
        double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        // atan2 gives the shorter way round, between -pi and pi. A full turn is added or taken off
        // when its direction contradicts the sweep flag: in the example with both flags on, -90
        // degrees becomes 270.
        if (!sweep && delta > 0.0) delta -= 2.0 * kPi;
        if (sweep && delta < 0.0) delta += 2.0 * kPi;
        // An arc no single-precision point can describe (radii of wildly
        // different sizes, ends beyond the float range) is drawn as its chord;
        // nothing that is not finite reaches the piece count below.
        const double reach = std::max(std::fabs(cx), std::fabs(cy)) + std::max(rx, ry);
        if (!(std::isfinite(delta) && reach <= double(std::numeric_limits<float>::max()))) {
            FOut->lineTo(toSingle(end.X, end.Y));
            return;
        }

        // The slack is taken off before rounding up, so that an angle a rounding error above a
        // whole number of quarters does not get an extra tiny piece. An angle of pi gives 2
        // pieces, and a very small one still gets 1.
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(delta) / (kPi / 2.0) - kWholeCountSlack)));
        const double step = delta / pieces;
        // Handle length as a factor of the tangent, about 0.5523 for a quarter turn. It has the
        // sign of step, so the handles also point the right way on arcs that run backwards.
        const double k = 4.0 / 3.0 * std::tan(step / 4.0);
        // Point of the turned ellipse at parameter t; the next function is its derivative, used
        // for the handle directions.
        auto at = [&](double t) {
            const double c = std::cos(t), s = std::sin(t);
            return DPoint{cx + rx * cosPhi * c - ry * sinPhi * s, cy + rx * sinPhi * c + ry * cosPhi * s};
        };
        auto tangent = [&](double t) {
            const double c = std::cos(t), s = std::sin(t);
            return DPoint{-rx * cosPhi * s - ry * sinPhi * c, -rx * sinPhi * s + ry * cosPhi * c};
        };
        double t0 = theta1;
        DPoint p0 = start;
        for (int i = 0; i < pieces; ++i) {
            // The last piece takes its angle from the whole sweep and its point from the given
            // end. Errors added up over the steps therefore cannot leave a gap before the next
            // segment.
            const double t1 = (i + 1 == pieces) ? theta1 + delta : t0 + step;
            const DPoint p1 = (i + 1 == pieces) ? end : at(t1);
            const DPoint d0 = tangent(t0), d1 = tangent(t1);
            emitCubic({p0.X + k * d0.X, p0.Y + k * d0.Y}, {p1.X - k * d1.X, p1.Y - k * d1.Y}, p1);
            t0 = t1;
            p0 = p1;
        }
    }

    std::string_view FText;
    // Offset of the next unread character; error messages report it as well.
    std::size_t FPos = 0;
    // Target path, set by read() and not owned.
    TPathData* FOut = nullptr;
    std::string FError;
    char FCommand = ' ';
    // Current point and start of the figure, absolute and in double precision, so a long run of
    // relative commands does not collect rounding from the stored singles.
    DPoint FCur, FStart;
    // Last second cubic handle and last quadratic control point. Their values count only while the
    // matching flag below is set.
    DPoint FLastCubic, FLastQuad;
    bool FLastCubicValid = false, FLastQuadValid = false;
};

} // namespace

// ---------------------------------------------------------------------------

TPathMatrix TPathMatrix::rotation(double angleRadians) {
    // Points are multiplied as row vectors, so a quarter turn takes (1,0) to (0,1), which is
    // clockwise where y runs downwards.
    TPathMatrix m;
    const double c = std::cos(angleRadians), s = std::sin(angleRadians);
    m.M11 = c;
    m.M12 = s;
    m.M21 = -s;
    m.M22 = c;
    return m;
}

TPathMatrix TPathMatrix::scaling(double sx, double sy) {
    TPathMatrix m;
    m.M11 = sx;
    m.M22 = sy;
    return m;
}

TPathMatrix TPathMatrix::translation(double dx, double dy) {
    TPathMatrix m;
    m.DX = dx;
    m.DY = dy;
    return m;
}

// Combined matrix that applies this one first and n second. Order matters: doubling and then
// shifting by 10 takes x = 1 to 12, while shifting first gives 22.
TPathMatrix TPathMatrix::then(const TPathMatrix& n) const {
    TPathMatrix r;
    r.M11 = M11 * n.M11 + M12 * n.M21;
    r.M12 = M11 * n.M12 + M12 * n.M22;
    r.M21 = M21 * n.M11 + M22 * n.M21;
    r.M22 = M21 * n.M12 + M22 * n.M22;
    r.DX = DX * n.M11 + DY * n.M21 + n.DX;
    r.DY = DX * n.M12 + DY * n.M22 + n.DY;
    return r;
}

// Computes in double and rounds once at the end, so a combined matrix loses less than mapping in
// several steps.
TPointF TPathMatrix::map(TPointF p) const {
    const double x = p.X, y = p.Y;
    return toSingle(x * M11 + y * M21 + DX, x * M12 + y * M22 + DY);
}

// ---------------------------------------------------------------------------

namespace {

// Stamps handed out so far; 0 is never one.
std::atomic<std::uint64_t> gLastContentStamp{0};

} // namespace

// Asking the source through contentStamp() gives it a stamp if it has none yet, so that source and
// copy end up with the same one.
TPathData::TPathData(const TPathData& other)
    : FPoints(other.FPoints), FFigureStartIndex(other.FFigureStartIndex), FStamp(other.contentStamp()) {}

TPathData& TPathData::operator=(const TPathData& other) {
    if (this != &other) {
        FPoints = other.FPoints;
        FFigureStartIndex = other.FFigureStartIndex;
        FStamp.store(other.contentStamp(), std::memory_order_relaxed);
    }
    return *this;
}

// Leaves the source as an empty path with no figure and no stamp. The clear() is needed because a
// moved-from vector is not promised to be empty, and leftover points would disagree with the index
// of -1.
TPathData::TPathData(TPathData&& other) noexcept
    : FPoints(std::move(other.FPoints)), FFigureStartIndex(std::exchange(other.FFigureStartIndex, -1)),
      FStamp(other.FStamp.exchange(0, std::memory_order_relaxed)) {
    other.FPoints.clear();
}

TPathData& TPathData::operator=(TPathData&& other) noexcept {
    // Without this test a self-move would clear the path's own points.
    if (this != &other) {
        FPoints = std::move(other.FPoints);
        FFigureStartIndex = std::exchange(other.FFigureStartIndex, -1);
        FStamp.store(other.FStamp.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
        other.FPoints.clear();
    }
    return *this;
}

// Hands out the stamp on first request; 0 stands for none yet. Further calls return the same
// number until the field is reset.
std::uint64_t TPathData::contentStamp() const {
    std::uint64_t stamp = FStamp.load(std::memory_order_relaxed);
    if (stamp != 0) return stamp;
    // A number drawn here but beaten by another thread is simply left unused. In that case the
    // failed exchange has loaded the other thread's stamp into the local variable, which is then
    // returned.
    const std::uint64_t fresh = gLastContentStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    // Another thread may have given it one meanwhile: that one holds.
    return FStamp.compare_exchange_strong(stamp, fresh, std::memory_order_relaxed) ? fresh : stamp;
}

void TPathData::clear() {
    changed();
    FPoints.clear();
    FFigureStartIndex = -1;
}

void TPathData::moveTo(TPointF p) {
    changed();
    // Taken before the point is added, so the count is the index the move is about to get.
    FFigureStartIndex = count();
    FPoints.push_back({TPathPointKind::MoveTo, p});
}

void TPathData::lineTo(TPointF p) {
    changed();
    FPoints.push_back({TPathPointKind::LineTo, p});
}

// Adds handles and end as three entries in a row. The loops in flatten, toSvgText and
// toQPainterPath rely on this grouping.
void TPathData::curveTo(TPointF cp1, TPointF cp2, TPointF end) {
    changed();
    FPoints.push_back({TPathPointKind::CurveTo, cp1});
    FPoints.push_back({TPathPointKind::CurveTo, cp2});
    FPoints.push_back({TPathPointKind::CurveTo, end});
}

// Without a move so far the figure counts as starting at the origin.
TPointF TPathData::figureStart() const {
    return FFigureStartIndex >= 0 ? FPoints[static_cast<std::size_t>(FFigureStartIndex)].Point : TPointF{};
}

// The close entry carries the figure's start as its point. The start index is kept, so segments
// added next still belong to the same start.
void TPathData::closePath() {
    changed();
    FPoints.push_back({TPathPointKind::Close, figureStart()});
}

// Four quarter curves from the middle of the left side over top, right and bottom back to the
// left. The last point equals the first, but no close entry is added.
void TPathData::addEllipse(const TRectF& box) {
    const double left = box.Left, top = box.Top, right = box.Right, bottom = box.Bottom;
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double kx = kEllipseHandleFactor * (right - left) / 2.0;
    const double ky = kEllipseHandleFactor * (bottom - top) / 2.0;
    // One move and four curves of three entries each make 13.
    FPoints.reserve(FPoints.size() + 13);
    moveTo(toSingle(left, cy));
    curveTo(toSingle(left, cy - ky), toSingle(cx - kx, top), toSingle(cx, top));
    curveTo(toSingle(cx + kx, top), toSingle(right, cy - ky), toSingle(right, cy));
    curveTo(toSingle(right, cy + ky), toSingle(cx + kx, bottom), toSingle(cx, bottom));
    curveTo(toSingle(cx - kx, bottom), toSingle(left, cy + ky), toSingle(left, cy));
}

void TPathData::addArc(TPointF center, TPointF radius, double startAngleDeg, double sweepAngleDeg) {
    // Angles that are not finite add nothing, not even a starting point; the same goes for a sweep
    // below 1e-10 radian. Longer sweeps are cut to one full turn in either direction.
    if (!std::isfinite(startAngleDeg) || !std::isfinite(sweepAngleDeg)) return;
    const double start = std::fmod(startAngleDeg, 360.0);
    const double sweep = std::clamp(sweepAngleDeg, -360.0, 360.0);
    if (std::fabs(sweep * (kPi / 180.0)) < 1e-10) return;

    const double cx = center.X, cy = center.Y, rx = radius.X, ry = radius.Y;
    auto pointAt = [&](double s, double c) { return toSingle(cx + rx * c, cy + ry * s); };

    double s0 = 0.0, c0 = 1.0;
    sinCosDegrees(start, s0, c0);
    // An empty path starts a figure at the arc. Otherwise a line joins the existing outline to the
    // arc's first point.
    if (isEmpty())
        moveTo(pointAt(s0, c0));
    else
        lineTo(pointAt(s0, c0));

    // The last piece may run up to 0.01 radian past a quarter turn rather than
    // leave a sliver of its own.
    const double lastPieceLimit = 90.0 + 0.01 * 180.0 / kPi;
    const double direction = sweep < 0.0 ? -1.0 : 1.0;
    double remaining = std::fabs(sweep);
    double a0 = start;
    while (true) {
        // A sweep of 200 degrees becomes 90, 90 and 20. One of 180.3 becomes 90 and 90.3, since
        // the limit is about 90.57.
        const bool last = remaining <= lastPieceLimit;
        const double pieceDeg = last ? remaining : 90.0;
        // The final angle comes from the whole sweep rather than the running sum, so the arc ends
        // where it was asked to.
        const double a1 = last ? start + sweep : a0 + direction * pieceDeg;
        double s1 = 0.0, c1 = 1.0;
        sinCosDegrees(a1, s1, c1);
        // Handle factor for this piece, negative for a negative sweep so that the handles follow
        // the direction of travel.
        const double h = 4.0 / 3.0 * std::tan(direction * pieceDeg * (kPi / 180.0) / 4.0);
        // Tangent at angle a: (−rx·sin a, ry·cos a).
        curveTo(toSingle(cx + rx * c0 - h * rx * s0, cy + ry * s0 + h * ry * c0),
                toSingle(cx + rx * c1 + h * rx * s1, cy + ry * s1 - h * ry * c1), pointAt(s1, c1));
        if (last) break;
        remaining -= pieceDeg;
        a0 = a1;
        s0 = s1;
        c0 = c1;
    }
}

void TPathData::addPath(const TPathData& other) {
    changed();
    const int offset = count();
    FPoints.insert(FPoints.end(), other.FPoints.begin(), other.FPoints.end());
    // The other path's start index is shifted by the points already here: index 0 behind 5 points
    // becomes 5. If the other path has no move, this path's figure start stays in force.
    if (other.FFigureStartIndex >= 0) FFigureStartIndex = offset + other.FFigureStartIndex;
}

TPointF TPathData::lastPoint() const { return FPoints.empty() ? TPointF{} : FPoints.back().Point; }

// Where the next segment begins. After a close this is looked up from the figure's move; an empty
// path gives the origin.
TPointF TPathData::currentPoint() const {
    if (FPoints.empty()) return {};
    if (FPoints.back().Kind == TPathPointKind::Close) return figureStart();
    return FPoints.back().Point;
}

// Box around the stored points, curve handles included, so it can be larger than the drawn
// outline. A path without such points gives a default rectangle.
TRectF TPathData::pointBounds() const {
    bool any = false;
    TRectF r;
    for (const TPathPoint& p : FPoints) {
        if (p.Kind == TPathPointKind::Close) continue;
        if (!any) {
            // The first point sets the box itself, so the origin is not drawn in by accident.
            r = TRectF(p.Point, p.Point);
            any = true;
            continue;
        }
        r.Left = std::min(r.Left, p.Point.X);
        r.Top = std::min(r.Top, p.Point.Y);
        r.Right = std::max(r.Right, p.Point.X);
        r.Bottom = std::max(r.Bottom, p.Point.Y);
    }
    return r;
}

// Compares kinds and points in order. Stamps and the figure start index play no part, and two
// outlines of equal shape but different segments count as different.
bool TPathData::identicalTo(const TPathData& other) const {
    if (FPoints.size() != other.FPoints.size()) return false;
    for (std::size_t i = 0; i < FPoints.size(); ++i) {
        if (FPoints[i].Kind != other.FPoints[i].Kind) return false;
        if (!FPoints[i].Point.identicalTo(other.FPoints[i].Point)) return false;
    }
    return true;
}

void TPathData::translate(float dx, float dy) {
    changed();
    // The sum is formed in double and rounded once per coordinate.
    for (TPathPoint& p : FPoints) p.Point = toSingle(double(p.Point.X) + dx, double(p.Point.Y) + dy);
}

void TPathData::applyMatrix(const TPathMatrix& m) {
    changed();
    for (TPathPoint& p : FPoints)
        if (p.Kind != TPathPointKind::Close) p.Point = m.map(p.Point);
}

void TPathData::flatten(float tolerance) {
    bool hasCurve = false;
    for (const TPathPoint& p : FPoints)
        if (p.Kind == TPathPointKind::CurveTo) {
            hasCurve = true;
            break;
        }
    // A path without curves is left untouched, and changed() is not called for it.
    if (!hasCurve) return;
    changed();

    // Below the floor (or not a number) the floor applies, as a single like
    // every tolerance a caller passes.
    const float f = (double(tolerance) >= kMinFlattenTolerance) ? tolerance : static_cast<float>(kMinFlattenTolerance);
    // Lines are gathered in a separate list because the loop still reads the old points, and the
    // result grows at a different pace.
    std::vector<TPathPoint> out;
    out.reserve(FPoints.size() * 4);
    // Indexes shift when curves become several lines, so the start of the last figure is recorded
    // again in terms of the new list.
    int figureStartIndex = -1;
    TPointF current, start;
    for (std::size_t i = 0; i < FPoints.size(); ++i) {
        const TPathPoint& p = FPoints[i];
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            figureStartIndex = static_cast<int>(out.size());
            out.push_back(p);
            current = start = p.Point;
            break;
        case TPathPointKind::LineTo:
            out.push_back(p);
            current = p.Point;
            break;
        case TPathPointKind::Close:
            out.push_back(p);
            // A segment directly after a close starts at the figure's move, so a curve there must
            // be measured from that point.
            current = start;
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < FPoints.size() && FPoints[i + 1].Kind == TPathPointKind::CurveTo &&
                FPoints[i + 2].Kind == TPathPointKind::CurveTo) {
                flattenCubic(out, current, p.Point, FPoints[i + 1].Point, FPoints[i + 2].Point, f);
                current = FPoints[i + 2].Point;
                // Together with the loop's own step this passes the three entries of the curve.
                i += 2;
            } else {  // a stray curve point (cannot arise through this class): keep it as a line
                out.push_back({TPathPointKind::LineTo, p.Point});
                current = p.Point;
            }
            break;
        }
    }
    FPoints = std::move(out);
    FFigureStartIndex = figureStartIndex;
}

// Works on a copy that begins with this path's stamp; without curves the copy comes back
// unchanged.
TPathData TPathData::flattened(float tolerance) const {
    TPathData copy(*this);
    copy.flatten(tolerance);
    return copy;
}

// Writes absolute commands, each with its letter and followed by a blank, the last one too. An
// empty path gives empty text.
std::string TPathData::toSvgText() const {
    std::string out;
    out.reserve(FPoints.size() * 24);
    for (std::size_t i = 0; i < FPoints.size(); ++i) {
        const TPathPoint& p = FPoints[i];
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            out += 'M';
            appendPair(out, p.Point);
            out += ' ';
            break;
        case TPathPointKind::LineTo:
            out += 'L';
            appendPair(out, p.Point);
            out += ' ';
            break;
        case TPathPointKind::Close:
            out += "Z ";
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < FPoints.size() && FPoints[i + 1].Kind == TPathPointKind::CurveTo &&
                FPoints[i + 2].Kind == TPathPointKind::CurveTo) {
                out += 'C';
                appendPair(out, p.Point);
                out += ' ';
                appendPair(out, FPoints[i + 1].Point);
                out += ' ';
                appendPair(out, FPoints[i + 2].Point);
                out += ' ';
                // The other two entries of the curve have been written with the first.
                i += 2;
            } else {
                out += 'L';
                appendPair(out, p.Point);
                out += ' ';
            }
            break;
        }
    }
    return out;
}

bool TPathData::fromSvgText(std::string_view text, std::string* error) {
    // Reading goes into a separate path, so a failed read leaves this one as it was. The message
    // is written on failure alone, and error may be null.
    TPathData result;
    std::string why;
    SvgPathReader reader(text);
    if (!reader.read(result, why)) {
        if (error) *error = why;
        return false;
    }
    *this = std::move(result);
    return true;
}

QPainterPath TPathData::toQPainterPath() const {
    QPainterPath path;
    // Qt's closeSubpath puts the current point at (0,0). This path model continues from the
    // figure's start instead, so a move is added when a line or curve follows a close.
    bool afterClose = false;
    TPointF start;
    for (std::size_t i = 0; i < FPoints.size(); ++i) {
        const TPathPoint& p = FPoints[i];
        if (afterClose && p.Kind != TPathPointKind::MoveTo && p.Kind != TPathPointKind::Close)
            path.moveTo(start.X, start.Y);  // a figure continuing after a close starts at its move
        afterClose = false;
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            path.moveTo(p.Point.X, p.Point.Y);
            start = p.Point;
            break;
        case TPathPointKind::LineTo:
            path.lineTo(p.Point.X, p.Point.Y);
            break;
        case TPathPointKind::Close:
            path.closeSubpath();
            afterClose = true;
            break;
        case TPathPointKind::CurveTo:
            if (i + 2 < FPoints.size() && FPoints[i + 1].Kind == TPathPointKind::CurveTo &&
                FPoints[i + 2].Kind == TPathPointKind::CurveTo) {
                const TPointF c2 = FPoints[i + 1].Point, e = FPoints[i + 2].Point;
                path.cubicTo(p.Point.X, p.Point.Y, c2.X, c2.Y, e.X, e.Y);
                i += 2;
            } else {
                path.lineTo(p.Point.X, p.Point.Y);
            }
            break;
        }
    }
    return path;
}

// Qt stores a closed figure as a line back to its start, without a close element. With
// closeReturningFigures set, a figure whose last point is identical to its first after rounding to
// single gets a close entry.
TPathData TPathData::fromQPainterPath(const QPainterPath& path, bool closeReturningFigures) {
    TPathData out;
    int figureStart = -1;
    bool figureHasSegments = false;
    auto finishFigure = [&] {
        // A move without any segment is left open, although its last point is trivially its first.
        if (closeReturningFigures && figureStart >= 0 && figureHasSegments &&
            out.lastPoint().identicalTo(out.point(figureStart)))
            out.closePath();
    };
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const TPointF pt = toSingle(e.x, e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // The previous figure must be finished before the new move is added, while its last
            // point is still the last in the list.
            finishFigure();
            figureStart = out.count();
            figureHasSegments = false;
            out.moveTo(pt);
            break;
        case QPainterPath::LineToElement:
            out.lineTo(pt);
            figureHasSegments = true;
            break;
        case QPainterPath::CurveToElement:
            // Qt keeps a curve as one CurveToElement and two data elements, which together hold
            // the two handles and the end.
            if (i + 2 < n) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                out.curveTo(pt, toSingle(c2.x, c2.y), toSingle(end.x, end.y));
                figureHasSegments = true;
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;  // consumed with its curve element
        }
    }
    // The last figure has no following move to finish it.
    finishFigure();
    return out;
}
