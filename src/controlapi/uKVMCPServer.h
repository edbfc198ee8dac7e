// The transport of the local HTTP control interface: an HTTP/1.1 server bound
// to 127.0.0.1 only. It reads each request, refuses what a browser page could
// send (any "Origin" header, a "Host" other than 127.0.0.1 or localhost with
// our port), answers OPTIONS itself, and hands method, path and body to one
// handler, whose status, content type and body it writes back. It knows
// nothing of routes or of the document; the handler runs on the server's
// connection threads, several at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The handler: method, path (percent escapes decoded, no query) and body in;
// status and content type out; the reply body as result.
using TKVMCPHandler = std::function<std::string(const std::string& AMethod, const std::string& APath,
                                                const std::string& ABody, int& AStatusCode,
                                                std::string& AContentType)>;

// Largest request body accepted.
inline constexpr std::size_t kMCPMaxBodyBytes = 16u * 1024u * 1024u;
// The port the program listens on.
inline constexpr int kMCPDefaultPort = 7777;

class TKVMCPServer {
public:
    // Port 0 lets the system choose a free port (tests); port() tells which.
    TKVMCPServer(int APort, TKVMCPHandler AHandler);
    ~TKVMCPServer();  // stops first
    TKVMCPServer(const TKVMCPServer&) = delete;
    TKVMCPServer& operator=(const TKVMCPServer&) = delete;

    // Starts listening when not active; raises std::runtime_error when the port cannot be bound.
    void Start();
    // Stops listening when active and waits until every connection thread has
    // finished. Whoever hands requests on must have released the waiting ones
    // first (the handler must not block on the calling thread).
    void Stop();
    bool isActive() const;
    // The port listened on (the system's choice for port 0, once started).
    int port() const { return FPort; }

    // A "Host" header value that names this server: 127.0.0.1 or localhost
    // (any letter case) followed by ":" and the port.
    static bool isAllowedHost(std::string_view AHost, int APort);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FServer;
    TKVMCPHandler FHandler;
    int FPort;
};
