// Persistent unique ids of a stage's objects: one counter per id range, issued in order.
#pragma once

#include <cstdint>

class Stage;
struct dr_mutex_t;

enum PUIDRange : int32_t {
    PUID_RANGE_PERMANENT = 0,  // 1 .. 0x1FFFFFFF: objects saved with the stage
    PUID_RANGE_TEMPORARY = 1,  // 0x20000000 .. 0xEFFFFFFE: objects made while running
    PUID_RANGE_OTHER = 2,
};

const uint32_t kFirstPermanentPUID = 1;
const uint32_t kFirstTemporaryPUID = 0x20000000u;

// stand-in(stage): the PUID buckets, the validation walk and the chunk ranges come with the
// stage's object registry; this keeps the counters the stage's life needs.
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
    // The range's next id; a counter run past its range pops up "SO PUID overflow." (level 2)
    // and restarts the range.
    uint32_t NewPUID(int32_t range);
    uint32_t GetNextPUID(int32_t range) const;
    // Gives the id back when it was the last one issued of its range.
    void ReleasePUID(uint32_t puid);

    Stage* stage = nullptr;
    dr_mutex_t* lock = nullptr;
    uint32_t next[3] = {kFirstPermanentPUID, kFirstTemporaryPUID, 0};
};
