// The game's start-up loading (and shutdown unloading) of level generation's data with the project's biomes and layouts,
// the new-game module's answers over those biomes, and the hooks through which level generation asks the game.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/script/script_api_stage.h"
#include "game/items/loot_module.h"
#include "game/items/upgrades.h"
#include "game/levelgen/level_generation_hooks.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/wall_tile_assemblers.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_modules.h"
#include "game/modules/level_generation_startup.h"
#include "game/saves/player_data.h"
#include "tests/game/items/loot_support.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/game/modules/saved_players_fixture.h"
#include "tests/game/saves/world_state_support.h"

namespace {

class LevelGenerationStartupTest : public levelgen_test::LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        saved_combat_ = GetCombatServices();
        for (const char* id : {"dungeon", "sewers", "palace", "crypts"}) ProjectBiome(id);
        for (const char* layout : levelgen_test::kProjectLayouts) {
            ui_test::UIServices::Files()[layout] = ProjectResource(layout);
        }
        ui_test::UIServices::Files()[LayoutCache::kCacheFile] = ProjectResource("layoutcache.xml");
    }
    void TearDown() override {
        saves_.End();
        RemoveLevelGenerationHooks();
        GetCombatServices() = saved_combat_;
        Upgrades::Game().Free();
        ui_test::UIServices::Files().erase(GloomkinModuleLoot::kBagsFile);
        DataManager::GetProgramInstance().UnloadDatabaseByName(GloomkinModuleLoot::kBagsFile);
        // Without its file and without biomes the layout cache loads empty again.
        ui_test::UIServices::Files().erase(LayoutCache::kCacheFile);
        BiomeDatabase::Clear();
        LevelGenerator::Get().layout_cache.Load();
        LevelGenTest::TearDown();
    }
    CombatServices saved_combat_;
    player_data_test::SavedPlayers saves_;
};

TEST_F(LevelGenerationStartupTest, TheBiomesLoadAndAnswerCombatThenTheGeneratorReadsTheLayoutCache) {
    LoadBiomesAndLayouts();
    // The project's biomes by min_diff; crypts is disabled in the main game.
    EXPECT_EQ("dungeon crypts sewers palace", DatabaseIds());
    CombatServices& combat = GetCombatServices();
    ASSERT_NE(nullptr, combat.unlocked_biome_count);
    ASSERT_NE(nullptr, combat.unlocked_biome_integer);
    // The unlocked biomes follow the completed quests: sewers opens after the dungeon's quest,
    // palace after the sewers'.
    const struct {
        const char* completed;
        int32_t count;
        int32_t last_max_diff;  // max_diff of the last unlocked biome
    } kCases[] = {
        {"", 1, 4},
        {"quest_dungeon_end", 2, 7},
        {"quest_dungeon_end,quest_sewers_end", 3, 10},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.completed);
        levelgen_test::CompletedQuests() = c.completed;
        EXPECT_EQ(c.count, combat.unlocked_biome_count());
        EXPECT_EQ(1, combat.unlocked_biome_integer(0, "min_diff", -1));
        EXPECT_EQ(c.last_max_diff, combat.unlocked_biome_integer(c.count - 1, "max_diff", -1));
        EXPECT_EQ(-1, combat.unlocked_biome_integer(c.count, "max_diff", -1));
        EXPECT_EQ(-1, combat.unlocked_biome_integer(0, "no_such_key", -1));
    }

    LevelGenerationStart();
    LevelGenerator& generator = LevelGenerator::Get();
    EXPECT_EQ(7, generator.layout_cache.GetCount());
    EXPECT_NE(nullptr, generator.layout_cache.FindLayoutByPath(LayoutCache::kFallbackLayout));
    EXPECT_TRUE(generator.prefab_placer.gathered);

    // The shutdown lets go of every biome: the level's, combat's and the database's.
    generator.current.biome = BiomeDatabase::GetBiome("dungeon");
    UnloadBiomesAndLayouts();
    EXPECT_EQ(0, BiomeDatabase::GetBiomeCount());
    EXPECT_EQ(nullptr, generator.current.biome);
    EXPECT_EQ(nullptr, combat.unlocked_biome_count);
    EXPECT_EQ(nullptr, combat.unlocked_biome_integer);
}

TEST_F(LevelGenerationStartupTest, TheNewGameModuleRaisesDifficultyByTheGamesSpanAndAddsNoLevels) {
    LoadBiomesAndLayouts();
    // The game's span is palace's max_diff 10 less dungeon's min_diff 1.
    const struct {
        int32_t level;
        float difficulty, expected;
    } kCases[] = {
        {0, 3.0f, 3.0f}, {1, 3.0f, 7.5f}, {2, 3.0f, 12.0f}, {3, 2.5f, 16.0f},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.expected, GloomkinModuleNewGame::ScaleDifficulty(c.level, BiomeDatabase::GetBiome("sewers"), c.difficulty))
            << c.level;
        EXPECT_EQ(0, GloomkinModuleNewGame::GetExtraQuestLength(c.level)) << c.level;
    }
}

