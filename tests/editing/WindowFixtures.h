// Helpers for the editing tests that drive the main window offscreen: a
// shape put into its document, a click at a drawing point.
#pragma once

#include "mainwindow/fKV_CAD_Main.h"

#include "EditingFixtures.h"

namespace editing_test {

// The shape on the given layer with the next id, its crossings recorded.
inline TKV_Path* addToWindow(TfrmKorv& w, ShapePtr s, int layer = 0) {
    s->updateId(w.project.PathList->getNextID());
    TKV_Path* p = w.project.PathList->items(w.project.PathList->add(std::move(s), layer));
    w.calcIntersectionsOfPath(*w.project.PathList, *w.project.FIntersections, p);
    return p;
}

// A move to, a press and a release at the drawing point.
inline void clickAt(TfrmKorv& w, TPointF real, Qt::KeyboardModifiers mods = {}) {
    const TPointF s = w.canvas.view().realToScreen(real);
    w.pboxMouseMove(mods, s.X, s.Y);
    w.pboxMouseDown(Qt::LeftButton, mods, s.X, s.Y);
    w.pboxMouseUp(Qt::LeftButton, mods, s.X, s.Y);
}

} // namespace editing_test
