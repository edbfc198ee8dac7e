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

// Numbers in messages that count nothing: they need no forms. Every other
// message whose English text has a "%d" counts something and must have them,
// so a new message with a count cannot be left without.
const std::map<QString, const char*> kNumbersThatCountNothing = {
    {"statusPendingRotate", "a value after a caption: \"Rotate: 3\""},
    {"statusPendingScale", "a value after a caption"},
    {"statusPendingText", "a value after a caption"},
    {"statusCatalogImportedCount", "a value after a caption"},
    {"palletHintStitchingHole", "a line type's number: \"#3\""},
    {"palletHintBoundary", "a line type's number"},
    {"palletHintScale", "a line type's number"},
    {"palletHintOffsetPreview", "a line type's number"},
    {"LineTypeNumber", "a line type's number"},
    {"HttpPortUnavailable", "a port number"},
    {"svgImportSizeRefused", "a size in mm"},
    {"svgImportTooManyCrossings", "a limit in brackets, without a noun"},
    {"stitchCountNotLaidNearby", "two numbers of holes named as numbers, without a noun"},
};

// The messages with a count: every key whose English general text has a "%d"
// and every key with forms, less the numbers above.
QStringList messagesWithACount(const TMultiLang& table) {
    QSet<QString> messages;
    const TIndividualLang english = table.languageTable("en");
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const qsizetype bar = it.key().indexOf(u'|');
        if (bar > 0) messages.insert(it.key().left(bar));
        else if (textPlaceholders(it.value()).contains(QStringLiteral("%d"))) messages.insert(it.key());
    }
    for (const auto& [key, why] : kNumbersThatCountNothing) messages.remove(key);
    QStringList sorted(messages.begin(), messages.end());
    sorted.sort();
    return sorted;
}

// Values for a message's placeholders, as its English text has them: the
// count for the first "%d", 7 for any other, a name for "%s", 8.5 for a
// fixed-point one.
std::vector<TTextArg> argsFor(const QString& english, std::int64_t n) {
    std::vector<TTextArg> args;
    bool counted = false;
    for (const QString& p : textPlaceholders(english)) {
        if (p == u"%d") {
            args.emplace_back(counted ? std::int64_t(7) : n);
            counted = true;
        } else if (p == u"%s") {
            args.emplace_back(QStringLiteral("«name»"));
        } else {
            args.emplace_back(8.5);
        }
    }
    return args;
}

// The number n standing on its own in a text (not a digit of another number).
bool showsNumber(const QString& text, std::int64_t n) {
    const QRegularExpression alone(QStringLiteral(R"((?<!\d)(?<!\d[.,])%1(?!\d)(?![.,]\d))").arg(n));
    return text.contains(alone);
}

TEST(PluralForms, TheNumbersThatCountNothingAreStillNumbers) {
    TMultiLang table;
    for (const auto& [key, why] : kNumbersThatCountNothing)
        EXPECT_TRUE(textPlaceholders(table.getTranslation("en", key)).contains(QStringLiteral("%d")))
            << key.toStdString() << ": no number left in it (" << why << ")";
}

