// The main window's export and import commands with their dialogs replaced:
// a small drawing exported to SVG and DXF (R14 and R12) from the window and
// the files read back, the options dialog's choices kept in the options and
// in the dialog, the failures that stop the commands, an SVG imported,
// scaled, selected and undone, and the snap-point command.
#include "IoTestSupport.h"

#include "common/TestSupport.h"
#include "editing/uCanvasToolState.h"
#include "io/fSVGExportOptions.h"
#include "io/uSVGImport.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fNumberBox.h"
#include "texts/uPluralForms.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

#include <algorithm>
#include <cmath>
#include <deque>

using namespace iotest;

namespace {

// A main window whose dialogs are answered by the fields below, with a record of what each one was
// asked. A test sets the answers, triggers an action and then reads the record. The callbacks
// capture this, so the object has to stay where it was built.
struct ExchangeWindow {
    // Declared before the window, so it is set up first and removed last; the window lives
    // entirely within the temporary home.
    TemporaryHome home;
    QTemporaryDir out;
    TfrmKorv w;
    // An empty string stands for a cancelled dialog, here and in openTarget.
    QString target;                                   // what the save dialog answers
    QString openTarget;                               // what the open dialog answers
    bool explode = true;                              // the answer to the split question
    // An empty optional is a cancelled question. Running out of answers also cancels, which
    // matters because the import asks again after a bad size and would otherwise never stop.
    std::deque<std::optional<QString>> sizeAnswers;   // answers to the size question, in turn
    int dialogResult = QDialog::Accepted;
    // Called while the options dialog counts as open, so a test can tick boxes or check them. It
    // stays set for later exports until it is replaced.
    std::function<void(TfrmSVGExportOptions&)> inDialog;
    // What the steps saw.
    QStringList steps, messages, questions, proposals;
    // Grows in step with messages: kinds[i] belongs to messages[i]. A test that clears one and
    // goes on to look at the other should clear both.
    std::vector<TExchangeMessageKind> kinds;
    TExportFileDialogSpec saveRequest;
    QString openFilter;
    bool dxfControlsVisible = false, flipEnabled = false;
    QString dialogCaption;

