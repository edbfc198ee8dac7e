// The started stitch's special members, where the route network is a complete type.
#include "stitching/uStitchToolState.h"

#include "geometry/UPathConnection_route.h"

TStitchToolTransient::TStitchToolTransient() = default;

TStitchToolTransient::~TStitchToolTransient() = default;

TStitchToolTransient& TStitchToolTransient::operator=(TStitchToolTransient&& aOther) {
    if (this == &aOther) return *this;
    FStitchingCount = aOther.FStitchingCount;
    aOther.FStitchingCount = 0;
    // The reach list owns its records and cannot be moved whole: they are handed over one by one, in order.
    FStitchIntersections.clear();
    while (!aOther.FStitchIntersections.isEmpty()) {
        std::unique_ptr<TIntersection> record = aOther.FStitchIntersections.extract(0);
        FStitchIntersections.Add(record);
    }
    FVertexNetwork = std::move(aOther.FVertexNetwork);
    return *this;
}
