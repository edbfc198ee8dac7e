// The built-in parts, their folders and the archive they travel in.
#include "generators/uBuiltinParts.h"

#include "generators/uFrustumPattern.h"
#include "settings/UKV_Pallet.h"
#include "platform/ZipBase64.h"

#include <QCryptographicHash>
#include <QDate>
#include <QTime>

#include <cmath>
#include <functional>

namespace {

// Handle length of a quarter circle made of one cubic, per unit radius.
constexpr float kQuarter = 0.5522847498f;

// A GUID derived from a key: the first 16 bytes of its SHA-1, marked as a
// version-4, RFC 4122 GUID so it looks like any other.
TGUID guidOfKey(const QString& key) {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArrayLiteral("Korvel built-in part: ") + key.toUtf8(), QCryptographicHash::Sha1);
    TGUID::Bytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(hash[static_cast<qsizetype>(i)]);
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    return TGUID(bytes);
}

// ---- Outline pieces (mm, y growing downwards) ----------------------------------------

void circle(TPathData& path, float cx, float cy, float diameter) {
    const float r = diameter / 2.0f;
    path.addEllipse(TRectF(cx - r, cy - r, cx + r, cy + r));
    path.closePath();
}

void ellipse(TPathData& path, float cx, float cy, float width, float height) {
    path.addEllipse(TRectF(cx - width / 2.0f, cy - height / 2.0f, cx + width / 2.0f, cy + height / 2.0f));
    path.closePath();
}

// A quarter circle from the current point `from` round the right-angled
// corner to `to`; both lie one radius from the corner.
void roundCorner(TPathData& path, TPointF from, TPointF corner, TPointF to) {
    path.curveTo({from.X + (corner.X - from.X) * kQuarter, from.Y + (corner.Y - from.Y) * kQuarter},
                 {to.X + (corner.X - to.X) * kQuarter, to.Y + (corner.Y - to.Y) * kQuarter}, to);
}

// A rectangle at (x, y) with all four corners rounded by r (r 0: sharp).
void roundedRect(TPathData& path, float x, float y, float w, float h, float r) {
    const float R = x + w, B = y + h;
    path.moveTo({x + r, y});
    path.lineTo({R - r, y});
    if (r > 0) roundCorner(path, {R - r, y}, {R, y}, {R, y + r});
    path.lineTo({R, B - r});
    if (r > 0) roundCorner(path, {R, B - r}, {R, B}, {R - r, B});
    path.lineTo({x + r, B});
    if (r > 0) roundCorner(path, {x + r, B}, {x, B}, {x, B - r});
    path.lineTo({x, y + r});
    if (r > 0) roundCorner(path, {x, y + r}, {x, y}, {x + r, y});
    path.closePath();
}

// A slot with fully rounded ends ("stadium") filling the box at (x, y).
void stadium(TPathData& path, float x, float y, float w, float h) {
    // Each arc brings the straight edge before it: addArc lines to its start.
    if (w >= h) {
        const float r = h / 2.0f;
        path.moveTo({x + r, y});
        path.addArc({x + w - r, y + r}, {r, r}, -90.0, 180.0);
        path.addArc({x + r, y + r}, {r, r}, 90.0, 180.0);
    } else {
        const float r = w / 2.0f;
        path.moveTo({x, y + h - r});
        path.addArc({x + r, y + r}, {r, r}, 180.0, 180.0);
        path.addArc({x + r, y + h - r}, {r, r}, 0.0, 180.0);
    }
    path.closePath();
}

// ---- The parts ----------------------------------------------------------------------------

TPathData coin(float diameter, float holeDiameter = 0.0f) {
    TPathData path;
    circle(path, diameter / 2.0f, diameter / 2.0f, diameter);
    if (holeDiameter > 0.0f) circle(path, diameter / 2.0f, diameter / 2.0f, holeDiameter);
    return path;
}

TPathData sheet(float w, float h, float cornerRadius = 0.0f) {
    TPathData path;
    roundedRect(path, 0.0f, 0.0f, w, h, cornerRadius);
    return path;
}

// A round Sam Browne stud head's hole with the slot the shank slides along.
TPathData keyholeSlot() {
    const float r = 4.0f, slotHalf = 1.5f, slotEnd = 16.0f;
    const double junction = std::asin(slotHalf / r) * 180.0 / M_PI;  // from the downward axis
    TPathData path;
    // From the slot's left edge round the top of the head to its right edge.
    path.addArc({r, r}, {r, r}, 90.0 + junction, 360.0 - 2.0 * junction);
    path.addArc({r, slotEnd - slotHalf}, {slotHalf, slotHalf}, 0.0, 180.0);
    path.closePath();
    return path;
}

