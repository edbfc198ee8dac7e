#include "controlapi/uKVMCPServer.h"

#include "controlapi/uKVMCPDispatcher.h"
#include "controlapi/uKVMCPHttp.h"
#include "controlapi/uKVMCPSharing.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

const char* errorTextOfStatus(int status) {
    switch (status) {
        case 400: return "bad request";
        case 404: return "unknown endpoint";
        case 405: return "method not allowed";
        case 408: return "request timed out";
        case 413: return "request body too large";
        case 414: return "request line too long";
        case 431: return "request headers too large";
        case 501: return "method not implemented";
        case 503: return "busy: too many large request bodies at once";
        case 505: return "HTTP version not supported";
        default: return status >= 500 ? "server error" : "request refused";
    }
}

// After the last reply on a connection its write side is shut and what the
// client still sends (the rest of a refused body) is read and dropped for a
// moment, so that closing does not reset the connection before the client
// has read the reply.
constexpr std::chrono::milliseconds kLingerTime{2000};
// An idle connection is kept this much beyond the time its replies tell, so
// a client that reuses it at the last moment by that time is still served.
constexpr std::chrono::milliseconds kIdleGrace{1000};
// Replies kept to answer later requests alike while the state they show is
// current: how many and how many bytes at most.
constexpr std::size_t kMaxCachedReplies = 64;
constexpr std::size_t kMaxCachedReplyBytes = 128u * 1024u * 1024u;
// Stopping gives replies already made this long to leave.
constexpr std::chrono::milliseconds kStopGrace{1000};
// Bytes read from one connection per turn of the loop, so one fast sender
// cannot starve the others, and per read: the reader takes each piece before
// the next is read, and nothing more is read while a request is being
// answered, so what waits in memory for a connection stays near this size.
constexpr std::size_t kReadPerTurn = 1u << 20;
constexpr std::size_t kReadPiece = 64u * 1024u;
// The kernel's send buffer of each connection (it doubles the figure).
constexpr int kSendBuffer = 256 * 1024;
// The reply deadline grows by a second for each MiB of the reply.
constexpr double kReplyBytesPerSecond = 1024.0 * 1024.0;

enum class TPhase {
    Idle,      // kept alive, no request begun
    Reading,   // a request has begun and is not whole yet
    Handling,  // the request is with a worker or waits for one; not read from meanwhile
    Writing,   // the reply is leaving
    Lingering, // the last reply is out, the client's rest is dropped
};

// A piece of a reply: its head or its body. The body of a reply that
// answers several identical requests is one piece that all of them share.
using TPiece = std::shared_ptr<const std::string>;
// A large piece leaves its room for the next large reply once it is sent.
TPiece makePiece(std::string text) {
    if (text.capacity() < kMCPSpareReplyMinBytes) return std::make_shared<const std::string>(std::move(text));
    return TPiece(new std::string(std::move(text)), [](const std::string* sent) {
        std::string* body = const_cast<std::string*>(sent);
        keepSpareReplyRoom(std::move(*body));
        delete body;
    });
}

struct TConnection {
    int Fd = -1;
    TKVMCPRequestReader Reader{kMCPMaxBodyBytes};
    std::string In;
    std::deque<TPiece> Out;       // pieces to send in order; the first from OutOffset on
    std::size_t OutOffset = 0;
    std::size_t BodyBytes = 0;    // what this connection's request body counts in the front's total
    TPhase Phase = TPhase::Idle;
    // When the phase began (idle, reading, lingering).
    TClock::time_point Since;
    // Writing: when the reply must be out, and when the client last took some of it.
    TClock::time_point ReplyDue;
    TClock::time_point LastSent;
    // Accepted, or its last reply went out: the order in which connections
    // make room for new ones.
    TClock::time_point WaitingSince;
    bool CloseAfterWrite = false;
    bool ReadEnded = false;  // the client has shut its side
    // The client has sent a request before the last was answered: it may
    // shut its side after the last and still wait for every reply.
    bool Pipelines = false;
};

// A whole request for a worker. While it is handled the front leaves the
// connection alone (it neither polls nor closes it), so the worker may write
// the reply to the socket itself.
struct TJob {
    std::uint64_t Connection;
    int Fd;
    TKVMCPHttpRequest Request;  // a HEAD request goes as GET
    bool KeepAlive;  // the client wants the connection kept and has not shut its side
    bool HeadOnly;   // the client asked with HEAD: the reply's head alone
    TKVMCPShareKey Share;            // empty key: answered by a run of its own
    std::uint64_t ArrivalVersion = 0; // the state's version when the request was whole
    // A read sent alone on a connection the client had not shut: the client
    // shutting its side before the run means it has gone (nothing is lost by
    // not running a read), not that it half-closed after its last request.
    bool DropIfShut = false;
};

// A reply kept for later requests alike, with the version it is true for.
struct TCachedReply {
    std::uint64_t Version = 0;
    int Status = 200;
    std::string ContentType;
    std::shared_ptr<const std::string> Body;
};

// What a worker leaves for the front: the part of the reply the socket did
// not take at once.
struct TReply {
    std::uint64_t Connection;
    std::deque<TPiece> Out;
    std::size_t OutOffset = 0;
    bool CloseAfterWrite = false;
    bool Broken = false;  // the client has gone
};

