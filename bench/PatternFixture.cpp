// A crafter-like pattern drawing at scale (see the header).
#include "PatternFixture.h"

#include "BenchSupport.h"

#include "io/uProjectFile.h"
#include "io/uShapeExport.h"
#include "platform/SafeFileWrite.h"

#include <QFile>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace bench_support {

namespace {

// Layers: 0 cutting lines, 1 stitching, 2 details, 3 labels.
constexpr int kOutlineLayer = 0, kStitchLayer = 1, kDetailLayer = 2, kLabelLayer = 3;
// Together with the one label these make 40 + 14 + 45 + 1 = 100 shapes per piece. kShapesPerPiece
// in the header must change with them, because fillPatternDrawing divides the wanted count by it.
constexpr int kOutlinePieces = 40, kDetails = 14, kHoles = 45;
// Pieces sit in cells of this size on the sheet, ten to a row.
constexpr float kCellW = 160.0f, kCellH = 120.0f;
// Holes run this far inside the outline, this far apart.
constexpr float kSeamInset = 4.0f, kHolePitch = 4.0f;

const TDrawPallet& entry(const TPalletList& palette, int index) {
    // An index past the end falls back to entry 0, and so does a negative one, which the cast
    // turns into a huge number. The palette must hold at least one entry.
    return *palette[static_cast<std::size_t>(index) < palette.size() ? static_cast<std::size_t>(index) : 0];
}

std::unique_ptr<TKV_Path> styledShape(TShapeList& doc, const TPalletList& palette, int index) {
    // Colour, thickness and dash come from the entry found, while the shape is given the index
    // asked for, even where entry fell back to 0.
    const TDrawPallet& e = entry(palette, index);
    return std::make_unique<TKV_Path>(index, e.getColor(), e.FThickness, e.FDash, doc.getNextID());
}

// A rounded, slightly irregular closed outline about centre: n corners on an
// ellipse of half-axes rx, ry, each side a line, an arc or a Bezier.
std::vector<TPointF> outlineCorners(TPointF centre, float rx, float ry, std::mt19937& rng) {
    std::uniform_real_distribution<float> jitter(0.92f, 1.08f);
    std::vector<TPointF> corners;
    for (int i = 0; i < kOutlinePieces; ++i) {
        const double a = 2.0 * std::numbers::pi * i / kOutlinePieces;
        // One factor scales both axes, so a corner moves only along its ray from the centre and
        // the corners stay in order around it. With rx = 62 the reach is about 57 to 67, inside
        // the cell's half width of 80.
        const float k = jitter(rng);
        // Rounded to 0.01 mm, as snapped drawing gives, so joints meet exactly.
        corners.push_back({std::round(float(centre.X + rx * k * std::cos(a)) * 100.0f) / 100.0f,
                           std::round(float(centre.Y + ry * k * std::sin(a)) * 100.0f) / 100.0f});
    }
    return corners;
}

void addPiece(TShapeList& doc, const TPalletList& palette, const std::shared_ptr<TPrickingIron>& iron, int piece,
              std::mt19937& rng) {
    // Cells fill row by row: piece 0 is centred at (80, 60), piece 13, in column 3 of row 1, at
    // (560, 180).
    const TPointF centre{kCellW * (0.5f + float(piece % 10)), kCellH * (0.5f + float(piece / 10))};
    const float rx = 62.0f, ry = 44.0f;
    const int group = piece + 1;

    // The cutting line: 40 chained pieces, lines, outward arcs and Beziers in turn.
    const std::vector<TPointF> corners = outlineCorners(centre, rx, ry, rng);
    for (int i = 0; i < kOutlinePieces; ++i) {
        auto s = styledShape(doc, palette, 0);
        // The modulo closes the outline: the last side runs from corner 39 back to corner 0.
        const TPointF a = corners[std::size_t(i)], b = corners[std::size_t((i + 1) % kOutlinePieces)];
        // Counter-clockwise on screen: the outward side is the chord's right.
        drawChordPiece(*s, i, -1.0f, a, b, 0.15f, rng);
        s->FGroupID = group;
        doc.add(std::move(s), kOutlineLayer);
    }

    // Details inside: fold and notch lines, a curved pocket edge, rivet circles, dots.
    std::uniform_real_distribution<float> dx(-rx * 0.5f, rx * 0.5f), dy(-ry * 0.5f, ry * 0.5f);
    for (int i = 0; i < kDetails; ++i) {
        const TPointF p = centre + TPointF(dx(rng), dy(rng));
        auto s = styledShape(doc, palette, 1 + i % 3);
        // Fourteen details go through the seven cases twice, giving six lines and two each of
        // arcs, Beziers, circles and dots.
        switch (i % 7) {
        case 0:
        case 1:
        case 2:
            s->drawLinePath(p, p + TPointF(18.0f, 3.0f * float(i % 3) - 3.0f));
            break;
        case 3:
            drawArcFromStart(*s, p, {1.0f, 0.0f}, 14.0f, 120.0f);
            break;
        case 4:
            drawWavyBezier(*s, p, {0.8f, 0.6f}, 20.0f);
            break;
        case 5:
            s->drawEllipsePath(p, 6.0f, 6.0f);
            break;
        default:
            s->drawDotPath(p, 0.8f);
            break;
        }
        doc.add(std::move(s), kDetailLayer);
    }

    // The piece's label.
    auto label = styledShape(doc, palette, 0);
    // The start point has to be set first, because the next call reads it back as its own
    // argument.
    label->FStartPt = centre + TPointF(-20.0f, ry * 0.7f);
    label->drawTextPath(QStringLiteral("Piece %1 - cut 2").arg(piece + 1), label->FStartPt, 6.0f, 0.0f,
                        QStringLiteral("Liberation Sans"), 0.0f, 1.0f);
    doc.add(std::move(label), kLabelLayer);

    // A linked row of holes along the top of the outline, inset by the seam allowance.
    const double span = kHolePitch * (kHoles - 1) / rx; // radians the row covers at the inset
    int previous = -1;
    for (int i = 0; i < kHoles; ++i) {
        // The row spans 4 * 44 / 62 = 2.84 radians, about 163 degrees, centred on -90 degrees, the
        // top since y grows downwards. Hole 0 sits near -171 degrees, hole 22 at -90 and hole 44
        // near -9.
        const double a = -std::numbers::pi / 2 - span / 2 + span * i / (kHoles - 1);
        const TPointF c{float(centre.X + (rx - kSeamInset) * std::cos(a)),
                        float(centre.Y + (ry - kSeamInset) * std::sin(a))};
        auto h = styledShape(doc, palette, kPalletStitchingHole);
        // Adding 90 degrees gives the top hole angle 0 and turns the others with their place on
        // the row, from about -81 at the first to 81 at the last.
        h->createStichPath(c, false, iron, float(a * 180.0 / std::numbers::pi) + 90.0f, 0.0f);
        h->FPrevStitchID = previous;
        // The ID is read before the move below empties h. The first hole links to -1, so each
        // piece has a row of its own.
        previous = h->FID;
        doc.add(std::move(h), kStitchLayer);
    }
}

// Palette and irons for one written file. In writeSvg it must outlive the export, which gets a
// pointer to the palette.
struct Tools {
    TPrickingIronGroupList irons;
    TPalletList palette;
    Tools() {
        addBuiltInPrickingIrons(irons, QStringLiteral("en"), false);
        buildDefaultPalette(palette, true);
    }
};

} // namespace

