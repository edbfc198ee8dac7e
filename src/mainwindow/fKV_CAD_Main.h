// The main window: owns the document and everything around it. Its methods are
// spread over the folders of the subsystems they serve and stay thin: they read
// the window's state, call the pure code of korvel_core and apply the result.
// This unit holds the window's life (start-up, close, destruction), its
// regions, menus and action list, the interface language and the options.
#pragma once

#include "catalog/uCatalogWindowState.h"
#include "catalog/uLeatherDialogs.h"
#include "controlapi/uKVMCPServer.h"
#include "editing/uCanvasTools.h"
#include "editing/uCanvasToolState.h"
#include "editing/uDrawingTools.h"
#include "editing/uEditCommands.h"
#include "editing/uEditDialogs.h"
#include "editing/uEditingState.h"
#include "editing/uMandala.h"
#include "editing/uShapePicking.h"
#include "editing/uSnapping.h"
#include "editing/uTransformCommands.h"
#include "generators/uGeneratorDialogs.h"
#include "generators/uGeneratorShapes.h"
#include "generators/UWatchBand.h"
#include "geometry/uDrawingChecks.h"
#include "geometry/uGeometryDialogs.h"
#include "geometry/uGeometryToolContext.h"
#include "geometry/uGeomTangentScene.h"
#include "geometry/uGeomTangentScene3.h"
#include "geometry/uGeometryToolState.h"
#include "io/uBackdropDialogs.h"
#include "io/uBackdropTool.h"
#include "io/uExchangeDialogs.h"
#include "io/uPrintDialogs.h"
#include "io/uShapeExport.h"
#include "mainwindow/fPaintBox.h"
#include "mainwindow/uCanvasState.h"
#include "mainwindow/uCanvasView.h"
#include "mainwindow/uKorvWidgets.h"
#include "mainwindow/uProjectDialogs.h"
#include "mainwindow/uProjectState.h"
#include "mainwindow/uServicesState.h"
#include "mainwindow/uWindowSettings.h"
#include "stitching/uBoxStitch.h"
#include "stitching/uStitchHoles.h"
#include "stitching/uStitchingDialogs.h"
#include "stitching/uStitchRoute.h"
#include "stitching/uStitchToolState.h"

#include <QHash>
#include <QList>
#include <QLockFile>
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
    TStitchToolState stitchTool;            // the interactive tools' state, one part each
    TTangentToolState tangentTool;
    TBezierHandleEditState bezierHandles;
    TMandalaState mandala;
    TDrawingClicksState drawingClicks;
    TCanvasDragState dragging;
    TToolModes toolModes;
    TTextToolState textTool;
    TMarkingToolState markingTool;
    TRulerToolState rulerTool;
    TBackdropToolState backdropTool;
    // The dialog hooks live with their subsystems; their old names here stay valid.
    using TSaveAnswer = ::TSaveAnswer;
    using TProjectDialogs = ::TProjectDialogs;
    using TEditDialogs = ::TEditDialogs;
    using TLeatherDialogs = ::TLeatherDialogs;
    using TPrintMessageKind = ::TPrintMessageKind;
    using TPrintDialogs = ::TPrintDialogs;
    using TPrinterDeleter = ::TPrinterDeleter;
    using TGeneratorDialogs = ::TGeneratorDialogs;
    using TStitchingDialogs = ::TStitchingDialogs;
    using TBackdropDialogs = ::TBackdropDialogs;
    using TGeometryDialogs = ::TGeometryDialogs;
    using TExchangeMessageKind = ::TExchangeMessageKind;
    using TExchangeDialogs = ::TExchangeDialogs;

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
    // Sets and creates the data folders; throws std::runtime_error when one
    // cannot be created, which aborts the window's creation.
    void createDataFolders();
    void updateWindowCaption(const QString& aFileName);
    void onFirstIdle();
    void fitLeftScrollBox();
    void fitChangeThreadLabel();
    void actCloseExecute();
    // SIGTERM and SIGHUP (logout, shut-down, a closed terminal) handled on the GUI thread.
    void installTerminationSignals();
    void endOnTerminationSignal(int aSignal);
    bool FEndingOnSignal = false;
    // During an end on a signal, a message for the user goes to stderr and to
    // the note the next start shows, never into a dialog: true when it went there.
    bool noteIfEndingOnSignal(const QString& aText);
    QStringList FSignalEndProblems;
    // Where a message about a per-user file goes instead of a dialog: stderr
    // and the note during an end on a signal, the status line during a save
    // made when a change was made; and a text shown before is not shown again.
    // True when it was taken care of here (no dialog).
    bool fileProblemTakenCareOf(const QString& aText);

    // Settings, irons and shops reach the disk when they change, not only at
    // close: each tick of the autosave timer writes those that differ from
    // what was last written (under the same lock and merge as at close). A
    // save that fails is tried again after a pause, and at close.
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
    // The tooltip of a control that names its key (and the text for its "%s").
    void localizeToolTip(QWidget* control);
    // Gives a control the tooltip of a table key, now and after every language switch.
    void setToolTipKey(QWidget* control, const char* key, const QString& arg = QString());
    // Breaks or shortens the captions of the window's narrow panels and of the
    // top bar's tool pages so that each shows whole in the current language.
    void fitPanelCaptions();
    void buildLanguageMenu();
    void miSelectLangClick(QAction* item);
    void actImportTranslationFileExecute();
    // The import after the file dialog: reads the file into the text table, rebuilds the Language menu; on failure
    // shows the error (unless quiet) and returns its text.
    QString importTranslationFile(const QString& fileName, bool quiet = false);

    // ---- Options -------------------------------------------------------------
    // Reads the options file; a file that cannot be read, or values in it that
    // cannot, are kept and named in one message.
    void loadOptions();
    // Writes what this copy changed in the options into the options file; false (and a message in the status line)
    // when it could not be written, the old file then stays as it was.
    bool saveOptions();
    // One message about a per-user file (FServiceHooks.ShowWarning); while the
    // window is being built it waits until the window runs (and speaks its language).
    void reportUserFileProblem(const TUserFileReport& aReport);
    void reportUserFileProblem(const QString& aText);
    // A message about a per-user file is shown once per run: true the first
    // time this text comes (a save that fails again, at the next change or at
    // close, says nothing new).
    bool firstTimeSaid(const QString& aText);
    QSet<QString> FSaidFileProblems;
    void actOpenOptionsExecute();
    // The dialog filled from the options, translated and ready to show.
    TfrmOptions* prepareOptionsDialog();
    // Takes the dialog's values, in the program's order (its OK button).
    void applyOptionsDialog(const TfrmOptions& dlg);
    void CalloutPanel1MouseEnter();

    // ---- Number boxes and units ----------------------------------------------
    void collectNumberBoxes();
    void nbLineLength1MouseEnter(TNumberBox* box);

    // ==== Project document: commands, memo, autosave, demo projects, irons ====
    // (src/mainwindow/fKV_CAD_Main_project.cpp; the pricking irons' start-up
    // and close steps in src/stitching/fKV_CAD_Main_prickingirons.cpp)

    // The document, its file and the irons are TProjectState's, the start
    // mode, clock and start-up errors TProjectRunState's.
    TProjectDialogs FProjectDialogs;
    // FClock's time, or the system's.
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
    bool openCommandLineProject();
    void unzipDemoProjects();
    void actOpenDemoProjectExecute();
    void sbCloseDemoPanelClick();

    // The toolbox's irons (FPrickingIronGroups) and the iron and blade count
    // stitching uses (FSelectedPrickingIron, FSelectedNumOfBlades).
    void selectDefaultPrickingIron();
    // Start-up: the irons file, else the built-in sets (true when they were
    // just installed); an unreadable file is moved aside and named in one message.
    bool loadPrickingIronGroupsAtStart();
    // Writes what this copy changed in the irons into the irons file as it is
    // now; false (and the reason in errorText) when it could not be written.
    bool savePrickingIronGroups(QString* errorText = nullptr);

