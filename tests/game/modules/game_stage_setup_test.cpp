// The game core's stage set-up on a headless stage: the seeds, camera targets, forced player
// count and level-jump markers of a loaded stage, the biome's music, the time-scale curve, the
// roadmaps through the program's slot, and what starting and placed actors get.
#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/core/mersenne_twister.h"
#include "engine/data/data_manager.h"
#include "framework/ai/ai_services.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/damager_thing.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/objects/so_light.h"
#include "game/items/loot_module.h"
#include "game/levelgen/quest.h"
#include "game/modules/combat_random.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/world_state.h"
#include "tests/framework/physics/physics_stage_fixture.h"

namespace game_stage_setup_test {

int64_t g_clock_seconds = 0;
int64_t Clock() { return g_clock_seconds; }

std::vector<std::string> g_sounds;  // the names music was asked for, in order
dr_sound_t* RecordGetSound(const char* name) {
    g_sounds.push_back(name ? name : "(null)");
    return reinterpret_cast<dr_sound_t*>(0x10);
}
int g_music_plays = 0;
void RecordPlayMusic(dr_sound_t*, float, float) { g_music_plays++; }

class GameStageSetupTest : public physics_test::PhysicsStageTest {
protected:
    void SetUp() override {
        PhysicsStageTest::SetUp();
        services_.engine->Set(&dr_api_t::DR_GetTimeSecondsElapsedSinceEpoch, Clock);
        dr_audio_api_t* audio = services_.engine->Patch(&dr_api_t::audio);
        audio->DR_Audio_GetSound = RecordGetSound;
        audio->DR_Audio_PlayMusic = RecordPlayMusic;
        g_sounds.clear();
        g_music_plays = 0;
    }
    void TearDown() override {
        stage_.roadmaps->Clear();
        PhysicsStageTest::TearDown();
    }

    // A biome database whose "playlist" array names the tracks.
    void Playlist(const std::string& name, const std::vector<std::string>& tracks) {
        std::string nodes;
        for (const std::string& track : tracks) nodes += "<node m=\"" + track + "\"/>";
        File(name, "<root><array id=\"playlist\">" + nodes + "</array></root>");
    }

    std::vector<std::string> DebugPrints() { return test_support::Texts(test_support::MessageKind::kDebugPrint); }

    GloomkinGame game_;
};

TEST_F(GameStageSetupTest, TheSameRandSeedsGiveTheSameDrawsOnEveryLoadAndWithoutThemTheClockSeeds) {
    // Each generator starts from the seed plus its own offset.
    const struct {
        bool fixed;
        int64_t clock;
        uint32_t seed;
    } cases[] = {{true, 5, 1234}, {true, 99, 1234}, {false, 777, 777}, {false, 778, 778}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fixed << " " << c.clock);
        if (c.fixed) {
            stage_.key_values.SetKeyValueInteger("rand_seeds", 1234);
        } else {
            stage_.key_values.RemoveKeyValue("rand_seeds");
        }
        g_clock_seconds = c.clock;
        game_.OnStageLoaded(&stage_);
        std::mt19937 game(c.seed), ai(c.seed + 10), players(c.seed + 20);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(game_.random.Next(), game());
            EXPECT_EQ(GetAIRandomGenerator().Next(), ai());
            EXPECT_EQ(game_.players.generator.Next(), players());
        }
    }
}

