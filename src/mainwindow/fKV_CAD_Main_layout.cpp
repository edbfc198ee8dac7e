// The window as designed: its regions around the canvas, the tool-option
// pages of the top bar, the action list, the menus, and the controls that
// start-up adds to the design.
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fFormParts.h"

#include "widgets/fExpander.h"
#include "widgets/fNumberBox.h"
#include "widgets/fPaintBox.h"
#include "mainwindow/uInterfaceLanguage.h"
#include "mainwindow/uMainWindowCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The length comes from the view itself, so the text needs no terminating zero. An empty view
// gives an empty string, which is what the isEmpty tests on captions and names in this file rely
// on.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Starts without a border; callers that want one set StyledPanel afterwards. With no parent given,
// the panel belongs to nobody until a layout or a setParent call takes it in.
QFrame* panel(const char* name, QWidget* parent = nullptr) {
    auto* f = named(new QFrame(parent), name);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

// A value field of the status line: a steady width while it shows a value,
// only what "-" needs while it has none, so that the hint beside it is not
// cut short for room that only empty fields hold.
class TStatusField : public QLabel {
public:
    using QLabel::QLabel;
    // Both hints are held to the same floor, because a layout may squeeze a widget from its
    // preferred size down to its minimum. Overriding the preferred size alone would let a field
    // with a value shrink below the steady width.
    QSize sizeHint() const override { return held(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return held(QLabel::minimumSizeHint()); }

private:
    // Pixels. This is a floor and not a fixed width, so a longer value still gets the room its
    // text asks for.
    static constexpr int kValueWidth = 70;
    bool empty() const { return text().isEmpty() || text() == u"-"; }
    // A field showing "-" keeps its natural hint. If "12.50" would ask for 34 pixels it gets 70,
    // while a text that asks for 95 keeps 95. The 0 for the height leaves the label's own height
    // as it is.
    QSize held(QSize hint) const { return empty() ? hint : hint.expandedTo(QSize(kValueWidth, 0)); }
};

// Made without a parent, so the caller must put it into a layout, which then gives it to the
// widget that the layout serves.
QFrame* rule() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The top bar's height with its tool pages in one row.
constexpr int kTopBarHeight = 41;
// The width of the tool pages at the right (Pricking Irons, Mandala, Leather).
constexpr int kTabRightWidth = 184;

// The row a tool page's controls are added to; on a narrow screen they may
// take a second row (fitPanelCaptions).
QHBoxLayout* pageLayout(QWidget* page) {
    // Small margins above and below leave room for captions broken into two lines.
    return addControlRows(page, QMargins(8, 2, 8, 2), 5);
}

// Returned without a parent. Tool pages pass it straight to a layout; the logo and the thread
// button place it by hand and call setParent themselves.
QLabel* label(const char* name, const QString& text) {
    auto* l = named(new QLabel(text), name);
    return l;
}

// A length box as the tool pages design it: millimetres, two decimals.
TNumberBox* lengthBox(const char* name, double value, double min, double max, double step = 1.0) {
    // The same step serves both increments, and 1.0 is used where the caller names none. Callers
    // may change the result afterwards: the fixed pitch box goes to three decimals and the text
    // radius box to one, while the width of 84 pixels stays.
    auto* b = named(new TNumberBox, name);
    b->setDecimals(2);
    b->setRange(min, max);
    b->setValue(value);
    b->setHorzIncrement(static_cast<float>(step));
    b->setVertIncrement(static_cast<float>(step));
    b->setFixedWidth(84);
    return b;
}

// The unit word after a length box; inch mode turns it into "in".
QLabel* unitLabel(const char* name) { return label(name, QStringLiteral("mm")); }

} // namespace

// ------------------------------------------------------------------- actions

void TfrmKorv::buildActions() {
    // The group is made before the loop because the loop puts the background actions into it.
    // Being exclusive, it unchecks the old background when another is checked, so no handler has
    // to do that.
    ui.FBackgroundGroup = new QActionGroup(this);
    ui.FBackgroundGroup->setExclusive(true);
    // Texts come from the English table until the language is applied; the few
    // actions without a table text carry their design caption.
    TMultiLang english;
    // One pass over the command table makes the actions that menus, buttons and labels later look
    // up by name. It must therefore run before buildMenus and buildRegions, which bind to these
    // actions while they build.
    for (const TActionInfo& info : mainWindowActions()) {
        auto* a = new QAction(this);
        a->setObjectName(q(info.Name));
        // The table is searched by object name, so the name has to be set first. An empty answer
        // means that the English table has no text for this command, and the design caption steps
        // in.
        QString caption = english.getTranslation(QStringLiteral("en"), a->objectName());
        if (caption.isEmpty()) caption = q(info.DesignCaption);
        a->setText(menuCaption(caption));
        if (!info.Shortcut.empty()) {
            // PortableText reads the table's shortcut in Qt's fixed English notation, such as
            // "Ctrl+Z". NativeText would expect the key names of the user's platform and language
            // and could misread the same string.
            a->setShortcut(QKeySequence(q(info.Shortcut), QKeySequence::PortableText));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        if (info.Checkable) a->setCheckable(true);
        // The pointer is tested before the string view is made, since building a string_view from
        // a null pointer is undefined. Commands without a group simply skip this step.
        if (info.Group && std::string_view(info.Group) == "background") ui.FBackgroundGroup->addAction(a);
        // Every command stays disabled until its subsystem is there to run it.
        a->setEnabled(false);
        // Adding the action to the window makes its shortcut work even when the action stands in
        // no menu. A shortcut is live only while its action belongs to some widget.
        addAction(a);
        // Each action is kept twice: under its name for lookups, and in a list that holds the
        // order of the table. A second table entry with the same name would replace the first in
        // the lookup but still stand in the list.
        FActions.insert(a->objectName(), a);
        FActionList.append(a);
    }
    // Done after the loop, when the group has its members, so that exclusiveness already applies.
    // The background radio buttons of the side bar are bound later and copy this state in their
    // first sync.
    action(QStringLiteral("actSetGridBackgroundBlack"))->setChecked(true);
    // Sub-menu headers run nothing: choosing one only opens its sub-menu.
    for (const char* header : {"actAlignment", "actOrder", "actBezierMenu", "actLayer", "actGeneratorsMenu"})
        action(QString::fromLatin1(header))->setEnabled(true);
}

// Connecting and enabling go together, so a command becomes available at the moment it has
// something to run. Commands not listed here keep the disabled state that buildActions gave them.
void TfrmKorv::connectBuiltCommands() {
    // The name must be one from the command table, because the action found is used at once. The
    // slots take no argument; Qt drops the checked flag that triggered would pass.
    auto enable = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    enable("actClose", [this] { actCloseExecute(); });
    enable("actOpenOptions", [this] { actOpenOptionsExecute(); });
    enable("actImportTranslationFile", [this] { actImportTranslationFileExecute(); });
}

// --------------------------------------------------------------------- menus

QAction* TfrmKorv::addMenuItem(QMenu* menu, const QString& name, const QString& caption) {
    // The item belongs to the menu and is not entered in FActions, unlike the commands of the
    // table. Code that needs it later has to find it by object name among the menu's actions, as
    // buildMenus does for the language menu.
    auto* item = new QAction(caption, menu);
    item->setObjectName(name);
    menu->addAction(item);
    return item;
}

// Appends the entries in table order and works together with buildMenu: a sub-menu entry calls
// buildMenu, which calls back here with that entry's children. The recursion ends where a menu has
// no further sub-menus. The menu bar and the context menu are both filled this way.
void TfrmKorv::fillMenu(QMenu* menu, const std::vector<TMenuEntry>& entries) {
    for (const TMenuEntry& e : entries) {
        switch (e.Kind) {
        case TMenuEntryKind::Action:
            // The menu shows the shared action and does not own it. A change of its text,
            // shortcut, enabled or checked state therefore appears at once in the menus and bound
            // controls that use the same command.
            menu->addAction(action(q(e.Name)));
            break;
        case TMenuEntryKind::Separator: {
            QAction* s = menu->addSeparator();
            // A name is needed only for a separator that other code must find again; the rest stay
            // anonymous.
            if (!e.Name.empty()) s->setObjectName(q(e.Name));
            break;
        }
        case TMenuEntryKind::Item: {
            QAction* item = addMenuItem(menu, q(e.Name), q(e.DesignCaption));
            // Items with handlers of their own wait for their subsystems, as actions do.
            item->setEnabled(false);
            break;
        }
        case TMenuEntryKind::SubMenu:
            menu->addMenu(buildMenu(e, menu));
            break;
        }
    }
}

// Builds one menu with everything below it. The menu is entered in FMenus before its children are
// filled, and buildMenus picks the top menus out of that map afterwards. Names must be unique
// across the menus, since a second insert under the same name replaces the first.
QMenu* TfrmKorv::buildMenu(const TMenuEntry& entry, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(q(entry.Name));
    FMenus.insert(menu->objectName(), menu);
    if (!entry.Header.empty()) {
        QAction* header = action(q(entry.Header));
        // Remembers which command heads this menu, because the menu itself shows only a copy of
        // that command's text.
        FMenuHeaders.insert(menu, header);
        // A QMenu brings its own menuAction and cannot show the header command in its place, so
        // title and enabled state are copied over. The copy goes one way, from header to menu, so
        // it cannot set off another change of the header.
        auto sync = [menu, header] {
            menu->setTitle(header->text());
            menu->menuAction()->setEnabled(header->isEnabled());
        };
        // The first copy is made by hand, because the changed signal reports later changes only.
        // Without it the title would stay empty until the next change of the header, for example a
        // change of language.
        sync();
        // The menu is the context object of the connection, so the connection ends with the menu
        // and the lambda cannot touch a deleted one.
        connect(header, &QAction::changed, menu, sync);
    } else {
        menu->setTitle(q(entry.DesignCaption));
    }
    fillMenu(menu, entry.Children);
    return menu;
}

// Needs the finished command table, since menu entries are turned into actions by name. Run it
// before buildRunTimeControls, which adds further entries to the context, Tools and View menus
// made here.
void TfrmKorv::buildMenus() {
    ui.MainMenu1 = named(menuBar(), "MainMenu1");
    for (const TMenuEntry& top : mainMenuLayout()) ui.MainMenu1->addMenu(buildMenu(top, ui.MainMenu1));
    // These lookups work only after the loop above has filled FMenus. A name missing from the menu
    // layout would give a null pointer, and the Language, Tools and View menus are used later
    // without a test, so their names must stay in step with the layout table.
    ui.miFile = FMenus.value(QStringLiteral("miFile"));
    ui.miEdit = FMenus.value(QStringLiteral("miEdit"));
    ui.miView = FMenus.value(QStringLiteral("miView"));
    ui.miTools = FMenus.value(QStringLiteral("miTools"));
    ui.miLayer = FMenus.value(QStringLiteral("miLayer"));
    ui.miHelp = FMenus.value(QStringLiteral("miHelp"));
    ui.miLanguage = FMenus.value(QStringLiteral("miLanguage"));
    // FMenus holds menus and no single entries, so these two are found by walking through the
    // Language menu and comparing object names.
    for (QAction* a : ui.miLanguage->actions()) {
        if (a->objectName() == QLatin1String("miSplitter")) ui.miSplitter = a;
        if (a->objectName() == QLatin1String("miBecomeATranslator")) ui.miBecomeATranslator = a;
    }
    ui.miImportTranslationFile = action(QStringLiteral("actImportTranslationFile"));

    // A child of the window and not of the menu bar, so it appears only where code pops it up. The
    // designed entries go in here; buildRunTimeControls later puts its own entries above them.
    ui.pmForSelectedItems = named(new QMenu(this), "pmForSelectedItems");
    fillMenu(ui.pmForSelectedItems, shapeContextMenuLayout());
}

// ------------------------------------------------------------------- regions

void TfrmKorv::bindToAction(QWidget* control, QAction* act) {
    // Stored as a plain QObject pointer, the type that eventFilter reads back before it casts to
    // QAction. The two places must agree on both the property name and the type.
    control->setProperty("boundAction", QVariant::fromValue(static_cast<QObject*>(act)));
    if (auto* tb = qobject_cast<QToolButton*>(control)) {
        // A tool button can follow an action by itself: it takes over text, enabled and checked
        // state and triggers the action on a click. The copying below is for controls without that
        // ability, so the method ends here.
        tb->setDefaultAction(act);
        return;
    }
    // Copies from the action to the control. It serves radio buttons, whose text and mark come
    // from the action, and labels, which take text and enabled state. A control of another kind
    // gets just the enabled state.
    auto sync = [control, act] {
        control->setEnabled(act->isEnabled());
        if (auto* b = qobject_cast<QAbstractButton*>(control)) {
            b->setText(act->text());
            if (act->isCheckable()) {
                b->setCheckable(true);
                b->setChecked(act->isChecked());
            }
        } else if (auto* l = qobject_cast<QLabel*>(control)) {
            l->setText(act->text());
        }
    };
    // Run once now, because changed is not emitted for the state that the action already has. This
    // is why several controls are created with no text and bound right afterwards.
    sync();
    connect(act, &QAction::changed, control, sync);
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        // A click has already toggled the button by the time this runs. The action is triggered
        // first, and the closing sync then sets the button to whatever the action ended with. If
        // the white radio button is clicked and its action becomes checked, sync confirms the
        // mark; if the action refused, sync takes the mark back.
        connect(b, &QAbstractButton::clicked, act, [act, sync] {
            if (act->isEnabled()) act->trigger();
            sync();
        });
    } else {
        // A label has no clicked signal, so the window watches its events, and eventFilter turns a
        // mouse release into a trigger of the bound action.
        control->installEventFilter(this);
    }
}

// Serves two kinds of watched widgets: labels bound by bindToAction, and the narrow strip that
// stands in for an unpinned side bar. Everything not handled here goes on to QMainWindow, so
// further widgets can be watched without changing these branches.
bool TfrmKorv::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && qobject_cast<QLabel*>(w)) {
            // A label without the property gives a null pointer and falls through. So does a label
            // whose action is disabled, and its release is then treated as an ordinary event.
            if (auto* a = qobject_cast<QAction*>(w->property("boundAction").value<QObject*>()); a && a->isEnabled()) {
                a->trigger();
                // Returning true ends the handling of this release, so the label does not see it
                // after the command has run.
                return true;
            }
        }
    } else if (event->type() == QEvent::Enter && watched == ui.CalloutPanel1) {
        CalloutPanel1MouseEnter();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Lays the window out from left to right: tool column, drawing area, right tool pages, side bar,
// strip, command column. The drawing area alone has a stretch and takes the width the others
// leave. The order matters later too, because arrangeRightPanels finds the side bar's place by the
// position of the strip. Actions must exist before this runs.
void TfrmKorv::buildRegions() {
    auto* central = named(new QWidget, "pnlClient");
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildTopBar());

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // Kept because arrangeRightPanels takes the side bar out of this row and puts it back as the
    // window's height changes the arrangement.
    ui.FBodyLayout = body;
    body->addWidget(buildToolColumn());
    body->addWidget(buildDrawingArea(), 1);

    ui.tabRight = named(new QTabWidget, "tabRight");
    ui.tabRight->setFixedWidth(kTabRightWidth);
    // Three titles share the narrow column: each is shortened rather than scrolled out of sight.
    ui.tabRight->setUsesScrollButtons(false);
    ui.tabRight->setElideMode(Qt::ElideRight);
    ui.tabRight->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));
    for (const auto& [name, title] : {std::pair{"TabPrickingIrons", "Pricking Irons"},
                                      std::pair{"tabTop_Mandara", "Mandala"},
                                      std::pair{"tabTop_Leather", "Leather"}})
        ui.tabRight->addTab(named(new QWidget, name), QString::fromUtf8(title));
    // Hidden from the start, so the drawing area also has these 184 pixels until a tool shows the
    // pages.
    ui.tabRight->setVisible(false);
    body->addWidget(ui.tabRight);

    body->addWidget(buildSideBar());
    ui.CalloutPanel1 = panel("CalloutPanel1");
    ui.CalloutPanel1->setFixedWidth(25);
    ui.CalloutPanel1->setFrameShape(QFrame::StyledPanel);
    // Matches the pin check box, which starts checked: the side bar is visible, so the strip is
    // not. applyPinSideBar keeps the two opposite from then on.
    ui.CalloutPanel1->setVisible(false);
    // Lets eventFilter notice the mouse entering the strip, which brings the hidden side bar back.
    ui.CalloutPanel1->installEventFilter(this);
    body->addWidget(ui.CalloutPanel1);
    body->addWidget(buildCommandColumn());
    outer->addLayout(body, 1);
    setCentralWidget(central);

    // Fills the pages that buildTopBar created empty, so it cannot run before that call. Its Home
    // buttons bind to table actions as well.
    buildToolPages();
    buildStatusBar();

    ui.timerCheckUpdate = named(new QTimer(this), "timerCheckUpdate");
    ui.timerCheckUpdate->setInterval(3000);  // connected with the services
}

