// The interface end to end: the main window offscreen with HOME in a
// temporary folder, its server on a free port (the program itself uses 7777),
// and a real HTTP client. Requests run on the GUI thread while the test
// processes events; the routes change the window's own document and history.
#include "editing/uCanvasToolState.h"
#include "geometry/uGeometryToolState.h"
#include "mainwindow/fDocuments.h"
#include "mainwindow/fKV_CAD_Main.h"
#include "stitching/uStitchToolState.h"

#include "HttpClient.h"
#include "controlapi/uKVMCPDispatcher.h"
#include "controlapi/uKVMCPHttp.h"
#include "common/TestSupport.h"

#include "platform/JsonIO.h"
#include "platform/JsonTextWriter.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <future>
#include <random>
#include <atomic>
#include <thread>
#include <vector>

using namespace mcptest;

namespace {

TJson parsed(const HttpReply& r) {
    auto v = jsonio::parse(r.Body);
    EXPECT_TRUE(v.has_value()) << "not JSON: " << r.Body;
    return v.value_or(TJson());
}

std::string lineBody(int x1, int y1, int x2, int y2) {
    return "{\"x1\":" + std::to_string(x1) + ",\"y1\":" + std::to_string(y1) + ",\"x2\":" + std::to_string(x2) +
           ",\"y2\":" + std::to_string(y2) + "}";
}

QImage paintCanvas(TfrmKorv& w) {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter p(&image);
    w.pboxPaint(p);
    return image;
}

void writeOptions(const QString& home, const char* text) {
    QDir(home).mkpath(QStringLiteral("korvel"));
    QFile f(QDir(home).filePath(QStringLiteral("korvel/kv_options.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

bool somethingListensOn(quint16 port) {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    const bool connected = s.waitForConnected(2000);
    s.abort();
    return connected;
}

bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 20000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// A window with its server on a free port.
struct ServedWindow {
    TemporaryHome Home;
    TfrmKorv W;
    int Port = 0;
    ServedWindow() {
        W.resize(1000, 700);
        EXPECT_TRUE(W.startMcpServer(0));
        Port = W.mcpServerPort();
    }
    HttpReply send(const std::string& method, const std::string& path, const std::string& body = {},
                   const httplib::Headers& headers = {}) {
        return serve(Port, method, path, body, headers);
    }
};

} // namespace

TEST(McpWindow, TheMainRoadCreateListDescribeUndoAndRedo) {
    ServedWindow s;
    ASSERT_GT(s.Port, 0);
    const HttpReply root = s.send("GET", "/");
    EXPECT_EQ(root.Status, 200);
    EXPECT_EQ(parsed(root)["name"], "Korvel MCP");

    const HttpReply options = s.send("OPTIONS", "/shapes/line");
    EXPECT_EQ(options.Status, 204);
    EXPECT_FALSE(options.hasHeader("Access-Control-Allow-Origin"));

    const QImage before = paintCanvas(s.W);
    const HttpReply created = s.send("POST", "/shapes/line", lineBody(0, 0, 100, 0));
    ASSERT_EQ(created.Status, 200) << created.Body;
    const int id = parsed(created).value("id", -1);
    ASSERT_EQ(s.W.project.PathList->count(), 1);
    EXPECT_EQ(s.W.project.PathList->items(0)->FID, id);
    EXPECT_EQ(s.W.editing.FUndoHistory.undoDepth(), 2);
    EXPECT_TRUE(s.W.project.PathList->FIsChanged);
    EXPECT_NE(paintCanvas(s.W), before) << "the new line shows on the canvas";

    const TJson paths = parsed(s.send("GET", "/paths"));
    EXPECT_EQ(paths["count"], 1);
    EXPECT_EQ(paths["paths"][0]["id"], id);
    // Methods and fixed paths in any letter case, as an agent may send them.
    EXPECT_EQ(parsed(s.send("get", "/PATHS")), paths);
    EXPECT_EQ(s.send("options", "/paths").Status, 204);
    const TJson shape = parsed(s.send("GET", "/shapes/" + std::to_string(id)));
    EXPECT_EQ(shape["length"], 100.0);
    EXPECT_EQ(shape["shapeType"], "LINE");

    const HttpReply undo = s.send("POST", "/undo");
    EXPECT_EQ(undo.Body, "{\"ok\":true,\"undone\":true,\"undoDepth\":1,\"redoDepth\":1,\"shapeCount\":0}");
    EXPECT_TRUE(s.W.project.PathList->isEmpty());
    const HttpReply redo = s.send("POST", "/redo");
    EXPECT_EQ(redo.Body, "{\"ok\":true,\"redone\":true,\"undoDepth\":2,\"redoDepth\":0,\"shapeCount\":1}");
    EXPECT_EQ(s.W.project.PathList->count(), 1);

    const HttpReply slash = s.send("GET", "/paths/");
    EXPECT_EQ(slash.Status, 404);
    EXPECT_EQ(slash.Body, "{\"error\":\"unknown endpoint\",\"method\":\"GET\",\"path\":\"/paths/\"}");
}

TEST(McpWindow, HeadIsGetWithoutTheBodyAndUnservedMethodsSayWhatIsServed) {
    ServedWindow s;
    ASSERT_EQ(s.send("POST", "/shapes/line", lineBody(0, 0, 100, 0)).Status, 200);
    const HttpReply get = s.send("GET", "/doc");
    const HttpReply head = s.send("HEAD", "/doc");
    EXPECT_EQ(head.Status, 200);
    EXPECT_TRUE(head.Body.empty());
    EXPECT_EQ(head.Headers.find("Content-Length")->second, std::to_string(get.Body.size()));
    EXPECT_EQ(s.send("HEAD", "/nowhere").Status, 404);
    // The server knows from the routes what each path serves.
    const HttpReply patch = s.send("PATCH", "/shapes/1");
    EXPECT_EQ(patch.Status, 405);
    ASSERT_TRUE(patch.hasHeader("Allow"));
    EXPECT_EQ(patch.Headers.find("Allow")->second, "GET, HEAD, PUT, DELETE");
    const HttpReply brew = s.send("BREW", "/coffee");
    EXPECT_EQ(brew.Status, 501);
    EXPECT_FALSE(brew.hasHeader("Allow"));
    // Served methods keep the dispatcher's own answer for a path they do not serve.
    EXPECT_EQ(s.send("POST", "/doc").Status, 404);
    EXPECT_EQ(s.W.project.PathList->count(), 1);
}

TEST(McpWindow, RefusedRequestsChangeNothing) {
    ServedWindow s;
    const int id = parsed(s.send("POST", "/shapes/line", lineBody(0, 0, 100, 0))).value("id", -1);
    const std::string path = "/shapes/" + std::to_string(id);
    const std::string before = s.send("GET", path).Body;

    const HttpReply put = s.send("PUT", path, "{\"paletteIdx\":4,\"x1\":5,\"y1\":5,\"x2\":\"9\",\"y2\":9}");
    EXPECT_EQ(put.Status, 400);
    EXPECT_EQ(s.send("GET", path).Body, before) << "validation leaves the shape unchanged";

    const HttpReply del = s.send("DELETE", "/shapes", "{\"ids\": [1,");
    EXPECT_EQ(del.Status, 200);
    EXPECT_EQ(del.Body, "{\"error\":\"invalid JSON body\"}");
    EXPECT_EQ(s.W.project.PathList->count(), 1) << "a body that is not JSON deletes nothing";

    const std::string port = std::to_string(s.Port);
    for (const httplib::Headers& h : {httplib::Headers{{"Origin", "http://example.com"}},
                                      httplib::Headers{{"Host", "attacker.example:" + port}}}) {
        const HttpReply refused = s.send("DELETE", "/shapes", "", h);
        EXPECT_EQ(refused.Status, 403);
        EXPECT_EQ(refused.Body, "{\"error\":\"forbidden\"}");
    }
    EXPECT_EQ(s.W.project.PathList->count(), 1);
    EXPECT_EQ(s.W.editing.FUndoHistory.undoDepth(), 2);
}

TEST(McpWindow, ADeleteWhoseLengthIsMalformedDeletesNothing) {
    ServedWindow s;
    for (int i = 0; i < 3; ++i) s.send("POST", "/shapes/line", lineBody(0, 10 * i, 100, 10 * i));
    s.send("POST", "/shapes/arc", "{\"cx\":50,\"cy\":50,\"r\":20,\"startAngle\":0,\"endAngle\":3.14159}");
    ASSERT_EQ(s.W.project.PathList->count(), 4);
    const int depth = s.W.editing.FUndoHistory.undoDepth();
    for (const char* length : {"abc", "5, 10"}) {
        // A raw request: the library's client would write a length of its own.
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(s.Port));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write("DELETE /shapes HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(s.Port) +
                     "\r\nContent-Length: " + length + "\r\n\r\n{\"ids\":[1]}");
        socket.waitForBytesWritten(5000);
        QByteArray reply;
        // The refusal needs no GUI thread; events still run in case it did.
        for (int i = 0; i < 500 && !reply.contains("\r\n\r\n{"); ++i) {
            // The event loop may read the reply into the socket's buffer
            // itself, so read whatever is there after every wait.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            socket.waitForReadyRead(10);
            reply += socket.readAll();
        }
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 400")) << length << ": " << reply.toStdString();
        EXPECT_TRUE(reply.endsWith("{\"error\":\"bad request\"}")) << length;
        EXPECT_EQ(s.W.project.PathList->count(), 4) << length << ": the drawing is not cleared";
        EXPECT_EQ(s.W.editing.FUndoHistory.undoDepth(), depth) << length;
    }
}

TEST(McpWindow, TheHolesOfAWalkAlongAPathAreNotLinked) {
    ServedWindow s;
    // (While the stitch pattern shows, every snapshot repairs the order of
    // all rows and links them; the walk itself links nothing.)
    s.W.interfaceSettings.FOptions->FShowStitchPattern = false;
    s.send("POST", "/shapes/line", lineBody(0, 0, 60, 0));
    s.send("POST", "/shapes/line", lineBody(60, 0, 60, 40));
    const int depth = s.W.editing.FUndoHistory.undoDepth();
    const TJson r = parsed(s.send("POST", "/stitch/along_path",
                                  R"({"startPoint":{"x":0,"y":0},"endPoint":{"x":60,"y":40},"mode":"fixed","pitchMm":4})"));
    ASSERT_TRUE(r.value("ok", false)) << r.dump();
    ASSERT_GT(r["createdIds"].size(), 10u);
    EXPECT_EQ(s.W.editing.FUndoHistory.undoDepth(), depth + 1);
    for (const TJson& id : r["createdIds"]) {
        const TKV_Path* h = s.W.project.PathList->findShapeByID(id.get<int>());
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->FPrevStitchID, -1);
        EXPECT_EQ(h->FNextStitchID, -1);
    }
    // A count the walk cannot lay changes nothing: a hole already halfway
    // ends every walk that comes within half a pitch of it. The reply names
    // the counts whose walks pass it by.
    s.send("POST", "/shapes/line", lineBody(0, 100, 100, 100));
    s.send("POST", "/shapes/stitch_hole", R"({"cx":50,"cy":100})");
    const int holes = s.W.project.PathList->count();
    const int steps = s.W.editing.FUndoHistory.undoDepth();
    EXPECT_EQ(s.send("POST", "/stitch/along_path",
                     R"({"startPoint":{"x":0,"y":100},"endPoint":{"x":100,"y":100},"mode":"count","holeCount":21})")
                  .Body,
              "{\"ok\":false,\"error\":\"the walk cannot lay holeCount holes along this route; the nearest counts it "
              "can lay are 20 and 24\"}");
    EXPECT_EQ(s.W.project.PathList->count(), holes);
    EXPECT_EQ(s.W.editing.FUndoHistory.undoDepth(), steps);
}

// POST /thread shows the stitch simulation (an option kept with the settings);
// while it shows, every step repairs the stitch order. The walk's holes are
// still never linked, whatever thread request came before, also by later walks.
TEST(McpWindow, TheHolesOfAWalkStayUnlinkedAfterAThreadRequest) {
    for (const char* threadBody : {"{}", R"({"code":"MEISI_SF:MS101","diameterMm":0.6})"}) {
        SCOPED_TRACE(threadBody);
        ServedWindow s;
        s.W.interfaceSettings.FOptions->FShowStitchPattern = false;
        s.send("POST", "/shapes/line", lineBody(0, 0, 60, 0));
        s.send("POST", "/shapes/line", lineBody(0, 30, 60, 30));
        ASSERT_TRUE(parsed(s.send("POST", "/thread", threadBody)).value("ok", false));
        ASSERT_TRUE(s.W.interfaceSettings.FOptions->FShowStitchPattern);
        std::vector<int> laid;
        for (const char* walk : {R"({"startPoint":{"x":0,"y":0},"endPoint":{"x":60,"y":0},"mode":"fixed","pitchMm":4})",
                                 R"({"startPoint":{"x":0,"y":30},"endPoint":{"x":60,"y":30},"mode":"fixed","pitchMm":4})"}) {
            const TJson r = parsed(s.send("POST", "/stitch/along_path", walk));
            ASSERT_TRUE(r.value("ok", false)) << r.dump();
            ASSERT_GT(r["createdIds"].size(), 10u);
            for (const TJson& id : r["createdIds"]) laid.push_back(id.get<int>());
        }
        for (int id : laid) {
            const TKV_Path* h = s.W.project.PathList->findShapeByID(id);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->FPrevStitchID, -1) << id;
            EXPECT_EQ(h->FNextStitchID, -1) << id;
        }
    }
}

TEST(McpWindow, NewDocumentAndViewport) {
    ServedWindow s;
    s.send("POST", "/shapes/line", lineBody(0, 0, 100, 0));
    s.send("POST", "/shapes/circle", "{\"cx\":50,\"cy\":50,\"r\":20}");
    s.W.project.FFilename = QStringLiteral("/tmp/some.kvp");
    s.W.editing.FActiveLayer = 3;
    EXPECT_EQ(s.send("POST", "/doc/new").Body, "{\"ok\":true}");
    EXPECT_TRUE(s.W.project.PathList->isEmpty());
    EXPECT_EQ(s.W.project.FIntersections->count(), 0);
    EXPECT_EQ(s.W.editing.FUndoHistory.undoDepth(), 1);
    EXPECT_EQ(s.W.editing.FUndoHistory.redoDepth(), 0);
    EXPECT_FALSE(s.W.project.PathList->FIsChanged);
    EXPECT_TRUE(s.W.project.FFilename.isEmpty());
    EXPECT_EQ(s.W.editing.FActiveLayer, 0);
    EXPECT_EQ(s.W.canvas.FScale.X, 10.0f) << "the empty drawing's view";
    EXPECT_EQ(parsed(s.send("POST", "/undo"))["undone"], false);

    const TJson big = parsed(s.send("POST", "/viewport", "{\"scale\":500}"));
    EXPECT_EQ(big["scale"], 200.0);
    EXPECT_EQ(s.W.canvas.FScale.X, 200.0f);
    EXPECT_EQ(s.W.canvas.FScale.Y, 200.0f);
    EXPECT_EQ(big["canvasW"], s.W.ui.pbox->width());
    const TJson small = parsed(s.send("POST", "/viewport", "{\"scale\":0}"));
    EXPECT_EQ(small["scale"], 0.1);
    EXPECT_FLOAT_EQ(s.W.canvas.FScale.X, 0.1f);

    s.send("POST", "/shapes/line", lineBody(0, 0, 100, 0));
    const TJson fit = parsed(s.send("POST", "/viewport/fit"));
    EXPECT_EQ(fit["ok"], true);
    EXPECT_FLOAT_EQ(float(fit["scale"].get<double>()), s.W.canvas.FScale.X);
}

TEST(McpWindow, IdleAndUnfinishedConnectionsDoNotHoldUpAnAgentsRequests) {
    ServedWindow s;
    // A card holder's outline with a curved flap and a snap circle.
    s.send("POST", "/shapes/line", lineBody(0, 0, 90, 0));
    s.send("POST", "/shapes/line", lineBody(90, 0, 90, 50));
    s.send("POST", "/shapes/bezier", "{\"points\":[{\"x\":90,\"y\":50},{\"x\":70,\"y\":80},"
                                     "{\"x\":20,\"y\":80},{\"x\":0,\"y\":50}]}");
    s.send("POST", "/shapes/line", lineBody(0, 50, 0, 0));
    s.send("POST", "/shapes/circle", "{\"cx\":45,\"cy\":25,\"r\":4}");
    ASSERT_EQ(s.W.project.PathList->count(), 5);

    // Browser tabs, crashed agents and slow clients: 200 connections that
    // never send, and 8 requests begun and never finished.
    std::vector<std::unique_ptr<QTcpSocket>> quiet;
    for (int i = 0; i < 208; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(s.Port));
        ASSERT_TRUE(socket->waitForConnected(5000));
        if (i >= 200) {
            socket->write("POST /shapes/line HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(s.Port) + "\r\n");
            socket->waitForBytesWritten(5000);
        }
        quiet.push_back(std::move(socket));
    }
    ASSERT_TRUE(waitUntil([&] { return s.W.FMCPServer->connectionCount() >= 208; }));

    // The agent's requests are served as if they were not there.
    const TJson doc = parsed(s.send("GET", "/doc"));
    EXPECT_EQ(doc["shapeCount"], 5);
    const HttpReply line = s.send("POST", "/shapes/line", lineBody(0, 25, 90, 25));
    ASSERT_EQ(line.Status, 200);
    EXPECT_EQ(parsed(line)["ok"], true);
    const TJson paths = parsed(s.send("GET", "/paths"));
    EXPECT_EQ(paths["count"], 6);
    EXPECT_EQ(paths["paths"][2]["shapeType"], "BEZIER");
    EXPECT_EQ(parsed(s.send("POST", "/undo"))["undone"], true);
    EXPECT_EQ(s.W.project.PathList->count(), 5);
}

TEST(McpWindow, DocumentChangesWaitForNoDialogButAreRefusedWhileOneIsOpen) {
    ServedWindow s;
    HttpReply post, get;
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        // Inside the dialog's own event loop, as a request would arrive.
        post = serve(s.Port, "POST", "/shapes/line", lineBody(0, 0, 10, 0));
        get = serve(s.Port, "GET", "/doc");
        dialog.accept();
    });
    dialog.exec();
    EXPECT_EQ(post.Status, 503);
    EXPECT_EQ(post.Body, "{\"error\":\"busy: a dialog is open\"}");
    EXPECT_EQ(get.Status, 200) << "queries are served";
    EXPECT_TRUE(s.W.project.PathList->isEmpty());
    EXPECT_EQ(s.send("POST", "/shapes/line", lineBody(0, 0, 10, 0)).Status, 200) << "after the dialog";
}

