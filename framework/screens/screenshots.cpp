// Screenshots and screens rendered into bitmaps: the screen stack drawn off-screen at any size
// and saved to a numbered image in the user folder, or a list of screens drawn into a caller's
// render target; both put the virtual screen and the visible stack back afterwards. Also the
// developer key handler's screenshot key and its hand-over of script lines.
#include <stdint.h>
#include <stdlib.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/core/service_messages.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/services/script_service.h"

namespace {

const int kEventTextCommand = 7, kEventKeyDown = 8;
const int kKeyAlt = 18, kKeyS = 83, kKeyScreenshot = 124;

// Render-target texture formats: 8-bit colour and depth.
const int kColorFormat = 8, kDepthFormat = 3;
// Screenshot files are numbered 001 to 256; the first free number is taken.
const int kScreenshotNumbers = 256;

const char kDeveloperDatabase[] = "res://developer.xml";
const char kScreenshotSizesHelp[] =
    "Screenshot sizes can be defined in developer.xml array as follows:\n\n<array id=\"SCREENSHOTS\">\n"
    " <node width=\"1024\" height=\"768\" />\n <node width=\"960\" height=\"640\" />\n</array>";

bool KeyDown(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

bool HasTargetServices() {
    const dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    return g && g->DR_Graphics_CreateBitmap && g->DR_Graphics_PushRenderTargetWithDepth &&
           g->DR_Graphics_PushRenderTarget && g->DR_Graphics_PopRenderTargets;
}

// A 2D render target of that name, made on first use and found by name later.
dr_bitmap_t* CreateRenderTarget(const String& name, int format, int width, int height) {
    const dr_bitmap_params_t params = {format, 1, 1, width, height, 1, 1};
    return dr->graphics->DR_Graphics_CreateBitmap(name.c_str(), &params);
}

int AttributeAsInt(const DMNode* node, const char* key) {
    const char* value = node->GetValue(key);
    return value ? atoi(value) : 0;
}

bool Contains(const Array<Screen*>& screens, const Screen* screen) {
    for (int i = 0; i < screens.Count(); i++) {
        if (screens[i] == screen) return true;
    }
    return false;
}

// One screenshot per size listed in the developer database, with the developer-only
// components of every stacked screen hidden meanwhile.
void TakeScreenshotSeries(ScreenManager& manager) {
    Array<Screen*> screens = manager.screen_stack;
    for (int i = 0; i < manager.overlay_stack.Count(); i++) screens.Add(manager.overlay_stack[i]);
    for (int i = 0; i < screens.Count(); i++) screens[i]->SetDeveloperCompsHidden(true);

    const DMArray* sizes = DataManager::GetProgramInstance().GetArray(kDeveloperDatabase, "SCREENSHOTS");
    if (!sizes) {
        SERVICE_POPUP(0, "%s", kScreenshotSizesHelp);
    } else {
        for (int i = 0; i < sizes->GetNodeCount(); i++) {
            const DMNode* node = sizes->GetNodeAt(i);
            if (node) manager.SaveScreenshot(AttributeAsInt(node, "width"), AttributeAsInt(node, "height"));
        }
    }

    for (int i = 0; i < screens.Count(); i++) screens[i]->SetDeveloperCompsHidden(false);
}

}  // namespace

void ScreenManager::SaveScreenshot(int width, int height) {
    SERVICE_DEBUG("Saving screenshot %dx%d.", width, height);
    if (width < 1 || height < 1) {
        SERVICE_DEBUG("Invalid size %dx%d.", width, height);
        return;
    }
    if (!HasTargetServices()) return;
    dr_graphics_api_t* graphics = dr->graphics;
    dr_bitmap_t* color =
        CreateRenderTarget(String::Format("SCREENSHOT_%dx%d", width, height), kColorFormat, width, height);
    dr_bitmap_t* depth =
        CreateRenderTarget(String::Format("SCREENSHOT_DEPTH_%dx%d", width, height), kDepthFormat, width, height);
    if (!color || !depth) return;

    // The stack is laid out and drawn at the screenshot's size with its corner at the target's.
    const int saved_width = virtual_width, saved_height = virtual_height;
    const bool saved_centring = centring;
    graphics->DR_Graphics_PushRenderTargetWithDepth(color, depth);
    centring = false;
    rendering_screenshot = true;
    SetVirtualScreenSize(width, height);
    UpdateScreens(0.0f);
    Draw(0.0f);
    rendering_screenshot = false;
    graphics->DR_Graphics_PopRenderTargets();
    centring = saved_centring;
    SetVirtualScreenSize(saved_width, saved_height);
    // This frame took long; the next must not advance the game by it.
    SkipNextTimeStep();

    if (graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels) {
        graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels(color);
    }
    const bool png = ProgramInfo::ProductFeatureExists("GRAB_SPLASH");
    for (int number = 1; number <= kScreenshotNumbers; number++) {
        const String path =
            String::Format("user://screenshot-%.3d-%dx%d.%s", number, width, height, png ? "png" : "jpg");
        if (dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path.c_str())) continue;
        if (png && color->pixels) {
            // The target's alpha is whatever the screens left there; the picture is opaque.
            uint8_t* bytes = reinterpret_cast<uint8_t*>(color->pixels);
            const size_t pixel_count =
                static_cast<size_t>(color->pixel_width) * static_cast<size_t>(color->pixel_height);
            for (size_t i = 0; i < pixel_count; i++) bytes[4 * i + 3] = 255;
        }
        if (graphics->DR_Graphics_SaveBitmap) graphics->DR_Graphics_SaveBitmap(color, path.c_str(), 100);
        return;
    }
}

