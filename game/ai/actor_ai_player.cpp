#include "game/ai/actor_ai_player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/cached_cast.h"
#include "engine/core/root_services.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_path.h"
#include "engine/data/tags.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/movement.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/services/damage_types.h"
#include "framework/services/game_settings.h"
#include "framework/stage/stage.h"
#include "game/ai/actor_ai_thrown_skull.h"
#include "game/ai/player_feedback.h"
#include "game/items/damage_rules.h"
#include "game/items/upgrades.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/hub_manager_module.h"
#include "game/modules/minimap_module.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kLowHealthShare = 0.44f;

// The player's look. The base AI gives every surface of the model its material's colour each
// think, or the hit flash; outside a flash the COLORABLE surfaces (the tunic and the cape) then
// take the colour of the player's slot: local players tell themselves apart at a glance.
void ApplyPlayerColours(SOActor* actor, int32_t slot) {
    if (!actor || !actor->model_renderable.model) return;
    const GloomkinAIState* state = ActorAIBase::GetState(actor);
    if (state && state->flash_time > 0.0f) return;
    float rgba[4];
    GetPlayerColor(slot < 0 ? 0 : slot, rgba);
    actor->model_renderable.SetColorForTaggedMaterials(TagRegistry::GetTagById("COLORABLE"), rgba);
}

const char kDashNone[] = "virtual_controls/dash_none.png";
const char kDash3[] = "virtual_controls/dash_3.png";
const char kDash4[] = "virtual_controls/dash_4.png";
const char kSkullPicture[] = "virtual_controls/skull.png";
const char kSkullReturnPicture[] = "virtual_controls/skull_return.png";

vec3_t PositionOf(const SOActor* actor) {
    return vec3_t{actor->transform.position[0], actor->transform.position[1], actor->transform.position[2]};
}

SOActor* ActorOf(dr_stage_object_t* object) {
    StageObject* stage_object = static_cast<StageObject*>(object);
    return stage_object && stage_object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(stage_object) : nullptr;
}

bool IsInStage(const SOActor* actor) { return actor && actor->stage && actor->serial != 0; }
bool IsLiving(const SOActor* actor) { return IsInStage(actor) && actor->attributes.hit_points > 0.0f; }

float ActorRadius(const SOActor* actor) { return actor->collider_bounds.radius_xy; }

bool HasTag(const SOActor* actor, const char* tag) {
    return actor->tags.ContainsTag(tag) || (actor->actor_type && actor->actor_type->tags.ContainsTag(tag));
}

GloomkinGame& Game() { return GloomkinGame::Instance(); }

// The game's input blocks for the player: the core's (which include the player's birth and
// blocking flags, asked back through the player AI's services).
bool IsInputBlocked(SOActor* actor) { return Game().IsPlayerInputBlocked(actor); }

GloomkinSettingsCache* SettingsCacheOf() {
    return dynamic_cast<GloomkinSettingsCache*>(GameSettings::Instance().GetSettingsCache());
}

bool PlaysBirth(SOActor* actor) {
    return actor->FindPlayingAnimationByCategory("BIRTH") != nullptr || actor->FindPlayingAnimation("BIRTH") != nullptr;
}

void Trigger(PlayerDataBase* data, int32_t kind, SOActor* source, SOActor* other, const vec3_t& position, float radius,
             float amount) {
    if (!data) return;
    AffixTriggerEvent event;
    event.kind = kind;
    event.actor = source;
    if (other) event.targets.Add(other);
    event.position = position;
    event.radius = radius;
    event.value = amount;
    data->TriggerAffixes(event);
}

// The item function that plays the attack lets the player turn while the movement it gives
// the animation steers by the player's control direction: the movement then writes that
// direction into the intent, and the player faces where the attack carries it. An attack
// without a movement, or one driven along the facing, keeps the facing it started with.
bool AttackLetsPlayerTurn(const PlayerData& data, const ActorAnimationTrack* attack) {
    const Movement* movement = data.inventory.FindMovementForAnimation(attack->animation);
    return movement && (movement->move_dir_type == MOVE_DIR_CONTROL_DIR ||
                        movement->move_dir_type == MOVE_DIR_PRIORITY_CONTROL_DIR);
}

}  // namespace

// ---- Settings. ----

float GetPlayerDashLengthSeconds() {
    GloomkinSettingsCache* cache = SettingsCacheOf();
    return cache && cache->dash_length > 0.0f ? cache->dash_length : 0.6f;
}

float GetPlayerDashRange() {
    GloomkinSettingsCache* cache = SettingsCacheOf();
    return cache ? cache->dash_range : 90.0f;
}

int32_t GetPlayerDashMaxChargesSetting() {
    GloomkinSettingsCache* cache = SettingsCacheOf();
    return cache ? cache->dash_max_charges : 3;
}

// ---- The player's state and its free services. ----

