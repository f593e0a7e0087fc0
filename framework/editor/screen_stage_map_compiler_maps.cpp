// The stage map compiler's images: the paths and size arithmetic, rendering one chunk map (and
// its full-size source), the scaled copy, the size labels, detecting the settings from the
// files that exist, the panels by stage kind and compiling the world map atlas.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "engine/data/search_paths.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/key_value_store.h"
#include "engine/graphics/draw_values.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_map_compiler.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/framework_services.h"
#include "framework/services/program_info.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

const float kCellUnits = 60.0f;
const int32_t kDefaultChunkDivisor = 4;
const int32_t kDefaultSourceSize = 4;
const int32_t kDefaultWorldDivisor = 10;
// Formats of the targets: the colour one can be copied back to pixels.
const int32_t kColourTargetFormat = 7;
const int32_t kDepthTargetFormat = 3;
const int kMapQuality = 95;
const int kWorldMapQuality = 100;
const int32_t kSmallestWorldMapSide = 10;
// A single-chunk stage's detected atlas is half its width in units; its source four times that.
const int32_t kSingleChunkSourceFactor = 4;

ScreenManager& Screens() { return ScreenManager::Instance(); }
FrameworkServices& Framework() { return FrameworkServices::Instance(); }
dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

void ReplaceEvery(std::string* text, const char* from, const char* to) {
    const size_t length = strlen(from);
    const size_t step = strlen(to);
    for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + step)) {
        text->replace(at, length, to);
    }
}

bool FileExists(const char* path) {
    return path && *path && dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

// The project's content is read-only to the file system; in a development environment the
// maps are written there all the same, as generated resources beside their stages.
bool IsContentPath(const char* path) {
    const int scheme = DRI_GetPathScheme(path);
    return (scheme == DRI_SCHEME_RES || scheme == DRI_SCHEME_RELATIVE) &&
           ProgramInfo::ProductFeatureExists("COBALTFERN_DEVELOPMENT_ENVIRONMENT");
}

void CreateFolderOf(const char* path) {
    const std::string text = path ? path : "";
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos || !dr || !dr->fs) return;
    const std::string folder = text.substr(0, slash);
    if (IsContentPath(folder.c_str()) && DRI_CreateGeneratedResourceDirectory(folder.c_str())) return;
    if (dr->fs->DR_FileSystem_CreateDirectory) dr->fs->DR_FileSystem_CreateDirectory(folder.c_str());
}

// Where a content image is encoded before it replaces its file.
const char kStagedImagePath[] = "cache://stage-map-compiler-image.jpg";

bool ReadWholeFile(const char* path, std::string* bytes) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile) return false;
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "rb");
    if (!file) return false;
    char block[4096];
    size_t got = 0;
    while ((got = dr->fs->DR_FileSystem_ReadFile(block, sizeof block, file)) > 0) bytes->append(block, got);
    dr->fs->DR_FileSystem_CloseFile(file);
    return true;
}

// Saves the bitmap as the image the path's extension names; a content path is encoded into
// the cache first and then replaces its file whole.
bool SaveImage(dr_bitmap_t* bitmap, const char* path, int quality) {
    dr_graphics_api_t* graphics = Graphics();
    if (!bitmap || !path || !graphics || !graphics->DR_Graphics_SaveBitmap) return false;
    if (!IsContentPath(path)) return graphics->DR_Graphics_SaveBitmap(bitmap, path, quality);
    std::string bytes;
    const bool staged = graphics->DR_Graphics_SaveBitmap(bitmap, kStagedImagePath, quality) &&
                        ReadWholeFile(kStagedImagePath, &bytes) && !bytes.empty();
    if (dr->fs->DR_FileSystem_DeleteFile) dr->fs->DR_FileSystem_DeleteFile(kStagedImagePath);
    return staged && DRI_ReplaceGeneratedResource(DRI_GetPathRest(path), bytes.data(), bytes.size());
}

void Log(const char* format, const char* path) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, path);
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

// The width of an image file: loaded, measured and released again; 0 for a missing file.
int32_t ImageWidth(const String& path) {
    dr_graphics_api_t* graphics = Graphics();
    if (path.IsEmpty() || !FileExists(path.c_str()) || !graphics || !graphics->DR_Graphics_LoadBitmap) return 0;
    dr_bitmap_t* bitmap = graphics->DR_Graphics_LoadBitmap(path.c_str(), 4);
    if (!bitmap) return 0;
    const int32_t width = bitmap->width;
    ReleaseAndRemove(bitmap);
    return width;
}

