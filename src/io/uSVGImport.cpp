#include "io/uSVGImport.h"

#include "geometry/uIntersectionGrowth.h"

#include "geometry/UPathConnection.h"
#include "geometry/uShapeConversions.h"
#include "platform/NumberText.h"
#include "platform/Tolerances.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <unordered_map>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr size_t kMaxTransformText = 4096;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where a number's optional exponent (e or E, optional sign, digits) that
// may begin at k ends; k itself when there is none.
size_t afterExponent(std::string_view text, size_t k) {
    const size_t n = text.size();
    if (k >= n || (text[k] != 'e' && text[k] != 'E')) return k;
    size_t m = k + 1;
    if (m < n && (text[m] == '+' || text[m] == '-')) ++m;
    if (m >= n || !isDigit(text[m])) return k;
    while (m < n && isDigit(text[m])) ++m;
    return m;
}

// The first number of text as parseSvgNumbers reads it; begin/end of the match.
bool matchFirstNumber(std::string_view text, double& value, size_t& begin, size_t& end) {
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        size_t j = i;
        if (text[j] == '+' || text[j] == '-') ++j;
        size_t k = j;
        while (k < n && isDigit(text[k])) ++k;
        if (k + 1 < n && text[k] == '.' && isDigit(text[k + 1])) {
            k += 2;
            while (k < n && isDigit(text[k])) ++k;
        } else if (k == j) {
            continue;
        }
        k = afterExponent(text, k);
        // from_chars takes no leading plus.
        const size_t from = text[i] == '+' ? i + 1 : i;
        double v = 0.0;
        const auto res = std::from_chars(text.data() + from, text.data() + k, v);
        if (res.ec != std::errc()) v = 0.0;  // out of range: no usable number
        value = v;
        begin = i;
        end = k;
        return true;
    }
    return false;
}

std::vector<std::string_view> splitAtSeparators(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isBlank(text[i]) || text[i] == ',')) ++i;
        size_t j = i;
        while (j < text.size() && !isBlank(text[j]) && text[j] != ',') ++j;
        if (j > i) pieces.push_back(text.substr(i, j - i));
        i = j;
    }
    return pieces;
}

// A plain number as the attributes hold them; none for anything else
// (a value with a unit is not a plain number).
std::optional<double> plainNumber(std::string_view text) {
    const std::optional<double> v = numtext::parseDouble(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// A coordinate or size of an element in user units, units converted; a
// percentage or anything that is no length gives the default.
double attrLength(pugi::xml_node node, const char* name, double def);

// The element's transform stack and the root's user units as one matrix.
TPathMatrix combinedMatrix(const std::vector<TPathMatrix>& stack, const TSVGImportWalk& walk) {
    TPathMatrix m;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) m = m.then(*it);
    return m.then(TPathMatrix::scaling(walk.WidthFactor, walk.HeightFactor));
}

std::unique_ptr<TKV_Path> newShape(const TSVGImportStyle& style, TShapeList& ids, int groupId) {
    auto shape = std::make_unique<TKV_Path>(style.PalletIndex, style.Color, style.Thickness, style.Dash,
                                            ids.getNextID());
    shape->setField(shape->FGroupID, groupId);
    return shape;
}

bool hasSegment(const TPathData& path) {
    return std::any_of(path.points().begin(), path.points().end(), [](const TPathPoint& p) {
        return p.Kind == TPathPointKind::LineTo || p.Kind == TPathPointKind::CurveTo;
    });
}

// Shapes flatten their curves at this tolerance (mm); a curve makes about
// one point per tolerance of its length, at most TPathData::kMaxLinesPerCurve.
constexpr double kShapeFlatness = 0.3;

double curvePointEstimate(double length) {
    return std::min(double(TPathData::kMaxLinesPerCurve), length / kShapeFlatness) + 2.0;
}

// The points the outline's segments make as shapes: a line one, a curve
// what its control polygon's length (never shorter than the curve) gives.
double flattenedPointEstimate(const TPathData& path) {
    const auto& points = path.points();
    auto distance = [](TPointF a, TPointF b) { return std::hypot(double(b.X) - a.X, double(b.Y) - a.Y); };
    double estimate = 0.0;
    TPointF current;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const TPathPoint& p = points[i];
        if (p.Kind == TPathPointKind::CurveTo && i + 2 < points.size()) {
            estimate += curvePointEstimate(distance(current, p.Point) + distance(p.Point, points[i + 1].Point) +
                                           distance(points[i + 1].Point, points[i + 2].Point));
            current = points[i + 2].Point;
            i += 2;
        } else {
            estimate += 1.0;
            current = p.Point;
        }
    }
    return estimate;
}

bool withinImportRange(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxSvgImportCoordinate; }
bool withinImportRange(TPointF p) { return withinImportRange(p.X) && withinImportRange(p.Y); }

// ---- Viewports cut what they hold -----------------------------------------------------------
//
// A nested "svg" shows only what lies inside its viewport, as a browser
// draws it: outlines are cut exactly where they leave it (lines and cubics
// split at their crossings with its sides, not flattened), what lies
// outside goes.

using TClipQuad = std::array<TPointF, 4>;

struct TClipPoint {
    double x = 0.0, y = 0.0;
};

TClipPoint clipPointOf(TPointF p) { return {p.X, p.Y}; }

// The quad's side i as a line a + s (b - a), and the sign that its inside has.
double sideValue(const TClipQuad& q, int i, double orientation, TClipPoint p) {
    const TPointF a = q[std::size_t(i)], b = q[std::size_t((i + 1) % 4)];
    return orientation * ((double(b.X) - a.X) * (p.y - a.Y) - (double(b.Y) - a.Y) * (p.x - a.X));
}

double quadOrientation(const TClipQuad& q) {
    double twiceArea = 0.0;
    for (int i = 0; i < 4; ++i) {
        const TPointF a = q[std::size_t(i)], b = q[std::size_t((i + 1) % 4)];
        twiceArea += double(a.X) * b.Y - double(b.X) * a.Y;
    }
    return twiceArea >= 0.0 ? 1.0 : -1.0;
}

// A side value this small (per mm of the side's length) is on the side: the
// rounding of single-precision points. An outline drawn along a viewport's
// edge stays, and is not cut at every wobble of that rounding.
double onSideWithin(const TClipQuad& q, int i) {
    const TPointF a = q[std::size_t(i)], b = q[std::size_t((i + 1) % 4)];
    const double length = std::hypot(double(b.X) - a.X, double(b.Y) - a.Y);
    const double coords = std::max({1.0, std::fabs(double(a.X)), std::fabs(double(a.Y)), std::fabs(double(b.X)), std::fabs(double(b.Y))});
    return 1e-6 * coords * length;
}

bool insideEveryQuad(const std::vector<TClipQuad>& quads, TClipPoint p) {
    for (const TClipQuad& q : quads) {
        const double o = quadOrientation(q);
        for (int i = 0; i < 4; ++i)
            if (sideValue(q, i, o, p) < -onSideWithin(q, i)) return false;
    }
    return true;
}

// The zeros in (0, 1) of c0 + c1 t + c2 t^2 + c3 t^3 where it changes sign:
// each found by halving within a stretch where the cubic is monotone, so
// none is missed however close together.
void cubicSignChanges(double c0, double c1, double c2, double c3, std::vector<double>& out) {
    const auto f = [&](double t) { return ((c3 * t + c2) * t + c1) * t + c0; };
    std::vector<double> breaks{0.0};
    // Where the derivative c1 + 2 c2 t + 3 c3 t^2 vanishes.
    const double a = 3.0 * c3, b = 2.0 * c2, c = c1;
    if (std::fabs(a) > 1e-300) {
        const double disc = b * b - 4.0 * a * c;
        if (disc >= 0.0) {
            const double r = std::sqrt(disc);
            for (double t : {(-b - r) / (2.0 * a), (-b + r) / (2.0 * a)})
                if (t > 0.0 && t < 1.0) breaks.push_back(t);
        }
    } else if (std::fabs(b) > 1e-300) {
        const double t = -c / b;
        if (t > 0.0 && t < 1.0) breaks.push_back(t);
    }
    breaks.push_back(1.0);
    std::sort(breaks.begin(), breaks.end());
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        double lo = breaks[k], hi = breaks[k + 1];
        double flo = f(lo), fhi = f(hi);
        if (!((flo < 0.0 && fhi > 0.0) || (flo > 0.0 && fhi < 0.0))) continue;
        for (int it = 0; it < 80 && hi - lo > 1e-15; ++it) {
            const double mid = 0.5 * (lo + hi), fm = f(mid);
            if ((fm < 0.0) == (flo < 0.0)) {
                lo = mid;
                flo = fm;
            } else {
                hi = mid;
            }
        }
        out.push_back(0.5 * (lo + hi));
    }
}

