// The actor's key values with its type as fallback, its pending commands and its bones.
#include <cmath>
#include <cstring>

#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_pose.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/stage.h"

namespace {

// The value of the key when it has that kind, in the actor's store, then in the type's.
const KeyValueStore* StoreWith(const SOActor* actor, const char* key, KeyValueType kind) {
    const KeyValue* own = actor->key_values.FindKeyValue(key);
    if (own && own->GetType() == kind) return &actor->key_values;
    const ActorType* type = actor->actor_type;
    const KeyValue* typed = type ? type->custom_key_values.FindKeyValue(key) : nullptr;
    if (typed && typed->GetType() == kind) return &type->custom_key_values;
    return nullptr;
}

bool SameCommand(const Command& a, const Command& b) {
    if (a.command_word != b.command_word || a.object.object != b.object.object || a.object.serial != b.object.serial) {
        return false;
    }
    if (strcmp(a.text.c_str() ? a.text.c_str() : "", b.text.c_str() ? b.text.c_str() : "") != 0) return false;
    if (a.boolean_value != b.boolean_value || a.integer_value != b.integer_value || a.float_value != b.float_value) {
        return false;
    }
    if (memcmp(a.position, b.position, sizeof a.position) != 0) return false;
    const String pa = a.parameters ? a.parameters->ToCompactString() : String();
    const String pb = b.parameters ? b.parameters->ToCompactString() : String();
    return strcmp(pa.c_str() ? pa.c_str() : "", pb.c_str() ? pb.c_str() : "") == 0;
}

const Model* ModelOf(const SOActor* actor) {
    if (actor->render_instance && actor->render_instance->model) return actor->render_instance->model;
    return actor->actor_type ? actor->actor_type->model : nullptr;
}

const SkeletonPose* PoseOf(const SOActor* actor) { return actor->render_instance ? actor->render_instance->pose : nullptr; }

void Copy16(float* out, const float* in) { memcpy(out, in, 16 * sizeof(float)); }

vec3_t Translation(const float* m) { return vec3_t{m[3], m[7], m[11]}; }

// W x Rz for an actor with a skeleton but no pose: the turn still to go to the target angle.
void WorldTurnedToTarget(const SOActor* actor, float* out) {
    const float d = actor->transform.angles[2] - actor->attributes.target_angle;
    const float c = cosf(d), s = sinf(d);
    const float rz[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    MultiplyMatrices4x4(out, actor->transform.world_matrix, rz);
}

const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// W x inverse(P) x bone, P the matrix the pose was computed with. A drawn pose is computed in
// the model's frame (P the identity, its own inverse), so it is inverted only otherwise.
void PoseBoneWorld(const SOActor* actor, const SkeletonPose* pose, int32_t index, float* out) {
    float inverse_root[16];
    Copy16(inverse_root, pose->root_transform);
    if (memcmp(inverse_root, kIdentityMatrix, sizeof inverse_root) != 0) InvertMatrix4(inverse_root);
    float m[16];
    MultiplyMatrices4x4(m, actor->transform.world_matrix, inverse_root);
    MultiplyMatrices4x4(out, m, pose->bones[index]->bone_matrix);
}

// The translation of PoseBoneWorld's matrix for a pose computed in the model's frame (its root
// the identity): only the three rows' last column of W x I x bone, each sum taken in the order
// the full products take it, so the place is the same to the bit.
vec3_t PoseBoneWorldPosition(const float* world, const float* bone) {
    float place[3];
    for (int i = 0; i < 3; i++) {
        float row[4];
        for (int k = 0; k < 4; k++) {
            float sum = 0.0f;
            for (int j = 0; j < 4; j++) sum += world[4 * i + j] * kIdentityMatrix[4 * j + k];
            row[k] = sum;
        }
        float sum = 0.0f;
        for (int k = 0; k < 4; k++) sum += row[k] * bone[4 * k + 3];
        place[i] = sum;
    }
    return vec3_t{place[0], place[1], place[2]};
}

const KeyValueTransform* VirtualBone(const KeyValueStore& store, const String& key) {
    const KeyValue* value = store.FindKeyValue(key.c_str());
    return value && value->GetType() == KEY_VALUE_TYPE_TRANSFORM ? static_cast<const KeyValueTransform*>(value) : nullptr;
}

String VirtualBoneKey(const char* name) { return String::Format("vbone_%.63s", name ? name : ""); }

}  // namespace

bool SOActor::GetKeyValueBoolean(const char* key, bool default_value) const {
    const KeyValueStore* store = StoreWith(this, key, KEY_VALUE_TYPE_BOOLEAN);
    return store ? store->GetKeyValueBoolean(key, default_value) : default_value;
}

int32_t SOActor::GetKeyValueInteger(const char* key, int32_t default_value) const {
    const KeyValueStore* store = StoreWith(this, key, KEY_VALUE_TYPE_INTEGER);
    return store ? store->GetKeyValueInteger(key, default_value) : default_value;
}

float SOActor::GetKeyValueFloat(const char* key, float default_value) const {
    const KeyValueStore* store = StoreWith(this, key, KEY_VALUE_TYPE_FLOAT);
    return store ? store->GetKeyValueFloat(key, default_value) : default_value;
}

String SOActor::GetKeyValueString(const char* key, const char* default_value) const {
    const KeyValueStore* store = StoreWith(this, key, KEY_VALUE_TYPE_STRING);
    const char* text = store ? store->GetKeyValueString(key, default_value) : default_value;
    return String(text ? text : "");
}

// The actor's own delayed commands first, then the stage's queue of this step.
bool SOActor::HasPendingCommandWord(uint16_t word) const {
    for (const DelayedCommand* delayed : delayed_commands) {
        if (delayed->command.command_word == word) return true;
    }
    const Stage* owner_stage = stage;
    if (!owner_stage) return false;
    for (int i = 0; i < owner_stage->command_queue.Count(); i++) {
        const StageCommandQueueEntry& entry = owner_stage->command_queue[i];
        if (entry.target == this && entry.command.command_word == word) return true;
    }
    return false;
}

bool SOActor::HasPendingCommand(const Command* command) const {
    if (!command) return false;
    for (const DelayedCommand* delayed : delayed_commands) {
        if (SameCommand(delayed->command, *command)) return true;
    }
    const Stage* owner_stage = stage;
    if (!owner_stage) return false;
    for (int i = 0; i < owner_stage->command_queue.Count(); i++) {
        const StageCommandQueueEntry& entry = owner_stage->command_queue[i];
        if (entry.target == this && SameCommand(entry.command, *command)) return true;
    }
    return false;
}

int32_t SOActor::FindBoneIndex(const char* name) const {
    const SkeletonPose* pose = PoseOf(this);
    return pose && name ? pose->FindBoneIndex(name) : -1;
}

void SOActor::GetBoneTransformByIndex(int32_t index, float* out) const {
    const Model* model = ModelOf(this);
    const SkeletonPose* pose = PoseOf(this);
    if (!model || !model->skeleton || index < 0) {
        Copy16(out, transform.world_matrix);
    } else if (pose) {
        if (index < pose->bones.Count()) {
            PoseBoneWorld(this, pose, index, out);
        } else {
            Copy16(out, transform.world_matrix);
        }
    } else {
        WorldTurnedToTarget(this, out);
    }
}

void SOActor::GetBoneTransform(const char* name, float* out) const {
    const Model* model = ModelOf(this);
    const SkeletonPose* pose = PoseOf(this);
    if (!model || !model->skeleton || !name) {
        Copy16(out, transform.world_matrix);
        return;
    }
    if (pose) {
        const int index = pose->FindBoneIndex(name);
        if (index >= 0 && index < pose->bones.Count()) {
            PoseBoneWorld(this, pose, index, out);
            return;
        }
    } else if (model->skeleton->FindBoneIndex(name) >= 0) {
        WorldTurnedToTarget(this, out);
        return;
    }
    GetVirtualBoneTransform(name, out);
}

vec3_t SOActor::GetBonePosition(const char* name) const {
    float m[16];
    GetBoneTransform(name, m);
    return Translation(m);
}

vec3_t SOActor::GetBoneWorldPositionByIndex(int32_t index) const {
    // A bone of a drawn pose (the bounds ask for the root's every frame): its place alone.
    const Model* model = ModelOf(this);
    const SkeletonPose* pose = PoseOf(this);
    if (model && model->skeleton && pose && index >= 0 && index < pose->bones.Count() &&
        memcmp(pose->root_transform, kIdentityMatrix, sizeof kIdentityMatrix) == 0) {
        return PoseBoneWorldPosition(transform.world_matrix, pose->bones[index]->bone_matrix);
    }
    float m[16];
    GetBoneTransformByIndex(index, m);
    return Translation(m);
}

bool SOActor::GetShadowBonePosition(vec3_t* position) const {
    if (shadow_bone < 0 || !GetPose()) return false;
    *position = GetBoneWorldPositionByIndex(shadow_bone);
    return true;
}

vec3_t SOActor::TransformPointByBone(const char* name, const vec3_t& p) const {
    float m[16];
    GetBoneTransform(name, m);
    return TransformPoint(m, p);
}

bool SOActor::HasBone(const char* name) const {
    if (!name) return false;
    const SkeletonPose* pose = PoseOf(this);
    const Model* model = ModelOf(this);
    if (pose ? pose->FindBoneIndex(name) >= 0 : (model && model->skeleton && model->skeleton->FindBoneIndex(name) >= 0)) {
        return true;
    }
    const String key = VirtualBoneKey(name);
    return VirtualBone(key_values, key) || (actor_type && VirtualBone(actor_type->custom_key_values, key));
}

void SOActor::GetVirtualBoneTransform(const char* name, float* out) const {
    const String key = VirtualBoneKey(name);
    const KeyValueTransform* bone = VirtualBone(key_values, key);
    if (!bone && actor_type) bone = VirtualBone(actor_type->custom_key_values, key);
    if (!bone) {
        Copy16(out, transform.world_matrix);
        return;
    }
    // The stored matrix with the first and third element of every row exchanged.
    float m[16];
    Copy16(m, bone->matrix);
    for (int row = 0; row < 4; row++) {
        const float first = m[row * 4];
        m[row * 4] = m[row * 4 + 2];
        m[row * 4 + 2] = first;
    }
    if (bone->relative) {
        MultiplyMatrices4x4(out, transform.world_matrix, m);
    } else {
        Copy16(out, m);
    }
}
