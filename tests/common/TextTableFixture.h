// The built-in table reduced to its English column, with every other language
// present but empty: the situation in which lookups fall back to English.
#pragma once

#include "texts/uMultiLang.h"

inline void keepOnlyEnglish(TMultiLang& table) {
    const QStringList codes = table.languageCodes();
    const TIndividualLang english = table.languageTable("en");
    QStringList names;
    for (const QString& code : codes) names << table.getTranslation(code, "LanguageName");
    table.clearLanguages();
    for (int i = 0; i < codes.size(); ++i) {
        table.addTranslation(codes[i], "two-letter-codes", codes[i]);
        table.addTranslation(codes[i], "LanguageName", names[i]);
    }
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        if (it.key() != "two-letter-codes" && it.key() != "LanguageName") table.addTranslation("en", it.key(), it.value());
}
