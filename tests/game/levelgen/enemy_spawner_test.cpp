// The enemy catalogue and the enemy step: threat rules, type filters, locations and boss groups,
// the budget loop's packs, loot tips and related items, and the step's popups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/actors/so_actor.h"
#include "framework/stage/objects/so_marker.h"
#include "game/levelgen/enemy_spawner.h"
#include "game/levelgen/level_generation_hooks.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using levelgen_test::LevelGenTest;

constexpr const char* kEnemyDir = "actors/test-enemies";

std::string Key(const char* id, const char* type, const std::string& value) {
    return std::string("<node id=\"") + id + "\" type=\"" + type + "\" value=\"" + value + "\"/>";
}

Quest*& TestQuest() {
    static Quest* quest = nullptr;
    return quest;
}
Quest* AnswerQuest() { return TestQuest(); }

int32_t& TestNewGameLevel() {
    static int32_t level = 0;
    return level;
}
int32_t AnswerNewGameLevel() { return TestNewGameLevel(); }

int32_t& TestDay() {
    static int32_t day = 0;
    return day;
}
int32_t AnswerDay() { return TestDay(); }

class EnemySpawnerTest : public LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        Settings(std::string("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/>") +
                 "<node id=\"ENEMY_DIR\" value=\"" + kEnemyDir + "/\"/>");
        OwnBiome("dungeon", "key.INTEGER.min_diff=\"1\"");
        OwnBiome("palace", "key.INTEGER.min_diff=\"1\"");
        BiomeDatabase::Load();
        generator().current.biome = BiomeDatabase::GetBiome("dungeon");
        generator().SeedRandom(7);
        TestQuest() = nullptr;
        TestNewGameLevel() = 0;
        TestDay() = 0;
        GetLevelGenerationHooks().current_quest = AnswerQuest;
        GetLevelGenerationHooks().world_day = AnswerDay;
        GetQuestWorldServices().new_game_level = AnswerNewGameLevel;
        test_support::ClearMessages();
    }

    void TearDown() override {
        GetLevelGenerationHooks().current_quest = nullptr;
        GetLevelGenerationHooks().world_day = nullptr;
        GetQuestWorldServices().new_game_level = nullptr;
        generator().enemy_spawner = EnemySpawner();
        generator().prefab_placer.locations.Clear();
        generator().SeedRandom(0);
        for (int i = stage_.GetStageObjectCount(SO_TYPE_ACTOR) - 1; i >= 0; i--) {
            stage_.DeleteStageObject(stage_.GetStageObject(SO_TYPE_ACTOR, i));
        }
        for (int i = stage_.GetStageObjectCount(SO_TYPE_MARKER) - 1; i >= 0; i--) {
            stage_.DeleteStageObject(stage_.GetStageObject(SO_TYPE_MARKER, i));
        }
        LevelGenTest::TearDown();
    }

    static LevelGenerator& generator() { return LevelGenerator::Get(); }
    static EnemySpawner& spawner() { return LevelGenerator::Get().enemy_spawner; }

    // An enemy type file of the catalogue folder with the tags and custom key values.
    void Enemy(const std::string& name, const std::string& keys, const std::string& tags = "") {
        File(std::string(kEnemyDir) + "/" + name + ".xml",
             "<root><array id=\"INFO\"><node id=\"version\" value=\"1\"/>" +
                 (tags.empty() ? "" : "<node id=\"tags\" value=\"" + tags + "\"/>") +
                 "</array><array id=\"ATTRIBUTES\"><node id=\"max_hit_points\" value=\"50\"/></array>"
                 "<array id=\"CUSTOM_KEY_VALUES\">" + keys + "</array>"
                 "<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>"
                 "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Null\"/></array></root>");
    }

    // An "enemy_location" marker with the hint and paste group (-1: none).
    SOMarker* Location(float x, float y, const char* hint = "", int32_t paste_group = -1, int32_t prefab_id = -1) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = x;
        info.position[1] = y;
        SOMarker* marker = static_cast<SOMarker*>(stage_.CreateStageObject(info));
        marker->SetId("enemy_location");
        stage_.FinishStageObjectCreation(marker, false);
        marker->collider.kind = MarkerCollider::kCylinder;
        marker->collider.radius = 30.0f;
        if (*hint) marker->key_values.SetKeyValueString("location_hint", hint);
        if (paste_group >= 0) marker->key_values.SetKeyValueInteger("paste_group", paste_group);
        if (prefab_id >= 0) marker->key_values.SetKeyValueInteger("prefab_loc_group_id", prefab_id);
        return marker;
    }

    static std::vector<std::string> TypeNames(const Array<ActorType*>& types) {
        std::vector<std::string> names;
        for (ActorType* type : types) names.push_back(type->GetFileName());
        return names;
    }

    static std::string Enemy(const char* name) { return std::string(kEnemyDir) + "/" + name + ".xml"; }

    std::vector<SOActor*> StageActors() {
        std::vector<SOActor*> actors;
        for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_ACTOR); i++) {
            actors.push_back(static_cast<SOActor*>(stage_.GetStageObject(SO_TYPE_ACTOR, i)));
        }
        return actors;
    }
};

