// The main window's controls: every widget, layout, action, menu, timer and
// dialog the window builds or makes on first use, grouped by the panel they sit
// on. Plain pointers, owned by Qt's parent chain (dialogs by the window); the
// window holds them as `ui`.
#pragma once

#include "settings/UKV_Pallet.h"

#include <array>

class QAction;
class QActionGroup;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class TElidedLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QVBoxLayout;
class QWidget;
class TExpander;
class TNumberBox;
class TPaintBox;
class TTerminationSignals;
class TfrmAbout;
class TfrmBoxJoint;
class TfrmCatalogGroup;
class TfrmCatalogItem;
class TfrmCatalogShop;
class TfrmChangeShapeSize;
class TfrmDiceCup;
class TfrmDyeSimulator;
class TfrmEditPallet;
class TfrmFontList;
class TfrmJigsaw;
class TfrmLengthAdjustDialog;
class TfrmLetterStampSimulator;
class TfrmMoveOrCopy;
class TfrmOptions;
class TfrmPDFViewer;
class TfrmPreview;
class TfrmRepository;
class TfrmSTLExportOptions;
class TfrmSVGExportOptions;
class TfrmWatchWizard;

struct TKorvWidgets {
    // ---- Menus -------------------------------------------------------------
    QMenuBar* MainMenu1 = nullptr;
    QMenu* miFile = nullptr;
    QMenu* miEdit = nullptr;
    QMenu* miView = nullptr;
    QMenu* miTools = nullptr;
    QMenu* miLayer = nullptr;
    QMenu* miHelp = nullptr;
    QMenu* miLanguage = nullptr;
    QAction* miSplitter = nullptr;
    QAction* miBecomeATranslator = nullptr;
    QAction* miImportTranslationFile = nullptr;
    QActionGroup* FBackgroundGroup = nullptr;
    // Pop-up menus: the selection's, the layer list's, the line palette's, a
    // Bezier handle's, the thread shops'.
    QMenu* pmForSelectedItems = nullptr;
    QMenu* pmnLayerList = nullptr;
    QMenu* pmLinePalette = nullptr;
    QMenu* pmForBezierControlPoints = nullptr;
    QMenu* FThreadSiteMenu = nullptr;
    // Built at start in addition to the design.
    QAction* FMiResolveIssues = nullptr;
    QAction* FMiResolveAll = nullptr;
    QAction* FMiTrimToClose = nullptr;
    QAction* FMiChangeThread = nullptr;
    QAction* FMiShowLintWarnings = nullptr;

    // ---- Window layouts -----------------------------------------------------
    QBoxLayout* FBodyLayout = nullptr;        // tool column, drawing area, right-hand panels
    QVBoxLayout* FRightLayout = nullptr;      // inside pnlRight
    QVBoxLayout* FRightBaseLayout = nullptr;  // inside pnlRightBase

    // ---- Top bar and its tool-option pages ----------------------------------
    QFrame* pnlTopBar = nullptr;
    QWidget* pnlLogo = nullptr;
    QStackedWidget* tabConTop = nullptr;
    QWidget* tabTop_Home = nullptr;
    QToolButton* btnUndo = nullptr;
    QToolButton* BtnRedo = nullptr;
    QToolButton* btnLineSymmetry = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnResetView = nullptr;
    QCheckBox* chkTangentCircleMode = nullptr;
    QRadioButton* rbArc_3_points = nullptr;
    QComboBox* cmbFontNames = nullptr;
    QLineEdit* edText = nullptr;
    QRadioButton* rbFixedPitch = nullptr;
    QRadioButton* rbAutoPitchAdjust = nullptr;
    QComboBox* cmbCornerMode = nullptr;
    QLabel* lblCornerAngle = nullptr;
    TNumberBox* nbCornerAngle = nullptr;
    QCheckBox* chkShowStitchPattern = nullptr;
    QComboBox* cmbDim_Pallet = nullptr;
    TNumberBox* nbDim_Gap1 = nullptr;
    TNumberBox* nbDMS_FontSize = nullptr;
    TNumberBox* nbDMS_Precision = nullptr;
    TNumberBox* nbFontSize = nullptr;
    // The length boxes, in the order they are registered.
    TNumberBox* nbOffsetDist1 = nullptr;
    TNumberBox* nbLineLength1 = nullptr;
    TNumberBox* nbEllipseXlen1 = nullptr;
    TNumberBox* nbEllipseYlen1 = nullptr;
    TNumberBox* nbBackdropX1 = nullptr;
    TNumberBox* nbBackdropY1 = nullptr;
    TNumberBox* nbCenterLineLength1 = nullptr;
    TNumberBox* nbRectWidth1 = nullptr;
    TNumberBox* nbRectHeight1 = nullptr;
    TNumberBox* nbMarkingDistance1 = nullptr;
    TNumberBox* nbFixedPitchLen1 = nullptr;
    TNumberBox* nbMarkLen1 = nullptr;
    TNumberBox* nbTextRadius1 = nullptr;
    TNumberBox* nbNotchDepth1 = nullptr;
    TNumberBox* nbRforArc1 = nullptr;
    TNumberBox* nbR = nullptr;
    // The geometry tools' notch angle.
    TNumberBox* nbNotchAngle = nullptr;

