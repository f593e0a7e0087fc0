// The stage object base class: identity, flags, parents and chunks, and the base behaviour of
// the virtual operations.
#include "framework/services/framework_services.h"
#include "framework/stage/objects/stage_object.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/data/destruction_hook.h"
#include "framework/stage/objects/stage_object_renderable.h"
#include "framework/stage/spatial_database.h"
#include "framework/stage/stage.h"

uint32_t g_renderer_frame_number = 0;

namespace {

const char* const kTypeNames[] = {"LIGHT", "MARKER", "ACTOR", "SOUND_SOURCE", "DECAL", "PARTICLE_EMITTER", "CAMERA"};
const char* const kPersistencyNames[] = {"NOT_RESOLVED", "RESOLVED_ALIVE", "RESOLVED_DESTROYED",
                                         "RESOLVED_WILL_BE_DELETED"};

bool IsTrimmed(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool IsIdCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter || c == '-' || c == '.' || c == '_') return true;
    return !first && c >= '0' && c <= '9';
}

bool IsValidId(const char* text) {
    if (!*text || !IsIdCharacter(text[0], true)) return false;
    for (const char* c = text + 1; *c; c++) {
        if (!IsIdCharacter(*c, false)) return false;
    }
    return true;
}

bool DeveloperMode() { return DRI_Program && DRI_Program->parameters.developer_mode; }

void Popup(const char* format, int32_t value) {
    if (dr && dr->DR_Popup) dr->DR_Popup(1, format, value);
}

