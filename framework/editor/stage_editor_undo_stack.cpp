// The stage editor's undo stack: capture and comparison of snapshots, push, undo, redo and
// restores with the camera rule, and the chunk data the chunk loader reads while editing.
#include "framework/editor/stage_editor_undo_stack.h"

#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/stage.h"

namespace {

// Guards the states and the index against the chunk loader's reads.
NamedLockSite g_stack_lock("StageEditorUndoStack");

const uint32_t kSlowMilliseconds = 300;

uint32_t NowMs() { return dr && dr->DR_GetTime ? dr->DR_GetTime() : 0; }

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

template <typename... Args>
void DebugPrint(const char* format, Args... args) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, args...);
}

SOCamera* StageCamera(Stage* stage) {
    if (!stage) return nullptr;
    return stage->active_camera ? stage->active_camera : stage->base_camera;
}

// A free-standing copy of a camera: its values and transform without the parent link.
void CopyCamera(SOCamera* to, const SOCamera* from) {
    if (!to || !from) return;
    to->CopyFrom(from);
    to->SetParent(nullptr, false);
}

// The stage camera takes the copy's view; the position goes through the stage first so that
// its spatial entry follows.
void PutCamera(Stage* stage, const SOCamera* from) {
    SOCamera* camera = StageCamera(stage);
    if (!camera || !from) return;
    camera->SetRotation(from->GetPosition(), from->rotation);
    camera->CopyFrom(from);
}

bool SameBytes(const dr_buffer_t* a, const dr_buffer_t* b) {
    if (!a || !b || a->length != b->length) return false;
    return a->length == 0 || memcmp(a->data, b->data, static_cast<size_t>(a->length)) == 0;
}

dr_buffer_t* CopyBuffer(const dr_buffer_t* source) {
    if (!source || source->length < 0 || (source->length > 0 && !source->data)) return nullptr;
    dr_buffer_t* copy = DR_CreateBuffer(source->length);
    if (!copy) return nullptr;
    if (source->length > 0) {
        if (!copy->data) {
            DR_ReleaseBuffer(copy);
            return nullptr;
        }
        memcpy(copy->data, source->data, static_cast<size_t>(source->length));
    }
    copy->length = source->length;
    copy->read_position = 0;
    return copy;
}

bool GameRunning(const Stage* stage) { return stage->initialised && stage->game_started; }

// Multichunk stages: every loaded chunk whose objects were modified, in list order.
bool CaptureChunks(Stage* stage, StageEditorUndoState* state) {
    for (StageChunk* chunk : stage->loaded_chunks) {
        if (!chunk || !(chunk->dirty & CHUNK_DIRTY_OBJECTS)) continue;
        StageEditorUndoChunkState* chunk_state = new StageEditorUndoChunkState();
        chunk_state->chunk_index = static_cast<uint32_t>(chunk->index);
        chunk_state->data = chunk->SerializeToMemory();
        state->chunks.Add(chunk_state);
        if (!chunk_state->data) return false;
    }
    return true;
}

}  // namespace

// ---- States. ----

StageEditorUndoState::~StageEditorUndoState() {
    for (StageEditorUndoChunkState* chunk : chunks) delete chunk;
    chunks.Clear();
    DR_ReleaseBuffer(data);
}

bool StageEditorUndoState::Equals(const StageEditorUndoState* a, const StageEditorUndoState* b) {
    if (!a || !b) return false;
    if (a->stage_name.Length() != b->stage_name.Length()) return false;
    if (a->stage_name.Length() > 0 && strcmp(a->stage_name.c_str(), b->stage_name.c_str()) != 0) return false;
    if (a->chunks.Count() != b->chunks.Count()) return false;
    if (!SameBytes(a->data, b->data)) return false;
    for (int i = 0; i < a->chunks.Count(); i++) {
        const StageEditorUndoChunkState* x = a->chunks[i];
        const StageEditorUndoChunkState* y = b->chunks[i];
        if (x->chunk_index != y->chunk_index || !SameBytes(x->data, y->data)) return false;
    }
    return true;
}

int64_t StageEditorUndoState::GetSize() const {
    int64_t size = data ? data->length : 0;
    for (const StageEditorUndoChunkState* chunk : chunks) size += chunk->data ? chunk->data->length : 0;
    return size;
}

// ---- The stack. ----

StageEditorUndoStack::~StageEditorUndoStack() {
    ServeChunkLoading(false);
    Clear();
    delete saved;
}