TEST(McpWindow, StoppingWhileARequestWaitsForTheGuiThreadAnswersItAndEndsCleanly) {
    ServedWindow s;
    const int port = s.Port;
    // This thread processes no events: the request waits in the hand-over.
    auto waiting = std::async(std::launch::async, [port] {
        return httpRequest(port, "POST", "/shapes/line", lineBody(0, 0, 10, 0));
    });
    ASSERT_TRUE(waitUntil([&] { return s.W.mcpWaitingRequests() == 1; }));
    s.W.stopMcpServer();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const HttpReply r = waiting.get();
    EXPECT_EQ(r.Status, 503);
    EXPECT_EQ(r.Body, "{\"error\":\"server stopping\"}");
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.W.project.PathList->isEmpty()) << "the waiting request never ran";
    EXPECT_FALSE(somethingListensOn(quint16(port)));
    EXPECT_EQ(s.W.FMCPServer, nullptr);
}

TEST(McpWindow, DestroyingTheWindowWhileARequestWaitsDoesNotHang) {
    TemporaryHome home;
    auto w = std::make_unique<TfrmKorv>();
    ASSERT_TRUE(w->startMcpServer(0));
    const int port = w->mcpServerPort();
    auto waiting = std::async(std::launch::async, [port] { return httpRequest(port, "GET", "/doc"); });
    ASSERT_TRUE(waitUntil([&] { return w->mcpWaitingRequests() == 1; }));
    w.reset();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(waiting.get().Status, 503);
    QCoreApplication::processEvents();
}