QWidget* TfrmKorv::buildTopBar() {
    ui.pnlTopBar = panel("pnlTopBar");
    // A starting height only. fitPanelCaptions raises it when a page needs two rows and sets it
    // back when one row is enough.
    ui.pnlTopBar->setFixedHeight(kTopBarHeight);
    ui.pnlTopBar->setFrameShape(QFrame::StyledPanel);
    auto* l = new QHBoxLayout(ui.pnlTopBar);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    ui.pnlLogo = named(new QWidget, "pnlLogo");
    ui.pnlLogo->setFixedWidth(113);
    // The product's name twice, the second a shade behind the first.
    auto* shadow = label("lblLogoShadow", QStringLiteral("Korvel"));
    auto* logo = label("lblLogo", QStringLiteral("Korvel"));
    // The labels are placed by hand, without a layout, because they must overlap. Both get the
    // same font and size; the shadow then moves from (14, 6) to (16, 8), two pixels right and
    // down.
    for (QLabel* lbl : {shadow, logo}) {
        lbl->setParent(ui.pnlLogo);
        QFont f = lbl->font();
        f.setPixelSize(22);
        f.setBold(true);
        f.setItalic(true);
        lbl->setFont(f);
        lbl->setGeometry(14, 6, 100, 30);
    }
    shadow->move(16, 8);
    shadow->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 140);"));
    logo->setStyleSheet(QStringLiteral("color: #14B8A6;"));
    // Siblings are painted in stacking order, so the logo is lifted explicitly and does not depend
    // on the order in which the two labels got their parent.
    logo->raise();
    l->addWidget(ui.pnlLogo);

    ui.tabConTop = named(new QStackedWidget, "tabConTop");
    // The pages are created empty, with names by which buildToolPages finds them. Home has to stay
    // first, because it is fetched by index 0 just below. The order of the rest does not matter to
    // the name lookup.
    for (const char* page : {"tabTop_Home", "tabTop_Line", "tabTop_Ellipse", "tabTop_Arc", "tabTop_Rect",
                             "tabTop_Text", "tabTop_Pricking", "tabTop_Mentori", "tabTop_Offset", "tabTop_CenterLine",
                             "tabTop_DistMarking", "tabTop_Backdrop", "tabTop_Dimension", "tabTop_Trimming"})
        ui.tabConTop->addWidget(named(new QWidget, page));
    ui.tabTop_Home = ui.tabConTop->widget(0);
    // The widest tool page must not set the window's smallest width; a narrow window clips it.
    ui.tabConTop->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(ui.tabConTop, 1);
    return ui.pnlTopBar;
}

