#include "game/screens/screen_multiplayer_mapping.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/actors/actor_combat.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/localized_format.h"
#include "game/modules/quest_structure_module.h"

const char* const ScreenMultiplayerMapping::kScreenName = "MultiplayerMapping";

namespace {

const char kWasdMouseIcon[] = "controller-art/icon_wasdmouse.png";
const char kGamepadIcon[] = "controller-art/icon_gamepad.png";
const int kIconCacheMode = 4;
const int kKeyLeftArrow = 37;
const int kKeyRightArrow = 39;
const int kGamepadBaseCode = 800;
const int kLeftShoulderCode = 824;
const int kRightShoulderCode = 825;
const int kTextAlignCentred = 12;

int KeyState(int key) { return dr && dr->DR_GetKeyStatei ? dr->DR_GetKeyStatei(key) : 0; }

void SetColour(UIComp* comp, float r, float g, float b, float a) {
    if (!comp) return;
    comp->color[0] = r;
    comp->color[1] = g;
    comp->color[2] = b;
    comp->color[3] = a;
}

UIComp* PlayerColumn(const Screen* screen, int column) {
    char name[8];
    snprintf(name, sizeof name, "c_%d", column);
    return screen->GetComp(name);
}

// A localised text that takes no arguments: its "%%" show as '%'.
String PlainLocalizedText(const char* id) { return FormatLocalized(id, ""); }

}  // namespace

ScreenMultiplayerMapping::ScreenMultiplayerMapping() { SetName(kScreenName); }

bool ScreenMultiplayerMapping::IsGamepadConnected(int gamepad) {
    if (gamepad < 0 || gamepad >= kGamepadCount) return false;
    return KeyState(kGamepadBaseCode + ControllerButtons::GAMEPAD_STRIDE * gamepad) != 0;
}

// ---- Device list. ----

void ScreenMultiplayerMapping::AddEntry(int32_t kind, int32_t device_index, bool kept) {
    DeviceEntry entry;
    entry.kind = kind;
    entry.device_index = device_index;
    entry.kept = kept;
    dr_graphics_api_t* graphics = dr ? dr->graphics : nullptr;
    if (graphics && graphics->DR_Graphics_LoadBitmap) {
        entry.icon = graphics->DR_Graphics_LoadBitmap(kind == KIND_GAMEPAD ? kGamepadIcon : kWasdMouseIcon,
                                                      kIconCacheMode);
    }
    devices.Add(entry);
}

void ScreenMultiplayerMapping::RemoveEntry(int index) {
    if (index < 0 || index >= devices.Count()) return;
    dr_graphics_api_t* graphics = dr ? dr->graphics : nullptr;
    if (devices[index].icon && graphics && graphics->DR_Graphics_ReleaseBitmap) {
        graphics->DR_Graphics_ReleaseBitmap(devices[index].icon);
    }
    devices.RemoveAt(index);
}

void ScreenMultiplayerMapping::ClearEntries() {
    while (devices.Count() > 0) RemoveEntry(devices.Count() - 1);
}

int ScreenMultiplayerMapping::FindEntry(int32_t kind, int32_t device_index) const {
    for (int i = 0; i < devices.Count(); i++) {
        if (devices[i].kind == kind && devices[i].device_index == device_index) return i;
    }
    return -1;
}

bool ScreenMultiplayerMapping::IsColumnHeld(int column) const {
    for (const DeviceEntry& entry : devices) {
        if (entry.player == column) return true;
    }
    return false;
}

void ScreenMultiplayerMapping::UnassignFrom(int first_column) {
    for (DeviceEntry& entry : devices) {
        if (entry.player >= first_column) entry.player = -1;
    }
}

void ScreenMultiplayerMapping::ScanDevices() {
    if (devices.Count() == 0 && ProgramInfo::HasControlInterface(PROGRAM_INTERFACE_GROUP_MOUSE_KEYBOARD)) {
        AddEntry(KIND_WASDMOUSE, 0, false);
    }
    for (int g = 0; g < kGamepadCount; g++) {
        if (IsGamepadConnected(g) && FindEntry(KIND_GAMEPAD, g) < 0) AddEntry(KIND_GAMEPAD, g, false);
    }
}

