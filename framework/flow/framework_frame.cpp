// The framework's frame: which parts run in an update and a draw, how long each takes, how
// engine events reach the developer keys and the screens, and the per-frame budget of heavy
// main-thread work.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "framework/flow/account_manager.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/shader_translation_command.h"
#include "framework/physics/physics_materials.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/frame_counters.h"
#include "framework/stage/stage.h"

CobaltfernFramework::FrameTiming CobaltfernFramework::frame_timing;

namespace {

int64_t NowNs() { return (dr && dr->DR_GetTimeNanoseconds) ? dr->DR_GetTimeNanoseconds() : 0; }

bool ConsoleOpen() { return DRI_Program && DRI_Program->parameters.console; }

bool DeveloperMode() { return DRI_Program && DRI_Program->parameters.developer_mode; }

bool OnMainThread() {
    return dr && dr->threading && dr->threading->DR_Threading_IsMainThread &&
           dr->threading->DR_Threading_IsMainThread();
}

void DebugPrint(const char* format, const char* a, const char* b = "", const char* c = "") {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, a, b, c);
}

const int32_t kReloadKey = 116;
const int32_t kFrameHistoryKey = 72;  // 'H'

// Initialised, and the "Loader" thread that sets it has ended (or never ran): only then does
// the main thread read what start-up built.
bool StartedUp(const CobaltfernFramework& framework) {
    return !framework.IsLoaderThreadRunning() && framework.initialised;
}

// 'H' over the "Stage" screen opens the frame history while it captures (not with the
// console open or in the UI editing mode, nor when it is open already).
void OpenFrameHistory(const CobaltfernFramework& framework) {
    ScreenManager& screens = ScreenManager::Instance();
    if (ConsoleOpen() || screens.edit_mode) return;
    if (!framework.GetSettingBoolean(SETTING_capture_frame_history)) return;
    Screen* top = screens.GetScreenFromTop(0);
    if (!top || strcmp(top->GetName(), "Stage") != 0 || screens.IsNamedScreenInStack("FrameHistory")) return;
    screens.PushScreenByName("FrameHistory");
}

// A developer's help request for a script name: the constant's value or the function's
// signature and description. False when the name is neither.
bool PrintScriptHelp(const char* name) {
    if (!name) return false;
    SquirrelManager& scripts = SquirrelManager::Instance();
    if (const ScriptConstantRecord* constant = scripts.FindConstant(name)) {
        char value[32];
        snprintf(value, sizeof value, "%" PRId64, constant->value);
        DebugPrint("%s, %s", constant->name.c_str(), value);
        return true;
    }
    if (const ScriptFunctionRecord* function = scripts.FindFunction(name)) {
        DebugPrint("%s %s(%s)", function->returnType ? function->returnType : "", function->name.c_str(),
                   function->parameters ? function->parameters : "");
        DebugPrint("%s", function->help ? function->help : "");
        return true;
    }
    return false;
}

}  // namespace

void CobaltfernFramework::Update(float dt) {
    frame_timing.update_in_progress = true;
    const int64_t start = NowNs();
    frame_timing.update_start_ns = start;

    AccountManager& accounts = AccountManager::Instance();
    // The game stands still until the primary controller is back.
    if (!accounts.IsControllerPresent()) dt = 0.0f;
    accounts.Update(dt);
    ScreenManager& screens = ScreenManager::Instance();
    if (reinitialize_deferred && !IsLoaderThreadRunning()) {
        reinitialize_deferred = false;
        screens.HandleEvent(&deferred_reinitialize);
    }
    if (!ConsoleOpen()) screens.Update(dt);
    // During start-up neither the console nor the task queue runs.
    if (screens.all_screens_preloaded && StartedUp(*this)) {
        heavy_frame_budget = 0.0f;
        console.Update();
        task_queue.Update(dt);
    }

    frame_timing.update_total_ns += NowNs() - start;
    frame_timing.update_in_progress = false;
}