// The program's own port: only this test binds it, and only when it is free.
TEST(McpWindow, TheOptionsFileSwitchesTheServerOnPort7777) {
    if (somethingListensOn(kMCPDefaultPort)) GTEST_SKIP() << "port 7777 is in use on this machine";
    TemporaryHome home;
    {
        TfrmKorv off;
        EXPECT_EQ(off.FMCPServer, nullptr) << "no options file";
        EXPECT_FALSE(somethingListensOn(kMCPDefaultPort));
    }
    writeOptions(home.path(), "[MCP]\nEnableServer=0\n");
    {
        TfrmKorv off;
        EXPECT_EQ(off.FMCPServer, nullptr);
        EXPECT_FALSE(somethingListensOn(kMCPDefaultPort));
    }
    writeOptions(home.path(), "[MCP]\nEnableServer=1\n");
    {
        TfrmKorv on;
        ASSERT_NE(on.FMCPServer, nullptr);
        EXPECT_EQ(on.mcpServerPort(), kMCPDefaultPort);
        const HttpReply root = serve(kMCPDefaultPort, "GET", "/");
        EXPECT_EQ(root.Status, 200);
        EXPECT_EQ(parsed(root)["name"], "Korvel MCP");
        // A second window cannot take the port and runs without the interface.
        TfrmKorv second;
        EXPECT_EQ(second.FMCPServer, nullptr);
        EXPECT_EQ(serve(kMCPDefaultPort, "GET", "/doc").Status, 200);
    }
    EXPECT_FALSE(somethingListensOn(kMCPDefaultPort)) << "the window's destruction stopped it";
    // The port held by another program: the window starts without the interface.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, kMCPDefaultPort));
    TfrmKorv blocked;
    EXPECT_EQ(blocked.FMCPServer, nullptr);
}

