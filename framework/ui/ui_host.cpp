// The UI host's own part: the window size the components measure against.
#include "framework/ui/ui_host.h"

#include "engine/core/program.h"

void UIHost::GetWindowSize(float* width, float* height) {
    const UIHost& host = Instance();
    float w = 0.0f, h = 0.0f;
    if (DRI_Program && DRI_Program->parameters.width > 0 && DRI_Program->parameters.height > 0) {
        w = static_cast<float>(DRI_Program->parameters.width);
        h = static_cast<float>(DRI_Program->parameters.height);
    } else {
        w = static_cast<float>(host.virtual_width) + 2.0f * host.offset_x;
        h = static_cast<float>(host.virtual_height) + 2.0f * host.offset_y;
    }
    if (width) *width = w;
    if (height) *height = h;
}
