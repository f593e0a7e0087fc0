// The bitmap registry: slots, names, reference counts, cache modes, creation and the bitmaps'
// share of renderer start and stop.
#include "engine/graphics/services/bitmap_registry.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/core/program.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_implementation.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/resource_queue.h"

namespace {

// The table and the count of slots in use (the highest slot ever used plus one; it never
// shrinks). Slots, the count and every reference count are guarded by GET_BITMAP; a bitmap's
// pixels, frames and texture by its busy flag.
dr_bitmap_t bitmaps[DRI_BITMAP_SLOTS];
std::atomic<int> slots_in_use{0};

std::atomic<int> default_cache_mode{DR_CACHE_TEXTURE};
std::atomic<int> default_pack_mode{2};

enum { kPackNoPadding = 3, kFormatRGBA8 = 7 };

class BitmapTableLock {
public:
    BitmapTableLock() { DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_BITMAP); }
    ~BitmapTableLock() { Unlock(); }
    void Unlock() {
        if (!held_) return;
        held_ = false;
        DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_BITMAP);
    }
    BitmapTableLock(const BitmapTableLock&) = delete;
    BitmapTableLock& operator=(const BitmapTableLock&) = delete;

private:
    bool held_ = true;
};

bool PrintReferences() { return DRI_FeatureFlags.print_reference_count_changes; }
bool CountingReferences() { return DRI_FeatureFlags.reference_counting; }
bool ErrorPopupsDisabled() { return DRI_ProductFeatureExists("DISABLE_REFERENCE_COUNT_ERROR_POPUPS"); }

bool IsReloadable(const dr_bitmap_t* bitmap) { return (bitmap->flags & DRI_BITMAP_RELOADABLE) != 0; }
bool IsRenderTarget(const dr_bitmap_t* bitmap) { return (bitmap->flags & DRI_BITMAP_RENDER_TARGET) != 0; }
bool IsPseudo(const char* name) { return name && name[0] == '!'; }

int32_t HashName(const char* name) { return static_cast<int32_t>(DRI_HashName(name)); }

// Get and load: null or empty is "!NONE"; each leading '/' is refused and skipped.
const char* NormaliseName(const char* name) {
    if (!name || !name[0]) return "!NONE";
    while (*name == '/') {
        SERVICE_POPUP(1, "Bitmap '%s' name path starting with '/' is not allowed.", name);
        name++;
    }
    return name[0] ? name : "!NONE";
}

// The type a loaded bitmap's name asks for: an underscore followed by "2D.", "3D." or "CUBE.";
// scanning goes on after a marker's dot unless it is the name's last dot.
int32_t TypeFromName(const char* name) {
    int32_t type = GL::kTexture2D;
    const char* last_dot = strrchr(name, '.');
    const char* p = name;
    while ((p = strchr(p, '_')) != nullptr) {
        p++;
        const char* dot = nullptr;
        if (strncmp(p, "2D.", 3) == 0) {
            type = GL::kTexture2D;
            dot = p + 2;
        } else if (strncmp(p, "3D.", 3) == 0) {
            type = GL::kTexture3D;
            dot = p + 2;
        } else if (strncmp(p, "CUBE.", 5) == 0) {
            type = GL::kTextureCubeMap;
            dot = p + 4;
        }
        if (!dot) continue;
        if (dot == last_dot) break;
        p = dot + 1;
    }
    return type;
}

// Under GET_BITMAP.
dr_bitmap_t* FindBitmap(const char* name, int32_t hash) {
    const int count = slots_in_use.load();
    for (int i = 0; i < count; i++) {
        dr_bitmap_t* bitmap = &bitmaps[i];
        if (bitmap->name && bitmap->name_hash == hash && strcmp(bitmap->name, name) == 0) return bitmap;
    }
    return nullptr;
}

// Under GET_BITMAP: the lowest free slot, the count grown when it is the next one; null when full.
dr_bitmap_t* TakeFreeSlot() {
    const int count = slots_in_use.load();
    for (int i = 0; i < count; i++)
        if (!bitmaps[i].name) return &bitmaps[i];
    if (count >= DRI_BITMAP_SLOTS) return nullptr;
    slots_in_use.store(count + 1);
    return &bitmaps[count];
}

