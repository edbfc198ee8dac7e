// The project file: its layout, the round trip of everything it holds, and the
// repairs a load applies, read from the small projects under
// tests/data/projects (made by make_fixtures.py there).
#include "io/uProjectFile.h"

#include "ProjectReadSetup.h"

#include "common/TestSupport.h"
#include "editing/uDocumentRepairs.h"
#include "model/UKorvel_geometry.h"
#include "platform/JsonIO.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives the full path of a file under the projects folder of the test data.
QString fixture(const char* name) { return QString::fromStdString(testDataPath(std::string("projects/") + name)); }

// EXPECT_TRUE records a file that can't be opened but does not stop, so the caller then gets an
// empty array and its own comparison fails as well.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A document with everything a load needs: the built-in irons and the default palette.
struct Loader : iotest::ProjectReadSetup {
    // Reads into the document and intersection list this Loader owns, so a second load on the same
    // Loader has to replace what the first one left. The backdrops are not kept here: they come
    // back in the result, and the caller holds them.
    TProjectReadResult load(const QString& path) { return readProjectFile(path, doc, intersections, context); }
    // Lists ids in document order, not sorted, so a comparison with it checks the order of the
    // shapes as well as their numbers.
    std::vector<int> ids() const {
        std::vector<int> result;
        for (const TKV_Path* s : doc) result.push_back(s->FID);
        return result;
    }
};

// What a round trip must keep, as text: layers with their flags, shapes in
// order with id, type and layer, print areas, memo.
std::string summary(const TShapeList& doc, const TBackdropList& backdrops) {
    // Coordinates, colours and links are not part of this text. Two equal summaries therefore do
    // not prove two equal projects, and the round trip test compares the saved bytes as well.
    std::ostringstream s;
    s << "memo=" << doc.FMemo.toStdString() << "\nlayers:";
    for (int id : doc.Layers())
        s << ' ' << id << '/' << doc.GetLayerName(id).toStdString() << '/' << doc.GetlayerVisible(id)
          << doc.GetIsIndependentLayer(id);
    s << "\nshapes:";
    for (const TKV_Path* p : doc) s << ' ' << p->FID << ':' << p->FShapeType.toStdString() << '@' << p->FLayerID;
    s << "\nprint:";
    // The three print lists run in parallel and are read with the index of the first, so a
    // document must hold as many targets and scale places as offsets.
    for (std::size_t i = 0; i < doc.FPrintOffset.size(); ++i)
        s << " (" << doc.FPrintOffset[i].X << ',' << doc.FPrintOffset[i].Y << ',' << bool(doc.FPrintTarget[i]) << ','
          << doc.FPrintScalePos[i] << ')';
    s << "\nbackdrops:";
    for (const auto& b : backdrops)
        s << ' ' << b->FFullPath.toStdString() << '[' << b->FBitmap.width() << 'x' << b->FBitmap.height() << " at "
          << b->FLeftTop.X << ',' << b->FLeftTop.Y << " dpi " << b->FDpi << ']';
    return s.str();
}

} // namespace

// ---- Layout and round trip ---------------------------------------------------------------

TEST(ProjectFile, RoundTripKeepsEverythingAndSavesTheSameBytesAgain) {
    QTemporaryDir dir;
    Loader first;
    // The checks go in a chain: read the fixture, save it as a.kvc, read that into a second Loader
    // and save it as b.kvc. The first document must stay alive to the end, as the second is
    // compared with it.
    TProjectReadResult r1 = first.load(fixture("roundtrip.kvc"));
    ASSERT_EQ(r1.Status, TProjectReadStatus::Loaded) << r1.ErrorText.toStdString();
    EXPECT_EQ(r1.FileName, fixture("roundtrip.kvc"));
    EXPECT_TRUE(r1.Messages.empty());

    // What the fixture holds, read as it stands.
    EXPECT_EQ(first.doc.Layers(), (std::vector<int>{2, 0, 5}));
    EXPECT_EQ(first.doc.GetLayerName(0), QStringLiteral("Stitches \u00FC"));
    EXPECT_FALSE(first.doc.GetlayerVisible(0));
    EXPECT_TRUE(first.doc.GetIsIndependentLayer(0));
    EXPECT_FALSE(first.doc.GetIsIndependentLayer(5)); // no "indp"
    // The ids are not in rising order, so this also shows that the shapes keep the order of the
    // file and are not sorted by id.
    EXPECT_EQ(first.ids(), (std::vector<int>{4, 9, 3, 7, 11, 12}));
    EXPECT_EQ(first.doc.FMemo, QString::fromUtf8("Wallet \u00e9 / \u8d8a\u524d \U0001F600\nsecond line"));
    ASSERT_EQ(first.doc.FPrintOffset.size(), 2u);
    EXPECT_EQ(first.doc.FPrintOffset[1], TPointF(190.5f, -12.25f));
    EXPECT_FALSE(first.doc.FPrintTarget[1]);
    EXPECT_EQ(first.doc.FPrintScalePos[1], 3);
    ASSERT_EQ(r1.Backdrops.size(), 1u);
    EXPECT_EQ(r1.Backdrops[0]->FFullPath, QStringLiteral("wallet scan.png")); // the name part only
    EXPECT_EQ(r1.Backdrops[0]->FBitmap.size(), QSize(3, 2));
    // This is the last pixel of the 3 x 2 picture, so it comes out right only if the rows and
    // columns were decoded to the end.
    EXPECT_EQ(r1.Backdrops[0]->FBitmap.pixelColor(2, 1), QColor(200, 30, 10));
    EXPECT_EQ(r1.Backdrops[0]->getUndoBufferCount(), 1);
    // Holes found the built-in diamond 4 mm iron, shared with the toolbox.
    const TPrickingIronGroup* d4 = findPrickingIronGroup(first.irons, QStringLiteral("D"), false, 4.0f);
    ASSERT_NE(d4, nullptr);
    // Compares the pointers, not the values: the hole must hold the toolbox's own iron and not an
    // equal copy of it.
    EXPECT_EQ(first.doc.findShapeByID(11)->FPrickingIron, d4->FPrickingIron);
    EXPECT_EQ(first.doc.findShapeByID(11)->FPalletIndex, kPalletStitchingHole);

    const QString fileA = dir.filePath(QStringLiteral("a.kvc"));
    TProjectSaveResult saved = saveProjectFile(fileA, first.doc, r1.Backdrops);
    ASSERT_TRUE(saved.Saved) << saved.ErrorText.toStdString();
    const QByteArray a = readBytes(fileA);

    // Layout: byte-order mark, one line of pure ASCII, one line feed at the end.
    ASSERT_GE(a.size(), 4);
    EXPECT_TRUE(a.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(a.endsWith('\n'));
    EXPECT_EQ(a.count('\n'), 1);
    EXPECT_EQ(a.count('\r'), 0);
    // Starts after the three bytes of the byte-order mark, which are themselves beyond ASCII. The
    // cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
    // less than 0x80.
    EXPECT_TRUE(std::all_of(a.begin() + 3, a.end(), [](char c) { return (unsigned char)c < 0x80; }));
    EXPECT_TRUE(a.mid(3).startsWith(R"({"meta":{"file_type":"Korvel","version":"3.7.9","memo":"Wallet \u00E9 \/ )"));
    // Flags are stored as text, "-1" for true and "0" for false: this layer is hidden and
    // independent, as checked on the loaded document above.
    EXPECT_TRUE(a.contains(R"({"id":0,"chk":"0","nam":"Stitches \u00FC","indp":"-1"})"));
    EXPECT_TRUE(a.contains(R"("memo":"Wallet \u00E9 \/ \u8D8A\u524D \uD83D\uDE00\nsecond line")"));
    EXPECT_TRUE(a.contains(R"("printareas":[{"offset":[0.0,0.0],"target":true,"scalepos":0},)"
                           R"({"offset":[190.5,-12.25],"target":false,"scalepos":3}]})"));
    // A key that is absent gives -1. As the first entry it fails the test for being above 0, and
    // further on it breaks the rising order, so the one check covers both presence and order.
    const qsizetype keys[] = {a.indexOf("\"meta\""), a.indexOf("\"layers\""), a.indexOf("\"shapes\""),
                              a.indexOf("\"backdrops\""), a.indexOf("\"printareas\"")};
    EXPECT_TRUE(std::is_sorted(std::begin(keys), std::end(keys)) && keys[0] > 0);

    // Another program's JSON reader accepts it.
    if (QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        QProcess python;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Makes Python print UTF-8 whatever the locale of the machine, as the layer name it prints
        // holds a letter beyond ASCII. The script itself opens the file with utf-8-sig, which
        // drops the byte-order mark.
        env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
        python.setProcessEnvironment(env);
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8-sig')); "
                                     "print(len(d['shapes']), d['layers'][1]['nam'])"),
                      fileA});
        ASSERT_TRUE(python.waitForFinished(30000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        // Six shapes, and the name of the layer at index 1. That is layer 0, because the file
        // lists the layers as 2, 0, 5.
        EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("6 Stitches \u00FC"));
    }

    // Reading the saved file gives the same project, and saving it again the same bytes.
    Loader second;
    TProjectReadResult r2 = second.load(fileA);
    ASSERT_EQ(r2.Status, TProjectReadStatus::Loaded) << r2.ErrorText.toStdString();
    EXPECT_EQ(summary(second.doc, r2.Backdrops), summary(first.doc, r1.Backdrops));
    // The summary shows only the size of a bitmap, so the stored picture text is compared on its
    // own.
    EXPECT_EQ(r2.Backdrops[0]->FBase64ZippedBitmap, r1.Backdrops[0]->FBase64ZippedBitmap);
    const QString fileB = dir.filePath(QStringLiteral("b.kvc"));
    ASSERT_TRUE(saveProjectFile(fileB, second.doc, r2.Backdrops).Saved);
    EXPECT_EQ(readBytes(fileB), a);
    // The first save created b.kvc and this one writes over it, so replacing an existing file must
    // give the same bytes as making a new one.
    ASSERT_TRUE(saveProjectFile(fileB, second.doc, r2.Backdrops).Saved);
    EXPECT_EQ(readBytes(fileB), a);
}

