// The selection without a window: listing with mandala groups once, select
// and deselect all, command states and info texts, moving one shape, deleting
// the selection, duplicates, stitch links and Clear All.
#include "canvas/uCanvasOverlays.h"
#include "editing/uSelection.h"

#include "EditingFixtures.h"
#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace editing_test;

namespace {

// A mandala group: n copies of a line turned about the origin, sharing one mandala id.
std::vector<TKV_Path*> addMandala(Drawing& d, int mandalaID, int n, float radius = 10.0f, int layer = 0) {
    std::vector<TKV_Path*> members;
    for (int i = 0; i < n; ++i) {
        // The angle grows by a full turn divided by n, so four members point to 0, 90, 180 and 270
        // degrees.
        const double a = 2.0 * M_PI * i / n;
        const TPointF tip{static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))};
        // Each line runs from half the radius to the full radius. With radius 10 the first member
        // goes from (5, 0) to (10, 0), and the members do not meet at the origin.
        TKV_Path* s = d.add(line({tip.X * 0.5f, tip.Y * 0.5f}, tip, 0), layer);
        s->FMandalaID = mandalaID;
        s->FMandalaSectionID = i;
        s->FNumMandalaSections = n;
        members.push_back(s);
    }
    return members;
}

// This hole gets a start point and its links but no outline, which is enough for listing and link
// repair. A link of -1 means that there is no neighbour on that side.
TKV_Path* addHole(Drawing& d, TPointF at, int prev, int next) {
    auto s = newShape(0);
    s->FShapeType = ShapeTypes::StitchHole;
    s->FStartPt = at;
    s->FPrevStitchID = prev;
    s->FNextStitchID = next;
    return d.add(std::move(s));
}

} // namespace

// ---- Listing -------------------------------------------------------------------------------

// The selected shapes are remembered between calls: whatever changes a flag
// or the list in between, the next call lists what a plain look finds. The
// large list is looked at in ranges at once.
TEST(SelectionList, EveryChangeOfAFlagOrOfTheListShowsInTheNextListing) {
    for (const int count : {6, 20000}) {
        SCOPED_TRACE(count);
        // The drawing is held by pointer because the end of the test frees it and makes another
        // one.
        auto d = std::make_unique<Drawing>();
        for (int i = 0; i < count; ++i) d->addLine({float(i), 0}, {float(i), 5});
        // This is the reference answer: a walk over the whole list that remembers nothing. The
        // results are compared as vectors, so the order of the shapes has to agree as well as
        // their number.
        auto plain = [&](const TShapeList& doc) {
            std::vector<TKV_Path*> selected;
            for (TKV_Path* s : doc)
                if (s->FSelected) selected.push_back(s);
            return selected;
        };
        // A second list with a selection of its own shows whether what is remembered for one list
        // leaks into the answer for another.
        TShapeList other(nullptr, QStringLiteral("en"));
        // The steps run in this order on one list and build on each other: the shape at index 3 is
        // selected in the second step and copied in the fifth. Moving or dropping a step changes
        // what the later ones start from.
        const std::vector<std::pair<const char*, std::function<void(TShapeList&)>>> steps = {
            {"flag written", [](TShapeList& doc) { doc[1]->FSelected = true; }},
            {"flag set", [](TShapeList& doc) { doc[3]->SetSelected(true); }},
            {"flag cleared", [](TShapeList& doc) { doc[1]->FSelected = false; }},
            {"flag set twice", [](TShapeList& doc) { doc[2]->SetSelected(true), doc[2]->SetSelected(true); }},
            {"selected copy added", [](TShapeList& doc) { doc.add(doc[3]->createCopy(), 0); }},
            {"selected copy inserted", [](TShapeList& doc) { doc.insert(0, doc[2]->createCopy()); }},
            {"exchanged", [](TShapeList& doc) { doc.exchange(0, doc.count() - 1); }},
            {"extracted", [](TShapeList& doc) { doc.extract(3).reset(); }},
            {"deleted", [](TShapeList& doc) { doc.deleteAt(0); }},
            {"all taken out and put back reversed",
             [](TShapeList& doc) {
                 // The same shapes return with their flags untouched but in reverse order. No flag
                 // is written here, so a remembered answer that watched flags alone would still
                 // list them in the old order.
                 auto all = doc.extractAll();
                 std::reverse(all.begin(), all.end());
                 doc.addAll(std::move(all));
             }},
            {"a shape of another list selected", [&other](TShapeList&) {
                 // The flag is set before the shape belongs to any list, and the shape then joins
                 // the other list. The drawing's own answer must stay as it was while the other
                 // list's answer gains one shape.
                 auto s = newShape(0);
                 s->FSelected = true;
                 other.add(std::move(s), 0);
             }},
            {"every flag cleared", [](TShapeList& doc) {
                 for (TKV_Path* s : doc) s->SetSelected(false);
             }},
            {"emptied", [](TShapeList& doc) { doc.clearAll(); }},
        };
        for (const auto& [name, step] : steps) {
            SCOPED_TRACE(name);
            // Both lists are asked before the step, so each has an answer to remember when the
            // change comes. Without these calls the later ones would look afresh and could not
            // show a stale answer.
            EXPECT_EQ(getAllSelectedShapes(other), plain(other));
            EXPECT_EQ(getAllSelectedShapes(d->doc), plain(d->doc));  // remembered before the change
            step(d->doc);
            EXPECT_EQ(getAllSelectedShapes(d->doc), plain(d->doc));
            EXPECT_EQ(getAllSelectedShapes(other), plain(other));
        }
        // A list made where another was freed starts with nothing remembered.
        d->addLine({0, 0}, {1, 1})->FSelected = true;
        ASSERT_EQ(getAllSelectedShapes(d->doc).size(), 1u);
        // The old drawing is freed before the next is made. A plain assignment would build the new
        // one while the old still held its memory, and the two could not share an address.
        d.reset();
        d = std::make_unique<Drawing>();
        d->addLine({0, 0}, {1, 1});
        EXPECT_TRUE(getAllSelectedShapes(d->doc).empty());
    }
}


