// The window's project commands, memo, autosave, recovery at start, the
// project named on the command line and the demo projects, offscreen with
// HOME in a temporary folder. The dialogs are replaced by scripted answers
// and the autosave timer is driven by hand with a fake clock.
#include "widgets/fExpander.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"

#include "ProjectWindowFixture.h"
#include "ServiceHooksFixture.h"
#include "common/TestFiles.h"
#include "common/TestSupport.h"
#include "io/uAutosave.h"
#include "io/uDemoProjects.h"
#include "io/uProjectFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <deque>
#include <optional>
#include <memory>

using namespace project_test;

// ---- The save question ------------------------------------------------------------------

TEST(ProjectCommands, SaveQuestionAndItsThreeAnswers) {
    // One row per way through the question. An empty entry in saveNames plays a cancelled save
    // dialog, and the four flags at the end are the outcome expected.
    const struct {
        const char* what;
        bool changed;
        std::deque<TSaveAnswer> answers;
        QStringList saveNames;
        bool result;
        bool asked;
        bool written;
        bool autosaveDeleted;
    } cases[] = {
        {"unchanged: nothing asked", false, {}, {}, true, false, false, false},
        {"Yes: saved under the chosen name", true, {TSaveAnswer::Yes}, {"saved"}, true, true, true, true},
        {"Yes, save dialog cancelled", true, {TSaveAnswer::Yes}, {""}, false, true, false, false},
        {"No: discarded", true, {TSaveAnswer::No}, {}, true, true, false, true},
        {"Cancel: nothing happens", true, {TSaveAnswer::Cancel}, {}, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The home is declared before the window, so it is in place when the window starts and is
        // destroyed after it.
        TemporaryHome home;
        Window w;
        if (c.changed) addLine(*w, {0, 0}, {10, 0});
        // Planted by hand because the timer does not run here; whether it is still there
        // afterwards tells if the answer deleted it.
        writeBytes(w->getAutosaveFileName(), "left by the timer");
        w.D.SaveAnswers = c.answers;
        // An empty name must stay empty to mean "cancelled"; with the folder put in front it would
        // become a path.
        for (const QString& n : c.saveNames) w.D.SaveNames << (n.isEmpty() ? n : home.path() + "/" + n);

        // The result tells the caller whether it may go on. It is true for an unchanged, saved or
        // discarded document, and a cancelled save dialog counts the same as Cancel.
        EXPECT_EQ(w->confirmSaveChanges(), c.result);
        EXPECT_EQ(w.D.Questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(w.D.Questions.first(), "Do you want to save the changes to the current project?");
        }
        EXPECT_EQ(QFileInfo::exists(home.path() + "/saved.kvc"), c.written);
        // Discarding deletes the autosave file although nothing was written, as otherwise the next
        // start would bring back a drawing the user gave up.
        EXPECT_EQ(QFileInfo::exists(w->getAutosaveFileName()), !c.autosaveDeleted);
        // Only a written file clears the changed flag and names the document.
        EXPECT_EQ(w->project.PathList->FIsChanged, c.changed && !c.written);
        EXPECT_EQ(w->project.FFilename.isEmpty(), !c.written);
        EXPECT_TRUE(w.D.Errors.isEmpty());
    }
}

TEST(ProjectCommands, CancelledQuestionKeepsTheDocumentAtNewLoadAndDemo) {
    TemporaryHome home;
    Window w;
    addLine(*w, {0, 0}, {10, 0});
    // All three commands run on the same document, so a round that lost the line would also spoil
    // the rounds after it.
    for (const char* command : {"actNewProject", "actLoadProject", "actOpenDemoProject"}) {
        w.D.SaveAnswers = {TSaveAnswer::Cancel};
        // A name is on offer although the open dialog should not be reached: a command that ran
        // past the Cancel would have something to try to open.
        w.D.OpenNames = {home.path() + "/never.kvc"};
        w->action(command)->trigger();
        EXPECT_EQ(w->project.PathList->count(), 1) << command;
        EXPECT_TRUE(w->project.PathList->FIsChanged) << command;
        w.D.OpenNames.clear();
    }
    // One question from each of the three commands.
    EXPECT_EQ(w.D.Questions.size(), 3);
}

// ---- Save, Save As, New and Load through the window ------------------------------------

TEST(ProjectCommands, SaveAsNewAndLoadRoundTrip) {
    TemporaryHome home;
    Window w;
    ASSERT_TRUE(w->action("actSaveProjectAs")->isEnabled());
    // The second line goes on a layer of its own, so the round trip has to bring back layers as
    // well as shapes.
    const int second = w->project.PathList->addLayer(-1, QString(), true);
    addLine(*w, {0, 0}, {40, 0});
    addLine(*w, {0, 10}, {40, 10}, second);
    w->ui.memoProject->setPlainText("cut from 1.2 mm goat");
    EXPECT_TRUE(w->project.PathList->FIsChanged);
    // The typed memo is still in the edit box and FMemo is empty, so the summary is taken with an
    // empty memo and the text is put in by hand. The result describes the document as it should be
    // after the save.
    const QString before = summary(*w->project.PathList).replace("memo= ", "memo=cut from 1.2 mm goat ");
    writeBytes(w->getAutosaveFileName(), "x");

    // The dialog's name without extension gets ".kvc".
    w.D.SaveNames = {home.path() + "/wallet"};
    w->action("actSaveProjectAs")->trigger();
    const QString file = home.path() + "/wallet.kvc";
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(w->project.FFilename, file);
    EXPECT_EQ(w->windowTitle(), "wallet.kvc - Korvel ver3.7.9");
    EXPECT_EQ(w->ui.lblStatus->text(), "Saved wallet.kvc");
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    EXPECT_EQ(w->project.PathList->FMemo, "cut from 1.2 mm goat") << "the memo being typed is saved";
    EXPECT_FALSE(QFileInfo::exists(w->getAutosaveFileName())) << "a successful save deletes the autosave file";
    EXPECT_EQ(summary(*w->project.PathList), before);

    // Save As again suggests the current name in its folder.
    w.D.SaveNames = {""};
    // A cancelled Save As returns false and keeps the file name. The suggestion is the current
    // path without ".kvc", since the extension is added to the chosen name.
    EXPECT_FALSE(w->saveProjectAs());
    EXPECT_EQ(w.D.SaveSuggestions.last(), home.path() + "/wallet");
    EXPECT_EQ(w->project.FFilename, file);

    w->action("actNewProject")->trigger();
    EXPECT_TRUE(w.D.Questions.isEmpty()) << "a saved document is replaced without a question";
    EXPECT_EQ(w->project.PathList->count(), 0);
    EXPECT_TRUE(w->project.FFilename.isEmpty());
    EXPECT_EQ(w->windowTitle(), "Korvel ver3.7.9");
    EXPECT_EQ(w->ui.memoProject->toPlainText(), "");
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    // A new document restarts the undo history with one entry, the snapshot of the empty drawing,
    // so undo cannot step back into the document that was replaced.
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), 1);
    EXPECT_EQ(w->project.PathList->Layers(), std::vector<int>({0}));
    EXPECT_FALSE(w->ui.Expander1->isExpanded());

    // Set by hand to a layer the loaded file does not have; loading has to put it back to 0, or
    // new shapes would go to a layer that does not exist.
    w->editing.FActiveLayer = 5;  // a layer only the replaced document had
    w.D.OpenNames = {file};
    w->action("actLoadProject")->trigger();
    // The summary must equal the one from before the save, which covers the shapes, their layers
    // and the memo together.
    EXPECT_EQ(summary(*w->project.PathList), before);
    EXPECT_EQ(w->project.FFilename, file);
    EXPECT_EQ(w->windowTitle(), "wallet.kvc - Korvel ver3.7.9");
    EXPECT_EQ(w->ui.memoProject->toPlainText(), "cut from 1.2 mm goat");
    EXPECT_TRUE(w->ui.Expander1->isExpanded()) << "a project with a memo opens the memo panel";
    EXPECT_FALSE(w->project.PathList->FIsChanged) << "showing the loaded memo is no edit";
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), 1);
    // A document just loaded has neither an edit nor a save of its own yet, so both times are 0.
    EXPECT_EQ(w->project.PathList->FLastChangeTime, 0.0);
    EXPECT_EQ(w->project.PathList->FLastSavedTime, 0.0);
    EXPECT_EQ(w->project.FIntersections->count(), 0);
    EXPECT_EQ(w->editing.FActiveLayer, 0);
    EXPECT_TRUE(w.D.Errors.isEmpty());

    // Save rewrites the same file without asking for a name.
    const qsizetype dialogsShown = w.D.SaveSuggestions.size();
    addLine(*w, {0, 20}, {40, 20});
    w->action("actSaveProject")->trigger();
    EXPECT_EQ(w.D.SaveSuggestions.size(), dialogsShown);
    EXPECT_FALSE(w->project.PathList->FIsChanged);
}