// Under GET_BITMAP: takes the slot's busy flag and clears every other field. False when the name
// cannot be copied.
bool ResetSlot(dr_bitmap_t* slot, const char* name, int32_t hash) {
    char* copy = strdup(name);
    if (!copy) return false;
    DRI_AcquireBitmapBusy(slot);
    const int index = (int)(slot - bitmaps);
    // Everything but the busy byte, which belongs to the flag's mutex.
    const size_t busy = offsetof(dr_bitmap_t, busy);
    memset(slot, 0, busy);
    memset(reinterpret_cast<char*>(slot) + busy + 1, 0, sizeof *slot - busy - 1);
    slot->name = copy;
    slot->name_hash = hash;
    slot->kind = 1;
    slot->slot = index;
    slot->state = DRI_BITMAP_NOT_LOADED;
    slot->references = 1;
    return true;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Level count of a full mipmap chain for a texture of that size.
int32_t FullChain(int width, int height) {
    int size = width > height ? width : height, levels = 1;
    while (size > 1) {
        size >>= 1;
        levels++;
    }
    return levels;
}

// An empty texture in the bitmap's own format; its GPU view with v running upwards.
bool MakeEmptyTexture(RendererImplementation* gl, dr_bitmap_t* bitmap) {
    int32_t levels = bitmap->levels > 0 ? bitmap->levels : FullChain(bitmap->pixel_width, bitmap->pixel_height);
    dr_gl_texture_extent_t extent = {};
    GL::Texture* texture =
        gl->CreateTexture(bitmap->type, bitmap->format, bitmap->pixel_width, bitmap->pixel_height, &levels, &extent);
    if (!texture) return false;
    bitmap->texture = texture;
    bitmap->texture_width = extent.width;
    bitmap->texture_height = extent.height;
    bitmap->source[0] = 0.0f;
    bitmap->source[1] = 1.0f;
    bitmap->source[2] = extent.u_max;
    bitmap->source[3] = extent.v_min;
    bitmap->has_texture = 1;
    return true;
}

// Main thread. Formats 6, 3 and 2 fall back to the next candidates the renderer can sample
// (and render to, for a render target); any other format is made as it is.
bool CreateTextureWithFallback(dr_bitmap_t* bitmap) {
    RendererImplementation* gl = DRI_GetRendererObjects().implementation;
    if (!gl) return false;
    static const int32_t kFrom6[] = {6, 4, 0}, kFrom3[] = {3, 2, 1, 0}, kFrom2[] = {2, 1, 0};
    const int32_t* candidates = bitmap->format == 6 ? kFrom6 : bitmap->format == 3 ? kFrom3 : bitmap->format == 2 ? kFrom2 : nullptr;
    if (!candidates) {
        bitmap->has_texture = MakeEmptyTexture(gl, bitmap) ? 1 : 0;
        return bitmap->has_texture != 0;
    }
    const bool target = IsRenderTarget(bitmap);
    for (const int32_t* candidate = candidates; *candidate; candidate++) {
        if (!gl->IsFormatSampleable(*candidate)) continue;
        if (target && !gl->IsFormatRenderable(*candidate)) continue;
        bitmap->format = *candidate;
        if (MakeEmptyTexture(gl, bitmap)) return true;
    }
    bitmap->has_texture = 0;
    return false;
}

// Drawing into a bitmap that is being released is stopped first. Only the main thread owns the
// drawing state, so other threads skip the check.
bool CheckRenderTargetInUse(dr_bitmap_t* bitmap, const char* message) {
    if (!DR_Threading_IsMainThread()) return false;
    HighLevelRenderer* renderer = DRI_GetRendererObjects().renderer;
    for (int i = 0; i < 4; i++) {
        if (renderer->requested_targets.color[i] != bitmap) continue;
        const dr_render_target_set_t current = renderer->requested_targets;
        dr_render_target_set_t screen = {};
        renderer->SetRenderTargets(screen, current);
        SERVICE_POPUP(1, message, bitmap->name);
        return true;
    }
    if (renderer->requested_targets.depth != bitmap) return false;
    SERVICE_POPUP(1, message, bitmap->name);
    return true;
}

// Frees what the bitmap holds and its slot. The caller holds GET_BITMAP and the busy flag.
void FreeBitmapHeld(dr_bitmap_t* bitmap) {
    DRI_ReleaseBitmapGPUTextures(bitmap);
    DRI_FreeBitmapPixels(bitmap);
    DRI_FreeBitmapData(bitmap, true);
    // A pseudo bitmap's name is not reached by the data free.
    free(bitmap->source_path);
    bitmap->source_path = nullptr;
    free(bitmap->name);
    bitmap->name = nullptr;
    bitmap->state = DRI_BITMAP_RELEASED;
}

void SelectFrame(dr_bitmap_t* bitmap, int index) {
    if (bitmap->frame_count <= 0 || !bitmap->frames) return;
    if (index < 0) index = 0;
    index %= bitmap->frame_count;
    const dr_bitmap_t& frame = bitmap->frames[index];
    bitmap->current_frame = index;
    bitmap->width = frame.width;
    bitmap->height = frame.height;
    bitmap->flags = (uint16_t)((bitmap->flags & ~DRI_BITMAP_ALPHA) | (frame.flags & DRI_BITMAP_ALPHA));
    bitmap->pixels = frame.pixels;
    bitmap->has_texture = frame.has_texture;
    memcpy(bitmap->source, frame.source, sizeof bitmap->source);
    bitmap->texture_width = frame.texture_width;
    bitmap->texture_height = frame.texture_height;
    bitmap->texture = frame.texture;
}

void SendRenderTargetRestored(dr_bitmap_t* bitmap) {
    dr_program_t* program = DRI_Program;
    if (!program || !program->HandleEvent) return;
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_RENDER_TARGET_RESTORED);
    event.render_target.bitmap = bitmap;
    program->HandleEvent(&event);
}

}  // namespace

