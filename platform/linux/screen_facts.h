// Screen facts of the Linux shell: what the window system says about the window and the
// display, and the display information and size test the engine asks for.
#pragma once

#include "platform/platform.h"

// What the window system reports; a part it cannot report is marked absent.
struct dr_screen_facts_t {
    bool has_window;
    int drawable_width;   // the window's framebuffer in pixels
    int drawable_height;
    int window_width;     // the window in screen units (differs on high-density displays)
    int window_height;
    bool has_desktop_mode;
    int desktop_width;    // the display's desktop mode
    int desktop_height;
    bool has_current_mode;
    int current_width;    // the display's current mode
    int current_height;
    bool tablet;
};

// Sizes used when the window system reports nothing.
enum {
    DRI_FALLBACK_TABLET_WIDTH = 768,
    DRI_FALLBACK_TABLET_HEIGHT = 1024,
    DRI_FALLBACK_WIDTH = 320,
    DRI_FALLBACK_HEIGHT = 480,
};

// The screen-buffer size: the window's framebuffer, else the desktop mode, else 768 x 1024
// on a tablet and 320 x 480 otherwise. The display-rotation flag is set; orientation and
// desktop size are left to the engine.
void DRI_FillDisplayInfo(const dr_screen_facts_t* facts, dr_display_info_t* info);

// The desktop size: the desktop mode, else the screen-buffer size of DRI_FillDisplayInfo.
void DRI_ScreenDesktopSize(const dr_screen_facts_t* facts, int* width, int* height);

// A size the screen can show, in either order: the window's framebuffer or its size in
// screen units, the display's current or desktop mode, 768 x 1024 on a tablet, or 320 x 480.
bool DRI_ScreenSizeSupported(const dr_screen_facts_t* facts, int width, int height);

// Framebuffer pixels per window unit across the window; 1 without a window or a size.
float DRI_ScreenScale(const dr_screen_facts_t* facts);
