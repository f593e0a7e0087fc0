// The component kind the editors already use before its own class exists: an edit box as far
// as showing a text.
#include "framework/ui/ui_comp_stand_ins.h"

#include <cstdarg>

#include "engine/core/formatted_text.h"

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