    // ---- Text tool, dimension lines, centre lines and distance marking ------
    QPushButton* btnCancelTextEditing = nullptr;
    TNumberBox* nbTextRotation = nullptr;
    TNumberBox* nbTextTracking = nullptr;
    QCheckBox* chkTextFill = nullptr;
    QCheckBox* chkTextCCW = nullptr;
    QCheckBox* chkDms_SingleLine = nullptr;
    QCheckBox* chkDms_TextInside = nullptr;
    QCheckBox* chkDms_ArrowOnly = nullptr;
    QCheckBox* chkDms_TextReverse = nullptr;
    TNumberBox* nbNumDividingCenter = nullptr;
    QCheckBox* chkDrawEdges = nullptr;
    QCheckBox* chkDrawFirstPos = nullptr;
    QCheckBox* chkContinuousDistanceMarking = nullptr;

    // ---- Pricking tab, iron tree and the simulator's check boxes (the
    //      design's ones found by name, the others built at start) ----------
    QCheckBox* chkInverted = nullptr;
    QCheckBox* chkReduceOneBlade = nullptr;
    QRadioButton* rbSetNumOfHoles = nullptr;
    TNumberBox* nbNumOfStitchingHoles = nullptr;
    QCheckBox* chkShowOddStitches = nullptr;
    QCheckBox* chkShowEvenStitches = nullptr;
    QTreeWidget* tvPrickingIrons = nullptr;
    QPushButton* btnOpenPrickingToolbox = nullptr;

    // ---- Backdrop tab (besides the two position boxes) ----------------------
    QPushButton* btnAddBackdrop = nullptr;
    QComboBox* cmbBackdrop = nullptr;
    TNumberBox* nbBackdropAngle = nullptr;
    TNumberBox* nbBackdropDpi = nullptr;
    QCheckBox* chkOpacity = nullptr;
    QSlider* tbOpacity = nullptr;
    QPushButton* btnDeleteBackdrop = nullptr;

    // ---- Mandala tab ----------------------------------------------------------
    QCheckBox* swMandalaMode = nullptr;
    TNumberBox* nbMandala_NumSections = nullptr;
    TNumberBox* nbMandala_Rotation = nullptr;
    QLineEdit* edMandala_circle_template = nullptr;
    TNumberBox* nbMandala_circle_factor = nullptr;
    QCheckBox* chkMandala_RelativeDiameter = nullptr;
    QPushButton* btnSetNewMandalaCenter = nullptr;
    QToolButton* btnMirrorMandalaItem = nullptr;
    QCheckBox* chkMandala_NoIntersectionCalc = nullptr;
    QPushButton* btnMandala_ClearIntersections = nullptr;
    QPushButton* btnMandala_CalcIntersections = nullptr;

    // ---- Tool column ----------------------------------------------------------
    QScrollArea* vscrollLeft = nullptr;
    QWidget* pnlLeft = nullptr;
    QButtonGroup* FToolGroup = nullptr;
    QToolButton* sbSelect = nullptr;
    QToolButton* sbMandala = nullptr;
    QToolButton* btnRecalcIntersections = nullptr;

    // ---- Drawing area -----------------------------------------------------------
    QWidget* pnlUnderPbox = nullptr;
    TPaintBox* pbRulerX = nullptr;
    TPaintBox* pbRulerY = nullptr;
    TPaintBox* pbox = nullptr;
    TExpander* Expander1 = nullptr;
    QPlainTextEdit* memoProject = nullptr;
    QFrame* pnlOpenDemoAtStartup = nullptr;
    QCheckBox* chkOpenDemoAtStartup = nullptr;
    QToolButton* sbCloseDemoPanel = nullptr;
    QFrame* FBtnChangeThread = nullptr;
    QLabel* FBtnChangeThreadLbl = nullptr;

    // ---- Floating tangent panel (built in connectTangentTool) ---------------
    QFrame* LayoutTangent = nullptr;
    QFrame* rectTG_Top = nullptr;
    QLabel* lblTG_Caption = nullptr;
    QToolButton* spdTG_Close = nullptr;
    QRadioButton* rbTG_TangentCircle = nullptr;
    QRadioButton* rbTG_CommonTangent = nullptr;
    QWidget* LayoutTangentCircle2 = nullptr;
    QGroupBox* gbInOut = nullptr;
    QRadioButton* rbTG_InscribedCircles = nullptr;
    QRadioButton* rbTG_CircumscribedCircles = nullptr;
    QRadioButton* rbTG_BothCircles = nullptr;
    QCheckBox* chkTG_ArcMode = nullptr;
    QCheckBox* chkTG_SymmetryMode = nullptr;