TEST_F(EnemySpawnerTest, ThreatDensityFollowsPlayersDifficultyAndLevel) {
    const struct {
        int32_t players;
        float x;
        float density;
    } rows[] = {
        {1, 2.0f, 0.02f + 0.01f * 2.0f}, {2, 2.0f, 0.02f + 0.01f * 2.0f * 2.0f},
        {3, 1.0f, 0.02f + 0.01f * 3.0f}, {4, 1.0f, 0.02f + 0.01f * 4.0f},
        {5, 1.0f, 0.02f + 0.01f},        {0, 0.0f, 0.02f},
    };
    for (const auto& row : rows) {
        EXPECT_FLOAT_EQ(row.density, GetThreatDensity(row.players, row.x)) << row.players << " players";
    }
    LevelInstructions level;
    level.level_number = 3;
    level.base_difficulty = 2;
    level.player_count = 1;
    EXPECT_FLOAT_EQ(0.2f * 2.0f + 2.0f, GetEffectiveDifficulty(level));
    EXPECT_FLOAT_EQ(0.02f + 0.01f * 2.4f * 1.2f, GetLevelThreatDensity(level));
    level.base_difficulty = 3;
    EXPECT_FLOAT_EQ(0.02f + 0.01f * 3.4f * 0.7f, GetLevelThreatDensity(level));
}

// The total is density x the whole open cells in floats: 123 cells at 0.05 give 6.15, not 6.
TEST_F(EnemySpawnerTest, TheBudgetIsTheDensityTimesTheWholeOpenCells) {
    Settings(std::string("<node id=\"ENEMY_DIR\" value=\"") + kEnemyDir + "\"/>" +
             "<node id=\"ENEMY_THREAT_START_DENSITY\" value=\"0.05\"/>"
             "<node id=\"ENEMY_THREAT_DENSITY_INCREASE\" value=\"0\"/>");
    spawner().Initialize();
    generator().current.open_cell_count = 123.7f;
    generator().current.player_count = 1;
    spawner().PlaceEnemies(&stage_, &generator());
    EXPECT_FLOAT_EQ(6.15f, generator().current.threat_total);
    EXPECT_FLOAT_EQ(6.15f, generator().current.threat_left);  // no location: nothing spent
}

TEST_F(EnemySpawnerTest, CompatibleBiomesAreTheLevelsOwnOnlyBeforeNewGamePlus) {
    Enemy("a", Key("compatible_biomes", "STRING", "dungeon,sewers"));
    Enemy("b", Key("compatible_biomes", "STRING", ""));
    Enemy("c", Key("compatible_biomes", "STRING", "crypts"));
    spawner().Initialize();
    ASSERT_EQ(3, spawner().enemy_types.Count());
    const Biome* dungeon = BiomeDatabase::GetBiome("dungeon");
    const Biome* palace = BiomeDatabase::GetBiome("palace");
    const struct {
        int type;
        const Biome* biome;
        int32_t new_game_level;
        bool compatible;
    } rows[] = {
        {0, dungeon, 0, true}, {0, palace, 0, false}, {0, palace, 1, true}, {0, nullptr, 0, true},
        {1, dungeon, 0, false}, {1, dungeon, 1, false}, {2, dungeon, 1, true}, {2, dungeon, 0, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.compatible, IsEnemyTypeCompatible(spawner().enemy_types[row.type], row.biome, row.new_game_level))
            << row.type << " at new-game level " << row.new_game_level;
    }
}

