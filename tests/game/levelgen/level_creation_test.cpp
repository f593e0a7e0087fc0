// The level creation pipeline: the stage of a procedural level, exits bound to the next
// levels, boss levels, culling groups, the generation markers, the players' start markers, the
// treasure step, the open cells, the biome's after-generation script and the red gate left
// open when its key found no place.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_interaction.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/services/command_words.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_marker.h"
#include "game/levelgen/layout_info.h"
#include "game/levelgen/level_generation_hooks.h"
#include "tests/game/levelgen/levelgen_fixture.h"
#include "tests/support/recorded_messages.h"

namespace {

using levelgen_test::LevelGenTest;

bool AnyTextContains(const std::string& part) {
    for (const std::string& text : test_support::Texts()) {
        if (text.find(part) != std::string::npos) return true;
    }
    return false;
}

// What the loot module's random treasure was asked for.
struct TreasureRequest {
    std::vector<std::string> blocked;
    float x = 0.0f, y = 0.0f;
};

std::vector<TreasureRequest>& TreasureRequests() {
    static std::vector<TreasureRequest> requests;
    return requests;
}

SOActor* RecordTreasure(Stage*, const Array<ActorType*>& blocked, const vec3_t& position, float) {
    TreasureRequest request;
    for (ActorType* type : blocked) request.blocked.push_back(type ? type->GetFileName() : "null");
    request.x = position.x;
    request.y = position.y;
    TreasureRequests().push_back(request);
    return nullptr;
}

bool& HasArmorCapability() {
    static bool has = false;
    return has;
}

bool AnswerCapability(int32_t capability) { return capability == 8 && HasArmorCapability(); }

int32_t& CharacterSeed() {
    static int32_t seed = -1;
    return seed;
}

int32_t AnswerCharacterSeed() { return CharacterSeed(); }

bool& ReturningToHub() {
    static bool returning = false;
    return returning;
}

bool AnswerReturningToHub() { return ReturningToHub(); }

class LevelCreationTest : public LevelGenTest {
protected:
    void SetUp() override {
        LevelGenTest::SetUp();
        // The game's words (exit_marker_reached among them) follow the framework's.
        RegisterGameCommandWordTable();
        test_support::ClearMessages();
        TreasureRequests().clear();
        HasArmorCapability() = false;
        CharacterSeed() = -1;
        ReturningToHub() = false;
        LevelGenerationHooks& hooks = GetLevelGenerationHooks();
        hooks.create_random_treasure = RecordTreasure;
        hooks.any_player_has_capability = AnswerCapability;
        hooks.character_seed = AnswerCharacterSeed;
        hooks.is_returning_to_hub = AnswerReturningToHub;
        CobaltfernFramework::Instance().setting_handles[SETTING_show_fps] = &show_fps_;
        show_fps_.value = false;
        // Detailing and enemies have tests of their own.
        Settings("<node id=\"LEVELGEN_STAGES_DIR\" value=\"stages/biomes\"/><node id=\"PLACE_DETAILS\" value=\"0\"/>"
                 "<node id=\"PLACE_ENEMIES\" value=\"0\"/>");
    }

    void TearDown() override {
        GetLevelGenerationHooks() = LevelGenerationHooks();
        CobaltfernFramework::Instance().setting_handles[SETTING_show_fps] = nullptr;
        Profile::SetCurrent(nullptr);
        LevelGenerator::Get().random.Seed(0);
        LevelGenTest::TearDown();
    }

    StageObject* Marker(const std::string& id, float x = 30.0f, float y = 30.0f, int crypt = -1) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = x;
        info.position[1] = y;
        StageObject* marker = stage_.CreateStageObject(info);
        if (!marker) return nullptr;
        marker->SetId(id.c_str());
        if (crypt >= 0) marker->key_values.SetKeyValueBoolean("crypt", crypt == 1);
        stage_.FinishStageObjectCreation(marker, false);
        return marker;
    }

    // A type whose one interaction sends exit_marker_reached to its activator.
    ActorType* ExitInteractionType(const std::string& name) {
        File(name, TypeFile("", "", "<array id=\"INTERACTIONS\"><node interaction_0_id=\"leave\" "
                                    "interaction_0_command_to_send_to_activator_actor=\"exit_marker_reached\"/></array>"));
        return ActorType::LoadActorType(name.c_str());
    }

