// The HTTP client against a small server on 127.0.0.1 that the tests start themselves: the
// request bytes, statuses and bodies, redirects, broken connections, cancellation, and
// servers that stall, drip or send malformed headers.
#include "engine/core/http_client.h"
#include "engine/core/http_response.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/threading.h"
#include "tests/support/loopback_server.h"

namespace {

using test_support::LoopbackServer;
using Reply = LoopbackServer::Reply;

LoopbackServer::Handler Always(const std::string& bytes) { return LoopbackServer::Always(bytes); }

// The bytes, then silence with the connection open.
Reply ThenSilent(const std::string& bytes) {
    Reply reply;
    reply.bytes = bytes;
    reply.stall = true;
    return reply;
}

// The bytes one at a time, milliseconds apart.
Reply Dripped(const std::string& bytes, int milliseconds) {
    Reply reply;
    reply.bytes = bytes;
    reply.drip_ms = milliseconds;
    return reply;
}

// The bytes, then the repeated text without end.
Reply ThenEndless(const std::string& bytes, const std::string& repeated) {
    Reply reply;
    reply.bytes = bytes;
    reply.endless = repeated;
    return reply;
}

std::string Content(const dr_buffer_t* buffer) {
    if (!buffer || !buffer->data) return "<no data>";
    return std::string(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->capacity));
}

// The engine state the client reads, set to known values; log lines captured while alive.
class HttpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static bool threading_started = false;
        if (!threading_started) threading_started = DRI_InitThreading();
    }

    void SetUp() override {
        saved_program_ = DRI_Program;
        saved_configured_ = DRI_ConfiguredProgram;
        saved_platform_ = DRI_PlatformInfo.platform_id;
        saved_developer_ = DRI_Engine.developer_mode;
        saved_level_ = DRI_Engine.logging_verbose_level;
        saved_no_popups_ = DRI_PlatformGetNoPopups();
        DRI_Program = nullptr;
        snprintf(DRI_ConfiguredProgram.id, sizeof DRI_ConfiguredProgram.id, "testid");
        snprintf(DRI_ConfiguredProgram.version, sizeof DRI_ConfiguredProgram.version, "1.2");
        DRI_PlatformInfo.platform_id = 12;
        DRI_Engine.developer_mode = true;
        DRI_Engine.logging_verbose_level = 0;
        DRI_PlatformSetNoPopups(true);
        DRI_LogState.enabled = 1;
        MarkLog();
    }

    // Later log checks see only what comes after this.
    void MarkLog() { log_start_ = DRI_LogState.entries.Count(); }

    void TearDown() override {
        DRI_LogState.enabled = 0;
        DRI_Engine.shutdown_signalled = false;
        DRI_Program = saved_program_;
        DRI_ConfiguredProgram = saved_configured_;
        DRI_PlatformInfo.platform_id = saved_platform_;
        DRI_Engine.developer_mode = saved_developer_;
        DRI_Engine.logging_verbose_level = saved_level_;
        DRI_PlatformSetNoPopups(saved_no_popups_);
        DRI_SetHTTPReceiveTimeout(0);
        DRI_SetHTTPRequestTimeout(0);
    }

    // Log lines written since the test began that contain the text.
    int LogCount(const std::string& text) const {
        int count = 0;
        for (int i = log_start_; i < DRI_LogState.entries.Count(); i++) {
            const char* line = DRI_LogState.entries[i].text;
            if (line && strstr(line, text.c_str())) count++;
        }
        return count;
    }

    // A GET through DR_HTTPRequest; the body's content (or "<no data>") in *body.
    int Get(const std::string& url, std::string* body, const int* cancel = nullptr) {
        dr_buffer_t* buffer = nullptr;
        int result = DR_HTTPRequest(DR_HTTP_GET, url.c_str(), nullptr, nullptr, 0, &buffer, cancel);
        EXPECT_NE(nullptr, buffer) << "the caller always receives a record";
        if (buffer) {
            if (buffer->data) {
                EXPECT_EQ(0, buffer->length);
                EXPECT_EQ(buffer->capacity, buffer->read_position);
                EXPECT_EQ(0, buffer->data[buffer->capacity]) << "terminator after the body";
            }
        }
        *body = Content(buffer);
        DR_ReleaseBuffer(buffer);
        return result;
    }

private:
    dr_program_t* saved_program_ = nullptr;
    dr_program_t saved_configured_{};
    int32_t saved_platform_ = 0;
    bool saved_developer_ = false;
    int32_t saved_level_ = 0;
    bool saved_no_popups_ = false;
    int log_start_ = 0;
};

const char kStandardHeaders[] =
    "Accept: */*\r\n"
    "User-Agent: Mozilla/5.0 (testid/1.2; LINUX)\r\n"
    "Content-Length: %d\r\n"
    "Accept-Language: en-us\r\n"
    "Host: 127.0.0.1\r\n"
    "Content-Type: %s\r\n"
    "\r\n";

std::string StandardHeaders(int length, const char* content_type) {
    char text[512];
    snprintf(text, sizeof text, kStandardHeaders, length, content_type);
    return text;
}

