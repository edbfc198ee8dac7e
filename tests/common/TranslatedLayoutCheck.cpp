#include "common/TranslatedLayoutCheck.h"

#include "texts/uMultiLang.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QScrollBar>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

namespace layoutcheck {

namespace {

// Captions that are the same in every language and need no key.
const QSet<QString> kSameInEveryLanguage = {"Korvel", "mm", "in", "dpi", "言語(Language)", "X (Twitter)"};

// Controls whose captions are data, not words of the program: font and thread
// names, the version, a web address, the preview's measured values, and the
// iron kinds, which carry their Japanese and English names together.
const QSet<QString> kDataCaptions = {"cmbFontList",  "cmbFontNames",         "lblVersion",  "lblWebsite",
                                     "lblActiveDPI", "cmbStitchingHoleType", "rowText",     "cmbThreadSeries",
                                     "lblRGB",       "lblInvRGB"};

// Windows whose words are fixed: the dye simulator speaks Japanese only, and
// the documents viewer is titled in the language of the document it shows
// (Japanese or English).
const QStringList kFixedWordWindows = {"frmDyeSimulator", "frmDocuments[title]", "frmSTLExportOptions: lblStatus",
                                       "TThreadPickerForm: QComboBox"};

// Only unit words, numbers and signs: a value, not a caption.
bool isValue(const QString& text) {
    static const QRegularExpression units(QStringLiteral("\\b(mm|in|cm|dpi|px|pt)\\b"));
    QString rest = text;
    rest.remove(units);
    int letters = 0;
    for (QChar c : rest)
        if (c.isLetter()) ++letters;
    return letters <= 1;
}

// A caption ends in "…" and carries its whole text as tooltip: shortened on purpose.
bool elidedWithTooltip(const QWidget* w, const QString& text) {
    return text.endsWith(QChar(0x2026)) && !w->toolTip().isEmpty();
}

QString placeOf(const QWidget* w, const QWidget* root, const QString& panel) {
    QStringList parts;
    for (const QWidget* p = w; p && p != root; p = p->parentWidget())
        parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    return panel + QStringLiteral(": ") + parts.join(u'/');
}

bool hasLetter(const QString& text) {
    for (QChar c : text)
        if (c.isLetter()) return true;
    return false;
}

// The part of w's rectangle (in w's coordinates) that the panels around it
// leave in sight, and the first panel that cuts it.
QRect sightOf(const QWidget* w, const QWidget* root, QString* cutBy) {
    QRect sight = w->rect();
    QPoint offset;  // w's origin in the coordinates of p
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        offset += p->pos();
        const QWidget* parent = p->parentWidget();
        if (!parent) break;
        const QRect inParent = sight.translated(offset);
        // What a scroll area cuts off above or below can be scrolled into
        // sight; what it cuts off on the right, a reader of the page never
        // sees (the pages scroll up and down): the right edge is measured
        // against the visible viewport.
        if (parent->objectName() == u"qt_scrollarea_viewport") {
            QRect band = parent->rect();
            band.setTop(std::min(band.top(), inParent.top()));
            band.setBottom(std::max(band.bottom(), inParent.bottom()));
            const QRect kept = inParent & band;
            if (kept != inParent && cutBy && cutBy->isEmpty()) *cutBy = QStringLiteral("the visible viewport");
            sight = kept.translated(-offset);
            break;
        }
        const QRect kept = inParent & parent->rect();
        if (kept != inParent && cutBy && cutBy->isEmpty())
            *cutBy = parent->objectName().isEmpty() ? QString::fromLatin1(parent->metaObject()->className())
                                                     : parent->objectName();
        sight = kept.translated(-offset);
    }
    return sight;
}

struct TNeed {
    QString Text;
    QSize Text2D;   // the text's size
    QRect Room;     // where the widget draws it, in its own coordinates
};

QSize plainTextSize(const QFont& font, const QString& text, int flags = 0) {
    return QFontMetrics(font).size(flags, text);
}

std::optional<TNeed> needOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || l->pixmap().isNull() == false) return std::nullopt;
        QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const int indent = l->indent() > 0 ? l->indent() : 0;
        room.adjust(indent, 0, -indent, 0);
        QSize size;
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (rich) {
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(l->text());
            if (l->wordWrap()) doc.setTextWidth(room.width());
            size = QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
        } else if (l->wordWrap()) {
            size = QFontMetrics(l->font())
                       .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, l->text())
                       .size();
        } else {
            size = plainTextSize(l->font(), l->text());
        }
        return TNeed{l->text(), size, room};
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return std::nullopt;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        QRect room;
        if (qobject_cast<QCheckBox*>(b))
            room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
        else if (qobject_cast<QRadioButton*>(b))
            room = b->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, b);
        else if (qobject_cast<QPushButton*>(b))
            room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        else
            room = b->rect().adjusted(3, 2, -3, -2);
        if (!b->icon().isNull() && !(qobject_cast<QToolButton*>(b) &&
                                     static_cast<QToolButton*>(b)->toolButtonStyle() == Qt::ToolButtonTextOnly))
            room.setLeft(room.left() + b->iconSize().width() + 4);
        return TNeed{b->text(), plainTextSize(b->font(), b->text(), Qt::TextShowMnemonic), room};
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty()) return std::nullopt;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        // The label's rectangle is as wide as the title; it must stay inside the box.
        return TNeed{g->title(), label.size(), label.intersected(g->rect())};
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->currentText().isEmpty() || c->isEditable()) return std::nullopt;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.currentText = c->currentText();
        const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        return TNeed{c->currentText(), plainTextSize(c->font(), c->currentText()), field};
    }
    return std::nullopt;
}