TEST(ProjectFile, ABackdropMadeInTheProgramRoundTripsWithItsPicture) {
    QTemporaryDir dir;
    Loader source;
    // One plain line, so that the project holds a shape beside the backdrop.
    auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, source.doc.getNextID());
    s->drawLinePath({0, 0}, {10, 0});
    source.doc.add(std::move(s), 0);
    TBackdropList backdrops;
    auto b = std::make_unique<TBackdrop>();
    b->FBitmap = QImage(30, 20, QImage::Format_RGB32);
    b->FBitmap.fill(QColor(10, 120, 240));
    // At 150 dpi the 30 pixels across come to 30 / 150 * 25.4 = 5.08 mm, the width checked at the
    // end of the test.
    b->setDPI(150.0f);
    b->FLeftTop = {5.0f, -7.5f};
    b->FAngle = 12.5f;
    b->FFullPath = QStringLiteral("/tmp/pictures/bag.jpg");
    b->FRotationCenter = {1.0f, 2.0f};
    backdrops.push_back(std::move(b));

    const QString file = dir.filePath(QStringLiteral("p.kvc"));
    ASSERT_TRUE(saveProjectFile(file, source.doc, backdrops).Saved);
    // The file holds the whole path with its slashes escaped, while the read below gives back only
    // the name: "/tmp/pictures/bag.jpg" becomes "bag.jpg".
    EXPECT_TRUE(readBytes(file).contains(R"("fullpath":"\/tmp\/pictures\/bag.jpg")"));

    Loader target;
    TProjectReadResult r = target.load(file);
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded);
    ASSERT_EQ(r.Backdrops.size(), 1u);
    const TBackdrop& back = *r.Backdrops[0];
    EXPECT_EQ(back.FFullPath, QStringLiteral("bag.jpg"));
    EXPECT_EQ(back.FBitmap.size(), QSize(30, 20));
    // The corner pixel farthest from the origin. An exact match of the colour needs a lossless
    // store, which holds although the backdrop's path ends in .jpg.
    EXPECT_EQ(back.FBitmap.pixelColor(29, 19), QColor(10, 120, 240));
    EXPECT_EQ(back.FLeftTop, TPointF(5.0f, -7.5f));
    EXPECT_EQ(back.FAngle, 12.5f);
    EXPECT_EQ(back.FDpi, 150.0f);
    EXPECT_EQ(back.FRotationCenter, TPointF(1.0f, 2.0f));
    EXPECT_FLOAT_EQ(back.FWidth, 30.0f / 150.0f * 25.4f);
}