PlayerAIState* GetPlayerAIState(const SOActor* actor) {
    if (SOActor::GetActorKind(actor) != ACTOR_KIND_PLAYER) return nullptr;
    // Asked for each player by every unit's target search: a state of the player class itself
    // is known by its type alone; the cast of any other is kept per state class.
    ActorAIState* state = actor->ai_state;
    if (state && typeid(*state) == typeid(PlayerAIState)) return static_cast<PlayerAIState*>(state);
    return CachedDowncast<PlayerAIState>(state);
}

SOActor* GetPlayerThrownSkull(const SOActor* actor) {
    PlayerAIState* state = GetPlayerAIState(actor);
    return state ? ActorOf(state->thrown_skull.Get()) : nullptr;
}

void SetPlayerThrownSkull(SOActor* actor, SOActor* skull) {
    PlayerAIState* state = GetPlayerAIState(actor);
    if (!state) return;
    state->thrown_skull.Set(skull);
    if (skull) state->skull_throw_count++;
    if (SkullAIState* skull_state = GetSkullAIState(skull)) {
        const float* at = skull->transform.stage_position;
        skull_state->throw_origin = vec3_t{at[0], at[1], at[2]};
        skull_state->has_throw_origin = true;
    }
    ShowPlayerControlArt("ATTACK_3", skull ? kSkullReturnPicture : kSkullPicture);
}

PlayerData* GetPlayerDataOf(const SOActor* actor) {
    ActorAIPlayer* ai = actor ? dynamic_cast<ActorAIPlayer*>(actor->GetAI()) : nullptr;
    return ai ? &ai->player_data : nullptr;
}

bool IsPlayersLevelEnding() {
    const PlayerManager& players = Game().players;
    return players.IsBusy() || players.IsAnyPlayerUsingLevelClearPortal();
}

int32_t PlayerAIState::GetMaxDashCharges(SOActor* actor) const {
    PlayerData* data = GetPlayerDataOf(actor);
    return GetPlayerDashMaxChargesSetting() +
           (data ? data->stat_modifiers.GetKeyValueInteger("extra_dash_charges", 0) : 0);
}

void PlayerAIState::AddDashCharges(SOActor* actor, float amount) {
    const float before = dash_charges;
    dash_charges = std::min(dash_charges + amount, static_cast<float>(GetMaxDashCharges(actor)));
    const float whole_before = std::floor(before);
    const float whole_now = std::floor(dash_charges);
    if (!(whole_now > whole_before)) return;
    PlayPlayerSound(whole_now == 1.0f ? "sfx/player/dash_available" : "sfx/player/dash_added", 1.0f);
    if (whole_before <= 0.0f) ShowPlayerControlArt("DASH", GetMaxDashCharges(actor) > 3 ? kDash4 : kDash3);
}

void PlayerAIState::RechargeDash(SOActor* actor, float dt) {
    PlayerData* data = GetPlayerDataOf(actor);
    float rate = data ? data->stat_modifiers.GetKeyValueFloat("dash_recharge_speed", 1.0f) : 1.0f;
    if (status_effects.Has(STATUS_EFFECT_DASH)) rate *= 4.0f;
    AddDashCharges(actor, dt * rate);
}

void PlayerAIState::UseDashCharge() {
    dash_charges -= 1.0f;
    dash_progress = 1.0f;
    if (dash_charges < 1.0f) ShowPlayerControlArt("DASH", kDashNone);
}

void PlayerAIState::UpdateDashControl(SOActor* actor) {
    if (dash_charges < 1.0f) ShowPlayerControlArt("DASH", kDashNone);
    else ShowPlayerControlArt("DASH", GetMaxDashCharges(actor) > 3 ? kDash4 : kDash3);
}

// ---- ActorAIPlayer. ----

ActorAIPlayer::ActorAIPlayer() : ActorAIBase("Player") {}

ActorAIPlayer::ActorAIPlayer(const ActorAIPlayer& other)
    : ActorAIBase(other),
      player_data(other.player_data),
      pending_action(other.pending_action),
      damage_trigger_time(other.damage_trigger_time),
      low_hp_warn_time(other.low_hp_warn_time),
      complete_hold_time(other.complete_hold_time),
      complete_hold_duration(other.complete_hold_duration),
      follow_path(other.follow_path),
      path_follower(other.path_follower),
      receive_damage_animation(other.receive_damage_animation),
      return_skull_animation(other.return_skull_animation),
      hurt_cooldown(other.hurt_cooldown) {}

ActorAIPlayer::~ActorAIPlayer() { path_follower.Reset(); }

void ActorAIPlayer::ReleaseResources() {
    ActorAIBase::ReleaseResources();
    ReleasePlayerFeedbackAssets();
}

bool ActorAIPlayer::IsControllable(SOActor* actor) {
    PlayerAIState* state = GetPlayerAIState(actor);
    if (!state) return false;
    if (state->birth_pending || PlaysBirth(actor)) return false;
    return !state->celebrating;
}

