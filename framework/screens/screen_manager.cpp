// The single screen manager: start-up and shutdown, the template set and the per-kind default
// templates, component creation by kind and the component operations on components of any kind.
#include "framework/screens/screen_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/popup_message.h"
#include "framework/screens/screen.h"
#include "framework/screens/ui_comp_selector.h"
#include "framework/services/program_info.h"
#include "framework/services/script_service.h"
#include "framework/ui/ui_comp_property_registry.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_code_editor.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_comp_scriptable.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_comp.h"

namespace {

bool FileExists(const char* path) {
    return path && *path && dr && dr->fs && dr->fs->DR_FileSystem_FileExists &&
           dr->fs->DR_FileSystem_FileExists(path);
}

// The engine's memory estimate after refreshing it; 0 without the services.
int32_t ReadMemoryEstimate() {
    if (!dr || !dr->DR_Call || !dr->DR_GetKeyStatei) return 0;
    dr->DR_Call("RefreshMemUsageEstimates", "");
    return dr->DR_GetKeyStatei(2000);
}

const int32_t kMouse = 1, kTouch = 2, kGroupSelectorBased = 6;

// The start notices are forgotten at shutdown (defined with them below).
void ForgetStartNotices();

}  // namespace

ScreenManager& ScreenManager::Instance() {
    static ScreenManager manager;
    return manager;
}

UIHost& UIHost::Instance() { return ScreenManager::Instance(); }

void ScreenManager::Init(int new_reference_width, int new_reference_height) {
    UICompScriptable::InitDelegates();

    // The manager always has a focus frame; the program may exchange it.
    if (!selector) selector = new UICompSelector("Default");

    // Loading indicator and cloud bitmaps; missing files leave them empty (nothing drawn).
    const char* loader = ProgramInfo::GetProductValue("loader_bm");
    if (!loader) loader = "ui/gfx/windmill.png";
    if (FileExists(loader) && dr->graphics && dr->graphics->DR_Graphics_GetBitmap) {
        loading_bitmap = dr->graphics->DR_Graphics_GetBitmap(loader);
    }
    if (FileExists("ui/gfx/cloud-large.png") && dr->graphics && dr->graphics->DR_Graphics_GetBitmap) {
        cloud_bitmap = dr->graphics->DR_Graphics_GetBitmap("ui/gfx/cloud-large.png");
    }

    // A program driven by a gamepad or keys shows its focus frame from the start.
    const int32_t default_interface = ProgramInfo::GetDefaultControlInterface();
    if (ProgramInfo::IsInterfaceInGroup(default_interface, kGroupSelectorBased) &&
        !ProgramInfo::ProductFeatureExists("HIDE_UI_SELECTOR_UNTIL_INPUT")) {
        SetActiveControlInterface(default_interface);
    }
    current_click_slot = (default_interface == kMouse || default_interface == kTouch) ? 0 : 1;

    UpdateControlInterfaces(0.0f);
    reference_width = new_reference_width;
    reference_height = new_reference_height;
    int width = new_reference_width, height = new_reference_height;
    if (DRI_Program && DRI_Program->parameters.width > 0 && DRI_Program->parameters.height > 0) {
        width = DRI_Program->parameters.width;
        height = DRI_Program->parameters.height;
    }
    size_animation_progress = 0.0f;
    SetVirtualScreenSize(width, height);

    screen_stack.Clear();
    RegisterUICompPropertyBuilders();
    UICompPropertyRegistry::Build();

    GetUISetForScreen("ui/templates.xml", nullptr);

    // The start-up script may add templates and create screens; it is optional.
    if (FileExists("autoexec.nut")) {
        ScriptService& scripts = GetScriptService();
        scripts.ExecFile(scripts.GetMainVM(), "autoexec.nut");
    }

    // Every kind gets a default template, so components of any kind start from one.
    if (template_set) {
        for (int32_t kind = 1; kind < UICOMP_TYPE_COUNT; kind++) {
            char template_name[256];
            snprintf(template_name, sizeof(template_name), "Default%s", UIComp::GetTypeName(kind));
            if (GetTemplate(template_name)) continue;
            UIComp* comp = NewComponent(template_name, kind);
            if (comp) template_set->AddComponent(comp);
        }
    }

    UIComp* textbox_template = GetDefaultTemplate(UICOMP_TEXTBOX);
    designer_font = textbox_template ? static_cast<UICompTextbox*>(textbox_template)->font : nullptr;

    if ((ProgramInfo::ProductFeatureExists("AUTO_TESTING_MODE") || ProgramInfo::ProductFeatureExists("FAST_FORWARD")) &&
        !ProgramInfo::ProductFeatureExists("NORMAL_SPEED")) {
        fast_forward = true;
        fast_forward_sub_steps = 32;
        fast_forward_step = 0.05f;
    }

    CaptureUIProjection();
}

