#include "tools/debug/ui_automator.h"

#include <SDL.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/screen.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

UIAutomator g_ui_automator;

// The movement keys a walk holds, in the bit order of Walk::held_keys.
const char* const kWalkKeys[4] = {"W", "A", "S", "D"};
// A screen direction component beyond this holds its key (eight directions in all).
const float kKeyThreshold = 0.38f;
// Route points nearer than this to the walker are passed; the route is found again this often.
const float kWaypointPass = 30.0f;
const float kReplanSeconds = 0.5f;
// A walker that moved less than this many units in the stuck time steps sideways a while.
const float kStuckDistance = 6.0f;
const float kStuckSeconds = 1.2f;
const float kSidestepSeconds = 0.6f;

dr_event_t KeyEvent(int32_t type, int32_t key) {
    dr_event_t event;
    memset(&event, 0, sizeof(event));
    event.key.type = type;
    event.key.key = key;
    return event;
}

void PostEvent(const dr_event_t& event) {
    if (dr && dr->DR_PostEvent) dr->DR_PostEvent(&event);
}

bool ScriptFileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

float Value(const DMNode* node, const char* key, float fallback) {
    const char* text = node ? node->GetValue(key) : nullptr;
    if (!text || !*text) return fallback;
    return static_cast<float>(atof(text));
}

SOActor* Walker() {
    return static_cast<SOActor*>(static_cast<StageObject*>(ControllerButtons::Global().GetPlayerActor(0)));
}

bool HasTag(const SOActor* actor, const char* name) {
    const int tag = TagRegistry::FindTagId(name);
    if (!actor || tag <= 0) return false;
    return actor->tags.HasTag(tag) || (actor->actor_type && actor->actor_type->tags.HasTag(tag));
}

vec3_t PositionOf(const StageObject* object) {
    return vec3_t{object->transform.stage_position[0], object->transform.stage_position[1],
                  object->transform.stage_position[2]};
}

// The walk's target: the stage object of the id, else the nearest actor with the tag.
StageObject* FindTarget(Stage* stage, const char* name, const vec3_t& from) {
    if (!stage || !name || !*name) return nullptr;
    if (StageObject* object = stage->GetStageObjectById(name)) return object;
    StageObject* best = nullptr;
    float best_distance = 0.0f;
    for (int i = 0; i < stage->GetNumActors(); i++) {
        SOActor* actor = stage->GetActorByIndex(i);
        if (!HasTag(actor, name)) continue;
        const vec3_t at = PositionOf(actor);
        const float distance = hypotf(at.x - from.x, at.y - from.y);
        if (!best || distance < best_distance) best = actor, best_distance = distance;
    }
    return best;
}

Sint16 StickValue(float value) {
    const float clamped = value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<Sint16>(lroundf(clamped * 32767.0f));
}

}  // namespace

UIAutomator& UIAutomator::Instance() { return g_ui_automator; }

void UIAutomator::Init() {
    pending.Clear();
    event_timer = 0.0f;
    array_index = -1;
    node_index = 0;
    wait_timer = 0.0f;
    last_action = "";
    marker_x = marker_y = -1000.0f;
    walk = Walk();
    busy = false;
    screenshots = 0;
    script = nullptr;
    enabled = ProgramInfo::ProductFeatureExists("UI_AUTOMATOR");
    if (enabled && ScriptFileExists(kScriptPath)) {
        script = DataManager::GetProgramInstance().GetDatabase(kScriptPath);
        if (script && script->GetArrayCount() == 0) {
            SERVICE_LOG(1, "UIAutomator: '%s' holds no steps; the automator stays idle.", kScriptPath);
        }
    }
    ScreenManager::Instance().ui_automator = this;
}

void UIAutomator::Shutdown() {
    ScreenManager& manager = ScreenManager::Instance();
    if (manager.ui_automator == this) manager.ui_automator = nullptr;
    if (walk.active) SteerWalk(0.0f, 0.0f);
    walk = Walk();
    DetachPad();
    pending.Clear();
    script = nullptr;
}

