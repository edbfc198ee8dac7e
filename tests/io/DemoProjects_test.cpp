// The demo archive compiled into the program: its entries, the check of entry
// names before anything is unpacked, and the two projects it holds. Also the
// generator of the sample projects the archive holds until the real demo
// content exists: run with KORVEL_WRITE_DEMO_ARCHIVE=<path of the zip> to
// write resources/demo/demo_projects.zip anew; otherwise it is skipped.
#include "io/uDemoProjects.h"

#include "io/uProjectFile.h"
#include "platform/ZipBase64.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <zip.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The sample: the front of a card holder, 100 x 65 mm with corners of radius
// 6 and a thumb notch of radius 12 in the top edge, and a U of 4 mm diamond
// stitching holes 4 mm inside the left, bottom and right edges.
struct SampleTexts {
    // Both instances below fill the fields by position, so the order memo, outline layer,
    // stitching layer must stay the same here and there. The bytes are UTF-8 and go through
    // QString::fromUtf8.
    const char* Memo;
    const char* OutlineLayer;
    const char* StitchLayer;
};

const SampleTexts kEnglish = {
    "Sample project: the front of a card holder (100 x 65 mm) with a thumb notch and a row of 4 mm diamond "
    "stitching holes. Try the tools on it, or start a project of your own with New Project.",
    "Outline", "Stitching"};
const SampleTexts kJapanese = {
    "サンプルプロジェクト：親指の切り欠きと4mmピッチの菱目のステッチ穴があるカードケースの前面（100×65mm）です。"
    "ツールを試すか、「新規プロジェクト」で自分のプロジェクトを始めてください。",
    "外形", "ステッチ"};

constexpr TAlphaColor kOutlineColour = 0xFF00FFFFu;  // palette entry 0 on the dark background

// Replaces whatever doc holds with the sample: ten outline pieces on layer 0 and fifty linked
// holes on a second layer, all holes sharing the one iron passed in. The counts of lines, arcs and
// holes are checked again in UnpackedProjectsReadAsTheCardHolderInBothLanguages, so a change of
// shape here needs a new archive and new numbers there.
void buildCardHolder(TShapeList& doc, const SampleTexts& texts, const std::shared_ptr<TPrickingIron>& iron) {
    doc.clearAll();
    doc.SetLayerName(0, QString::fromUtf8(texts.OutlineLayer));
    const int stitchLayer = doc.addLayer(1, QString::fromUtf8(texts.StitchLayer), true);
    doc.FMemo = QString::fromUtf8(texts.Memo);

    // Each call takes a fresh ID from doc, so no two outline pieces share one.
    auto outline = [&doc] { return std::make_unique<TKV_Path>(0, kOutlineColour, 1.5f, TStrokeDash::Solid, doc.getNextID()); };
    auto line = [&](TPointF a, TPointF b) {
        auto s = outline();
        s->drawLinePath(a, b);
        doc.add(std::move(s), 0);
    };
    // An arc about centre c of radius r from the angle startDeg (clockwise on screen) sweeping sweepDeg.
    auto arc = [&](TPointF c, float r, double startDeg, double sweepDeg) {
        const double k = 3.14159265358979323846 / 180.0;
        // Y grows downwards, so angles run clockwise: 0 is right, 90 is bottom, 180 is left and
        // 270 is top. With centre (94, 6), radius 6 and start 270 this gives (94, 0).
        const TPointF st(c.X + float(r * std::cos(startDeg * k)), c.Y + float(r * std::sin(startDeg * k)));
        const TPointF ep(c.X + float(r * std::cos((startDeg + sweepDeg) * k)),
                         c.Y + float(r * std::sin((startDeg + sweepDeg) * k)));
        auto s = outline();
        s->drawArcPath(c, TPointF(r, r), st, ep, float(sweepDeg));
        doc.add(std::move(s), 0);
    };
    // The outline runs clockwise from the top left, and each piece starts where the one before
    // ended. The straight edges stop 6 mm short of the corners to leave room for the arcs.
    line({6, 0}, {38, 0});
    // Starts at (38, 0) and ends at (62, 0). The negative sweep passes through 90 degrees, the
    // point (50, 12) inside the panel; a sweep of +180 would bulge out above the edge instead.
    arc({50, 0}, 12, 180, -180);  // the thumb notch, dipping into the panel
    line({62, 0}, {94, 0});
    arc({94, 6}, 6, 270, 90);
    line({100, 6}, {100, 59});
    arc({94, 59}, 6, 0, 90);
    line({94, 65}, {6, 65});
    arc({6, 59}, 6, 90, 90);
    line({0, 59}, {0, 6});
    arc({6, 6}, 6, 180, 90);

    // Holes every 4 mm, down the left side, along the bottom, up the right side.
    std::vector<std::pair<TPointF, float>> holes;
    // Gives 13 holes for y from 9 to 57, then 24 along the bottom and 13 up the right side, 50 in
    // all. Whole numbers are exact in a float, so the <= tests do reach the last hole. The
    // rotation is the direction of travel: 90 down, 0 to the right, 270 up.
    for (float y = 9; y <= 57; y += 4) holes.push_back({{4, y}, 90.0f});
    // The corner hole (4, 61) lies 4 mm below the last left one at (4, 57), and (96, 61) lies 4 mm
    // below the first right one, so the pitch holds round both corners and no hole is doubled.
    for (float x = 4; x <= 96; x += 4) holes.push_back({{x, 61}, 0.0f});
    for (float y = 57; y >= 9; y -= 4) holes.push_back({{96, y}, 270.0f});
    TKV_Path* previous = nullptr;
    for (const auto& [centre, rotation] : holes) {
        auto h = std::make_unique<TKV_Path>(36, kOutlineColour, 1.0f, TStrokeDash::Solid, doc.getNextID());
        h->createStichPath(centre, false, iron, rotation, 0);
        // Neighbours are joined both ways by ID, not by pointer. The row is open: the first hole
        // gets no previous ID here and the last gets no next one.
        if (previous) {
            previous->FNextStitchID = h->FID;
            h->FPrevStitchID = previous->FID;
        }
        // Has to come before the move, which leaves h empty. The shape itself stays at the same
        // address when its ownership passes to doc, so the pointer still serves in the next round.
        previous = h.get();
        doc.add(std::move(h), stitchLayer);
    }
    doc.clearPrintPagesInfo();
}

