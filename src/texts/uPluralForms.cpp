/*
 * Picks the wording of a message for a whole number. A language code leads to a rule, the rule and
 * the number's last digits lead to a category, and the category leads to a key in the text table.
 * formatPlural follows that path and falls back to the table's ordinary lookup when the special
 * form is absent or its placeholders do not fit. formatCounts runs it once per count and sets the
 * results into a frame text. Nothing is stored between calls.
 */
#include "texts/uPluralForms.h"

namespace {

// Groups languages that share the same arithmetic, so pluralCategory and pluralCategories switch
// on the rule and not on codes; a new rule needs a case in both.
enum class TRule : std::uint8_t { NoForms, OneOnly, ZeroAndOne, Slavic, Polish, Romanian };

// The languages of the text table by their rule (CLDR, integers only).
TRule ruleOf(const QString& aLangID) {
    if (aLangID == u"ja" || aLangID == u"zh-cn") return TRule::NoForms;
    // French, Brazilian Portuguese and Armenian count 0 and 1 as one.
    if (aLangID == u"fr" || aLangID == u"pb" || aLangID == u"am") return TRule::ZeroAndOne;
    if (aLangID == u"ru" || aLangID == u"uk") return TRule::Slavic;
    if (aLangID == u"pl") return TRule::Polish;
    if (aLangID == u"ro") return TRule::Romanian;
    if (aLangID == u"en" || aLangID == u"de" || aLangID == u"es" || aLangID == u"it" || aLangID == u"no" ||
        aLangID == u"tr")
        return TRule::OneOnly;
    // Codes match exactly, so "EN" also ends here; such a language uses the message's general key
    // for every count.
    return TRule::NoForms;
}

} // namespace

TPluralCategory pluralCategory(const QString& aLangID, std::int64_t n) {
    // The magnitude, without overflowing at the smallest int64.
    const std::uint64_t v = n < 0 ? 0u - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::uint64_t mod10 = v % 10, mod100 = v % 100;
    switch (ruleOf(aLangID)) {
    case TRule::NoForms: return TPluralCategory::Other;
    case TRule::OneOnly: return v == 1 ? TPluralCategory::One : TPluralCategory::Other;
    case TRule::ZeroAndOne: return v <= 1 ? TPluralCategory::One : TPluralCategory::Other;
    case TRule::Slavic:
        // 1, 21 and 101 are One, but 11 and 111 are not, hence the check on the last two digits.
        if (mod10 == 1 && mod100 != 11) return TPluralCategory::One;
        // 2 to 4, 22 and 104 are Few; 12 to 14 and 112 are excluded and fall to Many, as do 0, 5
        // and 11.
        if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14)) return TPluralCategory::Few;
        return TPluralCategory::Many;
    case TRule::Polish:
        // Unlike the Slavic rule, only 1 itself is One: 21 becomes Many, while 22 is still Few.
        if (v == 1) return TPluralCategory::One;
        if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14)) return TPluralCategory::Few;
        return TPluralCategory::Many;
    case TRule::Romanian:
        if (v == 1) return TPluralCategory::One;
        // 0, 2 to 19 and 101 to 119 are Few; 20 and 100 are Other, since their last two digits lie
        // outside 1 to 19.
        if (v == 0 || (mod100 >= 1 && mod100 <= 19)) return TPluralCategory::Few;
        return TPluralCategory::Other;
    }
    return TPluralCategory::Other;
}

std::vector<TPluralCategory> pluralCategories(const QString& aLangID) {
    using C = TPluralCategory;
    switch (ruleOf(aLangID)) {
    case TRule::NoForms: return {C::Other};
    case TRule::OneOnly:
    case TRule::ZeroAndOne: return {C::One, C::Other};
    // pluralCategory never returns Other under these two rules, yet it is listed because the
    // general form remains the fallback in formatPlural.
    case TRule::Slavic:
    case TRule::Polish: return {C::One, C::Few, C::Many, C::Other};
    case TRule::Romanian: return {C::One, C::Few, C::Other};
    }
    return {C::Other};
}

QString pluralCategoryName(TPluralCategory aCategory) {
    switch (aCategory) {
    case TPluralCategory::One: return QStringLiteral("one");
    case TPluralCategory::Few: return QStringLiteral("few");
    case TPluralCategory::Many: return QStringLiteral("many");
    case TPluralCategory::Other: break;
    }
    return QStringLiteral("other");
}

QString pluralKey(const QString& aKey, TPluralCategory aCategory) {
    if (aCategory == TPluralCategory::Other) return aKey;
    return aKey + u'|' + pluralCategoryName(aCategory);
}

QString formatPlural(const TMultiLang& aTexts, const QString& aLangID, const QString& aKey, std::int64_t n,
                     const std::vector<TTextArg>& args) {
    const TPluralCategory category = pluralCategory(aLangID, n);
    if (category != TPluralCategory::Other) {
        // The form of the language itself, never another language's.
        const QString form = aTexts.languageTable(aLangID).value(pluralKey(aKey, category));
        // The English general text sets the placeholders a form must have, in the same order; a
        // form that drops "%d" would otherwise take the wrong values.
        const QString general = aTexts.getTranslation(QStringLiteral("en"), aKey);
        if (!form.isEmpty() && textPlaceholders(form) == textPlaceholders(general)) return formatText(form, args);
    }
    // Reached for Other, for a missing or empty form, and for one with unsuitable placeholders.
    return aTexts.formatTranslation(aLangID, aKey, args);
}

QString formatCounts(const TMultiLang& aTexts, const QString& aLangID, const QString& aFrameKey,
                     const std::vector<TCountPhrase>& aCounts) {
    // Each finished phrase becomes a string argument, in the order of aCounts. With fewer counts
    // than the frame has "%s", the surplus "%s" stays visible.
    std::vector<TTextArg> phrases;
    phrases.reserve(aCounts.size());
    for (const TCountPhrase& c : aCounts) phrases.emplace_back(formatPlural(aTexts, aLangID, c.Key, c.Count, {c.Count}));
    return aTexts.formatTranslation(aLangID, aFrameKey, phrases);
}