DMArray* UIAutomator::CurrentArray() const {
    if (!script || array_index < 0 || array_index >= script->GetArrayCount()) return nullptr;
    return script->GetArrayAt(array_index);
}

DMNode* UIAutomator::CurrentNode() const {
    DMArray* array = CurrentArray();
    if (!array || node_index < 0 || node_index >= array->GetNodeCount()) return nullptr;
    return array->GetNodeAt(node_index);
}

void UIAutomator::MarkUICentre() {
    const ScreenManager& manager = ScreenManager::Instance();
    marker_x = manager.offset_x + static_cast<float>(manager.virtual_width) * 0.5f;
    marker_y = manager.offset_y + static_cast<float>(manager.virtual_height) * 0.5f;
}

void UIAutomator::QueueKey(int32_t type, const char* key_name) {
    const int key = GetKeyCodeByName(key_name);
    if (key == 0) {
        SERVICE_LOG(1, "UIAutomator: '%s' names no key.", key_name);
        return;
    }
    PendingInput input;
    input.event = KeyEvent(type, key);
    pending.Add(input);
}

// ---- The virtual controller. ----

bool UIAutomator::AttachPad() {
    if (pad) return true;
#if SDL_VERSION_ATLEAST(2, 0, 14)
    // The program may have no window focus (an off-screen window); the controller speaks anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER) && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        SERVICE_LOG(1, "UIAutomator: no game controllers here: %s", SDL_GetError());
        return false;
    }
    pad_device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
    if (pad_device < 0) {
        SERVICE_LOG(1, "UIAutomator: the virtual controller cannot be plugged in: %s", SDL_GetError());
        return false;
    }
    pad = SDL_JoystickOpen(pad_device);
    if (!pad) {
        SERVICE_LOG(1, "UIAutomator: the virtual controller cannot be opened: %s", SDL_GetError());
        SDL_JoystickDetachVirtual(pad_device);
        pad_device = -1;
        return false;
    }
    SERVICE_LOG(0, "UIAutomator: virtual controller plugged in.");
    return true;
#else
    SERVICE_LOG(1, "UIAutomator: this SDL has no virtual controllers.");
    return false;
#endif
}

void UIAutomator::DetachPad() {
#if SDL_VERSION_ATLEAST(2, 0, 14)
    if (pad) SDL_JoystickClose(static_cast<SDL_Joystick*>(pad));
    if (pad_device >= 0) SDL_JoystickDetachVirtual(pad_device);
#endif
    pad = nullptr;
    pad_device = -1;
}

void UIAutomator::QueuePadButton(const char* button_name, bool press, bool down) {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(button_name);
    if (button == SDL_CONTROLLER_BUTTON_INVALID) {
        SERVICE_LOG(1, "UIAutomator: '%s' names no controller button.", button_name);
        return;
    }
    if (!AttachPad()) return;
    PendingInput input;
    memset(&input.event, 0, sizeof(input.event));
    input.pad_button = button;
    input.down = press || down;
    pending.Add(input);
    if (press) {
        input.down = false;
        pending.Add(input);
    }
}

void UIAutomator::SetPadStick(float x, float y) {
#if SDL_VERSION_ATLEAST(2, 0, 14)
    if (!AttachPad()) return;
    SDL_Joystick* joystick = static_cast<SDL_Joystick*>(pad);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, StickValue(x));
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, StickValue(y));
#else
    (void)x, (void)y;
#endif
}

// ---- Walking. ----

void UIAutomator::StartWalk(const DMNode* node, const Screen* top) {
    walk = Walk();
    walk.active = true;
    walk.target = node->GetValue("action_walk_to");
    walk.screen = top ? top->GetName() : "";
    const char* with = node->GetValue("walk_with");
    walk.with_stick = with && strcmp(with, "stick") == 0;
    walk.reach = Value(node, "walk_reach", kWalkReach);
    walk.time_left = Value(node, "walk_time", kWalkTime);
    if (walk.with_stick && !AttachPad()) walk.with_stick = false;
    if (SOActor* walker = Walker()) {
        walk.last_x = walker->transform.stage_position[0];
        walk.last_y = walker->transform.stage_position[1];
    }
    last_action = String::Format("Walk to '%s'", walk.target.c_str());
    MarkUICentre();
}

