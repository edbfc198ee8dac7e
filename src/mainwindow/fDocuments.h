// The documents dialog: the release notes and the licence agreement in
// Japanese and English, and the page about supporting the maker. The window
// chooses what it shows (showReadMe, showLicense, showDonation) and shows it
// modally; at a first start OK accepts the agreement and Cancel declines it.
#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
struct TDocumentsView;

class TfrmDocuments : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDocuments(QWidget* parent = nullptr);

    void showReadMe(const QString& aLangID);
    void showLicense(const QString& aLangID, bool aNeedAgreement);
    void showDonation(const QString& aLangID);

    // The support page's addresses (http or https) and how they are opened.
    QString FDonationURL;
    QString FGiftURL;
    std::function<void(const QString&)> OnOpenURL;

    // The language the dialog was opened for.
    QString FLangID;

    QTabWidget* tabDocuments;
    QWidget* tabReadMe_ja;
    QWidget* tabReadMe_en;
    QWidget* tabLicense_ja;
    QWidget* tabLicense_en;
    QWidget* tabDonation;
    QPlainTextEdit* memoReadMe_ja;
    QPlainTextEdit* memoReadMe_en;
    QPlainTextEdit* memoLicense_ja;
    QPlainTextEdit* memoLicense_en;

    // The support page.
    QLabel* lblDC_Donation;
    QPushButton* btnDONATION_Online;
    QFrame* pnlGift;
    QPushButton* btnDONATION_Gift;
    QTabWidget* TabControl_Donation;
    QWidget* tabDONATION_Default;
    QWidget* tabDONATION_Online;
    QWidget* tabDONATION_Gift;
    QLabel* lblDONATION_HowTo;
    QLabel* lblDonateOnline;
    QLabel* lblDescriptionDonateOnline;
    QPushButton* btnOpenDonationPage;
    QLabel* lblGift;
    QLabel* lblGiftDescription;
    QPushButton* btnOpenGiftPage;

    QPushButton* btnRM_OK;
    QPushButton* btnRM_Cancel;

private:
    void applyView(const TDocumentsView& aView);
    QPlainTextEdit* makeMemo(QWidget* page, const char* name, const QString& text);
};