// A segment of an outline: a line (two points) or a cubic (four).
struct TClipSegment {
    bool cubic = false;
    TClipPoint p[4];

    TClipPoint at(double t) const {
        if (!cubic) return {p[0].x + (p[1].x - p[0].x) * t, p[0].y + (p[1].y - p[0].y) * t};
        const double u = 1.0 - t, k0 = u * u * u, k1 = 3.0 * t * u * u, k2 = 3.0 * t * t * u, k3 = t * t * t;
        return {k0 * p[0].x + k1 * p[1].x + k2 * p[2].x + k3 * p[3].x, k0 * p[0].y + k1 * p[1].y + k2 * p[2].y + k3 * p[3].y};
    }
    // The part from t0 to t1, its end points exact.
    TClipSegment part(double t0, double t1) const {
        TClipSegment r;
        r.cubic = cubic;
        if (!cubic) {
            r.p[0] = at(t0);
            r.p[1] = at(t1);
            return r;
        }
        // Blossoms of the cubic at (t0, t0, t1) and (t0, t1, t1) give the inner points.
        const auto blossom = [this](double a, double b, double c) {
            const auto lerp = [](TClipPoint u, TClipPoint v, double t) { return TClipPoint{u.x + (v.x - u.x) * t, u.y + (v.y - u.y) * t}; };
            const TClipPoint q0 = lerp(p[0], p[1], a), q1 = lerp(p[1], p[2], a), q2 = lerp(p[2], p[3], a);
            const TClipPoint r0 = lerp(q0, q1, b), r1 = lerp(q1, q2, b);
            return lerp(r0, r1, c);
        };
        r.p[0] = at(t0);
        r.p[1] = blossom(t0, t0, t1);
        r.p[2] = blossom(t0, t1, t1);
        r.p[3] = at(t1);
        return r;
    }
};

// Where the segment crosses the sides' lines, in (0, 1).
std::vector<double> crossingsWithQuads(const TClipSegment& s, const std::vector<TClipQuad>& quads) {
    std::vector<double> ts;
    for (const TClipQuad& q : quads) {
        const double o = quadOrientation(q);
        for (int i = 0; i < 4; ++i) {
            // The side value is affine: along the segment it is a cubic (a line)
            // in t with Bernstein coefficients the values at the control points.
            // Only where it passes from one side to the other by more than the rounding.
            const double eps = onSideWithin(q, i);
            if (!s.cubic) {
                const double v0 = sideValue(q, i, o, s.p[0]), v1 = sideValue(q, i, o, s.p[1]);
                if ((v0 < -eps && v1 > eps) || (v0 > eps && v1 < -eps)) ts.push_back(v0 / (v0 - v1));
                continue;
            }
            const double b0 = sideValue(q, i, o, s.p[0]), b1 = sideValue(q, i, o, s.p[1]);
            const double b2 = sideValue(q, i, o, s.p[2]), b3 = sideValue(q, i, o, s.p[3]);
            if (!(std::min({b0, b1, b2, b3}) < -eps && std::max({b0, b1, b2, b3}) > eps)) continue;
            cubicSignChanges(b0, 3.0 * (b1 - b0), 3.0 * (b0 - 2.0 * b1 + b2), b3 - b0 + 3.0 * (b1 - b2), ts);
        }
    }
    std::sort(ts.begin(), ts.end());
    return ts;
}

// The outline cut to the inside of every quad.
TPathData clipToQuads(const TPathData& path, const std::vector<TClipQuad>& quads) {
    TPathData out;
    const auto& pts = path.points();
    bool penDown = false;
    TClipPoint last{};
    std::size_t i = 0;
    while (i < pts.size()) {
        if (pts[i].Kind != TPathPointKind::MoveTo && i != 0) {
            ++i;
            continue;
        }
        const TClipPoint start = clipPointOf(pts[i].Point);
        TClipPoint at = start;
        bool whole = true, any = false;
        penDown = false;
        std::size_t k = i + 1;
        const auto emit = [&](const TClipSegment& s) {
            const std::vector<double> ts = crossingsWithQuads(s, quads);
            double from = 0.0;
            for (std::size_t n = 0; n <= ts.size(); ++n) {
                const double to = n < ts.size() ? ts[n] : 1.0;
                if (!(to > from)) continue;
                const TClipSegment piece = s.part(from, to);
                if (insideEveryQuad(quads, s.at(0.5 * (from + to)))) {
                    const bool joined = penDown && std::fabs(last.x - piece.p[0].x) <= 0.0 && std::fabs(last.y - piece.p[0].y) <= 0.0;
                    if (!joined) out.moveTo(TPointF(float(piece.p[0].x), float(piece.p[0].y)));
                    if (piece.cubic)
                        out.curveTo(TPointF(float(piece.p[1].x), float(piece.p[1].y)), TPointF(float(piece.p[2].x), float(piece.p[2].y)),
                                    TPointF(float(piece.p[3].x), float(piece.p[3].y)));
                    else
                        out.lineTo(TPointF(float(piece.p[1].x), float(piece.p[1].y)));
                    last = piece.cubic ? piece.p[3] : piece.p[1];
                    penDown = true;
                    any = true;
                } else {
                    whole = false;
                    penDown = false;
                }
                from = to;
            }
        };
        for (; k < pts.size() && pts[k].Kind != TPathPointKind::MoveTo; ++k) {
            TClipSegment s;
            if (pts[k].Kind == TPathPointKind::LineTo) {
                s.p[0] = at;
                s.p[1] = clipPointOf(pts[k].Point);
            } else if (pts[k].Kind == TPathPointKind::CurveTo && k + 2 < pts.size()) {
                s.cubic = true;
                s.p[0] = at;
                s.p[1] = clipPointOf(pts[k].Point);
                s.p[2] = clipPointOf(pts[k + 1].Point);
                s.p[3] = clipPointOf(pts[k + 2].Point);
                k += 2;
            } else if (pts[k].Kind == TPathPointKind::Close) {
                s.p[0] = at;
                s.p[1] = start;
                // All of it inside: the subpath stays closed as it was.
                if (whole && any && crossingsWithQuads(s, quads).empty() && insideEveryQuad(quads, s.at(0.5))) {
                    out.closePath();
                    penDown = false;
                } else if (at.x != start.x || at.y != start.y) {
                    emit(s);
                }
                at = start;
                continue;
            } else {
                continue;
            }
            emit(s);
            at = s.cubic ? s.p[3] : s.p[1];
        }
        i = k;
    }
    return out;
}

void addOutline(TSVGImportWalk& walk, TPathData path, int groupId, const std::vector<TPathMatrix>& stack) {
    if (!hasSegment(path)) return;
    path.applyMatrix(combinedMatrix(stack, walk));
    if (!walk.ViewportClips.empty()) {
        path = clipToQuads(path, walk.ViewportClips);
        if (!hasSegment(path)) return;
    }
    // Far-off points would make huge flattened outlines and a size proposal
    // no one can use.
    const auto& points = path.points();
    if (!std::all_of(points.begin(), points.end(), [](const TPathPoint& p) { return withinImportRange(p.Point); })) {
        ++walk.FarOffElements;
        return;
    }
    walk.Points += walk.CountSegments ? static_cast<std::size_t>(std::min(flattenedPointEstimate(path), 1e12))
                                      : points.size();
    walk.Pieces += walk.CountSegments ? static_cast<std::size_t>(std::count_if(points.begin(), points.end(),
                                                                                [](const TPathPoint& p) {
                                                                                    return p.Kind == TPathPointKind::LineTo ||
                                                                                           p.Kind == TPathPointKind::CurveTo;
                                                                                }))
                                      : 1;
    walk.Paths.push_back({std::move(path), groupId});
}

