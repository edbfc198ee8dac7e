// The interface language of the main window and of every dialog: choosing it,
// the Language menu, translating captions by component or action name, the
// "mm"/"in" word rule of inch mode, and importing a translation table.
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fFormParts.h"

#include "widgets/fNumberBox.h"
#include "canvas/uCanvasRulers.h"
#include "mainwindow/uInterfaceLanguage.h"
#include "texts/uQtTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QSet>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>

#include <exception>

namespace {

// The action a control is bound to, or none.
QAction* boundAction(const QWidget* control) {
    if (auto* tb = qobject_cast<const QToolButton*>(control); tb && tb->defaultAction()) return tb->defaultAction();
    return qobject_cast<QAction*>(control->property("boundAction").value<QObject*>());
}

void fitQuietly(QWidget* control) {
    try {
        fitTextToControl(control);
    } catch (const std::exception&) {
        // A control without text has nothing to fit.
    }
}

} // namespace

QString TfrmKorv::getSystemLanguage() const {
    const QString code = languageCodeForLocaleName(QLocale::system().name());
    return code.isEmpty() ? QStringLiteral("en") : code;
}

void TfrmKorv::applyLanguage(const QString& aLangID) {
    // 1. One code in three places (and in Qt's standard button words).
    interfaceSettings.FLangID = aLangID;
    if (interfaceRun.FQtTexts) interfaceRun.FQtTexts->setLanguage(aLangID);
    interfaceSettings.FOptions->FLangID = aLangID;
    if (project.PathList) project.PathList->FLangID = aLangID;

    // 2. Check marks of the language items.
    for (QAction* item : ui.miLanguage->actions()) {
        const QString key = item->data().toString();
        if (key.isEmpty()) continue;  // the fixed items
        item->setChecked(interfaceSettings.FMultiLang->languageTable(key).value(QStringLiteral("two-letter-codes")) ==
                         aLangID);
    }

    // 3. Widths of the Home page buttons.
    const TToolButtonWidths widths = toolButtonWidths(aLangID);
    if (widths.btnUndo) ui.btnUndo->setFixedWidth(*widths.btnUndo);
    if (widths.BtnRedo) ui.BtnRedo->setFixedWidth(*widths.BtnRedo);
    ui.btnLineSymmetry->setFixedWidth(widths.btnLineSymmetry);
    ui.btnDelete->setFixedWidth(widths.btnDelete);
    ui.btnResetView->setFixedWidth(widths.btnResetView);

    // 4., 5.
    localizeActionsAndTrees(interfaceSettings.FLangID);
    localizeForm(this);

    // 6. Texts whose keys are not the controls' names.
    auto setFrom = [this](auto* control, const char* key) {
        if (!control) return;
        const QString text = interfaceSettings.text(QString::fromLatin1(key));
        if (!text.isEmpty()) control->setText(menuCaption(text));
    };
    setFrom(ui.chkHighlightActiveLayer, "actLayer_HighlightShapesOnCurrentLayer");
    setFrom(ui.btnAddLayer, "actLayer_AddNewLayer");
    setFrom(ui.btnDeleteLayer, "actLayer_DeleteLayer");
    setFrom(ui.FMiShowLintWarnings, "showLintWarnings");

    // 7.
    fitChangeThreadLabel();

    // The dimension tool's line types, the same words as the palette editor's.
    if (ui.cmbDim_Pallet) {
        for (int i = 0; i < ui.cmbDim_Pallet->count(); ++i)
            ui.cmbDim_Pallet->setItemText(i, interfaceSettings.format(QStringLiteral("LineTypeNumber"), {i + 1}));
    }
    // Captions too long for their panels are broken into lines.
    fitPanelCaptions();

    // 8. The demo panel in the canvas's top-right corner fits its translated check box.
    placeDemoPanel();
    showToolHint();
    showLeatherCatalogNotice();
}