TEST(SelectionList, AMandalaGroupIsListedOnceButEveryMemberCounts) {
    Drawing d;
    std::vector<TKV_Path*> members = addMandala(d, 100, 3);
    TKV_Path* plain = d.addLine({20, 0}, {30, 0});
    for (TKV_Path* m : members) m->SetSelected(true);
    plain->SetSelected(true);
    // The count starts at -1, a value no real count can have, so a call that failed to write it
    // would be noticed.
    int count = -1;
    const std::vector<TKV_Path*> S = getSelectedShapes(d.doc, false, false, &count);
    // The group is represented by its first member at that member's place in the list, followed by
    // the plain line. The count still takes every member: 3 + 1 = 4.
    EXPECT_EQ(S, (std::vector<TKV_Path*>{members[0], plain}));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(countSelectedShapes(d.doc, false, false), 4);
}

TEST(SelectionList, DotsAndHolesAreLeftOutOnRequest) {
    Drawing d;
    TKV_Path* l = d.addLine({0, 0}, {1, 0});
    TKV_Path* p = d.add(dot({5, 5}, 0));
    TKV_Path* h = addHole(d, {3, 3}, -1, -1);
    for (TKV_Path* s : {l, p, h}) s->SetSelected(true);
    struct Case {
        bool noDots, noHoles;
        std::vector<TKV_Path*> listed;
        int counted;
    };
    // Two counts are kept apart here. The one handed back with the list ignores both requests and
    // stays at 3, while countSelectedShapes obeys them: leaving out dots gives 2, leaving out dots
    // and holes gives 1.
    const Case cases[] = {
        {false, false, {l, p, h}, 3},
        {true, false, {l, h}, 2},
        {false, true, {l, p}, 2},
        {true, true, {l}, 1},
    };
    for (const Case& c : cases) {
        int count = 0;
        EXPECT_EQ(getSelectedShapes(d.doc, c.noDots, c.noHoles, &count), c.listed);
        EXPECT_EQ(count, 3) << "the count is of all selected shapes";
        EXPECT_EQ(countSelectedShapes(d.doc, c.noDots, c.noHoles), c.counted);
    }
    EXPECT_EQ(countSelectedOfType(d.doc, ShapeTypes::StitchHole), 1);
    EXPECT_EQ(countSelectedOfType(d.doc, ShapeTypes::Arc), 0);
}

// ---- Selecting -------------------------------------------------------------------------------

TEST(SelectionSelect, DeselectAllClearsFlagsClicksAndScratchAndReportsTheEditedText) {
    Drawing d;
    TKV_Path* a = d.addLine({0, 0}, {1, 0});
    TKV_Path* b = d.addLine({0, 1}, {1, 1});
    TKV_Path* text = d.addLine({0, 2}, {1, 2});
    a->SetSelected(true);
    a->FTemp_HasStichingHole = true;
    a->FTemp_OnPath = b;
    // This shape is clicked but not selected, so the clearing has to visit unselected shapes too
    // and cannot work from the list of selected ones.
    b->FIsManuallyClicked = true;
    EXPECT_FALSE(deselectAllShapes(d.doc, text)) << "the edited shape was not selected";
    EXPECT_FALSE(a->FSelected);
    EXPECT_FALSE(a->FTemp_HasStichingHole);
    EXPECT_EQ(a->FTemp_OnPath, nullptr);
    EXPECT_FALSE(b->FIsManuallyClicked);
    // The result tells whether the shape passed in was selected before the clearing. The same call
    // gave false above and gives true now, as the flag has been set in between.
    text->SetSelected(true);
    EXPECT_TRUE(deselectAllShapes(d.doc, text));
}

