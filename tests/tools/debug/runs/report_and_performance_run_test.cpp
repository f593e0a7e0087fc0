// The issue reporter and the performance tests in the running program, from the main menu: the
// report key's opening fills the form and captures the screens; a short description is refused
// with a popup; a "cam_" button starts the screenshot mode; "Send" (after the throttle's first
// 5 s) posts the report to the tracker (the loopback server here) from its thread and thanks
// the user once the tracker answered. Then the performance tests load a small stage with the measurement running, whose
// result popup offers to send it; "Yes" sends it to a results server that does not answer,
// which is logged, and the program goes back through its loading screen to the main menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"
#include "tests/support/loopback_server.h"

namespace {

using namespace editor_bench;
using test_support::LoopbackServer;

// The project's program file with the two endpoints set.
std::string ProgramFile(const std::string& report_endpoint, const std::string& results_endpoint) {
    std::string text = ReadFile(BuildDirectory() / "res" / "prog.xml");
    const std::string anchor = "<node id=\"APPLICATION\"";
    const size_t at = text.find(anchor);
    EXPECT_NE(std::string::npos, at);
    text.insert(at + anchor.size(), "\n\t\t issue_report_endpoint=\"" + report_endpoint +
                                        "\"\n\t\t issue_report_project_id=\"proj\"" +
                                        "\n\t\t issue_report_board_id=\"board\"" +
                                        "\n\t\t performance_results_endpoint=\"" + results_endpoint + "\"");
    return text;
}

TEST(ReportAndPerformanceRun, AReportIsSentAndAStageIsMeasured) {
    LoopbackServer tracker(LoopbackServer::Always("HTTP/1.0 200 OK\r\n\r\n"));
    std::vector<std::string> script = MenuUp();
    // The report key's opening over the menu; the form and the captured screenshot.
    Add(&script, {"report-issue 50 Stuck at the gate", "wait-top ReportIssue", "wait 6", "report-state entered",
                  "comps entered BugTitle CharacterCount GameLogId cam_fader ResetScreenshot draw_info Severity"});
    // A two-byte description is refused.
    Add(&script, {"message ReportIssue BugDesc ab", "click-comp Send", "wait-top PopupMessage", "comps refused Text",
                  "click-comp Button_0", "wait-top ReportIssue"});
    // The screenshot mode, then a proper report.
    Add(&script, {"message ReportIssue BugDesc Fell\\sthrough\\sthe\\sfloor\\s&\\sgot\\sstuck", "click-comp cam_fader",
                  "wait 3", "report-state marking", "comps marking cam_fader ResetScreenshot draw_info",
                  "wait-clock 5200", "click-comp Send", "wait-top PopupMessage", "report-state sent",
                  "comps thanked Title Text", "click-comp Button_0", "wait-top MainMenu"});
    // The performance test of the small stage; the pointer stays off the stage's buttons. Its
    // measurement's 20 seconds pass on a clock four times the program's.
    Add(&script, {"fps-clock-rate 4", "push PerformanceTests", "wait-top PerformanceTests",
                  "click-comp LoadStage,PerformanceMeasurement,stages/performance-small.xml", "move 1,1",
                  "wait-top Stage", "fps-state started", "wait-top EditorPopup", "fps-state finished",
                  "comps result Title Text Button_0 Button_1", "click-comp Button_0", "wait-top MainMenu",
                  "wait 10"});
    BenchOptions options;
    options.size = kFullWindow;
    options.features = "STAGE_EDITOR,COBALTFERN_DEVELOPMENT_ENVIRONMENT,ISSUE_REPORTER";
    // Nothing listens on port 1: the results server does not answer.
    const std::string results = "http://127.0.0.1:1/dr-log/perf-logger.php";
    options.files = {{"prog.xml", ProgramFile(tracker.Url("/reportissue/"), results)}};
    options.timeout_seconds = 150;
    // The throttle and the measurement wait real seconds, while the program draws frame after
    // frame: the software GL draws them in the program's own thread, where rasteriser threads
    // of its own would only spend more cores on the same pictures.
    options.environment = {"LP_NUM_THREADS=0"};
    LogOnFailure on_failure;
    const ChildRun run = RunBench(script, options);
    on_failure.log = run.log;

    // Entering: the title came in, the form is fresh and the screens were captured.
    EXPECT_NE(std::string::npos, Item(run, "entered", "report").find("screenshot=1280x720 mode=0")) << run.log;
    EXPECT_EQ("Stuck at the gate", ReadComp(run, "entered", "BugTitle").text);
    EXPECT_EQ("0/512", ReadComp(run, "entered", "CharacterCount").text);
    EXPECT_EQ("NOT SET", ReadComp(run, "entered", "GameLogId").text);
    EXPECT_TRUE(ReadComp(run, "entered", "cam_fader").shown);
    EXPECT_FALSE(ReadComp(run, "entered", "ResetScreenshot").shown);
    EXPECT_FALSE(ReadComp(run, "entered", "draw_info").shown);
    EXPECT_EQ("Please enter a proper description for the bug.", ReadComp(run, "refused", "Text").text);
    // The screenshot mode swaps the buttons.
    EXPECT_NE(std::string::npos, Item(run, "marking", "report").find("mode=1"));
    EXPECT_FALSE(ReadComp(run, "marking", "cam_fader").shown);
    EXPECT_TRUE(ReadComp(run, "marking", "ResetScreenshot").shown);
    EXPECT_TRUE(ReadComp(run, "marking", "draw_info").shown);
    // Sent once, "Waiting" gone, thanked.
    EXPECT_NE(std::string::npos, Item(run, "sent", "report").find("count=1 crash=0 waiting=0"));
    EXPECT_EQ("Thank You!", ReadComp(run, "thanked", "Title").text);
    EXPECT_EQ("Bug report sent!", ReadComp(run, "thanked", "Text").text);
    // The tracker's request: the fields in order, the screenshot as the body.
    const std::vector<std::string> requests = tracker.Requests();
    ASSERT_EQ(1u, requests.size());
    const std::string& request = requests[0];
    EXPECT_EQ(0u, request.find("POST /reportissue/?project_id=proj&board_id=board&user=NOTSET&title=Stuck%20at%20the"
                               "%20gate&game_version=0.1.0&message=Fell%20through%20the%20floor%20.%20got%20stuck"
                               "%0Aversion%3A%200.1.0%0Ascreen_stack%3A%20"))
        << request;
    EXPECT_NE(std::string::npos, request.find("&severity=50&num_displays="));
    EXPECT_NE(std::string::npos, request.find("&has_screenshot=1&location="));
    const size_t body = request.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, body);
    EXPECT_EQ("\xff\xd8", request.substr(body + 4, 2));  // a JPEG

    // The measurement: started by the stage's start, finished with the stage paused.
    EXPECT_NE(std::string::npos, Item(run, "started", "fps").find("name=FirstSeconds")) << run.log;
    EXPECT_NE(std::string::npos, Item(run, "started", "fps").find("request=0"));
    const std::string finished = Item(run, "finished", "fps");
    EXPECT_NE(std::string::npos, finished.find("state=3")) << finished;
    EXPECT_NE(std::string::npos, finished.find("compromised=0 left=0.00 paused=1")) << finished;
    EXPECT_EQ("Measurement", ReadComp(run, "result", "Title").text);
    const std::string text = ReadComp(run, "result", "Text").text;
    EXPECT_EQ(0u, text.find("RESULT: ")) << text;
    EXPECT_NE(std::string::npos, text.find(" FPS\\n\\nResolution: ")) << text;
    EXPECT_EQ("Yes", ReadComp(run, "result", "Button_0").text);
    EXPECT_EQ("No", ReadComp(run, "result", "Button_1").text);
    // "Yes": the logger reached no server and said so.
    EXPECT_NE(std::string::npos, run.log.find("Performance result not sent: the results server answered -"));
}

}  // namespace