void TfrmKorv::localizeActionsAndTrees(const QString& aLangID) {
    // 1. Actions; the controls and menu items bound to them follow.
    for (QAction* a : FActionList) {
        const QString text = interfaceSettings.FMultiLang->getTranslation(aLangID, a->objectName());
        if (!text.isEmpty()) a->setText(menuCaption(text));
    }
    // 2. Top-level entries without an action of the main menu and the shape menu.
    auto translateTopLevel = [&](const QList<QAction*>& entries) {
        for (QAction* entry : entries) {
            if (FActions.contains(entry->objectName()) || entry->isSeparator()) continue;
            if (QMenu* sub = entry->menu()) {
                if (FMenuHeaders.contains(sub)) continue;
                const QString text = interfaceSettings.FMultiLang->getTranslation(aLangID, sub->objectName());
                if (!text.isEmpty()) sub->setTitle(menuCaption(text));
            } else {
                const QString text = interfaceSettings.FMultiLang->getTranslation(aLangID, entry->objectName());
                if (!text.isEmpty()) entry->setText(menuCaption(text));
            }
        }
    };
    translateTopLevel(ui.MainMenu1->actions());
    translateTopLevel(ui.pmForSelectedItems->actions());
    // 3., 4. The pricking-iron names and their tree.
    localizePrickingIronTree(aLangID);
    // 5. Corner modes; the chosen one stays chosen.
    if (ui.cmbCornerMode) {
        for (int i = 0; i < 3 && i < ui.cmbCornerMode->count(); ++i) {
            const QString text =
                interfaceSettings.FMultiLang->getTranslation(aLangID, QStringLiteral("cmbCornerMode_%1").arg(i));
            if (!text.isEmpty()) ui.cmbCornerMode->setItemText(i, text);
        }
    }
}

void TfrmKorv::setMmInchText(QWidget* control, const QString& beforeReplacement) {
    if (!interfaceRun.FMmInchDict.contains(control)) {
        // Controls of a dialog may go before the window does; never keep a stale key.
        FDictConnections.append(connect(control, &QObject::destroyed, this,
                                        [this](QObject* gone) { interfaceRun.FMmInchDict.remove(gone); }));
    }
    interfaceRun.FMmInchDict.insert(control, beforeReplacement);
}

void TfrmKorv::localizeForm(QWidget* aForm) {
    if (!aForm || !interfaceSettings.FMultiLang) return;
    const QString caption = interfaceSettings.text(aForm->objectName());
    if (!caption.isEmpty()) aForm->setWindowTitle(caption);

    const bool inch = interfaceSettings.FOptions && interfaceSettings.FOptions->FUnitMode == umIN;
    const QSet<const QWidget*> statusValues{ui.lblID, ui.lblRange, ui.lblLength, ui.lblNumOfStitches,
                                            ui.lblTotalLength};
    const QList<QObject*> components = aForm->findChildren<QObject*>();
    for (QObject* component : components) {
        if (auto* menu = qobject_cast<QMenu*>(component)) {
            // The Language menu's title is the same in every language.
            if (FMenuHeaders.contains(menu) || menu == ui.miLanguage || menu->objectName().isEmpty()) continue;
            const QString text = interfaceSettings.text(menu->objectName());
            if (!text.isEmpty()) menu->setTitle(menuCaption(text));
            continue;
        }
        if (auto* item = qobject_cast<QAction*>(component)) {
            // Menu entries of their own; actions of the list were translated by name already.
            if (FActions.contains(item->objectName()) || item->objectName().isEmpty() || item->isSeparator() ||
                item->menu())
                continue;
            const QString text = interfaceSettings.text(item->objectName());
            if (!text.isEmpty()) item->setText(menuCaption(text));
            continue;
        }
        auto* control = qobject_cast<QWidget*>(component);
        if (!control) continue;
        localizeToolTip(control);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            const QVariant hintKey = edit->property(kPlaceholderKeyProperty);
            const QString hint = hintKey.isValid() ? interfaceSettings.text(hintKey.toString()) : QString();
            if (!hint.isEmpty()) edit->setPlaceholderText(hint);
            continue;
        }
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            const QStringList keys = combo->property(kItemKeysProperty).toStringList();
            for (int i = 0; i < keys.size() && i < combo->count(); ++i) {
                const QString text = interfaceSettings.text(keys[i]);
                if (!text.isEmpty()) combo->setItemText(i, text);
            }
            continue;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(control)) {
            // A page's name is the key of its tab's title.
            for (int i = 0; i < tabs->count(); ++i) {
                const QString text = interfaceSettings.text(tabs->widget(i)->objectName());
                if (!text.isEmpty()) tabs->setTabText(i, menuCaption(text));
            }
            continue;
        }
        if (!isTextControl(control)) continue;
        // The status line's fields show measured values ("Auto pitch: 3.98 mm"):
        // their unit word is the value's own, not a caption's.
        if (statusValues.contains(control)) continue;

        QAction* act = qobject_cast<QAbstractButton*>(control) ? boundAction(control) : nullptr;
        const QVariant ownKey = control->property(kTextKeyProperty);
        const QString key = ownKey.isValid() ? ownKey.toString() : act ? act->objectName() : control->objectName();
        if (!key.isEmpty()) {
            const QString text = interfaceSettings.text(key);
            if (!text.isEmpty()) {
                // Buttons read "&" as their accelerator mark, labels show it as it stands.
                setControlText(control, qobject_cast<QAbstractButton*>(control) ? menuCaption(text) : text);
                fitQuietly(control);
            }
        }
        // The unit word, translated or not.
        if (inch) {
            const QString before = controlText(control);
            if (const auto replaced = replaceMmWithIn(before)) {
                setMmInchText(control, before);
                setControlText(control, *replaced);
                fitQuietly(control);
            }
        } else if (interfaceRun.FMmInchDict.contains(control)) {
            // Restored once: a later translation in millimetres must not be overwritten by it.
            setControlText(control, interfaceRun.FMmInchDict.take(control));
            fitQuietly(control);
        }
    }
    // New captions of the window's narrow panels are broken into lines again.
    if (aForm == this) fitPanelCaptions();
}

