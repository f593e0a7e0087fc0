// The UI designer built into the screen manager: the switches of edit and resize mode, the
// size presets, the edit-mode commands on the selected component, the designer's pointer
// drags (move, scale, rotate, tilt, resize) and the help panel and resize-mode frame.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/core/root_services.h"
#include "engine/core/service_messages.h"
#include "engine/graphics/draw_values.h"
#include "framework/screens/keyboard_shortcuts.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/ui_comp_screen_quad.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"

namespace {

using namespace draw_values;

const int kKeyTab = 9;
const int kKeyShift = 16;
const int kKeyControl = 17;
const int kKeyAlt = 18;
const int kKeyEscape = 27;
const int kKeySpace = 32;
const int kKeyPageUp = 33;
const int kKeyPageDown = 34;
const int kKeyLeft = 37;
const int kKeyUp = 38;
const int kKeyRight = 39;
const int kKeyDown = 40;
const int kKeyDelete = 46;
const int kKeyNumPad1 = 97;
const int kKeyNumPad9 = 105;
const int kKeyNumPadPlus = 107;
const int kKeyNumPadMinus = 109;
const int kKeyF1 = 112;
const int kMouseLeft = 510;
const int kMouseRight = 511;

const float kPi = 3.14159265358979f;
// How near (in x and in y) a press must be to a corner of the selection to scale or rotate it.
const float kCornerReach = 6.0f;
// How near a press must be to an edge of the selection to resize it.
const float kEdgeReach = 8.0f;

bool KeyDown(int key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

const char* Call(const char* command, const char* parameter) {
    return (dr && dr->DR_Call) ? dr->DR_Call(command, parameter) : nullptr;
}

// An answer of a platform prompt; null when there is no prompt or it was cancelled.
const char* Prompt(const char* command, const char* parameter) {
    const char* answer = Call(command, parameter);
    return (answer && answer[0]) ? answer : nullptr;
}

void DebugPrint(const char* format, const char* text) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, text);
}

// Distance from p to the segment a..b.
float DistanceToSegment(const float* p, const float* a, const float* b) {
    const float abx = b[0] - a[0], aby = b[1] - a[1];
    const float length2 = abx * abx + aby * aby;
    float t = length2 > 0.0f ? ((p[0] - a[0]) * abx + (p[1] - a[1]) * aby) / length2 : 0.0f;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    const float dx = p[0] - (a[0] + t * abx), dy = p[1] - (a[1] + t * aby);
    return sqrtf(dx * dx + dy * dy);
}

// The numeric pad's keys 1..9 as alignment flags: 7 is top left, 5 centred, 3 bottom right.
const int32_t kNumPadAlign[9] = {1, 8, 0, 5, 12, 4, 3, 10, 2};

struct SizePreset {
    int key;
    int width, height;
};
const SizePreset kSizePresets[] = {
    {'1', 640, 640},  {'2', 854, 640},  {'3', 960, 640},  {'4', 1136, 640},  {'5', 1384, 640},
    {'6', 1494, 640}, {'7', 1024, 768}, {'8', 1280, 720}, {'9', 1920, 1080},
};

struct SizeName {
    int smaller, larger;
    const char* name;
};
const SizeName kSizeNames[] = {
    {240, 320, "QVGA"},
    {480, 640, "VGA"},
    {480, 800, "WVGA"},
    {272, 480, "Sony PSP"},
    {320, 480, "HVGA: iPhone 3G/S"},
    {544, 960, "Sony PS Vita"},
    {640, 640, "1:1 square"},
    {640, 854, "4:3 in 640p"},
    {640, 960, "iPhone 4"},
    {640, 1136, "iPhone 5"},
    {640, 1384, "iPhone X"},
    {640, 1494, "21:9 ultra wide"},
    {720, 1280, "720p"},
    {768, 1024, "iPad, PC/Mac default"},
    {1080, 1920, "1080p"},
    {1536, 2048, "iPad (Retina)"},
};

const char* SizeNameOf(int width, int height) {
    const int smaller = width < height ? width : height, larger = width < height ? height : width;
    for (const SizeName& entry : kSizeNames) {
        if (entry.smaller == smaller && entry.larger == larger) return entry.name;
    }
    return "";
}

