// The mods screen in process over fixture mods in an in-memory docs root: the rows (at most 16)
// and the details of the selected mod, the agreement that comes before anything is enabled,
// applied or started, the refresh key, unsubscribing, and "Play" starting only a launch stage
// inside the mod's folder.
#include "game/screens/screen_mods.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "game/screens/screen_applying_mods.h"
#include "game/screens/screen_modding_tools.h"
#include "tests/game/screens/mod_screens_test_support.h"

namespace game_screens_test {
namespace {

class ModsScreenTest : public ModScreenTest {
protected:
    void SetUp() override {
        StartModScreens();
        ASSERT_TRUE(Screen::Preload(&screen_));
        ASSERT_TRUE(Screen::Preload(&applying_));
        ASSERT_TRUE(Screen::Preload(&popup_));
        below_ = Stub("MenuBelow");
        loading_ = Stub("LoadingStage");
        ScreenManager::Instance().PushScreen(below_, 0);
    }

    void Open() {
        ScreenManager::Instance().PushScreen(&screen_, 0);
        Frames(1);
    }
    // The editor popup's title while it is up, else empty.
    std::string PopupTitle() {
        ScreenManager& screens = ScreenManager::Instance();
        if (!screens.IsScreenInStack(&popup_) || popup_.leaving) return "";
        return screens.GetCompText(popup_.GetComp("Title"), "").c_str();
    }
    std::string PopupButtons() { return popup_.buttons.c_str(); }
    // The player clicks the popup's button of that label, and the popup goes.
    void Answer(const char* label) {
        for (int i = 0; i < ScreenEditorPopup::kButtonCount; i++) {
            UICompButton* button = popup_.GetComp<UICompButton>(("Button_" + std::to_string(i)).c_str());
            if (button && button->visible && strcmp(button->text.c_str(), label) == 0) {
                popup_.OnClick(button);
                Frames(10);
                return;
            }
        }
        ADD_FAILURE() << "no button " << label;
    }
    void Agree() { Answer(ScreenMods::kAgree); }

    std::string Text(const char* name) {
        UIComp* comp = Comp(&screen_, name);
        return comp ? ScreenManager::Instance().GetCompText(comp, "").c_str() : "";
    }
    bool Shown(const char* name) {
        UIComp* comp = Comp(&screen_, name);
        return comp && comp->visible;
    }
    int VisibleRows() {
        int count = 0;
        for (int i = 0; i < ScreenMods::kRowCount; i++) {
            UIComp* row = screen_.GetComp(("Mod_" + std::to_string(i)).c_str());
            if (row && row->visible) count++;
        }
        return count;
    }
    // A click on the row's box as the player makes it: the box flips first.
    void ClickBox(int row) {
        UICompCheckbox* box = screen_.GetComp<UICompCheckbox>(("Mod_" + std::to_string(row) + "_enabled").c_str());
        ASSERT_NE(nullptr, box);
        box->state = box->state ? 0 : 1;
        screen_.OnClick(box);
    }
    bool BoxOn(int row) {
        UIComp* box = screen_.GetComp(("Mod_" + std::to_string(row) + "_enabled").c_str());
        return ScreenManager::Instance().GetCheckboxValue(box, false);
    }
    void KeyDown(int key) {
        dr_event_t event = {};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        EXPECT_TRUE(screen_.OnEvent(&event));
    }

