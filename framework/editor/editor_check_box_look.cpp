// The editor selectors' check box look (see the header).
#include "framework/editor/editor_check_box_look.h"

#include "engine/core/dr_api.h"
#include "framework/ui/ui_comp.h"

namespace {

const char* const kBox = "editor/ui/gfx/checkbox.png";
const char* const kTick = "editor/ui/gfx/checkbox-marker.png";

}  // namespace

void GiveEditorBoxLook(UIComp* comp, const char* text_scale) {
    if (!comp) return;
    comp->SetPropertyValueFromString("checkbox.font", "editor/ui/fonts/small.mft");
    comp->SetPropertyValueFromString("checkbox.text_scale", text_scale);
    comp->SetPropertyValueFromString("checkbox.padding_before_text", "6");
    comp->SetPropertyValueFromString("checkbox.bm_idle", kBox);
    comp->SetPropertyValueFromString("checkbox.bm_disabled", kBox);
    comp->SetPropertyValueFromString("checkbox.bm_marker", kTick);
}
