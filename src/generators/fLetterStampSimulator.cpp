/*
 * Runs a two-page dialog: the main page picks a font set, takes a text and shows the stamp report,
 * and the editor page edits one set as a grid of letter, quantity and width. The sets live in
 * FFontSets, and the combo box lists their names in the same order, so its index also picks the
 * set. Edits reach a set only at Save, which reads the grid, replaces the set's stamps and writes
 * the data file. Questions and messages go through FPrompts, and a missing confirmation function
 * counts as a refusal. FFillingGrid must be up whenever code fills the grid, or those changes
 * would count as the user's.
 */
#include "generators/fLetterStampSimulator.h"

#include "widgets/fFormParts.h"
#include "widgets/fNumberBox.h"
#include "settings/uUserFileProblems.h"
#include "texts/uMultiLang.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <charconv>

namespace {


// A width as the user typed it: the shortest text that reads back as the same single.
QString widthText(float width) {
    // The shortest form of a float, sign and exponent included, fits easily in 32 characters. A
    // width of 0.1 gives "0.1" and not 0.100000001, and 3.0 gives "3".
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, width);
    // to_chars writes no terminating zero, so the length has to come from r.ptr.
    return QString::fromLatin1(buffer, static_cast<int>(r.ptr - buffer));
}

} // namespace

// Only the words are translated. The pattern is added here, so a missing translation can't lose
// the file type.
QString TfrmLetterStampSimulator::fileFilter() const {
    const QString words = FMultiLang ? FMultiLang->getTranslation(FLangID, QStringLiteral("letterStampFileFilter")) : QString();
    return (words.isEmpty() ? QStringLiteral("Letter stamp file for Korvel") : words) + QStringLiteral(" (*.kvls)");
}

