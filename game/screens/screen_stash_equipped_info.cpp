// The "StashEquippedInfo" screen: the panel of the item a player wears, shown over the stash
// while the stash is open.
#include "game/screens/screen_stash_equipped_info.h"

#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "game/items/item_preview.h"
#include "game/modules/gloomkin_game.h"
#include "game/screens/item_info_panel.h"

namespace {

// The render state that lets a depth clear through while the UI draws.
const int kDepthClearState = 4;

void ClearDepth() {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!g) return;
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthClearState, 1);
    if (g->DR_Graphics_ClearDepth) g->DR_Graphics_ClearDepth(1.0f);
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(kDepthClearState, 0);
}

}  // namespace

ScreenStashEquippedInfo::ScreenStashEquippedInfo() { SetName(kName); }

bool ScreenStashEquippedInfo::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenStashEquippedInfo::OnDraw() {
    DrawComponents();
    UIComp* panel = GetComp("item_info");
    if (!item || !panel) return;
    ClearDepth();
    ItemInfoPanel::DrawItemCard(&ItemPreview::Instance(), item, panel);
}

void ScreenStashEquippedInfo::OnEnter() {
    if (dr_sound_t* sound = GloomkinGame::Instance().resources.sound_ui_open_screen) {
        AudioManager::Get().PlaySound(sound, 1.0f, 0.0f, 1.0f);
    }
}

void ScreenStashEquippedInfo::OnLeave() { item = nullptr; }

void ScreenStashEquippedInfo::OnBackAction() { ScreenManager::Instance().PopScreen(this); }

void ScreenStashEquippedInfo::OnScreenPointer(const char* key, void* value) {
    if (key && strcmp(key, "item") == 0) item = static_cast<const GXItem*>(value);
}