// A circle or an ellipse with axes rx, ry about (cx, cy) in user units. While
// the transforms keep its axes upright (or keep a circle round) it stays an
// "ELLIPSE" shape; a turned or sheared one can only be an outline.
void addEllipse(TSVGImportWalk& walk, double cx, double cy, double rx, double ry, int groupId,
                const std::vector<TPathMatrix>& stack) {
    const TPathMatrix m = combinedMatrix(stack, walk);
    if (!walk.ViewportClips.empty()) {
        // Cut by a viewport it does not lie inside: only its outline's part
        // inside stays, as cubics of an eighth turn each (within 4.2e-6 of
        // the radius of the ellipse, where four quarter turns stray by 2.7e-4).
        TPathData path;
        constexpr int kPieces = 8;
        const double step = 2.0 * std::numbers::pi / kPieces, k = 4.0 / 3.0 * std::tan(step / 4.0);
        const auto at = [&](double a) { return TPointF(float(cx + rx * std::cos(a)), float(cy + ry * std::sin(a))); };
        path.moveTo(at(0.0));
        for (int i = 0; i < kPieces; ++i) {
            const double a0 = i * step, a1 = (i + 1) * step;
            path.curveTo(TPointF(float(cx + rx * (std::cos(a0) - k * std::sin(a0))), float(cy + ry * (std::sin(a0) + k * std::cos(a0)))),
                         TPointF(float(cx + rx * (std::cos(a1) + k * std::sin(a1))), float(cy + ry * (std::sin(a1) - k * std::cos(a1)))),
                         at(a1));
        }
        path.closePath();
        TPathData mapped = path;
        mapped.applyMatrix(m);
        // The curves lie within their control points' hull.
        const auto& pts = mapped.points();
        if (!std::all_of(pts.begin(), pts.end(),
                         [&](const TPathPoint& q) { return insideEveryQuad(walk.ViewportClips, clipPointOf(q.Point)); })) {
            addOutline(walk, std::move(path), groupId, stack);
            return;
        }
    }
    const double ref = std::max({std::fabs(m.M11), std::fabs(m.M12), std::fabs(m.M21), std::fabs(m.M22)});
    if (!(ref > 0.0) || !std::isfinite(ref)) return;
    const TPointF centre = m.map(TPointF(float(cx), float(cy)));
    const bool upright = std::fabs(m.M12) <= kNumericZero * ref && std::fabs(m.M21) <= kNumericZero * ref;
    const bool similar = (std::fabs(m.M11 - m.M22) <= 1e-6 * ref && std::fabs(m.M12 + m.M21) <= 1e-6 * ref) ||
                         (std::fabs(m.M11 + m.M22) <= 1e-6 * ref && std::fabs(m.M12 - m.M21) <= 1e-6 * ref);
    double width = 0.0, height = 0.0;
    if (upright) {
        width = 2.0 * rx * std::fabs(m.M11);
        height = 2.0 * ry * std::fabs(m.M22);
    } else if (rx == ry && similar) {
        width = height = 2.0 * rx * std::hypot(m.M11, m.M12);
    }
    if (width > 0.0 && height > 0.0) {
        if (!withinImportRange(centre) || !withinImportRange(std::fabs(centre.X) + width / 2.0) ||
            !withinImportRange(std::fabs(centre.Y) + height / 2.0)) {
            ++walk.FarOffElements;
            return;
        }
        ++walk.Pieces;
        // Four quarter curves, each a little longer as a control polygon.
        const double estimate = 4.0 * curvePointEstimate(1.2 * std::numbers::pi * (width + height) / 8.0);
        if (double(walk.Points) + estimate > double(kMaxSvgImportPoints)) {
            walk.Points = kMaxSvgImportPoints + 1;
            return;
        }
        auto shape = newShape(walk.Style, walk.Ids, groupId);
        shape->drawEllipsePath(centre, float(width), float(height));
        walk.Points += static_cast<std::size_t>(shape->FData.count());
        walk.Shapes.push_back(std::move(shape));
        return;
    }
    TPathData path;
    path.addEllipse(TRectF(float(cx - rx), float(cy - ry), float(cx + rx), float(cy + ry)));
    path.closePath();
    addOutline(walk, std::move(path), groupId, stack);
}

// "x,y x,y ..." or "x y x y ...": the numbers in order, taken in pairs; a
// last number without a partner is dropped, a piece that is not a number counts as 0.
std::vector<TPointF> readPoints(std::string_view text) {
    std::vector<double> numbers;
    for (std::string_view piece : splitAtSeparators(text)) numbers.push_back(plainNumber(piece).value_or(0.0));
    std::vector<TPointF> points;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) points.emplace_back(float(numbers[i]), float(numbers[i + 1]));
    return points;
}

// The characters of a text element and its parts (tspan ...), collected up to
// a number of bytes: past it the text is too long anyway.
struct TextCollector : pugi::xml_tree_walker {
    explicit TextCollector(std::size_t maxBytes) : FMaxBytes(maxBytes) {}
    std::string text;
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
        return text.size() <= FMaxBytes;
    }

private:
    std::size_t FMaxBytes;
};

bool isUndrawnContainer(std::string_view name) {
    static const char* const names[] = {"defs", "symbol", "clipPath", "mask", "marker", "pattern", "metadata"};
    return std::any_of(std::begin(names), std::end(names), [name](const char* n) { return name == n; });
}

QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

namespace {

// A number of the SVG grammar at text[i]: optional sign, digits with an
// optional fraction ("5.", ".5", "2.25"), optional exponent.
bool scanSvgNumber(std::string_view text, size_t& i, double& value) {
    const size_t n = text.size(), start = i;
    size_t k = i;
    if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
    size_t digits = 0;
    while (k < n && isDigit(text[k])) ++k, ++digits;
    if (k < n && text[k] == '.') {
        ++k;
        while (k < n && isDigit(text[k])) ++k, ++digits;
    }
    if (digits == 0) return false;
    k = afterExponent(text, k);
    std::string piece(text.substr(start, k - start));
    if (!piece.empty() && piece.front() == '+') piece.erase(0, 1);
    const std::optional<double> v = numtext::parseDouble(piece);
    if (!v || !std::isfinite(*v)) return false;
    value = *v;
    i = k;
    return true;
}

void skipBlanks(std::string_view text, size_t& i) {
    while (i < text.size() && isBlank(text[i])) ++i;
}

// Blanks, at most one comma, blanks.
void skipCommaBlanks(std::string_view text, size_t& i) {
    skipBlanks(text, i);
    if (i < text.size() && text[i] == ',') {
        ++i;
        skipBlanks(text, i);
    }
}

TPathMatrix matrixOf(double a, double b, double c, double d, double e, double f) {
    TPathMatrix m;
    m.M11 = a, m.M12 = b, m.M21 = c, m.M22 = d, m.DX = e, m.DY = f;
    return m;
}

// One transform function with its arguments; none when the name or the
// number of arguments is not one SVG 1.1 defines.
std::optional<TPathMatrix> transformFunction(std::string_view name, const std::vector<double>& v) {
    const size_t n = v.size();
    if (name == "matrix" && n == 6) return matrixOf(v[0], v[1], v[2], v[3], v[4], v[5]);
    if (name == "translate" && (n == 1 || n == 2)) return TPathMatrix::translation(v[0], n == 2 ? v[1] : 0.0);
    if (name == "scale" && (n == 1 || n == 2)) return TPathMatrix::scaling(v[0], n == 2 ? v[1] : v[0]);
    if (name == "rotate" && (n == 1 || n == 3)) {
        const TPathMatrix turn = TPathMatrix::rotation(v[0] * kDegToRad);
        if (n == 1) return turn;
        // About (cx, cy): there to the origin, turned, and back.
        return TPathMatrix::translation(-v[1], -v[2]).then(turn).then(TPathMatrix::translation(v[1], v[2]));
    }
    // Skews were read in either letter case before lists were; kept so.
    if ((name == "skewX" || name == "skewx") && n == 1) return matrixOf(1, 0, std::tan(v[0] * kDegToRad), 1, 0, 0);
    if ((name == "skewY" || name == "skewy") && n == 1) return matrixOf(1, std::tan(v[0] * kDegToRad), 0, 1, 0, 0);
    return std::nullopt;
}

// A transform list of SVG 1.1: functions separated by blanks and/or a comma,
// arguments by blanks and/or a comma. The list means the functions applied
// from the last to the first. None for anything else.
std::optional<TPathMatrix> parseTransformList(std::string_view text) {
    // A real list is short; a huge attribute is refused before it is read.
    if (text.size() > kMaxTransformText) return std::nullopt;
    std::vector<TPathMatrix> functions;
    size_t i = 0;
    skipBlanks(text, i);
    while (i < text.size()) {
        const size_t nameStart = i;
        while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        skipBlanks(text, i);
        if (name.empty() || i >= text.size() || text[i] != '(') return std::nullopt;
        ++i;
        skipBlanks(text, i);
        std::vector<double> args;
        while (i < text.size() && text[i] != ')') {
            if (!args.empty()) skipCommaBlanks(text, i);
            double v = 0.0;
            if (args.size() >= 6 || !scanSvgNumber(text, i, v)) return std::nullopt;
            args.push_back(v);
            skipBlanks(text, i);
        }
        if (i >= text.size()) return std::nullopt;
        ++i;  // ')'
        const std::optional<TPathMatrix> m = transformFunction(name, args);
        if (!m) return std::nullopt;
        functions.push_back(*m);
        skipCommaBlanks(text, i);
    }
    if (functions.empty()) return std::nullopt;
    TPathMatrix total;
    for (auto it = functions.rbegin(); it != functions.rend(); ++it) total = total.then(*it);
    return total;
}

double attrLength(pugi::xml_node node, const char* name, double def) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return def;
    const std::optional<double> v = svgLengthInPx(a.value());
    return v && std::isfinite(*v) ? *v : def;
}

} // namespace