void ScreenManager::PopAllScreens() {
    // Nothing pushes a screen while they leave.
    shutting_down = true;
    // Copies, since popping changes the stacks.
    Array<Screen*> stacked = screen_stack;
    for (int i = stacked.Count() - 1; i >= 0; i--) PopScreen(stacked[i], false);
    Array<Screen*> overlays = overlay_stack;
    for (int i = overlays.Count() - 1; i >= 0; i--) PopScreen(overlays[i], false);
}

void ScreenManager::Shutdown() {
    shutting_down = true;
    ForgetStartNotices();
    undo_stack.Clear();
    DestroyDesignerToolScreens();
    delete selector;
    selector = nullptr;
    PopAllScreens();
    screen_stack.Clear();
    overlay_stack.Clear();
    designer_tool_screens.Clear();
    while (delayed_messages.Count() > 0) RemoveDelayedMessage(delayed_messages.Count() - 1);
    for (PopupMessageRequest* waiting : popup_queue) delete waiting;
    popup_queue.Reset();
    // The slots forget every component without telling it: the UI sets go next.
    for (ScreenPointer& pointer : pointers) pointer = ScreenPointer();
    last_pressed_comp = nullptr;
    Screen::UnloadAllScreens();
    DeletePendingComponents();
    delete template_set;
    template_set = nullptr;
    designer_font = nullptr;
    designer_selected = nullptr;
    designer_isolated = nullptr;
    designer_highlighted = nullptr;
    UICompPropertyRegistry::Clear();
    UICompScriptable::ShutdownDelegates();
    if (dr && dr->graphics && dr->graphics->DR_Graphics_ReleaseBitmap) {
        if (loading_bitmap) dr->graphics->DR_Graphics_ReleaseBitmap(loading_bitmap);
        if (cloud_bitmap) dr->graphics->DR_Graphics_ReleaseBitmap(cloud_bitmap);
    }
    loading_bitmap = nullptr;
    cloud_bitmap = nullptr;
    // A step skipped for work that went with the screens is not carried into the next start.
    skip_next_time_step = false;
    shutting_down = false;
}

namespace {

// The search path that serves a relative file name (the first one holding it), empty for a
// name with a scheme or one no search path holds.
String SearchPathServing(const char* file) {
    if (!file || strstr(file, "://") || !dr || !dr->fs || !dr->fs->DR_FileSystem_GetSearchPaths) return String();
    dr_string_list_t* paths = dr->fs->DR_FileSystem_GetSearchPaths();
    String serving;
    for (int i = 0; paths && i < paths->count; i++) {
        const char* path = paths->items[i];
        if (!path) continue;
        const size_t length = strlen(path);
        const String candidate = String::Format("%s%s%s", path, length && path[length - 1] != '/' ? "/" : "", file);
        if (dr->fs->DR_FileSystem_FileExists(candidate.c_str())) {
            serving = path;
            break;
        }
    }
    if (paths) dr->DR_ReleaseStringList(paths);
    return serving;
}

}  // namespace

namespace {

// "ScreenManager start notices": guards the three below. Taken alone, never while showing.
std::mutex start_notices_lock;
bool start_notices_released = false;
// Each makes its notice's title and text when it is shown.
std::vector<std::function<void(String* title, String* text)>> start_notices;

// A later start holds its notices again.
void ForgetStartNotices() {
    std::lock_guard<std::mutex> lock(start_notices_lock);
    start_notices_released = false;
    start_notices.clear();
}

}  // namespace

