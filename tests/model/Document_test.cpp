// The document: shapes it holds, layers, print pages, the id counter and
// group ids.
#include "model/UKorvel_document.h"

#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The static local is built on the first call and lives until the program ends, so the address
// that newDocument hands to each document stays valid for as long as that document exists.
const TMultiLang& textTable() {
    static const TMultiLang table;
    return table;
}

std::unique_ptr<TShapeList> newDocument(const QString& lang = QStringLiteral("en")) {
    return std::make_unique<TShapeList>(&textTable(), lang);
}

// The line runs from the origin to (id, 1), so shapes with different ids also differ in geometry.
// The group is assigned afterwards because the constructor takes only the id; the default 0 counts
// as belonging to no group, as getGroupIDs skips it.
std::unique_ptr<TKV_Path> shapeWith(int id, int groupId = 0) {
    auto s = std::make_unique<TKV_Path>(0, TAlphaColors::Black, 1.0f, TStrokeDash::Solid, id);
    s->drawLinePath({0, 0}, {float(id), 1});
    s->FGroupID = groupId;
    return s;
}

} // namespace

// The three print lists start out empty here, whereas clearing a document leaves one default page
// in them. Code that reads entry 0 therefore cannot rely on a page being there in a fresh
// document.
TEST(Document, NewDocumentHasOneDefaultLayerAndNoPrintArea) {
    auto doc = newDocument();
    EXPECT_EQ(doc->Layers(), std::vector<int>{0});
    EXPECT_EQ(doc->GetLayerName(0), QStringLiteral("Layer 1"));
    EXPECT_TRUE(doc->GetlayerVisible(0));
    EXPECT_FALSE(doc->GetIsIndependentLayer(0));
    EXPECT_TRUE(doc->FPrintOffset.empty());
    EXPECT_TRUE(doc->FPrintTarget.empty());
    EXPECT_TRUE(doc->FPrintScalePos.empty());
    EXPECT_EQ(doc->FLastID, 0);
    EXPECT_EQ(doc->count(), 0);
    EXPECT_FALSE(doc->FIsChanged);
    EXPECT_EQ(doc->FLastChangeTime, 0.0);
}

TEST(Document, DefaultLayerIsNamedInTheDocumentsLanguage) {
    struct Case {
        QString lang;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("en"), QStringLiteral("Layer 1")},
        {QStringLiteral("de"), QStringLiteral("Ebene 1")},
        {QStringLiteral("fr"), QStringLiteral("Calque 1")},
    };
    for (const Case& c : cases) {
        auto doc = newDocument(c.lang);
        EXPECT_EQ(doc->GetLayerName(0), c.name) << c.lang.toStdString();
    }
    // Without a text table the layer still gets an English name.
    TShapeList bare(nullptr, QStringLiteral("ja"));
    EXPECT_EQ(bare.GetLayerName(0), QStringLiteral("Layer 1"));
}

// Passing -1 asks for a fresh id, which is the largest existing one plus one: max(0, 5) + 1 = 6.
// The default name shows the id plus one. The deletion loop further down walks a copy of the id
// list, so removing layers cannot disturb the iteration.
TEST(Document, AddLayerNumbering) {
    // Layers 0 and 5: a new layer is 6, named Layer 7, visible; name and flag given are ignored.
    auto doc = newDocument();
    EXPECT_EQ(doc->addLayer(5, QStringLiteral("Five"), true), 5);
    EXPECT_EQ(doc->addLayer(-1, QStringLiteral("ignored"), false), 6);
    EXPECT_EQ(doc->GetLayerName(6), QStringLiteral("Layer 7"));
    EXPECT_TRUE(doc->GetlayerVisible(6));
    EXPECT_EQ(doc->Layers(), (std::vector<int>{0, 5, 6}));

    // An explicit id keeps its name and visibility, not independent, at the end.
    EXPECT_EQ(doc->addLayer(3, QStringLiteral("Three"), false), 3);
    // The list keeps the order of insertion and is not sorted by id, so 3 comes after 6.
    EXPECT_EQ(doc->Layers(), (std::vector<int>{0, 5, 6, 3}));
    EXPECT_EQ(doc->GetLayerName(3), QStringLiteral("Three"));
    EXPECT_FALSE(doc->GetlayerVisible(3));
    EXPECT_FALSE(doc->GetIsIndependentLayer(3));

    // With every layer deleted, the next new layer is 0 again.
    for (int id : std::vector<int>(doc->Layers())) doc->deleteLayer(id);
    EXPECT_TRUE(doc->Layers().empty());
    EXPECT_EQ(doc->addLayer(-1, QString(), false), 0);
    EXPECT_EQ(doc->GetLayerName(0), QStringLiteral("Layer 1"));
}

