// The 3-D preview of the template export without a window: triangle lists
// become flat-shaded vertex buffers centred on the model's box, the camera
// orbits a target (turn, pan, zoom and the framing of a new model), the
// material presets give the colours the view is lit with, and the one-line
// readout of the dialog's status line is formatted here. The export dialog's
// GL view only draws what this unit computes, so all of it is testable
// without a graphics context.
//
// Scene coordinates follow the convention the preview was designed in: X to
// the right, Y downward, Z away from the viewer (a right-handed frame).
#pragma once

#include "platform/TAlphaColor.h"
#include "platform/TPointF.h"
#include "stl/uPathToSTL.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct TPoint3D {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    constexpr TPoint3D operator+(const TPoint3D& o) const { return {X + o.X, Y + o.Y, Z + o.Z}; }
    constexpr TPoint3D operator-(const TPoint3D& o) const { return {X - o.X, Y - o.Y, Z - o.Z}; }
    constexpr TPoint3D operator*(float k) const { return {X * k, Y * k, Z * k}; }
    constexpr bool operator==(const TPoint3D&) const = default;
};

// Axis-aligned box of the points added so far.
struct TPreviewBBox {
    bool Valid = false;  // at least one point was added
    TPoint3D Min;
    TPoint3D Max;

    TPoint3D Center() const { return (Min + Max) * 0.5f; }
    TPoint3D Size() const { return Max - Min; }
    float Diagonal() const;
};

// The first point of a reset box sets Min = Max = p; later ones widen it axis by axis.
void ExtendBBox(TPreviewBBox& box, const TPoint3D& p);

// What the view uploads: one vertex (and its face normal) per triangle corner,
// no vertex shared, indices 0, 1, 2, ... in triangle order.
struct TPreviewMeshData {
    std::vector<TPoint3D> Vertices;
    std::vector<TPoint3D> Normals;
    std::vector<uint32_t> Indices;

    bool empty() const { return Indices.empty(); }
    void clear();
};

// Computes the box of every vertex of the triangles, then fills the mesh as
// BuildPreviewMesh does with that box. A null or empty list gives an empty
// mesh and an invalid box.
void BuildPreviewMeshWithBBox(const TTriangleList* tris, TPreviewMeshData& mesh, TPreviewBBox& box, float scale,
                              float zFactor);
// Fills the mesh centred on the given box: vertex (x, y, z) becomes
// ((x - cx) s, (y - cy) s, (z - cz) s k) with s = scale > 0 and k = zFactor;
// with scale <= 0 the vertices are taken unchanged. Each triangle's normal is
// that of its transformed corners, (0, 0, 1) when the triangle has no area.
void BuildPreviewMesh(const TTriangleList* tris, TPreviewMeshData& mesh, const TPreviewBBox& box, float scale,
                      float zFactor);

// Sorts the triangles into the horizontal faces that lie strictly inside the
// model's height (pocket and engraving floors, shown darker) and the rest,
// both in input order. Flat plates have no recess: their horizontal faces are
// at the extremes.
void SplitRecessTriangles(const TTriangleList& tris, TTriangleList& main, TTriangleList& recess);

// Smallest and largest Z of the mesh's vertices; +-3.4028235e38 (reversed)
// when it has none.
void MeshZRange(const TPreviewMeshData& mesh, float& zMin, float& zMax);

// The orbiting camera of the preview and its mouse control. Angles in
// degrees, distances in scene units.
struct TPreviewCamera {
    float FSceneScale = 1.0f;  // scene units per millimetre
    float FYaw = 180.0f;       // 180: the camera stands on the -Z side, facing the face at z = 0
    float FPitch = -15.0f;     // negative lifts the camera above the model
    float FCameraDistance = 100.0f;
    float FPanX = 0.0f;
    float FPanY = 0.0f;
    float FFieldOfView = 30.0f;  // vertical angle of view

    bool FMouseDown = false;
    bool FMouseRight = false;
    TPointF FMouseStart;
    float FStartYaw = 0.0f;
    float FStartPitch = 0.0f;
    float FStartPanX = 0.0f;
    float FStartPanY = 0.0f;

    // The point looked at and the camera's position in the scene.
    TPoint3D target() const;
    TPoint3D eye() const;

    // Frames a model: its largest extent becomes 18 scene units, the camera
    // stands far enough back to see it at the angle of view, turned to yaw
    // 180 and pitch -35, nothing panned. Does nothing for an invalid box.
    void fitToModel(const TPreviewBBox& box);

    // A drag: the left (or any non-right) button turns, the right one pans.
    void mouseDown(TPointF position, bool rightButton);
    // True when the camera moved (a drag is running).
    bool mouseMove(TPointF position);
    void mouseUp();
    // Zooms by 0.9 per wheel notch of 120; the distance stays within 0.5 .. 5000.
    void wheel(double delta);
};

// Colours of one material as the view lights them; shininess is the
// exponent of the specular highlight.
struct TPreviewMaterial {
    TAlphaColor Diffuse = 0xFFFFFFFFu;
    TAlphaColor Ambient = 0xFF202020u;
    TAlphaColor Specular = 0x00000000u;
    TAlphaColor Emissive = 0x00000000u;
    float Shininess = 1.0f;
};

// The three materials of the preview and the opacity of the model.
struct TPreviewLook {
    TPreviewMaterial Main;
    TPreviewMaterial Recess;
    TPreviewMaterial Text;
    float MainOpacity = 1.0f;
};

inline constexpr int kMaterialPresetCount = 6;
// The text-table key of preset `index` (0 .. 5) in combo-box order; empty for any other.
const char* materialPresetKey(int index);
// The colour a preset suggests; none for an index outside 0 .. 5.
std::optional<TAlphaColor> MaterialPresetColor(int index);
// The materials for the chosen colour (its alpha is ignored) and preset;
// an unknown preset gets a plain matte look.
TPreviewLook PreviewLookFor(TAlphaColor color, int preset);

inline constexpr TAlphaColor kPreviewBackground = 0xFF101015u;
inline constexpr TAlphaColor kPreviewKeyLightColor = 0xFF808080u;
inline constexpr TAlphaColor kPreviewFillLightColor = 0xFF383C44u;

// Direction in which a directional light shines, from its rotation angles in
// degrees (about X first, then Y; a light at rest shines along +Z). The key
// light is turned (35, -25, 0), the fill light (-20, 150, 0).
TPoint3D PreviewLightDirection(float angleX, float angleY, float angleZ);

// The values the status readout shows.
struct TPreviewReadout {
    TPreviewBBox Box;
    float SceneScale = 1.0f;
    float MeshMinZ = 0.0f;
    float MeshMaxZ = 0.0f;
    float ViewportWidth = 0.0f;
    float ViewportHeight = 0.0f;
    float CameraDistance = 0.0f;
    float FieldOfView = 0.0f;
    float Yaw = 0.0f;
    bool UsesDesignCamera = false;
    bool CameraIsOwn = true;
};

// "mm=WxHxD  scale=...  scnZ=a..b  vp=WxH  cam.dist=...  fov=...°  yaw=...  UDC=...  CamOK=..."
QString FormatPreviewReadout(const TPreviewReadout& r);
