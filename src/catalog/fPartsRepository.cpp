// The parts repository window (see the header).
#include "catalog/fPartsRepository.h"
#include "widgets/fFormParts.h"

#include "catalog/uRepositoryTree.h"
#include "texts/uMultiLang.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// What an item carries: a folder or a part.
constexpr int kFolderRole = Qt::UserRole;
// An item is filled with one of the two roles only; the other then reads back as null, which is
// how the code below tells folders from parts.
constexpr int kPartRole = Qt::UserRole + 1;

// Auto-default is switched off because push buttons in a QDialog have it on, and Enter would then
// press one of them while the user works in the tree.
QPushButton* commandButton(const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text));
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// Unless `stretchLast` is set, a stretch after the widgets keeps them packed to the left at their
// natural width. The layout has no parent until addLayout takes it over.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretchLast = false) {
    auto* l = new QHBoxLayout;
    l->setSpacing(4);
    for (QWidget* w : widgets) l->addWidget(w);
    if (!stretchLast) l->addStretch(1);
    return l;
}

} // namespace

// Sets up the window around two structures: the folder tree under FTreeRoot, which is the data,
// and tvRepository, which only mirrors it. Commands look up the folder or part behind the current
// or selected items, change the data, and in most cases call refreshTree to build the view anew.
// Prompts go through InputQuery and Confirm, which can be replaced from outside.
TfrmRepository::TfrmRepository(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRepository"));
    setWindowTitle(QStringLiteral("Template Repository"));
    setModal(false);
    resize(340, 560);

    sbAddToCanvas = commandButton("sbAddToCanvas", "Add To Canvas");
    btnClose = commandButton("btnClose", "Close");
    // This button's text key differs from its object name, so it is given explicitly.
    btnClose->setProperty(kTextKeyProperty, QStringLiteral("btnLS_Close"));
    btnSortTemplate = commandButton("btnSortTemplate", "Sort");
    sbDelete = commandButton("sbDelete", "Delete");
    sbRename = commandButton("sbRename", "Rename");
    sbRT_Up = commandButton("sbRT_Up", "Up");
    sbRT_Down = commandButton("sbRT_Down", "Down");
    sbRT_Move = commandButton("sbRT_Move", "Move");
    sbRT_NewFolder = commandButton("sbRT_NewFolder", "New Folder");
    sbAddToCanvas->setDefault(false);

    pnlMoveCaption = new QFrame;
    pnlMoveCaption->setObjectName(QStringLiteral("pnlMoveCaption"));
    // The selector names the frame, so the red background is not inherited by the label inside it.
    pnlMoveCaption->setStyleSheet(QStringLiteral("#pnlMoveCaption { background: #FF0000; }"));
    auto* caption = new QHBoxLayout(pnlMoveCaption);
    caption->setContentsMargins(8, 5, 8, 5);
    lblMoveCaption = new QLabel;
    lblMoveCaption->setObjectName(QStringLiteral("lblMoveCaption"));
    lblMoveCaption->setStyleSheet(QStringLiteral("color: #FFFFFF; font-weight: bold;"));
    lblMoveCaption->setWordWrap(true);
    caption->addWidget(lblMoveCaption);
    pnlMoveCaption->setVisible(false);

    tvRepository = new QTreeWidget;
    tvRepository->setObjectName(QStringLiteral("tvRepository"));
    tvRepository->setHeaderHidden(true);
    tvRepository->setColumnCount(1);
    tvRepository->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // tvRepositoryDblClick toggles folders itself; with the built-in behaviour left on, a double
    // click would toggle twice and end where it began.
    tvRepository->setExpandsOnDoubleClick(false);
    // Lets eventFilter see Escape before the tree view handles the key.
    tvRepository->installEventFilter(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->setSpacing(5);
    auto* top = new QHBoxLayout;
    top->addWidget(sbAddToCanvas, 1);
    top->addWidget(btnClose);
    root->addLayout(top);
    root->addLayout(row({btnSortTemplate, sbDelete, sbRename}));
    root->addLayout(row({sbRT_Up, sbRT_Down, sbRT_Move, sbRT_NewFolder}));
    root->addWidget(pnlMoveCaption);
    root->addWidget(tvRepository, 1);

    // A cancelled prompt gives nullopt, while an empty text confirmed with OK comes back as an
    // empty string; callers can tell the two apart.
    InputQuery = [this](const QString& aCaption, const QString& aPrompt,
                        const QString& aDefault) -> std::optional<QString> {
        bool ok = false;
        const QString answer = QInputDialog::getText(this, aCaption, aPrompt, QLineEdit::Normal, aDefault, &ok);
        if (!ok) return std::nullopt;
        return answer;
    };
    Confirm = [this](const QString& aText) {
        return QMessageBox::question(this, windowTitle(), aText, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };

    connect(sbAddToCanvas, &QPushButton::clicked, this, [this] { sbAddToCanvasClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnSortTemplate, &QPushButton::clicked, this, [this] { btnSortTemplateClick(); });
    connect(sbDelete, &QPushButton::clicked, this, [this] { sbDeleteClick(); });
    connect(sbRename, &QPushButton::clicked, this, [this] { sbRenameClick(); });
    connect(sbRT_Up, &QPushButton::clicked, this, [this] { sbRT_UpClick(); });
    connect(sbRT_Down, &QPushButton::clicked, this, [this] { sbRT_DownClick(); });
    connect(sbRT_Move, &QPushButton::clicked, this, [this] { sbRT_MoveClick(); });
    connect(sbRT_NewFolder, &QPushButton::clicked, this, [this] { sbRT_NewFolderClick(); });
    // While a move waits for its destination, clicking around changes the current item and the
    // selection; the buttons are left alone until the move ends and their state is worked out
    // again.
    connect(tvRepository, &QTreeWidget::currentItemChanged, this, [this] {
        if (!FMoveMode) updateButtonStatus();
    });
    connect(tvRepository, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FMoveMode) updateButtonStatus();
    });
    connect(tvRepository, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { tvRepositoryClick(item); });
    connect(tvRepository, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { tvRepositoryDblClick(item); });
    // The folders remember whether they are open.
    connect(tvRepository, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (TRepositoryTreeItem* folder = folderOfItem(item)) folder->FIsExpanded = true;
    });
    connect(tvRepository, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (TRepositoryTreeItem* folder = folderOfItem(item)) folder->FIsExpanded = false;
    });
    // Nothing is selected yet, so this starts with the commands that need a selection disabled.
    updateButtonStatus();
}

