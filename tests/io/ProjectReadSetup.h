// What a project read needs beside the file, as the window reads with: an
// empty document and record list, the built-in irons and the default palette.
#pragma once

#include "io/uProjectFile.h"
#include "settings/UKV_Pallet.h"
#include "model/UKorvel_document.h"
#include "model/UKorvel_intersections.h"
#include "stitching/uPrickingIronGroups.h"

#include <QString>

namespace iotest {

struct ProjectReadSetup {
    TShapeList doc{nullptr, QStringLiteral("en")};
    TIntersections intersections;
    TPrickingIronGroupList irons;
    TPalletList pallets;
    TProjectReadContext context;

    ProjectReadSetup() {
        addBuiltInPrickingIrons(irons, QStringLiteral("en"), false);
        buildDefaultPalette(pallets, true);
        context.Pallets = &pallets;
        context.PrickingIronGroups = &irons;
    }
};

} // namespace iotest
