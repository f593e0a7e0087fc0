// The game core: the one process-lifetime object through which every game event reaches the
// game. It owns the game modules, the players, the level sequence of the current quest, the HUD
// parts of the stage screen and the run state that ties them together. The game's delegates hand
// each framework event to one of its operations, which does its own work and calls the matching
// hook on every module, first to last.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "engine/core/array.h"
#include "engine/core/random_generator.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "framework/services/asset_manager.h"
#include "framework/services/editor_tool.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/enemy_bars.h"
#include "game/modules/game_core_stand_ins.h"
#include "game/modules/game_hud.h"
#include "game/modules/gloomkin_module.h"
#include "game/modules/gloomkin_resource_cache.h"
#include "game/modules/level_flow.h"
#include "game/modules/player_manager.h"
#include "game/modules/quest_stand_ins.h"

class ActorType;
class AffixType;
class GloomkinModuleAchievements;
class GloomkinModuleActorCache;
class GloomkinModuleChallenge;
class GloomkinModuleFogOfWar;
class GloomkinModuleHubManager;
class GloomkinModuleMinimap;
class GloomkinModuleNewGame;
class GloomkinModuleQuestStructure;
class GloomkinModuleStats;
class GloomkinModuleStoryGenV2;
class GloomkinModuleStoryUtil;
class GloomkinModuleTutorialManager;
class GloomkinModuleVibrator;
class GloomkinModuleWallCuller;
class GloomkinModuleWorldGen;
class GXItem;
class GXItemAffix;
class ItemType;
class LootBase;
class WorldStateBase;
struct Command;
struct dr_bitmap_t;
struct dr_event_t;
struct StatusEffectType;

// What the player AI tells the game core of a player.
struct PlayerAIFlags {
    bool birth = false;             // waits for its birth animation
    bool blocking = false;          // celebrates or is held: no input
    float charge_fraction = 0.0f;   // how far a held charge is, 0..1
    bool inactive = false;          // out of play (no ground marks)
};

// What the game core asks of the game's parts above it (its AI and its program), set by the
// program when the game starts; an empty slot is skipped.
struct GloomkinGameServices {
    // A thrown skull's marker: its owner and the skull state's value 0..1; false when the actor
    // is no thrown skull or its skull state is not active.
    bool (*get_skull_marker)(SOActor* skull, SOActor** owner, float* value) = nullptr;
    // Enables the stage's roadmap manager and registers the game's roadmaps.
    void (*create_roadmaps)(Stage* stage) = nullptr;
    // The AI's developer keys, last step of the game's input; answers whether it handled the
    // event.
    bool (*handle_ai_debug_key)(Stage* stage, const dr_event_t* event) = nullptr;
    // The player AI's flags of a player actor; false (flags untouched) when the actor has no
    // player AI.
    bool (*get_player_ai_flags)(SOActor* player, PlayerAIFlags* flags) = nullptr;
    // Whether the player AI's birth or blocking flag is set (false without a player AI): the
    // part of the flags the controllable test reads, asked of every player by every unit.
    bool (*is_player_held)(SOActor* player) = nullptr;
    // The points of the path the player's AI is following; the list is emptied when it follows none.
    void (*get_player_path_points)(SOActor* player, Array<vec3_t>* points) = nullptr;
    // The player's dash charges and how many of them are ready; false when it has none.
    bool (*get_dash_charges)(SOActor* player, int32_t* count, int32_t* available) = nullptr;
    // Sets the player AI's birth flag (the player waits for its birth animation).
    void (*set_player_birth_flag)(SOActor* player, bool on) = nullptr;
    // Sets the player AI's blocking flag (the player celebrates or is held; no input).
    void (*set_player_blocking_flag)(SOActor* player, bool on) = nullptr;
    // The game AI states of the stage's actors draw (before the overlay).
    void (*draw_ai_states)(Stage* stage) = nullptr;
    // The AI's debug drawing of the stage.
    void (*draw_ai_debug)(Stage* stage) = nullptr;
    // After a renderable cluster was drawn in the pass: the AI of every UNIT actor.
    void (*draw_unit_ai_cluster_extras)(int32_t render_pass) = nullptr;