void ScreenManager::ShowStartNotice(const char* title, const char* text) {
    const String held_title(title ? title : ""), held_text(text ? text : "");
    ShowStartNotice([held_title, held_text](String* shown_title, String* shown_text) {
        *shown_title = held_title;
        *shown_text = held_text;
    });
}

void ScreenManager::ShowStartNotice(std::function<void(String* title, String* text)> compose) {
    if (!compose) return;
    {
        std::lock_guard<std::mutex> lock(start_notices_lock);
        if (!start_notices_released) {
            start_notices.push_back(std::move(compose));
            return;
        }
    }
    String title, text;
    compose(&title, &text);
    ShowPopup(title.c_str(), text.c_str(), nullptr, nullptr, nullptr);
}

void ScreenManager::ReleaseStartNotices() {
    std::vector<std::function<void(String* title, String* text)>> waiting;
    {
        std::lock_guard<std::mutex> lock(start_notices_lock);
        start_notices_released = true;
        waiting.swap(start_notices);
    }
    for (const auto& compose : waiting) {
        String title, text;
        compose(&title, &text);
        ShowPopup(title.c_str(), text.c_str(), nullptr, nullptr, nullptr);
    }
}

void ScreenManager::SetRequiredComponents(const char* screen_name, const char* names) {
    if (!screen_name) return;
    for (int i = 0; i < required_screens.Count(); i++) {
        if (strcmp(required_screens[i].c_str(), screen_name) == 0) {
            required_components[i] = names ? names : "";
            return;
        }
    }
    required_screens.Add(String(screen_name));
    required_components.Add(String(names ? names : ""));
}

String ScreenManager::FindMissingRequiredComponent(const UISet* set, const char* screen_name) const {
    if (!set || !screen_name) return String();
    for (int i = 0; i < required_screens.Count(); i++) {
        if (strcmp(required_screens[i].c_str(), screen_name) != 0) continue;
        const String& names = required_components[i];
        int start = 0;
        while (start < names.Length()) {
            const char* from = names.c_str() + start;
            const char* comma = strchr(from, ',');
            const int length = comma ? static_cast<int>(comma - from) : names.Length() - start;
            const String name = names.Substring(start, length);
            start += length + 1;
            if (!name.IsEmpty() && !set->FindComponent(name.c_str())) return name;
        }
    }
    return String();
}