TEST_F(EnemySpawnerTest, LevelTypesFilterByBossDifficultyAndDay) {
    const std::string dungeon = Key("compatible_biomes", "STRING", "dungeon");
    Enemy("a-plain", dungeon);
    Enemy("b-boss", dungeon, "BOSS");
    Enemy("c-hard", dungeon + Key("min_level", "INTEGER", "3"));
    Enemy("d-easy", dungeon + Key("max_level", "INTEGER", "1"));
    Enemy("e-late", dungeon + Key("min_day", "INTEGER", "2"));
    spawner().Initialize();
    const struct {
        int32_t difficulty;
        int32_t day;
        std::vector<std::string> names;
    } rows[] = {
        {1, 0, {Enemy("a-plain"), Enemy("d-easy")}},
        {3, 0, {Enemy("a-plain"), Enemy("c-hard")}},
        {3, 2, {Enemy("a-plain"), Enemy("c-hard"), Enemy("e-late")}},
    };
    for (const auto& row : rows) {
        TestDay() = row.day;
        EXPECT_EQ(row.names, TypeNames(spawner().GetEnemyTypesForLevel(row.difficulty, 0))) << row.difficulty;
    }
}

// Above new-game level 0 at most 5 types stay, drawn by the quest's seed: the same for every level.
TEST_F(EnemySpawnerTest, SevenTypesKeepTheSameFiveForAQuestSeed) {
    for (char c = 'a'; c <= 'g'; c++) Enemy(std::string(1, c), Key("compatible_biomes", "STRING", "dungeon"));
    spawner().Initialize();
    EXPECT_EQ(7, spawner().GetEnemyTypesForLevel(1, 0).Count());
    Quest quest;
    quest.seed = 4242;
    TestQuest() = &quest;
    generator().current.seed = 1;
    const std::vector<std::string> first = TypeNames(spawner().GetEnemyTypesForLevel(1, 1));
    EXPECT_EQ(5u, first.size());
    generator().current.seed = 999;
    generator().current.biome = BiomeDatabase::GetBiome("palace");  // any biome at new-game plus
    EXPECT_EQ(first, TypeNames(spawner().GetEnemyTypesForLevel(1, 1)));
    // Without a quest the level's seed draws them.
    TestQuest() = nullptr;
    generator().current.seed = 4242;
    EXPECT_EQ(first, TypeNames(spawner().GetEnemyTypesForLevel(1, 1)));
}

TEST_F(EnemySpawnerTest, LocationTypesHonourGroupAndLevelCountsAndHints) {
    const std::string dungeon = Key("compatible_biomes", "STRING", "dungeon");
    Enemy("alone", dungeon + Key("notes", "STRING", "support NEVER_SPAWN_ALONE"));
    Enemy("beast", dungeon + Key("enemy_type", "TAGS", "beast") + Key("max_per_prefab", "INTEGER", "1"));
    Enemy("plain", dungeon + Key("max_per_level", "INTEGER", "2"));
    spawner().Initialize();
    SOMarker* hinted = Location(100, 100, "", 1);
    KeyValueTags* hint = new KeyValueTags("enemy_type_hint");
    hint->FromString("beast,undead");
    hinted->key_values.AddKeyValue(hint);
    Location(300, 100, "", 2);
    spawner().CollectLocations(&stage_);
    ASSERT_EQ(2, spawner().groups.Count());
    EnemyLocation* first = &spawner().groups[0].locations[0];
    EnemyLocation* second = &spawner().groups[1].locations[0];
    // Nothing spawned yet: NEVER_SPAWN_ALONE is left out; the hint picks the beast.
    EXPECT_EQ(std::vector<std::string>({Enemy("beast"), Enemy("plain")}),
              TypeNames(spawner().GetEnemyTypesForLocation(first, false)));
    EXPECT_EQ(std::vector<std::string>({Enemy("beast")}), TypeNames(spawner().GetEnemyTypesForLocation(first, true)));
    ActorType* beast = spawner().enemy_types[1];
    ActorType* plain = spawner().enemy_types[2];
    spawner().groups[0].spawned_types.Add(beast);
    spawner().groups[1].spawned_types.Add(plain);
    spawner().groups[1].spawned_types.Add(plain);
    // The first group has an enemy now and its one beast; the level has its two plain ones.
    EXPECT_EQ(std::vector<std::string>({Enemy("alone")}), TypeNames(spawner().GetEnemyTypesForLocation(first, false)));
    EXPECT_EQ(std::vector<std::string>({Enemy("alone"), Enemy("beast")}),
              TypeNames(spawner().GetEnemyTypesForLocation(second, false)));
    // The strict list is empty at the first location: the choice falls back to the plain list.
    EXPECT_EQ(spawner().enemy_types[0], spawner().ChooseEnemyType(first));
}

