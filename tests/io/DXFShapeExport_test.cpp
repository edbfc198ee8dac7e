// DXF export of shapes: each shape type through the release 14 writer and the
// legacy release 12 lines, the legacy frame, the export command's DXF branch,
// and the files as ezdxf reads them.
#include "io/uDXFShapeExport.h"
#include "geometry/uExportChecks.h"
#include "io/uShapeExport.h"

#include "IoTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace iotest;

namespace {

// The lines release 12 carries for a curve: its true curve flattened within
// the export's tolerance (closing segments included).
std::size_t r12LineCount(const TKV_Path& shape) {
    // Counts what the release 12 output should hold, starting from the shape's curve and not from
    // the exported text, so the tests can compare two separate results.
    std::size_t n = 0;
    TPointF current, start;
    const TPathData lines = finelyFlattened(trueShapeCurve(shape), kExportCurveMm);
    for (const TPathPoint& p : lines.points()) {
        if (p.Kind == TPathPointKind::MoveTo) {
            // Remembers the figure's start as well, since a later Close is measured against it.
            current = start = p.Point;
        } else if (p.Kind == TPathPointKind::Close) {
            // Adds 1 when the figure's last point differs from its start and 0 when they are
            // equal, as a closing line of no length is not written. The comparison is exact, with
            // no tolerance.
            n += !(current == start);
            current = start;
        } else {
            // Relies on the curve being flattened already: any other point ends one straight
            // segment.
            ++n;
            current = p.Point;
        }
    }
    return n;
}

using Group = std::pair<std::string, std::string>;
using Groups = std::vector<Group>;

// Takes lines without a trailing empty element, so the count itself must be even: code, value,
// code, value.
Groups groupsOfLines(const QStringList& lines) {
    Groups out;
    EXPECT_EQ(lines.size() % 2, 0);
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        out.emplace_back(lines[i].toStdString(), lines[i + 1].toStdString());
    return out;
}

Groups groupsOfText(const QByteArray& text) {
    QStringList lines = QString::fromUtf8(text).split('\n');
    EXPECT_TRUE(lines.back().isEmpty());
    // The empty element after the final line feed has to go, or the pair count would be odd in
    // groupsOfLines.
    lines.removeLast();
    return groupsOfLines(lines);
}

// Entities of a group list (every entity starts with a 0 group), only those
// after "2 ENTITIES" when the list has sections.
std::vector<Groups> entitiesOf(const Groups& all) {
    // addToDXF produces bare entity lines for release 12, while a complete file has sections. This
    // first pass tells the two apart, so one function serves both.
    bool sections = false;
    for (const Group& g : all)
        if (g == Group{"2", "ENTITIES"}) sections = true;
    std::vector<Groups> out;
    // Without sections, collecting starts at the first group; with them, it waits for the ENTITIES
    // marker.
    bool in = !sections;
    for (const Group& g : all) {
        if (!in) {
            if (g == Group{"2", "ENTITIES"}) in = true;
            continue;
        }
        if (g == Group{"0", "ENDSEC"}) break;
        if (g.first == "0") out.emplace_back();
        // Drops groups that come before the first 0 group, when there is no entity yet to hold
        // them.
        if (!out.empty()) out.back().push_back(g);
    }
    return out;
}

std::vector<Groups> r14Entities(const TDXFR14Writer& w) { return entitiesOf(groupsOfText(w.fileText())); }

std::string value(const Groups& e, const std::string& code) {
    for (const Group& g : e)
        if (g.first == code) return g.second;
    return "<none>";
}

std::vector<std::string> types(const std::vector<Groups>& entities) {
    std::vector<std::string> out;
    for (const Groups& e : entities) out.push_back(e.front().second);
    return out;
}

int countType(const std::vector<Groups>& entities, const std::string& type) {
    int n = 0;
    for (const Groups& e : entities) n += e.front().second == type;
    return n;
}

struct Outputs {
    QStringList r12;
    TDXFR14Writer r14;
};

// Calls addToDXF once per format with the other target null, so neither output depends on the
// other being requested. The default dot radius of 0.5 is the one the dot tests expect.
void writeBoth(const TKV_Path& s, Outputs& out, bool flip = true, bool dots = true, float dot = 0.5f) {
    addToDXF(s, &out.r12, nullptr, dots, dot, kDxfR12LayerName, flip);
    addToDXF(s, nullptr, &out.r14, dots, dot, kDxfR12LayerName, flip);
}

// The counter-clockwise angle between two directions, from 0 up to but not including 360. From 270
// to 0, fmod gives -270 and adding 360 gives 90. Equal angles give 0, so a full turn cannot be
// told from no turn.
double ccwRun(double from, double to) {
    double d = std::fmod(to - from, 360.0);
    if (d < 0) d += 360.0;
    return d;
}

} // namespace

