// The particle effect editor's parameter panel: one generated row per shown parameter of the
// selected component (a set check box or a name label, the value widget, the pick buttons), the
// values shown and written back, class hiding, the name filter, the tooltip, and the answers of
// the file picker and the curve editors.
#include <cfloat>
#include <cstring>
#include <string>

#include "engine/core/dr_api.h"
#include "framework/editor/editor_check_box_look.h"
#include "framework/editor/screen_editor_color_curve_editor.h"
#include "framework/editor/screen_editor_float_curve_editor.h"
#include "framework/editor/screen_particle_effect_editor.h"
#include "framework/editor/screen_sound_event_editor.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/particles/particle_effect_component.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"

namespace {

const int kLongestName = 2047;
const float kPendingTint[4] = {0.2f, 1.0f, 0.3f, 1.0f};

ScreenManager& Screens() { return ScreenManager::Instance(); }

bool StartsWith(const char* text, const char* prefix) { return text && strncmp(text, prefix, strlen(prefix)) == 0; }

template <typename T>
T* As(UIComp* comp) {
    return comp && comp->type == T::kType ? static_cast<T*>(comp) : nullptr;
}

void Set(UIComp* comp, const char* property_name, const char* text) {
    comp->SetPropertyValueFromString(property_name, text);
}
void SetBool(UIComp* comp, const char* property_name, bool on) { Set(comp, property_name, on ? "true" : "false"); }
void SetFloat(UIComp* comp, const char* property_name, float value) {
    Set(comp, property_name, String::Format("%g", value).c_str());
}

void Inherit(UIComp* comp, const char* template_name) {
    if (UIComp* template_comp = Screens().GetTemplate(template_name)) {
        Screens().ChangeComponentInheritTemplate(comp, template_comp);
    }
}

void Rename(UIComp* comp, const String& name) {
    comp->name = name;
    comp->UpdateNameHash();
}

// A component made for a row: named, on no UI file, placed in its parent's vertical centre.
UIComp* MakeRowComp(int32_t kind, const String& name, const char* template_name, Screen* screen) {
    UIComp* comp = Screens().CreateComponent(kind, 0.0f, 0.0f, screen);
    if (!comp) return nullptr;
    if (template_name) Inherit(comp, template_name);
    Rename(comp, name);
    SetBool(comp, "save_to_ui_xml", false);
    // Sized with the window like the rest of the panel, so that the rows fit a small window too.
    Set(comp, "scale_type", "RELATIVE_TO_SCREEN_SIZE");
    return comp;
}

// The editor's framed field in its small font: the rows' value boxes are drawn and typed into
// like the other editors' fields.
void DressValueBox(UIComp* comp) {
    Set(comp, "editbox.draw_mode", "NINEPATCH");
    Set(comp, "editbox.bm_panel", "editor/ui/gfx/field.png");
    Set(comp, "editbox.ninepatch_width", "300");
    Set(comp, "editbox.ninepatch_height", "30");
    Set(comp, "editbox.ninepatch_margin", "4");
    Set(comp, "editbox.font", "editor/ui/fonts/small.mft");
    Set(comp, "editbox.text_scale", "1");
    Set(comp, "editbox.padding", "5");
}

void Attach(UIComp* comp, UIComp* parent) {
    comp->SetParent(parent);
    comp->SetAlign(UI_ALIGN_VCENTER);
    comp->Refresh();
}

bool HeldByPointer(const UIComp* comp) {
    if (!comp) return false;
    for (const ScreenPointer& pointer : Screens().pointers) {
        if (pointer.active && pointer.pressed == comp) return true;
    }
    return false;
}

String EventText(const ParticleEffectParameter* parameter) {
    const String summary = static_cast<const ParticleEffectParameterSoundEvent*>(parameter)->event.GetSummaryText();
    return summary.IsEmpty() ? String("Edit...") : summary;
}

bool IsFilePickKind(int32_t kind) {
    const char* folder = nullptr;
    const char* wildcard = nullptr;
    return GetParticleParameterPickFiles(kind, &folder, &wildcard);
}

}  // namespace

// ---- Free helpers. ----

String ParticleParameterNameOfAnswerKey(const char* key) {
    const char* comma = key ? strchr(key, ',') : nullptr;
    if (!comma) return String();
    const char* start = comma + 1;
    const char* end = strchr(start, ',');
    const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
    if (length > static_cast<size_t>(kLongestName)) return String();
    return String(std::string(start, length).c_str());
}