    ActorType* TaggedType(const std::string& name, const char* tags) {
        std::string text = TypeFile();
        const std::string version = "<node id=\"version\" value=\"1\"/>";
        text.replace(text.find(version), version.size(), version + "<node id=\"tags\" value=\"" + tags + "\"/>");
        File(name, text);
        return ActorType::LoadActorType(name.c_str());
    }

    std::vector<std::string> ActorTypesAt(float x, float y) {
        std::vector<std::string> names;
        for (int i = 0; i < stage_.GetNumActors(); i++) {
            SOActor* actor = stage_.GetActorByIndex(i);
            if (actor->transform.stage_position[0] == x && actor->transform.stage_position[1] == y) {
                names.push_back(actor->GetActorType()->GetFileName());
            }
        }
        return names;
    }

    std::vector<std::string> MarkerIds() {
        std::vector<std::string> ids;
        for (int i = 0; i < stage_.GetStageObjectCount(SO_TYPE_MARKER); i++) {
            ids.push_back(stage_.GetStageObject(SO_TYPE_MARKER, i)->GetId());
        }
        return ids;
    }

    KeyValueBoolean show_fps_{"show_fps"};
};

TEST_F(LevelCreationTest, AProceduralLevelGetsItsBaseOrTheStandardStage) {
    ProjectBiome("dungeon");
    BiomeDatabase::Load();
    Biome* biome = BiomeDatabase::GetBiome("dungeon");
    ASSERT_NE(biome, nullptr);
    File("stages/bases/sized.xml",
         "<root><array id=\"INFO\"><node id=\"cells_width\" value=\"40\"/><node id=\"cells_height\" value=\"30\"/>"
         "<node id=\"key_values\" key.INTEGER.margin_for_generator=\"2\"/></array></root>");
    File("stages/bases/no-info.xml", "<root><array id=\"OBJECTS\"></array></root>");
    struct Case {
        const char* base;
        int width, height;  // the stage afterwards; 0: fitted to the plan
        int margin;
        bool fallback_logged;
    };
    const Case cases[] = {
        {"", 0, 0, 0, false},
        {"stages/bases/sized.xml", 40, 30, 2, false},
        {"stages/bases/no-info.xml", 60, 60, 0, true},
    };
    for (const Case& c : cases) {
        test_support::ClearMessages();
        biome->procedural_base = c.base;
        LevelInstructions instructions;
        instructions.mode = LEVEL_MODE_PROCEDURAL;
        instructions.biome = biome;
        instructions.seed = 5;
        instructions.required_features.Add(TIP_TYPE_BLOOD_STONES);
        LevelGenerator& generator = LevelGenerator::Get();
        generator.GenerateAndEnter(&stage_, instructions);
        if (c.width) {
            EXPECT_EQ(stage_.width, c.width) << c.base;
            EXPECT_EQ(stage_.height, c.height) << c.base;
        } else {
            // The plan was laid out on 60 x 60 cells (far beyond the fixture's 16 x 10 stage)
            // before the stage was fitted to it.
            const MacroGenerator& macro = generator.macro;
            EXPECT_LE(macro.bounds_max_x - 300.0f, 3600.0f);
            EXPECT_LE(macro.bounds_max_y - 300.0f, 3600.0f);
            EXPECT_GE(macro.bounds_min_x + 300.0f, 0.0f);
            EXPECT_GE(macro.bounds_min_y + 300.0f, 0.0f);
            EXPECT_TRUE(macro.bounds_max_x - 300.0f > 16 * 60 || macro.bounds_max_y - 300.0f > 10 * 60);
        }
        EXPECT_EQ(generator.current.generator_margin, c.margin) << c.base;
        EXPECT_EQ(AnyTextContains(std::string("procedural base ") + c.base + " has no INFO array"), c.fallback_logged)
            << c.base;
        EXPECT_TRUE(AnyTextContains(std::string("feature missing: BLOOD_STONES , base layout: ") + c.base + ", seed: 5"))
            << c.base;
        EXPECT_STREQ(stage_.key_values.GetKeyValueString("ground_material_tags", ""), "GROUND_TEXTURE_DETAILED");
    }
    biome->procedural_base = "";
}

