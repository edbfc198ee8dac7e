// Copy, cut and paste through the shape clipboard file: the file's layout
// and round trip, reading damaged or foreign files, paste offsets, new ids
// and group ids, relinked stitching holes, irons the toolbox lacks, and
// mandala groups.
#include "editing/uClipboard.h"

#include "EditCommandsFixtures.h"
#include "common/TestSupport.h"
#include "platform/SafeFileWrite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <set>

using namespace editing_test;

namespace {

TClipboardReadStyle style() { return {}; }

// Copy of the selection, through the file's text, back into a buffer.
TShapeBuffer throughText(const TShapeList& doc, const TPrickingIronGroupList* irons = nullptr) {
    // The count of skipped records that readClipboardShapes returns is dropped here, so a record
    // lost on the way shows only as a buffer shorter than the selection.
    TShapeBuffer copied;
    copySelectionToBuffer(doc, copied);
    TShapeBuffer read;
    readClipboardShapes(clipboardFileText(copied), irons, style(), read);
    return read;
}

// Only the offset is set; tests that need a layer, intersection records or mandala mode change the
// returned settings before pasting.
TPasteSettings at(TPointF offset) {
    TPasteSettings s;
    s.Offset = offset;
    return s;
}

} // namespace

TEST(ClipboardFile, LayoutIsTheDataFileLayoutWithMetaAndShapes) {
    Drawing d;
    d.addLine({0, 0}, {10, 0})->SetSelected(true);
    TShapeBuffer buffer;
    ASSERT_EQ(copySelectionToBuffer(d.doc, buffer), 1);
    const std::string text = clipboardFileText(buffer);
    // Stops the test before back() and substr(3) run on a text too short for them: back() needs at
    // least one character, and substr throws when its start lies past the end.
    ASSERT_GE(text.size(), 4u);
    // These three bytes are the UTF-8 byte order mark. The JSON itself starts at offset 3, which
    // is why the later checks skip that far.
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(text.back(), '\n');
    // find gives the first newline, so its being the last character proves there is exactly one,
    // at the end.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line";
    // The expected text ends just before the first id's value. It fixes the order of the keys and
    // the absence of spaces, but not which id the drawing gave the line.
    const std::string head = R"({"meta":{"file_type":"Korvel_Copied_Shapes","version":"3.7.9"},"shapes":[{"id":)";
    EXPECT_EQ(text.substr(3, head.size()), head);
    // The characters are taken as unsigned because a plain char may be signed, and a byte of 128
    // or more would then be negative and pass the comparison. The byte order mark is left out
    // since its own bytes are above 127.
    for (unsigned char ch : text.substr(3)) EXPECT_LT(ch, 128) << "pure ASCII";
}

TEST(ClipboardFile, RoundTripKeepsGeometryIdsAndGroups) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {10, 0});
    TKV_Path* b = d.add(arc({5, 5}, 3, {8, 5}, 120, 0));
    TKV_Path* c = d.add(circle({20, 20}, 6, 0));
    // Two shapes share a group and the third is left without one, so both a set group id and an
    // untouched one make the trip.
    a->FGroupID = b->FGroupID = 77;
    for (TKV_Path* s : {a, b, c}) s->SetSelected(true);
    const TShapeBuffer read = throughText(d.doc);
    ASSERT_EQ(read.size(), 3u);
    const TKV_Path* originals[] = {a, b, c};
    for (std::size_t i = 0; i < 3; ++i) {
        // Shapes are paired by index, so the text must also keep the document's order. The id and
        // group id are compared separately, so the result does not hang on whether isIdentical
        // looks at them.
        EXPECT_TRUE(read[i]->isIdentical(*originals[i])) << i;
        EXPECT_EQ(read[i]->FID, originals[i]->FID);
        EXPECT_EQ(read[i]->FGroupID, originals[i]->FGroupID);
    }
}

