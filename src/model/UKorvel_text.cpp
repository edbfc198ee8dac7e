// TKV_Path text outlines: the glyph outlines of a text laid character by
// character on a straight line or along a circle, from Qt's font engine.
#include "model/UKorvel.h"

#include "platform/FontSubstitutions.h"

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// Text is laid out once at this pixel size and scaled to the wanted size:
// Qt's pixel sizes are whole numbers, the drawing's font sizes are not.
// Hinting is off, so outlines and advances scale linearly.
constexpr int kReferencePixelSize = 512;

// Font sizes the layout accepts.
constexpr float kMinLayoutFontSize = 1.0f;
constexpr float kMaxLayoutFontSize = 512.0f;

float layoutFontSize(float size) {
    if (std::isnan(size)) return kMinLayoutFontSize;
    return std::clamp(size, kMinLayoutFontSize, kMaxLayoutFontSize);
}

// One piece of text laid out alone on one line whose box starts at (0, 0),
// y downwards, in reference pixels.
struct LaidOutText {
    double width = 0.0;   // advance, trailing blanks included
    double height = 0.0;  // line height: ascent + descent
    QPainterPath glyphs;  // outlines in the same coordinates (baseline at the ascent)
};

LaidOutText layOut(const QString& text, const QFont& font, bool withGlyphs) {
    LaidOutText result;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1.0e7);
        line.setPosition(QPointF(0.0, 0.0));
    }
    layout.endLayout();
    if (!line.isValid()) return result;
    result.width = line.horizontalAdvance();
    result.height = line.height();
    if (withGlyphs) {
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont rawFont = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
                QPainterPath glyph = rawFont.pathForGlyph(indexes[i]);
                if (glyph.isEmpty()) continue;
                glyph.translate(positions[i]);
                result.glyphs.addPath(glyph);
            }
        }
    }
    return result;
}

// Characters as the builder places them: UTF-16 code units, except that a
// surrogate pair stays together (alone, either half would show a box).
QList<QString> splitCharacters(const QString& text) {
    QList<QString> chars;
    chars.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            chars.append(text.mid(i, 2));
            ++i;
        } else {
            chars.append(QString(text.at(i)));
        }
    }
    return chars;
}

QFont layoutFont(const QString& family) {
    QFont font(family);
    font.setPixelSize(kReferencePixelSize);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferOutline));
    return font;
}

} // namespace

void TKV_Path::drawTextPath(const QString& tx, TPointF startPt, float AFontSize, float ARotation,
                            const QString& FontFamily, float radius, float stretch) {
    raiseChangeCount();
    resetBoundary();
    FData.clear();
    FText = tx;
    FFontSize = AFontSize;
    FFontFamily = FontFamily;
    FShapeType = ShapeTypes::Text;
    FRotation = ARotation;
    FTextRadius = radius;
    FTextStretch = stretch;

    // Without an application there is no font database to ask.
    if (QGuiApplication::instance() == nullptr) {
        FCenter = {};
        FWidth = 0.0f;
        FHeight = 0.0f;
        return;
    }
    installFontSubstitutions();

    const QFont font = layoutFont(FontFamily);
    const double scale = static_cast<double>(layoutFontSize(AFontSize)) / kReferencePixelSize;

    const LaidOutText whole = layOut(tx, font, false);
    const double W = whole.width * scale;
    const double H = whole.height * scale;

    // A rotation or stretch that is not a number (a damaged record) is laid
    // out as none, so the outline never holds non-finite points.
    const float rotation = std::isfinite(ARotation) ? ARotation : 0.0f;
    const float layoutStretch = std::isfinite(stretch) ? stretch : 1.0f;
    const double r = radius;
    const double R = std::fabs(r);
    double s = layoutStretch;
    const double rho = static_cast<double>(rotation) * kPi / 180.0;
    const bool circleMode = R > 0.0 && std::isfinite(R);
    double A = 0.0;
    if (circleMode) {
        A = W * s / R;
        if (A > 2.0 * kPi) {
            // More than one turn: the characters fill exactly one.
            A = 2.0 * kPi;
            s = 2.0 * kPi * R / W;
        }
    }
    const double direction = r < 0.0 ? -1.0 : 1.0;

    const QList<QString> chars = splitCharacters(tx);
    const qsizetype n = chars.size();
    std::vector<LaidOutText> pieces;
    pieces.reserve(static_cast<std::size_t>(n));
    double T = 0.0;
    for (const QString& ch : chars) {
        pieces.push_back(layOut(ch, font, true));
        T += pieces.back().width * scale;
    }

    double p = 0.0;
    for (qsizetype j = 0; j < n; ++j) {
        const LaidOutText& piece = pieces[static_cast<std::size_t>(j)];
        const double w = piece.width * scale;
        const double h = piece.height * scale;
        if (j > 0) {
            const double wPrev = pieces[static_cast<std::size_t>(j - 1)].width * scale;
            p += circleMode ? (wPrev + w) * s / 2.0 : wPrev * s;
        }
        if (piece.glyphs.isEmpty()) continue;

        // Alone in a box of the whole text's height, aligned to its bottom.
        TPathMatrix m = TPathMatrix::scaling(scale, scale).then(TPathMatrix::translation(0.0, H - h));
        if (circleMode) {
            const double span = T * s;
            const double theta = rho + (span != 0.0 ? direction * A * p / span : 0.0);
            const double px = startPt.X + R - R * std::cos(theta);
            const double py = startPt.Y - R * std::sin(theta);
            const double turn = r > 0.0 ? theta - kPi / 2.0 : theta + kPi / 2.0;
            m = m.then(TPathMatrix::translation(-w / 2.0, -h / 2.0))
                    .then(TPathMatrix::rotation(turn))
                    .then(TPathMatrix::translation(px, py));
        } else {
            m = m.then(TPathMatrix::translation(startPt.X + p, startPt.Y - h / 2.0));
        }
        TPathData glyphs = TPathData::fromQPainterPath(piece.glyphs, true);
        glyphs.applyMatrix(m);
        FData.addPath(glyphs);
    }

    cleanPathData();

    if (!circleMode && rotation != 0.0f) {
        const TPointF c = getMinMaxRect().centerPoint();
        FData.applyMatrix(TPathMatrix::translation(-c.X, -c.Y)
                              .then(TPathMatrix::rotation(rho))
                              .then(TPathMatrix::translation(c.X, c.Y)));
    }

    resetBoundary();
    FCenter = getMinMaxRect().centerPoint();
    FWidth = static_cast<float>(T * layoutStretch);
    FHeight = static_cast<float>(H);
}
