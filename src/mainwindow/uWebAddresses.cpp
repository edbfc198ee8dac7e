// Built-in web addresses and their settings.
#include "mainwindow/uWebAddresses.h"

#include "catalog/uCatalogExchange.h"
#include "platform/SimpleIniImpl.h"

#include <QUrl>

// Each value is the one site string plus a fixed path, so the host is changed in a single literal.
// readWebAddresses starts from this result: a field left out here stays an empty string unless the
// options name it.
TWebAddresses defaultWebAddresses() {
    // A reserved name (RFC 2606): nothing is reached until a real server is set.
    const QString site = QStringLiteral("https://korvel.example");
    TWebAddresses a;
    // No closing slash here, unlike the pages below, because the path looked up on the server
    // begins with one.
    a.UpdateServer = site;
    a.Website_en = site + QStringLiteral("/en/");
    a.Website_ja = site + QStringLiteral("/ja/");
    a.FAQ_en = site + QStringLiteral("/en/faq/");
    a.FAQ_ja = site + QStringLiteral("/ja/faq/");
    a.HotKeys_en = site + QStringLiteral("/en/shortcut-keys/");
    a.HotKeys_ja = site + QStringLiteral("/ja/shortcut-keys/");
    a.ReleaseNotes_en = site + QStringLiteral("/en/release-notes/");
    a.ReleaseNotes_ja = site + QStringLiteral("/ja/release-notes/");
    a.MandalaHelp_en = site + QStringLiteral("/en/help/mandala/");
    a.MandalaHelp_ja = site + QStringLiteral("/ja/help/mandala/");
    a.Videos_en = site + QStringLiteral("/en/videos/");
    a.Videos_ja = site + QStringLiteral("/ja/videos/");
    a.ShortMessageProfile = site + QStringLiteral("/links/short-messages/");
    a.PhotoProfile = site + QStringLiteral("/links/photos/");
    a.TranslationSheet = site + QStringLiteral("/translations/");
    a.Donation = site + QStringLiteral("/support/");
    a.GiftCard = site + QStringLiteral("/ja/support/gift/");
    return a;
}

TWebAddresses readWebAddresses(const std::string& aOptionsText) {
    TWebAddresses a = defaultWebAddresses();
    if (aOptionsText.empty()) return a;
    CSimpleIniA ini;
    // Comes before LoadData so that the text is read as UTF-8, which the fromUtf8 call below
    // relies on.
    ini.SetUnicode(true);
    // SimpleIni reports errors as negative codes; text that fails to load gives the plain
    // defaults.
    if (ini.LoadData(aOptionsText) < 0) return a;
    // The pointers lead into the local result, so an accepted value lands directly in its field. A
    // new address can be overridden only once it has a row here.
    const std::pair<const char*, QString*> keys[] = {
        {"UpdateServer", &a.UpdateServer},
        {"Website_en", &a.Website_en},
        {"Website_ja", &a.Website_ja},
        {"FAQ_en", &a.FAQ_en},
        {"FAQ_ja", &a.FAQ_ja},
        {"HotKeys_en", &a.HotKeys_en},
        {"HotKeys_ja", &a.HotKeys_ja},
        {"ReleaseNotes_en", &a.ReleaseNotes_en},
        {"ReleaseNotes_ja", &a.ReleaseNotes_ja},
        {"MandalaHelp_en", &a.MandalaHelp_en},
        {"MandalaHelp_ja", &a.MandalaHelp_ja},
        {"Videos_en", &a.Videos_en},
        {"Videos_ja", &a.Videos_ja},
        {"ShortMessageProfile", &a.ShortMessageProfile},
        {"PhotoProfile", &a.PhotoProfile},
        {"TranslationSheet", &a.TranslationSheet},
        {"Donation", &a.Donation},
        {"GiftCard", &a.GiftCard},
    };
    for (const auto& [key, target] : keys) {
        // The nullptr default tells a missing key from one that is present but blank; a blank one
        // is turned down by isWebAddress.
        const char* value = ini.GetValue("Web", key, nullptr);
        if (!value) continue;
        const QString text = QString::fromUtf8(value).trimmed();
        if (isWebAddress(text)) *target = text;
    }
    return a;
}

bool isWebAddress(const QString& aURL) {
    // Addresses from settings and catalogs may hold blanks; the tolerant
    // reading encodes them, then the fetch rule decides.
    const QUrl url(aURL.trimmed(), QUrl::TolerantMode);
    if (!url.isValid()) return false;
    // A path "/a b" is judged as "/a%20b"; the caller's string is not altered.
    return isFetchableUrl(url.toString(QUrl::FullyEncoded));
}
