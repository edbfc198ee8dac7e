// Number boxes on real widgets: TNumberBox (a spin box that takes arithmetic
// on Return and shows "." whatever the locale), the one in-place expression
// editor TGlobalEdit laid over a clicked box, and the routines that move
// lengths between millimetres and boxes, switch boxes between units and fit
// translated captions into their controls. The arithmetic, the unit tables
// and the fitting rule are the pure code of uUnitLengthFormat and
// MathExpParser; this unit only reads and writes widgets.
#pragma once

#include "settings/uUnitLengthFormat.h"

#include <QDoubleSpinBox>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

#include <QLineEdit>

class TNumberBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent = nullptr);

    // Steps of the arrow keys and buttons (the vertical step) and of dragging
    // (the horizontal step); both convert with the unit.
    float horzIncrement() const { return FHorzIncrement; }
    void setHorzIncrement(float step) { FHorzIncrement = step; }
    float vertIncrement() const { return FVertIncrement; }
    void setVertIncrement(float step);

    // The box's text without prefix and suffix: what the user reads as the number.
    QString numberText() const { return cleanText(); }
    // The text field the user types into.
    QLineEdit* textEdit() const { return lineEdit(); }

    // Replaceable handlers, as the window's event wiring sets them.
    std::function<void(TNumberBox*)> OnClick;       // a click into the text
    std::function<void(TNumberBox*)> OnMouseEnter;
    // Runs first on every key; returns true when it consumed the key.
    std::function<bool(TNumberBox*, QKeyEvent*)> OnKeyDown;
    // Return took the typed value, in the box or in the expression editor over it.
    std::function<void(TNumberBox*)> OnReturn;

    // Evaluates the typed text as arithmetic and takes the result as value.
    // False (and the value unchanged) when the text is no valid expression.
    bool evaluateExpression();

    // A length box shows a rounding of the millimetres it was given (2.5 mm
    // as 0.0984 in). The box remembers them with the value it shows now, in
    // inches or not, so that a value the user did not edit reads back as the
    // very millimetres it was given. Nothing is remembered when the shown
    // value is no rounding of them (the box's range cut it off).
    void rememberLengthMm(double aMm, bool aIsInch);
    // Those millimetres while the box (its typed text, while it has the
    // focus) still shows the remembered value in the same unit; none otherwise.
    std::optional<double> rememberedLengthMm(bool aIsInch) const;

    // Accepts arithmetic while it is typed (as intermediate text).
    QValidator::State validate(QString& input, int& pos) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    float FHorzIncrement = 1.0f;
    float FVertIncrement = 1.0f;
    std::optional<double> FLengthMm;
    double FLengthShown = 0.0;
    bool FLengthInInches = false;
};

// The single in-place expression editor: a click on a registered box lays a
// text field over it; Return or leaving the field evaluates the typed
// arithmetic into the box, Escape discards it.
class TGlobalEdit : public QObject {
    Q_OBJECT
public:
    static TGlobalEdit& instance();

    // Lays a new overlay over the box and returns it.
    QLineEdit* setNumberBox(TNumberBox* box);
    void OnExit(QLineEdit* sender);
    // True when the key was consumed.
    bool OnKeyDown(QLineEdit* sender, QKeyEvent* event);
    void OnMouseLeave(QLineEdit* sender);
    void NumberBoxOnClick(TNumberBox* sender);

    // The current overlay, none while idle.
    QLineEdit* edit() const { return FEdit; }
    TNumberBox* numberBox() const { return FNumberBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TGlobalEdit(QObject* parent) : QObject(parent) {}
    void loseFocus(QLineEdit* edit);

    QPointer<TNumberBox> FNumberBox;
    QPointer<QLineEdit> FEdit;
    bool FInOnExit = false;
};

// Gives every box of the list the expression editor as its click handler.
void installExpressionEdit(const QList<TNumberBox*>& boxes);
// Converts every box into the settings' unit; call only when the unit changes.
void switchNumberBoxUnits(const QList<TNumberBox*>& boxes, const TLengthFormatSettings& settings);
// Shows a millimetre length in the box in the settings' unit.
void setLengthValue(TNumberBox* box, const TLengthFormatSettings& settings, double mm);
// The box's length in millimetres (its typed text while it has the focus).
double readLengthMm(const TNumberBox* box, bool isInch);
// The box's hint: its length in both units.
void setDualUnitText(TNumberBox* box, const TLengthFormatSettings& settings);

// Whether the widget shows a text of its own (labels, buttons, check boxes,
// radio buttons, group boxes).
bool isTextControl(const QWidget* control);
QString controlText(const QWidget* control);
void setControlText(QWidget* control, const QString& text);

// Widget properties read by fitTextToControl: "fitAligned" marks a control
// that spans its parent (its font is fitted instead of its width), "Tag" caps
// how far its font may grow.
inline constexpr const char* kFitAlignedProperty = "fitAligned";
inline constexpr const char* kTagProperty = "Tag";
// The pixel size a fitted control's font had before its first fit.
inline constexpr const char* kFitDesignSizeProperty = "fitDesignPixelSize";

// Fits a translated caption into its control: shrinks or grows the font of a
// control that spans its parent, or widens any other fixed-width control to
// its text. Controls that size themselves to their text (those a layout sizes
// by their hint, group boxes) and word-wrapping ones are left alone. Throws
// std::runtime_error "Control does not support text" for a control without text.
void fitTextToControl(QWidget* control);