void ScreenManager::RenderScreensToBitmap(const Array<Screen*>& screens, dr_bitmap_t* target) {
    if (!target || screens.Count() == 0 || !HasTargetServices()) return;
    // A copy: the caller may hand over one of the manager's own stacks.
    const Array<Screen*> listed = screens;
    SERVICE_DEBUG("RenderScreensToBitmap %d screens %dx%d.", listed.Count(), target->width, target->height);

    const int saved_width = virtual_width, saved_height = virtual_height;
    rendering_screens_to_bitmap = true;
    SetVirtualScreenSize(target->width, target->height);
    offset_x = 0.0f;
    offset_y = 0.0f;

    // The visible stack steps aside (storage and all) for the listed screens alone; the
    // designer's modes and the program's developer flag are off meanwhile, so the designer's
    // frames and overlay stay out of the picture.
    Array<Screen*> saved_stack;
    saved_stack.Swap(screen_stack);
    const bool saved_edit_mode = edit_mode, saved_resize_mode = resize_mode;
    const uint8_t saved_developer = DRI_Program ? DRI_Program->parameters.developer_mode : 0;
    edit_mode = false;
    resize_mode = false;
    if (DRI_Program) DRI_Program->parameters.developer_mode = 0;

    // Only screens this call pushed are popped again: a screen PushScreen refused (disabled)
    // stays where it was, which may be the overlay stack; a screen listed twice is pushed once.
    Array<Screen*> pushed;
    for (int i = 0; i < listed.Count(); i++) {
        Screen* screen = listed[i];
        if (!screen || IsScreenInStack(screen)) continue;
        PushScreen(screen);
        if (!IsScreenInStack(screen)) continue;
        screen->transition_phase = 1.0f;
        pushed.Add(screen);
    }

    RefreshAllComponents();
    dr->graphics->DR_Graphics_PushRenderTarget(target);
    clear_all_once = true;
    // A step long enough to finish every fade and animation.
    UpdateScreens(100.0f);
    RefreshAllComponents();
    const bool saved_force_render_target = force_render_target;
    force_render_target = true;
    Draw(0.0f);
    force_render_target = saved_force_render_target;
    dr->graphics->DR_Graphics_PopRenderTargets();

    for (int i = 0; i < pushed.Count(); i++) {
        if (!Contains(saved_stack, pushed[i])) PopScreen(pushed[i], false);
    }
    SetVirtualScreenSize(saved_width, saved_height);
    rendering_screens_to_bitmap = false;
    SkipNextTimeStep();

    screen_stack.Swap(saved_stack);
    edit_mode = saved_edit_mode;
    resize_mode = saved_resize_mode;
    if (DRI_Program) DRI_Program->parameters.developer_mode = saved_developer;
    clear_all_once = true;
}

void ScreenManager::HandleDeveloperKeys(dr_event_t* event) {
    if (!event) return;
    if (event->type == kEventKeyDown && !edit_mode) {
        const int32_t key = event->key.key;
        if ((key == kKeyS && KeyDown(kKeyAlt)) || key == kKeyScreenshot) TakeScreenshotSeries(*this);
    }
    // The designer's switches and size presets, then in edit mode its own handler.
    HandleDesignerSwitchKeys(event);
    if (edit_mode) {
        HandleEditModeEvent(event);
        return;
    }
    if (event->type == kEventTextCommand && event->console_command.command) {
        ScriptService& scripts = GetScriptService();
        scripts.ExecString(scripts.GetMainVM(), event->console_command.command);
    }
}