QStringList entryNames(const QByteArray& archive) {
    QStringList names;
    // An archive that can't be listed gives an empty list, so the comparison in the test fails
    // instead of the loop. value_or returns the vector by value, and the loop keeps that value
    // alive while it runs.
    for (const zipbase64::TEntryInfo& e : zipbase64::listEntries(archive).value_or(std::vector<zipbase64::TEntryInfo>{}))
        names << e.Name;
    return names;
}

// All that readProjectFile needs for one project. Make a new one for each file, so nothing read
// earlier can add to the counts.
struct Reader {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TIntersections intersections;
    TPrickingIronGroupList irons;
    TProjectReadContext context;
    Reader() {
        addBuiltInPrickingIrons(irons, QStringLiteral("en"), false);
        // The context only points at the irons of this same object, so a copied Reader would still
        // refer to the irons of the first.
        context.PrickingIronGroups = &irons;
    }
};

int countOfType(const TShapeList& doc, const QString& type) {
    int n = 0;
    // The comparison counts as 0 or 1.
    for (const TKV_Path* s : doc) n += s->FShapeType == type;
    return n;
}

} // namespace

TEST(DemoProjects, TheCompiledArchiveHoldsTheDemoFolderAndItsTwoProjects) {
    const QByteArray archive = demoProjectsArchive();
    ASSERT_FALSE(archive.isEmpty());
    // Compares the order as well as the names, and the folder has an entry of its own in front of
    // the files.
    EXPECT_EQ(entryNames(archive), QStringList({"demo/", "demo/demo_2.0.8_en.kvc", "demo/demo_2.0.8_ja.kvc"}));
}

// Only the exact code "ja" selects the Japanese project. An unknown language, an empty code and
// the upper-case "JA" all fall back to English.
TEST(DemoProjects, FileNameFollowsTheInterfaceLanguage) {
    const struct {
        const char* lang;
        const char* file;
    } cases[] = {{"ja", "/data/demo/demo_2.0.8_ja.kvc"},
                 {"en", "/data/demo/demo_2.0.8_en.kvc"},
                 {"de", "/data/demo/demo_2.0.8_en.kvc"},
                 {"", "/data/demo/demo_2.0.8_en.kvc"},
                 {"JA", "/data/demo/demo_2.0.8_en.kvc"}};
    for (const auto& c : cases)
        EXPECT_EQ(demoProjectFilePath("/data", c.lang), c.file) << c.lang;
}

// A name must begin with "demo/", slash included, which is why "demo" and "demonstration/x.kvc"
// are refused. Steps upwards, absolute paths and drive letters are refused too, since they could
// reach other files of the data folder, such as kv_options.ini.
TEST(DemoProjects, OnlyNamesInsideTheDemoFolderMayBeUnpacked) {
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {{"demo/", true},
                 {"demo/demo_2.0.8_en.kvc", true},
                 {"demo/sub/file.kvc", true},
                 {"demo", false},
                 {"demonstration/x.kvc", false},
                 {"kv_options.ini", false},
                 {"repository/repository_index.txt", false},
                 {"demo/../kv_options.ini", false},
                 {"../demo/x.kvc", false},
                 {"/demo/x.kvc", false},
                 {"C:demo/x.kvc", false}};
    for (const auto& c : cases) EXPECT_EQ(isDemoArchiveEntryName(c.name), c.allowed) << c.name;
}