uint32_t WhiteArgb(float alpha) {
    const uint32_t a = static_cast<uint32_t>(std::min(std::max(alpha, 0.0f), 1.0f) * 255.0f + 0.5f);
    return a << 24 | 0xFFFFFFu;
}

void DrawQuad(dr_bitmap_t* bitmap, float x0, float y0, float x1, float y1) {
    dr_graphics_api_t* g = Graphics();
    if (!bitmap || !g || !g->DR_Graphics_DrawBitmapQuad) return;
    const float z = g->DR_Graphics_GetDepthDefault ? g->DR_Graphics_GetDepthDefault() : 0.0f;
    const uint32_t argb = WhiteArgb(1.0f);
    const dr_batch_vertex_t quad[4] = {
        {x0, y0, z, argb, 0.0f, 0.0f},
        {x1, y0, z, argb, 1.0f, 0.0f},
        {x0, y1, z, argb, 0.0f, 1.0f},
        {x1, y1, z, argb, 1.0f, 1.0f},
    };
    g->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

// Plain white drawing into a target: text transform (1, 1, 0), alignment 0, alpha 1, blend 1.
void WhiteDrawState() {
    draw_values::TextTransform(1.0f, 1.0f, 0.0f);
    draw_values::TextAlign(0);
    draw_values::Alpha(1.0f);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    if (Graphics()->DR_Graphics_SetBlend) Graphics()->DR_Graphics_SetBlend(1);
}

void ParametersPopup(const String& text) {
    ScreenEditorPopup::Show(ScreenStageMapCompiler::kErrorTitle, text.c_str(), nullptr, nullptr, nullptr, nullptr,
                            nullptr);
}

}  // namespace

// ---- Paths and sizes. ----

String StageMapSourcePath(const char* path) {
    std::string text = path ? path : "";
    ReplaceEvery(&text, "/stages/", "-src/stages/");
    return String(text.c_str());
}

String StageMapTexturesFolderPath(const char* path) {
    const std::string text = path ? path : "";
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos) return String(("/textures/" + text).c_str());
    return String((text.substr(0, slash) + "/textures/" + text.substr(slash + 1)).c_str());
}

String StageMapUnderPreviewRoot(const char* path, const char* root) {
    std::string text = path ? path : "";
    const size_t scheme = text.find("//");
    if (scheme == std::string::npos || !root) return String(text.c_str());
    const size_t start = scheme + 2;
    const size_t end = text.find('/', start);
    if (end == std::string::npos) return String(text.c_str());
    const std::string from = "//" + text.substr(start, end - start) + "/";
    ReplaceEvery(&text, from.c_str(), (std::string("//") + root + "/").c_str());
    return String(text.c_str());
}

void ReduceStageMapSize(int32_t maximum, int32_t* width, int32_t* height) {
    if (maximum <= 0) return;
    if (*width > maximum) {
        *height = static_cast<int32_t>(static_cast<int64_t>(maximum) * *height / *width);
        *width = maximum;
        if (*height > maximum) {
            *width = static_cast<int32_t>(static_cast<int64_t>(maximum) * maximum / *height);
            *height = maximum;
        }
    } else if (*height > maximum) {
        *width = static_cast<int32_t>(static_cast<int64_t>(*width) * maximum / *height);
        *height = maximum;
    }
}

bool IsPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

// ---- The screen's sizes. ----

int32_t ScreenStageMapCompiler::MaximumTextureSize() const {
    dr_graphics_api_t* graphics = Graphics();
    const int32_t maximum =
        graphics && graphics->DR_Graphics_GetMaximumTextureSize ? graphics->DR_Graphics_GetMaximumTextureSize() : 0;
    return maximum > 0 ? maximum : 4096;
}

bool ScreenStageMapCompiler::IsMultichunkStage() const {
    return stage && (stage->chunks_x > 1 || stage->chunks_y > 1);
}

int32_t ScreenStageMapCompiler::GetChunkDivisor() const {
    return IsBoxShown("ChunkMapDivisor") ? ReadNumber("ChunkMapDivisor", kDefaultChunkDivisor)
                                         : ReadNumber("ChunkMapDivisor_SingleChunk", kDefaultChunkDivisor);
}

int32_t ScreenStageMapCompiler::GetChunkMapSourceSize() const {
    return IsBoxShown("ChunkMapSourceSize") ? ReadNumber("ChunkMapSourceSize", kDefaultSourceSize)
                                            : ReadNumber("ChunkMapSourceSize_SingleChunk", kDefaultSourceSize);
}

