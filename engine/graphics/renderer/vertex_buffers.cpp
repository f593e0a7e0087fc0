// Vertex and index buffer handles. Any thread may create, lock, unlock and free them; GL work
// happens only on the main thread while the backend exists. Elsewhere the data waits in a CPU
// copy and the handle in the frame's upload or free queue.
//
// Lock order: the buffer mutex (core mutex 12), then the statistic's lock (core mutex 10).
#include "engine/graphics/renderer/vertex_buffers.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "engine/core/array.h"
#include "engine/core/log.h"
#include "engine/core/threading.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"

namespace {

enum : int32_t { kColorBit = 2 };

// Total bytes of GPU buffer storage; guarded by core mutex 10.
int64_t buffer_bytes = 0;

void AddBytes(int64_t bytes) {
    CoreMutexLock lock(DRI_CORE_MUTEX_CORE_VARIABLE);
    buffer_bytes += bytes;
}

RendererImplementation* Backend() { return DRI_GetRendererObjects().implementation; }

// The backend when the caller may make GL calls: on the main thread while one exists.
RendererImplementation* MainThreadBackend() { return DR_Threading_IsMainThread() ? Backend() : nullptr; }

// Vertex colours are written blue, green, red, alpha; a GPU without BGRA vertex colours gets
// the first and third byte of each colour swapped. Swapping again restores them.
void SwapColorBytes(uint8_t* data, int32_t size, int32_t format, int32_t stride) {
    if (!(format & kColorBit) || stride <= 0) return;
    const int32_t offset = (format & 1) ? 12 : 0;
    for (int32_t at = offset; at + 3 < size; at += stride) {
        const uint8_t blue = data[at];
        data[at] = data[at + 2];
        data[at + 2] = blue;
    }
}

// What differs between the two kinds of handle: their storage, its GL calls and their lists.
template <typename Handle>
struct Kind;

template <>
struct Kind<dr_index_buffer_t> {
    using Storage = IndexBufferStorage;
    static constexpr GLenum kTarget = GL_ELEMENT_ARRAY_BUFFER;
    static int64_t Bytes(const dr_index_buffer_t* b) { return (int64_t)b->count * 2; }
    static bool Create(RendererImplementation* gl, dr_index_buffer_t* b, Storage* s) {
        return gl->CreateIndexBufferObject(b->count, (int32_t)b->usage, s);
    }
    static uint8_t* Map(RendererImplementation* gl, Storage* s) { return gl->MapIndexBuffer(s); }
    static uint8_t* MapToEdit(RendererImplementation* gl, dr_index_buffer_t*, Storage* s) {
        return gl->MapIndexBufferToEdit(s);
    }
    static void Finish(RendererImplementation* gl, dr_index_buffer_t*, Storage* s) { gl->UploadIndexBuffer(s); }
    static void Delete(RendererImplementation* gl, Storage* s) { gl->DeleteIndexBufferObject(s); }
    static void Bind(RendererImplementation* gl, Storage* s) {
        gl->BindVertexArray(gl->cache.default_vertex_array);
        gl->BindElementBuffer(s->buffer);
    }
    static void RestoreColors(RendererImplementation*, dr_index_buffer_t*, uint8_t*) {}
    static inline Array<dr_index_buffer_t*> uploads;
    static inline Array<dr_index_buffer_t*> frees;
    static inline dr_index_buffer_t* live = nullptr;
};

template <>
struct Kind<dr_vertex_buffer_t> {
    using Storage = VertexBufferStorage;
    static constexpr GLenum kTarget = GL_ARRAY_BUFFER;
    static int64_t Bytes(const dr_vertex_buffer_t* b) { return (int64_t)b->count * DRI_GetVertexSize(b->format); }
    static bool Create(RendererImplementation* gl, dr_vertex_buffer_t* b, Storage* s) {
        return gl->CreateVertexBufferObject((int32_t)Bytes(b), b->format, (int32_t)b->usage, s);
    }
    static uint8_t* Map(RendererImplementation* gl, Storage* s) { return gl->MapVertexBuffer(s); }
    static uint8_t* MapToEdit(RendererImplementation* gl, dr_vertex_buffer_t* b, Storage* s) {
        return gl->MapVertexBufferToEdit(s, b->format);
    }
    static void Finish(RendererImplementation* gl, dr_vertex_buffer_t* b, Storage* s) {
        gl->UploadVertexBuffer(s, b->format, (int32_t)Bytes(b));
    }
    static void Delete(RendererImplementation* gl, Storage* s) { gl->DeleteVertexBufferObject(s); }
    static void Bind(RendererImplementation* gl, Storage* s) { gl->BindArrayBuffer(s->buffer); }
    // Contents read back from the GPU hold the colours as uploaded.
    static void RestoreColors(RendererImplementation* gl, dr_vertex_buffer_t* b, uint8_t* copy) {
        if (!gl->HasFeature(DRI_GL_FEATURE_BGRA_VERTEX_FORMAT))
            SwapColorBytes(copy, (int32_t)Bytes(b), b->format, b->storage->stride);
    }
    static inline Array<dr_vertex_buffer_t*> uploads;
    static inline Array<dr_vertex_buffer_t*> frees;
    static inline dr_vertex_buffer_t* live = nullptr;
};

// ---- Handles (buffer mutex held)

template <typename Handle>
void Link(Handle* b) {
    b->previous = nullptr;
    b->next = Kind<Handle>::live;
    if (b->next) b->next->previous = b;
    Kind<Handle>::live = b;
}

template <typename Handle>
void Unlink(Handle* b) {
    if (b->previous) b->previous->next = b->next;
    else Kind<Handle>::live = b->next;
    if (b->next) b->next->previous = b->previous;
    b->previous = b->next = nullptr;
}

template <typename Handle>
bool Contains(const Array<Handle*>& list, const Handle* b) {
    for (const Handle* queued : list)
        if (queued == b) return true;
    return false;
}

template <typename Handle>
void Queue(Array<Handle*>* list, Handle* b) {
    if (!Contains(*list, b)) list->Add(b);
}

// The GPU storage of a handle (the renderer core's CreateVertexBufferStorage and
// CreateIndexBufferStorage), counted in the byte statistic.
template <typename Handle>
bool CreateStorage(RendererImplementation* gl, Handle* b) {
    using Storage = typename Kind<Handle>::Storage;
    Storage* storage = new (std::nothrow) Storage();
    if (!storage) return false;
    if (!Kind<Handle>::Create(gl, b, storage)) {
        Kind<Handle>::Delete(gl, storage);
        delete storage;
        return false;
    }
    b->storage = storage;
    AddBytes(Kind<Handle>::Bytes(b));
    return true;
}

// A vertex array object remembers the element buffer it last bound by name; a deleted
// buffer's name may come back for another buffer.
void ForgetElementBuffer(GLuint buffer) {
    for (dr_vertex_buffer_t* v = Kind<dr_vertex_buffer_t>::live; v; v = v->next)
        if (v->storage && v->storage->last_element_buffer == buffer) v->storage->last_element_buffer = 0;
}

template <typename Handle>
void DeleteStorage(RendererImplementation* gl, Handle* b) {
    if (!b->storage) return;
    AddBytes(-Kind<Handle>::Bytes(b));
    if (gl) Kind<Handle>::Delete(gl, b->storage);
    delete b->storage;
    b->storage = nullptr;
}

void DeleteStorage(RendererImplementation* gl, dr_index_buffer_t* b) {
    if (!b->storage) return;
    ForgetElementBuffer(b->storage->buffer);
    DeleteStorage<dr_index_buffer_t>(gl, b);
}

template <typename Handle>
void Destroy(RendererImplementation* gl, Handle* b) {
    DeleteStorage(gl, b);
    if (b->flags & DRI_BUFFER_CPU_COPY) free(b->data);
    Kind<Handle>::uploads.Remove(b);
    Kind<Handle>::frees.Remove(b);
    Unlink(b);
    free(b);
}

// Main thread with a backend: what was written reaches the GPU. False when the storage cannot
// be made or mapped; a CPU copy then stays pending.
template <typename Handle>
bool UploadNow(RendererImplementation* gl, Handle* b) {
    if (b->flags & DRI_BUFFER_CPU_COPY) {
        if (!b->storage && !CreateStorage(gl, b)) return false;
        uint8_t* memory = Kind<Handle>::Map(gl, b->storage);
        if (!memory) return false;
        memcpy(memory, b->data, (size_t)Kind<Handle>::Bytes(b));
        free(b->data);
        Kind<Handle>::Finish(gl, b, b->storage);
    } else if ((b->flags & DRI_BUFFER_LOCKED) && b->storage) {
        Kind<Handle>::Finish(gl, b, b->storage);  // written through the mapping
    }
    b->data = nullptr;
    b->flags &= (uint8_t)~(DRI_BUFFER_CPU_COPY | DRI_BUFFER_LOCKED);
    return true;
}

// ---- Slots

template <typename Handle>
Handle* Create(Handle* b, const void* data) {
    const size_t bytes = (size_t)Kind<Handle>::Bytes(b);
    CoreMutexLock lock(DRI_CORE_MUTEX_BUFFERS);
    Link(b);
    if (!data) return b;
    if (RendererImplementation* gl = MainThreadBackend()) {
        if (CreateStorage(gl, b)) {
            if (uint8_t* memory = Kind<Handle>::Map(gl, b->storage)) {
                memcpy(memory, data, bytes);
                Kind<Handle>::Finish(gl, b, b->storage);
                return b;
            }
        }
    }
    // Uploaded at the first draw, lock or unlock on the main thread, or by the frame.
    b->data = static_cast<uint8_t*>(malloc(bytes));
    if (!b->data) {
        DR_Log(1, "Buffer data of %zu bytes could not be kept.", bytes);
        return b;
    }
    memcpy(b->data, data, bytes);
    b->flags |= DRI_BUFFER_CPU_COPY;
    return b;
}

// Counts whose bytes do not fit a GL buffer size are refused.
bool CheckCount(int count, int32_t element_size, const char* kind) {
    if (count > 0 && (int64_t)count * element_size <= INT32_MAX) return true;
    DR_Log(1, "A %s buffer of %d elements cannot be created.", kind, count);
    return false;
}

dr_index_buffer_t* CreateIndexBuffer(const uint16_t* indices, int index_count, uint32_t usage) {
    if (!CheckCount(index_count, 2, "index")) return nullptr;
    dr_index_buffer_t* b = static_cast<dr_index_buffer_t*>(calloc(1, sizeof(dr_index_buffer_t)));
    if (!b) return nullptr;
    b->count = index_count;
    b->usage = usage;
    return Create(b, indices);
}

dr_vertex_buffer_t* CreateVertexBuffer(uint32_t vertex_format, const void* vertices, int vertex_count,
                                       uint32_t usage) {
    if (!CheckCount(vertex_count, DRI_GetVertexSize((int32_t)vertex_format), "vertex")) return nullptr;
    dr_vertex_buffer_t* b = static_cast<dr_vertex_buffer_t*>(calloc(1, sizeof(dr_vertex_buffer_t)));
    if (!b) return nullptr;
    b->count = vertex_count;
    b->usage = usage;
    b->format = (int32_t)vertex_format;
    return Create(b, vertices);
}

template <typename Handle>
bool Lock(Handle* b) {
    if (!b) return false;
    CoreMutexLock lock(DRI_CORE_MUTEX_BUFFERS);
    const bool mapped = (b->flags & DRI_BUFFER_LOCKED) && !(b->flags & DRI_BUFFER_CPU_COPY);
    if (mapped) return true;
    RendererImplementation* gl = MainThreadBackend();
    if (gl && !(b->flags & DRI_BUFFER_CPU_COPY) && (b->storage || CreateStorage(gl, b))) {
        if (uint8_t* memory = Kind<Handle>::MapToEdit(gl, b, b->storage)) {
            b->data = memory;
            b->flags |= DRI_BUFFER_LOCKED;
            return true;
        }
    }
    // Written into a CPU copy; the frame must not upload it half written.
    Kind<Handle>::uploads.Remove(b);
    if (!b->data) {
        const size_t bytes = (size_t)Kind<Handle>::Bytes(b);
        b->data = static_cast<uint8_t*>(calloc(1, bytes));
        if (!b->data) {
            DR_Log(1, "Buffer data of %zu bytes could not be kept.", bytes);
            return false;
        }
    }
    b->flags |= DRI_BUFFER_CPU_COPY | DRI_BUFFER_LOCKED;
    return true;
}

template <typename Handle>
void Unlock(Handle* b) {
    if (!b) return;
    CoreMutexLock lock(DRI_CORE_MUTEX_BUFFERS);
    if (!(b->flags & (DRI_BUFFER_LOCKED | DRI_BUFFER_CPU_COPY))) return;  // nothing written
    if (RendererImplementation* gl = MainThreadBackend()) {
        Kind<Handle>::uploads.Remove(b);
        if (UploadNow(gl, b)) return;
    }
    b->flags &= (uint8_t)~DRI_BUFFER_LOCKED;
    // A handle freed while locked is deleted by the next frame, not uploaded.
    if (!Contains(Kind<Handle>::frees, b)) Queue(&Kind<Handle>::uploads, b);
}

template <typename Handle>
void Free(Handle* b) {
    if (!b) return;
    CoreMutexLock lock(DRI_CORE_MUTEX_BUFFERS);
    Kind<Handle>::uploads.Remove(b);
    if (!DR_Threading_IsMainThread()) {
        Queue(&Kind<Handle>::frees, b);
        return;
    }
    Kind<Handle>::frees.Remove(b);
    Destroy(Backend(), b);
}

// Buffer mutex held: the storage holds what was written. False while the buffer cannot be
// drawn (no storage, or mapped for writing).
template <typename Handle>
bool ReadyToDraw(RendererImplementation* gl, Handle* b) {
    if ((b->flags & DRI_BUFFER_CPU_COPY) && !(b->flags & DRI_BUFFER_LOCKED)) {
        Kind<Handle>::uploads.Remove(b);
        if (!UploadNow(gl, b)) Queue(&Kind<Handle>::uploads, b);
    }
    const bool mapped = (b->flags & DRI_BUFFER_LOCKED) && !(b->flags & DRI_BUFFER_CPU_COPY);
    return b->storage && !mapped;
}

// Draws count / 3 triangles (count clamped to the index buffer) as that many instances.
void Draw(dr_vertex_buffer_t* vertices, dr_index_buffer_t* indices, int count, int instances) {
    if (!vertices || !indices || instances < 1 || !DR_Threading_IsMainThread()) return;
    if (!DRI_PrepareForDraw()) return;
    RendererImplementation* gl = Backend();
    {
        CoreMutexLock lock(DRI_CORE_MUTEX_BUFFERS);
        if (!ReadyToDraw(gl, vertices) || !ReadyToDraw(gl, indices)) return;
        if (count > indices->count) count = indices->count;
    }
    if (count < 3) return;
    const int32_t triangles = count / 3;
    DRI_GetRendererObjects().renderer->DrawIndexed(vertices->storage, indices->storage, GL_TRIANGLES, 3 * triangles,
                                                   instances);
}

void DrawVertexBuffer(dr_vertex_buffer_t* vertices, dr_index_buffer_t* indices) {
    if (indices) Draw(vertices, indices, indices->count, 1);
}

void DrawVertexBufferEx(dr_vertex_buffer_t* vertices, dr_index_buffer_t* indices, int instance_count) {
    if (indices) Draw(vertices, indices, indices->count, instance_count);
}

// The third argument has no effect on this platform.
void DrawVertexBufferCount(dr_vertex_buffer_t* vertices, dr_index_buffer_t* indices, int, const int* index_count) {
    if (index_count) Draw(vertices, indices, *index_count, 1);
}

bool LockIndexBuffer(dr_index_buffer_t* b) { return Lock(b); }
bool LockVertexBuffer(dr_vertex_buffer_t* b) { return Lock(b); }
void UnlockIndexBuffer(dr_index_buffer_t* b) { Unlock(b); }
void UnlockVertexBuffer(dr_vertex_buffer_t* b) { Unlock(b); }
void FreeIndexBuffer(dr_index_buffer_t* b) { Free(b); }
void FreeVertexBuffer(dr_vertex_buffer_t* b) { Free(b); }

// ---- Frame queues and renderer stop (main thread, buffer mutex held)

template <typename Handle>
void DrainFrees(RendererImplementation* gl) {
    Array<Handle*>& frees = Kind<Handle>::frees;
    for (int i = 0; i < frees.Count();) {
        Handle* b = frees[i];
        if (b->flags & DRI_BUFFER_LOCKED) {
            i++;  // still being written: a later frame frees it
            continue;
        }
        frees.RemoveAt(i);
        Destroy(gl, b);
    }
}

template <typename Handle>
void DrainUploads(RendererImplementation* gl) {
    Array<Handle*>& uploads = Kind<Handle>::uploads;
    Array<Handle*> waiting = uploads;
    uploads.Clear();
    for (Handle* b : waiting)
        if (!UploadNow(gl, b)) uploads.Add(b);
}

// The storage's contents as a new CPU copy (colours as the program wrote them); null when
// they cannot be read.
template <typename Handle>
uint8_t* ReadContents(RendererImplementation* gl, Handle* b) {
    const size_t bytes = (size_t)Kind<Handle>::Bytes(b);
    uint8_t* copy = static_cast<uint8_t*>(malloc(bytes > 0 ? bytes : 1));
    if (!copy) return nullptr;
    typename Kind<Handle>::Storage* s = b->storage;
    if (!gl->HasFeature(DRI_GL_FEATURE_BUFFER_MAPPING) || s->data) {
        // The CPU-side storage, or the memory mapped for writing.
        if (!s->data) {
            free(copy);
            return nullptr;
        }
        memcpy(copy, s->data, bytes);
        // Mapped memory and the CPU copy both hold the program's colours.
        return copy;
    }
    Kind<Handle>::Bind(gl, s);
    const void* mapped = gl->gl.glMapBufferRange(Kind<Handle>::kTarget, 0, (GLsizeiptr)bytes, GL_MAP_READ_BIT);
    if (!mapped) {
        free(copy);
        return nullptr;
    }
    memcpy(copy, mapped, bytes);
    gl->gl.glUnmapBuffer(Kind<Handle>::kTarget);
    Kind<Handle>::RestoreColors(gl, b, copy);
    return copy;
}

template <typename Handle>
void KeepContentsAndRelease(RendererImplementation* gl) {
    for (Handle* b = Kind<Handle>::live; b; b = b->next) {
        if (!b->storage) continue;
        if (!(b->flags & DRI_BUFFER_CPU_COPY)) {
            uint8_t* copy = ReadContents(gl, b);
            if (copy) {
                b->data = copy;
                b->flags |= DRI_BUFFER_CPU_COPY;
            } else {
                DR_Log(1, "A buffer's contents could not be kept over the renderer stop.");
                b->data = nullptr;
                b->flags &= (uint8_t)~DRI_BUFFER_LOCKED;
            }
        }
        DeleteStorage(gl, b);
        if ((b->flags & DRI_BUFFER_CPU_COPY) && !(b->flags & DRI_BUFFER_LOCKED)) Queue(&Kind<Handle>::uploads, b);
    }
}

}  // namespace

