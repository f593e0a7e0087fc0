#include "framework/flow/message_console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/service_messages.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"

namespace {

const char* const kConsoleFont = "editor/ui/fonts/small.mft";
// The last part of a message's time in which it fades out.
const int kFadeMilliseconds = 250;

dr_graphics_api_t* G() { return dr->graphics; }

int Now() { return static_cast<int>(dr->DR_GetTime()); }

class ConsoleLock {
public:
    explicit ConsoleLock(dr_mutex_t* mutex) : mutex_(mutex) { dr->threading->DR_Threading_LockMutex(mutex_); }
    ~ConsoleLock() { dr->threading->DR_Threading_UnlockMutex(mutex_); }
    ConsoleLock(const ConsoleLock&) = delete;
    ConsoleLock& operator=(const ConsoleLock&) = delete;

private:
    dr_mutex_t* mutex_;
};

}  // namespace

CobaltfernConsole::~CobaltfernConsole() {
    for (int i = 0; i < messages.Count(); i++) delete messages[i];
    messages.Reset();
}

void CobaltfernConsole::Initialize() {
    lock = dr->threading->DR_Threading_CreateMutex("CF_Console");
    enabled = true;
}

void CobaltfernConsole::Shutdown() {
    if (lock) {
        ConsoleLock hold(lock);
        enabled = false;
    }
    enabled = false;
    for (int i = 0; i < messages.Count(); i++) delete messages[i];
    messages.Clear();
    if (lock && dr && dr->threading) dr->threading->DR_Threading_DestroyMutex(lock);
    lock = nullptr;
}

CobaltfernConsoleMessage* CobaltfernConsole::AddMessage(int level, const char* text, float seconds) {
    if (!enabled) return nullptr;
    if (!text) text = "";
    ConsoleLock hold(lock);
    const int duration = static_cast<int>(seconds * 1000.0f);
    const int now = Now();
    const int first = messages.Count() > kComparedMessages ? messages.Count() - kComparedMessages : 0;
    for (int i = first; i < messages.Count(); i++) {
        CobaltfernConsoleMessage* message = messages[i];
        if (strcmp(message->text.c_str(), text) != 0) continue;
        message->start_time = now;
        if (duration > message->duration) message->duration = duration;
        return message;
    }
    CobaltfernConsoleMessage* message = new CobaltfernConsoleMessage;
    message->level = level;
    message->text = text;
    message->start_time = now;
    message->duration = duration;
    if (duration > 0) SERVICE_LOG(level, "%s", text);
    messages.Add(message);
    return message;
}

void CobaltfernConsole::Printf(int level, const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    AddMessage(level, buffer, 5.0f);
}

void CobaltfernConsole::AddText(int level, const char* text) { AddMessage(level, text, 5.0f); }

void CobaltfernConsole::Update() {
    if (!enabled) return;
    ConsoleLock hold(lock);
    const int now = Now();
    for (int i = 0; i < messages.Count();) {
        CobaltfernConsoleMessage* message = messages[i];
        if (message->start_time + message->duration <= now) {
            delete message;
            messages.RemoveAt(i);
        } else {
            i++;
        }
    }
}

void CobaltfernConsole::Draw() {
    if (!enabled) return;
    // Before the engine settings exist the warnings are drawn.
    const CobaltfernFramework& framework = CobaltfernFramework::Instance();
    if (framework.GetSettingHandle(SETTING_draw_engine_warnings) &&
        !framework.GetSettingBoolean(SETTING_draw_engine_warnings))
        return;
    dr_graphics_api_t* g = G();
    const float one = 1.0f, no_angle = 0.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &no_angle);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
    const int centred = 8;
    g->DR_Graphics_SetTextAlign(&centred);
    float screen_width = 0.0f;
    ScreenManager::GetWindowSize(&screen_width, nullptr);
    const float x = 0.5f * screen_width;
    const float wrap = 0.8f * screen_width;
    g->DR_Graphics_SetTextWrapWidth(&wrap);
    dr_font_t* font = g->DR_Graphics_GetFont(kConsoleFont);
    const float line_height = g->DR_Graphics_GetTextHeight(font, "%s", "X");
    float y = 10.0f;
    {
        ConsoleLock hold(lock);
        const int now = Now();
        const int first = messages.Count() > kDrawnMessages ? messages.Count() - kDrawnMessages : 0;
        for (int i = first; i < messages.Count(); i++) {
            const CobaltfernConsoleMessage* message = messages[i];
            const float blue = message->level == 1 ? 0.0f : 1.0f;
            g->DR_Graphics_SetColor(&one, &one, &blue);
            float alpha = 1.0f;
            if (message->duration > 0) {
                const int left = message->start_time + message->duration - now;
                if (left < kFadeMilliseconds) alpha = left > 0 ? static_cast<float>(left) / kFadeMilliseconds : 0.0f;
            }
            g->DR_Graphics_SetAlpha(&alpha);
            g->DR_Graphics_DrawText(font, &x, &y, "%s", message->text.c_str());
            y += g->DR_Graphics_GetTextHeight(font, "%s", message->text.c_str()) + 0.1f * line_height;
        }
    }
    const int no_align = 0;
    g->DR_Graphics_SetTextAlign(&no_align);
}
