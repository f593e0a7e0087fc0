// The loot module's frame: the loot bags read from the bags file (weights, default ids and
// counts, missing arrays, the treasure types' references), the seeding of the module generator
// and the bag generators, the bag cycles kept in the profile (the same seeds and saved cycles
// give the same draws, a profile switch brings that profile's cycles back), the combat seeding
// and the module generator's derived draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "game/items/item_type.h"
#include "game/items/loot_module.h"
#include "game/modules/combat_random.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/game/items/loot_support.h"
#include "tests/support/profile_services.h"

namespace {

// The seven bags of a module with their names, in the order the module keeps them.
std::vector<std::pair<ShuffleBag*, std::string>> Bags(GloomkinModuleLoot& loot) {
    return {{&loot.num_affixes, "num_affixes"},         {&loot.num_affixes_shop, "num_affixes_shop"},
            {&loot.affix_level, "affix_level"},         {&loot.affix_level_shop, "affix_level_shop"},
            {&loot.item_vs_trinket, "item_vs_trinket"}, {&loot.item_slot, "item_slot"},
            {&loot.treasure_type, "treasure_type"}};
}

std::string Text(const ShuffleBagEntry& entry) {
    return entry.name.c_str() + std::string(":") + std::to_string(entry.id);
}

// Entries by "name:id" with their copies.
std::map<std::string, int> Counts(const Array<ShuffleBagEntry>& entries) {
    std::map<std::string, int> counts;
    for (const ShuffleBagEntry& entry : entries) counts[Text(entry)]++;
    return counts;
}

// What a run asks of the module, round by round: one draw from every bag, then a roll, an index
// below 5 and a number between 2 and 9; each answer as text.
std::vector<std::string> Script(GloomkinModuleLoot& loot, int rounds) {
    std::vector<std::string> answers;
    for (int round = 0; round < rounds; round++) {
        for (const auto& bag : Bags(loot)) answers.push_back(bag.second + " " + Text(bag.first->Draw()));
        char roll[32];
        snprintf(roll, sizeof roll, "roll %.9g", loot.Roll());
        answers.push_back(roll);
        answers.push_back("index " + std::to_string(loot.RandomIndex(5)));
        answers.push_back("between " + std::to_string(loot.RandomBetween(2, 9)));
    }
    return answers;
}

int64_t g_clock_seconds = 0;
int64_t Clock() { return g_clock_seconds; }

class LootModuleTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        Profile::SetCurrent(&profile_);
        for (const char* name : kTreasures) File(name, TypeFile());
    }
    void TearDown() override {
        Profile::SetCurrent(nullptr);
        ActorStageTest::TearDown();
    }

    // The bags file holding these arrays.
    void BagsFile(const std::string& arrays) { File(GloomkinModuleLoot::kBagsFile, "<root>" + arrays + "</root>"); }
    static std::string BagArray(const std::string& name, const std::string& nodes) {
        return "<array id=\"" + name + "\">" + nodes + "</array>";
    }
    // Every bag with a few weighted entries; the treasures are the test's actor types.
    void FullBagsFile() {
        BagsFile(BagArray("num_affixes",
                          "<node id=\"n0\" int_id=\"0\" num=\"2\"/><node id=\"n1\" int_id=\"1\" num=\"3\"/>"
                          "<node id=\"n3\" int_id=\"3\"/>") +
                 BagArray("num_affixes_shop",
                          "<node id=\"s0\" int_id=\"0\"/><node id=\"s2\" int_id=\"2\" num=\"2\"/>"
                          "<node id=\"s3\" int_id=\"3\"/>") +
                 BagArray("affix_level",
                          "<node id=\"l1\" int_id=\"1\" num=\"4\"/><node id=\"l2\" int_id=\"2\" num=\"2\"/>"
                          "<node id=\"l4\" int_id=\"4\"/>") +
                 BagArray("affix_level_shop",
                          "<node id=\"m1\" int_id=\"1\" num=\"2\"/><node id=\"m3\" int_id=\"3\"/>"
                          "<node id=\"m5\" int_id=\"5\"/>") +
                 BagArray("item_vs_trinket",
                          "<node id=\"item\" int_id=\"0\" num=\"4\"/><node id=\"trinket\" int_id=\"4\"/>") +
                 BagArray("item_slot",
                          "<node id=\"weapon\" num=\"2\"/><node id=\"torso\"/><node id=\"head\"/>"
                          "<node id=\"boots\"/><node id=\"any\" int_id=\"6\"/>") +
                 BagArray("treasure_type",
                          "<node id=\"actors/loot/chest.xml\" num=\"3\"/>"
                          "<node id=\"actors/loot/potion.xml\" num=\"2\"/>"
                          "<node id=\"actors/loot/deed.xml\"/>"));
    }

    static constexpr const char* kTreasures[] = {"actors/loot/chest.xml", "actors/loot/potion.xml",
                                                 "actors/loot/deed.xml"};
    DMDatabase database_;
    Profile profile_{&database_};
};

