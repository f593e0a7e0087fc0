#include "tools/debug/ai_player.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "framework/screens/screen.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"

namespace {

const char kConfigurationFile[] = "res://ai-player.xml";

const int kKeyAlt = 18;
const int kKeyA = 65;
const int kKeyMouseX = 504;
const int kKeyMouseY = 505;
const int kMouseButton0 = 510;
const int kGamepad0ButtonA = 826;
const int kGamepad0ButtonY = 829;

void HandOn(dr_event_t* event) { ScreenManager::Instance().HandleEvent(event); }

// A pointer event of mouse button 0, pointer 0, at (x, y) with the previous position given.
void FillPointerEvent(dr_event_t* event, int type, float x, float y, float previous_x, float previous_y) {
    memset(event, 0, sizeof *event);
    event->pointer.type = type;
    event->pointer.pointer_index = 0;
    event->pointer.x = static_cast<int32_t>(x);
    event->pointer.y = static_cast<int32_t>(y);
    event->pointer.button_key = kMouseButton0;
    event->pointer.previous_x = static_cast<int32_t>(previous_x);
    event->pointer.previous_y = static_cast<int32_t>(previous_y);
}

void SetMousePosition(float x, float y) {
    dr->DR_SetKeyStatef(kKeyMouseX, x);
    dr->DR_SetKeyStatef(kKeyMouseY, y);
}

// A percent probability of a configuration node: "probability", 100 when absent.
int Probability(const DMNode* node) {
    const char* text = node->GetValue("probability");
    return text ? atoi(text) : 100;
}

// A draw % 101 below the percent: 0 never passes, 100 passes 100 draws out of 101.
bool PassesDraw(MersenneTwister* draws, int percent) { return static_cast<int>(draws->Next() % 101u) < percent; }

}  // namespace

// ---- AIPlayer ----

AIPlayer::~AIPlayer() {
    for (int i = 0; i < pending_key_releases.Count(); i++) delete pending_key_releases[i];
    pending_key_releases.Clear();
}

void AIPlayer::PointerDown(float x, float y) {
    dr_event_t event;
    FillPointerEvent(&event, DR_EVENT_POINTER_DOWN, x, y, 0.0f, 0.0f);
    SetMousePosition(x, y);
    HandOn(&event);
}

void AIPlayer::PointerUp(float x, float y) {
    dr_event_t event;
    FillPointerEvent(&event, DR_EVENT_POINTER_UP, x, y, 0.0f, 0.0f);
    HandOn(&event);
}

void AIPlayer::StartDrag(bool keep_pointer, float from_x, float from_y, float to_x, float to_y, float duration) {
    drag_speed = duration > 0.0f ? 1.0f / duration : 1.0f;
    drag_start[0] = from_x;
    drag_start[1] = from_y;
    drag_end[0] = to_x;
    drag_end[1] = to_y;
    if (!keep_pointer) PointerDown(from_x, from_y);
    drag_keeps_pointer = keep_pointer;
    drag_active = true;
}

void AIPlayer::KeyDown(int key) {
    dr_event_t event;
    dr->DR_InitEvent(&event, DR_EVENT_KEY_DOWN);
    event.key.key = key;
    HandOn(&event);
    dr->DR_SetKeyStatei(key, 3);
}

void AIPlayer::KeyUp(int key) {
    dr_event_t event;
    dr->DR_InitEvent(&event, DR_EVENT_KEY_UP);
    event.key.key = key;
    HandOn(&event);
    dr->DR_SetKeyStatei(key, 0);
}

bool AIPlayer::KeyTap(int key) {
    dr_event_t* event = new dr_event_t;
    dr->DR_InitEvent(event, DR_EVENT_KEY_DOWN);
    event->key.key = key;
    pending_key_releases.Add(event);
    HandOn(event);
    dr->DR_SetKeyStatei(key, 1);
    return true;
}