struct HelpRow {
    const char* key;
    const char* text;
};
const HelpRow kHelpRows[] = {
    {"Ctrl+LMB", "Hold down to move component under cursor."},
    {"Alt+Ctrl+LMB", "Hold down to move current selected component."},
    {"Tab", "Select next component. Shift+Tab selects the previous one."},
    {"Z/z", "Move component back/forth in Z order."},
    {"NumPad", "Align comp. (eg. 7 is topleft, 8 is top, 5 is center and so on. Try it.)"},
    {"L", "Load/Reload ui file."},
    {"S", "Save ui file."},
    {"K", "Localize comp on/off (affects components with text)"},
    {"C", "Clone selected comp"},
    {"Del", "Delete selected comp"},
    {"E", "Edit component Text (if applicaple)"},
    {"N", "Edit component Name"},
    {"P", "Edit component Parent"},
    {"I", "Edit component Inherit value"},
    {"B", "Browse for component bitmap image. (For Labels)"},
    {"A", "Add new component at mouse cursor."},
    {"W", "Isolate selected component for editing."},
    {"O", "Open selected component properties."},
};

// The program descriptor's window size; the virtual screen's when there is no program.
void ProgramSize(const ScreenManager& manager, int* width, int* height) {
    if (DRI_Program) {
        *width = DRI_Program->parameters.width;
        *height = DRI_Program->parameters.height;
    } else {
        *width = manager.virtual_width;
        *height = manager.virtual_height;
    }
}

// Asks the platform to re-create the window at the given size.
void ReinitializeWindow(int width, int height) {
    Call("Hacks", "AllowAllResolutions");
    if (!DRI_Program || !dr || !dr->DR_ReinitializeWithParameters) return;
    dr_parameters_t parameters = DRI_Program->parameters;
    parameters.width = width;
    parameters.height = height;
    dr->DR_ReinitializeWithParameters(&parameters);
}

// Parses "WIDTHxHEIGHT" (480 high when there is no "x").
void ParseCustomSize(const char* text, int* width, int* height) {
    *width = atoi(text);
    const char* x = strchr(text, 'x');
    *height = x ? atoi(x + 1) : 480;
}

// Turns a window point back into a component's position: relative to its parent, rotated
// back by the parent's angle when it inherits the angle, as a fraction of the parent's size.
void ScreenPointToPosition(const UIComp* comp, float sx, float sy, float* px, float* py) {
    const ScreenManager& manager = ScreenManager::Instance();
    float fx, fy;
    if (comp->parent) {
        float ox = 0.0f, oy = 0.0f;
        comp->parent->GetScreenPosition(&ox, &oy);
        float dx = sx - ox, dy = sy - oy;
        if (comp->inherit_angle) {
            const float a = comp->parent->GetInheritedAngle();
            if (a != 0.0f) {
                const float c = cosf(a), s = sinf(a);
                const float rx = c * dx + s * dy, ry = -s * dx + c * dy;
                dx = rx;
                dy = ry;
            }
        }
        fx = comp->parent->width != 0.0f ? dx / comp->parent->width : 0.0f;
        fy = comp->parent->height != 0.0f ? dy / comp->parent->height : 0.0f;
    } else {
        fx = (sx - manager.offset_x) / static_cast<float>(manager.virtual_width);
        fy = (sy - manager.offset_y) / static_cast<float>(manager.virtual_height);
    }
    *px = fx - comp->position_offset_x;
    *py = fy - comp->position_offset_y;
}

// Cuts to two decimals toward zero; the small allowance keeps 0.29 from becoming 0.28.
float CutToHundredths(float value) {
    const float scaled = value * 100.0f;
    return truncf(scaled + (scaled >= 0.0f ? 1e-3f : -1e-3f)) / 100.0f;
}

// Applies the layout after a designer change of placement, scale or size.
void RelayoutComp(UIComp* comp) {
    comp->relayout = true;
    comp->UpdateScale();
    comp->UpdatePlacement();
    comp->UpdateLayout();
    comp->UpdateTransform();
}

}  // namespace

// ---- Shortcuts ----

bool ScreenManager::IsShortcutPressed(const dr_event_t* event, const char* shortcut_name) const {
    // The designer's own table, apart from the editors' program-wide one.
    static const KeyboardShortcuts& shortcuts = []() -> const KeyboardShortcuts& {
        static KeyboardShortcuts table;
        RegisterKeyboardShortcut(&table, "UNDO", "Undo", 'Z', SHORTCUT_KEY_CONTROL, 0);
        RegisterKeyboardShortcut(&table, "REDO", "Redo", 'Z', SHORTCUT_KEY_CONTROL, SHORTCUT_KEY_SHIFT);
        return table;
    }();
    return shortcuts.IsPressed(event, shortcut_name);
}

// ---- Switches and size presets ----

