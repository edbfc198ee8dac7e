// New irons, shops and settings reach the disk when they are made, as the
// autosave keeps the drawing: a copy of the program that is killed (kill -9)
// a few seconds after the changes loses none of them. The program runs as a
// child process, since a kill cannot be undone inside one test process.
#include "mainwindow/fKV_CAD_Main.h"

#include "ChildProgram.h"
#include "catalog/fCatalogShop.h"
#include "catalog/UKV_Catalog.h"
#include "common/TestSupport.h"
#include "stitching/uPrickingIronGroups.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QThread>

#include <cstdio>

namespace {

constexpr const char* kChildVariable = "KORVEL_WRITTEN_WHEN_MADE_CHILD";

// A user's evening: a new iron in the toolbox, a new shop in the catalog,
// the thread simulation's cycle set over the HTTP interface. Then the
// program runs until it is killed.
TEST(ChangesWrittenWhenMade, DISABLED_ChangeAndRun) {
    if (!qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP() << "runs only as a child process";
    TfrmKorv w;
    w.FLeatherDialogs.Exec = [](QDialog&) { return int(QDialog::Accepted); };
    w.ui.frmCatalogShop->edName->setText(QStringLiteral("Kill test tannery"));
    w.sbLeather_addShopClick();
    auto group = std::make_unique<TPrickingIronGroup>(false);
    group->FPrickingIron->FName = QStringLiteral("Kill test iron");
    group->FPrickingIron->FBladeType = QStringLiteral("F");
    group->FPrickingIron->FPitch = 3.85f;
    group->addPrickingIron(6);
    w.project.FPrickingIronGroups.push_back(std::move(group));
    int status = 0;
    w.routeMcpRequest("POST", "/thread", R"({"cycleMm":777})", status);
    ASSERT_EQ(status, 200);
    w.show();
    std::printf("changed\n");
    std::fflush(stdout);
    QApplication::exec();
}

bool fileContains(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains(text);
}

TEST(ChangesWrittenWhenMade, AKilledCopyKeepsItsNewIronShopAndSetting) {
    TemporaryHome home;
    const QString data = home.path() + "/korvel";
    {
        ChildProgram child("ChangesWrittenWhenMade.DISABLED_ChangeAndRun", kChildVariable, home.path());
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(child.waitForLine("changed")) << child.err().toStdString();
        // Each change reaches its file within a few ticks of the timer.
        QElapsedTimer waited;
        waited.start();
        auto allWritten = [&] {
            return fileContains(data + "/prickingirons.kvcp", "Kill test iron") &&
                   fileContains(data + "/catalogs/v2/shop_index.txt", "catalog_shop_") &&
                   fileContains(data + "/kv_options.ini", "ThreadCycleMm=777");
        };
        while (!allWritten() && waited.elapsed() < 20000) QThread::msleep(100);
        child.signal(SIGKILL);
        ASSERT_TRUE(child.finished());
        EXPECT_EQ(child.process().exitStatus(), QProcess::CrashExit);
    }
    TfrmKorv again;
    bool iron = false;
    for (const auto& g : again.project.FPrickingIronGroups) iron = iron || g->FPrickingIron->FName == "Kill test iron";
    EXPECT_TRUE(iron) << "the new iron";
    bool shop = false;
    for (const auto& s : again.catalogs.FCatalogDict->FShops) shop = shop || s->FName == "Kill test tannery";
    EXPECT_TRUE(shop) << "the new shop";
    EXPECT_FLOAT_EQ(again.interfaceSettings.FOptions->FThreadCycleMm, 777.0f) << "the setting";
}

} // namespace
