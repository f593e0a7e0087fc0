// The base tab's one behaviour of its own: going back closes the options screen.
#include "game/screens/options_tab.h"

#include "framework/screens/screen_manager.h"
#include "game/screens/screen_options_unified.h"

void OptionsTab::OnBack() {
    if (owner) ScreenManager::Instance().PopScreen(owner, true);
}
