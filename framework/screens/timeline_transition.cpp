// The transition screen's phases: fade in, pop the old screens, deliver the event's parameters,
// load the new screens' UI resources (on the "TimelineLoader" thread unless loading is inline),
// push them below itself and fade out.
#include "framework/screens/timeline_transition.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "framework/screens/news_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline.h"
#include "framework/screens/timeline_games.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"

namespace {

uint32_t NowMs() { return (dr && dr->DR_GetTime) ? dr->DR_GetTime() : 0; }

ScreenManager& Manager() { return ScreenManager::Instance(); }

// Through the services table when it has the slot (tests watch it there).
int CreateThread(const char* name, dr_thread_function_t function, void* data) {
    if (dr && dr->threading && dr->threading->DR_Threading_CreateThread) {
        return dr->threading->DR_Threading_CreateThread(name, function, data, 0);
    }
    return DR_Threading_CreateThread(name, function, data, 0);
}

TimelineTransition* g_transition = nullptr;

}  // namespace

TimelineTransition* TimelineTransition::Get() {
    // Made on first use and kept for the process: a loading thread may still hold its record.
    if (!g_transition) g_transition = new TimelineTransition;
    // Preloaded before callers set targets and options: loading resets them.
    if (!g_transition->preloaded) Screen::Preload(g_transition);
    return g_transition;
}

void TimelineTransition::Shutdown() {
    delete g_transition;
    g_transition = nullptr;
}

TimelineTransition::TimelineTransition()
    : transition_type(TIMELINE_TRANSITION_FADE_BLACK), phase(0), delay(0.0f), parameters_sent(false) {
    SetName("TimelineTransition");
}

bool TimelineTransition::OnLoad() {
    LoadUI("ui/");
    targets.Clear();
    event_id = "";
    // A load still running keeps its state; the next StartLoadingThread waits for it.
    if (loading.state.load(std::memory_order_acquire) == 2) loading.state.store(0, std::memory_order_release);
    delay = 0.0f;
    return true;
}

void TimelineTransition::OnUnload() {
    // The UI set is gone: the screen loads it again before its next push.
    preloaded = false;
}

void TimelineTransition::AddTargetScreen(Screen* screen, bool reload) {
    if (!screen) {
        SERVICE_POPUP(1, "TimelineTransition::AddTargetScreen has null screen parameter!");
        return;
    }
    targets.Add(Target{screen, reload});
}

void TimelineTransition::TransitionToScreens(const char* screen_names) {
    if (!screen_names) return;
    Array<Screen*> named;
    const String all(screen_names);
    const char* entry = screen_names;
    while (true) {
        const char* end = strchr(entry, ',');
        const size_t length = end ? static_cast<size_t>(end - entry) : strlen(entry);
        const String name = all.Substring(static_cast<int>(entry - screen_names), static_cast<int>(length));
        Screen* screen = name.IsEmpty() ? nullptr : Screen::GetScreen(name.c_str());
        if (screen) {
            named.Add(screen);
        } else {
            SERVICE_POPUP(1, "TimelineTransition::AddTargetScreen has null screen parameter!");
        }
        if (!end) break;
        entry = end + 1;
    }
    // A switch to nothing would only empty the screen stack.
    if (named.Count() == 0) {
        SERVICE_POPUP(1, "TimelineTransition::TransitionToScreens: no screen of '%s' exists.", screen_names);
        return;
    }
    event_id = "";
    targets.Clear();
    for (int i = 0; i < named.Count(); i++) AddTargetScreen(named[i], false);
    SetTransitionType(TIMELINE_TRANSITION_FADE_BLACK);
    enter_speed = 2.0f;
    leave_speed = 2.0f;
    delay = 0.0f;
    Start();
}

void TimelineTransition::SetTransitionType(int32_t type) {
    SERVICE_DEBUG("SetTransitionType %d (%s)", type, type != TIMELINE_TRANSITION_FADE_BLACK ? "DYNAMIC" : "FADE_BLACK");
    transition_type = type;
    if (UIComp* fader = GetComp("fader")) fader->color[3] = type == TIMELINE_TRANSITION_FADE_BLACK ? 1.0f : 0.0f;
}

