// The project reader's ways to the same drawing: read on the calling thread
// alone, on several threads, from a text read ahead (with its shape records
// built ahead, or built again when the reader's style differs). Each must
// read exactly what the plain read does: the same shapes, the same crossing
// records in the same order, the same repairs and messages.
#include "io/uProjectFile.h"

#include "ProjectReadSetup.h"

#include "common/TestSupport.h"
#include "platform/NumberText.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <optional>
#include <string>
#include <thread>

namespace {

// The built-in irons and the default palette, as the window reads with.
struct Reader : iotest::ProjectReadSetup {
    TProjectReadResult result;

    ~Reader() { clearIntersectionList(intersections); }
};

std::string bits(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return std::to_string(u);
}

// Everything a read gives, as text: the document as it would be saved, each
// crossing record (point to the bit, the two shapes by position, the flag),
// each shape's iron and palette entry, and the result's repairs and messages.
std::string whatWasRead(const Reader& r) {
    std::ostringstream s;
    TBackdropList none;
    // Shapes made by the read (an oval's pieces) get new random GUIDs: those are left out.
    static const QRegularExpression guid(QStringLiteral("\"guid\":\"\\{[^}]*\\}\""));
    s << QString::fromStdString(projectFileText(r.doc, none)).replace(guid, QString()).toStdString() << "\nrecords " << r.intersections.count() << '\n';
    for (const TIntersection* i : r.intersections)
        s << bits(i->FPoint.X) << ' ' << bits(i->FPoint.Y) << ' ' << r.doc.indexOf(i->FPath1) << ' '
          << r.doc.indexOf(i->FPath2) << ' ' << i->FIsCrossing << ' ' << i->FPathID1 << ' ' << i->FPathID2 << '\n';
    for (const TKV_Path* p : r.doc)
        s << p->FPalletIndex << (p->FPrickingIron ? p->FPrickingIron->FBladeType.toStdString() : "-") << ' ';
    const TProjectReadResult& x = r.result;
    s << "\nstatus " << int(x.Status) << ' ' << x.ErrorText.toStdString() << " renumbered " << x.ShapesRenumbered
      << ' ' << x.ShapeIdsTooLarge << ' ' << x.LayersRenumbered << " bounded " << x.ValuesBounded << " texts "
      << x.TextOutlinesMade << " lines dropped " << x.LinesDropped << " ovals " << x.EllipsesConverted << " holes "
      << x.HolesMovedToOrigin << " irons " << x.StandAloneIrons << "\nleft out";
    for (int id : x.CrossingsLeftOut) s << ' ' << id;
    s << "\nskipped " << x.SkippedRecords.join(QStringLiteral(" | ")).toStdString();
    for (const TProjectMessage& m : x.Messages) s << "\nmessage " << m.Key.toStdString() << m.Text.toStdString();
    return s.str();
}

// A dense ornament: lines, arcs, Beziers and circles strewn over 120 x 90 mm
// so that they cross everywhere, a second, independent layer, and the records
// the reader repairs (a line of no length, an oval, a hole far off, a shape
// whose record is damaged, holes with irons).
std::string denseProjectText(int count) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    doc.addLayer(1, QStringLiteral("Over"), true);
    doc.SetIsIndependentLayer(1, true);
    std::mt19937 random(38);
    auto coordinate = [&](float from, float to) { return std::uniform_real_distribution<float>(from, to)(random); };
    auto point = [&] { return TPointF(coordinate(0, 120), coordinate(0, 90)); };
    auto near = [&](TPointF p) { return p + TPointF(coordinate(-20, 20), coordinate(-20, 20)); };
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 0.5f, TStrokeDash::Solid, doc.getNextID());
        switch (i % 4) {
        case 0: {
            const TPointF a = point();
            s->drawLinePath(a, near(a));
            break;
        }
        case 1: {
            const TPointF c = point();
            const float r = coordinate(3, 15), a = coordinate(0, 6.28f), b = a + coordinate(0.3f, 5.0f);
            s->drawArcPath(c, {r, r}, c + TPointF(r * std::cos(a), r * std::sin(a)),
                           c + TPointF(r * std::cos(b), r * std::sin(b)), (b - a) * 57.29578f);
            break;
        }
        case 2: {
            const TPointF a = point();
            s->drawBezierPath(a, near(a), near(a), near(a));
            break;
        }
        default: {
            const float d = coordinate(4, 30);
            s->drawEllipsePath(point(), d, d);
        }
        }
        doc.add(std::move(s), i % 13 == 0 ? 1 : 0);
    }
    auto extra = [&](const std::function<void(TKV_Path&)>& draw) {
        auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 0.5f, TStrokeDash::Solid, doc.getNextID());
        draw(*s);
        doc.add(std::move(s), 0);
    };
    extra([](TKV_Path& s) { s.drawLinePath({5, 5}, {5, 5}); });
    extra([](TKV_Path& s) { s.drawEllipsePath({60, 45}, 50, 20); });
    extra([](TKV_Path& s) {
        s.drawDotPath({5e7f, 3}, 0.5f);
        s.FShapeType = ShapeTypes::StitchHole;
    });
    TBackdropList none;
    const std::string text = projectFileText(doc, none);
    std::optional<TJson> root = jsonio::parse(text.substr(3));
    EXPECT_TRUE(root);
    TJson& shapes = (*root)["shapes"];
    shapes[std::size_t(count / 2)].erase("typ");  // damaged: left out and named
    for (std::size_t k : {std::size_t(3), std::size_t(count - 7)}) {
        TJson hole = shapes[k];
        hole["pr"] = TJson::parse(R"({"bt":"D","p":3.85})");
        shapes[k] = hole;
    }
    shapes[5].erase("color");  // takes the reader's style
    return "\xEF\xBB\xBF" + jsonio::write(*root) + "\n";
}

