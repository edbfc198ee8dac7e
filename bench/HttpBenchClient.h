// A client of the local HTTP control interface on its own thread, for
// benchmarks whose GUI thread must keep running the event loop while the
// request is handed over to it.
#pragma once

#include <httplib.h>

#include <QCoreApplication>

#include <atomic>
#include <string>
#include <thread>

namespace bench_support {

class HttpBenchClient {
public:
    explicit HttpBenchClient(int port) : FThread([this, port] { loop(port); }) {}
    ~HttpBenchClient() {
        FStop = true;
        FThread.join();
    }
    HttpBenchClient(const HttpBenchClient&) = delete;
    HttpBenchClient& operator=(const HttpBenchClient&) = delete;

    // Sends the request and runs the GUI event loop until the reply is in.
    int roundTrip(const std::string& method, const std::string& path, const std::string& body) {
        FMethod = method;
        FPath = path;
        FBody = body;
        FDone = false;
        FGo = true;
        while (!FDone) QCoreApplication::processEvents();
        return FStatus;
    }
    const std::string& lastBody() const { return FReply; }

private:
    void loop(int port) {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        // As curl does: without it the body waits for the server's delayed ACK of the headers.
        client.set_tcp_nodelay(true);
        while (!FStop) {
            if (!FGo) {
                std::this_thread::yield();
                continue;
            }
            FGo = false;
            httplib::Request req;
            req.method = FMethod;
            req.path = FPath;
            req.body = FBody;
            if (!FBody.empty()) req.set_header("Content-Type", "application/json");
            auto res = client.send(req);
            FStatus = res ? res->status : 0;
            FReply = res ? res->body : std::string();
            FDone = true;
        }
    }
    std::string FMethod, FPath, FBody, FReply;
    std::atomic<bool> FGo{false}, FDone{false}, FStop{false};
    std::atomic<int> FStatus{0};
    std::thread FThread;
};

} // namespace bench_support
