// The request reader of the control interface's server, fed bytes directly:
// whole requests however the bytes are split, bodies by length and in
// chunks, requests sent back to back, and the malformed heads and bodies it
// refuses (with the status the server answers).
#include "controlapi/uKVMCPHttp.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

constexpr std::size_t kCap = 1000;  // a small body cap keeps the over-the-cap rows short

// The defaults describe a request that never finished: if the text runs out first, the outcome
// stays at NeedMore with status 0 and an empty request. Status is set only on failure, so a
// non-zero value means that the reader refused the input.
struct Outcome {
    TKVMCPRequestReader::TStep Step = TKVMCPRequestReader::TStep::NeedMore;
    TKVMCPHttpRequest Request;
    int Status = 0;
    std::string Left;  // bytes after the request
};

// Feeds the text in pieces of aPiece bytes (0: all at once) until the reader
// completes or fails.
Outcome readRequest(const std::string& text, std::size_t aPiece = 0, std::size_t cap = kCap) {
    // The reader and the input buffer both live across the pieces. What advance leaves in the
    // buffer stays there, and the next piece is appended behind it, much as a server would do with
    // bytes from a socket.
    TKVMCPRequestReader reader(cap);
    Outcome o;
    std::string input;
    std::size_t fed = 0;
    while (true) {
        if (fed < text.size()) {
            // With aPiece 0 the first round appends everything, as fed is still 0, and later
            // rounds add nothing. Otherwise min cuts the last piece to what is left: 10 bytes in
            // pieces of 7 go in as 7 and then 3.
            const std::size_t n = aPiece == 0 ? text.size() : std::min(aPiece, text.size() - fed);
            input.append(text, fed, n);
            fed += n;
        }
        TKVMCPRequestReader::TStep step;
        // Head is a stop on the way and not a call for more bytes, so advance is called again with
        // the same buffer. Without this loop a request given all at once would reach the check at
        // the end of the round after its head and be returned as NeedMore.
        do {
            step = reader.advance(input);
        } while (step == TKVMCPRequestReader::TStep::Head);
        if (step == TKVMCPRequestReader::TStep::Complete) {
            o.Step = step;
            o.Request = reader.takeRequest();
            o.Left = input;
            return o;
        }
        if (step == TKVMCPRequestReader::TStep::Failed) {
            o.Step = step;
            o.Status = reader.failureStatus();
            return o;
        }
        // This is what ends the loop for a text that stops in the middle of a request. Left stays
        // empty here even if the buffer still holds bytes.
        if (fed >= text.size()) return o;  // NeedMore with nothing left to give
    }
}

// The line carries its own line end, so that further header lines or the closing empty line can
// follow directly. Uses wrap it in std::string because two character pointers cannot be joined
// with +.
const char* kHost = "Host: 127.0.0.1:7777\r\n";

} // namespace

TEST(McpHttpReader, AWholeRequestReadsTheSameHoweverTheBytesArrive) {
    // The accented letter takes two bytes in UTF-8, so the body is 45 bytes long but 44
    // characters. Content-Length and the chunk sizes count bytes, as body.size() does.
    const std::string body = "{\"x1\":0,\"y1\":0,\"x2\":10,\"y2\":5,\"name\":\"caf\xC3\xA9\"}";
    const std::string fixed = "POST /shapes/line?trace=1 HTTP/1.1\r\n" + std::string(kHost) +
                              "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
    // Chunk sizes are written in hexadecimal. The 45 bytes are split into 5, 26 and 14, so the
    // size lines read 5, 1a and e; the 31 used for the last chunk is 5 + 26.
    const auto hex = [](std::size_t n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%zx", n);
        return std::string(buf);
    };
    // The same body in three chunks, the first with an extension, and a trailer field.
    const std::string chunked = "POST /shapes/line?trace=1 HTTP/1.1\r\n" + std::string(kHost) +
                                "Transfer-Encoding: chunked\r\n\r\n"
                                "5;note=first\r\n" + body.substr(0, 5) + "\r\n" +
                                hex(26) + "\r\n" + body.substr(5, 26) + "\r\n" +
                                hex(body.size() - 31) + "\r\n" + body.substr(31) + "\r\n" +
                                "0\r\nX-Trailer: dropped\r\n\r\n";
    for (const std::string& text : {fixed, chunked}) {
        // A piece of 1 byte splits the text at every possible place, also between a carriage
        // return and its line feed and inside a chunk size. Pieces of 7 and 64 let the cuts fall
        // in the middle of lines while still giving several bytes at once.
        for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(64)}) {
            const Outcome o = readRequest(text, piece);
            ASSERT_EQ(o.Step, TKVMCPRequestReader::TStep::Complete) << "piece " << piece;
            EXPECT_EQ(o.Request.Method, "POST");
            EXPECT_EQ(o.Request.Target, "/shapes/line?trace=1");
            EXPECT_EQ(o.Request.Path, "/shapes/line");
            EXPECT_EQ(o.Request.Body, body) << "piece " << piece;
            // header gives a pointer that is null when the field is absent, so this must be an
            // ASSERT before the next line dereferences it. The two spellings, neither as sent,
            // show that names are matched ignoring letter case.
            ASSERT_NE(o.Request.header("host"), nullptr);
            EXPECT_EQ(*o.Request.header("HOST"), "127.0.0.1:7777");
            EXPECT_TRUE(o.Request.wantsKeepAlive());
            // For the chunked text this also shows that the trailer field and the empty line after
            // it were consumed; left behind, they would be taken for the start of the next
            // request.
            EXPECT_TRUE(o.Left.empty());
        }
    }
}