String ParticleParameterNameOfRowComp(const char* comp_name) {
    const char* rest = comp_name ? comp_name : "";
    for (const char* prefix : {"BOOLEAN_", "VALUE_", "TEXTBOX_", "PARM_"}) {
        if (StartsWith(rest, prefix)) rest += strlen(prefix);
    }
    return String(rest);
}

bool GetParticleParameterPickFiles(int32_t kind, const char** folder, const char** wildcard) {
    switch (kind) {
        case ParticleEffectParameter::TYPE_BITMAPS:
            *folder = "/";
            *wildcard = "*.png;*.jpg;*.bms";
            return true;
        case ParticleEffectParameter::TYPE_SOUNDS:
            *folder = "sfx";
            *wildcard = "*.wav";
            return true;
        case ParticleEffectParameter::TYPE_FONTS:
            *folder = "fonts";
            *wildcard = "*.mft";
            return true;
        case ParticleEffectParameter::TYPE_MODELS:
            *folder = "models";
            *wildcard = "*.model";
            return true;
        case ParticleEffectParameter::TYPE_PARTICLE_EFFECT:
            *folder = "effects";
            *wildcard = "*.xml";
            return true;
        default:
            return false;
    }
}

// ---- Rows. ----

void ScreenParticleEffectEditor::BuildParameterRows() {
    QuietLists quiet(&quiet_lists_);
    ParticleEffectComponent* component = selected_component ? selected_component : defaults_component;
    UIComp* aligner = GetComp("setting_aligner");
    if (!component || !ui_set) return;
    for (ParticleEffectParameter* parameter : component->parameters) {
        if (!parameter->listed) continue;
        const char* n = parameter->name.c_str();
        if (GetComp(String::Format("PARM_%s", n).c_str())) continue;
        // 1. The row.
        UIComp* row = MakeRowComp(UICOMP_MARKER, String::Format("PARM_%s", n), nullptr, this);
        if (!row) continue;
        row->SetSize(150.0f, 24.0f);
        Attach(row, aligner);
        const bool boolean = parameter->type == ParticleEffectParameter::TYPE_BOOLEAN;
        // 2. The name label of a mandatory value, else the set check box.
        if (parameter->mandatory && !boolean) {
            const String label_name = String::Format("TEXTBOX_%s", n);
            UIComp* label = GetComp(label_name.c_str());
            if (!label) label = MakeRowComp(UICOMP_TEXTBOX, label_name, "EditorTextbox", this);
            if (!label) continue;
            SetBool(label, "save_to_ui_xml", false);
            SetBool(label, "active", true);
            SetBool(label, "localize", false);
            if (UICompTextbox* textbox = As<UICompTextbox>(label)) textbox->SetText("%s", n);
            SetFloat(label, "scale", 1.0f);
            // The same size as the set boxes' names.
            SetFloat(label, "textbox.text_scale", 0.8f);
            Attach(label, row);
        } else {
            const String box_name = String::Format("BOOLEAN_%s", n);
            UIComp* box = GetComp(box_name.c_str());
            if (!box) box = MakeRowComp(UICOMP_CHECKBOX, box_name, "EditorCheckbox", this);
            if (!box) continue;
            SetBool(box, "localize", false);
            SetBool(box, "save_to_ui_xml", false);
            SetBool(box, "checkbox.toggle_value_on_click", !parameter->mandatory);
            if (UICompCheckbox* checkbox = As<UICompCheckbox>(box)) checkbox->SetText("%s", n);
            GiveEditorBoxLook(box);
            Attach(box, row);
        }
        if (GetComp(String::Format("VALUE_%s", n).c_str())) continue;
        // 3. The value widget and its pick button.
        if (boolean) continue;
        if (parameter->type == ParticleEffectParameter::TYPE_SOUND_EVENT) {
            UIComp* button = MakeRowComp(UICOMP_BUTTON, String::Format("AddVALUE_%s", n), "EditorWideThinButton", this);
            if (!button) continue;
            SetFloat(button, "position.x", 1.05f);
            SetBool(button, "localize", false);
            if (UICompButton* b = As<UICompButton>(button)) b->SetText("%s", EventText(parameter).c_str());
            // A framed button, so that it reads as the value's box.
            Set(button, "button.draw_mode", "NINEPATCH");
            Set(button, "button.bm_idle", "editor/ui/gfx/button.png");
            Set(button, "button.ninepatch_width", "360");
            Set(button, "button.ninepatch_height", "30");
            Set(button, "button.ninepatch_margin", "4");
            Set(button, "button.font", "editor/ui/fonts/small.mft");
            button->SetSize(360.0f, 30.0f);
            SetFloat(button, "scale", 0.75f);
            Attach(button, row);
            continue;
        }
        if (parameter->type == ParticleEffectParameter::TYPE_ENUM) {
            UIComp* list = MakeRowComp(UICOMP_DROPDOWNLIST, String::Format("VALUE_%s", n), "EditorDropDownList", this);
            if (!list) continue;
            SetBool(list, "localize", false);
            SetBool(list, "save_to_ui_xml", false);
            SetFloat(list, "position.x", 1.25f);
            SetFloat(list, "scale", 0.75f);
            Attach(list, row);
            if (UICompDropDownList* drop = As<UICompDropDownList>(list)) {
                const std::string names = static_cast<ParticleEffectParameterEnumBase*>(parameter)->names.c_str();
                size_t start = 0;
                while (start <= names.size()) {
                    size_t end = names.find(',', start);
                    if (end == std::string::npos) end = names.size();
                    const std::string one = names.substr(start, end - start);
                    if (one.size() <= static_cast<size_t>(kLongestName)) drop->AddLine(one.c_str(), one.c_str());
                    start = end + 1;
                }
            }
            continue;
        }
        UIComp* box = MakeRowComp(UICOMP_EDITBOX, String::Format("VALUE_%s", n), "EditorEditboxWide", this);
        if (!box) continue;
        SetFloat(box, "position.x", 1.25f);
        SetFloat(box, "scale", 0.75f);
        SetBool(box, "localize", false);
        Set(box, "editbox.max_chars", "256");
        DressValueBox(box);
        Attach(box, row);
        UIComp* pick = nullptr;
        if (IsFilePickKind(parameter->type)) {
            pick = MakeRowComp(UICOMP_BUTTON, String::Format("AddVALUE_%s", n), "EditorSmallSquareButton", this);
            if (UICompButton* b = As<UICompButton>(pick)) b->SetText("%s", parameter->IsSingleValue() ? "..." : "+");
        } else if (parameter->type == ParticleEffectParameter::TYPE_FLOAT_CURVE) {
            pick = MakeRowComp(UICOMP_BUTTON, String::Format("PickCURVE_%s", n), "EditorSmallSquareButton", this);
            if (UICompButton* b = As<UICompButton>(pick)) b->SetText("%s", "^");
            if (pick) {
                const float ceiling = static_cast<ParticleEffectParameterFloatCurve*>(parameter)->value_ceiling;
                pick->user_string = ceiling < FLT_MAX ? "LIMIT" : "NO";
            }
        } else if (parameter->type == ParticleEffectParameter::TYPE_COLOR_CURVE) {
            pick = MakeRowComp(UICOMP_BUTTON, String::Format("PickCOLORCURVE_%s", n), "EditorSmallSquareButton", this);
            if (UICompButton* b = As<UICompButton>(pick)) b->SetText("%s", "^");
        }
        if (!pick) continue;
        SetFloat(pick, "position.x", 1.05f);
        SetFloat(pick, "button.text_scale_idle", 2.0f);
        SetFloat(pick, "button.text_scale_over", 2.0f);
        SetBool(pick, "localize", false);
        SetFloat(pick, "scale", 0.75f);
        Attach(pick, box);
    }
}

