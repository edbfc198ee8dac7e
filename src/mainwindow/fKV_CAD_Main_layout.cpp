// The window as designed: its regions around the canvas, the tool-option
// pages of the top bar, the action list, the menus, and the controls that
// start-up adds to the design.
#include "mainwindow/fKV_CAD_Main.h"
#include "mainwindow/fFormParts.h"

#include "mainwindow/fExpander.h"
#include "mainwindow/fNumberBox.h"
#include "mainwindow/fPaintBox.h"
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

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QFrame* panel(const char* name, QWidget* parent = nullptr) {
    auto* f = named(new QFrame(parent), name);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

QFrame* rule() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QHBoxLayout* pageLayout(QWidget* page) {
    auto* l = new QHBoxLayout(page);
    // Small margins above and below leave room for captions broken into two lines.
    l->setContentsMargins(8, 2, 8, 2);
    l->setSpacing(5);
    return l;
}

QLabel* label(const char* name, const QString& text) {
    auto* l = named(new QLabel(text), name);
    return l;
}

// A length box as the tool pages design it: millimetres, two decimals.
TNumberBox* lengthBox(const char* name, double value, double min, double max, double step = 1.0) {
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
    FBackgroundGroup = new QActionGroup(this);
    FBackgroundGroup->setExclusive(true);
    // Texts come from the English table until the language is applied; the few
    // actions without a table text carry their design caption.
    TMultiLang english;
    for (const TActionInfo& info : mainWindowActions()) {
        auto* a = new QAction(this);
        a->setObjectName(q(info.Name));
        QString caption = english.getTranslation(QStringLiteral("en"), a->objectName());
        if (caption.isEmpty()) caption = q(info.DesignCaption);
        a->setText(menuCaption(caption));
        if (!info.Shortcut.empty()) {
            a->setShortcut(QKeySequence(q(info.Shortcut), QKeySequence::PortableText));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        if (info.Checkable) a->setCheckable(true);
        if (info.Group && std::string_view(info.Group) == "background") FBackgroundGroup->addAction(a);
        // Every command stays disabled until its subsystem is there to run it.
        a->setEnabled(false);
        addAction(a);
        FActions.insert(a->objectName(), a);
        FActionList.append(a);
    }
    action(QStringLiteral("actSetGridBackgroundBlack"))->setChecked(true);
    // Sub-menu headers run nothing: choosing one only opens its sub-menu.
    for (const char* header : {"actAlignment", "actOrder", "actBezierMenu", "actLayer", "actGeneratorsMenu"})
        action(QString::fromLatin1(header))->setEnabled(true);
}

void TfrmKorv::connectBuiltCommands() {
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
    auto* item = new QAction(caption, menu);
    item->setObjectName(name);
    menu->addAction(item);
    return item;
}

void TfrmKorv::fillMenu(QMenu* menu, const std::vector<TMenuEntry>& entries) {
    for (const TMenuEntry& e : entries) {
        switch (e.Kind) {
        case TMenuEntryKind::Action:
            menu->addAction(action(q(e.Name)));
            break;
        case TMenuEntryKind::Separator: {
            QAction* s = menu->addSeparator();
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

QMenu* TfrmKorv::buildMenu(const TMenuEntry& entry, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(q(entry.Name));
    FMenus.insert(menu->objectName(), menu);
    if (!entry.Header.empty()) {
        QAction* header = action(q(entry.Header));
        FMenuHeaders.insert(menu, header);
        auto sync = [menu, header] {
            menu->setTitle(header->text());
            menu->menuAction()->setEnabled(header->isEnabled());
        };
        sync();
        connect(header, &QAction::changed, menu, sync);
    } else {
        menu->setTitle(q(entry.DesignCaption));
    }
    fillMenu(menu, entry.Children);
    return menu;
}

void TfrmKorv::buildMenus() {
    MainMenu1 = named(menuBar(), "MainMenu1");
    for (const TMenuEntry& top : mainMenuLayout()) MainMenu1->addMenu(buildMenu(top, MainMenu1));
    miFile = FMenus.value(QStringLiteral("miFile"));
    miEdit = FMenus.value(QStringLiteral("miEdit"));
    miView = FMenus.value(QStringLiteral("miView"));
    miTools = FMenus.value(QStringLiteral("miTools"));
    miLayer = FMenus.value(QStringLiteral("miLayer"));
    miHelp = FMenus.value(QStringLiteral("miHelp"));
    miLanguage = FMenus.value(QStringLiteral("miLanguage"));
    for (QAction* a : miLanguage->actions()) {
        if (a->objectName() == QLatin1String("miSplitter")) miSplitter = a;
        if (a->objectName() == QLatin1String("miBecomeATranslator")) miBecomeATranslator = a;
    }
    miImportTranslationFile = action(QStringLiteral("actImportTranslationFile"));

    pmForSelectedItems = named(new QMenu(this), "pmForSelectedItems");
    fillMenu(pmForSelectedItems, shapeContextMenuLayout());
}

// ------------------------------------------------------------------- regions

void TfrmKorv::bindToAction(QWidget* control, QAction* act) {
    control->setProperty("boundAction", QVariant::fromValue(static_cast<QObject*>(act)));
    if (auto* tb = qobject_cast<QToolButton*>(control)) {
        tb->setDefaultAction(act);
        return;
    }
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
    sync();
    connect(act, &QAction::changed, control, sync);
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        connect(b, &QAbstractButton::clicked, act, [act, sync] {
            if (act->isEnabled()) act->trigger();
            sync();
        });
    } else {
        control->installEventFilter(this);
    }
}

bool TfrmKorv::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && qobject_cast<QLabel*>(w)) {
            if (auto* a = qobject_cast<QAction*>(w->property("boundAction").value<QObject*>()); a && a->isEnabled()) {
                a->trigger();
                return true;
            }
        }
    } else if (event->type() == QEvent::Enter && watched == CalloutPanel1) {
        CalloutPanel1MouseEnter();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmKorv::buildRegions() {
    auto* central = named(new QWidget, "pnlClient");
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildTopBar());

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    FBodyLayout = body;
    body->addWidget(buildToolColumn());
    body->addWidget(buildDrawingArea(), 1);

    tabRight = named(new QTabWidget, "tabRight");
    tabRight->setFixedWidth(184);
    // Three titles share the narrow column: each is shortened rather than scrolled out of sight.
    tabRight->setUsesScrollButtons(false);
    tabRight->setElideMode(Qt::ElideRight);
    tabRight->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 4px 5px; }"));
    for (const auto& [name, title] : {std::pair{"TabPrickingIrons", "Pricking Irons"},
                                      std::pair{"tabTop_Mandara", "Mandala"},
                                      std::pair{"tabTop_Leather", "Leather"}})
        tabRight->addTab(named(new QWidget, name), QString::fromUtf8(title));
    tabRight->setVisible(false);
    body->addWidget(tabRight);

    body->addWidget(buildSideBar());
    CalloutPanel1 = panel("CalloutPanel1");
    CalloutPanel1->setFixedWidth(25);
    CalloutPanel1->setFrameShape(QFrame::StyledPanel);
    CalloutPanel1->setVisible(false);
    CalloutPanel1->installEventFilter(this);
    body->addWidget(CalloutPanel1);
    body->addWidget(buildCommandColumn());
    outer->addLayout(body, 1);
    setCentralWidget(central);

    buildToolPages();
    buildStatusBar();

    timerCheckUpdate = named(new QTimer(this), "timerCheckUpdate");
    timerCheckUpdate->setInterval(3000);  // connected with the services
}

QWidget* TfrmKorv::buildTopBar() {
    pnlTopBar = panel("pnlTopBar");
    pnlTopBar->setFixedHeight(41);
    pnlTopBar->setFrameShape(QFrame::StyledPanel);
    auto* l = new QHBoxLayout(pnlTopBar);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    pnlLogo = named(new QWidget, "pnlLogo");
    pnlLogo->setFixedWidth(113);
    // The product's name twice, the second a shade behind the first.
    auto* shadow = label("lblLogoShadow", QStringLiteral("Korvel"));
    auto* logo = label("lblLogo", QStringLiteral("Korvel"));
    for (QLabel* lbl : {shadow, logo}) {
        lbl->setParent(pnlLogo);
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
    logo->raise();
    l->addWidget(pnlLogo);

    tabConTop = named(new QStackedWidget, "tabConTop");
    for (const char* page : {"tabTop_Home", "tabTop_Line", "tabTop_Ellipse", "tabTop_Arc", "tabTop_Rect",
                             "tabTop_Text", "tabTop_Pricking", "tabTop_Mentori", "tabTop_Offset", "tabTop_CenterLine",
                             "tabTop_DistMarking", "tabTop_Backdrop", "tabTop_Dimension", "tabTop_Trimming"})
        tabConTop->addWidget(named(new QWidget, page));
    tabTop_Home = tabConTop->widget(0);
    // The widest tool page must not set the window's smallest width; a narrow window clips it.
    tabConTop->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->addWidget(tabConTop, 1);
    return pnlTopBar;
}

void TfrmKorv::buildToolPages() {
    auto page = [this](const char* name) { return tabConTop->findChild<QWidget*>(QString::fromLatin1(name)); };

    {   // Home: the commands used with every tool.
        auto* l = pageLayout(tabTop_Home);
        auto button = [&](QToolButton*& field, const char* name, const char* act, int width) {
            field = named(new QToolButton, name);
            bindToAction(field, action(QString::fromLatin1(act)));
            field->setToolButtonStyle(Qt::ToolButtonTextOnly);
            field->setFixedSize(width, 28);
            l->addWidget(field);
        };
        button(btnUndo, "btnUndo", "actUndo", 65);
        button(BtnRedo, "BtnRedo", "actRedo", 65);
        button(btnLineSymmetry, "btnLineSymmetry", "actLineSymmetry", 80);
        button(btnDelete, "btnDelete", "actDeleteSelectedShapes", 65);
        button(btnResetView, "btnResetView", "actResetView", 105);
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Line"));
        l->addWidget(label("lblLineAngle", QStringLiteral("Set Angle:")));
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
        l->addWidget(nbLineLength1 = lengthBox("nbLineLength1", 100, 0.01, 10000));
        l->addWidget(unitLabel("lblLineLengthUnit"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Ellipse"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Diameter:")), "chkEllipseXlen"));
        l->addWidget(nbEllipseXlen1 = lengthBox("nbEllipseXlen1", 50, 0.01, 10000));
        l->addWidget(unitLabel("lblEllipseXlenUnit"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Height (Ellipse Only):")), "chkEllipseYlen"));
        l->addWidget(nbEllipseYlen1 = lengthBox("nbEllipseYlen1", 30, 0.01, 10000));
        l->addWidget(unitLabel("lblEllipseYlenUnit"));
        l->addWidget(chkTangentCircleMode = named(new QCheckBox(QStringLiteral("Common Tangent circle/line mode")),
                                                  "chkTangentCircleMode"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Arc"));
        l->addWidget(rbArc_3_points = named(new QRadioButton(QStringLiteral("3 Points")), "rbArc_3_points"));
        l->addWidget(named(new QRadioButton(QStringLiteral("Arc Radius:")), "rbArc_R"));
        l->addWidget(nbRforArc1 = lengthBox("nbRforArc1", 20, 0.01, 10000));
        l->addWidget(unitLabel("lblRforArcUnit"));
        l->addWidget(named(new QRadioButton(QStringLiteral("Semicircle:")), "rbArc_HalfMoonRatio"));
        auto* ratio = named(new TNumberBox, "nbArc_HalfMoonRatio");
        ratio->setDecimals(1);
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
        l->addWidget(nbRectWidth1 = lengthBox("nbRectWidth1", 100, 0.01, 10000));
        l->addWidget(unitLabel("lblRectWidthUnit"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Height:")), "chkRectHeight"));
        l->addWidget(nbRectHeight1 = lengthBox("nbRectHeight1", 50, 0.01, 10000));
        l->addWidget(unitLabel("lblRectHeightUnit"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Text"));
        l->addWidget(edText = named(new QLineEdit, "edText"));
        // Narrow enough to leave the translated captions of the row room.
        edText->setFixedWidth(150);
        edText->setEnabled(false);
        l->addWidget(btnCancelTextEditing = named(new QPushButton(QStringLiteral("Cancel")), "btnCancelTextEditing"));
        btnCancelTextEditing->setEnabled(false);
        l->addWidget(label("lblTextFontSize", QStringLiteral("Font Size:")));
        l->addWidget(nbFontSize = named(new TNumberBox, "nbFontSize"));
        nbFontSize->setRange(1, 1000);
        nbFontSize->setDecimals(1);
        nbFontSize->setValue(10);
        nbFontSize->setHorzIncrement(0.5f);
        nbFontSize->setVertIncrement(0.5f);
        nbFontSize->setFixedWidth(70);
        l->addWidget(label("lblTextRotation", QStringLiteral("Rotation：")));
        l->addWidget(nbTextRotation = named(new TNumberBox, "nbTextRotation"));
        nbTextRotation->setRange(-180, 180);
        nbTextRotation->setDecimals(1);
        nbTextRotation->setValue(0);
        nbTextRotation->setFixedWidth(70);
        l->addWidget(cmbFontNames = named(new QComboBox, "cmbFontNames"));
        cmbFontNames->setFixedWidth(150);
        cmbFontNames->setMaxVisibleItems(20);
        l->addWidget(label("lblTextTracking", QStringLiteral("Tracking:")));
        l->addWidget(nbTextTracking = named(new TNumberBox, "nbTextTracking"));
        nbTextTracking->setRange(0.8, 1000);
        nbTextTracking->setDecimals(2);
        nbTextTracking->setValue(1);
        nbTextTracking->setHorzIncrement(0.05f);
        nbTextTracking->setVertIncrement(0.05f);
        nbTextTracking->setFixedWidth(70);
        nbTextTracking->setToolTip(QStringLiteral("Text Stretch"));
        nbTextTracking->setProperty(kToolTipKeyProperty, QStringLiteral("hintTextStretch"));
        l->addWidget(label("lblTextRadius", QStringLiteral("Radius:")));
        l->addWidget(nbTextRadius1 = lengthBox("nbTextRadius1", 0, 0, 10000));
        nbTextRadius1->setDecimals(1);
        nbTextRadius1->setToolTip(QStringLiteral("Text Radius"));
        nbTextRadius1->setProperty(kToolTipKeyProperty, QStringLiteral("hintTextRadius"));
        l->addWidget(unitLabel("lblTextRadiusUnit"));
        l->addWidget(chkTextFill = named(new QCheckBox(QStringLiteral("Fill Inside")), "chkTextFill"));
        chkTextFill->setChecked(true);
        l->addWidget(chkTextCCW = named(new QCheckBox(QStringLiteral("CCW")), "chkTextCCW"));
        chkTextCCW->setToolTip(QStringLiteral("Draw arched text counter-clockwise (badge bottom text)"));
        chkTextCCW->setProperty(kToolTipKeyProperty, QStringLiteral("hintTextCCW"));
        l->addStretch(1);
    }
    {   // Pricking: the stitch placement settings.
        auto* l = pageLayout(page("tabTop_Pricking"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Reverse")), "chkInverted"));
        auto* pitch = new QButtonGroup(this);
        pitch->setObjectName(QStringLiteral("prick_pitch"));
        l->addWidget(rbFixedPitch = named(new QRadioButton(QStringLiteral("Fixed Pitch:")), "rbFixedPitch"));
        l->addWidget(nbFixedPitchLen1 = lengthBox("nbFixedPitchLen1", 1.0, 0.5, 100, 0.1));
        nbFixedPitchLen1->setDecimals(3);
        nbFixedPitchLen1->setEnabled(false);
        l->addWidget(unitLabel("lblFixedPitchUnit"));
        l->addWidget(rbAutoPitchAdjust = named(new QRadioButton(QStringLiteral("Auto Pitch")), "rbAutoPitchAdjust"));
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
        for (QRadioButton* rb : {rbFixedPitch, rbAutoPitchAdjust, count}) pitch->addButton(rb);
        rbAutoPitchAdjust->setChecked(true);
        l->addWidget(label("lblCornerMode", QStringLiteral("Jnt.Mode:")));
        l->addWidget(cmbCornerMode = named(new QComboBox, "cmbCornerMode"));
        cmbCornerMode->addItems({QStringLiteral("SmartCorner"), QStringLiteral("AllJunctions"), QStringLiteral("Uniform")});
        cmbCornerMode->setCurrentIndex(-1);
        // Its items are translated later; it must grow with them.
        cmbCornerMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        l->addWidget(lblCornerAngle = label("lblCornerAngle", QStringLiteral("Thresh:")));
        l->addWidget(nbCornerAngle = named(new TNumberBox, "nbCornerAngle"));
        nbCornerAngle->setDecimals(0);
        nbCornerAngle->setRange(1, 179);
        nbCornerAngle->setValue(150);
        nbCornerAngle->setSuffix(QStringLiteral("°"));
        l->addWidget(chkShowStitchPattern = named(new QCheckBox(QStringLiteral("Show Stitches")), "chkShowStitchPattern"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Mentori"));
        l->addWidget(label("lblMentoriRadius", QStringLiteral("Bevel Radius:")));
        l->addWidget(nbR = lengthBox("nbR", 5, 0.01, 1000));
        l->addWidget(unitLabel("lblMentoriRadiusUnit"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Offset"));
        l->addWidget(label("lblOffsetWidth", QStringLiteral("Offset Width:")));
        l->addWidget(nbOffsetDist1 = lengthBox("nbOffsetDist1", 3, 0.01, 1000, 0.1));
        l->addWidget(unitLabel("lblOffsetWidthUnit"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_CenterLine"));
        l->addWidget(label("lblCenterLineLen", QStringLiteral("Line Length：")));
        l->addWidget(nbCenterLineLength1 = lengthBox("nbCenterLineLength1", 40, 1, 1000));
        l->addWidget(unitLabel("lblCenterLineLenUnit"));
        l->addWidget(label("lblCenterLineDivisions", QStringLiteral("Divisions:")));
        l->addWidget(nbNumDividingCenter = named(new TNumberBox, "nbNumDividingCenter"));
        nbNumDividingCenter->setDecimals(0);
        nbNumDividingCenter->setRange(1, 1000);
        nbNumDividingCenter->setValue(2);
        nbNumDividingCenter->setFixedWidth(60);
        l->addWidget(chkDrawEdges = named(new QCheckBox(QStringLiteral("Draw lines to edges too")), "chkDrawEdges"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_DistMarking"));
        l->addWidget(label("lblMarkingPos1", QStringLiteral("Put a mark at")));
        l->addWidget(nbMarkingDistance1 = lengthBox("nbMarkingDistance1", 3, 0, 1000));
        // The unit stands on its own, so that no translation can hide it from the unit setting.
        l->addWidget(unitLabel("lblMarkingPosUnit"));
        l->addWidget(label("lblMarkingPos2", QStringLiteral("from the clicked point")));
        l->addWidget(label("lblMarkingLineLen", QStringLiteral("  Length:")));
        l->addWidget(nbMarkLen1 = lengthBox("nbMarkLen1", 3, 0.01, 1000));
        l->addWidget(unitLabel("lblMarkLenUnit"));
        l->addWidget(chkDrawFirstPos = named(new QCheckBox(QStringLiteral("Mark origins too")), "chkDrawFirstPos"));
        l->addWidget(chkContinuousDistanceMarking =
                         named(new QCheckBox(QStringLiteral("Continuous Marking")), "chkContinuousDistanceMarking"));
        l->addStretch(1);
    }
    {   // Backdrops: the chosen picture's place, rotation and resolution, the pictures' opacity.
        auto* l = pageLayout(page("tabTop_Backdrop"));
        // Long captions (German, Russian) must leave room for every control.
        l->setSpacing(4);
        l->addWidget(btnAddBackdrop = named(new QPushButton(QStringLiteral("Add A Trace...")), "btnAddBackdrop"));
        l->addWidget(cmbBackdrop = named(new QComboBox, "cmbBackdrop"));
        cmbBackdrop->setFixedWidth(110);
        cmbBackdrop->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        l->addWidget(label("lblTracePosX", QStringLiteral("Position XY:")));
        l->addWidget(nbBackdropX1 = lengthBox("nbBackdropX1", 0, -10000, 10000, 0.1));
        l->addWidget(nbBackdropY1 = lengthBox("nbBackdropY1", 0, -10000, 10000, 0.1));
        l->addWidget(unitLabel("lblTracePosUnit"));
        l->addWidget(label("lblTraceRotation", QStringLiteral("Rotation:")));
        l->addWidget(nbBackdropAngle = named(new TNumberBox, "nbBackdropAngle"));
        nbBackdropAngle->setDecimals(2);
        nbBackdropAngle->setRange(-360, 360);
        nbBackdropAngle->setFixedWidth(66);
        l->addWidget(label("lblTraceRotationUnit", QStringLiteral("°")));
        l->addWidget(nbBackdropDpi = named(new TNumberBox, "nbBackdropDpi"));
        nbBackdropDpi->setDecimals(2);
        nbBackdropDpi->setRange(1, 100000);
        nbBackdropDpi->setValue(300);
        nbBackdropDpi->setHorzIncrement(10.0f);
        nbBackdropDpi->setVertIncrement(10.0f);
        nbBackdropDpi->setFixedWidth(78);
        l->addWidget(label("lblTraceDpiUnit", QStringLiteral("dpi")));
        l->addWidget(chkOpacity = named(new QCheckBox(QStringLiteral("Opacity:")), "chkOpacity"));
        chkOpacity->setChecked(true);
        l->addWidget(tbOpacity = named(new QSlider(Qt::Horizontal), "tbOpacity"));
        tbOpacity->setRange(0, 100);
        tbOpacity->setValue(80);
        tbOpacity->setFixedWidth(72);
        l->addWidget(btnDeleteBackdrop = named(new QPushButton(QStringLiteral("Delete")), "btnDeleteBackdrop"));
        btnDeleteBackdrop->setEnabled(false);
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Dimension"));
        l->addWidget(chkDms_SingleLine = named(new QCheckBox(QStringLiteral("Single Line")), "chkDms_SingleLine"));
        l->addWidget(cmbDim_Pallet = named(new QComboBox, "cmbDim_Pallet"));
        for (int i = 1; i <= 39; ++i) cmbDim_Pallet->addItem(QStringLiteral("Line Type #%1").arg(i));
        cmbDim_Pallet->setCurrentIndex(7);
        l->addWidget(label("lblDim_Gap", QStringLiteral("Gap:")));
        l->addWidget(nbDim_Gap1 = lengthBox("nbDim_Gap1", 0.5, 0, 1000, 0.5));
        l->addWidget(unitLabel("lblDimGapUnit"));
        l->addWidget(label("lblDMS_FontSize", QStringLiteral("Font Size:")));
        l->addWidget(nbDMS_FontSize = named(new TNumberBox, "nbDMS_FontSize"));
        nbDMS_FontSize->setRange(0.5, 200);
        nbDMS_FontSize->setDecimals(1);
        nbDMS_FontSize->setValue(2);
        nbDMS_FontSize->setFixedWidth(60);
        l->addWidget(label("lblDMS_Precision", QStringLiteral("Precision:")));
        l->addWidget(nbDMS_Precision = named(new TNumberBox, "nbDMS_Precision"));
        nbDMS_Precision->setDecimals(0);
        nbDMS_Precision->setRange(0, 6);
        nbDMS_Precision->setValue(1);
        nbDMS_Precision->setFixedWidth(50);
        l->addWidget(chkDms_TextInside = named(new QCheckBox(QStringLiteral("Inside")), "chkDms_TextInside"));
        chkDms_TextInside->setEnabled(false);
        l->addWidget(chkDms_ArrowOnly = named(new QCheckBox(QStringLiteral("Arrow Only")), "chkDms_ArrowOnly"));
        l->addWidget(chkDms_TextReverse = named(new QCheckBox(QStringLiteral("Reverse Text")), "chkDms_TextReverse"));
        l->addStretch(1);
    }
    {
        auto* l = pageLayout(page("tabTop_Trimming"));
        l->addWidget(named(new QCheckBox(QStringLiteral("Notching Mode")), "chkTrim_NotchMode"));
        l->addWidget(label("lblNotchDepth", QStringLiteral("Notch Depth:")));
        l->addWidget(nbNotchDepth1 = lengthBox("nbNotchDepth1", 5, 0.5, 1000));
        l->addWidget(unitLabel("lblNotchDepthUnit"));
        l->addStretch(1);
    }
}

QWidget* TfrmKorv::buildToolColumn() {
    vscrollLeft = named(new QScrollArea, "vscrollLeft");
    vscrollLeft->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vscrollLeft->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    vscrollLeft->setFrameShape(QFrame::NoFrame);
    vscrollLeft->setFixedWidth(113);
    pnlLeft = named(new QWidget, "pnlLeft");
    auto* l = new QVBoxLayout(pnlLeft);
    l->setContentsMargins(4, 4, 4, 4);
    l->setSpacing(3);
    FToolGroup = new QButtonGroup(this);
    FToolGroup->setExclusive(true);
    TMultiLang english;
    for (const char* name : {"sbSelect", "sbDot", "sbLine", "sbBezier", "sbCircle", "sbArc", "sbRect", "sbText",
                             "sbStitch", "sbMentori", "sbOffset", "sbCenterLine", "sbDistMarkLine", "sbTrimming",
                             "sbDimensionLine", "sbMandala", "sbBackdrop", "sbLeatherSimulator"}) {
        auto* b = named(new QToolButton, name);
        b->setText(english.getTranslation(QStringLiteral("en"), b->objectName()));
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setFixedSize(105, 30);
        b->setProperty(kFitAlignedProperty, true);
        b->setProperty(kTagProperty, 11);
        // The editing tools enable the others as they connect them.
        b->setEnabled(b->objectName() == QLatin1String("sbSelect"));
        FToolGroup->addButton(b);
        l->addWidget(b);
        if (b->objectName() == QLatin1String("sbSelect")) sbSelect = b;
        if (b->objectName() == QLatin1String("sbMandala")) sbMandala = b;
    }
    l->addStretch(1);
    // The chosen tool stands out in the accent colour, not by a shade of grey.
    pnlLeft->setStyleSheet(QStringLiteral(
        "QToolButton { background-color: #3A3D41; border: 1px solid #232528; border-radius: 3px; padding: 1px; }"
        "QToolButton:hover { background-color: #474B50; }"
        "QToolButton:checked { background-color: #14B8A6; color: #0F1113; border: 1px solid #7EEADB; }"
        "QToolButton:disabled { color: #7A7E85; }"));
    btnRecalcIntersections = named(new QToolButton, "btnRecalcIntersections");
    btnRecalcIntersections->setText(QStringLiteral("Recalc Intersections"));
    btnRecalcIntersections->setFixedSize(105, 30);
    btnRecalcIntersections->setEnabled(false);
    l->addWidget(btnRecalcIntersections);
    vscrollLeft->setWidget(pnlLeft);
    vscrollLeft->setWidgetResizable(true);
    return vscrollLeft;
}

namespace {

// A plain filled region (the rulers' corner).
QWidget* paintBoxPlaceholder(const char* name, const QColor& fill) {
    auto* w = named(new QWidget, name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, fill);
    w->setPalette(p);
    return w;
}

} // namespace

QWidget* TfrmKorv::buildDrawingArea() {
    pnlUnderPbox = named(new QWidget, "pnlUnderPbox");
    auto* v = new QVBoxLayout(pnlUnderPbox);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* corner = paintBoxPlaceholder("pnlRulerCorner", QColor(0x30, 0x30, 0x30));
    corner->setFixedSize(25, 25);
    // The canvas and its rulers paint themselves (fKV_CAD_Main_canvas.cpp, _rulers.cpp).
    pbRulerX = named(new TPaintBox, "pbRulerX");
    pbRulerX->setFixedHeight(25);
    pbRulerY = named(new TPaintBox, "pbRulerY");
    pbRulerY->setFixedWidth(25);
    pbox = named(new TPaintBox, "pbox");
    pbox->setMinimumSize(200, 150);
    pbox->setAttribute(Qt::WA_InputMethodEnabled, false);
    grid->addWidget(corner, 0, 0);
    grid->addWidget(pbRulerX, 0, 1);
    grid->addWidget(pbRulerY, 1, 0);
    grid->addWidget(pbox, 1, 1);
    v->addLayout(grid, 1);

    Expander1 = named(new TExpander(QStringLiteral("Memo"), 191), "Expander1");
    Expander1->header()->setProperty(kTextKeyProperty, QStringLiteral("Expander1"));
    memoProject = named(new QPlainTextEdit, "memoProject");
    // The memo belongs to the project document and waits for it.
    memoProject->setEnabled(false);
    Expander1->setContent(memoProject);
    v->addWidget(Expander1);

    // Over the canvas: the demo-project panel (top right) and the tangent tool's panel.
    pnlOpenDemoAtStartup = panel("pnlOpenDemoAtStartup", pbox);
    pnlOpenDemoAtStartup->setFrameShape(QFrame::StyledPanel);
    auto* demo = new QHBoxLayout(pnlOpenDemoAtStartup);
    demo->setContentsMargins(8, 4, 8, 4);
    chkOpenDemoAtStartup = named(new QCheckBox(QStringLiteral("Open this demo project at startup")), "chkOpenDemoAtStartup");
    demo->addWidget(chkOpenDemoAtStartup);
    pnlOpenDemoAtStartup->setVisible(false);

    LayoutTangent = panel("LayoutTangent", pbox);
    LayoutTangent->setFrameShape(QFrame::StyledPanel);
    LayoutTangent->setGeometry(20, 20, 346, 242);
    LayoutTangent->setVisible(false);
    return pnlUnderPbox;
}

QWidget* TfrmKorv::buildSideBar() {
    pnlRight2 = panel("pnlRight2");
    pnlRight2->setFixedWidth(140);
    auto* frame = new QVBoxLayout(pnlRight2);
    frame->setContentsMargins(0, 0, 0, 0);
    // A window too short for every control of the side bar scrolls them, the
    // palette near the top; the side bar never makes the window taller.
    sbxSideBar = named(new QScrollArea, "sbxSideBar");
    sbxSideBar->setFrameShape(QFrame::NoFrame);
    sbxSideBar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbxSideBar->setWidgetResizable(true);
    frame->addWidget(sbxSideBar);
    pnlSideBarContent = named(new QWidget, "pnlSideBarContent");
    sbxSideBar->setWidget(pnlSideBarContent);
    auto* l = new QVBoxLayout(pnlSideBarContent);
    l->setContentsMargins(2, 4, 2, 4);
    // A size smaller, so the side bar's captions fit its narrow column.
    QFont small = pnlRight2->font();
    small.setPixelSize(std::max(10, QFontInfo(small).pixelSize() - 1));
    pnlRight2->setFont(small);
    l->setSpacing(3);
    l->addWidget(chkPinSideBar = named(new QCheckBox(QStringLiteral("Pin SideBar")), "chkPinSideBar"));
    chkPinSideBar->setChecked(true);
    l->addWidget(chkFillOn = named(new QCheckBox(QStringLiteral("Show filled shapes")), "chkFillOn"));
    l->addWidget(chkSimulatorOn = named(new QCheckBox(QStringLiteral("Show leather simulation")), "chkSimulatorOn"));
    // Enabled with the leather catalog.
    chkFillOn->setEnabled(false);
    chkSimulatorOn->setEnabled(false);
    l->addWidget(rule());

    pnlBW = panel("pnlBW");
    pnlBW->setFixedHeight(45);
    auto* bw = new QVBoxLayout(pnlBW);
    bw->setContentsMargins(0, 0, 0, 0);
    bw->setSpacing(2);
    bw->addWidget(rbBlackBG = named(new QRadioButton, "rbBlackBG"));
    bw->addWidget(rbWhiteBG = named(new QRadioButton, "rbWhiteBG"));
    bindToAction(rbBlackBG, action(QStringLiteral("actSetGridBackgroundBlack")));
    bindToAction(rbWhiteBG, action(QStringLiteral("actSetGridBackgroundWhite")));
    l->addWidget(pnlBW);
    l->addWidget(rule());

    // The palette's boxes are put into these panels by buildPalettePanel (fKV_CAD_Main_palette.cpp).
    pnlPallet = panel("pnlPallet");
    pnlPallet->setFixedHeight(375);
    pnlPallet->setFrameShape(QFrame::StyledPanel);
    auto* pal = new QVBoxLayout(pnlPallet);
    pal->setContentsMargins(0, 0, 0, 0);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(0);
    columns->addWidget(pnlPalletLeft = panel("pnlPalletLeft"), 1);
    columns->addWidget(pnlPalletRight = panel("pnlPalletRight"), 1);
    pal->addLayout(columns, 1);
    btnEditPalette = named(new QPushButton(QStringLiteral("Edit Palette")), "btnEditPalette");
    btnEditPalette->setEnabled(false);
    pal->addWidget(btnEditPalette);
    l->addWidget(pnlPallet);

    pnlLayer = panel("pnlLayer");
    auto* layer = new QVBoxLayout(pnlLayer);
    layer->setContentsMargins(0, 0, 0, 0);
    layer->setSpacing(3);
    layer->addWidget(label("lblLayerCaption", QStringLiteral("Layer")));
    layer->addWidget(lbLayers = named(new QListWidget, "lbLayers"), 1);
    lbLayers->setFocusPolicy(Qt::NoFocus);
    lbLayers->setMinimumHeight(32);
    lbLayers->setEnabled(false);
    layer->addWidget(chkHighlightActiveLayer = named(new QCheckBox, "chkHighlightActiveLayer"));
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(3);
    buttons->addWidget(btnAddLayer = named(new QToolButton, "btnAddLayer"));
    buttons->addWidget(btnDeleteLayer = named(new QToolButton, "btnDeleteLayer"));
    for (QToolButton* b : {btnAddLayer, btnDeleteLayer}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setEnabled(false);
    }
    chkHighlightActiveLayer->setEnabled(false);
    // Long captions never widen the side bar past its column (which would push
    // the palette's right column out of sight): fitPanelCaptions breaks them into lines.
    for (QWidget* wide : {static_cast<QWidget*>(chkHighlightActiveLayer), static_cast<QWidget*>(chkSimulatorOn),
                          static_cast<QWidget*>(chkFillOn)})
        wide->setSizePolicy(QSizePolicy::Ignored, wide->sizePolicy().verticalPolicy());
    layer->addLayout(buttons);
    l->addWidget(pnlLayer, 1);
    return pnlRight2;
}

QWidget* TfrmKorv::buildCommandColumn() {
    pnlRight = panel("pnlRight");
    pnlRight->setFixedWidth(140);
    FRightLayout = new QVBoxLayout(pnlRight);
    FRightLayout->setContentsMargins(2, 4, 2, 4);
    FRightLayout->setSpacing(4);

    pnlRightButtons = panel("pnlRightButtons");
    auto* b = new QVBoxLayout(pnlRightButtons);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(3);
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
    FRightBaseLayout = new QVBoxLayout(holder);
    FRightBaseLayout->setContentsMargins(0, 0, 0, 0);
    FRightBaseLayout->setSpacing(0);
    base->setWidget(holder);
    pnlRightBase = base;

    Label32 = label("Label32", QString());
    Label32->setAlignment(Qt::AlignCenter);
    Label32->setCursor(Qt::PointingHandCursor);
    Label32->setStyleSheet(QStringLiteral("color: palette(link);"));
    bindToAction(Label32, action(QStringLiteral("actOpenOptions")));

    FRightLayout->addWidget(pnlRightButtons);
    FRightLayout->addWidget(pnlRightBase, 1);
    FRightLayout->addWidget(Label32);
    return pnlRight;
}

void TfrmKorv::arrangeRightPanels(bool wide) {
    if (!FRightLayout || (wide == FWideRightLayout && pnlRight2->parentWidget())) return;
    FWideRightLayout = wide;
    // The side bar keeps its width inside the command column; its scroll bar comes on top.
    const int bar = pnlRightBase->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    pnlRight->setFixedWidth(wide ? 140 + bar + 4 : 140);
    FRightLayout->removeWidget(pnlRightButtons);
    FRightLayout->removeWidget(pnlRightBase);
    FRightLayout->removeWidget(Label32);
    if (wide) {
        // The side bar joins the command column, the buttons go to its bottom.
        FBodyLayout->removeWidget(pnlRight2);
        pnlRight2->setMinimumWidth(0);
        pnlRight2->setMaximumWidth(QWIDGETSIZE_MAX);
        FRightBaseLayout->addWidget(pnlRight2);
        FRightLayout->addWidget(pnlRightBase, 1);
        FRightLayout->addWidget(pnlRightButtons);
    } else {
        // The side bar stands on the window, left of the command column.
        FRightBaseLayout->removeWidget(pnlRight2);
        pnlRight2->setFixedWidth(140);
        FBodyLayout->insertWidget(FBodyLayout->indexOf(CalloutPanel1), pnlRight2);
        FRightLayout->addWidget(pnlRightButtons);
        FRightLayout->addWidget(pnlRightBase, 1);
    }
    FRightLayout->addWidget(Label32);
    pnlRight2->setVisible(pnlRight->isVisibleTo(this));
}

bool TfrmKorv::oneColumnHoldsSideBar() const {
    // Stacked above the command buttons the side bar must show whole: a palette
    // scrolled half out of sight is no palette. Measured from the window's own
    // height, so that the choice does not depend on the arrangement it makes.
    const int column = height() - (menuBar() ? menuBar()->sizeHint().height() : 0) -
                       (StatusBar1 ? StatusBar1->height() : 0) - pnlTopBar->height();
    const QMargins m = FRightLayout->contentsMargins();
    const int needed = pnlSideBarContent->minimumSizeHint().height() + pnlRightButtons->sizeHint().height() +
                       Label32->sizeHint().height() + 2 * FRightLayout->spacing() + m.top() + m.bottom();
    return column >= needed;
}

void TfrmKorv::fitPanelCaptions() {
    if (!pnlRight2 || !tabConTop || !pnlLogo || !tabRight) return;
    // The side bar's narrow column: a caption may take up to three lines, and
    // leaves room for the scroll bar when the column is too short for them all.
    wrapCaptionsToWidth(pnlSideBarContent, 140, 3);
    const int column = height() - (menuBar() ? menuBar()->sizeHint().height() : 0) -
                       (StatusBar1 ? StatusBar1->height() : 0) - pnlTopBar->height();
    if (pnlSideBarContent->minimumSizeHint().height() > column)
        wrapCaptionsToWidth(pnlSideBarContent, 140 - sbxSideBar->verticalScrollBar()->sizeHint().width(), 3);
    // The command buttons keep their width; a caption too long for it takes two lines and a taller button.
    for (QToolButton* b : pnlRightButtons->findChildren<QToolButton*>()) {
        const bool twoLines = wrapCaption(b, b->width() - 8, 2);
        b->setFixedHeight(twoLines ? 2 * QFontMetrics(b->font()).lineSpacing() + 6 : 26);
    }
    // Each tool page of the top bar in one row beside the logo.
    const int row = width() - pnlLogo->width();
    for (int i = 0; i < tabConTop->count(); ++i) fitCaptionsIntoRow(tabConTop->widget(i), row);
    // The tool pages at the right and the tangent panel over the canvas.
    for (int i = 0; i < tabRight->count(); ++i) wrapCaptionsToWidth(tabRight->widget(i), tabRight->width() - 6, 2);
    for (int i = 0; i < tabRight->count(); ++i) tabRight->setTabToolTip(i, tabRight->tabText(i).remove(u'&'));
    if (LayoutTangent) {
        if (LayoutTangentCircle2) wrapCaptionsToWidth(LayoutTangentCircle2, LayoutTangent->width(), 2);
        if (auto* modes = LayoutTangent->findChild<QWidget*>(QStringLiteral("Layout2")))
            fitCaptionsIntoRow(modes, LayoutTangent->width());
        if (gbInOut) fitCaptionsIntoRow(gbInOut, LayoutTangent->width() - 24);
    }
}

void TfrmKorv::applyPinSideBar(bool pinned) {
    chkPinSideBar->setChecked(pinned);
    pnlRight2->setVisible(pinned);
    pnlRight->setVisible(pinned);
    CalloutPanel1->setVisible(!pinned);
}

void TfrmKorv::CalloutPanel1MouseEnter() {
    if (pnlRight->isVisible()) return;
    CalloutPanel1->setVisible(false);
    pnlRight2->setVisible(true);
    pnlRight->setVisible(true);
    fadeInSideBar();
}

void TfrmKorv::buildStatusBar() {
    StatusBar1 = named(new QStatusBar, "StatusBar1");
    StatusBar1->setFixedHeight(22);
    StatusBar1->setSizeGripEnabled(false);
    lblStatus = label("lblStatus", QStringLiteral("Cordinate Info:"));
    StatusBar1->addWidget(lblStatus, 1);
    lblToolHint = named(new TElidedLabel, "lblToolHint");
    StatusBar1->addWidget(lblToolHint, 2);
    for (QLabel** field : {&lblID, &lblRange, &lblLength, &lblNumOfStitches, &lblTotalLength}) {
        *field = new QLabel(QStringLiteral("-"));
        (*field)->setMinimumWidth(70);
        (*field)->setAlignment(Qt::AlignCenter);
        StatusBar1->addPermanentWidget(*field);
    }
    lblID->setObjectName(QStringLiteral("lblID"));
    lblRange->setObjectName(QStringLiteral("lblRange"));
    lblLength->setObjectName(QStringLiteral("lblLength"));
    lblNumOfStitches->setObjectName(QStringLiteral("lblNumOfStitches"));
    lblTotalLength->setObjectName(QStringLiteral("lblTotalLength"));
    setStatusBar(StatusBar1);
}

void TfrmKorv::buildRunTimeControls() {
    const auto text = [this](const char* key) { return FMultiLang->getTranslation(FLangID, QString::fromLatin1(key)); };

    // Shape menu: the drawing-check fixes and the trim-to-close command on top.
    QAction* first = pmForSelectedItems->actions().value(0);
    FMiResolveIssues = action(QStringLiteral("actResolveIssues"));
    FMiResolveIssues->setVisible(false);
    pmForSelectedItems->insertAction(first, FMiResolveIssues);
    FMiResolveAll = action(QStringLiteral("actResolveAll"));
    pmForSelectedItems->insertAction(first, FMiResolveAll);
    FMiTrimToClose = new QAction(text("miTrimToClose"), pmForSelectedItems);
    FMiTrimToClose->setObjectName(QStringLiteral("miTrimToClose"));
    FMiTrimToClose->setVisible(false);
    FMiTrimToClose->setEnabled(false);  // enabled with the drawing checks
    pmForSelectedItems->insertAction(first, FMiTrimToClose);
    pmForSelectedItems->insertSeparator(first);

    FMiChangeThread = action(QStringLiteral("actChangeThreadColor"));
    miTools->addAction(FMiChangeThread);

    // Below the leather-simulation switch of the side bar.
    FChkHideStrokes = named(new QCheckBox(text("chkHideStrokeLines")), "chkHideStrokeLines");
    FChkHideStrokes->setChecked(false);
    FChkHideStrokes->setEnabled(false);
    auto* side = static_cast<QVBoxLayout*>(chkSimulatorOn->parentWidget()->layout());
    side->insertWidget(side->indexOf(chkSimulatorOn) + 1, FChkHideStrokes);

    // Floating over the canvas until the thread command places and shows it.
    FBtnChangeThread = panel("FBtnChangeThread", pnlUnderPbox);
    FBtnChangeThread->setGeometry(0, 0, 168, 30);
    FBtnChangeThread->setStyleSheet(QStringLiteral(
        "#FBtnChangeThread { background: #14B8A6; border: 1px solid #0E8C7E; border-radius: 6px; }"));
    FBtnChangeThread->setCursor(Qt::PointingHandCursor);
    FBtnChangeThread->setVisible(false);
    FBtnChangeThreadLbl = label("btnChangeThreadColor", text("btnChangeThreadColor"));
    FBtnChangeThreadLbl->setParent(FBtnChangeThread);
    FBtnChangeThreadLbl->setGeometry(0, 0, 168, 30);
    FBtnChangeThreadLbl->setAlignment(Qt::AlignCenter);
    FBtnChangeThreadLbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    FBtnChangeThreadLbl->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    FMiShowLintWarnings = new QAction(text("showLintWarnings"), miView);
    FMiShowLintWarnings->setObjectName(QStringLiteral("miShowLintWarnings"));
    FMiShowLintWarnings->setCheckable(true);
    FMiShowLintWarnings->setChecked(FOptions->FShowLintWarnings);
    FMiShowLintWarnings->setEnabled(false);  // enabled with the drawing checks
    miView->addAction(FMiShowLintWarnings);
}
