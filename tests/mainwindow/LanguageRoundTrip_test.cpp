// Switching the interface language and back leaves every widget of the main
// window as it was: its font (family, size) and its text, and Qt reports no
// font of an impossible size on the way.
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"

#include "common/ProgramLook.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFontInfo>
#include <QMenu>
#include <QWidget>

#include <map>
#include <string>

namespace {

// Kept as plain strings, so that two looks can be compared and printed without the widget.
struct TWidgetLook {
    QString Font;
    QString Text;
};

// Every named widget's font and text.
std::map<std::string, TWidgetLook> looks(TfrmKorv& w) {
    std::map<std::string, TWidgetLook> m;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        // Without a name there is no key by which to find the widget again after the switch.
        if (c->objectName().isEmpty()) continue;
        const QFont f = c->font();
        // Both sizes are noted because Qt returns -1 for the one that was not set; a font that
        // changes from pixels to points therefore shows up too.
        TWidgetLook look{f.family() + QStringLiteral(" px ") + QString::number(f.pixelSize()) + QStringLiteral(" pt ") +
                             QString::number(f.pointSizeF()),
                         {}};
        if (isTextControl(c)) look.Text = controlText(c);
        // The class name keeps apart widgets that share a name but not a class.
        m[(c->objectName() + QLatin1Char('@') + QString::fromLatin1(c->metaObject()->className())).toStdString()] = look;
    }
    return m;
}

// The Language menu's item of the code, clicked.
void chooseLanguage(TfrmKorv& w, const QString& aCode) {
    // An item's data names its language table, and the two-letter code stands inside that table,
    // so each item's table is looked up.
    for (QAction* item : w.ui.miLanguage->actions())
        if (w.interfaceSettings.FMultiLang->languageTable(item->data().toString())
                .value(QStringLiteral("two-letter-codes")) == aCode) {
            item->trigger();
            return;
        }
    ADD_FAILURE() << "no menu item for " << aCode.toStdString();
}

// Global because a Qt message handler is a plain function pointer and cannot carry a list of its
// own.
QStringList gWarnings;
void collectWarnings(QtMsgType, const QMessageLogContext&, const QString& text) { gWarnings << text; }

} // namespace

TEST(LanguageRoundTrip, EveryWidgetKeepsItsFontAndText) {
    // Declared before the window, so it is destroyed after it.
    TemporaryHome home;
    ProgramLook look;
    TfrmKorv w;
    w.resize(1280, 720);
    w.show();
    // Called by hand, since the test runs no event loop of its own.
    w.onFirstIdle();
    // The starting look is also taken after a choice of English, so it does not depend on the
    // language the program started in.
    chooseLanguage(w, QStringLiteral("en"));
    const std::map<std::string, TWidgetLook> before = looks(w);
    gWarnings.clear();
    const QtMessageHandler old = qInstallMessageHandler(collectWarnings);
    // English returns after each language, so a small drift in a font size would add up over the
    // four rounds.
    for (const char* other : {"de", "ja", "ru", "fr"}) {
        chooseLanguage(w, QString::fromLatin1(other));
        chooseLanguage(w, QStringLiteral("en"));
    }
    qInstallMessageHandler(old);
    const std::map<std::string, TWidgetLook> after = looks(w);
    int differences = 0;
    for (const auto& [name, was] : before) {
        const auto now = after.find(name);
        // Only widgets present both times are compared.
        if (now == after.end()) continue;
        if (now->second.Font != was.Font || now->second.Text != was.Text) {
            ++differences;
            ADD_FAILURE() << name << ": " << was.Font.toStdString() << " \"" << was.Text.toStdString() << "\" became "
                          << now->second.Font.toStdString() << " \"" << now->second.Text.toStdString() << "\"";
        }
    }
    EXPECT_EQ(differences, 0);
    // Qt prints this warning when a font gets a point size of zero or less, for instance the -1
    // read from a font sized in pixels.
    for (const QString& warning : gWarnings)
        EXPECT_FALSE(warning.contains(QStringLiteral("Point size <= 0"))) << warning.toStdString();
}