// The release 12 lines write coordinates with three decimals and negate Y just when flip is true.
// The exact list also shows that the entity carries no colour or line type group.
TEST(DXFShapeExport, LegacyLineHonoursTheFlip) {
    TShapeList doc(nullptr, "en");
    auto line = shape(doc, 3);
    line->drawLinePath({1, 2}, {3, 4});
    for (bool flip : {true, false}) {
        QStringList r12;
        addToDXF(*line, &r12, nullptr, true, 0.5f, kDxfR12LayerName, flip);
        const QStringList expected = {"0",  "LINE",  "8",  "Layer1", "10", "1.000",
                                      "20", flip ? "-2.000" : "2.000", "11", "3.000",
                                      "21", flip ? "-4.000" : "4.000"};
        EXPECT_EQ(r12, expected) << flip;
    }
}

TEST(DXFShapeExport, Release14LineLiesOnItsPaletteLayerWhateverTheFlip) {
    TShapeList doc(nullptr, "en");
    auto line = shape(doc, 3);
    line->drawLinePath({1, 2}, {3, 4});
    // Both values of flip must give the same result, because the release 14 writer negates Y
    // itself. The layer name passed in is not used either: the entity lies on layer 3, the number
    // given to the shape.
    for (bool flip : {true, false}) {
        TDXFR14Writer w;
        addToDXF(*line, nullptr, &w, true, 0.5f, kDxfR12LayerName, flip);
        const auto entities = r14Entities(w);
        ASSERT_EQ(entities.size(), 1u);
        const Groups& e = entities[0];
        EXPECT_EQ(value(e, "0"), "LINE");
        EXPECT_EQ(value(e, "8"), "3");
        EXPECT_EQ(value(e, "6"), "CONTINUOUS");
        EXPECT_EQ(value(e, "62"), "<none>");  // colour by layer
        EXPECT_EQ(value(e, "20"), "-2");
        EXPECT_EQ(value(e, "21"), "-4");
        EXPECT_EQ(w.layers(), (QStringList{"0", "3"}));
    }
}

TEST(DXFShapeExport, DotsAndHolesAsDotsAreCirclesOfTheDotRadius) {
    TShapeList doc(nullptr, "en");
    auto iron = std::make_shared<TPrickingIron>();
    auto hole = shape(doc, 36);
    hole->createStichPath({5, 5}, false, iron, 0, 0);
    auto dot = shape(doc, 6);
    dot->drawDotPath({1, 1}, 3);
    // The dot is drawn with size 3, yet both outputs have radius 0.5: the radius comes from the
    // export argument and not from the shape.
    for (const TKV_Path* s : {hole.get(), dot.get()}) {
        Outputs out;
        writeBoth(*s, out);
        const auto legacy = entitiesOf(groupsOfLines(out.r12));
        ASSERT_EQ(legacy.size(), 1u);
        EXPECT_EQ(value(legacy[0], "0"), "CIRCLE");
        EXPECT_EQ(value(legacy[0], "40"), "0.500");
        const auto modern = r14Entities(out.r14);
        ASSERT_EQ(modern.size(), 1u);
        EXPECT_EQ(value(modern[0], "0"), "CIRCLE");
        EXPECT_EQ(value(modern[0], "40"), "0.5");
    }
    // A hole exported as is: its outline.
    Outputs asIs;
    // With dots off, the same hole is written as its outline. A closed outline of straight pieces
    // needs at least three lines, hence more than 2.
    writeBoth(*hole, asIs, true, false);
    EXPECT_GT(countType(entitiesOf(groupsOfLines(asIs.r12)), "LINE"), 2);
    EXPECT_GT(countType(r14Entities(asIs.r14), "LINE"), 2);
}

