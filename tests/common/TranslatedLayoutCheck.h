// Checks of a window's texts as a user sees them: every label, check box,
// radio button, push or tool button, group-box title and tab shows its whole
// text inside its widget and inside every panel around it, and every caption
// is the text of some key of the table in the window's language.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;
class TMultiLang;

namespace layoutcheck {

struct TLayoutProblem {
    QString Where;  // panel and object path
    QString Text;
    QString What;   // "wider than its widget", "cut off by pnlTopBar", ...
};

// A caption as shown: where it is and its text with mnemonics and the line
// breaks of a wrapped caption taken out (an elided caption counts with the
// full text of its tooltip).
struct TCaption {
    QString Where;
    QString Text;
};

// Lets layouts and pending paints run.
void settle();

// The visible texts of `scope` and its children that do not fit their widgets
// or are cut off by a panel of the window around them; `panel` names the place
// for the messages.
QList<TLayoutProblem> fitProblems(QWidget* scope, const QString& panel);

// The visible captions of `scope` and its children (labels, buttons, group-box
// titles, tabs, the current item of a combo box, the hint of an empty text box,
// tooltips) that hold a letter.
QList<TCaption> shownCaptions(QWidget* scope, const QString& panel);

// The caption as the text table holds it: "&" marks taken out ("&&" kept as
// "&"), line breaks and blanks removed, so wrapped and unwrapped forms compare equal.
QString comparable(const QString& caption);

// For "en", fails for each caption that no key's English text gives (the
// product's name and unit words aside). For another language, fails for each
// caption that is still an English text while the language has a text of its
// own for every key with that English text.
void compareWithEnglish(const QString& lang, const QList<TCaption>& captions, const TMultiLang& table);

} // namespace layoutcheck