TEST_F(LevelCreationTest, ALayoutLevelIsTheLayoutPastedWithADrawnFlip) {
    File("stages/layouts/small.xml",
         "<root><array id=\"INFO\"><node id=\"cells_width\" value=\"6\"/><node id=\"cells_height\" value=\"4\"/>"
         "<node id=\"key_values\" key.BOOLEAN.layout_flag=\"1\"/></array>"
         "<array id=\"MARKER\"><node id=\"camera_spot\" puid=\"1\" x=\"30.000\" y=\"30.000\"/></array></root>");
    LayoutInfo layout;
    layout.path = "stages/layouts/small.xml";
    layout.width = 6.7f;  // whole cells are used
    layout.height = 4.0f;
    layout.layout_class = LEVEL_LAYOUT_CHALLENGE;
    layout.ambient_r = 0.25f;
    layout.ambient_g = 0.5f;
    layout.ambient_b = 0.75f;
    std::set<int> marker_columns;
    for (int32_t seed = 1; seed <= 12; seed++) {
        test_support::ClearMessages();
        LevelInstructions instructions;
        instructions.seed = seed;
        instructions.layout = &layout;
        instructions.required_features.Add(TIP_TYPE_CHALLENGE_LEVEL);
        instructions.required_features.Add(TIP_TYPE_BLOOD_STONES);
        LevelGenerator& generator = LevelGenerator::Get();
        generator.GenerateAndEnter(&stage_, instructions);

        EXPECT_EQ(stage_.width, 6);
        EXPECT_EQ(stage_.height, 4);
        EXPECT_TRUE(stage_.key_values.GetKeyValueBoolean("layout_flag", false));
        EXPECT_FLOAT_EQ(stage_.ambient_light[0], 0.25f);
        EXPECT_FLOAT_EQ(stage_.ambient_light[2], 0.75f);
        ASSERT_EQ(generator.current.placed_features.Count(), 1);
        EXPECT_EQ(generator.current.placed_features[0], TIP_TYPE_CHALLENGE_LEVEL);
        EXPECT_STREQ(generator.current.base_layout_name.c_str(), "stages/layouts/small.xml");
        EXPECT_TRUE(AnyTextContains("feature missing: BLOOD_STONES , base layout: stages/layouts/small.xml, seed: " +
                                    std::to_string(seed)));
        ASSERT_EQ(MarkerIds(), std::vector<std::string>{"camera_spot"});
        marker_columns.insert(static_cast<int>(stage_.GetStageObject(SO_TYPE_MARKER, 0)->transform.stage_position[0]) / 60);
    }
    EXPECT_EQ(marker_columns.size(), 2u) << "the layout is entered turned by 0 or by pi";

    // A hand-made level is the stage as loaded; its file is named as the base.
    stage_.Initialize(16, 10, false, 2);
    LevelInstructions handmade;
    handmade.mode = LEVEL_MODE_HANDMADE;
    handmade.stage_path = "stages/hand/made.xml";
    LevelGenerator::Get().GenerateAndEnter(&stage_, handmade);
    EXPECT_EQ(stage_.width, 16);
    EXPECT_STREQ(LevelGenerator::Get().current.base_layout_name.c_str(), "stages/hand/made.xml");
}

TEST_F(LevelCreationTest, ExitsAreBoundToTheNextLevelsInOrder) {
    ActorType* exit_type = TaggedType("actors/test/exit.xml", "EXIT");
    ActorType* last_exit = Type("actors/test/last-exit.xml");
    struct Case {
        int next_node;             // node index of the one next level
        bool replacement;          // the exit type names replace_actor_last_level
        int first_next_level_id;   // -2: the first exit is deleted too
    };
    const Case cases[] = {{4, false, 4}, {4, true, 4}, {-1, true, -2}};
    for (const Case& c : cases) {
        stage_.Initialize(16, 10, false, 2);
        exit_type->custom_key_values.RemoveKeyValue("replace_actor_last_level");
        if (c.replacement) exit_type->custom_key_values.SetKeyValueActorType("replace_actor_last_level", last_exit);
        LevelInstructions next;
        next.node_index = c.next_node;
        LevelGenerator& generator = LevelGenerator::Get();
        generator.ResetInstructions();
        generator.current.next_levels.Add(&next);
        SOActor* first = Spawn(exit_type, ACTOR_FLAG_ALIVE, 100, 100);
        Spawn(exit_type, ACTOR_FLAG_ALIVE, 200, 100);
        const uint32_t first_puid = first->puid;
        generator.PopulateStage(&stage_);

        EXPECT_EQ(next.exit_bound, 1) << c.next_node;
        const std::vector<std::string> replaced = c.replacement ? std::vector<std::string>{"actors/test/last-exit.xml"}
                                                                : std::vector<std::string>{};
        EXPECT_EQ(ActorTypesAt(200, 100), replaced) << "the second exit finds no next level";
        if (c.first_next_level_id == -2) {
            EXPECT_EQ(ActorTypesAt(100, 100), replaced);
        } else {
            StageObject* kept = stage_.GetStageObjectByPUID(first_puid);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->key_values.GetKeyValueInteger("next_level_id", -9), c.first_next_level_id);
        }
    }
    exit_type->custom_key_values.RemoveKeyValue("replace_actor_last_level");
}

