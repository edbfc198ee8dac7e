// Colour choosing for the line-style editor and the colour picker: a vertical
// hue strip (`ColorPicker1`), a quad of saturation (across) and lightness (up)
// for the strip's hue (`ColorQuad1`), and a box that shows the colour they
// make (`ColorBox1`). Setting a colour on the strip sets hue, saturation and
// lightness of its quad, whose change reaches the box and the owner.
#pragma once

#include "platform/TAlphaColor.h"

#include <QWidget>

#include <functional>
#include <optional>

class TColorBox : public QWidget {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);
    TAlphaColor color() const { return FColor; }
    void setColor(TAlphaColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TAlphaColor FColor = 0xFFFFFFFFu;
};

class TColorQuad : public QWidget {
    Q_OBJECT
public:
    explicit TColorQuad(QWidget* parent = nullptr);

    // Hue, saturation and lightness, each 0 … 1.
    double hue() const { return FHue; }
    double sat() const { return FSat; }
    double lum() const { return FLum; }
    void setHue(double hue);
    // With `exact`, color() gives that colour until the user changes the quad,
    // so a colour passed through hue, saturation and lightness keeps its bytes.
    void setHsl(double hue, double sat, double lum, std::optional<TAlphaColor> exact = std::nullopt);
    // The opaque colour of the current hue, saturation and lightness.
    TAlphaColor color() const;

    // The box that shows the quad's colour.
    TColorBox* ColorBox = nullptr;
    // Runs after every change, by the user or by setHue / setHsl.
    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pick(QPointF pos);
    void changed();

    double FHue = 0.0;
    double FSat = 1.0;
    double FLum = 0.5;
    std::optional<TAlphaColor> FExact;
};

class TColorPickerStrip : public QWidget {
    Q_OBJECT
public:
    explicit TColorPickerStrip(QWidget* parent = nullptr);

    double hue() const { return FHue; }
    // Takes the colour's hue and gives the quad its hue, saturation and lightness.
    void setColor(TAlphaColor color);

    TColorQuad* ColorQuad = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void pick(double y);
    double FHue = 0.0;
};
