// The user's own files in the data folder, on the real window with HOME in a
// temporary folder: a damaged file is never written over (its bytes stay, or
// are kept beside it) and one message names it; two running copies on one
// data folder keep each other's changes; counts read from a file are bounded.
#include "catalog/uPartsRepository.h"
#include "editing/uCanvasToolState.h"
#include "editing/uClipboard.h"
#include "generators/fLetterStampSimulator.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"
#include "stitching/fChangePrickingIron.h"
#include "stl/fSTLExportOptions.h"

#include "ServiceHooksFixture.h"
#include "common/ShapeFixtures.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// A file that cannot be opened reads as empty bytes, the same as an empty file. The comparisons
// below are made against non-empty contents, so a missing file can never pass for a kept one.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the folder first, because the tests write their files before any window has had a chance
// to create the data folder. ASSERT_TRUE needs a void function and leaves just this helper on
// failure; the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The dated copies kept beside a file.
QStringList keptBeside(const QString& path) {
    // The pattern is the whole file name, then a dot, anything, and .bak, so kv_options.ini finds
    // kv_options.ini.X.bak but not the file itself or the copies of its neighbours. Full paths are
    // returned so that readBytes() can take them directly.
    const QFileInfo info(path);
    QStringList kept;
    for (const QString& name : info.absoluteDir().entryList({info.fileName() + ".*.bak"}, QDir::Files))
        kept << info.absoluteDir().filePath(name);
    return kept;
}

