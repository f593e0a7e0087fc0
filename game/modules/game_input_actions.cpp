// The game's input actions on the global controller buttons.
#include "game/modules/game_input_actions.h"

#include <cmath>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/program_info.h"
#include "framework/stage/stage.h"
#include "game/modules/game_camera_core.h"

GameControllerButtons g_game_buttons;

namespace {

constexpr float kHalfPi = 1.5707963f;
constexpr int kLeftStick = 804;

bool IssueReporter() { return ProgramInfo::ProductFeatureExists("ISSUE_REPORTER"); }

bool Setting(const char* key, bool fallback) {
    return CobaltfernFramework::Instance().settings.GetKeyValueBoolean(key, fallback);
}

// The direction in the ground plane from the actor to the point of its stage's ground plane
// under the pointer (the screen manager keeps the pointer's last position, in pixels); divided
// by its length, unchanged when that is 0. None without an actor on a stage.
dr_vector2_t MouseTargetDirection(const SOActor* actor) {
    if (!actor || !actor->stage) return dr_vector2_t{0.0f, 0.0f};
    const ScreenManager& screens = ScreenManager::Instance();
    const vec3_t target = actor->stage->ProjectScreenPointToGroundPlane(screens.mouse_x, screens.mouse_y);
    dr_vector2_t d{target.x - actor->transform.stage_position[0], target.y - actor->transform.stage_position[1]};
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 0.0f) d = dr_vector2_t{d.x / length, d.y / length};
    return d;
}

bool LastUsedWasdMouse(int player) {
    return ControllerButtons::Global().GetLastControlType(player) == ControllerButtons::WASDMOUSE;
}

}  // namespace

void RegisterGameControllerButtons() {
    ControllerButtons& cb = ControllerButtons::Global();
    GameControllerButtons& b = g_game_buttons;
    b.move = cb.RegisterButton("MOVE", 804, -1);
    b.up = cb.RegisterButton("UP", 87, -1);
    b.down = cb.RegisterButton("DOWN", 83, -1);
    b.left = cb.RegisterButton("LEFT", 65, -1);
    b.right = cb.RegisterButton("RIGHT", 68, -1);
    b.dash = cb.RegisterButton("DASH", 32, 826);
    // The mouse: left (510) the weapon's first function, right (511) its second, middle (512)
    // the skull throw.
    b.attack_1 = cb.RegisterButton("ATTACK_1", 510, 828);
    b.attack_2 = cb.RegisterButton("ATTACK_2", 511, 829);
    b.attack_3 = cb.RegisterButton("ATTACK_3", 512, 827);
    b.use = cb.RegisterButton("USE", 69, 825);
    b.pause = cb.RegisterButton("PAUSE", 27, 820);
    b.map = cb.RegisterButton("MAP", 9, 824);
    b.overlay_map = cb.RegisterButton("OVERLAY_MAP", 16, 811);
    b.inventory = cb.RegisterButton("INVENTORY", 73, 810);
    b.complete = cb.RegisterButton("COMPLETE", 82, 802);
    if (IssueReporter()) b.report_issue = cb.RegisterButton("REPORT_ISSUE", 36, 821);

    cb.AddConfigurableEntry(ControllerButtons::WASDMOUSE, b.up, "Move Up");
    cb.AddConfigurableEntry(ControllerButtons::WASDMOUSE, b.down, "Move Down");
    cb.AddConfigurableEntry(ControllerButtons::WASDMOUSE, b.left, "Move Left");
    cb.AddConfigurableEntry(ControllerButtons::WASDMOUSE, b.right, "Move Right");
    cb.AddConfigurableButton(b.use, "Use");
    cb.AddConfigurableButton(b.dash, "Dash");
    cb.AddConfigurableButton(b.attack_1, "Primary Attack");
    cb.AddConfigurableButton(b.attack_2, "Special Attack");
    cb.AddConfigurableButton(b.attack_3, "Skull Throw");
    cb.AddConfigurableButton(b.map, "Map");
    cb.AddConfigurableButton(b.overlay_map, "Overlay Map");
    cb.AddConfigurableButton(b.inventory, "Inventory");
    cb.AddConfigurableButton(b.complete, "Release Spirit");
    if (IssueReporter()) cb.AddConfigurableButton(b.report_issue, "Report Issue");
    if (ProgramInfo::ProductFeatureExists("MOBILE_UI")) cb.SetArtTargetHeight(50.0f);
}

