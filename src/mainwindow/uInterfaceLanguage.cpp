/*
 * Turns locale names into the text table's language codes, picks the start language and adjusts
 * texts and button widths to the language in use. languageCodeForLocaleName yields a code or an
 * empty string, and chooseStartLanguage passes over an empty one. The functions work on copies and
 * keep no state beyond constant tables, so they can be called in any order.
 */
#include "mainwindow/uInterfaceLanguage.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

QString languageCodeForLocaleName(const QString& localeName) {
    // "de_DE.UTF-8@euro" -> "de_DE"; BCP 47 "pt-BR" counts the same.
    QString name = localeName;
    name = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString language = name.section(QLatin1Char('_'), 0, 0).toLower();
    // Takes everything after the first underscore, so "zh-Hans-CN" gives "HANS_CN", which the
    // prefix test below recognises.
    const QString territory = name.section(QLatin1Char('_'), 1).toUpper();
    if (language.isEmpty() || language == QLatin1String("c") || language == QLatin1String("posix")) return {};
    if (language == QLatin1String("pt") && territory == QLatin1String("BR")) return QStringLiteral("pb");
    if (language == QLatin1String("zh") && (territory == QLatin1String("CN") || territory == QLatin1String("SG") ||
                                            territory == QLatin1String("HANS") ||
                                            territory.startsWith(QLatin1String("HANS_"))))
        return QStringLiteral("zh-cn");
    if (language == QLatin1String("nb") || language == QLatin1String("nn")) return QStringLiteral("no");
    if (language == QLatin1String("hy")) return QStringLiteral("am");
    // Codes without a rule of their own drop the territory: "de_DE" gives "de", and "zh_TW" gives
    // plain "zh".
    return language;
}

QString chooseStartLanguage(const QString& saved, const QString& system,
                            const std::function<bool(const QString&)>& isSupported) {
    if (!saved.isEmpty() && isSupported(saved)) return saved;
    if (!system.isEmpty() && isSupported(system)) return system;
    // Returned without asking isSupported, so the table must have "en".
    return QStringLiteral("en");
}

QStringList sortedLanguageCodes(QStringList codes) {
    // The stable sort leaves codes that differ only in letter case in the order they came in.
    std::stable_sort(codes.begin(), codes.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return codes;
}

QString menuCaption(const QString& text) {
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text[i]);
        if (text[i] != QLatin1Char('&')) continue;
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            // Stepping over the second "&" keeps it from being judged by itself, so "A && B" stays
            // as it is and a caption passed through twice does not grow.
            out.append(text[++i]);  // already doubled
        } else if (i + 1 == text.size() || text[i + 1].isSpace()) {
            out.append(QLatin1Char('&'));
        }
    }
    return out;
}

std::optional<QString> replaceMmWithIn(const QString& text) {
    // The look-arounds match without consuming the blanks, so these survive: "5 mm" becomes "5
    // in", while "5mm" and "mm/s" stay.
    static const QRegularExpression word(QStringLiteral("(?<=\\s|^)mm(?=\\s|$)"));
    QString out = text;
    out.replace(word, QStringLiteral("in"));
    if (out == text) return std::nullopt;
    return out;
}

QString swapIronNameWords(const QString& name, const QString& langID) {
    // Japanese blade word, English blade word.
    static const std::array<std::pair<QString, QString>, 4> words = {{
        {QStringLiteral("菱目"), QStringLiteral("Diamond")},
        {QStringLiteral("ヨーロッパ目"), QStringLiteral("French")},
        {QStringLiteral("平目"), QStringLiteral("Flat")},
        {QStringLiteral("丸目"), QStringLiteral("Round")},
    }};
    const bool toJapanese = (langID == QLatin1String("ja"));
    QString out = name;
    // Each pair is tried, and only the first occurrence of its word is replaced. For "en", "菱目4mm"
    // becomes "Diamond 4mm"; the blank put after the word separates it from what follows.
    for (const auto& [ja, en] : words) {
        const QString& from = toJapanese ? en : ja;
        const QString to = (toJapanese ? ja : en) + QLatin1Char(' ');
        const qsizetype at = out.indexOf(from);
        if (at >= 0) out.replace(at, from.size(), to);
    }
    while (out.contains(QLatin1String("  "))) out.replace(QLatin1String("  "), QLatin1String(" "));
    return out;
}

TToolButtonWidths toolButtonWidths(const QString& langID) {
    // Values follow the field order of TToolButtonWidths: undo, redo, line symmetry, delete, reset
    // view.
    if (langID == QLatin1String("ja")) return {65, 65, 57, 50, 91};
    return {std::nullopt, std::nullopt, 80, 65, 105};
}