TEST(ProjectCommands, SavingAnUntitledDocumentAsksForANameAndCancelChangesNothing) {
    TemporaryHome home;
    Window w;
    addLine(*w, {0, 0}, {10, 0});
    w.D.SaveNames = {""};
    // Without a file name Save has to go through the name dialog, and the empty scripted answer
    // cancels it.
    EXPECT_FALSE(w->saveProjectToFile());
    // An untitled document has no name to suggest, so the dialog opens with an empty one.
    EXPECT_EQ(w.D.SaveSuggestions, QStringList({""}));
    EXPECT_TRUE(w->project.FFilename.isEmpty());
    EXPECT_TRUE(w->project.PathList->FIsChanged);
}

TEST(ProjectCommands, AFailedWriteKeepsNameFlagAndTimesAndSaysWhy) {
    TemporaryHome home;
    Window w;
    addLine(*w, {0, 0}, {10, 0});
    // Read after the edit and before the save, so a failed write that still moved the time would
    // show up.
    const double savedBefore = w->project.PathList->FLastSavedTime;
    // The folder does not exist and saving does not create it, so the write fails after the dialog
    // has already returned a name.
    w.D.SaveNames = {home.path() + "/no such folder/bag.kvc"};
    EXPECT_FALSE(w->saveProjectAs());
    EXPECT_TRUE(w->project.FFilename.isEmpty()) << "the document keeps its old name";
    EXPECT_TRUE(w->project.PathList->FIsChanged);
    EXPECT_EQ(w->project.PathList->FLastSavedTime, savedBefore);
    // ASSERT, because first() on an empty list is not allowed.
    ASSERT_EQ(w.D.Errors.size(), 1);
    EXPECT_TRUE(w.D.Errors.first().contains("bag.kvc"));
}