// Only A-Z are lowered.
std::string LowerAscii(const char* text) {
    std::string lowered(text ? text : "");
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

void TransformPoint(const float* m, const float* p, float* out) {
    float result[3];
    for (int row = 0; row < 3; row++) {
        result[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
    }
    memcpy(out, result, sizeof result);
}

}  // namespace

const char* StageObject::TypeToString(int32_t t) {
    return t >= 1 && t <= kStageObjectTypeCount ? kTypeNames[t - 1] : "UNKNOWN";
}

int32_t StageObject::TypeFromString(const char* text) {
    if (!text) return 0;
    for (int i = 0; i < kStageObjectTypeCount; i++) {
        if (strcmp(text, kTypeNames[i]) == 0) return i + 1;
    }
    return 0;
}

const char* StageObject::PersistencyToString(int32_t state) {
    return state >= 0 && state <= 3 ? kPersistencyNames[state] : "ERROR";
}

StageObject::StageObject() {
    memset(bounds, 0, sizeof bounds);
    flags = SO_FLAG_VISIBLE | SO_FLAG_SAVED | SO_FLAG_DELETABLE;
}

StageObject::~StageObject() {
    for (DelayedCommand* command : delayed_commands) delete command;
}

StageChunk* StageObject::GetChunk() const { return stage && chunk_index >= 0 ? stage->GetChunk(chunk_index) : nullptr; }

bool StageObject::HasCircleAreaShape() const {
    const char* shape = key_values.GetKeyValueString("area_shape", "BOX");
    return shape && strcmp(shape, "BOX") != 0;
}

StageChunk* StageObject::GetBirthChunk() const {
    return stage && birth_chunk_index >= 0 ? stage->GetChunk(birth_chunk_index) : nullptr;
}

void StageObject::SetId(const char* text) {
    if (!text) text = "";
    while (IsTrimmed(*text)) text++;
    int length = static_cast<int>(strlen(text));
    while (length > 0 && IsTrimmed(text[length - 1])) length--;
    String trimmed = String(text).Substring(0, length);
    id = trimmed;
    if (!id.IsEmpty() && DeveloperMode() && !IsValidId(id.c_str())) {
        FrameworkServices::Instance().PrintWarning("StageObject id '%s' is not valid.", id.c_str());
    }
}

float StageObject::GetPUIDRandomValue() const {
    const uint32_t mixed = puid * 1103515245u;
    return static_cast<float>(mixed % 65535u) / 65535.0f;
}

bool StageObject::WasDrawnWithinFrames(uint32_t frames) const {
    return g_renderer_frame_number - last_drawn_frame <= frames;
}

StageObject* StageObject::GetRoot() {
    StageObject* root = this;
    while (root->parent) root = root->parent;
    return root;
}

int StageObject::CountChildrenOfType(int32_t t) const {
    int n = 0;
    for (StageObject* child : children) n += child->type == t ? 1 : 0;
    return n;
}

void StageObject::MarkChunkModified(StageObject* object) {
    StageObject* root = object->GetRoot();
    if (root->stage) root->stage->MarkStageObjectChunkModified(object);
}

int32_t StageObject::ChunkUnderRoot() {
    if (!stage) return -1;
    StageObject* root = GetRoot();
    return stage->GetChunkIndexAtPosition(root->transform.stage_position[0], root->transform.stage_position[1]);
}

void StageObject::SetParent(StageObject* new_parent, bool apply) {
    if (new_parent == parent) return;
    if (new_parent == this) {
        Popup("StageObject::SetParent Trying to parent object %#d to itself. Not doing that.", handle_index);
        return;
    }
    if (new_parent) {
        if (parent) {
            for (StageObject* up = parent->parent; up; up = up->parent) {
                if (up == new_parent) {
                    Popup("StageObject::SetParent Trying to parent stage object %#d to its ancestor. Not doing that.",
                          handle_index);
                    return;
                }
            }
        }
        for (StageObject* up = new_parent->parent; up; up = up->parent) {
            if (up == this) {
                Popup("StageObject::SetParent New parent is ancestor of this stage object (ref #%d). Not setting "
                      "reference as it would result in circular reference loop.",
                      handle_index);
                return;
            }
        }
    }
    // Detach.
    if (parent) {
        parent->children.Remove(this);
        if (apply) MarkChunkModified(parent);
    } else if (apply) {
        MarkChunkModified(this);
    }
    // Link.
    parent = new_parent;
    transform.parent_transform = new_parent ? &new_parent->transform : nullptr;
    const vec3_t position = transform.GetPosition();
    if (new_parent) {
        new_parent->children.Add(this);
        new_parent->SetGlobal(new_parent->IsGlobal(), apply);
        if (apply) {
            MarkChunkModified(new_parent);
            if (stage) stage->SetStageObjectPosition(this, position);
        }
    } else {
        SetGlobal(IsGlobal(), apply);
        if (apply && stage) stage->SetStageObjectPosition(this, position);
    }
}

void StageObject::SetParentKeepingStageTransform(StageObject* new_parent, bool apply) {
    if (parent) {
        float world[16];
        parent->transform.ComputeWorldMatrix(world);
        TransformPoint(world, transform.position, transform.position);
        transform.angles[2] += parent->transform.GetStageAngle();
        transform.scale *= parent->transform.GetStageScale();
    }
    SetParent(nullptr, apply);
    SetParent(new_parent, apply);
    if (new_parent && parent == new_parent) {
        float world[16];
        new_parent->transform.ComputeWorldMatrix(world);
        InvertMatrix4(world);
        TransformPoint(world, transform.position, transform.position);
        transform.angles[2] -= new_parent->transform.GetStageAngle();
        const float stage_scale = new_parent->transform.GetStageScale();
        if (stage_scale != 0.0f) transform.scale /= stage_scale;
    }
    if (stage) stage->SetStageObjectPosition(this, transform.GetPosition());
}

void StageObject::DetachFromParentKeepingStageTransform() {
    if (!parent) return;
    parent->children.Remove(this);
    float world[16];
    parent->transform.ComputeWorldMatrix(world);
    TransformPoint(world, transform.position, transform.position);
    transform.angles[2] -= std::atan2(world[1], world[0]);
    parent = nullptr;
    transform.parent_transform = nullptr;
    if (stage) stage->SetStageObjectPosition(this, transform.GetPosition());
}

void StageObject::SetGlobal(bool global, bool rehome) {
    if (stage && rehome) {
        const int32_t target = ChunkUnderRoot();
        if (!IsGlobal() && chunk_index >= 0 && chunk_index != target) {
            if (StageChunk* old_chunk = GetChunk()) old_chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
        }
        SetChunk(target);
        if (global != IsGlobal()) {
            if (StageChunk* new_chunk = GetChunk()) new_chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
        }
    }
    SetFlag(SO_FLAG_GLOBAL, global);
    for (StageObject* child : children) {
        child->SetFlag(SO_FLAG_GLOBAL, global);
        if (rehome) child->SetChunk(chunk_index);
    }
}

void StageObject::SetChunk(int32_t new_chunk_index) {
    // An object kept out of the chunks' lists (an actor flagged as a prop) only stores the index.
    if (!IsListedInChunk()) {
        chunk_index = new_chunk_index;
        return;
    }
    if (new_chunk_index == chunk_index && chunk_list_index >= 0) return;
    const int32_t previous = chunk_index;
    if (StageChunk* old_chunk = GetChunk()) old_chunk->RemoveObject(this);
    chunk_index = new_chunk_index;
    if (StageChunk* new_chunk = GetChunk()) new_chunk->AddObject(this);
    OnChunkChanged(previous);
}

bool StageObject::IsInWorld() const {
    if (IsGlobal()) return true;
    const StageChunk* chunk = GetChunk();
    if (chunk && chunk->IsLoaded()) return true;
    return chunk_index != birth_chunk_index;
}

bool StageObject::MatchesSearchText(const char* text) const {
    if (!text) return false;
    if (strstr(id.c_str(), text)) return true;
    if (strcmp(text, "global") == 0 && IsGlobal()) return true;
    if (strcmp(text, "!global") == 0 && !IsGlobal()) return true;
    if (strstr(LowerAscii(TypeToString(type)).c_str(), text)) return true;
    char number[16];
    snprintf(number, sizeof number, "%u", puid);
    if (strstr(number, text)) return true;
    // The kinds' own fields: light type, actor type and display name, decal type, effect.
    return MatchesKindSearchText(text);
}

String StageObject::GetDescription() const {
    String text(TypeToString(type));
    if (!id.IsEmpty()) text.AppendFormat(" id='%s'", id.c_str());
    text.AppendFormat(" pos=(%.0f,%.0f,%.0f)", static_cast<double>(transform.stage_position[0]),
                      static_cast<double>(transform.stage_position[1]), static_cast<double>(transform.stage_position[2]));
    return text;
}

String StageObject::GetDebugDescription() const {
    String text = String::Format("%s PUID=%d", TypeToString(type), static_cast<int>(puid));
    if (!id.IsEmpty()) text.AppendFormat(" id='%s'", id.c_str());
    if (const StageChunk* chunk = GetChunk()) text.AppendFormat(" chunk=%d@(%d,%d)", chunk_index, chunk->grid_x, chunk->grid_y);
    text.AppendFormat(" pos=(%.0f,%.0f,%.0f)", static_cast<double>(transform.stage_position[0]),
                      static_cast<double>(transform.stage_position[1]), static_cast<double>(transform.stage_position[2]));
    return text;
}

String StageObject::GetDebugInfo(bool keep_newlines) const {
    String text = String::Format("%s PUID=%d\n", TypeToString(type), static_cast<int>(puid));
    text.AppendFormat("called_on_finalize_creation=%d\n", HasFlag(SO_FLAG_FINALIZED) ? 1 : 0);
    text.AppendFormat("called_on_game_start=%d\n", HasFlag(SO_FLAG_GAME_STARTED) ? 1 : 0);
    text.AppendFormat("Persistency_state=%s\n", PersistencyToString(persistency_state));
    if (!id.IsEmpty()) text.AppendFormat("id='%s'\n", id.c_str());
    if (const StageChunk* chunk = GetChunk()) {
        text.AppendFormat("Chunk=%d@(%d,%d):loaded=%d; \n", chunk_index, chunk->grid_x, chunk->grid_y,
                          chunk->IsLoaded() ? 1 : 0);
    }
    if (const StageChunk* chunk = GetBirthChunk()) {
        text.AppendFormat("Birth chunk=%d@(%d,%d):loaded=%d; \n", birth_chunk_index, chunk->grid_x, chunk->grid_y,
                          chunk->IsLoaded() ? 1 : 0);
    }
    if (!keep_newlines) text.Replace("\n", " ");
    return text;
}

void StageObject::CollectLocalizedStrings() { key_values.CollectLocalizedStrings(); }

void StageObject::Reset() {
    persistency_state = SO_PERSISTENCY_RESOLVED_ALIVE;
    flags = SO_FLAG_GLOBAL | SO_FLAG_VISIBLE | SO_FLAG_ENABLED | SO_FLAG_ACTIVE | SO_FLAG_SAVED | SO_FLAG_DELETABLE;
    puid = 0;
    chunk_index = -1;
    birth_chunk_index = -1;
    id.Assign("");
    stage = nullptr;
    parent = nullptr;
    serial = 0;
    handle_index = 0;
    chunk_list_index = -1;
    time_scale = 1.0f;
    creation_time = 0;
    renderable = nullptr;
    last_drawn_frame = 0;
    // A link kept from the last use points into a spatial database that may be gone: a
    // taken object is in none until its stage adds it.
    spatial_link = nullptr;
    counted_unlinked_in = nullptr;
    tags.Clear();
}

void StageObject::Release() {
    renderables.Clear();
    puid = 0;
    SetParent(nullptr, true);
    for (int i = children.Count() - 1; i >= 0; i--) {
        if (i < children.Count()) children[i]->SetParent(nullptr, true);
    }
    children.Clear();
    for (int i = delayed_commands.Count() - 1; i >= 0; i--) delete delayed_commands[i];
    delayed_commands.Clear();
    key_values.Clear();
    // The pooled store and tag set outlive the object: the scripts' handles of them go stale now.
    NotifyDataObjectDestroyed(&key_values);
    NotifyDataObjectDestroyed(&tags);
    SetFlag(SO_FLAG_FINALIZED | SO_FLAG_GAME_STARTED, false);
}

void StageObject::SetSaved(bool saved) { SetFlag(SO_FLAG_SAVED, saved); }

bool StageObject::IsSaved() const { return HasFlag(SO_FLAG_SAVED); }

void StageObject::SetDeletable(bool deletable) { SetFlag(SO_FLAG_DELETABLE, deletable); }

bool StageObject::IsDeletable() const { return HasFlag(SO_FLAG_DELETABLE); }

void StageObject::CopyFrom(const StageObject* other) {
    if (!other || other == this) return;
    SetFlag(SO_FLAG_ENABLED, other->HasFlag(SO_FLAG_ENABLED));
    transform = other->transform;
    id = other->id;
    time_scale = other->time_scale;
    key_values.MergeFrom(&other->key_values);
    memcpy(bounds, other->bounds, sizeof bounds);
    NoteSpatialFieldsChanged();
    tags = other->tags;
    SetFlag(SO_FLAG_SAVED, other->HasFlag(SO_FLAG_SAVED));
    SetFlag(SO_FLAG_GLOBAL, other->HasFlag(SO_FLAG_GLOBAL));
    // The copied parent-transform link is relinked through SetParent.
    transform.parent_transform = parent ? &parent->transform : nullptr;
    SetParent(other->parent, true);
}

void StageObject::UpdateTransform() { transform.UpdateMatrices(); }

void StageObject::PrepareDraw() {}

void StageObject::DrawRenderables(StageRenderer* renderer) {
    for (StageObjectRenderable* extra : renderables) extra->Render(renderer, this);
}

void StageObject::UpdateVisuals(StageRenderer*, float) {}

void StageObject::OnTransformChanged() {
    if (serial == 0) return;
    UpdateTransform();
    for (StageObject* child : children) child->OnTransformChanged();
    UpdateBounds();
    if (stage) SetChunk(ChunkUnderRoot());
}

void StageObject::UpdateBounds() {
    const float* p = transform.stage_position;
    bounds[0] = p[0];
    bounds[1] = p[1];
    bounds[2] = p[2];
    bounds[3] = 16.0f;
    for (int i = 0; i < 3; i++) {
        bounds[4 + i] = p[i] - 16.0f;
        bounds[7 + i] = p[i] + 16.0f;
    }
    NoteSpatialFieldsChanged();
}

void StageObject::NoteSpatialFieldsChanged() {
    if (spatial_link) spatial_link->OnObjectChanged(this);
}

void StageObject::ReleaseGraphics() {}
void StageObject::RetainGraphics() {}
void StageObject::OnFinalizeCreation() {}
void StageObject::OnGameStart() {}
void StageObject::OnGameEnd() {}
void StageObject::SetPaused(bool) {}
void StageObject::Update(float) {}
void StageObject::OnChunkChanged(int32_t) {}
void StageObject::HandleCommand(Command*) {}

void StageObject::ClearInfoRecord(StageObjectInfoRecord* record) {
    if (!record) return;
    record->first = 0;
    record->second = 0;
    record->handle = StageObjectHandle();
    record->flag = 0;
    record->third = 0;
    record->fourth = 0;
}

void StageObject::OnPersistencyResolved() {}
void StageObject::DrawDebug(bool) {}
bool StageObject::IsSelectable() const { return true; }
bool StageObject::IsListedInChunk() const { return true; }
bool StageObject::MatchesKindSearchText(const char*) const { return false; }

SoundStage* StageObject::GetSoundStage() const { return stage; }
