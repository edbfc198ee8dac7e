// The about box.
#include "mainwindow/fAbout.h"
#include "widgets/fFormParts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A piece of tan leather with a stitched border and the product's name: the
// picture of the box, drawn so that it needs no image file.
QPixmap logoPicture(int w, int h, qreal dpr) {
    // The pixmap is sized in device pixels while the drawing below keeps logical ones: 400 x 250
    // at a ratio of 1.5 gives 600 x 375 pixels, still painted as 400 x 250.
    QPixmap pm(QSize(w, h) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap starts with undefined contents; clearing it also lets the dialog show through
    // outside the rounded corners.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF piece(8, 8, w - 16, h - 16);
    QLinearGradient tan(piece.topLeft(), piece.bottomRight());
    tan.setColorAt(0.0, QColor(0xC8, 0x8A, 0x4E));
    tan.setColorAt(1.0, QColor(0x8E, 0x55, 0x2B));
    p.setPen(QPen(QColor(0x5C, 0x33, 0x17), 2));
    p.setBrush(tan);
    p.drawRoundedRect(piece, 22, 22);
    // The stitching: slanted holes along an inset line, as a pricking iron leaves them.
    QPen stitch(QColor(0xF4, 0xE6, 0xCF), 2.2, Qt::CustomDashLine, Qt::RoundCap);
    // Dash lengths count in pen widths: 3.0 x 2.2 is a dash of 6.6 and 2.2 x 2.2 a gap of 4.84.
    // The round caps add 1.1 at each end, leaving about 2.6 visibly open.
    stitch.setDashPattern({3.0, 2.2});
    p.setPen(stitch);
    // Without this the inner rectangle would be filled with the gradient brush again.
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(piece.adjusted(12, 12, -12, -12), 14, 14);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(58);
    f.setBold(true);
    f.setItalic(true);
    p.setFont(f);
    // The shadow goes first, shifted by 3 and translucent, so that the light lettering covers it.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(piece.translated(3, 3), Qt::AlignCenter, QStringLiteral("Korvel"));
    p.setPen(QColor(0xFF, 0xF8, 0xEC));
    p.drawText(piece, Qt::AlignCenter, QStringLiteral("Korvel"));
    QFont small = f;
    small.setPixelSize(14);
    small.setBold(false);
    small.setItalic(false);
    p.setFont(small);
    p.setPen(QColor(0xFF, 0xF0, 0xDC, 220));
    // Lifting the bottom edge by 30 puts the caption above the stitching, which is inset by only
    // 12.
    p.drawText(piece.adjusted(0, 0, 0, -30), Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("Pattern CAD for leather goods"));
    return pm;
}

// Only looks like a link: the text holds no address, and clicks are picked up by the dialog's
// eventFilter.
QLabel* linkLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color: #14B8A6; text-decoration: underline;"));
    return l;
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(440, 500);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(20, 20, 20, 20);
    l->setSpacing(10);

    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    // The width of 400 is the fixed 440 less the two margins of 20. The picture is rendered once,
    // at the pixel ratio the dialog has during construction.
    imgLogo->setPixmap(logoPicture(400, 250, devicePixelRatioF()));
    imgLogo->setAlignment(Qt::AlignCenter);
    imgLogo->setCursor(Qt::PointingHandCursor);
    l->addWidget(imgLogo);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    QFont vf = lblVersion->font();
    vf.setPixelSize(18);
    vf.setBold(true);
    lblVersion->setFont(vf);
    l->addWidget(lblVersion);
    l->addSpacing(6);

    lblWebsite = linkLabel(this, "lblWebsite", QStringLiteral("Website"));
    lblTwitter = linkLabel(this, "lblTwitter", QStringLiteral("X (Twitter)"));
    lblYouTube = linkLabel(this, "lblYouTube", QStringLiteral("Photos"));
    // QLabel has no clicked signal, so the dialog watches the labels' mouse events itself.
    for (QLabel* link : {lblWebsite, lblTwitter, lblYouTube}) {
        link->installEventFilter(this);
        l->addWidget(link);
    }
    imgLogo->installEventFilter(this);
    l->addStretch(1);

    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setProperty(kTextKeyProperty, QStringLiteral("commonOK"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumSize(100, 30);
    Button1->setDefault(true);
    bar->addWidget(Button1);
    bar->addStretch(1);
    l->addLayout(bar);
    connect(Button1, &QPushButton::clicked, this, &TfrmAbout::Button1Click);
}

void TfrmAbout::Button1Click() { close(); }

void TfrmAbout::lblTwitterClick() {
    // Calling an empty std::function throws, so a click does nothing until OnOpenURL has been set.
    // The address is read at the click and may be assigned after construction.
    if (OnOpenURL) OnOpenURL(FShortMessageURL);
}

void TfrmAbout::lblYouTubeClick() {
    if (OnOpenURL) OnOpenURL(FPhotoURL);
}

void TfrmAbout::lblWebsiteClick() {
    if (OnOpenURL) OnOpenURL(FWebsiteURL);
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        // The picture shares the action of lblTwitter. Returning true here ends the event's
        // handling, so the label does not see the release.
        if (watched == lblTwitter || watched == imgLogo) {
            lblTwitterClick();
            return true;
        }
        if (watched == lblYouTube) {
            lblYouTubeClick();
            return true;
        }
        if (watched == lblWebsite) {
            lblWebsiteClick();
            return true;
        }
    }
    // Other events have to go on to the base class, or the watched labels would stop working
    // normally.
    return QDialog::eventFilter(watched, event);
}

void TfrmAbout::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Borderless: a thin edge keeps the box apart from what lies behind it.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    // An outline one pixel wide reaches one pixel beyond its rectangle's size, so 440 x 500 is
    // drawn as 439 x 499 to keep the right and bottom edges inside.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