// Sets up the prompts, then the widgets of both pages, then the start states, and connects the
// signals last, so that filling the grid and setting the boxes here runs no handler.
TfrmLetterStampSimulator::TfrmLetterStampSimulator(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLetterStampSimulator"));
    setWindowTitle(QStringLiteral("Letter Stamp Simulator"));
    resize(948, 568);

    // Cancel gives none while OK on an empty field gives an empty string, so callers can tell the
    // two apart.
    FPrompts.AskText = [this](const QString& caption, const QString& question, const QString& initial) {
        bool ok = false;
        const QString text = QInputDialog::getText(this, caption, question, QLineEdit::Normal, initial, &ok);
        return ok ? std::optional<QString>(text) : std::nullopt;
    };
    // Dismissing the box without a choice counts as No.
    FPrompts.Confirm = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    // The filter is built at each opening, so a language set after construction still takes
    // effect.
    FPrompts.AskOpenFileName = [this] {
        return rememberFileDialogChoice(QFileDialog::getOpenFileName(this, QString(), fileDialogPath(), fileFilter()));
    };
    // The dialog is built by hand instead of through getSaveFileName so that it can carry a
    // default suffix: "stamps" typed without one comes back as "stamps.kvls". Cancelling passes on
    // an empty name.
    FPrompts.AskSaveFileName = [this] {
        QFileDialog dlg(this, QString(), fileDialogPath(QStringLiteral("letter_stamp_export_from_korvel")), fileFilter());
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(QStringLiteral("kvls"));
        return rememberFileDialogChoice(
            dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().front() : QString());
    };
    FPrompts.ShowError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
    FPrompts.ShowNotice = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };

    auto* root = new QVBoxLayout(this);
    tabLS = named(new QStackedWidget, "tabLS");
    root->addWidget(tabLS);

    // ---- Main page ----
    tabLS_Main = named(new QWidget, "tabLS_Main");
    auto* main = new QVBoxLayout(tabLS_Main);
    auto* top = new QHBoxLayout;
    lblLS_FontSet = named(new QLabel(QStringLiteral("Font Set Name: ")), "lblLS_FontSet");
    cmbLS_FontSet = named(new QComboBox, "cmbLS_FontSet");
    cmbLS_FontSet->setMinimumWidth(220);
    btnLS_AddFont = named(new QPushButton(QStringLiteral("Add")), "btnLS_AddFont");
    btnLS_EditFont = named(new QPushButton(QStringLiteral("Edit")), "btnLS_EditFont");
    btnLS_Rename = named(new QPushButton(QStringLiteral("Rename")), "btnLS_Rename");
    btnLS_DeleteFont = named(new QPushButton(QStringLiteral("Delete")), "btnLS_DeleteFont");
    btnLS_Export = named(new QPushButton(QStringLiteral("Export")), "btnLS_Export");
    btnLS_Import = named(new QPushButton(QStringLiteral("Import")), "btnLS_Import");
    // The list type is spelled out because the pointers are of different widget classes, from
    // which no common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{lblLS_FontSet, cmbLS_FontSet, btnLS_AddFont, btnLS_EditFont,
                                                      btnLS_Rename, btnLS_DeleteFont})
        top->addWidget(w);
    top->addStretch(1);
    top->addWidget(btnLS_Export);
    top->addWidget(btnLS_Import);
    main->addLayout(top);

    lblLS_StampText = named(new QLabel(QStringLiteral("Stamp Text: ")), "lblLS_StampText");
    main->addWidget(lblLS_StampText);
    memoText = named(new QPlainTextEdit, "memoText");
    QFont big = memoText->font();
    big.setPixelSize(18);
    memoText->setFont(big);
    memoText->setFixedHeight(110);
    main->addWidget(memoText);

    auto* sizes = new QHBoxLayout;
    lblLS_StampHeight = named(new QLabel(QStringLiteral("Stamp Height (mm): ")), "lblLS_StampHeight");
    nbLS_LetterHeight = named(new TNumberBox, "nbLS_LetterHeight");
    nbLS_LetterHeight->setDecimals(1);
    // Zero is allowed here, which is why hasFrameSize has to be asked before a frame is made.
    nbLS_LetterHeight->setRange(0.0, 10000.0);
    nbLS_LetterHeight->setValue(kDefaultLetterHeight);
    nbLS_LetterHeight->setFixedWidth(80);
    lblLS_GapBetweenLines = named(new QLabel(QStringLiteral("Gap Between Lines: ")), "lblLS_GapBetweenLines");
    nbLS_LineGap = named(new TNumberBox, "nbLS_LineGap");
    nbLS_LineGap->setDecimals(1);
    nbLS_LineGap->setRange(0.0, 10000.0);
    nbLS_LineGap->setValue(kDefaultLineGap);
    nbLS_LineGap->setFixedWidth(80);
    btnLS_Calc = named(new QPushButton(QStringLiteral("Calculate")), "btnLS_Calc");
    btnLS_MakePlaceholder = named(new QPushButton(QStringLiteral("Create Frame")), "btnLS_MakePlaceholder");
    for (QWidget* w : std::initializer_list<QWidget*>{lblLS_StampHeight, nbLS_LetterHeight, lblLS_GapBetweenLines,
                                                      nbLS_LineGap, btnLS_Calc, btnLS_MakePlaceholder})
        sizes->addWidget(w);
    sizes->addStretch(1);
    main->addLayout(sizes);

    memoUsage = named(new QPlainTextEdit, "memoUsage");
    memoUsage->setReadOnly(true);
    memoUsage->setFont(big);
    main->addWidget(memoUsage, 1);
    tabLS->addWidget(tabLS_Main);

    // ---- Editor page ----
    tabLS_EditFont = named(new QWidget, "tabLS_EditFont");
    auto* editor = new QVBoxLayout(tabLS_EditFont);
    auto* face = new QHBoxLayout;
    lblLS_FontFace = named(new QLabel(QStringLiteral("Font Name:")), "lblLS_FontFace");
    edFontName = named(new QLineEdit, "edFontName");
    edFontName->setMinimumWidth(260);
    face->addWidget(lblLS_FontFace);
    face->addWidget(edFontName);
    face->addStretch(1);
    editor->addLayout(face);
    sgrid = named(new QTableWidget(kLetterStampGridRows, 3), "sgrid");
    sgrid->setFont(big);
    sgrid->verticalHeader()->setDefaultSectionSize(28);
    sgrid->setColumnWidth(0, 140);
    sgrid->setColumnWidth(1, 120);
    sgrid->setColumnWidth(2, 160);
    editor->addWidget(sgrid, 1);
    auto* editButtons = new QHBoxLayout;
    btnLS_Save = named(new QPushButton(QStringLiteral("Save")), "btnLS_Save");
    btnLS_SaveAs = named(new QPushButton(QStringLiteral("Save As...")), "btnLS_SaveAs");
    btnLS_Close = named(new QPushButton(QStringLiteral("Close")), "btnLS_Close");
    editButtons->addStretch(1);
    editButtons->addWidget(btnLS_Save);
    editButtons->addWidget(btnLS_SaveAs);
    editButtons->addWidget(btnLS_Close);
    editor->addLayout(editButtons);
    tabLS->addWidget(tabLS_EditFont);

    // Start states.
    enableSetButtons(false);
    // Kept apart from enableSetButtons because it waits for a calculation, not for a set.
    btnLS_MakePlaceholder->setEnabled(false);
    // Also creates the cell items, which a new table doesn't have and which the fill methods use
    // without checking.
    clearGrid();

    // This signal also fires when code changes the index, so FFontSets has to be up to date before
    // the combo box is touched.
    connect(cmbLS_FontSet, &QComboBox::currentIndexChanged, this, [this] { cmbLS_FontSetChange(); });
    connect(btnLS_AddFont, &QPushButton::clicked, this, [this] { btnLS_AddFontClick(); });
    connect(btnLS_EditFont, &QPushButton::clicked, this, [this] { btnLS_EditFontClick(); });
    connect(btnLS_Rename, &QPushButton::clicked, this, [this] { btnLS_RenameClick(); });
    connect(btnLS_DeleteFont, &QPushButton::clicked, this, [this] { btnLS_DeleteFontClick(); });
    connect(btnLS_Calc, &QPushButton::clicked, this, [this] { btnLS_CalcClick(); });
    connect(btnLS_MakePlaceholder, &QPushButton::clicked, this, [this] { btnLS_MakePlaceholderClick(); });
    connect(btnLS_Export, &QPushButton::clicked, this, [this] { btnLS_ExportClick(); });
    connect(btnLS_Import, &QPushButton::clicked, this, [this] { btnLS_ImportClick(); });
    // textEdited fires for typing only, not for setText, so code that sets the name has to call
    // setGridFontFamily itself.
    connect(edFontName, &QLineEdit::textEdited, this, [this] { edFontNameTyping(); });
    // itemChanged fires for changes made by code too; FFillingGrid filters those out.
    connect(sgrid, &QTableWidget::itemChanged, this, [this] { sgridEditingDone(); });
    connect(btnLS_Save, &QPushButton::clicked, this, [this] { btnLS_SaveClick(false); });
    connect(btnLS_SaveAs, &QPushButton::clicked, this, [this] { btnLS_SaveClick(true); });
    connect(btnLS_Close, &QPushButton::clicked, this, [this] { btnLS_CloseClick(); });
}