void ScreenManager::HandleDesignerSwitchKeys(dr_event_t* event) {
    if (!event || event->type != DR_EVENT_KEY_DOWN) return;
    const int32_t key = event->key.key;
    const bool control = KeyDown(kKeyControl);

    const bool toggle_edit = control && key == 'E';
    const bool toggle_resize = control && key == 'R';
    if (toggle_edit) {
        ResetPointers();
        edit_mode = !edit_mode;
        draw_everything = true;
        designer_isolated = nullptr;
        Screen* top = GetScreenFromTop(0);
        if (designer_selected && (!top || designer_selected->screen != top)) designer_selected = nullptr;
        // The screen as it is when editing starts is the state the first edit's undo returns to.
        if (edit_mode && top) undo_stack.Push(top);
        if (top) top->OnEditModeToggled();
    }
    if (toggle_resize) {
        resize_mode = !resize_mode;
        draw_everything = true;
    }
    if (toggle_edit || toggle_resize) {
        Call("ClipCursor", "0");
        const char* desktop_width = Call("PlatformInfo", "DesktopWidth");
        const char* desktop_height = Call("PlatformInfo", "DesktopHeight");
        int width = 1230, height = 768;
        if (desktop_width && desktop_height && desktop_width[0] && desktop_height[0]) {
            width = atoi(desktop_width);
            height = atoi(desktop_height);
        }
        SetVirtualScreenSize(virtual_width, virtual_height);
        Update(0.0f);
        ReinitializeWindow(width, height);
        return;
    }

    if (control && key == 'T' && draw_everything) {
        int window_width = 0, window_height = 0;
        ProgramSize(*this, &window_width, &window_height);
        if (window_width != virtual_width || window_height != virtual_height) {
            resize_mode = false;
            edit_mode = false;
            draw_everything = true;
            SetVirtualScreenSize(virtual_width, virtual_height);
            ReinitializeWindow(virtual_width, virtual_height);
        }
        return;
    }

    if (!resize_mode) return;
    if (key == kKeyNumPadPlus || key == kKeyNumPadMinus) {
        SetUIScaleModifier(ui_scale_modifier + (key == kKeyNumPadPlus ? 0.1f : -0.1f));
        return;
    }
    int width = 0, height = 0;
    if (key == '0') {
        char current[64];
        snprintf(current, sizeof(current), "%dx%d", virtual_width, virtual_height);
        const char* answer = Prompt("EditValue: Enter custom resolution", current);
        if (!answer) return;
        ParseCustomSize(answer, &width, &height);
    } else {
        for (const SizePreset& preset : kSizePresets) {
            if (preset.key != key) continue;
            width = preset.width;
            height = preset.height;
            if (reference_height > reference_width) {
                width = preset.height;
                height = preset.width;
            }
        }
    }
    if (width < 1 || height < 1) return;
    const int target_width = size_animation_progress > 0.0f ? size_animation_target[0] : virtual_width;
    const int target_height = size_animation_progress > 0.0f ? size_animation_target[1] : virtual_height;
    if (width == target_width && height == target_height) return;
    AnimateVirtualScreenSize(width, height);
    size_animation_progress = 0.001f;
}

// ---- Edit-mode events ----

