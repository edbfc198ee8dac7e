#include "platform/FontSubstitutions.h"

#include <QFont>
#include <QString>
#include <QStringList>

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

QString resolveListedFamily(const QString& family, const QStringList& installed) {
    installFontSubstitutions();
    // Font names are matched as the font system matches them: ignoring case.
    auto listed = [&installed](const QString& name) -> QString {
        for (const QString& entry : installed)
            if (entry.compare(name, Qt::CaseInsensitive) == 0) return entry;
        return QString();
    };
    if (QString entry = listed(family); !entry.isEmpty()) return entry;
    for (const QString& substitute : QFont::substitutes(family))
        if (QString entry = listed(substitute); !entry.isEmpty()) return entry;
    return QString();
}
