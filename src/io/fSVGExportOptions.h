// The options dialog of the SVG and DXF export: how stitching holes are
// written (as they are or as dots of a given diameter), which shapes go out
// (text shapes, repository templates, only the selection, shapes of hidden
// line styles), whether dash patterns are written, and for DXF the release
// and the Y flip of the legacy writer. Made on first use and kept for the
// whole run, so the three boxes that are not options keep their last state.
#pragma once

#include "io/uShapeExport.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TNumberBox;

class TfrmSVGExportOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSVGExportOptions(QWidget* parent = nullptr);

    // Shows the DXF controls for DXF and hides them for SVG.
    void setFormat(TShapeExportFormat aFormat);
    // The controls from the settings (options and dialog state alike).
    void loadSettings(const TShapeExportSettings& aSettings);
    // The settings the controls show; the dot diameter box gives twice the radius.
    TShapeExportSettings settings() const;

    // The flip applies to the legacy writer only.
    void rbDxfR14Change();
    void nbSVGDotRadiusClick();
    // Return evaluates the typed arithmetic into the box; false when it is
    // no valid expression: the parser's message goes to OnExpressionError and
    // the value stays.
    bool nbSVGDotRadiusKeyDown();
    // Shows the parser's message; replaceable in tests.
    std::function<void(const QString& aText)> OnExpressionError;

    QGroupBox* gbSVG_StitchingHole = nullptr;
    QLabel* lblSVG_HoleShape = nullptr;
    QRadioButton* rbHole_AsIs = nullptr;
    QRadioButton* rbHole_AsDot = nullptr;
    QLabel* lblSVG_Diameter = nullptr;
    TNumberBox* nbSVGDotRadius = nullptr;
    QLabel* lblSVG_BladeAsLine = nullptr;
    QGroupBox* gbSVG_Options = nullptr;
    QCheckBox* chkSVG_Out_Text = nullptr;
    QCheckBox* chkSVG_Out_Template = nullptr;
    QCheckBox* chkSVGOPT_ExportOnlySelected = nullptr;
    QCheckBox* chkSVGOPT_DoNotExportHiddenLineType = nullptr;
    QCheckBox* chkSVGOPT_DoNotOutputStrokeDash = nullptr;
    QCheckBox* chkDXFExportFlipY = nullptr;
    QRadioButton* rbDxfR12 = nullptr;
    QRadioButton* rbDxfR14 = nullptr;
    QPushButton* btnSVG_Export = nullptr;
    QPushButton* btnCancel = nullptr;
};