TEST(McpHttpReader, RequestsSentBackToBackAreReadOneAfterTheOther) {
    const std::string a = "GET /doc HTTP/1.1\r\n" + std::string(kHost) + "\r\n";
    const std::string b = "POST /undo HTTP/1.1\r\n" + std::string(kHost) + "Content-Length: 2\r\n\r\n{}";
    // The request has no header fields at all, and its version alone decides that the connection
    // is not kept.
    const std::string c = "\r\nOPTIONS * HTTP/1.0\r\n\r\n";  // an empty line before a request is allowed
    TKVMCPRequestReader reader(kCap);
    std::string input = a + b + c;
    std::vector<TKVMCPHttpRequest> read;
    // One reader serves all three requests, and each round takes one step, either a head or a
    // completion. The head of the last request empties the buffer, so the loop ends with that
    // request begun but not yet taken.
    while (!input.empty()) {
        const auto step = reader.advance(input);
        // These two checks also keep the loop finite: both leave the test at once, where a reader
        // that stopped consuming would otherwise be asked again without end.
        ASSERT_NE(step, TKVMCPRequestReader::TStep::Failed);
        ASSERT_NE(step, TKVMCPRequestReader::TStep::NeedMore);
        if (step == TKVMCPRequestReader::TStep::Complete) read.push_back(reader.takeRequest());
    }
    // The last request has no body: its head and completion come on two calls.
    if (reader.started()) {
        // The buffer is empty here, yet the step must be Complete: with no body to wait for, the
        // reader needs no further bytes.
        ASSERT_EQ(reader.advance(input), TKVMCPRequestReader::TStep::Complete);
        read.push_back(reader.takeRequest());
    }
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].Path, "/doc");
    EXPECT_EQ(read[1].Path, "/undo");
    EXPECT_EQ(read[1].Body, "{}");
    EXPECT_EQ(read[2].Method, "OPTIONS");
    EXPECT_FALSE(read[2].wantsKeepAlive()) << "HTTP/1.0 without keep-alive";
    EXPECT_FALSE(reader.started());
}

TEST(McpHttpReader, TheHeadIsReportedBeforeTheBodyIsRead) {
    TKVMCPRequestReader reader(kCap);
    std::string input = "PUT /shapes/4 HTTP/1.1\r\n" + std::string(kHost) +
                        "Expect: 100-continue\r\nContent-Length: 4\r\n\r\n";
    // A client that sends Expect: 100-continue may hold its body back until it gets an interim
    // reply. The head therefore has to be reported while none of the 4 body bytes have arrived, or
    // both sides would wait.
    ASSERT_EQ(reader.advance(input), TKVMCPRequestReader::TStep::Head);
    EXPECT_TRUE(reader.request().expectsContinue());
    EXPECT_TRUE(reader.bodyPending());
    // The head is reported once only; asked again without new bytes, the reader wants more.
    EXPECT_EQ(reader.advance(input), TKVMCPRequestReader::TStep::NeedMore);
    // The assignment replaces the buffer, so the reader now sees the 4 body bytes alone and must
    // have kept the head and its length itself.
    input = "{}{}";
    ASSERT_EQ(reader.advance(input), TKVMCPRequestReader::TStep::Complete);
    EXPECT_EQ(reader.takeRequest().Body, "{}{}");
}

