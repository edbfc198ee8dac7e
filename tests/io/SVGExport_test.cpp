// SVG export: choice of shapes, export lists, chaining, the elements and
// their attributes, the root's viewport, and the written file as rsvg-convert
// reads it.
#include "io/uSVGExport.h"
#include "io/uShapeExport.h"
#include "settings/uOptions.h"

#include "IoTestSupport.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <stdexcept>

using namespace iotest;

namespace {

// Runs the whole export in memory and returns text and count without touching the disk. The
// document is passed by non-const reference because an export writes a dash flag onto its shapes.
// The default settings leave out templates, text shapes, dimension lines and dash patterns, so a
// test that needs one of them must switch it on.
TShapeExportResult exportSvg(TShapeList& doc, const TShapeExportSettings& settings = {},
                             const TShapeExportContext& context = {}) {
    return exportShapesToText(doc, settings, context, TShapeExportFormat::SVG);
}

// A missing attribute or an empty node gives an empty string in pugixml, so a wrong element shows
// up as a failed comparison and not as a crash.
std::string attr(pugi::xml_node n, const char* name) { return n.attribute(name).value(); }

int countOf(const std::string& text, char c) { return static_cast<int>(std::count(text.begin(), text.end(), c)); }

} // namespace

// ---------------------------------------------------------------- chaining

TEST(SVGExport, TouchingLinesOfOneStyleBecomeOnePath) {
    // Each case moves the start of the second line away from the end of the first at x = 10, while
    // everything else stays equal.
    struct Case {
        const char* what;
        TPointF secondStart;
        int expectedElements;
    };
    // The cases lie on both sides of the joining distance: 0.1 must still join and 0.25 must not,
    // so the limit may move between these two without failing here.
    const Case cases[] = {
        {"gap 0.1 joins", {10.1f, 0}, 1},
        {"touching ends join", {10, 0}, 1},
        {"gap 0.25 stays apart", {10.25f, 0}, 2},
    };
    for (const Case& c : cases) {
        TShapeList doc(nullptr, "en");
        addLine(doc, {0, 0}, {10, 0});
        addLine(doc, c.secondStart, {20, 0});
        const TShapeExportResult r = exportSvg(doc);
        // Count is the number of shapes exported, not of elements written: it stays 2 when both
        // lines end up in one path.
        EXPECT_EQ(r.Count, 2) << c.what;
        pugi::xml_document x;
        ASSERT_TRUE(loadXml(x, r.FileText));
        const auto elements = svgElements(x);
        // A wrong size must end the test here, since the elements are indexed below.
        ASSERT_EQ(static_cast<int>(elements.size()), c.expectedElements) << c.what;
        if (c.expectedElements == 1) {
            EXPECT_STREQ(elements[0].name(), "path");
            // A piece that starts where the last one ended runs on; one a
            // gap away opens with its own move, so it is written where it is
            // drawn. A blank follows every command.
            EXPECT_EQ(attr(elements[0], "d"), c.secondStart.X == 10.0f
                                                  ? "M0.000,0.000 L10.000,0.000 L20.000,0.000 "
                                                  : "M0.000,0.000 L10.000,0.000 M10.100,0.000 L20.000,0.000 ")
                << c.what;
            EXPECT_EQ(attr(elements[0], "fill"), "none");
        } else {
            // A line that found no partner keeps its own element type; the path form is what a
            // chain gets.
            EXPECT_STREQ(elements[0].name(), "line");
            EXPECT_STREQ(elements[1].name(), "line");
        }
    }
}

// Both lines start at (10,0), so they touch start to start and one of them has to be written
// backwards for the path to run through.
TEST(SVGExport, ChainingTurnsAPieceRoundInTheFileOnly) {
    TShapeList doc(nullptr, "en");
    addLine(doc, {10, 0}, {0, 0});
    TKV_Path* second = addLine(doc, {10, 0}, {20, 0});
    const TShapeExportResult r = exportSvg(doc);
    pugi::xml_document x;
    ASSERT_TRUE(loadXml(x, r.FileText));
    const auto elements = svgElements(x);
    ASSERT_EQ(elements.size(), 1u);
    // The second line is turned round and put ahead of the first: 20 to 10, then the first as it
    // was drawn, 10 to 0. The shared point is written once and no second move is needed.
    EXPECT_EQ(attr(elements[0], "d"), "M20.000,0.000 L10.000,0.000 L0.000,0.000 ");
    // The drawing keeps its pieces as they were: an export is no edit.
    EXPECT_EQ(second->FStartPt, TPointF(10, 0));
    // Both ends are checked, because turning the shape itself round instead of its written copy
    // would swap them and change the user's drawing.
    EXPECT_EQ(second->FEndPt, TPointF(20, 0));
}

TEST(SVGExport, DifferentPaletteEntriesNeverJoin) {
    TShapeList doc(nullptr, "en");
    // The geometry is that of the touching pair that joins above; the last argument, the palette
    // index, is the one difference, so it alone must keep the lines apart.
    addLine(doc, {0, 0}, {10, 0}, 1);
    addLine(doc, {10, 0}, {20, 0}, 2);
    pugi::xml_document x;
    ASSERT_TRUE(loadXml(x, exportSvg(doc).FileText));
    const auto elements = svgElements(x);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_STREQ(elements[0].name(), "line");
    EXPECT_STREQ(elements[1].name(), "line");
}

