/*
 * Makes captions, control bars, tab titles and dialogs fit the room they are given, next to
 * helpers for file dialogs, a busy cursor and a closing button row. Breaking text rests on
 * breakPieces and fillLines, with a binary search for the narrowest width that keeps the number of
 * lines. The whole text is stored beside the broken one, in widget properties or tab data, so a
 * later call starts from it and notices a text set meanwhile. fitControlRows relies on
 * fitCaptionsIntoRow, which relies on wrapCaption. Layout widths are read after an invalidate,
 * because captions change between measurements.
 */
#include "widgets/fFormParts.h"

#include "widgets/fNumberBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTabBar>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The folder of the last file a dialog gave in this run; empty before the first.
QString& lastFileDialogFolder() {
    static QString folder;
    return folder;
}

} // namespace

QString fileDialogPath(const QString& aProposed) {
    if (!aProposed.isEmpty() && QFileInfo(aProposed).isAbsolute()) return aProposed;
    QString folder = lastFileDialogFolder();
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    // A relative proposal is joined to the folder: "plan.txt" with /home/u/work remembered gives
    // /home/u/work/plan.txt.
    return aProposed.isEmpty() ? folder : QDir(folder).filePath(aProposed);
}

QString rememberFileDialogChoice(const QString& aChosen) {
    // A cancelled Qt file dialog gives an empty string; the folder remembered before then stays.
    if (!aChosen.isEmpty()) {
        const QFileInfo chosen(aChosen);
        // isDir asks the disk, so a file about to be created counts as a file and its parent
        // folder is kept.
        lastFileDialogFolder() = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    }
    return aChosen;
}

// Qt stacks override cursors. Each object pushes one and pops one, so busy scopes may nest, and
// the class is not copyable to keep the two balanced.
TBusyCursor::TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

TBusyCursor::~TBusyCursor() { QApplication::restoreOverrideCursor(); }

void addOkCancelRow(QDialog* dialog, QBoxLayout* root, QPushButton*& Button1, QPushButton*& Button2) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1 = named(new QPushButton(QStringLiteral("OK")), "Button1"));
    buttons->addWidget(Button2 = named(new QPushButton(QStringLiteral("Cancel")), "Button2"));
    Button1->setProperty(kTextKeyProperty, QStringLiteral("commonOK"));
    Button2->setProperty(kTextKeyProperty, QStringLiteral("btnCancel"));
    Button1->setDefault(true);
    root->addLayout(buttons);
    QObject::connect(Button1, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(Button2, &QPushButton::clicked, dialog, &QDialog::reject);
}

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    // As plain text a message with "<" or "&" is shown literally, and cutting it cannot split a
    // tag.
    setTextFormat(Qt::PlainText);
    // The strip decides the width; the text never widens the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
}

void TElidedLabel::setFullText(const QString& aText) {
    if (aText == FFullText) return;
    FFullText = aText;
    elide();
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

// Works from FFullText, not from the shown text, so a label that grows again gets back what was
// cut. Runs for each new text and each resize.
void TElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(FFullText, Qt::ElideRight, std::max(contentsRect().width(), 0));
    setText(shown);
    setToolTip(shown == FFullText ? QString() : FFullText);
}

// ---- Captions that fit ------------------------------------------------------------------------

namespace {

// The whole caption and the broken one put on screen in its place. If the shown text no longer
// equals kWrappedProperty, other code has set a new caption, and the stored whole one is out of
// date.
constexpr const char* kUnwrappedProperty = "captionUnwrapped";
constexpr const char* kWrappedProperty = "captionWrapped";
// Set only when the caption was cut short, so its mere presence, even with an empty text, tells
// unwrapCaption to put the tooltip back.
constexpr const char* kOwnToolTipProperty = "captionOwnToolTip";

bool isWrappable(const QWidget* control) {
    if (auto* l = qobject_cast<const QLabel*>(control)) return !l->wordWrap() && l->pixmap().isNull();
    return qobject_cast<const QAbstractButton*>(control) != nullptr;
}

// A button does not draw the "&" of its mnemonic, so it is left out of the width; a label's text
// is measured as it stands. wrapCaption also reads a nonzero result as "this is a button".
int textFlags(const QWidget* control) {
    return qobject_cast<const QAbstractButton*>(control) ? Qt::TextShowMnemonic : 0;
}

// The pieces between the places a line may break, each with its trailing blanks.
QStringList breakPieces(const QString& text) {
    // Joined together the pieces give the text back unchanged: "Line width" becomes "Line " and
    // "width".
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype at = finder.position();
        if (at > start) pieces << text.mid(start, at - start);
        start = at;
    }
    if (start < text.size()) pieces << text.mid(start);
    return pieces;
}