TEST(DXFShapeExport, CurvesAreExactInRelease14AndFlattenedInRelease12) {
    TShapeList doc(nullptr, "en");
    auto bezier = shape(doc);
    bezier->drawBezierPath({0, 0}, {10, 20}, {30, 20}, {40, 0});
    auto circle = shape(doc);
    circle->drawEllipsePath({5, 5}, 10, 10);
    auto ellipse = shape(doc);
    ellipse->drawEllipsePath({5, 5}, 10, 6);
    struct Case {
        const char* what;
        const TKV_Path* shape;
        const char* r14Type;
        const char* r12Type;
    };
    // An ellipse of equal width and height becomes a CIRCLE in both formats. The other two are one
    // exact entity in release 14 but a run of lines in release 12.
    const Case cases[] = {
        {"bezier", bezier.get(), "SPLINE", "LINE"},
        {"circle", circle.get(), "CIRCLE", "CIRCLE"},
        {"ellipse", ellipse.get(), "ELLIPSE", "LINE"},
    };
    for (const Case& c : cases) {
        Outputs out;
        writeBoth(*c.shape, out);
        const auto modern = r14Entities(out.r14);
        ASSERT_EQ(modern.size(), 1u) << c.what;
        EXPECT_EQ(types(modern).front(), c.r14Type) << c.what;
        const auto legacy = entitiesOf(groupsOfLines(out.r12));
        ASSERT_FALSE(legacy.empty()) << c.what;
        // The count of the expected type equals the count of all entities, so no other type is
        // mixed in.
        EXPECT_EQ(countType(legacy, c.r12Type), static_cast<int>(legacy.size())) << c.what;
        // The conversion to std::string makes this compare the characters; comparing two char
        // pointers would compare addresses.
        if (std::string(c.r12Type) == "LINE") {
            EXPECT_EQ(legacy.size(), r12LineCount(*c.shape)) << c.what;
        }
    }
    Outputs out;
    writeBoth(*circle, out);
    // The shape is given by its full width of 10, so the radius is 5.
    EXPECT_EQ(value(r14Entities(out.r14)[0], "40"), "5");
    EXPECT_EQ(value(entitiesOf(groupsOfLines(out.r12))[0], "40"), "5.000");
}

TEST(DXFShapeExport, TextIsItsGlyphOutlines) {
    TShapeList doc(nullptr, "en");
    auto text = shape(doc);
    text->drawTextPath("Ox", {0, 0}, 10, 0, "DejaVu Sans", 0, 1);
    // Stops when the text produced no outline, for instance without a usable font, before the
    // exports are judged.
    ASSERT_FALSE(text->FData.isEmpty());
    Outputs out;
    writeBoth(*text, out);
    const auto modern = r14Entities(out.r14);
    EXPECT_GT(countType(modern, "SPLINE"), 0);
    // Splines and lines together account for all entities: the letters are written as geometry and
    // no TEXT entity appears.
    EXPECT_EQ(countType(modern, "SPLINE") + countType(modern, "LINE"), static_cast<int>(modern.size()));
    const auto legacy = entitiesOf(groupsOfLines(out.r12));
    EXPECT_GT(legacy.size(), 10u);
    EXPECT_EQ(countType(legacy, "LINE"), static_cast<int>(legacy.size()));
}

TEST(DXFShapeExport, ArcRunsCounterClockwiseOverItsSweep) {
    TShapeList doc(nullptr, "en");
    for (double sweep : {270.0, -270.0, 90.0, -120.0}) {
        auto arc = shape(doc);
        const double k = 3.14159265358979323846 / 180.0;
        // The end point is worked out from the sweep, so that points and angle agree: for 90
        // degrees it is (0, 10) on a circle of radius 10 about the origin.
        arc->drawArcPath({0, 0}, {10, 10}, {10, 0},
                         {float(10 * std::cos(sweep * k)), float(10 * std::sin(sweep * k))}, float(sweep));
        Outputs out;
        writeBoth(*arc, out);
        const auto modern = r14Entities(out.r14);
        ASSERT_EQ(modern.size(), 1u) << sweep;
        EXPECT_EQ(value(modern[0], "0"), "ARC") << sweep;
        // The file has no sign for the sweep, so -120 and 120 both have to give a run of 120
        // degrees. The tolerance leaves room for end points held in single precision.
        const double run = ccwRun(std::stod(value(modern[0], "50")), std::stod(value(modern[0], "51")));
        EXPECT_NEAR(run, std::fabs(sweep), 1e-3) << sweep;
        const auto legacy = entitiesOf(groupsOfLines(out.r12));
        EXPECT_EQ(legacy.size(), r12LineCount(*arc)) << sweep;
    }
}