TEST(ProjectCommands, LoadingSomethingThatIsNoProjectLeavesAnUntitledEmptyDocument) {
    TemporaryHome home;
    Window w;
    const QString file = home.path() + "/notes.kvc";
    // Well-formed JSON, but an array at the top, so it is the content that gets refused and not
    // the syntax.
    writeBytes(file, "[1, 2, 3]");
    w.D.OpenNames = {file};
    w->action("actLoadProject")->trigger();
    ASSERT_EQ(w.D.Errors.size(), 1);
    EXPECT_TRUE(w.D.Errors.first().startsWith("Not a Korvel file or the file is corrupted.\n"));
    EXPECT_TRUE(w.D.Errors.first().contains(file)) << "the message names the file";
    EXPECT_EQ(w->project.PathList->count(), 0);
    EXPECT_TRUE(w->project.FFilename.isEmpty()) << "no later save may write over that file";
    // Even after a failed load the document keeps one layer to draw on.
    EXPECT_EQ(w->project.PathList->Layers().size(), 1u);
}

// ---- Memo ---------------------------------------------------------------------------------

TEST(ProjectCommands, TypingInTheMemoMarksTheDocumentChangedAndLeavingItStoresTheText) {
    TemporaryHome home;
    Window w;
    ASSERT_TRUE(w->ui.memoProject->isEnabled());
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    // Inserting text raises the edit box's change signal just as typing does. The text itself
    // stays in the box until the exit handler or a save copies it to FMemo.
    w->ui.memoProject->insertPlainText("note");
    EXPECT_TRUE(w->project.PathList->FIsChanged);
    EXPECT_EQ(w->project.PathList->FMemo, "") << "typing alone does not store the text";
    // The handler is called directly, so the test does not depend on keyboard focus.
    w->memoProjectExit();
    EXPECT_EQ(w->project.PathList->FMemo, "note");
}

// ---- Autosave -----------------------------------------------------------------------------

TEST(ProjectAutosave, AnEditReachesTheAutosaveFileOnceAfterThreeQuietSeconds) {
    TemporaryHome home;
    Window w;
    const QString autosave = w->getAutosaveFileName();
    EXPECT_EQ(QFileInfo(autosave).fileName(), "autosave_" + w->session.FRandomStr + ".tmp");
    // The timer ticks once a second and the handler decides by the clock whether to write. The
    // test moves the fake clock and calls the handler itself.
    EXPECT_EQ(w->ui.TimerAutoSave->interval(), 1000);

    // Ten seconds is well past the three-second wait, so the lack of a change is all that can hold
    // the write back.
    w.Clock.advance(10);
    w->TimerAutoSaveTimer();
    EXPECT_FALSE(QFileInfo::exists(autosave)) << "an unchanged document is never autosaved";

    addLine(*w, {0, 0}, {10, 0});
    w.Clock.advance(1);
    w->TimerAutoSaveTimer();
    w.Clock.advance(1);
    addLine(*w, {0, 5}, {10, 5});  // edits less than 3 s apart postpone the write
    w.Clock.advance(2);
    // Four seconds after the first edit but two after the second, and the wait counts from the
    // latest edit.
    w->TimerAutoSaveTimer();
    EXPECT_FALSE(QFileInfo::exists(autosave));
    w.Clock.advance(1.5);
    // Now 3.5 seconds after the second edit, so the file is written.
    w->TimerAutoSaveTimer();
    ASSERT_TRUE(QFileInfo::exists(autosave));
    EXPECT_EQ(w->ui.lblStatus->text(), "Saved " + QFileInfo(autosave).fileName());
    EXPECT_EQ(w->windowTitle(), "Korvel ver3.7.9") << "the caption keeps the project's own name (none)";
    EXPECT_TRUE(w->project.FFilename.isEmpty());
    EXPECT_TRUE(w->project.PathList->FIsChanged) << "an autosave never counts as saving";

    // No second write without a new change.
    QFile::remove(autosave);
    for (int i = 0; i < 10; ++i) {
        w.Clock.advance(1);
        w->TimerAutoSaveTimer();
    }
    EXPECT_FALSE(QFileInfo::exists(autosave));

    addLine(*w, {0, 9}, {10, 9});
    // Exactly three seconds after the edit is already enough.
    w.Clock.advance(3);
    w->TimerAutoSaveTimer();
    ASSERT_TRUE(QFileInfo::exists(autosave));
    // It is a project file holding the edits.
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections records;
    // Read back into a separate list with the normal project reader, which must find the three
    // lines at heights 0, 5 and 9.
    EXPECT_EQ(readProjectFile(autosave, doc, records, {}).Status, TProjectReadStatus::Loaded);
    EXPECT_EQ(doc.count(), 3);
}

