// The generated character: the same seed gives the same record, the perk draw among the
// character perks (seed 0's default perk, a single candidate without a draw, a given perk kept),
// the skills paired from the grammar's texts, and the project's own grammar and settings.
#include "game/saves/character_generator.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/random_generator.h"
#include "game/items/item_vocabulary.h"
#include "tests/game/items/items_fixture.h"
#include "tests/project_resources.h"

namespace {

using Skills = std::vector<std::pair<std::string, int32_t>>;

Skills SkillsOf(const GeneratedCharacter& character) {
    Skills skills;
    for (const StringIntMap::Entry* entry : character.skills.entries) {
        skills.emplace_back(entry->name.c_str(), entry->value);
    }
    return skills;
}

// The first output of a standard MT19937 seeded with the seed.
uint32_t FirstOutput(int32_t seed) {
    std::mt19937 engine(static_cast<uint32_t>(seed));
    return static_cast<uint32_t>(engine());
}

class CharacterGeneratorTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        Perks({"P_ONE", "P_TWO", "P_THREE"});
        Grammar("<node id=\"aldo\" skill_names=\"HEALTH,ARMOR\" skill_values=\"2,1\"/>"
                "<node id=\"brisa\" skill_names=\"LUCK\" skill_values=\"3\"/>"
                "<node id=\"corwin\"/>");
    }

    // The affix types: the GLOBAL perks of the ids, a single-use perk P_ONCE and a trinket.
    void Perks(const std::vector<std::string>& ids) {
        ItemDatabase::Instance().Free();
        std::vector<std::pair<std::string, std::string>> types;
        for (const std::string& id : ids) types.push_back({id, "slot=\"GLOBAL\""});
        types.push_back({"P_ONCE", "slot=\"GLOBAL\" single_use=\"1\""});
        types.push_back({"T_CHARM", "slot=\"TRINKET\""});
        AffixFile(types);
    }

    // A name grammar "<first> Bones" whose first names are these nodes.
    void Grammar(const std::string& first_names) {
        File(kCharacterNamesFile, std::string("<root><array id=\"") + kCharacterNamesRoot +
                                      "\"><node id=\"n\" name=\"{first} Bones\"/></array>"
                                      "<array id=\"first\">" + first_names + "</array></root>");
    }

    // The project's own file into the in-memory res/.
    void ProjectFile(const char* name) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        ASSERT_FALSE(ui_test::UIServices::Files()[name].empty()) << name;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        files_.insert(name);
    }

    static const AffixType* Type(const char* id) { return ItemDatabase::Instance().GetAffixType(id); }
    // The perk the seed draws among P_ONE, P_TWO and P_THREE.
    static const AffixType* Drawn(int32_t seed) {
        const char* const ids[] = {"P_ONE", "P_TWO", "P_THREE"};
        return Type(ids[FirstOutput(seed) % 3]);
    }
    static RandomGenerator& NameGenerator() { return *GloomkinGame::Instance().name_generator; }
};

TEST_F(CharacterGeneratorTest, TheSameSeedGivesTheSameCharacter) {
    const std::map<std::string, Skills> skills_of_name = {
        {"Aldo Bones", {{"HEALTH", 2}, {"ARMOR", 1}}}, {"Brisa Bones", {{"LUCK", 3}}}, {"Corwin Bones", {}}};
    std::set<std::string> names;
    for (int32_t seed : {1, 2, 3, 4, 5, 99, -7}) {
        SCOPED_TRACE(seed);
        GeneratedCharacter first;
        GeneratedCharacter second;
        GenerateCharacter(seed, nullptr, &first);
        GenerateCharacter(seed, nullptr, &second);
        EXPECT_EQ(first.seed, seed);
        EXPECT_EQ(first.perk, Drawn(seed));
        EXPECT_EQ(second.perk, first.perk);
        EXPECT_STREQ(second.name.c_str(), first.name.c_str());
        EXPECT_EQ(SkillsOf(second), SkillsOf(first));
        ASSERT_EQ(skills_of_name.count(first.name.c_str()), 1u) << first.name.c_str();
        EXPECT_EQ(SkillsOf(first), skills_of_name.at(first.name.c_str()));
        EXPECT_STREQ(GenerateCharacterName(seed).c_str(), first.name.c_str());
        names.insert(first.name.c_str());
    }
    EXPECT_GT(names.size(), 1u);
}

TEST_F(CharacterGeneratorTest, SeedZeroTakesTheDefaultPerkWhenTheFilterAllowsIt) {
    const AffixType* drawn = Drawn(0);
    const struct {
        const char* setting;  // the DEFAULT_CHARACTER_PERK node; null: none
        int32_t seed;
        const AffixType* perk;
    } cases[] = {
        {"P_TWO", 0, Type("P_TWO")},
        {"P_TWO", 5, Drawn(5)},
        {"P_ONCE", 0, drawn},  // removed by the filter
        {"T_CHARM", 0, drawn},  // not a perk
        {"NO_SUCH", 0, drawn},
        {nullptr, 0, drawn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting ? c.setting : "(none)") + " " + std::to_string(c.seed));
        Settings(c.setting ? std::string("<node id=\"DEFAULT_CHARACTER_PERK\" value=\"") + c.setting + "\"/>"
                           : "<node id=\"OTHER\" value=\"1\"/>");
        GeneratedCharacter character;
        GenerateCharacter(c.seed, nullptr, &character);
        EXPECT_EQ(character.perk, c.perk);
    }
}

