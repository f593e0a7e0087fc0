#include "tools/debug/screen_report_issue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/buffer.h"
#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/http_client.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/core/url_encode.h"
#include "engine/data/file_system.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_strip.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "tools/debug/crash_info.h"

namespace {

const int kCaptureWidth = 1280;
const int kCaptureHeight = 720;
const int kCaptureFormat = 8;
const float kDefaultSeverity = 0.15f;
const float kHitMargin = 16.0f;

// Read by the script function while the capture renders; main thread only.
bool g_rendering_screenshot = false;

ScreenManager& Screens() { return ScreenManager::Instance(); }

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

bool IsTrueText(const char* value) {
    return value && (strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0);
}

bool IsDeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

String Parameter(const char* name) {
    const char* value = dr && dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter(name) : nullptr;
    return String(value ? value : "");
}

bool IsTrimmed(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool IsKept(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return c != 0 && strchr("\n !\"'*+,-.:;=?_", c) != nullptr;
}

// The text trimmed, every "&" made "+", then percent-encoded.
String EncodeField(const char* text) {
    String value = ScreenReportIssue::TrimText(text);
    value.Replace("&", "+");
    UrlEncode(&value);
    return value;
}

String Encoded(const char* text) {
    String value(text ? text : "");
    UrlEncode(&value);
    return value;
}

const char* ProgramVersion() { return DRI_Program ? DRI_Program->version : ""; }

// Reads the whole file; an unopened file gives an empty body.
bool ReadWholeFile(const char* path, Array<char>* bytes) {
    dr_file_t* file = DR_FileSystem_OpenFile(path, "rb");
    if (!file) return false;
    char chunk[4096];
    while (true) {
        const size_t got = DR_FileSystem_ReadFile(chunk, sizeof(chunk), file);
        for (size_t i = 0; i < got; i++) bytes->Add(chunk[i]);
        if (got < sizeof(chunk)) break;
    }
    DR_FileSystem_CloseFile(file);
    return true;
}

}  // namespace

IssueReporterHooks& GetIssueReporterHooks() {
    static IssueReporterHooks hooks;
    return hooks;
}

ScreenReportIssue::ScreenReportIssue() { SetName(kName); }

bool ScreenReportIssue::IsRenderingScreenshot() { return g_rendering_screenshot; }

// ---- The rules. ----

String ScreenReportIssue::SanitizeText(const char* text) {
    String clean(text ? text : "");
    String out;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(clean.c_str()); *c; c++) {
        out.AppendFormat("%c", IsKept(*c) ? static_cast<char>(*c) : '.');
    }
    return out;
}

String ScreenReportIssue::TrimText(const char* text) {
    if (!text) return String();
    const char* start = text;
    while (*start && IsTrimmed(*start)) start++;
    const char* end = start + strlen(start);
    while (end > start && IsTrimmed(end[-1])) end--;
    return String(start).Substring(0, static_cast<int>(end - start));
}

int ScreenReportIssue::LimitDescription(String* text) {
    int length = text->Length();
    if (length < kMaxDescription + 1) return length;
    while (length >= kMaxDescription + 1) length -= 2;
    *text = text->Substring(0, length);
    return kMaxDescription;
}

bool ScreenReportIssue::ThrottleAllows(uint32_t now, uint32_t last_send, int* send_count) {
    const int64_t d = static_cast<int64_t>(now) - static_cast<int64_t>(last_send);
    const int64_t s = d / 1000;
    if (d <= 60999) return s >= static_cast<int64_t>(*send_count) * *send_count + 5;
    *send_count = 0;
    return true;
}

