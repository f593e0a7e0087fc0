// The skull throws: aiming and throwing the skull, the held recall, the return when the player
// walks up, after a while or when the skull is lost, the flight back and the catch, and the
// aiming kind's marker.
#include "game/items/item_function_skull_throw.h"

#include <cmath>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/items/gx_item.h"
#include "game/items/hat_function.h"
#include "game/items/item_vocabulary.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/combat_random.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/minimap_module.h"
#include "game/modules/player_data_base.h"
#include "game/modules/tutorial_manager_module.h"

namespace {

const char* const kHeadProp = "PROP_HEAD_0";
const char* const kHandBone = "hand.L";
const char* const kReturnAnimation = "return_skull";
const float kReturnSpeed = 3.0f;      // the flight back takes a third of a second
const float kYoungSkullAge = 1.0f;    // seconds before a skull may return
const float kWalkUpDistance = 50.0f;  // the player picks the skull up within this ground distance
const float kLostDepth = 500.0f;      // fallen this far below the ground plane (up is negative)
const float kOutsideStageAge = 3.0f;  // a skull outside the stage returns once this old
const float kMinimumHold = 0.1f;
const float kLeadFactor = 0.002f;
const float kStickAimSpeed = 500.0f;  // units per second the aiming marker moves
const float kLockedAimTime = 0.15f;   // the locked target holds the marker this long

vec3_t Sub(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x - b.x, a.y - b.y, a.z - b.z}; }

float GroundDistance(const vec3_t& a, const vec3_t& b) { return std::hypot(b.x - a.x, b.y - a.y); }

bool IsZeroGround(const vec3_t& v) { return v.x * v.x + v.y * v.y < 1e-12f; }

// The unit vector from a to b in the ground plane; (0, 0, 0) when they share x and y.
vec3_t GroundDirection(const vec3_t& a, const vec3_t& b) {
    const float length = GroundDistance(a, b);
    if (!(length > 0.0f)) return vec3_t{0, 0, 0};
    return vec3_t{(b.x - a.x) / length, (b.y - a.y) / length, 0.0f};
}

vec3_t Forward(const SOActor* actor) {
    const float angle = actor->transform.GetAngle();
    return vec3_t{std::cos(angle), std::sin(angle), 0.0f};
}

void TurnTowards(SOActor* actor, const vec3_t& direction) {
    if (IsZeroGround(direction)) return;
    actor->transform.SetAngle(std::atan2(direction.y, direction.x));
}


void PlaySound(dr_sound_t* sound, float pitch) {
    if (!sound || !dr || !dr->audio || !dr->audio->DR_Audio_PlaySound) return;
    dr->audio->DR_Audio_PlaySound(sound, 1.0f, 0.0f, pitch);
}

void SendSkullEvent(SOActor* player, int32_t kind, SOActor* skull, bool skull_deals) {
    PlayerDataBase* data = FindActorPlayerData(player);
    if (!data) return;
    AffixTriggerEvent event;
    event.kind = kind;
    event.actor = player;
    if (skull_deals) event.alternative_dealer = skull;
    event.targets.Add(skull);
    event.position = GetStagePosition(skull);
    data->TriggerAffixes(event);
}

// The thrown skull shows on the minimap in its player's colour until it is called back.
void AddSkullMarker(SOActor* player, SOActor* skull) {
    float color[4] = {1, 1, 1, 1};
    if (const PlayerDataBase* data = FindActorPlayerData(player)) data->GetColor(color);
    GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap;
    if (minimap) minimap->AddMarker(skull, nullptr, color, false);
}

void RemoveSkullMarker(SOActor* skull) {
    if (GloomkinModuleMinimap* minimap = GloomkinGame::Instance().minimap) minimap->RemoveMarkerOfObject(skull);
}

// Where a moving target will be: its position ahead along its ground velocity by its speed (at
// most its own movement speed) x its distance from the thrower x 0.002.
vec3_t LeadPoint(const vec3_t& thrower, SOActor* target) {
    vec3_t at = GetStagePosition(target);
    const float vx = target->linear_velocity[0], vy = target->linear_velocity[1];
    const float speed = std::hypot(vx, vy);
    if (!(speed > 0.0f)) return at;
    const float lead = std::fmin(speed, target->attributes.max_move_speed) * GroundDistance(thrower, at) * kLeadFactor;
    at.x += vx / speed * lead;
    at.y += vy / speed * lead;
    return at;
}

}  // namespace