// ---------------------------------------------------------------- numbers and transforms

double parseSvgNumbers(std::string_view text) {
    double value = 0.0;
    size_t begin = 0, end = 0;
    return matchFirstNumber(text, value, begin, end) ? value : 0.0;
}

std::optional<double> svgLengthInPx(std::string_view text) {
    size_t i = 0;
    skipBlanks(text, i);
    double value = 0.0;
    if (!scanSvgNumber(text, i, value)) return std::nullopt;
    std::string unit;
    for (char c : text.substr(i))
        if (!isBlank(c)) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    constexpr double kPxPerMm = 96.0 / 25.4;
    if (unit.empty() || unit == "px") return value;
    if (unit == "mm") return value * kPxPerMm;
    if (unit == "cm") return value * 10.0 * kPxPerMm;
    if (unit == "in") return value * 96.0;
    if (unit == "pt") return value * 96.0 / 72.0;
    if (unit == "pc") return value * 16.0;
    if (unit == "q") return value * kPxPerMm / 4.0;
    return std::nullopt;
}

std::optional<double> svgWidthInMm(std::string_view text) {
    const std::optional<double> px = svgLengthInPx(text);
    if (!px) return std::nullopt;
    return *px * 25.4 / 96.0;
}

std::optional<TSvgUserUnits> svgUserUnits(const char* widthText, const char* heightText, const char* viewBoxText,
                                          const char* preserveAspectRatio, QString* error) {
    TSvgUserUnits units;
    if (!viewBoxText) return units;
    const std::vector<std::string_view> values = splitAtSeparators(viewBoxText);
    const std::optional<double> viewWidth = values.size() >= 3 ? plainNumber(values[2]) : std::nullopt;
    if (!viewWidth) {
        if (error) *error = QStringLiteral("Invalid viewBox: ") + QString::fromUtf8(viewBoxText);
        return std::nullopt;
    }
    const std::optional<double> viewHeight = values.size() >= 4 ? plainNumber(values[3]) : std::nullopt;
    auto factor = [](const char* size, std::optional<double> view) -> std::optional<double> {
        if (!size || !*size || !view || !(*view > 0.0)) return std::nullopt;
        const std::optional<double> mm = svgWidthInMm(size);
        if (!mm || !(*mm > 0.0) || !std::isfinite(*mm / *view)) return std::nullopt;
        return *mm / *view;
    };
    const std::optional<double> sx = factor(widthText, viewWidth);
    const std::optional<double> sy = factor(heightText, viewHeight);
    if (sx && sy) {
        const std::string_view align = preserveAspectRatio ? std::string_view(preserveAspectRatio) : std::string_view();
        if (align.find("none") != std::string_view::npos) {
            units.X = *sx;
            units.Y = *sy;
        } else {
            units.X = units.Y = align.find("slice") != std::string_view::npos ? std::max(*sx, *sy) : std::min(*sx, *sy);
        }
    } else if (sx || sy) {
        units.X = units.Y = sx ? *sx : *sy;
    }
    return units;
}

std::optional<double> svgWidthFactor(const char* widthText, const char* viewBoxText, QString* error) {
    const std::optional<TSvgUserUnits> units = svgUserUnits(widthText, nullptr, viewBoxText, nullptr, error);
    if (!units) return std::nullopt;
    return units->X;
}


bool parseSvgTransform(std::string_view text, double& a, double& b, double& c, double& d, double& e, double& f) {
    a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    const std::optional<TPathMatrix> m = parseTransformList(text);
    if (!m) return false;
    a = m->M11, b = m->M12, c = m->M21, d = m->M22, e = m->DX, f = m->DY;
    return true;
}

QString invalidTransformWarning(std::string_view text) {
    return QStringLiteral("Warning: Invalid transform string format: ") + fromView(text);
}

TPathMatrix parseTransformMatrix(std::string_view text, QStringList* warnings) {
    double a, b, c, d, e, f;
    if (!parseSvgTransform(text, a, b, c, d, e, f) && warnings) warnings->append(invalidTransformWarning(text));
    TPathMatrix m;
    m.M11 = a, m.M12 = b, m.M21 = c, m.M22 = d, m.DX = e, m.DY = f;
    return m;
}

void applyTransformStack(const std::vector<TPathMatrix>& stack, TPathData& path) {
    TPathMatrix m;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) m = m.then(*it);
    path.applyMatrix(m);
}

// ---------------------------------------------------------------- the walk

namespace {

// The element a "use" names ("#id" in href or xlink:href); none for
// anything else.
pugi::xml_node useTarget(const TSVGImportWalk& walk, pugi::xml_node use) {
    pugi::xml_attribute href = use.attribute("href");
    if (!href) href = use.attribute("xlink:href");
    if (!href || !walk.ElementsById) return {};
    const std::string_view ref = href.value();
    if (ref.size() < 2 || ref.front() != '#') return {};
    const auto found = walk.ElementsById->find(std::string(ref.substr(1)));
    return found == walk.ElementsById->end() ? pugi::xml_node() : found->second;
}

// The four numbers of a viewBox; none unless all are numbers.
std::optional<std::array<double, 4>> viewBoxOf(pugi::xml_node node) {
    const pugi::xml_attribute viewBox = node.attribute("viewBox");
    if (!viewBox) return std::nullopt;
    const std::vector<std::string_view> v = splitAtSeparators(viewBox.value());
    if (v.size() < 4) return std::nullopt;
    std::array<double, 4> out{};
    for (int i = 0; i < 4; ++i) {
        const std::optional<double> n = plainNumber(v[std::size_t(i)]);
        if (!n) return std::nullopt;
        out[std::size_t(i)] = *n;
    }
    return out;
}

// A length of a viewport: a percentage of the given extent, else attrLength.
double viewportLength(pugi::xml_node node, const char* name, double def, double extent) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return def;
    std::string_view text = a.value();
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.back() == '%') {
        size_t i = 0;
        skipBlanks(text, i);
        double v = 0.0;
        if (scanSvgNumber(text, i, v)) {
            skipBlanks(text, i);
            if (i + 1 == text.size()) return v / 100.0 * extent;
        }
        return def;
    }
    return attrLength(node, name, def);
}

// The value of a presentation property: the style attribute's declaration
// wins over the attribute of that name; none when neither gives one.
std::optional<std::string> propertyOf(pugi::xml_node node, std::string_view name) {
    std::optional<std::string> found;
    const std::string_view style = node.attribute("style").value();
    size_t i = 0;
    while (i < style.size()) {
        size_t end = style.find(';', i);
        if (end == std::string_view::npos) end = style.size();
        const std::string_view decl = style.substr(i, end - i);
        const size_t colon = decl.find(':');
        if (colon != std::string_view::npos) {
            std::string_view key = decl.substr(0, colon), value = decl.substr(colon + 1);
            while (!key.empty() && isBlank(key.front())) key.remove_prefix(1);
            while (!key.empty() && isBlank(key.back())) key.remove_suffix(1);
            while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
            while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
            if (key == name) found = std::string(value);  // the last declaration wins
        }
        i = end + 1;
    }
    if (found) return found;
    const std::string attributeName(name);
    if (const pugi::xml_attribute a = node.attribute(attributeName.c_str())) {
        std::string_view value = a.value();
        while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
        while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
        return std::string(value);
    }
    return std::nullopt;
}