TEST(ProjectAutosave, WithTheOptionOnATitledProjectRewritesItsOwnFile) {
    TemporaryHome home;
    Window w;
    // With this option on, a document that has a file name is autosaved into its own file.
    w->interfaceSettings.FOptions->FUseAutoSave = true;
    const QString file = home.path() + "/bag.kvc";
    w.D.SaveNames = {file};
    ASSERT_TRUE(w->saveProjectAs());
    // The clock moves before the edit, so that the edit gets a later time than the save just made.
    w.Clock.advance(1);
    addLine(*w, {0, 0}, {10, 0});
    w.Clock.advance(5);
    w->TimerAutoSaveTimer();
    EXPECT_FALSE(QFileInfo::exists(w->getAutosaveFileName()));
    TShapeList doc(nullptr, QStringLiteral("en"));
    TIntersections records;
    ASSERT_EQ(readProjectFile(file, doc, records, {}).Status, TProjectReadStatus::Loaded);
    // The file was first saved empty, so the one shape in it must come from the autosave.
    EXPECT_EQ(doc.count(), 1);
    // Even an autosave into the project's own file leaves the document changed, so the save
    // question still comes later.
    EXPECT_TRUE(w->project.PathList->FIsChanged);
    EXPECT_EQ(w->project.FFilename, file);

    // Off: the titled project goes to the autosave file and stays as it was.
    w->interfaceSettings.FOptions->FUseAutoSave = false;
    w.Clock.advance(1);
    addLine(*w, {0, 5}, {10, 5});
    w.Clock.advance(5);
    w->TimerAutoSaveTimer();
    EXPECT_TRUE(QFileInfo::exists(w->getAutosaveFileName()));
    ASSERT_EQ(readProjectFile(file, doc, records, {}).Status, TProjectReadStatus::Loaded);
    // The drawing has two lines by now, but its file still has one. The same list is read into a
    // second time, so a count of 1 also shows that reading replaces what the list held.
    EXPECT_EQ(doc.count(), 1);
    EXPECT_EQ(w->project.FFilename, file);
    EXPECT_EQ(w->windowTitle(), "bag.kvc - Korvel ver3.7.9");
}

TEST(ProjectAutosave, AFailedAutosaveKeepsTheStateAndTriesAgain) {
    TemporaryHome home;
    Window w;
    addLine(*w, {0, 0}, {10, 0});
    // The data folder turns into something that cannot take the file.
    const QString keep = w->dataFolders.FAppDataPath;
    // Neither folder of this path exists, so the file cannot be created. The path is swapped after
    // the window is up, so the start itself runs with a good folder.
    w->dataFolders.FAppDataPath = home.path() + "/gone/away";
    const double savedBefore = w->project.PathList->FLastSavedTime;
    w.Clock.advance(5);
    w->TimerAutoSaveTimer();
    EXPECT_TRUE(w->project.FFilename.isEmpty());
    EXPECT_TRUE(w->project.PathList->FIsChanged);
    // The saved time must not move on failure, or the pending change would look written and would
    // not be tried again.
    EXPECT_EQ(w->project.PathList->FLastSavedTime, savedBefore);
    EXPECT_TRUE(w->ui.lblStatus->text().startsWith("Autosave failed: "));
    EXPECT_TRUE(w.D.Errors.isEmpty()) << "no dialog every second";
    w->dataFolders.FAppDataPath = keep;
    w.Clock.advance(1);
    // No new edit is needed: the change that failed to be written is still pending, and one more
    // tick with the old folder back writes it.
    w->TimerAutoSaveTimer();
    EXPECT_TRUE(QFileInfo::exists(w->getAutosaveFileName()));
}

TEST(ProjectAutosave, EachRunningCopyHoldsTheLockOfItsOwnFile) {
    TemporaryHome home;
    Window first;
    // The argument marks a further copy of the program. Both windows share one data folder, so
    // their autosave names have to differ.
    Window second({"--instance-id", "7"});
    EXPECT_NE(first->session.FRandomStr, second->session.FRandomStr);
    // A null result means that somebody else holds the lock. It holds even inside one process,
    // which is what lets this test play both sides.
    EXPECT_EQ(tryLockAutosaveFile(first->getAutosaveFileName()), nullptr);
    EXPECT_EQ(tryLockAutosaveFile(second->getAutosaveFileName()), nullptr);
    // The path is taken now because the window is gone after the next line.
    const QString path = first->getAutosaveFileName();
    first.W.reset();
    // The lock obtained here is a temporary and is released again at the end of the statement.
    EXPECT_NE(tryLockAutosaveFile(path), nullptr) << "closing the window frees its name";
}

// ---- Recovery at start ------------------------------------------------------------------

TEST(ProjectRecovery, APlainStartRecoversTheAutosaveFileUntitledAndChanged) {
    TemporaryHome home;
    // The data folder is made by hand, because the files have to be in it before the window
    // starts.
    QDir(home.path()).mkpath("korvel");
    writeProject(dataPath(home, "autosave_12.tmp"), 2, "half-finished");
    writeBytes(dataPath(home, "delete_anytime_12.tmp"), "an older leftover");
    Window w;
    // The file's number is not this copy's own: a start picks up autosave files left under other
    // names.
    EXPECT_EQ(w->project.PathList->count(), 2);
    EXPECT_TRUE(w->project.FFilename.isEmpty());
    EXPECT_EQ(w->windowTitle(), "Korvel ver3.7.9");
    EXPECT_TRUE(w->project.PathList->FIsChanged) << "so it is autosaved again and the user is asked to save it";
    EXPECT_EQ(w->ui.memoProject->toPlainText(), "half-finished");
    EXPECT_TRUE(w->ui.Expander1->isExpanded());
    // The recovered file stays, held by this copy, while the drawing lives only
    // in memory: a crash now must not lose it.
    EXPECT_EQ(dataFiles(home, "autosave*.tmp"), QStringList({"autosave_12.tmp"})) << "read, and kept";
    // A null result shows that the recovering window holds the lock, so another copy starting now
    // leaves the file alone.
    EXPECT_EQ(tryLockAutosaveFile(dataPath(home, "autosave_12.tmp")), nullptr);
    EXPECT_EQ(dataFiles(home, "delete_anytime*"), QStringList({"delete_anytime_12.tmp"}))
        << "the older leftover stays";
    // The recovered drawing is the first snapshot, so undo cannot go back to the empty document
    // before it.
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), 1);
    EXPECT_TRUE(w->session.FPendingStartupErrors.isEmpty());

    // It is autosaved again under this copy's own name; then the old file goes.
    w.Clock.advance(5);
    w->TimerAutoSaveTimer();
    EXPECT_TRUE(QFileInfo::exists(w->getAutosaveFileName()));
    EXPECT_FALSE(QFileInfo::exists(dataPath(home, "autosave_12.tmp"))) << "replaced by the newer autosave";
}

