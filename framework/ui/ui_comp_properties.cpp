// The component operations that treat properties as a whole: by name as text, reading and
// writing UI-file nodes, refresh, template copies, clones, bitmap properties and problem reports.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/core/string.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_host.h"
#include "framework/ui/ui_screen_view.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_value.h"

namespace {

const char* TextOr(const String& text, const char* fallback) { return text.text ? text.text : fallback; }

bool SameText(const String& a, const String& b) {
    if (!a.text || !b.text) return false;
    return a.length == b.length && memcmp(a.text, b.text, static_cast<size_t>(a.length)) == 0;
}

// A component holds one reference on each of its sounds, as a sound set by name takes one: a
// copy takes its own on the template's sound (the same slot, by name) and lets go of the one it
// held, so releasing either component leaves the other's sound loaded.
void CopySoundReference(dr_sound_t** member, dr_sound_t* from) {
    if (*member == from) return;
    dr_audio_api_t* audio = dr ? dr->audio : nullptr;
    if (!audio || !audio->DR_Audio_LoadSound || !audio->DR_Audio_ReleaseSound) {
        *member = from;
        return;
    }
    dr_sound_t* taken = from;
    if (from && from->name) {
        if (dr_sound_t* loaded = audio->DR_Audio_LoadSound(from->name)) taken = loaded;
    }
    if (*member) audio->DR_Audio_ReleaseSound(*member);
    *member = taken;
}

// The texts of one template's properties, by index in its property list.
struct TemplateTexts {
    std::vector<String> texts;
    std::vector<bool> made;
};

// The open UITemplateTextScope's texts on this thread; null when none is open.
thread_local std::unordered_map<const UIComp*, TemplateTexts>* t_template_texts = nullptr;

}  // namespace

UITemplateTextScope::UITemplateTextScope() : opened_(t_template_texts == nullptr) {
    if (opened_) t_template_texts = new std::unordered_map<const UIComp*, TemplateTexts>();
}

UITemplateTextScope::~UITemplateTextScope() {
    if (!opened_) return;
    delete t_template_texts;
    t_template_texts = nullptr;
}

// ---- Properties by name ----

const Array<UICompPropertyEntry>* UIComp::GetPropertyTable() const { return UICompPropertyRegistry::GetList(type); }

void UIComp::SetPropertyValueFromString(const char* property_name, const char* text) {
    const UICompPropertyEntry* entry = UICompPropertyRegistry::Find(type, property_name);
    if (!entry) {
        SERVICE_POPUP(1, "UIComp::SetPropertyValueFromString: Unknown UIValue '%s' for component '%s'.",
                      property_name ? property_name : "NULL", TextOr(name, "NULL"));
        return;
    }
    entry->descriptor->SetFromString(this, text);
}

String UIComp::GetPropertyValueAsString(const char* property_name) {
    const UICompPropertyEntry* entry = UICompPropertyRegistry::Find(type, property_name);
    if (!entry) {
        SERVICE_POPUP(1, "UIComp::GetPropertyValueAsString: Unknown UIValue '%s' for component '%s'.",
                      property_name ? property_name : "NULL", TextOr(name, "NULL"));
        return String();
    }
    return entry->descriptor->GetAsString(this);
}

// ---- Refresh, reading and writing ----

void UIComp::Refresh() {
    features_available = ProgramInfo::MeetsRequirements(required_features.text, required_control_interfaces.text);
    if (visibility_animation_state == 0) visibility_value = visible ? 1.0f : 0.0f;
    UpdateText();
    UpdateLayout();
    UpdateScale();
    OnRefreshed();
    MarkForRelayout();
}

void UIComp::ReadProperties(const DMNode* node) {
    if (node) {
        for (const DMValue& pair : node->values) {
            const char* key = pair.key;
            const char* value = pair.value;
            if (!key) continue;
            // The node carries each key's name hash, which the registry's index is made of.
            const UICompPropertyEntry* entry = UICompPropertyRegistry::Find(type, key, pair.key_hash);
            if (entry) {
                // The file reader already resolved backslash escapes in the value.
                if (!(entry->descriptor->flags & UIVALUE_NOT_READ)) entry->descriptor->SetFromFileText(this, value);
            } else if (type == UICOMP_SCRIPTABLE) {
                SetPropertyValueFromString(key, value);
            } else {
                SERVICE_POPUP(1, "Unknown UI property '%s' for component '%s' in screen '%s'", key,
                              TextOr(name, "NULL"), screen ? GetUIScreenView().GetName(screen) : "templates");
            }
        }
    }
    Refresh();
}