    ScreenMods screen_;
    ScreenApplyingMods applying_;
    ScreenEditorPopup popup_;
    StubScreen* below_ = nullptr;
    StubScreen* loading_ = nullptr;
};

TEST_F(ModsScreenTest, RowsShowTheFirstSixteenModsWithTitleAndFirstTag) {
    struct Case {
        int mods;
        int rows;
    } cases[] = {{0, 0}, {3, 3}, {20, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mods);
        for (int i = 0; i < c.mods; i++) {
            char folder[16];
            snprintf(folder, sizeof folder, "mod%02d", i);
            WriteMod(Mod(folder, std::string("Fixture ") + folder, i % 2 ? "Maps,Hard" : ""));
        }
        Open();
        EXPECT_EQ(c.mods, Manager().GetModCount());
        EXPECT_EQ(c.rows, VisibleRows());
        EXPECT_TRUE(screen_.GetComp("Mod_15_tags")) << "the clones are made";
        EXPECT_EQ(c.mods > 0, Shown("panel_right"));
        if (c.mods >= 2) {
            EXPECT_EQ("[LOCAL] Fixture mod00", Text("Mod_0_title"));
            EXPECT_EQ("-", Text("Mod_0_tags"));
            EXPECT_EQ("[LOCAL] Fixture mod01", Text("Mod_1_title"));
            EXPECT_EQ("Maps", Text("Mod_1_tags"));
        }
        ScreenManager::Instance().PopScreen(&screen_, false);
        Frames(1);
        RemoveMods();
    }
}

TEST_F(ModsScreenTest, TheSelectedModsDetailsAndButtons) {
    WriteMod(Mod("plain", "Plain", "", "", ""));
    WriteMod(Mod("tagged", "Tagged", "Maps,Hard,Co-op", "2.1.0", "stages/arena.xml"));
    WriteMod(Mod("escaping", "Escaping", "", "1.0.0", "../../other/stage.xml"));
    Open();
    Agree();
    struct Case {
        const char* row;
        const char* version;
        const char* description;
        bool play;
    } cases[] = {
        {"Mod_1", "Version NOT SET", "A fixture mod for the tests.", false},
        {"Mod_2", "Version 2.1.0", "A fixture mod for the tests.\n\n|#88888888|Tags:\nMaps Hard Co-op", true},
        // A launch stage leading out of the mod's folder is never offered.
        {"Mod_0", "Version 1.0.0", "A fixture mod for the tests.", false},
    };
    // The list is in the order the folders were found.
    ASSERT_EQ("[LOCAL] Escaping", Text("Mod_0_title"));
    ASSERT_EQ("[LOCAL] Plain", Text("Mod_1_title"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Click(&screen_, c.row);
        EXPECT_EQ("By Fixture Author", Text("ModAuthor"));
        EXPECT_EQ(c.version, Text("ModVersion"));
        EXPECT_EQ(c.description, Text("ModDesc"));
        EXPECT_EQ(screen_.selection.content_folder.c_str(), Text("ModFolder"));
        EXPECT_EQ(c.play, Shown("Play"));
        EXPECT_TRUE(Shown("PublishMod"));
        EXPECT_FALSE(Shown("Unsubscribe"));
        UIComp* row = screen_.GetComp(c.row);
        EXPECT_FLOAT_EQ(0.5f, row->color[0]);
    }
    EXPECT_FLOAT_EQ(0.8f, screen_.GetComp("Mod_1")->color[0]);
}

TEST_F(ModsScreenTest, ARefusedAgreementClosesTheScreenAndIsAskedAgain) {
    struct Case {
        const char* answer;  // null: the popup dismissed without a choice
        bool stays;
    } cases[] = {{"I Don't Agree", false}, {nullptr, false}, {"I Agree", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "(dismissed)");
        Open();
        ASSERT_EQ("About Mods", PopupTitle());
        EXPECT_EQ("I Agree,I Don't Agree", PopupButtons());
        if (c.answer) {
            Answer(c.answer);
        } else {
            popup_.OnBackAction();
            Frames(10);
        }
        Frames(20);
        EXPECT_EQ(c.stays, ScreenManager::Instance().IsScreenInStack(&screen_));
        ScreenManager::Instance().PopScreen(&screen_, false);
        Frames(1);
    }
    // Agreed once, the next entry asks nothing.
    Open();
    EXPECT_EQ("", PopupTitle());
}

TEST_F(ModsScreenTest, WithoutTheServiceTheLocalModsAreListedAndTheAgreementFollowsTheNotice) {
    Ugc().enabled = false;
    Ugc().ready = false;
    WriteMod(Mod("local", "Local"));
    Open();
    EXPECT_EQ("Mods not enabled", PopupTitle());
    Answer("OK");
    EXPECT_EQ("About Mods", PopupTitle());
    Agree();
    EXPECT_EQ(1, VisibleRows());
    EXPECT_TRUE(ScreenManager::Instance().IsScreenInStack(&screen_));
}

TEST_F(ModsScreenTest, AModsStartScriptRunsOnlyAfterTheAgreementAndEnabling) {
    WriteMod(Mod("scripted", "Scripted", "", "1.0.0", "", true));
    Open();
    // While the agreement waits for its answer neither the box nor "Apply Mods" does anything.
    ASSERT_EQ("About Mods", PopupTitle());
    ClickBox(0);
    EXPECT_FALSE(BoxOn(0));
    EXPECT_FALSE(Manager().IsModEnabled(ModFolder("scripted").c_str()));
    Click(&screen_, "ApplyMods");
    Frames(40);
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&applying_));
    EXPECT_FALSE(Printed(AutoexecMark("Scripted")));
    EXPECT_EQ("About Mods", PopupTitle()) << "the same question stays up";

