// The actor's action queue: the queue operations that pack actions into "queue_action"
// commands, the receiver that turns those commands into action objects, the actions
// themselves, and the move-to-bone and move-to-distance preparations.
#include "framework/actors/actor_action_queue.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/root_services.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/path_data.h"
#include "framework/actors/so_actor.h"
#include "framework/services/framework_services.h"
#include "framework/services/script_service.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/spline_path.h"
#include "framework/stage/stage.h"

const String kActionClearQueue("clear_queue");
const String kActionSetLastAsCurrent("set_last_as_current");
const String kActionMove("move_action");
const String kActionTurn("turn_action");
const String kActionTurnTowardsPosition("turn_towards_position_action");
const String kActionSnapToBone("snap_to_bone_action");
const String kActionPlayAnimation("play_animation_action");
const String kActionStopAnimation("stop_animation_action");
const String kActionWait("wait_action");
const String kActionWaitForCommandWord("wait_for_command_word_action");
const String kActionWaitForScript("wait_for_script");
const String kActionRunScript("run_script_action");
const String kActionSendCommandWord("send_command_word_action");
const String kActionSetSolid("set_solid_action");
const String kActionSetVisible("set_visible_action");
const String kActionAnimateCamera("animate_camera_action");
const String kActionClearQueueAction("clear_queue_action");