private:
    void setupProjectCommands();
    // Reads a project into the window; false with the message in aFailure when the read failed (and, with
    // aNotAProjectFails, when the file is no project). Records left out are named in a message, or, with
    // aSkipped, handed to the caller there.
    bool readProjectInto(const QString& aFileName, QString* aFailure, bool aNotAProjectFails = false,
                         QStringList* aSkipped = nullptr);
    bool writeProjectFile(QString* aError);
    void showProjectError(const QString& aText);
    void showMemoText(const QString& aText);
    void setAllPalettesVisible();
    void placeDemoPanel();
    std::unique_ptr<QLockFile> FAutosaveLock;
    // The autosave file the document was recovered from, with its lock: kept
    // until a newer autosave of the recovered drawing is on disk (or the user
    // saved or discarded it), so that a second crash before then loses nothing.
    QString FRecoveredAutosave;
    std::unique_ptr<QLockFile> FRecoveredAutosaveLock;
    // The recovered file is replaced: deleted, its lock released.
    void releaseRecoveredAutosave();

public:
    // ==== 3-D template export (src/stl/fKV_CAD_Main_stl.cpp) ==================
    // The STL export dialog (frmSTLExportOptions), created on first use and kept to the end.
    TfrmSTLExportOptions& stlExportDialog();
    void actExportAsSTLExecute();
    void connectSTLExportCommands();

    // ---- Lookup for the other units and for tests ----------------------------
    QAction* action(const QString& name) const { return FActions.value(name); }
    const QList<QAction*>& actionList() const { return FActionList; }
    // The palette entry's style that new shapes take.
    void takeCurrentStyleFromPalette(int index);
    static void fillFontList(QComboBox* combo);

    // ==== Undo and redo, selection, groups, intersection upkeep ===============
    // (src/editing/fKV_CAD_Main_undo.cpp, fKV_CAD_Main_selection.cpp,
    // fKV_CAD_Main_groups.cpp, src/geometry/fKV_CAD_Main_intersections.cpp)

    // The history, selection and groups are TEditingState's.

    // Records one undo step; aTag names the call site and has no other effect.
    void saveUndoSnapshot(const QString& aTag);
    // The same without the repair of the stitch order that runs while the
    // simulation shows (aRepairStitchOrder false): for a step whose new holes
    // are unlinked by design, which that repair would chain.
    void saveUndoSnapshot(const QString& aTag, bool aRepairStitchOrder);
    // The same for a command that may have changed nothing: no step, and the document not marked changed, while the
    // drawing still is the current undo state. True when a step was recorded (or asked for in a group).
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
    int undoDepth() const { return editing.FUndoHistory.undoDepth(); }
    int redoDepth() const { return editing.FUndoHistory.redoDepth(); }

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
    // Clear All: asks, then performClearAll.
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

    // Connects the commands of this block to their actions.
    void connectEditingCommands();
    // Tools in the middle of something (tangent scenes, a started stitch, a drag, a Bezier handle) let go of shapes
    // that are gone and rebuild from the document as it is now.
    void refitToolsToDocument();