TEST(SVGExport, GroupsComeFirstAndChainsStayInsideTheirGroup) {
    TShapeList doc(nullptr, "en");
    // Added first to the document, so that its place at the end of the file can come only from the
    // rule that grouped shapes go first.
    TKV_Path* loose = addLine(doc, {0, 0}, {10, 0});          // ungrouped, touches the grouped line
    TKV_Path* grouped = addLine(doc, {10, 0}, {20, 0});
    TKV_Path* grouped2 = addLine(doc, {100, 0}, {110, 0});
    // One fresh ID is shared by both lines. Calling getNextID once for each of them could put them
    // into different groups.
    grouped->FGroupID = grouped2->FGroupID = doc.getNextID();
    (void)loose;
    const TShapeExportResult r = exportSvg(doc);
    EXPECT_EQ(r.Count, 3);
    pugi::xml_document x;
    ASSERT_TRUE(loadXml(x, r.FileText));
    const auto elements = svgElements(x);
    // Three elements mean no joins: the loose line touches a grouped one at (10,0) but lies
    // outside its group, and the two grouped lines are 80 apart.
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(attr(elements[0], "x1"), "10.000");
    EXPECT_EQ(attr(elements[1], "x1"), "100.000");
    EXPECT_EQ(attr(elements[2], "x1"), "0.000");
}

TEST(SVGExport, BuildExportListsKeepsTheDocumentsGroupOrder) {
    TShapeList doc(nullptr, "en");
    TKV_Path* a = addLine(doc, {0, 0}, {1, 0});
    TKV_Path* b = addLine(doc, {0, 1}, {1, 1});
    TKV_Path* c = addLine(doc, {0, 2}, {1, 2});
    TKV_Path* d = addLine(doc, {0, 3}, {1, 3});
    // The group numbers run against the document order on purpose: 7 appears first, at b, and 3
    // later, at c. Sorting by number would swap the first two lists.
    b->FGroupID = 7;
    d->FGroupID = 7;
    c->FGroupID = 3;
    const auto lists = buildExportLists(doc, {a, b, c, d});
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], (std::vector<TKV_Path*>{b, d}));
    EXPECT_EQ(lists[1], (std::vector<TKV_Path*>{c}));
    // The ungrouped shapes form the last list, although a is the first shape of the document.
    EXPECT_EQ(lists[2], (std::vector<TKV_Path*>{a}));
    // A group whose shapes are all filtered out gives no list.
    EXPECT_EQ(buildExportLists(doc, {a, c}).size(), 2u);
}

TEST(SVGExport, ArcInAChainGivesCubicsOfAtMostAQuarterTurn) {
    TShapeList doc(nullptr, "en");
    TKV_Path* arc = addArc(doc, {0, 0}, 10, 0, 270);
    // The line starts at the end point the arc worked out for itself, so the two touch whatever
    // rounding the arc's geometry has.
    addLine(doc, arc->FEndPt, {20, -10});
    pugi::xml_document x;
    ASSERT_TRUE(loadXml(x, exportSvg(doc).FileText));
    const auto elements = svgElements(x);
    ASSERT_EQ(elements.size(), 1u);
    const std::string d = attr(elements[0], "d");
    // Three pieces, each with its own move while the arc starts the chain, then the line.
    EXPECT_EQ(countOf(d, 'M'), 3) << d;
    // 270 degrees at no more than 90 degrees a piece give 3 cubics.
    EXPECT_EQ(countOf(d, 'C'), 3) << d;
    EXPECT_EQ(countOf(d, 'L'), 1) << d;
    // The arc's points carry four decimals in a chain, while those of a line carry three, as the
    // next check shows. Both are compared as text, so a change of precision fails here.
    EXPECT_TRUE(d.starts_with("M10.0000,0.0000 C")) << d;
    EXPECT_NE(d.find(" L20.000,-10.000 "), std::string::npos) << d;
}

TEST(SVGExport, ArcLaterInAChainContinuesWithoutMoves) {
    TShapeList doc(nullptr, "en");
    // The line is drawn towards the arc: it ends at (10,0), where the arc of radius 10 about the
    // origin starts, so neither piece has to be turned round.
    addLine(doc, {20, 0}, {10, 0});
    addArc(doc, {0, 0}, 10, 0, 180);
    pugi::xml_document x;
    ASSERT_TRUE(loadXml(x, exportSvg(doc).FileText));
    const auto elements = svgElements(x);
    ASSERT_EQ(elements.size(), 1u);
    const std::string d = attr(elements[0], "d");
    // The one move belongs to the line at the start of the chain. The two quarter-turn cubics of
    // the 180 degree arc carry on from the point reached before them.
    EXPECT_EQ(countOf(d, 'M'), 1) << d;
    EXPECT_EQ(countOf(d, 'C'), 2) << d;
}

