// Display information and the size test from the window system's screen facts.
#include "platform/linux/screen_facts.h"

#include <string.h>

namespace {

bool SameEitherWay(int width, int height, int a, int b) {
    return (width == a && height == b) || (width == b && height == a);
}

}  // namespace

void DRI_FillDisplayInfo(const dr_screen_facts_t* facts, dr_display_info_t* info) {
    if (!info) return;
    if (facts->has_window && facts->drawable_width > 0 && facts->drawable_height > 0) {
        info->width = facts->drawable_width;
        info->height = facts->drawable_height;
    } else if (facts->has_desktop_mode && facts->desktop_width > 0 && facts->desktop_height > 0) {
        info->width = facts->desktop_width;
        info->height = facts->desktop_height;
    } else if (facts->tablet) {
        info->width = DRI_FALLBACK_TABLET_WIDTH;
        info->height = DRI_FALLBACK_TABLET_HEIGHT;
    } else {
        info->width = DRI_FALLBACK_WIDTH;
        info->height = DRI_FALLBACK_HEIGHT;
    }
    info->fixed_resolution = 1;
    // A window shows the program upright whatever its shape.
    info->turns_with_device = 0;
}

void DRI_ScreenDesktopSize(const dr_screen_facts_t* facts, int* width, int* height) {
    if (facts->has_desktop_mode && facts->desktop_width > 0 && facts->desktop_height > 0) {
        *width = facts->desktop_width;
        *height = facts->desktop_height;
        return;
    }
    dr_display_info_t info;
    memset(&info, 0, sizeof(info));
    DRI_FillDisplayInfo(facts, &info);
    *width = info.width;
    *height = info.height;
}

bool DRI_ScreenSizeSupported(const dr_screen_facts_t* facts, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (facts->has_window &&
        (SameEitherWay(width, height, facts->drawable_width, facts->drawable_height) ||
         SameEitherWay(width, height, facts->window_width, facts->window_height)))
        return true;
    if (facts->has_current_mode && SameEitherWay(width, height, facts->current_width, facts->current_height))
        return true;
    if (facts->has_desktop_mode && SameEitherWay(width, height, facts->desktop_width, facts->desktop_height))
        return true;
    if (facts->tablet && SameEitherWay(width, height, DRI_FALLBACK_TABLET_WIDTH, DRI_FALLBACK_TABLET_HEIGHT))
        return true;
    return SameEitherWay(width, height, DRI_FALLBACK_WIDTH, DRI_FALLBACK_HEIGHT);
}

float DRI_ScreenScale(const dr_screen_facts_t* facts) {
    if (!facts->has_window || facts->drawable_width <= 0 || facts->window_width <= 0) return 1.0f;
    return (float)facts->drawable_width / (float)facts->window_width;
}
