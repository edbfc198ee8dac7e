// SVG import keeps every file and every size answer within bounds: far-off
// elements are left out, a file that would make too many shapes or shapes
// heaped so densely that their crossings cannot be worked out is refused,
// and a size answer that would make the drawing huge is asked again, each
// with the refusal reported.
#include "io/uSVGImport.h"
#include "geometry/UPathConnection.h"

#include "IoTestSupport.h"
#include "common/AdversarialSvg.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

using namespace iotest;

namespace {

struct BoundedRun {
    TShapeList doc{nullptr, "en"};
    TIntersections intersections;
    std::deque<QString> answers;  // a null text cancels
    QStringList asked;
    std::vector<std::pair<TSVGImportRefusal, double>> refused;

    BoundedRun() {
        // A crafter's card-holder outline the import meets.
        addLine(doc, {0, 0}, {90, 0});
        addLine(doc, {90, 0}, {90, 60});
        addBezier(doc, {90, 60}, {60, 80}, {30, 40}, {0, 60});
        addLine(doc, {0, 60}, {0, 0});
        addEllipse(doc, {45, 30}, 20, 20);
        for (TKV_Path* s : doc) calcIntersectionsOfPath(doc, intersections, *s);
    }
    ~BoundedRun() { clearIntersectionList(intersections); }

    TSVGImportOutcome run(const QString& file, bool explode) {
        TSVGImportCallbacks callbacks;
        callbacks.Warn = [](const QString&) {};
        callbacks.Refused = [this](TSVGImportRefusal what, double value) { refused.emplace_back(what, value); };
        callbacks.AskSize = [this](const QString& proposal) -> std::optional<QString> {
            asked << proposal;
            if (answers.empty()) return std::nullopt;
            const QString a = answers.front();
            answers.pop_front();
            if (a.isNull()) return std::nullopt;
            return a;
        };
        return importSVG(file, explode, TSVGImportStyle{}, doc, intersections, 0, callbacks);
    }
};

QString writeSvg(QTemporaryDir& dir, const char* name, const std::string& body) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='200mm' viewBox='0 0 200 200'>" + body +
                             "</svg>";
    f.write(text.data(), static_cast<qint64>(text.size()));
    return path;
}

std::string stretchedCircle() {
    return "<path d='M 10 10 L 150 10 L 150 120 Z'/>"
           "<g transform='matrix(100000000 0 0 1 0 0)'><circle cx='0.5' cy='50' r='40'/></g>"
           "<path d='M 10 10 C 20 200 180 -100 190 190'/>";
}

// Texts nested in texts, each with a few characters of its own.
std::string nestedTexts(int depth) {
    std::string body;
    for (int i = 0; i < depth; ++i) body += "<text x='10' y='10'>Wallet " + std::to_string(i);
    for (int i = 0; i < depth; ++i) body += "</text>";
    return body;
}

} // namespace

TEST(SVGImportBounds, StretchedCircleIsLeftOutAndTheRestImports) {
    for (const bool explode : {true, false}) {
        SCOPED_TRACE(explode);
        BoundedRun run;
        QTemporaryDir dir;
        run.answers = {QString("150")};
        const TSVGImportOutcome out = run.run(writeSvg(dir, "stretched.svg", stretchedCircle()), explode);
        ASSERT_EQ(out.Status, TSVGImportStatus::Imported);
        ASSERT_EQ(run.refused.size(), 1u);
        EXPECT_EQ(run.refused[0].first, TSVGImportRefusal::FarOffElements);
        EXPECT_EQ(run.refused[0].second, 1.0);
        ASSERT_EQ(run.asked.size(), 1);
        EXPECT_LT(run.asked[0].toDouble(), 1000.0) << "the proposal is the drawing without the far-off circle";
        EXPECT_GT(out.Added, 0);
        for (TKV_Path* s : run.doc) EXPECT_LE(s->getBoundary(false).width(), 200.0f);
    }
}

