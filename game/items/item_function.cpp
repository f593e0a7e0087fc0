// Item functions: parameters, attack animations and their action timers, the three hit
// queries, the hit sequence, auto-aim and the item-info figures.
#include "game/items/item_function.h"

#include <cmath>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/service_messages.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/movement.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/items/damage_rules.h"
#include "game/items/gx_item.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "game/items/node_values.h"
#include "game/modules/achievements_module.h"
#include "game/modules/affix_trigger_event.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/player_data_base.h"

namespace {

const uint32_t kSolid = ACTOR_FLAG_SOLID;
// A target behind a wall is still hit when the walls' roadmap reaches it within this length.
const char* const kWallRoadmap = "wallcull";
const float kWallPathLength = 300.0f;
// Attack animations carrying this tag may be cut short by a new attack.
const char* const kInterruptibleTag = "ANIMATION_CANCELABLE";

template <typename T>
T EntryOr(const Array<T>& list, int32_t index, T fallback) {
    return index >= 0 && index < list.Count() ? list[index] : fallback;
}

int32_t QueryKindByName(const char* text) {
    if (text && strcmp(text, "CONE") == 0) return ITEM_QUERY_CONE;
    if (text && strcmp(text, "CIRCLE_SWEEP") == 0) return ITEM_QUERY_CIRCLE_SWEEP;
    return ITEM_QUERY_CIRCLE;
}

int32_t HitDirectionByName(const char* text) {
    if (!text) return 0;
    if (strcmp(text, "FW") == 0) return 1;
    if (strcmp(text, "CW") == 0) return 2;
    if (strcmp(text, "CCW") == 0) return 3;
    return 0;
}

bool BeginsWithAction(const String& id) { return strncmp(id.c_str(), "action", 6) == 0; }

float Speed(const ActorAnimation* animation) {
    return animation->playback_speed > 0.0f ? animation->playback_speed : 1.0f;
}

vec3_t Add(const vec3_t& a, const vec3_t& b) { return vec3_t{a.x + b.x, a.y + b.y, a.z + b.z}; }

// The unit vector from a to b in the ground plane; (0, 0, 0) when they share x and y.
vec3_t GroundDirection(const vec3_t& a, const vec3_t& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0f)) return vec3_t{0.0f, 0.0f, 0.0f};
    return vec3_t{dx / length, dy / length, 0.0f};
}

void Release(Stage* stage, ActorResultArray* results) {
    if (results && stage && stage->query_service) stage->query_service->ReleaseActorResultArray(results);
}

// The two tags that mark a boss.
bool IsBoss(const SOActor* actor) {
    return actor->tags.ContainsTag("BOSS") || actor->tags.ContainsTag("REVENGE_TARGET");
}


// Seen from the owner, or reached from the target on the walls' roadmap by a short path.
bool CanHitThroughWalls(SOActor* owner, SOActor* target) {
    if (owner->stage->HasLineOfSightBetweenActors(owner, target, 0)) return true;
    Array<vec3_t> path;
    return FindPathOnRoadmap(kWallRoadmap, target, GetStagePosition(owner), &path, kWallPathLength) &&
           path.Count() >= 1;
}

}  // namespace

ItemFunctionServices& GXItemFunction::Services() {
    static ItemFunctionServices services;
    return services;
}

GXItemFunction::GXItemFunction(GXItem* owner_item) : item(owner_item) {
    for (int32_t kind : {ACTOR_KIND_UNIT, ACTOR_KIND_BREAKABLE, ACTOR_KIND_PROJECTILE, ACTOR_KIND_EXPLOSIVE}) {
        hit_kinds.Add(kind);
    }
    auto_aim_kinds.Add(ACTOR_KIND_UNIT);
    auto_aim_kinds.Add(ACTOR_KIND_EXPLOSIVE);
}

GXItemFunction::~GXItemFunction() = default;

// ---- Set-up. ----