int32_t ScreenStageMapCompiler::GetWorldDivisor() const { return ReadNumber("WorldMapDivisor", kDefaultWorldDivisor); }

int32_t ScreenStageMapCompiler::GetChunkMapHeight(bool with_divisor) const {
    int32_t height = GetChunkMapSourceSize() / (with_divisor ? GetChunkDivisor() : 1);
    if (!IsMultichunkStage() && stage && stage->width_units > 0) {
        height = static_cast<int32_t>(static_cast<int64_t>(height) * stage->height_units / stage->width_units);
    }
    return height;
}

int32_t ScreenStageMapCompiler::CapWidth(int32_t width) const {
    const int32_t maximum = MaximumTextureSize();
    if (maximum >= width) return width;
    Framework().PrintWarning("Capping texture width to %d (instead of using %d)", maximum, width);
    return maximum;
}

int32_t ScreenStageMapCompiler::GetWorldMapWidth(bool with_divisor) const {
    if (!stage) return 0;
    const int32_t full = IsMultichunkStage() ? stage->chunks_x * GetChunkMapSourceSize() : stage->width_units;
    return CapWidth(full / (with_divisor ? GetWorldDivisor() : 1));
}

int32_t ScreenStageMapCompiler::GetWorldMapHeight(bool with_divisor) const {
    if (!stage) return 0;
    const int32_t divisor = with_divisor ? GetWorldDivisor() : 1;
    const bool multi = IsMultichunkStage();
    const int32_t height = (multi ? stage->chunks_y * GetChunkMapSourceSize() : stage->height_units) / divisor;
    const int32_t width = (multi ? stage->chunks_x * GetChunkMapSourceSize() : stage->width_units) / divisor;
    const int32_t maximum = MaximumTextureSize();
    if (width <= maximum || width <= 0) return height;
    Framework().PrintWarning("Capping texture width to %d (instead of using %d)", maximum, width);
    return static_cast<int32_t>(static_cast<int64_t>(maximum) * height / width);
}

int32_t ScreenStageMapCompiler::GetWorldMapSourceWidth() const {
    if (!stage) return 0;
    return CapWidth(IsMultichunkStage() ? stage->chunks_x * GetChunkMapSourceSize() : stage->width_units);
}

void ScreenStageMapCompiler::UpdateSizeLabels() {
    SetText("GenerateAllChunkMaps", IsWholeGridSelected() ? "Generate All Chunk Maps" : "Generate Selected Chunk Maps");
    if (!stage) return;
    const int32_t width = GetChunkMapSourceSize() / GetChunkDivisor();
    SetText("ChunkMapSize", String::Format("Chunk map jpg ref size %dx%d", width, GetChunkMapHeight(true)).c_str());
    SetText("WorldMapSize", String::Format("World map jpg size: ref=%dx%d src=%dx%d", GetWorldMapWidth(true),
                                           GetWorldMapHeight(true), GetWorldMapSourceWidth(), GetWorldMapHeight(false))
                                .c_str());
    std::string name = stage->filename.c_str();
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    ReplaceEvery(&name, ".xml", ".jpg");
    ReplaceEvery(&name, ".stage", ".jpg");
    SetText("ChunkMapSize_SingleChunk",
            String::Format("%s size %dx%d", name.c_str(), width, GetChunkMapHeight(true)).c_str());
}

void ScreenStageMapCompiler::UpdatePanels() {
    const bool multi = IsMultichunkStage();
    const char* const multi_panels[3] = {"panel_multichunk_1", "panel_multichunk_2", "panel_multichunk_3"};
    const char* const single_panels[2] = {"panel_singlechunk_1", "panel_singlechunk_2"};
    for (const char* name : multi_panels) Screens().SetCompVisible(GetComp(name), multi);
    for (const char* name : single_panels) Screens().SetCompVisible(GetComp(name), !multi);
}

