// What the player's actor asks of the parts of the game around it: the cheats' god mode, the
// challenge's altar, the level's boss quest and the game core's alternative player type; the
// game core and its player manager answer the rest (GloomkinGame::Instance()).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

class SOActor;

// Affix trigger kinds the player and its death raise.
const int32_t kAffixTriggerDash = 1;
const int32_t kAffixTriggerReceivedDamage = 2;
const int32_t kAffixTriggerReceivedDamageToHP = 3;
const int32_t kAffixTriggerReceivedDamageToShield = 4;
const int32_t kAffixTriggerPlayerDie = 9;
const int32_t kAffixTriggerLastFriendDied = 21;

// The cheats' god mode as the player's damage handling reads it: the settings cache's god_mode
// switch, which the "Cheats" screen sets. While no settings cache exists (tools and tests that
// read no game settings) the switch keeps a value of its own. Copying a fresh record over it
// switches god mode off.
class PlayerCheats {
public:
    class GodModeSwitch {
    public:
        GodModeSwitch() = default;
        GodModeSwitch(const GodModeSwitch& other) = default;
        GodModeSwitch& operator=(const GodModeSwitch& other) { return *this = static_cast<bool>(other); }
        GodModeSwitch& operator=(bool on);
        operator bool() const;

    private:
        bool without_cache = false;
    };

    static PlayerCheats& Get();
    GodModeSwitch invulnerable;
};

// Whether the game core's challenge module runs a challenge whose altar is still on the stage;
// the level-cleared sprint waits while it does.
bool IsChallengeRunningWithAltar();

// Whether the level being played lists a boss among its quest features (the level generator's
// current level, TIP_TYPE_BOSS): the completion reminder then names the boss.
bool LevelQuestHoldsBoss();

// Whether the player's actor is of the game core's alternative player type, a character whose
// actors ignore the player's actions (GloomkinGame::alternative_player_type; none: false).
bool IsAlternativePlayerType(const SOActor* player);
