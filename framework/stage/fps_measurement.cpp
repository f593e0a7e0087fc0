#include "framework/stage/fps_measurement.h"

#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/http_client.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "framework/stage/stage.h"

namespace {

const char kPopupTitle[] = "Measurement";
const char kReplyScreen[] = "PerformanceTests";

uint32_t Now() {
    FpsMeasurementServices& services = GetFpsMeasurementServices();
    return services.clock ? services.clock() : DR_GetTime();
}

String GpuText() {
    FpsMeasurementServices& services = GetFpsMeasurementServices();
    if (services.gpu_text) return services.gpu_text();
    const char* answer = dr && dr->DR_Call ? dr->DR_Call("PlatformInfo", "GPUDesc") : nullptr;
    return String(answer ? answer : "");
}

String ResultsEndpoint() {
    FpsMeasurementServices& services = GetFpsMeasurementServices();
    if (services.results_endpoint) return services.results_endpoint();
    const char* value = dr && dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter("performance_results_endpoint")
                                                         : nullptr;
    return String(value ? value : "");
}

void ShowPopup(const char* text, const char* buttons, const char* reply_key) {
    FpsMeasurementServices& services = GetFpsMeasurementServices();
    if (services.show_popup) services.show_popup(kPopupTitle, text, buttons, kReplyScreen, reply_key);
}

void CurrentSize(int32_t* width, int32_t* height) {
    *width = DRI_Program ? DRI_Program->parameters.width : 0;
    *height = DRI_Program ? DRI_Program->parameters.height : 0;
}

void PerfLoggerThread(void* data) { RunPerfLogger(static_cast<PerfLoggerJob*>(data)); }

}  // namespace

FpsMeasurementServices& GetFpsMeasurementServices() {
    static FpsMeasurementServices services;
    return services;
}

void FpsMeasurement::Start(const char* measurement_name, float warmup_seconds, float duration_seconds) {
    if (state != kIdle) return;
    compromised = false;
    name = measurement_name ? measurement_name : "";
    phase_start = Now();
    warmup_ms = static_cast<int32_t>(warmup_seconds * 1000.0f);
    duration_ms = static_cast<int32_t>(duration_seconds * 1000.0f);
    frames = 0;
    state = kWarmingUp;
}

void FpsMeasurement::Update(Stage* stage) {
    if (state == kMeasuring) {
        frames++;
        if (static_cast<int64_t>(Now() - phase_start) > duration_ms) Finish(stage);
    } else if (state == kWarmingUp) {
        const uint32_t now = Now();
        if (static_cast<int64_t>(now - phase_start) >= warmup_ms) {
            state = kMeasuring;
            phase_start = now;
            frames = 0;
        }
    }
}

int32_t FpsMeasurement::GetFps() const {
    const double elapsed = static_cast<double>(end_time - phase_start);
    if (frames <= 0 || elapsed <= 0.0) return 0;
    return static_cast<int32_t>(1000.0 / (elapsed / static_cast<double>(frames)));
}

void FpsMeasurement::Finish(Stage* stage) {
    if (state != kMeasuring) return;
    state = kFinished;
    end_time = Now();
    if (stage) stage->SetPaused(true);
    const int32_t fps = GetFps();
    String text;
    const char* buttons;
    if (compromised) {
        text.AssignFormat("Result compromised, try not to interfere with the testing.\n\nRESULT: %d FPS\n\n"
                          "Not sending result to database.",
                          fps);
        buttons = "Ok sorry";
    } else {
        int32_t width, height;
        CurrentSize(&width, &height);
        const String gpu = GpuText();
        text.AssignFormat("RESULT: %d FPS\n\nResolution: %dx%d\nGPU: '%s'\n\n"
                          "Send the result to Drabex online database?",
                          fps, width, height, gpu.c_str());
        buttons = "Yes,No";
    }
    ShowPopup(text.c_str(), buttons, "SubmitResultsOnline");
}

float FpsMeasurement::GetSecondsLeft() const {
    const double left = (static_cast<double>(duration_ms) + static_cast<double>(phase_start) -
                         static_cast<double>(Now())) / 1000.0;
    return left > 0.0 ? static_cast<float>(left) : 0.0f;
}

void FpsMeasurement::SubmitResult(const char* stage_name) {
    if (state != kFinished) return;
    state = kIdle;
    PerfLoggerJob* job = new PerfLoggerJob;
    job->stage = stage_name ? stage_name : "";
    job->fps = GetFps();
    if (DRI_Program) {
        job->program_title = DRI_Program->title;
        job->program_version = DRI_Program->version;
        job->program_id = DRI_Program->id;
    }
    job->gpu = GpuText();
    CurrentSize(&job->width, &job->height);
    job->endpoint = ResultsEndpoint();
    if (job->endpoint.IsEmpty()) {
        SERVICE_LOG(1, "Performance result not sent: the setting performance_results_endpoint is empty.");
        delete job;
        return;
    }
    if (DR_Threading_CreateThread("PerfLogger", PerfLoggerThread, job, 0) == 0) {
        SERVICE_LOG(1, "Performance result not sent: the thread PerfLogger did not start.");
        delete job;
    }
}

String BuildPerfLogLine(const PerfLoggerJob& job) {
    String gpu;
    for (const char* c = job.gpu.c_str(); *c; c++) {
        if (strchr("\"'?:;&", *c)) continue;
        gpu.AppendFormat("%c", *c);
    }
    return String::Format("START;program_title=%s;program_version=%s;gpu=%s;stage=%s;fps=%d;resolution=%dx%d;END",
                          job.program_title.c_str(), job.program_version.c_str(), gpu.c_str(), job.stage.c_str(),
                          job.fps, job.width, job.height);
}

String HexEncodeBytes(const char* text) {
    String hex;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c; c++) {
        hex.AppendFormat("%.2x", *c);
    }
    return hex;
}

String BuildPerfLogUrl(const PerfLoggerJob& job) {
    const String line = BuildPerfLogLine(job);
    return String::Format("%s?command=log&program_id=%s&line=%s", job.endpoint.c_str(), job.program_id.c_str(),
                          HexEncodeBytes(line.c_str()).c_str());
}

int RunPerfLogger(PerfLoggerJob* job) {
    if (!job) return 0;
    const String url = BuildPerfLogUrl(*job);
    dr_buffer_t* response = nullptr;
    const int status = DR_HTTPRequest(DR_HTTP_POST, url.c_str(), "application/x-www-form-urlencoded", nullptr, 0,
                                      &response, nullptr);
    if (response) DR_ReleaseBuffer(response);
    if (dr && dr->DR_DebugPrint && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled()) {
        dr->DR_DebugPrint("Logger result %d", status);
    }
    // The popup tells what really happened, shown between frames.
    DR_Threading_LockMainThreadAccess();
    if (status == 200) {
        const String text = String::Format(
            "RESULT: %d FPS\n\nThe result has been sent to Drabex online database. You can browse the results in "
            "Performance Tests screen.",
            job->fps);
        ShowPopup(text.c_str(), "OK", "TestRan");
    } else {
        SERVICE_LOG(1, "Performance result not sent: the results server answered %d.", status);
        const String text = String::Format("RESULT: %d FPS\n\nThe result could not be sent (%d).", job->fps, status);
        ShowPopup(text.c_str(), "OK", "TestRan");
    }
    DR_Threading_UnlockMainThreadAccess();
    delete job;
    return status;
}