void ScreenStageMapCompiler::DetectSettings() {
    String found;
    if (!stage) {
        SetProgress("Detected setting: ");
        return;
    }
    // 1.
    const String stage_map = FindFileInSearchPaths(stage->GetMapImageFilePath().c_str());
    SetChecked("SaveToTexturesFolder", strstr(stage_map.c_str(), "textures/") != nullptr);
    auto write = [this](const char* name, int32_t value) {
        SetText(name, String::Format("%d", value).c_str());
    };
    if (IsMultichunkStage()) {
        // 2.
        StageChunk* first = stage->GetChunk(0);
        const String map = first ? GetChunkMapOutputPath(first) : String();
        const int32_t p = ImageWidth(map);
        const int32_t s = p > 0 ? ImageWidth(StageMapSourcePath(map.c_str())) : 0;
        if (p > 0) {
            found.AppendFormat("%dx%d chunks ", p, p);
            if (s > 0) {
                found.AppendFormat("(%dx%d src) ", s, s);
                write("ChunkMapSourceSize", s);
                write("ChunkMapSourceSize_SingleChunk", s);
                const int32_t d = s / p;
                if (d > 0) {
                    found.AppendFormat("(%d divisor) ", d);
                    write("ChunkMapDivisor", d);
                    write("ChunkMapDivisor_SingleChunk", d);
                }
            }
            const int32_t m = stage_map.IsEmpty() ? 0 : ImageWidth(stage_map);
            if (m > 0) {
                const int32_t g = s * stage->chunks_x / m;
                found.AppendFormat(". Map Atlas divisor %d.", g);
                if (g > 0) write("WorldMapDivisor", g);
            }
        }
        SetChecked("GenerateSources", s > 0);
    } else {
        // 3.
        const int32_t a = stage->width_units;
        if (a > 1) {
            found.AppendFormat("Atlas width %d px ", a / 2);
            found.AppendFormat("(%d src width) ", a / 2 * kSingleChunkSourceFactor);
            write("ChunkMapSourceSize_SingleChunk", a / 2 * kSingleChunkSourceFactor);
            found.AppendFormat("(%d divisor) ", kDefaultChunkDivisor);
            write("ChunkMapDivisor", kDefaultChunkDivisor);
            write("ChunkMapDivisor_SingleChunk", kDefaultChunkDivisor);
        }
        SetChecked("GenerateSources", a > 1);
    }
    // 4.
    SetProgress(String::Format("Detected setting: %s", found.c_str()).c_str());
}

// ---- Chunk maps. ----

String ScreenStageMapCompiler::GetChunkMapOutputPath(StageChunk* chunk) const {
    if (!chunk) return String();
    // The image path follows the chunk file as it resolves, so a map that does not exist yet
    // still gets the folder of its chunk file.
    const String path = chunk->GetMapImagePath(false);
    if (path.IsEmpty() || strstr(path.c_str(), "://")) return path;
    const String found = FindFileInSearchPaths(path.c_str());
    return found.IsEmpty() ? path : found;
}

