// The preparation pass of the 3-D export: the selection sorted into groups,
// touching lines, arcs and Bezier curves joined into chains, every outline
// that encloses an area collected into the base path, texts inside it into
// the text cut path.
#include "stl/uSTLPathPrep.h"

#include "model/UKorvel.h"
#include "platform/TPathData.h"

#include <cmath>
#include <unordered_set>

namespace {

// Shapes that join end to end. Dimension shapes never do: a dimension line is
// a "LINE" whose ends often sit on the pattern's corners, and pulled into a
// chain it would add a measurement to the outline.
bool joinsChains(const TKV_Path* shape) {
    return !shape->FIsDimensionLine && (shape->FShapeType == ShapeTypes::Line ||
                                        shape->FShapeType == ShapeTypes::Bezier || shape->FShapeType == ShapeTypes::Arc);
}

// Types that may form part of a chain once a neighbour was found.
bool chainType(const TKV_Path* shape) {
    const QString& t = shape->FShapeType;
    return t == ShapeTypes::Line || t == ShapeTypes::Bezier || t == ShapeTypes::Ellipse || t == ShapeTypes::Arc ||
           t == ShapeTypes::StitchHole;
}

double gap(TPointF a, TPointF b) {
    return std::hypot(static_cast<double>(a.X) - b.X, static_cast<double>(a.Y) - b.Y);
}

bool sameLineStyle(const TKV_Path& a, const TKV_Path& b) {
    return a.FColor == b.FColor && a.FThickness == b.FThickness && a.FDash == b.FDash;
}

// Every figure of the path text ends where it began (closed by a close
// command, or its last point within `tolerance` of its first).
bool figuresReturnToStart(const std::string& text, float tolerance) {
    const std::unique_ptr<TPathData> path = PathDataFromText(text);
    if (!path) return false;
    bool open = false, any = false;
    TPointF start, last;
    auto endFigure = [&] {
        if (open && gap(start, last) >= tolerance) return false;
        open = false;
        return true;
    };
    for (const TPathPoint& p : path->points()) {
        switch (p.Kind) {
        case TPathPointKind::MoveTo:
            if (!endFigure()) return false;
            start = last = p.Point;
            break;
        case TPathPointKind::LineTo:
        case TPathPointKind::CurveTo:
            last = p.Point;
            open = any = true;
            break;
        case TPathPointKind::Close:
            open = false;
            last = start;
            break;
        }
    }
    return endFigure() && any;
}

void removeFrom(std::vector<TKV_Path*>& list, const TKV_Path* shape) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == shape) {
            list.erase(it);
            return;
        }
}

// One list per group id with members, in the order of the ids, then
// the shapes of no listed group (always present, possibly empty).
std::vector<std::vector<TKV_Path*>> groupLists(const std::vector<TKV_Path*>& selection,
                                               const std::vector<int>& groupIds) {
    std::vector<TKV_Path*> remaining;
    remaining.reserve(selection.size());
    // A shape listed twice would be processed twice and could close a chain
    // onto itself; an empty entry has nothing to give.
    std::unordered_set<const TKV_Path*> seen;
    for (TKV_Path* shape : selection)
        if (shape && seen.insert(shape).second) remaining.push_back(shape);

    std::vector<std::vector<TKV_Path*>> groups;
    for (int id : groupIds) {
        std::vector<TKV_Path*> members, rest;
        for (TKV_Path* shape : remaining) (shape->FGroupID == id ? members : rest).push_back(shape);
        if (members.empty()) continue;
        groups.push_back(std::move(members));
        remaining = std::move(rest);
    }
    groups.push_back(std::move(remaining));
    return groups;
}

} // namespace

TKV_Path* FindChainStart(TKV_Path* shape, const std::vector<TKV_Path*>& group, float closeTolerance) {
    if (!joinsChains(shape)) return shape;
    std::unordered_set<const TKV_Path*> visited{shape};
    TKV_Path* current = shape;
    for (;;) {
        TKV_Path* found = nullptr;
        for (TKV_Path* candidate : group) {
            if (!joinsChains(candidate) || visited.count(candidate) || !sameLineStyle(*candidate, *current)) continue;
            const double toStart = gap(candidate->FStartPt, current->FStartPt);
            const double toEnd = gap(candidate->FEndPt, current->FStartPt);
            if (toStart < closeTolerance || toEnd < closeTolerance) {
                // Its end must meet the current start.
                if (toStart < toEnd) candidate->reversePath();
                found = candidate;
                break;
            }
        }
        if (!found) return current;
        visited.insert(found);
        current = found;
    }
}

