// Triangulation of flat faces: a constrained Delaunay triangulation of every
// outline edge, kept where the even-odd rule says "inside". The geometry
// library stays in this one file so that the rest of the build does not pay
// for its headers.
#include "stl/uPolygonClipping.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace clipping {
namespace {

// The caller's own coordinates of a vertex (the first point that landed on it).
struct TVertexInfo {
    TPointD Original;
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
    // flips than in the outlines' order), then the outline edges as
    // constraints.
    std::vector<TKernel::Point_2> locations;
    std::vector<TPointD> originals;
    std::vector<std::pair<size_t, size_t>> rings;  // first point, count
    for (const TPathD& path : paths) {
        if (path.size() < 3) continue;
        rings.emplace_back(locations.size(), path.size());
        for (const TPointD& p : path) {
            if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return TTriangulateResult::fail;
            // + 0.0 folds -0 into 0, so that both find the vertex by location.
            locations.emplace_back(std::round(p.X * scale) / scale + 0.0, std::round(p.Y * scale) / scale + 0.0);
            originals.push_back(p);
        }
    }
    const bool anyPolygon = !rings.empty();
    TCdt cdt;
    try {
        // Each point inserted beside the one before it in the sorted order
        // (a Hilbert curve split at the middle of the box: cheaper than at
        // medians, and as good for points along outlines), so every point's
        // vertex is known as it goes in; points of equal location share one.
        std::vector<size_t> order(locations.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        using TSortTraits = CGAL::Spatial_sort_traits_adapter_2<TKernel, CGAL::Pointer_property_map<TKernel::Point_2>::type>;
        if (!order.empty())  // the sort does not take an empty range
            CGAL::spatial_sort(order.begin(), order.end(), TSortTraits(CGAL::make_property_map(locations)),
                               CGAL::Hilbert_sort_middle_policy());
        std::vector<TCdt::Vertex_handle> byIndex(locations.size());
        TCdt::Face_handle hint;
        for (const size_t i : order) {
            byIndex[i] = cdt.insert(locations[i], hint);
            // (Until the triangulation has faces there is nothing to start from.)
            hint = cdt.dimension() == 2 ? byIndex[i]->face() : TCdt::Face_handle();
        }
        // The first point on a vertex gives its coordinates (written last).
        for (size_t i = originals.size(); i-- > 0;) byIndex[i]->info().Original = originals[i];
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
