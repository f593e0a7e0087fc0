// The screen "ReportIssue": a tester writes a bug report (title, description, severity), may
// mark a screenshot of the game with red strokes, and sends it with the game's state to the
// issue-tracker bridge from a "PostBugReport" thread. Crash reports come through it too.
//
// UI file "ui/ReportIssue.xml": editboxes "BugTitle" and "BugReport" (at most 512 bytes), the
// slider "Severity" (value x 100), the text "CharacterCount", the area "Screenshot", the text
// "GameLogId", "cam_fader" (any "cam_" button starts the screenshot mode), the button
// "ResetScreenshot", the hint "draw_info" and the button "Send".
//
// Settings (program parameters, empty by default: an empty endpoint turns sending off, with
// one log line): "issue_report_endpoint", "issue_report_project_id", "issue_report_board_id".
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

struct dr_bitmap_t;
struct dr_event_t;
class UIComp;

// What the reporter reads from the game; the game fills it at start-up. Empty slots answer as
// a game without stage facts, players or profile.
struct IssueReporterHooks {
    // "tutorial", "hub" or "<level source> seed:<seed>": the game's last generation.
    String (*last_generation)() = nullptr;
    // Player 0's position; false without a player 0.
    bool (*player_position)(float* x, float* y) = nullptr;
    // Writes the current profile's packed copy to path; false (and nothing written) when
    // there is none to send.
    bool (*write_profile)(const char* path) = nullptr;
};
IssueReporterHooks& GetIssueReporterHooks();

// Everything the report's URL carries, gathered on the main thread.
struct IssueReportFields {
    String endpoint, project_id, board_id;
    String title;         // cleaned
    String description;   // cleaned
    String version;
    String screen_stack;  // names bottom first, ", " between
    bool stage_on_stack = false;
    String last_generation;
    bool is_crash_report = false;
    bool screenshot_mode = false;
    float severity = 0.0f;  // the slider's value 0..1
    int32_t num_displays = 1;
    String crash_info;
    float location[2] = {0.0f, 0.0f};
};

class ScreenReportIssue : public Screen {
public:
    static constexpr const char* kName = "ReportIssue";
    static constexpr int kMaxDescription = 512;
    static constexpr const char* kScreenshotPath = "cache://latest-stage.jpg";
    static constexpr const char* kProfilePath = "cache://packed.save";

    ScreenReportIssue();
    ~ScreenReportIssue() override = default;

    bool OnLoad() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    void CaptureScreenshot();
    bool Validate();
    void PostReport();
    String GetBugTitle() const;
    String GetBugReport() const;

    // ---- The rules, on plain values. ----
    // Bytes other than digits, ASCII letters, line feed, space and !"'*+,-.:;=?_ become '.'.
    static String SanitizeText(const char* text);
    // Tab, line feed, carriage return and space removed at both ends.
    static String TrimText(const char* text);
    // Drops two bytes at a time from the end while the text is 513 bytes or longer; returns
    // the count shown (512 when anything was dropped).
    static int LimitDescription(String* text);
    // The send throttle: true when a send at now is allowed; resets count after 61 s.
    static bool ThrottleAllows(uint32_t now, uint32_t last_send, int* send_count);
    static String BuildReportUrl(const IssueReportFields& fields);
    // "cache://latest-stage.jpg" for a screenshot report that is not a crash report, else
    // "cache://packed.save".
    static const char* ChooseBodyFile(const char* url);
    // Sends the report of the URL with its body file; the HTTP status or a negative error.
    static int SendReport(const char* url);
    // The thread body: sends, then under the main-thread access lock pops "Waiting" and shows
    // the outcome. Owns the URL (a String).
    static void PostBugReportThread(void* url);
    // Set while the screenshot renders the screens (the script's IsRenderingScreenshot).
    static bool IsRenderingScreenshot();

    dr_bitmap_t* screenshot = nullptr;
    Array<Screen*> capture_screens;
    Array<float> strokes;  // x, y pairs
    bool drawing = false;
    bool screenshot_mode = false;
    bool is_crash_report = false;
    bool sent = false;
    int send_count = 0;
    uint32_t last_send_time = 0;

private:
    void DrawFrame(UIComp* comp) const;
    void DrawNextStroke();
};
