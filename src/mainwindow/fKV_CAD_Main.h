// The main window: owns the document and everything around it. Its methods are
// spread over files named after what they serve (fKV_CAD_Main_*.cpp, beside
// this header) and stay thin: they read the window's state, call the pure
// code of korvel_core and apply the result.
// This unit holds the window's life (start-up, close, destruction), its
// regions, menus and action list, the interface language and the options.
#pragma once

#include "catalog/uCatalogWindowState.h"
#include "catalog/uLeatherDialogs.h"
#include "controlapi/uKVMCPServer.h"
#include "controlapi/uKVMCPShapeListTexts.h"
#include "editing/uCanvasTools.h"
#include "editing/uDrawingTools.h"
#include "editing/uEditCommands.h"
#include "editing/uEditDialogs.h"
#include "editing/uEditingState.h"
#include "editing/uMandala.h"
#include "editing/uShapePicking.h"
#include "editing/uSnapping.h"
#include "editing/uTransformCommands.h"
#include "generators/UWatchBand.h"
#include "generators/uGeneratorDialogs.h"
#include "generators/uGeneratorShapes.h"
#include "geometry/uDrawingChecks.h"
#include "geometry/uGeomTangentScene.h"
#include "geometry/uGeomTangentScene3.h"
#include "geometry/uGeometryDialogs.h"
#include "geometry/uGeometryToolContext.h"
#include "io/uBackdropDialogs.h"
#include "io/uBackdropTool.h"
#include "io/uExchangeDialogs.h"
#include "io/uPrintDialogs.h"
#include "io/uShapeExport.h"
#include "widgets/fPaintBox.h"
#include "mainwindow/uCanvasState.h"
#include "canvas/uCanvasView.h"
#include "mainwindow/uKorvWidgets.h"
#include "mainwindow/uProjectDialogs.h"
#include "mainwindow/uProjectState.h"
#include "mainwindow/uServicesState.h"
#include "mainwindow/uWindowSettings.h"
#include "platform/LockFiles.h"
#include "stitching/uBoxStitch.h"
#include "stitching/uStitchHoles.h"
#include "stitching/uStitchRoute.h"
#include "stitching/uStitchingDialogs.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QListWidgetItem;
class QMenu;
class QPainter;
class QToolButton;
class TNumberBox;
// The text tool, dimension and marking block's types.
class TVertexNetwork;
class TRouteVertex;
struct TMarkingTarget;
struct TDimensionSettings;
struct TMenuEntry;
class TfrmOptions;
class QPrinter;
class QTreeWidget;
class QTreeWidgetItem;
class TKVMCPHandOver;
class TKorvMcpWindow;
class TfrmSTLExportOptions;
class TfrmSVGExportOptions;
class TfrmDocuments;
class TfrmFontList;
class TBackgroundWork;
struct TToolParts;
struct TStitchToolState;
struct TTangentToolState;
struct TBezierHandleEditState;
struct TDrawingClicksState;
struct TCanvasDragState;
struct TToolModes;
struct TTextToolState;
struct TMarkingToolState;
struct TRulerToolState;

class QApplication;

// Style, palette and font of the whole program (the window's style book).
void applyKorvelLook(QApplication& app);

// The window holds its parts as named members, so code says which part it
// reads or changes (canvas.FScale, w.ui.sbSelect), and a tool's transient
// part resets with one assignment (stitchTool.transient() = {}).
class TfrmKorv : public QMainWindow {
    Q_OBJECT
public:
    // ---- The window's parts ----
    TKorvWidgets ui;                        // every control, menu, timer and dialog
    TProjectState project;                  // the document, its file, trace images and irons
    TProjectRunState session;               // start mode, command line, clock, start-up errors
    TCanvasViewState canvas;                // view transform, display switches, theme colours
    TCanvasPaintCache paintCache;           // what painting and navigation keep
    TInterfaceSettings interfaceSettings;   // options, text table, language
    TInterfaceRunState interfaceRun;        // length boxes, "mm" texts, waiting file problems
    TNewShapeStyle newShapeStyle;           // palette and the style of new shapes
    TDataFolders dataFolders;               // the data folders
    TEditingState editing;                  // undo history, selection, groups, clipboard, layer list
    TPrintState printing;                   // the printer and a print run
    TCatalogState catalogs;                 // leather catalog and parts repository
    TServiceSettings services;              // service hooks, web addresses, download limits
    TServiceRunState servicesRun;           // stopwatch, catalog updates, overlay messages
    TMandalaState mandala;                  // the mandala mode and tool
    TBackdropToolState backdropTool;        // the backdrop tool
    // The other tools' state, one part each, owned by FToolParts (uToolParts.h)
    // so that this header needs only their names.
    std::unique_ptr<TToolParts> FToolParts;
    TStitchToolState& stitchTool;
    TTangentToolState& tangentTool;
    TBezierHandleEditState& bezierHandles;
    TDrawingClicksState& drawingClicks;
    TCanvasDragState& dragging;
    TToolModes& toolModes;
    TTextToolState& textTool;
    TMarkingToolState& markingTool;
    TRulerToolState& rulerTool;

    // `arguments` is the command line after the program name (a project file, "--instance-id" and an id).
    // `hooks` replaces the services' dialogs, browser, starter or network.
    explicit TfrmKorv(const QStringList& arguments = {}, QWidget* parent = nullptr,
                      TStartMode startMode = TStartMode::Quiet, TServiceHooks hooks = {});
    ~TfrmKorv() override;

    static QString productCaption();

    // ---- Life of the window -------------------------------------------------
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    void FormCloseQuery(bool& CanClose);
    void FormDestroy();
    void initViewTransform();
    void createDataFolders();
    void updateWindowCaption(const QString& aFileName);
    void onFirstIdle();
    void fitLeftScrollBox();
    void fitChangeThreadLabel();
    void actCloseExecute();
    void installTerminationSignals();
    void endOnTerminationSignal(int aSignal);
    bool FEndingOnSignal = false;
    bool noteIfEndingOnSignal(const QString& aText);
    QStringList FSignalEndProblems;
    bool fileProblemTakenCareOf(const QString& aText);

    void saveUserFilesWhenChanged();
    // What was last written (or found at start) of each; Taken once the window is built.
    struct TUserFilesWritten {
        bool Taken = false;
        std::string Options, Irons;
        QString Catalog;
        qint64 RetryAfterMs = 0;  // FStopwatch time before which no save is tried after a failure
    } FUserFilesWritten;
    bool FSavingWhenChanged = false;
    std::string optionsTextNow() const;
    QString catalogStateNow() const;
    // Whether the right-hand panels are in the wide arrangement (buttons at the
    // bottom, side bar inside the command column).
    bool isWideRightLayout() const { return FWideRightLayout; }

    // ---- Interface language -------------------------------------------------
    QString getSystemLanguage() const;
    void applyLanguage(const QString& aLangID);
    void localizeForm(QWidget* aForm);
    void localizeActionsAndTrees(const QString& aLangID);
    void localizeToolTip(QWidget* control);
    void setToolTipKey(QWidget* control, const char* key, const QString& arg = QString());
    void fitPanelCaptions();
    void buildLanguageMenu();
    void miSelectLangClick(QAction* item);
    void actImportTranslationFileExecute();
    QString importTranslationFile(const QString& fileName, bool quiet = false);