// A module that kept playing and a new one that restored the cycles it stored draw the same
// bag entries and the same numbers after the same seed; without the saved cycles the draws
// differ.
TEST_F(LootModuleTest, TheSameSeedAndSavedCyclesGiveTheSameDraws) {
    FullBagsFile();
    GloomkinModuleLoot played;
    played.OnInit();
    played.OnProfileSelected(nullptr);
    played.Seed(100);
    Script(played, 4);
    played.OnStageLeave(nullptr, &stage_);
    played.Seed(200);
    const std::vector<std::string> kept = Script(played, 9);

    GloomkinModuleLoot restored;
    restored.OnInit();
    restored.OnProfileSelected(nullptr);
    restored.Seed(200);
    EXPECT_EQ(kept, Script(restored, 9));

    DMDatabase empty_database;
    Profile empty(&empty_database);
    Profile::SetCurrent(&empty);
    GloomkinModuleLoot fresh;
    fresh.OnInit();
    fresh.OnProfileSelected(nullptr);
    fresh.Seed(200);
    EXPECT_NE(kept, Script(fresh, 9));
}

// Seeding gives the module generator the seed and each bag its own offset, wrapping like an
// unsigned number; the shop bags start a new cycle, the other five go on with theirs.
TEST_F(LootModuleTest, SeedGivesEachGeneratorItsOffsetAndRestartsOnlyTheShopBags) {
    FullBagsFile();
    GloomkinModuleLoot loot;
    loot.OnInit();
    const std::map<std::string, uint32_t> kOffsets = {
        {"num_affixes", 1},   {"affix_level", 2},      {"item_vs_trinket", 3},  {"item_slot", 4},
        {"treasure_type", 5}, {"num_affixes_shop", 6}, {"affix_level_shop", 7},
    };
    for (const int32_t seed : {1234, -3}) {
        SCOPED_TRACE(seed);
        for (const auto& bag : Bags(loot)) {
            bag.first->Draw();
            bag.first->Draw();
        }
        loot.Seed(seed);
        for (const auto& bag : Bags(loot)) {
            SCOPED_TRACE(bag.second);
            const bool shop = bag.second.find("_shop") != std::string::npos;
            EXPECT_EQ(bag.first->remaining.Count(), bag.first->all.Count() - (shop ? 0 : 2));
            std::mt19937 expected(static_cast<uint32_t>(seed) + kOffsets.at(bag.second));
            EXPECT_EQ(bag.first->generator.Next(), expected());
        }
        std::mt19937 module(static_cast<uint32_t>(seed));
        EXPECT_EQ(loot.generator.Next(), module());
        // The other five start their next cycle from a full bag.
        for (const auto& bag : Bags(loot)) bag.first->Refill();
    }
}

// Each node counts num times per cycle (once without num, never for 0 or less), takes its
// index as id without int_id and an empty name without id; a missing array leaves its bag
// empty.
TEST_F(LootModuleTest, NodesCountNumTimesPerCycleAndDefaultTheirIdAndCount) {
    BagsFile(BagArray("num_affixes",
                      "<node id=\"thrice\" int_id=\"7\" num=\"3\"/><node id=\"once\"/>"
                      "<node id=\"zero\" num=\"0\"/><node id=\"negative\" num=\"-2\"/>"
                      "<node int_id=\"5\"/><node id=\"twice\" num=\"2\"/>"));
    GloomkinModuleLoot loot;
    loot.OnInit();
    loot.Seed(42);
    const std::map<std::string, int> kCycle = {{"thrice:7", 3}, {"once:1", 1}, {":5", 1}, {"twice:5", 2}};
    EXPECT_EQ(Counts(loot.num_affixes.all), kCycle);
    EXPECT_STREQ(loot.num_affixes.name.c_str(), "num_affixes");
    for (int cycle = 0; cycle < 3; cycle++) {
        SCOPED_TRACE(cycle);
        Array<ShuffleBagEntry> drawn;
        for (int i = 0; i < 7; i++) drawn.Add(loot.num_affixes.Draw());
        EXPECT_EQ(Counts(drawn), kCycle);
    }
    for (ShuffleBag* bag : {&loot.affix_level, &loot.treasure_type}) {
        const ShuffleBagEntry entry = bag->Draw();
        EXPECT_EQ(entry.id, -1);
        EXPECT_TRUE(entry.name.IsEmpty());
    }
    EXPECT_EQ(loot.treasure_type_count, 0);
}