String ScreenReportIssue::BuildReportUrl(const IssueReportFields& fields) {
    String url = fields.endpoint;
    url.AppendFormat("?project_id=%s&board_id=%s", fields.project_id.c_str(), fields.board_id.c_str());
    url.AppendFormat("&user=%s", Encoded("NOTSET").c_str());
    String message = fields.description;
    if (!fields.is_crash_report) {
        message.AppendFormat("\nversion: %s", fields.version.c_str());
        message.AppendFormat("\nscreen_stack: %s", fields.screen_stack.c_str());
    }
    if (fields.stage_on_stack) message.AppendFormat("\nlast gen: %s", fields.last_generation.c_str());
    url.AppendFormat("&title=%s", Encoded(fields.title.c_str()).c_str());
    url.AppendFormat("&game_version=%s", Encoded(fields.version.c_str()).c_str());
    url.AppendFormat("&message=%s", EncodeField(message.c_str()).c_str());
    url.AppendFormat("&severity=%d", static_cast<int>(lround(static_cast<double>(fields.severity) * 100.0)));
    url.AppendFormat("&num_displays=%d", fields.num_displays);
    if (fields.screenshot_mode) url.AppendFormat("&has_screenshot=1");
    if (fields.is_crash_report) url.AppendFormat("&crash_info=%s", EncodeField(fields.crash_info.c_str()).c_str());
    url.AppendFormat("&location=%.0f%%2C%.0f", fields.location[0], fields.location[1]);
    return url;
}

const char* ScreenReportIssue::ChooseBodyFile(const char* url) {
    if (url && strstr(url, "has_screenshot=") && !strstr(url, "crash_info=")) return kScreenshotPath;
    return kProfilePath;
}

int ScreenReportIssue::SendReport(const char* url) {
    Array<char> body;
    ReadWholeFile(ChooseBodyFile(url), &body);
    dr_buffer_t* response = nullptr;
    const int status = DR_HTTPRequest(DR_HTTP_POST, url, "application/x-www-form-urlencoded",
                                      body.Count() ? &body[0] : nullptr, body.Count(), &response, nullptr);
    if (response) DR_ReleaseBuffer(response);
    return status;
}

void ScreenReportIssue::PostBugReportThread(void* data) {
    String* url = static_cast<String*>(data);
    const int status = SendReport(url->c_str());
    delete url;
    DR_Threading_LockMainThreadAccess();
    ScreenManager& screens = Screens();
    screens.PopScreenByName("Waiting");
    if (status == 200) {
        screens.ShowPopup("Thank You!", "Bug report sent!", nullptr, nullptr, nullptr);
    } else {
        SERVICE_LOG(1, "The bug report was not sent: the issue tracker answered %d.", status);
        screens.ShowPopup("", "The bug report could not be sent. Please try again later.", nullptr, nullptr, nullptr);
    }
    DR_Threading_UnlockMainThreadAccess();
}

// ---- The screen. ----

bool ScreenReportIssue::OnLoad() {
    LoadUI("ui");
    selector_navigation_off = true;
    ScreenManager& screens = Screens();
    screens.SetCompText(GetComp("BugTitle"), "%s", "");
    screens.SetCompText(GetComp("BugReport"), "%s", "");
    screens.SetSliderValue(GetComp("Severity"), kDefaultSeverity);
    return true;
}

void ScreenReportIssue::OnEnter() {
    ScreenManager& screens = Screens();
    screens.SetCompVisible(GetComp("cam_fader"), true);
    screens.SetCompVisible(GetComp("ResetScreenshot"), false);
    screens.SetCompVisible(GetComp("draw_info"), false);
    screenshot_mode = false;
    sent = false;
    drawing = false;
    strokes.Clear();
    screens.SetCompText(GetComp("GameLogId"), "%s", "NOT SET");
}

void ScreenReportIssue::OnLeave() {
    ScreenManager& screens = Screens();
    if (sent) {
        screens.SetCompText(GetComp("BugTitle"), "%s", "");
        screens.SetCompText(GetComp("BugReport"), "%s", "");
        screens.SetSliderValue(GetComp("Severity"), kDefaultSeverity);
    }
    dr_graphics_api_t* graphics = Graphics();
    if (screenshot && graphics) graphics->DR_Graphics_ReleaseBitmap(screenshot);
    screenshot = nullptr;
    is_crash_report = false;
    CrashInfo::Instance().tracking = true;
}

