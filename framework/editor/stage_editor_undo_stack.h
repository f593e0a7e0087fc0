// The stage editor's undo stack: whole-stage snapshots written into memory after each edit and
// loaded back by undo, redo and restores; chunk loads read the current snapshot's chunks.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "engine/core/string.h"
#include "framework/stage/chunks/chunk_snapshot_source.h"
#include "framework/stage/objects/so_camera.h"

class Stage;

// One modified loaded chunk of a multichunk stage, in the binary container form.
struct StageEditorUndoChunkState {
    StageEditorUndoChunkState() = default;
    ~StageEditorUndoChunkState() { DR_ReleaseBuffer(data); }
    StageEditorUndoChunkState(const StageEditorUndoChunkState&) = delete;
    StageEditorUndoChunkState& operator=(const StageEditorUndoChunkState&) = delete;

    uint32_t chunk_index = 0;
    dr_buffer_t* data = nullptr;  // owned
};

// One snapshot of the whole stage; frees its buffers and chunk states when deleted.
struct StageEditorUndoState {
    enum : uint32_t { kFormText = 1, kFormBinary = 2 };

    StageEditorUndoState() = default;
    ~StageEditorUndoState();
    StageEditorUndoState(const StageEditorUndoState&) = delete;
    StageEditorUndoState& operator=(const StageEditorUndoState&) = delete;

    // Same name (empty equals absent), same chunk states and the same bytes; neither the
    // camera nor the form is compared. A state without data equals nothing.
    static bool Equals(const StageEditorUndoState* a, const StageEditorUndoState* b);
    // Bytes of the data and of every chunk buffer.
    int64_t GetSize() const;

    uint32_t form = kFormBinary;
    String stage_name;
    Array<StageEditorUndoChunkState*> chunks;  // owned; multichunk stages only
    dr_buffer_t* data = nullptr;               // owned; for a multichunk stage its index
    SOCamera camera;                           // the stage camera at capture or last refresh
};

// All operations work on the active stage (Stage::GetActive) and run on the main thread. The
// states and the index change only under the lock "StageEditorUndoStack", which the chunk
// loader's reads (GetChunkSnapshot, any thread) also take; lock order: after
// "StageChunkSnapshotSource".
class StageEditorUndoStack : public StageChunkSnapshotSource {
public:
    static constexpr int kMaxStates = 30;

    StageEditorUndoStack() = default;
    // Stops serving chunk loads, then deletes every state.
    ~StageEditorUndoStack() override;
    StageEditorUndoStack(const StageEditorUndoStack&) = delete;
    StageEditorUndoStack& operator=(const StageEditorUndoStack&) = delete;

    // A new state of the stage (the text form for form 1 and for multichunk stages), or null
    // without a stage or when the stage cannot be written.
    StageEditorUndoState* CaptureState(Stage* stage) const;
    // Captures and pushes, dropping the redo states and, past 30, the oldest; nothing on a
    // preview stage, while the stage's game runs, or when the state equals the current one.
    void Push();
    // The stage camera goes into the current and the top state.
    void StoreCamera();
    // Loads the state into the stage; false when the readers refuse it (the stage is then
    // the readers' empty stage: see Pop, Redo and SetStageFromTopState for the recovery).
    bool RestoreState(const StageEditorUndoState* state);
    // Restores the current state (timed).
    void SetStageFromTopState();
    // One step back; the first state is never undone.
    void Pop();
    // One step forward.
    void Redo();
    void Clear();
    void RemoveAt(int position);
    // Keeps the stage as it is now as the one its file holds (just opened or saved): an undo
    // or redo back to an equal state takes the changed mark off a single-chunk stage's chunk.
    void MarkSaved();

    // While on, chunk loads of the edited stage read the current state's chunk data.
    void ServeChunkLoading(bool on);
    // The current state's data of the chunk as an owned copy, or null (the editor's undo
    // chunk lookup, also called FindUndoChunk).
    dr_buffer_t* GetChunkSnapshot(int32_t chunk_index) override;

    int GetCount() const { return states.Count(); }
    int GetIndex() const { return index; }
    // Null outside 0 .. count - 1; main thread only.
    const StageEditorUndoState* GetState(int position) const;

    uint32_t form = StageEditorUndoState::kFormBinary;
    // When true a restore also puts the snapshot's camera back; otherwise the live view stays.
    bool restore_camera = false;

private:
    // Restores the state with the camera rule (the index already moved to it). When the readers
    // refuse it, the index goes back to index_before, the stage as it was before is loaded
    // back (its chunks from that copy), a popup tells so, and false is returned.
    bool RestoreKeepingStage(const StageEditorUndoState* state, int32_t index_before);
    void SetIndex(int32_t new_index);
    // After a restore: a single-chunk stage back in its saved state is no longer changed.
    void ClearChangedMarkWhenSaved();

    Array<StageEditorUndoState*> states;  // owned, oldest first
    int32_t index = 0;                    // states up to and including the current one
    uint32_t push_count = 0;
    bool serving = false;
    // While set, chunk loads read this state's chunks instead of the current state's.
    const StageEditorUndoState* chunk_source_override = nullptr;
    StageEditorUndoState* saved = nullptr;  // owned; the stage as its file holds it
};