    // The saves: the key ring and the item stash.
    void (*clear_key_ring)() = nullptr;
    // The key ring from the profile; in the hub its non-persistent keys go after.
    void (*load_key_ring)(bool hub) = nullptr;
    // The key ring into the profile; with lose_keys its non-persistent keys go first.
    void (*save_key_ring)(bool lose_keys) = nullptr;
    // At profile log-in: the stash emptied and the old saves' items given uids.
    void (*upgrade_item_uids)() = nullptr;
    // A copy of a newly found item into the item stash.
    void (*add_to_stash)(const GXItem* item) = nullptr;
    // The coins the HUD shows: every player's coins and the world's "COIN" currency.
    int64_t (*get_coin_total)() = nullptr;
    // Up to max icons of the keys on the key ring, in ring order; their count.
    int32_t (*get_key_icons)(dr_bitmap_t** icons, int32_t max) = nullptr;
    // The first player's run time in seconds.
    float (*get_play_seconds)() = nullptr;
    // A player's time spent in this run (GS_TIME_SPENT), seconds; false for data without it.
    bool (*get_time_spent)(const PlayerDataBase* data, double* seconds) = nullptr;
    // The achievement manager: unlocks an achievement of the current profile; reports every
    // unlocked one to the platform again.
    void (*unlock_achievement)(const char* id) = nullptr;
    void (*sync_achievements)() = nullptr;

    // The items: a perk type's localised name (with its icon) and its description at the level
    // and rarity; false for an id no perk type has.
    bool (*describe_perk)(const char* type_id, int32_t level, int32_t rarity, String* name,
                          String* description) = nullptr;
    // The items: the name of the item a UNIT actor carries; false when it carries none.
    bool (*get_carried_item_name)(SOActor* unit, String* name) = nullptr;
    // The items: a perk's icon centred at the point, at the scale and alpha (the HUD's perk row).
    void (*draw_perk_icon)(const GXItemAffix* perk, float x, float y, float scale, float alpha) = nullptr;
    // The items: the item type and the perk (affix type of slot GLOBAL) of an id, null for an id
    // none has; and the id of a type (null for null).
    const ItemType* (*find_item_type)(const char* id) = nullptr;
    const AffixType* (*find_perk)(const char* id) = nullptr;
    const char* (*get_item_type_id)(const ItemType* type) = nullptr;
    const char* (*get_perk_id)(const AffixType* perk) = nullptr;
    // The items, for the achievements: the perks of slot GLOBAL (any difficulty) that need at
    // most one player, every TRINKET-slot affix type, and the number of generatable item types of
    // the item slots 0 to 3 together.
    void (*get_solo_perk_types)(Array<const AffixType*>* out) = nullptr;
    void (*get_trinket_types)(Array<const AffixType*>* out) = nullptr;
    int32_t (*count_generatable_item_types)() = nullptr;
    // The items, for the hub: a type's slot (-1 for null), and an item's type and number of
    // affixes (false for null).
    int32_t (*get_item_type_slot)(const ItemType* type) = nullptr;
    bool (*describe_item)(const GXItem* item, const ItemType** type, int32_t* affix_count) = nullptr;
};

class GloomkinGame {
public:
    // The one game core, constructed when the program is loaded (before the engine calls the
    // program's Init) and destroyed at process exit.
    static GloomkinGame& Instance();

    static constexpr int kButtonCount = 16;
    // The models of dropped affixes: one for an item's affix, one for a perk (slot GLOBAL).
    static constexpr const char* kAffixCollectibleModel = "models/objects/affix-gem.model";
    static constexpr const char* kPerkCollectibleModel = "models/objects/affix-gem.model";
    static constexpr int kModuleCount = 17;

