// Creates the application and the main window and runs the event loop.
#include <QApplication>

#include <clocale>

#include "mainwindow/fKV_CAD_Main.h"
#include "platform/FontSubstitutions.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    QApplication::setApplicationVersion(QStringLiteral("3.7.9"));
    // QApplication sets the C library locale from the environment; every number
    // we write must use "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    installFontSubstitutions();

    TfrmKorv window;
    window.show();
    return QApplication::exec();
}