// Five round holes for a buckle's tongue, 12.5 mm apart.
TPathData buckleHoles() {
    TPathData path;
    for (int i = 0; i < 5; ++i) circle(path, 2.0f + 12.5f * static_cast<float>(i), 2.0f, 4.0f);
    return path;
}

TPathData keyFob() {
    TPathData path;
    ellipse(path, 17.5f, 35.0f, 35.0f, 70.0f);
    circle(path, 17.5f, 10.0f, 8.0f);
    return path;
}

TPathData zipperPull() {
    TPathData path;
    stadium(path, 0.0f, 0.0f, 12.0f, 45.0f);
    stadium(path, 4.5f, 4.0f, 3.0f, 9.0f);
    return path;
}

// A pocket for one card: the thumb notch in its top edge lets the card out.
TPathData cardSlot() {
    const float w = 95.0f, h = 60.0f, r = 12.0f, mid = w / 2.0f;
    TPathData path;
    path.moveTo({0.0f, 0.0f});
    path.lineTo({mid - r, 0.0f});
    roundCorner(path, {mid - r, 0.0f}, {mid - r, r}, {mid, r});
    roundCorner(path, {mid, r}, {mid + r, r}, {mid + r, 0.0f});
    path.lineTo({w, 0.0f});
    path.lineTo({w, h});
    path.lineTo({0.0f, h});
    path.lineTo({0.0f, 0.0f});
    path.closePath();
    return path;
}

TPathData coinPocket() {
    const float w = 90.0f, h = 80.0f, r = 20.0f;
    TPathData path;
    path.moveTo({0.0f, 0.0f});
    path.lineTo({w, 0.0f});
    path.lineTo({w, h - r});
    roundCorner(path, {w, h - r}, {w, h}, {w - r, h});
    path.lineTo({r, h});
    roundCorner(path, {r, h}, {0.0f, h}, {0.0f, h - r});
    path.lineTo({0.0f, 0.0f});
    path.closePath();
    return path;
}

// Folded round a D-ring and riveted through both layers.
TPathData dRingTab() {
    TPathData path;
    roundedRect(path, 0.0f, 0.0f, 25.0f, 70.0f, 4.0f);
    circle(path, 12.5f, 10.0f, 3.0f);
    circle(path, 12.5f, 60.0f, 3.0f);
    return path;
}

TPathData strapEndPointed() {
    const float w = 25.0f, h = 40.0f;
    TPathData path;
    path.moveTo({0.0f, 0.0f});
    path.lineTo({w, 0.0f});
    path.lineTo({w, h - w / 2.0f});
    path.lineTo({w / 2.0f, h});
    path.lineTo({0.0f, h - w / 2.0f});
    path.lineTo({0.0f, 0.0f});
    path.closePath();
    return path;
}

TPathData strapEndRound() {
    const float w = 25.0f, h = 40.0f, r = w / 2.0f;
    TPathData path;
    path.moveTo({0.0f, 0.0f});
    path.lineTo({w, 0.0f});
    path.lineTo({w, h - r});
    roundCorner(path, {w, h - r}, {w, h}, {r, h});
    roundCorner(path, {r, h}, {0.0f, h}, {0.0f, h - r});
    path.lineTo({0.0f, 0.0f});
    path.closePath();
    return path;
}

// The flat sector that wraps round a paper cup between two diameters.
TPathData cupSleeve(double topDiameter, double bottomDiameter, double height) {
    const TFrustumPattern sector = ComputeFrustumPattern(topDiameter, bottomDiameter, height);
    TPathData path;
    path.fromSvgText(BuildFrustumSectorPath(sector.OuterRadius, sector.InnerRadius, sector.SectorAngleDeg, 0.0));
    return path;
}

struct TPartDef {
    const char* Key;     // stable: the GUID derives from it
    const char* Name;
    int Folder;          // index into the folder table below
    std::function<TPathData()> Outline;
};

struct TFolderDef {
    const char* Key;     // for the ids of the folders without a fixed id
    const char* Id;      // a fixed id, or nullptr
    const char* Name;
    int Parent;          // -1: the root
};

// Folder order is the tree's order; a parent comes before its children.
const std::vector<TFolderDef>& folderDefs() {
    static const std::vector<TFolderDef> defs{
        {"coins", BuiltinFolderIds::CoinsAndBills, "Coins and Bills", -1},
        {"yen", BuiltinFolderIds::JapaneseYen, "Japanese Yen", 0},
        {"usa", nullptr, "USA", 0},
        {"eu", nullptr, "EU", 0},
        {"documents", BuiltinFolderIds::Documents, "Documents", -1},
        {"studs", BuiltinFolderIds::Studs, "Studs", -1},
        {"circles", BuiltinFolderIds::CirclesAndOvals, "Circles/Ovals", -1},
        {"squares", BuiltinFolderIds::Squares, "Square", -1},
        {"coffee", nullptr, "Coffee", -1},
    };
    return defs;
}

