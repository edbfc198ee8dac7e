// Counts in words: the plural category a whole number takes in a language of
// the text table (the CLDR rules for integers), and the text of a message for
// a count. A message with a count keeps its general form (CLDR's "other")
// under its key and, where a language tells more forms apart, the others
// under the key with "|one", "|few" or "|many" appended: "1 record", "2
// rekordy", "5 rekordów" instead of one text joined from pieces.
#pragma once

#include "texts/uMultiLang.h"

#include <QString>

#include <cstdint>
#include <vector>

enum class TPluralCategory : std::uint8_t { One, Few, Many, Other };

// The category of n in the language ("en", "ru", "pb", "zh-cn", ...); Other
// for a language the rules do not know. Negative counts take the category of
// their absolute value.
TPluralCategory pluralCategory(const QString& aLangID, std::int64_t n);

// The categories the language tells apart, Other last.
std::vector<TPluralCategory> pluralCategories(const QString& aLangID);

// "one", "few", "many", "other".
QString pluralCategoryName(TPluralCategory aCategory);

// The key under which the language keeps the form of a count's category:
// "key|one", "key|few", "key|many", or the key itself for Other.
QString pluralKey(const QString& aKey, TPluralCategory aCategory);

// The message's text for the count n in the language, filled with args (the
// count among them, where the text shows it): the form of n's category, else
// the general form; a form whose placeholders differ from the English general
// form's gives way to the general form (and that to the English one).
QString formatPlural(const TMultiLang& aTexts, const QString& aLangID, const QString& aKey, std::int64_t n,
                     const std::vector<TTextArg>& args);

// One count of a message that tells several: the message that writes the
// count with its noun ("%d open edges", with its forms) and the count.
struct TCountPhrase {
    QString Key;
    std::int64_t Count = 0;
};

// A message with several counts: each count is written by its own message in
// the form its number takes, and the frame (aFrameKey, one "%s" per count, in
// order) takes the phrases. No language has to agree a noun with a number it
// does not stand beside.
QString formatCounts(const TMultiLang& aTexts, const QString& aLangID, const QString& aFrameKey,
                     const std::vector<TCountPhrase>& aCounts);