TEST(ClipboardFile, WriteGoesThroughTheFileAndReadingAMissingFileFails) {
    TemporaryHome home;
    const QString file = clipboardFilePath(home.path());
    EXPECT_TRUE(file.endsWith(QStringLiteral("/copied_shapes.json")));
    TShapeBuffer buffer;
    QString error;
    // Nothing has been written in the temporary home yet. A missing file must be reported as a
    // failure with a reason, not as an empty clipboard.
    EXPECT_FALSE(readClipboardFile(file, nullptr, style(), buffer, &error));
    EXPECT_FALSE(error.isEmpty());

    Drawing d;
    d.add(circle({1, 2}, 3, 0))->SetSelected(true);
    copySelectionToBuffer(d.doc, buffer);
    ASSERT_TRUE(writeClipboardFile(file, buffer, &error)) << error.toStdString();
    TShapeBuffer read;
    ASSERT_TRUE(readClipboardFile(file, nullptr, style(), read, &error));
    ASSERT_EQ(read.size(), 1u);
    // The circle() helper builds a shape of type Ellipse, so that is the type to expect back.
    EXPECT_EQ(read[0]->FShapeType, ShapeTypes::Ellipse);
}

TEST(ClipboardFile, ForeignOrDamagedTextPastesNothingOrSkipsTheBadRecords) {
    Drawing d;
    d.addLine({0, 0}, {10, 0})->SetSelected(true);
    TShapeBuffer copied;
    copySelectionToBuffer(d.doc, copied);
    // One sound record, taken straight from toJson, is spliced between bad ones below to show that
    // a bad neighbour does not cost the good record.
    const std::string good = copied.front()->toJson().dump();

    // Text with no usable shapes array gives 0 shapes and 0 skipped, because only elements of the
    // array are counted. With 1, "x" and the good record in the array, the result is 1 shape and 2
    // skipped. An object that has a type but no geometry counts as skipped too. The texts with a
    // good record have neither byte order mark nor meta object, so the reader must do without
    // both.
    struct Case {
        std::string text;
        std::size_t shapes;
        int skipped;
    } cases[] = {
        {"not json", 0, 0},
        {"[1, 2]", 0, 0},
        {R"({"meta": {}})", 0, 0},
        {R"({"shapes": {}})", 0, 0},
        {R"({"shapes": [1, "x", )" + good + "]}", 1, 2},
        {R"({"shapes": [{"type": "LINE"}, )" + good + "]}", 1, 1},
    };
    for (const Case& k : cases) {
        TShapeBuffer buffer;
        // Without this shape, a reader that returned early and left the buffer alone would still
        // pass the cases that expect 0 shapes.
        buffer.push_back(newShape(9));  // whatever was in it goes
        EXPECT_EQ(readClipboardShapes(k.text, nullptr, style(), buffer), k.skipped) << k.text;
        EXPECT_EQ(buffer.size(), k.shapes) << k.text;
    }
}

