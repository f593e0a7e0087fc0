// The display options "GraphicsResolutions": the modes of a display (windowed: those fitting the
// desktop), windowed or full-screen, detail levels, and a new mode applied through the engine.
#include "game/screens/screen_graphics_resolutions.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/core/string.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_listbox.h"
#include "game/screens/screen_keep_display_settings.h"

namespace {

const char kDetailPrefix[] = "Detail_";

// The decimal reading of length characters; 0 for a part longer than 63.
int ReadPart(const char* start, size_t length) {
    if (length > 63) return 0;
    char part[64];
    memcpy(part, start, length);
    part[length] = '\0';
    return atoi(part);
}

// A desktop side from the platform facts; 1 when the engine gives nothing.
int DesktopSide(const char* fact) {
    const char* reply = dr && dr->DR_Call ? dr->DR_Call("PlatformInfo", fact) : nullptr;
    return reply ? atoi(reply) : 1;
}

bool ProductFeature(const char* name) { return dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists(name); }

// The program's parameters; zeros without a program.
dr_parameters_t CurrentParameters() { return DRI_Program ? DRI_Program->parameters : dr_parameters_t{}; }

// The mode list of a display: entries separated by commas; null or empty for none.
const char* SupportedModes(int display_index) {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_GetSupportedResolutions) return nullptr;
    return dr->graphics->DR_Graphics_GetSupportedResolutions(display_index);
}

int DisplayCount() {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_GetNumDisplays) return 1;
    return dr->graphics->DR_Graphics_GetNumDisplays();
}

// The right-hand text of an offered mode: the word for the mode in use and the aspect marker.
String MarkerText(int width, int height, const dr_parameters_t& current, float desktop_aspect, const String& active) {
    String text;
    if (width == current.width && height == current.height) text.AppendFormat("(%s) ", active.c_str());
    if (fabsf(static_cast<float>(width) / static_cast<float>(height) - desktop_aspect) < 0.01f) {
        text.AppendFormat("%s", ScreenGraphicsResolutions::kAspectMarker);
    }
    return text;
}

}  // namespace

void ParseDisplayMode(const char* text, int* width, int* height) {
    *width = 0;
    *height = 0;
    if (!text) return;
    const char* x = strchr(text, 'x');
    if (!x) return;
    *width = ReadPart(text, static_cast<size_t>(x - text));
    *height = ReadPart(x + 1, strlen(x + 1));
}

bool IsDisplayModeOffered(int width, int height, bool windowed, int desktop_width, int desktop_height) {
    if (width < 640 || height < 480) return false;
    if (!windowed) return true;
    if (height <= desktop_height - 70 && width <= desktop_width - 40) return true;
    return width == desktop_width && height == desktop_height;
}

ScreenGraphicsResolutions::ScreenGraphicsResolutions() { SetName(kName); }

bool ScreenGraphicsResolutions::OnLoad() { return LoadUI("ui"); }

void ScreenGraphicsResolutions::OnUpdate(float dt) {
    (void)dt;
    UpdateApplyButton();
}

void ScreenGraphicsResolutions::OnEnter() { Refill(CurrentParameters()); }

void ScreenGraphicsResolutions::OnLeave() {}

void ScreenGraphicsResolutions::OnUpdateLocalizations() {
    LocalizationManager& localization = LocalizationManager::Instance();
    localization.AddNewStringsComment("Indicator of which resolution in a list is currently in use");
    active_text = LocalizationManager::Localize("active");
}

void ScreenGraphicsResolutions::OnBecameTop() { Refill(CurrentParameters()); }

bool ScreenGraphicsResolutions::WindowedChoice(bool default_value) {
    UIComp* comp = GetComp("Windowed");
    if (!comp || comp->type != UICOMP_CHECKBOX) return default_value;
    return static_cast<UICompCheckbox*>(comp)->state != 0;
}

int ScreenGraphicsResolutions::DisplayChoice() {
    UIComp* comp = GetComp("Displays");
    if (!comp || comp->type != UICOMP_DROPDOWNLIST) return 0;
    const int index = static_cast<UICompDropDownList*>(comp)->GetSelectedIndex();
    return index > 0 ? index : 0;
}