    ExchangeWindow() {
        // The default suits SVG only; the tests that write DXF set a target of their own.
        target = out.filePath(QStringLiteral("drawing.svg"));
        w.FExchangeDialogs.Exec = [this](QDialog& d) {
            steps << "options";
            auto& dlg = static_cast<TfrmSVGExportOptions&>(d);
            // The dialog is not shown; what it would show is read as it stands.
            dxfControlsVisible = !dlg.rbDxfR14->isHidden();
            // Read before inDialog runs, so it tells how the dialog opened and not what the test
            // then changed.
            flipEnabled = dlg.chkDXFExportFlipY->isEnabled();
            dialogCaption = dlg.windowTitle();
            if (inDialog) inDialog(dlg);
            return dialogResult;
        };
        w.FExchangeDialogs.AskSaveFileName = [this](const TExportFileDialogSpec& request) {
            steps << "save";
            saveRequest = request;
            return target;
        };
        w.FExchangeDialogs.AskOpenFileName = [this](const QString&, const QString& filter) {
            steps << "open";
            openFilter = filter;
            return openTarget;
        };
        // The split question is noted in questions but not in steps, so steps goes from "open"
        // straight to "size".
        w.FExchangeDialogs.Confirm = [this](const QString& q) {
            questions << q;
            return explode;
        };
        w.FExchangeDialogs.AskText = [this](const QString& title, const QString& prompt,
                                            const QString& proposal) -> std::optional<QString> {
            steps << "size";
            questions << title + "|" + prompt;
            proposals << proposal;
            // No answer left means cancel.
            if (sizeAnswers.empty()) return std::nullopt;
            auto a = sizeAnswers.front();
            sizeAnswers.pop_front();
            return a;
        };
        w.FExchangeDialogs.ShowMessage = [this](TExchangeMessageKind kind, const QString& text) {
            kinds.push_back(kind);
            messages << text;
        };
    }
    // Looks a message up in the window's current language, so that tests compare with the
    // program's own table and not with copied wording.
    QString text(const char* key) const { return w.interfaceSettings.text(QString::fromLatin1(key)); }
    // A file that is missing or can't be opened gives an empty array, the same as an empty file.
    QByteArray written() const {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Two touching lines, a lone line elsewhere and a circle.
    void addDrawing() {
        // Together the shapes span (0, 0) to (35, 25), as the circle about (30, 20) has diameter
        // 10. The circle is item 3, which the selection test relies on when the drawing is the
        // only content.
        addLine(*w.project.PathList, {0, 0}, {10, 0});
        addLine(*w.project.PathList, {10, 0}, {20, 10});
        addLine(*w.project.PathList, {1, 2}, {3, 4});
        addEllipse(*w.project.PathList, {30, 20}, 10, 10);
    }
};

// Returns the full path. The file is closed, and so flushed, when f goes out of scope, before the
// command under test opens it.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& text) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

} // namespace

TEST(ExchangeCommands, ActionsAreWiredAndEnabled) {
    TemporaryHome home;
    TfrmKorv w;
    for (const char* name : {"actExportAsSVG", "actExportAsDXF", "actImportSVG", "actSetAsSnapPoint"})
        EXPECT_TRUE(w.action(name)->isEnabled()) << name;
    EXPECT_EQ(w.ui.frmSVGExportOptions, nullptr) << "the dialog is made on first use";
}

TEST(ExchangeCommands, SnapPointRunsTheRotationCentreCommand) {
    TemporaryHome home;
    TfrmKorv w;
    // The command works from the last mouse position in screen coordinates, so the point (40, 25)
    // of the drawing is converted through the view first. The way there and back may round, hence
    // the tolerance of 0.01.
    w.paintCache.FLastMousePos = w.canvas.view().realToScreen({40, 25});
    w.action("actSetAsSnapPoint")->trigger();
    EXPECT_TRUE(w.drawingClicks.FIsRotationCenterSpecified);
    EXPECT_TRUE(w.drawingClicks.FIsSnapPointManuallySet);
    const TPointF viaSnap = w.drawingClicks.FRotationCenter;
    EXPECT_NEAR(viaSnap.X, 40, 0.01);
    EXPECT_NEAR(viaSnap.Y, 25, 0.01);
    // Cleared so that the second command has to set the centre itself; otherwise the comparison
    // would pass on the value left by the first.
    w.drawingClicks.FRotationCenter = {};
    w.action("actSetAsRotationCenter")->trigger();
    // Exact equality is right here, unlike above: both commands start from the same mouse
    // position.
    EXPECT_EQ(w.drawingClicks.FRotationCenter.X, viaSnap.X);
    EXPECT_EQ(w.drawingClicks.FRotationCenter.Y, viaSnap.Y);
}

// The check for content comes before the options dialog, so the user isn't asked for choices that
// could lead nowhere.
TEST(ExchangeCommands, EmptyDocumentHasNothingToExport) {
    ExchangeWindow x;
    x.w.action("actExportAsSVG")->trigger();
    EXPECT_TRUE(x.steps.isEmpty()) << "no dialog for an empty drawing";
    ASSERT_EQ(x.messages, QStringList{x.text("NothingToExport")});
    EXPECT_EQ(x.kinds.front(), TExchangeMessageKind::Error);
}

// The options dialog and the file dialog speak the interface language; the file pattern stays.
TEST(ExchangeCommands, ExportDialogsSpeakTheInterfaceLanguage) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"de", "SVG-Exportoptionen", "SVG-Export", "SVG-Format (*.svg)"},
        {"ja", "SVG 書き出しオプション", "SVG 書き出し", "SVG 形式 (*.svg)"},
        {"en", "SVG Export Options", "SVG Export", "SVG Format (*.svg)"},
    };
    for (const auto& [lang, caption, title, filter] : cases) {
        // A new window for each language, so the options dialog is made after the language was set
        // and carries nothing over from the round before.
        ExchangeWindow x;
        x.w.applyLanguage(QString::fromLatin1(lang));
        x.addDrawing();
        x.w.action("actExportAsSVG")->trigger();
        EXPECT_EQ(x.dialogCaption, QString::fromUtf8(caption)) << lang;
        EXPECT_EQ(x.saveRequest.Title, QString::fromUtf8(title)) << lang;
        EXPECT_EQ(x.saveRequest.Filter, QString::fromUtf8(filter)) << lang;
    }
}

// Follows one export from the action to the file: first the order and content of the dialogs, then
// the XML, and last, where rsvg-convert is installed, a rendered picture.
TEST(ExchangeCommands, SvgExportEndToEnd) {
    ExchangeWindow x;
    x.addDrawing();
    x.w.action("actExportAsSVG")->trigger();
    // The options come before the file name, and a cancelled options dialog never reaches the save
    // dialog.
    EXPECT_EQ(x.steps, (QStringList{"options", "save"}));
    EXPECT_FALSE(x.dxfControlsVisible) << "release and flip are DXF's";
    EXPECT_EQ(x.dialogCaption, "SVG Export Options");
    EXPECT_EQ(x.saveRequest.Title, "SVG Export");
    EXPECT_EQ(x.saveRequest.DefaultSuffix, "svg");
    EXPECT_TRUE(x.saveRequest.ProposedPath.isEmpty()) << "no project file open";
    ASSERT_EQ(x.messages.size(), 1);
    EXPECT_EQ(x.messages.front(), x.text("ExportedAsSVG") + "\n" + x.target);
    EXPECT_EQ(x.kinds.front(), TExchangeMessageKind::Information);

    pugi::xml_document doc;
    ASSERT_TRUE(loadXml(doc, x.written()));
    const std::vector<pugi::xml_node> els = svgElements(doc);
    // Four shapes give three elements, because the lines (0, 0)-(10, 0) and (10, 0)-(20, 10) share
    // an end point and are joined.
    ASSERT_EQ(els.size(), 3u);
    EXPECT_STREQ(els[0].name(), "path") << "the touching lines are one chain";
    // The comparison is exact, with three decimals and the space after the last point.
    EXPECT_STREQ(els[0].attribute("d").value(), "M0.000,0.000 L10.000,0.000 L20.000,10.000 ");
    EXPECT_STREQ(els[0].attribute("stroke").value(), "#000000");
    EXPECT_STREQ(els[1].name(), "line");
    // A lone line names its colour as a word, while the chain above uses the hex form of the same
    // black.
    EXPECT_STREQ(els[1].attribute("stroke").value(), "Black");
    EXPECT_STREQ(els[2].name(), "circle");
    EXPECT_STREQ(els[2].attribute("r").value(), "5.000");
    // The drawing spans (0, -0) to (35, 25).
    EXPECT_STREQ(doc.child("svg").attribute("viewBox").value(), "0.000 0.000 35.000 25.000");
    // The width in millimetres equals the viewBox width, so one user unit is one millimetre.
    // ExportThenImportGivesTheDrawingBack depends on this scale.
    EXPECT_STREQ(doc.child("svg").attribute("width").value(), "35.000mm");

    // A viewer draws it: dark strokes on a clear page where the chain runs.
    if (rsvgConvert().isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed";
    const QString png = x.out.filePath("drawing.png");
    // An empty string means that the rendering worked; anything else is shown as the reason.
    EXPECT_EQ(renderWithRsvg(x.target, png), QString());
    QImage img(png);
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(img.width(), 0);
    int inked = 0;
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx) inked += qAlpha(img.pixel(xx, yy)) > 0 ? 1 : 0;
    // Any pixel that isn't fully transparent counts. The low limit leaves room for differences in
    // resolution and smoothing between renderers.
    EXPECT_GT(inked, 20);
    // For looking at the results by eye: set the variable to an existing folder. QFile::copy
    // doesn't replace a file, so remove an older window_export.svg first.
    if (const QByteArray keep = qgetenv("KORVEL_KEEP_EXPORT"); !keep.isEmpty()) {
        QFile::copy(x.target, QString::fromLocal8Bit(keep) + "/window_export.svg");
        img.save(QString::fromLocal8Bit(keep) + "/window_export.png");
    }
}