// The lines of a greedy fill at `width`; a piece wider than `width` stands on a line of its own.
QStringList fillLines(const QStringList& pieces, const QFontMetrics& fm, int flags, int width) {
    QStringList lines;
    QString line;
    for (const QString& piece : pieces) {
        const QString tried = line + piece;
        // Measured without the trailing blank, which takes no room at the end of a line. With room
        // for "Line width" but not for "Line width mm", the lines are "Line width" and "mm". The
        // check for an empty line lets an overwide piece in instead of adding a blank line before
        // it.
        if (!line.isEmpty() && fm.size(flags, tried.trimmed()).width() > width) {
            lines << line.trimmed();
            line = piece;
        } else {
            line = tried;
        }
    }
    if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines;
}

// Callers need this beside the number of lines, because fillLines lets a single piece exceed the
// width.
int widestLine(const QStringList& lines, const QFontMetrics& fm, int flags) {
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, fm.size(flags, line).width());
    return widest;
}

} // namespace

QString unwrappedCaption(const QWidget* control) {
    const QString shown = controlText(control);
    const QVariant wrapped = control->property(kWrappedProperty);
    if (wrapped.isValid() && wrapped.toString() == shown) return control->property(kUnwrappedProperty).toString();
    return shown;
}

void unwrapCaption(QWidget* control) {
    const QVariant wrapped = control->property(kWrappedProperty);
    if (!wrapped.isValid()) return;
    // A caption set since the break stays; only the text wrapCaption itself put there is replaced.
    if (wrapped.toString() == controlText(control)) setControlText(control, control->property(kUnwrappedProperty).toString());
    // The whole caption as tooltip goes with the shortened one, also when a new caption replaced it.
    const QVariant tip = control->property(kOwnToolTipProperty);
    if (tip.isValid()) control->setToolTip(tip.toString());
    // An invalid QVariant removes a dynamic property, so the control counts as unbroken from here
    // on.
    control->setProperty(kWrappedProperty, QVariant());
    control->setProperty(kUnwrappedProperty, QVariant());
    control->setProperty(kOwnToolTipProperty, QVariant());
}

// Measures the whole caption, so the result is the same whether or not the control shows it
// broken.
int captionWidth(const QWidget* control) {
    return QFontMetrics(control->font()).size(textFlags(control), unwrappedCaption(control)).width();
}