void ScreenManager::HandleEditModeEvent(dr_event_t* event) {
    if (!event) return;
    Screen* top = GetScreenFromTop(0);
    ScreenPointer* slot = &pointers[0];
    const int32_t type = event->type;

    if (type == DR_EVENT_POINTER_MOVE || type == DR_EVENT_POINTER_DOWN || type == DR_EVENT_POINTER_UP) {
        if (event->pointer.pointer_index == 0) {
            slot->position[0] = static_cast<float>(event->pointer.x);
            slot->position[1] = static_cast<float>(event->pointer.y);
        }
    }

    if (type == DR_EVENT_POINTER_DOWN) {
        undo_stack.Push(top);
        const int32_t button = event->pointer.button_key;
        if (button == kMouseRight && !slot->pressed) {
            const float x = static_cast<float>(event->pointer.x), y = static_cast<float>(event->pointer.y);
            UIComp* under = FindCompAtPointer(x, y, KeyDown(kKeyShift));
            if (designer_selected && designer_selected != &placeholder_comp && designer_selected == under) {
                OpenComponentProperties(designer_selected, x, y);
            } else {
                OpenAddComponentPicker(x - offset_x, y - offset_y);
            }
        } else if (button == kMouseLeft && event->pointer.pointer_index == 0) {
            slot->button_down = true;
            UpdateDesignerPointers(0.0f);
        }
    } else if (type == DR_EVENT_POINTER_UP) {
        if (event->pointer.button_key == kMouseLeft && event->pointer.pointer_index == 0) {
            slot->button_down = false;
            UpdateDesignerPointers(0.0f);
        }
        undo_stack.Push(top);
    } else if (type == DR_EVENT_POINTER_MOVE) {
        if (event->pointer.pointer_index == 0) UpdateDesignerPointers(0.0f);
    } else if (type == DR_EVENT_KEY_DOWN) {
        const int32_t key = event->key.key;
        UISet* set = top ? top->ui_set : nullptr;
        const bool has_file = set && !set->name.IsEmpty();
        const bool selection = designer_selected && designer_selected != &placeholder_comp;
        if (key == 'L' && has_file) {
            ReloadScreenUI(top);
            UpdateScreen(top, 0.0f);
        } else if (key == 'O' && selection) {
            OpenComponentProperties(designer_selected, slot->position[0], slot->position[1]);
        } else if (key == 'S') {
            if (has_file) set->Save();
            ResetPointers();
            return;
        } else if (key == kKeyTab && !designer_selected && set && set->GetComponentCount() > 0) {
            designer_selected = set->GetComponent(0);
        } else if (key == kKeySpace && selection) {
            UIComp* comp = designer_selected;
            const UIComp* base = comp->template_comp;
            comp->scale = base ? base->scale : 1.0f;
            comp->angle_x = base ? base->angle_x : 0.0f;
            comp->angle_y = base ? base->angle_y : 0.0f;
            comp->angle_z = base ? base->angle_z : 0.0f;
            comp->position_z = 0.0f;
            comp->angle_offset_x = comp->angle_offset_y = comp->angle_offset_z = 0.0f;
            comp->scale_multiplier = 1.0f;
            RelayoutComp(comp);
        } else if (key == 'D') {
            OpenComponentPicker("select", designer_selected, !(KeyDown(kKeyControl) || KeyDown(kKeyShift)), 5.0f, 5.0f);
        }
        const bool undo = IsShortcutPressed(event, "UNDO"), redo = IsShortcutPressed(event, "REDO");
        if ((undo || redo) && top) {
            // A change no press or release recorded yet becomes its own step first, so that
            // the undo takes back exactly the last change.
            if (undo) undo_stack.Push(top);
            ReloadScreenStep(top, 3);
            const bool restored = undo ? undo_stack.Undo() : undo_stack.Redo();
            ReloadScreenStep(top, 2);
            if (restored) return;
        }
    } else if (type == DR_EVENT_FILE_DROPPED) {
        CreateComponentFromDroppedFile(event);
    }

    if (designer_selected) {
        if (type == DR_EVENT_KEY_DOWN) {
            HandleEditModeKey(event->key.key);
        } else if (type == DR_EVENT_KEY_UP) {
            undo_stack.Push(top);
        }
    }
}

// ---- Commands on the selected component ----

namespace {

// Strips the first search path that is a prefix of path; empty when none is.
String MakeSearchPathRelative(const char* path) {
    String result;
    if (!path || !dr || !dr->fs || !dr->fs->DR_FileSystem_GetSearchPaths) return result;
    dr_string_list_t* paths = dr->fs->DR_FileSystem_GetSearchPaths();
    if (!paths) return result;
    for (int i = 0; i < paths->count; i++) {
        const char* prefix = paths->items[i];
        if (!prefix || !prefix[0]) continue;
        const size_t length = strlen(prefix);
        if (strncmp(path, prefix, length) == 0) {
            result = path + length;
            break;
        }
    }
    if (dr->DR_ReleaseStringList) dr->DR_ReleaseStringList(paths);
    return result;
}

// A file chosen with the native dialog, made relative to a search path; empty when the dialog
// is missing or cancelled or the file lies outside every search path (then with a popup).
String BrowseForFile(const char* folder, const char* filter) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_ShowNativeFileSelectDialog) return String();
    const char* chosen = dr->fs->DR_FileSystem_ShowNativeFileSelectDialog(folder, filter, 0);
    if (!chosen || !chosen[0]) return String();
    DebugPrint("Selected '%s'", chosen);
    String relative = MakeSearchPathRelative(chosen);
    if (relative.IsEmpty()) {
        SERVICE_POPUP(1, "The file needs to be located under one of added DR search paths.\nThis isn't: '%s'", chosen);
    }
    return relative;
}

