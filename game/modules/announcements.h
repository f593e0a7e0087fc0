// The big centred banners over the stage screen (level start and clear, a target killed, a
// challenge, and whatever the game or its scripts announce): queued, shown one at a time.
#pragma once

#include <stdint.h>

#include "engine/core/array.h"
#include "engine/core/string.h"

class SOActor;
class UIComp;
struct dr_bitmap_t;
struct dr_font_t;
struct dr_sound_t;

// The game core's banner queue: the oldest banner shows (and counts down) while the rest wait.
class Announcements {
public:
    // Kinds the game uses: 1 level start, 2 target killed, 3 challenge, 4 level clear,
    // 5 trinket, 6 perk, 8 a new monster (shown at the second anchor).
    static constexpr int32_t kKindAtSecondAnchor = 8;
    struct Banner {
        int32_t kind = 0;
        float remaining = 0.0f;  // seconds, counting down from the duration
        float duration = 0.0f;
        String title;            // drawn large
        String text;             // drawn under the title when not empty
        dr_sound_t* sound = nullptr;  // not owned; played when the banner starts
        bool started = false;    // its sound has been played
        int32_t player = -1;     // the players-list index whose buttons the texts show; -1 none
    };

    // Game start: the "Stage" screen's markers "announcements_1" and "announcements_2", its
    // rectangle "control_shader" (may be missing), the default font and the light flash.
    void Init();
    // Queues a banner of the seconds; a player actor of the players list has the controller
    // button tags of the title (image scale 1) and of the text (0.75) shown as its buttons.
    // Null texts are empty.
    void Add(int32_t kind, const char* title, const char* text, dr_sound_t* sound, SOActor* player, float duration);
    // Counts the first banner down, playing its sound when it starts; a banner whose time is
    // up goes, and the next one starts in the following update.
    void Update(float dt);
    // The first banner at its anchor with the alpha (the HUD's), unless an anchor is missing
    // or the big map is open; the "control_shader" overlay hides it as it shows.
    void Draw(float alpha);
    // Empties the queue (a level starts).
    void Clear() { queued.Clear(); }

    Array<Banner> queued;  // oldest first
    UIComp* first_anchor = nullptr;   // not owned
    UIComp* second_anchor = nullptr;  // not owned
    UIComp* control_shader = nullptr; // not owned; may be null
    dr_font_t* font = nullptr;        // not owned
    dr_bitmap_t* light = nullptr;     // "ui/gfx/announce_light.png", not owned

private:
    void DrawBanner(const Banner& banner, float alpha) const;
};
