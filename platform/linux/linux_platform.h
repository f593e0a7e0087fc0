// The Linux platform functions that need no window or graphics: device facts,
// directories, language, randomness and the message box (see platform.h).
#pragma once

#include "platform/linux/linux_options.h"
#include "platform/platform.h"

// Whether a touch screen is attached; set by the window layer once video has started (programs
// without a window have none).
extern bool (*DRI_LinuxTouchScreenProbe)();

// Copies a device text: whole when it has at most size - 1 bytes, otherwise
// its first size - 2 bytes; always terminated. Answers the length written
// (0 without a buffer or with size < 1).
int DRI_CopyDeviceText(char* buffer, int size, const char* text);

// Copies a path whole or not at all: a path longer than size - 1 bytes is
// refused, leaving the empty text. Answers the length written, 0 when refused.
int DRI_CopyPathText(char* buffer, int size, const char* path);
