// Actor interactions: the data-defined reaction of an owner actor to an activator actor,
// started by a player's button or radius or by the owner's own events. The definition, its
// three stored forms (key values, stage-file attributes, binary record), the metadata script
// and the script machine whose hooks run when it is performed, started or cancelled.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/string.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/tags.h"

class ActorType;
class DMNode;
class SOActor;
struct SQVM;

// What starts an interaction; the names are the stored text form.
enum ActorInteractionTrigger : int32_t {
    INTERACTION_TRIGGER_NONE = 0,
    INTERACTION_TRIGGER_PRESS_BUTTON = 1,
    INTERACTION_TRIGGER_HOLD_DOWN_BUTTON = 2,
    INTERACTION_TRIGGER_ENTER_RADIUS = 3,
    INTERACTION_TRIGGER_ON_GAME_START = 4,
    INTERACTION_TRIGGER_ON_DEATH_START = 5,
    INTERACTION_TRIGGER_ON_COMMAND_WORD = 6,
    INTERACTION_TRIGGER_ON_INTERVAL = 7,
    INTERACTION_TRIGGER_ON_CREATE = 8,
};

// The binary record's current version and the most definitions one list reads.
const uint8_t kActorInteractionBinaryVersion = 4;
const int kMaxActorInteractions = 128;

class ActorInteraction {
public:
    ActorInteraction() = default;
    // Frees the script machine.
    ~ActorInteraction();
    // Takes every field, the origin and the hook flags too, but not the script machine.
    ActorInteraction(const ActorInteraction& other);
    ActorInteraction& operator=(const ActorInteraction& other);

    // ---- Trigger names. ----
    // Exact, case-sensitive; a null or unknown name gives PRESS_BUTTON.
    static int32_t TriggerFromString(const char* name);
    // Values outside 0..8 give "PRESS_BUTTON".
    static const char* TriggerToString(int32_t trigger);

    // ---- Stored forms (actor_interaction_forms.cpp). ----
    // A new definition from the keys "interaction_<index>_..." of the node, or null when its
    // id key is missing.
    static ActorInteraction* ReadKeyValues(const DMNode* node, int index);
    void WriteKeyValues(DMNode* node, int index) const;
    // The same keys as stage-object XML attributes, each key="value" and a blank; the values
    // carry the file's own escapes so the XML reader gives back what was written.
    bool WriteXmlAttributes(dr_buffer_t* text, int index) const;
    // The binary record (version 4) at the write position; false when the buffer cannot grow.
    bool WriteBinary(dr_buffer_t* buffer) const;
    // Reads a record at the read position, never past the end of the data: a text cut off is
    // taken to the end, a field that is missing keeps its value and ends the record.
    void ReadBinary(dr_buffer_t* buffer);
    static ActorInteraction* CreateFromBinary(dr_buffer_t* buffer);
    // Reads one list of key-value definitions from index 0 up, at most 128; returns how many.
    static int ReadList(const DMNode* node, Array<ActorInteraction*>* out);

    // The interaction layer of the key-value forms: '"', '&', '\', '<', '>' to "&quot;",
    // "&amp;", "&apos;", "&gt;", "&lt;" and back, each in one pass so that every text,
    // entity-like ones included, comes back unchanged. Scripts get backslash escapes first.
    static String EncodeText(const char* text);
    static String DecodeText(const char* text);
    static String EncodeScript(const char* script);
    static String DecodeScript(const char* text);

    // ---- Metadata. ----
    // Fills fields from the "GetMetadata" table of the script file; absent keys keep theirs.
    void ReadMetadata(const char* script_path);

