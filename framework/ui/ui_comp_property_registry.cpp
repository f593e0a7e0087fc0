// The property registry: one ordered list of (name, descriptor) per component kind, built once
// at screen-manager start-up and emptied at its shutdown.
#include "framework/ui/ui_comp_property_registry.h"

#include <cstring>
#include <vector>

#include "engine/core/name_hash.h"
#include "framework/ui/ui_comp.h"

namespace {

// Index 0 (UNKNOWN) stays empty and unused.
UICompPropertyList g_lists[UICOMP_TYPE_COUNT];
UICompPropertyBuilder g_builders[UICOMP_TYPE_COUNT];
bool g_built = false;

// Each kind's entry indices by name (the first entry of a name), made when Build ends: an
// open-addressed table of entry index + 1 (0 empty), its size a power of two at least twice the
// entry count, beside each entry's name hash. An Append or Clear after that leaves the kind's
// index out of date, and Find then goes through the list instead.
struct NameIndex {
    std::vector<int> slots;
    std::vector<uint32_t> hashes;
    bool current = false;
};
NameIndex g_index[UICOMP_TYPE_COUNT];

// Names are indexed by the UI-file reader's name hash (DRI_HashName), so that a key read from a
// file, which carries that hash, is looked up without hashing it again; the slot is taken from
// the hash's bits spread out.
size_t SlotOf(uint32_t hash, size_t mask) {
    const uint32_t h = hash * 2654435769u;
    return static_cast<size_t>(h ^ (h >> 15)) & mask;
}

bool SameText(const char* a, const char* b) { return strcmp(a, b) == 0; }

void MakeIndex(int32_t kind) {
    NameIndex& index = g_index[kind];
    const UICompPropertyList& list = g_lists[kind];
    size_t size = 16;
    while (size < 2 * static_cast<size_t>(list.Count())) size *= 2;
    index.slots.assign(size, 0);
    index.hashes.resize(static_cast<size_t>(list.Count()));
    for (int i = 0; i < list.Count(); i++) {
        const uint32_t hash = DRI_HashName(list[i].name);
        index.hashes[static_cast<size_t>(i)] = hash;
        size_t slot = SlotOf(hash, size - 1);
        bool taken = false;
        while (index.slots[slot] != 0) {
            const int other = index.slots[slot] - 1;
            if (index.hashes[static_cast<size_t>(other)] == hash && SameText(list[other].name, list[i].name)) {
                taken = true;  // an earlier entry of the same name is the one found
                break;
            }
            slot = (slot + 1) & (size - 1);
        }
        if (!taken) index.slots[slot] = i + 1;
    }
    index.current = true;
}

bool IsListedKind(int32_t kind) { return kind > UICOMP_UNKNOWN && kind < UICOMP_TYPE_COUNT; }

// "color.r" .. "color.a" address one float of the colour array.
template <int Part>
void* LocateColorPart(UIComp* comp) {
    return &comp->color[Part];
}

const char* const kTypeNames =
    "UNKNOWN,ALIGNER,BUTTON,CHECKBOX,EDITBOX,EMITTER,IMAGE,LIGHT,LISTBOX,MARKER,MODEL,NINEPATCH,PATH,RECTANGLE,"
    "SCRIPTABLE,SLIDER,TEXTBOX,TOUCHFIELD,WARPGRID,DROPDOWNLIST,SOUNDSOURCE,SHADERFILTER,CODEEDITOR";
const char* const kControlInterfaceNames =
    "NULL,MOUSE,TOUCH,GAMEPAD,KEYBOARD,GROUP_POINTER_BASED,GROUP_SELECTOR_BASED,GROUP_MOUSE_KEYBOARD,"
    "GROUP_MOUSE_KEYBOARD_TOUCH";
const char* const kDrawModeNames = "DRAW_NORMAL,DRAW_MIRRORED_VERTICAL,DRAW_MIRRORED_HORIZONTAL";
const char* const kControlMaskNames = "PLAYER_1,PLAYER_2,PLAYER_3,PLAYER_4,PLAYER_ANY,PLAYER_NONE";
const char* const kScaleTypeNames =
    "UNKNOWN,ACTUAL_SIZE,FIT_INSIDE_SCREEN,FIT_TO_COVER_SCREEN,FIT_TO_SCREEN_HEIGHT,STRETCH_TO_COVER_SCREEN,"
    "RELATIVE_TO_SCREEN_WIDTH,RELATIVE_TO_SCREEN_HEIGHT,RELATIVE_TO_SCREEN_SIZE";
const char* const kAlignNames = "RIGHT,BOTTOM,VCENTER,HCENTER";
const char* const kBlendModeNames =
    "NULL,NORMAL,ADDITIVE,REPLACE,SUBTRACTIVE,MULTIPLY,MULTIPLY_2X,MULTIPLY_ADD,MIX_ADD";
const char* const kPixelFilterNames = "NULL,POINT,LINEAR,ANISOTROPIC";
const char* const kCacheModeNames = "PRELOAD,LOAD_ON_ENTER_NEVER_RELEASE,LOAD_ON_ENTER_RELEASE_ON_LEAVE";

}  // namespace

