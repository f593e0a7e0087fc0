// The game's roadmap table on a headless one-chunk stage: which roadmaps a stage gets, with
// their kinds, radii and heights, and the traps the kinds are shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/program.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_behavior_base.h"
#include "framework/ai/ai_services.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/screens/screen_manager.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/actors/actor_combat.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/physics/roadmaps/grid_pathfinder.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "game/ai/actor_ai_behavioral_obstacle.h"
#include "game/ai/ai_behavior_damager_things.h"
#include "game/flow/gloomkin_delegate.h"
#include "game/flow/gloomkin_roadmaps.h"
#include "game/modules/challenge_module.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/modules/cached_actors.h"
#include "tests/project_art.h"
#include "tests/project_resources.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "tests/framework/physics/physics_stage_fixture.h"

namespace {

class GloomkinRoadmapsTest : public physics_test::PhysicsStageTest {
protected:
    void TearDown() override {
        stage_.roadmaps->Clear();
        RemoveGloomkinRoadmapServices();
        GetActorMovementServices() = ActorMovementServices();
        GetCombatServices() = CombatServices();
        PhysicsStageTest::TearDown();
        // The controllers go after the actors whose animations play through them.
        if (controllers_) ActorAnimationController::ClearRegistry();
        if (behaviours_) AIBehavior::ClearAIBehaviors();
    }
    // The registered roadmaps in order, the default one left out.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (int i = 0; i < stage_.roadmaps->GetRoadmapCount(); i++) {
            const std::string name = stage_.roadmaps->GetRoadmapName(i);
            if (name != kDefaultRoadmapName) names.push_back(name);
        }
        return names;
    }

    bool controllers_ = false;
    bool behaviours_ = false;
};

TEST_F(GloomkinRoadmapsTest, TheTableGivesEachStageItsRoadmapsInOrder) {
    const struct {
        GloomkinRoadmapChoices choices;
        std::vector<std::string> names;
    } cases[] = {
        {{false, false, false, false}, {"walk16", "fly", "dash", "wallcull"}},
        {{true, false, false, false}, {"walk16", "walk32", "fly", "dash", "wallcull"}},
        {{true, true, false, false}, {"walk16", "fly32", "fly", "dash", "wallcull"}},
        {{false, false, true, true}, {"walk16", "fly", "dash", "dash_reachability", "level_validity", "wallcull"}},
    };
    for (const auto& c : cases) {
        CreateGloomkinRoadmaps(&stage_, c.choices);
        EXPECT_TRUE(stage_.roadmaps->enabled);
        EXPECT_EQ(Names(), c.names);
        stage_.roadmaps->Clear();
    }
    CreateGloomkinRoadmaps(&stage_, GloomkinRoadmapChoices{true, true, true, true});
    const struct {
        const char* name;
        float radius, offset;
        bool ground_bound;
    } kinds[] = {{"walk16", 16, -1, true}, {"fly32", 32, -41, false}, {"fly", 16, -25, false}, {"dash", 16, -1, true},
                 {"dash_reachability", 16, -25, true}, {"level_validity", 16, -25, true}, {"wallcull", 16, -25, false}};
    for (const auto& k : kinds) {
        Roadmap* roadmap = stage_.roadmaps->FindRoadmap(k.name);
        ASSERT_NE(roadmap, nullptr) << k.name;
        EXPECT_FLOAT_EQ(roadmap->radius, k.radius) << k.name;
        EXPECT_FLOAT_EQ(roadmap->height_offset, k.offset) << k.name;
        EXPECT_EQ(static_cast<RoadmapBase*>(roadmap)->volatile_tag, TagRegistry::GetTagById("ROADMAP_VOLATILE"));
        // No ground anywhere on the fixture's stage: only the kinds that need none accept a point.
        RoadmapNodeData point;
        point.position[0] = point.position[1] = 90;
        EXPECT_EQ(roadmap->IsPositionValidAt(point, 0, 0, nullptr, 16, -1), !k.ground_bound) << k.name;
    }
}

TEST_F(GloomkinRoadmapsTest, TheGameCoreCreatesTheRoadmapsThroughTheSlotTheGameFills) {
    GloomkinGameServices& services = GloomkinGame::Instance().services;
    EXPECT_EQ(services.create_roadmaps, nullptr);
    InstallGloomkinRoadmapServices();
    GloomkinGame::Instance().CreateRoadmaps(&stage_);
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk16", "fly", "dash", "wallcull"}));
    RemoveGloomkinRoadmapServices();
    EXPECT_EQ(services.create_roadmaps, nullptr);
}