// The first start of an agent's machine: the licence and release notes come
// up modally before the window is ready. The port already answers, busy.
TEST(McpWindow, StartUpDialogsAnswerBusyInsteadOfRefusingTheConnection) {
    if (somethingListensOn(kMCPDefaultPort)) GTEST_SKIP() << "port 7777 is in use on this machine";
    TemporaryHome home;
    writeOptions(home.path(), "[MCP]\nEnableServer=1\n");
    std::vector<HttpReply> whileOpen;
    TServiceHooks hooks;
    // The first start's other questions are answered no, and nothing leaves the machine.
    hooks.AskNewVersion = [](const QString&) { return false; };
    hooks.AskCatalogDownload = [](const QString&) { return false; };
    hooks.AskLeatherImageDownload = [](const QString&) { return false; };
    hooks.ShowMessage = [](const QString&) {};
    hooks.ShowWarning = [](const QString&) {};
    hooks.OpenUrl = [](const QUrl&) { return true; };
    hooks.StartDetached = [](const QString&, const QStringList&) { return true; };
    hooks.Fetch = [](const QString&) { return QString(); };
    hooks.ExecDocuments = [&whileOpen](TfrmDocuments& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        whileOpen.push_back(serve(kMCPDefaultPort, "POST", "/shapes/line", lineBody(0, 0, 10, 0)));
        whileOpen.push_back(serve(kMCPDefaultPort, "GET", "/doc"));
        dialog.hide();
        return int(QDialog::Accepted);
    };
    TfrmKorv w({}, nullptr, TStartMode::Interactive, hooks);
    ASSERT_EQ(whileOpen.size(), 4u) << "licence and release notes";
    for (const HttpReply& r : whileOpen) {
        EXPECT_TRUE(r.Connected);
        EXPECT_EQ(r.Status, 503);
        EXPECT_EQ(r.Body, "{\"error\":\"busy: a dialog is open\"}");
    }
    // Once the window is up (with the demo drawing of a first start) the same requests are served.
    const int shapes = w.project.PathList->count();
    EXPECT_EQ(serve(kMCPDefaultPort, "POST", "/shapes/line", lineBody(0, 0, 10, 0)).Status, 200);
    EXPECT_EQ(w.project.PathList->count(), shapes + 1);
}

