// The UI designer's component operations: reloading a screen's UI file in place, components
// made from files dropped onto the window, free names, cloning and deleting.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/service_messages.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_image.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_value.h"

namespace {

// The size of the buffer a dropped path is copied into, terminator included.
const size_t kDroppedPathSize = 512;

bool EndsWith(const char* text, const char* ending) {
    const size_t length = strlen(text), ending_length = strlen(ending);
    return length >= ending_length && strcmp(text + length - ending_length, ending) == 0;
}

// Sets a property of the component by name from text; false when it has no such property.
bool SetPropertyFromString(UIComp* comp, const char* property_name, const char* text) {
    const Array<UICompPropertyEntry>* table = comp->GetPropertyTable();
    for (int i = 0; table && i < table->Count(); i++) {
        if (strcmp((*table)[i].name, property_name) != 0) continue;
        (*table)[i].descriptor->SetFromString(comp, text);
        return true;
    }
    return false;
}

int IndexInSet(const UISet* set, const UIComp* comp) {
    for (int i = 0; set && i < set->GetComponentCount(); i++) {
        if (set->GetComponent(i) == comp) return i;
    }
    return -1;
}

}  // namespace

void ScreenManager::ReloadScreenUI(Screen* screen) {
    if (!screen || !screen->ui_set || screen->ui_set->name.IsEmpty()) return;
    screen->OnBeforeReloadUI();
    ReloadScreenStep(screen, 3);
    const String file = screen->ui_set->name;
    // The set's components go first: the selection, isolation and pointer slots forget them.
    screen->ui_set->RemoveAllComponents();
    delete screen->ui_set;
    screen->ui_set = nullptr;
    GetUISetForScreen(file.c_str(), screen);
    screen->OnAfterReloadUI();
    if (screen->ui_set) {
        screen->ui_set->UpdateLocalizations();
        screen->OnUpdateLocalizations();
        screen->ui_set->RefreshComponents();
    }
    ReloadScreenStep(screen, 2);
}

void ScreenManager::CreateComponentFromDroppedFile(const dr_event_t* event) {
    if (!event || event->type != DR_EVENT_FILE_DROPPED || !event->file_dropped.path) return;
    const char* dropped = event->file_dropped.path;

    // A bounded copy: a path that does not fit the buffer is refused as invalid.
    char path[kDroppedPathSize];
    const size_t length = strnlen(dropped, kDroppedPathSize);
    if (length >= kDroppedPathSize) {
        memcpy(path, dropped, kDroppedPathSize - 1);
        path[kDroppedPathSize - 1] = '\0';
        SERVICE_POPUP(1, "Creating dragged and dropped component failed, file path '%s' is invalid.", path);
        return;
    }
    memcpy(path, dropped, length + 1);

    const char* data = strstr(path, "data");
    const char* slash = data ? strchr(data + 4, '/') : nullptr;
    if (!slash) {
        SERVICE_POPUP(1, "Creating dragged and dropped component failed, file path '%s' is invalid.", path);
        return;
    }
    const char* file_name = slash + 1;
    const size_t name_length = strlen(file_name);
    int32_t kind = UICOMP_UNKNOWN;
    if (name_length > 4 && (EndsWith(file_name, ".bms") || EndsWith(file_name, ".jpg") ||
                            EndsWith(file_name, ".png") || EndsWith(file_name, ".tga"))) {
        kind = UICOMP_IMAGE;
    } else if (name_length > 6 && EndsWith(file_name, ".model")) {
        kind = UICOMP_MODEL;
    }
    if (kind == UICOMP_UNKNOWN) {
        SERVICE_POPUP(1, "Creating dragged and dropped component failed, file type of '%s' is invalid.", path);
        return;
    }

    Screen* top = GetScreenFromTop(0);
    if (!top) return;
    const float x = static_cast<float>(event->file_dropped.x) - offset_x;
    const float y = static_cast<float>(event->file_dropped.y) - offset_y;
    UIComp* comp = CreateComponent(kind, x, y, top);
    if (!comp) return;
    if (kind == UICOMP_IMAGE) {
        if (dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap) {
            static_cast<UICompImage*>(comp)->SetBitmap(dr->graphics->DR_Graphics_LoadBitmap(file_name, 0));
        }
    } else {
        SetPropertyFromString(comp, "model.model", file_name);
    }
    comp->Refresh();
}