// With the loot module installed, a loaded stage seeds it from the base seed + 30 (its bags from
// + 31 on) and the loot then seeds the combat generator from "rand_seeds", else the clock; the
// quest's seed and level stand in for "rand_seeds" in a quest, so a replayed level repeats its
// loot. Without the module the combat generator keeps the base seed + 1.
TEST_F(GameStageSetupTest, AnEnteredStageSeedsTheLootFromTheBaseSeedAndTheLootSeedsTheCombatGenerator) {
    const MersenneTwister saved_combat = GetCombatRandomGenerator();
    Quest quest;
    quest.seed = 500;
    quest.current_level = 3;
    const struct {
        const char* name;
        bool fixed;
        bool in_quest;
        bool loot;
        uint32_t base;
        uint32_t combat;
    } cases[] = {
        {"rand_seeds", true, false, true, 1234, 1234},
        {"rand_seeds in a quest", true, true, true, 1234, 1234},
        {"a quest's level", false, true, true, 503, 99},
        {"the clock", false, false, true, 99, 99},
        {"no loot module", true, false, false, 1234, 1235},
    };
    g_clock_seconds = 99;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fixed) {
            stage_.key_values.SetKeyValueInteger("rand_seeds", 1234);
        } else {
            stage_.key_values.RemoveKeyValue("rand_seeds");
        }
        game_.level_flow.current_quest = c.in_quest ? &quest : nullptr;
        GloomkinModuleLoot* loot = c.loot ? new GloomkinModuleLoot : nullptr;
        game_.SetLoot(loot);
        game_.OnStageLoaded(&stage_);
        std::mt19937 combat(c.combat);
        EXPECT_EQ(GetCombatRandomGenerator().Next(), combat());
        if (!loot) continue;
        std::mt19937 module(c.base + 30), num_affixes(c.base + 31), affix_level_shop(c.base + 37);
        EXPECT_EQ(loot->generator.Next(), module());
        EXPECT_EQ(loot->num_affixes.generator.Next(), num_affixes());
        EXPECT_EQ(loot->affix_level_shop.generator.Next(), affix_level_shop());
    }
    game_.SetLoot(nullptr);
    game_.level_flow.current_quest = nullptr;
    stage_.key_values.RemoveKeyValue("rand_seeds");
    GetCombatRandomGenerator() = saved_combat;
}

TEST_F(GameStageSetupTest, ALoadedStageNamesItsCameraTargetsAndPlayerCountAndLosesItsJumpMarkers) {
    ActorType* first = Type("first.xml");
    ActorType* second = Type("second.xml");
    const int camera_tag = TagRegistry::GetTagById("CAMERA_TARGET");
    // The keys from index 0 on count; a gap ends them.
    const struct {
        bool key0, key1;
        std::vector<ActorType*> targets;
    } cases[] = {{true, true, {first, second}}, {false, true, {}}, {true, false, {first}}};
    for (const auto& c : cases) {
        stage_.key_values.RemoveKeyValue("cam_target_0");
        stage_.key_values.RemoveKeyValue("cam_target_1");
        if (c.key0) stage_.key_values.SetKeyValueActorType("cam_target_0", first);
        if (c.key1) stage_.key_values.SetKeyValueActorType("cam_target_1", second);
        game_.OnStageLoaded(&stage_);
        std::vector<ActorType*> targets;
        for (int i = 0; i < game_.camera_targets.Count(); i++) targets.push_back(game_.camera_targets[i]);
        EXPECT_EQ(targets, c.targets) << c.key0 << c.key1;
        // The previous stage's types lose the tag.
        for (ActorType* type : {first, second}) {
            const bool listed = std::find(targets.begin(), targets.end(), type) != targets.end();
            EXPECT_EQ(type->tags.HasTag(camera_tag), listed) << type->GetFileName();
        }
    }

    EXPECT_EQ(game_.players.count, 1);
    stage_.key_values.SetKeyValueInteger("force_num_players", 3);
    std::vector<StageObject*> markers;
    for (const char* id : {"jump_to_level", "start", "jump_to_level"}) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        StageObject* marker = stage_.CreateStageObject(info);
        marker->SetId(id);
        stage_.FinishStageObjectCreation(marker, false);
    }
    game_.OnStageLoaded(&stage_);
    EXPECT_EQ(game_.players.count, 3);
    ASSERT_EQ(stage_.GetStageObjectCount(SO_TYPE_MARKER), 1);
    EXPECT_STREQ(stage_.GetStageObject(SO_TYPE_MARKER, 0)->GetId(), "start");
    EXPECT_EQ(DamagerThingManager::GetCount(), 0);
}

