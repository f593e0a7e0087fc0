// The display modes of a display and the desktop size, as the window system lists them, or as a
// test put in their place; the GL context's mode list and desktop size come from here.
#pragma once

#include "engine/core/array.h"
#include "platform/platform.h"

// Appends each distinct size the display lists (refresh rates and pixel formats folded), in the
// window system's order; nothing for an unknown display or before the video subsystem runs.
void DRI_LinuxListDisplayModes(int display, Array<dr_resolution_t>* modes);
// The desktop size of the display; false when it is not known.
bool DRI_LinuxDesktopSize(int display, int* width, int* height);

// Tests: every display lists these count modes and has this desktop size until the list is
// cleared. The modes are copied; a negative count or null modes is taken as none.
void DRI_LinuxSetDisplayModes(const dr_resolution_t* modes, int count, int desktop_width, int desktop_height);
void DRI_LinuxClearDisplayModes();
