// The display modes of a display and the desktop size, as the window system lists them, or as a
// test put in their place; the GL context's mode list and desktop size come from here.
#include "platform/linux/display_modes.h"

#include <SDL.h>

#include "platform/linux/linux_window.h"

namespace {

// The list a test put in place of the window system's. Main thread only.
struct InjectedModes {
    bool active = false;
    Array<dr_resolution_t> modes;
    int desktop_width = 0;
    int desktop_height = 0;
};

InjectedModes& Injected() {
    static InjectedModes* injected = new InjectedModes();  // lives as long as the process
    return *injected;
}

bool Listed(const Array<dr_resolution_t>& modes, int width, int height) {
    for (int i = 0; i < modes.Count(); i++) {
        if (modes[i].width == width && modes[i].height == height) return true;
    }
    return false;
}

void AddDistinct(Array<dr_resolution_t>* modes, int width, int height) {
    if (width <= 0 || height <= 0 || Listed(*modes, width, height)) return;
    dr_resolution_t mode;
    mode.width = width;
    mode.height = height;
    modes->Add(mode);
}

}  // namespace

void DRI_LinuxListDisplayModes(int display, Array<dr_resolution_t>* modes) {
    if (!modes) return;
    const InjectedModes& injected = Injected();
    if (injected.active) {
        for (int i = 0; i < injected.modes.Count(); i++) {
            AddDistinct(modes, injected.modes[i].width, injected.modes[i].height);
        }
        return;
    }
    if (!DRI_LinuxWindow.video_started || display < 0 || display >= SDL_GetNumVideoDisplays()) return;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0) AddDistinct(modes, mode.w, mode.h);
    }
}

bool DRI_LinuxDesktopSize(int display, int* width, int* height) {
    const InjectedModes& injected = Injected();
    if (injected.active) {
        *width = injected.desktop_width;
        *height = injected.desktop_height;
        return true;
    }
    SDL_DisplayMode mode;
    if (!DRI_LinuxWindow.video_started || display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) return false;
    *width = mode.w;
    *height = mode.h;
    return true;
}

void DRI_LinuxSetDisplayModes(const dr_resolution_t* modes, int count, int desktop_width, int desktop_height) {
    InjectedModes& injected = Injected();
    injected.active = true;
    injected.modes.Clear();
    for (int i = 0; modes && i < count; i++) injected.modes.Add(modes[i]);
    injected.desktop_width = desktop_width;
    injected.desktop_height = desktop_height;
}

void DRI_LinuxClearDisplayModes() {
    InjectedModes& injected = Injected();
    injected.active = false;
    injected.modes.Clear();
    injected.desktop_width = 0;
    injected.desktop_height = 0;
}