void ActorAIPlayer::OnAllocateActor(SOActor* actor) {
    delete actor->ai_state;
    actor->ai_state = new PlayerAIState();
    ActorType* type = actor->actor_type;
    if (type) {
        if (ActorAnimation* nulldash = ActorAnimationList::Find(type->animations, "nulldash")) {
            nulldash->forced_length = GetPlayerDashLengthSeconds() * nulldash->playback_speed;
        }
        receive_damage_animation = ActorAnimationList::Find(type->animations, "receive_damage");
        return_skull_animation = ActorAnimationList::Find(type->animations, "return_skull");
    }
    if (dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled()) CheckPlayOnCreateAnimations(actor);
    // The player manager keeps the actor in its slot and binds the slot's controller buttons to
    // it; the AI holds the player's data, which belongs to this actor from now on (a player made
    // outside the player manager, such as a preview, keeps slot 0).
    player_data.actor.Set(actor);
    AttachActorPlayerData(actor, &player_data);
}

void ActorAIPlayer::OnDeallocateActor(SOActor* actor) {
    AttachActorPlayerData(actor, nullptr);
    // No controller player keeps sending its buttons to the freed actor.
    ControllerButtons& buttons = ControllerButtons::Global();
    for (int i = 0; i < buttons.GetPlayerCount(); i++) {
        if (buttons.GetPlayerActor(i) == actor) buttons.SetPlayerActor(i, nullptr);
    }
    delete actor->ai_state;
    actor->ai_state = nullptr;
}

void ActorAIPlayer::SyncPlayerIndex(SOActor* actor) {
    const int32_t slot = Game().players.GetPlayerIndex(actor);
    if (slot >= 0 && slot != player_data.slot) player_data.SetSlot(slot);
}

void ActorAIPlayer::OnGameStart(SOActor* actor) {
    ActorAIBase::OnGameStart(actor);
    SyncPlayerIndex(actor);
    ApplyPlayerColours(actor, player_data.GetSlot());
    if (PlayerAIState* state = GetPlayerAIState(actor)) state->UpdateDashControl(actor);
    ShowPlayerControlArt("ATTACK_3", kSkullPicture);
}

void ActorAIPlayer::CheckPlayOnCreateAnimations(SOActor* actor) {
    int idle = 0, walk = 0;
    if (actor->actor_type) {
        for (ActorAnimation* animation : actor->actor_type->animations) {
            if (!animation->play_on_create) continue;
            const char* category = animation->category.c_str();
            if (!dr || !dr->DR_Log) break;
            if (strcmp(category, "idle") == 0) {
                if (++idle == 2) {
                    dr->DR_Log(2, "More than one play_on_create 'idle' anim found on player actor.\n"
                                  "Remove all but one play_on_create attributes in 'idle' category.");
                }
            } else if (strcmp(category, "walk") == 0) {
                if (++walk == 2) {
                    dr->DR_Log(2, "More than one play_on_create 'walk' anim found on player actor.\n"
                                  "Remove all but one play_on_create attributes in 'walk' category.");
                }
            } else {
                dr->DR_Log(2,
                           "play_on_create attribute found on player actor animation %s, which is not 'idle' or "
                           "'walk' category",
                           animation->id.c_str());
            }
        }
    }
    if (!dr || !dr->DR_Log) return;
    if (idle == 0) dr->DR_Log(2, "No play_on_create 'idle' category animation found on player actor");
    if (walk == 0) dr->DR_Log(2, "No play_on_create 'walk' category animation found on player actor");
}