namespace {

const float kPi = 3.14159265358979323846f;
// A move ends this near its point (x-y distance).
const float kMoveArriveDistance = 4.0f;
// A move that gets no nearer by one unit in this many seconds gives up.
const float kMoveStuckSeconds = 3.0f;
const float kTurnDoneAngle = 0.001f;

void Log(const char* format, const char* a, const char* b = "") {
    if (dr && dr->DR_Log) dr->DR_Log(1, format, a ? a : "", b ? b : "");
}

vec3_t PositionOf(const StageObject* object) {
    return {object->transform.stage_position[0], object->transform.stage_position[1],
            object->transform.stage_position[2]};
}

SOActor* ActorOf(dr_stage_object_t* object) {
    StageObject* found = static_cast<StageObject*>(object);
    return found && found->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(found) : nullptr;
}

// Into (-pi, pi].
float WrapPi(float angle) {
    angle = std::fmod(angle, 2.0f * kPi);
    if (angle > kPi) angle -= 2.0f * kPi;
    if (angle <= -kPi) angle += 2.0f * kPi;
    return angle;
}

// The command's text split at commas: the action name, then its text arguments.
std::vector<std::string> SplitText(const char* text) {
    std::vector<std::string> parts(1);
    for (const char* c = text ? text : ""; *c; c++) {
        if (*c == ',') parts.emplace_back();
        else parts.back() += *c;
    }
    return parts;
}

const char* Part(const std::vector<std::string>& parts, size_t index) {
    return index < parts.size() ? parts[index].c_str() : "";
}

bool Is(const String& action, const char* name) { return strcmp(action.c_str(), name) == 0; }

void StopActorMoving(SOActor* actor) {
    actor->intent.direction[0] = actor->intent.direction[1] = actor->intent.direction[2] = 0.0f;
}

// Whether a walker of the radius gets along the straight segment without a wall (a static
// solid actor) in the way: the queries' seam, else the stage's check just above the ground.
bool IsSegmentClear(Stage* stage, const vec3_t& from, const vec3_t& to, float radius) {
    const ActionQueueQueries& queries = GetActionQueueQueries();
    if (queries.is_path_clear) return queries.is_path_clear(stage, from, to, radius);
    return stage->IsPathClearOfActors(from, to, 0, nullptr, 0, 0, radius, -10.0f);
}

// ---- The actions. ----

// Walks to each point in turn by writing the actor's intent, in a straight line: the points are
// not planned on a roadmap. A leg whose straight line a wall crosses is not walked (the actor
// would press against the wall, or pass through it when it does not collide): the move stops
// where the actor stands.
class MoveAction : public ActorAction {
public:
    const char* GetName() const override { return "move_action"; }
    bool Update(SOActor* actor, float frame_time) override {
        while (next < points.Count()) {
            const vec3_t at = PositionOf(actor);
            const float dx = points[next].x - at.x, dy = points[next].y - at.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (distance <= kMoveArriveDistance) {
                next++;
                best = 1e30f;
                stuck = 0.0f;
                continue;
            }
            if (checked != next) {
                checked = next;
                if (actor->stage && !IsSegmentClear(actor->stage, at, points[next], actor->collider_bounds.radius_xy)) {
                    Log("Actor action queue: move of '%s' is blocked by a wall, stopped.\n",
                        actor->GetDescription().c_str());
                    break;
                }
            }
            if (distance < best - 1.0f) {
                best = distance;
                stuck = 0.0f;
            } else {
                stuck += frame_time;
                if (stuck > kMoveStuckSeconds) {
                    Log("Actor action queue: move of '%s' made no progress, skipped.\n",
                        actor->GetDescription().c_str());
                    break;
                }
            }
            actor->intent.direction[0] = dx / distance;
            actor->intent.direction[1] = dy / distance;
            actor->intent.direction[2] = 0.0f;
            return false;
        }
        StopActorMoving(actor);
        return true;
    }
    Array<vec3_t> points;
    int next = 0;
    int checked = -1;  // the point whose leg was last checked for walls
    float best = 1e30f;
    float stuck = 0.0f;
};

// Turns by the actor's turn speed times the multiplier until it faces the angle.
class TurnAction : public ActorAction {
public:
    const char* GetName() const override { return "turn_action"; }
    void Start(SOActor* actor) override {
        if (towards_position) {
            const vec3_t at = PositionOf(actor);
            angle = std::atan2(position.y - at.y, position.x - at.x);
        }
    }
    bool Update(SOActor* actor, float frame_time) override {
        StopActorMoving(actor);
        const float current = actor->transform.GetAngle();
        const float difference = WrapPi(angle - current);
        const float step = std::fabs(frame_time * actor->attributes.turn_speed * multiplier);
        const bool done = std::fabs(difference) <= step || std::fabs(difference) < kTurnDoneAngle;
        const float turned = done ? current + difference : current + (difference > 0.0f ? step : -step);
        if (actor->stage) actor->stage->SetStageObjectAngle(actor, turned);
        else actor->transform.SetAngle(turned);
        return done;
    }
    float angle = 0.0f;
    float multiplier = 1.0f;
    bool towards_position = false;
    vec3_t position = {0, 0, 0};
};

class SnapAction : public ActorAction {
public:
    const char* GetName() const override { return "snap_to_bone_action"; }
    bool Update(SOActor* actor, float) override {
        if (actor->stage) {
            actor->stage->SetStageObjectPosition(actor, position);
            actor->stage->SetStageObjectAngle(actor, angle);
        }
        return true;
    }
    vec3_t position = {0, 0, 0};
    float angle = 0.0f;
};

// Plays (or stops) an animation, with an optional transition animation, and optionally waits.
class AnimationAction : public ActorAction {
public:
    const char* GetName() const override { return stop ? "stop_animation_action" : "play_animation_action"; }
    void Start(SOActor* actor) override {
        if (stop) {
            actor->StopAnimation(id.c_str());
            if (!transition.IsEmpty()) Play(actor, transition.c_str(), 1.0f, 0.0f);
            in_transition = !transition.IsEmpty();
        } else if (!transition.IsEmpty()) {
            Play(actor, transition.c_str(), 1.0f, 0.0f);
            in_transition = true;
        } else {
            Play(actor, id.c_str(), speed, relative_start);
        }
    }
    bool Update(SOActor* actor, float) override {
        if (!stop && in_transition) {
            if (!Finished(actor, 1.0f)) return false;
            in_transition = false;
            Play(actor, id.c_str(), speed, relative_start);
            if (!wait) return true;
        }
        if (!wait) return true;
        return Finished(actor, stop ? 1.0f : relative_wait_end);
    }
    void Play(SOActor* actor, const char* what, float play_speed, float start) {
        ActorAnimationTrack* track =
            actor->PlayAnimationWithDelayPlaybackSpeedAndPosition(what, 0.0f, play_speed, start);
        track_serial = track ? track->serial : 0;
        has_track = track != nullptr;
    }
    // The tracked animation ended, or passed the relative position of its length.
    bool Finished(SOActor* actor, float relative_end) {
        if (!has_track) return true;
        const int index = actor->FindAnimationTrackIndex(track_serial);
        if (index < 0) return true;
        const ActorAnimationTrack& track = actor->animation_tracks[index];
        if (!track.IsPlaying()) return true;
        return relative_end < 1.0f && track.GetPlaybackPosition() >= relative_end * track.GetLength();
    }
    String id;
    String transition;
    bool stop = false;
    bool wait = false;
    float speed = 1.0f;
    float relative_start = 0.0f;
    float relative_wait_end = 1.0f;
    bool in_transition = false;
    bool has_track = false;
    uint32_t track_serial = 0;
};

class WaitAction : public ActorAction {
public:
    const char* GetName() const override { return "wait_action"; }
    bool Update(SOActor* actor, float frame_time) override {
        StopActorMoving(actor);
        elapsed += frame_time;
        return elapsed >= seconds;
    }
    float seconds = 0.0f;
    float elapsed = 0.0f;
};

// Done when the actor receives a command of the word (with that text, when one is given).
class WaitForCommandWordAction : public ActorAction {
public:
    const char* GetName() const override { return "wait_for_command_word_action"; }
    bool Update(SOActor* actor, float) override {
        StopActorMoving(actor);
        return heard;
    }
    void OnCommand(SOActor*, Command* command) override {
        if (!command || command->command_word != word) return;
        if (!value.IsEmpty() && strcmp(command->text.c_str(), value.c_str()) != 0) return;
        heard = true;
    }
    uint16_t word = 0;
    String value;
    bool heard = false;
};

// Waits until the script's IsWaiting() returns true. The script gets a machine of its own
// with so_self set to the actor's handle.
class WaitForScriptAction : public ActorAction {
public:
    ~WaitForScriptAction() override {
        if (vm) GetScriptService().DestroyVM(vm);
    }
    const char* GetName() const override { return "wait_for_script"; }
    void Start(SOActor* actor) override {
        // Like the scripts run by the queue: only for stages of the game's own content.
        if (!actor->stage || !actor->stage->MayRunStageScripts()) {
            Log("Actor action queue: wait script of '%s' refused outside the game's own stages.\n",
                actor->GetDescription().c_str());
            return;
        }
        ScriptService& scripts = GetScriptService();
        vm = scripts.CreateVM("ActorActionWaitForScript");
        if (!vm) return;
        scripts.NewIntegerSlot(vm, "so_self", static_cast<SQInteger>(actor->GetHandle()));
        scripts.ExecString(vm, script.c_str());
        if (!scripts.HasFunction(vm, "IsWaiting")) {
            Log("Actor action queue: the wait script of '%s' has no IsWaiting(); not waiting.\n",
                actor->GetDescription().c_str());
            scripts.DestroyVM(vm);
            vm = nullptr;
        }
    }
    bool Update(SOActor* actor, float) override {
        StopActorMoving(actor);
        if (!vm) return true;
        ScriptService& scripts = GetScriptService();
        const SQInteger top = scripts.BeginCall(vm, "IsWaiting");
        SQBool result = SQTrue;  // a failing call ends the wait
        if (scripts.CallFunction(vm, 0)) sq_getbool(vm, -1, &result);
        sq_settop(vm, top);
        return result != SQFalse;
    }
    String script;
    HSQUIRRELVM vm = nullptr;
};

// The actions that act once and are done at once.
class InstantAction : public ActorAction {
public:
    enum Kind { RUN_SCRIPT, SEND_COMMAND, SET_SOLID, SET_VISIBLE, ANIMATE_CAMERA, CLEAR_QUEUE };
    const char* GetName() const override {
        static const char* const names[] = {"run_script_action", "send_command_word_action", "set_solid_action",
                                            "set_visible_action", "animate_camera_action", "clear_queue_action"};
        return names[kind];
    }
    bool Update(SOActor* actor, float) override {
        Stage* stage = actor->stage;
        switch (kind) {
            case RUN_SCRIPT: RunScript(actor); break;
            case SEND_COMMAND: {
                SOActor* to = ActorOf(target.Get());
                if (!to || !stage) break;
                if (delay > 0.0f) stage->SendStageObjectCommandDelayed(to, &command, delay);
                else stage->SendStageObjectCommand(to, &command);
                break;
            }
            case SET_SOLID: actor->SetActorFlag(ACTOR_FLAG_SOLID, flag); break;
            case SET_VISIBLE: actor->SetFlag(SO_FLAG_VISIBLE, flag); break;
            case ANIMATE_CAMERA: RunScript(actor); break;
            case CLEAR_QUEUE:
                if (SOActor* to = ActorOf(target.Get())) {
                    if (to != actor) to->ClearActionQueue();
                }
                break;
        }
        return true;
    }
    // In the stage's script machine with so_self set, like the "run_script" command: only for
    // stages of the game's own content. A camera animation's script also finds the handle of
    // the stage's active camera, the one it animates, in so_camera (0 without one).
    void RunScript(SOActor* actor) {
        Stage* stage = actor->stage;
        if (!stage || script.IsEmpty()) return;
        if (!stage->MayRunStageScripts()) {
            Log("Actor action queue: script refused, the stage '%s' is not part of the game's content.\n",
                stage->filename.c_str());
            return;
        }
        if (!stage->misc_script_vm) return;
        ScriptService& scripts = GetScriptService();
        scripts.NewIntegerSlot(stage->misc_script_vm, "so_self", static_cast<SQInteger>(actor->GetHandle()));
        if (kind == ANIMATE_CAMERA) {
            const StageObject* camera = stage->active_camera;
            scripts.NewIntegerSlot(stage->misc_script_vm, "so_camera",
                                   static_cast<SQInteger>(camera ? camera->GetHandle() : 0));
        }
        scripts.ExecString(stage->misc_script_vm, script.c_str());
    }
    Kind kind = RUN_SCRIPT;
    String script;
    StageObjectHandle target;
    Command command;
    float delay = 0.0f;
    bool flag = false;
};

uint16_t QueueActionWord() { return GetCommandWordId("queue_action"); }

}  // namespace

