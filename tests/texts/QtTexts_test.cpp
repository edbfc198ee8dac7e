// Qt's own dialogs in the interface language: the standard buttons from the
// program's table, everything else of Qt's file, print and page-setup
// dialogs from Qt's translations as scripts/setup installs them
// (qt6-translations-l10n).
#include "texts/uQtTexts.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLibraryInfo>

namespace {

bool qtTranslationsInstalled() {
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm"));
}

TEST(QtTexts, TheFileNamesOfEachLanguage) {
    EXPECT_EQ(qtBaseTranslationNames("en"), QStringList());
    EXPECT_EQ(qtBaseTranslationNames("de"), QStringList{"qtbase_de"});
    EXPECT_EQ(qtBaseTranslationNames("pb"), (QStringList{"qtbase_pt_BR", "qtbase_pt"}));
    EXPECT_EQ(qtBaseTranslationNames("zh-cn"), QStringList{"qtbase_zh_CN"});
    EXPECT_EQ(qtBaseTranslationNames("no"), (QStringList{"qtbase_nb", "qtbase_nn"}));
    EXPECT_EQ(qtBaseTranslationNames("am"), QStringList{"qtbase_hy"});
}

// A German file dialog says "Suchen in:", and the standard buttons keep the
// table's words; back in English Qt speaks its own English again.
TEST(QtTexts, QtsOwnDialogsSpeakTheInterfaceLanguage) {
    if (!qtTranslationsInstalled()) GTEST_SKIP() << "qt6-translations-l10n is not installed (scripts/setup)";
    TMultiLang table;
    TQtStandardTexts texts(table);
    texts.setLanguage("de");
    EXPECT_TRUE(texts.hasQtTranslation());
    EXPECT_EQ(texts.translate("QFileDialog", "Look in:"), QString::fromUtf8("Suchen in:"));
    EXPECT_EQ(texts.translate("QPlatformTheme", "Cancel"), table.getTranslation("de", "btnCancel"));
    // Every language of the table Qt translates gets its dialogs' words.
    for (const char* code : {"ja", "es", "fr", "it", "pl", "pb", "ru", "tr", "zh-cn", "uk", "no"}) {
        texts.setLanguage(QString::fromLatin1(code));
        EXPECT_TRUE(texts.hasQtTranslation()) << code;
        EXPECT_FALSE(texts.translate("QFileDialog", "File &name:").isEmpty()) << code;
    }
    texts.setLanguage("en");
    EXPECT_FALSE(texts.hasQtTranslation());
    EXPECT_TRUE(texts.translate("QFileDialog", "Look in:").isEmpty());
}

} // namespace
