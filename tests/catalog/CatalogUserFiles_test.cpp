// Nothing the user made in the leather catalog or the parts repository is
// lost: files that cannot be read are kept and named, two running copies on
// one data folder keep each other's changes, deleted shops stay deleted, a
// download never replaces the user's own shop, and a part listed twice is
// loaded once and deleted cleanly. Everything runs through the main window.
#include "LeatherWindowFixture.h"

#include "catalog/fCatalogItem.h"
#include "catalog/fCatalogShop.h"
#include "catalog/fPartsRepository.h"
#include "catalog/uCatalogExchange.h"
#include "catalog/uPartsRepository.h"
#include "catalog/uRepositoryTree.h"
#include "generators/uBuiltinParts.h"
#include "mainwindow/ServiceHooksFixture.h"
#include "widgets/fNumberBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <mutex>
#include <tuple>

using namespace leatherwindow;
using catalogtest::readAll;
using catalogtest::writeAll;

namespace {

QString dataFile(const TemporaryHome& home, const QString& relative) {
    return QDir(home.path()).filePath(QStringLiteral("korvel/") + relative);
}

// The dated copies kept beside a file.
QStringList keptCopies(const QString& file) {
    // Returns bare file names, not paths, so callers join them to the folder again. For
    // "shop_index.txt" the pattern matches names that start with "shop_index.txt." and end in
    // ".bak".
    const QFileInfo info(file);
    return QDir(info.absolutePath())
        .entryList({info.fileName() + QStringLiteral(".*.bak")}, QDir::Files, QDir::Name);
}

// A window on the data folder whose start-up messages and catalog dialogs are recorded.
struct RecordedWindow {
    // Empty after close(), so nothing may go through W or the arrow operator from then on; R and
    // StartupMessages stay readable, and the tests check them after closing.
    std::unique_ptr<TfrmKorv> W;
    TRecordedDialogs R;
    QStringList StartupMessages;

    explicit RecordedWindow(TServiceHooks hooks = {}) {
        W = std::make_unique<TfrmKorv>(QStringList{}, nullptr, TStartMode::Quiet, std::move(hooks));
        // With the timer stopped no timed save can write files in the middle of a test, so what is
        // on disk comes from start-up, the test's own steps and closing.
        W->ui.TimerAutoSave->stop();
        recordDialogs(*W, R);
        // Must be installed before the events are processed below, or the start-up messages would
        // go to another handler and be missed. The lambda holds this, so a RecordedWindow must
        // stay where it was built.
        W->FProjectDialogs.ShowError = [this](const QString& text) { StartupMessages << text; };
        W->FProjectDialogs.AskSaveChanges = [](const QString&) { return TSaveAnswer::No; };
        QApplication::processEvents();  // the start-up messages wait for the event loop
    }
    TfrmKorv* operator->() const { return W.get(); }
    // Every message shown, at start-up or since.
    QStringList messages() const { return StartupMessages + R.Errors + R.Messages; }
    void close() {
        // Asks the window as a user's close would, then destroys it. A refused close marks the
        // test as failed but the window still goes, so later steps see a closed copy.
        bool canClose = false;
        W->FormCloseQuery(canClose);
        EXPECT_TRUE(canClose);
        W.reset();
    }
};

QStringList shopNames(const TfrmKorv& w) {
    // Names come in the order of the shop list, so comparing the result with a list also checks
    // the order.
    QStringList names;
    for (const auto& s : w.catalogs.FCatalogDict->FShops) names << s->FName;
    return names;
}

// A user's own part: a card slot with rounded ends and a row of holes' guide line.
std::unique_ptr<TKV_Path> cardSlotPart(const char* name) {
    auto part = std::make_unique<TKV_Path>(0, 0xFF8B4513u, 0.5f, TStrokeDash::Solid, -1);
    part->FName = QString::fromUtf8(name);
    // The outline runs from (10,0) to (80,0), takes a half turn about (80,10) with radius 10 down
    // to (80,20), goes back to (10,20), and a half turn about (10,10) ends at (10,0) again. The
    // slot thus spans 0 to 90 across and 0 to 20 down.
    part->FData.moveTo({10, 0});
    part->FData.lineTo({80, 0});
    part->FData.addArc({80, 10}, {10, 10}, -90.0, 180.0);
    part->FData.lineTo({10, 20});
    part->FData.addArc({10, 10}, {10, 10}, 90.0, 180.0);
    part->FData.closePath();
    return part;
}

QByteArray withStrayComma(const QByteArray& json) {
    // "...]}\n" -> "...],}\n": one trailing comma, as a hand edit leaves it.
    QByteArray bytes = json;
    // The text must hold a closing brace, since the position found is used unchecked. The last one
    // closes the root object, so only the very end of the file is wrong and everything before it
    // is still well formed.
    const qsizetype at = bytes.lastIndexOf('}');
    bytes.insert(at, ',');
    return bytes;
}

QByteArray manyLines(int count) {
    QByteArray bytes;
    bytes.reserve(qsizetype(count) * 5);
    for (int i = 0; i < count; ++i) bytes += "line\n";
    return bytes;
}

} // namespace