// ---- Action objects. ----

ActorAction::~ActorAction() {
    for (ActorAction* sub : sub_actions) delete sub;
    sub_actions.Clear();
}

void ActorAction::OnCleared(SOActor*) {}
void ActorAction::Start(SOActor*) {}
bool ActorAction::Update(SOActor*, float) { return true; }
void ActorAction::OnCommand(SOActor*, Command*) {}

ActorAction* CreateActorAction(SOActor* actor, const Command* command) {
    if (!actor || !command) return nullptr;
    const std::vector<std::string> parts = SplitText(command->text.c_str());
    const char* name = Part(parts, 0);
    const KeyValueStore* values = command->parameters;
    const vec3_t position = {command->position[0], command->position[1], command->position[2]};

    if (Is(kActionMove, name)) {
        MoveAction* move = new MoveAction();
        const char* path_text = values ? values->GetKeyValueString("path", nullptr) : nullptr;
        if (path_text) {
            PathData path;
            path.FromString(path_text);
            for (const PathNode& node : path.nodes) move->points.Add({node.x, node.y, node.z});
        } else {
            move->points.Add(position);
        }
        return move;
    }
    if (Is(kActionTurn, name) || Is(kActionTurnTowardsPosition, name)) {
        TurnAction* turn = new TurnAction();
        turn->towards_position = Is(kActionTurnTowardsPosition, name);
        turn->angle = command->float_value;
        turn->position = position;
        turn->multiplier = values ? values->GetKeyValueFloat("turn_speed_multiplier", 1.0f) : 1.0f;
        return turn;
    }
    if (Is(kActionSnapToBone, name)) {
        SnapAction* snap = new SnapAction();
        snap->position = position;
        snap->angle = command->float_value;
        return snap;
    }
    if (Is(kActionPlayAnimation, name) || Is(kActionStopAnimation, name)) {
        AnimationAction* animation = new AnimationAction();
        animation->stop = Is(kActionStopAnimation, name);
        animation->id = Part(parts, 1);
        animation->wait = command->boolean_value != 0;
        if (values) {
            animation->transition = values->GetKeyValueString("transition_animation_id", "");
            animation->speed = values->GetKeyValueFloat("playback_speed", 1.0f);
            animation->relative_start =
                values->GetKeyValueFloat("relative_play_start_timeline_position_between_0_and_1", 0.0f);
            animation->relative_wait_end =
                values->GetKeyValueFloat("relative_wait_end_position_between_0_and_1", 1.0f);
        }
        return animation;
    }
    if (Is(kActionWait, name)) {
        WaitAction* wait = new WaitAction();
        wait->seconds = command->float_value;
        return wait;
    }
    if (Is(kActionWaitForCommandWord, name)) {
        const uint16_t word = GetCommandWordId(Part(parts, 1));
        if (!word) {
            Log("Actor action queue: unknown command word '%s' to wait for.\n", Part(parts, 1));
            return nullptr;
        }
        WaitForCommandWordAction* wait = new WaitForCommandWordAction();
        wait->word = word;
        wait->value = Part(parts, 2);
        return wait;
    }
    if (Is(kActionWaitForScript, name)) {
        WaitForScriptAction* wait = new WaitForScriptAction();
        wait->script = values ? values->GetKeyValueScript("script", "") : "";
        return wait;
    }
    InstantAction* instant = new InstantAction();
    if (Is(kActionRunScript, name) || Is(kActionAnimateCamera, name)) {
        instant->kind = Is(kActionRunScript, name) ? InstantAction::RUN_SCRIPT : InstantAction::ANIMATE_CAMERA;
        instant->script = values ? values->GetKeyValueScript("script", "") : "";
        return instant;
    }
    if (Is(kActionSendCommandWord, name)) {
        instant->kind = InstantAction::SEND_COMMAND;
        instant->target = command->object;
        const KeyValue* carried = values ? values->FindKeyValue("command_word_with_parms") : nullptr;
        if (carried && carried->type == KEY_VALUE_TYPE_COMMAND_WORD &&
            static_cast<const KeyValueCommandWord*>(carried)->command) {
            instant->command = *static_cast<const KeyValueCommandWord*>(carried)->command;
            instant->delay = command->float_value;
        } else {
            const uint16_t word = GetCommandWordId(Part(parts, 1));
            if (!word) {
                Log("Actor action queue: unknown command word '%s' to send.\n", Part(parts, 1));
                delete instant;
                return nullptr;
            }
            instant->command.InitWithCommandWord(word);
            instant->command.text = Part(parts, 2);
        }
        return instant;
    }
    if (Is(kActionSetSolid, name) || Is(kActionSetVisible, name)) {
        instant->kind = Is(kActionSetSolid, name) ? InstantAction::SET_SOLID : InstantAction::SET_VISIBLE;
        instant->flag = command->boolean_value != 0;
        return instant;
    }
    if (Is(kActionClearQueueAction, name)) {
        instant->kind = InstantAction::CLEAR_QUEUE;
        instant->target = command->object;
        return instant;
    }
    delete instant;
    Log("Actor action queue: unknown action '%s'.\n", name);
    return nullptr;
}

