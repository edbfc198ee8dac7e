#include "widgets/fNumberBox.h"

#include "settings/MathExpParser.h"
#include "platform/NumberText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>
#include <stdexcept>

// ---------------------------------------------------------------- TNumberBox

TNumberBox::TNumberBox(QWidget* parent) : QDoubleSpinBox(parent) {
    // Every number on screen uses "." whatever the user's locale.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(c);
    setKeyboardTracking(false);
    setAccelerated(true);
    lineEdit()->installEventFilter(this);
}

void TNumberBox::setVertIncrement(float step) {
    FVertIncrement = step;
    setSingleStep(step);
}

bool TNumberBox::evaluateExpression() {
    const auto v = tryParseExpression(cleanText().toStdString());
    if (!v) return false;
    setValue(*v);
    return true;
}

void TNumberBox::rememberLengthMm(double aMm, bool aIsInch) {
    FLengthMm.reset();
    if (!std::isfinite(aMm)) return;
    // Half a step of the last decimal shown, in millimetres, with room for the
    // binary rounding of the two conversions.
    const double halfStep = 0.5 * std::pow(10.0, -decimals()) * (aIsInch ? kMmPerInch : 1.0);
    const double shownMm = aIsInch ? inchToMm(value()) : value();
    if (std::fabs(shownMm - aMm) > halfStep * (1.0 + 1e-9) + 1e-12) return;
    FLengthMm = aMm;
    FLengthShown = value();
    FLengthInInches = aIsInch;
}

std::optional<double> TNumberBox::rememberedLengthMm(bool aIsInch) const {
    if (!FLengthMm || aIsInch != FLengthInInches) return std::nullopt;
    double shown = value();
    // A focused box may hold typed text that it has not taken over yet.
    if (hasFocus())
        if (const auto typed = numtext::parseDouble(cleanText().toStdString()); typed && std::isfinite(*typed))
            shown = *typed;
    if (shown != FLengthShown) return std::nullopt;
    return FLengthMm;
}

QValidator::State TNumberBox::validate(QString& input, int& pos) const {
    const QValidator::State state = QDoubleSpinBox::validate(input, pos);
    if (state != QValidator::Invalid) return state;
    // Arithmetic may be typed; Return evaluates it.
    QString body = input;
    if (!prefix().isEmpty() && body.startsWith(prefix())) body.remove(0, prefix().size());
    if (!suffix().isEmpty() && body.endsWith(suffix())) body.chop(suffix().size());
    body = body.trimmed();
    for (const QChar ch : body)
        if (!isExpressionEditChar(ch.unicode())) return QValidator::Invalid;
    return QValidator::Intermediate;
}

void TNumberBox::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown && OnKeyDown(this, event)) return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (evaluateExpression()) selectAll();
        QDoubleSpinBox::keyPressEvent(event);
        // Return finishes the number; it must not also press a dialog's default button.
        event->accept();
        if (OnReturn) OnReturn(this);
        return;
    }
    QDoubleSpinBox::keyPressEvent(event);
}

void TNumberBox::enterEvent(QEnterEvent* event) {
    if (OnMouseEnter) OnMouseEnter(this);
    QDoubleSpinBox::enterEvent(event);
}

bool TNumberBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && OnClick && isEnabled()) {
        // The handler may lay an overlay over the box; let the release finish first.
        QPointer<TNumberBox> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->OnClick) self->OnClick(self);
        });
    }
    return QDoubleSpinBox::eventFilter(watched, event);
}

// --------------------------------------------------------------- TGlobalEdit

TGlobalEdit& TGlobalEdit::instance() {
    // Lives as long as the application object, which frees it.
    static QPointer<TGlobalEdit> editor;
    if (!editor) editor = new TGlobalEdit(QCoreApplication::instance());
    return *editor;
}