void UIAutomator::SteerWalk(float screen_dx, float screen_dy) {
    if (walk.with_stick) {
        SetPadStick(screen_dx, screen_dy);
        return;
    }
    int wanted = 0;
    if (screen_dy < -kKeyThreshold) wanted |= 1;
    if (screen_dx < -kKeyThreshold) wanted |= 2;
    if (screen_dy > kKeyThreshold) wanted |= 4;
    if (screen_dx > kKeyThreshold) wanted |= 8;
    for (int i = 0; i < 4; i++) {
        const int bit = 1 << i;
        if ((wanted & bit) == (walk.held_keys & bit)) continue;
        PostEvent(KeyEvent((wanted & bit) ? DR_EVENT_KEY_DOWN : DR_EVENT_KEY_UP, GetKeyCodeByName(kWalkKeys[i])));
    }
    walk.held_keys = wanted;
}

void UIAutomator::EndWalk(const char* outcome, float distance) {
    SteerWalk(0.0f, 0.0f);
    if (distance >= 0.0f) {
        SERVICE_LOG(0, "UIAutomator: %s '%s' (%.0f units away).", outcome, walk.target.c_str(), distance);
    } else {
        SERVICE_LOG(0, "UIAutomator: %s '%s'.", outcome, walk.target.c_str());
    }
    walk.active = false;
    NextNode();
}

void UIAutomator::UpdateWalk(float dt) {
    ScreenManager& manager = ScreenManager::Instance();
    Screen* top = manager.GetScreenFromTop(0);
    if (!top || strcmp(top->GetName(), walk.screen.c_str()) != 0) {
        EndWalk("stopped walking on a new screen toward", -1.0f);
        return;
    }
    SOActor* walker = Walker();
    Stage* stage = walker ? walker->stage : nullptr;
    const vec3_t at = walker ? PositionOf(walker) : vec3_t{0.0f, 0.0f, 0.0f};
    StageObject* target = FindTarget(stage, walk.target.c_str(), at);
    if (!walker || !target) {
        EndWalk("has no walker or nothing to walk to for", -1.0f);
        return;
    }
    const vec3_t goal = PositionOf(target);
    const float distance = hypotf(goal.x - at.x, goal.y - at.y);
    if (distance <= walk.reach) {
        EndWalk("walked to", distance);
        return;
    }
    walk.time_left -= dt;
    if (walk.time_left <= 0.0f) {
        EndWalk("gave up walking to", distance);
        return;
    }

    // The route, found again now and then; its first point not yet reached is the waypoint.
    walk.replan_timer -= dt;
    if (walk.replan_timer <= 0.0f || !walk.has_waypoint) {
        walk.replan_timer = kReplanSeconds;
        Array<vec3_t> route;
        walker->FindPath(goal, &route, 100000.0f);
        walk.waypoint[0] = goal.x;
        walk.waypoint[1] = goal.y;
        for (int i = 0; i < route.Count(); i++) {
            if (hypotf(route[i].x - at.x, route[i].y - at.y) < kWaypointPass) continue;
            walk.waypoint[0] = route[i].x;
            walk.waypoint[1] = route[i].y;
            break;
        }
        walk.has_waypoint = true;
    }
    if (hypotf(walk.waypoint[0] - at.x, walk.waypoint[1] - at.y) < kWaypointPass) walk.replan_timer = 0.0f;

    // Where the walker and the waypoint are drawn: the way to go on the screen.
    const vec3_t from_screen = stage->ProjectStagePointToScreen(at);
    const vec3_t to_screen = stage->ProjectStagePointToScreen(vec3_t{walk.waypoint[0], walk.waypoint[1], at.z});
    float dx = to_screen.x - from_screen.x, dy = to_screen.y - from_screen.y;
    const float length = hypotf(dx, dy);
    if (length > 0.0f) dx /= length, dy /= length;

    // Held against something: a while to the side, then on.
    walk.stuck_timer += dt;
    if (hypotf(at.x - walk.last_x, at.y - walk.last_y) > kStuckDistance) {
        walk.stuck_timer = 0.0f;
        walk.last_x = at.x;
        walk.last_y = at.y;
    } else if (walk.stuck_timer > kStuckSeconds) {
        walk.stuck_timer = 0.0f;
        walk.sidestep_timer = kSidestepSeconds;
    }
    if (walk.sidestep_timer > 0.0f) {
        walk.sidestep_timer -= dt;
        const float side_x = -dy, side_y = dx;
        dx = side_x, dy = side_y;
    }
    SteerWalk(dx, dy);
}