// The hooks answer from the game: the minimap module keeps the markers until the stage is left,
// the players' capabilities, the world state's character and the core's hub return; after the
// shutdown's removal every hook answers as unset.
TEST_F(LevelGenerationStartupTest, TheHooksAnswerFromTheGameUntilTheyAreRemoved) {
    GloomkinGame& game = GloomkinGame::Instance();
    ASSERT_NE(nullptr, game.minimap);
    // A player whose helmet has armour: the armour capability (8), none of lightning (3).
    saves_.ItemTypes({{"HELMET", "slot=\"HEAD\" base_armor=\"2\""}});
    PlayerData data;
    data.inventory.EquipItem(ItemDatabase::Instance().CreateItem("HELMET", 1, -1), true);
    SOActor* player = Spawn(Type("actors/test-player.xml"));
    AttachActorPlayerData(player, &data);
    game.players.players[0].Set(player);
    const int32_t saved_count = game.players.count;
    game.players.count = 1;
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.5f};
    const vec3_t at = {30.0f, 60.0f, 0.0f};

    InstallLevelGenerationHooks();
    AddLevelGenDeveloperMarker("missing: BOSS", at, red);
    AddLevelGenTextMarker("prefab 3x3", at, red);
    // The developer marker waits for the level load; the text marker is on the map at once.
    ASSERT_EQ(1, game.minimap->pending_markers.Count());
    ASSERT_EQ(1, game.minimap->markers.Count());
    const MinimapMarker& developer = game.minimap->pending_markers[0];
    const MinimapMarker& text = game.minimap->markers[0];
    EXPECT_STREQ("missing: BOSS", developer.text.c_str());
    EXPECT_TRUE(developer.developer_only);
    EXPECT_STREQ("prefab 3x3", text.text.c_str());
    EXPECT_FALSE(text.developer_only);
    for (const MinimapMarker* marker : {&developer, &text}) {
        EXPECT_EQ(60.0f, marker->position[1]);
        EXPECT_EQ(0.5f, marker->colour[3]);
        EXPECT_EQ(0.0f, marker->colour[1]);
    }
    game.minimap->OnStageLeave(nullptr, &stage_);
    EXPECT_EQ(0, game.minimap->markers.Count());
    game.minimap->pending_markers.Clear();

    EXPECT_TRUE(AnyLevelGenPlayerHasCapability(8));
    EXPECT_FALSE(AnyLevelGenPlayerHasCapability(3));
    EXPECT_EQ(-1, GetLevelGenCharacterSeed());  // no world state: no character
    ScopedWorldState world;
    for (const int32_t character : {2, -1}) {
        world->data.character_seed = character;
        EXPECT_EQ(character, GetLevelGenCharacterSeed());
    }
    for (const bool returning : {true, false}) {
        game.return_to_hub = returning;
        EXPECT_EQ(returning, IsLevelGenReturningToHub());
    }

    game.return_to_hub = true;
    world->data.character_seed = 2;
    RemoveLevelGenerationHooks();
    AddLevelGenDeveloperMarker("after", at, red);
    EXPECT_EQ(0, game.minimap->pending_markers.Count());
    EXPECT_EQ(nullptr, GetScriptStageHooks().set_wall_tile_from_tileset);
    EXPECT_FALSE(AnyLevelGenPlayerHasCapability(8));
    EXPECT_EQ(-1, GetLevelGenCharacterSeed());
    EXPECT_FALSE(IsLevelGenReturningToHub());
    Array<ActorType*> none;
    EXPECT_EQ(nullptr, CreateLevelGenRandomTreasure(&stage_, none, at, 0.0f));

    game.return_to_hub = false;
    game.players.count = saved_count;
    game.players.players[0].Set(nullptr);
    AttachActorPlayerData(player, nullptr);
}