void BrowseForComponentFile(UIComp* comp) {
    dr_graphics_api_t* g = dr ? dr->graphics : nullptr;
    String file;
    switch (comp->type) {
        case UICOMP_IMAGE:
            DebugPrint("%s", "Browsing for component image..");
            file = BrowseForFile("res://data/ui/gfx/", "*.png,*.jpg");
            if (file.IsEmpty() || !g) return;
            static_cast<UICompImage*>(comp)->SetBitmap(g->DR_Graphics_LoadBitmap(file.c_str(), 4));
            break;
        case UICOMP_BUTTON:
            DebugPrint("%s", "Browsing for button component image..");
            file = BrowseForFile("res://data/ui/gfx/", "*.png,*.jpg,*.tga");
            if (file.IsEmpty() || !g) return;
            static_cast<UICompButton*>(comp)->SetBitmap(g->DR_Graphics_GetBitmap(file.c_str()));
            break;
        case UICOMP_CHECKBOX:
        case UICOMP_EDITBOX:
        case UICOMP_LISTBOX:
        case UICOMP_TEXTBOX:
            DebugPrint("%s", "Browsing for component font or fx..");
            file = BrowseForFile("res://data/fonts/", "*.mft");
            if (file.IsEmpty() || !g) return;
            if (comp->type == UICOMP_CHECKBOX) {
                static_cast<UICompCheckbox*>(comp)->SetFont(g->DR_Graphics_GetFont(file.c_str()));
            } else if (comp->type == UICOMP_LISTBOX) {
                static_cast<UICompListbox*>(comp)->SetFont(g->DR_Graphics_GetFont(file.c_str()));
            } else {
                // The edit box and the text box take the font through their "font" property.
                const Array<UICompPropertyEntry>* table = comp->GetPropertyTable();
                for (int i = 0; table && i < table->Count(); i++) {
                    if (strcmp((*table)[i].name, "font") == 0) (*table)[i].descriptor->SetFromString(comp, file.c_str());
                }
            }
            break;
        case UICOMP_EMITTER:
            DebugPrint("%s", "Browsing for component font or fx..");
            file = BrowseForFile("res://data/effects/", "*.xml");
            if (file.IsEmpty()) return;
            {
                const Array<UICompPropertyEntry>* table = comp->GetPropertyTable();
                for (int i = 0; table && i < table->Count(); i++) {
                    if (strcmp((*table)[i].name, "emitter.effect") == 0) (*table)[i].descriptor->SetFromString(comp, file.c_str());
                }
            }
            break;
        default:
            return;
    }
    comp->Refresh();
}

}  // namespace

void ScreenManager::HandleEditModeKey(int32_t key) {
    UIComp* comp = designer_selected;
    if (!comp) return;
    ScreenPointer* slot = &pointers[0];
    if (key == 'A') {
        OpenAddComponentPicker(slot->position[0] - offset_x, slot->position[1] - offset_y);
        return;
    }
    if (comp == &placeholder_comp) return;

    const bool shift = KeyDown(kKeyShift);
    float parent_width = static_cast<float>(virtual_width), parent_height = static_cast<float>(virtual_height);
    if (comp->parent) {
        parent_width = comp->parent->width;
        parent_height = comp->parent->height;
    }
    float step_x = parent_width != 0.0f ? 1.0f / parent_width : 0.0f;
    float step_y = parent_height != 0.0f ? 1.0f / parent_height : 0.0f;
    if (shift) {
        step_x *= 10.0f;
        step_y *= 10.0f;
    }

    if (key == kKeyEscape) {
        designer_isolated = nullptr;
        return;
    }
    if (key == 'W') {
        if (designer_isolated) {
            designer_isolated = nullptr;
        } else if (comp->type == UICOMP_WARPGRID || comp->type == UICOMP_PATH) {
            designer_isolated = comp;
        }
        return;
    }
    if (designer_isolated) return;

    Screen* top = GetScreenFromTop(0);
    UISet* set = top ? top->ui_set : nullptr;
    const bool has_file = set && !set->name.IsEmpty();
    bool moved = false;
    switch (key) {
        case kKeyTab: {
            DebugPrint("Component '%s'..", comp->name.c_str());
            DebugPrint("%s", shift ? "back." : "front.");
            if (!has_file) break;
            int index = -1;
            for (int i = 0; i < set->GetComponentCount(); i++) {
                if (set->GetComponent(i) == comp) index = i;
            }
            if (index < 0) break;
            const int next = index + (shift ? -1 : 1);
            if (next < 0 || next >= set->GetComponentCount()) break;
            designer_selected = set->GetComponent(next);
            SetFocusComp(slot, designer_selected);
            break;
        }
        case kKeyPageUp: comp->position_z += step_y, moved = true; break;
        case kKeyPageDown: comp->position_z -= step_y, moved = true; break;
        case kKeyLeft: comp->position_x -= step_x, moved = true; break;
        case kKeyRight: comp->position_x += step_x, moved = true; break;
        case kKeyUp: comp->position_y -= step_y, moved = true; break;
        case kKeyDown: comp->position_y += step_y, moved = true; break;
        case kKeyDelete: DeleteComponent(&designer_selected, shift); break;
        case 'B': BrowseForComponentFile(comp); break;
        case 'C': CloneComponent(comp, shift, 0.05f, 0.05f); break;
        case 'E': {
            const bool has_text =
                comp->type == UICOMP_BUTTON || comp->type == UICOMP_CHECKBOX || comp->type == UICOMP_TEXTBOX;
            const String current = has_text ? GetCompText(comp, "") : String();
            const char* answer = Prompt("EditValue: Component Text", has_text ? current.c_str() : nullptr);
            if (!answer || !has_text) break;
            DebugPrint("Got value '%s'", answer);
            const String value = answer;
            if (comp->type == UICOMP_BUTTON) static_cast<UICompButton*>(comp)->SetText("%s", value.c_str());
            if (comp->type == UICOMP_CHECKBOX) static_cast<UICompCheckbox*>(comp)->SetText("%s", value.c_str());
            if (comp->type == UICOMP_TEXTBOX) static_cast<UICompTextbox*>(comp)->SetText("%s", value.c_str());
            break;
        }
        case 'I': OpenReferencePicker(comp, "inherit", comp->template_comp); break;
        case 'K':
            comp->localize = !comp->localize;
            comp->UpdateText();
            break;
        case 'N': {
            const String current = comp->name;
            const char* answer = Prompt("EditValue: Component Name", current.c_str());
            if (!answer) break;
            DebugPrint("Got value '%s'", answer);
            comp->name = answer;
            comp->UpdateNameHash();
            break;
        }
        case 'P': OpenReferencePicker(comp, "parent", comp->parent); break;
        case 'Z': {
            if (!has_file) break;
            const int step = shift ? -1 : 1;
            if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Changing component '%s' Z order by %d..", comp->name.c_str(), step);
            set->MoveComponent(comp, step);
            break;
        }
        default:
            if (key >= kKeyNumPad1 && key <= kKeyNumPad9) {
                const int32_t flags = kNumPadAlign[key - kKeyNumPad1];
                if (KeyDown(kKeyControl)) {
                    if (comp->type == UICOMP_TEXTBOX) static_cast<UICompTextbox*>(comp)->SetTextAlign(flags);
                    if (comp->type == UICOMP_BUTTON) static_cast<UICompButton*>(comp)->SetTextAlign(flags);
                } else {
                    comp->SetAlign(flags);
                }
            }
            break;
    }
    if (moved) RelayoutComp(comp);
}