// ---- Screenshots. ----

void UIAutomator::TakeScreenshot() {
    ScreenManager& manager = ScreenManager::Instance();
    busy = true;
    manager.SaveScreenshot(manager.virtual_width, manager.virtual_height);
    busy = false;
    screenshots++;
    SERVICE_LOG(0, "UIAutomator: screenshot %d taken.", screenshots);
}

// ---- The steps. ----

void UIAutomator::Update(float dt) {
    if (!enabled || busy) return;
    if (array_index < 0) array_index = 0;
    if (node_index < 0) node_index = 0;
    DMNode* node = CurrentNode();
    if (!node) return;  // no script, or past its last step: idle

    // Input plays out first, one every 0.2 s; no step runs meanwhile. The interval stays
    // armed after the last one, so the first input of a later press waits it out too.
    if (pending.Count() > 0) {
        event_timer -= dt;
        if (event_timer <= 0.0f) {
            event_timer = kEventInterval;
            const PendingInput input = pending[0];
            pending.RemoveAt(0);
            if (input.pad_button < 0) {
                PostEvent(input.event);
            } else {
#if SDL_VERSION_ATLEAST(2, 0, 14)
                if (pad) SDL_JoystickSetVirtualButton(static_cast<SDL_Joystick*>(pad), input.pad_button, input.down);
#endif
            }
        }
        return;
    }
    if (walk.active) {
        UpdateWalk(dt);
        return;
    }

    // The top screen must be there, staying and fully shown in.
    ScreenManager& manager = ScreenManager::Instance();
    Screen* top = manager.GetScreenFromTop(0);
    if (!top || top->leaving || top->transition_phase < 1.0f) return;

    const char* skip_unless = node->GetValue("skip_if_top_screen");
    if (skip_unless && strcmp(top->GetName(), skip_unless) != 0) {
        NextNode();
        return;
    }
    const char* wanted = node->GetValue("top_screen");
    if (wanted && strcmp(top->GetName(), wanted) != 0) return;
    if (const char* object = node->GetValue("stage_object")) {
        if (!FindTarget(Stage::GetActive(), object, vec3_t{0.0f, 0.0f, 0.0f})) return;
    }

    wait_timer += dt;
    if (wait_timer < kStepWait) return;

    // The values are copied: a click or a script may change what the database holds.
    const char* value = node->GetValue("action_click_comp");
    if (value) {
        const String name = value;
        if (UIComp* comp = top->GetComp(name.c_str())) {
            last_action = String::Format("Click '%s'", name.c_str());
            comp->GetScreenPosition(&marker_x, &marker_y);
            if (manager.current_click_slot < 0 || manager.current_click_slot >= ScreenManager::kPointerCount)
                manager.current_click_slot = 0;
            manager.ClickComp(comp, top->ui_set);
        }
    }
    node = CurrentNode();
    value = node ? node->GetValue("action_key_press") : nullptr;
    if (value) {
        const String key_name = value;
        QueueKey(DR_EVENT_KEY_DOWN, key_name.c_str());
        QueueKey(DR_EVENT_KEY_UP, key_name.c_str());
        last_action = String::Format("Press '%s'", key_name.c_str());
        MarkUICentre();
    }
    // A held key: its down and, in a later step, its up, each through the event queue.
    const struct {
        const char* action;
        int32_t type;
        const char* verb;
    } kHeldKeyActions[] = {{"action_key_down", DR_EVENT_KEY_DOWN, "Hold"},
                           {"action_key_up", DR_EVENT_KEY_UP, "Release"}};
    for (const auto& held : kHeldKeyActions) {
        node = CurrentNode();
        value = node ? node->GetValue(held.action) : nullptr;
        if (!value) continue;
        const String key_name = value;
        QueueKey(held.type, key_name.c_str());
        last_action = String::Format("%s '%s'", held.verb, key_name.c_str());
        MarkUICentre();
    }
    // The virtual controller's buttons: a press, a hold or a release.
    const struct {
        const char* action;
        bool press, down;
        const char* verb;
    } kPadActions[] = {{"action_pad_press", true, true, "Press pad"},
                       {"action_pad_down", false, true, "Hold pad"},
                       {"action_pad_up", false, false, "Release pad"}};
    for (const auto& button : kPadActions) {
        node = CurrentNode();
        value = node ? node->GetValue(button.action) : nullptr;
        if (!value) continue;
        const String button_name = value;
        QueuePadButton(button_name.c_str(), button.press, button.down);
        last_action = String::Format("%s '%s'", button.verb, button_name.c_str());
        MarkUICentre();
    }
    node = CurrentNode();
    value = node ? node->GetValue("action_pad_stick") : nullptr;
    if (value) {
        float x = 0.0f, y = 0.0f;
        if (sscanf(value, "%f,%f", &x, &y) == 2) {
            SetPadStick(x, y);
        } else {
            SERVICE_LOG(1, "UIAutomator: the stick wants \"x,y\", not '%s'.", value);
        }
        last_action = String::Format("Stick %.2f, %.2f", x, y);
        MarkUICentre();
    }
    node = CurrentNode();
    if (node && node->GetValue("action_screenshot")) TakeScreenshot();
    node = CurrentNode();
    value = node ? node->GetValue("action_run_script") : nullptr;
    if (value) {
        const String text = value;
        SquirrelManager& scripts = SquirrelManager::Instance();
        scripts.ExecString(scripts.GetMainVM(), text.c_str());
        last_action = String::Format("Script '%s'", text.c_str());
        MarkUICentre();
    }
    // A walk holds the step until it ends.
    node = CurrentNode();
    if (node && node->GetValue("action_walk_to")) {
        StartWalk(node, top);
        return;
    }
    NextNode();
}

