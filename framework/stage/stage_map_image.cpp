// The stage map image: a top-down picture of a whole single-chunk stage or of one chunk,
// rendered through an orthographic camera, its ".jpg" file beside the stage file, and the
// cached image shown from that file.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_internal.h"

// Who uses it: the stage's drawing lays the cached image under the scene while the stage editor
// is open; the editor's map view (ScreenStageEditorMap) shows the image file; the stage
// optimizer shows the cached image under its chunk map; the stage map compiler shows it and
// renders new ones (through DrawTopDownIntoTargets), as the minimap does its picture; the
// framework's prefab save writes the file with CreateStageMapImageFile.

namespace {

using stage_internal::ActiveDelegate;

// Each side of a rendered image must be above the minimum and at most the maximum.
const int32_t kMapImageMinimumSide = 4;
const int32_t kMapImageMaximumSide = 16383;
// Formats of the two targets: the colour one can be copied back to pixels.
const int32_t kColourTargetFormat = 7;
const int32_t kDepthTargetFormat = 3;
// Extra chunks kept while a chunk of a multichunk stage is brought in for its picture.
const int32_t kExtraChunksKept = 9;
// The top-down view: the eye height above the ground (up is negative z) and the depth range.
const float kTopDownEyeZ = -1500.0f;
const float kTopDownNear = 200.0f;
const float kTopDownFar = 10000.0f;

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

bool FileExists(const char* path) {
    return path && *path && dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

void ReplaceAll(std::string* text, const char* from, const char* to) {
    const size_t length = strlen(from);
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + strlen(to))) {
        text->replace(at, length, to);
    }
}

dr_bitmap_t* CreateTarget(const char* name, int32_t format, int32_t width, int32_t height) {
    dr_graphics_api_t* graphics = Graphics();
    if (!graphics || !graphics->DR_Graphics_CreateBitmap) return nullptr;
    const dr_bitmap_params_t params = RenderTargetParams(format, width, height);
    return graphics->DR_Graphics_CreateBitmap(name, &params);
}

void ReleaseAndRemove(dr_bitmap_t* bitmap) {
    dr_graphics_api_t* graphics = Graphics();
    if (!bitmap || !graphics) return;
    if (graphics->DR_Graphics_ReleaseBitmap) graphics->DR_Graphics_ReleaseBitmap(bitmap);
    if (graphics->DR_Graphics_RemoveBitmapHandle) graphics->DR_Graphics_RemoveBitmapHandle(bitmap);
}

bool IsPlaceholder(const dr_bitmap_t* bitmap) { return bitmap && bitmap->name && strcmp(bitmap->name, "!NONE") == 0; }

// False with the warning when a side is out of the texture limits.
bool MapImageSizeAllowed(int32_t width, int32_t height) {
    FrameworkServices& framework = FrameworkServices::Instance();
    if (width > kMapImageMaximumSide || height > kMapImageMaximumSide) {
        framework.PrintWarning("Too large texture size %dx%d. Limit is %d per dimension.", width, height,
                               kMapImageMaximumSide + 1);
        return false;
    }
    if (width <= kMapImageMinimumSide || height <= kMapImageMinimumSide) {
        framework.PrintWarning("Too small texture size %dx%d.", width, height);
        return false;
    }
    return true;
}

// Raises the editor's chunk limit for one wait for the chunks the camera sees.
void RequestChunksWithExtraRoom(Stage* stage, SOCamera* camera) {
    KeyValue* setting =
        FrameworkServices::Instance().setting_handles[SETTING_num_chunks_to_keep_in_memory_in_editor];
    KeyValueInteger* limit =
        setting && setting->GetType() == KEY_VALUE_TYPE_INTEGER ? static_cast<KeyValueInteger*>(setting) : nullptr;
    if (limit) limit->value += kExtraChunksKept;
    stage->RequestChunksForView(camera, true);
    if (limit) limit->value -= kExtraChunksKept;
}

}  // namespace

void Stage::SetupTopDownCamera(SOCamera* camera, float centre_x, float centre_y, float view_width, float view_height) {
    if (!camera || !(view_height > 0.0f) || !(view_width > 0.0f)) return;
    // Straight down the view and "up" (negative z) are opposite, which leaves LookAt free to
    // turn the picture; the ground's -y as up keeps the stage's x across and its y down.
    const vec3_t eye = {centre_x, centre_y, kTopDownEyeZ};
    camera->LookAt(eye, vec3_t{centre_x, centre_y, 0.0f}, vec3_t{0.0f, -1.0f, 0.0f});
    camera->SetOrthographic(kTopDownNear, kTopDownFar, view_height, view_width / view_height);
    camera->UpdateProjection(0.0f);
}

String Stage::GetMapImageFilePath() const {
    if (filename.IsEmpty()) return String();
    std::string jpg = filename.c_str();
    // Only a stage file has an image beside it: a generated level is named by its generator's
    // script, which is no image.
    const auto ends_with = [&jpg](const char* end) {
        const size_t length = strlen(end);
        return jpg.size() >= length && jpg.compare(jpg.size() - length, length, end) == 0;
    };
    if (!ends_with(".xml") && !ends_with(".stage")) return String();
    ReplaceAll(&jpg, ".xml", ".jpg");
    ReplaceAll(&jpg, ".stage", ".jpg");
    const size_t slash = jpg.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : jpg.substr(0, slash);
    const std::string name = slash == std::string::npos ? jpg : jpg.substr(slash + 1);
    const std::string candidate = folder + "/textures/" + name;
    return String(FileExists(candidate.c_str()) ? candidate.c_str() : jpg.c_str());
}

