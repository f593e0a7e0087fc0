// Persistent unique ids (PUIDs) of a stage's objects: one counter per id range, a fixed block
// of ids per chunk of a multichunk stage, moving objects between the stage's PUID buckets when
// their id changes, renumbering before a save.
#pragma once

#include <cstdint>

class Stage;
class StageObject;
struct dr_mutex_t;

enum PUIDRange : int32_t {
    PUID_RANGE_PERMANENT = 0,  // 1 .. 0x1FFFFFFF: objects saved with the stage
    PUID_RANGE_TEMPORARY = 1,  // 0x20000000 .. 0xEFFFFFFE: objects made while running
    PUID_RANGE_OTHER = 2,      // a counter only set and read
};

typedef uint32_t PUID;

const uint32_t kFirstPermanentPUID = 1;
const uint32_t kFirstTemporaryPUID = 0x20000000u;
const uint32_t kTemporaryPUIDEnd = 0xEFFFFFFFu;  // first id past the temporary range
// Each chunk k of a multichunk stage owns the ids 2000 k .. 2000 k + 1999.
const uint32_t kChunkPUIDRange = 2000;

// Lock order: "PUIDManager" before the framework's "StageObjectPUIDs".
class PUIDManager {
public:
    PUIDManager() = default;
    ~PUIDManager();
    PUIDManager(const PUIDManager&) = delete;
    PUIDManager& operator=(const PUIDManager&) = delete;

    // Binds the manager to the stage, creating its lock "PUIDManager" once, and resets the
    // counters.
    void Attach(Stage* owner);
    // Permanent 1, temporary 0x20000000.
    void ResetCounters();
    void Reset() { ResetCounters(); }
    // The range's next id. A counter run past its range pops up "SO PUID overflow." (level 2)
    // and restarts the range, skipping ids the stage's objects still hold.
    uint32_t NewPUID(int32_t range);
    uint32_t GetNextPUID(int32_t range) const;
    // Stores a counter; a value past its range pops up the range's overflow and restarts it.
    void SetNextPUID(int32_t range, uint32_t value);
    // Gives the id back when it was the last one issued of its range.
    void ReleasePUID(uint32_t puid);

    static bool IsPUIDInRange(uint32_t puid, int32_t range);
    static bool IsPUIDInChunkRange(uint32_t puid, int32_t chunk);
    // The lowest id of the chunk's range that no object filed in the chunk holds (never the
    // range's first id); 0 when the range is full or the chunk does not exist.
    uint32_t FindFreePUIDInChunk(int32_t chunk) const;
    // Moves the object's id into its chunk's range. A full range keeps the old id and pops up
    // a report (level 2). True when the id was changed.
    bool EnsureChunkPUID(StageObject* object);
    // The editor's form: only a permanent id outside the chunk's range is moved, giving the
    // old id back to the counter when it was the last issued. True when it was outside.
    bool EnsureChunkPUIDForEditor(StageObject* object);
    // Multichunk stages: the permanent counter starts above every chunk range.
    void ReserveChunkRanges();
    // Gives the object a new id and moves it to the matching PUID bucket.
    void SetPersistentUniqueId(StageObject* object, uint32_t puid);
    // Single-chunk stages: every object takes its handle index as id (props keep theirs; an
    // index a prop holds is skipped), references follow, the permanent counter ends above
    // every id in use.
    void RenumberForSave();

    Stage* stage = nullptr;
    dr_mutex_t* lock = nullptr;
    uint32_t next[3] = {kFirstPermanentPUID, kFirstTemporaryPUID, 0};

private:
    void Lock() const;
    void Unlock() const;
    // Whether an object of the stage holds the id.
    bool IsInUse(uint32_t puid) const;
    uint32_t AssignChunkPUID(StageObject* object, bool editor);
};