// GET requests alike (same key, no body) are answered from one run of the
// handler. A run answers the requests alike that were waiting when it was
// taken up (each arrived before it began, so it shows every change answered
// before any of them arrived) and, when the owner counts the state's version,
// those that arrived later while the version was still the one read before
// the run began (no change began in between). While it runs, no other worker
// starts one alike. Many clients asking for the whole drawing at once thus
// cost the GUI thread one run, not one each.
bool isShareable(const TJob& j) { return !j.Share.Key.empty(); }

// The client of a waiting request has gone: its connection is reset, or (for
// a read that may be dropped) it has shut its side.
bool clientGone(const TJob& j) {
    pollfd p{j.Fd, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
    return j.DropIfShut && (p.revents & POLLRDHUP);
}

// Sends what the socket takes without waiting, dropping what went out (each
// piece gone whole is told to sent). False when the connection is broken.
template <class TSent>
bool sendWhatFits(int fd, std::deque<TPiece>& out, std::size_t& offset, TSent&& sent) {
    while (!out.empty()) {
        iovec parts[8];
        int n = 0;
        for (auto it = out.begin(); it != out.end() && n < 8; ++it, ++n) {
            const std::size_t skip = n == 0 ? offset : 0;
            parts[n].iov_base = const_cast<char*>((*it)->data() + skip);
            parts[n].iov_len = (*it)->size() - skip;
        }
        msghdr msg{};
        msg.msg_iov = parts;
        msg.msg_iovlen = static_cast<std::size_t>(n);
        const ssize_t written = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        auto left = static_cast<std::size_t>(written);
        while (left > 0 && !out.empty()) {
            const std::size_t rest = out.front()->size() - offset;
            if (left >= rest) {
                left -= rest;
                sent(out.front());
                out.pop_front();
                offset = 0;
            } else {
                offset += left;
                left = 0;
            }
        }
    }
    return true;
}

std::size_t unsentBytes(const std::deque<TPiece>& out, std::size_t offset) {
    std::size_t n = 0;
    for (const TPiece& p : out) n += p->size();
    return n - offset;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool isHead(const TKVMCPHttpRequest& r) { return r.methodIs("HEAD"); }

// The methods the server implements: any other is refused before the handler
// when the server knows what the handler serves.
bool isImplementedMethod(const TKVMCPHttpRequest& r) {
    for (const char* m : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS"})
        if (r.methodIs(m)) return true;
    return false;
}

} // namespace

struct TKVMCPServer::TImpl {
    TKVMCPHandler Handler;
    TKVMCPMethodsAt MethodsAt;
    TKVMCPSharingKey SharingKey;
    TKVMCPStateVersion StateVersion;
    TKVMCPServerLimits Limits;
    int Port = 0;
    int ListenFd = -1;
    int WakeFd = -1;
    std::thread Io;
    std::vector<std::thread> Workers;

    // Shared between the front thread, the workers and the owner.
    std::mutex Mutex;
    std::condition_variable JobReady;
    std::deque<TJob> Jobs;
    std::unordered_set<std::string> Running;  // keys of the shareable requests being run
    std::unordered_map<std::string, TCachedReply> Cache;  // by key; only with a state version
    std::size_t CacheBytes = 0;
    std::vector<TReply> Replies;
    // Connections whose request body a worker has let go of, told before the
    // reply is written: a client that has its reply may send the next large
    // body at once, and it must find the room free.
    std::vector<std::uint64_t> BodiesFreed;
    bool Stopping = false;
    bool WorkersQuit = false;
    std::atomic<int> Open{0};
    std::atomic<std::size_t> ReplyBytesSeen{0}, BodyBytesSeen{0};  // copies of the front's totals
    bool Settling = false;  // taking replies in: ReplyBytesSeen waits for the cap

    // The front thread's own.
    std::unordered_map<std::uint64_t, TConnection> Connections;
    std::uint64_t NextId = 1;
    TClock::time_point AcceptPausedUntil;
    std::size_t ReplyBytes = 0;  // the pieces of replies not yet sent whole, each counted once
    std::unordered_map<const std::string*, int> PieceHolders;  // connections that still send each piece
    std::size_t BodyBytes = 0;   // request bodies read or announced, until their reply is made

    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(WakeFd, &one, sizeof one);
    }

    // ---- Workers ----

    // The first job no other worker's run will answer, taken out of the queue.
    std::optional<TJob> takeRunnableJob() {
        for (auto it = Jobs.begin(); it != Jobs.end(); ++it) {
            if (isShareable(*it) && Running.count(it->Share.Key)) continue;
            TJob job = std::move(*it);
            Jobs.erase(it);
            return job;
        }
        return std::nullopt;
    }

    std::uint64_t versionNow() const { return StateVersion ? StateVersion() : 0; }

    // The kept reply for the key when it is true for aVersion; a kept reply
    // of another version is let go of. Under the lock.
    const TCachedReply* cachedReply(const std::string& aKey, std::uint64_t aVersion) {
        const auto it = Cache.find(aKey);
        if (it == Cache.end()) return nullptr;
        if (it->second.Version == aVersion) return &it->second;
        CacheBytes -= it->second.Body->size();
        Cache.erase(it);
        return nullptr;
    }

    // Keeps a reply made from the state of aVersion while that is still the
    // current state. Under the lock.
    void keepReply(const std::string& aKey, std::uint64_t aVersion, int aStatus, const std::string& aContentType,
                   const TPiece& aBody) {
        if (!StateVersion || versionNow() != aVersion || aBody->size() > kMaxCachedReplyBytes) return;
        for (auto it = Cache.begin(); it != Cache.end();) {
            if (it->second.Version != aVersion || it->first == aKey) {
                CacheBytes -= it->second.Body->size();
                it = Cache.erase(it);
            } else {
                ++it;
            }
        }
        if (Cache.size() >= kMaxCachedReplies || CacheBytes + aBody->size() > kMaxCachedReplyBytes) {
            Cache.clear();
            CacheBytes = 0;
        }
        Cache[aKey] = TCachedReply{aVersion, aStatus, aContentType, aBody};
        CacheBytes += aBody->size();
    }

    // Hands finished replies to the front: written from here first, so the
    // reply need not wait for the front thread to wake.
    void answer(std::vector<TJob>& aJobs, int aStatus, const std::string& aContentType, const TPiece& aBody,
                bool aStopping) {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            for (TJob& job : aJobs) {
                // The body is no longer needed; the front counts it free.
                job.Request = TKVMCPHttpRequest();
                BodiesFreed.push_back(job.Connection);
            }
        }
        for (TJob& job : aJobs) {
            TReply reply{job.Connection, {}};
            const bool keep = job.KeepAlive && !aStopping;
            reply.Out.push_back(makePiece(mcpReplyHead(aStatus, aContentType, aBody->size(), keep, idleSeconds())));
            if (!job.HeadOnly && !aBody->empty()) reply.Out.push_back(aBody);
            reply.CloseAfterWrite = !keep;
            reply.Broken = !sendWhatFits(job.Fd, reply.Out, reply.OutOffset, [](const TPiece&) {});
            std::lock_guard<std::mutex> lock(Mutex);
            Replies.push_back(std::move(reply));
        }
        wake();
    }

    // Requests whose clients have gone are not run: their connections close.
    void dropGone(std::vector<TJob>& aJobs) {
        std::vector<TJob> gone;
        for (auto it = aJobs.begin(); it != aJobs.end();) {
            if (clientGone(*it)) {
                gone.push_back(std::move(*it));
                it = aJobs.erase(it);
            } else {
                ++it;
            }
        }
        if (gone.empty()) return;
        std::lock_guard<std::mutex> lock(Mutex);
        for (TJob& job : gone) {
            BodiesFreed.push_back(job.Connection);
            TReply reply{job.Connection, {}};
            reply.Broken = true;
            Replies.push_back(std::move(reply));
        }
    }

    void workerLoop() {
        while (true) {
            std::vector<TJob> answered;
            std::uint64_t version = 0;
            TKVMCPShareKey share;
            {
                std::unique_lock<std::mutex> lock(Mutex);
                std::optional<TJob> job;
                JobReady.wait(lock, [&] { return (job = takeRunnableJob()) || WorkersQuit; });
                if (!job) return;
                // Read before the run is handed on: every change begun by now
                // is done before the run (the work runs one at a time, in turn).
                version = versionNow();
                share = job->Share;
                answered.push_back(std::move(*job));
                if (isShareable(answered.front())) {
                    const std::string& key = answered.front().Share.Key;
                    Running.insert(key);
                    // Every request alike waiting now arrived before the run begins.
                    for (auto it = Jobs.begin(); it != Jobs.end();) {
                        if (isShareable(*it) && it->Share.Key == key) {
                            answered.push_back(std::move(*it));
                            it = Jobs.erase(it);
                        } else {
                            ++it;
                        }
                    }
                }
            }
            dropGone(answered);
            if (answered.empty()) {
                // Nobody is left to answer: no run.
                if (!share.Key.empty()) {
                    std::lock_guard<std::mutex> lock(Mutex);
                    Running.erase(share.Key);
                }
                JobReady.notify_all();
                wake();
                continue;
            }
            const TKVMCPHttpRequest& request = answered.front().Request;
            int status = 200;
            std::string contentType = kMCPContentType;
            std::string body;
            if (!Handler) {
                status = 500;
                body = "{\"error\":\"no handler bound\"}";
            } else {
                try {
                    body = Handler(request.Method, request.Path, request.Body, status, contentType);
                } catch (const std::exception& e) {
                    status = 500;
                    contentType = kMCPContentType;
                    body = mcpErrorReply(e.what());
                } catch (...) {
                    status = 500;
                    contentType = kMCPContentType;
                    body = mcpErrorReply("unknown error");
                }
            }
            const TPiece shared = makePiece(std::move(body));
            bool stopping;
            {
                std::lock_guard<std::mutex> lock(Mutex);
                stopping = Stopping;
                if (!share.Key.empty()) {
                    Running.erase(share.Key);
                    // A refusal (busy, stopping) is no answer for later requests.
                    if (share.Cacheable && status == 200) keepReply(share.Key, version, status, contentType, shared);
                    // Requests alike that arrived during the run, while no change had begun since it was taken up.
                    if (StateVersion) {
                        for (auto it = Jobs.begin(); it != Jobs.end();) {
                            if (it->Share.Key == share.Key && it->ArrivalVersion == version) {
                                answered.push_back(std::move(*it));
                                it = Jobs.erase(it);
                            } else {
                                ++it;
                            }
                        }
                    }
                }
            }
            // Another worker may wait for this key to be free.
            JobReady.notify_all();
            answer(answered, status, contentType, shared, stopping);
        }
    }

    // ---- The front: every connection, read and written from one thread ----

    // The idle time told to clients; the server keeps the connection
    // kIdleGrace longer, so that a client going by it never sends into a
    // connection being closed.
    int idleSeconds() const {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Limits.IdleTimeout).count();
        return std::max(1, static_cast<int>(seconds));
    }

    void setBodyBytes(TConnection& c, std::size_t n) {
        BodyBytes = BodyBytes - c.BodyBytes + n;
        c.BodyBytes = n;
        BodyBytesSeen = BodyBytes;
    }

    // A piece enters a connection's queue / leaves it (sent whole or dropped).
    void hold(const TPiece& p) {
        if (PieceHolders[p.get()]++ == 0) ReplyBytes += p->size();
        if (!Settling) ReplyBytesSeen = ReplyBytes;
    }
    void release(const TPiece& p) {
        const auto it = PieceHolders.find(p.get());
        if (it == PieceHolders.end() || --it->second > 0) return;
        ReplyBytes -= p->size();
        PieceHolders.erase(it);
        if (!Settling) ReplyBytesSeen = ReplyBytes;
    }
    void queuePiece(TConnection& c, std::string text) {
        c.Out.push_back(makePiece(std::move(text)));
        hold(c.Out.back());
    }

    // aGiveUp: the client is given up with replies unsent; the connection is
    // reset, so that neither the client nor the kernel waits on them.
    void closeConnection(std::uint64_t id, bool aGiveUp = false) {
        auto it = Connections.find(id);
        if (it == Connections.end()) return;
        TConnection& c = it->second;
        setBodyBytes(c, 0);
        for (const TPiece& p : c.Out) release(p);
        c.Out.clear();
        if (aGiveUp && c.Fd >= 0) {
            const linger reset{1, 0};
            ::setsockopt(c.Fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        }
        closeFd(c.Fd);
        Connections.erase(it);
        Open = static_cast<int>(Connections.size());
    }

    TConnection* find(std::uint64_t id) {
        auto it = Connections.find(id);
        return it == Connections.end() ? nullptr : &it->second;
    }

    // The reply is out when its deadline comes, or the client is given up.
    void startWriting(TConnection& c) {
        c.Phase = TPhase::Writing;
        const auto allowance =
            std::chrono::duration<double>(double(unsentBytes(c.Out, c.OutOffset)) / kReplyBytesPerSecond);
        c.LastSent = TClock::now();
        c.ReplyDue = c.LastSent + Limits.ReplyDeadline + std::chrono::duration_cast<TClock::duration>(allowance);
    }

    // Puts a reply of the front's own in line to be written; pump() writes
    // it. The request it answers is done with: its body no longer counts.
    void queueReply(TConnection& c, int status, std::string_view contentType, std::string body, bool keepAlive,
                    bool headOnly, std::string_view extraHeaders = {}) {
        queueReply(c, status, contentType, makePiece(std::move(body)), keepAlive, headOnly, extraHeaders);
    }
    void queueReply(TConnection& c, int status, std::string_view contentType, const TPiece& body, bool keepAlive,
                    bool headOnly, std::string_view extraHeaders = {}) {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            keepAlive = keepAlive && !Stopping;
        }
        // A client that has shut its side still gets the replies to what it sent before.
        keepAlive = keepAlive && !(c.ReadEnded && c.In.empty());
        setBodyBytes(c, 0);
        if (!keepAlive) c.In.clear();
        queuePiece(c, mcpReplyHead(status, contentType, body->size(), keepAlive, idleSeconds(), extraHeaders));
        if (!headOnly && !body->empty()) {
            c.Out.push_back(body);
            hold(body);
        }
        c.CloseAfterWrite = !keepAlive;
        startWriting(c);
    }

    // The request being read is refused and the connection closes after the reply.
    void replyError(TConnection& c, int status) {
        const bool head = isHead(c.Reader.request());
        c.Reader.takeRequest();
        queueReply(c, status, kMCPContentType, mcpErrorReply(errorTextOfStatus(status)), false, head);
    }

    // The body of the request being read counts against the total from its
    // announced length on. False when it does not fit: it is refused with
    // 503 and the connection closes after the reply.
    bool admitBody(TConnection& c) {
        const std::size_t announced = c.Reader.bodyBytesAnnounced();
        if (announced <= c.BodyBytes) return true;
        const auto beyondCap = [&] {
            return announced > kMCPSmallBodyBytes && BodyBytes - c.BodyBytes + announced > Limits.MaxBodyBytes;
        };
        if (beyondCap()) {
            std::vector<std::uint64_t> freed;
            {
                std::lock_guard<std::mutex> lock(Mutex);
                freed.swap(BodiesFreed);
            }
            countBodiesFree(freed);
        }
        if (beyondCap()) {
            replyError(c, 503);
            return false;
        }
        setBodyBytes(c, announced);
        return true;
    }

    // Writes what it can without waiting; when a reply is all out, the
    // connection goes idle or (after its last reply) lingers. False when the
    // connection is closed.
    bool flush(std::uint64_t id) {
        TConnection* c = find(id);
        if (!c) return false;
        const std::size_t unsent = unsentBytes(c->Out, c->OutOffset);
        if (!sendWhatFits(c->Fd, c->Out, c->OutOffset, [this](const TPiece& p) { release(p); })) {
            closeConnection(id);  // the client has gone
            return false;
        }
        // A client taking its reply at a steady pace is not stalled.
        if (unsentBytes(c->Out, c->OutOffset) != unsent) c->LastSent = TClock::now();
        if (!c->Out.empty()) return true;
        if (c->Phase != TPhase::Writing) return true;  // an interim "100 Continue" went out
        const TClock::time_point now = TClock::now();
        c->WaitingSince = now;  // a request completed
        c->Since = now;
        if (c->CloseAfterWrite) {
            if (c->ReadEnded) {
                closeConnection(id);
                return false;
            }
            ::shutdown(c->Fd, SHUT_WR);
            c->Phase = TPhase::Lingering;
        } else {
            c->Phase = TPhase::Idle;
        }
        return true;
    }

    // Hands a whole request to the workers, or answers it here when no
    // handler is needed. False when it went to the workers.
    bool dispatch(std::uint64_t id, TConnection& c, TKVMCPHttpRequest r) {
        const bool keep = r.wantsKeepAlive();
        // In any letter case; no cross-origin headers: browsers on other origins get no access.
        if (r.methodIs("OPTIONS")) {
            queueReply(c, 204, kMCPContentType, std::string(), keep, false);
            return true;
        }
        if (MethodsAt && !isImplementedMethod(r)) {
            const std::vector<std::string> allowed = MethodsAt(r.Path);
            if (allowed.empty()) {
                queueReply(c, 501, kMCPContentType, mcpErrorReply(errorTextOfStatus(501)), keep, false);
            } else {
                std::string allow = "Allow: ";
                for (std::size_t i = 0; i < allowed.size(); ++i) allow += (i ? ", " : "") + allowed[i];
                queueReply(c, 405, kMCPContentType, mcpErrorReply(errorTextOfStatus(405)), keep, false,
                           allow + "\r\n");
            }
            return true;
        }
        const bool head = isHead(r);
        if (head) r.Method = "GET";
        TKVMCPShareKey share;
        if (r.methodIs("GET") && r.Body.empty()) {
            if (SharingKey) share = SharingKey(r.Method, r.Path);
            else share.Key = "GET " + r.Path;
            if (!StateVersion) share.Cacheable = false;
        }
        if (!c.In.empty()) c.Pipelines = true;
        const bool dropIfShut = r.methodIs("GET") && !c.Pipelines && !c.ReadEnded;
        // A client that has shut its side after several requests gets all their replies.
        const bool keepAfter = keep && !(c.ReadEnded && c.In.empty());
        std::optional<TCachedReply> kept;
        {
            std::lock_guard<std::mutex> lock(Mutex);
            const std::uint64_t version = versionNow();
            if (share.Cacheable) {
                if (const TCachedReply* found = cachedReply(share.Key, version)) kept = *found;
            }
            if (!kept) {
                Jobs.push_back(TJob{id, c.Fd, std::move(r), keepAfter, head, std::move(share), version, dropIfShut});
            }
        }
        if (kept) {
            // Made from the state as it is now: every change answered before
            // this request arrived is in it.
            queueReply(c, kept->Status, kept->ContentType, kept->Body, keepAfter, head);
            return true;
        }
        c.Phase = TPhase::Handling;
        c.Since = TClock::now();
        JobReady.notify_one();
        return false;
    }

    // Writes what is waiting, then reads requests out of what came in and
    // acts on each step, one request after the other (a client may send the
    // next before the last reply). May close the connection.
    void pump(std::uint64_t id) {
        while (true) {
            if (!flush(id)) return;
            TConnection& c = *find(id);
            if (!c.Out.empty()) return;  // the client is slow to take; POLLOUT resumes
            if (c.Phase != TPhase::Idle && c.Phase != TPhase::Reading) return;
            if (!c.Reader.started() && c.In.empty()) {
                // Nothing more can come from a client that has shut its side.
                if (c.ReadEnded) closeConnection(id);
                return;
            }
            const TKVMCPRequestReader::TStep step = c.Reader.advance(c.In);
            if (c.Phase == TPhase::Idle && c.Reader.started()) {
                c.Phase = TPhase::Reading;
                c.Since = TClock::now();
            }
            switch (step) {
            case TKVMCPRequestReader::TStep::NeedMore:
                if (c.Reader.bodyPending() && !admitBody(c)) break;
                // A request not yet whole can never be now.
                if (c.ReadEnded) closeConnection(id);
                return;
            case TKVMCPRequestReader::TStep::Failed:
                replyError(c, c.Reader.failureStatus());
                break;
            case TKVMCPRequestReader::TStep::Head: {
                const TKVMCPHttpRequest& r = c.Reader.request();
                const std::string* host = r.header("Host");
                // A web page in the user's browser may send requests here too;
                // browsers always name the page's origin, and a page reached
                // through a foreign host name (DNS rebinding) carries that name in Host.
                if (r.header("Origin") || !host || !isAllowedHost(*host, Port)) {
                    const bool keep = !c.Reader.bodyPending() && r.wantsKeepAlive();
                    const bool head = isHead(r);
                    c.Reader.takeRequest();
                    queueReply(c, 403, kMCPContentType, "{\"error\":\"forbidden\"}", keep, head);
                    break;
                }
                if (!admitBody(c)) break;
                if (r.expectsContinue() && c.Reader.bodyPending() && c.In.empty()) {
                    queuePiece(c, mcpReplyHead(100, {}, 0, false, 0));
                }
                break;
            }
            case TKVMCPRequestReader::TStep::Complete: {
                if (!admitBody(c)) break;
                if (!dispatch(id, c, c.Reader.takeRequest())) return;
                break;
            }
            }
        }
    }

    void readFrom(std::uint64_t id) {
        TConnection* c = find(id);
        if (!c) return;
        static thread_local char buffer[kReadPiece];
        std::size_t total = 0;
        bool ended = false;
        bool any = false;
        while (total < kReadPerTurn && !ended) {
            // One piece: what the socket holds, up to the piece size.
            std::size_t piece = 0;
            bool drained = false;
            while (piece < kReadPiece) {
                const ssize_t n = ::recv(c->Fd, buffer + piece, kReadPiece - piece, MSG_DONTWAIT);
                if (n > 0) {
                    piece += static_cast<std::size_t>(n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    drained = true;
                    break;
                }
                if (n < 0) {
                    closeConnection(id);  // reset by the client
                    return;
                }
                ended = true;
                break;
            }
            total += piece;
            any = any || piece > 0;
            // What a lingering connection still gets is dropped.
            if (c->Phase == TPhase::Lingering) {
                if (ended) {
                    closeConnection(id);
                    return;
                }
                if (drained) return;
                continue;
            }
            c->In.append(buffer, piece);
            // A client may send its requests and shut its side at once: they
            // are still answered, and the connection closes after the last.
            if (ended) c->ReadEnded = true;
            // Many clients send a request's head and body in two writes and hold
            // the body back until the head is acknowledged (Nagle's algorithm);
            // an acknowledgement at once spares them the delayed one.
            if (any) {
                const int yes = 1;
                ::setsockopt(c->Fd, IPPROTO_TCP, TCP_QUICKACK, &yes, sizeof yes);
            }
            pump(id);
            c = find(id);
            if (!c) return;
            // Nothing more is read while a request is answered or its reply leaves.
            if (drained || (c->Phase != TPhase::Idle && c->Phase != TPhase::Reading)) return;
        }
    }

    // Makes room for a new connection: the one lingering, or else the one
    // that has waited longest without completing a request or, while its
    // reply leaves, without taking any of it, goes. A request that waits for
    // a worker is withdrawn; one a worker has is left alone.
    // False when every connection has its request with a worker.
    // Since when the connection has made no progress: a reply leaving counts
    // from the last bytes the client took, anything else from its last
    // completed request (or its acceptance).
    static TClock::time_point stalledSince(const TConnection& c) {
        return c.Phase == TPhase::Writing ? std::max(c.WaitingSince, c.LastSent) : c.WaitingSince;
    }

    bool evictOne() {
        std::uint64_t best = 0;
        bool found = false;
        std::pair<int, TClock::time_point> bestKey;
        std::lock_guard<std::mutex> lock(Mutex);
        std::unordered_map<std::uint64_t, std::size_t> waiting;  // connection -> index in Jobs
        for (std::size_t i = 0; i < Jobs.size(); ++i) waiting.emplace(Jobs[i].Connection, i);
        for (const auto& [id, c] : Connections) {
            if (c.Phase == TPhase::Handling && !waiting.count(id)) continue;
            const std::pair<int, TClock::time_point> key{c.Phase == TPhase::Lingering ? 0 : 1, stalledSince(c)};
            if (!found || key < bestKey) {
                best = id;
                bestKey = key;
                found = true;
            }
        }
        if (!found) return false;
        const auto job = waiting.find(best);
        if (job != waiting.end()) Jobs.erase(Jobs.begin() + static_cast<std::ptrdiff_t>(job->second));
        closeConnection(best, Connections.at(best).Phase == TPhase::Writing);
        return true;
    }

    void acceptAll() {
        while (true) {
            const int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                    // Out of descriptors: free one if possible, else wait a little.
                    if (!evictOne()) AcceptPausedUntil = TClock::now() + std::chrono::milliseconds(100);
                }
                return;
            }
            if (static_cast<int>(Connections.size()) >= Limits.MaxConnections && !evictOne()) {
                ::close(fd);
                continue;
            }
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            // The kernel would grow a send buffer to megabytes for each client
            // that does not read; what it does not take waits here, under the cap.
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
            TConnection& c = Connections[NextId++];
            c.Fd = fd;
            c.Since = c.WaitingSince = TClock::now();
            Open = static_cast<int>(Connections.size());
        }
    }

    // Beyond the cap on unsent replies, the writing connections that have
    // waited longest without taking any of their replies are given up; the
    // newest reply always stays.
    void capReplies() {
        if (ReplyBytes <= Limits.MaxReplyBytes) return;
        std::vector<std::pair<TClock::time_point, std::uint64_t>> writing;
        for (const auto& [id, c] : Connections)
            if (c.Phase == TPhase::Writing && !c.Out.empty()) writing.emplace_back(stalledSince(c), id);
        std::sort(writing.begin(), writing.end());
        for (std::size_t i = 0; i + 1 < writing.size() && ReplyBytes > Limits.MaxReplyBytes; ++i)
            closeConnection(writing[i].second, true);
    }

    // A connection stays in Handling until its reply is taken, so an id here
    // still names the request whose body was freed.
    void countBodiesFree(const std::vector<std::uint64_t>& aIds) {
        for (std::uint64_t id : aIds)
            if (TConnection* c = find(id)) setBodyBytes(*c, 0);
    }

    void takeReplies() {
        std::vector<TReply> replies;
        std::vector<std::uint64_t> freed;
        {
            // Both at once: a freed body whose reply is not in this batch
            // belongs to a request that is still being answered.
            std::lock_guard<std::mutex> lock(Mutex);
            replies.swap(Replies);
            freed.swap(BodiesFreed);
        }
        countBodiesFree(freed);
        // Watchers see the total once the cap has had its say, never the
        // moment between a reply taken in and the oldest given up.
        Settling = true;
        for (TReply& r : replies) {
            TConnection* c = find(r.Connection);
            if (!c) continue;
            if (r.Broken) {
                closeConnection(r.Connection);
                continue;
            }
            setBodyBytes(*c, 0);
            c->Out = std::move(r.Out);
            c->OutOffset = r.OutOffset;
            for (const TPiece& p : c->Out) hold(p);
            c->CloseAfterWrite = r.CloseAfterWrite;
            startWriting(*c);
            pump(r.Connection);
        }
        capReplies();
        Settling = false;
        ReplyBytesSeen = ReplyBytes;
    }

    // Acts on the deadlines that have passed; returns the time to the next one.
    TClock::duration checkDeadlines(TClock::time_point now) {
        TClock::duration next = std::chrono::hours(1);
        std::vector<std::uint64_t> ids;
        ids.reserve(Connections.size());
        for (const auto& entry : Connections) ids.push_back(entry.first);
        for (std::uint64_t id : ids) {
            auto it = Connections.find(id);
            if (it == Connections.end()) continue;
            TConnection& c = it->second;
            TClock::time_point due;
            switch (c.Phase) {
                case TPhase::Idle: due = c.Since + Limits.IdleTimeout + kIdleGrace; break;
                case TPhase::Reading: due = c.Since + Limits.RequestDeadline; break;
                case TPhase::Writing: due = c.ReplyDue; break;
                case TPhase::Lingering: due = c.Since + kLingerTime; break;
                case TPhase::Handling: continue;  // a request being answered has no deadline
            }
            if (due > now) {
                next = std::min(next, due - now);
                continue;
            }
            if (c.Phase == TPhase::Reading) {
                replyError(c, 408);
                pump(id);
                continue;
            }
            if (c.Phase == TPhase::Idle) {
                // A request that arrived just now is served, not cut off.
                char probe;
                const ssize_t n = ::recv(c.Fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
                if (n > 0) {
                    readFrom(id);
                    continue;
                }
            }
            closeConnection(id, c.Phase == TPhase::Writing);
        }
        return next;
    }

    void ioLoop() {
        std::vector<pollfd> fds;
        std::vector<std::uint64_t> ids;
        bool listening = true;
        TClock::time_point stopDeadline{};
        while (true) {
            takeReplies();
            bool stopping;
            {
                std::lock_guard<std::mutex> lock(Mutex);
                stopping = Stopping;
            }
            const TClock::time_point now = TClock::now();
            if (stopping) {
                if (listening) {
                    closeFd(ListenFd);
                    listening = false;
                    stopDeadline = now + kStopGrace;
                    // Nothing is owed to a connection without a request in hand.
                    std::vector<std::uint64_t> quiet;
                    for (const auto& [id, c] : Connections)
                        if (c.Phase != TPhase::Handling && c.Phase != TPhase::Writing) quiet.push_back(id);
                    for (std::uint64_t id : quiet) closeConnection(id);
                }
                const bool answering = std::any_of(Connections.begin(), Connections.end(), [](const auto& e) {
                    return e.second.Phase == TPhase::Handling || e.second.Phase == TPhase::Writing;
                });
                const bool handling = std::any_of(Connections.begin(), Connections.end(), [](const auto& e) {
                    return e.second.Phase == TPhase::Handling;
                });
                // Handlers are released by the owner before stopping, so they end;
                // a reply the client does not take in the grace time is given up.
                if (!answering || (!handling && now >= stopDeadline)) break;
            }
            const TClock::duration untilNext = checkDeadlines(now);

            fds.clear();
            ids.clear();
            fds.push_back({WakeFd, POLLIN, 0});
            ids.push_back(0);
            const bool acceptNow = listening && TClock::now() >= AcceptPausedUntil;
            if (acceptNow) {
                fds.push_back({ListenFd, POLLIN, 0});
                ids.push_back(0);
            }
            for (const auto& [id, c] : Connections) {
                // A connection whose request is being handled belongs to its
                // worker until the reply is back; not even a hang-up is acted on.
                if (c.Phase == TPhase::Handling) continue;
                short events = 0;
                if (!c.ReadEnded &&
                    (c.Phase == TPhase::Idle || c.Phase == TPhase::Reading || c.Phase == TPhase::Lingering))
                    events |= POLLIN;
                if (!c.Out.empty()) events |= POLLOUT;
                fds.push_back({c.Fd, events, 0});
                ids.push_back(id);
            }
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(untilNext).count() + 1;
            if (!listening) wait = std::min<long long>(wait, 50);
            if (listening && !acceptNow) wait = std::min<long long>(wait, 100);
            const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(wait, 60000)));
            if (ready < 0) continue;  // EINTR

            if (fds[0].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] const ssize_t n = ::read(WakeFd, &count, sizeof count);
            }
            std::size_t first = 1;
            if (acceptNow) {
                if (fds[1].revents & POLLIN) acceptAll();
                first = 2;
            }
            for (std::size_t i = first; i < fds.size(); ++i) {
                const short revents = fds[i].revents;
                if (!revents) continue;
                auto it = Connections.find(ids[i]);
                if (it == Connections.end()) continue;
                if (revents & POLLOUT) {
                    pump(ids[i]);
                    if (!Connections.count(ids[i])) continue;
                }
                if (revents & POLLIN) {
                    readFrom(ids[i]);
                } else if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
                    // Reset by the client: no reply can reach it any more.
                    closeConnection(ids[i]);
                }
            }
        }
        std::vector<std::uint64_t> all;
        for (const auto& entry : Connections) all.push_back(entry.first);
        for (std::uint64_t id : all) closeConnection(id);
        closeFd(ListenFd);
    }
};

