#include "framework/actors/status_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_queries.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/damage_types.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/gameplay_random.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"

namespace {

const char* const kKindIds[] = {
    nullptr,         "POISONED", "INVULNERABILITY", "INFLICT_DOUBLE_DAMAGE", nullptr, "RECEIVE_DOUBLE_DAMAGE",
    "RECEIVE_HALF_DAMAGE", "PREVENT_ACTION", "SLOW", "SPEED", "DASH", "FLEE",
};

Array<StatusEffectType*>& Types() {
    static Array<StatusEffectType*> types;
    return types;
}

struct ObjectMapping {
    ActorType* victim = nullptr;
    Array<ActorType*> from;
    Array<ActorType*> to;
};

Array<ObjectMapping*>& Mappings() {
    static Array<ObjectMapping*> mappings;
    return mappings;
}

// A poison payment waiting to be dealt once no effect record is in use any more.
struct PoisonPayment {
    StageObjectHandle source;
    int32_t damage_type = 0;
    float amount = 0.0f;
};

void DealPayment(SOActor* target, const PoisonPayment& payment) {
    if (payment.amount <= 0.0f) return;
    SOActor* dealer = GetActor(payment.source);
    DealCombatDamage(dealer ? dealer : target, target, payment.damage_type, payment.amount);
}

PoisonPayment TakePayment(StatusEffect* effect, float now_remaining) {
    PoisonPayment payment;
    payment.source = effect->source;
    payment.damage_type = effect->effect_type->resistable_type;
    payment.amount = effect->value * (effect->tick_remaining - now_remaining);
    effect->tick_remaining = now_remaining;
    return payment;
}

dr_bitmap_t* Bitmap(const char* name) {
    return name && dr && dr->graphics && dr->graphics->DR_Graphics_GetBitmap ? dr->graphics->DR_Graphics_GetBitmap(name)
                                                                              : nullptr;
}

int32_t CountKind(const Array<StatusEffect*>& effects, int32_t kind) {
    int32_t count = 0;
    for (int i = 0; i < effects.Count(); i++) {
        if (effects[i]->effect_type && effects[i]->effect_type->type == kind) count++;
    }
    return count;
}

float DamageFactor(int32_t raising, int32_t halving) {
    return raising < halving ? 0.5f : static_cast<float>(raising - halving + 1);
}

void KillProp(StatusEffect* effect) {
    if (SOActor* prop = GetActor(effect->object)) KillActor(prop->stage, prop);
    effect->object.Set(nullptr);
}

// A new actor of the type at the position, made as the stage makes actors; null when the pool
// is exhausted.
SOActor* CreateActorAt(Stage* stage, ActorType* type, const float* position, float angle) {
    if (!stage || !type) return nullptr;
    StageObjectCreateInfo info;
    info.type = SO_TYPE_ACTOR;
    std::memcpy(info.position, position, sizeof(float) * 3);
    SOActor* actor = static_cast<SOActor*>(stage->CreateStageObject(info));
    if (!actor) return nullptr;
    actor->SetActorType(type, ACTOR_FLAG_ALIVE);
    stage->FinishStageObjectCreation(actor, true);
    stage->SetStageObjectAngle(actor, angle);
    return actor;
}

bool IsPlayer(SOActor* actor) { return ActorCombat::GetActorKind(actor) == COMBAT_KIND_PLAYER; }

}  // namespace

// ---- Types. ----

int32_t StatusEffectType::GetTypeId(const char* id) {
    for (int32_t kind = 1; id && kind <= STATUS_EFFECT_FLEE; kind++) {
        if (kKindIds[kind] && strcmp(kKindIds[kind], id) == 0) return kind;
    }
    return 0;
}

