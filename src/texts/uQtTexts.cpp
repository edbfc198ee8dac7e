#include "texts/uQtTexts.h"

#include <QHash>
#include <QLibraryInfo>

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

QString TQtStandardTexts::translate(const char* context, const char* sourceText, const char* disambiguation,
                                    int n) const {
    if (!context || !sourceText || FLangID.isEmpty() || FLangID == u"en") return QString();
    if (std::strcmp(context, "QPlatformTheme") == 0 || std::strcmp(context, "QGnomeTheme") == 0)
        for (const TStandardButtonText& b : kStandardButtons)
            if (std::strcmp(sourceText, b.Qt) == 0) {
                const QString ours = FTexts.getTranslation(FLangID, QString::fromLatin1(b.Key));
                if (!ours.isEmpty()) return ours;
            }
    return FQtBase.isEmpty() ? QString() : FQtBase.translate(context, sourceText, disambiguation, n);
}

void TQtStandardTexts::setLanguage(const QString& aLangID, const QString& qtTranslationsDir) {
    FLangID = aLangID;
    const QString dir =
        qtTranslationsDir.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : qtTranslationsDir;
    // A failed load leaves the translator empty: Qt's dialogs keep English.
    (void)FQtBase.load(QString());
    for (const QString& name : qtBaseTranslationNames(aLangID))
        if (FQtBase.load(name, dir)) break;
}

QStringList qtBaseTranslationNames(const QString& aLangID) {
    // The table's codes that are no locale names, and Norwegian, whose
    // Bokmål Qt does not translate: the Nynorsk file is far closer than English.
    static const QHash<QString, QStringList> kNames = {
        {QStringLiteral("pb"), {QStringLiteral("qtbase_pt_BR"), QStringLiteral("qtbase_pt")}},
        {QStringLiteral("zh-cn"), {QStringLiteral("qtbase_zh_CN")}},
        {QStringLiteral("no"), {QStringLiteral("qtbase_nb"), QStringLiteral("qtbase_nn")}},
        {QStringLiteral("am"), {QStringLiteral("qtbase_hy")}},
    };
    if (aLangID.isEmpty() || aLangID == u"en") return {};
    if (const auto it = kNames.find(aLangID); it != kNames.end()) return *it;
    return {QStringLiteral("qtbase_") + aLangID};
}