TEST(ProjectFile, AFailedSaveLeavesTheOldFileAndSaysSo) {
    QTemporaryDir dir;
    Loader l;
    TBackdropList none;
    // A file in a folder that does not exist can't be written.
    TProjectSaveResult r = saveProjectFile(dir.filePath(QStringLiteral("no/such/folder/p.kvc")), l.doc, none);
    EXPECT_FALSE(r.Saved);
    // The caller needs some text to show, so a failure without a reason would count as a fault
    // even though nothing was saved.
    EXPECT_FALSE(r.ErrorText.isEmpty());

    // A read-only folder keeps the old file as it was.
    const QString file = dir.filePath(QStringLiteral("old.kvc"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old project");
    }
    // Takes away the right to write in the folder, so that no file can be created in it. The right
    // to enter it stays, as the old file is read back below.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    // A user such as root can write in spite of the permissions. The probe finds that out by
    // trying, and the checks are then left out because the save would succeed.
    const bool writable = QFile(dir.filePath(QStringLiteral("probe"))).open(QIODevice::WriteOnly);
    if (!writable) {
        EXPECT_FALSE(saveProjectFile(file, l.doc, none).Saved);
        EXPECT_EQ(readBytes(file), QByteArray("old project"));
    }
    // Gives the right to write back, without which QTemporaryDir could not remove the folder's
    // files when the test ends.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(ProjectFile, AnEmptyDocumentWritesAllFiveKeys) {
    Loader l;
    // Brings the print pages to their default of a single area, which is the one entry expected
    // under "printareas".
    l.doc.clearPrintPagesInfo();
    TBackdropList none;
    // Compares the complete text, so a change in key order, number format, flag spelling or line
    // end shows up here. The one layer appears because a new document already holds layer 0.
    EXPECT_EQ(projectFileText(l.doc, none),
              "\xEF\xBB\xBF"
              R"({"meta":{"file_type":"Korvel","version":"3.7.9","memo":""},)"
              R"("layers":[{"id":0,"chk":"-1","nam":"Layer 1","indp":"0"}],"shapes":[],"backdrops":[],)"
              R"("printareas":[{"offset":[0.0,0.0],"target":true,"scalepos":0}]})"
              "\n");
}

// ---- Files that are not projects, and failures -------------------------------------------

TEST(ProjectFile, ATopLevelArrayIsNotAProjectAndLeavesAnEmptyUntitledDocument) {
    Loader l;
    ASSERT_EQ(l.load(fixture("duplicates.kvc")).Status, TProjectReadStatus::Loaded); // something to replace
    // The same Loader is used again on purpose: the shapes of the first project must be gone
    // although the second file gave nothing to put in their place.
    TProjectReadResult r = l.load(fixture("top_level_array.kvc"));
    EXPECT_EQ(r.Status, TProjectReadStatus::NotAProject);
    EXPECT_TRUE(r.FileName.isEmpty());
    EXPECT_EQ(l.doc.count(), 0);
    EXPECT_EQ(l.doc.Layers(), std::vector<int>{0});
    EXPECT_EQ(l.doc.FPrintOffset.size(), 1u);
    EXPECT_TRUE(l.intersections.isEmpty());
}

TEST(ProjectFile, TextThatIsNoJsonObjectIsNotAProject) {
    // The first four are no complete JSON: nothing, a lone byte-order mark, plain words and an
    // object that is cut short. The last three are valid JSON values but not objects, and must be
    // turned down the same way.
    const char* texts[] = {"", "\xEF\xBB\xBF", "not json", "{\"shapes\": [", "42", "\"text\"", "null"};
    for (const char* text : texts) {
        Loader l;
        // The path only names the source. The bytes are handed over directly, so no file of that
        // name has to exist.
        TProjectReadResult r = readProjectFromBytes(QByteArray(text), QStringLiteral("/tmp/x.kvc"), l.doc,
                                                    l.intersections, l.context);
        EXPECT_EQ(r.Status, TProjectReadStatus::NotAProject) << text;
        EXPECT_TRUE(r.FileName.isEmpty());
        EXPECT_EQ(l.doc.Layers(), std::vector<int>{0});
    }
}

// A record that cannot be read costs only itself: it is left out and named,
// everything after it is read, and the file is read as a project.
TEST(ProjectFile, AMissingRequiredKeyLeavesOutThatRecordAndReadsTheRest) {
    Loader l;
    TProjectReadResult r = l.load(fixture("missing_key.kvc"));
    EXPECT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    EXPECT_FALSE(r.FileName.isEmpty());
    // An ASSERT, since the lines after it take the first entry of the list.
    ASSERT_EQ(r.SkippedRecords.size(), 1);
    // Records are counted from 0 in these messages, so this is the third one. The text after the
    // colon must also name the key that was not there.
    EXPECT_TRUE(r.SkippedRecords.first().startsWith("shape 2: ")) << r.SkippedRecords.first().toStdString();
    EXPECT_NE(r.SkippedRecords.first().indexOf(QStringLiteral("sp")), -1) << r.SkippedRecords.first().toStdString();
    // The repeated 5 got the next id after the largest read, the record after the damaged one is there.
    EXPECT_EQ(l.ids(), (std::vector<int>{5, 6, 3}));
    EXPECT_EQ(l.doc.Layers(), std::vector<int>{0});
}

TEST(ProjectFile, AFileThatCantBeReadFails) {
    QTemporaryDir dir;
    Loader l;
    // A file that can't be read is Failed, which is kept apart from NotAProject, the answer for
    // bytes that were read but make no project.
    EXPECT_EQ(l.load(dir.filePath(QStringLiteral("absent.kvc"))).Status, TProjectReadStatus::Failed);
    TProjectReadResult r = l.load(dir.path()); // a folder
    EXPECT_EQ(r.Status, TProjectReadStatus::Failed);
    EXPECT_TRUE(r.FileName.isEmpty());
    EXPECT_EQ(l.doc.Layers(), std::vector<int>{0});
}

// A layer list that repeats an id: the repeat gets a new id after every id in
// use, keeps its name and flags, and the shapes on that id stay with the first.
TEST(ProjectFile, ARepeatedLayerIdGetsANewOne) {
    Loader l;
    // Ids 1, 1 and 4: the largest is 4, so the second 1 becomes 5. The list expected below also
    // has it at the end, after 4, although it stood between the two in the file.
    const QByteArray text = R"({"layers":[{"id":1,"nam":"a","chk":"-1"},{"id":1,"nam":"b","chk":"0","indp":"-1"},)"
                            R"({"id":4,"nam":"c","chk":"-1"}]})";
    TProjectReadResult r = readProjectFromBytes(text, QStringLiteral("/tmp/x.kvc"), l.doc, l.intersections, l.context);
    EXPECT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    EXPECT_TRUE(r.SkippedRecords.isEmpty());
    EXPECT_EQ(r.LayersRenumbered, 1);
    EXPECT_EQ(l.doc.Layers(), (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(l.doc.GetLayerName(1), "a");
    EXPECT_EQ(l.doc.GetLayerName(5), "b");
    // The flags show that the renumbered layer is the second record, which was hidden and
    // independent, and not the first.
    EXPECT_FALSE(l.doc.GetlayerVisible(5));
    EXPECT_TRUE(l.doc.GetIsIndependentLayer(5));
}

TEST(ProjectFile, ElementsThatAreNoObjectsAreLeftOutInAControlledWay) {
    // The first three put a number, a string and an array where an object belongs. The last is an
    // object, but its offset has one number in place of two. In each text one record is at fault,
    // so one is expected in SkippedRecords.
    const char* texts[] = {R"({"layers":[3]})", R"({"shapes":["x"]})", R"({"printareas":[[0,0]]})",
                           R"({"printareas":[{"offset":[1],"target":true,"scalepos":0}]})"};
    for (const char* text : texts) {
        Loader l;
        TProjectReadResult r = readProjectFromBytes(text, QStringLiteral("/tmp/x.kvc"), l.doc, l.intersections, l.context);
        EXPECT_EQ(r.Status, TProjectReadStatus::Loaded) << text;
        EXPECT_EQ(r.SkippedRecords.size(), 1) << text;
        EXPECT_FALSE(l.doc.Layers().empty()) << text;
        EXPECT_EQ(l.doc.FPrintOffset.size(), 1u) << text; // the default area stays
    }
}

// Ids and layer numbers beyond the integer range (another program's
// numbering) are renumbered like those at the top of it: links follow, the
// layer keeps its place, name and shapes.
TEST(ProjectFile, IdsBeyondTheIntegerRangeAreRenumberedWithTheirLinks) {
    Loader l;
    // The numbers are chosen just past the limits: 2147483648 is one more than the largest 32-bit
    // integer, and 4294967297 is 2 to the power of 32 plus 1. The links and the shapes' layer use
    // the same large numbers, so they can be followed to the new ones.
    const QByteArray text =
        R"({"layers":[{"id":0,"nam":"Outline","chk":"-1"},{"id":"4294967297","nam":"Stitching","chk":"-1"}],"shapes":[)"
        R"({"id":"2147483648","type":"S_HOLE","sp":[0,0],"ep":[0,0],"ct":[0,0],"w":"1","h":"1","color":"White",)"
        R"("dash":"Solid","path":"M0,0 L1,0 L1,1 Z","rt":"0","st":"D","inv":"0","bz1":[0,0],"bz2":[0,0],"thk":"1",)"
        R"("la":"0","lb":"0","iv":"0","ih":"0","sta":"0","swa":"0","NextStId":"9999999999","layer":"4294967297"},)"
        R"({"id":"9999999999","type":"S_HOLE","sp":[4,0],"ep":[4,0],"ct":[4,0],"w":"1","h":"1","color":"White",)"
        R"("dash":"Solid","path":"M4,0 L5,0 L5,1 Z","rt":"0","st":"D","inv":"0","bz1":[0,0],"bz2":[0,0],"thk":"1",)"
        R"("la":"0","lb":"0","iv":"0","ih":"0","sta":"0","swa":"0","PrevStId":"2147483648","layer":"4294967297",)"
        R"("gid":"-99999999999"}]})";
    TProjectReadResult r = readProjectFromBytes(text, QStringLiteral("/tmp/x.kvc"), l.doc, l.intersections, l.context);
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    EXPECT_TRUE(r.SkippedRecords.isEmpty()) << r.SkippedRecords.join("|").toStdString();
    EXPECT_EQ(r.ShapeIdsTooLarge, 2);
    // This count is what tells a renumbering from a number cut to 32 bits: 4294967297 cut that way
    // would give 1 too, the same id that is free after layer 0.
    EXPECT_EQ(r.LayersRenumbered, 1);
    EXPECT_EQ(l.ids(), (std::vector<int>{1, 2}));
    EXPECT_EQ(l.doc.Layers(), (std::vector<int>{0, 1}));
    EXPECT_EQ(l.doc.GetLayerName(1), "Stitching");
    const TKV_Path& first = *l.doc.items(0);
    const TKV_Path& second = *l.doc.items(1);
    EXPECT_EQ(first.FLayerID, 1);
    EXPECT_EQ(second.FLayerID, 1);
    EXPECT_EQ(first.FNextStitchID, 2) << "the link follows its hole";
    // The link back is followed as well: the old 2147483648 became shape 1. Both directions have
    // to be mapped, or the seam would hold in one direction only.
    EXPECT_EQ(second.FPrevStitchID, 1);
    // A negative group id is none: the program numbers groups from 1.
    EXPECT_EQ(second.FGroupID, 0);
}

// ---- Defaults for what a file leaves out ---------------------------------------------------

TEST(ProjectFile, MissingLayersAndPrintAreasGetTheirDefaults) {
    Loader l;
    // No byte-order mark, CR LF line ends, no "meta", "layers" or "printareas".
    TProjectReadResult r = l.load(fixture("minimal.kvc"));
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    EXPECT_TRUE(l.doc.FMemo.isEmpty());
    // Layer 3 comes from the shapes that name it, as the file lists no layers, and layer 0 is
    // there in any case.
    EXPECT_EQ(l.doc.Layers(), (std::vector<int>{0, 3}));
    EXPECT_EQ(l.doc.GetLayerName(0), QStringLiteral("Layer 1"));
    // A default name counts from 1 while ids count from 0, so layer 3 is called "Layer 4".
    EXPECT_EQ(l.doc.GetLayerName(3), QStringLiteral("Layer 4"));
    EXPECT_TRUE(l.doc.GetlayerVisible(3));
    ASSERT_EQ(l.doc.FPrintOffset.size(), 1u);
    EXPECT_EQ(l.doc.FPrintOffset[0], TPointF(0.0f, 0.0f));
    EXPECT_TRUE(l.doc.FPrintTarget[0]);
    EXPECT_EQ(l.doc.FPrintScalePos[0], 0);
}

TEST(ProjectFile, AnEmptyPrintAreaListGivesTheDefaultArea) {
    Loader l;
    // Here the key is present but its list is empty, unlike the test above where the key is
    // absent. Both must end with one area, since the three print lists may not be left empty.
    TProjectReadResult r = readProjectFromBytes(R"({"printareas":[]})", QStringLiteral("/tmp/x.kvc"), l.doc,
                                                l.intersections, l.context);
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded);
    EXPECT_EQ(l.doc.FPrintOffset.size(), 1u);
    EXPECT_EQ(l.doc.FPrintScalePos, std::vector<int>{0});
}

TEST(ProjectFile, AFileWithoutByteOrderMarkReadsTheSame) {
    QTemporaryDir dir;
    QByteArray bytes = readBytes(fixture("duplicate_ids.kvc"));
    // Makes sure that the fixture does start with the mark, as otherwise mid(3) would cut into the
    // JSON itself and the comparison would mean nothing.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString plain = dir.filePath(QStringLiteral("plain.kvc"));
    {
        // The inner block closes the file, and so writes out its buffer, before the Loader reads
        // it.
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.mid(3));
    }
    Loader withMark, without;
    withMark.load(fixture("duplicate_ids.kvc"));
    without.load(plain);
    // Both summaries get the same empty list, so only the documents are compared.
    TBackdropList none;
    EXPECT_EQ(summary(without.doc, none), summary(withMark.doc, none));
}

// ---- Repairs of a load ---------------------------------------------------------------------

TEST(ProjectFileRepairs, RepeatedAndNegativeIdsGetNewIdsAfterTheHighest) {
    Loader l;
    TProjectReadResult r = l.load(fixture("duplicate_ids.kvc"));
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded);
    // 5 keeps its id; the second 5 and the -1 follow the highest id (7) in the order met.
    EXPECT_EQ(l.ids(), (std::vector<int>{5, 8, 9, 7}));
    EXPECT_EQ(r.ShapesRenumbered, 2);
    // The counter stands at the last id given out, so that an id taken after the load can't meet
    // one already in use.
    EXPECT_EQ(l.doc.FLastID, 9);
}

TEST(ProjectFileRepairs, ZeroLengthLinesAreLeftOut) {
    Loader l;
    TProjectReadResult r = l.load(fixture("zero_length_line.kvc"));
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded);
    EXPECT_EQ(l.ids(), (std::vector<int>{2, 3}));
    // The count lets the caller report what was left out; the shapes around the dropped line keep
    // their ids 2 and 3.
    EXPECT_EQ(r.LinesDropped, 1);
}