void StatusEffectType::LoadStatusEffects() {
    DataManager& data = DataManager::GetProgramInstance();
    if (const DMArray* array = data.GetArray("status-effects.xml", "a")) {
        for (int i = 0; i < array->GetNodeCount(); i++) {
            const DMNode* node = array->GetNodeAt(i);
            if (!node) continue;
            StatusEffectType* type = new StatusEffectType();
            const char* id = node->GetId();
            type->type = GetTypeId(id);
            if (id) type->name = id;
            if (const char* text = node->GetValue("resistable_type")) {
                type->resistable_type = std::max(0, FindDamageType(text));
            }
            type->icon = Bitmap(node->GetValue("icon"));
            type->overhead_icon = Bitmap(node->GetValue("overhead_icon"));
            if (const char* fx = node->GetValue("fx")) {
                type->fx = ParticleEffects().GetEffect(fx);
                if (const char* interval = node->GetValue("fx_interval")) type->fx_interval = strtof(interval, nullptr);
            }
            if (const char* object = node->GetValue("object")) type->object = ActorType::GetActorType(object);
            if (const char* scale = node->GetValue("object_scale")) type->object_scale = strtof(scale, nullptr);
            type->require_capability = ActorCombat::GetBattleCapability(node->GetValue("require_capability"));
            if (const char* sound = node->GetValue("start_sound")) {
                if (dr && dr->audio && dr->audio->DR_Audio_GetSound) type->start_sound = dr->audio->DR_Audio_GetSound(sound);
            }
            Types().Add(type);
        }
    }
    DMDatabase* mapping = data.GetDatabase("status-effect-object-mapping.xml");
    for (int a = 0; mapping && a < mapping->GetArrayCount(); a++) {
        const DMArray* array = mapping->GetArrayAt(a);
        if (!array) continue;
        ObjectMapping* record = new ObjectMapping();
        const char* victim = array->GetAttribute("type");
        record->victim = victim ? ActorType::GetActorType(victim) : nullptr;
        for (int n = 0; n < array->GetNodeCount(); n++) {
            const DMNode* node = array->GetNodeAt(n);
            const char* from = node ? node->GetValue("from") : nullptr;
            const char* to = node ? node->GetValue("to") : nullptr;
            record->from.Add(from ? ActorType::GetActorType(from) : nullptr);
            record->to.Add(to ? ActorType::GetActorType(to) : nullptr);
        }
        Mappings().Add(record);
    }
}

void StatusEffectType::ClearStatusEffects() {
    for (int i = 0; i < Types().Count(); i++) delete Types()[i];
    Types().Clear();
    for (int i = 0; i < Mappings().Count(); i++) delete Mappings()[i];
    Mappings().Clear();
}

StatusEffectType* StatusEffectType::FindByType(int32_t kind) {
    for (int i = 0; i < Types().Count(); i++) {
        if (Types()[i]->type == kind) return Types()[i];
    }
    return nullptr;
}

StatusEffectType* StatusEffectType::GetStatusEffectType(const char* id) {
    if (!id) return nullptr;
    const int32_t kind = GetTypeId(id);
    if (kind == 0 && dr && dr->DR_Log) dr->DR_Log(1, "no status effect type found for id %s", id);
    return FindByType(kind);
}

int StatusEffectType::GetTypeCount() { return Types().Count(); }

StatusEffectType* StatusEffectType::GetTypeAt(int index) {
    return index >= 0 && index < Types().Count() ? Types()[index] : nullptr;
}

ActorType* StatusEffectType::MapObjectType(ActorType* object, const ActorType* victim_type) {
    for (int m = 0; victim_type && m < Mappings().Count(); m++) {
        const ObjectMapping* mapping = Mappings()[m];
        if (mapping->victim != victim_type) continue;
        for (int p = 0; p < mapping->from.Count(); p++) {
            if (mapping->from[p] == object) return mapping->to[p];
        }
        break;
    }
    return object;
}

// ---- The list. ----

StatusEffectList::~StatusEffectList() {
    for (int i = 0; i < effects.Count(); i++) delete effects[i];
}

StatusEffect* StatusEffectList::FindNewest(int32_t kind) const {
    for (int i = effects.Count() - 1; i >= 0; i--) {
        if (effects[i]->effect_type && effects[i]->effect_type->type == kind) return effects[i];
    }
    return nullptr;
}