void AIPlayer::Update(float dt) {
    OnUpdate(dt);

    // Keys tapped in an earlier frame come up now, the newest first.
    for (int i = pending_key_releases.Count() - 1; i >= 0; i--) {
        dr_event_t* event = pending_key_releases[i];
        event->type = DR_EVENT_KEY_UP;
        HandOn(event);
        dr->DR_SetKeyStatei(event->key.key, 0);
        delete event;
        pending_key_releases.RemoveAt(i);
    }

    if (drag_active) {
        const float old_progress = drag_progress;
        drag_progress = fminf(1.0f, drag_progress + drag_speed * dt);
        const float x = drag_start[0] * (1.0f - drag_progress) + drag_end[0] * drag_progress;
        const float y = drag_start[1] * (1.0f - drag_progress) + drag_end[1] * drag_progress;
        const float previous_x = drag_start[0] * (1.0f - old_progress) + drag_end[0] * old_progress;
        const float previous_y = drag_start[1] * (1.0f - old_progress) + drag_end[1] * old_progress;
        dr_event_t event;
        FillPointerEvent(&event, DR_EVENT_POINTER_MOVE, x, y, previous_x, previous_y);
        SetMousePosition(x, y);
        dr->DR_SetKeyStatei(kMouseButton0, 1);
        HandOn(&event);
        if (drag_progress >= 1.0f) {
            drag_active = false;
            tap_timer = 0.0f;
            drag_progress = 0.0f;
            if (!drag_keeps_pointer) {
                FillPointerEvent(&event, DR_EVENT_POINTER_UP, drag_end[0], drag_end[1], drag_end[0], drag_end[1]);
                HandOn(&event);
            }
        }
        return;
    }

    tap_timer += dt;
    ScreenManager& screens = ScreenManager::Instance();
    if (!IsInGame()) {
        if (HasScreenOverride()) {
            game_time = 0.0f;
            UpdateScreenOverride(screens.GetScreenFromTop(0), dt);
            return;
        }
        if (tap_timer > click_interval) {
            game_time = 0.0f;
            RunMenuAction(screens.GetScreenFromTop(0));
        }
        return;
    }

    if (UpdateGame(dt)) tap_timer = 0.0f;
    game_time += dt;
    const float frequency = GetTapFrequency();
    if (tap_timer * frequency > tap_threshold) {
        const float angle = game_time * 2.0f * frequency * 0.001f;
        tap_position[0] = 400.0f + 200.0f * sinf(angle);
        tap_position[1] = 300.0f + 150.0f * cosf(angle);
        tap_timer = 0.0f;
        bool allow = true;
        float x = 0.0f, y = 0.0f;
        ChooseTapPosition(&allow, &x, &y);
        if (allow) {
            dr_event_t event;
            FillPointerEvent(&event, DR_EVENT_POINTER_DOWN, x, y, 0.0f, 0.0f);
            SetMousePosition(x, y);
            dr->DR_SetKeyStatei(kKeyMouseX, static_cast<int>(x));
            dr->DR_SetKeyStatei(kKeyMouseY, static_cast<int>(y));
            HandOn(&event);
            event.type = DR_EVENT_POINTER_UP;
            HandOn(&event);
            tap_timer = 0.0f;
        }
    }
}

