// Component kinds the editors already use before their own classes exist: a button, a
// checkbox and an edit box as far as showing a text and a state.
#pragma once

#include "framework/ui/ui_comp.h"

// stand-in(ui): a button with a text; its looks, sounds and input arrive with the button.
class UICompButton : public UIComp {
public:
    static const int32_t kType = UICOMP_BUTTON;
    static constexpr const char* kClassName = "UICompButton";
    UICompButton() { type = kType; }
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool CopyValues(const UIComp* template_comp) override;
    String text;
};

// stand-in(ui): a checkbox with a text and a state.
class UICompCheckbox : public UIComp {
public:
    static const int32_t kType = UICOMP_CHECKBOX;
    static constexpr const char* kClassName = "UICompCheckbox";
    UICompCheckbox() { type = kType; }
    void SetText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool CopyValues(const UIComp* template_comp) override;
    String text;
    int32_t state = 0;
};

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