void fillPatternDrawing(TShapeList& doc, const TPalletList& palette, const TPrickingIronGroupList& irons, int count) {
    std::mt19937 rng(2025);
    while (doc.Layers().size() < 4) doc.addLayer(-1, QString(), true);
    // The lookup can come back empty; the iron is then null and goes to createStichPath as it is.
    const TPrickingIronGroup* group = findPrickingIronGroup(irons, QStringLiteral("D"), false, 4.0f);
    const std::shared_ptr<TPrickingIron> iron = group ? group->FPrickingIron : nullptr;
    // Whole division: 250 gives 2 pieces, so 200 shapes, and anything under 200 gives one piece of
    // 100.
    const int pieces = std::max(1, count / kShapesPerPiece);
    for (int piece = 0; piece < pieces; ++piece) addPiece(doc, palette, iron, piece, rng);
}

void fillDenseDrawing(TShapeList& doc, const TPalletList& palette, int count) {
    std::mt19937 rng(1871);
    std::uniform_real_distribution<float> x(0.0f, kDenseSheetW), y(0.0f, kDenseSheetH), length(20.0f, 60.0f),
        radius(8.0f, 25.0f), sweep(60.0f, 270.0f), half(4.0f, 12.0f), angle(0.0f, 2.0f * std::numbers::pi_v<float>);
    for (int i = 0; i < count; ++i) {
        auto s = styledShape(doc, palette, i % 4);
        const TPointF at{x(rng), y(rng)};
        // A circle takes this draw as well, though it uses no direction; skipping it would shift
        // the random sequence for the shapes after it.
        const float a = angle(rng);
        const TPointF dir{std::cos(a), std::sin(a)};
        switch (i % 4) {
        case 0:
            s->drawLinePath(at, at + dir * length(rng));
            break;
        case 1:
            // Arcs come at i = 1, 5, 9 and so on, so i % 8 alternates their sign; i % 2 would be 1
            // for each of them.
            drawArcFromStart(*s, at, dir, 2.0f * radius(rng), (i % 8 == 1 ? 1.0f : -1.0f) * sweep(rng));
            break;
        case 2:
            drawWavyBezier(*s, at, dir, length(rng));
            break;
        default: {
            // Circles: the reader turns ovals into four Beziers each.
            const float d = 2.0f * half(rng);
            s->drawEllipsePath(at, d, d);
            break;
        }
        }
        doc.add(std::move(s), 0);
    }
}