ActionQueueQueries& GetActionQueueQueries() {
    static ActionQueueQueries queries;
    return queries;
}

float GetDistanceCandidateAngle(float straight_angle, int k) {
    if (k <= 0) return straight_angle;
    const double step = 0.1308996938995747 * static_cast<double>((k + 1) / 2);
    return static_cast<float>(k % 2 == 1 ? straight_angle - step : straight_angle + step);
}

// ---- The receiver and the queue's upkeep. ----

void SOActor::HandleActionQueueCommand(Command* command) {
    if (!command || !command->command_word) return;
    // Every command an actor takes passes here: its word's name is compared, which costs less
    // than looking the queue word's id up by its name.
    if (IsCommandWord(command, "queue_action")) {
        const std::vector<std::string> parts = SplitText(command->text.c_str());
        if (Is(kActionSetLastAsCurrent, Part(parts, 0))) {
            if (actions.Count() > 1) {
                ActorAction* last = actions[actions.Count() - 1];
                actions.RemoveAt(actions.Count() - 1);
                actions.Add(nullptr);
                for (int i = actions.Count() - 1; i > 0; i--) actions[i] = actions[i - 1];
                actions[0] = last;
            }
            return;
        }
        if (Is(kActionClearQueue, Part(parts, 0))) {
            ClearActionQueue();
            return;
        }
        if (ActorAction* action = CreateActorAction(this, command)) {
            actions.Add(action);
            // A sleeping actor does not think: the queue keeps it awake while it runs.
            KeepAwake(1.0f);
        }
        return;
    }
    if (actions.Count() > 0) actions[0]->OnCommand(this, command);
}