// Quests count the healing places on the running network's paths through the quest structure;
// without a network, or once the hooks are removed, there is nothing to count.
TEST_F(LevelGenerationStartupTest, TheQuestsHealingCountWalksTheRunningNetworkUntilRemoved) {
    GloomkinModuleQuestStructure* network = GloomkinGame::Instance().quest_structure;
    ASSERT_NE(nullptr, network);
    InstallLevelGenerationHooks();
    ASSERT_NE(nullptr, GetQuestWorldServices().count_healing_on_paths);
    EXPECT_EQ(&SetWallTileFromTileset, GetScriptStageHooks().set_wall_tile_from_tileset);
    Array<int32_t> counts;
    EXPECT_FALSE(GetQuestWorldServices().count_healing_on_paths(&counts));
    EXPECT_EQ(0, counts.Count());

    // A start level with healing leading to two final levels, the second with healing too.
    for (int i = 0; i < 3; i++) {
        network->nodes.Add(new LevelInstructions());
        network->nodes[i]->node_index = i;
    }
    for (int i : {1, 2}) network->nodes[0]->next_levels.Add(network->nodes[i]);
    network->nodes[0]->required_features.Add(TIP_TYPE_HEALING);
    network->nodes[2]->required_features.Add(TIP_TYPE_HEALING);
    EXPECT_TRUE(GetQuestWorldServices().count_healing_on_paths(&counts));
    ASSERT_EQ(2, counts.Count());
    EXPECT_EQ(1, counts[0]);
    EXPECT_EQ(2, counts[1]);

    RemoveLevelGenerationHooks();
    EXPECT_EQ(nullptr, GetQuestWorldServices().count_healing_on_paths);
    network->GenerateNetwork(nullptr);
}

// The loot's random treasure comes through the hook from the game core's loot module: one of
// the treasure types of the project's loot bags, never a blocked one, made at the position and
// angle; with every type blocked, for another stage or without a loot module, nothing is made.
TEST_F(LevelGenerationStartupTest, ARandomTreasureIsNeverOfABlockedType) {
    const char* const kArmor = "actors/interactive/armor.xml";
    const char* const kDeed = "actors/interactive/deed.xml";
    const char* const kTreasures[] = {"actors/interactive/chest-common.xml", "actors/interactive/potion-red.xml",
                                      "actors/interactive/potion-full.xml", kArmor, kDeed};
    std::map<std::string, ActorType*> types;
    for (const char* name : kTreasures) types[name] = Type(name);
    ui_test::UIServices::Files()[GloomkinModuleLoot::kBagsFile] = ProjectResource(GloomkinModuleLoot::kBagsFile);
    DataManager::GetProgramInstance().UnloadDatabaseByName(GloomkinModuleLoot::kBagsFile);
    // An upgrade still to buy: with every upgrade bought the deed is never a treasure.
    File(Upgrades::kFile, "<root><array id=\"upgrades\"><node id=\"HEALTH\" max_levels=\"5\"/></array></root>");
    Upgrades::Game().Load();
    const struct {
        const char* name;
        std::vector<const char*> blocked;
    } kCases[] = {
        {"nothing blocked", {}},
        {"armour blocked", {kArmor}},
        {"armour and deed blocked", {kArmor, kDeed}},
        {"all but one blocked",
         {kArmor, kDeed, "actors/interactive/chest-common.xml", "actors/interactive/potion-full.xml"}},
    };
    InstallLevelGenerationHooks();
    const vec3_t at = {90.0f, 120.0f, 0.0f};
    EXPECT_EQ(nullptr, CreateLevelGenRandomTreasure(&stage_, Array<ActorType*>(), at, 0.0f));
    {
        ScopedLoot loot;
        loot->OnInit();
        loot->Seed(11);
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.name);
            Array<ActorType*> blocked;
            for (const char* name : c.blocked) blocked.Add(types[name]);
            std::map<ActorType*, int> made;
            for (int draw = 0; draw < 60; draw++) {
                SOActor* treasure = CreateLevelGenRandomTreasure(&stage_, blocked, at, 1.5f);
                ASSERT_NE(nullptr, treasure);
                made[treasure->GetActorType()]++;
                EXPECT_EQ(90.0f, treasure->transform.stage_position[0]);
                EXPECT_EQ(120.0f, treasure->transform.stage_position[1]);
                EXPECT_NEAR(1.5f, treasure->transform.GetStageAngle(), 1e-5f);
                stage_.DeleteStageObject(treasure);
            }
            // Every allowed type comes up, none of the blocked ones does.
            EXPECT_EQ(types.size() - c.blocked.size(), made.size());
            for (const char* name : c.blocked) EXPECT_EQ(0u, made.count(types[name])) << name;
        }
        // Only the stage being played gets treasures.
        Stage other;
        EXPECT_EQ(nullptr, CreateLevelGenRandomTreasure(&other, Array<ActorType*>(), at, 0.0f));
        Array<ActorType*> all;
        for (const auto& entry : types) all.Add(entry.second);
        const int before = stage_.GetStageObjectCount(SO_TYPE_ACTOR);
        EXPECT_EQ(nullptr, CreateLevelGenRandomTreasure(&stage_, all, at, 0.0f));
        EXPECT_EQ(before, stage_.GetStageObjectCount(SO_TYPE_ACTOR));
    }
    RemoveLevelGenerationHooks();
}

}  // namespace
