/*
 * Checks the table of texts per language: which codes it knows, how lookups fall back to English,
 * how texts are added, and how a tab-separated file replaces the whole table. A known language
 * that lacks a text answers with the English one, while an unknown code answers with an empty
 * string. An import builds its result from the file alone or, if the file holds no texts, brings
 * back the built-in table; when it raises ETextTableError the earlier table stays in force. The
 * import tests share a fixture whose small marker table makes these outcomes distinguishable, and
 * the last part of them covers concurrent lookups and the size limits.
 */
#include "texts/uMultiLang.h"
#include "texts/uPluralForms.h"

#include "common/TestSupport.h"
#include "common/TextTableFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

// The order counts, because languageCodes() is compared with this list as a whole, both for a new
// table and after imports that restore the built-in one.
const QStringList kBuiltinCodes = {"ja", "en", "am", "de", "es", "fr", "it", "no",
                                   "pl", "pb", "ro", "ru", "tr", "zh-cn", "uk"};

struct LookupCase {
    const char* name;
    const char* code;
    const char* key;
    // An empty string means that no text is found, neither under the code nor through the English
    // fallback.
    const char* expected;
};

// Lookups in a table whose other languages lack the texts: they show English.
const LookupCase kBuiltinLookups[] = {
    {"english text", "en", "actUndo", "Undo"},
    {"language without the text falls back", "ja", "actUndo", "Undo"},
    {"combo item under uk falls back", "uk", "cmbCornerMode_0", "SmartCorner"},
    {"en-and-ja-only key under uk", "uk", "actBezier_G1Smoothing", "Smooth Bezier Chain(G1)"},
    {"en-and-ja-only key under de", "de", "lintHintGap",
     "Looks connected but the endpoints are slightly apart (about 0.05-0.20mm). Auto-stitching / offset may fail "
     "to connect."},
    {"composed export key SVG", "en", "ExportedAsSVG", "Exported as SVG format:"},
    {"composed export key DXF", "en", "ExportedAsDXF", "Exported as DXF format:"},
    {"folder id key", "en", "{A3B49CF4-19B4-4E58-BE20-355B76F5C40E}", "Coins and Bills"},
    {"code row", "zh-cn", "two-letter-codes", "zh-cn"},
    {"text with a leading blank kept", "en", "templatereg", " has been registered successfully."},
    {"code outside the 15", "ko", "actUndo", ""},
    {"two-letter code without table", "zh", "actUndo", ""},
    {"code in capitals", "EN", "actUndo", ""},
    {"empty code", "", "actUndo", ""},
    {"key in other capitals", "en", "actundo", ""},
    {"unknown key", "en", "noSuchKey", ""},
    {"unknown key under another language", "de", "noSuchKey", ""},
};