void ScreenMultiplayerMapping::OnUpdate(float dt) {
    (void)dt;
    bool changed = false;
    bool listed[kGamepadCount] = {};
    for (int i = devices.Count() - 1; i >= 0; i--) {
        const DeviceEntry& entry = devices[i];
        if (entry.kind != KIND_GAMEPAD) continue;
        if (!entry.kept && !IsGamepadConnected(entry.device_index)) {
            RemoveEntry(i);
            changed = true;
            continue;
        }
        if (entry.device_index >= 0 && entry.device_index < kGamepadCount) listed[entry.device_index] = true;
    }
    for (int g = 0; g < kGamepadCount && !changed; g++) {
        if (IsGamepadConnected(g) && !listed[g]) changed = true;
    }
    if (changed) Refresh();
}

// ---- Player count. ----

void ScreenMultiplayerMapping::SetPlayerCount(int32_t count) {
    player_count = count;
    if (GloomkinModuleQuestStructure* structure = GloomkinGame::Instance().quest_structure) {
        structure->player_count = count;
    }
}

void ScreenMultiplayerMapping::SendPlayerCount(const char* screen_name) const {
    if (!screen_name || !screen_name[0]) return;
    ScreenManager::Instance().SendScreenMessageByNameFormat(screen_name, "set_num_players", "%d", player_count);
}

// ---- Refresh. ----

void ScreenMultiplayerMapping::RefreshColumns(bool* complete) {
    SetColour(GetComp("c_none"), 0.4f, 0.4f, 0.4f, 1.0f);
    for (int k = 0; k < kMaxPlayers; k++) {
        UIComp* column = PlayerColumn(this, k);
        if (!column) continue;
        if (k >= player_count) {
            SetColour(column, 0.1f, 0.1f, 0.1f, 1.0f);
        } else if (IsColumnHeld(k)) {
            GetPlayerColor(k, column->color);
        } else {
            SetColour(column, 1.0f, 1.0f, 1.0f, 1.0f);
            *complete = false;
        }
    }
}

void ScreenMultiplayerMapping::RefreshInfo(bool complete) {
    UICompTextbox* info = GetComp<UICompTextbox>("info");
    if (!info) return;
    if (devices.Count() == 1) {
        info->SetText("%s", PlainLocalizedText("NO_GAMEPADS").c_str());
    } else if (!complete) {
        info->SetText("%s", PlainLocalizedText("SELECT_PLAYERS").c_str());
    } else {
        info->SetText("%s", "");
    }
}

void ScreenMultiplayerMapping::Refresh() {
    ScanDevices();
    if (player_count == 1) {
        for (DeviceEntry& entry : devices) entry.player = entry.device_index == 0 ? 0 : -1;
    }
    bool complete = true;
    RefreshColumns(&complete);
    if (UICompButton* close = GetComp<UICompButton>("close")) close->active = complete;
    RefreshInfo(complete);
}

// ---- Screen operations. ----

bool ScreenMultiplayerMapping::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenMultiplayerMapping::OnEnter() { Refresh(); }

void ScreenMultiplayerMapping::OnBackAction() {
    UICompButton* close = GetComp<UICompButton>("close");
    if (close && close->active) ScreenManager::Instance().PopScreen(this, true);
}

void ScreenMultiplayerMapping::OnScreenMessage(const char* key, const char* value) {
    if (!key) return;
    if (strcmp(key, "caller") == 0) {
        caller = value ? value : "";
    } else if (strcmp(key, "refresh") == 0) {
        SendPlayerCount(value);
    } else if (strcmp(key, "assign") == 0) {
        AssignDevices();
    } else if (strcmp(key, "on_profile_login") == 0) {
        SetPlayerCount(1);
        ClearEntries();
    }
}