TEST(ProjectFileRepairs, LinesAreReadWithTheirEndsRoundedToATenThousandth) {
    Loader l;
    // At four decimals 1.00004 becomes 1.0 and 2.00006 becomes 2.0001, one coordinate rounding
    // down and the other up. The path text says M1,2 on purpose, which differs from the rounded
    // start.
    const QByteArray text = R"({"shapes":[{"id":"1","type":"LINE","sp":[1.00004,2.00006],"ep":[3,4],"ct":[0,0],)"
                            R"("w":"0","h":"0","color":"Black","dash":"Solid","path":"M1,2 L3,4","rt":"0","st":"",)"
                            R"("inv":"0","bz1":[0,0],"bz2":[0,0],"thk":"1","la":"0","lb":"0","iv":"0","ih":"0",)"
                            R"("sta":"0","swa":"0","fang":"-1"}]})";
    ASSERT_EQ(readProjectFromBytes(text, QString(), l.doc, l.intersections, l.context).Status,
              TProjectReadStatus::Loaded);
    const TKV_Path& line = *l.doc[0];
    EXPECT_FLOAT_EQ(line.FStartPt.X, 1.0f);
    EXPECT_FLOAT_EQ(line.FStartPt.Y, 2.0001f);
    EXPECT_TRUE(line.FIsFreeAngle);
    // The outline is made again from the rounded ends: its first point is at 2.0001, where the
    // stored path has 2. Ends and outline would otherwise disagree by a small step.
    EXPECT_EQ(line.FData.point(0), TPointF(1.0f, 2.0001f));
}

TEST(ProjectFileRepairs, AFarOffHoleBecomesASquareAtTheOrigin) {
    Loader l;
    TProjectReadResult r = l.load(fixture("far_off_hole.kvc"));
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded);
    EXPECT_EQ(r.HolesMovedToOrigin, 1);
    const TKV_Path& far = *l.doc.findShapeByID(1);
    EXPECT_EQ(far.FCenter, TPointF(0.0f, 0.0f));
    EXPECT_EQ(far.FStartPt, TPointF(0.0f, 0.0f));
    EXPECT_EQ(far.FPalletIndex, kPalletStitchingHole);
    // The whole outline is replaced by a square of 10 x 10 with a corner at the origin, so nothing
    // of the far coordinates stays behind in the path.
    EXPECT_EQ(far.FData.toSvgText(), "M0,0 L10,0 L10,10 L0,10 Z ");
    // The second hole lies at an ordinary place and must not be touched by the repair of the
    // first.
    EXPECT_EQ(l.doc.findShapeByID(2)->FCenter, TPointF(20.0f, 5.0f));
}

TEST(ProjectFileRepairs, HolesFindTheirIronByLetterAndPitchOrGetAStandAloneOne) {
    Loader l;
    TProjectReadResult r = l.load(fixture("unknown_irons.kvc"));
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    // The helper uses the group it finds without a test for null, so it may be asked only for a
    // letter that the toolbox has. D is one, as the round trip test shows.
    const auto group = [&](const char* letter, float pitch) {
        return findPrickingIronGroup(l.irons, QString::fromLatin1(letter), false, pitch)->FPrickingIron;
    };
    // A letter the toolbox lacks: a stand-alone iron named by its pitch.
    const auto& unknown = l.doc.findShapeByID(1)->FPrickingIron;
    ASSERT_NE(unknown, nullptr);
    // The pitch is a float, and 3.38 has no exact value in binary. Widened to double and printed
    // with 15 digits it reads 3.38000011444092, while an exact 4 prints as plain 4 in the name
    // further down.
    EXPECT_EQ(unknown->FName, QStringLiteral("Unknown 3.38000011444092mm"));
    EXPECT_EQ(unknown->FBladeType, QStringLiteral("X"));
    EXPECT_EQ(unknown->FPitch, 3.38f);
    EXPECT_EQ(unknown->FWidth, 1.0f); // the other values stay the defaults
    // The stand-alone iron belongs to the hole alone and must not be added to the toolbox.
    for (const auto& g : l.irons) EXPECT_NE(g->FPrickingIron, unknown);
    // Letter and exact pitch; letter with another pitch takes the first group of that letter.
    EXPECT_EQ(l.doc.findShapeByID(2)->FPrickingIron, group("D", 3.38f));
    EXPECT_EQ(l.doc.findShapeByID(3)->FPrickingIron, group("D", 3.0f));
    // The letter's case counts.
    EXPECT_EQ(l.doc.findShapeByID(4)->FPrickingIron->FName, QStringLiteral("Unknown 4mm"));
    // No "pr", no iron.
    EXPECT_EQ(l.doc.findShapeByID(5)->FPrickingIron, nullptr);
    // Holes 1 and 4 each got one. Hole 3 took an iron of another pitch from the toolbox and hole 5
    // has none, so neither of them counts.
    EXPECT_EQ(r.StandAloneIrons, 2);
}

TEST(ProjectFileRepairs, StitchLinksToMissingHolesAreRepaired) {
    Loader l;
    ASSERT_EQ(l.load(fixture("stitch_links.kvc")).Status, TProjectReadStatus::Loaded);
    struct Links {
        int id, prev, next;
    };
    // The repaired links must form one unbroken chain, 1 to 2 to 3 to 4, with -1 at both ends for
    // no neighbour. Each link is checked from both sides, as a seam can be walked either way.
    const Links expected[] = {{1, -1, 2}, {2, 1, 3}, {3, 2, 4}, {4, 3, -1}};
    for (const Links& e : expected) {
        const TKV_Path* h = l.doc.findShapeByID(e.id);
        EXPECT_EQ(h->FPrevStitchID, e.prev) << e.id;
        EXPECT_EQ(h->FNextStitchID, e.next) << e.id;
    }
}

TEST(ProjectFileRepairs, AnOvalBecomesFourBeziersInItsOwnLayerStyleAndRotation) {
    Loader l;
    TProjectReadResult r = l.load(fixture("ellipse.kvc"));
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    // The file has two ellipses, but the near circle is left as it is, so one conversion is
    // counted.
    EXPECT_EQ(r.EllipsesConverted, 1);
    // The holes keep ids 10 and 11 and their link; the curves come after the
    // highest id the file uses (the oval's group id 21).
    EXPECT_EQ(l.ids(), (std::vector<int>{22, 23, 24, 25, 4, 10, 11}));
    EXPECT_EQ(l.doc.findShapeByID(11)->FPrevStitchID, 10);
    EXPECT_EQ(l.doc.findShapeByID(10)->FNextStitchID, 11);
    // Width 10.005 against 10 is a circle: it stays an ellipse.
    EXPECT_EQ(l.doc.findShapeByID(4)->FShapeType, ShapeTypes::Ellipse);

    // Turned by 90 degrees, the oval of 20 x 10 about (50, 50) spans 10 across and 20 down.
    for (int id = 22; id <= 25; ++id) {
        const TKV_Path& b = *l.doc.findShapeByID(id);
        EXPECT_EQ(b.FShapeType, ShapeTypes::Bezier);
        EXPECT_EQ(b.FLayerID, 2);
        EXPECT_EQ(b.FPalletIndex, 4);
        EXPECT_EQ(b.FColor, 0xFFFF0000u);
        EXPECT_EQ(b.FDash, TStrokeDash::Dash);
        EXPECT_EQ(b.FThickness, 0.75f);
        EXPECT_EQ(b.FGroupID, 21);
        // Takes 21 points on each curve, with t going from 0 to 1 in steps of 0.05, so both ends
        // are included.
        for (int k = 0; k <= 20; ++k) {
            // Every point of the curve lies on the turned ellipse ((x-50)/5)^2 + ((y-50)/10)^2 = 1;
            // the cubic quarter deviates by at most 0.03 % of the radius.
            const TPointF p = b.calcShapeBezierPoint(k / 20.0f);
            // Dividing by the half axes, 5 across and 10 down after the turn, maps the ellipse to
            // a circle of radius 1. The distance from the centre is then 1 for each point on it,
            // and the error reads directly as a share of the radius.
            const double e = std::hypot((p.X - 50.0) / 5.0, (p.Y - 50.0) / 10.0);
            EXPECT_NEAR(e, 1.0, 3e-4) << id << " t=" << k;
        }
    }
    // The last curve ends exactly where the first begins, so the outline is closed with no gap
    // from rounding.
    EXPECT_EQ(l.doc.findShapeByID(22)->FStartPt, l.doc.findShapeByID(25)->FEndPt);
}

TEST(ProjectFileRepairs, DuplicatesAreCountedAfterTheLoadAndDeletedOnRequest) {
    Loader l;
    // The load itself leaves duplicates alone: all five shapes are still there when the count
    // starts.
    ASSERT_EQ(l.load(fixture("duplicates.kvc")).Status, TProjectReadStatus::Loaded);
    // Lines 2 and 4 (reversed) repeat line 1 on layer 0; line 3 is on layer 1.
    EXPECT_EQ(deleteDuplicateShapes(l.doc, l.intersections, true), 2);
    // With true the call only counts: it reports two duplicates and the document keeps its five
    // shapes. The same call with false deletes them.
    EXPECT_EQ(l.doc.count(), 5);
    EXPECT_EQ(deleteDuplicateShapes(l.doc, l.intersections, false), 2);
    EXPECT_EQ(l.ids(), (std::vector<int>{1, 3, 5}));
    // Intersection records point at shapes. One that still named a deleted shape would hold a
    // dangling pointer, so both ends of each record left must be found in the document.
    for (const TIntersection* i : l.intersections) {
        EXPECT_NE(l.doc.indexOf(i->FPath1), -1);
        EXPECT_NE(l.doc.indexOf(i->FPath2), -1);
    }
}

TEST(ProjectFileRepairs, IntersectionsAreComputedAsShapesComeIn) {
    Loader l;
    ASSERT_EQ(l.load(fixture("roundtrip.kvc")).Status, TProjectReadStatus::Loaded);
    // The outline's lines meet end to end and the curve closes on both.
    EXPECT_GE(l.intersections.count(), 2);
    const TKV_Path* first = l.doc.findShapeByID(4);
    const TKV_Path* second = l.doc.findShapeByID(9);
    // A record may name the two shapes in either order, as the order depends on which of them was
    // added later, so both orders are accepted.
    const bool found = std::any_of(l.intersections.begin(), l.intersections.end(), [&](const TIntersection* i) {
        return (i->FPath1 == first && i->FPath2 == second) || (i->FPath1 == second && i->FPath2 == first);
    });
    EXPECT_TRUE(found);
}