void GXItemFunction::Init(const ItemFunctionDescription& description) {
    is_primary = description.is_primary != 0;
    viz_info = description.viz_info;
    animation_ids.Clear();
    movements.Clear();
    query_kinds.Clear();
    String field;
    const int animation_count = item_values::CountFields(description.animations.c_str());
    for (int i = 0; i < animation_count; i++) {
        animation_ids.Add(item_values::Field(description.animations.c_str(), i, &field) ? field : String(""));
    }
    const int movement_count = item_values::CountFields(description.movements.c_str());
    for (int i = 0; i < movement_count; i++) {
        const bool found = item_values::Field(description.movements.c_str(), i, &field);
        movements.Add(found ? Movement::GetMovement(field.c_str()) : nullptr);
    }
    // One query kind per animation at least: an animation beyond the list is a circle.
    const int query_count = item_values::CountFields(description.querys.c_str());
    for (int i = 0; i < query_count || i < animation_count; i++) {
        const bool found = item_values::Field(description.querys.c_str(), i, &field);
        query_kinds.Add(QueryKindByName(found ? field.c_str() : nullptr));
    }
    damages = description.damages;
    knockbacks = description.knockbacks;
    knockback_from_circle_center = description.knockback_from_circle_center;
    stagger_muls = description.stagger_muls;
    damages_inc_per_level = description.damages_inc_per_level;
    damage_types = description.damage_types;
    damager_thing_type = description.damager_thing_type;
    impact_sounds = description.impact_sounds;
    ReadParameters(description.key_values);
}

void GXItemFunction::ResolveAnimations(SOActor* actor) {
    resolved_animations.Clear();
    action_distances.Clear();
    if (!actor) return;
    const ActorType* type = actor->GetActorType();
    for (const String& id : animation_ids) {
        const ActorAnimation* animation = type ? type->FindAnimation(id.c_str()) : nullptr;
        if (!animation) {
            SERVICE_POPUP(1, "No animation found for %s with id %s", type ? type->GetFileName() : "", id.c_str());
        }
        // A missing animation keeps its place, so every per-animation list stays aligned.
        resolved_animations.Add(animation);
    }
    for (int i = 0; i < resolved_animations.Count(); i++) {
        const ActorAnimation* animation = resolved_animations[i];
        const Movement* movement = EntryOr<Movement*>(movements, i, nullptr);
        if (!animation || !movement) {
            action_distances.Add(0.0f);
            continue;
        }
        float t = 1.0f;
        for (const ActorAnimationEvent* event : animation->events) {
            if (strcmp(event->id.c_str(), "action") == 0 && animation->length > 0.0f) {
                t = animation->playback_speed * event->trigger_time / animation->length;
                break;
            }
        }
        action_distances.Add(movement->GetDistance(actor, t) / Speed(animation));
    }
}

// ---- The virtual operations. ----

void GXItemFunction::Attack(SOActor* actor) {
    if (!actor || actor->FindPlayingAnimationByCategory("ATTACK")) return;
    PlayAttackAnimation(actor, 0);
}

bool GXItemFunction::Update(SOActor* actor, ActorIntent* intent, float time_step) {
    if (!actor) return false;
    // Last to first, so that every timer due in this step fires, each at once.
    for (int i = pending_actions.Count() - 1; i >= 0; i--) {
        if (i >= pending_actions.Count()) continue;  // an action emptied the list
        pending_actions[i] -= time_step;
        if (pending_actions[i] > 0.0f) continue;
        pending_actions.RemoveAt(i);
        DoAction(actor, current_attack_index);
    }
    for (int i = 0; i < resolved_animations.Count(); i++) {
        const Movement* movement = EntryOr<Movement*>(movements, i, nullptr);
        if (!resolved_animations[i] || !movement) continue;
        const ActorAnimationTrack* track = actor->FindPlayingAnimationByDefinition(resolved_animations[i]);
        if (!track) continue;
        movement->Apply(actor, intent, track);
        return true;
    }
    return false;
}