void ScreenReportIssue::OnBackAction() { Screens().PopScreen(this, true); }

void ScreenReportIssue::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    ScreenManager& screens = Screens();
    if (strcmp(key, "CaptureStage") == 0) {
        capture_screens.Clear();
        if (IsTrueText(value)) {
            if (Screen* stage = Screen::GetScreen("Stage")) capture_screens.Add(stage);
        } else {
            capture_screens = screens.screen_stack;
        }
    } else if (strcmp(key, "IsCrashReport") == 0) {
        is_crash_report = IsTrueText(value);
    } else if (strcmp(key, "BugTitle") == 0) {
        screens.SetCompText(GetComp("BugTitle"), "%s", value ? value : "");
    } else if (strcmp(key, "BugDesc") == 0) {
        screens.SetCompText(GetComp("BugReport"), "%s", value ? value : "");
    } else if (strcmp(key, "BugSeverity") == 0) {
        screens.SetSliderValue(GetComp("Severity"), static_cast<float>(value ? atof(value) : 0.0) / 100.0f);
    }
}

void ScreenReportIssue::CaptureScreenshot() {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics) return;
    if (screenshot) graphics->DR_Graphics_ReleaseBitmap(screenshot);
    const dr_bitmap_params_t params = RenderTargetParams(kCaptureFormat, kCaptureWidth, kCaptureHeight);
    screenshot = graphics->DR_Graphics_CreateBitmap("RT_FEEDBACK", &params);
    if (!screenshot) return;
    g_rendering_screenshot = true;
    const Array<Screen*> screens_copy = capture_screens;
    Screens().RenderScreensToBitmap(screens_copy, screenshot);
    g_rendering_screenshot = false;
    Screens().RefreshAllComponents();
}

void ScreenReportIssue::OnUpdate(float dt) {
    (void)dt;
    ScreenManager& screens = Screens();
    // 1.
    if (screens.IsNamedScreenInStack("LoadingStage")) {
        screens.PopScreen(this, true);
        return;
    }
    // 2.
    if (UIComp* report = GetComp("BugReport")) {
        String text = screens.GetCompText(report, "");
        const int before = text.Length();
        const int shown = LimitDescription(&text);
        if (text.Length() != before) screens.SetCompText(report, "%s", text.c_str());
        screens.SetCompText(GetComp("CharacterCount"), "%d/%d", shown, kMaxDescription);
    }
    // 3.
    const bool shown_whole = leaving ? transition_phase <= 0.0f : transition_phase >= 1.0f;
    if (!screenshot && shown_whole) CaptureScreenshot();
    // 4.
    if (screenshot) DrawNextStroke();
    // 5.
    if (!drawing) strokes.Clear();
}

void ScreenReportIssue::DrawNextStroke() {
    UIComp* area = GetComp("Screenshot");
    dr_graphics_api_t* graphics = Graphics();
    if (!area || !graphics || strokes.Count() < 6) return;
    float local[4];
    for (int i = 0; i < 2; i++) {
        const float x = strokes[2 * i], y = strokes[2 * i + 1];
        const float* m = area->inverse_transform;
        local[2 * i] = m[0] * x + m[1] * y + m[3];
        local[2 * i + 1] = m[4] * x + m[5] * y + m[7];
    }
    strokes.RemoveAt(0);
    strokes.RemoveAt(0);
    graphics->DR_Graphics_PushRenderTarget(screenshot);
    const float one = 1.0f, zero = 0.0f;
    graphics->DR_Graphics_SetAlpha(&one);
    graphics->DR_Graphics_SetColor(&one, &zero, &zero);
    DrawBitmapBetweenPoints(CobaltfernFramework::Instance().engine_resources.tripatch_line, local[0], local[1],
                            local[2], local[3], 0.2f, true, 0.25f, 0.25f);
    graphics->DR_Graphics_PopRenderTargets();
}