// ---- The designer's pointer ----

void ScreenManager::DecideDesignerDrag(ScreenPointer* pointer) {
    UIComp* selected = designer_selected != &placeholder_comp ? designer_selected : nullptr;
    int32_t drag = 0;
    // Alt keeps the present selection: it stands for what the pointer hovers.
    if (designer_selected && KeyDown(kKeyAlt)) pointer->hovered = designer_selected;
    if (selected) {
        UICompScreenQuad quad;
        quad.FromComponent(selected);
        const float* p = pointer->position;
        for (int i = 0; i < 4 && !drag; i++) {
            if (fabsf(p[0] - quad.corners[i][0]) < kCornerReach && fabsf(p[1] - quad.corners[i][1]) < kCornerReach) {
                drag = KeyDown(kKeyAlt) ? (KeyDown(kKeyShift) ? 4 : 5) : 3;
            }
        }
        for (int i = 0; i < 4 && !drag; i++) {
            if (DistanceToSegment(p, quad.corners[i], quad.corners[(i + 1) & 3]) >= kEdgeReach) continue;
            // Edges in corner order: top, right, bottom, left.
            if (i == 1 || i == 3) {
                if (selected->CanResizeWidth()) drag = 6;
            } else if (selected->CanResizeHeight()) {
                drag = 7;
            }
            break;
        }
        if (KeyDown(kKeyControl)) drag = 2;
    }
    pointer->designer_drag = drag;
    if (drag) {
        SetPressedComp(pointer, selected);
        return;
    }
    UIComp* target = pointer->hovered ? pointer->hovered : &placeholder_comp;
    SetPressedComp(pointer, target);
    SetFocusComp(pointer, target);
    designer_selected = target;
    if (target != &placeholder_comp) last_pressed_comp = target;
}