void UIComp::WriteProperties(String* buffer) {
    const UICompPropertyList* list = GetPropertyTable();
    if (!buffer || !list) return;
    // The template is compared through the same descriptors, so only a template of the same kind.
    const UIComp* compared = (template_comp && template_comp->type == type) ? template_comp : nullptr;
    // The template's texts made before in this write, when a scope keeps them.
    TemplateTexts* known = nullptr;
    if (compared && t_template_texts) {
        known = &(*t_template_texts)[compared];
        if (known->texts.size() != static_cast<size_t>(list->Count())) {
            known->texts.assign(static_cast<size_t>(list->Count()), String());
            known->made.assign(static_cast<size_t>(list->Count()), false);
        }
    }
    // The component's attribute lines, gathered here and appended to the buffer at once; the
    // storage is kept for the next component.
    thread_local std::string lines;
    lines.clear();
    for (int index = 0; index < list->Count(); index++) {
        const UICompPropertyEntry& entry = (*list)[index];
        const UIValue* descriptor = entry.descriptor;
        if (!(descriptor->flags & UIVALUE_SAVED)) continue;
        if ((descriptor->flags & UIVALUE_DYNAMIC) && !save_dynamic_content_to_ui_xml) continue;
        if (!template_comp && entry.name[0] == 'i' && strcmp(entry.name, "inherit") == 0) continue;
        if (!parent && entry.name[0] == 'p' && strcmp(entry.name, "parent") == 0) continue;
        const bool skips_template_text = compared && !(descriptor->flags & UIVALUE_ALWAYS_SAVED);
        // A value the template holds too gives the template's text: neither text is made.
        if (skips_template_text && descriptor->HoldsSameValue(this, compared)) continue;
        const String value = descriptor->GetAsString(this);
        if (!value.text) continue;
        if (skips_template_text) {
            if (known) {
                if (!known->made[index]) {
                    known->texts[index] = descriptor->GetAsString(compared);
                    known->made[index] = true;
                }
                if (SameText(value, known->texts[index])) continue;
            } else if (SameText(value, descriptor->GetAsString(compared))) {
                continue;
            }
        }
        char* escaped = nullptr;
        if (descriptor->IsEscapedInFiles() && TextNeedsEscaping(value.text)) {
            escaped = EscapeString(value.text);
            if (!escaped) continue;
        }
        lines += "\t\t ";
        lines += entry.name;
        lines += "=\"";
        lines += escaped ? escaped : value.text;
        lines += "\"\n";
        free(escaped);
    }
    if (lines.empty()) return;
    // Into an empty buffer the lines are its whole text, as appending them would leave it.
    if (!buffer->text) {
        buffer->Assign(lines.c_str());
    } else {
        buffer->AppendFormat("%s", lines.c_str());
    }
}

// ---- Templates and copies ----

bool UIComp::CopyValues(const UIComp* t) {
    if (!t || t->type != type) return false;
    template_comp = const_cast<UIComp*>(t);
    if (!t->required_features.IsEmpty()) {
        required_features = t->required_features;
        features_available = t->features_available;
    }
    if (!t->required_control_interfaces.IsEmpty()) {
        required_control_interfaces = t->required_control_interfaces;
        features_available = t->features_available;
    }
    tooltip_text = t->tooltip_text;
    custom_draw = t->custom_draw;
    inherit_scale = t->inherit_scale;
    inherit_angle = t->inherit_angle;
    expanded_hit_area = t->expanded_hit_area;
    alpha = t->alpha;
    scale = t->scale;
    scale_multiplier = t->scale_multiplier;
    align = t->align;
    active = t->active;
    interactive = t->interactive;
    if (t->visible != visible) {
        relayout = true;
        MarkAncestorsForRelayout();
    }
    visible = t->visible;
    width = t->width;
    height = t->height;
    memcpy(color, t->color, sizeof(color));
    blend_mode = t->blend_mode;
    pixel_filter = t->pixel_filter;
    shader_effect = t->shader_effect;
    visible_for_control_interface = t->visible_for_control_interface;
    hover_speed = t->hover_speed;
    press_speed = t->press_speed;
    selection_frame_pass = t->selection_frame_pass;
    cache_mode = t->cache_mode;
    draw_mode = t->draw_mode;
    visibility_animation_state = t->visibility_animation_state;
    visibility_value = t->visibility_value;
    visibility_animation_time_multiplier = t->visibility_animation_time_multiplier;
    position_x = t->position_x;
    position_y = t->position_y;
    position_z = t->position_z;
    angle_z = t->angle_z;
    angle_x = t->angle_x;
    angle_y = t->angle_y;
    localize = t->localize;
    scale_type = t->scale_type;
    CopySoundReference(&snd_over, t->snd_over);
    CopySoundReference(&snd_press, t->snd_press);
    CopySoundReference(&snd_release, t->snd_release);
    // The selector bitmap is taken by name as when the property is set, so the copy holds the
    // references a component with that bitmap holds and never releases the template's.
    if (bm_selector != t->bm_selector) {
        if (dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap && dr->graphics->DR_Graphics_ReleaseBitmap) {
            SetBitmap(&bm_selector, t->bm_selector ? t->bm_selector->name : nullptr);
        } else {
            bm_selector = t->bm_selector;
        }
    }
    shortcut_key = t->shortcut_key;
    can_be_accessed_with_gamepads = t->can_be_accessed_with_gamepads;
    on_click_script_call = t->on_click_script_call;
    UpdateLayout();
    return true;
}