TEST_F(HttpClientTest, SendsTheExactRequestBytes) {
    LoopbackServer server(Always("HTTP/1.0 200 OK\r\n\r\n"));
    struct Case {
        int method;
        std::string path;  // after host:port
        const char* content_type;
        std::string body;
        std::string request_line;
    } cases[] = {
        {DR_HTTP_POST, "/a/b.txt?x=1", "application/x-www-form-urlencoded", "k=v&n=1", "POST /a/b.txt?x=1 HTTP/1.0"},
        {DR_HTTP_GET, "", nullptr, "", "GET / HTTP/1.0"},
        {DR_HTTP_HEAD, "///deep/x", nullptr, "", "HEAD /deep/x HTTP/1.0"},
        {DR_HTTP_PUT, "/p", "text/plain", std::string("a\0b", 3), "PUT /p HTTP/1.0"},
        {DR_HTTP_DELETE, "/d", nullptr, "", "DELETE /d HTTP/1.0"},
    };
    for (const Case& c : cases) {
        dr_buffer_t* body = nullptr;
        EXPECT_EQ(200, DR_HTTPRequest(c.method, server.Url(c.path).c_str(), c.content_type, c.body.data(),
                                      static_cast<int>(c.body.size()), &body, nullptr))
            << c.request_line;
        DR_ReleaseBuffer(body);
    }
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(5u, requests.size());
    for (size_t i = 0; i < requests.size(); i++) {
        const Case& c = cases[i];
        std::string expected = c.request_line + "\r\n" +
                               StandardHeaders(static_cast<int>(c.body.size()),
                                               c.content_type ? c.content_type : "application/octet-stream") +
                               c.body;
        EXPECT_EQ(expected, requests[i]);
    }
}

TEST_F(HttpClientTest, CallerHeadersAreSentAsGivenAndTheResponseHeaderIsReturned) {
    const std::string response_header = "HTTP/1.1 200 OK\r\nX-Reply: yes\r\n\r\n";
    LoopbackServer server(Always(response_header + "payload"));
    const std::string headers = "X-One: 1\r\nContent-Length: 4\r\n\r\nthis part is past the given length";
    const int headers_length = static_cast<int>(headers.find("\r\n\r\n") + 4);
    dr_buffer_t* header = nullptr;
    dr_buffer_t* body = nullptr;
    EXPECT_EQ(200, DR_HTTPRequestWithHeaders(DR_HTTP_PUT, server.Url("/up").c_str(), headers.c_str(), headers_length,
                                             "data", 4, &header, &body, nullptr));
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ("PUT /up HTTP/1.0\r\nX-One: 1\r\nContent-Length: 4\r\n\r\ndata", server.Requests()[0]);
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(static_cast<int>(response_header.size()) + 1, header->capacity);
    EXPECT_EQ(0, header->length);
    EXPECT_EQ(response_header + '\0', Content(header));
    EXPECT_EQ("payload", Content(body));
    DR_ReleaseBuffer(header);
    DR_ReleaseBuffer(body);
}

