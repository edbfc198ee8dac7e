#include "mainwindow/fKV_CAD_Main.h"
#include "io/uProjectFile.h"

#include "editing/uCanvasToolState.h"
#include "io/uAutosave.h"
#include "widgets/fExpander.h"
#include "widgets/fNumberBox.h"
#include "mainwindow/fOptions.h"
#include "mainwindow/uInterfaceLanguage.h"
#include "mainwindow/uMacIME.h"
#include "mainwindow/uSessionEndReport.h"
#include "mainwindow/uToolParts.h"
#include "platform/FontSubstitutions.h"
#include "texts/uQtTexts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// The style new shapes have when the start reads the command line's project
// (the built-in palette's first entry, FormCreate's steps 12 and 14), for
// the shape records to be built ahead from; the reader builds them again
// should the options have changed it.
TProjectPrefetch::TRecordStyle startRecordStyle() {
    TPalletList palette;
    buildDefaultPalette(palette, true);
    const TDrawPallet& first = *palette.front();
    return {first.getColor(), first.FThickness, first.FDash};
}

} // namespace

// Everything is built here, by FormCreate, so a test can create the window offscreen with HOME pointing at a
// temporary folder.
TfrmKorv::TfrmKorv(const QStringList& arguments, QWidget* parent, TStartMode startMode, TServiceHooks hooks)
    : QMainWindow(parent), FToolParts(std::make_unique<TToolParts>()), stitchTool(FToolParts->StitchTool),
      tangentTool(FToolParts->TangentTool), bezierHandles(FToolParts->BezierHandles),
      drawingClicks(FToolParts->DrawingClicks), dragging(FToolParts->Dragging), toolModes(FToolParts->ToolModes),
      textTool(FToolParts->TextTool), markingTool(FToolParts->MarkingTool), rulerTool(FToolParts->RulerTool) {
    session.FStartMode = startMode;
    session.FCommandLine = arguments;
    // The project named on the command line is read while the window is built.
    if (const QString file = commandLineProjectFile(); !file.isEmpty())
        session.FCommandLinePrefetch = std::make_shared<TProjectPrefetch>(file, startRecordStyle());
    services.FServiceHooks = std::move(hooks);
    setObjectName(QStringLiteral("frmKorv"));
    // The design: client area 1280 x 720, regions, menus and the action list.
    resize(1280, 720);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    buildActions();
    buildRegions();
    buildMenus();
    FormCreate();
}

TfrmKorv::~TfrmKorv() {
    // Controls outlive the window's own state by a moment while the base class
    // frees them; nothing they signal may reach the freed state.
    for (const QMetaObject::Connection& c : FDictConnections) QObject::disconnect(c);
    FDictConnections.clear();
    FormDestroy();
}

QString TfrmKorv::productCaption() { return QStringLiteral("Korvel ver") + QString::fromLatin1(kAppVersion); }