void ScreenReportIssue::DrawFrame(UIComp* comp) const {
    dr_graphics_api_t* graphics = Graphics();
    const float w = comp->width, h = comp->height, zero = 0.0f;
    graphics->DR_Graphics_DrawLine(&zero, &zero, &w, &zero);
    graphics->DR_Graphics_DrawLine(&w, &zero, &w, &h);
    graphics->DR_Graphics_DrawLine(&w, &h, &zero, &h);
    graphics->DR_Graphics_DrawLine(&zero, &h, &zero, &zero);
}

void ScreenReportIssue::OnDrawComp(UIComp* comp) {
    dr_graphics_api_t* graphics = Graphics();
    if (!comp || !graphics || strcmp(comp->name.c_str(), "Screenshot") != 0) return;
    comp->PushTransform();
    const float one = 1.0f, alpha = comp->GetFinalAlpha();
    graphics->DR_Graphics_SetColor(&one, &one, &one);
    graphics->DR_Graphics_SetAlpha(&alpha);
    if (screenshot && screenshot->width > 0) {
        if (comp->width >= 2.0f) {
            const float x = comp->width * 0.5f, y = comp->height * 0.5f, angle = 0.0f;
            const float scale = comp->width / static_cast<float>(screenshot->width);
            graphics->DR_Graphics_DrawBitmapRS(screenshot, &x, &y, &angle, &scale);
        }
        DrawFrame(comp);
    } else {
        DrawFrame(comp);
        if (dr_font_t* font = CobaltfernFramework::Instance().engine_resources.small_font) {
            const int centred = 12;
            const float text_scale = 0.5f / (comp->scale != 0.0f ? comp->scale : 1.0f), angle = 0.0f;
            const float x = comp->width * 0.5f, y = comp->height * 0.5f;
            graphics->DR_Graphics_SetTextAlign(&centred);
            graphics->DR_Graphics_SetTextTransform(&text_scale, &text_scale, &angle);
            graphics->DR_Graphics_DrawText(font, &x, &y, "%s", "Please Wait...");
        }
    }
    comp->PopTransform();
}

bool ScreenReportIssue::OnEvent(const dr_event_t* event) {
    if (!event || !screenshot_mode) return IsDeveloperMode();
    const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
    switch (event->type) {
        case DR_EVENT_POINTER_DOWN: {
            UIComp* area = GetComp("Screenshot");
            if (area && area->ContainsPointWithRadius(x, y, kHitMargin)) {
                drawing = true;
                strokes.Add(x);
                strokes.Add(y);
            }
            return true;
        }
        case DR_EVENT_POINTER_UP:
            drawing = false;
            strokes.Add(x);
            strokes.Add(y);
            return true;
        case DR_EVENT_POINTER_MOVE:
            if (drawing) {
                strokes.Add(x);
                strokes.Add(y);
            }
            return true;
        default:
            return IsDeveloperMode();
    }
}

String ScreenReportIssue::GetBugTitle() const {
    const String text = Screens().GetCompText(GetComp("BugTitle"), "");
    return SanitizeText(TrimText(text.c_str()).c_str());
}

String ScreenReportIssue::GetBugReport() const {
    const String text = Screens().GetCompText(GetComp("BugReport"), "");
    return SanitizeText(TrimText(text.c_str()).c_str());
}

