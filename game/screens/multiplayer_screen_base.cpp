// The base of the screens one player answers while several may play (the item picker, the perk
// picker): the screen takes only that player's gamepad and is tinted in the player's colour.
#include "game/screens/multiplayer_screen_base.h"

#include <string.h>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "framework/ui/ui_set.h"
#include "game/modules/gloomkin_game.h"

namespace {

bool IsColorable(const UIComp* comp) {
    return comp && strcmp(comp->user_string.c_str(), MultiplayerScreenBase::kColorableTag) == 0;
}

void SetColor(UIComp* comp, const float rgba[4]) {
    for (int i = 0; i < 4; i++) comp->color[i] = rgba[i];
}

// Whether one of the first count players last used keyboard and mouse.
bool AnyOnKeyboardAndMouse(int32_t count) {
    const ControllerButtons& buttons = ControllerButtons::Global();
    for (int32_t i = 0; i < count; i++) {
        if (buttons.GetLastControlType(i) == ControllerButtons::WASDMOUSE) return true;
    }
    return false;
}

}  // namespace

int MultiplayerScreenBase::GetPlayerCount() {
    return GloomkinGame::Instance().players.GetPlayerCount() < 2 ? 1 : 4;
}

void MultiplayerScreenBase::ShowForPlayer(int32_t player) {
    const int32_t count = GloomkinGame::Instance().players.GetPlayerCount();
    const int device = player >= 0 && player <= 3 ? ControllerButtons::Global().GetLastDeviceSlot(player) : -1;
    // Fewer than two players, or a player without a gamepad slot to keep: nobody is shut out.
    if (count < 2 || AnyOnKeyboardAndMouse(count) || device < 0 || device > 3) {
        SetPlayerInputEnabled(kAnyPlayer, true);
        ColorForPlayer(-1);
        return;
    }
    ColorForPlayer(player);
    for (int32_t i = 0; i < 4; i++) SetPlayerInputEnabled(i, i == device);
}

void MultiplayerScreenBase::ColorForPlayer(int32_t player) {
    if (!ui_set) return;
    const float white[4] = {1, 1, 1, 1};
    if (player < 0) {
        for (int i = 0; i < ui_set->GetComponentCount(); i++) {
            UIComp* comp = ui_set->GetComponent(i);
            if (!IsColorable(comp)) continue;
            SetColor(comp, white);
            return;
        }
        return;
    }
    PlayerDataBase* data = player <= 3 ? GloomkinGame::Instance().players.GetPlayerData(player) : nullptr;
    if (!data) return;
    float rgba[4];
    data->GetColor(rgba);
    rgba[3] = 1.0f;
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        UIComp* comp = ui_set->GetComponent(i);
        if (IsColorable(comp)) SetColor(comp, rgba);
    }
}
