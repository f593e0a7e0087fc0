// The credits screen "Credits": scrolls the UI file's touch field "TF" with the credit entries
// upwards at a steady speed until its content's end stands in view; leaving returns to the
// previous screen, or to the hub at the game's end.
#include "game/screens/screen_credits.h"

#include <string.h>

#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "game/modules/gloomkin_game.h"

ScreenCredits::ScreenCredits() { SetName(kName); }

bool ScreenCredits::OnLoad() {
    LoadUI("ui/");
    return true;
}

void ScreenCredits::OnDraw() {
    opaque = !leaving && transition_phase >= 1.0f;
    DrawComponents();
}

void ScreenCredits::OnUpdate(float dt) {
    UICompTouchField* field = GetComp<UICompTouchField>("TF");
    if (!field) return;
    if (ScreenManager::Instance().edit_mode) {
        field->active = true;
        scroll_position = field->GetValueY();
    } else {
        // The roll moves by itself: no dragging. It stops where the field's content ends, the
        // last entry standing in view, rather than rolling on into an empty field.
        field->active = false;
        const float end = field->content_size[1] - field->area_size[1];
        if (end > 0.0f && scroll_position > end) scroll_position = end;
        field->SetValueY(scroll_position);
    }
    scroll_position += dt * kScrollSpeed;
}

void ScreenCredits::OnEnter() { scroll_position = 0.0f; }

void ScreenCredits::OnLeave() { endgame_mode = false; }

void ScreenCredits::OnBackAction() {
    if (endgame_mode) {
        GloomkinGame::Instance().ReturnToHub(false);
        return;
    }
    ScreenManager::Instance().PopScreen(this);
}

bool ScreenCredits::OnClick(UIComp* comp) {
    if (comp && strcmp(comp->name.c_str(), "Back") == 0) OnBackAction();
    return true;
}

void ScreenCredits::OnScreenMessage(const char* key, const char* value) {
    if (key && strcmp(key, "mode") == 0) endgame_mode = value && strcmp(value, "endgame") == 0;
}
