// The transport of the local HTTP control interface: an HTTP/1.1 server bound
// to 127.0.0.1 only. It reads each request, refuses what a browser page could
// send (any "Origin" header, a "Host" other than 127.0.0.1 or localhost with
// our port), answers OPTIONS itself, and hands method, path and body to one
// handler, whose status, content type and body it writes back. It knows
// nothing of routes or of the document.
//
// One thread reads and writes every connection without blocking, so idle,
// slow or dribbling clients hold no thread: a request goes to a worker (the
// connection threads, several at a time, where the handler runs) only once
// it is whole. Reading a request has one deadline for the whole request, not
// one per read; a request that is being answered has none.
#pragma once

#include <chrono>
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

// How many connections, and how long each step may take. The defaults are
// the program's; tests shorten the times.
struct TKVMCPServerLimits {
    // Connections open at once. A new one beyond it closes the one that has
    // been idle (or has dribbled) longest; a connection whose request is
    // being answered is never closed for it.
    int MaxConnections = 512;
    // From the first byte of a request until it is whole. A slower client is
    // answered 408 and its connection closed.
    std::chrono::milliseconds RequestDeadline{10000};
    // A kept-alive connection without a request is closed after this long
    // (told to the client in each reply's "Keep-Alive" header).
    std::chrono::milliseconds IdleTimeout{5000};
    // A reply the client stops taking for this long is given up.
    std::chrono::milliseconds WriteStall{10000};
    // Requests handled at once: each waits in the handler (the window's hand-over to the GUI thread).
    int Workers = 8;
};

class TKVMCPServer {
public:
    // Port 0 lets the system choose a free port (tests); port() tells which.
    TKVMCPServer(int APort, TKVMCPHandler AHandler, TKVMCPServerLimits ALimits = {});
    ~TKVMCPServer();  // stops first
    TKVMCPServer(const TKVMCPServer&) = delete;
    TKVMCPServer& operator=(const TKVMCPServer&) = delete;

    // Starts listening when not active; raises std::runtime_error when the port cannot be bound.
    void Start();
    // Stops listening when active: connections without a request in hand are
    // closed, requests being handled are answered (within a short grace for
    // writing), then every thread has ended. Whoever hands requests on must
    // have released the waiting ones first (the handler must not block on
    // the calling thread).
    void Stop();
    bool isActive() const;
    // The port listened on (the system's choice for port 0, once started).
    int port() const { return FPort; }
    // Connections open now (a test's view of the front).
    int connectionCount() const;

    // A "Host" header value that names this server: 127.0.0.1 or localhost
    // (any letter case) followed by ":" and the port.
    static bool isAllowedHost(std::string_view AHost, int APort);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FServer;
    TKVMCPHandler FHandler;
    TKVMCPServerLimits FLimits;
    int FPort;
};