// ---- Backdrop records ----------------------------------------------------------------------

TEST(ProjectFileBackdrops, BadRecordsAreSkippedAndTheOthersLoad) {
    Loader l;
    TProjectReadResult r = l.load(fixture("backdrops.kvc"));
    // Bad records do not change the status. They show up only as messages, which are checked at
    // the end of the test.
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    EXPECT_EQ(l.doc.count(), 1);
    ASSERT_EQ(r.Backdrops.size(), 3u);
    // The Windows path gives its file name.
    EXPECT_EQ(r.Backdrops[0]->FFullPath, QStringLiteral("first.png"));
    EXPECT_EQ(r.Backdrops[0]->FBitmap.size(), QSize(4, 4));
    // Two entries: kept with its place and size, no picture.
    EXPECT_EQ(r.Backdrops[1]->FFullPath, QStringLiteral("two.png"));
    EXPECT_TRUE(r.Backdrops[1]->FBitmap.isNull());
    // Place and size come from the record and not from a bitmap, so they can be checked here
    // although there is no picture.
    EXPECT_EQ(r.Backdrops[1]->FWidth, 12.0f);
    EXPECT_EQ(r.Backdrops[1]->FLeftTop, TPointF(10.0f, 20.0f));
    // Without "rotc" the pivot is the centre of the stored size.
    EXPECT_EQ(r.Backdrops[2]->FRotationCenter, TPointF(15.0f, 5.0f));

    // An ASSERT, because both entries are taken by index below. The messages come in the order of
    // the records.
    ASSERT_EQ(r.Messages.size(), 2u);
    // The two messages differ in kind: the first carries finished text and no key, the second a
    // key with the path as its text.
    EXPECT_TRUE(r.Messages[0].Key.isEmpty());
    EXPECT_NE(r.Messages[0].Text.indexOf(QStringLiteral("3")), -1) << r.Messages[0].Text.toStdString();
    EXPECT_EQ(r.Messages[1].Key, QStringLiteral("FileNotFound"));
    // The picture was looked for beside the project too; the message names where.
    EXPECT_EQ(r.Messages[1].Text, fixture("missing_picture.png"));
}

TEST(ProjectFileBackdrops, APictureFileIsFoundBesideTheProjectAndGetsItsStoredPlacement) {
    QTemporaryDir dir;
    // The numbers agree with the record below: at 600 dpi 60 pixels are 2.54 mm and 30 pixels are
    // 1.27 mm, which are the stored "w" and "h".
    QImage picture(60, 30, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("leather.png")), "PNG"));
    // This path is never written. It is handed over with the bytes so that the read knows in which
    // folder to look for the picture.
    const QString project = dir.filePath(QStringLiteral("bag.kvc"));
    const QByteArray text = R"({"backdrops":[{"fullpath":"D:\\old\\place\\leather.png","topleft":[3,4],)"
                            R"("angle":"30.0","rotc":[1,1],"dpi":"600.0","w":"2.54","h":"1.27"}]})";
    Loader l;
    // Unlike any value in the record, so that the undo list can show that this placement was
    // applied first.
    l.context.FirstBackdropTopLeft = {-20.0f, -10.0f};
    TProjectReadResult r = readProjectFromBytes(text, project, l.doc, l.intersections, l.context);
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded);
    // The condition keeps the failure text from taking the first message when there is none.
    ASSERT_EQ(r.Backdrops.size(), 1u) << (r.Messages.empty() ? "" : r.Messages[0].Text.toStdString());
    const TBackdrop& b = *r.Backdrops[0];
    // The old Windows folder is gone from the path: only the file name was used, joined to the
    // project's folder.
    EXPECT_EQ(b.FFullPath, dir.filePath(QStringLiteral("leather.png")));
    EXPECT_EQ(b.FLeftTop, TPointF(3.0f, 4.0f));
    EXPECT_EQ(b.FAngle, 30.0f);
    EXPECT_EQ(b.FDpi, 600.0f);
    // First the default placement, then the stored one.
    ASSERT_EQ(b.getUndoBufferCount(), 2);
    EXPECT_EQ(b.FUndoList[0].LeftTop, TPointF(-20.0f, -10.0f));
    // A picture that has just been opened starts at 300 dpi; the stored 600 dpi comes only with
    // the second state.
    EXPECT_EQ(b.FUndoList[0].Dpi, 300.0f);
    EXPECT_EQ(b.FUndoList[1].LeftTop, TPointF(3.0f, 4.0f));
}