// A boss at a layout location (group -1) takes every layout location out of the budget loop.
TEST_F(EnemySpawnerTest, ABossAtTheLayoutsGroupRemovesEveryLayoutLocation) {
    Enemy("boss", Key("compatible_biomes", "STRING", "dungeon"), "BOSS");
    spawner().Initialize();
    Location(100, 100, "BOSS");
    Location(200, 100);
    Location(300, 100, "", 3);
    Location(400, 100);
    generator().current.required_features.Add(TIP_TYPE_BOSS);
    generator().current.level_number = 1;
    spawner().CollectLocations(&stage_);
    ASSERT_EQ(3, spawner().GetCandidateLocations("", 0.3f).Count());
    spawner().SpawnBoss(&stage_, &generator());
    ASSERT_EQ(1, spawner().boss_groups.Count());
    EXPECT_EQ(-1, spawner().boss_groups[0]);
    Array<EnemyLocation*> left = spawner().GetCandidateLocations("", 0.3f);
    ASSERT_EQ(1, left.Count());
    EXPECT_EQ(3, left[0]->paste_group);
    EXPECT_EQ(0, generator().current.required_features.Count());
    EXPECT_EQ(1, generator().current.CountPrefabLocations(TIP_TYPE_BOSS));
    std::vector<SOActor*> actors = StageActors();
    ASSERT_EQ(1u, actors.size());
    EXPECT_TRUE(actors[0]->tags.ContainsTag("REVENGE_TARGET"));
    EXPECT_FLOAT_EQ(100.0f, actors[0]->transform.stage_position[0]);
}

// The boss gets the target's values and the companions its biome lists for the players present,
// on the location's ring.
TEST_F(EnemySpawnerTest, TheBossBringsTheCompanionsForThePlayersPresent) {
    Enemy("boss", Key("compatible_biomes", "STRING", "dungeon"), "BOSS");
    Enemy("friend-two", "");
    Enemy("friend-three", "");
    spawner().Initialize();
    File("stages/biomes/dungeon.xml",
         std::string("<root><array id=\"data\"><node id=\"key_values\"/></array>"
                     "<array id=\"coop-boss-friends\"><node id=\"") + Enemy("friend-two") + "\" players=\"2\"/>"
             "<node id=\"" + Enemy("friend-three") + "\" players=\"3\"/></array></root>");
    Location(300, 300, "BOSS");
    generator().current.required_features.Add(TIP_TYPE_BOSS);
    generator().current.player_count = 2;
    generator().current.base_difficulty = 4;
    spawner().CollectLocations(&stage_);
    spawner().SpawnBoss(&stage_, &generator());
    std::vector<SOActor*> actors = StageActors();
    ASSERT_EQ(2u, actors.size());
    EXPECT_EQ(Enemy("boss"), actors[0]->GetActorType()->GetFileName());
    EXPECT_FLOAT_EQ(34.0f, actors[0]->key_values.GetKeyValueFloat("coin_mul", 0.0f));
    EXPECT_FLOAT_EQ(1.0f, actors[0]->key_values.GetKeyValueFloat("loot_chance_full_hp_potion", 0.0f));
    EXPECT_TRUE(actors[0]->key_values.GetKeyValueBoolean("minimap_animated", false));
    EXPECT_EQ(Enemy("friend-two"), actors[1]->GetActorType()->GetFileName());
    const float* at = actors[1]->transform.stage_position;
    EXPECT_NEAR(spawner().groups[0].locations[0].ring_radius, std::hypot(at[0] - 300.0f, at[1] - 300.0f), 0.01f);
    EXPECT_EQ(2, spawner().groups[0].spawned_types.Count());  // the boss and its companion
}

