// The interface language's rules that need no window.
#include "mainwindow/uInterfaceLanguage.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// The codes are those of the language tables, not always the ones in the locale name: Brazilian
// Portuguese is "pb", both Norwegian forms are "no", Armenian (hy) is "am" and Taiwan's Chinese is
// plain "zh". Underscore and hyphen count alike, and an encoding such as ".UTF-8" is ignored. C,
// POSIX and an empty name give an empty code, which chooseStartLanguage passes over.
TEST(InterfaceLanguage, SystemLocaleToTableCode) {
    struct Case {
        const char* locale;
        const char* code;
    };
    const Case cases[] = {
        {"pt_BR", "pb"},       {"pt-BR", "pb"},  {"pt_PT", "pt"},  {"zh_CN", "zh-cn"}, {"zh_SG", "zh-cn"},
        {"zh_TW", "zh"},       {"nb_NO", "no"},  {"nn_NO", "no"},  {"hy_AM", "am"},    {"de_DE", "de"},
        {"de_DE.UTF-8", "de"}, {"ja_JP", "ja"},  {"en_US", "en"},  {"uk_UA", "uk"},    {"C", ""},
        {"POSIX", ""},         {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(languageCodeForLocaleName(c.locale), c.code) << c.locale;
}

// The first code wins if the table has it, then the second, and English is the last resort.
TEST(InterfaceLanguage, StartLanguage) {
    const QSet<QString> table = {"en", "ja", "de"};
    auto supported = [&](const QString& code) { return table.contains(code); };
    EXPECT_EQ(chooseStartLanguage("ja", "de", supported), "ja");
    EXPECT_EQ(chooseStartLanguage("", "de", supported), "de");
    // An unknown first code falls through to the second, not straight to English.
    EXPECT_EQ(chooseStartLanguage("xx", "de", supported), "de");
    EXPECT_EQ(chooseStartLanguage("", "ko", supported), "en");  // a system language the table lacks
    EXPECT_EQ(chooseStartLanguage("", "", supported), "en");
}

TEST(InterfaceLanguage, MenuOrderIgnoresLetterCase) {
    EXPECT_EQ(sortedLanguageCodes({"ja", "en", "am", "de", "zh-cn", "pb", "pl"}),
              QStringList({"am", "de", "en", "ja", "pb", "pl", "zh-cn"}));
    EXPECT_EQ(sortedLanguageCodes({"b", "A", "c"}), QStringList({"A", "b", "c"}));
}

// A word here is bounded by a blank, a tab, a line break or an end of the text. Brackets, digits
// and a full stop do not bound it, so "(mm)" and "10mm" stay.
TEST(InterfaceLanguage, MmAsAWordBecomesIn) {
    struct Case {
        const char* text;
        const char* result;  // null: unchanged
    };
    const Case cases[] = {
        {"mm", "in"},
        {"Length mm", "Length in"},
        {"mm from the clicked Point", "in from the clicked Point"},
        {"a mm b mm", "a in b in"},
        {"tab\tmm", "tab\tin"},
        {"mm\nnext line", "in\nnext line"},
        {"(mm)", nullptr},
        {"10mm", nullptr},
        {"mm.", nullptr},
        {"mmm", nullptr},
        {"Metrics (mm)", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        // An empty optional means that nothing was replaced, which differs from a result equal to
        // the input.
        const auto r = replaceMmWithIn(QString::fromUtf8(c.text));
        if (c.result)
            EXPECT_EQ(r.value_or("<unchanged>"), QString::fromUtf8(c.result)) << c.text;
        else
            EXPECT_FALSE(r.has_value()) << c.text;
    }
}

// Only "ja" asks for the Japanese words; the other codes here, German and French among them, get
// the English ones. A Japanese word written directly against the size gains a blank in English.
TEST(InterfaceLanguage, IronNameWordsBetweenJapaneseAndEnglish) {
    struct Case {
        const char* name;
        const char* lang;
        const char* result;
    };
    const Case cases[] = {
        {"Diamond 3.0mm", "ja", "菱目 3.0mm"},
        {"菱目 3.0mm", "en", "Diamond 3.0mm"},
        {"菱目3.0mm", "de", "Diamond 3.0mm"},
        {"French 3.85mm", "ja", "ヨーロッパ目 3.85mm"},
        {"ヨーロッパ目 4mm", "fr", "French 4mm"},
        {"Flat 2mm", "ja", "平目 2mm"},
        {"丸目 1.5mm", "en", "Round 1.5mm"},
        {"Diamond Diamond", "ja", "菱目 Diamond"},  // the first only
        {"Custom  iron", "en", "Custom iron"},       // double blanks always collapse
        {"Diamond 3mm", "en", "Diamond 3mm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(swapIronNameWords(QString::fromUtf8(c.name), c.lang), QString::fromUtf8(c.result)) << c.name;
    // There and back again.
    const QString english = "Diamond 3.0mm";
    // This holds because the name has a single iron word and single blanks; a double blank would
    // be lost on the way.
    EXPECT_EQ(swapIronNameWords(swapIronNameWords(english, "ja"), "en"), english);
}

// In a Qt menu text, "&" marks the next character as the shortcut letter and "&&" shows one
// ampersand. So an ampersand before a blank or at the end is doubled, one before a letter stays,
// and a pair is not doubled again.
TEST(InterfaceLanguage, AmpersandBeforeABlankShowsItself) {
    EXPECT_EQ(menuCaption("&File"), "&File");
    EXPECT_EQ(menuCaption("Hot Keys & Shortcut Keys"), "Hot Keys && Shortcut Keys");
    EXPECT_EQ(menuCaption("Fix alignment & connection issues"), "Fix alignment && connection issues");
    EXPECT_EQ(menuCaption("A && B"), "A && B");
    EXPECT_EQ(menuCaption("Tail &"), "Tail &&");
    EXPECT_EQ(menuCaption("&About Korvel..."), "&About Korvel...");
}

TEST(InterfaceLanguage, HomeButtonWidths) {
    const TToolButtonWidths ja = toolButtonWidths("ja");
    // The fallback 0 turns a missing width into an ordinary failed comparison.
    EXPECT_EQ(ja.btnUndo.value_or(0), 65);
    EXPECT_EQ(ja.BtnRedo.value_or(0), 65);
    EXPECT_EQ(ja.btnLineSymmetry, 57);
    EXPECT_EQ(ja.btnDelete, 50);
    EXPECT_EQ(ja.btnResetView, 91);
    const TToolButtonWidths en = toolButtonWidths("en");
    // Outside Japanese these two may have no width at all, so a caller has to check before reading
    // them; the other three are plain numbers.
    EXPECT_FALSE(en.btnUndo.has_value());
    EXPECT_FALSE(en.BtnRedo.has_value());
    EXPECT_EQ(en.btnLineSymmetry, 80);
    EXPECT_EQ(en.btnDelete, 65);
    EXPECT_EQ(en.btnResetView, 105);
}

} // namespace