// Both ends are the same point (30, 30), so their angles alone would describe an arc of no length.
// The sweep must be what decides, and release 14 gets a CIRCLE with the arc's centre and radius.
TEST(DXFShapeExport, FullTurnArcIsNotLost) {
    TShapeList doc(nullptr, "en");
    for (float sweep : {360.0f, -360.0f}) {
        auto arc = shape(doc, 4);
        arc->drawArcPath({20, 30}, {10, 10}, {30, 30}, {30, 30}, sweep);
        // Makes sure the shape still holds a whole turn and has not reduced it to 0, otherwise the
        // export would not be tested with one.
        ASSERT_FLOAT_EQ(std::fabs(arc->FSweepAngle), 360.0f);
        Outputs out;
        writeBoth(*arc, out);
        const auto modern = r14Entities(out.r14);
        ASSERT_EQ(modern.size(), 1u) << sweep;
        EXPECT_EQ(value(modern[0], "0"), "CIRCLE");
        EXPECT_EQ(value(modern[0], "8"), "4");
        EXPECT_EQ(value(modern[0], "10"), "20");
        EXPECT_EQ(value(modern[0], "20"), "-30");
        EXPECT_EQ(value(modern[0], "40"), "10");
        // Release 12: the flattened outline runs all the way round.
        const auto legacy = entitiesOf(groupsOfLines(out.r12));
        EXPECT_GT(legacy.size(), 20u);
    }
}

TEST(DXFShapeExport, WriterWritesWholeTurnsAsCircles) {
    struct Case {
        const char* what;
        TPointF a, b;
        double sweep;
        const char* type;  // nullptr: nothing
    };
    // Matching ends with a sweep at or very near a whole turn make a circle, and so does 720. With
    // distinct ends 359.9 stays an ARC, even though the gap between the ends is just about 0.01.
    const Case cases[] = {
        {"360", {10, 0}, {10, 0}, 360, "CIRCLE"},
        {"720", {10, 0}, {10, 0}, 720, "CIRCLE"},
        {"-360", {10, 0}, {10, 0}, -360, "CIRCLE"},
        {"ends together, nearly a full turn", {10, 0}, {10, 0}, 359.99999, "CIRCLE"},
        {"zero sweep", {10, 0}, {0, 10}, 0, nullptr},
        {"nearly full with distinct ends", {10, 0}, {9.99999f, -0.01f}, 359.9, "ARC"},
    };
    for (const Case& c : cases) {
        TDXFR14Writer w;
        w.AddArcCenterTwoPointsAbsSweep({0, 0}, c.a, c.b, c.sweep, "7", 256, TStrokeDash::Solid, 1e-5, 1e-4);
        const auto entities = r14Entities(w);
        if (!c.type) {
            EXPECT_TRUE(entities.empty()) << c.what;
            // A rejected arc must not leave its layer behind: 7 stays out of the table.
            EXPECT_EQ(w.layers(), (QStringList{"0"})) << c.what;
            continue;
        }
        ASSERT_EQ(entities.size(), 1u) << c.what;
        EXPECT_EQ(value(entities[0], "0"), c.type) << c.what;
        // The end (9.99999, -0.01) lies about 9.999995 from the centre, so the averaged radius is
        // slightly under 10 and needs the tolerance.
        EXPECT_NEAR(std::stod(value(entities[0], "40")), 10.0, 1e-5) << c.what;
        EXPECT_EQ(w.layers(), (QStringList{"0", "7"})) << c.what;
    }
}

// The header ends inside the open ENTITIES section and the footer closes it, so entity lines must
// be appended between the two calls. Both functions add to the list they are given.
TEST(DXFShapeExport, LegacyFileFrame) {
    QStringList lines;
    writeDxfR12Header(lines);
    const QStringList head = {"999", "DXF R12 generated by Korvel v3.7.9.", "0", "SECTION", "2", "HEADER", "9",
                              "$ACADVER", "1", "AC1009", "9", "$INSUNITS", "70", "4", "9", "$MEASUREMENT",
                              "70", "1", "0", "ENDSEC", "0", "SECTION", "2", "TABLES", "0",
                              "TABLE", "2", "LAYER", "70", "1", "0", "LAYER", "2", "Layer1", "70", "0", "62", "5",
                              "6", "CONTINUOUS", "0", "ENDTAB", "0", "ENDSEC", "0", "SECTION", "2", "ENTITIES"};
    EXPECT_EQ(lines, head);
    writeDxfR12Footer(lines);
    // Looks just at what the footer added after the header's lines.
    EXPECT_EQ(lines.mid(head.size()), (QStringList{"0", "ENDSEC", "0", "EOF"}));
    const QByteArray text = dxfR12FileText(lines);
    EXPECT_TRUE(text.endsWith("0\nEOF\n"));
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));
}