void SOActor::UpdateActionQueue(float frame_time) {
    // Actions that finish at once hand over to the next in the same think; one that waits
    // ends the think's work. The bound keeps a long list of instant actions from stalling.
    for (int done = 0; done < 64 && actions.Count() > 0 && serial != 0; done++) {
        ActorAction* current = actions[0];
        if (!current->started) {
            current->started = true;
            current->Start(this);
            if (actions.Count() == 0 || actions[0] != current) continue;
        }
        if (!current->Update(this, frame_time)) {
            KeepAwake(1.0f);
            return;
        }
        // The action may have cleared the queue (its own included) or reordered it.
        int index = -1;
        for (int i = 0; i < actions.Count() && index < 0; i++) {
            if (actions[i] == current) index = i;
        }
        if (index < 0) continue;
        actions.RemoveAt(index);
        delete current;
    }
}

void SOActor::ClearActionQueue() {
    while (actions.Count() > 0) {
        ActorAction* last = actions[actions.Count() - 1];
        if (!last || !last->clearable) break;
        last->OnCleared(this);
        delete last;
        actions.RemoveAt(actions.Count() - 1);
    }
}

void SOActor::DeleteAllActions() {
    for (ActorAction* action : actions) {
        for (ActorAction* sub : action->sub_actions) delete sub;
        action->sub_actions.Clear();
    }
    for (ActorAction* action : actions) delete action;
    actions.Clear();
}

