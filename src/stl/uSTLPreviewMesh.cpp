/*
 * Turns triangle lists into vertex, normal and index buffers, and computes the camera, material
 * colours, light directions and status text that go with them. The model's box ties the parts
 * together: it is measured in the triangles' own units, centres the mesh, and gives fitToModel the
 * extent from which it derives FSceneScale. A mesh follows that scale only when it is built with
 * it as `scale`, so the box has to be known first. The camera is the only part that keeps state
 * between calls, a drag being measured from the values saved at mouseDown; the rest works from its
 * arguments and constant tables.
 */
#include "stl/uSTLPreviewMesh.h"

#include "platform/NumberText.h"
#include "platform/Tolerances.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr float kFloatMax = 3.4028235e38f;

float degToRad(float deg) { return deg * std::numbers::pi_v<float> / 180.0f; }

TPoint3D cross(const TPoint3D& a, const TPoint3D& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

float length(const TPoint3D& p) { return std::sqrt(p.X * p.X + p.Y * p.Y + p.Z * p.Z); }

TPoint3D narrow(const TVec3& v) { return {float(v.X), float(v.Y), float(v.Z)}; }

// Channel by channel, opaque; halves go to the even neighbour.
TAlphaColor scaledOpaque(TAlphaColor c, double k) {
    // Rounds and clamps before shifting back, so a factor above 1 cannot spill into the
    // neighbouring channel. Example: 0xCD is 205, times 0.16 is 32.8, stored as 33.
    auto ch = [&](int shift) {
        const double v = double((c >> shift) & 0xFFu) * k;
        return uint32_t(std::clamp<int64_t>(rounding::roundTiesToEven(v), 0, 255)) << shift;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// Color is only handed out by MaterialPresetColor; PreviewLookFor scales the colour it is given,
// so AmbientFactor applies to the user's choice.
struct TPresetRow {
    const char* Key;
    TAlphaColor Color;  // what choosing the preset puts in the colour box
    double AmbientFactor;
    float Shininess;
    TAlphaColor Specular;
    TAlphaColor Emissive;
    float Opacity;
};

// The row position is the preset index, so reordering rows changes what a stored or selected index
// means.
constexpr std::array<TPresetRow, kMaterialPresetCount> kPresets = {{
    {"mat_leather_brown", 0xFFCD853Fu, 0.16, 1.0f, 0x00000000u, 0x00000000u, 1.0f},
    {"mat_leather_black", 0xFF3A2A20u, 0.55, 8.0f, 0x30FFFFFFu, 0xFF181818u, 1.0f},
    {"mat_acrylic_glossy", 0xFFDCEEFFu, 0.30, 64.0f, 0xA0FFFFFFu, 0x00000000u, 1.0f},
    {"mat_acrylic_clear", 0xFFBFE2FFu, 0.45, 32.0f, 0x80FFFFFFu, 0x00000000u, 0.65f},
    {"mat_metal", 0xFFA8A8B0u, 0.50, 96.0f, 0xFFFFFFFFu, 0xFF303030u, 1.0f},
    {"mat_matte", 0xFF8A6A4Au, 0.25, 1.0f, 0x00000000u, 0x00000000u, 1.0f},
}};

// Every preset outside the table.
constexpr TPresetRow kPlainPreset = {"", 0, 0.20, 1.0f, 0x00000000u, 0x00000000u, 1.0f};

} // namespace

// ------------------------------------------------------------ box

float TPreviewBBox::Diagonal() const { return length(Size()); }

// Min and Max start at the origin; without the Valid test a model lying away from it would get a
// box stretched to (0, 0, 0).
void ExtendBBox(TPreviewBBox& box, const TPoint3D& p) {
    if (!box.Valid) {
        box.Min = box.Max = p;
        box.Valid = true;
        return;
    }
    box.Min = {std::min(box.Min.X, p.X), std::min(box.Min.Y, p.Y), std::min(box.Min.Z, p.Z)};
    box.Max = {std::max(box.Max.X, p.X), std::max(box.Max.Y, p.Y), std::max(box.Max.Z, p.Z)};
}

// ------------------------------------------------------------ mesh

void TPreviewMeshData::clear() {
    Vertices.clear();
    Normals.clear();
    Indices.clear();
}

// The box is reset first, so nothing of an earlier model remains in it. It holds the untransformed
// corners: neither scale nor zFactor affects it.
void BuildPreviewMeshWithBBox(const TTriangleList* tris, TPreviewMeshData& mesh, TPreviewBBox& box, float scale,
                              float zFactor) {
    box = TPreviewBBox{};
    if (tris)
        for (const TTriangle3D& t : *tris) {
            ExtendBBox(box, narrow(t.A));
            ExtendBBox(box, narrow(t.B));
            ExtendBBox(box, narrow(t.C));
        }
    BuildPreviewMesh(tris, mesh, box, scale, zFactor);
}

void BuildPreviewMesh(const TTriangleList* tris, TPreviewMeshData& mesh, const TPreviewBBox& box, float scale,
                      float zFactor) {
    mesh.clear();
    if (!tris || tris->empty()) return;
    const size_t n = tris->size();
    mesh.Vertices.reserve(3 * n);
    mesh.Normals.reserve(3 * n);
    mesh.Indices.reserve(3 * n);
    const TPoint3D c = box.Center();
    // In double until the end, so centring a model far from the origin loses
    // nothing before the narrowing.
    auto place = [&](const TVec3& v) -> TPoint3D {
        // This branch skips the centring and zFactor as well as the scaling.
        if (scale <= 0.0f) return narrow(v);
        return {float((v.X - c.X) * scale), float((v.Y - c.Y) * scale), float((v.Z - c.Z) * scale * zFactor)};
    };
    for (const TTriangle3D& t : *tris) {
        const TPoint3D a = place(t.A), b = place(t.B), cc = place(t.C);
        TPoint3D normal = cross(b - a, cc - a);
        const float len = length(normal);
        // The cross product's length is twice the triangle's area after scaling; dividing by a
        // length near zero would give a meaningless normal.
        normal = len > kZeroLengthMmF ? normal * (1.0f / len) : TPoint3D{0.0f, 0.0f, 1.0f};
        for (const TPoint3D& p : {a, b, cc}) {
            // The index is read before the vertex is appended, so it names the vertex about to be
            // added.
            mesh.Indices.push_back(uint32_t(mesh.Vertices.size()));
            mesh.Vertices.push_back(p);
            mesh.Normals.push_back(normal);
        }
    }
}

// Both output lists are appended to, not cleared. Example: for a model from z = 0 to 3 the margin
// is 0.06, so a level facet at z = 1 goes to recess and one at z = 3 to main.
void SplitRecessTriangles(const TTriangleList& tris, TTriangleList& main, TTriangleList& recess) {
    if (tris.empty()) return;
    double zMin = tris.front().A.Z, zMax = zMin;
    for (const TTriangle3D& t : tris)
        for (const TVec3* v : {&t.A, &t.B, &t.C}) {
            zMin = std::min(zMin, v->Z);
            zMax = std::max(zMax, v->Z);
        }
    const double margin = (zMax - zMin) * 0.02;
    // A model without height has no inside, so all of it is main.
    if (margin <= 0.0) {
        main.insert(main.end(), tris.begin(), tris.end());
        return;
    }
    for (const TTriangle3D& t : tris) {
        const TVec3 n = (t.B - t.A).cross(t.C - t.A);
        const double len = n.length();
        const double meanZ = (t.A.Z + t.B.Z + t.C.Z) / 3.0;
        // Compares the cosine of the tilt, so facets up to about 18 degrees off level count,
        // whether they face up or down. The length test comes first to keep a triangle without
        // area from dividing by zero; it ends up in main.
        const bool horizontal = len > 0.0 && std::fabs(n.Z) / len > 0.95;
        if (horizontal && meanZ > zMin + margin && meanZ < zMax - margin)
            recess.push_back(t);
        else
            main.push_back(t);
    }
}

void MeshZRange(const TPreviewMeshData& mesh, float& zMin, float& zMax) {
    zMin = kFloatMax;
    zMax = -kFloatMax;
    for (const TPoint3D& v : mesh.Vertices) {
        zMin = std::min(zMin, v.Z);
        zMax = std::max(zMax, v.Z);
    }
}

// ------------------------------------------------------------ camera

TPoint3D TPreviewCamera::target() const { return {FPanX, FPanY, 0.0f}; }

// Spherical coordinates around the target. Yaw 180 with pitch 0 gives (FPanX, FPanY, -d); a
// negative pitch lowers Y, which is upward here.
TPoint3D TPreviewCamera::eye() const {
    const float yaw = degToRad(FYaw), pitch = degToRad(FPitch), d = FCameraDistance;
    return {FPanX + d * std::cos(pitch) * std::sin(yaw), FPanY + d * std::sin(pitch),
            d * std::cos(pitch) * std::cos(yaw)};
}

void TPreviewCamera::fitToModel(const TPreviewBBox& box) {
    if (!box.Valid) return;
    const TPoint3D size = box.Size();
    float m = std::max({size.X, size.Y, size.Z});
    // A model reduced to a point would otherwise divide by nearly zero.
    if (m < 0.001f) m = 1.0f;
    FSceneScale = 18.0f / m;
    const float fov = FFieldOfView < 1.0f ? 30.0f : FFieldOfView;
    // Half the framed 18 units over the tangent of half the angle, plus 10 percent room: at 30
    // degrees about 36.9. The model's size has no influence, since FSceneScale already evens it
    // out.
    FCameraDistance = std::max(5.0f, 18.0f / (2.0f * std::tan(degToRad(fov) / 2.0f)) * 1.1f);
    FYaw = 180.0f;
    FPitch = -35.0f;
    FPanX = FPanY = 0.0f;
}

void TPreviewCamera::mouseDown(TPointF position, bool rightButton) {
    FMouseDown = true;
    FMouseRight = rightButton;
    FMouseStart = position;
    FStartYaw = FYaw;
    FStartPitch = FPitch;
    FStartPanX = FPanX;
    FStartPanY = FPanY;
}

// Works from the saved start values rather than the previous move, so rounding does not build up
// and returning to the start point restores the view.
bool TPreviewCamera::mouseMove(TPointF position) {
    if (!FMouseDown) return false;
    const float dx = position.X - FMouseStart.X, dy = position.Y - FMouseStart.Y;
    if (FMouseRight) {
        // Panning grows with the distance: at distance 100 a move of 10 shifts the target by 2
        // scene units.
        const float k = FCameraDistance / 500.0f;
        FPanX = FStartPanX - dx * k;
        FPanY = FStartPanY - dy * k;
    } else {
        FYaw = FStartYaw + 0.4f * dx;
        // Stopping short of 90 degrees keeps the line of sight from becoming parallel to the Y
        // axis.
        FPitch = std::clamp(FStartPitch - 0.4f * dy, -85.0f, 85.0f);
    }
    return true;
}

void TPreviewCamera::mouseUp() { FMouseDown = false; }

void TPreviewCamera::wheel(double delta) {
    // A delta of 120 multiplies the distance by 0.9 and -120 divides it by 0.9, so opposite turns
    // cancel out unless a limit was reached.
    const double d = double(FCameraDistance) * std::pow(0.9, delta / 120.0);
    FCameraDistance = float(std::clamp(d, 0.5, 5000.0));
}

// ------------------------------------------------------------ materials

const char* materialPresetKey(int index) {
    return index >= 0 && index < kMaterialPresetCount ? kPresets[size_t(index)].Key : "";
}

std::optional<TAlphaColor> MaterialPresetColor(int index) {
    if (index < 0 || index >= kMaterialPresetCount) return std::nullopt;
    return kPresets[size_t(index)].Color;
}

TPreviewLook PreviewLookFor(TAlphaColor color, int preset) {
    const TPresetRow& row =
        preset >= 0 && preset < kMaterialPresetCount ? kPresets[size_t(preset)] : kPlainPreset;
    const TAlphaColor base = 0xFF000000u | (color & 0x00FFFFFFu);
    TPreviewLook look;
    look.Main = {base, scaledOpaque(base, row.AmbientFactor), row.Specular, row.Emissive, row.Shininess};
    // Both factors are applied to the base colour in one step, so each channel is rounded once.
    // With an ambient factor of 0.50 the recess gets 0.30.
    look.Recess = {scaledOpaque(base, 0.6), scaledOpaque(base, row.AmbientFactor * 0.6), row.Specular, row.Emissive,
                   row.Shininess};
    // Text keeps fixed colours, whatever the chosen colour and preset.
    look.Text = {0xFF3060E0u, 0xFF102060u, 0x00000000u, 0x00000000u, 1.0f};
    look.MainOpacity = row.Opacity;
    return look;
}

// Rotations keep the length, so the result is a unit vector. Example: (35, -25, 0) gives (0,
// 0.574, 0.819) after X and about (-0.346, 0.574, 0.742) after Y.
TPoint3D PreviewLightDirection(float angleX, float angleY, float angleZ) {
    // At rest along +Z; about X towards +Y (down), then about Y, then about Z.
    const float ax = degToRad(angleX), ay = degToRad(angleY), az = degToRad(angleZ);
    TPoint3D d{0.0f, std::sin(ax), std::cos(ax)};
    d = {d.X * std::cos(ay) + d.Z * std::sin(ay), d.Y, -d.X * std::sin(ay) + d.Z * std::cos(ay)};
    d = {d.X * std::cos(az) - d.Y * std::sin(az), d.X * std::sin(az) + d.Y * std::cos(az), d.Z};
    return d;
}

// ------------------------------------------------------------ readout

QString FormatPreviewReadout(const TPreviewReadout& r) {
    // A box without points has Min equal to Max, so its size reads 0.0x0.0x0.0.
    const TPoint3D size = r.Box.Size();
    auto boolText = [](bool b) { return b ? "True" : "False"; };
    // Our own format, not a table text; asprintf writes "." whatever the locale.
    return QString::asprintf(
        "mm=%.1fx%.1fx%.1f  scale=%.3f  scnZ=%.2f..%.2f  vp=%.0fx%.0f  cam.dist=%.1f  fov=%.1f\u00B0  yaw=%.0f  "
        "UDC=%s  CamOK=%s",
        double(size.X), double(size.Y), double(size.Z), double(r.SceneScale), double(r.MeshMinZ),
        double(r.MeshMaxZ), double(r.ViewportWidth), double(r.ViewportHeight), double(r.CameraDistance),
        double(r.FieldOfView), double(r.Yaw), boolText(r.UsesDesignCamera), boolText(r.CameraIsOwn));
}