UISet* ScreenManager::GetUISetForScreen(const char* path, Screen* screen) {
    String file;
    if (path) {
        file = path;
    } else if (screen) {
        file.AssignFormat("ui/%s.xml", screen->GetName());
    } else {
        SERVICE_POPUP(2, "ScreenManager::GetUISetForScreen called with null screen is not allowed.");
        return nullptr;
    }

    UISet* set = new UISet(file.c_str());
    if (screen) {
        if (screen->ui_set) {
            SERVICE_POPUP(1, "Screen '%s' already has a UISet (%s)! Trying to set to '%s'.", screen->GetName(),
                          screen->ui_set->name.c_str(), file.c_str());
        }
        screen->ui_set = set;
        set->screen = screen;
    }

    const bool developer = UIDeveloperMode();
    const int32_t memory_before = developer ? ReadMemoryEstimate() : 0;

    if (!screen) {
        if (!template_set) {
            template_set = set;
        } else {
            SERVICE_POPUP(2, "ScreenManager::GetUISetForScreen called with null screen is not allowed.");
        }
    }

    SERVICE_DEBUG("Loading UI '%s'...", file.c_str());
    // The file's new strings are bracketed by comments in the new-strings collection; a file that
    // added none leaves no trace there.
    LocalizationManager& strings = LocalizationManager::Instance();
    char comment[512];
    strings.AddNewStringsBlankLine();
    snprintf(comment, sizeof(comment), "Strings in UI file '%s':", file.c_str());
    strings.AddNewStringsComment(comment);
    const int strings_before = strings.GetEntryCount();
    // A file that gave no component at all (junk text reads as an empty database) did not load.
    const bool loaded = set->LoadFile(file.c_str()) && set->GetComponentCount() > 0;
    bool own_instead = false;
    // A mod's file that cannot stand for the screen gives way to the game's own, so a mod can
    // never take away a screen's way out (the main menu's quit and mods buttons).
    const String serving = screen ? SearchPathServing(file.c_str()) : String();
    const String own_file = String("res://") + file;
    if (!serving.IsEmpty() && strncmp(serving.c_str(), "res://", 6) != 0 &&
        dr->fs->DR_FileSystem_FileExists(own_file.c_str())) {
        const String missing = loaded ? FindMissingRequiredComponent(set, screen->GetName()) : String();
        if (!loaded || !missing.IsEmpty()) {
            const String reason = loaded ? String::Format("it has no '%s'", missing.c_str())
                                         : String("it could not be read");
            const String text = String::Format(
                "The mod in '%s' brings the screen file '%s', but %s. The game's own screen is shown instead; the "
                "mod can be switched off in Mods.",
                serving.c_str(), file.c_str(), reason.c_str());
            SERVICE_LOG(1, "%s", text.c_str());
            // The log says it in English; the popup in the player's language once it is shown.
            const String mod = serving, screen_file = file;
            ShowStartNotice([mod, screen_file, missing](String* title, String* shown) {
                *title = LocalizationManager::FormatTextById("MOD_SCREEN_NOT_USED", "Mod screen not used", nullptr, 0);
                const char* const fields[] = {"mod", mod.c_str(), "file", screen_file.c_str(), "component",
                                              missing.c_str()};
                *shown = missing.IsEmpty()
                             ? LocalizationManager::FormatTextById(
                                   "MOD_SCREEN_UNREADABLE",
                                   "The mod in '{mod}' brings the screen file '{file}', but it could not be read. The "
                                   "game's own screen is shown instead; the mod can be switched off in Mods.",
                                   fields, 6)
                             : LocalizationManager::FormatTextById(
                                   "MOD_SCREEN_INCOMPLETE",
                                   "The mod in '{mod}' brings the screen file '{file}', but it has no '{component}'. "
                                   "The game's own screen is shown instead; the mod can be switched off in Mods.",
                                   fields, 6);
            });
            set->RemoveAllComponents();
            set->LoadFile(own_file.c_str());
            // The game's own script with it (or the default one), never the mod's.
            String own_script = own_file;
            own_script.Replace(".xml", ".nut");
            set->script_name = "";
            set->SetEventScript(dr->fs->DR_FileSystem_FileExists(own_script.c_str()) ? own_script.c_str()
                                                                                     : default_event_script.c_str());
            own_instead = true;
        }
    }
    if (set != template_set && set->script_name.IsEmpty() && !own_instead) {
        const String script = set->GetDefaultEventScriptFilenameLua();
        set->SetEventScript(script.c_str());
    }
    if (strings.GetEntryCount() == strings_before) {
        const LocalizationEntry* last = strings.GetEntry(strings_before - 1);
        if (last && last->comment && strncmp(last->comment, "Strings in UI file", 18) == 0) {
            strings.RemoveLastEntry();
            const LocalizationEntry* blank = strings.GetEntry(strings_before - 2);
            if (blank && blank->comment && strcmp(blank->comment, "@") == 0) strings.RemoveLastEntry();
        }
    } else {
        snprintf(comment, sizeof(comment), "End of strings in UI file '%s':", file.c_str());
        strings.AddNewStringsComment(comment);
        strings.AddNewStringsBlankLine();
    }

    set->OnLoad();
    if (developer) set->memory_estimate = ReadMemoryEstimate() - memory_before;
    if (screen && !screen->keep_script_vm) set->ReleaseScript();
    return set;
}

UIComp* ScreenManager::GetTemplate(const char* template_name) const {
    if (!template_set || !template_name) return nullptr;
    for (int i = 0; i < template_set->GetComponentCount(); i++) {
        UIComp* comp = template_set->GetComponent(i);
        if (strcasecmp(comp->name.c_str(), template_name) == 0) return comp;
    }
    return nullptr;
}

UIComp* ScreenManager::GetDefaultTemplate(int32_t kind) const {
    if (!template_set) return nullptr;
    for (int i = 0; i < template_set->GetComponentCount(); i++) {
        UIComp* comp = template_set->GetComponent(i);
        if (comp->type == kind) return comp;
    }
    return nullptr;
}

