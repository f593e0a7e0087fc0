// The screen base class: a named, process-lifetime object in one global ring of screens, owning
// at most one UI set and told of its life cycle, drawing, updates and input by virtual operations.
#include "framework/screens/screen.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/array.h"
#include "engine/core/dr_api.h"
#include "engine/core/name_hash.h"
#include "engine/core/service_messages.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/ui/ui_set.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_screen_view.h"

Screen* Screen::ring_head = nullptr;
int Screen::screen_count = 0;
int Screen::preloaded_count = 0;
double Screen::total_preload_ms = 0.0;

namespace {

bool FileExists(const char* path) {
    return dr && dr->fs && dr->fs->DR_FileSystem_FileExists && dr->fs->DR_FileSystem_FileExists(path);
}

uint32_t NowMs() { return (dr && dr->DR_GetTime) ? dr->DR_GetTime() : 0; }

// Writes text to a new file; a file that does not open is skipped without a message.
void WriteNewFile(const char* path, const char* text) {
    if (!dr || !dr->fs || !dr->fs->DR_FileSystem_OpenFile || !dr->fs->DR_FileSystem_WriteFile ||
        !dr->fs->DR_FileSystem_CloseFile) {
        return;
    }
    dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(path, "wb");
    if (!file) return;
    dr->fs->DR_FileSystem_WriteFile(text, strlen(text), file);
    dr->fs->DR_FileSystem_CloseFile(file);
}

// Escapes the XML special characters of a text placed inside an attribute value.
String EscapeXmlText(const char* text) {
    String out;
    for (const char* c = text; *c; c++) {
        switch (*c) {
            case '&': out = out + "&amp;"; break;
            case '<': out = out + "&lt;"; break;
            case '>': out = out + "&gt;"; break;
            case '"': out = out + "&quot;"; break;
            case '\'': out = out + "&apos;"; break;
            default: {
                const char one[2] = {*c, '\0'};
                out = out + one;
            }
        }
    }
    return out;
}

// Components drawn after all others; one growing list shared by every draw.
Array<UIComp*>& LateComponents() {
    static Array<UIComp*> late;
    return late;
}

// The UI area reaches a component's screen through this view, registered before any screen
// exists.
class ScreensUIView : public UIScreenView {
public:
    UISet* GetUISet(const Screen* screen) const override { return screen->ui_set; }
    const char* GetName(const Screen* screen) const override { return screen->GetName(); }
    bool IsEntered(const Screen* screen) const override { return screen->entered; }
    UIComp* GetComp(const Screen* screen, const char* component_name) const override {
        return screen->GetComp(component_name);
    }
    void SetOpaque(Screen* screen, bool opaque) override { screen->opaque = opaque; }
    void KeepScriptVM(Screen* screen) override { screen->keep_script_vm = true; }
    void ForgetComp(Screen* screen, UIComp* comp) override {
        if (screen->last_selected_comp == comp) screen->last_selected_comp = nullptr;
        if (screen->selector_on_enter_comp == comp) screen->selector_on_enter_comp = nullptr;
    }
    void OnCompRemoved(Screen* screen, UIComp* comp) override { screen->OnCompRemoved(comp); }
    void OnBeforeSaveUI(Screen* screen) override { screen->OnBeforeSaveUI(); }
    void OnEditboxChanged(Screen* screen, UICompEditbox* editbox) override { screen->OnEditboxChanged(editbox); }
    void OnListboxSelectionChanged(Screen* screen, UICompListbox* listbox, int previous_index) override {
        screen->OnListboxSelectionChanged(listbox, previous_index);
    }
    void OnDropDownSelectionChanged(Screen* screen, UICompDropDownList* list, int previous_index) override {
        screen->OnDropDownSelectionChanged(list, previous_index);
    }
    bool HoldsTouchFieldDrag(Screen* screen, float x, float y) override { return screen->HoldsTouchFieldDrag(x, y); }
};

UIScreenView* ScreensView() {
    static ScreensUIView view;
    return &view;
}
[[maybe_unused]] const bool kUIScreenViewRegistered = (SetUIScreenView(ScreensView()), true);

}  // namespace

