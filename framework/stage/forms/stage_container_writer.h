// StageContainerWriter: writes a stage, one chunk of a multichunk stage, or a set of objects
// as a binary container with the segments "INFO", "MANIFEST", "STAGE_OBJECTS" and "CELLS".
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/buffer.h"
#include "framework/stage/forms/stage_manifest.h"

class Stage;
class StageChunk;
class StageObject;

class StageContainerWriter {
public:
    explicit StageContainerWriter(Stage* target_stage);

    // A new buffer (content in length) holding the plain container of the chunk, or of the
    // whole stage for a null chunk; null when it cannot be built. Release with DR_ReleaseBuffer.
    dr_buffer_t* BuildContainer(StageChunk* chunk);
    // Builds the whole-stage container and writes it to the path ("wb").
    bool SaveContainer(const char* path);
    bool SaveChunk(StageChunk* chunk, const char* path);
    // Appends one object record; resources by manifest index with use_manifest, else by name.
    bool WriteObjectRecord(StageObject* object, dr_buffer_t* buffer, bool use_manifest);
    // A plain container with only "STAGE_OBJECTS": the saved objects of the list, written
    // without manifest, positions as they are.
    dr_buffer_t* BuildObjectsContainer(const Array<StageObject*>& objects);

    // The segments' data, appended to a buffer.
    bool WriteInfo(dr_buffer_t* buffer);
    bool WriteCells(dr_buffer_t* buffer);

    int32_t major = 1;
    int32_t minor = 12;
    Stage* stage = nullptr;
    StageChunk* chunk = nullptr;
    StageManifest manifest;

private:
    bool WritePayload(StageObject* object, dr_buffer_t* buffer, bool use_manifest);
};

// Writes the buffer's content to the path ("wb"); false when the file cannot be opened or
// the write falls short.
bool StageWriteBufferToFile(const dr_buffer_t* buffer, const char* path);