TEST(DXFShapeExport, ExportCommandChainsAndReversesAsForSvg) {
    // The first two lines both start at (10, 0). Turning the second gives 20 to 10, and the first
    // then continues from 10 to 0, which makes one chain. The third line is apart, has another
    // colour and keeps its direction.
    TShapeList doc(nullptr, "en");
    addLine(doc, {10, 0}, {0, 0});
    addLine(doc, {10, 0}, {20, 0});
    addLine(doc, {50, 50}, {60, 50}, 2);
    for (bool r14 : {true, false}) {
        TShapeList copy(nullptr, "en");
        // Both formats get fresh copies of the shapes, so the first export cannot influence the
        // second.
        for (TKV_Path* s : doc) copy.add(s->createCopy(), 0);
        TShapeExportSettings settings;
        settings.FUseDXFR14 = r14;
        const TShapeExportResult r = exportShapesToText(copy, settings, {}, TShapeExportFormat::DXF);
        EXPECT_EQ(r.Count, 3);
        const auto entities = entitiesOf(groupsOfText(r.FileText));
        ASSERT_EQ(entities.size(), 3u);
        // The second line, turned round, comes first.
        EXPECT_EQ(std::stod(value(entities[0], "10")), 20.0);
        EXPECT_EQ(std::stod(value(entities[0], "11")), 10.0);
        EXPECT_EQ(std::stod(value(entities[1], "11")), 0.0);
        EXPECT_EQ(std::stod(value(entities[2], "10")), 50.0);
        EXPECT_EQ(value(entities[2], "20"), r14 ? "-50" : "-50.000");
    }
}

// ---------------------------------------------------------------- ezdxf

namespace {

// Accepts two or more coordinates and looks at X and Y alone.
void expectXY(const QJsonValue& v, double x, double y, const std::string& what) {
    const QJsonArray a = v.toArray();
    ASSERT_GE(a.size(), 2) << what;
    EXPECT_NEAR(a[0].toDouble(), x, 1e-5) << what;
    EXPECT_NEAR(a[1].toDouble(), y, 1e-5) << what;
}

// Both ezdxf tests index entities by the order of these calls, so a new shape belongs at the end,
// and the counts of 7 must follow. The mix includes a round and a true ellipse, and a partial and
// a full-turn arc, because these pairs are exported as different entity types.
void buildMixedDocument(TShapeList& doc) {
    addLine(doc, {0, 10}, {20, 10}, 1);
    addBezier(doc, {0, 30}, {5, 20}, {15, 40}, {20, 30}, 2);
    addEllipse(doc, {40, 10}, 10, 10, 3);
    addEllipse(doc, {40, 30}, 20, 10, 3);
    addArc(doc, {70, 10}, 5, 0, 270, 4);
    addArc(doc, {70, 30}, 5, 0, 360, 4);
    auto dot = shape(doc, 5);
    dot->drawDotPath({90, 10}, 2);
    add(doc, std::move(dot));
}

} // namespace