// Every message with a count, in every language: each count gets its
// category's own form (the general form only where the language has none
// other), with the count in it and without a makeshift "(s)" or "(y)".
TEST(PluralForms, EveryMessageWithACountHasTheFormOfEachCountInEveryLanguage) {
    TMultiLang table;
    const QStringList messages = messagesWithACount(table);
    ASSERT_GE(messages.size(), 17);
    static const QRegularExpression makeshift(QStringLiteral(R"(\(\w{1,3}\))"));
    const TIndividualLang english = table.languageTable("en");
    for (const QString& key : messages) {
        const QString general = english.value(key);
        // English tells one from other in every count it writes with a noun.
        EXPECT_TRUE(english.contains(pluralKey(key, TPluralCategory::One))) << key.toStdString() << ": no English one form";
        EXPECT_NE(english.value(pluralKey(key, TPluralCategory::One)), general) << key.toStdString();
        for (const QString& code : table.languageCodes()) {
            const TIndividualLang texts = table.languageTable(code);
            // Russian, Ukrainian and Polish nouns never read the same after 1 and after 5.
            if (code == u"ru" || code == u"uk" || code == u"pl") {
                EXPECT_NE(texts.value(pluralKey(key, TPluralCategory::One)),
                          texts.value(pluralKey(key, TPluralCategory::Many)))
                    << key.toStdString() << " in " << code.toStdString();
            }
            for (const std::int64_t n : kCounts) {
                const TPluralCategory category = pluralCategory(code, n);
                const std::string what = key.toStdString() + " in " + code.toStdString() + " for " + std::to_string(n);
                if (category != TPluralCategory::Other)
                    EXPECT_TRUE(texts.contains(pluralKey(key, category))) << what << ": no " <<
                        pluralCategoryName(category).toStdString() << " form";
                else
                    EXPECT_TRUE(texts.contains(key)) << what << ": no general form";
                const QString form = texts.value(category == TPluralCategory::Other ? key : pluralKey(key, category));
                EXPECT_EQ(textPlaceholders(form), textPlaceholders(general)) << what << ": " << form.toStdString();
                const QString shown = formatPlural(table, code, key, n, argsFor(general, n));
                EXPECT_TRUE(showsNumber(shown, n)) << what << ": " << shown.toStdString();
                EXPECT_FALSE(shown.contains(makeshift)) << what << ": " << shown.toStdString();
                EXPECT_FALSE(shown.contains(u'%')) << what << ": " << shown.toStdString();
            }
        }
    }
}