TEST(McpWindow, APortThatCannotBeOpenedIsReportedOnTheStatusLineAndStandardError) {
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    TemporaryHome home;
    TfrmKorv w;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(w.startMcpServer(other.serverPort()));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string expected = "The HTTP interface cannot listen on port " + std::to_string(other.serverPort());
    EXPECT_NE(err.find(expected), std::string::npos) << err;
    EXPECT_TRUE(w.ui.lblStatus->text().startsWith(QString::fromStdString(expected)))
        << w.ui.lblStatus->text().toStdString();
    EXPECT_EQ(w.FMCPServer, nullptr);
}

// An agent deletes the shape the user is working on: the drag, the Bezier
// handle edit and a started stitch let go of it instead of touching freed memory.
TEST(McpWindow, ADeleteEndsWhatTheUserWasDoingWithTheShape) {
    ServedWindow s;
    TfrmKorv& w = s.W;
    const TJson made = parsed(s.send("POST", "/shapes/bezier",
                                     R"({"points":[{"x":0,"y":0},{"x":10,"y":20},{"x":30,"y":20},{"x":40,"y":0}]})"));
    ASSERT_EQ(made["ok"], true) << made.dump();
    ASSERT_EQ(s.send("POST", "/shapes/circle", R"({"cx":60,"cy":10,"r":8})").Status, 200);
    ASSERT_EQ(w.project.PathList->count(), 2);
    TKV_Path* curve = w.project.PathList->items(0);
    TKV_Path* ring = w.project.PathList->items(1);
    w.bezierHandles.FBezierEditInfo = {true, curve, true};
    TEdgeDraggingInfo drag;
    drag.FDraggingEndPt = true;
    drag.FKVPath = curve;
    w.dragging.FDraggingEdges.push_back(drag);
    w.dragging.FIsEdgeDragging = true;
    w.stitchTool.FStitchingCount = 3;

    EXPECT_EQ(s.send("DELETE", "/shapes/" + std::to_string(curve->FID)).Status, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.project.PathList->count(), 1);
    EXPECT_EQ(w.bezierHandles.FBezierEditInfo.p, nullptr);
    EXPECT_FALSE(w.bezierHandles.FBezierEditInfo.IsBezierEditing);
    EXPECT_TRUE(w.dragging.FDraggingEdges.empty());
    EXPECT_FALSE(w.dragging.FIsEdgeDragging);
    EXPECT_EQ(w.stitchTool.FStitchingCount, 0) << "the stitch started on the old outline ends";
    // A pointer move and release after it touch nothing that is gone.
    const TPointF at = w.canvas.view().realToScreen({20, 10});
    w.pboxMouseMove(Qt::NoModifier, at.X, at.Y);
    w.pboxMouseUp(Qt::LeftButton, Qt::NoModifier, at.X, at.Y);
    EXPECT_EQ(w.project.PathList->items(0), ring);
}

TEST(McpWindow, AClickEndsTheTextEditFirst) {
    ServedWindow s;
    TfrmKorv& w = s.W;
    w.chooseTool(TToolKind::Text, nullptr);
    const TPointF at = w.canvas.view().realToScreen({20, 20});
    w.pboxMouseDown(Qt::LeftButton, {}, at.X, at.Y);
    w.pboxMouseUp(Qt::LeftButton, {}, at.X, at.Y);
    w.ui.edText->setText(QStringLiteral("Tag"));
    w.edTextChange();
    ASSERT_EQ(w.project.PathList->count(), 1);
    TKV_Path* text = w.project.PathList->items(0);
    w.chooseTool(TToolKind::Select, nullptr);
    text->SetSelected(true);
    w.openTextForEditing(text);
    ASSERT_EQ(w.editing.FEditingText, text);
    ASSERT_TRUE(w.ui.btnCancelTextEditing->isEnabled());

    const TJson reply = parsed(s.send("POST", "/click", "{\"x\":300,\"y\":300}"));
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(w.editing.FEditingText, nullptr);
    EXPECT_FALSE(w.ui.edText->isEnabled());
    EXPECT_FALSE(w.ui.btnCancelTextEditing->isEnabled());
    EXPECT_EQ(w.project.PathList->count(), 1) << "the document's text stays";
}

