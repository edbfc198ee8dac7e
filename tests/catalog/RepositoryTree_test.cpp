// The repository window's operations on folders and parts: new folder
// names, sorting, moving with the loop check, deleting with files, placing a
// copy of a part and making a part of shapes.
#include "CatalogTestSupport.h"

#include "catalog/uRepositoryTree.h"
#include "common/TestSupport.h"
#include "model/UKorvel_document.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>

namespace {

struct Store {
    // The folder is declared before the store, so its path exists when the store is built, and it
    // is deleted only after the store is gone.
    QTemporaryDir dir;
    TPartsRepositoryStore store{dir.path()};

    // Adds an open outline with a 10 x 4 box to the store's list, which owns it, and files it in
    // the given folder or, without one, in the root. Nothing is written to disk; tests that need
    // the file call saveRepositoryItem().
    TKV_Path* part(const char* name, TRepositoryTreeItem* folder = nullptr) {
        auto p = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, -1);
        p->FName = QString::fromUtf8(name);
        p->FData.moveTo({0, 0});
        p->FData.lineTo({10, 0});
        p->FData.lineTo({10, 4});
        TKV_Path* raw = p.get();
        store.FPartRepository.push_back(std::move(p));
        (folder ? folder : root())->FShapes.push_back(raw);
        return raw;
    }
    TRepositoryTreeItem* folder(const char* name, TRepositoryTreeItem* parent = nullptr) {
        auto f = std::make_unique<TRepositoryTreeItem>(&store.FPartRepository);
        f->FName = QString::fromUtf8(name);
        // The plain pointer is taken before the move into the parent's list. It stays valid when
        // the folder moves elsewhere, since only the unique_ptr changes place.
        TRepositoryTreeItem* raw = f.get();
        (parent ? parent : root())->FTreeItems.push_back(std::move(f));
        return raw;
    }
    TRepositoryTreeItem* root() { return store.FRootRepositoryTreeItem.get(); }
    QString fileOf(const TKV_Path* p) const {
        return store.partFilePath(QString::fromStdString(p->FGUID.toString()));
    }
};

TEST(RepositoryTree, ThreeNewFoldersInARow) {
    Store s;
    TRepositoryTreeItem* inner = s.folder("a");
    for (const char* expected : {"New Folder1", "New Folder2", "New Folder3"}) {
        const QString name = newRepositoryFolderName(*s.root());
        EXPECT_EQ(name.toStdString(), expected);
        // The folder is added below "a", not in the root, so the next call only gets a higher
        // number if the search goes through the whole tree.
        s.folder(name.toUtf8().constData(), inner);  // names anywhere in the tree count
    }
}

TEST(RepositoryTree, SortingByCodeUnits) {
    Store s;
    s.part("b");
    s.part("B");
    s.part("a");
    sortRepositoryFolderParts(*s.root());
    QStringList names;
    for (const TKV_Path* p : s.root()->FShapes) names << p->FName;
    // Upper-case letters have lower code units than lower-case ones: B is 0x42, a is 0x61 and b is
    // 0x62. A sort by language rules would put a first.
    EXPECT_EQ(names, QStringList({"B", "a", "b"}));
}

TEST(RepositoryTree, UpAndDownStopAtTheEnds) {
    std::vector<int> v{1, 2, 3};
    // A false result means that nothing was moved: the first entry cannot go up and the last
    // cannot go down.
    EXPECT_FALSE(moveSiblingUp(v, 0));
    EXPECT_TRUE(moveSiblingUp(v, 2));
    EXPECT_EQ(v, (std::vector<int>{1, 3, 2}));
    EXPECT_FALSE(moveSiblingDown(v, 2));
    EXPECT_TRUE(moveSiblingDown(v, 0));
    EXPECT_EQ(v, (std::vector<int>{3, 1, 2}));
}

TEST(RepositoryTree, NoFolderMovesIntoItselfOrBelow) {
    Store s;
    TRepositoryTreeItem* a = s.folder("a");
    TRepositoryTreeItem* b = s.folder("b", a);
    TRepositoryTreeItem* c = s.folder("c");
    TKV_Path* p = s.part("p", c);
    // The first argument is the folder to move, the second its target. With b inside a, moving a
    // into b would cut both off from the root, while moving b into a is harmless.
    EXPECT_FALSE(checkNoLoop(*a, *a));
    EXPECT_FALSE(checkNoLoop(*a, *b));
    EXPECT_TRUE(checkNoLoop(*b, *a));
    // Refused as a whole: the part does not move either.
    EXPECT_FALSE(moveRepositoryItems(*s.root(), *b, {a}, {p}));
    EXPECT_EQ(s.root()->FTreeItems.size(), 2u);
    EXPECT_EQ(c->FShapes.size(), 1u);
    // Into another folder: appended there.
    EXPECT_TRUE(moveRepositoryItems(*s.root(), *b, {c}, {p}));
    ASSERT_EQ(b->FTreeItems.size(), 1u);
    EXPECT_EQ(b->FTreeItems[0].get(), c);
    EXPECT_EQ(s.root()->FTreeItems.size(), 1u);
    EXPECT_EQ(b->FShapes, std::vector<TKV_Path*>{p});
    EXPECT_TRUE(c->FShapes.empty());
}

