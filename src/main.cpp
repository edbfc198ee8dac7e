// Creates the application and the main window and runs the event loop.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <clocale>
#include <exception>

#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/uScreenFit.h"
#include "platform/FontSubstitutions.h"
#include "platform/StartupHeap.h"

int main(int argc, char* argv[]) {
    // First of all: the heap that opening a large drawing grows into.
    prepareStartupHeap();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    QApplication::setApplicationVersion(QStringLiteral("3.7.9"));
    // QApplication sets the C library locale from the environment; every number
    // we write must use "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    installFontSubstitutions();
    applyKorvelLook(app);

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    try {
        TfrmKorv window(arguments, nullptr, TStartMode::Interactive);
        // A declined licence agreement ends the program before any work.
        if (window.startDeclined()) return 0;
        // A logout or shut-down ends the program through the event loop.
        window.installTerminationSignals();
        // The design size where the screen has room for it, less where it has
        // not: a window larger than the screen hides its menus and status line.
        fitWindowToScreen(&window, window.size());
        // Every dialog, ours and Qt's, is fitted to its screen as it opens.
        TScreenFitter dialogFitter(&window);
        app.installEventFilter(&dialogFitter);
        window.show();
        // Once the window is up, the heap hands free memory back as usual.
        QTimer::singleShot(0, [] { finishStartupHeap(); });
        return QApplication::exec();
    } catch (const std::exception& e) {
        // A data folder that cannot be created ends the start.
        QMessageBox::critical(nullptr, TfrmKorv::productCaption(), QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
