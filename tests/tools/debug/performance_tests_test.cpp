#include "tools/debug/performance_tests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "framework/stage/fps_measurement.h"
#include "tests/engine/data/file_system_test_support.h"
#include "tests/support/loopback_server.h"
#include "tests/support/recorded_messages.h"
#include "tools/debug/screen_performance_chart.h"

namespace {

using test_support::LoopbackServer;

// ---- A controllable clock and a recording popup. ----

uint32_t g_now = 0;
uint32_t Clock() { return g_now; }

struct Popup {
    std::string title, text, buttons, screen, key;
};
std::vector<Popup>& Popups() {
    static std::vector<Popup> popups;
    return popups;
}
void RecordPopup(const char* title, const char* text, const char* buttons, const char* screen, const char* key) {
    Popups().push_back({title, text, buttons ? buttons : "", screen ? screen : "", key ? key : ""});
}
String Gpu() { return String("Mesa 'Fast'; GPU?"); }

std::string g_endpoint;
String Endpoint() { return String(g_endpoint.c_str()); }

class FpsMeasurementTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = GetFpsMeasurementServices();
        FpsMeasurementServices& services = GetFpsMeasurementServices();
        services.clock = Clock;
        services.show_popup = RecordPopup;
        services.gpu_text = Gpu;
        services.results_endpoint = Endpoint;
        g_now = 1000;
        g_endpoint.clear();
        Popups().clear();
        saved_program_ = DRI_Program;
        program_ = dr_program_t();
        snprintf(program_.id, sizeof(program_.id), "gloomkin");
        snprintf(program_.title, sizeof(program_.title), "Gloomkin");
        snprintf(program_.version, sizeof(program_.version), "0.1.0");
        program_.parameters.width = 1600;
        program_.parameters.height = 900;
        DRI_Program = &program_;
    }
    void TearDown() override {
        GetFpsMeasurementServices() = saved_;
        DRI_Program = saved_program_;
    }

    // Start, the warm-up ended at 500 ms, then frames updates over elapsed ms.
    void Measure(FpsMeasurement* m, int frames, uint32_t elapsed, bool hovered = false) {
        m->Start("FirstSeconds", 0.5f, 20.0f);
        g_now += 500;
        m->Update(nullptr);
        // The stage screen's hover or click during the run.
        if (hovered) m->MarkCompromised();
        const uint32_t start = g_now;
        for (int i = 1; i <= frames; i++) {
            g_now = start + static_cast<uint32_t>(static_cast<uint64_t>(elapsed) * i / frames);
            m->Update(nullptr);
        }
    }

    FpsMeasurementServices saved_;
    dr_program_t program_;
    dr_program_t* saved_program_ = nullptr;
};

TEST_F(FpsMeasurementTest, WarmUpIsNotCountedAndTheFinishingUpdateIs) {
    FpsMeasurement m;
    m.Start("FirstSeconds", 0.5f, 20.0f);
    EXPECT_EQ(FpsMeasurement::kWarmingUp, m.state);
    g_now += 499;
    m.Update(nullptr);
    EXPECT_EQ(FpsMeasurement::kWarmingUp, m.state);
    g_now += 1;
    m.Update(nullptr);  // ends the warm-up, not counted
    EXPECT_EQ(FpsMeasurement::kMeasuring, m.state);
    EXPECT_EQ(0, m.frames);
    EXPECT_FLOAT_EQ(20.0f, m.GetSecondsLeft());
    g_now += 20000;
    m.Update(nullptr);  // exactly the duration: still measuring
    EXPECT_EQ(FpsMeasurement::kMeasuring, m.state);
    g_now += 1;
    m.Update(nullptr);  // past it: counted, then finished
    EXPECT_EQ(FpsMeasurement::kFinished, m.state);
    EXPECT_EQ(2, m.frames);
    EXPECT_FLOAT_EQ(0.0f, m.GetSecondsLeft());
    // A second start while one is finished is ignored.
    m.Start("Other", 0.0f, 1.0f);
    EXPECT_STREQ("FirstSeconds", m.name.c_str());
}

