// The web addresses the program knows: the maker's update server and the
// pages the Help menu, the about box and the support page open. They are
// settings with neutral defaults: section [Web] of the options file may name
// others (the program never writes that section, so it survives every save).
// Only http and https addresses are ever taken or opened.
#pragma once

#include <QString>

#include <string>

struct TWebAddresses {
    // "scheme://host[:port]" of the server that holds "/korvel/versions".
    QString UpdateServer;
    QString Website_en, Website_ja;
    QString FAQ_en, FAQ_ja;
    QString HotKeys_en, HotKeys_ja;
    QString ReleaseNotes_en, ReleaseNotes_ja;
    QString MandalaHelp_en, MandalaHelp_ja;
    QString Videos_en, Videos_ja;
    QString ShortMessageProfile;   // the maker on a short-message service
    QString PhotoProfile;          // the maker on a photo-sharing service
    QString TranslationSheet;      // where translations are collected
    QString Donation;              // the page for donating online
    QString GiftCard;              // how to send a gift card (Japanese interface only)

    // The Japanese page for "ja", the English one for every other language.
    static const QString& byLanguage(const QString& en, const QString& ja, const QString& aLangID) {
        return aLangID == QLatin1String("ja") ? ja : en;
    }
};

// The built-in addresses, all on the reserved host "korvel.example".
TWebAddresses defaultWebAddresses();

// The defaults with every [Web] key of the options file's text that holds an
// http or https address. Keys: UpdateServer, Website_en, Website_ja, FAQ_en,
// FAQ_ja, HotKeys_en, HotKeys_ja, ReleaseNotes_en, ReleaseNotes_ja,
// MandalaHelp_en, MandalaHelp_ja, Videos_en, Videos_ja, ShortMessageProfile,
// PhotoProfile, TranslationSheet, Donation, GiftCard.
TWebAddresses readWebAddresses(const std::string& aOptionsText);

// Whether an address may be opened in the browser or fetched: a valid URL
// with the scheme http or https and a host. Everything else (files, other
// programs' schemes, script) is refused.
bool isWebAddress(const QString& aURL);
