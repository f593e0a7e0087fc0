// The levels of the quests a player is given, built in process from the project's content as
// the game builds them: the quest's network, then each level generated from its instructions.
// Every level has its players' start, an exit for each level that follows (the final exit on
// the last one) and the features its instructions ask for (the boss room on a boss level), the
// exits and feature objects reached from the start on the walking roadmap the players' movement
// uses, without an error popup; and the same quest gives the same levels, also while another
// thread draws from the C library's generator all the time (as the program's main thread does
// while a level is built on the loading thread).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/data_exports.h"
#include "framework/actors/actor_data_exports.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_wall.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/render/actor_renderer.h"
#include "framework/services/command_words.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/layout_info.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/quest.h"
#include "game/modules/quest_structure_module.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using levelgen_test::LevelGenTest;

// Every text file of res/<folder> and below into memory, under its res-relative path.
void LoadProjectFolder(const std::string& folder) {
    const std::filesystem::path root = std::filesystem::path(GLOOMKIN_SOURCE_DIR) / "res";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".xml" && extension != ".nut")) continue;
        const std::string name = std::filesystem::relative(entry.path(), root).generic_string();
        ui_test::UIServices::Files()[name] = ProjectResource(name.c_str());
    }
}

// What the test cannot give and the generation does not decide: the art of the actors, the
// units' AI classes, the ground tiles' and decals' registries.
bool IsAboutMissingArt(const std::string& popup) {
    for (const char* start : {"Model file", "Animation file", "Unknown SOActor AI", "ImageLoader", "Failed to load bitmap",
                              "Unknown ground tile type", "Unknown decal type"}) {
        if (popup.rfind(start, 0) == 0) return true;
    }
    return false;
}

// The features the enemy step places (it is left out here): the boss, the revenge target and
// the bloodstones it carries.
bool IsEnemyFeature(int32_t feature) {
    return feature == TIP_TYPE_BOSS || feature == TIP_TYPE_REVENGE_TARGET || feature == TIP_TYPE_BLOOD_STONES;
}

bool IsExit(const SOActor* actor) { return actor->tags.ContainsTag("EXIT"); }

// The actors a player goes to for a feature of the level: its exits and the interactive
// objects a feature places.
bool IsFeatureActor(const SOActor* actor) {
    const ActorType* type = actor->GetActorType();
    if (!type) return false;
    const std::string name = type->GetFileName();
    return IsExit(actor) || name.find("actors/interactive/") == 0;
}