int32_t DRI_GetVertexSize(int32_t format) {
    switch (format) {
        case 1: return 12;
        case 7: return 24;
        case 15: return 36;
        case 47: return 48;
        case 111: return 60;
        case 385: return 32;
        case 399: return 56;
        case 495: return 80;
        default: break;
    }
    // Other formats: never less than their attributes take, so a vertex written whole fits.
    Array<dr_gl_vertex_attribute_t> layout;
    const int stride = DRI_BuildGLVertexLayout(format, false, &layout);
    return stride > 24 ? stride : 24;
}

void DRI_FillBufferSlots(dr_graphics_api_t* t) {
    t->DR_Graphics_CreateIndexBuffer = CreateIndexBuffer;
    t->DR_Graphics_CreateVertexBuffer = CreateVertexBuffer;
    t->DR_Graphics_DrawVertexBuffer = DrawVertexBuffer;
    t->DR_Graphics_DrawVertexBufferEx = DrawVertexBufferEx;
    t->DR_Graphics_DrawVertexBufferCount = DrawVertexBufferCount;
    t->DR_Graphics_FreeIndexBuffer = FreeIndexBuffer;
    t->DR_Graphics_FreeVertexBuffer = FreeVertexBuffer;
    t->DR_Graphics_LockIndexBuffer = LockIndexBuffer;
    t->DR_Graphics_LockVertexBuffer = LockVertexBuffer;
    t->DR_Graphics_UnlockIndexBuffer = UnlockIndexBuffer;
    t->DR_Graphics_UnlockVertexBuffer = UnlockVertexBuffer;
}