    // ---- Options -------------------------------------------------------------
    // Reads the options file; a file that cannot be read, or values in it that
    // cannot, are kept and named in one message.
    void loadOptions();
    bool saveOptions();
    // One message about a per-user file (FServiceHooks.ShowWarning); while the
    // window is being built it waits until the window runs (and speaks its language).
    void reportUserFileProblem(const TUserFileReport& aReport);
    void reportUserFileProblem(const QString& aText);
    bool firstTimeSaid(const QString& aText);
    QSet<QString> FSaidFileProblems;
    void actOpenOptionsExecute();
    TfrmOptions* prepareOptionsDialog();
    void applyOptionsDialog(const TfrmOptions& dlg);
    void CalloutPanel1MouseEnter();

    // ---- Number boxes and units ----------------------------------------------
    void collectNumberBoxes();
    void nbLineLength1MouseEnter(TNumberBox* box);

    // ==== Project document: commands, memo, autosave, demos, irons (fKV_CAD_Main_project.cpp) ====
    TProjectDialogs FProjectDialogs;
    TDateTime currentTime() const;

    bool loadProject(const QString& aFileName);
    bool saveProjectToFile();
    bool saveProjectAs();
    bool confirmSaveChanges();
    void clearDocument();
    void setModified(bool aChanged);
    void actNewProjectExecute();
    void actLoadProjectExecute();
    void actSaveProjectExecute();
    void actSaveProjectAsExecute();
    void memoProjectChangeTracking();
    void memoProjectExit();
    void memoProjectMouseLeave();
    void memoProjectEnter();

    void TimerAutoSaveTimer();
    QString getAutosaveFileName() const;
    void deleteAutosaveFile();
    bool restoreAutosave();
    // The project file named on the command line (empty: none).
    QString commandLineProjectFile() const;
    bool openCommandLineProject();
    void unzipDemoProjects();
    void actOpenDemoProjectExecute();
    void sbCloseDemoPanelClick();

    // The toolbox's irons (FPrickingIronGroups) and the iron and blade count
    // stitching uses (FSelectedPrickingIron, FSelectedNumOfBlades).
    void selectDefaultPrickingIron();
    bool loadPrickingIronGroupsAtStart();
    bool savePrickingIronGroups(QString* errorText = nullptr);

private:
    void setupProjectCommands();
    bool readProjectInto(const QString& aFileName, QString* aFailure, bool aNotAProjectFails = false,
                         QStringList* aSkipped = nullptr);
    bool writeProjectFile(QString* aError);
    void showProjectError(const QString& aText);
    void showMemoText(const QString& aText);
    void setAllPalettesVisible();
    void placeDemoPanel();
    std::unique_ptr<TLockFile> FAutosaveLock;
    // The autosave file the document was recovered from, with its lock: kept
    // until a newer autosave of the recovered drawing is on disk (or the user
    // saved or discarded it), so that a second crash before then loses nothing.
    QString FRecoveredAutosave;
    std::unique_ptr<TLockFile> FRecoveredAutosaveLock;
    void releaseRecoveredAutosave();

public:
    // ==== 3-D template export (fKV_CAD_Main_stl.cpp) ==================
    // The STL export dialog (frmSTLExportOptions), created on first use and kept to the end.
    TfrmSTLExportOptions& stlExportDialog();
    void actExportAsSTLExecute();
    void connectSTLExportCommands();

    // ---- Lookup for the other units and for tests ----------------------------
    QAction* action(const QString& name) const { return FActions.value(name); }
    const QList<QAction*>& actionList() const { return FActionList; }
    void takeCurrentStyleFromPalette(int index);
    static void fillFontList(QComboBox* combo);

    // ==== Undo and redo, selection, groups, intersection upkeep ====
    // Records one undo step; aTag names the call site and has no other effect.
    void saveUndoSnapshot(const QString& aTag);
    // The same without the repair of the stitch order that runs while the
    // simulation shows (aRepairStitchOrder false): for a step whose new holes
    // are unlinked by design, which that repair would chain.
    void saveUndoSnapshot(const QString& aTag, bool aRepairStitchOrder);
    bool saveUndoSnapshotIfChanged(const QString& aTag);
    void beginUndoGroup();
    void endUndoGroup();
    void flushPendingSnapshots();
    bool isSnapshotPending() const;
    QString pendingSnapshotText() const;
    void undoLastChange();
    void redoLastChange();
    void actUndoExecute();
    void actRedoExecute();
    void clearUndoList();
    void clearRedoList();
    void trimUndoHistory();
    void dropOldestUndoSnapshot();

    // Selection.
    std::vector<TKV_Path*> getSelectedShapes(bool aWithoutDots, bool aWithoutHoles);
    int countSelectedShapes(bool aWithoutDots, bool aWithoutHoles) const;
    bool countSelectedOfType(const QString& aType, int& aCount) const;
    void updateSelectionBoundary();
    void deselectAllShapes();
    void actSelectAllExecute();
    void actDeselectAllExecute();
    void updateSelectionInfo();
    void showShapeInfo(TKV_Path* aShape);
    TKV_Path* findShapeByID(const TShapeList& aList, int aID) const { return aList.findShapeByID(aID); }
    void moveShapeBy(TKV_Path* aShape, TPointF aDelta, bool aUpdateMandala);
    void deleteSelectedShapes();
    void actDeleteSelectedShapesExecute();
    int deleteDuplicateShapes(bool aCountOnly);
    void actDeleteDuplicatesExecute();
    void repairStitchLinks();
    void roundLineEndpoints(TKV_Path* aShape);
    void btnClearAllClick();
    void performClearAll();

    // Groups.
    void actCreateGroupExecute();
    void actUngroupExecute();
    void selectWholeGroups(bool aUngroup);
    bool setGroupSelected(int aGroupID, bool aSelect);
    std::vector<TKV_Path*> getShapesOfGroup(int aGroupID) const;
    std::vector<int> getSelectedGroupIDs() const;
    void invalidateGroupBoundsOf(const std::vector<TKV_Path*>& aShapes);
    void clearGroups();

    // Intersection upkeep of one shape (suspended while a shape is dragged).
    void calcIntersectionsOfPath(const TShapeList& aList, TIntersections& aTarget, TKV_Path* aShape);
    void removeIntersectionsOfPath(TIntersections& aList, TKV_Path* aShape);
    // The records the upkeep passed over while a drag or a paste was under way, computed once it ended.
    void finishDeferredUpkeep();

    void connectEditingCommands();
    void refitToolsToDocument();

private:
    void applyUndoOptions();
    void afterDocumentRestored();
    void endTextEditOfRemovedShape();
    void letGoOfShapes(const std::vector<TKV_Path*>& aShapes);
    bool isBackdropToolActive() const;

public:
    // ==== Editing commands: clipboard, layers, drawing order, sizes, transforms ====
    TEditDialogs FEditDialogs;

    // Copy, cut and paste through the shape clipboard file.
    bool editBoxClipboard(int aOp);
    void actCopyToClipboardExecute();
    void actCutToClipboardExecute();
    void actPasteFromClipboardExecute();
    void copyShapesToClipboardFile();
    void pasteFromClipboardFile(TShapeBuffer& aBuffer);
    void pasteShapes(TPointF aOffset, bool aCalcIntersections);
    QString getClipboardFileName() const;

