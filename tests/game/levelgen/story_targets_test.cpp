// The project's stories name the foes a player meets: every ordinary quest's villain is the
// revenge target waiting on its last level (an actor type of the bestiary, called by the
// villain's name), and every boss quest's boss is a boss type of the quest's biome, called by
// that boss's own name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/levelgen/story_util.h"
#include "tests/project_resources.h"

namespace {

std::string Compose(const StoryElement* element) {
    String output;
    StoryElement::ComposeText(element, &output);
    return output.c_str();
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The value of the node of that id in an actor type file's text; empty when absent.
std::string TypeValue(const std::string& file, const std::string& id) {
    const std::string key = "id=\"" + id + "\"";
    size_t at = file.find(key);
    if (at == std::string::npos) return "";
    at = file.find("value=\"", at);
    if (at == std::string::npos) return "";
    at += 7;
    return file.substr(at, file.find('"', at) - at);
}

std::string ElementValue(const Story* story, const char* element, const char* key) {
    const StoryElement* found = story->GetElement(element);
    const char* value = found ? found->key_values.GetKeyValueString(key, "") : "";
    return value ? value : "";
}

class StoryTargetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"quest_stories.xml", "boss_stories.xml"}) {
            const std::string text = ProjectResource(name);
            ASSERT_FALSE(text.empty()) << name;
            DataManager::GetProgramInstance().UnloadDatabaseByName(name);
            ASSERT_TRUE(DataManager::GetProgramInstance().CreateDatabase(name)->LoadFromMemory(text.data(), text.size()));
        }
        const char* const ids[] = {"dungeon", "sewers", "crypts", "palace"};
        for (int i = 0; i < 4; i++) biomes_[i].id = ids[i];
    }
    void TearDown() override {
        for (const char* name : {"quest_stories.xml", "boss_stories.xml"}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        }
        StoryUtil::Get().SetSeed(-1);
    }
    Biome biomes_[4];
};

TEST_F(StoryTargetsTest, EveryQuestsVillainIsARevengeTargetOfTheBestiaryCalledByItsName) {
    std::vector<std::string> types;
    for (Biome& biome : biomes_) {
        for (int32_t seed = 0; seed < 40; seed++) {
            Quest quest;
            quest.seed = seed;
            quest.biome = &biome;
            Story* story = GenerateQuestStory(&quest);
            const std::string type = ElementValue(story, "boss_desc", "actor_type");
            const std::string file = ProjectResource(type.c_str());
            ASSERT_FALSE(file.empty()) << biome.id.c_str() << " " << seed << ": '" << type << "'";
            // A foe met only as a target, or a miniboss; never a common foe nor a boss.
            EXPECT_TRUE(type.find("/minibosses/") != std::string::npos ||
                        TypeValue(file, "tags").find("REVENGE_TARGET") != std::string::npos)
                << type;
            EXPECT_EQ(std::string::npos, TypeValue(file, "tags").find("BOSS")) << type;
            const std::string name = Compose(story->GetElement("target_name"));
            const std::string villain = ElementValue(story, "target_name", "villain");
            EXPECT_FALSE(name.empty());
            EXPECT_TRUE(isupper(static_cast<unsigned char>(name[0]))) << name;
            EXPECT_EQ(Lower(villain), Lower(name)) << "the target is called by the story's villain";
            if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
            delete story;
        }
    }
    EXPECT_GE(types.size(), 5u) << "the villains are of several kinds";
}

TEST_F(StoryTargetsTest, EveryBossQuestsBossIsABossOfItsBiomeCalledByItsOwnName) {
    for (Biome& biome : biomes_) {
        for (int32_t seed = 0; seed < 40; seed++) {
            Quest quest;
            quest.seed = seed;
            quest.biome = &biome;
            quest.stories_source = "boss_stories.xml";
            Story* story = GenerateQuestStory(&quest);
            KeyValueStore* merged = story->GetMergedKeyValues();
            const std::string type = merged->GetKeyValueString("boss_type", "");
            delete merged;
            const std::string file = ProjectResource(type.c_str());
            ASSERT_FALSE(file.empty()) << biome.id.c_str() << " " << seed << ": '" << type << "'";
            EXPECT_NE(std::string::npos, TypeValue(file, "tags").find("BOSS")) << type;
            const std::string name = Compose(story->GetElement("target_name"));
            const std::string own = TypeValue(file, "name");
            ASSERT_FALSE(own.empty()) << type;
            // "the Troll King" names the Troll King; the biome the quest is in is one of its own,
            // but for the one boss that serves any biome, which the level swaps for a native.
            EXPECT_GE(name.size(), own.size());
            EXPECT_EQ(Lower(own), Lower(name.substr(name.size() - own.size()))) << name << " for " << type;
            const bool native = TypeValue(file, "compatible_biomes").find(biome.id.c_str()) != std::string::npos;
            EXPECT_TRUE(native || type == "actors/enemies/bosses/iron-colossus.xml") << type << " in " << biome.id.c_str();
            delete story;
        }
    }
}

// The world map shows each quest's title, description and short place name beside its marker:
// every story of both sources has the three, filled in.
TEST_F(StoryTargetsTest, EveryStoryGivesTheWorldMapItsTitleDescriptionAndPlace) {
    for (const char* source : {"quest_stories.xml", "boss_stories.xml"}) {
        for (Biome& biome : biomes_) {
            for (int32_t seed = 0; seed < 40; seed++) {
                Quest quest;
                quest.seed = seed;
                quest.biome = &biome;
                quest.stories_source = source;
                Story* story = GenerateQuestStory(&quest);
                for (const char* element : {"title", "description", "location_title_short"}) {
                    const StoryElement* found = story->GetElement(element);
                    ASSERT_NE(nullptr, found) << source << " " << biome.id.c_str() << " " << seed << ": " << element;
                    const std::string text = Compose(found);
                    EXPECT_FALSE(text.empty()) << source << " " << biome.id.c_str() << " " << seed << ": " << element;
                    EXPECT_EQ(std::string::npos, text.find('{')) << text;
                }
                delete story;
            }
        }
    }
}

}  // namespace
