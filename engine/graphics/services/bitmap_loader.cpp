// The bitmap loader: source lookup, manifest attributes, single images, remote images through
// the download cache, and the upload of a loaded bitmap or sequence.
#include "engine/graphics/services/bitmap_loader.h"

#include <stdlib.h>
#include <string.h>

#include "engine/core/buffer.h"
#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/core/http_client.h"
#include "engine/core/log.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/http_system.h"
#include "engine/data/manifest.h"
#include "engine/data/path_rules.h"
#include "engine/graphics/images/image_writer.h"
#include "engine/graphics/services/bitmap_pack.h"
#include "engine/graphics/services/bitmap_pixels.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "engine/graphics/services/resource_queue.h"

namespace {

// Extensions tried for a name without one, in this order.
const char* const kSourceExtensions[] = {"jpg", "png", "tga", "bms"};

enum { kPathBufferSize = 512 };

bool EndsWith(const char* text, const char* ending) {
    const size_t length = strlen(text), ending_length = strlen(ending);
    return length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}

bool IsRemote(const char* path) { return DRI_GetPathScheme(path) == DRI_SCHEME_HTTP; }

bool NameHasExtension(const char* name) {
    // The first character is never taken for an extension's dot (".png" has none).
    for (size_t i = strlen(name); i-- > 1;) {
        if (name[i] == '/') return false;
        if (name[i] == '.') return true;
    }
    return false;
}

// The extension of a URL's last path component; null when it has none (or no path at all).
const char* URLExtension(const char* url) {
    const char* path = strchr(url + 7, '/');
    return path ? DRI_ImagePathExtension(path) : nullptr;
}

bool FileExists(const char* path) { return dr && dr->fs && dr->fs->DR_FileSystem_FileExists(path); }

char* CopyText(const char* text) {
    const size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    if (copy) memcpy(copy, text, size);
    return copy;
}

void FrameGPUViewFrom(dr_bitmap_t* to, const dr_bitmap_t* from) {
    to->has_texture = from->has_texture;
    memcpy(to->source, from->source, sizeof to->source);
    to->texture_width = from->texture_width;
    to->texture_height = from->texture_height;
    to->texture = from->texture;
}

}  // namespace

void DRI_BitmapLoaderReport(bool popup, int level, const char* reason, const char* source) {
    const char* format = "BitmapLoader: %s - '%s'.";
    if (!source) source = "";
    if (dr && popup && dr->DR_Popup) dr->DR_Popup(level, format, reason, source);
    else if (dr && !popup && dr->DR_Log) dr->DR_Log(level, format, reason, source);
    else if (popup) DR_Popup(level, format, reason, source);
    else DR_Log(level, format, reason, source);
}

// ---- Manifest

DMNode* DRI_FindManifestEntry(const char* name) {
    if (!name) return nullptr;
    if (DMNode* node = DRI_FindManifestNode(name)) return node;
    const char* slash = strrchr(name, '/');
    if (strchr(slash ? slash + 1 : name, '.')) return nullptr;
    const char* const extensions[] = {"png", "jpg", "tga", "bms"};
    for (const char* extension : extensions) {
        const String path = String::Format("%s.%s", name, extension);
        if (DMNode* node = DRI_FindManifestNode(path.c_str())) return node;
    }
    return nullptr;
}

void DRI_ApplyManifestAttributes(dr_bitmap_t* bitmap) {
    DMNode* entry = bitmap ? DRI_FindManifestEntry(bitmap->name) : nullptr;
    if (!entry) return;
    // An attribute without a value leaves its field alone.
    const char* width = entry->GetValue("w");
    const char* height = entry->GetValue("h");
    const char* mode = entry->GetValue("pack_mode");
    if (width && *width) bitmap->width = atoi(width);
    if (height && *height) bitmap->height = atoi(height);
    if (mode && *mode) {
        if (strcmp(mode, "NO_PADDING") == 0) bitmap->pack_mode = DRI_NO_PADDING;
        else if (strcmp(mode, "PAD_EXPAND") == 0) bitmap->pack_mode = DRI_PAD_EXPAND;
        else if (strcmp(mode, "PAD_EXPAND_TILED") == 0) bitmap->pack_mode = DRI_PAD_EXPAND_TILED;
        else bitmap->pack_mode = DRI_PAD_EXPAND_TRANSPARENT;
    }
}

