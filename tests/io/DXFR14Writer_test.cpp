/*
 * Checks the release 14 DXF writer by adding entities to a TDXFR14Writer and inspecting the text
 * from fileText(). The text is first cut into (code, value) pairs, from which helpers take the
 * entity lists or the line type table, so most tests compare groups and not raw bytes. The tests
 * build their own writers, because layers and line types collect in the writer as entities are
 * added. The last test saves a drawing to disk and has ezdxf, run in a Python process, report what
 * it reads, giving a check that does not share the pairing helpers.
 */
#include "io/uDXFR14Writer.h"

#include "common/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using Group = std::pair<std::string, std::string>;
using Groups = std::vector<Group>;

// The file as (code, value) pairs; fails the test when the lines do not pair up.
Groups groupsOf(const QByteArray& text) {
    // A text of n lines that ends in a line feed splits into n + 1 elements: "0\nEOF\n" gives "0",
    // "EOF" and an empty one.
    const QList<QByteArray> lines = text.split('\n');
    Groups out;
    // The text ends with a line feed, so the last split element is empty.
    EXPECT_TRUE(lines.back().isEmpty());
    // The empty last element is left out of the count, so "0\nEOF\n" gives (3 - 1) % 2 = 0. An odd
    // remainder would mean a code without its value, shifting the pairs after it.
    EXPECT_EQ((lines.size() - 1) % 2, 0);
    // The bound i + 1 < size keeps the trailing empty element out of the pairs: with three
    // elements the loop runs for i = 0 and stops at i = 2.
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        out.emplace_back(lines[i].toStdString(), lines[i + 1].toStdString());
    return out;
}

// The groups of the ENTITIES section, each entity as its own list (starting with its 0 group).
std::vector<Groups> entitiesOf(const TDXFR14Writer& w) {
    const Groups all = groupsOf(w.fileText());
    std::vector<Groups> out;
    bool inEntities = false;
    for (size_t i = 0; i < all.size(); ++i) {
        // The section marker itself is skipped by the continue, so the first group collected is
        // the one after it.
        if (!inEntities) {
            if (all[i] == Group{"2", "ENTITIES"}) inEntities = true;
            continue;
        }
        if (all[i] == Group{"0", "ENDSEC"}) break;
        // A 0 group opens a new list before it is stored. The push below needs at least one list,
        // so the section has to begin with a 0 group; an empty section meets ENDSEC at once and
        // returns no lists.
        if (all[i].first == "0") out.emplace_back();
        out.back().push_back(all[i]);
    }
    return out;
}

// The LTYPE records as name -> their groups after the name.
Groups ltypeTableOf(const TDXFR14Writer& w) {
    // The result is one flat list in file order, not a map. It begins after the table's own name
    // group, so its front is the 70 group with the record count, and the records follow, starting
    // at their 0 LTYPE groups.
    const Groups all = groupsOf(w.fileText());
    Groups out;
    bool in = false;
    for (const Group& g : all) {
        if (g == Group{"2", "LTYPE"}) in = true;
        else if (in && g == Group{"0", "ENDTAB"}) break;
        else if (in) out.push_back(g);
    }
    return out;
}

// Keeps file order and repeats, and returns an empty list when the code is absent. Comparing the
// result with a list therefore checks presence, count and value together.
std::vector<std::string> valuesOf(const Groups& groups, const std::string& code) {
    std::vector<std::string> out;
    for (const Group& g : groups)
        if (g.first == code) out.push_back(g.second);
    return out;
}

// EXPECT_EQ records a failure but lets the function go on, so an absent group has to return
// something. NaN is used because it fails the later near and equality checks too, instead of
// passing as a plausible 0.
double numberOf(const Groups& groups, const std::string& code) {
    const auto v = valuesOf(groups, code);
    EXPECT_EQ(v.size(), 1u) << "group " << code;
    return v.empty() ? std::numeric_limits<double>::quiet_NaN() : std::stod(v.front());
}

// Builds the QStringList that layers() and linetypes() are compared with; the order of the items
// matters in that comparison.
QStringList list(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << s;
    return out;
}

} // namespace

// -------------------------------------------------------------------- numbers

TEST(DXFR14Writer, NumbersHave15DigitsAndTheDxfExponentForm) {
    // The rows pin both edges of the fixed form. 123456789012345 has 15 digits and stays fixed,
    // while 1e15 needs 16 and turns into "1E15"; at the small end 0.00001 stays fixed and
    // 0.0000099999 becomes "9.9999E-6". Trailing zeros are dropped, and the exponent has neither a
    // plus sign nor padding.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "0"},  // a point on the X axis after the flip
        {-10.0, "-10"},
        {0.5, "0.5"},
        {double(0.1f), "0.100000001490116"},   // single widened first
        {double(12.7f), "12.6999998092651"},
        {2.0 * std::numbers::pi, "6.28318530717959"},
        {1e-6, "1E-6"},
        {-2.5e-7, "-2.5E-7"},
        {0.00005, "0.00005"},     // the fixed form reaches down to 0.00001
        {0.00001, "0.00001"},
        {0.0000099999, "9.9999E-6"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e15, "1E15"},
        {1.0 / 3.0, "0.333333333333333"},
        {99999.99999999999, "100000"},   // rounding to 15 digits carries into a new digit
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(TDXFR14Writer::formatNumber(value), text) << value;
}