TEST_F(LevelCreationTest, BossLevelsCloseTheExitsAndPlaceTheLastLevelActors) {
    OwnBiome("dungeon", "key.FLOAT.fog_range_start_boss=\"300\"");
    BiomeDatabase::Load();
    ActorType* door = ExitInteractionType("actors/test/door.xml");
    ActorType* gate = Type("actors/test/gate.xml");
    ActorType* pillar = Type("actors/test/pillar.xml");
    ActorType* blocker = Type("actors/test/blocker.xml");
    ActorType* rubble = Type("actors/test/rubble.xml");
    gate->custom_key_values.SetKeyValueActorType("blocker_actor_last_level", blocker);
    gate->custom_key_values.SetKeyValueActorType("replace_actor_last_level", rubble);
    pillar->custom_key_values.SetKeyValueActorType("blocker_actor_last_level", blocker);
    struct Case {
        int32_t feature;
        bool boss;
        float fog_start;
    };
    const Case cases[] = {{TIP_TYPE_BOSS, true, 300.0f}, {TIP_TYPE_REVENGE_TARGET, true, 800.0f},
                          {TIP_TYPE_HEALING, false, 800.0f}};
    for (const Case& c : cases) {
        stage_.Initialize(16, 10, false, 2);
        LevelGenerator& generator = LevelGenerator::Get();
        generator.ResetInstructions();
        generator.current.biome = BiomeDatabase::GetBiome("dungeon");
        generator.current.required_features.Add(c.feature);
        SOActor* exit = Spawn(door, ACTOR_FLAG_ALIVE, 100, 100);
        Spawn(gate, ACTOR_FLAG_ALIVE, 200, 100);
        Spawn(pillar, ACTOR_FLAG_ALIVE, 300, 100);
        generator.PopulateStage(&stage_);

        ASSERT_EQ(exit->interactions.Count(), 1);
        EXPECT_EQ(exit->interactions[0]->enabled, !c.boss) << c.feature;
        const std::vector<std::string> gate_after =
            c.boss ? std::vector<std::string>{"actors/test/blocker.xml", "actors/test/rubble.xml"}
                   : std::vector<std::string>{"actors/test/gate.xml"};
        std::vector<std::string> at_gate = ActorTypesAt(200, 100);
        std::sort(at_gate.begin(), at_gate.end());
        EXPECT_EQ(at_gate, gate_after) << c.feature;
        std::vector<std::string> at_pillar = ActorTypesAt(300, 100);
        std::sort(at_pillar.begin(), at_pillar.end());
        const std::vector<std::string> pillar_after =
            c.boss ? std::vector<std::string>{"actors/test/blocker.xml", "actors/test/pillar.xml"}
                   : std::vector<std::string>{"actors/test/pillar.xml"};
        EXPECT_EQ(at_pillar, pillar_after) << c.feature;
        EXPECT_TRUE(stage_.fog.enabled);
        EXPECT_FLOAT_EQ(stage_.fog.range_start, c.fog_start) << c.feature;
    }
}