// ---- The queue operations. ----

namespace {

// The queue_action command with the text; the fill sets the rest; then it goes to the actor
// through the stage's per-frame command list.
template <typename Fill>
void SendAction(SOActor* actor, const String& text, Fill fill) {
    if (!actor || !actor->stage) return;
    Command command;
    command.InitWithCommandWord(QueueActionWord());
    command.text = text;
    fill(&command);
    actor->stage->QueueActorCommand(actor, &command);
}

void SendAction(SOActor* actor, const String& text) {
    SendAction(actor, text, [](Command*) {});
}

String Joined(const String& name, const char* a, const char* b = nullptr) {
    String text = name + "," + (a ? a : "");
    if (b) text = text + "," + b;
    return text;
}

// The bone's point and the heading of its z axis in the x-y plane; false without the bone.
bool BoneTarget(SOActor* target, const char* bone_id, vec3_t* point, float* angle) {
    if (!target || !bone_id || !bone_id[0] || !target->HasBone(bone_id)) return false;
    float m[16];
    target->GetBoneTransform(bone_id, m);
    *point = {m[3], m[7], m[11]};
    *angle = std::atan2(m[6], m[2]);
    return true;
}

}  // namespace

void SOActor::SetLastQueuedActionAsCurrent() { SendAction(this, kActionSetLastAsCurrent); }

