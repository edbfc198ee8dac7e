#include "controlapi/uKVMCPServer.h"

#include "controlapi/uKVMCPDispatcher.h"

#include <httplib.h>

#include <atomic>
#include <stdexcept>
#include <thread>

struct TKVMCPServer::TImpl {
    httplib::Server Server;
    std::thread Listener;
    std::atomic<bool> ListenEnded{false};
};

namespace {

const char* errorTextOfStatus(int status) {
    switch (status) {
        case 400: return "bad request";
        case 404: return "unknown endpoint";
        case 413: return "request body too large";
        case 414: return "request line too long";
        default: return status >= 500 ? "server error" : "request refused";
    }
}

// A request's body length must be one plain decimal number: the library
// reads "abc" as 0 and "5, 10" as 5, so the route would run on a cut body
// and the rest of it be read as the next request.
bool hasMalformedContentLength(const httplib::Request& req) {
    const std::size_t count = req.get_header_value_count("Content-Length");
    if (count == 0) return false;
    if (count > 1) return true;
    const std::string value = req.get_header_value("Content-Length");
    return value.empty() || value.find_first_not_of("0123456789") != std::string::npos;
}

} // namespace

TKVMCPServer::TKVMCPServer(int APort, TKVMCPHandler AHandler) : FHandler(std::move(AHandler)), FPort(APort) {}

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

void TKVMCPServer::Start() {
    if (FServer) return;
    auto impl = std::make_unique<TImpl>();
    httplib::Server& svr = impl->Server;
    svr.set_payload_max_length(kMCPMaxBodyBytes);
    // An idle kept-alive connection holds a connection thread; a short wait
    // keeps stopping quick.
    svr.set_keep_alive_timeout(1);
    // An agent sends many small requests in a row over one connection; each
    // reply goes out at once instead of waiting for the client's delayed ACK.
    svr.set_keep_alive_max_count(100);
    svr.set_tcp_nodelay(true);
    // The library's default also sets SO_REUSEPORT, which would let a second
    // program listen on the same port and receive a share of the requests.
    // Address reuse alone still allows a quick restart.
    svr.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    // A web page in the user's browser may send requests here too; browsers
    // always name the page's origin, and a page reached through a foreign
    // host name (DNS rebinding) carries that name in Host.
    svr.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Origin") || !isAllowedHost(req.get_header_value("Host"), FPort)) {
            res.status = 403;
            res.set_content("{\"error\":\"forbidden\"}", kMCPContentType);
            return httplib::Server::HandlerResponse::Handled;
        }
        // Refused before any route runs; where the body ends is unknown, so
        // the connection ends with this reply.
        if (hasMalformedContentLength(req)) {
            res.status = 400;
            res.set_content(mcpErrorReply("malformed Content-Length"), kMCPContentType);
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // No cross-origin headers: browsers on other origins get no access.
    svr.Options(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });

    const auto respond = [this](const httplib::Request& req, const std::string& body, httplib::Response& res) {
        int status = 200;
        std::string contentType = kMCPContentType;
        std::string reply;
        if (!FHandler) {
            status = 500;
            reply = "{\"error\":\"no handler bound\"}";
        } else {
            try {
                reply = FHandler(req.method, req.path, body, status, contentType);
            } catch (const std::exception& e) {
                status = 500;
                contentType = kMCPContentType;
                reply = mcpErrorReply(e.what());
            } catch (...) {
                status = 500;
                contentType = kMCPContentType;
                reply = mcpErrorReply("unknown error");
            }
        }
        res.status = status;
        res.set_content(reply, contentType.c_str());
    };
    const httplib::Server::Handler withoutBody = [respond](const httplib::Request& req, httplib::Response& res) {
        respond(req, std::string(), res);
    };
    // The body is read here rather than by the library: a request without
    // Content-Length or chunked encoding has no body (the library would wait
    // for the connection to close, as "curl -X POST" sends it), and chunked
    // bodies must stay within the cap too.
    const httplib::Server::HandlerWithContentReader withBody =
        [respond](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
            std::string body;
            const bool chunked = req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
            if (req.has_header("Content-Length") || chunked) {
                bool tooLarge = false;
                const bool read = reader([&](const char* data, std::size_t length) {
                    if (body.size() + length > kMCPMaxBodyBytes) {
                        tooLarge = true;
                        return false;
                    }
                    body.append(data, length);
                    return true;
                });
                if (!read) {
                    tooLarge = tooLarge || res.status == 413;
                    res.status = tooLarge ? 413 : 400;
                    res.set_content(mcpErrorReply(errorTextOfStatus(res.status)), kMCPContentType);
                    res.set_header("Connection", "close");
                    return;
                }
            }
            respond(req, body, res);
        };
    svr.Get(".*", withoutBody);
    svr.Post(".*", withBody);
    svr.Put(".*", withBody);
    svr.Patch(".*", withBody);
    svr.Delete(".*", withBody);

    // Replies the server writes itself (malformed request, body too large) get a JSON body too.
    svr.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            res.set_content(mcpErrorReply(errorTextOfStatus(res.status)), kMCPContentType);
            return httplib::Server::HandlerResponse::Handled;
        }));

    int port = FPort;
    if (FPort == 0) {
        port = svr.bind_to_any_port("127.0.0.1");
        if (port <= 0) throw std::runtime_error("cannot listen on 127.0.0.1");
    } else if (!svr.bind_to_port("127.0.0.1", FPort)) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(FPort));
    }
    FPort = port;
    TImpl* p = impl.get();
    impl->Listener = std::thread([p] {
        p->Server.listen_after_bind();
        p->ListenEnded = true;
    });
    // stop() only takes effect once the listener runs.
    while (!svr.is_running() && !impl->ListenEnded) std::this_thread::yield();
    FServer = std::move(impl);
}

void TKVMCPServer::Stop() {
    if (!FServer) return;
    FServer->Server.stop();
    if (FServer->Listener.joinable()) FServer->Listener.join();
    FServer.reset();
}
