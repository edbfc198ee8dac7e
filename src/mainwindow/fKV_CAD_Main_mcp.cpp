// The main window's side of the local HTTP control interface: starting and
// stopping the server, handing each request over to the GUI thread, refusing
// changes while a dialog is open, and the window operations the routes call.
#include "mainwindow/fKV_CAD_Main.h"

#include "controlapi/uKVMCPDispatcher.h"
#include "controlapi/uKVMCPHandOver.h"
#include "controlapi/uKVMCPSharing.h"
#include "controlapi/uKVMCPSnapshotReads.h"
#include "editing/uCanvasToolState.h"
#include "widgets/fExpander.h"
#include "platform/StateVersion.h"
#include "stitching/uPrickingIronGroups.h"
#include "stitching/uStitchToolState.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QLabel>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>

#include <functional>

namespace {

// The iron holes made through the interface are punched with when the
// toolbox has none selected: the iron stitching starts with among the
// built-in sets.
std::shared_ptr<TPrickingIron> interfaceHoleIron() {
    static const std::shared_ptr<TPrickingIron> iron = [] {
        TPrickingIronGroupList groups;
        addBuiltInPrickingIrons(groups, QStringLiteral("en"), false);
        const TPrickingIronSelection selection = selectDefaultPrickingIron(groups);
        return selection.Iron ? selection.Iron : std::make_shared<TPrickingIron>();
    }();
    return iron;
}

// Raises the state version (platform/StateVersion.h) on every input event
// the application receives, before any widget acts on it: whatever the user
// does may change the drawing (a drag changes it before its undo step), so
// no reply the server kept stays the answer to a later read.
class TKVMCPInputWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
        switch (aEvent->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::Shortcut:
            case QEvent::InputMethod:
            case QEvent::Close:
                noteStateChange();
                break;
            default:
                if (aEvent->isInputEvent()) noteStateChange();
                break;
        }
        return QObject::eventFilter(aWatched, aEvent);
    }
};

// Watches the application's input once it serves the interface; the watch
// goes with the application.
void watchInputForTheInterface() {
    static QPointer<TKVMCPInputWatch> watch;
    if (watch || !qApp) return;
    watch = new TKVMCPInputWatch(qApp);
    qApp->installEventFilter(watch);
}

} // namespace

// The window as the routes see it.
class TKorvMcpWindow final : public TKVMCPWindow {
public:
    explicit TKorvMcpWindow(TfrmKorv& aWindow) : W(aWindow) {}

    TShapeList& document() override { return *W.project.PathList; }
    TIntersections& intersections() override { return *W.project.FIntersections; }
    const TPalletList& palette() const override { return W.newShapeStyle.FPalletList; }
    int currentPaletteIndex() const override { return W.newShapeStyle.currentPaletteIndex(); }
    int activeLayer() const override { return W.editing.FActiveLayer; }
    TKVMCPHoleStyle holeStyle() const override {
        TKVMCPHoleStyle style;
        style.Color = W.canvas.FColor_StitchingHole;
        style.Dash = W.newShapeStyle.FCurrentDash;
        style.Thickness = W.newShapeStyle.FCurrentThickness;
        style.Iron = W.session.FSelectedPrickingIron ? W.session.FSelectedPrickingIron : interfaceHoleIron();
        style.Inverted = W.stitchTool.FIsInvertedStitchMode;
        return style;
    }

    std::vector<TKV_Path*> addCenterLines(TPointF aP1, TPointF aP2, int aDivisions, bool aWithEnds,
                                          float aLength) override {
        return W.addCenterLines(aP1, aP2, aDivisions, aWithEnds, false, aLength);
    }
    TKV_Path* createDistanceMark(TKV_Path& aRefShape, TPointF aPoint) override {
        return W.createDistanceMark(&aRefShape, aPoint, false, nullptr);
    }
    void calcIntersectionsOfPath(TKV_Path& aShape) override {
        W.calcIntersectionsOfPath(*W.project.PathList, *W.project.FIntersections, &aShape);
    }
    void letGoOfShapes(const std::vector<TKV_Path*>& aShapes) override {
        W.letGoOfShapes(aShapes);
        W.invalidateGroupBoundsOf(aShapes);
    }
    void saveUndoSnapshot(const QString& aTag) override { W.saveUndoSnapshot(aTag); }
    void saveUndoSnapshotKeepingLinks(const QString& aTag) override { W.saveUndoSnapshot(aTag, false); }
    void repaintCanvas() override { W.repaintCanvas(false); }