void ScreenGraphicsResolutions::Refill(const dr_parameters_t& current) {
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* displays = GetComp("Displays");
    if (displays && displays->type == UICOMP_DROPDOWNLIST) {
        UICompDropDownList* list = static_cast<UICompDropDownList*>(displays);
        list->RemoveAllLines();
        char id[16];
        // A player counts the displays from 1: "Display 1", "Display 2".
        const String word = LocalizationManager::Localize("Display");
        for (int i = 0; i < DisplayCount(); i++) {
            snprintf(id, sizeof(id), "%d", i);
            const String text = String::Format("%s %d", word.c_str() ? word.c_str() : "Display", i + 1);
            list->AddLine(id, text.c_str());
        }
        list->SetSelectedIndex(current.display_index);
    }
    const bool windowed = current.windowed != 0;
    UIComp* note = GetComp("HidingModesLargerThanDesktop");
    screens.SetCompVisible(note, windowed);
    screens.SetCheckboxValue(GetComp("Windowed"), windowed);
    screens.FadeCompVisible(note, windowed);
    FillResolutionList(current);
    SelectResolution(current.width, current.height);
}

void ScreenGraphicsResolutions::FillResolutionList(const dr_parameters_t& current) {
    UIComp* comp = GetComp("Resolutions");
    if (!comp || comp->type != UICOMP_LISTBOX) return;
    UICompListbox* list = static_cast<UICompListbox*>(comp);
    const char* selected_id = list->GetSelectedLineId();
    const String remembered(selected_id ? selected_id : "");
    const int desktop_width = DesktopSide("DesktopWidth");
    const int desktop_height = DesktopSide("DesktopHeight");
    const float desktop_aspect =
        static_cast<float>(desktop_width) / static_cast<float>(desktop_height > 0 ? desktop_height : 1);
    const bool windowed = WindowedChoice(true);
    list->RemoveAllLines();
    list->ClearSelection();
    const char* modes = SupportedModes(DisplayChoice());
    for (const char* entry = modes; entry && *entry;) {
        const char* comma = strchr(entry, ',');
        const size_t length = comma ? static_cast<size_t>(comma - entry) : strlen(entry);
        const String mode = String(entry).Substring(0, static_cast<int>(length));
        entry += comma ? length + 1 : length;
        int width = 0;
        int height = 0;
        ParseDisplayMode(mode.c_str(), &width, &height);
        if (!IsDisplayModeOffered(width, height, windowed, desktop_width, desktop_height)) continue;
        // A line's id is its text, the mode.
        const int line = list->AddLine(nullptr, "%s", mode.c_str());
        const String markers = MarkerText(width, height, current, desktop_aspect, active_text);
        list->SetLineRightText(line, "%s", markers.c_str());
    }
    if (!remembered.IsEmpty()) list->SelectLineById(remembered.c_str());
    if (list->GetSelectedIndex() >= 0) list->ScrollToLine(list->GetSelectedIndex());
}

void ScreenGraphicsResolutions::SelectResolution(int width, int height) {
    UIComp* comp = GetComp("Resolutions");
    if (!comp || comp->type != UICOMP_LISTBOX) return;
    UICompListbox* list = static_cast<UICompListbox*>(comp);
    for (int i = 0; i < list->GetLineCount(); i++) {
        int line_width = 0;
        int line_height = 0;
        ParseDisplayMode(list->GetLine(i)->text.c_str(), &line_width, &line_height);
        if (line_width != width || line_height != height) continue;
        list->SetSelectedIndex(i);
        list->ScrollToLine(i);
        return;
    }
}

void ScreenGraphicsResolutions::UpdateApplyButton() {
    const dr_parameters_t current = CurrentParameters();
    const bool windowed_now = current.windowed != 0;
    // Without the checkbox the windowed mode counts as unchanged.
    const bool windowed_same = WindowedChoice(windowed_now) == windowed_now;
    bool changed = !windowed_same;
    UIComp* comp = GetComp("Resolutions");
    UICompListbox* list = comp && comp->type == UICOMP_LISTBOX ? static_cast<UICompListbox*>(comp) : nullptr;
    const UICompListbox::Line* line = list ? list->GetSelectedLine() : nullptr;
    if (line) {
        char size[32];
        snprintf(size, sizeof(size), "%dx%d", static_cast<int>(current.width), static_cast<int>(current.height));
        const char* text = line->text.c_str();
        const bool same_size = text && strcmp(text, size) == 0;
        changed = !(same_size && windowed_same && current.display_index == DisplayChoice());
    }
    ScreenManager::Instance().SetCompEnabled(GetComp("Apply"), changed);
}