void DRI_SetBitmapDefaults(int cache_mode, int pack_mode) {
    default_cache_mode.store(cache_mode);
    default_pack_mode.store(pack_mode);
}

int DRI_GetDefaultBitmapCacheMode() { return default_cache_mode.load(); }

// ---- The busy flag

void DRI_AcquireBusyFlag(uint8_t* busy) {
    std::unique_lock<std::mutex> lock(DRI_Engine.upload_mutex);
    DRI_Engine.upload_condition.wait(lock, [busy] { return *busy == 0; });
    *busy = 1;
}

void DRI_ReleaseBusyFlag(uint8_t* busy) {
    {
        std::lock_guard<std::mutex> lock(DRI_Engine.upload_mutex);
        *busy = 0;
    }
    DRI_Engine.upload_condition.notify_all();
}

void DRI_AcquireBitmapBusy(dr_bitmap_t* bitmap) { DRI_AcquireBusyFlag(&bitmap->busy); }
void DRI_ReleaseBitmapBusy(dr_bitmap_t* bitmap) { DRI_ReleaseBusyFlag(&bitmap->busy); }

// ---- Get and load

namespace {

// Adds flags to a listed bitmap that lacks them. The caller holds the table lock; the flags
// change under the bitmap's busy flag too, under which the main thread's upload reads them.
void AddFlags(dr_bitmap_t* bitmap, uint16_t flags) {
    if ((bitmap->flags & flags) == flags) return;
    DRI_AcquireBitmapBusy(bitmap);
    bitmap->flags |= flags;
    DRI_ReleaseBitmapBusy(bitmap);
}

}  // namespace

dr_bitmap_t* DRI_GetOrLoadBitmap(const char* name, int cache_mode, bool by_get, uint16_t extra_flags) {
    name = NormaliseName(name);
    const int32_t hash = HashName(name);
    BitmapTableLock table;
    dr_bitmap_t* bitmap = FindBitmap(name, hash);
    if (bitmap) {
        AddFlags(bitmap, extra_flags);
        if (cache_mode == DR_CACHE_LOOKUP_ONLY || cache_mode == DR_CACHE_NOTHING) return bitmap;
        if (!IsPseudo(name) && (!by_get || !(bitmap->flags & DRI_BITMAP_GET_REFERENCE))) {
            bitmap->references++;
            if (by_get) AddFlags(bitmap, DRI_BITMAP_GET_REFERENCE);
            if (PrintReferences())
                SERVICE_DEBUG("'%s' ref count++ (%sBitmap): now %d", name, by_get ? "Get" : "Load", bitmap->references);
        }
        if (by_get) {
            table.Unlock();
            DR_Graphics_SetBitmapCacheMode(bitmap, cache_mode | bitmap->cache_mode);
            return bitmap;
        }
        if (bitmap->references > DRI_BITMAP_MAX_REFERENCES) {
            bitmap->references = DRI_BITMAP_MAX_REFERENCES;
            SERVICE_POPUP(1, "Bitmap '%s' reference count suspiciously high: capping at %d.", name,
                         DRI_BITMAP_MAX_REFERENCES);
        }
        table.Unlock();
        if (IsReloadable(bitmap)) DR_Graphics_SetBitmapCacheMode(bitmap, cache_mode | bitmap->cache_mode);
        return bitmap;
    }
    if (cache_mode == DR_CACHE_LOOKUP_ONLY) return nullptr;

    SERVICE_DEBUG("..caching bitmap '%s'", name);
    bitmap = TakeFreeSlot();
    if (!bitmap || !ResetSlot(bitmap, name, hash)) {
        table.Unlock();
        SERVICE_POPUP(1, " ! Ormel out of free bitmaps.");
        return nullptr;
    }
    bitmap->flags = (uint16_t)(DRI_BITMAP_RELOADABLE | extra_flags);
    bitmap->format = kFormatRGBA8;
    bitmap->type = TypeFromName(name);
    bitmap->levels = strstr(name, "textures/") ? 0 : 1;
    bitmap->pack_mode = default_pack_mode.load();
    bitmap->cache_mode = DR_CACHE_NOTHING;
    table.Unlock();

    if (cache_mode != DR_CACHE_NOTHING) {
        if (PrintReferences()) SERVICE_DEBUG("'%s' ref count = 1", name);
        DRI_ReleaseBitmapBusy(bitmap);
        DR_Graphics_SetBitmapCacheMode(bitmap, cache_mode);
        DRI_AcquireBitmapBusy(bitmap);
        bitmap->depth = 1;
        if (bitmap->frame_count > 0 && DRI_ValidateBitmap(bitmap)) SelectFrame(bitmap, 0);
        DRI_ReleaseBitmapBusy(bitmap);
        return bitmap;
    }
    // Starts hibernated: nothing is loaded until a reference wakes it.
    bitmap->references = 0;
    if (PrintReferences()) SERVICE_DEBUG("'%s' ref count = 0 (CACHE_NOTHING)", name);
    DRI_ReleaseBitmapBusy(bitmap);
    return bitmap;
}