// Shapes heaped on one another: copies of one line, or lines through one point.
std::string heapedProjectText(int count, bool throughOnePoint) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, doc.getNextID());
        const double a = throughOnePoint ? M_PI * i / count : 0.3;
        const TPointF half{float(30.0 * std::cos(a)), float(30.0 * std::sin(a))};
        s->drawLinePath(TPointF(200, 150) - half, TPointF(200, 150) + half);
        doc.add(std::move(s), 0);
    }
    TBackdropList none;
    return projectFileText(doc, none);
}

void writeFile(const QString& path, const std::string& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text.data(), qint64(text.size())), qint64(text.size()));
}

// One way of reading a file.
struct ReadPath {
    const char* name;
    std::function<void(Reader&, const QString&)> read;
};

const ReadPath kPaths[] = {
    {"all cores", [](Reader& r, const QString& f) { r.result = readProjectFile(f, r.doc, r.intersections, r.context); }},
    {"three threads",
     [](Reader& r, const QString& f) {
         r.context.Threads = 3;
         r.result = readProjectFile(f, r.doc, r.intersections, r.context);
     }},
    {"read ahead, records built ahead",
     [](Reader& r, const QString& f) {
         TProjectPrefetch ahead(f, TProjectPrefetch::TRecordStyle{r.context.CurrentColor, r.context.CurrentThickness,
                                                                  r.context.CurrentDash});
         r.context.Prefetch = &ahead;
         r.result = readProjectFile(f, r.doc, r.intersections, r.context);
         r.context.Prefetch = nullptr;
     }},
    {"read ahead, records built again in another style",
     [](Reader& r, const QString& f) {
         TProjectPrefetch ahead(f, TProjectPrefetch::TRecordStyle{0xFF123456u, 7.0f, TStrokeDash::Dot});
         r.context.Prefetch = &ahead;
         r.result = readProjectFile(f, r.doc, r.intersections, r.context);
         r.context.Prefetch = nullptr;
     }},
    {"read ahead, text only",
     [](Reader& r, const QString& f) {
         TProjectPrefetch ahead(f);
         r.context.Prefetch = &ahead;
         r.result = readProjectFile(f, r.doc, r.intersections, r.context);
         r.context.Prefetch = nullptr;
     }},
};

void expectEveryPathReadsAsThePlainRead(const QString& file, const char* what) {
    Reader plain;
    plain.context.Threads = 1;
    plain.result = readProjectFile(file, plain.doc, plain.intersections, plain.context);
    const std::string expected = whatWasRead(plain);
    for (const ReadPath& path : kPaths) {
        Reader r;
        path.read(r, file);
        const std::string got = whatWasRead(r);
        ASSERT_EQ(got.size(), expected.size()) << what << ", " << path.name;
        const std::size_t at = std::size_t(std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin());
        EXPECT_TRUE(got == expected) << what << ", " << path.name << ": differs at byte " << at << ":\n"
                                     << got.substr(at > 300 ? at - 300 : 0, 600) << "\n---- plain:\n"
                                     << expected.substr(at > 300 ? at - 300 : 0, 600);
    }
}

} // namespace

