// Shapes put straight into a main window's drawing, for the window tests that
// need something drawn and selected before they open a command.
#pragma once

#include "mainwindow/fKV_CAD_Main.h"
#include "model/UKorvel.h"

#include <memory>
#include <utility>

// A closed 30 x 10 mm rectangle of four selected lines on layer 0.
inline void addSelectedRectangle(TfrmKorv& w) {
    for (const auto& [a, b] : {std::pair{TPointF{0, 0}, TPointF{30, 0}}, {TPointF{30, 0}, TPointF{30, 10}},
                               {TPointF{30, 10}, TPointF{0, 10}}, {TPointF{0, 10}, TPointF{0, 0}}}) {
        auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, w.project.PathList->getNextID());
        s->drawLinePath(a, b);
        s->SetSelected(true);
        w.project.PathList->add(std::move(s), 0);
    }
}

// A new unstyled shape (white, solid, thickness 1) for a window's drawing.
inline std::unique_ptr<TKV_Path> newWindowShape() {
    return std::make_unique<TKV_Path>(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 0);
}

// The shape put into the window's drawing on layer 0 with the next id and
// its crossings, as a tool would add it.
inline TKV_Path* addWindowShape(TfrmKorv& w, std::unique_ptr<TKV_Path> s) {
    s->updateId(w.project.PathList->getNextID());
    TKV_Path* p = w.project.PathList->items(w.project.PathList->add(std::move(s), 0));
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, p);
    return p;
}
