// The marker's trigger evaluation, its enter and leave handling and its script machine.
#include "framework/stage/objects/so_marker.h"

#include <cmath>
#include <cstring>

#include "framework/screens/localization_manager.h"
#include "framework/services/script_paths.h"
#include "framework/services/script_service.h"
#include "framework/stage/stage.h"

namespace {

MarkerActorSource* g_stage_actor_source = nullptr;  // registered by the actor area
MarkerActorSource* g_installed_actor_source = nullptr;

const char* const kHookNames[SOMarker::HOOK_COUNT] = {
    "OnGameStart", "OnUpdate", "OnActorEntersMarkerCollider", "OnActorLeavesMarkerCollider", "OnActorEnter",
    "OnActorLeave"};

// The object a handle refers to while its serial still matches; null otherwise.
StageObject* Resolve(const StageObjectHandle& handle) {
    StageObject* object = static_cast<StageObject*>(handle.object);
    if (!object || handle.serial == 0 || object->serial != static_cast<uint32_t>(handle.serial)) return nullptr;
    return object;
}

StageObjectHandle HandleTo(StageObject* object) {
    StageObjectHandle handle;
    handle.object = object;
    handle.serial = static_cast<int32_t>(object->serial);
    handle.puid = object->puid;
    return handle;
}

// Closes a marker's machine through the script service.
void DestroyMachine(HSQUIRRELVM vm) {
    if (vm) GetScriptService().DestroyVM(vm);
}

void TransformPoint(const float* m, const float* p, float* out) {
    for (int row = 0; row < 3; row++) {
        out[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
    }
}

}  // namespace

bool MarkerCollider::IntersectsCylinder(const float* centre, float other_radius, float other_height) const {
    if (kind == kBox) {
        // The circle against the rectangle (nearest point), the heights against the box's.
        const float dx = std::fmax(std::fabs(centre[0]) - box_size[0] * 0.5f, 0.0f);
        const float dy = std::fmax(std::fabs(centre[1]) - box_size[1] * 0.5f, 0.0f);
        if (dx * dx + dy * dy > other_radius * other_radius) return false;
        return std::fabs(centre[2]) <= (box_size[2] + other_height) * 0.5f;
    }
    const float reach = radius + other_radius;
    if (centre[0] * centre[0] + centre[1] * centre[1] > reach * reach) return false;
    return std::fabs(centre[2]) <= (height + other_height) * 0.5f;
}

float MarkerCollider::GetBoundingRadius() const {
    if (kind == kBox) {
        return 0.5f * std::sqrt(box_size[0] * box_size[0] + box_size[1] * box_size[1] + box_size[2] * box_size[2]);
    }
    const float half_height = height * 0.5f;
    return std::sqrt(radius * radius + half_height * half_height);
}

SOMarker::SOMarker() {
    type = SO_TYPE_MARKER;
    required_tags.Clear();
}

void SOMarker::SetActorSource(MarkerActorSource* source) { g_installed_actor_source = source; }
void SOMarker::SetStageActorSource(MarkerActorSource* source) { g_stage_actor_source = source; }
MarkerActorSource* SOMarker::GetActorSource() {
    return g_installed_actor_source ? g_installed_actor_source : g_stage_actor_source;
}

String SOMarker::GetDescription() const {
    String text = StageObject::GetDescription();
    if (!marker_type.IsEmpty()) text.AppendFormat(" type='%s'", marker_type.c_str());
    return text;
}

String SOMarker::GetDebugDescription() const {
    String text = StageObject::GetDebugDescription();
    if (!marker_type.IsEmpty()) text.AppendFormat(" type='%s'", marker_type.c_str());
    return text;
}

String SOMarker::GetDebugInfo(bool keep_newlines) const {
    String text = StageObject::GetDebugInfo(true);
    if (!marker_type.IsEmpty()) text.AppendFormat("type=%s\n", marker_type.c_str());
    text.AppendFormat("only_trigger_actors_with_input_controllers=%d\n", only_players ? 1 : 0);
    if (!keep_newlines) text.Replace("\n", " ");
    return text;
}

void SOMarker::CollectLocalizedStrings() {
    StageObject::CollectLocalizedStrings();
    LocalizationManager& localization = LocalizationManager::Instance();
    // The script file's texts (framework scripts are not the game's to translate), then the
    // inline scripts.
    if (!script_file.IsEmpty()) localization.ScanFileForLocalizations(script_file.c_str());
    if (!enter_script.IsEmpty()) localization.CollectScriptStrings(enter_script.c_str(), nullptr);
    if (!leave_script.IsEmpty()) localization.CollectScriptStrings(leave_script.c_str(), nullptr);
}

void SOMarker::Reset() {
    StageObject::Reset();
    for (int i = 0; i < 3; i++) transform.angles[i] = 0.0f;
    transform.scale = 1.0f;
    collider = MarkerCollider();
    enter_command = Command();
    leave_command = Command();
    enter_script.Assign("");
    leave_script.Assign("");
    script_file.Assign("");
    marker_type.Assign("");
    required_tags.Clear();
    only_players = 0;
    script_vm = nullptr;
    ClearHooks();
    update_every_frame = 0;
    actors_inside.Clear();
    collider_bounds[0] = transform.stage_position[0];
    collider_bounds[1] = transform.stage_position[1];
    collider_bounds[2] = transform.stage_position[2];
    collider_bounds[3] = collider.GetBoundingRadius();
}

void SOMarker::Release() {
    DestroyMachine(script_vm);
    script_vm = nullptr;
    ClearHooks();
    actors_inside.Clear();
    StageObject::Release();
}

void SOMarker::CopyFrom(const StageObject* other) {
    StageObject::CopyFrom(other);
    if (!other || other == this || other->type != SO_TYPE_MARKER) return;
    const SOMarker* marker = static_cast<const SOMarker*>(other);
    marker_type = marker->marker_type;
    collider = marker->collider;
    memcpy(collider_bounds, marker->collider_bounds, sizeof collider_bounds);
    script_file = marker->script_file;
    required_tags = marker->required_tags;
    only_players = marker->only_players;
    enter_command = marker->enter_command;
    leave_command = marker->leave_command;
    enter_script = marker->enter_script;
    leave_script = marker->leave_script;
}

void SOMarker::OnTransformChanged() {
    StageObject::OnTransformChanged();
    collider_bounds[0] = transform.stage_position[0];
    collider_bounds[1] = transform.stage_position[1];
    collider_bounds[2] = transform.stage_position[2];
    collider_bounds[3] = collider.GetBoundingRadius() * transform.GetStageScale();
    UpdateBounds();
}

void SOMarker::UpdateBounds() {
    const float radius = collider_bounds[3];
    for (int i = 0; i < 3; i++) {
        bounds[i] = collider_bounds[i];
        bounds[4 + i] = collider_bounds[i] - radius;
        bounds[7 + i] = collider_bounds[i] + radius;
    }
    bounds[3] = radius;
    NoteSpatialFieldsChanged();
}

void SOMarker::SetColliderRadius(float radius) {
    collider.radius = radius;
    OnTransformChanged();
}

void SOMarker::ClearHooks() { memset(has_hook, 0, sizeof has_hook); }

void SOMarker::SetScriptFile(const char* file_name) {
    script_file.Assign(file_name ? file_name : "");
    BuildScriptVM();
}

void SOMarker::DestroyScriptVM() {
    DestroyMachine(script_vm);
    script_vm = nullptr;
    ClearHooks();
}

void SOMarker::BuildScriptVM() {
    DestroyScriptVM();
    if (script_file.IsEmpty() && enter_script.IsEmpty() && leave_script.IsEmpty()) return;
    // Scripts of a stage from outside the game's content do not run.
    if (stage && !stage->MayRunStageScripts()) return;
    // Without the script area's service no machine is made and no script of the marker runs.
    ScriptService& host = GetScriptService();
    script_vm = host.CreateVM("SOMarker");
    if (!script_vm) return;
    if (!script_file.IsEmpty() && CheckScriptPath(script_file.c_str(), "SOMarker") &&
        host.ExecFile(script_vm, script_file.c_str())) {
        for (int i = 0; i < HOOK_COUNT; i++) has_hook[i] = host.HasFunction(script_vm, kHookNames[i]) ? 1 : 0;
    }
    const String source = String::Format("%s\n%s", enter_script.c_str(), leave_script.c_str());
    if (source.Length() > 0) host.ExecString(script_vm, source.c_str());
}

void SOMarker::CallHook(const char* name, StageObject* actor) {
    if (!script_vm) return;
    ScriptService& host = GetScriptService();
    const SQInteger top = host.BeginCall(script_vm, name);
    sq_pushinteger(script_vm, static_cast<SQInteger>(GetHandle()));
    sq_pushinteger(script_vm, static_cast<SQInteger>(actor->GetHandle()));
    host.CallFunction(script_vm, 2);
    sq_settop(script_vm, top);
}

void SOMarker::OnGameStart() {
    if (!script_file.IsEmpty()) {
        if (!script_vm) BuildScriptVM();
        ScriptService& host = GetScriptService();
        if (script_vm && has_hook[HOOK_GAME_START]) {
            const SQInteger top = host.BeginCall(script_vm, "OnGameStart");
            sq_pushinteger(script_vm, static_cast<SQInteger>(GetHandle()));
            host.CallFunction(script_vm, 1);
            sq_settop(script_vm, top);
        }
    }
    update_every_frame = key_values.GetKeyValueBoolean("update_every_frame", false) ? 1 : 0;
}

void SOMarker::OnGameEnd() {
    for (const StageObjectHandle& handle : actors_inside) {
        if (StageObject* actor = Resolve(handle)) HandleLeave(actor);
    }
    actors_inside.Clear();
}

bool SOMarker::HasSomethingToDo() const {
    return enter_command.command_word != 0 || leave_command.command_word != 0 || !script_file.IsEmpty() ||
           !enter_script.IsEmpty() || !leave_script.IsEmpty();
}

bool SOMarker::IsEligible(const MarkerActor& actor) const {
    if (!actor.object || actor.object->serial == 0) return false;
    const uint32_t mask = MARKER_ACTOR_STATIC | MARKER_ACTOR_SOLID | MARKER_ACTOR_PROJECTILE;
    if ((actor.actor_flags & mask) != MARKER_ACTOR_SOLID) return false;
    return actor.object->tags.ContainsAll(required_tags);
}

bool SOMarker::WasInside(const StageObject* actor) const {
    for (const StageObjectHandle& handle : actors_inside) {
        if (handle.object == actor && Resolve(handle) == actor) return true;
    }
    return false;
}

void SOMarker::Update(float step_seconds) {
    if (!HasSomethingToDo()) return;
    if (!only_players && !update_every_frame) {
        if (!stage || !stage->HasIntervalElapsed(kEvaluationPeriod, GetPUIDRandomValue())) return;
    }
    if (!HasFlag(SO_FLAG_GAME_STARTED)) return;
    candidates_.Clear();
    if (MarkerActorSource* source = GetActorSource()) {
        if (only_players) {
            source->GetPlayerActors(stage, &candidates_);
        } else {
            source->QueryActorsInRadius(stage, collider_bounds, collider_bounds[3], &candidates_);
        }
    }
    new_inside_.Clear();
    const float scale = transform.GetStageScale();
    const float inverse_scale = scale != 0.0f ? 1.0f / scale : 0.0f;
    for (const MarkerActor& candidate : candidates_) {
        if (!IsEligible(candidate)) continue;
        float local[3];
        TransformPoint(transform.GetInverseWorldMatrix(), candidate.collision_centre, local);
        if (!collider.IntersectsCylinder(local, candidate.collision_radius * inverse_scale,
                                         candidate.collision_height * inverse_scale)) {
            continue;
        }
        if (!WasInside(candidate.object)) HandleEnter(candidate.object);
        new_inside_.Add(HandleTo(candidate.object));
    }
    for (const StageObjectHandle& handle : actors_inside) {
        StageObject* actor = Resolve(handle);
        if (!actor) continue;
        bool still_inside = false;
        for (const StageObjectHandle& now_inside : new_inside_) {
            if (now_inside.object == actor) still_inside = true;
        }
        if (!still_inside) HandleLeave(actor);
    }
    actors_inside.Swap(new_inside_);
    ScriptService& host = GetScriptService();
    if (!script_file.IsEmpty() && script_vm && has_hook[HOOK_UPDATE]) {
        const SQInteger top = host.BeginCall(script_vm, "OnUpdate");
        sq_pushinteger(script_vm, static_cast<SQInteger>(GetHandle()));
        sq_pushfloat(script_vm, step_seconds);
        host.CallFunction(script_vm, 2);
        sq_settop(script_vm, top);
    }
    candidates_.Clear();
}

void SOMarker::HandleEnter(StageObject* actor) {
    MarkerActorSource* source = GetActorSource();
    if (enter_command.command_word != 0 && source) {
        Command command = enter_command;
        command.object = HandleTo(this);
        source->QueueActorCommand(stage, actor, command);
    }
    if (!script_vm && (!enter_script.IsEmpty() || !script_file.IsEmpty())) BuildScriptVM();
    if (!enter_script.IsEmpty()) CallHook("OnActorEnter", actor);
    if (!script_file.IsEmpty()) {
        if (has_hook[HOOK_ACTOR_ENTER]) CallHook("OnActorEnter", actor);
        if (has_hook[HOOK_ENTERS_COLLIDER]) CallHook("OnActorEntersMarkerCollider", actor);
    }
}

void SOMarker::HandleLeave(StageObject* actor) {
    if (!actor || actor->serial == 0) return;
    // An actor that died inside gets no leave.
    MarkerActor record;
    MarkerActorSource* source = GetActorSource();
    if (!source || !source->Describe(actor, &record) || record.hit_points <= 0.0f) return;
    if (leave_command.command_word != 0) {
        Command command = leave_command;
        command.object = HandleTo(this);
        source->QueueActorCommand(stage, actor, command);
    }
    if (!script_vm && (!leave_script.IsEmpty() || !script_file.IsEmpty())) BuildScriptVM();
    if (!leave_script.IsEmpty()) CallHook("OnActorLeave", actor);
    if (!script_file.IsEmpty()) {
        if (has_hook[HOOK_LEAVES_COLLIDER]) CallHook("OnActorLeavesMarkerCollider", actor);
        if (has_hook[HOOK_ACTOR_LEAVE]) CallHook("OnActorLeave", actor);
    }
}