// ---- The linear throw. ----

GXItemFunctionSkullThrow::GXItemFunctionSkullThrow(GXItem* owner_item) : GXItemFunction(owner_item) {}

GXItemFunctionSkullThrow::~GXItemFunctionSkullThrow() { delete hat_function; }

SOActor* GXItemFunctionSkullThrow::GetThrownSkull(const SOActor* actor) {
    SOActor* (*thrown_skull)(const SOActor*) = GXItem::Services().thrown_skull;
    return actor && thrown_skull ? thrown_skull(actor) : nullptr;
}

void GXItemFunctionSkullThrow::ReadParameters(const KeyValueStore& values) {
    delete hat_function;
    hat_function = HatFunctionManager::Get(values.GetKeyValueString("hat_function", "DEFAULT"));
    area_range = values.GetKeyValueFloat("aoe_range", 0.0f);
    auto_aim = values.GetKeyValueBoolean("auto_aim", false);
    hold_time = GameSettings::Instance().GetFloat("SKULL_RETURN_HOLD_TIME", -1.0f);
    if (!hat_function) return;
    hat_function->owner = this;
    hat_function->ReadParameters(values);
}

float GXItemFunctionSkullThrow::GetHoldNeeded(const SOActor* actor) const {
    float needed = hold_time + GetPlayerStatFloat(actor, "skull_hold_return_time", 0.0f);
    if (needed < kMinimumHold) needed = kMinimumHold;
    if (needed > hold_time) needed = hold_time;
    return needed;
}

bool GXItemFunctionSkullThrow::IsHoldReached(const SOActor* actor) const {
    // Only a held recall reaches its hold: with the recall off the needed hold is no bound.
    return hold_time > 0.0f && hold_timer >= GetHoldNeeded(actor);
}

bool GXItemFunctionSkullThrow::HasCapability(int32_t capability) const {
    return capability == 24 || GXItemFunction::HasCapability(capability);
}

float GXItemFunctionSkullThrow::GetPrimaryDamage() const {
    if (hat_function && hat_function->HasSkullDamage()) {
        return hat_function->GetSkullDamage(item ? item->GetEffectiveLevel() : 1);
    }
    return GXItemFunction::GetPrimaryDamage();
}

void GXItemFunctionSkullThrow::Unequip(SOActor* previous_owner) {
    GXItemFunction::Unequip(previous_owner);
    // A skull still out keeps flying, but no longer reaches this item's hat function.
    if (hat_function && GetThrownSkull(previous_owner)) hat_function->ForgetSkulls();
}

void GXItemFunctionSkullThrow::HandleMessage(SOActor* actor, Command* command) {
    if (!actor || !IsCommandWord(command, "grab_head")) return;
    ActorProp* prop = actor->GetPropWithId(kHeadProp);
    if (!prop) return;
    prop->SetBoneName(kHandBone);
    prop->SetHandleBoneName("secondary_handle");
    prop->UpdateTransform();
}

void GXItemFunctionSkullThrow::DrawOverlay(SOActor* actor) {
    if (!holding || !actor) return;
    const float needed = GetHoldNeeded(actor);
    float fraction = needed > 0.0f ? hold_timer / needed : 1.0f;
    fraction = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    GloomkinGame::Instance().hud.DrawPlayerBarSmall(actor, fraction);
}

// ---- Aiming helpers. ----

bool GXItemFunctionSkullThrow::UsesPointerAiming(const SOActor* actor) const {
    if (IsPointerAimingDisabled() || !IsMouseAimEnabled()) return false;
    const PlayerDataBase* data = FindActorPlayerData(actor);
    return data && ControllerButtons::Global().GetLastControlType(data->GetSlot()) == ControllerButtons::WASDMOUSE;
}