bool ScreenStageMapCompiler::RenderChunkMap(StageChunk* chunk) {
    dr_graphics_api_t* graphics = Graphics();
    if (!chunk || !stage || !stage->active_camera || !graphics) return false;
    // 1.
    const bool sources = Checked("GenerateSources");
    const int32_t divisor_setting = GetChunkDivisor();
    const int32_t source_size = GetChunkMapSourceSize();
    // 2.
    const bool multi = IsMultichunkStage();
    const float view_width = multi ? static_cast<float>(stage->chunk_width) * kCellUnits
                                   : static_cast<float>(stage->width_units);
    const float view_height = multi ? static_cast<float>(stage->chunk_height) * kCellUnits
                                    : static_cast<float>(stage->height_units);
    if (!(view_width > 0.0f) || !(view_height > 0.0f)) return false;
    const int32_t maximum = MaximumTextureSize();
    auto size_for = [&](int32_t divisor, int32_t* width, int32_t* height) {
        *width = source_size / divisor;
        *height = static_cast<int32_t>(static_cast<int64_t>(*width) * static_cast<int64_t>(view_height) /
                                       static_cast<int64_t>(view_width));
        ReduceStageMapSize(maximum, width, height);
    };
    int32_t width = 0, height = 0;
    size_for(sources ? 1 : divisor_setting, &width, &height);
    // A size below one pixel would make an empty target and image: refused before anything.
    if (width < 1 || height < 1) {
        ParametersPopup(String::Format("Invalid map dimensions (%dx%d).", width, height));
        return false;
    }
    // 3.
    dr_bitmap_t* colour = CreateTarget("RT_CHUNK_MAP_COLORS", kColourTargetFormat, width, height);
    dr_bitmap_t* depth = CreateTarget("RT_CHUNK_MAP_DEPTH", kDepthTargetFormat, width, height);
    if (!colour || !depth) {
        ReleaseAndRemove(colour);
        ReleaseAndRemove(depth);
        return false;
    }
    stage->rendering_map_image = true;
    const StageFog saved_fog = stage->fog;
    StageFog clear_fog = saved_fog;
    clear_fog.color[3] = 0.0f;
    stage->SetFog(clear_fog);
    // 4.
    String output = GetChunkMapOutputPath(chunk);
    if (const KeyValueString* root = Framework().settings.FindKeyValueString("stage_preview_root_dir")) {
        output = StageMapUnderPreviewRoot(output.c_str(), root->text.c_str());
        CreateFolderOf(output.c_str());
    }
    const String source_path = StageMapSourcePath(output.c_str());
    // 5 to 7.
    const float centre_x = multi ? (static_cast<float>(chunk->grid_x) + 0.5f) * view_width : view_width * 0.5f;
    const float centre_y = multi ? (static_cast<float>(chunk->grid_y) + 0.5f) * view_height : view_height * 0.5f;
    if (multi) stage->FreeChunksBeyondLimit(kChunksKeptWhileRendering);
    stage->DrawTopDownIntoTargets(chunk, centre_x, centre_y, view_width, view_height, colour, depth, true);
    if (graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels) {
        graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels(colour);
    }
    // 8.
    bool saved = false;
    if (!sources) {
        Log("Saving map '%s'", output.c_str());
        saved = SaveImage(colour, output.c_str(), kMapQuality);
    } else {
        CreateFolderOf(source_path.c_str());
        Log("Saving map source '%s'", source_path.c_str());
        saved = SaveImage(colour, source_path.c_str(), kMapQuality);
        int32_t scaled_width = source_size;
        int32_t scaled_height = static_cast<int32_t>(static_cast<int64_t>(scaled_width) *
                                                     static_cast<int64_t>(view_height) /
                                                     static_cast<int64_t>(view_width));
        scaled_width /= divisor_setting;
        scaled_height /= divisor_setting;
        ReduceStageMapSize(maximum, &scaled_width, &scaled_height);
        saved = ScaleAndSaveMap(colour, output.c_str(), scaled_width, scaled_height) && saved;
    }
    // 9.
    ReleaseAndRemove(colour);
    ReleaseAndRemove(depth);
    chunk->ReleaseMapImage();
    if (!multi) stage->ReleaseMapImage();
    chunk->LoadMapImage(false);
    stage->SetFog(saved_fog);
    stage->rendering_map_image = false;
    if (saved) rendered_count++;
    return saved;
}