void TfrmKorv::FormCreate() {
    // 1. Gestures. Zoom and pan gestures reach the canvas with the navigation tools.
    paintCache.FGestureLastZoomDistance = 0;
    initViewTransform();

    // 2. Run-time state: the flags, counters and references have their start
    //    values from their declarations.
    interfaceRun.FNBList.clear();
    interfaceRun.FMmInchDict.clear();
    servicesRun.FStopwatch.start();
    servicesRun.FStopwatchDict.clear();

    // 3. Initial control states.
    ui.btnRecalcIntersections->setVisible(false);
    ui.chkTangentCircleMode->setChecked(false);
    ui.LayoutTangent->setVisible(false);
    ui.rbArc_3_points->setChecked(true);
    ui.sbMandala->setVisible(true);

    // 4. Text table and Language menu.
    interfaceSettings.FMultiLang = std::make_unique<TMultiLang>();
    buildLanguageMenu();
    // Message boxes and input dialogs: Qt's own button words from the table too.
    interfaceRun.FQtTexts = new TQtStandardTexts(*interfaceSettings.FMultiLang, this);
    QCoreApplication::installTranslator(interfaceRun.FQtTexts);

    // 5. FGroups and FGroupBoundary start empty.
    session.FRandomStr = QString::number(drawAutosaveNumber());
    editing.FUseMousePasteMode = true;
    canvas.FPrintLineFactor = 1.0f;

    // 6. Options with their built-in defaults; the file is read at step 15.
    interfaceSettings.FOptions = std::make_unique<TKV_Options>();

    // 7. The undo and redo lists (FUndoHistory) start empty.

    // 8. Data folders and caption; the project commands, the memo, the
    //    autosave timer and this copy's autosave file (locked) with them.
    createDataFolders();
    updateWindowCaption(QString());
    setupProjectCommands();
    setupServices();

    // 9. Busy cursors go through QApplication's override cursor; no service to look up.
    // 10. The parts repository is set up at step 23.
    // 11. The backdrops' tab, commands and tool.
    setupBackdrops();

    // 12. Palette.
    buildDefaultPalette(newShapeStyle.FPalletList, true);
    project.FFilename.clear();

    // 13. FCopyBuffer and FDraggingEdges start empty.
    canvas.FShowGrid = true;
    canvas.FShowRuler = false;
    applyThemeColors(canvas.FIsBlackBackgroundMode);

    // 14. The watch-band model and the generators' dialog hooks.
    setupGenerators();
    drawingClicks.Clicked_Points.clear();
    initViewTransform();
    takeCurrentStyleFromPalette(0);

    // 15. Pricking irons: the user's file, else every built-in set; after the
    //     options, the newer built-in sets once; then the iron stitching starts with.
    //     The interface language is not applied yet, so built-in sets get English names.
    const bool builtInIronsJustInstalled = loadPrickingIronGroupsAtStart();
    ui.sbSelect->setChecked(true);
    ui.tabConTop->setCurrentWidget(ui.tabTop_Home);
    loadOptions();
    addNewerPrickingIronsOnce(project.FPrickingIronGroups, builtInIronsJustInstalled,
                              interfaceSettings.FOptions->FNewPrickingIronsAdded, interfaceSettings.FLangID);
    buildStitchingControls();
    buildMandalaPanel();
    fillPrickingIronTree(ui.tvPrickingIrons);
    selectDefaultPrickingIron();
    // The options file may have restyled the hole entry the scheme takes its colour from.
    applyThemeColors(canvas.FIsBlackBackgroundMode);

    // 16. Fonts.
    if (ui.cmbFontNames->count() == 0) fillFontList(ui.cmbFontNames);

    // 17. The notch depth; the demo panel shows while the option asks for the demo at start.
    ui.nbNotchDepth1->setValue(interfaceSettings.FOptions->FNotchDepth);
    ui.pnlOpenDemoAtStartup->setVisible(interfaceSettings.FOptions->FLoadDemoProjectAtStartup);
    ui.chkOpenDemoAtStartup->setChecked(interfaceSettings.FOptions->FLoadDemoProjectAtStartup);

    // 18. Language.
    applyLanguage(
        chooseStartLanguage(interfaceSettings.FOptions->FLangID, getSystemLanguage(),
                            [this](const QString& code) { return interfaceSettings.FMultiLang->isSupported(code); }));

    // 19. Default font.
    if (interfaceSettings.FOptions->FDefaultFont.isEmpty()) {
        if (interfaceSettings.FLangID == QLatin1String("ja"))
            interfaceSettings.FOptions->FDefaultFont = QStringLiteral("Osaka");
        else if (ui.cmbFontNames->findText(QStringLiteral("Helvetica")) >= 0)
            interfaceSettings.FOptions->FDefaultFont = QStringLiteral("Helvetica");
        else
            interfaceSettings.FOptions->FDefaultFont = QStringLiteral("Arial");
    }
    // A family this system lacks selects the face texts are painted with in
    // its place ("Arial" is drawn in Liberation Sans on Linux), not whatever
    // the list happens to start with.
    QStringList listedFonts;
    for (int i = 0; i < ui.cmbFontNames->count(); ++i) listedFonts.append(ui.cmbFontNames->itemText(i));
    const int fontIndex =
        ui.cmbFontNames->findText(resolveListedFamily(interfaceSettings.FOptions->FDefaultFont, listedFonts));
    ui.cmbFontNames->setCurrentIndex(fontIndex >= 0 ? fontIndex : (ui.cmbFontNames->count() > 0 ? 0 : -1));

    // 20. The leather catalog, with the leather panel that shows it, and the web
    //     addresses of the options file.
    setupLeatherCatalog();
    loadServicesAtStart();

    // 21. The document with its intersection list; the lint list starts empty.
    project.PathList = std::make_unique<TShapeList>(interfaceSettings.FMultiLang.get(), interfaceSettings.FLangID);
    project.PathList->clearPrintPagesInfo();
    project.FIntersections = std::make_unique<TIntersections>();
    ui.Expander1->setExpanded(false);
    ui.FLintAnimTimer = new QTimer(this);
    ui.FLintAnimTimer->setObjectName(QStringLiteral("FLintAnimTimer"));
    ui.FLintAnimTimer->setInterval(450);  // its handler: connectGeometryCommands

    // 22. Controls built at start in addition to the design.
    buildRunTimeControls();
    fitChangeThreadLabel();
    buildPalettePanel();
    connectCanvasHandlers();
    // The printer, the print preview (made once, at start) and the print commands.
    setupPrinting();

    // 23. The built-in parts are unpacked, the repository index and tree loaded.
    setupPartsRepository();

    // 24. Document at start: a project named on the command line, else the
    //     autosave recovery, else the empty document as the history's baseline.
    bool startsEmpty = false;
    if (!openCommandLineProject() && !restoreAutosave()) {
        saveUndoSnapshot(QStringLiteral("L14229"));
        setModified(false);
        startsEmpty = true;
    }

    // 29. The local HTTP interface, when the options file enables it, listens
    //     before the start-up dialogs below, so an agent sees "busy" (503)
    //     while they are open rather than a refused connection. A port that
    //     cannot be opened leaves the program without the interface.
    if (const auto iniText = readOptionsFile(optionsFilePath(dataFolders.FAppDataPath));
        iniText && readEnableServer(*iniText))
        startMcpServer(kMCPDefaultPort);

    // 25. An interactive start asks for the licence agreement when the accepted
    //     version differs, and the first start of this version unpacks the demo
    //     projects and shows the release notes. Declined: the program ends
    //     without the window, and nothing more is set up or written.
    if (session.FStartMode == TStartMode::Interactive && !showStartupDocuments(interfaceSettings.FLangID)) {
        servicesRun.FStartDeclined = true;
        return;
    }
    // 26. The layer list is filled by connectEditCommands below.
    // 27. Demo project: opened at an interactive start when the option asks for
    //     it, but only over the empty document: never in place of a project
    //     named on the command line, a recovered autosave or a second window.
    //     The demo panel belongs over the demo: it goes when the demo did not open.
    if (session.FStartMode == TStartMode::Interactive && startsEmpty &&
        interfaceSettings.FOptions->FLoadDemoProjectAtStartup) {
        actOpenDemoProjectExecute();
    } else {
        ui.pnlOpenDemoAtStartup->setVisible(false);
        if (project.PathList->FPrintOffset.empty()) project.PathList->clearPrintPagesInfo();
    }
    // 28. The first-run question about leather pictures, which also starts the
    //     update check when the answer allows it (interactive starts only).
    if (session.FStartMode == TStartMode::Interactive) askLeatherImageDownload();

    connectBuiltCommands();
    connectEditingCommands();
    connectEditCommands();
    connectGeneratorCommands();
    connectSTLExportCommands();
    connectServiceCommands();
    connectToolHandlers();
    connectTangentTool();
    connectStitchingCommands();
    connectGeometryCommands();
    connectLeatherCommands();
    connectTextAndMarkingTools();
    connectBezierCommands();
    connectMandalaCommands();
    connectExchangeCommands();
    // What the last end on a signal could not save, in one message in the language now chosen;
    // the note stays until that message has been closed.
    const TSessionEndReport lastEnd = readSessionEndReport(dataFolders.FAppDataPath);
    if (!lastEnd.isEmpty())
        session.FPendingStartupErrors << interfaceSettings.text(QStringLiteral("LastEndNotSaved")) +
                                     QStringLiteral("\n\n") + lastEnd.Problems.join(QStringLiteral("\n\n"));
    FCreated = true;
    // What the settings, irons and shops are now: the timer writes what changes from here on.
    saveUserFilesWhenChanged();
    ui.TimerAutoSave->start();
    // Errors of the start-up loads wait until the window runs.
    if (!session.FPendingStartupErrors.isEmpty() || !interfaceRun.FPendingUserFileProblems.empty())
        QTimer::singleShot(0, this, [this, lastEnd] {
            const QStringList errors = std::exchange(session.FPendingStartupErrors, {});
            for (const QString& e : errors) showProjectError(e);
            forgetSessionEndReport(lastEnd);
            const std::vector<TUserFileReport> problems = std::exchange(interfaceRun.FPendingUserFileProblems, {});
            for (const TUserFileReport& p : problems) reportUserFileProblem(p);
        });
    FormResize();

}