UIComp* ScreenManager::NewComponent(const char* component_name, int32_t kind) {
    if (kind == UICOMP_UNKNOWN) return nullptr;
    UIComp* comp = UIComp::CreateOfType(kind);
    if (!comp) return nullptr;
    comp->name = component_name ? component_name : "";
    comp->UpdateNameHash();
    comp->type = kind;
    UIComp* template_comp = GetDefaultTemplate(kind);
    if (template_comp) comp->CopyValues(template_comp);
    return comp;
}

UIComp* ScreenManager::CreateComponent(int32_t kind, float x, float y, Screen* screen) {
    if (kind == UICOMP_UNKNOWN || !screen || !screen->ui_set) return nullptr;

    char base[48];
    snprintf(base, sizeof(base), "%s", UIComp::GetTypeName(kind));
    for (char* c = base; *c; c++) {
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    }
    char comp_name[64];
    for (int n = 1; n <= 256; n++) {
        snprintf(comp_name, sizeof(comp_name), "%s_%d", base, n);
        if (!screen->GetComp(comp_name)) break;
    }

    UIComp* comp = NewComponent(comp_name, kind);
    if (!comp) {
        SERVICE_POPUP(1, "Creating component '%s' failed.", comp_name);
        return nullptr;
    }
    screen->ui_set->AddComponent(comp);
    comp->screen = screen;
    comp->Refresh();
    comp->ToParentFraction(x, y, &comp->position_x, &comp->position_y);
    if (screen->entered) comp->ChangeResourceState(UI_RESOURCES_ACQUIRE);
    // The designer selects and focuses what it creates. A screen preloading on the loading thread
    // makes its generated rows here too: the pointers belong to the main thread, which moves
    // them meanwhile, so a component made there is neither selected nor focused.
    if (!dr || !dr->threading || !dr->threading->DR_Threading_IsMainThread ||
        dr->threading->DR_Threading_IsMainThread()) {
        designer_selected = comp;
        SetFocusComp(&pointers[0], comp);
    }
    return comp;
}

void ScreenManager::ChangeComponentInheritTemplate(UIComp* comp, UIComp* template_comp) {
    if (!comp) {
        SERVICE_POPUP(1, "ScreenManager::ChangeComponentInheritTemplate trying edit null component.");
        return;
    }
    if (!template_comp) {
        SERVICE_POPUP(1, "ScreenManager::ChangeComponentInheritTemplate trying to inherit null template.");
        return;
    }
    if (comp->template_comp == template_comp) return;

    // Placement, alignment and what the component says stay the component's own.
    const float kept_x = comp->position_x, kept_y = comp->position_y;
    const int32_t kept_scale_type = comp->scale_type;
    const int32_t kept_align = comp->align;
    const bool kept_localize = comp->localize;
    const String kept_click = comp->on_click_script_call;
    const String kept_text = GetCompText(comp, "");

    const bool loaded = comp->IsResourcesLoaded();
    if (loaded) comp->ChangeResourceState(UI_RESOURCES_RELEASE);
    comp->CopyValues(template_comp);
    comp->position_x = kept_x;
    comp->position_y = kept_y;
    comp->scale_type = kept_scale_type;
    comp->SetAlign(kept_align);
    comp->on_click_script_call = kept_click;
    SetCompText(comp, "%s", kept_text.c_str());
    comp->SetLocalize(kept_localize);
    if (loaded) comp->ChangeResourceState(UI_RESOURCES_ACQUIRE);
    comp->template_comp = template_comp;
    comp->Refresh();
}

void ScreenManager::ChangeComponentParent(UIComp* comp, UIComp* new_parent) {
    if (!comp || comp->parent == new_parent) return;
    if (new_parent && (new_parent == comp || comp->IsAncestorOf(new_parent))) {
        SERVICE_POPUP(1, "ScreenManager::ChangeComponentParent trying to set component itself as its parent. That's "
                         "crazy.");
        return;
    }
    // The component keeps its place on the screen.
    comp->UpdateTransform();
    float before_x = 0.0f, before_y = 0.0f;
    comp->GetScreenPosition(&before_x, &before_y);
    comp->SetParent(new_parent);
    comp->UpdatePlacement();
    comp->UpdateTransform();
    float after_x = 0.0f, after_y = 0.0f;
    comp->GetScreenPosition(&after_x, &after_y);
    const float parent_width = new_parent ? new_parent->width : static_cast<float>(virtual_width);
    const float parent_height = new_parent ? new_parent->height : static_cast<float>(virtual_height);
    if (parent_width != 0.0f) comp->position_x += (before_x - after_x) / parent_width;
    if (parent_height != 0.0f) comp->position_y += (before_y - after_y) / parent_height;
    comp->MarkForRelayout();
    comp->UpdatePlacement();
    comp->UpdateTransform();
}

