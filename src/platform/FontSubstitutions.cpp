#include "platform/FontSubstitutions.h"

#include <QFont>

#include <mutex>

void installFontSubstitutions() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt consults these only when the named family is not installed.
        QFont::insertSubstitution(QStringLiteral("Osaka"), QStringLiteral("Noto Sans CJK JP"));
        QFont::insertSubstitution(QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    });
}