// Whether a viewport cuts what it holds: unless its overflow shows it.
bool viewportCuts(pugi::xml_node node) {
    const std::optional<std::string> v = propertyOf(node, "overflow");
    return !(v && (*v == "visible" || *v == "auto"));
}

// The viewport x, y, w, h of the user space on top of the stack, in millimetres.
TClipQuad viewportQuad(const std::vector<TPathMatrix>& stack, const TSVGImportWalk& walk, double x, double y, double w,
                       double h) {
    const TPathMatrix m = combinedMatrix(stack, walk);
    const auto at = [&m](double px, double py) {
        return TPointF(float(px * m.M11 + py * m.M21 + m.DX), float(px * m.M12 + py * m.M22 + m.DY));
    };
    return {at(x, y), at(x + w, y), at(x + w, y + h), at(x, y + h)};
}

// Whether the element is cut by a clip path or a mask.
bool isClipped(pugi::xml_node node) {
    for (const char* name : {"clip-path", "mask"}) {
        const std::optional<std::string> v = propertyOf(node, name);
        if (v && *v != "none" && !v->empty()) return true;
    }
    return false;
}

} // namespace

std::optional<TPathMatrix> viewBoxToViewport(double vx, double vy, double vw, double vh, double x, double y,
                                             double w, double h, std::string_view preserveAspectRatio) {
    if (!(vw > 0.0) || !(vh > 0.0) || !(w > 0.0) || !(h > 0.0)) return std::nullopt;
    double sx = w / vw, sy = h / vh;
    double tx = x - vx * sx, ty = y - vy * sy;
    std::vector<std::string_view> words = splitAtSeparators(preserveAspectRatio);
    if (!words.empty() && words.front() == "defer") words.erase(words.begin());
    const std::string_view align = words.empty() ? std::string_view("xMidYMid") : words[0];
    if (align != "none") {
        const bool slice = words.size() > 1 && words[1] == "slice";
        const double scale = slice ? std::max(sx, sy) : std::min(sx, sy);
        sx = sy = scale;
        // Where the scaled box sits in the viewport along each axis.
        auto offset = [&align](std::string_view minKey, std::string_view maxKey, double room) {
            if (align.find(minKey) != std::string_view::npos) return 0.0;
            if (align.find(maxKey) != std::string_view::npos) return room;
            return room / 2.0;
        };
        tx = x + offset("xMin", "xMax", w - vw * scale) - vx * scale;
        ty = y + offset("YMin", "YMax", h - vh * scale) - vy * scale;
    }
    TPathMatrix m = TPathMatrix::scaling(sx, sy);
    return m.then(TPathMatrix::translation(tx, ty));
}

bool isDisplayNone(pugi::xml_node node) {
    const std::optional<std::string> v = propertyOf(node, "display");
    return v && *v == "none";
}

std::optional<bool> ownVisibilityHidden(pugi::xml_node node) {
    const std::optional<std::string> v = propertyOf(node, "visibility");
    if (!v || *v == "inherit" || v->empty()) return std::nullopt;
    return *v == "hidden" || *v == "collapse";
}

namespace {

// A symbol's viewBox onto the use's width and height (100 % of the viewport
// when missing), aligned as the symbol's preserveAspectRatio says; the
// identity without a viewBox.
TPathMatrix symbolMatrix(const TSVGImportWalk& walk, pugi::xml_node symbol, pugi::xml_node use) {
    const std::optional<std::array<double, 4>> box = viewBoxOf(symbol);
    if (!box) return {};
    const double w = viewportLength(use, "width", walk.ViewportWidth, walk.ViewportWidth);
    const double h = viewportLength(use, "height", walk.ViewportHeight, walk.ViewportHeight);
    return viewBoxToViewport((*box)[0], (*box)[1], (*box)[2], (*box)[3], 0.0, 0.0, w, h,
                             symbol.attribute("preserveAspectRatio").value())
        .value_or(TPathMatrix());
}

} // namespace

void drawUse(TSVGImportWalk& walk, pugi::xml_node use, int groupId, std::vector<TPathMatrix>& stack, int depth) {
    const pugi::xml_node target = useTarget(walk, use);
    if (!target || depth >= kMaxSvgNesting) return;
    // A use inside what it draws would draw for ever.
    if (std::find(walk.UseChain.begin(), walk.UseChain.end(), target) != walk.UseChain.end()) return;
    for (pugi::xml_node up = use; up; up = up.parent())
        if (up == target) return;
    walk.UseChain.push_back(target);
    // x and y move the content after the use's own transform (already on the stack).
    stack.push_back(TPathMatrix::translation(attrLength(use, "x", 0.0), attrLength(use, "y", 0.0)));
    if (std::string_view(target.name()) == "symbol") {
        stack.push_back(symbolMatrix(walk, target, use));
        const double outerWidth = walk.ViewportWidth, outerHeight = walk.ViewportHeight;
        if (const std::optional<std::array<double, 4>> box = viewBoxOf(target)) {
            walk.ViewportWidth = (*box)[2];
            walk.ViewportHeight = (*box)[3];
        }
        // The symbol's own transform, if any, comes between.
        if (const pugi::xml_attribute t = target.attribute("transform"))
            stack.push_back(parseTransformMatrix(t.value(), &walk.Warnings));
        for (pugi::xml_node child : target.children()) importSvgElements(walk, child, groupId, stack, depth + 1);
        walk.ViewportWidth = outerWidth;
        walk.ViewportHeight = outerHeight;
        if (target.attribute("transform")) stack.pop_back();
        stack.pop_back();
    } else {
        importSvgElements(walk, target, groupId, stack, depth + 1);
    }
    stack.pop_back();
    walk.UseChain.pop_back();
}