TEST(ClipboardFile, ADamagedFileGivesTheReasonOrTheSkippedCountAndStaysAsItWas) {
    TemporaryHome home;
    const QString file = clipboardFilePath(home.path());
    Drawing d;
    d.add(circle({20, 20}, 8, 0))->SetSelected(true);
    d.add(bezier({0, 0}, {4, 9}, {12, 9}, {16, 0}, 0))->SetSelected(true);
    TShapeBuffer copied;
    copySelectionToBuffer(d.doc, copied);
    const std::string good = clipboardFileText(copied);
    std::string withStrayComma = good;
    // Searching from the end puts the comma right before a closing bracket, where JSON does not
    // allow one.
    withStrayComma.insert(withStrayComma.rfind("]}"), 1, ',');
    std::string withABadRecord = good;
    // The searched text is 10 characters long, so the insertion lands just inside the opening
    // bracket: two bad records, then the two good ones. This relies on the file being written
    // without spaces between key and value.
    withABadRecord.insert(withABadRecord.find("\"shapes\":[") + 10, "{\"type\":\"LINE\"},7,");

    // Text that cannot be parsed, or whose top level is not an object, fails as a whole with a
    // reason. Bad records inside a sound file do not: the read succeeds and the report carries
    // their number.
    struct Case {
        const char* name;
        std::string text;
        bool read;
        const char* reason;  // part of the reason when not read
        std::size_t shapes;
        int skipped;
    } cases[] = {
        {"a stray comma", withStrayComma, false, "not JSON", 0, 0},
        {"cut off", good.substr(0, good.size() / 2), false, "not JSON", 0, 0},
        {"a list at the top", "[1,2]", false, "not an object", 0, 0},
        {"two records that are no shape", withABadRecord, true, "", 2, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        {
            // The file object lives in a block of its own so that it is closed, and its buffered
            // bytes written out, before the clipboard reader opens the same path.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(k.text.data(), static_cast<qint64>(k.text.size()));
        }
        TShapeBuffer buffer;
        buffer.push_back(newShape(9));
        QString error;
        TClipboardReadReport report;
        EXPECT_EQ(readClipboardFile(file, nullptr, style(), buffer, &error, &report), k.read);
        if (!k.read) {
            EXPECT_TRUE(error.contains(k.reason)) << error.toStdString();
        }
        // Checked for failed reads as well: the shape put in beforehand must be gone even when
        // nothing could be read.
        EXPECT_EQ(buffer.size(), k.shapes);
        if (k.read) {
            EXPECT_EQ(report.Skipped, k.skipped);
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), k.text) << "reading never writes";
    }
}

TEST(ClipboardFile, AHoleFindsItsIronOrGetsANewOneNamedUnknown) {
    TPrickingIronGroupList irons;
    irons.push_back(std::make_unique<TPrickingIronGroup>(false));
    irons.back()->FPrickingIron->FBladeType = QStringLiteral("D");
    irons.back()->FPrickingIron->FPitch = 4.0f;

    // The toolbox holds one iron, blade letter D with pitch 4. A hole with D and pitch 3 still
    // gets that iron, since the letter alone is enough when the pitch differs. No iron has the
    // letter F, so those holes get a new one that keeps their letter and pitch.
    struct Case {
        const char* letter;
        float pitch;
        bool fromToolbox;
        const char* name;
    } cases[] = {
        {"D", 4.0f, true, nullptr},
        {"D", 3.0f, true, nullptr},   // the first iron of that blade letter
        {"F", 4.0f, false, "Unknown 4mm"},
        {"F", 3.85f, false, "Unknown 3.84999990463257mm"},
    };
    for (const Case& k : cases) {
        Drawing d;
        auto iron = std::make_shared<TPrickingIron>();
        iron->FBladeType = QString::fromLatin1(k.letter);
        iron->FPitch = k.pitch;
        // This iron is not in the toolbox list, so the reader has only what the text says of it to
        // find a match.
        d.add(hole({1, 1}, 0, 0, iron))->SetSelected(true);
        const TShapeBuffer read = throughText(d.doc, &irons);
        ASSERT_EQ(read.size(), 1u);
        ASSERT_TRUE(read[0]->FPrickingIron);
        if (k.fromToolbox) {
            // Pointers are compared: the hole must share the toolbox's own iron, not hold an equal
            // copy.
            EXPECT_EQ(read[0]->FPrickingIron, irons[0]->FPrickingIron) << k.letter << k.pitch;
        } else {
            // The name shows the pitch with up to 15 significant digits after widening from float
            // to double. 4 stays "4", while 3.85 has no exact float and comes out as
            // 3.84999990463257.
            EXPECT_EQ(read[0]->FPrickingIron->FName.toStdString(), k.name);
            EXPECT_EQ(read[0]->FPrickingIron->FBladeType, QString::fromLatin1(k.letter));
            EXPECT_FLOAT_EQ(read[0]->FPrickingIron->FPitch, k.pitch);
        }
    }
}