bool ScreenReportIssue::Validate() {
    if (GetBugTitle().Length() <= 2) {
        Screens().ShowPopup("", "Please enter a proper title for the bug.", nullptr, nullptr, nullptr);
        return false;
    }
    if (GetBugReport().Length() <= 2) {
        Screens().ShowPopup("", "Please enter a proper description for the bug.", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

bool ScreenReportIssue::OnClick(UIComp* comp) {
    if (!comp) return true;
    const char* name = comp->name.c_str();
    ScreenManager& screens = Screens();
    if (strncmp(name, "cam_", 4) == 0 && !screenshot_mode) {
        screens.SetCompVisible(GetComp("cam_fader"), false);
        screens.SetCompVisible(GetComp("ResetScreenshot"), true);
        screens.SetCompVisible(GetComp("draw_info"), true);
        screenshot_mode = true;
    }
    if (strcmp(name, "ResetScreenshot") == 0) {
        dr_graphics_api_t* graphics = Graphics();
        if (screenshot && graphics) graphics->DR_Graphics_ReleaseBitmap(screenshot);
        screenshot = nullptr;
    }
    if (strcmp(name, "Send") == 0) {
        if (!Validate()) return true;
        const uint32_t now = DR_GetTime();
        if (!ThrottleAllows(now, last_send_time, &send_count)) {
            screens.ShowPopup("", "Server under load. Please wait a few seconds before submitting.", nullptr, nullptr,
                              nullptr);
            return true;
        }
        screens.PushScreenByName("Waiting", 0);
        PostReport();
        sent = true;
        send_count++;
        last_send_time = now;
        screens.PopScreen(this, true);
    }
    return true;
}

void ScreenReportIssue::PostReport() {
    ScreenManager& screens = Screens();
    IssueReporterHooks& hooks = GetIssueReporterHooks();
    CrashInfo& crash = CrashInfo::Instance();
    IssueReportFields fields;
    fields.endpoint = Parameter("issue_report_endpoint");
    fields.project_id = Parameter("issue_report_project_id");
    fields.board_id = Parameter("issue_report_board_id");
    fields.title = GetBugTitle();
    fields.description = GetBugReport();
    fields.version = ProgramVersion();
    for (int i = 0; i < screens.screen_stack.Count(); i++) {
        fields.screen_stack.AppendFormat("%s%s", i ? ", " : "", screens.screen_stack[i]->GetName());
    }
    fields.stage_on_stack = screens.IsNamedScreenInStack("Stage");
    if (fields.stage_on_stack && hooks.last_generation) fields.last_generation = hooks.last_generation();
    fields.is_crash_report = is_crash_report;
    fields.screenshot_mode = screenshot_mode;
    fields.severity = screens.GetSliderValue(GetComp("Severity"));
    dr_graphics_api_t* graphics = Graphics();
    fields.num_displays = graphics && graphics->DR_Graphics_GetNumDisplays ? graphics->DR_Graphics_GetNumDisplays() : 1;
    if (is_crash_report) fields.crash_info = crash.GetReportText();
    if (!hooks.player_position || !hooks.player_position(&fields.location[0], &fields.location[1])) {
        fields.location[0] = crash.player_pos[0];
        fields.location[1] = crash.player_pos[1];
    }
    if (fields.endpoint.IsEmpty()) {
        SERVICE_LOG(1, "The bug report was not sent: the setting issue_report_endpoint is empty.");
        screens.PopScreenByName("Waiting");
        screens.ShowPopup("", "The bug report could not be sent: no issue tracker is set up.", nullptr, nullptr,
                          nullptr);
        return;
    }
    const String url = BuildReportUrl(fields);

    // The attachments. Old files of an earlier report never travel with this one.
    DR_FileSystem_DeleteFile(kScreenshotPath);
    DR_FileSystem_DeleteFile(kProfilePath);
    if (screenshot && graphics) {
        graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels(screenshot);
        graphics->DR_Graphics_SaveBitmap(screenshot, kScreenshotPath, 75);
    }
    if (hooks.write_profile) hooks.write_profile(kProfilePath);

    String* owned = new String(url);
    if (DR_Threading_CreateThread("PostBugReport", PostBugReportThread, owned, 0) == 0) {
        delete owned;
        SERVICE_LOG(1, "The bug report was not sent: the thread PostBugReport did not start.");
        screens.PopScreenByName("Waiting");
    }
}
