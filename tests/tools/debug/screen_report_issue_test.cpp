#include "tools/debug/screen_report_issue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/binary_container.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/recorded_messages.h"

namespace {

using test_support::LoopbackServer;

TEST(ReportIssueTextTest, TitlesAndDescriptionsAreTrimmedAndCleaned) {
    struct Case {
        std::string text, clean;
    } cases[] = {
        {" \t\r\nA title\n \t", "A title"},
        {"Caf\xc3\xa9 crash", "Caf.. crash"},              // bytes of 128 and above
        {"a&b<c>d/e\tf", "a.b.c.d.e.f"},                    // not in the kept set
        {"ok: \"x\" 'y' *+,-.;=?_!\n2", "ok: \"x\" 'y' *+,-.;=?_!\n2"},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        const String trimmed = ScreenReportIssue::TrimText(c.text.c_str());
        EXPECT_STREQ(c.clean.c_str(), ScreenReportIssue::SanitizeText(trimmed.c_str()).c_str()) << c.text;
    }
}

TEST(ReportIssueTextTest, LongDescriptionsLoseTwoBytesAtATime) {
    struct Case {
        int length, kept, shown;
    } cases[] = {{600, 512, 512}, {513, 511, 512}, {514, 512, 512}, {512, 512, 512}, {3, 3, 3}};
    for (const Case& c : cases) {
        String text(std::string(static_cast<size_t>(c.length), 'x').c_str());
        EXPECT_EQ(c.shown, ScreenReportIssue::LimitDescription(&text)) << c.length;
        EXPECT_EQ(c.kept, text.Length()) << c.length;
    }
}

// One run of sends: each row is an attempt at a time; an allowed one is a send.
TEST(ReportIssueThrottleTest, EachSendWaitsLongerWithinAMinute) {
    struct Attempt {
        uint32_t now;
        bool allowed;
    } attempts[] = {
        {4999, false},           // within the first 61 s a send needs 5 s since the start
        {5000, true},            // send 1
        {10999, false},          // then 6 s
        {11000, true},           // send 2
        {19000, false},          // then 9 s: 8 s is refused
        {20000, true},           // send 3
        {33999, false},          // then 14 s
        {34000, true},           // send 4
        {34000 + 61000, true},   // a pause over 60999 ms resets the count
        {34000 + 61000 + 5000, false},
        {34000 + 61000 + 6000, true},
    };
    int count = 0;
    uint32_t last = 0;
    for (const Attempt& a : attempts) {
        const bool allowed = ScreenReportIssue::ThrottleAllows(a.now, last, &count);
        EXPECT_EQ(a.allowed, allowed) << a.now;
        if (allowed) {
            count++;
            last = a.now;
        }
    }
}

IssueReportFields SampleFields() {
    IssueReportFields f;
    f.endpoint = "http://bridge/reportissue/";
    f.project_id = "p1";
    f.board_id = "b2";
    f.title = "Fell through";
    f.description = "A & B";
    f.version = "0.1.0";
    f.screen_stack = "Background, Stage, ReportIssue";
    f.stage_on_stack = true;
    f.last_generation = "forest seed:42";
    f.severity = 0.155f;
    f.num_displays = 2;
    f.location[0] = 12.4f;
    f.location[1] = -3.6f;
    return f;
}

TEST(ReportIssueUrlTest, FieldsComeInOrderAndEncoded) {
    IssueReportFields f = SampleFields();
    EXPECT_STREQ(
        "http://bridge/reportissue/?project_id=p1&board_id=b2&user=NOTSET&title=Fell%20through&game_version=0.1.0"
        "&message=A%20%2B%20B%0Aversion%3A%200.1.0%0Ascreen_stack%3A%20Background%2C%20Stage%2C%20ReportIssue"
        "%0Alast%20gen%3A%20forest%20seed%3A42&severity=16&num_displays=2&location=12%2C-4",
        ScreenReportIssue::BuildReportUrl(f).c_str());

    f.screenshot_mode = true;
    f.is_crash_report = true;
    f.stage_on_stack = false;
    f.crash_info = "Screens: A & B\n";
    f.severity = 1.0f;
    EXPECT_STREQ(
        "http://bridge/reportissue/?project_id=p1&board_id=b2&user=NOTSET&title=Fell%20through&game_version=0.1.0"
        "&message=A%20%2B%20B&severity=100&num_displays=2&has_screenshot=1&crash_info=Screens%3A%20A%20%2B%20B"
        "&location=12%2C-4",
        ScreenReportIssue::BuildReportUrl(f).c_str());
}

TEST(ReportIssueUrlTest, TheBodyIsTheScreenshotOnlyForAPlainScreenshotReport) {
    struct Case {
        const char* url;
        const char* body;
    } cases[] = {
        {"http://h/?a=1&has_screenshot=1&location=1%2C2", "cache://latest-stage.jpg"},
        {"http://h/?a=1&has_screenshot=1&crash_info=x", "cache://packed.save"},
        {"http://h/?a=1&crash_info=x", "cache://packed.save"},
        {"http://h/?a=1", "cache://packed.save"},
    };
    for (const Case& c : cases) EXPECT_STREQ(c.body, ScreenReportIssue::ChooseBodyFile(c.url)) << c.url;
}

// Sending against the loopback server, with the real file system for the attachments.
class ReportIssueSendTest : public fs_test::FileSystemTest {
protected:
    static void WriteCache(const char* path, const std::string& bytes) {
        dr_file_t* file = DR_FileSystem_OpenFile(path, "w");
        ASSERT_NE(nullptr, file);
        DR_FileSystem_WriteFile(bytes.data(), bytes.size(), file);
        DR_FileSystem_CloseFile(file);
    }
    static std::string Body(const std::string& request) {
        const size_t end = request.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : request.substr(end + 4);
    }
};

TEST_F(ReportIssueSendTest, TheBodyFileTravelsWithTheQuery) {
    WriteCache(ScreenReportIssue::kScreenshotPath, "JPEGBYTES");
    WriteCache(ScreenReportIssue::kProfilePath, "PACKED");
    struct Case {
        std::string query;
        std::string body;
    } cases[] = {
        {"?title=x&has_screenshot=1&location=0%2C0", "JPEGBYTES"},
        {"?title=x&has_screenshot=1&crash_info=c&location=0%2C0", "PACKED"},
        {"?title=x&location=0%2C0", "PACKED"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(LoopbackServer::Always("HTTP/1.0 200 OK\r\n\r\n"));
        const std::string url = server.Url("/reportissue/" + c.query);
        EXPECT_EQ(200, ScreenReportIssue::SendReport(url.c_str()));
        ASSERT_EQ(1u, server.Requests().size());
        const std::string request = server.Requests()[0];
        EXPECT_EQ(0u, request.find("POST /reportissue/" + c.query + " HTTP/1.0\r\n")) << request;
        EXPECT_NE(std::string::npos, request.find("Content-Type: application/x-www-form-urlencoded\r\n"));
        EXPECT_EQ(c.body, Body(request));
    }
    // A missing body file sends an empty body.
    ASSERT_TRUE(DR_FileSystem_DeleteFile(ScreenReportIssue::kProfilePath));
    LoopbackServer server(LoopbackServer::Always("HTTP/1.0 500 No\r\n\r\n"));
    EXPECT_EQ(500, ScreenReportIssue::SendReport(server.Url("/reportissue/?x=1").c_str()));
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ("", Body(server.Requests()[0]));
}

TEST_F(ReportIssueSendTest, AFailedSendIsLoggedNotThanked) {
    LoopbackServer server(LoopbackServer::Always("HTTP/1.0 503 Busy\r\n\r\n"));
    test_support::ClearMessages();
    ScreenReportIssue::PostBugReportThread(new String(server.Url("/reportissue/?x=1").c_str()));
    const std::vector<std::string> logs = test_support::Texts(test_support::MessageKind::kLog, 1);
    ASSERT_EQ(1u, logs.size());
    EXPECT_NE(std::string::npos, logs[0].find("503"));
}

}  // namespace

namespace {

dr_event_t PointerEvent(int32_t type, int32_t x, int32_t y) {
    dr_event_t event{};
    event.pointer.type = type;
    event.pointer.x = x;
    event.pointer.y = y;
    return event;
}

// Without the screenshot mode the pointer is not used; with it, a press outside the
// "Screenshot" area (here the form has none) starts no stroke, and the release still ends one.
TEST(ReportIssuePointerTest, StrokesStartOnlyOnTheScreenshot) {
    ScreenReportIssue reporter;
    const dr_event_t down = PointerEvent(DR_EVENT_POINTER_DOWN, 10, 20);
    const dr_event_t move = PointerEvent(DR_EVENT_POINTER_MOVE, 11, 21);
    const dr_event_t up = PointerEvent(DR_EVENT_POINTER_UP, 12, 22);
    EXPECT_FALSE(reporter.OnEvent(&down));
    EXPECT_EQ(0, reporter.strokes.Count());
    reporter.screenshot_mode = true;
    EXPECT_TRUE(reporter.OnEvent(&down));
    EXPECT_FALSE(reporter.drawing);
    EXPECT_TRUE(reporter.OnEvent(&move));
    EXPECT_EQ(0, reporter.strokes.Count());
    reporter.drawing = true;  // as a press on the area leaves it
    EXPECT_TRUE(reporter.OnEvent(&move));
    EXPECT_TRUE(reporter.OnEvent(&up));
    EXPECT_FALSE(reporter.drawing);
    ASSERT_EQ(4, reporter.strokes.Count());
    EXPECT_FLOAT_EQ(11.0f, reporter.strokes[0]);
    EXPECT_FLOAT_EQ(22.0f, reporter.strokes[3]);
}

}  // namespace