void ScreenManager::MoveComponentToFront(UIComp* comp) {
    if (!comp || !comp->screen || !comp->screen->ui_set) return;
    comp->screen->ui_set->MoveComponentToEnd(comp);
}

UIComp* ScreenManager::GetCompAtPoint(Screen* screen, float x, float y) const {
    if (!screen || !screen->ui_set) return nullptr;
    UISet* set = screen->ui_set;
    for (int i = set->GetComponentCount() - 1; i >= 0; i--) {
        UIComp* comp = set->GetComponent(i);
        if (comp->ContainsPoint(x, y)) return comp;
    }
    return nullptr;
}

void ScreenManager::SetCompEnabled(UIComp* comp, bool on) {
    if (comp) comp->active = on;
}

void ScreenManager::SetCompVisible(UIComp* comp, bool on) {
    if (comp) comp->SetVisible(on);
}

void ScreenManager::FadeCompVisible(UIComp* comp, bool on) {
    if (comp) comp->SetVisibleWithAnimation(on);
}

bool ScreenManager::SetCompText(UIComp* comp, const char* format, ...) {
    if (!comp) return false;
    char small[2048];
    char* text = small;
    char* heap = nullptr;
    small[0] = '\0';
    if (format) {
        va_list args;
        va_start(args, format);
        const int needed = vsnprintf(small, sizeof(small), format, args);
        va_end(args);
        if (needed < 0) {
            small[0] = '\0';
        } else if (needed >= static_cast<int>(sizeof(small))) {
            heap = static_cast<char*>(malloc(static_cast<size_t>(needed) + 1));
            if (heap) {
                va_start(args, format);
                vsnprintf(heap, static_cast<size_t>(needed) + 1, format, args);
                va_end(args);
                text = heap;
            }
        }
    }
    switch (comp->type) {
        case UICOMP_BUTTON: static_cast<UICompButton*>(comp)->SetText("%s", text); break;
        case UICOMP_EDITBOX: static_cast<UICompEditbox*>(comp)->SetText("%s", text); break;
        case UICOMP_CHECKBOX: static_cast<UICompCheckbox*>(comp)->SetText("%s", text); break;
        case UICOMP_TEXTBOX: static_cast<UICompTextbox*>(comp)->SetText("%s", text); break;
        case UICOMP_CODEEDITOR: static_cast<UICompCodeEditor*>(comp)->SetText(text); break;
        default: break;
    }
    free(heap);
    return true;
}

// Component classes are chosen by kind in one factory, so a kind always has its class; a plain
// component of a kind (kinds without a class yet) has none of the typed fields.
static bool HasOwnClass(const UIComp* comp) {
    switch (comp->type) {
        case UICOMP_BUTTON: return dynamic_cast<const UICompButton*>(comp) != nullptr;
        case UICOMP_CHECKBOX: return dynamic_cast<const UICompCheckbox*>(comp) != nullptr;
        case UICOMP_EDITBOX: return dynamic_cast<const UICompEditbox*>(comp) != nullptr;
        case UICOMP_LISTBOX: return dynamic_cast<const UICompListbox*>(comp) != nullptr;
        case UICOMP_DROPDOWNLIST: return dynamic_cast<const UICompDropDownList*>(comp) != nullptr;
        case UICOMP_SLIDER: return dynamic_cast<const UICompSlider*>(comp) != nullptr;
        case UICOMP_TEXTBOX: return dynamic_cast<const UICompTextbox*>(comp) != nullptr;
        case UICOMP_CODEEDITOR: return dynamic_cast<const UICompCodeEditor*>(comp) != nullptr;
        default: return false;
    }
}