void ActorAIPlayer::OnThink(SOActor* actor, ActorIntent* intent, float dt) {
    // A preview stage would show the player still; stages carry no preview flag yet.
    if (!actor || !intent) return;
    hurt_cooldown -= 1.6f * dt;
    damage_trigger_time += dt;
    ActorAIBase::OnThink(actor, intent, dt);
    PlayerAIState* state = GetPlayerAIState(actor);
    if (!state) return;
    SyncPlayerIndex(actor);
    ApplyPlayerColours(actor, player_data.GetSlot());
    GloomkinGame& game = Game();

    // The move acceleration of the type, scaled by the stats and the speed effects.
    float acceleration = actor->actor_type ? actor->actor_type->attributes.move_acceleration
                                           : actor->attributes.move_acceleration;
    acceleration *= player_data.stat_modifiers.GetKeyValueFloat("move_speed_mul", 1.0f);
    state->status_effects.ApplySpeedFactor(&acceleration);
    actor->attributes.move_acceleration = acceleration;

    // Once the level is cleared the player sprints to the exit, unless the players celebrate a
    // victory (the core's victory-loop count) or already leave the level (its exit fade).
    const bool game_blocks = game.victory_loop_count > 0 || game.exit_running;
    if (!IsChallengeRunningWithAltar() && actor->HasIntervalElapsed(0.2f) &&
        game.IsLevelClearedOutsideHub() && actor->stage && !actor->stage->key_values.GetKeyValueBoolean("is_hub", false) &&
        !game_blocks) {
        state->status_effects.Apply(actor, "SPEED", actor, 1.0f, 1.5f);
        state->status_effects.Apply(actor, "DASH", actor, 1.0f, 0.0f);
    }

    for (int i = state->remote_infos.Count() - 1; i >= 0; i--) {
        state->remote_infos[i].age += dt;
        if (state->remote_infos[i].age > 1.0f) state->remote_infos.RemoveAt(i);
    }

    if (pending_action >= 0 && !(state->dash_progress > 0.0f) && !actor->FindPlayingAnimationByCategory("ATTACK") &&
        !player_data.inventory.IsBusy()) {
        RunPendingAction(actor);
    }

    if (state->dash_progress > 0.0f) {
        UpdateDash(actor, state, dt);
    } else {
        UpdateCompleteHold(actor, dt);
        state->RechargeDash(actor, dt);
        UpdateWalking(actor, intent);
    }

    player_data.Update(actor, intent, dt);
    UpdateLowHealthWarning(actor, dt);

    if (state->status_effects.Has(STATUS_EFFECT_PREVENT_ACTION)) intent->direction[0] = intent->direction[1] = 0.0f;
    intent->direction[2] = 0.0f;
    if (actor->transform.position[2] != 0.0f && actor->stage) {
        actor->stage->SetStageObjectPosition(actor, vec3_t{actor->transform.position[0], actor->transform.position[1], 0.0f});
    }
}

void ActorAIPlayer::RunPendingAction(SOActor* actor) {
    const int32_t action = pending_action;
    HandleInputAction(actor, action);
    if (player_data.inventory.WantsButtonRelease(action) &&
        !ControllerButtons::Global().IsButtonDown(player_data.slot, action)) {
        ReleaseAction(actor, action);
    }
    pending_action = -1;
}

void ActorAIPlayer::UpdateWalking(SOActor* actor, ActorIntent* intent) {
    intent->Clear();
    PlayerAIState* state = GetPlayerAIState(actor);
    if (IsInputBlocked(actor) || state->celebrating || complete_hold_time > 0.0f) return;
    if (actor->IsInteracting()) return;
    if (actor->FindPlayingAnimationByCategory("ATTACK") || !actor->FindPlayingAnimationByCategory("walk")) return;
    if (follow_path && !path_follower.finished) {
        const vec3_t direction = path_follower.UpdateFollowTarget(actor);
        intent->direction[0] = direction.x;
        intent->direction[1] = direction.y;
    } else {
        const dr_vector2_t move = GetPlayerMoveDirection(player_data.slot, actor);
        intent->direction[0] = move.x;
        intent->direction[1] = move.y;
    }
    intent->direction[2] = 0.0f;
    if (receive_damage_animation && actor->FindPlayingAnimationByDefinition(receive_damage_animation)) {
        intent->direction[0] *= 0.5f;
        intent->direction[1] *= 0.5f;
    }
}

void ActorAIPlayer::UpdateDash(SOActor* actor, PlayerAIState* state, float dt) {
    state->dash_progress -= dt / GetPlayerDashLengthSeconds();
    const bool done = state->dash_progress <= 0.0f;
    if (done) state->dash_progress = 0.0f;
    const float ease = 1.0f - std::cos(state->dash_progress * kPi * 0.5f);
    const vec3_t& a = state->dash_start;
    const vec3_t& b = state->dash_end;
    const vec3_t at = {b.x + (a.x - b.x) * ease, b.y + (a.y - b.y) * ease, b.z + (a.z - b.z) * ease};
    if (actor->stage) actor->stage->SetStageObjectPosition(actor, at);
    if (!done) return;

    actor->SetActorFlag(ACTOR_FLAG_SOLID, true);
    if (pending_action < 0) {
        actor->StopAnimation("dash");
        actor->StopAnimation("nulldash");
    } else {
        for (const char* id : {"dash", "nulldash"}) {
            while (ActorAnimationTrack* track = actor->FindPlayingAnimation(id)) {
                const int index = actor->FindAnimationTrackIndex(track->serial);
                if (index < 0) break;
                actor->EndAndRemoveAnimationTrack(index);
            }
        }
        RunPendingAction(actor);
    }
    // Breakables the player dashed onto break under it.
    Stage* stage = actor->stage;
    if (!stage) return;
    const uint16_t word = GetCommandWordId("breakable_collision");
    for (int i = 0; word && i < stage->GetNumActors(); i++) {
        SOActor* other = stage->GetActorByIndex(i);
        if (!other || other == actor || !other->HasActorFlag(ACTOR_FLAG_SOLID) || !HasTag(other, "BREAK_ON_WALK_OVER")) {
            continue;
        }
        const float dx = other->transform.position[0] - actor->transform.position[0];
        const float dy = other->transform.position[1] - actor->transform.position[1];
        const float reach = ActorRadius(actor) + ActorRadius(other);
        if (dx * dx + dy * dy > reach * reach) continue;
        Command command;
        command.InitWithCommandWord(word);
        command.object.Set(actor);
        stage->QueueActorCommand(other, &command);
    }
}