    // The world state's and the loot's places in the module list.
    static constexpr int kWorldStateIndex = 3;
    static constexpr int kLootIndex = 6;

    // Builds the members in order, then the seventeen modules in list order, the world state's
    // and the loot's places left empty (null); no engine call.
    GloomkinGame();
    // Deletes every module in list order, then the members go in reverse order.
    ~GloomkinGame();
    GloomkinGame(const GloomkinGame&) = delete;
    GloomkinGame& operator=(const GloomkinGame&) = delete;

    // ---- Operations that end in a module hook, with the hook each calls. ----
    void OnProfileCreated();                         // OnProfileCreated
    void OnProfileActivated(KeyValueStore* values);  // OnProfileSelected
    void CollectLocalizedTexts();                    // OnGatherLocalizationStrings
    void StartGame(Stage* stage);                    // OnGameStart
    void OnStageScreenHook(Screen* screen);          // OnStageScreenUILoaded
    void OnStageLoaded(Stage* stage);                // OnStageLoaded
    void OnStageScreenUpdated(Stage* stage, float dt);  // OnStageUpdated
    void OnStageUpdate(Stage* stage, float dt);         // OnStageUpdate
    void OnActorKilled(SOActor* actor);                 // OnActorKilled
    void OnActorDeathAnimationFinished(SOActor* actor); // OnActorDeathFinished
    void Init();                                        // OnInit
    void DrawBeforeOverlay(Stage* stage, SOCamera* camera);  // OnStageDraw
    void OnActorGameStart(SOActor* actor);                   // OnActorGameStart
    void OnStageScreenLeft(Screen* screen, Stage* stage);    // OnStageLeave
    void OnStageCommand(Command* command);                   // OnCommandWord
    // The result of the last module; false with no module.
    bool DrawStageScreenComponent(UIComp* comp);                        // OnDrawComponent
    void OnCameraUpdate(Screen* screen, Stage* stage, SOCamera* camera);  // OnStageViewSetup
    void OnStageScreenUpdate(Stage* stage, Screen* screen, float dt);     // OnStageScreenUpdate
    void Shutdown();                                                      // OnShutdown
    void OnActorSpawned(SOActor* actor);                                  // OnActorPlaced
    void OnInteractionEnded(Interaction* interaction);                    // OnInteractionDone
    // A status effect was added to the actor: the actor cache lists it among the affected
    // actors and the tutorial manager hears of it.
    void OnStatusEffectAdded(SOActor* actor, const StatusEffectType* type);
    void OnPlayerStartedHoldInteraction(Command* command, const float position[3]);
    // The frame's seconds, by address: a module may change them, and the caller's framework
    // update then runs with the changed value.
    void Update(float* dt);                                               // OnFrame
    void RefreshUI();                                                     // OnStageScreenUIStarted
    void CompleteLevel(Stage* stage, int32_t exit_index);                 // OnLevelExit (flag 0)
    void FailQuest();                                                     // OnQuestFailed
    void StartQuest(Quest* quest);                                        // OnQuestStarted
    // The damage rules hand every hit here before the stage takes it; the record is copied and
    // the copy passed to the modules.
    void OnDamage(const DamageInfo& damage);                              // OnDamage
    void CompleteQuest(Quest* quest, int32_t exit_index);                 // OnQuestCompleted
    void OnScreenEntered(Screen* screen);                                 // OnScreenEnter
    void OnScreenPopped(Screen* screen);                                  // OnScreenLeave

