// The frame-rate measurement a stage runs for the performance tests: a warm-up, then stage
// updates counted for a fixed time; at its end the stage pauses and a popup offers to send the
// result to the results server, which a "PerfLogger" thread does.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

class Stage;

// What the measurement reaches outside the stage; the performance tests' screen fills it at
// start-up. Empty slots answer as follows: no popup, the engine clock, the platform's answer
// for the GPU text and the program parameter "performance_results_endpoint".
struct FpsMeasurementServices {
    // Shows a popup with comma-separated buttons; the answer goes to reply_screen under
    // reply_key. Called on the main thread, or under the main-thread access lock.
    void (*show_popup)(const char* title, const char* text, const char* buttons, const char* reply_screen,
                       const char* reply_key) = nullptr;
    uint32_t (*clock)() = nullptr;          // milliseconds
    String (*gpu_text)() = nullptr;         // the GL renderer text
    String (*results_endpoint)() = nullptr; // base URL; empty: results are not sent
};
FpsMeasurementServices& GetFpsMeasurementServices();

// One submitted result on its way to the results server; the logger thread owns it. Every
// text is taken on the main thread before the thread starts.
struct PerfLoggerJob {
    String stage;
    int32_t fps = 0;
    String program_title, program_version, program_id;
    String gpu;
    int32_t width = 0, height = 0;
    String endpoint;
};

// The measurement (one per stage). The names Start/Update are the measurement's warm-up and
// per-frame step.
class FpsMeasurement {
public:
    enum { kIdle = 0, kWarmingUp = 1, kMeasuring = 2, kFinished = 3 };

    void Reset() { state = kIdle; }
    // Ignored unless idle.
    void Start(const char* measurement_name, float warmup_seconds, float duration_seconds);
    // One stage update; stage is paused at the end (may be null in tests).
    void Update(Stage* stage);
    void Finish(Stage* stage);
    // Seconds left of the measuring phase, never below 0.
    float GetSecondsLeft() const;
    // Sends a finished result (state 3) of the named stage from a "PerfLogger" thread; the
    // measurement becomes idle. Nothing otherwise.
    void SubmitResult(const char* stage_name);
    // 1000 / ((end_time - phase_start) / frames), in double precision, truncated.
    int32_t GetFps() const;
    void MarkCompromised() {
        if (state == kWarmingUp || state == kMeasuring) compromised = true;
    }

    String name;
    int32_t state = kIdle;
    uint32_t phase_start = 0;
    uint32_t end_time = 0;
    int32_t frames = 0;
    int32_t warmup_ms = 0;
    int32_t duration_ms = 0;
    bool compromised = false;
};

// The log line "START;program_title=..;program_version=..;gpu=..;stage=..;fps=..;resolution=WxH;END"
// with the GPU text stripped of double quotes, apostrophes, '?', ':', ';' and '&'.
String BuildPerfLogLine(const PerfLoggerJob& job);
// Every byte of text as two lower-case hex digits.
String HexEncodeBytes(const char* text);
// endpoint + "?command=log&program_id=<id>&line=<hex of the log line>".
String BuildPerfLogUrl(const PerfLoggerJob& job);
// The thread body: sends the job, then under the main-thread access lock shows the "sent"
// popup after a 200, or logs and shows a failure popup. Owns and deletes the job. Returns the
// HTTP status (or a negative error).
int RunPerfLogger(PerfLoggerJob* job);