TEST(MultiLang, BuiltinLookupsWithFallback) {
    TMultiLang table;
    // The built-in languages have their own texts for the English keys, so the fallback can be
    // reached only after these are removed.
    keepOnlyEnglish(table);
    for (const auto& c : kBuiltinLookups) {
        EXPECT_EQ(table.getTranslation(c.code, c.key), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(MultiLang, BuiltinTranslationsAreComplete) {
    TMultiLang table;
    // Each language is named in its own words, without a stray blank.
    EXPECT_EQ(table.getTranslation("zh-cn", "LanguageName"), QString::fromUtf8("简体中文"));
    const TIndividualLang english = table.languageTable("en");
    for (const QString& code : table.languageCodes()) {
        for (auto it = english.cbegin(); it != english.cend(); ++it) {
            // A plural form belongs only to the languages that tell it apart.
            const qsizetype bar = it.key().indexOf(u'|');
            // A key such as "K|one" holds the form of message "K" for the category named after the
            // bar. Without a bar indexOf gives -1 and the key is required in every language.
            if (bar > 0) {
                const auto categories = pluralCategories(code);
                const bool told = std::any_of(categories.begin(), categories.end(), [&](TPluralCategory c) {
                    return pluralCategoryName(c) == it.key().mid(bar + 1);
                });
                if (!told) continue;
            }
            // The language's own table is asked here, since getTranslation would answer with the
            // English text and hide a gap.
            EXPECT_FALSE(table.languageTable(code).value(it.key()).isEmpty())
                << code.toStdString() << " lacks " << it.key().toStdString();
        }
    }
    // Completeness alone would also be met by English texts copied into the other columns.
    EXPECT_NE(table.getTranslation("ja", "actUndo"), "Undo");
}

TEST(MultiLang, OwnTextWinsOverEnglish) {
    TMultiLang table;
    keepOnlyEnglish(table);
    table.addTranslation("ja", "actUndo", "元に戻す");
    EXPECT_EQ(table.getTranslation("ja", "actUndo"), "元に戻す");
    EXPECT_EQ(table.getTranslation("de", "actUndo"), "Undo");
    EXPECT_EQ(table.getTranslation("en", "actUndo"), "Undo");
}

TEST(MultiLang, IsSupportedAcceptsExactlyTheFifteenCodes) {
    TMultiLang table;
    EXPECT_EQ(table.languageCodes(), kBuiltinCodes);
    for (const QString& code : kBuiltinCodes) {
        EXPECT_TRUE(table.isSupported(code)) << code.toStdString();
        EXPECT_EQ(table.getTranslation(code, "two-letter-codes"), code);
    }
    // Codes match only as a whole and exactly: "zh" does not stand for "zh-cn", "EN" is not folded
    // to lower case, and the blank in "en " is not trimmed.
    for (const char* code : {"zh", "", "EN", "ZH-CN", "en ", "pt", "nb", "hy", "xx"}) {
        EXPECT_FALSE(table.isSupported(code)) << code;
    }
}

TEST(MultiLang, DuplicateAdditionFailsAndKeepsTheEarlierText) {
    TMultiLang table;
    EXPECT_THROW(table.addTranslation("ja", "two-letter-codes", "xx"), ETextTableError);
    EXPECT_EQ(table.getTranslation("ja", "two-letter-codes"), "ja");
    // Case-sensitive keys: another spelling is another key.
    EXPECT_NO_THROW(table.addTranslation("ja", "Two-Letter-Codes", "xx"));
}

TEST(MultiLang, ClearLanguagesEmptiesTheTable) {
    TMultiLang table;
    table.clearLanguages();
    EXPECT_TRUE(table.languageCodes().isEmpty());
    EXPECT_FALSE(table.isSupported("en"));
    EXPECT_EQ(table.getTranslation("en", "actUndo"), "");
    // Adding a text creates its language, so "de" needs no earlier registration after the
    // clearing.
    table.addTranslation("de", "actUndo", "Rückgängig");
    EXPECT_EQ(table.languageCodes(), QStringList{"de"});
    EXPECT_EQ(table.getTranslation("de", "actUndo"), "Rückgängig");
    // No English table: a missing key is simply empty.
    EXPECT_EQ(table.getTranslation("de", "actRedo"), "");
}

// ---- translation import -------------------------------------------------------

struct Lookup {
    const char* code;
    const char* key;
    const char* expected;
};

struct ImportCase {
    const char* name;
    // Kept as raw bytes so that a byte-order mark, CR or invalid UTF-8 reaches the importer
    // unchanged.
    QByteArray file;
    QStringList languages;   // expected codes afterwards, in order
    std::vector<Lookup> lookups;
};

// Each case starts from a table that holds only the language "xx", so that
// "restored the built-in table" and "left the table alone" look different.
std::vector<ImportCase> importCases() {
    // The second field of a row is its key, and the fields from the third on belong to the codes
    // at the same positions in the "two-letter-codes" row. A row needs four fields to count. An
    // empty text is not stored: "3\tactRedo\tRedo\t" gives "de" nothing, so its lookup shows
    // "Redo" from English. For the same reason "k" may stand in two rows, once with only "E" and
    // once with only "D", without being a duplicate.
    return {
        {"empty file restores the built-in table", "", kBuiltinCodes, {{"en", "actUndo", "Undo"}, {"xx", "marker", ""}}},
        {"comments and short rows only restore the built-in table",
         "// header\n0\tkey\ttext\n\n//\ttwo-letter-codes\ten\tde\n",
         kBuiltinCodes,
         {{"de", "actUndo", "Rückgängig"}}},
        {"code row limited to en and de",
         "0\ttwo-letter-codes\ten\tde\n1\tLanguageName\tEnglish\tDeutsch\n2\tactUndo\tUndo\tRückgängig\n"
         "3\tactRedo\tRedo\t\n",
         {"en", "de"},
         {{"de", "actUndo", "Rückgängig"},
          {"de", "actRedo", "Redo"},
          {"de", "two-letter-codes", "de"},
          {"de", "LanguageName", "Deutsch"},
          {"ja", "actUndo", ""},
          {"en", "actSaveProject", ""}}},
        {"three fields are ignored, a trailing TAB makes four",
         "0\ttwo-letter-codes\ten\tde\n1\tkeyA\tTextA\n2\tkeyB\tTextB\t\n",
         {"en", "de"},
         {{"en", "keyA", ""}, {"en", "keyB", "TextB"}}},
        {"rows above the code row add nothing",
         "0\tabove\tA\tB\tC\tD\tE\n1\ttwo-letter-codes\ten\tde\n2\tbelow\tA\tB\n",
         {"en", "de"},
         {{"en", "above", ""}, {"en", "below", "A"}, {"de", "below", "B"}}},
        {"texts beyond the coded columns are ignored",
         "0\ttwo-letter-codes\ten\tde\n1\tk\tE\tD\tX\tY\n",
         {"en", "de"},
         {{"en", "k", "E"}, {"de", "k", "D"}}},
        {"comments only at column 0",
         "0\ttwo-letter-codes\ten\tde\n//1\tskipped\tA\tB\n //2\tblankFirst\tA\tB\n3\tnot//comment\tA\tB\n",
         {"en", "de"},
         {{"en", "skipped", ""}, {"en", "blankFirst", "A"}, {"en", "not//comment", "A"}}},
        {"fields are taken as they stand",
         "0\ttwo-letter-codes\ten\tde\n1\tk\t \"quoted\" \\n \t\n",
         {"en", "de"},
         {{"en", "k", " \"quoted\" \\n "}}},
        {"code row and names only",
         "0\ttwo-letter-codes\tfr\tit\n1\tLanguageName\tFrançais\tItaliano\n",
         {"fr", "it"},
         {{"fr", "LanguageName", "Français"}, {"it", "actUndo", ""}, {"it", "two-letter-codes", "it"}}},
        {"code row only gives tables without names",
         "0\ttwo-letter-codes\tfr\tit\n",
         {"fr", "it"},
         {{"fr", "LanguageName", ""}, {"fr", "two-letter-codes", "fr"}}},
        {"no English column: no fallback",
         "0\ttwo-letter-codes\tja\tde\n1\tactUndo\t元に戻す\t\n",
         {"ja", "de"},
         {{"ja", "actUndo", "元に戻す"}, {"de", "actUndo", ""}}},
        {"one key in several rows, one text per column",
         "0\ttwo-letter-codes\ten\tde\n1\tk\tE\t\n2\tk\t\tD\n",
         {"en", "de"},
         {{"en", "k", "E"}, {"de", "k", "D"}}},
        {"byte-order mark and CR LF",
         "\xEF\xBB\xBF" "0\ttwo-letter-codes\ten\tde\r\n1\tk\tE\tD\r\n",
         {"en", "de"},
         {{"en", "k", "E"}, {"de", "k", "D"}}},
        {"CR alone ends a line",
         "0\ttwo-letter-codes\ten\tde\r1\tk\tE\tD\r",
         {"en", "de"},
         {{"en", "k", "E"}, {"de", "k", "D"}}},
        {"an empty code is a code",
         "0\ttwo-letter-codes\ten\t\n1\tk\tE\tX\n",
         {"en", ""},
         {{"", "k", "X"}, {"en", "k", "E"}}},
        {"invalid UTF-8 is replaced, not fatal",
         "0\ttwo-letter-codes\ten\tde\n1\tk\ta\xFF" "b\t\n",
         {"en", "de"},
         {{"en", "k", "a\xEF\xBF\xBD" "b"}}},
    };
}

class ImportTest : public ::testing::Test {
protected:
    // Runs before each test and is also called by hand for each row of the table-driven tests. The
    // clearing must come first, since adding "marker" a second time would raise the duplicate
    // error.
    void SetUp() override {
        FTable.clearLanguages();
        FTable.addTranslation("xx", "marker", "m");
    }

    // The file is closed when the local QFile goes out of scope, so its bytes are on disk before
    // the caller imports the returned path. WriteOnly truncates, which lets the loops reuse one
    // file name.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = FDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The list of codes catches a restored or imported table, the marker text a table that lost
    // its contents.
    void expectUntouched() {
        EXPECT_EQ(FTable.languageCodes(), QStringList{"xx"});
        EXPECT_EQ(FTable.getTranslation("xx", "marker"), "m");
    }

    QTemporaryDir FDir;
    TMultiLang FTable;
};

TEST_F(ImportTest, Cases) {
    for (const auto& c : importCases()) {
        SCOPED_TRACE(c.name);
        SetUp();
        FTable.importTSV(writeFile("case.tsv", c.file));
        EXPECT_EQ(FTable.languageCodes(), c.languages);
        for (const auto& l : c.lookups) {
            EXPECT_EQ(FTable.getTranslation(l.code, l.key), QString::fromUtf8(l.expected)) << l.code << " " << l.key;
        }
    }
}

TEST_F(ImportTest, CrLfWithMarkReadsAsLf) {
    const QByteArray lf = "0\ttwo-letter-codes\ten\tde\n1\tLanguageName\tEnglish\tDeutsch\n2\tk\tE\tD\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    FTable.importTSV(writeFile("lf.tsv", lf));
    // These copies must be taken before the second import replaces the table they are compared
    // with.
    const TIndividualLang enLf = FTable.languageTable("en");
    const TIndividualLang deLf = FTable.languageTable("de");
    FTable.importTSV(writeFile("crlf.tsv", "\xEF\xBB\xBF" + crlf));
    EXPECT_EQ(FTable.languageTable("en"), enLf);
    EXPECT_EQ(FTable.languageTable("de"), deLf);
    // The code row, "LanguageName" and "k" make three entries; without this check two empty tables
    // would also count as equal.
    EXPECT_EQ(enLf.size(), 3);
}

TEST_F(ImportTest, MissingFileChangesNothing) {
    // A path that does not exist is passed over without an error, unlike one that exists but
    // cannot be read as a file.
    EXPECT_NO_THROW(FTable.importTSV(FDir.filePath("absent.tsv")));
    expectUntouched();
}

struct FailureCase {
    const char* name;
    QByteArray file;
};

TEST_F(ImportTest, FailuresKeepTheEarlierTable) {
    // In the second case the first code row has already stored "two-letter-codes" for the "en"
    // column. The later row puts "fr" into that same column, which makes it a duplicate key and
    // not a new set of languages.
    const FailureCase cases[] = {
        {"same key twice in one column",
         "0\ttwo-letter-codes\ten\tde\n1\tactUndo\tUndo\t\n2\tactRedo\tRedo\t\n3\tactUndo\tUndo again\t\n"},
        {"second code row over coded columns", "0\ttwo-letter-codes\ten\tde\n1\tk\tE\tD\n2\ttwo-letter-codes\tfr\t\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        try {
            FTable.importTSV(writeFile("bad.tsv", c.file));
            ADD_FAILURE() << "no error raised";
        } catch (const ETextTableError& e) {
            EXPECT_TRUE(e.message().contains("Duplicate")) << e.what();
        }
        expectUntouched();
    }
}

TEST_F(ImportTest, DuplicateErrorNamesKeyAndLine) {
    try {
        FTable.importTSV(writeFile("bad.tsv", "0\ttwo-letter-codes\ten\tde\n1\tactUndo\tUndo\t\n2\tactUndo\tUndo\t\n"));
        FAIL() << "no error raised";
    } catch (const ETextTableError& e) {
        EXPECT_TRUE(e.message().contains("\"actUndo\"")) << e.what();
        EXPECT_TRUE(e.message().contains("line 3")) << e.what();
    }
}

TEST_F(ImportTest, UnreadablePathRaisesAndKeepsTheTable) {
    // A folder exists under the path but cannot be opened as a file, which works on every platform
    // without changing permissions.
    QDir(FDir.path()).mkdir("folder.tsv");
    EXPECT_THROW(FTable.importTSV(FDir.filePath("folder.tsv")), ETextTableError);
    expectUntouched();
}

TEST_F(ImportTest, ImportAfterImportReplacesEverything) {
    FTable.importTSV(writeFile("a.tsv", "0\ttwo-letter-codes\ten\tde\n1\tk\tE\tD\n"));
    FTable.importTSV(writeFile("b.tsv", "0\ttwo-letter-codes\tfr\tit\n1\tk\tF\tI\n"));
    EXPECT_EQ(FTable.languageCodes(), (QStringList{"fr", "it"}));
    // Imports do not merge: "en" is gone with the first file, and there is no English table left
    // to fall back to.
    EXPECT_EQ(FTable.getTranslation("en", "k"), "");
}

// Lookups from a worker thread while the main thread imports: every answer is
// one of the two tables' texts, never a torn or freed one.
TEST_F(ImportTest, LookupsDuringImportSeeWholeTables) {
    const QString first = writeFile("1.tsv", "0\ttwo-letter-codes\ten\tde\n1\tactUndo\tUndo\tRückgängig\n");
    const QString second = writeFile("2.tsv", "0\ttwo-letter-codes\ten\tde\n1\tactUndo\tUndo\tAnnuler\n");
    // Must come before the reader starts, because the fixture's table has no "de" and early
    // lookups would be counted as bad.
    FTable.importTSV(first);
    std::atomic<bool> stop = false;
    // The worker only counts wrong answers; the one assertion is made on the main thread after the
    // join.
    std::atomic<int> bad = 0;
    std::thread reader([&] {
        while (!stop) {
            const QString text = FTable.getTranslation("de", "actUndo");
            if (text != QStringLiteral("Rückgängig") && text != QStringLiteral("Annuler")) ++bad;
            if (!FTable.isSupported("de")) ++bad;
        }
    });
    // Starts with the second file, as the first is already loaded, so each of the 200 imports
    // really changes the German text.
    for (int i = 0; i < 200; ++i) FTable.importTSV(i % 2 ? first : second);
    // Has to be set before the join, or the reader would loop forever.
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

} // namespace

// Counts come from the file's size and its language row: both are bounded
// before the table is built, and a file with no text says so.
TEST_F(ImportTest, OversizedFilesAndTooManyLanguagesAreRefused) {
    const QString big = FDir.filePath("big.tsv");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One MiB above the limit. Resizing sets the length without building the contents in
        // memory, and the enclosing block closes the file before the import.
        ASSERT_TRUE(file.resize(33LL * 1024 * 1024));
    }
    try {
        FTable.importTSV(big);
        ADD_FAILURE() << "no error raised";
    } catch (const ETextTableError& e) {
        EXPECT_TRUE(e.message().contains("big.tsv")) << e.what();
        EXPECT_TRUE(e.message().contains("larger than 32 MiB")) << e.what();
    }
    expectUntouched();

    QByteArray wide = "0\ttwo-letter-codes";
    // The codes l0 to l1000 make 1001 languages, one more than the 1000 accepted below, so the two
    // imports pin the limit from both sides.
    for (int i = 0; i < 1001; ++i) wide += "\tl" + QByteArray::number(i);
    wide += "\n1\tk\tK\n";
    EXPECT_THROW(FTable.importTSV(writeFile("wide.tsv", wide)), ETextTableError);
    expectUntouched();
    QByteArray enough = "0\ttwo-letter-codes";
    for (int i = 0; i < 1000; ++i) enough += "\tl" + QByteArray::number(i);
    // The second text brings the row to four fields; with "K" alone it would be ignored and the
    // lookup of "l0" would find nothing.
    enough += "\n1\tk\tK\tL\n";
    EXPECT_NO_THROW(FTable.importTSV(writeFile("enough.tsv", enough)));
    EXPECT_EQ(FTable.getTranslation("l0", "k"), "K");
}

TEST_F(ImportTest, AFileWithoutTextsSaysSo) {
    bool nothing = false;
    // The file breaks off inside the key, so there is no code row: the flag reports this, while
    // the import itself raises no error.
    FTable.importTSV(writeFile("cut.tsv", "0\ttwo-letter-co"), &nothing);
    EXPECT_TRUE(nothing);
    EXPECT_TRUE(FTable.isSupported("ja")) << "the built-in table is back";
    // The flag is still true from the import before, so this also shows that a file with texts
    // sets it back to false.
    FTable.importTSV(writeFile("good.tsv", "0\ttwo-letter-codes\ten\tde\n1\tk\tE\tD\n"), &nothing);
    EXPECT_FALSE(nothing);
}
