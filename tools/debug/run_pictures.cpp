#include "tools/debug/run_pictures.h"

#include <string.h>

#include <algorithm>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"

namespace {

// Render-target texture formats: 8-bit colour and depth, as the screen manager's screenshots.
const int kColorFormat = 8;
const int kDepthFormat = 3;
const uint8_t kSheetGround[3] = {24, 22, 28};

void Log(int level, const char* text, const char* detail) {
    if (dr && dr->DR_Log) dr->DR_Log(level, "Run pictures: %s '%s'.", text, detail ? detail : "");
}

// A tag as it may stand in a file name: letters, digits and '-' only.
String FileTag(const char* tag) {
    String text;
    for (const char* c = tag ? tag : ""; *c; c++) {
        const bool kept = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        text.AppendFormat("%c", kept ? *c : '-');
    }
    return text.IsEmpty() ? String("picture") : text;
}

// The bytes written as a PNG through the engine's image writer: a bitmap record that only
// carries the pixels.
bool SavePng(const String& path, std::vector<uint8_t>* rgba, int width, int height) {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_SaveBitmap || rgba->empty()) return false;
    dr_bitmap_t bitmap = {};
    bitmap.name = const_cast<char*>("RUN_PICTURE");
    bitmap.kind = 1;
    bitmap.width = bitmap.pixel_width = width;
    bitmap.height = bitmap.pixel_height = height;
    bitmap.depth = 1;
    bitmap.format = 7;
    bitmap.type = 1;
    bitmap.pixels = reinterpret_cast<uint32_t*>(rgba->data());
    return dr->graphics->DR_Graphics_SaveBitmap(&bitmap, path.c_str(), 100);
}

}  // namespace

RunThumbnail ShrinkPicture(const uint8_t* rgba, int width, int height, int factor) {
    RunThumbnail thumbnail;
    if (!rgba || factor < 1 || width < factor || height < factor) return thumbnail;
    thumbnail.width = width / factor;
    thumbnail.height = height / factor;
    thumbnail.rgba.resize(static_cast<size_t>(thumbnail.width) * thumbnail.height * 4);
    const int area = factor * factor;
    for (int y = 0; y < thumbnail.height; y++) {
        for (int x = 0; x < thumbnail.width; x++) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < factor; dy++) {
                const uint8_t* row = rgba + (static_cast<size_t>(y * factor + dy) * width + x * factor) * 4;
                for (int dx = 0; dx < factor; dx++) {
                    for (int c = 0; c < 3; c++) sum[c] += row[dx * 4 + c];
                }
            }
            uint8_t* out = &thumbnail.rgba[(static_cast<size_t>(y) * thumbnail.width + x) * 4];
            for (int c = 0; c < 3; c++) out[c] = static_cast<uint8_t>((sum[c] + area / 2) / area);
            out[3] = 255;
        }
    }
    return thumbnail;
}

std::vector<uint8_t> ComposeContactSheet(const std::vector<RunThumbnail>& thumbnails, int columns, int gap,
                                         int* width, int* height) {
    *width = *height = 0;
    std::vector<uint8_t> sheet;
    if (thumbnails.empty() || columns < 1 || gap < 0) return sheet;
    int cell_width = 0, cell_height = 0;
    for (const RunThumbnail& thumbnail : thumbnails) {
        cell_width = std::max(cell_width, thumbnail.width);
        cell_height = std::max(cell_height, thumbnail.height);
    }
    const int count = static_cast<int>(thumbnails.size());
    const int used_columns = std::min(columns, count);
    const int rows = (count + columns - 1) / columns;
    *width = used_columns * (cell_width + gap) + gap;
    *height = rows * (cell_height + gap) + gap;
    sheet.resize(static_cast<size_t>(*width) * *height * 4);
    for (size_t i = 0; i < sheet.size(); i += 4) {
        memcpy(&sheet[i], kSheetGround, 3);
        sheet[i + 3] = 255;
    }
    for (int i = 0; i < count; i++) {
        const RunThumbnail& thumbnail = thumbnails[i];
        const int left = gap + (i % columns) * (cell_width + gap);
        const int top = gap + (i / columns) * (cell_height + gap);
        for (int y = 0; y < thumbnail.height; y++) {
            const uint8_t* from = &thumbnail.rgba[static_cast<size_t>(y) * thumbnail.width * 4];
            uint8_t* to = &sheet[(static_cast<size_t>(top + y) * *width + left) * 4];
            memcpy(to, from, static_cast<size_t>(thumbnail.width) * 4);
        }
    }
    return sheet;
}

RunPictures& RunPictures::Instance() {
    static RunPictures pictures;
    return pictures;
}

void RunPictures::Configure(const char* new_folder, float seconds) {
    folder = new_folder ? new_folder : "";
    // A folder given without a scheme is one below the user folder.
    if (!folder.IsEmpty() && !strstr(folder.c_str(), "://")) folder = String::Format("user://%s", folder.c_str());
    while (folder.Length() > 0 && folder.c_str()[folder.Length() - 1] == '/') folder = folder.Substring(0, folder.Length() - 1);
    every_seconds = seconds > 0.0f ? seconds : kDefaultEverySeconds;
    since_last = 0.0f;
    pending_tag = String();
    picture_count = 0;
    thumbnails.clear();
    periodic.clear();
    folder_made = false;
}