enum { kYen = 1, kUSA = 2, kEU = 3, kDocuments = 4, kStuds = 5, kCircles = 6, kSquares = 7, kCoffee = 8 };

// Coin and note sizes are the issuers' published dimensions; card and sheet
// sizes those of ISO/IEC 7810 and ISO 216.
const std::vector<TPartDef>& partDefs() {
    static const std::vector<TPartDef> defs{
        {"yen-1", "1 yen coin (20 mm)", kYen, [] { return coin(20.0f); }},
        {"yen-5", "5 yen coin (22 mm)", kYen, [] { return coin(22.0f, 5.0f); }},
        {"yen-10", "10 yen coin (23.5 mm)", kYen, [] { return coin(23.5f); }},
        {"yen-50", "50 yen coin (21 mm)", kYen, [] { return coin(21.0f, 4.0f); }},
        {"yen-100", "100 yen coin (22.6 mm)", kYen, [] { return coin(22.6f); }},
        {"yen-500", "500 yen coin (26.5 mm)", kYen, [] { return coin(26.5f); }},
        {"usd-1c", "Penny (19.05 mm)", kUSA, [] { return coin(19.05f); }},
        {"usd-10c", "Dime (17.91 mm)", kUSA, [] { return coin(17.91f); }},
        {"usd-25c", "Quarter (24.26 mm)", kUSA, [] { return coin(24.26f); }},
        {"usd-note", "Dollar bill (156 x 66.3 mm)", kUSA, [] { return sheet(156.0f, 66.3f); }},
        {"eur-50c", "50 cent coin (24.25 mm)", kEU, [] { return coin(24.25f); }},
        {"eur-1", "1 euro coin (23.25 mm)", kEU, [] { return coin(23.25f); }},
        {"eur-2", "2 euro coin (25.75 mm)", kEU, [] { return coin(25.75f); }},
        {"eur-note-10", "10 euro note (127 x 67 mm)", kEU, [] { return sheet(127.0f, 67.0f); }},
        {"card-id1", "Credit card (85.6 x 54 mm)", kDocuments, [] { return sheet(85.6f, 53.98f, 3.18f); }},
        {"card-business", "Business card (91 x 55 mm)", kDocuments, [] { return sheet(91.0f, 55.0f); }},
        {"passport", "Passport (125 x 88 mm)", kDocuments, [] { return sheet(125.0f, 88.0f, 3.18f); }},
        {"sheet-a6", "A6 sheet (105 x 148 mm)", kDocuments, [] { return sheet(105.0f, 148.0f); }},
        {"stud-sam-browne", "Sam Browne stud slot", kStuds, keyholeSlot},
        {"snap-cap", "Snap cap (12.5 mm)", kStuds, [] { return coin(12.5f); }},
        {"rivet-cap", "Double cap rivet (9 mm)", kStuds, [] { return coin(9.0f); }},
        {"buckle-tongue-slot", "Buckle tongue slot (3 x 12 mm)", kStuds,
         [] {
             TPathData path;
             stadium(path, 0.0f, 0.0f, 12.0f, 3.0f);
             return path;
         }},
        {"buckle-holes", "Buckle holes (5 x 4 mm)", kStuds, buckleHoles},
        {"key-fob", "Key fob (35 x 70 mm)", kCircles, keyFob},
        {"zipper-pull", "Zipper pull (12 x 45 mm)", kCircles, zipperPull},
        {"oval-80x50", "Oval (80 x 50 mm)", kCircles,
         [] {
             TPathData path;
             ellipse(path, 40.0f, 25.0f, 80.0f, 50.0f);
             return path;
         }},
        {"circle-50", "Circle (50 mm)", kCircles, [] { return coin(50.0f); }},
        {"card-slot", "Card slot (95 x 60 mm)", kSquares, cardSlot},
        {"coin-pocket", "Coin pocket (90 x 80 mm)", kSquares, coinPocket},
        {"d-ring-tab", "D-ring tab (25 x 70 mm)", kSquares, dRingTab},
        {"strap-end-pointed", "Strap end, pointed (25 mm)", kSquares, strapEndPointed},
        {"strap-end-round", "Strap end, round (25 mm)", kSquares, strapEndRound},
        {"square-50", "Square (50 mm, 3 mm corners)", kSquares, [] { return sheet(50.0f, 50.0f, 3.0f); }},
        {"cup-sleeve-8oz", "Cup sleeve, 8 oz cup", kCoffee, [] { return cupSleeve(80.0, 70.0, 45.0); }},
        {"cup-sleeve-12oz", "Cup sleeve, 12 oz cup", kCoffee, [] { return cupSleeve(88.0, 76.0, 55.0); }},
        {"coaster", "Coaster (100 mm)", kCoffee, [] { return coin(100.0f); }},
    };
    return defs;
}