private:
    void applyUndoOptions();
    void afterDocumentRestored();
    void endTextEditOfRemovedShape();
    void letGoOfShapes(const std::vector<TKV_Path*>& aShapes);
    bool isBackdropToolActive() const;

public:
    // ==== Editing commands: copy and paste, layers, drawing order and
    //      conversions, exact sizes, rotate, scale, flip and align
    //      (src/editing/fKV_CAD_Main_clipboard.cpp, _layers.cpp,
    //      _editcommands.cpp, _shapesize.cpp, _transform.cpp) ==================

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
    // One undo step when the layers' visibility differs from aBefore (layerVisibilities).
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

    // Connects the commands of this block to their actions and controls.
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
    // Pricking irons: FPrickingIronGroups is TProjectState's, FSelectedPrickingIron TProjectRunState's.
    int FSelectedNumOfBlades = 0;

    // Backdrops: FBackdrops is TProjectState's.
    float FBackdropAlpha = 0.8f;

    // ==== Canvas: document, view transform, painting, grid, rulers, palette
    //      panel and view navigation (fKV_CAD_Main_canvas.cpp, _grid.cpp,
    //      _rulers.cpp, _palette.cpp, _navigation.cpp) ========================

    // View transform: the view of FScale and FOffset; screenToReal is the
    // inverse, snapped on request.
    TCanvasView canvasView() const { return {canvas.FScale, canvas.FOffset}; }
    TPointF realToScreen(TPointF aPoint) const { return canvasView().realToScreen(aPoint); }
    TPointF realXYToScreen(float aX, float aY) const { return canvasView().realXYToScreen(aX, aY); }
    TRectF realRectToScreen(const TRectF& aRect) const { return canvasView().realRectToScreen(aRect); }
    void pathDataToScreen(TKV_Path& aShape, TPointF aOffset) const { canvasView().pathDataToScreen(aShape, aOffset); }
    TPointF screenToReal(TPointF aScreenPt, bool aSnap) const;
    TPointF screenXYToReal(bool aSnap, float x, float y) const { return screenToReal({x, y}, aSnap); }
    TRectF getVisibleRealRect() const;
    // Asks the canvas (unless aRulersOnly) and both rulers to repaint.
    void repaintCanvas(bool aRulersOnly = false);

    // Painting.
    void applyThemeColors(bool aBlack);
    void applyStrokeDefs();
    float getLayerOpacity(const TKV_Path& aShape) const;
    // The canvas's paint handler: paints the whole view onto the painter,
    // whose device gives the canvas size. Never throws.
    void pboxPaint(QPainter& aCanvas);
    // The state the painting reads, gathered from the window for a canvas of w × h.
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
    TDrawPallet* getSelectedPalette() const { return ::getSelectedPalette(newShapeStyle.FPalletList); }
    int getCurrentPaletteIndex() const { return paletteIndexOf(newShapeStyle.FPalletList, getSelectedPalette()); }
    // The style new shapes take: the chosen palette entry with the current colour, width and dash.
    TShapeStyle currentShapeStyle() const {
        return {getCurrentPaletteIndex(), newShapeStyle.FCurrentColor, newShapeStyle.FCurrentThickness, newShapeStyle.FCurrentDash};
    }
    void setAllPalettesVisible(bool aVisible);
    TDrawPallet* getPaletteOfShape(const TKV_Path& aShape) const { return ::getPaletteOfShape(newShapeStyle.FPalletList, aShape); }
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

    // Wires the canvas, the rulers and the view commands to their handlers.
    void connectCanvasHandlers();

    // View navigation.
    void pboxMouseWheel(Qt::KeyboardModifiers aShift, int aWheelDelta, bool& aHandled);
    void pboxGesture(const TCanvasGesture& aEventInfo, bool& aHandled);
    bool macTrackpadScroll(float aDeltaX, float aDeltaY);
    void macTrackpadMagnify(float aMagnification);
    bool isCursorOverPBox() const;
    void invalidateWorkspaceForGesture();
    void actResetViewExecute();
    // The Leather panel says so when the catalog holds no leather.
    void showLeatherCatalogNotice();
    // The status line shows the selection after a key or the wheel turned or scaled it.
    void showTransformedSelectionInfo(const std::vector<TKV_Path*>& aShapes);
    // The status line's hint of what to click next with the chosen tool.
    void showToolHint();
    // The canvas changed its size: a drawing wholly in view stays in view.
    void pboxResize();
    void changeStrokeWidthByWheel(float aDelta);

    // The view, its switches and the paint caches are TCanvasViewState's and
    // TCanvasPaintCache's.

    // ==== Leather catalog, leather panel and simulator, catalog exchange, parts
    //      repository (src/catalog/fKV_CAD_Main_leather.cpp, _leathersim.cpp,
    //      _repository.cpp). The catalog and repository types are named by
    //      elaborated specifiers so this header needs none of their units. ====

    TLeatherDialogs FLeatherDialogs;

    // The catalog, the repository and the list's leathers are TCatalogState's.

    // Start-up (FormCreate steps 20 and 23), close and destruction.
    void setupLeatherCatalog();
    void setupPartsRepository();
    void saveLeatherCatalogAndRepository();
    void freeLeatherCatalogAndRepository();
    void connectLeatherCommands();

    // The catalog's files.
    void loadCatalogShops();
    // False (the reason in errorText) when some shop file could not be written.
    bool saveCatalogShops(QString* errorText = nullptr);
    // One message per catalog or repository file that could not be read and
    // was moved aside (during start-up they wait until the window runs).
    void reportUnreadableFiles(const std::vector<struct TUnreadableFile>& aFiles);
    void releaseUnusedLeatherImages(const class TKV_CatalogGroup* aKeptBrand);

    // The leather panel.
    void buildLeatherPanel();
    class TKV_CatalogShop* selectedLeatherShop() const;
    // The catalog exchange files' filter of the file dialogs, in the interface language.
    QString catalogFileFilter() const;
    class TKV_CatalogGroup* selectedLeatherBrand() const;
    class TKV_Catalog* selectedLeatherItem() const;
    // Fills the shop list from the catalog and selects the entry (clamped; -1: none).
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
    // The five scale commands, told apart by the action.
    void actSim_ZoomIn1pctExecute(QAction* aSender);
    void sbLeatherSimulatorClick();
    void chkFillOnChange();
    void chkSimulatorOnChange();
    // The canvas painter's hook for every free path.
    void fillShapeWithLeather(TCanvasPainter& aPainter, QPainter& aCanvas, TKV_Path& aShape,
                              const QPainterPath& aOutline);

    // Catalog exchange files.
    void actExportCatalogExecute();
    void actImportCatalogExecute();
    // Imports one shop from exchange text (main thread only); true when imported.
    bool importShopCatalog(const QString& aText, const TGUID* aDownloadedFor = nullptr);

    // The parts repository.
    void btnOpenRepositoryClick();
    // Places a copy of the part (Add: position (-1, -1), the box's top-left at
    // the drawing point under screen point (50, 50)); one undo step.
    TKV_Path* addPartToCanvas(TKV_Path* aPart, TPointF aPosition, TPointF aDirection);
    // For the dot and distance-marking tools: places the repository window's chosen part at the drawing point and
    // returns true; false otherwise (the tool then makes its own mark).
    bool placeRepositoryPartAt(TPointF aPoint, TPointF aDirection);
    void miToPartsClick();
    void actImportRepositoryExecute();
    void saveRepositoryItem(TKV_Path* aPart);

    // ==== Printing: the print and PDF commands, the print job, print areas on
    //      the canvas and the stretch-compensation dialog
    //      (src/io/fKV_CAD_Main_print.cpp) ====================================

    // The printer and the run in progress are TPrintState's.
    TPrintDialogs FPrintDialogs;

    // FormCreate's step: printer, preview, timer, canvas hooks and commands.
    void setupPrinting();
    void actPrintExecute();
    void actExportAsPDFExecute();
    void timerPrintTimer();
    // The preview (unless aShowPreview is false: the PDF export) and the page loop.
    void printPages(bool aShowPreview);
    bool ensurePrinterAvailable();
    TPointF getPrintScaleFactor();
    TRectF getPrintPageRect(int aPageIndex) const;
    void drawPageOverlapMarks(QPainter& aCanvas, int aPageIndex);
    void actShowHidePrintAreasExecute();
    // The preview's check boxes as the canvas painter reads them.
    void gatherPrintPreviewState(TCanvasPaintState& aState) const;
    // Paints the whole document at a view for paper or the preview's picture.
    void paintDocumentForPrint(QPainter& aCanvas, const TCanvasView& aView, float aLineFactor);
    // The stretch-compensation dialog for a strip of the developed length
    // (mm): the factor chosen, or none when cancelled.
    std::optional<float> askStretchCompensation(float aDevelopedLength);

    // The printer, made on first use.
    QPrinter& activePrinter();