void UICompPropertyRegistry::AppendCommonEntries(UICompPropertyList* list) {
    const int32_t S = UIVALUE_SAVED;
    typedef UIComp C;
    Append(list, "name", new UIValueString(UI_MEMBER(C, name), S | UIVALUE_NOT_READ | UIVALUE_NAME));
    Append(list, "type",
           new UIValueEnumeration(UI_MEMBER(C, type),
                                  UIVALUE_READ_ONLY | S | UIVALUE_ALWAYS_SAVED | UIVALUE_NOT_READ, kTypeNames));
    Append(list, "inherit",
           new UIValueUIComponent(UI_MEMBER(C, template_comp), UIVALUE_READ_ONLY | S | UIVALUE_NOT_READ));
    Append(list, "parent", new UIValueUIComponent(UI_MEMBER(C, parent), S | UIVALUE_NOT_READ));
    Append(list, "tooltip_text", new UIValueString(UI_MEMBER(C, tooltip_text), S | UIVALUE_DYNAMIC));
    Append(list, "position.x", new UIValueFloat(UI_MEMBER(C, position_x), S));
    Append(list, "position.y", new UIValueFloat(UI_MEMBER(C, position_y), S));
    Append(list, "position.z", new UIValueFloat(UI_MEMBER(C, position_z), S));
    Append(list, "angle.x", new UIValueFloat(UI_MEMBER(C, angle_x), S));
    Append(list, "angle.y", new UIValueFloat(UI_MEMBER(C, angle_y), S));
    Append(list, "angle.z", new UIValueFloat(UI_MEMBER(C, angle_z), S));
    // A second name of "angle.z" for scripts: never read from or written to UI files.
    Append(list, "angle", new UIValueFloat(UI_MEMBER(C, angle_z), UIVALUE_NOT_READ | UIVALUE_HIDDEN));
    Append(list, "position_offset.x", new UIValueFloat(UI_MEMBER(C, position_offset_x), 0));
    Append(list, "position_offset.y", new UIValueFloat(UI_MEMBER(C, position_offset_y), 0));
    Append(list, "position_offset.z", new UIValueFloat(UI_MEMBER(C, position_offset_z), 0));
    Append(list, "angle_offset.x", new UIValueFloat(UI_MEMBER(C, angle_offset_x), 0));
    Append(list, "angle_offset.y", new UIValueFloat(UI_MEMBER(C, angle_offset_y), 0));
    Append(list, "angle_offset.z", new UIValueFloat(UI_MEMBER(C, angle_offset_z), 0));
    Append(list, "save_to_ui_xml", new UIValueBoolean(UI_MEMBER(C, save_to_ui_xml), S));
    Append(list, "save_dynamic_content_to_ui_xml", new UIValueBoolean(UI_MEMBER(C, save_dynamic_content_to_ui_xml), S));
    Append(list, "visible", new UIValueBoolean(UI_MEMBER(C, visible), S));
    Append(list, "active", new UIValueBoolean(UI_MEMBER(C, active), S));
    Append(list, "localize", new UIValueBoolean(UI_MEMBER(C, localize), S));
    Append(list, "custom_draw", new UIValueBoolean(UI_MEMBER(C, custom_draw), S));
    Append(list, "required_features", new UIValueString(UI_MEMBER(C, required_features), S));
    Append(list, "required_control_interfaces", new UIValueString(UI_MEMBER(C, required_control_interfaces), S));
    Append(list, "visible_for_control_interface",
           new UIValueEnumeration(UI_MEMBER(C, visible_for_control_interface), S, kControlInterfaceNames));
    Append(list, "on_click_script_call", new UIValueString(UI_MEMBER(C, on_click_script_call), S));
    Append(list, "inherit_scale", new UIValueBoolean(UI_MEMBER(C, inherit_scale), S));
    Append(list, "inherit_angle", new UIValueBoolean(UI_MEMBER(C, inherit_angle), S));
    Append(list, "draw_mode", new UIValueEnumeration(UI_MEMBER(C, draw_mode), S, kDrawModeNames));
    Append(list, "width", new UIValueFloat(UI_MEMBER(C, width), UIVALUE_READ_ONLY));
    Append(list, "height", new UIValueFloat(UI_MEMBER(C, height), UIVALUE_READ_ONLY));
    Append(list, "width_before_scaling", new UIValueFloat(UI_MEMBER(C, width_before_scaling), UIVALUE_READ_ONLY));
    Append(list, "height_before_scaling", new UIValueFloat(UI_MEMBER(C, height_before_scaling), UIVALUE_READ_ONLY));
    Append(list, "can_be_accessed_with_gamepads", new UIValueBoolean(UI_MEMBER(C, can_be_accessed_with_gamepads), S));
    Append(list, "interactive", new UIValueBoolean(UI_MEMBER(C, interactive), S));
    Append(list, "selection_priority", new UIValueInteger(UI_MEMBER(C, selection_priority), S));
    Append(list, "color", new UIValueColor(UI_MEMBER(C, color), S));
    Append(list, "color.r", new UIValueFloat(UIValueMember{&LocateColorPart<0>}, UIVALUE_HIDDEN));
    Append(list, "color.g", new UIValueFloat(UIValueMember{&LocateColorPart<1>}, UIVALUE_HIDDEN));
    Append(list, "color.b", new UIValueFloat(UIValueMember{&LocateColorPart<2>}, UIVALUE_HIDDEN));
    Append(list, "color.a", new UIValueFloat(UIValueMember{&LocateColorPart<3>}, UIVALUE_HIDDEN));
    Append(list, "scale", new UIValueFloat(UI_MEMBER(C, scale), S | UIVALUE_NEEDS_REFRESH));
    Append(list, "scale_multiplier", new UIValueFloat(UI_MEMBER(C, scale_multiplier), UIVALUE_NEEDS_REFRESH));
    Append(list, "ui_scale_modifier", new UIValueFloat(UI_MEMBER(C, ui_scale_modifier), S | UIVALUE_NEEDS_REFRESH));
    Append(list, "alpha", new UIValueFloat(UI_MEMBER(C, alpha), 0));
    Append(list, "visibility_animation_time_multiplier",
           new UIValueFloat(UI_MEMBER(C, visibility_animation_time_multiplier), S));
    Append(list, "expanded_hit_area", new UIValueFloat(UI_MEMBER(C, expanded_hit_area), S));
    Append(list, "control_mask", new UIValueEnumeration(UI_MEMBER(C, control_mask), S, kControlMaskNames));
    Append(list, "scale_type", new UIValueEnumeration(UI_MEMBER(C, scale_type), S, kScaleTypeNames));
    Append(list, "align", new UIValueFlags(UI_MEMBER(C, align), S, kAlignNames));
    Append(list, "blend_mode", new UIValueEnumeration(UI_MEMBER(C, blend_mode), S, kBlendModeNames));
    Append(list, "pixel_filter", new UIValueEnumeration(UI_MEMBER(C, pixel_filter), S, kPixelFilterNames));
    Append(list, "cache_mode", new UIValueEnumeration(UI_MEMBER(C, cache_mode), S, kCacheModeNames));
    Append(list, "shader_effect", new UIValueShaderEffect(UI_MEMBER(C, shader_effect), S));
    Append(list, "snd_over", new UIValueSound(UI_MEMBER(C, snd_over), S));
    Append(list, "snd_press", new UIValueSound(UI_MEMBER(C, snd_press), S));
    Append(list, "snd_release", new UIValueSound(UI_MEMBER(C, snd_release), S));
    Append(list, "bm_selector", new UIValueBitmap(UI_MEMBER(C, bm_selector), S));
    Append(list, "user_string", new UIValueString(UI_MEMBER(C, user_string), S));
}