void SOActor::QueueActionMove(const vec3_t& position) {
    SendAction(this, kActionMove, [&](Command* c) {
        c->position[0] = position.x;
        c->position[1] = position.y;
        c->position[2] = position.z;
    });
}

void SOActor::QueueActionMoveAlongPath(const KeyValue* path) {
    if (!path) return;
    const String text = path->ToString();
    SendAction(this, kActionMove, [&](Command* c) { c->parameters->SetKeyValueString("path", text.c_str()); });
}

void SOActor::QueueActionMoveToBone(SOActor* target, const char* bone_id) {
    vec3_t point;
    float angle;
    if (!BoneTarget(target, bone_id, &point, &angle)) return;
    QueueActionMove(point);
    QueueActionTurn(angle, 1.0f);
}

void SOActor::QueueActionSnapToBone(SOActor* target, const char* bone_id) {
    vec3_t point;
    float angle;
    if (!BoneTarget(target, bone_id, &point, &angle)) return;
    SendAction(this, kActionSnapToBone, [&](Command* c) {
        c->position[0] = point.x;
        c->position[1] = point.y;
        c->position[2] = point.z;
        c->float_value = angle;
    });
}

bool SOActor::IsPointReachable(const vec3_t& point) {
    if (!stage) return false;
    ActionQueueQueries& queries = GetActionQueueQueries();
    Array<vec3_t> path;
    const bool found = queries.find_path ? queries.find_path(this, point, &path) : FindPath(point, &path, 100000.0f);
    if (!found || path.Count() == 0) return false;
    SplinePath spline;
    spline.SetPoints(path.Items(), path.Count(), false, 1, 1.0f);
    const float radius = collider_bounds.radius_xy;
    for (int i = 0; i < spline.GetSegmentCount(); i++) {
        const vec3_t a = spline.EvaluateSegmentByIndex(i, 0.0f);
        const vec3_t b = spline.EvaluateSegmentByIndex(i, 1.0f);
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        int steps = static_cast<int>(std::sqrt(dx * dx + dy * dy + dz * dz) / 30.0f);
        if (steps > 20) steps = 20;
        if (steps < 2) steps = 1;
        vec3_t from = a;
        for (int s = 1; s <= steps; s++) {
            const vec3_t to = spline.EvaluateSegmentByIndex(i, static_cast<float>(s) / static_cast<float>(steps));
            if (!IsSegmentClear(stage, from, to, radius)) return false;
            from = to;
        }
    }
    return true;
}

void SOActor::QueueActionMoveToDistanceFromActor(SOActor* target, float distance) {
    if (!target) return;
    const vec3_t t = PositionOf(target);
    const vec3_t a = PositionOf(this);
    float dx = t.x - a.x, dy = t.y - a.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    }
    const float straight = std::atan2(dy, dx);
    float chosen_angle = straight;
    vec3_t chosen = {t.x - std::cos(straight) * distance, t.y - std::sin(straight) * distance, t.z};
    for (int k = 0; k < kDistanceCandidateCount; k++) {
        const float b = GetDistanceCandidateAngle(straight, k);
        const vec3_t candidate = {t.x - std::cos(b) * distance, t.y - std::sin(b) * distance, t.z};
        if (IsPointReachable(candidate)) {
            chosen = candidate;
            chosen_angle = b;
            break;
        }
    }
    QueueActionMove(chosen);
    QueueActionTurn(chosen_angle, 1.0f);
}

void SOActor::QueueActionTurn(float angle, float turn_speed_multiplier) {
    SendAction(this, kActionTurn, [&](Command* c) {
        c->float_value = angle;
        c->parameters->SetKeyValueFloat("turn_speed_multiplier", turn_speed_multiplier);
    });
}