bool wrapCaption(QWidget* control, int textWidth, int maxLines) {
    if (!control || !isWrappable(control)) return false;
    // Comes before the early returns below, so a caption that now fits is whole again even though
    // the result is false.
    unwrapCaption(control);
    const QString caption = controlText(control);
    // A caption with line breaks of its own is left alone; the measuring below takes it to be one
    // line.
    if (caption.isEmpty() || caption.contains(u'\n')) return false;
    const QFontMetrics fm(control->font());
    const int flags = textFlags(control);
    const int whole = fm.size(flags, caption).width();
    if (whole <= textWidth) return false;

    const QStringList pieces = breakPieces(caption);
    // As few lines as the width allows, then the narrowest width that keeps
    // that many, so that the lines come out even.
    std::optional<QStringList> best;
    const QStringList widest = fillLines(pieces, fm, flags, textWidth);
    if (widest.size() <= maxLines && widestLine(widest, fm, flags) <= textWidth) {
        const qsizetype lineCount = widest.size();
        // Say each character is 1 wide, the caption is "aaaa bb cc" and textWidth is 8. The first
        // fill gives "aaaa bb" and "cc", two lines. Width 4 needs three lines, so low becomes 5;
        // widths 6 and 5 both give "aaaa" and "bb cc", and that more even pair is kept.
        int low = 1, high = textWidth;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const QStringList lines = fillLines(pieces, fm, flags, mid);
            // Compared with textWidth, not mid: a long word may stick out of the trial width as
            // long as it fits the real one.
            if (lines.size() <= lineCount && widestLine(lines, fm, flags) <= textWidth) {
                best = lines;
                high = mid - 1;
            } else {
                low = mid + 1;
            }
        }
    }
    QStringList lines;
    bool elided = false;
    if (best) {
        lines = *best;
    } else {
        // Too long even for maxLines lines: the rest of the caption goes on the last one, cut short.
        const QStringList filled = fillLines(pieces, fm, flags, textWidth);
        // Keeps at most maxLines - 1 full lines; with maxLines 1 the loop adds nothing and the
        // whole caption is cut to one line.
        for (qsizetype i = 0; i < filled.size() && i < maxLines - 1; ++i) {
            // A piece too wide for a line ends the full lines here, and the last line takes it and
            // everything after it.
            if (fm.size(flags, filled[i]).width() > textWidth) break;
            lines << filled[i];
        }
        QString rest = caption;
        // Removes the kept lines from the front one by one; indexOf steps over the blanks that
        // were trimmed between them.
        for (const QString& line : lines) rest = rest.mid(rest.indexOf(line) + line.size());
        lines << fm.elidedText(rest.trimmed(), Qt::ElideRight, textWidth);
        elided = true;
    }
    const QString wrapped = lines.join(u'\n');
    control->setProperty(kUnwrappedProperty, caption);
    control->setProperty(kWrappedProperty, wrapped);
    if (elided) {
        // Saved before the whole caption replaces it, for unwrapCaption to restore.
        control->setProperty(kOwnToolTipProperty, control->toolTip());
        QString tip = caption;
        if (flags) tip.remove(u'&');
        control->setToolTip(tip);
    }
    setControlText(control, wrapped);
    return true;
}

void wrapCaptionsToWidth(QWidget* panel, int panelWidth, int maxLines) {
    if (!panel) return;
    const QList<QWidget*> controls = panel->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (!isWrappable(control)) continue;
        // The caption must be whole before sizeHint is read below, or the hint and captionWidth
        // would describe different texts.
        unwrapCaption(control);
        // Margins of the layouts between the panel and the control.
        int margins = 0;
        for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
            if (const QLayout* layout = w->layout()) {
                const QMargins m = layout->contentsMargins();
                margins += m.left() + m.right();
            }
            if (w == panel) break;
        }
        const int text = captionWidth(control);
        // What the control draws besides its text. With a hint of 120 and a caption of 100 that is
        // 20; in a panel of 110 with margins of 10 the text has 110 - 10 - 20 = 80 left.
        const int chrome = std::max(0, control->sizeHint().width() - text);
        const int room = panelWidth - margins - chrome;
        if (text > room) wrapCaption(control, room, maxLines);
    }
}

void keepDialogOnScreen(QWidget* dialog) {
    if (!dialog) return;
    // The parent's screen comes first, as a dialog not yet shown may report another one than it
    // will open on.
    QScreen* screen = dialog->parentWidget() ? dialog->parentWidget()->screen() : dialog->screen();
    if (!screen) return;
    // Room for the window's frame and title bar.
    const QSize room = screen->availableGeometry().size() - QSize(16, 48);
    // An available area of 1920 x 1080 leaves 1904 x 1032, so a dialog of 1000 x 1100 becomes 1000
    // x 1032.
    dialog->resize(std::min(dialog->width(), room.width()), std::min(dialog->height(), room.height()));
}