// Built-in outlines lose their close commands when loaded (they are drawn
// as open figures), so every figure draws its closing edge itself.
TPathData withExplicitClosingEdges(const TPathData& path) {
    std::vector<TPathPoint> points;
    TPointF figureStart, last;
    for (const TPathPoint& p : path.points()) {
        if (p.Kind == TPathPointKind::MoveTo) figureStart = p.Point;
        if (p.Kind == TPathPointKind::Close) {
            if (last.X != figureStart.X || last.Y != figureStart.Y)
                points.push_back({TPathPointKind::LineTo, figureStart});
            points.push_back({TPathPointKind::Close, figureStart});
            last = figureStart;
            continue;
        }
        points.push_back(p);
        last = p.Point;
    }
    return TPathData(std::move(points));
}

// Moves the outline so that its drawn extent starts at the origin, as parts
// saved from a drawing do.
void moveToOrigin(TPathData& path) {
    TPathData flat = path;
    flat.flatten(0.05f);
    const TRectF box = flat.pointBounds();
    path.translate(-box.Left, -box.Top);
}

std::unique_ptr<TKV_Path> makePart(const TPartDef& def) {
    const TDefaultPalletRow& cut = defaultPalletRow(0);
    auto part = std::make_unique<TKV_Path>(0, cut.BlackMode, cut.Thickness, cut.Dash.value_or(TStrokeDash::Solid), -1);
    part->setField(part->FGUID, guidOfKey(QString::fromLatin1(def.Key)));
    part->setField(part->FName, QString::fromUtf8(def.Name));
    part->setField(part->FShapeType, ShapeTypes::Other);
    part->setField(part->FData, withExplicitClosingEdges(def.Outline()));
    moveToOrigin(part->FData);
    part->resetBoundary();
    part->getBoundary(true);
    return part;
}

} // namespace

TBuiltinRepository buildBuiltinRepository() {
    TBuiltinRepository repository;
    repository.Root = std::make_unique<TRepositoryTreeItem>(&repository.Parts);
    repository.Root->FID = QString::fromStdString(guidOfKey(QStringLiteral("folder:root")).toString());

    std::vector<TRepositoryTreeItem*> folders;
    for (const TFolderDef& def : folderDefs()) {
        TRepositoryTreeItem* parent = def.Parent < 0 ? repository.Root.get() : folders[std::size_t(def.Parent)];
        auto folder = std::make_unique<TRepositoryTreeItem>(&repository.Parts);
        folder->FID = def.Id ? QString::fromLatin1(def.Id)
                             : QString::fromStdString(guidOfKey(QStringLiteral("folder:") + def.Key).toString());
        folder->FName = QString::fromUtf8(def.Name);
        folder->FIsExpanded = def.Parent < 0;
        folders.push_back(folder.get());
        parent->FTreeItems.push_back(std::move(folder));
    }
    for (const TPartDef& def : partDefs()) {
        repository.Parts.push_back(makePart(def));
        folders[std::size_t(def.Folder)]->FShapes.push_back(repository.Parts.back().get());
    }
    return repository;
}

QByteArray builtinRepositoryArchive(const TBuiltinRepository& repository, const QDateTime& dated) {
    auto file = [](const std::string& name, const std::string& text) {
        return zipbase64::TZipEntryToWrite{QString::fromStdString(name), QByteArray::fromStdString(text), false};
    };
    std::vector<zipbase64::TZipEntryToWrite> entries;
    entries.push_back({QStringLiteral("repository"), {}, true});
    entries.push_back(file("repository/repository_index.txt", repositoryIndexText(repository.Parts)));
    entries.push_back(file("repository/repository_tree.json", repositoryTreeText(*repository.Root)));
    for (const auto& part : repository.Parts)
        entries.push_back(
            file("repository/" + part->FGUID.toString() + kRepositoryPartSuffix, repositoryPartFileText(*part)));
    return zipbase64::zipEntries(entries, 9, dated);
}

QDateTime builtinPartsDate() { return QDateTime(QDate(2025, 1, 1), QTime(0, 0)); }
