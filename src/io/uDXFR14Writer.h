// Self-contained writer of ASCII DXF release 14 files. The shape export adds
// entities one by one in drawing units (millimetres, Y down); the writer flips
// Y, collects the entity text and the layer and line-type sets, and writes the
// whole file (HEADER, TABLES, ENTITIES, EOF) on SaveToFile. It knows nothing of
// shapes. Entities carry their subclass markers (group 100), which release 14
// readers need for ellipses and splines, but no handles; nothing has a Z other
// than 0.
#pragma once

#include "platform/TPathData.h"
#include "platform/TPointF.h"
#include "platform/TStrokeDash.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <vector>


// The header variables that state the drawing's units, millimetres, written
// after $ACADVER by both releases: $INSUNITS 4 (millimetres) for the CAD
// programs, $MEASUREMENT 1 (metric) for those that scale by it on import.
QStringList dxfUnitsHeaderLines();

class TDXFR14Writer {
public:
    // Empty, with layer "0" and line type "CONTINUOUS" registered.
    TDXFR14Writer();

    // Back to the freshly created state.
    void Clear();

    // Every add operation comes in three forms: without a line type (no group
    // 6), with a dash style (mapped to a line type), or with a line-type name
    // (written upper-cased). ColorACI 256 means "by layer" and writes no colour.
    void AddLine(TPointF P1, TPointF P2, const QString& Layer, int ColorACI);
    void AddLine(TPointF P1, TPointF P2, const QString& Layer, int ColorACI, TStrokeDash Dash);
    void AddLine(TPointF P1, TPointF P2, const QString& Layer, int ColorACI, const QString& LineTypeName);

    void AddCircle(TPointF Center, double Radius, const QString& Layer, int ColorACI);
    void AddCircle(TPointF Center, double Radius, const QString& Layer, int ColorACI, TStrokeDash Dash);
    void AddCircle(TPointF Center, double Radius, const QString& Layer, int ColorACI, const QString& LineTypeName);

    // Rx exactly 0 writes nothing. RotationDeg turns the Rx axis as the drawing
    // does (clockwise on screen, since Y points down there).
    void AddEllipse(TPointF Center, double Rx, double Ry, double RotationDeg, const QString& Layer, int ColorACI);
    void AddEllipse(TPointF Center, double Rx, double Ry, double RotationDeg, const QString& Layer, int ColorACI,
                    TStrokeDash Dash);
    void AddEllipse(TPointF Center, double Rx, double Ry, double RotationDeg, const QString& Layer, int ColorACI,
                    const QString& LineTypeName);

    // One cubic Bezier curve (start, first handle, second handle, end) as an
    // exact clamped cubic SPLINE.
    void AddBezierSpline(TPointF P0, TPointF P1, TPointF P2, TPointF P3, const QString& Layer, int ColorACI);
    void AddBezierSpline(TPointF P0, TPointF P1, TPointF P2, TPointF P3, const QString& Layer, int ColorACI,
                         TStrokeDash Dash);
    void AddBezierSpline(TPointF P0, TPointF P1, TPointF P2, TPointF P3, const QString& Layer, int ColorACI,
                         const QString& LineTypeName);

    // An arc around Center from PtA to PtB; of the two runs between them the
    // one whose sweep is closer to AbsSweepDeg is written. A sweep of whole
    // turns, or one above 180 degrees between ends at the same angle, is the
    // full circle and is written as a CIRCLE; a zero sweep writes nothing.
    // RadiusTol is accepted for the callers' sake and changes nothing.
    void AddArcCenterTwoPointsAbsSweep(TPointF Center, TPointF PtA, TPointF PtB, double AbsSweepDeg,
                                       const QString& Layer, int ColorACI, const QString& LineTypeName,
                                       double AngleTolDeg, double RadiusTol);
    void AddArcCenterTwoPointsAbsSweep(TPointF Center, TPointF PtA, TPointF PtB, double AbsSweepDeg,
                                       const QString& Layer, int ColorACI, TStrokeDash Dash, double AngleTolDeg,
                                       double RadiusTol);

    // An arc as the drawing holds it, in DXF's own terms (Y up): centre, end
    // of the major axis relative to it, minor/major ratio, and the
    // counter-clockwise run of the parameter (radians) from Start to End.
    // arcGeometry takes the drawing's terms: centre, the radii Rx (along x)
    // and Ry (along y), the start angle t of the point (Rx cos t, Ry sin t)
    // from the centre (Y down) and the sweep, whose sign is the direction
    // (positive runs the way the drawing's angles grow). Unlike
    // AddArcCenterTwoPointsAbsSweep nothing is guessed, so the entity bends
    // the way the drawn arc does for every sweep.
    struct TArcGeometry {
        double CX = 0, CY = 0;
        double MajorX = 0, MajorY = 0;
        double Ratio = 1;
        double Start = 0, End = 0;
        bool Whole = false;  // a full turn
        bool Empty = false;  // no radius or no sweep: nothing is written
    };
    static TArcGeometry arcGeometry(TPointF Center, double Rx, double Ry, double StartDeg, double SweepDeg);
    // The entity as a path in the drawing's units (Y down) of cubics of at
    // most 90 degrees, for checking it against the drawn outline.
    static TPathData arcGeometryPath(const TArcGeometry& g);
    // Writes the geometry: equal radii give an ARC (a CIRCLE for a whole
    // turn), others an ELLIPSE with its start and end parameters; an empty
    // one writes nothing.
    void AddArcGeometry(const TArcGeometry& g, const QString& Layer, int ColorACI, TStrokeDash Dash);