TEST(Copy, NothingSelectedEmptiesTheBufferAndCopiesEveryMandalaMember) {
    Drawing d;
    TKV_Path* m1 = d.addLine({0, 0}, {1, 0});
    TKV_Path* m2 = d.addLine({0, 0}, {0, 1});
    TShapeBuffer buffer;
    buffer.push_back(newShape(3));
    EXPECT_EQ(copySelectionToBuffer(d.doc, buffer), 0);
    EXPECT_TRUE(buffer.empty());
    m1->FMandalaID = m2->FMandalaID = 40;
    m1->SetSelected(true);
    m2->SetSelected(true);
    // Copying puts both selected members of the group in the buffer, unlike cutting, which keeps
    // one shape for each group.
    EXPECT_EQ(copySelectionToBuffer(d.doc, buffer), 2);
    EXPECT_EQ(d.doc.count(), 2) << "copying leaves the document as it is";
}

TEST(Cut, RemovesTheSelectionWithItsRecordsAndAMandalaGroupWhole) {
    Drawing d;
    TKV_Path* a = d.addWithRecords(line({0, 0}, {10, 0}, 0));
    // Crosses the first line at (5, 0), which gives the single intersection record asserted below.
    // Cutting this line must take the record along, though the other line stays.
    TKV_Path* b = d.addWithRecords(line({5, -5}, {5, 5}, 0));
    TKV_Path* keep = d.addLine({30, 0}, {40, 0});
    TKV_Path* m1 = d.add(line({50, 0}, {60, 0}, 0));
    TKV_Path* m2 = d.add(line({50, 0}, {50, 10}, 0));
    TKV_Path* m3 = d.add(line({50, 0}, {40, 0}, 0));
    m1->FMandalaID = m2->FMandalaID = m3->FMandalaID = 90;
    ASSERT_EQ(d.list.count(), 1);
    b->SetSelected(true);
    m2->SetSelected(true);
    // Read before the cut, which takes m1 out of the document. For the same reason the pointers
    // collected in handedOver are only counted afterwards, never followed.
    const int idM1 = m1->FID;
    std::vector<const TKV_Path*> handedOver;
    TShapeBuffer buffer;
    const int removed = cutSelectionToBuffer(d.doc, d.list, buffer, [&](const std::vector<TKV_Path*>& going) {
        handedOver.insert(handedOver.end(), going.begin(), going.end());
    });
    // Two shapes are selected but four go: the crossing line, and all three members of the group
    // of which only m2 was selected. The buffer gets two, the line and m1.
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(handedOver.size(), 4u);
    ASSERT_EQ(d.doc.count(), 2);
    EXPECT_EQ(d.doc.items(0), a);
    EXPECT_EQ(d.doc.items(1), keep);
    EXPECT_EQ(d.list.count(), 0) << "the records of the cut line went with it";
    ASSERT_EQ(buffer.size(), 2u);
    EXPECT_EQ(buffer[1]->FID, idM1) << "the group's first member stands for it";
    EXPECT_EQ(buffer[1]->FMandalaID, 90);
}

TEST(Paste, TwoPastesGiveNewIdsAndEachItsOwnGroup) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {10, 0});
    TKV_Path* b = d.addLine({0, 5}, {10, 5});
    TKV_Path* c = d.addLine({0, 9}, {10, 9});
    // The group id comes from the document's own counter, so it cannot coincide with a shape's id.
    a->FGroupID = b->FGroupID = d.doc.getNextID();
    for (TKV_Path* s : {a, b, c}) s->SetSelected(true);
    const TShapeBuffer buffer = throughText(d.doc);
    for (TKV_Path* s : d.doc) s->SetSelected(false);

    // Taken after the originals have their ids, so the ids expected below can be given as steps
    // from it.
    const int last = d.doc.FLastID;
    const TEditContext ctx = contextOf(d);
    const std::vector<TKV_Path*> first = pasteBufferShapes(d.doc, buffer, at({0, 20}), ctx);
    const std::vector<TKV_Path*> second = pasteBufferShapes(d.doc, buffer, at({0, 40}), ctx);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(second.size(), 3u);
    // Ids in the order they are drawn: the group first, then each shape.
    EXPECT_EQ(first[0]->FGroupID, last + 1);
    EXPECT_EQ(first[0]->FID, last + 2);
    // The second member reuses the group id drawn for the first, so only one number is spent
    // between the two shapes.
    EXPECT_EQ(first[1]->FGroupID, last + 1);
    EXPECT_EQ(first[1]->FID, last + 3);
    EXPECT_EQ(first[2]->FGroupID, 0);
    // The match from old to new group ids holds for one paste only; otherwise shapes from both
    // pastes would end up in a single group.
    EXPECT_NE(second[0]->FGroupID, first[0]->FGroupID);
    EXPECT_EQ(second[0]->FGroupID, second[1]->FGroupID);
    std::set<int> ids;
    // insert reports false for a number already in the set. The loop runs over the originals and
    // both pastes together.
    for (const TKV_Path* s : d.doc) EXPECT_TRUE(ids.insert(s->FID).second) << "id " << s->FID << " twice";
    for (const TKV_Path* s : first) {
        EXPECT_TRUE(s->FSelected);
        EXPECT_NE(s->FGroupID, a->FGroupID);
    }
    EXPECT_TRUE(near(first[0]->FStartPt, {0, 20}));
    EXPECT_TRUE(near(second[2]->FEndPt, {10, 49}));
}

