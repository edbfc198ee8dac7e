/*
 * Parses HTTP/1.x requests out of a byte buffer that the caller keeps filling, builds the heads of
 * replies and keeps a few large reply buffers for reuse. The reader is a state machine: advance()
 * eats bytes from the front of the input, reports Head once the headers are checked, then collects
 * a body by length or in chunks and reports Complete. takeRequest() then hands the request over
 * and resets the reader, while bytes of a following request stay in the input. A failure sticks,
 * with its status code, until that reset. The kept buffers are apart from the reader and shared
 * under one mutex.
 */
#include "controlapi/uKVMCPHttp.h"

#include <algorithm>
#include <mutex>

namespace {

// Only A to Z change; the result does not depend on the locale, and bytes above 0x7F pass through
// as they are.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The comma-separated elements of a header value, trimmed.
std::vector<std::string_view> listElements(std::string_view value) {
    // The elements are views into the caller's text and must not outlive it. Empty elements are
    // dropped: "a, ,b" gives "a" and "b", and an empty value gives an empty list.
    std::vector<std::string_view> out;
    while (true) {
        const std::size_t comma = value.find(',');
        const std::string_view e = trimmed(value.substr(0, comma));
        if (!e.empty()) out.push_back(e);
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return out;
}

// Letters, digits and the listed marks only, so a space, a colon, a control byte or a byte above
// 0x7F is refused in methods and header names.
bool isTokenChar(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A method is any token; the handler decides what it serves (its routes
// compare methods ignoring letter case).
constexpr std::size_t kMaxMethodBytes = 32;

// Returns -1 for anything that is no hex digit, so callers must test the sign before they use the
// value.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Where the head (request line and headers) ends: the index just past its
// empty line, or npos when it is not all in yet. aScanFrom keeps the place
// between calls.
std::size_t findHeadEnd(const std::string& in, std::size_t& scanFrom) {
    // Both bare LF and CRLF line ends count. For "GET / HTTP/1.1\r\n\r\n" the first LF is at 15,
    // CR and LF follow at 16 and 17, and the result is 18.
    std::size_t i = in.find('\n', scanFrom);
    while (i != std::string::npos) {
        if (i + 1 >= in.size()) {
            // The bytes after this LF decide whether the head ends here, so the next call must
            // start at the LF again and not behind it.
            scanFrom = i;
            return std::string::npos;
        }
        if (in[i + 1] == '\n') return i + 2;
        if (in[i + 1] == '\r') {
            if (i + 2 >= in.size()) {
                scanFrom = i;
                return std::string::npos;
            }
            if (in[i + 2] == '\n') return i + 3;
        }
        i = in.find('\n', i + 1);
    }
    // No LF is left unchecked, so the next call looks at new bytes only and a head arriving in
    // small pieces is not searched from its start each time.
    scanFrom = in.size();
    return std::string::npos;
}

// Chunk-size lines and trailers are short; a longer one is no honest request.
constexpr std::size_t kMaxChunkLineBytes = 1024;
// Holds for a single trailer line and also for the sum of them all.
constexpr std::size_t kMaxTrailerBytes = 8192;

} // namespace

// ---- The request ------------------------------------------------------------------

const std::string* TKVMCPHttpRequest::header(std::string_view aName) const {
    // The first match wins when a name is repeated. The pointer leads into Headers and is good
    // only while that list stays unchanged.
    for (const auto& [name, value] : Headers)
        if (equalsIgnoringCase(name, aName)) return &value;
    return nullptr;
}

// Counts header lines, not the comma-separated elements inside them; parseHead uses it to refuse a
// second Host.
int TKVMCPHttpRequest::headerCount(std::string_view aName) const {
    return static_cast<int>(std::count_if(Headers.begin(), Headers.end(),
                                          [&](const auto& h) { return equalsIgnoringCase(h.first, aName); }));
}

bool TKVMCPHttpRequest::wantsKeepAlive() const {
    // All Connection lines are read before deciding, since "close" beats "keep-alive" wherever it
    // stands. Without either word, HTTP/1.1 stays open and HTTP/1.0 closes.
    bool close = false, keep = false;
    for (const auto& [name, value] : Headers) {
        if (!equalsIgnoringCase(name, "Connection")) continue;
        for (std::string_view e : listElements(value)) {
            close = close || equalsIgnoringCase(e, "close");
            keep = keep || equalsIgnoringCase(e, "keep-alive");
        }
    }
    if (close) return false;
    return MinorVersion >= 1 || keep;
}

bool TKVMCPHttpRequest::methodIs(std::string_view aMethod) const { return equalsIgnoringCase(Method, aMethod); }

bool TKVMCPHttpRequest::expectsContinue() const {
    const std::string* e = header("Expect");
    return e && equalsIgnoringCase(trimmed(*e), "100-continue");
}

// ---- The reader -------------------------------------------------------------------

TKVMCPRequestReader::TStep TKVMCPRequestReader::fail(int aStatus) {
    // The phase stays Failed, so each later advance() returns Failed without touching the input,
    // until takeRequest() resets the reader.
    FFailure = aStatus;
    FPhase = TPhase::Failed;
    return TStep::Failed;
}

// Takes one line off the front of the input and returns it without its line end. Nothing is
// removed when it returns nullopt: aTooLong then tells a line beyond the limit from one that has
// not fully arrived. The limit counts the bytes before the LF, a CR included.
std::optional<std::string> TKVMCPRequestReader::takeLine(std::string& aInput, std::size_t aLimit, bool& aTooLong) {
    aTooLong = false;
    const std::size_t lf = aInput.find('\n');
    if (lf == std::string::npos) {
        aTooLong = aInput.size() > aLimit;
        return std::nullopt;
    }
    if (lf > aLimit) {
        aTooLong = true;
        return std::nullopt;
    }
    std::string line = aInput.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    aInput.erase(0, lf + 1);
    return line;
}

// Expects a head that findHeadEnd has found complete, so there is an LF after the request line.
// Fills FRequest, chooses the phase that reads the body and returns Head, or fails with the status
// to answer.
TKVMCPRequestReader::TStep TKVMCPRequestReader::parseHead(std::string_view aHead) {
    // The request line.
    std::size_t lf = aHead.find('\n');
    std::string_view line = aHead.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMCPMaxRequestLineBytes) return fail(414);
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // Exactly two spaces are accepted: a missing one or a third makes it unclear where the target
    // ends.
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) return fail(400);
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (method.empty() || method.size() > kMaxMethodBytes || !std::all_of(method.begin(), method.end(), isTokenChar))
        return fail(400);
    if (target.empty()) return fail(400);
    for (char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return fail(400);
    // The version must have the form "HTTP/d.d", eight characters, with the major digit at index 5
    // and the minor at 7. A wrong form gives 400, a well-formed version with another major number
    // gives 505.
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !digit(version[5]) || version[6] != '.' ||
        !digit(version[7]))
        return fail(400);
    if (version[5] != '1') return fail(505);
    FRequest.Method.assign(method);
    FRequest.Target.assign(target);
    // The query is cut off before decoding, so an encoded question mark (%3F) in the path stays
    // part of the path. Target keeps the undecoded text.
    FRequest.Path = mcpDecodePercent(target.substr(0, target.find('?')));
    FRequest.MinorVersion = version[7] - '0';

    // The header lines, up to the empty line that ends the head.
    std::string_view rest = aHead.substr(lf + 1);
    while (!rest.empty()) {
        lf = rest.find('\n');
        std::string_view h = rest.substr(0, lf);
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        if (!h.empty() && h.back() == '\r') h.remove_suffix(1);
        if (h.empty()) break;
        // A continued (folded) line is obsolete and a known smuggling trick.
        if (h.front() == ' ' || h.front() == '\t') return fail(400);
        const std::size_t colon = h.find(':');
        if (colon == std::string_view::npos || colon == 0) return fail(400);
        const std::string_view name = h.substr(0, colon);
        // This also refuses a space between name and colon, as in "Host : x", because a space is
        // no token character.
        if (!std::all_of(name.begin(), name.end(), isTokenChar)) return fail(400);
        if (FRequest.Headers.size() >= kMCPMaxHeaderCount) return fail(431);
        FRequest.Headers.emplace_back(std::string(name), std::string(trimmed(h.substr(colon + 1))));
    }

    // How the body comes: in chunks, by length, or not at all.
    bool chunked = false;
    bool hasTransferEncoding = false;
    for (const auto& [name, value] : FRequest.Headers) {
        if (!equalsIgnoringCase(name, "Transfer-Encoding")) continue;
        hasTransferEncoding = true;
        for (std::string_view e : listElements(value)) {
            // Only chunked is read; a body in any other coding cannot be taken apart.
            if (!equalsIgnoringCase(e, "chunked") || chunked) return fail(400);
            chunked = true;
        }
    }
    // A Transfer-Encoding header whose value holds no element ends up here; without this check the
    // request would be taken as one without a body.
    if (hasTransferEncoding && !chunked) return fail(400);
    std::optional<std::size_t> length;
    for (const auto& [name, value] : FRequest.Headers) {
        if (!equalsIgnoringCase(name, "Content-Length")) continue;
        // Digits only: no sign, no list, no second value that differs.
        if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return fail(400);
        std::size_t n = 0;
        bool tooLarge = false;
        for (char c : value) {
            n = n * 10 + static_cast<std::size_t>(c - '0');
            // Stopping at the first value beyond the limit keeps a long row of digits from running
            // on until n overflows.
            if (n > FMaxBody) tooLarge = true;
            if (tooLarge) break;
        }
        // Repeated equal lengths are accepted. A too large value must differ from an earlier one,
        // which passed the limit, so that pair is a contradiction (400) and not just a large body
        // (413).
        if (length && (tooLarge || *length != n)) return fail(400);
        if (tooLarge) return fail(413);
        length = n;
    }
    // Both ways at once would let two readers of the same bytes disagree where the request ends.
    if (chunked && length) return fail(400);
    if (FRequest.headerCount("Host") > 1) return fail(400);

    if (chunked) {
        // FRemaining is not set here; each chunk-size line sets it for its own chunk.
        FPhase = TPhase::ChunkSize;
    } else if (length && *length > 0) {
        FPhase = TPhase::FixedBody;
        FRemaining = *length;
    } else {
        FPhase = TPhase::HeadDone;
        FRemaining = 0;
    }
    return TStep::Head;
}

// Moves what has arrived, at most FRemaining bytes, from the input to the body and returns true
// once nothing is missing. Bytes beyond that stay in the input for the next phase or request.
// Serves both a fixed body and the data of a chunk.
bool TKVMCPRequestReader::takeBody(std::string& aInput) {
    // The whole length at once (the server has let it in by now), not in doublings.
    if (FPhase == TPhase::FixedBody && FRequest.Body.empty()) FRequest.Body.reserve(FRemaining);
    const std::size_t take = std::min(FRemaining, aInput.size());
    FRequest.Body.append(aInput, 0, take);
    aInput.erase(0, take);
    FRemaining -= take;
    return FRemaining == 0;
}

TKVMCPRequestReader::TStep TKVMCPRequestReader::advance(std::string& aInput) {
    // A break leaves only the switch, so the next phase runs at once on the input already here.
    // The loop ends by a return: when bytes are missing, or when there is a head, a complete
    // request or a failure to report.
    while (true) {
        switch (FPhase) {
        case TPhase::Start: {
            // Empty lines before a request line are allowed.
            std::size_t skip = 0;
            while (skip < aInput.size() && (aInput[skip] == '\r' || aInput[skip] == '\n')) ++skip;
            aInput.erase(0, skip);
            if (aInput.empty()) return TStep::NeedMore;
            FPhase = TPhase::Head;
            FScanFrom = 0;
            FLineEnded = false;
            break;
        }
        case TPhase::Head: {
            // The method is kept as soon as its space arrives, so it is known even if the head
            // later proves too long. It is unchecked at this point; parseHead tests its characters
            // and sets it again.
            if (FRequest.Method.empty()) {
                const std::size_t space = aInput.find(' ');
                if (space != std::string::npos && space <= kMaxMethodBytes) FRequest.Method = aInput.substr(0, space);
            }
            // A request line too long is that, however long the head around it.
            if (!FLineEnded) {
                // Tested before the size of the whole head, so an overlong request line gives 414
                // and not 431. Once its end has been seen, FLineEnded spares later calls the
                // search.
                const std::size_t firstLf = aInput.find('\n');
                FLineEnded = firstLf != std::string::npos;
                std::size_t lineLength = FLineEnded ? firstLf : aInput.size();
                if (lineLength > 0 && aInput[lineLength - 1] == '\r') --lineLength;
                if (lineLength > kMCPMaxRequestLineBytes) return fail(414);
            }
            const std::size_t end = findHeadEnd(aInput, FScanFrom);
            if (end == std::string::npos) {
                if (aInput.size() > kMCPMaxHeaderBytes) return fail(431);
                return TStep::NeedMore;
            }
            if (end > kMCPMaxHeaderBytes) return fail(431);
            const TStep step = parseHead(std::string_view(aInput).substr(0, end));
            aInput.erase(0, end);
            if (step == TStep::Failed) return step;
            // Head is reported before any of the body is read; the body
            // phase set by parseHead runs on the next call.
            if (FPhase == TPhase::HeadDone) FPhase = TPhase::Done;
            return TStep::Head;
        }
        case TPhase::HeadDone:
        case TPhase::Done:
            // Complete is returned on every call until takeRequest(), and the input is left alone
            // meanwhile.
            FPhase = TPhase::Done;
            return TStep::Complete;
        case TPhase::FixedBody: {
            if (!takeBody(aInput)) return TStep::NeedMore;
            FPhase = TPhase::Done;
            break;
        }
        // The body "5\r\nhello\r\n0\r\n\r\n" goes through here with size 5, ChunkData takes
        // "hello", ChunkEnd the line end, then size 0 leads to Trailer, whose empty line ends the
        // request.
        case TPhase::ChunkSize: {
            bool tooLong = false;
            const std::optional<std::string> line = takeLine(aInput, kMaxChunkLineBytes, tooLong);
            if (tooLong) return fail(400);
            if (!line) return TStep::NeedMore;
            // Anything from a semicolon on is an extension and is ignored: "1a;x=y" is a chunk of
            // 26 bytes.
            std::string_view digits = trimmed(std::string_view(*line).substr(0, line->find(';')));
            if (digits.empty()) return fail(400);
            std::size_t size = 0;
            for (char c : digits) {
                const int d = hexDigit(c);
                if (d < 0) return fail(400);
                // Tested before multiplying, so size cannot overflow. With a limit of 1000 the
                // shift gives 62: "3E8" passes through 3 and 62 to 1000, while a fourth digit
                // would be refused.
                if (size > (FMaxBody >> 4)) return fail(413);
                size = size * 16 + static_cast<std::size_t>(d);
            }
            // The limit holds for all chunks together. The subtraction cannot wrap, because every
            // earlier chunk passed this same test before it was added to the body.
            if (size > FMaxBody - FRequest.Body.size()) return fail(413);
            if (size == 0) {
                FPhase = TPhase::Trailer;
                FTrailerBytes = 0;
            } else {
                FPhase = TPhase::ChunkData;
                FRemaining = size;
            }
            break;
        }
        case TPhase::ChunkData: {
            if (!takeBody(aInput)) return TStep::NeedMore;
            FPhase = TPhase::ChunkEnd;
            break;
        }
        case TPhase::ChunkEnd: {
            bool tooLong = false;
            // Only an empty line may follow the data; other bytes mean that the chunk was not as
            // long as its size line said.
            const std::optional<std::string> line = takeLine(aInput, 2, tooLong);
            if (tooLong || (line && !line->empty())) return fail(400);
            if (!line) return TStep::NeedMore;
            FPhase = TPhase::ChunkSize;
            break;
        }
        case TPhase::Trailer: {
            bool tooLong = false;
            const std::optional<std::string> line = takeLine(aInput, kMaxTrailerBytes, tooLong);
            if (tooLong) return fail(431);
            if (!line) return TStep::NeedMore;
            // The 2 stands for the line end, so even empty or very short lines count towards the
            // limit.
            FTrailerBytes += line->size() + 2;
            if (FTrailerBytes > kMaxTrailerBytes) return fail(431);
            // Trailer fields are read past and dropped.
            if (line->empty()) FPhase = TPhase::Done;
            break;
        }
        case TPhase::Failed:
            return TStep::Failed;
        }
    }
}

TKVMCPHttpRequest TKVMCPRequestReader::takeRequest() {
    // Meant to be called after Complete. FLineEnded and FTrailerBytes need no reset here, since
    // advance() sets them anew when it enters the head and the trailer.
    TKVMCPHttpRequest out = std::move(FRequest);
    FRequest = TKVMCPHttpRequest();
    FPhase = TPhase::Start;
    FRemaining = 0;
    FScanFrom = 0;
    return out;
}

// ---- Texts ------------------------------------------------------------------------

std::string mcpDecodePercent(std::string_view aText) {
    std::string out;
    out.reserve(aText.size());
    for (std::size_t i = 0; i < aText.size(); ++i) {
        // A percent sign without two hex digits behind it is copied as it stands: "%41%4" becomes
        // "A%4". A plus sign is not turned into a space.
        if (aText[i] == '%' && i + 2 < aText.size() && hexDigit(aText[i + 1]) >= 0 && hexDigit(aText[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(aText[i + 1]) * 16 + hexDigit(aText[i + 2]));
            i += 2;
        } else {
            out += aText[i];
        }
    }
    return out;
}

const char* mcpReasonPhrase(int aStatus) {
    switch (aStatus) {
        case 100: return "Continue";
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 414: return "URI Too Long";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        // Codes not listed get the phrase of their class, so 418 reads "Bad Request" and 502
        // "Internal Server Error".
        default: return aStatus < 400 ? "OK" : aStatus < 500 ? "Bad Request" : "Internal Server Error";
    }
}

std::string mcpReplyHead(int aStatus, std::string_view aContentType, std::size_t aBodyLength, bool aKeepAlive,
                         int aIdleSeconds, std::string_view aExtraHeaders) {
    std::string head = "HTTP/1.1 " + std::to_string(aStatus) + ' ' + mcpReasonPhrase(aStatus) + "\r\n";
    // An interim reply such as 100 is the status line and an empty line only; the real reply
    // follows it on the same connection.
    if (aStatus < 200) return head + "\r\n";
    // These two statuses carry no body, so no type or length is announced and aBodyLength is
    // ignored.
    if (aStatus != 204 && aStatus != 304) {
        head += "Content-Type: ";
        head.append(aContentType);
        head += "\r\nContent-Length: " + std::to_string(aBodyLength) + "\r\n";
    }
    // Added as given, so each extra header must bring its own "\r\n", or it would run into the
    // Connection line.
    head.append(aExtraHeaders);
    if (aKeepAlive) {
        head += "Connection: keep-alive\r\nKeep-Alive: timeout=" + std::to_string(aIdleSeconds) + "\r\n";
    } else {
        head += "Connection: close\r\n";
    }
    head += "\r\n";
    return head;
}

// ---- The kept room of a large reply --------------------------------------------------------

namespace {

// Guards spareReplyRooms, which any of the three functions below may use from different threads.
std::mutex spareReplyMutex;
std::vector<std::string> spareReplyRooms;  // each of kMCPSpareReplyMinBytes … kMCPSpareReplyMaxBytes

} // namespace

// Hands out the smallest kept buffer that is large enough, leaving larger ones for larger replies:
// of 4, 8 and 16 MB, a request for 6 MB takes the 8. If none fits, the result is an ordinary empty
// string and the caller's writing allocates.
std::string takeSpareReplyRoom(std::size_t aBytes) {
    std::string room;
    {
        std::lock_guard<std::mutex> lock(spareReplyMutex);
        auto best = spareReplyRooms.end();
        for (auto it = spareReplyRooms.begin(); it != spareReplyRooms.end(); ++it)
            if (it->capacity() >= aBytes && (best == spareReplyRooms.end() || it->capacity() < best->capacity()))
                best = it;
        if (best != spareReplyRooms.end()) {
            // Swapping moves the memory without copying, and erasing the entry makes the caller
            // its sole owner.
            room.swap(*best);
            spareReplyRooms.erase(best);
        }
    }
    // Drops the text of the earlier reply while the string keeps its capacity, which is the point
    // of the reuse.
    room.clear();
    return room;
}

// Takes over the string's memory only if it is worth keeping; when it is refused, aBody is left
// unchanged with the caller.
void keepSpareReplyRoom(std::string&& aBody) {
    const std::size_t room = aBody.capacity();
    if (room < kMCPSpareReplyMinBytes || room > kMCPSpareReplyMaxBytes) return;
    std::string gone;  // the smallest room, freed outside the lock
    {
        std::lock_guard<std::mutex> lock(spareReplyMutex);
        if (spareReplyRooms.size() < kMCPSpareReplyRooms) {
            spareReplyRooms.push_back(std::move(aBody));
            return;
        }
        auto smallest = std::min_element(spareReplyRooms.begin(), spareReplyRooms.end(),
                                         [](const std::string& a, const std::string& b) {
                                             return a.capacity() < b.capacity();
                                         });
        // When all places are taken, a buffer must be larger than the smallest kept one to replace
        // it, so the kept set only moves towards larger rooms.
        if (room <= smallest->capacity()) return;
        gone.swap(*smallest);
        // The entry is empty after the swap above, so aBody comes back empty and the new buffer
        // takes its place.
        smallest->swap(aBody);
    }
}

std::size_t spareReplyRoomBytes() {
    std::lock_guard<std::mutex> lock(spareReplyMutex);
    std::size_t bytes = 0;
    // Adds up capacities, since the memory held matters here and not the length of the old text in
    // it.
    for (const std::string& r : spareReplyRooms) bytes += r.capacity();
    return bytes;
}
