// The launch overlay.
#include "mainwindow/uLaunchHUD.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

// Twelve spokes, the brightest one turning: the platform's busy indicator.
class TBusyIndicator : public QWidget {
public:
    explicit TBusyIndicator(QWidget* parent) : QWidget(parent) {
        // One spoke every 80 ms makes a full turn in 12 * 80 = 960 ms; update() only queues the
        // repaint.
        FTimer.setInterval(80);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
            FStep = (FStep + 1) % 12;
            update();
        });
    }
    void setRunning(bool running) { running ? FTimer.start() : FTimer.stop(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double r = std::min(width(), height()) / 2.0 - 2.0;
        p.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            // Spokes behind the bright one fade by 18 each: with FStep 3, spoke 3 has age 0 and
            // alpha 255, spoke 2 age 1 and alpha 237, spoke 4 age 11 and alpha 57. Adding 12 keeps
            // the remainder from going negative.
            const int age = (FStep - i + 12) % 12;
            QColor c(255, 255, 255, 255 - age * 18);
            p.setPen(QPen(c, 3.0, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -r * 0.5), QPointF(0, -r));
            p.rotate(30.0);
        }
    }

private:
    QTimer FTimer;
    int FStep = 0;
};

// Covers the whole window, dims it and takes every click.
class TLaunchOverlay : public QWidget {
public:
    explicit TLaunchOverlay(QWidget* window) : QWidget(window), FWindow(window) {
        setObjectName(QStringLiteral("LaunchHUDOverlay"));
        setAttribute(Qt::WA_NoMousePropagation);
        FBox = new QWidget(this);
        FBox->setObjectName(QStringLiteral("LaunchHUDBox"));
        FBox->setFixedSize(340, 120);
        // Mouse events pass through the box and its children to the overlay, whose handlers accept
        // them.
        FBox->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(FBox);
        layout->setContentsMargins(12, 16, 12, 12);
        layout->setSpacing(8);
        Indicator = new TBusyIndicator(FBox);
        Indicator->setFixedHeight(40);
        layout->addWidget(Indicator);
        Text = new QLabel(FBox);
        Text->setObjectName(QStringLiteral("LaunchHUDText"));
        Text->setAlignment(Qt::AlignCenter);
        Text->setWordWrap(true);
        Text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        QFont f = Text->font();
        f.setPixelSize(14);
        Text->setFont(f);
        layout->addWidget(Text, 1);
        // A child widget does not follow its parent's size by itself, so the overlay watches the
        // window's resize events and refits.
        window->installEventFilter(this);
        fit();
    }
    TBusyIndicator* Indicator;
    QLabel* Text;

    void fit() {
        setGeometry(FWindow->rect());
        FBox->move((width() - FBox->width()) / 2, (height() - FBox->height()) / 2);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FWindow && event->type() == QEvent::Resize) fit();
        // False lets the window go on to handle its own resize.
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0, 0, 0, 0x66));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x22, 0x22, 0x22, 0xEE));
        // The box is a plain QWidget, so its background is drawn here; the indicator and the text,
        // being child widgets, paint over it afterwards.
        p.drawRoundedRect(QRectF(FBox->geometry()), 16, 16);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }

private:
    QWidget* FWindow;
    QWidget* FBox;
};

// The overlay is a child of its window and is destroyed with it; the QPointer then turns null, so
// a later Show builds a new one instead of touching freed memory.
QPointer<TLaunchOverlay> gOverlay;
QPointer<QWidget> gWindow;

} // namespace

void TLaunchHUD::Show(QWidget* aWindow, const QString& aMessage) {
    if (!aWindow) return;
    if (!gOverlay || gWindow != aWindow) {
        delete gOverlay.data();
        gOverlay = new TLaunchOverlay(aWindow);
        gWindow = aWindow;
    }
    gOverlay->Text->setText(aMessage);
    gOverlay->fit();
    gOverlay->setVisible(true);
    gOverlay->Indicator->setVisible(true);
    gOverlay->Indicator->setRunning(true);
    gOverlay->raise();
}

void TLaunchHUD::Hide() {
    if (!gOverlay) return;
    gOverlay->Indicator->setRunning(false);
    gOverlay->setVisible(false);
}

// isHidden() reports the overlay's own hidden flag, so this stays true while the window around it
// is itself not visible; isVisible() would turn false then.
bool TLaunchHUD::IsShown() { return gOverlay && !gOverlay->isHidden(); }

QString TLaunchHUD::Message() { return gOverlay ? gOverlay->Text->text() : QString(); }
