// The STL export dialog: the options of the 3-D template export on the left
// (the extruded "3D Pattern" or the "Positioning Jig"), the interactive 3-D
// preview on the right, a status line along the bottom, and "Save STL...".
// Every option change rebuilds the preview at once through uSTLExportModel;
// the preview's meshes, camera and materials come from uSTLPreviewMesh; the
// option values persist in "STLExport.ini" (uSTLExportSettings).
#pragma once

#include "settings/uUnitLengthFormat.h"
#include "platform/TAlphaColor.h"
#include "platform/TStrokeDash.h"
#include "stl/uSTLExportModel.h"
#include "stl/uSTLExportSettings.h"
#include "stl/uSTLPreviewMesh.h"
#include "texts/uMultiLang.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TColorBox;
class TColorPickerStrip;
class TColorQuad;
class TKV_Path;
class TMultiLang;
class TNumberBox;
class TSTLPreviewView;

enum class TSTLEdgeMode { semNone, semChamfer, semFillet };

class TfrmSTLExportOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSTLExportOptions(QWidget* parent = nullptr);
    ~TfrmSTLExportOptions() override;

    // ---- Set by the launch command ------------------------------------------
    // Keeps the text table and language; the extrusion's open-shape warning
    // takes its translated text and is shown through this dialog.
    void setMultiLang(TMultiLang* AMultiLang, const QString& ALangID);
    void SetupForExport(const std::vector<TKV_Path*>& ASelList, const std::vector<int>& AGroups, int APaletteIndex,
                        TAlphaColor AColor, float AThickness, TStrokeDash ADash, int ANewID,
                        TShiftShapePositionProc AShiftProc, TUnitMode AUnitMode);
    // Forgets the selection after the dialog closed, so no shape pointer outlives the command.
    void releaseExport();
    // FormShow, the modal run (FDialogs.Exec) and FormClose; returns the result.
    int showModalExport();
    void ApplyTranslations();
    TSTLEdgeMode GetTopEdgeMode() const;
    TSTLEdgeMode GetBottomEdgeMode() const;

    // The modal parts, replaceable so tests never wait for a click.
    struct TDialogs {
        std::function<int(QDialog&)> Exec;
        // An information or warning message with one OK button.
        std::function<void(const QString&)> ShowMessage;
        // The save-file dialog preset with a name (empty: as last time) and
        // its filter; the chosen file or empty when cancelled.
        std::function<QString(const QString& proposedName)> AskSaveFileName;
    };
    TDialogs FDialogs;

    // ---- Event handlers -----------------------------------------------------
    void FormShow();
    void FormClose();
    void btnOKClick();
    void OptionChange();
    void JigOptionChange(QObject* Sender);
    void rbStitchRoundChange();
    void ColorPanel1Click();
    void ApperanceChange();
    void MaterialPresetChange();

    // ---- The model (rebuild and save) ---------------------------------------
    void RebuildPatternMesh();
    void RebuildJigMesh();
    // False when nothing was saved (no model, cancelled, or a write error).
    bool SavePatternSTL();
    bool SaveJigSTL();
    TSTLPathPrepOptions BuildPathPrepOptions() const;
    TExtrudeSettings BuildExtrudeSettings() const;
    TSTLTemplateSettings BuildTemplateSettings() const;

    // ---- The 3-D preview ----------------------------------------------------
    void SetupPreview3D();
    void UpdateCamera();
    void FitCameraToModel();
    void ShowMeshTriangles(const TTriangleList& Tris);
    void ApplyMaterial();
    void UpdateStatusReadout();
    void ViewportMouseDown(TPointF Position, bool RightButton);
    void ViewportMouseMove(TPointF Position);
    void ViewportMouseUp();
    void ViewportMouseWheel(double WheelDelta, bool& Handled);

    // ---- Settings file ------------------------------------------------------
    QString GetSTLExportIniPath() const;
    // A file that cannot be read (or values in it that cannot) is kept and
    // named in one message; a save writes only the settings changed here.
    void LoadSTLExportSettings();
    void SaveSTLExportSettings();
    TSTLExportSettingsFile FSettingsFile;
    // The controls' values as the file holds them, and back.
    TSTLExportSettings gatherSettings() const;
    void applySettings(const TSTLExportSettings& s);

    bool isJigMode() const;

    // ---- State ----------------------------------------------------------------
    std::vector<TKV_Path*> FSelList;
    std::vector<int> FGroups;
    bool FHasSelection = false;
    int FPaletteIndex = -1;
    TAlphaColor FColor = 0xFF000000u;
    float FThickness = 1.0f;
    TStrokeDash FDash = TStrokeDash::Solid;
    int FNewID = -1;
    TShiftShapePositionProc FShiftProc;
    TUnitMode FUnitMode = umMM;
    TMultiLang* FMultiLang = nullptr;
    QString FLangID;

    // The whole model (base first, text solids after) and the text solids alone.
    TTriangleList FCurrentTris;
    TTriangleList FTextTris;
    TPreviewBBox FBBox;
    TPreviewCamera FCamera;  // FSceneScale, FYaw, FPitch, FCameraDistance, FPanX, FPanY, the drag
    // What the three meshes of the view hold and whether they show.
    TPreviewMeshData FMesh;
    TPreviewMeshData FRecessMesh;
    TPreviewMeshData FTextMesh;
    bool FRecessMeshVisible = false;
    bool FTextMeshVisible = false;
    TPreviewLook FLook;
    bool FInitialFrameDone = false;
    bool FInUpdate = false;
    bool FNoClosedShapes = false;
    // Why the last rebuild made no model a user could save (outlines that
    // cross), said in the status line and, once per showing, in a message.
    QString FRefusalText;
    bool FRefusalShown = false;
    // Open shapes the last model left out, said in the status line and,
    // once per showing, in a message; empty when none was.
    QString FOpenLeftOutText;
    bool FOpenLeftOutShown = false;
    bool FTplUIBuilt = false;
    bool FPreviewBuilt = false;
    // Set while controls are filled from the file or retranslated: their
    // change events then start no rebuild; the one that follows counts.
    bool FFillingControls = false;

    // ---- Controls -------------------------------------------------------------
    QWidget* FLeftColumn = nullptr;
    QScrollArea* FOptionScroll = nullptr;
    QVBoxLayout* FOptionStack = nullptr;

    QGroupBox* gbThickness = nullptr;
    QLabel* lblThickness = nullptr;
    TNumberBox* nbThickness = nullptr;

    QGroupBox* gbEdge = nullptr;
    QLabel* lblEdgeTop = nullptr;
    QComboBox* cmbEdgeTopMode = nullptr;
    QLabel* lblEdgeTopSize = nullptr;
    TNumberBox* nbEdgeTopSize = nullptr;
    QLabel* lblEdgeBottom = nullptr;
    QComboBox* cmbEdgeBottomMode = nullptr;
    QLabel* lblEdgeBottomSize = nullptr;
    TNumberBox* nbEdgeBottomSize = nullptr;
    QLabel* lblFilletSteps = nullptr;
    TNumberBox* nbFilletSteps = nullptr;

    QGroupBox* gbStitch = nullptr;
    QRadioButton* rbStitchRound = nullptr;
    QRadioButton* rbStitchOriginal = nullptr;
    QLabel* lblStitchDiameter = nullptr;
    TNumberBox* nbStitchDiameter = nullptr;

    QGroupBox* gbStitchSizes = nullptr;
    QLabel* lblDiamond = nullptr;
    QLabel* lblEuropean = nullptr;
    QLabel* lblFlat = nullptr;
    TNumberBox* nbDiamondL = nullptr;
    TNumberBox* nbDiamondW = nullptr;
    TNumberBox* nbEuropeanL = nullptr;
    TNumberBox* nbEuropeanW = nullptr;
    TNumberBox* nbFlatL = nullptr;
    TNumberBox* nbFlatW = nullptr;

    QGroupBox* gbTextEngrave = nullptr;
    QRadioButton* rbEngraveNone = nullptr;
    QRadioButton* rbEngraveTop = nullptr;
    QRadioButton* rbEngraveBottom = nullptr;
    QCheckBox* chkMultiColor = nullptr;
    QLabel* lblEngraveDepth = nullptr;
    TNumberBox* nbEngraveDepth = nullptr;

    QGroupBox* gbMaterialColor = nullptr;
    QLabel* lblColor = nullptr;
    QWidget* ColorPanel1 = nullptr;  // the colour quad and its hue strip
    TColorQuad* ColorQuad1 = nullptr;
    TColorPickerStrip* ColorStrip1 = nullptr;
    TColorBox* cbColor = nullptr;
    QLabel* lblMaterial = nullptr;
    QComboBox* cmbMaterial = nullptr;

    QWidget* pnlPreview = nullptr;
    QLabel* lblViewHint = nullptr;
    QWidget* pnlPreviewHost = nullptr;
    TSTLPreviewView* FViewport = nullptr;  // none where OpenGL is unavailable
    QLabel* FNoViewLabel = nullptr;        // shown in its place then

    QLabel* lblStatus = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // Jig mode, built by BuildJigModeControls.
    QGroupBox* FTplToggleGroup = nullptr;
    QButtonGroup* FModeGroup = nullptr;  // "STLExportMode"
    QRadioButton* rbModePattern = nullptr;
    QRadioButton* rbModeJig = nullptr;
    QGroupBox* gbTplOuter = nullptr;
    QRadioButton* rbTplOuterRectMargin = nullptr;
    QRadioButton* rbTplOuterRectExplicit = nullptr;
    QRadioButton* rbTplOuterPattern = nullptr;
    QLabel* lblTplOuterMargin = nullptr;
    TNumberBox* nbTplOuterMargin = nullptr;
    QLabel* lblTplOuterW = nullptr;
    TNumberBox* nbTplOuterW = nullptr;
    QLabel* lblTplOuterH = nullptr;
    TNumberBox* nbTplOuterH = nullptr;
    QLabel* lblTplOuterR = nullptr;
    TNumberBox* nbTplOuterR = nullptr;
    QLabel* lblTplOuterWarn = nullptr;
    QGroupBox* gbTplPocket = nullptr;
    QLabel* lblTplTotalHeight = nullptr;
    TNumberBox* nbTplTotalHeight = nullptr;
    QLabel* lblTplPocketGap = nullptr;
    TNumberBox* nbTplPocketGap = nullptr;
    QLabel* lblTplPocketDepth = nullptr;
    TNumberBox* nbTplPocketDepth = nullptr;
    QCheckBox* chkTplKeepNested = nullptr;
    QGroupBox* gbTplFinger = nullptr;
    QCheckBox* chkTplFingerCentroid = nullptr;
    QLabel* lblTplFingerDiameter = nullptr;
    TNumberBox* nbTplFingerDiameter = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    void BuildJigModeControls();
    void ApplyExportMode();
    void SetupNumberBox(TNumberBox* box, std::function<void()> handler);
    void AddToOptionStack(QGroupBox* group);
    QString TranslateKey(const QString& key) const;
    // A translation filled with numbers; the English text when no table is set.
    QString formatKey(const QString& key, const QString& english, const std::vector<TTextArg>& args) const;
    void UpdateStitchSizesEnabled();
    // Step 10 of a rebuild: framing once per showing, the meshes, the material
    // and the readout (kept off the status line when it reports skipped regions).
    void showModel(bool keepStatus);
    // A rebuild's model: its triangles taken over, or the status line saying
    // why there are none (false: the rebuild stops there).
    bool takeModel(TSTLModel& model);
    // Names the open shapes the model left out (how many, where the first
    // starts); true when there were any.
    bool reportOpenLeftOut(const TSTLModel& model);
    // The message for a model that is not a closed solid, with its counts.
    QString notSolidText(const TSTLSolidReport& report) const;
    // showModel, a failure of it reported on the status line.
    void showModelOrStatus(bool keepStatus);
    void showStatus(const QString& text);
    // The pattern-mode lengths are in the dialog's unit; the file and the model in mm.
    QList<TNumberBox*> patternLengthBoxes() const;
    void setPatternLength(TNumberBox* box, double mm);
    double patternLengthMm(const TNumberBox* box) const;
    void setComboIndex(QComboBox* combo, int index);
    TSTLEngraveSide engraveSide() const;
    TSTLTempShapeStyle tempShapeStyle() const;
    void pushMeshesToView();
    bool saveModel(TSTLWriteKind kind, const QString& proposedName);

    QHash<TNumberBox*, QMetaObject::Connection> FBoxConnections;
    QPointer<QFileDialog> FSaveDialog;
    bool FShowHandled = false;
};