void TfrmKorv::initViewTransform() {
    canvas.FScale = TPointF(10.0f, 10.0f);
    canvas.FOffset = TPointF(0.0f, 0.0f);
}

// Sets and creates the data folders; throws std::runtime_error when one
// cannot be created, which aborts the window's creation.
void TfrmKorv::createDataFolders() {
    const QDir home(QDir::homePath());
    auto ensure = [](const QString& path) {
        QDir dir(path);
        if (!dir.exists() && !QDir().mkdir(path))
            throw std::runtime_error(("Cannot create the folder " + path).toStdString());
    };
    dataFolders.FAppDataPath = home.filePath(QStringLiteral("korvel"));
    ensure(dataFolders.FAppDataPath);
    dataFolders.FRepositoryPath = QDir(dataFolders.FAppDataPath).filePath(QStringLiteral("repository"));
    ensure(dataFolders.FRepositoryPath);
    dataFolders.FCatalogPath = QDir(dataFolders.FAppDataPath).filePath(QStringLiteral("catalogs"));
    ensure(dataFolders.FCatalogPath);
}

void TfrmKorv::updateWindowCaption(const QString& aFileName) {
    QString caption;
    if (!aFileName.isEmpty()) caption = QFileInfo(aFileName).fileName() + QStringLiteral(" - ");
    setWindowTitle(caption + productCaption());
}