// ---- Load

bool BitmapLoader::Load(uint32_t flags) {
    dr_bitmap_t* bitmap = target;
    if (!bitmap || !bitmap->name || bitmap->name[0] == '!' || bitmap->state != DRI_BITMAP_NOT_LOADED) return true;
    source_path = "";
    stride = texture_width = texture_height = padding_x = padding_y = 0;
    bitmap->state = DRI_BITMAP_LOADING;
    if (!FindSource()) return false;
    const char* source = source_path.c_str();
    // Only callers that show remote images (news) may make the game download one; a name from
    // outside text (a player name, a mod) never reaches the network.
    const bool remote = IsRemote(source);
    if (remote && !(bitmap->flags & DRI_BITMAP_REMOTE_ALLOWED)) {
        DRI_BitmapLoaderReport(true, 2, "remote images are not loaded here", bitmap->name);
        return false;
    }
    ResetBitmapData();
    if (source_path.Length() >= 4 && EndsWith(source, ".bms")) return LoadSequence(1, flags);
    if (strchr(source, '*')) return LoadSequence(2, flags);
    if (remote) return LoadFromURL(flags);
    return LoadImage(flags);
}

bool BitmapLoader::FindSource() {
    const char* name = target->name;
    if (NameHasExtension(name) || strncmp(name, "http://", 7) == 0) {
        source_path = name;
        return true;
    }
    if (strncmp(name, "https://", 8) == 0) {
        DRI_BitmapLoaderReport(true, 2, "HTTPS paths are not supported", name);
        return false;
    }
    for (const char* extension : kSourceExtensions) {
        char path[kPathBufferSize];
        snprintf(path, sizeof path, "%s.%s", name, extension);
        if (FileExists(path)) {
            source_path = path;
            return true;
        }
    }
    DRI_BitmapLoaderReport(true, 2, "source file does not exist", name);
    return false;
}

void BitmapLoader::ResetBitmapData() {
    dr_bitmap_t* bitmap = target;
    DRI_FreeBitmapPixels(bitmap);
    if (bitmap->atlas) {
        if (bitmap->atlas->texture) DRI_DestroyBitmapTexture(bitmap->atlas);
        free(bitmap->atlas->name);
        free(bitmap->atlas->source_path);
        memset(bitmap->atlas, 0, sizeof *bitmap->atlas);
        bitmap->atlas->name = CopyText("atlas");
        bitmap->atlas->references = 1;
        bitmap->atlas->state = DRI_BITMAP_NOT_LOADED;
    }
    free(bitmap->source_path);
    bitmap->source_path = CopyText(source_path.c_str());
}

bool BitmapLoader::LoadImage(uint32_t flags) {
    dr_bitmap_t* bitmap = target;
    bool ok = ImageLoader::OpenFile(&image, source_path.c_str(), bitmap);
    if (ok && max_size > 0 && (bitmap->pixel_width > max_size || bitmap->pixel_height > max_size)) {
        DRI_BitmapLoaderReport(true, 2, "remote image is too large", source_path.c_str());
        ok = false;
    }
    if (ok) {
        DRI_ApplyManifestAttributes(bitmap);
        ok = (flags & DRI_LOAD_UPLOAD_NOW) ? UploadImage(false, (flags & DRI_LOAD_KEEP_PIXELS) != 0)
                                           : DecodeToPixels();
    }
    image.Reset();
    // A loading thread publishes the state that the main thread's drawing reads.
    __atomic_store_n(&bitmap->state, static_cast<int16_t>(DRI_BITMAP_READY), __ATOMIC_RELEASE);
    return ok;
}

