// The independent readers the peer checks ask, each reporting geometry in
// millimetres: ezdxf (python3-ezdxf) flattens every DXF entity and reports the
// audit and the header's units; rsvg-convert renders an SVG at a known
// resolution; the drawn outline of a shape is compared with what came back
// as point sets. Tests skip a reader that is not installed.
#pragma once

#include "IoTestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QPointF>
#include <QProcess>

#include <cmath>
#include <limits>
#include <vector>

namespace peer {

using TPolyline = std::vector<QPointF>;

inline const char* kEzdxfGeometry = R"PY(
import json, sys, ezdxf
from ezdxf import path
reports = []
for name in sys.argv[1:]:
    doc = ezdxf.readfile(name)
    auditor = doc.audit()
    out = {"version": doc.dxfversion, "errors": [str(e.message) for e in auditor.errors],
           "insunits": doc.header.get("$INSUNITS", -1), "measurement": doc.header.get("$MEASUREMENT", -1),
           "entities": []}
    for e in doc.modelspace():
        p = path.make_path(e)
        pts = [[v.x, v.y] for v in p.flattening(0.005)]
        out["entities"].append({"type": e.dxftype(), "points": pts})
    reports.append(out)
print(json.dumps(reports))
)PY";

// ezdxf's reading of each file, in order: "errors", "insunits",
// "measurement", "version" and per entity its "type" and flattened "points"
// (DXF's own Y-up millimetres). Empty (and the reason in error) when the run
// failed. One interpreter reads them all.
inline std::vector<QJsonObject> ezdxfGeometry(const QStringList& dxfFiles, QString* error) {
    QProcess p;
    p.start(iotest::systemPython(), QStringList{"-c", kEzdxfGeometry} + dxfFiles);
    if (!p.waitForFinished(120000)) {
        *error = QStringLiteral("python did not finish");
        return {};
    }
    if (p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    std::vector<QJsonObject> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) out.push_back(v.toObject());
    return out;
}

inline QJsonObject ezdxfGeometry(const QString& dxfFile, QString* error) {
    const std::vector<QJsonObject> all = ezdxfGeometry(QStringList{dxfFile}, error);
    return all.empty() ? QJsonObject() : all.front();
}

inline std::vector<TPolyline> polylinesOf(const QJsonObject& report) {
    std::vector<TPolyline> out;
    for (const QJsonValue& e : report["entities"].toArray()) {
        TPolyline line;
        for (const QJsonValue& p : e.toObject()["points"].toArray())
            line.emplace_back(p.toArray()[0].toDouble(), p.toArray()[1].toDouble());
        out.push_back(std::move(line));
    }
    return out;
}

inline double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * d.x()), p.y() - (a.y() + t * d.y()));
}

inline double distanceTo(QPointF p, const std::vector<TPolyline>& lines) {
    double best = std::numeric_limits<double>::infinity();
    for (const TPolyline& l : lines) {
        if (l.size() == 1) best = std::min(best, std::hypot(p.x() - l[0].x(), p.y() - l[0].y()));
        for (size_t i = 1; i < l.size(); ++i) best = std::min(best, distanceToSegment(p, l[i - 1], l[i]));
    }
    return best;
}

// The largest distance of any point of `from` to the lines of `to`.
inline double farthest(const std::vector<TPolyline>& from, const std::vector<TPolyline>& to) {
    double worst = 0.0;
    for (const TPolyline& l : from)
        for (QPointF p : l) worst = std::max(worst, distanceTo(p, to));
    return worst;
}

// A shape's drawn outline as the canvas strokes it (its outline path
// flattened finely, closing segments included), Y turned up when asked.
inline std::vector<TPolyline> drawnOutline(const TKV_Path& shape, bool yUp) {
    std::vector<TPolyline> out;
    const TPathData flat = shape.FData.flattened(0.01f);
    auto at = [yUp](TPointF p) { return QPointF(p.X, yUp ? -p.Y : p.Y); };
    QPointF start;
    for (const TPathPoint& p : flat.points()) {
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            start = at(p.Point);
            out.push_back({start});
            break;
        case TPathPointKind::LineTo:
        case TPathPointKind::CurveTo:
            if (out.empty()) out.push_back({start});
            out.back().push_back(at(p.Point));
            break;
        case TPathPointKind::Close:
            if (!out.empty()) out.back().push_back(start);
            break;
        }
    }
    // A lone move (an ellipse's outline begins with one at its centre) draws nothing.
    std::erase_if(out, [](const TPolyline& l) { return l.size() < 2; });
    return out;
}

// The middle of an arc as drawn: its centre, radii, start angle and signed sweep.
inline QPointF arcMiddle(const TKV_Path& arc, bool yUp) {
    const double m = (double(arc.FStartAngle) + arc.FSweepAngle / 2.0) * M_PI / 180.0;
    const double x = arc.FCenter.X + arc.FWidth * std::cos(m), y = arc.FCenter.Y + arc.FHeight * std::sin(m);
    return {x, yUp ? -y : y};
}

// The SVG rendered by rsvg-convert at `dpi`; null when it failed.
inline QImage renderSvg(const QString& svgFile, int dpi) {
    const QString png = svgFile + QStringLiteral(".png");
    QProcess p;
    p.start(iotest::rsvgConvert(), {"--dpi-x", QString::number(dpi), "--dpi-y", QString::number(dpi), "-o", png,
                                    svgFile});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    return QImage(png);
}

// Whether some pixel within `reach` pixels of (x, y) is drawn (not transparent).
inline bool inkNear(const QImage& img, double x, double y, int reach) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
            if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) continue;
            if (qAlpha(img.pixel(px, py)) > 64) return true;
        }
    return false;
}

} // namespace peer