// The project's folder and base name are proposed without the ending: wallet.kvl becomes wallet.
// The suffix travels separately in DefaultSuffix.
TEST(ExchangeCommands, ProposedNameIsTheProjectsWithoutExtension) {
    ExchangeWindow x;
    x.addDrawing();
    x.w.project.FFilename = x.out.filePath("wallet.kvl");
    x.target.clear(); // the save dialog is cancelled
    x.w.action("actExportAsDXF")->trigger();
    EXPECT_EQ(x.saveRequest.ProposedPath, x.out.filePath("wallet"));
    EXPECT_EQ(x.saveRequest.Title, "DXF Export");
    EXPECT_EQ(x.saveRequest.DefaultSuffix, "dxf");
    EXPECT_TRUE(x.messages.isEmpty()) << "a cancelled save says nothing";
}

TEST(ExchangeCommands, DxfR14ExportEndToEnd) {
    ExchangeWindow x;
    x.addDrawing();
    x.target = x.out.filePath("drawing.dxf");
    x.w.action("actExportAsDXF")->trigger();
    EXPECT_TRUE(x.dxfControlsVisible);
    EXPECT_FALSE(x.flipEnabled) << "R14 is the default and always points Y up";
    EXPECT_EQ(x.dialogCaption, "DXF Export Options");
    ASSERT_EQ(x.messages, QStringList{x.text("ExportedAsDXF") + "\n" + x.target});
    // DXF puts each group code and each value on a line of its own, so the counts below match
    // whole lines: "LINE" isn't found inside a longer word.
    const QStringList lines = QString::fromUtf8(x.written()).split('\n');
    // AC1014 is the version mark of R14 in the DXF header.
    EXPECT_TRUE(lines.contains("AC1014"));
    // All three lines go out singly; the joining of touching lines seen in the SVG export doesn't
    // happen here.
    EXPECT_EQ(lines.count("LINE"), 3);
    EXPECT_EQ(lines.count("CIRCLE"), 1);
    EXPECT_EQ(lines.last(), QString()) << "the last line ends with a line feed";
    // Splitting after the final line feed leaves one empty string at the end, so EOF is the last
    // but one.
    EXPECT_EQ(lines[lines.size() - 2], "EOF");
}

TEST(ExchangeCommands, DxfR12ExportWithFlipAndTheOptionsKept) {
    ExchangeWindow x;
    addLine(*x.w.project.PathList, {1, 2}, {3, 4});
    x.target = x.out.filePath("legacy.dxf");
    x.inDialog = [](TfrmSVGExportOptions& d) {
        // R12 has to be chosen before the flip box is used, because that box is disabled while R14
        // is selected.
        d.rbDxfR12->setChecked(true);
        EXPECT_TRUE(d.chkDXFExportFlipY->isEnabled()) << "R12 may flip";
        d.chkDXFExportFlipY->setChecked(true);
        d.rbHole_AsIs->setChecked(true);
        d.nbSVGDotRadius->setValue(1.2);
    };
    x.w.action("actExportAsDXF")->trigger();
    EXPECT_FALSE(x.w.interfaceSettings.FOptions->FUseDXFR14);
    EXPECT_TRUE(x.w.interfaceSettings.FOptions->FDXFExportInvertY);
    EXPECT_FALSE(x.w.interfaceSettings.FOptions->FSVG_as_dots);
    // The box takes a diameter and the option holds a radius, so 1.2 is stored as 0.6.
    EXPECT_FLOAT_EQ(x.w.interfaceSettings.FOptions->FSVGDotRadius, 0.6f) << "the box shows the diameter";
    const QString body = QString::fromUtf8(x.written());
    EXPECT_TRUE(body.startsWith("999\nDXF R12 generated by Korvel v3.7.9.\n"));
    // Codes 10 and 20 carry the start point, 11 and 21 the end point. With the flip on, only Y
    // changes sign: (1, 2)-(3, 4) is written as (1, -2)-(3, -4).
    EXPECT_TRUE(body.contains("0\nLINE\n8\nLayer1\n10\n1.000\n20\n-2.000\n11\n3.000\n21\n-4.000\n")) << body.toStdString();

    // The next run opens with what was stored.
    x.inDialog = [](TfrmSVGExportOptions& d) {
        EXPECT_TRUE(d.rbDxfR12->isChecked());
        EXPECT_TRUE(d.rbHole_AsIs->isChecked());
        EXPECT_NEAR(d.nbSVGDotRadius->value(), 1.2, 1e-6);
        d.chkDXFExportFlipY->setChecked(false);
    };
    x.w.action("actExportAsDXF")->trigger();
    // The same line with the flip off, written over the first file: Y keeps its sign, so the box
    // alone made the difference above.
    EXPECT_TRUE(QString::fromUtf8(x.written()).contains("10\n1.000\n20\n2.000\n11\n3.000\n21\n4.000\n"));
}

