// The scriptable AIs and the performance-test runner.
#include "framework/script/actor_ai_scriptable.h"

#include <cmath>
#include <cstring>

#include "engine/data/command_words.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/ai_behavior.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"

// ---- The shared machine. ----

ScriptableAIMachine::~ScriptableAIMachine() {
    if (vm) SquirrelManager::Instance().DestroyVM(vm);
}

// ---- Scriptable. ----

String ActorAIScriptable::GetMachineName(const char* type_file_name) {
    return String("ActorAIScriptable.") + (type_file_name ? type_file_name : "");
}

String ActorAIScriptable::GetDescription() const {
    return String("Scriptable AI that can be implemented using Cobaltfern Scripting API.");
}

void ActorAIScriptable::ReleaseResources() {
    machine.reset();
    has_on_allocate_actor = has_on_deallocate_actor = has_on_game_start = has_on_think = false;
}

void ActorAIScriptable::OnTypeLoaded(ActorType* type) {
    machine.reset();
    if (type && !type->embedded_ai_script.IsEmpty()) {
        SquirrelManager& scripts = SquirrelManager::Instance();
        const String vm_name = GetMachineName(type->GetFileName());
        HSQUIRRELVM vm = scripts.CreateVM(vm_name.c_str());
        if (vm) {
            machine = std::make_shared<ScriptableAIMachine>(vm);
            scripts.ExecString(vm, type->embedded_ai_script.c_str());
        }
    }
    HSQUIRRELVM vm = GetVM();
    SquirrelManager& scripts = SquirrelManager::Instance();
    has_on_allocate_actor = vm && scripts.HasFunction(vm, "OnAllocateActor");
    has_on_deallocate_actor = vm && scripts.HasFunction(vm, "OnDeallocateActor");
    has_on_game_start = vm && scripts.HasFunction(vm, "OnGameStart");
    has_on_think = vm && scripts.HasFunction(vm, "OnThink");
}

void ActorAIScriptable::CallWithHandle(SOActor* actor, const char* function, bool defined) {
    HSQUIRRELVM vm = GetVM();
    if (!vm || !defined || !actor) return;
    SquirrelManager::Instance().CallFunctionWithInteger(vm, function, static_cast<SQInteger>(actor->GetHandle()));
}

void ActorAIScriptable::OnAllocateActor(SOActor* actor) {
    if (!actor) return;
    // An actor its stage is still creating has no handle yet (the stage registers it when it
    // finishes the creation).
    if (actor->stage && actor->handle_index == 0 && !actor->HasFlag(SO_FLAG_FINALIZED)) {
        actor->allocation_script_pending = true;
        return;
    }
    CallWithHandle(actor, "OnAllocateActor", has_on_allocate_actor);
}

void ActorAIScriptable::OnActorRegistered(SOActor* actor) {
    if (!actor || !actor->allocation_script_pending) return;
    actor->allocation_script_pending = false;
    CallWithHandle(actor, "OnAllocateActor", has_on_allocate_actor);
}

void ActorAIScriptable::OnDeallocateActor(SOActor* actor) {
    if (actor && actor->allocation_script_pending) {
        actor->allocation_script_pending = false;
        return;
    }
    CallWithHandle(actor, "OnDeallocateActor", has_on_deallocate_actor);
}

void ActorAIScriptable::OnGameStart(SOActor* actor) { CallWithHandle(actor, "OnGameStart", has_on_game_start); }

void ActorAIScriptable::OnThink(SOActor* actor, ActorIntent*, float frame_time) {
    HSQUIRRELVM vm = GetVM();
    if (!vm || !has_on_think || !actor) return;
    SquirrelManager& scripts = SquirrelManager::Instance();
    const SQInteger top = scripts.BeginCall(vm, "OnThink");
    sq_pushinteger(vm, static_cast<SQInteger>(actor->GetHandle()));
    sq_pushfloat(vm, static_cast<SQFloat>(frame_time));
    scripts.CallFunction(vm, 2);
    sq_settop(vm, top);
}

// ---- ScriptableBehavioral. ----

ActorAIScriptableBehavioral::ActorAIScriptableBehavioral(const ActorAIScriptableBehavioral& other)
    : ActorAIScriptable(other) {
    for (int i = 0; i < kMaxSlots; i++) slots[i] = ScriptableBehaviorSlot();
    slot_count = other.slot_count;
    for (int i = 0; i < slot_count && i < kMaxSlots; i++) slots[i] = other.slots[i];
}

String ActorAIScriptableBehavioral::GetDescription() const {
    return String("Scriptable AI that can be implemented using Cobaltfern Scripting API. Also supports behaviors.");
}

namespace {

int BehaviorCount(const SOActor* actor) { return actor->attributes.behaviors.Count(); }

}  // namespace