TEST(SelectionSelect, SelectAllTakesTheActiveVisibleLayerAndVisibleStylesOnly) {
    Drawing d;
    d.doc.addLayer(-1, QString(), true);   // 1
    d.doc.addLayer(-1, QString(), true);   // 2
    d.doc.SetlayerVisible(2, false);
    TKV_Path* a = d.addLine({0, 0}, {1, 0}, 1);
    TKV_Path* hiddenStyle = d.addLine({0, 1}, {1, 1}, 1);
    hiddenStyle->FPalletIndex = 5;
    TKV_Path* other = d.addLine({0, 2}, {1, 2}, 0);
    TKV_Path* onHidden = d.addLine({0, 3}, {1, 3}, 2);
    // Style visibility comes in as a function on the shape, so no palette is needed here. It
    // rejects one line on layer 1, while the line on layer 0 would pass it and is kept out by its
    // layer.
    auto styleVisible = [](const TKV_Path& s) { return s.FPalletIndex != 5; };

    EXPECT_EQ(selectAllOnLayer(d.doc, 1, styleVisible), std::vector<TKV_Path*>{a});
    EXPECT_TRUE(a->FSelected);
    EXPECT_FALSE(hiddenStyle->FSelected);
    EXPECT_FALSE(other->FSelected);
    // The line on layer 2 passes the style test, so the empty result comes from the layer's own
    // visibility, even though that layer is the one asked for.
    EXPECT_TRUE(selectAllOnLayer(d.doc, 2, styleVisible).empty()) << "a hidden layer gives nothing";
    EXPECT_FALSE(onHidden->FSelected);
}

// ---- Command states and texts --------------------------------------------------------------

TEST(SelectionInfo, CommandStatesFollowTheSelection) {
    Drawing d;
    TKV_Path* l1 = d.addLine({0, 0}, {10, 0});
    TKV_Path* l2 = d.addLine({0, 5}, {10, 5});
    TKV_Path* c = d.add(circle({30, 30}, 10, 0));
    TKV_Path* h = addHole(d, {50, 50}, -1, -1);
    TSelectionInfoContext ctx;

    // Nothing selected.
    TSelectionInfo info = computeSelectionInfo(d.doc, ctx);
    // An action's state is optional: true or false sets the command, and no value means that it
    // keeps the state it has. A check against false therefore also proves that a state was given.
    EXPECT_EQ(info.actionEnabled("actDeleteSelectedShapes"), false);
    EXPECT_EQ(info.actionEnabled("actPasteFromClipboard"), true);
    EXPECT_EQ(info.actionEnabled("actCreateGroup"), false);
    EXPECT_FALSE(info.actionEnabled("actSimulateWithLeatherPicture").has_value()) << "left as it was";
    EXPECT_FALSE(info.LineSymmetryEnabled);

    // Two ungrouped lines.
    l1->SetSelected(true);
    l2->SetSelected(true);
    info = computeSelectionInfo(d.doc, ctx);
    struct Expect {
        const char* action;
        bool enabled;
    };
    // Two open lines allow the commands for pairs of lines and for grouping. Those for arcs, holes
    // and mandalas are given as false, and so is the leather picture, which had no state at all
    // with nothing selected.
    for (const Expect& e : {Expect{"actDeleteSelectedShapes", true}, Expect{"actAlignLeft", true},
                            Expect{"actExtendOrTrimLines", true}, Expect{"actEditLineAngle", true},
                            Expect{"actCreateGroup", true}, Expect{"actUngroup", false},
                            Expect{"actConvertArcToBezier", false}, Expect{"actSelectNextStitchingHole", false},
                            Expect{"actMirrorMandalaItem", false}, Expect{"actUndo", false},
                            Expect{"actSimulateWithLeatherPicture", false}})
        EXPECT_EQ(info.actionEnabled(e.action), e.enabled) << e.action;
    EXPECT_TRUE(info.LineSymmetryEnabled);

    // Both lines in one group: ungroup yes, group no; with the circle ungrouped, group again.
    l1->FGroupID = l2->FGroupID = 7;
    info = computeSelectionInfo(d.doc, ctx);
    // Both selected lines now carry group 7. Grouping them again would change nothing, so that
    // command goes off while ungrouping comes on.
    EXPECT_EQ(info.actionEnabled("actUngroup"), true);
    EXPECT_EQ(info.actionEnabled("actCreateGroup"), false);
    // The circle belongs to no group, so the selection is now mixed and can be grouped again. As a
    // third shape it also ends the state in which the two lines could be extended or trimmed.
    c->SetSelected(true);
    info = computeSelectionInfo(d.doc, ctx);
    EXPECT_EQ(info.actionEnabled("actCreateGroup"), true);
    EXPECT_EQ(info.actionEnabled("actExtendOrTrimLines"), false);

    // One hole and the circle: the stitch commands.
    for (TKV_Path* s : {l1, l2}) s->SetSelected(false);
    h->SetSelected(true);
    // Undo does not depend on what is selected: its state is taken over from the context. It was
    // off in the table above and comes on with this field.
    ctx.UndoEnabled = true;
    info = computeSelectionInfo(d.doc, ctx);
    EXPECT_EQ(info.actionEnabled("actSelectNextStitchingHole"), true);
    EXPECT_EQ(info.actionEnabled("actChangeStitchingHoleShape"), true);
    EXPECT_EQ(info.actionEnabled("actUndo"), true);

    // The leather picture needs a closed outline through the first listed shape.
    c->SetSelected(false);
    h->SetSelected(false);
    // Three lines join end to end from (0, 0) over (10, 0) and (5, 8) back to the start. One side
    // alone is selected, so the outline has to be traced through shapes that are not.
    Drawing tri;
    TKV_Path* side = tri.addLine({0, 0}, {10, 0});
    tri.addLine({10, 0}, {5, 8});
    tri.addLine({5, 8}, {0, 0});
    side->SetSelected(true);
    EXPECT_EQ(computeSelectionInfo(tri.doc, ctx).actionEnabled("actSimulateWithLeatherPicture"), true);
}