    int undoDepth() const override { return W.editing.FUndoHistory.undoDepth(); }
    int redoDepth() const override { return W.editing.FUndoHistory.redoDepth(); }
    void actUndoExecute() override { W.actUndoExecute(); }
    void actRedoExecute() override { W.actRedoExecute(); }

    void newDocument() override {
        // 1. Text editing ends (the edited shape goes with the document) and
        //    the memo and the demo panel are cleared away.
        W.endTextEditOfRemovedShape();
        W.ui.memoProject->clear();
        W.ui.pnlOpenDemoAtStartup->hide();
        // 2. History, selection and document. The intersection records leave
        //    before the shapes they name.
        W.clearUndoList();
        W.deselectAllShapes();
        W.clearDocument();
        W.clearBackdrops();
        // 3. Window state of a document without a file.
        W.canvas.FIsPrintAreaAvailable = false;
        W.drawingClicks.FIsRotationCenterSpecified = false;
        W.drawingClicks.FIsSnapPointManuallySet = false;
        W.project.FFilename.clear();
        W.setAllPalettesVisible(true);
        W.updateWindowCaption(QString());
        W.editing.FActiveLayer = 0;
        // 4. The first step of the new history; the empty document is unchanged.
        W.saveUndoSnapshot(QStringLiteral("L41370"));
        W.setModified(false);
        // 5. The view fits the (empty) drawing.
        W.actResetViewExecute();
        W.ui.chkHighlightActiveLayer->setChecked(false);
        W.ui.Expander1->setExpanded(false);
    }

    void actResetViewExecute() override { W.actResetViewExecute(); }
    TCanvasView view() const override { return W.canvas.view(); }
    void setView(const TCanvasView& aView) override {
        W.canvas.FScale = aView.FScale;
        W.canvas.FOffset = aView.FOffset;
    }
    TPointF canvasSize() const override {
        return W.ui.pbox ? TPointF(float(W.ui.pbox->width()), float(W.ui.pbox->height())) : TPointF(0.0f, 0.0f);
    }

    // The window's own commands, with its status line, messages and stitch state.
    TGeometryToolContext geometryToolContext() override { return W.geometryToolContext(); }
    std::vector<TLintWarning> calcLintWarnings() override {
        W.calcLintWarnings();
        return W.paintCache.FLintWarnings;
    }
    bool resolveShapeIssues(TKV_Path& aShape) override { return W.resolveShapeIssues(&aShape); }
    int regularizeAllShapes() override { return W.regularizeAllShapes(); }
    bool trimAtPoint(TPointF aPoint) override { return W.trimAtPoint(aPoint); }
    bool splitShapeAtPoint(TKV_Path& aShape, TPointF aPoint) override { return W.splitShapeAtPoint(&aShape, aPoint); }
    bool mirrorShapes(const std::vector<TKV_Path*>& aShapes, TKV_Path& aAxis) override {
        return W.mirrorShapes(aShapes, &aAxis);
    }
    TKV_Path* roundCorner(TKV_Path& aLine1, TKV_Path& aLine2, TPointF aCorner, float aRadius) override {
        return W.roundCorner(&aLine1, &aLine2, aCorner, aRadius);
    }
    int snapArcAndBezierEndsToLines() override { return W.snapArcAndBezierEndsToLines(); }
    TStitchSettings stitchSettings() override { return W.currentStitchSettings(); }
    TStitchContext stitchContext() override { return W.currentStitchContext(); }
    TStitchLinks& stitchLinks() override { return W.stitchTool.FStitchLinks; }
    std::vector<TKV_Path*> applyHolePlacement(THolePlacement& aPlacement) override {
        return W.applyStitchPlacement(aPlacement);
    }
    TKV_Options& options() override { return *W.interfaceSettings.FOptions; }
    void showStitchPattern() override { W.setStitchPatternVisible(true); }

    // The pointer as the window's canvas sees it.
    TPickContext pickContext() override { return W.pickContext(); }
    bool getSelectedShapeAt(TKV_Path*& aShape, TPointF aScreenPoint) override {
        return W.getSelectedShapeAt(aShape, aScreenPoint.X, aScreenPoint.Y);
    }
    bool stickyExists() const override { return W.dragging.FStickyExists; }
    void replayClick(TPointF aScreenPoint, Qt::KeyboardModifiers aModifiers) override {
        // A text edit the user left open would otherwise take the agent's click.
        W.finishTextEditing();
        W.cancelTextEditing(false);
        W.pboxMouseDown(Qt::LeftButton, aModifiers, aScreenPoint.X, aScreenPoint.Y);
        W.pboxMouseUp(Qt::LeftButton, aModifiers, aScreenPoint.X, aScreenPoint.Y);
    }
    int selectionCount() override { return W.editing.FSelectionCount; }