TEST(ProjectFileBackdrops, OnlyRegularPictureFilesAreOpened) {
    QTemporaryDir dir;
    const QString notPicture = dir.filePath(QStringLiteral("notes.png"));
    {
        QFile f(notPicture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain text, not a picture");
    }
    // Three ways to be no picture: text under a picture's file name, a folder, and a device that
    // never comes to an end when read. Reading the last one whole would hang the test.
    const QString names[] = {notPicture, dir.path(), QStringLiteral("/dev/zero")};
    for (const QString& name : names) {
        Loader l;
        // Each record is complete apart from its path, so the path alone can be the reason that no
        // backdrop comes in.
        TJson root = {{"backdrops", TJson::array({TJson{{"fullpath", name.toStdString()},
                                                          {"topleft", {0, 0}},
                                                          {"angle", "0"},
                                                          {"dpi", "300"},
                                                          {"w", "1"},
                                                          {"h", "1"}}})}};
        // The JSON is built as a value and then written out, so that quotes or slashes in the
        // temporary folder's path are escaped properly.
        const std::string text = jsonio::write(root);
        TProjectReadResult r = readProjectFromBytes(QByteArray::fromStdString(text), QString(), l.doc,
                                                    l.intersections, l.context);
        ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << name.toStdString();
        EXPECT_TRUE(r.Backdrops.empty()) << name.toStdString();
        EXPECT_EQ(r.Messages.size(), 1u) << name.toStdString();
    }
}

TEST(ProjectFileBackdrops, APdfTraceGoesToThePdfRouteWhenThereIsOne) {
    const QByteArray text = R"({"backdrops":[{"fullpath":"/x/plan.pdf","topleft":[7,8],"angle":"0","dpi":"72",)"
                            R"("w":"10","h":"10"}]})";
    Loader without;
    // With no PDF route set in the context, the record costs a message and gives no trace image,
    // though the rest of the read goes on.
    TProjectReadResult r1 = readProjectFromBytes(text, QString(), without.doc, without.intersections, without.context);
    EXPECT_TRUE(r1.Backdrops.empty());
    EXPECT_EQ(r1.Messages.size(), 1u);

    Loader with;
    QString asked;
    // Takes the place of the page dialog: it notes the path it was asked for and answers with two
    // pages, 20 units apart. The list it is given is empty, as this is the first backdrop of the
    // project.
    with.context.OpenPdfBackdrop = [&asked](const QString& path, const TBackdropList& existing) {
        asked = path;
        EXPECT_TRUE(existing.empty());
        TBackdropList pages;
        for (float x : {0.0f, 20.0f}) {
            auto b = std::make_unique<TBackdrop>();
            b->FLeftTop = {x, 0.0f};
            // Gives each page its first undo state. The placement from the record then adds a
            // second to the last page only, which is why the counts below are 1 and 2.
            b->addCurrentStateToUndo();
            pages.push_back(std::move(b));
        }
        return pages;
    };
    TProjectReadResult r2 = readProjectFromBytes(text, QString(), with.doc, with.intersections, with.context);
    EXPECT_EQ(asked, QStringLiteral("/x/plan.pdf"));
    // Every picked page comes in; the record's placement goes to the last.
    ASSERT_EQ(r2.Backdrops.size(), 2u);
    EXPECT_EQ(r2.Backdrops[0]->FLeftTop, TPointF(0.0f, 0.0f));
    EXPECT_EQ(r2.Backdrops[0]->getUndoBufferCount(), 1);
    EXPECT_EQ(r2.Backdrops[1]->FLeftTop, TPointF(7.0f, 8.0f));
    EXPECT_EQ(r2.Backdrops[1]->getUndoBufferCount(), 2);
}

// ---- Numbers that size ids, indices and counts ------------------------------------------------------

namespace {

// A small bag front: two edges, a corner arc, three linked holes on layer 1,
// a label on layer 2 and a mandala member; every record as the program writes it.
TJson bagFrontProject() {
    // The document is local, and only its JSON leaves this function. A test can then change one
    // field of a record that is otherwise just as the program writes it.
    TShapeList doc(nullptr, QStringLiteral("en"));
    // A new document already has layer 0 under its default name. It is removed and added again to
    // get the name "Outline" with the same id.
    doc.deleteLayer(0);
    doc.addLayer(0, QStringLiteral("Outline"), true);
    doc.addLayer(1, QStringLiteral("Stitching"), true);
    doc.addLayer(2, QStringLiteral("Labels"), true);
    // Each call takes the next id, so the shapes are numbered 1 to 7 in the order they are made,
    // which is also their order in the file. The tests below rely on this when they name ids.
    auto make = [&doc](int layer) {
        auto s = std::make_unique<TKV_Path>(3, 0xFF000000u, 1.0f, TStrokeDash::Solid, doc.getNextID());
        s->FLayerID = layer;
        return s;
    };
    auto edge = make(0);
    edge->drawLinePath({0, 0}, {80, 0});
    doc.add(std::move(edge), 0);
    auto corner = make(0);
    corner->drawArcPath({80, 10}, {10, 10}, {80, 0}, {90, 10}, 90);
    doc.add(std::move(corner), 0);
    auto side = make(0);
    side->drawLinePath({90, 10}, {90, 60});
    // The mandala id lies well above the shape ids. It is the largest id in the file, so a
    // replaced id has to follow 50 and not 7.
    side->FMandalaID = 50;
    side->FMandalaSectionID = 0;
    side->FNumMandalaSections = 6;
    doc.add(std::move(side), 0);
    auto iron = std::make_shared<TPrickingIron>();
    // Made here and not taken from a toolbox. The reader finds it again by its letter and pitch, D
    // and 4 mm.
    iron->FBladeType = QStringLiteral("D");
    iron->FPitch = 4.0f;
    for (int i = 0; i < 3; ++i) {
        auto h = make(1);
        h->createStichPath({10.0f + 4.0f * float(i), 4.0f}, false, iron, 0.0f, 0.0f);
        // The three holes are made one after another and have the ids 4, 5 and 6, so the
        // neighbours are found by taking or adding 1. The first has no previous hole and the last
        // no next one, both written as -1.
        h->FPrevStitchID = i > 0 ? h->FID - 1 : -1;
        h->FNextStitchID = i < 2 ? h->FID + 1 : -1;
        doc.add(std::move(h), 1);
    }
    auto label = make(2);
    label->FStartPt = {20, 30};
    label->drawTextPath(QStringLiteral("Bag front"), {20, 30}, 6.0f, 0.0f, QStringLiteral("Liberation Sans"), 0.0f,
                        1.0f);
    doc.add(std::move(label), 2);
    doc.clearPrintPagesInfo();
    TBackdropList none;
    return projectToJson(doc, none);
}

// Returns a reference into the project, so an assignment through it changes root itself. The index
// is the shape's place in the file from 0, not its id: the shape with id 5 is record 4.
TJson& record(TJson& root, int index) { return root["shapes"][std::size_t(index)]; }

// The largest 32-bit integer: a counter that went on from it would overflow at the next id.
constexpr int kTop = 2147483647;

} // namespace

TEST(ProjectFileBounds, EveryNumberThatSizesAnIdAnIndexOrACountIsBroughtIntoRange) {
    // Shapes of the bag front in file order: 0 edge, 1 corner, 2 side (mandala
    // member of mandala 50), 3-5 holes (ids 4, 5, 6, linked), 6 label; ids
    // 1 ... 7. New ids follow 50, the largest id read.
    struct Case {
        // Each case is a name for the failure text, a change made to the good project, and a check
        // of what the read made of it. The check gets the document through the Loader and the
        // repair counts through the result.
        const char* name;
        std::function<void(TJson&)> damage;
        std::function<void(const Loader&, const TProjectReadResult&)> check;
    } cases[] = {
        {"a shape id at the top of the range follows the highest id",
         [](TJson& r) { record(r, 0)["id"] = std::to_string(kTop); },
         [](const Loader& l, const TProjectReadResult& r) {
             // Only the first shape changes, from 1 to 51, and it keeps its place at the front
             // although its id is now the highest.
             EXPECT_EQ(l.ids(), (std::vector<int>{51, 2, 3, 4, 5, 6, 7}));
             EXPECT_EQ(r.ShapesRenumbered, 1);
         }},
        {"the largest id a file may keep stays",
         [](TJson& r) { record(r, 0)["id"] = std::to_string(kLargestReadId); },
         [](const Loader& l, const TProjectReadResult& r) {
             // The limit itself is still allowed; the next case goes one above it, so the two
             // together fix where the border lies.
             EXPECT_EQ(l.ids().front(), kLargestReadId);
             EXPECT_EQ(r.ShapesRenumbered, 0);
         }},
        {"one above it is replaced",
         [](TJson& r) { record(r, 6)["id"] = std::to_string(kLargestReadId + 1); },
         [](const Loader& l, const TProjectReadResult&) { EXPECT_EQ(l.ids().back(), 51); }},
        {"a hole with too large an id keeps its place in the seam",
         [](TJson& r) {
             // The hole and the links of both its neighbours get the same large number, as they
             // would in a file where the hole really had that id. A renumbering of the id alone
             // would cut the seam in two.
             record(r, 4)["id"] = std::to_string(kTop);
             record(r, 3)["NextStId"] = std::to_string(kTop);
             record(r, 5)["PrevStId"] = std::to_string(kTop);
         },
         [](const Loader& l, const TProjectReadResult&) {
             const TKV_Path* middle = l.doc.items(4);
             EXPECT_EQ(middle->FID, 51);
             EXPECT_EQ(l.doc.items(3)->FNextStitchID, 51);
             EXPECT_EQ(l.doc.items(5)->FPrevStitchID, 51);
             // The links that the middle hole holds itself named ordinary ids and must not change:
             // 4 before it and 6 after it.
             EXPECT_EQ(middle->FPrevStitchID, 4);
             EXPECT_EQ(middle->FNextStitchID, 6);
         }},
        {"a group id at the top is replaced, the same for the whole group",
         [](TJson& r) {
             record(r, 0)["gid"] = std::to_string(kTop);
             record(r, 1)["gid"] = std::to_string(kTop);
         },
         [](const Loader& l, const TProjectReadResult& r) {
             EXPECT_EQ(l.doc.items(0)->FGroupID, 51) << "after the mandala id 50, the largest read";
             // Two shapes with the same old group id must get the same new one, or the group would
             // fall apart. It counts as one group renumbered, not two.
             EXPECT_EQ(l.doc.items(1)->FGroupID, 51);
             EXPECT_EQ(r.GroupsRenumbered, 1);
         }},
        {"a mandala id at the top is replaced",
         [](TJson& r) { record(r, 2)["manid"] = std::to_string(kTop); },
         [](const Loader& l, const TProjectReadResult& r) {
             // The damage overwrote the 50, so the largest id left is 7, the label's, and the new
             // id is 8.
             EXPECT_EQ(l.doc.items(2)->FMandalaID, 8) << "no other mandala id is left to count";
             EXPECT_EQ(r.MandalasRenumbered, 1);
         }},
        {"the counter goes on above the mandala ids read",
         [](TJson&) {},
         [](const Loader& l, const TProjectReadResult&) { EXPECT_EQ(l.doc.FLastID, 50); }},
        {"a layer id at the top gets the next free one and keeps its name",
         [](TJson& r) {
             r["layers"][1]["id"] = kTop;
             // The three holes are moved to the same large number, so they have to follow their
             // layer to its new id. The layer list stores the id as a number, the shapes store it
             // as text.
             for (int i = 3; i < 6; ++i) record(r, i)["layer"] = std::to_string(kTop);
         },
         [](const Loader& l, const TProjectReadResult& r) {
             // The new id is 3, following the 2 that is in use, and not the 1 that the damage set
             // free. The layer stays in second place, so the drawing order does not change.
             EXPECT_EQ(l.doc.Layers(), (std::vector<int>{0, 3, 2}));
             EXPECT_EQ(l.doc.GetLayerName(3), QStringLiteral("Stitching"));
             EXPECT_EQ(l.doc.items(3)->FLayerID, 3);
             EXPECT_EQ(r.LayersRenumbered, 1);
         }},
        {"a shape on a negative layer gets a layer of its own",
         [](TJson& r) { record(r, 6)["layer"] = "-7"; },
         [](const Loader& l, const TProjectReadResult&) {
             EXPECT_EQ(l.doc.items(6)->FLayerID, 3);
             // The layer that is made for the shape goes to the end of the list and gets a default
             // name, "Layer 4" for id 3.
             EXPECT_EQ(l.doc.Layers(), (std::vector<int>{0, 1, 2, 3}));
             EXPECT_EQ(l.doc.GetLayerName(3), QStringLiteral("Layer 4"));
         }},
        {"a palette index beyond the table takes the entry of the shape's style",
         [](TJson& r) { record(r, 0)["plidx"] = std::to_string(kTop); },
         [](const Loader& l, const TProjectReadResult& r) {
             // Only the range is checked here. Which entry is chosen depends on the shape's style
             // and the palette.
             EXPECT_GE(l.doc.items(0)->FPalletIndex, 0);
             EXPECT_LT(l.doc.items(0)->FPalletIndex, kPalletCount);
             EXPECT_EQ(r.ValuesBounded, 1);
         }},
        {"a mandala of more sections than the tool makes becomes a plain shape",
         [](TJson& r) { record(r, 2)["nummndl"] = std::to_string(kTop); },
         [](const Loader& l, const TProjectReadResult&) {
             // An id of 0 means that the shape belongs to no mandala. Its geometry is kept, as the
             // count on the next line shows.
             EXPECT_EQ(l.doc.items(2)->FMandalaID, 0);
             EXPECT_EQ(l.doc.count(), 7) << "nothing is lost";
         }},
        {"an unknown scale-mark place becomes the first corner",
         [](TJson& r) { r["printareas"][0]["scalepos"] = kTop; },
         [](const Loader& l, const TProjectReadResult&) { EXPECT_EQ(l.doc.FPrintScalePos, std::vector<int>{0}); }},
        {"a text stored without its outline gets it",
         [](TJson& r) { record(r, 6)["path"] = ""; },
         [](const Loader& l, const TProjectReadResult& r) {
             // The text itself is still in the record, so the outline can be made again from it.
             EXPECT_FALSE(l.doc.items(6)->FData.isEmpty());
             EXPECT_EQ(r.TextOutlinesMade, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new project and a new Loader, so damage and repairs do not add
        // up from one case to the next.
        TJson root = bagFrontProject();
        c.damage(root);
        Loader l;
        const std::string text = jsonio::write(root);
        TProjectReadResult r = readProjectFromBytes(QByteArray(text.data(), qsizetype(text.size())),
                                                    QStringLiteral("/tmp/bag.kvc"), l.doc, l.intersections, l.context);
        // ASSERT leaves the whole test, so a case that does not load also keeps the later ones
        // from running; SCOPED_TRACE names the case in the failure.
        ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
        c.check(l, r);
        // Whatever was repaired, the next id is positive and a new layer's number too.
        EXPECT_GT(l.doc.getNextID(), 0);
        // Asking for layer -1 lets the document choose the number. The name is made from that
        // number, so a minus sign in it would give away a counter that had wrapped round.
        const int layer = l.doc.addLayer(-1, QString(), true);
        EXPECT_GT(layer, 0);
        EXPECT_FALSE(l.doc.GetLayerName(layer).contains('-'));
    }
}

TEST(ProjectFileBounds, RepairedIdsStayTheSameAtTheNextLoad) {
    TJson root = bagFrontProject();
    // Four kinds of damage at once: a shape id, a group id, a layer id, and a shape that lies on
    // that layer. They draw on the same numbers in use, so the repairs have to fit together.
    record(root, 0)["id"] = std::to_string(kTop);
    record(root, 2)["gid"] = std::to_string(kTop);
    root["layers"][2]["id"] = kTop;
    record(root, 6)["layer"] = std::to_string(kTop);
    const std::string text = jsonio::write(root);
    Loader first;
    ASSERT_EQ(readProjectFromBytes(QByteArray(text.data(), qsizetype(text.size())), QStringLiteral("/tmp/a.kvc"),
                                   first.doc, first.intersections, first.context)
                  .Status,
              TProjectReadStatus::Loaded);
    TBackdropList none;
    // This text is taken from the repaired document. Reading it must find nothing left to repair,
    // so the second text has to be the same byte for byte.
    const std::string saved = projectFileText(first.doc, none);
    Loader second;
    ASSERT_EQ(readProjectFromBytes(QByteArray(saved.data(), qsizetype(saved.size())), QStringLiteral("/tmp/b.kvc"),
                                   second.doc, second.intersections, second.context)
                  .Status,
              TProjectReadStatus::Loaded);
    TBackdropList none2;
    EXPECT_EQ(summary(second.doc, none2), summary(first.doc, none));
    // Goes further than the summary above, as the text also holds group ids, links and
    // coordinates.
    EXPECT_EQ(projectFileText(second.doc, none2), saved);
}

TEST(ProjectFileBackdrops, RecordsThatGaveNoTraceImageAreWrittenBackUnchanged) {
    Loader l;
    TProjectReadResult r = l.load(fixture("backdrops.kvc"));
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    // Makes sure that the fixture does have such records, because otherwise the loop below would
    // run over nothing and pass.
    ASSERT_FALSE(r.UnreadBackdropRecords.empty());
    // Parsed directly from the file, apart from the project reader, to have the records as they
    // stood before any repair.
    const TJson original = *jsonio::parse(readBytes(fixture("backdrops.kvc")).toStdString());
    const TJson written = projectToJson(l.doc, r.Backdrops, r.UnreadBackdropRecords);
    // Every record of the file is in the written list: the read ones as trace
    // images, the others as they stood.
    ASSERT_EQ(written["backdrops"].size(), original["backdrops"].size());
    for (const TJson& kept : r.UnreadBackdropRecords) {
        const auto& list = written["backdrops"];
        // Looked for in both lists: the first search shows that the record is written, the second
        // that it is equal to one in the file and was not altered on the way.
        EXPECT_NE(std::find(list.begin(), list.end(), kept), list.end()) << kept.dump();
        const auto& source = original["backdrops"];
        EXPECT_NE(std::find(source.begin(), source.end(), kept), source.end()) << kept.dump();
    }
    // The file's text, written record by record, holds them the same way.
    EXPECT_EQ(projectFileText(l.doc, r.Backdrops, r.UnreadBackdropRecords),
              jsonio::write(written, jsonio::WriteOptions::dataFile()));
}

// ---- The writer's text ------------------------------------------------------------------

namespace {

// A crafter's pattern piece drawn in code: an outline of lines, arcs and
// Beziers, circles, a dot, linked holes with their iron, a free path, a
// memo and a layer name with letters beyond ASCII and a slash, two print areas.
void drawPatternPiece(Loader& l) {
    TShapeList& doc = l.doc;
    doc.FMemo = QStringLiteral("Card holder / cut 2 \u00D7 veg-tan 1.2 mm \u2014 \U0001F45C");
    // In a new document these two become layers 1 and 2, the numbers used below. When the function
    // is called again on the same document it adds two more layers, but the shapes still go to 0,
    // 1 and 2.
    doc.addLayer(-1, QStringLiteral("N\u00E4hte/Stitching"), true);
    doc.addLayer(-1, QStringLiteral("hidden"), false);
    doc.SetIsIndependentLayer(2, true);
    auto add = [&](std::unique_ptr<TKV_Path> s, int layer) { doc.add(std::move(s), layer); };
    auto shape = [&] { return std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, doc.getNextID()); };
    // Starts at a tenth, which has no exact binary value, and at minus zero, so that the writer's
    // number format is tried on both.
    TPointF at{0.1f, -0.0f};
    for (int i = 0; i < 12; ++i) {
        // Goes 9.7 to the right each time, 3.3 down in value on even steps and 3.3 up on odd ones,
        // which makes a zigzag.
        const TPointF next{at.X + 9.7f, at.Y + (i % 2 ? 3.3f : -3.3f)};
        auto s = shape();
        // Lines, Beziers and arcs take turns, so the twelve steps give four of each, joined end to
        // end because at moves on to next.
        if (i % 3 == 0) s->drawLinePath(at, next);
        else if (i % 3 == 1) s->drawBezierPath(at, at + TPointF(1, 7), next + TPointF(-1, 7), next);
        else s->drawArcPath((at + next) / 2.0f, {5.0f, 5.0f}, at, next, -135.0f);
        s->FGroupID = 4;
        add(std::move(s), 0);
        at = next;
    }
    auto c = shape();
    c->drawEllipsePath({30, 20}, 6, 6);
    c->FDash = TStrokeDash::DashDot;
    add(std::move(c), 2);
    auto d = shape();
    d->drawDotPath({31, 21}, 0.45f);
    add(std::move(d), 0);
    auto f = shape();
    f->FData.fromSvgText("M1,1 L5,1 C6,2 7,3 8,8 Z", nullptr);
    f->FShapeType = ShapeTypes::Other;
    // Quotes and a backslash in a name must be escaped in the file and come back as they were.
    f->FName = QStringLiteral("rivet \"A\"\\x");
    add(std::move(f), 0);
    // Used without a test for null, so the Loader's toolbox must have the D iron of 4 mm. The
    // holes share this one iron.
    const auto iron = findPrickingIronGroup(l.irons, QStringLiteral("D"), false, 4.0f)->FPrickingIron;
    int previous = -1;
    for (int i = 0; i < 10; ++i) {
        auto h = shape();
        h->createStichPath({2.0f + 4.0f * float(i), 5.0f}, i % 2 == 1, iron, 15.0f * float(i), 0.0f);
        // Each hole names the one before it, and the first has -1. The forward links are not set
        // here.
        h->FPrevStitchID = previous;
        h->FThreadCode = i == 3 ? QStringLiteral("B-02") : QString();
        previous = h->FID;
        add(std::move(h), 1);
    }
    // The three lists are set together with two entries each, as they are read with a common
    // index. Setting them outright means that repeated calls do not add areas.
    doc.FPrintOffset = {{0, 0}, {210.5f, -0.25f}};
    doc.FPrintTarget = {true, false};
    doc.FPrintScalePos = {0, 3};
}

} // namespace

// The file's text, built record by record, is exactly the whole value written
// with the data-file layout; and a project read and saved reads back and
// saves again to the same bytes.
TEST(ProjectFileText, RecordByRecordEqualsTheWholeValueAndRoundTripsByteForByte) {
    std::vector<std::pair<std::string, QString>> files;
    for (const char* name : {"roundtrip.kvc", "backdrops.kvc", "stitch_links.kvc", "minimal.kvc"})
        files.emplace_back(name, fixture(name));
    QTemporaryDir dir;
    {
        // The block ends the life of the drawn document once it is saved, so the loop below works
        // from the file like the others.
        Loader drawn;
        drawPatternPiece(drawn);
        TBackdropList none;
        const QString path = dir.filePath(QStringLiteral("piece.kvc"));
        ASSERT_TRUE(saveProjectFile(path, drawn.doc, none).Saved);
        files.emplace_back("drawn pattern piece", path);
    }
    for (const auto& [name, path] : files) {
        Loader l;
        TProjectReadResult r = l.load(path);
        ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << name;
        // The backdrops are moved out of the result, which must not be asked for them afterwards.
        // They are passed on together with the document in each of the writes below.
        TBackdropList backdrops = std::move(r.Backdrops);
        // The text is taken after the load, so repairs that the first read made are already in it.
        // What the second read gives can then be compared with it exactly.
        const std::string text = projectFileText(l.doc, backdrops);
        EXPECT_EQ(text, jsonio::write(projectToJson(l.doc, backdrops), jsonio::WriteOptions::dataFile())) << name;
        // Saved, read and saved again: the same bytes.
        const QString again = dir.filePath(QStringLiteral("again.kvc"));
        ASSERT_TRUE(saveProjectFile(again, l.doc, backdrops).Saved) << name;
        Loader second;
        TProjectReadResult r2 = second.load(again);
        ASSERT_EQ(r2.Status, TProjectReadStatus::Loaded) << name;
        EXPECT_EQ(projectFileText(second.doc, r2.Backdrops), text) << name;
        // Empties the lists while the shapes that their records point to still exist.
        clearIntersectionList(l.intersections);
        clearIntersectionList(second.intersections);
    }
}

// A large drawing's records are written by several threads: the text is still
// the whole value's, record for record in document order.
TEST(ProjectFileText, ALargeDrawingWrittenInRunsIsTheSameText) {
    Loader big;
    for (int piece = 0; piece < 120; ++piece) drawPatternPiece(big);
    // Each piece adds 25 shapes: 12 in the outline, a circle, a dot, a free path and 10 holes. 120
    // pieces give 3000, which is just the number asked for here.
    ASSERT_GE(big.doc.count(), 3000);
    TBackdropList none;
    EXPECT_EQ(projectFileText(big.doc, none),
              jsonio::write(projectToJson(big.doc, none), jsonio::WriteOptions::dataFile()));
}

// A large drawing's records are built on several threads and taken in
// document order, each with its iron. A record that can't be read is left
// out and named; the records around it stay, and irons are counted as a
// record-by-record read counts them (a record's iron is looked up when the
// record is taken).
TEST(ProjectFileText, ALargeDrawingIsReadInRunsRecordForRecord) {
    Loader big;
    for (int piece = 0; piece < 170; ++piece) drawPatternPiece(big);
    // 170 pieces of 25 shapes give 4250.
    ASSERT_GE(big.doc.count(), 4000);
    TBackdropList none;
    const std::string text = projectFileText(big.doc, none);
    // The copies lie on one another; their crossings are not what this is about.
    const auto read = [](Loader& l, const std::string& t) {
        // Set before the read starts, since the flag travels in the context that is handed over
        // with it.
        l.context.UpkeepState.IsShapeDragging = true;
        return readProjectFromBytes(QByteArray::fromStdString(t), QStringLiteral("/tmp/big.kvc"), l.doc,
                                    l.intersections, l.context);
    };
    // Puts the iron's letter and pitch in one string, such as "D4", with an empty one for a shape
    // that has no iron. Irons of two different toolboxes can be compared this way, where their
    // pointers would differ.
    const auto ironText = [](const TKV_Path& s) {
        return s.FPrickingIron ? s.FPrickingIron->FBladeType + QString::number(s.FPrickingIron->FPitch) : QString();
    };
    {
        Loader l;
        TProjectReadResult r = read(l, text);
        ASSERT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
        // The holes name the D iron of 4 mm, which each Loader's toolbox has, so no stand-alone
        // iron is needed.
        EXPECT_EQ(r.StandAloneIrons, 0);
        ASSERT_EQ(l.doc.count(), big.doc.count());
        for (int i = 0; i < l.doc.count(); ++i) {
            const TKV_Path& got = *l.doc.items(i);
            const TKV_Path& drawn = *big.doc.items(i);
            // An ASSERT on the whole condition stops at the first shape that differs, where
            // thousands of separate failures would follow one slip in the order.
            ASSERT_TRUE(got.FID == drawn.FID && got.FShapeType == drawn.FShapeType && got.FLayerID == drawn.FLayerID &&
                        got.FGUID == drawn.FGUID && got.FName == drawn.FName && ironText(got) == ironText(drawn))
                << "shape " << i;
        }
    }
    std::optional<TJson> root = jsonio::parse(text);
    ASSERT_TRUE(root);
    TJson& shapes = (*root)["shapes"];
    // In the third of four runs; it and its neighbours name an iron the toolbox lacks.
    const std::size_t k = shapes.size() * 5 / 8;
    // With 4250 shapes k is 2656, which lies in the third quarter, 2125 to 3186. The record that
    // will be skipped and the ones on both sides of it get the same unknown iron.
    for (std::size_t i = k - 1; i <= k + 1; ++i) shapes[i]["pr"] = TJson::parse(R"({"bt":"Q","p":3.0})");
    // The colour is a required key, so without it this record can't be read, while its iron is
    // still well formed.
    shapes[k].erase("color");
    Loader l;
    TProjectReadResult r = read(l, jsonio::write(*root));
    EXPECT_EQ(r.Status, TProjectReadStatus::Loaded) << r.ErrorText.toStdString();
    ASSERT_EQ(r.SkippedRecords.size(), 1);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the text begins with the zero-based number of the record.
    EXPECT_EQ(r.SkippedRecords.first().toStdString().rfind("shape " + std::to_string(k) + ": ", 0), 0u)
        << r.SkippedRecords.first().toStdString();
    // Every other record is read, in order, each with its iron.
    ASSERT_EQ(l.doc.count(), big.doc.count() - 1);
    // Up to the gap both documents use the same index; from k on the read one is a place behind,
    // so shape i there is shape i + 1 in the drawing.
    for (int i = 0; i < l.doc.count(); ++i)
        ASSERT_EQ(l.doc.items(i)->FID, big.doc.items(i < int(k) ? i : i + 1)->FID) << i;
    // With record k gone, the neighbours before and after it now stand at k - 1 and k.
    EXPECT_EQ(ironText(*l.doc.items(int(k) - 1)), QStringLiteral("Q3"));
    EXPECT_EQ(ironText(*l.doc.items(int(k))), QStringLiteral("Q3"));
    EXPECT_EQ(r.StandAloneIrons, 2) << "the skipped record takes no iron";
}

// ---- Shapes heaped on one another ------------------------------------------------------------

namespace {

// A saved and read drawing of n lines through one point (distinct angles).
void saveLinesThroughOnePoint(int n, const QString& file) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    // The angles cover half a turn only, from 0 up to but not including pi, because a line turned
    // by pi falls on itself and would be a duplicate.
    for (int i = 0; i < n; ++i) {
        auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, doc.getNextID());
        const double a = M_PI * i / n;
        // Half the line, 30 long. Taken off and added to the centre (200, 150) it gives a line of
        // 60 with its middle on the common point.
        const TPointF half{float(30.0 * std::cos(a)), float(30.0 * std::sin(a))};
        s->drawLinePath(TPointF(200, 150) - half, TPointF(200, 150) + half);
        doc.add(std::move(s), 0);
    }
    TBackdropList none;
    // In a helper ASSERT leaves only the helper, not the test that called it. The caller's own
    // check of the load status then stops the test.
    ASSERT_TRUE(saveProjectFile(file, doc, none).Saved);
}

} // namespace

// 1,200 distinct lines through one point meet pairwise: every one of their
// 719,400 crossings is read, none left out.
TEST(ProjectFileCrossings, LinesThroughOnePointKeepEveryCrossing) {
    constexpr int kLines = 1200;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("star.kvc"));
    // With 1200 lines the pairs come to 1200 * 1199 / 2 = 719,400.
    saveLinesThroughOnePoint(kLines, file);
    Loader l;
    const TProjectReadResult r = l.load(file);
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded);
    // All the lines must have come in, since the loop below takes shapes by index and the expected
    // number of records rests on this count.
    ASSERT_EQ(l.doc.count(), kLines);
    EXPECT_TRUE(r.CrossingsLeftOut.empty());
    EXPECT_FALSE(r.CrossingsRefusal.Refused);
    // Each line crosses every other (neighbours a hair apart in angle count as
    // parallel, but touch at their ends).
    for (int i = 0; i < kLines; ++i)
        ASSERT_GE(l.intersections.recordCountOf(l.doc.items(i)), kLines - 5) << "shape " << i;
}

