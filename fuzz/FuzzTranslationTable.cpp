// The translation table a user imports: the bytes as a TSV file read into
// the text table, then every imported language's texts looked up and filled
// the safe way with values of each kind, as the window shows them.
#include "FuzzReaders.h"

#include "texts/uMultiLang.h"

#include <QDir>

void fuzzTranslationTable(const std::uint8_t* data, std::size_t size) {
    const QString path = QDir(freshFuzzFolder("texts")).filePath(QStringLiteral("import.tsv"));
    writeFuzzFile(path, data, size);

    TMultiLang texts;
    try {
        texts.importTSV(path);
    } catch (const ETextTableError&) {
        // Refused whole; the table stays as it was.
    }
    const std::vector<TTextArg> args = {3, 2.5, QStringLiteral("name"), -7, 1e300};
    for (const QString& code : texts.languageCodes()) {
        const TIndividualLang table = texts.languageTable(code);
        int looked = 0;
        for (auto it = table.cbegin(); it != table.cend() && looked < 64; ++it, ++looked) {
            texts.getTranslation(code, it.key());
            texts.formatTranslation(code, it.key(), args);
            formatText(it.value(), {});
        }
    }
}