    // A whole outline as LINE and SPLINE entities. A null path writes nothing.
    void AddPathData(const TPathData* Path, const QString& Layer, int ColorACI);
    void AddPathData(const TPathData* Path, const QString& Layer, int ColorACI, TStrokeDash Dash);
    void AddPathData(const TPathData* Path, const QString& Layer, int ColorACI, const QString& LineTypeName);

    // Writes the complete file (UTF-8, LF line ends). Throws std::runtime_error
    // with the system's message when the file cannot be written; an existing
    // file is then left as it was. The collected data stay, so adding may go on.
    void SaveToFile(const QString& FileName) const;

    // The text SaveToFile writes.
    QByteArray fileText() const;

    // DXF numbers: at most 15 significant digits, no trailing zeros, "." as
    // decimal point; exponent form ("1E-6", "1E15") below 0.00001 and from 16
    // integer digits on. Zero, also negative zero, is "0".
    static std::string formatNumber(double value);

    // The line-type name of a dash style, and its dash pattern (positive
    // dashes, negative gaps, in drawing units; empty for a continuous line).
    static QString linetypeNameForDash(TStrokeDash Dash);
    static std::vector<double> linetypePatternForDash(TStrokeDash Dash);

    const QStringList& layers() const { return FLayers; }
    const QStringList& linetypes() const { return FLinetypes; }

private:
    // How the last argument of an add operation named the line type.
    struct TLineStyle {
        bool HasName = false;
        QString Name; // upper-cased; empty writes no group 6
    };
    TLineStyle styleNone() const { return {}; }
    TLineStyle styleForDash(TStrokeDash Dash);
    TLineStyle styleForName(const QString& LineTypeName) const;

    void registerLayer(const QString& Layer);
    QString layerText(const QString& Layer) const;
    QString linetypeForDash(TStrokeDash Dash);
    void registerLinetype(const QString& Name, const std::vector<double>& Pattern);
    void registerLinetypeName(const QString& Name);
    void addSorted(QStringList& list, const QString& text);

    void writeGroup(int code, const QString& text);
    void writeGroupFloat(int code, double value);
    void writeColorAndLinetype(int ColorACI, const TLineStyle& Style);
    // Subclass marker, layer, colour and line type, and the entity's own subclass marker.
    void writeEntityHead(const QString& Layer, int ColorACI, const TLineStyle& Style, const char* subclass);
    void writeExtrusion();

    void writeLineEntity(TPointF P1, TPointF P2, const QString& Layer, int ColorACI, const TLineStyle& Style);
    void writeCircleEntity(TPointF Center, double Radius, const QString& Layer, int ColorACI, const TLineStyle& Style);
    void writeEllipseEntity(TPointF Center, double Rx, double Ry, double RotationDeg, const QString& Layer,
                            int ColorACI, const TLineStyle& Style);
    void writeSplineEntity(TPointF P0, TPointF P1, TPointF P2, TPointF P3, const QString& Layer, int ColorACI,
                           const TLineStyle& Style);
    void writeArcEntity(TPointF Center, TPointF PtA, TPointF PtB, double AbsSweepDeg, const QString& Layer,
                        int ColorACI, const TLineStyle& Style, double AngleTolDeg);
    void writeArcGeometry(const TArcGeometry& g, const QString& Layer, int ColorACI, const TLineStyle& Style);
    // The groups of one ARC (angles in degrees) and one ELLIPSE (parameters in radians).
    void writeArcGroups(double cx, double cy, double radius, double startDeg, double endDeg, const QString& Layer,
                        int ColorACI, const TLineStyle& Style);
    void writeEllipseGroups(double cx, double cy, double majorX, double majorY, double ratio, double start, double end,
                            const QString& Layer, int ColorACI, const TLineStyle& Style);
    void writePathEntities(const TPathData* Path, const QString& Layer, int ColorACI, const TLineStyle& Style);

    static void writeTablesSection(QStringList& out, const QStringList& linetypes, const QStringList& layers,
                                   const std::map<QString, std::vector<double>>& patterns);
    static void writeLtypeTable(QStringList& out, const QStringList& linetypes,
                                const std::map<QString, std::vector<double>>& patterns);
    static void writeLayerTable(QStringList& out, const QStringList& layers);

    static double normalizeAngle(double a);
    static double angleDistance(double p, double q);
    static double angleOfPoint(TPointF Center, TPointF P);
    static double sweepBetween(double a1, double a2);

    QStringList FEntities;
    QStringList FLayers;
    QStringList FLinetypes;
    std::map<QString, std::vector<double>> FLTypeDef;
};
