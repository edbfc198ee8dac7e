// The parts repository window ("Template Repository"): the folder tree of
// the repository with its parts, from which the user places a part into the
// drawing, and where parts and folders are renamed, reordered, sorted, moved,
// deleted and new folders made. It stays open beside the main window without
// blocking it; the main window hands it the repository and two callbacks
// (place a part, write a part's file). The folder model is TRepositoryTreeItem
// (uPartsRepository); the operations on it are in uRepositoryTree.
#pragma once

#include "catalog/uPartsRepository.h"
#include "platform/TPointF.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMultiLang;

// Places a part: (part, position, direction vector) -> the new shape.
using TAddPartToCanvasProc = std::function<TKV_Path*(TKV_Path* aPart, TPointF aPosition, TPointF aDirection)>;
// Writes a part's file.
using TSavePartProc = std::function<void(TKV_Path* aPart)>;

class TfrmRepository : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRepository(QWidget* parent = nullptr);
    ~TfrmRepository() override;

    // Replaceable steps, so tests never wait for a click: a text input box
    // (none when cancelled) and a question with Yes and No.
    std::function<std::optional<QString>(const QString& aCaption, const QString& aPrompt, const QString& aDefault)>
        InputQuery;
    std::function<bool(const QString& aText)> Confirm;

    // What the main window hands over.
    TPartsRepositoryStore* FStore = nullptr;  // parts list, repository folder and root
    TAddPartToCanvasProc FAddPartProc;
    TSavePartProc FsavePartProc;
    // Parts were reordered, sorted or deleted (never reset once set).
    bool FIndexChanged = false;
    QString FRepositoryPath;
    TRepositoryTreeItem* FTreeRoot = nullptr;
    const TMultiLang* FMultiLang = nullptr;
    QString FLangID;
    // Waiting for the destination of a move, and what is moved.
    bool FMoveMode = false;
    std::vector<TRepositoryTreeItem*> FMoveFolders;
    std::vector<TKV_Path*> FMoveParts;

    // Fills the tree view with the folder's content (folders first, then
    // parts); with no parent item the view is emptied first and the folder
    // becomes the root shown.
    void setRepositoryTree(QTreeWidgetItem* aParent, TRepositoryTreeItem* aFolder);
    void setMultiLang(const TMultiLang* aMultiLang, const QString& aLangID);
    // The built-in folders take their names in the language.
    void translateFolder(const QString& aLangID);
    // The part of the current item; none for a folder or no current item.
    TKV_Path* getSelectedTemplate() const;
    QTreeWidgetItem* findTreeViewItemFromShape(const TKV_Path* aPart) const;
    QTreeWidgetItem* findTreeViewItemFromFolder(const TRepositoryTreeItem* aFolder) const;
    // The folder or part an item shows (one of the two is none).
    TRepositoryTreeItem* folderOfItem(const QTreeWidgetItem* aItem) const;
    TKV_Path* partOfItem(const QTreeWidgetItem* aItem) const;
    void updateButtonStatus();
    void clearMoveStatus();

    // Commands.
    void sbAddToCanvasClick();
    void sbRenameClick();
    void sbRT_UpClick();
    void sbRT_DownClick();
    void btnSortTemplateClick();
    void sbRT_NewFolderClick();
    void sbDeleteClick();
    void sbRT_MoveClick();
    void tvRepositoryClick(QTreeWidgetItem* aItem);
    void tvRepositoryDblClick(QTreeWidgetItem* aItem);
    void btnCloseClick();

    QPushButton* sbAddToCanvas = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSortTemplate = nullptr;
    QPushButton* sbDelete = nullptr;
    QPushButton* sbRename = nullptr;
    QPushButton* sbRT_Up = nullptr;
    QPushButton* sbRT_Down = nullptr;
    QPushButton* sbRT_Move = nullptr;
    QPushButton* sbRT_NewFolder = nullptr;
    QFrame* pnlMoveCaption = nullptr;
    QLabel* lblMoveCaption = nullptr;
    QTreeWidget* tvRepository = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The folder a command works in for an item: a folder item itself, the
    // folder holding a part, or the root.
    TRepositoryTreeItem* folderForItem(const QTreeWidgetItem* aItem) const;
    // The folder holding an item's object (the root at the top level).
    TRepositoryTreeItem* holderOfItem(const QTreeWidgetItem* aItem) const;
    // Shows the model again, keeping the current object current.
    void refreshTree(const void* aCurrentObject);
    QString text(const char* aKey, const char* aFallback) const;
};