void TfrmKorv::FormShow() {
    // Trackpad magnify and scroll arrive as Qt gesture and wheel events; the
    // navigation tools take them from the canvas.
    // Some window managers show a window without activating it; the first idle
    // work must not wait for an activation that may never come.
    if (FCreated && !servicesRun.FDoneOnce) QTimer::singleShot(0, this, &TfrmKorv::onFirstIdle);
}

void TfrmKorv::FormActivate() {
    if (!FCreated || FDestroyed || !ui.edText || !ui.memoProject) return;
    if (!servicesRun.FDoneOnce) QTimer::singleShot(0, this, &TfrmKorv::onFirstIdle);
    if (!ui.edText->hasFocus() && !ui.memoProject->hasFocus()) disableKanjiInput(true);
}

void TfrmKorv::onFirstIdle() {
    if (servicesRun.FDoneOnce || FDestroyed) return;
    servicesRun.FDoneOnce = true;
    collectNumberBoxes();
    installExpressionEdit(interfaceRun.FNBList);
    if (interfaceSettings.FOptions->FUnitMode == umIN) {
        switchNumberBoxUnits(interfaceRun.FNBList, interfaceSettings.FOptions->FLengthFormatSettings);
        refreshBackdropBoxes();
        ui.nbDMS_Precision->setValue(4);
        QCoreApplication::processEvents();
    } else {
        ui.nbDMS_Precision->setValue(2);
    }
    fitLeftScrollBox();
    showToolHint();
}

void TfrmKorv::fitLeftScrollBox() {
    if (!ui.vscrollLeft || !ui.pnlLeft) return;
    const int panelHeight = ui.pnlLeft->sizeHint().height();
    const bool needsBar = panelHeight - 1 > ui.vscrollLeft->height();
    const int bar = needsBar ? ui.vscrollLeft->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int wanted = ui.pnlLeft->sizeHint().width() + bar + 2 * ui.vscrollLeft->frameWidth();
    if (std::abs(wanted - ui.vscrollLeft->width()) > 0.5) ui.vscrollLeft->setFixedWidth(wanted);
}

void TfrmKorv::fitChangeThreadLabel() {
    if (!ui.FBtnChangeThreadLbl || !ui.FBtnChangeThread) return;
    // Sizes in the design's pixel units, in half steps from 17 down to 11.
    const double room = ui.FBtnChangeThread->width() - 16;
    double size = 17.0;
    QFont f = ui.FBtnChangeThreadLbl->font();
    while (size > 11.0) {
        f.setPointSizeF(size * 0.75);
        if (QFontMetricsF(f).horizontalAdvance(ui.FBtnChangeThreadLbl->text()) > room)
            size -= 0.5;
        else
            break;
    }
    f.setPointSizeF(size * 0.75);
    ui.FBtnChangeThreadLbl->setFont(f);
}

void TfrmKorv::FormResize() {
    if (!FCreated || FDestroyed) return;
    placeChangeThreadButton();
    // Captions first: how many lines they take decides whether one column holds the side bar.
    fitPanelCaptions();
    arrangeRightPanels(width() >= 1081 && oneColumnHoldsSideBar());
    fitLeftScrollBox();
    // A side bar too short for all its controls scrolls the palette into
    // sight, once the layouts have taken the new size.
    QTimer::singleShot(0, this, [this] {
        if (!ui.sbxSideBar || !ui.pnlPallet || !ui.pnlSideBarContent || FDestroyed) return;
        ui.sbxSideBar->ensureWidgetVisible(ui.pnlPallet, 0, 0);
        // The top edge at the top of a control, not through one, where the palette allows.
        QScrollBar* bar = ui.sbxSideBar->verticalScrollBar();
        for (const QWidget* c : ui.pnlSideBarContent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (c->isHidden() || c->y() < bar->value() || c->y() > ui.pnlPallet->y()) continue;
            if (c->y() > bar->value() && c->y() - bar->value() < 40) bar->setValue(c->y());
            break;
        }
    });
}