vec3_t GXItemFunctionSkullThrow::PointerGroundPoint(const SOActor* actor) {
    if (!actor || !actor->stage) return vec3_t{0, 0, 0};
    const ScreenManager& screens = ScreenManager::Instance();
    return actor->stage->ProjectScreenPointToPlane(screens.mouse_x, screens.mouse_y, 0.0f);
}

vec3_t GXItemFunctionSkullThrow::AimDirection(SOActor* actor) {
    const CombatServices& services = GetCombatServices();
    vec3_t aim = services.get_player_aim_direction ? services.get_player_aim_direction(actor) : vec3_t{0, 0, 0};
    aim.z = 0.0f;
    return aim;
}

// ---- Throw and recall. ----

void GXItemFunctionSkullThrow::TryStartHolding(SOActor* actor) {
    const ActorAnimationTrack* playing = actor->FindPlayingAnimationByCategory("ATTACK");
    const ActorAnimation* throw_animation = GetResolvedAnimation(0);
    if (playing && (!throw_animation || playing->animation != throw_animation)) return;
    if (!(hold_time > 0.0f) || IsReturning()) return;
    holding = true;
    hold_timer = 0.0f;
    actor->PlayAnimation(kReturnAnimation);
}

void GXItemFunctionSkullThrow::EndHolding(SOActor* actor) {
    holding = false;
    hold_timer = 0.0f;
    if (actor) actor->StopAnimation(kReturnAnimation);
}

void GXItemFunctionSkullThrow::Attack(SOActor* actor) {
    if (!actor) return;
    if (GetThrownSkull(actor)) {
        TryStartHolding(actor);
        return;
    }
    if (actor->FindPlayingAnimationByCategory("ATTACK")) return;
    const vec3_t position = GetStagePosition(actor);
    vec3_t dir;
    float min_dot = 0.1f;
    if (UsesPointerAiming(actor)) {
        const vec3_t point = PointerGroundPoint(actor);
        if (hat_function) hat_function->target_point = point;
        dir = GroundDirection(position, point);
        // The pointer right on the player gives no direction: the facing it is.
        if (IsZeroGround(dir)) dir = Forward(actor);
    } else {
        dir = AimDirection(actor);
        if (IsZeroGround(dir)) {
            dir = Forward(actor);
            min_dot = -1.0f;
        }
    }
    if (auto_aim) {
        const GloomkinSettingsCache* settings = GetGloomkinSettingsCache();
        const float radius = !settings || settings->auto_aim_onscreen_only ? 500.0f : 1000.0f;
        SOActor* target = FindAutoAimTarget(&dir, radius, auto_aim_kinds, min_dot);
        if (target && !target->HasActorFlag(ACTOR_FLAG_STATIC)) dir = Sub(LeadPoint(position, target), position);
    }
    TurnTowards(actor, dir);
    PlayAttackAnimation(actor, 0);
}

void GXItemFunctionSkullThrow::ButtonReleased(SOActor* actor) {
    if (hold_time > 0.0f) EndHolding(actor);
}

void GXItemFunctionSkullThrow::DoAction(SOActor* actor, int32_t index) {
    if (index == 0) ThrowSkull(actor);
}

SOActor* GXItemFunctionSkullThrow::ThrowSkull(SOActor* actor) {
    Stage* stage = actor ? actor->stage : nullptr;
    ActorType* skull_type = GloomkinGame::Instance().resources.actor_type_skull;
    const ItemServices& services = GXItem::Services();
    // A second skull would leave the first one out for good; without the record the skull
    // could never come back.
    if (!stage || !skull_type || !services.set_thrown_skull || GetThrownSkull(actor)) return nullptr;
    SOActor* wall = nullptr;
    SOActor* skull = stage->CreateActor(skull_type, ThrowStart(actor, &wall), actor->transform.GetAngle());
    if (!skull) return nullptr;
    skull->owner.Set(actor);
    Command command;
    command.InitWithCommandWord(GetCommandWordId("set_skull_projectile_values"));
    command.reserved = hat_function ? hat_function->GetHandle() : 0;
    command.parameters->SetKeyValueInteger("item_level", item ? item->GetEffectiveLevel() : 1);
    command.parameters->SetKeyValueFloat("damage", GetDamage(0));
    command.parameters->SetKeyValueFloat("knockback", GetKnockback(0));
    command.parameters->SetKeyValueFloat("stagger", GetStaggerMul(0));
    stage->QueueActorCommand(skull, &command);

    services.set_thrown_skull(actor, skull);
    if (item) {
        // With the skull out the head props leave the player and the skull shows the head.
        item->DetachVisuals();
        item->AttachVisuals();
    }
    AddSkullMarker(actor, skull);
    if (hat_function) hat_function->OnThrown(actor, skull);
    if (wall) HitWallAtStart(skull, wall);
    return skull;
}

