// The editor bench's steps for the issue reporter and the performance tests:
//   report-issue SEVERITY TITLE   opens the issue reporter as the game's report key does (the
//                                 whole screen stack, no description), with that title
//   report-state LABEL            the reporter's state: screenshot size, screenshot mode,
//                                 strokes waiting, sent, send count, crash report, "Waiting"
//                                 on the stack, the top screen
//   wait-clock MS                 holds the program until its clock (DR_GetTime) reads MS, for
//                                 what waits real seconds, such as the report throttle
//   fps-state LABEL               the active stage's frame-rate measurement: state, frames,
//                                 compromised, seconds left, the stage's pause and the
//                                 measurement request setting
//   fps-clock-rate N              from here on the measurement's clock runs N times as fast as
//                                 the program's, so its fixed seconds pass sooner while the
//                                 program draws on
#include <stdio.h>
#include <string.h>

#include <string>

#include "engine/core/dr_api.h"
#include "framework/stage/fps_measurement.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/stage.h"
#include "game/modules/gloomkin_game.h"
#include "tests/support/editor_bench_verbs.h"
#include "tools/debug/screen_report_issue.h"

namespace {

const char* TopName() {
    Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    return top ? top->GetName() : "(none)";
}

std::string ReportIssue(const char* rest) {
    int severity = 0;
    int used = 0;
    if (!rest || sscanf(rest, "%d %n", &severity, &used) < 1) return "it needs a severity and a title";
    GloomkinGame::Instance().ReportIssue(false, rest + used, "", severity);
    return "";
}

std::string ReportState(const char* rest) {
    char label[64] = "";
    if (!rest || sscanf(rest, "%63s", label) < 1) return "it needs a label";
    Screen* screen = Screen::FindScreen(ScreenReportIssue::kName);
    if (!screen) return "there is no ReportIssue screen";
    ScreenReportIssue* reporter = static_cast<ScreenReportIssue*>(screen);
    BenchLog("Editor host [%s] report: screenshot=%dx%d mode=%d strokes=%d sent=%d count=%d crash=%d waiting=%d "
             "top=%s",
             label, reporter->screenshot ? reporter->screenshot->width : 0,
             reporter->screenshot ? reporter->screenshot->height : 0, reporter->screenshot_mode ? 1 : 0,
             reporter->strokes.Count() / 2, reporter->sent ? 1 : 0, reporter->send_count,
             reporter->is_crash_report ? 1 : 0, ScreenManager::Instance().IsNamedScreenInStack("Waiting") ? 1 : 0,
             TopName());
    return "";
}

std::string FpsState(const char* rest) {
    char label[64] = "";
    if (!rest || sscanf(rest, "%63s", label) < 1) return "it needs a label";
    Stage* stage = Stage::GetActive();
    if (!stage) return "there is no stage";
    const FpsMeasurement& m = stage->fps_measurement;
    BenchLog("Editor host [%s] fps: state=%d name=%s frames=%d compromised=%d left=%.2f paused=%d request=%d "
             "stage=%s top=%s",
             label, m.state, m.name.c_str(), m.frames, m.compromised ? 1 : 0, m.GetSecondsLeft(),
             stage->paused ? 1 : 0,
             CobaltfernFramework::Instance().GetSettingBoolean(SETTING_run_performance_measurement) ? 1 : 0,
             stage->name.c_str(), TopName());
    return "";
}

std::string WaitClock(const char* rest) {
    unsigned long until = 0;
    if (!rest || sscanf(rest, "%lu", &until) < 1) return "it needs milliseconds";
    while (dr->DR_GetTime() < until) dr->threading->DR_Threading_Sleep(20);
    return "";
}

// The measurement's clock: the program's, sped up from the moment the rate was set.
uint32_t g_clock_base = 0;
uint32_t g_clock_rate = 1;
uint32_t FastClock() { return g_clock_base + (dr->DR_GetTime() - g_clock_base) * g_clock_rate; }

std::string FpsClockRate(const char* rest) {
    unsigned rate = 0;
    if (!rest || sscanf(rest, "%u", &rate) < 1 || rate < 1) return "it needs a rate of 1 or more";
    g_clock_base = dr->DR_GetTime();
    g_clock_rate = rate;
    GetFpsMeasurementServices().clock = FastClock;
    return "";
}

BenchVerbRegistration wait_clock("wait-clock", WaitClock);
BenchVerbRegistration fps_clock_rate("fps-clock-rate", FpsClockRate);
BenchVerbRegistration report_issue("report-issue", ReportIssue);
BenchVerbRegistration report_state("report-state", ReportState);
BenchVerbRegistration fps_state("fps-state", FpsState);

}  // namespace
