// A player profile: a database of arrays, nodes and values, the profile's binary values (named
// byte blocks kept beside the database), its play time, its uid and a modified flag; and the one
// current profile of the process, which the profile manager sets.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"

class BinaryContainer;
class DMArray;
class DMDatabase;
struct dr_buffer_t;

// One binary value: the bytes stored under an (array, node, key) address. The buffer is owned.
struct ProfileBinaryValue {
    String array_id;
    String node_id;
    String key;
    dr_buffer_t* buffer = nullptr;  // null when no bytes are stored
};

// The profile does not own its database (the DataManager that registered it does); it owns its
// binary values. Not locked; used on the main thread.
class Profile {
public:
    Profile() = default;
    explicit Profile(DMDatabase* db) : database(db) {}
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    // Values. With no database every operation gives null, 0 or false and changes nothing.
    const char* GetValue(const char* array_id, const char* node_id, const char* key) const;
    // Sets the key's text in the node of the array, creating both when missing. A null text
    // removes the key. Modified only when something changed. A null node or key does nothing.
    void SetValue(const char* array_id, const char* node_id, const char* key, const char* value);
    // Formats into 1024 bytes (longer text is cut), then as SetValue; a null format removes the key.
    void SetValueFormat(const char* array_id, const char* node_id, const char* key, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    // 1 (and modified) when the key existed and was removed.
    int RemoveValue(const char* array_id, const char* node_id, const char* key);
    // Removes and deletes the array of that id; 1 (and modified) when there was one.
    int RemoveArray(const char* array_id);
    bool HasNode(const char* array_id, const char* node_id) const;
    int GetNodeCount(const char* array_id) const;
    const char* GetNodeIdAt(const char* array_id, int index) const;
    const char* GetValueAt(const char* array_id, int index, const char* key) const;
    // The number of values the node holds (its "id" included); 0 when it is missing.
    int GetNumberOfValuesInArrayNode(const char* array_id, const char* node_id) const;
    // A deep copy of the array, nodes included, that the caller deletes; null when missing.
    DMArray* CopyArray(const char* array_id) const;
    // Creates the array when missing and sets the attribute; modified.
    void SetArrayAttribute(const char* array_id, const char* attribute, const char* value);
    // With a replacement: the array of that id is removed and a deep copy of the replacement
    // appended (modified). Without: the array is removed (modified when there was one).
    void ReplaceArray(const char* array_id, const DMArray* replacement);

    // "ack" starting with '1'.
    bool IsAcknowledged(const char* array_id, const char* node_id) const;
    // Set: "ack" becomes "1" and the profile is modified even when it already was. Clear: "ack"
    // is removed (modified when it was there).
    void SetAcknowledged(const char* array_id, const char* node_id, bool flag);
    // "tag" becomes "1"; modified only on change.
    void SetTagged(const char* array_id, const char* node_id);

    // Named counters: key "int" of node name in "STATS", 0 when missing.
    int32_t GetStat(const char* name) const;
    // Adds with 32-bit wrap and writes the counter unless amount is 0; the new value.
    int32_t AddToStat(const char* name, int32_t amount);
    void SetStat(const char* name, int32_t value);
    // "!INFO"/"time_created"/"value" as an integer, 0 when missing.
    int32_t GetTimeCreated() const;

    // "$profile.array.node.key" (a fifth part is ignored): the key's value, or null. A text that
    // does not start with '$' gives null silently; a malformed one gives null with a popup.
    const char* QueryValue(const char* text) const;

    // Attaches the database (null detaches it), takes the binary values from the container (or
    // clears them without one), reads the play time and the uid from "!INFO" (a new random uid
    // when none is stored) and sets the modified flag. Returns the uid.
    uint32_t SetDatabase(DMDatabase* db, const BinaryContainer* container, bool is_modified);

    // Binary values. The entry of the three names (exact text) is replaced whole, or appended.
    // With take_ownership the profile keeps the caller's malloc storage; otherwise it copies.
    // A size of 0 or less stores no bytes. Modified.
    void SetBinaryValue(const char* array_id, const char* node_id, const char* key, void* bytes, int32_t size,
                        bool take_ownership);
    // The entry of the three names, or null.
    const ProfileBinaryValue* GetBinaryValue(const char* array_id, const char* node_id, const char* key) const;
    int GetBinaryValueCount() const { return binary_values.Count(); }
    void ClearBinaryValues();
    // One entry per segment, its name split at '&' into array, node and key; bytes copied.
    void SetBinaryValuesFromContainer(const BinaryContainer* container);
    // One segment per entry named "array&node&key", pointing at the entry's bytes (not copied):
    // the container must not outlive the entries.
    void AddBinaryValuesToContainer(BinaryContainer* container) const;

    // A fresh random uid from the C generator seeded with the engine's clocks.
    static uint32_t NewRandomUid();

    // The current profile, null before profiles exist. Set by the profile manager.
    static Profile* GetCurrent();
    static void SetCurrent(Profile* profile);

    DMDatabase* database = nullptr;
    Array<ProfileBinaryValue*> binary_values;
    uint32_t time_active = 0;  // milliseconds played; 0 until the first log-in
    uint32_t uid = 0;
    bool modified = false;

private:
    ProfileBinaryValue* AddBinaryValueEntry(const char* array_id, const char* node_id, const char* key);
};