TEST(SVGExport, LeftOutDimensionLineDoesNotRideInAChain) {
    TShapeList doc(nullptr, "en");
    addLine(doc, {0, 0}, {10, 0});
    TKV_Path* dim = addLine(doc, {10, 0}, {20, 0});
    // The dimension line touches the plain one at (10,0) and has the same style, so it would be
    // chained if it were dropped only after the chains are built.
    dim->FIsDimensionLine = true;
    TShapeExportSettings settings;  // text shapes and dimension lines off
    const TShapeExportResult r = exportSvg(doc, settings);
    EXPECT_EQ(r.Count, 1);
    pugi::xml_document x;
    ASSERT_TRUE(loadXml(x, r.FileText));
    const auto elements = svgElements(x);
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_STREQ(elements[0].name(), "line");
    // The end at x = 10 shows that the dimension line added neither an element nor any length to
    // its neighbour.
    EXPECT_EQ(attr(elements[0], "x2"), "10.000");

    // The option for text shapes also lets dimension lines through, so both lines count now.
    settings.FSVG_with_text_shapes = true;
    EXPECT_EQ(exportSvg(doc, settings).Count, 2);
}

// ---------------------------------------------------------------- attributes

TEST(SVGExport, StrokeColourWidthAndKeywords) {
    TShapeList doc(nullptr, "en");
    TKV_Path* single = addLine(doc, {0, 0}, {10, 0});
    addLine(doc, {0, 20}, {10, 20});
    addLine(doc, {10, 20}, {10, 30});
    pugi::xml_document x;
    ASSERT_TRUE(loadXml(x, exportSvg(doc).FileText));
    const auto elements = svgElements(x);
    // Three lines give two elements: the first stands alone, the other two meet at (10,20) and
    // become one path.
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(attr(elements[0], "stroke"), "Black");
    EXPECT_EQ(attr(elements[0], "stroke-width"), "0.200");
    // A chain writes its colour as hexadecimal digits, whereas a single shape uses the colour
    // keyword where there is one; black therefore appears in two spellings within one file.
    EXPECT_EQ(attr(elements[1], "stroke"), "#000000");
    EXPECT_EQ(attr(elements[1], "stroke-width"), "0.200");
    // Attribute order of a single line: geometry, then the stroke.
    std::vector<std::string> names;
    for (pugi::xml_attribute a : elements[0].attributes()) names.push_back(a.name());
    EXPECT_EQ(names, (std::vector<std::string>{"x1", "y1", "x2", "y2", "stroke", "stroke-width"}));
    (void)single;
}

