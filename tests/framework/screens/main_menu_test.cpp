// The game's main menu content: its UI file and script load on the project's templates, and
// its "Quit" button ends the program.
#include <gtest/gtest.h>

#include <string>

#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"

namespace main_menu_test {

int shutdown_signals = 0;
void CountShutdownSignal() { shutdown_signals++; }

TEST(MainMenuTest, QuitButtonSignalsShutdown) {
    ui_test::UIServices services;
    services.Start();
    services.engine->Set(&dr_api_t::DR_SignalShutdown, CountShutdownSignal);
    for (const char* file : {"ui/menus/MainMenu.xml", "ui/menus/MainMenu.nut"}) {
        ui_test::UIServices::Files()[file] = ProjectResource(file);
        ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
    }
    services.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
    ScreenTemplate* menu = ScreenManager::Instance().CreateScreenFromUIFile("MainMenu", "ui/menus/MainMenu.xml");
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(Screen::Preload(menu));
    UIComp* quit = menu->GetComp("quit_button");
    ASSERT_NE(quit, nullptr);

    shutdown_signals = 0;
    menu->ui_set->OnClick(quit);
    EXPECT_EQ(shutdown_signals, 1);
    delete menu;
    services.Stop();
}

}  // namespace main_menu_test