TEST(SelectionInfo, TotalLengthAndTheTextsWithoutMeasuredShapes) {
    Drawing d;
    TKV_Path* l1 = d.addLine({0, 0}, {10, 0});
    TKV_Path* l2 = d.addLine({0, 5}, {20, 5});
    TKV_Path* p = d.add(dot({5, 5}, 0));
    // Palette indices count from 0 but are shown from 1, so index 2 appears as 3 in the text. The
    // colour is written as eight hexadecimal digits, alpha first.
    p->FPalletIndex = 2;
    p->FColor = 0xFF102030u;
    TSelectionInfoContext ctx;

    l1->SetSelected(true);
    l2->SetSelected(true);
    TSelectionInfo info = computeSelectionInfo(d.doc, ctx);
    // The lengths 10 and 20 add up to 30.00. The two spaces at the end belong to the text.
    EXPECT_EQ(info.TotalLength, QStringLiteral("Total Length=30.00 mm  "));
    EXPECT_FALSE(info.ID.has_value()) << "the shape info stays";

    l2->SetSelected(false);
    info = computeSelectionInfo(d.doc, ctx);
    // With a single line selected the total is emptied, whereas the range has no value. An empty
    // text wipes what is displayed; a missing one leaves it alone.
    EXPECT_EQ(info.TotalLength, QString());
    EXPECT_FALSE(info.Range.has_value());

    l1->SetSelected(false);
    p->SetSelected(true);
    info = computeSelectionInfo(d.doc, ctx);
    // For a dot the texts for id, length and stitches are set but empty, which clears them, and
    // the range text carries id, palette and colour together.
    EXPECT_EQ(info.ID, QString());
    EXPECT_EQ(info.Length, QString());
    EXPECT_EQ(info.NumOfStitches, QString());
    EXPECT_EQ(info.Range, QStringLiteral("ID=%1; Palette=3; Color=FF102030; ").arg(p->FID));
}

// The status line's selection words in every language of the table: the
// selection-wide texts and one shape's, each word the language's own.
TEST(SelectionInfo, TheSelectionWordsAreTheInterfaceLanguages) {
    Drawing d;
    TMultiLang texts;
    TKV_Path* l1 = d.addLine({0, 0}, {10, 0});
    TKV_Path* l2 = d.addLine({0, 5}, {20, 5});
    TKV_Path* p = d.add(dot({5, 5}, 0));
    p->FPalletIndex = 2;
    p->FColor = 0xFF102030u;
    const TLengthFormatSettings mm;
    for (const QString& lang : texts.languageCodes()) {
        // Looking a word up also checks that it exists, so a missing translation is reported with
        // its key and language and does not pass as two equal empty texts.
        const auto word = [&](const char* key) {
            const QString w = texts.getTranslation(lang, QString::fromLatin1(key));
            EXPECT_FALSE(w.isEmpty()) << key << " in " << lang.toStdString();
            return w;
        };
        TSelectionInfoContext ctx;
        ctx.Texts = &texts;
        ctx.LangID = lang;
        // The dot is still selected from the previous language, and would otherwise be counted
        // along with the two lines.
        for (TKV_Path* s : d.doc) s->SetSelected(false);
        l1->SetSelected(true);
        l2->SetSelected(true);
        EXPECT_EQ(computeSelectionInfo(d.doc, ctx).TotalLength, word("infoTotalLength") + "30.00 mm  ")
            << lang.toStdString();
        l1->SetSelected(false);
        l2->SetSelected(false);
        p->SetSelected(true);
        EXPECT_EQ(computeSelectionInfo(d.doc, ctx).Range, QStringLiteral("ID=%1; ").arg(p->FID) + word("infoPalette") +
                                                             "3; " + word("infoColor") + "FF102030; ")
            << lang.toStdString();
        // The line is no longer selected at this point: the number in the text comes from the
        // second argument. It is shown one higher, so 2 becomes 3.
        const TShapeInfoTexts t = shapeInfoTexts(*l1, 2, mm, &texts, lang);
        EXPECT_EQ(t.ID, "(" + word("infoSelected") + QStringLiteral("3) ID=%1; ").arg(l1->FID)) << lang.toStdString();
        EXPECT_TRUE(t.Range.startsWith(word("infoRange") + "(0.00, 0.00)-(10.00, 0.00); ")) << t.Range.toStdString();
        EXPECT_EQ(t.Length, word("infoLength") + "10.00 mm; ") << lang.toStdString();
        // No English word where the language has its own.
        if (lang != u"en")
            for (const char* key : {"infoTotalLength", "infoSelected", "infoRange", "infoLength"})
                EXPECT_NE(word(key), texts.getTranslation("en", QString::fromLatin1(key))) << key << " in "
                                                                                         << lang.toStdString();
    }
}