dr_bitmap_t* Stage::GetMapImage() {
    if (map_image) return map_image;
    const String path = GetMapImageFilePath();
    dr_graphics_api_t* graphics = Graphics();
    if (path.IsEmpty() || !graphics) return nullptr;
    if (FileExists(path.c_str())) {
        if (graphics->DR_Graphics_LoadBitmap) map_image = graphics->DR_Graphics_LoadBitmap(path.c_str(), 4);
    } else if (graphics->DR_Graphics_GetBitmap) {
        map_image = graphics->DR_Graphics_GetBitmap("!NONE");
    }
    return map_image;
}

void Stage::ReleaseMapImage() {
    dr_graphics_api_t* graphics = Graphics();
    // The placeholder is the engine's own (taken once by name), so it is only forgotten.
    if (map_image && !IsPlaceholder(map_image) && map_image->references > 0 && graphics &&
        graphics->DR_Graphics_ReleaseBitmap) {
        graphics->DR_Graphics_ReleaseBitmap(map_image);
    }
    map_image = nullptr;
}

bool Stage::DrawTopDownIntoTargets(StageChunk* chunk, float centre_x, float centre_y, float view_width,
                                   float view_height, dr_bitmap_t* colour_target, dr_bitmap_t* depth_target,
                                   bool full_step) {
    SOCamera* camera = active_camera;
    if (!camera) return false;
    SOCamera saved_camera;
    saved_camera.CopyFrom(camera);
    SetupTopDownCamera(camera, centre_x, centre_y, view_width, view_height);
    if (IsMultichunk()) RequestChunksWithExtraRoom(this, camera);
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageMapImageBegin(chunk);
    RequestChunksForViewAndWait(camera);
    if (full_step) Update(0.0f);
    else UpdateFrame(0.0f);
    DrawToRenderTarget(camera, colour_target, depth_target);
    if (CobaltfernDelegate* delegate = ActiveDelegate()) delegate->OnStageMapImageRendered(chunk, colour_target);
    // The position goes back through the stage first so that its spatial entry follows.
    camera->SetRotation(saved_camera.GetPosition(), saved_camera.rotation);
    camera->CopyFrom(&saved_camera);
    // The copy took the camera's parent link; it is dropped before the copy goes.
    saved_camera.SetParent(nullptr, false);
    return true;
}

dr_bitmap_t* Stage::RenderMapImage(StageChunk* chunk, int32_t image_width, int32_t image_height) {
    // 1.
    if (!MapImageSizeAllowed(image_width, image_height) || !chunk || !active_camera || !Graphics()) return nullptr;
    // 3. The targets come first so that a refused one leaves the stage untouched.
    std::string name = filename.c_str();
    if (IsMultichunk()) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, ".chunk-%d", chunk->index);
        name += suffix;
    }
    name += ".color";
    dr_bitmap_t* colour = CreateTarget(name.c_str(), kColourTargetFormat, image_width, image_height);
    dr_bitmap_t* depth = CreateTarget("temp_chunk_map_depth", kDepthTargetFormat, image_width, image_height);
    if (!colour || !depth) {
        ReleaseAndRemove(colour);
        ReleaseAndRemove(depth);
        return nullptr;
    }
    // 2.
    const StageFog saved_fog = fog;
    rendering_map_image = true;
    // 4, 5.
    const bool single = !IsMultichunk();
    const float view_width = static_cast<float>(single ? width_units : chunk_width * kStageCellSize);
    const float view_height = static_cast<float>(single ? height_units : chunk_height * kStageCellSize);
    const float centre_x = single ? view_width * 0.5f : (chunk->grid_x + 0.5f) * view_width;
    const float centre_y = single ? view_height * 0.5f : (chunk->grid_y + 0.5f) * view_height;
    // 6 to 10.
    DrawTopDownIntoTargets(chunk, centre_x, centre_y, view_width, view_height, colour, depth, true);
    // 11.
    ReleaseAndRemove(depth);
    chunk->ReleaseMapImage();
    if (single) ReleaseMapImage();
    chunk->LoadMapImage(false);
    // 12.
    rendering_map_image = false;
    fog = saved_fog;
    return colour;
}

bool Stage::CreateStageMapImageFile(const char* path, int quality, float scale) {
    // 1.
    if (IsMultichunk() || !path) return false;
    // 2. A path outside the resources gets no image.
    if (strncmp(path, "res://", 6) != 0) {
        if (dr && dr->DR_Popup) {
            dr->DR_Popup(1, "Stage::CreateStageMapImageFile output file needs to start with res://. '%s' is wrong.",
                         path);
        }
        return false;
    }
    // 3.
    const int32_t image_width = static_cast<int32_t>(std::lround(static_cast<double>(width_units) * scale));
    const int32_t image_height = static_cast<int32_t>(std::lround(static_cast<double>(height_units) * scale));
    // 4.
    dr_bitmap_t* colour = RenderMapImage(GetChunk(0), image_width, image_height);
    if (!colour) return false;
    // 5.
    dr_graphics_api_t* graphics = Graphics();
    bool saved = false;
    if (graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels && graphics->DR_Graphics_SaveBitmap) {
        graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels(colour);
        saved = graphics->DR_Graphics_SaveBitmap(colour, path, quality);
    }
    ReleaseAndRemove(colour);
    return saved;
}
