// The screen manager's screen operations: screens made from UI files, preloading through the
// manager and the refresh of localised texts on one screen or on every preloaded screen.
#include "framework/screens/screen_manager.h"

#include "engine/core/service_messages.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_template.h"
#include "framework/ui/ui_set.h"

ScreenTemplate* ScreenManager::CreateScreenFromUIFile(const char* screen_name, const char* ui_file) {
    SERVICE_DEBUG("Creating Screen '%s' ('%s').", screen_name ? screen_name : "", ui_file ? ui_file : "");
    // A null name is the empty name the screen would get.
    if (Screen::FindScreen(screen_name ? screen_name : "")) return nullptr;
    ScreenTemplate* screen = new ScreenTemplate;
    screen->SetName(screen_name);
    screen->SetUIFile(ui_file);
    if (all_screens_preloaded) PreloadScreen(screen);
    return screen;
}

bool ScreenManager::PreloadScreen(Screen* screen) { return Screen::Preload(screen); }

void ScreenManager::RefreshScreenLocalizations(Screen* screen) {
    if (!screen) return;
    if (screen->ui_set) screen->ui_set->UpdateLocalizations();
    screen->OnUpdateLocalizations();
    if (screen->ui_set) screen->ui_set->RefreshComponents();
}

void ScreenManager::RefreshAllScreenLocalizations() {
    if (!all_screens_preloaded) return;
    Screen* head = Screen::GetFirstScreen();
    if (!head) return;
    Screen* s = head;
    do {
        if (s->preloaded) RefreshScreenLocalizations(s);
        s = s->next_screen;
    } while (s != head);
    // The refresh makes one frame long.
    SkipNextTimeStep();
}
