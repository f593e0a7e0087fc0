// The colour picker's kept request.
#include "framework/screens/screen_color_picker.h"

namespace {

ScreenColorPickerRequest g_color_picker;

}  // namespace

void ScreenColorPicker::Show(const char* title, Screen* screen, const char* reply_key, const float* initial_color,
                             float* edited_color) {
    (void)screen;
    g_color_picker.shown = true;
    g_color_picker.title.Assign(title ? title : "");
    g_color_picker.reply_key.Assign(reply_key ? reply_key : "");
    for (int i = 0; i < 4; i++) g_color_picker.initial_color[i] = initial_color ? initial_color[i] : 1.0f;
    g_color_picker.edited_color = edited_color;
}

const ScreenColorPickerRequest& ScreenColorPicker::GetRequest() { return g_color_picker; }

void ScreenColorPicker::Close() {
    g_color_picker.shown = false;
    g_color_picker.edited_color = nullptr;
}