// Every message the user would see, whatever shows it: the window's and its
// dialogs' hooks, and any message box that opens anyway (answered with OK).
class TMessageCatcher {
public:
    TMessageCatcher() {
        // The timer ticks inside the nested event loop that a modal box runs, which is how a box
        // that would otherwise block the test forever gets answered. The lambda captures this, so
        // a catcher must stay where it was built.
        FWatch.setInterval(10);
        QObject::connect(&FWatch, &QTimer::timeout, [this] {
            // Looks at the active modal widget alone and leaves any dialog that is not a message
            // box open. With boxes stacked on each other, one tick answers the top one and later
            // ticks the rest.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Messages << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        FWatch.start();
    }
    // The hooks a window starts with.
    TServiceHooks hooks() {
        // These hooks have to be passed to the window's constructor, since start-up already reads
        // files and may report on them before attach() can be called. The two that show text are
        // redirected from the record into Messages.
        TServiceHooks h = recordingServiceHooks(FRecord);
        h.ShowWarning = record();
        h.ShowMessage = record();
        return h;
    }
    // The returned function holds a pointer to this catcher. Declare the catcher before the window
    // that gets the function, so that it is destroyed after the window and messages given while
    // closing still have somewhere to go.
    std::function<void(const QString&)> record() {
        return [this](const QString& text) { Messages << text; };
    }
    // The dialog hooks of a running window.
    void attach(TfrmKorv& w) {
        // These hooks are members of the window, so they can be set only once it is constructed. A
        // message that reaches none of them and opens a real box is still caught by the timer.
        w.FProjectDialogs.ShowError = record();
        w.FEditDialogs.ShowError = record();
        w.FEditDialogs.ShowNotice = record();
        w.FGeneratorDialogs.ShowMessage = record();
        w.FLeatherDialogs.ShowMessage = record();
        w.FLeatherDialogs.ShowError = record();
        w.FStitchingDialogs.ShowMessage = record();
    }
    // The messages that name the file.
    QStringList naming(const QString& path) const {
        // Compares the bare file name, so a message counts whether it gives the full path or just
        // the name. A message that names both the file and its kept copy counts once, because the
        // loop adds each message at most one time.
        const QString name = QFileInfo(path).fileName();
        QStringList found;
        for (const QString& m : Messages)
            if (m.contains(name)) found << m;
        return found;
    }

    // Filled in order of arrival and never cleared. A test that starts the program a second time
    // takes a fresh catcher, so that messages of the first start do not count against the second.
    QStringList Messages;

private:
    TServiceRecord FRecord;
    QTimer FWatch;
};

// One file of the data folder (or one the user hands the program) and the
// damage done to it. Start-up reads most files; `Use` makes the running
// window read the others (opens the dialog that reads them, imports them).
struct TUserFileCase {
    const char* Name;
    QString File;      // relative to HOME
    QByteArray Bytes;  // what the file holds when the window starts
    // Left empty when starting the window is enough to have the file read. Otherwise it runs after
    // the start-up events and before the close.
    std::function<void(TfrmKorv&, TMessageCatcher&)> Use;
};

// ---- What the rows do with the window ---------------------------------------------------------

void openLetterStampSimulator(TfrmKorv& w, TMessageCatcher& catcher) {
    // Creates the simulator ahead of the action so that its error hook is in place before the
    // action makes it read the file. The window is its parent and deletes it.
    if (!w.ui.frmLetterStampSimulator) w.ui.frmLetterStampSimulator = new TfrmLetterStampSimulator(&w);
    w.ui.frmLetterStampSimulator->FPrompts.ShowError = catcher.record();
    int runs = 0;
    // Stands in for the modal run of the dialog: it counts the call and answers Rejected at once,
    // so no event loop waits for a user.
    w.FGeneratorDialogs.Exec = [&runs](QDialog&) {
        ++runs;
        return int(QDialog::Rejected);
    };
    w.action("actLetterStampSimulator")->trigger();
    EXPECT_EQ(runs, 1) << "the simulator opens whatever the file holds";
}

void openSTLExport(TfrmKorv& w, TMessageCatcher& catcher) {
    // Gives the export action a selected piece to work on. The id is set while the shape is still
    // held here; add() then takes ownership and returns the index from which items() gives back a
    // plain pointer owned by the list.
    shape_test::ShapePtr circle = shape_test::circle({50, 50}, 40);
    circle->updateId(w.project.PathList->getNextID());
    TKV_Path* piece = w.project.PathList->items(w.project.PathList->add(std::move(circle), 0));
    piece->SetSelected(true);
    // Fetches the dialog before triggering the action, so that its message hook is set by the time
    // the settings file is read.
    TfrmSTLExportOptions& dlg = w.stlExportDialog();
    dlg.FDialogs.ShowMessage = catcher.record();
    // show() lets the dialog go through its showing code without blocking as exec() would. It
    // leaves the dialog visible, which is why it is hidden by hand after the action.
    dlg.FDialogs.Exec = [](QDialog& d) {
        d.show();
        return int(QDialog::Rejected);
    };
    w.action("actExportAsSTL")->trigger();
    dlg.hide();
}

void pasteShapes(TfrmKorv& w, TMessageCatcher&) {
    w.action("actPasteFromClipboard")->trigger();
    // Clears the dragging state whatever the paste did, so that the row closes a window with no
    // drag in progress.
    w.dragging.FIsShapeDragging = false;
}

// QDir::home() follows the temporary HOME, so this is the file the test has just written. The name
// has to match the tsv path in userFileCases().
void importTranslation(TfrmKorv& w, TMessageCatcher&) { w.importTranslationFile(QDir::home().filePath("import.tsv")); }

// ---- Damaged files ---------------------------------------------------------------------------

QByteArray goodIronsFile() {
    // Builds the text with the program's own writer: the built-in irons first, then one group of
    // the user's at the end. Tests damage that last group by searching for its blades text, so
    // changing the blade list here means changing those search strings too.
    TPrickingIronGroupList groups;
    addBuiltInPrickingIrons(groups, QString(), false);
    auto mine = std::make_unique<TPrickingIronGroup>(false);
    mine->FPrickingIron->FName = QStringLiteral("My French 3.5");
    mine->FPrickingIron->FPitch = 3.5f;
    mine->FAvailableBlades = {1, 2, 6};
    groups.push_back(std::move(mine));
    return QByteArray::fromStdString(prickingIronGroupsFileText(groups));
}

QByteArray withStrayComma(QByteArray bytes) {
    // ...}]}\n becomes ...},]}\n: one comma too many before the end of the list.
    const qsizetype end = bytes.lastIndexOf("]}");
    bytes.insert(end, ",");
    return bytes;
}

// Begins with a UTF-8 byte order mark, so the reader has to cope with one. The rows depend on the
// exact text: the first 100 bytes end just after the opening quote of the first stamp's letter,
// and the quantity 2 occurs once, in the Script set.
const QByteArray kLetterStamps =
    "\xEF\xBB\xBF{\"letter_height\":7.0,\"gap\":0.0,\"font_sets\":[{\"name\":\"Small\",\"font_face\":\"Arial\","
    "\"stamps\":[{\"lt\":\"A\",\"w\":3.0,\"q\":4},{\"lt\":\" \",\"w\":2.5,\"q\":1}]},{\"name\":\"Script\","
    "\"font_face\":\"Liberation Serif\",\"stamps\":[{\"lt\":\"B\",\"w\":4.0,\"q\":2}]}]}\n";

std::vector<TUserFileCase> userFileCases() {
    const QString options = "korvel/kv_options.ini";
    const QString irons = "korvel/prickingirons.kvcp";
    const QString stamps = "korvel/scrt_fontsets.kvls";
    const QString stl = "korvel/STLExport.ini";
    const QString tsv = "import.tsv";
    const QString clipboard = "korvel/copied_shapes.json";
    QByteArray copiedShapes;
    {
        // Holds one circle and one arc just long enough to turn them into the text of a clipboard
        // file, so the rows damage what the program itself would write.
        TShapeBuffer buffer;
        buffer.push_back(shape_test::circle({30, 30}, 20));
        buffer.push_back(shape_test::arc({0, 0}, 12, 0, 120));
        copiedShapes = QByteArray::fromStdString(clipboardFileText(buffer));
    }
    QByteArray ironsWithHugeCount = goodIronsFile();
    // replace() does nothing, without a word, when the searched text is absent. If the format of
    // the irons file changes, this row would then test an undamaged file and fail for want of a
    // message.
    ironsWithHugeCount.replace("\"blades\":[\"1\",\"2\",\"6\"]", "\"blades\":[\"1\",\"2147483647\"]");
    QByteArray stampsWithHugeQuantity = kLetterStamps;
    // The new quantity is past the range of a 32-bit integer, while the file stays valid JSON.
    // Only the value can be objected to, not the syntax.
    stampsWithHugeQuantity.replace("\"q\":2}", "\"q\":99999999999}");
    QByteArray indexWithHugeCount;
    // The loop includes its upper bound, so the index gets kMaxRepositoryIndexLines + 1 lines, one
    // more than the limit.
    for (int i = 0; i <= kMaxRepositoryIndexLines; ++i) indexWithHugeCount += "part.kvcr\n";
    // The language row gets 1500 columns, l0 to l1499, and the one translation row below it fills
    // just the first of them.
    QByteArray tsvWithHugeCount = "0\ttwo-letter-codes";
    for (int i = 0; i < 1500; ++i) tsvWithHugeCount += "\tl" + QByteArray::number(i);
    tsvWithHugeCount += "\n1\tactUndo\tUndo\n";
    // A row with empty braces at the end counts on start-up reading its file. Rows that only
    // change a value keep the syntax valid, so they test the checks on values, and the cut and
    // stray-comma rows test the parsers.
    return {
        {"options: a stray comma in a number", options,
         "[Version]\nAppVersion=3.7.9\n[Stitch]\nThreadThickness=3,,5\nThreadDiameterMm=0.6\n[General]\nNewSet=1\n", {}},
        {"options: cut off in a section name", options,
         "[Version]\nAppVersion=3.7.9\n[Stitch]\nThreadThickness=2.5\n[General]\nNewSet=1\n[LinePal", {}},
        {"options: a font count of 2^31 - 1", options,
         "[General]\nNewSet=1\n[Font]\nRequireReset=0\ncount=2147483647\nfamily0=Liberation Sans\n", {}},
        {"irons: a stray comma", irons, withStrayComma(goodIronsFile()), {}},
        {"irons: cut off in the middle", irons, goodIronsFile().left(goodIronsFile().size() / 2), {}},
        {"irons: a blade count of 2^31 - 1", irons, ironsWithHugeCount, {}},
        {"letter stamps: a stray comma", stamps, withStrayComma(kLetterStamps), openLetterStampSimulator},
        {"letter stamps: cut off in the middle", stamps, kLetterStamps.left(100), openLetterStampSimulator},
        {"letter stamps: a quantity beyond the integers", stamps, stampsWithHugeQuantity, openLetterStampSimulator},
        {"letter stamps: a set without a name", stamps,
         QByteArray(kLetterStamps).replace("{\"name\":\"Script\",", "{"), openLetterStampSimulator},
        {"STL settings: a stray comma in a number", stl, "[STL]\nThickness=2,,5\nFilletSteps=6\n", openSTLExport},
        {"STL settings: cut off in a key", stl, "[STL]\nThickness=2.5\nEdgeTopMo", openSTLExport},
        {"STL settings: fillet steps of 2^31 - 1", stl, "[STL]\nFilletSteps=2147483647\n", openSTLExport},
        {"catalog: the single catalog file of older versions with a stray comma", "korvel/catalog_shops.json",
         "{\"Shops\":[],}", {}},
        {"repository: the tree with a stray comma", "korvel/repository/repository_tree.json",
         "{\"name\":\"\",\"id\":\"{0}\",\"exp\":false,\"shapes\":[],\"subTreeItems\":[],}", {}},
        {"repository: an index longer than any repository", "korvel/repository/repository_index.txt",
         indexWithHugeCount, {}},
        {"copied shapes: a stray comma", clipboard, withStrayComma(copiedShapes), pasteShapes},
        {"copied shapes: cut off in the middle", clipboard, copiedShapes.left(copiedShapes.size() / 2), pasteShapes},
        {"copied shapes: a record that is no shape", clipboard,
         QByteArray(copiedShapes).replace("\"shapes\":[", "\"shapes\":[{\"type\":\"ARC\"},"), pasteShapes},
        {"translation table: cut off in the language row", tsv, "0\ttwo-letter-co", importTranslation},
        {"translation table: 1500 language columns", tsv, tsvWithHugeCount, importTranslation},
    };
}

} // namespace

// Rows for further files of the data folder go into userFileCases() (the
// catalog's and the repository's files have a table of their own besides).
TEST(UserFilesRobustness, ADamagedFileIsKeptAndNamedInOneMessage) {
    for (const TUserFileCase& row : userFileCases()) {
        SCOPED_TRACE(row.Name);
        // A new HOME for each row, so that no file, kept copy or setting of one row reaches the
        // next. It must exist before the window is constructed.
        TemporaryHome home;
        const QString path = QDir(home.path()).filePath(row.File);
        writeBytes(path, row.Bytes);
        TMessageCatcher catcher;
        {
            // The inner block destroys the window before the files are compared, so whatever
            // closing and destruction write is part of what is checked.
            TfrmKorv w({}, nullptr, TStartMode::Quiet, catcher.hooks());
            catcher.attach(w);
            // Runs work that start-up has queued and lets the catcher's timer tick before the row
            // uses the window.
            QCoreApplication::processEvents();
            if (row.Use) row.Use(w, catcher);
            w.close();
            QCoreApplication::processEvents();
        }
        // Either place will do: the bytes may still be in the file itself or in any copy beside
        // it. They must be identical, so a repaired or re-formatted version does not count.
        bool kept = readBytes(path) == row.Bytes;
        for (const QString& copy : keptBeside(path)) kept = kept || readBytes(copy) == row.Bytes;
        EXPECT_TRUE(kept) << "the original bytes are nowhere";
        const QStringList named = catcher.naming(path);
        // Exactly one: none would mean the damage passed in silence, and two that start-up, use or
        // closing reported the same file again.
        EXPECT_EQ(named.size(), 1) << named.join("\n---\n").toStdString() << "\n(all: "
                                   << catcher.Messages.join("\n---\n").toStdString() << ")";
    }
}

// ---- Unreadable pricking-iron file --------------------------------------------------------------

TEST(UserFilesRobustness, AnUnreadableIronsFileIsMovedAsideBeforeTheBuiltInIronsAreWritten) {
    TemporaryHome home;
    const QString path = QDir(home.path()).filePath("korvel/prickingirons.kvcp");
    const QByteArray damaged = withStrayComma(goodIronsFile());
    writeBytes(path, damaged);
    TMessageCatcher catcher;
    {
        TfrmKorv w({}, nullptr, TStartMode::Quiet, catcher.hooks());
        catcher.attach(w);
        QCoreApplication::processEvents();
        // The file held twenty-one groups, but a syntax error makes the whole of it unreadable, so
        // the user's own group is not among these.
        EXPECT_EQ(w.project.FPrickingIronGroups.size(), 20u) << "the built-in irons to work with";
        // An ASSERT, because the lines below index the first message and the first kept copy.
        ASSERT_EQ(catcher.Messages.size(), 1);
        const QStringList kept = keptBeside(path);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(readBytes(kept[0]), damaged);
        // Has to be checked before the close, which writes a new file to this same path.
        EXPECT_FALSE(QFile::exists(path));
        const QString message = catcher.Messages[0];
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();
        EXPECT_TRUE(message.contains("not valid JSON")) << message.toStdString();
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(kept[0]))) << message.toStdString();
        w.close();
    }
    // value(0) gives an empty string when no copy is found, so the check then fails instead of
    // indexing past the end.
    EXPECT_EQ(readBytes(keptBeside(path).value(0)), damaged) << "closing never touches the kept file";
    TPrickingIronGroupList written;
    EXPECT_EQ(loadPrickingIronGroups(path, written).GroupsAdded, 20);

    // The next start finds a good file and says nothing.
    TMessageCatcher again;
    TfrmKorv w({}, nullptr, TStartMode::Quiet, again.hooks());
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.Messages.isEmpty()) << again.Messages.join("\n").toStdString();
}