dr_bitmap_t* DR_Graphics_GetBitmap(const char* name) {
    return DRI_GetOrLoadBitmap(name, default_cache_mode.load(), true);
}

dr_bitmap_t* DR_Graphics_GetBitmapWithCacheMode(const char* name, int cache_mode) {
    return DRI_GetOrLoadBitmap(name, cache_mode, true);
}

dr_bitmap_t* DR_Graphics_LoadBitmap(const char* name, int cache_mode) {
    return DRI_GetOrLoadBitmap(name, cache_mode, false);
}

dr_bitmap_t* DR_Graphics_GetBitmapByIndex(const int* index) {
    if (!index || *index < 0 || *index >= slots_in_use.load()) return nullptr;
    BitmapTableLock table;
    dr_bitmap_t* bitmap = &bitmaps[*index];
    return bitmap->name ? bitmap : nullptr;
}

int DR_Graphics_GetNumBitmaps() { return slots_in_use.load(); }

// ---- Reloading changed files

int DRI_ReloadChangedBitmaps() {
    const bool developer = dr && dr->DR_IsDeveloperModeEnabled ? dr->DR_IsDeveloperModeEnabled()
                                                                : DR_IsDeveloperModeEnabled();
    int reloaded = 0;
    const int count = slots_in_use.load();
    for (int i = 0; i < count; i++) {
        dr_bitmap_t* bitmap = &bitmaps[i];
        std::string name, path;
        int32_t stamp = 0;
        {
            BitmapTableLock table;
            if (!bitmap->name || IsPseudo(bitmap->name) || bitmap->references < 1 || !IsReloadable(bitmap)) continue;
            name = bitmap->name;
            DRI_AcquireBitmapBusy(bitmap);
            path = bitmap->source_path ? bitmap->source_path : name;
            stamp = bitmap->file_stamp;
            DRI_ReleaseBitmapBusy(bitmap);
        }
        if (developer && stamp != 0 && DRI_GetFileStamp(path.c_str()) == stamp) continue;
        SERVICE_DEBUG("Reloading bitmap '%s'...", name.c_str());
        const int cache_mode = bitmap->cache_mode;
        DR_Graphics_SetBitmapCacheMode(bitmap, DR_CACHE_NOTHING);
        DR_Graphics_SetBitmapCacheMode(bitmap, cache_mode);
        reloaded++;
    }
    return reloaded;
}

// ---- Cache modes

void DR_Graphics_SetBitmapCacheMode(dr_bitmap_t* bitmap, int cache_mode) {
    if (!bitmap || cache_mode == DR_CACHE_LOOKUP_ONLY) return;
    DRI_AcquireBitmapBusy(bitmap);
    if (!bitmap->name || IsPseudo(bitmap->name) || bitmap->same_as || cache_mode == bitmap->cache_mode) {
        DRI_ReleaseBitmapBusy(bitmap);
        return;
    }
    if (!IsReloadable(bitmap) && !IsRenderTarget(bitmap) && !bitmap->pixels) {
        SERVICE_LOG(1, "Bitmap '%s' not reloadable, can't change cache mode.", bitmap->name);
        DRI_ReleaseBitmapBusy(bitmap);
        return;
    }
    if (CountingReferences() && bitmap->references < 1) bitmap->cache_mode = (uint8_t)cache_mode;
    bitmap->state = DRI_BITMAP_NOT_LOADED;
    // The platform's popup offers OK only, so a failed load is not tried again.
    if (!DRI_ApplyBitmapCacheMode(bitmap, cache_mode)) SERVICE_POPUP(2, "Failed to load bitmap '%s'.", bitmap->name);
    if (cache_mode == DR_CACHE_NOTHING) {
        DRI_FreeBitmapData(bitmap, false);
        bitmap->state = DRI_BITMAP_NOT_LOADED;
    }
    bitmap->cache_mode = (uint8_t)cache_mode;
    DRI_ReleaseBitmapBusy(bitmap);
}

