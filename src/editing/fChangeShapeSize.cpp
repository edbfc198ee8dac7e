// The size dialog (see the header).
#include "editing/fChangeShapeSize.h"

#include "settings/MathExpParser.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "settings/uOptions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Decimals and range go in before the value, because a QDoubleSpinBox rounds a value to its
// decimals and clamps it to its range at the moment it is set. With Qt's default maximum of 99.99,
// a larger start value would be cut if it were set first.
TNumberBox* numberBox(const char* name, double min, double max, int decimals, double value) {
    auto* b = named(new TNumberBox, name);
    b->setDecimals(decimals);
    b->setRange(min, max);
    b->setValue(value);
    b->setMinimumWidth(110);
    return b;
}

// One page: a caption, a box and its unit word in a row.
QWidget* page(const char* name, QLabel* caption, TNumberBox* box, QLabel* unit) {
    auto* p = named(new QWidget, name);
    auto* l = new QGridLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->setHorizontalSpacing(8);
    l->addWidget(caption, 0, 0);
    l->addWidget(box, 0, 1);
    l->addWidget(unit, 0, 2);
    // The empty fourth column takes the spare width, so caption, box and unit stay packed to the
    // left.
    l->setColumnStretch(3, 1);
    return p;
}

// The arc page: sweep and radius.
QWidget* arcPage(QLabel* angleCaption, TNumberBox* angle, QLabel* radiusCaption, TNumberBox* radius, QLabel* unit) {
    auto* p = named(new QWidget, "arc");
    auto* l = new QGridLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->setHorizontalSpacing(8);
    l->addWidget(angleCaption, 0, 0);
    l->addWidget(angle, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("\u00B0")), 0, 2);
    l->addWidget(radiusCaption, 1, 0);
    l->addWidget(radius, 1, 1);
    l->addWidget(unit, 1, 2);
    l->setColumnStretch(3, 1);
    return p;
}

QLabel* label(const char* name, const char* text) { return named(new QLabel(QString::fromUtf8(text)), name); }

} // namespace

TfrmChangeShapeSize::TfrmChangeShapeSize(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmChangeShapeSize"));
    setWindowTitle(QStringLiteral("Edit shape size"));
    setModal(true);

    chkLineLength = label("chkLineLength", "Length:");
    nbLineLength = numberBox("nbLineLength", 0.01, 100000, 2, 10);
    lblLineLengthUnit = label("lblLineLengthUnit", "mm");
    lblLineAngle = label("lblLineAngle", "Set Angle:");
    nbLineAngle = numberBox("nbLineAngle", -360, 360, 3, 45);
    chkEllipseXlen = label("chkEllipseXlen", "Diameter:");
    nbEllipseXlen = numberBox("nbEllipseXlen", 0.1, 1000, 2, 10);
    lblEllipseXlenUnit = label("lblEllipseXlenUnit", "mm");
    lblMandala_rotation = label("lblMandala_rotation", "Angle:");
    nbArcAngle = numberBox("nbArcAngle", -360, 360, 3, 45);
    lblTextRadius = label("lblTextRadius", "Radius:");
    nbArcRadius = numberBox("nbArcRadius", 0.01, 100000, 2, 10);
    lblArcRadiusUnit = label("lblArcRadiusUnit", "mm");

    // The order of the four addWidget calls is a contract: showPage and currentPage cast between
    // TPage and the stack's index, so a page moved here must move in the enum too.
    TabControl1 = named(new QStackedWidget, "TabControl1");
    TabControl1->addWidget(page("LineLength", chkLineLength, nbLineLength, lblLineLengthUnit));
    TabControl1->addWidget(page("LineAngle", lblLineAngle, nbLineAngle, new QLabel(QStringLiteral("\u00B0"))));
    TabControl1->addWidget(page("ellipse", chkEllipseXlen, nbEllipseXlen, lblEllipseXlenUnit));
    TabControl1->addWidget(arcPage(lblMandala_rotation, nbArcAngle, lblTextRadius, nbArcRadius, lblArcRadiusUnit));

    // "commonOK" and "btnCancel" are the text table's keys of the two captions.
    btnOK = named(new QPushButton(QStringLiteral("OK")), "commonOK");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    btnOK->setDefault(true);
    // An expression editor still open in the dialog is finished before accept() closes it.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        finishExpressionEdit();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 12);
    outer->setSpacing(14);
    outer->addWidget(TabControl1);
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    for (TNumberBox* box : allBoxes())
        box->OnKeyDown = [this](TNumberBox* b, QKeyEvent* e) { return FormKeyDown(b, e); };
    // Hovering and every change of text run the same handler, so the dual unit text also follows a
    // value that changes while the pointer rests on the box.
    for (TNumberBox* box : lengthBoxes()) {
        box->OnMouseEnter = [this](TNumberBox* b) { nbLineLengthMouseEnter(b); };
        connect(box, &QDoubleSpinBox::textChanged, this, [this, box] { nbLineLengthMouseEnter(box); });
    }
    OnExpressionError = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
}