TEST_F(GloomkinRoadmapsTest, TheDelegatesLevelStartBuildsTheGridAndStartsTheGameCoresLevel) {
    GloomkinGame& game = GloomkinGame::Instance();
    game.hazards_active = false;
    game.wave_time = 3.0f;
    GloomkinCobaltfernDelegate delegate;
    delegate.OnAfterStartGame(&stage_);
    EXPECT_TRUE(game.hazards_active);  // the shooting traps may act from the level's start
    EXPECT_EQ(-1.0f, game.wave_time);
    game.hazards_active = false;
}

TEST_F(GloomkinRoadmapsTest, TheStageLayoutDecidesTheBossRow) {
    EXPECT_FALSE(GetGloomkinRoadmapChoices(&stage_).boss_layout);
    stage_.key_values.SetKeyValueString("layout_class", "BOSS");
    const GloomkinRoadmapChoices choices = GetGloomkinRoadmapChoices(&stage_);
    EXPECT_TRUE(choices.boss_layout);
    EXPECT_FALSE(choices.flying_boss);  // the catalogue gives no boss here
    EXPECT_FALSE(choices.dash_reachability);
    EXPECT_FALSE(choices.level_validity);
}

TEST_F(GloomkinRoadmapsTest, AStageWithADashingUnitGetsTheLongDashLinks) {
    const struct {
        int32_t kind;
        bool dashes;
        bool links;
    } cases[] = {{ACTOR_KIND_UNIT, true, true}, {ACTOR_KIND_UNIT, false, false}, {ACTOR_KIND_PLAYER, true, false}};
    for (const auto& c : cases) {
        SOActor* actor = At(SphereType("dasher.xml", 10), physics_test::kMover, 90, 90);
        std::unique_ptr<UnitAIState> state(new UnitAIState());
        state->actor_kind = c.kind;
        if (c.dashes) state->AddBattleCapability(kDashBehaviourKind);
        actor->ai_state = state.get();
        EXPECT_EQ(GetGloomkinRoadmapChoices(&stage_).dash_reachability, c.links) << c.kind << " " << c.dashes;
        actor->ai_state = nullptr;
        stage_.DeleteStageObject(actor);
    }
}

// A challenge altar on the stage (found by the challenge module when the stage loaded) asks for
// the long dash links; once it is gone it does not.
TEST_F(GloomkinRoadmapsTest, AStageWithAChallengeAltarGetsTheLongDashLinks) {
    GloomkinModuleChallenge* challenge = GloomkinGame::Instance().challenge;
    ASSERT_NE(challenge, nullptr);
    challenge->OnStageLoaded(&stage_);
    EXPECT_FALSE(GetGloomkinRoadmapChoices(&stage_).dash_reachability);
    SOActor* altar = At(SphereType("altar.xml", 10), physics_test::kMover, 90, 90);
    altar->tags.AddTag("CHALLENGE");
    challenge->OnStageLoaded(&stage_);
    ASSERT_EQ(GetActor(challenge->altar), altar);
    EXPECT_TRUE(GetGloomkinRoadmapChoices(&stage_).dash_reachability);
    stage_.DeleteStageObject(altar);
    EXPECT_FALSE(GetGloomkinRoadmapChoices(&stage_).dash_reachability);
    challenge->OnStageLeave(nullptr, &stage_);
}

TEST_F(GloomkinRoadmapsTest, AUnitAcceleratesByItsSpeedMultiplierAndWhileAggroedByItsAggroMultiplier) {
    InstallGloomkinRoadmapServices();
    InstallAIServices();
    SOActor* actor = At(SphereType("runner.xml", 10, "<node id=\"move_acceleration\" value=\"100\"/>"),
                        physics_test::kMover, 90, 90);
    std::unique_ptr<UnitAIState> state(new UnitAIState());
    state->actor_kind = ACTOR_KIND_UNIT;
    state->speed_multiplier = 2.0f;
    state->aggro_speed_multiplier = 1.5f;
    actor->ai_state = state.get();
    EXPECT_FLOAT_EQ(actor->GetMoveAcceleration(), 200.0f);
    state->flags |= UNIT_STATE_AGGRO;
    EXPECT_FLOAT_EQ(actor->GetMoveAcceleration(), 300.0f);
    state->actor_kind = ACTOR_KIND_PLAYER;  // only units
    EXPECT_FLOAT_EQ(actor->GetMoveAcceleration(), 100.0f);
    actor->ai_state = nullptr;
    // The game's shutdown takes back only its own slots: the AI's stay with the framework.
    RemoveGloomkinRoadmapServices();
    EXPECT_EQ(GetActorMovementServices().dash_range, nullptr);
    EXPECT_EQ(GetActorMovementServices().player_move_direction, nullptr);
    EXPECT_NE(GetActorMovementServices().unit_speed_factor, nullptr);
    EXPECT_NE(GetActorMovementServices().ai_random_generator, nullptr);
}