bool BitmapLoader::DecodeToPixels() {
    dr_bitmap_t* bitmap = target;
    if (!image.image_loader || bitmap->pixel_width <= 0 || bitmap->pixel_height <= 0) return false;
    const size_t row_bytes = (size_t)bitmap->pixel_width * 4;
    uint8_t* pixels = static_cast<uint8_t*>(malloc(row_bytes * (size_t)bitmap->pixel_height));
    if (!pixels) return false;
    rows.resize((size_t)bitmap->pixel_height);
    for (int k = 0; k < bitmap->pixel_height; k++) rows[(size_t)k] = pixels + (size_t)k * row_bytes;
    stride = (uint32_t)row_bytes;
    if (!image.image_loader->ReadRows(rows.data(), true)) {
        free(pixels);
        return false;
    }
    free(bitmap->pixels);
    bitmap->pixels = reinterpret_cast<uint32_t*>(pixels);
    return true;
}

// ---- Sequences

bool BitmapLoader::LoadSequence(int kind, uint32_t flags) {
    dr_bitmap_t* bitmap = target;
    bool ok;
    if (kind == 1) {
        ok = FileExists(source_path.c_str()) && LoadBMS(flags, true);
        if (!ok && GenerateBMS()) {
            ResetBitmapData();
            ok = LoadBMS(flags, false);
        }
    } else {
        ok = LoadNumberedFrames(flags, 0);
    }
    if (ok) DR_Graphics_SetBitmapFrame(bitmap, 0);
    __atomic_store_n(&bitmap->state, static_cast<int16_t>(DRI_BITMAP_READY), __ATOMIC_RELEASE);
    for (int i = 0; bitmap->frames && i < bitmap->frame_count; i++) bitmap->frames[i].state = DRI_BITMAP_READY;
    return ok;
}

bool BitmapLoader::LoadBMS(uint32_t flags, bool may_generate) {
    dr_bitmap_t* bitmap = target;
    bool ok = ImageLoader::OpenFile(&image, source_path.c_str(), bitmap) && image.image_loader->ReadRows(nullptr, true);
    image.Reset();
    if (ok) {
        ApplyManifestHeight();
        if (flags & DRI_LOAD_UPLOAD_NOW) ok = UploadToRenderer(true, false);
    }
    if (!(flags & DRI_LOAD_KEEP_PIXELS)) DRI_FreeBitmapPixels(bitmap);
    if (!ok) {
        const char* path = source_path.c_str();
        if (may_generate) DRI_BitmapLoaderReport(false, 1, "failed to load a BMS file, attempting to generate it", path);
        else DRI_BitmapLoaderReport(true, 2, "failed to load a BMS file", path);
    }
    return ok;
}

void BitmapLoader::ApplyManifestHeight() {
    dr_bitmap_t* bitmap = target;
    DMNode* entry = DRI_FindManifestEntry(bitmap->name);
    if (!entry || !bitmap->frames || bitmap->frame_count <= 0) return;
    const char* value = entry->GetValue("h");
    // Without "h" the frames keep their size (the bitmap's own height is 0 before frame 0 is
    // selected, which would shrink every frame to nothing).
    if (!value || !*value) return;
    const int32_t first_height = bitmap->frames[0].height;
    if (first_height <= 0) return;
    const float scale = (float)atoi(value) / (float)first_height;
    for (int i = 0; i < bitmap->frame_count; i++) {
        dr_bitmap_t* frame = &bitmap->frames[i];
        frame->width = (int32_t)((float)frame->width * scale);
        frame->height = (int32_t)((float)frame->height * scale);
    }
}

bool BitmapLoader::FindFramePattern(String* pattern, uint32_t* first) {
    static const char* const kNames[][2] = {{"", "jpg"},  {"", "png"},  {"", "tga"},  {"-", "jpg"}, {"-", "png"},
                                            {"-", "tga"}, {"_", "jpg"}, {"_", "png"}, {"_", "tga"}};
    *pattern = "";
    const int base_length = source_path.Length() - 4;
    for (uint32_t number = 0; number < 120; number++) {
        for (const auto& name : kNames) {
            char path[kPathBufferSize];
            snprintf(path, sizeof path, "%.*s%s%.4u.%s", base_length, source_path.c_str(), name[0], number, name[1]);
            if (!FileExists(path)) continue;
            String found = FindFileInSearchPaths(path);
            if (found.Length() >= kPathBufferSize) found = found.Substring(0, kPathBufferSize - 1);
            if (found.Length() < 8) return false;
            *pattern = String::Format("%.*s*.%s", found.Length() - 8, found.c_str(), name[1]);
            *first = number;
            return true;
        }
    }
    return false;
}