    // ---- Operations without a module hook. ----
    void LoadAssets() {}
    // A level change: the HUD's sprite batch is emptied, so nothing of the old level is drawn.
    void OnStageInitialize(Stage* stage);
    void OnStageFreed(Stage* stage);
    // The minimap's and the quests' texts are made again in the new language.
    void OnLanguageChanged(const char* language);
    // The level-start step, after every object of the stage started play.
    void OnAfterStartGame(Stage* stage);
    // True once the level is cleared, unless the stage is the hub.
    bool IsLevelClearedOutsideHub();
    // Whether the player's input is held back (a quest start pending, the stage being freed,
    // the camera fading, the hub friend's talk, the big map, the player's birth).
    bool IsPlayerInputBlocked(SOActor* player);
    // Queues the command for every UNIT actor of the stage.
    void BroadcastCommandToEnemies(Stage* stage, Command* command);
    // Channels paused while another screen is on top of the stage and stopped when it is left.
    void AddLoopingSound(uint64_t channel);
    void RemoveLoopingSound(uint64_t channel);
    // The kill wave's radius at its current time.
    float GetWaveRadius() const;
    // The crash information's context text. The record is the main thread's: a text set on the
    // loading thread (play starting inside the stage-loading task) is taken over in the next
    // frame.
    void SetCrashContext(const char* text);

    // ---- Quest start, level clear and quest outcomes (game_quest_flow.cpp). ----
    void StartStoryOrHub();
    void StartFirstQuest();
    void StartQuestDelayed(Quest* quest, int32_t players);
    void ContinueQuestDelayed(Quest* quest, int32_t players);
    void ContinueSavedQuestNow();
    void ReturnToHub(bool teleport);
    void OpenLoadout(int32_t index);
    void OnPlayerUsedExit(SOActor* exit);
    void OnTargetKilled(SOActor* target);
    void StartVictoryLoop(int32_t first);
    void EndVictoryLoop();
    void FinishVictory();
    void KeepCollectiblesAwake();
    void HealAllPlayers(float amount);
    void SpendBloodStones(SOActor* payer, int32_t amount);
    void OpenCharacterPerkChanger(SOActor* altar, SOActor* player);
    void SaveRunAchievementState();
    void RestoreAllArmor();
    void AnnouncePerkPicked(const char* affix_type_id, int32_t level, int32_t rarity);
    // Queues a banner (kind, title, text, flags, player slot or -1, seconds).
    void Announce(int32_t kind, const char* title, const char* text, int32_t flags, int32_t player, float duration);
    // The pending quest timers and the return to the hub, each frame of the stage screen.
    void RunPendingQuestTimers(float dt);
    // The quest a new game starts with: the first "TUTORIAL" quest, else the lowest base
    // difficulty, then the shorter QLENGTH, then the earlier one; null without quests.
    static Quest* ChooseFirstQuest(const Array<Quest*>& quests);
    // Loads the hub stage with the loading screen (unlocking "NG" in a new game plus).
    void LoadHub();
    // After the last enemy's death: the banner, the urn and the portals, unless the level ends
    // through its target or is a tutorial.
    void RunLevelClearCheck(SOActor* actor);
    void RunLevelClearSequence(SOActor* player);
    // Sends every TRAP actor the trap-off command word.
    void SendTrapsOff(Stage* stage);
    // Whether a UNIT actor other than this one is still alive on the stage.
    bool HasOtherLivingUnit(Stage* stage, const SOActor* actor) const;
    // The command word that switches a trap off ("trap_off"), looked up when the game starts.
    uint16_t trap_off_command_word = 0;
    // ---- End of quest outcomes. ----

    // ---- Game input and developer keys (game_input.cpp). ----
    // The stage screen's input events the game implementation did not consume; true when the
    // event was handled (the AI debug keys answer last).
    bool OnKeyEvent(const dr_event_t* event);
    // A tap at the screen point activates the last available press or hold interaction of the
    // actor under it, among player 0's active interaction instances.
    void TapInteraction(float x, float y);
    // The auto-path command (flag = on) for every player and every UNIT actor.
    void SetAutoPath(bool on);
    // The tutorial manager's device number for an event: 0-3 gamepads, 4 keyboard and mouse,
    // -1 none.
    static int32_t GetEventDevice(const dr_event_t* event);
    float pointer_position[2] = {0.0f, 0.0f};  // the last pointer move, program coordinates
    // ---- End of game input. ----

