// Every command of the window's action list must be reachable by a user: from
// the main menu, a context menu, a button bound to it or its own key. The walk
// starts from what the user can see (the menu bar, the popup menus the window
// opens, its buttons) rather than from the design tables, so an entry that the
// tables name but the window never shows is caught too.
#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/uMainWindowCommands.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

namespace {

// Actions a user does not start from anywhere by design, each with its reason.
struct TInternalAction {
    const char* Name;
    const char* Reason;
};
const TInternalAction kInternalActions[] = {
    // Kept in the list for files and translations that name it; its handler
    // only measures the selection and changes nothing, so offering it would
    // give the user a command that does nothing.
    {"actSplitIntoN", "a placeholder without a command behind it"},
};

// Commands whose own control starts them without going through the action:
// the control, not the action, is what the user reaches.
struct TOwnControl {
    const char* Action;
    const char* Control;
};
const TOwnControl kOwnControls[] = {
    // The tool column's button (and the C key on the canvas) chooses the centre-line tool.
    {"actCenterLine", "sbCenterLine"},
    // The backdrop tab's add button.
    {"actAddBackdrop", "btnAddBackdrop"},
};

bool isInternal(const QString& name) {
    for (const TInternalAction& a : kInternalActions)
        if (name == QLatin1String(a.Name)) return true;
    for (const TOwnControl& c : kOwnControls)
        if (name == QLatin1String(c.Action)) return true;
    return false;
}

// Sub-menus that show an action's caption as their title, by the sub-menu's name.
void collectHeaders(const std::vector<TMenuEntry>& entries, QHash<QString, QString>& headers) {
    for (const TMenuEntry& e : entries) {
        if (e.Kind != TMenuEntryKind::SubMenu) continue;
        if (!e.Header.empty())
            headers.insert(QString::fromUtf8(e.Name.data(), qsizetype(e.Name.size())),
                           QString::fromUtf8(e.Header.data(), qsizetype(e.Header.size())));
        collectHeaders(e.Children, headers);
    }
}

QHash<QString, QString> menuHeaders() {
    QHash<QString, QString> headers;
    collectHeaders(mainMenuLayout(), headers);
    collectHeaders(shapeContextMenuLayout(), headers);
    return headers;
}

// Where each reachable action can be started from, by the action's name.
class TReach {
public:
    void addMenu(const QMenu* menu, const QString& path) {
        if (!menu || FSeenMenus.contains(menu)) return;
        FSeenMenus.insert(menu);
        // A sub-menu that shows an action's caption makes that action visible as its header.
        static const QHash<QString, QString> headers = menuHeaders();
        if (headers.contains(menu->objectName())) FWhere.insert(headers.value(menu->objectName()), path);
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                addMenu(a->menu(), path + QStringLiteral(" > ") + a->menu()->title());
                continue;
            }
            note(a, path);
        }
    }
    void note(const QAction* a, const QString& where) {
        if (!a->objectName().isEmpty() && !FWhere.contains(a->objectName())) FWhere.insert(a->objectName(), where);
    }
    bool reached(const QString& name) const { return FWhere.contains(name); }
    QString where(const QString& name) const { return FWhere.value(name); }

private:
    QSet<const QMenu*> FSeenMenus;
    QHash<QString, QString> FWhere;
};

TReach walkWindow(TfrmKorv& w) {
    TReach reach;
    // The menu bar and everything under it.
    for (QAction* top : w.ui.MainMenu1->actions())
        if (top->menu()) reach.addMenu(top->menu(), top->menu()->objectName());
    // The popup menus the window opens on its canvas and panels.
    for (QMenu* popup : w.findChildren<QMenu*>()) {
        if (popup->menuAction() && !popup->menuAction()->associatedObjects().isEmpty()) {
            bool isSubMenu = false;
            for (QObject* o : popup->menuAction()->associatedObjects())
                if (qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o)) isSubMenu = true;
            if (isSubMenu) continue;  // reached through its parent menu
        }
        reach.addMenu(popup, popup->objectName());
    }
    // Tool bars and buttons.
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        for (QAction* a : bar->actions()) reach.note(a, QStringLiteral("tool bar ") + bar->objectName());
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        if (auto* tb = qobject_cast<QToolButton*>(b); tb && tb->defaultAction())
            reach.note(tb->defaultAction(), QStringLiteral("button ") + b->objectName());
        if (auto* bound = qobject_cast<QAction*>(b->property("boundAction").value<QObject*>()))
            reach.note(bound, QStringLiteral("button ") + b->objectName());
    }
    // Keys: a shortcut works while the action is added to the window.
    for (QAction* a : w.actionList())
        if (!a->shortcut().isEmpty() && w.actions().contains(a))
            reach.note(a, QStringLiteral("key ") + a->shortcut().toString(QKeySequence::PortableText));
    return reach;
}