// ---- Files that cannot be read ------------------------------------------------------------------

// Each catalog and repository file, damaged: the window starts, the file is
// kept byte for byte beside itself, one message names it, and closing the
// window does not write over the kept copy.
TEST(CatalogUserFiles, AnUnreadableFileIsKeptAndNamedOnce) {
    struct Row {
        const char* name;
        // Writes the damaged file (and whatever it needs) into the home; returns its path.
        std::function<QString(const TemporaryHome&)> damage;
    };
    // Sets up the ordinary test catalog and picks its first shop file in name order. Which shop
    // that is does not matter to the rows, but there must be at least one file, as front() needs a
    // non-empty list.
    auto shopFileOf = [](const TemporaryHome& home) {
        writeTestCatalog(home.path());
        const QDir v2(dataFile(home, "catalogs/v2"));
        return v2.filePath(v2.entryList({"catalog_shop_*.json"}, QDir::Files, QDir::Name).front());
    };
    const Row rows[] = {
        {"a shop file with a stray comma",
         [&](const TemporaryHome& home) {
             const QString file = shopFileOf(home);
             writeAll(file, withStrayComma(readAll(file)));
             return file;
         }},
        {"a shop file cut short",
         [&](const TemporaryHome& home) {
             const QString file = shopFileOf(home);
             const QByteArray bytes = readAll(file);
             // Half the bytes leave the outer brackets unclosed, as a write that was interrupted
             // would.
             writeAll(file, bytes.left(bytes.size() / 2));
             return file;
         }},
        {"a shop index of more lines than any catalog has shops",
         [&](const TemporaryHome& home) {
             writeTestCatalog(home.path());
             const QString file = dataFile(home, "catalogs/v2/shop_index.txt");
             // One line over the limit is the smallest count that must be refused; taking it from
             // the constant keeps the row right if the limit changes.
             writeAll(file, manyLines(kMaxCatalogIndexLines + 1));
             return file;
         }},
        {"the old single catalog file with a stray comma",
         [&](const TemporaryHome& home) {
             const QString file = dataFile(home, "catalog_shops.json");
             TJson root = TJson::object();
             root["Shops"] = TJson::array({catalogtest::shop("Old tannery", 2)->ToJson()});
             writeAll(file, withStrayComma(catalogtest::bytesOf(jsonio::write(root))));
             return file;
         }},
        {"an old-layout shop file cut short",
         [&](const TemporaryHome& home) {
             auto s = catalogtest::shop("Old layout", 2);
             // The old layout keeps shop files directly in the catalogs folder, not in v2 below
             // it, and the file name comes from the shop itself.
             const QString file = dataFile(home, "catalogs/" + s->getFileName());
             const QByteArray bytes = catalogtest::bytesOf(catalogShopFileText(*s, "3.0"));
             writeAll(file, bytes.left(bytes.size() - 20));
             return file;
         }},
        {"the repository tree with a stray comma",
         [&](const TemporaryHome& home) {
             const QString file = dataFile(home, "repository/repository_tree.json");
             // Well formed except for the comma before the last brace.
             writeAll(file, "{\"name\":\"\",\"id\":\"{0}\",\"exp\":false,\"shapes\":[],\"subTreeItems\":[],}");
             return file;
         }},
        {"a repository index of more lines than any repository has parts",
         [&](const TemporaryHome& home) {
             const QString file = dataFile(home, "repository/repository_index.txt");
             writeAll(file, manyLines(kMaxRepositoryIndexLines + 1));
             return file;
         }},
        {"a user's part file cut short",
         [&](const TemporaryHome& home) {
             auto part = cardSlotPart("Card slot");
             const QString file =
                 dataFile(home, "repository/" + QString::fromStdString(part->FGUID.toString()) + ".kvcr");
             const QByteArray bytes = catalogtest::bytesOf(repositoryPartFileText(*part));
             writeAll(file, bytes.left(bytes.size() / 3));
             return file;
         }},
    };
    for (const Row& row : rows) {
        // Each row gets its own home, declared before the windows so that the folder is removed
        // only after they are gone.
        TemporaryHome home;
        const QString file = row.damage(home);
        // Read before the first window starts, because the window may put a new file at the same
        // path.
        const QByteArray original = readAll(file);
        // Guards the comparisons below: readAll gives empty bytes for a missing file, so a row
        // that wrote nothing could otherwise seem to match.
        ASSERT_FALSE(original.isEmpty()) << row.name;

        RecordedWindow w;
        // Looked for before closing, so the copy has to be made while the window starts, not when
        // it saves.
        const QStringList kept = keptCopies(file);
        ASSERT_EQ(kept.size(), 1) << row.name;
        const QString keptFile = QDir(QFileInfo(file).absolutePath()).filePath(kept[0]);
        EXPECT_EQ(readAll(keptFile), original) << row.name;
        w.close();
        EXPECT_EQ(readAll(keptFile), original) << row.name << ": the kept copy is never written over";
        // Holds whether the window wrote a new file or left none there; only the damaged bytes
        // still lying at the path would fail.
        EXPECT_NE(readAll(file), original) << row.name;
        int naming = 0;
        // The path of a kept copy begins with the path of the file itself, so a second message
        // that named only the copy would be counted too.
        for (const QString& m : w.StartupMessages + w.R.Errors)
            if (m.contains(file)) ++naming;
        EXPECT_EQ(naming, 1) << row.name << ": " << (w.StartupMessages + w.R.Errors).join("\n").toStdString();
        const QStringList all = w.StartupMessages + w.R.Errors;
        const auto message = std::find_if(all.begin(), all.end(), [&](const QString& m) { return m.contains(file); });
        // The count above already reports a missing message; the check here only avoids reading
        // past the end of the list.
        if (message != all.end()) {
            EXPECT_TRUE(message->contains(keptFile)) << row.name;
        }

        // The next start reads what the window wrote and says nothing more.
        RecordedWindow again;
        EXPECT_TRUE(again.StartupMessages.isEmpty()) << row.name << ": " << again.StartupMessages.join("\n").toStdString();
        // Still one copy after the second start: a file the window wrote itself must not be taken
        // for a damaged one and set aside again.
        EXPECT_EQ(keptCopies(file).size(), 1) << row.name;
    }
}