TEST_F(GameStageSetupTest, TheBiomePlaysATrackOfItsPlaylistAndNeverTheSameTwiceInARow) {
    // No biome, or a biome without playlist: nothing. An empty playlist is reported.
    game_.PlayBiomeMusic();
    game_.current_biome_file = "biomes/quiet.xml";
    File("biomes/quiet.xml", "<root><array id=\"other\"></array></root>");
    game_.PlayBiomeMusic();
    Playlist("biomes/empty.xml", {});
    game_.current_biome_file = "biomes/empty.xml";
    game_.PlayBiomeMusic();
    EXPECT_TRUE(g_sounds.empty());
    EXPECT_EQ(g_music_plays, 0);
    EXPECT_EQ(LogCount("no playlist entries found for biome biomes/empty.xml"), 1);

    const struct {
        std::vector<std::string> tracks;
        std::vector<std::string> allowed;
    } cases[] = {
        {{"music/one.ogg"}, {"music/one.ogg"}},
        {{"music/a.ogg", "music/b.ogg"}, {"music/a.ogg", "music/b.ogg"}},
        // Every entry names the track that plays: the draws end and it plays again.
        {{"music/same.ogg", "music/same.ogg", "music/same.ogg"}, {"music/same.ogg"}},
    };
    for (const auto& c : cases) {
        Playlist("biomes/forest.xml", c.tracks);
        game_.current_biome_file = "biomes/forest.xml";
        g_sounds.clear();
        g_music_plays = 0;
        test_support::ClearMessages();
        for (uint32_t seed = 0; seed < 20; seed++) {
            game_.random.Seed(seed);
            game_.PlayBiomeMusic();
        }
        ASSERT_EQ(g_sounds.size(), 20u);
        EXPECT_EQ(g_music_plays, 20);
        for (size_t i = 0; i < g_sounds.size(); i++) {
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), g_sounds[i]), c.allowed.end()) << g_sounds[i];
            if (i > 0 && c.allowed.size() > 1) {
                EXPECT_NE(g_sounds[i], g_sounds[i - 1]) << i;
            }
        }
        EXPECT_EQ(game_.music_track.c_str(), g_sounds.back());
        EXPECT_EQ(DebugPrints().back(), "mus " + g_sounds.back());
    }
}

TEST_F(GameStageSetupTest, AStageLoadedOnTheLoadingThreadStartsItsMusicInTheNextFrame) {
    Playlist("biomes/quiet.xml", {"music/calm.ogg"});
    game_.current_biome_file = "biomes/quiet.xml";
    std::thread loader([&] { game_.OnStageLoaded(&stage_); });
    loader.join();
    EXPECT_EQ(g_music_plays, 0);  // the audio manager is the main thread's
    float dt = 0.02f;
    game_.Update(&dt);
    EXPECT_EQ(g_music_plays, 1);
    EXPECT_EQ(g_sounds, std::vector<std::string>({"music/calm.ogg"}));
    game_.Update(&dt);
    EXPECT_EQ(g_music_plays, 1);
}

TEST_F(GameStageSetupTest, TheTimeScaleFollowsTheStagesCurveAndNeverStopsBeforeItsFirstPoint) {
    const struct {
        const char* graph;  // null: no "tdelta_graph"
        float end_time;
        uint32_t ms;
        float scale;
    } cases[] = {
        {nullptr, 10, 5000, 1.0f},
        {"0,1,0.5,0,1,1", 10, 0, 1.0f},
        {"0,1,0.5,0,1,1", 10, 2500, 0.5f},
        {"0,1,0.5,0,1,1", 10, 5000, 0.0f},
        {"0,1,0.5,0,1,1", 10, 7500, 0.5f},
        {"0,1,0.5,0,1,1", 10, 10000, 1.0f},
        {"0,1,0.5,0,1,1", 10, 60000, 1.0f},
        // The last pair's missing value reads as 0.
        {"0, 1, 0.5", 1, 250, 0.5f},
        {"0, 1, 0.5", 1, 750, 0.0f},
        // Before the first point the first value holds, as at the start.
        {"0.5,0.25,1,1", 10, 2000, 0.25f},
        {"0.5,0.25,1,1", 10, 0, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.graph ? c.graph : "(none)") << " at " << c.ms);
        stage_.key_values.RemoveKeyValue("tdelta_graph");
        if (c.graph) stage_.key_values.SetKeyValueString("tdelta_graph", c.graph);
        stage_.key_values.SetKeyValueFloat("tdelta_graph_endtime", c.end_time);
        game_.ReadTimeScaleGraph(&stage_);
        stage_.stage_time = c.ms;
        EXPECT_NEAR(game_.GetTimeScale(&stage_), c.scale, 1e-6f);
    }
}