// More lines through one point than the list may hold records: the read
// refuses them all, before making any, and says why; every shape is read.
TEST(ProjectFileCrossings, MoreCrossingsThanTheListMayHoldAreRefusedWhole) {
    constexpr int kLines = 2100;  // 2,203,950 crossings
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("star.kvc"));
    saveLinesThroughOnePoint(kLines, file);
    Loader l;
    const TProjectReadResult r = l.load(file);
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded);
    ASSERT_EQ(l.doc.count(), kLines);
    // The list stays empty and is not filled up to the limit, so the user never sees a part of the
    // crossings that looks like the whole.
    EXPECT_EQ(l.intersections.count(), 0);
    ASSERT_TRUE(r.CrossingsRefusal.Refused);
    EXPECT_TRUE(r.CrossingsRefusal.TooManyRecords);
    // The count goes beyond the limit although no record was made, so the text for the user can
    // rest on a real number.
    EXPECT_GT(r.CrossingsRefusal.RecordsCounted, kMaxIntersectionRecords);
    // Each shape is named as left out, as the refusal covers the whole drawing and not only the
    // lines that went over the limit.
    ASSERT_EQ(r.CrossingsLeftOut.size(), std::size_t(kLines));
    const QString text = intersectionRefusalText(r.CrossingsRefusal);
    // The limit is looked for as a number in the text, so a changed constant must show up in the
    // message too.
    EXPECT_TRUE(text.contains(QString::number(kMaxIntersectionRecords))) << text.toStdString();
}

// The counterpart of the two tests above: an ordinary file must raise neither of the two signs,
// the list of shapes left out and the refusal.
TEST(ProjectFileCrossings, AnOrdinaryDrawingLeavesNothingOut) {
    Loader l;
    const TProjectReadResult r = l.load(fixture("duplicate_ids.kvc"));
    ASSERT_EQ(r.Status, TProjectReadStatus::Loaded);
    EXPECT_TRUE(r.CrossingsLeftOut.empty());
    EXPECT_FALSE(r.CrossingsRefusal.Refused);
}
