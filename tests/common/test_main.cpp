#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

#include "editing/uUndoSnapshots.h"

#include <clocale>
#include <iostream>
#include <vector>

namespace {
// Names each test whose shapes changed without a raised change count (the
// undo step's check found and kept the change).
class TUnraisedChangeReporter : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const std::vector<int> unraised = takeUnraisedShapeChanges();
        if (unraised.empty()) return;
        std::cerr << "[ counts   ] " << info.test_suite_name() << "." << info.name() << ": " << unraised.size()
                  << " change(s) without a raised change count were caught" << std::endl;
    }
};
} // namespace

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
    // Such changes made by the tests' own direct writes are named per test;
    // the property tests fail on any a command makes.
    ::testing::UnitTest::GetInstance()->listeners().Append(new TUnraisedChangeReporter);
    return RUN_ALL_TESTS();
}
