#include "framework/ai/damager_thing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/random_generator.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_combat.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/status_effects.h"
#include "framework/ai/ai_state.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/services/damage_types.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/stage.h"

namespace {

const float kPi = 3.14159265358979f;

// The damage-type id of NECROTIC in the framework's damage-type list.
const int32_t kNecroticDamageType = 4;
// Fitting never takes a size below this, and leaves sizes up to it alone.
const float kFittedSizeStep = 30.0f;
// The diagonal probes' offset along each axis, per unit of size.
const float kDiagonalProbe = 1.1412135f;

Array<DamagerThingType*>& Types() {
    static Array<DamagerThingType*> types;
    return types;
}

Array<DamagerThing*>& Things() {
    static Array<DamagerThing*> things = [] {
        Array<DamagerThing*> list;
        list.shrink = true;  // removals halve the storage once it is four times the count
        return list;
    }();
    return things;
}

// Set while the list's update walks it: removals are then only marks, so the walk's indices
// and the thing being updated stay valid whatever the damage sets off.
bool g_updating = false;

void Log(const char* format, const char* a, const char* b = "") {
    if (dr && dr->DR_Log) dr->DR_Log(1, format, a, b);
}

float Uniform() { return static_cast<float>(rand()) / 2147483647.0f; }

float Clamp01(float value) { return value > 1.0f ? 1.0f : (value > 0.0f ? value : 0.0f); }

// The positive number of a text, or false (empty, trailing text, not finite, 0 or less).
bool ParsePositive(const char* text, float* out) {
    char* end = nullptr;
    const float value = strtof(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || value <= 0.0f) return false;
    *out = value;
    return true;
}

bool ParseNumber(const char* text, float* out) {
    char* end = nullptr;
    const float value = strtof(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

void ReadType(const DMNode* node, DamagerThingType* type) {
    const char* name = node->GetId();
    const char* value = nullptr;
    if ((value = node->GetValue("bm")) && *value && dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap) {
        type->bitmap = dr->graphics->DR_Graphics_LoadBitmap(value, 4);
    }
    if ((value = node->GetValue("fx")) && *value) type->effect = ParticleEffects().GetEffect(value);
    if ((value = node->GetValue("birth_sound")) && *value && dr && dr->audio && dr->audio->DR_Audio_GetSound) {
        type->birth_sound = dr->audio->DR_Audio_GetSound(value);
    }
    if ((value = node->GetValue("damage_type"))) {
        const int id = FindDamageType(value);
        if (id < 0) Log("Damager thing type '%s': unknown damage type '%s', UNSPECIFIED used.", name, value);
        type->damage_type = id < 0 ? 0 : id;
    }
    if ((value = node->GetValue("shape"))) {
        if (strcmp(value, "BOX") != 0 && strcmp(value, "CIRCLE") != 0) {
            Log("Damager thing type '%s': unknown shape '%s', CIRCLE used.", name, value);
        }
        type->shape = strcmp(value, "BOX") == 0 ? DAMAGER_THING_BOX : DAMAGER_THING_CIRCLE;
    }
    if ((value = node->GetValue("fx_interval")) && !ParsePositive(value, &type->effect_interval)) {
        Log("Damager thing type '%s': fx_interval '%s' is not a positive number, 0.15 used.", name, value);
        type->effect_interval = 0.15f;
    }
    if ((value = node->GetValue("status_effect")) && *value) {
        if (StatusEffectType::GetTypeId(value) == 0) {
            Log("Damager thing type '%s': unknown status effect '%s', none given.", name, value);
        } else {
            type->status_effect = String(value);
        }
    }
    if ((value = node->GetValue("float_value")) && !ParseNumber(value, &type->float_value)) {
        Log("Damager thing type '%s': float_value '%s' is not a number, 0 used.", name, value);
        type->float_value = 0.0f;
    }
    if ((value = node->GetValue("remove_on_owner_death"))) {
        type->remove_on_owner_death =
            strcmp(value, "1") == 0 || strcmp(value, "true") == 0 || strcmp(value, "TRUE") == 0;
    }
}


SOActor* ActorOf(const StageObjectHandle& handle) {
    StageObject* object = static_cast<StageObject*>(handle.Get());
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

// The actors of the list but the skipped ones, as handles: the damage may kill actors and set
// off others, so the list is handed back before any damage is dealt.
Array<StageObjectHandle> Victims(ActorResultArray* hits, SOActor* owner, SOActor* skip,
                                 SOActor* also_skip = nullptr) {
    Array<StageObjectHandle> victims;
    for (int i = 0; hits && i < hits->count; i++) {
        SOActor* target = hits->items[i];
        if (!target || target == owner || target == skip || target == also_skip) continue;
        StageObjectHandle handle;
        handle.Set(target);
        victims.Add(handle);
    }
    return victims;
}

// One record per victim still there, through the damage rules.
int DealToAll(Stage* stage, const Array<StageObjectHandle>& victims, SOActor* owner, int32_t damage_type,
              float damage, const DamageInfo* template_record) {
    int count = 0;
    for (const StageObjectHandle& handle : victims) {
        SOActor* target = ActorOf(handle);
        if (!target) continue;
        DamageInfo record;
        record.time = static_cast<int32_t>(stage->GetTimeMilliseconds());
        record.damage_type = damage_type;
        record.amount = damage;
        record.impact_size = 0;
        record.hit_effect_kind = 1;
        record.stagger = 1.0f;
        if (template_record) {
            record.stagger = template_record->stagger;
            record.area_marker = template_record->area_marker;
        }
        record.target.Set(target);
        record.dealer.Set(owner);
        ApplyCombatDamage(&record);
        count++;
    }
    return count;
}

void Release(Stage* stage, ActorResultArray* array) {
    if (array && stage && stage->query_service) stage->query_service->ReleaseActorResultArray(array);
}

}  // namespace

// ---- Types. ----

DamagerThingType* DamagerThingType::Find(const char* name) {
    if (!name) return nullptr;
    for (DamagerThingType* type : Types()) {
        if (strcmp(type->name.c_str(), name) == 0) return type;
    }
    return nullptr;
}

DamagerThingType* DamagerThingType::Register(const char* name) {
    DamagerThingType* type = new DamagerThingType();
    type->name = String(name ? name : "");
    Types().Add(type);
    return type;
}

int DamagerThingType::LoadTypes(const char* file_name) {
    const DMArray* array = DataManager::GetProgramInstance().GetArray(file_name, "a");
    int added = 0;
    for (int i = 0; array && i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        if (!node) continue;
        const char* name = node->GetId();
        if (!name || !*name) {
            Log("%s: a damager thing type without an id is skipped.", file_name);
            continue;
        }
        if (Find(name)) {
            Log("%s: damager thing type '%s' is defined again; the first stays.", file_name, name);
            continue;
        }
        ReadType(node, Register(name));
        added++;
    }
    return added;
}

int DamagerThingType::GetCount() { return Types().Count(); }

DamagerThingType* DamagerThingType::GetAt(int index) {
    return index >= 0 && index < Types().Count() ? Types()[index] : nullptr;
}

void DamagerThingType::ClearAll() {
    for (DamagerThingType* type : Types()) delete type;
    Types().Clear();
}

// ---- One thing. ----

void DamagerThing::Start(SOActor* creator, const DamagerThingType* thing_type, float at_x, float at_y,
                         float thing_size, float dps, float thing_lifetime) {
    *this = DamagerThing();
    type = thing_type;
    SOActor* root = SOActor::GetRootOwner(creator);
    owner.Set(root);
    x = at_x;
    y = at_y;
    size = thing_size;
    lifetime = thing_lifetime;
    damage_per_tick = dps * tick_interval;
    const int32_t owner_kind = root ? SOActor::GetActorKind(root) : 0;
    for (int32_t kind : {ACTOR_KIND_UNIT, ACTOR_KIND_PLAYER, ACTOR_KIND_BREAKABLE, ACTOR_KIND_EXPLOSIVE}) {
        if (kind != owner_kind) affected_kinds.Add(kind);
    }
    angle = Uniform() * kPi;
    if (!thing_type) return;
    shape = thing_type->shape;
    damage_type = thing_type->damage_type;
    bitmap = thing_type->bitmap;
    effect = thing_type->effect;
    effect_interval = thing_type->effect_interval;
    remove_on_owner_death = thing_type->remove_on_owner_death;
    birth_sound = thing_type->birth_sound;
    if (!thing_type->status_effect.IsEmpty()) {
        status_effect = StatusEffectType::GetStatusEffectType(thing_type->status_effect.c_str());
        status_value = thing_type->float_value;
    }
}

DamagerThing* DamagerThing::Make(SOActor* creator, const DamagerThingType* thing_type, float x, float y, float size,
                                 float dps, float lifetime) {
    if (!thing_type) return nullptr;
    SOActor* root = SOActor::GetRootOwner(creator);
    if (thing_type->damage_type == kNecroticDamageType && root && SOActor::GetActorKind(root) == ACTOR_KIND_PLAYER) {
        size += GetPlayerKeyValueFloat(root, "necrotic_puddles_size_increase", 0.0f);
    }
    size = FitDamagerThingSize(creator && creator->stage ? creator->stage : Stage::GetActive(), x, y, size);
    DamagerThing* thing = new DamagerThing();
    thing->Start(creator, thing_type, x, y, size, dps, lifetime);
    return thing;
}

DamagerThing* DamagerThing::MakeByTypeName(SOActor* creator, const char* type_name, float x, float y, float size,
                                           float dps, float lifetime) {
    const DamagerThingType* type = type_name && type_name[0] ? DamagerThingType::Find(type_name) : nullptr;
    if (!type) {
        Log("Unknown damager thing type '%s'.", type_name ? type_name : "");
        return nullptr;
    }
    return Make(creator, type, x, y, size, dps, lifetime);
}

SOActor* DamagerThing::GetOwner() const { return ActorOf(owner); }

float DamagerThing::GetDrawSwell() const {
    // A lifetime of 0 would divide by zero: such a thing has no size to draw.
    return lifetime != 0.0f ? Clamp01(5.0f * std::sin(kPi * age / lifetime)) : 0.0f;
}

float DamagerThing::GetPuffSwell() const { return lifetime > 0.0f ? GetDrawSwell() : Clamp01(4.0f * age); }

void DamagerThing::Update(float dt) {
    SOActor* dealer = GetOwner();
    if (!dealer) {
        dead = true;
        return;
    }
    Stage* stage = dealer->stage;
    tick_timer += dt;
    age += dt;
    if (tick_timer > tick_interval) {
        const vec3_t centre = {x, y, 0.0f};
        if (damage_per_tick > 0.0f) {
            // Area damage makes no one flinch and is marked as coming from an area.
            DamageInfo area_template;
            area_template.stagger = 0.0f;
            area_template.area_marker = 1;
            if (shape == DAMAGER_THING_BOX) {
                DamagerThingManager::DamageActorsInBox(dealer, centre, affected_kinds, damage_type, size,
                                                       damage_per_tick, &area_template);
            } else {
                DamagerThingManager::DamageActorsInCircle(dealer, centre, affected_kinds, damage_type, size,
                                                          damage_per_tick, nullptr, &area_template);
            }
        }
        if (status_effect && stage) {
            const uint32_t solid = ACTOR_FLAG_SOLID;
            ActorResultArray* hits =
                shape == DAMAGER_THING_BOX
                    ? QueryLivingActorsInBox(stage, &size, affected_kinds, &solid, x, y, 0.0f)
                    : QueryLivingActorsInSphere(stage, centre, &size, affected_kinds, &solid);
            if (hits) {
                Command command;
                MakeStatusEffectCommand(&command, dealer, status_effect->name.c_str(), 1.1f * tick_interval,
                                        status_value);
                SendStatusEffectCommandToActors(command, hits->items, hits->count, dealer);
            }
            Release(stage, hits);
        }
        tick_timer = 0.0f;
    }
    effect_timer += dt;
    if (effect_timer > effect_interval) {
        const float r = GetPuffSwell() * size;
        float px = x, py = y;
        if (shape == DAMAGER_THING_BOX) {
            px = x + (Uniform() - 0.5f) * r;
            py = y + (Uniform() - 0.5f) * r;
        } else {
            RandomPointInDisc(x, y, r, &px, &py);
        }
        last_puff[0] = px;
        last_puff[1] = py;
        puff_count++;
        if (effect && stage && stage->particle_system) {
            const float at[3] = {px, py, -1.0f};
            ParticleEffects().SpawnEffectAt(effect, stage->particle_system, at, 0.0f, 0.0f, 0.0f, 0.0f, nullptr,
                                            true);
        }
        effect_timer = 0.0f;
    }
    if (age > lifetime) dead = true;
}

float FitDamagerThingSize(Stage* stage, float x, float y, float size) {
    if (!stage || !std::isfinite(size) || size <= kFittedSizeStep) return size;
    const float k = kDiagonalProbe;
    const float probes[8][2] = {{1, 0}, {k, k}, {0, 1}, {-k, k}, {-1, 0}, {-k, -k}, {0, -1}, {k, -k}};
    for (;;) {
        bool failed = false;
        for (const float* probe : probes) {
            if (stage->IsSpawnPointFree(x + probe[0] * size, y + probe[1] * size, 0.0f)) continue;
            failed = true;
            const float lowered = size - kFittedSizeStep;
            // A size so large that 30 no longer lowers it could never fit: it ends as the smallest.
            if (lowered < kFittedSizeStep || lowered >= size) return kFittedSizeStep;
            size = lowered;
        }
        if (!failed) return size;
    }
}

// ---- The list. ----

void DamagerThingManager::Add(DamagerThing* thing) {
    if (!thing) return;
    Array<DamagerThing*>& things = Things();
    const int before = things.Count();
    things.Add(thing);
    if (things.Count() == before) {  // no room (logged by the list): the thing is dropped
        delete thing;
        return;
    }
    if (thing->birth_sound) AudioManager::Get().PlaySound(thing->birth_sound, 1.0f, 0.0f, 0.9f + 0.2f * Uniform());
}

int DamagerThingManager::GetCount() { return Things().Count(); }

DamagerThing* DamagerThingManager::GetAt(int index) {
    return index >= 0 && index < Things().Count() ? Things()[index] : nullptr;
}

void DamagerThingManager::Update(float dt) {
    if (g_updating) return;  // the walk under way covers this step
    Array<DamagerThing*>& things = Things();
    g_updating = true;
    // Things appended meanwhile lie past the walk; removals meanwhile only mark, so index i
    // still holds the thing just updated.
    for (int i = things.Count() - 1; i >= 0; i--) {
        DamagerThing* thing = things[i];
        if (!thing->dead) thing->Update(dt);
        if (thing->dead) {
            delete thing;
            things.RemoveAt(i);
        }
    }
    // Marks set meanwhile on things the walk had passed (or that were added meanwhile).
    for (int i = things.Count() - 1; i >= 0; i--) {
        if (!things[i]->dead) continue;
        delete things[i];
        things.RemoveAt(i);
    }
    g_updating = false;
}

void DamagerThingManager::RemoveOwnedBy(SOActor* owner) {
    Array<DamagerThing*>& things = Things();
    for (int i = things.Count() - 1; owner && i >= 0; i--) {
        if (things[i]->remove_on_owner_death && things[i]->GetOwner() == owner) RemoveAt(i);
    }
}

void DamagerThingManager::RemoveAt(int index) {
    Array<DamagerThing*>& things = Things();
    if (index < 0 || index >= things.Count()) return;
    if (g_updating) {
        things[index]->dead = true;  // the update's walk takes it out
        return;
    }
    delete things[index];
    things.RemoveAt(index);
}

void DamagerThingManager::Clear() {
    Array<DamagerThing*>& things = Things();
    if (g_updating) {
        for (DamagerThing* thing : things) thing->dead = true;
        return;
    }
    for (DamagerThing* thing : things) delete thing;
    things.Clear();
}

int DamagerThingManager::DamageActorsInCircle(SOActor* owner, const vec3_t& centre, const Array<int32_t>& kinds,
                                              int32_t damage_type, float radius, float damage,
                                              SOActor* also_spared, const DamageInfo* template_record) {
    Stage* stage = owner ? owner->stage : nullptr;
    if (!stage) return 0;
    const uint32_t solid = ACTOR_FLAG_SOLID;
    ActorResultArray* hits = QueryLivingActorsInSphere(stage, centre, &radius, kinds, &solid);
    const Array<StageObjectHandle> victims = Victims(hits, owner, SOActor::GetRootOwner(owner), also_spared);
    Release(stage, hits);
    return DealToAll(stage, victims, owner, damage_type, damage, template_record);
}

int DamagerThingManager::DamageActorsInBox(SOActor* owner, const vec3_t& centre, const Array<int32_t>& kinds,
                                           int32_t damage_type, float size, float damage,
                                           const DamageInfo* template_record) {
    Stage* stage = owner ? owner->stage : nullptr;
    if (!stage) return 0;
    const uint32_t solid = ACTOR_FLAG_SOLID;
    ActorResultArray* hits = QueryLivingActorsInBox(stage, &size, kinds, &solid, centre.x, centre.y, centre.z);
    const Array<StageObjectHandle> victims = Victims(hits, owner, nullptr);
    Release(stage, hits);
    return DealToAll(stage, victims, owner, damage_type, damage, template_record);
}

// ---- The status-effect command. ----

void MakeStatusEffectCommand(Command* command, SOActor* sender, const char* effect_type, float duration, float value) {
    command->InitWithCommandWord(GetCommandWordId("reset_or_add_status_effect"));
    command->parameters->SetKeyValueStageObjectReference("sender", sender);
    command->parameters->SetKeyValueString("effect_type", effect_type ? effect_type : "");
    char text[32];
    snprintf(text, sizeof(text), "%g", duration);
    command->parameters->SetKeyValueFloat("duration", strtof(text, nullptr));
    snprintf(text, sizeof(text), "%g", value);
    command->parameters->SetKeyValueFloat("float_value", strtof(text, nullptr));
}

void SendStatusEffectCommandToActors(const Command& command, SOActor* const* actors, int count, SOActor* skip) {
    for (int i = 0; i < count; i++) {
        SOActor* target = actors[i];
        if (!target || target == skip || !target->stage || !command.command_word) continue;
        target->stage->QueueActorCommand(target, &command);
    }
}
