// A player's HUD record: the heart and shield filled to the player's hit points and armour with
// their values, the row of perk icons, and a particle burst for each perk the player gains.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "game/modules/indicator.h"

class GXItemAffix;
class PlayerDataBase;
class Screen;
class UIComp;
class UICompEmitter;

class PlayerHud {
public:
    // The battle capability that lets a player carry armour.
    static constexpr int32_t kArmorCapability = 8;

    // Binds the record (none unbinds it); with a player both bars take its values, shown at once.
    void SetPlayer(PlayerDataBase* data);
    bool IsBound() const { return present; }
    // Re-reads the player's hit points and armour into the bars' maxima and targets; the bars
    // then ease toward them. Nothing while unbound.
    void UpdateValues();
    // Steps both bars, then greets the perks not greeted yet through the stage screen's
    // "player_hud_<slot>" and "emitter" components (none without a screen).
    void Update(float dt, Screen* stage_screen);
    // The heart, the shield and the perk row into the component, at the alpha; nothing unbound.
    void Draw(UIComp* comp, float alpha);

    // Marks every held perk not greeted yet as greeted; with both components each such perk
    // bursts from the emitter at its slot. The screen points of the bursts go to *bursts when
    // given (x, y pairs); the number of bursts is returned.
    int32_t GreetPerks(UIComp* hud_comp, UICompEmitter* emitter, Array<float>* bursts = nullptr);

    // The perk row's columns for count perks, the player count and the UI scale modifier.
    static int32_t GetPerkColumns(int32_t count, int32_t players, float modifier);
    // Where perk index of count sits in the component's space.
    static void GetPerkSlotPosition(int32_t index, int32_t count, const UIComp* comp, bool has_armor, float* x,
                                    float* y);

    bool present = false;
    bool show_perks = true;
    bool outside_hub = false;
    PlayerDataBase* player_data = nullptr;
    BarSolid hit_point_bar;
    BarSolid armor_bar;
    // The perks already greeted. The perks carry no mark of their own, so the record keeps
    // them; perks no longer held leave the list.
    Array<const GXItemAffix*> greeted;

private:
    // The heart or the shield centred at the offset from the component's centre.
    void DrawGauge(UIComp* comp, float offset_x, bool heart, float alpha) const;
    void DrawPerks(UIComp* comp, float alpha) const;
};