TEST(SVGExport, ColourTextTable) {
    struct Case {
        TAlphaColor colour;
        const char* text;
    };
    // The top byte is the alpha. An opaque colour becomes its keyword or, without one, six digits;
    // any other alpha is kept as eight digits, so 0x80FF0000 must not turn into Red here.
    const Case cases[] = {
        {0xFF000000u, "Black"},   {0xFFFFFFFFu, "White"},     {0xFFFF0000u, "Red"},
        {0xFFF0F8FFu, "Aliceblue"}, {0xFF808080u, "Gray"},    {0xFF123456u, "#123456"},
        {0x80FF0000u, "#80FF0000"}, {0x00000000u, "#00000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(colorToSvgText(c.colour), c.text) << std::hex << c.colour;
    // This variant drops the alpha: 0x80 disappears and the six colour digits remain.
    EXPECT_EQ(colorToSvgHex(0x80123456u), "#123456");
}

TEST(SVGExport, TranslucentStrokeIsWrittenWithAnOpacity) {
    pugi::xml_document x;
    pugi::xml_node g = x.append_child("g");
    TShapeList doc(nullptr, "en");
    auto s = shape(doc, 1, 0x80FF0000u);
    s->drawLinePath({0, 0}, {1, 1});
    // Called on a bare node without the export around it, which isolates what one shape writes.
    // The last argument is the dot radius and has no effect on a line.
    addToSVG(g, *s, true, 0.5f);
    pugi::xml_node line = g.child("line");
    EXPECT_EQ(attr(line, "stroke"), "Red");
    // 0x80 is 128 of 255, which is 0.50196 and is written as 0.502. The colour itself is written
    // as the plain keyword, because the opacity carries the alpha.
    EXPECT_EQ(attr(line, "stroke-opacity"), "0.502");
}

TEST(SVGExport, DashArraysFollowTheDashStyleAndTheOption) {
    struct Case {
        TStrokeDash dash;
        const char* pattern;  // nullptr: no attribute
    };
    // The order matters: the shapes are added in this order and the elements are compared with the
    // cases by index. Solid and Custom must give no attribute even when dashes are switched on.
    const Case cases[] = {{TStrokeDash::Dash, "3 1"},          {TStrokeDash::Dot, "1"},
                          {TStrokeDash::DashDot, "3 1 1 1"},   {TStrokeDash::DashDotDot, "3 1 1 1 1 1"},
                          {TStrokeDash::Solid, nullptr},       {TStrokeDash::Custom, nullptr}};
    for (bool withDash : {false, true}) {
        TShapeList doc(nullptr, "en");
        float y = 0;
        for (const Case& c : cases) {
            auto s = shape(doc, 1, kBlack, 2.0f, c.dash);
            s->drawLinePath({0, y}, {10, y});
            add(doc, std::move(s));
            y += 5;
        }
        // An arc is written as a path and not as a line element, so its dash pattern is checked as
        // well. It is the last element, hence the size of one more than the cases.
        addArc(doc, {50, 50}, 10, 0, 120, 1, TStrokeDash::DashDot);
        TShapeExportSettings settings;
        // The option is worded negatively: true leaves the patterns out.
        settings.DoNotOutputStrokeDash = !withDash;
        pugi::xml_document x;
        ASSERT_TRUE(loadXml(x, exportSvg(doc, settings).FileText));
        const auto elements = svgElements(x);
        ASSERT_EQ(elements.size(), std::size(cases) + 1);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const pugi::xml_attribute a = elements[i].attribute("stroke-dasharray");
            if (withDash && cases[i].pattern) {
                EXPECT_STREQ(a.value(), cases[i].pattern) << i;
            } else {
                EXPECT_FALSE(a) << i;
            }
        }
        const pugi::xml_attribute arcDash = elements.back().attribute("stroke-dasharray");
        if (withDash) {
            EXPECT_STREQ(arcDash.value(), "3 1 1 1");
        } else {
            EXPECT_FALSE(arcDash);
        }
        // Every shape of the document keeps the flag the export set.
        for (TKV_Path* s : doc) EXPECT_EQ(s->FExportStrokeDashToSVG, withDash);
    }
}

TEST(SVGExport, ElementsByShapeType) {
    TShapeList doc(nullptr, "en");
    pugi::xml_document x;
    pugi::xml_node g = x.append_child("g");

    auto bez = shape(doc);
    bez->drawBezierPath({0, 0}, {1, 2}, {3, 4}, {5, 6});
    addToSVG(g, *bez, true, 0.5f);
    // drawEllipsePath takes the full width and height, not radii: 10 by 10 gives the radius 5, and
    // 10 by 6 below gives 5 and 3. Equal axes are written as a circle element.
    auto circle = shape(doc);
    circle->drawEllipsePath({10, 20}, 10, 10);
    addToSVG(g, *circle, true, 0.5f);
    auto ellipse = shape(doc);
    ellipse->drawEllipsePath({10, 20}, 10, 6);
    addToSVG(g, *ellipse, true, 0.5f);
    // Turned by 30 degrees: its outline drawn so, its rotation stored.
    auto turned = shape(doc);
    turned->drawEllipsePath({10, 20}, 10, 6);
    // A turn about the ellipse's own centre: move (10,20) to the origin, rotate there, move back.
    // Rotating without the two moves would swing the ellipse to another place.
    turned->FData.applyMatrix(TPathMatrix::translation(-10, -20)
                                  .then(TPathMatrix::rotation(30 * M_PI / 180))
                                  .then(TPathMatrix::translation(10, 20)));
    turned->FRotation = 30;
    addToSVG(g, *turned, true, 0.5f);
    // A stored rotation the outline does not show is not written either:
    // the file shows what the canvas does.
    auto upright = shape(doc);
    upright->drawEllipsePath({10, 20}, 10, 6);
    upright->FRotation = 30;
    addToSVG(g, *upright, true, 0.5f);
    auto dot = shape(doc);
    dot->drawDotPath({3, 4}, 2.5f);
    addToSVG(g, *dot, true, 0.5f);
    // The outline is filled in by hand without any of the draw methods, so no special element fits
    // and the outline's own path text is expected.
    auto other = shape(doc);
    other->FData.moveTo({0, 0});
    other->FData.lineTo({1, 0});
    addToSVG(g, *other, true, 0.5f);

    std::vector<pugi::xml_node> e;
    for (pugi::xml_node n : g.children()) e.push_back(n);
    // One element for each of the seven shapes, in the order of the calls; the indexes below rely
    // on it.
    ASSERT_EQ(e.size(), 7u);
    EXPECT_STREQ(e[0].name(), "path");
    // A single curve ends without a blank, unlike the path of a chain, where one follows every
    // command.
    EXPECT_EQ(attr(e[0], "d"), "M0.000,0.000 C1.000,2.000 3.000,4.000 5.000,6.000");
    EXPECT_STREQ(e[1].name(), "circle");
    EXPECT_EQ(attr(e[1], "cx"), "10.000");
    EXPECT_EQ(attr(e[1], "cy"), "20.000");
    EXPECT_EQ(attr(e[1], "r"), "5.000");
    EXPECT_STREQ(e[2].name(), "ellipse");
    EXPECT_EQ(attr(e[2], "rx"), "5.000");
    EXPECT_EQ(attr(e[2], "ry"), "3.000");
    EXPECT_FALSE(e[2].attribute("transform"));
    EXPECT_EQ(attr(e[3], "transform"), "rotate(30.000 10.000 20.000)");
    EXPECT_STREQ(e[4].name(), "ellipse");
    EXPECT_FALSE(e[4].attribute("transform"));
    // A dot of any size is a circle of the dot radius, two decimals.
    EXPECT_STREQ(e[5].name(), "circle");
    EXPECT_EQ(attr(e[5], "r"), "0.50");
    EXPECT_EQ(attr(e[5], "cx"), "3.000");
    EXPECT_STREQ(e[6].name(), "path");
    EXPECT_EQ(attr(e[6], "d"), other->FData.toSvgText());
}

namespace {

// The points of a path text "M x,y C x,y x,y x,y C ..." written by the arc
// element: the start, then three points per cubic.
std::vector<TPointF> pathPoints(const std::string& d) {
    // The pattern wants a decimal point in both numbers of a pair and ignores the command letters:
    // "M0.000,0.000 C1.000,2.000 3.000,4.000 5.000,6.000" gives four points. Coordinates written
    // as whole numbers would be passed over, and the count of points would then be wrong.
    std::vector<TPointF> points;
    const std::regex number("(-?[0-9]+\\.[0-9]+),(-?[0-9]+\\.[0-9]+)");
    for (auto it = std::sregex_iterator(d.begin(), d.end(), number); it != std::sregex_iterator(); ++it)
        points.emplace_back(std::stof((*it)[1].str()), std::stof((*it)[2].str()));
    return points;
}

} // namespace

TEST(SVGExport, ASingleArcIsWrittenAsCubicsOfAtMostAQuarterTurnOnItsCircle) {
    struct Case {
        const char* what;
        float radius;
        double startDeg, sweepDeg;
        int cubics;
    };
    // The number of cubics depends on the radius as well as on the sweep. 270 degrees take 3 at
    // radius 10, where a quarter turn strays about 0.0027 mm, but 4 at radius 25, where it would
    // stray about 0.0068 mm.
    const Case cases[] = {
        {"a quarter turn stays one cubic", 10, 0, 90, 1},
        // A quarter-turn cubic of radius 50 would stray 0.0136 mm: cut finer.
        {"a half turn of radius 50", 50, 0, 180, 3},
        {"a half turn the other way", 50, 30, -180, 3},
        {"120 degrees", 40, 10, 120, 2},
        {"200 degrees", 10, 0, 200, 3},
        {"three quarters of a turn of radius 25", 25, 45, 270, 4},
        {"three quarters of a turn of radius 10", 10, 45, 270, 3},
    };
    for (const Case& c : cases) {
        TShapeList doc(nullptr, "en");
        const TPointF centre{100, 60};
        TKV_Path* arc = addArc(doc, centre, c.radius, c.startDeg, c.sweepDeg);
        // Copies taken before the arc is written, so the ends in the file are compared with the
        // arc as it was drawn.
        const TPointF start = arc->FStartPt, end = arc->FEndPt;
        pugi::xml_document x;
        pugi::xml_node g = x.append_child("g");
        addToSVG(g, *arc, true, 0.5f);
        const pugi::xml_node e = g.first_child();
        ASSERT_STREQ(e.name(), "path") << c.what;
        EXPECT_EQ(attr(e, "fill"), "none") << c.what;
        const std::string d = attr(e, "d");
        EXPECT_EQ(static_cast<int>(std::count(d.begin(), d.end(), 'C')), c.cubics) << c.what << ": " << d;
        EXPECT_EQ(d.find('M'), 0u) << c.what;
        EXPECT_EQ(d.rfind('M'), 0u) << c.what << ": one move, the pieces follow each other";
        const std::vector<TPointF> p = pathPoints(d);
        // The move gives one point and each cubic three more, so 3 cubics need 10 points. The loop
        // below indexes up to 3 * cubics and depends on this.
        ASSERT_EQ(p.size(), std::size_t(1 + 3 * c.cubics)) << c.what << ": " << d;
        // Written with three decimals.
        EXPECT_LE(calcDistance(p.front(), start), 0.001f) << c.what;
        EXPECT_LE(calcDistance(p.back(), end), 0.001f) << c.what;
        // Every cubic stays on the circle: a quarter-turn cubic strays by at
        // most 0.027 % of the radius (0.0136 mm at radius 50), a half-turn
        // cubic by up to 1.8 % (0.92 mm at radius 50); three decimals add 0.0008.
        const double tolerance = 0.00028 * c.radius + 0.001;
        double worst = 0.0;
        for (int k = 0; k < c.cubics; ++k) {
            // Neighbouring cubics share a point: number k starts at point 3k, where the one before
            // it ended. For k = 1 these are the points 3 to 6.
            const TPointF a = p[3 * k], b = p[3 * k + 1], q = p[3 * k + 2], z = p[3 * k + 3];
            for (int i = 0; i <= 100; ++i) {
                const double t = i / 100.0, u = 1.0 - t;
                // The cubic Bezier formula at 101 values of t. Checking the ends of the pieces
                // alone would miss a bulge between them.
                const double px = u * u * u * a.X + 3 * u * u * t * b.X + 3 * u * t * t * q.X + t * t * t * z.X;
                const double py = u * u * u * a.Y + 3 * u * u * t * b.Y + 3 * u * t * t * q.Y + t * t * t * z.Y;
                // The absolute difference counts a stray inside the circle as well as one outside
                // it.
                worst = std::max(worst, std::fabs(std::hypot(px - centre.X, py - centre.Y) - c.radius));
            }
        }
        EXPECT_LE(worst, tolerance) << c.what;
        // The arc itself is untouched.
        EXPECT_EQ(arc->FShapeType, "ARC") << c.what;
        // The sign of the sweep counts too: one case runs the other way with -180 degrees.
        EXPECT_FLOAT_EQ(arc->FSweepAngle, float(c.sweepDeg)) << c.what;
    }
}

TEST(SVGExport, StitchingHoleTakesTheHoleColourOnlyForTheExport) {
    TShapeList doc(nullptr, "en");
    auto iron = std::make_shared<TPrickingIron>();
    iron->FBladeType = "D";
    auto hole = shape(doc, 36, kRed);
    hole->createStichPath({5, 5}, false, iron, 0, 0);
    TKV_Path* h = add(doc, std::move(hole));
    TShapeExportContext context;
    // Differs from the red of the shape, so the check of the written colour can tell which of the
    // two was used.
    context.StitchingHoleColor = 0xFF00FF00u;
    // Both forms are exported from the same document, so the second pass also runs on a shape that
    // has already been through an export.
    for (bool asDots : {false, true}) {
        TShapeExportSettings settings;
        settings.FSVG_as_dots = asDots;
        pugi::xml_document x;
        ASSERT_TRUE(loadXml(x, exportSvg(doc, settings, context).FileText));
        const auto elements = svgElements(x);
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_STREQ(elements[0].name(), asDots ? "circle" : "path");
        EXPECT_EQ(attr(elements[0], "stroke"), "Lime");
        // The shape must be red again after each export; a hole colour left behind would change
        // the drawing.
        EXPECT_EQ(h->FColor, kRed);
    }
}

TEST(SVGExport, ViewBoxAndSizeComeFromTheBoundsOfTheCandidates) {
    TShapeList doc(nullptr, "en");
    addLine(doc, {10, 20}, {110, 70});
    pugi::xml_document x;
    ASSERT_TRUE(loadXml(x, exportSvg(doc).FileText));
    const pugi::xml_node root = x.child("svg");
    // Corner and size, not two corners: 110 - 10 = 100 wide and 70 - 20 = 50 high. With the same
    // numbers as millimetres in width and height, one user unit is one millimetre.
    EXPECT_EQ(attr(root, "viewBox"), "10.000 20.000 100.000 50.000");
    EXPECT_EQ(attr(root, "width"), "100.000mm");
    EXPECT_EQ(attr(root, "height"), "50.000mm");
    EXPECT_EQ(attr(root, "version"), "1.1");
    EXPECT_EQ(attr(root, "preserveAspectRatio"), "none");
    EXPECT_EQ(attr(root, "xmlns"), "http://www.w3.org/2000/svg");
    EXPECT_EQ(attr(root, "xmlns:svg"), "http://www.w3.org/2000/svg");
    EXPECT_NE(std::string(root.child_value("desc")).find("3.7.9"), std::string::npos);
    EXPECT_STREQ(root.first_child().next_sibling().name(), "g");
}

TEST(SVGExport, FlatDrawingGetsAViewportViewersCanShow) {
    TShapeList doc(nullptr, "en");
    addLine(doc, {5, 0}, {5, 40});
    pugi::xml_document x;
    ASSERT_TRUE(loadXml(x, exportSvg(doc).FileText));
    // The vertical line at x = 5 has no width, so the box is widened to 1 about it: 5 - 0.5 = 4.5.
    // The height of 40 is left as it is.
    EXPECT_EQ(attr(x.child("svg"), "viewBox"), "4.500 0.000 1.000 40.000");
    EXPECT_EQ(attr(x.child("svg"), "width"), "1.000mm");
}

// ---------------------------------------------------------------- choice of shapes

TEST(SVGExport, FiltersOfTheCandidates) {
    TPalletList palette;
    buildDefaultPalette(palette, true);
    TShapeList doc(nullptr, "en");
    // Each of the other three lines differs from this one by a single reason to be left out, so a
    // wrong filter can be told from the shape that slips through.
    TKV_Path* visible = addLine(doc, {0, 0}, {10, 0}, 1);
    TKV_Path* hiddenStyle = addLine(doc, {0, 10}, {10, 10}, 2);
    TKV_Path* onHiddenLayer = addLine(doc, {0, 20}, {10, 20}, 1);
    TKV_Path* dimension = addLine(doc, {0, 30}, {10, 30}, 1);
    dimension->FIsDimensionLine = true;
    palette[2]->FIsVisible = false;
    const int layer = doc.addLayer(-1, QString(), true);
    onHiddenLayer->FLayerID = layer;
    doc.SetlayerVisible(layer, false);

    TShapeExportContext context;
    context.Palette = &palette;
    context.ShowDimensionShapes = false;
    TShapeExportSettings settings;
    // The defaults leave out shapes of a hidden line type; the hidden layer and the context's
    // switch for dimension shapes remove the other two.
    EXPECT_EQ(selectExportCandidates(doc, settings, context), (std::vector<TKV_Path*>{visible}));

    settings.DoNotExportHiddenLineType = false;
    context.ShowDimensionShapes = true;
    // The shape on the hidden layer stays out with both switches open. The dimension line is a
    // candidate although the text option is off: that option acts after this choice, when the
    // shapes are written.
    EXPECT_EQ(selectExportCandidates(doc, settings, context),
              (std::vector<TKV_Path*>{visible, hiddenStyle, dimension}));

    settings.ExportOnlySelected = true;
    hiddenStyle->SetSelected(true);
    // The selection narrows the candidates further: the two unselected ones drop out.
    EXPECT_EQ(selectExportCandidates(doc, settings, context), (std::vector<TKV_Path*>{hiddenStyle}));
}

TEST(SVGExport, NothingSelectedWithOnlySelectedWritesNoFile) {
    TShapeList doc(nullptr, "en");
    addLine(doc, {0, 0}, {10, 0});
    QTemporaryDir dir;
    const QString file = dir.filePath("none.svg");
    TShapeExportSettings settings;
    settings.ExportOnlySelected = true;
    // Saving is switched on by the false, so the missing file follows from the empty choice and
    // not from a trial run.
    EXPECT_EQ(exportShapes(doc, file, settings, {}, false, TShapeExportFormat::SVG), 0);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(SVGExport, TemplatesAndTextsOnlyWithTheirOptions) {
    TShapeList doc(nullptr, "en");
    // A bare outline without a draw method behind it falls under the template option.
    auto other = shape(doc);
    other->FData.moveTo({0, 0});
    other->FData.lineTo({5, 5});
    add(doc, std::move(other));
    auto text = shape(doc);
    text->drawTextPath("A", {0, 0}, 10, 0, "DejaVu Sans", 0, 1);
    add(doc, std::move(text));
    struct Case {
        bool templates, texts;
        int count;
    };
    // All four combinations, so that neither option can let the other's shape through.
    for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 1}, Case{true, true, 2}}) {
        TShapeExportSettings settings;
        settings.FSVG_with_templates = c.templates;
        settings.FSVG_with_text_shapes = c.texts;
        EXPECT_EQ(exportSvg(doc, settings).Count, c.count) << c.templates << c.texts;
    }
}

