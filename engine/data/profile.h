// A player profile as the engine helpers see it: a database of arrays, nodes and values,
// a modified flag, and the one current profile of the process.
#pragma once

class DMArray;
class DMDatabase;

// The profile does not own its database (the DataManager that registered it does).
// Not locked; used on the main thread.
class Profile {
public:
    Profile() : database(nullptr), modified(false) {}
    explicit Profile(DMDatabase* db) : database(db), modified(false) {}

    // Removes and deletes the array of that id; 1 (and modified) when there was one.
    int RemoveArray(const char* array_id);
    // Sets the key's text in the node of the array, creating both when missing. A null
    // text removes the key. Modified only when something changed. A null node or key, or
    // a profile without database, does nothing.
    void SetValue(const char* array_id, const char* node_id, const char* key, const char* value);
    // The key's text, or null.
    const char* GetValue(const char* array_id, const char* node_id, const char* key) const;
    // A copy of the array, nodes included, that the caller deletes; null when missing.
    DMArray* CopyArray(const char* array_id) const;

    // The current profile, null before profiles exist.
    static Profile* GetCurrent();
    static void SetCurrent(Profile* profile);

    DMDatabase* database;
    bool modified;
};
