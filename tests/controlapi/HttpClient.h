// A plain HTTP client for the socket tests: one request to 127.0.0.1, with
// any method text, path, body and extra headers, and the reply's status,
// body and headers. While a request runs on a worker thread the GUI thread
// keeps processing events (serve), as the program's event loop would.
#pragma once

#include <httplib.h>

#include <QCoreApplication>

#include <chrono>
#include <future>
#include <string>
#include <thread>

namespace mcptest {

struct HttpReply {
    bool Connected = false;  // a reply came back at all
    int Status = 0;
    std::string Body;
    httplib::Headers Headers;
    bool hasHeader(const char* name) const { return Headers.find(name) != Headers.end(); }
};

inline HttpReply httpRequest(int port, const std::string& method, const std::string& path,
                             const std::string& body = {}, const httplib::Headers& extra = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(60, 0);
    client.set_keep_alive(false);
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = extra;
    req.body = body;
    if (!body.empty()) req.set_header("Content-Type", "application/json");
    HttpReply reply;
    if (auto res = client.send(req)) {
        reply.Connected = true;
        reply.Status = res->status;
        reply.Body = res->body;
        reply.Headers = res->headers;
    }
    return reply;
}

// Runs the request on a worker thread while this (the GUI) thread processes
// events, so that requests handed over to the GUI thread are run.
inline HttpReply serve(int port, const std::string& method, const std::string& path, const std::string& body = {},
                       const httplib::Headers& extra = {}) {
    auto f = std::async(std::launch::async, [=] { return httpRequest(port, method, path, body, extra); });
    // Gives up after about a minute rather than hang the test run.
    for (int i = 0; i < 60000 && f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) return {};
    return f.get();
}

} // namespace mcptest