void fitCaptionsIntoRow(QWidget* row, int width, bool mayShorten) {
    if (!row || !row->layout()) return;
    std::vector<QWidget*> candidates;
    for (QWidget* control : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Push buttons are skipped before the unwrap, so this function neither breaks nor restores
        // their captions.
        if (!isWrappable(control) || qobject_cast<QPushButton*>(control)) continue;
        unwrapCaption(control);
        // Hidden controls get their whole caption back but are not broken, as they take no room in
        // the row.
        if (!control->isHidden()) candidates.push_back(control);
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QWidget* a, const QWidget* b) { return captionWidth(a) > captionWidth(b); });
    // First the captions that break between words (or characters); a single
    // word is shortened only when the row cannot fit otherwise.
    for (const bool shorten : {false, true}) {
        if (shorten && !mayShorten) break;
        for (QWidget* control : candidates) {
            row->layout()->invalidate();
            // Measured again before each control, so breaking stops as soon as the row fits.
            if (row->layout()->sizeHint().width() <= width) break;
            if (controlText(control) != unwrappedCaption(control)) continue;  // already broken
            const QString caption = controlText(control);
            const bool breaks = breakPieces(caption).size() > 1;
            // Unit words and other short words stay whole: shortened they would say nothing.
            if (shorten && (caption.size() < 6 || control->objectName().endsWith(u"Unit"))) continue;
            // The first pass takes captions with a break point, the second those without. One
            // pixel less than the caption's width forces a change: a caption of 80 is given 79, so
            // two words go on two lines and a single word loses its end to "…".
            if (breaks != shorten) wrapCaption(control, captionWidth(control) - 1, 2);
        }
    }
    row->layout()->invalidate();
}

// ---- Bars of control rows ---------------------------------------------------------------------

namespace {

// An item of a row with the stretch it had there.
struct TRowItem {
    // Taken out of its row, the item belongs to no layout until putItem hands it to one, so each
    // taken item must be put back.
    QLayoutItem* Item;
    int Stretch;
};

QVBoxLayout* rowColumn(QWidget* panel) { return panel ? qobject_cast<QVBoxLayout*>(panel->layout()) : nullptr; }

QList<QHBoxLayout*> rowsOf(QVBoxLayout* column) {
    QList<QHBoxLayout*> rows;
    for (int i = 0; i < column->count(); ++i)
        if (auto* row = qobject_cast<QHBoxLayout*>(column->itemAt(i)->layout())) rows << row;
    return rows;
}

// Every item of every row, in order, taken out of the rows.
std::vector<TRowItem> takeRowItems(const QList<QHBoxLayout*>& rows) {
    std::vector<TRowItem> items;
    for (QHBoxLayout* row : rows) {
        while (row->count() > 0) {
            // Read before takeAt, which moves the next item to index 0.
            const int stretch = row->stretch(0);
            items.push_back({row->takeAt(0), stretch});
        }
        // Clears the left alignment an earlier fitControlRows may have set.
        row->setAlignment(Qt::Alignment());
    }
    return items;
}

void putItem(QHBoxLayout* row, const TRowItem& item) {
    row->addItem(item.Item);
    row->setStretch(row->count() - 1, item.Stretch);
}

bool isUnitCaption(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) && w->objectName().endsWith(u"Unit");
}

// Whether a row may start at this item: at a caption, which the boxes after it belong to.
bool startsGroup(QLayoutItem* item) {
    // Spacers, nested layouts and hidden controls open no group; they stay with the item before
    // them, which keeps the order.
    const QWidget* w = item->widget();
    if (!w || w->isHidden()) return false;
    return (qobject_cast<const QLabel*>(w) && !isUnitCaption(w)) || qobject_cast<const QAbstractButton*>(w);
}

bool holdsStretch(QHBoxLayout* row) {
    // Only a spacer that can grow sideways counts; one of fixed width does not push the controls
    // to the left.
    for (int i = 0; i < row->count(); ++i)
        if (row->itemAt(i)->spacerItem() && (row->itemAt(i)->expandingDirections() & Qt::Horizontal)) return true;
    return false;
}

void unwrapCaptionsOf(QWidget* panel) {
    for (QWidget* control : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (isWrappable(control)) unwrapCaption(control);
}

int hintWidth(QWidget* panel) {
    panel->layout()->invalidate();
    return panel->layout()->sizeHint().width();
}

} // namespace

