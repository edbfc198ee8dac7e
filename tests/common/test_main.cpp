#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's state folder follows HOME, as the data folder does, so a
    // test's temporary HOME holds both.
    qunsetenv("XDG_STATE_HOME");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Text is measured in the program's own font (installed by scripts/setup),
    // never in whatever the machine's default font happens to be.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