void ActorAIPlayer::StartDash(SOActor* actor) {
    PlayerAIState* state = GetPlayerAIState(actor);
    if (!state) return;
    if (state->dash_charges < 1.0f) {
        PlayPlayerSound("sfx/player/dash_no_charges", 1.0f);
        return;
    }
    // The actor's dash target: along the player's move direction, or the facing while it
    // follows a path or without input, up to the dash range and clear of SOLID actors.
    vec3_t start, end;
    if (!actor->FindDashTarget(&start, &end, follow_path ? 1 : 0)) return;
    state->dash_start = start;
    state->dash_end = end;
    state->UseDashCharge();
    actor->SetActorFlag(ACTOR_FLAG_SOLID, false);
    actor->PlayAnimation(actor->FindPlayingAnimationByCategory("ATTACK") ? "nulldash" : "dash");
    PlayPlayerSound("sfx/player/player-dash", state->dash_charges < 1.0f ? 1.25f : 1.0f);
    const float lx = end.x - start.x, ly = end.y - start.y;
    const vec3_t middle = {(start.x + end.x) * 0.5f, (start.y + end.y) * 0.5f, (start.z + end.z) * 0.5f};
    Trigger(&player_data, kAffixTriggerDash, actor, nullptr, middle,
            2.0f * ActorRadius(actor) + 0.5f * std::sqrt(lx * lx + ly * ly), 0.0f);
}

void ActorAIPlayer::HandleInputAction(SOActor* actor, int32_t action) {
    if (!actor) return;
    SyncPlayerIndex(actor);
    const GameControllerButtons& b = g_game_buttons;
    GloomkinGame& game = Game();
    if (action == b.pause) {
        game.pause_requested = true;
        return;
    }
    if (game.hub_manager) game.hub_manager->OnPlayerAction(actor, action);
    if (IsInputBlocked(actor)) return;
    if (action == b.inventory) {
        // The core opens the player's loadout screen in its next frame.
        game.loadout_request = player_data.slot;
        return;
    }
    if (action == b.map && VirtualControls::IsEnabled()) {
        if (game.minimap) game.minimap->ToggleMap();
        return;
    }
    PlayerAIState* state = GetPlayerAIState(actor);
    if (!state || !IsLiving(actor) || complete_hold_time > 0.0f) return;
    if (IsAlternativePlayerType(actor) || action == b.use) return;
    if (state->status_effects.Has(STATUS_EFFECT_PREVENT_ACTION) || state->celebrating || state->birth_pending ||
        PlaysBirth(actor)) {
        return;
    }
    if (!(state->dash_progress > 0.0f)) {
        if (action == b.dash) {
            actor->CancelInteractions();
            StartDash(actor);
            return;
        }
        ActorAnimationTrack* attack = actor->FindPlayingAnimationByCategory("ATTACK");
        if (!attack || (attack->animation && attack->animation->tags.ContainsTag("ANIMATION_CANCELABLE"))) {
            PressAction(actor, action);
            return;
        }
        const bool past_half = attack->GetPlaybackPosition() > 0.5f * attack->GetLength();
        const bool queue_allowed = attack->queue_allowed;
        PressAction(actor, action);
        if (!past_half && !queue_allowed) return;
        if (player_data.inventory.IsBusy()) return;
    }
    if (action == b.attack_3 && player_data.IsHeadless()) return;
    pending_action = action;
}

void ActorAIPlayer::PressAction(SOActor* actor, int32_t action) {
    const GameControllerButtons& b = g_game_buttons;
    if (action < 0) return;
    // The inventory cancels the player's interactions and starts the item function's attack.
    if (action == b.attack_1 || action == b.attack_2 || (action == b.attack_3 && Game().skull_throw_enabled)) {
        player_data.inventory.ButtonPressed(actor, action);
    }
}

void ActorAIPlayer::ReleaseAction(SOActor* actor, int32_t action) {
    const GameControllerButtons& b = g_game_buttons;
    if (action >= 0 && (action == b.attack_1 || action == b.attack_2 || action == b.attack_3)) {
        player_data.inventory.ButtonReleased(actor, action);
    }
}