String ScreenManager::MakeUniqueComponentName(const UIComp* comp) const {
    String result;
    if (!comp) return result;
    const char* name = comp->name.c_str();
    const size_t length = strlen(name);
    size_t digits_start = length;
    while (digits_start > 0 && isdigit(static_cast<unsigned char>(name[digits_start - 1]))) digits_start--;
    // A name of digits only keeps them all as its stem.
    const bool digits_only = digits_start == 0 && length > 0;
    String stem;
    long counter = 2;
    if (digits_only) {
        counter = atol(name) + 1;
    } else if (digits_start < length) {
        stem.AppendFormat("%.*s", static_cast<int>(digits_start), name);
        counter = atol(name + digits_start) + 1;
    } else {
        stem = name;
    }
    for (;; counter++) {
        result.AssignFormat("%s%ld", stem.c_str(), counter);
        if (!comp->screen || !comp->screen->GetComp(result.c_str())) break;
    }
    return result;
}

UIComp* ScreenManager::CloneComponent(UIComp* comp, bool with_children, float offset_x_fraction,
                                      float offset_y_fraction) {
    if (!comp) return nullptr;
    Screen* top = GetScreenFromTop(0);
    if (!top || !top->ui_set || top->ui_set->name.IsEmpty()) return nullptr;
    UISet* set = top->ui_set;

    const String new_name = MakeUniqueComponentName(comp);
    UIComp* clone = comp->Clone(new_name.c_str());
    if (!clone) return nullptr;
    clone->screen = comp->screen;
    clone->position_x = comp->position_x + offset_x_fraction;
    clone->position_y = comp->position_y + offset_y_fraction;
    clone->angle_z = comp->angle_z;
    clone->scale = comp->scale;
    const int source_index = IndexInSet(set, comp);
    set->InsertComponent(clone, source_index >= 0 ? source_index + 1 : 0);
    clone->Refresh();
    clone->ChangeResourceState(UI_RESOURCES_ACQUIRE);
    clone->SetParent(comp->parent);

    if (with_children) {
        // A copy: the clones join the set, not the source's list of children.
        Array<UIComp*> children = comp->children;
        for (int i = 0; i < children.Count(); i++) {
            UIComp* child_clone = CloneComponent(children[i], true, 0.0f, 0.0f);
            if (child_clone) child_clone->SetParent(clone);
        }
    }
    designer_selected = clone;
    return clone;
}

void ScreenManager::DeleteComponent(UIComp** reference, bool with_children) {
    if (!reference || !*reference) return;
    UIComp* comp = *reference;
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Deleting component '%s'..", comp->name.c_str());
    UIComp* parent = comp->parent;
    comp->SetParent(nullptr);
    Array<UIComp*> children = comp->children;
    if (with_children) {
        for (int i = 0; i < children.Count(); i++) {
            UIComp* child = children[i];
            DeleteComponent(&child, true);
        }
    } else {
        for (int i = children.Count() - 1; i >= 0; i--) children[i]->SetParent(parent);
    }

    Screen* screen = comp->screen;
    if (screen) {
        comp->OnScreenLeave(screen);
        comp->ChangeResourceState(UI_RESOURCES_RELEASE);
        UISet* set = screen->ui_set;
        if (set && !set->name.IsEmpty() && comp->type != UICOMP_UNKNOWN) {
            const int index = IndexInSet(set, comp);
            set->RemoveComponent(comp);
            if (index < 0 || set->GetComponentCount() == 0) {
                *reference = nullptr;
            } else if (index < set->GetComponentCount()) {
                *reference = set->GetComponent(index);
            } else {
                *reference = set->GetComponent(set->GetComponentCount() - 1);
            }
            ResetPointers();
            screen->last_selected_comp = nullptr;
        }
    }
    designer_selected = *reference;
}