String ScreenManager::GetCompText(const UIComp* comp, const char* default_value) const {
    if (!comp || !HasOwnClass(comp)) return String(default_value);
    switch (comp->type) {
        case UICOMP_BUTTON: return static_cast<const UICompButton*>(comp)->text;
        case UICOMP_CHECKBOX: return static_cast<const UICompCheckbox*>(comp)->text;
        case UICOMP_EDITBOX: return static_cast<const UICompEditbox*>(comp)->text;
        case UICOMP_TEXTBOX: return static_cast<const UICompTextbox*>(comp)->text;
        case UICOMP_DROPDOWNLIST: {
            const UICompDropDownList::Line* line = static_cast<const UICompDropDownList*>(comp)->GetSelectedLine();
            return line ? line->text : String(default_value);
        }
        case UICOMP_CODEEDITOR: return static_cast<const UICompCodeEditor*>(comp)->GetText(true, true);
        default: return String(default_value);
    }
}

String ScreenManager::GetCompValueAsString(const UIComp* comp, const char* default_value) const {
    if (!comp) return String(default_value);
    switch (comp->type) {
        case UICOMP_CHECKBOX:
            if (!HasOwnClass(comp)) return String(default_value);
            return String(static_cast<const UICompCheckbox*>(comp)->state ? "1" : "0");
        case UICOMP_EDITBOX:
            if (!HasOwnClass(comp)) return String(default_value);
            return static_cast<const UICompEditbox*>(comp)->text;
        case UICOMP_DROPDOWNLIST: {
            if (!HasOwnClass(comp)) return String(default_value);
            const UICompDropDownList::Line* line = static_cast<const UICompDropDownList*>(comp)->GetSelectedLine();
            return String(line ? line->id.c_str() : "");
        }
        case UICOMP_LISTBOX: {
            if (!HasOwnClass(comp)) return String(default_value);
            const char* id = static_cast<const UICompListbox*>(comp)->GetSelectedLineId();
            return String(id ? id : "");
        }
        case UICOMP_SLIDER:
            if (!HasOwnClass(comp)) return String(default_value);
            return String::Format("%g", static_cast<double>(static_cast<const UICompSlider*>(comp)->value));
        case UICOMP_CODEEDITOR:
            if (!HasOwnClass(comp)) return String(default_value);
            return static_cast<const UICompCodeEditor*>(comp)->GetText(true, true);
        default: return String();
    }
}

float ScreenManager::GetSliderValue(const UIComp* comp) const {
    if (!comp || comp->type != UICOMP_SLIDER || !HasOwnClass(comp)) return 0.0f;
    return static_cast<const UICompSlider*>(comp)->value;
}

void ScreenManager::SetSliderValue(UIComp* comp, float value) {
    if (!comp || comp->type != UICOMP_SLIDER || !HasOwnClass(comp)) return;
    static_cast<UICompSlider*>(comp)->SetValue(value);
}

bool ScreenManager::GetCheckboxValue(const UIComp* comp, bool default_value) const {
    if (!comp || comp->type != UICOMP_CHECKBOX || !HasOwnClass(comp)) return default_value;
    return static_cast<const UICompCheckbox*>(comp)->state != 0;
}

void ScreenManager::SetCheckboxValue(UIComp* comp, bool value) {
    if (!comp || comp->type != UICOMP_CHECKBOX || !HasOwnClass(comp)) return;
    static_cast<UICompCheckbox*>(comp)->state = value ? 1 : 0;
}

bool ScreenManager::IsIntervalElapsed(float interval_seconds) const {
    const int64_t ms = static_cast<int64_t>(interval_seconds * 1000.0f);
    if (ms <= 0) return false;
    return previous_ui_time / ms != ui_time / ms;
}

void ScreenManager::DeletePendingComponents() {
    for (int i = 0; i < pending_deletion.Count(); i++) {
        UIComp* comp = pending_deletion[i];
        if (designer_selected == comp) designer_selected = nullptr;
        if (designer_isolated == comp) designer_isolated = nullptr;
        ForgetPointerComp(comp);
        delete comp;
    }
    pending_deletion.Clear();
}