    // ---- Tags. ----
    static String TagsToText(const Tags& required, const Tags& prohibited);
    static void TagsFromText(const char* text, Tags* required, Tags* prohibited);
    String GetActivatorTagsText() const { return TagsToText(activator_tags_required, activator_tags_prohibited); }
    String GetThisTagsText() const { return TagsToText(this_tags_required, this_tags_prohibited); }
    void SetActivatorTagsText(const char* text) { TagsFromText(text, &activator_tags_required, &activator_tags_prohibited); }
    void SetThisTagsText(const char* text) { TagsFromText(text, &this_tags_required, &this_tags_prohibited); }
    bool ActivatorTagsMatch(const SOActor* activator) const;
    bool ThisTagsMatch(const SOActor* owner) const;

    // ---- Script machine. ----
    // Compiles the machine from the external script or the inline scripts and caches hooks.
    void CreateScriptVM();
    // The machine hooks run in: the own one, else the type interaction's for an inherited
    // copy, else one compiled now (null when there is nothing to compile).
    SQVM* GetScriptVM();
    void CacheScriptHooks();
    void ReleaseScriptVM();
    SQVM* GetOwnScriptVM() const { return script_vm; }

    // ---- Running. ----
    bool IsInteractionAvailable(SOActor* activator);
    // Performing: the two commands, disabling, the "OnInteraction" hook. Nothing unless both
    // actors are given.
    void OnInteraction(SOActor* activator, SOActor* owner);
    void OnInteractionStarted(SOActor* activator, SOActor* owner);
    void OnInteractionCancelled(SOActor* activator, SOActor* owner);
    // The radius hooks of a scan.
    void OnActorEntersRadius(SOActor* activator, SOActor* owner);
    void OnActorLeavesRadius(SOActor* activator, SOActor* owner);
    // The ON_COMMAND_WORD trigger, called by the owner for each command it handles.
    void OnCommand(Command* command);
    // The per-interaction part of a scan around one activator.
    static void UpdateForActivator(ActorInteraction* interaction, SOActor* activator);
    // The text (as a source text) and the scripts' localised strings.
    void CollectLocalizationStrings();
    SOActor* GetOwner() const;

    // ---- Fields, in the order of the definition. ----
    String id;
    bool enabled = true;
    bool disable_after_interaction = true;
    bool inherited = false;
    ActorInteraction* type_interaction = nullptr;  // not owned
    int32_t trigger = INTERACTION_TRIGGER_PRESS_BUTTON;
    float trigger_parameter_float = 1.0f;
    uint16_t trigger_command_word = 0;
    StageObjectHandle owner;
    ActorType* actor_type = nullptr;  // not owned
    float attach_offset[3] = {0.0f, 0.0f, 0.0f};
    Command command_to_send_to_actor_attached_to;
    Command command_to_send_to_activator_actor;
    Tags activator_tags_required, activator_tags_prohibited;
    Tags this_tags_required, this_tags_prohibited;
    String text;
    int32_t controller_button = -1;
    String script_to_run_on_interaction;
    String script_to_run_on_interaction_started;
    String script_to_run_on_interaction_cancelled;
    String script_to_test_if_interaction_is_available;
    String script_to_run_when_actor_enters_radius;
    String script_to_run_when_actor_leaves_radius;
    String external_script;
    float radius = 80.0f;
    String bone_id;
    bool localize = true;
    SQVM* script_vm = nullptr;  // owned
    bool has_is_interaction_available = false;
    bool has_on_interaction = false;
    bool has_on_interaction_started = false;
    bool has_on_interaction_cancelled = false;
    bool has_on_actor_enters_radius = false;
    bool has_on_actor_leaves_radius = false;

private:
    void CopyFields(const ActorInteraction& other);
    // Calls a hook with (owner handle, activator handle) in the chosen machine.
    void CallHook(const char* name, bool has_hook, SOActor* activator, SOActor* owner);
};

// The index of a controller button name; a name not registered is reported and registered.
int32_t ResolveInteractionButton(const char* name);
// Removes every later copy of each "Include" statement (up to ";" or the end) with blanks.
std::string DeduplicateIncludes(const std::string& text);