void BitmapLoader::MarkDuplicateFrames() {
    dr_bitmap_t* bitmap = target;
    const int count = bitmap->frames ? bitmap->frame_count : 0;
    for (int i = 0; i + 1 < count; i++) {
        dr_bitmap_t* frame = &bitmap->frames[i];
        dr_bitmap_t* root = frame->same_as ? frame->same_as : frame;
        for (int j = i + 1; j < count; j++) {
            dr_bitmap_t* later = &bitmap->frames[j];
            if (later->pixel_width != frame->pixel_width || later->pixel_height != frame->pixel_height) continue;
            const size_t bytes = (size_t)frame->pixel_width * (size_t)frame->pixel_height * 4;
            bool same = bytes == 0;
            if (!same && frame->pixels && later->pixels) {
                const uint8_t* a = reinterpret_cast<const uint8_t*>(frame->pixels);
                const uint8_t* b = reinterpret_cast<const uint8_t*>(later->pixels);
                same = true;
                for (size_t k = 0; same && k < bytes; k++) same = abs((int)a[k] - (int)b[k]) <= 3;
            }
            if (!same) continue;
            later->same_as = root;
            break;
        }
    }
}

bool BitmapLoader::PackFrames() {
    dr_bitmap_t* bitmap = target;
    if (bitmap->atlas) {
        if (bitmap->atlas->texture) DRI_DestroyBitmapTexture(bitmap->atlas);
        free(bitmap->atlas->name);
        free(bitmap->atlas->source_path);
        free(bitmap->atlas->pixels);
    } else {
        bitmap->atlas = static_cast<dr_bitmap_t*>(calloc(1, sizeof(dr_bitmap_t)));
        if (!bitmap->atlas) return false;
    }
    memset(bitmap->atlas, 0, sizeof *bitmap->atlas);
    std::vector<dr_bitmap_t*> packed;
    for (int i = 0; i < bitmap->frame_count; i++)
        if (!bitmap->frames[i].same_as) packed.push_back(&bitmap->frames[i]);
    return DRI_PackBitmaps(bitmap->atlas, packed.data(), (int)packed.size(), 0, 0) == 1;
}

bool BitmapLoader::GenerateBMS() {
    dr_bitmap_t* bitmap = target;
    String pattern;
    uint32_t first = 0;
    bool ok = FindFramePattern(&pattern, &first);
    if (ok) {
        const String sequence_path = source_path;
        source_path = pattern;
        ok = LoadNumberedFrames(DRI_LOAD_KEEP_PIXELS, first);
        source_path = sequence_path;
    }
    if (ok) {
        MarkDuplicateFrames();
        ok = PackFrames();
    }
    if (ok) {
        // Beside the frame images, under the requested file's name.
        const char* pattern_slash = strrchr(pattern.c_str(), '/');
        const int directory_length = pattern_slash ? (int)(pattern_slash - pattern.c_str()) : 0;
        const char* source_slash = strrchr(source_path.c_str(), '/');
        const char* file_name = source_slash ? source_slash + 1 : source_path.c_str();
        char path[kPathBufferSize];
        snprintf(path, sizeof path, "%.*s/%s", directory_length, pattern.c_str(), file_name);
        ok = ImageWriter::Save(path, bitmap, 100);
    }
    if (!ok) DRI_BitmapLoaderReport(true, 2, "failed to generate a BMS file", source_path.c_str());
    return ok;
}

namespace {

// The pattern with every '*' replaced by the number's four digits. Built without a format
// string, so a '%' in a path stays an ordinary character.
String FramePath(const char* pattern, uint32_t number) {
    char digits[16];
    snprintf(digits, sizeof digits, "%.4u", number);
    String path;
    for (const char* c = pattern; *c; c++) {
        if (*c == '*') path = path + digits;
        else path = path + String::Format("%c", *c);
    }
    return path.Length() < kPathBufferSize ? path : path.Substring(0, kPathBufferSize - 1);
}

}  // namespace

