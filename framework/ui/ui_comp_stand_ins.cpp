// Component kinds the editors already use before their own classes exist: a button, a
// checkbox and an edit box as far as showing a text and a state.
#include "framework/ui/ui_comp_stand_ins.h"

#include <cstdarg>

#include "engine/core/formatted_text.h"

void UICompButton::SetText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedText formatted(format, args);
    va_end(args);
    text.Assign(formatted.Text());
}

bool UICompButton::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    if (const UICompButton* source = dynamic_cast<const UICompButton*>(template_comp_in)) text = source->text;
    return true;
}

void UICompCheckbox::SetText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedText formatted(format, args);
    va_end(args);
    text.Assign(formatted.Text());
}

bool UICompCheckbox::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    if (const UICompCheckbox* source = dynamic_cast<const UICompCheckbox*>(template_comp_in)) {
        text = source->text;
        state = source->state;
    }
    return true;
}

void UICompEditbox::SetText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedText formatted(format, args);
    va_end(args);
    text.Assign(formatted.Text());
}

bool UICompEditbox::CopyValues(const UIComp* template_comp_in) {
    if (!UIComp::CopyValues(template_comp_in)) return false;
    if (const UICompEditbox* source = dynamic_cast<const UICompEditbox*>(template_comp_in)) text = source->text;
    return true;
}