void LoadGameControllerBindings() { ControllerButtons::Global().LoadBindings(); }

String GetPlayerButtonMarkup(int button, int player, float scale) {
    ControllerButtons& cb = ControllerButtons::Global();
    const int type = cb.GetLastControlType(player);
    if (type == ControllerButtons::TOUCH) {
        const controller_buttons_hooks_t& hooks = cb.GetHooks();
        const char* name = cb.GetButtonName(button);
        dr_bitmap_t* bitmap = hooks.GetControlTooltipBitmap && name ? hooks.GetControlTooltipBitmap(name) : nullptr;
        return cb.GetBitmapMarkup(bitmap, scale * 0.5f);
    }
    if (type == ControllerButtons::GAMEPAD && button == g_game_buttons.move) return cb.GetKeyMarkup(kLeftStick, scale);
    return cb.GetKeyMarkup(cb.GetButtonKey(player, type, button), scale);
}

int GetPlayerButtonKey(int button, int player) {
    ControllerButtons& cb = ControllerButtons::Global();
    return cb.GetButtonKey(player, cb.GetLastControlType(player), button);
}

String ReplaceControllerButtonTags(const char* text, int player, float scale) {
    String result(text ? text : "");
    // A keyboard player moves with four keys: {MOVE} shows all four (player 0 decides).
    if (strstr(result.c_str(), "{MOVE}") && LastUsedWasdMouse(0)) result.Replace("{MOVE}", "{UP},{DOWN},{LEFT},{RIGHT}");
    const GameControllerButtons& b = g_game_buttons;
    const struct {
        const char* tag;
        int button;
    } tags[] = {{"{ATTACK_1}", b.attack_1}, {"{ATTACK_2}", b.attack_2}, {"{ATTACK_3}", b.attack_3},
                {"{DASH}", b.dash},         {"{UP}", b.up},             {"{DOWN}", b.down},
                {"{LEFT}", b.left},         {"{RIGHT}", b.right},       {"{MOVE}", b.move},
                {"{MAP}", b.map},           {"{OVERLAY_MAP}", b.overlay_map}, {"{INVENTORY}", b.inventory},
                {"{COMPLETE}", b.complete}, {"{USE}", b.use},           {"{REPORT_ISSUE}", b.report_issue}};
    for (const auto& t : tags) {
        if (t.button < 0 || !strstr(result.c_str(), t.tag)) continue;
        if (t.button == b.report_issue && !IssueReporter()) continue;
        const String markup = GetPlayerButtonMarkup(t.button, player, scale);
        result.Replace(t.tag, markup.c_str());
    }
    return result;
}

bool ScreenAxesOnGround(const SOActor* actor, dr_vector2_t* right, dr_vector2_t* down) {
    if (!actor || !actor->stage || !actor->stage->active_camera) return false;
    const float w = SOCamera::ScreenWidth(), h = SOCamera::ScreenHeight();
    if (!(w > 0.0f) || !(h > 0.0f)) return false;
    const float step = 0.1f * h;
    const vec3_t c = actor->stage->ProjectScreenPointToGroundPlane(w * 0.5f, h * 0.5f);
    const vec3_t r = actor->stage->ProjectScreenPointToGroundPlane(w * 0.5f + step, h * 0.5f);
    const vec3_t d = actor->stage->ProjectScreenPointToGroundPlane(w * 0.5f, h * 0.5f + step);
    const dr_vector2_t axes[2] = {{r.x - c.x, r.y - c.y}, {d.x - c.x, d.y - c.y}};
    dr_vector2_t* out[2] = {right, down};
    for (int i = 0; i < 2; i++) {
        const float length = std::sqrt(axes[i].x * axes[i].x + axes[i].y * axes[i].y);
        if (!(length > 0.0f)) return false;
        *out[i] = dr_vector2_t{axes[i].x / length, axes[i].y / length};
    }
    return true;
}

