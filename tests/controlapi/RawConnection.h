// A plain blocking socket to the server for the transport's tests, for
// clients that behave as no library would: sending a request in pieces,
// pausing, never finishing, taking the reply slowly or not at all.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

namespace mcptest {

class RawConnection {
public:
    // aReceiveBuffer > 0: a small receive buffer, set before connecting, so
    // that the server can hand the kernel little of a reply the test does not read.
    explicit RawConnection(int port, int aReceiveBuffer = 0) {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (aReceiveBuffer > 0) ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &aReceiveBuffer, sizeof aReceiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FConnected = ::connect(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawConnection() { ::close(FFd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return FConnected; }
    bool send(const std::string& bytes) {
        return ::send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    void shutdownWrite() { ::shutdown(FFd, SHUT_WR); }
    // Bytes until the server closes or nothing comes for aQuiet.
    std::string readAll(std::chrono::milliseconds aQuiet = std::chrono::milliseconds(30000)) {
        std::string out = std::move(FBuffer);
        FBuffer.clear();
        while (waitReadable(aQuiet)) {
            char buf[65536];
            const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
            if (n <= 0) {
                FClosed = true;
                FReset = n < 0 && errno == ECONNRESET;
                break;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
    // What one read gives, at most aMax bytes, waiting up to aWait for it: a slow reader's step.
    std::string readSome(std::size_t aMax, std::chrono::milliseconds aWait) {
        std::string out;
        if (!waitReadable(aWait)) return out;
        out.resize(aMax);
        const ssize_t n = ::recv(FFd, out.data(), aMax, 0);
        if (n <= 0) {
            FClosed = true;
            FReset = n < 0 && errno == ECONNRESET;
            return {};
        }
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
    // One whole reply (head and Content-Length bytes of body); empty when the
    // server closed first or nothing came for 30 s.
    std::string readReply() { return readFraming(true); }
    // The head of one reply alone, as a reply to HEAD is framed: its
    // Content-Length names the body a GET would have had.
    std::string readHead() { return readFraming(false); }
    // The server closed the connection (end of data) within aWait, without sending anything.
    bool closedQuietly(std::chrono::milliseconds aWait) {
        if (!waitReadable(aWait)) return false;
        char c;
        return ::recv(FFd, &c, 1, 0) == 0 && FBuffer.empty();
    }
    bool closed() const { return FClosed; }
    // The server reset the connection (gave up on it) rather than ending it.
    bool reset() const { return FReset; }

private:
    std::string readFraming(bool withBody) {
        while (true) {
            const std::size_t end = FBuffer.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                const std::size_t at = FBuffer.find("Content-Length: ");
                if (withBody && at != std::string::npos && at < end) length = std::stoul(FBuffer.substr(at + 16));
                if (FBuffer.size() >= end + 4 + length) {
                    std::string reply = FBuffer.substr(0, end + 4 + length);
                    FBuffer.erase(0, end + 4 + length);
                    return reply;
                }
            }
            if (!waitReadable(std::chrono::milliseconds(30000))) return {};
            char buf[65536];
            const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
            if (n <= 0) {
                FClosed = true;
                FReset = n < 0 && errno == ECONNRESET;
                return {};
            }
            FBuffer.append(buf, static_cast<std::size_t>(n));
        }
    }
    bool waitReadable(std::chrono::milliseconds aWait) {
        pollfd p{FFd, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(aWait.count())) > 0;
    }
    int FFd = -1;
    bool FConnected = false;
    bool FClosed = false;
    bool FReset = false;
    std::string FBuffer;
};

inline int statusOf(const std::string& reply) { return reply.size() >= 12 ? std::stoi(reply.substr(9, 3)) : 0; }
inline std::string bodyOf(const std::string& reply) {
    const std::size_t end = reply.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}
// The value of a header of the reply's head, empty when it has none.
inline std::string headerOf(const std::string& reply, const std::string& name) {
    const std::size_t end = reply.find("\r\n\r\n");
    const std::size_t at = reply.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > end) return {};
    const std::size_t from = at + 4 + name.size();
    return reply.substr(from, reply.find("\r\n", from) - from);
}

inline std::string getRequest(int port, const std::string& path, const std::string& extra = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra + "\r\n";
}

} // namespace mcptest