    // ---- Stage set-up for play (game_stage_setup.cpp). ----
    // Seeds every generator of the game from the stage's "rand_seeds", the quest or the clock:
    // the game's own with the seed, the hat functions' + 1, the AI's shared one + 10, the
    // player manager's + 20, the loot's + 30; then the loot (when installed) seeds the hat
    // functions' again, from the stage's "rand_seeds" or the clock.
    void SeedRandomGenerators(Stage* stage);
    // Plays a track of the current biome's playlist, another than the one playing when the
    // playlist has another.
    void PlayBiomeMusic();
    // The stage's roadmaps, through the services; nothing while the slot is empty.
    void CreateRoadmaps(Stage* stage);
    // Whether a UNIT actor of the stage has the behaviour kind among its behaviours' kinds.
    bool StageHasUnitWithBehaviourKind(Stage* stage, int32_t kind);
    // The stage's "tdelta_graph" curve of (time, value) pairs over "tdelta_graph_endtime"
    // seconds, and the time scale it gives at the stage's game time: 1 without a curve, the
    // first value up to the first pair's time, the last from the end time on.
    void ReadTimeScaleGraph(Stage* stage);
    float GetTimeScale(Stage* stage);

    // ---- Stage-screen messages, drawing, presets, texts and editor tools (game_overlays.cpp). ----
    // "EditTouchControls", "SaveTouchControls", "ResetTouchControls", "num_players" (the saved
    // player arrays are removed and the value becomes the player count, one without a value)
    // and "cam_mode"; other keys are ignored.
    void OnStageScreenMessage(const char* key, const char* value);
    // The wave ring, the AI debug drawing and the attack telegraphs' debug form.
    void DrawDebug(Stage* stage);
    // The camera's overlays and the announcements, unless the game overlays are hidden.
    void DrawAfterStage();
    // The game's graphics preset "HIGH", "MEDIUM" or "LOW"; another name keeps dynamic shadows.
    void ApplyDetailLevel(const char* level);
    // Opens the issue reporter with the texts (only with the product feature ISSUE_REPORTER and
    // while it is not open already).
    void ReportIssue(bool capture_stage, const char* title, const char* description, int32_t severity);
    // After a renderable cluster was drawn in the pass: in the ground pass (2) the HUD's ground
    // marks of the active stage (while its renderer draws this pass) and the damager things'
    // ground images, then the HUD's stage-space layer; then the units' layer drawing.
    void DrawRenderableClusterExtras(int32_t render_pass);
    // The game's editor tools: an id (also the tool's command), a title and a description.
    struct EditorToolText {
        const char* id;
        const char* title;
        const char* description;
    };
    static constexpr int kEditorToolCount = 3;
    static const EditorToolText kEditorTools[kEditorToolCount];
    EditorTool editor_tools[kEditorToolCount];
    // Runs the editor tool of the id; an unknown id does nothing. Returns the number of
    // generator runs made on the main stage (0 for the layout check).
    int32_t OnEditorToolClicked(const char* id);
    // The three tools as the framework's editor tool buttons take them (category 0, the id as
    // name and command); the game core keeps them, so a clicked tool stays valid.
    Array<EditorTool*> GetEditorTools();
    void OnEditorToolClicked(EditorTool* tool);
    // Whether the world state has a character selected (the hub opens the selection without).
    bool HasSelectedCharacter() const;
    // The fading factor of the HUD while the level's exit runs: clamp(1 - exit time, 0, 1).
    float GetHudAlpha() const;
    // ---- End of stage-screen messages. ----

    // Puts the module at the world state's place of the module list (owned from then on),
    // deleting the one there before; null empties the place. The hooks skip an empty place.
    void SetWorldState(WorldStateBase* module);
    // The same for the loot module at the loot's place.
    void SetLoot(LootBase* module);
    // The world state's new-game-plus level (WS_NEW_GAME_LEVEL); 0 without a world state.
    int32_t GetNewGameLevel() const;

