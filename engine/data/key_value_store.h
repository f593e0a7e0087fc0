// Key-value stores: ordered collections of typed, named values that objects, settings,
// profiles and scripts keep their free-form data in, with lookup, merge, sync and forms.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/geometry.h"
#include "engine/core/root_services.h"
#include "engine/core/string.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"

class DMNode;
class DMArray;
struct SQVM;

// Four floats: a quaternion's w (scalar part), x, y and z.
struct KeyValueQuaternionData {
    float w, x, y, z;
};

// Owns every value it holds. Lookups walk the values in order comparing the key hash, then
// the key text; the first match wins whatever its type. Keys are kept unique by the
// creating functions, setters and readers, not by AddKeyValue. No lock: one thread at a time.
class KeyValueStore {
public:
    KeyValueStore();
    // Deletes every value.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Lookup. A null key finds nothing.
    KeyValue* FindKeyValue(const char* key) const;
    // The value with the same hash and key text as the given one (which need not be here).
    KeyValue* FindKeyValueLike(const KeyValue* value) const;

    // Typed finders: the match when it has the kind's type, else null.
    KeyValueBoolean* FindKeyValueBoolean(const char* key) const;
    KeyValueInteger* FindKeyValueInteger(const char* key) const;
    KeyValueFloat* FindKeyValueFloat(const char* key) const;
    KeyValueString* FindKeyValueString(const char* key) const;
    KeyValueStageObjectReference* FindKeyValueStageObjectReference(const char* key) const;
    KeyValueBitmap* FindKeyValueBitmap(const char* key) const;
    KeyValueActorType* FindKeyValueActorType(const char* key) const;
    KeyValuePosition* FindKeyValuePosition(const char* key) const;
    KeyValueFloat2* FindKeyValueFloat2(const char* key) const;
    KeyValueFloat3* FindKeyValueFloat3(const char* key) const;
    KeyValue* FindKeyValuePath(const char* key) const;
    KeyValueStage* FindKeyValueStage(const char* key) const;
    KeyValueColor* FindKeyValueColor(const char* key) const;
    KeyValueScript* FindKeyValueScript(const char* key) const;
    KeyValueQuaternion* FindKeyValueQuaternion(const char* key) const;
    KeyValueTags* FindKeyValueTags(const char* key) const;
    KeyValueTransform* FindKeyValueTransform(const char* key) const;

    // Getters: the match's content when it has the getter's type, else the default.
    // Number reads INTEGER and FLOAT values.
    double GetKeyValueNumber(const char* key, const double& default_value) const;
    bool GetKeyValueBoolean(const char* key, const bool& default_value) const;
    int32_t GetKeyValueInteger(const char* key, const int32_t& default_value) const;
    float GetKeyValueFloat(const char* key, const float& default_value) const;
    // The text is owned by the value.
    const char* GetKeyValueString(const char* key, const char* const& default_value) const;
    // The object as resolved now: null when the reference no longer resolves.
    dr_stage_object_t* GetKeyValueStageObject(const char* key, dr_stage_object_t* const& default_value) const;
    dr_bitmap_t* GetKeyValueBitmap(const char* key, dr_bitmap_t* const& default_value) const;
    dr_sound_t* GetKeyValueSound(const char* key, dr_sound_t* const& default_value) const;
    dr_actor_type_t* GetKeyValueActorType(const char* key, dr_actor_type_t* const& default_value) const;
    dr_particle_effect_t* GetKeyValueParticleEffect(const char* key, dr_particle_effect_t* const& default_value) const;
    const char* GetKeyValueStage(const char* key, const char* const& default_value) const;
    vec3_t GetKeyValuePosition(const char* key, const vec3_t& default_value) const;
    dr_vector2_t GetKeyValueFloat2(const char* key, const dr_vector2_t& default_value) const;
    vec3_t GetKeyValueFloat3(const char* key, const vec3_t& default_value) const;
    color_t GetKeyValueColor(const char* key, const color_t& default_value) const;
    dr_model_t* GetKeyValueModel(const char* key, dr_model_t* const& default_value) const;
    const char* GetKeyValueScript(const char* key, const char* const& default_value) const;
    KeyValueQuaternionData GetKeyValueQuaternion(const char* key, const KeyValueQuaternionData& default_value) const;

    // Setters: replace the content of the match (its flags stay) or append a new value with
    // flags 0. A match of another type is left alone and the result is null.
    KeyValueBoolean* SetKeyValueBoolean(const char* key, bool value);
    KeyValueInteger* SetKeyValueInteger(const char* key, int32_t value);
    KeyValueFloat* SetKeyValueFloat(const char* key, float value);
    KeyValueString* SetKeyValueString(const char* key, const char* text);
    KeyValueStageObjectReference* SetKeyValueStageObjectReference(const char* key, dr_stage_object_t* object);
    KeyValueBitmap* SetKeyValueBitmap(const char* key, dr_bitmap_t* bitmap);
    KeyValueActorType* SetKeyValueActorType(const char* key, dr_actor_type_t* actor_type);
    KeyValuePosition* SetKeyValuePosition(const char* key, float x, float y, float z);
    KeyValueFloat2* SetKeyValueFloat2(const char* key, float x, float y);
    KeyValueFloat3* SetKeyValueFloat3(const char* key, float x, float y, float z);
    KeyValueStage* SetKeyValueStage(const char* key, const char* stage_file);
    KeyValueColor* SetKeyValueColor(const char* key, float red, float green, float blue, float alpha);
    KeyValueCommandWord* SetKeyValueCommandWord(const char* key, const Command* command);
    KeyValueScript* SetKeyValueScript(const char* key, const char* script);
    KeyValueQuaternion* SetKeyValueQuaternion(const char* key, float w, float x, float y, float z);