// Without a translator the text is empty, unlike texts(), which falls back to a built-in object.
QString TfrmLetterStampSimulator::textOf(const char* aKey) const {
    return FMultiLang ? FMultiLang->getTranslation(FLangID, QString::fromLatin1(aKey)) : QString();
}

// Gives the message helpers, which take a reference, an object even when FMultiLang is null. The
// fallback is built once, at the first such call.
const TMultiLang& TfrmLetterStampSimulator::texts() const {
    if (FMultiLang) return *FMultiLang;
    static const TMultiLang builtIn;
    return builtIn;
}

// Absolute paths are compared, so a relative spelling of the data file is recognised too. While
// FAppDataPath is empty, no file counts as the data file.
bool TfrmLetterStampSimulator::isDataFile(const QString& aFileName) const {
    return !FAppDataPath.isEmpty() &&
           QFileInfo(aFileName).absoluteFilePath() == QFileInfo(getFilename()).absoluteFilePath();
}

// Renaming a set to the name it already has doesn't get this far, because promptFontSetName
// returns none for an unchanged name.
bool TfrmLetterStampSimulator::nameIsFree(const QString& aName) const {
    if (!FFontSets.findFontSetByName(aName)) return true;
    if (FPrompts.ShowError) FPrompts.ShowError(texts().formatTranslation(FLangID, QStringLiteral("LS_NameExists"), {aName}));
    return false;
}