// A weight beyond reason (a broken file) adds at most 1000 copies, with a popup.
TEST_F(LootModuleTest, AnEntryAsksForAtMostAThousandCopies) {
    BagsFile(BagArray("num_affixes", "<node id=\"huge\" int_id=\"2\" num=\"2000000000\"/><node id=\"one\"/>"));
    GloomkinModuleLoot loot;
    loot.OnInit();
    const std::map<std::string, int> kCycle = {{"huge:2", 1000}, {"one:1", 1}};
    EXPECT_EQ(Counts(loot.num_affixes.all), kCycle);
}

// The treasure count is the array's node count (num not counted); every named treasure type is
// loaded with one reference, which the module gives back when it goes. Reading the file again
// neither doubles the entries nor the references.
TEST_F(LootModuleTest, TreasureTypesAreCountedByNodeAndHeldWhileTheModuleLives) {
    BagsFile(BagArray("treasure_type",
                      "<node id=\"actors/loot/chest.xml\" num=\"3\"/>"
                      "<node id=\"actors/loot/potion.xml\" num=\"0\"/><node id=\"actors/loot/deed.xml\"/>"));
    {
        ScopedLoot loot;
        EXPECT_EQ(loot->LoadLootBags(), 3);
        loot->OnInit();
        EXPECT_EQ(loot->treasure_type_count, 3);
        EXPECT_EQ(loot->treasure_type.all.Count(), 4);
        for (const char* name : kTreasures) {
            const ActorType* type = ActorType::FindActorType(name);
            ASSERT_NE(type, nullptr) << name;
            EXPECT_EQ(type->GetReferenceCount(), 1) << name;
        }
    }
    for (const char* name : kTreasures) EXPECT_EQ(ActorType::FindActorType(name)->GetReferenceCount(), 0) << name;
}

// The five kept bags go into the profile and the profiles are saved; logging into another
// profile brings that profile's cycles back (a fresh cycle without any) and forgets the last
// item type of every slot.
TEST_F(LootModuleTest, AProfileSwitchRestoresThatProfilesCyclesAndForgetsTheLastItemTypes) {
    FullBagsFile();
    test_support::CountedProfileSaves saves;
    ScopedLoot loot;
    loot->OnInit();
    loot->OnProfileSelected(nullptr);
    loot->Seed(7);
    for (const auto& bag : Bags(*loot)) bag.first->Draw();
    const std::map<std::string, int> left = Counts(loot->num_affixes.remaining);
    loot->StoreLootBags();
    EXPECT_EQ(saves.count(), 1);
    for (const auto& bag : Bags(*loot)) {
        const bool shop = bag.second.find("_shop") != std::string::npos;
        DMArray* stored = profile_.CopyArray(("lootbag_" + bag.second).c_str());
        EXPECT_EQ(stored != nullptr, !shop) << bag.second;
        delete stored;
    }

    DMArray no_nodes;
    ItemType type(&no_nodes, Array<AffixType*>());
    DMDatabase other_database;
    Profile other(&other_database);
    const struct {
        Profile* profile;
        bool fresh;
    } kLogins[] = {{&other, true}, {&profile_, false}};
    for (const auto& login : kLogins) {
        SCOPED_TRACE(login.fresh ? "the other profile" : "the first profile again");
        for (ItemType*& last : loot->last_item_type) last = &type;
        loot->num_affixes.Draw();
        Profile::SetCurrent(login.profile);
        loot->OnProfileSelected(nullptr);
        EXPECT_EQ(Counts(loot->num_affixes.remaining), login.fresh ? Counts(loot->num_affixes.all) : left);
        for (const ItemType* last : loot->last_item_type) EXPECT_EQ(last, nullptr);
    }
}