TEST_F(FpsMeasurementTest, ResultPopupsTellTheTruncatedRateAndTheSetUp) {
    struct Case {
        int frames;
        uint32_t elapsed;
        bool compromised;
        int fps;
        std::string text;
        std::string buttons;
    } cases[] = {
        {1200, 20001, false, 59,
         "RESULT: 59 FPS\n\nResolution: 1600x900\nGPU: 'Mesa 'Fast'; GPU?'\n\n"
         "Send the result to Drabex online database?",
         "Yes,No"},
        {600, 20010, true, 29,
         "Result compromised, try not to interfere with the testing.\n\nRESULT: 29 FPS\n\nNot sending result to "
         "database.",
         "Ok sorry"},
    };
    for (const Case& c : cases) {
        Popups().clear();
        FpsMeasurement m;
        Measure(&m, c.frames, c.elapsed, c.compromised);
        ASSERT_EQ(1u, Popups().size()) << c.fps;
        EXPECT_EQ("Measurement", Popups()[0].title);
        EXPECT_EQ(c.text, Popups()[0].text);
        EXPECT_EQ(c.buttons, Popups()[0].buttons);
        EXPECT_EQ("PerformanceTests", Popups()[0].screen);
        EXPECT_EQ("SubmitResultsOnline", Popups()[0].key);
    }
}

TEST_F(FpsMeasurementTest, TheLogLineDropsGpuPunctuationAndTravelsAsLowerCaseHex) {
    PerfLoggerJob job;
    job.stage = "stages/a b;c.xml";
    job.fps = 59;
    job.program_title = "Gloomkin";
    job.program_version = "0.1.0";
    job.program_id = "gloomkin";
    job.gpu = "Mesa \"Fast\" 'X': a?b;c&d";
    job.width = 1600;
    job.height = 900;
    job.endpoint = "http://h/dr-log/perf-logger.php";
    EXPECT_STREQ(
        "START;program_title=Gloomkin;program_version=0.1.0;gpu=Mesa Fast X abcd;stage=stages/a b;c.xml;fps=59;"
        "resolution=1600x900;END",
        BuildPerfLogLine(job).c_str());
    EXPECT_STREQ("", HexEncodeBytes("").c_str());
    EXPECT_STREQ("3b4a7e20ff", HexEncodeBytes(";J~ \xff").c_str());
    const std::string url = BuildPerfLogUrl(job).c_str();
    EXPECT_EQ(0u, url.find("http://h/dr-log/perf-logger.php?command=log&program_id=gloomkin&line=5354415254"));
}

// The logger thread's body against the loopback server: the request carries the hex line;
// only a 200 makes the "sent" popup.
TEST_F(FpsMeasurementTest, TheLoggerTellsWhatTheServerAnswered) {
    struct Case {
        std::string reply;
        bool sent;
    } cases[] = {{"HTTP/1.0 200 OK\r\n\r\nok", true}, {"HTTP/1.0 500 Oops\r\n\r\n", false}};
    for (const Case& c : cases) {
        LoopbackServer server(LoopbackServer::Always(c.reply));
        Popups().clear();
        PerfLoggerJob* job = new PerfLoggerJob;
        job->stage = "s";
        job->fps = 60;
        job->program_id = "gid";
        job->endpoint = server.Url("/dr-log/perf-logger.php").c_str();
        const std::string expected_line = HexEncodeBytes(BuildPerfLogLine(*job).c_str()).c_str();
        RunPerfLogger(job);
        ASSERT_EQ(1u, server.Requests().size());
        const std::string request = server.Requests()[0];
        EXPECT_EQ(0u, request.find("POST /dr-log/perf-logger.php?command=log&program_id=gid&line=" + expected_line +
                                   " HTTP/1.0\r\n"))
            << request;
        EXPECT_NE(std::string::npos, request.find("Content-Type: application/x-www-form-urlencoded\r\n"));
        ASSERT_EQ(1u, Popups().size());
        EXPECT_EQ("TestRan", Popups()[0].key);
        EXPECT_EQ(c.sent, Popups()[0].text.find("has been sent") != std::string::npos) << Popups()[0].text;
    }
}