TEST(SelectionInfo, ShapeInfoTextsByType) {
    Drawing d;
    TMultiLang texts;
    const TLengthFormatSettings mm;
    TKV_Path* ellipse = d.add(newShape(0));
    // The last two values are the full width and height, not radii, as the text below shows with
    // dx=10.00 and dy=20.00.
    ellipse->drawEllipsePath({0, 0}, 10, 20);
    TKV_Path* round = d.add(circle({0, 0}, 10, 0));
    TKV_Path* l = d.addLine({1, 2}, {4, 6});
    l->FPalletIndex = 3;
    l->FColor = 0xFFFF0000u;
    auto a = newShape(0);
    // A quarter arc about (0, 0) from (10, 0) to (0, 10). Its length is 2 * pi * 10 / 4, about
    // 15.71, and the expected text below is checked as far as the 15.
    a->drawArcPath({0, 0}, {10, 10}, {10, 0}, {0, 10}, 90);
    TKV_Path* arc = d.add(std::move(a));

    const TShapeInfoTexts e = shapeInfoTexts(*ellipse, 0, mm, &texts, "en");
    EXPECT_TRUE(e.Length.startsWith("Diameter=dx=10.00 mm;dy=20.00 mm; ; Circumference=")) << e.Length.toStdString();
    // An ellipse gets no range coordinates, so this text begins with the space that stands before
    // the palette word.
    EXPECT_EQ(e.Range, QStringLiteral(" Palette=1; Color=FF000000; "));

    const TShapeInfoTexts c = shapeInfoTexts(*round, 0, mm, &texts, "en");
    EXPECT_TRUE(c.Length.startsWith("Diameter=10.00 mm; Circumference=")) << c.Length.toStdString();

    const TShapeInfoTexts t = shapeInfoTexts(*l, 2, mm, &texts, "en");
    // An argument of 2 puts "(Sel=3)" in front of the id. With 0, as for the arc further down, the
    // prefix is left out altogether.
    EXPECT_EQ(t.ID, QStringLiteral("(Sel=3) ID=%1; ").arg(l->FID));
    EXPECT_EQ(t.Range, QStringLiteral("Range=(1.00, 2.00)-(4.00, 6.00);  Palette=4; Color=FFFF0000; "));
    // The line from (1, 2) to (4, 6) spans 3 across and 4 down, which gives the length 5.
    EXPECT_EQ(t.Length, QStringLiteral("Length=5.00 mm; "));

    const TShapeInfoTexts r = shapeInfoTexts(*arc, 0, mm, &texts, "en");
    EXPECT_TRUE(r.Length.startsWith("R=10.00 mm, 90.0deg, Circumference=15.")) << r.Length.toStdString();
    EXPECT_EQ(r.ID, QStringLiteral("ID=%1; ").arg(arc->FID));

    // Inch mode: lengths in the hybrid style, range coordinates as plain decimal inches.
    const TLengthFormatSettings inch = TLengthFormatSettings::Default(umIN);
    // Coordinates are stored in millimetres, so 25.4 comes out as exactly one inch.
    TKV_Path* l2 = d.addLine({0, 0}, {25.4f, 0});
    // No table of texts is passed here, and the English words still appear.
    const TShapeInfoTexts i = shapeInfoTexts(*l2, 0, inch, nullptr, "en");
    // The comparison stops at the first semicolon, which leaves palette and colour out of it.
    EXPECT_EQ(i.Range.left(i.Range.indexOf(';')), QStringLiteral("Range=(0.000000, 0.000000)-(1.000000, 0.000000)"));
    EXPECT_EQ(i.Length, QStringLiteral("Length=1 in (1.000000); "));
}

// ---- Moving ----------------------------------------------------------------------------------

