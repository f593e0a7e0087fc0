// The commands the stage keeps for its objects: commands sent with a delay, which each object
// holds in due order until its actor's step queues them, and the queue of commands for actors
// that the next step hands over; and the stage's step of an awake actor's life, which the actor
// itself runs.
#include <cstring>

#include "framework/stage/objects/stage_actor.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_internal.h"

namespace {

using stage_internal::Exists;

StageActor* AsActor(StageObject* object) {
    return object && object->serial != 0 && object->type == SO_TYPE_ACTOR ? static_cast<StageActor*>(object)
                                                                           : nullptr;
}

bool SameText(const Command& a, const Command& b) {
    const char* ta = a.text.c_str();
    const char* tb = b.text.c_str();
    if (!ta || !tb || !ta[0] || !tb[0]) return false;
    return strcmp(ta, tb) == 0;
}

}  // namespace

bool StageCommandsEqual(const Command& a, const Command& b) {
    if (a.command_word != b.command_word || a.boolean_value != b.boolean_value ||
        a.integer_value != b.integer_value || a.float_value != b.float_value || a.reserved != b.reserved) {
        return false;
    }
    for (int i = 0; i < 3; i++) {
        if (a.position[i] != b.position[i]) return false;
    }
    if (a.object.Get() != b.object.Get()) return false;
    return SameText(a, b);
}

// ---- Delayed commands. ----

DelayedCommand* Stage::SendStageObjectCommandDelayed(StageObject* object, const Command* command, float delay) {
    if (!object || !command) return nullptr;
    DelayedCommand* record = new DelayedCommand();
    record->creation_time = static_cast<int32_t>(stage_time);
    record->due_time = stage_time + static_cast<uint32_t>(static_cast<int64_t>(delay * 1000.0f));
    record->receiver.Set(object);
    record->command = *command;
    Array<DelayedCommand*>& list = object->delayed_commands;
    int at = 0;
    while (at < list.Count() && list[at]->due_time <= record->due_time) at++;
    list.Add(record);
    for (int i = list.Count() - 1; i > at; i--) {
        DelayedCommand* moved = list[i];
        list[i] = list[i - 1];
        list[i - 1] = moved;
    }
    return record;
}

void Stage::RunDueDelayedCommands(StageActor* actor) {
    if (!actor) return;
    Array<DelayedCommand*>& list = actor->delayed_commands;
    while (list.Count() > 0 && list[0]->due_time < stage_time) {
        DelayedCommand* record = list[0];
        list.RemoveAt(0);
        if (StageActor* receiver = AsActor(static_cast<StageObject*>(record->receiver.Get()))) {
            QueueActorCommand(receiver, &record->command);
        }
        delete record;
    }
}

DelayedCommand* Stage::FindDelayedCommandByWord(StageObject* object, uint16_t word) const {
    if (!object) return nullptr;
    for (DelayedCommand* record : object->delayed_commands) {
        if (record->command.command_word == word) return record;
    }
    return nullptr;
}

DelayedCommand* Stage::FindDelayedCommand(StageObject* object, const Command* command) const {
    if (!object || !command) return nullptr;
    for (DelayedCommand* record : object->delayed_commands) {
        if (StageCommandsEqual(record->command, *command)) return record;
    }
    return nullptr;
}

void Stage::RemoveDelayedCommands(StageObject* object, const Command* command) {
    if (!object || !command) return;
    Array<DelayedCommand*>& list = object->delayed_commands;
    for (int i = list.Count() - 1; i >= 0; i--) {
        if (!StageCommandsEqual(list[i]->command, *command)) continue;
        delete list[i];
        list.RemoveAt(i);
    }
}

bool Stage::IsCommandQueued(const StageObject* object, uint16_t word) const {
    if (!object) return false;
    for (const StageCommandQueueEntry& entry : command_queue) {
        if (entry.target == object && entry.command.command_word == word) return true;
    }
    return false;
}

bool Stage::IsEqualCommandQueued(const StageObject* object, const Command* command) const {
    if (!object || !command) return false;
    for (const StageCommandQueueEntry& entry : command_queue) {
        if (entry.target == object && StageCommandsEqual(entry.command, *command)) return true;
    }
    return false;
}

void Stage::ForgetQueuedCommandsOf(const StageObject* object) {
    if (!object) return;
    for (StageCommandQueueEntry& entry : command_queue) {
        if (entry.target == object) entry.target = nullptr;
    }
}

// ---- The actor step. ----

void Stage::UpdateActor(StageActor* actor, float step_length) {
    if (Exists(actor)) actor->StepLife(this, step_length);
}
