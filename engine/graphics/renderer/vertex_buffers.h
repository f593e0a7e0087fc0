// The program's vertex and index buffers: handles that any thread may create, lock, unlock
// and free, whose GPU storage is made and filled on the main thread (at once there, by the
// frame's buffer queues for other threads), and their indexed draws.
#pragma once

#include <cstdint>

#include "engine/core/dr_api.h"

struct VertexBufferStorage;
struct IndexBufferStorage;

// Handle flags.
enum : uint8_t {
    DRI_BUFFER_CPU_COPY = 1,  // data holds a CPU copy that still has to be uploaded (and freed)
    DRI_BUFFER_LOCKED = 2,
};

// An index buffer of 16-bit indices. Fields are guarded by the buffer mutex (core mutex 12).
struct dr_index_buffer_t {
    IndexBufferStorage* storage;  // null until made on the main thread
    uint8_t* data;                // locked: the memory to write; upload pending: the CPU copy
    int32_t count;
    uint32_t usage;
    uint8_t flags;
    dr_index_buffer_t* previous;  // every live handle, for renderer stop
    dr_index_buffer_t* next;
};

// A vertex buffer of one vertex format (bit mask POSITION 1 ... 4_BONE_WEIGHTS 256).
struct dr_vertex_buffer_t {
    VertexBufferStorage* storage;
    uint8_t* data;
    int32_t count;
    uint32_t usage;
    int32_t format;
    uint8_t flags;
    dr_vertex_buffer_t* previous;
    dr_vertex_buffer_t* next;
};

// Bytes of one vertex: the sizes of the formats models use, otherwise the packed attribute
// size of the format, at least 24.
int32_t DRI_GetVertexSize(int32_t format);

// Create, lock, unlock, free and the three draws of the graphics sub-table.
void DRI_FillBufferSlots(dr_graphics_api_t* table);

// Once per frame on the main thread: frees the handles other threads freed (locked ones wait),
// then uploads what they unlocked, index buffers first. Uploads wait while there is no backend.
void DRI_ProcessBufferQueues();

// Renderer stop, while the backend still exists: every buffer's contents become a CPU copy
// queued for upload, and its GPU storage is released. The next frame or draw after a start
// makes the storage again.
void DRI_ReleaseBufferStorage();

// Bytes of all GPU storage of vertex and index buffers.
int64_t DRI_GetBufferBytes();

// Handles waiting in the frame's queues (tests and statistics).
struct dr_buffer_queue_counts_t {
    int index_uploads, index_frees, vertex_uploads, vertex_frees;
};
dr_buffer_queue_counts_t DRI_GetBufferQueueCounts();