TEST(Paste, OnTheActiveLayerWithRecordsWhenAsked) {
    Drawing d;
    d.doc.addLayer(-1, QString(), true);  // layer 1
    d.addLine({0, 0}, {10, 0})->SetSelected(true);
    // Left unselected, so it is not copied. It starts at y = 10 and does not touch the original
    // line at y = 0, so the record found later can only come from the pasted line at y = 20.
    d.addLine({5, 10}, {5, 30});
    const TShapeBuffer buffer = throughText(d.doc);
    TPasteSettings settings = at({0, 20});
    settings.ActiveLayer = 1;
    settings.CalcIntersections = true;
    const std::vector<TKV_Path*> pasted = pasteBufferShapes(d.doc, buffer, settings, contextOf(d));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->FLayerID, 1);
    ASSERT_EQ(d.list.count(), 1) << "the pasted line crosses the upright one";
    EXPECT_TRUE(near((*d.list.begin())->FPoint, {5, 20}, 1e-3f));
}

TEST(Paste, MouseOffsetCentresTheBuffersBoxOnThePoint) {
    Drawing d;
    d.addLine({0, 0}, {10, 4})->SetSelected(true);
    const TShapeBuffer buffer = throughText(d.doc);
    // The box from (0, 0) to (10, 4) has its centre at (5, 2), and (100, 50) less that is (95,
    // 48).
    EXPECT_TRUE(near(mousePasteOffset(buffer, {100, 50}), {95, 48}));
}

TEST(Paste, StitchingHolesKeepTheirOrderAndLoseLinksToHolesNotPasted) {
    Drawing d;
    TKV_Path* h1 = d.add(hole({0, 0}, 0, 0));
    TKV_Path* h2 = d.add(hole({4, 0}, 0, 0));
    TKV_Path* h3 = d.add(hole({8, 0}, 0, 0));
    // The links hold shape ids, which change on pasting. A paste must therefore translate each
    // link to the new id of its target, or set it to -1 when the target is not in the buffer, as
    // with h1 here.
    h1->FNextStitchID = h2->FID;
    h2->FPrevStitchID = h1->FID;
    h2->FNextStitchID = h3->FID;
    h3->FPrevStitchID = h2->FID;
    h3->FAlwaysShowStitchSimulator = true;
    h2->SetSelected(true);
    h3->SetSelected(true);
    const TShapeBuffer buffer = throughText(d.doc);
    const std::vector<TKV_Path*> pasted = pasteBufferShapes(d.doc, buffer, at({0, 10}), contextOf(d));
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->FPrevStitchID, -1) << "h1 was not pasted";
    EXPECT_EQ(pasted[0]->FNextStitchID, pasted[1]->FID);
    EXPECT_EQ(pasted[1]->FPrevStitchID, pasted[0]->FID);
    EXPECT_EQ(pasted[1]->FNextStitchID, -1);
    EXPECT_TRUE(near(pasted[0]->FStartPt, {4, 10}));
    // The original h3 and its pasted copy both carry the flag, which gives 2.
    EXPECT_EQ(d.doc.FNumAlwaysShowStitchSimulator, 2) << "the pasted hole counts as well";
}