TEST(UserFilesRobustness, IronsThatCouldNotBeReadStayInTheFileWhenTheOthersAreSaved) {
    TemporaryHome home;
    const QString path = QDir(home.path()).filePath("korvel/prickingirons.kvcp");
    QByteArray bytes = goodIronsFile();
    // The file remains valid JSON and one blade count in it is negative. That makes a single group
    // unreadable rather than the file, so the other twenty load.
    bytes.replace("\"blades\":[\"1\",\"2\",\"6\"]", "\"blades\":[\"1\",\"-4\"]");
    writeBytes(path, bytes);
    // The newer built-in sets were added in an earlier run.
    writeBytes(QDir(home.path()).filePath("korvel/kv_options.ini"), "[General]\nNewSet=1\n");
    TMessageCatcher catcher;
    {
        TfrmKorv w({}, nullptr, TStartMode::Quiet, catcher.hooks());
        catcher.attach(w);
        QCoreApplication::processEvents();
        ASSERT_EQ(w.project.FPrickingIronGroups.size(), 20u) << "the group with the bad count is left out";
        ASSERT_EQ(catcher.Messages.size(), 1);
        // Groups are counted from zero here: twenty built-in ones are 0 to 19, and the user's own
        // group at the end is 20.
        EXPECT_TRUE(catcher.Messages[0].contains("group 20: the blade count -4 is out of range"))
            << catcher.Messages[0].toStdString();
        // This copy edits another iron.
        w.project.FPrickingIronGroups[0]->FPrickingIron->FName = QStringLiteral("Diamond 3mm (mine)");
        w.close();
    }
    // Read after the window is gone. The save has to merge: writing just the twenty groups in
    // memory would lose the one the user was told about.
    const QByteArray after = readBytes(path);
    EXPECT_TRUE(after.contains("\"nm\":\"Diamond 3mm (mine)\"")) << "this copy's change";
    EXPECT_TRUE(after.contains("\"nm\":\"My French 3.5\",\"bt\":\"F\",\"p\":\"3.5\"")) << "the group it could not read";
    EXPECT_TRUE(after.contains("\"blades\":[\"1\",\"-4\"]"));
}