// What could be read of a damaged old catalog file is carried over; the
// rest stays in the kept copy.
TEST(CatalogUserFiles, TheReadableShopsOfAPartlyDamagedFileAreWrittenAgain) {
    TemporaryHome home;
    auto good = catalogtest::shop("Saddlery", 3);
    auto bad = catalogtest::shop("Damaged", 1);
    TJson damaged = bad->ToJson();
    // Removes the name of the shop's only leather. The text stays valid JSON, so the trouble shows
    // only when that shop is read, and the shop beside it can still be used.
    damaged["Items"][0]["Items"][0].erase("Name");
    TJson root = TJson::object();
    root["Shops"] = TJson::array({good->ToJson(), damaged});
    const QString file = dataFile(home, "catalog_shops.json");
    const QByteArray original = catalogtest::bytesOf(jsonio::write(root));
    writeAll(file, original);
    {
        RecordedWindow w;
        // The whole shop "Damaged" is left out, not just its nameless leather.
        EXPECT_EQ(shopNames(*w.W), QStringList{"Saddlery"});
        ASSERT_EQ(keptCopies(file).size(), 1);
        // The kept copy has the original bytes, including the shop that could not be read, so
        // nothing of it is lost when the file's readable part is written again.
        EXPECT_EQ(readAll(QDir(home.path() + "/korvel").filePath(keptCopies(file)[0])), original);
        EXPECT_EQ(w.StartupMessages.size(), 1);
        w.close();
    }
    RecordedWindow again;
    EXPECT_EQ(shopNames(*again.W), QStringList{"Saddlery"});
    // All three leathers of "Saddlery" came through the save made by the first window.
    EXPECT_EQ(again->catalogs.FCatalogDict->leatherCount(), 3);
}

