// The stitching subsystem's place in the main window: the controls the
// design lacks (the simulator's odd and even filters, the iron tree of the
// side panel), the wiring of the pricking tab, the floating "Change Thread"
// button and the stitching actions, the default dialogs of the stitching
// commands, and the two box-stitch commands.
#include "mainwindow/fKV_CAD_Main.h"

#include "io/fLengthAdjustDialog.h"
#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "stitching/fChangePrickingIron.h"
#include "stitching/fThreadPicker.h"
#include "stitching/uBoxStitch.h"
#include "stitching/uStitchToolState.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kTagBoxStitch = QStringLiteral("L61120");
const QString kTagBoxStrip = QStringLiteral("L61121");

// Runs a function on a left-button release over the watched widget (the
// floating button is a frame with a label, not a push button).
class TClickFilter : public QObject {
public:
    TClickFilter(QObject* aParent, std::function<void()> aOnClick) : QObject(aParent), FOnClick(std::move(aOnClick)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (FOnClick) FOnClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnClick;
};

// Runs a function whenever the watched widget is shown or hidden.
class TShowHideFilter : public QObject {
public:
    TShowHideFilter(QObject* aParent, std::function<void()> aOnChange)
        : QObject(aParent), FOnChange(std::move(aOnChange)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && FOnChange) FOnChange();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnChange;
};

} // namespace

// ---- Controls ---------------------------------------------------------------------------------------------

// FormCreate: the controls the design lacks, before the iron tree is filled.
void TfrmKorv::buildStitchingControls() {
    ui.chkInverted = findChild<QCheckBox*>(QStringLiteral("chkInverted"));
    ui.chkReduceOneBlade = findChild<QCheckBox*>(QStringLiteral("chkReduceOneBlade"));
    ui.rbSetNumOfHoles = findChild<QRadioButton*>(QStringLiteral("rbSetNumOfHoles"));
    ui.nbNumOfStitchingHoles = findChild<TNumberBox*>(QStringLiteral("nbNumOfStitchingHoles"));

    // The simulator's filters follow "Show Stitches" on the stitch tool's bar.
    ui.chkShowOddStitches = named(new QCheckBox(QStringLiteral("Odd")), "chkShowOddStitches");
    ui.chkShowEvenStitches = named(new QCheckBox(QStringLiteral("Even")), "chkShowEvenStitches");
    ui.chkShowOddStitches->setChecked(true);
    ui.chkShowEvenStitches->setChecked(true);
    if (ui.chkShowStitchPattern && ui.chkShowStitchPattern->parentWidget())
        if (QBoxLayout* row = boxHolding(ui.chkShowStitchPattern->parentWidget(), ui.chkShowStitchPattern)) {
            const int at = row->indexOf(ui.chkShowStitchPattern);
            row->insertWidget(at + 1, ui.chkShowOddStitches);
            row->insertWidget(at + 2, ui.chkShowEvenStitches);
        }

    // The iron tree and the toolbox button on the side panel's "Pricking Irons" page.
    if (QWidget* page = ui.tabRight ? ui.tabRight->findChild<QWidget*>(QStringLiteral("TabPrickingIrons")) : nullptr) {
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(4, 4, 4, 4);
        l->setSpacing(4);
        ui.tvPrickingIrons = named(new QTreeWidget, "tvPrickingIrons");
        ui.tvPrickingIrons->setHeaderHidden(true);
        ui.tvPrickingIrons->setFocusPolicy(Qt::NoFocus);
        ui.tvPrickingIrons->setColumnCount(1);
        l->addWidget(ui.tvPrickingIrons, 1);
        ui.btnOpenPrickingToolbox = named(new QPushButton, "btnOpenPrickingToolbox");
        l->addWidget(ui.btnOpenPrickingToolbox);
    }

    // The real dialogs; tests replace them.
    FStitchingDialogs.ExecThreadPicker = [](TThreadPickerForm& d) { return d.exec(); };
    FStitchingDialogs.ExecPrickingToolbox = [](TfrmChangeStitchingHoleType& d) { return d.exec(); };
    FStitchingDialogs.ShowMessage = [this](const QString& t) { QMessageBox::information(this, productCaption(), t); };
    FStitchingDialogs.PopupMenu = [](QMenu& menu) { menu.popup(QCursor::pos()); };
    // The print unit's stretch-compensation dialog, the one the window keeps.
    FStitchingDialogs.AskStripCompensation = [this](float aTotalMm, TStripCompensation& aMode, float& aTargetMm,
                                                    float& aRatePercent) {
        if (!ui.frmLengthAdjustDialog) ui.frmLengthAdjustDialog = new TfrmLengthAdjustDialog(this);
        TfrmLengthAdjustDialog& dialog = *ui.frmLengthAdjustDialog;
        localizeForm(&dialog);
        dialog.setUnitMode(*interfaceSettings.FOptions);
        dialog.setDevelopedLength(double(aTotalMm));
        if (dialog.exec() != QDialog::Accepted) return false;
        aMode = dialog.compensation();
        aTargetMm = float(dialog.targetLengthMm());
        aRatePercent = float(dialog.nbAdjustRate->value());
        return true;
    };
}