TfrmRepository::~TfrmRepository() = default;

// Falls back to the English text both when no table is set and when the table returns an empty
// string for the key.
QString TfrmRepository::text(const char* aKey, const char* aFallback) const {
    const QString t = FMultiLang ? FMultiLang->getTranslation(FLangID, QString::fromLatin1(aKey)) : QString();
    return t.isEmpty() ? QString::fromUtf8(aFallback) : t;
}

// ---- The tree view --------------------------------------------------------------------------------

void TfrmRepository::setRepositoryTree(QTreeWidgetItem* aParent, TRepositoryTreeItem* aFolder) {
    if (!aFolder) return;
    // A null parent marks the outermost call: only that one empties the view and sets the root.
    // The recursive calls pass an item and just add below it. The root itself gets no item, so its
    // children stand at the top level.
    if (!aParent) {
        tvRepository->clear();
        FTreeRoot = aFolder;
    }
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    auto addItem = [&](const QString& caption) {
        auto* item = aParent ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(tvRepository);
        item->setText(0, caption);
        return item;
    };
    // Folders are added before parts, so with 2 folders and 3 parts the first part is in row 2 of
    // its level, though its index in FShapes is 0.
    for (const auto& sub : aFolder->FTreeItems) {
        QTreeWidgetItem* item = addItem(sub->FName);
        item->setIcon(0, folderIcon);
        // The item holds a bare pointer and owns nothing; the folder stays owned by its parent's
        // FTreeItems. The view must therefore be cleared or rebuilt when folders or parts are
        // freed.
        item->setData(0, kFolderRole, QVariant::fromValue(static_cast<void*>(sub.get())));
        setRepositoryTree(item, sub.get());
        // Brings back the open state kept in the folder, since the items are new after every
        // rebuild.
        item->setExpanded(sub->FIsExpanded);
    }
    for (TKV_Path* part : aFolder->FShapes) {
        QTreeWidgetItem* item = addItem(part->FName);
        item->setData(0, kPartRole, QVariant::fromValue(static_cast<void*>(part)));
    }
}

void TfrmRepository::setMultiLang(const TMultiLang* aMultiLang, const QString& aLangID) {
    FMultiLang = aMultiLang;
    FLangID = aLangID;
}