void importSvgElements(TSVGImportWalk& walk, pugi::xml_node node, int groupId, std::vector<TPathMatrix>& stack,
                       int depth) {
    // Past the limit the file is refused; reading on would only cost time.
    if (walk.Pieces > kMaxSvgImportShapes || walk.Points > kMaxSvgImportPoints) return;
    if (++walk.Visits > kMaxSvgImportVisits) {
        walk.Points = kMaxSvgImportPoints + 1;
        return;
    }
    bool pushed = false;
    const std::string_view name = node.type() == pugi::node_element ? node.name() : std::string_view();
    // Hidden content draws nothing, as a browser shows it.
    if (node.type() == pugi::node_element && isDisplayNone(node)) return;
    const bool outerHidden = walk.Hidden;
    const double outerWidth = walk.ViewportWidth, outerHeight = walk.ViewportHeight;
    int pushedViewport = 0;
    bool clipPushed = false;
    if (node.type() == pugi::node_element) {
        walk.Hidden = ownVisibilityHidden(node).value_or(walk.Hidden);
        if (isClipped(node)) ++walk.ClippedElements;
        if (const pugi::xml_attribute t = node.attribute("transform")) {
            stack.push_back(parseTransformMatrix(t.value(), &walk.Warnings));
            pushed = true;
        }
        if (name == "svg") {
            // A viewport of its own: its viewBox onto its x, y, width and height.
            const double x = viewportLength(node, "x", 0.0, outerWidth), y = viewportLength(node, "y", 0.0, outerHeight);
            const double w = viewportLength(node, "width", outerWidth, outerWidth);
            const double h = viewportLength(node, "height", outerHeight, outerHeight);
            // A viewport without area shows nothing.
            if (!(w > 0.0) || !(h > 0.0)) {
                if (pushed) stack.pop_back();
                walk.Hidden = outerHidden;
                return;
            }
            if (viewportCuts(node)) {
                walk.ViewportClips.push_back(viewportQuad(stack, walk, x, y, w, h));
                clipPushed = true;
            }
            stack.push_back(TPathMatrix::translation(x, y));
            ++pushedViewport;
            walk.ViewportWidth = w;
            walk.ViewportHeight = h;
            if (const std::optional<std::array<double, 4>> box = viewBoxOf(node)) {
                if (const std::optional<TPathMatrix> m =
                        viewBoxToViewport((*box)[0], (*box)[1], (*box)[2], (*box)[3], 0.0, 0.0, w, h,
                                          node.attribute("preserveAspectRatio").value())) {
                    stack.push_back(*m);
                    ++pushedViewport;
                    walk.ViewportWidth = (*box)[2];
                    walk.ViewportHeight = (*box)[3];
                }
            }
        } else if (name == "use") {
            // Its content may be visible though the use is not.
            drawUse(walk, node, groupId, stack, depth);
        }
    }
    if (node.type() == pugi::node_element && !walk.Hidden) {
        if (name == "path") {
            if (const pugi::xml_attribute d = node.attribute("d")) {
                TPathData path;
                if (path.fromSvgText(d.value()))
                    addOutline(walk, std::move(path), groupId, stack);
                else
                    ++walk.UnreadPaths;
            }
        } else if (name == "circle") {
            const double r = attrLength(node, "r", 1.0);
            // SVG draws nothing for a radius of zero or below.
            if (r > 0.0) addEllipse(walk, attrLength(node, "cx", 0.0), attrLength(node, "cy", 0.0), r, r, groupId, stack);
        } else if (name == "ellipse") {
            // A missing radius takes the other one's value.
            const double rx = attrLength(node, "rx", attrLength(node, "ry", 0.0));
            const double ry = attrLength(node, "ry", rx);
            if (rx > 0.0 && ry > 0.0)
                addEllipse(walk, attrLength(node, "cx", 0.0), attrLength(node, "cy", 0.0), rx, ry, groupId, stack);
        } else if (name == "line") {
            TPathData path;
            path.moveTo(TPointF(float(attrLength(node, "x1", 0.0)), float(attrLength(node, "y1", 0.0))));
            path.lineTo(TPointF(float(attrLength(node, "x2", 0.0)), float(attrLength(node, "y2", 0.0))));
            addOutline(walk, std::move(path), groupId, stack);
        } else if (name == "rect") {
            const double x = attrLength(node, "x", 0.0), y = attrLength(node, "y", 0.0);
            const double x2 = node.attribute("width") ? x + attrLength(node, "width", 0.0) : 0.0;
            const double y2 = node.attribute("height") ? y + attrLength(node, "height", 0.0) : 0.0;
            TPathData path;
            path.moveTo(TPointF(float(x), float(y)));
            path.lineTo(TPointF(float(x2), float(y)));
            path.lineTo(TPointF(float(x2), float(y2)));
            path.lineTo(TPointF(float(x), float(y2)));
            path.lineTo(TPointF(float(x), float(y)));
            path.closePath();
            addOutline(walk, std::move(path), groupId, stack);
        } else if (name == "polygon" || name == "polyline") {
            if (const pugi::xml_attribute pts = node.attribute("points")) {
                const std::vector<TPointF> points = readPoints(pts.value());
                if (!points.empty()) {
                    TPathData path;
                    path.moveTo(points.front());
                    for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
                    if (name == "polygon" && points.size() >= 2) {
                        path.lineTo(points.front());
                        path.closePath();
                    }
                    addOutline(walk, std::move(path), groupId, stack);
                }
            }
        } else if (name == "text") {
            // Bounded before anything is outlined: a character takes at most
            // four bytes, so this many bytes hold every text the budget allows.
            const std::size_t budget = kMaxSvgImportTextCharacters - std::min(walk.TextCharacters, kMaxSvgImportTextCharacters);
            TextCollector collector(4 * budget + 4);
            node.traverse(collector);
            const QString text = QString::fromUtf8(collector.text.c_str());
            walk.TextCharacters += std::size_t(text.size());
            const TPointF anchor = combinedMatrix(stack, walk)
                                       .map(TPointF(float(attrLength(node, "x", 0.0)), float(attrLength(node, "y", 0.0))));
            if (walk.TextCharacters > kMaxSvgImportTextCharacters) {
                walk.Points = kMaxSvgImportPoints + 1;
            } else if (text.trimmed().isEmpty()) {
                // Nothing to draw.
            } else if (!withinImportRange(anchor)) {
                ++walk.FarOffElements;
            } else {
                ++walk.Pieces;
                auto shape = newShape(walk.Style, walk.Ids, groupId);
                shape->drawTextPath(text, anchor, 10.0f, 0.0f, walk.Style.FontFamily, 0.0f, 1.0f);
                shape->setField(shape->FStartPt, anchor);
                walk.Points += static_cast<std::size_t>(shape->FData.count());
                walk.Shapes.push_back(std::move(shape));
            }
        }
    }

    // A text's parts (tspan, nested texts) were outlined with it.
    if (name != "text") {
        const int childGroupId = walk.Ids.getNextID();
        if (depth < kMaxSvgNesting && !isUndrawnContainer(name))
            for (pugi::xml_node child : node.children()) importSvgElements(walk, child, childGroupId, stack, depth + 1);
    }
    // A hidden nested viewport pushed nothing; the children were still read.
    for (; pushedViewport > 0; --pushedViewport) stack.pop_back();
    if (clipPushed) walk.ViewportClips.pop_back();
    walk.ViewportWidth = outerWidth;
    walk.ViewportHeight = outerHeight;
    walk.Hidden = outerHidden;
    if (pushed) stack.pop_back();
}

TSVGImportResult readSVGShapes(const QByteArray& svgText, bool Explode, const TSVGImportStyle& style,
                               TShapeList& ids) {
    TSVGImportResult result;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed =
        doc.load_buffer(svgText.constData(), static_cast<size_t>(svgText.size()), pugi::parse_default);
    if (!parsed) {
        result.Error = QStringLiteral("%1 (at byte %2)").arg(QString::fromUtf8(parsed.description())).arg(parsed.offset);
        return result;
    }
    const pugi::xml_node root = doc.document_element();
    TSvgUserUnits units;
    if (std::string_view(root.name()) == "svg") {
        auto text = [&root](const char* name) {
            const pugi::xml_attribute a = root.attribute(name);
            return a ? a.value() : nullptr;
        };
        const std::optional<TSvgUserUnits> read =
            svgUserUnits(text("width"), text("height"), text("viewBox"), text("preserveAspectRatio"), &result.Error);
        if (!read) return result;
        units = *read;
    }

    // What "use" elements may name.
    std::unordered_map<std::string, pugi::xml_node> elementsById;
    struct IdCollector : pugi::xml_tree_walker {
        std::unordered_map<std::string, pugi::xml_node>* Map = nullptr;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_element)
                if (const pugi::xml_attribute id = node.attribute("id")) Map->try_emplace(id.value(), node);
            return true;
        }
    } collector;
    collector.Map = &elementsById;
    pugi::xml_node(root).traverse(collector);

    TSVGImportWalk walk(style, ids, units.X);
    walk.HeightFactor = units.Y;
    walk.ElementsById = &elementsById;
    walk.CountSegments = Explode;
    // Sizes in percent refer to the root's viewport: its viewBox, else its size.
    if (const std::optional<std::array<double, 4>> box = viewBoxOf(root); box && (*box)[2] > 0.0 && (*box)[3] > 0.0) {
        walk.ViewportWidth = (*box)[2];
        walk.ViewportHeight = (*box)[3];
    } else {
        walk.ViewportWidth = viewportLength(root, "width", 300.0, 300.0);
        walk.ViewportHeight = viewportLength(root, "height", 150.0, 150.0);
    }
    walk.Hidden = ownVisibilityHidden(root).value_or(false);
    if (isClipped(root)) ++walk.ClippedElements;
    std::vector<TPathMatrix> stack;
    if (!isDisplayNone(root))
        for (pugi::xml_node child : root.children()) importSvgElements(walk, child, ids.getNextID(), stack, 1);
    result.FarOffElements = walk.FarOffElements;
    if (walk.Pieces > kMaxSvgImportShapes || walk.Points > kMaxSvgImportPoints) {
        result.TooManyShapes = true;
        result.Error = walk.Visits > kMaxSvgImportVisits
                           ? QStringLiteral("The file's uses of its own elements would have more than %1 elements read.")
                                 .arg(kMaxSvgImportVisits)
                           : QStringLiteral("The file would make more than %1 shapes or %2 outline points.")
                                 .arg(kMaxSvgImportShapes)
                                 .arg(kMaxSvgImportPoints);
        return result;
    }

    result.Shapes = std::move(walk.Shapes);
    for (TSVGImportedPath& outline : walk.Paths) {
        if (Explode) {
            const TShapeStyle lineStyle{style.PalletIndex, style.Color, style.Thickness, style.Dash};
            pathDataToShapes(outline.Path, result.Shapes, outline.GroupID, 1.0f, lineStyle, &ids, true);
        } else {
            auto shape = newShape(style, ids, outline.GroupID);
            shape->setField(shape->FShapeType, ShapeTypes::Other);
            shape->setField(shape->FData, std::move(outline.Path));
            shape->resetBoundary();
            shape->GetCenter();
            result.Shapes.push_back(std::move(shape));
        }
    }
    result.Ok = true;
    result.Warnings = std::move(walk.Warnings);
    result.UnreadPaths = walk.UnreadPaths;
    result.ClippedElements = walk.ClippedElements;
    result.WidthFactor = units.X;
    result.HeightFactor = units.Y;
    return result;
}