void fillCoincidentLines(TShapeList& doc, const TPalletList& palette, int count, bool throughOnePoint) {
    const TPointF centre{200.0f, 150.0f};
    for (int i = 0; i < count; ++i) {
        auto s = styledShape(doc, palette, 0);
        // Angles run from 0 up to but not including a half turn, where the first line would
        // repeat: 4 lines lie at 0, 45, 90 and 135 degrees. Otherwise the fixed angle makes all
        // the lines coincide.
        const double a = throughOnePoint ? std::numbers::pi * i / count : 0.5;
        const TPointF half{float(30.0 * std::cos(a)), float(30.0 * std::sin(a))};
        s->drawLinePath(centre - half, centre + half);
        doc.add(std::move(s), 0);
    }
}

namespace {

template <typename Fill>
bool writeProject(const QString& fileName, Fill fill, QString* errorText) {
    Tools tools;
    TShapeList doc(nullptr, QStringLiteral("en"));
    fill(doc, tools);
    TBackdropList none;
    const TProjectSaveResult r = saveProjectFile(fileName, doc, none);
    // errorText may be null, and it is left untouched on success.
    if (!r.Saved && errorText) *errorText = r.ErrorText;
    return r.Saved;
}

// Export failures arrive as exceptions, not in a result as from saveProjectFile, so a
// std::exception is turned into false plus its message. The fill runs outside the try, and what it
// throws reaches the caller.
template <typename Fill>
bool writeSvg(const QString& fileName, Fill fill, QString* errorText) {
    Tools tools;
    TShapeList doc(nullptr, QStringLiteral("en"));
    fill(doc, tools);
    TShapeExportSettings settings;
    settings.FSVG_with_text_shapes = true;
    settings.FSVG_as_dots = false;
    TShapeExportContext context;
    context.Palette = &tools.palette;
    try {
        exportShapes(doc, fileName, settings, context, false, TShapeExportFormat::SVG);
    } catch (const std::exception& e) {
        if (errorText) *errorText = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace

bool writePatternProject(const QString& fileName, int count, QString* errorText) {
    return writeProject(
        fileName, [count](TShapeList& doc, Tools& t) { fillPatternDrawing(doc, t.palette, t.irons, count); }, errorText);
}

// Uses the same fill and seed as writePatternProject, so for equal counts both files start from
// the same drawing.
bool writePatternSvg(const QString& fileName, int count, QString* errorText) {
    return writeSvg(
        fileName, [count](TShapeList& doc, Tools& t) { fillPatternDrawing(doc, t.palette, t.irons, count); }, errorText);
}

bool writeDenseProject(const QString& fileName, int count, QString* errorText) {
    return writeProject(fileName, [count](TShapeList& doc, Tools& t) { fillDenseDrawing(doc, t.palette, count); },
                        errorText);
}

bool writeDenseSvg(const QString& fileName, int count, QString* errorText) {
    return writeSvg(fileName, [count](TShapeList& doc, Tools& t) { fillDenseDrawing(doc, t.palette, count); },
                    errorText);
}

bool writeCoincidentLinesProject(const QString& fileName, int count, bool throughOnePoint, QString* errorText) {
    return writeProject(
        fileName,
        [count, throughOnePoint](TShapeList& doc, Tools& t) { fillCoincidentLines(doc, t.palette, count, throughOnePoint); },
        errorText);
}

} // namespace bench_support