    // Agreed and enabled: the apply reloads, runs the script once and closes the mods screen.
    Agree();
    ClickBox(0);
    EXPECT_TRUE(Manager().IsModEnabled(ModFolder("scripted").c_str()));
    Frames(1);
    EXPECT_EQ("Apply Mods*", Text("ApplyMods"));
    Click(&screen_, "ApplyMods");
    EXPECT_FALSE(Printed(AutoexecMark("Scripted")));
    EXPECT_EQ(ModFolder("scripted"), SearchPaths().empty() ? "" : SearchPaths()[0]);
    Frames(200);
    EXPECT_EQ(1, test_support::CountTexts(AutoexecMark("Scripted") + "\n"));
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&applying_));
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&screen_));
    EXPECT_FALSE(Manager().HaveEnabledModsChanged());
}

TEST_F(ModsScreenTest, ApplyWithoutChangesClosesAtOnce) {
    WriteMod(Mod("quiet", "Quiet"));
    Open();
    Agree();
    Click(&screen_, "ApplyMods");
    Frames(1);
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&applying_));
    EXPECT_TRUE(screen_.leaving);
    EXPECT_EQ("Apply Mods", Text("ApplyMods"));
}

TEST_F(ModsScreenTest, TheRefreshKeyUnmountsAndRebuildsOnceTheListIsReady) {
    WriteMod(Mod("first", "First"));
    Open();
    EXPECT_EQ(1, VisibleRows());
    const int refreshes = Ugc().refreshes;
    WriteMod(Mod("second", "Second"));
    Manager().SetModEnabled(ModFolder("first").c_str(), true);
    Manager().ApplyMods();
    ASSERT_EQ(std::vector<std::string>{ModFolder("first")}, SearchPaths());
    Ugc().ready = false;
    KeyDown(116);
    EXPECT_EQ(refreshes + 1, Ugc().refreshes);
    EXPECT_TRUE(SearchPaths().empty());
    Frames(2);
    EXPECT_EQ(0, VisibleRows()) << "the rows wait for the item list";
    Ugc().ready = true;
    Frames(1);
    EXPECT_EQ(2, VisibleRows());
    // Other keys change nothing.
    KeyDown(115);
    EXPECT_EQ(refreshes + 1, Ugc().refreshes);
}