// Saving or discarding the recovered drawing ends the recovered file's work too.
TEST(ProjectRecovery, SavingOrDiscardingTheRecoveredDrawingDeletesTheRecoveredFile) {
    // Both answers end in the same deletion, and they differ in whether bag.kvc is written. The
    // scripted name goes unused when the answer is No.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "discarded");
        TemporaryHome home;
        QDir(home.path()).mkpath("korvel");
        writeProject(dataPath(home, "autosave_12.tmp"), 2, "");
        Window w;
        ASSERT_EQ(w->project.PathList->count(), 2);
        ASSERT_TRUE(QFileInfo::exists(dataPath(home, "autosave_12.tmp")));
        w.D.SaveAnswers = {save ? TSaveAnswer::Yes : TSaveAnswer::No};
        w.D.SaveNames = {home.path() + "/bag.kvc"};
        EXPECT_TRUE(w->confirmSaveChanges());
        EXPECT_FALSE(QFileInfo::exists(dataPath(home, "autosave_12.tmp")));
        EXPECT_EQ(QFileInfo::exists(home.path() + "/bag.kvc"), save);
    }
}

TEST(ProjectRecovery, ASecondWindowNeitherRecoversNorTakesAFirstSnapshot) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    writeProject(dataPath(home, "autosave_12.tmp"), 2, "");
    Window w({"--instance-id", "x"});
    EXPECT_EQ(w->project.PathList->count(), 0);
    EXPECT_TRUE(QFileInfo::exists(dataPath(home, "autosave_12.tmp")));
    // A plain start has one snapshot at this point, recovered or empty; a start with an instance
    // id has none.
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), 0);
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    // Started while the recoverable file is still there, so an argument that was not recognised in
    // capitals would set off a recovery.
    Window upper({"--INSTANCE-ID", "y"});
    EXPECT_TRUE(QFileInfo::exists(dataPath(home, "autosave_12.tmp"))) << "letter case does not matter";
}

TEST(ProjectRecovery, TheFileOfACopyThatIsStillRunningIsLeftAlone) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    const QString running = dataPath(home, "autosave_123456789.tmp");
    // The file is a good project, so nothing but the lock can keep it from being recovered.
    writeProject(running, 2, "");
    auto lock = tryLockAutosaveFile(running);  // the other copy
    ASSERT_NE(lock, nullptr);
    Window w;
    // A locked file is passed over, and the window starts with an empty, unchanged document.
    EXPECT_EQ(w->project.PathList->count(), 0);
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    EXPECT_TRUE(QFileInfo::exists(running));
    lock.reset();
    // Once that copy has gone (here: released its lock), the next start recovers it.
    Window later;
    EXPECT_EQ(later->project.PathList->count(), 2);
    EXPECT_EQ(tryLockAutosaveFile(running), nullptr) << "now held by the copy that recovered it";
}

// A kill while a lock file was being made leaves it empty. No live process
// holds it, so it hides nothing: the next start recovers the autosave beside
// it at once, whatever the lock's age.
TEST(ProjectRecovery, AnEmptyLockLeftByAKillHidesNoAutosave) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    writeProject(dataPath(home, "autosave_12.tmp"), 2, "");
    // Written just before the start, so the lock is brand new and recovery cannot rest on its
    // having grown old.
    writeBytes(dataPath(home, "autosave_12.tmp.lock"), "");
    Window w;
    EXPECT_EQ(w->project.PathList->count(), 2);
    EXPECT_TRUE(w->project.PathList->FIsChanged);
}