private:
    void showPrintMessage(TPrintMessageKind aKind, const QString& aKey);
    QString suggestedPdfFileName() const;

public:
    // ==== Pattern generators and simulators (src/generators/fKV_CAD_Main_generators.cpp) ====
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
    // Replaces the arc by a golden spiral of ten quarter arcs; nothing for another shape.
    void drawGoldenSpiral(TKV_Path* aArc);
    void actDesignHelper_GoldenRatioExecute();
    void actDesignHelper_WhiteSilverRatioExecute();
    // Both ratio guides: ask the size, place the guide near the view's corner, one undo step.
    using TRatioGuideMaker = std::unique_ptr<TKV_Path> (*)(double, TPointF, TPointF, const TGeneratorStyle&, int);
    void addRatioGuide(const QString& aCaptionKey, const QString& aBodyKey, TRatioGuideMaker aMaker,
                       const QString& aUndoTag);
    void actDyeSimulatorExecute();
    void actLetterStampSimulatorExecute();
    // The style new shapes take now: the selected palette entry's index, the
    // current colour, thickness and dash.
    TGeneratorStyle currentGeneratorStyle() const;
    // The style of palette entry `index` for the current background.
    TGeneratorStyle paletteGeneratorStyle(int index) const;
    // Appends a new shape on the active layer with its intersections; returns it.
    TKV_Path* addGeneratedShape(std::unique_ptr<TKV_Path> aShape);

private:
    int execGeneratorDialog(QDialog& aDialog);

