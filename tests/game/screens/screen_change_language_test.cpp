// The language screen in process: a button per installed language in the manager's order, made
// anew on every entry, the choice of a language (an unknown one refused) that closes the screen,
// the global values saved on leaving, and the developer scans acting only in developer mode.
#include "game/screens/screen_change_language.h"

#include <gtest/gtest.h>

#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_set.h"
#include "game/saves/profile_manager.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/memory_files.h"
#include "tests/support/profile_services.h"

namespace game_screens_test {
namespace {

const char* const kLanguageFiles[] = {"localizations/en/info.xml", "localizations/en/language.xml",
                                      "localizations/fi/info.xml", "localizations/fi/language.xml",
                                      "localization-mappings.xml"};

bool g_developer = false;
bool DeveloperMode() { return g_developer; }

dr_string_list_t* NewList(const std::vector<std::string>& texts) {
    dr_string_list_t* list = new dr_string_list_t{nullptr, static_cast<int>(texts.size())};
    if (!texts.empty()) list->items = new char*[texts.size()];
    for (size_t i = 0; i < texts.size(); i++) list->items[i] = strdup(texts[i].c_str());
    return list;
}

// Every in-memory file below the folder whose name ends with the one plain name given.
dr_string_list_t* FindMemoryFiles(const char* path, const char* wildcards, bool) {
    std::vector<std::string> found;
    std::lock_guard<std::mutex> lock(test_support::MemoryFiles().mutex);
    for (const auto& file : test_support::MemoryFiles().files) {
        const std::string& name = file.first;
        if (name.rfind(path, 0) == 0 && name.size() >= strlen(wildcards) &&
            name.compare(name.size() - strlen(wildcards), std::string::npos, wildcards) == 0) {
            found.push_back(name);
        }
    }
    return NewList(found);
}

dr_string_list_t* OneSearchPath() { return NewList({""}); }
void IgnoreSearchPath(const char*, bool) {}
void IgnoreRemovedSearchPath(const char*) {}

class ChangeLanguageTest : public GameScreenTest {
protected:
    void SetUp() override {
        g_developer = false;
        StartScreens({"ChangeLanguage"});
        services_.engine->Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperMode);
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_FindFiles = FindMemoryFiles;
        fs->DR_FileSystem_GetSearchPaths = OneSearchPath;
        fs->DR_FileSystem_AddSearchPath = IgnoreSearchPath;
        fs->DR_FileSystem_RemoveSearchPath = IgnoreRemovedSearchPath;
        // The project's own languages, English and Finnish, as the screen's two choices (Finnish
        // offered here even where a build switches it off).
        for (const char* file : kLanguageFiles) {
            ui_test::UIServices::Files()[file] = ProjectResource(file);
            ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
        }
        std::string& finnish_info = ui_test::UIServices::Files()["localizations/fi/info.xml"];
        const size_t off = finnish_info.find("id=\"enabled\" value=\"0\"");
        if (off != std::string::npos) finnish_info.replace(off, strlen("id=\"enabled\" value=\"0\""), "id=\"enabled\" value=\"1\"");
        program_.parameters.locale = "en";
        DRI_Program = &program_;
        Profile::SetCurrent(&profile_);
        UseProfileIndex();
        LocalizationManager::Instance().Init();
        ASSERT_STREQ("en", LocalizationManager::Instance().GetCurrentLanguage());
        ASSERT_TRUE(Screen::Preload(&screen_));
    }
    void TearDown() override {
        ScreenManager::Instance().PopAllScreens(false);
        // The global values were saved on the saver's thread.
        ProfileManager::Instance().saver.WaitForThread();
        LocalizationManager::Instance().Shutdown();
        for (const char* file : kLanguageFiles) DataManager::GetProgramInstance().UnloadDatabaseByName(file);
        Profile::SetCurrent(nullptr);
        DRI_Program = saved_program_;
        g_developer = false;
        GameScreenTest::TearDown();
    }

    void Open() {
        ScreenManager::Instance().PushScreen(&screen_, 0);
        Frames(1);
    }
    // A pop at once; the stack lets the screen go at the next frame.
    static void Close(Screen* screen) {
        ScreenManager::Instance().PopScreen(screen, false);
        Frames(1);
    }