bool DRI_ApplyBitmapCacheMode(dr_bitmap_t* bitmap, int cache_mode) {
    const bool reloadable = IsReloadable(bitmap);
    if (!(cache_mode & DR_CACHE_PIXELS) && reloadable) DRI_FreeBitmapPixels(bitmap);
    if (!(cache_mode & DR_CACHE_TEXTURE)) {
        if (bitmap->has_texture) DRI_ReleaseBitmapGPUTextures(bitmap);
        if (!(cache_mode & (DR_CACHE_PIXELS | DR_CACHE_TEXTURE)) || !reloadable) return true;
    } else if (!reloadable) {
        if (bitmap->has_texture) return true;
        // A render target's texture is made empty; it has no pixels to upload.
        if (IsRenderTarget(bitmap)) {
            if (!DRI_CreateBitmapTexture(bitmap)) return false;
            bitmap->state = DRI_BITMAP_READY;
            return true;
        }
        return DRI_UploadBitmapPixels(bitmap);
    }
    const bool main = DR_Threading_IsMainThread();
    const uint32_t keep = (cache_mode & DR_CACHE_PIXELS) ? (uint32_t)DRI_LOAD_KEEP_PIXELS : 0u;
    uint32_t flags = keep;
    if (cache_mode & DR_CACHE_TEXTURE) flags = main ? (uint32_t)DRI_LOAD_UPLOAD_NOW | keep : (uint32_t)DRI_LOAD_KEEP_PIXELS;
    const bool loaded = DRI_LoadBitmapPixels(bitmap, flags);
    if (!(flags & DRI_LOAD_UPLOAD_NOW) && (cache_mode & DR_CACHE_TEXTURE) && loaded) DRI_QueueBitmapUpload(bitmap);
    return loaded;
}

// ---- GPU textures and pixels

void DRI_ReleaseBitmapGPUTextures(dr_bitmap_t* bitmap) {
    if (!bitmap) return;
    if (bitmap->atlas && bitmap->atlas->texture) DRI_DestroyBitmapTexture(bitmap->atlas);
    for (int i = 0; bitmap->frames && i < bitmap->frame_count; i++) {
        dr_bitmap_t* frame = &bitmap->frames[i];
        // Atlas frames and repeated frames show a texture they do not own.
        if (bitmap->atlas || frame->same_as || !frame->texture) DRI_ClearBitmapGPUView(frame);
        else DRI_DestroyBitmapTexture(frame);
    }
    // With frames the bitmap showed a frame's texture.
    if (bitmap->frame_count > 0 && bitmap->frames) DRI_ClearBitmapGPUView(bitmap);
    else DRI_DestroyBitmapTexture(bitmap);
}

void DRI_FreeBitmapPixels(dr_bitmap_t* bitmap) {
    if (!bitmap) return;
    if (bitmap->atlas) {
        free(bitmap->atlas->pixels);
        bitmap->atlas->pixels = nullptr;
    }
    // The bitmap's pointer may show a frame's array, and frames may share one.
    std::vector<uint32_t*> freed;
    auto free_once = [&freed](uint32_t*& pixels) {
        if (!pixels) return;
        bool already = false;
        for (uint32_t* other : freed) already = already || other == pixels;
        if (!already) {
            freed.push_back(pixels);
            free(pixels);
        }
        pixels = nullptr;
    };
    for (int i = 0; bitmap->frames && i < bitmap->frame_count; i++) free_once(bitmap->frames[i].pixels);
    free_once(bitmap->pixels);
}

bool DRI_CreateBitmapTexture(dr_bitmap_t* bitmap) {
    if (!bitmap || bitmap->texture) return false;
    if (!DR_Threading_IsMainThread()) {
        DRI_QueueBitmapUpload(bitmap);
        return true;
    }
    return CreateTextureWithFallback(bitmap);
}

bool DRI_ValidateBitmap(dr_bitmap_t* bitmap) {
    if (bitmap->type == GL::kTexture2D && bitmap->depth != 1) {
        SERVICE_POPUP(2, "Bitmap '%s' must have depth of 1.", bitmap->name);
        return false;
    }
    if (bitmap->type != GL::kTexture2D && bitmap->format >= 1 && bitmap->format <= 3) {
        SERVICE_POPUP(2, "Depth formats (DR_TEXTURE_FORMAT_D*_FLOAT) are supported with 2D textures only.");
        return false;
    }
    if (bitmap->type == GL::kTexture2D || bitmap->type == GL::kTexture3D) return true;
    if (bitmap->depth != 1) {
        SERVICE_POPUP(2, "Bitmap '%s' must have depth of 1.", bitmap->name);
        return false;
    }
    // A pixel cube map holds its six faces stacked vertically.
    const int face = IsRenderTarget(bitmap) ? bitmap->pixel_height : bitmap->pixel_height / 6;
    if (bitmap->pixel_width != face) {
        SERVICE_POPUP(2, "The width and height of cube map '%s' do not match.", bitmap->name);
        return false;
    }
    if (!IsPowerOfTwo(face)) {
        SERVICE_POPUP(2, "Cube map '%s' must have power of two dimensions.", bitmap->name);
        return false;
    }
    return true;
}

