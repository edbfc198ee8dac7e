// The layer commands without a window: list items, the active layer after a
// rebuild, command states, adding, deleting, reordering, visibility,
// merging, flattening, moving and duplicating shapes between layers.
#include "editing/uLayerCommands.h"

#include "EditCommandsFixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace editing_test;

namespace {

// A drawing with layers 0, 1, 2 ("Layer 1" ... "Layer 3"), all visible.
void addThreeLayers(Drawing& d) {
    // A new document already holds layer 0, so two additions make three; the tests count on ids 1
    // and 2 for them, in this order.
    d.doc.addLayer(-1, QString(), true);
    d.doc.addLayer(-1, QString(), true);
}

std::vector<int> order(const Drawing& d) { return d.doc.Layers(); }

} // namespace

TEST(LayerList, ItemsFollowTheOrderAndMarkIndependentLayers) {
    Drawing d;
    addThreeLayers(d);
    d.doc.SetIsIndependentLayer(1, true);
    d.doc.SetlayerVisible(2, false);
    const std::vector<TLayerListItem> items = layerListItems(d.doc);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].Text, QStringLiteral("Layer 1"));
    EXPECT_EQ(items[1].Text, QStringLiteral("** Layer 2 **"));
    EXPECT_TRUE(items[1].Independent);
    EXPECT_EQ(items[2].ID, 2);
    EXPECT_FALSE(items[2].Visible);
}

TEST(LayerList, TheActiveLayerStaysElseTheFirstVisibleElseTheFirst) {
    Drawing d;
    addThreeLayers(d);
    EXPECT_EQ(resolveActiveLayer(d.doc, 2), 2);
    d.doc.SetlayerVisible(0, false);
    // There is no layer 7, so the active layer cannot stay and the fallback is taken: layer 0 is
    // hidden, which leaves layer 1 as the first visible one.
    EXPECT_EQ(resolveActiveLayer(d.doc, 7), 1) << "the first visible layer";
    d.doc.SetlayerVisible(1, false);
    d.doc.SetlayerVisible(2, false);
    EXPECT_EQ(resolveActiveLayer(d.doc, 7), 0) << "none visible: the first";
    // The loop runs over a copy of the ids, because deleteLayer changes the list that would
    // otherwise be iterated.
    for (int id : std::vector<int>(d.doc.Layers())) d.doc.deleteLayer(id);
    EXPECT_EQ(resolveActiveLayer(d.doc, 7), 0) << "a document without layers gets one";
    EXPECT_EQ(d.doc.Layers().size(), 1u);
}

TEST(LayerList, CommandStatesFollowTheCountAndTheSelectedItem) {
    // A row gives the number of layers and the position of the selected one, then the expected
    // states; several covers the commands that need more than one layer.
    struct Case {
        int count, index;
        bool up, down, several;
    } cases[] = {
        {1, 0, false, false, false},
        {3, 0, false, true, true},
        {3, 1, true, true, true},
        {3, 2, true, false, true},
        {2, -1, false, true, true},  // nothing selected
    };
    // With a layer selected, the rows fit up = index > 0 and down = index < count - 1. For 3
    // layers, index 2 allows up, but 2 < 2 fails, so neither moving down nor merging into the
    // layer below is offered.
    for (const Case& k : cases) {
        const TLayerActionStates s = layerActionStates(k.count, k.index);
        EXPECT_EQ(s.MoveUp, k.up) << k.count << "/" << k.index;
        EXPECT_EQ(s.MoveDown, k.down) << k.count << "/" << k.index;
        EXPECT_EQ(s.MergeIntoBelow, k.down);
        EXPECT_EQ(s.Delete, k.several);
        EXPECT_EQ(s.Flatten, k.several);
        EXPECT_EQ(s.HideOthers, k.several);
        EXPECT_EQ(s.ShowAll, k.several);
    }
}