public:
    // ==== Services: update check, web pages, documents and licence, about box,
    //      second window, input methods, debounce, font list
    //      (fKV_CAD_Main_services.cpp, fKV_CAD_Main_updates.cpp) ===============

    // The hooks, addresses and limits are TServiceSettings', the run's state TServiceRunState's.
    bool startDeclined() const { return servicesRun.FStartDeclined; }

    // Update check (timer handler, queued main-thread work, the first-run question).
    void timerCheckUpdateTimer();
    void showNewVersionDialog(const QString& aVersion, const QString& aNotice);
    void rearmUpdateTimer();
    void askLeatherImageDownload();
    // The catalog notice after a check; Yes starts the download of the pending catalogs.
    void showCatalogUpdateNotice();
    void downloadPendingCatalogUpdates();
    // importShopCatalog of a download for the shop its line named, with its
    // message; false when the text was no catalog of that shop.
    bool importShopCatalogText(const QString& aText, const TGUID& aShop);
    // Whether an update check or a download is still running.
    bool isBackgroundWorkRunning() const;
    bool isUpdateCheckRunning() const { return FUpdateCheckRunning; }
    // Ends the background work: its queued work is dropped, its downloads
    // aborted, and the threads are waited for. Called first by FormDestroy.
    void stopBackgroundWork();
    // An HTTP(S) GET within the limits, on the calling (worker) thread; raises on a refused address, a transport
    // error, a status other than 200, a body over the limit, a time-out or when *aCancelled becomes true.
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
    // Licence agreement and release notes at an interactive start; false when
    // the user declined the agreement.
    bool showStartupDocuments(const QString& aLangID);
    void chkPinSideBarEnter();
    // The side bar's two panels fade in over 0.2 s.
    void fadeInSideBar();

    // Second window, input methods, debounce, diagnostics.
    void actOpenNewWindowExecute();
    void disableKanjiInput(bool aForce);
    void enableKanjiInput();
    // True when the same key came less than aMs ago (the caller ignores it);
    // every call restarts the interval.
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
    // ==== Canvas input and tools: mouse, snapping and picking, keyboard, drags,
    //      rubber band and chains, tool buttons and dispatch, drawing tools
    //      (src/editing/fKV_CAD_Main_mouse.cpp, _snapping.cpp, _keyboard.cpp,
    //      _dragging.cpp, _rangeselect.cpp, _tools.cpp, _drawing.cpp) and the
    //      canvas overlays (src/mainwindow/fKV_CAD_Main_overlays.cpp) ==========

    // The canvas input's state is in the base parts TCanvasDragState (press,
    // drags, sticky point), TDrawingClicksState (clicked and snap points) and
    // TToolModes. The last tool chosen other than the select tool (Escape returns to it).
    QToolButton* FLastUsedTool = nullptr;

    // Mouse (the canvas's handlers; the HTTP click route replays down and up).
    void pboxMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, float X, float Y);
    void pboxMouseMove(Qt::KeyboardModifiers Shift, float X, float Y);
    void pboxMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, float X, float Y);
    void pboxDblClick();
    bool isClickNotDrag(float X, float Y) const;
    void updateStatusPosition(float X, float Y);
    void resetFocusIfFocused(QWidget* aControl);
    // The point a tool takes at a release: the sticky point, else the plain point.
    TPointF toolPoint(float X, float Y) const;
    // Drops drags and references into shapes that a replaced document no longer holds.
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
    // Moves the selection in place (same shapes, ids and links; mandala copies follow) with its records; false when
    // nothing is selected or the distance is zero. No undo snapshot: the callers take theirs.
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
    // Presses a tool's button (when it is enabled) and sets the tool up.
    void chooseTool(TToolKind aTool, QToolButton* aSender);
    // Shows the tool's page of the top bar, when it has one.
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
    // The shift that makes the lone dragged circle touch a line; none when none is near.
    std::optional<TPointF> snapCircleTangentToLine(const TKV_Path& aCircle) const;
    void nbLineLength1KeyDown(TNumberBox* aBox);

    // Overlays of the paint handler, in its order.
    // Step 12; the intersection markers only when not already in the shapes' kept picture.
    void drawOverlayMarkers(QPainter& aCanvas, bool aWithIntersections);
    void drawOverlayToolState(QPainter& aCanvas);
    void drawOverlayHints(QPainter& aCanvas, float w);
    void drawOverlayBanners(QPainter& aCanvas);
    void drawOverlayCursor(QPainter& aCanvas);

    // Wires the canvas's mouse and keys, the tool buttons and the tools' boxes.
    void connectToolHandlers();

private:
    void addToolShape(std::unique_ptr<TKV_Path> aShape, bool aSelect, bool aIntersections);
    void applyEscapeLadder();
    void runKeyCommand(const TKeyCommand& aCommand, Qt::KeyboardModifiers aShift);
    bool isCtrlHeld() const { return dragging.FLastShiftState.testFlag(Qt::ControlModifier); }