TEST(RepositoryTree, DeletingAFolderTakesSubFoldersPartsAndFiles) {
    Store s;
    TRepositoryTreeItem* a = s.folder("a");
    TRepositoryTreeItem* b = s.folder("b", a);
    TKV_Path* p1 = s.part("p1", a);
    TKV_Path* p2 = s.part("p2", b);
    TKV_Path* keep = s.part("keep");
    for (TKV_Path* p : {p1, p2, keep}) ASSERT_TRUE(s.store.saveRepositoryItem(*p));
    // The paths are worked out before deleting, since they come from the parts' GUIDs and the
    // parts no longer exist afterwards.
    const QString f1 = s.fileOf(p1), f2 = s.fileOf(p2), fk = s.fileOf(keep);
    deleteRepositoryFolder(s.store, a);
    EXPECT_TRUE(s.root()->FTreeItems.empty());
    ASSERT_EQ(s.store.FPartRepository.size(), 1u);
    EXPECT_EQ(s.store.FPartRepository[0].get(), keep);
    EXPECT_FALSE(QFile::exists(f1));
    EXPECT_FALSE(QFile::exists(f2));
    EXPECT_TRUE(QFile::exists(fk));
    // A single part goes with its file, from every folder that files it.
    deleteRepositoryPart(s.store, keep);
    EXPECT_TRUE(s.store.FPartRepository.empty());
    EXPECT_TRUE(s.root()->FShapes.empty());
    EXPECT_FALSE(QFile::exists(fk));
}

TEST(RepositoryPlacement, AddPutsTheBoxTopLeftOnThePointUnturned) {
    Store s;
    TKV_Path* p = s.part("p");
    // The box now runs from (100, 50) to (110, 54), so the test would fail if the placement simply
    // added the target to the part's own position.
    p->FData.translate(100, 50);
    const TPointF target(3, 4);
    // A target point that is not null sets the box's top left: a 10 x 4 box at (3, 4) ends at (13,
    // 8). The direction {1, 0} means no turn.
    const auto placed = placePartCopy(*p, 77, &target, {}, {1, 0});
    EXPECT_EQ(placed->FID, 77);
    EXPECT_EQ(placed->FName, "p");
    const TRectF box = placed->getMinMaxRect();
    EXPECT_FLOAT_EQ(box.Left, 3.0f);
    EXPECT_FLOAT_EQ(box.Top, 4.0f);
    EXPECT_FLOAT_EQ(box.Right, 13.0f);
    EXPECT_FLOAT_EQ(box.Bottom, 8.0f);
    // The repository's part stays where it was.
    EXPECT_FLOAT_EQ(p->getMinMaxRect().Left, 100.0f);
}

TEST(RepositoryPlacement, DotPlacesCentredAndAVerticalDirectionTurnsAQuarter) {
    Store s;
    TKV_Path* p = s.part("p");  // 10 x 4 box from the origin
    // Without a target point the box is centred on the given position: 50 plus and minus 5 across,
    // 60 plus and minus 2 down.
    const auto centred = placePartCopy(*p, 1, nullptr, {50, 60}, {1, 0});
    TRectF box = centred->getMinMaxRect();
    EXPECT_FLOAT_EQ(box.Left, 45.0f);
    EXPECT_FLOAT_EQ(box.Right, 55.0f);
    EXPECT_FLOAT_EQ(box.Top, 58.0f);
    EXPECT_FLOAT_EQ(box.Bottom, 62.0f);
    const auto turned = placePartCopy(*p, 2, nullptr, {50, 60}, {0, 1});
    box = turned->getMinMaxRect();
    // The turn swaps width and height. A tolerance is used because rotating floats may leave small
    // rounding errors.
    EXPECT_NEAR(box.Right - box.Left, 4.0f, 1e-4);
    EXPECT_NEAR(box.Bottom - box.Top, 10.0f, 1e-4);
    EXPECT_NEAR((box.Left + box.Right) / 2, 50.0f, 1e-4);
    // Clockwise on screen: the part's start (left end) goes to the top.
    EXPECT_NEAR(turned->FData.point(0).Y, 55.0f, 1e-4);
}

TEST(RepositoryParts, ShapesBecomeANamedPartAtTheOriginInTheRoot) {
    Store s;
    TShapeList doc(nullptr, QStringLiteral("en"));
    auto line = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, doc.getNextID());
    line->drawLinePath({20, 30}, {40, 35});
    auto circle = std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 2.0f, TStrokeDash::Solid, doc.getNextID());
    circle->drawEllipsePath({60, 60}, 10, 10);
    // The list only refers to the shapes; line and circle stay owned by this test, so they can be
    // checked after the call.
    const std::vector<TKV_Path*> shapes{line.get(), circle.get()};
    TKV_Path* made = addShapesAsPart(s.store, shapes, QStringLiteral("card"), TShapeStyle{});
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->FName, "card");
    EXPECT_EQ(made->FShapeType, ShapeTypes::Other);
    const TRectF box = made->getMinMaxRect();
    // The line begins at (20, 30), left of and above the circle, so the two shapes have to be
    // shifted together by that amount to bring the joint box to the origin.
    EXPECT_NEAR(box.Left, 0.0f, 1e-4);
    EXPECT_NEAR(box.Top, 0.0f, 1e-4);
    EXPECT_EQ(s.root()->FShapes.back(), made);
    EXPECT_EQ(s.store.FPartRepository.back().get(), made);
    // The shapes themselves are untouched.
    EXPECT_EQ(line->FStartPt, TPointF(20, 30));
    // Without shapes there is nothing to make a part of, and the caller has to be ready for a null
    // result.
    EXPECT_EQ(addShapesAsPart(s.store, {}, QStringLiteral("x"), TShapeStyle{}), nullptr);
}

} // namespace
