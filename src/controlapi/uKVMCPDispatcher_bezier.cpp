// The Bezier chain smoothing routes: the body goes unchanged to the smoothing
// routine the menu commands use, which answers every error itself; a request
// that moved a handle records one undo step and repaints.
#include "controlapi/uKVMCPDispatcher.h"

#include "geometry/uBezierSmoothing.h"

namespace {

std::string smoothChain(TKVMCPWindow& aWindow, const std::string& aBody, bool aG2) {
    const TSmoothChainResult r =
        smoothBezierChain(aWindow.document(), aWindow.intersections(), TIntersectionUpkeepState{}, aBody, aG2);
    if (r.Ran && r.Moved) {
        aWindow.saveUndoSnapshot(aG2 ? QStringLiteral("L43178") : QStringLiteral("L42828"));
        aWindow.repaintCanvas();
    }
    return r.Reply;
}

} // namespace

std::string TKVMCPDispatcher::mcpSmoothChain(std::string_view, const std::string& aBody) {
    return smoothChain(FWindow, aBody, false);
}

std::string TKVMCPDispatcher::mcpSmoothChainG2(std::string_view, const std::string& aBody) {
    return smoothChain(FWindow, aBody, true);
}
