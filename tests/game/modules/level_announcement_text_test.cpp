// The announcement as a quest's level starts, from the project's own texts: in English it reads
// "Level 2 of 3", never its id, and every language's translation takes the same two numbers.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/localization_manager.h"
#include "game/modules/localized_format.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"

namespace level_announcement_text_test {

const char kId[] = "ANNOUNCE_LEVEL_START";

// The "to" text of the id's node in a language file, empty when the file lacks it.
std::string TranslationIn(const std::string& language_file) {
    const size_t node = language_file.find(std::string("id = \"") + kId + "\"");
    if (node == std::string::npos) return "";
    const size_t end = language_file.find("/>", node);
    const size_t to = language_file.find("to = \"", node);
    if (to == std::string::npos || to > end) return "";
    const size_t start = to + 6;
    return language_file.substr(start, language_file.find('"', start) - start);
}

class LevelAnnouncementTextTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        services_.StartScreenManager("<root><array id=\"COMPONENTS\"></array></root>");
        for (const char* file : {"localization-mappings.xml", "localizations/en/language.xml"}) {
            ui_test::UIServices::Files()[file] = ProjectResource(file);
            ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
        }
        program_.parameters.locale = "en";
        DRI_Program = &program_;
        Profile::SetCurrent(&profile_);
        LocalizationManager::Instance().Init();
        ASSERT_STREQ(LocalizationManager::Instance().GetCurrentLanguage(), "en");
    }
    void TearDown() override {
        LocalizationManager::Instance().Shutdown();
        DataManager::GetProgramInstance().UnloadDatabaseByName("localization-mappings.xml");
        Profile::SetCurrent(nullptr);
        DRI_Program = saved_program_;
        services_.Stop();
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = DRI_Program;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
};

TEST_F(LevelAnnouncementTextTest, TheLevelStartReadsAsTheLevelOfTheQuestsLevels) {
    EXPECT_STREQ(FormatLocalized(kId, "dd", 2, 3).c_str(), "Level 2 of 3");
    EXPECT_STREQ(LocalizationManager::GetTextById(kId).c_str(), "Level %d of %d");
    for (const char* language : {"en", "fi"}) {
        SCOPED_TRACE(language);
        const std::string translation =
            TranslationIn(ProjectResource((std::string("localizations/") + language + "/language.xml").c_str()));
        ASSERT_FALSE(translation.empty());
        String conversions;
        ASSERT_TRUE(GetFormatConversions(translation.c_str(), &conversions));
        EXPECT_STREQ(conversions.c_str(), "dd") << translation;
    }
}

// The won quest's reminder and a skill upgrade's banner read as texts, not as their ids (the
// player's button picture fills "{COMPLETE}").
TEST_F(LevelAnnouncementTextTest, TheQuestsEndAndASkillUpgradeReadAsText) {
    const struct {
        const char* id;
        const char* text;
    } cases[] = {
        {"ANNOUNCE_QUEST_COMPLETE", "Quest complete!"},
        {"ANNOUNCE_QUEST_COMPLETE_BOSS", "The boss has fallen!"},
        {"ANNOUNCE_QUEST_COMPLETE_SUB", "Hold {COMPLETE} to return to the hub"},
        {"ANNOUNCE_SKILL_UPGRADE", "upgraded"},
    };
    for (const auto& c : cases) EXPECT_STREQ(LocalizationManager::Localize(c.id).c_str(), c.text) << c.id;
}

}  // namespace level_announcement_text_test