void ScreenParticleEffectEditor::UpdateParameterRows(bool force) {
    QuietLists quiet(&quiet_lists_);
    Array<ParticleEffectComponent*>* list = GetCurrentList();
    UICompListbox* listbox = GetComp<UICompListbox>("EffectComponents");
    if (!effect || !list || list->Count() == 0 || !listbox) return;
    int index = listbox->GetSelectedIndex();
    if (index < 0) index = 0;
    if (index > list->Count() - 1) index = list->Count() - 1;
    selected_component = (*list)[index];
    const String filter = Screens().GetCompText(GetComp("FilterParameters"), "");
    const int32_t class_index = selected_component->particle_class->value_index;
    for (int p = 0; p < selected_component->parameters.Count(); p++) {
        ParticleEffectParameter* parameter = selected_component->parameters[p];
        const char* n = parameter->name.c_str();
        const bool boolean = parameter->type == ParticleEffectParameter::TYPE_BOOLEAN;
        // 1. Visibility by class and filter.
        bool visible = true;
        if (parameter->only_for_class != 0) {
            visible = parameter->only_for_class == class_index;
        } else if (class_index != 0 && class_index == parameter->hidden_for_class) {
            visible = false;
        }
        if (visible && !filter.IsEmpty() && !strstr(n, filter.c_str())) visible = false;
        Screens().SetCompVisible(GetComp(String::Format("PARM_%s", n).c_str()), visible);
        // 2. An unset parameter shows its default. "Set" is whether the parameter is written to
        // the file, which a boolean that defaults to true always is.
        if (!parameter->ShouldSave()) {
            if (boolean) {
                parameter->Parse("false");
            } else if (defaults_component && p < defaults_component->parameters.Count()) {
                const String text = defaults_component->parameters[p]->ToString();
                if (!text.IsEmpty()) parameter->Parse(text.c_str());
            }
            parameter->SetIsSet(false);
        }
        // 3. The check box.
        UIComp* box = GetComp(String::Format("BOOLEAN_%s", n).c_str());
        if (box) {
            const bool checked = boolean ? parameter->ShouldSave() && strcmp(parameter->ToString().c_str(), "true") == 0
                                         : parameter->ShouldSave();
            Screens().SetCheckboxValue(box, checked);
        }
        // 4. The value widget.
        if (boolean) continue;
        if (parameter->type == ParticleEffectParameter::TYPE_SOUND_EVENT) {
            if (UICompButton* button = GetComp<UICompButton>(String::Format("AddVALUE_%s", n).c_str())) {
                button->SetText("%s", EventText(parameter).c_str());
            }
            continue;
        }
        UIComp* value = GetComp(String::Format("VALUE_%s", n).c_str());
        if (UICompDropDownList* drop = As<UICompDropDownList>(value)) {
            const String text = parameter->ToString();
            int chosen = 0;
            for (int line = 0; line < drop->GetLineCount(); line++) {
                if (strcmp(drop->GetLine(line)->id.c_str(), text.c_str()) == 0) {
                    chosen = line;
                    break;
                }
            }
            drop->SetSelectedIndex(chosen);
        } else if (UICompEditbox* editbox = As<UICompEditbox>(value)) {
            if (force || !HeldByPointer(editbox)) editbox->SetText("%s", parameter->ToString().c_str());
        }
    }
}

