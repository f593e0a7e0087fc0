// The one place where component kinds are registered: the class each kind creates and the
// builder of its own properties.
#include <algorithm>
#include <cmath>

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_aligner.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_emitter.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_light.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_model.h"
#include "framework/ui/ui_comp_ninepatch.h"
#include "framework/ui/ui_comp_path.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "framework/ui/ui_comp_shader_filter.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_comp_sound_source.h"
#include "framework/ui/ui_comp_scriptable.h"
#include "framework/ui/ui_comp_code_editor.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_comp_warp_grid.h"

UIComp* UIComp::CreateOfType(int32_t kind) {
    UIComp* comp = nullptr;
    switch (kind) {
        case UICOMP_UNKNOWN: return nullptr;
        case UICOMP_ALIGNER: comp = new UICompAligner; break;
        case UICOMP_BUTTON: comp = new UICompButton; break;
        case UICOMP_CHECKBOX: comp = new UICompCheckbox; break;
        case UICOMP_DROPDOWNLIST: comp = new UICompDropDownList; break;
        case UICOMP_EDITBOX: comp = new UICompEditbox; break;
        case UICOMP_EMITTER: comp = new UICompEmitter; break;
        case UICOMP_IMAGE: comp = new UICompImage; break;
        case UICOMP_LIGHT: comp = new UICompLight; break;
        case UICOMP_LISTBOX: comp = new UICompListbox; break;
        case UICOMP_MARKER: comp = new UICompMarker; break;
        case UICOMP_MODEL: comp = new UICompModel; break;
        case UICOMP_NINEPATCH: comp = new UICompNinePatch; break;
        case UICOMP_PATH: comp = new UICompPath; break;
        case UICOMP_RECTANGLE: comp = new UICompRectangle; break;
        case UICOMP_SLIDER: comp = new UICompSlider; break;
        case UICOMP_SOUNDSOURCE: comp = new UICompSoundSource; break;
        case UICOMP_SCRIPTABLE: comp = new UICompScriptable; break;
        case UICOMP_CODEEDITOR: comp = new UICompCodeEditor; break;
        case UICOMP_TEXTBOX: comp = new UICompTextbox; break;
        case UICOMP_TOUCHFIELD: comp = new UICompTouchField; break;
        case UICOMP_WARPGRID: comp = new UICompWarpGrid; break;
        case UICOMP_SHADERFILTER: comp = new UICompShaderFilter; break;
        default: return nullptr;  // outside the kinds
    }
    return comp;
}

namespace {

// A slider linked to a list box scrolls it by rows: whole visible rows of all lines, from the
// first shown row.
bool MeasureListbox(const UIComp* view, bool, float* visible, float* total, float* first) {
    const UICompListbox* list = dynamic_cast<const UICompListbox*>(view);
    if (!list) return false;
    *visible = static_cast<float>(list->GetVisibleRows());
    *total = static_cast<float>(list->GetLineCount());
    *first = list->scroll_position;
    return true;
}

void ScrollListbox(UIComp* view, bool, float first) {
    UICompListbox* list = dynamic_cast<UICompListbox*>(view);
    if (!list) return;
    list->scroll_position = first;
    list->pending_scroll = 0.0f;
}

// A slider linked to a code editor scrolls it by columns (horizontal) or lines (vertical):
// what fits in the text area of all there is, from the first shown one; 10 fit without a font.
bool MeasureCodeEditor(const UIComp* view, bool horizontal, float* visible, float* total, float* first) {
    const UICompCodeEditor* editor = dynamic_cast<const UICompCodeEditor*>(view);
    if (!editor) return false;
    if (horizontal) {
        size_t longest = 0;
        for (const UICompCodeEditorLine& line : editor->lines) longest = std::max(longest, line.text.size());
        *visible = editor->char_width > 0.0f
                       ? static_cast<float>(static_cast<int>((editor->area_width - editor->gutter_width) /
                                                                 editor->char_width + 1.0f))
                       : 10.0f;
        *total = static_cast<float>(longest);
        *first = static_cast<float>(editor->first_column);
    } else {
        *visible = editor->line_height > 0.0f
                       ? static_cast<float>(static_cast<int>(editor->area_height / editor->line_height + 1.0f))
                       : 10.0f;
        *total = static_cast<float>(editor->GetLineCount());
        *first = static_cast<float>(editor->first_line);
    }
    return true;
}

void ScrollCodeEditor(UIComp* view, bool horizontal, float first) {
    UICompCodeEditor* editor = dynamic_cast<UICompCodeEditor*>(view);
    if (!editor || !std::isfinite(first)) return;
    const int value = first > 0.0f ? static_cast<int>(first) : 0;
    if (horizontal) {
        editor->first_column = value;
    } else {
        editor->first_line = value;
    }
}

}  // namespace

void RegisterUICompPropertyBuilders() {
    UICompSlider::SetViewLink(UICOMP_LISTBOX, UISliderViewLink{MeasureListbox, ScrollListbox});
    UICompSlider::SetViewLink(UICOMP_CODEEDITOR, UISliderViewLink{MeasureCodeEditor, ScrollCodeEditor});
    UICompPropertyRegistry::SetBuilder(UICOMP_ALIGNER, UICompAligner::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_BUTTON, UICompButton::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_CHECKBOX, UICompCheckbox::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_DROPDOWNLIST, UICompDropDownList::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_EDITBOX, UICompEditbox::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_EMITTER, UICompEmitter::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_IMAGE, UICompImage::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_LIGHT, UICompLight::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_LISTBOX, UICompListbox::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_MARKER, UICompMarker::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_MODEL, UICompModel::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_NINEPATCH, UICompNinePatch::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_PATH, UICompPath::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_RECTANGLE, UICompRectangle::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_SLIDER, UICompSlider::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_SOUNDSOURCE, UICompSoundSource::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_SCRIPTABLE, UICompScriptable::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_CODEEDITOR, UICompCodeEditor::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_TEXTBOX, UICompTextbox::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_TOUCHFIELD, UICompTouchField::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_WARPGRID, UICompWarpGrid::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_SHADERFILTER, UICompShaderFilter::BuildProperties);
}
