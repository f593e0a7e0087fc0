// Where a chunk load takes its chunk data from while the stage is edited: the editor's snapshot
// of the chunk, when the editor has installed itself as the source and keeps one.
#pragma once

#include <cstdint>

#include "engine/core/buffer.h"

// Answers chunk loads, on the main thread and on the chunk task's worker thread alike.
class StageChunkSnapshotSource {
public:
    virtual ~StageChunkSnapshotSource() = default;
    // An owned copy of the kept data of the chunk (the binary container form; release with
    // DR_ReleaseBuffer), or null when none is kept.
    virtual dr_buffer_t* GetChunkSnapshot(int32_t chunk_index) = 0;
};

// Installs the one source (null removes it). Removing waits for a read in progress, so a
// source may be destroyed once it has removed itself. Lock order: "StageChunkSnapshotSource"
// before any lock the source takes.
void SetStageChunkSnapshotSource(StageChunkSnapshotSource* source);
// The installed source's copy of the chunk's data, or null without a source or a snapshot.
dr_buffer_t* GetStageChunkSnapshot(int32_t chunk_index);