TEST(SVGExport, PaletteOfShapeLookupOrder) {
    TPalletList palette;
    buildDefaultPalette(palette, true);
    TShapeList doc(nullptr, "en");
    auto s = shape(doc, 5);
    EXPECT_EQ(getPaletteOfShape(palette, *s), palette[5].get());
    s->FShapeType = ShapeTypes::StitchHole;
    // The type wins over the index: the shape still carries index 5 but gets the stitching hole
    // entry.
    EXPECT_EQ(getPaletteOfShape(palette, *s), palette[kPalletStitchingHole].get());
    // Index 0 is entry 0; an unset index finds the first entry of the colour and dash.
    auto first = shape(doc, 0, palette[3]->getColor(), 2.0f, palette[3]->FDash);
    // The shape has the colour and dash of entry 3, yet index 0 is a real index and wins. Treating
    // 0 as unset would find another entry.
    EXPECT_EQ(getPaletteOfShape(palette, *first), palette[0].get());
    auto unset = shape(doc, -1, palette[3]->getColor(), 2.0f, palette[3]->FDash);
    const TDrawPallet* found = getPaletteOfShape(palette, *unset);
    ASSERT_NE(found, nullptr);
    // Compared by colour and not by pointer, because an earlier entry with the same colour and
    // dash may be the one found.
    EXPECT_EQ(found->getColor(), palette[3]->getColor());
    auto stray = shape(doc, -1, 0x01020304u);
    // With no index and no matching colour there is no entry, so callers must be ready for a null
    // pointer.
    EXPECT_EQ(getPaletteOfShape(palette, *stray), nullptr);
}