// ---- Creation

dr_bitmap_t* DR_Graphics_CreateBitmap(const char* name, const dr_bitmap_params_t* params) {
    if (!params) return nullptr;
    if (!name) name = "";
    int width = params->width, height = params->height;
    const int maximum = DRI_GetMaximumTextureSize();
    if (maximum != 0) {
        if (width > maximum || height > maximum)
            SERVICE_POPUP(1, "%s: bitmap '%s' has too large dimension(s) (%i, %i), each dimension is clamped to %i.",
                         "DR_Graphics_CreateBitmap", name, width, height, maximum);
        width = width < 1 ? 1 : width > maximum ? maximum : width;
        height = height < 1 ? 1 : height > maximum ? maximum : height;
    }
    const int32_t hash = HashName(name);
    BitmapTableLock table;
    dr_bitmap_t* bitmap = FindBitmap(name, hash);
    if (bitmap) {
        if (bitmap->references < DRI_BITMAP_MAX_REFERENCES) bitmap->references++;
        if (PrintReferences()) SERVICE_DEBUG("'%s' ref count++: now %d", name, bitmap->references);
        const int references = bitmap->references;
        table.Unlock();
        if ((bitmap->width != width || bitmap->height != height) && dr && dr->graphics &&
            dr->graphics->DR_Graphics_ResizeBitmap)
            dr->graphics->DR_Graphics_ResizeBitmap(bitmap, width, height);
        if (IsRenderTarget(bitmap)) {
            DRI_AcquireBitmapBusy(bitmap);
            if (bitmap->format != params->format || bitmap->type != params->type ||
                bitmap->levels != (int16_t)params->levels || !params->render_target) {
                SERVICE_POPUP(1,
                             "DR_Graphics_CreateBitmap(): render target '%s' already exists and has different "
                             "parameters than the parameters passed to the function.",
                             name);
            } else if (references == 1) {
                // It was hibernated.
                if (!bitmap->texture) DRI_CreateBitmapTexture(bitmap);
                bitmap->cache_mode = DR_CACHE_TEXTURE;
                bitmap->state = DRI_BITMAP_READY;
            }
            DRI_ReleaseBitmapBusy(bitmap);
        }
        return bitmap;
    }

    SERVICE_DEBUG("..creating bitmap '%s' (%dx%d)", name, width, height);
    bitmap = TakeFreeSlot();
    if (!bitmap || !ResetSlot(bitmap, name, hash)) {
        SERVICE_POPUP(1, "Failed to create bitmap '%s': Ormel is out of free bitmaps.", name);
        return nullptr;
    }
    if (PrintReferences()) SERVICE_DEBUG("'%s' ref count = 1", name);
    const bool target = params->render_target != 0;
    bitmap->cache_mode = target ? DR_CACHE_TEXTURE : DR_CACHE_PIXELS | DR_CACHE_TEXTURE;
    bitmap->width = bitmap->pixel_width = width;
    bitmap->height = bitmap->pixel_height = height;
    bitmap->depth = params->depth;
    bitmap->format = params->format;
    bitmap->type = params->type;
    bitmap->levels = (int16_t)params->levels;
    bitmap->flags = (uint16_t)(params->render_target << 2);
    bitmap->pack_mode = kPackNoPadding;
    table.Unlock();
    if (DRI_ValidateBitmap(bitmap)) {
        if (target) {
            DRI_CreateBitmapTexture(bitmap);
            bitmap->state = DRI_BITMAP_READY;
        } else {
            bitmap->pixels = static_cast<uint32_t*>(malloc((size_t)width * (size_t)height * 4));
            // Without its pixels the bitmap stays not loaded.
            if (bitmap->pixels) bitmap->state = DRI_BITMAP_READY;
            else SERVICE_LOG(2, "Failed to allocate %zu bytes of memory.", (size_t)width * (size_t)height * 4);
        }
    }
    DRI_ReleaseBitmapBusy(bitmap);
    return bitmap;
}

// ---- References