Stage* g_roadmap_stage = nullptr;
void RecordCreateRoadmaps(Stage* stage) { g_roadmap_stage = stage; }

TEST_F(GameStageSetupTest, TheRoadmapsComeThroughTheProgramsSlotAndUnitsAreAskedForTheirBehaviourKinds) {
    g_roadmap_stage = nullptr;
    game_.CreateRoadmaps(&stage_);  // an empty slot does nothing
    game_.services.create_roadmaps = RecordCreateRoadmaps;
    game_.CreateRoadmaps(&stage_);
    EXPECT_EQ(g_roadmap_stage, &stage_);

    SOActor* actor = At(SphereType("dasher.xml", 10), physics_test::kMover, 90, 90);
    const struct {
        int32_t kind;
        bool registered;
        bool found;
    } cases[] = {{ACTOR_KIND_UNIT, true, true}, {ACTOR_KIND_UNIT, false, false}, {ACTOR_KIND_PLAYER, true, false}};
    for (const auto& c : cases) {
        UnitAIState state;
        state.actor_kind = c.kind;
        if (c.registered) state.AddBattleCapability(26);
        actor->ai_state = &state;
        EXPECT_EQ(game_.StageHasUnitWithBehaviourKind(&stage_, 26), c.found) << c.kind << " " << c.registered;
        EXPECT_FALSE(game_.StageHasUnitWithBehaviourKind(&stage_, 27));
        actor->ai_state = nullptr;
    }
}

TEST_F(GameStageSetupTest, AStartingActorGetsItsLightAndItsNewGamePlusHitPoints) {
    ActorType* lit = Type("lit.xml");
    lit->custom_key_values.SetKeyValueFloat3("light_pos", 0, 10, -50);
    lit->custom_key_values.SetKeyValueFloat3("light_color", 1, 0.5f, 0);
    lit->custom_key_values.SetKeyValueFloat("light_radius", 200);
    SOActor* actor = At(lit, physics_test::kMover, 100, 100);
    game_.OnActorGameStart(actor);
    SOLight* light = static_cast<SOLight*>(
        static_cast<StageObject*>(actor->key_values.GetKeyValueStageObject("light", nullptr)));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, SO_TYPE_LIGHT);
    EXPECT_EQ(light->light_type, LIGHT_TYPE_POINT);
    EXPECT_EQ(light->GetParent(), actor);
    EXPECT_FLOAT_EQ(light->transform.stage_position[0], 100);
    EXPECT_FLOAT_EQ(light->transform.stage_position[1], 110);
    EXPECT_FLOAT_EQ(light->radius, 200);
    EXPECT_FLOAT_EQ(light->intensity, 1);
    EXPECT_FLOAT_EQ(light->color[1], 0.5f);
    // Without "light_pos": no light.
    SOActor* plain = At(Type("plain.xml"), physics_test::kMover, 200, 100);
    game_.OnActorGameStart(plain);
    EXPECT_EQ(plain->key_values.FindKeyValue("light"), nullptr);

    const struct {
        int32_t level;
        bool key;
        float factor;
    } cases[] = {{2, true, 2.0f}, {0, true, 1.0f}, {2, false, 1.0f}, {1, true, 1.5f}};
    // The new-game level is the world state's.
    GloomkinModuleWorldState* world = new GloomkinModuleWorldState;
    game_.SetWorldState(world);
    for (const auto& c : cases) {
        ActorType* type = Type(c.key ? "tough.xml" : "plain.xml");
        if (c.key) type->custom_key_values.SetKeyValueFloat("hp_mul_by_ng", 0.5f);
        SOActor* unit = At(type, physics_test::kMover, 300, 100);
        unit->attributes.hit_points = 40;
        unit->attributes.max_hit_points = 50;
        world->SetNewGameLevel(c.level);
        game_.OnActorGameStart(unit);
        EXPECT_FLOAT_EQ(unit->attributes.hit_points, 40 * c.factor) << c.level << " " << c.key;
        EXPECT_FLOAT_EQ(unit->attributes.max_hit_points, 50 * c.factor) << c.level << " " << c.key;
        stage_.DeleteStageObject(unit);
    }
}