void ScreenManager::ApplyDesignerDrag(ScreenPointer* pointer) {
    UIComp* comp = pointer->pressed;
    if (!comp || comp == &placeholder_comp || !pointer->designer_drag) return;

    if (KeyDown(kKeyEscape)) {
        comp->position_x = pointer->snapshot_position[0];
        comp->position_y = pointer->snapshot_position[1];
        comp->angle_x = pointer->snapshot_angle[0];
        comp->angle_y = pointer->snapshot_angle[1];
        comp->angle_z = pointer->snapshot_angle[2];
        comp->scale = pointer->snapshot_scale;
        comp->SetSize(comp->CanResizeWidth() ? pointer->snapshot_size[0] : 0.0f,
                      comp->CanResizeHeight() ? pointer->snapshot_size[1] : 0.0f);
        RelayoutComp(comp);
        pointer->designer_drag = 0;
        SetPressedComp(pointer, &placeholder_comp);
        return;
    }

    const bool shift = KeyDown(kKeyShift);
    const float* p = pointer->position;
    const float* start = pointer->press_position;
    float cx = 0.0f, cy = 0.0f;
    comp->GetScreenPosition(&cx, &cy);
    switch (pointer->designer_drag) {
        case 2: {
            float px = 0.0f, py = 0.0f;
            ScreenPointToPosition(comp, p[0] - pointer->press_offset[0], p[1] - pointer->press_offset[1], &px, &py);
            if (shift) {
                px = CutToHundredths(px);
                py = CutToHundredths(py);
            }
            comp->position_x = px;
            comp->position_y = py;
            break;
        }
        case 3: {
            const float d0 = hypotf(start[0] - cx, start[1] - cy), d = hypotf(p[0] - cx, p[1] - cy);
            if (d0 > 5.0f && d > 5.0f) comp->scale = pointer->snapshot_scale * d / d0;
            break;
        }
        case 5: {
            float angle = pointer->snapshot_angle[2] + atan2f(start[0] - cx, start[1] - cy) - atan2f(p[0] - cx, p[1] - cy);
            if (shift) {
                const float quarter = kPi / 4.0f;
                angle = roundf(angle / quarter) * quarter;
            }
            comp->angle_z = angle;
            break;
        }
        case 4: {
            int window_width = 0, window_height = 0;
            ProgramSize(*this, &window_width, &window_height);
            if (window_width > 0) comp->angle_y = pointer->snapshot_angle[1] + 4.0f * kPi * (p[0] - start[0]) / window_width;
            if (window_height > 0)
                comp->angle_x = pointer->snapshot_angle[0] + 4.0f * kPi * (p[1] - start[1]) / window_height;
            break;
        }
        case 6:
        case 7: {
            const bool horizontal = pointer->designer_drag == 6;
            const float scale = comp->final_scale != 0.0f ? comp->final_scale : 1.0f;
            float movement = (horizontal ? p[0] - start[0] : p[1] - start[1]) / scale;
            const int32_t centre_flag = horizontal ? 8 : 4;   // HCENTER, VCENTER
            const int32_t far_flag = horizontal ? 1 : 2;      // RIGHT, BOTTOM
            if (comp->align & centre_flag) {
                movement *= 2.0f;
                if ((horizontal ? start[0] < cx : start[1] < cy)) movement = -movement;
            } else if (comp->align & far_flag) {
                movement = -movement;
            }
            float size = pointer->snapshot_size[horizontal ? 0 : 1] + movement;
            if (shift) size = truncf(size / 10.0f) * 10.0f;
            comp->SetSize(horizontal ? size : 0.0f, horizontal ? 0.0f : size);
            break;
        }
        default: break;
    }
    RelayoutComp(comp);
}

// ---- Drawing ----

void ScreenManager::DrawEditModeHelp() {
    dr_graphics_api_t* g = G();
    if (!g) return;
    Color(0.0f, 0.0f, 0.0f);
    Alpha(0.85f);
    Rect(40.0f, 40.0f, 760.0f, 500.0f);
    Color(1.0f, 1.0f, 1.0f);
    Alpha(1.0f);
    Line(40.0f, 40.0f, 800.0f, 40.0f);
    Line(800.0f, 40.0f, 800.0f, 540.0f);
    Line(800.0f, 540.0f, 40.0f, 540.0f);
    Line(40.0f, 540.0f, 40.0f, 40.0f);
    TextAlign(0);
    dr_font_t* font = g->DR_Graphics_GetFont("core/console.mft");
    const float line_height = g->DR_Graphics_GetTextHeight ? g->DR_Graphics_GetTextHeight(font, "%s", "Ag") : 12.0f;
    float x = 54.0f, y = 54.0f;
    g->DR_Graphics_DrawText(font, &x, &y, "%s", "Commands:   (LMB is left mouse button, RMB is the right one)");
    y += line_height + 4.0f;
    for (const HelpRow& row : kHelpRows) {
        float kx = 54.0f, dx = 154.0f, ry = y;
        g->DR_Graphics_DrawText(font, &kx, &ry, "%s", row.key);
        ry = y;
        g->DR_Graphics_DrawText(font, &dx, &ry, "%s", row.text);
        y += line_height - 1.0f;
    }
}

