// The thread list overlay (see the header).
#include "stitching/uThreadListOverlay.h"

#include "stitching/UKorvel_threads.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Lists the threads used in the drawing in a panel at the lower left of the canvas. Holes are
// grouped into counted entries, each entry becomes a row of text with a swatch, and drawing the
// rows yields one rectangle per row. threadListRowAt searches those rectangles for the mouse
// position, so they and the keys passed with them must keep the order of the rows.
constexpr float kRowHeight = 18.0f;
constexpr float kLeft = 10.0f;

QString keyOfThreadId(const QString& aId) {
    // The key is the part before the colon: MEISI_SF:MS101 gives MEISI_SF. A missing or leading
    // colon gives an empty key, for which getThreadSiteCount returns 0.
    const qsizetype colon = aId.indexOf(QLatin1Char(':'));
    return colon > 0 ? aId.left(colon) : QString();
}

QFont listFont() {
    QFont f;
    f.setPixelSize(13);
    return f;
}

} // namespace

std::vector<TThreadListEntry> collectThreadListEntries(const TShapeList& aDocument, const QString& aLastThreadCode,
                                                       float aDefaultDiameter) {
    std::vector<TThreadListEntry> entries;
    for (const TKV_Path* s : aDocument) {
        if (s->FShapeType != ShapeTypes::StitchHole || !aDocument.GetlayerVisible(s->FLayerID)) continue;
        // Holes without a code count under the remembered thread, together with holes that name it
        // themselves; if that is empty too, the hole is left out.
        const QString id = s->FThreadCode.isEmpty() ? aLastThreadCode : s->FThreadCode;
        if (id.isEmpty()) continue;
        const float D = s->FThreadDiameter > 0.0f ? s->FThreadDiameter : aDefaultDiameter;
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const TThreadListEntry& e) {
            // Diameters are floats, so those less than 0.001 apart share an entry. The first hole
            // of a group sets the id and diameter shown.
            return sameThreadText(e.ThreadId, id) && std::fabs(e.Diameter - D) < 0.001f;
        });
        if (it != entries.end())
            ++it->Count;
        else
            entries.push_back({id, D, 1});
    }
    // The stable sort keeps threads with equal counts in the order the document first uses them:
    // holes A, B, B, C give B, A, C.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TThreadListEntry& a, const TThreadListEntry& b) { return a.Count > b.Count; });
    return entries;
}

int getThreadSiteCount(const QString& aKey) {
    if (aKey.isEmpty()) return 0;
    const int index = findThreadSeriesIndex(aKey);
    if (index < 0) return 0;
    return static_cast<int>(getThreadSeries(index).Sites.size());
}

TThreadListRow threadListRow(const TThreadListEntry& aEntry, const QString& aLangID) {
    TThreadListRow row;
    row.Key = keyOfThreadId(aEntry.ThreadId);
    const float D = aEntry.Diameter;
    TThreadColorInfo colour;
    if (findThreadColor(aEntry.ThreadId, colour)) {
        row.Swatch = colour.Color;
        const int index = findThreadSeriesIndex(row.Key);
        const QString series = index >= 0 ? getThreadSeriesLabel(getThreadSeries(index), aLangID) : QString();
        row.Text = series;
        if (!series.isEmpty()) row.Text += QLatin1Char(' ');
        row.Text += getThreadDisplayCode(row.Key, colour.Code, D);
        if (!colour.Name.isEmpty()) row.Text += QLatin1Char(' ') + colour.Name;
    } else {
        // A thread the catalog does not know still gets a row, with a grey swatch and its raw id.
        row.Swatch = 0xFF808080u;
        row.Text = aEntry.ThreadId;
    }
    if (D > 0.0f) row.Text += QStringLiteral("  ") + getThreadSizeLabelByDiameter(row.Key, aLangID, D);
    row.Text += QStringLiteral("  x%1").arg(aEntry.Count);
    row.HasLinks = getThreadSiteCount(row.Key) > 0;
    if (row.HasLinks) row.Text += QStringLiteral("  [Link]");
    return row;
}