    // The language buttons under the aligner, in order, and how many the screen holds.
    std::vector<std::string> ButtonNames() {
        std::vector<std::string> names;
        UIComp* aligner = Comp(&screen_, "aligner_languages");
        if (!aligner) return names;
        for (int i = 0; i < aligner->children.Count(); i++) names.push_back(aligner->children[i]->name.c_str());
        return names;
    }
    static bool HasEntry(const char* source) {
        LocalizationManager& localization = LocalizationManager::Instance();
        for (int i = 0; i < localization.GetEntryCount(); i++) {
            const LocalizationEntry* entry = localization.GetEntry(i);
            if (entry && entry->source && strcmp(entry->source, source) == 0) return true;
        }
        return false;
    }
    int ButtonCount() {
        int count = 0;
        const Array<UIComp*>& comps = screen_.ui_set->components;
        for (int i = 0; i < comps.Count(); i++) {
            if (strncmp(comps[i]->name.c_str(), "SetLanguage_", 12) == 0) count++;
        }
        return count;
    }

    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    test_support::ProfileSettingsOver settings_{&profile_database_};
    ScreenChangeLanguage screen_;
};

TEST_F(ChangeLanguageTest, ButtonsFollowTheInstalledLanguagesAndAreMadeAnewOnEachEntry) {
    Open();
    LocalizationManager& localization = LocalizationManager::Instance();
    std::vector<std::string> expected;
    for (int i = 0; i < localization.GetLanguageCount(); i++) {
        expected.push_back(std::string("SetLanguage_") + localization.GetLanguageCode(i));
    }
    EXPECT_EQ(2u, expected.size());
    EXPECT_EQ(expected, ButtonNames());
    UICompButton* finnish = screen_.GetComp<UICompButton>("SetLanguage_fi");
    ASSERT_NE(nullptr, finnish);
    EXPECT_FALSE(finnish->save_to_ui_xml);
    EXPECT_STREQ("Suomi", finnish->text.c_str());
    ASSERT_NE(nullptr, finnish->template_comp);
    EXPECT_STREQ("LanguageButton", finnish->template_comp->name.c_str());

    // Entering again makes the buttons once more, from the list as it is then.
    Close(&screen_);
    ui_test::UIServices::Files().erase("localizations/fi/info.xml");
    Open();
    EXPECT_EQ(std::vector<std::string>{"SetLanguage_en"}, ButtonNames());
    EXPECT_EQ(1, ButtonCount());
    Close(&screen_);
    Open();
    EXPECT_EQ(1, ButtonCount());
}

TEST_F(ChangeLanguageTest, ChoosingALanguageClosesTheScreenAndAnUnknownCodeIsRefused) {
    struct Case {
        const char* button;
        const char* language_after;
        bool refused;
    } cases[] = {
        {"SetLanguage_fi", "fi", false},
        {"SetLanguage_en", "en", false},
        {"SetLanguage_en", "en", false},  // the language in use: nothing to reload
        {"SetLanguage_xx", "en", true},
        {"SetLanguage_", "en", true},
        {"Back", "en", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Open();
        test_support::ClearMessages();
        EXPECT_TRUE(Click(&screen_, c.button));
        EXPECT_TRUE(screen_.leaving);
        EXPECT_STREQ(c.language_after, LocalizationManager::Instance().GetCurrentLanguage());
        EXPECT_EQ(c.refused, Recorded(test_support::MessageKind::kPopup, "Localizations for language"));
        Close(&screen_);
    }
}

TEST_F(ChangeLanguageTest, LeavingSavesTheGlobalValues) {
    Open();
    test_support::ClearMessages();
    EXPECT_TRUE(Click(&screen_, "Back"));
    Frames(20);
    EXPECT_TRUE(StackNames().empty());
    EXPECT_TRUE(Recorded(test_support::MessageKind::kDebugPrint, "Saving global values."));
}

TEST_F(ChangeLanguageTest, ScanButtonsActOnlyInDeveloperMode) {
    struct Case {
        const char* button;
        bool developer;
        const char* popup;
        bool probe_stays;  // a text collected before is still in the table afterwards
    } cases[] = {
        {"ScanAllLanguages", false, nullptr, true},
        {"ScanForLocalizations", false, nullptr, true},
        {"ResetAndScanForLocalizations", false, nullptr, true},
        {"ScanAllLanguages", true, "Will now scan for localizations for ALL enabled languages.", false},
        {"ScanForLocalizations", true, "Will now scan for localizations. Goes through all the screens", true},
        {"ResetAndScanForLocalizations", true, "Will now scan for localizations. Goes through all the screens", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.developer ? " in developer mode" : ""));
        g_developer = c.developer;
        Open();
        test_support::ClearMessages();
        LocalizationManager::Instance().AddNewString("A probe text", nullptr, nullptr);
        EXPECT_EQ(c.developer, Click(&screen_, c.button));
        EXPECT_EQ(c.probe_stays, HasEntry("A probe text"));
        EXPECT_EQ(c.popup != nullptr, Recorded(test_support::MessageKind::kPopup, c.popup ? c.popup : "Will now"));
        // The scans leave the language as it was, and the screen open.
        EXPECT_STREQ("en", LocalizationManager::Instance().GetCurrentLanguage());
        EXPECT_FALSE(screen_.leaving);
        Close(&screen_);
    }
}

// The main menu's own UI file, on a screen that only shows it.
class MainMenuLayout : public Screen {
public:
    MainMenuLayout() { SetName("MainMenu"); }
    bool OnLoad() override { return LoadUI("ui"); }
};

TEST_F(ChangeLanguageTest, TheMainMenuOpensTheLanguageAndDisplayScreens) {
    ui_test::UIServices::Files()["ui/MainMenu.xml"] = ProjectResource("ui/MainMenu.xml");
    MainMenuLayout menu;
    ASSERT_TRUE(Screen::Preload(&menu));
    Stub("GraphicsResolutions");
    ScreenManager::Instance().PushScreen(&menu, 0);
    Frames(1);
    struct Case {
        const char* button;
        const char* screen;
    } cases[] = {{"language", "ChangeLanguage"}, {"display", "GraphicsResolutions"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        UIComp* button = Comp(&menu, c.button);
        ASSERT_NE(nullptr, button);
        menu.ui_set->OnClick(button);
        EXPECT_EQ((std::vector<std::string>{"MainMenu", c.screen}), StackNames());
        Close(Screen::GetScreen(c.screen));
    }
    ScreenManager::Instance().PopAllScreens(false);
    Frames(1);
    Screen::UnloadAllScreens();
}

// Choosing Suomi on the language screen changes what the main menu under it shows: its buttons
// and tool tips read in Finnish at once, and English again when English is chosen.
TEST_F(ChangeLanguageTest, ChoosingSuomiShowsTheMainMenuInFinnish) {
    ui_test::UIServices::Files()["ui/MainMenu.xml"] = ProjectResource("ui/MainMenu.xml");
    MainMenuLayout menu;
    ASSERT_TRUE(Screen::Preload(&menu));
    // As in the program once every screen is up: a language switch refreshes them all.
    ScreenManager::Instance().all_screens_preloaded = true;
    struct Reset {
        ~Reset() { ScreenManager::Instance().all_screens_preloaded = false; }
    } reset;
    ScreenManager::Instance().PushScreen(&menu, 0);
    Frames(1);
    struct Case {
        const char* button;
        const char* play;
        const char* quit;
        const char* play_tip;
    } cases[] = {
        {"SetLanguage_fi", "Pelaa", "Lopeta", "Aloita peli"},
        {"SetLanguage_en", "Play", "Quit", "Start the game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Open();
        EXPECT_TRUE(Click(&screen_, c.button));
        Close(&screen_);
        UICompButton* play = menu.GetComp<UICompButton>("play");
        UICompButton* quit = menu.GetComp<UICompButton>("exit");
        ASSERT_NE(nullptr, play);
        ASSERT_NE(nullptr, quit);
        EXPECT_STREQ(c.play, play->GetShownText());
        EXPECT_STREQ(c.quit, quit->GetShownText());
        EXPECT_STREQ(c.play_tip, LocalizationManager::Localize(play->tooltip_text.c_str()).c_str());
    }
    ScreenManager::Instance().PopAllScreens(false);
    Frames(1);
    Screen::UnloadAllScreens();
}

}  // namespace
}  // namespace game_screens_test