TEST_F(EnemySpawnerTest, CandidateLocationsByKindAndRemainingShare) {
    spawner().Initialize();
    Location(100, 100, "BOSS");
    Location(200, 100, "REVENGE_TARGET");
    Location(300, 100);
    Location(400, 100);
    spawner().CollectLocations(&stage_);
    Array<EnemyLocation>& all = spawner().groups[0].locations;
    all[2].assigned_power = 10.0f;
    all[2].remaining_power = 2.9f;  // below 0.3 of its share
    all[3].assigned_power = 10.0f;
    all[3].remaining_power = 3.0f;
    const struct {
        const char* kind;
        float threshold;
        std::vector<float> xs;
    } rows[] = {
        {"boss", 0.0f, {100}}, {"revenge_target", 0.0f, {200}}, {"", 0.3f, {400}},
        {"", 0.0f, {300, 400}}, {"BOSS", 0.0f, {}},
    };
    for (const auto& row : rows) {
        std::vector<float> xs;
        for (EnemyLocation* location : spawner().GetCandidateLocations(row.kind, row.threshold)) xs.push_back(location->x);
        EXPECT_EQ(row.xs, xs) << "'" << row.kind << "'";
    }
}

TEST_F(EnemySpawnerTest, NoBossForTheBiomeIsAPopup) {
    Enemy("palace-boss", Key("compatible_biomes", "STRING", "palace"), "BOSS");
    Enemy("late-boss", Key("compatible_biomes", "STRING", "dungeon") + Key("min_level", "INTEGER", "5"), "BOSS");
    spawner().Initialize();
    LevelInstructions level;
    level.level_number = 2;
    level.biome = BiomeDatabase::GetBiome("dungeon");
    EXPECT_EQ(nullptr, spawner().ChooseBoss(level));
    EXPECT_EQ(1, test_support::CountTexts("There are no bosses for biome dungeon"));
    level.level_number = 5;
    ASSERT_NE(nullptr, spawner().ChooseBoss(level));
    EXPECT_EQ(Enemy("late-boss"), spawner().ChooseBoss(level)->GetFileName());
    level.biome = nullptr;
    test_support::ClearMessages();
    EXPECT_EQ(nullptr, spawner().ChooseBoss(level));
    EXPECT_EQ(0u, test_support::Texts(test_support::MessageKind::kPopup).size());
}

// A pack of 3 at a prefab location with two loot tips: only the first member drops the last tip.
TEST_F(EnemySpawnerTest, OnlyThePacksFirstMemberDropsALootTip) {
    Enemy("pack", Key("compatible_biomes", "STRING", "dungeon") + Key("pack_size", "INTEGER", "3") +
                      Key("max_per_level", "INTEGER", "3") + Key("threat_value", "FLOAT", "100"));
    File("actors/test/tip-a.xml", TypeFile());
    File("actors/test/tip-b.xml", TypeFile());
    spawner().Initialize();
    ActorType* tip_a = ActorType::LoadActorType("actors/test/tip-a.xml");
    ActorType* tip_b = ActorType::LoadActorType("actors/test/tip-b.xml");
    PrefabLocation prefab;
    prefab.group_id = 9;
    prefab.loot_tips.Add(tip_a);
    prefab.loot_tips.Add(tip_b);
    generator().prefab_placer.locations.Add(prefab);
    Location(300, 300, "", 1, 9);
    generator().current.open_cell_count = 100.0f;
    generator().current.player_count = 1;
    spawner().PlaceEnemies(&stage_, &generator());
    std::vector<SOActor*> actors = StageActors();
    ASSERT_EQ(3u, actors.size());
    int drops = 0;
    for (SOActor* actor : actors) {
        if (dr_actor_type_t* drop = actor->key_values.GetKeyValueActorType("drop_actor_on_death", nullptr)) {
            drops++;
            EXPECT_EQ(static_cast<dr_actor_type_t*>(tip_b), drop);
        }
    }
    EXPECT_EQ(1, drops);
    ASSERT_EQ(1, generator().prefab_placer.locations[0].loot_tips.Count());
    EXPECT_EQ(tip_a, generator().prefab_placer.locations[0].loot_tips[0]);
    EXPECT_EQ(3, spawner().groups[0].locations[0].spawned_count);
}