TSVGImportResult readSVGFile(const QString& FileName, bool Explode, const TSVGImportStyle& style, TShapeList& ids) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TSVGImportResult result;
        result.Error = file.errorString();
        return result;
    }
    return readSVGShapes(file.readAll(), Explode, style, ids);
}

// ---------------------------------------------------------------- size, duplicates, document

namespace {

std::vector<TKV_Path*> pointersOf(const TShapeOwnerList& shapes) {
    std::vector<TKV_Path*> out;
    out.reserve(shapes.size());
    for (const auto& s : shapes) out.push_back(s.get());
    return out;
}

// The shape scaled by m's uniform factor k about a point: the builders
// rebuild what they can, the other types have their outline and points mapped.
void scaleShape(TKV_Path& s, const TPathMatrix& m, double k) {
    auto map = [&m](TPointF p) { return m.map(p); };
    const float kf = static_cast<float>(k);
    if (s.FShapeType == ShapeTypes::Line) {
        s.drawLinePath(map(s.FStartPt), map(s.FEndPt));
    } else if (s.FShapeType == ShapeTypes::Bezier) {
        s.drawBezierPath(map(s.FStartPt), map(s.FBezierCp1), map(s.FBezierCp2), map(s.FEndPt));
    } else if (s.FShapeType == ShapeTypes::Ellipse) {
        s.drawEllipsePath(map(s.FCenter), s.FWidth * kf, s.FHeight * kf);
    } else {
        s.FData.applyMatrix(m);
        s.setField(s.FStartPt, map(s.FStartPt));
        s.setField(s.FEndPt, map(s.FEndPt));
        s.setField(s.FCenter, map(s.FCenter));
        s.setField(s.FBezierCp1, map(s.FBezierCp1));
        s.setField(s.FBezierCp2, map(s.FBezierCp2));
        if (s.FShapeType == ShapeTypes::Text) s.setField(s.FFontSize, s.FFontSize * kf);
        s.resetBoundary();
    }
}

} // namespace

namespace {

// Grows the box by the points the cubic a..d passes, its ends and the
// extremes where its derivative is zero along x or y.
struct TBoxGrowth {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Any = false;
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y)) return;
        if (!Any) {
            Left = Right = x, Top = Bottom = y, Any = true;
            return;
        }
        Left = std::min(Left, x), Right = std::max(Right, x), Top = std::min(Top, y), Bottom = std::max(Bottom, y);
    }
    void addCubic(TPointF a, TPointF b, TPointF c, TPointF d) {
        add(a.X, a.Y);
        add(d.X, d.Y);
        auto at = [&](double t, double p0, double p1, double p2, double p3) {
            const double u = 1.0 - t;
            return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        };
        for (int axis = 0; axis < 2; ++axis) {
            const double p0 = axis ? a.Y : a.X, p1 = axis ? b.Y : b.X, p2 = axis ? c.Y : c.X, p3 = axis ? d.Y : d.X;
            // B'(t) / 3 = A t^2 + B t + C.
            const double A = -p0 + 3 * p1 - 3 * p2 + p3, B = 2 * (p0 - 2 * p1 + p2), C = p1 - p0;
            std::vector<double> roots;
            if (std::fabs(A) < 1e-12 * (std::fabs(B) + std::fabs(C) + 1e-300)) {
                if (B != 0.0) roots.push_back(-C / B);
            } else {
                const double disc = B * B - 4 * A * C;
                if (disc >= 0.0) {
                    const double q = std::sqrt(disc);
                    roots.push_back((-B + q) / (2 * A));
                    roots.push_back((-B - q) / (2 * A));
                }
            }
            for (double t : roots)
                if (t > 0.0 && t < 1.0) add(at(t, a.X, b.X, c.X, d.X), at(t, a.Y, b.Y, c.Y, d.Y));
        }
    }
    void addPath(const TPathData& path) {
        const auto& pts = path.points();
        TPointF current;  // a move alone adds nothing: only segments draw
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const TPathPoint& p = pts[i];
            if (p.Kind == TPathPointKind::MoveTo) {
                current = p.Point;
            } else if (p.Kind == TPathPointKind::LineTo) {
                add(current.X, current.Y);
                add(p.Point.X, p.Point.Y);
                current = p.Point;
            } else if (p.Kind == TPathPointKind::CurveTo && i + 2 < pts.size()) {
                addCubic(current, p.Point, pts[i + 1].Point, pts[i + 2].Point);
                current = pts[i + 2].Point;
                i += 2;
            }
        }
    }
};

} // namespace

TRectF importDrawnBox(const TShapeOwnerList& shapes) {
    TBoxGrowth box;
    for (const auto& s : shapes) {
        if (s->FShapeType == ShapeTypes::Line) {
            box.add(s->FStartPt.X, s->FStartPt.Y);
            box.add(s->FEndPt.X, s->FEndPt.Y);
        } else if (s->FShapeType == ShapeTypes::Bezier) {
            box.addCubic(s->FStartPt, s->FBezierCp1, s->FBezierCp2, s->FEndPt);
        } else {
            box.addPath(s->FData);
        }
    }
    if (!box.Any) return {};
    return TRectF(float(box.Left), float(box.Top), float(box.Right), float(box.Bottom));
}

double importSizeMeasure(const TShapeOwnerList& shapes) {
    const TRectF box = importDrawnBox(shapes);
    if (box.width() > 0.0f) return box.width();
    if (box.height() > 0.0f) return box.height();
    return 0.0;
}

QString proposedImportSizeText(double measure) { return QString::fromStdString(numtext::formatGeneral(measure, 15)); }

