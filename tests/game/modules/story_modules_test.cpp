// The story modules: gathering the string table enters the three story sources' texts, in order,
// through the game core's story generator module; its names come from the project's names source.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/data_manager.h"
#include "framework/screens/localization_manager.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "tests/project_resources.h"

namespace story_modules_test {

class StoryModulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : GloomkinModuleStoryGenV2::kTextSources) {
            const std::string text = ProjectResource(name);
            ASSERT_FALSE(text.empty()) << name;
            DataManager::GetProgramInstance().UnloadDatabaseByName(name);
            ASSERT_TRUE(DataManager::GetProgramInstance().CreateDatabase(name)->LoadFromMemory(text.data(), text.size()));
        }
        LocalizationManager::Instance().enabled = true;
    }

    void TearDown() override {
        LocalizationManager& manager = LocalizationManager::Instance();
        for (LocalizationEntry* entry : manager.entries) FreeLocalizationEntry(entry);
        manager.entries.Clear();
        manager.enabled = false;
        for (const char* name : GloomkinModuleStoryGenV2::kTextSources) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        }
        StoryUtil::Get().SetSeed(-1);
    }
};

TEST_F(StoryModulesTest, GatheringStringsEntersTheStorySourcesInOrder) {
    GloomkinModuleStoryGenV2* module = GloomkinGame::Instance().story_gen;
    ASSERT_NE(module, nullptr);
    module->OnGatherLocalizationStrings();
    std::vector<std::string> sources;
    bool has_template = false;
    bool has_villain = false;
    for (const LocalizationEntry* entry : LocalizationManager::Instance().entries) {
        const std::string comment = entry->comment ? entry->comment : "";
        if (comment.rfind("Localizing text source ", 0) == 0) sources.push_back(comment.substr(23, comment.find(' ', 23) - 23));
        const std::string source = entry->source ? entry->source : "";
        has_template = has_template || source == "{villain} of the {place}";
        has_villain = has_villain || source == "{male}the Bone King";
    }
    EXPECT_EQ(sources, std::vector<std::string>({"quest_stories.xml", "boss_stories.xml", "character_names.xml"}));
    EXPECT_TRUE(has_template);
    EXPECT_TRUE(has_villain);
}

TEST_F(StoryModulesTest, TheGameCoresModulesMakeNames) {
    GloomkinGame& game = GloomkinGame::Instance();
    ASSERT_NE(game.story_util, nullptr);
    for (int32_t seed : {1, 2, 3}) {
        StoryElement* name = game.story_gen->GenerateText(seed, "character_names.xml", "GENERATED_NAME", "name");
        ASSERT_NE(name, nullptr);
        String text;
        StoryElement::ComposeText(name, &text);
        delete name;
        EXPECT_TRUE(isupper(static_cast<unsigned char>(text.c_str()[0]))) << text.c_str();
        EXPECT_NE(strchr(text.c_str(), ' '), nullptr) << text.c_str();
        EXPECT_EQ(game.story_util->GetSeed(), seed);
    }
}

}  // namespace story_modules_test
