// Letter-stamp sets: the bytes as the sets file of the data folder (and an
// exported "*.kvls" file), read as the simulator's dialog reads it, each set
// counted against a text as the simulator counts, then written and read back.
#include "FuzzReaders.h"

#include "generators/uLetterStampCalc.h"
#include "generators/uLetterStampSets.h"

#include <QDir>

void fuzzLetterStamps(const std::uint8_t* data, std::size_t size) {
    const QString folder = freshFuzzFolder("letterstamps");
    const QString path = letterStampSetsFilePath(folder);
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFuzzFile(path, data, size);

    TLS_FontSets sets;
    const TLetterStampSetsRead read = loadAllFontSets(path, sets);
    const QString text = QStringLiteral("Wallet No. 7\nFor Mia & Jo \u00e9t\u00e9\n\n  ");
    for (const auto& set : sets) calcLetterStamps(*set, text, read.LetterHeight, read.Gap);

    const std::string written = letterStampSetsText(sets, read.LetterHeight, read.Gap);
    writeFuzzFile(path, written);
    TLS_FontSets again;
    const TLetterStampSetsRead reread = loadAllFontSets(path, again);
    if (!reread.Unreadable.isEmpty() || !reread.Skipped.isEmpty() || again.size() != sets.size())
        fuzzFault("letterstamps", "the written sets read back with " + std::to_string(again.size()) + " of " +
                                      std::to_string(sets.size()) + " sets: " + reread.Unreadable.toStdString() +
                                      reread.Skipped.join(QStringLiteral("; ")).toStdString());
}
