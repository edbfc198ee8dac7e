// The built-in table reduced to its English column, with every other language
// present but empty: the situation in which lookups fall back to English.
#pragma once

#include "texts/uMultiLang.h"

inline void keepOnlyEnglish(TMultiLang& table) {
    const QStringList codes = table.languageCodes();
    const TIndividualLang english = table.languageTable("en");
    table.clearLanguages();
    for (const QString& code : codes) table.addTranslation(code, "two-letter-codes", code);
    for (auto it = english.cbegin(); it != english.cend(); ++it)
        if (it.key() != "two-letter-codes") table.addTranslation("en", it.key(), it.value());
}
