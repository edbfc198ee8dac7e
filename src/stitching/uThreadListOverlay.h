// The list of threads in use, drawn in the canvas's bottom-left corner while
// the leather simulator is on: one row per thread and diameter with a swatch,
// brand and series, product code and colour name, size, the number of holes
// and "[Link]" when the catalog knows shops for the series. Collecting the
// rows, their texts, the panel's layout and the hit test of a point are pure;
// the main window keeps the row rectangles of the last paint for its mouse
// handlers and opens the shop menu.
#pragma once

#include "model/UKorvel_document.h"
#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"

#include <QString>

#include <vector>

class QPainter;

// One thread in use: its id, diameter and the number of visible holes using it.
struct TThreadListEntry {
    QString ThreadId;
    float Diameter = 0.0f;
    int Count = 0;
};

// The visible holes grouped by thread id (ASCII case ignored) and diameter
// (within 0.001), a hole without an id of its own under aLastThreadCode and
// without a diameter under aDefaultDiameter; sorted by count, largest first,
// equal counts in the order their first hole appears.
std::vector<TThreadListEntry> collectThreadListEntries(const TShapeList& aDocument, const QString& aLastThreadCode,
                                                       float aDefaultDiameter);

// The shop sites of the series with that key; 0 for an empty or unknown key.
int getThreadSiteCount(const QString& aKey);

// One row as it is shown.
struct TThreadListRow {
    QString Key;          // the series key of the id (before its first ":"), may be empty
    QString Text;
    TAlphaColor Swatch = 0xFF808080u;
    bool HasLinks = false;
};
TThreadListRow threadListRow(const TThreadListEntry& aEntry, const QString& aLangID);

// Draws the panel of rows (font size 13) at the canvas's bottom-left
// corner; returns the rectangle of each row in canvas pixels. aHover is the
// highlighted row, -1 for none. Nothing is drawn for no rows.
std::vector<TRectF> drawThreadList(QPainter& aCanvas, const std::vector<TThreadListRow>& aRows, float aCanvasHeight,
                                   bool aBlackBackground, int aHover);

// The first row whose rectangle holds the point (left and top edges inside,
// right and bottom outside); -1 when none. With aWithLinksOnly only rows whose
// key has shop sites count.
int threadListRowAt(const std::vector<TRectF>& aRows, const std::vector<QString>& aKeys, float aX, float aY,
                    bool aWithLinksOnly);
