// Peer checks: every kind of file the program writes for other programs,
// written from a crafter's pattern and read back by a reader that is not
// ours (ezdxf for DXF, rsvg-convert for SVG, admesh for STL; poppler reads the
// printed PDF in PrintCommand_test), asserting geometry: which way arcs bend,
// extents, units, volumes and hole counts.
#include "IoTestSupport.h"
#include "PeerReaders.h"
#include "PrintTestSupport.h"

#include "catalog/uPartsRepository.h"
#include "common/TestSupport.h"
#include "editing/uClipboard.h"
#include "io/uShapeExport.h"
#include "stl/MeshCheck.h"
#include "stl/uSTLExportModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace iotest;

namespace {

// One arc of the table: centre (50, 50) in the drawing (Y down), radii,
// start angle and signed sweep in degrees.
struct TArcCase {
    const char* name;
    float rx, ry;
    float start, sweep;
};

const TArcCase kArcs[] = {
    {"+45", 20, 20, 30, 45},       {"-45", 20, 20, 30, -45},     {"+90", 20, 20, 0, 90},
    {"-90", 20, 20, 0, -90},       {"+180", 20, 20, 0, 180},     {"-180", 20, 20, 0, -180},
    {"+180 from the top", 20, 20, -90, 180}, {"-180 from the top", 20, 20, -90, -180},
    {"+270", 20, 20, 45, 270},     {"-270", 20, 20, 45, -270},   {"full turn", 20, 20, 10, 360},
    {"full turn back", 20, 20, 10, -360},
    {"ellipse +90", 30, 15, 0, 90}, {"ellipse -90", 30, 15, 0, -90}, {"ellipse +180", 30, 15, 0, 180},
    {"ellipse -200", 15, 30, 20, -200}, {"upright ellipse +270", 12, 25, -45, 270},
};

TKV_Path* addArcCase(TShapeList& doc, const TArcCase& c) {
    const double a = c.start * M_PI / 180.0, b = (c.start + c.sweep) * M_PI / 180.0;
    const TPointF centre(50, 50);
    const TPointF st(centre.X + float(c.rx * std::cos(a)), centre.Y + float(c.ry * std::sin(a)));
    const TPointF ep(centre.X + float(c.rx * std::cos(b)), centre.Y + float(c.ry * std::sin(b)));
    auto s = shape(doc);
    s->drawArcPath(centre, TPointF(c.rx, c.ry), st, ep, c.sweep);
    return add(doc, std::move(s));
}

QString writeExport(const QTemporaryDir& dir, TShapeList& doc, TShapeExportFormat format, bool r14,
                    const char* name, bool asDots = true) {
    TShapeExportSettings settings;
    settings.FUseDXFR14 = r14;
    settings.FSVG_as_dots = asDots;
    settings.FSVG_with_templates = true;
    const TShapeExportResult result = exportShapesToText(doc, settings, TShapeExportContext{}, format);
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(result.FileText);
    return path;
}

bool haveEzdxf() {
    static const bool have = pythonHasModule("ezdxf");
    return have;
}

// The crafter's strap: two long sides, a square end and a round tip drawn as
// a half circle about (10, 90) that reaches y = 100; a slot with both ends
// round (each a half circle bulging outward); a row of stitching holes, an
// oval snap mark and a curved flap line.
struct TStrapDrawing {
    TShapeList doc{nullptr, "en"};
    int Holes = 0;
    TStrapDrawing() {
        addLine(doc, {0, 0}, {20, 0});
        addLine(doc, {20, 0}, {20, 90});
        addLine(doc, {0, 90}, {0, 0});
        addArc(doc, {10, 90}, 10, 0, 180);  // (20, 90) round (10, 100) to (0, 90)
        addLine(doc, {5, 20}, {15, 20});
        addLine(doc, {15, 30}, {5, 30});
        addArc(doc, {15, 25}, 5, -90, 180);  // bulges to x = 20
        addArc(doc, {5, 25}, 5, 90, 180);    // bulges to x = 0
        auto iron = std::make_shared<TPrickingIron>();
        for (float y = 40; y <= 70; y += 5) {
            auto h = shape(doc);
            h->createStichPath({10, y}, false, iron, 0, 0);
            add(doc, std::move(h));
            ++Holes;
        }
        addEllipse(doc, {10, 10}, 6, 4);
        addBezier(doc, {2, 60}, {8, 50}, {12, 70}, {18, 60});
    }
};

} // namespace