TEST(ProjectRecovery, AnUnreadableFileIsKeptAsideAndTheNextIsTried) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    // A torn write: no shape of it can be read.
    const QByteArray damaged = "{\"layers\":[{\"id\":0,\"chk\":\"-1\"}],\"shapes\":[";
    writeBytes(dataPath(home, "autosave_1.tmp"), damaged);
    writeProject(dataPath(home, "autosave_2.tmp"), 3, "");
    // The damaged one is the newer, so it is tried first.
    {
        // Two files written moments apart may get the same time, so the good one is dated back 60
        // seconds to make the order certain.
        QFile older(dataPath(home, "autosave_2.tmp"));
        ASSERT_TRUE(older.open(QIODevice::ReadWrite));
        ASSERT_TRUE(older.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    Window w;
    const QStringList kept = dataFiles(home, "autosave_1.tmp.*.bak");
    // ASSERT, because kept.first() is used from here on.
    ASSERT_EQ(kept.size(), 1) << "kept under its own name and the date";
    // The bytes must be unchanged, so the damaged drawing can still be examined or repaired by
    // hand.
    EXPECT_EQ(readFile(dataPath(home, "") + kept.first()), damaged);
    EXPECT_EQ(dataFiles(home, "delete_anytime*"), QStringList()) << "nothing the user may delete without a thought";
    // The error waits in a list during the start, because the window is not running yet and could
    // not show a dialog.
    ASSERT_EQ(w->session.FPendingStartupErrors.size(), 1);
    const QString message = w->session.FPendingStartupErrors.first();
    EXPECT_TRUE(message.startsWith("Autosave data error: \n")) << message.toStdString();
    EXPECT_TRUE(message.contains(dataPath(home, "") + kept.first())) << message.toStdString();
    EXPECT_TRUE(message.contains("no shape of it could be read")) << "the reason: " << message.toStdString();
    EXPECT_TRUE(message.contains("the file ends at byte")) << "what was met: " << message.toStdString();
    // One bad file does not end the recovery: the search goes on to the next older one.
    EXPECT_EQ(w->project.PathList->count(), 3) << "the second file was recovered";
    EXPECT_TRUE(w->project.PathList->FIsChanged);
    // The message shows once the window runs.
    QApplication::processEvents();
    EXPECT_EQ(w.D.Errors, QStringList({message}));
}

TEST(ProjectRecovery, AFileThatIsNoProjectIsKeptAsideAndTheStartIsEmpty) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    writeBytes(dataPath(home, "autosave_3.tmp"), "garbage");
    Window w;
    const QStringList kept = dataFiles(home, "autosave_3.tmp.*.bak");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readFile(dataPath(home, "") + kept.first()), QByteArray("garbage"));
    ASSERT_EQ(w->session.FPendingStartupErrors.size(), 1) << "one message, not a second one for the file's kind";
    EXPECT_TRUE(w->session.FPendingStartupErrors.first().contains("Not a Korvel file or the file is corrupted."));
    EXPECT_TRUE(w->session.FPendingStartupErrors.first().contains(kept.first()));
    EXPECT_EQ(w->project.PathList->count(), 0);
    // A recovered drawing counts as changed, but an empty start must not, or closing would ask to
    // save nothing.
    EXPECT_FALSE(w->project.PathList->FIsChanged) << "nothing was restored";
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), 1);
    EXPECT_TRUE(w->project.FFilename.isEmpty());
    // The bad file has lost its .tmp name, so the next start does not try it and report it again.
    EXPECT_EQ(dataFiles(home, "*.tmp"), QStringList());
}

// ---- Command line -------------------------------------------------------------------------

TEST(ProjectCommandLine, AProjectNamedOnTheCommandLineOpensAndNothingIsRecovered) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    const QString file = home.path() + "/belt.kvc";
    writeProject(file, 4, "");
    writeProject(dataPath(home, "autosave_12.tmp"), 1, "");
    // Two names are given: the first is opened and the second is passed over.
    Window w({file, "ignored.kvc"});
    EXPECT_EQ(w->project.PathList->count(), 4);
    EXPECT_EQ(w->project.FFilename, file);
    EXPECT_EQ(w->windowTitle(), "belt.kvc - Korvel ver3.7.9");
    // A file opened by name matches what is on disk, so it is unchanged, unlike a recovered
    // drawing.
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), 1);
    // The autosave file is left for a later plain start to recover.
    EXPECT_TRUE(QFileInfo::exists(dataPath(home, "autosave_12.tmp")));
}

TEST(ProjectCommandLine, AProjectThatCannotBeReadStillBringsTheWindowUp) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    writeProject(dataPath(home, "autosave_12.tmp"), 1, "");
    // This file is never created. The window still has to come up with an empty, untitled document
    // and one waiting error that names the file.
    Window w({home.path() + "/missing.kvc"});
    EXPECT_EQ(w->project.PathList->count(), 0);
    EXPECT_TRUE(w->project.FFilename.isEmpty());
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    EXPECT_EQ(w->editing.FUndoHistory.undoDepth(), 1);
    ASSERT_EQ(w->session.FPendingStartupErrors.size(), 1);
    EXPECT_TRUE(w->session.FPendingStartupErrors.first().contains("missing.kvc"));
    EXPECT_TRUE(QFileInfo::exists(dataPath(home, "autosave_12.tmp"))) << "no recovery in place of the file asked for";
}