    // Layers: the list lbLayers, the active layer FActiveLayer and the commands.
    void refreshLayerList();
    void updateLayerActions();
    int countShapesOnLayer(int aLayerID) const;
    bool findShapeOnOtherLayerAt(TKV_Path*& aShape, float x, float y);
    void moveSelectionToLayer(int aLayerID);
    void duplicateSelectionToLayer(int aLayerID);
    void lbLayersClick();
    void lbLayersChange();
    void lbLayersChangeCheck(QListWidgetItem* aItem);
    void lbLayersDblClick(QListWidgetItem* aItem);
    void saveLayerVisibilityStep(const std::vector<bool>& aBefore);
    void chkHighlightActiveLayerClick();
    void actLayer_AddNewLayerExecute();
    void actLayer_DeleteLayerExecute();
    void actLayer_ChangeNameExecute();
    void actLayer_MoveUpExecute();
    void actLayer_MoveDownExecute();
    void actLayer_ToggleIndependentLayerExecute();
    void actLayer_HideOtherLayersExecute();
    void actLayer_ShowAllLayersExecute();
    void actLayer_IgnoreLayerExecute();
    void actLayer_HighlightShapesOnCurrentLayerExecute();
    void actLayer_MergeIntoBelowExecute();
    void actLayer_FlattenAllLayersExecute();
    void actLayer_MoveSelectedShapesToTheLayerBelowExecute();
    void actLayer_DuplicateSelectedShapesOnBelowLayerExecute();
    void actLayer_MoveToAnotherLayerExecute();
    void actLayer_ActivateLayerOfSelectedShapeExecute();

    // Drawing order, templates, arcs, lines, distances, pivot, boundary.
    // Shift in FLastShiftState (the canvas input's) makes the template
    // command keep the selected shapes.
    void actOrder_BringToFrontExecute();
    void actOrder_SendToBackExecute();
    void actConvertToPathExecute();
    void actConvertACopyToPathExecute();
    void actSeparateTemplateIntoShapesExecute();
    void actConvertArcToBezierExecute();
    void actExtendOrTrimLinesExecute();
    void actMoveOrCopyWithSetDistanceExecute();
    void actSetAsRotationCenterExecute();
    void btnDrawOuterOffsetEdgeClick();
    void actSplitIntoNExecute();

    // Exact size, angle and move-or-copy dialogs (frmChangeShapeSize, frmMoveOrCopy).
    void actEditShapeSizeExecute();
    void actEditLineAngleExecute();
    TKV_Path* getResizableShape() const;
    void showSelectionStatus();

    // Rotate, scale, flip, align, symmetry, reverse. The line made
    // axis-parallel is FLastRightClickMousePosItem (the canvas input's).
    void rotateShapes(const std::vector<TKV_Path*>& aShapes, bool aTakeSnapshot, float aAngle);
    void rotateSelection(bool aTakeSnapshot, float aAngle);
    void scaleSelection(const std::vector<TKV_Path*>& aShapes, bool aTakeSnapshot, float aSx, float aSy);
    void scaleSelectedShapes(bool aTakeSnapshot, float aSx, float aSy);
    bool alignLineToAxis(TKV_Path* aLine, int aMode, bool aKeepStart, float aTolerance);
    void actSpecifyRotationAngleExecute();
    void actMakeSelectedLineHorizontalExecute();
    void actMakeSelectedLineVerticalExecute();
    void actSpecifyScaleRatioExecute();
    void actSpecifyScaleRatioHorizontallyExecute();
    void actSpecifyScaleRatioVerticallyExecute();
    void actFlipSelectedPathsExecute(bool aHorizontal);
    void alignSelectedShapes(TAlignKind aKind);
    void actLineSymmetryExecute();
    void actReversePathExecute();

    void connectEditCommands();

private:
    TEditContext editContext();
    TMandalaSettings currentMandalaSettings() const;
    TMandalaJoin currentMandalaJoin() const;
    void copySelectionToClipboard();
    void cutSelectionToClipboard();
    void convertSelectionToTemplate(bool aKeepShapes);
    void recalcAllIntersectionsStep();
    void selectLayerInList(int aLayerID);
    void applyScaleRatioFromDialog(bool aHorizontal, bool aVertical);
    void makeSelectedLineAxisParallel(bool aHorizontal);
    bool layerIndicatorHit(QPoint aPos) const;
    void connectLayerList();
    bool FLayerListUpdating = false;
    bool FLayerIndicatorPressed = false;

public:
    // ==== Shared state (the other subsystems' methods read and write it) ====
    int FSelectedNumOfBlades = 0;

    float FBackdropAlpha = 0.8f;

    // ==== Canvas: view, painting, grid, rulers, palette, navigation (fKV_CAD_Main_canvas.cpp …) ====
    TPointF screenToReal(TPointF aScreenPt, bool aSnap) const;
    TPointF screenXYToReal(bool aSnap, float x, float y) const { return screenToReal({x, y}, aSnap); }
    TRectF getVisibleRealRect() const;
    void repaintCanvas(bool aRulersOnly = false);

    // Painting.
    void applyThemeColors(bool aBlack);
    void applyStrokeDefs();
    float getLayerOpacity(const TKV_Path& aShape) const;
    void pboxPaint(QPainter& aCanvas);
    TCanvasPaintState canvasPaintState(float w, float h) const;
    void drawShape(QPainter& aCanvas, TKV_Path& aShape);
    void logPaintError(const std::exception& aError, const TKV_Path* aShape);
    void actShowHideGridExecute();
    void actShowHideDimensionLinesExecute();

    // Grid and background.
    void drawGridLayer(QPainter& aCanvas, float w, float h, float deviceScale);
    void onGridSettleTimer();
    void actSetGridBackgroundBlackExecute();
    void actSetGridBackgroundWhiteExecute();

    // Rulers and labels.
    void pbRulerXPaint(TPaintBox* aSender, QPainter& aCanvas);
    void drawLabelText(QPainter& aCanvas, TPointF aPosition, const QString& aText, int aFontSize, bool aCentred,
                       float aOpacity, bool aRotated);
    void drawTickMark(QPainter& aCanvas, TPointF aPoint, TPointF aDirection, float aAngle, float aLength);
    void drawScaleBar(QPainter& aCanvas, float canvasWidth);

    // Line-style palette.
    void buildPalettePanel();
    void selectPalette(TDrawPallet* aEntry, bool aRepaintPanels);
    void setAllPalettesVisible(bool aVisible);
    void togglePaletteVisible(TDrawPallet* aEntry);
    void repaintPalettePanels();
    void selectPaletteByDigitKey(QChar aKey, Qt::KeyboardModifiers aShift);
    void freePalette();
    void pbPallet00Paint(TPaintBox* aSender, QPainter& aCanvas);
    void pbPallet00MouseDown(TPaintBox* aSender, Qt::MouseButton aButton, Qt::KeyboardModifiers aShift,
                             QPoint aGlobalPos);
    void pbPallet00DblClick(TPaintBox* aSender);
    void btnEditPaletteClick();
    void actLinePaletteShowHideExecute();
    void actLinePaletteSelectAllExecute();
    void actLinePaletteUnselectLineTypeExecute();
    void actLinePaletteUnselectOthersExecute();
    void chkHideStrokeLinesChange();
    void updateHideStrokeLines();

