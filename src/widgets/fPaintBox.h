// A paint box: a plain widget whose painting and input are handled by its
// owner through replaceable handlers, as the canvas, the two rulers, the 40
// palette boxes and the example box of the line-style editor need. Events
// without a handler do what a QWidget does.
#pragma once

#include <QWidget>

#include <functional>

class QGestureEvent;
class QNativeGestureEvent;

class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    std::function<void(TPaintBox*, QPainter&)> OnPaint;
    std::function<void(TPaintBox*, QMouseEvent*)> OnMouseDown;
    std::function<void(TPaintBox*, QMouseEvent*)> OnMouseMove;
    std::function<void(TPaintBox*, QMouseEvent*)> OnMouseUp;
    std::function<void(TPaintBox*, QMouseEvent*)> OnDblClick;
    // Returns true when it took the event.
    std::function<bool(TPaintBox*, QWheelEvent*)> OnMouseWheel;
    std::function<bool(TPaintBox*, QGestureEvent*)> OnGesture;
    std::function<bool(TPaintBox*, QNativeGestureEvent*)> OnNativeGesture;
    std::function<bool(TPaintBox*, QKeyEvent*)> OnKeyDown;
    std::function<void(TPaintBox*)> OnResize;

    // The object the box shows (a palette entry for the palette boxes).
    void* TagObject = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
};
