// The rules behind the interface language that need no window: which language
// the program starts in, how the system locale maps to the text table's codes,
// the order of the Language menu, the "mm" -> "in" word rule of inch mode, and
// the swap of the iron-name words between Japanese and the other languages.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The text table's code for a system locale name such as "de_DE" or "pt_BR":
// the language part, with the table's own codes where they differ
// (pt_BR -> "pb", zh_CN -> "zh-cn", nb/nn -> "no", hy -> "am"). Empty when the
// name has no language ("C", "POSIX", empty).
QString languageCodeForLocaleName(const QString& localeName);

// The language at start: the saved code when the table has it, else the
// system's when the table has it, else "en".
QString chooseStartLanguage(const QString& saved, const QString& system,
                            const std::function<bool(const QString&)>& isSupported);

// The codes in the Language menu's order: a sorted list that ignores letter case.
QStringList sortedLanguageCodes(QStringList codes);

// Captions of menus, actions and buttons mark their accelerator letter with
// "&"; an "&" followed by a blank is meant as the character itself ("Hot Keys
// & Shortcut Keys") and is doubled so that it shows.
QString menuCaption(const QString& text);

// Inch mode: every "mm" standing as a word of its own (white space or the
// text's end on both sides) becomes "in". None when nothing changed.
std::optional<QString> replaceMmWithIn(const QString& text);

// Pricking-iron names between Japanese and the other languages: for "ja" the
// first English blade word becomes the Japanese one followed by a blank, for
// any other language the first Japanese word becomes the English one followed
// by a blank; then every double blank becomes one.
QString swapIronNameWords(const QString& name, const QString& langID);

// Widths of the Home page buttons whose captions differ most between
// languages; none where the button keeps its width.
struct TToolButtonWidths {
    std::optional<int> btnUndo;
    std::optional<int> BtnRedo;
    int btnLineSymmetry;
    int btnDelete;
    int btnResetView;
};
TToolButtonWidths toolButtonWidths(const QString& langID);