vec3_t GXItemFunctionSkullThrow::ThrowStart(SOActor* actor, SOActor** wall) const {
    vec3_t p = actor->GetBonePosition(kHandBone);
    if (const ActorProp* prop = actor->GetPropWithId(kHeadProp)) {
        if (prop->actor) p = GetStagePosition(prop->actor);
    }
    // A hand inside a wall: the skull starts at the body.
    const vec3_t body = {actor->transform.stage_position[0], actor->transform.stage_position[1], p.z};
    const StageRayHit hit = actor->stage->RayCastActors(body, p, ACTOR_FLAG_STATIC | ACTOR_FLAG_SOLID, 0);
    if (!hit.hit) return p;
    *wall = hit.object && hit.object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(hit.object) : nullptr;
    return body;
}

void GXItemFunctionSkullThrow::HitWallAtStart(SOActor* skull, SOActor* wall) {
    if (hat_function) {
        HatContact contact;
        contact.other = wall;
        contact.velocity = vec3_t{skull->linear_velocity[0], skull->linear_velocity[1], skull->linear_velocity[2]};
        hat_function->OnHit(skull, &contact);
    }
    if (SkullHatState* state = GetSkullHatState(skull)) {
        if (SOActor::GetActorKind(wall) == ACTOR_KIND_UNIT) state->enemy_hits++;
        else state->other_hits++;
    }
}

bool GXItemFunctionSkullThrow::ShouldStartReturn(SOActor* actor, SOActor* skull) const {
    const float age = skull->GetAge();
    const float auto_return = GetPlayerStatFloat(actor, "skull_auto_return_time", 30.0f);
    const vec3_t at = GetStagePosition(skull);
    if (at.z > kLostDepth) return true;
    if (GroundDistance(GetStagePosition(actor), at) <= kWalkUpDistance) return true;
    if (auto_return > 0.0f && age > auto_return) return true;
    if (IsHoldReached(actor)) return true;
    return age > kOutsideStageAge && skull->stage && !skull->stage->IsPositionInsideStage(at.x, at.y);
}

void GXItemFunctionSkullThrow::StartReturn(SOActor* actor, SOActor* skull, bool hold_reached) {
    if (hold_reached) SendSkullEvent(actor, TRIGGER_SKULL_RECALL, skull, false);
    PlaySound(GloomkinGame::Instance().resources.sound_skull_return, 1.0f);
    return_progress = 1.0f;
    return_start_position = GetStagePosition(skull);
    return_start_tilt[0] = skull->transform.angles[0];
    return_start_tilt[1] = skull->transform.angles[1];
    return_start_angle = skull->transform.angles[2];
    skull->StopAnimation("beacon");
    if (hat_function) hat_function->recalled = true;
    RemoveSkullMarker(skull);
    if (hold_time > 0.0f) EndHolding(actor);
}

void GXItemFunctionSkullThrow::UpdateReturn(SOActor* actor, SOActor* skull, float time_step) {
    return_progress -= kReturnSpeed * time_step;
    if (!(return_progress > 0.0f)) {
        CatchSkull(actor, skull);
        return;
    }
    const float t = return_progress;
    const float s = t * t * (3.0f - 2.0f * t);
    const float u = 1.0f - s;
    // The skull's handle lands on the player's head.
    const vec3_t head = actor->GetBonePosition("head");
    const vec3_t handle_offset = Sub(skull->GetBonePosition("handle"), GetStagePosition(skull));
    const vec3_t end = Sub(head, handle_offset);
    skull->transform.position[0] = u * end.x + s * return_start_position.x;
    skull->transform.position[1] = u * end.y + s * return_start_position.y;
    skull->transform.position[2] = u * end.z + s * return_start_position.z;
    skull->transform.angles[0] = s * return_start_tilt[0] + u * actor->transform.angles[0];
    skull->transform.angles[1] = s * return_start_tilt[1] + u * actor->transform.angles[1];
    skull->transform.angles[2] = s * return_start_angle + u * actor->transform.angles[2];
    skull->OnTransformChanged();
}