void ScreenMultiplayerMapping::AssignDevices() {
    if (player_count == 1) {
        ResetPlayerControlDevices();
        return;
    }
    ControllerButtons& buttons = ControllerButtons::Global();
    for (const DeviceEntry& entry : devices) {
        if (entry.player < 0) continue;
        buttons.SetPlayerDevices(entry.player, entry.kind, entry.device_index, ControllerButtons::CONTROL_TYPE_NONE, 0);
    }
}

// ---- Input. ----

bool ScreenMultiplayerMapping::DeviceForKey(int key, int32_t* kind, int32_t* device_index, int* direction) {
    if (key == kKeyLeftArrow || key == kKeyRightArrow) {
        *kind = KIND_WASDMOUSE;
        *device_index = 0;
        *direction = key == kKeyLeftArrow ? -1 : 1;
        return true;
    }
    for (int g = 0; g < kGamepadCount; g++) {
        const int left = kLeftShoulderCode + ControllerButtons::GAMEPAD_STRIDE * g;
        const int right = kRightShoulderCode + ControllerButtons::GAMEPAD_STRIDE * g;
        if (key != left && key != right) continue;
        // Both shoulders held cancel each other out.
        const int difference = KeyState(right) - KeyState(left);
        *kind = KIND_GAMEPAD;
        *device_index = g;
        *direction = difference > 0 ? 1 : (difference < 0 ? -1 : 0);
        return true;
    }
    return false;
}

bool ScreenMultiplayerMapping::OnEvent(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return false;
    int32_t kind = KIND_WASDMOUSE, device_index = 0;
    int direction = 0;
    if (!DeviceForKey(event->key.key, &kind, &device_index, &direction)) return false;
    const int index = FindEntry(kind, device_index);
    if (index < 0) return false;
    MoveEntry(index, direction);
    return true;
}

void ScreenMultiplayerMapping::MoveEntry(int index, int direction) {
    if (direction == 0 || index < 0 || index >= devices.Count()) return;
    int target = devices[index].player + direction;
    if (target < -1 || target >= kMaxPlayers) return;
    if (direction < 0 && player_count == 1) return;
    // The unassigned column takes any number of entries; a player column only one.
    while (target >= 0 && IsColumnHeld(target)) {
        target += direction;
        if (target < -1 || target >= kMaxPlayers) {
            Refresh();
            return;
        }
    }
    if (target >= player_count) {
        // The first column past the current players: a new player, when a device is left for it.
        if (player_count >= devices.Count()) return;
        const int32_t old_count = player_count;
        SetPlayerCount(old_count + 1);
        UnassignFrom(old_count == 1 ? -1 : old_count + 1);
        SendPlayerCount(caller.c_str());
    }
    devices[index].player = target;
    Refresh();
}

// ---- Clicks. ----

bool ScreenMultiplayerMapping::OnClick(UIComp* comp) {
    if (!comp) return false;
    const char* name = comp->name.c_str();
    if (strncmp(name, "c_", 2) == 0) {
        OnColumnClick(name);
    } else if (strncmp(name, "players_", 8) == 0) {
        OnPlayersClick(name);
    } else if (strcmp(name, "dev_fill") == 0) {
        OnDeveloperFill();
    } else if (strcmp(name, "close") == 0) {
        // The button does what the back command does.
        OnBackAction();
    } else {
        return false;
    }
    return true;
}

void ScreenMultiplayerMapping::OnColumnClick(const char* name) {
    if (player_count == 1) return;
    const int target = strstr(name, "none") ? -1 : atoi(strchr(name, '_') + 1);
    if (target < -1 || target >= player_count) return;
    int index = 0;
    while (index < devices.Count() && devices[index].kind != KIND_WASDMOUSE) index++;
    if (index == devices.Count()) return;
    if (target >= 0 && IsColumnHeld(target) && devices[index].player != target) return;
    devices[index].player = target;
    Refresh();
}