// ---- Two running copies --------------------------------------------------------------------------

namespace {

// Edits the leather in row `row` of the shop's first brand through the
// leather editor: a new name and price, the picture kept.
void editLeather(RecordedWindow& w, int shop, int row, const QString& name, double price) {
    // Rows do not count leathers from 0: the test below reaches the brand's item 0 with row 1 and
    // its item 1 with row 2.
    w->ui.cmbLeatherShop->setCurrentIndex(shop);
    w->ui.lbLeatherItems->setCurrentRow(row);
    // Set before the click, because the dialog is answered while the click is being handled. Name
    // and price are captured by value since the handler outlives this call. The cast is unchecked,
    // so no other kind of dialog may open while the handler is in place.
    w.R.OnExec = [name, price](QDialog& d) {
        auto& item = static_cast<TfrmCatalogItem&>(d);
        item.edName->setText(name);
        item.nbCatalogItemUnitPrice->setValue(price);
        item.Button1Click();
        // Accepts only if the editor took the input; had Button1Click not set 1, the dialog would
        // be rejected and the caller's check of the new name would fail.
        return item.FPressedButton == 1 ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    w->sbLeather_editLeatherClick();
}

} // namespace

// One window adds a shop and edits a leather of shop Alpha; the other edits
// another leather of the same shop. Closed in either order, the next start
// has all three changes: the shop's file holds both windows' edits.
TEST(CatalogUserFiles, TwoWindowsOnOneDataFolderKeepEachOthersChanges) {
    for (const bool adderClosesFirst : {true, false}) {
        TemporaryHome home;
        writeTestCatalog(home.path());
        RecordedWindow adder;
        // Both windows load the folder before either changes anything, so neither has the other's
        // edits in memory and they can only meet through the files.
        RecordedWindow editor;
        // The leathers are remembered by GUID because their names are about to change. Both
        // windows read the same files, so a GUID taken from one also finds the leather in the
        // other.
        const TGUID first = adder->catalogs.FCatalogDict->FShops[0]->FItems[0]->FItems[0]->FGUID;
        const TGUID second = adder->catalogs.FCatalogDict->FShops[0]->FItems[0]->FItems[1]->FGUID;

        adder.R.OnExec = [](QDialog& d) {
            static_cast<TCatalogNameDialog&>(d).edName->setText(QStringLiteral("Gamma Leathers"));
            return int(QDialog::Accepted);
        };
        adder->sbLeather_addShopClick();
        ASSERT_EQ(shopNames(*adder.W), (QStringList{"Alpha", "Beta", "Gamma Leathers"}));
        // Replaces the handler that answered the name dialog above, so the shop has to be added
        // before this edit.
        editLeather(adder, 0, 2, QStringLiteral("Alpha L1 (waxed)"), 17.0);
        ASSERT_EQ(adder->catalogs.FCatalogDict->findCatalogItem(second)->FName, QStringLiteral("Alpha L1 (waxed)"));

        editLeather(editor, 0, 1, QStringLiteral("Alpha L0 (oiled)"), 31.0);
        ASSERT_EQ(editor->catalogs.FCatalogDict->findCatalogItem(first)->FName, QStringLiteral("Alpha L0 (oiled)"));

        // Whichever window closes second finds files changed since it loaded them. If it simply
        // wrote its own state, the first window's edit would vanish, and trying both orders covers
        // each of them in that role.
        if (adderClosesFirst) {
            adder.close();
            editor.close();
        } else {
            editor.close();
            adder.close();
        }
        EXPECT_TRUE(adder.R.Errors.isEmpty()) << adder.R.Errors.join("\n").toStdString();
        EXPECT_TRUE(editor.R.Errors.isEmpty()) << editor.R.Errors.join("\n").toStdString();

        RecordedWindow after;
        EXPECT_EQ(shopNames(*after.W), (QStringList{"Alpha", "Beta", "Gamma Leathers"})) << adderClosesFirst;
        // A merge that kept an edited leather twice, under its old and its new name, would bring
        // the count above 3.
        EXPECT_EQ(after->catalogs.FCatalogDict->leatherCount(), 3) << adderClosesFirst;
        for (const auto& [guid, name, price] : {std::tuple{first, "Alpha L0 (oiled)", 31.0f},
                                                std::tuple{second, "Alpha L1 (waxed)", 17.0f}}) {
            TKV_Catalog* leather = after->catalogs.FCatalogDict->findCatalogItem(guid);
            ASSERT_NE(leather, nullptr) << adderClosesFirst;
            EXPECT_EQ(leather->FName, QString::fromUtf8(name)) << adderClosesFirst;
            EXPECT_FLOAT_EQ(leather->FUnitPrice, price) << adderClosesFirst;
            // Neither window touched the picture, so it has to survive both the edit and the
            // merging of the two versions.
            EXPECT_NE(leather->getCatalogImage(), nullptr) << name << ": its picture kept";
        }
    }
}

// ---- Deleted shops stay deleted ---------------------------------------------------------------------

TEST(CatalogUserFiles, ShopsDeletedOneByOneDoNotComeBackFromAnOlderCatalogFile) {
    TemporaryHome home;
    writeTestCatalog(home.path());
    // An older installation's single catalog file still lies in the data folder.
    TJson root = TJson::object();
    // These shops share their names with the current catalog, so if the old file were ever read
    // again, "Alpha" and "Beta" would show up in the checks below.
    root["Shops"] = TJson::array({catalogtest::shop("Alpha", 2)->ToJson(), catalogtest::shop("Beta", 1)->ToJson()});
    const QString legacy = dataFile(home, "catalog_shops.json");
    writeAll(legacy, catalogtest::bytesOf(jsonio::write(root)));
    {
        RecordedWindow w;
        // Two names, not four: with a current catalog present, the old file adds nothing.
        ASSERT_EQ(shopNames(*w.W), (QStringList{"Alpha", "Beta"}));
        // Deletes the first shop each time, as the list moves up. The loop ends because every
        // delete shortens the combo box.
        while (w->ui.cmbLeatherShop->count() > 0) {
            w->ui.cmbLeatherShop->setCurrentIndex(0);
            w->sbLeather_deleteShopClick();
        }
        EXPECT_TRUE(w->catalogs.FCatalogDict->FShops.empty());
        w.close();
    }
    // Two starts, because the first one saves again on closing; the second shows that an empty
    // catalog written by that save is still taken as empty.
    for (int start = 0; start < 2; ++start) {
        RecordedWindow again;
        EXPECT_TRUE(again->catalogs.FCatalogDict->FShops.empty()) << shopNames(*again.W).join(", ").toStdString();
        EXPECT_EQ(again->ui.cmbLeatherShop->count(), 0);
        again.close();
    }
    EXPECT_TRUE(QFileInfo::exists(legacy)) << "the old file itself is left alone";
}

// ---- Downloads --------------------------------------------------------------------------------------

namespace {

// A window whose update check reads the versions text and catalogs from a
// table instead of the network.
struct DownloadWindow {
    std::map<QString, QString> Served;  // address -> body; read only while a check runs
    // Guards Fetched while a check may call the hook from background work. The tests read the list
    // without the lock, which is fine only once runCheck has returned true.
    std::mutex FetchedLock;
    QStringList Fetched;
    TServiceRecord Record;
    // Declared last and so destroyed first: the window's hooks refer to the members above and must
    // not outlive them.
    std::unique_ptr<RecordedWindow> W;

