// Windows and dialogs on small screens: the main window's first size and the
// size and place of every dialog are fitted into the available geometry of
// the screen they open on (what panels and docks leave free), so that no part
// of them starts off-screen on a 1024 x 600 netbook. The geometry rule is
// pure; the fitter applies it to every window as it is shown.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// What a window manager's title bar adds above a window's client area,
// allowed for while the real frame is not known yet (side borders are thin
// or none, and a window manager keeps a window on the screen by them).
inline const QMargins kFrameAllowance(0, 32, 0, 0);

// The client geometry of a window that would like `wanted` and needs at least
// `minimum`, on a screen whose available area is `available`, with a frame
// of `frame`: the wanted size cut to what the area holds, the whole frame
// inside the area where the minimum allows it, centred on `centre` (the
// area's centre when null) and moved inwards where it would stick out.
QRect fittedWindowGeometry(QSize wanted, QSize minimum, const QRect& available, const QMargins& frame,
                           QPoint centre = QPoint());

// Fits a window (not yet shown, or shown) into its screen's available area,
// or into `available` where given (a screen the window is to open on). A
// dialog whose least size that area cannot hold gets its contents in a
// scroll area first.
void fitWindowToScreen(QWidget* window, QSize wanted);
void fitWindowToScreen(QWidget* window, QSize wanted, const QRect& available);

// Fits every dialog and tool window into its screen as it is shown; install
// on the application. Leaves the main window (`except`) alone.
class TScreenFitter : public QObject {
public:
    explicit TScreenFitter(QWidget* except, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FExcept;
};