// ---------------------------------------------------------------- settings and file

TEST(SVGExport, SettingsDefaultsAndOptions) {
    const TShapeExportSettings d = TShapeExportSettings::Default();
    EXPECT_FLOAT_EQ(d.FSVGDotRadius, 0.5f);
    EXPECT_TRUE(d.FSVG_as_dots);
    EXPECT_FALSE(d.FSVG_with_templates);
    EXPECT_FALSE(d.FSVG_with_text_shapes);
    EXPECT_TRUE(d.FDXFExportInvertY);
    EXPECT_TRUE(d.FUseDXFR14);
    EXPECT_FALSE(d.ExportOnlySelected);
    EXPECT_TRUE(d.DoNotExportHiddenLineType);
    EXPECT_TRUE(d.DoNotOutputStrokeDash);

    TShapeExportSettings s;
    s.setDotDiameter(1.2f);
    EXPECT_FLOAT_EQ(s.FSVGDotRadius, 0.6f);
    // Diameters are held between 0.01 and 3: 10 becomes 3, and 0 below becomes 0.01, so a dot does
    // not vanish.
    s.setDotDiameter(10.0f);
    EXPECT_FLOAT_EQ(s.dotDiameter(), 3.0f);
    s.setDotDiameter(0.0f);
    EXPECT_FLOAT_EQ(s.dotDiameter(), 0.01f);

    TKV_Options options;
    s.FUseDXFR14 = false;
    s.ExportOnlySelected = true;
    s.storeToOptions(options);
    EXPECT_FALSE(options.FUseDXFR14);
    // Half of the smallest diameter, 0.01, left over from the last call above: the options store
    // the radius, not the diameter.
    EXPECT_FLOAT_EQ(options.FSVGDotRadius, 0.005f);
    TShapeExportSettings back;
    // Set before loading, so that a load which overwrote it would be noticed.
    back.ExportOnlySelected = true;
    back.loadFromOptions(options);
    EXPECT_FALSE(back.FUseDXFR14);
    EXPECT_TRUE(back.ExportOnlySelected);  // dialog state, not an option
}