void TimelineTransition::Start() {
    ScreenManager& manager = Manager();
    if (!manager.IsScreenInStack(this)) {
        manager.PushScreen(this, 0);
        return;
    }
    // Already switching: the new targets replace the old ones and the sequence runs again from
    // the pop, so that no screen of the old targets is left over.
    if (leaving) {
        CancelLeaving();
        phase = 0;
    } else if (phase >= 1) {
        phase = 1;
    }
}

void TimelineTransition::OnUpdate(float dt) {
    if (phase == 0) {
        if (transition_phase < 1.0f || leaving) return;
        phase = 1;
        DoTransitionPhase();
    }
    delay -= dt;
    DoTransitionPhase();
    if (phase == 6 && !leaving) Manager().PopScreen(this, true);
}

void TimelineTransition::OnDraw() {
    if (transition_type != TIMELINE_TRANSITION_FADE_BLACK || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    const ScreenManager& manager = Manager();
    const float black = 0.0f, white = 1.0f, alpha = transition_phase;
    const float x = -manager.offset_x, y = -manager.offset_y;
    const float width = static_cast<float>(manager.virtual_width) + 2.0f * manager.offset_x;
    const float height = static_cast<float>(manager.virtual_height) + 2.0f * manager.offset_y;
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&black, &black, &black);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
    if (g->DR_Graphics_DrawRect) g->DR_Graphics_DrawRect(&x, &y, &width, &height);
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&white, &white, &white);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&white);
}

// ---- Phases. ----

bool TimelineTransition::IsTarget(const Screen* screen, bool* reload) const {
    for (int i = 0; i < targets.Count(); i++) {
        if (targets[i].screen == screen) {
            *reload = targets[i].reload;
            return true;
        }
    }
    return false;
}

void TimelineTransition::DoTransitionPhase() {
    ScreenManager& manager = Manager();
    if (phase == 2) {
        for (int i = 0; i < manager.screen_stack.Count(); i++) {
            if (manager.screen_stack[i]->leaving) return;
        }
    }
    if (ProgramInfo::ProductFeatureExists("NEWS")) {
        const Screen* top = manager.GetScreenFromTop(0);
        if (top && strcmp(top->GetName(), "DrabexNews") == 0) return;
    }
    switch (phase) {
        case 1:
            DoTransitionPhasePop();
            break;
        case 2:
            DoTransitionPhaseBeforeLoad();
            break;
        case 3:
            // A load of an earlier run still going owns its screens: no message reaches them
            // before it is over.
            if (loading.state.load(std::memory_order_acquire) == 1) return;
            if (!parameters_sent && !event_id.IsEmpty()) {
                const String id = event_id;
                Timeline::SendEventParametersToKeyScreen(id.c_str());
            }
            parameters_sent = true;
            StartLoadingThread();
            break;
        case 4:
            if (loading.state.load(std::memory_order_acquire) == 2 && delay <= 0.0f) {
                if (loading.acquired.load(std::memory_order_relaxed)) manager.resources_were_loaded = true;
                const uint32_t start = NowMs();
                DoTransitionPhasePush();
                SERVICE_DEBUG("Pushing screens from main thread took %d msecs.", static_cast<int>(NowMs() - start));
                loading.state.store(0, std::memory_order_release);
            }
            break;
        case 5:
            phase = 6;
            break;
        default:
            break;
    }
}

void TimelineTransition::DoTransitionPhasePop() {
    SERVICE_DEBUG("DoTransitionPhasePop.");
    ScreenManager& manager = Manager();
    parameters_sent = false;
    // Pops do not take screens off the array (the update does), but a copy keeps the walk
    // independent of what screen code does meanwhile.
    const Array<Screen*> stack = manager.screen_stack;
    for (int i = 0; i < stack.Count() && stack[i] != this; i++) {
        Screen* screen = stack[i];
        bool reload = false;
        if (IsTarget(screen, &reload) && !reload) continue;
        SERVICE_DEBUG("DoTransitionPhasePop: removing '%s'", screen->GetName());
        manager.PopScreen(screen, transition_type != TIMELINE_TRANSITION_FADE_BLACK);
    }
    phase = 2;
}

