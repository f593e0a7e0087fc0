// The DataManager databases: named XML or CSV files held in memory as arrays of nodes whose
// values are texts, loaded on first request and shared by every caller of an instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/data/xml_reader.h"

class DMArray;
class DMDatabase;
struct DMArena;

// h = h * 37 + byte over the unsigned bytes, from 0, with 32-bit wrap-around. Null or
// empty hashes to 0. Database names, node ids and value keys are compared by this hash
// first, then by their text; array ids and attribute keys by text alone.
uint32_t DMHashName(const char* text);

// One key/value pair. Both texts are owned (malloc) by the node or array holding the pair;
// the value may be null.
struct DMValue {
    char* key;
    uint32_t key_hash;
    char* value;
};

// One "node" element: an ordered list of values (file order, "id" included, duplicates
// kept). The id, when there is one, is also the node's "id" value.
class DMNode {
public:
    DMNode();
    ~DMNode();
    DMNode(const DMNode&) = delete;
    DMNode& operator=(const DMNode&) = delete;

    const char* GetId() const { return id; }
    // The first value with that key (hash, then text), or null.
    const char* GetValue(const char* key) const;
    // Replaces the first value with that key, or appends one. A null value leaves an
    // existing value as it is. The key "id" also renames the node.
    void SetValue(const char* key, const char* value);
    // As SetValue with a text formatted into 2048 bytes (longer text is cut).
    void SetValueFormat(const char* key, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Removes the first value with that key; false when there was none.
    bool RemoveValue(const char* key);
    // Removes every value, "id" included (the node keeps its id).
    void ClearValues();
    // A new node with copies of the id and every value (a missing key or value becomes
    // the empty text) and the same owner; the caller owns it.
    DMNode* Clone() const;

    // Direct access to the values in order; null outside 0..count-1.
    int GetValueCount() const { return values.Count(); }
    const char* GetKeyAt(int index) const;
    const char* GetValueAt(int index) const;

    // Appends a pair without looking for the key (loaders keep duplicates). Does not
    // touch the node's id.
    void AppendValue(const char* key, const char* value);

    char* id;  // null for a node without id
    uint32_t id_hash;
    Array<DMValue> values;  // read freely; change only through the methods above
    DMArray* owner;

private:
    friend class DMArray;
    // A loaded node lives in its array's block storage (DMArray::AppendLoadedNode): the
    // node itself, its value list and its texts. The first change gives the node a list
    // and texts of its own; the node stays where it is.
    enum : uint8_t { kNodeInBlocks = 1, kTextsInBlocks = 2 };
    uint8_t storage_;
    void OwnTexts();
};

// One "array" element, or the whole of a CSV file. Owns its nodes.
class DMArray {
public:
    DMArray();
    ~DMArray();
    DMArray(const DMArray&) = delete;
    DMArray& operator=(const DMArray&) = delete;

