// The supported resolution text: the screen sizes the program may run at, as the
// configuration gave them or built from a display's modes.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "platform/platform.h"

// The rendering context of the renderer implementation: it lists and tests a display's
// modes, reports desktop sizes and switches modes. Null while the platform has attached
// none; the engine then uses the platform's own size test and no mode list.
extern ContextImplementation* DRI_RenderingContext;

// The 26 common modes added to a list built from a display, in the order they are added.
enum { DRI_COMMON_MODE_COUNT = 26 };
extern const dr_resolution_t DRI_CommonModes[DRI_COMMON_MODE_COUNT];

// The supported resolution text (kept in DRI_ProgramConfig.supported_resolutions): "WxH"
// items joined by commas, no spaces (1920x1080,1280x720). A text beginning with "*" asks for
// the list to be built from the display. Null until the configuration sets it. Main thread only.
const char* DRI_GetSupportedResolutionText();
// Replaces the text with a copy of text; null leaves no text.
void DRI_SetSupportedResolutionText(const char* text);
// Frees the text (shutdown); the display index goes back to 0.
void DRI_FreeSupportedResolutionText();
// The display the text was last built for; 0 until it is built.
int DRI_GetSupportedResolutionDisplayIndex();

// Builds the text from the display: the context's modes for it (when the context lists
// modes), each common mode not already there, sorted larger first. Records the display.
void DRI_BuildSupportedResolutionList(int display_index);

// Empties the renderer implementation's display modes and lets the context fill them for
// the display (only a context that lists modes fills any).
void DRI_RefreshDisplayModes(int display_index);
// The display modes as the context last filled them.
const Array<dr_resolution_t>& DRI_GetDisplayModes();

// Sorts by width, then height: smaller first, or larger first when descending.
void DRI_SortResolutions(Array<dr_resolution_t>* list, bool descending);
// "WxH" items joined by commas.
String DRI_FormatResolutionList(const Array<dr_resolution_t>& list);