void GXItemFunctionSkullThrow::CatchSkull(SOActor* actor, SOActor* skull) {
    const float u = DRI_UnitFloatFromOutput(GetCombatRandomGenerator().Next());
    PlaySound(GloomkinGame::Instance().resources.sound_head_pickup, 0.95f + u * 0.09999996f);
    SendSkullEvent(actor, TRIGGER_SKULL_PICKUP, skull, true);
    return_progress = -1.0f;
    RemoveSkullMarker(skull);
    if (skull->stage) skull->stage->DeleteStageObject(skull);
    if (GXItem::Services().set_thrown_skull) GXItem::Services().set_thrown_skull(actor, nullptr);
    if (item) item->AttachVisuals();
    if (GloomkinModuleTutorialManager* tutorials = GloomkinGame::Instance().tutorial_manager) {
        tutorials->OnSkullPickup(actor);
    }
}

bool GXItemFunctionSkullThrow::Update(SOActor* actor, ActorIntent* intent, float time_step) {
    const bool moved = GXItemFunction::Update(actor, intent, time_step);
    SOActor* skull = GetThrownSkull(actor);
    if (!skull) return moved;
    if (holding) {
        if (actor->HasActorFlag(ACTOR_FLAG_SOLID) && !actor->FindPlayingAnimation("receive_damage") &&
            actor->FindPlayingAnimation(kReturnAnimation)) {
            hold_timer += time_step;
        } else if (hold_time > 0.0f) {
            EndHolding(actor);
        }
    } else if (IsAttackButtonDown() && !actor->FindPlayingAnimationByCategory("ATTACK") && hold_time > 0.0f &&
               !IsReturning()) {
        TryStartHolding(actor);
    }
    if (skull->GetAge() < kYoungSkullAge) {
        return_progress = -1.0f;
        return moved;
    }
    if (!IsReturning()) {
        if (ShouldStartReturn(actor, skull)) StartReturn(actor, skull, IsHoldReached(actor));
        return moved;
    }
    UpdateReturn(actor, skull, time_step);
    return moved;
}

// ---- The aiming throw. ----

GXItemFunctionSkullAimingThrow::GXItemFunctionSkullAimingThrow(GXItem* owner_item)
    : GXItemFunctionSkullThrow(owner_item) {}

GXItemFunctionSkullAimingThrow::~GXItemFunctionSkullAimingThrow() = default;

void GXItemFunctionSkullAimingThrow::ReadParameters(const KeyValueStore& values) {
    GXItemFunctionSkullThrow::ReadParameters(values);
    max_range = values.GetKeyValueFloat("max_range", 100.0f);
}

bool GXItemFunctionSkullAimingThrow::HasCapability(int32_t capability) const {
    return capability == 25 || GXItemFunction::HasCapability(capability);
}

bool GXItemFunctionSkullAimingThrow::IsAiming(SOActor* actor) const {
    const ActorAnimation* pose = GetResolvedAnimation(1);
    const ActorAnimationTrack* track = actor && pose ? actor->FindPlayingAnimationByDefinition(pose) : nullptr;
    // A pose fading out after the release aims no more: the skull goes where the marker was.
    return track && !track->stopping;
}

vec3_t GXItemFunctionSkullAimingThrow::ClampToRange(const SOActor* actor, const vec3_t& point) const {
    const vec3_t position = GetStagePosition(actor);
    const float distance = GroundDistance(position, point);
    if (!(distance > max_range)) return point;
    const vec3_t d = GroundDirection(position, point);
    return vec3_t{position.x + d.x * max_range, position.y + d.y * max_range, position.z};
}