// Two windows share one temporary home. The first stores the choices and is destroyed at the end
// of the inner block; only then is the second made, and it must find them in the saved options.
TEST(ExchangeCommands, StoredChoicesSurviveTheOptionsFile) {
    TemporaryHome home;
    {
        TfrmKorv w;
        // Without a shape the command would stop at "nothing to export" and the options dialog
        // would never open.
        addLine(*w.project.PathList, {0, 0}, {5, 0});
        w.FExchangeDialogs.Exec = [](QDialog& d) {
            auto& dlg = static_cast<TfrmSVGExportOptions&>(d);
            dlg.rbDxfR12->setChecked(true);
            dlg.chkDXFExportFlipY->setChecked(false);
            dlg.rbHole_AsIs->setChecked(true);
            dlg.chkSVG_Out_Text->setChecked(true);
            dlg.chkSVG_Out_Template->setChecked(true);
            dlg.nbSVGDotRadius->setValue(2.0);
            return int(QDialog::Accepted);
        };
        // The save dialog is cancelled here, yet the choices must still be stored: accepting the
        // options dialog is enough.
        w.FExchangeDialogs.AskSaveFileName = [](const TExportFileDialogSpec&) { return QString(); };
        w.action("actExportAsDXF")->trigger();
        ASSERT_TRUE(w.saveOptions());
    }
    TfrmKorv again;
    EXPECT_FALSE(again.interfaceSettings.FOptions->FUseDXFR14);
    EXPECT_FALSE(again.interfaceSettings.FOptions->FDXFExportInvertY);
    EXPECT_FALSE(again.interfaceSettings.FOptions->FSVG_as_dots);
    EXPECT_TRUE(again.interfaceSettings.FOptions->FSVG_with_text_shapes);
    EXPECT_TRUE(again.interfaceSettings.FOptions->FSVG_with_templates);
    // The radius for the diameter of 2.0 set above.
    EXPECT_FLOAT_EQ(again.interfaceSettings.FOptions->FSVGDotRadius, 1.0f);
}

TEST(ExchangeCommands, CancelledOptionsStoreNothingAndWriteNothing) {
    ExchangeWindow x;
    x.addDrawing();
    x.dialogResult = QDialog::Rejected;
    x.inDialog = [](TfrmSVGExportOptions& d) { d.rbHole_AsIs->setChecked(true); };
    x.w.action("actExportAsSVG")->trigger();
    EXPECT_EQ(x.steps, QStringList{"options"});
    // Dots are the default, so this would be false if the choice made in the rejected dialog had
    // been stored.
    EXPECT_TRUE(x.w.interfaceSettings.FOptions->FSVG_as_dots);
    EXPECT_FALSE(QFile::exists(x.target));
    EXPECT_TRUE(x.messages.isEmpty());
}

TEST(ExchangeCommands, DialogStateLastsAndOnlySelectedWithoutSelectionExportsNothing) {
    ExchangeWindow x;
    x.addDrawing();
    x.inDialog = [](TfrmSVGExportOptions& d) {
        // The boxes checked in this hook keep their state in the dialog for as long as the window
        // lives. This shows the starting state: everything is exported except hidden line types,
        // and dashes are left out.
        EXPECT_FALSE(d.chkSVGOPT_ExportOnlySelected->isChecked()) << "clear at first";
        EXPECT_TRUE(d.chkSVGOPT_DoNotExportHiddenLineType->isChecked());
        EXPECT_TRUE(d.chkSVGOPT_DoNotOutputStrokeDash->isChecked());
        d.chkSVGOPT_ExportOnlySelected->setChecked(true);
    };
    x.w.action("actExportAsSVG")->trigger();
    // No shape is selected yet, so the filter leaves nothing, and the command reports that as it
    // does for an empty drawing.
    EXPECT_EQ(x.messages, QStringList{x.text("NothingToExport")});
    EXPECT_FALSE(QFile::exists(x.target)) << "nothing written";

    // The box stays ticked; with one shape selected that shape alone goes out.
    x.messages.clear();
    // Item 3 is the circle of addDrawing.
    x.w.project.PathList->items(3)->SetSelected(true);
    x.inDialog = [](TfrmSVGExportOptions& d) { EXPECT_TRUE(d.chkSVGOPT_ExportOnlySelected->isChecked()); };
    x.w.action("actExportAsSVG")->trigger();
    pugi::xml_document doc;
    ASSERT_TRUE(loadXml(doc, x.written()));
    const auto els = svgElements(doc);
    // The three lines are left out although two of them touch the same chain; the filter works on
    // single shapes.
    ASSERT_EQ(els.size(), 1u);
    EXPECT_STREQ(els[0].name(), "circle");
}

