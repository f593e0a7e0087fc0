// The screen base class as far as UI sets and components use it: a named object that owns one
// UI set and is told when components are removed and before its UI is saved.
#include "framework/screens/screen.h"

#include <cstdint>
#include <cstdio>

#include "engine/core/name_hash.h"
#include "engine/core/service_messages.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_set.h"

Screen::Screen()
    : name_hash(0),
      ui_set(nullptr),
      last_selected_comp(nullptr),
      selector_on_enter_comp(nullptr),
      entered(false),
      keep_script_vm(false) {
    // Until a screen is named it is known by its address.
    char address_name[256];
    snprintf(address_name, sizeof(address_name), "Scr%lX",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    SetName(address_name);
}

Screen::~Screen() {
    delete ui_set;
    ui_set = nullptr;
}

void Screen::SetName(const char* new_name) {
    name = new_name ? new_name : "";
    name_hash = static_cast<int32_t>(DRI_HashName(name.c_str()));
}

UIComp* Screen::GetComp(const char* component_name) const {
    if (!ui_set) return nullptr;
    return ui_set->FindComponent(component_name);
}

bool Screen::LoadUIFromFile(const char* path) {
    return ScreenManager::Instance().GetUISetForScreen(path, this) != nullptr;
}

void Screen::ReportWrongType(const char* class_name, const char* component_name, int32_t kind) const {
    SERVICE_POPUP(1, "Screen::GetComp %s : component '%s' type is not '%s'", class_name,
                  component_name ? component_name : "", UIComp::GetTypeName(kind));
}

void Screen::PrepareComponent(UIComp* comp) {
    if (comp->UpdatePlacement()) {
        comp->UpdateLayout();
        comp->MarkAncestorsForRelayout();
        comp->relayout = false;
    }
    comp->UpdateTransform();
}

void Screen::DrawComponent(UIComp* comp) {
    if (comp->IsDrawnWithTransform()) {
        comp->PushTransform();
        comp->Draw();
        comp->PopTransform();
        ScreenManager::Instance().ResetDefaultDepth();
    } else {
        comp->Draw();
    }
    if (comp->custom_draw) {
        OnDrawComp(comp);
        if (ui_set) ui_set->OnDrawComp(comp->name.c_str());
    }
}
