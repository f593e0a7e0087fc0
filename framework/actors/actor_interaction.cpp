// Actor interactions: trigger names, tag texts, copying, the script machine and its hooks,
// performing, the command-word trigger, the scan of one interaction for one activator, the
// metadata script and the texts for localisation.
#include "framework/actors/actor_interaction.h"

#include <cmath>
#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/interaction_instances.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/localization_manager.h"
#include "framework/services/script_paths.h"
#include "framework/services/script_service.h"
#include "framework/stage/stage.h"

namespace {

const char* const kTriggerNames[] = {"NONE",          "PRESS_BUTTON",   "HOLD_DOWN_BUTTON",
                                     "ENTER_RADIUS",  "ON_GAME_START",  "ON_DEATH_START",
                                     "ON_COMMAND_WORD", "ON_INTERVAL",  "ON_CREATE"};

const char* const kHookNames[6] = {"IsInteractionAvailable", "OnInteraction",       "OnInteractionStarted",
                                   "OnInteractionCancelled", "OnActorEntersRadius", "OnActorLeavesRadius"};

SOActor* ActorOf(const StageObjectHandle& handle) {
    StageObject* object = static_cast<StageObject*>(handle.Get());
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

so_handle HandleOf(const SOActor* actor) { return actor ? actor->GetHandle() : 0; }

// A command reset to one word with nothing else.
void ResetCommandToWord(Command* command, const char* word_name) {
    Command fresh;
    fresh.InitWithCommandWord(word_name ? GetCommandWordId(word_name) : 0);
    *command = fresh;
}

}  // namespace

// ---- Construction and copying. ----

ActorInteraction::~ActorInteraction() { ReleaseScriptVM(); }

ActorInteraction::ActorInteraction(const ActorInteraction& other) { CopyFields(other); }

ActorInteraction& ActorInteraction::operator=(const ActorInteraction& other) {
    if (this != &other) CopyFields(other);
    return *this;
}

void ActorInteraction::CopyFields(const ActorInteraction& o) {
    id = o.id;
    enabled = o.enabled;
    disable_after_interaction = o.disable_after_interaction;
    inherited = o.inherited;
    type_interaction = o.type_interaction;
    trigger = o.trigger;
    trigger_parameter_float = o.trigger_parameter_float;
    trigger_command_word = o.trigger_command_word;
    owner = o.owner;
    actor_type = o.actor_type;
    for (int i = 0; i < 3; i++) attach_offset[i] = o.attach_offset[i];
    command_to_send_to_actor_attached_to = o.command_to_send_to_actor_attached_to;
    command_to_send_to_activator_actor = o.command_to_send_to_activator_actor;
    activator_tags_required = o.activator_tags_required;
    activator_tags_prohibited = o.activator_tags_prohibited;
    this_tags_required = o.this_tags_required;
    this_tags_prohibited = o.this_tags_prohibited;
    text = o.text;
    controller_button = o.controller_button;
    script_to_run_on_interaction = o.script_to_run_on_interaction;
    script_to_run_on_interaction_started = o.script_to_run_on_interaction_started;
    script_to_run_on_interaction_cancelled = o.script_to_run_on_interaction_cancelled;
    script_to_test_if_interaction_is_available = o.script_to_test_if_interaction_is_available;
    script_to_run_when_actor_enters_radius = o.script_to_run_when_actor_enters_radius;
    script_to_run_when_actor_leaves_radius = o.script_to_run_when_actor_leaves_radius;
    external_script = o.external_script;
    radius = o.radius;
    bone_id = o.bone_id;
    localize = o.localize;
    // The copy has no machine of its own: it uses its type interaction's or compiles one.
    ReleaseScriptVM();
    has_is_interaction_available = o.has_is_interaction_available;
    has_on_interaction = o.has_on_interaction;
    has_on_interaction_started = o.has_on_interaction_started;
    has_on_interaction_cancelled = o.has_on_interaction_cancelled;
    has_on_actor_enters_radius = o.has_on_actor_enters_radius;
    has_on_actor_leaves_radius = o.has_on_actor_leaves_radius;
}

// ---- Trigger names. ----

int32_t ActorInteraction::TriggerFromString(const char* name) {
    if (!name) return INTERACTION_TRIGGER_PRESS_BUTTON;
    for (int32_t i = 0; i <= INTERACTION_TRIGGER_ON_CREATE; i++) {
        if (strcmp(name, kTriggerNames[i]) == 0) return i;
    }
    return INTERACTION_TRIGGER_PRESS_BUTTON;
}

const char* ActorInteraction::TriggerToString(int32_t trigger) {
    if (trigger < 0 || trigger > INTERACTION_TRIGGER_ON_CREATE) return kTriggerNames[INTERACTION_TRIGGER_PRESS_BUTTON];
    return kTriggerNames[trigger];
}

int32_t ResolveInteractionButton(const char* name) {
    if (!name || !*name) return -1;
    ControllerButtons& buttons = ControllerButtons::Global();
    const int index = buttons.GetButtonIndex(name);
    if (buttons.IsValidButtonIndex(index)) return index;
    if (dr && dr->DR_Log) {
        dr->DR_Log(2, "ActorInteraction is using unregistered ControllerButton '%s'. You need to register it before use.",
                   name);
    }
    return buttons.RegisterButton(name, -1, -1);
}

// ---- Tags. ----

String ActorInteraction::TagsToText(const Tags& required, const Tags& prohibited) {
    std::string out;
    const int count = TagRegistry::GetCount();
    for (int id = 1; id < count; id++) {
        if (!required.HasTag(id)) continue;
        if (!out.empty()) out += ",";
        out += TagRegistry::GetTagName(id);
    }
    for (int id = 1; id < count; id++) {
        if (!prohibited.HasTag(id)) continue;
        if (!out.empty()) out += ",";
        out += "!";
        out += TagRegistry::GetTagName(id);
    }
    return String(out.c_str());
}

void ActorInteraction::TagsFromText(const char* text, Tags* required, Tags* prohibited) {
    required->Clear();
    prohibited->Clear();
    if (!text) return;
    const char* start = text;
    while (*start) {
        const char* comma = strchr(start, ',');
        const size_t length = comma ? static_cast<size_t>(comma - start) : strlen(start);
        if (length <= 255) {
            const std::string token(start, length);
            if (!token.empty() && token[0] == '!') {
                if (token.size() > 1) prohibited->AddTag(token.c_str() + 1);
            } else {
                required->AddTag(token.c_str());
            }
        }
        if (!comma) break;
        start = comma + 1;
    }
}

bool ActorInteraction::ActivatorTagsMatch(const SOActor* activator) const {
    if (!activator) return false;
    return activator->tags.ContainsAll(activator_tags_required) &&
           (activator_tags_prohibited.IsEmpty() || !activator->tags.ContainsAny(activator_tags_prohibited));
}

bool ActorInteraction::ThisTagsMatch(const SOActor* owner_actor) const {
    if (!owner_actor) return false;
    return owner_actor->tags.ContainsAll(this_tags_required) &&
           (this_tags_prohibited.IsEmpty() || !owner_actor->tags.ContainsAny(this_tags_prohibited));
}

SOActor* ActorInteraction::GetOwner() const { return ActorOf(owner); }

// ---- Script machine. ----

std::string DeduplicateIncludes(const std::string& text) {
    std::string out = text;
    size_t at = out.find("Include");
    while (at != std::string::npos) {
        size_t end = out.find(';', at);
        if (end == std::string::npos) end = out.size();
        const size_t length = end - at;
        if (length <= 255) {
            const std::string statement = out.substr(at, length);
            for (size_t later = out.find(statement, end); later != std::string::npos;
                 later = out.find(statement, later + length)) {
                out.replace(later, length, length, ' ');
            }
        }
        at = out.find("Include", end);
    }
    return out;
}

void ActorInteraction::ReleaseScriptVM() {
    if (script_vm) GetScriptService().DestroyVM(script_vm);
    script_vm = nullptr;
}

void ActorInteraction::CreateScriptVM() {
    ReleaseScriptVM();
    ScriptService& scripts = GetScriptService();
    if (!external_script.IsEmpty()) {
        // The file name may come from user content: only script paths the resolver allows run.
        if (CheckScriptPath(external_script.c_str(), "ActorInteraction")) {
            script_vm = scripts.CreateVM("ActorInteraction");
            if (script_vm) scripts.ExecFile(script_vm, external_script.c_str());
        }
    } else {
        std::string all = script_to_test_if_interaction_is_available.c_str();
        const String* parts[] = {&script_to_run_on_interaction, &script_to_run_on_interaction_started,
                                 &script_to_run_on_interaction_cancelled, &script_to_run_when_actor_enters_radius,
                                 &script_to_run_when_actor_leaves_radius};
        for (const String* part : parts) {
            if (part->IsEmpty()) continue;
            all += "\n";
            all += part->c_str();
        }
        if (!all.empty()) {
            script_vm = scripts.CreateVM("ActorInteraction");
            if (script_vm) scripts.ExecString(script_vm, DeduplicateIncludes(all).c_str());
        }
    }
    CacheScriptHooks();
}

void ActorInteraction::CacheScriptHooks() {
    bool* flags[6] = {&has_is_interaction_available, &has_on_interaction,         &has_on_interaction_started,
                      &has_on_interaction_cancelled, &has_on_actor_enters_radius, &has_on_actor_leaves_radius};
    if (type_interaction && !script_vm) {
        const ActorInteraction* t = type_interaction;
        const bool source[6] = {t->has_is_interaction_available, t->has_on_interaction,
                                t->has_on_interaction_started,   t->has_on_interaction_cancelled,
                                t->has_on_actor_enters_radius,   t->has_on_actor_leaves_radius};
        for (int i = 0; i < 6; i++) *flags[i] = source[i];
        return;
    }
    ScriptService& scripts = GetScriptService();
    for (int i = 0; i < 6; i++) *flags[i] = script_vm && scripts.HasFunction(script_vm, kHookNames[i]);
}

SQVM* ActorInteraction::GetScriptVM() {
    if (script_vm) return script_vm;
    if (inherited && type_interaction) return type_interaction->script_vm;
    CreateScriptVM();
    return script_vm;
}

void ActorInteraction::CallHook(const char* name, bool has_hook, SOActor* activator, SOActor* owner_actor) {
    if (!has_hook) return;
    HSQUIRRELVM vm = GetScriptVM();
    if (!vm) return;
    ScriptService& scripts = GetScriptService();
    const SQInteger top = scripts.BeginCall(vm, name);
    sq_pushinteger(vm, static_cast<SQInteger>(HandleOf(owner_actor)));
    sq_pushinteger(vm, static_cast<SQInteger>(HandleOf(activator)));
    scripts.CallFunction(vm, 2);
    sq_settop(vm, top);
}

// ---- Running. ----

bool ActorInteraction::IsInteractionAvailable(SOActor* activator) {
    if (!enabled) return false;
    HSQUIRRELVM vm = GetScriptVM();
    if (!has_is_interaction_available || !vm) return true;
    return GetScriptService().CallFunctionWithTwoIntegersReturningBool(
        vm, "IsInteractionAvailable", static_cast<SQInteger>(HandleOf(GetOwner())),
        static_cast<SQInteger>(HandleOf(activator)));
}

void ActorInteraction::OnInteraction(SOActor* activator, SOActor* owner_actor) {
    if (!activator || !owner_actor) return;
    if (command_to_send_to_actor_attached_to.command_word != 0 && owner_actor->stage) {
        Command command = command_to_send_to_actor_attached_to;
        command.object.Set(activator);
        owner_actor->stage->QueueActorCommand(owner_actor, &command);
    }
    if (command_to_send_to_activator_actor.command_word != 0 && activator->stage) {
        Command command = command_to_send_to_activator_actor;
        command.object.Set(owner_actor);
        activator->stage->QueueActorCommand(activator, &command);
    }
    if (disable_after_interaction) enabled = false;
    CallHook("OnInteraction", has_on_interaction, activator, owner_actor);
}

void ActorInteraction::OnInteractionStarted(SOActor* activator, SOActor* owner_actor) {
    if (!activator || !owner_actor) return;
    CallHook("OnInteractionStarted", has_on_interaction_started, activator, owner_actor);
}

void ActorInteraction::OnInteractionCancelled(SOActor* activator, SOActor* owner_actor) {
    if (!activator || !owner_actor) return;
    CallHook("OnInteractionCancelled", has_on_interaction_cancelled, activator, owner_actor);
}

void ActorInteraction::OnActorEntersRadius(SOActor* activator, SOActor* owner_actor) {
    if (!activator || !owner_actor) return;
    CallHook("OnActorEntersRadius", has_on_actor_enters_radius, activator, owner_actor);
}

void ActorInteraction::OnActorLeavesRadius(SOActor* activator, SOActor* owner_actor) {
    if (!activator || !owner_actor) return;
    CallHook("OnActorLeavesRadius", has_on_actor_leaves_radius, activator, owner_actor);
}

void ActorInteraction::OnCommand(Command* command) {
    if (!command || trigger != INTERACTION_TRIGGER_ON_COMMAND_WORD) return;
    if (command->command_word != trigger_command_word) return;
    SOActor* owner_actor = GetOwner();
    if (!owner_actor || !owner_actor->stage) return;
    ActorInteractionInstanceManager* manager = owner_actor->stage->GetInteractionInstances();
    if (!manager) return;
    ActorInteractionInstance* instance = manager->FindOrCreate(this, owner_actor, owner_actor);
    if (!instance) return;
    if (SOActor* sender = ActorOf(command->object)) instance->activator.Set(sender);
    instance->Perform();
}

void ActorInteraction::UpdateForActivator(ActorInteraction* interaction, SOActor* activator) {
    if (!interaction || !activator) return;
    const int32_t trigger = interaction->trigger;
    if (!interaction->ActivatorTagsMatch(activator)) return;
    if (trigger != INTERACTION_TRIGGER_PRESS_BUTTON && trigger != INTERACTION_TRIGGER_HOLD_DOWN_BUTTON &&
        trigger != INTERACTION_TRIGGER_ENTER_RADIUS) {
        return;
    }
    SOActor* owner_actor = interaction->GetOwner();
    if (!owner_actor || !owner_actor->stage || !interaction->ThisTagsMatch(owner_actor) || !interaction->enabled) return;
    if (interaction->has_is_interaction_available && !interaction->IsInteractionAvailable(activator)) return;
    ActorInteractionInstanceManager* manager = owner_actor->stage->GetInteractionInstances();
    if (!manager) return;
    ActorInteractionInstance* instance = manager->FindOrCreate(interaction, activator, owner_actor);
    if (!instance) return;
    instance->last_seen_time = owner_actor->stage->GetTimeMilliseconds();
    const float old = instance->distance;
    float distance = instance->GetDistance(activator);
    if (!std::isfinite(distance)) distance = 3.4028235e38f;
    instance->distance = distance;
    const char* button_name = ControllerButtons::Global().GetButtonName(interaction->controller_button);
    StageObjectHandle activator_handle;
    activator_handle.Set(activator);
    instance->button_text = ControllerButtons::Global().GetActorButtonMarkup(activator_handle, button_name ? button_name : "");
    const float r = interaction->radius;
    if (distance <= r && old > r) {
        interaction->OnActorEntersRadius(activator, owner_actor);
        if (trigger == INTERACTION_TRIGGER_ENTER_RADIUS && instance->interaction) instance->Perform();
    } else if (distance > r && old <= r) {
        interaction->OnActorLeavesRadius(activator, owner_actor);
    }
    if (trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON && instance->active &&
        instance->GetElapsedSeconds(true) > instance->hold_duration) {
        instance->Perform();
    }
}

// ---- Metadata. ----

void ActorInteraction::ReadMetadata(const char* script_path) {
    if (!script_path || !*script_path || !CheckScriptPath(script_path, "ActorInteraction::ReadMetadata")) return;
    ScriptService& scripts = GetScriptService();
    HSQUIRRELVM vm = scripts.CreateVM("ActorInteractionMetadataRead");
    if (!vm) return;
    KeyValueStore store;
    if (scripts.ExecFile(vm, script_path) && scripts.HasFunction(vm, "GetMetadata")) {
        const SQInteger top = scripts.BeginCall(vm, "GetMetadata");
        if (scripts.CallFunction(vm, 0)) scripts.ReadKeyValueStoreFromTable(&store, vm, true);
        sq_settop(vm, top);
    }
    scripts.DestroyVM(vm);

    auto string_of = [&store](const char* key) -> const char* {
        const KeyValue* value = store.FindKeyValue(key);
        return value && value->GetType() == KEY_VALUE_TYPE_STRING ? store.GetKeyValueString(key, nullptr) : nullptr;
    };
    auto boolean_of = [&store](const char* key, bool* out) {
        const KeyValue* value = store.FindKeyValue(key);
        if (value && value->GetType() == KEY_VALUE_TYPE_BOOLEAN) *out = store.GetKeyValueBoolean(key, *out);
    };
    auto number_of = [&store](const char* key, float* out) {
        const KeyValue* value = store.FindKeyValue(key);
        if (value && value->GetType() == KEY_VALUE_TYPE_FLOAT) *out = store.GetKeyValueFloat(key, *out);
    };
    const char* value;
    if ((value = string_of("id"))) id = value;
    boolean_of("enabled", &enabled);
    boolean_of("localize", &localize);
    boolean_of("disable_after_interaction", &disable_after_interaction);
    number_of("trigger_parameter_float", &trigger_parameter_float);
    if ((value = string_of("trigger_type"))) trigger = TriggerFromString(value);
    if ((value = string_of("trigger_command_word"))) trigger_command_word = GetCommandWordId(value);
    if (const KeyValue* offset = store.FindKeyValue("attach_offset")) {
        if (offset->GetType() == KEY_VALUE_TYPE_FLOAT3) {
            const vec3_t v = store.GetKeyValueFloat3("attach_offset", vec3_t{0, 0, 0});
            attach_offset[0] = v.x;
            attach_offset[1] = v.y;
            attach_offset[2] = v.z;
        }
    }
    if ((value = string_of("command_to_send_to_activator_actor"))) ResetCommandToWord(&command_to_send_to_activator_actor, value);
    if ((value = string_of("command_to_send_to_actor_attached_to"))) {
        ResetCommandToWord(&command_to_send_to_actor_attached_to, value);
    }
    struct TagKey {
        const char* key;
        Tags* set;
    };
    const TagKey tag_keys[] = {
        {"actor_activator_tags_required_for_interaction", &activator_tags_required},
        {"actor_activator_tags_prohibited_for_interaction", &activator_tags_prohibited},
        {"actor_this_tags_required_for_interaction", &this_tags_required},
        {"actor_this_tags_prohibited_for_interaction", &this_tags_prohibited},
    };
    for (const TagKey& tag_key : tag_keys) {
        if (!(value = string_of(tag_key.key))) continue;
        tag_key.set->Clear();
        if (*value) tag_key.set->AddTags(value);
    }
    if ((value = string_of("interaction_text"))) text = value;
    if ((value = string_of("controller_button"))) controller_button = ControllerButtons::Global().GetButtonIndex(value);
    number_of("interaction_radius", &radius);
    if ((value = string_of("bone_id"))) bone_id = value;
}

// ---- Localisation. ----

void ActorInteraction::CollectLocalizationStrings() {
    if (localize && text.c_str() && strspn(text.c_str(), " \t\n\r") < strlen(text.c_str())) {
        LocalizationManager::Localize(text.c_str());
    }
    const char* source = actor_type ? actor_type->GetFileName() : "";
    const String* scripts[] = {&script_to_run_on_interaction,           &script_to_run_on_interaction_started,
                               &script_to_run_on_interaction_cancelled, &script_to_test_if_interaction_is_available,
                               &script_to_run_when_actor_enters_radius, &script_to_run_when_actor_leaves_radius};
    for (const String* script : scripts) {
        if (!script->IsEmpty()) LocalizationManager::Instance().CollectScriptStrings(script->c_str(), source);
    }
}
