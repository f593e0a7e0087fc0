// Status effects: timed conditions on an actor (poisoned, invulnerable, dealing or receiving
// double or half damage, stunned, slowed, sped up, dashing, fleeing). The kinds are fixed in
// code; their presentation and who they affect come from "status-effects.xml", and
// "status-effect-object-mapping.xml" swaps the prop actor per victim type. Each actor's AI
// state owns one StatusEffectList.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"

class ActorType;
class SOActor;
struct DamageInfo;
struct ParticleEffect;
struct dr_bitmap_t;
struct dr_sound_t;

// Status-effect kinds.
enum StatusEffectKind : int32_t {
    STATUS_EFFECT_NONE = 0,
    STATUS_EFFECT_POISONED = 1,
    STATUS_EFFECT_INVULNERABILITY = 2,
    STATUS_EFFECT_INFLICT_DOUBLE_DAMAGE = 3,
    STATUS_EFFECT_INFLICT_HALF_DAMAGE = 4,  // no id; reached through its battle capability
    STATUS_EFFECT_RECEIVE_DOUBLE_DAMAGE = 5,
    STATUS_EFFECT_RECEIVE_HALF_DAMAGE = 6,
    STATUS_EFFECT_PREVENT_ACTION = 7,
    STATUS_EFFECT_SLOW = 8,
    STATUS_EFFECT_SPEED = 9,
    STATUS_EFFECT_DASH = 10,
    STATUS_EFFECT_FLEE = 11,
};

// One kind's presentation and rules, a node of "status-effects.xml".
struct StatusEffectType {
    int32_t type = STATUS_EFFECT_NONE;
    String name = "ERROR_TYPE";
    int32_t resistable_type = 0;  // damage type whose immunity refuses the effect
    dr_bitmap_t* icon = nullptr;
    dr_bitmap_t* overhead_icon = nullptr;
    ParticleEffect* fx = nullptr;
    float fx_interval = 0.2f;  // seconds
    ActorType* object = nullptr;
    float object_scale = 0.0f;
    int32_t require_capability = 0;
    dr_sound_t* start_sound = nullptr;

    // Reads both files into the global tables (appending).
    static void LoadStatusEffects();
    // Empties both tables.
    static void ClearStatusEffects();
    // The kind of an id; 0 for null or any other text.
    static int32_t GetTypeId(const char* id);
    // The first record of the id's kind; an unknown id logs "no status effect type found for id
    // %s" and gives the first record of kind 0; null for a null id or when none exists.
    static StatusEffectType* GetStatusEffectType(const char* id);
    static StatusEffectType* FindByType(int32_t kind);
    static int GetTypeCount();
    static StatusEffectType* GetTypeAt(int index);
    // The prop type to spawn on a victim of that type: the mapping's "to" for the object, else
    // the object itself.
    static ActorType* MapObjectType(ActorType* object, const ActorType* victim_type);
};

// One active effect.
struct StatusEffect {
    StatusEffectType* effect_type = nullptr;
    float remaining = 0.0f;  // seconds; the effect ends when it reaches 0
    float elapsed = 0.0f;
    StageObjectHandle source;
    float value = 0.0f;           // damage per second for POISONED, factor for SLOW and SPEED
    float tick_remaining = 0.0f;  // remaining at the last poison payment
    StageObjectHandle object;     // the prop actor shown on the victim
};

class StatusEffectList {
public:
    StatusEffectList() = default;
    ~StatusEffectList();
    StatusEffectList(const StatusEffectList&) = delete;
    StatusEffectList& operator=(const StatusEffectList&) = delete;

    // Applies the effect of the id to the target, or refreshes the running one of its kind.
    void Apply(SOActor* target, const char* id, SOActor* source, float duration, float value);
    // A new effect of the type: its sound, its prop, a stun for PREVENT_ACTION.
    void Add(SOActor* target, StatusEffectType* type, SOActor* source, float duration, float value);
    // Ticks every effect, newest first; deletes the ones that ended in an earlier update.
    void Update(SOActor* target, float dt);
    // Ends every effect of the kind now (the next update deletes them).
    void Remove(SOActor* target, int32_t kind);
    // Kills every prop, ends a stun and deletes every effect.
    void Clear(SOActor* target);
    bool Has(int32_t kind) const;
    // The newest such effect's elapsed seconds, or -1.
    float GetElapsed(int32_t kind) const;
    // Multiplies the factor by the value of every SLOW and SPEED effect.
    void ApplySpeedFactor(float* factor) const;
    // The dealer's outgoing and the target's incoming damage factors on the record's amount.
    void ApplyOutgoingDamageFactor(DamageInfo* damage) const;
    void ApplyIncomingDamageFactor(DamageInfo* damage) const;
    // Appends every effect's icon, newest first.
    void GetIcons(Array<dr_bitmap_t*>* out) const;
    // The overhead icons of a player above its head.
    void DrawOverheadIcons(SOActor* actor) const;

    int Count() const { return effects.Count(); }
    StatusEffect* GetAt(int index) const { return index >= 0 && index < effects.Count() ? effects[index] : nullptr; }
    // The newest effect of the kind, or null.
    StatusEffect* FindNewest(int32_t kind) const;

    Array<StatusEffect*> effects;  // owned, in order of application
};

// The stun of PREVENT_ACTION: on pauses the actor's animations and zeroes its movement speeds;
// off resumes them.
void SetActorStunned(SOActor* actor, bool on);