void StatusEffectList::Apply(SOActor* target, const char* id, SOActor* source, float duration, float value) {
    StatusEffectType* type = StatusEffectType::GetStatusEffectType(id);
    if (!type || !target) return;
    if (!ActorCombat::HasBattleCapability(target, type->require_capability)) return;
    // Resistance through a damage-type immunity.
    if (const DamageTypeModifier* modifier = ActorCombat::GetDamageTypeModifier(target, type->resistable_type)) {
        if (modifier->damage_factor < 1e-6f) {
            CombatServices& services = GetCombatServices();
            if (modifier->show_immune && services.pop_notification) {
                float rgba[4] = {1, 1, 1, 1};
                GetDamageTypeColor(modifier->damage_type, &rgba[0], &rgba[1], &rgba[2], &rgba[3]);
                const String text = LocalizationManager::GetTextById("IMMUNE");
                services.pop_notification(target, text.c_str(), rgba);
            }
            return;
        }
    }
    CombatAIStateView view;
    CombatServices& services = GetCombatServices();
    if (services.get_ai_state && services.get_ai_state(target, &view) && view.immune_status_effects) {
        for (int i = 0; i < view.immune_status_effects->Count(); i++) {
            if ((*view.immune_status_effects)[i] == type) return;
        }
    }
    // Duration scaling by the player's modifiers.
    const int32_t kind = type->type;
    if (IsPlayer(target)) {
        if (kind == 1 || kind == 4 || kind == 5 || kind == 7 || kind == 8 || kind == 11) {
            duration *= GetPlayerKeyValueFloat(target, "debuff_duration_mul", 1.0f);
        } else if (kind == 3) {
            duration *= GetPlayerKeyValueFloat(target, "inspired_duration_mul", 1.0f);
        }
    } else if (source && IsPlayer(source)) {
        const String key = String::Format("status_effect_duration_mul_%s", id);
        duration *= 1.0f + GetPlayerKeyValueFloat(source, key.c_str(), 0.0f);
    }
    // Refresh a running effect of the kind. The accrued poison is worked out first and dealt
    // after the record's own changes: the payment may kill the target, and its death ends every
    // effect, freeing this record.
    if (StatusEffect* running = FindNewest(kind)) {
        PoisonPayment payment;
        if (kind == STATUS_EFFECT_POISONED) payment = TakePayment(running, running->remaining);
        if (target->state != ACTOR_STATE_DYING) {
            running->value = std::max(running->value, value);
            running->remaining = std::max(running->remaining, duration);
        }
        DealPayment(target, payment);
        return;
    }
    Add(target, type, source, duration, value);
}

void StatusEffectList::Add(SOActor* target, StatusEffectType* type, SOActor* source, float duration, float value) {
    if (!type) return;
    if (type->start_sound) {
        const float r = static_cast<float>(rand()) / static_cast<float>(RAND_MAX);
        AudioManager::Get().PlaySound(type->start_sound, 1.0f, 0.0f, 0.95f + 0.1f * r);
    }
    StatusEffect* effect = new StatusEffect();
    effect->effect_type = type;
    effect->remaining = duration;
    effect->elapsed = 0.0f;
    effect->source.Set(source);
    effect->value = value;
    effect->tick_remaining = duration;
    if (type->object && target && target->stage) {
        ActorType* object_type = StatusEffectType::MapObjectType(type->object, target->GetActorType());
        const float angle = static_cast<float>(GameplayRand() / (RAND_MAX + 1.0) * 2.0 * M_PI);
        if (SOActor* prop = CreateActorAt(target->stage, object_type, target->transform.stage_position, angle)) {
            // The model's height above the actor (z grows downward, so the top has the lower z).
            const float height = std::max(0.0f, target->transform.stage_position[2] - target->visual_bounds.min[2]);
            target->stage->SetStageObjectScale(prop, height * type->object_scale);
            effect->object.Set(prop);
        }
    }
    effects.Add(effect);
    if (type->type == STATUS_EFFECT_PREVENT_ACTION) SetActorStunned(target, true);
    CombatServices& services = GetCombatServices();
    if (services.on_status_effect_added) services.on_status_effect_added(target, type);
}