    DownloadWindow() {
        TServiceHooks hooks = recordingServiceHooks(Record);
        hooks.Fetch = [this](const QString& url) -> QString {
            {
                std::lock_guard<std::mutex> lock(FetchedLock);
                Fetched << url;
            }
            const auto it = Served.find(url);
            // An address missing from the table fails as a 404 would, by an exception, so a row
            // sees an unexpected request as a failed download as well as an entry in Fetched.
            if (it == Served.end()) throw std::runtime_error(retrieveContentStatusMessage(404).toStdString());
            return it->second;
        };
        W = std::make_unique<RecordedWindow>(hooks);
        (*W)->services.FWebAddresses.UpdateServer = QStringLiteral("https://korvel.example");
        (*W)->interfaceSettings.FOptions->FAutomaticallyDownloadLeatherSimImages = true;
        (*W)->interfaceSettings.FOptions->FNotifyNewOrUpdatedSimImages = false;
    }
    TfrmKorv* operator->() const { return W->W.get(); }
    // Starts the check through the timer's own handler instead of waiting for the timer, then
    // keeps the event loop turning so that work handed back to the window can be carried out.
    // Returns false if the work is still running after 20 seconds.
    bool runCheck() {
        (*this)->timerCheckUpdateTimer();
        QElapsedTimer clock;
        clock.start();
        while ((*this)->isBackgroundWorkRunning()) {
            if (clock.elapsed() > 20'000) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // One more pass delivers whatever was queued just as the work ended.
        QApplication::processEvents();
        return true;
    }
};

// The GUID is set by the caller, so the text can claim to be any shop, including one the user
// already has.
QString exchangeFor(const TGUID& guid, int version, const char* name, int leathers) {
    auto s = catalogtest::shop(name, leathers, version);
    s->FGUID = guid;
    return QString::fromStdString(catalogExchangeText(*s));
}

// One line of the versions text: the word "catalog", the GUID, the version and the address,
// separated by commas. The rows serve a single such line each.
QString lineFor(const TGUID& guid, int version, const QString& url) {
    return QStringLiteral("catalog,%1,%2,%3\n").arg(catalogtest::guidText(guid)).arg(version).arg(url);
}

} // namespace

// The user's shop Alpha (two leathers in brand A1, and brand A2) against
// what a server could list: nothing it hands out replaces it.
TEST(CatalogUserFiles, ADownloadNeverReplacesTheUsersOwnShop) {
    const QString versions = QStringLiteral("https://korvel.example/korvel/versions");
    struct Row {
        const char* name;
        // The versions text and the served catalogs, given the user's shop GUID and a new one.
        std::function<void(DownloadWindow&, const TGUID& mine, const TGUID& fresh)> serve;
        bool freshImported;
        // The catalog addresses expected to be requested, in order, without the versions text; an
        // empty list means the line must be turned down before any download.
        QStringList fetchedCatalogs;
    };
    const Row rows[] = {
        {"a line naming the user's shop",
         [&](DownloadWindow& d, const TGUID& mine, const TGUID&) {
             // Version 9 is far above the 0 of the user's shop, so being newer is not enough to
             // have it fetched.
             d.Served[versions] = lineFor(mine, 9, "https://korvel.example/alpha.ctlg");
             d.Served["https://korvel.example/alpha.ctlg"] = exchangeFor(mine, 9, "Published Alpha", 1);
         },
         false, {}},
        {"a new shop's line serving the user's shop",
         [&](DownloadWindow& d, const TGUID& mine, const TGUID& fresh) {
             d.Served[versions] = lineFor(fresh, 1, "https://korvel.example/new.ctlg");
             // The line carries an unknown GUID and so is followed; only the downloaded text shows
             // the user's GUID. The refusal therefore has to come after the download, which is why
             // one fetch is expected.
             d.Served["https://korvel.example/new.ctlg"] = exchangeFor(mine, 1, "Impostor", 1);
         },
         false, {"https://korvel.example/new.ctlg"}},
        {"a new shop on another host",
         [&](DownloadWindow& d, const TGUID&, const TGUID& fresh) {
             // The catalog itself is good and would be served, so only the differing host can keep
             // it from being requested.
             d.Served[versions] = lineFor(fresh, 1, "https://elsewhere.example/new.ctlg");
             d.Served["https://elsewhere.example/new.ctlg"] = exchangeFor(fresh, 1, "Elsewhere", 1);
         },
         false, {}},
        {"a new shop over plain http",
         [&](DownloadWindow& d, const TGUID&, const TGUID& fresh) {
             // Host and path match the accepted row below; just the scheme differs.
             d.Served[versions] = lineFor(fresh, 1, "http://korvel.example/new.ctlg");
             d.Served["http://korvel.example/new.ctlg"] = exchangeFor(fresh, 1, "Plain", 1);
         },
         false, {}},
        {"a new shop from the server, as it should be",
         [&](DownloadWindow& d, const TGUID&, const TGUID& fresh) {
             // The one row that must import. Without it, a check that never imported anything
             // would pass all the others.
             d.Served[versions] = lineFor(fresh, 1, "https://korvel.example/new.ctlg");
             d.Served["https://korvel.example/new.ctlg"] = exchangeFor(fresh, 1, "Fresh", 2);
         },
         true, {"https://korvel.example/new.ctlg"}},
    };
    for (const Row& row : rows) {
        TemporaryHome home;
        writeTestCatalog(home.path());
        DownloadWindow d;
        TKV_CatalogShop* alpha = d->catalogs.FCatalogDict->FShops[0].get();
        // Makes sure that the served versions, 1 and 9, really are higher than the user's.
        ASSERT_EQ(alpha->FVersion, 0);
        const TGUID mine = alpha->FGUID;
        const QString alphaFile = QDir(catalogShopFolder(d->dataFolders.FCatalogPath)).filePath(alpha->getFileName());
        // Taken before the check, to compare the file on disk byte for byte and not only the shop
        // in memory.
        const QByteArray alphaBytes = readAll(alphaFile);
        const TGUID fresh = newGUID();
        row.serve(d, mine, fresh);

        ASSERT_TRUE(d.runCheck()) << row.name;
        QStringList catalogs = d.Fetched;
        catalogs.removeAll(versions);
        EXPECT_EQ(catalogs, row.fetchedCatalogs) << row.name;
        // Looked up again by GUID, since an import that replaced the shop would leave the earlier
        // pointer dangling.
        const TKV_CatalogShop* now = d->catalogs.FCatalogDict->findShopByGUID(mine);
        ASSERT_NE(now, nullptr) << row.name;
        EXPECT_EQ(now->FName, QStringLiteral("Alpha")) << row.name;
        EXPECT_EQ(now->FItems.size(), 2u) << row.name;
        EXPECT_EQ(now->FItems[0]->FItems.size(), 2u) << row.name;
        // Compared while the window is still open, so it is the check itself, not the save on
        // closing, that must leave the file alone.
        EXPECT_EQ(readAll(alphaFile), alphaBytes) << row.name;
        EXPECT_EQ(d->catalogs.FCatalogDict->findShopByGUID(fresh) != nullptr, row.freshImported) << row.name;
        d.W->close();
    }
}

// ---- A part listed twice -----------------------------------------------------------------------------

TEST(CatalogUserFiles, APartListedTwiceLoadsOnceAndIsDeletedCleanly) {
    TemporaryHome home;
    auto part = cardSlotPart("Card slot");
    const QString guid = QString::fromStdString(part->FGUID.toString());
    const QString folder = dataFile(home, "repository");
    QDir().mkpath(folder);
    ASSERT_TRUE(TPartsRepositoryStore(folder).saveRepositoryItem(*part));
    // The same GUID three times, the last in lower case, so duplicates have to be recognised by
    // value and not by spelling.
    writeAll(QDir(folder).filePath("repository_index.txt"), (guid + "\n" + guid + "\n" + guid.toLower() + "\n").toUtf8());
    const QString partFile = QDir(folder).filePath(guid + ".kvcr");
    {
        RecordedWindow w;
        int copies = 0;
        for (const auto& p : w->catalogs.FRepository->FPartRepository)
            if (p->FGUID == part->FGUID) ++copies;
        EXPECT_EQ(copies, 1);
        w->btnOpenRepositoryClick();
        TfrmRepository* repo = w->ui.frmRepository;
        QTreeWidgetItem* item = repo->findTreeViewItemFromShape(
            w->catalogs.FRepository->FRootRepositoryTreeItem->findShapeFromPartsList(guid));
        ASSERT_NE(item, nullptr);
        int shown = 0;
        // Counts the visible entries by name over the whole tree, because a part loaded once could
        // still have been placed in it twice.
        for (QTreeWidgetItemIterator it(repo->tvRepository); *it; ++it)
            if ((*it)->text(0) == QStringLiteral("Card slot")) ++shown;
        EXPECT_EQ(shown, 1);
        repo->tvRepository->setCurrentItem(item);
        item->setSelected(true);
        repo->sbDeleteClick();
        // The file goes at the moment of deleting, before the window closes and saves.
        EXPECT_FALSE(QFileInfo::exists(partFile));
        EXPECT_EQ(w->catalogs.FRepository->FRootRepositoryTreeItem->findShapeFromPartsList(guid), nullptr);
        w.close();
    }
    // Every listing is gone, in the first spelling at least; a line left behind would name a part
    // whose file no longer exists.
    EXPECT_FALSE(readAll(QDir(folder).filePath("repository_index.txt")).contains(guid.toLatin1()));
    RecordedWindow again;
    EXPECT_EQ(again->catalogs.FRepository->FRootRepositoryTreeItem->findShapeFromPartsList(guid), nullptr);
    // Only the built-in parts are left, so the deleted part did not return under another GUID
    // either.
    EXPECT_EQ(again->catalogs.FRepository->FPartRepository.size(), std::size_t(kBuiltinPartCount));
}

// Two entries standing for one file: the file goes with the last of them.
TEST(CatalogUserFiles, APartFileGoesOnlyWithTheLastEntryThatStandsForIt) {
    QTemporaryDir dir;
    TPartsRepositoryStore store(dir.path());
    store.FPartRepository.push_back(cardSlotPart("Card slot"));
    ASSERT_TRUE(store.saveRepositoryItem(*store.FPartRepository[0]));
    auto twin = store.FPartRepository[0]->createCopy();
    // A part's file is named after its GUID, so giving the copy the same one makes both entries
    // stand for a single file.
    twin->FGUID = store.FPartRepository[0]->FGUID;
    store.FPartRepository.push_back(std::move(twin));
    store.fileUnplacedPartsIntoRoot();
    // Worked out before the deletions, because the entry it is read from is the first to go.
    const QString file = store.partFilePath(QString::fromStdString(store.FPartRepository[0]->FGUID.toString()));
    deleteRepositoryPart(store, store.FPartRepository[0].get());
    EXPECT_TRUE(QFileInfo::exists(file));
    // The twin has moved up to index 0, which the next call uses, so the test stops here if the
    // list does not hold exactly one entry.
    ASSERT_EQ(store.FPartRepository.size(), 1u);
    deleteRepositoryPart(store, store.FPartRepository[0].get());
    EXPECT_FALSE(QFileInfo::exists(file));
}

// A repository or shop index replaced by a folder (by hand, by a sync tool):
// the window starts and closes, and one message names the whole path, once.
TEST(CatalogUserFiles, AnIndexReplacedByAFolderIsNamedOnceWithItsWholePath) {
    const char* indexes[] = {"repository/repository_index.txt", "catalogs/v2/shop_index.txt"};
    for (const char* relative : indexes) {
        SCOPED_TRACE(relative);
        TemporaryHome home;
        writeTestCatalog(home.path());
        const QString index = dataFile(home, relative);
        // A file of the same name would block the folder, so it is removed first. The result is
        // ignored because the index may not be there at all.
        QFile::remove(index);
        // The inner folder keeps the outer one from being empty, so a plain folder removal cannot
        // clear it away.
        ASSERT_TRUE(QDir().mkpath(index + "/inside"));
        RecordedWindow w;
        // Something to save in both: a part of the user's and a changed shop list.
        w->catalogs.FRepository->FPartRepository.push_back(cardSlotPart("Card slot"));
        w.close();
        // Gathers start-up and closing messages together: the index is met both when loading and
        // when saving, yet the user should be told once.
        const QStringList all = w.messages();
        ASSERT_EQ(all.size(), 1) << all.join("\n").toStdString();
        EXPECT_TRUE(all.first().contains(index + ": ")) << "the whole path: " << all.first().toStdString();
        EXPECT_TRUE(all.first().contains("directory")) << all.first().toStdString();
        EXPECT_TRUE(QFileInfo(index).isDir()) << "the folder is left alone";
    }
}