TKVMCPServer::TKVMCPServer(int APort, TKVMCPHandler AHandler, TKVMCPServerLimits ALimits,
                           TKVMCPMethodsAt AMethodsAt)
    : FHandler(std::move(AHandler)), FLimits(ALimits), FMethodsAt(std::move(AMethodsAt)), FPort(APort) {}

TKVMCPServer::~TKVMCPServer() { Stop(); }

bool TKVMCPServer::isAllowedHost(std::string_view AHost, int APort) {
    std::string suffix(1, ':');
    suffix += std::to_string(APort);
    if (AHost.size() <= suffix.size() || !AHost.ends_with(suffix)) return false;
    const std::string_view name = AHost.substr(0, AHost.size() - suffix.size());
    if (name == "127.0.0.1") return true;
    if (name.size() != 9) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != "localhost"[i]) return false;
    }
    return true;
}

bool TKVMCPServer::isActive() const { return FServer != nullptr; }

int TKVMCPServer::connectionCount() const { return FServer ? FServer->Open.load() : 0; }

std::size_t TKVMCPServer::bufferedReplyBytes() const { return FServer ? FServer->ReplyBytesSeen.load() : 0; }

std::size_t TKVMCPServer::bufferedBodyBytes() const { return FServer ? FServer->BodyBytesSeen.load() : 0; }