void DR_Graphics_IncreaseBitmapReferenceCount(dr_bitmap_t* bitmap, const int* amount) {
    if (!bitmap || !amount || *amount == 0) return;
    BitmapTableLock table;
    const int before = bitmap->references;
    if (before == 0 && !IsReloadable(bitmap) && !IsRenderTarget(bitmap))
        SERVICE_POPUP(2,
                     "Trying to increase bitmap '%s' reference count from 0 to 1. You need to load or create bitmap "
                     "first to set reference count to 1.",
                     bitmap->name ? bitmap->name : "null");
    int references = before + *amount;
    // The count is 16 bits wide and never above the cap.
    if (references > DRI_BITMAP_MAX_REFERENCES) references = DRI_BITMAP_MAX_REFERENCES;
    if (references < -32768) references = -32768;
    bitmap->references = (int16_t)references;
    table.Unlock();
    if (IsReloadable(bitmap)) {
        DR_Graphics_SetBitmapCacheMode(bitmap, bitmap->cache_mode ? (int)bitmap->cache_mode : (int)DR_CACHE_TEXTURE);
    } else if (IsRenderTarget(bitmap) && before == 0) {
        DRI_AcquireBitmapBusy(bitmap);
        if (!bitmap->texture) DRI_CreateBitmapTexture(bitmap);
        bitmap->cache_mode = DR_CACHE_TEXTURE;
        bitmap->state = DRI_BITMAP_READY;
        DRI_ReleaseBitmapBusy(bitmap);
    }
}

void DR_Graphics_ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (!bitmap || !bitmap->name || IsPseudo(bitmap->name)) return;
    CheckRenderTargetInUse(bitmap, "DR_Graphics_ReleaseBitmap: Bitmap '%s' is set as a render target.");
    BitmapTableLock table;
    if (!bitmap->name) return;
    if (CountingReferences()) {
        bitmap->references--;
        if (PrintReferences())
            SERVICE_DEBUG("DR_Graphics_ReleaseBitmap: '%s' ref count--: now %d", bitmap->name, bitmap->references);
        const bool get_reference_released = (bitmap->flags & DRI_BITMAP_GET_REFERENCE) && bitmap->references == 0;
        if (get_reference_released) {
            if (!ErrorPopupsDisabled())
                SERVICE_POPUP(1,
                             "Releasing bitmap '%s' too many times: ref counting will get messed up. NOTE: bitmap has "
                             "been accessed using GetBitmap which increses ref count by 1 once.",
                             bitmap->name);
        } else if (bitmap->references > 0) {
            return;
        } else if (bitmap->references < 0) {
            bitmap->references = 0;
            if (!ErrorPopupsDisabled()) SERVICE_POPUP(1, "Bitmap '%s' reference count less than zero.", bitmap->name);
            return;
        }
        if (IsReloadable(bitmap) || IsRenderTarget(bitmap)) {
            SERVICE_DEBUG("Hibernating bitmap '%s'..", bitmap->name);
            table.Unlock();
            DR_Graphics_SetBitmapCacheMode(bitmap, DR_CACHE_NOTHING);
            return;
        }
    }
    SERVICE_DEBUG("Releasing bitmap '%s'..", bitmap->name);
    if (!DR_Threading_IsMainThread()) {
        table.Unlock();
        SERVICE_POPUP(2, "DR_Graphics_ReleaseBitmap '%s' without reference counting is not possible from non-main thread.",
                     bitmap->name);
        return;
    }
    if (bitmap->state == DRI_BITMAP_RELEASED) {
        SERVICE_LOG(1, "Trying to release null bitmap.");
        return;
    }
    DRI_AcquireBitmapBusy(bitmap);
    FreeBitmapHeld(bitmap);
    DRI_ReleaseBitmapBusy(bitmap);
}

void DR_Graphics_RemoveBitmapHandle(dr_bitmap_t* bitmap) {
    if (!bitmap) return;
    if (bitmap->name) CheckRenderTargetInUse(bitmap, "DR_Graphics_RemoveBitmapHandle: Bitmap '%s' is set as a render target.");
    SERVICE_DEBUG("Removing bitmap '%s' handle permanently.", bitmap->name ? bitmap->name : "null");
    BitmapTableLock table;
    DRI_AcquireBitmapBusy(bitmap);
    const int expected = (bitmap->flags & DRI_BITMAP_GET_REFERENCE) ? 1 : 0;
    if (bitmap->name && bitmap->references != expected)
        SERVICE_LOG(1, "DR_Graphics_RemoveBitmapHandle: bitmap '%s' is not fully release before this call.", bitmap->name);
    if (bitmap->name) FreeBitmapHeld(bitmap);
    DRI_ReleaseBitmapBusy(bitmap);
}

void DRI_FreeBitmap(dr_bitmap_t* bitmap) {
    if (!bitmap) return;
    BitmapTableLock table;
    DRI_AcquireBitmapBusy(bitmap);
    if (bitmap->name) FreeBitmapHeld(bitmap);
    DRI_ReleaseBitmapBusy(bitmap);
}

