/*
 * Fills message templates with arguments and checks the resulting text, first with formatText and
 * textPlaceholders on literal templates, then through a TMultiLang table. The table tests build on
 * the first group: when English has the text, a translation is used for formatting only if its
 * placeholder list equals the English one, and the chosen text is then filled as formatText fills
 * it. Each table test strips or clears the built-in texts of its own table first, because adding a
 * key that a language already has raises an error.
 */
#include "texts/uMultiLang.h"

#include "common/TestSupport.h"
#include "common/TextTableFixture.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* name;
    const char* format;
    std::vector<TTextArg> args;
    const char* expected;
};

std::vector<FormatCase> formatCases() {
    // Arguments are taken from left to right, one per placeholder; "%%" yields one percent sign
    // and takes none, nor does an unknown conversion. So "100%% done %d" with 5 gives "100% done
    // 5", and "%d of %d" with only 4 leaves the second placeholder in the text.
    return {
        {"drawing-check info", "Gap %.4f mm  endpoints (%.5f, %.5f)/(%.5f, %.5f)", {0.125, 1, 2.5, -3.25, 4.0},
         "Gap 0.1250 mm  endpoints (1.00000, 2.50000)/(-3.25000, 4.00000)"},
        {"two integers in order", "Regularized the whole drawing (%d line edits in %d iterations).", {12, 3},
         "Regularized the whole drawing (12 line edits in 3 iterations)."},
        {"string", "File: %s.", {"a%d.kvc"}, "File: a%d.kvc."},
        // As printf: the exact binary value decides, exact halves go to even.
        {"rounding of fixed decimals", "%.1f|%.0f|%.2f|%.1f", {0.25, 2.5, 1.005, 0.35}, "0.2|2|1.00|0.3"},
        {"negative zero reads as zero", "%.2f", {-0.001}, "0.00"},
        {"float argument", "%.3f", {1.8f}, "1.800"},
        {"negative integer", "%d", {-7}, "-7"},
        {"64-bit integer", "%d", {qint64(1) << 40}, "1099511627776"},
        {"two-digit precision", "%.12f", {0.5}, "0.500000000000"},
        {"missing argument stays as written", "%d of %d", {4}, "4 of %d"},
        {"no arguments at all", "Skipped %d region(s)", {}, "Skipped %d region(s)"},
        {"extra arguments are ignored", "%d", {1, 2, "x"}, "1"},
        {"double percent", "100%% done %d", {5}, "100% done 5"},
        {"percent at the end", "Scale up by 1%", {9}, "Scale up by 1%"},
        {"percent before a blank", "expand 1.5% when", {9}, "expand 1.5% when"},
        {"unknown conversions are text", "%x %5d %u %f %ld %n %p", {1, 2}, "%x %5d %u %f %ld %n %p"},
        {"precision without digits", "%.f", {1.0}, "%.f"},
        {"three-digit precision is text", "%.123f", {1.0}, "%.123f"},
        {"precision without f", "%.2d", {1.0}, "%.2d"},
        {"double for %d is rounded", "%d", {2.75}, "3"},
        {"integer for %.Nf", "%.2f", {3}, "3.00"},
        {"number for %s", "%s/%s", {7, 0.5}, "7/0.5"},
        {"text for a number placeholder", "%d and %.2f", {"many", "few"}, "many and few"},
        {"non-ASCII text", "Größe %s", {QString::fromUtf8("ß")}, "Größe ß"},
    };
}

