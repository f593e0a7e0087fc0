// The physics material registry, the reading of "physics-materials.xml" and the reactions.
#include "framework/physics/physics_materials.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "framework/physics/physics_actor.h"
#include "framework/services/framework_services.h"
#include "framework/services/particle_effect_service.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/actor_attributes.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_effects.h"

namespace {

// Ground tiles name their material; they find it here, from before any tile is read.
[[maybe_unused]] const bool kGroundTileLookupRegistered =
    (SetGroundTilePhysicsMaterialLookup(PhysicsMaterial::GetPhysicsMaterial), true);

// Attribute records name their material too, and write its name back.
[[maybe_unused]] const bool kAttributeLookupRegistered =
    (GetActorAttributeServices().find_physics_material = PhysicsMaterial::GetPhysicsMaterial,
     GetActorAttributeServices().physics_material_name = [](const PhysicsMaterial* material) {
         return material->name.c_str();
     },
     true);

// Sound kind and distance mode of reactions and footsteps, and the kind of death sounds.
const int32_t kReactionSoundKind = 2;
const int32_t kReactionDistanceMode = 2;
const int32_t kDeathSoundKind = 5;

Array<PhysicsMaterial*>& Registry() {
    static Array<PhysicsMaterial*> registry;
    return registry;
}

PhysicsMaterial*& DefaultFoot() {
    static PhysicsMaterial* material = nullptr;
    return material;
}

float ReadFloat(const DMArray* array, const char* key, float default_value) {
    const char* text = array->GetAttribute(key);
    return text ? static_cast<float>(atof(text)) : default_value;
}

dr_sound_t* LoadSound(const char* sound_name) {
    if (!sound_name || !sound_name[0] || !dr || !dr->audio || !dr->audio->DR_Audio_LoadSound) return nullptr;
    return dr->audio->DR_Audio_LoadSound(sound_name);
}

void ReleaseSounds(Array<dr_sound_t*>* sounds) {
    for (dr_sound_t* sound : *sounds) {
        if (sound && dr && dr->audio && dr->audio->DR_Audio_ReleaseSound) dr->audio->DR_Audio_ReleaseSound(sound);
    }
    sounds->Clear();
}

ParticleEffect* EffectNamed(const char* effect_name) {
    return effect_name && effect_name[0] ? ParticleEffects().GetEffect(effect_name) : nullptr;
}

template <typename T>
T* PickRandom(const Array<T*>& items) {
    return items.Count() > 0 ? items[rand() % items.Count()] : nullptr;
}

Stage* StageOf(const PhysicsActor* actor) { return actor && actor->stage ? actor->stage : Stage::GetActive(); }

float Length(const vec3_t& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

vec3_t Cross(const vec3_t& a, const vec3_t& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Row-major 4 x 4: a point with the translation, a vector without.
void TransformPoint(const float* m, const vec3_t& p, float* out) {
    for (int r = 0; r < 3; r++) out[r] = m[r * 4] * p.x + m[r * 4 + 1] * p.y + m[r * 4 + 2] * p.z + m[r * 4 + 3];
}
void TransformVector(const float* m, const vec3_t& v, float* out) {
    for (int r = 0; r < 3; r++) out[r] = m[r * 4] * v.x + m[r * 4 + 1] * v.y + m[r * 4 + 2] * v.z;
}

bool LeaveActorDecals() {
    FrameworkServices& framework = FrameworkServices::Instance();
    return !framework.GetSettingHandle(SETTING_leave_actor_decals) ||
           framework.GetSettingBoolean(SETTING_leave_actor_decals);
}

void SpawnAt(ParticleEffect* effect, Stage* stage, const vec3_t& position, float angle, PhysicsActor* owner) {
    if (!effect || !stage) return;
    const float at[3] = {position.x, position.y, position.z};
    ParticleEffects().SpawnEffectAt(effect, stage->particle_system, at, 0.0f, 0.0f, angle, 0.0f, owner, true);
}

}  // namespace

PhysicsMaterialReaction::~PhysicsMaterialReaction() { ReleaseSounds(&sounds); }

PhysicsMaterial::PhysicsMaterial(const char* material_name) {
    name.Assign(material_name ? material_name : "");
    sounds_on_death.shrink = true;
}

PhysicsMaterial::~PhysicsMaterial() {
    ReleaseDeathSounds();
    DeleteReactions();
}

void PhysicsMaterial::ReleaseDeathSounds() { ReleaseSounds(&sounds_on_death); }

void PhysicsMaterial::DeleteReactions() {
    for (PhysicsMaterialReaction* reaction : reactions) delete reaction;
    reactions.Clear();
}

int PhysicsMaterial::GetCount() { return Registry().Count(); }

PhysicsMaterial* PhysicsMaterial::GetAt(int index) {
    return index >= 0 && index < Registry().Count() ? Registry()[index] : nullptr;
}

PhysicsMaterial* PhysicsMaterial::GetDefaultFootMaterial() { return DefaultFoot(); }

PhysicsMaterial* PhysicsMaterial::GetPhysicsMaterial(const char* material_name) {
    if (!material_name) return nullptr;
    for (PhysicsMaterial* material : Registry()) {
        if (strcmp(material->name.c_str(), material_name) == 0) return material;
    }
    return nullptr;
}

void PhysicsMaterial::FreeAll() {
    for (PhysicsMaterial* material : Registry()) delete material;
    Registry().Reset();
    DefaultFoot() = nullptr;
}

void PhysicsMaterial::LoadAll() {
    LoadFromDatabase(DataManager::GetProgramInstance().GetDatabase(kDatabaseName));
    SERVICE_DEBUG("%d physics materials loaded.", GetCount());
}

void PhysicsMaterial::ReloadIfModified() {
    DMDatabase* database = DataManager::GetProgramInstance().GetDatabase(kDatabaseName);
    if (!database || !database->IsFileModified()) return;
    database->Reload();
    LoadFromDatabase(database);
}

void PhysicsMaterial::LoadFromDatabase(const DMDatabase* database) {
    if (!database) return;
    const int count = database->GetArrayCount();
    // Every id is registered before any array is read, so a reaction may name a material
    // that comes later in the file.
    for (int i = 0; i < count && !FrameworkServices::IsQuitRequested(); i++) {
        const DMArray* array = database->GetArrayAt(i);
        const char* id = array ? array->GetId() : nullptr;
        if (!id || !id[0]) {
            SERVICE_POPUP(1, "Array #%d is missing id in %s.", i, database->GetFileName());
            continue;
        }
        if (!GetPhysicsMaterial(id)) Registry().Add(new PhysicsMaterial(id));
    }
    // Each array goes into the material of its own id: skipped arrays, and ids removed or
    // reordered since the last load, would shift the entries' indices against the arrays'.
    for (int i = 0; i < count && !FrameworkServices::IsQuitRequested(); i++) {
        const DMArray* array = database->GetArrayAt(i);
        const char* id = array ? array->GetId() : nullptr;
        if (!id || !id[0]) continue;
        if (PhysicsMaterial* material = GetPhysicsMaterial(id)) material->ParseFrom(array);
    }
    DefaultFoot() = GetPhysicsMaterial(kFootDefaultName);
}

void PhysicsMaterial::ParseFrom(const DMArray* array) {
    // 1.
    tags.Clear();
    if (const char* text = array->GetAttribute("tags")) tags.AddTags(text);
    friction = ReadFloat(array, "friction", 0.5f);
    restitution_coefficient = ReadFloat(array, "restitution_coefficient", 0.5f);
    density = ReadFloat(array, "density", 0.5f);
    dampening_factor = ReadFloat(array, "dampening_factor", 0.0f);
    effect_on_death = EffectNamed(array->GetAttribute("effect_on_death"));
    // 2.
    ReleaseDeathSounds();
    char key[32];
    for (int n = 0; n < kMaxDeathSounds; n++) {
        snprintf(key, sizeof key, "sound_on_death_%d", n);
        if (dr_sound_t* sound = LoadSound(array->GetAttribute(key))) sounds_on_death.Add(sound);
    }
    // 3.
    DeleteReactions();
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DMNode* node = array->GetNodeAt(i);
        const char* other_name = node ? node->GetId() : nullptr;
        PhysicsMaterial* other = nullptr;
        if (!other_name || strcmp(other_name, "*") != 0) {
            other = GetPhysicsMaterial(other_name);
            if (!other) {
                SERVICE_POPUP(1, "Unknown material id '%s' reaction in material '%s'. Not loading.",
                              other_name ? other_name : "", name.c_str());
                continue;
            }
        }
        PhysicsMaterialReaction* reaction = new PhysicsMaterialReaction();
        reaction->other_material = other;
        const char* threshold = node->GetValue("velocity_threshold");
        reaction->velocity_threshold = threshold ? static_cast<float>(atof(threshold)) : 50.0f;
        reaction->hit_effect = EffectNamed(node->GetValue("hit_effect"));
        reaction->sounds.shrink = true;
        for (int n = 0; n < PhysicsMaterialReaction::kMaxEntries; n++) {
            snprintf(key, sizeof key, "decal_%d", n);
            if (DecalType* decal = DecalType::Find(node->GetValue(key))) reaction->decals.Add(decal);
            snprintf(key, sizeof key, "sound_%d", n);
            if (dr_sound_t* sound = LoadSound(node->GetValue(key))) reaction->sounds.Add(sound);
        }
        reactions.Add(reaction);
    }
}

const PhysicsMaterialReaction* PhysicsMaterial::FindReaction(const PhysicsMaterial* other, float speed) const {
    for (const PhysicsMaterialReaction* reaction : reactions) {
        if ((!reaction->other_material || reaction->other_material == other) && reaction->velocity_threshold <= speed) {
            return reaction;
        }
    }
    return nullptr;
}

void PhysicsMaterial::OnActorContact(PhysicsMaterial* material, PhysicsActor* hit, PhysicsActor* mover,
                                     const vec3_t& velocity, const vec3_t& point, const vec3_t& normal) {
    if (!material || !hit || !mover) return;
    const PhysicsMaterialReaction* reaction =
        material->FindReaction(mover->attributes.physics_material, Length(velocity));
    if (!reaction) return;
    // 1.
    Stage* stage = StageOf(hit);
    if (reaction->decals.Count() > 0 && hit->HasActorFlag(ACTOR_FLAG_STATIC) && LeaveActorDecals() && stage) {
        DecalType* type = PickRandom(reaction->decals);
        const float k = 0.57735026f;
        const bool on_diagonal = normal.x == k && normal.y == k && normal.z == k;
        const vec3_t tangent = Cross(normal, on_diagonal ? vec3_t{1.0f, 0.0f, 0.0f} : vec3_t{k, k, k});
        float local_point[3], local_normal[3], local_tangent[3];
        const float* inverse = hit->transform.GetInverseWorldMatrix();
        TransformPoint(inverse, point, local_point);
        TransformVector(inverse, normal, local_normal);
        TransformVector(inverse, tangent, local_tangent);
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float scale = hit->transform.GetStageScale();
        // The stage's actor decal marks itself as a run-time object.
        StageEffects& effects = GetStageEffects();
        if (effects.create_actor_decal) {
            effects.create_actor_decal(stage, type, local_point, local_normal, local_tangent, white, false,
                                       AsSOActor(hit), scale != 0.0f ? 1.0f / scale : 1.0f, 1);
        }
    }
    // 2. The same lookup finds the same, first matching reaction.
    PlayReaction(material, mover->attributes.physics_material, velocity, point, normal, mover);
}

void PhysicsMaterial::PlayReaction(PhysicsMaterial* material, const PhysicsMaterial* other, const vec3_t& velocity,
                                   const vec3_t& point, const vec3_t& normal, PhysicsActor* actor) {
    if (!material) return;
    const float speed = Length(velocity);
    const PhysicsMaterialReaction* reaction = material->FindReaction(other, speed);
    Stage* stage = StageOf(actor);
    if (!reaction || !stage) return;
    if (dr_sound_t* sound = PickRandom(reaction->sounds)) {
        stage->PlaySoundAtPosition(sound, point, kReactionSoundKind, actor, false, kReactionDistanceMode, 1.0f, 1.0f,
                                   0.0f, 0.0f, 0.0f);
    }
    if (reaction->hit_effect) {
        // The velocity mirrored about the normal gives the spray's direction.
        vec3_t d = {0.0f, 0.0f, 0.0f};
        if (speed > 0.0f) {
            const vec3_t u = {velocity.x / speed, velocity.y / speed, velocity.z / speed};
            const float along = u.x * normal.x + u.y * normal.y + u.z * normal.z;
            d = {u.x - 2.0f * along * normal.x, u.y - 2.0f * along * normal.y, u.z - 2.0f * along * normal.z};
        }
        const float length = Length(d);
        const float angle = length > 0.0f ? std::atan2(d.y / length, d.x / length) : 0.0f;
        SpawnAt(reaction->hit_effect, stage, point, angle, nullptr);
    }
}

void PhysicsMaterial::PlayFootstep(PhysicsMaterial* material, PhysicsActor* actor, const vec3_t& position, float angle,
                                   float speed_factor) {
    PhysicsMaterial* foot = DefaultFoot();
    if (!material || !foot) return;
    const PhysicsMaterialReaction* reaction = material->FindReaction(foot, speed_factor * 100.0f);
    Stage* stage = StageOf(actor);
    if (!reaction || !stage) return;
    if (dr_sound_t* sound = PickRandom(reaction->sounds)) {
        const float mass = actor ? actor->attributes.mass : 80.0f;
        const float heard = (speed_factor * 400.0f + 300.0f) * std::min(std::max(mass / 80.0f, 0.5f), 4.0f);
        stage->PlaySoundAtPosition(sound, position, kReactionSoundKind, actor, false, kReactionDistanceMode, 1.0f, 1.0f,
                                   0.0f, heard, 0.0f);
    }
    SpawnAt(reaction->hit_effect, stage, position, angle, actor);
}

void PhysicsMaterial::PlayDeathSound(PhysicsMaterial* material, PhysicsActor* actor) {
    if (!material || !actor) return;
    Stage* stage = StageOf(actor);
    dr_sound_t* sound = PickRandom(material->sounds_on_death);
    if (!sound || !stage) return;
    const float* c = actor->collider_bounds.centre;
    stage->PlaySoundAtPosition(sound, vec3_t{c[0], c[1], c[2]}, kDeathSoundKind, actor, false, kReactionDistanceMode,
                               1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
}