TEST_F(CharacterGeneratorTest, OnlySeveralCandidatesTakeADraw) {
    const struct {
        std::vector<std::string> perks;
        const char* expected;  // null: no perk
        bool draws;
    } cases[] = {
        {{"P_ONE", "P_TWO"}, nullptr, true},
        {{"P_ONE"}, "P_ONE", false},
        {{}, nullptr, false},  // only the single-use perk, which the filter removes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perks.size());
        Perks(c.perks);
        GeneratedCharacter character;
        GenerateCharacter(8, nullptr, &character);
        std::mt19937 engine(8);
        if (c.draws) {
            const uint32_t draw = static_cast<uint32_t>(engine());
            EXPECT_EQ(character.perk, Type(c.perks[draw % c.perks.size()].c_str()));
        } else {
            EXPECT_EQ(character.perk, c.expected ? Type(c.expected) : nullptr);
        }
        // The generator goes on from the draws made.
        EXPECT_EQ(NameGenerator().Next(), static_cast<uint32_t>(engine()));
    }
}

TEST_F(CharacterGeneratorTest, AGivenPerkIsKeptEvenWhenTheFilterWouldDropIt) {
    Array<AffixType*> candidates = ItemDatabase::Instance().GetAffixTypesForSlot(ITEM_SLOT_GLOBAL, 1, false);
    FilterCharacterPerks(&candidates);
    ASSERT_FALSE(candidates.Contains(const_cast<AffixType*>(Type("P_ONCE"))));
    GeneratedCharacter character;
    GenerateCharacter(3, Type("P_ONCE"), &character);
    EXPECT_EQ(character.perk, Type("P_ONCE"));
    EXPECT_EQ(NameGenerator().Next(), FirstOutput(3));  // no draw
}

TEST_F(CharacterGeneratorTest, SkillsPairTheValuesWithTheNamesAtTheSamePlace) {
    const std::string long_name(1023, 'N');
    const struct {
        std::string attributes;
        Skills skills;
    } cases[] = {
        {"skill_names=\"HEALTH\" skill_values=\"2,3,\"", {{"HEALTH", 2}, {"", 3}}},
        {"skill_names=\"HEALTH,LUCK\" skill_values=\"1,\"", {{"HEALTH", 1}}},
        {"skill_names=\"HEALTH,LUCK,\" skill_values=\"x,4\"", {{"HEALTH", 0}, {"LUCK", 4}}},
        {"skill_names=\"" + long_name + ",LUCK\" skill_values=\"5,6\"", {{"", 5}, {"LUCK", 6}}},
        {"skill_values=\"1\"", {}},
        {"skill_names=\"HEALTH\"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes.substr(0, 50));
        Grammar("<node id=\"aldo\" " + c.attributes + "/>");
        GeneratedCharacter character;
        GenerateCharacter(4, nullptr, &character);
        EXPECT_STREQ(character.name.c_str(), "Aldo Bones");
        EXPECT_EQ(SkillsOf(character), c.skills);
    }
}

TEST_F(CharacterGeneratorTest, TheProjectsCharactersHaveUpgradeSkillsAndTheDefaultPerk) {
    for (const char* name : {kCharacterNamesFile, AffixType::kFile, Upgrades::kFile, "game_settings.xml"}) {
        ProjectFile(name);
    }
    GameSettings::Instance().Load(nullptr);
    ItemDatabase::Instance().Free();
    ItemDatabase::Instance().LoadAffixTypes();
    EXPECT_FLOAT_EQ(GameSettings::Instance().GetFloat("DIFF_LEVEL_MARGIN", 0.0f), 0.2f);
    std::set<std::string> upgrades;
    const DMArray* array = DataManager::GetProgramInstance().GetArray(Upgrades::kFile, "upgrades");
    ASSERT_NE(array, nullptr);
    for (int i = 0; i < array->GetNodeCount(); i++) upgrades.insert(array->GetNodeAt(i)->GetId());

    GeneratedCharacter first;
    GenerateCharacter(0, nullptr, &first);
    ASSERT_NE(first.perk, nullptr);
    EXPECT_STREQ(first.perk->id, GameSettings::Instance().GetString("DEFAULT_CHARACTER_PERK"));
    EXPECT_EQ(first.perk->slot, ITEM_SLOT_GLOBAL);
    EXPECT_FALSE(first.perk->single_use);
    for (int32_t seed = 0; seed < 20; seed++) {
        GeneratedCharacter character;
        GenerateCharacter(seed, nullptr, &character);
        EXPECT_FALSE(character.name.IsEmpty()) << seed;
        EXPECT_GT(character.skills.Count(), 0) << character.name.c_str();
        for (const auto& skill : SkillsOf(character)) {
            EXPECT_EQ(upgrades.count(skill.first), 1u) << character.name.c_str() << ": " << skill.first;
            EXPECT_GT(skill.second, 0) << character.name.c_str() << ": " << skill.first;
        }
    }
    GameSettings::Instance().GetPlayerModifiers().Clear();
    GameSettings::Instance().GetPlayerCapsMin().Clear();
}

}  // namespace