    // The server's handler (on a connection thread): a read the committed
    // step answers is made here from the published state, or from the state
    // the GUI thread publishes for it; every other request runs on the GUI
    // thread, and one that may have changed the drawing publishes its state
    // before its reply. Without aReads every request runs on the GUI thread.
    static std::string dispatch(TfrmKorv& W, TKVMCPSnapshotReads* aReads, const std::string& AMethod,
                                const std::string& APath, const std::string& ABody, int& AStatusCode,
                                std::string& AContentType);

private:
    // Where the undo history stands: the current step and the depths.
    struct THistoryMark {
        const TSnapshotShapes* Current = nullptr;
        int Undo = 0, Redo = 0;
        bool operator==(const THistoryMark&) const = default;
    };
    static THistoryMark historyMark(const TfrmKorv& W) {
        const TUndoHistory& h = W.editing.FUndoHistory;
        return {h.FUndoList.empty() ? nullptr : h.FUndoList.back().Shapes.get(), h.undoDepth(), h.redoDepth()};
    }
    // The current step's state for the reads, at the version now, with the
    // window's palette and active layer. None without a step.
    static std::shared_ptr<const TKVMCPReadState> currentStepState(const TfrmKorv& W) {
        const TUndoHistory& h = W.editing.FUndoHistory;
        if (h.FUndoList.empty() || !h.FUndoList.back().Shapes) return nullptr;
        return TKVMCPSnapshotReads::stateOf(h.FUndoList.back(), stateVersion(),
                                            static_cast<int>(W.newShapeStyle.FPalletList.size()),
                                            W.newShapeStyle.currentPaletteIndex(), W.editing.FActiveLayer);
    }
    // The drawing is the current step in everything the reads show: no
    // continuous edit or group waits to be recorded, and the shapes (in
    // order, selection aside), the layer count and the record count are the
    // step's. Cost: one comparison per shape, stopping at the first difference.
    static bool drawingIsCurrentStep(TfrmKorv& W) {
        const TUndoHistory& h = W.editing.FUndoHistory;
        if (h.FUndoList.empty() || !h.FUndoList.back().Shapes) return false;
        if (h.isSnapshotPending() || h.FUndoGroupDepth > 0 || W.backdropTool.FRequireSnapshotBackdrop) return false;
        const TUndoSnapshot& step = h.FUndoList.back();
        const TShapeList& doc = *W.project.PathList;
        if (doc.count() != step.Shapes->count() || doc.Layers().size() != step.Shapes->Layers().size() ||
            std::size_t(W.project.FIntersections->count()) != step.Intersections.size())
            return false;
        int i = 0;
        for (const TKV_Path* s : doc)
            if (!isSameAsStoredShape(*s, *step.Shapes->FItems[std::size_t(i++)], true)) return false;
        return true;
    }

    // While several of the interface's requests are under way at once, the
    // canvas and its rulers are painted at most once every
    // kRequestPaintInterval: a paint of a large drawing costs more than an
    // edit, and the edits of several agents would otherwise spend the GUI
    // thread on paints nobody can follow. Their updates are held from such a
    // request on and let go (with one update of each) when the interval has
    // passed. A lone request is painted at once.
    static constexpr int kRequestPaintInterval = 40;  // ms
    // Requests of the interface in dispatch now, on any thread.
    static std::atomic<int>& requestsUnderWay() {
        static std::atomic<int> count{0};
        return count;
    }
    static void holdCanvasPaints(TfrmKorv& W) {
        const auto widgets = [&W] { return std::array<QWidget*, 3>{W.ui.pbox, W.ui.pbRulerX, W.ui.pbRulerY}; };
        QTimer* timer = W.findChild<QTimer*>(QStringLiteral("mcpCanvasPaints"), Qt::FindDirectChildrenOnly);
        if (!timer) {
            timer = new QTimer(&W);
            timer->setObjectName(QStringLiteral("mcpCanvasPaints"));
            timer->setSingleShot(true);
            timer->setInterval(kRequestPaintInterval);
            QObject::connect(timer, &QTimer::timeout, &W, [&W, widgets] {
                if (W.FDestroyed) return;
                for (QWidget* w : widgets())
                    if (w) w->setUpdatesEnabled(true);  // updates each
            });
        }
        if (timer->isActive()) return;
        for (QWidget* w : widgets())
            if (w) w->setUpdatesEnabled(false);
        timer->start();
    }