class QuestLevelsTest : public LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        RegisterGameCommandWordTable();
        ActorAI::RegisterActorAI(new ActorAIWall());
        GetActorRendererRegistry().Register(new ActorRenderer("Model", ACTOR_RENDERER_MODEL));
        // Key values name actor types (an exit's final exit): the program loads them on demand.
        FillActorDataExports(&DRI_DataExports);
        for (const char* folder : {"actors", "stages", "ground-tiles"}) LoadProjectFolder(folder);
        for (const char* file : {"quest_stories.xml", "boss_stories.xml", "enemy-leveling.xml", "prefabkvcache.xml"}) {
            ui_test::UIServices::Files()[file] = ProjectResource(file);
        }
        std::string settings = ProjectResource("game_settings.xml");
        settings = settings.substr(settings.find("<node"), settings.find("</array>") - settings.find("<node"));
        // The enemies have tests of their own; the decorations stay, as they may stand in the way.
        project_settings_ = settings;
        Settings(settings + "<node id=\"PLACE_ENEMIES\" value=\"0\"/>");
        ProjectContent(true);
        test_support::ClearMessages();
        LevelGenerator::Get().OnEngineOneTimeInitializationComplete();
    }

    void TearDown() override {
        stage_.Free();
        LevelGenerator& generator = LevelGenerator::Get();
        generator.prefab_placer.ClearPrefabs();
        generator.ResetLayoutBag();
        ui_test::UIServices::Files().erase(LayoutCache::kCacheFile);
        BiomeDatabase::Clear();
        generator.layout_cache.Load();
        generator.random.Seed(0);
        GroundTileType::DeleteAll();
        DecalType::FreeAll();
        ClearActorDataExports(&DRI_DataExports);
        LevelGenTest::TearDown();
    }

    // What is wrong with the level just generated from the node; empty when nothing.
    std::string CheckLevel(const LevelInstructions& node) {
        std::string problems;
        LevelGenerator& generator = LevelGenerator::Get();
        for (const std::string& popup : test_support::Texts(test_support::MessageKind::kPopup)) {
            if (!IsAboutMissingArt(popup)) problems += "popup \"" + popup + "\"; ";
        }
        for (int32_t feature : generator.current.required_features) {
            if (!IsEnemyFeature(feature)) problems += std::string("missing ") + GetPrefabTypeName(feature) + "; ";
        }
        // The players' start: the first player's marker (on a first level, one at the graves).
        std::vector<vec3_t> starts;
        for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_MARKER); i++) {
            StageObject* marker = stage_.GetStageObject(SO_TYPE_MARKER, i);
            if (strcmp(marker->GetId(), "player_marker_0") != 0) continue;
            const float* p = marker->transform.stage_position;
            starts.push_back(vec3_t{p[0], p[1], 0.0f});
        }
        if (starts.empty()) problems += "no start; ";

        std::vector<SOActor*> targets;
        int exits = 0, bound_exits = 0;
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            SOActor* actor = stage_.GetActorByIndex(i);
            if (!actor || !IsFeatureActor(actor)) continue;
            targets.push_back(actor);
            if (!IsExit(actor)) continue;
            exits++;
            if (actor->key_values.FindKeyValueInteger("next_level_id")) bound_exits++;
        }
        if (exits == 0) problems += "no exit; ";
        if (bound_exits < node.next_levels.Count()) {
            problems += "exits for " + std::to_string(bound_exits) + " of " + std::to_string(node.next_levels.Count()) +
                        " next levels; ";
        }
        if (!starts.empty() && !problems.size()) problems += Unreached(starts[0], targets);
        return problems;
    }

    // The targets the walking roadmap finds no path to from the start.
    std::string Unreached(const vec3_t& start, const std::vector<SOActor*>& targets) {
        RoadmapManager* manager = stage_.roadmaps;
        if (!manager) return "no roadmaps; ";
        manager->Clear();
        manager->CreateDefaultRoadmap(&stage_);
        Roadmap* walk = new RoadmapWalk(&stage_, "walk16", 16.0f, -1.0f);
        if (!manager->RegisterRoadmap(walk)) {
            delete walk;
            return "walk roadmap refused; ";
        }
        for (int i = 0; i < 20000 && !manager->IsRoadmapConnected("walk16"); i++) manager->Update();
        if (!manager->IsRoadmapConnected("walk16")) return "walk roadmap not connected; ";
        std::string problems;
        for (SOActor* target : targets) {
            const float* p = target->transform.stage_position;
            Array<vec3_t> path;
            // A player steps next to an object: the path may end within its reach.
            const float reach = target->collider_bounds.radius_xy + 40.0f;
            bool found = false;
            for (int side = 0; side < 5 && !found; side++) {
                const float dx[] = {0, reach, -reach, 0, 0}, dy[] = {0, 0, 0, reach, -reach};
                const vec3_t at = {p[0] + dx[side], p[1] + dy[side], 0.0f};
                // A route over the roadmap's nodes is a path found; where there is none, the players'
                // path finding, which also goes straight where it can, decides.
                manager->PlanRoute("walk16", start, at, 100000.0f, &path);
                found = path.Count() > 0 ||
                        (manager->FindPath("walk16", start, at, &path, 16.0f, 100000.0f) && path.Count() > 0);
            }
            if (!found) {
                problems += std::string("unreached ") + target->GetActorType()->GetFileName() + " at " +
                            std::to_string(static_cast<int>(p[0])) + "," + std::to_string(static_cast<int>(p[1])) + "; ";
            }
        }
        manager->Clear();
        return problems;
    }

    // The quest's network, each level generated in turn; a line per level that is wrong (when
    // checked), and the levels' descriptions for comparing runs.
    std::string PlayQuest(Biome* biome, int32_t seed, int32_t length, bool boss, const char* forced,
                          std::string* descriptions, int* levels, bool check = true) {
        Quest quest;
        quest.biome = biome;
        quest.seed = seed;
        quest.length = length;
        quest.has_boss = boss;
        quest.difficulty = 1;
        quest.creation_time = 10;
        if (forced) quest.forced_feature = forced;
        GloomkinModuleQuestStructure network(nullptr);
        LevelGenerator::Get().random.Seed(static_cast<uint32_t>(seed));
        network.GenerateNetwork(&quest);
        std::string failures;
        for (LevelInstructions* node : network.nodes) {
            // One way through the quest: no exit of another level is bound to the next ones yet.
            for (LevelInstructions* other : network.nodes) other->exit_bound = 0;
            test_support::ClearMessages();
            std::string wanted;
            for (int32_t feature : node->required_features) wanted += std::string(GetPrefabTypeName(feature)) + " ";
            const auto begin = std::chrono::steady_clock::now();
            LevelGenerator::Get().GenerateAndEnter(&stage_, *node);
            generation_seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            (*levels)++;
            const std::string problems = check ? CheckLevel(*node) : std::string();
            const std::string where = std::string(biome->id.c_str()) + " quest " + std::to_string(seed) + " level " +
                                      std::to_string(node->node_index) + " seed " + std::to_string(node->seed) +
                                      (node->mode == LEVEL_MODE_PROCEDURAL
                                           ? std::string(" procedural")
                                           : std::string(" ") + (node->layout ? node->layout->path.c_str() : "none")) +
                                      " [" + wanted + "]";
            if (!problems.empty()) failures += where + ": " + problems + "\n";
            if (descriptions) {
                *descriptions += where + " built from " + std::to_string(LevelGenerator::Get().built_seed) + " " +
                                 std::to_string(stage_.width) + "x" + std::to_string(stage_.height) + " " +
                                 std::to_string(stage_.GetNumActors()) + " actors, exits at";
                for (int i = 0; i < stage_.GetNumActors(); i++) {
                    const SOActor* actor = stage_.GetActorByIndex(i);
                    if (!actor || !IsExit(actor)) continue;
                    const float* p = actor->transform.stage_position;
                    *descriptions += " " + std::to_string(static_cast<int>(p[0])) + "," + std::to_string(static_cast<int>(p[1]));
                }
                *descriptions += "\n";
            }
        }
        return failures;
    }

    // What a player meets on the stage just generated, in the stage's order: each actor's type,
    // place, angle, animation and think phases and key value names, each decal's place, angle,
    // size and tint.
    std::string StageDescription() {
        std::string text;
        char line[256];
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            const SOActor* actor = stage_.GetActorByIndex(i);
            if (!actor) continue;
            const float* p = actor->transform.stage_position;
            snprintf(line, sizeof(line), "%s %.2f %.2f %.2f %.4f %.6f %u", actor->GetActorType()->GetFileName(),
                     static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                     static_cast<double>(actor->transform.GetStageAngle()), static_cast<double>(actor->random_phase),
                     actor->think_phase);
            text += line;
            for (int k = 0; k < actor->key_values.GetCount(); k++) {
                if (const KeyValue* value = actor->key_values.GetKeyValueAt(k)) text += std::string(" ") + value->GetName();
            }
            text += "\n";
        }
        for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_DECAL); i++) {
            const SODecal* decal = static_cast<const SODecal*>(stage_.GetStageObject(SO_TYPE_DECAL, i));
            const float* p = decal->transform.stage_position;
            snprintf(line, sizeof(line), "decal %.2f %.2f %.4f %.4f %.4f\n", static_cast<double>(p[0]),
                     static_cast<double>(p[1]), static_cast<double>(decal->transform.GetStageAngle()),
                     static_cast<double>(decal->transform.GetStageScale()), static_cast<double>(decal->color[3]));
            text += line;
        }
        return text;
    }

    std::string project_settings_;       // the project's game settings nodes
    double generation_seconds_ = 0.0;  // spent in the generator, the checks left out
};