    void connectCanvasHandlers();

    // View navigation.
    void pboxMouseWheel(Qt::KeyboardModifiers aShift, int aWheelDelta, bool& aHandled);
    void pboxGesture(const TCanvasGesture& aEventInfo, bool& aHandled);
    bool macTrackpadScroll(float aDeltaX, float aDeltaY);
    void macTrackpadMagnify(float aMagnification);
    bool isCursorOverPBox() const;
    void invalidateWorkspaceForGesture();
    void actResetViewExecute();
    void showLeatherCatalogNotice();
    void showTransformedSelectionInfo(const std::vector<TKV_Path*>& aShapes);
    void showToolHint();
    void pboxResize();
    void changeStrokeWidthByWheel(float aDelta);

    // ==== Leather catalog, panel and simulator, catalog exchange, parts repository ====
    // Catalog types are named by elaborated specifiers so this header needs none of their units.

    TLeatherDialogs FLeatherDialogs;

    // Start-up (FormCreate steps 20 and 23), close and destruction.
    void setupLeatherCatalog();
    void setupPartsRepository();
    void saveLeatherCatalogAndRepository();
    void freeLeatherCatalogAndRepository();
    void connectLeatherCommands();

    // The catalog's files.
    void loadCatalogShops();
    bool saveCatalogShops(QString* errorText = nullptr);
    void reportUnreadableFiles(const std::vector<struct TUnreadableFile>& aFiles);
    void releaseUnusedLeatherImages(const class TKV_CatalogGroup* aKeptBrand);

    // The leather panel.
    void buildLeatherPanel();
    class TKV_CatalogShop* selectedLeatherShop() const;
    QString catalogFileFilter() const;
    class TKV_CatalogGroup* selectedLeatherBrand() const;
    class TKV_Catalog* selectedLeatherItem() const;
    void rebuildLeatherShopList(int aSelect);
    void rebuildLeatherBrandList(int aSelect);
    void cmbLeatherShopChange();
    void cmbLeatherBrandChange();
    void resetLeatherItemList();
    void addLeatherListItem(class TKV_Catalog* aLeather);
    void showLeatherListItem(int aIndex);
    void lbLeatherItemsChange(class QListWidgetItem* aItem);
    void leatherAddressLabelClick(QLabel* aLabel);
    void sbLeather_addShopClick();
    void sbLeather_editShopClick();
    void sbLeather_deleteShopClick();
    void sbLeather_addBrandClick();
    void sbLeather_editBrandClick();
    void sbLeather_deleteBrandClick();
    void sbLeather_addLeatherClick();
    void sbLeather_editLeatherClick();
    void sbLeather_deleteLeatherClick();
    void pmLeatherItemsPopup();
    void miLeather_MoveUpClick();
    void miLeather_MoveDownClick();

    // The simulator.
    void listItemLeatherClick(class QListWidgetItem* aItem);
    void applyLeatherToSelection(class TKV_Catalog* aLeather);
    TKV_Path* createRegionFromShapes(const std::vector<TKV_Path*>& aShapes);
    void actSimulateWithLeatherPictureExecute();
    void actLeatherSim_RotateImageExecute();
    void actSim_ZoomIn1pctExecute(QAction* aSender);
    void sbLeatherSimulatorClick();
    void chkFillOnChange();
    void chkSimulatorOnChange();
    void fillShapeWithLeather(TCanvasPainter& aPainter, QPainter& aCanvas, TKV_Path& aShape,
                              const QPainterPath& aOutline);

    // Catalog exchange files.
    void actExportCatalogExecute();
    void actImportCatalogExecute();
    bool importShopCatalog(const QString& aText, const TGUID* aDownloadedFor = nullptr);

    // The parts repository.
    void btnOpenRepositoryClick();
    TKV_Path* addPartToCanvas(TKV_Path* aPart, TPointF aPosition, TPointF aDirection);
    bool placeRepositoryPartAt(TPointF aPoint, TPointF aDirection);
    void miToPartsClick();
    void actImportRepositoryExecute();
    void saveRepositoryItem(TKV_Path* aPart);

    // ==== Printing, PDF, print areas, stretch compensation (fKV_CAD_Main_print.cpp) ====
    TPrintDialogs FPrintDialogs;

    void setupPrinting();
    void actPrintExecute();
    void actExportAsPDFExecute();
    void timerPrintTimer();
    void printPages(bool aShowPreview);
    bool ensurePrinterAvailable();
    TPointF getPrintScaleFactor();
    TRectF getPrintPageRect(int aPageIndex) const;
    void drawPageOverlapMarks(QPainter& aCanvas, int aPageIndex);
    void actShowHidePrintAreasExecute();
    void gatherPrintPreviewState(TCanvasPaintState& aState) const;
    void paintDocumentForPrint(QPainter& aCanvas, const TCanvasView& aView, float aLineFactor);
    std::optional<float> askStretchCompensation(float aDevelopedLength);

    QPrinter& activePrinter();

private:
    void showPrintMessage(TPrintMessageKind aKind, const QString& aKey);
    QString suggestedPdfFileName() const;

public:
    // ==== Pattern generators and simulators (fKV_CAD_Main_generators.cpp) ====
    TGeneratorDialogs FGeneratorDialogs;
    // The strap-tip model, made at start with its defaults.
    std::unique_ptr<TWatchBand> FWatchBand;
    // The shape under the mouse at the last right click, by id (-1: none).
    // The canvas's right-click handler sets it; the golden spiral reads it.
    int FLastRightClickMousePosItemID = -1;

    void setupGenerators();
    void connectGeneratorCommands();
    void actBoxJointExecute();
    void btnWatchBandClick();
    void btnJigSawClick();
    void actMakeCapPatternExecute();
    void actMakeDiceCupExecute();
    void actDrawGoldenSpiralExecute();
    void drawGoldenSpiral(TKV_Path* aArc);
    void actDesignHelper_GoldenRatioExecute();
    void actDesignHelper_WhiteSilverRatioExecute();
    // Both ratio guides: ask the size, place the guide near the view's corner, one undo step.
    using TRatioGuideMaker = std::unique_ptr<TKV_Path> (*)(double, TPointF, TPointF, const TGeneratorStyle&, int);
    void addRatioGuide(const QString& aCaptionKey, const QString& aBodyKey, TRatioGuideMaker aMaker,
                       const QString& aUndoTag);
    void actDyeSimulatorExecute();
    void actLetterStampSimulatorExecute();
    TGeneratorStyle currentGeneratorStyle() const;
    TGeneratorStyle paletteGeneratorStyle(int index) const;
    TKV_Path* addGeneratedShape(std::unique_ptr<TKV_Path> aShape);

private:
    int execGeneratorDialog(QDialog& aDialog);

public:
    // ==== Services: updates, web pages, documents, second window, input methods (fKV_CAD_Main_services.cpp …) ====
    bool startDeclined() const { return servicesRun.FStartDeclined; }

