/*
 * Hands a widget's paint, mouse, wheel, key, resize and gesture events to the std::function
 * handlers its owner has set, and falls back to QWidget where a handler is empty. Paint and mouse
 * handlers replace the base handling outright. Wheel, key and gesture handlers return a bool, and
 * false sends the event on to QWidget as if there were no handler. A resize goes to the base first
 * and to the handler afterwards.
 */
#include "widgets/fPaintBox.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted by the handler.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void TPaintBox::paintEvent(QPaintEvent* event) {
    if (!OnPaint) {
        QWidget::paintEvent(event);
        return;
    }
    // The painter ends with this function, so the handler must not keep the reference.
    QPainter painter(this);
    OnPaint(this, painter);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown)
        OnMouseDown(this, event);
    else
        QWidget::mousePressEvent(event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove)
        OnMouseMove(this, event);
    else
        QWidget::mouseMoveEvent(event);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp)
        OnMouseUp(this, event);
    else
        QWidget::mouseReleaseEvent(event);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (OnDblClick)
        OnDblClick(this, event);
    else
        QWidget::mouseDoubleClickEvent(event);
}

void TPaintBox::wheelEvent(QWheelEvent* event) {
    if (OnMouseWheel && OnMouseWheel(this, event)) {
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

void TPaintBox::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown && OnKeyDown(this, event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TPaintBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (OnResize) OnResize(this);
}

bool TPaintBox::event(QEvent* event) {
    // Events not taken here must reach QWidget::event, which dispatches to the specific overrides
    // above.
    if (event->type() == QEvent::Gesture && OnGesture) {
        if (OnGesture(this, static_cast<QGestureEvent*>(event))) return true;
    } else if (event->type() == QEvent::NativeGesture && OnNativeGesture) {
        if (OnNativeGesture(this, static_cast<QNativeGestureEvent*>(event))) return true;
    }
    return QWidget::event(event);
}