// The share of the budget each enemy aims at divides by the enemies still recommended, never
// fewer than 3, so the last targets grow.
TEST_F(EnemySpawnerTest, TheDivisorIsThreeNearTheRecommendation) {
    Enemy("pack", Key("compatible_biomes", "STRING", "dungeon") + Key("pack_size", "INTEGER", "6") +
                      Key("max_per_level", "INTEGER", "6") + Key("threat_value", "FLOAT", "0.001"));
    spawner().Initialize();
    Location(300, 300);
    generator().current.open_cell_count = 100.0f;  // 4 recommended at the target density 0.04
    generator().current.player_count = 1;
    spawner().PlaceEnemies(&stage_, &generator());
    std::vector<int> divisors;
    for (const std::string& text : test_support::Texts(test_support::MessageKind::kDebugPrint)) {
        const size_t at = text.find("remaining: ");
        if (at != std::string::npos) divisors.push_back(std::stoi(text.substr(at + 11)));
    }
    EXPECT_EQ(std::vector<int>({4, 3, 3, 3, 3, 3}), divisors);
    EXPECT_EQ(6u, StageActors().size());
}

TEST_F(EnemySpawnerTest, SurplusRelatedItemsStayAndTheStrongestGetTheRest) {
    File("actors/test/brute.xml", TypeFile());
    File("actors/test/item-a.xml", TypeFile());
    File("actors/test/item-b.xml", TypeFile());
    File("actors/test/item-c.xml", TypeFile());
    ActorType* brute = ActorType::LoadActorType("actors/test/brute.xml");
    ActorType* items[3] = {ActorType::LoadActorType("actors/test/item-a.xml"),
                           ActorType::LoadActorType("actors/test/item-b.xml"),
                           ActorType::LoadActorType("actors/test/item-c.xml")};
    const float hit_points[] = {20.0f, 0.0f, 70.0f};
    SOActor* actors[3];
    for (int i = 0; i < 3; i++) {
        actors[i] = Spawn(brute, ACTOR_FLAG_ALIVE, 100.0f + 50.0f * i, 100.0f);
        ASSERT_NE(nullptr, actors[i]);
        actors[i]->attributes.hit_points = hit_points[i];
        StageObjectHandle handle;
        handle.Set(actors[i]);
        spawner().spawned.Add(handle);
    }
    for (ActorType* item : items) generator().current.related_items.Add(item);
    spawner().DistributeLoot(&generator());
    // The last item to the strongest, the next to the other living one; the first stays.
    EXPECT_EQ(static_cast<dr_actor_type_t*>(items[2]), actors[2]->key_values.GetKeyValueActorType("loot", nullptr));
    EXPECT_EQ(static_cast<dr_actor_type_t*>(items[1]), actors[0]->key_values.GetKeyValueActorType("loot", nullptr));
    EXPECT_EQ(nullptr, actors[1]->key_values.FindKeyValue("loot"));
    ASSERT_EQ(1, generator().current.related_items.Count());
    EXPECT_EQ(items[0], generator().current.related_items[0]);
}

TEST_F(EnemySpawnerTest, TheStepsPopupsForDensityMissingTypesAndTheRevengeTarget) {
    Enemy("many", Key("compatible_biomes", "STRING", "dungeon") + Key("max_per_level", "INTEGER", "5") +
                      Key("threat_value", "FLOAT", "0.001"));
    spawner().Initialize();
    Location(300, 300);
    generator().current.open_cell_count = 20.0f;
    generator().current.player_count = 1;
    generator().current.required_features.Add(TIP_TYPE_REVENGE_TARGET);  // no story names one
    spawner().PlaceEnemies(&stage_, &generator());
    EXPECT_EQ(5u, StageActors().size());
    char warning[128];
    snprintf(warning, sizeof(warning), "Warning enemy density is %.4f - recommended max is %.4f", 5.0f / 20.0f, 0.05f);
    const std::vector<std::string> level_0 = test_support::Texts(test_support::MessageKind::kPopup, 0);
    EXPECT_EQ(std::vector<std::string>({warning}), level_0);
    EXPECT_GE(test_support::CountTexts("There's no enemies for biome dungeon"), 1);
    EXPECT_EQ(1, test_support::CountTexts("revenge_target was not spawned"));
}

