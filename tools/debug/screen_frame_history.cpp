#include "tools/debug/screen_frame_history.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_slider.h"

namespace {

dr_graphics_api_t* Graphics() { return dr ? dr->graphics : nullptr; }

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool ConsoleOpen() { return DRI_Program && DRI_Program->parameters.console; }

const float kTransitionSpeed = 4.0f;
// The screen manager's colour target format, used for the frames too.
const int32_t kColorTargetFormat = 8;

// Frames made over the whole run, for their names.
int g_frames_made = 0;

void ClearTarget(dr_bitmap_t* target, float r, float g, float b) {
    dr_graphics_api_t* graphics = Graphics();
    graphics->DR_Graphics_PushRenderTarget(target);
    graphics->DR_Graphics_ClearRGB(r, g, b);
    graphics->DR_Graphics_PopRenderTargets();
}

bool EndsWith(const char* text, const char* end) {
    const size_t n = strlen(text), m = strlen(end);
    return n >= m && strcmp(text + n - m, end) == 0;
}

}  // namespace

ScreenFrameHistory::ScreenFrameHistory() { SetName(kName); }

int ScreenFrameHistory::FrameCount() {
    const float seconds = kHistorySeconds, interval = kCaptureInterval;
    return static_cast<int>(seconds / interval);
}

int ScreenFrameHistory::FrameIndexForSlider(float value, int count) {
    if (count <= 0) return 0;
    int index = static_cast<int>(value * static_cast<float>(count));
    if (index < 0) index = 0;
    if (index > count - 1) index = count - 1;
    return index;
}

String ScreenFrameHistory::SavePath(const char* chosen) {
    String path(chosen ? chosen : "");
    if (path.IsEmpty()) return String(".png");
    if (strlen(path.c_str()) < 4 || !(EndsWith(path.c_str(), ".jpg") || EndsWith(path.c_str(), ".png"))) {
        path.AppendFormat("%s", ".png");
    }
    return path;
}

bool ScreenFrameHistory::OnLoad() {
    CobaltfernFramework::Instance().DisableScreenOutsideDevelopment(this);
    if (disabled) return true;
    LoadUI("editor/ui");
    selector_navigation_off = true;
    enter_speed = kTransitionSpeed;
    leave_speed = kTransitionSpeed;
    return true;
}

void ScreenFrameHistory::OnEnter() {
    const int per_second = static_cast<int>(lroundf(1.0f / kCaptureInterval));
    if (UIComp* help = GetComp("HelpText")) {
        Screens().SetCompText(help,
                              "Capturing gameplay at %dfps for the last %g seconds. Select the frame you want to save "
                              "as screenshot.",
                              per_second, static_cast<double>(kHistorySeconds));
    }
}

void ScreenFrameHistory::OnDraw() {
    DrawComponents();
    if (dr_graphics_api_t* g = Graphics()) {
        const float one = 1.0f;
        g->DR_Graphics_SetAlpha(&one);
        g->DR_Graphics_SetColor(&one, &one, &one);
        g->DR_Graphics_SetBlend(1);
    }
}

void ScreenFrameHistory::OnDrawComp(UIComp* comp) {
    if (!comp || !comp->name.text) return;
    if (strcmp(comp->name.text, "PreviewFrame") == 0) DrawFrames(comp, false);
    else if (strcmp(comp->name.text, "Preview") == 0) DrawFrames(comp, true);
}

int ScreenFrameHistory::SelectedIndex() const {
    const UICompSlider* slider = GetComp<UICompSlider>("FrameSlider");
    return FrameIndexForSlider(slider ? slider->value : 0.0f, frames.Count());
}

void ScreenFrameHistory::DrawFrames(UIComp* comp, bool strip) {
    dr_graphics_api_t* g = Graphics();
    if (!g || frames.Count() == 0 || !frames[0] || frames[0]->width <= 0) return;
    comp->PushTransform();
    const float one = 1.0f, zero = 0.0f;
    const int align = 0;
    g->DR_Graphics_SetTextTransform(&one, &one, &zero);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetColor(&one, &one, &one);
    g->DR_Graphics_SetBlend(1);
    const float alpha = comp->GetFinalAlpha();
    g->DR_Graphics_SetAlpha(&alpha);
    const float w = static_cast<float>(frames[0]->width), h = static_cast<float>(frames[0]->height);
    const float odd_x = (frames[0]->width % 2) ? 0.5f : 0.0f, odd_y = (frames[0]->height % 2) ? 0.5f : 0.0f;
    if (!strip) {
        dr_bitmap_t* frame = frames[SelectedIndex()];
        const float s = comp->width_before_scaling / w;
        const float x = w * s / 2.0f + odd_x, y = h * s / 2.0f + odd_y;
        g->DR_Graphics_DrawBitmapRS(frame, &x, &y, &zero, &s);
        comp->SetSize(comp->width_before_scaling, s * h);
    } else {
        const float s = 128.0f / w;
        for (int k = 0; k < frames.Count(); k++) {
            const float x = (s * w + 10.0f) * static_cast<float>(k) + s * w / 2.0f + odd_x, y = s * h / 2.0f + odd_y;
            g->DR_Graphics_DrawBitmapRS(frames[k], &x, &y, &zero, &s);
        }
        comp->SetSize((s * w + 10.0f) * static_cast<float>(frames.Count()), s * h + 10.0f);
    }
    comp->PopTransform();
}