// ---- Two running copies on one data folder ------------------------------------------------------

TEST(UserFilesRobustness, TwoCopiesKeepEachOthersChangesWhicheverClosesLast) {
    for (const bool ironCopyClosesFirst : {true, false}) {
        SCOPED_TRACE(ironCopyClosesFirst ? "the copy with the new iron closes first" : "it closes last");
        TemporaryHome home;
        {
            // An earlier run left its files.
            TfrmKorv earlier;
            earlier.close();
        }
        const QString ironsPath = QDir(home.path()).filePath("korvel/prickingirons.kvcp");
        const QString optionsPath = QDir(home.path()).filePath("korvel/kv_options.ini");
        TMessageCatcher catcher;
        // Both copies are running before either changes anything, so each has read the same files
        // and knows nothing of the other's change. They share the catcher, so a message from
        // either one fails the test.
        auto ironCopy = std::make_unique<TfrmKorv>(QStringList{}, nullptr, TStartMode::Quiet, catcher.hooks());
        auto threadCopy = std::make_unique<TfrmKorv>(QStringList{"--instance-id", "2"}, nullptr, TStartMode::Quiet,
                                                     catcher.hooks());
        // Kept to make sure below that 0.8 really is a change; if it were already the value, the
        // test would prove nothing.
        const float diameterBefore = threadCopy->interfaceSettings.FOptions->FThreadDiameterMm;

        // One copy gets a new iron through the toolbox.
        ironCopy->FStitchingDialogs.ExecPrickingToolbox = [](TfrmChangeStitchingHoleType& d) {
            // Plays the user's part in the toolbox: create the group, fill in its fields, apply,
            // then leave. The fields must be filled before applying, and the result is read last,
            // as a modal run would return it.
            d.btnCreateNewGroupClick();
            d.edPrickingIronName->setText(QStringLiteral("My Round 3.5"));
            d.cmbStitchingHoleType->setCurrentIndex(3);
            d.nbPitch1->setValue(3.5);
            d.edNumOfBlades->setText(QStringLiteral("2 5"));
            EXPECT_TRUE(d.btnPTB_ApplyChangeClick());
            d.Button1Click();
            return int(d.result());
        };
        ironCopy->actChangeStitchingHoleShapeExecute();
        ASSERT_EQ(ironCopy->project.FPrickingIronGroups.size(), 21u);
        // The other chooses a thicker thread and a palette colour.
        threadCopy->interfaceSettings.FOptions->FThreadDiameterMm = 0.8f;
        threadCopy->newShapeStyle.FPalletList[5]->FColor_BlackMode = 0xFF123456u;
        ASSERT_NE(diameterBefore, 0.8f);

        if (ironCopyClosesFirst) {
            ironCopy->close();
            threadCopy->close();
        } else {
            threadCopy->close();
            ironCopy->close();
        }
        // Both windows are destroyed before the files are read, so nothing can be written after
        // the checks.
        ironCopy.reset();
        threadCopy.reset();
        EXPECT_TRUE(catcher.Messages.isEmpty()) << catcher.Messages.join("\n").toStdString();

        TPrickingIronGroupList irons;
        loadPrickingIronGroups(ironsPath, irons);
        // A merge that simply appended one copy's list to the other's would give more than
        // twenty-one, with the built-in irons doubled.
        ASSERT_EQ(irons.size(), 21u) << "the twenty irons once and the new one";
        EXPECT_EQ(irons.back()->FPrickingIron->FName, QStringLiteral("My Round 3.5"));
        const QByteArray options = readBytes(optionsPath);
        // The setting is a float written with 15 significant digits, and the float nearest to 0.8
        // is 0.800000011920929.
        EXPECT_TRUE(options.contains("ThreadDiameterMm=0.800000011920929")) << options.toStdString();

        // The next start has both.
        TfrmKorv next;
        EXPECT_FLOAT_EQ(next.interfaceSettings.FOptions->FThreadDiameterMm, 0.8f);
        EXPECT_EQ(next.newShapeStyle.FPalletList[5]->FColor_BlackMode, 0xFF123456u);
        ASSERT_EQ(next.project.FPrickingIronGroups.size(), 21u);
        EXPECT_EQ(next.project.FPrickingIronGroups.back()->FPrickingIron->FName, QStringLiteral("My Round 3.5"));
    }
}