TEST(DXFShapeExport, EzdxfReadsTheRelease14ExportBack) {
    if (!pythonHasModule("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    TShapeList doc(nullptr, "en");
    buildMixedDocument(doc);
    QTemporaryDir dir;
    const QString file = dir.filePath("r14.dxf");
    // The return value is the number of shapes exported. The settings are left at their defaults,
    // which choose release 14, as the version check below confirms.
    ASSERT_EQ(exportShapes(doc, file, {}, {}, false, TShapeExportFormat::DXF), 7);
    QString error;
    const QJsonObject report = ezdxfReport(file, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // ezdxf lifts release 14 files to release 2000 when it loads them; the file itself says 14.
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().startsWith("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1014\n"));
    EXPECT_TRUE(report["errors"].toArray().isEmpty())
        << QJsonDocument(report["errors"].toArray()).toJson().toStdString();
    const QJsonArray e = report["entities"].toArray();
    ASSERT_EQ(e.size(), 7);
    // The full-turn arc and the dot both arrive as circles, at indexes 5 and 6.
    const char* kinds[] = {"LINE", "SPLINE", "CIRCLE", "ELLIPSE", "ARC", "CIRCLE", "CIRCLE"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(e[i].toObject()["type"].toString(), kinds[i]) << i;
    expectXY(e[0].toObject()["start"], 0, -10, "line start");
    expectXY(e[0].toObject()["end"], 20, -10, "line end");
    EXPECT_EQ(e[0].toObject()["layer"].toString(), "1");
    const QJsonArray cps = e[1].toObject()["control_points"].toArray();
    ASSERT_EQ(cps.size(), 4);
    expectXY(cps[1], 5, -20, "spline handle");
    expectXY(e[2].toObject()["center"], 40, -10, "circle centre");
    EXPECT_DOUBLE_EQ(e[2].toObject()["radius"].toDouble(), 5);
    // The ellipse is 20 wide and 10 high: the half width of 10 is the major axis and 5 / 10 gives
    // the ratio.
    EXPECT_DOUBLE_EQ(e[3].toObject()["ratio"].toDouble(), 0.5);
    expectXY(e[3].toObject()["major_axis"], 10, 0, "ellipse axis");
    const QJsonObject arc = e[4].toObject();
    EXPECT_NEAR(ccwRun(arc["start_angle"].toDouble(), arc["end_angle"].toDouble()), 270, 1e-3);
    expectXY(e[5].toObject()["center"], 70, -30, "full-turn arc");
    EXPECT_DOUBLE_EQ(e[5].toObject()["radius"].toDouble(), 5);
    // The dot was drawn with size 2 but is written with the export's dot radius of 0.5.
    EXPECT_DOUBLE_EQ(e[6].toObject()["radius"].toDouble(), 0.5);
    QStringList layers;
    for (const QJsonValue& l : report["layers"].toArray()) layers << l.toString();
    layers.removeAll("Defpoints");  // added by ezdxf's upgrade
    // After the added layer is removed, the list must match exactly: layer 0 and one layer per
    // colour number used.
    EXPECT_EQ(layers, (QStringList{"0", "1", "2", "3", "4", "5"}));
}

TEST(DXFShapeExport, EzdxfReadsTheRelease12ExportBack) {
    if (!pythonHasModule("ezdxf")) GTEST_SKIP() << "python3-ezdxf is not installed";
    TShapeList doc(nullptr, "en");
    buildMixedDocument(doc);
    int expectedLines = 0;
    // Sums the lines of the shapes that release 12 flattens: the bezier, the ellipse with unequal
    // sides and both arcs. The round ellipse and the dot are left out, as they are written as
    // circles.
    for (TKV_Path* s : doc)
        if (s->FShapeType == "BEZIER" || s->FShapeType == "ARC" || (s->FShapeType == "ELLIPSE" && s->FWidth != s->FHeight))
            expectedLines += static_cast<int>(r12LineCount(*s));
    TShapeExportSettings settings;
    settings.FUseDXFR14 = false;
    QTemporaryDir dir;
    const QString file = dir.filePath("r12.dxf");
    ASSERT_EQ(exportShapes(doc, file, settings, {}, false, TShapeExportFormat::DXF), 7);
    QString error;
    const QJsonObject report = ezdxfReport(file, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(report["version"].toString(), "AC1009");
    EXPECT_TRUE(report["errors"].toArray().isEmpty())
        << QJsonDocument(report["errors"].toArray()).toJson().toStdString();
    const QJsonArray e = report["entities"].toArray();
    int lines = 0, circles = 0;
    for (const QJsonValue& v : e) {
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o["layer"].toString(), "Layer1");
        lines += o["type"].toString() == "LINE";
        circles += o["type"].toString() == "CIRCLE";
    }
    // The extra 1 is the plain line shape, which the sum above does not include.
    EXPECT_EQ(lines, expectedLines + 1);
    // These are the round ellipse and the dot. The full-turn arc is counted among the lines here,
    // unlike in release 14.
    EXPECT_EQ(circles, 2);
    expectXY(e[0].toObject()["start"], 0, -10, "line start, flipped");
    expectXY(e[0].toObject()["end"], 20, -10, "line end, flipped");
}