Screen::Screen()
    : next_screen(this),
      name_hash(0),
      ui_set(nullptr),
      last_selected_comp(nullptr),
      selector_on_enter_comp(nullptr),
      time_scale(1.0f),
      entered(false),
      left(false),
      keep_script_vm(false),
      selector_navigation_off(false),
      wrap_horizontally(false),
      wrap_vertically(false),
      pause_when_covered(false),
      disabled(false),
      time_scale_target(1.0f),
      time_scale_start(1.0f),
      time_scale_progress(1.0f),
      time_scale_speed(1.0f),
      transition_phase(0.0f),
      enter_speed(3.0f),
      leave_speed(3.0f),
      time_since_enter(0.0f),
      active(false),
      leaving(true),
      cycle(0.0f),
      preloaded(false),
      opaque(false),
      modal(true),
      fully_shown(false),
      graphics_restore_pending(false),
      has_model_components(false),
      player_mask(0xF),
      created_from_ui_file(false),
      preload_failed(false) {
    for (int i = 0; i < kBackSourceCount; i++) back_sources[i] = true;
    // Until a screen is named it is known by its address.
    char address_name[256];
    snprintf(address_name, sizeof(address_name), "Scr%lX",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(this)));
    SetName(address_name);
    LinkIntoRing();
}

Screen::~Screen() {
    UnlinkFromRing();
    if (preloaded && preloaded_count > 0) preloaded_count--;
    delete ui_set;
    ui_set = nullptr;
}

void Screen::LinkIntoRing() {
    if (!ring_head) {
        ring_head = this;
        next_screen = this;
        screen_count = 1;
        return;
    }
    for (Screen* s = ring_head->next_screen;; s = s->next_screen) {
        if (s == this) return;
        if (s == ring_head) break;
    }
    next_screen = ring_head->next_screen;
    ring_head->next_screen = this;
    screen_count++;
}

void Screen::UnlinkFromRing() {
    if (!ring_head) return;
    Screen* before = ring_head;
    // Find the screen whose successor is this one; the walk ends back at the head.
    while (before->next_screen != this) {
        before = before->next_screen;
        if (before == ring_head) return;  // not in the ring
    }
    if (before == this) {
        // The only screen.
        ring_head = nullptr;
    } else {
        before->next_screen = next_screen;
        if (ring_head == this) ring_head = next_screen;
    }
    next_screen = this;
    screen_count--;
}

// ---- Virtual operations with a base behaviour. ----

UIComp* Screen::GetDefaultFocusComp(ScreenPointer* pointer) {
    if (!ui_set || !pointer) return nullptr;
    UIComp* best = nullptr;
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        UIComp* comp = ui_set->GetComponent(i);
        if (!comp->IsInteractive() || !comp->AcceptsPlayer(pointer->player) ||
            !comp->IsAccessibleWith(pointer->source)) {
            continue;
        }
        if (!best || comp->selection_priority > best->selection_priority) best = comp;
    }
    return best;
}

int Screen::GetPlayerCount() {
    if (selector_navigation_off || !ui_set) return 0;
    int highest = -1;
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        int player = ui_set->GetComponent(i)->control_mask;
        if (player == kAnyPlayer) player = 0;
        // PLAYER_NONE (and anything outside the players) is no player's input.
        if (player < 0 || player > 3) continue;
        if (player > highest) highest = player;
    }
    return highest + 1;
}

bool Screen::IsBackSourceEnabled(int source_index) {
    // Sources outside the table have no back action.
    if (source_index < 0 || source_index >= kBackSourceCount) return false;
    return back_sources[source_index];
}

bool Screen::AcceptsPlayer(int32_t player) {
    if (selector_navigation_off || !ui_set) return false;
    if (player == kAnyPlayer) return true;
    if (player < 0 || player > 3 || !(player_mask & (1u << player))) return false;
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        if (ui_set->GetComponent(i)->AcceptsPlayer(player)) return true;
    }
    return false;
}

void Screen::SetDeveloperCompsHidden(bool hidden) {
    if (!UIDeveloperMode() || !ui_set) return;
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        UIComp* comp = ui_set->GetComponent(i);
        if (strstr(comp->required_features.c_str(), "DEVELOPER_MODE")) comp->SetVisible(!hidden);
    }
}

// ---- Registry. ----