// The captions a widget shows, tooltips included (a user reads them on hover).
QList<std::pair<QString, QString>> captionsOf(QWidget* w) {
    QList<std::pair<QString, QString>> out;
    auto add = [&](const QString& suffix, const QString& text) {
        if (hasLetter(text)) out.append({suffix, text});
    };
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const bool rich = l->textFormat() == Qt::RichText ||
                          (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        if (rich) {
            QTextDocument doc;
            doc.setHtml(l->text());
            add(QString(), doc.toPlainText());
        } else {
            add(QString(), l->text());
        }
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        add(QString(), b->text());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        add(QString(), g->title());
    } else if (auto* t = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < t->count(); ++i) add(QStringLiteral("[tab %1]").arg(i), t->tabText(i));
    } else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable() && c->objectName() != u"cmbFontNames") {
        add(QStringLiteral("[current]"), c->currentText());
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        add(QStringLiteral("[placeholder]"), e->placeholderText());
    }
    add(QStringLiteral("[tooltip]"), w->toolTip());
    return out;
}

// `scope` and its children that show in its window (not those of dialogs it owns).
QList<QWidget*> shownWidgets(QWidget* scope) {
    QList<QWidget*> shown;
    QList<QWidget*> widgets = scope->findChildren<QWidget*>();
    widgets.prepend(scope);
    for (QWidget* w : widgets)
        if (w->isVisible() && w->window() == scope->window()) shown.append(w);
    return shown;
}

} // namespace

void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString comparable(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        if (c == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        if (c.isSpace()) continue;
        out += c;
    }
    return out;
}

QList<TLayoutProblem> fitProblems(QWidget* scope, const QString& panel) {
    QList<TLayoutProblem> problems;
    QWidget* root = scope->window();
    for (QWidget* w : shownWidgets(scope)) {
        QString cutBy;
        const QRect sight = sightOf(w, root, &cutBy);
        // Controls without a caption of their own (number boxes, lists,
        // sliders, text fields, picture buttons) are in sight whole, too.
        const QWidget* parent = w->parentWidget();
        const bool inner =
            parent && (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent));
        const auto* button = qobject_cast<QAbstractButton*>(w);
        const bool control = qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSlider*>(w) ||
                             (button && button->text().isEmpty());
        if (!inner && control && !qobject_cast<QScrollBar*>(w) && w->width() > 0 && w->height() > 0 &&
            !sight.contains(w->rect()))
            problems.append(
                {placeOf(w, root, panel), w->objectName(), QStringLiteral("out of sight, cut off by ") + cutBy});
        if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            const int space = tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i)) continue;
                const QString text = tabs->tabText(i);
                const QRect r = tabs->tabRect(i);
                const QSize textSize = QFontMetrics(tabs->font()).size(Qt::TextShowMnemonic, text);
                const int need = textSize.width() + space / 2;
                if (!sight.contains(r))
                    problems.append({placeOf(w, root, panel) + QStringLiteral("[tab %1]").arg(i), text,
                                     QStringLiteral("out of sight")});
                // A title cut short with "…" is cut, tooltip or not: a tab is read at a glance.
                else if (r.width() < need)
                    problems.append({placeOf(w, root, panel) + QStringLiteral("[tab %1]").arg(i), text,
                                     QStringLiteral("wider than its tab (%1 > %2)").arg(need).arg(r.width())});
                else if (r.height() < textSize.height() + 2)
                    problems.append({placeOf(w, root, panel) + QStringLiteral("[tab %1]").arg(i), text,
                                     QStringLiteral("taller than its tab (%1 > %2)")
                                         .arg(textSize.height() + 2)
                                         .arg(r.height())});
            }
            continue;
        }
        const std::optional<TNeed> need = needOf(w);
        if (!need) continue;
        const QString where = placeOf(w, root, panel);
        if (elidedWithTooltip(w, need->Text) && need->Text2D.width() <= need->Room.width()) continue;
        // One pixel of slack for rounding between the layout and the measure.
        if (need->Text2D.width() > need->Room.width() + 1) {
            problems.append({where, need->Text,
                             QStringLiteral("wider than its widget (%1 > %2)")
                                 .arg(need->Text2D.width())
                                 .arg(need->Room.width())});
            continue;
        }
        if (need->Text2D.height() > need->Room.height() + 2) {
            problems.append({where, need->Text,
                             QStringLiteral("taller than its widget (%1 > %2)")
                                 .arg(need->Text2D.height())
                                 .arg(need->Room.height())});
            continue;
        }
        // The room the text takes, left-aligned at worst, must be in sight.
        const QRect used(need->Room.topLeft(), QSize(need->Text2D.width(), std::min(need->Text2D.height(),
                                                                                   need->Room.height())));
        if (!sight.contains(used.adjusted(0, 2, 0, -2)))
            problems.append({where, need->Text, QStringLiteral("cut off by ") + cutBy});
    }
    return problems;
}