TEST(ExchangeCommands, HiddenLineStyleFollowsTheWindowsPalette) {
    ExchangeWindow x;
    // The last argument puts the line on palette entry 1, the one hidden below.
    addLine(*x.w.project.PathList, {0, 0}, {10, 0}, 1);
    // Guards the index used on the next line.
    ASSERT_GT(x.w.newShapeStyle.FPalletList.size(), 1u);
    x.w.newShapeStyle.FPalletList[1]->FIsVisible = false;
    x.w.action("actExportAsSVG")->trigger();
    EXPECT_EQ(x.messages, QStringList{x.text("NothingToExport")});
    x.messages.clear();
    // The same hidden shape is exported once the box is cleared, so it was this option that held
    // it back and not the shape itself.
    x.inDialog = [](TfrmSVGExportOptions& d) { d.chkSVGOPT_DoNotExportHiddenLineType->setChecked(false); };
    x.w.action("actExportAsSVG")->trigger();
    EXPECT_EQ(x.messages, QStringList{x.text("ExportedAsSVG") + "\n" + x.target});
}

TEST(ExchangeCommands, DashArrayOnlyWhenAsked) {
    ExchangeWindow x;
    auto s = shape(*x.w.project.PathList, 1, kBlack, 2.0f, TStrokeDash::Dash);
    s->drawLinePath({0, 0}, {10, 0});
    add(*x.w.project.PathList, std::move(s));
    x.w.action("actExportAsSVG")->trigger();
    pugi::xml_document doc;
    ASSERT_TRUE(loadXml(doc, x.written()));
    // An attribute that doesn't exist converts to false in pugixml. The shape is dashed, but the
    // box that suppresses dashes is ticked by default.
    EXPECT_FALSE(svgElements(doc).at(0).attribute("stroke-dasharray"));
    x.inDialog = [](TfrmSVGExportOptions& d) { d.chkSVGOPT_DoNotOutputStrokeDash->setChecked(false); };
    x.w.action("actExportAsSVG")->trigger();
    ASSERT_TRUE(loadXml(doc, x.written()));
    EXPECT_STREQ(svgElements(doc).at(0).attribute("stroke-dasharray").value(), "3 1");
}

TEST(ExchangeCommands, UnwritableFileShowsTheReason) {
    ExchangeWindow x;
    x.addDrawing();
    // The folders don't exist and the export doesn't create them, so opening the file fails.
    x.target = x.out.filePath("no/such/folder/drawing.svg");
    x.w.action("actExportAsSVG")->trigger();
    ASSERT_EQ(x.messages.size(), 1);
    EXPECT_EQ(x.kinds.front(), TExchangeMessageKind::Error);
    // The wording isn't fixed, only that there is a reason and that it isn't the message for an
    // empty drawing.
    EXPECT_FALSE(x.messages.front().isEmpty());
    EXPECT_NE(x.messages.front(), x.text("NothingToExport"));
}

TEST(ExchangeCommands, DialogLooksRight) {
    ExchangeWindow x;
    // Gives the same dialog that the export commands use, without running a command or showing it.
    TfrmSVGExportOptions& d = x.w.svgExportOptionsDialog();
    d.setFormat(TShapeExportFormat::DXF);
    x.w.localizeForm(&d);
    // The dialog is never shown, so its size has to be fitted by hand once the translated texts
    // are in, before it is grabbed.
    d.adjustSize();
    const QImage shot = d.grab().toImage();
    EXPECT_GT(shot.width(), 300);
    EXPECT_EQ(d.gbSVG_Options->title(), "Export Options");
    EXPECT_EQ(d.btnSVG_Export->text(), "Export");
    EXPECT_EQ(d.chkSVG_Out_Template->text(), "Include repository templates to SVG/DXF");
    if (const QByteArray keep = qgetenv("KORVEL_KEEP_EXPORT"); !keep.isEmpty())
        shot.save(QString::fromLocal8Bit(keep) + "/export_options_dialog.png");
}

TEST(ExchangeCommands, DotDiameterBoxTakesArithmeticOnReturn) {
    ExchangeWindow x;
    TfrmSVGExportOptions& d = x.w.svgExportOptionsDialog();
    QStringList errors;
    d.OnExpressionError = [&errors](const QString& text) { errors << text; };
    // Enters a text and sends Return to the number box itself. sendEvent returns only after the
    // event is handled, so the value can be checked straight away.
    auto typeAndReturn = [&d](const QString& text) {
        d.nbSVGDotRadius->textEdit()->setText(text);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(d.nbSVGDotRadius, &key);
    };
    typeAndReturn("0.5*3");
    EXPECT_NEAR(d.nbSVGDotRadius->value(), 1.5, 1e-9);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_NEAR(d.settings().FSVGDotRadius, 0.75f, 1e-6f) << "half the diameter";
    // The result 8 is above the upper limit and is cut to 3, with no error reported.
    typeAndReturn("2*4");
    EXPECT_NEAR(d.nbSVGDotRadius->value(), 3.0, 1e-9) << "kept within 0.01 to 3";
    // An unfinished expression is an error, and the box keeps the 3 from the step before.
    typeAndReturn("1+");
    EXPECT_EQ(errors.size(), 1) << "the parser's message";
    EXPECT_NEAR(d.nbSVGDotRadius->value(), 3.0, 1e-9) << "the value stays";
}

