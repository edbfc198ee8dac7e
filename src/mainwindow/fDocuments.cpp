// The documents dialog.
#include "mainwindow/fDocuments.h"
#include "widgets/fFormParts.h"

#include "mainwindow/uDocumentTexts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLabel* wrappedLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The name serves as tab label and as object name. applyView finds a page by the object name, so
// renaming a page here means changing the PageName of the view that asks for it.
QWidget* page(QTabWidget* tabs, const char* name) {
    auto* w = new QWidget(tabs);
    w->setObjectName(QString::fromLatin1(name));
    tabs->addTab(w, QString::fromLatin1(name));
    return w;
}

// An address that opens in the browser when clicked, shown as a link.
QPushButton* linkButton(QWidget* parent, const char* name) {
    // Starts without text; the address is filled in when the matching choice button is clicked.
    auto* b = button(parent, name, QString());
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #14B8A6; text-decoration: underline; border: none; "
                                    "padding: 2px 0px; text-align: left; }"));
    return b;
}

// A heading line above a page's text.
void makeHeading(QLabel* label) {
    // Changes a copy of the label's own font, so family and other attributes are kept.
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(16);
    label->setFont(f);
}

} // namespace

TfrmDocuments::TfrmDocuments(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDocuments"));
    setFixedSize(768, 608);
    setWindowTitle(QStringLiteral("Release Notes"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    tabDocuments = new QTabWidget(this);
    tabDocuments->setObjectName(QStringLiteral("tabDocuments"));
    // The pages are switched only in code.
    tabDocuments->tabBar()->hide();
    tabDocuments->setDocumentMode(true);
    outer->addWidget(tabDocuments, 1);

    // The pages must exist before makeMemo gives each of the text pages its layout and editor.
    tabReadMe_ja = page(tabDocuments, "tabReadMe_ja");
    tabReadMe_en = page(tabDocuments, "tabReadMe_en");
    tabLicense_ja = page(tabDocuments, "tabLicense_ja");
    tabLicense_en = page(tabDocuments, "tabLicense_en");
    tabDonation = page(tabDocuments, "tabDonation");
    // Both languages are loaded once, during construction; showing a document later only switches
    // the page.
    memoReadMe_ja = makeMemo(tabReadMe_ja, "memoReadMe_ja", documentText(TDocumentKind::ReadMe, QStringLiteral("ja")));
    memoReadMe_en = makeMemo(tabReadMe_en, "memoReadMe_en", documentText(TDocumentKind::ReadMe, QStringLiteral("en")));
    memoLicense_ja =
        makeMemo(tabLicense_ja, "memoLicense_ja", documentText(TDocumentKind::License, QStringLiteral("ja")));
    memoLicense_en =
        makeMemo(tabLicense_en, "memoLicense_en", documentText(TDocumentKind::License, QStringLiteral("en")));

    // The support page: why, then a button per way of giving, each opening an inner page.
    auto* d = new QVBoxLayout(tabDonation);
    d->setContentsMargins(24, 24, 24, 12);
    d->setSpacing(16);
    lblDC_Donation = wrappedLabel(
        tabDonation, "lblDC_Donation",
        QStringLiteral("Your donations will help the author to continue the development of this Korvel project. "
                       "Currently the following methods are available for donation. Even a small donation once a "
                       "year will help. I really appreciate your help."));
    QFont big = lblDC_Donation->font();
    big.setPixelSize(15);
    lblDC_Donation->setFont(big);
    d->addWidget(lblDC_Donation);

    auto* choices = new QHBoxLayout;
    choices->setSpacing(12);
    btnDONATION_Online = button(tabDonation, "btnDONATION_Online", QStringLiteral("Donate Online"));
    btnDONATION_Online->setMinimumSize(180, 36);
    choices->addWidget(btnDONATION_Online);
    // The frame holds just the gift button, so showDonation can take the whole choice out of the
    // row by hiding one widget.
    pnlGift = new QFrame(tabDonation);
    pnlGift->setObjectName(QStringLiteral("pnlGift"));
    auto* giftLayout = new QHBoxLayout(pnlGift);
    giftLayout->setContentsMargins(0, 0, 0, 0);
    btnDONATION_Gift = button(pnlGift, "btnDONATION_Gift", QStringLiteral("Amazon Gift"));
    btnDONATION_Gift->setMinimumSize(180, 36);
    // Carries the key of the lblGift heading instead of one of its own, so button and heading are
    // given the same words.
    btnDONATION_Gift->setProperty(kTextKeyProperty, QStringLiteral("lblGift"));
    giftLayout->addWidget(btnDONATION_Gift);
    choices->addWidget(pnlGift);
    choices->addStretch(1);
    d->addLayout(choices);

    // A second page stack inside the support page. The text and choice buttons above it stay in
    // view while only this lower part changes.
    TabControl_Donation = new QTabWidget(tabDonation);
    TabControl_Donation->setObjectName(QStringLiteral("TabControl_Donation"));
    TabControl_Donation->tabBar()->hide();
    TabControl_Donation->setDocumentMode(true);
    d->addWidget(TabControl_Donation, 1);

    tabDONATION_Default = page(TabControl_Donation, "tabDONATION_Default");
    auto* dd = new QVBoxLayout(tabDONATION_Default);
    lblDONATION_HowTo =
        wrappedLabel(tabDONATION_Default, "lblDONATION_HowTo", QStringLiteral("Please select from the above options."));
    dd->addWidget(lblDONATION_HowTo);
    dd->addStretch(1);

    tabDONATION_Online = page(TabControl_Donation, "tabDONATION_Online");
    auto* dol = new QVBoxLayout(tabDONATION_Online);
    dol->setSpacing(10);
    lblDonateOnline = wrappedLabel(tabDONATION_Online, "lblDonateOnline", QStringLiteral("Donate Online:"));
    makeHeading(lblDonateOnline);
    dol->addWidget(lblDonateOnline);
    lblDescriptionDonateOnline = wrappedLabel(tabDONATION_Online, "lblDescriptionDonateOnline",
                                              QStringLiteral("To donate online, please use the following link:"));
    dol->addWidget(lblDescriptionDonateOnline);
    btnOpenDonationPage = linkButton(tabDONATION_Online, "btnOpenDonationPage");
    // Left alignment keeps the button at its natural width; otherwise it would stretch over the
    // row and the empty space beside the address would be clickable too.
    dol->addWidget(btnOpenDonationPage, 0, Qt::AlignLeft);
    dol->addStretch(1);

    tabDONATION_Gift = page(TabControl_Donation, "tabDONATION_Gift");
    auto* dg = new QVBoxLayout(tabDONATION_Gift);
    dg->setSpacing(10);
    lblGift = wrappedLabel(tabDONATION_Gift, "lblGift", QStringLiteral("Amazon Gift"));
    makeHeading(lblGift);
    dg->addWidget(lblGift);
    // Offered in the Japanese interface only, so its text is Japanese.
    lblGiftDescription = wrappedLabel(tabDONATION_Gift, "lblGiftDescription",
                                      QStringLiteral("ギフト券での寄付の方法は、次のページをご覧ください。"));
    dg->addWidget(lblGiftDescription);
    btnOpenGiftPage = linkButton(tabDONATION_Gift, "btnOpenGiftPage");
    dg->addWidget(btnOpenGiftPage, 0, Qt::AlignLeft);
    dg->addStretch(1);

    // FDonationURL is read at the click, not here, because the constructor does not set it and the
    // owner can assign it afterwards. The text is set before the page appears, so the link is
    // never shown blank for an address that is known.
    connect(btnDONATION_Online, &QPushButton::clicked, this, [this] {
        btnOpenDonationPage->setText(FDonationURL);
        TabControl_Donation->setCurrentWidget(tabDONATION_Online);
    });
    connect(btnDONATION_Gift, &QPushButton::clicked, this, [this] {
        btnOpenGiftPage->setText(FGiftURL);
        TabControl_Donation->setCurrentWidget(tabDONATION_Gift);
    });
    // The link opens the member and not the button's text, so whatever alters the caption cannot
    // change where it leads. Without a handler the click does nothing.
    connect(btnOpenDonationPage, &QPushButton::clicked, this, [this] {
        if (OnOpenURL) OnOpenURL(FDonationURL);
    });
    connect(btnOpenGiftPage, &QPushButton::clicked, this, [this] {
        if (OnOpenURL) OnOpenURL(FGiftURL);
    });

    // The bar below the pages.
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    btnRM_Cancel = button(this, "btnRM_Cancel", QStringLiteral("Cancel"));
    btnRM_OK = button(this, "btnRM_OK", QStringLiteral("Close"));
    for (QPushButton* b : {btnRM_Cancel, btnRM_OK}) {
        b->setMinimumSize(110, 30);
        // Buttons in a QDialog are auto-default unless told otherwise and would take over the
        // Enter key on gaining focus. These two opt out, and btnRM_OK is made the default
        // explicitly below.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    btnRM_OK->setDefault(true);
    outer->addLayout(bar);
    // The two buttons end the dialog with different results, Accepted and Rejected, so a caller
    // that runs it can tell agreement from refusal.
    connect(btnRM_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnRM_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Meant to be called once per page: a widget takes only one layout, and Qt refuses a second. The
// page owns both the layout and the editor, so nothing has to be freed here.
QPlainTextEdit* TfrmDocuments::makeMemo(QWidget* pageWidget, const char* name, const QString& text) {
    auto* l = new QVBoxLayout(pageWidget);
    l->setContentsMargins(0, 0, 0, 0);
    auto* memo = new QPlainTextEdit(pageWidget);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont f = memo->font();
    f.setPixelSize(14);
    memo->setFont(f);
    // Set as plain text, so markup characters in a document appear literally.
    memo->setPlainText(text);
    l->addWidget(memo);
    return memo;
}

// The common last step of the three show methods. It sets every part that differs between views,
// because the dialog is reused and would otherwise keep captions, keys or a disabled button from
// the view before.
void TfrmDocuments::applyView(const TDocumentsView& aView) {
    setWindowTitle(aView.Caption);
    // The search covers the descendants of tabDocuments by object name. If none matches, the page
    // shown before stays.
    if (auto* target = tabDocuments->findChild<QWidget*>(aView.PageName)) tabDocuments->setCurrentWidget(target);
    btnRM_OK->setText(aView.OkText);
    btnRM_Cancel->setText(aView.CancelText);
    // The form localiser gives them the interface language's words where the view names keys.
    btnRM_OK->setProperty(kTextKeyProperty, aView.OkKey.isEmpty() ? QVariant() : QVariant(aView.OkKey));
    // Setting an invalid QVariant removes the dynamic property. A view without a key thus clears
    // the one left by an earlier view, and the plain text set above is not replaced by that key's
    // words.
    btnRM_Cancel->setProperty(kTextKeyProperty, aView.CancelKey.isEmpty() ? QVariant() : QVariant(aView.CancelKey));
    btnRM_Cancel->setEnabled(aView.CancelEnabled);
}

void TfrmDocuments::showReadMe(const QString& aLangID) {
    FLangID = aLangID;
    applyView(readMeView(aLangID));
}

// aNeedAgreement is only passed on to licenseView; the page, the button texts and whether Cancel
// can be used all come back in the view.
void TfrmDocuments::showLicense(const QString& aLangID, bool aNeedAgreement) {
    FLangID = aLangID;
    applyView(licenseView(aLangID, aNeedAgreement));
}

void TfrmDocuments::showDonation(const QString& aLangID) {
    FLangID = aLangID;
    const TDocumentsView view = donationView(aLangID);
    applyView(view);
    // Goes back to the neutral inner page, so a choice made at an earlier showing is not still
    // open.
    TabControl_Donation->setCurrentWidget(tabDONATION_Default);
    // GiftOffered depends on the language, so it is applied at each call, in both directions: the
    // panel comes back when a later language offers the gift.
    pnlGift->setVisible(view.GiftOffered);
    btnDONATION_Gift->setEnabled(view.GiftOffered);
    // The choices read as their pages' headings, in whatever language those are.
    QString online = lblDonateOnline->text().trimmed();
    // Accepts the ASCII colon and the full-width one, U+FF1A, used in Japanese text. "Donate
    // Online:" gives the caption "Donate Online"; a heading without a colon is used whole.
    if (online.endsWith(QLatin1Char(':')) || online.endsWith(QChar(0xFF1A))) online.chop(1);
    btnDONATION_Online->setText(online);
    // Copied from what the heading shows at this moment, so the headings need their translated
    // text before this method runs.
    btnDONATION_Gift->setText(lblGift->text());
}