TEST(ProjectReadPaths, ADenseDrawingReadsTheSameOnEveryPath) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dense.kvc"));
    writeFile(file, denseProjectText(1600));
    // The reference itself: a dense drawing, every repair met once.
    Reader plain;
    plain.context.Threads = 1;
    plain.result = readProjectFile(file, plain.doc, plain.intersections, plain.context);
    ASSERT_EQ(plain.result.Status, TProjectReadStatus::Loaded) << plain.result.ErrorText.toStdString();
    EXPECT_GT(plain.intersections.count(), 20000);
    EXPECT_EQ(plain.result.LinesDropped, 1);
    EXPECT_EQ(plain.result.EllipsesConverted, 1);
    EXPECT_EQ(plain.result.HolesMovedToOrigin, 1);
    EXPECT_EQ(plain.result.SkippedRecords.size(), 1);
    EXPECT_TRUE(plain.result.CrossingsLeftOut.empty()) << plain.result.CrossingsLeftOut.size() << " of "
                                                       << plain.doc.count() << " left out, "
                                                       << plain.intersections.count() << " records, file "
                                                       << QFile(file).size();
    expectEveryPathReadsAsThePlainRead(file, "dense");
}

// Heaps of copies keep every record; past the bound on records none are
// made: which, and why, is the same on every path.
TEST(ProjectReadPaths, HeapedShapesReadTheSameOnEveryPath) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        int count;
        bool throughOnePoint;
        bool refused;
    } cases[] = {{"600 copies of one line", 600, false, false},
                 {"1,500 copies of one line", 1500, false, true},
                 {"800 lines through one point", 800, true, false}};
    for (const auto& c : cases) {
        const QString file = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".kvc"));
        writeFile(file, heapedProjectText(c.count, c.throughOnePoint));
        Reader plain;
        plain.context.Threads = 1;
        plain.result = readProjectFile(file, plain.doc, plain.intersections, plain.context);
        ASSERT_EQ(plain.result.Status, TProjectReadStatus::Loaded) << c.name;
        EXPECT_EQ(plain.result.CrossingsRefusal.Refused, c.refused) << c.name;
        EXPECT_EQ(plain.result.CrossingsLeftOut.empty(), !c.refused) << c.name;
        if (!c.refused && !c.throughOnePoint) {
            // Each copy touches each other at both ends.
            EXPECT_EQ(plain.intersections.count(), c.count * (c.count - 1)) << c.name;
        }
        expectEveryPathReadsAsThePlainRead(file, c.name);
    }
}

// A file changed after it was read ahead is read again: the reader never
// takes a text the file no longer holds.
TEST(ProjectReadPaths, AFileChangedAfterItWasReadAheadIsReadAgain) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("changing.kvc"));
    writeFile(file, heapedProjectText(3, true));
    Reader r;
    {
        TProjectPrefetch ahead(file, TProjectPrefetch::TRecordStyle{r.context.CurrentColor, r.context.CurrentThickness,
                                                                    r.context.CurrentDash});
        // Not taken: its end waits for the read and drops it.
    }
    TProjectPrefetch ahead(file);
    // Read ahead now (take waits for it); then the file gets other shapes and another time of change.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    writeFile(file, heapedProjectText(5, true));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    r.context.Prefetch = &ahead;
    r.result = readProjectFile(file, r.doc, r.intersections, r.context);
    ASSERT_EQ(r.result.Status, TProjectReadStatus::Loaded);
    EXPECT_EQ(r.doc.count(), 5);
    // A read ahead of another file is not taken either.
    Reader other;
    TProjectPrefetch elsewhere(dir.filePath(QStringLiteral("missing.kvc")));
    other.context.Prefetch = &elsewhere;
    other.result = readProjectFile(file, other.doc, other.intersections, other.context);
    EXPECT_EQ(other.doc.count(), 5);
    // A missing file fails as a plain read does.
    Reader missing;
    TProjectPrefetch gone(dir.filePath(QStringLiteral("gone.kvc")));
    missing.context.Prefetch = &gone;
    missing.result = readProjectFile(dir.filePath(QStringLiteral("gone.kvc")), missing.doc, missing.intersections,
                                     missing.context);
    EXPECT_EQ(missing.result.Status, TProjectReadStatus::Failed);
    EXPECT_FALSE(missing.result.ErrorText.isEmpty());
}