TEST(AddLayer, ComesRightAfterTheActiveLayerWithTheNextFreeId) {
    Drawing d;
    addThreeLayers(d);
    // Position and id are independent: the new layer takes the place after layer 0, while its id 3
    // follows the highest id in use.
    const int id = addLayerAfter(d.doc, 0);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(order(d), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_EQ(d.doc.GetLayerName(3), QStringLiteral("Layer 4"));
    EXPECT_TRUE(d.doc.GetlayerVisible(3));
    EXPECT_FALSE(d.doc.GetIsIndependentLayer(3));
    EXPECT_EQ(addLayerAfter(d.doc, 2), 4);
    EXPECT_EQ(order(d), (std::vector<int>{0, 3, 1, 2, 4})) << "after the last: at the end";
}

TEST(DeleteLayer, TakesItsShapesAndActivatesTheLayerNowInItsPlace) {
    Drawing d;
    addThreeLayers(d);
    // The two lines cross at (5, 0), which gives the single record although they lie on different
    // layers. The circle is added without computing records, so the count stays at 1.
    TKV_Path* keep = d.addWithRecords(line({0, 0}, {10, 0}, 0), 0);
    d.addWithRecords(line({5, -5}, {5, 5}, 0), 1);
    d.add(circle({3, 3}, 2, 0), 1);
    ASSERT_EQ(d.list.count(), 1);
    int handedOver = 0;
    // The callback receives the shapes that go with the layer, here the second line and the
    // circle. Adding up the sizes makes the total independent of how many calls deliver them.
    const std::optional<int> next =
        deleteLayerWithShapes(d.doc, d.list, 1, [&](const std::vector<TKV_Path*>& going) { handedOver += int(going.size()); });
    ASSERT_TRUE(next);
    // Layer 1 stood at position 1 of 0, 1, 2; once it is gone, layer 2 stands there.
    EXPECT_EQ(*next, 2) << "the layer that followed";
    EXPECT_EQ(handedOver, 2);
    ASSERT_EQ(d.doc.count(), 1);
    EXPECT_EQ(d.doc.items(0), keep);
    // The record belonged to a crossing with a deleted line, so it must not outlive that line.
    EXPECT_EQ(d.list.count(), 0);
    EXPECT_EQ(order(d), (std::vector<int>{0, 2}));

    EXPECT_EQ(deleteLayerWithShapes(d.doc, d.list, 2), std::optional<int>(0)) << "the last: the new last";
    // An empty result means the deletion was refused; the line on layer 0 is therefore still
    // counted below.
    EXPECT_EQ(deleteLayerWithShapes(d.doc, d.list, 0), std::nullopt) << "the only layer stays";
    EXPECT_EQ(d.doc.count(), 1);
}

TEST(LayerOrder, UpAndDownExchangeNeighboursAndStopAtTheEnds) {
    Drawing d;
    addThreeLayers(d);
    // True moves towards the front of the order, false towards the end. Layer 0 is already first,
    // layer 2 already last, and 9 is no layer, so all three calls leave the order alone.
    EXPECT_FALSE(moveLayerInOrder(d.doc, 0, true));
    EXPECT_FALSE(moveLayerInOrder(d.doc, 2, false));
    EXPECT_FALSE(moveLayerInOrder(d.doc, 9, true));
    EXPECT_TRUE(moveLayerInOrder(d.doc, 2, true));
    EXPECT_EQ(order(d), (std::vector<int>{0, 2, 1}));
    EXPECT_TRUE(moveLayerInOrder(d.doc, 0, false));
    EXPECT_EQ(order(d), (std::vector<int>{2, 0, 1}));
    // Below means next in the order, not the next id: in 2, 0, 1 the layer after 0 is 1.
    EXPECT_EQ(layerBelow(d.doc, 0), std::optional<int>(1));
    EXPECT_EQ(layerBelow(d.doc, 1), std::nullopt);
}

TEST(LayerVisibility, DoubleClickShowsOnlyThatLayerUnlessAllWereVisible) {
    Drawing d;
    addThreeLayers(d);
    showOnlyLayerOnDoubleClick(d.doc, 1);
    for (int id : {0, 1, 2}) EXPECT_TRUE(d.doc.GetlayerVisible(id)) << "all visible: nothing changes";
    // One hidden layer is enough to leave the all-visible case. Hiding the very layer that is then
    // double-clicked also shows that it is switched back on.
    d.doc.SetlayerVisible(2, false);
    showOnlyLayerOnDoubleClick(d.doc, 2);
    EXPECT_FALSE(d.doc.GetlayerVisible(0));
    EXPECT_FALSE(d.doc.GetlayerVisible(1));
    EXPECT_TRUE(d.doc.GetlayerVisible(2)) << "the double-clicked layer is always shown";

    showAllLayers(d.doc);
    for (int id : {0, 1, 2}) EXPECT_TRUE(d.doc.GetlayerVisible(id));
    hideOtherLayers(d.doc, 1);
    EXPECT_FALSE(d.doc.GetlayerVisible(0));
    EXPECT_TRUE(d.doc.GetlayerVisible(1));
    EXPECT_FALSE(d.doc.GetlayerVisible(2));
}

TEST(MergeLayers, TheLayerBelowMovesIntoTheActiveOneAndGoes) {
    Drawing d;
    addThreeLayers(d);
    // Set before the lines are added, since independence decides whether their crossing at (5, 0)
    // is recorded.
    d.doc.SetIsIndependentLayer(1, true);
    d.addWithRecords(line({0, 0}, {10, 0}, 0), 0);
    TKV_Path* b = d.addWithRecords(line({5, -5}, {5, 5}, 0), 1);
    ASSERT_EQ(d.list.count(), 0) << "an independent layer meets nothing of other layers";
    EXPECT_TRUE(mergeLayerBelowInto(contextOf(d), d.doc, 0));
    EXPECT_EQ(b->FLayerID, 0);
    EXPECT_EQ(order(d), (std::vector<int>{0, 2}));
    // The moved line now shares layer 0 with the other one, so the crossing that independence had
    // kept out is found.
    EXPECT_EQ(d.list.count(), 1) << "records computed on the merged layer";
    EXPECT_FALSE(mergeLayerBelowInto(contextOf(d), d.doc, 2)) << "the last layer has none below";
}

TEST(FlattenLayers, EveryShapeOntoTheFirstLayerAndOnlyItStays) {
    Drawing d;
    addThreeLayers(d);
    // The reordering puts layer 2 first, so the test can tell the first layer in the order from
    // the one with the lowest id. Layer 2 holds no shape of its own and still is the one that
    // stays.
    moveLayerInOrder(d.doc, 2, true);
    moveLayerInOrder(d.doc, 2, true);  // order 2, 0, 1
    TKV_Path* a = d.addLine({0, 0}, {1, 1}, 0);
    TKV_Path* b = d.addLine({0, 0}, {1, 2}, 1);
    EXPECT_EQ(flattenAllLayers(contextOf(d), d.doc), 2);
    EXPECT_EQ(a->FLayerID, 2);
    EXPECT_EQ(b->FLayerID, 2);
    EXPECT_EQ(order(d), (std::vector<int>{2}));
}

TEST(MoveShapesToLayer, RecordsFollowTheNewLayersIndependence) {
    Drawing d;
    addThreeLayers(d);
    d.doc.SetIsIndependentLayer(2, true);
    d.addWithRecords(line({0, 0}, {10, 0}, 0), 0);
    TKV_Path* b = d.addWithRecords(line({5, -5}, {5, 5}, 0), 1);
    // Layers 0 and 1 are both not independent, so the crossing counts between them.
    ASSERT_EQ(d.list.count(), 1);
    std::vector<TKV_Path*> rebuilt;
    TEditContext ctx = contextOf(d);
    // Stands in for the rebuilding of mandala copies and only notes which shapes it is asked for.
    ctx.UpdateMandalaReplicas = [&](TKV_Path& s, bool) { rebuilt.push_back(&s); };
    moveShapesToLayer(ctx, {b}, 2);
    EXPECT_EQ(b->FLayerID, 2);
    EXPECT_EQ(d.list.count(), 0);
    EXPECT_TRUE(rebuilt.empty()) << "only mandala members have copies";
    // Membership is given by hand between the two moves, so the same shape is seen first without
    // and then with a rebuild. Moving back to layer 0 also brings the crossing record back.
    b->FMandalaID = 5;
    moveShapesToLayer(ctx, {b}, 0);
    EXPECT_EQ(d.list.count(), 1);
    EXPECT_EQ(rebuilt, std::vector<TKV_Path*>{b});
}

TEST(DuplicateShapesToLayer, CopiesWithNewIdsAndGroupsOnALayerMadeIndependent) {
    Drawing d;
    addThreeLayers(d);
    TKV_Path* a = d.addLine({0, 0}, {10, 0});
    TKV_Path* b = d.addLine({0, 5}, {10, 5});
    TKV_Path* m = d.addLine({20, 0}, {30, 0});
    // a and b share one fresh group id, so the copies can be checked for staying together under a
    // different id.
    a->FGroupID = b->FGroupID = d.doc.getNextID();
    m->FMandalaID = 44;
    const std::vector<TKV_Path*> copies = duplicateShapesToLayer(d.doc, {a, b, m}, 1, contextOf(d));
    EXPECT_TRUE(d.doc.GetIsIndependentLayer(1));
    EXPECT_EQ(layerListItems(d.doc)[1].Text, QStringLiteral("** Layer 2 **"));
    ASSERT_EQ(copies.size(), 3u);
    for (const TKV_Path* c : copies) EXPECT_EQ(c->FLayerID, 1);
    // The copies come in the order of the shapes passed in: 0 from a, 1 from b, 2 from m.
    EXPECT_EQ(copies[0]->FGroupID, copies[1]->FGroupID);
    EXPECT_NE(copies[0]->FGroupID, a->FGroupID);
    // This holds although the group ids differ, so isIdentical does not compare them.
    EXPECT_TRUE(copies[0]->isIdentical(*a));
    EXPECT_NE(copies[2]->FMandalaID, 44) << "a mandala copy is a new group";
    EXPECT_GT(copies[2]->FMandalaID, 0);
    std::set<int> ids;
    // The insertion reports false for an id already in the set, so a copy sharing an id with an
    // original or another copy fails here. Three originals and three copies make the six shapes
    // counted next.
    for (const TKV_Path* s : d.doc) EXPECT_TRUE(ids.insert(s->FID).second) << "id " << s->FID << " twice";
    EXPECT_EQ(d.doc.count(), 6);
}
