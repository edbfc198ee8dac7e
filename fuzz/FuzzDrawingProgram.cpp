// Drawing programs grown into project files and SVG (see the header).
#include "FuzzDrawingProgram.h"

#include "io/uProjectFile.h"
#include "model/UKorvel_document.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

namespace {

// drawingProgramSvg writes these two sizes again as literal text in its width, height and viewBox,
// so the numbers have to change together.
constexpr float kSheetW = 400.0f, kSheetH = 300.0f;

// Record bytes as millimetres on the sheet.
float across(std::uint8_t b) { return float(b) * kSheetW / 255.0f; }
// Byte 0 gives the sheet's edge and byte 255 the opposite one, so a point read this way never
// leaves the sheet.
float down(std::uint8_t b) { return float(b) * kSheetH / 255.0f; }
// The result runs from 1 to 4096, and the star divides by it, so it must never be 0. Bytes 0x12
// and 0x34 make 4660, which leaves 564 and so gives 565.
int countOf(std::uint8_t hi, std::uint8_t lo) { return 1 + ((int(hi) << 8 | lo) % 4096); }

std::unique_ptr<TKV_Path> newShape(TShapeList& doc, int style) {
    return std::make_unique<TKV_Path>(style % 4, 0xFF000000u, 1.0f, TStrokeDash::Solid, doc.getNextID());
}

// A copy of a drawn shape, shifted and turned about a point.
std::unique_ptr<TKV_Path> movedCopy(TShapeList& doc, TKV_Path& s, TPointF shift, float turnDeg, TPointF about) {
    auto c = s.createCopy();
    c->updateId(doc.getNextID());
    const double a = double(turnDeg) * std::numbers::pi / 180.0;
    // The turn comes before the shift, so the shift is not turned with the shape: with a shift of
    // (2, 0) the point about = (100, 50) lands on (102, 50) whatever the angle.
    const TPathMatrix m = TPathMatrix::translation(-about.X, -about.Y)
                              .then(TPathMatrix::rotation(a))
                              .then(TPathMatrix::translation(about.X + shift.X, about.Y + shift.Y));
    auto map = [&m](TPointF p) { return m.map(p); };
    if (c->FShapeType == ShapeTypes::Line) {
        c->drawLinePath(map(s.FStartPt), map(s.FEndPt));
    } else if (c->FShapeType == ShapeTypes::Bezier) {
        c->drawBezierPath(map(s.FStartPt), map(s.FBezierCp1), map(s.FBezierCp2), map(s.FEndPt));
    } else if (c->FShapeType == ShapeTypes::Ellipse) {
        // A turn and a shift change no lengths, so only the centre is mapped and the sizes carry
        // over. The same holds for an arc's radii and signed sweep below.
        c->drawEllipsePath(map(s.GetCenter()), s.FWidth, s.FHeight);
    } else if (c->FShapeType == ShapeTypes::Arc) {
        c->drawArcPath(map(s.FCenter), {s.FWidth, s.FHeight}, map(s.FStartPt), map(s.FEndPt), s.FSweepAngle);
    }
    return c;
}

// The drawing of a program.
void grow(TShapeList& doc, const std::uint8_t* data, std::size_t size) {
    // Points at the shape added latest, which the document owns; null until the first add. The
    // pointer is taken before the move, which leaves s empty.
    TKV_Path* last = nullptr;
    auto add = [&](std::unique_ptr<TKV_Path> s) {
        last = s.get();
        doc.add(std::move(s), 0);
    };
    // One record can add thousands of shapes, so the loops inside the cases test the limit as
    // well. An input of 20 bytes gives three records, the last with four bytes of its own.
    for (std::size_t at = 0; at < size && doc.count() < kMaxProgramShapes; at += 8) {
        std::array<std::uint8_t, 8> r{};
        std::copy_n(data + at, std::min<std::size_t>(8, size - at), r.begin());
        const TPointF p{across(r[1]), down(r[2])}, q{across(r[3]), down(r[4])};
        switch (r[0] % 9) {
        case 0: {
            auto s = newShape(doc, r[5]);
            // Equal end points would make a line of no length, so the end then moves 1 mm to the
            // right.
            s->drawLinePath(p, q == p ? q + TPointF(1.0f, 0.0f) : q);
            add(std::move(s));
            break;
        }
        case 1: {
            auto s = newShape(doc, r[5]);
            const float radius = 1.0f + float(r[5]) / 4.0f;
            const double from = double(r[6]) * 2.0 * std::numbers::pi / 256.0;
            // The sweep runs from -358.4 to 355.6 degrees, short of a full turn either way; byte
            // 178 gives 140.
            const float sweep = float(int(r[7]) - 128) * 2.8f;
            const double to = from + double(sweep) * std::numbers::pi / 180.0;
            const TPointF start{float(p.X + radius * std::cos(from)), float(p.Y + radius * std::sin(from))};
            const TPointF end{float(p.X + radius * std::cos(to)), float(p.Y + radius * std::sin(to))};
            s->drawArcPath(p, {radius, radius}, start, end, sweep == 0.0f ? 90.0f : sweep);
            add(std::move(s));
            break;
        }
        case 2: {
            auto s = newShape(doc, r[7]);
            // Bytes 5 and 6 serve both control points, swapped for the second: 255 and 0 give
            // (400, 0) and (0, 300).
            s->drawBezierPath(p, q, {across(r[5]), down(r[6])}, {across(r[6]), down(r[5])});
            add(std::move(s));
            break;
        }
        case 3: {
            // A circle, or an oval when byte 6 is odd.
            auto s = newShape(doc, r[3]);
            const float d = 1.0f + float(r[4]) / 2.0f;
            s->drawEllipsePath(p, d, r[6] % 2 ? 1.0f + float(r[6]) / 2.0f : d);
            add(std::move(s));
            break;
        }
        case 6: {
            // Rings: concentric circles, as many as bytes 1..2 say, byte 5 apart in 1/64 mm (0: one on another).
            const int count = countOf(r[1], r[2]);
            const TPointF centre{across(r[3]), down(r[4])};
            for (int k = 1; k <= count && doc.count() < kMaxProgramShapes; ++k) {
                auto s = newShape(doc, k);
                // The factor 2 turns a step in radius into one in diameter: byte 5 at 32 gives
                // diameters 2, 3, 4, so the radii lie 0.5 mm apart.
                const float d = 1.0f + 2.0f * float(k) * float(r[5]) / 64.0f;
                s->drawEllipsePath(centre, d, d);
                add(std::move(s));
            }
            break;
        }
        case 7: {
            // Texts stored without an outline (as other writers store them): as
            // many as byte 1 says, each as long as bytes 5..6 say.
            const int count = 1 + r[1] % 64;
            const int length = 1 + ((int(r[5]) << 8 | r[6]) % 60000);
            for (int k = 0; k < count && doc.count() < kMaxProgramShapes; ++k) {
                auto s = newShape(doc, k);
                s->FShapeType = ShapeTypes::Text;
                // Each text repeats a single letter, and the next text takes the next letter,
                // going back to A after Z.
                s->FText = QString(length, QChar(u'A' + (k + r[7]) % 26));
                s->FStartPt = p + TPointF(0.0f, 5.0f * float(k));
                s->FFontSize = 2.0f + float(r[7] % 32);
                add(std::move(s));
            }
            break;
        }
        case 8: {
            // A long zigzag free path: bytes 1..2 times 4 teeth, byte 5 high, byte 6 wide (in 1/16 mm).
            auto s = newShape(doc, r[7]);
            s->FShapeType = ShapeTypes::Other;
            const int teeth = 4 * countOf(r[1], r[2]);
            // The added 0.1 keeps the path from collapsing into a straight line when byte 5 is 0.
            const float high = 0.1f + float(r[5]) / 4.0f, wide = (1.0f + float(r[6])) / 16.0f;
            s->FData.moveTo(p);
            for (int k = 1; k <= teeth; ++k)
                s->FData.lineTo(p + TPointF(wide * float(k), k % 2 ? high : 0.0f));
            // The outline was filled point by point instead of through a draw call, so this has to
            // follow the last lineTo.
            s->resetBoundary();
            add(std::move(s));
            break;
        }
        case 4: {
            // A copy record with no shape before it adds nothing.
            if (!last) break;
            // add moves last on to every new copy, so the loop works from a separate original.
            // Shift and turn are multiplied by k from there: byte 3 at 144 is 1 mm, which puts the
            // third copy 3 mm away.
            const std::unique_ptr<TKV_Path> original = last->createCopy();  // of the shape the record follows
            const TPointF shift{float(int(r[3]) - 128) / 16.0f, float(int(r[4]) - 128) / 16.0f};
            const float turn = float(int(r[5]) - 128) / 8.0f;
            const int count = countOf(r[1], r[2]);
            for (int k = 1; k <= count && doc.count() < kMaxProgramShapes; ++k)
                add(movedCopy(doc, *original, shift * float(k), turn * float(k), original->FStartPt));
            break;
        }
        case 5: {
            const int count = countOf(r[1], r[2]);
            const TPointF centre{across(r[3]), down(r[4])};
            const float half = 1.0f + float(r[5]) / 4.0f;
            for (int k = 0; k < count && doc.count() < kMaxProgramShapes; ++k) {
                // Half a turn is enough, as each line reaches out on both sides of the centre.
                // Four lines stand at 0, 45, 90 and 135 degrees, and no direction comes twice.
                const double a = std::numbers::pi * k / count;
                const TPointF h{float(half * std::cos(a)), float(half * std::sin(a))};
                auto s = newShape(doc, k);
                s->drawLinePath(centre - h, centre + h);
                add(std::move(s));
            }
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

std::string drawingProgramProject(const std::uint8_t* data, std::size_t size) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    grow(doc, data, size);
    TBackdropList none;
    return projectFileText(doc, none);
}

std::string drawingProgramSvg(const std::uint8_t* data, std::size_t size) {
    TShapeList doc(nullptr, QStringLiteral("en"));
    grow(doc, data, size);
    // 400 mm over 400 viewBox units makes one unit a millimetre, so the path coordinates are
    // written unscaled.
    std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400mm\" "
                      "height=\"300mm\" viewBox=\"0 0 400 300\">\n";
    for (const TKV_Path* s : doc) {
        svg += "<path fill=\"none\" stroke=\"black\" d=\"";
        svg += s->FData.toSvgText();
        svg += "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}
