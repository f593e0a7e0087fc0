// Stories: the token rule, gender variants and capitals of composed texts, one choice per tag
// across a story's texts, seeded picks and their filters, features, missing and self-naming tags,
// and the project's own story sources.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "framework/screens/localization_manager.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/levelgen/story_generator.h"
#include "game/levelgen/story_util.h"
#include "tests/project_resources.h"

namespace story_test {

constexpr const char* kFile = "story_test_source.xml";

std::string Compose(const StoryElement* element) {
    String output;
    StoryElement::ComposeText(element, &output);
    return output.c_str();
}

class StoryTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const std::string& name : databases_) DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        StoryUtil::Get().SetSeed(-1);
    }

    // A text-source database of that name holding the arrays.
    void Source(const std::string& arrays, const char* name = kFile) {
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        DMDatabase* database = DataManager::GetProgramInstance().CreateDatabase(name);
        const std::string text = "<root>" + arrays + "</root>";
        ASSERT_TRUE(database->LoadFromMemory(text.data(), text.size()));
        databases_.push_back(name);
    }

    // The composed texts of the quest's story by element name, "name=text" in order.
    static std::vector<std::string> StoryTexts(Quest* quest) {
        std::vector<std::string> texts;
        Story* story = GenerateQuestStory(quest);
        for (const StoryElement* element : story->elements) {
            texts.push_back(std::string(element->name.c_str()) + "=" + Compose(element));
        }
        delete story;
        return texts;
    }

    static std::vector<std::string> Ids(const Array<DMNode*>& nodes) {
        std::vector<std::string> ids;
        for (const DMNode* node : nodes) ids.push_back(node->GetId());
        return ids;
    }

    std::vector<std::string> databases_;
};

TEST_F(StoryTest, TemplatesSplitIntoTagsWordsAndSpaces) {
    struct Case {
        const char* text;
        int32_t count;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a {b} c", 5, {"a", " ", "{b}", " ", "c"}},
        {"Hello {name}!", 3, {"Hello", " ", "{name}"}},  // '!' belongs to no token
        {"{villain}'s hall-way, now.", 6, {"{villain}", "'s", " ", "hall-way,", " ", "now."}},
        {"{#}{name}", 2, {"{#}", "{name}"}},
        {"Hello world!", 1, {"Hello world!"}},            // no braces: the whole text
        {"abc", 1, {"abc"}},
        {"!?", 1, {"!?"}},
        {"!{", 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoryGenerator::CountTokens(c.text), c.count) << c.text;
        for (size_t i = 0; i < c.tokens.size(); i++) {
            EXPECT_STREQ(StoryGenerator::GetToken(c.text, static_cast<int32_t>(i)).c_str(), c.tokens[i].c_str())
                << c.text << " " << i;
        }
    }
    // A long run is one token, however long.
    const std::string long_text = "{a} " + std::string(200000, 'x') + std::string(100000, '{');
    EXPECT_EQ(StoryGenerator::CountTokens(long_text.c_str()), 3);
    EXPECT_EQ(StoryGenerator::GetToken(long_text.c_str(), 2).Length(), 200000);
    EXPECT_STREQ(StoryGenerator::GetToken("a {b} c", 9).c_str(), "");
    EXPECT_STREQ(StoryGenerator::GetToken("abc", 5).c_str(), "abc");
}

TEST_F(StoryTest, GenderVariantsFollowTheStorysGender) {
    struct Case {
        const char* gender;  // null: none stored
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"female", "he^she^they", "She"},
        {"neutral", "he^she^they", "They"},
        {"male", "he^she^they", "He"},
        {nullptr, "he^she^they", "He"},
        {"neutral", "he^she", ""},
        {"female", "he^she", "She"},
        {"other", "he^she^they", "He^she^they"},
        {"neutral", "a^b^c^d", "C"},
    };
    for (const Case& c : cases) {
        StoryElement root(kFile, c.text);
        if (c.gender) root.key_values.SetKeyValueString("gender", c.gender);
        root.Expand();
        EXPECT_EQ(Compose(&root), c.expected) << (c.gender ? c.gender : "(none)") << " " << c.text;
    }
}

// A quest whose story comes from the test's source.
struct TestQuest : Quest {
    explicit TestQuest(int32_t quest_seed = 1) {
        stories_source = kFile;
        seed = quest_seed;
    }
};