void ScreenMultiplayerMapping::OnPlayersClick(const char* name) {
    const int step = strstr(name, "add") ? 1 : -1;
    const int limit = GloomkinGame::IsDeveloperMode() ? kMaxPlayers : devices.Count();
    int wanted = player_count + step;
    if (wanted > limit) wanted = limit;
    // Never below one player, even with no device listed.
    if (wanted < 1) wanted = 1;
    if (wanted != player_count) {
        UnassignFrom(player_count == 1 ? -1 : wanted);
    }
    SetPlayerCount(wanted);
    SendPlayerCount(caller.c_str());
    Refresh();
}

void ScreenMultiplayerMapping::OnDeveloperFill() {
    while (devices.Count() < player_count) {
        int index = 0;
        for (int candidate = 0; candidate < player_count; candidate++) {
            bool used = false;
            for (const DeviceEntry& entry : devices) used = used || entry.device_index == candidate;
            if (!used) {
                index = candidate;
                break;
            }
        }
        AddEntry(KIND_GAMEPAD, index, true);
    }
    for (int i = 0; i < devices.Count(); i++) devices[i].player = i < player_count ? i : -1;
    Refresh();
}

// ---- Drawing. ----

void ScreenMultiplayerMapping::DrawColumn(UIComp* comp, int column) {
    dr_graphics_api_t* graphics = dr->graphics;
    float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    if (column >= 0) GetPlayerColor(column, colour);
    float alpha = comp->GetFinalAlpha();
    float white = 1.0f;
    int align = kTextAlignCentred;
    graphics->DR_Graphics_SetAlpha(&alpha);
    graphics->DR_Graphics_SetColor(&white, &white, &white);
    graphics->DR_Graphics_SetTextAlign(&align);
    comp->PushTransform();

    dr_font_t* font = GloomkinGame::Instance().resources.font_small;
    const String title = column < 0 ? LocalizationManager::GetTextById("UNASSIGNED")
                                    : FormatLocalized("P_N", "d", column + 1);
    float x = 0.5f * comp->width_before_scaling;
    float y = -0.08f * comp->height_before_scaling;
    if (font) graphics->DR_Graphics_DrawText(font, &x, &y, "%s", title.c_str());

    graphics->DR_Graphics_SetColor(&colour[0], &colour[1], &colour[2]);
    graphics->DR_Graphics_SetAlpha(&alpha);
    int row = 0;
    for (const DeviceEntry& entry : devices) {
        if (entry.player != column) continue;
        float icon_x = 0.5f * comp->width_before_scaling;
        float icon_y = 28.0f * static_cast<float>(row) + comp->height_before_scaling + 15.0f;
        float angle = 0.0f, scale = 0.5f;
        if (entry.icon) graphics->DR_Graphics_DrawBitmapRS(entry.icon, &icon_x, &icon_y, &angle, &scale);
        if (entry.kind == KIND_GAMEPAD && font) {
            graphics->DR_Graphics_DrawText(font, &icon_x, &icon_y, "%d", entry.device_index);
        }
        row++;
    }
    comp->PopTransform();
}

void ScreenMultiplayerMapping::OnDraw() {
    DrawComponents();
    dr_graphics_api_t* graphics = dr ? dr->graphics : nullptr;
    if (!graphics || !graphics->DR_Graphics_SetAlpha || !graphics->DR_Graphics_SetColor ||
        !graphics->DR_Graphics_SetTextAlign || !graphics->DR_Graphics_DrawText || !graphics->DR_Graphics_DrawBitmapRS) {
        return;
    }
    if (UIComp* none = GetComp("c_none")) DrawColumn(none, -1);
    for (int k = 0; k < kMaxPlayers; k++) {
        if (UIComp* column = PlayerColumn(this, k)) DrawColumn(column, k);
    }
    float white = 1.0f;
    graphics->DR_Graphics_SetColor(&white, &white, &white);
    graphics->DR_Graphics_SetAlpha(&white);
}