TEST(SVGExport, FileDialogSpec) {
    const TExportFileDialogSpec svg = exportFileDialogSpec(TShapeExportFormat::SVG, "/tmp/work/wallet.v2.kvc");
    EXPECT_EQ(svg.Title, "SVG Export");
    EXPECT_EQ(svg.Filter, "SVG Format (*.svg)");
    EXPECT_EQ(svg.DefaultSuffix, "svg");
    // Just the last suffix is removed; a dot inside the name stays. A document without a path, as
    // below, gives no proposal.
    EXPECT_EQ(svg.ProposedPath, "/tmp/work/wallet.v2");
    const TExportFileDialogSpec dxf = exportFileDialogSpec(TShapeExportFormat::DXF, QString());
    EXPECT_EQ(dxf.Title, "DXF Export");
    EXPECT_EQ(dxf.DefaultSuffix, "dxf");
    EXPECT_TRUE(dxf.ProposedPath.isEmpty());
    EXPECT_EQ(exportDoneMessageKey(TShapeExportFormat::DXF), "ExportedAsDXF");
}

TEST(SVGExport, FileIsWrittenWholeOrNotAtAll) {
    TShapeList doc(nullptr, "en");
    addLine(doc, {0, 0}, {10, 0});
    QTemporaryDir dir;
    const QString file = dir.filePath("out.svg");
    // A trial run still returns the number of shapes that would be written.
    EXPECT_EQ(exportShapes(doc, file, {}, {}, true, TShapeExportFormat::SVG), 1);
    EXPECT_FALSE(QFile::exists(file));  // NoSave
    EXPECT_EQ(exportShapes(doc, file, {}, {}, false, TShapeExportFormat::SVG), 1);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg"));
    // A folder that does not exist is reported by an exception, so a caller has to catch it to
    // tell the user.
    EXPECT_THROW(saveExportText(dir.filePath("missing/folder/out.svg"), "x"), std::runtime_error);
}