QList<TNumberBox*> TfrmChangeShapeSize::allBoxes() const {
    return {nbLineLength, nbLineAngle, nbEllipseXlen, nbArcAngle, nbArcRadius};
}

// The two angle boxes are left out, since a switch of length units must not touch degrees.
QList<TNumberBox*> TfrmChangeShapeSize::lengthBoxes() const { return {nbLineLength, nbEllipseXlen, nbArcRadius}; }

void TfrmChangeShapeSize::showPage(TPage aPage) {
    TabControl1->setCurrentIndex(static_cast<int>(aPage));
    // The dialog fits the page shown, not the largest one (its layout keeps
    // the dialog at its size hint).
    for (int i = 0; i < TabControl1->count(); ++i) {
        // A stacked layout takes the largest hint of its pages but counts an Ignored page as zero.
        // With index 1 shown, page 1 is Preferred and 0, 2 and 3 add nothing to the size.
        const QSizePolicy::Policy p = i == aPage ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        TabControl1->widget(i)->setSizePolicy(p, p);
    }
    // Drops the cached size hint so that the fixed-size layout measures the new page.
    if (layout()) layout()->invalidate();
}

TfrmChangeShapeSize::TPage TfrmChangeShapeSize::currentPage() const {
    return static_cast<TPage>(TabControl1->currentIndex());
}

void TfrmChangeShapeSize::setUnitMode(const TKV_Options& aOptions) {
    // Only the address is kept, and later hovers and text changes read through it, so the options
    // must outlive their use by this dialog.
    FOptions = &aOptions;
    installExpressionEdit(allBoxes());
    // The same editor, with this dialog listening to its keys first.
    for (TNumberBox* box : allBoxes()) box->OnClick = [this](TNumberBox* b) { openExpressionEditor(b); };
    // FCurrentUnitMode remembers the mode the boxes were last switched to, so a repeated call with
    // the same mode does not run the switch again.
    if (FCurrentUnitMode != aOptions.FUnitMode) {
        FCurrentUnitMode = aOptions.FUnitMode;
        switchNumberBoxUnits(lengthBoxes(), aOptions.FLengthFormatSettings);
    }
}

void TfrmChangeShapeSize::openExpressionEditor(TNumberBox* aBox) {
    finishExpressionEdit();
    // The editor takes the box's place on screen: before the dialog is shown
    // and laid out that place is not known yet.
    if (!isVisible()) {
        // Only one box is remembered: of several requests before the dialog is shown, the last one
        // wins. showEvent picks it up.
        FPendingEditorBox = aBox;
        return;
    }
    FPendingEditorBox = nullptr;
    TGlobalEdit::instance().NumberBoxOnClick(aBox);
    // Qt runs the filter installed last first, and installing it again moves it back to that
    // place, so the dialog sees each key before filters added earlier.
    if (QLineEdit* overlay = TGlobalEdit::instance().edit()) overlay->installEventFilter(this);
}

