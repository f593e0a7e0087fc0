// The game's automatic player ("GX_AI"): an AIPlayer that knows the game's menus and plays its
// levels. In menus it picks one of each screen's buttons with fixed odds; on the "Stage" screen
// it steers every living local player through the game's own buttons, fights, holds the
// buttons interactions need, follows paths and keeps itself alive; for test runs it checks that
// each exit is reachable (developer mode) and can skip levels after 30 s. Given a seed its draws
// repeat: they are drawn afresh from the seed at each level and each menu screen, and each quest
// played ends with one summary line in the log.
#pragma once

#include <math.h>
#include <stdint.h>

#include <atomic>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/mersenne_twister.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "tools/debug/ai_player.h"

class ActorInteractionInstance;
class Screen;
class SOActor;
class Stage;

// The automatic player's command-line options; gloomkin takes them out of its command line
// before the shell reads the rest.
struct GXAIPlayerOptions {
    bool has_seed = false;
    uint32_t seed = 0;         // --seed N
    String quest;              // --quest ID: a quest name, a world-map button ("quest_3") or "boss"
    String pictures_folder;    // --run-pictures FOLDER (below the user folder)
    float picture_every = 0.0f;  // --picture-every SECONDS of game time
    int steps_per_frame = 1;     // --steps-per-frame N: updates of the frame's length per drawn frame
};
GXAIPlayerOptions& GetGXAIPlayerOptions();

// Takes the options above out of argv[1..*argc-1], keeping the other arguments in their order
// (argv and *argc are changed). False, with the message in error, for an option without its
// value or a value out of range: --seed a whole number from 0 to 4294967295, --picture-every
// seconds above 0 and at most 3600, --steps-per-frame a whole number from 1 to 64.
bool TakeGXAIPlayerOptions(int* argc, char** argv, GXAIPlayerOptions* options, String* error);
// The options' lines for --help.
extern const char* const kGXAIPlayerOptionsHelp;

// What the automatic player keeps of the quest it plays, for the summary line.
struct GXAIQuestRecord {
    bool open = false;
    String quest;
    int32_t levels = 0;
    uint32_t digest = 2166136261u;  // the levels' digests folded together
    float seconds = 0.0f;           // game time on the quest's levels
    int32_t kills = 0, coins = 0, deaths = 0;
    bool boss_met = false;
    bool tutorial = false;
    // "autoplayer quest summary: quest=... levels=... digest=... kills=... coins=... deaths=...
    // time=...s outcome=..."
    String SummaryLine(const char* outcome) const;
};

class Quest;
// The quest's id, else its title with '_' for blanks, else "quest-<seed>"; empty for none.
String GXAIQuestName(Quest* quest);

// A digest of what a level is made of: FNV-1a over the values, for the summary line.
uint32_t FoldDigest(uint32_t digest, uint32_t value);

// Set once per level by the exit check, so that it runs once; cleared while the level is young
// or its validity roadmap is not ready.
extern bool g_gx_ai_exit_test_done;

class GXAIPlayer : public AIPlayer {
public:
    static constexpr int kPlayers = 4;
    static constexpr const char* kName = "GX_AI";

    // The generator is seeded with the --seed option, else with the clock's seconds.
    GXAIPlayer();
    ~GXAIPlayer() override;

    const char* GetName() const override { return kName; }
    // Logs the generator's seed, so that a run can be told apart from the next.
    void OnStart() override;
    // Each frame: a new top screen draws afresh from the seed; a quest's end screen closes the
    // quest's record with its summary line.
    void OnUpdate(float dt) override;
    // True exactly while the top screen is the "Stage" screen. Off the stage after a level the
    // four sticks are released every frame, and once no "Stage" screen is left in the stack the
    // level state is cleared for the next level.
    bool IsInGame() override;
    // The component to click on the screen, or empty (the base then asks the configuration).
    String ChooseComponent(Screen* screen) override;
    // One frame of level play (gx_ai_player_level.cpp); true when the player acted.
    bool UpdateGame(float dt) override;
    // A level started on the stage: it is set up afresh on the next level frame.
    void OnLevelStart() override { level_set_up = false; }

    // For each living player not following a path: a line along its stick direction.
    void DebugDraw();
    // The stick of a player slot: the virtual MOVE control while the touch controls are shown,
    // else the pad's left stick (last used a gamepad) or the four direction keys.
    void SetMoveDirection(int slot, float dx, float dy);

    // Seeds the generator, the configuration's draws, the C library's rand() and the particles'
    // draws with the seed and logs it; the seed is the base of every later fresh start.
    void Seed(uint32_t seed);
    // The generator started afresh from the base seed, the name and the index, so what follows
    // does not depend on how many draws came before (loading takes a varying number of frames);
    // with the --seed option the C library's rand() and the particles' draws too.
    void Reseed(const char* name, uint32_t index);

    // ---- Random draws. ----
    uint32_t Draw() { return generator.Next(); }
    // Uniform in [0, 1).
    float U() { return static_cast<float>(static_cast<double>(Draw()) * (1.0 / 4294967296.0)); }
    // 0..n-1; 0 for n below 1 (no draw is made then).
    int Pick(int n) { return n > 0 ? static_cast<int>(Draw() % static_cast<uint32_t>(n)) : 0; }
    int TwoBits() { return static_cast<int>(Draw() & 3u); }
    // Uniform in [0, 1], from the generator like every other draw.
    float RandUnit() { return DRI_UnitFloatFromOutput(Draw()); }