TEST_F(ModsScreenTest, UnsubscribeDropsTheItemAndSelectsTheRowBefore) {
    for (int i = 0; i < 4; i++) Subscribe("item" + std::to_string(i), Mod("", "Item " + std::to_string(i)));
    Open();
    ASSERT_EQ(4, VisibleRows());
    struct Case {
        const char* row;
        const char* id;
        int selected;
    } cases[] = {{"Mod_3", "item3", 2}, {"Mod_0", "item0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Click(&screen_, c.row);
        EXPECT_TRUE(Shown("Unsubscribe"));
        EXPECT_FALSE(Shown("PublishMod"));
        Ugc().unsubscribed.clear();
        Click(&screen_, "Unsubscribe");
        EXPECT_EQ(std::vector<std::string>{c.id}, Ugc().unsubscribed);
        EXPECT_EQ(c.selected, screen_.selected_index);
    }
    EXPECT_EQ(2, VisibleRows());
    EXPECT_EQ("Item 1", Text("Mod_0_title"));
}

TEST_F(ModsScreenTest, PlayStartsTheLaunchStageThroughTheLoadingScreen) {
    WriteMod(Mod("arena", "Arena", "", "1.0.0", "stages/arena.xml"));
    Manager().Initialize();
    Manager().RefreshModList();
    Manager().SetModEnabled(ModFolder("arena").c_str(), true);
    Manager().ApplyMods();
    Manager().RunModScripts();
    Open();
    Click(&screen_, "Play");
    EXPECT_TRUE(loading_->messages.empty()) << "nothing starts before the agreement";
    Agree();
    Click(&screen_, "Play");
    EXPECT_FALSE(ScreenManager::Instance().IsScreenInStack(&applying_));
    EXPECT_EQ(std::vector<std::string>{"Stage=" + ModFolder("arena") + "/stages/arena.xml"}, loading_->messages);
}

TEST_F(ModsScreenTest, TheModdingToolsLinks) {
    ScreenModdingTools tools;
    ASSERT_TRUE(Screen::Preload(&tools));
    StubScreen* create = Stub("CreateMod");
    ScreenManager& screens = ScreenManager::Instance();
    struct Case {
        const char* button;
        const char* command;  // the engine command or system open it made, if any
        Screen* pushed;       // the screen on top afterwards
        bool tools_stay;
    } cases[] = {
        {"CreateMod", nullptr, create, true},
        {"OpenMyDocuments", "OpenFolder docs://Gloomkin Mods", &tools, true},
        {"OpenWebsite", "OpenURL https://modding.gloomkin.example/", &tools, true},
        {"Mods", nullptr, &screen_, false},
        {"Back", nullptr, below_, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        EngineCommands().clear();
        screens.PushScreen(&tools, 0);
        Frames(1);
        EXPECT_TRUE(Click(&tools, c.button));
        Frames(20);
        EXPECT_EQ(c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{}, EngineCommands());
        EXPECT_TRUE(screens.IsScreenInStack(c.pushed));
        EXPECT_EQ(c.tools_stay, screens.IsScreenInStack(&tools));
        while (screens.screen_stack.Count() > 0 && screens.GetScreenFromTop(0) != below_) {
            screens.PopScreen(screens.GetScreenFromTop(0), false);
            Frames(1);
        }
    }
}

const char* LibraryParameter(const char* name) {
    return name && strcmp(name, "ugc_folder") == 0 ? "docs://Mod Library/" : nullptr;
}

// Only the mods folder, the mod library's folder and the folders inside them reach the
// platform's opener.
TEST_F(ModsScreenTest, OnlyTheModFoldersAreShownInTheFileManager) {
    services_.engine->Set(&dr_api_t::DR_GetProgramParameter, LibraryParameter);
    const struct {
        const char* folder;
        bool opened;
    } cases[] = {
        {"docs://Gloomkin Mods", true},          {"docs://Gloomkin Mods/Lanterns/", true},
        {"docs://Mod Library", true},            {"docs://Mod Library/1234", true},
        {"docs://Gloomkin Mods Extra", false},   {"docs://Gloomkin Mods/../save", false},
        {"docs://Mod Library2", false},          {"user://", false},
        {"res://scripts", false},                {"/home", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        EngineCommands().clear();
        ScreenModdingTools::OpenModFolder(c.folder);
        const std::vector<std::string> opened = {std::string("OpenFolder ") + c.folder};
        EXPECT_EQ(c.opened ? opened : std::vector<std::string>{}, EngineCommands());
    }
    EngineCommands().clear();
    EXPECT_FALSE(ScreenModdingTools::OpenModFolder(nullptr));
    EXPECT_TRUE(EngineCommands().empty());
}

TEST_F(ModsScreenTest, TheWebsiteLinkOpensTheConfiguredSite) {
    KeyValueStore& settings = CobaltfernFramework::Instance().settings;
    struct Case {
        const char* setting;  // null: the setting is missing
        const char* opened;
    } cases[] = {
        {nullptr, "OpenURL https://modding.gloomkin.example/"},
        {"", "OpenURL https://modding.gloomkin.example/"},
        {"https://mods.example/guide", "OpenURL https://mods.example/guide"},
    };
    ScreenModdingTools tools;
    ASSERT_TRUE(Screen::Preload(&tools));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(missing)");
        settings.RemoveKeyValue(ScreenModdingTools::kWebsiteSetting);
        if (c.setting) settings.SetKeyValueString(ScreenModdingTools::kWebsiteSetting, c.setting);
        EngineCommands().clear();
        EXPECT_TRUE(Click(&tools, "OpenWebsite"));
        EXPECT_EQ(std::vector<std::string>{c.opened}, EngineCommands());
    }
    settings.RemoveKeyValue(ScreenModdingTools::kWebsiteSetting);
}

TEST(LaunchStageTest, OnlyRelativePathsInsideTheModAreAccepted) {
    struct Case {
        const char* stage;
        bool accepted;
    } cases[] = {
        {"stages/arena.xml", true},       {"arena.xml", true},           {"stages/..hidden/a.xml", true},
        {"", false},                      {nullptr, false},              {"../arena.xml", false},
        {"stages/../../x.xml", false},    {"stages\\..\\x.xml", false},  {"/etc/stage.xml", false},
        {"\\stage.xml", false},           {"docs://other/a.xml", false}, {"C:\\stage.xml", false},
        {"stages/..", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.accepted, IsLaunchStageInsideMod(c.stage)) << (c.stage ? c.stage : "(null)");
    }
}

}  // namespace
}  // namespace game_screens_test