void ActorAIScriptableBehavioral::OnGameStart(SOActor* actor) {
    ActorAIScriptable::OnGameStart(actor);
    if (!actor) return;
    const int count = BehaviorCount(actor);
    if (count > kMaxSlots) {
        FrameworkServices::Instance().PrintWarning(
            "ActorAIScriptableBehavioral::OnGameStart - too many behaviors, not using all.");
    }
    if (count == 0) return;
    for (int i = 0; i < count && i < kMaxSlots; i++) {
        AIBehavior* behavior = actor->attributes.behaviors[i];
        if (i >= slot_count) {
            ScriptableBehaviorSlot slot;
            slot.interval = behavior->think_interval;
            slots[i] = slot;
            slot_count = i + 1;
        }
        behavior->OnGameStart(actor);
    }
}

void ActorAIScriptableBehavioral::OnThink(SOActor* actor, ActorIntent* intent, float frame_time) {
    if (!actor || !intent) return;
    intent->direction[0] = intent->direction[1] = intent->direction[2] = 0.0f;
    ActorAIScriptable::OnThink(actor, intent, frame_time);
    const int count = BehaviorCount(actor);
    for (int i = 0; i < count && i < kMaxSlots && i < slot_count; i++) {
        ScriptableBehaviorSlot& slot = slots[i];
        if (!slot.enabled) continue;
        AIBehavior* behavior = actor->attributes.behaviors[i];
        const bool steering = (behavior->flags & AI_BEHAVIOR_STEERING) != 0;
        if (slot.interval > 0.0f) {
            const bool due = actor->stage && actor->stage->HasIntervalElapsed(slot.interval,
                                                                              slot.interval * actor->random_phase);
            if (!steering) {
                if (due) behavior->Think(actor, frame_time);
                continue;
            }
            if (!due) {
                for (int k = 0; k < 3; k++) intent->direction[k] += slot.cached_steering[k];
                continue;
            }
        } else if (!steering) {
            behavior->Think(actor, frame_time);
            continue;
        }
        const vec3_t steer = behavior->GetSteering(actor);
        slot.cached_steering[0] = slot.weight * steer.x;
        slot.cached_steering[1] = slot.weight * steer.y;
        slot.cached_steering[2] = slot.weight * steer.z;
        for (int k = 0; k < 3; k++) intent->direction[k] += slot.cached_steering[k];
        behavior->Think(actor, frame_time);
    }
    const float length = std::sqrt(intent->direction[0] * intent->direction[0] +
                                   intent->direction[1] * intent->direction[1] +
                                   intent->direction[2] * intent->direction[2]);
    if (length > 1.0f) {
        for (int k = 0; k < 3; k++) intent->direction[k] /= length;
    }
}

void ActorAIScriptableBehavioral::OnStageStartGame(SOActor* actor) {
    if (!actor) return;
    for (AIBehavior* behavior : actor->attributes.behaviors) behavior->OnStageStartGame(actor);
}

void ActorAIScriptableBehavioral::OnCollision(SOActor* actor, PhysicsContact* contact) {
    if (!actor) return;
    const int count = BehaviorCount(actor);
    for (int i = 0; i < count && i < kMaxSlots && i < slot_count; i++) {
        if (slots[i].enabled) actor->attributes.behaviors[i]->OnCollision(actor, contact);
    }
}

void ActorAIScriptableBehavioral::OnCommand(SOActor* actor, Command* command) {
    ActorAI::OnCommand(actor, command);
    if (!actor || !command || !command->command_word) return;
    const char* word = GetCommandWordName(command->command_word);
    const int count = BehaviorCount(actor);
    if (word && strcmp(word, "adjust_ai_behavior") == 0) {
        if (command->text.IsEmpty()) return;
        for (int i = 0; i < count; i++) {
            if (strcmp(actor->attributes.behaviors[i]->GetName(), command->text.c_str()) != 0) continue;
            // A behaviour beyond the slots has none to change.
            if (i < kMaxSlots) {
                slots[i].enabled = command->boolean_value ? 1 : 0;
                slots[i].weight = command->float_value;
            }
            return;
        }
        return;
    }
    for (int i = 0; i < count && i < kMaxSlots && i < slot_count; i++) {
        AIBehavior* behavior = actor->attributes.behaviors[i];
        if (slots[i].enabled && (behavior->flags & AI_BEHAVIOR_RECEIVES_COMMANDS)) behavior->OnCommand(actor, command);
    }
}

void ActorAIScriptableBehavioral::OnTakeDamage(DamageInfo* damage) { ActorAI::OnTakeDamage(damage); }

// ---- PerformanceTestRunner. ----

String ActorAIPerformanceTestRunner::GetDescription() const {
    return String("Performance test actor which moves into direction determined by its PUID.");
}

void ActorAIPerformanceTestRunner::OnGameStart(SOActor* actor) {
    if (actor) actor->SetAwake(true);
}

void ActorAIPerformanceTestRunner::OnThink(SOActor* actor, ActorIntent* intent, float frame_time) {
    if (!actor || !intent) return;
    const float two_pi = 6.28318530717958647692f;
    float angle = actor->transform.GetAngle();
    intent->direction[0] = std::cos(angle);
    intent->direction[1] = std::sin(angle);
    intent->direction[2] = 0.0f;
    angle += frame_time * (2.0f * actor->GetPUIDRandomValue() - 1.0f);
    if (angle > two_pi) angle -= two_pi;
    if (angle < -two_pi) angle += two_pi;
    actor->transform.SetAngle(angle);
}