void TKVMCPServer::Start() {
    if (FServer) return;
    auto impl = std::make_unique<TImpl>();
    impl->Handler = FHandler;
    impl->MethodsAt = FMethodsAt;
    if (const auto* sharing = FHandler.target<TKVMCPSharingHandler>()) {
        impl->SharingKey = sharing->Key;
        impl->StateVersion = sharing->Version;
    }
    impl->Limits = FLimits;
    impl->Limits.MaxConnections = std::max(1, FLimits.MaxConnections);
    impl->Limits.Workers = std::max(1, FLimits.Workers);

    const std::string where = "127.0.0.1:" + std::to_string(FPort);
    impl->ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (impl->ListenFd < 0) throw std::runtime_error("cannot listen on " + where);
    // Address reuse allows a quick restart; no SO_REUSEPORT, which would let a
    // second program listen on the same port and receive a share of the requests.
    const int yes = 1;
    ::setsockopt(impl->ListenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(FPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (FPort < 0 || FPort > 65535 ||
        ::bind(impl->ListenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(impl->ListenFd, SOMAXCONN) != 0) {
        closeFd(impl->ListenFd);
        throw std::runtime_error("cannot listen on " + where);
    }
    socklen_t length = sizeof address;
    ::getsockname(impl->ListenFd, reinterpret_cast<sockaddr*>(&address), &length);
    impl->Port = ntohs(address.sin_port);
    impl->WakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (impl->WakeFd < 0) {
        closeFd(impl->ListenFd);
        throw std::runtime_error("cannot listen on " + where);
    }
    FPort = impl->Port;

    TImpl* p = impl.get();
    for (int i = 0; i < p->Limits.Workers; ++i) p->Workers.emplace_back([p] { p->workerLoop(); });
    p->Io = std::thread([p] { p->ioLoop(); });
    FServer = std::move(impl);
}

void TKVMCPServer::Stop() {
    if (!FServer) return;
    TImpl& s = *FServer;
    {
        std::lock_guard<std::mutex> lock(s.Mutex);
        s.Stopping = true;
    }
    s.wake();
    if (s.Io.joinable()) s.Io.join();
    {
        std::lock_guard<std::mutex> lock(s.Mutex);
        s.WorkersQuit = true;
    }
    s.JobReady.notify_all();
    for (std::thread& t : s.Workers)
        if (t.joinable()) t.join();
    closeFd(s.WakeFd);
    FServer.reset();
}
