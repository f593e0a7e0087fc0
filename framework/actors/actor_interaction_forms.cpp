// The stored forms of an actor interaction: the "interaction_<index>_..." keys of a database
// node or a stage-object element, and the binary record of stage containers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/database_writer.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_store_forms.h"
#include "framework/actors/actor_interaction.h"
#include "framework/screens/localization_manager.h"

namespace {

// "1", "true" or "TRUE"; absent keeps the default.
bool ReadBoolean(const char* text, bool default_value) {
    if (!text) return default_value;
    return strcmp(text, "1") == 0 || strcmp(text, "true") == 0 || strcmp(text, "TRUE") == 0;
}

// A decimal number; text that is no finite number gives the default.
float ReadNumber(const char* text, float default_value) {
    if (!text) return default_value;
    const double value = atof(text);
    if (!std::isfinite(value) || std::fabs(value) > 3.4e38) return default_value;
    return static_cast<float>(value);
}

// Up to three comma-separated numbers of at most 63 characters each; missing ones are 0.
void ReadOffset(const char* text, float* out) {
    for (int i = 0; i < 3; i++) out[i] = 0.0f;
    if (!text) return;
    const char* start = text;
    for (int i = 0; i < 3 && start; i++) {
        const char* comma = strchr(start, ',');
        const size_t length = comma ? static_cast<size_t>(comma - start) : strlen(start);
        if (length <= 63) {
            char part[64];
            memcpy(part, start, length);
            part[length] = '\0';
            out[i] = ReadNumber(part, 0.0f);
        }
        start = comma ? comma + 1 : nullptr;
    }
}

String CommandText(const Command& command) {
    return command.command_word != 0 ? command.ToString() : String();
}

// Each stored key of one definition in writing order: its name and value, or no value when
// the key is left out.
struct StoredValue {
    std::string key;
    std::string value;
};

std::string Key(int index, const char* name) { return "interaction_" + std::to_string(index) + "_" + name; }

std::string Printed(const char* format, double value) {
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

bool HasButtonTrigger(int32_t trigger) {
    return trigger == INTERACTION_TRIGGER_PRESS_BUTTON || trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON;
}

std::vector<StoredValue> StoredValues(const ActorInteraction& a, int index) {
    std::vector<StoredValue> out;
    auto add = [&out, index](const char* name, const std::string& value) { out.push_back({Key(index, name), value}); };
    auto add_text = [&add](const char* name, const String& value) {
        if (!value.IsEmpty()) add(name, value.c_str());
    };
    auto add_script = [&add](const char* name, const String& value) {
        if (!value.IsEmpty()) add(name, ActorInteraction::EncodeScript(value.c_str()).c_str());
    };
    add("id", a.id.c_str() ? a.id.c_str() : "");
    if (!a.enabled) add("enabled", "0");
    if (!a.localize) add("localize", "0");
    if (!a.disable_after_interaction) add("disable_after_interaction", "0");
    add_text("actor_activator_interaction_tags", a.GetActivatorTagsText());
    add_text("actor_this_interaction_tags", a.GetThisTagsText());
    add_text("external_script", a.external_script);
    add_script("script_to_test_if_interaction_is_available", a.script_to_test_if_interaction_is_available);
    add_script("script_to_run_on_interaction", a.script_to_run_on_interaction);
    add_script("script_to_run_on_interaction_started", a.script_to_run_on_interaction_started);
    add_script("script_to_run_on_interaction_cancelled", a.script_to_run_on_interaction_cancelled);
    add_script("script_to_run_when_actor_enters_radius", a.script_to_run_when_actor_enters_radius);
    add_script("script_to_run_when_actor_leaves_radius", a.script_to_run_when_actor_leaves_radius);
    add("trigger", ActorInteraction::TriggerToString(a.trigger));
    if (a.trigger == INTERACTION_TRIGGER_HOLD_DOWN_BUTTON || a.trigger == INTERACTION_TRIGGER_ON_INTERVAL) {
        add("trigger_parameter_float", Printed("%g", a.trigger_parameter_float));
    }
    if (a.trigger == INTERACTION_TRIGGER_ON_COMMAND_WORD && a.trigger_command_word != 0) {
        const char* name = GetCommandWordName(a.trigger_command_word);
        if (name) add("trigger_command_word", name);
    }
    if (HasButtonTrigger(a.trigger) && ControllerButtons::Global().IsValidButtonIndex(a.controller_button)) {
        add("controller_button", ControllerButtons::Global().GetButtonName(a.controller_button));
    }
    if (!a.text.IsEmpty()) add("text", ActorInteraction::EncodeText(a.text.c_str()).c_str());
    if (a.radius != 80.0f) add("radius", Printed("%.0f", a.radius));
    const String to_owner = CommandText(a.command_to_send_to_actor_attached_to);
    if (!to_owner.IsEmpty()) add("command_to_send_to_actor_attached_to", ActorInteraction::EncodeText(to_owner.c_str()).c_str());
    const String to_activator = CommandText(a.command_to_send_to_activator_actor);
    if (!to_activator.IsEmpty()) {
        add("command_to_send_to_activator_actor", ActorInteraction::EncodeText(to_activator.c_str()).c_str());
    }
    add_text("bone_id", a.bone_id);
    if (a.attach_offset[0] != 0.0f || a.attach_offset[1] != 0.0f || a.attach_offset[2] != 0.0f) {
        char offset[128];
        snprintf(offset, sizeof offset, "%g,%g,%g", a.attach_offset[0], a.attach_offset[1], a.attach_offset[2]);
        add("attach_offset", offset);
    }
    return out;
}

void ReadCommandText(const char* text, Command* command) {
    if (!text) {
        *command = Command();
        return;
    }
    command->SetFromString(ActorInteraction::DecodeText(text).c_str());
}

// Reads a text field; a text cut off by the end of the data is taken up to the end and one
// at the very end is empty.
void ReadText(dr_buffer_t* buffer, String* out) {
    String text;
    if (!KeyValueReadText(buffer, &text)) text = "";
    *out = text;
}

}  // namespace

// ---- The interaction layer of the key-value forms. ----

String ActorInteraction::EncodeText(const char* text) {
    std::string out;
    for (const char* c = text ? text : ""; *c; c++) {
        switch (*c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\\': out += "&apos;"; break;
            case '<': out += "&gt;"; break;
            case '>': out += "&lt;"; break;
            default: out += *c; break;
        }
    }
    return String(out.c_str());
}

String ActorInteraction::DecodeText(const char* text) {
    static const struct {
        const char* entity;
        size_t length;
        char character;
    } kEntities[] = {{"&quot;", 6, '"'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\\'}, {"&gt;", 4, '<'}, {"&lt;", 4, '>'}};
    std::string out;
    const char* c = text ? text : "";
    while (*c) {
        bool replaced = false;
        if (*c == '&') {
            for (const auto& e : kEntities) {
                if (strncmp(c, e.entity, e.length) == 0) {
                    out += e.character;
                    c += e.length;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += *c++;
    }
    return String(out.c_str());
}

String ActorInteraction::EncodeScript(const char* script) {
    char* escaped = EscapeString(script ? script : "");
    String out = EncodeText(escaped ? escaped : "");
    free(escaped);
    return out;
}

String ActorInteraction::DecodeScript(const char* text) {
    const String decoded = DecodeText(text);
    char* resolved = UnescapeString(decoded.c_str() ? decoded.c_str() : "");
    String out(resolved ? resolved : "");
    free(resolved);
    return out;
}

// ---- Key values. ----

ActorInteraction* ActorInteraction::ReadKeyValues(const DMNode* node, int index) {
    if (!node) return nullptr;
    auto get = [node, index](const char* name) { return node->GetValue(Key(index, name).c_str()); };
    const char* id_text = get("id");
    if (!id_text) return nullptr;
    ActorInteraction* a = new ActorInteraction();
    a->id = id_text;
    a->enabled = ReadBoolean(get("enabled"), true);
    a->localize = ReadBoolean(get("localize"), true);
    a->disable_after_interaction = ReadBoolean(get("disable_after_interaction"), true);
    a->SetActivatorTagsText(get("actor_activator_interaction_tags"));
    a->SetThisTagsText(get("actor_this_interaction_tags"));
    const char* value;
    if ((value = get("external_script"))) a->external_script = value;
    struct ScriptKey {
        const char* name;
        String* field;
    };
    const ScriptKey scripts[] = {
        {"script_to_test_if_interaction_is_available", &a->script_to_test_if_interaction_is_available},
        {"script_to_run_on_interaction", &a->script_to_run_on_interaction},
        {"script_to_run_on_interaction_started", &a->script_to_run_on_interaction_started},
        {"script_to_run_on_interaction_cancelled", &a->script_to_run_on_interaction_cancelled},
        {"script_to_run_when_actor_enters_radius", &a->script_to_run_when_actor_enters_radius},
        {"script_to_run_when_actor_leaves_radius", &a->script_to_run_when_actor_leaves_radius},
    };
    for (const ScriptKey& script : scripts) {
        if ((value = get(script.name))) *script.field = DecodeScript(value);
    }
    a->trigger = TriggerFromString(get("trigger"));
    a->trigger_parameter_float = ReadNumber(get("trigger_parameter_float"), 1.0f);
    value = get("trigger_command_word");
    a->trigger_command_word = value ? GetCommandWordId(value) : 0;
    a->controller_button = ResolveInteractionButton(get("controller_button"));
    if ((value = get("text"))) a->text = DecodeText(value);
    a->radius = ReadNumber(get("radius"), 80.0f);
    ReadCommandText(get("command_to_send_to_actor_attached_to"), &a->command_to_send_to_actor_attached_to);
    ReadCommandText(get("command_to_send_to_activator_actor"), &a->command_to_send_to_activator_actor);
    if ((value = get("bone_id"))) a->bone_id = value;
    ReadOffset(get("attach_offset"), a->attach_offset);
    return a;
}

int ActorInteraction::ReadList(const DMNode* node, Array<ActorInteraction*>* out) {
    int read = 0;
    while (read < kMaxActorInteractions) {
        ActorInteraction* interaction = ReadKeyValues(node, read);
        if (!interaction) break;
        out->Add(interaction);
        read++;
    }
    return read;
}

void ActorInteraction::WriteKeyValues(DMNode* node, int index) const {
    if (!node) return;
    for (const StoredValue& stored : StoredValues(*this, index)) node->SetValue(stored.key.c_str(), stored.value.c_str());
}

bool ActorInteraction::WriteXmlAttributes(dr_buffer_t* text, int index) const {
    if (!text) return false;
    for (const StoredValue& stored : StoredValues(*this, index)) {
        if (BufferAppendFormat(text, "%s=\"", stored.key.c_str()) < 0) return false;
        if (!DMAppendEscapedValue(text, stored.value.c_str())) return false;
        if (BufferAppendFormat(text, "\" ") < 0) return false;
    }
    return true;
}

// ---- Binary record. ----

bool ActorInteraction::WriteBinary(dr_buffer_t* buffer) const {
    if (!buffer) return false;
    bool ok = KeyValueWriteUInt8(buffer, kActorInteractionBinaryVersion) && KeyValueWriteText(buffer, id.c_str()) &&
              KeyValueWriteUInt8(buffer, enabled ? 1 : 0) && KeyValueWriteUInt8(buffer, localize ? 1 : 0) &&
              KeyValueWriteUInt8(buffer, disable_after_interaction ? 1 : 0) &&
              KeyValueWriteText(buffer, GetThisTagsText().c_str()) &&
              KeyValueWriteText(buffer, GetActivatorTagsText().c_str()) &&
              KeyValueWriteText(buffer, external_script.c_str()) &&
              KeyValueWriteText(buffer, script_to_test_if_interaction_is_available.c_str()) &&
              KeyValueWriteText(buffer, script_to_run_on_interaction.c_str()) &&
              KeyValueWriteText(buffer, script_to_run_on_interaction_started.c_str()) &&
              KeyValueWriteText(buffer, script_to_run_on_interaction_cancelled.c_str()) &&
              KeyValueWriteText(buffer, script_to_run_when_actor_enters_radius.c_str()) &&
              KeyValueWriteText(buffer, script_to_run_when_actor_leaves_radius.c_str()) &&
              KeyValueWriteUInt8(buffer, static_cast<uint8_t>(trigger)) &&
              KeyValueWriteFloat(buffer, trigger_parameter_float);
    if (ok && trigger == INTERACTION_TRIGGER_ON_COMMAND_WORD) {
        const char* name = GetCommandWordName(trigger_command_word);
        ok = KeyValueWriteText(buffer, trigger_command_word != 0 && name ? name : "");
    }
    const char* button = ControllerButtons::Global().IsValidButtonIndex(controller_button)
                             ? ControllerButtons::Global().GetButtonName(controller_button)
                             : "";
    ok = ok && KeyValueWriteText(buffer, button) && KeyValueWriteText(buffer, text.c_str()) &&
         KeyValueWriteFloat(buffer, radius);
    for (const Command* command : {&command_to_send_to_actor_attached_to, &command_to_send_to_activator_actor}) {
        const char* word = command->command_word != 0 ? GetCommandWordName(command->command_word) : nullptr;
        ok = ok && KeyValueWriteText(buffer, word ? word : "");
        if (ok) {
            if (command->parameters) command->parameters->WriteBinary(buffer);
            else KeyValueStore::WriteEmptyBinary(buffer);
        }
    }
    ok = ok && KeyValueWriteText(buffer, bone_id.c_str());
    for (int i = 0; ok && i < 3; i++) ok = KeyValueWriteFloat(buffer, attach_offset[i]);
    return ok;
}

void ActorInteraction::ReadBinary(dr_buffer_t* buffer) {
    if (!buffer || !buffer->data || buffer->read_position < 0 || buffer->read_position > buffer->length) return;
    uint8_t version = 0, byte = 0;
    if (!KeyValueReadUInt8(buffer, &version)) return;
    if (version > kActorInteractionBinaryVersion) version = kActorInteractionBinaryVersion;
    String tags;
    ReadText(buffer, &id);
    if (!KeyValueReadUInt8(buffer, &byte)) return;
    enabled = byte != 0;
    if (version >= 4) {
        if (!KeyValueReadUInt8(buffer, &byte)) return;
        localize = byte != 0;
    }
    if (!KeyValueReadUInt8(buffer, &byte)) return;
    disable_after_interaction = byte != 0;
    ReadText(buffer, &tags);
    SetThisTagsText(tags.c_str());
    ReadText(buffer, &tags);
    SetActivatorTagsText(tags.c_str());
    if (version >= 3) ReadText(buffer, &external_script);
    ReadText(buffer, &script_to_test_if_interaction_is_available);
    ReadText(buffer, &script_to_run_on_interaction);
    if (version >= 2) {
        ReadText(buffer, &script_to_run_on_interaction_started);
        ReadText(buffer, &script_to_run_on_interaction_cancelled);
    }
    ReadText(buffer, &script_to_run_when_actor_enters_radius);
    ReadText(buffer, &script_to_run_when_actor_leaves_radius);
    // A number field cut short keeps the field's value and ends the record.
    if (!KeyValueReadUInt8(buffer, &byte)) return;
    trigger = byte;
    float number = 0.0f;
    if (!KeyValueReadFloat(buffer, &number)) return;
    if (std::isfinite(number)) trigger_parameter_float = number;
    String name;
    if (trigger == INTERACTION_TRIGGER_ON_COMMAND_WORD) {
        ReadText(buffer, &name);
        trigger_command_word = name.IsEmpty() ? 0 : GetCommandWordId(name.c_str());
    }
    ReadText(buffer, &name);
    controller_button = ResolveInteractionButton(name.c_str());
    ReadText(buffer, &text);
    if (!KeyValueReadFloat(buffer, &number)) return;
    if (std::isfinite(number)) radius = number;
    for (Command* command : {&command_to_send_to_actor_attached_to, &command_to_send_to_activator_actor}) {
        ReadText(buffer, &name);
        if (name.IsEmpty() || strlen(name.c_str()) > 2047) {
            *command = Command();
        } else {
            Command fresh;
            fresh.InitWithCommandWord(GetCommandWordId(name.c_str()));
            *command = fresh;
        }
        if (buffer->read_position >= buffer->length) return;
        command->parameters->ReadBinary(buffer);
    }
    ReadText(buffer, &bone_id);
    if (version >= 3) {
        float offset[3];
        for (int i = 0; i < 3; i++) {
            if (!KeyValueReadFloat(buffer, &offset[i])) return;
            attach_offset[i] = std::isfinite(offset[i]) ? offset[i] : 0.0f;
        }
    }
}

ActorInteraction* ActorInteraction::CreateFromBinary(dr_buffer_t* buffer) {
    ActorInteraction* interaction = new ActorInteraction();
    interaction->ReadBinary(buffer);
    return interaction;
}
