// The players of the running game: how many there are, each player's actor, HUD record, how it
// enters the level (born from a tomb, teleported or simply there) and whether the game is lost.
// The game core owns one; everything runs on the main thread.
#pragma once

#include <stdint.h>

#include <atomic>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/random_generator.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/modules/player_hud.h"
#include "game/modules/player_data_base.h"

class PlayerDataBase;
struct PlayerAIFlags;
class SOMarker;
class Screen;
class GloomkinGame;
class SOActor;
class Stage;
class UIComp;

// Affix trigger kinds the game core raises on the players.
const int32_t kAffixTriggerQuestStart = 11;
const int32_t kAffixTriggerLevelStart = 12;
const int32_t kAffixTriggerLevelCleared = 24;

// The command words the player manager sends to player actors: the framework's own where one
// says what is meant, and "player_refresh", which the game registers.
const char* const kPlayerCommandRevive = "rebirth";                      // the player AI revives with it
const char* const kPlayerCommandAddPerk = "generate_affix_for_player";  // type, level (and the perk's flags)
const char* const kPlayerCommandCollect = "interaction_pick_up";        // the collectible as the target
const char* const kPlayerCommandItemChanged = "on_refresh_trinkets";    // a trinket was equipped
const char* const kPlayerCommandRefresh = "player_refresh";

class PlayerManager {
public:
    static constexpr int kMaxPlayers = 4;

    // ---- Queries (no side effects). ----
    SOActor* GetPlayer(int index) const;
    SOActor* GetLivingPlayer(int index) const;
    SOActor* GetControllablePlayer(int index) const;
    // GetControllablePlayer's test of a player read by GetPlayer: for a caller that first asks
    // something cheaper of the player (is it near enough) and skips the test when it fails.
    bool IsControllablePlayer(SOActor* actor) const { return IsControllableHere(actor); }
    SOActor* GetFirstLivingPlayer() const;
    int32_t GetPlayerIndex(const SOActor* actor) const;
    PlayerDataBase* GetPlayerData(int index) const;
    PlayerDataBase* GetPlayerDataOfActor(SOActor* actor) const;
    int32_t GetPlayerCount() const;
    int32_t CountControllablePlayers() const;
    static int32_t CountInitialisedPlayerSlots();
    SOActor* FindNearestPlayer(const vec3_t& position, bool controllable_only) const;
    bool HasCapability(int32_t kind) const;
    bool HasMasterKey() const;
    bool IsExitAnimationRunning() const;
    bool IsBusy() const;
    bool IsAnyPlayerUsingLevelClearPortal() const;
    float GetBirthFade(SOActor* player) const;
    // Living: active with hit points above 0. Controllable: living, and neither born-waiting,
    // blocked nor playing a "BIRTH" animation.
    static bool IsLiving(const SOActor* actor);
    static bool IsControllable(SOActor* actor);

    // ---- Actions. ----
    void CreatePlayers(Stage* stage);
    void BindPlayerHuds(Stage* stage);
    void LoadPlayers();
    void SavePlayerData();
    void ClearHandles();
    void GiveStageStartItems(KeyValueStore* values);
    void GiveMarkerStartItems(KeyValueStore* values, int slot);
    void GiveDefaultItems();
    void PrepareQuestStart();
    void TriggerAffixes(int32_t kind, int index);
    void GiveCharacterPerk();
    void StartBirth(bool hub);
    void Revive(SOActor* dead, SOActor* reviver);
    void ReviveDeadPlayers();
    void ReviveAfterVictory();
    void RestoreAllToFullHealth();
    void Step(Stage* stage, float dt);
    void CheckGameOver();
    void PlayVictoryLoop(int first);
    void StopVictoryLoop();
    void CollectImportantCollectibles();
    void TeleportAway();
    void EquipTrinketOnPlayers();
    void StoreEquipmentForDeath();
    // Each live player's equipment, copied into the world state's record of its slot.
    void CopyEquipmentToWorldState();
    void StoreTrinketForDeath();
    void ResetStoredAffixFlags();
    void ResetPlayerStats();
    void ClearPlayerInventories();
    void ClearSavedPlayerArrays();
    void SendCommandToAllPlayers();
    void ApplyStatsToAll();
    void DrawPlayerHud(UIComp* comp, float alpha);
    void SendPerksToScreen(Screen* screen, int index);
    // Re-reads the player's hit points and armour into its slot's HUD record (when bound).
    void RefreshPlayerBar(SOActor* player);
    // Keeps the slot's HUD record on the data of the slot's live player (see the source).
    void SyncHud(int slot);
    // CreatePlayers' work for one slot with its start marker (null: the stage centre).
    SOActor* CreatePlayer(Stage* stage, int slot, SOMarker* marker, bool hub);

    // The number of player slots from outside (a stage's key value, a screen's message): held to
    // 0..kMaxPlayers, as every loop over the slots reads the four-slot arrays.
    void SetCount(int32_t players) { count = players < 0 ? 0 : players > kMaxPlayers ? kMaxPlayers : players; }

    // Plays, on the main thread, the quest-continue sound a birth started in the loading task
    // left for the next frame.
    void PlayPendingSounds();

    // ---- State. ----
    RandomGenerator generator;  // birth and victory-loop delays
    int32_t count = 1;          // player slots of the running game (1..4)
    StageObjectHandle players[kMaxPlayers];
    PlayerHud huds[kMaxPlayers];
    bool born[kMaxPlayers] = {};
    StageObjectHandle birthers[kMaxPlayers];
    // 0 running; 1 every player down and the exit fade started; 2 the quest was failed.
    int32_t game_over_state = 0;
    std::atomic<bool> continue_sound_pending{false};

    // The game core that owns this member (set by its constructor); the operations reach the
    // core's other members and hooks through it.
    GloomkinGame* game = nullptr;

    // The item types a player without them is given.
    static constexpr const char* kDefaultWeaponType = "SWORD";
    static constexpr const char* kDefaultHeadType = "DEFAULT_HAT";
    static constexpr const char* kDefaultBootsType = "NO_BOOTS";

    // The world state's record of the slot, which outlives the player actors; null without a
    // world state or outside 0-3.
    PlayerDataBase* GetStoredPlayerData(int slot) const;

private:
    // The player AI's flags of the actor through the game's services; false without them.
    bool GetFlags(SOActor* actor, PlayerAIFlags* flags) const;
    void SetBirthFlag(SOActor* actor, bool on);
    void SetBlockingFlag(SOActor* actor, bool on);
    bool IsControllableHere(SOActor* actor) const;
    // Gives the slot's actor the item of a "startitem_%d" text ("type" or "type,level"); a type
    // the item database does not know gives nothing.
    void GiveStartItem(const char* text, int slot);
};