// A drawing named on the command line is read ahead while the window is
// built, its shape records built ahead with the style the window starts
// with: the start reads exactly what the Load command reads (shapes with the
// style a record without one takes, crossing records in order, the drawing
// check's warnings), and lets go of the text read ahead.
TEST(ProjectCommandLine, TheStartReadsWhatTheLoadCommandReads) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    const QString file = home.path() + "/ornament.kvc";
    {
        TShapeList doc(nullptr, QStringLiteral("en"));
        for (int i = 0; i < 400; ++i) {
            auto s = std::make_unique<TKV_Path>(0, 0xFF00FFFFu, 1.5f, TStrokeDash::Solid, doc.getNextID());
            const float a = 0.37f * float(i), x = float(i % 20) * 4.0f, y = float(i / 20) * 3.0f;
            if (i % 3 == 0)
                s->drawBezierPath({x, y}, {x + 9 * std::cos(a), y + 12}, {x - 5, y + 9 * std::sin(a)}, {x + 14, y + 2});
            else
                s->drawLinePath({x, y}, {x + 20 * std::cos(a), y + 20 * std::sin(a)});
            doc.add(std::move(s), 0);
        }
        TBackdropList none;
        // The project text begins with a three-byte UTF-8 mark that is cut off before parsing and
        // put back when the file is written.
        std::optional<TJson> root = jsonio::parse(projectFileText(doc, none).substr(3));
        ASSERT_TRUE(root);
        // Shapes 0, 7, 14 and so on up to 399 lose their colour, 58 in all. The reader has to fill
        // it in, so reading ahead with another style than the window's would show in the
        // comparison.
        for (std::size_t k = 0; k < 400; k += 7) (*root)["shapes"][k].erase("color");
        writeBytes(file, QByteArray::fromStdString("\xEF\xBB\xBF" + jsonio::write(*root) + "\n"));
    }
    // One window reads the file through the command line and the other through loadProject;
    // everything below compares the two.
    Window started({file});
    Window loaded;
    ASSERT_TRUE(loaded->loadProject(file));
    EXPECT_EQ(started->session.FCommandLinePrefetch, nullptr);
    TBackdropList none;
    // Comparing the written text covers each shape's stored values at once, including the colours
    // that were filled in.
    EXPECT_EQ(projectFileText(*started->project.PathList, none), projectFileText(*loaded->project.PathList, none));
    const TIntersections& a = *started->project.FIntersections;
    const TIntersections& b = *loaded->project.FIntersections;
    // A lower bound, so that the comparison cannot pass on two empty or very short lists.
    ASSERT_GT(a.count(), 500);
    ASSERT_EQ(a.count(), b.count());
    // Compared by position, because the order of the records has to agree too. The paths are
    // compared by FID since each window has its own objects, and ASSERT stops at the first
    // difference instead of reporting hundreds.
    for (int i = 0; i < a.count(); ++i) {
        ASSERT_TRUE(a[i]->FPoint.identicalTo(b[i]->FPoint)) << "record " << i;
        ASSERT_EQ(a[i]->FPath1->FID, b[i]->FPath1->FID) << "record " << i;
        ASSERT_EQ(a[i]->FPath2->FID, b[i]->FPath2->FID) << "record " << i;
        ASSERT_EQ(a[i]->FIsCrossing, b[i]->FIsCrossing) << "record " << i;
    }
    const auto& wa = started->paintCache.FLintWarnings;
    const auto& wb = loaded->paintCache.FLintWarnings;
    // Equal sizes are required before the loop, which uses one index for both lists.
    ASSERT_EQ(wa.size(), wb.size());
    for (std::size_t i = 0; i < wa.size(); ++i) {
        EXPECT_TRUE(wa[i].Point.identicalTo(wb[i].Point)) << "warning " << i;
        EXPECT_EQ(wa[i].Kind, wb[i].Kind) << "warning " << i;
        EXPECT_EQ(wa[i].Info, wb[i].Info) << "warning " << i;
    }
    EXPECT_EQ(started->editing.FUndoHistory.undoDepth(), loaded->editing.FUndoHistory.undoDepth());
}

// ---- Demo projects --------------------------------------------------------------------------

TEST(ProjectDemo, TheDemoCommandUnpacksWhenMissingAndOpensTheLanguagesFile) {
    TemporaryHome home;
    Window w;
    ASSERT_TRUE(w->action("actOpenDemoProject")->isEnabled());
    // Hidden beforehand, so that finding the panel visible below proves the command showed it.
    w->ui.pnlOpenDemoAtStartup->hide();
    w->action("actOpenDemoProject")->trigger();
    const QString english = demoProjectFilePath(w->dataFolders.FAppDataPath, "en");
    EXPECT_TRUE(QFileInfo::exists(english));
    EXPECT_EQ(w->project.FFilename, english);
    EXPECT_EQ(w->project.PathList->count(), 60);
    EXPECT_FALSE(w->project.PathList->FIsChanged);
    // isVisibleTo asks whether the panel would show if the window did, so the window itself need
    // not be on screen.
    EXPECT_TRUE(w->ui.pnlOpenDemoAtStartup->isVisibleTo(&*w));
    EXPECT_TRUE(w->ui.chkHighlightActiveLayer->isChecked());
    EXPECT_FALSE(w->ui.Expander1->isExpanded());
    EXPECT_FALSE(w->canvas.FShow_intersections);

    // The close button hides the panel; the option keeps its value.
    const bool option = w->interfaceSettings.FOptions->FLoadDemoProjectAtStartup;
    w->ui.sbCloseDemoPanel->click();
    EXPECT_FALSE(w->ui.pnlOpenDemoAtStartup->isVisibleTo(&*w));
    EXPECT_EQ(w->interfaceSettings.FOptions->FLoadDemoProjectAtStartup, option);

    // Japanese interface, demo folder deleted: unpacked again, the Japanese file.
    ASSERT_TRUE(QDir(demoFolderPath(w->dataFolders.FAppDataPath)).removeRecursively());
    w->applyLanguage("ja");
    w->action("actOpenDemoProject")->trigger();
    EXPECT_EQ(w->project.FFilename, demoProjectFilePath(w->dataFolders.FAppDataPath, "ja"));
    // The Japanese text in the memo shows that the Japanese file was really read, beyond its name
    // being right.
    EXPECT_TRUE(w->project.PathList->FMemo.contains(QString::fromUtf8("カードケース")));
    EXPECT_TRUE(w.D.Errors.isEmpty());
}

