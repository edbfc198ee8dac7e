// The words Qt itself puts on standard buttons (the Yes, No, OK and Cancel of
// message boxes and input dialogs) in the interface language, from the
// program's text table: installed as a translator of the application, so
// that no dialog shows an English "Yes" in a German window.
#pragma once

#include "texts/uMultiLang.h"

#include <QString>
#include <QTranslator>

class TQtStandardTexts : public QTranslator {
public:
    // `texts` must outlive the translator.
    explicit TQtStandardTexts(const TMultiLang& texts, QObject* parent = nullptr);

    void setLanguage(const QString& aLangID) { FLangID = aLangID; }

    // The table's text for a standard button's caption in the language set;
    // empty (Qt keeps its own word) for anything else, and in English.
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    const TMultiLang& FTexts;
    QString FLangID;
};