    TfrmKorv& W;
};

// Creates and starts the server on 127.0.0.1 at aPort (0: a port the system chooses) with mcpDispatch as handler.
// False, leaving no server, when it cannot start; nothing is shown.
bool TfrmKorv::startMcpServer(int aPort) {
    stopMcpServer();
    FMCPHandOver = TKVMCPHandOver::create(this);
    try {
        // Reads are alike by the route that answers them and are answered
        // from a reply made while the state version read as it does now.
        TKVMCPSharingHandler handler;
        // The drawing's reads are answered on the connection threads from
        // the committed step the window publishes.
        auto reads = std::make_shared<TKVMCPSnapshotReads>();
        handler.Handler = [this, reads](const std::string& m, const std::string& p, const std::string& b,
                                        int& status, std::string& contentType) {
            return TKorvMcpWindow::dispatch(*this, reads.get(), m, p, b, status, contentType);
        };
        handler.Key = [](const std::string& m, const std::string& p) { return TKVMCPDispatcher::sharingKey(m, p); };
        handler.Version = [] { return stateVersion(); };
        watchInputForTheInterface();
        FMCPServer = std::make_unique<TKVMCPServer>(
            aPort, std::move(handler),
            TKVMCPServerLimits(), [](const std::string& path) { return TKVMCPDispatcher::methodsServedAt(path); });
        FMCPServer->Start();
        return true;
    } catch (const std::exception& e) {
        // The program goes on without the interface, but an agent's owner must
        // be able to tell "off" from "could not listen": both the terminal and
        // the status line say so, with the reason.
        FMCPServer.reset();
        FMCPHandOver->close();
        FMCPHandOver.reset();
        const std::vector<TTextArg> args = {aPort, QString::fromUtf8(e.what())};
        std::fprintf(stderr, "%s\n",
                     formatText(interfaceSettings.FMultiLang->getTranslation(QStringLiteral("en"),
                                                                             QStringLiteral("HttpPortUnavailable")),
                                args)
                         .toLocal8Bit()
                         .constData());
        const QString status = interfaceSettings.format(QStringLiteral("HttpPortUnavailable"), args);
        if (ui.lblStatus) ui.lblStatus->setText(status);
        // At start-up later steps write the status line too; the reason is
        // shown again once the window runs.
        if (!FCreated)
            QTimer::singleShot(0, this, [this, status] {
                if (ui.lblStatus && !FDestroyed) ui.lblStatus->setText(status);
            });
        return false;
    }
}

// Refuses new requests, answers those waiting for the GUI thread with an
// error, then stops and frees the server.
void TfrmKorv::stopMcpServer() {
    // Requests waiting for this (the GUI) thread are answered first, so that
    // stopping, which waits for every connection thread, cannot wait forever.
    if (FMCPHandOver) FMCPHandOver->close();
    FMCPServer.reset();
    FMCPHandOver.reset();
}

// The port listened on, 0 without a server.
int TfrmKorv::mcpServerPort() const { return FMCPServer ? FMCPServer->port() : 0; }

// Requests handed over to the GUI thread and not yet run (diagnostics, tests).
int TfrmKorv::mcpWaitingRequests() const { return FMCPHandOver ? FMCPHandOver->waitingCount() : 0; }

// The server's handler, run on its connection threads: hands the request
// to the GUI thread, waits, and returns the reply.
std::string TfrmKorv::mcpDispatch(const std::string& AMethod, const std::string& APath, const std::string& ABody,
                                  int& AStatusCode, std::string& AContentType) {
    return TKorvMcpWindow::dispatch(*this, nullptr, AMethod, APath, ABody, AStatusCode, AContentType);
}