TEST_F(GameStageSetupTest, InDeveloperModeACameraTargetActorIsHandedToTheCamera) {
    ActorType* type = Type("watched.xml");
    type->tags.AddTag("CAMERA_TARGET");
    const struct {
        bool developer;
        bool handed;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        actor_test::DeveloperMode() = c.developer;
        game_.camera.camera.camera_target.Set(nullptr);
        SOActor* actor = At(type, physics_test::kMover, 100, 100);
        game_.OnActorGameStart(actor);
        EXPECT_EQ(game_.camera.camera.camera_target.Get() == actor, c.handed) << c.developer;
        game_.camera.camera.camera_target.Set(nullptr);
        stage_.DeleteStageObject(actor);
    }
    actor_test::DeveloperMode() = false;
}

TEST_F(GameStageSetupTest, AStartingActorPlacesItsRoadmapHintsTurnedWithIt) {
    stage_.roadmaps->CreateDefaultRoadmap(&stage_);
    ASSERT_TRUE(stage_.roadmaps->RegisterRoadmap(new RoadmapFly(&stage_, "fly", 16, -25)));
    ASSERT_TRUE(stage_.roadmaps->RegisterRoadmap(new RoadmapFly(&stage_, "fly32", 32, -41)));
    ActorType* type = Type("post.xml");
    type->custom_key_values.SetKeyValueFloat2("roadmap_hint_1_fly", 20, 0);
    type->custom_key_values.SetKeyValueFloat2("roadmap_hint_2_missing", 50, 0);  // no such roadmap
    type->custom_key_values.SetKeyValueFloat2("roadmap_hint_2_fly32", 0, 30);
    type->custom_key_values.SetKeyValueFloat2("roadmap_hint_4_fly", 40, 0);  // after a gap: not read
    type->custom_key_values.SetKeyValueBoolean("roadmap_hints_box_fly32", true);
    SOActor* actor = At(type, physics_test::kMover, 300, 300, -5);
    stage_.SetStageObjectAngle(actor, static_cast<float>(M_PI / 2));
    game_.OnActorGameStart(actor);

    auto hints = [&](const char* roadmap) {
        std::vector<std::vector<float>> points;
        for (const auto& chunk : stage_.roadmaps->hint_records[roadmap]) {
            for (const RoadmapNodeData& record : chunk) {
                EXPECT_EQ(record.hint, 1);
                Tags only_zero;
                only_zero.SetOnlyTag(0);
                EXPECT_TRUE(record.tags.Equals(only_zero));
                points.push_back({std::round(record.position[0]), std::round(record.position[1]), record.position[2]});
            }
        }
        std::sort(points.begin(), points.end());
        return points;
    };
    // Turned a quarter: +x points along +y. The box keeps the roadmap's margin (its radius,
    // 32) around the actor, whose type has no model.
    EXPECT_EQ(hints("fly"), (std::vector<std::vector<float>>{{300, 320, -5}}));
    EXPECT_EQ(hints("fly32"), (std::vector<std::vector<float>>{{268, 268, -5},
                                                               {268, 300, -5},
                                                               {268, 332, -5},
                                                               {270, 300, -5},
                                                               {300, 268, -5},
                                                               {300, 332, -5},
                                                               {332, 268, -5},
                                                               {332, 300, -5},
                                                               {332, 332, -5}}));
}

TEST_F(GameStageSetupTest, APlacedActorWithSetAnimEndShowsThatAnimationAtItsEnd) {
    ActorType* type = Type("door.xml");
    ActorAnimation* open = new ActorAnimation();
    open->id = "open";
    open->forced_length = 2.0f;
    open->wrap_mode = ACTOR_ANIMATION_PLAY_ONCE;
    open->Initialise(nullptr);
    type->animations.Add(open);
    SOActor* plain = At(type, physics_test::kMover, 100, 100);
    SOActor* opened = At(type, physics_test::kMover, 200, 100);
    opened->key_values.SetKeyValueString("set_anim_end", "open");
    game_.OnActorSpawned(plain);
    game_.OnActorSpawned(opened);
    EXPECT_EQ(plain->FindPlayingAnimation("open"), nullptr);
    ActorAnimationTrack* track = opened->FindPlayingAnimation("open");
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->GetPlaybackPosition(), track->GetLength());
}

}  // namespace game_stage_setup_test
