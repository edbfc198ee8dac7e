// The documents the program shows itself: the release notes and the licence
// agreement in Japanese and English (compiled in from resources/documents),
// the version of the agreement a user must have accepted, and what the
// documents dialog shows for each of its uses: caption, page and buttons.
#pragma once

#include <QString>

class TKV_Options;

// The version of the licence-agreement text; a user whose accepted version
// (the options' FLastLicenseVer) differs is asked again at start.
inline constexpr const char* kLicenseVersion = "1.0";

enum class TDocumentKind { ReadMe, License };

// The text of a document in "ja" or, for every other language, English.
QString documentText(TDocumentKind aKind, const QString& aLangID);

// Whether the agreement must be shown and accepted at this start.
bool needsLicenseAgreement(const TKV_Options& aOptions);

// What the documents dialog shows for one use.
struct TDocumentsView {
    QString Caption;
    QString PageName;        // tabReadMe_ja, tabReadMe_en, tabLicense_ja, tabLicense_en, tabDonation
    QString OkText;
    QString CancelText;
    // Keys of the buttons' texts in the interface language; none for the agreement's own words.
    QString OkKey;
    QString CancelKey;
    bool CancelEnabled = false;
    bool GiftOffered = false;  // the support page's gift-card panel (Japanese only)
};
TDocumentsView readMeView(const QString& aLangID);
// With aNeedAgreement the buttons accept or decline; otherwise they only close.
TDocumentsView licenseView(const QString& aLangID, bool aNeedAgreement);
TDocumentsView donationView(const QString& aLangID);