void UIAutomator::NextNode() {
    wait_timer = 0.0f;
    DMNode* node = CurrentNode();
    if (!node) return;
    if (const char* target = node->GetValue("action_goto_node_id")) {
        node_index = CurrentArray()->GetNodeIndex(target);  // -1 (the first node again) when missing
    } else {
        node_index++;
    }
}

void UIAutomator::Draw() {
    if (!enabled || busy || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    const float one = 1.0f, zero = 0.0f;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    const int align = 0;
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetAlpha(&one);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_SetAlpha(&one);
    if (!last_action.IsEmpty()) {
        ScreenManager::Instance().DrawTooltipBox(last_action.c_str(), marker_x, marker_y, 1.0f);
        return;
    }
    // Before the first action: a red cross at the marker. Filled rectangles need no line width.
    g->DR_Graphics_SetColor(&one, &zero, &zero);
    const float long_side = 20.0f, short_side = 3.0f;
    const float x0 = marker_x - 1.0f, y0 = marker_y - 10.0f;
    g->DR_Graphics_DrawRect(&x0, &y0, &short_side, &long_side);
    const float x1 = marker_x - 10.0f, y1 = marker_y - 1.0f;
    g->DR_Graphics_DrawRect(&x1, &y1, &long_side, &short_side);
    g->DR_Graphics_SetColor(&one, &one, &one);
}