TEST(UserFilesRobustness, ASettingChangedInBothCopiesTakesTheValueOfTheCopyClosedLast) {
    TemporaryHome home;
    {
        TfrmKorv earlier;
        earlier.close();
    }
    // Both windows read the folder before either setting is changed. The second then closes over a
    // file that already holds 0.6 from the first, and its own 0.7 has to win.
    TfrmKorv first, second;
    first.interfaceSettings.FOptions->FThreadDiameterMm = 0.6f;
    second.interfaceSettings.FOptions->FThreadDiameterMm = 0.7f;
    first.close();
    second.close();
    TfrmKorv next;
    EXPECT_FLOAT_EQ(next.interfaceSettings.FOptions->FThreadDiameterMm, 0.7f);
}

// ---- A count from the options file --------------------------------------------------------------

TEST(UserFilesRobustness, AHugeFontCountStartsAtOnceAndIsRepairedWithTheOriginalKept) {
    TemporaryHome home;
    const QString path = QDir(home.path()).filePath("korvel/kv_options.ini");
    // The thread diameter stands before the bad count and is valid, so it shows whether one bad
    // value costs the user the other settings.
    const QByteArray damaged = "[Stitch]\nThreadDiameterMm=0.6\n[Font]\nRequireReset=0\ncount=2147483647\nfamily0=A\n";
    writeBytes(path, damaged);
    TMessageCatcher catcher;
    {
        TfrmKorv w({}, nullptr, TStartMode::Quiet, catcher.hooks());
        QCoreApplication::processEvents();
        EXPECT_FLOAT_EQ(w.interfaceSettings.FOptions->FThreadDiameterMm, 0.6f) << "the rest of the file is read";
        EXPECT_GT(w.ui.cmbFontNames->count(), 0) << "the system's fonts";
        // The count must not be taken from the file as a size for the list: kMaxCachedFontFamilies
        // bounds it, and the check above rules out an empty list.
        EXPECT_LE(w.ui.cmbFontNames->count(), kMaxCachedFontFamilies);
        ASSERT_EQ(catcher.Messages.size(), 1);
        EXPECT_TRUE(catcher.Messages[0].contains("[Font] count")) << catcher.Messages[0].toStdString();
        w.close();
    }
    const QStringList kept = keptBeside(path);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readBytes(kept[0]), damaged);
    const QByteArray repaired = readBytes(path);
    EXPECT_FALSE(repaired.contains("count=2147483647")) << repaired.toStdString();
    // The damaged file said 0.6, and this is the float 0.6 written out in 15 digits. It shows both
    // that the file was written anew and that the setting was carried over.
    EXPECT_TRUE(repaired.contains("ThreadDiameterMm=0.600000023841858"));

    TMessageCatcher again;
    TfrmKorv w({}, nullptr, TStartMode::Quiet, again.hooks());
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.Messages.isEmpty()) << again.Messages.join("\n").toStdString();
}