    // Update check (timer handler, queued main-thread work, the first-run question).
    void timerCheckUpdateTimer();
    void showNewVersionDialog(const QString& aVersion, const QString& aNotice);
    void rearmUpdateTimer();
    void askLeatherImageDownload();
    void showCatalogUpdateNotice();
    void downloadPendingCatalogUpdates();
    bool importShopCatalogText(const QString& aText, const TGUID& aShop);
    bool isBackgroundWorkRunning() const;
    bool isUpdateCheckRunning() const { return FUpdateCheckRunning; }
    void stopBackgroundWork();
    static QString retrieveContent(const QString& aURL, const TFetchLimits& aLimits,
                                   const std::atomic<bool>* aCancelled = nullptr);

    // Web pages, documents, about box.
    // Opens an http or https address in the browser; false (and nothing
    // opened) for every other address.
    bool openURL(const QString& aURL);
    void actVisitWebsiteExecute();
    void actVisitFAQExecute();
    void actViewHotKeyListExecute();
    void actViewReleaseNotesExecute();
    void actHowToUseMandalaExecute();
    void actVisitYouTubeExecute();
    void actVisitTwitterExecute();
    void miBecomeATranslatorClick();
    void actShowReleaseNoteExecute();
    void actShowLicenseAgreementExecute();
    void actShowDonationExecute();
    void actShowAboutExecute();
    bool showStartupDocuments(const QString& aLangID);
    void chkPinSideBarEnter();
    void fadeInSideBar();

    // Second window, input methods, debounce, diagnostics.
    void actOpenNewWindowExecute();
    void disableKanjiInput(bool aForce);
    void enableKanjiInput();
    bool debounceByKey(const QString& aKey, qint64 aMs);
    void debugLog(const QString& aText);

    // The text tool's font-list command.
    void actEditFontListExecute();
    TfrmFontList* fontListDialog();

private:
    void setupServices();
    void loadServicesAtStart();
    void connectServiceCommands();
    void startBackgroundTask(std::function<void(const TCatalogPassHooks&)> aBody,
                             std::function<void()> aFinished);
    TCatalogPassTarget catalogPassTarget();
    int execDocuments(TfrmDocuments& aDialog);
    std::shared_ptr<TBackgroundWork> FBackgroundWork;
    bool FUpdateCheckRunning = false;
    bool FNewVersionNoticeOpen = false;

public:
    // ==== Canvas input and tools: mouse, snapping, keys, drags, dispatch, drawing tools, overlays ====
    // The canvas input's state is in `dragging` (press, drags, sticky point),
    // `drawingClicks` (clicked and snap points) and `toolModes`.
    // The last tool chosen other than the select tool (Escape returns to it).
    QToolButton* FLastUsedTool = nullptr;

