/*
 * Draws the three colour widgets and turns mouse positions into hue, saturation and lightness. The
 * strip pushes into the quad, and the quad pushes its colour into the box and then notifies its
 * owner; nothing flows back, so a pick in the quad leaves the strip alone. The links between them
 * are plain pointers that may be null. Painting and picking use the same scale, so the colour
 * under the cursor is the one chosen.
 */
#include "widgets/fColorQuad.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TColorBox::TColorBox(QWidget* parent) : QWidget(parent) { setMinimumSize(24, 24); }

void TColorBox::setColor(TAlphaColor color) {
    if (color == FColor) return;
    FColor = color;
    update();
}

void TColorBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(FColor));
    p.setPen(QColor(128, 128, 128));
    // A one-pixel outline reaches one pixel past its rectangle on the right and bottom, so the
    // rectangle is shrunk to keep those edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- Quad ---------------------------------------------------------------------------

TColorQuad::TColorQuad(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 120);
    setCursor(Qt::CrossCursor);
}

TAlphaColor TColorQuad::color() const {
    if (FExact) return *FExact;
    return QColor::fromHslF(float(FHue), float(FSat), float(FLum)).rgba();
}

void TColorQuad::setHue(double hue) {
    FHue = std::clamp(hue, 0.0, 1.0);
    // A remembered exact colour would otherwise win in color() and hide the new hue.
    FExact.reset();
    changed();
}

void TColorQuad::setHsl(double hue, double sat, double lum, std::optional<TAlphaColor> exact) {
    FExact = exact;
    FHue = std::clamp(hue, 0.0, 1.0);
    FSat = std::clamp(sat, 0.0, 1.0);
    FLum = std::clamp(lum, 0.0, 1.0);
    changed();
}

void TColorQuad::changed() {
    // The box comes first because an OnChange handler may read the colour from it.
    if (ColorBox) ColorBox->setColor(color());
    update();
    if (OnChange) OnChange();
}

void TColorQuad::pick(QPointF pos) {
    // Dividing by width - 1 lets the last pixel reach 1.0: at 150 wide, x = 149 gives 1. The max
    // avoids division by zero, and the clamps below hold drags that leave the widget.
    const double w = std::max(1, width() - 1);
    const double h = std::max(1, height() - 1);
    FSat = std::clamp(pos.x() / w, 0.0, 1.0);
    FLum = std::clamp(1.0 - pos.y() / h, 0.0, 1.0);
    FExact.reset();
    changed();
}

void TColorQuad::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pick(event->position());
}

void TColorQuad::mouseMoveEvent(QMouseEvent* event) {
    // Move events report no single button, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton) pick(event->position());
}

void TColorQuad::paintEvent(QPaintEvent*) {
    const int w = std::max(1, width());
    const int h = std::max(1, height());
    // RGB32 stores each pixel as one QRgb, which lets the rows be written directly.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float lum = 1.0f - float(y) / float(std::max(1, h - 1));
        for (int x = 0; x < w; ++x)
            line[x] = QColor::fromHslF(float(FHue), float(x) / float(std::max(1, w - 1)), lum).rgb();
    }
    QPainter p(this);
    p.drawImage(0, 0, image);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The inverse of pick: in a 150 by 150 quad, saturation 1 and lightness 1 put the ring at
    // (149, 0).
    const QPointF at(FSat * (w - 1), (1.0 - FLum) * (h - 1));
    p.setPen(QPen(FLum > 0.5 ? Qt::black : Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, 5.0, 5.0);
}

// ---- Hue strip ------------------------------------------------------------------------

TColorPickerStrip::TColorPickerStrip(QWidget* parent) : QWidget(parent) {
    setMinimumSize(18, 120);
    setMaximumWidth(24);
    setCursor(Qt::PointingHandCursor);
}

void TColorPickerStrip::setColor(TAlphaColor color) {
    const QColor c = QColor::fromRgba(color).toHsl();
    float h = 0, s = 0, l = 0;
    c.getHslF(&h, &s, &l);
    FHue = h < 0 ? 0.0 : h;  // grey has no hue
    update();
    // The opaque original goes along because conversion to HSL and back may shift a byte;
    // 0x80336699 is passed as 0xFF336699.
    if (ColorQuad) ColorQuad->setHsl(FHue, s, l, 0xFF000000u | (color & 0x00FFFFFFu));
}

void TColorPickerStrip::pick(double y) {
    FHue = std::clamp(y / std::max(1, height() - 1), 0.0, 1.0);
    update();
    // Only the hue is sent, so the quad keeps its saturation and lightness.
    if (ColorQuad) ColorQuad->setHue(FHue);
}

void TColorPickerStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pick(event->position().y());
}

void TColorPickerStrip::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) pick(event->position().y());
}

void TColorPickerStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int h = std::max(1, height());
    for (int y = 0; y < h; ++y) {
        p.setPen(QColor::fromHslF(float(y) / float(std::max(1, h - 1)), 1.0f, 0.5f));
        p.drawLine(0, y, width() - 1, y);
    }
    // Hue 0.5 at height 150 gives row 74; the black frame then runs from 72 to 76 around the white
    // line.
    const int marker = int(FHue * (h - 1));
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(0, marker, width() - 1, marker);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(0, marker - 2, width() - 1, 4);
}
