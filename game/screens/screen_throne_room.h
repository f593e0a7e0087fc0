// The throne room "ThroneRoom", where the players ascend: they choose a new-game level between 0
// and the highest the world has reached (shown counted from 1), and ascending restarts the world
// at that level and sends the players back to the hub.
#pragma once

#include <cstdint>

#include "framework/screens/screen.h"

class ScreenThroneRoom : public Screen {
public:
    static constexpr const char* kName = "ThroneRoom";
    static constexpr const char* kSound = "sfx/ui/ui-close-screen-generic";

    // Named "ThroneRoom"; the UI is loaded from "ui/ThroneRoom.xml" when the screen is preloaded.
    ScreenThroneRoom();

    bool OnLoad() override;
    void OnDraw() override;
    // Draws nothing of its own: the drawing alpha follows the screen's transition, then back to 1.
    void OnDrawComp(UIComp* comp) override;
    // The sound; the selection starts at the world's current new-game level.
    void OnEnter() override;
    void OnBeforeLeave() override;
    // Pops the screen with its leave transition.
    void OnBackAction() override;
    // "ascend", "ascension_minus" and "ascension_plus", each followed by a refresh.
    bool OnClick(UIComp* comp) override;
    // Consumes no input.
    bool OnEvent(const dr_event_t* event) override;
    // Takes no messages.
    void OnScreenMessage(const char* key, const char* value) override;

    // "ascension_level" and "ascension_level_max" counted from 1; "ascend" active only for
    // another level than the current one.
    void Refresh();

    // The chosen new-game level, 0-based.
    int32_t selected_level = 0;
};