// Each request has a dispatcher of its own; the outline texts of one shape
// list must still serve the next, or every list writes every point again.
// A line's centre as the undo step rounds it and a curve's as a file may
// store it (not the exact midpoint or box centre the lists report): listing
// the shapes leaves them as they are, so the undo history takes no shape for
// edited, and an undo after a listing keeps the crossing records (the same
// records, none made anew).
TEST(McpWindow, ListingTheShapesChangesNoShapeAndUndoKeepsTheCrossingRecords) {
    TemporaryHome home;
    TfrmKorv w;
    int status = 0;
    w.routeMcpRequest("POST", "/shapes/line", R"({"x1":0,"y1":0,"x2":100.0003,"y2":40.0001})", status);
    w.routeMcpRequest("POST", "/shapes/bezier",
                      R"({"points":[{"x":0,"y":40},{"x":30,"y":-20},{"x":70,"y":60},{"x":100,"y":0}]})", status);
    ASSERT_EQ(status, 200);
    TShapeList& doc = *w.project.PathList;
    ASSERT_EQ(doc.count(), 2);
    doc.items(1)->FCenter = {33.25f, 11.5f};
    w.saveUndoSnapshot(QStringLiteral("stored centres"));
    ASSERT_GT(w.project.FIntersections->count(), 0);
    const TPointF centres[2] = {doc.items(0)->FCenter, doc.items(1)->FCenter};
    ASSERT_FALSE(centres[0].identicalTo(doc.items(0)->derivedCenter())) << "the case needs a rounded centre";

    for (const char* path : {"/paths", "/shapes/1", "/shapes/2"}) {
        w.routeMcpRequest("GET", path, "", status);
        ASSERT_EQ(status, 200) << path;
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(doc.items(i)->FCenter.identicalTo(centres[i])) << path << " " << i;
    }
    const TIntersection* first = w.project.FIntersections->items(0);
    const std::uint64_t serial = w.project.FIntersections->serialAt(0);
    const TKV_Path* line = doc.items(0);
    w.routeMcpRequest("POST", "/shapes/line", lineBody(50, -10, 50, 90), status);
    w.routeMcpRequest("POST", "/undo", "", status);
    ASSERT_EQ(status, 200);
    EXPECT_EQ(doc.items(0), line) << "the line stays the same shape";
    EXPECT_EQ(w.project.FIntersections->items(0), first);
    EXPECT_EQ(w.project.FIntersections->serialAt(0), serial) << "the records were not made anew";
}

// The shape list written into the room a large reply left (full of its old
// text) is the same list as one written into a new room.
TEST(McpWindow, AShapeListWrittenIntoTheRoomOfAnEarlierReplyIsTheSameList) {
    TemporaryHome home;
    TfrmKorv w;
    int status = 0;
    w.routeMcpRequest("POST", "/shapes/line", lineBody(0, 0, 100, 40), status);
    w.routeMcpRequest("POST", "/shapes/circle", R"({"cx":60,"cy":10,"r":8})", status);
    while (spareReplyRoomBytes() > 0) takeSpareReplyRoom(0);
    const std::string fresh = w.routeMcpRequest("GET", "/paths", "", status);
    ASSERT_EQ(status, 200);
    keepSpareReplyRoom(std::string(kMCPSpareReplyMinBytes + 10, 'x'));
    ASSERT_GT(spareReplyRoomBytes(), 0u);
    EXPECT_EQ(w.routeMcpRequest("GET", "/paths", "", status), fresh);
    EXPECT_EQ(spareReplyRoomBytes(), 0u) << "the list took the room";
}

// A long shape list is written in parts at once and joined: it is the list
// written entry by entry in one go.
TEST(McpWindow, AShapeListWrittenInPartsIsTheListWrittenInOneGo) {
    TemporaryHome home;
    TfrmKorv w;
    TShapeList& doc = *w.project.PathList;
    for (int i = 0; i < 2100; ++i) {
        auto s = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid, doc.getNextID());
        const float x = float(i % 50) * 3.0f, y = float(i / 50) * 3.0f;
        if (i % 3 == 0) s->drawEllipsePath({x, y}, 2.0f, 1.0f);
        else s->drawLinePath({x, y}, {x + 2.0f, y + float(i % 7)});
        doc.add(std::move(s), 0);
    }
    std::string expected;
    jsonio::TJsonTextWriter out(expected);
    out.beginObject().key("paths").beginArray();
    for (TKV_Path* s : doc) writeShapeEntry(out, *s);
    out.endArray().key("count").integer(doc.count()).endObject();
    int status = 0;
    EXPECT_EQ(w.routeMcpRequest("GET", "/paths", "", status), expected);
    EXPECT_EQ(status, 200);
}

TEST(McpWindow, TheOutlineTextsOfOneShapeListServeTheNext) {
    TemporaryHome home;
    TfrmKorv w;
    int status = 0;
    ASSERT_EQ(w.routeMcpRequest("POST", "/shapes/line", lineBody(0, 0, 100, 0), status).find("\"ok\":true"), 1u);
    w.routeMcpRequest("POST", "/shapes/circle", R"({"cx":60,"cy":10,"r":8})", status);
    w.routeMcpRequest("POST", "/shapes/line", lineBody(0, 5, 100, 5), status);
    ASSERT_EQ(w.project.PathList->count(), 3);
    const std::string first = w.routeMcpRequest("GET", "/paths", "", status);
    ASSERT_EQ(status, 200);
    const TShapeList& doc = *w.project.PathList;
    EXPECT_EQ(w.FMCPShapeListTexts.ByStamp.size(), 3u);

    // A kept text shows in the next list: the circle's stands for it there.
    const std::uint64_t circle = doc.items(1)->FData.contentStamp();
    ASSERT_EQ(w.FMCPShapeListTexts.ByStamp.count(circle), 1u);
    const std::string circleText = w.FMCPShapeListTexts.ByStamp[circle];
    w.FMCPShapeListTexts.ByStamp[circle] = "[\"kept\"]";
    EXPECT_NE(w.routeMcpRequest("GET", "/paths", "", status).find("\"data\":[\"kept\"]"), std::string::npos);
    w.FMCPShapeListTexts.ByStamp[circle] = circleText;
    EXPECT_EQ(w.routeMcpRequest("GET", "/paths", "", status), first);

    // After an undo and a new line, the list from kept texts is the list
    // written from nothing, and the undone line's text is let go.
    const std::uint64_t undone = doc.items(2)->FData.contentStamp();
    w.routeMcpRequest("POST", "/undo", "", status);
    w.routeMcpRequest("POST", "/shapes/line", lineBody(0, 9, 50, 9), status);
    const std::string kept = w.routeMcpRequest("GET", "/paths", "", status);
    EXPECT_EQ(w.FMCPShapeListTexts.ByStamp.count(undone), 0u);
    EXPECT_EQ(w.FMCPShapeListTexts.ByStamp.size(), 3u);
    w.FMCPShapeListTexts.ByStamp.clear();
    EXPECT_EQ(w.routeMcpRequest("GET", "/paths", "", status), kept);
}

