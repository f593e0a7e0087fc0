// The supported resolution text, the common modes and the list built from a display.
#include "engine/startup/resolutions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/startup/program_config.h"

ContextImplementation* DRI_RenderingContext = nullptr;

const dr_resolution_t DRI_CommonModes[DRI_COMMON_MODE_COUNT] = {
    {640, 480},   {800, 600},   {960, 600},   {1024, 576},  {1024, 600},  {1024, 768},  {1152, 864},
    {1280, 720},  {1280, 768},  {1280, 800},  {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},
    {1400, 1050}, {1440, 900},  {1600, 900},  {1600, 1024}, {1600, 1200}, {1680, 1050}, {1768, 992},
    {1856, 1392}, {1920, 1080}, {1920, 1200}, {1920, 1440}, {2560, 1440},
};

namespace {

int supported_display_index = 0;
Array<dr_resolution_t> display_modes;

bool SameSize(const dr_resolution_t& a, const dr_resolution_t& b) {
    return a.width == b.width && a.height == b.height;
}

bool Contains(const Array<dr_resolution_t>& list, const dr_resolution_t& mode) {
    for (const dr_resolution_t& item : list) {
        if (SameSize(item, mode)) return true;
    }
    return false;
}

}  // namespace

const char* DRI_GetSupportedResolutionText() { return DRI_ProgramConfig.supported_resolutions; }

void DRI_SetSupportedResolutionText(const char* text) {
    char* copy = text ? strdup(text) : nullptr;
    if (text && !copy) {
        DR_Log(2, "Out of memory for the supported resolutions.");
        return;
    }
    free(DRI_ProgramConfig.supported_resolutions);
    DRI_ProgramConfig.supported_resolutions = copy;
}

void DRI_FreeSupportedResolutionText() {
    DRI_SetSupportedResolutionText(nullptr);
    supported_display_index = 0;
}

int DRI_GetSupportedResolutionDisplayIndex() { return supported_display_index; }

void DRI_RefreshDisplayModes(int display_index) {
    display_modes.Clear();
    ContextImplementation* context = DRI_RenderingContext;
    if (context && context->lists_resolutions) context->GetSupportedResolutions(display_index, &display_modes);
}

void DRI_BuildSupportedResolutionList(int display_index) {
    DRI_RefreshDisplayModes(display_index);

    Array<dr_resolution_t> list;
    for (const dr_resolution_t& mode : display_modes) list.Add(mode);
    for (const dr_resolution_t& mode : DRI_CommonModes) {
        if (!Contains(list, mode)) list.Add(mode);
    }
    DRI_SortResolutions(&list, true);
    const String text = DRI_FormatResolutionList(list);
    DRI_SetSupportedResolutionText(text.c_str());
    supported_display_index = display_index;
}

const Array<dr_resolution_t>& DRI_GetDisplayModes() { return display_modes; }

void DRI_SortResolutions(Array<dr_resolution_t>* list, bool descending) {
    std::sort(list->begin(), list->end(), [descending](const dr_resolution_t& a, const dr_resolution_t& b) {
        if (a.width != b.width) return descending ? a.width > b.width : a.width < b.width;
        return descending ? a.height > b.height : a.height < b.height;
    });
}

String DRI_FormatResolutionList(const Array<dr_resolution_t>& list) {
    String text;
    for (int i = 0; i < list.Count(); i++) {
        text.AppendFormat("%s%ix%i", i == 0 ? "" : ",", list[i].width, list[i].height);
    }
    return text;
}
