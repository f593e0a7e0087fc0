// The key value kinds: one KeyValue subclass per type id except PATH, with its value fields,
// text and binary forms, copying, file hints and the resources it acquires by name.
#pragma once

#include <cstdint>

#include "engine/core/buffer.h"
#include "engine/core/string.h"
#include "engine/data/data_exports.h"
#include "engine/data/key_value.h"
#include "engine/data/tags.h"

class KeyValueStore;
struct dr_bitmap_t;
struct dr_sound_t;

// A weak reference to a stage object: valid only while the serial is non-zero and equals the
// object's current serial. The persistent id (PUID) is kept even when nothing is referenced.
// Serials, PUIDs and stages come from the data exports (data_exports.h).
struct StageObjectHandle {
    dr_stage_object_t* object = nullptr;
    int32_t serial = 0;
    uint32_t puid = 0;

    // Points at the object, copying its current serial and PUID; null clears all three.
    void Set(dr_stage_object_t* target);
    // The object while the handle is valid, else null. Asked many times a step (every target,
    // owner and damage record is a handle), so the check is made where it is asked.
    dr_stage_object_t* Get() const {
        if (!object || serial == 0) return nullptr;
        int32_t (*current_serial)(const dr_stage_object_t*) = DRI_DataExports.GetStageObjectSerial;
        if (!current_serial) return GetWithoutSerialExport();
        return current_serial(object) == serial ? object : nullptr;
    }
    // Get while the serial export is empty: no object reads as existing (the first such ask is
    // logged).
    dr_stage_object_t* GetWithoutSerialExport() const;
    // Points at the stage's object with the stored PUID, or at nothing with serial 0; the
    // stored PUID stays.
    void ResolvePUID(dr_stage_t* stage);
};

// A command: the message stage objects, scripts and the game send to stage objects. A
// command word with a few typed values, the object it is about, a text and named parameters.
// Owns its text and its parameter store, which always exists; a copy copies both.
struct Command {
    uint16_t command_word;     // 0 is "null", no command
    int32_t queue_time;        // stage milliseconds, stamped when queued for an actor
    float position[3];         // supplied by the sender
    StageObjectHandle object;  // the object the command is about
    String text;
    uint8_t boolean_value;
    int32_t integer_value;
    float float_value;
    KeyValueStore* parameters;
    uint64_t reserved;

    // The empty command: command word 0, every value zero, no parameters.
    Command();
    ~Command();
    Command(const Command& other);
    // A copy of other that takes the given empty store as its parameter store, owned from now
    // on, instead of allocating one (a store released by an ended command).
    Command(const Command& other, KeyValueStore* empty_parameters);
    Command& operator=(const Command& other);
    // Ends the parameter store as destroying the command would (its values are freed and it is
    // reported gone) but hands the emptied store over instead of freeing it. Only the command's
    // destruction may follow.
    KeyValueStore* ReleaseParameters();
    // Exchanges every field with the other command, the parameter stores too: a command is
    // handed on without copying its parameters.
    void Swap(Command& other);

    // The same as a new command, with the given command word.
    void InitWithCommandWord(uint16_t id);
    // The command word's name, then "&" and the parameters' compact text when there are any.
    // Nothing else of the command is written.
    String ToString() const;
    // Reads a text made by ToString: "word" or "word&<compact parameters>". An empty or null
    // text clears every field but the parameters. An unregistered word gives command word 0
    // (parameters still read); a word part of 2048 characters or more gives word 0 and no
    // parameters.
    void SetFromString(const char* text);

private:
    // Every field but the parameters to its new-command value.
    void ClearValues();
};

class KeyValueBoolean : public KeyValue {
public:
    explicit KeyValueBoolean(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    void ReadBinary(dr_buffer_t* buffer) override;

    bool value;
};

class KeyValueInteger : public KeyValue {
public:
    explicit KeyValueInteger(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    void ReadBinary(dr_buffer_t* buffer) override;

    int32_t value;
};

class KeyValueFloat : public KeyValue {
public:
    explicit KeyValueFloat(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    void ReadBinary(dr_buffer_t* buffer) override;

    float value;
};

class KeyValueFloat2 : public KeyValue {
public:
    explicit KeyValueFloat2(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    void ReadBinary(dr_buffer_t* buffer) override;

    float x, y;
};

// A vector; a store transform only rotates it.
class KeyValueFloat3 : public KeyValue {
public:
    explicit KeyValueFloat3(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    void ReadBinary(dr_buffer_t* buffer) override;

    float x, y, z;

protected:
    KeyValueFloat3(const char* key_name, KeyValueType value_type);
};

// A point; the same data and forms as FLOAT3, but a store transform moves it.
class KeyValuePosition : public KeyValueFloat3 {
public:
    explicit KeyValuePosition(const char* key_name);
    KeyValue* Clone() const override;
};

// Red, green, blue, alpha; 1, 1, 1, 1 when new.
class KeyValueColor : public KeyValue {
public:
    explicit KeyValueColor(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    void ReadBinary(dr_buffer_t* buffer) override;

    float red, green, blue, alpha;
};

// w is the scalar part; 1, 0, 0, 0 when new.
class KeyValueQuaternion : public KeyValue {
public:
    explicit KeyValueQuaternion(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    void ReadBinary(dr_buffer_t* buffer) override;

    float w, x, y, z;
};

// A 4x4 matrix in storage order and whether it is relative to its owner's own transform.
class KeyValueTransform : public KeyValue {
public:
    explicit KeyValueTransform(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    // Copies the matrix only; this value's relative flag stays.
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    void ReadBinary(dr_buffer_t* buffer) override;

    uint8_t relative;
    float matrix[16];
};

// The text kinds own their text; an absent text is possible (null).
class KeyValueString : public KeyValue {
public:
    KeyValueString(const char* key_name, const char* initial_text);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;

