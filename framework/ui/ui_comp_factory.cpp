// The one place where component kinds are registered: the class each kind creates and the
// builder of its own properties.
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_aligner.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_marker.h"
#include "framework/ui/ui_comp_ninepatch.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_rectangle.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_comp_scriptable.h"
#include "framework/ui/ui_comp_code_editor.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_comp_touchfield.h"

UIComp* UIComp::CreateOfType(int32_t kind) {
    UIComp* comp = nullptr;
    switch (kind) {
        case UICOMP_UNKNOWN: return nullptr;
        case UICOMP_ALIGNER: comp = new UICompAligner; break;
        case UICOMP_BUTTON: comp = new UICompButton; break;
        case UICOMP_CHECKBOX: comp = new UICompCheckbox; break;
        case UICOMP_DROPDOWNLIST: comp = new UICompDropDownList; break;
        case UICOMP_EDITBOX: comp = new UICompEditbox; break;
        case UICOMP_IMAGE: comp = new UICompImage; break;
        case UICOMP_LISTBOX: comp = new UICompListbox; break;
        case UICOMP_MARKER: comp = new UICompMarker; break;
        case UICOMP_NINEPATCH: comp = new UICompNinePatch; break;
        case UICOMP_RECTANGLE: comp = new UICompRectangle; break;
        case UICOMP_SLIDER: comp = new UICompSlider; break;
        case UICOMP_SCRIPTABLE: comp = new UICompScriptable; break;
        case UICOMP_CODEEDITOR: comp = new UICompCodeEditor; break;
        case UICOMP_TEXTBOX: comp = new UICompTextbox; break;
        case UICOMP_TOUCHFIELD: comp = new UICompTouchField; break;
        default:
            // stand-in(ui): kinds without a class of their own yet are plain components of
            // their kind, so UI files naming them still load and save.
            comp = new UIComp;
            if (kind > 0 && kind < UICOMP_TYPE_COUNT) comp->type = kind;
            break;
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

}  // namespace

void RegisterUICompPropertyBuilders() {
    UICompSlider::SetViewLink(UICOMP_LISTBOX, UISliderViewLink{MeasureListbox, ScrollListbox});
    UICompPropertyRegistry::SetBuilder(UICOMP_ALIGNER, UICompAligner::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_BUTTON, UICompButton::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_CHECKBOX, UICompCheckbox::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_DROPDOWNLIST, UICompDropDownList::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_EDITBOX, UICompEditbox::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_IMAGE, UICompImage::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_LISTBOX, UICompListbox::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_MARKER, UICompMarker::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_NINEPATCH, UICompNinePatch::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_RECTANGLE, UICompRectangle::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_SLIDER, UICompSlider::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_SCRIPTABLE, UICompScriptable::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_CODEEDITOR, UICompCodeEditor::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_TEXTBOX, UICompTextbox::BuildProperties);
    UICompPropertyRegistry::SetBuilder(UICOMP_TOUCHFIELD, UICompTouchField::BuildProperties);
}