TEST(Document, AddingAnExistingLayerIdIsRefusedWithoutChange) {
    auto doc = newDocument();
    doc->addLayer(2, QStringLiteral("Two"), false);
    // The refused call differs from the first in both name and visibility, so a partial overwrite
    // before the throw would show up in the checks below.
    EXPECT_THROW(doc->addLayer(2, QStringLiteral("Again"), true), ELayerError);
    EXPECT_EQ(doc->Layers(), (std::vector<int>{0, 2}));
    EXPECT_EQ(doc->GetLayerName(2), QStringLiteral("Two"));
    EXPECT_FALSE(doc->GetlayerVisible(2));
}

// Reading an unknown id gives a neutral value (empty name, false), while writing to one throws.
// Deleting one is silently accepted.
TEST(Document, UnknownLayerIds) {
    auto doc = newDocument();
    EXPECT_EQ(doc->GetLayerName(7), QString());
    EXPECT_FALSE(doc->GetlayerVisible(7));
    EXPECT_FALSE(doc->GetIsIndependentLayer(7));
    EXPECT_THROW(doc->SetlayerVisible(7, true), ELayerError);
    EXPECT_THROW(doc->SetIsIndependentLayer(7, true), ELayerError);
    EXPECT_THROW(doc->SetLayerName(7, QStringLiteral("x")), ELayerError);
    doc->deleteLayer(7); // nothing happens
    EXPECT_EQ(doc->Layers(), std::vector<int>{0});
    // Neither the refused setters nor the delete may leave an entry for layer 7 behind, so the
    // reads are repeated.
    EXPECT_FALSE(doc->GetlayerVisible(7));
    EXPECT_EQ(doc->GetLayerName(7), QString());
}

// Each value set here is the opposite of the default layer's, so a setter that did nothing would
// fail.
TEST(Document, LayerSettersChangeExistingLayers) {
    auto doc = newDocument();
    doc->SetlayerVisible(0, false);
    doc->SetIsIndependentLayer(0, true);
    doc->SetLayerName(0, QStringLiteral("Back"));
    EXPECT_FALSE(doc->GetlayerVisible(0));
    EXPECT_TRUE(doc->GetIsIndependentLayer(0));
    EXPECT_EQ(doc->GetLayerName(0), QStringLiteral("Back"));
}

TEST(Document, RestoreLayersOverShapesOnUnknownLayers) {
    // Shapes on layers 0 (present), 4, 4 and 2: layers 4 and 2 are appended, in that order.
    auto doc = newDocument(QStringLiteral("de"));
    // Adding a shape only records the layer id in it and creates no layer, which is why layer 4
    // still reads as hidden on the next line.
    for (int layer : {0, 4, 4, 2}) doc->add(shapeWith(doc->getNextID()), layer);
    EXPECT_FALSE(doc->GetlayerVisible(4)); // hidden until restored
    doc->restoreLayers();
    EXPECT_EQ(doc->Layers(), (std::vector<int>{0, 4, 2}));
    struct Case {
        int id;
        QString name;
    };
    // The names of restored layers are fixed English, whatever the language.
    const Case cases[] = {{4, QStringLiteral("Layer 5")}, {2, QStringLiteral("Layer 3")}};
    for (const Case& c : cases) {
        EXPECT_EQ(doc->GetLayerName(c.id), c.name);
        EXPECT_TRUE(doc->GetlayerVisible(c.id));
        EXPECT_FALSE(doc->GetIsIndependentLayer(c.id));
    }
}

// deleteLayer changes the layer list alone. The shape keeps the id of a layer that is gone, which
// is the state restoreLayers repairs by appending the layer again.
TEST(Document, DeleteLayerLeavesItsShapes) {
    auto doc = newDocument();
    doc->addLayer(1, QStringLiteral("One"), true);
    doc->add(shapeWith(1), 1);
    doc->deleteLayer(1);
    ASSERT_EQ(doc->count(), 1);
    EXPECT_EQ(doc->items(0)->FLayerID, 1);
    EXPECT_EQ(doc->Layers(), std::vector<int>{0});
}