TEST(SelectionMove, EachTypeMovesByTheVector) {
    // The two parts differ in size and sign, so a swapped axis, a lost sign or a part applied
    // twice gives a wrong point.
    const TPointF d{2.0f, -3.0f};
    auto moved = [d](TPointF p) { return TPointF(p.X + d.X, p.Y + d.Y); };

    auto l = line({0, 0}, {4, 0}, 1);
    // This flag is not part of the geometry. It is set first to show that moving the line does not
    // reset it.
    l->FIsFreeAngle = true;
    moveShapeBy(*l, d, false);
    EXPECT_TRUE(l->FStartPt.identicalTo({2, -3}));
    EXPECT_TRUE(l->FEndPt.identicalTo({6, -3}));
    // The outline is checked besides the end point, since the shape holds its position in both and
    // they must move together.
    EXPECT_TRUE(l->FData.point(1).identicalTo({6, -3}));
    EXPECT_TRUE(l->FIsFreeAngle);

    auto b = newShape(2);
    // The two middle points are the control points. They have to move with the ends, or the curve
    // would change its form.
    b->drawBezierPath({0, 0}, {1, 2}, {3, 2}, {4, 0});
    moveShapeBy(*b, d, false);
    EXPECT_TRUE(b->FBezierCp1.identicalTo(moved({1, 2})));
    EXPECT_TRUE(b->FBezierCp2.identicalTo(moved({3, 2})));
    EXPECT_TRUE(b->FEndPt.identicalTo(moved({4, 0})));

    auto e = circle({5, 5}, 4, 3);
    moveShapeBy(*e, d, false);
    EXPECT_TRUE(e->FCenter.identicalTo(moved({5, 5})));
    EXPECT_FLOAT_EQ(e->FWidth, 4.0f);

    auto a = newShape(4);
    a->drawArcPath({0, 0}, {10, 10}, {10, 0}, {0, 10}, 90);
    moveShapeBy(*a, d, false);
    EXPECT_TRUE(a->FCenter.identicalTo(moved({0, 0})));
    EXPECT_TRUE(a->FStartPt.identicalTo(moved({10, 0})));
    // The sweep is an angle and must stay at 90, while the centre and start point move.
    EXPECT_FLOAT_EQ(a->FSweepAngle, 90.0f);

    // A dot keeps its own size.
    auto p = newShape(5);
    // The size given here is a radius: a value of 2 leads to the width of 4 that is checked after
    // the move.
    p->drawDotPath({1, 1}, 2.0f);
    moveShapeBy(*p, d, false);
    EXPECT_TRUE(p->FStartPt.identicalTo(moved({1, 1})));
    EXPECT_FLOAT_EQ(p->FWidth, 4.0f);

    // A free path moves its outline and its box corners follow.
    auto o = newShape(6);
    o->FData.moveTo({0, 0});
    o->FData.lineTo({3, 4});
    // The box is measured once before the move, so corners kept from that time would show up as
    // (0, 0) and (3, 4) where (2, -3) and (5, 1) are expected.
    o->getBoundary(true);
    moveShapeBy(*o, d, false);
    EXPECT_TRUE(o->FData.point(1).identicalTo(moved({3, 4})));
    EXPECT_TRUE(o->FStartPt.identicalTo(moved({0, 0})));
    EXPECT_TRUE(o->FEndPt.identicalTo(moved({3, 4})));

    // A text moves its outline and its anchor points.
    auto t = newShape(7);
    t->FShapeType = ShapeTypes::Text;
    t->FData.moveTo({0, 0});
    t->FData.lineTo({1, 1});
    // The anchor points and the centre of a text are fields beside its outline and are set by hand
    // here. Each has to be shifted in its own right, the centre from (0.5, 0.5) to (2.5, -2.5).
    t->FStartPt = {0, 0};
    t->FEndPt = {1, 1};
    t->FCenter = {0.5f, 0.5f};
    moveShapeBy(*t, d, false);
    EXPECT_TRUE(t->FData.point(0).identicalTo(moved({0, 0})));
    EXPECT_TRUE(t->FEndPt.identicalTo(moved({1, 1})));
    EXPECT_TRUE(t->GetCenter().identicalTo(moved({0.5f, 0.5f}))) << "the centre goes along";
}

TEST(SelectionMove, AMandalaMemberTakesItsCentreAlongOutsideMandalaMode) {
    auto l = line({0, 0}, {4, 0}, 1);
    l->FMandalaID = 9;
    l->FMandalaCenter = {10, 10};
    // The last argument decides whether the mandala centre goes along, and the result reports
    // whether it did. The line itself moves in both calls but its centre just once, so it ends at
    // (11, 11).
    EXPECT_FALSE(moveShapeBy(*l, {1, 1}, false));
    EXPECT_TRUE(l->FMandalaCenter.identicalTo({10, 10}));
    EXPECT_TRUE(moveShapeBy(*l, {1, 1}, true));
    EXPECT_TRUE(l->FMandalaCenter.identicalTo({11, 11}));
}

// ---- Deleting --------------------------------------------------------------------------------

