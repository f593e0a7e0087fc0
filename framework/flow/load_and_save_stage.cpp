// Loading a stage file and writing it straight back, so that it (and every chunk of a multichunk
// stage) takes the current file format.
#include <cstdint>

#include "engine/core/string.h"
#include "engine/core/file_text.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/stage.h"

bool CobaltfernFramework::LoadAndSaveStage(const char* path) {
    if (!path || !*path || !main_stage) return false;
    main_stage->stage_editor_open = true;
    main_stage->prebuilt = false;
    // Saving after a failed load would write whatever the main stage then holds over the file.
    if (!main_stage->Load(path)) {
        PrintWarning("Stage '%s' could not be loaded; nothing was saved.", path);
        return false;
    }
    // The virtual path of the file that was read (a native path is refused by the writers).
    const String found = FindFileInSearchPaths(path);
    const char* target = found.IsEmpty() ? path : found.c_str();
    bool saved = main_stage->Save(target, false);
    if (!main_stage->IsMultichunk()) return saved;
    for (int32_t i = 0; i < main_stage->GetChunkCount(); i++) {
        StageChunk* chunk = main_stage->GetChunk(i);
        if (!chunk) continue;
        if (!chunk->IsLoaded() && !chunk->Load()) {
            saved = false;
            continue;
        }
        chunk->MarkDirty(CHUNK_DIRTY_ALL);
        saved = chunk->Save() && saved;
        chunk->Unload();
    }
    return saved;
}
