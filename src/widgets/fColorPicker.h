// The small colour picker dialog: a colour quad with its hue strip and colour
// box, and the colour's hexadecimal text. No command of the main window opens
// it yet; the leather and thread tools are its users.
#pragma once

#include "platform/TAlphaColor.h"

#include <QDialog>

class QLineEdit;
class TColorBox;
class TColorPickerStrip;
class TColorQuad;

// "Color Picker": quad, hue strip, colour box and the hexadecimal text of the
// colour, with OK and Cancel. Typing into the text changes nothing.
class TfrmColorPicker : public QDialog {
    Q_OBJECT
public:
    explicit TfrmColorPicker(QWidget* parent = nullptr);
    TAlphaColor color() const;
    void setColor(TAlphaColor color);

    TColorQuad* ColorQuad1 = nullptr;
    TColorPickerStrip* ColorPicker1 = nullptr;
    TColorBox* ColorBox1 = nullptr;
    QLineEdit* edColor = nullptr;
};