TEST_F(LevelCreationTest, FirstLevelsPlaceTheFirstLevelActors) {
    DMDatabase database;
    Profile profile(&database);
    profile.SetValue("tutorial", "done", "ack", "1");
    Profile::SetCurrent(&profile);
    ActorType* gate = Type("actors/test/gate.xml");
    ActorType* blocker = Type("actors/test/blocker.xml");
    ActorType* rubble = Type("actors/test/rubble.xml");
    gate->custom_key_values.SetKeyValueActorType("blocker_actor_first_level", blocker);
    gate->custom_key_values.SetKeyValueActorType("replace_actor_first_level", rubble);
    struct Case {
        int32_t depth;
        std::vector<std::string> at_gate;
    };
    const Case cases[] = {{0, {"actors/test/blocker.xml", "actors/test/rubble.xml"}}, {2, {"actors/test/gate.xml"}}};
    for (const Case& c : cases) {
        stage_.Initialize(16, 10, false, 2);
        LevelGenerator& generator = LevelGenerator::Get();
        generator.ResetInstructions();
        generator.current.depth = c.depth;
        Spawn(gate, ACTOR_FLAG_ALIVE, 200, 100);
        generator.PopulateStage(&stage_);
        std::vector<std::string> at_gate = ActorTypesAt(200, 100);
        std::sort(at_gate.begin(), at_gate.end());
        EXPECT_EQ(at_gate, c.at_gate) << c.depth;
    }
}

TEST_F(LevelCreationTest, EachCullingGroupKeepsOneMember) {
    ActorType* type = Type("actors/test/crate.xml");
    std::set<int> survivors;
    for (uint32_t seed = 1; seed <= 16; seed++) {
        stage_.Initialize(16, 10, false, 2);
        const int groups[] = {2, 2, 2, 5, 5, -1};
        for (int i = 0; i < 6; i++) {
            SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, 60.0f + 60.0f * i, 100);
            if (groups[i] != -1) actor->key_values.SetKeyValueInteger("culling_group", groups[i]);
        }
        LevelGenerator& generator = LevelGenerator::Get();
        generator.ResetInstructions();
        generator.random.Seed(seed);
        generator.PopulateStage(&stage_);
        int group_two = 0;
        for (int i = 0; i < 6; i++) {
            const bool present = !ActorTypesAt(60.0f + 60.0f * i, 100).empty();
            if (i < 3) {
                group_two += present ? 1 : 0;
                if (present) survivors.insert(i);
            } else {
                EXPECT_TRUE(present) << "group " << groups[i] << " is not a culling group";
            }
        }
        EXPECT_EQ(group_two, 1) << seed;
    }
    EXPECT_EQ(survivors.size(), 3u) << "every member survives for some seed";
}

TEST_F(LevelCreationTest, GenerationMarkersStayOnlyWhileTheFrameRateIsShown) {
    for (bool show : {true, false}) {
        stage_.Initialize(16, 10, false, 2);
        show_fps_.value = show;
        LevelGenerator::Get().ResetInstructions();
        for (const char* id : {"enemy_location", "detailing", "treasure", "enemy_location", "camera_spot"}) Marker(id);
        LevelGenerator::Get().PopulateStage(&stage_);
        const std::vector<std::string> expected =
            show ? std::vector<std::string>{"enemy_location", "detailing", "treasure", "enemy_location", "camera_spot"}
                 : std::vector<std::string>{"camera_spot"};
        EXPECT_EQ(MarkerIds(), expected) << show;
    }
}

TEST_F(LevelCreationTest, StartMarkersMatchingIdAndCryptAreDrawnEvenly) {
    StageObject* first = Marker("player_marker_0", 30, 30, 1);
    Marker("player_marker_0", 90, 30, 0);
    Marker("player_marker_1", 150, 30, 1);
    StageObject* second = Marker("player_marker_0", 210, 30, 1);
    LevelGenerator& generator = LevelGenerator::Get();
    int chosen[2] = {0, 0};
    for (uint32_t seed = 1; seed <= 64; seed++) {
        generator.random.Seed(seed);
        SOMarker* marker = generator.GetPlayerStartMarker(&stage_, 0);
        ASSERT_TRUE(marker == first || marker == second) << seed;
        chosen[marker == first ? 0 : 1]++;
    }
    EXPECT_GT(chosen[0], 16);
    EXPECT_GT(chosen[1], 16);
}