void GXItemFunction::DoAction(SOActor* actor, int32_t index) {
    if (!actor || !actor->stage || !GetResolvedAnimation(index)) return;
    const int32_t kind = EntryOr<int32_t>(query_kinds, index, ITEM_QUERY_CIRCLE);
    const vec3_t position = GetStagePosition(actor);
    const float angle = actor->transform.GetStageAngle() + GetAngleOffset(index);
    const vec3_t forward = {std::cos(angle), std::sin(angle), 0.0f};
    if (kind == ITEM_QUERY_CONE) {
        const float range = GetRange(index);
        const float cosine = GetConeCos(index);
        const vec3_t origin = Add(position, GetOffset(actor, index));
        ActorResultArray* results =
            QueryLivingActorsInCone(actor->stage, origin, forward, &range, &cosine, hit_kinds, &kSolid);
        ApplyHits(actor, results, index, origin);
    } else if (kind == ITEM_QUERY_CIRCLE_SWEEP) {
        // A circle of the sweep radius from w to r - w ahead of the base reaches exactly r.
        const float range = GetRange(index);
        const float width = GetSweepRadius(index);
        const vec3_t offset = GetOffset(actor, index);
        const vec3_t base = {position.x + offset.x, position.y + offset.y, position.z};
        const vec3_t from = {base.x + width * forward.x, base.y + width * forward.y, base.z};
        const vec3_t to = {base.x + (range - width) * forward.x, base.y + (range - width) * forward.y, base.z};
        ActorResultArray* results = QueryLivingActorsAlongSegment(actor->stage, from, to, &width, hit_kinds, &kSolid);
        ApplyHits(actor, results, index, position);
    } else if (kind == ITEM_QUERY_CIRCLE) {
        DoCircleAction(actor, index);
    }
}

bool GXItemFunction::HasCapability(int32_t capability) const {
    if (capability == 0) return true;
    const int32_t damage_type = ActorCombat::GetDamageTypeOfCapability(capability);
    if (damage_type == 0) return false;
    for (int32_t type : damage_types) {
        if (type == damage_type) return true;
    }
    return false;
}

float GXItemFunction::GetPrimaryDamage() const { return animation_ids.Count() > 0 ? GetDamage(0) : 0.0f; }

void GXItemFunction::Unequip(SOActor*) { ClearPendingActions(); }

float GXItemFunction::GetDamage(int32_t index) const {
    if (index < 0 || index >= damages.Count()) return 0.0f;
    const int32_t level = item ? item->GetEffectiveLevel() : 1;
    return damages[index] + EntryOr(damages_inc_per_level, index, 0.0f) * static_cast<float>(level - 1);
}

float GXItemFunction::GetKnockback(int32_t index) const { return EntryOr(knockbacks, index, 0.0f); }

bool GXItemFunction::IsKnockbackFromCircleCenter(int32_t index) const {
    return EntryOr<uint8_t>(knockback_from_circle_center, index, 1) != 0;
}

float GXItemFunction::GetStaggerMul(int32_t index) const { return EntryOr(stagger_muls, index, 1.0f); }

// ---- Operations the item and the kinds use. ----

ActorAnimationTrack* GXItemFunction::PlayAttackAnimation(SOActor* actor, int32_t index) {
    const ActorAnimation* animation = GetResolvedAnimation(index);
    if (!actor || !animation) return nullptr;
    ActorAnimationTrack* track = actor->PlayAnimation(animation->id.c_str());
    bool has_action = false;
    for (const ActorAnimationEvent* event : animation->events) {
        if (!BeginsWithAction(event->id)) continue;
        pending_actions.Add(event->trigger_time / Speed(animation));
        current_attack_index = index;
        has_action = true;
    }
    if (!has_action) {
        SERVICE_POPUP(1,
                      "GXItemFunction::PlayAttackAnimation() called with animation without 'action' event. "
                      "Animation id: %s",
                      animation->id.c_str());
    }
    return track;
}

ActorAnimationTrack* GXItemFunction::PlayAnimationByIndex(SOActor* actor, int32_t index) {
    const ActorAnimation* animation = GetResolvedAnimation(index);
    return actor && animation ? actor->PlayAnimation(animation->id.c_str()) : nullptr;
}