// ---------------------------------------------------------------- DXF

// Every arc of the table, alone in a file, as ezdxf flattens it: it runs along
// the drawn outline both ways, passes through the drawn arc's middle (the
// other side lies a diameter away), and the file states millimetres.
TEST(PeerCheck, DxfArcsBendAsDrawnInBothReleases) {
    if (!haveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    struct Row {
        std::string what;
        bool r14;
        const TArcCase* arcCase;
        std::unique_ptr<TShapeList> doc;
        const TKV_Path* arc;
    };
    std::vector<Row> rows;
    QStringList files;
    for (bool r14 : {true, false})
        for (const TArcCase& c : kArcs) {
            Row row{std::string(r14 ? "R14 " : "R12 ") + c.name, r14, &c, std::make_unique<TShapeList>(nullptr, "en"),
                    nullptr};
            row.arc = addArcCase(*row.doc, c);
            files << writeExport(dir, *row.doc, TShapeExportFormat::DXF, r14,
                                 QString("arc%1.dxf").arg(rows.size()).toLatin1().constData());
            rows.push_back(std::move(row));
        }
    QString error;
    const std::vector<QJsonObject> reports = peer::ezdxfGeometry(files, &error);
    ASSERT_EQ(reports.size(), rows.size()) << error.toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const TArcCase& c = *row.arcCase;
        const std::string& what = row.what;
        const QJsonObject& report = reports[i];
        EXPECT_TRUE(report["errors"].toArray().isEmpty()) << what;
        EXPECT_EQ(report["insunits"].toInt(), 4) << what << ": millimetres";
        EXPECT_EQ(report["measurement"].toInt(), 1) << what << ": metric";
        const std::vector<peer::TPolyline> written = peer::polylinesOf(report);
        ASSERT_FALSE(written.empty()) << what;
        if (row.r14) {
            const QString type = report["entities"].toArray()[0].toObject()["type"].toString();
            const QString expected = c.rx != c.ry ? "ELLIPSE" : std::fabs(c.sweep) >= 360 ? "CIRCLE" : "ARC";
            EXPECT_EQ(type, expected) << what;
        }
        // The drawn outline is flattened within 0.3 mm; R12 writes that outline itself.
        const std::vector<peer::TPolyline> drawn = peer::drawnOutline(*row.arc, true);
        EXPECT_LT(peer::farthest(drawn, written), 0.35) << what;
        EXPECT_LT(peer::farthest(written, drawn), 0.35) << what;
        EXPECT_LT(peer::distanceTo(peer::arcMiddle(*row.arc, true), written), row.r14 ? 0.02 : 0.35) << what;
    }
}