// Runs the formatting while a locale with a decimal comma is active. Without such a locale the
// test is skipped, since a pass would prove nothing.
TEST(DXFR14Writer, NumbersIgnoreTheUserLocale) {
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma locale installed";
    TDXFR14Writer w;
    // These values are exact in single precision, so they print in their short form and the text
    // searches below can look for whole lines. Y appears as -2.25 because of the flip.
    w.AddCircle({1.5f, 2.25f}, 0.75, "0", 256);
    const QByteArray text = w.fileText();
    EXPECT_TRUE(text.contains("\n1.5\n"));
    EXPECT_TRUE(text.contains("\n-2.25\n"));
    EXPECT_TRUE(text.contains("\n0.75\n"));
    // Nothing else in this file contains a comma, so one found here could only come from a number.
    EXPECT_FALSE(text.contains(','));
}

// -------------------------------------------------------------------- file frame

TEST(DXFR14Writer, FreshWriterWritesTheMinimalFile) {
    // A writer without entities still lists one line type, CONTINUOUS, and one layer, 0. The 70
    // group of both tables is therefore 1, and the ENTITIES section is present but empty.
    TDXFR14Writer w;
    const QByteArray expected =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1014\n"
        "9\n$INSUNITS\n70\n4\n9\n$MEASUREMENT\n70\n1\n0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n"
        "0\nTABLE\n2\nLTYPE\n70\n1\n"
        "0\nLTYPE\n2\nCONTINUOUS\n70\n0\n3\nFMX dash\n72\n65\n73\n0\n40\n0\n"
        "0\nENDTAB\n"
        "0\nTABLE\n2\nLAYER\n70\n1\n"
        "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
        "0\nENDTAB\n"
        "0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n"
        "0\nEOF\n";
    EXPECT_EQ(w.fileText(), expected);
    // Checked on the literal; the equality above carries the result over to the writer's text,
    // which must end its lines with a bare line feed.
    EXPECT_FALSE(expected.contains('\r'));
}

// The added line leaves three traces: an entity, layer 5 and the line type FMX_DOT. Comparing the
// whole text with that of an untouched writer shows that Clear() removes all three.
TEST(DXFR14Writer, ClearReturnsToTheFreshState) {
    TDXFR14Writer fresh;
    TDXFR14Writer w;
    w.AddLine({0, 0}, {1, 1}, "5", 1, TStrokeDash::Dot);
    w.Clear();
    EXPECT_EQ(w.fileText(), fresh.fileText());
}