void TfrmKorv::buildToolPages() {
    // The name must match one in the list of buildTopBar exactly. An unknown name gives a null
    // page, and the layout call that follows needs a real one.
    auto page = [this](const char* name) { return ui.tabConTop->findChild<QWidget*>(QString::fromLatin1(name)); };

    {   // Home: the commands used with every tool.
        auto* l = pageLayout(ui.tabTop_Home);
        // The field is passed by reference, so one call both creates the button and stores it in
        // the ui struct. Text, enabled state and click all come from the bound action, which is
        // why no caption is set here.
        auto button = [&](QToolButton*& field, const char* name, const char* act, int width) {
            field = named(new QToolButton, name);
            bindToAction(field, action(QString::fromLatin1(act)));
            field->setToolButtonStyle(Qt::ToolButtonTextOnly);
            field->setFixedSize(width, 28);
            l->addWidget(field);
        };
        button(ui.btnUndo, "btnUndo", "actUndo", 65);
        button(ui.BtnRedo, "BtnRedo", "actRedo", 65);
        button(ui.btnLineSymmetry, "btnLineSymmetry", "actLineSymmetry", 80);
        button(ui.btnDelete, "btnDelete", "actDeleteSelectedShapes", 65);
        button(ui.btnResetView, "btnResetView", "actResetView", 105);
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Line"));
        l->addWidget(label("lblLineAngle", QStringLiteral("Set Angle:")));
        // Some controls of these pages, such as this one and the angle box, get no ui field. Their
        // object names are then the way to reach them, so renaming one also affects the code that
        // looks it up.
        l->addWidget(named(new QRadioButton(QStringLiteral("None")), "rbLineAngleNone"));
        l->addWidget(named(new QRadioButton(QStringLiteral("Relative:")), "rbLineRelativeAngle"));
        auto* angle = named(new TNumberBox, "nbLineAngle");
        angle->setDecimals(1);
        angle->setRange(-360, 360);
        angle->setValue(45);
        angle->setFixedWidth(70);
        l->addWidget(angle);
        l->addWidget(label("lblLineAngleUnit", QStringLiteral("°")));
        l->addWidget(named(new QRadioButton(QStringLiteral("Horizontal or Vertical")), "rbLineHorizontal"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Length:")), "chkLineLength"));
        l->addWidget(ui.nbLineLength1 = lengthBox("nbLineLength1", 100, 0.01, 10000));
        l->addWidget(unitLabel("lblLineLengthUnit"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Ellipse"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Diameter:")), "chkEllipseXlen"));
        l->addWidget(ui.nbEllipseXlen1 = lengthBox("nbEllipseXlen1", 50, 0.01, 10000));
        l->addWidget(unitLabel("lblEllipseXlenUnit"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Height (Ellipse Only):")), "chkEllipseYlen"));
        l->addWidget(ui.nbEllipseYlen1 = lengthBox("nbEllipseYlen1", 30, 0.01, 10000));
        l->addWidget(unitLabel("lblEllipseYlenUnit"));
        l->addWidget(ui.chkTangentCircleMode = named(new QCheckBox(QStringLiteral("Common Tangent circle/line mode")),
                                                  "chkTangentCircleMode"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Arc"));
        l->addWidget(ui.rbArc_3_points = named(new QRadioButton(QStringLiteral("3 Points")), "rbArc_3_points"));
        l->addWidget(named(new QRadioButton(QStringLiteral("Arc Radius:")), "rbArc_R"));
        l->addWidget(ui.nbRforArc1 = lengthBox("nbRforArc1", 20, 0.01, 10000));
        l->addWidget(unitLabel("lblRforArcUnit"));
        l->addWidget(named(new QRadioButton(QStringLiteral("Semicircle:")), "rbArc_HalfMoonRatio"));
        auto* ratio = named(new TNumberBox, "nbArc_HalfMoonRatio");
        ratio->setDecimals(1);
        // A percentage with one decimal, from 0 to 100, that starts at the full 100.
        ratio->setRange(0, 100);
        ratio->setValue(100);
        ratio->setFixedWidth(70);
        l->addWidget(ratio);
        l->addWidget(label("lblArcHalfMoonUnit", QStringLiteral("%")));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Rect"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Width:")), "chkRectWidth"));
        l->addWidget(ui.nbRectWidth1 = lengthBox("nbRectWidth1", 100, 0.01, 10000));
        l->addWidget(unitLabel("lblRectWidthUnit"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Height:")), "chkRectHeight"));
        l->addWidget(ui.nbRectHeight1 = lengthBox("nbRectHeight1", 50, 0.01, 10000));
        l->addWidget(unitLabel("lblRectHeightUnit"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Text"));
        l->addWidget(ui.edText = named(new QLineEdit, "edText"));
        // Narrow enough to leave the translated captions of the row room.
        ui.edText->setFixedWidth(150);
        // The text field and the Cancel button start disabled together, since no text is being
        // edited yet.
        ui.edText->setEnabled(false);
        l->addWidget(ui.btnCancelTextEditing =
                         named(new QPushButton(QStringLiteral("Cancel")), "btnCancelTextEditing"));
        ui.btnCancelTextEditing->setEnabled(false);
        l->addWidget(label("lblTextFontSize", QStringLiteral("Font Size:")));
        l->addWidget(ui.nbFontSize = named(new TNumberBox, "nbFontSize"));
        ui.nbFontSize->setRange(1, 1000);
        ui.nbFontSize->setDecimals(1);
        ui.nbFontSize->setValue(10);
        ui.nbFontSize->setHorzIncrement(0.5f);
        ui.nbFontSize->setVertIncrement(0.5f);
        ui.nbFontSize->setFixedWidth(70);
        l->addWidget(label("lblTextRotation", QStringLiteral("Rotation：")));
        l->addWidget(ui.nbTextRotation = named(new TNumberBox, "nbTextRotation"));
        ui.nbTextRotation->setRange(-180, 180);
        ui.nbTextRotation->setDecimals(1);
        ui.nbTextRotation->setValue(0);
        ui.nbTextRotation->setFixedWidth(70);
        l->addWidget(ui.cmbFontNames = named(new QComboBox, "cmbFontNames"));
        ui.cmbFontNames->setFixedWidth(150);
        ui.cmbFontNames->setMaxVisibleItems(20);
        l->addWidget(label("lblTextTracking", QStringLiteral("Tracking:")));
        l->addWidget(ui.nbTextTracking = named(new TNumberBox, "nbTextTracking"));
        // The lower limit is 0.8, so the box cannot go near zero. With the step set below, one
        // step up from the starting 1 gives 1.05.
        ui.nbTextTracking->setRange(0.8, 1000);
        ui.nbTextTracking->setDecimals(2);
        ui.nbTextTracking->setValue(1);
        ui.nbTextTracking->setHorzIncrement(0.05f);
        ui.nbTextTracking->setVertIncrement(0.05f);
        ui.nbTextTracking->setFixedWidth(70);
        ui.nbTextTracking->setToolTip(QStringLiteral("Text Stretch"));
        // The English tip set above is what shows first. The property keeps the key of that tip
        // with the control, so the text can be looked up in another language without comparing
        // wordings.
        ui.nbTextTracking->setProperty(kToolTipKeyProperty, QStringLiteral("hintTextStretch"));
        l->addWidget(label("lblTextRadius", QStringLiteral("Radius:")));
        // Unlike the other length boxes of this page row that start at 0.01 or more, this one may
        // hold 0 and starts there. The next line cuts it to one decimal.
        l->addWidget(ui.nbTextRadius1 = lengthBox("nbTextRadius1", 0, 0, 10000));
        ui.nbTextRadius1->setDecimals(1);
        ui.nbTextRadius1->setToolTip(QStringLiteral("Text Radius"));
        ui.nbTextRadius1->setProperty(kToolTipKeyProperty, QStringLiteral("hintTextRadius"));
        l->addWidget(unitLabel("lblTextRadiusUnit"));
        l->addWidget(ui.chkTextFill = named(new QCheckBox(QStringLiteral("Fill Inside")), "chkTextFill"));
        ui.chkTextFill->setChecked(true);
        l->addWidget(ui.chkTextCCW = named(new QCheckBox(QStringLiteral("CCW")), "chkTextCCW"));
        ui.chkTextCCW->setToolTip(QStringLiteral("Draw arched text counter-clockwise (badge bottom text)"));
        ui.chkTextCCW->setProperty(kToolTipKeyProperty, QStringLiteral("hintTextCCW"));
        l->addStretch(1);
    }
    {   // Pricking: the stitch placement settings.
        auto* l = pageLayout(page("tabTop_Pricking"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Reverse")), "chkInverted"));
        // Ties the three ways of setting the pitch together, so that checking one unchecks the
        // others. The group is no widget and belongs to the window; its object name makes it
        // possible to find it from there.
        auto* pitch = new QButtonGroup(this);
        pitch->setObjectName(QStringLiteral("prick_pitch"));
        l->addWidget(ui.rbFixedPitch = named(new QRadioButton(QStringLiteral("Fixed Pitch:")), "rbFixedPitch"));
        l->addWidget(ui.nbFixedPitchLen1 = lengthBox("nbFixedPitchLen1", 1.0, 0.5, 100, 0.1));
        ui.nbFixedPitchLen1->setDecimals(3);
        // Disabled because Auto Pitch is the choice at start. The box for the number of holes
        // starts disabled for the same reason, so changing the starting choice below means
        // changing these states too.
        ui.nbFixedPitchLen1->setEnabled(false);
        l->addWidget(unitLabel("lblFixedPitchUnit"));
        l->addWidget(ui.rbAutoPitchAdjust = named(new QRadioButton(QStringLiteral("Auto Pitch")), "rbAutoPitchAdjust"));
        auto* reduce = named(new QCheckBox(QStringLiteral("Reduce 1 Blade")), "chkReduceOneBlade");
        reduce->setChecked(true);
        l->addWidget(reduce);
        auto* count = named(new QRadioButton(QStringLiteral("Set # of holes:")), "rbSetNumOfHoles");
        l->addWidget(count);
        auto* holes = named(new TNumberBox, "nbNumOfStitchingHoles");
        holes->setDecimals(0);
        holes->setRange(3, 1000);
        holes->setValue(10);
        holes->setEnabled(false);
        l->addWidget(holes);
        // The buttons join the group before one of them is checked, so the group knows the
        // starting choice and takes it back when another is chosen.
        for (QRadioButton* rb : {ui.rbFixedPitch, ui.rbAutoPitchAdjust, count}) pitch->addButton(rb);
        ui.rbAutoPitchAdjust->setChecked(true);
        l->addWidget(label("lblCornerMode", QStringLiteral("Jnt.Mode:")));
        l->addWidget(ui.cmbCornerMode = named(new QComboBox, "cmbCornerMode"));
        ui.cmbCornerMode->addItems(
            {QStringLiteral("SmartCorner"), QStringLiteral("AllJunctions"), QStringLiteral("Uniform")});
        // Adding items to an empty combo box selects the first one by itself, and this undoes
        // that. Starting from -1, a later choice of item 0 is a real change and emits
        // currentIndexChanged, which it would not do if item 0 were already current.
        ui.cmbCornerMode->setCurrentIndex(-1);
        // Its items are translated later; it must grow with them.
        ui.cmbCornerMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        l->addWidget(ui.lblCornerAngle = label("lblCornerAngle", QStringLiteral("Thresh:")));
        l->addWidget(ui.nbCornerAngle = named(new TNumberBox, "nbCornerAngle"));
        ui.nbCornerAngle->setDecimals(0);
        // Whole degrees strictly between 0 and 180, so neither a fully folded corner nor a
        // straight line can be entered as the threshold.
        ui.nbCornerAngle->setRange(1, 179);
        ui.nbCornerAngle->setValue(150);
        ui.nbCornerAngle->setSuffix(QStringLiteral("°"));
        l->addWidget(ui.chkShowStitchPattern =
                         named(new QCheckBox(QStringLiteral("Show Stitches")), "chkShowStitchPattern"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Mentori"));
        l->addWidget(label("lblMentoriRadius", QStringLiteral("Bevel Radius:")));
        l->addWidget(ui.nbR = lengthBox("nbR", 5, 0.01, 1000));
        l->addWidget(unitLabel("lblMentoriRadiusUnit"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Offset"));
        l->addWidget(label("lblOffsetWidth", QStringLiteral("Offset Width:")));
        // Steps by 0.1 where the helper's default is 1.0, so one step from the starting 3 gives
        // 3.1 and not 4.
        l->addWidget(ui.nbOffsetDist1 = lengthBox("nbOffsetDist1", 3, 0.01, 1000, 0.1));
        l->addWidget(unitLabel("lblOffsetWidthUnit"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_CenterLine"));
        l->addWidget(label("lblCenterLineLen", QStringLiteral("Line Length：")));
        l->addWidget(ui.nbCenterLineLength1 = lengthBox("nbCenterLineLength1", 40, 1, 1000));
        l->addWidget(unitLabel("lblCenterLineLenUnit"));
        l->addWidget(label("lblCenterLineDivisions", QStringLiteral("Divisions:")));
        l->addWidget(ui.nbNumDividingCenter = named(new TNumberBox, "nbNumDividingCenter"));
        ui.nbNumDividingCenter->setDecimals(0);
        // No decimals and a lower limit of 1, so the box holds a whole number that is at least
        // one.
        ui.nbNumDividingCenter->setRange(1, 1000);
        ui.nbNumDividingCenter->setValue(2);
        ui.nbNumDividingCenter->setFixedWidth(60);
        l->addWidget(ui.chkDrawEdges = named(new QCheckBox(QStringLiteral("Draw lines to edges too")), "chkDrawEdges"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_DistMarking"));
        l->addWidget(label("lblMarkingPos1", QStringLiteral("Put a mark at")));
        l->addWidget(ui.nbMarkingDistance1 = lengthBox("nbMarkingDistance1", 3, 0, 1000));
        // The unit stands on its own, so that no translation can hide it from the unit setting.
        l->addWidget(unitLabel("lblMarkingPosUnit"));
        l->addWidget(label("lblMarkingPos2", QStringLiteral("from the clicked point")));
        l->addWidget(label("lblMarkingLineLen", QStringLiteral("  Length:")));
        l->addWidget(ui.nbMarkLen1 = lengthBox("nbMarkLen1", 3, 0.01, 1000));
        l->addWidget(unitLabel("lblMarkLenUnit"));
        l->addWidget(ui.chkDrawFirstPos = named(new QCheckBox(QStringLiteral("Mark origins too")), "chkDrawFirstPos"));
        l->addWidget(ui.chkContinuousDistanceMarking =
                         named(new QCheckBox(QStringLiteral("Continuous Marking")), "chkContinuousDistanceMarking"));
        l->addStretch(1);
    }
    {   // Backdrops: the chosen picture's place, rotation and resolution, the pictures' opacity.
        auto* l = pageLayout(page("tabTop_Backdrop"));
        // Long captions (German, Russian) must leave room for every control.
        l->setSpacing(4);
        l->addWidget(ui.btnAddBackdrop = named(new QPushButton(QStringLiteral("Add A Trace...")), "btnAddBackdrop"));
        l->addWidget(ui.cmbBackdrop = named(new QComboBox, "cmbBackdrop"));
        ui.cmbBackdrop->setFixedWidth(110);
        ui.cmbBackdrop->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        l->addWidget(label("lblTracePosX", QStringLiteral("Position XY:")));
        // Both coordinates may be negative, so a picture can be placed on either side of the
        // origin.
        l->addWidget(ui.nbBackdropX1 = lengthBox("nbBackdropX1", 0, -10000, 10000, 0.1));
        l->addWidget(ui.nbBackdropY1 = lengthBox("nbBackdropY1", 0, -10000, 10000, 0.1));
        l->addWidget(unitLabel("lblTracePosUnit"));
        l->addWidget(label("lblTraceRotation", QStringLiteral("Rotation:")));
        l->addWidget(ui.nbBackdropAngle = named(new TNumberBox, "nbBackdropAngle"));
        ui.nbBackdropAngle->setDecimals(2);
        ui.nbBackdropAngle->setRange(-360, 360);
        ui.nbBackdropAngle->setFixedWidth(66);
        l->addWidget(label("lblTraceRotationUnit", QStringLiteral("°")));
        l->addWidget(ui.nbBackdropDpi = named(new TNumberBox, "nbBackdropDpi"));
        ui.nbBackdropDpi->setDecimals(2);
        // Starting the range at 1 keeps the resolution from being zero. At the preset 300 dots per
        // inch one pixel covers 25.4 / 300, about 0.085 mm, and such a quotient stays defined over
        // the whole range.
        ui.nbBackdropDpi->setRange(1, 100000);
        ui.nbBackdropDpi->setValue(300);
        ui.nbBackdropDpi->setHorzIncrement(10.0f);
        ui.nbBackdropDpi->setVertIncrement(10.0f);
        ui.nbBackdropDpi->setFixedWidth(78);
        l->addWidget(label("lblTraceDpiUnit", QStringLiteral("dpi")));
        l->addWidget(ui.chkOpacity = named(new QCheckBox(QStringLiteral("Opacity:")), "chkOpacity"));
        ui.chkOpacity->setChecked(true);
        l->addWidget(ui.tbOpacity = named(new QSlider(Qt::Horizontal), "tbOpacity"));
        ui.tbOpacity->setRange(0, 100);
        ui.tbOpacity->setValue(80);
        ui.tbOpacity->setFixedWidth(72);
        l->addWidget(ui.btnDeleteBackdrop = named(new QPushButton(QStringLiteral("Delete")), "btnDeleteBackdrop"));
        // Disabled at first, since the list of pictures beside it starts empty and there is
        // nothing to delete.
        ui.btnDeleteBackdrop->setEnabled(false);
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Dimension"));
        l->addWidget(ui.chkDms_SingleLine = named(new QCheckBox(QStringLiteral("Single Line")), "chkDms_SingleLine"));
        l->addWidget(ui.cmbDim_Pallet = named(new QComboBox, "cmbDim_Pallet"));
        // Item texts count from 1 while indexes count from 0, so the 39 entries have the indexes 0
        // to 38. The index 7 chosen below shows "Line Type #8". Code that turns an index into a
        // type number has to add one.
        for (int i = 1; i <= 39; ++i) ui.cmbDim_Pallet->addItem(QStringLiteral("Line Type #%1").arg(i));
        ui.cmbDim_Pallet->setCurrentIndex(7);
        l->addWidget(label("lblDim_Gap", QStringLiteral("Gap:")));
        l->addWidget(ui.nbDim_Gap1 = lengthBox("nbDim_Gap1", 0.5, 0, 1000, 0.5));
        l->addWidget(unitLabel("lblDimGapUnit"));
        l->addWidget(label("lblDMS_FontSize", QStringLiteral("Font Size:")));
        l->addWidget(ui.nbDMS_FontSize = named(new TNumberBox, "nbDMS_FontSize"));
        ui.nbDMS_FontSize->setRange(0.5, 200);
        ui.nbDMS_FontSize->setDecimals(1);
        ui.nbDMS_FontSize->setValue(2);
        ui.nbDMS_FontSize->setFixedWidth(60);
        l->addWidget(label("lblDMS_Precision", QStringLiteral("Precision:")));
        l->addWidget(ui.nbDMS_Precision = named(new TNumberBox, "nbDMS_Precision"));
        ui.nbDMS_Precision->setDecimals(0);
        // The number of digits, whole and from 0 to 6; it starts at 1.
        ui.nbDMS_Precision->setRange(0, 6);
        ui.nbDMS_Precision->setValue(1);
        ui.nbDMS_Precision->setFixedWidth(50);
        l->addWidget(ui.chkDms_TextInside = named(new QCheckBox(QStringLiteral("Inside")), "chkDms_TextInside"));
        ui.chkDms_TextInside->setEnabled(false);
        l->addWidget(ui.chkDms_ArrowOnly = named(new QCheckBox(QStringLiteral("Arrow Only")), "chkDms_ArrowOnly"));
        l->addWidget(ui.chkDms_TextReverse =
                         named(new QCheckBox(QStringLiteral("Reverse Text")), "chkDms_TextReverse"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Trimming"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Notching Mode")), "chkTrim_NotchMode"));
        l->addWidget(label("lblNotchDepth", QStringLiteral("Notch Depth:")));
        l->addWidget(ui.nbNotchDepth1 = lengthBox("nbNotchDepth1", 5, 0.5, 1000));
        l->addWidget(unitLabel("lblNotchDepthUnit"));
        l->addStretch(1);
    }
}

QWidget* TfrmKorv::buildToolColumn() {
    ui.vscrollLeft = named(new QScrollArea, "vscrollLeft");
    ui.vscrollLeft->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.vscrollLeft->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui.vscrollLeft->setFrameShape(QFrame::NoFrame);
    // 105 pixels of button and a margin of 4 on either side make 113, the same width as the logo
    // panel above, so the column lines up with it. Change the three numbers together.
    ui.vscrollLeft->setFixedWidth(113);
    ui.pnlLeft = named(new QWidget, "pnlLeft");
    auto* l = new QVBoxLayout(ui.pnlLeft);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(3);
    // Keeps one tool checked at a time across the whole column, although the buttons are enabled
    // at different moments. The group belongs to the window, while the buttons belong to the
    // panel.
    ui.FToolGroup = new QButtonGroup(this);
    ui.FToolGroup->setExclusive(true);
    TMultiLang english;
    for (const char* name : {"sbSelect", "sbDot", "sbLine", "sbBezier", "sbCircle", "sbArc", "sbRect", "sbText",
                             "sbStitch", "sbMentori", "sbOffset", "sbCenterLine", "sbDistMarkLine", "sbTrimming",
                             "sbDimensionLine", "sbMandala", "sbBackdrop", "sbLeatherSimulator"}) {
        auto* b = named(new QToolButton, name);
        // The caption is found by the button's object name, so the names in the list above double
        // as keys of the language table.
        b->setText(english.getTranslation(QStringLiteral("en"), b->objectName()));
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedSize(105, 30);
        b->setProperty(kFitAlignedProperty, true);
        b->setProperty(kTagProperty, 11);
        // The editing tools enable the others as they connect them.
        b->setEnabled(b->objectName() == QLatin1String("sbSelect"));
        ui.FToolGroup->addButton(b);
        l->addWidget(b);
        // These two buttons are also kept in fields of their own; the others can be reached
        // through the group or by object name.
        if (b->objectName() == QLatin1String("sbSelect")) ui.sbSelect = b;
        if (b->objectName() == QLatin1String("sbMandala")) ui.sbMandala = b;
    }
    l->addStretch(1);
    // The chosen tool stands out in the accent colour, not by a shade of grey.
    ui.pnlLeft->setStyleSheet(QStringLiteral(
        "QToolButton { background-color: #3A3D41; border: 1px solid #232528; border-radius: 3px; padding: 1px; }"
        "QToolButton:hover { background-color: #474B50; }"
        "QToolButton:checked { background-color: #14B8A6; color: #0F1113; border: 1px solid #7EEADB; }"
        "QToolButton:disabled { color: #7A7E85; }"));
    ui.btnRecalcIntersections = named(new QToolButton, "btnRecalcIntersections");
    ui.btnRecalcIntersections->setText(QStringLiteral("Recalc Intersections"));
    ui.btnRecalcIntersections->setFixedSize(105, 30);
    ui.btnRecalcIntersections->setEnabled(false);
    l->addWidget(ui.btnRecalcIntersections);
    ui.vscrollLeft->setWidget(ui.pnlLeft);
    // Lets the panel grow to the height of the scroll area, so that the stretch pushes the last
    // button to the bottom. In a window too short for the column the panel keeps its least height
    // and scrolls instead.
    ui.vscrollLeft->setWidgetResizable(true);
    return ui.vscrollLeft;
}

namespace {

// A plain filled region (the rulers' corner).
QWidget* paintBoxPlaceholder(const char* name, const QColor& fill) {
    auto* w = named(new QWidget, name);
    // A plain child widget does not paint its own background by default. Without this line the
    // colour put into the palette below would not show.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, fill);
    w->setPalette(p);
    return w;
}

} // namespace

// Stacks the rulers with the canvas above the memo, and the canvas takes the spare height. The
// floating panels made at the end are children of the canvas and stand in no layout, so the canvas
// has to exist before them.
QWidget* TfrmKorv::buildDrawingArea() {
    ui.pnlUnderPbox = named(new QWidget, "pnlUnderPbox");
    auto* v = new QVBoxLayout(ui.pnlUnderPbox);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Fills the square where the rulers meet. Its 25 by 25 pixels match the height of the upper
    // ruler and the width of the left one; if the three differ, the rulers no longer line up with
    // the canvas edges.
    auto* corner = paintBoxPlaceholder("pnlRulerCorner", QColor(0x30, 0x30, 0x30));
    corner->setFixedSize(25, 25);
    // The canvas and its rulers paint themselves (fKV_CAD_Main_canvas.cpp, _rulers.cpp).
    ui.pbRulerX = named(new TPaintBox, "pbRulerX");
    ui.pbRulerX->setFixedHeight(25);
    ui.pbRulerY = named(new TPaintBox, "pbRulerY");
    ui.pbRulerY->setFixedWidth(25);
    ui.pbox = named(new TPaintBox, "pbox");
    ui.pbox->setMinimumSize(200, 150);
    // Keeps input methods out of the canvas, so that key presses arrive as ordinary key events and
    // do not open a composition window.
    ui.pbox->setAttribute(Qt::WA_InputMethodEnabled, false);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(ui.pbRulerX, 0, 1);
    grid->addWidget(ui.pbRulerY, 1, 0);
    grid->addWidget(ui.pbox, 1, 1);
    v->addLayout(grid, 1);

    ui.Expander1 = named(new TExpander(QStringLiteral("Memo"), 191), "Expander1");
    // The caption is shown by the header and not by the expander itself, so the text key is
    // attached to the header.
    ui.Expander1->header()->setProperty(kTextKeyProperty, QStringLiteral("Expander1"));
    ui.memoProject = named(new QPlainTextEdit, "memoProject");
    // The memo belongs to the project document and waits for it.
    ui.memoProject->setEnabled(false);
    ui.Expander1->setContent(ui.memoProject);
    v->addWidget(ui.Expander1);

    // Over the canvas: the demo-project panel (top right) and the tangent tool's panel.
    ui.pnlOpenDemoAtStartup = panel("pnlOpenDemoAtStartup", ui.pbox);
    ui.pnlOpenDemoAtStartup->setFrameShape(QFrame::StyledPanel);
    // Its own ground (a little transparent, FormCreate): a drawing under it
    // must not run through its caption.
    ui.pnlOpenDemoAtStartup->setAutoFillBackground(true);
    auto* demo = new QHBoxLayout(ui.pnlOpenDemoAtStartup);
    demo->setContentsMargins(8, 4, 8, 4);
    ui.chkOpenDemoAtStartup =
        named(new QCheckBox(QStringLiteral("Open this demo project at startup")), "chkOpenDemoAtStartup");
    demo->addWidget(ui.chkOpenDemoAtStartup);
    // Hidden until there is a reason to show it. No layout holds the panel, so whoever shows it
    // also has to place it in the corner of the canvas.
    ui.pnlOpenDemoAtStartup->setVisible(false);

    ui.LayoutTangent = panel("LayoutTangent", ui.pbox);
    ui.LayoutTangent->setFrameShape(QFrame::StyledPanel);
    // Coordinates count from the canvas corner, as the panel is its child. fitPanelCaptions reads
    // the width of 346 to break the captions inside the panel.
    ui.LayoutTangent->setGeometry(20, 20, 346, 242);
    ui.LayoutTangent->setVisible(false);
    return ui.pnlUnderPbox;
}

// Nests three widgets: the fixed outer panel, a scroll area in it, and the content that holds the
// controls. arrangeRightPanels moves the outer panel between two places, and the controls travel
// along unchanged. Controls added to the bar belong to the content widget.
QWidget* TfrmKorv::buildSideBar() {
    ui.pnlRight2 = panel("pnlRight2");
    ui.pnlRight2->setFixedWidth(140);
    auto* frame = new QVBoxLayout(ui.pnlRight2);
    frame->setContentsMargins(0, 0, 0, 0);
    // A window too short for every control of the side bar scrolls them, the
    // palette near the top; the side bar never makes the window taller.
    ui.sbxSideBar = named(new QScrollArea, "sbxSideBar");
    ui.sbxSideBar->setFrameShape(QFrame::NoFrame);
    ui.sbxSideBar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.sbxSideBar->setWidgetResizable(true);
    frame->addWidget(ui.sbxSideBar);
    ui.pnlSideBarContent = named(new QWidget, "pnlSideBarContent");
    ui.sbxSideBar->setWidget(ui.pnlSideBarContent);
    auto* l = new QVBoxLayout(ui.pnlSideBarContent);
    l->setContentsMargins(2, 4, 2, 4);
    // A size smaller, so the side bar's captions fit its narrow column.
    QFont small = ui.pnlRight2->font();
    // QFontInfo gives the size really in use, while QFont::pixelSize returns -1 for a font that
    // was set in points. A font of 13 pixels becomes 12; one of 10 would become 9 and is held at
    // 10 to stay readable.
    small.setPixelSize(std::max(10, QFontInfo(small).pixelSize() - 1));
    // Child widgets inherit this font, including those added further down and the ones
    // buildRunTimeControls adds later.
    ui.pnlRight2->setFont(small);
    l->setSpacing(3);
    l->addWidget(ui.chkPinSideBar = named(new QCheckBox(QStringLiteral("Pin SideBar")), "chkPinSideBar"));
    ui.chkPinSideBar->setChecked(true);
    l->addWidget(ui.chkFillOn = named(new QCheckBox(QStringLiteral("Show filled shapes")), "chkFillOn"));
    l->addWidget(ui.chkSimulatorOn = named(new QCheckBox(QStringLiteral("Show leather simulation")), "chkSimulatorOn"));
    // Enabled with the leather catalog.
    ui.chkFillOn->setEnabled(false);
    ui.chkSimulatorOn->setEnabled(false);
    l->addWidget(rule());

    ui.pnlBW = panel("pnlBW");
    ui.pnlBW->setFixedHeight(45);
    auto* bw = new QVBoxLayout(ui.pnlBW);
    bw->setContentsMargins(0, 0, 0, 0);
    bw->setSpacing(2);
    bw->addWidget(ui.rbBlackBG = named(new QRadioButton, "rbBlackBG"));
    bw->addWidget(ui.rbWhiteBG = named(new QRadioButton, "rbWhiteBG"));
    // The two radio buttons are made without text, and the binding supplies caption, enabled state
    // and mark. Their exclusiveness rests on the action group from buildActions, so the View of
    // the drawing and the buttons cannot disagree.
    bindToAction(ui.rbBlackBG, action(QStringLiteral("actSetGridBackgroundBlack")));
    bindToAction(ui.rbWhiteBG, action(QStringLiteral("actSetGridBackgroundWhite")));
    l->addWidget(ui.pnlBW);
    l->addWidget(rule());

    // The palette's boxes are put into these panels by buildPalettePanel (fKV_CAD_Main_palette.cpp).
    ui.pnlPallet = panel("pnlPallet");
    // The fixed height keeps the palette from being squeezed when the window is low; the side bar
    // scrolls instead.
    ui.pnlPallet->setFixedHeight(375);
    ui.pnlPallet->setFrameShape(QFrame::StyledPanel);
    auto* pal = new QVBoxLayout(ui.pnlPallet);
    pal->setContentsMargins(0, 0, 0, 0);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    // Equal stretch gives the two columns of colours the same width.
    columns->addWidget(ui.pnlPalletLeft = panel("pnlPalletLeft"), 1);
    columns->addWidget(ui.pnlPalletRight = panel("pnlPalletRight"), 1);
    pal->addLayout(columns, 1);
    ui.btnEditPalette = named(new QPushButton(QStringLiteral("Edit Palette")), "btnEditPalette");
    ui.btnEditPalette->setEnabled(false);
    pal->addWidget(ui.btnEditPalette);
    l->addWidget(ui.pnlPallet);

    ui.pnlLayer = panel("pnlLayer");
    auto* layer = new QVBoxLayout(ui.pnlLayer);
    layer->setContentsMargins(0, 0, 0, 0);
    layer->setSpacing(3);
    layer->addWidget(label("lblLayerCaption", QStringLiteral("Layer")));
    layer->addWidget(ui.lbLayers = named(new QListWidget, "lbLayers"), 1);
    // Clicking a layer leaves the keyboard focus where it was, so shortcuts and keys typed for the
    // drawing do not end up in the list.
    ui.lbLayers->setFocusPolicy(Qt::NoFocus);
    ui.lbLayers->setMinimumHeight(32);
    ui.lbLayers->setEnabled(false);
    layer->addWidget(ui.chkHighlightActiveLayer = named(new QCheckBox, "chkHighlightActiveLayer"));
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(3);
    buttons->addWidget(ui.btnAddLayer = named(new QToolButton, "btnAddLayer"));
    buttons->addWidget(ui.btnDeleteLayer = named(new QToolButton, "btnDeleteLayer"));
    for (QToolButton* b : {ui.btnAddLayer, ui.btnDeleteLayer}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setEnabled(false);
    }
    ui.chkHighlightActiveLayer->setEnabled(false);
    // Long captions never widen the side bar past its column (which would push
    // the palette's right column out of sight): fitPanelCaptions breaks them into lines.
    for (QWidget* wide : {static_cast<QWidget*>(ui.chkHighlightActiveLayer), static_cast<QWidget*>(ui.chkSimulatorOn),
                          static_cast<QWidget*>(ui.chkFillOn)})
        wide->setSizePolicy(QSizePolicy::Ignored, wide->sizePolicy().verticalPolicy());
    layer->addLayout(buttons);
    // This panel is the one with a stretch, so spare height of the side bar goes to the layer
    // list.
    l->addWidget(ui.pnlLayer, 1);
    return ui.pnlRight2;
}

// Builds the column in the arrangement for a low window: buttons on top, an empty hidden base, and
// the settings link at the bottom. arrangeRightPanels reorders the same three widgets, so what it
// does in its narrow branch has to match the end of this method.
QWidget* TfrmKorv::buildCommandColumn() {
    ui.pnlRight = panel("pnlRight");
    ui.pnlRight->setFixedWidth(140);
    ui.FRightLayout = new QVBoxLayout(ui.pnlRight);
    ui.FRightLayout->setContentsMargins(2, 4, 2, 4);
    ui.FRightLayout->setSpacing(4);

    ui.pnlRightButtons = panel("pnlRightButtons");
    auto* b = new QVBoxLayout(ui.pnlRightButtons);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(3);
    // With a command name the button follows that action for text, state and click. With a null
    // name it stays unbound, and the caller sets text and enabled state itself, as is done for the
    // repository button.
    auto button = [&](const char* name, const char* act) {
        auto* tb = named(new QToolButton, name);
        tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
        tb->setFixedSize(134, 26);
        tb->setProperty(kFitAlignedProperty, true);
        tb->setProperty(kTagProperty, 11);
        if (act) bindToAction(tb, action(QString::fromLatin1(act)));
        b->addWidget(tb, 0, Qt::AlignHCenter);
        return tb;
    };
    button("btnNewProject", "actNewProject");
    button("btnLoadProject", "actLoadProject");
    button("btnSave", "actSaveProject");
    button("btnSaveAs", "actSaveProjectAs");
    button("btnPrint", "actPrint");
    QToolButton* repo = button("btnOpenRepository", nullptr);
    repo->setText(QStringLiteral("Open Repository"));
    repo->setEnabled(false);  // enabled with the leather panel
    button("btnDrawOuterOffsetEdge", "actDrawBoundary");
    button("btnGoldenRatio", "actDesignHelper_GoldenRatio");
    button("btnWhiteSilverRatio", "actDesignHelper_WhiteSilverRatio");
    // Made empty, since the binding below fills in the text of the header action and keeps it in
    // step with the language. It serves as a heading for the generator buttons under it.
    auto* extra = label("lblExtraFeatures", QString());
    extra->setAlignment(Qt::AlignCenter);
    extra->setWordWrap(true);
    bindToAction(extra, action(QStringLiteral("actGeneratorsMenu")));
    b->addSpacing(4);
    b->addWidget(extra);
    button("btnLetterStampSim", "actLetterStampSimulator");
    button("btnWatchBand", "actWatchBand");
    button("btnJigSaw", "actJigSaw");
    button("btnBoxJoint", "actBoxJoint");

    // Scrolls, so that the side bar inside it never forces the window taller than the screen.
    auto* base = named(new QScrollArea, "pnlRightBase");
    base->setFrameShape(QFrame::NoFrame);
    base->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    base->setWidgetResizable(true);
    auto* holder = named(new QWidget, "pnlRightBaseContent");
    // Kept in a field because arrangeRightPanels puts the side bar into this layout and takes it
    // out again.
    ui.FRightBaseLayout = new QVBoxLayout(holder);
    ui.FRightBaseLayout->setContentsMargins(0, 0, 0, 0);
    ui.FRightBaseLayout->setSpacing(0);
    base->setWidget(holder);
    ui.pnlRightBase = base;

    ui.Label32 = label("Label32", QString());
    ui.Label32->setAlignment(Qt::AlignCenter);
    ui.Label32->setCursor(Qt::PointingHandCursor);
    ui.Label32->setStyleSheet(QStringLiteral("color: palette(link);"));
    // Turns the label into a link: the text follows the action, and a mouse release on it is
    // caught by eventFilter, which opens the options. The hand cursor and the link colour above
    // only show that it can be clicked.
    bindToAction(ui.Label32, action(QStringLiteral("actOpenOptions")));

    // Until the side bar joins the column the base is empty: hidden, so that
    // it adds nothing to the window's least height (a 600 px screen has no
    // room to spare); the settings link then takes the room below the buttons.
    ui.Label32->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    ui.pnlRightBase->setVisible(false);
    ui.FRightLayout->addWidget(ui.pnlRightButtons);
    ui.FRightLayout->addWidget(ui.pnlRightBase, 1);
    // Two widgets have a stretch here, but a hidden one takes no room. While the base is hidden
    // the link gets the whole rest, and its bottom alignment puts the text at the lower edge.
    ui.FRightLayout->addWidget(ui.Label32, 1);
    return ui.pnlRight;
}

void TfrmKorv::arrangeRightPanels(bool wide) {
    // Does nothing before the command column is built, or when the wanted arrangement already
    // holds, so it can be called again on size changes without moving widgets. The parent test
    // lets the first placement through for a side bar that stands nowhere yet, even if the flag
    // already matches.
    if (!ui.FRightLayout || (wide == FWideRightLayout && ui.pnlRight2->parentWidget())) return;
    FWideRightLayout = wide;
    // The side bar keeps its width inside the command column; its scroll bar comes on top.
    const int bar = ui.pnlRightBase->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a scroll bar of 16 pixels the wide column is 140 + 16 + 4 = 160. The 4 are the layout's
    // left and right margins of 2, so the base gets 156, and 140 remain for the side bar beside
    // its scroll bar.
    ui.pnlRight->setFixedWidth(wide ? 140 + bar + 4 : 140);
    // A box layout shows its widgets in the order in which they were added, so the three are taken
    // out and added again in the new order. removeWidget leaves the parent alone, and they stay
    // children of the column.
    ui.FRightLayout->removeWidget(ui.pnlRightButtons);
    ui.FRightLayout->removeWidget(ui.pnlRightBase);
    ui.FRightLayout->removeWidget(ui.Label32);
    if (wide) {
        // The side bar joins the command column, the buttons go to its bottom.
        ui.FBodyLayout->removeWidget(ui.pnlRight2);
        // setFixedWidth had set both the least and the greatest width to 140. Both have to be
        // released, or the side bar could not follow the width of the base that now holds it.
        ui.pnlRight2->setMinimumWidth(0);
        ui.pnlRight2->setMaximumWidth(QWIDGETSIZE_MAX);
        ui.FRightBaseLayout->addWidget(ui.pnlRight2);
        ui.pnlRightBase->setVisible(true);
        ui.FRightLayout->addWidget(ui.pnlRightBase, 1);
        ui.FRightLayout->addWidget(ui.pnlRightButtons);
        ui.FRightLayout->addWidget(ui.Label32);
    } else {
        // The side bar stands on the window, left of the command column; the
        // empty base goes (see buildCommandColumn).
        ui.FRightBaseLayout->removeWidget(ui.pnlRight2);
        ui.pnlRight2->setFixedWidth(140);
        // Inserted at the index of the strip, which moves the strip one place right. With the row
        // as buildRegions fills it and the side bar taken out, the strip has index 3; the side bar
        // becomes 3 and the strip 4, which restores the first order.
        ui.FBodyLayout->insertWidget(ui.FBodyLayout->indexOf(ui.CalloutPanel1), ui.pnlRight2);
        ui.pnlRightBase->setVisible(false);
        ui.FRightLayout->addWidget(ui.pnlRightButtons);
        ui.FRightLayout->addWidget(ui.pnlRightBase, 1);
        ui.FRightLayout->addWidget(ui.Label32, 1);
    }
    // Moving a widget to another parent hides it, so its visibility is set again to agree with the
    // command column, which stays put. isVisibleTo asks whether the column would show once the
    // window does, so the answer is also right before the window is first shown.
    ui.pnlRight2->setVisible(ui.pnlRight->isVisibleTo(this));
}

// Whether the window is tall enough for the side bar and the command buttons in one column.
bool TfrmKorv::oneColumnHoldsSideBar() const {
    // Stacked above the command buttons the side bar must show whole: a palette
    // scrolled half out of sight is no palette. Measured from the window's own
    // height, so that the choice does not depend on the arrangement it makes.
    const int column = height() - (menuBar() ? menuBar()->sizeHint().height() : 0) -
                       (ui.StatusBar1 ? ui.StatusBar1->height() : 0) - ui.pnlTopBar->height();
    // Adds up what the single column must hold: three parts, the two gaps between them, and the
    // margins. If the side bar needs 620, the buttons 390 and the link 16, then with gaps of 4 and
    // margins of 4 the sum is 620 + 390 + 16 + 8 + 8 = 1042. The heights change when captions are
    // broken into more lines, so the answer depends on the language.
    const QMargins m = ui.FRightLayout->contentsMargins();
    const int needed = ui.pnlSideBarContent->minimumSizeHint().height() + ui.pnlRightButtons->sizeHint().height() +
                       ui.Label32->sizeHint().height() + 2 * ui.FRightLayout->spacing() + m.top() + m.bottom();
    // An exact fit counts as enough.
    return column >= needed;
}

// Breaks or shortens the captions of the window's narrow panels and of the
// top bar's tool pages so that each shows whole in the current language.
void TfrmKorv::fitPanelCaptions() {
    // The method may be called before the regions are built, and then there is nothing to measure.
    if (!ui.pnlRight2 || !ui.tabConTop || !ui.pnlLogo || !ui.tabRight) return;
    // The side bar's narrow column: a caption may take up to three lines, and
    // leaves room for the scroll bar when the column is too short for them all.
    wrapCaptionsToWidth(ui.pnlSideBarContent, 140, 3);
    const int column = height() - (menuBar() ? menuBar()->sizeHint().height() : 0) -
                       (ui.StatusBar1 ? ui.StatusBar1->height() : 0) - ui.pnlTopBar->height();
    // The test uses the height that the first wrapping produced, so it must come after it. If the
    // content is still too tall a scroll bar will appear, and the captions are broken again for
    // the narrower column: with a bar of 16 pixels that is 124 instead of 140.
    if (ui.pnlSideBarContent->minimumSizeHint().height() > column)
        wrapCaptionsToWidth(ui.pnlSideBarContent, 140 - ui.sbxSideBar->verticalScrollBar()->sizeHint().width(), 3);
    // The command buttons keep their width; a caption too long for it takes two lines and a taller button.
    for (QToolButton* b : ui.pnlRightButtons->findChildren<QToolButton*>()) {
        // The 8 pixels leave room for the button's border and padding, so a button of 134 offers
        // 126 to its caption.
        const bool twoLines = wrapCaption(b, b->width() - 8, 2);
        // With a line spacing of 15 a two-line button is 2 * 15 + 6 = 36 pixels high. The other
        // case sets 26 again, so a button shrinks back when a new language needs one line.
        b->setFixedHeight(twoLines ? 2 * QFontMetrics(b->font()).lineSpacing() + 6 : 26);
    }
    // Each tool page of the top bar beside the logo: in one row where its
    // controls fit, else in two. The bar takes the height of the tallest page,
    // so that the canvas does not jump when another tool is chosen.
    const int row = width() - ui.pnlLogo->width() - 2 * ui.pnlTopBar->frameWidth();
    // Starting from the one-row height means that the bar can grow but does not fall below it.
    int barHeight = kTopBarHeight;
    for (int i = 0; i < ui.tabConTop->count(); ++i) {
        QWidget* page = ui.tabConTop->widget(i);
        fitControlRows(page, row);
        // The bar's frame lies outside the page at top and bottom, so its width counts twice. A
        // page that asks for 52 with a frame of 1 makes the bar 54.
        barHeight = std::max(barHeight, page->layout()->sizeHint().height() + 2 * ui.pnlTopBar->frameWidth());
    }
    ui.pnlTopBar->setFixedHeight(barHeight);
    // The tool pages at the right and the tangent panel over the canvas.
    // Their titles whole, in two lines where one is too narrow; the column
    // widens for a language whose titles do not fit it even so.
    const int titles = fitTabTitles(ui.tabRight->tabBar(), kTabRightWidth);
    // The designed 184 pixels are a lower limit: titles that need 210 widen the column to 210, and
    // shorter ones bring it back to 184. The pages are wrapped afterwards, because they use the
    // width set here.
    ui.tabRight->setFixedWidth(std::max(kTabRightWidth, titles));
    for (int i = 0; i < ui.tabRight->count(); ++i)
        wrapCaptionsToWidth(ui.tabRight->widget(i), ui.tabRight->width() - 6, 2);
    if (ui.LayoutTangent) {
        // The contents of the tangent panel are made elsewhere, so each part is tested before its
        // captions are fitted. The group box gets 24 pixels less than the panel.
        if (ui.LayoutTangentCircle2) wrapCaptionsToWidth(ui.LayoutTangentCircle2, ui.LayoutTangent->width(), 2);
        if (auto* modes = ui.LayoutTangent->findChild<QWidget*>(QStringLiteral("Layout2")))
            fitCaptionsIntoRow(modes, ui.LayoutTangent->width());
        if (ui.gbInOut) fitCaptionsIntoRow(ui.gbInOut, ui.LayoutTangent->width() - 24);
    }
}

// Sets the check box and the panels in one place, so they cannot drift apart: pinned shows side
// bar and command column, unpinned shows the strip instead. Setting a check box to the state it
// already has emits no toggled signal, so a handler that calls this method does not start a loop.
void TfrmKorv::applyPinSideBar(bool pinned) {
    ui.chkPinSideBar->setChecked(pinned);
    ui.pnlRight2->setVisible(pinned);
    ui.pnlRight->setVisible(pinned);
    ui.CalloutPanel1->setVisible(!pinned);
}

// Shows the hidden panels for the moment and leaves the pin check box as it is, so the side bar
// still counts as unpinned. Hiding them again is not done here.
void TfrmKorv::CalloutPanel1MouseEnter() {
    // If the panels are already in view, a further enter event must not start the fade again.
    if (ui.pnlRight->isVisible()) return;
    ui.CalloutPanel1->setVisible(false);
    ui.pnlRight2->setVisible(true);
    ui.pnlRight->setVisible(true);
    // Called last, when both panels are visible and have their place in the layout.
    fadeInSideBar();
}

void TfrmKorv::buildStatusBar() {
    ui.StatusBar1 = named(new QStatusBar, "StatusBar1");
    ui.StatusBar1->setFixedHeight(22);
    ui.StatusBar1->setSizeGripEnabled(false);
    ui.lblStatus = label("lblStatus", QStringLiteral("Coordinate info:"));
    // The position takes what its text needs; the hint of what to click next
    // takes the rest, so that it is cut only where the line is really full.
    ui.StatusBar1->addWidget(ui.lblStatus, 0);
    ui.lblToolHint = named(new TElidedLabel, "lblToolHint");
    ui.StatusBar1->addWidget(ui.lblToolHint, 1);
    // The loop goes over the addresses of the ui fields, so it both creates the labels and stores
    // them. They start with "-", the text that TStatusField treats as empty, and so begin at their
    // small width. Permanent widgets stand at the right end and are not covered by temporary
    // messages.
    for (QLabel** field : {&ui.lblID, &ui.lblRange, &ui.lblLength, &ui.lblNumOfStitches, &ui.lblTotalLength}) {
        *field = new TStatusField(QStringLiteral("-"));
        (*field)->setAlignment(Qt::AlignCenter);
        ui.StatusBar1->addPermanentWidget(*field);
    }
    // The names are set after the loop, since the loop handles only the addresses and does not
    // know which field it is filling.
    ui.lblID->setObjectName(QStringLiteral("lblID"));
    ui.lblRange->setObjectName(QStringLiteral("lblRange"));
    ui.lblLength->setObjectName(QStringLiteral("lblLength"));
    ui.lblNumOfStitches->setObjectName(QStringLiteral("lblNumOfStitches"));
    ui.lblTotalLength->setObjectName(QStringLiteral("lblTotalLength"));
    setStatusBar(ui.StatusBar1);
}

// Adds to menus and regions that already exist, so it must follow buildMenus and buildRegions. It
// uses the context, Tools and View menus, the side bar's layout and the panel under the canvas.
void TfrmKorv::buildRunTimeControls() {
    // Reads a caption in the language set in the interface settings, unlike buildActions, which
    // starts from the English table.
    const auto text = [this](const char* key) { return interfaceSettings.text(QString::fromLatin1(key)); };

    // Shape menu: the drawing-check fixes and the trim-to-close command on top.
    QAction* first = ui.pmForSelectedItems->actions().value(0);
    // The entries below are all inserted before the same old first entry, so they end up in the
    // order of the calls: resolve issues, resolve all, trim to close, separator, then the designed
    // entries. With an empty menu the old first entry is null, and insertAction then appends,
    // which gives the same order.
    ui.FMiResolveIssues = action(QStringLiteral("actResolveIssues"));
    // Visibility belongs to the shared action, so this hides the command wherever else it is
    // shown. The entry for resolving all is left visible.
    ui.FMiResolveIssues->setVisible(false);
    ui.pmForSelectedItems->insertAction(first, ui.FMiResolveIssues);
    ui.FMiResolveAll = action(QStringLiteral("actResolveAll"));
    ui.pmForSelectedItems->insertAction(first, ui.FMiResolveAll);
    // Made here and owned by the menu, not taken from the command table, so it has to be reached
    // through this field or its object name.
    ui.FMiTrimToClose = new QAction(text("miTrimToClose"), ui.pmForSelectedItems);
    ui.FMiTrimToClose->setObjectName(QStringLiteral("miTrimToClose"));
    ui.FMiTrimToClose->setVisible(false);
    ui.FMiTrimToClose->setEnabled(false);  // enabled with the drawing checks
    ui.pmForSelectedItems->insertAction(first, ui.FMiTrimToClose);
    ui.pmForSelectedItems->insertSeparator(first);

    ui.FMiChangeThread = action(QStringLiteral("actChangeThreadColor"));
    ui.miTools->addAction(ui.FMiChangeThread);

    // Below the leather-simulation switch of the side bar.
    ui.FChkHideStrokes = named(new QCheckBox(text("chkHideStrokeLines")), "chkHideStrokeLines");
    ui.FChkHideStrokes->setChecked(false);
    ui.FChkHideStrokes->setEnabled(false);
    // The cast holds because buildSideBar gives the content widget a QVBoxLayout and puts the
    // check box directly into it. If the box moved into another kind of layout or into a nested
    // one, this place would have to change with it.
    auto* side = static_cast<QVBoxLayout*>(ui.chkSimulatorOn->parentWidget()->layout());
    side->insertWidget(side->indexOf(ui.chkSimulatorOn) + 1, ui.FChkHideStrokes);

    // Floating over the canvas until the thread command places and shows it.
    ui.FBtnChangeThread = panel("FBtnChangeThread", ui.pnlUnderPbox);
    // Stands in no layout, so size and place are set by hand. The label below has the same 168 by
    // 30 pixels and covers the panel, which centres its text.
    ui.FBtnChangeThread->setGeometry(0, 0, 168, 30);
    // The selector names this panel alone, so the border and the round corners are not drawn a
    // second time around the label inside. It depends on the object name that panel() sets.
    ui.FBtnChangeThread->setStyleSheet(QStringLiteral(
        "#FBtnChangeThread { background: #14B8A6; border: 1px solid #0E8C7E; border-radius: 6px; }"));
    ui.FBtnChangeThread->setCursor(Qt::PointingHandCursor);
    ui.FBtnChangeThread->setVisible(false);
    ui.FBtnChangeThreadLbl = label("btnChangeThreadColor", text("btnChangeThreadColor"));
    ui.FBtnChangeThreadLbl->setParent(ui.FBtnChangeThread);
    ui.FBtnChangeThreadLbl->setGeometry(0, 0, 168, 30);
    ui.FBtnChangeThreadLbl->setAlignment(Qt::AlignCenter);
    // The label covers the whole panel and would otherwise receive the clicks. With this attribute
    // they pass to the panel below, which is the button as far as the mouse is concerned.
    ui.FBtnChangeThreadLbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui.FBtnChangeThreadLbl->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    ui.FMiShowLintWarnings = new QAction(text("showLintWarnings"), ui.miView);
    ui.FMiShowLintWarnings->setObjectName(QStringLiteral("miShowLintWarnings"));
    ui.FMiShowLintWarnings->setCheckable(true);
    // Takes its first state from the stored options. The entry has to be made checkable before
    // this, or the mark would not show.
    ui.FMiShowLintWarnings->setChecked(interfaceSettings.FOptions->FShowLintWarnings);
    ui.FMiShowLintWarnings->setEnabled(false);  // enabled with the drawing checks
    ui.miView->addAction(ui.FMiShowLintWarnings);
}
