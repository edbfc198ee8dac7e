// The options file "kv_options.ini" (which the STL export settings and the
// web addresses also read): the bytes as its text, read into the options,
// the line styles and the window's values, written back over the same text
// and read again; the server switch, the addresses and the STL settings
// read from it too.
#include "FuzzReaders.h"

#include "settings/uOptions.h"
#include "mainwindow/uWebAddresses.h"
#include "stl/uSTLExportSettings.h"

void fuzzOptionsIni(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    TKV_Options options;
    TPalletList palette;
    buildDefaultPalette(palette, true);
    TOptionsWindowValues window;
    window.SelectedFontName = QStringLiteral("DejaVu Sans");
    window.LangID = QStringLiteral("en");
    readOptionsText(text, options, palette, window);
    readEnableServer(text);
    const TWebAddresses addresses = readWebAddresses(text);
    isWebAddress(addresses.UpdateServer);
    isWebAddress(addresses.Donation);

    const std::string written = writeOptionsText(text, options, palette, window);
    TKV_Options again;
    TPalletList againPalette;
    buildDefaultPalette(againPalette, true);
    TOptionsWindowValues againWindow;
    readOptionsText(written, again, againPalette, againWindow);
    readEnableServer(written);

    const TSTLExportSettings stl = readSTLExportSettingsText(text);
    readSTLExportSettingsText(writeSTLExportSettingsText(text, stl, true));
}
