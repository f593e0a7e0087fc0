// The resource upload queue and the GPU side of bitmaps it carries to the main thread.
#include "engine/graphics/services/resource_queue.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/graphics/fonts/font.h"

namespace {

struct dr_resource_entry_t {
    void* pointer;
    int32_t kind;
};

// Waiting entries in arrival order. Guarded by RESOURCE_QUEUE, which is held only while
// entries are added or taken, never with another lock and never during GL work.
std::vector<dr_resource_entry_t>& Queue() {
    static std::vector<dr_resource_entry_t>* queue = new std::vector<dr_resource_entry_t>();
    return *queue;
}


void FreeData(dr_bitmap_t* bitmap, bool free_names);

// An atlas or frame record: its own records and texts, whatever its name.
void FreeRecord(dr_bitmap_t* record) { FreeData(record, true); }

void FreeData(dr_bitmap_t* bitmap, bool free_names) {
    if (bitmap->atlas) {
        FreeRecord(bitmap->atlas);
        free(bitmap->atlas);
        bitmap->atlas = nullptr;
    }
    if (bitmap->frames) {
        for (int i = 0; i < bitmap->frame_count; i++) FreeRecord(&bitmap->frames[i]);
        free(bitmap->frames);
        bitmap->frames = nullptr;
    }
    bitmap->frame_count = 0;
    if (free_names) {
        free(bitmap->source_path);
        bitmap->source_path = nullptr;
        free(bitmap->name);
        bitmap->name = nullptr;
    }
}

// A waiting bitmap on the main thread, under its busy flag. A freed slot gets nothing.
void UploadQueuedBitmap(dr_bitmap_t* bitmap) {
    DRI_AcquireBitmapBusy(bitmap);
    if (bitmap->name) {
        if (bitmap->flags & DRI_BITMAP_RENDER_TARGET) {
            // A render target that got its texture meanwhile keeps it; a hibernated one gets none.
            if (!bitmap->texture && (bitmap->cache_mode & DR_CACHE_TEXTURE)) DRI_CreateBitmapTexture(bitmap);
        } else if (bitmap->pixels || bitmap->frames) {
            DRI_UploadBitmapPixels(bitmap);
            // Only a bitmap that can read its file again may drop its pixels; a created one's
            // pixels are the only copy.
            if (!(bitmap->cache_mode & DR_CACHE_PIXELS) && (bitmap->flags & DRI_BITMAP_RELOADABLE))
                DRI_FreeBitmapPixels(bitmap);
        }
    }
    DRI_ReleaseBitmapBusy(bitmap);
}

}  // namespace

void DRI_ClearBitmapGPUView(dr_bitmap_t* bitmap) {
    bitmap->has_texture = 0;
    memset(bitmap->source, 0, sizeof bitmap->source);
    bitmap->texture_width = 0;
    bitmap->texture_height = 0;
    bitmap->texture = nullptr;
}

void DRI_QueueResource(void* pointer, int32_t kind) {
    if (!pointer) return;
    CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
    std::vector<dr_resource_entry_t>& queue = Queue();
    for (const dr_resource_entry_t& entry : queue)
        if (entry.pointer == pointer) return;
    queue.push_back(dr_resource_entry_t{pointer, kind});
}

void DRI_QueueBitmapUpload(dr_bitmap_t* bitmap) { DRI_QueueResource(bitmap, DRI_RESOURCE_BITMAP); }

void DRI_DestroyTextureNow(GL::Texture* texture) {
    if (!texture) return;
    DRI_UnbindTexture(texture);
    if (RendererImplementation* gl = DRI_GetRendererObjects().implementation) {
        gl->DeleteTexture(texture);
    } else {
        // Its GL name went with the context.
        delete texture;
    }
}

void DRI_DestroyBitmapTexture(dr_bitmap_t* bitmap) {
    if (!bitmap) return;
    GL::Texture* texture = bitmap->texture;
    DRI_ClearBitmapGPUView(bitmap);
    if (!texture) return;
    if (DR_Threading_IsMainThread()) {
        DRI_DestroyTextureNow(texture);
    } else {
        DRI_QueueResource(texture, DRI_RESOURCE_TEXTURE);
    }
}

void DRI_FreeBitmapData(dr_bitmap_t* bitmap, bool free_names) {
    if (!bitmap || !bitmap->name || bitmap->name[0] == '!') return;
    FreeData(bitmap, free_names);
}

bool DRI_UploadBitmapPixels(dr_bitmap_t* bitmap) {
    if (!bitmap) return false;
    if (!DR_Threading_IsMainThread()) {
        DRI_QueueBitmapUpload(bitmap);
        return true;
    }
    bitmap->state = DRI_BITMAP_LOADING;
    const bool ok = DRI_UploadBitmapImage(bitmap);
    bitmap->state = DRI_BITMAP_READY;
    return ok;
}

int DRI_ProcessResourceQueue(int max_entries) {
    // Without a backend the uploads wait for the next renderer start.
    if (max_entries <= 0 || !DRI_GetRendererObjects().implementation) return 0;
    std::vector<dr_resource_entry_t> taken;
    {
        CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
        std::vector<dr_resource_entry_t>& queue = Queue();
        const size_t count = queue.size() < (size_t)max_entries ? queue.size() : (size_t)max_entries;
        taken.assign(queue.begin(), queue.begin() + (long)count);
        queue.erase(queue.begin(), queue.begin() + (long)count);
    }
    for (const dr_resource_entry_t& entry : taken) {
        switch (entry.kind) {
            case DRI_RESOURCE_TEXTURE:
                DRI_DestroyTextureNow(static_cast<GL::Texture*>(entry.pointer));
                break;
            case DRI_RESOURCE_BITMAP:
                UploadQueuedBitmap(static_cast<dr_bitmap_t*>(entry.pointer));
                break;
            case DRI_RESOURCE_FONT:
                DRI_UploadQueuedFontAtlas(static_cast<dr_font_t*>(entry.pointer));
                break;
            default:
                break;
        }
    }
    return (int)taken.size();
}

void DRI_DestroyQueuedTextures() {
    std::vector<dr_resource_entry_t> textures;
    {
        CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
        std::vector<dr_resource_entry_t>& queue = Queue();
        std::vector<dr_resource_entry_t> kept;
        for (const dr_resource_entry_t& entry : queue)
            (entry.kind == DRI_RESOURCE_TEXTURE ? textures : kept).push_back(entry);
        queue.swap(kept);
    }
    for (const dr_resource_entry_t& entry : textures) DRI_DestroyTextureNow(static_cast<GL::Texture*>(entry.pointer));
}

int DRI_GetResourceQueueLength() {
    CoreMutexLock lock(DRI_CORE_MUTEX_RESOURCE_QUEUE);
    return (int)Queue().size();
}