void ScreenParticleEffectEditor::ApplyParameterRows(bool force) {
    if (!ui_set || !selected_component) return;
    for (int c = 0; c < ui_set->GetComponentCount(); c++) {
        UIComp* row = ui_set->GetComponent(c);
        if (!StartsWith(row->name.c_str(), "PARM_")) continue;
        const char* n = row->name.c_str() + strlen("PARM_");
        ParticleEffectParameter* parameter = selected_component->FindParameter(n);
        if (!parameter) continue;
        const bool boolean = parameter->type == ParticleEffectParameter::TYPE_BOOLEAN;
        // 1. The set box.
        const bool checked = Screens().GetCheckboxValue(GetComp(String::Format("BOOLEAN_%s", n).c_str()), false);
        if (boolean) parameter->Parse(checked ? "true" : "false");
        if (!parameter->mandatory) parameter->SetIsSet(checked);
        // 2. The value.
        UIComp* value = GetComp(String::Format("VALUE_%s", n).c_str());
        if (!value) continue;
        if (value->type == UICOMP_EDITBOX && !force && HeldByPointer(value)) continue;
        for (float& channel : value->color) channel = 1.0f;
        if (!parameter->ShouldSave()) continue;
        if (boolean) {
            parameter->Parse("true");
        } else if (UICompDropDownList* drop = As<UICompDropDownList>(value)) {
            if (const UICompDropDownList::Line* line = drop->GetSelectedLine()) {
                parameter->Parse(line->id.c_str());
                if (strcmp(parameter->name.c_str(), "blend_mode") == 0 &&
                    strcmp(parameter->ToString().c_str(), "NULL") == 0)
                    parameter->Parse("NORMAL");
            }
        } else {
            parameter->Parse(Screens().GetCompText(value, "").c_str());
        }
    }
}

void ScreenParticleEffectEditor::CheckParameterFilter() {
    const String filter = Screens().GetCompText(GetComp("FilterParameters"), "");
    if (filter.Length() == remembered_filter.Length() && strcmp(filter.c_str(), remembered_filter.c_str()) == 0) return;
    remembered_filter = filter;
    UpdateParameterRows(false);
}