// Writers and readers on many connections against the window: every read's
// shape count is at least the count every write answered before the read was
// sent left behind. Reads come in several spellings of their paths, so that
// they share runs and kept replies.
TEST(McpWindow, EveryReadShowsEveryWriteAnsweredBeforeItWasSent) {
    ServedWindow s;
    const int port = s.Port;
    using TClock = std::chrono::steady_clock;
    struct Exchange {
        bool Write = false;
        TClock::time_point Sent, Answered;
        long Count = -1;
        int Status = 0;
    };
    constexpr int kClients = 8, kPerClient = 60;
    std::vector<std::vector<Exchange>> logs(kClients);
    std::atomic<int> finished{0};
    std::vector<std::thread> clients;
    const char* const reads[] = {"/doc", "/DOC", "/Doc", "/paths", "/PATHS", "/Paths"};
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(60, 0);
            for (int k = 0; k < kPerClient; ++k) {
                Exchange e;
                e.Write = i < 3 ? k % 3 != 2 : k % 5 == 0;
                e.Sent = TClock::now();
                const std::string path = reads[(i + k) % 6];
                const auto res = e.Write ? client.Post("/shapes/line", lineBody(i, k, i + 10, k + 5), "application/json")
                                         : client.Get(path);
                e.Answered = TClock::now();
                if (res) {
                    e.Status = res->status;
                    const auto j = jsonio::parse(res->body);
                    if (j && !e.Write) e.Count = (*j).value(path.size() == 4 ? "shapeCount" : "count", -1L);
                }
                logs[std::size_t(i)].push_back(e);
            }
            ++finished;
        });
    }
    while (finished.load() < kClients) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (std::thread& t : clients) t.join();
    std::vector<TClock::time_point> writesAnswered;
    std::vector<Exchange> readLog;
    for (const auto& log : logs)
        for (const Exchange& e : log) {
            ASSERT_EQ(e.Status, 200);
            if (e.Write) writesAnswered.push_back(e.Answered);
            else readLog.push_back(e);
        }
    std::sort(writesAnswered.begin(), writesAnswered.end());
    EXPECT_EQ(s.W.project.PathList->count(), int(writesAnswered.size()));
    int stale = 0;
    for (const Exchange& r : readLog) {
        const long before = std::lower_bound(writesAnswered.begin(), writesAnswered.end(), r.Sent) -
                            writesAnswered.begin();
        if (r.Count < before) ++stale;
    }
    EXPECT_EQ(stale, 0) << "of " << readLog.size() << " reads, " << writesAnswered.size() << " writes";
}

// A reply kept for later reads stops being the answer once the user does
// anything: an input event may begin a change before any undo step records it.
TEST(McpWindow, AKeptReplyIsNotTheAnswerOnceTheUserActs) {
    ServedWindow s;
    EXPECT_EQ(parsed(s.send("GET", "/doc"))["shapeCount"], 0);
    EXPECT_EQ(parsed(s.send("GET", "/DOC"))["shapeCount"], 0);
    // A key press reaches the canvas; what it sets off changes the drawing.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(s.W.ui.pbox, &press);
    auto line = std::make_unique<TKV_Path>(0, 0xFF000000u, 1.0f, TStrokeDash::Solid,
                                           s.W.project.PathList->getNextID());
    line->drawLinePath(TPointF(0, 0), TPointF(10, 0));
    s.W.project.PathList->add(std::move(line), 0);
    EXPECT_EQ(parsed(s.send("GET", "/doc"))["shapeCount"], 1);
}