void ActorAIPlayer::UpdateCompleteHold(SOActor* actor, float dt) {
    // Completing is allowed while the victory after a target kill is armed. Holding starts the
    // players' victory loop (the core counts the holders), letting go ends it, a full hold
    // finishes the victory and leaves the level.
    GloomkinGame& game = Game();
    const bool allowed = game.victory_armed;
    if (VirtualControls::IsEnabled()) {
        const int8_t shown = allowed ? 1 : 0;
        if (shown != complete_control_shown) ShowPlayerControl("COMPLETE", shown != 0);
        complete_control_shown = shown;
    }
    if (!allowed) return;
    const bool held = g_game_buttons.complete >= 0 &&
                      ControllerButtons::Global().IsButtonDown(player_data.slot, g_game_buttons.complete);
    if (held) {
        if (complete_hold_time <= 0.0f) game.StartVictoryLoop(player_data.slot);
        const bool was_complete = complete_hold_time >= complete_hold_duration;
        complete_hold_time += dt;
        if (complete_hold_time >= complete_hold_duration) {
            complete_hold_time = complete_hold_duration;
            if (!was_complete) game.FinishVictory();
        }
        return;
    }
    if (complete_hold_time > 0.0f) game.EndVictoryLoop();
    complete_hold_time = 0.0f;
    if (game.players.GetFirstLivingPlayer() != actor || !actor->HasIntervalElapsed(4.0f)) return;
    const bool boss_quest = LevelQuestHoldsBoss();
    const String title =
        LocalizationManager::Localize(boss_quest ? "ANNOUNCE_QUEST_COMPLETE_BOSS" : "ANNOUNCE_QUEST_COMPLETE");
    const String subtitle = LocalizationManager::Localize("ANNOUNCE_QUEST_COMPLETE_SUB");
    // The reminder lasts until the next one; the subtitle shows this player's buttons.
    game.Announce(2, title.c_str(), subtitle.c_str(), 0, player_data.slot, 4.0f);
}

void ActorAIPlayer::UpdateLowHealthWarning(SOActor* actor, float dt) {
    if (!CobaltfernFramework::Instance().settings.GetKeyValueBoolean("low_hp_warn", true)) return;
    const float maximum = actor->attributes.max_hit_points;
    if (!(maximum > 0.0f)) return;
    const float h = actor->attributes.hit_points / maximum;
    const float l = h / kLowHealthShare;
    const float period = std::max(l * 1.6f, 0.6f);
    low_hp_warn_time += dt;
    if (!(low_hp_warn_time > period)) return;
    if (h < kLowHealthShare) {
        ShowPlayerFlashOverlay(l < 0.5f ? "ui/gfx/overlay_lowhealth_intense.png" : "ui/gfx/overlay_lowhealth.png", period,
                               (1.0f - l) * 0.7f);
    }
    low_hp_warn_time = 0.0f;
}

void ActorAIPlayer::TurnTowardsIntent(SOActor* actor, ActorIntent* intent, float dt) {
    if (!actor || !intent) return;
    if (actor->FindPlayingAnimationWithTag("THROW_ANIM")) return;
    SOActor* skull = GetPlayerThrownSkull(actor);
    if (return_skull_animation && skull && actor->FindPlayingAnimationByDefinition(return_skull_animation)) {
        const float wanted = std::atan2(skull->transform.position[1] - actor->transform.position[1],
                                        skull->transform.position[0] - actor->transform.position[0]);
        const float angle = actor->transform.GetAngle();
        const float difference = WrapAngle16(WrapAngle16(wanted) - WrapAngle16(angle));
        const float step = 8.0f * dt;
        actor->transform.SetAngle(angle + std::max(-step, std::min(step, difference)));
    }
    if (ActorAnimationTrack* attack = actor->FindPlayingAnimationByCategory("ATTACK")) {
        if (!AttackLetsPlayerTurn(player_data, attack)) return;
    }
    ActorAI::TurnTowardsIntent(actor, intent, dt);
}

bool ActorAIPlayer::BlocksActor(SOActor* actor, SOActor* other) {
    if (!actor) return false;
    if (other && actor->attributes.friend_group.IsFriendOf(other->attributes.friend_group)) return true;
    // A healing projectile (negative damage) passes through to heal.
    if (other && SOActor::GetActorKind(other) == ACTOR_KIND_PROJECTILE && other->attributes.damage < 0.0f) return false;
    return IsLiving(actor);
}

