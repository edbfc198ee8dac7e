// HTTP/1.1 on the wire for the control interface's server: a request reader
// that takes bytes as they arrive (request line, headers, a body by length or
// in chunks) and says when the head is in and when the request is whole, and
// the text of a reply. Pure: no sockets, no threads, so the server's front
// can read many connections from one thread and tests can feed it any bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The rooms of the largest reply bodies sent last, kept for the next replies
// of megabytes (shape lists, crossing lists): written into pages already in
// memory rather than fresh ones, which the system would first fault in and
// clear (on some machines that costs more than writing the text). Up to
// kMCPSpareReplyRooms rooms of kMCPSpareReplyMinBytes to
// kMCPSpareReplyMaxBytes each are kept, the largest; several, because a list
// is made while the one before may still be on its way to a slow client. Any thread.
inline constexpr std::size_t kMCPSpareReplyMinBytes = 1u << 20;
inline constexpr std::size_t kMCPSpareReplyMaxBytes = 64u << 20;
inline constexpr std::size_t kMCPSpareReplyRooms = 3;
// An empty string with room for at least aBytes: the smallest kept room
// that has it (no longer kept then), else a new empty string.
std::string takeSpareReplyRoom(std::size_t aBytes);
// A reply body done with: its room is kept when it is within the bounds and
// among the largest kept; the text itself is let go.
void keepSpareReplyRoom(std::string&& aBody);
// The bytes of the rooms kept (0: none).
std::size_t spareReplyRoomBytes();

// Limits of one request's head; the body's cap is the server's.
inline constexpr std::size_t kMCPMaxRequestLineBytes = 8192;
inline constexpr std::size_t kMCPMaxHeaderBytes = 64 * 1024;
inline constexpr std::size_t kMCPMaxHeaderCount = 100;

struct TKVMCPHttpRequest {
    std::string Method;   // as sent
    std::string Target;   // the request target as sent
    std::string Path;     // the target without its query, percent escapes decoded
    int MinorVersion = 1; // HTTP/1.<minor>
    std::vector<std::pair<std::string, std::string>> Headers;  // in order, values trimmed
    std::string Body;

    // The first header of that name (any letter case), or none.
    const std::string* header(std::string_view aName) const;
    int headerCount(std::string_view aName) const;
    // The client wants the connection kept after the reply (HTTP/1.1 unless
    // "Connection: close"; HTTP/1.0 only with "Connection: keep-alive").
    bool wantsKeepAlive() const;
    // The method is aMethod, ignoring letter case.
    bool methodIs(std::string_view aMethod) const;
    // "Expect: 100-continue": the client waits for a go-ahead before the body.
    bool expectsContinue() const;
};

class TKVMCPRequestReader {
public:
    enum class TStep {
        NeedMore,  // everything given was used; the request is not whole yet
        Head,      // request line and headers are in; the body (if any) follows
        Complete,  // the request is whole: take it with takeRequest()
        Failed,    // the bytes are no acceptable request: answer failureStatus()
    };

    explicit TKVMCPRequestReader(std::size_t aMaxBodyBytes) : FMaxBody(aMaxBodyBytes) {}

    // Reads from the front of aInput, removing the bytes it used; bytes after a
    // whole request stay for the next one (pipelining). Returns Head once per
    // request, before reading its body, so the caller can refuse it early;
    // call again to go on.
    TStep advance(std::string& aInput);

    // Valid from Head on; its method already once the request line's first
    // word is in (so that even a refusal of the rest answers a HEAD without a body).
    const TKVMCPHttpRequest& request() const { return FRequest; }
    // After Complete: the request, and the reader is ready for the next.
    TKVMCPHttpRequest takeRequest();
    // After Failed: 400, 413, 414, 431 or 505.
    int failureStatus() const { return FFailure; }
    // Some byte of the current request has been read (idle otherwise).
    bool started() const { return FPhase != TPhase::Start; }
    // The body has bytes still to come (after Head).
    bool bodyPending() const { return FPhase == TPhase::FixedBody || FPhase == TPhase::ChunkSize ||
                                      FPhase == TPhase::ChunkData || FPhase == TPhase::ChunkEnd ||
                                      FPhase == TPhase::Trailer; }
    // The body's bytes read so far and announced to come: its Content-Length,
    // or in chunks what came plus the rest of the current chunk.
    std::size_t bodyBytesAnnounced() const { return FRequest.Body.size() + FRemaining; }

private:
    enum class TPhase { Start, Head, HeadDone, FixedBody, ChunkSize, ChunkData, ChunkEnd, Trailer, Done, Failed };

    TStep fail(int aStatus);
    // Moves what the input holds of the body (or of the current chunk) into
    // the request; true once all of it has come.
    bool takeBody(std::string& aInput);
    TStep parseHead(std::string_view aHead);
    // One line ending in LF (CR before it dropped) from the front of aInput, or none yet.
    std::optional<std::string> takeLine(std::string& aInput, std::size_t aLimit, bool& aTooLong);

    std::size_t FMaxBody;
    TPhase FPhase = TPhase::Start;
    TKVMCPHttpRequest FRequest;
    std::size_t FScanFrom = 0;      // where the search for the head's end goes on
    bool FLineEnded = false;        // the request line's end is in (and its length was checked)
    std::size_t FRemaining = 0;     // bytes of the body or of the current chunk still to read
    std::size_t FTrailerBytes = 0;
    int FFailure = 0;
};

// Percent escapes decoded ("%41" to "A"); a "%" without two hexadecimal digits stays as it is.
std::string mcpDecodePercent(std::string_view aText);
// The reason phrase of a status code.
const char* mcpReasonPhrase(int aStatus);

// The head of a reply: status line, content type and length (not for 1xx,
// 204 and 304), "Connection", and with a kept connection how long it may
// stay idle. aBodyLength is the length of the body that follows (also for
// a reply to HEAD, which sends no body).
// aExtraHeaders are whole header lines (each ending in CR LF), e.g. "Allow: GET\r\n".
std::string mcpReplyHead(int aStatus, std::string_view aContentType, std::size_t aBodyLength, bool aKeepAlive,
                         int aIdleSeconds, std::string_view aExtraHeaders = {});