void SOActor::QueueActionTurnTowardsPosition(float x, float y, float turn_speed_multiplier) {
    SendAction(this, kActionTurnTowardsPosition, [&](Command* c) {
        c->position[0] = x;
        c->position[1] = y;
        c->position[2] = 0.0f;
        c->parameters->SetKeyValueFloat("turn_speed_multiplier", turn_speed_multiplier);
    });
}

void SOActor::QueueActionPlayAnimation(const char* id, bool wait) {
    SendAction(this, Joined(kActionPlayAnimation, id), [&](Command* c) { c->boolean_value = wait; });
}

void SOActor::QueueActionPlayAnimationWithParameters(const char* id, bool wait, float speed, float relative_start,
                                                     float relative_wait_end) {
    SendAction(this, Joined(kActionPlayAnimation, id), [&](Command* c) {
        c->boolean_value = wait;
        c->parameters->SetKeyValueFloat("playback_speed", speed);
        c->parameters->SetKeyValueFloat("relative_play_start_timeline_position_between_0_and_1", relative_start);
        c->parameters->SetKeyValueFloat("relative_wait_end_position_between_0_and_1", relative_wait_end);
    });
}

void SOActor::QueueActionStopAnimation(const char* id, bool wait) {
    SendAction(this, Joined(kActionStopAnimation, id), [&](Command* c) { c->boolean_value = wait; });
}

void SOActor::QueueActionPlayAnimationWithTransition(const char* id, const char* transition_id, bool wait) {
    SendAction(this, Joined(kActionPlayAnimation, id), [&](Command* c) {
        c->boolean_value = wait;
        c->parameters->SetKeyValueString("transition_animation_id", transition_id ? transition_id : "");
    });
}

void SOActor::QueueActionStopAnimationWithTransition(const char* id, const char* transition_id, bool wait) {
    SendAction(this, Joined(kActionStopAnimation, id), [&](Command* c) {
        c->boolean_value = wait;
        c->parameters->SetKeyValueString("transition_animation_id", transition_id ? transition_id : "");
    });
}

void SOActor::QueueActionWait(float seconds) {
    SendAction(this, kActionWait, [&](Command* c) { c->float_value = seconds; });
}

void SOActor::QueueActionWaitForCommandWord(const char* command_word, const char* string_value) {
    SendAction(this, Joined(kActionWaitForCommandWord, command_word, string_value ? string_value : ""));
}

void SOActor::QueueActionWaitForScript(const char* script) {
    SendAction(this, kActionWaitForScript, [&](Command* c) { c->parameters->SetKeyValueScript("script", script); });
}

void SOActor::QueueActionRunScript(const char* script) {
    SendAction(this, kActionRunScript, [&](Command* c) { c->parameters->SetKeyValueScript("script", script); });
}

void SOActor::QueueActionSendCommandWord(SOActor* target, const char* command_word, const char* string_value) {
    SendAction(this, Joined(kActionSendCommandWord, command_word, string_value ? string_value : ""),
               [&](Command* c) { c->object.Set(target); });
}

void SOActor::QueueActionSendCommand(SOActor* target, const Command* command, float delay) {
    if (!command) return;
    SendAction(this, kActionSendCommandWord, [&](Command* c) {
        c->object.Set(target);
        c->float_value = delay;
        c->parameters->SetKeyValueCommandWord("command_word_with_parms", command);
    });
}

void SOActor::QueueActionSetSolid(bool solid) {
    SendAction(this, kActionSetSolid, [&](Command* c) { c->boolean_value = solid; });
}

void SOActor::QueueActionSetVisible(bool visible) {
    SendAction(this, kActionSetVisible, [&](Command* c) { c->boolean_value = visible; });
}

void SOActor::QueueActionAnimateCamera(const char* script) {
    SendAction(this, kActionAnimateCamera, [&](Command* c) { c->parameters->SetKeyValueScript("script", script); });
}

void SOActor::QueueActionClearQueue(SOActor* target) {
    SendAction(this, kActionClearQueueAction, [&](Command* c) { c->object.Set(target); });
}