TEST_F(QuestLevelsTest, EveryLevelOfTheBiomesQuestsHasItsStartExitsAndFeaturesInReach) {
    struct Case {
        const char* biome;
        int32_t first_seed, quests;
        int32_t length;
        bool boss;
        const char* forced;
    };
    const Case cases[] = {
        {"dungeon", 3400, 12, 4, false, nullptr}, {"dungeon", 500, 6, 2, false, "HEALING"},
        {"dungeon", 700, 6, 3, true, nullptr},    {"sewers", 3400, 10, 4, false, nullptr},
        {"sewers", 900, 5, 5, false, nullptr},    {"palace", 3400, 10, 4, false, nullptr},
        {"palace", 1100, 5, 5, true, nullptr},    {"crypts", 3400, 8, 4, false, nullptr},
        {"sewers", 1300, 3, 3, false, "CHALLENGE_LEVEL"}, {"dungeon", 1500, 3, 3, false, "CHEST_OTHER"},
    };
    const auto begin = std::chrono::steady_clock::now();
    int levels = 0;
    std::string failures;
    for (const Case& c : cases) {
        Biome* biome = BiomeDatabase::GetBiome(c.biome);
        ASSERT_NE(biome, nullptr) << c.biome;
        for (int32_t q = 0; q < c.quests; q++) {
            failures += PlayQuest(biome, c.first_seed + q, c.length, c.boss, c.forced, nullptr, &levels);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(levels, 200);
    EXPECT_EQ(failures, "");
    printf("%d levels in %.1f s, %.1f ms per level in the generator\n", levels, seconds,
           1000.0 * generation_seconds_ / levels);
}

TEST_F(QuestLevelsTest, TheSameQuestGivesTheSameLevels) {
    for (const char* id : {"dungeon", "sewers", "palace"}) {
        Biome* biome = BiomeDatabase::GetBiome(id);
        ASSERT_NE(biome, nullptr) << id;
        std::string first, again;
        int levels = 0;
        // Only the descriptions are compared: the levels' checks have a test of their own.
        PlayQuest(biome, 3408, 4, false, nullptr, &first, &levels, false);
        PlayQuest(biome, 3408, 4, false, nullptr, &again, &levels, false);
        EXPECT_EQ(first, again);
        EXPECT_NE(first, "");
    }
}

TEST_F(QuestLevelsTest, TheSameLevelIsBuiltWhileAnotherThreadDrawsFromTheSharedGenerator) {
    // With their enemies: their spots, immunities and phases are drawn too.
    Settings(project_settings_);
    std::atomic<bool> drawing{true};
    std::atomic<int64_t> draws{0};
    std::thread other([&drawing, &draws] {
        while (drawing.load(std::memory_order_relaxed)) {
            (void)rand();
            draws.fetch_add(1, std::memory_order_relaxed);
        }
    });
    std::string problems;
    int levels = 0;
    for (const char* id : {"dungeon", "sewers"}) {
        Biome* biome = BiomeDatabase::GetBiome(id);
        if (!biome) {
            problems += std::string("no biome ") + id + "\n";
            continue;
        }
        Quest quest;
        quest.biome = biome;
        quest.seed = 3408;
        quest.length = 3;
        quest.has_boss = true;
        quest.difficulty = 1;
        quest.creation_time = 10;
        GloomkinModuleQuestStructure network(nullptr);
        LevelGenerator::Get().random.Seed(static_cast<uint32_t>(quest.seed));
        network.GenerateNetwork(&quest);
        for (LevelInstructions* node : network.nodes) {
            std::string built[2];
            for (std::string& description : built) {
                for (LevelInstructions* other_node : network.nodes) other_node->exit_bound = 0;
                // The other thread draws between the two builds and all through them.
                const int64_t before = draws.load();
                while (draws.load() < before + 1000) std::this_thread::yield();
                LevelGenerator::Get().GenerateAndEnter(&stage_, *node);
                description = StageDescription();
            }
            levels++;
            const std::string where = std::string(id) + " level " + std::to_string(node->node_index);
            if (built[0].empty()) problems += where + ": nothing built\n";
            if (built[0] != built[1]) problems += where + ": the two builds differ\n";
        }
    }
    drawing.store(false);
    other.join();
    EXPECT_GE(levels, 6);
    EXPECT_EQ(problems, "");
}

}  // namespace