    // ---- Quests. ----
    // A level set up on the stage: a quest level opens the record (when none is open) and adds
    // the level and its digest; the hub closes an open record (a tutorial or a quest left).
    void NoteLevel(Stage* stage, bool hub);
    // Logs the record's summary line with the outcome, writes the run pictures' contact sheet
    // and closes the record.
    void CloseQuest(const char* outcome);
    // The digest of the stage as generated: the generator's seed and the static actors' types
    // and creation positions.
    static uint32_t LevelDigest(Stage* stage);

    // ---- Level play (gx_ai_player_level.cpp). ----
    // The living boss within the meeting distance of the player, once per level: a log line
    // and a run picture.
    void MeetBoss(SOActor* player);
    // The quest's kills and coins as the game counts them, and the players' deaths.
    void NoteFigures();
    static constexpr float kBossMeetingDistance = 450.0f;
    // Level seconds after which the exit becomes a destination.
    static constexpr float kExitAfterSeconds = 40.0f;
    void SetUpLevel();
    void CheckExitReachable();
    void UpdatePlayer(SOActor* player, int slot, float dt);
    void BoostPlayer(SOActor* player);
    void ActInCombat(SOActor* player, int slot);
    void ChooseTargets(SOActor* player, int slot);
    void AddReachableTargets(SOActor* player, int slot, const Array<SOActor*>& candidates);
    void Move(SOActor* player, int slot, float dt);
    void GoToDestination(SOActor* player, int slot);
    // (0, 0, 0) when no rule gave a position.
    vec3_t ChooseDestination(SOActor* player);
    // In the hub: the upgrade shrine while coins buy an upgrade and none was looked at yet this
    // visit, else the world-map table; null when the stage has neither.
    SOActor* HubGoal();
    // How near the hub's goal (centre to centre) the use button is pressed.
    static constexpr float kHubUseReach = 70.0f;
    void StopFollowingPath(SOActor* player, int slot);
    void TapButton(int button, int slot);
    void HoldButton(int button, int slot);
    void ReleaseButton(int button, int slot);
    // The slot's hold interaction while the stage's instance manager still holds it, else null
    // (the pointer is cleared then).
    ActorInteractionInstance* LiveHoldInteraction(int slot, Stage* stage);

    // ---- State. ----
    bool on_stage = false;  // the top screen was "Stage" once; never cleared
    String level_source_name;
    int32_t level_seed = 0;
    bool biome_logged = false;
    // Cleared by the game core when a level starts, possibly on the stage loader's thread.
    std::atomic<bool> level_set_up{false};
    bool exiting = false;  // the level was given up (level skipping)
    float level_time = 0.0f;
    float level_dt = 0.0f;          // the last level frame's seconds
    float on_screen_seconds = 0.0f;  // since the top screen came on top
    // Whether the last level frame crossed a whole multiple of the seconds of level time (a
    // millisecond early, so that summed frame times that fall just short still count).
    bool LevelIntervalElapsed(float seconds) const {
        const float now = level_time + 0.001f, before = level_time - level_dt + 0.001f;
        return seconds > 0.0f && floorf(now / seconds) != floorf(before / seconds);
    }
    float path_target[kPlayers][2] = {};
    Array<StageObjectHandle> interactives;
    Array<StageObjectHandle> usable_interactives;
    Array<StageObjectHandle> bosses;
    Array<StageObjectHandle> points_of_interest;
    Array<StageObjectHandle> targets[kPlayers];
    ActorInteractionInstance* hold_interaction[kPlayers] = {};
    float button_timer[kPlayers] = {};  // -1 idle
    int held_button[kPlayers] = {};     // 0 none
    float move_timer[kPlayers] = {};
    float stick[kPlayers][2] = {};
    StageObjectHandle exit;
    StageObjectHandle hub_table, hub_shrine;  // the hub's world-map table and upgrade shrine
    bool hub_shopped = false;  // the upgrades (or a vendor) were shown in this hub visit
    MersenneTwister generator;
    uint32_t base_seed = 0;
    uint32_t levels_set_up = 0;       // every level set up so far, the hub's included
    const Screen* last_top = nullptr;  // the top screen of the last frame
    Array<String> screen_visits;       // each top screen's name once per time it came on top
    bool top_pictured = false;         // the top screen went into the run's pictures
    GXAIQuestRecord quest;
    bool boss_met_here = false;
    float boss_met_at = 0.0f;  // level seconds
    bool was_living[kPlayers] = {};
    int32_t quests_played = 0;

private:
    // The screen rule of the menu strategy; empty for none.
    String ChooseForScreen(Screen* screen);
    // A component of the screen's UI set at random, never one that requires "DEVELOPER"; each
    // index is tried once at most, so a screen made only of such components gives none.
    String GenericPick(Screen* screen);
    // KeyDown then KeyUp in the same frame.
    void PressKey(int key);
};