void ActorAIPlayer::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !command || !command->command_word) return;
    PlayerAIState* state = GetPlayerAIState(actor);
    const bool down = IsCommandWord(command, "controller_button_down");
    if (down || IsCommandWord(command, "controller_button_up")) {
        int32_t action = command->integer_value;
        if (action == 0 && command->parameters) action = command->parameters->GetKeyValueInteger("button", 0);
        if (down) {
            HandleInputAction(actor, action);
            if (StageObject* target = static_cast<StageObject*>(command->object.Get())) {
                player_data.inventory.AimAt(actor, target->transform.position[0], target->transform.position[1],
                                            target->transform.position[2]);
            }
        } else if (!IsInputBlocked(actor)) {
            ReleaseAction(actor, action);
        }
        return;
    }
    if (IsCommandWord(command, "add_dash_charge")) {
        if (state) state->AddDashCharges(actor, command->float_value);
        return;
    }
    if (IsCommandWord(command, "rebirth")) {
        const float maximum = actor->attributes.max_hit_points;
        actor->attributes.hit_points = command->boolean_value ? command->float_value : command->float_value * maximum;
        actor->state = ACTOR_STATE_ALIVE;
        if (!command->text.IsEmpty()) actor->PlayAnimation(command->text.c_str());
        Game().players.RefreshPlayerBar(actor);
        return;
    }
    if (!IsLiving(actor)) return;
    ActorAIBase::OnCommand(actor, command);
    KeyValueStore* values = command->parameters;
    if (IsCommandWord(command, "add_coin")) {
        if (command->integer_value > 0) player_data.AddCoins(command->integer_value);
    } else if (IsCommandWord(command, "add_bloodstone")) {
        if (command->integer_value > 0) player_data.AddBloodStones(command->integer_value);
    } else if (IsCommandWord(command, "interactive_info")) {
        StageObject* source = static_cast<StageObject*>(command->object.Get());
        if (!source || !state) return;
        PlayerRemoteInfo info;
        for (int i = 1; i <= 98; i++) {
            const String key = String::Format("remote_%d", i);
            KeyValueStageObjectReference* reference = source->key_values.FindKeyValueStageObjectReference(key.c_str());
            if (!reference) break;
            StageObjectHandle handle;
            handle.Set(static_cast<StageObject*>(reference->GetStageObject()));
            info.objects.Add(handle);
        }
        state->remote_infos.Add(info);
    } else if (IsCommandWord(command, "exit_marker_reached")) {
        // The command names the exit the player entered: the level flow reads where it leads.
        Game().OnPlayerUsedExit(ActorOf(command->object.Get()));
    } else if (IsCommandWord(command, "ack_birth_anim")) {
        if (state) state->birth_pending = false;
    } else if (IsCommandWord(command, "player_switch_animations")) {
        player_data.inventory.ApplyWeaponAnimations(actor);
    } else if (IsCommandWord(command, "follow_path")) {
        HandleFollowPath(actor, command);
    } else if (IsCommandWord(command, "upgrade_skill")) {
        // A level of the skill at no price; the live players take the new stats without a heal.
        const char* id = values ? values->GetKeyValueString("id", "") : "";
        Upgrades::Game().BuyLevel(id, false);
        const String name = Upgrades::Game().GetDisplayName(id);
        const String text = LocalizationManager::Localize("ANNOUNCE_SKILL_UPGRADE");
        const String title = String::Format("%s %s", name.c_str(), text.c_str());
        Game().Announce(7, title.c_str(), "", 0, -1, 4.0f);
    } else if (IsCommandWord(command, "general_player_aoe_damage")) {
        HandleAreaDamage(actor, command);
    } else if (IsCommandWord(command, "on_refresh_trinkets")) {
        if (state) state->UpdateDashControl(actor);
    } else {
        player_data.HandleCommand(actor, command);
    }
}

void ActorAIPlayer::HandleFollowPath(SOActor* actor, Command* command) {
    KeyValue* value = command->parameters ? command->parameters->FindKeyValuePath("path") : nullptr;
    if (!value) value = actor->key_values.FindKeyValuePath("path");
    KeyValuePath* path = dynamic_cast<KeyValuePath*>(value);
    if (!path) return;
    follow_path = command->boolean_value != 0;
    if (follow_path) path_follower.SetFromPathNodes(path->path);
}

void ActorAIPlayer::HandleAreaDamage(SOActor* actor, Command* command) {
    KeyValueStore* values = command->parameters;
    const float radius = values ? values->GetKeyValueFloat("radius", 0.0f) : 0.0f;
    const float amount = values ? values->GetKeyValueFloat("damage", 0.0f) : 0.0f;
    const char* type_name = values ? values->GetKeyValueString("damage_type", "") : "";
    int32_t damage_type = 0;
    for (int i = 0; type_name && i < GetDamageTypeCount(); i++) {
        const char* name = GetDamageTypeName(i);
        if (name && strcmp(name, type_name) == 0) {
            damage_type = i;
            break;
        }
    }
    Array<int32_t> kinds;
    kinds.Add(ACTOR_KIND_UNIT);
    kinds.Add(ACTOR_KIND_BREAKABLE);
    const uint32_t solid = ACTOR_FLAG_SOLID;
    ActorResultArray* found = QueryLivingActorsInSphere(actor->stage, PositionOf(actor), &radius, kinds, &solid);
    if (!found) return;
    Array<SOActor*> targets;
    for (int i = 0; i < found->count; i++) targets.Add(found->items[i]);
    actor->stage->query_service->ReleaseActorResultArray(found);
    for (SOActor* target : targets) DamageRules::DealDamage(actor, target, damage_type, amount);
}