// ---- Import ---------------------------------------------------------------------------------

TEST(ExchangeCommands, ImportSplitsScalesSelectsAndUndoes) {
    ExchangeWindow x;
    // A vertical line that the imported drawing will cross.
    TKV_Path* before = addLine(*x.w.project.PathList, {10, -50}, {10, 50});
    // Selected on purpose, so that the check further down can show that the import clears it.
    before->SetSelected(true);
    // Puts the present drawing into the history first, so that the single undo at the end has this
    // state to return to.
    x.w.saveUndoSnapshot(QStringLiteral("test"));
    const int steps = x.w.editing.FUndoHistory.undoDepth();
    // The width of 20 mm for 40 units makes half a millimetre per unit, so 20 is proposed for a
    // drawing 40 units wide. The path gives three sides, and the separate line repeats its first
    // side.
    x.openTarget = writeFile(x.out, "in.svg",
                             "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' viewBox='0 0 40 40'>"
                             "<path d='M0,0 L40,0 L40,20 Z'/>"
                             "<line x1='0' y1='0' x2='40' y2='0'/></svg>");
    // Zero isn't positive and "abc" isn't a number, so both lead to another question; 40 is
    // accepted and doubles the proposed size.
    x.sizeAnswers = {QString("0"), QString("abc"), QString("40")};
    x.w.action("actImportSVG")->trigger();
    EXPECT_EQ(x.steps, (QStringList{"open", "size", "size", "size"})) << "asked again until a positive number";
    EXPECT_TRUE(x.openFilter.contains("*.svg"));
    EXPECT_EQ(x.questions.front(), x.text("ImportSVGAsIs"));
    EXPECT_EQ(x.questions.at(1), x.text("asksize") + "|" + x.text("asksizebody"));
    EXPECT_EQ(x.proposals.front(), "20") << "40 user units at half a millimetre each";
    EXPECT_FALSE(before->FSelected) << "the import deselects first";
    // Three lines of the path (the close adds the last); the separate line is its duplicate.
    ASSERT_EQ(x.w.project.PathList->count(), 4);
    float left = 1e9f, right = -1e9f;
    // Starts at 1 because item 0 is the line that was there before.
    for (int i = 1; i < 4; ++i) {
        const TKV_Path* s = x.w.project.PathList->items(i);
        EXPECT_EQ(s->FShapeType, ShapeTypes::Line);
        EXPECT_TRUE(s->FSelected);
        EXPECT_EQ(s->FLayerID, x.w.editing.FActiveLayer);
        left = std::min({left, s->FStartPt.X, s->FEndPt.X});
        right = std::max({right, s->FStartPt.X, s->FEndPt.X});
    }
    EXPECT_NEAR(right - left, 40.0f, 1e-3f) << "scaled to the asked width";
    EXPECT_FALSE(x.w.project.FIntersections->isEmpty()) << "split shapes meet the drawing";
    // The whole import, with its split, scaling and selection, is one undo step.
    EXPECT_EQ(x.w.editing.FUndoHistory.undoDepth(), steps + 1);
    x.w.action("actUndo")->trigger();
    EXPECT_EQ(x.w.project.PathList->count(), 1);
}

// When the split question is answered with no, the three sides stay a single shape of type Other,
// and no intersections are worked out for it.
TEST(ExchangeCommands, ImportWithoutSplittingKeepsOneFreePath) {
    ExchangeWindow x;
    x.explode = false;
    x.openTarget = writeFile(x.out, "in.svg",
                             "<svg xmlns='http://www.w3.org/2000/svg'><path d='M0,0 L10,0 L10,10 Z'/></svg>");
    x.sizeAnswers = {QString("10")};
    x.w.action("actImportSVG")->trigger();
    ASSERT_EQ(x.w.project.PathList->count(), 1);
    EXPECT_EQ(x.w.project.PathList->items(0)->FShapeType, ShapeTypes::Other);
    EXPECT_TRUE(x.w.project.FIntersections->isEmpty());
}

