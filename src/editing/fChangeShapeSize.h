// The size dialog: one page at a time for the length of lines, the angle
// between two joined lines, the diameter of circles, or the sweep and radius
// of arcs. Its number boxes take arithmetic and its length boxes follow the
// length unit; Return in a box takes the typed value and closes with OK,
// Escape closes with Cancel. The main window's size and angle commands fill
// it, show it modally and read it back.
#pragma once

#include "settings/uUnitLengthFormat.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TKV_Options;
class TNumberBox;

class TfrmChangeShapeSize : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChangeShapeSize(QWidget* parent = nullptr);

    enum TPage { pgLineLength, pgLineAngle, pgEllipse, pgArc };
    void showPage(TPage aPage);
    TPage currentPage() const;

    // Keeps the options, gives the boxes the expression editor and converts
    // the length boxes when the unit changed since the last use.
    void setUnitMode(const TKV_Options& aOptions);
    // Lays the expression editor over the box, ready for typing (once the
    // dialog is on screen when it is not yet).
    void openExpressionEditor(TNumberBox* aBox);
    // Ends an expression edit still open over one of the boxes, taking what
    // was typed (an OK button click ends it the same way).
    void finishExpressionEdit();

    // The dialog's keys, also those of its boxes: Escape closes with Cancel;
    // Return takes the typed text of the box it came from (when not empty)
    // and closes with OK. True when the key was used.
    bool FormKeyDown(QObject* aSource, QKeyEvent* aEvent);
    void nbLineLengthMouseEnter(TNumberBox* aBox);

    // Shows a typed text that is no arithmetic; the dialog stays open with
    // its values. Replaceable for tests.
    std::function<void(const QString& aText)> OnExpressionError;

    const TKV_Options* FOptions = nullptr;
    TUnitMode FCurrentUnitMode = umMM;

    QStackedWidget* TabControl1 = nullptr;
    QLabel* chkLineLength = nullptr;
    TNumberBox* nbLineLength = nullptr;
    QLabel* lblLineLengthUnit = nullptr;
    QLabel* lblLineAngle = nullptr;
    TNumberBox* nbLineAngle = nullptr;
    QLabel* chkEllipseXlen = nullptr;
    TNumberBox* nbEllipseXlen = nullptr;
    QLabel* lblEllipseXlenUnit = nullptr;
    QLabel* lblMandala_rotation = nullptr;
    TNumberBox* nbArcAngle = nullptr;
    QLabel* lblTextRadius = nullptr;
    TNumberBox* nbArcRadius = nullptr;
    QLabel* lblArcRadiusUnit = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QList<TNumberBox*> allBoxes() const;
    QList<TNumberBox*> lengthBoxes() const;
    bool takeTypedText(TNumberBox* aBox, const QString& aText);
    QPointer<TNumberBox> FPendingEditorBox;
};
