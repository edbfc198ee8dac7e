// The HTTP interface's request reader fed the bytes as they come off the
// wire: one or more requests back to back, read as the server reads them
// (the whole input at once, then byte by byte, then in pieces of a size the
// input's first byte picks). Each way must tell the same requests, the same
// refusal at the same place and never a body beyond the cap; each head or
// refusal becomes a reply head that must be one.
#include "FuzzReaders.h"

#include "controlapi/uKVMCPHttp.h"

#include <string_view>

namespace {

// Small, so that short inputs reach the body cap too.
constexpr std::size_t kFuzzBodyCap = 4096;

// What the reader made of the bytes, in a form two readings can be compared by.
std::string readAll(std::string_view input, std::size_t piece) {
    TKVMCPRequestReader reader(kFuzzBodyCap);
    std::string buffer;
    std::string outcome;
    std::size_t at = 0;
    while (true) {
        const TKVMCPRequestReader::TStep step = reader.advance(buffer);
        switch (step) {
        case TKVMCPRequestReader::TStep::NeedMore:
            if (at >= input.size()) return outcome + "[unfinished]";
            buffer.append(input.substr(at, piece));
            at += piece;
            break;
        case TKVMCPRequestReader::TStep::Head: {
            if (reader.bodyBytesAnnounced() > kFuzzBodyCap) fuzzFault("httpwire", "a body beyond the cap was let in");
            const std::string head = mcpReplyHead(200, "application/json", 0, reader.request().wantsKeepAlive(), 5);
            if (head.find("\r\n\r\n") != head.size() - 4) fuzzFault("httpwire", "a reply head ends early");
            break;
        }
        case TKVMCPRequestReader::TStep::Complete: {
            const TKVMCPHttpRequest r = reader.takeRequest();
            if (r.Body.size() > kFuzzBodyCap) fuzzFault("httpwire", "a body beyond the cap was read");
            outcome += "[" + r.Method + " " + r.Path + " " + std::to_string(r.Body.size()) + " " +
                       std::to_string(std::hash<std::string>()(r.Body)) + (r.wantsKeepAlive() ? " keep" : " close") +
                       "]";
            break;
        }
        case TKVMCPRequestReader::TStep::Failed: {
            const int status = reader.failureStatus();
            if (status != 400 && status != 413 && status != 414 && status != 431 && status != 505)
                fuzzFault("httpwire", "refused with status " + std::to_string(status));
            const std::string reason = mcpReasonPhrase(status);
            if (reason == "Bad Request" && status != 400) fuzzFault("httpwire", "no reason phrase of its own");
            return outcome + "[" + std::to_string(status) + "]";
        }
        }
    }
}

} // namespace

void fuzzHttpWire(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string whole = readAll(input, input.size() + 1);
    const std::string bytes = readAll(input, 1);
    const std::size_t piece = size > 0 ? 2 + static_cast<std::size_t>(data[0] % 61) : 2;
    const std::string pieces = readAll(input, piece);
    // A refusal may come earlier when fewer bytes are in (a head not yet too
    // large but already too long a line is the same refusal either way), so
    // the readings must agree exactly.
    if (whole != bytes) fuzzFault("httpwire", "whole and byte by byte differ: " + whole + " / " + bytes);
    if (whole != pieces) fuzzFault("httpwire", "whole and in pieces differ: " + whole + " / " + pieces);
}