void AIPlayer::RunMenuAction(Screen* screen) {
    if (!screen) return;
    // Only a settled screen: fully shown, or fully faded out while it leaves. Until then the
    // timer stays over the interval and the action is tried again every frame.
    if (!screen->leaving ? screen->transition_phase < 1.0f : screen->transition_phase > 0.0f) return;

    ScreenManager& screens = ScreenManager::Instance();
    AIPlayerManager& manager = AIPlayerManager::Instance();
    const String chosen = ChooseComponent(screen);
    UIComp* comp = chosen.IsEmpty() ? nullptr : screen->GetComp(chosen.c_str());
    if (!comp || !comp->IsInteractive()) {
        const char* name = manager.ChooseFromConfig(screen, "forward");
        comp = name ? screen->GetComp(name) : nullptr;
    }

    if (comp && comp->IsVisible() && comp->IsInsideClipArea()) {
        float x = 0.0f, y = 0.0f;
        comp->GetTopLeft(&x, &y);
        const float w = comp->width, h = comp->height;
        const float samples[3][2] = {{x + 0.25f * w, y + 0.25f * h}, {x + 0.75f * w, y + 0.25f * h},
                                     {x + 0.5f * w, y + 0.75f * h}};
        const float left = screens.offset_x, top = screens.offset_y;
        const float right = left + static_cast<float>(screens.virtual_width);
        const float bottom = top + static_cast<float>(screens.virtual_height);
        bool inside = false;
        for (const auto& point : samples) {
            inside = inside || (left < point[0] && point[0] < right && top < point[1] && point[1] < bottom);
        }
        if (inside) {
            // The click may change the screen's components: name and centre are taken first.
            const String name = comp->name;
            const float centre_x = x + 0.5f * w, centre_y = y + 0.5f * h;
            if (screens.current_click_slot < 0 || screens.current_click_slot >= ScreenManager::kPointerCount) {
                screens.current_click_slot = 0;
            }
            screens.ClickComp(comp, screen->ui_set);
            dr_event_t event;
            FillPointerEvent(&event, DR_EVENT_POINTER_MOVE, centre_x, centre_y, 0.0f, 0.0f);
            SetMousePosition(centre_x, centre_y);
            HandOn(&event);
            tap_timer = 0.0f;
            dr->DR_DebugPrint("AI clicked %s", name.c_str());
            return;
        }
    }

    // Nothing to click: a key the configuration names for the primary control interface.
    const char* control_interface = ProgramInfo::GetPrimaryControlInterfaceName();
    if (!control_interface) return;
    const String key = String::Format("press_button_%s", control_interface);
    const int code = GetKeyCodeByName(manager.ChooseFromConfig(screen, key.c_str()));
    if (code > 0) {
        KeyDown(code);
        KeyUp(code);
    }
}

// ---- AIPlayerManager ----

AIPlayerManager& AIPlayerManager::Instance() {
    static AIPlayerManager manager;
    return manager;
}

void AIPlayerManager::Init() {
    configuration_loaded = false;
    configuration = nullptr;
    navigation = forward = nullptr;
    enabled = ProgramInfo::ProductFeatureExists("AUTO_TESTING_MODE");
    // The configuration steers input into every screen, so it is read only from the game's own
    // content and only once the player runs.
    if (enabled) LoadConfiguration();
    ScreenManager::Instance().automatic_player = this;
}

void AIPlayerManager::LoadConfiguration() {
    if (configuration_loaded) return;
    configuration_loaded = true;
    if (!dr->fs->DR_FileSystem_FileExists(kConfigurationFile)) return;
    configuration = DataManager::GetProgramInstance().GetDatabase(kConfigurationFile);
    RefreshConfigurationArrays();
}

void AIPlayerManager::RefreshConfigurationArrays() {
    navigation = configuration ? configuration->FindArray("navigation") : nullptr;
    forward = configuration ? configuration->FindArray("forward") : nullptr;
}

void AIPlayerManager::StartOnProfile() {
    const AIPlayerProfileHooks& hooks = profile_hooks;
    const auto marked = [&hooks]() { return hooks.is_current_profile_marked && hooks.is_current_profile_marked(); };
    // The marker node is never written by the program: a profile is marked by editing its file.
    for (int slot = 0; slot < 4 && !marked(); slot++) {
        if (hooks.has_profile_in_slot && hooks.has_profile_in_slot(slot) && hooks.select_profile) {
            hooks.select_profile(slot);
        }
    }
    if (!marked() && hooks.create_profile_in_slot) hooks.create_profile_in_slot(3);
    if (AIPlayer* player = ActivePlayer()) player->OnStart();
    if (hooks.save_profiles) hooks.save_profiles();
}

void AIPlayerManager::Register(AIPlayer* player) {
    if (player) players.Add(player);
}