// FormCreate, at the end: handlers and actions of the stitching commands,
// all on FStitchingEvents (freed first at FormDestroy).
void TfrmKorv::connectStitchingCommands() {
    // Every handler hangs on this object, which FormDestroy frees: nothing the
    // controls signal while the window goes reaches its freed state.
    ui.FStitchingEvents = new QObject(this);
    QObject* const ctx = ui.FStitchingEvents;
    if (ui.chkInverted) connect(ui.chkInverted, &QCheckBox::toggled, ctx, [this] { chkInvertedChange(); });
    if (ui.chkReduceOneBlade)
        connect(ui.chkReduceOneBlade, &QCheckBox::toggled, ctx, [this] { chkReduceOneBladeChange(); });
    if (ui.rbFixedPitch) connect(ui.rbFixedPitch, &QRadioButton::toggled, ctx, [this] { rbFixedPitchChange(); });
    if (ui.rbSetNumOfHoles)
        connect(ui.rbSetNumOfHoles, &QRadioButton::toggled, ctx, [this] { rbSetNumOfHolesChange(); });
    if (ui.nbNumOfStitchingHoles)
        connect(ui.nbNumOfStitchingHoles, &QDoubleSpinBox::valueChanged, ctx,
                [this] { nbNumOfStitchingHolesChange(); });
    if (ui.cmbCornerMode)
        connect(ui.cmbCornerMode, &QComboBox::currentIndexChanged, ctx, [this] { cmbCornerModeChange(); });
    if (ui.nbFixedPitchLen1)
        connect(ui.nbFixedPitchLen1, &QDoubleSpinBox::valueChanged, ctx, [this] { updateIronReach(); });
    for (QCheckBox* box : {ui.chkShowStitchPattern, ui.chkShowOddStitches, ui.chkShowEvenStitches})
        if (box) connect(box, &QCheckBox::toggled, ctx, [this] { chkShowStitchPatternChange(); });
    if (ui.tvPrickingIrons)
        connect(ui.tvPrickingIrons, &QTreeWidget::itemClicked, ctx,
                [this](QTreeWidgetItem* item) { ClickedPrickingIron(item); });
    if (ui.FBtnChangeThread)
        ui.FBtnChangeThread->installEventFilter(new TClickFilter(ctx, [this, ctx] {
            // A modal dialog opens from here: let the release finish first.
            QMetaObject::invokeMethod(ctx, [this] { actChangeThreadColorExecute(); }, Qt::QueuedConnection);
        }));
    // The pricking tab as the options left it.
    rbFixedPitchChange();
    rbSetNumOfHolesChange();

    const auto command = [this, ctx](const char* name, auto slot, bool enabled) {
        QAction* a = action(QString::fromLatin1(name));
        if (!a) return;
        connect(a, &QAction::triggered, ctx, slot);
        if (enabled) a->setEnabled(true);
    };
    command("actChangeThreadColor", [this] { actChangeThreadColorExecute(); }, true);
    command("actShowHideStitchingSimulator", [this] { actShowHideStitchingSimulatorExecute(); }, true);
    command("actToggleAlwaysShowStitchSimulator", [this] { actToggleAlwaysShowStitchSimulatorExecute(); }, true);
    command("actFixStitchingOrder", [this] { actFixStitchingOrderExecute(); }, true);
    command("actBoxStitch", [this] { actBoxStitchExecute(); }, true);
    command("actExtractAsBoxStitchLine", [this] { actExtractAsBoxStitchLineExecute(); }, true);
    // The selection decides these (updateSelectionInfo).
    command("actSelectNextStitchingHole", [this] { actSelectNextStitchingHoleExecute(); }, false);
    command("actEndsStitchHere", [this] { actEndsStitchHereExecute(); }, false);
    command("actChangeStitchingHoleShape", [this] { actChangeStitchingHoleShapeExecute(); }, false);
    command("actCountNumOfStitchingHolesOnSelectedPaths",
            [this] { actCountNumOfStitchingHolesOnSelectedPathsExecute(); }, false);
    command("actDeleteStitchingHolesOnSelectedPaths", [this] { actDeleteStitchingHolesOnSelectedPathsExecute(); },
            false);
    // The toolbox opens from the iron page while it shows.
    if (ui.tabRight) {
        connect(ui.tabRight, &QTabWidget::currentChanged, ctx, [this] { updateSelectionInfo(); });
        ui.tabRight->installEventFilter(new TShowHideFilter(ctx, [this] { updateSelectionInfo(); }));
    }
    if (ui.btnOpenPrickingToolbox)
        if (QAction* a = action(QStringLiteral("actChangeStitchingHoleShape"))) {
            const auto follow = [this, a] {
                const QString text = a->text().remove(QLatin1Char('&'));
                ui.btnOpenPrickingToolbox->setToolTip(text);
                ui.btnOpenPrickingToolbox->setEnabled(a->isEnabled());
                if (text == unwrappedCaption(ui.btnOpenPrickingToolbox)) return;
                ui.btnOpenPrickingToolbox->setText(text);
                // The side panel is narrow: a long caption takes two lines.
                wrapCaption(ui.btnOpenPrickingToolbox, (ui.tabRight ? ui.tabRight->width() : 184) - 30, 2);
            };
            connect(a, &QAction::changed, ctx, follow);
            connect(ui.btnOpenPrickingToolbox, &QPushButton::clicked, ctx, [a] { a->trigger(); });
            follow();
        }
    updateSelectionInfo();
}

