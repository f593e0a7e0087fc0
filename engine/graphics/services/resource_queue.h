// The resource upload queue: GPU work that other threads hand to the main thread (texture
// creation and upload of bitmaps, font atlases, texture destruction), done by the main frame a
// few entries at a time. On the main thread the same operations run at once.
#pragma once

#include <cstdint>

struct dr_bitmap_t;
namespace GL {
class Texture;
}

// Kinds of queue entries.
enum : int32_t {
    DRI_RESOURCE_BITMAP = 0,   // a dr_bitmap_t: create or upload its texture
    DRI_RESOURCE_FONT = 1,     // a font: upload its atlas
    DRI_RESOURCE_TEXTURE = 2,  // a GL::Texture the entry owns: destroy it
};

// Adds an entry unless one with the same pointer (of any kind) waits. Any thread.
void DRI_QueueResource(void* pointer, int32_t kind);
// A kind-0 entry for the bitmap. Any thread.
void DRI_QueueBitmapUpload(dr_bitmap_t* bitmap);
// The bitmap forgets its texture (GPU view cleared); the texture is destroyed now on the main
// thread, else queued. The caller holds the bitmap's busy flag.
void DRI_DestroyBitmapTexture(dr_bitmap_t* bitmap);
// Forgets the bitmap's GPU side: no texture, texture size or texture-coordinate range.
void DRI_ClearBitmapGPUView(dr_bitmap_t* bitmap);
// Unbinds, detaches and deletes a texture. Main thread.
void DRI_DestroyTextureNow(GL::Texture* texture);
// Frees the atlas and frame records of a bitmap (their names too); with free_names also the
// bitmap's own source path and name, which frees its slot. Pixels are not freed here. Records,
// frame arrays and texts come from malloc.
void DRI_FreeBitmapData(dr_bitmap_t* bitmap, bool free_names);
// Off the main thread queues the bitmap (true). On the main thread uploads its pixels (and its
// frames' or atlas's) into textures, state 2 then 3; false when that fails.
bool DRI_UploadBitmapPixels(dr_bitmap_t* bitmap);

// The main frame's upload step: takes at most max_entries entries from the front and carries
// them out in order; returns how many it took. Nothing while there is no renderer backend.
int DRI_ProcessResourceQueue(int max_entries);
// Destroys every waiting texture entry now (renderer stop, before the context goes).
void DRI_DestroyQueuedTextures();
// Entries waiting (tests and diagnostics).
int DRI_GetResourceQueueLength();