void StatusEffectList::Update(SOActor* target, float dt) {
    // Payments are collected during the walk and dealt after it: a payment that kills ends
    // every effect of the target, which would free the records being walked.
    Array<PoisonPayment> payments;
    for (int i = effects.Count() - 1; i >= 0; i--) {
        StatusEffect* effect = effects[i];
        if (effect->remaining <= 0.0f) {
            effects.RemoveAt(i);
            delete effect;
            continue;
        }
        effect->elapsed += dt;
        effect->remaining -= dt;
        const bool poison = effect->effect_type && effect->effect_type->type == STATUS_EFFECT_POISONED;
        if (effect->remaining <= 0.0f) {
            effect->remaining = 0.0f;
            KillProp(effect);
            if (effect->effect_type && effect->effect_type->type == STATUS_EFFECT_PREVENT_ACTION) {
                SetActorStunned(target, false);
            }
            if (poison) payments.Add(TakePayment(effect, 0.0f));
        } else if (poison && effect->remaining < effect->tick_remaining - 0.7f) {
            payments.Add(TakePayment(effect, effect->remaining));
        }
    }
    // The particle pass, unless the target is a player hardly visible.
    CombatServices& services = GetCombatServices();
    bool show = target != nullptr;
    if (show && IsPlayer(target) && services.player_visibility) show = services.player_visibility(target) >= 0.5f;
    for (int i = 0; show && i < effects.Count(); i++) {
        const StatusEffectType* type = effects[i]->effect_type;
        if (type && type->fx && target->HasIntervalElapsed(type->fx_interval) && services.spawn_effect) {
            services.spawn_effect(type->fx, target);
        }
    }
    for (int i = 0; i < payments.Count(); i++) DealPayment(target, payments[i]);
}

void StatusEffectList::Remove(SOActor* target, int32_t kind) {
    for (int i = 0; i < effects.Count(); i++) {
        StatusEffect* effect = effects[i];
        if (!effect->effect_type || effect->effect_type->type != kind || effect->remaining <= 0.0f) continue;
        KillProp(effect);
        if (kind == STATUS_EFFECT_PREVENT_ACTION) SetActorStunned(target, false);
        effect->remaining = 0.0f;
    }
}

void StatusEffectList::Clear(SOActor* target) {
    bool stunned = false;
    // Taken out first: the kills and the stun's end may reach code that reads this list.
    Array<StatusEffect*> ended;
    ended.Swap(effects);
    for (int i = 0; i < ended.Count(); i++) {
        KillProp(ended[i]);
        if (ended[i]->effect_type && ended[i]->effect_type->type == STATUS_EFFECT_PREVENT_ACTION) stunned = true;
    }
    if (stunned) SetActorStunned(target, false);
    for (int i = 0; i < ended.Count(); i++) delete ended[i];
}

bool StatusEffectList::Has(int32_t kind) const { return FindNewest(kind) != nullptr; }

float StatusEffectList::GetElapsed(int32_t kind) const {
    const StatusEffect* effect = FindNewest(kind);
    return effect ? effect->elapsed : -1.0f;
}

void StatusEffectList::ApplySpeedFactor(float* factor) const {
    for (int i = 0; factor && i < effects.Count(); i++) {
        const int32_t kind = effects[i]->effect_type ? effects[i]->effect_type->type : 0;
        if (kind == STATUS_EFFECT_SLOW || kind == STATUS_EFFECT_SPEED) *factor *= effects[i]->value;
    }
}

void StatusEffectList::ApplyOutgoingDamageFactor(DamageInfo* damage) const {
    if (!damage) return;
    damage->amount *= DamageFactor(CountKind(effects, STATUS_EFFECT_INFLICT_DOUBLE_DAMAGE),
                                   CountKind(effects, STATUS_EFFECT_INFLICT_HALF_DAMAGE));
}

