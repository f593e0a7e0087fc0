// Quest titles as the world map shows them: every quest the world can offer (the generated
// ones, the endless challenge and each biome's static quests with their forced features) gets
// a title made only of filled words, from the project's own story sources.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/data_manager.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/levelgen/story_util.h"
#include "tests/project_resources.h"

namespace quest_title_test {

// One kind of quest the world offers.
struct QuestKind {
    std::string name;
    std::string stories;
    std::string forced_feature;
    std::string biome;
};

class QuestTitleTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& name : databases_) DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        StoryUtil::Get().SetSeed(-1);
    }

    DMDatabase* Load(const std::string& name) {
        const std::string text = ProjectResource(name.c_str());
        EXPECT_FALSE(text.empty()) << name;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        DMDatabase* database = DataManager::GetProgramInstance().CreateDatabase(name.c_str());
        EXPECT_TRUE(database->LoadFromMemory(text.data(), text.size())) << name;
        databases_.push_back(name);
        return database;
    }

    std::vector<std::string> databases_;
};

std::string Compose(const StoryElement* element) {
    String output;
    StoryElement::ComposeText(element, &output);
    return output.c_str();
}

TEST_F(QuestTitleTest, EveryQuestTheWorldOffersHasAFilledTitle) {
    Load("quest_stories.xml");
    Load("boss_stories.xml");
    std::vector<QuestKind> kinds = {
        {"generated", "quest_stories.xml", "", "dungeon"},
        {"endless challenge", "quest_stories.xml", "ENDLESS_CHALLENGE", "dungeon"},
    };
    std::vector<std::string> biome_files;
    const std::string biomes_folder = std::string(GLOOMKIN_SOURCE_DIR) + "/res/stages/biomes";
    for (const auto& entry : std::filesystem::directory_iterator(biomes_folder)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".xml") biome_files.push_back("stages/biomes/" + path.filename().string());
    }
    std::sort(biome_files.begin(), biome_files.end());
    ASSERT_FALSE(biome_files.empty());
    for (const std::string& file : biome_files) {
        const DMArray* quests = Load(file)->FindArray("static_quests");
        for (int i = 0; quests && i < quests->GetNodeCount(); i++) {
            const DMNode* node = quests->GetNodeAt(i);
            const char* stories = node->GetValue("stories");
            if (!stories) continue;  // a quest without a story source has no generated title
            const char* forced = node->GetValue("forced_features");
            const char* biome = node->GetValue("biome");
            kinds.push_back({file + " " + node->GetId(), stories, forced ? forced : "", biome ? biome : ""});
        }
    }
    // The static quest that forces a healing place is among them.
    ASSERT_TRUE(std::any_of(kinds.begin(), kinds.end(),
                            [](const QuestKind& kind) { return kind.forced_feature == "HEALING"; }));

    for (const QuestKind& kind : kinds) {
        Biome biome;
        biome.id = kind.biome.c_str();
        int titles = 0;
        for (int32_t seed = 0; seed < 40; seed++) {
            Quest quest;
            quest.stories_source = kind.stories.c_str();
            quest.forced_feature = kind.forced_feature.c_str();
            quest.biome = kind.biome.empty() ? nullptr : &biome;
            quest.seed = seed;
            Story* story = GenerateQuestStory(&quest);
            for (const StoryElement* element : story->elements) {
                if (!element->is_title) continue;
                const std::string title = Compose(element);
                titles++;
                EXPECT_FALSE(title.empty()) << kind.name << " seed " << seed;
                EXPECT_EQ(title.find_first_of("!{}"), std::string::npos)
                    << kind.name << " seed " << seed << " " << element->name.c_str() << ": " << title;
            }
            delete story;
        }
        EXPECT_GT(titles, 0) << kind.name;
    }
}

}  // namespace quest_title_test
