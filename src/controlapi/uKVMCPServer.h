// The transport of the local HTTP control interface: an HTTP/1.1 server bound
// to 127.0.0.1 only. It reads each request, refuses what a browser page could
// send (any "Origin" header, a "Host" other than 127.0.0.1 or localhost with
// our port), answers OPTIONS itself, and hands method, path and body to one
// handler, whose status, content type and body it writes back; a HEAD request
// goes to the handler as GET and gets the head of that reply alone. It knows
// nothing of routes or of the document.
//
// One thread reads and writes every connection without blocking, so idle,
// slow or dribbling clients hold no thread: a request goes to a worker (the
// connection threads, several at a time, where the handler runs) only once
// it is whole. No connection holds a slot or memory without progress: a
// request has one deadline from its first byte to its last, a reply one from
// its making to its last byte; request bodies and unsent replies have a cap
// in total; and a new connection beyond the cap takes the slot of the one
// that has gone longest without progress (a client taking its reply at a
// steady pace goes last). Alike GET requests (one route, whatever the letter
// case) share one run of the handler and one reply, but only those that
// arrived before the run was taken up or while the drawing's state version
// has not moved since: a read never shows a state older than a write whose
// reply was sent before the read arrived (the rules are in uKVMCPSharing.h).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The handler: method, path (percent escapes decoded, no query) and body in;
// status and content type out; the reply body as result.
using TKVMCPHandler = std::function<std::string(const std::string& AMethod, const std::string& APath,
                                                const std::string& ABody, int& AStatusCode,
                                                std::string& AContentType)>;

// Largest request body accepted.
inline constexpr std::size_t kMCPMaxBodyBytes = 16u * 1024u * 1024u;
// Bodies up to this size are always let in (the connection cap bounds them);
// only larger ones count against the total of TKVMCPServerLimits::MaxBodyBytes.
inline constexpr std::size_t kMCPSmallBodyBytes = 64u * 1024u;
// The port the program listens on.
inline constexpr int kMCPDefaultPort = 7777;

// How many connections, how long each step may take and how many bytes wait
// in memory. The defaults are the program's; tests make them smaller.
struct TKVMCPServerLimits {
    // Connections open at once. A new one beyond it closes the one that has
    // waited longest without completing a request (since it was accepted or
    // since its last reply went out): a lingering one first, then idle,
    // dribbling, slow-reading ones and requests still waiting for a worker
    // alike. A request a worker is answering is never closed for it.
    int MaxConnections = 512;
    // From the first byte of a request until it is whole. A slower client is
    // answered 408 and its connection closed.
    std::chrono::milliseconds RequestDeadline{10000};
    // A kept-alive connection without a request is closed after this long
    // (told to the client in each reply's "Keep-Alive" header).
    std::chrono::milliseconds IdleTimeout{5000};
    // From the moment a reply is made until its last byte has gone, plus a
    // second for each MiB of it; a client that has not taken it by then is
    // given up. Progress does not extend it.
    std::chrono::milliseconds ReplyDeadline{10000};
    // Bytes of replies made and not yet taken by their clients, all
    // connections together, a reply shared by identical requests once
    // (each connection has one reply at a time: the
    // next request is read only once the last reply is out). Beyond it the
    // replies of the connections that have waited longest without completing
    // a request are given up, down to the newest. Room for several shape
    // lists of a dense drawing (tens of MB each), which agents reading at
    // their own pace may be taking at once.
    std::size_t MaxReplyBytes = 256u * 1024u * 1024u;
    // Bytes of request bodies held at once, counted from each request's
    // announced length (Content-Length, or the chunks so far) until its reply
    // is made. A body above kMCPSmallBodyBytes that would go beyond it is
    // answered 503 and its connection closed.
    std::size_t MaxBodyBytes = 64u * 1024u * 1024u;
    // Requests handled at once: each waits in the handler (the window's hand-over to the GUI thread).
    int Workers = 8;
};

// The methods the handler serves at a path, in upper case (HEAD with GET).
// With it the server answers a method it does not implement itself (other
// than GET, HEAD, POST, PUT, DELETE and OPTIONS) with 405 and "Allow" where
// the path is served, and 501 elsewhere; without it every method goes to the handler.
using TKVMCPMethodsAt = std::function<std::vector<std::string>(const std::string& APath)>;

class TKVMCPServer {
public:
    // Port 0 lets the system choose a free port (tests); port() tells which.
    TKVMCPServer(int APort, TKVMCPHandler AHandler, TKVMCPServerLimits ALimits = {},
                 TKVMCPMethodsAt AMethodsAt = {});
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
    // Connections open now, bytes of replies waiting for their clients and of
    // request bodies held (a test's view of the front).
    int connectionCount() const;
    std::size_t bufferedReplyBytes() const;
    std::size_t bufferedBodyBytes() const;

    // A "Host" header value that names this server: 127.0.0.1 or localhost
    // (any letter case) followed by ":" and the port.
    static bool isAllowedHost(std::string_view AHost, int APort);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FServer;
    TKVMCPHandler FHandler;
    TKVMCPServerLimits FLimits;
    TKVMCPMethodsAt FMethodsAt;
    int FPort;
};