    GloomkinGameServices services;
    // The game's pause command word, looked up when the game core starts.
    uint16_t pause_command_word = 0;

    // ---- Members, in declaration order. ----
    // The controller-button ids of the game's actions live in the game's button record, written
    // when the buttons are registered; this table points at each, in the order MOVE, UP, DOWN,
    // LEFT, RIGHT, USE, DASH, ATTACK_1, ATTACK_2, ATTACK_3, PAUSE, MAP, OVERLAY_MAP, INVENTORY,
    // COMPLETE, REPORT_ISSUE.
    int* button_ids[kButtonCount] = {};
    int32_t button_id_count = 0;
    GloomkinResourceCache resources;
    AssetManager assets;
    GameHud hud;
    AttackVisualizer attack_telegraphs;
    // The item database is the items' own process-wide instance (ItemDatabase::Instance).
    PlayerManager players;
    // The live damager things, the blood particle maker, the crash context and the player
    // device assignment are the framework's and tools' own records (DamagerThingManager,
    // DamageEffects::GetMaker, CrashInfo::Instance, ControllerButtons::Global).
    EnemyBarList enemy_bars;
    BossBarList boss_bars;
    TauntList taunts;
    LevelFlow level_flow;
    GloomkinModuleStats* stats = nullptr;
    GloomkinModuleWallCuller* wall_culler = nullptr;
    GloomkinModuleActorCache* actor_cache = nullptr;
    // The world state, installed by the program (SetWorldState); null until then.
    WorldStateBase* world_state = nullptr;
    GloomkinModuleWorldGen* world_gen = nullptr;
    GloomkinModuleMinimap* minimap = nullptr;
    // The loot module, installed by the program (SetLoot); null until then.
    LootBase* loot = nullptr;
    GloomkinModuleStoryUtil* story_util = nullptr;
    GloomkinModuleStoryGenV2* story_gen = nullptr;
    GloomkinModuleChallenge* challenge = nullptr;
    GloomkinModuleFogOfWar* fog_of_war = nullptr;
    GloomkinModuleHubManager* hub_manager = nullptr;
    GloomkinModuleAchievements* achievements = nullptr;
    GloomkinModuleQuestStructure* quest_structure = nullptr;
    GloomkinModuleNewGame* new_game = nullptr;
    GloomkinModuleTutorialManager* tutorial_manager = nullptr;
    GloomkinModuleVibrator* vibrator = nullptr;
    // The character-name generator's own generator; owned, not a module.
    RandomGenerator* name_generator = nullptr;
    bool freeze_time = false;  // developer switch: the stage's time scale is 0
    bool auto_path = false;    // players and enemies walk automatic paths
    // (The biome records are level generation's BiomeDatabase, loaded once at start-up.)
    RandomGenerator random;  // music choice and reseeding
    Array<uint64_t> looping_sounds;  // channels paused under other screens, stopped at stage end
    bool hazards_active = false;
    String music_track;
    bool skull_throw_enabled = false;
    // The alternative player actor type: a character whose actors ignore the player's actions
    // (a stage script names it with SetAlternativePlayerType); null: none.
    ActorType* alternative_player_type = nullptr;
    float continue_timer = -1.0f;  // seconds until a pending quest continues; -1: idle
    float start_timer = -1.0f;     // seconds until a pending quest starts; -1: idle
    Quest* pending_quest = nullptr;
    int32_t pending_player_count = 0;
    Interaction* tap_interaction = nullptr;
    GameCameraCore camera;
    Announcements announcements;
    ActorNotificationManager notifications;
    // Every module in creation order (the world state's and the loot's places null while none is
    // installed): the hooks walk it.
    Array<GloomkinModule*> modules;
    Array<std::pair<float, float>> time_scale_graph;  // (time, value) pairs of the level
    float time_scale_end = 0.0f;
    Array<ActorType*> camera_targets;  // types given the tag CAMERA_TARGET for this stage
    bool quest_started_here = false;
    bool return_to_hub = false;
    bool pause_requested = false;
    int32_t loadout_request = -1;  // player whose loadout screen opens next frame; -1: none
    bool exit_running = false;
    float exit_time = 0.0f;
    bool victory_armed = false;
    bool level_cleared = false;
    float wave_centre[3] = {0.0f, 0.0f, 0.0f};
    float wave_time = -1.0f;  // -1: no kill wave runs
    StageObjectHandle wave_dealer;
    int32_t victory_loop_count = 0;
    bool is_hub = false;
    // Units never chase while set, and leap charges pick their fallback (a game-state switch the
    // game's scripts and tools may set).
    bool no_chase = false;
    // Holds the AI's developer keys back while set.
    bool key_block = false;