    String text;

protected:
    KeyValueString(const char* key_name, KeyValueType value_type, const char* initial_text);
};

class KeyValueFile : public KeyValueString {
public:
    KeyValueFile(const char* key_name, const char* initial_text);
    const char* GetFileFilter() const override;
    KeyValue* Clone() const override;
};

// A stage file name; writes the absent text when it has none.
class KeyValueStage : public KeyValueString {
public:
    KeyValueStage(const char* key_name, const char* initial_text);
    String ToString() const override;
    const char* GetFileFilter() const override;
    const char* GetFileFolder() const override;
    KeyValue* Clone() const override;
};

// Script source; the empty text is stored as absent.
class KeyValueScript : public KeyValueString {
public:
    KeyValueScript(const char* key_name, const char* initial_text);
    void FromString(const char* text) override;
    void CollectLocalizedStrings() override;
    const char* GetFileFilter() const override;
    KeyValue* Clone() const override;
};

// Refers to an actor type found (and loaded) by name; holds no reference.
class KeyValueActorType : public KeyValue {
public:
    explicit KeyValueActorType(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    const char* GetFileFilter() const override;
    const char* GetFileFolder() const override;
    KeyValue* Clone() const override;

    dr_actor_type_t* actor_type;
};

// Holds one reference on its bitmap: taken when set or copied, released when set again or
// destroyed. The text form is the name the bitmap was asked for.
class KeyValueBitmap : public KeyValue {
public:
    explicit KeyValueBitmap(const char* key_name);
    ~KeyValueBitmap() override;
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    const char* GetFileFilter() const override;
    KeyValue* Clone() const override;

    // Holds the bitmap (taking a reference on it) under the name, releasing the one held.
    void SetBitmap(dr_bitmap_t* new_bitmap, const char* bitmap_name);

    dr_bitmap_t* bitmap;
    String bitmap_name;
};

// Holds one reference on its sound, as KeyValueBitmap does on its bitmap.
class KeyValueSound : public KeyValue {
public:
    explicit KeyValueSound(const char* key_name);
    ~KeyValueSound() override;
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    const char* GetFileFilter() const override;
    KeyValue* Clone() const override;

    // Holds the sound (taking a reference on it) under the name, releasing the one held.
    void SetSound(dr_sound_t* new_sound, const char* sound_name);

    dr_sound_t* sound;
    String sound_name;
};

// Refers to a particle effect found (created and loaded) by name; writes the absent text
// when it has none.
class KeyValueParticleEffect : public KeyValue {
public:
    explicit KeyValueParticleEffect(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    const char* GetFileFilter() const override;
    const char* GetFileFolder() const override;
    KeyValue* Clone() const override;

    dr_particle_effect_t* effect;
};

// Refers to a model entry; setting it by name takes a reference only on an unreferenced
// model, which loads it.
class KeyValueModel : public KeyValue {
public:
    explicit KeyValueModel(const char* key_name);
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    const char* GetFileFilter() const override;
    const char* GetFileFolder() const override;
    KeyValue* Clone() const override;

    dr_model_t* model;
};

// A weak reference to a stage object. Its text form is the PUID of the object while it is
// referenced, else absent; its binary form is that PUID or 0.
class KeyValueStageObjectReference : public KeyValue {
public:
    KeyValueStageObjectReference(const char* key_name, dr_stage_object_t* object);
    String ToString() const override;
    // Stores the PUID and resolves it in the active stage.
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;
    void WriteBinary(dr_buffer_t* buffer) const override;
    // Stores the PUID only; whoever loads the stage points the reference afterwards.
    void ReadBinary(dr_buffer_t* buffer) override;

    dr_stage_object_t* GetStageObject() const;
    void SetStageObject(dr_stage_object_t* object);

    StageObjectHandle handle;
};

// Owns a command, never null.
class KeyValueCommandWord : public KeyValue {
public:
    explicit KeyValueCommandWord(const char* key_name);
    KeyValueCommandWord(const char* key_name, const Command* source);
    ~KeyValueCommandWord() override;
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;

    // Copies the source's values and its parameters, NO_REPLICATION ones left out.
    void SetCommand(const Command* source);

    Command* command;
};

class KeyValueTags : public KeyValue {
public:
    explicit KeyValueTags(const char* key_name);
    String ToString() const override;
    // Clears the set, then adds the listed names (registering new ones).
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;

    Tags tags;
};

// Owns a nested store, never null.
class KeyValueKeyValueStore : public KeyValue {
public:
    // With a store and clone set, holds a clone of it; with a store and clone clear, takes
    // the store over; with null, holds a new empty store.
    KeyValueKeyValueStore(const char* key_name, KeyValueStore* source, bool clone);
    ~KeyValueKeyValueStore() override;
    void CollectLocalizedStrings() override;
    String ToString() const override;
    void FromString(const char* text) override;
    // Clears its store and merges the other's (NO_REPLICATION values left out).
    void CopyValue(const KeyValue* other) override;
    // Clones the store whole, NO_REPLICATION values included.
    KeyValue* Clone() const override;

    KeyValueStore* store;
};

// Owns its bytes, held in a buffer record in place (length = byte count, read position 0).
class KeyValueBinaryData : public KeyValue {
public:
    explicit KeyValueBinaryData(const char* key_name);
    ~KeyValueBinaryData() override;
    // Two lowercase hexadecimal digits per byte.
    String ToString() const override;
    void FromString(const char* text) override;
    void CopyValue(const KeyValue* other) override;
    KeyValue* Clone() const override;

    // Replaces the bytes by a copy of count bytes.
    void SetData(const void* bytes, int32_t count);

    dr_buffer_t data;
};