TEST_F(GloomkinRoadmapsTest, AKeyboardAndMousePlayerDashesTowardsThePointerWhenMouseDashingIsOn) {
    InstallGloomkinRoadmapServices();
    Ground(0.0f);
    stage_.roadmaps->CreateDefaultRoadmap(&stage_);
    ASSERT_TRUE(stage_.roadmaps->RegisterRoadmap(new RoadmapFly(&stage_, "fly", 16, -25)));
    for (int i = 0; i < 5000 && !stage_.roadmaps->IsRoadmapConnected("fly"); i++) stage_.roadmaps->Update();
    ASSERT_TRUE(stage_.roadmaps->IsRoadmapConnected("fly"));
    // The pointer in the middle of the 800 x 600 screen lies over (300, 200) on the ground.
    dr_program_t program{};
    program.parameters.width = 800;
    program.parameters.height = 600;
    dr_program_t* saved_program = DRI_Program;
    DRI_Program = &program;
    stage_.active_camera->LookAt(vec3_t{300, 300, -1600}, vec3_t{300, 200, 0}, vec3_t{0, 0, -1});
    ScreenManager& screens = ScreenManager::Instance();
    const float saved_x = screens.mouse_x, saved_y = screens.mouse_y;
    screens.mouse_x = 400.0f;
    screens.mouse_y = 300.0f;
    ControllerButtons& buttons = ControllerButtons::Global();
    buttons.Initialize(4);
    buttons.SetPlayerDevices(0, ControllerButtons::WASDMOUSE, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
    SOActor* player = At(SphereType("dasher.xml", 10), physics_test::kMover, 300, 300);
    std::unique_ptr<GloomkinAIState> state(new GloomkinAIState());
    state->actor_kind = ACTOR_KIND_PLAYER;
    player->ai_state = state.get();
    const struct {
        bool mouse_dash;
        float x, y;  // without input the dash runs along the facing (+x)
    } cases[] = {{true, 300, 210}, {false, 390, 300}};
    for (const auto& c : cases) {
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("mouseaim_dash", c.mouse_dash);
        vec3_t start, target;
        ASSERT_TRUE(player->FindDashTarget(&start, &target, 0)) << c.mouse_dash;
        EXPECT_NEAR(target.x, c.x, 0.5f) << c.mouse_dash;
        EXPECT_NEAR(target.y, c.y, 0.5f) << c.mouse_dash;
    }
    player->ai_state = nullptr;
    CobaltfernFramework::Instance().settings.RemoveKeyValue("mouseaim_dash");
    buttons.SetPlayerDevices(0, ControllerButtons::CONTROL_TYPE_NONE, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
    screens.mouse_x = saved_x;
    screens.mouse_y = saved_y;
    DRI_Program = saved_program;
}

TEST_F(GloomkinRoadmapsTest, TheKindsSeeTheActorCachesTraps) {
    InstallGloomkinRoadmapServices();
    ActorType* type = Type("trap.xml");
    type->custom_key_values.SetKeyValueFloat("size", 40);
    SOActor* trap = At(type, ACTOR_FLAG_ALIVE, 300, 300);
    SOActor* crate = At(Type("crate.xml"), ACTOR_FLAG_ALIVE, 500, 300);
    auto state = std::make_unique<GloomkinAIState>();
    state->actor_kind = ACTOR_KIND_TRAP;
    trap->ai_state = state.get();
    const float at_trap[3] = {310, 300, 0}, at_crate[3] = {500, 300, 0};
    test_support::CachedActors cached;
    EXPECT_FALSE(IsTrapAt(&stage_, at_trap, 0));  // before it starts play the cache lists no trap
    cached.Start(trap);
    EXPECT_TRUE(IsTrapAt(&stage_, at_trap, 0));
    EXPECT_FALSE(IsTrapAt(&stage_, at_crate, 0));
    cached.Cache().OnStageLeave(nullptr, &stage_);  // leaving the stage empties the list
    EXPECT_FALSE(IsTrapAt(&stage_, at_trap, 0));
    trap->ai_state = nullptr;
    stage_.DeleteStageObject(crate);
}

}  // namespace

namespace {

// The game's fixture stage: its traps reach the kinds, its props carry their tags, and its low
// fence stops only the grid's ground layers.
TEST_F(GloomkinRoadmapsTest, TheContentStageCarriesTrapsTagsAndALowFence) {
    // The stage and its actors' types with the models, clips, shadows and textures they name.
    for (const std::string& name : ProjectResourcesNamedBy(
             {"friend-groups.xml", "actors/traps/spike-plate.xml", "actors/traps/fire-pit.xml",
              "actors/props/volatile-barrel.xml", "actors/props/stop-dash-wall.xml", "actors/props/low-fence.xml",
              "stages/roadmap-kinds.xml"})) {
        const std::string text = ProjectResource(name.c_str());
        ASSERT_FALSE(text.empty()) << name;
        ui_test::UIServices::Files()[name] = text;
        files_.insert(name);
    }
    ASSERT_EQ(FriendGroup::LoadFriendGroups(), 4);
    ActorAI::RegisterActorAI(new ActorAIBehavioralObstacle());
    // The traps hurt through the damaging-area behaviour.
    AIBehavior::RegisterAIBehavior(new AIBehaviorDamagerThingArea());
    behaviours_ = true;
    // The renderers and animation controllers the program registers for the types.
    GetActorRendererRegistry().Register(new ActorRendererModel());
    GetActorRendererRegistry().Register(new ActorRendererModelSkinned());
    ActorAnimationController::RegisterFrameworkControllers();
    ActorAnimationController::RegisterGameControllers();
    controllers_ = true;
    test_support::ClearMessages();
    ASSERT_TRUE(stage_.Load("stages/roadmap-kinds.xml"));
    // Every actor's art was found: the only popups name the stage's tiles, which have no type here.
    for (const std::string& popup : test_support::Texts(test_support::MessageKind::kPopup)) {
        EXPECT_EQ(popup.rfind("Unknown ground tile type", 0), 0u) << popup;
    }
    for (int i = 0; i < stage_.GetChunkCount(); i++) {
        StageChunk* chunk = stage_.GetChunk(i);
        if (!chunk->cells) {
            ASSERT_TRUE(chunk->AllocateCells());
        }
        chunk->InitLoaded();
    }
    ASSERT_EQ(stage_.GetNumActors(), 5);
    InstallGloomkinRoadmapServices();
    SOActor* plate = stage_.GetActorByIndex(0);
    SOActor* pit = stage_.GetActorByIndex(1);
    EXPECT_EQ(SOActor::GetActorKind(plate), ACTOR_KIND_TRAP);
    test_support::CachedActors cached;
    for (SOActor* trap : {plate, pit}) cached.Start(trap);
    EXPECT_FALSE(plate->HasCircleAreaShape());
    EXPECT_TRUE(pit->HasCircleAreaShape());
    EXPECT_FLOAT_EQ(plate->GetDamagerThingSize(), 40.0f);
    const float beside_plate[3] = {90 + 30, 90, 0}, far[3] = {600, 90, 0};
    EXPECT_TRUE(IsTrapAt(&stage_, beside_plate, 16));
    EXPECT_FALSE(IsTrapAt(&stage_, far, 16));
    EXPECT_TRUE(stage_.GetActorByIndex(2)->tags.ContainsTag("ROADMAP_VOLATILE"));
    EXPECT_TRUE(stage_.GetActorByIndex(3)->tags.ContainsTag("STOP_DASH"));
    GridPathfinder grid;
    grid.Build(&stage_);
    ASSERT_NE(grid.grid, nullptr);
    const PathfindingCell* a = grid.grid->GetCell(4, 4);
    const PathfindingCell* b = grid.grid->GetCell(5, 4);
    ASSERT_NE(b, nullptr);
    uint32_t mask = 0;
    for (int i = 0; i < a->link_count; i++) {
        if (a->neighbours[i] == b) mask = a->masks[i];
    }
    EXPECT_EQ(mask & 7u, 0u);
    EXPECT_EQ(mask & 0x38u, 0x38u);
    stage_.Free();
    GroundTileType::DeleteAll();  // the placeholders of the stage's tile names
}

}  // namespace