    const char* GetId() const { return id; }
    int GetNodeCount() const { return nodes.Count(); }
    DMNode* GetNodeAt(int index) const;
    // The first node with that id (hash, then text), or null.
    DMNode* FindNode(const char* node_id) const;
    // The index of the first node with that id (text), or -1.
    int GetNodeIndex(const char* node_id) const;
    const char* GetNodeValue(const char* node_id, const char* key) const;
    const char* GetNodeValueAt(int node_index, const char* key) const;
    // The node with that id, or a new one appended with the id and the value {"id", id}.
    // A null id appends a node without id and without values.
    DMNode* GetOrAddNode(const char* node_id);
    // A new node without id and without values, appended.
    DMNode* AppendNode();
    // Loaders: a new node holding the block's attributes as values in file order, its id
    // taken from the last "id", with room for one more value. The node, its list and its
    // texts are cut from blocks of storage the array keeps for all its loaded nodes, so a
    // load makes a few large allocations instead of several per node.
    DMNode* AppendLoadedNode(const XmlBlock* block);
    // Appends a value of length bytes to a node, in the array's storage when the node was
    // made by AppendLoadedNode and still has room.
    void AppendLoadedValue(DMNode* node, const char* key, const char* value, size_t length);
    void SetNodeValue(const char* node_id, const char* key, const char* value);
    // Formats into 1024 bytes (longer text is cut).
    void SetNodeValueFormat(const char* node_id, const char* key, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Deletes the first node with that id (text); false when there was none.
    bool RemoveNode(const char* node_id);
    void ClearNodes();

    // The array's attributes other than "id", keys unique, in order.
    int GetAttributeCount() const { return attributes.Count(); }
    const char* GetAttributeKeyAt(int index) const;
    const char* GetAttributeValueAt(int index) const;
    const char* GetAttribute(const char* key) const;
    // "id" renames the array. Another key replaces an existing attribute's value (unless
    // the value is null) or appends the attribute.
    void SetAttribute(const char* key, const char* value);

    // The owner's file name; "(no db)" without owner, "(unnamed db)" for an unnamed owner.
    const char* GetDatabaseName() const;
    // A new array with copies of the id, attributes and nodes and the same owner; the
    // caller owns it.
    DMArray* Clone() const;
    // Same id, node count, attribute count, and equal values pairwise in order. A null
    // id or value never compares equal.
    bool Equals(const DMArray* other) const;

    char* id;
    uint32_t id_hash;
    Array<DMValue> attributes;
    Array<DMNode*> nodes;  // delete them only through RemoveNode and ClearNodes
    DMDatabase* owner;

private:
    static void DestroyNode(DMNode* node);
    char* CopyToBlocks(const char* text, size_t length);

    DMArena* arena_;  // storage of the loaded nodes; null before the first
};

// Flags of DMDatabase::Save and SaveToFile.
enum { DM_SAVE_SCRAMBLED = 1 };

// One database file. Owns its arrays. Its contents carry no lock: callers must not change
// or reload a database while another thread reads it.
class DMDatabase {
public:
    // Databases of the engine's own instance read with the engine's smaller reader, take
    // no file stamps and are never reported as modified.
    explicit DMDatabase(XmlReaderKind reader_kind = XML_READER_GAME);
    ~DMDatabase();
    DMDatabase(const DMDatabase&) = delete;
    DMDatabase& operator=(const DMDatabase&) = delete;

    // Takes the path as the file name and reads the file by its extension (".csv", ".xml"
    // or ".dat", any case). False for a name of 3 characters or less, an unknown kind or a
    // failed read.
    bool Load(const char* path);
    // LoadXmlFileOnce, offering a Cancel / Try again / Continue popup after each failure.
    bool LoadXmlFile(const char* path);
    bool LoadXmlFileOnce(const char* path);
    // Reads root/array/node structure from an opened reader. On an error the arrays are
    // deleted and the result is false.
    bool ParseXml(XmlReader* reader);
    // One array without id whose nodes hold one value per column, keyed by the header.
    bool LoadCsvFile(const char* path);
    // Reads database text from memory; the file name stays as it is.
    bool LoadFromMemory(const void* data, size_t length);

    // The XML text of the database in a new buffer (text length in length, not terminated);
    // the caller releases it with DR_ReleaseBuffer. Null when memory cannot be had.
    dr_buffer_t* SerializeToXml() const;
    // Replaces the file at path with the XML text (scrambled with DM_SAVE_SCRAMBLED) in one
    // step (DRI_ReplaceFile): a failed save leaves the old file as it was. False, with a
    // popup, on any failure; refused over the file whose load failed while it exists.
    bool SaveToFile(const char* path, int flags);
    // SaveToFile for ".xml" paths (any case); other kinds are refused.
    bool Save(const char* path, int flags);

    // Whether the database must be read again (see the reload of DataManager).
    bool IsFileModified() const;
    // Deletes the arrays and loads the file again (databases with a file name only).
    void Reload();

    const char* GetFileName() const { return file_name ? file_name : ""; }
    // Renames the database (text and hash).
    void SetFileName(const char* name);