TEST(ActionReachability, EveryActionOfTheListCanBeStartedFromSomewhere) {
    TemporaryHome home;
    TfrmKorv w;
    const TReach reach = walkWindow(w);
    QStringList unreachable;
    for (QAction* a : w.actionList())
        if (!reach.reached(a->objectName()) && !isInternal(a->objectName())) unreachable << a->objectName();
    EXPECT_TRUE(unreachable.isEmpty()) << "reachable from nowhere: " << unreachable.join(", ").toStdString();
    // The exception tables name only actions that exist and really are
    // unreachable through the action, and controls that are there.
    for (const TInternalAction& e : kInternalActions) {
        EXPECT_NE(w.action(QString::fromLatin1(e.Name)), nullptr) << e.Name;
        EXPECT_FALSE(reach.reached(QString::fromLatin1(e.Name))) << e.Name << " is reachable after all";
    }
    for (const TOwnControl& c : kOwnControls) {
        EXPECT_NE(w.action(QString::fromLatin1(c.Action)), nullptr) << c.Action;
        EXPECT_FALSE(reach.reached(QString::fromLatin1(c.Action))) << c.Action << " is reachable after all";
        EXPECT_NE(w.findChild<QAbstractButton*>(QString::fromLatin1(c.Control)), nullptr) << c.Control;
    }
}

// The controls of the second table start what their actions start.
TEST(ActionReachability, OwnControlsStartTheSameCommandAsTheirActions) {
    TemporaryHome home;
    TfrmKorv w;
    w.action(QStringLiteral("actCenterLine"))->trigger();
    EXPECT_TRUE(w.toolIsDown(TToolKind::CenterLine));
    w.chooseTool(TToolKind::Select, nullptr);
    ASSERT_FALSE(w.toolIsDown(TToolKind::CenterLine));
    w.findChild<QAbstractButton*>(QStringLiteral("sbCenterLine"))->click();
    EXPECT_TRUE(w.toolIsDown(TToolKind::CenterLine));

    int asked = 0;
    w.FBackdropDialogs.AskOpenFileName = [&asked] {
        ++asked;
        return QString();
    };
    w.action(QStringLiteral("actAddBackdrop"))->trigger();
    EXPECT_EQ(asked, 1);
    w.findChild<QAbstractButton*>(QStringLiteral("btnAddBackdrop"))->click();
    EXPECT_EQ(asked, 2);
}

TEST(ActionReachability, TheThreeDExportIsInTheFileMenuAndTheSelectionMenu) {
    TemporaryHome home;
    TfrmKorv w;
    QAction* stl = w.action(QStringLiteral("actExportAsSTL"));
    ASSERT_NE(stl, nullptr);
    EXPECT_TRUE(w.ui.miFile->actions().contains(stl));
    // Beside the other exports.
    const int at = w.ui.miFile->actions().indexOf(stl);
    ASSERT_GT(at, 0);
    EXPECT_EQ(w.ui.miFile->actions().at(at - 1)->objectName(), "actExportAsPDF");
    TReach menu;
    menu.addMenu(w.ui.pmForSelectedItems, QStringLiteral("pmForSelectedItems"));
    EXPECT_TRUE(menu.reached(QStringLiteral("actExportAsSTL")));
    EXPECT_TRUE(stl->isEnabled());
    EXPECT_EQ(stl->text(), "Export 3D Pattern/Positioning Jig STL");
}

} // namespace