void UICompPropertyRegistry::Build() {
    if (g_built) return;
    RegisterUICompPropertyBuilders();
    for (int32_t kind = UICOMP_ALIGNER; kind < UICOMP_TYPE_COUNT; kind++) AppendCommonEntries(&g_lists[kind]);
    for (int32_t kind = UICOMP_ALIGNER; kind < UICOMP_TYPE_COUNT; kind++) {
        if (g_builders[kind]) g_builders[kind](&g_lists[kind]);
    }
    for (int32_t kind = UICOMP_ALIGNER; kind < UICOMP_TYPE_COUNT; kind++) MakeIndex(kind);
    g_built = true;
}

void UICompPropertyRegistry::Clear() {
    for (int32_t kind = 0; kind < UICOMP_TYPE_COUNT; kind++) {
        UICompPropertyList& list = g_lists[kind];
        for (int i = 0; i < list.Count(); i++) delete list[i].descriptor;
        list.Clear();
        g_index[kind].current = false;
    }
    g_built = false;
}

bool UICompPropertyRegistry::IsBuilt() { return g_built; }

const UICompPropertyList* UICompPropertyRegistry::GetList(int32_t kind) {
    return IsListedKind(kind) ? &g_lists[kind] : nullptr;
}

const UICompPropertyEntry* UICompPropertyRegistry::Find(int32_t kind, const char* property_name) {
    if (!IsListedKind(kind) || !property_name) return nullptr;
    return FindHashed(kind, property_name, DRI_HashName(property_name));
}

