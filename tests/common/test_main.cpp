#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include "editing/uUndoSnapshots.h"

#include <clocale>
#include <iostream>
#include <vector>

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
    // Every undo step of every test also compares the shapes it would trust
    // by their change counts, and copies one that changed without a raise.
    gCheckShapeChangeCounts = true;
    const int result = RUN_ALL_TESTS();
    // Such changes made by the tests' own direct writes are named here; the
    // property tests fail on any a command makes.
    const std::vector<int> unraised = takeUnraisedShapeChanges();
    if (!unraised.empty())
        std::cerr << "[ counts   ] " << unraised.size() << " change(s) without a raised change count were caught"
                  << std::endl;
    return result;
}