// A data folder this user may not write to: the close names the system's
// reason for every file it could not write (never another copy's lock), once
// each, and where the changes went instead; nothing the user changed is lost.
TEST(UserFilesRobustness, AFolderThatRefusesWritesIsNamedWithTheSystemsReasonAndTheChangesKept) {
    TemporaryHome home;
    {
        // An earlier run creates the folder and its files while writing is still allowed.
        TfrmKorv earlier;
        earlier.close();
    }
    const QString data = QDir(home.path()).filePath("korvel");
    TMessageCatcher catcher;
    auto w = std::make_unique<TfrmKorv>(QStringList{}, nullptr, TStartMode::Quiet, catcher.hooks());
    catcher.attach(*w);
    // Without this an automatic save could write the change before the folder is closed to
    // writing, and the close would have nothing left to report.
    w->ui.TimerAutoSave->stop();
    w->interfaceSettings.FOptions->FThreadCycleMm = 555.0f;
    auto group = std::make_unique<TPrickingIronGroup>(false);
    group->FPrickingIron->FName = QStringLiteral("Read-only test iron");
    w->project.FPrickingIronGroups.push_back(std::move(group));
    // Read and execute on the folder still allow listing it and opening its files, but not
    // creating, renaming or deleting entries in it.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner);
    {
        // Lives just for the close, the one step that has to meet the refused permissions.
        ObeyFilePermissions obey;
        w->close();
    }
    // Write permission has to come back, or the entries of the folder could not be deleted when
    // the temporary home is cleared away.
    QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    w.reset();
    QStringList rescued;
    for (const char* file : {"kv_options.ini", "prickingirons.kvcp"}) {
        SCOPED_TRACE(file);
        const QString path = QDir(data).filePath(file);
        QStringList naming;
        // Matches the full path in the data folder rather than the bare name, which the path of
        // the rescued copy might contain as well.
        for (const QString& m : catcher.Messages)
            if (m.contains(path)) naming << m;
        ASSERT_EQ(naming.size(), 1) << catcher.Messages.join("\n").toStdString();
        EXPECT_TRUE(naming.first().contains("Permission denied")) << naming.first().toStdString();
        EXPECT_FALSE(naming.first().contains("another running copy")) << naming.first().toStdString();
        // The searched words are 11 characters long, so this is where the path starts. If they are
        // missing, indexOf() gives -1 and the sum is 10, which the next line rejects.
        const qsizetype from = naming.first().indexOf("written to ") + 11;
        ASSERT_GT(from, 10) << naming.first().toStdString();
        // Takes the text up to the word that follows the path. The loop order fixes the places:
        // rescued[0] is for the options and rescued[1] for the irons.
        rescued << naming.first().mid(from, naming.first().indexOf(" instead", from) - from);
    }
    EXPECT_TRUE(readBytes(rescued[0]).contains("ThreadCycleMm=555")) << rescued[0].toStdString();
    EXPECT_TRUE(readBytes(rescued[1]).contains("Read-only test iron")) << rescued[1].toStdString();
    EXPECT_FALSE(readBytes(QDir(data).filePath("kv_options.ini")).contains("ThreadCycleMm=555"));
    // Must come after the last read, since it deletes the whole folder that holds the rescued
    // options.
    QFileInfo(rescued[0]).dir().removeRecursively();
}