bool GXItemFunction::StopInterruptibleAttack(SOActor* actor) {
    const ActorAnimationTrack* track = actor ? actor->FindPlayingAnimationByCategory("ATTACK") : nullptr;
    if (!track) return false;
    if (!track->animation || !track->animation->tags.ContainsTag(kInterruptibleTag)) return true;
    const String id = track->animation->id;
    actor->StopAnimation(id.c_str());
    return false;
}

void GXItemFunction::StopAttackAnimations(SOActor* actor) {
    if (!actor) return;
    for (const ActorAnimation* animation : resolved_animations) {
        if (animation) actor->StopAnimation(animation->id.c_str());
    }
}

void GXItemFunction::ClearPendingActions() { pending_actions.Clear(); }

Movement* GXItemFunction::FindMovementForAnimation(const ActorAnimation* animation) const {
    if (!animation) return nullptr;
    for (int i = 0; i < resolved_animations.Count(); i++) {
        if (resolved_animations[i] == animation) return EntryOr<Movement*>(movements, i, nullptr);
    }
    return nullptr;
}

SOActor* GXItemFunction::FindAutoAimTarget(vec3_t* direction, float radius, const Array<int32_t>& kinds,
                                           float min_dot) {
    const GloomkinSettingsCache* settings = GetGloomkinSettingsCache();
    if (!direction || !item || (settings && !settings->auto_aim)) return nullptr;
    SOActor* owner = item->GetOwner();
    if (!owner || !owner->stage) return nullptr;
    if (const PlayerDataBase* data = FindActorPlayerData(owner)) {
        const int type = ControllerButtons::Global().GetLastControlType(data->GetSlot());
        if (!IsAutoAimEnabled(type != ControllerButtons::WASDMOUSE)) return nullptr;
    }
    Stage* stage = owner->stage;
    const bool onscreen_only = !settings || settings->auto_aim_onscreen_only;
    const vec3_t position = GetStagePosition(owner);
    ActorResultArray* results = QueryLivingActorsInSphere(stage, position, &radius, kinds, &kSolid);
    SOActor* best = nullptr;
    float best_dot = min_dot;
    for (int32_t i = 0; results && i < results->count; i++) {
        SOActor* candidate = results->items[i];
        if (!candidate || candidate->HasActorFlag(ACTOR_FLAG_ONLY_VISIBLE_IN_EDITOR)) continue;
        const vec3_t at = GetStagePosition(candidate);
        if (onscreen_only && stage->active_camera && !stage->active_camera->IsPointVisible(at)) continue;
        const int32_t kind = SOActor::GetActorKind(candidate);
        const int32_t best_kind = SOActor::GetActorKind(best);
        if (kind == ACTOR_KIND_EXPLOSIVE) {
            const bool set_off = Services().is_explosive_set_off && Services().is_explosive_set_off(candidate);
            if (best_kind == ACTOR_KIND_UNIT || set_off) continue;
        }
        const vec3_t d = GroundDirection(position, at);
        const float dot = direction->x * d.x + direction->y * d.y;
        const bool better = dot >= best_dot || (kind == ACTOR_KIND_UNIT && best_kind == ACTOR_KIND_EXPLOSIVE);
        if (!better || !stage->HasLineOfSightBetweenActors(owner, candidate, ACTOR_FLAG_SEETHROUGH)) continue;
        best = candidate;
        best_dot = dot;
        *direction = d;
    }
    Release(stage, results);
    return best;
}

bool GXItemFunction::IsAttackButtonDown() const {
    if (!item || !item->item_type) return false;
    const PlayerDataBase* data = FindActorPlayerData(item->GetOwner());
    if (!data) return false;
    int button = -1;
    if (item->item_type->slot == ITEM_SLOT_HEAD) button = g_game_buttons.attack_3;
    if (item->item_type->slot == ITEM_SLOT_WEAPON) {
        button = is_primary ? g_game_buttons.attack_1 : g_game_buttons.attack_2;
    }
    return button >= 0 && ControllerButtons::Global().IsButtonDown(data->GetSlot(), button);
}