void UIComp::ApplyTemplate(const char* template_name) {
    UISet* templates = UIHost::Instance().template_set;
    UIComp* found = (templates && template_name) ? templates->FindComponent(template_name) : nullptr;
    if (!found) {
        const char* where = "templates.xml";
        if (screen) {
            const UISet* set = GetScreenUISet(screen);
            where = set ? set->name.c_str() : GetUIScreenView().GetName(screen);
        }
        SERVICE_POPUP(1, "Component template '%s' for '%s' not found in '%s'.", template_name ? template_name : "NULL",
                      TextOr(name, "NULL"), where);
        return;
    }
    const bool loaded = IsResourcesLoaded();
    if (loaded) ChangeResourceState(UI_RESOURCES_RELEASE);
    CopyValues(found);
    if (loaded) ChangeResourceState(UI_RESOURCES_ACQUIRE);
}

void UIComp::InitClone(UIComp* clone, const char* new_name) const {
    if (!clone) return;
    clone->name = new_name;
    clone->UpdateNameHash();
    clone->type = type;
    clone->CopyValues(this);
    clone->template_comp = template_comp;
    clone->SetParent(parent);
}

UIComp* UIComp::Clone(const char* new_name) {
    SERVICE_POPUP(1, "Trying to clone '%s' as UIComp base class. It makes no sense.", new_name ? new_name : "NULL");
    UIComp* clone = new UIComp;
    InitClone(clone, new_name);
    return clone;
}

// ---- Bitmaps and resources ----

bool UIComp::IsResourcesLoaded() const {
    const UISet* set = GetScreenUISet(screen);
    return set && set->resources_loaded;
}

void UIComp::ReleaseBitmap(dr_bitmap_t* bitmap) {
    if (!bitmap || !IsResourcesLoaded() || !features_available) return;
    if (dr && dr->graphics) dr->graphics->DR_Graphics_ReleaseBitmap(bitmap);
}

void UIComp::SetBitmap(dr_bitmap_t** member, const char* bitmap_name) {
    if (!member) return;
    if (*member && bitmap_name && (*member)->name && strcmp((*member)->name, bitmap_name) == 0) return;
    if (!dr || !dr->graphics) return;
    const int32_t manager_mode = UIHost::Instance().bitmap_cache_mode;
    const bool named = bitmap_name && *bitmap_name;
    dr_bitmap_t* handle = nullptr;
    if (named) {
        const bool preload = features_available && cache_mode == UI_CACHE_PRELOAD;
        handle = dr->graphics->DR_Graphics_LoadBitmap(bitmap_name, preload ? manager_mode : 0);
    }
    if (IsResourcesLoaded() && features_available) {
        if (*member) dr->graphics->DR_Graphics_ReleaseBitmap(*member);
        if (cache_mode != UI_CACHE_PRELOAD && named) handle = dr->graphics->DR_Graphics_LoadBitmap(bitmap_name, manager_mode);
    }
    *member = handle;
}

// ---- Problem report ----

void UIAcquireComponentBitmap(dr_bitmap_t** member) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    if (!member || !*member || !g) return;
    dr_bitmap_t* bitmap = *member;
    if (bitmap->references > 4) {
        const int one = 1;
        g->DR_Graphics_IncreaseBitmapReferenceCount(bitmap, &one);
    } else if (bitmap->name) {
        dr_bitmap_t* acquired = g->DR_Graphics_LoadBitmap(bitmap->name, UIHost::Instance().bitmap_cache_mode);
        if (acquired) *member = acquired;
    }
}

void UIComp::ReportDynamicText(const char* new_text) const {
    if (!loaded_from_file || !localize || !UIDeveloperMode() || UIHost::Instance().edit_mode) return;
    SERVICE_POPUP(1, "Setting dynamic text '%s' for localizable component '%s/%s'", new_text ? new_text : "",
                  screen ? GetUIScreenView().GetName(screen) : "", name.c_str());
}

void UIComp::ReportProblem(const char* message) const {
    if (!message) return;
    const UISet* screen_set = GetScreenUISet(screen);
    const char* set_name = screen_set ? screen_set->name.c_str() : "(NO SCREEN)";
    SERVICE_POPUP(1, "%s '%s' @ %s: %s", GetTypeName(type), TextOr(name, "(NULL)"), set_name, message);
}