StageEditorUndoState* StageEditorUndoStack::CaptureState(Stage* stage) const {
    if (!stage) return nullptr;
    StageEditorUndoState* state = new StageEditorUndoState();
    const bool text = form == StageEditorUndoState::kFormText || stage->IsMultichunk();
    state->form = text ? StageEditorUndoState::kFormText : StageEditorUndoState::kFormBinary;
    state->data = text ? stage->WriteXMLToBuffer() : stage->WriteBinaryToBuffer();
    state->stage_name = stage->filename;
    CopyCamera(&state->camera, StageCamera(stage));
    const bool chunks_written = !stage->IsMultichunk() || CaptureChunks(stage, state);
    if (!state->data || !chunks_written) {
        delete state;
        return nullptr;
    }
    return state;
}

void StageEditorUndoStack::Push() {
    Stage* stage = Stage::GetActive();
    if (!stage || stage->preview || GameRunning(stage)) return;
    StageEditorUndoState* state = CaptureState(stage);
    if (!state) return;
    if (states.Count() > 0 && index >= 1 && StageEditorUndoState::Equals(state, states[index - 1])) {
        delete state;
        return;
    }
    push_count++;
    const uint32_t start = NowMs();
    {
        ScopedNamedLock lock(g_stack_lock);
        while (states.Count() > index) RemoveAt(states.Count() - 1);
        states.Add(state);
        if (states.Count() > kMaxStates) {
            RemoveAt(0);
            index--;
        }
        index++;
    }
    const uint32_t spent = NowMs() - start;
    if (spent > kSlowMilliseconds && DeveloperMode()) {
        DebugPrint("Undo push #%d took %d msecs (state size %dKiB, stack size %d index %d)",
                   static_cast<int>(push_count), static_cast<int>(spent), static_cast<int>(state->GetSize() / 1024),
                   states.Count(), static_cast<int>(index));
    }
}

void StageEditorUndoStack::StoreCamera() {
    Stage* stage = Stage::GetActive();
    if (!stage || states.Count() == 0 || !stage->initialised) return;
    SOCamera* camera = StageCamera(stage);
    ScopedNamedLock lock(g_stack_lock);
    if (index > 0 && states.Count() >= index) CopyCamera(&states[index - 1]->camera, camera);
    CopyCamera(&states[states.Count() - 1]->camera, camera);
}

bool StageEditorUndoStack::RestoreState(const StageEditorUndoState* state) {
    Stage* stage = Stage::GetActive();
    if (!stage || !state || !state->data) return false;
    // 1. Either reader replaces the whole stage.
    const char* name = state->stage_name.c_str();
    bool read = false;
    if (state->form == StageEditorUndoState::kFormBinary) {
        // The reader moves the read position; the state's own buffer stays untouched.
        dr_buffer_t* copy = CopyBuffer(state->data);
        read = copy && stage->LoadFromContainer(copy, name);
        DR_ReleaseBuffer(copy);
    } else {
        read = stage->LoadFromXMLBuffer(reinterpret_cast<const char*>(state->data->data),
                                        static_cast<size_t>(state->data->length), name);
    }
    if (!read) return false;
    // 2.
    stage->filename = state->stage_name;
    // 3. The kept chunks load now; the chunk loader takes their data from the current state.
    if (!stage->IsMultichunk() || state->chunks.Count() == 0) return true;
    for (const StageEditorUndoChunkState* chunk_state : state->chunks) {
        if (StageChunk* chunk = stage->GetChunk(static_cast<int32_t>(chunk_state->chunk_index))) {
            stage->MarkChunkToBeLoaded(chunk, 1.0f);
        }
    }
    stage->LoadQueuedChunksNow(100.0f);
    for (const StageEditorUndoChunkState* chunk_state : state->chunks) {
        if (StageChunk* chunk = stage->GetChunk(static_cast<int32_t>(chunk_state->chunk_index))) {
            chunk->MarkDirty(CHUNK_DIRTY_ALL);
        }
    }
    return true;
}

void StageEditorUndoStack::SetIndex(int32_t new_index) {
    ScopedNamedLock lock(g_stack_lock);
    index = new_index;
}