TEST(DXFR14Writer, SaveToFileWritesTheTextAndCanBeRepeated) {
    QTemporaryDir dir;
    TDXFR14Writer w;
    w.AddLine({0, 0}, {10, 0}, "1", 256);
    const QString path = dir.filePath("out.dxf");
    w.SaveToFile(path);
    // The same QFile object is opened twice, so it must be closed in between: open() fails on a
    // file that is already open.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    EXPECT_EQ(first, w.fileText());
    // No byte order mark may come first, because the file has to begin with the group code line
    // "0".
    EXPECT_FALSE(first.startsWith("\xEF\xBB\xBF"));
    // The second save goes to an existing file and must replace it. Appending would make the
    // second reading twice as long as the first.
    w.SaveToFile(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
}

// The temporary folder exists but "no/such/folder" below it does not, so the file cannot be
// created. The test expects an exception and thus also that missing folders are not made on the
// way.
TEST(DXFR14Writer, SaveToAnUnwritablePlaceThrows) {
    QTemporaryDir dir;
    TDXFR14Writer w;
    EXPECT_THROW(w.SaveToFile(dir.filePath("no/such/folder/out.dxf")), std::runtime_error);
}

// -------------------------------------------------------------------- layers and line types

TEST(DXFR14Writer, LayersAreSortedAsTextAndListedOnce) {
    TDXFR14Writer w;
    w.AddLine({0, 0}, {1, 0}, "12", 256);
    w.AddLine({0, 0}, {1, 0}, "3", 256);
    w.AddLine({0, 0}, {1, 0}, "12", 256);
    // Text order puts "12" before "3" because the character 1 sorts before 3; numeric order would
    // give 0, 3, 12. Layer 0 is listed although no line uses it, and the repeated "12" appears
    // once.
    EXPECT_EQ(w.layers(), list({"0", "12", "3"}));
    const Groups all = groupsOf(w.fileText());
    // LAYER table count and names.
    auto it = std::find(all.begin(), all.end(), Group{"2", "LAYER"});
    // Has to be an ASSERT, since the next line reads the element after the iterator.
    ASSERT_NE(it, all.end());
    // The count follows the table's name group directly and includes layer 0: 0, 12 and 3 make 3
    // records.
    EXPECT_EQ(*(it + 1), (Group{"70", "3"}));
}

// The replacement has to reach both places: the layer table gets no nameless record, and the
// entity's 8 group says "0".
TEST(DXFR14Writer, EmptyLayerNameStandsForLayerZero) {
    TDXFR14Writer w;
    w.AddLine({0, 0}, {1, 0}, "", 256);
    EXPECT_EQ(w.layers(), list({"0"}));
    EXPECT_EQ(valuesOf(entitiesOf(w).at(0), "8"), std::vector<std::string>{"0"});
}

TEST(DXFR14Writer, LineTypeAndColourGroupsFollowTheForm) {
    // An empty group6 or group62 means that the group must be absent from the entity, not that it
    // is written with an empty value.
    struct Case {
        const char* what;
        std::function<void(TDXFR14Writer&)> add;
        std::vector<std::string> group6;
        std::vector<std::string> group62;
    };
    // Colour 256 leaves out the 62 group, while other colours are written as given. The
    // TStrokeDash form writes a 6 group even for Solid, whereas the form without a line type, or
    // with an empty name, writes none. Named line types are upper-cased.
    const Case cases[] = {
        {"solid through the dash form", [](TDXFR14Writer& w) { w.AddLine({0, 0}, {1, 0}, "1", 256, TStrokeDash::Solid); },
         {"CONTINUOUS"}, {}},
        {"no line type", [](TDXFR14Writer& w) { w.AddLine({0, 0}, {1, 0}, "1", 256); }, {}, {}},
        {"colour 1", [](TDXFR14Writer& w) { w.AddLine({0, 0}, {1, 0}, "1", 1); }, {}, {"1"}},
        {"empty name", [](TDXFR14Writer& w) { w.AddLine({0, 0}, {1, 0}, "1", 256, QString()); }, {}, {}},
        {"custom dash", [](TDXFR14Writer& w) { w.AddLine({0, 0}, {1, 0}, "1", 3, TStrokeDash::Custom); },
         {"FMX_DASH"}, {"3"}},
        {"lower-case name", [](TDXFR14Writer& w) { w.AddCircle({0, 0}, 1, "1", 256, QStringLiteral("hidden")); },
         {"HIDDEN"}, {}},
    };
    for (const Case& c : cases) {
        TDXFR14Writer w;
        c.add(w);
        const auto entities = entitiesOf(w);
        // Stops here when the entity is missing, because the checks below index entities[0].
        ASSERT_EQ(entities.size(), 1u) << c.what;
        EXPECT_EQ(valuesOf(entities[0], "6"), c.group6) << c.what;
        EXPECT_EQ(valuesOf(entities[0], "62"), c.group62) << c.what;
    }
}

// Two entities of different kinds use the same dash, and the table must still hold one FMX_DASH
// record. Its 73 group counts the two pattern elements, and its 40 group is the sum of their
// sizes: 0.5 + 0.25 = 0.75.
TEST(DXFR14Writer, DashStyleRegistersItsPatternOnce) {
    TDXFR14Writer w;
    w.AddLine({0, 0}, {1, 0}, "1", 256, TStrokeDash::Dash);
    w.AddCircle({0, 0}, 2, "1", 256, TStrokeDash::Dash);
    EXPECT_EQ(w.linetypes(), list({"CONTINUOUS", "FMX_DASH"}));
    const Groups ltype = ltypeTableOf(w);
    const Groups expectedDash = {{"0", "LTYPE"}, {"2", "FMX_DASH"}, {"70", "0"}, {"3", "FMX dash"}, {"72", "65"},
                                 {"73", "2"},    {"40", "0.75"},    {"49", "0.5"}, {"49", "-0.25"}};
    // The record must appear as one unbroken run of groups, so a changed order inside it fails as
    // well.
    auto it = std::search(ltype.begin(), ltype.end(), expectedDash.begin(), expectedDash.end());
    EXPECT_NE(it, ltype.end());
    // The table's record count: CONTINUOUS and FMX_DASH. A second registration of the dash would
    // make it 3.
    EXPECT_EQ(ltype.front(), (Group{"70", "2"}));
}

TEST(DXFR14Writer, EveryDashStyleHasItsPattern) {
    struct Case {
        TStrokeDash dash;
        const char* name;
        std::vector<double> pattern;
    };
    // Positive numbers are drawn lengths and negative ones are gaps. Solid has no elements, and
    // Custom shares both the name and the pattern of Dash, so it adds no line type of its own.
    const Case cases[] = {
        {TStrokeDash::Solid, "CONTINUOUS", {}},
        {TStrokeDash::Dash, "FMX_DASH", {0.5, -0.25}},
        {TStrokeDash::Dot, "FMX_DOT", {0.05, -0.25}},
        {TStrokeDash::DashDot, "FMX_DASHDOT", {0.5, -0.2, 0.05, -0.2}},
        {TStrokeDash::DashDotDot, "FMX_DASHDOTDOT", {0.5, -0.2, 0.05, -0.2, 0.05, -0.2}},
        {TStrokeDash::Custom, "FMX_DASH", {0.5, -0.25}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TDXFR14Writer::linetypeNameForDash(c.dash), c.name);
        EXPECT_EQ(TDXFR14Writer::linetypePatternForDash(c.dash), c.pattern) << c.name;
    }
    // Totals in the table: 0.3 for the dot, 0.95 and 1.2 for the dash-dots.
    TDXFR14Writer w;
    // The dashes are added with Dot first, but the totals come back in name order: CONTINUOUS 0,
    // FMX_DASHDOT 0.5 + 0.2 + 0.05 + 0.2 = 0.95, FMX_DASHDOTDOT another 0.25 on top = 1.2, and
    // FMX_DOT 0.05 + 0.25 = 0.3.
    for (TStrokeDash d : {TStrokeDash::Dot, TStrokeDash::DashDot, TStrokeDash::DashDotDot})
        w.AddLine({0, 0}, {1, 0}, "0", 256, d);
    const Groups ltype = ltypeTableOf(w);
    EXPECT_EQ(valuesOf(ltype, "40"), (std::vector<std::string>{"0", "0.95", "1.2", "0.3"}));
}

// A name given as text brings no pattern with it, so the record has 0 elements and a total length
// of 0. It still has to be in the table, because the entity refers to it.
TEST(DXFR14Writer, LowerCaseNameIsListedUpperCasedWithoutPattern) {
    TDXFR14Writer w;
    w.AddLine({0, 0}, {1, 0}, "0", 256, QStringLiteral("myDash"));
    EXPECT_EQ(w.linetypes(), list({"CONTINUOUS", "MYDASH"}));
    const Groups ltype = ltypeTableOf(w);
    const Groups expected = {{"2", "MYDASH"}, {"70", "0"}, {"3", "FMX dash"}, {"72", "65"}, {"73", "0"}, {"40", "0"},
                             {"0", "ENDTAB"}};
    // The record is the last one, so the table ends right after it.
    Groups tail(ltype.end() - 6, ltype.end());
    // ltypeTableOf stops before ENDTAB and leaves it out, so it is put back here to match the
    // expected list.
    tail.push_back({"0", "ENDTAB"});
    EXPECT_EQ(tail, expected);
}

// -------------------------------------------------------------------- entities

TEST(DXFR14Writer, LineFlipsYAndWritesItsGroupsInOrder) {
    TDXFR14Writer w;
    w.AddLine({0, 10}, {5, 10}, "2", 256);
    const auto entities = entitiesOf(w);
    ASSERT_EQ(entities.size(), 1u);
    // The exact list fixes the order of the groups as well as their values. With colour 256 and no
    // line type there is no 62 or 6 group between the layer and the AcDbLine marker. Y = 10
    // becomes -10 at both ends.
    const Groups expected = {{"0", "LINE"}, {"100", "AcDbEntity"}, {"8", "2"},   {"100", "AcDbLine"},
                             {"10", "0"},   {"20", "-10"},         {"30", "0"},  {"11", "5"},
                             {"21", "-10"}, {"31", "0"},           {"210", "0"}, {"220", "0"},
                             {"230", "1"}};
    EXPECT_EQ(entities[0], expected);
}

TEST(DXFR14Writer, CircleAndSplineGroups) {
    TDXFR14Writer w;
    w.AddCircle({1, 2}, 5, "1", 2, TStrokeDash::Solid);
    w.AddBezierSpline({0, 0}, {1, 2}, {3, 2}, {4, 0}, "1", 256);
    const auto entities = entitiesOf(w);
    ASSERT_EQ(entities.size(), 2u);
    // With both present, the colour group 62 comes before the line type group 6, and both stand
    // before the AcDbCircle marker.
    const Groups circle = {{"0", "CIRCLE"}, {"100", "AcDbEntity"}, {"8", "1"},   {"62", "2"},
                           {"6", "CONTINUOUS"}, {"100", "AcDbCircle"}, {"10", "1"}, {"20", "-2"},
                           {"30", "0"},     {"40", "5"},  {"210", "0"}, {"220", "0"},  {"230", "1"}};
    EXPECT_EQ(entities[0], circle);
    // A cubic with 4 control points needs 4 + 3 + 1 = 8 knots, which are the counts in groups 73
    // and 72. Four knots at 0 and four at 1 make the curve start and end on its outer control
    // points. A Y of 0 must stay "0" after the flip, not "-0".
    const Groups spline = {{"0", "SPLINE"}, {"100", "AcDbEntity"}, {"8", "1"}, {"100", "AcDbSpline"}, {"70", "8"},  {"71", "3"},   {"72", "8"},   {"73", "4"},
                           {"74", "0"},     {"40", "0"},  {"40", "0"},  {"40", "0"},   {"40", "0"},   {"40", "1"},
                           {"40", "1"},     {"40", "1"},  {"40", "1"},  {"10", "0"},   {"20", "0"},   {"30", "0"},
                           {"10", "1"},     {"20", "-2"}, {"30", "0"},  {"10", "3"},   {"20", "-2"},  {"30", "0"},
                           {"10", "4"},     {"20", "0"},  {"30", "0"},  {"210", "0"},  {"220", "0"},  {"230", "1"}};
    EXPECT_EQ(entities[1], spline);
}

// Shows the order of steps for a rejected ellipse: the dash is registered before the radius is
// checked, but layer 7 is not registered, so the layer list keeps just "0".
TEST(DXFR14Writer, EllipseWithZeroRxIsDroppedButItsDashIsListed) {
    TDXFR14Writer w;
    w.AddEllipse({5, 5}, 0, 3, 0, "7", 256, TStrokeDash::DashDot);
    EXPECT_TRUE(entitiesOf(w).empty());
    EXPECT_EQ(w.linetypes(), list({"CONTINUOUS", "FMX_DASHDOT"}));
    EXPECT_EQ(w.layers(), list({"0"}));
}

TEST(DXFR14Writer, EllipseAxisFollowsTheFlippedRotation) {
    // Tolerance 1e-12: the axis end comes from a sine and cosine of a quarter turn.
    struct Case {
        // The expected axis end is relative to the centre: the centre is (1, 1), yet an unrotated
        // ellipse gives (10, 0) and not (11, -1).
        const char* what;
        double rx, ry, rotation;
        double mx, my, ratio;
    };
    // The flip reverses the sense of rotation, so 30 degrees gives (10 cos 30, -10 sin 30) =
    // (8.66, -5). When ry is the larger radius the axis is taken from it, and the ratio is 5 / 10
    // and not 10 / 5.
    const Case cases[] = {
        {"unrotated", 10, 5, 0, 10, 0, 0.5},
        {"quarter turn", 10, 5, 90, 0, -10, 0.5},
        {"30 degrees", 10, 5, 30, 10 * std::cos(std::numbers::pi / 6), -5, 0.5},
        // A taller than wide ellipse: the vertical axis becomes the major one.
        {"taller than wide", 5, 10, 0, 0, 10, 0.5},
        {"taller, quarter turn", 5, 10, 90, 10, 0, 0.5},
        {"circle-like", 4, 4, 0, 4, 0, 1},
    };
    for (const Case& c : cases) {
        TDXFR14Writer w;
        w.AddEllipse({1, 1}, c.rx, c.ry, c.rotation, "0", 256);
        const auto entities = entitiesOf(w);
        ASSERT_EQ(entities.size(), 1u) << c.what;
        const Groups& e = entities[0];
        EXPECT_EQ(e[0], (Group{"0", "ELLIPSE"}));
        EXPECT_NEAR(numberOf(e, "11"), c.mx, 1e-12) << c.what;
        EXPECT_NEAR(numberOf(e, "21"), c.my, 1e-12) << c.what;
        EXPECT_DOUBLE_EQ(numberOf(e, "40"), c.ratio) << c.what;
        EXPECT_LE(numberOf(e, "40"), 1.0) << c.what;
        // Groups 41 and 42 are the start and end parameters; 0 to two pi makes a whole ellipse.
        EXPECT_EQ(valuesOf(e, "41"), std::vector<std::string>{"0"});
        EXPECT_EQ(valuesOf(e, "42"), std::vector<std::string>{"6.28318530717959"});
        EXPECT_EQ(valuesOf(e, "20"), std::vector<std::string>{"-1"});
    }
}

TEST(DXFR14Writer, ArcTakesTheRunThatMatchesTheSweep) {
    // Centre (0,0), A (10,0), B (0,10) in drawing units: after the flip B lies at 270 degrees.
    struct Case {
        const char* what;
        TPointF a, b;
        double sweep;
        const char* start;
        const char* end;
    };
    // A DXF arc runs counter-clockwise from group 50 to group 51. With A at 0 and B at 270, the
    // run from B to A covers 90 degrees and the run from A to B covers 270, so the sweep decides
    // which end comes first. At 180 degrees both runs fit equally well, and A is the start.
    const Case cases[] = {
        {"quarter", {10, 0}, {0, 10}, 90, "270", "0"},
        {"three quarters", {10, 0}, {0, 10}, 270, "0", "270"},
        {"negative sweep uses its size", {10, 0}, {0, 10}, -90, "270", "0"},
        {"half with opposite ends keeps A first", {10, 0}, {-10, 0}, 180, "0", "180"},
    };
    for (const Case& c : cases) {
        TDXFR14Writer w;
        w.AddArcCenterTwoPointsAbsSweep({0, 0}, c.a, c.b, c.sweep, "4", 256, TStrokeDash::Solid, 1e-5, 1e-4);
        const auto entities = entitiesOf(w);
        ASSERT_EQ(entities.size(), 1u) << c.what;
        const Groups& e = entities[0];
        EXPECT_EQ(e[0], (Group{"0", "ARC"}));
        // An ARC carries two subclass markers after AcDbEntity, first the circle part and then the
        // arc part.
        EXPECT_EQ(valuesOf(e, "100"), (std::vector<std::string>{"AcDbEntity", "AcDbCircle", "AcDbArc"}));
        EXPECT_EQ(valuesOf(e, "40"), std::vector<std::string>{"10"}) << c.what;
        EXPECT_EQ(valuesOf(e, "50"), std::vector<std::string>{c.start}) << c.what;
        EXPECT_EQ(valuesOf(e, "51"), std::vector<std::string>{c.end}) << c.what;
        EXPECT_EQ(valuesOf(e, "6"), std::vector<std::string>{"CONTINUOUS"}) << c.what;
    }
}

TEST(DXFR14Writer, ArcRadiusAveragesAndFallsBackToTheOtherEnd) {
    TDXFR14Writer w;
    // The ends lie 10 and 12 from the centre, so the radius is (10 + 12) / 2 = 11.
    w.AddArcCenterTwoPointsAbsSweep({0, 0}, {10, 0}, {0, 12}, 90, "0", 256, QString(), 1e-5, 1e-4);
    // A lies on the centre and gives no radius, so B's distance of 12 is used alone; averaging
    // would give 6.
    w.AddArcCenterTwoPointsAbsSweep({0, 0}, {0, 0}, {0, 12}, 90, "0", 256, QString(), 1e-5, 1e-4);
    const auto entities = entitiesOf(w);
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(valuesOf(entities[0], "40"), std::vector<std::string>{"11"});
    EXPECT_EQ(valuesOf(entities[1], "40"), std::vector<std::string>{"12"});
}

// Two different reasons for writing nothing: in the first call both ends lie on the centre, so
// there is no radius; in the second the radius is 10 but the sweep is 0.
TEST(DXFR14Writer, DegenerateArcsWriteNothing) {
    TDXFR14Writer w;
    w.AddArcCenterTwoPointsAbsSweep({1, 1}, {1, 1}, {1, 1}, 90, "9", 256, TStrokeDash::Dot, 1e-5, 1e-4);
    w.AddArcCenterTwoPointsAbsSweep({0, 0}, {10, 0}, {0, 10}, 0, "9", 256, QString(), 1e-5, 1e-4);
    EXPECT_TRUE(entitiesOf(w).empty());
    // The dash registers before the entity's own checks.
    EXPECT_EQ(w.linetypes(), list({"CONTINUOUS", "FMX_DOT"}));
}

TEST(DXFR14Writer, PathWritesLinesSplinesAndClosesOnlyWhenOpen) {
    using K = TPathPointKind;
    struct Case {
        const char* what;
        std::vector<TPathPoint> points;
        std::vector<std::string> kinds;
    };
    // A MoveTo writes nothing, a LineTo writes one LINE, and three CurveTo points together write
    // one SPLINE. Close adds a LINE when the current point is away from the figure's start. In the
    // truncated case two CurveTo points are left over; they write nothing, but the line before
    // them stays.
    const Case cases[] = {
        {"closed square ends on its start",
         {{K::MoveTo, {0, 0}}, {K::LineTo, {10, 0}}, {K::LineTo, {0, 0}}, {K::Close, {0, 0}}},
         {"LINE", "LINE"}},
        {"open end is closed by a line",
         {{K::MoveTo, {0, 0}}, {K::LineTo, {10, 0}}, {K::LineTo, {10, 10}}, {K::Close, {0, 0}}},
         {"LINE", "LINE", "LINE"}},
        {"within 1e-6 counts as closed",
         {{K::MoveTo, {0, 0}}, {K::LineTo, {10, 0}}, {K::LineTo, {0.0000005f, 0}}, {K::Close, {0, 0}}},
         {"LINE", "LINE"}},
        {"cubic becomes one spline",
         {{K::MoveTo, {0, 0}}, {K::CurveTo, {1, 1}}, {K::CurveTo, {2, 1}}, {K::CurveTo, {3, 0}}, {K::LineTo, {5, 0}}},
         {"SPLINE", "LINE"}},
        {"truncated cubic stops the walk",
         {{K::MoveTo, {0, 0}}, {K::LineTo, {5, 0}}, {K::CurveTo, {6, 1}}, {K::CurveTo, {7, 1}}},
         {"LINE"}},
        {"two figures",
         {{K::MoveTo, {0, 0}}, {K::LineTo, {1, 0}}, {K::MoveTo, {5, 5}}, {K::LineTo, {6, 5}}, {K::Close, {5, 5}}},
         {"LINE", "LINE", "LINE"}},
    };
    for (const Case& c : cases) {
        TDXFR14Writer w;
        const TPathData path(c.points);
        w.AddPathData(&path, "8", 256, TStrokeDash::Solid);
        std::vector<std::string> kinds;
        for (const Groups& e : entitiesOf(w)) {
            kinds.push_back(e[0].second);
            // Layer and line type are given once for the path and must reach every entity made
            // from it, the closing line included.
            EXPECT_EQ(valuesOf(e, "8"), std::vector<std::string>{"8"}) << c.what;
            EXPECT_EQ(valuesOf(e, "6"), std::vector<std::string>{"CONTINUOUS"}) << c.what;
        }
        EXPECT_EQ(kinds, c.kinds) << c.what;
    }
}

// Checks the coordinates of the closing line, which the list of kinds above cannot show: it runs
// from (4, 6) to (1, 2), with both Y values negated.
TEST(DXFR14Writer, ClosingLineRunsFromTheLastPointToTheFigureStart) {
    using K = TPathPointKind;
    const TPathData path({{K::MoveTo, {1, 2}}, {K::LineTo, {4, 2}}, {K::LineTo, {4, 6}}, {K::Close, {1, 2}}});
    TDXFR14Writer w;
    w.AddPathData(&path, "0", 256);
    const auto entities = entitiesOf(w);
    ASSERT_EQ(entities.size(), 3u);
    const Groups& closing = entities[2];
    EXPECT_EQ(valuesOf(closing, "10"), std::vector<std::string>{"4"});
    EXPECT_EQ(valuesOf(closing, "20"), std::vector<std::string>{"-6"});
    EXPECT_EQ(valuesOf(closing, "11"), std::vector<std::string>{"1"});
    EXPECT_EQ(valuesOf(closing, "21"), std::vector<std::string>{"-2"});
}

// A null path and an empty path differ: the null one returns before the layer is registered, while
// the empty one registers layer 5. The same writer serves both calls, so the check after the first
// call must come before the second.
TEST(DXFR14Writer, AbsentPathWritesNothingAndRegistersNoLayer) {
    TDXFR14Writer w;
    w.AddPathData(nullptr, "5", 256);
    EXPECT_TRUE(entitiesOf(w).empty());
    EXPECT_EQ(w.layers(), list({"0"}));
    const TPathData empty;
    w.AddPathData(&empty, "5", 256);
    EXPECT_EQ(w.layers(), list({"0", "5"}));
}

// -------------------------------------------------------------------- an outside reader

namespace {

// The Debian module lives with the system interpreter, which may not be the
// first python3 on PATH.
QString systemPython() {
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

// False also covers an interpreter that cannot be started, since waitForFinished then fails. The
// exit status is looked at besides the exit code, because the code means nothing after a crash.
bool pythonHasModule(const char* module) {
    QProcess p;
    p.start(systemPython(), {"-c", QString("import %1").arg(module)});
    if (!p.waitForFinished(60000)) return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Prints one JSON object with the audit errors, the entities in file order and the sorted table
// names. Names in the line type table are upper-cased here, but an entity's own line type is
// passed on as read. An entity type without a branch is still reported, with just its type, layer
// and line type.
const char* kEzdxfReport = R"PY(
import json, sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
out = {"errors": [str(e.message) for e in auditor.errors], "entities": []}
for e in doc.modelspace():
    d = {"type": e.dxftype(), "layer": e.dxf.layer, "linetype": e.dxf.linetype}
    t = e.dxftype()
    if t == "LINE":
        d["start"] = list(e.dxf.start); d["end"] = list(e.dxf.end)
    elif t == "CIRCLE":
        d["center"] = list(e.dxf.center); d["radius"] = e.dxf.radius
    elif t == "ARC":
        d["center"] = list(e.dxf.center); d["radius"] = e.dxf.radius
        d["start_angle"] = e.dxf.start_angle; d["end_angle"] = e.dxf.end_angle
    elif t == "ELLIPSE":
        d["center"] = list(e.dxf.center); d["major_axis"] = list(e.dxf.major_axis); d["ratio"] = e.dxf.ratio
    elif t == "SPLINE":
        d["degree"] = e.dxf.degree; d["control_points"] = [list(p) for p in e.control_points]
        d["knots"] = list(e.knots)
    out["entities"].append(d)
out["layers"] = sorted(l.dxf.name for l in doc.layers)
out["linetypes"] = sorted(l.dxf.name.upper() for l in doc.linetypes)
print(json.dumps(out))
)PY";

// ASSERT_EQ returns from this helper alone, so after a wrong size the calling test carries on with
// its next check. Z has to be exactly 0.
void expectPoint(const QJsonValue& v, double x, double y, const char* what) {
    const QJsonArray a = v.toArray();
    ASSERT_EQ(a.size(), 3) << what;
    // The written values are singles widened to double; 1e-6 covers that.
    EXPECT_NEAR(a[0].toDouble(), x, 1e-6) << what;
    EXPECT_NEAR(a[1].toDouble(), y, 1e-6) << what;
    EXPECT_EQ(a[2].toDouble(), 0.0) << what;
}

} // namespace

TEST(DXFR14Writer, EzdxfReadsEveryEntityKindBack) {
    if (!pythonHasModule("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    using K = TPathPointKind;
    // The order of these calls fixes the indexes used below: entities 0 to 5 come from the single
    // calls, and the path supplies 6 to 8.
    TDXFR14Writer w;
    w.AddLine({0, 10}, {5, 10}, "1", 256, TStrokeDash::Solid);
    w.AddCircle({20, 20}, 5, "2", 1, TStrokeDash::Dash);
    w.AddEllipse({40, 20}, 10, 4, 0, "3", 256, TStrokeDash::Dot);
    w.AddEllipse({60, 20}, 4, 10, 0, "3", 256, TStrokeDash::DashDot);  // taller than wide
    w.AddBezierSpline({0, 50}, {5, 40}, {15, 40}, {20, 50}, "4", 256, TStrokeDash::DashDotDot);
    w.AddArcCenterTwoPointsAbsSweep({80, 20}, {90, 20}, {80, 30}, 90, "5", 256, TStrokeDash::Solid, 1e-5, 1e-4);
    // The path ends at (110, 10), away from its start (100, 0), so Close has to add a line after
    // the spline.
    const TPathData path({{K::MoveTo, {100, 0}}, {K::LineTo, {110, 0}}, {K::CurveTo, {112, 2}},
                           {K::CurveTo, {112, 8}}, {K::CurveTo, {110, 10}}, {K::Close, {100, 0}}});
    w.AddPathData(&path, "6", 256, QStringLiteral("continuous"));

    QTemporaryDir dir;
    const QString file = dir.filePath("all.dxf");
    w.SaveToFile(file);

    QProcess p;
    p.start(systemPython(), {"-c", kEzdxfReport, file});
    // The process must have finished before its exit code is read. On a failing exit code the next
    // check prints Python's own error text.
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    ASSERT_TRUE(doc.isObject());
    const QJsonObject report = doc.object();
    // On failure the audit messages are printed, so the log shows what ezdxf objected to.
    EXPECT_TRUE(report["errors"].toArray().isEmpty()) << QJsonDocument(report["errors"].toArray()).toJson().toStdString();

    const QJsonArray entities = report["entities"].toArray();
    ASSERT_EQ(entities.size(), 9);  // line, circle, 2 ellipses, spline, arc, path: line, spline, closing line

    QJsonObject e = entities[0].toObject();
    EXPECT_EQ(e["type"].toString(), "LINE");
    EXPECT_EQ(e["layer"].toString(), "1");
    expectPoint(e["start"], 0, -10, "line start");
    expectPoint(e["end"], 5, -10, "line end");

    e = entities[1].toObject();
    EXPECT_EQ(e["type"].toString(), "CIRCLE");
    EXPECT_EQ(e["linetype"].toString(), "FMX_DASH");
    expectPoint(e["center"], 20, -20, "circle centre");
    EXPECT_DOUBLE_EQ(e["radius"].toDouble(), 5);

    e = entities[2].toObject();
    EXPECT_EQ(e["type"].toString(), "ELLIPSE");
    expectPoint(e["center"], 40, -20, "ellipse centre");
    expectPoint(e["major_axis"], 10, 0, "ellipse axis");
    // The ratio is 4 / 10 = 0.4. The tall ellipse below has the same ratio, and just its axis
    // differs: (0, 10) in place of (10, 0).
    EXPECT_DOUBLE_EQ(e["ratio"].toDouble(), 0.4);

    e = entities[3].toObject();
    EXPECT_EQ(e["type"].toString(), "ELLIPSE");
    expectPoint(e["major_axis"], 0, 10, "tall ellipse axis");
    EXPECT_DOUBLE_EQ(e["ratio"].toDouble(), 0.4);

    e = entities[4].toObject();
    EXPECT_EQ(e["type"].toString(), "SPLINE");
    EXPECT_EQ(e["degree"].toInt(), 3);
    const QJsonArray cps = e["control_points"].toArray();
    ASSERT_EQ(cps.size(), 4);
    expectPoint(cps[0], 0, -50, "cp0");
    expectPoint(cps[1], 5, -40, "cp1");
    expectPoint(cps[2], 15, -40, "cp2");
    expectPoint(cps[3], 20, -50, "cp3");
    EXPECT_EQ(e["knots"].toArray().size(), 8);

    e = entities[5].toObject();
    EXPECT_EQ(e["type"].toString(), "ARC");
    expectPoint(e["center"], 80, -20, "arc centre");
    EXPECT_DOUBLE_EQ(e["radius"].toDouble(), 10);
    // After the flip A lies at 0 degrees and B at 270 as seen from the centre, so a sweep of 90
    // runs from B to A.
    EXPECT_DOUBLE_EQ(e["start_angle"].toDouble(), 270);
    EXPECT_DOUBLE_EQ(e["end_angle"].toDouble(), 0);

    const char* pathKinds[] = {"LINE", "SPLINE", "LINE"};
    for (int i = 0; i < 3; ++i) {
        e = entities[6 + i].toObject();
        EXPECT_EQ(e["type"].toString(), pathKinds[i]);
        EXPECT_EQ(e["layer"].toString(), "6");
        // The path's line type was given in lower case, and the script passes an entity's line
        // type on as read, so the case is levelled here.
        EXPECT_EQ(e["linetype"].toString().toUpper(), "CONTINUOUS");
    }
    expectPoint(entities[8].toObject()["start"], 110, -10, "closing line start");
    expectPoint(entities[8].toObject()["end"], 100, 0, "closing line end");

    QStringList layers;
    for (const QJsonValue& v : report["layers"].toArray()) layers << v.toString();
    // Looks for the expected names without comparing the whole list, because ezdxf may add table
    // entries of its own when it loads a file.
    for (const char* name : {"0", "1", "2", "3", "4", "5", "6"}) EXPECT_TRUE(layers.contains(name)) << name;
    QStringList linetypes;
    for (const QJsonValue& v : report["linetypes"].toArray()) linetypes << v.toString();
    for (const char* name : {"CONTINUOUS", "FMX_DASH", "FMX_DOT", "FMX_DASHDOT", "FMX_DASHDOTDOT"})
        EXPECT_TRUE(linetypes.contains(name)) << name;
}