TEST(Document, CopyLayersFromKeepsOrderNamesAndFlags) {
    auto source = newDocument();
    // Removing the default layer first lets the source hold 2 before 0, so a copy that sorted by
    // id would be noticed.
    source->deleteLayer(0);
    source->addLayer(2, QStringLiteral("Two"), false);
    source->addLayer(0, QStringLiteral("Zero"), true);
    source->SetIsIndependentLayer(2, true);

    auto doc = newDocument();
    // Layer 9 exists only in the target: the copy must replace the target's layers, not merge with
    // them, so its name and visibility have to be gone as well.
    doc->addLayer(9, QStringLiteral("Nine"), true);
    doc->copyLayersFrom(*source);
    EXPECT_EQ(doc->Layers(), (std::vector<int>{2, 0}));
    EXPECT_EQ(doc->GetLayerName(2), QStringLiteral("Two"));
    EXPECT_EQ(doc->GetLayerName(0), QStringLiteral("Zero"));
    EXPECT_FALSE(doc->GetlayerVisible(2));
    EXPECT_TRUE(doc->GetIsIndependentLayer(2));
    EXPECT_EQ(doc->GetLayerName(9), QString());
    EXPECT_FALSE(doc->GetlayerVisible(9));
}

TEST(Document, IdsAreNeverHandedOutTwiceAlsoAcrossClearAll) {
    auto doc = newDocument();
    EXPECT_EQ(doc->getNextID(), 1);
    EXPECT_EQ(doc->getNextID(), 2);
    doc->add(shapeWith(2), 0);
    doc->FMemo = QStringLiteral("memo");
    doc->FIsChanged = true;
    doc->FLastChangeTime = doc->FLastSavedTime = doc->FLastOperatedTime = 45000.5;
    doc->FNumAlwaysShowStitchSimulator = 3;
    doc->addLayer(-1, QString(), true);
    doc->FPrintOffset.push_back({5, 5});
    doc->clearAll();
    // Two ids were handed out before the clear, so the next is 3. Restarting at 1 would give new
    // shapes ids already used earlier.
    EXPECT_EQ(doc->getNextID(), 3);
    EXPECT_EQ(doc->count(), 0);
    EXPECT_TRUE(doc->FMemo.isEmpty());
    EXPECT_EQ(doc->Layers(), std::vector<int>{0});
    EXPECT_EQ(doc->GetLayerName(0), QStringLiteral("Layer 1"));
    EXPECT_FALSE(doc->FIsChanged);
    EXPECT_EQ(doc->FLastChangeTime, 0.0);
    EXPECT_EQ(doc->FLastSavedTime, 0.0);
    EXPECT_EQ(doc->FLastOperatedTime, 0.0);
    EXPECT_EQ(doc->FNumAlwaysShowStitchSimulator, 0);
    ASSERT_EQ(doc->FPrintOffset.size(), 1u);
    EXPECT_TRUE(doc->FPrintOffset[0] == TPointF(0, 0));
}

TEST(Document, UpdateLastID) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> idAndGroup;
        int expected;
    };
    const Case cases[] = {
        {"shape ids 4 and 9, group 12", {{4, 0}, {9, 12}}, 12},
        {"largest shape id", {{4, 3}, {15, 0}}, 15},
        {"no shapes", {}, 0},
        {"only negative ids", {{-1, 0}}, 0},
    };
    for (const Case& c : cases) {
        auto doc = newDocument();
        // The planted 99 is larger than every id in the table, so the result shows that the
        // counter is recomputed from the shapes and can go down, not merely be raised. Group ids
        // count too: ids 4 and 9 with group 12 give 12. The result never drops below 0, even when
        // the only id is -1.
        doc->FLastID = 99;
        for (auto [id, group] : c.idAndGroup) doc->add(shapeWith(id, group), 0);
        doc->updateLastID();
        EXPECT_EQ(doc->FLastID, c.expected) << c.name;
    }
}

TEST(Document, GroupIDsInOrderOfFirstOccurrence) {
    auto doc = newDocument();
    std::vector<TKV_Path*> loose;
    // This vector owns the shapes that loose merely points to. When it grows, the unique_ptrs move
    // but the shapes stay put, so the raw pointers remain valid.
    std::vector<std::unique_ptr<TKV_Path>> keep;
    for (int group : {3, 0, 3, 7, -1, 7}) {
        doc->add(shapeWith(1, group), 0);
        keep.push_back(shapeWith(1, group));
        loose.push_back(keep.back().get());
    }
    // From 3, 0, 3, 7, -1, 7 the values 0 and -1 are dropped and repeats are kept once. Both
    // overloads, for a document and for plain pointers, must agree.
    EXPECT_EQ(getGroupIDs(*doc), (std::vector<int>{3, 7}));
    EXPECT_EQ(getGroupIDs(loose), (std::vector<int>{3, 7}));
}