QHBoxLayout* addControlRows(QWidget* panel, const QMargins& margins, int spacing) {
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(margins);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    column->addLayout(row);
    return row;
}

// Tries three layouts in turn: one row with whole captions, one row with captions broken between
// words, then several rows with whole captions. Each attempt first undoes the one before, so the
// result does not depend on the previous width.
int fitControlRows(QWidget* panel, int width) {
    QVBoxLayout* column = rowColumn(panel);
    QList<QHBoxLayout*> rows = column ? rowsOf(column) : QList<QHBoxLayout*>();
    if (rows.isEmpty()) {
        // A panel without such a column of rows is treated as a single row.
        fitCaptionsIntoRow(panel, width);
        return 1;
    }
    // All in the first row, as built.
    std::vector<TRowItem> items = takeRowItems(rows);
    // Rows added by an earlier call stay in the column, empty, and are filled again below when
    // needed.
    for (const TRowItem& item : items) putItem(rows[0], item);
    unwrapCaptionsOf(panel);
    if (hintWidth(panel) <= width) return 1;
    fitCaptionsIntoRow(panel, width, false);
    if (hintWidth(panel) <= width) return 1;

    // Rows of whole captions, each filled with the groups that fit it.
    unwrapCaptionsOf(panel);
    items = takeRowItems(rows);
    const QMargins m = column->contentsMargins();
    const int room = width - m.left() - m.right();
    const int spacing = std::max(0, rows[0]->spacing());
    std::vector<std::vector<TRowItem>> groups;
    for (const TRowItem& item : items) {
        // The first item opens a group even if it is no caption, so groups.back() below has
        // something to return.
        if (groups.empty() || startsGroup(item.Item)) groups.emplace_back();
        groups.back().push_back(item);
    }
    auto groupWidth = [&](const std::vector<TRowItem>& group) {
        int w = 0, shown = 0;
        for (const TRowItem& item : group) {
            if (item.Item->widget() && item.Item->isEmpty()) continue;  // hidden
            w += item.Item->sizeHint().width();
            if (item.Item->widget()) ++shown;
        }
        // Spacing is counted between visible widgets only; spacers add their own width but no gap.
        return w + spacing * std::max(0, shown - 1);
    };
    int rowIndex = 0, used = 0;
    for (const std::vector<TRowItem>& group : groups) {
        const int w = groupWidth(group);
        // With a room of 300 and spacing 6, groups of 140, 120 and 100 go like this: 140 + 6 + 120
        // = 266 fits, 266 + 6 + 100 = 372 does not, so the third starts a new row. A group wider
        // than the room still gets a row to itself, and one with nothing visible never opens a
        // row.
        if (used > 0 && w > 0 && used + spacing + w > room) {
            ++rowIndex;
            used = 0;
        }
        if (rowIndex >= rows.size()) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(rows[0]->contentsMargins());
            row->setSpacing(rows[0]->spacing());
            column->addLayout(row);
            rows << row;
        }
        for (const TRowItem& item : group) putItem(rows[rowIndex], item);
        if (w > 0) used += (used > 0 ? spacing : 0) + w;
    }
    // Rows without a closing stretch keep their controls at the left.
    for (QHBoxLayout* row : rows)
        if (row->count() > 0 && !holdsStretch(row)) row->setAlignment(Qt::AlignLeft);
    // Reached when a single group is wider than the bar; only here may single words be cut short.
    if (hintWidth(panel) > width) fitCaptionsIntoRow(panel, width);
    panel->layout()->invalidate();
    return rowIndex + 1;
}

QBoxLayout* boxHolding(QWidget* panel, QWidget* control) {
    if (!panel || !control) return nullptr;
    // A stack of layouts still to search, starting with the panel's own, which may be null.
    // Layouts inside child widgets are not entered.
    std::vector<QLayout*> open{panel->layout()};
    while (!open.empty()) {
        QLayout* layout = open.back();
        open.pop_back();
        if (!layout) continue;
        // indexOf finds only direct items, so the box returned is the one that holds the control
        // itself, not one around it.
        if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(control) >= 0) return box;
        for (int i = 0; i < layout->count(); ++i)
            if (QLayout* inner = layout->itemAt(i)->layout()) open.push_back(inner);
    }
    return nullptr;
}