Screen* Screen::FindScreen(const char* screen_name) {
    if (!screen_name || !ring_head) return nullptr;
    const int32_t hash = static_cast<int32_t>(DRI_HashName(screen_name));
    Screen* s = ring_head;
    do {
        if (s->name_hash == hash && strcmp(s->name.c_str(), screen_name) == 0) return s;
        s = s->next_screen;
    } while (s != ring_head);
    return nullptr;
}

bool Screen::IsValidScreenName(const char* screen_name) {
    if (!screen_name || !*screen_name) return false;
    int slashes = 0;
    const char* part_start = screen_name;
    for (const char* c = screen_name;; c++) {
        if (*c == '/' || *c == '\0') {
            if (c == part_start) return false;  // leading '/', "//" or trailing '/'
            if (*c == '\0') break;
            if (++slashes > 1) return false;
            part_start = c + 1;
            continue;
        }
        const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_';
        if (!ok) return false;
    }
    return true;
}

String Screen::BuildGeneratedUIFile(const char* screen_name) {
    String xml;
    xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n <array id=\"COMPONENTS\">\n";
    xml = xml + "  <node name = \"fader\" type = \"RECTANGLE\" inherit = \"FaderRectangle\" \n";
    xml = xml + "   color=\"0, 0, 0, 0.55\" />\n";
    xml = xml + "  <node name = \"panel\" type = \"NINEPATCH\" inherit = \"DefaultNinePatch\" \n";
    xml = xml + "   position.x = \"0.5\" position.y = \"0.5\" align = \"VCENTER,HCENTER\" ";
    xml = xml + "   ninepatch.rectangle_width = \"640\" ninepatch.rectangle_height = \"400\" />\n";
    xml = xml + "  <node name = \"Title\" type = \"TEXTBOX\" inherit = \"DefaultTextbox\" parent = \"panel\" \n";
    xml = xml + "   position.x = \"0.0\" position.y = \"-0.25\" align = \"VCENTER,HCENTER\" ";
    String title;
    title.AssignFormat("   textbox.text = \"Screen %s generated UI.\" />\n",
                       EscapeXmlText(screen_name ? screen_name : "").c_str());
    xml = xml + title;
    xml = xml + " </array>\n</root>\n";
    return xml;
}

Screen* Screen::GetScreen(const char* screen_name) {
    Screen* found = FindScreen(screen_name);
    if (found || !screen_name || !dr) return found;

    // The name becomes part of file paths below: only plain names are accepted.
    if (!IsValidScreenName(screen_name)) {
        SERVICE_POPUP(1, "Screen::GetScreen ('%s') -- not a valid screen name.", screen_name);
        return nullptr;
    }

    String xml_path, script_path;
    xml_path.AssignFormat("res://data/ui/%s.xml", screen_name);
    script_path.AssignFormat("res://data/ui/%s.nut", screen_name);

    // The screen is read from "ui/<name>.xml" through the search paths, which is where the
    // game's content keeps its screens; the resource folder's own place is looked at as well.
    String ui_file;
    ui_file.AssignFormat("ui/%s.xml", screen_name);
    String ui_script;
    ui_script.AssignFormat("ui/%s.nut", screen_name);
    const bool found_in_search_paths = FileExists(ui_file.c_str()) || FileExists(ui_script.c_str());
    if (!found_in_search_paths && !FileExists(xml_path.c_str()) && !FileExists(script_path.c_str())) {
        const int answer = SERVICE_POPUP(
            3, "Screen::GetScreen ('%s') -- screen not found.\n\nCreate file:\n-'%s'\nand register screen?",
            screen_name, xml_path.c_str());
        if (answer != 5) return nullptr;
        WriteNewFile(xml_path.c_str(), BuildGeneratedUIFile(screen_name).c_str());
        if (SERVICE_POPUP(3, "Also create events file?\n-'%s'", script_path.c_str()) == 5) {
            WriteNewFile(script_path.c_str(),
                         "function OnScreenMessage (key, value)\n{\n}\n\n"
                         "function OnLoad()\n{\n}\n\n"
                         "function OnEnter()\n{\n}\n\n"
                         "function OnLeave()\n{\n}\n\n"
                         "function OnClick(name)\n{\n}\n\n"
                         "function OnUpdate(tdelta)\n{\n}\n\n"
                         "function OnDraw()\n{\n}\n\n"
                         "function OnKeyDown(key)\n{\n}\n\n");
        }
    }

    ScreenManager& manager = ScreenManager::Instance();
    Screen* screen = manager.CreateScreenFromUIFile(screen_name, ui_file.c_str());
    if (screen) manager.PreloadScreen(screen);
    return screen;
}

