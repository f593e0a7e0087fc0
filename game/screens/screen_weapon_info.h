// The developer screen "WeaponInfo", a view of weapon attack timing: per weapon item type its name
// and, for each attack animation of its two item functions, a bar as long as the animation and a
// tick where its "action" event fires.
#pragma once

#include "framework/screens/screen.h"

class ActorAnimation;
class ItemFunctionDescription;

class ScreenWeaponInfo : public Screen {
public:
    static constexpr const char* kName = "WeaponInfo";
    // Rows and the two lines of a row, in the drawing area's own units.
    static constexpr float kRowHeight = 32.0f;
    static constexpr float kSecondLineOffset = 12.0f;
    static constexpr float kBarsStartX = 50.0f;
    // Drawing units per second of animation.
    static constexpr float kUnitsPerSecond = 100.0f;

    // Named "WeaponInfo"; the UI is loaded from "ui/WeaponInfo.xml" when the screen is preloaded.
    ScreenWeaponInfo();

    bool OnLoad() override;
    void OnDraw() override;
    // Every component whose name starts with "draw" gets the rows, read afresh on each draw:
    // the weapon types (never-generated ones left out) in the item database's order.
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    // Pops the screen when it is in the stack.
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // False: the screen manager goes on with its own handling of the event.
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;

private:
    // The bars and ticks of the function's animations on the line, from kBarsStartX on. Ids the
    // player's animation set does not have are skipped; an animation without an "action" event
    // gets its bar and no tick.
    static void DrawFunctionLine(const ItemFunctionDescription& function, float line);
    // One bar from x and its tick; gives where the next bar starts.
    static float DrawAnimation(const ActorAnimation& animation, float x, float line);
};