TKV_Path* FindNextInChain(TKV_Path* shape, const std::vector<TKV_Path*>& group, float closeTolerance) {
    if (!joinsChains(shape)) return nullptr;
    for (TKV_Path* candidate : group) {
        if (candidate == shape || !joinsChains(candidate)) continue;
        const double toStart = gap(candidate->FStartPt, shape->FEndPt);
        const double toEnd = gap(candidate->FEndPt, shape->FEndPt);
        if (toStart < closeTolerance || toEnd < closeTolerance) {
            // Its start must meet the current end.
            if (toEnd < toStart) candidate->reversePath();
            return candidate;
        }
    }
    return nullptr;
}

TSTLPreparedPaths PrepareShapesForSTL(std::vector<TKV_Path*>& selection, const std::vector<int>& groupIds,
                                      const TSTLPathPrepOptions& options, const TSTLTempShapeStyle& tempStyle,
                                      const TShiftShapePositionProc& shiftProc) {
    TSTLPreparedPaths result;
    std::vector<std::vector<TKV_Path*>> groups = groupLists(selection, groupIds);
    selection.clear();

    std::vector<std::string> outlines;
    const float tolerance = options.CloseTolerance;
    auto offer = [&](std::string text, bool stitchHole = false) {
        if (!HasClosedPolygons(text)) {
            ++result.IgnoredOpenCount;
            if (const std::unique_ptr<TPathData> path = PathDataFromText(text); path && !path->isEmpty())
                result.IgnoredOpenAt.push_back(path->points().front().Point);
            return;
        }
        result.Outlines.push_back({text, stitchHole, figuresReturnToStart(text, tolerance)});
        outlines.push_back(std::move(text));
    };

    // Chains within each group.
    for (std::vector<TKV_Path*>& group : groups) {
        TKV_Path* pending = nullptr;
        bool inChain = false;
        std::string chain;
        TPointF chainStart;
        while (!group.empty()) {
            TKV_Path* current = pending;
            if (!current) {
                TKV_Path* first = group.front();
                if (first->FIsDimensionLine) {
                    group.erase(group.begin());
                    continue;
                }
                if (first->FShapeType == ShapeTypes::Text) {
                    group.erase(group.begin());
                    selection.push_back(first);
                    continue;
                }
                if (first->FShapeType == ShapeTypes::Other) {
                    offer(ShapeToSTLPathText(*first, false, options, tempStyle));
                    group.erase(group.begin());
                    selection.push_back(first);
                    continue;
                }
                current = FindChainStart(first, group, tolerance);
                chainStart = current->FStartPt;
            }
            TKV_Path* next = FindNextInChain(current, group, tolerance);
            pending = next;

            if ((!inChain && !next) || !chainType(current)) {
                offer(ShapeToSTLPathText(*current, false, options, tempStyle),
                      current->FShapeType == ShapeTypes::StitchHole);
                inChain = false;
                chain.clear();
            } else {
                chain += ShapeToSTLPathText(*current, inChain, options, tempStyle);
                if (next) {
                    inChain = true;
                } else {
                    if (gap(chainStart, current->FEndPt) < tolerance) chain += "z";
                    offer(std::move(chain));
                    inChain = false;
                    chain.clear();
                }
            }
            removeFrom(group, current);
            selection.push_back(current);
        }
    }

    // The base path, and the texts that lie inside it.
    const std::string baseText = JoinLines(outlines);
    result.BasePath = PathDataFromText(baseText);
    if (result.BasePath && options.TextDepth > 0.0f) {
        const std::vector<TPolygon> areas = ClosedPolygonsOfText(baseText);
        std::vector<std::string> texts;
        for (TKV_Path* shape : selection) {
            if (shape->FShapeType != ShapeTypes::Text) continue;
            // The box without point update, which would move the text's anchor.
            const TPointF centre = shape->getBoundary(false).centerPoint();
            for (const TPolygon& area : areas)
                if (PointInPolygon(centre, area)) {
                    texts.push_back(shape->FData.toSvgText());
                    break;
                }
        }
        result.TextCutPath = PathDataFromText(JoinLines(texts));
    }

    // The shift callback only says whether the caller wants the shift.
    if (options.ShiftToOrigin && result.BasePath && shiftProc) {
        const TRectF box = result.BasePath->pointBounds();
        result.BasePath->translate(-box.Left, -box.Top);
        if (result.TextCutPath) result.TextCutPath->translate(-box.Left, -box.Top);
    }
    return result;
}
