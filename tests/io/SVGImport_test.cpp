// SVG import: numbers, lengths and transforms; the element walk over the
// fixture files (groups, transforms, basic elements, relative path data,
// units and viewBox, definitions, text); the size question, duplicates and
// the hand-over to the document.
#include "io/uSVGImport.h"
#include "geometry/UPathConnection.h"

#include "IoTestSupport.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>

using namespace iotest;

namespace {

QString fixture(const char* name) { return QString::fromStdString(testDataPath(std::string("svg/") + name)); }

// ids is passed to every read as the source of new shape ids. The caller owns it, and one list may
// serve several reads in a row, as the tests that read more than one drawing do.
TSVGImportResult readFixture(const char* name, bool explode, TShapeList& ids) {
    return readSVGFile(fixture(name), explode, TSVGImportStyle{}, ids);
}

// The walk tests draw in millimetres: a bare "<svg>" root is given a viewBox
// that maps one user unit onto 1 mm (bare, its units would be pixels).
QByteArray inMillimetres(std::string svg) {
    // A root that already carries attributes, or a text that starts with anything else, goes
    // through unchanged, so a test can state its own units.
    const std::string bare = "<svg>";
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test that doesn't scan the rest of a long text. With the replaced root, 1000 mm over
    // 1000 units gives a factor of 1, so expected places can be written as the numbers in the
    // markup.
    if (svg.rfind(bare, 0) == 0)
        svg.replace(0, bare.size(), R"(<svg width="1000mm" height="1000mm" viewBox="0 0 1000 1000">)");
    return QByteArray::fromStdString(svg);
}

// Takes a literal; tests that build their markup as a std::string, or need another style, call
// readSVGShapes with inMillimetres themselves.
TSVGImportResult readText(const char* svg, bool explode, TShapeList& ids) {
    return readSVGShapes(inMillimetres(svg), explode, TSVGImportStyle{}, ids);
}

// The default tolerance suits coordinates that come through almost unchanged. Callers that check
// scaled or recomputed points pass a wider one, such as 1e-3. The checks are EXPECTs, so a wrong x
// doesn't hide a wrong y.
void expectPoint(TPointF p, double x, double y, const std::string& what, double tol = 1e-4) {
    EXPECT_NEAR(p.X, x, tol) << what;
    EXPECT_NEAR(p.Y, y, tol) << what;
}

// Start and end are compared in order, so a line imported with its ends swapped fails. That makes
// the drawing direction part of what these tests fix.
void expectLine(const TKV_Path& s, double x1, double y1, double x2, double y2, const std::string& what) {
    EXPECT_EQ(s.FShapeType, "LINE") << what;
    expectPoint(s.FStartPt, x1, y1, what + " start");
    expectPoint(s.FEndPt, x2, y2, what + " end");
}

TPointF mapped(const TPathMatrix& m, float x, float y) { return m.map(TPointF(x, y)); }

} // namespace

// ---------------------------------------------------------------- numbers and transforms