// The ID of a built-in folder doubles as its text key. Folders that are not found, or have no
// translation, keep their present name. Item texts are changed in place, so selection and scroll
// position survive.
void TfrmRepository::translateFolder(const QString& aLangID) {
    if (!FTreeRoot || !FMultiLang) return;
    for (const QString& id : builtInRepositoryFolderIDs()) {
        TRepositoryTreeItem* folder = FTreeRoot->findTreeItemByID(id);
        if (!folder) continue;
        const QString name = FMultiLang->getTranslation(aLangID, id);
        if (name.isEmpty()) continue;
        folder->FName = name;
        if (QTreeWidgetItem* item = findTreeViewItemFromFolder(folder)) item->setText(0, name);
    }
}

// An item without this role yields an invalid QVariant, which converts to a null pointer; a null
// item gives null as well. Callers use the result as the test for "is a folder".
TRepositoryTreeItem* TfrmRepository::folderOfItem(const QTreeWidgetItem* aItem) const {
    return aItem ? static_cast<TRepositoryTreeItem*>(aItem->data(0, kFolderRole).value<void*>()) : nullptr;
}

TKV_Path* TfrmRepository::partOfItem(const QTreeWidgetItem* aItem) const {
    return aItem ? static_cast<TKV_Path*>(aItem->data(0, kPartRole).value<void*>()) : nullptr;
}

// Goes by the current item, not by the selection, and gives null when that is a folder or there is
// none.
TKV_Path* TfrmRepository::getSelectedTemplate() const { return partOfItem(tvRepository->currentItem()); }

QTreeWidgetItem* TfrmRepository::findTreeViewItemFromShape(const TKV_Path* aPart) const {
    for (QTreeWidgetItemIterator it(tvRepository); *it; ++it)
        if (partOfItem(*it) == aPart) return *it;
    return nullptr;
}

QTreeWidgetItem* TfrmRepository::findTreeViewItemFromFolder(const TRepositoryTreeItem* aFolder) const {
    for (QTreeWidgetItemIterator it(tvRepository); *it; ++it)
        if (folderOfItem(*it) == aFolder) return *it;
    return nullptr;
}

// The folder whose lists contain the item. A top-level item has no parent item, so the answer is
// FTreeRoot, which has no item of its own.
TRepositoryTreeItem* TfrmRepository::holderOfItem(const QTreeWidgetItem* aItem) const {
    const QTreeWidgetItem* parent = aItem ? aItem->parent() : nullptr;
    TRepositoryTreeItem* folder = folderOfItem(parent);
    return folder ? folder : FTreeRoot;
}

// Where something new or moved should land: a folder item stands for itself, a part for the folder
// holding it, and no item for the root.
TRepositoryTreeItem* TfrmRepository::folderForItem(const QTreeWidgetItem* aItem) const {
    if (TRepositoryTreeItem* folder = folderOfItem(aItem)) return folder;
    return holderOfItem(aItem);
}

// Every QTreeWidgetItem pointer taken earlier is dead after this, so callers pass the folder or
// part to make current instead of its item. The address is compared with both roles.
void TfrmRepository::refreshTree(const void* aCurrentObject) {
    setRepositoryTree(nullptr, FTreeRoot);
    for (QTreeWidgetItemIterator it(tvRepository); *it; ++it) {
        if (folderOfItem(*it) == aCurrentObject || partOfItem(*it) == aCurrentObject) {
            tvRepository->setCurrentItem(*it);
            break;
        }
    }
    updateButtonStatus();
}

// Delete and Move work on one or more items; the other buttons set here need exactly one, and Add
// To Canvas also needs it to be a part. The position counts all rows of the level: among 3 rows,
// row 0 allows only Down, row 1 both, row 2 only Up, and a lone row neither.
void TfrmRepository::updateButtonStatus() {
    const QList<QTreeWidgetItem*> selected = tvRepository->selectedItems();
    const int n = int(selected.size());
    const bool single = n == 1;
    const QTreeWidgetItem* p = single ? selected.last() : nullptr;
    btnSortTemplate->setEnabled(single);
    sbRename->setEnabled(single);
    sbAddToCanvas->setEnabled(single && partOfItem(p));
    bool notFirst = false, notLast = false;
    if (p) {
        const QTreeWidgetItem* parent = p->parent();
        const int index = parent ? parent->indexOfChild(const_cast<QTreeWidgetItem*>(p))
                                 : tvRepository->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(p));
        const int count = parent ? parent->childCount() : tvRepository->topLevelItemCount();
        notFirst = index > 0;
        notLast = index >= 0 && index < count - 1;
    }
    sbRT_Up->setEnabled(single && notFirst);
    sbRT_Down->setEnabled(single && notLast);
    sbDelete->setEnabled(n > 0);
    sbRT_Move->setEnabled(n > 0);
}

