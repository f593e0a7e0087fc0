// The game's automatic player ("GX_AI"): an AIPlayer that knows the game's menus and plays its
// levels. In menus it picks one of each screen's buttons with fixed odds; on the "Stage" screen
// it steers every living local player through the game's own buttons, fights, holds the
// buttons interactions need, follows paths and keeps itself alive; for test runs it checks that
// each exit is reachable (developer mode) and can skip levels after 30 s.
#pragma once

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

// Set once per level by the exit check, so that it runs once; cleared while the level is young
// or its validity roadmap is not ready.
extern bool g_gx_ai_exit_test_done;

class GXAIPlayer : public AIPlayer {
public:
    static constexpr int kPlayers = 4;
    static constexpr const char* kName = "GX_AI";

    // The generator is seeded with the clock's seconds.
    GXAIPlayer();
    ~GXAIPlayer() override;

    const char* GetName() const override { return kName; }
    // Logs the generator's seed, so that a run can be told apart from the next.
    void OnStart() override;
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

    // The test seam: seeds the generator and the C library's rand() with the seed and logs it.
    void Seed(uint32_t seed);

    // ---- Random draws. ----
    uint32_t Draw() { return generator.Next(); }
    // Uniform in [0, 1).
    float U() { return static_cast<float>(static_cast<double>(Draw()) * (1.0 / 4294967296.0)); }
    // 0..n-1; 0 for n below 1 (no draw is made then).
    int Pick(int n) { return n > 0 ? static_cast<int>(Draw() % static_cast<uint32_t>(n)) : 0; }
    int TwoBits() { return static_cast<int>(Draw() & 3u); }
    // rand() / RAND_MAX as the rules that use the C library's generator read it.
    static float RandUnit();

    // ---- Level play (gx_ai_player_level.cpp). ----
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
    MersenneTwister generator;

private:
    // The screen rule of the menu strategy; empty for none.
    String ChooseForScreen(Screen* screen);
    // A component of the screen's UI set at random, never one that requires "DEVELOPER"; each
    // index is tried once at most, so a screen made only of such components gives none.
    String GenericPick(Screen* screen);
    // KeyDown then KeyUp in the same frame.
    void PressKey(int key);
};