namespace {

// A request of every kind that may change the drawing (or refuse to), with
// ids and points taken from the drawing as it stands.
std::pair<std::string, std::string> randomChangeRequest(TfrmKorv& aWindow, std::mt19937& aRng,
                                                        std::string& aBody) {
    std::uniform_real_distribution<float> at(-200.0f, 200.0f);
    std::vector<const TKV_Path*> shapes;
    for (const TKV_Path* s : *aWindow.project.PathList) shapes.push_back(s);
    const auto some = [&]() -> const TKV_Path* { return shapes.empty() ? nullptr : shapes[aRng() % shapes.size()]; };
    const auto id = [&] {
        const TKV_Path* s = some();
        return std::to_string(s ? s->FID : 1);
    };
    const auto num = [](float v) { return std::to_string(v); };
    // A point on or near a shape of the drawing.
    const auto point = [&] {
        const TKV_Path* s = some();
        const TPointF p = s ? s->FStartPt : TPointF(at(aRng), at(aRng));
        return "{\"x\":" + num(p.X) + ",\"y\":" + num(p.Y) + "}";
    };
    const auto xy = [&] {
        const TKV_Path* s = some();
        const TPointF p = s ? s->FEndPt : TPointF(at(aRng), at(aRng));
        return "\"x\":" + num(p.X) + ",\"y\":" + num(p.Y);
    };
    const auto line = [&] {
        const float x = at(aRng), y = at(aRng);
        return "\"x1\":" + num(x) + ",\"y1\":" + num(y) + ",\"x2\":" + num(x + at(aRng) / 4) + ",\"y2\":" +
               num(y + at(aRng) / 4);
    };
    switch (aRng() % 30) {
        case 0: case 1: case 2: aBody = "{" + line() + "}"; return {"POST", "/shapes/line"};
        case 3: aBody = "{\"cx\":" + num(at(aRng)) + ",\"cy\":" + num(at(aRng)) + ",\"r\":12}"; return {"POST", "/shapes/circle"};
        case 4: aBody = "{\"cx\":0,\"cy\":0,\"r\":" + num(5 + aRng() % 50) + ",\"startAngle\":0.5,\"endAngle\":2.5}"; return {"POST", "/shapes/arc"};
        case 5: aBody = "{\"points\":[" + point() + "," + point() + "," + point() + "," + point() + "]}"; return {"POST", "/shapes/bezier"};
        case 6: aBody = "{" + xy() + "}"; aBody.replace(aBody.find("\"x\""), 3, "\"cx\""); aBody.replace(aBody.find("\"y\""), 3, "\"cy\""); return {"POST", "/shapes/stitch_hole"};
        case 7: aBody = "{\"paletteIdx\":" + std::to_string(1 + aRng() % 3) + "}"; return {"PUT", "/shapes/" + id()};
        case 8: aBody.clear(); return {"DELETE", "/shapes/" + id()};
        case 9: aBody = "{\"ids\":[" + id() + "," + id() + "]}"; return {"DELETE", "/shapes"};
        case 10: case 11: aBody.clear(); return {"POST", "/undo"};
        case 12: aBody.clear(); return {"POST", "/redo"};
        case 13: aBody = "{\"shapeId\":" + id() + "}"; return {"POST", "/resolve_shape"};
        case 14: aBody = "{}"; return {"POST", "/regularize"};
        case 15: aBody = "{\"shapeId\":" + id() + "," + xy() + "}"; return {"POST", "/split_at_intersection"};
        case 16: aBody = "{" + xy() + "}"; return {"POST", "/shapes/trim"};
        case 17: aBody = "{\"axisId\":" + id() + ",\"shapeIds\":[" + id() + "]}"; return {"POST", "/mirror"};
        case 18: aBody = "{\"lineId1\":" + id() + ",\"lineId2\":" + id() + ",\"radiusMm\":3}"; return {"POST", "/shapes/chamfer"};
        case 19: aBody = "{\"shapeIds\":[" + id() + "],\"distanceMm\":2,\"directionPoint\":" + point() + "}"; return {"POST", "/shapes/offset"};
        case 20: aBody = "{\"startPoint\":" + point() + ",\"endPoint\":" + point() + "}"; return {"POST", "/stitch/along_path"};
        case 21: aBody = "{\"pointOnLoop\":" + point() + "}"; return {"POST", "/stitch/loop"};
        case 22: aBody = "{}"; return {"POST", "/fix_stitch_order"};
        case 23: aBody = "{\"cycleMm\":5}"; return {"POST", "/thread"};
        case 24: aBody = "{" + line() + ",\"lengthMm\":20,\"divisions\":2}"; return {"POST", "/center_line"};
        case 25: aBody = "{\"refShapeId\":" + id() + "," + xy() + "}"; return {"POST", "/distance_marking"};
        case 26: aBody = "{\"shapeIds\":[" + id() + "," + id() + "]}"; return {"POST", "/shapes/smooth_chain"};
        case 27: aBody = "{\"x\":" + num(200 + at(aRng)) + ",\"y\":" + num(200 + at(aRng)) + "}"; return {"POST", aRng() % 2 ? "/click" : "/hit_test"};
        case 28: aBody = aRng() % 2 ? "{\"scale\":2}" : "{}"; return {"POST", aRng() % 2 ? "/viewport" : "/viewport/fit"};
        default: aBody.clear(); return {"POST", aRng() % 4 ? "/shapes/offset/smart" : "/doc/new"};
    }
}

} // namespace

// Whatever request of the interface changed the drawing (or refused to), the
// drawing's reads that follow, answered from the committed step on the
// connection threads, are the bytes the routes make from the live drawing.
TEST(McpWindow, ReadsAnsweredFromTheStepAreTheLiveReadsAfterEveryKindOfRequest) {
    for (std::uint32_t seed = 1; seed <= 2; ++seed) {
        ServedWindow s;
        std::mt19937 rng(seed);
        std::string log;
        for (int step = 0; step < 90; ++step) {
            std::string body;
            const auto [method, path] = randomChangeRequest(s.W, rng, body);
            log += method + " " + path + " " + body + "\n";
            const HttpReply r = s.send(method, path, body);
            ASSERT_TRUE(r.Connected) << log;
            for (const char* read : {"/intersections", "/doc", "/paths"}) {
                const HttpReply fromStep = s.send("GET", read);
                int status = 0;
                const std::string live = s.W.routeMcpRequest("GET", read, "", status);
                ASSERT_EQ(fromStep.Status, status) << "seed " << seed << " " << read << "\n" << log;
                ASSERT_EQ(fromStep.Body, live) << "seed " << seed << " " << read << " after\n" << log;
            }
        }
    }
}

// After a write, the drawing's reads are answered while the GUI thread does
// nothing at all: they are made from the step the write published.
TEST(McpWindow, ReadsAfterAWriteNeedNoGuiThread) {
    ServedWindow s;
    ASSERT_EQ(s.send("POST", "/shapes/line", lineBody(0, 0, 100, 40)).Status, 200);
    ASSERT_EQ(s.send("POST", "/shapes/line", lineBody(0, 40, 100, 0)).Status, 200);
    for (const char* read : {"/paths", "/DOC", "/intersections"}) {
        auto f = std::async(std::launch::async, [&] { return httpRequest(s.Port, "GET", read); });
        // No events are processed meanwhile: a read handed to the GUI thread would wait.
        ASSERT_EQ(f.wait_for(std::chrono::seconds(20)), std::future_status::ready) << read;
        const HttpReply r = f.get();
        int status = 0;
        EXPECT_EQ(r.Status, 200) << read;
        EXPECT_EQ(r.Body, s.W.routeMcpRequest("GET", read, "", status)) << read;
    }
    EXPECT_EQ(parsed(s.send("GET", "/doc"))["shapeCount"], 2);
    EXPECT_EQ(parsed(s.send("GET", "/intersections"))["count"], 1);
}