// Messages that tell several counts: a frame with one "%s" per count, and a
// message with forms for each count. Every combination of the counts, in
// every language, shows each count's phrase in order.
TEST(PluralForms, EveryMessageWithSeveralCountsShowsEachInItsForm) {
    const struct {
        const char* frame;
        std::vector<QString> counts;
    } frames[] = {
        {"ProjectIdsRenumbered",
         {"ProjectIdsRenumbered_shapes", "ProjectIdsRenumbered_layers", "ProjectIdsRenumbered_groups"}},
        {"regularizeDone", {"regularizeDone_edits", "regularizeDone_iterations"}},
        {"stl_msg_not_solid",
         {"stl_msg_not_solid_open_edges", "stl_msg_not_solid_shared_edges", "stl_msg_not_solid_inward_parts"}},
    };
    TMultiLang table;
    const QStringList withACount = messagesWithACount(table);
    for (const auto& f : frames) {
        const QString frame = QString::fromLatin1(f.frame);
        EXPECT_FALSE(withACount.contains(frame)) << f.frame << ": its counts belong to their own messages";
        for (const QString& count : f.counts) EXPECT_TRUE(withACount.contains(count)) << count.toStdString();
        for (const QString& code : table.languageCodes()) {
            ASSERT_EQ(textPlaceholders(table.getTranslation(code, frame)), QStringList(qsizetype(f.counts.size()), "%s"))
                << f.frame << " in " << code.toStdString();
            std::vector<std::size_t> digit(f.counts.size(), 0);
            for (;;) {
                std::vector<TCountPhrase> phrases;
                for (std::size_t i = 0; i < f.counts.size(); ++i) phrases.push_back({f.counts[i], kCounts[digit[i]]});
                const QString shown = formatCounts(table, code, frame, phrases);
                std::string what = std::string(f.frame) + " in " + code.toStdString() + " for";
                for (const auto& p : phrases) what += " " + std::to_string(p.Count);
                EXPECT_FALSE(shown.contains(u'%')) << what << ": " << shown.toStdString();
                qsizetype from = 0;
                for (const auto& p : phrases) {
                    const QString phrase = formatPlural(table, code, p.Key, p.Count, {p.Count});
                    const qsizetype at = shown.indexOf(phrase, from);
                    EXPECT_GE(at, 0) << what << ": no \"" << phrase.toStdString() << "\" in order in "
                                     << shown.toStdString();
                    if (at >= 0) from = at + phrase.size();
                }
                std::size_t i = 0;
                while (i < digit.size() && ++digit[i] == std::size(kCounts)) digit[i++] = 0;
                if (i == digit.size()) break;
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

// Known answers, written out by hand: one row per language and form.
TEST(PluralForms, TheFormsOfTheCountsReadRight) {
    TMultiLang table;
    const struct {
        const char* lang;
        const char* key;
        std::int64_t n;
        const char* shown;
    } rows[] = {
        {"en", "stl_msg_not_solid_open_edges", 1, "1 open edge"},
        {"en", "regularizeNotConverged", 1, "Regularized 1 line. Not converged - please run once more."},
        {"de", "regularizeDone_iterations", 1, "1 Durchlauf"},
        {"fr", "stl_msg_skipped_regions", 1, "1 zone ignorée (chanfrein/congé trop serré pour certaines formes)"},
        {"fr", "stl_msg_not_solid_open_edges", 0, "0 arête ouverte"},
        {"pb", "regularizeDone_edits", 0, "0 edição de linha"},
        {"ru", "stl_msg_not_solid_open_edges", 1, "1 открытое ребро"},
        {"ru", "stl_msg_not_solid_open_edges", 3, "3 открытых ребра"},
        {"ru", "stl_msg_not_solid_open_edges", 11, "11 открытых рёбер"},
        {"ru", "stl_msg_not_solid_open_edges", 21, "21 открытое ребро"},
        {"ru", "regularizeDone_iterations", 2, "2 итерации"},
        {"uk", "stl_msg_skipped_regions", 2, "Пропущено 2 області (фаска/заокруглення завеликі для деяких фігур)"},
        {"uk", "stl_msg_not_solid_inward_parts", 5, "5 частин, повернутих усередину"},
        {"pl", "stl_msg_not_solid_open_edges", 1, "1 otwarta krawędź"},
        {"pl", "stl_msg_not_solid_open_edges", 22, "22 otwarte krawędzie"},
        {"pl", "stl_msg_not_solid_open_edges", 21, "21 otwartych krawędzi"},
        {"pl", "regularizeNotConverged", 12, "Uporządkowano 12 linii. Brak zbieżności – uruchom jeszcze raz."},
        {"ro", "stl_msg_not_solid_open_edges", 1, "1 muchie deschisă"},
        {"ro", "stl_msg_not_solid_open_edges", 19, "19 muchii deschise"},
        {"ro", "stl_msg_not_solid_open_edges", 20, "20 de muchii deschise"},
        {"ro", "stl_msg_not_solid_open_edges", 101, "101 muchii deschise"},
        {"tr", "stl_msg_not_solid_open_edges", 5, "5 açık kenar"},
        {"ja", "regularizeDone_iterations", 1, "反復 1 回"},
        {"zh-cn", "stl_msg_not_solid_open_edges", 2, "2 条开放边"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(formatPlural(table, r.lang, r.key, r.n, {r.n}), QString::fromUtf8(r.shown))
            << r.lang << " " << r.key << " " << r.n;
    EXPECT_EQ(formatCounts(table, "en", "stl_msg_not_solid",
                           {{"stl_msg_not_solid_open_edges", 1}, {"stl_msg_not_solid_shared_edges", 0},
                            {"stl_msg_not_solid_inward_parts", 2}}),
              "The model is not a closed solid (1 open edge, 0 edges shared by more than two faces, 2 parts facing "
              "inward): it cannot be saved as STL. Check that the selected outlines are closed and do not cross.");
    EXPECT_EQ(formatCounts(table, "ru", "regularizeDone",
                           {{"regularizeDone_edits", 5}, {"regularizeDone_iterations", 3}}),
              QString::fromUtf8("Весь чертёж выровнен (5 правок линий за 3 итерации)."));
    EXPECT_EQ(formatCounts(table, "ru", "regularizeDone",
                           {{"regularizeDone_edits", 21}, {"regularizeDone_iterations", 1}}),
              QString::fromUtf8("Весь чертёж выровнен (21 правка линий за 1 итерацию)."));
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