bool Screen::Preload(Screen* screen) {
    if (!screen) return false;
    if (screen->preloaded) return true;
    const uint32_t start = NowMs();
    SERVICE_DEBUG("..Preloading Screen '%s'..", screen->GetName());
    if (!screen->OnLoad()) {
        SERVICE_POPUP(1, "Preloading screen '%s' failed.", screen->GetName());
        screen->preload_failed = true;
        return false;
    }
    screen->preloaded = true;
    screen->preload_failed = false;
    // The refresh updates every component, and some read the screen manager's pointers, which
    // the main thread changes: a preload on the loading thread holds the main-thread access lock
    // for it (the lock does nothing on the main thread).
    const bool lock = dr && dr->threading && dr->threading->DR_Threading_LockMainThreadAccess &&
                      dr->threading->DR_Threading_UnlockMainThreadAccess;
    if (lock) dr->threading->DR_Threading_LockMainThreadAccess();
    ScreenManager::Instance().RefreshScreenLocalizations(screen);
    if (lock) dr->threading->DR_Threading_UnlockMainThreadAccess();
    const uint32_t elapsed = NowMs() - start;
    total_preload_ms += elapsed;
    if (elapsed > 10) {
        SERVICE_DEBUG("Preloading Screen '%s' took %.2f seconds.", screen->GetName(), elapsed / 1000.0);
    }
    preloaded_count++;
    return true;
}

bool Screen::PreloadAllScreens(bool one_at_a_time) {
    if (!ring_head) return true;
    ScreenManager& manager = ScreenManager::Instance();
    if (one_at_a_time) {
        Screen* s = ring_head;
        do {
            if (!s->preloaded && !s->preload_failed) {
                Preload(s);
                manager.all_screens_preloaded = s->next_screen == ring_head;
                if (!manager.all_screens_preloaded) return false;
                SERVICE_DEBUG("Preloading all screens took %.2f seconds.", total_preload_ms / 1000.0);
                return true;
            }
            s = s->next_screen;
        } while (s != ring_head);
        manager.all_screens_preloaded = true;
        SERVICE_DEBUG("Preloading all screens took %.2f seconds.", total_preload_ms / 1000.0);
        return true;
    }
    // Preloading may create screens (screens made on demand join after the head), so the walk
    // ends when it is back at the head.
    Screen* s = ring_head;
    do {
        Preload(s);
        s = s->next_screen;
    } while (s != ring_head);
    manager.all_screens_preloaded = true;
    SERVICE_DEBUG("Preloading all screens took %.2f seconds.", total_preload_ms / 1000.0);
    return true;
}

void Screen::UnloadAllScreens() {
    SERVICE_DEBUG("Unloading all screens..");
    if (!ring_head) return;
    Array<Screen*> made_from_files;
    Screen* s = ring_head;
    do {
        SERVICE_DEBUG("Unloading screen '%s'..", s->GetName());
        delete s->ui_set;
        s->ui_set = nullptr;
        // Without its UI set the screen is not preloaded: the next preload loads it again.
        if (s->preloaded && preloaded_count > 0) preloaded_count--;
        s->preloaded = false;
        s->preload_failed = false;
        s->OnUnload();
        if (s->created_from_ui_file) made_from_files.Add(s);
        s = s->next_screen;
    } while (s != ring_head);
    // Destroying unlinks each screen from the ring.
    for (int i = 0; i < made_from_files.Count(); i++) delete made_from_files[i];
}

// ---- Names, UI files and components. ----

void Screen::SetName(const char* new_name) {
    name = new_name ? new_name : "";
    name_hash = static_cast<int32_t>(DRI_HashName(name.c_str()));
}