// Leaving the stage drops the throws still waiting for it (never released into a later stage),
// keeps those of another stage, and stores the bags.
TEST_F(LootModuleTest, LeavingTheStageDiscardsItsThrowsAndStoresTheBags) {
    FullBagsFile();
    test_support::CountedProfileSaves saves;
    GloomkinModuleLoot loot;
    loot.OnInit();
    Stage other;
    for (Stage* stage : {&stage_, &other, &stage_}) {
        PendingLootThrow record;
        record.stage = stage;
        loot.pending_throws.Add(record);
    }
    loot.OnStageLeave(nullptr, &stage_);
    ASSERT_EQ(loot.pending_throws.Count(), 1);
    EXPECT_EQ(loot.pending_throws[0].stage, &other);
    EXPECT_EQ(saves.count(), 1);
    DMArray* stored = profile_.CopyArray("lootbag_num_affixes");
    EXPECT_NE(stored, nullptr);
    delete stored;
}

// The combat generator takes the stage's "rand_seeds", else the clock's seconds.
TEST_F(LootModuleTest, TheCombatGeneratorTakesTheStagesSeedElseTheClock) {
    services_.engine->Set(&dr_api_t::DR_GetTimeSecondsElapsedSinceEpoch, Clock);
    const MersenneTwister saved = GetCombatRandomGenerator();
    const struct {
        bool fixed;
        int64_t clock;
        uint32_t seed;
    } kCases[] = {{true, 5, 1234}, {false, 777, 777}};
    GloomkinModuleLoot loot;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.seed);
        if (c.fixed) {
            stage_.key_values.SetKeyValueInteger("rand_seeds", 1234);
        } else {
            stage_.key_values.RemoveKeyValue("rand_seeds");
        }
        g_clock_seconds = c.clock;
        loot.SeedCombatRandom(&stage_);
        std::mt19937 expected(c.seed);
        EXPECT_EQ(GetCombatRandomGenerator().Next(), expected());
    }
    stage_.key_values.RemoveKeyValue("rand_seeds");
    GetCombatRandomGenerator() = saved;
}

// The derived draws on the module generator seeded with 5489 (first outputs 3499211612, then
// 581869302): the roll converts to single precision first, an index below 1 draws nothing.
TEST(LootModuleDrawsTest, TheDerivedDrawsUseTheNextOutputAsTheRulesSay) {
    const uint32_t kFirst = 3499211612u, kSecond = 581869302u;
    const struct {
        const char* name;
        double (*draw)(GloomkinModuleLoot&);
        double expected;
        uint32_t next_output;
    } kCases[] = {
        // 3499211612 is 3499211520 in single precision.
        {"roll", [](GloomkinModuleLoot& l) { return static_cast<double>(l.Roll()); }, 3499211520.0 / 4294967296.0,
         kSecond},
        {"index below 7", [](GloomkinModuleLoot& l) { return static_cast<double>(l.RandomIndex(7)); }, kFirst % 7,
         kSecond},
        {"index below 1", [](GloomkinModuleLoot& l) { return static_cast<double>(l.RandomIndex(1)); }, 0, kFirst},
        {"index below 0", [](GloomkinModuleLoot& l) { return static_cast<double>(l.RandomIndex(0)); }, 0, kFirst},
        {"between 3 and 8", [](GloomkinModuleLoot& l) { return static_cast<double>(l.RandomBetween(3, 8)); },
         3 + kFirst % 6, kSecond},
        {"between 4 and 4", [](GloomkinModuleLoot& l) { return static_cast<double>(l.RandomBetween(4, 4)); }, 4,
         kSecond},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        GloomkinModuleLoot loot;
        loot.Seed(5489);
        EXPECT_EQ(c.draw(loot), c.expected);
        EXPECT_EQ(loot.generator.Next(), c.next_output);
    }
}

// The game core holds the installed module at the loot's place; GetLootModule answers it.
TEST(LootModuleInstallTest, GetLootModuleAnswersTheInstalledModule) {
    EXPECT_EQ(GetLootModule(), nullptr);
    {
        ScopedLoot loot;
        EXPECT_EQ(GetLootModule(), loot.module);
        EXPECT_EQ(GloomkinGame::Instance().modules[GloomkinGame::kLootIndex], loot.module);
    }
    EXPECT_EQ(GetLootModule(), nullptr);
}

}  // namespace
