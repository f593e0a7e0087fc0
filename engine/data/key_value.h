// Key values: one named, typed and flagged value, the base of every value kind kept in
// key-value stores. Type and flag names, key names, text and binary forms, key-name lists.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/string.h"

// Type ids. They reach files only through their names, and as one byte in the binary store
// form. Ids 0 and 25 (and any id outside 1 to 24) read "INVALID".
enum KeyValueType : int32_t {
    KEY_VALUE_TYPE_INVALID = 0,
    KEY_VALUE_TYPE_ACTOR_TYPE = 1,
    KEY_VALUE_TYPE_BITMAP = 2,
    KEY_VALUE_TYPE_BOOLEAN = 3,
    KEY_VALUE_TYPE_COLOR = 4,
    KEY_VALUE_TYPE_COMMAND_WORD = 5,
    KEY_VALUE_TYPE_FLOAT = 6,
    KEY_VALUE_TYPE_INTEGER = 7,
    KEY_VALUE_TYPE_PARTICLE_EFFECT = 8,
    KEY_VALUE_TYPE_PATH = 9,
    KEY_VALUE_TYPE_POSITION = 10,
    KEY_VALUE_TYPE_SCRIPT = 11,
    KEY_VALUE_TYPE_SOUND = 12,
    KEY_VALUE_TYPE_STAGE = 13,
    KEY_VALUE_TYPE_STAGE_OBJECT_REFERENCE = 14,
    KEY_VALUE_TYPE_STRING = 15,
    KEY_VALUE_TYPE_MODEL = 16,
    KEY_VALUE_TYPE_FILE = 17,
    KEY_VALUE_TYPE_FLOAT3 = 18,
    KEY_VALUE_TYPE_QUATERNION = 19,
    KEY_VALUE_TYPE_FLOAT2 = 20,
    KEY_VALUE_TYPE_BINARY_DATA = 21,
    KEY_VALUE_TYPE_TAGS = 22,
    KEY_VALUE_TYPE_KEY_VALUE_STORE = 23,
    KEY_VALUE_TYPE_TRANSFORM = 24,
    KEY_VALUE_TYPE_COUNT = 25  // key-name lists exist for ids 0 to 24
};

// Flag bits; the flag texts are the names without the prefix.
enum : uint32_t {
    KEY_VALUE_FLAG_PERSISTENT = 1,      // written by the store's persistent forms
    KEY_VALUE_FLAG_SAVE_STATE = 2,      // carried through every form
    KEY_VALUE_FLAG_LOCALIZED = 4,       // the text goes to the localisation tables
    KEY_VALUE_FLAG_NO_REPLICATION = 8   // left out by store merges
};

// A named, typed, flagged value. Kinds derive from it (key_value_kinds.h); a store owns the
// values it holds and deletes them through the virtual destructor. Values are not copyable:
// use Clone or CopyValue. A value is used by one thread at a time.
class KeyValue {
public:
    virtual ~KeyValue();
    KeyValue(const KeyValue&) = delete;
    KeyValue& operator=(const KeyValue&) = delete;

    // The key text; null when the value has none.
    const char* GetName() const { return name.text; }
    // Sets the key, recomputes the hash and records the key name (RegisterKeyName).
    void SetName(const char* new_name);
    KeyValueType GetType() const { return type; }
    const char* GetTypeName() const;

    void SetFlag(const uint32_t& bits, bool on);
    // Any of the bits is set.
    bool HasFlag(const uint32_t& bits) const;
    // All of the bits are set (true for no bits).
    bool HasAllFlags(const uint32_t& bits) const;
    // Flags from a comma-separated list of flag names; starts from 0, unknown names add nothing.
    void SetFlagsFromString(const char* text);