TEST(SelectionDelete, OnlyTheActiveLayerLosesItsSelectedShapesAndTheirRecords) {
    Drawing d;
    d.doc.addLayer(-1, QString(), true);
    TKV_Path* a = d.addWithRecords(line({0, 0}, {10, 10}, 0), 0);
    TKV_Path* b = d.addWithRecords(line({0, 10}, {10, 0}, 0), 0);
    TKV_Path* c = d.addWithRecords(line({0, 5}, {10, 5}, 0), 1);
    // All three lines pass through (5, 5), so each pair has a record, including the pairs that
    // span two layers.
    ASSERT_EQ(d.list.count(), 3);
    a->SetSelected(true);
    c->SetSelected(true);
    // The line on layer 1 is selected as well, but collecting for layer 0 leaves it out.
    // Collecting deletes nothing; it names the shapes that removeShapes then takes.
    const std::vector<TKV_Path*> doomed = collectSelectionForDeletion(d.doc, 0);
    EXPECT_EQ(doomed, std::vector<TKV_Path*>{a});
    EXPECT_EQ(removeShapes(d.doc, d.list, doomed), 1);
    EXPECT_EQ(d.doc.shapes(), (std::vector<TKV_Path*>{b, c}));
    ASSERT_EQ(d.list.count(), 1);
    // Two of the three records named the removed line and went with it. The sets make the check
    // independent of which shape the remaining record names first.
    EXPECT_EQ(std::set<TKV_Path*>({d.list.items(0)->FPath1, d.list.items(0)->FPath2}), std::set<TKV_Path*>({b, c}));
}

TEST(SelectionDelete, ASelectedMandalaMemberTakesItsWholeGroupOnTheActiveLayer) {
    Drawing d;
    std::vector<TKV_Path*> members = addMandala(d, 50, 4);
    TKV_Path* keep = d.addLine({30, 30}, {40, 40});
    // One flagged member is enough: the collecting step widens the choice to all four, so the
    // group is never left with a gap.
    members[2]->SetSelected(true);
    removeShapes(d.doc, d.list, collectSelectionForDeletion(d.doc, 0));
    EXPECT_EQ(d.doc.shapes(), std::vector<TKV_Path*>{keep});
}

TEST(SelectionDelete, StitchLinksToRemovedHolesAreRepaired) {
    Drawing d;
    TKV_Path* h1 = addHole(d, {0, 0}, -1, -1);
    TKV_Path* h2 = addHole(d, {4, 0}, -1, -1);
    TKV_Path* h3 = addHole(d, {8, 0}, -1, -1);
    h1->FNextStitchID = h2->FID;
    h2->FPrevStitchID = h1->FID;
    h2->FNextStitchID = h3->FID;
    h3->FPrevStitchID = h2->FID;
    // A hole that names h1 as its predecessor while h1 points on to h2.
    TKV_Path* h4 = addHole(d, {0, 4}, h1->FID, -1);
    h2->SetSelected(true);
    removeShapes(d.doc, d.list, collectSelectionForDeletion(d.doc, 0));
    // The repair works on the list as it stands, so it has to run after the removal. Before that
    // h2 could still be found and h1 would keep its successor.
    repairStitchLinks(d.doc);
    EXPECT_EQ(h3->FPrevStitchID, -1) << "its predecessor is gone";
    // h1 lost its successor; the first hole naming h1 as predecessor takes that place.
    EXPECT_EQ(h1->FNextStitchID, h4->FID);
    EXPECT_EQ(h4->FPrevStitchID, h1->FID);
}

TEST(SelectionDelete, RepairStitchLinksFollowsTheLaterOfTwoHolesWithOneId) {
    Drawing d;
    TKV_Path* h1 = addHole(d, {0, 0}, -1, -1);
    TKV_Path* twin1 = addHole(d, {4, 0}, -1, -1);
    // The new hole takes over the id of twin1 on purpose, so the id alone no longer tells which of
    // the two is meant.
    auto twin = newShape(twin1->FID);
    twin->FShapeType = ShapeTypes::StitchHole;
    TKV_Path* twin2 = d.doc.items(d.doc.add(std::move(twin), 0));
    h1->FNextStitchID = twin1->FID;
    // The later twin is the one that names h1 back, while twin1 names no predecessor. A lookup
    // that settled on twin1 would see a link without an answer, although h1 and twin2 agree.
    twin2->FPrevStitchID = h1->FID;
    repairStitchLinks(d.doc);
    EXPECT_EQ(h1->FNextStitchID, twin1->FID) << "an existing link stays";
    EXPECT_EQ(twin2->FPrevStitchID, h1->FID);
}

// ---- Duplicates -------------------------------------------------------------------------------

TEST(SelectionDuplicates, ThreeIdenticalLinesLoseTwo) {
    Drawing d;
    TKV_Path* first = d.addWithRecords(line({0, 0}, {10, 0}, 0));
    d.addWithRecords(line({10, 0}, {0, 0}, 0));        // the same line the other way round
    d.addWithRecords(line({0, 0.004f}, {10, 0}, 0));   // within 0.01
    TKV_Path* cross = d.addWithRecords(line({5, -5}, {5, 5}, 0));
    // The last argument asks for the number alone. It must equal what the real deletion reports
    // two lines further on, since the same search serves both.
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.list, true), 2);
    EXPECT_EQ(d.doc.count(), 4) << "counting only deletes nothing";
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.list, false), 2);
    // The first line in list order survives, and the two later ones, reversed or slightly shifted,
    // are taken as its copies.
    EXPECT_EQ(d.doc.shapes(), (std::vector<TKV_Path*>{first, cross}));
    // The upright line crosses all three copies at or near (5, 0), so records existed for the
    // removed ones too. Each record that remains must name two shapes still in the drawing.
    for (const TIntersection* r : d.list) {
        EXPECT_GE(d.doc.indexOf(r->FPath1), 0);
        EXPECT_GE(d.doc.indexOf(r->FPath2), 0);
    }
    TMultiLang texts;
    EXPECT_EQ(duplicatesDeletedMessage(2, &texts, "en"), QStringLiteral("Number of deleted duplicates: 2"));
}