const UICompPropertyEntry* UICompPropertyRegistry::Find(int32_t kind, const char* property_name, uint32_t hash) {
    if (!IsListedKind(kind) || !property_name) return nullptr;
    return FindHashed(kind, property_name, hash);
}

// Names of the same length and bytes are the same text up to its end, so equal texts are the
// same names.
const UICompPropertyEntry* UICompPropertyRegistry::FindHashed(int32_t kind, const char* property_name,
                                                              uint32_t hash) {
    const UICompPropertyList& list = g_lists[kind];
    const NameIndex& index = g_index[kind];
    if (index.current) {
        const size_t mask = index.slots.size() - 1;
        for (size_t slot = SlotOf(hash, mask); index.slots[slot] != 0; slot = (slot + 1) & mask) {
            const int at = index.slots[slot] - 1;
            if (index.hashes[static_cast<size_t>(at)] == hash && SameText(list[at].name, property_name))
                return &list[at];
        }
        return nullptr;
    }
    for (int i = 0; i < list.Count(); i++) {
        if (SameText(list[i].name, property_name)) return &list[i];
    }
    return nullptr;
}

void UICompPropertyRegistry::Append(UICompPropertyList* list, const char* property_name, UIValue* descriptor) {
    list->Add(UICompPropertyEntry{property_name, descriptor});
    for (int32_t kind = 0; kind < UICOMP_TYPE_COUNT; kind++) {
        if (list == &g_lists[kind]) g_index[kind].current = false;
    }
}

void UICompPropertyRegistry::SetBuilder(int32_t kind, UICompPropertyBuilder builder) {
    if (IsListedKind(kind)) g_builders[kind] = builder;
}