TEST_F(LevelCreationTest, StartMarkerFallbacks) {
    struct Case {
        std::vector<std::pair<std::string, int>> markers;  // id, crypt (-1: no key)
        bool hub;
        int32_t character_seed;
        bool returning;
        int expected;  // index of the chosen marker, -1 for none
    };
    // Off the hub the crypt value wanted is true (no profile: the tutorial is not done).
    const Case cases[] = {
        {{{"start", -1}, {"player_marker_1", 0}, {"player_marker_0", 0}, {"player_marker_2", 1}}, false, -1, false, 3},
        {{{"start", -1}, {"player_marker_0", 0}, {"player_marker_1", 0}}, false, -1, false, 1},
        {{{"start", -1}, {"player_marker_1", 0}, {"other", -1}}, false, -1, false, 1},
        {{{"start", -1}, {"other", -1}}, false, -1, false, 0},
        {{}, false, -1, false, -1},
        // On the hub: a chosen character wants the markers without graves.
        {{{"player_marker_0", 1}, {"player_marker_0", 0}}, true, 7, false, 1},
        {{{"player_marker_0", 1}, {"player_marker_0", 0}}, true, -1, false, 0},
        {{{"player_marker_0", 0}, {"tuto_start", -1}}, true, 7, true, 1},
        {{{"player_marker_0", 0}, {"tuto_start", -1}}, false, 7, true, 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        const Case& c = cases[i];
        stage_.Initialize(16, 10, false, 2);
        if (c.hub) stage_.key_values.SetKeyValueBoolean("is_hub", true);
        CharacterSeed() = c.character_seed;
        ReturningToHub() = c.returning;
        std::vector<StageObject*> markers;
        for (const auto& m : c.markers) markers.push_back(Marker(m.first, 30, 30, m.second));
        SOMarker* chosen = LevelGenerator::Get().GetPlayerStartMarker(&stage_, 0);
        EXPECT_EQ(chosen, c.expected < 0 ? nullptr : markers[c.expected]) << "case " << i;
    }
}

TEST_F(LevelCreationTest, CryptStartFollowsTheTutorialTheDepthAndTheStage) {
    DMDatabase database;
    Profile profile(&database);
    struct Case {
        bool acknowledged;
        int32_t depth;
        bool forced;
        bool crypt;
    };
    const Case cases[] = {{false, 3, false, true}, {true, 0, false, true}, {true, 3, false, false},
                          {true, 3, true, true}};
    for (const Case& c : cases) {
        Profile::SetCurrent(&profile);
        profile.SetValue("tutorial", "done", "ack", c.acknowledged ? "1" : "0");
        stage_.key_values.SetKeyValueBoolean("force_crypt_start", c.forced);
        LevelGenerator::Get().current.depth = c.depth;
        EXPECT_EQ(LevelGenerator::Get().IsCryptStart(&stage_), c.crypt) << c.acknowledged << c.depth << c.forced;
    }
}

TEST_F(LevelCreationTest, TreasureMarkersGetTheRequiredTreasureOrTheLootModules) {
    for (const char* name : {"actors/interactive/perk-skeleton.xml", "actors/interactive/weapon-rack.xml",
                             "actors/interactive/chest-treasure.xml"}) {
        Type(name);
    }
    struct Case {
        std::vector<int32_t> required;
        bool armor_capability;
        const char* created;                  // null: the loot module is asked
        std::vector<int32_t> still_required;
        std::vector<std::string> blocked;
    };
    const Case cases[] = {
        {{TIP_TYPE_CHEST_OTHER, TIP_TYPE_PERK, TIP_TYPE_WEAPON_RACK}, false, "actors/interactive/perk-skeleton.xml",
         {TIP_TYPE_CHEST_OTHER, TIP_TYPE_WEAPON_RACK}, {}},
        {{TIP_TYPE_CHEST_OTHER, TIP_TYPE_WEAPON_RACK}, false, "actors/interactive/weapon-rack.xml",
         {TIP_TYPE_CHEST_OTHER}, {}},
        {{TIP_TYPE_CHEST_OTHER, TIP_TYPE_EXIT}, false, "actors/interactive/chest-treasure.xml", {TIP_TYPE_EXIT}, {}},
        {{TIP_TYPE_EXIT}, false, nullptr, {TIP_TYPE_EXIT}, {"actors/interactive/armor.xml"}},
        {{}, true, nullptr, {}, {}},
        {{TIP_TYPE_ENDLESS_CHALLENGE}, false, nullptr, {TIP_TYPE_ENDLESS_CHALLENGE},
         {"actors/interactive/armor.xml", "actors/interactive/deed.xml"}},
        {{TIP_TYPE_ENDLESS_CHALLENGE}, true, nullptr, {TIP_TYPE_ENDLESS_CHALLENGE}, {"actors/interactive/deed.xml"}},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        const Case& c = cases[i];
        stage_.Initialize(16, 10, false, 2);
        TreasureRequests().clear();
        HasArmorCapability() = c.armor_capability;
        LevelGenerator& generator = LevelGenerator::Get();
        generator.ResetInstructions();
        for (int32_t feature : c.required) generator.current.required_features.Add(feature);
        StageObject* marker = Marker("treasure", 150, 90);
        stage_.SetStageObjectAngle(marker, 0.75f);
        generator.PlaceTreasure(&stage_, marker);

        const std::vector<std::string> created = ActorTypesAt(150, 90);
        std::vector<int32_t> still;
        for (int32_t feature : generator.current.required_features) still.push_back(feature);
        EXPECT_EQ(still, c.still_required) << "case " << i;
        if (c.created) {
            EXPECT_EQ(created, std::vector<std::string>{c.created}) << "case " << i;
            ASSERT_EQ(stage_.GetNumActors(), 1);
            EXPECT_FLOAT_EQ(stage_.GetActorByIndex(0)->transform.GetStageAngle(), 0.75f);
            EXPECT_TRUE(TreasureRequests().empty());
        } else {
            EXPECT_TRUE(created.empty()) << "case " << i;
            ASSERT_EQ(TreasureRequests().size(), 1u) << "case " << i;
            EXPECT_EQ(TreasureRequests()[0].blocked, c.blocked) << "case " << i;
            EXPECT_FLOAT_EQ(TreasureRequests()[0].x, 150.0f);
            EXPECT_FLOAT_EQ(TreasureRequests()[0].y, 90.0f);
        }
    }
}

TEST_F(LevelCreationTest, OpenCellsAreGroundCellsNoWallTouches) {
    GroundTileType floor;
    ActorType* wall_type = Type("actors/test/wall.xml");
    const float centre[3] = {0, 0, -20}, size[3] = {40, 40, 40};
    wall_type->collider.SetBox(centre, size);
    struct Case {
        float x, y, z;  // the wall; z other than 0 never closes a cell
        int32_t open;
    };
    // Ground on the 4 x 2 cells from (1, 1); cell centres lie at 60 n + 30.
    const Case cases[] = {{150, 90, 0, 7}, {150, 90, 5, 8}, {630, 450, 0, 8}, {90, 150, 0, 7}};
    for (const Case& c : cases) {
        stage_.Initialize(16, 10, false, 2);
        for (int y = 1; y <= 2; y++) {
            for (int x = 1; x <= 4; x++) stage_.GetCell(x, y)->tile_type = &floor;
        }
        SOActor* wall = Spawn(wall_type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_WALL, c.x, c.y);
        stage_.SetStageObjectPosition(wall, vec3_t{c.x, c.y, c.z});
        EXPECT_EQ(LevelGenerator::Get().CountOpenCells(&stage_), c.open) << c.x << "," << c.y << "," << c.z;
        stage_.Free();
    }
}

TEST_F(LevelCreationTest, HalfTheWallsOnDrawnGroundGetADirtDecal) {
    // The decal registry is the test's own: the type exists, and every type goes at the end.
    ASSERT_EQ(DecalType::GetCount(), 0);
    DecalType* dirt = DecalType::Create("dirt-gritty-01");
    GroundTileType floor;
    GroundTileType hidden;
    hidden.skip_rendering = true;
    for (int y = 0; y < stage_.height; y++) {
        for (int x = 0; x < stage_.width; x++) stage_.GetCell(x, y)->tile_type = x < 12 ? &floor : &hidden;
    }
    ActorType* wall_type = Type("actors/test/wall.xml");
    struct Wall {
        float x, y, z;
        bool decal_possible;  // ground drawn under and in front, standing at the ground
    };
    std::vector<Wall> walls;
    for (int i = 0; i < 10; i++) walls.push_back({30.0f + 60.0f * i, 90.0f, 0.0f, true});
    for (int i = 0; i < 4; i++) walls.push_back({30.0f + 60.0f * i, 330.0f, 5.0f, false});
    for (int i = 0; i < 4; i++) walls.push_back({750.0f + 60.0f * (i % 2), 210.0f + 60.0f * (i / 2), 0.0f, false});
    int expected = 0;
    for (const Wall& w : walls) {
        SOActor* wall = Spawn(wall_type, ACTOR_FLAG_ALIVE | ACTOR_FLAG_WALL, w.x, w.y);
        stage_.SetStageObjectPosition(wall, vec3_t{w.x, w.y, w.z});
        if (w.decal_possible && wall->GetPUIDRandomValue() < 0.5f) expected++;
    }
    ASSERT_GT(expected, 0);
    LevelGenerator::Get().ResetInstructions();
    LevelGenerator::Get().PopulateStage(&stage_);
    ASSERT_EQ(stage_.GetStageObjectCount(SO_TYPE_DECAL), expected);
    for (int i = 0; i < expected; i++) {
        const SODecal* decal = static_cast<const SODecal*>(stage_.GetStageObject(SO_TYPE_DECAL, i));
        EXPECT_EQ(decal->decal_type, dirt);
        EXPECT_GE(decal->color[3], 0.8f);
        EXPECT_LE(decal->color[3], 1.0f);
        EXPECT_FLOAT_EQ(decal->transform.stage_position[1], 90.0f);
    }
    stage_.Free();
    DecalType::FreeAll();
}

TEST_F(LevelCreationTest, TheAfterGenerationScriptRunsOnlyFromAllowedPaths) {
    ui_test::UIServices::Files()["scripts/after.nut"] = "print(\"after generation ran\");";
    ui_test::UIServices::Files()["/tmp/outside.nut"] = "print(\"outside ran\");";
    struct Case {
        const char* path;
        const char* ran;
        bool refused;
    };
    const Case cases[] = {{"scripts/after.nut", "after generation ran", false},
                          {"/tmp/outside.nut", "outside ran", true}};
    for (const Case& c : cases) {
        test_support::ClearMessages();
        OwnBiome("dungeon", std::string("key.STRING.run_script_after_proc_gen=\"") + c.path + "\"");
        BiomeDatabase::Clear();
        BiomeDatabase::Load();
        LevelGenerator& generator = LevelGenerator::Get();
        generator.ResetInstructions();
        generator.current.biome = BiomeDatabase::GetBiome("dungeon");
        const int machines = SquirrelManager::Instance().GetVMCount();
        generator.PopulateStage(&stage_);
        EXPECT_EQ(AnyTextContains(c.ran), !c.refused) << c.path;
        EXPECT_EQ(AnyTextContains(std::string("Script path '") + c.path + "' refused"), c.refused) << c.path;
        EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), machines) << "the machine is released";
    }
}

}  // namespace