AIPlayer* AIPlayerManager::FindByName(const char* name) const {
    if (!name) return nullptr;
    for (int i = 0; i < players.Count(); i++) {
        if (strcmp(players[i]->GetName(), name) == 0) return players[i];
    }
    return nullptr;
}

void AIPlayerManager::Clear() {
    for (int i = 0; i < players.Count(); i++) delete players[i];
    players.Clear();
    active = nullptr;
    ScreenManager& screens = ScreenManager::Instance();
    if (screens.automatic_player == this) screens.automatic_player = nullptr;
}

AIPlayer* AIPlayerManager::ActivePlayer() {
    if (!active && players.Count() > 0) active = players[0];
    return active;
}

void AIPlayerManager::LogState() const {
    dr->DR_DebugPrint("AI Player is now %s", enabled ? "ENABLED" : "DISABLED");
}

void AIPlayerManager::SetEnabled(bool on) {
    if (on == enabled) return;
    enabled = on;
    if (!on && active) active->OnStop();
    if (on) LoadConfiguration();
    LogState();
}

void AIPlayerManager::Update(float dt) {
    if (!enabled) return;
    if (!active && players.Count() == 0) Register(new AIPlayer);
    ActivePlayer()->Update(dt);
}

void AIPlayerManager::Draw() {
    if (!active) return;
    dr_graphics_api_t* graphics = dr->graphics;
    const float alpha = 1.0f, red = 1.0f, green = 0.0f, blue = 1.0f;
    graphics->DR_Graphics_SetAlpha(&alpha);
    graphics->DR_Graphics_SetColor(&red, &green, &blue);
    const float mx = dr->DR_GetKeyStatef(kKeyMouseX), my = dr->DR_GetKeyStatef(kKeyMouseY);
    const float rects[2][4] = {{mx - 1.0f, my - 10.0f, 3.0f, 20.0f}, {mx - 10.0f, my - 1.0f, 20.0f, 3.0f}};
    for (const auto& rect : rects) graphics->DR_Graphics_DrawRect(&rect[0], &rect[1], &rect[2], &rect[3]);
}

bool AIPlayerManager::HandleEvent(dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN || !UIDeveloperMode()) return false;
    // Alt+A is typed into a code editor, not taken as the toggle.
    const UIComp* focus = ScreenManager::Instance().pointers[0].focus;
    if (focus && focus->type == UICOMP_CODEEDITOR) return false;
    const int key = event->key.key;
    const bool toggle = (key == kKeyA && dr->DR_GetKeyStatei(kKeyAlt)) ||
                        (key == kGamepad0ButtonA && dr->DR_GetKeyStatei(kGamepad0ButtonY));
    if (!toggle) return false;
    const bool was_on = enabled;
    enabled = !enabled;
    if (was_on && active) active->OnStop();
    if (enabled) LoadConfiguration();
    LogState();
    return true;
}

const char* AIPlayerManager::ChooseFromConfig(Screen* screen, const char* key) {
    if (!screen) return nullptr;
    RefreshConfigurationArrays();
    if (navigation && key) {
        const char* screen_name = screen->GetName();
        for (int i = 0; i < navigation->GetNodeCount(); i++) {
            const DMNode* node = navigation->GetNodeAt(i);
            const char* id = node ? node->GetId() : nullptr;
            if (!id || strcmp(id, screen_name) != 0) continue;
            const int percent = Probability(node);
            const char* value = node->GetValue(key);
            if (value && PassesDraw(&draws, percent)) return value;
        }
    }
    if (forward) {
        for (int i = 0; i < forward->GetNodeCount(); i++) {
            const DMNode* node = forward->GetNodeAt(i);
            const char* id = node ? node->GetId() : nullptr;
            UIComp* comp = id ? screen->GetComp(id) : nullptr;
            if (comp && PassesDraw(&draws, Probability(node))) return comp->name.c_str();
        }
    }
    return nullptr;
}