void TimelineTransition::DoTransitionPhaseBeforeLoad() {
    phase = 3;
    if (event_id.IsEmpty()) return;
    // An item of the news feed waiting to be shown: the game is saved at the next event first,
    // then the feed may show the item before this one.
    NewsServices& news = GetNewsServices();
    if (!news.is_ready_to_show || !news.is_ready_to_show()) return;
    SERVICE_DEBUG("Save at next timeline event.");
    if (const char* current = Timeline::GetCurrentEventId()) {
        const char* next = Timeline::GetNextEventId(current);
        if (next) {
            if (GetTimelineGames().save_state) GetTimelineGames().save_state(next);
        } else {
            SERVICE_POPUP(1, "Warning: null timeline event.");
        }
    }
    const String placement = String::Format("Before_%s", event_id.c_str());
    if (news.show_for_event) news.show_for_event(placement.c_str());
}

void TimelineTransition::StartLoadingThread() {
    // A load of an earlier run still going: this frame waits for it.
    const int32_t state = loading.state.load(std::memory_order_acquire);
    if (state == 1) return;
    ScreenManager& manager = Manager();
    phase = 4;
    loading.screens.Clear();
    // Only screens nobody draws: a stacked screen (kept, or an overlay) is the main thread's.
    for (int i = 0; i < targets.Count(); i++) {
        Screen* screen = targets[i].screen;
        if (!screen || manager.IsScreenInStack(screen) || manager.IsScreenInOverlayStack(screen)) continue;
        loading.screens.Add(screen);
    }
    loading.acquired.store(false, std::memory_order_relaxed);
    loading.state.store(1, std::memory_order_release);
    if (ProgramInfo::IsMultithreadedLoadingEnabled()) {
        if (CreateThread("TimelineLoader", TimelineTransition_LoadingThread, &loading) != 0) return;
        SERVICE_LOG(1, "TimelineTransition: the loading thread could not be started; loading on the main thread.");
    }
    TimelineTransition_LoadingThread(&loading);
    manager.SkipNextTimeStep();
}

void TimelineTransition::DoTransitionPhasePush() {
    SERVICE_DEBUG("DoTransitionPhasePush.");
    ScreenManager& manager = Manager();
    const int own_index = manager.GetScreenStackIndex(this);
    int depth = own_index >= 0 ? manager.screen_stack.Count() - own_index : 0;
    for (int i = targets.Count() - 1; i >= 0; i--) {
        Screen* screen = targets[i].screen;
        if (!screen) continue;
        if (manager.IsScreenInStack(screen)) {
            SERVICE_DEBUG("DoTransitionPhasePush: screen '%s' is already in stack no need to do anything",
                          screen->GetName());
        } else {
            SERVICE_DEBUG("DoTransitionPhasePush: pushing '%s'", screen->GetName());
            manager.PushScreen(screen, depth);
        }
        // The next (lower) target goes directly below this one; a refused push changes nothing.
        const int index = manager.GetScreenStackIndex(screen);
        if (index >= 0) depth = manager.screen_stack.Count() - index;
    }
    phase = 5;
}

void TimelineTransition_LoadingThread(void* loading_record) {
    TimelineTransition::LoadingRecord* record = static_cast<TimelineTransition::LoadingRecord*>(loading_record);
    record->state.store(1, std::memory_order_release);
    ScreenManager& manager = ScreenManager::Instance();
    manager.loading_request_count.fetch_add(1);
    const uint32_t start = NowMs();
    bool acquired = false;
    for (int i = 0; i < record->screens.Count(); i++) {
        Screen* screen = record->screens[i];
        if (!screen) {
            SERVICE_POPUP(1, "Null screen in TimelineTransition_LoadingThread list index #%d.", i);
            continue;
        }
        // Only the resources: the enter procedure (screen code, hooks, the layout the main
        // thread draws from) runs on the main thread at the push.
        if (screen->ui_set && screen->ui_set->AcquireResources()) acquired = true;
    }
    SERVICE_DEBUG("Loading thread spent %d msecs loading screens.", static_cast<int>(NowMs() - start));
    record->acquired.store(acquired, std::memory_order_relaxed);
    manager.loading_request_count.fetch_sub(1);
    record->state.store(2, std::memory_order_release);
}