TEST(SelectionDuplicates, IdenticalShapesOnDifferentLayersStay) {
    Drawing d;
    d.doc.addLayer(-1, QString(), true);
    d.addLine({0, 0}, {10, 0}, 0);
    d.addLine({0, 0}, {10, 0}, 1);
    // The two lines agree in every coordinate, so the layer is the one thing that keeps them
    // apart.
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.list, false), 0);
    EXPECT_EQ(d.doc.count(), 2);
}

TEST(SelectionDuplicates, MandalaGroupsCountOnceAndOneOfTwoIdenticalGroupsStays) {
    Drawing d;
    std::vector<TKV_Path*> x = addMandala(d, 10, 4);
    std::vector<TKV_Path*> y = addMandala(d, 20, 4);  // the same copies again
    const TDuplicateShapes found = findDuplicateShapes(d.doc);
    // Members of a duplicate group are not listed as single shapes; the group is named once by its
    // id. Deleting it therefore counts as 1 although four lines go, and the group added first
    // stays.
    EXPECT_TRUE(found.Shapes.empty());
    EXPECT_EQ(found.MandalaIDs, std::vector<int>{20});
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.list, false), 1);
    EXPECT_EQ(d.doc.shapes(), x);
}

TEST(SelectionDuplicates, CopiesOfOneMandalaGroupAreNotDuplicatesOfEachOther) {
    // A circle at the mandala's centre: every section's copy lies on the others.
    Drawing d;
    for (int i = 0; i < 6; ++i) d.add(circle({0, 0}, 5, 0))->FMandalaID = 33;
    TKV_Path* plain = d.add(circle({0, 0}, 5, 0));
    // The plain circle duplicates the group's first copy and goes; the group stays whole.
    const TDuplicateShapes found = findDuplicateShapes(d.doc);
    // The plain circle was added last and so is the later of two equal shapes. The six copies also
    // lie on each other, but sharing one mandala id keeps them from being compared as duplicates.
    EXPECT_EQ(found.Shapes, std::vector<TKV_Path*>{plain});
    EXPECT_TRUE(found.MandalaIDs.empty());
}

TEST(SelectionDuplicates, AMandalaCopyOnAnEarlierPlainShapeTakesItsGroup) {
    Drawing d;
    TKV_Path* plain = d.addLine({5, 0}, {10, 0});
    addMandala(d, 70, 4);  // its first copy runs from (5, 0) to (10, 0)
    // This call comes before the real deletion, so the final check of the list would also notice
    // if the unknown id had removed something.
    deleteMandalaGroup(d.doc, d.list, 999);  // an unknown group changes nothing
    // One of the four members lies on the plain line, and the other three match nothing. The group
    // still goes as a whole and counts as a single duplicate.
    EXPECT_EQ(deleteDuplicateShapes(d.doc, d.list, false), 1);
    EXPECT_EQ(d.doc.shapes(), std::vector<TKV_Path*>{plain});
}

// ---- Clear All --------------------------------------------------------------------------------

TEST(SelectionClearAll, ShapesRecordsAndLayersGoPrintPagesAndMemoStay) {
    Drawing d;
    d.doc.addLayer(-1, QStringLiteral("back"), true);
    d.addWithRecords(line({0, 0}, {10, 10}, 0));
    // The second line lies on the added layer and crosses the first, so clearing has to deal with
    // shapes on both layers and with their record.
    d.addWithRecords(line({0, 10}, {10, 0}, 0), 1);
    d.doc.FPrintOffset = {{0, 0}, {200, 0}};
    d.doc.FPrintTarget = {true, true};
    d.doc.FPrintScalePos = {0, 1};
    d.doc.FMemo = QStringLiteral("notes");
    // The last id is noted before the clearing and compared at the end: an emptied drawing carries
    // its numbering on and does not start over.
    const int lastID = d.doc.FLastID;
    clearAllShapes(d.doc, d.list);
    EXPECT_EQ(d.doc.count(), 0);
    EXPECT_EQ(d.list.count(), 0);
    // One layer entry remains after the clearing, so the drawing goes from two layers back to one
    // and is never left without any.
    EXPECT_EQ(d.doc.Layers(), std::vector<int>{0});
    EXPECT_EQ(d.doc.FPrintOffset.size(), 2u);
    EXPECT_EQ(d.doc.FMemo, QStringLiteral("notes"));
    EXPECT_EQ(d.doc.FLastID, lastID);
}