// ---- Box stitch ------------------------------------------------------------------------------------------

void TfrmKorv::actBoxStitchExecute() {
    if (!project.PathList || !interfaceSettings.FOptions) return;
    const std::vector<TKV_Path*> selection = getSelectedShapes(true, true);
    const TStitchHoleStyle holeStyle{kPalletStitchingHole, canvas.FColor_StitchingHole, newShapeStyle.FCurrentDash,
                                     newShapeStyle.FCurrentThickness};
    THolePlacement placement =
        computeBoxStitchProjection(*project.PathList, selection, interfaceSettings.FOptions->FBoxStitchDistance,
                                   holeStyle, currentStitchContext());
    ui.lblNumOfStitches->setText(interfaceSettings.text(QStringLiteral("SelectedHoles")) +
                              QString::number(std::max(placement.Count, 0)) + QStringLiteral("  "));
    const int made = placement.newHoleCount();
    // The projected holes are not part of any stitch: the last stitch stays.
    const TStitchLinks links = stitchTool.FStitchLinks;
    applyStitchPlacement(placement);
    stitchTool.FStitchLinks = links;
    repaintCanvas();
    if (made > 0) saveUndoSnapshot(kTagBoxStitch);
}

void TfrmKorv::actExtractAsBoxStitchLineExecute() {
    if (!project.PathList || !interfaceSettings.FOptions) return;
    const std::vector<TKV_Path*> selection = getSelectedShapes(true, true);
    if (selection.empty()) return;
    const TBoxStitchStrip strip =
        planBoxStitchStrip(*project.PathList, selection, screenToReal(paintCache.FLastMousePos, false));
    if (!strip.HasSelection) return;
    TStripCompensation mode = TStripCompensation::None;
    float target = strip.Total;
    float rate = 0.0f;
    if (!FStitchingDialogs.AskStripCompensation ||
        !FStitchingDialogs.AskStripCompensation(strip.Total, mode, target, rate))
        return;
    bool made = false;
    if (!strip.Holes.empty()) {
        const float factor = boxStitchStripFactor(mode, target, rate, strip.Total);
        const TStitchHoleStyle holeStyle{kPalletStitchingHole, canvas.FColor_StitchingHole, newShapeStyle.FCurrentDash,
                                         newShapeStyle.FCurrentThickness};
        const TStitchHoleStyle lineStyle{newShapeStyle.currentPaletteIndex(), newShapeStyle.FCurrentColor,
                                         newShapeStyle.FCurrentDash, newShapeStyle.FCurrentThickness};
        THolePlacement placement =
            buildBoxStitchStrip(*project.PathList, strip, factor, holeStyle, lineStyle, currentStitchContext());
        made = placement.changesDocument();
        const TStitchLinks links = stitchTool.FStitchLinks;
        applyStitchPlacement(placement);
        stitchTool.FStitchLinks = links;
    }
    repaintCanvas();
    if (made) saveUndoSnapshot(kTagBoxStrip);
    actResetViewExecute();
}