bool ScreenStageMapCompiler::ScaleAndSaveMap(dr_bitmap_t* source, const char* path, int32_t width, int32_t height) {
    dr_graphics_api_t* graphics = Graphics();
    if (!source || !path || !graphics) return false;
    if (width < 1 || height < 1) {
        ParametersPopup(String::Format("Invalid map dimensions (%dx%d).", width, height));
        return false;
    }
    CreateFolderOf(path);
    dr_bitmap_t* scaled = CreateTarget("RT_CHUNK_MAP_COLORS_SCALED", kColourTargetFormat, width, height);
    if (!scaled) return false;
    if (graphics->DR_Graphics_PushRenderTarget) graphics->DR_Graphics_PushRenderTarget(scaled);
    WhiteDrawState();
    DrawQuad(source, 0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    if (graphics->DR_Graphics_PopRenderTargets) graphics->DR_Graphics_PopRenderTargets();
    if (graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels) {
        graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels(scaled);
    }
    Log("Saving map '%s'", path);
    const bool saved = SaveImage(scaled, path, kMapQuality);
    ReleaseAndRemove(scaled);
    // A bitmap of that name already shown is refreshed from the new file.
    dr_string_list_t* paths = dr->fs && dr->fs->DR_FileSystem_GetSearchPaths ? dr->fs->DR_FileSystem_GetSearchPaths()
                                                                                 : nullptr;
    for (int i = 0; paths && i < paths->count; i++) {
        const char* prefix = paths->items[i];
        if (!prefix || !*prefix || strncmp(path, prefix, strlen(prefix)) != 0) continue;
        if (graphics->DR_Graphics_LoadBitmap && graphics->DR_Graphics_RefreshBitmap) {
            if (dr_bitmap_t* shown = graphics->DR_Graphics_LoadBitmap(path + strlen(prefix), 16)) {
                graphics->DR_Graphics_RefreshBitmap(shown);
            }
        }
        break;
    }
    if (paths && dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(paths);
    return saved;
}

// ---- The world map. ----

String ScreenStageMapCompiler::GetWorldMapOutputPath() const {
    if (!stage) return String();
    const char* name = stage->filename.c_str();
    const String found = strstr(name, "://") ? String(name) : FindFileInSearchPaths(name);
    std::string path = found.IsEmpty() ? name : found.c_str();
    ReplaceEvery(&path, ".stage", ".jpg");
    ReplaceEvery(&path, ".xml", ".jpg");
    if (Checked("SaveToTexturesFolder")) return StageMapTexturesFolderPath(path.c_str());
    return String(path.c_str());
}

bool ScreenStageMapCompiler::CompileWorldMap(int32_t world_divisor) {
    dr_graphics_api_t* graphics = Graphics();
    if (world_divisor < 1 || !stage || !graphics) return false;
    // 1.
    const bool sources = Checked("GenerateSources");
    const int32_t source_size = GetChunkMapSourceSize();
    const int32_t chunks_x = std::max(stage->chunks_x, 1), chunks_y = std::max(stage->chunks_y, 1);
    const int32_t e = chunks_x * source_size;
    const int32_t width = GetWorldMapWidth(!sources);
    const int32_t height = GetWorldMapHeight(!sources);
    // The reference width per divisor is 0 when the divisor exceeds it: no ratio, nothing built.
    const int32_t per_divisor = e / world_divisor;
    if (per_divisor <= 0) return false;
    const int32_t ratio = width / per_divisor;
    if (ratio < 1) return false;
    // 2.
    const int32_t maximum = MaximumTextureSize();
    if (height > maximum || width < kSmallestWorldMapSide || height < kSmallestWorldMapSide || width > maximum) {
        ParametersPopup(String::Format("Invalid map dimensions (%dx%d).", width, height));
        return false;
    }
    if (Checked("SaveToTexturesFolder") && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))) {
        ParametersPopup(String::Format(
            "Both dimensions need to be power of two when saving to textures folder (%dx%d).", width, height));
        return false;
    }
    // 3.
    dr_bitmap_t* target = CreateTarget("RT_CHUNK_WORLD_MAP_COLORS", kColourTargetFormat, width, height);
    if (!target) return false;
    if (graphics->DR_Graphics_PushRenderTarget) graphics->DR_Graphics_PushRenderTarget(target);
    if (graphics->DR_Graphics_ClearRGB) graphics->DR_Graphics_ClearRGB(0.0f, 0.0f, 0.0f);
    WhiteDrawState();
    // 4, 5. The cells tile the atlas in grid order, row 0 at the top, whatever the chunk maps'
    // own size; a missing map leaves its cell black.
    const float cell_width = static_cast<float>(width) / static_cast<float>(chunks_x);
    const float cell_height = static_cast<float>(height) / static_cast<float>(chunks_y);
    for (int32_t y = 0; y < chunks_y; y++) {
        for (int32_t x = 0; x < chunks_x; x++) {
            StageChunk* chunk = stage->GetChunk(x, y);
            if (!chunk) continue;
            String path = GetChunkMapOutputPath(chunk);
            if (sources) {
                const String source = StageMapSourcePath(path.c_str());
                if (FileExists(source.c_str())) path = source;
            }
            if (!FileExists(path.c_str()) || !graphics->DR_Graphics_LoadBitmap) continue;
            dr_bitmap_t* image = graphics->DR_Graphics_LoadBitmap(path.c_str(), 4);
            if (!image) continue;
            DrawQuad(image, x * cell_width, y * cell_height, (x + 1) * cell_width, (y + 1) * cell_height);
            ReleaseAndRemove(image);
        }
    }
    // 6.
    if (graphics->DR_Graphics_PopRenderTargets) graphics->DR_Graphics_PopRenderTargets();
    if (CobaltfernDelegate* delegate = Framework().GetActiveDelegate()) delegate->OnAfterRenderWorldMap(stage, target);
    if (graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels) {
        graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels(target);
    }
    // 7.
    const String output = GetWorldMapOutputPath();
    bool saved = false;
    if (sources) {
        const String source = StageMapSourcePath(output.c_str());
        CreateFolderOf(source.c_str());
        saved = SaveImage(target, source.c_str(), kWorldMapQuality);
        saved = ScaleAndSaveMap(target, output.c_str(), width / ratio, height / ratio) && saved;
    } else {
        CreateFolderOf(output.c_str());
        saved = SaveImage(target, output.c_str(), kWorldMapQuality);
    }
    ReleaseAndRemove(target);
    // The stage's cached map image is read again from the new file.
    stage->ReleaseMapImage();
    return saved;
}