// The story's villain waits on the level as its revenge target, called by the story's name and
// with no popup; a boss the story names fights only in its own biome, else the biome's boss comes
// by its own name.
TEST_F(EnemySpawnerTest, TheStorysTargetsSpawnByTheirNames) {
    Enemy("knight", Key("name", "STRING", "Knight"));
    Enemy("palace-boss", Key("compatible_biomes", "STRING", "palace") + Key("name", "STRING", "Palace Boss"), "BOSS");
    Enemy("dungeon-boss", Key("compatible_biomes", "STRING", "dungeon") + Key("name", "STRING", "Dungeon Boss"), "BOSS");
    spawner().Initialize();
    auto element = [](const char* name, const char* text) {
        StoryElement* made = new StoryElement(text);
        made->name = name;
        return made;
    };
    Story story;
    story.elements.Add(element("target_name", "Sir Grim"));
    story.elements.Add(element("boss_desc", ""));
    story.elements[1]->key_values.SetKeyValueString("actor_type", Enemy("knight").c_str());
    generator().current.story = &story;
    Location(200, 200, "REVENGE_TARGET");
    Location(300, 300, "BOSS");
    generator().current.open_cell_count = 20.0f;
    generator().current.player_count = 1;
    generator().current.required_features.Add(TIP_TYPE_REVENGE_TARGET);
    spawner().PlaceEnemies(&stage_, &generator());
    std::vector<SOActor*> actors = StageActors();
    ASSERT_EQ(1u, actors.size());
    EXPECT_EQ(Enemy("knight"), actors[0]->GetActorType()->GetFileName());
    EXPECT_STREQ("Sir Grim", actors[0]->key_values.GetKeyValueString("name", ""));
    EXPECT_TRUE(actors[0]->tags.ContainsTag("REVENGE_TARGET"));
    EXPECT_EQ(0, test_support::CountTexts("revenge_target was not spawned"));

    for (const char* named : {"palace-boss", "dungeon-boss"}) {
        story.elements[1]->key_values.SetKeyValueString("boss_type", Enemy(named).c_str());
        spawner().boss_groups.Clear();
        spawner().CollectLocations(&stage_);
        generator().current.required_features.Add(TIP_TYPE_BOSS);
        generator().current.level_number = 1;
        spawner().SpawnBoss(&stage_, &generator());
        actors = StageActors();
        ASSERT_EQ(2u, actors.size()) << named;
        SOActor* boss = actors[1];
        EXPECT_EQ(Enemy("dungeon-boss"), boss->GetActorType()->GetFileName()) << named;
        EXPECT_STREQ(strcmp(named, "dungeon-boss") == 0 ? "Sir Grim" : "Dungeon Boss",
                     boss->key_values.GetKeyValueString("name", ""));
        stage_.DeleteStageObject(boss);
    }
    generator().current.story = nullptr;
}

TEST_F(EnemySpawnerTest, ImmunitiesAreTheFirstNamesOfAShuffledList) {
    spawner().Initialize();
    File("actors/test/brute.xml", TypeFile());
    SOActor* actor = Spawn(ActorType::LoadActorType("actors/test/brute.xml"));
    ASSERT_NE(nullptr, actor);
    spawner().AddImmunities(actor, 2);
    int given = 0;
    for (const String& name : spawner().immunities) given += actor->key_values.GetKeyValueBoolean(name.c_str(), false);
    EXPECT_EQ(2, given);
    EXPECT_TRUE(actor->key_values.GetKeyValueBoolean(spawner().immunities[0].c_str(), false));
    EXPECT_TRUE(actor->key_values.GetKeyValueBoolean(spawner().immunities[1].c_str(), false));
    EXPECT_EQ(5, spawner().immunities.Count());
}

}  // namespace