TEST(ExchangeCommands, ImportFixtureWithGroupsAndTransforms) {
    ExchangeWindow x;
    x.openTarget = QString::fromStdString(testDataPath("svg/groups_transforms.svg"));
    // The first run is cancelled at the size question and serves only to learn the proposed size.
    // Giving that answer back in the second run keeps the scale, so the coordinates checked below
    // are those of the file in millimetres.
    x.sizeAnswers = {std::nullopt};
    x.w.action("actImportSVG")->trigger();
    ASSERT_EQ(x.proposals.size(), 1);
    x.sizeAnswers = {x.proposals.front()};
    x.proposals.clear();
    x.w.action("actImportSVG")->trigger();
    // Two lines; circles under a shear come in as their Bezier outline.
    int lines = 0, circles = 0, curves = 0;
    for (TKV_Path* s : *x.w.project.PathList) {
        lines += s->FShapeType == ShapeTypes::Line ? 1 : 0;
        circles += s->FShapeType == ShapeTypes::Ellipse ? 1 : 0;
        curves += s->FShapeType == ShapeTypes::Bezier ? 1 : 0;
        EXPECT_TRUE(s->FSelected);
    }
    EXPECT_EQ(lines, 2);
    // However many Bezier pieces the sheared outlines are made of, they count as one circle here,
    // and together with the ellipses that must make four.
    EXPECT_EQ(circles + (curves > 0 ? 1 : 0), 4);
    const TKV_Path* moved = nullptr;
    for (TKV_Path* s : *x.w.project.PathList)
        if (s->FShapeType == ShapeTypes::Line && std::abs(s->FStartPt.Y - 20) < 1e-3f) moved = s;
    // The loop above finds the line by its start at Y = 20, which holds only because the size was
    // left as proposed. The assertion protects the two reads that follow.
    ASSERT_NE(moved, nullptr) << "the translated group's line";
    EXPECT_NEAR(moved->FStartPt.X, 10, 1e-3);
    EXPECT_NEAR(moved->FEndPt.X, 15, 1e-3);
}

TEST(ExchangeCommands, CancelledImportChangesNothing) {
    ExchangeWindow x;
    addLine(*x.w.project.PathList, {0, 0}, {10, 0});
    const int steps = x.w.editing.FUndoHistory.undoDepth();
    x.openTarget = QString::fromStdString(testDataPath("svg/duplicates.svg"));
    // Cancelling comes as late as possible, after the file was read and the size asked for, and
    // must still leave no shape, no undo step and no message.
    x.sizeAnswers = {std::nullopt};
    x.w.action("actImportSVG")->trigger();
    EXPECT_EQ(x.w.project.PathList->count(), 1);
    EXPECT_EQ(x.w.editing.FUndoHistory.undoDepth(), steps);
    EXPECT_TRUE(x.messages.isEmpty());

    // With no file chosen the command ends at once.
    x.openTarget.clear(); // the open dialog cancelled: not even the question
    x.questions.clear();
    x.w.action("actImportSVG")->trigger();
    EXPECT_TRUE(x.questions.isEmpty());
}

TEST(ExchangeCommands, ImportRefusalsAreShownInTheUsersLanguage) {
    ExchangeWindow x;
    x.addDrawing();
    // The counts before the import; the checks below are relative to them, so addDrawing may
    // change without touching this test.
    const int shapes = x.w.project.PathList->count();
    const int steps = x.w.editing.FUndoHistory.undoDepth();
    // A circle stretched a hundred million times beside an ordinary outline;
    // the first size answer is absurd.
    x.openTarget = writeFile(x.out, "stretched.svg",
                             "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' viewBox='0 0 100 100'>"
                             "<path d='M 10 10 L 90 10 C 95 40 95 60 90 90 Z'/>"
                             "<g transform='matrix(100000000 0 0 1 0 0)'><circle cx='0.5' cy='50' r='40'/></g></svg>");
    // The matrix puts the circle's centre at X = 50,000,000, far beyond the outline, so it is
    // dropped and reported before the size is asked. Then 1e30 is refused with a message, and 80
    // is taken at the second question.
    x.sizeAnswers = {QString("1e30"), QString("80")};
    x.w.action("actImportSVG")->trigger();
    ASSERT_EQ(x.messages.size(), 2);
    // One element: the message's form for one.
    EXPECT_EQ(x.messages[0], formatPlural(*x.w.interfaceSettings.FMultiLang, x.w.interfaceSettings.FLangID,
                                          "svgImportFarOffLeftOut", 1, {1, int(kMaxSvgImportCoordinate)}));
    EXPECT_TRUE(x.messages[0].startsWith("Left out 1 element lying")) << x.messages[0].toStdString();
    EXPECT_EQ(x.messages[1], x.w.interfaceSettings.format("svgImportSizeRefused",
                                                               {proposedImportSizeText(1e30), int(kMaxSvgImportSizeMm)}));
    EXPECT_EQ(x.proposals.size(), 2) << "asked again after the refusal";
    // A dropped element doesn't stop the rest of the file from coming in.
    EXPECT_EQ(x.w.project.PathList->count(), shapes + 3) << "the outline split: a line, a curve, the closing line";
    EXPECT_EQ(x.w.editing.FUndoHistory.undoDepth(), steps + 1);

    // A file that would make too many shapes: one message, nothing added, no undo step.
    x.messages.clear();
    x.kinds.clear();
    std::string lines;
    // 2100 line elements; i % 90 only keeps the start points between 0 and 89, so that none of
    // them is far off and the number of shapes is what gets refused.
    for (int i = 0; i < 2100; ++i) lines += "<line x1='" + std::to_string(i % 90) + "' y1='0' x2='5' y2='5'/>";
    x.openTarget = writeFile(x.out, "many.svg",
                             QByteArray::fromStdString("<svg xmlns='http://www.w3.org/2000/svg'>" + lines + "</svg>"));
    x.w.action("actImportSVG")->trigger();
    EXPECT_EQ(x.messages, QStringList{x.w.interfaceSettings.format("svgImportTooManyShapes",
                                                                        {int(kMaxSvgImportShapes)})});
    // Too many shapes is a warning, not an error, and unlike the dropped circle it refuses the
    // file as a whole.
    EXPECT_EQ(x.kinds, std::vector<TExchangeMessageKind>{TExchangeMessageKind::Warning});
    EXPECT_EQ(x.w.project.PathList->count(), shapes + 3);
    EXPECT_EQ(x.w.editing.FUndoHistory.undoDepth(), steps + 1);
}