void CobaltfernFramework::Draw(float dt) {
    frame_timing.draw_in_progress = true;
    const int64_t start = NowNs();
    frame_timing.draw_start_ns = start;
    FrameStatisticsHooks& statistics = GetFrameStatisticsHooks();
    if (statistics.begin_draw) statistics.begin_draw();

    // The output brightness is read here; this platform's graphics service has no operation
    // for it, so the value changes nothing.
    (void)GetSettingHandle(SETTING_render_output_brightness);
    AccountManager& accounts = AccountManager::Instance();
    if (!accounts.IsControllerPresent()) dt = 0.0f;
    ScreenManager& screens = ScreenManager::Instance();
    screens.Draw(dt);
    if (StartedUp(*this)) {
        if (GetSettingBoolean(SETTING_capture_frame_history)) {
            screens.SendScreenMessageByName("FrameHistory", "CopyFrame", "");
        }
        console.Draw();
    }
    accounts.Draw();

    frame_timing.draw_total_ns += NowNs() - start;
    frame_timing.draw_in_progress = false;
    // The statistics overlay counts and draws this frame and prepares the next.
    if (statistics.end_frame) statistics.end_frame();
}

bool CobaltfernFramework::HandleEvent(dr_event_t* event) {
    if (!event) return false;
    if (AccountManager::Instance().HandleEvent(event)) return true;
    ScreenManager& screens = ScreenManager::Instance();
    // The screens' layout is the loader thread's while it preloads them: a new screen size waits
    // for it (the latest one wins).
    if (event->type == DR_EVENT_REINITIALIZE && event->reinitialize.phase && IsLoaderThreadRunning()) {
        deferred_reinitialize = *event;
        reinitialize_deferred = true;
        return false;
    }
    if (screens.all_screens_preloaded) {
        if (DeveloperMode() && StartedUp(*this)) {
            if (event->type == DR_EVENT_CONSOLE_COMMAND && PrintScriptHelp(event->console_command.command)) return true;
            if (event->type == DR_EVENT_CONSOLE_COMMAND && HandleShaderTranslationCommand(event->console_command.command))
                return true;
            if (event->type == DR_EVENT_NOTIFICATION && event->notification.key &&
                strcmp(event->notification.key, "launch-uri") == 0 && event->notification.value &&
                strstr(event->notification.value, "://cobaltfern")) {
                // The game's own delegate answers launch links, whichever delegate is active.
                if (CobaltfernDelegate* first = GetFirstDelegate()) first->HandleLaunchUri(event->notification.value);
                return true;
            }
            if (event->type == DR_EVENT_KEY_DOWN) {
                if (event->key.key == kReloadKey) {
                    PhysicsMaterial::ReloadIfModified();
                    LocalizationManager& localization = LocalizationManager::Instance();
                    const String language(localization.GetCurrentLanguage());
                    localization.SetLanguage(language.c_str(), true);
                }
                if (event->key.key == kFrameHistoryKey) OpenFrameHistory(*this);
                if (FrameStatisticsHooks& statistics = GetFrameStatisticsHooks(); statistics.handle_key) {
                    statistics.handle_key(event->key.key);
                }
            }
        }
        if (event->type == DR_EVENT_RENDER_TARGET_RESTORED) {
            // The decals drawn into the terrain are lost with the render targets. While the
            // loader builds the main stage, its Initialize sets the flag itself.
            if (main_stage && StartedUp(*this)) main_stage->decal_sweep_pending = true;
        }
    }
    return screens.HandleEvent(event) != 0;
}

void FrameworkServices::AddHeavyFrameOp(const char* name, float cost) {
    if (!OnMainThread()) return;
    if (GetSettingBoolean(SETTING_verbose_debug_output)) {
        PrintWarning("Heavy frame op '%s' at %.2f", name ? name : "", static_cast<double>(cost));
    }
    heavy_frame_budget += cost;
}

bool FrameworkServices::CanAffordHeavyFrameOp(float cost) const {
    // The main stage's map image is rendered whatever it costs.
    if (StartedUp(static_cast<const CobaltfernFramework&>(*this)) && main_stage && main_stage->rendering_map_image) return true;
    return heavy_frame_budget + cost < kHeavyFrameLimit;
}

void FrameworkServices::PrintWarning(const char* format, ...) {
    char text[4096];
    va_list arguments;
    if (!format) format = "";
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    static_cast<CobaltfernFramework*>(this)->console.AddMessage(1, text, 5.0f);
}
