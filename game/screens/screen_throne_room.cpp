// The throne room "ThroneRoom", where the players ascend: they choose a new-game level between 0
// and the highest the world has reached (shown counted from 1), and ascending restarts the world
// at that level and sends the players back to the hub.
#include "game/screens/screen_throne_room.h"

#include <string.h>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/saves/world_state.h"

namespace {

int32_t CurrentLevel() {
    const GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->GetNewGameLevel() : 0;
}

int32_t HighestLevel() {
    const GloomkinModuleWorldState* world = GetWorldState();
    return world ? world->GetMaxNewGameLevel() : 0;
}

void PlayScreenSound() {
    if (!dr || !dr->audio || !dr->audio->DR_Audio_GetSound) return;
    AudioManager::Get().PlaySound(dr->audio->DR_Audio_GetSound(ScreenThroneRoom::kSound), 1.0f, 0.0f, 1.0f);
}

void SetDrawingAlpha(float alpha) {
    if (dr && dr->graphics && dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}

}  // namespace

ScreenThroneRoom::ScreenThroneRoom() { SetName(kName); }

bool ScreenThroneRoom::OnLoad() {
    LoadUI("ui");
    return true;
}

void ScreenThroneRoom::OnDraw() { DrawComponents(); }

void ScreenThroneRoom::OnDrawComp(UIComp* comp) {
    (void)comp;
    // The renderer keeps the UI's line width; there is none to reset.
    SetDrawingAlpha(transition_phase);
    SetDrawingAlpha(1.0f);
}

void ScreenThroneRoom::OnEnter() {
    PlayScreenSound();
    selected_level = CurrentLevel();
    Refresh();
}

void ScreenThroneRoom::OnBeforeLeave() { PlayScreenSound(); }

void ScreenThroneRoom::OnBackAction() { ScreenManager::Instance().PopScreen(this, true); }

bool ScreenThroneRoom::OnClick(UIComp* comp) {
    const char* name = comp ? comp->name.c_str() : "";
    if (strcmp(name, "ascend") == 0) {
        if (GloomkinModuleWorldState* world = GetWorldState()) world->Ascend(selected_level);
        ScreenManager::Instance().PopScreen(this, true);
    } else if (strcmp(name, "ascension_minus") == 0) {
        if (selected_level > 0) selected_level--;
    } else if (strcmp(name, "ascension_plus") == 0) {
        if (selected_level < HighestLevel()) selected_level++;
    }
    Refresh();
    return false;
}

bool ScreenThroneRoom::OnEvent(const dr_event_t* event) {
    (void)event;
    return false;
}

void ScreenThroneRoom::OnScreenMessage(const char* key, const char* value) { (void)key, (void)value; }

void ScreenThroneRoom::Refresh() {
    // Counted from 1 in 64 bits: a saved level may already be the largest 32-bit value.
    if (UICompTextbox* level = GetComp<UICompTextbox>("ascension_level")) {
        level->SetText("%lld", static_cast<long long>(selected_level) + 1);
    }
    if (UICompTextbox* highest = GetComp<UICompTextbox>("ascension_level_max")) {
        highest->SetText("Max %lld", static_cast<long long>(HighestLevel()) + 1);
    }
    if (UICompButton* ascend = GetComp<UICompButton>("ascend")) ascend->active = selected_level != CurrentLevel();
}
