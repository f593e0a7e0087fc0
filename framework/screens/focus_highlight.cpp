// The screen manager's focus highlight: for which pointer slot and with which alpha the
// selector frames a component, the fade after the slot has left, and exchanging the selector.
#include <algorithm>

#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/ui_comp_selector.h"

namespace {

float Clamp01(float value) { return std::min(std::max(value, 0.0f), 1.0f); }

}  // namespace

void ScreenManager::DrawFocusHighlight(UIComp* comp, int32_t draw_pass) {
    if (!comp || !selector || !comp->IsInteractive() || !comp->screen) return;
    const int32_t now = (int32_t)ui_time;

    bool drawn = false;
    const int count = pointer_count < kPointerCount ? pointer_count : kPointerCount;
    for (int i = 0; i < count; i++) {
        ScreenPointer* slot = &pointers[i];
        if (!slot->active || !(slot->selector || always_highlight_for_pointers) || slot->hovered != comp) continue;
        comp->last_focus_time = now;
        if (focus_highlight_alpha <= 0.0f || !comp->screen->AcceptsPlayer(slot->player)) continue;
        if (comp->highlight_slot != slot) {
            selector->OnArrive(comp);
            comp->highlight_slot = slot;
        }
        const float alpha =
            focus_highlight_alpha * Clamp01(slot->shown_time * 3.0f) * Clamp01(comp->hover_value * 5.0f);
        selector->Draw(comp, draw_pass, slot, alpha);
        drawn = true;
    }
    if (drawn || !comp->highlight_slot) return;

    // The slot has left: the frame fades out over the selector's fade-out time.
    const int32_t elapsed = (int32_t)((uint32_t)now - (uint32_t)comp->last_focus_time);
    float fading;
    if (selector->fade_out_time > 0.0f) {
        fading = (float)elapsed / 1000.0f / selector->fade_out_time;
    } else {
        fading = elapsed < 0 ? -1.0f : 1.0f;  // no fade time: gone at once
    }
    const float alpha = fading < 0.0f ? focus_highlight_alpha : focus_highlight_alpha * (1.0f - std::min(fading, 1.0f));
    if (alpha > 0.0f) {
        selector->Draw(comp, draw_pass, comp->highlight_slot, alpha);
    } else {
        selector->OnDepart(comp);
        comp->highlight_slot = nullptr;
    }
}

void ScreenManager::SetSelector(UICompSelector* new_selector) {
    if (new_selector == selector) return;
    if (selector) {
        selector->OnUninstalled();
        delete selector;
    }
    selector = new_selector;
    if (selector) selector->OnInstalled();
}
