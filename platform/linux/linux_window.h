// The SDL window and its OpenGL ES context: a window on a display, or SDL's offscreen
// driver when headless; the engine's window functions and screen facts come from here.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/linux/screen_facts.h"

struct SDL_Window;

// The one window of the process. Main thread only.
struct dr_linux_window_t {
    SDL_Window* window;
    void* context;       // the SDL OpenGL ES context
    bool headless;
    bool video_started;  // SDL's video subsystem is up
    bool engine_window;  // the engine has taken the window (DRI_PlatformCreateWindow)
    int gl_major;        // the context's version
    int gl_minor;
};

extern dr_linux_window_t DRI_LinuxWindow;

// Default window size when none is asked for.
enum { DRI_LINUX_DEFAULT_WIDTH = 1280, DRI_LINUX_DEFAULT_HEIGHT = 720 };

// Starts SDL's video (the offscreen driver when headless), opens the window (hidden when
// headless) with an OpenGL ES 3 context, or ES 2 when 3 is refused, RGB 8 bits and a 16-bit
// depth buffer, and makes it current. False, with the reason on stderr, when any step fails;
// what was made is closed again.
bool DRI_OpenLinuxWindow(bool headless, int width, int height, const char* title);
// Closes the context and window and stops SDL.
void DRI_CloseLinuxWindow();

bool DRI_MakeLinuxWindowCurrent();
// A headless window draws into an offscreen surface made at the window's first size, which
// resizing the window leaves as it was: the frames of a larger window would be drawn and read
// back cut to it. This makes a new hidden window of the size take the same context (its
// textures and buffers stay), closes the old one and posts the size change, as any resize
// does. False, with the old window kept, when the new one cannot be made current.
bool DRI_TakeLinuxHeadlessWindowOfSize(int width, int height);
// Whether framebuffer 0 is complete; logs the failure at level 2 when it is not.
bool DRI_LinuxFramebufferComplete();
void DRI_PresentLinuxWindow();
// The window's framebuffer size in pixels; 0 x 0 without a window.
void DRI_GetLinuxDrawableSize(int* width, int* height);
// The display's refresh period in seconds; 0 when unknown.
double DRI_GetLinuxRefreshPeriod();

// Whether the window system reports a touch screen (a device touched where it shows); false
// before the video system has started.
bool DRI_LinuxTouchScreenAttached();

// What SDL reports about the window and its display.
void DRI_GetLinuxScreenFacts(dr_screen_facts_t* facts);

// Reads the current framebuffer (RGBA, bottom row first) at its drawable size. False, with
// the reason on stderr, when there is no window or GL reports an error.
bool DRI_ReadLinuxFramebuffer(int* width, int* height, std::vector<uint8_t>* rgba);