void StatusEffectList::ApplyIncomingDamageFactor(DamageInfo* damage) const {
    if (!damage) return;
    if (CountKind(effects, STATUS_EFFECT_INVULNERABILITY) > 0) {
        damage->amount = 0.0f;
        return;
    }
    damage->amount *= DamageFactor(CountKind(effects, STATUS_EFFECT_RECEIVE_DOUBLE_DAMAGE),
                                   CountKind(effects, STATUS_EFFECT_RECEIVE_HALF_DAMAGE));
}

void StatusEffectList::GetIcons(Array<dr_bitmap_t*>* out) const {
    for (int i = effects.Count() - 1; out && i >= 0; i--) {
        if (effects[i]->effect_type) out->Add(effects[i]->effect_type->icon);
    }
}

void StatusEffectList::DrawOverheadIcons(SOActor* actor) const {
    if (!actor || !actor->stage || !IsPlayer(actor) || !dr || !dr->graphics) return;
    Array<const StatusEffect*> shown;
    for (int i = effects.Count() - 1; i >= 0; i--) {
        if (effects[i]->effect_type && effects[i]->effect_type->overhead_icon) shown.Add(effects[i]);
    }
    const int n = shown.Count();
    if (n == 0) return;
    CombatServices& services = GetCombatServices();
    const float alpha = services.player_visibility ? services.player_visibility(actor) : 1.0f;
    if (dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
    const float* p = actor->transform.stage_position;
    const vec3_t head{p[0], p[1], p[2] - (2.0f * actor->height + 30.0f)};
    const vec3_t screen = actor->stage->ProjectStagePointToScreen(head);
    ScreenManager& screens = ScreenManager::Instance();
    const float s = screens.ui_scale;
    for (int i = 0; i < n; i++) {
        const float x = screen.x + screens.offset_x + s * 50.0f * (static_cast<float>(i) - (n - 1) / 2.0f);
        const float y = screen.y + screens.offset_y;
        const float angle = 0.0f;
        const float scale = s * std::min(std::max(3.0f * shown[i]->elapsed, 0.0f), 1.0f) * 0.7f;
        if (dr->graphics->DR_Graphics_DrawBitmapRS) {
            dr->graphics->DR_Graphics_DrawBitmapRS(shown[i]->effect_type->overhead_icon, &x, &y, &angle, &scale);
        }
    }
    const float one = 1.0f;
    if (dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&one);
}

void SetActorStunned(SOActor* actor, bool on) {
    if (!actor) return;
    CombatServices& services = GetCombatServices();
    if (services.set_ground_warnings_paused) services.set_ground_warnings_paused(actor, on);
    if (on) {
        actor->stunned = true;
        for (int i = 0; i < actor->animation_tracks.Count(); i++) {
            ActorAnimationTrack& track = actor->animation_tracks[i];
            if (track.animation && track.IsPlaying() && strcmp(track.animation->id.c_str(), "damaged") == 0) track.Stop(0.0f);
        }
        actor->move_speed = 0.0f;
        actor->move_speed_target = 0.0f;
        if (actor->tags.ContainsTag("BOSS") || actor->tags.ContainsTag("REVENGE_TARGET")) {
            ParticleEffect* frozen = ParticleEffects().GetEffect("effects/boss-frozen.xml");
            if (services.spawn_effect) services.spawn_effect(frozen, actor);
        }
    } else {
        actor->stunned = false;
    }
    // The other tracks pause or resume; a movement override that can hardly fade is ended.
    Array<uint32_t> to_end;
    for (int i = 0; i < actor->animation_tracks.Count(); i++) {
        ActorAnimationTrack& track = actor->animation_tracks[i];
        if (!track.animation || !track.IsPlaying() || (strcmp(track.animation->id.c_str(), "damaged") == 0)) continue;
        track.paused = on;
        if (track.fade_out_duration < 0.1f && strcmp(track.animation->category.c_str(), "MOVEMENT_OVERRIDE") == 0) {
            to_end.Add(track.serial);
        }
    }
    for (int i = 0; i < to_end.Count(); i++) {
        if (services.deactivate_ground_warnings) services.deactivate_ground_warnings(actor);
        const int index = actor->FindAnimationTrackIndex(to_end[i]);
        if (index >= 0) actor->EndAndRemoveAnimationTrack(index);
    }
}
