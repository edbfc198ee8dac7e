// The pricking-iron toolbox file: the bytes as "prickingirons.kvcp" in the
// data folder, read as at start-up, each iron used the way stitching uses it
// (a record's lookup, a hole of each blade with the toolbox preview's cross),
// then written and read back.
#include "FuzzReaders.h"

#include "model/UKorvel.h"
#include "stitching/uPrickingIronGroups.h"

#include <QDir>

void fuzzPrickingIrons(const std::uint8_t* data, std::size_t size) {
    const QString folder = freshFuzzFolder("irons");
    const QString path = prickingIronsFilePath(folder);
    writeFuzzFile(path, data, size);

    TPrickingIronGroupList list;
    const bool installed = loadOrInstallPrickingIronGroups(path, list, QStringLiteral("en"));
    bool newer = false;
    addNewerPrickingIronsOnce(list, installed, newer, QStringLiteral("en"));
    selectDefaultPrickingIron(list);

    for (const auto& group : list) {
        const TPrickingIron& iron = *group->FPrickingIron;
        prickingIronForRecord(list, iron.FBladeType, iron.FPitch);
        TKV_Path hole(0, 0xFFFFFFFFu, 1.0f, TStrokeDash::Solid, 1);
        hole.createStichPath(TPointF(10.0f, 20.0f), false, group->FPrickingIron, 30.0f, 2.0f);
        hole.createStichPath(TPointF(10.0f, 20.0f), true, group->FPrickingIron, 0.0f, 0.0f);
        hole.getBoundary(false);
    }

    const std::string written = prickingIronGroupsFileText(list);
    writeFuzzFile(path, written);
    TPrickingIronGroupList again;
    const TPrickingIronsFileRead reread = loadPrickingIronGroups(path, again);
    if (!reread.FileRead || again.size() != list.size())
        fuzzFault("irons", "the written toolbox reads back with " + std::to_string(again.size()) + " of " +
                               std::to_string(list.size()) + " groups");
}
