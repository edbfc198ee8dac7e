// The main window's leather catalog: loading it at start and writing it at
// close, the leather panel that browses and edits shops, brands and leathers
// through the three catalog dialogs, the export and import of exchange
// files, and the defaults of the modal steps these commands share with the
// simulator and the parts repository.
#include "mainwindow/fKV_CAD_Main.h"
#include "widgets/fFormParts.h"

#include "catalog/UKV_Catalog.h"
#include "catalog/fCatalogGroup.h"
#include "catalog/fCatalogItem.h"
#include "catalog/fCatalogShop.h"
#include "catalog/fPartsRepository.h"
#include "catalog/uCatalogExchange.h"
#include "catalog/uLeatherSimulator.h"
#include "catalog/uPartsRepository.h"
#include "widgets/fNumberBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Row heights in pixels, handed to the list as size hints by showLeatherListItem. Row 0, the entry
// without a leather, takes the smaller one because its swatch is lower, 50 pixels against 60.
constexpr int kLeatherItemHeight = 96;
constexpr int kNoLeatherItemHeight = 70;
// Dynamic property of a detail label that holds the address a click opens. lbLeatherItemsChange
// writes it for the selected leather and leatherAddressLabelClick reads it; an empty value means
// the label is no link.
constexpr const char* kAddressProperty = "korvelAddress";

// `hintKey` is the text-table key of the button's tooltip, `hint` its English text.
QToolButton* panelButton(const char* name, const char* face, const char* hint, const char* hintKey) {
    auto* b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromUtf8(face));
    b->setToolTip(QString::fromUtf8(hint));
    b->setProperty(kToolTipKeyProperty, QString::fromLatin1(hintKey));
    b->setFixedSize(24, 22);
    b->setAutoRaise(false);
    return b;
}

// A row: a caption on the left, the three buttons on the right.
QHBoxLayout* captionRow(QLabel* caption, QToolButton* add, QToolButton* edit, QToolButton* remove) {
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(caption, 1);
    row->addWidget(add);
    row->addWidget(edit);
    row->addWidget(remove);
    return row;
}

// The item's picture: the leather's picture scaled to cover the area and
// cut to it, so the swatch shows the grain rather than a small letterbox.
QPixmap swatchOf(const QImage* picture, QSize area) {
    // A missing picture or an empty area gives a null pixmap, which leaves the label blank, so
    // callers may pass the result of getCatalogImage without testing it.
    if (!picture || picture->isNull() || area.isEmpty()) return {};
    // The larger of the two scale factors wins, so one side fits exactly and the other overhangs.
    // A 400 x 200 picture for a 200 x 60 area becomes 200 x 100; the cut then starts at (100 - 60)
    // / 2 = 20 and keeps the middle 60 rows.
    const QImage scaled = picture->scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect cut((scaled.width() - area.width()) / 2, (scaled.height() - area.height()) / 2, area.width(),
                    area.height());
    return QPixmap::fromImage(scaled.copy(cut));
}

// Runs a function when the watched label is clicked with the left button.
class TLabelClick : public QObject {
public:
    // The label becomes the parent of this object, so the filter lives exactly as long as the
    // label and the caller need not keep or delete the pointer.
    TLabelClick(QLabel* label, std::function<void(QLabel*)> onClick) : QObject(label), FOnClick(std::move(onClick)) {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter is installed on a label alone, which is why the cast of the watched object
        // below holds. The callback runs on release, not on press.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            FOnClick(static_cast<QLabel*>(watched));
        // The base class answers false, so the event is not swallowed and the label still handles
        // it after the callback.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QLabel*)> FOnClick;
};

} // namespace

// ---- Start-up, close, destruction ---------------------------------------------------------------