    static constexpr int kMaxPlayers = 4;
    // The stage's actors of the kind (ActorKind): for a kind the actor cache keeps (UNIT, TRAP,
    // BREAKABLE, COLLECTIBLE) the existing actors of the game core's cache in its order, for any
    // other kind the stage's actors in the stage's order.
    static void GetActorsOfKind(Stage* stage, int32_t kind, Array<SOActor*>* actors);
    // The same from this game core's own actor cache.
    void CachedActorsOfKind(Stage* stage, int32_t kind, Array<SOActor*>* actors) const;
    // Whether the engine runs in developer mode.
    static bool IsDeveloperMode();
    // With BOOSTED_AMBIENT_LIGHT: the ambient colour scaled so its channels add up to 1 when
    // they add up to less; a black ambient stays black.
    static void BoostAmbientLight(Stage* stage);

private:
    // The "player_huds" aligner's size for the player count and the screen's extra width.
    void LayOutPlayerHuds(Screen* screen);
    // Play starts on the stage: the players are made, loaded, equipped and born, and the key
    // ring is loaded.
    void StartPlayers(Stage* stage);
    void RunKillWave(Stage* stage);
    // The stage screen's HUD counters: the players' bloodstones, the quest's level with the run
    // time, and the key ring's icons (at most kHudKeyIcons).
    static constexpr int32_t kHudKeyIcons = 32;
    int32_t CountPlayersBloodstones();
    void DrawHudLevelInfo(UIComp* comp);
    void DrawHudKeys(float alpha);

    std::mutex pending_context_lock;
    // Start-up installs the world state and the loot on the loading thread while the main thread
    // already runs the frame hooks: the list changes and the frame pass hold this lock.
    std::mutex modules_lock;
    String pending_context;
    std::atomic<bool> context_pending{false};
    std::atomic<bool> crash_record_pending{false};

    // Calls the hook on every module of the list, first to last, with the same arguments; an
    // empty place is skipped.
    template <typename... Params, typename... Args>
    void CallHook(void (GloomkinModule::*hook)(Params...), Args&&... args) {
        for (int i = 0; i < modules.Count(); i++) {
            if (modules[i]) (modules[i]->*hook)(args...);
        }
    }
    // Creates the module, keeps its typed pointer and appends it to the list.
    template <typename M, typename... Args>
    M* AddModule(M** slot, Args... args);
    // Puts the module at its place in the list and in the slot; the one there before leaves the
    // list first and is then deleted, so nothing reaches it while it goes.
    template <typename M>
    void ReplaceModule(M** slot, int index, M* module);

    // ---- Stage set-up for play: its own state (game_stage_setup.cpp). ----
public:
    // A stage loaded on the loading thread: its music starts in the next frame.
    std::atomic<bool> music_pending{false};
    // The definition file of the biome whose playlist the music plays: the level flow sets it
    // from the biome database's current biome as each level starts. Empty: no biome, no music.
    String current_biome_file;
    // The biome of the level being played (BiomeDatabase::GetCurrentBiome); null without a
    // level biome while no biomes are loaded (level generation's data not loaded).
    static Biome* GetCurrentBiome();
    // The current biome's definition file; empty without one.
    static String GetCurrentBiomeFile();
};