std::vector<TRectF> drawThreadList(QPainter& aCanvas, const std::vector<TThreadListRow>& aRows, float aCanvasHeight,
                                   bool aBlackBackground, int aHover) {
    std::vector<TRectF> rects;
    if (aRows.empty()) return rects;
    aCanvas.save();
    const QFont font = listFont();
    aCanvas.setFont(font);
    const QFontMetricsF metrics(font);
    float wText = 0.0f;
    for (const TThreadListRow& r : aRows) wText = std::max(wText, float(metrics.horizontalAdvance(r.Text)));
    // The 44 pixels added are the swatch (26) and three gaps of 6: before it, after it and after
    // the text. A widest text of 100.3 gives W = 145, and the text box below is then 10 + 145 - 6
    // - 48 = 101 wide, just enough.
    const float W = std::ceil(wText) + 26.0f + 18.0f;
    const float H = float(aRows.size()) * kRowHeight + 12.0f;
    // The panel grows upwards from 10 pixels above the bottom edge. Three rows on a canvas 600
    // high give H = 66 and top = 524, with rows starting at 530, 548 and 566.
    const float top = aCanvasHeight - 10.0f - H;
    const QColor panel = QColor::fromRgba(aBlackBackground ? 0xFF000000u : 0xFFFFFFFFu);
    const QColor fore = QColor::fromRgba(aBlackBackground ? 0xFFFFFFFFu : 0xFF000000u);

    aCanvas.setPen(Qt::NoPen);
    aCanvas.setOpacity(0.5);
    aCanvas.fillRect(QRectF(kLeft, top, W, H), panel);
    QPen outline(fore);
    outline.setWidthF(1.0);
    outline.setStyle(Qt::SolidLine);
    for (std::size_t k = 0; k < aRows.size(); ++k) {
        const float y = top + 6.0f + kRowHeight * float(k);
        rects.push_back(TRectF(kLeft, y, kLeft + W, y + kRowHeight));
        // An aHover that is no row index, such as the -1 of threadListRowAt, highlights nothing.
        if (int(k) == aHover) {
            aCanvas.setOpacity(0.12);
            aCanvas.fillRect(QRectF(kLeft, y, W, kRowHeight), fore);
        }
        // The panel and the highlight lower the opacity, so it must be reset for each row before
        // its swatch and text.
        aCanvas.setOpacity(1.0);
        const QRectF swatch(16.0, y + 4.0, 26.0, 10.0);
        aCanvas.fillRect(swatch, QColor::fromRgba(aRows[k].Swatch));
        // This pen also colours the text drawn below, so both follow the background setting.
        aCanvas.setPen(outline);
        aCanvas.setBrush(Qt::NoBrush);
        aCanvas.drawRect(swatch);
        aCanvas.drawText(QRectF(48.0, y, kLeft + W - 6.0f - 48.0, kRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, aRows[k].Text);
    }
    aCanvas.restore();
    return rects;
}

int threadListRowAt(const std::vector<TRectF>& aRows, const std::vector<QString>& aKeys, float aX, float aY,
                    bool aWithLinksOnly) {
    for (std::size_t k = 0; k < aRows.size(); ++k) {
        const TRectF& r = aRows[k];
        // Right and bottom edges are excluded, so a point on the border of two rows belongs to the
        // lower one only.
        if (!(aX >= r.Left && aX < r.Right && aY >= r.Top && aY < r.Bottom)) continue;
        // A row without a key or without sites is passed over, so pointing at it gives -1 when
        // only rows with links are wanted.
        if (aWithLinksOnly && (k >= aKeys.size() || getThreadSiteCount(aKeys[k]) <= 0)) continue;
        return int(k);
    }
    return -1;
}