TEST_F(HttpClientTest, ResponsesGiveTheirStatusAndBody) {
    std::string large(100000, '\0');
    for (size_t i = 0; i < large.size(); i++) large[i] = static_cast<char>('a' + i % 26);
    struct Case {
        const char* name;
        std::string response;
        int result;
        std::string body;
        const char* log;  // a line the request must write, or null
    } cases[] = {
        {"ok", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello", nullptr},
        {"not found", "HTTP/1.0 404 Not Found\r\n\r\nno such page", 404, "no such page",
         "[WARNING] Non-OK HTTP header (status code 404):"},
        {"short body", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nshort", DR_HTTP_ERROR_LENGTH, "short",
         "Content-Length in header (10 bytes) doesn't match received bytes (5 bytes)."},
        {"long body", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nthree", DR_HTTP_ERROR_LENGTH, "three",
         "Content-Length in header (2 bytes) doesn't match received bytes (5 bytes)."},
        {"no status line", "Server: odd\r\n\r\nx", DR_HTTP_ERROR_HEADER, "<no data>",
         "the status line 'Server: odd' is not 'HTTP/<version> <status 100 to 599>'"},
        {"not an HTTP reply", "SSH-2.0-Server\r\n\r\n", DR_HTTP_ERROR_HEADER, "<no data>",
         "the status line 'SSH-2.0-Server' is not"},
        {"status past three digits", "HTTP/1.0 99999999999 OK\r\n\r\nbody", DR_HTTP_ERROR_HEADER, "<no data>",
         "the status line 'HTTP/1.0 99999999999 OK' is not"},
        {"status past 599", "HTTP/1.0 600 Odd\r\n\r\nbody", DR_HTTP_ERROR_HEADER, "<no data>",
         "Malformed HTTP response header from"},
        {"line feeds only", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", 200, "ok", nullptr},
        {"empty body", "HTTP/1.0 204 No Content\r\n\r\n", 204, "", nullptr},
        {"redirect without location", "HTTP/1.0 302 Found\r\n\r\nmoved", 302, "moved",
         "HTTP forwarding header (status code 302) received."},
        {"large body", "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + large, 200, large, nullptr},
        {"closed before any reply", "", DR_HTTP_ERROR_CLOSED, "<no data>",
         "Zero length data packet received from"},
        {"closed inside the header", "HTTP/1.0 200 OK\r\nContent-Len", DR_HTTP_ERROR_CLOSED, "<no data>",
         "Zero length data packet received from"},
        {"lowercase length, short body", "HTTP/1.0 200 OK\r\ncontent-length: 10\r\n\r\nshort", DR_HTTP_ERROR_LENGTH,
         "short", "Content-Length in header (10 bytes) doesn't match received bytes (5 bytes)."},
        {"mixed-case length with blanks", "HTTP/1.0 200 OK\r\nCONTENT-length: \t 2 \r\n\r\nok", 200, "ok", nullptr},
        {"a longer name is another field", "HTTP/1.0 200 OK\r\nX-Content-Length: 99\r\n\r\nok", 200, "ok", nullptr},
        {"same length twice", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nok", 200, "ok",
         nullptr},
        {"length past 32 bits", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\nbody", DR_HTTP_ERROR_HEADER,
         "<no data>", "Malformed HTTP response header from"},
        {"length that wraps to 3", "HTTP/1.0 200 OK\r\nContent-Length: 4294967299\r\n\r\nabc", DR_HTTP_ERROR_HEADER,
         "<no data>", "the Content-Length '4294967299' is not a length this client can take"},
        {"length one past the largest", "HTTP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\nx",
         DR_HTTP_ERROR_HEADER, "<no data>", "Malformed HTTP response header from"},
        {"negative length", "HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\nx", DR_HTTP_ERROR_HEADER, "<no data>",
         "Malformed HTTP response header from"},
        {"length with a sign", "HTTP/1.0 200 OK\r\nContent-Length: +1\r\n\r\nx", DR_HTTP_ERROR_HEADER, "<no data>",
         "Malformed HTTP response header from"},
        {"empty length", "HTTP/1.0 200 OK\r\nContent-Length:\r\n\r\nx", DR_HTTP_ERROR_HEADER, "<no data>",
         "Malformed HTTP response header from"},
        {"two different lengths", "HTTP/1.0 200 OK\r\nContent-Length: 1\r\nContent-Length: 3\r\n\r\nabc",
         DR_HTTP_ERROR_HEADER, "<no data>", "two different Content-Length values (1 and 3)"},
        {"NUL in the status line", std::string("HTTP/1.0 200 OK") + '\0' + "junk\r\nContent-Length: 99\r\n\r\nshort",
         DR_HTTP_ERROR_HEADER, "<no data>", "the control byte 0x00 (byte 15)"},
        {"control byte in a field", "HTTP/1.0 200 OK\r\nX-Bad: a\x01z\r\n\r\nx", DR_HTTP_ERROR_HEADER, "<no data>",
         "the control byte 0x01"},
        {"carriage return inside a line", "HTTP/1.0 200 OK\rX-Hidden: 1\r\n\r\nx", DR_HTTP_ERROR_HEADER, "<no data>",
         "a carriage return inside a line"},
        {"tab in a value", "HTTP/1.0 200 OK\r\nX-Tab: a\tb\r\n\r\nx", 200, "x", nullptr},
        {"100 Continue first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\ndone",
         200, "done", "Skipping the interim HTTP reply (status code 100)"},
        {"two interim replies", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: 1\r\n\r\n"
                                "HTTP/1.0 404 Not Found\r\n\r\ngone",
         404, "gone", "Skipping the interim HTTP reply (status code 102)"},
        {"only an interim reply", "HTTP/1.1 100 Continue\r\n\r\n", DR_HTTP_ERROR_CLOSED, "<no data>",
         "Zero length data packet received from"},
        {"negative status", "HTTP/1.0 -200 Odd\r\n\r\nbody", DR_HTTP_ERROR_HEADER, "<no data>",
         "the status line 'HTTP/1.0 -200 Odd' is not"},
        {"status line after junk", "junk HTTP/1.0 200 OK\r\n\r\nbody", DR_HTTP_ERROR_HEADER, "<no data>",
         "Malformed HTTP response header from"},
    };
    for (const Case& c : cases) {
        MarkLog();
        LoopbackServer server(Always(c.response));
        std::string body;
        EXPECT_EQ(c.result, Get(server.Url("/x"), &body)) << c.name;
        EXPECT_EQ(c.body, body) << c.name;
        if (c.log) {
            EXPECT_EQ(1, LogCount(c.log)) << c.name;
        }
        if (c.result == 200) {
            EXPECT_EQ(0, LogCount("Non-OK")) << c.name;
        }
    }
    // A redirect status without a location is not reported as a failure.
    EXPECT_EQ(0, LogCount("Non-OK HTTP header (status code 302)"));
}

TEST_F(HttpClientTest, WithoutABodyOutputTheBodyIsNotRead) {
    LoopbackServer server(Always("HTTP/1.0 200 OK\r\nContent-Length: 99\r\n\r\nonly part"));
    EXPECT_EQ(200, DR_HTTPRequest(DR_HTTP_GET, server.Url("/").c_str(), nullptr, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(0, LogCount("Content-Length in header"));
}

TEST_F(HttpClientTest, AnAnswerToHeadIsNotComparedWithItsContentLength) {
    LoopbackServer server(Always("HTTP/1.0 200 OK\r\nContent-Length: 1234\r\n\r\n"));
    dr_buffer_t* body = nullptr;
    EXPECT_EQ(200, DR_HTTPRequest(DR_HTTP_HEAD, server.Url("/h").c_str(), nullptr, nullptr, 0, &body, nullptr));
    EXPECT_EQ(0, body->capacity);
    DR_ReleaseBuffer(body);
}

TEST_F(HttpClientTest, ABrokenConnectionIsAnErrorNotTheEndOfTheResponse) {
    struct Case {
        const char* name;
        std::string sent_before_reset;
    } cases[] = {
        {"before the header", ""},
        {"inside the header", "HTTP/1.0 200 OK\r\n"},
        {"inside a body without length", "HTTP/1.0 200 OK\r\n\r\nfirst half of the bo"},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&c](int) {
            Reply reply;
            reply.bytes = c.sent_before_reset;
            reply.reset = true;
            return reply;
        });
        std::string body;
        EXPECT_EQ(DR_HTTP_ERROR_RECEIVE, Get(server.Url("/r"), &body)) << c.name;
        EXPECT_EQ("<no data>", body) << c.name << ": nothing partial is handed over";
    }
}

TEST_F(HttpClientTest, AServerThatStallsDripsOrFloodsCannotHoldTheRequest) {
    const std::string slow_field = "HTTP/1.0 200 OK\r\nX-Slow: " + std::string(150, 'a');
    struct Case {
        const char* name;
        Reply reply;
        int result;
        const char* log;
        int timeout = 300;  // milliseconds; the floods get time enough to reach the size limit
    } cases[] = {
        {"silent after the request", ThenSilent(""), DR_HTTP_ERROR_TIMEOUT, "' did not arrive within 300 ms."},
        {"silent after the status line", ThenSilent("HTTP/1.0 200 OK\r\n"), DR_HTTP_ERROR_TIMEOUT,
         "' did not arrive within 300 ms."},
        {"silent inside the body", ThenSilent("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhalf"),
         DR_HTTP_ERROR_TIMEOUT, "' stalled for 300 ms; the request is given up."},
        {"a header dripped byte by byte", Dripped(slow_field, 10), DR_HTTP_ERROR_TIMEOUT,
         "' did not arrive within 300 ms."},
        {"endless header lines", ThenEndless("HTTP/1.0 200 OK\r\n", "X-More: aaaaaaaaaaaaaaaa\r\n"),
         DR_HTTP_ERROR_RECEIVE, "' is too large.", 8000},
        {"endless interim replies", ThenEndless("", "HTTP/1.1 100 Continue\r\n\r\n"), DR_HTTP_ERROR_RECEIVE,
         "' is too large.", 8000},
    };
    for (const Case& c : cases) {
        DRI_SetHTTPReceiveTimeout(c.timeout);
        MarkLog();
        LoopbackServer server([&c](int) { return c.reply; });
        std::string body;
        EXPECT_EQ(c.result, Get(server.Url("/slow"), &body)) << c.name;
        EXPECT_EQ("<no data>", body) << c.name;
        EXPECT_EQ(1, LogCount(c.log)) << c.name;
    }
}

TEST_F(HttpClientTest, AResponseInSmallPiecesArrivesWhole) {
    DRI_SetHTTPReceiveTimeout(5000);
    const std::string response = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\npieces";
    LoopbackServer server([&response](int) { return Dripped(response, 2); });
    std::string body;
    EXPECT_EQ(200, Get(server.Url("/drip"), &body));
    EXPECT_EQ("pieces", body);
}

TEST_F(HttpClientTest, CancellationIsSeenWhileWaitingForTheServer) {
    // The server sends part of the response, the flag is set, and the server falls silent
    // with the connection open: only a look at the flag while waiting ends the request.
    const std::string header = "HTTP/1.0 200 OK\r\nContent-Length: 8\r\n\r\n";
    struct Case {
        const char* name;
        std::string before_silence;
        bool by_shutdown;
    } cases[] = {
        {"flag, in the header", "HTTP/1.0 200 OK\r\n", false},
        {"flag, in the body", header + "part", false},
        {"shutdown, in the header", "HTTP/1.0 200 OK\r\n", true},
        {"shutdown, in the body", header + "part", true},
    };
    for (const Case& c : cases) {
        int cancel = 0;
        LoopbackServer server([&](int) {
            Reply reply;
            reply.bytes = c.before_silence;
            reply.split = c.before_silence.size();
            reply.between = [&] {
                if (c.by_shutdown) DRI_Engine.shutdown_signalled = true;
                else __atomic_store_n(&cancel, 1, __ATOMIC_RELAXED);
            };
            reply.stall = true;
            return reply;
        });
        std::string body;
        EXPECT_EQ(DR_HTTP_ERROR_CANCELLED, Get(server.Url("/c"), &body, &cancel)) << c.name;
        EXPECT_EQ("<no data>", body) << c.name;
        DRI_Engine.shutdown_signalled = false;
    }
}

TEST_F(HttpClientTest, TheReceiveTimeOutIsASetting) {
    EXPECT_EQ(30000, DRI_GetHTTPReceiveTimeout()) << "without a configured value";
    DRI_SetHTTPReceiveTimeout(250);
    EXPECT_EQ(250, DRI_GetHTTPReceiveTimeout());
    DRI_SetHTTPReceiveTimeout(-5);
    EXPECT_EQ(30000, DRI_GetHTTPReceiveTimeout());
}

TEST_F(HttpClientTest, TheHeaderOutputIsTheFinalReply) {
    const std::string final_header = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n";
    LoopbackServer server(Always("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n" + final_header + "ok"));
    dr_buffer_t* header = nullptr;
    dr_buffer_t* body = nullptr;
    EXPECT_EQ(200, DR_HTTPRequestWithHeaders(DR_HTTP_POST, server.Url("/i").c_str(), "\r\n", 2, "x", 1, &header,
                                             &body, nullptr));
    EXPECT_EQ(final_header + '\0', Content(header));
    EXPECT_EQ("ok", Content(body));
    DR_ReleaseBuffer(header);
    DR_ReleaseBuffer(body);
}

TEST_F(HttpClientTest, RelativeRedirectsAreResolvedAgainstTheRequest) {
    struct Case {
        std::string start;     // path of the first request
        std::string location;  // {port} stands for the server's port
        std::string second;    // request line of the second request
    } cases[] = {
        {"/dir/start", "/moved/here", "GET /moved/here HTTP/1.0"},
        {"/dir/start", "here", "GET /dir/here HTTP/1.0"},
        {"/a/b/c", "../up?x=1", "GET /a/up?x=1 HTTP/1.0"},
        {"/p?q=1", "?q=2", "GET /p?q=2 HTTP/1.0"},
        {"/x", "//127.0.0.1:{port}/other", "GET /other HTTP/1.0"},
        {"/x", "HTTP://127.0.0.1:{port}/caps", "GET /caps HTTP/1.0"},
    };
    for (const Case& c : cases) {
        int port = 0;
        LoopbackServer server([&](int number) {
            Reply reply;
            std::string location = c.location;
            const size_t mark = location.find("{port}");
            if (mark != std::string::npos) location.replace(mark, 6, std::to_string(port));
            reply.bytes = number == 0 ? "HTTP/1.0 302 Found\r\nlocation: " + location + "\r\n\r\n"
                                      : "HTTP/1.0 200 OK\r\n\r\nthere";
            return reply;
        });
        port = server.Port();
        std::string body;
        EXPECT_EQ(200, Get(server.Url(c.start), &body)) << c.location;
        EXPECT_EQ("there", body) << c.location;
        std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(2u, requests.size()) << c.location;
        EXPECT_EQ(c.second, requests[1].substr(0, requests[1].find("\r\n"))) << c.location;
        EXPECT_NE(std::string::npos, requests[1].find("\r\nHost: 127.0.0.1\r\n")) << c.location;
    }
}

TEST_F(HttpClientTest, ARedirectThatCannotBeFollowedIsRefusedWithALogLine) {
    struct Case {
        const char* location;
        const char* reason;
    } cases[] = {
        {"ftp://127.0.0.1/file", "only 'http://' locations are followed"},
        {"#top", "a fragment alone leads back to the same page"},
    };
    for (const Case& c : cases) {
        MarkLog();
        LoopbackServer server(Always(std::string("HTTP/1.0 301 Moved\r\nLocation: ") + c.location + "\r\n\r\n"));
        std::string body;
        EXPECT_EQ(DR_HTTP_ERROR_URL, Get(server.Url("/a"), &body)) << c.location;
        EXPECT_EQ(1, server.Connections()) << c.location;
        EXPECT_EQ(1, LogCount(std::string("Refusing the redirect from '") + server.Url("/a") + "' to '" + c.location +
                              "': " + c.reason))
            << c.location;
    }
}

TEST_F(HttpClientTest, LocationResolution) {
    struct Case {
        const char* request;
        const char* location;
        const char* url;  // empty: refused
    } cases[] = {
        {"http://h/a/b", "http://other/x", "http://other/x"},
        {"http://h/a/b", "Http://other/x", "http://other/x"},
        {"http://h:81/a/b", "/c", "http://h:81/c"},
        {"http://h/a/b", "c", "http://h/a/c"},
        {"http://h/a/b/", "c", "http://h/a/b/c"},
        {"http://h", "c", "http://h/c"},
        {"http://h/a/b", "./c/.", "http://h/a/c/"},
        {"http://h/a/b", "../../../c", "http://h/c"},
        {"http://h/a/b", "..", "http://h/"},
        {"http://h/a/b?x=1", "?y=2", "http://h/a/b?y=2"},
        {"http://h/a/b", "c?q#frag", "http://h/a/c?q"},
        {"http://h/a", "//g/p", "http://g/p"},
        {"http://h/a", "https://g/p", ""},
        {"http://h/a", "mailto:x@y", ""},
        {"http://h/a", "#frag", ""},
        {"http://h/a", "", ""},
        {"ftp://h/a", "b", ""},
    };
    for (const Case& c : cases) {
        String error;
        const String url = DRI_ResolveHTTPLocation(c.request, c.location, &error);
        EXPECT_STREQ(c.url, url.c_str()) << c.request << " + " << c.location;
        EXPECT_EQ(c.url[0] == '\0', !error.IsEmpty()) << c.request << " + " << c.location;
    }
}

TEST_F(HttpClientTest, ALargeRequestBodyArrivesWhole) {
    LoopbackServer server(Always("HTTP/1.0 200 OK\r\n\r\n"));
    std::string upload(8 << 20, '\0');
    for (size_t i = 0; i < upload.size(); i++) upload[i] = static_cast<char>(i * 7 + (i >> 11));
    EXPECT_EQ(200, DR_HTTPRequest(DR_HTTP_POST, server.Url("/big").c_str(), nullptr, upload.data(),
                                  static_cast<int>(upload.size()), nullptr, nullptr));
    ASSERT_EQ(1u, server.Requests().size());
    const std::string request = server.Requests()[0];
    ASSERT_GE(request.size(), upload.size());
    EXPECT_TRUE(request.compare(request.size() - upload.size(), upload.size(), upload) == 0);
}

TEST_F(HttpClientTest, ARequestThatCannotBeSentWholeFails) {
    // The server resets the connection without reading: the upload cannot all be sent, and
    // the failed sends must neither end the process nor pass for success.
    LoopbackServer server([](int) {
        Reply reply;
        reply.read_request = false;
        reply.reset = true;
        return reply;
    });
    std::string upload(64 << 20, 'u');
    dr_buffer_t* body = nullptr;
    EXPECT_EQ(DR_HTTP_ERROR_SEND, DR_HTTPRequest(DR_HTTP_POST, server.Url("/big").c_str(), nullptr, upload.data(),
                                                 static_cast<int>(upload.size()), &body, nullptr));
    EXPECT_EQ(nullptr, body->data);
    DR_ReleaseBuffer(body);
    EXPECT_EQ(1, LogCount("Sending the request to '127.0.0.1' failed."));
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithTheNewHostLine) {
    int port = 0;
    LoopbackServer server([&port](int number) {
        Reply reply;
        if (number == 0) {
            reply.bytes = "HTTP/1.0 302 Found\r\nLocation: http://localhost:" + std::to_string(port) +
                          "/moved/here\r\nContent-Length: 0\r\n\r\n";
        } else {
            reply.bytes = "HTTP/1.0 200 OK\r\nContent-Length: 7\r\n\r\narrived";
        }
        return reply;
    });
    port = server.Port();
    std::string body;
    EXPECT_EQ(200, Get(server.Url("/start"), &body));
    EXPECT_EQ("arrived", body);
    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ("GET /start HTTP/1.0\r\n" + StandardHeaders(0, "application/octet-stream"), requests[0]);
    std::string second = "GET /moved/here HTTP/1.0\r\n" + StandardHeaders(0, "application/octet-stream");
    second.replace(second.find("Host: 127.0.0.1"), strlen("Host: 127.0.0.1"), "Host: localhost");
    EXPECT_EQ(second, requests[1]);
    EXPECT_EQ(1, LogCount("HTTP forwarding header (status code 302) received."));
    EXPECT_EQ(1, LogCount("Forwarding to 'http://localhost:" + std::to_string(port) + "/moved/here'.."));
}

TEST_F(HttpClientTest, ARedirectChangesOnlyTheHostLine) {
    int port = 0;
    LoopbackServer server([&port](int number) {
        Reply reply;
        reply.bytes = number == 0 ? "HTTP/1.0 301 Moved\r\nLocation: http://localhost:" + std::to_string(port) +
                                        "/b\r\n\r\n"
                                  : "HTTP/1.0 200 OK\r\n\r\n";
        return reply;
    });
    port = server.Port();
    const std::string headers = "X-Origin: 127.0.0.1 sent this\r\nHost: 127.0.0.1\r\n\r\n";
    EXPECT_EQ(200, DR_HTTPRequestWithHeaders(DR_HTTP_GET, server.Url("/a").c_str(), headers.c_str(),
                                             static_cast<int>(headers.size()), nullptr, 0, nullptr, nullptr, nullptr));
    ASSERT_EQ(2u, server.Requests().size());
    EXPECT_EQ("GET /b HTTP/1.0\r\nX-Origin: 127.0.0.1 sent this\r\nHost: localhost\r\n\r\n", server.Requests()[1]);
}

TEST_F(HttpClientTest, RedirectsStopAfterFive) {
    struct Case {
        int redirects;  // redirect replies before the answer
        int result;
        int connections;
    } cases[] = {
        {1, 200, 2},
        {5, 200, 6},
        {6, DR_HTTP_ERROR_REDIRECTS, 6},
        {1000, DR_HTTP_ERROR_REDIRECTS, 6},  // a loop
    };
    for (const Case& c : cases) {
        MarkLog();
        int port = 0;
        LoopbackServer server([&](int number) {
            Reply reply;
            reply.bytes = number < c.redirects ? "HTTP/1.0 307 Again\r\nLocation: http://127.0.0.1:" +
                                                     std::to_string(port) + "/loop\r\n\r\n"
                                               : "HTTP/1.0 200 OK\r\n\r\ndone";
            return reply;
        });
        port = server.Port();
        std::string body;
        EXPECT_EQ(c.result, Get(server.Url("/loop"), &body)) << c.redirects;
        EXPECT_EQ(c.result == 200 ? "done" : "<no data>", body) << c.redirects;
        EXPECT_EQ(c.connections, server.Connections()) << c.redirects;
        EXPECT_EQ(c.result == 200 ? 0 : 1, LogCount("Too many HTTP redirects")) << c.redirects;
    }
}

TEST_F(HttpClientTest, ARedirectToAnotherSchemeIsRefused) {
    LoopbackServer server(Always("HTTP/1.0 302 Found\r\nLocation: https://127.0.0.1/secure\r\n\r\n"));
    std::string body;
    EXPECT_EQ(DR_HTTP_ERROR_URL, Get(server.Url("/a"), &body));
    EXPECT_EQ(1, server.Connections());
}

TEST_F(HttpClientTest, BadRequestsFailBeforeAnyConnection) {
    LoopbackServer server(Always("HTTP/1.0 200 OK\r\n\r\n"));
    const std::string port = std::to_string(server.Port());
    const std::string too_long = "http://127.0.0.1:" + port + "/" + std::string(DR_HTTP_MAX_URL_REST, 'a');
    struct Case {
        int method;
        const char* url;
        int result;
        const char* log;
    } cases[] = {
        {DR_HTTP_GET, nullptr, DR_HTTP_ERROR_URL, nullptr},
        {DR_HTTP_GET, "https://127.0.0.1/", DR_HTTP_ERROR_URL, nullptr},
        {DR_HTTP_GET, "HTTP://127.0.0.1/", DR_HTTP_ERROR_URL, nullptr},
        {6, "https://127.0.0.1/", DR_HTTP_ERROR_URL, nullptr},
        {6, "http://127.0.0.1/x", DR_HTTP_ERROR_METHOD, "Unknown http request type (#6) for url 'http://127.0.0.1/x'"},
        {0, "http://127.0.0.1/x", DR_HTTP_ERROR_METHOD, "Unknown http request type (#0)"},
        {DR_HTTP_GET, too_long.c_str(), DR_HTTP_ERROR_URL, "Refusing a URL of "},
        {DR_HTTP_GET, "http://127.0.0.1/a\r\nX-Injected: 1", DR_HTTP_ERROR_URL, "Refusing a URL with control"},
        {DR_HTTP_GET, "http:///no-host", DR_HTTP_ERROR_HOST, "Unable to locate host ''"},
        {DR_HTTP_GET, "http://127.0.0.1:0/x", DR_HTTP_ERROR_CONNECT, "Connect to '127.0.0.1' failed."},
        {DR_HTTP_GET, "http://127.0.0.1:70000/x", DR_HTTP_ERROR_CONNECT, "Connect to '127.0.0.1' failed."},
    };
    for (const Case& c : cases) {
        MarkLog();
        dr_buffer_t* body = nullptr;
        EXPECT_EQ(c.result, DR_HTTPRequest(c.method, c.url, nullptr, nullptr, 0, &body, nullptr))
            << (c.url ? c.url : "null");
        ASSERT_NE(nullptr, body);
        EXPECT_EQ(nullptr, body->data);
        DR_ReleaseBuffer(body);
        if (c.log) {
            EXPECT_EQ(1, LogCount(c.log)) << c.log;
        }
    }
    EXPECT_EQ(0, server.Connections());
}

TEST_F(HttpClientTest, CancellationStopsTheRequest) {
    // A flag set before the call: nothing connects.
    {
        LoopbackServer server(Always("HTTP/1.0 200 OK\r\n\r\n"));
        int cancel = 1;
        std::string body;
        EXPECT_EQ(DR_HTTP_ERROR_CANCELLED, Get(server.Url("/c"), &body, &cancel));
        EXPECT_EQ("<no data>", body);
        dr_buffer_t* header = nullptr;
        EXPECT_EQ(DR_HTTP_ERROR_CANCELLED, DR_HTTPRequestWithHeaders(DR_HTTP_GET, server.Url("/c").c_str(), "\r\n", 2,
                                                                     nullptr, 0, &header, nullptr, &cancel));
        EXPECT_EQ(nullptr, header->data);
        DR_ReleaseBuffer(header);
        EXPECT_EQ(0, server.Connections());
    }
    // Shutdown cancels every request.
    {
        LoopbackServer server(Always("HTTP/1.0 200 OK\r\n\r\n"));
        DRI_Engine.shutdown_signalled = true;
        std::string body;
        EXPECT_EQ(DR_HTTP_ERROR_CANCELLED, Get(server.Url("/c"), &body));
        DRI_Engine.shutdown_signalled = false;
        EXPECT_EQ(0, server.Connections());
    }
    // A flag set while the response arrives, in the header and in the body.
    const std::string response = "HTTP/1.0 200 OK\r\nContent-Length: 8\r\n\r\nbody";
    for (size_t split : {response.find("Content-Length"), response.size()}) {
        int cancel = 0;
        LoopbackServer server([&](int) {
            Reply reply;
            reply.bytes = response + "more";
            reply.split = split;
            reply.between = [&cancel] { __atomic_store_n(&cancel, 1, __ATOMIC_RELAXED); };
            return reply;
        });
        std::string body;
        EXPECT_EQ(DR_HTTP_ERROR_CANCELLED, Get(server.Url("/c"), &body, &cancel)) << split;
        EXPECT_EQ("<no data>", body) << split;
    }
}

// Milliseconds since the start.
int64_t ElapsedMs(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// However the server holds the request (connecting, taking the upload, dripping the
// response), the request ends within its time-outs.
TEST_F(HttpClientTest, EveryStepOfARequestHasAnEnd) {
    const std::string dripped_body = "HTTP/1.0 200 OK\r\nContent-Length: 400\r\n\r\n" + std::string(400, 'd');
    struct Case {
        const char* name;
        int receive_timeout;  // milliseconds
        int request_timeout;
        bool queue_only;      // the server never accepts
        bool occupied;        // its queue is full, so the connection is never made
        std::string upload;
        Reply reply;
        const char* log;
        int at_most_ms;
    } cases[] = {
        {"a body dripped under the receive time-out", 2000, 1200, false, false, "", Dripped(dripped_body, 20),
         "did not complete within 1200 ms; the request is given up.", 4200},
        {"a header dripped under the receive time-out", 5000, 500, false, false, "",
         Dripped("HTTP/1.0 200 OK\r\nX-Slow: " + std::string(400, 's'), 20),
         "did not complete within 500 ms; the request is given up.", 3500},
        {"a connection never answered", 300, 60000, true, true, "", Reply(), "took longer than 300 ms.", 3300},
        {"a connection never answered, request time-out", 60000, 400, true, true, "", Reply(),
         "did not complete within 400 ms; the request is given up.", 3400},
        {"an upload never read", 300, 60000, true, false, std::string(64 << 20, 'u'), Reply(),
         "stalled for 300 ms; the request is given up.", 3300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkLog();
        DRI_SetHTTPReceiveTimeout(c.receive_timeout);
        DRI_SetHTTPRequestTimeout(c.request_timeout);
        std::unique_ptr<LoopbackServer> server =
            c.queue_only ? LoopbackServer::QueueOnly()
                         : std::unique_ptr<LoopbackServer>(new LoopbackServer([&c](int) { return c.reply; }));
        ASSERT_NE(0, server->Port());
        if (c.occupied) {
            ASSERT_TRUE(server->Occupy());
        }
        const auto start = std::chrono::steady_clock::now();
        dr_buffer_t* body = nullptr;
        EXPECT_EQ(DR_HTTP_ERROR_TIMEOUT, DR_HTTPRequest(DR_HTTP_POST, server->Url("/t").c_str(), nullptr,
                                                        c.upload.data(), static_cast<int>(c.upload.size()), &body,
                                                        nullptr));
        EXPECT_LT(ElapsedMs(start), c.at_most_ms);
        EXPECT_EQ(nullptr, body->data);
        DR_ReleaseBuffer(body);
        EXPECT_EQ(1, LogCount(c.log));
    }
    DRI_SetHTTPRequestTimeout(0);
}

TEST_F(HttpClientTest, TheRequestTimeOutIsASetting) {
    EXPECT_EQ(300000, DRI_GetHTTPRequestTimeout()) << "without a configured value";
    DRI_SetHTTPRequestTimeout(1500);
    EXPECT_EQ(1500, DRI_GetHTTPRequestTimeout());
    DRI_SetHTTPRequestTimeout(0);
    EXPECT_EQ(300000, DRI_GetHTTPRequestTimeout());
}

// A body larger than the caller's cap (or the default one) ends the request, whether its
// length is announced or it just keeps coming; nothing partial is handed over.
TEST_F(HttpClientTest, TheBodyHasACap) {
    const std::string chunk(65536, 'b');
    struct Case {
        const char* name;
        int32_t cap;  // 0: the default
        std::string header;
        std::string body;
        size_t endless_bytes;  // chunk repeated after the body, about this many bytes
        int result;
        const char* log;
    } cases[] = {
        {"at the caller's cap", 1000, "HTTP/1.0 200 OK\r\n\r\n", std::string(1000, 'x'), 0, 200, nullptr},
        {"past the caller's cap", 1000, "HTTP/1.0 200 OK\r\n\r\n", std::string(1001, 'x'), 0,
         DR_HTTP_ERROR_RECEIVE, "' is larger than 1000 bytes."},
        {"announced past the caller's cap", 1000, "HTTP/1.0 200 OK\r\nContent-Length: 1001\r\n\r\n",
         std::string(1001, 'x'), 0, DR_HTTP_ERROR_RECEIVE, "' is larger than 1000 bytes."},
        {"endless, default cap", 0, "HTTP/1.0 200 OK\r\n\r\n", "", size_t{DR_HTTP_DEFAULT_MAX_BODY_BYTES} + (4 << 20),
         DR_HTTP_ERROR_RECEIVE, "' is larger than 67108864 bytes."},
        {"announced past the default cap", 0, "HTTP/1.0 200 OK\r\nContent-Length: 67108865\r\n\r\n", "x", 0,
         DR_HTTP_ERROR_RECEIVE, "' is larger than 67108864 bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkLog();
        LoopbackServer server([&](int) {
            Reply reply;
            reply.bytes = c.header + c.body;
            if (c.endless_bytes > 0) reply.endless = chunk;
            reply.endless_limit = c.endless_bytes;
            return reply;
        });
        dr_buffer_t* body = DR_CreateBuffer(0);
        EXPECT_EQ(c.result, DRI_HTTPBuildRequest(DR_HTTP_GET, server.Url("/b").c_str(), nullptr, nullptr, 0, nullptr,
                                                 body, nullptr, c.cap));
        EXPECT_EQ(c.result == 200 ? c.body : "<no data>", Content(body));
        DR_ReleaseBuffer(body);
        if (c.log) {
            EXPECT_EQ(1, LogCount(c.log));
        }
    }
    // The program's own requests have the default cap.
    LoopbackServer server([&](int) {
        Reply reply;
        reply.bytes = "HTTP/1.0 200 OK\r\n\r\n";
        reply.endless = chunk;
        reply.endless_limit = size_t{DR_HTTP_DEFAULT_MAX_BODY_BYTES} + (4 << 20);
        return reply;
    });
    std::string body;
    EXPECT_EQ(DR_HTTP_ERROR_RECEIVE, Get(server.Url("/b"), &body));
    EXPECT_EQ("<no data>", body);
}

TEST_F(HttpClientTest, StatusParsing) {
    struct Case {
        const char* header;
        int status;
    } cases[] = {
        {nullptr, 0},
        {"", 0},
        {"HTTP/1.1 200 OK\r\n", 200},
        {"HTTP/1.0 404 Not Found", 404},
        {"HTTP/1.0 204", 204},
        {"HTTP/1.1 100\tContinue", 100},
        {"HTTP/2 599 x", 599},
        {"HTTP/1.0123456789012 200", 200},
        {"junk HTTP/1.0 301 x", 0},  // not at the start of the line
        {" HTTP/1.0 200 OK", 0},
        {"http/1.0 200 OK", 0},
        {"HTTP/1.0", 0},
        {"HTTP/ 200", 0},
        {"HTTP/1. 200", 0},
        {"HTTP/1.0  200", 0},
        {"HTTP/1.0 12345678", 0},
        {"HTTP/1.0 99999999999", 0},
        {"HTTP/1.0 2000", 0},
        {"HTTP/1.0 20", 0},
        {"HTTP/1.0 200OK", 0},
        {"HTTP/1.0 -200", 0},
        {"HTTP/1.0 099 x", 0},
        {"HTTP/1.0 600 x", 0},
        {"HTTP/1.0 abc", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, DRI_ParseHTTPStatus(c.header)) << (c.header ? c.header : "null");
}

// A header is read only with its status line; an empty one has none and is refused with a reason.
TEST_F(HttpClientTest, AHeaderWithoutAStatusLineIsRefusedWithAReason) {
    for (const char* text : {"", "\r\n", "Content-Length: 3\r\n"}) {
        SCOPED_TRACE(text);
        dr_http_response_header_t header;
        String error;
        EXPECT_FALSE(DRI_ReadHTTPResponseHeader(reinterpret_cast<const uint8_t*>(text),
                                                static_cast<int32_t>(strlen(text)), &header, &error));
        EXPECT_FALSE(error.IsEmpty());
        EXPECT_EQ(0, header.status);
    }
}

TEST_F(HttpClientTest, UrlHost) {
    struct Case {
        const char* url;
        const char* host;
    } cases[] = {
        {"http://host/a", "host"},  {"http://host:8080/a", "host"}, {"http://host", "host"},
        {"http://h:1", "h"},        {"http:///x", ""},              {nullptr, ""},
        {"http:/", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.host, DRI_GetURLHost(c.url).c_str()) << (c.url ? c.url : "null");
}

}  // namespace
