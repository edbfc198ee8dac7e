// Triangulation of flat faces: a constrained Delaunay triangulation of every
// outline edge, kept where the even-odd rule says "inside". The geometry
// library stays in this one file so that the rest of the build does not pay
// for its headers.
#include "stl/uPolygonClipping.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace clipping {
namespace {

// The caller's own coordinates of a vertex (the first point that landed on
// it), and the index of a point that landed on it.
struct TVertexInfo {
    TPointD Original;
    size_t Index = 0;
};

// Count of outline crossings between the face and the unbounded outside; -1
// while unvisited. Odd means inside by the even-odd rule.
struct TFaceInfo {
    int NestingLevel = -1;
};

using TKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using TVertexBase = CGAL::Triangulation_vertex_base_with_info_2<TVertexInfo, TKernel>;
using TFaceBaseInfo = CGAL::Triangulation_face_base_with_info_2<TFaceInfo, TKernel>;
using TFaceBase = CGAL::Constrained_triangulation_face_base_2<TKernel, TFaceBaseInfo>;
using TDataStructure = CGAL::Triangulation_data_structure_2<TVertexBase, TFaceBase>;
// Crossing outlines are refused rather than cut at approximate points;
// touching at a vertex or along an edge is allowed.
using TIntersectionTag = CGAL::No_constraint_intersection_requiring_constructions_tag;
using TCdt = CGAL::Constrained_Delaunay_triangulation_2<TKernel, TDataStructure, TIntersectionTag>;

// Flood fill from `start` across unconstrained edges; faces beyond a
// constrained edge are queued one level deeper.
void markLevel(TCdt& cdt, TCdt::Face_handle start, int level, std::deque<TCdt::Edge>& border) {
    if (start->info().NestingLevel != -1) return;
    std::deque<TCdt::Face_handle> queue{start};
    while (!queue.empty()) {
        const TCdt::Face_handle face = queue.front();
        queue.pop_front();
        if (face->info().NestingLevel != -1) continue;
        face->info().NestingLevel = level;
        for (int i = 0; i < 3; ++i) {
            const TCdt::Face_handle neighbour = face->neighbor(i);
            if (neighbour->info().NestingLevel != -1) continue;
            if (cdt.is_constrained(TCdt::Edge(face, i)))
                border.emplace_back(face, i);
            else
                queue.push_back(neighbour);
        }
    }
}

void markDomains(TCdt& cdt) {
    for (const TCdt::Face_handle face : cdt.all_face_handles()) face->info().NestingLevel = -1;
    std::deque<TCdt::Edge> border;
    markLevel(cdt, cdt.infinite_face(), 0, border);
    while (!border.empty()) {
        const TCdt::Edge edge = border.front();
        border.pop_front();
        const TCdt::Face_handle beyond = edge.first->neighbor(edge.second);
        if (beyond->info().NestingLevel == -1) markLevel(cdt, beyond, edge.first->info().NestingLevel + 1, border);
    }
}

} // namespace

TTriangulateResult Triangulate(const TPathsD& paths, int decimalPlaces, std::vector<TTriangleD>& solution) {
    solution.clear();
    if (decimalPlaces < -8 || decimalPlaces > 8) return TTriangulateResult::fail;
    const double scale = std::pow(10.0, decimalPlaces);

    // All points first, in one spatially sorted batch (far fewer walks and
    // flips than one at a time), then the outline edges as constraints.
    std::vector<std::pair<TKernel::Point_2, TVertexInfo>> points;
    std::vector<std::pair<size_t, size_t>> rings;  // first point, count
    for (const TPathD& path : paths) {
        if (path.size() < 3) continue;
        rings.emplace_back(points.size(), path.size());
        for (const TPointD& p : path) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return TTriangulateResult::fail;
            // + 0.0 folds -0 into 0, so that both find the vertex by location.
            points.push_back({TKernel::Point_2(std::round(p.X * scale) / scale + 0.0, std::round(p.Y * scale) / scale + 0.0),
                              {p, points.size()}});
        }
    }
    const bool anyPolygon = !rings.empty();
    TCdt cdt;
    try {
        cdt.insert(points.begin(), points.end());
        // Handles by point: each vertex names one point that landed on it;
        // the others (points of equal location, which share a vertex) are
        // found by location among the vertices. The first point on a vertex
        // gives its coordinates (written last, in reverse).
        std::vector<TCdt::Vertex_handle> byIndex(points.size());
        for (const TCdt::Vertex_handle v : cdt.finite_vertex_handles()) byIndex[v->info().Index] = v;
        if (cdt.number_of_vertices() < points.size()) {
            const auto less = [](const TKernel::Point_2& a, const TKernel::Point_2& b) {
                return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
            };
            std::vector<TCdt::Vertex_handle> byLocation(cdt.finite_vertex_handles().begin(),
                                                        cdt.finite_vertex_handles().end());
            std::sort(byLocation.begin(), byLocation.end(),
                      [&less](TCdt::Vertex_handle a, TCdt::Vertex_handle b) { return less(a->point(), b->point()); });
            for (size_t i = 0; i < points.size(); ++i)
                if (byIndex[i] == TCdt::Vertex_handle())
                    byIndex[i] = *std::lower_bound(
                        byLocation.begin(), byLocation.end(), points[i].first,
                        [&less](TCdt::Vertex_handle v, const TKernel::Point_2& p) { return less(v->point(), p); });
        }
        for (size_t i = points.size(); i-- > 0;) byIndex[i]->info().Original = points[i].second.Original;
        for (const auto& [first, count] : rings)
            for (size_t i = 0; i < count; ++i) {
                const TCdt::Vertex_handle a = byIndex[first + i], b = byIndex[first + (i + 1) % count];
                if (a != b) cdt.insert_constraint(a, b);
            }
    } catch (const TCdt::Intersection_of_constraints_exception&) {
        return TTriangulateResult::pathsIntersect;
    } catch (const CGAL::Failure_exception&) {
        return TTriangulateResult::fail;
    }
    if (!anyPolygon) return TTriangulateResult::noPolygons;
    if (cdt.dimension() < 2) return TTriangulateResult::success;

    solution.reserve(cdt.number_of_faces());
    markDomains(cdt);
    for (const TCdt::Face_handle face : cdt.finite_face_handles()) {
        if (face->info().NestingLevel % 2 != 1) continue;
        // Faces of the triangulation are counter-clockwise.
        solution.push_back({face->vertex(0)->info().Original, face->vertex(1)->info().Original,
                            face->vertex(2)->info().Original});
    }
    return TTriangulateResult::success;
}

TTriangulateResult Triangulate(const TPathsD& paths, int decimalPlaces, TPathsD& solution) {
    std::vector<TTriangleD> triangles;
    const TTriangulateResult result = Triangulate(paths, decimalPlaces, triangles);
    solution.clear();
    solution.reserve(triangles.size());
    for (const TTriangleD& t : triangles) solution.push_back({t[0], t[1], t[2]});
    return result;
}

} // namespace clipping