TEST(FormatText, Cases) {
    for (const auto& c : formatCases()) {
        EXPECT_EQ(formatText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(FormatText, PointWhateverTheLocale) {
    CommaLocale comma;
    // Without a comma locale both checks would pass without testing anything, so the test reports
    // itself as skipped.
    if (!comma.active()) GTEST_SKIP() << "no comma locale installed";
    EXPECT_EQ(formatText("%.2f", {1.5}), "1.50");
    EXPECT_EQ(formatText("%s", {1.5}), "1.5");
}

TEST(FormatText, PlaceholdersInOrder) {
    EXPECT_EQ(textPlaceholders("T-junction gap %.4f mm  endpoint (%.5f, %.5f)"),
              (QStringList{"%.4f", "%.5f", "%.5f"}));
    // "%%" is not a placeholder, and a repeated placeholder is listed each time it occurs.
    EXPECT_EQ(textPlaceholders("%s: %d%% of %d"), (QStringList{"%s", "%d", "%d"}));
    EXPECT_TRUE(textPlaceholders("Scale up by 1%").isEmpty());
}

struct TranslationCase {
    const char* name;
    // Null selects the branch that uses "actUndo", whose text has no placeholders in either
    // language.
    const char* translated;
    bool keepsTranslation;
};

// English: "Regularized %d lines. Not converged - please run once more."
const TranslationCase kTranslationCases[] = {
    {"same placeholder", "%d Linien ausgerichtet, bitte noch einmal.", true},
    {"no placeholders either way", nullptr, true},
    {"other kind", "%s Linien ausgerichtet.", false},
    {"placeholder missing", "Linien ausgerichtet.", false},
    {"placeholder added", "%d Linien in %d Runden.", false},
    {"fixed instead of integer", "%.0f Linien.", false},
    {"unknown conversion added", "%d Linien %n.", true},
};

TEST(FormatText, TranslationWithOtherPlaceholdersFallsBackToEnglish) {
    const QString english = "Regularized %d lines. Not converged - please run once more.";
    for (const auto& c : kTranslationCases) {
        TMultiLang table;
        // The built-in German text has to go first, or addTranslation would fail on the duplicate
        // key.
        keepOnlyEnglish(table);
        if (!c.translated) {
            table.addTranslation("de", "actUndo", "Rückgängig");
            EXPECT_EQ(table.getFormatText("de", "actUndo"), "Rückgängig") << c.name;
            continue;
        }
        table.addTranslation("de", "regularizeNotConverged", QString::fromUtf8(c.translated));
        // "%s Linien ausgerichtet." lists %s against the English %d, so English is expected; "%d
        // Linien %n." still lists just %d, since %n is plain text, and is kept.
        const QString expected = c.keepsTranslation ? QString::fromUtf8(c.translated) : english;
        EXPECT_EQ(table.getFormatText("de", "regularizeNotConverged"), expected) << c.name;
        EXPECT_EQ(table.formatTranslation("de", "regularizeNotConverged", {5}), formatText(expected, {5})) << c.name;
        // The plain lookup still shows what the translator wrote.
        EXPECT_EQ(table.getTranslation("de", "regularizeNotConverged"), QString::fromUtf8(c.translated)) << c.name;
    }
}

TEST(FormatText, TranslationWithReorderedPlaceholdersFallsBackToEnglish) {
    TMultiLang table;
    keepOnlyEnglish(table);
    // Number and kind of the placeholders agree with English, but the second precision is 4
    // instead of 5. That is enough to reject the text: the output below shows both values with the
    // five decimals of English.
    table.addTranslation("fr", "lintInfoOverlap", "Point (%.5f, %.4f)");
    EXPECT_EQ(table.formatTranslation("fr", "lintInfoOverlap", {1.0, 2.0}),
              "Should connect but judged a crossing (red)  point (1.00000, 2.00000)");
}

TEST(FormatText, FormatTranslationFallsBackAndFillsEnglish) {
    TMultiLang table;
    keepOnlyEnglish(table);
    EXPECT_EQ(table.formatTranslation("uk", "stl_msg_skipped_regions", {2}),
              "Skipped 2 regions (chamfer/fillet too tight for some shape)");
    // "ko" is not a language of the table, so the result is empty and not the English text.
    EXPECT_EQ(table.formatTranslation("ko", "stl_msg_skipped_regions", {2}), "");
}

TEST(FormatText, WithoutEnglishTheTranslationIsUsed) {
    TMultiLang table;
    table.clearLanguages();
    // With no English text to compare with, %s is accepted here, although it is rejected where
    // English has %d.
    table.addTranslation("de", "regularizeNotConverged", "%s Linien.");
    EXPECT_EQ(table.formatTranslation("de", "regularizeNotConverged", {5}), "5 Linien.");
}

} // namespace