TEST(SVGExport, NumbersIgnoreTheUserLocale) {
    CommaLocale comma;
    // Without a locale that writes a decimal comma the checks below would pass whatever the export
    // does, so the test is skipped.
    if (!comma.active()) GTEST_SKIP() << "no comma locale installed";
    TShapeList doc(nullptr, "en");
    addLine(doc, {0.5f, 0}, {10.25f, 3});
    const QByteArray text = exportSvg(doc).FileText;
    EXPECT_TRUE(text.contains("x1=\"0.500\"")) << text.toStdString();
    EXPECT_FALSE(text.contains("0,500"));
}

// ---------------------------------------------------------------- the file as a viewer reads it

TEST(SVGExport, RsvgConvertRendersEveryKindOfShape) {
    if (rsvgConvert().isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    TShapeList doc(nullptr, "en");
    addLine(doc, {0, 0}, {40, 0});
    addLine(doc, {40, 0}, {40, 30});
    addBezier(doc, {0, 40}, {10, 20}, {30, 60}, {40, 40}, 2);
    addEllipse(doc, {60, 20}, 20, 20, 3);
    addEllipse(doc, {60, 50}, 20, 10, 3)->FRotation = 20;
    addArc(doc, {90, 20}, 10, 0, 270, 4);
    addArc(doc, {90, 50}, 10, 0, 90, 4, TStrokeDash::Dash);
    auto translucent = shape(doc, 5, 0x80FF0000u);
    translucent->drawLinePath({0, 70}, {100, 70});
    add(doc, std::move(translucent));
    auto dot = shape(doc, 6);
    dot->drawDotPath({10, 60}, 1);
    add(doc, std::move(dot));
    auto iron = std::make_shared<TPrickingIron>();
    auto hole = shape(doc, 36);
    hole->createStichPath({20, 60}, false, iron, 0, 0);
    add(doc, std::move(hole));

    TShapeExportSettings settings;
    // Dash patterns are switched on so that the renderer has to read them as well; with dots off,
    // the stitching hole is written as its outline.
    settings.DoNotOutputStrokeDash = false;
    settings.FSVG_as_dots = false;
    QTemporaryDir dir;
    const QString svg = dir.filePath("all.svg");
    const QString png = dir.filePath("all.png");
    // Counts shapes, so the two touching lines count separately although they share a path: 2
    // lines, 1 curve, 2 ellipses, 2 arcs, the translucent line, the dot and the hole make 10.
    ASSERT_EQ(exportShapes(doc, svg, settings, {}, false, TShapeExportFormat::SVG), 10);
    // An empty text means that the renderer succeeded; otherwise the failure shows what it
    // returned.
    EXPECT_EQ(renderWithRsvg(svg, png), "");
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    // 100 mm at 96 pixels per inch.
    EXPECT_NEAR(image.width(), 100 / 25.4 * 96, 2);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++inked;
    // A low floor that catches an empty or nearly empty picture. It does not tell whether each
    // shape was drawn, and faint edge pixels count too.
    EXPECT_GT(inked, 500);
}