// A file whose clip path would cut a circle: imported whole, and the user is told.
TEST(ExchangeCommands, ClipPathsLeftUncutAreSaid) {
    ExchangeWindow x;
    x.openTarget = QString::fromStdString(testDataPath("svg/structures/clip_path.svg"));
    x.sizeAnswers = {QString("100")};
    x.w.action("actImportSVG")->trigger();
    ASSERT_EQ(x.messages.size(), 1);
    // Compares with the program's own plural table; the check after it pins the singular wording,
    // which a wrong plural form would not pass.
    EXPECT_EQ(x.messages[0], formatPlural(*x.w.interfaceSettings.FMultiLang, x.w.interfaceSettings.FLangID,
                                          "svgImportClipPathsIgnored", 1, {1}));
    EXPECT_TRUE(x.messages[0].startsWith("1 element is cut")) << x.messages[0].toStdString();
    EXPECT_EQ(x.kinds, std::vector<TExchangeMessageKind>{TExchangeMessageKind::Warning});
    // The warning doesn't stop the import.
    EXPECT_GT(x.w.project.PathList->count(), 0);
}

TEST(ExchangeCommands, ImportFailuresAndWarningsAreShown) {
    ExchangeWindow x;
    x.openTarget = QString::fromStdString(testDataPath("svg/malformed.svg"));
    x.w.action("actImportSVG")->trigger();
    ASSERT_EQ(x.messages.size(), 1);
    EXPECT_EQ(x.kinds.front(), TExchangeMessageKind::Error);
    EXPECT_TRUE(x.messages.front().contains("malformed.svg")) << "the message names the file";
    EXPECT_EQ(x.w.project.PathList->count(), 0);

    x.messages.clear();
    x.kinds.clear();
    // SVG's rotate takes one number or three, so two make the transform invalid. It is skipped
    // with a warning that quotes it, and the line itself is kept.
    x.openTarget = writeFile(x.out, "rot.svg",
                             "<svg xmlns='http://www.w3.org/2000/svg'>"
                             "<line transform='rotate(30, 1)' x1='0' y1='0' x2='10' y2='0'/></svg>");
    x.sizeAnswers = {QString("10")};
    x.w.action("actImportSVG")->trigger();
    ASSERT_EQ(x.messages.size(), 1);
    EXPECT_EQ(x.kinds.front(), TExchangeMessageKind::Warning);
    EXPECT_TRUE(x.messages.front().startsWith("Warning: Invalid transform string format: rotate(30, 1)"));
    EXPECT_EQ(x.w.project.PathList->count(), 1) << "imported untransformed";

    x.messages.clear();
    // A desc element holds no shape, so the file reads without error but gives nothing to import.
    x.openTarget = writeFile(x.out, "empty.svg", "<svg xmlns='http://www.w3.org/2000/svg'><desc>x</desc></svg>");
    x.w.action("actImportSVG")->trigger();
    EXPECT_EQ(x.messages, QStringList{x.text("Nothing2Import")});
}

TEST(ExchangeCommands, ExportThenImportGivesTheDrawingBack) {
    ExchangeWindow x;
    // The lines don't touch, so the export keeps them apart and the import can give back exactly
    // two. They span X from 0 to 30, which leads to the proposal of 30 below.
    addLine(*x.w.project.PathList, {0, 0}, {30, 0});
    addLine(*x.w.project.PathList, {0, 10}, {0, 40});
    x.w.action("actExportAsSVG")->trigger();
    ASSERT_TRUE(QFile::exists(x.target));
    x.openTarget = x.target;
    x.sizeAnswers = {QString("30")};
    x.w.action("actImportSVG")->trigger();
    EXPECT_EQ(x.proposals, QStringList{"30"}) << "one user unit is one millimetre";
    // The copies lie on top of the originals and are still kept: shapes already in the drawing
    // don't count as duplicates of imported ones. The assertion also guards the indexes used
    // below.
    ASSERT_EQ(x.w.project.PathList->count(), 4);
    // At the asked width the copies lie on the originals.
    for (int i = 0; i < 2; ++i) {
        const TKV_Path* a = x.w.project.PathList->items(i);
        // The import appends in file order, so copy i stands two places after its original.
        const TKV_Path* b = x.w.project.PathList->items(i + 2);
        EXPECT_TRUE(b->FSelected);
        EXPECT_NEAR(a->FStartPt.X, b->FStartPt.X, 1e-3f);
        EXPECT_NEAR(a->FStartPt.Y, b->FStartPt.Y, 1e-3f);
        EXPECT_NEAR(a->FEndPt.X, b->FEndPt.X, 1e-3f);
        EXPECT_NEAR(a->FEndPt.Y, b->FEndPt.Y, 1e-3f);
    }
}