// ---- Tab titles that fit -----------------------------------------------------------------------

namespace {

// The tab data of a title fitTabTitles broke: the broken and the whole text.
constexpr int kTabTitleParts = 2;
// A tab bar's own style sheet, before fitTabTitles added to it.
constexpr const char* kTabBarOwnSheetProperty = "tabTitlesOwnSheet";

QString wholeTabTitle(const QTabBar* bar, int i) {
    const QStringList parts = bar->tabData(i).toStringList();
    // The stored whole title counts only while the tab still shows the broken one; a title set
    // since then is taken as it is.
    if (parts.size() == kTabTitleParts && parts[0] == bar->tabText(i)) return parts[1];
    return bar->tabText(i);
}

// The title in two lines as even as its break points allow.
QString titleInTwoLines(const QString& title, const QFontMetrics& fm) {
    const QStringList pieces = breakPieces(title);
    if (pieces.size() < 2) return title;
    const int whole = fm.size(Qt::TextShowMnemonic, title).width();
    QStringList best;
    // At its full width the title takes one line, so the range holds an answer. The search then
    // finds the narrowest width that still needs no more than two lines.
    int low = 1, high = whole;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const QStringList lines = fillLines(pieces, fm, Qt::TextShowMnemonic, mid);
        if (lines.size() <= 2) {
            best = lines;
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return best.isEmpty() ? title : best.join(u'\n');
}

} // namespace

int fitTabTitles(QTabBar* bar, int width) {
    if (!bar) return 0;
    std::vector<int> order;
    for (int i = 0; i < bar->count(); ++i) {
        const QString whole = wholeTabTitle(bar, i);
        bar->setTabText(i, whole);
        // The tab data is used for the broken titles and cleared on each call, so other code
        // cannot keep values there.
        bar->setTabData(i, QVariant());
        QString tip = whole;
        bar->setTabToolTip(i, tip.remove(u'&'));
        order.push_back(i);
    }
    const QFontMetrics fm(bar->font());
    // Sorted while the titles are whole, widest first; equally wide ones keep their tab order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return fm.size(Qt::TextShowMnemonic, bar->tabText(a)).width() >
               fm.size(Qt::TextShowMnemonic, bar->tabText(b)).width();
    });
    // Qt sizes a tab for one line of text: a bar with a broken title gets
    // tabs two lines high through its style sheet (its own rules kept).
    const QVariant ownSheet = bar->property(kTabBarOwnSheetProperty);
    // Saved on the first call only. Later calls go back to this sheet, so the height rule added at
    // the end does not pile up; a sheet meant to last must be set before that first call.
    if (!ownSheet.isValid()) bar->setProperty(kTabBarOwnSheetProperty, bar->styleSheet());
    const QString sheet = bar->property(kTabBarOwnSheetProperty).toString();
    if (bar->styleSheet() != sheet) bar->setStyleSheet(sheet);
    // Measured as drawn: the style sheet's paddings apply once the bar is polished.
    bar->ensurePolished();
    // Broken titles are drawn whole: Qt would measure their two lines as one when eliding.
    bar->setElideMode(Qt::ElideRight);
    bool broke = false;
    for (const int i : order) {
        if (bar->sizeHint().width() <= width) break;
        const QString whole = bar->tabText(i);
        const QString broken = titleInTwoLines(whole, fm);
        // A title without a break point stays whole, and the next widest is tried.
        if (broken == whole) continue;
        bar->setTabText(i, broken);
        bar->setTabData(i, QStringList{broken, whole});
        bar->setElideMode(Qt::ElideNone);
        broke = true;
    }
    // Two lines measuring 34 pixels give tabs a minimum height of 40. The rule is added after the
    // bar's own sheet, and only when a title was broken.
    if (broke)
        bar->setStyleSheet(sheet + QStringLiteral("\nQTabBar::tab { min-height: %1px; }")
                                       .arg(fm.size(Qt::TextShowMnemonic, QStringLiteral("X\nX")).height() + 6));
    return bar->sizeHint().width();
}