bool ScreenGraphicsResolutions::OnClick(UIComp* comp) {
    if (!comp || comp->name.IsEmpty()) return false;
    const char* name = comp->name.c_str();
    if (strcmp(name, "Apply") == 0) {
        Apply();
        return true;
    }
    if (TextStartsWith(name, kDetailPrefix)) {
        CobaltfernFramework::Instance().ApplyDetailLevel(name + strlen(kDetailPrefix));
        return true;
    }
    if (strcmp(name, "Windowed") == 0) {
        ToggleWindowed();
        return true;
    }
    if (strcmp(name, "Displays") == 0) {
        ChooseDisplay();
        return true;
    }
    return false;
}

void ScreenGraphicsResolutions::Apply() {
    if (!DRI_Program) return;
    const dr_parameters_t before = DRI_Program->parameters;
    dr_parameters_t requested = before;
    UIComp* comp = GetComp("Resolutions");
    if (comp && comp->type == UICOMP_LISTBOX && comp->features_available) {
        if (const UICompListbox::Line* line = static_cast<UICompListbox*>(comp)->GetSelectedLine()) {
            int width = 0;
            int height = 0;
            ParseDisplayMode(line->text.c_str(), &width, &height);
            if (width > 10 && height > 10) {
                requested.width = width;
                requested.height = height;
            }
        }
    }
    requested.windowed = WindowedChoice(before.windowed != 0) ? 1 : 0;
    requested.display_index = DisplayChoice();
    // A refused request changed nothing: there is nothing to confirm or to store.
    if (!dr || !dr->DR_ReinitializeWithParameters || !dr->DR_ReinitializeWithParameters(&requested)) {
        if (dr && dr->DR_Log)
            dr->DR_Log(1, "The display mode %dx%d (windowed=%d) was not accepted.", requested.width, requested.height,
                       requested.windowed);
        return;
    }
    ScreenKeepDisplaySettings* keep =
        dynamic_cast<ScreenKeepDisplaySettings*>(Screen::GetScreen(ScreenKeepDisplaySettings::kName));
    if (ProductFeature("DISPLAY_OPTIONS_NO_RESOLUTION")) {
        if (keep) {
            keep->new_parameters = requested;
            keep->StoreSettings();
        }
        return;
    }
    if (!keep) return;
    keep->SetParameters(before, requested);
    ScreenManager::Instance().PushScreen(keep, 0);
}

void ScreenGraphicsResolutions::ToggleWindowed() {
    UIComp* comp = GetComp("Windowed");
    if (!comp || comp->type != UICOMP_CHECKBOX) return;
    UICompCheckbox* checkbox = static_cast<UICompCheckbox*>(comp);
    checkbox->state = checkbox->state ? 0 : 1;
    ScreenManager::Instance().FadeCompVisible(GetComp("HidingModesLargerThanDesktop"), checkbox->state != 0);
    const dr_parameters_t current = CurrentParameters();
    FillResolutionList(current);
    UIComp* list = GetComp("Resolutions");
    if (list && list->type == UICOMP_LISTBOX && static_cast<UICompListbox*>(list)->GetSelectedIndex() < 0) {
        SelectResolution(current.width, current.height);
    }
    UpdateApplyButton();
}

void ScreenGraphicsResolutions::ChooseDisplay() {
    UIComp* comp = GetComp("Displays");
    if (!comp || comp->type != UICOMP_DROPDOWNLIST) return;
    const int chosen = DisplayChoice();
    // Shown as if the chosen display were the current one; the program's display stays.
    dr_parameters_t shown = CurrentParameters();
    shown.display_index = chosen;
    Refill(shown);
    static_cast<UICompDropDownList*>(comp)->SetSelectedIndex(chosen);
}

void ScreenGraphicsResolutions::OnBackAction() { ScreenManager::Instance().PopScreen(this, true); }

bool ScreenGraphicsResolutions::OnEvent(const dr_event_t* event) {
    if (event && event->type == DR_EVENT_REINITIALIZE && event->reinitialize.phase != 0) Refill(CurrentParameters());
    return false;
}

void ScreenGraphicsResolutions::OnScreenMessage(const char* key, const char* value) {
    (void)value;
    if (key && strcmp(key, "Refresh") == 0) FillResolutionList(CurrentParameters());
}
