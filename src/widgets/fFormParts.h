// Small pieces the hand-built forms and the window's commands share. Controls
// are found by their object names (translations, tests and the remote control
// look them up), so every form names each control as it makes it.
#pragma once

#include <QLabel>
#include <QMargins>
#include <QObject>
#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QDialog;
class QPushButton;
class QTabBar;
class QWidget;

// w with the object name, for building and naming in one expression.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

template <class W>
W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// The wait cursor for the life of the object, also when its scope is left by
// an exception: for commands that block the window for a noticeable moment.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// The closing row of a dialog added to root: "OK" (Button1, the default, accepts)
// and "Cancel" (Button2, rejects), right-aligned.
void addOkCancelRow(QDialog* dialog, QBoxLayout* root, QPushButton*& Button1, QPushButton*& Button2);

// Widget properties read by the form localiser: "textKey" names the text-table
// key of a control whose object name is not its key (a shared OK or Cancel
// button), "toolTipKey" the key of its tooltip, "toolTipArg" a text that
// fills the "%s" of that tooltip (a hot key), and "itemKeys" those of a combo box's items.
inline constexpr const char* kTextKeyProperty = "textKey";
inline constexpr const char* kToolTipKeyProperty = "toolTipKey";
inline constexpr const char* kToolTipArgProperty = "toolTipArg";
// The keys of the items of a combo box, in item order.
inline constexpr const char* kItemKeysProperty = "itemKeys";
// The key of the grey hint an empty text box shows.
inline constexpr const char* kPlaceholderKeyProperty = "placeholderKey";

// Captions that must fit a narrow column or a row of fixed height: the caption
// of a label, check box, radio button or button is broken into at most
// `maxLines` lines, each at most `textWidth` pixels in the control's font, the
// breaks as even as the words allow (between any two characters of Chinese
// and Japanese). Where even that does not fit, the last line is cut short with
// "…" and the whole caption becomes the tooltip. A later call starts again from
// the unbroken caption. Returns whether the caption was changed.
bool wrapCaption(QWidget* control, int textWidth, int maxLines = 2);
// The caption as it was before wrapCaption broke it; the shown text otherwise.
QString unwrappedCaption(const QWidget* control);
// Gives back the unbroken caption (and the tooltip) of a control wrapCaption changed.
void unwrapCaption(QWidget* control);
// The width of the caption of a control on one line, as its font draws it.
int captionWidth(const QWidget* control);
// Every check box, radio button, button and label (not word-wrapping) of
// `panel` whose caption is wider than the control may be, `panelWidth` less
// the panel's margins and what the control draws besides its text, is
// wrapped into at most `maxLines` lines.
void wrapCaptionsToWidth(QWidget* panel, int panelWidth, int maxLines = 2);
// A dialog larger than the screen it opens on is made as large as the screen
// allows (its contents scroll or shrink); one that fits keeps its size.
void keepDialogOnScreen(QWidget* dialog);
// A row of controls that must fit `width`: while the row is wider, the widest
// one-line caption of a label, check box or radio button in it is broken into
// two lines, and with `mayShorten` a single word is cut short as the last
// resort. Captions a row no longer needs broken are first made whole again.
void fitCaptionsIntoRow(QWidget* row, int width, bool mayShorten = true);

// A bar of controls that may take more than one row on a narrow screen: the
// panel's layout becomes a column of rows; the returned first row is where
// the controls are added, in their order. `margins` are the bar's.
QHBoxLayout* addControlRows(QWidget* panel, const QMargins& margins, int spacing);
// Lays the controls of such a bar out for `width`: all in the first row where
// they fit, their captions broken into two lines where that is enough;
// otherwise in as few rows as hold them with whole captions, each row
// starting at a caption (a label, check box, radio or push button), never
// between a caption and the box or unit it names; captions are broken or cut
// short inside the rows only where a row is still too wide. Returns the rows used.
int fitControlRows(QWidget* panel, int width);
// The titles of a tab bar that must share `width` without being cut: where
// they do not fit on one line, the widest are broken into two lines (as even
// as the words allow) until they do; each title's whole text is its tab's
// tooltip. Returns the width the titles need, more than `width` where even
// broken they do not fit. A later call starts again from the unbroken titles.
int fitTabTitles(QTabBar* bar, int width);
// The row (or other box layout) of `panel`'s layouts that holds `control`; none when no box holds it.
QBoxLayout* boxHolding(QWidget* panel, QWidget* control);

// Where a file dialog opens: a proposed absolute path as it stands; otherwise
// the folder of the file last chosen in any file dialog of this run (still
// there), else the home folder, never the folder the program was started
// from; a proposed bare file name is put into that folder.
QString fileDialogPath(const QString& aProposed = QString());
// Notes the file (or folder) a file dialog gave, for the next dialog; returns it.
QString rememberFileDialogChoice(const QString& aChosen);

// A one-line label that shows as much of its text as fits, ending in "…" when
// it is cut, with the whole text as its tooltip: for messages in a strip whose
// width the other controls decide (the status line).
class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& aText);
    const QString& fullText() const { return FFullText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString FFullText;
};
