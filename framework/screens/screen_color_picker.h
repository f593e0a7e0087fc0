// The colour picker's entry point: edits a colour (red, green, blue, alpha) in place and tells
// the screen below it under a reply key. For now only the request is kept; tests answer for the
// user with the reply message.
#pragma once

#include "engine/core/string.h"

class Screen;

// What the colour picker was asked to show.
struct ScreenColorPickerRequest {
    bool shown = false;
    String title;
    String reply_key;
    float initial_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float* edited_color = nullptr;  // the caller's four floats, or null
};

// stand-in(editor_tools): the colour picker screen does not exist yet; it keeps one request
// until it is closed.
class ScreenColorPicker {
public:
    // The screen argument is not used: the reply goes to the screen below the picker.
    static void Show(const char* title, Screen* screen, const char* reply_key, const float* initial_color,
                     float* edited_color);
    static const ScreenColorPickerRequest& GetRequest();
    static void Close();
};