void GXItemFunctionSkullAimingThrow::AimAtPoint(SOActor* actor, const vec3_t& point, bool clamp) {
    if (!actor || !hat_function) return;
    hat_function->target_point = clamp ? ClampToRange(actor, point) : point;
    TurnTowards(actor, GroundDirection(GetStagePosition(actor), hat_function->target_point));
}

void GXItemFunctionSkullAimingThrow::AimAt(SOActor* actor, double x, double y, double z) {
    AimAtPoint(actor, vec3_t{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}, false);
}

void GXItemFunctionSkullAimingThrow::Attack(SOActor* actor) {
    if (!actor || !hat_function) return;
    if (GetThrownSkull(actor)) {
        TryStartHolding(actor);
        return;
    }
    if (actor->FindPlayingAnimationByCategory("ATTACK")) return;
    locked_target.Set(nullptr);
    if (UsesPointerAiming(actor)) {
        AimAtPoint(actor, PointerGroundPoint(actor), true);
    } else {
        const vec3_t position = GetStagePosition(actor);
        vec3_t dir = AimDirection(actor);
        if (IsZeroGround(dir)) dir = Forward(actor);
        SOActor* target = FindAutoAimTarget(&dir, max_range + area_range, auto_aim_kinds, -1.0f);
        if (target) {
            aim_timer = 0.0f;
            locked_target.Set(target);
            vec3_t at = GetStagePosition(target);
            at.z = position.z;
            hat_function->target_point = ClampToRange(actor, at);
        } else {
            hat_function->target_point =
                vec3_t{position.x + dir.x * max_range, position.y + dir.y * max_range, position.z};
        }
        TurnTowards(actor, dir);
    }
    PlayAnimationByIndex(actor, 1);
}

void GXItemFunctionSkullAimingThrow::StickAim(SOActor* actor, float time_step) {
    aim_timer += time_step;
    const vec3_t dir = AimDirection(actor);
    SOActor* locked = GetActor(locked_target);
    vec3_t point = hat_function->target_point;
    if (locked && (IsZeroGround(dir) || aim_timer < kLockedAimTime)) {
        point = GetStagePosition(locked);
    } else {
        locked_target.Set(nullptr);
        point.x += dir.x * kStickAimSpeed * time_step;
        point.y += dir.y * kStickAimSpeed * time_step;
    }
    point.z = actor->transform.stage_position[2];
    hat_function->target_point = ClampToRange(actor, point);
    TurnTowards(actor, GroundDirection(GetStagePosition(actor), hat_function->target_point));
}

bool GXItemFunctionSkullAimingThrow::Update(SOActor* actor, ActorIntent* intent, float time_step) {
    const bool moved = GXItemFunctionSkullThrow::Update(actor, intent, time_step);
    if (!actor || GetThrownSkull(actor) || !IsAiming(actor) || !hat_function || IsPointerAimingDisabled()) return moved;
    if (UsesPointerAiming(actor)) {
        AimAtPoint(actor, PointerGroundPoint(actor), true);
    } else {
        StickAim(actor, time_step);
    }
    return moved;
}

void GXItemFunctionSkullAimingThrow::ButtonReleased(SOActor* actor) {
    GXItemFunctionSkullThrow::ButtonReleased(actor);
    if (!actor || GetThrownSkull(actor) || !IsAiming(actor)) return;
    const ActorAnimation* throw_animation = GetResolvedAnimation(0);
    if (throw_animation && actor->FindPlayingAnimationByDefinition(throw_animation)) return;
    actor->StopAnimation(GetResolvedAnimation(1)->id.c_str());
    PlayAttackAnimation(actor, 0);
}

void GXItemFunctionSkullAimingThrow::DrawWorld(SOActor* actor) {
    const GloomkinSettingsCache* settings = GetGloomkinSettingsCache();
    if (!IsAiming(actor) || !hat_function || (settings && settings->cinema_mode)) return;
    GloomkinGame& game = GloomkinGame::Instance();
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const PlayerDataBase* data = FindActorPlayerData(actor);
    if (data && game.players.GetPlayerCount() >= 2) data->GetColor(colour);
    const vec3_t& point = hat_function->target_point;
    game.hud.DrawAimingRing(point.x, point.y, point.z, area_range, colour[0], colour[1], colour[2]);
}