TEST(DemoProjects, AnArchiveWithAnEntryOutsideTheDemoFolderWritesNothing) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QByteArray archive = zipbase64::zipOneEntry(QStringLiteral("kv_options.ini"), "[General]\n");
    ASSERT_FALSE(archive.isEmpty());
    EXPECT_THROW(unzipDemoProjectsTo(data.path(), QString::fromLatin1(archive.toBase64())), zipbase64::EZipError);
    // Folders are listed as well as files, so even an empty demo folder left behind would fail
    // here.
    EXPECT_TRUE(QDir(data.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Text that is no base64 ends in the same exception type as a refused entry, so a caller needs
    // only one handler.
    EXPECT_THROW(unzipDemoProjectsTo(data.path(), QStringLiteral("not base64 at all!")), zipbase64::EZipError);
}

TEST(DemoProjects, UnpackedProjectsReadAsTheCardHolderInBothLanguages) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QStringList paths = unzipDemoProjects(data.path());
    // One path for each entry of the archive, the folder included.
    EXPECT_EQ(paths.size(), 3);
    QString memos[2];
    int i = 0;
    for (const char* lang : {"en", "ja"}) {
        Reader r;
        const TProjectReadResult result = readProjectFile(demoProjectFilePath(data.path(), lang), r.doc, r.intersections, r.context);
        // Stops the test when a project doesn't load, as the counts below would then say nothing
        // about the sample.
        ASSERT_EQ(result.Status, TProjectReadStatus::Loaded) << lang << ": " << result.ErrorText.toStdString();
        EXPECT_EQ(countOfType(r.doc, "LINE"), 5) << lang;
        EXPECT_EQ(countOfType(r.doc, "ARC"), 5) << lang;
        EXPECT_EQ(countOfType(r.doc, "S_HOLE"), 50) << lang;
        EXPECT_EQ(r.doc.Layers().size(), 2u) << lang;
        EXPECT_EQ(result.StandAloneIrons, 0) << lang << ": the holes find the built-in 4 mm diamond iron";
        // The loop reads English first, so memos[0] is the English text and memos[1] the Japanese.
        memos[i++] = r.doc.FMemo;
    }
    EXPECT_TRUE(memos[0].startsWith("Sample project"));
    EXPECT_TRUE(memos[1].contains(QString::fromUtf8("カードケース")));
}

// The one-off generator of the sample archive (see the top of this file).
TEST(DemoProjects, WriteTheSampleArchiveWhenAsked) {
    const char* target = std::getenv("KORVEL_WRITE_DEMO_ARCHIVE");
    // An empty value counts as not set.
    if (!target || !*target) GTEST_SKIP() << "set KORVEL_WRITE_DEMO_ARCHIVE to write the sample demo archive";

    TPrickingIronGroupList irons;
    addBuiltInPrickingIrons(irons, QStringLiteral("en"), false);
    const TPrickingIronGroup* diamond4 = findPrickingIronGroup(irons, QStringLiteral("D"), false, 4.0f);
    ASSERT_NE(diamond4, nullptr);

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    std::vector<std::string> files;  // zip_close reads them, so they live until then
    // Each language gets its own document, saved as a real project file and read back as bytes.
    // English comes first, and names[] below relies on that order.
    for (const auto& [name, texts] : {std::pair{kDemoProjectEnglish, kEnglish}, std::pair{kDemoProjectJapanese, kJapanese}}) {
        TShapeList doc(nullptr, QStringLiteral("en"));
        buildCardHolder(doc, texts, diamond4->FPrickingIron);
        TBackdropList none;
        const QString path = QDir(work.path()).filePath(QString::fromLatin1(name));
        ASSERT_TRUE(saveProjectFile(path, doc, none).Saved);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        files.push_back(f.readAll().toStdString());
    }

    int error = 0;
    // Truncating drops the entries of an archive already at the target, so a second run starts
    // from nothing.
    zip_t* za = zip_open(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(za, nullptr) << "libzip error " << error;
    const std::time_t now = std::time(nullptr);
    const zip_int64_t folder = zip_dir_add(za, "demo", ZIP_FL_ENC_UTF_8);
    ASSERT_GE(folder, 0);
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(folder), now, 0);
    const char* names[] = {"demo/demo_2.0.8_en.kvc", "demo/demo_2.0.8_ja.kvc"};
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The final 0 leaves the bytes with the files vector: libzip keeps the pointer and doesn't
        // copy. That is why all files are read before the first source is made; a later push_back
        // could move the strings.
        zip_source_t* src = zip_source_buffer(za, files[i].data(), files[i].size(), 0);
        const zip_int64_t index = zip_file_add(za, names[i], src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), now, 0);
    }
    // Only now does libzip read the buffers and write the target, so earlier success proves
    // nothing about the file on disk.
    ASSERT_EQ(zip_close(za), 0);
}