void ScreenParticleEffectEditor::UpdateTooltip() {
    UIComp* tooltip = GetComp("Tooltip");
    if (!tooltip) return;
    UIComp* hovered = Screens().GetFirstPointerComp();
    const ParticleEffectComponent* component = selected_component;
    const ParticleEffectParameter* parameter = nullptr;
    if (hovered && component) {
        parameter = component->FindParameter(ParticleParameterNameOfRowComp(hovered->name.c_str()).c_str());
    }
    if (!parameter) {
        Screens().SetCompText(tooltip, "%s", "");
        return;
    }
    Screens().SetCompText(tooltip, "%s (%s)", parameter->description.c_str(), parameter->form.c_str());
}

// ---- Editing in the rows. ----

void ScreenParticleEffectEditor::OnEditboxKey(UICompEditbox* editbox, uint32_t character) {
    if (!editbox || !StartsWith(editbox->name.c_str(), "VALUE_")) return;
    if (character == 13) {
        // A value typed into the row of an unset parameter is meant: the set box is ticked.
        if (UIComp* set_box = GetComp(String::Format("BOOLEAN_%s", editbox->name.c_str() + strlen("VALUE_")).c_str())) {
            Screens().SetCheckboxValue(set_box, true);
        }
        ApplyParameterRows(false);
        return;
    }
    for (int i = 0; i < 4; i++) editbox->color[i] = kPendingTint[i];
}

void ScreenParticleEffectEditor::OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) {
    (void)pointer;
    if (effect && comp && comp->type == UICOMP_EDITBOX) OnClick(comp);
}

bool ScreenParticleEffectEditor::HandleRowClick(UIComp* comp) {
    const char* name = comp->name.c_str();
    if (StartsWith(name, "VALUE_") || StartsWith(name, "BOOLEAN_")) {
        ApplyParameterRows(true);
        UpdateParameterRows(true);
        RefreshComponentList();
        return true;
    }
    if (StartsWith(name, "AddVALUE_")) {
        const char* n = name + strlen("AddVALUE_");
        ParticleEffectParameter* parameter = FindSelectedParameter(n);
        if (!parameter) return true;
        const char* folder = nullptr;
        const char* wildcard = nullptr;
        if (GetParticleParameterPickFiles(parameter->type, &folder, &wildcard)) {
            ScreenFilePicker::Show(folder, wildcard, true, String::Format("AddParm,%s", n).c_str(), false);
        } else if (parameter->type == ParticleEffectParameter::TYPE_SOUND_EVENT) {
            ScreenSoundEventEditor::Show(&static_cast<ParticleEffectParameterSoundEvent*>(parameter)->event, false);
        }
        return true;
    }
    if (StartsWith(name, "PickCURVE_")) {
        const char* n = name + strlen("PickCURVE_");
        const String curve = Screens().GetCompText(GetComp(String::Format("VALUE_%s", n).c_str()), "");
        ScreenEditorFloatCurveEditor::Show(n, this, String::Format("Parm,%s", n).c_str(), curve.c_str(),
                                           strcmp(comp->user_string.c_str(), "LIMIT") == 0);
        return true;
    }
    if (StartsWith(name, "PickCOLORCURVE_")) {
        const char* n = name + strlen("PickCOLORCURVE_");
        const String curve = Screens().GetCompText(GetComp(String::Format("VALUE_%s", n).c_str()), "");
        ScreenEditorColorCurveEditor::Show(n, this, String::Format("Parm,%s", n).c_str(), curve.c_str());
        return true;
    }
    return false;
}

ParticleEffectParameter* ScreenParticleEffectEditor::FindSelectedParameter(const char* parameter_name) const {
    if (!selected_component || !parameter_name || !*parameter_name) return nullptr;
    return selected_component->FindParameter(parameter_name);
}

void ScreenParticleEffectEditor::AnswerParameter(const char* key, const char* value, bool append) {
    const String n = ParticleParameterNameOfAnswerKey(key);
    ParticleEffectParameter* parameter = FindSelectedParameter(n.c_str());
    if (!parameter) return;
    if (!append || parameter->IsSingleValue()) {
        parameter->Parse(value ? value : "");
    } else {
        String text = parameter->ToString();
        if (value) {
            if (!text.IsEmpty()) text.AppendFormat(";");
            text.AppendFormat("%s", value);
        }
        parameter->Parse(text.c_str());
    }
    // The answer is the user's choice for this parameter: it counts as set, so that the next
    // refresh or write-back of the rows keeps it instead of the default.
    parameter->SetIsSet(true);
    Screens().SetCheckboxValue(GetComp(String::Format("BOOLEAN_%s", n.c_str()).c_str()), true);
    if (append) RefreshComponentList();
    UpdateParameterRows(false);
}