TEST(ProjectDemo, TheStartupCheckBoxSetsTheOption) {
    TemporaryHome home;
    Window w;
    EXPECT_TRUE(w->ui.chkOpenDemoAtStartup->isChecked());
    // The option follows the box at once; nothing has to be confirmed or closed first.
    w->ui.chkOpenDemoAtStartup->setChecked(false);
    EXPECT_FALSE(w->interfaceSettings.FOptions->FLoadDemoProjectAtStartup);
}

TEST(ProjectDemo, AnInteractiveStartOpensTheDemoOnlyOverTheEmptyDocument) {
    TemporaryHome home;
    {
        // The inner scope closes this window before the next ones start. Interactive mode is what
        // allows the demo to open by itself.
        Window w({}, TStartMode::Interactive);
        EXPECT_TRUE(QFileInfo::exists(demoProjectFilePath(w->dataFolders.FAppDataPath, "ja")))
            << "the first start of a version unpacks both";
        // The expected file is worked out from the window's own language, so the test does not
        // depend on which one the start chose.
        EXPECT_EQ(w->project.FFilename, demoProjectFilePath(w->dataFolders.FAppDataPath, w->interfaceSettings.FLangID));
        EXPECT_EQ(w->project.PathList->count(), 60);
        EXPECT_TRUE(w->ui.pnlOpenDemoAtStartup->isVisibleTo(&*w));
    }
    const QString file = home.path() + "/belt.kvc";
    writeProject(file, 4, "");
    Window named({file}, TStartMode::Interactive);
    EXPECT_EQ(named->project.FFilename, file) << "never in place of the project asked for";
    EXPECT_FALSE(named->ui.pnlOpenDemoAtStartup->isVisibleTo(&*named)) << "the demo panel shows only over the demo";
    // An instance id keeps the window empty even in interactive mode.
    Window second({"--instance-id", "3"}, TStartMode::Interactive);
    EXPECT_EQ(second->project.PathList->count(), 0);
    // The fixture's default start mode is not interactive, which is why the other tests here begin
    // without the demo.
    Window quiet;
    EXPECT_EQ(quiet->project.PathList->count(), 0) << "test and embedded windows start empty";
}

// ---- Pricking irons at start-up and close ----------------------------------------------------

TEST(ProjectIrons, AFirstStartInstallsTheBuiltInIronsSelectsTheDefaultAndWritesThemAtClose) {
    TemporaryHome home;
    Window w;
    EXPECT_EQ(w->project.FPrickingIronGroups.size(), 20u);
    EXPECT_TRUE(w->interfaceSettings.FOptions->FNewPrickingIronsAdded);
    // ASSERT, because the pointer is used in the next lines.
    ASSERT_NE(w->session.FSelectedPrickingIron, nullptr);
    EXPECT_EQ(w->session.FSelectedPrickingIron->FBladeType, "D");
    EXPECT_FLOAT_EQ(w->session.FSelectedPrickingIron->FPitch, 4.0f);
    EXPECT_EQ(w->FSelectedNumOfBlades, 1);
    // The pitch box takes its value from the selected iron, 4.0 here.
    EXPECT_DOUBLE_EQ(w->ui.nbFixedPitchLen1->value(), 4.0);
    // Starts as false, so that a true below must have been set by the close handler, which also
    // writes the irons file.
    bool canClose = false;
    w->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
    EXPECT_TRUE(QFileInfo::exists(dataPath(home, "prickingirons.kvcp")));

    // The next start reads the file and adds nothing more.
    Window again;
    // Still 20: sets added a second time would make the list longer.
    EXPECT_EQ(again->project.FPrickingIronGroups.size(), 20u);
}

TEST(ProjectIrons, AUserFileGetsTheNewerSetsOnceAfterTheOptionsAreRead) {
    TemporaryHome home;
    QDir(home.path()).mkpath("korvel");
    TPrickingIronGroupList mine;
    // The user's file holds a single group, an "F" iron with a pitch of 3, so none of its irons
    // matches the default selection.
    mine.push_back(std::make_unique<TPrickingIronGroup>(false));
    mine.back()->FPrickingIron->FBladeType = "F";
    mine.back()->FPrickingIron->FPitch = 3.0f;
    mine.back()->FPrickingIron->FName = "My French 3";
    ASSERT_TRUE(savePrickingIronGroups(dataPath(home, "prickingirons.kvcp"), mine));
    Window w;
    // One group from the file plus six added sets make 7, not the 20 of a first start, and the
    // user's own group stays in front.
    ASSERT_EQ(w->project.FPrickingIronGroups.size(), 7u) << "the user's group and the six newer sets";
    EXPECT_EQ(w->project.FPrickingIronGroups.front()->FPrickingIron->FName, "My French 3");
    // No 4 mm diamond iron among them: stitching starts with the first group's iron.
    EXPECT_EQ(w->session.FSelectedPrickingIron, w->project.FPrickingIronGroups.front()->FPrickingIron);
    EXPECT_EQ(w->FSelectedNumOfBlades, 1);
}