    // A new value of the type with the key, set from the text (null gives the kind's empty
    // value), appended. Null, with the popup "KeyValue with key '%s' already exists.", when
    // the key is here; null without a message for a type that is not a value kind.
    KeyValue* CreateKeyValue(const char* key, int32_t type, const char* text);
    // A new value of the type with its initial content, not appended; null for a type that
    // is not a value kind.
    static KeyValue* NewKeyValue(const char* key, int32_t type);

    // Appends without looking at the key; the store owns the value from then on.
    void AddKeyValue(KeyValue* value);
    int GetCount() const { return key_values.Count(); }
    // Null for an index outside 0 to count - 1.
    KeyValue* GetKeyValueAt(int index) const;
    int CountPersistent() const;
    // Values whose flags hold all the bits.
    int CountWithFlags(uint32_t bits) const;

    // Deletes the first value whose key text equals the key; 1 when one was removed.
    int RemoveKeyValue(const char* key);
    // Deletes the value at the index; an index outside the values does nothing.
    void RemoveKeyValueAt(int index);
    // Takes the pointer's first occurrence out without deleting it; 1 when it was here.
    int DetachKeyValue(KeyValue* value);
    // Detaches the value when it is here, then deletes it in any case.
    void DeleteKeyValue(KeyValue* value);
    // Deletes every value; the storage stays.
    void Clear();
    // Forgets every value without deleting (after they were handed to another owner).
    void DetachAll();

    // A new store with a clone of every value in order.
    KeyValueStore* Clone() const;
    // Brings in other's values without NO_REPLICATION: clones of the new keys are
    // appended, matches of the same type take the content, matches of another type stay.
    void MergeFrom(const KeyValueStore* other);
    // Makes this store follow other: values other lacks (or holds with NO_REPLICATION) are
    // deleted, then other's replicated values are copied in or appended.
    void SyncFrom(const KeyValueStore* other);
    // The match of the same type takes the value's content; a match of another type is
    // returned untouched; otherwise a clone is appended. Returns the store's value.
    KeyValue* CopyOrAddKeyValue(const KeyValue* value);
    void SetFlagOnAll(uint32_t bits, bool on);
    // Ascending by key text in byte order; values without a key sort first.
    void SortByKey();
    // Moves POSITION values, rotates FLOAT3 and QUATERNION values and multiplies TRANSFORM
    // values by a row-major 4x4 matrix.
    void TransformKeyValues(const float* matrix);
    // Points every live stage-object reference at its object again (after new PUIDs).
    void RefreshStageObjectReferences();
    // False, with one editor popup per offending reference, when a reference points at an
    // object that is not global and lies in another chunk than the given object's; false for
    // a null object.
    bool CheckStageObjectReferenceChunks(const dr_stage_object_t* object) const;
    void CollectLocalizedStrings();

    // "count: key, key, ..." fitted into limit characters ("..." when keys are left out).
    String GetSummaryText(int limit) const;
    // A heading line and one "key = text" line per value.
    String ToDebugString(const char* name) const;

    // Fills the store from the table on top of the VM's stack: booleans, integers (as
    // floats when asked), floats, strings and nested tables (as nested stores). The scripts
    // read it (the data exports' ReadScriptTable); until they are there the store stays.
    void ReadFromScriptTable(SQVM* vm, bool integers_as_floats);

    // The forms (key_value_store_forms.cpp). Readers never clear the store: each entry
    // goes to the value already under its key or to a new one, found through a hash index
    // of the store's keys (KeyValueIndex) that the reader keeps while it runs.
    // Node attributes "key.TYPE.name" (and the older "key_TYPENAME_name").
    void WriteToNode(DMNode* node) const;
    void ReadFromNode(const DMNode* node);
    // The attribute text of the PERSISTENT values, appended to a text buffer.
    void WriteAttributes(dr_buffer_t* buffer) const;
    // One node per value, its id the key, with "type", "flags" and "value".
    void WriteToArray(DMArray* array) const;
    void ReadFromArray(const DMArray* array);
    // One line of text holding every value: "{{TYPE:FLAGS,|Q|key|Q|,|Q|text|Q|},...}".
    String ToCompactString() const;
    void FromCompactString(const char* text);
    static bool IsCompactString(const char* text);
    // The binary form of the PERSISTENT values.
    void WriteBinary(dr_buffer_t* buffer) const;
    static void WriteEmptyBinary(dr_buffer_t* buffer);
    // Reads the binary form, adding the extra flags to every value read.
    void ReadBinaryWithFlags(dr_buffer_t* buffer, uint32_t extra_flags);
    // ReadBinaryWithFlags with PERSISTENT.
    void ReadBinary(dr_buffer_t* buffer);

    Array<KeyValue*> key_values;  // insertion order, owned; shrink switch off
};