QList<TCaption> shownCaptions(QWidget* scope, const QString& panel) {
    QList<TCaption> captions;
    QWidget* root = scope->window();
    for (QWidget* w : shownWidgets(scope)) {
        for (const auto& [suffix, text] : captionsOf(w)) {
            const bool elided = text.endsWith(QChar(0x2026)) && !w->toolTip().isEmpty();
            captions.append({placeOf(w, root, panel) + suffix, elided ? w->toolTip() : text});
        }
    }
    return captions;
}

void compareWithEnglish(const QString& lang, const QList<TCaption>& captions, const TMultiLang& table) {
    const TIndividualLang english = table.languageTable(QStringLiteral("en"));
    const TIndividualLang own = table.languageTable(lang);
    QMultiHash<QString, QString> keysOfEnglish;  // comparable English text -> keys
    for (auto it = english.cbegin(); it != english.cend(); ++it) keysOfEnglish.insert(comparable(it.value()), it.key());
    // Texts with placeholders match any value in their place.
    QList<std::pair<QRegularExpression, QString>> patterns;
    static const QRegularExpression placeholder(QStringLiteral("%(\\.[0-9])?[dsf]"));
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const QString text = comparable(it.value());
        if (!text.contains(placeholder)) continue;
        QStringList pieces = text.split(placeholder);
        for (QString& piece : pieces) piece = QRegularExpression::escape(piece);
        patterns.append({QRegularExpression(QStringLiteral("^") + pieces.join(QStringLiteral(".+")) + QStringLiteral("$")),
                         it.key()});
    }
    QSet<QString> reported;
    for (const TCaption& c : captions) {
        QString text = comparable(c.Text);
        // An action's tooltip is its caption without the closing dots.
        if (c.Where.endsWith(u"[tooltip]") && !text.endsWith(u'.') && keysOfEnglish.contains(text + QStringLiteral("...")))
            text += QStringLiteral("...");
        if (kSameInEveryLanguage.contains(c.Text.trimmed()) || reported.contains(c.Where) || isValue(c.Text)) continue;
        const QString name = c.Where.section(u'/', -1).section(u'[', 0, 0).section(u' ', -1);
        if (kDataCaptions.contains(name)) continue;
        if (std::any_of(kFixedWordWindows.cbegin(), kFixedWordWindows.cend(),
                        [&](const QString& w) { return c.Where.startsWith(w); }))
            continue;
        QList<QString> keys = keysOfEnglish.values(text);
        if (keys.isEmpty())
            for (const auto& [pattern, key] : patterns)
                if (pattern.match(text).hasMatch()) keys.append(key);
        if (lang == u"en") {
            if (keys.isEmpty()) {
                reported.insert(c.Where);
                ADD_FAILURE() << "en: " << c.Where.toStdString() << " \"" << c.Text.toStdString()
                              << "\" is the text of no key";
            }
            continue;
        }
        if (keys.isEmpty()) continue;
        // Still English: fine where some key of that text has no own text here,
        // or the translator kept the English word.
        bool english_allowed = false;
        for (const QString& key : keys)
            if (!own.contains(key) || comparable(own.value(key)) == text) english_allowed = true;
        if (!english_allowed) {
            reported.insert(c.Where);
            ADD_FAILURE() << lang.toStdString() << ": " << c.Where.toStdString() << " \"" << c.Text.toStdString()
                          << "\" stays English (key " << keys.first().toStdString() << ")";
        }
    }
}

} // namespace layoutcheck