public:
    // ==== Tangent tool: the two- and three-primitive scenes, the floating
    //      tangent panel and the shapes made from a result
    //      (src/geometry/fKV_CAD_Main_tangent.cpp) ==============================
    // The scenes are TTangentToolState's, the panel's controls TKorvWidgets'.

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
    // True when a scene took the move (the canvas then repaints).
    bool tangentSceneMouseMove(float X, float Y);
    void paintTangentScenes(QPainter& aCanvas);
    // Escape: frees the scene and switches the tool off; false without a scene.
    bool closeTangentSceneByEscape();
    // Builds the panel's controls and wires the panel, the box and the action.
    void connectTangentTool();

    // ==== Local HTTP control interface (src/controlapi/fKV_CAD_Main_mcp.cpp) ====

    // The running server; none while the interface is off or could not start.
    std::unique_ptr<TKVMCPServer> FMCPServer;
    // Creates and starts the server on 127.0.0.1 at aPort (0: a port the system chooses) with mcpDispatch as handler.
    // False, leaving no server, when it cannot start; nothing is shown.
    bool startMcpServer(int aPort);
    // Refuses new requests, answers those waiting for the GUI thread with an
    // error, then stops and frees the server.
    void stopMcpServer();
    // The port listened on, 0 without a server.
    int mcpServerPort() const;
    // Requests handed over to the GUI thread and not yet run (diagnostics, tests).
    int mcpWaitingRequests() const;
    // The server's handler, run on its connection threads: hands the request
    // to the GUI thread, waits, and returns the reply.
    std::string mcpDispatch(const std::string& AMethod, const std::string& APath, const std::string& ABody,
                            int& AStatusCode, std::string& AContentType);
    // One request on the GUI thread: refused while a dialog is open when it
    // would change the document, else run by the dispatcher.
    std::string routeMcpRequest(const std::string& AMethod, const std::string& APath, const std::string& ABody,
                                int& AStatusCode);

    // ==== Stitching and threads: the stitch tool and its placements, the
    //      stitching commands, the stitch simulator, the thread list, the
    //      change-thread command with its picker, the pricking-iron tree and
    //      toolbox (src/stitching/fKV_CAD_Main_stitching.cpp, _stitchtool.cpp,
    //      _simulator.cpp, _threads.cpp, _prickingirons.cpp) ==================

    // FormCreate: the controls the design lacks, before the iron tree is filled.
    void buildStitchingControls();
    // FormCreate, at the end: handlers and actions of the stitching commands,
    // all on FStitchingEvents (freed first at FormDestroy).
    void connectStitchingCommands();

    TStitchingDialogs FStitchingDialogs;

    // -- The stitch tool (its state: TStitchToolState) --
    // The canvas's mouse dispatch hands every move and release to the tool while it is active.
    void stitchToolMouseMove(TPointF aScreenPt, bool aStickyExists, TPointF aStickyPoint, bool aShift);
    void stitchToolMouseUp(TPointF aScreenPt, bool aStickyExists, TPointF aStickyPoint, bool aShift);
    // Tool chosen or stitch abandoned: count 0, no reach crossings.
    void resetStitchTool();
    // Escape on the canvas: ends the click-linking mode and a started stitch.
    void stitchToolEscape();
    void layStitchingHoles(float aScreenX, float aScreenY);
    bool stitchToolStep(float aPitch, QPainter* aCanvas, TPointF aScreenPt, TPointF aRealPt);
    bool isReachCrossingPoint(TPointF aPoint) const;
    void stitchBetweenPoints(TPointF aStart, TPointF aEnd);
    // A loop click's work on the loop through aShape (a circle or ellipse on its own); false when the shape is in no
    // loop or nothing could be placed.
    bool stitchLoopOfShape(TKV_Path& aShape);
    void updateIronReach();

    // -- Placements and their settings --
    TStitchSettings currentStitchSettings() const;
    TStitchContext currentStitchContext() const;
    // The holes of a placement into the document, FLastStitch and
    // FSkippedStartStitch after it; the shapes added, in order.
    std::vector<TKV_Path*> applyStitchPlacement(THolePlacement& aPlacement);
    // "endlessloop" and the refusals of a placement.
    void showStitchPlacementError(const THolePlacement& aPlacement);
    void placeHolesAlongRoute(TRouteStitchRequest& aRequest);
    // Lays holes round a loop; false when nothing could be placed. aChanged, when given, tells whether the document
    // changed (every position may already hold a hole). Undo and labels are the caller's.
    bool placeHolesAlongChain(const std::vector<TKV_Path*>& aChain, TPointF aStart, int& aCount, float& aPitch,
                              bool* aChanged = nullptr);
    // The corner placements on an ordered chain (the HTTP along-path route);
    // the number of positions. Undo is the caller's.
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
    // A mouse-up while the click-linking mode is on; true when it linked a hole.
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
    // Opens a shop page in the browser (FServiceHooks.OpenUrl) when it is an
    // http or https address with a host.
    bool openThreadSiteUrl(const QString& aUrl);

    // -- Changing the thread --
    bool FThreadDialogOpen = false;
    void actChangeThreadColorExecute();
    void setHideStrokeLinesChecked(bool aChecked);

    // -- Pricking irons --
    void fillPrickingIronTree(QTreeWidget* aTree);
    void ClickedPrickingIron(QTreeWidgetItem* aItem);
    void chkInvertedChange();
    // The irons' names and the tree in a language (the language switch).
    void localizePrickingIronTree(const QString& aLangID);
    void actChangeStitchingHoleShapeExecute();
    void rebuildAllStitchingHoles();

    // -- Box stitch --
    void actBoxStitchExecute();
    void actExtractAsBoxStitchLineExecute();

    // ==== Backdrops: trace pictures under the drawing, the backdrop tool and
    //      its tab, the PDF page route (src/io/fKV_CAD_Main_backdrops.cpp;
    //      the geometry and painting are uBackdropTool's, PDF pages
    //      uPdfBackdrops' and fPDFViewer's). FBackdrops is TProjectState's,
    //      FBackdropAlpha with the shared state. =============================

    TBackdropDialogs FBackdropDialogs;

    // FormCreate: the tab's handlers, the commands and the tool button.
    void setupBackdrops();
    void actAddBackdropExecute();
    // A backdrop from a picture file (a ".pdf" goes through the PDF pages),
    // appended and chosen; none (and a message) when nothing was made.
    TBackdrop* addBackdropFromFile(const QString& aProjectFileName, const QString& aFileName);
    // The picked pages of a PDF file appended and chosen; the last, or none.
    TBackdrop* addBackdropsFromPdf(const QString& aFileName);
    // The picker and the rendering without touching the list: the picked
    // pages placed right of aRightmostEdge (the project reader's route).
    TBackdropList makeBackdropsFromPdf(const QString& aFileName, float aRightmostEdge);
    // Appends a backdrop with its combo entry and chooses it.
    TBackdrop* appendBackdrop(std::unique_ptr<TBackdrop> aBackdrop);
    void cmbBackdropChange();
    void applyBackdropBoxes();
    void readBackdropBoxes();
    void showBackdropValues(TBackdrop* aBackdrop);
    // The boxes rewritten from the chosen backdrop (after a change of unit),
    // so that what they show is what the next edit compares with.
    void refreshBackdropBoxes();
    void tbOpacityChange();
    void chkOpacityChange();
    void actShowHideTracingsExecute();
    void btnDeleteBackdropClick();
    void clearBackdrops();
    // Opacity 0.8, the slider at 80 and the pictures shown (new document, load).
    void resetBackdropDisplay();
    void deselectAllBackdrops();
    float getRightmostBackdropEdge() const { return ::getRightmostBackdropEdge(project.FBackdrops); }
    TBackdrop* findBackdropAt(TPointF aPoint) const;
    // The chosen backdrop while the backdrop tool is down, else none.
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
    // The tool switch: drags and hover end with another tool; the chosen
    // backdrop is marked selected with this one.
    void backdropToolChosen(bool aBackdropTool);
    // Undo or redo of the chosen backdrop's placement while the tool is down;
    // false when the tool is not down (the document's history takes it).
    bool backdropUndoRedo(bool aRedo);
    // A pending typed placement goes into its backdrop's undo list.
    void flushPendingBackdropSnapshot();
    // ==== Text tool, dimension lines, centre lines and distance marking, the
    //      ruler tool and its route drawing (src/editing/fKV_CAD_Main_texttool.cpp,
    //      _dimension.cpp, _marking.cpp, _ruler.cpp) ===========================

    // Text tool (its state: TTextToolState). FEditingText (the text being
    // edited) is TEditingState's.
    void startNewText();
    // Ends editing: a new text that never got text is dropped, a "TEXT" keeps its text in the box, which loses the
    // focus. The shape stays the edited one; cancelTextEditing forgets it.
    void finishTextEditing();
    void cancelTextEditing(bool aFreeShape);
    float getSignedTextRadius() const;
    TPointF measureTextSize(const QString& aText, const QString& aFontFamily, float aFontSize) const;
    // A text shape the click selected opens for editing; one it deselected ends it.
    void openTextForEditing(TKV_Path* aShape);
    void edTextChange();
    void edTextEnter();
    void edTextExit();
    void edTextKeyDown(int aKey);
    void edTextKeyUp(int aKey, Qt::KeyboardModifiers aShift);
    void btnCancelTextEditingClick();
    void nbFontSizeChange();
    void nbFontSizeClick(TNumberBox* aSender);

    // Dimension lines (the marking tools' state: TMarkingToolState).
    bool dimensionToolClick(TPointF aPoint);
    // With a canvas: the preview for the mouse point aPoint; without: the
    // pieces from Clicked_Points are added to the document.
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

    // Ruler (its state: TRulerToolState).
    void actShowHideScaleExecute();
    void fixRulerStart();
    void drawRulerTool(QPainter& aCanvas);
    void drawJointPath(QPainter& aCanvas, const TVertexNetwork& aGraph, const TRouteVertex* aVertex);
    void drawTicksAlongShape(QPainter& aCanvas, const TKV_Path& aShape, float aHalfLength, float aSpacing);
    void drawTickAt(QPainter& aCanvas, const TKV_Path& aShape, TPointF aPoint, float aHalfLength);

    // Wires the four tools' tabs and enables their buttons and commands.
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
    // ==== Geometry operations on the canvas: the drawing-check warnings with
    //      their markers, hover and fixes, regularising, trim-to-close, and the
    //      offset, trim and notch, split, bevel and symmetry-mirror tools
    //      (src/geometry/fKV_CAD_Main_lint.cpp,
    //      src/geometry/fKV_CAD_Main_geometry.cpp) ============================

    TGeometryDialogs FGeometryDialogs;
    // The drawing point of the last right click on the canvas (the off-axis
    // fix moves the line's end nearer to it).
    TPointF FLastRightClickRealPos{0.0f, 0.0f};
    // FormCreate, at the end: the notch angle box, the tool buttons and
    // commands of this block, on FGeometryEvents (freed first at FormDestroy).
    void connectGeometryCommands();

    // -- Drawing checks --
    void calcLintWarnings();
    // aDocumentIsCurrentState: the document is exactly the last undo entry
    // (right after a snapshot, undo or redo), whose warnings the history keeps.
    void refreshLintWarnings(bool aDocumentIsCurrentState = false);
    void updateLintAnimTimer();
    void onLintAnimTimer();
    QString lintHintText(TLintKind aKind) const;
    void updateLintHover(float aX, float aY);
    void onShowLintWarningsClick();
    bool shapeHasIssues(const TKV_Path* aShape) const;
    // The shape menu over aShape: the fix and trim-to-close items follow it.
    void prepareShapeMenu(TKV_Path* aShape);

    // -- Fixes --
    void actResolveIssuesExecute();
    void actResolveAllExecute();
    void resolveIssuesOfClickedShape();
    // True when anything changed (one undo step then).
    bool resolveShapeIssues(TKV_Path* aShape);
    int regularizeAllShapes();
    void onTrimToCloseClick();
    bool trimToClose(TKV_Path* aShape);

    // -- Tools and commands --
    // The document, view and layer as the geometry tools see them.
    TGeometryToolContext geometryToolContext();
    // Preview (with a canvas) or commit of the offset tool.
    void offsetTool(QPainter* aCanvas, bool aPreview);
    int snapArcAndBezierEndsToLines();
    bool trimAtPoint(TPointF aPoint);
    // Preview (with a canvas), base point or commit of the notch.
    bool makeNotch(QPainter* aCanvas, TPointF aPoint);
    void chkTrim_NotchModeChange();
    bool splitToolClick(float aX, float aY);
    bool splitShapeAtPoint(TKV_Path* aShape, TPointF aPoint);
    bool roundCornersOfSelectedLines();
    // The corner of two crossing lines rounded (one undo step); the arc.
    TKV_Path* roundCorner(TKV_Path* aLine1, TKV_Path* aLine2, TPointF aCorner, float aRadius);
    void mirrorSymmetryTargets(TKV_Path* aAxis);
    bool mirrorShapes(const std::vector<TKV_Path*>& aShapes, TKV_Path* aAxis);
    // The canvas's release with the trimming tool: notch or trim at the point.
    bool trimmingToolClick(TPointF aPoint);