// The tooltip of a control that names its key (and the text for its "%s").
void TfrmKorv::localizeToolTip(QWidget* control) {
    const QVariant key = control->property(kToolTipKeyProperty);
    if (!key.isValid() || !interfaceSettings.FMultiLang) return;
    const QVariant arg = control->property(kToolTipArgProperty);
    const QString tip = arg.isValid()
                            ? interfaceSettings.format(key.toString(), {arg.toString()})
                            : interfaceSettings.text(key.toString());
    if (!tip.isEmpty()) control->setToolTip(tip);
}

// Gives a control the tooltip of a table key, now and after every language switch.
void TfrmKorv::setToolTipKey(QWidget* control, const char* key, const QString& arg) {
    control->setProperty(kToolTipKeyProperty, QString::fromLatin1(key));
    control->setProperty(kToolTipArgProperty, arg.isEmpty() ? QVariant() : QVariant(arg));
    localizeToolTip(control);
}

void TfrmKorv::buildLanguageMenu() {
    // 1. Out with every item; the language items are freed, the fixed ones kept.
    const QList<QAction*> items = ui.miLanguage->actions();
    for (QAction* item : items) {
        ui.miLanguage->removeAction(item);
        if (item != ui.miSplitter && item != ui.miBecomeATranslator && item != ui.miImportTranslationFile) delete item;
    }
    // 2., 3. One item per language that names itself.
    for (const QString& code : sortedLanguageCodes(interfaceSettings.FMultiLang->languageCodes())) {
        const QString name = interfaceSettings.FMultiLang->languageTable(code).value(QStringLiteral("LanguageName"));
        if (name.isEmpty()) continue;
        auto* item = new QAction(name, ui.miLanguage);
        item->setObjectName(QStringLiteral("miLang_") + code);
        item->setData(code);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { miSelectLangClick(item); });
        ui.miLanguage->addAction(item);
    }
    // 4. The fixed items at the end.
    ui.miLanguage->addAction(ui.miSplitter);
    ui.miLanguage->addAction(ui.miBecomeATranslator);
    ui.miLanguage->addAction(ui.miImportTranslationFile);
}

void TfrmKorv::miSelectLangClick(QAction* item) {
    if (!item) return;
    const QString code =
        interfaceSettings.FMultiLang->languageTable(item->data().toString()).value(QStringLiteral("two-letter-codes"));
    if (!code.isEmpty())
        applyLanguage(code);
    else
        item->setChecked(false);
}

void TfrmKorv::actImportTranslationFileExecute() {
    const QString fileName = rememberFileDialogChoice(QFileDialog::getOpenFileName(
        this, QString(), fileDialogPath(),
        interfaceSettings.text(QStringLiteral("translationFileFilter")) + QStringLiteral(" (*.tsv)")));
    if (fileName.isEmpty()) return;
    importTranslationFile(fileName);
}

// The import after the file dialog: reads the file into the text table, rebuilds the Language menu; on failure
// shows the error (unless quiet) and returns its text.
QString TfrmKorv::importTranslationFile(const QString& fileName, bool quiet) {
    QString error;
    {
        TBusyCursor busy;
        try {
            bool yieldedNothing = false;
            interfaceSettings.FMultiLang->importTSV(fileName, &yieldedNothing);
            // Warning texts made from the old table are made again.
            paintCache.FLintUpkeep.forget();
            editing.FUndoHistory.forgetLintWarnings();
            // The built-in texts are back; the user should know the file gave none.
            if (yieldedNothing)
                error = interfaceSettings.format(QStringLiteral("UserFileNotRead"),
                    {QDir::toNativeSeparators(fileName), QStringLiteral("it holds no texts of any language")});
        } catch (const ETextTableError& e) {
            error = e.message();
        }
        buildLanguageMenu();
    }
    if (!error.isEmpty() && !quiet) QMessageBox::critical(this, productCaption(), error);
    return error;
}
