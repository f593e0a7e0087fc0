// The PUID counters of a stage.
#include "framework/stage/puid_manager.h"

#include "engine/core/dr_api.h"

namespace {

const uint32_t kTemporaryEnd = 0xEFFFFFFFu;

}  // namespace

PUIDManager::~PUIDManager() {
    if (lock && dr && dr->threading) dr->threading->DR_Threading_DestroyMutex(lock);
}

void PUIDManager::Attach(Stage* owner) {
    stage = owner;
    if (!lock && dr && dr->threading) lock = dr->threading->DR_Threading_CreateMutex("PUIDManager");
    ResetCounters();
}

void PUIDManager::ResetCounters() {
    next[PUID_RANGE_PERMANENT] = kFirstPermanentPUID;
    next[PUID_RANGE_TEMPORARY] = kFirstTemporaryPUID;
}

uint32_t PUIDManager::NewPUID(int32_t range) {
    if (range == PUID_RANGE_PERMANENT && next[range] >= kFirstTemporaryPUID) {
        if (dr && dr->DR_Popup) dr->DR_Popup(2, "SO PUID overflow.");
        next[range] = kFirstPermanentPUID;
    } else if (range == PUID_RANGE_TEMPORARY && next[range] >= kTemporaryEnd) {
        if (dr && dr->DR_Popup) dr->DR_Popup(2, "SO PUID overflow.");
        next[range] = kFirstTemporaryPUID;
    } else if (range < 0 || range > PUID_RANGE_OTHER) {
        return 0;
    }
    return next[range]++;
}

uint32_t PUIDManager::GetNextPUID(int32_t range) const {
    return range >= 0 && range <= PUID_RANGE_OTHER ? next[range] : 0;
}

void PUIDManager::ReleasePUID(uint32_t puid) {
    int32_t range = -1;
    if (puid >= kFirstPermanentPUID && puid < kFirstTemporaryPUID) range = PUID_RANGE_PERMANENT;
    if (puid >= kFirstTemporaryPUID && puid < kTemporaryEnd) range = PUID_RANGE_TEMPORARY;
    if (range >= 0 && next[range] == puid + 1) next[range] = puid;
}