void ScreenManager::DrawResizeModeFrame() {
    dr_graphics_api_t* g = G();
    if (!g) return;
    float window_width = 0.0f, window_height = 0.0f;
    GetWindowSize(&window_width, &window_height);
    const float vx = offset_x, vy = offset_y;
    const float vw = static_cast<float>(virtual_width), vh = static_cast<float>(virtual_height);
    g->DR_Graphics_SetBlend(UI_BLEND_NORMAL);
    Color(1.0f, 1.0f, 1.0f);
    Alpha(1.0f);
    const float frame = 7.0f;
    Rect(vx - frame, vy - frame, vw + 2.0f * frame, frame);
    Rect(vx - frame, vy + vh, vw + 2.0f * frame, frame);
    Rect(vx - frame, vy, frame, vh);
    Rect(vx + vw, vy, frame, vh);
    Color(0.0f, 0.0f, 0.0f);
    Alpha(edit_mode ? 0.75f : 1.0f);
    const float left = vx - frame, top = vy - frame, right = vx + vw + frame, bottom = vy + vh + frame;
    if (top > 0.0f) Rect(0.0f, 0.0f, window_width, top);
    if (bottom < window_height) Rect(0.0f, bottom, window_width, window_height - bottom);
    if (left > 0.0f) Rect(0.0f, top, left, bottom - top);
    if (right < window_width) Rect(right, top, window_width - right, bottom - top);

    if (resize_mode && edit_mode) {
        Color(0.0f, 1.0f, 1.0f);
        Alpha(1.0f);
        const float sw = vw * 0.9f, sh = vh * 0.9f, sx = vx + (vw - sw) / 2.0f, sy = vy + (vh - sh) / 2.0f;
        Line(sx, sy, sx + sw, sy);
        Line(sx + sw, sy, sx + sw, sy + sh);
        Line(sx + sw, sy + sh, sx, sy + sh);
        Line(sx, sy + sh, sx, sy);
    }
    if (resize_mode && vw > 2.0f * vh) {
        const float s = reference_height > 0 ? vh / static_cast<float>(reference_height) : 1.0f;
        const float strip = 64.0f * s;
        Color(1.0f, 0.0f, 1.0f);
        Alpha(0.2f);
        Rect(vx, vy, strip, vh);
        Rect(vx + vw - strip, vy, strip, vh);
        Alpha(0.4f);
        const float block = 360.0f * s;
        Rect(vx, vy + (vh - block) / 2.0f, strip, block);
        Rect(vx + vw - strip, vy + (vh - block) / 2.0f, strip, block);
        const float corner = 30.0f * s;
        Rect(vx, vy, corner, corner);
        Rect(vx + vw - corner, vy, corner, corner);
        Rect(vx, vy + vh - corner, corner, corner);
        Rect(vx + vw - corner, vy + vh - corner, corner, corner);
        const float aspect = vw / vh;
        const float bar = fmaxf(aspect / 2.0f, 1.0f) * 364.0f * s;
        Rect(vx + (vw - bar) / 2.0f, vy + vh - 32.0f * s, bar, 32.0f * s);
        Color(1.0f, 1.0f, 1.0f);
        Alpha(0.8f);
        TextAlign(12);
        dr_font_t* font = g->DR_Graphics_GetFont("core/console.mft");
        for (int side = 0; side < 2; side++) {
            TextTransform(1.5f * s, 1.5f * s, side == 0 ? -kPi / 2.0f : kPi / 2.0f);
            float tx = side == 0 ? vx + strip / 2.0f : vx + vw - strip / 2.0f, ty = vy + vh / 2.0f;
            g->DR_Graphics_DrawText(font, &tx, &ty, "%s", "iPhone X Notch");
        }
        TextTransform(1.0f, 1.0f, 0.0f);
    }

    Color(1.0f, 1.0f, 1.0f);
    Alpha(1.0f);
    TextAlign(0);
    TextTransform(1.0f, 1.0f, 0.0f);
    TextWrap(0.0f);
    dr_font_t* font = g->DR_Graphics_GetFont("core/console.mft");
    float tx = vx + 3.0f, ty = vy + vh + 10.0f;
    g->DR_Graphics_DrawText(font, &tx, &ty, "%d x %d (%s)", virtual_width, virtual_height,
                            SizeNameOf(virtual_width, virtual_height));
}

// Whether the help panel is asked for this frame (F1 held in edit mode).
bool ScreenManager::IsDesignerHelpShown() const { return edit_mode && KeyDown(kKeyF1); }