void DRI_ProcessBufferQueues() {
    if (!DR_Threading_IsMainThread()) return;
    CoreMutexLock lock(DRI_CORE_MUTEX_BUFFERS);
    RendererImplementation* gl = Backend();
    DrainFrees<dr_index_buffer_t>(gl);
    DrainFrees<dr_vertex_buffer_t>(gl);
    if (!gl) return;
    DrainUploads<dr_index_buffer_t>(gl);
    DrainUploads<dr_vertex_buffer_t>(gl);
}

void DRI_ReleaseBufferStorage() {
    RendererImplementation* gl = Backend();
    if (!gl) return;
    CoreMutexLock lock(DRI_CORE_MUTEX_BUFFERS);
    KeepContentsAndRelease<dr_index_buffer_t>(gl);
    KeepContentsAndRelease<dr_vertex_buffer_t>(gl);
}

int64_t DRI_GetBufferBytes() {
    CoreMutexLock lock(DRI_CORE_MUTEX_CORE_VARIABLE);
    return buffer_bytes;
}

dr_buffer_queue_counts_t DRI_GetBufferQueueCounts() {
    CoreMutexLock lock(DRI_CORE_MUTEX_BUFFERS);
    return dr_buffer_queue_counts_t{Kind<dr_index_buffer_t>::uploads.Count(), Kind<dr_index_buffer_t>::frees.Count(),
                                    Kind<dr_vertex_buffer_t>::uploads.Count(),
                                    Kind<dr_vertex_buffer_t>::frees.Count()};
}