void ScreenFrameHistory::OnBackAction() { Screens().PopScreen(this); }

bool ScreenFrameHistory::OnClick(UIComp* comp) {
    if (!comp || !comp->name.text) return false;
    const char* name = comp->name.text;
    if (strcmp(name, "Cancel") == 0 || strcmp(name, "fader") == 0) {
        Screens().PopScreen(this);
        return true;
    }
    if (strcmp(name, "SaveToFile") == 0) {
        SaveSelectedFrame();
        return true;
    }
    return false;
}

bool ScreenFrameHistory::OnEvent(const dr_event_t* event) {
    (void)event;
    return true;
}

void ScreenFrameHistory::OnScreenMessage(const char* key, const char* value) {
    (void)value;
    if (key && strcmp(key, "CopyFrame") == 0) OnCopyFrame();
}

void ScreenFrameHistory::OnCopyFrame() {
    ScreenManager& screens = Screens();
    if (ConsoleOpen() || screens.IsNamedScreenInStack(kName) || screens.IsNamedScreenInStack("StageEditor")) return;
    if (!screens.IsIntervalElapsed(kCaptureInterval)) return;
    screens.force_render_target = true;
    dr_graphics_api_t* g = Graphics();
    if (!g || !screens.render_target_color) return;
    EnsureFrames();
    if (frames.Count() == 0) return;
    dr_bitmap_t* oldest = frames[0];
    frames.RemoveAt(0);
    frames.Add(oldest);
    if (!oldest) return;
    g->DR_Graphics_PushRenderTarget(oldest);
    const float zero = 0.0f;
    g->DR_Graphics_DrawBitmap(screens.render_target_color, &zero, &zero);
    g->DR_Graphics_PopRenderTargets();
}

void ScreenFrameHistory::EnsureFrames() {
    dr_graphics_api_t* g = Graphics();
    if (!g) return;
    ScreenManager& screens = Screens();
    const int width = screens.virtual_width, height = screens.virtual_height;
    const int format = screens.render_target_color ? screens.render_target_color->format : kColorTargetFormat;
    while (frames.Count() < FrameCount()) {
        char name[64];
        snprintf(name, sizeof(name), "frame_history_%d", g_frames_made++);
        const dr_bitmap_params_t params = RenderTargetParams(format, width, height);
        dr_bitmap_t* frame = g->DR_Graphics_CreateBitmap(name, &params);
        if (!frame) return;  // no more render targets: the history stays shorter
        ClearTarget(frame, 0.3f, 0.1f, 0.0f);
        frames.Add(frame);
    }
    for (int i = 0; i < frames.Count(); i++) {
        dr_bitmap_t* frame = frames[i];
        if (frame->width == width && frame->height == height) continue;
        g->DR_Graphics_ResizeBitmap(frame, width, height);
        ClearTarget(frame, 0.1f, 0.1f, 0.4f);
    }
}

void ScreenFrameHistory::SaveSelectedFrame() {
    dr_graphics_api_t* g = Graphics();
    if (!g || frames.Count() == 0) return;
    dr_bitmap_t* frame = frames[SelectedIndex()];
    if (!dr->fs || !dr->fs->DR_FileSystem_ShowNativeFileSelectDialog) return;
    const char* chosen = dr->fs->DR_FileSystem_ShowNativeFileSelectDialog("res://", nullptr, 1);
    if (!chosen) return;
    const String path = SavePath(chosen);
    bool saved = false;
    if (g->DR_Graphics_CopyBitmapRenderTargetDataToPixels) {
        g->DR_Graphics_CopyBitmapRenderTargetDataToPixels(frame);
        saved = frame->pixels && g->DR_Graphics_SaveBitmap(frame, path.c_str(), 100);
    }
    String text;
    if (saved) {
        text.AssignFormat("Saved frame to file '%s'", path.c_str());
        ScreenEditorPopup::Show("Save OK", text.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    } else {
        text.AssignFormat("Unable to save frame to file '%s'", path.c_str());
        ScreenEditorPopup::Show("Save Failed", text.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}