bool DRI_CheckRenderTargetInUse(dr_bitmap_t* bitmap, const char* message) {
    return bitmap && CheckRenderTargetInUse(bitmap, message);
}

bool DRI_RefreshBitmapPixels(dr_bitmap_t* bitmap) {
    if (!bitmap || !bitmap->name) return false;
    DRI_AcquireBitmapBusy(bitmap);
    DRI_ReleaseBitmapGPUTextures(bitmap);
    const bool ok = DRI_UploadBitmapPixels(bitmap);
    DRI_ReleaseBitmapBusy(bitmap);
    return ok;
}

// ---- Frames and source rectangles

void DR_Graphics_SetBitmapFrame(dr_bitmap_t* bitmap, int frame) {
    if (bitmap) SelectFrame(bitmap, frame);
}

void DR_Graphics_SetBitmapSourceRectangle(dr_bitmap_t* bitmap, int x, int y, int width, int height) {
    if (!bitmap) return;
    const float texture_width = (float)bitmap->texture_width, texture_height = (float)bitmap->texture_height;
    bitmap->source[0] = (float)x / texture_width;
    bitmap->source[1] = 1.0f - (float)y / texture_height;
    bitmap->source[2] = (float)(x + width) / texture_width;
    bitmap->source[3] = 1.0f - (float)(y + height) / texture_height;
}

// ---- Renderer start and stop

namespace {

// A slot worth visiting at renderer start or stop; the name is read under GET_BITMAP because
// other threads may be filling or freeing slots.
bool SlotInUse(dr_bitmap_t* bitmap, bool referenced_only) {
    BitmapTableLock table;
    if (!bitmap->name) return false;
    if (!referenced_only) return true;
    if (IsPseudo(bitmap->name)) return false;
    return !CountingReferences() || bitmap->references >= 1;
}

}  // namespace

void DRI_RecreateBitmapTextures() {
    const int count = slots_in_use.load();
    for (int i = 0; i < count; i++) {
        dr_bitmap_t* bitmap = &bitmaps[i];
        if (!SlotInUse(bitmap, true)) continue;
        if (IsRenderTarget(bitmap)) {
            DRI_AcquireBitmapBusy(bitmap);
            DRI_CreateBitmapTexture(bitmap);
            DRI_ReleaseBitmapBusy(bitmap);
            SendRenderTargetRestored(bitmap);
            continue;
        }
        DRI_AcquireBitmapBusy(bitmap);
        const int previous = bitmap->cache_mode;
        bitmap->cache_mode = DRI_CACHE_FORCE_RELOAD;
        DRI_ReleaseBitmapBusy(bitmap);
        DR_Graphics_SetBitmapCacheMode(bitmap, previous);
        DR_Graphics_SetBitmapFrame(bitmap, 0);
    }
}

void DRI_ReleaseBitmapTextures() {
    const int count = slots_in_use.load();
    for (int i = 0; i < count; i++) {
        dr_bitmap_t* bitmap = &bitmaps[i];
        if (!SlotInUse(bitmap, false)) continue;
        DRI_AcquireBitmapBusy(bitmap);
        DRI_ReleaseBitmapGPUTextures(bitmap);
        DRI_ReleaseBitmapBusy(bitmap);
    }
    // Textures other threads released belong to this context: after a restart their GL names
    // would name other textures.
    DRI_DestroyQueuedTextures();
}

// ---- The graphics sub-table

void DRI_FillBitmapSlots(dr_graphics_api_t* table) {
    table->DR_Graphics_CreateBitmap = DR_Graphics_CreateBitmap;
    table->DR_Graphics_GetBitmap = DR_Graphics_GetBitmap;
    table->DR_Graphics_GetBitmapByIndex = DR_Graphics_GetBitmapByIndex;
    table->DR_Graphics_GetBitmapWithCacheMode = DR_Graphics_GetBitmapWithCacheMode;
    table->DR_Graphics_GetNumBitmaps = DR_Graphics_GetNumBitmaps;
    table->DR_Graphics_IncreaseBitmapReferenceCount = DR_Graphics_IncreaseBitmapReferenceCount;
    table->DR_Graphics_LoadBitmap = DR_Graphics_LoadBitmap;
    table->DR_Graphics_ReleaseBitmap = DR_Graphics_ReleaseBitmap;
    table->DR_Graphics_RemoveBitmapHandle = DR_Graphics_RemoveBitmapHandle;
    table->DR_Graphics_SetBitmapCacheMode = DR_Graphics_SetBitmapCacheMode;
    table->DR_Graphics_SetBitmapFrame = DR_Graphics_SetBitmapFrame;
    table->DR_Graphics_SetBitmapSourceRectangle = DR_Graphics_SetBitmapSourceRectangle;
}