std::optional<double> readImportSizeAnswer(const QString& answer) {
    const double v = parseSvgNumbers(answer.toStdString());
    if (!(v > 0.0) || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool isImportSizeAllowed(const TShapeOwnerList& shapes, double requested) {
    if (!(requested > 0.0) || !(requested <= kMaxSvgImportSizeMm)) return false;
    const double measure = importSizeMeasure(shapes);
    if (!(measure > 0.0)) return true;  // nothing changes size
    const TRectF box = importDrawnBox(shapes);
    const double k = requested / measure;
    if (!(std::max(double(box.width()), double(box.height())) * k <= kMaxSvgImportSizeMm * (1.0 + kNumericZero)))
        return false;
    // Curves are flattened again at the new size: their points grow with it.
    const double growth = std::max(k, 1.0);
    double points = 0.0;
    for (const auto& s : shapes) {
        const double count = double(s->FData.count());
        if (s->FShapeType == ShapeTypes::Bezier)
            points += std::min(count * growth, curvePointEstimate(1e300));
        else if (s->FShapeType == ShapeTypes::Ellipse || s->FShapeType == ShapeTypes::Arc)
            points += std::min(count * growth, 4.0 * curvePointEstimate(1e300));
        else
            points += count;
    }
    return points <= double(kMaxSvgImportPoints);
}

double importCrossingWork(const TShapeList& document, const TShapeOwnerList& shapes) {
    auto weight = [](const TKV_Path& s) { return intersectionPairWeight(s); };
    struct TBox {
        TRectF Box;
        double Weight;
    };
    auto grown = [](TKV_Path& s) {
        TRectF b = s.getBoundary(false).normalized();
        return TRectF(b.Left - 0.2f, b.Top - 0.2f, b.Right + 0.2f, b.Bottom + 0.2f);
    };
    auto overlap = [](const TRectF& a, const TRectF& b) {
        return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
    };
    std::vector<TBox> fresh;
    fresh.reserve(shapes.size());
    for (const auto& s : shapes) fresh.push_back({grown(*s), weight(*s)});
    double work = 0.0;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        for (std::size_t j = i + 1; j < fresh.size(); ++j)
            if (overlap(fresh[i].Box, fresh[j].Box)) work += fresh[i].Weight * fresh[j].Weight;
        if (work > kMaxSvgImportPairWork) return work;
    }
    for (TKV_Path* old : document) {
        const TRectF box = grown(*old);
        const double w = weight(*old);
        for (const TBox& f : fresh)
            if (overlap(box, f.Box)) work += w * f.Weight;
        if (work > kMaxSvgImportPairWork) return work;
    }
    return work;
}

void scaleImportedShapes(TShapeOwnerList& shapes, double requested) {
    const double measure = importSizeMeasure(shapes);
    if (!(measure > 0.0) || !(requested > 0.0)) return;
    const double k = requested / measure;
    TPointF centre = calcBoundaryOfShapes(pointersOf(shapes)).centerPoint();
    if (shapes.size() == 1 && shapes.front()->FShapeType == ShapeTypes::Other) centre = shapes.front()->GetCenter();
    const TPathMatrix m = TPathMatrix::translation(-centre.X, -centre.Y)
                              .then(TPathMatrix::scaling(k, k))
                              .then(TPathMatrix::translation(centre.X, centre.Y));
    for (auto& s : shapes) scaleShape(*s, m, k);
}

int removeDuplicateImportedShapes(TShapeOwnerList& list) {
    std::vector<bool> duplicate(list.size(), false);
    int pairs = 0;
    // Free paths and texts are grouped by type, path text (and characters):
    // each text is written once and looked up, as comparing every pair would
    // write thousands of texts over and over. Within a group the shapes are
    // still compared as shapes (font, size, place), each against one of every
    // kind found before it.
    auto isPathLike = [](const TKV_Path& s) {
        return s.FShapeType == ShapeTypes::Text || s.FShapeType == ShapeTypes::Other;
    };
    struct TKind {
        size_t First;
        int Count;
    };
    std::unordered_map<std::string, std::vector<TKind>> seen;
    std::vector<size_t> others;
    for (size_t i = 0; i < list.size(); ++i) {
        const TKV_Path& shape = *list[i];
        if (!isPathLike(shape)) {
            others.push_back(i);
            continue;
        }
        // A free path without an outline is never a copy of another.
        if (shape.FShapeType == ShapeTypes::Other && shape.FData.points().empty()) continue;
        std::string key = shape.FShapeType.toStdString() + '\n' + shape.FData.toSvgText();
        if (shape.FShapeType == ShapeTypes::Text) key += '\n' + shape.FText.toStdString();
        std::vector<TKind>& kinds = seen[key];
        auto same = std::find_if(kinds.begin(), kinds.end(),
                                 [&](const TKind& k) { return shape.isIdentical(*list[k.First]); });
        if (same == kinds.end()) {
            kinds.push_back({i, 1});
            continue;
        }
        duplicate[i] = true;
        pairs += same->Count++;
    }
    for (size_t a = 0; a < others.size(); ++a)
        for (size_t b = a + 1; b < others.size(); ++b)
            if (list[others[b]]->isIdentical(*list[others[a]])) {
                duplicate[others[b]] = true;
                ++pairs;
            }
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (!duplicate[i]) list[kept++] = std::move(list[i]);
    list.resize(kept);
    return pairs;
}

int addImportedShapesToDocument(TShapeList& document, TIntersections& intersections, TShapeOwnerList& shapes,
                                int activeLayer, bool Explode, const TIntersectionUpkeepState& state) {
    int added = 0;
    for (auto& shape : shapes) {
        removeIntersectionsOfPath(intersections, shape.get());
        shape->SetSelected(true);
        if (Explode) calcIntersectionsOfPath(document, intersections, *shape, state);
        document.add(std::move(shape), activeLayer);
        ++added;
    }
    shapes.clear();
    return added;
}

TSVGImportOutcome importSVG(const QString& FileName, bool Explode, const TSVGImportStyle& style, TShapeList& document,
                            TIntersections& intersections, int activeLayer, const TSVGImportCallbacks& callbacks) {
    TSVGImportOutcome outcome;
    auto refuse = [&callbacks](TSVGImportRefusal what, double value) {
        if (callbacks.Refused) callbacks.Refused(what, value);
    };
    TSVGImportResult read = readSVGFile(FileName, Explode, style, document);
    if (read.TooManyShapes) {
        outcome.Status = TSVGImportStatus::Refused;
        outcome.Error = read.Error;
        refuse(TSVGImportRefusal::TooManyShapes, double(kMaxSvgImportShapes));
        return outcome;
    }
    if (!read.Ok) {
        outcome.Error = read.Error;
        return outcome;
    }
    if (callbacks.Warn)
        for (const QString& w : read.Warnings) callbacks.Warn(w);
    if (read.FarOffElements > 0) refuse(TSVGImportRefusal::FarOffElements, double(read.FarOffElements));
    if (read.ClippedElements > 0) refuse(TSVGImportRefusal::ClipPathsIgnored, double(read.ClippedElements));
    if (read.Shapes.empty()) {
        outcome.Status = TSVGImportStatus::NothingToImport;
        return outcome;
    }

    const QString proposal = proposedImportSizeText(importSizeMeasure(read.Shapes));
    std::optional<double> requested;
    while (!requested) {
        const std::optional<QString> answer = callbacks.AskSize ? callbacks.AskSize(proposal) : proposal;
        if (!answer) {
            outcome.Status = TSVGImportStatus::Cancelled;
            return outcome;
        }
        requested = readImportSizeAnswer(*answer);
        if (requested && !isImportSizeAllowed(read.Shapes, *requested)) {
            refuse(TSVGImportRefusal::SizeTooLarge, *requested);
            requested.reset();
            // Asking again without a dialog would ask for ever.
            if (!callbacks.AskSize) {
                outcome.Status = TSVGImportStatus::Refused;
                return outcome;
            }
            continue;
        }
        // Without a question to ask again, an unusable proposal keeps the size.
        if (!requested && !callbacks.AskSize) break;
    }
    if (requested) scaleImportedShapes(read.Shapes, *requested);
    removeDuplicateImportedShapes(read.Shapes);
    if (!Explode) {
        outcome.Added = addImportedShapesToDocument(document, intersections, read.Shapes, activeLayer, Explode);
        outcome.Status = TSVGImportStatus::Imported;
        return outcome;
    }

    // Split shapes meet the document's and each other: shapes heaped on one
    // another would keep the crossing finder busy for minutes, and a dense
    // crossing pattern would add records without end.
    if (importCrossingWork(document, read.Shapes) > kMaxSvgImportPairWork) {
        outcome.Status = TSVGImportStatus::Refused;
        refuse(TSVGImportRefusal::TooManyCrossings, double(kMaxSvgImportCrossings));
        return outcome;
    }
    const int recordsBefore = intersections.count();
    std::vector<TKV_Path*> added;
    added.reserve(read.Shapes.size());
    for (auto& shape : read.Shapes) {
        TKV_Path* s = shape.get();
        TShapeOwnerList one;
        one.push_back(std::move(shape));
        addImportedShapesToDocument(document, intersections, one, activeLayer, true);
        added.push_back(s);
        if (intersections.count() - recordsBefore > kMaxSvgImportCrossings) {
            for (auto it = added.rbegin(); it != added.rend(); ++it)
                deleteShapeWithIntersections(document, intersections, *it);
            read.Shapes.clear();
            outcome.Status = TSVGImportStatus::Refused;
            refuse(TSVGImportRefusal::TooManyCrossings, double(kMaxSvgImportCrossings));
            return outcome;
        }
    }
    read.Shapes.clear();
    outcome.Added = static_cast<int>(added.size());
    outcome.Status = TSVGImportStatus::Imported;
    return outcome;
}
