#include "io/uSVGImport.h"

#include "geometry/UPathConnection.h"
#include "geometry/uShapeConversions.h"
#include "platform/NumberText.h"
#include "platform/Tolerances.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <unordered_map>

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr size_t kMaxTransformText = 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
        if (k < n && (text[k] == 'e' || text[k] == 'E')) {
            size_t m = k + 1;
            if (m < n && (text[m] == '+' || text[m] == '-')) ++m;
            if (m < n && isDigit(text[m])) {
                while (m < n && isDigit(text[m])) ++m;
                k = m;
            }
        }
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

double attrNumber(pugi::xml_node node, const char* name, double def) {
    const pugi::xml_attribute a = node.attribute(name);
    if (!a) return def;
    return plainNumber(a.value()).value_or(def);
}

// The element's transform stack and the width factor as one matrix.
TPathMatrix combinedMatrix(const std::vector<TPathMatrix>& stack, double widthFactor) {
    TPathMatrix m;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) m = m.then(*it);
    return m.then(TPathMatrix::scaling(widthFactor, widthFactor));
}

std::unique_ptr<TKV_Path> newShape(const TSVGImportStyle& style, TShapeList& ids, int groupId) {
    auto shape = std::make_unique<TKV_Path>(style.PalletIndex, style.Color, style.Thickness, style.Dash,
                                            ids.getNextID());
    shape->FGroupID = groupId;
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

void addOutline(TSVGImportWalk& walk, TPathData path, int groupId, const std::vector<TPathMatrix>& stack) {
    if (!hasSegment(path)) return;
    path.applyMatrix(combinedMatrix(stack, walk.WidthFactor));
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
    const TPathMatrix m = combinedMatrix(stack, walk.WidthFactor);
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

// ---------------------------------------------------------------- numbers and transforms

double parseSvgNumbers(std::string_view text) {
    double value = 0.0;
    size_t begin = 0, end = 0;
    return matchFirstNumber(text, value, begin, end) ? value : 0.0;
}

std::optional<double> svgWidthInMm(std::string_view text) {
    double value = 0.0;
    size_t begin = 0, end = 0;
    if (!matchFirstNumber(text, value, begin, end)) return 0.0;
    std::string unit;
    for (char c : text.substr(end))
        if (!isBlank(c)) unit += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (unit.empty() || unit == "px" || unit == "mm") return value;
    if (unit == "cm") return value * 10.0;
    if (unit == "in") return value * 25.4;
    if (unit == "pt") return value * 25.4 / 72.0;
    if (unit == "pc") return value * 25.4 / 6.0;
    if (unit == "q") return value * 0.25;
    return std::nullopt;
}

std::optional<double> svgWidthFactor(const char* widthText, const char* viewBoxText, QString* error) {
    if (!viewBoxText) return 1.0;
    const std::vector<std::string_view> values = splitAtSeparators(viewBoxText);
    const std::optional<double> viewWidth = values.size() >= 3 ? plainNumber(values[2]) : std::nullopt;
    if (!viewWidth) {
        if (error) *error = QStringLiteral("Invalid viewBox: ") + QString::fromUtf8(viewBoxText);
        return std::nullopt;
    }
    if (*viewWidth > 0.0 && widthText && *widthText) {
        const std::optional<double> mm = svgWidthInMm(widthText);
        if (mm && *mm > 0.0 && std::isfinite(*mm / *viewWidth)) return *mm / *viewWidth;
    }
    return 1.0;
}

bool parseSvgTransform(std::string_view text, double& a, double& b, double& c, double& d, double& e, double& f) {
    a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // No transform of these forms is longer; the regular-expression engine
    // recurses per character, so a huge attribute must not reach it.
    if (text.size() > kMaxTransformText) return false;
#define KV_N "(-?\\d+(?:\\.\\d+)?(?:[eE][+-]?\\d+)?)"
    static const std::regex matrixCommas("matrix\\(" KV_N ",[ \\t]*" KV_N ",[ \\t]*" KV_N ",[ \\t]*" KV_N
                                         ",[ \\t]*" KV_N ",[ \\t]*" KV_N "\\)");
    static const std::regex matrixBlanks("matrix\\(" KV_N "[ \\t]+" KV_N "[ \\t]+" KV_N "[ \\t]+" KV_N
                                         "[ \\t]+" KV_N "[ \\t]+" KV_N "\\)");
    static const std::regex translate("translate\\(" KV_N ",[ \\t]*" KV_N "\\)");
    static const std::regex scale("scale\\(" KV_N ",[ \\t]*" KV_N "\\)");
    static const std::regex skewX("skew[Xx]\\(" KV_N "\\)");
    static const std::regex skewY("skew[Yy]\\(" KV_N "\\)");
#undef KV_N
    const std::string s(text);
    std::smatch m;
    auto num = [&m](int i) { return plainNumber(m[i].str()); };
    auto all = [&](int count) {
        for (int i = 1; i <= count; ++i)
            if (!num(i)) return false;
        return true;
    };
    if ((std::regex_match(s, m, matrixCommas) || std::regex_match(s, m, matrixBlanks)) && all(6)) {
        a = *num(1), b = *num(2), c = *num(3), d = *num(4), e = *num(5), f = *num(6);
        return true;
    }
    if (std::regex_match(s, m, translate) && all(2)) {
        e = *num(1), f = *num(2);
        return true;
    }
    if (std::regex_match(s, m, scale) && all(2)) {
        a = *num(1), d = *num(2);
        return true;
    }
    if (std::regex_match(s, m, skewX) && all(1)) {
        c = std::tan(*num(1) * kDegToRad);
        return true;
    }
    if (std::regex_match(s, m, skewY) && all(1)) {
        b = std::tan(*num(1) * kDegToRad);
        return true;
    }
    return false;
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

void importSvgElements(TSVGImportWalk& walk, pugi::xml_node node, int groupId, std::vector<TPathMatrix>& stack,
                       int depth) {
    // Past the limit the file is refused; reading on would only cost time.
    if (walk.Pieces > kMaxSvgImportShapes || walk.Points > kMaxSvgImportPoints) return;
    bool pushed = false;
    const std::string_view name = node.type() == pugi::node_element ? node.name() : std::string_view();
    if (node.type() == pugi::node_element) {
        if (const pugi::xml_attribute t = node.attribute("transform")) {
            stack.push_back(parseTransformMatrix(t.value(), &walk.Warnings));
            pushed = true;
        }
        if (name == "path") {
            if (const pugi::xml_attribute d = node.attribute("d")) {
                TPathData path;
                if (path.fromSvgText(d.value()))
                    addOutline(walk, std::move(path), groupId, stack);
                else
                    ++walk.UnreadPaths;
            }
        } else if (name == "circle") {
            const double r = attrNumber(node, "r", 1.0);
            // SVG draws nothing for a radius of zero or below.
            if (r > 0.0) addEllipse(walk, attrNumber(node, "cx", 0.0), attrNumber(node, "cy", 0.0), r, r, groupId, stack);
        } else if (name == "ellipse") {
            // A missing radius takes the other one's value.
            const double rx = attrNumber(node, "rx", attrNumber(node, "ry", 0.0));
            const double ry = attrNumber(node, "ry", rx);
            if (rx > 0.0 && ry > 0.0)
                addEllipse(walk, attrNumber(node, "cx", 0.0), attrNumber(node, "cy", 0.0), rx, ry, groupId, stack);
        } else if (name == "line") {
            TPathData path;
            path.moveTo(TPointF(float(attrNumber(node, "x1", 0.0)), float(attrNumber(node, "y1", 0.0))));
            path.lineTo(TPointF(float(attrNumber(node, "x2", 0.0)), float(attrNumber(node, "y2", 0.0))));
            addOutline(walk, std::move(path), groupId, stack);
        } else if (name == "rect") {
            const double x = attrNumber(node, "x", 0.0), y = attrNumber(node, "y", 0.0);
            const double x2 = node.attribute("width") ? x + attrNumber(node, "width", 0.0) : 0.0;
            const double y2 = node.attribute("height") ? y + attrNumber(node, "height", 0.0) : 0.0;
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
            const TPointF anchor = combinedMatrix(stack, walk.WidthFactor)
                                       .map(TPointF(float(attrNumber(node, "x", 0.0)), float(attrNumber(node, "y", 0.0))));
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
                shape->FStartPt = anchor;
                walk.Points += static_cast<std::size_t>(shape->FData.count());
                walk.Shapes.push_back(std::move(shape));
            }
        }
    }

    // A text's parts (tspan, nested texts) were outlined with it.
    if (name == "text") {
        if (pushed) stack.pop_back();
        return;
    }
    const int childGroupId = walk.Ids.getNextID();
    if (depth < kMaxSvgNesting && !isUndrawnContainer(name))
        for (pugi::xml_node child : node.children()) importSvgElements(walk, child, childGroupId, stack, depth + 1);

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
    double widthFactor = 1.0;
    if (std::string_view(root.name()) == "svg") {
        const pugi::xml_attribute width = root.attribute("width");
        const pugi::xml_attribute viewBox = root.attribute("viewBox");
        const std::optional<double> factor =
            svgWidthFactor(width ? width.value() : nullptr, viewBox ? viewBox.value() : nullptr, &result.Error);
        if (!factor) return result;
        widthFactor = *factor;
    }

    TSVGImportWalk walk(style, ids, widthFactor);
    walk.CountSegments = Explode;
    std::vector<TPathMatrix> stack;
    for (pugi::xml_node child : root.children()) importSvgElements(walk, child, ids.getNextID(), stack, 1);
    result.FarOffElements = walk.FarOffElements;
    if (walk.Pieces > kMaxSvgImportShapes || walk.Points > kMaxSvgImportPoints) {
        result.TooManyShapes = true;
        result.Error = QStringLiteral("The file would make more than %1 shapes or %2 outline points.")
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
            shape->FShapeType = ShapeTypes::Other;
            shape->FData = std::move(outline.Path);
            shape->resetBoundary();
            shape->GetCenter();
            result.Shapes.push_back(std::move(shape));
        }
    }
    result.Ok = true;
    result.Warnings = std::move(walk.Warnings);
    result.UnreadPaths = walk.UnreadPaths;
    result.WidthFactor = widthFactor;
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
        s.FStartPt = map(s.FStartPt);
        s.FEndPt = map(s.FEndPt);
        s.FCenter = map(s.FCenter);
        s.FBezierCp1 = map(s.FBezierCp1);
        s.FBezierCp2 = map(s.FBezierCp2);
        if (s.FShapeType == ShapeTypes::Text) s.FFontSize *= kf;
        s.resetBoundary();
    }
}

} // namespace

double importSizeMeasure(const TShapeOwnerList& shapes) {
    const TRectF box = calcBoundaryOfShapes(pointersOf(shapes));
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
    const TRectF box = calcBoundaryOfShapes(pointersOf(shapes));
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
    auto weight = [](const TKV_Path& s) {
        return s.FShapeType == ShapeTypes::Bezier ? std::max(1.0, double(s.FData.count())) : 1.0;
    };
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