// ---- File --------------------------------------------------------------------------------------

bool TfrmLetterStampSimulator::loadAllFontSets(const QString& aFileName) {
    // Decides whether the read is recorded in FFileState for later merging, and whether a damaged
    // file is handled as the user's own data or as an import that is left alone.
    const bool dataFile = isDataFile(aFileName);
    // The leading :: picks the free function; without it the member of the same name would be
    // found. It adds to FFontSets, so sets already loaded stay.
    const TLetterStampSetsRead read = ::loadAllFontSets(aFileName, FFontSets, dataFile ? &FFileState : nullptr);
    // If the file could not be read, the boxes keep their present numbers.
    if (read.FileRead) {
        nbLS_LetterHeight->setValue(read.LetterHeight);
        nbLS_LineGap->setValue(read.Gap);
    }
    // Each save passes the box values together with FFileState, so the state takes its numbers
    // from the boxes and not from the read result.
    if (dataFile) {
        // What the boxes show is what this copy holds of the file.
        FFileState.LetterHeight = nbLS_LetterHeight->value();
        FFileState.Gap = nbLS_LineGap->value();
    }
    // The sets are already in FFontSets at this point, so the change handler finds the set behind
    // the index when the first item is added.
    for (const QString& name : read.AppendedNames) cmbLS_FontSet->addItem(name);
    if (read.SelectFirst) {
        cmbLS_FontSet->setCurrentIndex(0);
        enableSetButtons(true);
    } else if (!FFontSets.empty() && cmbLS_FontSet->currentIndex() < 0) {
        // The file's first set was skipped: the first readable one is selected.
        cmbLS_FontSet->setCurrentIndex(0);
        enableSetButtons(true);
    }
    QString message;
    // An unreadable file takes precedence over skipped sets, so one call shows at most one
    // message.
    if (!read.Unreadable.isEmpty()) {
        if (dataFile) {
            const TUserFileReport report = reportUnreadableFile(aFileName, read.Unreadable);
            // A damaged file that could not be moved away marks the state as not writable, and
            // saveSharedFontSets gets that state at the next save.
            FFileState.Writable = !report.LeftInPlace;
            message = userFileProblemText(report, texts(), FLangID);
        } else {
            message = texts().formatTranslation(FLangID, QStringLiteral("UserFileNotRead"),
                                                {QDir::toNativeSeparators(aFileName), read.Unreadable});
        }
    } else if (!read.Skipped.isEmpty()) {
        TUserFileReport report;
        if (dataFile) {
            report = reportPartlyReadFile(aFileName, read.Skipped);
        } else {
            // An imported file is never written: what was skipped stays in it.
            report.Kind = TUserFileReport::TKind::PartlyRead;
            report.FileName = aFileName;
            report.Skipped = read.Skipped;
        }
        message = userFileProblemText(report, texts(), FLangID);
    }
    // The result depends on the message and not on whether it could be shown: without ShowError a
    // problem still returns false.
    if (message.isEmpty()) return true;
    if (FPrompts.ShowError) FPrompts.ShowError(message);
    return false;
}

// The data file goes through the merging save with FFileState, while another file, such as an
// export, is simply written from FFontSets.
bool TfrmLetterStampSimulator::saveAllFontSets(const QString& aFileName) {
    QString error;
    TUserFileReport unreadable;
    const bool saved =
        isDataFile(aFileName)
            ? saveSharedFontSets(aFileName, FFontSets, nbLS_LetterHeight->value(), nbLS_LineGap->value(), FFileState,
                                 &error, &unreadable)
            : ::saveAllFontSets(aFileName, FFontSets, nbLS_LetterHeight->value(), nbLS_LineGap->value(), &error);
    // Reported apart from the result, because the file found on disk may be unreadable whether or
    // not the save then succeeds. Both messages can appear in one call.
    if (!unreadable.ok() && FPrompts.ShowError) FPrompts.ShowError(userFileProblemText(unreadable, texts(), FLangID));
    if (!saved) {
        if (FPrompts.ShowError) FPrompts.ShowError(userFileNotSavedText(aFileName, error, texts(), FLangID));
        return false;
    }
    // Reached only after a successful write; a failed one leaves the flag as it was.
    FIsModified = false;
    return true;
}

