// The words Qt itself puts on its dialogs in the interface language, installed
// as a translator of the application so that no dialog shows an English "Yes"
// or "Look in:" in a German window: the standard buttons (Yes, No, OK,
// Cancel) from the program's text table, everything else of Qt's own dialogs
// (file, print, page setup) from Qt's translations as Debian installs them.
#pragma once

#include "texts/uMultiLang.h"

#include <QString>
#include <QStringList>
#include <QTranslator>

class TQtStandardTexts : public QTranslator {
public:
    // `texts` must outlive the translator.
    explicit TQtStandardTexts(const TMultiLang& texts, QObject* parent = nullptr);

    // Also loads Qt's translation for the language from `qtTranslationsDir`
    // (Qt's own folder when empty); without one Qt's dialogs keep English.
    void setLanguage(const QString& aLangID, const QString& qtTranslationsDir = QString());
    // Whether Qt's translation for the language set was found.
    bool hasQtTranslation() const { return !FQtBase.isEmpty(); }

    // The table's text for a standard button's caption in the language set;
    // Qt's translation for anything else; empty (Qt keeps its own word) in
    // English and where neither has one.
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    const TMultiLang& FTexts;
    QString FLangID;
    QTranslator FQtBase;
};

// The names of Qt's translation files for a language code of the text table,
// best first ("pb" -> qtbase_pt_BR); none for English.
QStringList qtBaseTranslationNames(const QString& aLangID);