void TfrmChangeShapeSize::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The zero timer fires once control is back in the event loop, after the show has been
    // processed. The dialog may have been hidden again by then, hence the second check of
    // isVisible().
    QTimer::singleShot(0, this, [this] {
        if (FPendingEditorBox && isVisible()) openExpressionEditor(FPendingEditorBox);
    });
}

void TfrmChangeShapeSize::hideEvent(QHideEvent* event) {
    // A request not yet carried out ends with this showing, otherwise the editor would open by
    // itself the next time.
    FPendingEditorBox = nullptr;
    QDialog::hideEvent(event);
}

void TfrmChangeShapeSize::finishExpressionEdit() {
    QLineEdit* overlay = TGlobalEdit::instance().edit();
    // The editor is one shared instance, so it is finished only when it sits inside this dialog;
    // one open in another window is left alone.
    if (overlay && isAncestorOf(overlay)) TGlobalEdit::instance().OnExit(overlay);
}

// Returns false when the parser throws, with the box's value unchanged and the message passed to
// OnExpressionError. A parsed number still goes through the box's range: with the limits set in
// the constructor, 2000 typed for the diameter becomes 1000.
bool TfrmChangeShapeSize::takeTypedText(TNumberBox* aBox, const QString& aText) {
    try {
        aBox->setValue(TExpressionParser('.', 2).ParseExpressionToFloat(aText.trimmed().toStdString()));
        return true;
    } catch (const std::exception& e) {
        if (OnExpressionError) OnExpressionError(QString::fromUtf8(e.what()));
        return false;
    }
}

// Shared by the boxes, the expression editor and the dialog itself; true means the key was used
// up. Escape rejects, Return and Enter take the text and accept, and other keys are left to the
// caller. When the dialog is the source there is no box, so Enter accepts at once.
bool TfrmChangeShapeSize::FormKeyDown(QObject* aSource, QKeyEvent* aEvent) {
    auto* overlay = qobject_cast<QLineEdit*>(aSource);
    // A line edit other than the current shared editor counts as no editor, so its text is not
    // taken.
    if (overlay && overlay != TGlobalEdit::instance().edit()) overlay = nullptr;
    if (aEvent->key() == Qt::Key_Escape) {
        // The typed text is dropped with the dialog.
        if (overlay) overlay->setProperty(kTagProperty, 1);
        reject();
        return true;
    }
    if (aEvent->key() != Qt::Key_Return && aEvent->key() != Qt::Key_Enter) return false;
    TNumberBox* box = overlay ? TGlobalEdit::instance().numberBox() : qobject_cast<TNumberBox*>(aSource);
    const QString text = overlay ? overlay->text() : (box ? box->numberText() : QString());
    // Empty text skips the parser and accepts the value the box already has. Text that fails to
    // parse keeps the dialog open, and the key still counts as handled so that nothing else acts
    // on it.
    if (box && !text.trimmed().isEmpty() && !takeTypedText(box, text)) return true;
    if (overlay) overlay->setProperty(kTagProperty, 1);  // taken already
    accept();
    return true;
}

void TfrmChangeShapeSize::nbLineLengthMouseEnter(TNumberBox* aBox) {
    // Does nothing until setUnitMode has supplied the options.
    if (FOptions) setDualUnitText(aBox, FOptions->FLengthFormatSettings);
}

bool TfrmChangeShapeSize::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the key from the watched editor, so Enter and Escape act on the dialog
    // instead.
    if (event->type() == QEvent::KeyPress && FormKeyDown(watched, static_cast<QKeyEvent*>(event))) return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmChangeShapeSize::keyPressEvent(QKeyEvent* event) {
    // Tried before QDialog's own handling, which would click the default button on Enter.
    if (FormKeyDown(this, event)) return;
    QDialog::keyPressEvent(event);
}