TEST(SVGImport, FirstNumberOfAText) {
    struct Case {
        const char* text;
        double value;
    };
    // Anything before the first number is skipped and reading stops where the number ends:
    // "w=12.5.3" gives 12.5 because a second point can't belong to it. "--4" keeps the sign next
    // to the digit, "1e" drops an exponent without digits, "-3.25e2px" is -3.25 times 100, and a
    // text without a number gives 0 rather than an error.
    const Case cases[] = {{"210mm", 210},   {"100%", 100},     {".5", 0.5},     {"-3.25e2px", -325},
                          {"+7", 7},        {"abc", 0},        {"", 0},         {"w=12.5.3", 12.5},
                          {"5.", 5},        {"1e", 1},         {"--4", -4},     {"x1E3", 1000}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(parseSvgNumbers(c.text), c.value) << c.text;
}

// Each absolute unit is checked through the inch of 25.4 mm: 72pt and 6pc are both one inch, 960px
// is ten inches or 254 mm, and 40Q is 40 quarter millimetres or 10 mm.
TEST(SVGImport, RootWidthInMillimetres) {
    struct Case {
        const char* text;
        // Empty where the text alone fixes no length: a percentage and em depend on their
        // surroundings, and "mm" has no number in front of it.
        std::optional<double> mm;
    };
    // px, and a number alone, are CSS pixels: 96 to the inch.
    const Case cases[] = {{"210mm", 210.0}, {"21cm", 210.0},   {"8.5in", 215.9},     {"72pt", 25.4},
                          {"6pc", 25.4},    {"40Q", 10.0},     {"96", 25.4},         {"960px", 254.0},
                          {"100%", std::nullopt}, {"2em", std::nullopt}, {" 210 mm ", 210.0}, {"mm", std::nullopt}};
    for (const Case& c : cases) {
        const std::optional<double> mm = svgWidthInMm(c.text);
        // An ASSERT, because the comparison below dereferences both optionals and must not run
        // when just one of them holds a value.
        ASSERT_EQ(mm.has_value(), c.mm.has_value()) << c.text;
        if (mm) {
            EXPECT_NEAR(*mm, *c.mm, 1e-9) << c.text;
        }
    }
}

// Separates two outcomes that must not be mixed up: a width or viewBox that gives no usable size
// falls back to pixels, while a viewBox that can't be read as four numbers is an error without a
// factor.
TEST(SVGImport, WidthFactorFromWidthAndViewBox) {
    struct Case {
        const char* width;
        const char* viewBox;
        // Millimetres per user unit; empty means the call must fail and fill in the error text.
        std::optional<double> factor;
    };
    // About 0.264583 mm, one CSS pixel.
    const double px = 25.4 / 96.0;  // a user unit with nothing to map it onto
    // A null pointer stands for an attribute that isn't there, an empty text for one without
    // content. The factor is the width in millimetres over the viewBox width: 8.5in is 215.9 mm,
    // and over 850 units that is 0.254. 377.95276 pixels are 100 mm, and over as many units they
    // come back to the pixel factor. A viewBox 0 wide would mean a division by zero and takes the
    // fallback instead.
    const Case cases[] = {
        {"210mm", "0 0 793.7 1122.5", 210.0 / 793.7},
        {nullptr, "0 0 793.7 1122.5", px},
        {"210mm", nullptr, px},            // the page is 210 mm wide, its user units are pixels
        {"", "0 0 100 100", px},
        {"100%", "0 0 100 100", px},       // a share of the viewport says nothing about size
        {"0mm", "0 0 100 100", px},        // no size: not a factor of 0
        {"50mm", "0 0 0 100", px},
        {"50mm", "0, 0, 100, 100", 0.5},   // commas with blanks
        {"8.5in", "0,0,850,1100", 0.254},
        {"377.95276", "0 0 377.95276 377.95276", px},  // a width in pixels over a viewBox in pixels
        {"283.46457pt", "0 0 283.46457 283.46457", 25.4 / 72.0},
        {"50mm", "0 0", std::nullopt},
        {"50mm", "0 0 wide 100", std::nullopt},
    };
    for (const Case& c : cases) {
        QString error;
        const std::optional<double> f = svgWidthFactor(c.width, c.viewBox, &error);
        // Must stop the test on a mismatch, since the branch below reads the expected factor
        // without asking whether there is one.
        ASSERT_EQ(f.has_value(), c.factor.has_value()) << (c.width ? c.width : "-") << " / " << (c.viewBox ? c.viewBox : "-");
        if (f) {
            EXPECT_NEAR(*f, *c.factor, 1e-9) << (c.viewBox ? c.viewBox : "-");
        } else {
            // The rows without a factor fail on their viewBox, one with two numbers and one with a
            // word in place of the width, so the message has to name that attribute.
            EXPECT_TRUE(error.contains("viewBox")) << error.toStdString();
        }
    }
}

TEST(SVGImport, UserUnitsBothWays) {
    // Width and height onto the viewBox: one factor unless the aspect may change.
    struct Case {
        // Null stands for an attribute left out; without an aspect the default, meet, applies.
        const char *width, *height, *viewBox, *aspect;
        double x, y;
    };
    // 200 mm over 100 units is 2 across and 100 mm over 100 units is 1 down. Meet takes the
    // smaller for both ways, slice the larger, and none keeps each its own. In the last row 100 mm
    // over 50 units gives 2, and the missing width follows it.
    const Case cases[] = {
        {"200mm", "100mm", "0 0 200 100", nullptr, 1, 1},
        {"200mm", "100mm", "0 0 100 100", nullptr, 1, 1},      // meet: the smaller factor
        {"200mm", "100mm", "0 0 100 100", "xMinYMin slice", 2, 2},
        {"200mm", "100mm", "0 0 100 100", "none", 2, 1},
        {nullptr, "100mm", "0 0 50 50", nullptr, 2, 2},       // the height alone sizes both ways
    };
    for (const Case& c : cases) {
        const std::optional<TSvgUserUnits> u = svgUserUnits(c.width, c.height, c.viewBox, c.aspect);
        ASSERT_TRUE(u.has_value()) << c.viewBox;
        EXPECT_NEAR(u->X, c.x, 1e-12) << c.viewBox << " " << (c.aspect ? c.aspect : "-");
        EXPECT_NEAR(u->Y, c.y, 1e-12) << c.viewBox << " " << (c.aspect ? c.aspect : "-");
    }
}

TEST(SVGImport, ElementLengthsWithUnits) {
    // Pixels in one millimetre, about 3.7795.
    const double mm = 96.0 / 25.4;
    struct Case {
        const char* text;
        std::optional<double> px;
    };
    // Here the target is pixels, not the millimetres of the root width. 72pt and 1in are both 96,
    // 1pc is a sixth of that, 16. Blanks around the number and before the unit are accepted. An
    // empty result differs from 0: it lets the caller take the attribute's default.
    const Case cases[] = {{"10", 10}, {"10px", 10}, {"10mm", 10 * mm}, {"1cm", 10 * mm}, {"1in", 96},
                          {"72pt", 96}, {"1pc", 16}, {" -2.5e1 px ", -25}, {"50%", std::nullopt},
                          {"1em", std::nullopt}, {"", std::nullopt}, {"ten", std::nullopt}};
    for (const Case& c : cases) {
        const std::optional<double> v = svgLengthInPx(c.text);
        ASSERT_EQ(v.has_value(), c.px.has_value()) << c.text;
        if (v) {
            EXPECT_NEAR(*v, *c.px, 1e-9) << c.text;
        }
    }
}

TEST(SVGImport, TransformForms) {
    struct Case {
        const char* text;
        bool valid;
        // In the order of matrix(a b c d e f): x becomes a*x + c*y + e and y becomes b*x + d*y +
        // f.
        double a, b, c, d, e, f;
    };
    const double t45 = std::tan(std::numbers::pi / 4);
    const double c30 = std::cos(std::numbers::pi / 6), s30 = std::sin(std::numbers::pi / 6);
    // A minus sign may start the next number without a separator, so "translate(1-2)" is (1, -2),
    // and a missing second number means 0 for translate but the same factor for scale. Order shows
    // in the lists: "scale(2) translate(1,2)" moves first and then doubles the move to (2, 4),
    // while the other way round the move stays (1, 2). Invalid rows expect the identity.
    const Case cases[] = {
        {"matrix(1, 2, 3, 4, 5, 6)", true, 1, 2, 3, 4, 5, 6},
        {"matrix(1,2,3,4,5,6)", true, 1, 2, 3, 4, 5, 6},
        {"matrix(1 2 3 4 5 6)", true, 1, 2, 3, 4, 5, 6},
        {"matrix(1.5e1 0 0 -1 0 2E-1)", true, 15, 0, 0, -1, 0, 0.2},
        {"translate(10,20)", true, 1, 0, 0, 1, 10, 20},
        {"translate(10, -20.5)", true, 1, 0, 0, 1, 10, -20.5},
        {"translate(10 10)", true, 1, 0, 0, 1, 10, 10},
        {"translate(10)", true, 1, 0, 0, 1, 10, 0},
        {"translate(+1,2)", true, 1, 0, 0, 1, 1, 2},
        {"translate(.5,2.)", true, 1, 0, 0, 1, 0.5, 2},
        {"translate(1-2)", true, 1, 0, 0, 1, 1, -2},
        {" translate(1,2) ", true, 1, 0, 0, 1, 1, 2},
        {"scale(2,3)", true, 2, 0, 0, 3, 0, 0},
        {"scale(2)", true, 2, 0, 0, 2, 0, 0},
        {"skewX(45)", true, 1, 0, t45, 1, 0, 0},
        {"skewx(45)", true, 1, 0, t45, 1, 0, 0},
        {"skewY(45)", true, 1, t45, 0, 1, 0, 0},
        {"rotate(30)", true, c30, s30, -s30, c30, 0, 0},
        // About (50, 50): the centre stays where it is.
        {"rotate(30 50 50)", true, c30, s30, -s30, c30, 50 - 50 * c30 + 50 * s30, 50 - 50 * s30 - 50 * c30},
        // A list acts from its last function to its first.
        {"translate(1,2) scale(2,2)", true, 2, 0, 0, 2, 1, 2},
        {"scale(2) translate(1,2)", true, 2, 0, 0, 2, 2, 4},
        {"translate(1,2),scale(2)", true, 2, 0, 0, 2, 1, 2},
        {"rotate(30, 50)", false, 1, 0, 0, 1, 0, 0},
        {"matrix(1, 2, 3, 4, 5)", false, 1, 0, 0, 1, 0, 0},
        {"translate(1,2", false, 1, 0, 0, 1, 0, 0},
        {"turn(1)", false, 1, 0, 0, 1, 0, 0},
        {"translate(1,2) x", false, 1, 0, 0, 1, 0, 0},
        {"", false, 1, 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        // Left without values on purpose of the check: the parser has to write all six even when
        // it refuses the text, or the identity expected for invalid rows wouldn't be there.
        double a, b, cc, d, e, f;
        EXPECT_EQ(parseSvgTransform(c.text, a, b, cc, d, e, f), c.valid) << c.text;
        EXPECT_NEAR(a, c.a, 1e-12) << c.text;
        EXPECT_NEAR(b, c.b, 1e-12) << c.text;
        EXPECT_NEAR(cc, c.c, 1e-12) << c.text;
        EXPECT_NEAR(d, c.d, 1e-12) << c.text;
        // The offsets of a turn about a point are sums of products with 50, so rounding gets a
        // wider margin here than in the four factors above.
        EXPECT_NEAR(e, c.e, 1e-9) << c.text;
        EXPECT_NEAR(f, c.f, 1e-9) << c.text;
        QStringList warnings;
        parseTransformMatrix(c.text, &warnings);
        // Exactly one warning for each refused text, however much of it is wrong; front() below
        // relies on there being one.
        ASSERT_EQ(warnings.size(), c.valid ? 0 : 1) << c.text;
        if (!c.valid) {
            // The text is quoted as it stands in the file, so a user can search for it there.
            EXPECT_EQ(warnings.front(), QStringLiteral("Warning: Invalid transform string format: ") + c.text);
        }
    }
    // rotate(30 50 50) keeps its centre and turns (60, 50) about it.
    const TPathMatrix m = parseTransformMatrix("rotate(30 50 50)");
    expectPoint(mapped(m, 50, 50), 50, 50, "centre");
    // The point lies 10 to the right of the centre; turned by 30 degrees it lands at about (58.66,
    // 55). A matrix with the sign of its sines swapped would put it at y 45.
    expectPoint(mapped(m, 60, 50), 50 + 10 * c30, 50 + 10 * s30, "turned");
}

TEST(SVGImport, HugeTransformTextIsRefusedQuickly) {
    // A number of 200000 digits is far beyond what a double can hold, so the text has to be
    // refused as a whole even though its form is that of a translate.
    const std::string huge = "translate(" + std::string(200000, '1') + ",2)";
    double a, b, c, d, e, f;
    EXPECT_FALSE(parseSvgTransform(huge, a, b, c, d, e, f));
    // A refusal must not leave a partly read offset behind; e is 0 as in the identity.
    EXPECT_EQ(e, 0.0);
}

TEST(SVGImport, SkewsAndStacksMapPointsAsTheFileMeans) {
    // Skewing along x adds y times tan 45, so (0, 10) moves to (10, 10); the next row is the same
    // with the axes exchanged.
    expectPoint(mapped(parseTransformMatrix("skewX(45)"), 0, 10), 10, 10, "skewX");
    expectPoint(mapped(parseTransformMatrix("skewY(45)"), 10, 0), 10, 10, "skewY");
    // Outer scale, inner translate: the inner one acts first.
    TPathData p;
    p.moveTo({0, 0});
    p.lineTo({1, 1});
    // The stack is listed from the outermost element inwards. (0, 0) moves to (1, 0) and doubles
    // to (2, 0); (1, 1) moves to (2, 1) and doubles to (4, 2). Applied the other way round the
    // results would be (1, 0) and (3, 2).
    applyTransformStack({parseTransformMatrix("scale(2,2)"), parseTransformMatrix("translate(1,0)")}, p);
    expectPoint(p.point(0), 2, 0, "nested start");
    expectPoint(p.point(1), 4, 2, "nested end");
}

// ---------------------------------------------------------------- the walk over fixtures

TEST(SVGImport, GroupsAndTransforms) {
    TShapeList ids(nullptr, "en");
    const TSVGImportResult r = readFixture("groups_transforms.svg", true, ids);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_TRUE(r.Warnings.isEmpty());
    EXPECT_DOUBLE_EQ(r.WidthFactor, 1.0);
    // Three ellipses, two lines and the four cubics of the sheared circle. The fixed indices below
    // depend on this count, hence the ASSERT.
    ASSERT_EQ(r.Shapes.size(), 9u);
    // Shapes made at once come first.
    const TKV_Path& moved = *r.Shapes[0];
    EXPECT_EQ(moved.FShapeType, "ELLIPSE");
    expectPoint(moved.FCenter, 10, 20, "circle in a moved group follows the group");
    EXPECT_FLOAT_EQ(moved.FWidth, 10);
    EXPECT_FLOAT_EQ(moved.FHeight, 10);
    const TKV_Path& turned = *r.Shapes[1];
    expectPoint(turned.FCenter, 0, 10, "circle in a turned group");
    // A circle may be turned and remain an ELLIPSE with its own width and height. Its size passes
    // through sines and cosines, so it is compared with a margin rather than to the last float
    // digits.
    EXPECT_NEAR(turned.FWidth, 4, 1e-6);
    EXPECT_NEAR(turned.FHeight, 4, 1e-6);
    const TKV_Path& squashed = *r.Shapes[2];
    expectPoint(squashed.FCenter, 0, 50, "squashed circle");
    // Different factors across and down still keep the axes upright, so this one also stays an
    // ELLIPSE, 8 by 4, unlike the sheared circle further down.
    EXPECT_FLOAT_EQ(squashed.FWidth, 8);
    EXPECT_FLOAT_EQ(squashed.FHeight, 4);
    // Then the outlines in document order.
    expectLine(*r.Shapes[3], 10, 20, 15, 20, "line in the moved group");
    expectLine(*r.Shapes[4], 2, 0, 2, 6, "nested scale of a translate");
    // The sheared circle can only be an outline: four cubics starting at the sheared left end.
    for (int i = 5; i < 9; ++i) EXPECT_EQ(r.Shapes[size_t(i)]->FShapeType, "BEZIER") << i;
    expectPoint(r.Shapes[5]->FStartPt, 196, 200, "sheared circle");
    expectPoint(r.Shapes[8]->FEndPt, 196, 200, "sheared circle closes");
    // The circle and the line of one group share its id; other groups differ.
    EXPECT_EQ(moved.FGroupID, r.Shapes[3]->FGroupID);
    EXPECT_NE(moved.FGroupID, r.Shapes[4]->FGroupID);
    EXPECT_GT(moved.FGroupID, 0);
    // An outline split into pieces keeps them together: the first and last cubic carry one group
    // id.
    EXPECT_EQ(r.Shapes[5]->FGroupID, r.Shapes[8]->FGroupID);
}

TEST(SVGImport, UnreadableTransformsWarnAndImportUntransformed) {
    TShapeList ids(nullptr, "en");
    const TSVGImportResult r = readFixture("invalid_transforms.svg", true, ids);
    ASSERT_TRUE(r.Ok);
    // A transform that can't be read is a warning, not a failure: the result stays Ok and the
    // element is still imported. The warnings come in document order.
    ASSERT_EQ(r.Warnings.size(), 2);
    EXPECT_EQ(r.Warnings[0], "Warning: Invalid transform string format: rotate(30, 50)");
    EXPECT_EQ(r.Warnings[1], "Warning: Invalid transform string format: turn(10)");
    ASSERT_EQ(r.Shapes.size(), 2u);
    // The coordinates are those of the markup, so neither a partial turn nor a guess at the
    // missing number has been applied.
    expectLine(*r.Shapes[0], 0, 0, 10, 0, "rotate with two numbers ignored");
    expectLine(*r.Shapes[1], 0, 5, 10, 5, "an unknown function ignored");
}

TEST(SVGImport, BasicElementsSplit) {
    TShapeList ids(nullptr, "en");
    const TSVGImportResult r = readFixture("basic_shapes.svg", true, ids);
    ASSERT_TRUE(r.Ok);
    // Two ellipses, three lines of the polygon, two of the polyline, four of the rect, the single
    // line and three of the second polygon.
    ASSERT_EQ(r.Shapes.size(), 15u);
    EXPECT_EQ(r.Shapes[0]->FShapeType, "ELLIPSE");
    expectPoint(r.Shapes[0]->FCenter, 50, 50, "ellipse");
    EXPECT_FLOAT_EQ(r.Shapes[0]->FWidth, 20);
    EXPECT_FLOAT_EQ(r.Shapes[0]->FHeight, 10);
    EXPECT_FLOAT_EQ(r.Shapes[1]->FWidth, 12);  // circle r 6; the circle of radius 0 makes nothing
    // polygon: three lines, back to the first point
    expectLine(*r.Shapes[2], 0, 0, 10, 0, "polygon 1");
    expectLine(*r.Shapes[3], 10, 0, 10, 10, "polygon 2");
    expectLine(*r.Shapes[4], 10, 10, 0, 0, "polygon 3");
    // polyline: two lines
    expectLine(*r.Shapes[5], 20, 0, 30, 0, "polyline 1");
    expectLine(*r.Shapes[6], 30, 0, 30, 10, "polyline 2");
    // rect: square corners whatever rx says
    expectLine(*r.Shapes[7], 5, 5, 15, 5, "rect 1");
    expectLine(*r.Shapes[8], 15, 5, 15, 9, "rect 2");
    expectLine(*r.Shapes[9], 15, 9, 5, 9, "rect 3");
    expectLine(*r.Shapes[10], 5, 9, 5, 5, "rect 4");
    expectLine(*r.Shapes[11], 0, 100, 40, 100, "line");
    // points separated by blanks only
    expectLine(*r.Shapes[12], 100, 0, 110, 0, "blank-separated polygon 1");
    expectLine(*r.Shapes[14], 110, 10, 100, 0, "blank-separated polygon 3");
    // Every top-level element has its own group.
    EXPECT_NE(r.Shapes[2]->FGroupID, r.Shapes[5]->FGroupID);
    // All pieces of one polygon share a group id even though the file puts no group around it.
    EXPECT_EQ(r.Shapes[2]->FGroupID, r.Shapes[4]->FGroupID);
}

TEST(SVGImport, BasicElementsWhole) {
    TShapeList ids(nullptr, "en");
    const TSVGImportResult r = readFixture("basic_shapes.svg", false, ids);
    ASSERT_TRUE(r.Ok);
    // Unsplit, every outline counts once: the two ellipses as before, then polygon, polyline,
    // rect, line and the second polygon.
    ASSERT_EQ(r.Shapes.size(), 7u);
    for (size_t i = 2; i < 7; ++i) EXPECT_EQ(r.Shapes[i]->FShapeType, "OTHER") << i;
    // The fourth side is written out as a line back to (5, 5) before the Z, so the closing command
    // adds no further length.
    EXPECT_EQ(r.Shapes[4]->FData.toSvgText(), "M5,5 L15,5 L15,9 L5,9 L5,5 Z ");
    // Whether the outline is filled follows from whether it is closed, which tells the polygon
    // from the polyline once both are of type OTHER.
    EXPECT_TRUE(r.Shapes[2]->fillPath());   // polygon
    EXPECT_FALSE(r.Shapes[3]->fillPath());  // polyline
}

TEST(SVGImport, RelativePathCommands) {
    TShapeList ids(nullptr, "en");
    const TSVGImportResult r = readFixture("relative_path.svg", true, ids);
    ASSERT_TRUE(r.Ok);
    // Three lines, four cubics, at least one cubic for the arc and the closing line. The number of
    // arc pieces is left open, so everything behind the arc is indexed from the end.
    ASSERT_GE(r.Shapes.size(), 9u);
    expectLine(*r.Shapes[0], 10, 10, 20, 10, "h");
    expectLine(*r.Shapes[1], 20, 10, 20, 20, "v");
    expectLine(*r.Shapes[2], 20, 20, 15, 25, "l");
    struct Cubic {
        const char* what;
        double p[8];
    };
    // A quadratic becomes a cubic whose handles lie two thirds of the way from each end to the
    // control point. With ends (25, 25) and (35, 25) and control (30, 30), the offset of 5 becomes
    // 10/3.
    const double third = 10.0 / 3.0;
    // The s curve mirrors the handle (20, 30) about the joint (20, 25) and starts with (20, 20).
    // The t curve mirrors the control (30, 30) about (35, 25) to (40, 20) and then takes thirds as
    // q does, which is why its handles lie above the line by 10/3.
    const Cubic cubics[] = {
        {"c", {15, 25, 15, 30, 20, 30, 20, 25}},
        {"s reflects the last handle", {20, 25, 20, 20, 25, 20, 25, 25}},
        {"q", {25, 25, 25 + third, 25 + third, 35 - third, 25 + third, 35, 25}},
        {"t reflects the last control", {35, 25, 35 + third, 25 - third, 45 - third, 25 - third, 45, 25}},
    };
    for (size_t i = 0; i < std::size(cubics); ++i) {
        const TKV_Path& s = *r.Shapes[3 + i];
        const Cubic& c = cubics[i];
        EXPECT_EQ(s.FShapeType, "BEZIER") << c.what;
        expectPoint(s.FStartPt, c.p[0], c.p[1], c.what);
        expectPoint(s.FBezierCp1, c.p[2], c.p[3], c.what);
        expectPoint(s.FBezierCp2, c.p[4], c.p[5], c.what);
        expectPoint(s.FEndPt, c.p[6], c.p[7], c.what);
    }
    // The arc: cubics on the circle of radius 5 about (50, 25), over the top.
    const size_t last = r.Shapes.size() - 1;
    // The arc's pieces run from index 7, after the three lines and four cubics, up to but not
    // including the closing line.
    for (size_t i = 7; i < last; ++i) {
        const TKV_Path& s = *r.Shapes[i];
        EXPECT_EQ(s.FShapeType, "BEZIER") << i;
        EXPECT_NEAR(std::hypot(s.FEndPt.X - 50, s.FEndPt.Y - 25), 5, 1e-4) << i;
        // Ends on the circle alone would also pass for straight chords; the middle of each piece
        // shows that the curve follows the circle. A cubic only approximates it, hence the wider
        // margin.
        const TPointF mid = s.calcShapeBezierPoint(0.5f);
        EXPECT_NEAR(std::hypot(mid.X - 50, mid.Y - 25), 5, 0.01) << i;
        // With y growing downwards, "over the top" means y not above 25. An arc with the wrong
        // sweep would have its middles below the centre and fail here.
        EXPECT_LE(mid.Y, 25.0f) << i;
    }
    expectPoint(r.Shapes[last - 1]->FEndPt, 55, 25, "arc end");
    // z closes with a line back to the start.
    expectLine(*r.Shapes[last], 55, 25, 10, 10, "z");
    // One run: every piece starts where the one before ends.
    for (size_t i = 1; i < r.Shapes.size(); ++i)
        expectPoint(r.Shapes[i]->FStartPt, r.Shapes[i - 1]->FEndPt.X, r.Shapes[i - 1]->FEndPt.Y, "continuity");
}

TEST(SVGImport, ClosedPathsStayClosed) {
    TShapeList ids(nullptr, "en");
    const char* svg = R"(<svg><path d="M0,0 L10,0 L10,10 Z"/></svg>)";
    const TSVGImportResult split = readText(svg, true, ids);
    // Two drawn lines and the one that Z adds from (10, 10) to the start.
    ASSERT_EQ(split.Shapes.size(), 3u);
    expectLine(*split.Shapes[2], 10, 10, 0, 0, "closing line");
    const TSVGImportResult whole = readText(svg, false, ids);
    ASSERT_EQ(whole.Shapes.size(), 1u);
    EXPECT_EQ(whole.Shapes[0]->FShapeType, "OTHER");
    EXPECT_TRUE(whole.Shapes[0]->fillPath());
    // A figure already back at its start gets no extra line.
    const TSVGImportResult back = readText(R"(<svg><path d="M0,0 L10,0 L0,0 z"/></svg>)", true, ids);
    // The last point already equals the first, so z would add a line of length 0; none may appear
    // among the pieces.
    EXPECT_EQ(back.Shapes.size(), 2u);
}

TEST(SVGImport, UnitsAndViewBoxScaleEverything) {
    TShapeList ids(nullptr, "en");
    // The factor has to act alike on split pieces and on whole outlines, so both modes are held to
    // the same numbers.
    for (bool explode : {true, false}) {
        const TSVGImportResult r = readFixture("units_viewbox.svg", explode, ids);
        ASSERT_TRUE(r.Ok);
        EXPECT_NEAR(r.WidthFactor, 210.0 / 793.7, 1e-12);
        ASSERT_EQ(r.Shapes.size(), 3u);
        // About 0.2646 mm per unit. The circle's centre at 396.85, half the viewBox width,
        // therefore lands at 105 mm, and its y of 100 at about 26.46 mm.
        const double k = 210.0 / 793.7;
        expectPoint(r.Shapes[0]->FCenter, 396.85 * k, 100 * k, "circle centre", 1e-3);
        EXPECT_NEAR(r.Shapes[0]->FWidth, 100 * k, 1e-4);
        const TRectF line = r.Shapes[1]->getMinMaxRect();
        EXPECT_NEAR(line.Right, 210, 1e-3) << explode;
        const TRectF path = r.Shapes[2]->getMinMaxRect();
        EXPECT_NEAR(path.Top, 200 * k, 1e-3) << explode;
        // The line spans the whole viewBox width, so the proposed size is the page width of 210
        // mm.
        EXPECT_NEAR(importSizeMeasure(r.Shapes), 210, 1e-3) << explode;
    }
    const TSVGImportResult inches = readFixture("inches.svg", true, ids);
    ASSERT_EQ(inches.Shapes.size(), 1u);
    expectLine(*inches.Shapes[0], 0, 0, 215.9, 0, "8.5 inches wide");
}

TEST(SVGImport, DefinitionsAreNotDrawnTextIs) {
    TShapeList ids(nullptr, "en");
    const TSVGImportResult r = readFixture("defs_and_text.svg", true, ids);
    ASSERT_TRUE(r.Ok);
    // One text and one line; anything drawn from the definitions would raise the count.
    ASSERT_EQ(r.Shapes.size(), 2u);
    EXPECT_EQ(r.Shapes[0]->FShapeType, "TEXT");
    EXPECT_EQ(r.Shapes[0]->FText, "Hi");
    expectPoint(r.Shapes[0]->FStartPt, 10, 20, "text anchor");
    EXPECT_FLOAT_EQ(r.Shapes[0]->FFontSize, 10);
    // A text carries its outline as well as its characters and font size, so it can be measured,
    // scaled and compared like other shapes.
    EXPECT_FALSE(r.Shapes[0]->FData.isEmpty());
    expectLine(*r.Shapes[1], 0, 0, 10, 0, "line");
}

TEST(SVGImport, FilesThatCannotBeRead) {
    TShapeList ids(nullptr, "en");
    const TSVGImportResult malformed = readFixture("malformed.svg", true, ids);
    EXPECT_FALSE(malformed.Ok);
    EXPECT_FALSE(malformed.Error.isEmpty());
    // A failed read hands over no shapes, not even those before the place where the file breaks.
    EXPECT_TRUE(malformed.Shapes.empty());
    const TSVGImportResult viewBox = readFixture("bad_viewbox.svg", true, ids);
    EXPECT_FALSE(viewBox.Ok);
    EXPECT_TRUE(viewBox.Error.contains("viewBox"));
    const TSVGImportResult missing = readFixture("no_such_file.svg", true, ids);
    EXPECT_FALSE(missing.Ok);
    EXPECT_FALSE(missing.Error.isEmpty());
}

TEST(SVGImport, NewShapesTakeTheCurrentStyleAndNewIds) {
    TShapeList ids(nullptr, "en");
    TSVGImportStyle style;
    // The values differ from each other and are set on purpose, so a field the import forgets to
    // copy shows up below.
    style.PalletIndex = 4;
    style.Color = 0xFF112233u;
    style.Thickness = 3.0f;
    style.Dash = TStrokeDash::Dot;
    // Coordinates left out count as 0, so the line runs from (0, 0) to (5, 0). The loop below
    // doesn't depend on which shape comes first.
    const TSVGImportResult r = readSVGShapes(inMillimetres(R"(<svg><line x2="5"/><circle r="2"/></svg>)"), true, style, ids);
    ASSERT_EQ(r.Shapes.size(), 2u);
    for (const auto& s : r.Shapes) {
        EXPECT_EQ(s->FPalletIndex, 4);
        EXPECT_EQ(s->FColor, 0xFF112233u);
        EXPECT_FLOAT_EQ(s->FThickness, 3.0f);
        EXPECT_EQ(s->FDash, TStrokeDash::Dot);
        EXPECT_GT(s->FID, 0);
    }
    EXPECT_NE(r.Shapes[0]->FID, r.Shapes[1]->FID);
    // The ids come from the list passed in: its last id has to cover both, although the shapes are
    // returned outside it.
    EXPECT_LE(std::max(r.Shapes[0]->FID, r.Shapes[1]->FID), ids.FLastID);
}

TEST(SVGImport, AttributeLengthsTakeTheirUnits) {
    TShapeList ids(nullptr, "en");
    // "10mm" is 10 mm at 96 px per inch in user units, here a millimetre
    // each; a percentage says nothing and the default 0 is taken.
    const TSVGImportResult r = readText(
        R"(<svg><line x1="10mm" y1="1" x2="5" y2="1"/><rect x="1" y="1" width="4"/><line x1="50%" x2="1in"/></svg>)",
        true, ids);
    // A line, the four sides of the rect and the last line.
    ASSERT_EQ(r.Shapes.size(), 6u);
    // 10 mm are about 37.795 pixels, and each pixel is one user unit; the root's own scale of 1 mm
    // per unit then applies to the result.
    expectLine(*r.Shapes[0], 10 * 96 / 25.4, 1, 5, 1, "mm on x1");
    // A rect without height has its bottom edge at 0.
    expectLine(*r.Shapes[2], 5, 1, 5, 0, "rect without height");
    expectLine(*r.Shapes[5], 0, 0, 96, 0, "percent and inches");
}

TEST(SVGImport, DeepNestingIsCutOff) {
    std::string svg = "<svg>";
    for (int i = 0; i < 5000; ++i) svg += "<g>";
    svg += "<line x2=\"1\"/>";
    for (int i = 0; i < 5000; ++i) svg += "</g>";
    // The two lines differ in length so that the survivor can be told apart: 1 lies under 5000
    // groups, 2 directly under the root.
    svg += "<line x2=\"2\"/></svg>";
    TShapeList ids(nullptr, "en");
    const TSVGImportResult r = readSVGShapes(inMillimetres(svg), true, TSVGImportStyle{}, ids);
    // Reaching the depth limit skips the content below it but doesn't fail the import, and the
    // walk goes on with the next sibling.
    ASSERT_TRUE(r.Ok);
    ASSERT_EQ(r.Shapes.size(), 1u);
    expectLine(*r.Shapes[0], 0, 0, 2, 0, "the line beside the deep nest");
}

TEST(SVGImport, UnreadablePathDataIsCounted) {
    TShapeList ids(nullptr, "en");
    const TSVGImportResult r = readText(R"(<svg><path d="L5,5"/><path d=""/><path d="M1,1 L2,2"/></svg>)", true, ids);
    ASSERT_TRUE(r.Ok);
    // Path data has to begin with a move, so "L5,5" is counted. An empty d is valid and simply
    // draws nothing: it is neither counted nor imported.
    EXPECT_EQ(r.UnreadPaths, 1);
    EXPECT_EQ(r.Shapes.size(), 1u);
}

// ---------------------------------------------------------------- size, duplicates, document

TEST(SVGImport, DuplicatesAreRemovedKeepingTheFirst) {
    TShapeList ids(nullptr, "en");
    TSVGImportResult r = readFixture("duplicates.svg", true, ids);
    ASSERT_EQ(r.Shapes.size(), 3u);
    // Remembers the object itself, since duplicates are equal in geometry and comparing fields
    // couldn't show which one was kept. The address stays good while the owning pointers shift
    // within the list.
    TKV_Path* first = r.Shapes[0].get();
    // Returns the number of shapes removed, not the number left.
    EXPECT_EQ(removeDuplicateImportedShapes(r.Shapes), 1);
    ASSERT_EQ(r.Shapes.size(), 2u);
    EXPECT_EQ(r.Shapes[0].get(), first);
}

TEST(SVGImport, TextsAreDuplicatesOnlyWhenTheyAreTheSameText) {
    // A trailing blank draws nothing, so "Tab" and "Tab " have one outline;
    // they are still two texts. Only the same characters at the same place
    // repeat each other.
    TShapeList ids(nullptr, "en");
    // Four texts: "Tab", the same with a trailing blank, an exact repeat of the first, and "Tab"
    // 30 lower.
    TSVGImportResult r = readText(R"(<svg><text x="10" y="30">Tab</text><text x="10" y="30">Tab </text>)"
                                  R"(<text x="10" y="30">Tab</text><text x="10" y="60">Tab</text></svg>)",
                                  true, ids);
    ASSERT_EQ(r.Shapes.size(), 4u);
    ASSERT_EQ(r.Shapes[1]->FText, "Tab ");
    // Guards the premise: with equal outlines, a comparison of geometry alone would drop the
    // second text too and the count below would be 2.
    ASSERT_EQ(r.Shapes[0]->FData.toSvgText(), r.Shapes[1]->FData.toSvgText());
    EXPECT_EQ(removeDuplicateImportedShapes(r.Shapes), 1);
    ASSERT_EQ(r.Shapes.size(), 3u);
    EXPECT_EQ(r.Shapes[1]->FText, "Tab ");
}

TEST(SVGImport, SizeQuestionTexts) {
    // The proposal is written without needless decimals, as it stands in the input field for the
    // user to edit.
    EXPECT_EQ(proposedImportSizeText(210), "210");
    EXPECT_EQ(proposedImportSizeText(12.5), "12.5");
    // The answer may carry a unit, as only its number is read. Zero, negative numbers and texts
    // without digits give no answer, which makes the import ask again.
    EXPECT_EQ(readImportSizeAnswer("150 mm"), std::optional<double>(150));
    EXPECT_EQ(readImportSizeAnswer("0"), std::nullopt);
    EXPECT_EQ(readImportSizeAnswer("-5"), std::nullopt);
    EXPECT_EQ(readImportSizeAnswer("none"), std::nullopt);
}

TEST(SVGImport, ScalingKeepsTheCentreOfTheBox) {
    TShapeList ids(nullptr, "en");
    TSVGImportResult r = readText(R"(<svg><line x1="10" y1="10" x2="30" y2="10"/><circle cx="20" cy="20" r="5"/></svg>)",
                                  true, ids);
    ASSERT_EQ(r.Shapes.size(), 2u);
    EXPECT_NEAR(importSizeMeasure(r.Shapes), 20, 1e-5);
    // The second argument is the wanted size, not a factor: from 20 to 40 everything doubles.
    scaleImportedShapes(r.Shapes, 40);
    EXPECT_NEAR(importSizeMeasure(r.Shapes), 40, 1e-4);
    // The box (10, 10)-(30, 25) has its centre at (20, 17.5), which stays.
    expectPoint(r.Shapes[0]->FCenter, 20, 22.5, "circle centre");
    // The circle's centre lay 2.5 below the box centre and now lies 5 below, at 22.5; its width
    // grows from 10 to 20. The line, 7.5 above the centre, ends up 15 above, at 2.5.
    EXPECT_NEAR(r.Shapes[0]->FWidth, 20, 1e-4);
    expectLine(*r.Shapes[1], 0, 2.5, 40, 2.5, "line");
}

TEST(SVGImport, VerticalDrawingIsSizedByItsHeight) {
    TShapeList ids(nullptr, "en");
    TSVGImportResult r = readText(R"(<svg><line x1="5" y1="0" x2="5" y2="10"/></svg>)", true, ids);
    // The width is 0 here, so the height takes its place as the measure.
    EXPECT_DOUBLE_EQ(importSizeMeasure(r.Shapes), 10);
    scaleImportedShapes(r.Shapes, 30);
    // From 10 to 30 is a factor of 3 about the middle (5, 5): y 0 goes to -10 and y 10 to 20.
    expectLine(*r.Shapes[0], 5, -10, 5, 20, "tripled about its middle");
    // A single point has no size: it stays as it is.
    TSVGImportResult dot = readText(R"(<svg><line x1="5" y1="5" x2="5" y2="5"/></svg>)", true, ids);
    EXPECT_DOUBLE_EQ(importSizeMeasure(dot.Shapes), 0);
    // With a size of 0 there is no factor to compute; the call has to return without dividing and
    // leave the coordinates finite.
    scaleImportedShapes(dot.Shapes, 30);
    expectLine(*dot.Shapes[0], 5, 5, 5, 5, "point");
}

TEST(SVGImport, SingleFreePathScalesAboutItsOwnCentre) {
    TShapeList ids(nullptr, "en");
    TSVGImportResult r = readText(R"(<svg><path d="M0,0 L10,0 L10,10 Z"/><text x="1">A</text></svg>)", false, ids);
    ASSERT_EQ(r.Shapes.size(), 2u);
    TSVGImportResult single = readText(R"(<svg><path d="M0,0 L10,0 L10,10 Z"/></svg>)", false, ids);
    // Taken before scaling, because the shape is changed in place.
    const TPointF before = single.Shapes[0]->GetCenter();
    scaleImportedShapes(single.Shapes, 20);
    const TRectF box = single.Shapes[0]->getMinMaxRect();
    EXPECT_NEAR(box.width(), 20, 1e-4);
    expectPoint(single.Shapes[0]->GetCenter(), before.X, before.Y, "own centre kept", 1e-3);
    // A text scales its font size with its outline.
    scaleImportedShapes(r.Shapes, 2 * importSizeMeasure(r.Shapes));
    // The text stands first although the path precedes it in the file, as shapes made at once come
    // before outlines. Asking for twice the measured size doubles its font size to 20.
    EXPECT_NEAR(r.Shapes[0]->FFontSize, 20, 1e-4);
}

namespace {

// The whole command against a document, answering the size question from a list.
struct ImportRun {
    // Starts empty; a test adds what the document should already hold before calling run.
    TShapeList doc{nullptr, "en"};
    TIntersections intersections;
    std::deque<QString> answers;  // a null text cancels
    QStringList asked;
    QStringList warned;

    // The callbacks write into this object's lists, so asked and warned can be checked after the
    // call. They keep adding up if run is called more than once.
    TSVGImportOutcome run(const QString& file, bool explode, int layer = 0) {
        TSVGImportCallbacks callbacks;
        callbacks.Warn = [this](const QString& w) { warned << w; };
        callbacks.AskSize = [this](const QString& proposal) -> std::optional<QString> {
            asked << proposal;
            // Running out of answers cancels. Without this, a test with too few valid answers
            // would be asked again without end.
            if (answers.empty()) return std::nullopt;
            // Copied before pop_front, which destroys the element a reference would point to.
            const QString a = answers.front();
            answers.pop_front();
            // Null and empty differ in Qt: QString() cancels, whereas QString("") would be passed
            // on as an answer without a number.
            if (a.isNull()) return std::nullopt;
            return a;
        };
        return importSVG(file, explode, TSVGImportStyle{}, doc, intersections, layer, callbacks);
    }
};

// Returns the path of the new file, which lives as long as the caller's directory object. The
// QFile closes on return, so the text is fully written before the import opens it.
QString writeTemp(QTemporaryDir& dir, const char* name, const char* text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    // An EXPECT, since gtest's ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

} // namespace

TEST(SVGImport, SizeQuestionIsAskedUntilAPositiveNumber) {
    ImportRun run;
    // Zero isn't positive and the second text has no number, so both lead to another question; the
    // third is read as 420.
    run.answers = {QString("0"), QString("no digits"), QString("420mm")};
    const TSVGImportOutcome out = run.run(fixture("units_viewbox.svg"), true);
    ASSERT_EQ(out.Status, TSVGImportStatus::Imported);
    ASSERT_EQ(run.asked.size(), 3);
    // A refused answer doesn't change the proposal: each question offers the measured 210 again.
    for (const QString& p : run.asked) EXPECT_NEAR(p.toDouble(), 210, 1e-3);
    EXPECT_EQ(out.Added, 3);
    EXPECT_EQ(run.doc.count(), 3);
    std::vector<TKV_Path*> all = run.doc.shapes();
    // Measured on the document itself, which shows that the scaled shapes were handed over and not
    // the ones as read.
    EXPECT_NEAR(calcBoundaryOfShapes(all).width(), 420, 1e-2);
}

TEST(SVGImport, CancelLeavesTheDocumentAlone) {
    ImportRun run;
    addLine(run.doc, {0, 0}, {1, 1});
    // A null text, which stands for closing the question.
    run.answers = {QString()};
    const TSVGImportOutcome out = run.run(fixture("basic_shapes.svg"), true);
    EXPECT_EQ(out.Status, TSVGImportStatus::Cancelled);
    EXPECT_EQ(run.doc.count(), 1);
    // Cancelling comes before any hand-over, so no intersections are computed either, not even for
    // the line that was there.
    EXPECT_TRUE(run.intersections.isEmpty());
}

TEST(SVGImport, ImportedShapesArriveSelectedOnTheActiveLayerWithIntersections) {
    ImportRun run;
    const int layer = run.doc.addLayer(-1, QString(), true);
    // Upright at x 5 and long enough, from y -5 to 5, to be crossed by both imported lines after
    // scaling.
    TKV_Path* existing = addLine(run.doc, {5, -5}, {5, 5});
    QTemporaryDir dir;
    const QString file = writeTemp(dir, "cross.svg",
                                   R"svg(<svg><line x1="0" y1="0" x2="10" y2="0"/><line x1="0" y1="0" x2="10" y2="0"/>)svg"
                                   R"svg(<line x1="0" y1="2" x2="10" y2="2" transform="rotate(5, 1)"/></svg>)svg");
    // The root here is bare, so a unit is a pixel and the drawing measures 10 * 25.4 / 96, about
    // 2.646 mm. Enlarged to 10 about its box centre near (1.323, 0.265), the lines reach from x
    // -3.677 to 6.323 at y -0.735 and 1.265, which still crosses the upright line at x 5.
    run.answers = {QString("10")};
    const TSVGImportOutcome out = run.run(file, true, layer);
    ASSERT_EQ(out.Status, TSVGImportStatus::Imported);
    EXPECT_EQ(out.Added, 2);  // the duplicate went
    // The two-number rotate can't be read: it gives one warning, and the line stays level and in
    // the import.
    ASSERT_EQ(run.warned.size(), 1);
    EXPECT_TRUE(run.warned[0].contains("rotate(5, 1)"));
    ASSERT_EQ(run.doc.count(), 3);
    EXPECT_FALSE(existing->FSelected);
    // Index 0 is the line that was there before; imported shapes are appended after it.
    for (int i = 1; i < 3; ++i) {
        EXPECT_TRUE(run.doc[i]->FSelected);
        EXPECT_EQ(run.doc[i]->FLayerID, layer);
    }
    // Both new lines cross the existing vertical line.
    EXPECT_GE(run.intersections.count(), 2);
}

TEST(SVGImport, FailuresAndEmptyFilesReportWithoutChangingTheDocument) {
    ImportRun run;
    EXPECT_EQ(run.run(fixture("malformed.svg"), true).Status, TSVGImportStatus::Failed);
    QTemporaryDir dir;
    // Well-formed and readable, but its only group holds nothing to draw, which must be told apart
    // from a failure.
    const QString empty = writeTemp(dir, "empty.svg", "<svg><g/></svg>");
    EXPECT_EQ(run.run(empty, true).Status, TSVGImportStatus::NothingToImport);
    // Neither run may get as far as the size question; with no answers prepared, asking would also
    // have turned the second status into Cancelled.
    EXPECT_TRUE(run.asked.isEmpty());
    EXPECT_EQ(run.doc.count(), 0);
}
