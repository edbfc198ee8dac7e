#include "texts/uQtTexts.h"

#include <cstring>

namespace {

// Qt's own caption of a standard button (as its platform theme asks for it) and the key of our word for it.
struct TStandardButtonText {
    const char* Qt;
    const char* Key;
};
constexpr TStandardButtonText kStandardButtons[] = {
    {"OK", "commonOK"},   {"&OK", "commonOK"},     {"Cancel", "btnCancel"}, {"&Cancel", "btnCancel"},
    {"&Yes", "commonYes"}, {"&No", "commonNo"},    {"Close", "btnLS_Close"}, {"&Close", "btnLS_Close"},
};

} // namespace

TQtStandardTexts::TQtStandardTexts(const TMultiLang& texts, QObject* parent) : QTranslator(parent), FTexts(texts) {}

QString TQtStandardTexts::translate(const char* context, const char* sourceText, const char*, int) const {
    if (!context || !sourceText || FLangID.isEmpty() || FLangID == u"en") return QString();
    if (std::strcmp(context, "QPlatformTheme") != 0 && std::strcmp(context, "QGnomeTheme") != 0) return QString();
    for (const TStandardButtonText& b : kStandardButtons)
        if (std::strcmp(sourceText, b.Qt) == 0)
            return FTexts.getTranslation(FLangID, QString::fromLatin1(b.Key));
    return QString();
}