TEST(McpHttpReader, MalformedRequestsAreRefusedWithTheirStatus) {
    // The target alone is one byte longer than the limit for the whole request line, so the rows
    // using it are over the limit whatever the method and version add.
    const std::string longTarget = "/" + std::string(kMCPMaxRequestLineBytes, 'a');
    std::string manyHeaders;
    // The <= is deliberate: it makes one field more than the allowed count.
    for (std::size_t i = 0; i <= kMCPMaxHeaderCount; ++i) manyHeaders += "X-H" + std::to_string(i) + ": v\r\n";
    // The statuses follow the kind of fault: 400 for malformed text, 413 for a body over the cap,
    // 414 for the request line, 431 for the header fields and 505 for the version. The cap applies
    // to the sum of the chunks: 3E8 is 1000 bytes and just fits kCap, and the following chunk of 1
    // byte makes 1001.
    const struct {
        const char* name;
        std::string text;
        int status;
    } cases[] = {
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400},
        {"length with a sign", "POST / HTTP/1.1\r\nContent-Length: +5\r\n\r\nhello", 400},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
        {"length with trailing text", "POST / HTTP/1.1\r\nContent-Length: 5x\r\n\r\nhello", 400},
        {"empty length", "POST / HTTP/1.1\r\nContent-Length: \r\n\r\n", 400},
        {"length list", "POST / HTTP/1.1\r\nContent-Length: 5, 5\r\n\r\nhello", 400},
        {"two lengths that differ", "POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!", 400},
        {"length and chunks", "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"unknown coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 400},
        {"length over the cap", "POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\n", 413},
        {"length beyond any integer", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999999\r\n\r\n", 413},
        {"chunks over the cap", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3E8\r\n" + std::string(1000, 'x') +
                                    "\r\n1\r\nx\r\n0\r\n\r\n", 413},
        {"chunk size beyond any integer", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n", 413},
        {"chunk size not hexadecimal", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"chunk without its line end", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", 400},
        {"method with a separator", "GE(T / HTTP/1.1\r\n\r\n", 400},
        {"method too long", std::string(33, 'G') + " / HTTP/1.1\r\n\r\n", 400},
        {"no method", " / HTTP/1.1\r\n\r\n", 400},
        {"missing version", "GET /\r\n\r\n", 400},
        {"extra word", "GET / HTTP/1.1 x\r\n\r\n", 400},
        {"not HTTP", "GET / FTP/1.1\r\n\r\n", 400},
        {"other major version", "GET / HTTP/2.0\r\n\r\n", 505},
        {"folded header", "GET / HTTP/1.1\r\nX-A: 1\r\n continued\r\n\r\n", 400},
        {"header without colon", "GET / HTTP/1.1\r\nNoColon\r\n\r\n", 400},
        {"space before colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"two Host headers", "GET / HTTP/1.1\r\nHost: 127.0.0.1:7777\r\nHost: evil:7777\r\n\r\n", 400},
        {"request line too long", "GET " + longTarget + " HTTP/1.1\r\n\r\n", 414},
        {"request line too long, not ended", "GET " + longTarget, 414},
        {"a megabyte's request line in a whole head", "GET /" + std::string(1 << 20, 'm') + " HTTP/1.1\r\n\r\n", 414},
        {"too many headers", "GET / HTTP/1.1\r\n" + manyHeaders + "\r\n", 431},
        {"head too large, not ended", "GET / HTTP/1.1\r\nX-Big: " + std::string(kMCPMaxHeaderBytes, 'b'), 431},
    };
    for (const auto& c : cases) {
        // Several texts stop before the request is whole, such as the rows marked "not ended".
        // They must fail on what has arrived; a reader waiting for the rest would leave the
        // outcome at NeedMore with status 0.
        const Outcome o = readRequest(c.text);
        EXPECT_EQ(o.Step, TKVMCPRequestReader::TStep::Failed) << c.name;
        EXPECT_EQ(o.Status, c.status) << c.name;
        // Byte by byte the verdict is the same.
        const Outcome slow = readRequest(c.text, 1);
        // Comparing the status is enough here, since it stays 0 unless the reader failed.
        EXPECT_EQ(slow.Status, c.status) << c.name << " (byte by byte)";
    }
}

TEST(McpHttpReader, AcceptedVariations) {
    // These rows mark the accepted side of the rules tested above: a repeated length is fine when
    // both values agree, and a body of exactly 1000 bytes passes where 1001 is refused.
    const struct {
        const char* name;
        std::string text;
        std::string body;
    } cases[] = {
        {"same length twice", "POST / HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nab", "ab"},
        {"length zero", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", ""},
        {"no length: no body", "POST /undo HTTP/1.1\r\n\r\n", ""},
        {"bare line feeds", "POST / HTTP/1.1\nContent-Length: 3\n\nabc", "abc"},
        {"blanks around values", "POST / HTTP/1.1\r\nContent-Length:\t 3 \r\n\r\nabc", "abc"},
        {"chunked in any case", "POST / HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", "abc"},
        {"body exactly at the cap", "POST / HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'z'),
         std::string(1000, 'z')},
    };
    for (const auto& c : cases) {
        const Outcome o = readRequest(c.text);
        // The status in the message tells which refusal a failing row met; 0 means that the reader
        // was still waiting for bytes.
        ASSERT_EQ(o.Step, TKVMCPRequestReader::TStep::Complete) << c.name << " status " << o.Status;
        EXPECT_EQ(o.Request.Body, c.body) << c.name;
    }
}

TEST(McpHttpReader, MethodsAreReadAsSentInAnyLetterCase) {
    // The routes compare methods ignoring letter case; the reader leaves them as they are.
    for (const char* method : {"get", "Options", "PATCH", "FETCH", "M-SEARCH"}) {
        // The request has no Host field although it is HTTP/1.1; the reader completes it all the
        // same.
        const Outcome o = readRequest(std::string(method) + " /paths HTTP/1.1\r\n\r\n");
        ASSERT_EQ(o.Step, TKVMCPRequestReader::TStep::Complete) << method;
        EXPECT_EQ(o.Request.Method, method);
    }
    EXPECT_TRUE(readRequest("options * HTTP/1.1\r\n\r\n").Request.methodIs("OPTIONS"));
    EXPECT_FALSE(readRequest("GET / HTTP/1.1\r\n\r\n").Request.methodIs("OPTIONS"));
}

TEST(McpHttpReader, PathsAreDecodedAndConnectionsKeptAsTheClientAsks) {
    // The query is cut off at the question mark and escapes are decoded, so %34%32 becomes 42. A
    // percent sign without two hexadecimal digits after it stays as it was sent.
    const struct {
        const char* target;
        const char* path;
    } paths[] = {
        {"/a%20b?x=1", "/a b"}, {"/shapes/%34%32", "/shapes/42"}, {"/100%", "/100%"},
        {"/bad%zzescape", "/bad%zzescape"}, {"/q?", "/q"}, {"*", "*"},
    };
    for (const auto& p : paths) {
        const Outcome o = readRequest(std::string("GET ") + p.target + " HTTP/1.1\r\n\r\n");
        ASSERT_EQ(o.Step, TKVMCPRequestReader::TStep::Complete) << p.target;
        EXPECT_EQ(o.Request.Path, p.path);
    }
    // Without a Connection field the version decides: 1.1 keeps the connection and 1.0 does not.
    // The field overrides this either way, in any letter case and also as one entry of a list, as
    // in "foo, CLOSE".
    const struct {
        const char* version;
        const char* connection;  // nullptr: no header
        bool keep;
    } kept[] = {
        {"HTTP/1.1", nullptr, true},       {"HTTP/1.1", "close", false},      {"HTTP/1.1", "Keep-Alive", true},
        {"HTTP/1.1", "foo, CLOSE", false}, {"HTTP/1.0", nullptr, false},      {"HTTP/1.0", "keep-alive", true},
        {"HTTP/1.0", "close", false},
    };
    for (const auto& k : kept) {
        std::string text = std::string("GET / ") + k.version + "\r\n";
        // A null pointer must not reach the string concatenation, so the row without the field
        // skips the line; the failure message below guards against null in the same way.
        if (k.connection) text += std::string("Connection: ") + k.connection + "\r\n";
        const Outcome o = readRequest(text + "\r\n");
        ASSERT_EQ(o.Step, TKVMCPRequestReader::TStep::Complete);
        EXPECT_EQ(o.Request.wantsKeepAlive(), k.keep) << k.version << ' ' << (k.connection ? k.connection : "-");
    }
}

TEST(McpHttpReader, ReplyHeads) {
    EXPECT_EQ(mcpReplyHead(200, "application/json; charset=utf-8", 12, true, 5),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: 12\r\n"
              "Connection: keep-alive\r\nKeep-Alive: timeout=5\r\n\r\n");
    // A 204 reply has no body, so the type passed in is dropped along with the length. The timeout
    // of 5 is left out too, as it is written only when the connection is kept.
    EXPECT_EQ(mcpReplyHead(204, "application/json", 0, false, 5), "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    // 100 is an interim reply with the real one still to come on the same connection, so it is
    // only a status line and the empty line, without a Connection field even though keep-alive is
    // false.
    EXPECT_EQ(mcpReplyHead(100, {}, 0, false, 0), "HTTP/1.1 100 Continue\r\n\r\n");
    EXPECT_EQ(mcpReplyHead(408, "text/plain", 3, false, 5),
              "HTTP/1.1 408 Request Timeout\r\nContent-Type: text/plain\r\nContent-Length: 3\r\nConnection: close\r\n\r\n");
}