void TfrmKorv::setupLeatherCatalog() {
    // The commands ask, warn and pick files through these function members instead of opening
    // dialogs themselves, so one place decides how a modal step looks. They have to be in place
    // before the catalog is loaded further down, since the steps of loading may already need to
    // report something.
    FLeatherDialogs.Exec = [](QDialog& dialog) { return dialog.exec(); };
    FLeatherDialogs.Confirm = [this](const QString& text) {
        return QMessageBox::question(this, productCaption(), text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    FLeatherDialogs.ShowMessage = [this](const QString& text) {
        QMessageBox::information(this, productCaption(), text);
    };
    FLeatherDialogs.ShowError = [this](const QString& text) { QMessageBox::critical(this, productCaption(), text); };
    FLeatherDialogs.InputQuery = [this](const QString& caption, const QString& prompt,
                                        const QString& preset) -> std::optional<QString> {
        // Cancel gives nullopt while OK on an empty field gives an empty string, so a caller can
        // tell the two apart.
        bool ok = false;
        const QString answer = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, preset, &ok);
        if (!ok) return std::nullopt;
        return answer;
    };
    // The dialog is built by hand rather than with the static helper because it needs a default
    // suffix: a name typed without one gets .ctlg. A cancelled dialog passes an empty string on,
    // which the export command takes as a sign to stop.
    FLeatherDialogs.AskSaveFileName = [this](const QString& title, const QString& suggested, const QString& filter) {
        QFileDialog dialog(this, title, fileDialogPath(suggested), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("ctlg"));
        dialog.selectFile(fileDialogPath(suggested));
        return rememberFileDialogChoice(dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                                            ? dialog.selectedFiles().front()
                                            : QString());
    };
    FLeatherDialogs.AskOpenFileName = [this](const QString& title, const QString& filter) {
        return rememberFileDialogChoice(QFileDialog::getOpenFileName(this, title, fileDialogPath(), filter));
    };
    FLeatherDialogs.AskFolder = [this](const QString& title) {
        return rememberFileDialogChoice(QFileDialog::getExistingDirectory(this, title, fileDialogPath()));
    };
    // Shop, brand and leather addresses are catalog data typed by users or read from exchange
    // files. Text that isWebAddress does not accept is ignored without a message instead of being
    // handed to the desktop.
    FLeatherDialogs.OpenUrl = [](const QString& address) {
        if (isWebAddress(address)) QDesktopServices::openUrl(QUrl(address.trimmed()));
    };

    // The order from here on matters: loadCatalogShops dereferences the dictionary and fills the
    // combo boxes, so the dictionary and the panel must both exist before it is called.
    catalogs.FCatalogDict = std::make_shared<TKV_CatalogDict>();
    ui.frmCatalogShop = new TfrmCatalogShop(this);
    ui.frmCatalogGroup = new TfrmCatalogGroup(this);
    ui.frmCatalogItem = new TfrmCatalogItem(this);
    // The item dialog gets a forwarder, not a copy of the function. The member is looked up at the
    // time of the call, so a later replacement of FLeatherDialogs.ShowMessage also reaches the
    // dialog.
    ui.frmCatalogItem->ShowMessage = [this](const QString& text) {
        if (FLeatherDialogs.ShowMessage) FLeatherDialogs.ShowMessage(text);
    };
    ui.frmCatalogItem->Translate = [this](const char* key) {
        return interfaceSettings.FMultiLang->getFormatText(interfaceSettings.FLangID, QString::fromLatin1(key));
    };
    // Without an open-file function the answer is an empty string, the same as for a cancelled
    // dialog.
    ui.frmCatalogItem->AskImageFileName = [this] {
        return FLeatherDialogs.AskOpenFileName
                   ? FLeatherDialogs.AskOpenFileName(
                         QString(), interfaceSettings.text(QStringLiteral("imageFileFilter")) +
                                        QStringLiteral(" (*.png *.jpg *.jpeg)"))
                   : QString();
    };
    // Creates the combo boxes, the list and the detail labels and connects their signals; the load
    // that follows fills them.
    buildLeatherPanel();
    loadCatalogShops();
}

// Writes the shops first and then the repository. Each part is skipped when its object does not
// exist, and a failure of the catalog does not keep the repository from being saved.
void TfrmKorv::saveLeatherCatalogAndRepository() {
    auto warn = [this](const QString& text) {
        if (!fileProblemTakenCareOf(text) && FLeatherDialogs.ShowError) FLeatherDialogs.ShowError(text);
    };
    QString error;
    if (catalogs.FCatalogDict && !saveCatalogShops(&error))
        warn(interfaceSettings.format(QStringLiteral("leatherCatalogNotSaved"), {error}));
    if (catalogs.FRepository) {
        std::vector<TUnreadableFile> unreadable;
        // The || stops at the first failure: when the index cannot be written the tree is not
        // attempted, so the error text still names the reason that ended the save. Files found
        // unreadable on the way are reported in either case.
        if (!catalogs.FRepository->saveRepositoryIndex(&error, &unreadable) ||
            !catalogs.FRepository->saveRepositoryTree(&error, &unreadable))
            warn(interfaceSettings.format(QStringLiteral("partsRepositoryNotSaved"), {error}));
        reportUnreadableFiles(unreadable);
    }
}

// One message per catalog or repository file that could not be read and
// was moved aside (during start-up they wait until the window runs).
void TfrmKorv::reportUnreadableFiles(const std::vector<TUnreadableFile>& aFiles) {
    for (const TUnreadableFile& file : aFiles) {
        const QString text = unreadableFileMessage(file, *interfaceSettings.FMultiLang, interfaceSettings.FLangID);
        if (fileProblemTakenCareOf(text)) continue;
        // Before the window is created the message is queued in the session's list of start-up
        // errors instead of being shown at once.
        if (!FCreated)
            session.FPendingStartupErrors << text;
        else if (FLeatherDialogs.ShowError)
            FLeatherDialogs.ShowError(text);
    }
}

// Takes things down from users to owners. The list vector and the combo boxes hold plain pointers
// into the catalog, and the painter hook leads back to this window, so they are cleared first and
// the owning pointers are reset last. Turned round, a signal or a repaint in between could follow
// a pointer to a freed leather.
void TfrmKorv::freeLeatherCatalogAndRepository() {
    // The lists and the repository window let go of the leathers and parts first.
    if (ui.lbLeatherItems) {
        // Clearing the list changes its current item. With signals on, lbLeatherItemsChange would
        // run in the middle of the teardown.
        const QSignalBlocker block(ui.lbLeatherItems);
        ui.lbLeatherItems->clear();
    }
    catalogs.FLeatherListItems.clear();
    // One test serves for both boxes because buildLeatherPanel creates the shop and the brand box
    // together.
    if (ui.cmbLeatherShop) {
        const QSignalBlocker a(ui.cmbLeatherShop);
        const QSignalBlocker b(ui.cmbLeatherBrand);
        ui.cmbLeatherShop->clear();
        ui.cmbLeatherBrand->clear();
    }
    if (ui.frmRepository) {
        ui.frmRepository->hide();
        ui.frmRepository->tvRepository->clear();
        ui.frmRepository->FStore = nullptr;
        ui.frmRepository->FTreeRoot = nullptr;
        ui.frmRepository->FAddPartProc = nullptr;
        ui.frmRepository->FsavePartProc = nullptr;
    }
    // Undoes the assignment at the end of connectLeatherCommands, so a repaint that still comes
    // after this point does not call into the leather fill.
    paintCache.FCanvasPainter.Hooks.fillShapeWithLeather = nullptr;
    // With no list, box or hook pointing at them any more, the owners can go. Other functions here
    // test FCatalogDict for null, so they cope with being called after this.
    catalogs.FNoLeatherItem.reset();
    catalogs.FRepository.reset();
    catalogs.FCatalogDict.reset();
}

// Connects the commands to their handlers and switches them on in the same step, so that a control
// is not enabled without something behind it. Controls looked up with findChild are optional and
// are passed over when the window has none by that name.
void TfrmKorv::connectLeatherCommands() {
    // Looks the action up by name, connects it and enables it. The slot is a generic parameter so
    // that each command can pass its own lambda.
    auto enable = [this](const char* name, auto slot) {
        QAction* a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    enable("actImportCatalog", [this] { actImportCatalogExecute(); });
    // Export is offered only while the simulator is the tool.
    connect(action(QStringLiteral("actExportCatalog")), &QAction::triggered, this, [this] { actExportCatalogExecute(); });
    enable("actSimulateWithLeatherPicture", [this] { actSimulateWithLeatherPictureExecute(); });
    enable("actLeatherSim_RotateImage", [this] { actLeatherSim_RotateImageExecute(); });
    for (const char* name :
         {"actSim_ZoomIn1pct", "actSim_ZoomIn5pct", "actSim_ZoomOut1pct", "actSim_ZoomOut5pct", "actSim_ResetZoom"}) {
        // The five zoom actions share one handler. Each passes itself along, which is how the
        // handler can tell which step was asked for.
        QAction* a = action(QString::fromLatin1(name));
        enable(name, [this, a] { actSim_ZoomIn1pctExecute(a); });
    }
    enable("actImportRepository", [this] { actImportRepositoryExecute(); });
    if (auto* repo = findChild<QToolButton*>(QStringLiteral("btnOpenRepository"))) {
        connect(repo, &QToolButton::clicked, this, [this] { btnOpenRepositoryClick(); });
        repo->setEnabled(true);
    }
    if (auto* toParts = findChild<QAction*>(QStringLiteral("miToParts"))) {
        connect(toParts, &QAction::triggered, this, [this] { miToPartsClick(); });
        toParts->setEnabled(true);
    }

    // The simulator's tool button and the side bar's switches.
    ui.sbLeatherSimulator = findChild<QToolButton*>(QStringLiteral("sbLeatherSimulator"));
    if (ui.sbLeatherSimulator) {
        ui.sbLeatherSimulator->setEnabled(true);
        connect(ui.sbLeatherSimulator, &QToolButton::clicked, this, [this] { sbLeatherSimulatorClick(); });
        // Leaving the simulator takes the export away and shows drawing lines again.
        connect(ui.sbLeatherSimulator, &QToolButton::toggled, this, [this](bool down) {
            if (!down) {
                action(QStringLiteral("actExportCatalog"))->setEnabled(false);
                updateHideStrokeLines();
            }
        });
    }
    // The boxes are ticked before their toggled signals are connected below, so setting the
    // initial state does not run the change handlers.
    ui.chkFillOn->setChecked(true);
    ui.chkSimulatorOn->setChecked(true);
    ui.chkFillOn->setEnabled(true);
    ui.chkSimulatorOn->setEnabled(true);
    connect(ui.chkFillOn, &QCheckBox::toggled, this, [this] { chkFillOnChange(); });
    connect(ui.chkSimulatorOn, &QCheckBox::toggled, this, [this] { chkSimulatorOnChange(); });
    if (ui.FChkHideStrokes) ui.FChkHideStrokes->setEnabled(true);
    // The painter reaches the leather fill through this hook only. It captures this window, so
    // freeLeatherCatalogAndRepository has to clear it again.
    paintCache.FCanvasPainter.Hooks.fillShapeWithLeather = [this](TCanvasPainter& painter, QPainter& canvas,
                                                                  TKV_Path& shape, const QPainterPath& outline) {
        fillShapeWithLeather(painter, canvas, shape, outline);
    };
}

// ---- The catalog's files ---------------------------------------------------------------------------

void TfrmKorv::loadCatalogShops() {
    // The lambda limits the life of the busy cursor to the load itself; it is gone before any
    // message is reported. The leading :: picks the free function, as the plain name would find
    // this member again.
    const TCatalogLoadResult result = [this] {
        TBusyCursor busy;
        return ::loadCatalogShops(*catalogs.FCatalogDict, dataFolders.FCatalogPath, dataFolders.FAppDataPath);
    }();
    // Loading can also write shops back, so there are two lists of unreadable files: one from
    // reading and one from the save that may have followed.
    reportUnreadableFiles(result.Unreadable);
    reportUnreadableFiles(result.Save.Unreadable);
    // Saved has a meaning only when a save was run at all, hence the test of SaveRan first. The
    // message is queued for later rather than shown, and firstTimeSaid keeps the same text from
    // being queued twice.
    if (result.SaveRan && !result.Save.Saved) {
        const QString text = interfaceSettings.format(QStringLiteral("leatherCatalogNotSaved"),
                                                           {result.Save.Errors.join(QStringLiteral("; "))});
        if (firstTimeSaid(text)) session.FPendingStartupErrors << text;
    }
    rebuildLeatherShopList(0);
}

// False (the reason in errorText) when some shop file could not be written.
bool TfrmKorv::saveCatalogShops(QString* errorText) {
    // No catalog means nothing to write, which counts as success, so closing without a catalog
    // raises no warning.
    if (!catalogs.FCatalogDict) return true;
    const TCatalogSaveResult result = ::saveCatalogShops(*catalogs.FCatalogDict, dataFolders.FCatalogPath);
    reportUnreadableFiles(result.Unreadable);
    // All errors of the run are joined into one text, and errorText is touched only on failure. A
    // caller that passes null still gets the result.
    if (!result.Saved && errorText) *errorText = result.Errors.join(QStringLiteral("; "));
    return result.Saved;
}

// Does nothing until both the catalog and a project's path list exist. The kept brand is the one
// on show in the panel and may be null when no brand is selected; the path list goes along so that
// the leathers used by the drawing can be taken into account.
void TfrmKorv::releaseUnusedLeatherImages(const TKV_CatalogGroup* aKeptBrand) {
    if (catalogs.FCatalogDict && project.PathList)
        ::releaseUnusedLeatherImages(*catalogs.FCatalogDict, aKeptBrand, *project.PathList);
}

// ---- The panel ----------------------------------------------------------------------------------------

void TfrmKorv::buildLeatherPanel() {
    // The tab page already exists and only its content is built here. The layout is installed on
    // the page at once, so widgets added to it get the page as parent and need no owner of their
    // own.
    ui.tabTop_Leather = ui.tabRight->findChild<QWidget*>(QStringLiteral("tabTop_Leather"));
    auto* l = new QVBoxLayout(ui.tabTop_Leather);
    l->setContentsMargins(4, 6, 4, 4);
    l->setSpacing(3);

    auto caption = [](const char* name, const char* text) {
        auto* c = new QLabel(QString::fromUtf8(text));
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    // The shop and brand lists: as narrow as the panel needs, whatever their entries.
    auto addListBox = [l](const char* name) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(name));
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(8);
        l->addWidget(box);
        return box;
    };
    auto* addShop = panelButton("sbLeather_addShop", "+", "Add", "btnLS_AddFont");
    auto* editShop = panelButton("sbLeather_editShop", "...", "Edit", "btnLS_EditFont");
    auto* deleteShop = panelButton("sbLeather_deleteShop", "-", "Delete", "btnLS_DeleteFont");
    l->addLayout(captionRow(caption("lblLeatherShop", "Shop:"), addShop, editShop, deleteShop));
    ui.cmbLeatherShop = addListBox("cmbLeatherShop");

    auto* addBrand = panelButton("sbLeather_addBrand", "+", "Add", "btnLS_AddFont");
    auto* editBrand = panelButton("sbLeather_editBrand", "...", "Edit", "btnLS_EditFont");
    auto* deleteBrand = panelButton("sbLeather_deleteBrand", "-", "Delete", "btnLS_DeleteFont");
    l->addSpacing(3);
    l->addLayout(captionRow(caption("lblLeatherBrand", "Brand:"), addBrand, editBrand, deleteBrand));
    ui.cmbLeatherBrand = addListBox("cmbLeatherBrand");

    auto* addLeather = panelButton("sbLeather_addLeather", "+", "Add", "btnLS_AddFont");
    auto* editLeather = panelButton("sbLeather_editLeather", "...", "Edit", "btnLS_EditFont");
    auto* deleteLeather = panelButton("sbLeather_deleteLeather", "-", "Delete", "btnLS_DeleteFont");
    l->addSpacing(3);
    l->addLayout(captionRow(caption("lblLeatherItem", "Leather:"), addLeather, editLeather, deleteLeather));

    // Shown while the catalog holds no leather at all, so that an empty list is explained.
    ui.lblLeatherCatalogEmpty = caption(
        "lblLeatherCatalogEmpty",
        "The leather catalog is empty. Leather pictures are downloaded only with an internet connection and the "
        "download option on in Settings. Add your own leathers with the + buttons, or import a catalog from the "
        "File menu.");
    ui.lblLeatherCatalogEmpty->setWordWrap(true);
    ui.lblLeatherCatalogEmpty->setStyleSheet(QStringLiteral("color: #E0A030;"));
    // Starts hidden; showLeatherCatalogNotice decides once the brand list has been filled.
    ui.lblLeatherCatalogEmpty->setVisible(false);
    l->addWidget(ui.lblLeatherCatalogEmpty);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setObjectName(QStringLiteral("splLeather"));
    splitter->setChildrenCollapsible(false);
    ui.lbLeatherItems = new QListWidget;
    ui.lbLeatherItems->setObjectName(QStringLiteral("lbLeatherItems"));
    // The swatches are cut to the width of the viewport in showLeatherListItem, so there is
    // nothing to scroll to sideways.
    ui.lbLeatherItems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui.lbLeatherItems->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui.lbLeatherItems->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.lbLeatherItems->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.lbLeatherItems->setMinimumHeight(120);
    splitter->addWidget(ui.lbLeatherItems);

    auto* details = new QWidget;
    details->setObjectName(QStringLiteral("pnlLeatherDetails"));
    auto* grid = new QGridLayout(details);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    // Builds one value label of the details. A click goes to leatherAddressLabelClick, which finds
    // the address on the label itself, so the three labels can share one handler.
    auto detailLabel = [this](const char* name) {
        auto* v = new QLabel;
        v->setObjectName(QString::fromLatin1(name));
        // With the Ignored policy a long address does not force the side panel wider; it is
        // clipped instead, and lbLeatherItemsChange supplies a tooltip for the shop and brand
        // lines.
        v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The text comes from the catalog, so it is shown as it stands and not read as markup.
        v->setTextFormat(Qt::PlainText);
        // Not lost: the object makes itself a child of the label.
        new TLabelClick(v, [this](QLabel* label) { leatherAddressLabelClick(label); });
        return v;
    };
    grid->addWidget(caption("lblShopURLCaption", "Shop URL:"), 0, 0);
    grid->addWidget(ui.lblShopURL = detailLabel("lblShopURL"), 0, 1);
    grid->addWidget(caption("lblBrandURLCaption", "Brand URL:"), 1, 0);
    grid->addWidget(ui.lblBrandURL = detailLabel("lblBrandURL"), 1, 1);
    grid->addWidget(caption("lblLeatherPriceCaption", "Price:"), 2, 0);
    grid->addWidget(ui.lblLeatherPrice = detailLabel("lblLeatherPrice"), 2, 1);
    ui.memoLeatherDescription = new QPlainTextEdit;
    ui.memoLeatherDescription->setObjectName(QStringLiteral("memoLeatherDescription"));
    ui.memoLeatherDescription->setReadOnly(true);
    ui.memoLeatherDescription->setMinimumHeight(50);
    grid->addWidget(ui.memoLeatherDescription, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    splitter->addWidget(details);
    // Extra height is shared 3 to 1 between the leather list and the details. Of 400 spare pixels
    // about 300 go to the list.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    l->addWidget(splitter, 1);

    ui.pmLeatherItems = new QMenu(ui.lbLeatherItems);
    ui.pmLeatherItems->setObjectName(QStringLiteral("pmLeatherItems"));
    auto menuItem = [this](const char* name, const char* text) {
        auto* a = ui.pmLeatherItems->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    ui.miLeather_MoveUp = menuItem("miLeather_MoveUp", "Move up");
    ui.miLeather_MoveDown = menuItem("miLeather_MoveDown", "Move down");
    ui.miLeather_Edit = menuItem("miLeather_Edit", "Edit leather information");
    ui.miLeather_Delete = menuItem("miLeather_Delete", "Delete leather");

    connect(addShop, &QToolButton::clicked, this, [this] { sbLeather_addShopClick(); });
    connect(editShop, &QToolButton::clicked, this, [this] { sbLeather_editShopClick(); });
    connect(deleteShop, &QToolButton::clicked, this, [this] { sbLeather_deleteShopClick(); });
    connect(addBrand, &QToolButton::clicked, this, [this] { sbLeather_addBrandClick(); });
    connect(editBrand, &QToolButton::clicked, this, [this] { sbLeather_editBrandClick(); });
    connect(deleteBrand, &QToolButton::clicked, this, [this] { sbLeather_deleteBrandClick(); });
    connect(addLeather, &QToolButton::clicked, this, [this] { sbLeather_addLeatherClick(); });
    connect(editLeather, &QToolButton::clicked, this, [this] { sbLeather_editLeatherClick(); });
    connect(deleteLeather, &QToolButton::clicked, this, [this] { sbLeather_deleteLeatherClick(); });
    // These two handle a choice made by the user. The rebuild functions block the signals while
    // they fill the boxes and call the same handlers themselves afterwards.
    connect(ui.cmbLeatherShop, &QComboBox::currentIndexChanged, this, [this] { cmbLeatherShopChange(); });
    connect(ui.cmbLeatherBrand, &QComboBox::currentIndexChanged, this, [this] { cmbLeatherBrandChange(); });
    connect(ui.lbLeatherItems, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* current) { lbLeatherItemsChange(current); });
    connect(ui.lbLeatherItems, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { listItemLeatherClick(item); });
    connect(ui.lbLeatherItems, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click first makes the row under the pointer current, because the menu commands
        // act on the current row. A click on empty space leaves the current row as it was.
        if (QListWidgetItem* item = ui.lbLeatherItems->itemAt(at)) ui.lbLeatherItems->setCurrentItem(item);
        // Must run before the menu opens, since it sets which entries are enabled for the row just
        // selected. The position is relative to the viewport, so the viewport does the mapping to
        // the screen.
        pmLeatherItemsPopup();
        ui.pmLeatherItems->popup(ui.lbLeatherItems->viewport()->mapToGlobal(at));
    });
    connect(ui.miLeather_MoveUp, &QAction::triggered, this, [this] { miLeather_MoveUpClick(); });
    connect(ui.miLeather_MoveDown, &QAction::triggered, this, [this] { miLeather_MoveDownClick(); });
    // The menu's edit and delete entries use the same handlers as the buttons, so both ways follow
    // the same checks.
    connect(ui.miLeather_Edit, &QAction::triggered, this, [this] { sbLeather_editLeatherClick(); });
    connect(ui.miLeather_Delete, &QAction::triggered, this, [this] { sbLeather_deleteLeatherClick(); });
    // Gives the list its entry without a leather from the start, so that it and FLeatherListItems
    // already match before the catalog is loaded.
    resetLeatherItemList();
}

// The box stores each shop as a void pointer without owning it. The cast back is valid because
// rebuildLeatherShopList put exactly this type in. Whoever frees a shop has to rebuild or clear
// the box before this is asked again.
TKV_CatalogShop* TfrmKorv::selectedLeatherShop() const {
    if (!ui.cmbLeatherShop || ui.cmbLeatherShop->currentIndex() < 0) return nullptr;
    return static_cast<TKV_CatalogShop*>(ui.cmbLeatherShop->currentData().value<void*>());
}

// Works like selectedLeatherShop, with pointers stored by rebuildLeatherBrandList. Null when the
// shop has no brand.
TKV_CatalogGroup* TfrmKorv::selectedLeatherBrand() const {
    if (!ui.cmbLeatherBrand || ui.cmbLeatherBrand->currentIndex() < 0) return nullptr;
    return static_cast<TKV_CatalogGroup*>(ui.cmbLeatherBrand->currentData().value<void*>());
}

// The list rows and FLeatherListItems run in parallel, so the row is the index. For row 0 the
// result is the no-leather entry and not null; null means that no row is current.
TKV_Catalog* TfrmKorv::selectedLeatherItem() const {
    const int row = ui.lbLeatherItems ? ui.lbLeatherItems->currentRow() : -1;
    return row >= 0 && row < int(catalogs.FLeatherListItems.size()) ? catalogs.FLeatherListItems[size_t(row)] : nullptr;
}

// Fills the shop list from the catalog and selects the entry (clamped; -1: none).
void TfrmKorv::rebuildLeatherShopList(int aSelect) {
    {
        // Adding the first entry and setting the index would each send a change signal. They are
        // held back so that the brand list is rebuilt once, by the direct call at the end.
        const QSignalBlocker block(ui.cmbLeatherShop);
        ui.cmbLeatherShop->clear();
        for (const auto& shop : catalogs.FCatalogDict->FShops)
            ui.cmbLeatherShop->addItem(shop->FName, QVariant::fromValue(static_cast<void*>(shop.get())));
        // The index is brought into range: with three shops 7 selects entry 2, and -1 selects
        // entry 0. The empty list is handled apart, as std::clamp needs a lower bound that does
        // not exceed the upper one, and here that would be 0 and -1.
        ui.cmbLeatherShop->setCurrentIndex(
            ui.cmbLeatherShop->count() == 0 ? -1 : std::clamp(aSelect, 0, ui.cmbLeatherShop->count() - 1));
    }
    // Called directly even when the index is the same as before, because the entries behind it may
    // have changed. It selects the first brand, so rebuilding the shop list also resets the choice
    // of brand.
    cmbLeatherShopChange();
}

// Second step of the chain from shop to brand to leather. The leather list is emptied before the
// brands change, so it does not go on showing leathers of a brand that is no longer listed.
// Without a selected shop the box stays empty and the index is -1.
void TfrmKorv::rebuildLeatherBrandList(int aSelect) {
    resetLeatherItemList();
    {
        const QSignalBlocker block(ui.cmbLeatherBrand);
        ui.cmbLeatherBrand->clear();
        if (TKV_CatalogShop* shop = selectedLeatherShop())
            for (const auto& brand : shop->FItems)
                ui.cmbLeatherBrand->addItem(brand->FName, QVariant::fromValue(static_cast<void*>(brand.get())));
        ui.cmbLeatherBrand->setCurrentIndex(ui.cmbLeatherBrand->count() == 0
                                             ? -1
                                             : std::clamp(aSelect, 0, ui.cmbLeatherBrand->count() - 1));
    }
    // Carries on to the leathers of the chosen brand, also when there is none, since the notice
    // about an empty catalog is updated there.
    cmbLeatherBrandChange();
}

void TfrmKorv::cmbLeatherShopChange() { rebuildLeatherBrandList(0); }

// Last step of the chain, reached from the user's choice as well as from every rebuild. It starts
// from the entry without a leather and appends the brand's leathers in their order, so leather i
// of the brand stands in row i + 1; the move commands rely on that.
void TfrmKorv::cmbLeatherBrandChange() {
    resetLeatherItemList();
    TKV_CatalogGroup* brand = selectedLeatherBrand();
    if (brand)
        for (const auto& leather : brand->FItems) addLeatherListItem(leather.get());
    // Selects the entry without a leather. The signal is not blocked here, so the detail labels
    // are filled through lbLeatherItemsChange.
    if (ui.lbLeatherItems->count() > 0) ui.lbLeatherItems->setCurrentRow(0);
    // Comes after the rows are built. The swatches are scaled copies, so the list itself does not
    // depend on the full pictures staying in memory.
    releaseUnusedLeatherImages(brand);
    showLeatherCatalogNotice();
}

// The Leather panel says so when the catalog holds no leather.
void TfrmKorv::showLeatherCatalogNotice() {
    if (!ui.lblLeatherCatalogEmpty) return;
    // Looks through all shops and not just the selected one. An empty brand in a catalog that
    // holds leathers elsewhere does not bring up the notice.
    bool anyLeather = false;
    if (catalogs.FCatalogDict)
        for (const auto& shop : catalogs.FCatalogDict->FShops)
            for (const auto& brand : shop->FItems)
                if (!brand->FItems.empty()) anyLeather = true;
    // In the current language also when the panel was built after the window was translated.
    if (interfaceSettings.FMultiLang) {
        const QString text = interfaceSettings.text(QStringLiteral("lblLeatherCatalogEmpty"));
        // An empty translation leaves the English text from buildLeatherPanel in place.
        if (!text.isEmpty()) ui.lblLeatherCatalogEmpty->setText(text);
    }
    ui.lblLeatherCatalogEmpty->setVisible(!anyLeather);
    // No leather, no details to show: the note takes their room on a small screen.
    if (QWidget* details = ui.tabTop_Leather ? ui.tabTop_Leather->findChild<QWidget*>(QStringLiteral("pnlLeatherDetails"))
                                             : nullptr)
        details->setVisible(anyLeather);
}

void TfrmKorv::resetLeatherItemList() {
    {
        // Without the block, clearing would call lbLeatherItemsChange while the rows and
        // FLeatherListItems are out of step.
        const QSignalBlocker block(ui.lbLeatherItems);
        ui.lbLeatherItems->clear();
    }
    // The pointers are dropped before the assignment below, because that may free the former
    // no-leather entry that one of them points to.
    catalogs.FLeatherListItems.clear();
    // The "-" entry is made anew with the list: editing it never lasts.
    catalogs.FNoLeatherItem = std::shared_ptr<TKV_Catalog>(makeNoLeatherItem().release());
    // As the first entry added to an empty list it gets row 0. The row tests in the edit, delete
    // and move commands depend on this.
    addLeatherListItem(catalogs.FNoLeatherItem.get());
}

// Appends one leather to the vector and to the widget, which keeps both the same length. The
// vector holds a plain pointer; the leather must be owned by its brand or by FNoLeatherItem and
// outlive the row.
void TfrmKorv::addLeatherListItem(TKV_Catalog* aLeather) {
    // The vector comes first because showLeatherListItem reads the leather from it by row number.
    catalogs.FLeatherListItems.push_back(aLeather);
    auto* item = new QListWidgetItem;
    ui.lbLeatherItems->addItem(item);
    showLeatherListItem(ui.lbLeatherItems->count() - 1);
}

// Draws a row from its leather. It serves new rows and also refreshes existing ones after an edit
// or a move: the cell is built anew each time, and setItemWidget disposes of the one it replaces.
void TfrmKorv::showLeatherListItem(int aIndex) {
    QListWidgetItem* item = ui.lbLeatherItems->item(aIndex);
    if (!item || aIndex >= int(catalogs.FLeatherListItems.size())) return;
    TKV_Catalog* leather = catalogs.FLeatherListItems[size_t(aIndex)];
    // Row 0 is recognised by its place, not by its content.
    const bool none = aIndex == 0;
    const int height = none ? kNoLeatherItemHeight : kLeatherItemHeight;
    const int imageHeight = none ? 50 : 60;
    item->setSizeHint(QSize(0, height));

    auto* cell = new QWidget;
    cell->setObjectName(QStringLiteral("leatherItem"));
    auto* v = new QVBoxLayout(cell);
    v->setContentsMargins(2, 0, 2, 5);
    v->setSpacing(1);
    auto* name = new QLabel(leather->FName);
    name->setObjectName(QStringLiteral("lblLeatherItemName"));
    name->setFixedHeight(18);
    name->setTextFormat(Qt::PlainText);
    // The two labels let mouse events through, so a click on the name or the picture still reaches
    // the list and selects the row.
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* image = new QLabel;
    image->setObjectName(QStringLiteral("imgLeatherItem"));
    image->setFixedHeight(imageHeight);
    image->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The list is as wide as the side panel: the swatch fills its width.
    const int width = std::max(40, ui.lbLeatherItems->viewport()->width() - 8);
    const QImage* picture = leather->getCatalogImage();
    // The entry without a leather gets a 50 x 50 square at the left; a leather gets a strip across
    // the whole width, such as 200 x 60.
    image->setPixmap(none ? swatchOf(picture, QSize(imageHeight, imageHeight))
                          : swatchOf(picture, QSize(width, imageHeight)));
    v->addWidget(name);
    v->addWidget(image);
    v->addStretch(1);
    ui.lbLeatherItems->setItemWidget(item, cell);
}

// Fills the detail labels for the new current row. The item is null when the list loses its
// current row, and shop or brand can be missing while the catalog is still empty, so all of them
// are checked before anything is dereferenced.
void TfrmKorv::lbLeatherItemsChange(QListWidgetItem* aItem) {
    TKV_CatalogShop* shop = selectedLeatherShop();
    TKV_CatalogGroup* brand = selectedLeatherBrand();
    const int row = aItem ? ui.lbLeatherItems->row(aItem) : -1;
    if (!aItem || !shop || !brand || row < 0 || row >= int(catalogs.FLeatherListItems.size())) return;
    const TLeatherDetails d = leatherDetails(*shop, *brand, *catalogs.FLeatherListItems[size_t(row)]);
    // Sets text, tooltip and address of one label together. The underline and the hand cursor
    // follow from the address alone, so a label looks like a link exactly when a click has
    // something to open.
    auto show = [](QLabel* label, const QString& text, const QString& hint, const QString& address) {
        label->setText(text);
        label->setToolTip(hint);
        label->setProperty(kAddressProperty, address);
        QFont f = label->font();
        f.setUnderline(!address.isEmpty());
        label->setFont(f);
        label->setCursor(address.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    };
    show(ui.lblShopURL, d.ShopURL, d.ShopHint, d.ShopURL);
    show(ui.lblBrandURL, d.BrandURL, d.BrandHint, d.BrandURL);
    // Here text and address differ: the label shows the price but leads to the page of the
    // leather.
    show(ui.lblLeatherPrice, d.PriceText, QString(), d.LeatherURL);
    ui.memoLeatherDescription->setPlainText(d.Memo);
}

void TfrmKorv::leatherAddressLabelClick(QLabel* aLabel) {
    // The address is read from the property and not from the label's text, because the price label
    // shows something else than it opens.
    const QString address = aLabel ? aLabel->property(kAddressProperty).toString() : QString();
    if (!address.isEmpty() && FLeatherDialogs.OpenUrl) FLeatherDialogs.OpenUrl(address);
}

// ---- Shops and brands --------------------------------------------------------------------------------------

void TfrmKorv::sbLeather_addShopClick() {
    localizeForm(ui.frmCatalogShop);
    // Any result other than Accepted leaves the catalog untouched; the new shop is not created
    // until after this test.
    if (FLeatherDialogs.Exec(*ui.frmCatalogShop) != QDialog::Accepted) return;
    auto shop = std::make_unique<TKV_CatalogShop>();
    const QString name = ui.frmCatalogShop->edName->text().trimmed();
    // A name of nothing but blanks is empty after trimming and is replaced, so the shop list gets
    // no entry without a caption.
    shop->FName = name.isEmpty() ? QStringLiteral("No name") : name;
    shop->FURL = ui.frmCatalogShop->edURL->text().trimmed();
    shop->FMemo = ui.frmCatalogShop->memoMemo->toPlainText();
    shop->FIsModified = true;
    catalogs.FCatalogDict->addShop(std::move(shop));
    // Selects the last entry of the list. The dictionary took over the shop above, so the local
    // pointer is empty by now and the index is taken from the dictionary.
    rebuildLeatherShopList(int(catalogs.FCatalogDict->FShops.size()) - 1);
}

void TfrmKorv::sbLeather_editShopClick() {
    TKV_CatalogShop* shop = selectedLeatherShop();
    if (!shop) return;
    localizeForm(ui.frmCatalogShop);
    ui.frmCatalogShop->setFields(shop->FName, shop->FURL, shop->FMemo);
    if (FLeatherDialogs.Exec(*ui.frmCatalogShop) != QDialog::Accepted) return;
    shop->FName = ui.frmCatalogShop->edName->text();
    shop->FURL = ui.frmCatalogShop->edURL->text();
    shop->FMemo = ui.frmCatalogShop->memoMemo->toPlainText();
    // The flag marks the shop as changed since it was last written. The brand and leather commands
    // set it on their shop too, since a shop with everything in it is kept in one file.
    shop->FIsModified = true;
    // The current index is read before the rebuild clears the box, so the edited shop stays
    // selected and appears under its new name.
    rebuildLeatherShopList(ui.cmbLeatherShop->currentIndex());
}

// Removes the shop from the lists, the catalog and the disk, in that order. Everything that holds
// pointers into the shop has to let go before it is freed.
void TfrmKorv::sbLeather_deleteShopClick() {
    TKV_CatalogShop* shop = selectedLeatherShop();
    if (!shop) return;
    const QString question = interfaceSettings.text(QStringLiteral("deleteCatalog")) +
                             QStringLiteral("\r\n") + shop->FName;
    if (!FLeatherDialogs.Confirm(question)) return;
    const int position = ui.cmbLeatherShop->currentIndex();
    // The lists let go of the shop's leathers before they are freed.
    resetLeatherItemList();
    {
        const QSignalBlocker a(ui.cmbLeatherBrand);
        // The brand box stores pointers to the shop's brands. The shop box still holds the pointer
        // to the shop itself until it is rebuilt below, so the selection must not be asked for in
        // between.
        ui.cmbLeatherBrand->clear();
    }
    // The catalog hands the shop back instead of freeing it at once, because its file name is
    // still needed for removing the file.
    std::unique_ptr<TKV_CatalogShop> gone = catalogs.FCatalogDict->deleteShop(shop);
    if (gone) {
        const QString file = QDir(catalogShopFolder(dataFolders.FCatalogPath)).filePath(gone->getFileName());
        // If the file stayed in the catalog folder, the deleted shop could be loaded again at the
        // next start.
        if (QFile::exists(file)) QFile::remove(file);
    }
    gone.reset();
    const int count = int(catalogs.FCatalogDict->FShops.size());
    // Selects the shop that moved up into the gap, or the last one when the end was deleted. Of
    // four shops, deleting position 1 selects 1 again and deleting position 3 selects 2; deleting
    // the only shop gives -1 and an empty list.
    rebuildLeatherShopList(position < count ? position : count - 1);
    // Shapes on the canvas may have been painted with one of the leathers that are now gone.
    repaintCanvas();
}

void TfrmKorv::sbLeather_addBrandClick() {
    TKV_CatalogShop* shop = selectedLeatherShop();
    if (!shop) return;
    localizeForm(ui.frmCatalogGroup);
    if (FLeatherDialogs.Exec(*ui.frmCatalogGroup) != QDialog::Accepted) return;
    auto brand = std::make_unique<TKV_CatalogGroup>();
    const QString name = ui.frmCatalogGroup->edName->text().trimmed();
    brand->FName = name.isEmpty() ? QStringLiteral("No name") : name;
    brand->FURL = ui.frmCatalogGroup->edURL->text().trimmed();
    brand->FMemo = ui.frmCatalogGroup->memoMemo->toPlainText();
    // The brand is appended, so its place is the last one, which the rebuild below selects. Only
    // the brand list is rebuilt, and the choice of shop stays.
    shop->FItems.push_back(std::move(brand));
    shop->FIsModified = true;
    rebuildLeatherBrandList(int(shop->FItems.size()) - 1);
}

void TfrmKorv::sbLeather_editBrandClick() {
    TKV_CatalogShop* shop = selectedLeatherShop();
    TKV_CatalogGroup* brand = selectedLeatherBrand();
    if (!shop || !brand) return;
    localizeForm(ui.frmCatalogGroup);
    ui.frmCatalogGroup->setFields(brand->FName, brand->FURL, brand->FMemo);
    if (FLeatherDialogs.Exec(*ui.frmCatalogGroup) != QDialog::Accepted) return;
    brand->FName = ui.frmCatalogGroup->edName->text();
    brand->FURL = ui.frmCatalogGroup->edURL->text();
    brand->FMemo = ui.frmCatalogGroup->memoMemo->toPlainText();
    shop->FIsModified = true;
    // Rebuilding keeps the brand's position and refreshes its name in the box. The leather list is
    // built anew with it and goes back to row 0.
    rebuildLeatherBrandList(ui.cmbLeatherBrand->currentIndex());
}

void TfrmKorv::sbLeather_deleteBrandClick() {
    TKV_CatalogShop* shop = selectedLeatherShop();
    TKV_CatalogGroup* brand = selectedLeatherBrand();
    if (!shop || !brand) return;
    const QString question = interfaceSettings.text(QStringLiteral("deleteCatalog")) +
                             QStringLiteral("\r\n") + brand->FName;
    if (!FLeatherDialogs.Confirm(question)) return;
    const int position = ui.cmbLeatherBrand->currentIndex();
    // The rows point to leathers that deleteGroup is about to free. The brand box keeps its old
    // pointer until rebuildLeatherBrandList clears it, so selectedLeatherBrand must not be called
    // in between.
    resetLeatherItemList();
    catalogs.FCatalogDict->deleteGroup(*shop, brand);
    shop->FIsModified = true;
    const int count = int(shop->FItems.size());
    // Same rule as for shops: the next brand takes the place, or the last one if the end was
    // deleted, or none.
    rebuildLeatherBrandList(position < count ? position : count - 1);
    repaintCanvas();
}

// ---- Leathers ------------------------------------------------------------------------------------------------

namespace {

// Gathers the dialog's fields into plain values, so that adding and editing a leather share one
// way from the dialog to the catalog.
TLeatherEditorValues editorValues(const TfrmCatalogItem& dialog) {
    TLeatherEditorValues v;
    v.Name = dialog.edName->text();
    v.URL = dialog.edURL->text();
    v.Memo = dialog.memoMemo->toPlainText();
    v.UnitPrice = dialog.nbCatalogItemUnitPrice->value();
    v.UnitStr = dialog.edCatalogItemUnit->text();
    v.Category = dialog.cmbCatalogItemCategory->currentText();
    v.DPI = dialog.nbCatalogItemDPI->value();
    // The picture is cut to the selection rectangle here. What is outside the selection does not
    // reach the leather.
    v.Picture = cropLeatherPicture(dialog.currentPicture(), dialog.selectionRect());
    return v;
}

// The editor's ruler length is millimetres in either unit mode; the window's
// localisation turns "mm" into "in" in inch mode, which would mislabel it.
void keepRulerLengthInMillimetres(TfrmCatalogItem& dialog, const TMultiLang& texts, const QString& langId) {
    const QString caption = texts.getTranslation(langId, QStringLiteral("lblCI_RulerLength"));
    dialog.lblCI_RulerLength->setText(caption.isEmpty() ? QStringLiteral("Ruler Length (mm):") : caption);
}

} // namespace

// A leather needs a brand and a brand needs a shop. The missing one is named in a message, the
// shop first.
void TfrmKorv::sbLeather_addLeatherClick() {
    TKV_CatalogShop* shop = selectedLeatherShop();
    if (!shop) {
        FLeatherDialogs.ShowError(interfaceSettings.text(QStringLiteral("needShopFirst")));
        return;
    }
    TKV_CatalogGroup* brand = selectedLeatherBrand();
    if (!brand) {
        FLeatherDialogs.ShowError(interfaceSettings.text(QStringLiteral("needBrandFirst")));
        return;
    }
    localizeForm(ui.frmCatalogItem);
    keepDialogOnScreen(ui.frmCatalogItem);
    // Has to follow localizeForm, which would otherwise overwrite the caption again.
    keepRulerLengthInMillimetres(*ui.frmCatalogItem, *interfaceSettings.FMultiLang, interfaceSettings.FLangID);
    // The dialog object is reused, so the button pressed last time is forgotten first. Otherwise
    // closing the window without a button could count as the earlier OK.
    ui.frmCatalogItem->resetModalResult();
    // Removes the picture left from an earlier use and starts the new leather at 300 DPI.
    ui.frmCatalogItem->setImage(nullptr, 300.0);
    ui.frmCatalogItem->setSelectionVisible(false);
    ui.frmCatalogItem->edName->clear();
    FLeatherDialogs.Exec(*ui.frmCatalogItem);
    // The button field decides, not the return value of Exec; 1 is the value that accepts the
    // input. The edit command tests the same.
    if (ui.frmCatalogItem->FPressedButton != 1) return;
    auto leather = std::make_unique<TKV_Catalog>();
    applyLeatherEditorValues(*leather, editorValues(*ui.frmCatalogItem));
    // The plain pointer is taken before ownership moves to the brand. It stays valid when the
    // brand's vector grows, because only the owning pointers are moved and not the leather.
    TKV_Catalog* added = leather.get();
    brand->FItems.push_back(std::move(leather));
    // Appending one row is enough, as the new leather is also the last of its brand. The rows
    // above and the current selection are left alone.
    addLeatherListItem(added);
    catalogs.FCatalogDict->addShop(*shop);
    shop->FIsModified = true;
}

void TfrmKorv::sbLeather_editLeatherClick() {
    const int row = ui.lbLeatherItems->currentRow();
    // The "-" entry belongs to no brand: there is nothing lasting to edit.
    if (row <= 0 || row >= int(catalogs.FLeatherListItems.size())) return;
    TKV_Catalog* leather = catalogs.FLeatherListItems[size_t(row)];
    TfrmCatalogItem& d = *ui.frmCatalogItem;
    localizeForm(&d);
    keepRulerLengthInMillimetres(d, *interfaceSettings.FMultiLang, interfaceSettings.FLangID);
    d.edName->setText(leather->FName);
    d.edURL->setText(leather->FURL);
    d.memoMemo->setPlainText(leather->FMemo);
    d.nbCatalogItemUnitPrice->setValue(leather->FUnitPrice);
    d.edCatalogItemUnit->setText(leather->FUnitStr);
    const int category = d.cmbCatalogItemCategory->findText(leather->FCategory);
    // A category that is not in the box falls back to its first entry, so OK then stores that
    // entry as the category.
    d.cmbCatalogItemCategory->setCurrentIndex(category >= 0 ? category : 0);
    const QImage* picture = leather->getCatalogImage();
    if (picture && !picture->isNull()) {
        const QImage copy = *picture;
        d.setImage(&copy, leather->FImageDPI);
        // The selection starts as the whole picture, for instance 0, 0, 640, 480. As editorValues
        // cuts to the selection, OK without touching it keeps the full picture.
        d.setSelectionRect(QRectF(0, 0, copy.width(), copy.height()));
        d.setSelectionVisible(true);
    } else {
        // No photo of another leather may stay behind to be taken on OK.
        d.setImage(nullptr, leather->FImageDPI);
        d.setSelectionVisible(false);
    }
    d.resetModalResult();
    FLeatherDialogs.Exec(d);
    if (d.FPressedButton != 1) return;
    // The leather is changed in place and keeps its address, so the row and other holders of the
    // pointer see the new values. Nothing is written to it before OK, so cancelling needs no undo.
    applyLeatherEditorValues(*leather, editorValues(d));
    showLeatherListItem(row);
    // The shop is looked up by the leather itself rather than taken from the selection, so the
    // flag lands on the shop that really holds it.
    if (TKV_CatalogShop* shop = catalogs.FCatalogDict->findShopByCatalogItem(leather)) shop->FIsModified = true;
    repaintCanvas();
}

void TfrmKorv::sbLeather_deleteLeatherClick() {
    const int row = ui.lbLeatherItems->currentRow();
    TKV_CatalogShop* shop = selectedLeatherShop();
    TKV_CatalogGroup* brand = selectedLeatherBrand();
    // Row 0 is excluded because the entry without a leather belongs to no brand and has to stay at
    // the top.
    if (row <= 0 || row >= int(catalogs.FLeatherListItems.size()) || !shop || !brand) return;
    TKV_Catalog* leather = catalogs.FLeatherListItems[size_t(row)];
    const QString question = interfaceSettings.text(QStringLiteral("deleteLeather")) +
                             QStringLiteral("\r\n") + leather->FName;
    if (!FLeatherDialogs.Confirm(question)) return;
    {
        // Taking the row out changes the current item. The handler must not run yet, because rows
        // and FLeatherListItems differ by one until the erase below.
        const QSignalBlocker block(ui.lbLeatherItems);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete ui.lbLeatherItems->takeItem(row);
    }
    catalogs.FLeatherListItems.erase(catalogs.FLeatherListItems.begin() + row);
    // Frees the leather, and therefore comes after its row and its pointer in the list are gone.
    catalogs.FCatalogDict->deleteCatalog(*brand, leather);
    shop->FIsModified = true;
    // Makes up for the signal that was blocked: the details now show the row that became current
    // after the removal.
    lbLeatherItemsChange(ui.lbLeatherItems->currentItem());
    repaintCanvas();
}

void TfrmKorv::pmLeatherItemsPopup() {
    const int index = ui.lbLeatherItems->currentRow();
    const int last = ui.lbLeatherItems->count() - 1;
    // Row 0 is fixed, so moving up starts at row 2. With three leathers the rows are 0 to 3: row 1
    // can only move down, row 3 only up, and row 0 has every command switched off.
    ui.miLeather_MoveUp->setEnabled(index > 1);
    ui.miLeather_MoveDown->setEnabled(index > 0 && index < last);
    ui.miLeather_Edit->setEnabled(index > 0);
    ui.miLeather_Delete->setEnabled(index > 0);
}

namespace {

// Leather i of the brand is list item i + 1.
void swapLeathers(TKV_CatalogGroup& brand, int itemA, int itemB) {
    // Both arguments are list rows and must be at least 1. Rows 3 and 2 exchange the brand's
    // entries 2 and 1.
    std::swap(brand.FItems[size_t(itemA - 1)], brand.FItems[size_t(itemB - 1)]);
}

} // namespace

void TfrmKorv::miLeather_MoveUpClick() {
    const int index = ui.lbLeatherItems->currentRow();
    TKV_CatalogShop* shop = selectedLeatherShop();
    TKV_CatalogGroup* brand = selectedLeatherBrand();
    // Repeats the menu's limit so the indices below stay in range. With three leathers rows 2 and
    // 3 pass; row 1 is already the first leather.
    if (index < 2 || !shop || !brand || index > int(brand->FItems.size())) return;
    swapLeathers(*brand, index, index - 1);
    // The order is kept twice, in the brand and in the list's vector. Both have to be exchanged,
    // or a row would stand for another leather than the one it shows.
    std::swap(catalogs.FLeatherListItems[size_t(index)], catalogs.FLeatherListItems[size_t(index - 1)]);
    showLeatherListItem(index);
    showLeatherListItem(index - 1);
    // The selection follows the moved leather, so the command can be repeated to move it further.
    ui.lbLeatherItems->setCurrentRow(index - 1);
    shop->FIsModified = true;
}

void TfrmKorv::miLeather_MoveDownClick() {
    const int index = ui.lbLeatherItems->currentRow();
    TKV_CatalogShop* shop = selectedLeatherShop();
    TKV_CatalogGroup* brand = selectedLeatherBrand();
    // The row below must still be a leather: with three of them rows 1 and 2 pass, and row 3 is
    // the last.
    if (index < 1 || !shop || !brand || index >= int(brand->FItems.size())) return;
    swapLeathers(*brand, index, index + 1);
    std::swap(catalogs.FLeatherListItems[size_t(index)], catalogs.FLeatherListItems[size_t(index + 1)]);
    showLeatherListItem(index);
    showLeatherListItem(index + 1);
    ui.lbLeatherItems->setCurrentRow(index + 1);
    shop->FIsModified = true;
}

// ---- Exchange files -------------------------------------------------------------------------------------

// The catalog exchange files' filter of the file dialogs, in the interface language.
QString TfrmKorv::catalogFileFilter() const {
    // The file dialog reads the pattern from the brackets, so the translated text must hold the
    // description alone.
    return interfaceSettings.text(QStringLiteral("catalogFileFilter")) + QStringLiteral(" (*.ctlg)");
}

void TfrmKorv::actExportCatalogExecute() {
    // Exports the whole selected shop with its brands, not just the brand on show.
    TKV_CatalogShop* shop = selectedLeatherShop();
    if (!shop) {
        FLeatherDialogs.ShowMessage(interfaceSettings.text(QStringLiteral("catalogNothingToExport")));
        return;
    }
    QString fileName = FLeatherDialogs.AskSaveFileName(interfaceSettings.text(QStringLiteral("sdCatalogExport")),
                                                       catalogExportFileName(*shop), catalogFileFilter());
    if (fileName.isEmpty()) return;
    // Covers a name that arrives without a suffix, whatever function supplied it: "calf" becomes
    // "calf.ctlg", while "calf.txt" is kept as typed.
    if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".ctlg");
    QString error;
    if (!saveCatalogExchangeFile(fileName, *shop, &error))
        FLeatherDialogs.ShowError(interfaceSettings.format(QStringLiteral("catalogNotWritten"), {fileName, error}));
}

void TfrmKorv::actImportCatalogExecute() {
    const QString fileName = FLeatherDialogs.AskOpenFileName(
        interfaceSettings.text(QStringLiteral("odCatalogImport")), catalogFileFilter());
    if (fileName.isEmpty()) return;
    QString text, error;
    // Reading the file and importing its text are separate steps. A file that cannot be read ends
    // here, with the lists and the catalog unchanged.
    if (!readCatalogExchangeFile(fileName, text, &error)) {
        FLeatherDialogs.ShowError(interfaceSettings.format(QStringLiteral("catalogNotReadFrom"), {fileName, error}));
        return;
    }
    importShopCatalog(text);
}

// Shows the refusal of an older copy, rebuilds the shop list. A download names the shop its catalog line named; it
// never replaces another shop or one the user made.
// Imports one shop from exchange text (main thread only); true when imported.
bool TfrmKorv::importShopCatalog(const QString& aText, const TGUID* aDownloadedFor) {
    if (!catalogs.FCatalogDict) return false;
    // Remembered before the boxes are cleared, so the refusals below can put the former selection
    // back.
    const int position = ui.cmbLeatherShop->currentIndex();
    // An installed copy may be replaced and freed: the lists let go of it first.
    resetLeatherItemList();
    {
        const QSignalBlocker a(ui.cmbLeatherShop);
        const QSignalBlocker b(ui.cmbLeatherBrand);
        // Both boxes hold pointers that the import may make invalid. With signals on, clearing
        // them would start the rebuild chain in the middle of this.
        ui.cmbLeatherShop->clear();
        ui.cmbLeatherBrand->clear();
    }
    // Calls the free function that does the work on the catalog and reports a status.
    // aDownloadedFor is passed through unchanged and may be null for a file the user picked.
    const TCatalogImportResult result =
        ::importShopCatalog(*catalogs.FCatalogDict, aText, dataFolders.FCatalogPath, aDownloadedFor);
    // The lists were emptied above, so every branch has to rebuild them, also when nothing was
    // imported.
    switch (result.Status) {
    case TCatalogImportStatus::Imported:
        rebuildLeatherShopList(0);
        reportUnreadableFiles(result.Save.Unreadable);
        // The shop is in the catalog even if writing it failed. The user is told about the
        // failure, but the import still counts as done and the result is true.
        if (!result.Save.Saved)
            FLeatherDialogs.ShowError(interfaceSettings.format(QStringLiteral("leatherCatalogNotSaved"),
                                                               {result.Save.Errors.join(QStringLiteral("; "))}));
        repaintCanvas();
        return true;
    case TCatalogImportStatus::AlreadyInstalled:
        // The catalog still has its former shops, so the old position selects the same one again.
        rebuildLeatherShopList(position);
        FLeatherDialogs.ShowMessage(
            interfaceSettings.format(QStringLiteral("catalogAlreadyInstalled"), {result.ShopName}));
        return false;
    case TCatalogImportStatus::NotExchangeText:
        rebuildLeatherShopList(position);
        FLeatherDialogs.ShowError(interfaceSettings.format(QStringLiteral("notALeatherCatalog"), {result.ErrorText}));
        return false;
    case TCatalogImportStatus::Refused:
        // Ends without a message; the lists are put back and the caller learns of it from the
        // result alone.
        rebuildLeatherShopList(position);
        return false;
    }
    return false;
}