const char* GXItemFunction::GetDamageSourceName() const {
    const int32_t slot = item && item->item_type ? item->item_type->slot : ITEM_SLOT_NONE;
    if (slot == ITEM_SLOT_HEAD) return "SKULL_DAMAGE";
    if (slot == ITEM_SLOT_WEAPON) return is_primary ? "WEAPON_DAMAGE" : "SPECIAL_DAMAGE";
    return "";
}

void GXItemFunction::TriggerAttackAffixes(SOActor* attacker, const Array<SOActor*>& targets, const vec3_t& origin) {
    PlayerDataBase* data = FindActorPlayerData(attacker);
    if (!data) return;
    const bool head = item && item->item_type && item->item_type->slot == ITEM_SLOT_HEAD;
    AffixTriggerEvent event;
    event.kind = head ? TRIGGER_SKULL_HIT_ENEMY : is_primary ? TRIGGER_ATTACK_PRIMARY : TRIGGER_ATTACK_SECONDARY;
    event.actor = attacker;
    if (head && GXItem::Services().thrown_skull) event.alternative_dealer = GXItem::Services().thrown_skull(attacker);
    for (SOActor* target : targets) {
        if (target) event.targets.Add(target);
    }
    event.position = origin;
    data->TriggerAffixes(event);
}

void GXItemFunction::TriggerAttackAffixesForTarget(SOActor* attacker, SOActor* target, const vec3_t& position) {
    Array<SOActor*> targets;
    if (target) targets.Add(target);
    TriggerAttackAffixes(attacker, targets, position);
}

void GXItemFunction::DoCircleAction(SOActor* actor, int32_t index) {
    if (!actor || !actor->stage) return;
    const float radius = GetRange(index);
    const vec3_t centre = Add(GetStagePosition(actor), GetOffset(actor, index));
    const AttackVizInfo viz = VizInfo::ToAttackVizInfo(viz_info);
    GloomkinGame::Instance().attack_telegraphs.AddImpact(
        MakeAttackDamage(ATTACK_SHAPE_CIRCLE, actor, &viz, index, radius, centre.x, centre.y));
    ActorResultArray* results = QueryLivingActorsInSphere(actor->stage, centre, &radius, hit_kinds, &kSolid);
    vec3_t origin = centre;
    if (!IsKnockbackFromCircleCenter(index)) {
        // The push comes from beyond the centre, the range away on the owner's side.
        const vec3_t towards_owner = GroundDirection(centre, GetStagePosition(actor));
        origin = vec3_t{centre.x + towards_owner.x * radius, centre.y + towards_owner.y * radius, centre.z};
    }
    ApplyHits(actor, results, index, origin);
}

