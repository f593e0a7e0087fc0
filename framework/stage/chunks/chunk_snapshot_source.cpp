// The installed chunk snapshot source, behind one named lock so that a worker's read never
// meets a source being removed.
#include "framework/stage/chunks/chunk_snapshot_source.h"

#include "engine/core/threading.h"

namespace {

NamedLockSite g_source_lock("StageChunkSnapshotSource");
StageChunkSnapshotSource* g_source = nullptr;

}  // namespace

void SetStageChunkSnapshotSource(StageChunkSnapshotSource* source) {
    ScopedNamedLock lock(g_source_lock);
    g_source = source;
}

dr_buffer_t* GetStageChunkSnapshot(int32_t chunk_index) {
    ScopedNamedLock lock(g_source_lock);
    return g_source ? g_source->GetChunkSnapshot(chunk_index) : nullptr;
}