    // "INVALID" for any id outside 1 to 24.
    static const char* GetTypeNameOf(const int32_t& type);
    // Exact, case-sensitive; "INVALID", unknown texts and null give KEY_VALUE_TYPE_INVALID.
    static KeyValueType GetTypeFromName(const char* text);
    // 1, 2, 4 or 8 for a flag name (exact), else 0.
    static uint32_t GetFlagFromName(const char* text);
    // The names of the set bits 1, 2, 4, 8 in that order joined by ","; empty for none.
    static String GetFlagsString(uint32_t flags);
    // First byte an ASCII letter, '-', '.' or '_'; the others also digits.
    static bool IsValidKeyName(const char* text);
    // Drops the bytes a key may not hold there; "NewKey" when nothing valid is left.
    static String MakeKeyName(const char* text);
    // h = h * 37 + byte over the unsigned bytes, 32-bit wrap-around; 0 for null or empty.
    static int32_t HashName(const char* text);

    // Key-name lists, one per type id 0 to 24, filled only in developer mode so that editors
    // can offer the names in use. Names starting "id_" or "new_" are not recorded. Safe to
    // call from several threads.
    static void RegisterKeyName(const char* key_name, int32_t type_id);
    static void UnregisterKeyName(const KeyValue* value);
    // A copy of the list of a type id; empty for ids outside 0 to 24.
    static Array<String> GetKeyNames(int32_t type_id);
    // Empties every list (start-up, and tests).
    static void ClearKeyNames();

    // Hands the text form to the localisation tables when the value is LOCALIZED.
    virtual void CollectLocalizedStrings();
    // Same type, and both text forms present and byte-for-byte equal.
    virtual bool Equals(const KeyValue* other) const;
    // The text form: the absent text (null) or a text, possibly empty.
    virtual String ToString() const = 0;
    // Sets the value from a text form; null sets the kind's empty value.
    virtual void FromString(const char* text) = 0;
    // Copies other's value; name, hash, type and flags stay. other must be the same kind.
    virtual void CopyValue(const KeyValue* other) = 0;
    // The file picker's filter for this kind, or null when it names no file.
    virtual const char* GetFileFilter() const;
    // The folder the file picker starts in.
    virtual const char* GetFileFolder() const;
    // A new value of the same kind, name and flags holding a copy of the value.
    virtual KeyValue* Clone() const = 0;
    // Appends the binary form. Default: the text form and a NUL (a lone NUL when absent).
    virtual void WriteBinary(dr_buffer_t* buffer) const;
    // Reads the binary form at the read position and moves past it. Default: the text up to
    // its NUL or the end of the data; at the end of the data, FromString(null).
    virtual void ReadBinary(dr_buffer_t* buffer);

    String name;
    int32_t name_hash;
    KeyValueType type;
    uint32_t flags;

protected:
    // Names the value (hash and key-name list) with flags 0.
    KeyValue(const char* key_name, KeyValueType value_type);
};

// Helpers of the binary forms. Numbers are little-endian, byte-swapped when the buffer's
// byte_swap flag is set. Writers grow the buffer to twice the length needed unless its
// storage is fixed, and return false, writing nothing, when the bytes do not fit. Readers
// read between read_position and length; they return false, reading nothing, when fewer
// bytes are there.
bool KeyValueWriteBytes(dr_buffer_t* buffer, const void* bytes, int32_t count);
bool KeyValueWriteUInt8(dr_buffer_t* buffer, uint8_t value);
bool KeyValueWriteUInt16(dr_buffer_t* buffer, uint16_t value);
bool KeyValueWriteUInt32(dr_buffer_t* buffer, uint32_t value);
bool KeyValueWriteFloat(dr_buffer_t* buffer, float value);
// The text and its NUL; a null text writes the NUL alone.
bool KeyValueWriteText(dr_buffer_t* buffer, const char* text);
bool KeyValueReadBytes(dr_buffer_t* buffer, void* bytes, int32_t count);
bool KeyValueReadUInt8(dr_buffer_t* buffer, uint8_t* value);
bool KeyValueReadUInt16(dr_buffer_t* buffer, uint16_t* value);
bool KeyValueReadUInt32(dr_buffer_t* buffer, uint32_t* value);
bool KeyValueReadFloat(dr_buffer_t* buffer, float* value);
// The text up to its NUL or the end of the data, whatever its length; the read position
// moves past the text and its NUL. False, with text left as it was, at the end of the data.
bool KeyValueReadText(dr_buffer_t* buffer, String* text);