TEST_F(FpsMeasurementTest, SubmittingNeedsAFinishedRunAndAnEndpoint) {
    FpsMeasurement m;
    m.SubmitResult("s");  // idle: nothing
    EXPECT_EQ(FpsMeasurement::kIdle, m.state);
    Measure(&m, 100, 20001);
    ASSERT_EQ(FpsMeasurement::kFinished, m.state);
    Popups().clear();
    g_endpoint.clear();
    m.SubmitResult("s");  // no endpoint: nothing sent, no popup, idle again
    EXPECT_EQ(FpsMeasurement::kIdle, m.state);
    EXPECT_TRUE(Popups().empty());
}

// The real "PerfLogger" thread: its popup comes between frames, under the main-thread access
// lock that the frame opens.
class PerfLoggerThreadTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        saved_ = GetFpsMeasurementServices();
        FpsMeasurementServices& services = GetFpsMeasurementServices();
        services.clock = Clock;
        services.show_popup = RecordPopup;
        services.gpu_text = Gpu;
        services.results_endpoint = Endpoint;
        Popups().clear();
    }
    void TearDown() override {
        GetFpsMeasurementServices() = saved_;
        fs_test::FileSystemTest::TearDown();
    }
    FpsMeasurementServices saved_;
};

TEST_F(PerfLoggerThreadTest, ASubmittedResultIsSentFromItsThread) {
    LoopbackServer server(LoopbackServer::Always("HTTP/1.0 200 OK\r\n\r\n"));
    g_endpoint = server.Url("/dr-log/perf-logger.php");
    g_now = 1000;
    FpsMeasurement m;
    m.Start("FirstSeconds", 0.0f, 1.0f);
    m.Update(nullptr);
    g_now += 1001;
    m.Update(nullptr);
    ASSERT_EQ(FpsMeasurement::kFinished, m.state);
    Popups().clear();  // the result's own popup
    DRI_LockMainThreadAccess();
    m.SubmitResult("stage one");
    EXPECT_EQ(FpsMeasurement::kIdle, m.state);
    bool shown = false;
    for (int frame = 0; frame < 5000 && !shown; frame++) {  // at most about 5 s of frames
        DRI_OpenMainThreadAccess();
        shown = !Popups().empty();
        if (!shown) DR_Threading_Sleep(1);
    }
    DRI_UnlockMainThreadAccess();
    ASSERT_TRUE(shown);
    EXPECT_EQ("TestRan", Popups()[0].key);
    EXPECT_NE(std::string::npos, Popups()[0].text.find("has been sent"));
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_NE(std::string::npos, server.Requests()[0].find(HexEncodeBytes("stage=stage one;").c_str()));
    g_endpoint.clear();
}

// ---- Decoding the results server's answer and building the chart. ----

std::string Hex(const std::string& text) { return HexEncodeBytes(text.c_str()).c_str(); }

std::string Row(const std::string& date, const std::string& source, const std::string& line) {
    return date + ";" + source + ";" + Hex(line);
}

std::string Line(const std::string& gpu, const std::string& stage, const std::string& fps,
                 const std::string& resolution = "1600x900", const std::string& version = "0.1.0") {
    std::string line = "START;program_title=G;program_version=" + version + ";gpu=" + gpu + ";stage=" + stage + ";";
    if (!fps.empty()) line += "fps=" + fps + ";";
    return line + "resolution=" + resolution + ";END";
}