// FEditingFontSet is a plain pointer to a set that FFontSets owns, so it has to be dropped before
// the list is cleared.
void TfrmLetterStampSimulator::clearFontSets() {
    // The editor's set goes with the list.
    FEditingFontSet = nullptr;
    FFontSets.clearAll();
    cmbLS_FontSet->clear();
    enableSetButtons(false);
}

// Returns null when nothing is selected or the index lies past the list. The list still owns the
// set, and the pointer holds until that set is erased; adding others doesn't move it.
TLS_FontSet* TfrmLetterStampSimulator::getSelectedFontSet() const {
    const int i = cmbLS_FontSet->currentIndex();
    if (i < 0 || i >= static_cast<int>(FFontSets.size())) return nullptr;
    return FFontSets[std::size_t(i)].get();
}

// Add, Import and Export are left out, since they also work without a set.
void TfrmLetterStampSimulator::enableSetButtons(bool aEnabled) {
    for (QPushButton* b : {btnLS_EditFont, btnLS_DeleteFont, btnLS_Rename, btnLS_Calc}) b->setEnabled(aEnabled);
}

// None means cancelled or unchanged. A new set is asked for with an empty initial name, so
// answering with an empty name creates nothing.
std::optional<QString> TfrmLetterStampSimulator::promptFontSetName(const QString& aInitial) {
    if (!FPrompts.AskText) return std::nullopt;
    const std::optional<QString> name =
        FPrompts.AskText(textOf("LS_FontsetNameCaption"), textOf("LS_FontsetNameQ"), aInitial);
    if (!name || *name == aInitial) return std::nullopt;
    return name;
}

// ---- Pages and grid -------------------------------------------------------------------------------

void TfrmLetterStampSimulator::showMainPage() { tabLS->setCurrentWidget(tabLS_Main); }
void TfrmLetterStampSimulator::showEditorPage() { tabLS->setCurrentWidget(tabLS_EditFont); }

// Changes a copy of the present font, so the grid keeps its 18-pixel size.
void TfrmLetterStampSimulator::setGridFontFamily(const QString& aFamily) {
    QFont f = sgrid->font();
    f.setFamily(aFamily);
    sgrid->setFont(f);
}

// Puts new items in every row: no letter, quantity 0, width 3.0. The table deletes the items they
// replace, so no pointer to a cell may be kept across this call.
void TfrmLetterStampSimulator::clearGrid() {
    FFillingGrid = true;
    sgrid->setHorizontalHeaderLabels({QStringLiteral("Letter"), QStringLiteral("Qty."), QStringLiteral("Width (mm)")});
    for (int r = 0; r < kLetterStampGridRows; ++r) {
        sgrid->setItem(r, 0, new QTableWidgetItem(QString()));
        sgrid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("0")));
        sgrid->setItem(r, 2, new QTableWidgetItem(QStringLiteral("3.0")));
    }
    FFillingGrid = false;
    FIsModified = false;
}

// Needs the items clearGrid makes. It stops at the end of the letters or of the rows, whichever
// comes first, and leaves quantities and widths at their start values.
void TfrmLetterStampSimulator::fillGirdWithDefaultLetters() {
    FFillingGrid = true;
    const QStringList letters = letterStampDefaultLetters();
    for (int r = 0; r < letters.size() && r < kLetterStampGridRows; ++r) sgrid->item(r, 0)->setText(letters[r]);
    FFillingGrid = false;
}

