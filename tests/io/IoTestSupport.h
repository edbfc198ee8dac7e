// Helpers of the export and import tests: small documents of shapes, reading
// the written SVG back with pugixml, and the outside tools that check the
// files (rsvg-convert for SVG, the ezdxf module of the system's Python for
// DXF). Tests that need a tool skip when it is absent.
#pragma once

#include "model/UKorvel_document.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace iotest {

inline constexpr TAlphaColor kBlack = 0xFF000000u;
inline constexpr TAlphaColor kRed = 0xFFFF0000u;

// A new shape of the document's id series; not yet in the document.
inline std::unique_ptr<TKV_Path> shape(TShapeList& doc, int palette = 1, TAlphaColor colour = kBlack,
                                       float thickness = 2.0f, TStrokeDash dash = TStrokeDash::Solid) {
    return std::make_unique<TKV_Path>(palette, colour, thickness, dash, doc.getNextID());
}

inline TKV_Path* add(TShapeList& doc, std::unique_ptr<TKV_Path> s, int layer = 0) {
    TKV_Path* raw = s.get();
    doc.add(std::move(s), layer);
    return raw;
}

inline TKV_Path* addLine(TShapeList& doc, TPointF a, TPointF b, int palette = 1, TAlphaColor colour = kBlack) {
    auto s = shape(doc, palette, colour);
    s->drawLinePath(a, b);
    return add(doc, std::move(s));
}

inline TKV_Path* addBezier(TShapeList& doc, TPointF a, TPointF c1, TPointF c2, TPointF b, int palette = 1) {
    auto s = shape(doc, palette);
    s->drawBezierPath(a, c1, c2, b);
    return add(doc, std::move(s));
}

inline TKV_Path* addEllipse(TShapeList& doc, TPointF centre, float w, float h, int palette = 1) {
    auto s = shape(doc, palette);
    s->drawEllipsePath(centre, w, h);
    return add(doc, std::move(s));
}

// A circular arc about centre of radius r from the angle startDeg (degrees,
// +x toward +y) sweeping sweepDeg.
inline TKV_Path* addArc(TShapeList& doc, TPointF centre, float r, double startDeg, double sweepDeg,
                        int palette = 1, TStrokeDash dash = TStrokeDash::Solid) {
    const double k = 3.14159265358979323846 / 180.0;
    const TPointF st(centre.X + float(r * std::cos(startDeg * k)), centre.Y + float(r * std::sin(startDeg * k)));
    const TPointF ep(centre.X + float(r * std::cos((startDeg + sweepDeg) * k)),
                     centre.Y + float(r * std::sin((startDeg + sweepDeg) * k)));
    auto s = shape(doc, palette, kBlack, 2.0f, dash);
    s->drawArcPath(centre, TPointF(r, r), st, ep, float(sweepDeg));
    return add(doc, std::move(s));
}

// The elements of the "g" of an exported SVG, in order.
inline std::vector<pugi::xml_node> svgElements(const pugi::xml_document& doc) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node n : doc.child("svg").child("g").children()) out.push_back(n);
    return out;
}

inline bool loadXml(pugi::xml_document& doc, const QByteArray& text) {
    return bool(doc.load_buffer(text.constData(), static_cast<size_t>(text.size())));
}

// ---- Outside tools -------------------------------------------------------------

// The Debian modules live with the system interpreter, which may not be the
// first python3 on PATH.
inline QString systemPython() {
    return QFileInfo::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

inline bool pythonHasModule(const char* module) {
    QProcess p;
    p.start(systemPython(), {"-c", QString("import %1").arg(module)});
    if (!p.waitForFinished(60000)) return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline QString rsvgConvert() {
    return QFileInfo::exists("/usr/bin/rsvg-convert") ? QStringLiteral("/usr/bin/rsvg-convert") : QString();
}

// Renders the SVG file to a PNG file with rsvg-convert; the error text is
// empty when it went well.
inline QString renderWithRsvg(const QString& svgFile, const QString& pngFile) {
    QProcess p;
    p.start(rsvgConvert(), {"-o", pngFile, svgFile});
    if (!p.waitForFinished(60000)) return QStringLiteral("rsvg-convert did not finish");
    const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err);
    return err;
}

inline const char* kEzdxfReport = R"PY(
import json, sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
out = {"version": doc.dxfversion, "errors": [str(e.message) for e in auditor.errors], "entities": []}
for e in doc.modelspace():
    d = {"type": e.dxftype(), "layer": e.dxf.layer}
    t = e.dxftype()
    if e.dxf.hasattr("linetype"):
        d["linetype"] = e.dxf.linetype
    if t == "LINE":
        d["start"] = list(e.dxf.start); d["end"] = list(e.dxf.end)
    elif t == "CIRCLE":
        d["center"] = list(e.dxf.center); d["radius"] = e.dxf.radius
    elif t == "ARC":
        d["center"] = list(e.dxf.center); d["radius"] = e.dxf.radius
        d["start_angle"] = e.dxf.start_angle; d["end_angle"] = e.dxf.end_angle
    elif t == "ELLIPSE":
        d["center"] = list(e.dxf.center); d["major_axis"] = list(e.dxf.major_axis); d["ratio"] = e.dxf.ratio
    elif t == "SPLINE":
        d["degree"] = e.dxf.degree; d["control_points"] = [list(p) for p in e.control_points]
    out["entities"].append(d)
out["layers"] = sorted(l.dxf.name for l in doc.layers)
print(json.dumps(out))
)PY";

// ezdxf's reading of the file: audit errors, entities with their geometry,
// layers. An empty object (and the reason in error) when the run failed.
inline QJsonObject ezdxfReport(const QString& dxfFile, QString* error) {
    QProcess p;
    p.start(systemPython(), {"-c", kEzdxfReport, dxfFile});
    if (!p.waitForFinished(120000)) {
        *error = QStringLiteral("python did not finish");
        return {};
    }
    if (p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace iotest
