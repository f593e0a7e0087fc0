// What key values ask of the layers above data (actor types, stage objects, models, particle
// effects, localisation, the editor's popup and script tables), through one table of functions
// those layers fill at start-up: the export half of the engine/program contract.
#pragma once

#include <atomic>
#include <cstdint>

class KeyValueStore;
struct SQVM;

// Handles of things the layers above own. Data keeps and hands them back without looking
// inside; the owning layer's class derives from its handle, so its pointers convert to the
// handle without a cast and back with static_cast.
struct dr_actor_type_t {};
struct dr_particle_effect_t {};
struct dr_model_t {};
struct dr_stage_t {};
struct dr_stage_object_t {};

// Every slot starts empty (null). The layer that owns a service fills its slots on the main
// thread while it starts, before any loading thread reads key values, and empties them when it
// shuts down. While a slot is empty data answers as written at the slot and logs the first
// call once ("Data export '<slot>' is not available.").
struct dr_data_exports_t {
    // --- Actor types ---
    // The actor type of a file name, its data read when not read yet; no reference is taken.
    // Null when it cannot be loaded. Empty: null.
    dr_actor_type_t* (*GetLoadedActorType)(const char* name);
    // The name an actor type was loaded under. Empty: "".
    const char* (*GetActorTypeName)(const dr_actor_type_t* actor_type);

    // --- Particle effects ---
    // The particle effect of a name, created and loaded when missing. Empty: null.
    dr_particle_effect_t* (*GetParticleEffect)(const char* name);
    // The name of a particle effect. Empty: "".
    const char* (*GetParticleEffectName)(const dr_particle_effect_t* effect);

    // --- Models ---
    // The model entry of a file name, added unloaded when missing. Empty: null.
    dr_model_t* (*FindOrAddModel)(const char* name);
    // The references held on a model. Empty: 0.
    int32_t (*GetModelReferenceCount)(const dr_model_t* model);
    // Takes one reference on a model, loading it on the first. Empty: nothing.
    void (*AddModelReference)(dr_model_t* model);
    // The file name of a model. Empty: "".
    const char* (*GetModelName)(const dr_model_t* model);

    // --- Stages and stage objects ---
    // The stage being played or edited, or null. Empty: null.
    dr_stage_t* (*GetActiveStage)();
    // The object of the stage with that persistent id, or null. Empty: null.
    dr_stage_object_t* (*GetStageObjectByPUID)(dr_stage_t* stage, uint32_t puid);
    // The object's serial: non-zero while it exists, changed when it is removed. Empty: 0, so
    // every reference to an object reads as one to an object that no longer exists.
    int32_t (*GetStageObjectSerial)(const dr_stage_object_t* object);
    // The object's persistent id. Empty: 0.
    uint32_t (*GetStageObjectPUID)(const dr_stage_object_t* object);
    // Whether the object is kept loaded whatever chunk is loaded. Empty: false.
    bool (*IsStageObjectGlobal)(const dr_stage_object_t* object);
    // The chunk the object lies in. Empty: 0 (one chunk for every object).
    int32_t (*GetStageObjectChunk)(const dr_stage_object_t* object);
    // Whether the stage has a cell with a ground tile under the stage point (x, y). Empty:
    // true, so nothing is clipped to the ground.
    bool (*HasStageGroundAt)(dr_stage_t* stage, float x, float y);

    // --- Localisation ---
    // Counts a text as used and adds it to the string table when it is new; the translation
    // it returns is not used by data. Empty: nothing is collected.
    const char* (*Localize)(const char* text);
    // Collects the localisable texts of a script's source; file_name may be null. Empty:
    // nothing is collected.
    void (*CollectScriptStrings)(const char* script_text, const char* file_name);

    // --- Editor UI ---
    // Shows the editor's popup with a title and a text. Empty: the engine popup (DR_Popup,
    // level 1) shows "title: text".
    void (*ShowEditorPopup)(const char* title, const char* text);

    // --- Scripts ---
    // Fills the store from the table on top of the VM's stack: booleans, integers (as floats
    // when asked), floats, strings and nested tables (as nested stores); the stack is left as
    // it was. Empty: the store stays as it is.
    void (*ReadScriptTable)(KeyValueStore* store, SQVM* vm, bool integers_as_floats);
};

// The process-wide table, empty until the layers above fill it.
extern dr_data_exports_t DRI_DataExports;

// Logs, once per slot, that data asked an empty slot.
void DRI_ReportEmptyDataExport(const char* slot_name, std::atomic<bool>* reported);
