// What the player's actor asks of the parts of the game around it that are not built yet: the
// cheats' invulnerability, the challenge's altar, the hub, minimap and HUD announcements, the
// player's data with its equipped items, the hat functions that fly thrown skulls, and the world
// state. Each part is replaced whole by its own subsystem; the game core and its player manager
// answer the rest (GloomkinGame::Instance()).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "framework/ai/player_data_stand_in.h"

class SOActor;
struct ActorIntent;
struct Command;
struct PhysicsContact;

// Affix trigger kinds the player, its skull and its death raise.
const int32_t kAffixTriggerDash = 1;
const int32_t kAffixTriggerReceivedDamage = 2;
const int32_t kAffixTriggerReceivedDamageToHP = 3;
const int32_t kAffixTriggerReceivedDamageToShield = 4;
const int32_t kAffixTriggerSkullHitAnything = 8;
const int32_t kAffixTriggerPlayerDie = 9;
const int32_t kAffixTriggerLastFriendDied = 21;

// stand-in(debug_tools): the cheats' invulnerability switch (the settings cache's
// invulnerability byte, set from the cheat screen); off unless a test sets it.
class PlayerCheatsStandIn {
public:
    static PlayerCheatsStandIn& Get();
    bool invulnerable = false;
};

// stand-in(game_modules): whether the challenge module runs a challenge whose altar is present;
// the level-cleared sprint waits while it does. False unless a test sets it.
class PlayerChallengeStandIn {
public:
    static PlayerChallengeStandIn& Get();
    bool challenge_with_altar = false;
};

// stand-in(game_modules): the hub manager, the minimap and the HUD announcements; each call is
// recorded as one text line ("hub_action 3", "announce 2 TITLE SUB", "minimap_marker", ...).
class PlayerHudStandIn {
public:
    static PlayerHudStandIn& Get();
    void OnPlayerAction(SOActor* player, int32_t action);
    void OpenMap();
    void AddMinimapMarker(SOActor* actor, const float* color);
    void Announce(int32_t kind, const char* title, const char* text);

    std::vector<std::string> calls;
    // Whether the level's quest list holds a boss quest (level generation answers this).
    bool boss_quest = false;
};

// stand-in(items): the equipped items' five slots and their item functions (weapon primary and
// secondary, the skull item's throw): presses and releases are recorded as text lines
// ("press 3", "release 3", "reset", "interrupt", "aim 10 20", "switch_animations").
class PlayerEquipmentStandIn {
public:
    void Press(int32_t action);
    void Release(int32_t action);
    bool RepeatsWhileHeld(int32_t action) const;
    bool IsBusy() const { return busy; }
    void UpdateAim(float x, float y);
    void Reset();
    void Interrupt();
    void SwitchAnimations();
    // Whether the item function owning the animation lets the player turn during it.
    bool AllowsTurning(const char* animation_id) const;

    std::vector<std::string> calls;
    bool busy = false;
    int32_t repeating_action = -1;  // the action whose item repeats while held
    bool turning_allowed = false;
};

// stand-in(saves): the player's data as far as the player's AI uses it: the stats key values,
// the player index, the coins and bloodstones, the headless mark while the skull is out, the
// equipped items and the commands the AI passes on. Its base records the affix triggers.
class PlayerDataStandIn : public PlayerData {
public:
    float GetStatFloat(const char* key, float default_value) const { return stats.GetKeyValueFloat(key, default_value); }
    int32_t GetStatInteger(const char* key, int32_t default_value) const {
        return stats.GetKeyValueInteger(key, default_value);
    }
    bool IsHeadless() const { return headless; }
    void AddCoins(int32_t count) { coins += count; }
    void AddBloodstones(int32_t count) { bloodstones += count; }
    // The commands the player's AI does not handle itself, by word name.
    void HandleCommand(SOActor* actor, Command* command);
    void Update(SOActor*, ActorIntent*, float) { updates++; }
    void ReleaseActor(SOActor*) {}
    void CopyFrom(const PlayerDataStandIn& other);

    KeyValueStore stats;
    int32_t player_index = 0;
    int32_t coins = 0;
    int32_t bloodstones = 0;
    bool headless = false;
    // The id of the animation the player dies with, looked up in its actor type; empty: none.
    String death_animation_id;
    int updates = 0;
    PlayerEquipmentStandIn equipment;
    std::vector<std::string> passed_commands;
};

// stand-in(items): the hat function that flies a thrown skull: its hooks and settings, as the
// skull-throw item function will give them. Every live hat function is known by a handle, so a
// command carries the handle and never a pointer: an unknown handle names none.
class PlayerHatFunction {
public:
    PlayerHatFunction();
    virtual ~PlayerHatFunction();
    PlayerHatFunction(const PlayerHatFunction&) = delete;
    PlayerHatFunction& operator=(const PlayerHatFunction&) = delete;

    // The live hat function of the handle, or null (0 and handles of deleted ones).
    static PlayerHatFunction* FromHandle(uint64_t handle);
    uint64_t GetHandle() const { return handle; }

    virtual void Update(SOActor*, ActorIntent*, float) { updates++; }
    virtual void Turn(SOActor*, ActorIntent*, float) {}
    virtual bool CanCollide(SOActor*, SOActor*) { return collides; }
    virtual void OnCollision(SOActor*, PhysicsContact*) {}
    virtual void OnGround(SOActor*) { ground_hooks++; }

    bool pass_through = false;
    int32_t hit_limit = 1;
    bool collides = true;
    int updates = 0;
    int ground_hooks = 0;

private:
    uint64_t handle = 0;
};

// stand-in(saves): the world state's skill upgrades (the upgrade's display name is the id) and
// its alternative player type, a character whose actors ignore the player's actions (empty:
// none).
class PlayerWorldStateStandIn {
public:
    static PlayerWorldStateStandIn& Get();
    // Upgrades the skill and gives its display name.
    String UpgradeSkill(const char* id);
    bool IsAlternativePlayerType(const SOActor* player) const;

    std::vector<std::string> upgraded;
    String alternative_player_type;
};