// Leaves the buttons as they are, so callers follow it with updateButtonStatus or refreshTree.
void TfrmRepository::clearMoveStatus() {
    FMoveMode = false;
    FMoveFolders.clear();
    FMoveParts.clear();
    pnlMoveCaption->setVisible(false);
}

// ---- Commands ------------------------------------------------------------------------------------------

void TfrmRepository::sbAddToCanvasClick() {
    TKV_Path* part = getSelectedTemplate();
    if (part && FAddPartProc) FAddPartProc(part, TPointF(-1.0f, -1.0f), TPointF(1.0f, 0.0f));
}

void TfrmRepository::tvRepositoryDblClick(QTreeWidgetItem* aItem) {
    if (!aItem) return;
    if (partOfItem(aItem)) {
        // sbAddToCanvasClick reads the current item, so the clicked one has to be made current
        // first.
        tvRepository->setCurrentItem(aItem);
        sbAddToCanvasClick();
        return;
    }
    if (TRepositoryTreeItem* folder = folderOfItem(aItem)) {
        aItem->setExpanded(!aItem->isExpanded());
        // Reads the state back from the view instead of assuming that the toggle took effect.
        folder->FIsExpanded = aItem->isExpanded();
    }
}

void TfrmRepository::sbRenameClick() {
    QTreeWidgetItem* item = tvRepository->currentItem();
    if (!item || !InputQuery) return;
    const std::optional<QString> name =
        InputQuery(text("renametemplate", "Rename template"), text("renametemplatebody", "Rename as:"), item->text(0));
    if (!name) return;
    if (TRepositoryTreeItem* folder = folderOfItem(item)) {
        folder->FName = *name;
    } else if (TKV_Path* part = partOfItem(item)) {
        // A part is handed to FsavePartProc once the new name is set; a folder only has its FName
        // replaced. The item text follows in both cases, without a rebuild.
        part->setField(part->FName, *name);
        if (FsavePartProc) FsavePartProc(part);
    }
    item->setText(0, *name);
}

void TfrmRepository::sbRT_UpClick() {
    QTreeWidgetItem* item = tvRepository->currentItem();
    if (!item) return;
    const void* object = nullptr;
    if (TRepositoryTreeItem* folder = folderOfItem(item)) {
        TRepositoryTreeItem* parent = holderOfItem(item);
        // Folders and parts lie in separate lists, so an item changes places only with its own
        // kind. Only the data is reordered here; refreshTree then shows the result and makes the
        // same object current again.
        moveSiblingUp(parent->FTreeItems, indexOfFolder(*parent, folder));
        object = folder;
    } else if (TKV_Path* part = partOfItem(item)) {
        TRepositoryTreeItem* holder = holderOfItem(item);
        moveSiblingUp(holder->FShapes, indexOfPart(*holder, part));
        object = part;
    }
    FIndexChanged = true;
    refreshTree(object);
}

void TfrmRepository::sbRT_DownClick() {
    QTreeWidgetItem* item = tvRepository->currentItem();
    if (!item) return;
    const void* object = nullptr;
    if (TRepositoryTreeItem* folder = folderOfItem(item)) {
        TRepositoryTreeItem* parent = holderOfItem(item);
        moveSiblingDown(parent->FTreeItems, indexOfFolder(*parent, folder));
        object = folder;
    } else if (TKV_Path* part = partOfItem(item)) {
        TRepositoryTreeItem* holder = holderOfItem(item);
        moveSiblingDown(holder->FShapes, indexOfPart(*holder, part));
        object = part;
    }
    FIndexChanged = true;
    refreshTree(object);
}

void TfrmRepository::btnSortTemplateClick() {
    QTreeWidgetItem* item = tvRepository->currentItem();
    if (!item) return;
    const void* object = folderOfItem(item) ? static_cast<const void*>(folderOfItem(item)) : partOfItem(item);
    // Sorts the parts of the level the item stands in. With a folder current, that is the list
    // beside the folder, not its contents.
    sortRepositoryFolderParts(*holderOfItem(item));
    FIndexChanged = true;
    refreshTree(object);
}