std::string TKorvMcpWindow::dispatch(TfrmKorv& W, TKVMCPSnapshotReads* aReads, const std::string& AMethod,
                                     const std::string& APath, const std::string& ABody, int& AStatusCode,
                                     std::string& AContentType) {
    // Runs on a connection thread: only the hand-over and the published
    // state are touched here (both outlive every connection thread of the server).
    struct TUnderWay {
        TUnderWay() { ++requestsUnderWay(); }
        ~TUnderWay() { --requestsUnderWay(); }
    } underWay;
    AStatusCode = 200;
    AContentType = kMCPContentType;
    const auto fromState = [&](const TKVMCPReadState& aState) {
        TKVMCPReply reply = aReads->answer(aState, APath);
        AStatusCode = reply.Status;
        return std::move(reply.Body);
    };
    const bool stepRead = aReads && TKVMCPSnapshotReads::answersFromStep(AMethod, APath);
    if (stepRead)
        if (const auto state = aReads->stateAt(stateVersion())) return fromState(*state);
    std::string reply;
    int status = 200;
    // A request other than a read may change what reads show: the version
    // moves before it runs (a read taken up after this sees it done) and
    // again before its reply (a read arriving after the reply finds no reply
    // made while it ran, say from a dialog's event loop).
    const bool mayChange = !std::equal(AMethod.begin(), AMethod.end(), "GET", "GET" + 3, [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == b;
    });
    std::shared_ptr<const TKVMCPReadState> state;
    const auto& handOver = W.FMCPHandOver;
    const bool ran = handOver && handOver->run([&] {
        const bool ready = !W.FDestroyed && W.FCreated && W.project.PathList && W.project.FIntersections;
        if (stepRead) {
            // The version moved since the last state was published (the
            // user's input, a request that published none): the step is
            // published again when the drawing still is that step, and the
            // read is made on the connection thread; otherwise it is made
            // here from the drawing as it stands.
            if (ready && drawingIsCurrentStep(W)) {
                state = currentStepState(W);
                aReads->publish(state);
            }
            if (!state) reply = W.routeMcpRequest(AMethod, APath, ABody, status);
            return;
        }
        if (aReads && ready && requestsUnderWay().load() > 1) holdCanvasPaints(W);
        const bool wasPublished = aReads && aReads->stateAt(stateVersion()) != nullptr;
        const THistoryMark before = historyMark(W);
        if (mayChange) noteStateChange();
        reply = W.routeMcpRequest(AMethod, APath, ABody, status);
        if (mayChange) noteStateChange();
        if (!aReads || !mayChange || !ready || W.FDestroyed) return;
        // A step recorded or restored: the drawing is that step (every
        // command ends with its step). No step, from a request that changes
        // no drawing, while the state was the published one: it still is.
        // Otherwise none is published and the next read looks.
        if (!(historyMark(W) == before) ||
            (wasPublished && !TKVMCPDispatcher::routeChangesDocument(AMethod, APath)))
            aReads->publish(currentStepState(W));
    });
    if (!ran) {
        AStatusCode = 503;
        return mcpErrorReply("server stopping");
    }
    if (state) return fromState(*state);
    AStatusCode = status;
    return reply;
}

// One request on the GUI thread: refused while a dialog is open when it
// would change the document, else run by the dispatcher.
std::string TfrmKorv::routeMcpRequest(const std::string& AMethod, const std::string& APath, const std::string& ABody,
                                      int& AStatusCode) {
    AStatusCode = 200;
    if (FDestroyed || !project.PathList || !project.FIntersections) {
        AStatusCode = 503;
        return mcpErrorReply("server stopping");
    }
    // During start-up a request only gets here from the event loop of the
    // licence or release-notes dialog; the window is not ready for any route yet.
    if (!FCreated) {
        AStatusCode = 503;
        return mcpErrorReply("busy: a dialog is open");
    }
    // A request handed over while a modal dialog runs its own event loop would
    // change the document under the dialog.
    if (QApplication::activeModalWidget() && TKVMCPDispatcher::routeChangesDocument(AMethod, APath)) {
        AStatusCode = 503;
        return mcpErrorReply("busy: a dialog is open");
    }
    // A geometry command refused over HTTP says why in its reply: a message
    // box would hold the reply until someone closes it, so the message goes
    // to the status line for the time of the request.
    struct TStatusLineMessages {
        TfrmKorv& W;
        std::function<void(const QString&)> Saved;
        explicit TStatusLineMessages(TfrmKorv& w) : W(w), Saved(std::move(w.FGeometryDialogs.ShowMessage)) {
            W.FGeometryDialogs.ShowMessage = [&w](const QString& t) {
                if (w.ui.lblStatus) w.ui.lblStatus->setText(t);
            };
        }
        ~TStatusLineMessages() { W.FGeometryDialogs.ShowMessage = std::move(Saved); }
    } messages(*this);
    TKorvMcpWindow window(*this);
    TKVMCPDispatcher dispatcher(window, &FMCPShapeListTexts);
    // The reply may be tens of megabytes (the shape list): moved, not copied.
    TKVMCPReply reply = dispatcher.routeMcpRequest(AMethod, APath, ABody);
    AStatusCode = reply.Status;
    return std::move(reply.Body);
}