TEST(SVGImportBounds, HugeSizeAnswersAreRefusedAndAskedAgain) {
    struct Case {
        const char* answer;
        bool refused;
    };
    const Case cases[] = {{"1e30", true}, {"20000", true}, {"10001", true}, {"inf", false}, {"9999", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        BoundedRun run;
        QTemporaryDir dir;
        run.answers = {QString::fromLatin1(c.answer), QString("150")};
        // A drawing twice as high as wide: its height would exceed the bound first.
        const TSVGImportOutcome out = run.run(
            writeSvg(dir, "tall.svg", "<path d='M 0 0 L 50 0 L 50 100 Z'/><circle cx='25' cy='50' r='10'/>"), true);
        ASSERT_EQ(out.Status, TSVGImportStatus::Imported);
        if (c.refused) {
            ASSERT_EQ(run.refused.size(), 1u);
            EXPECT_EQ(run.refused[0].first, TSVGImportRefusal::SizeTooLarge);
            EXPECT_EQ(run.asked.size(), 2);
        } else if (QString(c.answer) == "inf") {
            EXPECT_TRUE(run.refused.empty()) << "no number: asked again without a refusal";
            EXPECT_EQ(run.asked.size(), 2);
        } else {
            // 9999 mm wide would be 19998 mm high.
            ASSERT_EQ(run.refused.size(), 1u);
            EXPECT_EQ(run.asked.size(), 2);
        }
        std::vector<TKV_Path*> added;
        for (TKV_Path* s : run.doc)
            if (s->FSelected) added.push_back(s);
        EXPECT_NEAR(calcBoundaryOfShapes(added).width(), 150.0f, 0.01f);
    }
}

TEST(SVGImportBounds, RefusedFilesLeaveTheDrawingAndItsIntersectionsAlone) {
    // Each file is refused whole when split: too many shapes, curves heaped on
    // one another, a dense grid of crossings.
    std::string tooMany, heaped, grid;
    for (int i = 0; i < 2100; ++i)
        tooMany += "<line x1='" + std::to_string(i % 200) + "' y1='0' x2='" + std::to_string(i % 200) + "' y2='5'/>";
    for (int i = 0; i < 600; ++i) {
        const std::string y = std::to_string(i * 0.05);
        heaped += "<path d='M 0 " + y + " C 0 100 100 100 100 " + y + "'/>";
    }
    for (int i = 0; i < 160; ++i) {
        const std::string at = std::to_string(i * 1.2);
        grid += "<line x1='" + at + "' y1='0' x2='" + at + "' y2='195'/><line x1='0' y1='" + at + "' x2='195' y2='" +
                at + "'/>";
    }
    // Texts beyond their bound, refused before any is outlined (see
    // TextsAreBoundedBeforeTheyAreOutlined): nested texts (201 kB), one text
    // of 550,000 characters, 80,000 W's.
    const std::string nested = nestedTexts(20000);
    const std::string longText = "<text x='5' y='20'>" + std::string(550000, 'a') + "</text>";
    const std::string manyWs = "<text x='5' y='20'>" + std::string(80000, 'W') + "</text>";
    const struct {
        const char* name;
        const std::string& body;
        TSVGImportRefusal expected;
    } cases[] = {{"many.svg", tooMany, TSVGImportRefusal::TooManyShapes},
                 {"nested texts.svg", nested, TSVGImportRefusal::TooManyShapes},
                 {"long text.svg", longText, TSVGImportRefusal::TooManyShapes},
                 {"many Ws.svg", manyWs, TSVGImportRefusal::TooManyShapes},
                 {"heaped.svg", heaped, TSVGImportRefusal::TooManyCrossings},
                 {"grid.svg", grid, TSVGImportRefusal::TooManyCrossings}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedRun run;
        const int shapes = run.doc.count();
        const int records = run.intersections.count();
        QTemporaryDir dir;
        run.answers = {QString("150")};
        const TSVGImportOutcome out = run.run(writeSvg(dir, c.name, c.body), true);
        EXPECT_EQ(out.Status, TSVGImportStatus::Refused);
        ASSERT_EQ(run.refused.size(), 1u);
        EXPECT_EQ(run.refused[0].first, c.expected);
        EXPECT_EQ(run.doc.count(), shapes);
        EXPECT_EQ(run.intersections.count(), records);
        for (TKV_Path* s : run.doc) EXPECT_FALSE(s->FSelected);
    }
}

// Texts are bounded before any of them is outlined: a file whose texts hold
// more than kMaxSvgImportTextCharacters characters is refused whole, as one with
// too many outline points; a text's parts (tspan, even nested texts) are one
// text with it, collected once. Before the bound, a review measured the
// files of RefusedFilesLeaveTheDrawingAndItsIntersectionsAlone at 10 s (nested
// texts), 122 s (550,000 characters) and 8.6 s (80,000 W's);
// bench/SVGImportWorstCase_bench.cpp times them now.
TEST(SVGImportBounds, TextsAreBoundedBeforeTheyAreOutlined) {
    // Beyond the bound, split or not: refused whole.
    const std::string manyWs = "<text x='5' y='20'>" + std::string(kMaxSvgImportTextCharacters + 1, 'W') + "</text>";
    for (const bool explode : {true, false}) {
        BoundedRun run;
        const int shapes = run.doc.count();
        QTemporaryDir dir;
        const TSVGImportOutcome out = run.run(writeSvg(dir, "ws.svg", manyWs), explode);
        EXPECT_EQ(out.Status, TSVGImportStatus::Refused) << explode;
        ASSERT_EQ(run.refused.size(), 1u);
        EXPECT_EQ(run.refused[0].first, TSVGImportRefusal::TooManyShapes);
        EXPECT_EQ(run.doc.count(), shapes);
    }

    // Within the bound: a label with its parts is one text shape, the nested
    // text of a few levels too, and the file's other shapes come with them.
    BoundedRun run;
    const int shapes = run.doc.count();
    QTemporaryDir dir;
    run.answers = {QString("150")};
    const std::string label = "<text x='10' y='30'>Card <tspan>holder</tspan></text>" + nestedTexts(3) +
                              "<line x1='0' y1='0' x2='100' y2='0'/>";
    const TSVGImportOutcome out = run.run(writeSvg(dir, "label.svg", label), false);
    ASSERT_EQ(out.Status, TSVGImportStatus::Imported);
    EXPECT_EQ(run.doc.count(), shapes + 3);
    QStringList texts;
    for (const TKV_Path* s : run.doc)
        if (s->FShapeType == ShapeTypes::Text) texts << s->FText;
    EXPECT_EQ(texts, QStringList({"Card holder", "Wallet 0Wallet 1Wallet 2"}));
}

TEST(SVGImportBounds, HeapedCurvesStillImportWithoutSplitting) {
    std::string heaped;
    for (int i = 0; i < 600; ++i) {
        const std::string y = std::to_string(i * 0.05);
        heaped += "<path d='M 0 " + y + " C 0 100 100 100 100 " + y + "'/>";
    }
    heaped += "<path d='M 0 0 C 0 100 100 100 100 0'/>";  // the first again
    BoundedRun run;
    QTemporaryDir dir;
    run.answers = {QString("100")};
    const TSVGImportOutcome out = run.run(writeSvg(dir, "heaped.svg", heaped), false);
    ASSERT_EQ(out.Status, TSVGImportStatus::Imported);
    EXPECT_EQ(out.Added, 600) << "the repeated curve is a duplicate";
    EXPECT_TRUE(run.refused.empty());
}

// Files of every kind that asks for work (tests/common/AdversarialSvg.h), at
// 1 MB: each is refused, or read, whole; a refused one leaves the drawing and
// its records as they were. Uses of uses that never reach a shape within the
// nesting limit are refused by the elements they would have read.
TEST(SVGImportBounds, EveryKindOfFileThatAsksForWorkIsRefusedOrReadWhole) {
    QTemporaryDir dir;
    for (const adversarial_svg::TSvgSpec& spec : adversarial_svg::kSvgKinds) {
        const std::string text = adversarial_svg::svgOf(spec.Kind, 1'000'000);
        const QString path = dir.filePath(QStringLiteral("adversarial.svg"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text.data(), qint64(text.size()));
        }
        BoundedRun r;
        r.answers = {QStringLiteral("150")};
        const int shapes = r.doc.count(), records = r.intersections.count();
        const TSVGImportOutcome out = r.run(path, true);
        const bool deepNesting = spec.Kind == adversarial_svg::TKind::DeepNesting;
        if (!deepNesting) {
            EXPECT_EQ(out.Status, TSVGImportStatus::Refused) << spec.Name;
            EXPECT_FALSE(r.refused.empty()) << spec.Name;
        }
        if (out.Status != TSVGImportStatus::Imported) {
            EXPECT_EQ(r.doc.count(), shapes) << spec.Name;
            EXPECT_EQ(r.intersections.count(), records) << spec.Name;
        }
    }
    // The uses of uses name their cause.
    TShapeList ids(nullptr, "en");
    const std::string uses = adversarial_svg::svgOf(adversarial_svg::TKind::UsesOfUses, 100'000);
    const TSVGImportResult read = readSVGShapes(QByteArray(uses.data(), qsizetype(uses.size())), true, TSVGImportStyle{}, ids);
    EXPECT_TRUE(read.TooManyShapes);
    EXPECT_TRUE(read.Error.contains(QStringLiteral("uses of its own elements"))) << read.Error.toStdString();
}
