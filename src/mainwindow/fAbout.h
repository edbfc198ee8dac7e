// The about box: the product's picture, its version and links to the
// maker's web site and profiles. Borderless, shown beside the main window
// without blocking it; created on first use and kept.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    // Where the three links lead, and how an address is opened.
    QString FShortMessageURL;
    QString FPhotoURL;
    QString FWebsiteURL;
    std::function<void(const QString&)> OnOpenURL;

    void Button1Click();
    void lblTwitterClick();
    void lblYouTubeClick();
    void lblWebsiteClick();

    QLabel* imgLogo;
    QLabel* lblVersion;
    QLabel* lblTwitter;
    QLabel* lblYouTube;
    QLabel* lblWebsite;
    QPushButton* Button1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