void TfrmLetterStampSimulator::fillGridFromFontSet(const TLS_FontSet& aSet) {
    edFontName->setText(aSet.FFontFace);
    setGridFontFamily(aSet.FFontFace);
    clearGrid();
    // Raised again because clearGrid lowers the flag when it ends; otherwise each setText below
    // would mark the set as modified.
    FFillingGrid = true;
    int r = 0;
    // One row for each stamp, in the set's order. With 5 stamps, rows 0 to 4 are filled and the
    // rest keep the blank letter, 0 and 3.0 from clearGrid.
    for (const auto& stamp : aSet.FLetterStamps) {
        if (r >= kLetterStampGridRows) break;
        sgrid->item(r, 0)->setText(letterStampGridLetter(stamp->FLetter));
        sgrid->item(r, 1)->setText(QString::number(stamp->FQuantity));
        sgrid->item(r, 2)->setText(widthText(stamp->FWidth));
        ++r;
    }
    FFillingGrid = false;
}

// ---- Handlers --------------------------------------------------------------------------------------

void TfrmLetterStampSimulator::cmbLS_FontSetChange() {
    // Shows the stamp text in the set's typeface. When the list becomes empty there is no set, and
    // the memo keeps its last font.
    if (const TLS_FontSet* set = getSelectedFontSet()) {
        QFont f = memoText->font();
        f.setFamily(set->FFontFace);
        memoText->setFont(f);
    }
}

void TfrmLetterStampSimulator::btnLS_AddFontClick() {
    // With no set being edited, Save asks for a name and makes a new one.
    FEditingFontSet = nullptr;
    // A new set starts in the typeface a set has by default.
    if (edFontName->text().trimmed().isEmpty()) {
        edFontName->setText(TLS_FontSet().FFontFace);
        setGridFontFamily(edFontName->text());
    }
    // Has to come before the letters: it removes what an earlier edit left in the grid and resets
    // FIsModified.
    clearGrid();
    fillGirdWithDefaultLetters();
    showEditorPage();
}

void TfrmLetterStampSimulator::btnLS_EditFontClick() {
    TLS_FontSet* set = getSelectedFontSet();
    if (!set) return;
    fillGridFromFontSet(*set);
    // Save will now write back to this set without asking for a name. Until then the set itself
    // stays unchanged.
    FEditingFontSet = set;
    FIsModified = false;
    showEditorPage();
}

// The new name is put in place in both the list and the combo box, so their order, and with it the
// index, stays the same.
void TfrmLetterStampSimulator::btnLS_RenameClick() {
    TLS_FontSet* set = getSelectedFontSet();
    if (!set) return;
    const std::optional<QString> name = promptFontSetName(set->FName);
    if (!name || !nameIsFree(*name)) return;
    set->FName = *name;
    cmbLS_FontSet->setItemText(cmbLS_FontSet->currentIndex(), *name);
    saveAllFontSets(getFilename());
}

void TfrmLetterStampSimulator::btnLS_DeleteFontClick() {
    TLS_FontSet* set = getSelectedFontSet();
    if (!set) return;
    if (!FPrompts.Confirm || !FPrompts.Confirm(textOf("LS_ok2delete"))) return;
    const int i = cmbLS_FontSet->currentIndex();
    // Must come before the erase, which destroys the set and would leave the editor's pointer
    // dangling.
    if (FEditingFontSet == set) FEditingFontSet = nullptr;
    // The list shrinks before the combo box, whose signal makes the handler look up a set by
    // index. Deleting B at index 1 of A, B, C leaves A, C in the list by the time removeItem
    // reports a change.
    FFontSets.erase(FFontSets.begin() + i);
    cmbLS_FontSet->removeItem(i);
    saveAllFontSets(getFilename());
    if (FFontSets.empty()) {
        enableSetButtons(false);
    } else {
        cmbLS_FontSet->setCurrentIndex(0);
    }
}

// Works on the text, height and gap as they are now. Later edits change neither the report nor
// FFrameSize until the next calculation.
void TfrmLetterStampSimulator::calcLetterStamps() {
    TLS_FontSet* set = getSelectedFontSet();
    if (!set) return;
    const TLetterStampReport report =
        ::calcLetterStamps(*set, memoText->toPlainText(), nbLS_LetterHeight->value(), nbLS_LineGap->value());
    memoUsage->setPlainText(report.Lines.join(QLatin1Char('\n')));
    FFrameSize = TPointF(report.Width, report.Height);
    // Enabled even when the block has no size; btnLS_MakePlaceholderClick checks that when
    // clicked.
    btnLS_MakePlaceholder->setEnabled(true);
}

