// The player's AI ("Player"): turns a player's input actions into its actor's walking, dashes
// with recharging charges, presses on its equipped items (one action may wait its turn), the
// skull-throw bookkeeping, its reactions to damage, the low-health warning, the COMPLETE hold,
// scripted path following and the player's command words. Every player actor owns its clone,
// and the clone holds the player's data.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/stage/spline_path.h"
#include "game/ai/player_game_stand_in.h"
#include "game/saves/player_data.h"

class ActorAnimation;

// A remote-interaction entry: the objects the camera pans towards while it lives, and its age.
struct PlayerRemoteInfo {
    Array<StageObjectHandle> objects;
    float age = 0.0f;  // seconds
};

class PlayerAIState : public GloomkinAIState {
public:
    PlayerAIState() { actor_kind = ACTOR_KIND_PLAYER; }

    // Adds charges up to the maximum; a grown whole number plays "sfx/player/dash_available"
    // (now 1) or "sfx/player/dash_added" (now above 1), and coming from none brings the
    // DASH control's picture back.
    void AddDashCharges(SOActor* actor, float amount);
    // The frame's recharge: dt x the stats float "dash_recharge_speed" (default 1), four times
    // as fast under the DASH status effect.
    void RechargeDash(SOActor* actor, float dt);
    // Spends one charge and begins the dash; below one the DASH control shows "dash_none".
    void UseDashCharge();
    // DASH_MAX_CHARGES plus the stats integer "extra_dash_charges".
    int32_t GetMaxDashCharges(SOActor* actor) const;
    // The DASH control's picture from the charges now.
    void UpdateDashControl(SOActor* actor);

    float dash_progress = -1.0f;  // 1 when a dash begins, falling to 0; a dash runs above 0
    vec3_t dash_start = {0, 0, 0};
    vec3_t dash_end = {0, 0, 0};
    float dash_charges = 100.0f;  // cut to the maximum by the first recharge
    Array<PlayerRemoteInfo> remote_infos;
    bool birth_pending = false;
    bool celebrating = false;
    StageObjectHandle thrown_skull;
    int32_t skull_throw_count = 0;
};

// The player's state when the actor is a player, else null.
PlayerAIState* GetPlayerAIState(const SOActor* actor);
// The player's thrown skull actor, or null (also for an actor that is no player).
SOActor* GetPlayerThrownSkull(const SOActor* actor);
// Sets (null clears) the player's thrown skull; a skull counts a throw and keeps its position
// now as its throw origin, and the ATTACK_3 control shows the return picture while a skull is
// out.
void SetPlayerThrownSkull(SOActor* actor, SOActor* skull);
// The player data a player actor's AI holds, or null.
PlayerData* GetPlayerDataOf(const SOActor* actor);

// Whether the players are leaving the level, as the player manager sees them: a player
// celebrates, holds COMPLETE past a tenth of the hold, plays an exit animation, or uses a
// level-clear portal. Collectibles fly to the players then; a thrown skull hides its beacon.
bool IsPlayersLevelEnding();

// The dash's timing and reach from the game settings (defaults 0.6 s, 90 units, 3 charges).
float GetPlayerDashLengthSeconds();
float GetPlayerDashRange();
int32_t GetPlayerDashMaxChargesSetting();

class ActorAIPlayer : public ActorAIBase {
public:
    ActorAIPlayer();
    ActorAIPlayer(const ActorAIPlayer& other);
    ~ActorAIPlayer() override;

    ActorAI* Clone() const override { return new ActorAIPlayer(*this); }
    void ReleaseResources() override;
    void OnAllocateActor(SOActor* actor) override;
    void OnDeallocateActor(SOActor* actor) override;
    void OnGameStart(SOActor* actor) override;
    void OnThink(SOActor* actor, ActorIntent* intent, float dt) override;
    void TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float dt) override;
    bool BlocksActor(SOActor* actor, SOActor* other) override;
    void OnCommand(SOActor* actor, Command* command) override;
    void OnTakeDamage(DamageInfo* damage) override;
    void DebugDraw(SOActor* actor) override;

    // Whether the player takes input: not while it waits for or plays its birth, nor while it
    // celebrates.
    static bool IsControllable(SOActor* actor);

    // One input action (a controller button index) of the player.
    void HandleInputAction(SOActor* actor, int32_t action);
    // The action pressed on / released from the equipped items.
    void PressAction(SOActor* actor, int32_t action);
    void ReleaseAction(SOActor* actor, int32_t action);
    // Starts a dash when a charge and a dash path allow it.
    void StartDash(SOActor* actor);

    PlayerData player_data;
    int32_t pending_action = -1;
    float damage_trigger_time = 0.0f;
    float low_hp_warn_time = 0.0f;
    float complete_hold_time = 0.0f;
    float complete_hold_duration = 2.0f;
    bool follow_path = false;
    SplinePath path_follower;
    ActorAnimation* receive_damage_animation = nullptr;
    ActorAnimation* return_skull_animation = nullptr;
    float hurt_cooldown = 0.0f;

private:
    int8_t complete_control_shown = -1;  // the COMPLETE touch control as last shown; -1 not yet

    // The player data's slot follows the actor's slot in the player manager (kept when the actor
    // has no slot).
    void SyncPlayerIndex(SOActor* actor);
    void UpdateDash(SOActor* actor, PlayerAIState* state, float dt);
    void UpdateCompleteHold(SOActor* actor, float dt);
    void UpdateLowHealthWarning(SOActor* actor, float dt);
    void UpdateWalking(SOActor* actor, ActorIntent* intent);
    // Handles the pending action now and sends its release when its button is up.
    void RunPendingAction(SOActor* actor);
    void CheckPlayOnCreateAnimations(SOActor* actor);
    void HandleAreaDamage(SOActor* actor, Command* command);
    void HandleFollowPath(SOActor* actor, Command* command);
};

