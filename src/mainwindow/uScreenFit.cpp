#include "mainwindow/uScreenFit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

QRect fittedWindowGeometry(QSize wanted, QSize minimum, const QRect& available, const QMargins& frame, QPoint centre) {
    const QSize room(std::max(0, available.width() - frame.left() - frame.right()),
                     std::max(0, available.height() - frame.top() - frame.bottom()));
    const QSize size = wanted.boundedTo(room).expandedTo(minimum);
    const QPoint middle = centre.isNull() ? available.center() : centre;
    QRect r(QPoint(0, 0), size);
    r.moveCenter(middle);
    // The frame inside the area: first from the right and bottom, then from
    // the left and top, so that a window larger than the area keeps its title
    // bar and its left edge on the screen.
    const QRect outer = r.marginsAdded(frame);
    int dx = 0, dy = 0;
    if (outer.right() > available.right()) dx = available.right() - outer.right();
    if (outer.bottom() > available.bottom()) dy = available.bottom() - outer.bottom();
    if (outer.left() + dx < available.left()) dx = available.left() - outer.left();
    if (outer.top() + dy < available.top()) dy = available.top() - outer.top();
    return r.translated(dx, dy);
}

namespace {

QMargins frameOf(const QWidget* window) {
    // Known once a window manager has framed it; allowed for before.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QMargins m(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    const bool known = window->isVisible() && (m.left() > 0 || m.top() > 0);
    return known ? m : kFrameAllowance;
}

QScreen* screenOf(const QWidget* window) {
    if (const QWidget* parent = window->parentWidget())
        if (QScreen* s = parent->screen()) return s;
    if (QScreen* s = window->screen()) return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

void fitWindowToScreen(QWidget* window, QSize wanted) {
    if (!window) return;
    if (const QScreen* screen = screenOf(window)) fitWindowToScreen(window, wanted, screen->availableGeometry());
}

namespace {

// Marks a dialog whose contents were put into a scroll area.
constexpr const char* kScrollsProperty = "screenFitScrolls";

// A dialog whose least size the screen cannot hold gets its contents in a
// scroll area (once), so that each of its controls can be brought into sight
// on a small screen instead of lying beyond its edge.
void scrollWhenTooLarge(QWidget* window, QSize room) {
    QLayout* layout = window->layout();
    if (!layout || !qobject_cast<QDialog*>(window) || window->property(kScrollsProperty).toBool()) return;
    const QSize least = layout->totalMinimumSize().expandedTo(window->minimumSize());
    if (least.width() <= room.width() && least.height() <= room.height()) return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("screenFitContent"));
    // Moves the layout with every widget in it.
    content->setLayout(layout);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("screenFitScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // The least size the old layout gave the dialog no longer holds.
    window->setMinimumSize(0, 0);
    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    window->setProperty(kScrollsProperty, true);
}

} // namespace

void fitWindowToScreen(QWidget* window, QSize wanted, const QRect& available) {
    if (!window) return;
    scrollWhenTooLarge(window, available.size().shrunkBy(frameOf(window)));
    // A dialog opens over its parent's middle, as Qt places it.
    QPoint centre;
    if (const QWidget* parent = window->parentWidget(); parent && parent->isVisible())
        centre = parent->window()->geometry().center();
    // The size Qt will not go below: the window's own minimum and its layout's.
    QSize minimum = window->minimumSize();
    if (const QLayout* layout = window->layout()) minimum = minimum.expandedTo(layout->totalMinimumSize());
    const QRect r = fittedWindowGeometry(wanted, minimum, available, frameOf(window), centre);
    if (window->size() != r.size()) window->resize(r.size());
    if (window->pos() != r.topLeft()) window->move(r.topLeft());
}

TScreenFitter::TScreenFitter(QWidget* except, QObject* parent) : QObject(parent), FExcept(except) {}

bool TScreenFitter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Only windows of their own (dialogs, tool windows), once per showing.
        if (w->isWindow() && w != FExcept && (qobject_cast<QDialog*>(w) || w->windowType() == Qt::Tool))
            fitWindowToScreen(w, w->size());
    }
    return QObject::eventFilter(watched, event);
}