// A kill while a lock file was being made leaves it empty: nobody holds it,
// so the closing copy's change is saved at once, without waiting on it.
TEST(UserFilesRobustness, AnEmptyLockLeftByAKillNeverCostsAClosingCopyItsChange) {
    TemporaryHome home;
    {
        TfrmKorv earlier;
        earlier.close();
    }
    const QString data = QDir(home.path()).filePath("korvel");
    // The locks are named after the files they guard, with .lock added, and are in place before
    // the window starts.
    for (const char* lock : {"kv_options.ini.lock", "prickingirons.kvcp.lock"}) writeBytes(QDir(data).filePath(lock), "");
    TMessageCatcher catcher;
    auto w = std::make_unique<TfrmKorv>(QStringList{}, nullptr, TStartMode::Quiet, catcher.hooks());
    catcher.attach(*w);
    w->ui.TimerAutoSave->stop();
    w->interfaceSettings.FOptions->FThreadCycleMm = 444.0f;
    auto group = std::make_unique<TPrickingIronGroup>(false);
    group->FPrickingIron->FName = QStringLiteral("Empty lock test iron");
    w->project.FPrickingIronGroups.push_back(std::move(group));
    // Times the close alone, not the start of the window. The limit of 4000 milliseconds covers
    // the saving of both files together.
    QElapsedTimer clock;
    clock.start();
    w->close();
    EXPECT_LT(clock.elapsed(), 4000) << "no save waited on a lock nobody holds";
    w.reset();
    EXPECT_TRUE(catcher.Messages.isEmpty()) << catcher.Messages.join("\n").toStdString();
    // The time alone would also pass if the saves had been skipped, so both changes are looked for
    // in the files.
    EXPECT_TRUE(readBytes(QDir(data).filePath("kv_options.ini")).contains("ThreadCycleMm=444"));
    EXPECT_TRUE(readBytes(QDir(data).filePath("prickingirons.kvcp")).contains("Empty lock test iron"));
}