// A red gate stands solid until its key opens it; a red key that no place of the level took
// leaves the gate raised and unlocked, so that the way to the exit stays open.
TEST_F(LevelCreationTest, ARedGateWhoseKeyWasNotPlacedStandsOpen) {
    const char* const gate_name = "actors/interactive/gate-catacomb-locked-red.xml";
    File(gate_name, TypeFile("<node id=\"actor_flags\" value=\"STATIC,SOLID\"/>", "",
                             "<array id=\"INTERACTIONS\"><node interaction_0_id=\"unlock\" "
                             "interaction_0_trigger=\"HOLD_DOWN_BUTTON\"/></array>"));
    File("actors/keys/key-red.xml", TypeFile());
    ActorType* gate_type = ActorType::LoadActorType(gate_name);
    ActorType* key_type = ActorType::LoadActorType("actors/keys/key-red.xml");
    ASSERT_NE(nullptr, gate_type);
    ASSERT_NE(nullptr, key_type);
    struct Row {
        bool key_left_over;
        bool solid;
    };
    for (const Row& row : {Row{false, true}, Row{true, false}}) {
        stage_.Initialize(16, 10, false, 2);
        SOActor* gate = Spawn(gate_type, ACTOR_FLAG_ALIVE, 300, 150);
        ASSERT_NE(nullptr, gate);
        ASSERT_EQ(1, gate->interactions.Count());
        PrefabPlacer& placer = LevelGenerator::Get().prefab_placer;
        placer.locations.Clear();
        PrefabLocation location;
        if (row.key_left_over) location.loot_tips.Add(key_type);
        placer.locations.Add(location);
        LevelGenerator::Get().FinishLevel(&stage_);
        EXPECT_EQ(row.solid, gate->HasActorFlag(ACTOR_FLAG_SOLID)) << row.key_left_over;
        EXPECT_EQ(row.solid, gate->interactions[0]->enabled) << row.key_left_over;
        placer.locations.Clear();
    }
}