TEST_F(StoryTest, CapitalsTitleCaseAndTheTokenRuleInComposedTexts) {
    Source(R"(<array id="STORIES"><node id="s" title="{adjective} {place}" text="{#}{name} waits."
               greeting="Hello {name}!" plain="Hello world!" lower="so {adjective} .{place} waits"
               deep="the {relic}" /></array>
              <array id="adjective"><node id="dark"/></array>
              <array id="place"><node id="keep"/></array>
              <array id="name"><node id="bob"/></array>
              <array id="relic"><node id="{adjective} crown"/></array>)");
    TestQuest quest;
    const std::vector<std::string> expected = {
        "title=Dark Keep", "text=Bob waits.", "greeting=Hello bob", "plain=Hello world!",
        "lower=So dark .Keep waits",  // a "." piece capitalizes the next
        "deep=The dark crown",         // tags inside chosen texts are filled too
    };
    EXPECT_EQ(StoryTexts(&quest), expected);

    // {#} capitalizes only in the languages whose letters capitalize by the ASCII rule.
    LocalizationManager& localization = LocalizationManager::Instance();
    const String language = localization.current_language;
    localization.current_language = "ru";
    const std::vector<std::string> texts = StoryTexts(&quest);
    localization.current_language = language;
    ASSERT_EQ(texts.size(), expected.size());
    EXPECT_EQ(texts[0], "title=Dark Keep");  // the first piece and title words still do
    EXPECT_EQ(texts[1], "text=bob waits.");
}

TEST_F(StoryTest, ATagKeepsItsChoiceAndGenderAcrossTheStory) {
    Source(R"(<array id="STORIES"><node id="s" title="{villain} of {place}" text="{#}{pronoun} hides in {place}, {villain}."
               /></array>
              <array id="villain" localize="id"><node id="{male}the king"/><node id="{female}the queen"/>
                <node id="{neutral}the thing"/><node id="the cook"/></array>
              <array id="pronoun"><node id="he^she^they"/></array>
              <array id="place"><node id="{female}a keep"/><node id="a cave"/><node id="a moor"/></array>)");
    const std::map<std::string, std::string> pronouns = {
        {"the king", "He"}, {"the queen", "She"}, {"the thing", "They"}};
    std::set<std::string> villains_seen;
    for (int32_t seed = 0; seed < 40; seed++) {
        TestQuest quest(seed);
        Story* story = GenerateQuestStory(&quest);
        ASSERT_EQ(story->elements.Count(), 2);
        const std::string villain = story->elements[1]->key_values.GetKeyValueString("villain", "");
        const std::string place = story->elements[1]->key_values.GetKeyValueString("place", "");
        villains_seen.insert(villain);
        const std::string title = Compose(story->elements[0]);
        const std::string text = Compose(story->elements[1]);
        story->elements[0]->is_title = false;
        const std::string plain_title = Compose(story->elements[0]);
        EXPECT_EQ(plain_title, std::string(1, static_cast<char>(toupper(villain[0]))) + villain.substr(1) + " of " + place)
            << seed;
        EXPECT_NE(text.find(", " + villain + "."), std::string::npos) << seed << ": " << text;
        EXPECT_NE(text.find(" in " + place + ","), std::string::npos) << seed << ": " << text;
        // The first marker decides; the villain comes first. "the cook" has none: the place's counts.
        const std::string expected_pronoun =
            pronouns.count(villain) ? pronouns.at(villain) : (place == "a keep" ? "She" : "He");
        EXPECT_EQ(text.substr(0, text.find(' ')), expected_pronoun) << seed << ": " << text;
        EXPECT_EQ(title.find("{"), std::string::npos);
        delete story;
    }
    EXPECT_EQ(villains_seen.size(), 4u);
}

TEST_F(StoryTest, PicksDependOnlyOnSeedArrayAndEligibleList) {
    Source(R"(<array id="names"><node id="a"/><node id="b"/><node id="c"/><node id="d"/><node id="e"/></array>
              <array id="other"><node id="x"/><node id="y"/></array>)");
    StoryUtil& util = StoryUtil::Get();
    std::set<std::string> picked;
    for (int32_t seed : {0, 1, 7, 12345, -5, 2000000000}) {
        const DMNode* first = util.PickEntry("names", kFile, nullptr, seed);
        util.PickEntry("other", kFile, nullptr, seed + 1);
        util.SetSeed(seed);
        util.PickEntry("names", kFile, nullptr, 99);
        const DMNode* again = util.PickEntry("names", kFile, nullptr, -1);  // the base seed
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first, again) << seed;
        // The pick is the standard 32-bit Mersenne Twister's first output, seeded with the seed
        // plus the array id's hash (h * 37 + byte), modulo the count: stories made once keep
        // their texts.
        std::mt19937 reference(static_cast<uint32_t>(seed) + DMHashName("names"));
        EXPECT_EQ(first->GetId()[0] - 'a', static_cast<int>(reference() % 5u)) << seed;
        picked.insert(first->GetId());
    }
    EXPECT_GT(picked.size(), 1u);

    TestQuest quest(3);
    Source(R"(<array id="STORIES"><node id="s" t="{names} {names} {other}"/></array>
              <array id="names"><node id="a"/><node id="b"/><node id="c"/><node id="d"/><node id="e"/></array>
              <array id="other"><node id="x"/><node id="y"/></array>)");
    EXPECT_EQ(StoryTexts(&quest), StoryTexts(&quest));
}

TEST_F(StoryTest, EntriesAreFilteredByBiomeDifficultyAndFeature) {
    TestQuest quest;
    const int32_t base = quest.GetBaseDifficulty();
    Source(R"(<array id="mixed"><node id="a"/><node id="sewers_only" required_biome="sewers"/>)"
           R"(<node id="hard" required_difficulty=")" + std::to_string(base + 1) + R"("/>)"
           R"(<node id="fair" required_difficulty=")" + std::to_string(base) + R"("/></array>)"
           R"(<array id="exclusive"><node id="general"/><node id="endless" exclusive_for_feature="ENDLESS_CHALLENGE"/>)"
           R"(<node id="other" exclusive_for_feature="BOSS"/></array>)"
           R"(<array id="single"><node id="only" required_biome="sewers" exclusive_for_feature="BOSS"/></array>)");
    Biome sewers;
    sewers.id = "sewers";
    Biome dungeon;
    dungeon.id = "dungeon";
    struct Case {
        const char* array;
        Biome* biome;
        const char* forced_feature;
        bool with_quest;
        std::vector<std::string> eligible;
    };
    const Case cases[] = {
        {"mixed", nullptr, "", true, {"a", "fair"}},
        {"mixed", &dungeon, "", true, {"a", "fair"}},
        {"mixed", &sewers, "", true, {"a", "sewers_only", "fair"}},
        {"mixed", nullptr, "ENDLESS_CHALLENGE", true, {"a", "fair"}},  // no exclusive entry: no part
        {"mixed", nullptr, "", false, {"a", "sewers_only", "hard", "fair"}},
        {"exclusive", nullptr, "ENDLESS_CHALLENGE", true, {"endless"}},
        {"exclusive", nullptr, "", true, {"general"}},
        {"exclusive", nullptr, "HEALING", true, {}},
        {"exclusive", nullptr, "", false, {"general"}},
        {"single", &dungeon, "", true, {"only"}},  // one node: no filter
        {"missing", nullptr, "", true, {}},
    };
    for (const Case& c : cases) {
        quest.biome = c.biome;
        quest.forced_feature = c.forced_feature;
        if (c.biome == nullptr) {
            ASSERT_EQ(quest.GetBaseDifficulty(), base);
        }
        EXPECT_EQ(Ids(StoryUtil::GetEligibleEntries(kFile, c.array, c.with_quest ? &quest : nullptr)), c.eligible)
            << c.array << " " << (c.biome ? c.biome->id.c_str() : "-") << " " << c.forced_feature;
    }
    quest.biome = nullptr;
    quest.forced_feature = "HEALING";
    EXPECT_EQ(StoryUtil::Get().PickFilteredEntry("exclusive", kFile, &quest, 4), nullptr);
    // Without a quest every node can be picked, the exclusive ones too.
    std::set<std::string> all;
    for (int32_t seed = 0; seed < 40; seed++) all.insert(StoryUtil::Get().PickEntry("exclusive", kFile, nullptr, seed)->GetId());
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(StoryTest, MissingArraysAndSelfNamingTagsComposeAsTheirName) {
    Source(R"(<array id="STORIES"><node id="s" gone="the {nothing} waits" loop="{loop}" ping="{ping}"
               empty="{none}"/></array>
              <array id="loop"><node id="a {loop}"/></array>
              <array id="ping"><node id="{pong}"/></array>
              <array id="pong"><node id="x {ping}"/></array>
              <array id="none"></array>)");
    TestQuest quest;
    const std::vector<std::string> texts = StoryTexts(&quest);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "gone=The !nothing! waits");
    // A tag whose text names it again stops at the depth limit instead of overflowing the stack.
    const std::string loop = texts[1];
    EXPECT_EQ(loop.substr(0, 8), "loop=A a");
    EXPECT_EQ(loop.substr(loop.size() - 7), " !loop!");
    EXPECT_LT(loop.size(), 5u + 2u * kMaxStoryDepth + 8u);
    EXPECT_EQ(texts[2].substr(0, 7), "ping=X ");
    EXPECT_EQ(texts[2].back(), '!');
    EXPECT_EQ(texts[3], "empty=!none!");
}

TEST_F(StoryTest, ChosenEntriesBringValuesAndFeaturesOnce) {
    Source(R"(<array id="STORIES"><node id="s" title="{boss}" text="{boss} in {place}"/></array>
              <array id="boss"><node id="ogre" forced_features="BOSS_ROOM,HEALING" length_multiplier="2"/></array>
              <array id="place"><node id="pit" additional_features="GRAVES" forced_features="SACRIFICE"/></array>)");
    TestQuest quest;
    Story* story = GenerateQuestStory(&quest);
    ASSERT_EQ(story->elements.Count(), 2);
    EXPECT_TRUE(story->elements[0]->is_title);
    EXPECT_FALSE(story->elements[1]->is_title);
    EXPECT_EQ(story->GetElement("text"), story->elements[1]);
    EXPECT_EQ(story->GetElement("nope"), nullptr);
    // The boss is chosen in the title; the text reuses the choice without its features again.
    const std::vector<int32_t> expected = {TIP_TYPE_BOSS_ROOM, TIP_TYPE_HEALING, TIP_TYPE_GRAVES, TIP_TYPE_SACRIFICE};
    const Array<int32_t> features = story->GetFeatures();
    EXPECT_EQ(std::vector<int32_t>(features.begin(), features.end()), expected);
    KeyValueStore* merged = story->GetMergedKeyValues();
    EXPECT_STREQ(merged->GetKeyValueString("length_multiplier", ""), "2");
    EXPECT_STREQ(merged->GetKeyValueString("place", ""), "pit");
    EXPECT_STREQ(merged->GetKeyValueString("boss", ""), "ogre");
    delete merged;
    delete story;

    struct Case {
        const char* names;
        std::vector<int32_t> types;
    };
    const Case cases[] = {
        {"HEALING", {TIP_TYPE_HEALING}},
        {"BOSS_ROOM,HEALING", {TIP_TYPE_BOSS_ROOM, TIP_TYPE_HEALING}},
        {"HEALING,", {TIP_TYPE_HEALING, 0}},
        {"", {0}},
        {"NO_SUCH_PLACE", {0}},
    };
    for (const Case& c : cases) {
        const Array<int32_t> types = ParseTipTypeNames(c.names);
        EXPECT_EQ(std::vector<int32_t>(types.begin(), types.end()), c.types) << c.names;
    }
}

TEST_F(StoryTest, LocalizedValuesAreWholeListItemsThatAreNotASingleTag) {
    Source(R"(<array id="A" localize="title,description"><node id="n" title="The {x}" description="{x}"
               subtitle="Plain" titles="Plain" other="{a} and {b}"/></array>
              <array id="B"><node id="n" title="The {x}"/></array>)");
    const DMNode* node = DataManager::GetProgramInstance().GetNode(kFile, "A", "n");
    const DMNode* plain = DataManager::GetProgramInstance().GetNode(kFile, "B", "n");
    ASSERT_NE(node, nullptr);
    struct Case {
        const DMNode* node;
        const char* key;
        bool localized;
    };
    const Case cases[] = {
        {node, "title", true},       {node, "description", false},  // a single tag
        {node, "subtitle", false},   {node, "titles", false},       // not whole items
        {node, "missing", false},    {plain, "title", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StoryGenerator::IsLocalizedValue(c.node, c.key), c.localized) << c.key;
}

// The string table, enabled for one test and emptied again after it.
class StoryLocalizationTest : public StoryTest {
protected:
    void SetUp() override { LocalizationManager::Instance().enabled = true; }
    void TearDown() override {
        LocalizationManager& manager = LocalizationManager::Instance();
        for (LocalizationEntry* entry : manager.entries) FreeLocalizationEntry(entry);
        manager.entries.Clear();
        manager.enabled = false;
        StoryTest::TearDown();
    }

    // "# comment" or "source=translation" per row of the string table.
    static std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (const LocalizationEntry* entry : LocalizationManager::Instance().entries) {
            if (entry->comment) {
                rows.push_back(std::string("# ") + entry->comment);
            } else {
                rows.push_back(std::string(entry->source) + "=" + entry->translation);
            }
        }
        return rows;
    }
};

TEST_F(StoryLocalizationTest, TextSourcesEnterTheirLocalizableTextsWithComments) {
    Source(R"(<array id="STORIES" localize="title,id" comment="A title,A story id"><node id="s1" title="The {x}"/>
                <node id="s2" title="{x}"/></array>
              <array id="x"><node id="keep" title="Not listed"/></array>)");
    StoryGenerator::LocalizeTextSource(kFile);
    const std::vector<std::string> expected = {
        std::string("# Localizing text source ") + kFile + " - do not localize strings inside {TAGS} tags",
        "# A title", "The {x}=The {x}",  // "{x}" alone is a tag, not a text
        "# A story id", "s1=s1", "# A story id", "s2=s2",
    };
    EXPECT_EQ(Rows(), expected);
}

TEST_F(StoryLocalizationTest, TranslatedTagTextsAndTemplatesAreUsed) {
    Source(R"(<array id="STORIES" localize="title"><node id="s" title="The {hero}" text="{#}{pronoun} {hero}"/></array>
              <array id="hero" localize="id"><node id="{male}the knight"/></array>
              <array id="pronoun"><node id="he^she^they"/></array>)");
    LocalizationManager& manager = LocalizationManager::Instance();
    manager.AddNewString("The {hero}", nullptr, "Behold {hero}");
    manager.AddNewString("{male}the knight", nullptr, "{female}the {female}dame");
    TestQuest quest;
    // A chosen text without tags is one piece: only its first letter takes the title's capital.
    const std::vector<std::string> expected = {"title=Behold The dame", "text=She the dame"};
    EXPECT_EQ(StoryTexts(&quest), expected);
}

TEST_F(StoryTest, ProjectStorySourcesFillEveryTag) {
    for (const char* name : {"quest_stories.xml", "boss_stories.xml", "character_names.xml"}) {
        const std::string text = ProjectResource(name);
        ASSERT_FALSE(text.empty()) << name;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        ASSERT_TRUE(DataManager::GetProgramInstance().CreateDatabase(name)->LoadFromMemory(text.data(), text.size()));
        databases_.push_back(name);
    }
    Biome sewers;
    sewers.id = "sewers";
    for (const char* source : {"quest_stories.xml", "boss_stories.xml"}) {
        for (int32_t seed = 0; seed < 30; seed++) {
            Quest quest;
            quest.stories_source = source;
            quest.seed = seed;
            quest.biome = seed % 2 ? &sewers : nullptr;
            Story* story = GenerateQuestStory(&quest);
            ASSERT_GE(story->elements.Count(), 2) << source << " " << seed;
            for (const StoryElement* element : story->elements) {
                const std::string composed = Compose(element);
                EXPECT_FALSE(composed.empty()) << source << " " << seed;
                EXPECT_EQ(composed.find_first_of("{}^!#"), std::string::npos) << source << " " << seed << ": " << composed;
                EXPECT_TRUE(isupper(static_cast<unsigned char>(composed[0]))) << composed;
            }
            const bool boss = strcmp(source, "boss_stories.xml") == 0;
            const Array<int32_t> features = story->GetFeatures();
            EXPECT_EQ(boss, std::find(features.begin(), features.end(), TIP_TYPE_BOSS_ROOM) != features.end())
                << source << " " << seed;
            delete story;
        }
    }
    std::set<std::string> names;
    for (int32_t seed = 0; seed < 20; seed++) {
        StoryElement* name = StoryGenerator::GenerateText(seed, "character_names.xml", "GENERATED_NAME", "name");
        ASSERT_NE(name, nullptr);
        const std::string composed = Compose(name);
        delete name;
        EXPECT_TRUE(isupper(static_cast<unsigned char>(composed[0]))) << composed;
        EXPECT_EQ(composed.find_first_of("{}!"), std::string::npos) << composed;
        names.insert(composed);
    }
    EXPECT_GT(names.size(), 5u);
    EXPECT_EQ(StoryGenerator::GenerateText(1, "character_names.xml", "GENERATED_NAME", "nickname"), nullptr);
    EXPECT_EQ(StoryGenerator::GenerateText(1, "character_names.xml", "NO_ARRAY", "name"), nullptr);
}

}  // namespace story_test