std::vector<uint32_t> BitmapLoader::FindFrameNumbers(const char* pattern, uint32_t first) {
    std::vector<uint32_t> numbers;
    int misses = 0;
    for (uint32_t number = first; number < 1000; number++) {
        if (FileExists(FramePath(pattern, number).c_str())) {
            numbers.push_back(number);
            misses = 0;
            continue;
        }
        if (numbers.empty()) continue;
        misses++;
        if (misses > (numbers.size() == 1 ? 5 : 100)) break;
    }
    return numbers;
}

bool BitmapLoader::LoadNumberedFrames(uint32_t flags, uint32_t first) {
    dr_bitmap_t* bitmap = target;
    const String pattern = source_path;
    const std::vector<uint32_t> numbers = FindFrameNumbers(pattern.c_str(), first);
    if (numbers.empty()) return false;
    const int count = (int)numbers.size();
    if (bitmap->frames) {
        for (int i = 0; i < bitmap->frame_count; i++) {
            dr_bitmap_t* frame = &bitmap->frames[i];
            if (frame->texture && !frame->same_as && !bitmap->atlas) DRI_DestroyBitmapTexture(frame);
            if (frame->pixels == bitmap->pixels) bitmap->pixels = nullptr;
            free(frame->pixels);
            free(frame->name);
            free(frame->source_path);
        }
        free(bitmap->frames);
    }
    bitmap->frames = static_cast<dr_bitmap_t*>(calloc((size_t)count, sizeof(dr_bitmap_t)));
    bitmap->frame_count = bitmap->frames ? count : 0;
    if (!bitmap->frames) return false;
    for (int i = 0; i < count; i++) {
        dr_bitmap_t* frame = &bitmap->frames[i];
        const String frame_path = FramePath(pattern.c_str(), numbers[(size_t)i]);
        const char* path = frame_path.c_str();
        target = frame;
        if (!ImageLoader::OpenFile(&image, path, frame)) continue;
        frame->name = CopyText(path);
        frame->current_frame = i;
        frame->depth = 1;
        frame->format = 7;
        frame->type = 1;
        frame->levels = 1;
        source_path = path;
        if (flags & DRI_LOAD_UPLOAD_NOW) UploadImage(false, false);
        else DecodeToPixels();
        image.Reset();
    }
    target = bitmap;
    source_path = pattern;
    return true;
}

// ---- Remote images

bool BitmapLoader::GetCachePath(String* cache_path) {
    *cache_path = DRI_HTTPCachePath(source_path.c_str());
    // The extension comes from the URL's last path component, not from dots in the host name.
    const char* extension = URLExtension(source_path.c_str());
    if (extension) {
        String lower(extension);
        for (char* c = lower.text; c && *c; c++)
            if (*c >= 'A' && *c <= 'Z') *c = (char)(*c - 'A' + 'a');
        for (const char* known : kSourceExtensions)
            if (strcmp(lower.c_str(), known) == 0) {
                // The cached copy carries the lower-case extension.
                *cache_path = cache_path->Substring(0, cache_path->Length() - lower.Length()) + lower;
                return FileExists(cache_path->c_str());
            }
        return false;
    }
    for (const char* known : kSourceExtensions) {
        const String path = String::Format("%s.%s", cache_path->c_str(), known);
        if (FileExists(path.c_str())) {
            *cache_path = path;
            return true;
        }
    }
    return false;
}