private:
    // Shows the outcome's messages, repaints and takes its undo step.
    void applyToolOutcome(const TToolOutcome& aOutcome, const QString& aTag);
    // After a command that may free shapes: what the window keeps of a shape
    // that is gone is dropped.
    void forgetRemovedShapes();
    void showGeometryMessage(const QString& aKey);

public:
    // ==== Bezier handle tools and chain smoothing (src/geometry/fKV_CAD_Main_bezier.cpp) ====
    // Binds the handle menu's and the smoothing commands and builds the handle menu.
    void connectBezierCommands();
    // The neighbour whose handle faces the edited one at its anchor.
    TBezierEditingInfo setOpponentControlPoint(const TBezierEditingInfo& aInfo, bool aAllowLine) const;
    // Moves one handle; outside a mandala the handle edit ends. No snapshot.
    void setBezierControlPoint(const TBezierEditingInfo& aInfo, TPointF aPoint);
    // A dragged handle held on its own line (Shift).
    TPointF projectOntoHandleLine(const TBezierEditingInfo& aInfo, TPointF aPoint) const;
    // Shift+Ctrl: the neighbour's handle mirrors the mouse point through the anchor.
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
    // The connected pieces around a shape, in path order.
    std::vector<TKV_Path*> collectSmoothingChain(TKV_Path* aShape) const;
    // Paints a "BEZIER" with its live handle or end drag, its handles when
    // selected or forced, the mirrored neighbour's preview and its offset support.
    void drawBezierShape(TCanvasPainter& aPainter, QPainter& aCanvas, TKV_Path& aShape, bool aForceHandles);
    // A right click on a handle: the handle becomes the edit and its menu pops up. False without a handle.
    bool popupBezierHandleMenu(float X, float Y);
    // ==== Mandala mode: the mandala tab, the mode and its tool, making and
    //      keeping mandala groups, mirroring within a section, guides
    //      (src/editing/fKV_CAD_Main_mandala.cpp) ============================

    void buildMandalaPanel();
    void connectMandalaCommands();
    // The section box rounded, the rotation box in degrees.
    int mandalaNumSections() const;
    float mandalaRotation() const;
    TMandalaContext mandalaContext();
    // The mandala routines the geometry tools call.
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
    // One copy of the free path per section (the path stays the caller's).
    std::vector<TKV_Path*> replicatePathForMandala(TKV_Path& aPath, bool aSnapshot, bool aNoSelect);
    bool mirrorMandalaItem(TKV_Path* aShape);
    void actMirrorMandalaItemExecute();
    // A click of a drawing tool in mandala mode; false when the tool's own routine takes it.
    bool mandalaToolClick(TToolKind aTool, TPointF aPoint, Qt::KeyboardModifiers aShift);
    void chkMandalaModeChange();
    void setMandalaMode(bool aOn);
    void mandalaToolChosen();
    // The tab's captions fitted to its width (after a change of language too).
    void fitMandalaCaptions();
    void nbMandala_NumSectionsChange();
    void nbMandala_RotationChange();
    void edMandala_circle_templateChange();
    void btnSetNewMandalaCenterClick();
    void centerViewOnMandala();
    // A clicked member's mandala becomes the one new shapes join.
    void takeMandalaOfShape(const TKV_Path& aShape);
    void chkMandala_NoIntersectionCalcChange();
    void btnMandala_ClearIntersectionsClick();
    void btnMandala_CalcIntersectionsClick();
    void drawMandalaGuides(QPainter& aCanvas);
    void drawMandalaStickyMarkers(QPainter& aCanvas, TPointF aPoint);

private:
    void finishMandalaGroup(const std::vector<TKV_Path*>& aAdded, bool aSnapshot, const char* aTag);

public:
    // ==== SVG and DXF export, SVG import (src/io/fKV_CAD_Main_exchange.cpp) ====
    TExchangeDialogs FExchangeDialogs;
    // The options dialog (frmSVGExportOptions), made on first use and kept.
    TfrmSVGExportOptions& svgExportOptionsDialog();

    // FormCreate's step: the dialogs' defaults and the four commands.
    void connectExchangeCommands();
    // SVG for actExportAsSVG, DXF for any other sender.
    void actExportAsSVGExecute(QAction* aSender);
    // Exports with the dialog's other choices; the number of shapes written.
    // File errors propagate as std::runtime_error.
    int exportShapes(const QString& aFileName, bool aAsDots, bool aWithTemplates, bool aWithTextShapes,
                     bool aNoSave, TShapeExportFormat aFmt);
    void actImportSVGExecute();
    void importSVG(const QString& aFileName, bool aExplode);
    // Runs the rotation-centre command: the point also serves as the snap point.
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
    // Whether the window is tall enough for the side bar and the command buttons in one column.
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