QLineEdit* TGlobalEdit::setNumberBox(TNumberBox* box) {
    FNumberBox = box;
    auto* edit = new QLineEdit(box->parentWidget());
    edit->setObjectName(QStringLiteral("globalEditOverlay"));
    edit->setGeometry(box->geometry());
    edit->setText(box->numberText());
    edit->setAlignment(box->alignment());
    edit->setFont(box->font());
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.+\\-/*]*")), edit));
    edit->setProperty(kTagProperty, 0);  // 1 marks a cancelled edit
    edit->installEventFilter(this);
    edit->show();
    edit->raise();
    FEdit = edit;
    return edit;
}

void TGlobalEdit::loseFocus(QLineEdit* edit) {
    // Without the focus (a window that is not active) there is no focus-out to wait for.
    if (edit->hasFocus())
        edit->clearFocus();
    else
        OnExit(edit);
}

bool TGlobalEdit::OnKeyDown(QLineEdit* sender, QKeyEvent* event) {
    if (!FEdit) return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        if (FNumberBox) FEdit->setText(FNumberBox->numberText());
        FEdit->setProperty(kTagProperty, 1);
        loseFocus(sender);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        sender->setProperty("returned", true);
        loseFocus(sender);
        return true;
    default:
        return false;
    }
}

void TGlobalEdit::OnExit(QLineEdit* sender) {
    if (FInOnExit || !sender || sender->property("exited").toBool()) return;
    FInOnExit = true;
    sender->setProperty("exited", true);
    if (sender->property(kTagProperty).toInt() == 0) {
        const auto v = tryParseExpression(sender->text().toStdString());
        if (v && FNumberBox) {
            FNumberBox->setValue(*v);
            FNumberBox->show();
            if (sender->property("returned").toBool() && FNumberBox->OnReturn) FNumberBox->OnReturn(FNumberBox);
        }
    }
    sender->hide();
    if (sender == FEdit) FEdit = nullptr;
    // Never freed inside its own exit handler.
    sender->deleteLater();
    FInOnExit = false;
}

void TGlobalEdit::OnMouseLeave(QLineEdit* sender) {
    if (FEdit && FEdit->property(kTagProperty).toInt() == 0) loseFocus(sender);
}

void TGlobalEdit::NumberBoxOnClick(TNumberBox* sender) {
    setNumberBox(sender);
    QTimer::singleShot(0, this, [this] {
        if (FEdit) {
            FEdit->setFocus(Qt::MouseFocusReason);
            FEdit->selectAll();
        }
    });
}

bool TGlobalEdit::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit) {
        if (event->type() == QEvent::FocusOut) {
            OnExit(edit);
        } else if (event->type() == QEvent::KeyPress) {
            if (OnKeyDown(edit, static_cast<QKeyEvent*>(event))) return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ----------------------------------------------------------------- routines

void installExpressionEdit(const QList<TNumberBox*>& boxes) {
    for (TNumberBox* box : boxes)
        if (box) box->OnClick = [](TNumberBox* b) { TGlobalEdit::instance().NumberBoxOnClick(b); };
}

namespace {

// While a box shows inches it keeps the range, steps and decimals it had in
// millimetres, with the inch ones they became: back in millimetres it gets
// its own again (a step of 2 mm would come back from 1/8 in as 3 mm), unless
// its code gave it another range, step or decimals meanwhile.
constexpr const char* kMillimetreStateProperty = "korvelMillimetreState";

QVariantList boxState(const TNumberBox* box) {
    return {box->minimum(), box->maximum(), double(box->horzIncrement()), double(box->vertIncrement()),
            box->decimals()};
}

} // namespace

void switchNumberBoxUnits(const QList<TNumberBox*>& boxes, const TLengthFormatSettings& settings) {
    const bool toInch = settings.UnitMode == umIN;
    for (TNumberBox* box : boxes) {
        if (!box) continue;
        // The length the box holds before the switch, exact when it was given one.
        const bool fromInch = !toInch;
        const double mm = box->rememberedLengthMm(fromInch).value_or(fromInch ? inchToMm(box->value()) : box->value());
        const TNumberBoxState before{fromInch ? mmToInch(mm) : mm, box->minimum(), box->maximum(), box->decimals(),
                                     box->horzIncrement(), box->vertIncrement()};
        const QVariantList millimetreState = boxState(box);
        TNumberBoxState after = switchNumberBoxUnit(before, settings);
        // Millimetres as they were, not through inches and back.
        if (!toInch) after.Value = mm;
        const QVariantList saved = box->property(kMillimetreStateProperty).toList();
        if (!toInch && saved.size() == 10 && saved.mid(5) == boxState(box)) {
            after.Min = saved[0].toDouble();
            after.Max = saved[1].toDouble();
            after.HorzIncrement = saved[2].toFloat();
            after.VertIncrement = saved[3].toFloat();
            after.DecimalDigits = saved[4].toInt();
        }
        // The length stays what it was, so nothing listening to the box has
        // anything to learn; the steps in between (the value still in the old
        // unit under the new range) must not reach it.
        const QSignalBlocker quiet(box);
        box->setUpdatesEnabled(false);
        box->setDecimals(after.DecimalDigits);
        box->setRange(after.Min, after.Max);
        box->setValue(after.Value);
        box->setHorzIncrement(after.HorzIncrement);
        box->setVertIncrement(after.VertIncrement);
        box->setUpdatesEnabled(true);
        box->setProperty(kMillimetreStateProperty, toInch ? millimetreState + boxState(box) : QVariant());
        box->rememberLengthMm(mm, toInch);
    }
}

void setLengthValue(TNumberBox* box, const TLengthFormatSettings& settings, double mm) {
    if (!box) return;
    const TLengthBoxValue v = lengthBoxValue(mm, settings);
    if (box->decimals() != v.DecimalDigits) box->setDecimals(v.DecimalDigits);
    box->setValue(v.Value);
    box->rememberLengthMm(mm, settings.UnitMode == umIN);
}

double readLengthMm(const TNumberBox* box, bool isInch) {
    if (const std::optional<double> mm = box->rememberedLengthMm(isInch)) return *mm;
    return readLengthMm(box->numberText().toStdString(), box->hasFocus(), box->value(), isInch);
}

void setDualUnitText(TNumberBox* box, const TLengthFormatSettings& settings) {
    const double mm = readLengthMm(box, settings.UnitMode == umIN);
    box->setToolTip(QString::fromStdString(dualUnitText(mm, settings)));
}

// ---------------------------------------------------------- text of controls

bool isTextControl(const QWidget* control) {
    return qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control) ||
           qobject_cast<const QGroupBox*>(control);
}

QString controlText(const QWidget* control) {
    if (auto* l = qobject_cast<const QLabel*>(control)) return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(control)) return g->title();
    return {};
}

void setControlText(QWidget* control, const QString& text) {
    if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control))
        g->setTitle(text);
}

void fitTextToControl(QWidget* control) {
    if (!control) return;
    if (qobject_cast<QGroupBox*>(control)) return;
    if (!isTextControl(control)) throw std::runtime_error("Control does not support text");
    if (auto* l = qobject_cast<QLabel*>(control); l && l->wordWrap()) return;
    // A control that a layout sizes by its hint already fits its text.
    const bool fixedWidth = control->minimumWidth() == control->maximumWidth();
    if (!fixedWidth) return;

    const QString text = controlText(control);
    const int flags = Qt::TextSingleLine | (qobject_cast<QAbstractButton*>(control) ? Qt::TextShowMnemonic : 0);
    auto measure = [&](int pixelSize) {
        QFont f = control->font();
        f.setPixelSize(pixelSize);
        return QFontMetrics(f).size(flags, text);
    };
    const double roomW = 0.8 * control->width();
    const double roomH = 0.8 * control->height();
    auto fits = [&](int s) {
        const QSize sz = measure(s);
        return sz.width() <= roomW && sz.height() <= roomH;
    };
    const int size = QFontInfo(control->font()).pixelSize();
    if (control->property(kFitAlignedProperty).toBool()) {
        // Fitted from the size the control was made with, not from the last
        // fit: a caption that shrank for a longer translation gets its own
        // size back with its own text, whatever languages came between.
        QVariant design = control->property(kFitDesignSizeProperty);
        if (!design.isValid()) {
            design = size;
            control->setProperty(kFitDesignSizeProperty, design);
        }
        const int s = fittedFontSize(design.toInt(), control->property(kTagProperty).toInt(), fits);
        if (s != size) {
            QFont f = control->font();
            f.setPixelSize(s);
            control->setFont(f);
        }
    } else {
        control->setFixedWidth(static_cast<int>(std::lround(measure(size).width() + 0.5)) + 25);
    }
}