    // Mouse (the canvas's handlers; the HTTP click route replays down and up).
    void pboxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, float X, float Y);
    void pboxMouseMove(Qt::KeyboardModifiers Shift, float X, float Y);
    void pboxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, float X, float Y);
    void pboxDblClick();
    bool isClickNotDrag(float X, float Y) const;
    void updateStatusPosition(float X, float Y);
    void resetFocusIfFocused(QWidget* aControl);
    TPointF toolPoint(float X, float Y) const;
    void forgetCanvasShapeReferences();

    // Snapping and hit tests.
    TSnapContext snapContext() const;
    bool findSnapPoint(bool aSkipSelected, TPointF& aPoint, bool aSkipHoles, float x, float y, float aRadiusPx) const;
    TPickContext pickContext() const;
    std::vector<TKV_Path*> getShapesAtPoint(bool aWide, TPointF aPoint, bool aNearestWithJoints,
                                            bool aInsideFreePaths, bool aAllLayers) const;
    std::vector<TKV_Path*> getShapesAtScreenPoint(bool aWide, bool aNearestWithJoints, bool aInsideFreePaths,
                                                  bool aAllLayers, float x, float y) const;
    bool getSelectedShapeAt(TKV_Path*& aShape, float x, float y) const;
    std::vector<TEdgeDraggingInfo> getEdgesAtPoint(TPointF aPoint) const;
    std::vector<TPointF> getHoverControlPoints(TPointF aPoint, bool& aIsTemplate) const;
    bool hitShapeEndpoint(const TKV_Path* aShape, float x, float y, TPointF& aPoint) const;
    TBezierEditingInfo findBezierHandleAt(float x, float y) const;
    TPointF constrainDragPoint(TPointF aFirst, TPointF aCurrent) const;

    // Keyboard.
    void FormKeyDown(int& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void FormKeyUp(int& Key, QChar& KeyChar, Qt::KeyboardModifiers Shift);
    void actBackToSelectModeExecute();
    void nudgeSelection(float aDx, float aDy);
    bool moveSelectionBy(TPointF aDelta);
    void changeTemplateOpacity(bool aIncrease);

    // Drags of end points and of the selection (backdrops join with the backdrop tool).
    bool collectEdgeDragTargets(std::vector<TEdgeDraggingInfo>& aList, bool aWithEllipses, float x, float y);
    TEdgeDragPoints getEdgeDragPoints(const TKV_Path& aShape) const;
    void finishEdgeDrag();
    void freeEdgeDragInfos(std::vector<TEdgeDraggingInfo>& aList);
    void dragSelectedShapes(Qt::KeyboardModifiers aShift, float x, float y);
    void chooseDragSnapOrigin(const std::vector<TKV_Path*>& aHits);
    std::vector<float> calcSelectionFingerprint() const;
    void moveDraggedBackdrop(TPointF aDelta);

    // Rubber band, connected chains and the rectangles of selected groups.
    void selectInRect(TPointF aFirst, TPointF aSecond, Qt::KeyboardModifiers aShift);
    bool selectConnectedChain(TPointF aScreenPt, bool aAllBranches);
    TRectF getGroupBoundary(int aGroupID);
    void invalidateSelectedGroupBounds();
    void drawGroupBoundaries(QPainter& aCanvas);

    // Tool buttons and the dispatch of a click.
    void sbToolsClick(QToolButton* Sender);
    void backToSelectMode();
    void resetToSelectTool();
    void setMentoriMode(bool aOn);
    QToolButton* toolButton(TToolKind aTool) const;
    TToolKind currentTool() const;
    bool toolIsDown(TToolKind aTool) const { return currentTool() == aTool; }
    void chooseTool(TToolKind aTool, QToolButton* aSender);
    void showToolPage(TToolKind aTool);
    void dispatchToolClick(Qt::KeyboardModifiers Shift, float X, float Y);
    void pickShapesAt(Qt::KeyboardModifiers Shift, float X, float Y);

    // Drawing tools.
    TDrawingToolSettings drawingToolSettings() const;
    TDrawingToolEnv drawingToolEnv(bool aCommit);
    TToolStep drawingToolPreview(TDrawingTool aTool);
    TKV_Path* lineToolClick(TPointF aPoint, bool aIsRect, Qt::KeyboardModifiers aShift, bool aNoConstraints,
                            bool aSnapshot, bool aSelect, bool aRepaint);
    TKV_Path* bezierToolClick(TPointF aPoint, bool aSnapshot, bool aSelect, bool aRepaint);
    std::vector<TKV_Path*> ellipseToolClick(TPointF aPoint, Qt::KeyboardModifiers aShift, bool aSelect,
                                            bool aRepaint);
    TKV_Path* arcToolClick(TPointF aPoint, bool aSelect);
    void dotToolClick(TPointF aPoint, bool aSelect);
    TPointF applyFixedRectSize(TPointF aPoint) const;
    TPointF applyFixedEllipseSize(TPointF aCentre, TPointF aPoint) const;
    void addTangentSnapPoints(TPointF aPoint);
    void setSelectedLinesLength(float aLength);
    void setSelectedEllipsesSize(float aWidth, float aHeight);
    std::optional<TPointF> snapCircleTangentToLine(const TKV_Path& aCircle) const;
    void nbLineLength1KeyDown(TNumberBox* aBox);

    // Overlays of the paint handler, in its order.
    // Step 12; the intersection markers only when not already in the shapes' kept picture.
    void drawOverlayMarkers(QPainter& aCanvas, bool aWithIntersections);
    void drawOverlayToolState(QPainter& aCanvas);
    void drawOverlayHints(QPainter& aCanvas, float w);
    void drawOverlayBanners(QPainter& aCanvas);
    void drawOverlayCursor(QPainter& aCanvas);

    void connectToolHandlers();

private:
    void addToolShape(std::unique_ptr<TKV_Path> aShape, bool aSelect, bool aIntersections);
    void applyEscapeLadder();
    void runKeyCommand(const TKeyCommand& aCommand, Qt::KeyboardModifiers aShift);
    bool isCtrlHeld() const;

public:
    // ==== Tangent tool: two- and three-primitive scenes, the tangent panel (fKV_CAD_Main_tangent.cpp) ====
    bool isTangentCircleMode() const;
    void setupTangentScene();
    void tangentToolMouseUp(Qt::KeyboardModifiers aShift, float X, float Y);
    void onTangentResolved(uGeomTangentScene::TGeomTangentScene* Sender,
                           const uGeomTangentCommon::TGeomResolvedResult& Res);
    void onTangentResolved3(uGeomTangentScene3::TGeomTangentScene3* Sender,
                            const uGeomTangentTools3::TGeomResolvedTangentCircle& TangentCircle);
    void closeTangentTool();
    // The panel's handlers.
    void chkTangentCircleModeChange();
    void rectTG_TopMouseDown(Qt::MouseButton Button, float X, float Y);
    void rectTG_TopMouseMove(float X, float Y);
    void rectTG_TopMouseUp();
    void LayoutTangentMouseLeave();
    void spdTG_CloseClick();
    void rbTG_TangentCircleChange();
    void actDrawCommonTangentExecute();
    // The canvas's press, move and paint hand over to the scene that exists.
    void tangentSceneMouseDown(float X, float Y);
    bool tangentSceneMouseMove(float X, float Y);
    void paintTangentScenes(QPainter& aCanvas);
    bool closeTangentSceneByEscape();
    void connectTangentTool();

    // ==== Local HTTP control interface (fKV_CAD_Main_mcp.cpp) ====
    // The running server; none while the interface is off or could not start.
    std::unique_ptr<TKVMCPServer> FMCPServer;
    // The outline texts of the last shape list, for the next (each request has a dispatcher of its own).
    TKVMCPShapeListTexts FMCPShapeListTexts;
    bool startMcpServer(int aPort);
    void stopMcpServer();
    int mcpServerPort() const;
    int mcpWaitingRequests() const;
    std::string mcpDispatch(const std::string& AMethod, const std::string& APath, const std::string& ABody,
                            int& AStatusCode, std::string& AContentType);
    std::string routeMcpRequest(const std::string& AMethod, const std::string& APath, const std::string& ABody,
                                int& AStatusCode);

    // ==== Stitching and threads: stitch tool, placements, simulator, threads, pricking irons ====
    void buildStitchingControls();
    void connectStitchingCommands();

    TStitchingDialogs FStitchingDialogs;

    // -- The stitch tool (its state: stitchTool) --
    // The canvas's mouse dispatch hands every move and release to the tool while it is active.
    void stitchToolMouseMove(TPointF aScreenPt, bool aStickyExists, TPointF aStickyPoint, bool aShift);
    void stitchToolMouseUp(TPointF aScreenPt, bool aStickyExists, TPointF aStickyPoint, bool aShift);
    void resetStitchTool();
    void stitchToolEscape();
    void layStitchingHoles(float aScreenX, float aScreenY);
    bool stitchToolStep(float aPitch, QPainter* aCanvas, TPointF aScreenPt, TPointF aRealPt);
    bool isReachCrossingPoint(TPointF aPoint) const;
    void stitchBetweenPoints(TPointF aStart, TPointF aEnd);
    bool stitchLoopOfShape(TKV_Path& aShape);
    void updateIronReach();

    // -- Placements and their settings --
    TStitchSettings currentStitchSettings() const;
    TStitchContext currentStitchContext() const;
    std::vector<TKV_Path*> applyStitchPlacement(THolePlacement& aPlacement);
    void showStitchPlacementError(const THolePlacement& aPlacement);
    void placeHolesAlongRoute(TRouteStitchRequest& aRequest);
    bool placeHolesAlongChain(const std::vector<TKV_Path*>& aChain, TPointF aStart, int& aCount, float& aPitch,
                              bool* aChanged = nullptr);
    int placeHolesBetweenCorners(float aPitch, float aThreshold, const std::vector<TKV_Path*>& aChain, bool aClosed,
                                 bool aCountingOnly);
    int placeHolesPerShape(float aPitch, const std::vector<TKV_Path*>& aChain, bool aClosed, bool aCountingOnly);

    // -- Pricking tab and the holes on selected shapes --
    void rbFixedPitchChange();
    void rbSetNumOfHolesChange();
    void nbNumOfStitchingHolesChange();
    void cmbCornerModeChange();
    void chkReduceOneBladeChange();
    std::vector<TKV_Path*> countHolesOnSelectedPaths(const std::vector<TKV_Path*>& aShapes);
    void actCountNumOfStitchingHolesOnSelectedPathsExecute();
    void actDeleteStitchingHolesOnSelectedPathsExecute();
    bool deleteHolesOnSelectedPaths();

    // -- Stitch order --
    bool repairStitchOrderIfNeeded();
    void actFixStitchingOrderExecute();
    void actSelectNextStitchingHoleExecute();
    void actEndsStitchHereExecute();
    bool linkStitchingHoleAtScreenPoint(TPointF aScreenPt);

    // -- Stitch simulator --
    void drawStitchSimulation(QPainter& aCanvas);
    void setStitchPatternVisible(bool aVisible);
    void placeChangeThreadButton();
    void actShowHideStitchingSimulatorExecute();
    void chkShowStitchPatternChange();
    void actToggleAlwaysShowStitchSimulatorExecute();

    // -- Thread list overlay --
    void drawThreadListOverlay(QPainter& aCanvas);
    bool getThreadListKeyAt(QString& aKey, float aX, float aY) const;
    void updateThreadListHover(float aX, float aY);
    void showThreadSiteMenu(const QString& aKey);
    void threadSiteMenuItemClick(QAction* aSender);
    bool openThreadSiteUrl(const QString& aUrl);

    // -- Changing the thread --
    bool FThreadDialogOpen = false;
    void actChangeThreadColorExecute();
    void setHideStrokeLinesChecked(bool aChecked);

    // -- Pricking irons --
    void fillPrickingIronTree(QTreeWidget* aTree);
    void ClickedPrickingIron(QTreeWidgetItem* aItem);
    void chkInvertedChange();
    void localizePrickingIronTree(const QString& aLangID);
    void actChangeStitchingHoleShapeExecute();
    void rebuildAllStitchingHoles();

    // -- Box stitch --
    void actBoxStitchExecute();
    void actExtractAsBoxStitchLineExecute();

    // ==== Backdrops: trace pictures, the backdrop tool and its tab, PDF pages (fKV_CAD_Main_backdrops.cpp) ====
    TBackdropDialogs FBackdropDialogs;

    void setupBackdrops();
    void actAddBackdropExecute();
    TBackdrop* addBackdropFromFile(const QString& aProjectFileName, const QString& aFileName);
    TBackdrop* addBackdropsFromPdf(const QString& aFileName);
    TBackdropList makeBackdropsFromPdf(const QString& aFileName, float aRightmostEdge);
    TBackdrop* appendBackdrop(std::unique_ptr<TBackdrop> aBackdrop);
    void cmbBackdropChange();
    void applyBackdropBoxes();
    void readBackdropBoxes();
    void showBackdropValues(TBackdrop* aBackdrop);
    void refreshBackdropBoxes();
    void tbOpacityChange();
    void chkOpacityChange();
    void actShowHideTracingsExecute();
    void btnDeleteBackdropClick();
    void clearBackdrops();
    void resetBackdropDisplay();
    void deselectAllBackdrops();
    float getRightmostBackdropEdge() const { return ::getRightmostBackdropEdge(project.FBackdrops); }
    TBackdrop* findBackdropAt(TPointF aPoint) const;
    TBackdrop* getSelectedBackdrop() const;
    bool isOverBackdropPivot(TPointF aScreenPt) const;
    // Painting: every backdrop in list order (when shown), one backdrop, the
    // chosen backdrop's pivot handle.
    void drawBackdrops(QPainter& aCanvas);
    void drawBackdrop(QPainter& aCanvas, const TBackdrop& aBackdrop);
    void drawBackdropPivot(QPainter& aCanvas);

    // The canvas's calls. A press with the tool picks up the pivot or a
    // picture; a move keeps the pivot hover and runs a drag (true while one
    // runs; aRepaint set when the canvas must repaint); a release ends a drag
    // and records the new placement (true when one ended); a double click over
    // a picture switches to the tool with that picture chosen (true then).
    void backdropMouseDown(float X, float Y);
    bool backdropMouseMove(float X, float Y, bool& aRepaint);
    bool backdropMouseUp(float X, float Y);
    bool backdropDblClick(TPointF aScreenPt);
    void backdropToolChosen(bool aBackdropTool);
    bool backdropUndoRedo(bool aRedo);
    void flushPendingBackdropSnapshot();
    // ==== Text tool, dimension, centre and distance marking, ruler tool ====
    // Text tool (its state: textTool; the text being edited: editing.FEditingText).
    void startNewText();
    void finishTextEditing();
    void cancelTextEditing(bool aFreeShape);
    float getSignedTextRadius() const;
    TPointF measureTextSize(const QString& aText, const QString& aFontFamily, float aFontSize) const;
    void openTextForEditing(TKV_Path* aShape);
    void edTextChange();
    void edTextEnter();
    void edTextExit();
    void edTextKeyDown(int aKey);
    void edTextKeyUp(int aKey, Qt::KeyboardModifiers aShift);
    void btnCancelTextEditingClick();
    void nbFontSizeChange();
    void nbFontSizeClick(TNumberBox* aSender);

    // Dimension lines (the marking tools' state: markingTool).
    bool dimensionToolClick(TPointF aPoint);
    void makeRadiusDimension(QPainter* aCanvas, TPointF aPoint);
    void makeLinearDimension(QPainter* aCanvas, TPointF aPoint);
    void chkDms_SingleLineChange();
    void toggleDimensionOption(QCheckBox* aBox);

    // Centre line and distance marking.
    std::vector<TKV_Path*> addCenterLines(TPointF aP1, TPointF aP2, int aDivisions, bool aWithEnds, bool aSelect,
                                          float aLength);
    TKV_Path* createDistanceMark(TKV_Path* aRefShape, TPointF aPoint, bool aPreview, QPainter* aCanvas);
    TKV_Path* placeDistanceMarking(TPointF aPoint, bool aPreview, QPainter* aCanvas);
    void discardTempDistMarkLine();
    bool centerLineToolClick(TPointF aPoint);
    void actCenterLineExecute();
    void drawMarkingPreviews(QPainter& aCanvas);

    // Ruler (its state: rulerTool).
    void actShowHideScaleExecute();
    void fixRulerStart();
    void drawRulerTool(QPainter& aCanvas);
    void drawJointPath(QPainter& aCanvas, const TVertexNetwork& aGraph, const TRouteVertex* aVertex);
    void drawTicksAlongShape(QPainter& aCanvas, const TKV_Path& aShape, float aHalfLength, float aSpacing);
    void drawTickAt(QPainter& aCanvas, const TKV_Path& aShape, TPointF aPoint, float aHalfLength);

    void connectTextAndMarkingTools();
private:
    // The new text while it is outside the document (FEditingText points to it).
    std::unique_ptr<TKV_Path> FPendingText;
    // Set while the edit box's own focus changes must not commit its text.
    bool FInTextCommit = false;
    void connectTextTool();
    void connectDimensionTool();
    void connectMarkingTools();
    TMarkingTarget markingTarget();
    TDimensionSettings dimensionSettings() const;
public:
    // ==== Geometry on the canvas: drawing checks and fixes, offset, trim, notch, bevel tools ====
    TGeometryDialogs FGeometryDialogs;
    // The drawing point of the last right click on the canvas (the off-axis
    // fix moves the line's end nearer to it).
    TPointF FLastRightClickRealPos{0.0f, 0.0f};
    void connectGeometryCommands();

    // -- Drawing checks --
    void calcLintWarnings();
    void refreshLintWarnings(bool aDocumentIsCurrentState = false);
    void updateLintAnimTimer();
    void onLintAnimTimer();
    QString lintHintText(TLintKind aKind) const;
    void updateLintHover(float aX, float aY);
    void onShowLintWarningsClick();
    bool shapeHasIssues(const TKV_Path* aShape) const;
    void prepareShapeMenu(TKV_Path* aShape);

    // -- Fixes --
    void actResolveIssuesExecute();
    void actResolveAllExecute();
    void resolveIssuesOfClickedShape();
    bool resolveShapeIssues(TKV_Path* aShape);
    int regularizeAllShapes();
    void onTrimToCloseClick();
    bool trimToClose(TKV_Path* aShape);

    // -- Tools and commands --
    // The document, view and layer as the geometry tools see them.
    TGeometryToolContext geometryToolContext();
    void offsetTool(QPainter* aCanvas, bool aPreview);
    int snapArcAndBezierEndsToLines();
    bool trimAtPoint(TPointF aPoint);
    bool makeNotch(QPainter* aCanvas, TPointF aPoint);
    void chkTrim_NotchModeChange();
    bool splitToolClick(float aX, float aY);
    bool splitShapeAtPoint(TKV_Path* aShape, TPointF aPoint);
    bool roundCornersOfSelectedLines();
    TKV_Path* roundCorner(TKV_Path* aLine1, TKV_Path* aLine2, TPointF aCorner, float aRadius);
    void mirrorSymmetryTargets(TKV_Path* aAxis);
    bool mirrorShapes(const std::vector<TKV_Path*>& aShapes, TKV_Path* aAxis);
    bool trimmingToolClick(TPointF aPoint);

private:
    void applyToolOutcome(const TToolOutcome& aOutcome, const QString& aTag);
    void forgetRemovedShapes();
    void showGeometryMessage(const QString& aKey);

public:
    // ==== Bezier handle tools and chain smoothing (fKV_CAD_Main_bezier.cpp) ====
    // Binds the handle menu's and the smoothing commands and builds the handle menu.
    void connectBezierCommands();
    TBezierEditingInfo setOpponentControlPoint(const TBezierEditingInfo& aInfo, bool aAllowLine) const;
    void setBezierControlPoint(const TBezierEditingInfo& aInfo, TPointF aPoint);
    TPointF projectOntoHandleLine(const TBezierEditingInfo& aInfo, TPointF aPoint) const;
    void mirrorHandleToOpponent(const TBezierEditingInfo& aInfo);
    void actBezierCp_makeOpponentFlatExecute();
    void actBezierCp_makeOpponentSameLengthExecute();
    void actBezierCp_makeOpponentSymmetricExecute();
    void actShowHideBeizerOffsetSupportLInesExecute();
    // The JSON smoothing routines the menu and the HTTP interface share; one undo step each.
    QString smoothBezierChainG1(const QString& aRequest);
    QString smoothBezierChainG2(const QString& aRequest);
    void actBezier_G1SmoothingExecute();
    void actBezier_G2SmoothingExecute();
    std::vector<TKV_Path*> collectSmoothingChain(TKV_Path* aShape) const;
    void drawBezierShape(TCanvasPainter& aPainter, QPainter& aCanvas, TKV_Path& aShape, bool aForceHandles);
    bool popupBezierHandleMenu(float X, float Y);
    // ==== Mandala mode: its tab, tool and groups, mirroring, guides (fKV_CAD_Main_mandala.cpp) ====
    void buildMandalaPanel();
    void connectMandalaCommands();
    // The section box rounded, the rotation box in degrees.
    int mandalaNumSections() const;
    float mandalaRotation() const;
    TMandalaContext mandalaContext();
    TMandalaRoutines mandalaRoutines();
    TPointF mapToFirstMandalaSection(int& N, int& k, TPointF aPoint) const;
    // New groups (shape information, repaint, undo step when asked); the
    // shapes added come back.
    std::vector<TKV_Path*> addMandalaLine(TPointF aStart, TPointF aEnd, bool aSnapshot, int aPalletIndex,
                                          TAlphaColor aColor, float aThickness, TStrokeDash aDash, bool aNoSelect);
    std::vector<TKV_Path*> addMandalaBezier(TPointF aStart, TPointF aCp1, TPointF aCp2, TPointF aEnd, bool aSnapshot,
                                            float aThickness, int aPalletIndex, TAlphaColor aColor, TStrokeDash aDash,
                                            bool aNoSelect);
    std::vector<TKV_Path*> addMandalaRectangle(TPointF aFirst, TPointF aSecond, bool aSnapshot, bool aNoSelect);
    std::vector<TKV_Path*> addMandalaArc(const TKV_Path& aShape, bool aSnapshot, bool aNoSelect);
    std::vector<TKV_Path*> addMandalaEllipse(const TKV_Path& aShape, bool aSnapshot, bool aNoSelect);
    void updateMandalaReplicas(TKV_Path* aShape, bool aCalcIntersections);
    std::vector<TKV_Path*> replicatePathForMandala(TKV_Path& aPath, bool aSnapshot, bool aNoSelect);
    bool mirrorMandalaItem(TKV_Path* aShape);
    void actMirrorMandalaItemExecute();
    bool mandalaToolClick(TToolKind aTool, TPointF aPoint, Qt::KeyboardModifiers aShift);
    void chkMandalaModeChange();
    void setMandalaMode(bool aOn);
    void mandalaToolChosen();
    void fitMandalaCaptions();
    void nbMandala_NumSectionsChange();
    void nbMandala_RotationChange();
    void edMandala_circle_templateChange();
    void btnSetNewMandalaCenterClick();
    void centerViewOnMandala();
    void takeMandalaOfShape(const TKV_Path& aShape);
    void chkMandala_NoIntersectionCalcChange();
    void btnMandala_ClearIntersectionsClick();
    void btnMandala_CalcIntersectionsClick();
    void drawMandalaGuides(QPainter& aCanvas);
    void drawMandalaStickyMarkers(QPainter& aCanvas, TPointF aPoint);

private:
    void finishMandalaGroup(const std::vector<TKV_Path*>& aAdded, bool aSnapshot, const char* aTag);

public:
    // ==== SVG and DXF export, SVG import (fKV_CAD_Main_exchange.cpp) ====
    TExchangeDialogs FExchangeDialogs;
    TfrmSVGExportOptions& svgExportOptionsDialog();

    void connectExchangeCommands();
    void actExportAsSVGExecute(QAction* aSender);
    int exportShapes(const QString& aFileName, bool aAsDots, bool aWithTemplates, bool aWithTextShapes,
                     bool aNoSave, TShapeExportFormat aFmt);
    void actImportSVGExecute();
    void importSVG(const QString& aFileName, bool aExplode);
    void actSetAsSnapPointExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keys that no control took reach the keyboard handler.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    // Building the window (fKV_CAD_Main_layout.cpp).
    void buildActions();
    void buildMenus();
    QMenu* buildMenu(const TMenuEntry& entry, QWidget* parent);
    void fillMenu(QMenu* menu, const std::vector<TMenuEntry>& entries);
    void buildRegions();
    QWidget* buildTopBar();
    QWidget* buildToolColumn();
    QWidget* buildDrawingArea();
    QWidget* buildSideBar();
    QWidget* buildCommandColumn();
    void buildToolPages();
    void buildStatusBar();
    void buildRunTimeControls();
    void arrangeRightPanels(bool wide);
    bool oneColumnHoldsSideBar() const;
    void applyPinSideBar(bool pinned);
    void bindToAction(QWidget* control, QAction* act);
    QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption);
    void connectBuiltCommands();
    void setMmInchText(QWidget* control, const QString& beforeReplacement);

    // Options gathered from and applied to the window's controls.
    TOptionsWindowValues gatherOptionsWindowValues() const;
    void applyOptionsWindowValues(const TOptionsWindowValues& values, const TLengthFormatSettings& settingsBefore);

    QHash<QString, QAction*> FActions;
    QList<QAction*> FActionList;
    QHash<QMenu*, QAction*> FMenuHeaders;      // sub-menus that show an action's caption
    QHash<QString, QMenu*> FMenus;
    QList<QMetaObject::Connection> FDictConnections;
    bool FWideRightLayout = false;
    bool FCreated = false;
    bool FDestroyed = false;

    // The window operations the HTTP routes call (fKV_CAD_Main_mcp.cpp).
    friend class TKorvMcpWindow;
    std::shared_ptr<TKVMCPHandOver> FMCPHandOver;
};