void ActorAIPlayer::OnTakeDamage(DamageInfo* damage) {
    if (!damage) return;
    if (PlayerCheats::Get().invulnerable) damage->amount = 0.0f;
    SOActor* target = ActorOf(damage->target.Get());
    if (!target) return;
    PlayerAIState* state = GetPlayerAIState(target);
    if (!state) return;
    if (state->celebrating || state->birth_pending || PlaysBirth(target)) {
        damage->amount = 0.0f;
        return;
    }
    const float shield_before = state->shield_points;
    ActorAIBase::OnTakeDamage(damage);
    target->CancelInteractions();
    SOActor* dealer = ActorOf(damage->dealer.Get());
    const float shield_lost = shield_before - state->shield_points;
    const vec3_t at = PositionOf(target);

    const bool quiet = damage->source_word == 1 || (damage->no_dodge && damage_trigger_time <= 0.2f);
    if (!quiet) {
        Trigger(&player_data, kAffixTriggerReceivedDamage, target, dealer, at, 0.0f, damage->amount);
        if (shield_lost > 0.0f) {
            Trigger(&player_data, kAffixTriggerReceivedDamageToShield, target, dealer, at, 0.0f, shield_lost);
        }
        if (damage->amount > 0.0f) {
            Trigger(&player_data, kAffixTriggerReceivedDamageToHP, target, dealer, at, 0.0f, damage->amount);
        }
    }
    if (damage->no_dodge) damage_trigger_time = 0.0f;

    if (target->state != ACTOR_STATE_ALIVE) return;
    // The damage rules' reactions (rumble, the hit feedback, the units told of the hit); the
    // dodge came before, when the rules applied the hit.
    DamageRules::OnPlayerDamaged(damage);
    if (damage->amount >= target->attributes.hit_points) {
        Trigger(&player_data, kAffixTriggerPlayerDie, target, dealer, at, 0.0f, damage->amount);
        player_data.inventory.ResetItems();
        SOActor* friend_left = nullptr;
        int others_alive = 0;
        const PlayerManager& players = Game().players;
        for (int i = 0; i < PlayerManager::kMaxPlayers; i++) {
            SOActor* other = players.GetPlayer(i);
            if (other == target || !IsLiving(other)) continue;
            others_alive++;
            friend_left = other;
        }
        if (others_alive == 1) {
            Trigger(FindActorPlayerData(friend_left), kAffixTriggerLastFriendDied, friend_left, target, PositionOf(friend_left),
                    0.0f, 0.0f);
        }
        target->StopAllAnimations();
    } else if (state->shield_points <= 0.0f && damage->amount > 0.0f && damage->stagger > 0.0f) {
        for (int i = 0; i < target->animation_tracks.Count(); i++) {
            ActorAnimationTrack& track = target->animation_tracks[i];
            const char* category = track.animation ? track.animation->category.c_str() : "";
            if (strcmp(category, "idle") == 0 || strcmp(category, "walk") == 0 || strcmp(category, "BIRTH") == 0) continue;
            if (track.IsPlaying() && !track.stopping) track.Stop(0.05f);
        }
        player_data.inventory.ResetItemsAndActions();
        if (receive_damage_animation) target->PlayAnimation(receive_damage_animation->id.c_str());
        hurt_cooldown = 1.0f;
    } else if (damage->amount > 0.0f || shield_lost > 0.0f) {
        if (dealer && dealer->actor_type && target->stage) {
            const char* sound = dealer->actor_type->custom_key_values.GetKeyValueString("damage_player_sound", "");
            if (sound && sound[0]) PlayPlayerSoundAt(target->stage, sound, PositionOf(dealer));
        }
        if (hurt_cooldown <= 0.0f) {
            target->PlayAnimation("receive_damage_sound_only");
            hurt_cooldown = 1.0f;
        }
    }
}

void ActorAIPlayer::DebugDraw(SOActor* actor) {
    // A circle of the actor's radius around the ground cell nearest to the point under the
    // mouse, shown for one frame.
    if (actor && actor->stage) {
        const ScreenManager& screens = ScreenManager::Instance();
        const vec3_t point = actor->stage->ProjectScreenPointToGroundPlane(screens.mouse_x, screens.mouse_y);
        const float cell = static_cast<float>(kStageCellSize);
        const float x = roundf(point.x / cell) * cell, y = roundf(point.y / cell) * cell;
        actor->stage->debug_helpers.Add(new DebugHelperCircle(x, y, point.z, actor->collider_bounds.radius_xy), 0.0f);
    }
    if (follow_path) path_follower.DebugDraw();
    ActorAIBase::DebugDraw(actor);
}