TEST(Document, PrintPagesAlwaysOneAfterClear) {
    auto doc = newDocument();
    // The first clear starts from empty lists and the second from lists with an extra page; both
    // must end with exactly one default entry in each of the three lists, which run in parallel by
    // page.
    doc->clearPrintPagesInfo();
    doc->FPrintOffset.push_back({100, 0});
    doc->FPrintTarget.push_back(false);
    doc->FPrintScalePos.push_back(4);
    doc->clearPrintPagesInfo();
    ASSERT_EQ(doc->FPrintOffset.size(), 1u);
    ASSERT_EQ(doc->FPrintTarget.size(), 1u);
    ASSERT_EQ(doc->FPrintScalePos.size(), 1u);
    EXPECT_TRUE(doc->FPrintOffset[0] == TPointF(0, 0));
    EXPECT_TRUE(doc->FPrintTarget[0]);
    EXPECT_EQ(doc->FPrintScalePos[0], 0);
}

TEST(Document, AddSetsTheLayerAndListOperationsKeepOwnership) {
    auto doc = newDocument();
    std::vector<TKV_Path*> made;
    for (int i = 1; i <= 3; ++i) {
        auto s = shapeWith(i);
        // The raw pointer is noted before the move, since s is empty afterwards; it serves to
        // compare identity while the document owns the shape.
        made.push_back(s.get());
        EXPECT_EQ(doc->add(std::move(s), 7), i - 1);
    }
    EXPECT_EQ(made[0]->FLayerID, 7);
    EXPECT_EQ(doc->shapes(), made);
    // Swapping positions 0 and 2 turns the order 1, 2, 3 into 3, 2, 1.
    doc->exchange(0, 2);
    EXPECT_EQ(doc->items(0), made[2]);
    EXPECT_EQ(doc->indexOf(made[0]), 2);
    EXPECT_EQ(doc->findShapeByID(2), made[1]);
    EXPECT_EQ(doc->findShapeByID(42), nullptr);

    // Extracting hands ownership back to the caller and closes the gap, leaving shapes 3 and 1. A
    // second extract of the same pointer finds nothing and gives null.
    std::unique_ptr<TKV_Path> taken = doc->extract(made[1]);
    EXPECT_EQ(taken.get(), made[1]);
    EXPECT_EQ(doc->count(), 2);
    EXPECT_EQ(doc->extract(made[1]), nullptr);
    doc->insert(0, std::move(taken));
    EXPECT_EQ(doc->items(0), made[1]);
    EXPECT_EQ(doc->items(0)->FLayerID, 7); // insert keeps the layer
    // This frees shape 2, which was just inserted at the front, so made[1] must not be
    // dereferenced from here on.
    doc->deleteAt(0);
    EXPECT_EQ(doc->count(), 2);
    EXPECT_THROW(doc->items(5), std::out_of_range);
    EXPECT_THROW(doc->insert(9, shapeWith(9)), std::out_of_range);

    int visited = 0;
    for (TKV_Path* s : *doc) {
        EXPECT_NE(s, nullptr);
        ++visited;
    }
    EXPECT_EQ(visited, 2);
}

TEST(Document, CountsShapesThatAlwaysShowTheStitchSimulator) {
    auto doc = newDocument();
    for (bool flag : {true, false, true}) {
        auto s = shapeWith(doc->getNextID());
        s->FAlwaysShowStitchSimulator = flag;
        doc->add(std::move(s), 0);
    }
    // The field holds the result of this explicit recount; two of the three shapes carry the flag.
    doc->countNumOfAlwaysShowStitchSimulator();
    EXPECT_EQ(doc->FNumAlwaysShowStitchSimulator, 2);
}

TEST(Document, DestroyingTheDocumentFreesItsShapes) {
    // The document owns its shapes: a snapshot or scratch document that goes
    // away takes them along, so nothing leaks. Observed through a shape's
    // shared pricking iron, whose use count drops when the shape is freed.
    auto iron = std::make_shared<TPrickingIron>();
    {
        auto doc = newDocument();
        auto s = shapeWith(1);
        s->FPrickingIron = iron;
        doc->add(std::move(s), 0);
        // One reference is the local variable and the other the shape's. Leaving the inner scope
        // destroys the document, and the count falls back to 1 only if the shape went with it.
        EXPECT_EQ(iron.use_count(), 2);
    }
    EXPECT_EQ(iron.use_count(), 1);
}