void RunPictures::MakeFolder() {
    if (folder_made || !dr || !dr->fs || !dr->fs->DR_FileSystem_CreateDirectory) return;
    folder_made = true;
    dr->fs->DR_FileSystem_CreateDirectory(folder.c_str());
}

void RunPictures::AdvanceGameTime(float dt) {
    if (!IsOn() || dt <= 0.0f) return;
    since_last += dt;
    if (since_last < every_seconds) return;
    since_last -= every_seconds * static_cast<float>(static_cast<int>(since_last / every_seconds));
    if (pending_tag.IsEmpty()) pending_tag = "play";
}

void RunPictures::Request(const char* tag) {
    if (!IsOn() || !tag || !tag[0]) return;
    // A named moment wins over the clock's picture of the same frame.
    if (pending_tag.IsEmpty() || strcmp(pending_tag.c_str(), "play") == 0) pending_tag = tag;
}

bool RunPictures::Capture(std::vector<uint8_t>* rgba, int* width, int* height) {
    dr_graphics_api_t* graphics = dr ? dr->graphics : nullptr;
    if (!graphics || !graphics->DR_Graphics_CreateBitmap || !graphics->DR_Graphics_PushRenderTargetWithDepth ||
        !graphics->DR_Graphics_PopRenderTargets || !graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels) {
        return false;
    }
    ScreenManager& screens = ScreenManager::Instance();
    const int w = screens.virtual_width, h = screens.virtual_height;
    if (w < kThumbnailFactor || h < kThumbnailFactor) return false;
    const String color_name = String::Format("RUN_PICTURE_%dx%d", w, h);
    const String depth_name = String::Format("RUN_PICTURE_DEPTH_%dx%d", w, h);
    const dr_bitmap_params_t color_params = RenderTargetParams(kColorFormat, w, h);
    const dr_bitmap_params_t depth_params = RenderTargetParams(kDepthFormat, w, h);
    dr_bitmap_t* color = graphics->DR_Graphics_CreateBitmap(color_name.c_str(), &color_params);
    dr_bitmap_t* depth = graphics->DR_Graphics_CreateBitmap(depth_name.c_str(), &depth_params);
    if (!color || !depth) return false;
    // The frame just shown is drawn once more, unchanged, into the target: nothing advances.
    const bool saved_centring = screens.centring;
    const float saved_offset[2] = {screens.offset_x, screens.offset_y};
    graphics->DR_Graphics_PushRenderTargetWithDepth(color, depth);
    screens.centring = false;
    screens.offset_x = screens.offset_y = 0.0f;
    screens.rendering_screenshot = true;
    screens.Draw(0.0f);
    screens.rendering_screenshot = false;
    graphics->DR_Graphics_PopRenderTargets();
    screens.centring = saved_centring;
    screens.offset_x = saved_offset[0];
    screens.offset_y = saved_offset[1];
    graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels(color);
    if (!color->pixels || color->pixel_width != w || color->pixel_height != h) return false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(color->pixels);
    rgba->assign(bytes, bytes + static_cast<size_t>(w) * h * 4);
    // The target's alpha is whatever the screens left there; the picture is opaque.
    for (size_t i = 3; i < rgba->size(); i += 4) (*rgba)[i] = 255;
    *width = w;
    *height = h;
    return true;
}

void RunPictures::AfterFrameDrawn() {
    if (!IsOn() || pending_tag.IsEmpty()) return;
    const String tag = FileTag(pending_tag.c_str());
    const bool by_clock = strcmp(pending_tag.c_str(), "play") == 0;
    pending_tag = String();
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!Capture(&rgba, &width, &height)) {
        Log(1, "the frame could not be read back for", tag.c_str());
        return;
    }
    picture_count++;
    MakeFolder();
    const String path = String::Format("%s/picture-%04d-%s.png", folder.c_str(), picture_count, tag.c_str());
    if (!SavePng(path, &rgba, width, height)) Log(1, "could not write", path.c_str());
    thumbnails.push_back(ShrinkPicture(rgba.data(), width, height, kThumbnailFactor));
    periodic.push_back(by_clock);
    // Past the limit, the oldest periodic picture after the first is left out of the sheet;
    // the named moments all stay.
    if (static_cast<int>(thumbnails.size()) > kSheetLimit) {
        for (size_t i = 1; i < thumbnails.size(); i++) {
            if (!periodic[i]) continue;
            thumbnails.erase(thumbnails.begin() + static_cast<long>(i));
            periodic.erase(periodic.begin() + static_cast<long>(i));
            break;
        }
    }
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Run picture %d: %s", picture_count, path.c_str());
    // A quest's end brings the sheet up to date, so it can be looked at while the run goes on.
    if (strcmp(tag.c_str(), kQuestEndTag) == 0) WriteContactSheet();
}

bool RunPictures::WriteContactSheet() {
    if (!IsOn()) return false;
    int width = 0, height = 0;
    std::vector<uint8_t> sheet = ComposeContactSheet(thumbnails, kSheetColumns, 4, &width, &height);
    const String path = String::Format("%s/%s", folder.c_str(), kSheetName);
    if (sheet.empty()) {
        Log(1, "no pictures for the contact sheet", path.c_str());
        return false;
    }
    MakeFolder();
    if (!SavePng(path, &sheet, width, height)) {
        Log(1, "could not write the contact sheet", path.c_str());
        return false;
    }
    if (dr && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Run pictures: contact sheet of %d pictures written to %s", static_cast<int>(thumbnails.size()),
                          path.c_str());
    }
    return true;
}