void GXItemFunction::ApplyHits(SOActor* actor, ActorResultArray* results, int32_t index, const vec3_t& origin) {
    Stage* stage = actor ? actor->stage : nullptr;
    if (!stage) {
        Release(stage, results);
        return;
    }
    Array<StageObjectHandle> listed;
    int32_t units = 0;
    for (int32_t i = 0; results && i < results->count; i++) {
        SOActor* target = results->items[i];
        if (!target || actor->attributes.friend_group.IsFriendOf(target->attributes.friend_group)) continue;
        if (!CanHitThroughWalls(actor, target)) continue;
        StageObjectHandle handle;
        handle.Set(target);
        listed.Add(handle);
        if (SOActor::GetActorKind(target) == ACTOR_KIND_UNIT) units++;
    }
    SOActor* root = SOActor::GetRootOwner(actor);
    Array<SOActor*> targets;
    for (const StageObjectHandle& handle : listed) {
        if (SOActor* target = GetActor(handle)) targets.Add(target);
    }
    TriggerAttackAffixes(root, targets, origin);

    const float damage = GetDamage(index);
    const float knockback = GetKnockback(index);
    float stagger = GetStaggerMul(index);
    if (!is_primary) stagger *= GetPlayerStatFloat(actor, "secondary_stagger_mul", 1.0f);
    const ActorAnimation* animation = GetResolvedAnimation(index);
    const int32_t hit_direction =
        HitDirectionByName(animation ? animation->key_values.GetKeyValueString("hit_dir", "UNSPECIFIED") : nullptr);
    const char* source = GetDamageSourceName();
    const int32_t damage_type = EntryOr(damage_types, index, 0);
    const bool root_is_player = FindActorPlayerData(root) != nullptr;
    const float boss_multiplier = GetPlayerStatFloat(root, "weapon_boss_damage_multiplier", 1.0f);
    for (const StageObjectHandle& handle : listed) {
        SOActor* target = GetActor(handle);
        if (!target) continue;
        const float amount = root_is_player && IsBoss(target) ? damage * boss_multiplier : damage;
        DamageRules::DealAttackDamage(actor, target, hit_direction, damage_type, source, impact_sounds, amount,
                                      stagger);
        // The hit may have removed the target.
        if ((target = GetActor(handle)) != nullptr) DamageRules::ApplyKnockback(actor, target, origin, knockback);
    }
    Release(stage, results);

    int32_t living_units = 0;
    for (const StageObjectHandle& handle : listed) {
        const SOActor* target = GetActor(handle);
        if (target && SOActor::GetActorKind(target) == ACTOR_KIND_UNIT && target->attributes.hit_points > 0.0f) {
            living_units++;
        }
    }
    const int32_t killed = units - living_units;
    if (killed <= 0 || !item || !item->item_type) return;
    GloomkinModuleAchievements* achievements = GloomkinGame::Instance().achievements;
    if (!achievements) return;
    if (item->item_type->slot == ITEM_SLOT_HEAD) {
        achievements->OnSkullMultiKill(killed);
    } else if (item->item_type->slot == ITEM_SLOT_WEAPON && is_primary) {
        achievements->OnWeaponMultiKill(killed);
    }
}

// ---- Item-info figures. ----

namespace {

// The player's actor type, else the owner's.
const ActorType* InfoActorType(const GXItem* item) {
    if (const ActorType* type = GloomkinGame::Instance().resources.actor_type_player) return type;
    const SOActor* owner = item ? item->GetOwner() : nullptr;
    return owner ? owner->GetActorType() : nullptr;
}

// The summed lengths of the animations; an id the type lacks adds nothing.
float TotalLength(const Array<String>& ids, const ActorType* type) {
    float total = 0.0f;
    for (const String& id : ids) {
        const ActorAnimation* animation = type ? type->FindAnimation(id.c_str()) : nullptr;
        if (animation) total += animation->length;
    }
    return total;
}

}  // namespace

float GXItemFunction::GetDamagePerSecond() const {
    const float length = TotalLength(animation_ids, InfoActorType(item));
    if (animation_ids.Count() == 0 || !(length > 0.0f)) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < animation_ids.Count(); i++) sum += GetDamage(i);
    return sum / length;
}

float GXItemFunction::GetAttacksPerSecond() const {
    const float length = TotalLength(animation_ids, InfoActorType(item));
    if (animation_ids.Count() == 0 || !(length > 0.0f)) return 0.0f;
    return static_cast<float>(animation_ids.Count()) / length;
}

float GXItemFunction::GetAverageKnockback() const {
    if (animation_ids.Count() == 0) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < animation_ids.Count(); i++) sum += GetKnockback(i);
    return sum / static_cast<float>(animation_ids.Count());
}

float GXItemFunction::GetAverageStaggerMul() const {
    if (animation_ids.Count() == 0) return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < animation_ids.Count(); i++) sum += GetStaggerMul(i);
    return sum / static_cast<float>(animation_ids.Count());
}

void GXItemFunction::CollectDamages(Array<float>* out) const {
    if (!out) return;
    const float primary = GetPrimaryDamage();
    if (primary > 0.0f) out->Add(primary);
    for (int i = 0; i < animation_ids.Count(); i++) {
        const float damage = GetDamage(i);
        if (damage > 0.0f) out->Add(damage);
    }
}

const ActorAnimation* GXItemFunction::GetResolvedAnimation(int32_t index) const {
    return EntryOr<const ActorAnimation*>(resolved_animations, index, nullptr);
}
