// Counts in words: the plural category of a count in each language of the
// table against CLDR's published examples, and every message with plural
// forms for the counts 0, 1, 2, 5, 21 and 101 in every language: the form of
// the count's category is there, shows the count, and is no "(s)" makeshift.
#include "texts/uPluralForms.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace {

const std::int64_t kCounts[] = {0, 1, 2, 5, 21, 101};

// The categories of 0, 1, 2, 5, 21, 101 as CLDR's plural rules list them
// (unicode.org, "Language Plural Rules", integer examples): written out by
// hand, not computed.
const std::map<std::string, std::string> kExpected = {
    {"ja", "oooooo"},    {"zh-cn", "oooooo"}, {"en", "o1oooo"},    {"de", "o1oooo"}, {"es", "o1oooo"},
    {"it", "o1oooo"},    {"no", "o1oooo"},    {"tr", "o1oooo"},    {"fr", "11oooo"}, {"pb", "11oooo"},
    {"am", "11oooo"},    {"ru", "m1fm11"},    {"uk", "m1fm11"},    {"pl", "m1fmmm"}, {"ro", "f1ffof"},
};

char letter(TPluralCategory c) {
    switch (c) {
    case TPluralCategory::One: return '1';
    case TPluralCategory::Few: return 'f';
    case TPluralCategory::Many: return 'm';
    case TPluralCategory::Other: break;
    }
    return 'o';
}

TEST(PluralForms, EveryLanguageOfTheTableCountsAsCldrSays) {
    TMultiLang table;
    ASSERT_EQ(table.languageCodes().size(), 15);
    for (const QString& code : table.languageCodes()) {
        const auto it = kExpected.find(code.toStdString());
        ASSERT_NE(it, kExpected.end()) << code.toStdString();
        std::string got;
        for (const std::int64_t n : kCounts) got += letter(pluralCategory(code, n));
        EXPECT_EQ(got, it->second) << code.toStdString();
        // A count's category is one the language tells apart.
        for (const std::int64_t n : kCounts) {
            const auto all = pluralCategories(code);
            EXPECT_NE(std::find(all.begin(), all.end(), pluralCategory(code, n)), all.end()) << code.toStdString();
        }
    }
    // Further along the Slavic and Romanian rules: the teens and hundreds.
    EXPECT_EQ(pluralCategory("ru", 11), TPluralCategory::Many);
    EXPECT_EQ(pluralCategory("ru", 12), TPluralCategory::Many);
    EXPECT_EQ(pluralCategory("ru", 22), TPluralCategory::Few);
    EXPECT_EQ(pluralCategory("ru", 111), TPluralCategory::Many);
    EXPECT_EQ(pluralCategory("pl", 22), TPluralCategory::Few);
    EXPECT_EQ(pluralCategory("pl", 112), TPluralCategory::Many);
    EXPECT_EQ(pluralCategory("ro", 19), TPluralCategory::Few);
    EXPECT_EQ(pluralCategory("ro", 20), TPluralCategory::Other);
    EXPECT_EQ(pluralCategory("ro", 119), TPluralCategory::Few);
    EXPECT_EQ(pluralCategory("ro", 120), TPluralCategory::Other);
    EXPECT_EQ(pluralCategory("uk", -1), TPluralCategory::One);
    EXPECT_EQ(pluralCategory("en", INT64_MIN), TPluralCategory::Other);
}

// Every message that has plural forms, in every language: each count gets its
// category's own form (the general form only where the language has none
// other), with the count in it and without a makeshift "(s)" or "(y)".
TEST(PluralForms, EveryMessageWithACountHasTheFormOfEachCountInEveryLanguage) {
    TMultiLang table;
    QSet<QString> messages;
    for (const QString& code : table.languageCodes())
        for (const QString& key : table.languageTable(code).keys())
            if (key.contains(u'|')) messages.insert(key.left(key.indexOf(u'|')));
    ASSERT_GE(messages.size(), 3);
    static const QRegularExpression makeshift(QStringLiteral(R"(\(\w{1,3}\))"));
    for (const QString& key : messages) {
        for (const QString& code : table.languageCodes()) {
            const TIndividualLang texts = table.languageTable(code);
            for (const std::int64_t n : kCounts) {
                const TPluralCategory category = pluralCategory(code, n);
                const std::string what = key.toStdString() + " in " + code.toStdString() + " for " + std::to_string(n);
                if (category != TPluralCategory::Other)
                    EXPECT_TRUE(texts.contains(pluralKey(key, category))) << what << ": no " <<
                        pluralCategoryName(category).toStdString() << " form";
                else
                    EXPECT_TRUE(texts.contains(key)) << what << ": no general form";
                const QString shown = formatPlural(table, code, key, n, {n, QStringLiteral("F"), 7});
                EXPECT_TRUE(shown.contains(QString::number(n))) << what << ": " << shown.toStdString();
                EXPECT_FALSE(shown.contains(makeshift)) << what << ": " << shown.toStdString();
                EXPECT_FALSE(shown.contains(u'%')) << what << ": " << shown.toStdString();
            }
        }
    }
}

TEST(PluralForms, TheFormsOfOneMessageReadRight) {
    TMultiLang table;
    const QString key = QStringLiteral("TemplatesImported");
    EXPECT_EQ(formatPlural(table, "en", key, 1, {1}), "1 template was imported successfully.");
    EXPECT_EQ(formatPlural(table, "en", key, 21, {21}), "21 templates were imported successfully.");
    EXPECT_EQ(formatPlural(table, "ru", key, 21, {21}), QString::fromUtf8("Успешно импортирован 21 шаблон."));
    EXPECT_EQ(formatPlural(table, "ru", key, 2, {2}), QString::fromUtf8("Успешно импортировано 2 шаблона."));
    EXPECT_EQ(formatPlural(table, "ru", key, 5, {5}), QString::fromUtf8("Успешно импортировано 5 шаблонов."));
    EXPECT_EQ(formatPlural(table, "pl", key, 22, {22}), QString::fromUtf8("Zaimportowano pomyślnie 22 szablony."));
    EXPECT_EQ(formatPlural(table, "uk", key, 2, {2}), QString::fromUtf8("Успішно імпортовано 2 шаблони."));
    EXPECT_EQ(formatPlural(table, "zh-cn", key, 2, {2}), QString::fromUtf8("已成功导入 2 个模板。"));
}

// A form whose placeholders differ from English's general form gives way to
// the language's general form; a form the language lacks is never English's.
TEST(PluralForms, AFaultyOrMissingFormGivesWayToTheGeneralForm) {
    TMultiLang table;
    table.clearLanguages();
    table.addTranslation("en", "K", "%d things of %s");
    table.addTranslation("en", "K|one", "%d thing of %s");
    table.addTranslation("ru", "K", "%d ru %s");
    table.addTranslation("ru", "K|few", "%s broken");
    table.addTranslation("de", "K", "%d Dinge von %s");
    EXPECT_EQ(formatPlural(table, "ru", "K", 2, {2, "x"}), "2 ru x");
    EXPECT_EQ(formatPlural(table, "de", "K", 1, {1, "x"}), "1 Dinge von x");
    EXPECT_EQ(formatPlural(table, "en", "K", 1, {1, "x"}), "1 thing of x");
}

} // namespace