TEST(PerformanceChartTest, KeyLookupFollowsThePieceRules) {
    const std::string long_piece = "k=" + std::string(600, 'x');
    struct Case {
        std::string line, key, value;
    } cases[] = {
        {"a=1;b=2;c=3", "b", "2"},
        {"a=1;b=2=9;c=3", "b", "2"},       // up to the next "="
        {"a=1;ab=2", "b", ""},             // exact key
        {"a=1;b;b=4", "b", "4"},           // a piece without "=" has no key
        {"b=1;b=2", "b", "1"},             // first match
        {long_piece + ";k=short", "k", "short"},  // long pieces are skipped
        {"", "a", ""},
        {"a=", "a", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.value.c_str(), GetLogLineValue(c.line.c_str(), c.key.c_str()).c_str()) << c.line;
    }
}

TEST(PerformanceChartTest, HexDecodingIsLenient) {
    struct Case {
        std::string hex, text;
    } cases[] = {
        {"414243", "ABC"}, {"4a4B", "JK"}, {"41zz42", "AB"},  // "zz" is a zero byte, dropped
        {"414", "A@"},                                        // lone last character: low half 0
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.text.c_str(), DecodeHexText(c.hex.data(), c.hex.size()).c_str()) << c.hex;
    }
}

TEST(PerformanceChartTest, OnlyValidRowsAreDecoded) {
    const std::string answer =
        Row("2026-01-02 10:11:12", "Cobaltfern", Line("GPU A", "st", "50")) + "\n" +
        Row("2026-01-02 10:11:12", "Cobaltfern", "STARTX;fps=40;END") + "\n" +        // wrong start
        Row("2026-01-02 10:11:12", "Cobaltfern", "START;fps=40;EN") + "\n" +          // no ";END"
        Row("2026-01-02 10:11:12", "Cobaltfern", Line("GPU A", "st", "0")) + "\n" +   // fps 0
        Row("2026-01-02 10:11:12", "Cobaltfern", Line("GPU A", "st", "")) + "\n" +    // no fps
        Row("short", "Other", Line("GPU B", "st", "70")) + "\n" +                     // date under 9
        std::string(3000, 'a') + "\n" +                                               // too long a line
        "no columns";
    Array<PerformanceResult> results;
    DecodePerformanceAnswer(answer.data(), answer.size(), &results);
    ASSERT_EQ(2, results.Count());
    EXPECT_STREQ("2026-01-02", results[0].date.c_str());
    EXPECT_STREQ("Cobaltfern", results[0].source.c_str());
    EXPECT_STREQ("GPU A", results[0].gpu.c_str());
    EXPECT_STREQ("st", results[0].stage.c_str());
    EXPECT_STREQ("1600x900", results[0].resolution.c_str());
    EXPECT_STREQ("0.1.0", results[0].program_version.c_str());
    EXPECT_EQ(50, results[0].fps);
    EXPECT_STREQ("short", results[1].date.c_str());
    EXPECT_EQ(70, results[1].fps);
}