bool StageEditorUndoStack::RestoreKeepingStage(const StageEditorUndoState* state, int32_t index_before) {
    Stage* stage = Stage::GetActive();
    if (!stage) return false;
    SOCamera live_camera;
    CopyCamera(&live_camera, StageCamera(stage));
    // The stage as it is, to fall back on: a refused snapshot must not leave the readers'
    // empty stage under the user's file name for the next save to write over the file.
    StageEditorUndoState* before = CaptureState(stage);
    const bool restored = RestoreState(state);
    if (!restored) {
        SetIndex(index_before);
        {
            ScopedNamedLock lock(g_stack_lock);
            chunk_source_override = before;
        }
        const bool recovered = before && RestoreState(before);
        {
            ScopedNamedLock lock(g_stack_lock);
            chunk_source_override = nullptr;
        }
        if (!recovered) stage->filename = "";
        if (dr && dr->DR_Popup) {
            dr->DR_Popup(1, recovered ? "The undo state could not be loaded. The stage was left as it was."
                                      : "The undo state could not be loaded, nor the stage as it was. The stage "
                                        "has no file name now, so that saving it cannot overwrite the file.");
        }
    }
    delete before;
    PutCamera(stage, restored && restore_camera ? &state->camera : &live_camera);
    return restored;
}

void StageEditorUndoStack::SetStageFromTopState() {
    if (states.Count() == 0 || index < 1) return;
    const uint32_t start = NowMs();
    RestoreKeepingStage(states[index - 1], index);
    DebugPrint("Undo SetStageFromTopState took %d msecs", static_cast<int>(NowMs() - start));
}

void StageEditorUndoStack::Pop() {
    if (states.Count() == 0 || index <= 1) return;
    const uint32_t start = NowMs();
    const int32_t kept = index;
    SetIndex(index - 1);
    RestoreKeepingStage(states[index - 1], kept);
    ClearChangedMarkWhenSaved();
    const uint32_t spent = NowMs() - start;
    if (spent > kSlowMilliseconds) {
        DebugPrint("Undo pop took %d msecs (size %d index %d)", static_cast<int>(spent), states.Count(),
                   static_cast<int>(index));
    }
}

void StageEditorUndoStack::Redo() {
    if (states.Count() == 0 || index >= states.Count()) return;
    const uint32_t start = NowMs();
    const int32_t kept = index;
    const StageEditorUndoState* state = states[index];
    SetIndex(index + 1 < states.Count() ? index + 1 : states.Count());
    RestoreKeepingStage(state, kept);
    ClearChangedMarkWhenSaved();
    DebugPrint("Undo redo took %d msecs", static_cast<int>(NowMs() - start));
}

void StageEditorUndoStack::MarkSaved() {
    Stage* stage = Stage::GetActive();
    delete saved;
    saved = (stage && !stage->IsMultichunk()) ? CaptureState(stage) : nullptr;
}

void StageEditorUndoStack::ClearChangedMarkWhenSaved() {
    Stage* stage = Stage::GetActive();
    if (!stage || !saved || stage->IsMultichunk() || stage->GetChunkCount() != 1) return;
    if (index < 1 || index > states.Count() || !StageEditorUndoState::Equals(states[index - 1], saved)) return;
    if (StageChunk* chunk = stage->GetChunk(0)) chunk->ClearDirty(CHUNK_DIRTY_OBJECTS);
}

void StageEditorUndoStack::Clear() {
    ScopedNamedLock lock(g_stack_lock);
    for (StageEditorUndoState* state : states) delete state;
    states.Clear();
    index = 0;
    push_count = 0;
}

void StageEditorUndoStack::RemoveAt(int position) {
    if (position < 0 || position >= states.Count()) return;
    ScopedNamedLock lock(g_stack_lock);
    delete states[position];
    states.shrink = true;
    states.RemoveAt(position);
    if (index > states.Count()) index = states.Count();
}

void StageEditorUndoStack::ServeChunkLoading(bool on) {
    if (on == serving) return;
    serving = on;
    SetStageChunkSnapshotSource(on ? this : nullptr);
}

dr_buffer_t* StageEditorUndoStack::GetChunkSnapshot(int32_t chunk_index) {
    ScopedNamedLock lock(g_stack_lock);
    const StageEditorUndoState* source = chunk_source_override;
    if (!source && states.Count() > 0 && index >= 1 && index <= states.Count()) source = states[index - 1];
    if (!source) return nullptr;
    for (const StageEditorUndoChunkState* chunk : source->chunks) {
        if (static_cast<int32_t>(chunk->chunk_index) == chunk_index) return CopyBuffer(chunk->data);
    }
    return nullptr;
}

const StageEditorUndoState* StageEditorUndoStack::GetState(int position) const {
    return position >= 0 && position < states.Count() ? states[position] : nullptr;
}