    int GetArrayCount() const { return arrays.Count(); }
    DMArray* GetArrayAt(int index) const;
    // The first array with that id (text), or null.
    DMArray* FindArray(const char* array_id) const;
    DMNode* FindNode(const char* array_id, const char* node_id) const;
    int GetNodeCount(const char* array_id) const;
    const char* GetNodeValue(const char* array_id, const char* node_id, const char* key) const;
    const char* GetNodeValueAt(const char* array_id, int node_index, const char* key) const;
    // Creates the array and the node when missing.
    void SetNodeValue(const char* array_id, const char* node_id, const char* key, const char* value);
    // Formats into 1024 bytes (longer text is cut).
    void SetNodeValueFormat(const char* array_id, const char* node_id, const char* key, const char* format,
                            ...) __attribute__((format(printf, 5, 6)));
    // Appends a new empty array; ids may repeat (lookups find the first).
    DMArray* AddArray(const char* array_id);
    // Appends an existing array, which the database owns from then on (also called
    // AttachArray).
    void AppendArray(DMArray* array);
    // Deletes the first array with that id (text); false when there was none.
    bool RemoveArray(const char* array_id);
    void DeleteArrays();
    // Same number of arrays, equal pairwise in order (also called IsEqual).
    bool Equals(const DMDatabase* other) const;

    char* file_name;  // "" when created without a name
    uint32_t name_hash;
    uint32_t file_stamp;  // modification time taken at load, 0 when none was taken
    int values_per_line;  // the writer puts nodes with more values one pair per line
    Array<DMArray*> arrays;
    XmlReaderKind reader_kind;
    // The last load of file_name failed. Saving an empty database over that file would
    // destroy what is still in it, so SaveToFile refuses while the file exists.
    bool load_failed;
};

// A registry of named databases. Two instances exist: the program's (game content and
// profiles) and the engine's own (configuration, manifests, leaderboards, fonts,
// shaders). Both guard their lists with the one named lock "DATAMAN", which guards only
// the lists; a database being loaded is not visible until its load has ended.
// Lock order: DATAMAN before the file system's locks (ReloadModified loads holding it).
class DataManager {
public:
    explicit DataManager(bool engine_instance);
    ~DataManager();
    DataManager(const DataManager&) = delete;
    DataManager& operator=(const DataManager&) = delete;

    // The registered database of that name (hash, then text), or a new one loaded from
    // the file and registered. A failed load registers the empty database all the same.
    // A thread asking for a name that another thread is loading waits for that load and
    // gets the same database, so a file is read once. Null for a null name.
    DMDatabase* GetDatabase(const char* file_name);
    // The registered database of that name, or a new empty one registered without loading.
    DMDatabase* CreateDatabase(const char* name);
    // Remove the database from the list and delete it; nothing happens when it is not
    // registered.
    void UnloadDatabaseByName(const char* name);
    void UnloadDatabase(DMDatabase* database);
    // The registered databases in their order (not owned; a database unloaded later is freed).
    void GetDatabases(Array<DMDatabase*>* out) const;

    // Lookups through GetDatabase (so they load the file on first use).
    DMArray* GetArray(const char* file_name, const char* array_id);
    DMNode* GetNode(const char* file_name, const char* array_id, const char* node_id);
    const char* GetNodeValue(const char* file_name, const char* array_id, const char* node_id,
                             const char* key);
    const char* GetNodeValueAt(const char* file_name, const char* array_id, int node_index, const char* key);
    int GetNodeCount(const char* file_name, const char* array_id);

    // Reads again, holding the lock, every database whose file is modified. The engine's
    // instance has no change detection, so this does nothing there.
    void ReloadModified();

    bool IsEngineInstance() const { return engine_instance_; }

    // The program's instance and the engine's own instance.
    static DataManager& GetProgramInstance();
    static DataManager& GetEngineInstance();

private:
    struct PendingLoad;

    // Both under the lock.
    DMDatabase* FindRegistered(const char* name, uint32_t hash) const;
    PendingLoad* FindPending(const char* name, uint32_t hash) const;

    bool engine_instance_;
    Array<DMDatabase*> databases_;     // in order of creation; owned
    Array<PendingLoad*> pending_loads_;  // names being loaded outside the lock
};