void TfrmLetterStampSimulator::btnLS_MakePlaceholderClick() {
    // Four lines of length 0 are no frame: say so and stay open.
    if (!hasFrameSize()) {
        if (FPrompts.ShowNotice) FPrompts.ShowNotice(textOf("LS_NothingToFrame"));
        return;
    }
    // Set before accept() so that whoever gets the accepted dialog already finds the request and
    // FFrameSize in place.
    FFrameCreate = true;
    accept();
}

// Writes all the sets with the present height and gap, not just the selected set.
void TfrmLetterStampSimulator::btnLS_ExportClick() {
    const QString file = FPrompts.AskSaveFileName ? FPrompts.AskSaveFileName() : QString();
    if (!file.isEmpty()) saveAllFontSets(file);
}

void TfrmLetterStampSimulator::btnLS_ImportClick() {
    const QString file = FPrompts.AskOpenFileName ? FPrompts.AskOpenFileName() : QString();
    if (file.isEmpty()) return;
    loadAllFontSets(file);
    // Runs whatever the load returned, so sets that were read from a partly skipped file are still
    // stored.
    saveAllFontSets(getFilename());
}

// Only previews the typeface in the grid; the set takes the name at Save.
void TfrmLetterStampSimulator::edFontNameTyping() { setGridFontFamily(edFontName->text()); }

void TfrmLetterStampSimulator::sgridEditingDone() {
    if (!FFillingGrid) FIsModified = true;
}

// Save writes to the set being edited; Save As, or Save with none being edited, first makes a new
// set under a name the user gives.
void TfrmLetterStampSimulator::btnLS_SaveClick(bool aSaveAs) {
    TLS_FontSet* target = nullptr;
    if (FEditingFontSet && !aSaveAs) {
        target = FEditingFontSet;
    } else {
        const std::optional<QString> name = promptFontSetName(QString());
        // Two sets of one name would not both come back from the file.
        if (!name || !nameIsFree(*name)) return;
        auto set = std::make_unique<TLS_FontSet>();
        set->FName = *name;
        // Moving the unique_ptr into the list hands over ownership but leaves the set where it is,
        // so target stays valid.
        target = set.get();
        FFontSets.push_back(std::move(set));
        cmbLS_FontSet->addItem(*name);
        cmbLS_FontSet->setCurrentIndex(cmbLS_FontSet->count() - 1);
        // If the grid turns out to have a bad cell below, the editor stays open with this set as
        // its target, and the next Save doesn't ask for the name again.
        FEditingFontSet = target;
        enableSetButtons(true);
    }
    // The whole grid is read before the set changes, so a bad cell leaves it as it was.
    std::vector<TLetterStampGridRow> rows;
    for (int r = 0; r < kLetterStampGridRows; ++r) {
        // A cell without an item reads as empty text.
        auto cell = [&](int c) { return sgrid->item(r, c) ? sgrid->item(r, c)->text() : QString(); };
        rows.push_back({cell(0), cell(1), cell(2)});
    }
    std::vector<std::unique_ptr<TLetterStamp>> stamps;
    QString error;
    if (!readLetterStampGrid(rows, stamps, error)) {
        if (FPrompts.ShowError) FPrompts.ShowError(error);
        return;
    }
    target->FFontFace = edFontName->text();
    target->FLetterStamps = std::move(stamps);
    // The result isn't used: after a failed write the user has seen the message, and the changed
    // set stays in memory.
    saveAllFontSets(getFilename());
    // Set here because changing the typeface of the selected set doesn't change the index, so
    // cmbLS_FontSetChange would not run for it.
    QFont f = memoText->font();
    f.setFamily(target->FFontFace);
    memoText->setFont(f);
    showMainPage();
}

// Asks only when the grid has been changed. The rejected edits stay in the hidden grid until Add
// or Edit refills it.
void TfrmLetterStampSimulator::btnLS_CloseClick() {
    if (FIsModified && (!FPrompts.Confirm || !FPrompts.Confirm(textOf("LS_ok2close")))) return;
    showMainPage();
}
