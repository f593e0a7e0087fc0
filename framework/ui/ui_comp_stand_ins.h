// The component kind the editors already use before its own class exists: an edit box as far
// as showing a text. Includes the button and checkbox, which editors reach through here too.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"

// stand-in(ui): an edit box with a text.
class UICompEditbox : public UIComp {
public:
    static const int32_t kType = UICOMP_EDITBOX;
    static constexpr const char* kClassName = "UICompEditbox";
    UICompEditbox() { type = kType; }
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool CopyValues(const UIComp* template_comp) override;
    String text;
};