    // ---- Right-hand side: side bar, background, palette, layers -------------
    QTabWidget* tabRight = nullptr;
    QFrame* pnlRight2 = nullptr;
    // The side bar's controls scroll inside it when the window is too short for them.
    QScrollArea* sbxSideBar = nullptr;
    QWidget* pnlSideBarContent = nullptr;
    QCheckBox* chkPinSideBar = nullptr;
    QCheckBox* chkFillOn = nullptr;
    QCheckBox* chkSimulatorOn = nullptr;
    QCheckBox* FChkHideStrokes = nullptr;
    QFrame* pnlBW = nullptr;
    QRadioButton* rbBlackBG = nullptr;
    QRadioButton* rbWhiteBG = nullptr;
    QFrame* pnlPallet = nullptr;
    QFrame* pnlPalletLeft = nullptr;
    QFrame* pnlPalletRight = nullptr;
    QPushButton* btnEditPalette = nullptr;
    std::array<TPaintBox*, kPalletCount> pbPallet{};
    QFrame* pnlLayer = nullptr;
    QListWidget* lbLayers = nullptr;
    QCheckBox* chkHighlightActiveLayer = nullptr;
    QToolButton* btnAddLayer = nullptr;
    QToolButton* btnDeleteLayer = nullptr;
    QFrame* CalloutPanel1 = nullptr;
    QFrame* pnlRight = nullptr;
    QFrame* pnlRightButtons = nullptr;
    QFrame* pnlRightBase = nullptr;
    QLabel* Label32 = nullptr;

    // ---- Leather panel (the page tabTop_Leather of tabRight) ----------------
    QWidget* tabTop_Leather = nullptr;
    QComboBox* cmbLeatherShop = nullptr;
    QComboBox* cmbLeatherBrand = nullptr;
    QListWidget* lbLeatherItems = nullptr;
    QLabel* lblLeatherCatalogEmpty = nullptr;
    QMenu* pmLeatherItems = nullptr;
    QAction* miLeather_MoveUp = nullptr;
    QAction* miLeather_MoveDown = nullptr;
    QAction* miLeather_Edit = nullptr;
    QAction* miLeather_Delete = nullptr;
    QLabel* lblShopURL = nullptr;
    QLabel* lblBrandURL = nullptr;
    QLabel* lblLeatherPrice = nullptr;
    QPlainTextEdit* memoLeatherDescription = nullptr;
    QToolButton* sbLeatherSimulator = nullptr;

    // ---- Status bar -----------------------------------------------------------
    QStatusBar* StatusBar1 = nullptr;
    QLabel* lblStatus = nullptr;
    // The chosen tool's hint of what to click next (showToolHint).
    TElidedLabel* lblToolHint = nullptr;
    QLabel* lblID = nullptr;
    QLabel* lblRange = nullptr;
    QLabel* lblLength = nullptr;
    QLabel* lblNumOfStitches = nullptr;
    QLabel* lblTotalLength = nullptr;

    // ---- Timers -----------------------------------------------------------------
    QTimer* TimerAutoSave = nullptr;
    QTimer* timerCheckUpdate = nullptr;
    QTimer* timerPrint = nullptr;
    QTimer* FLintAnimTimer = nullptr;
    QTimer* FGridSettleTimer = nullptr;

    // ---- Dialogs: made at start, or on first use and kept to the end --------
    TfrmOptions* frmOptions = nullptr;
    TfrmEditPallet* frmEditPallet = nullptr;
    TfrmChangeShapeSize* frmChangeShapeSize = nullptr;
    TfrmMoveOrCopy* frmMoveOrCopy = nullptr;
    TfrmCatalogShop* frmCatalogShop = nullptr;
    TfrmCatalogGroup* frmCatalogGroup = nullptr;
    TfrmCatalogItem* frmCatalogItem = nullptr;
    TfrmRepository* frmRepository = nullptr;
    TfrmPreview* frmPreview = nullptr;
    TfrmLengthAdjustDialog* frmLengthAdjustDialog = nullptr;
    TfrmBoxJoint* frmBoxJoint = nullptr;
    TfrmWatchWizard* frmWatchWizard = nullptr;
    TfrmJigsaw* frmJigsaw = nullptr;
    TfrmDiceCup* frmDiceCup = nullptr;
    TfrmDyeSimulator* frmDyeSimulator = nullptr;
    TfrmLetterStampSimulator* frmLetterStampSimulator = nullptr;
    TfrmAbout* frmAbout = nullptr;
    TfrmFontList* frmFontList = nullptr;
    TfrmPDFViewer* frmPDFViewer = nullptr;
    // Three of the SVG dialog's boxes are state of the run.
    TfrmSVGExportOptions* frmSVGExportOptions = nullptr;
    TfrmSTLExportOptions* frmSTLExportOptions = nullptr;

    // ---- Event helpers: each subsystem's handlers hang on one object, freed
    //      first at FormDestroy so nothing they signal reaches freed state ----
    QObject* FProjectEvents = nullptr;
    QObject* FLayerListEvents = nullptr;
    QObject* FStitchingEvents = nullptr;
    QObject* FGeometryEvents = nullptr;
    QObject* FMandalaEvents = nullptr;
    TTerminationSignals* FTerminationSignals = nullptr;  // owned as a child
};