void TfrmRepository::sbRT_NewFolderClick() {
    if (!FTreeRoot) return;
    TRepositoryTreeItem* target = folderForItem(tvRepository->currentItem());
    auto folder = std::make_unique<TRepositoryTreeItem>(FTreeRoot->FPartsList);
    folder->FName = newRepositoryFolderName(*FTreeRoot);
    // The plain pointer is taken before the move, which leaves `folder` empty; refreshTree needs
    // it to make the new folder current.
    TRepositoryTreeItem* made = folder.get();
    target->FTreeItems.push_back(std::move(folder));
    // Set before the refresh, because the rebuild opens folders by this flag; otherwise the new
    // folder could stay hidden in a closed one.
    if (target != FTreeRoot) target->FIsExpanded = true;
    refreshTree(made);
}

void TfrmRepository::sbDeleteClick() {
    if (!tvRepository->currentItem() || !FStore) return;
    // Without a Confirm function nothing is deleted.
    if (!Confirm || !Confirm(text("ok2delete?", "Is it okay to delete?"))) return;
    // The pointers are gathered first, as clearing the view destroys the items they are read from.
    std::vector<TKV_Path*> parts;
    std::vector<TRepositoryTreeItem*> folders;
    for (QTreeWidgetItem* item : tvRepository->selectedItems()) {
        if (TKV_Path* part = partOfItem(item)) parts.push_back(part);
        if (TRepositoryTreeItem* folder = folderOfItem(item)) folders.push_back(folder);
    }
    // The view lets go of everything before anything is freed.
    tvRepository->clear();
    // Parts go before folders, so a selected part lying in a selected folder is handled while that
    // folder still exists.
    for (TKV_Path* part : parts) {
        deleteRepositoryPart(*FStore, part);
        FIndexChanged = true;
    }
    // A folder inside another selected folder may be gone already.
    for (TRepositoryTreeItem* folder : folders) {
        // If A holds B and both are selected, deleting A first leaves B without a parent in the
        // tree, and B is skipped. In the other order both are deleted one by one.
        if (folder != FTreeRoot && !FTreeRoot->findParentTreeItem(folder)) continue;
        deleteRepositoryFolder(*FStore, folder);
        FIndexChanged = true;
    }
    // Null matches the first item, since each item lacks one of the two roles; the top row, if
    // there is one, becomes current.
    refreshTree(nullptr);
}

// Only remembers what is to move and shows the caption; the move happens in tvRepositoryClick, at
// the next click on a destination.
void TfrmRepository::sbRT_MoveClick() {
    FMoveFolders.clear();
    FMoveParts.clear();
    for (QTreeWidgetItem* item : tvRepository->selectedItems()) {
        if (TKV_Path* part = partOfItem(item)) FMoveParts.push_back(part);
        if (TRepositoryTreeItem* folder = folderOfItem(item)) FMoveFolders.push_back(folder);
    }
    if (FMoveFolders.empty() && FMoveParts.empty()) return;
    lblMoveCaption->setText(text("RT_SelectMoveDestination", "Click the destination (Press ESC to cancel)"));
    pnlMoveCaption->setVisible(true);
    FMoveMode = true;
}

void TfrmRepository::tvRepositoryClick(QTreeWidgetItem* aItem) {
    if (!FMoveMode || !FTreeRoot) return;
    // A click beside every item counts as the root.
    TRepositoryTreeItem* destination = aItem ? folderForItem(aItem) : FTreeRoot;
    if (!moveRepositoryItems(*FTreeRoot, *destination, FMoveFolders, FMoveParts)) return;  // stays in move mode
    // Must be picked before clearMoveStatus empties both lists. One of them has an entry, because
    // move mode is not entered with both empty.
    const void* current = !FMoveParts.empty() ? static_cast<const void*>(FMoveParts.front())
                                               : static_cast<const void*>(FMoveFolders.front());
    if (destination != FTreeRoot) destination->FIsExpanded = true;
    clearMoveStatus();
    refreshTree(current);
}

void TfrmRepository::btnCloseClick() { close(); }

// Handles Escape while the tree has the focus. Returning true consumes the key, so it cancels the
// move without also reaching the dialog.
bool TfrmRepository::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvRepository && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && FMoveMode) {
        clearMoveStatus();
        updateButtonStatus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The same for Escape arriving from another widget, such as a button. QDialog would close the
// window on this key, so the handler returns before passing it on; outside move mode Escape closes
// as usual.
void TfrmRepository::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && FMoveMode) {
        clearMoveStatus();
        updateButtonStatus();
        return;
    }
    QDialog::keyPressEvent(event);
}