bool BitmapLoader::Download(String* cache_path) {
    dr_buffer_t* header = DR_CreateBuffer(0);
    dr_buffer_t* body = DR_CreateBuffer(0);
    const int status = DRI_HTTPBuildRequest(DR_HTTP_GET, source_path.c_str(), "application/octet-stream", nullptr, 0,
                                            header, body, nullptr, DRI_REMOTE_IMAGE_MAX_BYTES);
    bool ok = status == 200 && header && body;
    if (!ok) {
        const String reason = String::Format("failed to download (%i)", status);
        DRI_BitmapLoaderReport(true, 2, reason.c_str(), source_path.c_str());
    }
    if (ok && !URLExtension(source_path.c_str())) {
        const char* text = header->data ? reinterpret_cast<const char*>(header->data) : "";
        if (strstr(text, "Content-Type") && strstr(text, "image/jpeg")) {
            *cache_path = *cache_path + ".jpg";
        } else if (strstr(text, "Content-Type") && strstr(text, "image/png")) {
            *cache_path = *cache_path + ".png";
        } else {
            const String reason = String::Format("failed to determine image type from HTTP header\n\n%s\n\n", text);
            DRI_BitmapLoaderReport(false, 1, reason.c_str(), source_path.c_str());
            ok = false;
        }
    }
    // Written beside the cache file and renamed into place, so no partial copy is ever kept.
    if (ok && !DRI_ReplaceFile(cache_path->c_str(), body->data, (size_t)body->capacity)) {
        DRI_BitmapLoaderReport(false, 1, "failed to write downloaded content to cache", source_path.c_str());
        ok = false;
    }
    DR_ReleaseBuffer(header);
    DR_ReleaseBuffer(body);
    return ok;
}

bool BitmapLoader::LoadFromURL(uint32_t flags) {
    String cache_path;
    if (!GetCachePath(&cache_path) && !Download(&cache_path)) return false;
    source_path = cache_path;
    ResetBitmapData();
    max_size = DRI_REMOTE_IMAGE_MAX_SIZE;
    const bool ok = LoadImage(flags);
    // A copy that cannot be shown is not kept: the next try downloads again.
    if (!ok && dr && dr->fs) dr->fs->DR_FileSystem_DeleteFile(cache_path.c_str());
    return ok;
}

dr_bitmap_t* DRI_GetRemoteBitmap(const char* url, int cache_mode) {
    if (!url || !IsRemote(url)) {
        DRI_BitmapLoaderReport(true, 2, "not an http:// image", url);
        return nullptr;
    }
    return DRI_GetOrLoadBitmap(url, cache_mode, true, DRI_BITMAP_REMOTE_ALLOWED);
}

// ---- Upload of a loaded bitmap or sequence

bool BitmapLoader::UploadToRenderer(bool from_pixels, bool keep_pixels) {
    dr_bitmap_t* bitmap = target;
    if (bitmap->frame_count <= 0 || !bitmap->frames) return UploadImage(from_pixels, keep_pixels);
    if (bitmap->atlas) {
        BitmapLoader atlas_loader(bitmap->atlas);
        atlas_loader.source_path = bitmap->source_path ? bitmap->source_path : "";
        if (!atlas_loader.UploadImage(true, false)) return false;
        bitmap->atlas->state = DRI_BITMAP_READY;
        for (int i = 0; i < bitmap->frame_count; i++) {
            dr_bitmap_t* frame = &bitmap->frames[i];
            if (frame->same_as) {
                FrameGPUViewFrom(frame, frame->same_as);
                continue;
            }
            // The frame keeps its own place inside the atlas.
            frame->texture = bitmap->atlas->texture;
            frame->texture_width = bitmap->atlas->texture_width;
            frame->texture_height = bitmap->atlas->texture_height;
            frame->has_texture = bitmap->atlas->has_texture;
        }
        return true;
    }
    bool ok = true;
    for (int i = 0; i < bitmap->frame_count; i++) {
        dr_bitmap_t* frame = &bitmap->frames[i];
        if (frame->same_as) {
            FrameGPUViewFrom(frame, frame->same_as);
            continue;
        }
        BitmapLoader frame_loader(frame);
        frame_loader.source_path = frame->name ? frame->name : "";
        ok = frame_loader.UploadImage(true, false) && ok;
        frame->state = DRI_BITMAP_READY;
    }
    return ok;
}

bool DRI_LoadEmbeddedImage(dr_bitmap_t* bitmap, const char* extension, const void* data, size_t size) {
    if (!bitmap) return false;
    BitmapLoader loader(bitmap);
    if (!ImageLoader::OpenMemory(&loader.image, extension, data, size, bitmap)) return false;
    free(bitmap->pixels);
    bitmap->pixels = nullptr;
    return loader.DecodeToPixels();
}