TEST(Paste, AMandalaMemberComesBackPlainOrAsANewGroupInMandalaMode) {
    Drawing d;
    TKV_Path* m1 = d.add(line({50, 0}, {60, 0}, 0));
    TKV_Path* m2 = d.add(line({50, 0}, {50, 10}, 0));
    m1->FMandalaID = m2->FMandalaID = 90;
    m1->FMandalaSectionID = 0;
    m2->FMandalaSectionID = 1;
    m2->SetSelected(true);
    TShapeBuffer buffer;
    cutSelectionToBuffer(d.doc, d.list, buffer);
    ASSERT_EQ(d.doc.count(), 0);
    ASSERT_EQ(buffer.size(), 1u);

    std::vector<TKV_Path*> replicated;
    TEditContext ctx = contextOf(d);
    // The hook only records which shapes it is called with and makes no copies, so the pasted
    // member stays the only new shape.
    ctx.UpdateMandalaReplicas = [&](TKV_Path& s, bool) { replicated.push_back(&s); };
    const std::vector<TKV_Path*> plain = pasteBufferShapes(d.doc, buffer, at({0, 0}), ctx);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->FMandalaID, 0) << "outside mandala mode a plain shape";
    EXPECT_TRUE(replicated.empty());

    TPasteSettings settings = at({0, 0});
    settings.MandalaMode = true;
    settings.Mandala.Center = {7, 8};
    settings.Mandala.NumSections = 8;
    settings.Mandala.Rotation = 15;
    // Taken after the plain paste, which has used up ids of its own.
    const int last = d.doc.FLastID;
    const std::vector<TKV_Path*> member = pasteBufferShapes(d.doc, buffer, settings, ctx);
    ASSERT_EQ(member.size(), 1u);
    // The shape takes last + 1 and the mandala group last + 2. An ordinary group id is drawn the
    // other way round, before the ids of its shapes.
    EXPECT_EQ(member[0]->FMandalaID, last + 2) << "a new group after the shape's own id";
    // Centre, section count and rotation come from the paste settings, not from the group the
    // shape was cut from.
    EXPECT_TRUE(near(member[0]->FMandalaCenter, {7, 8}));
    EXPECT_EQ(member[0]->FNumMandalaSections, 8);
    EXPECT_FLOAT_EQ(member[0]->FMandalaRotation, 15);
    EXPECT_TRUE(member[0]->FSelected);
    // Equal lists mean the hook was called exactly once for the pasted shape, and with the shape
    // now in the document.
    EXPECT_EQ(replicated, member) << "its copies are made in every section";
}

TEST(Paste, InMandalaModeOnlyTheLowestSectionOfABufferedGroupIsPasted) {
    Drawing d;
    // The lowest section is placed neither first nor last, so picking by position would fail. Each
    // line ends at x equal to its section number, which lets the end point tell which member was
    // pasted.
    for (int section : {2, 1, 3}) {
        TKV_Path* m = d.add(line({0, 0}, {float(section), 5}, 0));
        m->FMandalaID = 60;
        m->FMandalaSectionID = section;
        m->SetSelected(true);
    }
    d.add(dot({9, 9}, 0))->SetSelected(true);
    const TShapeBuffer buffer = throughText(d.doc);
    TPasteSettings settings = at({0, 0});
    settings.MandalaMode = true;
    const std::vector<TKV_Path*> pasted = pasteBufferShapes(d.doc, buffer, settings, contextOf(d));
    // Four shapes are in the buffer, three of them from one group; that group yields one shape and
    // the dot the other.
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_TRUE(near(pasted[0]->FEndPt, {1, 5})) << "section 1 of the group";
    EXPECT_EQ(pasted[1]->FShapeType, ShapeTypes::Dot);
    EXPECT_EQ(pasted[1]->FMandalaID, 0) << "dots never join a mandala";
}