dr_vector2_t GetPlayerMoveDirection(int player, const SOActor* actor) {
    ControllerButtons& cb = ControllerButtons::Global();
    if (LastUsedWasdMouse(player) && Setting("movedir_from_mouse", false) && !IsPointerAimingDisabled()) {
        if (!cb.IsButtonDown(player, g_game_buttons.up)) return dr_vector2_t{0.0f, 0.0f};
        return MouseTargetDirection(actor);
    }
    const dr_vector2_t v = cb.GetMoveAxis(player);
    // The stick turns with the camera's yaw, except while the camera turns with its target.
    const GameCamera& camera = GameCameraCore::Instance().camera;
    if (camera.mode == GAME_CAMERA_RELATIVE_TO_TARGET || (v.x == 0.0f && v.y == 0.0f)) return v;
    // On a stage the stick's axes are the screen's as the active camera shows them on the ground:
    // pushed right the player walks to the right of the screen, pushed up up the screen.
    dr_vector2_t right, down;
    if (ScreenAxesOnGround(actor, &right, &down)) {
        dr_vector2_t d{v.x * right.x + v.y * down.x, v.x * right.y + v.y * down.y};
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        if (length > 0.0f) return dr_vector2_t{d.x / length, d.y / length};
    }
    const float angle = atan2f(v.y, v.x) + camera.angles.z + kHalfPi;
    return dr_vector2_t{cosf(angle), sinf(angle)};
}

dr_vector2_t GetPlayerAimDirection(int player, bool needs_movement, const SOActor* actor) {
    if (LastUsedWasdMouse(player) && Setting("mouseaim_weapon", false)) {
        if (needs_movement) {
            const dr_vector2_t move = GetPlayerMoveDirection(player, actor);
            if (move.x == 0.0f && move.y == 0.0f) return move;
        }
        return MouseTargetDirection(actor);
    }
    return GetPlayerMoveDirection(player, actor);
}

dr_vector2_t GetPlayerDashDirection(int player, const SOActor* actor) {
    if (LastUsedWasdMouse(player) && Setting("mouseaim_dash", false)) return MouseTargetDirection(actor);
    return GetPlayerMoveDirection(player, actor);
}

int GetAIPlayerActionIndex(int button) {
    const GameControllerButtons& b = g_game_buttons;
    if (button < 0) return -1;
    const int order[] = {b.move, b.use, b.dash, b.attack_1, b.attack_2, b.attack_3, b.complete, b.pause, b.map, b.overlay_map};
    for (int i = 0; i < static_cast<int>(sizeof order / sizeof order[0]); i++) {
        if (order[i] == button) return i;
    }
    return -1;
}

bool IsAutoAimEnabled(bool gamepad) {
    return gamepad ? Setting("autoaim_gamepad", true) : Setting("autoaim_wasdmouse", true);
}

bool IsMouseAimEnabled() { return Setting("mouseaim", true); }

bool IsPointerAimingDisabled() { return VirtualControls::IsVisible(); }

void ResetPlayerControlDevices() {
    ControllerButtons& cb = ControllerButtons::Global();
    const int none = ControllerButtons::CONTROL_TYPE_NONE;
    for (int player = 1; player <= 3; player++) cb.SetPlayerDevices(player, none, 0, none, 0);
    if (ProgramInfo::ProductFeatureExists("VIRTUAL_CONTROLS") &&
        ProgramInfo::HasControlInterface(PROGRAM_INTERFACE_TOUCH)) {
        cb.AssignDefaultDevices(0);
    } else if (ProgramInfo::HasControlInterface(PROGRAM_INTERFACE_GROUP_MOUSE_KEYBOARD)) {
        cb.SetPlayerDevices(0, ControllerButtons::GAMEPAD, 0, ControllerButtons::WASDMOUSE, 0);
    } else {
        cb.SetPlayerDevices(0, ControllerButtons::GAMEPAD, 0, none, 0);
    }
}
