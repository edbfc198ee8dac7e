// Groups without a window: grouping the selection with a new id, ungrouping a
// whole group from one selected member, selecting whole groups, and undo of a
// grouping.
#include "editing/uGroups.h"
#include "editing/uUndoSnapshots.h"

#include "EditingFixtures.h"

#include <gtest/gtest.h>

using namespace editing_test;

namespace {

// The shapes enter the document in the order g1, g2, g3, u1, u2, p, so they sit at indices 0 to 5;
// the undo test relies on those positions.
struct ThreeAndThree : Drawing {
    // g1, g2, g3 in group 7; u1, u2 ungrouped; p a dot.
    TKV_Path *g1, *g2, *g3, *u1, *u2, *p;
    ThreeAndThree() {
        g1 = addLine({0, 0}, {1, 0});
        g2 = addLine({0, 1}, {1, 1});
        g3 = addLine({0, 2}, {1, 2});
        for (TKV_Path* s : {g1, g2, g3}) s->FGroupID = 7;
        // Group 7 was written by hand, so the counter is raised to at least 7; otherwise a later
        // group could be given the same id and join this one.
        doc.FLastID = std::max(doc.FLastID, 7);
        u1 = addLine({0, 3}, {1, 3});
        u2 = addLine({0, 4}, {1, 4});
        p = add(dot({5, 5}, 0));
    }
};

} // namespace

TEST(Groups, GroupingGivesTheSelectionOneNewIdAndLeavesTheOtherMembers) {
    ThreeAndThree d;
    d.g1->SetSelected(true);
    d.g2->SetSelected(true);
    d.u1->SetSelected(true);
    const int lastBefore = d.doc.FLastID;
    const int id = groupSelectedShapes(d.doc);
    EXPECT_EQ(id, lastBefore + 1) << "the id comes from the document's counter";
    for (TKV_Path* s : {d.g1, d.g2, d.u1}) EXPECT_EQ(s->FGroupID, id);
    EXPECT_EQ(d.g3->FGroupID, 7) << "the unselected member stays in its group";
    EXPECT_EQ(d.u2->FGroupID, 0);
    // The comparison depends on order: the members come back as they stand in the document. A
    // shape holds one group id, so g1 and g2 have left group 7.
    EXPECT_EQ(getShapesOfGroup(d.doc, id), (std::vector<TKV_Path*>{d.g1, d.g2, d.u1}));
}

TEST(Groups, DotsAndHolesCountAndOneShapeMakesNoGroup) {
    ThreeAndThree d;
    d.u1->SetSelected(true);
    const int lastBefore = d.doc.FLastID;
    EXPECT_EQ(groupSelectedShapes(d.doc), 0);
    EXPECT_EQ(d.u1->FGroupID, 0);
    EXPECT_EQ(d.doc.FLastID, lastBefore) << "no id is used up";
    // u1 is still selected from the refused attempt, so the dot is the second shape and a group
    // becomes possible.
    d.p->SetSelected(true);
    const int id = groupSelectedShapes(d.doc);
    EXPECT_GT(id, 0);
    EXPECT_EQ(d.p->FGroupID, id);
}

TEST(Groups, UngroupFromOneMemberUngroupsTheWholeGroupAndSelectsIt) {
    ThreeAndThree d;
    d.g2->SetSelected(true);
    EXPECT_TRUE(selectWholeGroups(d.doc, true));
    for (TKV_Path* s : {d.g1, d.g2, d.g3}) {
        EXPECT_EQ(s->FGroupID, 0);
        EXPECT_TRUE(s->FSelected);
    }
    EXPECT_FALSE(d.u1->FSelected);
    // The three lines are still selected, but their ids are now 0, which counts as no group.
    EXPECT_FALSE(selectWholeGroups(d.doc, true)) << "nothing grouped is selected any more";
}

TEST(Groups, SelectingOneMemberSelectsTheGroup) {
    ThreeAndThree d;
    d.g3->SetSelected(true);
    d.u1->SetSelected(true);
    // The selected u1 has group id 0, and that is not reported as a group.
    EXPECT_EQ(getSelectedGroupIDs(d.doc), std::vector<int>{7});
    EXPECT_TRUE(selectWholeGroups(d.doc, false));
    for (TKV_Path* s : {d.g1, d.g2, d.g3}) {
        EXPECT_TRUE(s->FSelected);
        EXPECT_EQ(s->FGroupID, 7);
    }
    EXPECT_FALSE(selectWholeGroups(d.doc, false)) << "already whole: nothing changes";
    EXPECT_TRUE(setGroupSelected(d.doc, 7, false));
    EXPECT_FALSE(d.g1->FSelected);
    EXPECT_TRUE(d.u1->FSelected);
}

TEST(Groups, UndoAfterGroupingRestoresTheEarlierGroupIds) {
    ThreeAndThree d;
    TUndoHistory h;
    // One snapshot before the grouping and one after it give undo a state to go back to.
    h.saveSnapshot(d.doc, d.list, 0.0);
    d.g1->SetSelected(true);
    d.u2->SetSelected(true);
    const int id = groupSelectedShapes(d.doc);
    h.saveSnapshot(d.doc, d.list, 0.0);
    h.undo(d.doc, d.list);
    std::vector<int> groups;
    // Read through the document instead of the fixture's pointers, so the check holds even if undo
    // puts other objects in the list.
    for (const TKV_Path* s : d.doc) groups.push_back(s->FGroupID);
    EXPECT_EQ(groups, (std::vector<int>{7, 7, 7, 0, 0, 0}));
    h.redo(d.doc, d.list);
    EXPECT_EQ(d.doc.items(0)->FGroupID, id);
    EXPECT_EQ(d.doc.items(4)->FGroupID, id);
}