void TfrmKorv::FormCloseQuery(bool& CanClose) {
    // After a declined licence agreement nothing was set up to be kept.
    if (servicesRun.FStartDeclined) {
        CanClose = true;
        return;
    }
    CanClose = confirmSaveChanges();
    if (!CanClose) return;
    RestoreInputSource();
    hide();
    // Each per-user file takes only what this copy changed; a failure is named in one message.
    saveOptions();
    saveLeatherCatalogAndRepository();
    QString ironsError;
    if (!savePrickingIronGroups(&ironsError))
        reportUserFileProblem(userFileNotSavedText(prickingIronsFilePath(dataFolders.FAppDataPath), ironsError,
                                                   *interfaceSettings.FMultiLang, interfaceSettings.FLangID));
}

void TfrmKorv::FormDestroy() {
    if (FDestroyed) return;
    FDestroyed = true;
    // The HTTP server goes first: no request may run into what is freed below.
    stopMcpServer();
    // No queued work of an update check or download may run against it either.
    stopBackgroundWork();
    // Qt's button words come from the text table, which goes before the controls do.
    delete interfaceRun.FQtTexts;
    interfaceRun.FQtTexts = nullptr;
    // Nothing the controls still signal while they go may reach the freed document.
    if (ui.TimerAutoSave) ui.TimerAutoSave->stop();
    delete ui.FProjectEvents;
    ui.FProjectEvents = nullptr;
    delete ui.FStitchingEvents;
    ui.FStitchingEvents = nullptr;
    delete ui.FGeometryEvents;
    ui.FGeometryEvents = nullptr;
    for (QObject* sender :
         std::initializer_list<QObject*>{ui.memoProject, ui.chkOpenDemoAtStartup, ui.sbCloseDemoPanel})
        if (sender) sender->disconnect(this);
    interfaceRun.FNBList.clear();
    interfaceRun.FMmInchDict.clear();
    hide();
    clearBackdrops();
    paintCache.FCanvasPainter.clearHoleBatch();
    paintCache.FRulerLabelCache.clear();
    paintCache.FGrid = TGridCache();
    interfaceSettings.FOptions.reset();
    // Redo before undo; the records leave before the shapes they name.
    clearRedoList();
    clearUndoList();
    editing.FFirstSelection = nullptr;
    editing.FEditingText = nullptr;
    editing.FGroupBoundary.clear();
    clearGroups();
    if (project.FIntersections) clearIntersectionList(*project.FIntersections);
    project.FIntersections.reset();
    project.PathList.reset();
    editing.FCopyBuffer.clear();
    drawingClicks.Clicked_Points.clear();
    interfaceSettings.FMultiLang.reset();
    drawingClicks.FSnapPoints.clear();
    resetStitchTool();
    session.FSelectedPrickingIron.reset();
    project.FPrickingIronGroups.clear();
    // This copy's autosave file is free for recovery from here on.
    FAutosaveLock.reset();
    // A recovered file not yet replaced stays for the next start.
    FRecoveredAutosaveLock.reset();
    // The edge-drag list points into the document just freed.
    freeEdgeDragInfos(dragging.FDraggingEdges);
    freeLeatherCatalogAndRepository();
    freePalette();
    mandala.FMandala_Circle_Guides.clear();
    servicesRun.FPendingCatalogUpdates.clear();
    catalogs.FCatalogDict.reset();
    servicesRun.FStopwatch.invalidate();
    servicesRun.FStopwatchDict.clear();
}

void TfrmKorv::actCloseExecute() { close(); }

// The palette entry's style that new shapes take.
void TfrmKorv::takeCurrentStyleFromPalette(int index) {
    if (index < 0 || index >= static_cast<int>(newShapeStyle.FPalletList.size())) return;
    const TDrawPallet& e = *newShapeStyle.FPalletList[static_cast<size_t>(index)];
    newShapeStyle.FCurrentColor = e.getColor();
    newShapeStyle.FCurrentThickness = e.FThickness;
    newShapeStyle.FCurrentDash = e.FDash;
}

void TfrmKorv::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
}

void TfrmKorv::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmKorv::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmKorv::closeEvent(QCloseEvent* event) {
    // Ending on a session signal has kept the work already; nobody may be there to answer.
    if (FEndingOnSignal) {
        event->accept();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}