TEST(PerformanceChartTest, TheChartAveragesFiltersAndSorts) {
    std::string answer;
    const struct {
        const char* source;
        const char* gpu;
        const char* stage;
        const char* fps;
    } rows[] = {
        {"Cobaltfern", "GPU A", "st", "50"}, {"Cobaltfern", "GPU A", "st", "55"},   // one bar, average 52
        {"Cobaltfern", "GPU B", "st", "90"}, {"Cobaltfern", "", "st", "30"},         // no GPU text
        {"Other", "GPU C", "st", "200"},     {"Cobaltfern", "GPU D", "elsewhere", "300"},
    };
    for (const auto& row : rows) {
        answer += Row("2026-01-02 10:11:12", row.source, Line(row.gpu, row.stage, row.fps)) + "\n";
    }
    Array<PerformanceResult> results;
    DecodePerformanceAnswer(answer.data(), answer.size(), &results);
    PerformanceChart chart;
    PerformanceChart::Build(&chart, results, "Cobaltfern", nullptr, "st");
    EXPECT_STREQ("st", chart.title.c_str());
    ASSERT_EQ(3, chart.entries.Count());
    const struct {
        const char* label;
        int average, minimum, maximum;
    } expected[] = {
        {"GPU B @ 1600x900 (2026-01-02)", 90, 90, 90},
        {"GPU A @ 1600x900 (2026-01-02)", 52, 50, 55},
        {" @ 1600x900 (2026-01-02)", 30, 30, 30},
    };
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(expected[i].label, chart.entries[i]->label.c_str());
        EXPECT_EQ(expected[i].average, chart.entries[i]->average);
        EXPECT_EQ(expected[i].minimum, chart.entries[i]->minimum);
        EXPECT_EQ(expected[i].maximum, chart.entries[i]->maximum);
    }
    EXPECT_EQ(90, chart.maximum);
    // A version filter keeps only its rows.
    PerformanceChart filtered;
    PerformanceChart::Build(&filtered, results, "Cobaltfern", "9.9", "st");
    EXPECT_EQ(0, filtered.entries.Count());
}

// The fetch against the loopback server: the access request, nothing on a non-200.
class PerformanceFetchTest : public fs_test::FileSystemTest {};

TEST_F(PerformanceFetchTest, TheChartComesOnlyFromA200Answer) {
    const std::string rows = Row("2026-01-02 10:11:12", "Cobaltfern", Line("GPU A", "st", "61")) + "\n";
    struct Case {
        std::string reply;
        bool shown;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(rows.size()) + "\r\n\r\n" + rows, true},
        {"HTTP/1.0 404 Not Found\r\n\r\n" + rows, false},
        {"HTTP/1.0 200 OK\r\n\r\n", true},  // an empty answer: headings, no bars
    };
    for (const Case& c : cases) {
        LoopbackServer server(LoopbackServer::Always(c.reply));
        PerformanceChart chart;
        const bool shown = ScreenPerformanceTests::FetchChart(server.Url("/dr-log/perf-logger.php").c_str(), "gid",
                                                              "st", &chart);
        EXPECT_EQ(c.shown, shown);
        ASSERT_EQ(1u, server.Requests().size());
        EXPECT_EQ(0u, server.Requests()[0].find("POST /dr-log/perf-logger.php?command=access&program_id=gid HTTP/1.0"));
        if (!shown) continue;
        EXPECT_STREQ("Average FPS", chart.value_label.c_str());
        EXPECT_STREQ("GPU", chart.category_label.c_str());
        EXPECT_STREQ("st", chart.title.c_str());
        EXPECT_EQ(c.reply.find("61") != std::string::npos ? 1 : 0, chart.entries.Count());
    }
    // No endpoint: nothing fetched, one log line.
    test_support::ClearMessages();
    PerformanceChart chart;
    EXPECT_FALSE(ScreenPerformanceTests::FetchChart("", "gid", "st", &chart));
    EXPECT_EQ(1u, test_support::Texts(test_support::MessageKind::kLog, 1).size());
}

TEST(PerformanceTestsCommandTest, FieldsEndAtCommas) {
    const std::string long_field = std::string(2048, 'x');
    struct Case {
        std::string command;
        int index;
        std::string field;
    } cases[] = {
        {"LoadStage,PerformanceMeasurement,stages/a.xml", 1, "PerformanceMeasurement"},
        {"LoadStage,PerformanceMeasurement,stages/a.xml", 2, "stages/a.xml"},
        {"TimelineEvent,PerformanceMeasurement", 2, ""},
        {"TimelineEvent,PerformanceMeasurement,", 2, ""},
        {"ShowChart," + long_field, 1, ""},
        {"ShowChart," + std::string(2047, 'y'), 1, std::string(2047, 'y')},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.field.c_str(), ScreenPerformanceTests::CommandField(c.command.c_str(), c.index).c_str());
    }
}

}  // namespace