bool Screen::LoadUI(const char* folder) {
    String path;
    if (!folder) {
        path = "/";
    } else {
        path = folder;
        const size_t length = strlen(folder);
        if (length == 0 || folder[length - 1] != '/') path = path + "/";
    }
    path = path + name.c_str() + ".xml";
    return LoadUIFromFile(path.c_str());
}

bool Screen::LoadUIFromFile(const char* path) {
    return ScreenManager::Instance().GetUISetForScreen(path, this) != nullptr;
}

UIComp* Screen::GetComp(const char* component_name) const {
    if (!ui_set) return nullptr;
    return ui_set->FindComponent(component_name);
}

void Screen::ReportWrongType(const char* class_name, const char* component_name, int32_t kind) const {
    SERVICE_POPUP(1, "Screen::GetComp %s : component '%s' type is not '%s'", class_name,
                  component_name ? component_name : "", UIComp::GetTypeName(kind));
}

void Screen::SetPlayerInputEnabled(int32_t player, bool on) {
    uint32_t bits = 0;
    if (player == kAnyPlayer) {
        bits = 0xF;
    } else if (player >= 0 && player < 4) {
        bits = 1u << player;
    }
    if (on) {
        player_mask |= bits;
    } else {
        player_mask &= ~bits;
    }
}

void Screen::UpdateTimeScale(float dt) {
    time_scale_progress += time_scale_speed * dt;
    if (time_scale_progress >= 1.0f) {
        time_scale_progress = 1.0f;
        time_scale = time_scale_target;
        return;
    }
    const float p = time_scale_progress;
    const float s = p * p * (3.0f - 2.0f * p);
    time_scale = (1.0f - s) * time_scale_start + s * time_scale_target;
}

// ---- Drawing. ----

void Screen::DrawComponents() {
    if (!ui_set || ui_set->GetComponentCount() == 0) return;
    ScreenManager& manager = ScreenManager::Instance();
    // Focus highlights are drawn while the program offers a keyboard or gamepad interface;
    // the designer's draw-everything switch ignores clipping.
    const bool highlight = manager.has_keyboard_interface || manager.has_gamepad_interface;
    const bool ignore_clip = manager.draw_everything;

    Array<UIComp*>& late = LateComponents();
    late.Clear();
    for (int i = 0; i < ui_set->GetComponentCount(); i++) {
        UIComp* comp = ui_set->GetComponent(i);
        if (!comp->IsVisible()) continue;
        if (comp->GetFinalAlpha() <= 0.0f && !manager.edit_mode) continue;
        PrepareComponent(comp);
        if (comp->DrawsOnTop()) {
            late.Add(comp);
        } else {
            DrawComponent(comp, ignore_clip, highlight);
        }
    }
    for (int i = 0; i < late.Count(); i++) DrawComponent(late[i], ignore_clip, highlight);
    late.Clear();

    if (dr && dr->graphics) {
        const float one = 1.0f;
        if (dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&one);
        if (dr->graphics->DR_Graphics_SetColor) dr->graphics->DR_Graphics_SetColor(&one, &one, &one);
        if (dr->graphics->DR_Graphics_SetBlend) dr->graphics->DR_Graphics_SetBlend(1);
    }
}

void Screen::PrepareComponent(UIComp* comp) {
    if (comp->UpdatePlacement()) {
        comp->UpdateLayout();
        comp->MarkAncestorsForRelayout();
        comp->relayout = false;
    }
    comp->UpdateTransform();
}

void Screen::DrawComponent(UIComp* comp, bool ignore_clip, bool highlight) {
    const bool drawn = ignore_clip || comp->type == UICOMP_EMITTER || comp->IsInsideClipArea();
    if (!drawn) return;
    // The clip of the enclosing clipping touch field holds for the draw, unless the component
    // draws on top of everything.
    const UICompTouchField* clip = nullptr;
    if (!ignore_clip && !comp->DrawsOnTop()) clip = dynamic_cast<const UICompTouchField*>(comp->FindClippingTouchField());
    if (clip) clip->PushClipRectangles();
    // The focus frame has a pass before and a pass after the component; the selector draws
    // in the one the component asks for.
    if (highlight) ScreenManager::Instance().DrawFocusHighlight(comp, 0);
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
    if (highlight) ScreenManager::Instance().DrawFocusHighlight(comp, 1);
    if (clip) clip->PopClipRectangles();
}