// The strap as a user exports it: the round tip reaches y = -100 (Y up), not
// -80 inside the strap; the slot's round ends bulge outward to x = 0 and
// x = 20; extents, units and the hole count as ezdxf reads them.
TEST(PeerCheck, DxfStrapTipAndSlotEnds) {
    if (!haveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    TStrapDrawing d;
    const QStringList files = {writeExport(dir, d.doc, TShapeExportFormat::DXF, true, "strap14.dxf"),
                               writeExport(dir, d.doc, TShapeExportFormat::DXF, false, "strap12.dxf")};
    QString error;
    const std::vector<QJsonObject> reports = peer::ezdxfGeometry(files, &error);
    ASSERT_EQ(reports.size(), 2u) << error.toStdString();
    for (const bool r14 : {true, false}) {
        const QJsonObject& report = reports[r14 ? 0 : 1];
        EXPECT_TRUE(report["errors"].toArray().isEmpty()) << r14;
        EXPECT_EQ(report["insunits"].toInt(), 4);
        const std::vector<peer::TPolyline> written = peer::polylinesOf(report);
        double minY = 1e9, minX = 1e9, maxX = -1e9, maxY = -1e9;
        for (const peer::TPolyline& l : written)
            for (QPointF p : l) {
                minX = std::min(minX, p.x()), maxX = std::max(maxX, p.x());
                minY = std::min(minY, p.y()), maxY = std::max(maxY, p.y());
            }
        EXPECT_NEAR(minY, -100, 0.05) << "the tip reaches y = -100";
        EXPECT_NEAR(maxY, 0, 0.05);
        EXPECT_NEAR(minX, 0, 0.05);
        EXPECT_NEAR(maxX, 20, 0.05);
        EXPECT_LT(peer::distanceTo({10, -100}, written), 0.02) << r14;
        EXPECT_GT(peer::distanceTo({10, -80}, written), 5) << "nothing bends into the strap";
        EXPECT_LT(peer::distanceTo({20, -25}, written), 0.3) << "the slot's right end bulges outward";
        EXPECT_LT(peer::distanceTo({0, -25}, written), 0.3) << "the slot's left end bulges outward";
        EXPECT_GT(peer::distanceTo({10, -25}, written), 4);
        int circles = 0;
        for (const QJsonValue& e : report["entities"].toArray())
            if (e.toObject()["type"].toString() == "CIRCLE") ++circles;
        EXPECT_EQ(circles, d.Holes) << "one circle per stitching hole";
    }
}

// ---------------------------------------------------------------- SVG

// Every arc of the table rendered by rsvg-convert at 10 pixels per mm: ink
// along the drawn outline, none at the middle of the arc bent the other way,
// and the picture as large as the drawing.
TEST(PeerCheck, SvgArcsBendAsDrawn) {
    if (rsvgConvert().isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    QTemporaryDir dir;
    for (const TArcCase& c : kArcs) {
        TShapeList doc(nullptr, "en");
        const TKV_Path* arc = addArcCase(doc, c);
        const QString file = writeExport(dir, doc, TShapeExportFormat::SVG, true, "arc.svg");
        const QImage img = peer::renderSvg(file, 254);
        ASSERT_FALSE(img.isNull()) << c.name;
        pugi::xml_document svg;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(loadXml(svg, f.readAll()));
        double left = 0, top = 0, width = 0, height = 0;
        std::sscanf(svg.child("svg").attribute("viewBox").value(), "%lf %lf %lf %lf", &left, &top, &width, &height);
        EXPECT_NEAR(img.width(), width * 10, 1.01) << c.name << ": true size";
        EXPECT_NEAR(img.height(), height * 10, 1.01) << c.name;
        auto toPixel = [&](QPointF p) { return QPointF((p.x() - left) * 10, (p.y() - top) * 10); };
        for (const peer::TPolyline& l : peer::drawnOutline(*arc, false))
            for (QPointF p : l) {
                const QPointF px = toPixel(p);
                EXPECT_TRUE(peer::inkNear(img, px.x(), px.y(), 4)) << c.name << " at " << p.x() << "," << p.y();
            }
        if (std::fabs(c.sweep) < 360) {
            // The middle of the other run between the same ends.
            TKV_Path other(0, kBlack, 1, TStrokeDash::Solid, 1);
            other.FCenter = arc->FCenter;
            other.FWidth = arc->FWidth;
            other.FHeight = arc->FHeight;
            other.FStartAngle = arc->FStartAngle;
            other.FSweepAngle = c.sweep > 0 ? c.sweep - 360 : c.sweep + 360;
            const QPointF wrong = toPixel(peer::arcMiddle(other, false));
            EXPECT_FALSE(peer::inkNear(img, wrong.x(), wrong.y(), 2)) << c.name << ": bent the other way";
        }
    }
}

// The strap as rsvg-convert renders it: 20 by 100 mm, the tip at the bottom.
TEST(PeerCheck, SvgStrapAtTrueSize) {
    if (rsvgConvert().isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    QTemporaryDir dir;
    TStrapDrawing d;
    const QString file = writeExport(dir, d.doc, TShapeExportFormat::SVG, true, "strap.svg");
    const QImage img = peer::renderSvg(file, 254);
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(img.width(), 200, 2) << "20 mm at 10 px per mm";
    EXPECT_NEAR(img.height(), 1000, 2) << "100 mm";
    EXPECT_TRUE(peer::inkNear(img, 100, 999, 3)) << "the tip's lowest point";
    EXPECT_FALSE(peer::inkNear(img, 100, 800, 3)) << "nothing bends into the strap";
    pugi::xml_document svg;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(loadXml(svg, f.readAll()));
    int dots = 0;
    for (pugi::xml_node e : svgElements(svg))
        if (std::string(e.name()) == "circle") ++dots;
    EXPECT_EQ(dots, d.Holes) << "one dot per stitching hole";
}

// ---------------------------------------------------------------- STL

// A card-wallet piece selected whole: its outline, the stitch line 4 mm
// inside and holes punched along that line (each crossing it). admesh finds
// one closed solid whose volume is the outline's area less the holes', times
// the thickness.
TEST(PeerCheck, PatternStlIsTheBodyLessItsHoles) {
    TShapeList doc(nullptr, "en");
    std::vector<TKV_Path*> selection = {addLine(doc, {0, 0}, {100, 0}), addLine(doc, {100, 0}, {100, 60}),
                                        addLine(doc, {100, 60}, {0, 60}), addLine(doc, {0, 60}, {0, 0})};
    for (TKV_Path* s : {addLine(doc, {4, 4}, {96, 4}), addLine(doc, {96, 4}, {96, 56}), addLine(doc, {96, 56}, {4, 56}),
                        addLine(doc, {4, 56}, {4, 4})})
        selection.push_back(s);
    auto iron = std::make_shared<TPrickingIron>();
    int holes = 0;
    auto hole = [&](TPointF c) {
        auto h = shape(doc);
        h->createStichPath(c, false, iron, 0, 0);
        selection.push_back(add(doc, std::move(h)));
        ++holes;
    };
    for (float x = 8; x <= 92; x += 4) {
        hole({x, 4});
        hole({x, 56});
    }
    for (float y = 8; y <= 52; y += 4) {
        hole({4, y});
        hole({96, y});
    }
    TSTLPatternRequest request;
    request.Extrude.Height = 2.5;
    request.Extrude.RemoveTinyTriangles = false;
    const TSTLModel model = BuildPatternModel(selection, {}, request, {}, nullptr);
    ASSERT_TRUE(model.Error.isEmpty()) << model.Error.toStdString();
    EXPECT_FALSE(model.OutlinesCross);
    EXPECT_EQ(model.StitchLinesLeftOut, 1);
    EXPECT_TRUE(model.Solid.isSolid());
    // 1.6 mm circles flattened as 128-gons.
    const double hole128 = 0.5 * 128 * 0.8 * 0.8 * std::sin(2 * M_PI / 128);
    const double expected = (6000 - holes * hole128) * 2.5;
    EXPECT_NEAR(model.Solid.Volume, expected, 0.5);
    QTemporaryDir dir;
    const QString file = dir.filePath("wallet.stl");
    ASSERT_EQ(SaveSTLModel(file, model, false, TSTLWriteKind::Pattern), QStringList{file});
    const meshcheck::TAdmeshReport admesh = meshcheck::runAdmesh(file);
    if (!admesh.Ran) GTEST_SKIP() << "admesh is not installed";
    EXPECT_EQ(admesh.Disconnected, 0) << admesh.Output.toStdString();
    EXPECT_EQ(admesh.Backwards, 0) << admesh.Output.toStdString();
    EXPECT_NEAR(admesh.Volume, expected, expected * 1e-4) << admesh.Output.toStdString();
    EXPECT_EQ(meshcheck::admeshValue(admesh.Output, "Number of parts"), 1) << admesh.Output.toStdString();
}

// The positioning jig of the same kind of piece: a blind pocket with the
// holes through its floor, one closed solid as admesh reads it.
TEST(PeerCheck, JigStlIsOneClosedSolid) {
    TShapeList doc(nullptr, "en");
    std::vector<TKV_Path*> selection = {addLine(doc, {0, 0}, {60, 0}), addLine(doc, {60, 0}, {60, 40}),
                                        addLine(doc, {60, 40}, {0, 40}), addLine(doc, {0, 40}, {0, 0})};
    auto iron = std::make_shared<TPrickingIron>();
    for (float x = 5; x <= 55; x += 5) {
        auto h = shape(doc);
        h->createStichPath({x, 4}, false, iron, 0, 0);
        selection.push_back(add(doc, std::move(h)));
    }
    TSTLJigRequest request;
    request.Template.PocketDepth = 3;
    const TSTLModel model = BuildJigModel(selection, {}, request, {}, nullptr);
    ASSERT_TRUE(model.Error.isEmpty());
    EXPECT_TRUE(model.Solid.isSolid()) << model.Solid.OverusedEdges << " edges of more than two facets";
    QTemporaryDir dir;
    const QString file = dir.filePath("template.stl");
    SaveSTLModel(file, model, false, TSTLWriteKind::Jig);
    const meshcheck::TAdmeshReport admesh = meshcheck::runAdmesh(file);
    if (!admesh.Ran) GTEST_SKIP() << "admesh is not installed";
    EXPECT_EQ(admesh.Disconnected, 0) << admesh.Output.toStdString();
    EXPECT_EQ(admesh.Backwards, 0) << admesh.Output.toStdString();
    EXPECT_EQ(meshcheck::admeshValue(admesh.Output, "Number of parts"), 1) << admesh.Output.toStdString();
    EXPECT_NEAR(admesh.Volume, model.Solid.Volume, model.Solid.Volume * 1e-4);
}

// ---------------------------------------------------------------- the program's own copies

// The clipboard file and a repository part carry shapes to another window
// and another drawing: every arc of the table comes back with its direction
// and its outline, a closed free path stays closed, millimetres stay
// millimetres (the same numbers).
TEST(PeerCheck, ClipboardAndRepositoryKeepDirectionAndClosure) {
    TShapeList doc(nullptr, "en");
    std::vector<TKV_Path*> originals;
    for (const TArcCase& c : kArcs) originals.push_back(addArcCase(doc, c));
    auto closed = shape(doc);
    ASSERT_TRUE(closed->FData.fromSvgText("M0,0 L30,0 L30,20 C20,30 10,30 0,20 Z"));
    closed->FShapeType = ShapeTypes::Other;
    originals.push_back(add(doc, std::move(closed)));

    auto expectSame = [](const TKV_Path& read, const TKV_Path& original, const std::string& what) {
        EXPECT_EQ(read.FShapeType, original.FShapeType) << what;
        EXPECT_EQ(read.FSweepAngle, original.FSweepAngle) << what << ": direction";
        EXPECT_EQ(read.FStartAngle, original.FStartAngle) << what;
        EXPECT_EQ(read.FData.toSvgText(), original.FData.toSvgText()) << what << ": outline";
        EXPECT_EQ(read.fillPath(), original.fillPath()) << what << ": closure";
    };

    TShapeBuffer buffer;
    for (TKV_Path* s : originals) buffer.push_back(s->createCopy());
    TShapeBuffer read;
    EXPECT_EQ(readClipboardShapes(clipboardFileText(buffer), nullptr, {}, read), 0);
    ASSERT_EQ(read.size(), originals.size());
    for (size_t i = 0; i < read.size(); ++i) expectSame(*read[i], *originals[i], "clipboard " + std::to_string(i));

    QTemporaryDir dir;
    TPartsRepositoryStore store(dir.path());
    for (size_t i = 0; i < originals.size(); ++i) {
        const std::optional<TJson> file = jsonio::parse(repositoryPartFileText(*originals[i]));
        ASSERT_TRUE(file.has_value()) << i;
        const std::unique_ptr<TKV_Path> part = store.readRepositoryPart((*file)["repository"], {});
        ASSERT_NE(part, nullptr) << i;
        expectSame(*part, *originals[i], "repository part " + std::to_string(i));
    }
}

// ---------------------------------------------------------------- every kind of shape

namespace {

// One shape of each kind the exports write, as a crafter draws them.
std::vector<std::pair<std::string, TKV_Path*>> everyKind(TShapeList& doc) {
    std::vector<std::pair<std::string, TKV_Path*>> kinds;
    kinds.emplace_back("line", addLine(doc, {5, 5}, {45, 15}));
    kinds.emplace_back("Bezier", addBezier(doc, {5, 30}, {15, 10}, {35, 50}, {45, 30}));
    kinds.emplace_back("circle", addEllipse(doc, {70, 20}, 20, 20));
    kinds.emplace_back("ellipse", addEllipse(doc, {110, 20}, 30, 14));
    TKV_Path* turned = addEllipse(doc, {150, 20}, 30, 14);
    turned->FData.applyMatrix(TPathMatrix::translation(-150, -20)
                                  .then(TPathMatrix::rotation(30 * M_PI / 180))
                                  .then(TPathMatrix::translation(150, 20)));
    turned->FRotation = 30;
    kinds.emplace_back("turned ellipse", turned);
    kinds.emplace_back("arc", addArc(doc, {20, 70}, 12, 200, -250));
    auto hole = shape(doc);
    hole->createStichPath({60, 70}, false, std::make_shared<TPrickingIron>(), 20, 0);
    kinds.emplace_back("stitching hole", add(doc, std::move(hole)));
    auto path = shape(doc);
    EXPECT_TRUE(path->FData.fromSvgText("M80,60 L110,60 C120,70 110,85 95,80 L80,80 Z"));
    path->FShapeType = ShapeTypes::Other;
    kinds.emplace_back("free path", add(doc, std::move(path)));
    auto polygon = shape(doc);
    EXPECT_TRUE(polygon->FData.fromSvgText("M170,60 L190,60 L180,75 Z"));
    polygon->FShapeType = ShapeTypes::Other;
    kinds.emplace_back("closed polygon", add(doc, std::move(polygon)));
    auto text = shape(doc);
    text->FShapeType = ShapeTypes::Text;
    text->drawTextPath(QStringLiteral("Ag"), {130, 85}, 20, 0, QStringLiteral("DejaVu Sans"), 0, 1);
    kinds.emplace_back("text", add(doc, std::move(text)));
    return kinds;
}

TShapeExportSettings everythingAsIs() {
    TShapeExportSettings s;
    s.FSVG_as_dots = false;
    s.FSVG_with_templates = true;
    s.FSVG_with_text_shapes = true;
    return s;
}

} // namespace

// Every kind of shape, alone in a file of each DXF release, as ezdxf reads
// it: on the drawn outline both ways (Y up), within the drawn outline's
// flattening.
TEST(PeerCheck, EveryShapeKindInDxfLiesOnItsDrawnOutline) {
    if (!haveEzdxf()) GTEST_SKIP() << "python3-ezdxf is not installed";
    QTemporaryDir dir;
    std::vector<std::pair<std::string, const TKV_Path*>> rows;
    std::vector<std::unique_ptr<TShapeList>> docs;
    QStringList files;
    for (const bool r14 : {true, false}) {
        TShapeList probe(nullptr, "en");
        const size_t count = everyKind(probe).size();
        for (size_t i = 0; i < count; ++i) {
            docs.push_back(std::make_unique<TShapeList>(nullptr, "en"));
            auto kinds = everyKind(*docs.back());
            // Only the i-th shape stays in the file.
            for (size_t j = kinds.size(); j-- > 0;)
                if (j != i) docs.back()->deleteAt(docs.back()->indexOf(kinds[j].second));
            TShapeExportSettings settings = everythingAsIs();
            settings.FUseDXFR14 = r14;
            const TShapeExportResult result =
                exportShapesToText(*docs.back(), settings, TShapeExportContext{}, TShapeExportFormat::DXF);
            const QString path = dir.filePath(QString("kind%1.dxf").arg(files.size()));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(result.FileText);
            files << path;
            rows.emplace_back((r14 ? "R14 " : "R12 ") + kinds[i].first, kinds[i].second);
        }
    }
    QString error;
    const std::vector<QJsonObject> reports = peer::ezdxfGeometry(files, &error);
    ASSERT_EQ(reports.size(), rows.size()) << error.toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& what = rows[i].first;
        EXPECT_TRUE(reports[i]["errors"].toArray().isEmpty()) << what;
        const std::vector<peer::TPolyline> written = peer::polylinesOf(reports[i]);
        ASSERT_FALSE(written.empty()) << what;
        const std::vector<peer::TPolyline> drawn = peer::drawnOutline(*rows[i].second, true);
        EXPECT_LT(peer::farthest(drawn, written), 0.35) << what;
        EXPECT_LT(peer::farthest(written, drawn), 0.35) << what;
    }
}

// The same shapes in one SVG file, as rsvg-convert renders it at 10 px per
// mm: ink along every drawn outline, and no ink away from them.
TEST(PeerCheck, EveryShapeKindInSvgLiesOnItsDrawnOutline) {
    if (rsvgConvert().isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    TShapeList doc(nullptr, "en");
    const auto kinds = everyKind(doc);
    const TShapeExportResult result =
        exportShapesToText(doc, everythingAsIs(), TShapeExportContext{}, TShapeExportFormat::SVG);
    QTemporaryDir dir;
    const QString file = dir.filePath("kinds.svg");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(result.FileText);
    f.close();
    const QImage img = peer::renderSvg(file, 254);
    ASSERT_FALSE(img.isNull());
    pugi::xml_document svg;
    ASSERT_TRUE(loadXml(svg, result.FileText));
    double left = 0, top = 0, width = 0, height = 0;
    std::sscanf(svg.child("svg").attribute("viewBox").value(), "%lf %lf %lf %lf", &left, &top, &width, &height);
    std::vector<peer::TPolyline> all;
    for (const auto& [what, s] : kinds) {
        const std::vector<peer::TPolyline> drawn = peer::drawnOutline(*s, false);
        all.insert(all.end(), drawn.begin(), drawn.end());
        for (const peer::TPolyline& l : drawn)
            for (QPointF p : l)
                EXPECT_TRUE(peer::inkNear(img, (p.x() - left) * 10, (p.y() - top) * 10, 4)) << what;
    }
    int stray = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            if (qAlpha(img.pixel(x, y)) > 128 && peer::distanceTo({left + x / 10.0, top + y / 10.0}, all) > 0.5)
                ++stray;
    EXPECT_EQ(stray, 0) << "ink away from every drawn outline";
    EXPECT_TRUE(printtest::saveIfAsked(img, "svg_every_kind.png"));
}
