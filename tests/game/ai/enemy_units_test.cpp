// Enemy units on a small flat stage: the unit AI's set-up, aggro, chase, commands and monster
// catalogue; the route, melee, targeting, spacing and movement behaviours; and a whole hunt of a
// stand-in player that ends when a melee area attack at the attack animation's event strikes
// the player.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/program.h"
#include "engine/core/random_generator.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/movement.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/physics_implementation.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/objects/decal_type.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/ai_behavior_attack_melee.h"
#include "game/ai/ai_behavior_movement.h"
#include "game/ai/ai_behavior_route.h"
#include "game/ai/ai_behavior_targeting.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/ai/unit_stand_ins.h"
#include "game/modules/game_camera_core.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/game_roadmaps_fixture.h"
#include "tests/framework/ai/ai_test_fixture.h"
#include "tests/game/ai/player_slots.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/project_resources.h"
#include "tests/game/modules/cached_actors.h"

namespace actor_test {

namespace {

uint32_t g_now = 1000;
uint32_t TestClock() { return g_now; }

}  // namespace

class EnemyUnitTest : public GameAITest {
protected:
    void SetUp() override {
        GameAITest::SetUp();
        slots_.Begin();
        RegisterGloomkinAIClasses();
        InstallAICombatServices();
        InstallUnitCombatServices();
        ActorAI::RegisterActorAI(new ActorAIUnit());
        File("movements.xml", "<root><array id=\"a\"><node id=\"lunge\" func=\"CURVE\" speed_mul=\"1\" "
                              "curve=\"0,1,1,1\"/></array></root>");
        Movement::LoadMovements();
        UnitsGameRandom().Seed(7);
        for (const char* word : {"reset_route", "behavior_dash", "melee_attack"}) RegisterCommandWord(word, "");
        g_now = 1000;
        saved_clock_ = AIBehaviorRouteBase::clock;
        AIBehaviorRouteBase::clock = TestClock;
        ASSERT_TRUE(GiveStageGameRoadmaps(stage_));  // units plan routes and dash on them
    }
    void TearDown() override {
        RemoveStageGameRoadmaps(stage_);
        AIBehaviorRouteBase::clock = saved_clock_;
        GameCameraCore::Instance().camera.focus_time = 0.0f;
        GloomkinGame::Instance().no_chase = false;
        // What the damage rules' hits left for the parts not built yet.
        GloomkinGame::Instance().attack_telegraphs.Clear();
        GloomkinGame::Instance().enemy_bars.Clear();
        Movement::ClearMovements();
        VizInfo::Clear();
        DecalType::FreeAll();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        slots_.End();
        GameAITest::TearDown();
    }

    static std::string Collider(float radius) {
        return "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"" +
               std::to_string(radius) + "\"/><node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
    }
    static std::string Float(const std::string& key, float value) {
        return "<node id=\"" + key + "\" type=\"FLOAT\" value=\"" + std::to_string(value) + "\"/>";
    }
    static std::string Behaviours(const std::vector<std::string>& names) {
        std::string nodes;
        for (const std::string& name : names) nodes += "<node id=\"" + name + "\"/>";
        return "<array id=\"AI_BEHAVIORS\">" + nodes + "</array>";
    }

    // A unit of a new type (not yet started).
    SOActor* NewUnit(const std::string& more, float x = 100, float y = 100, const std::string& attributes = "",
                     float radius = 10) {
        const std::string name = "actors/unit" + std::to_string(types_++) + ".xml";
        SOActor* actor = Spawn(TypeWith(name, new ActorAIUnit(), more + Collider(radius), attributes), ACTOR_FLAG_ALIVE,
                               x, y);
        actor->id = "unit";
        return actor;
    }
    SOActor* Unit(const std::string& more, float x = 100, float y = 100, const std::string& attributes = "",
                  float radius = 10) {
        SOActor* actor = NewUnit(more, x, y, attributes, radius);
        actor->GetAI()->OnGameStart(actor);
        return actor;
    }
    // An actor whose game state has the kind; a PLAYER takes the next player slot.
    SOActor* Kind(int32_t kind, float x, float y, float radius = 10) {
        const std::string name = "actors/kind" + std::to_string(types_++) + ".xml";
        SOActor* actor = Spawn(TypeWith(name, new ActorAIBase("Base"), Collider(radius)), ACTOR_FLAG_ALIVE, x, y);
        State(actor)->actor_kind = kind;
        actor->id = kind == ACTOR_KIND_PLAYER ? "player" : "other";
        if (kind == ACTOR_KIND_PLAYER) PlayerSlots::Put(actor);
        return actor;
    }
    static std::vector<int32_t> Ints(const Array<int32_t>& values) {
        return std::vector<int32_t>(values.begin(), values.end());
    }
    static ActorAIUnit* AI(SOActor* actor) { return static_cast<ActorAIUnit*>(actor->GetAI()); }
    static UnitAIState* Unit(SOActor* actor) { return SOActor::GetUnitAIState(actor); }
    // One think of the actor after the clock advanced by the milliseconds.
    void ThinkAfter(SOActor* actor, uint32_t ms) {
        Tick(ms);
        actor->GetAI()->OnThink(actor, &actor->intent, static_cast<float>(ms) * 0.001f);
    }
    void Place(SOActor* actor, float x, float y) { stage_.SetStageObjectPosition(actor, vec3_t{x, y, 0.0f}); }
    // The words queued for the actor in this step, in order.
    std::vector<std::string> QueuedWords(SOActor* actor) {
        std::vector<std::string> words;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (entry.target == actor) words.push_back(GetCommandWordName(entry.command.command_word));
        }
        return words;
    }
    template <typename Fill>
    Command Make(const char* word, Fill fill) {
        uint16_t id = GetCommandWordId(word);
        if (!id) id = RegisterCommandWord(word, "");
        Command command;
        command.InitWithCommandWord(id);
        fill(&command);
        return command;
    }

    uint32_t (*saved_clock_)() = nullptr;
    int types_ = 0;
    PlayerSlots slots_;
};

TEST_F(EnemyUnitTest, AUnitHuntsAStandInPlayerAndStrikesOnceAtTheAttackEvent) {
    for (const char* name : {"actors/enemies/grave-brute.xml", "viz-infos.xml", "movements.xml"}) {
        const std::string text = ProjectResource(name);
        ASSERT_FALSE(text.empty()) << name;
        ui_test::UIServices::Files()[name] = text;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        files_.insert(name);
    }
    DecalType::Create("scorch");  // the swipe's decal; start-up loads it from decals/
    VizInfo::LoadVizInfos();
    Movement::ClearMovements();
    Movement::LoadMovements();
    ActorType* type = ActorType::LoadActorType("actors/enemies/grave-brute.xml");
    ASSERT_NE(type, nullptr);
    ASSERT_STREQ(type->ai->GetName(), "Unit");
    SOActor* unit = Spawn(type, ACTOR_FLAG_ALIVE, 60, 60);
    unit->id = "brute";
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 360, 260, 16);
    player->SetActorFlag(ACTOR_FLAG_SOLID, true);  // the brute's physical hit needs a body
    const float hit_points = player->attributes.hit_points;
    unit->GetAI()->OnGameStart(unit);
    unit->state = ACTOR_STATE_ALIVE;
    ASSERT_NE(Unit(unit), nullptr);
    EXPECT_GT(Unit(unit)->GetAttackReach(0), 0.0f);  // the lunge carries the swing further

    const float dt = 0.02f;
    int attacks_played = 0;
    bool aggroed = false;
    DamageRecorder applied;
    AttackVisualizer& telegraphs = GloomkinGame::Instance().attack_telegraphs;
    telegraphs.Clear();
    // Until the attack that struck the player has played to its end.
    for (int frame = 0; frame < 400 && (applied.records.empty() || unit->FindPlayingAnimation("attack_melee"));
         frame++) {
        Tick(20);
        stage_.physics_move_list.Clear();
        unit->previous_transform = unit->transform;
        unit->GetAI()->OnThink(unit, &unit->intent, dt);
        aggroed = aggroed || (Unit(unit)->flags & UNIT_STATE_AGGRO);
        Array<StageCommandQueueEntry> queue = stage_.command_queue;
        stage_.command_queue.Clear();
        for (StageCommandQueueEntry& entry : queue) {
            if (entry.target) entry.target->HandleCommand(&entry.command);
        }
        stage_.UpdateActor(unit, dt);
        if (stage_.physics) stage_.physics->UpdateActors(stage_.physics_move_list, dt);
        if (unit->FindPlayingAnimation("attack_melee")) attacks_played++;
    }
    EXPECT_TRUE(aggroed);
    EXPECT_GT(attacks_played, 0);
    // One strike of the first attack reached the player and, through the damage rules, took its
    // damage off.
    ASSERT_EQ(applied.records.size(), 1u) << UnitPlanarDistanceSquared(UnitPosition(unit), UnitPosition(player));
    const float damage = std::round(ActorCombat::GetAttackDamage(unit, 0));
    ASSERT_GT(damage, 0.0f);
    EXPECT_EQ(applied.lines[0], "brute player " + std::to_string(ActorCombat::GetAttackDamageType(unit, 0)) + " " +
                                    std::to_string(static_cast<int>(damage)));
    EXPECT_FLOAT_EQ(player->attributes.hit_points, hit_points - damage);
    EXPECT_LT(std::sqrt(UnitPlanarDistanceSquared(UnitPosition(unit), UnitPosition(player))), 100.0f);
    // Every swing put its warning onto the ground where it aims and struck once, at its event
    // (a swing that fell short struck the ground in front of the player).
    int warnings = 0, strikes = 0;
    for (const AttackVisualizer::Telegraph& entry : telegraphs.entries) {
        if (entry.area.mode == AttackVisualizer::kModeWarning) {
            warnings++;
            EXPECT_FLOAT_EQ(entry.area.time_step, 0.4f);
        } else if (entry.area.attacker.Get() == unit) {
            strikes++;
        }
    }
    EXPECT_GE(warnings, 1);
    EXPECT_EQ(strikes, warnings);
}

// A unit's own draws (its attack choices, its pauses) follow the stage's "rand_seeds", else the seed
// of the quest's level, so a level's fights repeat from run to run; never the clock while either is
// there.
TEST_F(EnemyUnitTest, AUnitsDrawsFollowTheStagesSeedElseTheQuestLevelsSeed) {
    Quest quest;
    quest.seed = 7;
    quest.current_level = 1;
    const struct {
        const char* case_name;
        bool stage_seed;  // the stage gives "rand_seeds" 40
        bool in_quest;
        uint32_t seed;  // of the draws, before the unit's own PUID is added
    } cases[] = {{"the stage's seed", true, true, 40}, {"the quest level's", false, true, 8}};
    LevelFlow& flow = GloomkinGame::Instance().level_flow;
    Quest* saved = flow.current_quest;
    for (const auto& c : cases) {
        if (c.stage_seed) {
            stage_.key_values.SetKeyValueInteger("rand_seeds", 40);
        } else {
            stage_.key_values.RemoveKeyValue("rand_seeds");
        }
        flow.current_quest = c.in_quest ? &quest : nullptr;
        SOActor* unit = Unit(Behaviours({"SeekPlayer"}));
        RandomGenerator expected;
        expected.Seed(c.seed + unit->puid);
        for (int i = 0; i < 3; i++) EXPECT_EQ(Unit(unit)->random.Next(), expected.Next()) << c.case_name;
        stage_.DeleteStageObject(unit);
    }
    flow.current_quest = saved;
    stage_.key_values.RemoveKeyValue("rand_seeds");
}

// A unit that roams and seeks players out closes in once it has noticed one, whichever order its
// behaviours come in: the roaming gives way to the seeking instead of steering against it (and away
// from a player within 200), as the cave troll did, circling a player it never reached.
TEST_F(EnemyUnitTest, ARoamingTrollClosesInOnANoticedPlayerAndSwings) {
    for (const char* name : {"viz-infos.xml", "movements.xml"}) {
        const std::string text = ProjectResource(name);
        ASSERT_FALSE(text.empty()) << name;
        ui_test::UIServices::Files()[name] = text;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        files_.insert(name);
    }
    VizInfo::LoadVizInfos();
    Movement::ClearMovements();
    Movement::LoadMovements();
    AIBehaviorRouteBase::clock = nullptr;  // the routes' delays in the stage's game time, as in play
    const std::string troll = ProjectResource("actors/enemies/minibosses/cave-troll.xml");
    ASSERT_NE(troll.find("<node id=\"SeekPlayer\"/>"), std::string::npos);
    const struct {
        const char* order;
        const char* seek_becomes;  // the seek node with the roaming put before or after it
    } cases[] = {{"roams, then seeks", "<node id=\"WanderAround\"/><node id=\"SeekPlayer\"/>"},
                 {"seeks, then roams", "<node id=\"SeekPlayer\"/><node id=\"WanderAround\"/>"}};
    for (const auto& c : cases) {
        std::string text = troll;
        // The content's own roaming (if any) goes, so the case's order is the one played.
        for (size_t at; (at = text.find("<node id=\"WanderAround\"/>")) != std::string::npos;) text.erase(at, 25);
        const size_t seek = text.find("<node id=\"SeekPlayer\"/>");
        text.replace(seek, strlen("<node id=\"SeekPlayer\"/>"), c.seek_becomes);
        const std::string name = "actors/roaming-troll" + std::to_string(types_++) + ".xml";
        ui_test::UIServices::Files()[name] = text;
        files_.insert(name);
        ActorType* type = ActorType::LoadActorType(name.c_str());
        ASSERT_NE(type, nullptr) << c.order;
        SOActor* unit = Spawn(type, ACTOR_FLAG_ALIVE, 60, 60);
        SOActor* player = Kind(ACTOR_KIND_PLAYER, 300, 150, 16);
        player->SetActorFlag(ACTOR_FLAG_SOLID, true);
        unit->GetAI()->OnGameStart(unit);
        unit->state = ACTOR_STATE_ALIVE;
        ASSERT_GE(AI(unit)->FindBehaviorIndex(unit, "WanderAround"), 0) << c.order;
        const float dt = 0.02f;
        bool aggroed = false, swung = false;
        float nearest = 1e9f;
        // Ten seconds of play, or until its first swing.
        for (int frame = 0; frame < 500 && !swung; frame++) {
            Tick(20);
            stage_.physics_move_list.Clear();
            unit->previous_transform = unit->transform;
            unit->GetAI()->OnThink(unit, &unit->intent, dt);
            aggroed = aggroed || (Unit(unit)->flags & UNIT_STATE_AGGRO);
            Array<StageCommandQueueEntry> queue = stage_.command_queue;
            stage_.command_queue.Clear();
            for (StageCommandQueueEntry& entry : queue) {
                if (entry.target) entry.target->HandleCommand(&entry.command);
            }
            stage_.UpdateActor(unit, dt);
            if (stage_.physics) stage_.physics->UpdateActors(stage_.physics_move_list, dt);
            nearest = std::min(nearest, std::sqrt(UnitPlanarDistanceSquared(UnitPosition(unit), UnitPosition(player))));
            swung = unit->FindPlayingAnimation("attack_melee") || unit->FindPlayingAnimation("attack_melee_1");
        }
        EXPECT_TRUE(aggroed) << c.order;
        EXPECT_TRUE(swung) << c.order << ": it came no nearer than " << nearest;
        // In the reach of its swing, a good way from where it stood (256 away).
        EXPECT_LT(nearest, 120.0f) << c.order;
        stage_.DeleteStageObject(unit);
        stage_.DeleteStageObject(player);
        PlayerSlots::Clear();
    }
}

// ---- The unit AI. ----

TEST_F(EnemyUnitTest, SetUpReadsRangesCapabilitiesVisualisationsAndAttackReach) {
    const struct {
        std::string keys;
        float range;
    } ranges[] = {{Float("range_1", 300), 300}, {Float("range_1", 150), 200}, {Float("range_2", 300), 200},
                  {Float("range_1", 250) + Float("range_2", 350), 350}};
    for (const auto& c : ranges) {
        SOActor* unit = Unit(Custom(c.keys), 100, 100, "<node id=\"range\" value=\"200\"/>");
        EXPECT_EQ(unit->attributes.range, c.range) << c.keys;
    }
    const std::string animations =
        "<array id=\"ANIMATIONS\">"
        "<node id=\"attack_lunge\" category=\"MOVEMENT_OVERRIDE\" forced_animation_length_in_seconds=\"1\" "
        "key_values=\"{{STRING,|Q|movement|Q|,|Q|lunge|Q|}}\" event_0_trigger_time=\"0.5\" event_0_id=\"damage\"/>"
        "<node id=\"attack_still\" category=\"MOVEMENT_OVERRIDE\" forced_animation_length_in_seconds=\"1\"/>"
        "<node id=\"roll\" category=\"MOVEMENT_OVERRIDE|dodge\" forced_animation_length_in_seconds=\"1\" "
        "key_values=\"{{STRING,|Q|movement|Q|,|Q|nowhere|Q|}}\"/>"
        "<node id=\"attack_plain\" category=\"attack\" forced_animation_length_in_seconds=\"1\"/></array>";
    SOActor* unit = Unit(Custom(StringValue("damage_type_1", "FIRE") + StringValue("damage_type_2", "SLASHING") +
                                StringValue("damage_type_3", "COLD") + StringValue("attack_viz_info_1", "nothing")) +
                             animations,
                         100, 100, "<node id=\"max_move_speed\" value=\"100\"/>");
    UnitAIState* state = Unit(unit);
    EXPECT_EQ(Ints(state->battle_capabilities), (std::vector<int32_t>{2, 6, BATTLE_CAPABILITY_MOVEMENT}));
    ASSERT_EQ(state->override_animations.Count(), 3);
    EXPECT_NE(state->override_functions[0], nullptr);
    EXPECT_EQ(state->override_functions[1], nullptr);
    EXPECT_EQ(state->override_functions[2], nullptr);  // an unknown movement leaves a null entry
    // The lunge runs at full speed: half the animation carries it half of one second's move.
    ASSERT_EQ(state->attack_reach.Count(), 2);
    EXPECT_NEAR(state->GetAttackReach(0), Movement::GetMovement("lunge")->GetDistance(unit, 0.5f), 1e-4f);
    EXPECT_GT(state->GetAttackReach(1), 0.0f);
    EXPECT_EQ(state->GetAttackReach(2), 0.0f);
    EXPECT_EQ(state->GetAttackReach(3), 0.0f);
    ASSERT_EQ(state->attack_viz_infos.Count(), 1);
    EXPECT_EQ(state->GetAttackVizInfo(1), VizInfo::GetDefault());
    EXPECT_EQ(state->GetAttackVizInfo(2), nullptr);
}

TEST_F(EnemyUnitTest, AUnitPlacedWithNoHitPointsStartsAsACorpse) {
    SOActor* unit = NewUnit("");
    unit->key_values.SetKeyValueFloat("start_hp_mul", 0.0f);
    unit->GetAI()->OnGameStart(unit);
    EXPECT_EQ(unit->state, ACTOR_STATE_DYING);
    EXPECT_EQ(unit->animation_tracks.Count(), 0);
}

TEST_F(EnemyUnitTest, AUnitBelowTheGroundIsKilledInItsNextThink) {
    SOActor* high = Unit("");
    SOActor* low = Unit("");
    stage_.SetStageObjectPosition(low, vec3_t{100, 100, 11});
    ThinkAfter(high, 16);
    ThinkAfter(low, 16);
    EXPECT_NE(high->state, ACTOR_STATE_DYING);
    EXPECT_EQ(low->state, ACTOR_STATE_DYING);
}

TEST_F(EnemyUnitTest, AUnitAggroesOnAPlayerInSightWithinItsRadiusWhileOnScreen) {
    // The stage's base camera looks down at the origin; looking 5000 units away puts the unit
    // off screen. The camera's hold is the game camera's focus time.
    const struct {
        float player_x;
        float hold;
        float min_age;
        float camera_x;
        bool aggro;
    } cases[] = {{300, 0.0f, 0.0f, 0, true},    {700, 0.0f, 0.0f, 0, false}, {300, 0.5f, 0.0f, 0, false},
                 {300, 0.0f, 100.0f, 0, false}, {300, 0.0f, 0.0f, 5000, false}};
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    for (const auto& c : cases) {
        camera->LookAt(vec3_t{c.camera_x, 0, -1600}, vec3_t{c.camera_x, -100, 0}, vec3_t{0, 0, -1});
        SOActor* unit = Unit(Custom(Float("min_age_aggro", c.min_age)), 100, 100,
                             "<node id=\"aggro_radius\" value=\"400\"/>");
        SOActor* player = Kind(ACTOR_KIND_PLAYER, c.player_x, 100);
        GameCameraCore::Instance().camera.focus_time = c.hold;
        for (int i = 0; i < 70; i++) ThinkAfter(unit, 16);  // more than a whole aggro period
        EXPECT_EQ((Unit(unit)->flags & UNIT_STATE_AGGRO) != 0, c.aggro)
            << c.player_x << " " << c.hold << " " << c.camera_x;
        stage_.DeleteStageObject(player);
        stage_.DeleteStageObject(unit);
    }
    camera->LookAt(vec3_t{0, 0, -1600}, vec3_t{0, -100, 0}, vec3_t{0, 0, -1});
}

// A hurt friend, a hurt player or a player starting a hold aggroes exactly the units whose type
// asks for that word; every other word and unit is heard without aggroing.
TEST_F(EnemyUnitTest, DamageAndHoldWordsAggroOnlyTheTypesThatAskForThem) {
    const char* kSwitches[] = {"", "aggro_on_friend_damaged", "aggro_on_player_damaged",
                               "aggro_on_player_hold_interaction"};
    const struct {
        const char* word;
        const char* aggroes;  // the switch under which the word aggroes
    } kWords[] = {
        {"enemy_damaged", "aggro_on_friend_damaged"},
        {"player_damaged", "aggro_on_player_damaged"},
        {"player_started_hold_interaction", "aggro_on_player_hold_interaction"},
        {"reset_route", nullptr},
    };
    for (const char* on : kSwitches) {
        for (const auto& w : kWords) {
            SCOPED_TRACE(std::string(w.word) + " / " + (*on ? on : "no switch"));
            const std::string keys = *on ? "<node id=\"" + std::string(on) + "\" type=\"BOOLEAN\" value=\"true\"/>" : "";
            SOActor* unit = Unit(Custom(keys), 100, 100, "<node id=\"aggro_radius\" value=\"400\"/>");
            SOActor* player = Kind(ACTOR_KIND_PLAYER, 300, 100);
            ASSERT_EQ(Unit(unit)->flags & UNIT_STATE_AGGRO, 0);
            Send(unit, w.word, [player](Command* command) { command->object.Set(player); });
            const bool expected = w.aggroes && strcmp(w.aggroes, on) == 0;
            EXPECT_EQ((Unit(unit)->flags & UNIT_STATE_AGGRO) != 0, expected);
            stage_.DeleteStageObject(player);
            stage_.DeleteStageObject(unit);
        }
    }
}

TEST_F(EnemyUnitTest, AUnitOnScreenForMoreThanTwoSecondsIsRecordedSeenOnce) {
    // An 800 x 600 screen for the test's length.
    struct ScreenGuard {
        dr_program_t program = {};
        dr_program_t* saved = DRI_Program;
        ScreenGuard() {
            program.parameters.width = 800;
            program.parameters.height = 600;
            DRI_Program = &program;
        }
        ~ScreenGuard() { DRI_Program = saved; }
    } screen;
    SOCamera* camera = stage_.active_camera;
    ASSERT_NE(camera, nullptr);
    camera->LookAt(vec3_t{0, 0, -1600}, vec3_t{0, -100, 0}, vec3_t{0, 0, -1});
    camera->SetPerspective(100.0f, 5000.0f, 0.5235988f, 800.0f / 600.0f);
    ScopedWorldState world;
    SOActor* seen = Unit("", 100, 100);
    SOActor* away = Unit("", 5000, 100);  // far beyond the screen's right edge
    const auto recorded = [&](const SOActor* actor) {
        int count = 0;
        for (const ActorType* type : world->data.encounters) count += type == actor->GetActorType() ? 1 : 0;
        return count;
    };
    for (int i = 0; i < 100; i++) {  // 1.6 s: too young
        ThinkAfter(seen, 16);
        away->GetAI()->OnThink(away, &away->intent, 0.016f);
    }
    EXPECT_EQ(recorded(seen), 0);
    for (int i = 0; i < 100; i++) {  // 3.2 s
        ThinkAfter(seen, 16);
        away->GetAI()->OnThink(away, &away->intent, 0.016f);
    }
    EXPECT_EQ(recorded(seen), 1);
    EXPECT_EQ(recorded(away), 0);
}

TEST_F(EnemyUnitTest, AUnitThatJustAttackedLosesAggroForItsUnaggroTime) {
    SOActor* unit = Unit(Custom(Float("unaggro_time_after_attack", 3)));
    Kind(ACTOR_KIND_PLAYER, 200, 100);
    Unit(unit)->time_since_last_attack = 10.0f;
    for (int i = 0; i < 70; i++) ThinkAfter(unit, 16);
    ASSERT_TRUE(Unit(unit)->flags & UNIT_STATE_AGGRO);
    Unit(unit)->time_since_last_attack = 0.0f;  // it struck
    ThinkAfter(unit, 16);
    EXPECT_FALSE(Unit(unit)->flags & UNIT_STATE_AGGRO);
    for (int i = 0; i < 150; i++) ThinkAfter(unit, 16);  // 2.4 s
    EXPECT_FALSE(Unit(unit)->flags & UNIT_STATE_AGGRO);
    for (int i = 0; i < 100; i++) ThinkAfter(unit, 16);  // past 3 s and one more aggro try
    EXPECT_TRUE(Unit(unit)->flags & UNIT_STATE_AGGRO);
}

TEST_F(EnemyUnitTest, TheChaseStartsBeyondSixHundredAndStopsWithinOneHundred) {
    SOActor* unit = Unit(Behaviours({"SeekPlayer"}), 100, 100);
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 699, 100);
    const struct {
        float player_x;
        bool chasing;
        bool reset;
    } steps[] = {{699, false, false}, {701, true, true}, {300, true, false}, {199, false, true}, {650, false, false}};
    for (const auto& step : steps) {
        Place(player, step.player_x, 100);
        stage_.command_queue.Clear();
        Unit(unit)->flags |= UNIT_STATE_AGGRO;
        ThinkAfter(unit, 16);
        EXPECT_EQ((Unit(unit)->flags & UNIT_STATE_CHASING) != 0, step.chasing) << step.player_x;
        EXPECT_EQ(AI(unit)->chase_speed_factor, step.chasing ? 2.0f : 1.0f) << step.player_x;
        const std::vector<std::string> words = QueuedWords(unit);
        EXPECT_EQ(std::count(words.begin(), words.end(), "reset_route"), step.reset ? 1 : 0) << step.player_x;
    }
    GloomkinGame::Instance().no_chase = true;
    Place(player, 800, 100);
    ThinkAfter(unit, 16);
    EXPECT_FALSE(Unit(unit)->flags & UNIT_STATE_CHASING);
}

TEST_F(EnemyUnitTest, RepairArmorMendsOnlyAShieldThatIsNotBroken) {
    const struct {
        float shield;
        int amount;
        float percent;
        float expected;
        int effects;
    } cases[] = {{0.5f, 5, 0.0f, 0.5f, 0}, {4.0f, 3, 0.0f, 7.0f, 1}, {4.0f, 0, 0.5f, 9.0f, 1}, {9.0f, 5, 0.0f, 10.0f, 1},
                 {10.0f, 5, 0.0f, 10.0f, 0}};
    DotEffect("effects/enemy_shield_repair.xml");
    for (const auto& c : cases) {
        SOActor* unit = Unit("");
        Unit(unit)->shield_points = c.shield;
        Unit(unit)->shield_points_max = 10.0f;
        stage_.particle_system->Clear();
        Send(unit, "repair_armor", [&](Command* command) {
            command->parameters->SetKeyValueInteger("amount", c.amount);
            command->parameters->SetKeyValueFloat("amount_pc", c.percent);
        });
        EXPECT_FLOAT_EQ(Unit(unit)->shield_points, c.expected) << c.shield << " " << c.amount;
        EXPECT_EQ(stage_.particle_system->GetParticleCount(), c.effects) << c.shield << " " << c.amount;
    }
}

TEST_F(EnemyUnitTest, EachSlotIsEnabledExactlyWhenItsBehaviourIsAllowedAtEveryThink) {
    // AttackMelee needs AGGRO and no FLEE; WanderAround is refused ATTACKING or FLEE unless the
    // unit has no route, which its own check reads beside the state bits.
    SOActor* unit = Unit(Behaviours({"AttackMelee", "WanderAround"}));
    const struct {
        uint32_t flags;
        bool flee;
        bool no_route;
        bool disabled_before;  // both slots switched off by something else since the last think
        bool melee, wander;
    } steps[] = {
        {UNIT_STATE_AGGRO, false, false, false, true, true},
        {0, false, false, false, false, true},
        {UNIT_STATE_AGGRO, false, false, false, true, true},
        {UNIT_STATE_AGGRO, false, false, true, true, true},
        {UNIT_STATE_AGGRO, true, false, false, false, false},
        {UNIT_STATE_AGGRO, false, false, false, true, true},
        {UNIT_STATE_AGGRO | UNIT_STATE_ATTACKING, false, false, false, true, false},
        {UNIT_STATE_AGGRO | UNIT_STATE_ATTACKING, false, true, false, true, true},
        {UNIT_STATE_AGGRO | UNIT_STATE_ATTACKING, false, false, false, true, false},
    };
    int step = 0;
    for (const auto& s : steps) {
        UnitAIState* state = Unit(unit);
        state->flags = s.flags;
        state->no_route = s.no_route;
        if (s.flee) {
            state->status_effects.Apply(unit, "FLEE", nullptr, 10.0f, 0.0f);
        } else {
            state->status_effects.Clear(unit);
        }
        if (s.disabled_before) AI(unit)->SetAllBehaviorsEnabled(unit, false);
        AI(unit)->ApplyBehaviorPermissions(unit);
        EXPECT_EQ(AI(unit)->slots[0].enabled != 0, s.melee) << step;
        EXPECT_EQ(AI(unit)->slots[1].enabled != 0, s.wander) << step;
        step++;
    }
}

TEST_F(EnemyUnitTest, ABornUnitMovesAlongItsBirthVectorWithoutBeingSolid) {
    SOActor* unit = Unit(Behaviours({"AvoidFriends"}));
    unit->SetActorFlag(ACTOR_FLAG_SOLID, true);
    Send(unit, "birth_timer", [](Command* command) {
        command->boolean_value = 1;
        command->float_value = 0.1f;
        command->position[0] = 3;
        command->position[1] = 4;
    });
    EXPECT_FALSE(unit->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_FALSE(AI(unit)->slots[0].enabled);
    ThinkAfter(unit, 50);
    EXPECT_FLOAT_EQ(unit->intent.direction[0], 0.6f);
    EXPECT_FLOAT_EQ(unit->intent.direction[1], 0.8f);
    EXPECT_FALSE(unit->HasActorFlag(ACTOR_FLAG_SOLID));
    ThinkAfter(unit, 60);
    EXPECT_TRUE(unit->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_TRUE(AI(unit)->slots[0].enabled);
}

TEST_F(EnemyUnitTest, UnitsBlockEnemiesAndHealingProjectilesAimedAtThem) {
    File("friend-groups.xml", "<root><array id=\"FRIEND_GROUPS\"><node id=\"PLAYERS\" group_id=\"10\" tolerance=\"0\"/>"
                              "<node id=\"ENEMIES\" group_id=\"100\" tolerance=\"10\"/></array></root>");
    FriendGroup::LoadFriendGroups();
    SOActor* unit = Unit("", 100, 100, "<node id=\"friend_group\" value=\"ENEMIES\"/>");
    SOActor* friend_unit = Unit("", 200, 100, "<node id=\"friend_group\" value=\"ENEMIES\"/>");
    SOActor* player = Unit("", 300, 100, "<node id=\"friend_group\" value=\"PLAYERS\"/>");
    SOActor* heal = Unit("", 300, 300, "<node id=\"friend_group\" value=\"ENEMIES\"/><node id=\"damage\" value=\"-5\"/>");
    heal->SetActorFlag(ACTOR_FLAG_PROJECTILE, true);
    ActorAI* ai = unit->GetAI();
    EXPECT_FALSE(ai->BlocksActor(unit, friend_unit));
    EXPECT_TRUE(ai->BlocksActor(unit, player));
    EXPECT_FALSE(ai->BlocksActor(unit, heal));
    SetUnitAttackTarget(heal, unit);
    EXPECT_TRUE(ai->BlocksActor(unit, heal));
    EXPECT_FALSE(ai->BlocksActor(unit, nullptr));
    unit->SetActorFlag(ACTOR_FLAG_STATIC, true);
    EXPECT_TRUE(ai->BlocksActor(unit, friend_unit));
}

TEST_F(EnemyUnitTest, AnAttackWarningScalesBothTrackSpeedsAndMarksTheGround) {
    File("viz-infos.xml", "<root><array id=\"a\"><node id=\"ring\" opacity=\"0.5\"/></array></root>");
    VizInfo::LoadVizInfos();
    const std::string animations =
        "<array id=\"ANIMATIONS\"><node id=\"smash\" forced_animation_length_in_seconds=\"1\" playback_speed=\"2\" "
        "key_values=\"{{STRING,|Q|warn_viz|Q|,|Q|ring|Q|},{STRING,|Q|warn_viz_shape|Q|,|Q|CONE|Q|}}\" "
        "event_0_trigger_time=\"0.3\" event_0_id=\"damage\"/>"
        "<node id=\"poke\" forced_animation_length_in_seconds=\"1\" "
        "key_values=\"{{STRING,|Q|warn_viz|Q|,|Q|unknown|Q|}}\"/></array>";
    SOActor* unit = Unit(animations);
    Unit(unit)->attack_multiplier = 1.5f;
    ActorAnimationTrack* track = unit->PlayAnimation("smash");
    ActorAIUnit::ShowAttackWarning(unit, track, 40.0f, 150.0f, 120.0f);
    EXPECT_FLOAT_EQ(track->playback_speed, 3.0f);
    EXPECT_FLOAT_EQ(track->base_speed, 3.0f);
    const Array<AttackVisualizer::Telegraph>& warnings = GloomkinGame::Instance().attack_telegraphs.entries;
    ASSERT_EQ(warnings.Count(), 1);
    EXPECT_EQ(warnings[0].area.mode, AttackVisualizer::kModeWarning);
    EXPECT_EQ(warnings[0].area.shape, ATTACK_SHAPE_CONE);
    EXPECT_EQ(warnings[0].area.size, 40.0f);
    EXPECT_FLOAT_EQ(warnings[0].area.time_step, 0.3f);
    ActorAIUnit::ShowAttackWarning(unit, unit->PlayAnimation("smash"), 0.5f, 150.0f, 120.0f);  // no area
    ActorAIUnit::ShowAttackWarning(unit, unit->PlayAnimation("poke"), 40.0f, 150.0f, 120.0f);  // no such viz
    EXPECT_EQ(warnings.Count(), 1);
    // A hit that makes the unit flinch interrupts the warning; one that takes nothing does not.
    for (const float amount : {0.0f, 5.0f}) {
        DamageInfo damage;
        damage.target.Set(unit);
        damage.amount = amount;
        damage.stagger = 1.0f;
        unit->GetAI()->OnTakeDamage(&damage);
        EXPECT_EQ(warnings[0].paused, amount > 0.0f) << amount;
    }
}

// ---- Route behaviours. ----

TEST_F(EnemyUnitTest, ResetRouteEmptiesTheNamedRouteOrEvery) {
    SOActor* unit = Unit(Behaviours({"SeekPlayer", "WanderAround"}));
    auto* seek = static_cast<AIBehaviorRouteBase*>(unit->attributes.behaviors[0]);
    auto* wander = static_cast<AIBehaviorRouteBase*>(unit->attributes.behaviors[1]);
    const struct {
        const char* text;
        int seek_left;
        int wander_left;
    } cases[] = {{"SeekPlayer", 0, 1}, {"WanderAround", 1, 0}, {"", 0, 0}, {"Other", 1, 1}};
    for (const auto& c : cases) {
        seek->route = Array<vec3_t>();
        seek->route.Add(vec3_t{1, 2, 0});
        wander->route = seek->route;
        Command command = Make("reset_route", [&](Command* m) { m->text = c.text; });
        seek->OnCommand(unit, &command);
        wander->OnCommand(unit, &command);
        EXPECT_EQ(seek->route.Count(), c.seek_left) << c.text;
        EXPECT_EQ(wander->route.Count(), c.wander_left) << c.text;
    }
}

TEST_F(EnemyUnitTest, ARouteLosesAPointOnlyWithinTheActorsRadius) {
    const struct {
        float radius;
        float point_x;
        int left;
    } cases[] = {{0, 100, 1}, {0, 100.5f, 2}, {10, 110, 1}, {10, 111, 2}};
    for (const auto& c : cases) {
        SOActor* unit = Unit(Behaviours({"WanderAround"}), 100, 100, "", c.radius);
        auto* wander = static_cast<AIBehaviorRouteBase*>(unit->attributes.behaviors[0]);
        wander->route.Add(vec3_t{c.point_x, 100, 0});
        wander->route.Add(vec3_t{300, 100, 0});
        wander->Think(unit, 0.016f);
        EXPECT_EQ(wander->route.Count(), c.left) << c.radius << " " << c.point_x;
        EXPECT_FLOAT_EQ(wander->steering.x, 1.0f);
    }
}

TEST_F(EnemyUnitTest, SeekPlayerReplansWhenTheNearPlayerMoves) {
    const struct {
        float player_x;
        float moved;
        bool replanned;
    } cases[] = {{400, 5, false}, {250, 5, true}, {250, 4, false}, {400, 61, true}};
    for (const auto& c : cases) {
        SOActor* unit = Unit(Behaviours({"SeekPlayer"}));
        SOActor* player = Kind(ACTOR_KIND_PLAYER, c.player_x, 100);
        auto* seek = static_cast<AIBehaviorSeekPlayer*>(unit->attributes.behaviors[0]);
        seek->PlanRoute(unit);
        ASSERT_GE(seek->route.Count(), 1);  // a roadmap route that ends at the player
        EXPECT_FALSE(Unit(unit)->no_route);
        Place(player, c.player_x, 100 + c.moved);
        seek->Think(unit, 0.016f);
        ASSERT_GE(seek->route.Count(), 1);
        EXPECT_EQ(seek->route[seek->route.Count() - 1].y == 100 + c.moved, c.replanned) << c.player_x << " " << c.moved;
        stage_.DeleteStageObject(player);
    }
}

TEST_F(EnemyUnitTest, AnEmptyRouteIsPlannedAgainOnlyAfterTheDelay) {
    SOActor* unit = Unit(Behaviours({"WanderAround"}), 40, 40);
    auto* wander = static_cast<AIBehaviorWanderAround*>(unit->attributes.behaviors[0]);
    int planned = 0;
    for (int i = 0; i < 12; i++) {
        g_now += 20;
        const int32_t before = wander->last_plan_time;
        wander->route.Clear();
        wander->Think(unit, 0.02f);
        if (wander->last_plan_time != before) planned++;
        for (const vec3_t& point : wander->route) {
            EXPECT_LT(UnitPlanarDistanceSquared(point, Unit(unit)->spawn_position), 300.0f * 300.0f + 1.0f);
            EXPECT_TRUE(stage_.IsPositionInsideStage(point.x, point.y));
        }
    }
    EXPECT_EQ(planned, 2);  // 240 ms with a delay of 100: at 1120 and 1240
}

TEST_F(EnemyUnitTest, ADasherDashesWhenTheWayAheadLeavesTheStage) {
    SOActor* unit = Unit(Behaviours({"WanderAround"}), 10, 50);  // 25 to the left is off the stage
    auto* wander = static_cast<AIBehaviorRouteBase*>(unit->attributes.behaviors[0]);
    const struct {
        bool dasher;
        vec3_t steering;
        int dashes;
    } cases[] = {{true, {-1, 0, 0}, 1}, {true, {1, 0, 0}, 0}, {false, {-1, 0, 0}, 0}};
    for (const auto& c : cases) {
        unit->tags = Tags();
        if (c.dasher) unit->tags.AddTags("DASHER");
        stage_.command_queue.Clear();
        wander->route.Clear();
        wander->steering = c.steering;
        wander->DashIfBlocked(unit);
        const std::vector<std::string> words = QueuedWords(unit);
        EXPECT_EQ(std::count(words.begin(), words.end(), "behavior_dash"), c.dashes) << c.dasher << c.steering.x;
    }
}

// ---- Melee. ----

TEST_F(EnemyUnitTest, AMeleeAttackStartsWhenTheTargetIsInReachAndFaced) {
    const std::string animations =
        "<array id=\"ANIMATIONS\"><node id=\"attack_melee\" forced_animation_length_in_seconds=\"1\"/>"
        "<node id=\"leap\" category=\"MOVEMENT_OVERRIDE\" forced_animation_length_in_seconds=\"1\"/></array>";
    const struct {
        float hit_area;
        float target_x, target_y;
        float angle;
        bool attacks;
    } cases[] = {
        {30, 140, 100, 0.0f, true},     // in reach, faced
        {30, 125, 100, 3.14159f, false},  // near and short: waits to face it
        {60, 125, 100, 3.14159f, false},  // long attack aimed away: the point misses
        {60, 90, 100, 3.14159f, true},    // long attack needs no facing
        {30, 200, 100, 0.0f, false},    // out of reach
        {30, 100, 100, 0.0f, false},    // on the actor: a zero direction fails the facing
    };
    for (const auto& c : cases) {
        SOActor* unit = Unit(Behaviours({"AttackMelee"}) + Custom(Float("hit_area", c.hit_area)) + animations, 100,
                             100, "<node id=\"range\" value=\"40\"/>");
        SOActor* target = Kind(ACTOR_KIND_PLAYER, c.target_x, c.target_y);
        stage_.SetStageObjectAngle(unit, c.angle);
        SetUnitAttackTarget(unit, target);
        Unit(unit)->flags = UNIT_STATE_AGGRO | UNIT_STATE_ATTACKING;
        unit->attributes.behaviors[0]->Think(unit, 0.016f);
        EXPECT_EQ((Unit(unit)->flags & UNIT_STATE_ATTACKING) != 0, c.attacks) << c.hit_area << " " << c.target_x;
        EXPECT_EQ(unit->FindPlayingAnimation("attack_melee") != nullptr, c.attacks) << c.hit_area << " " << c.target_x;
        // During a movement override it does nothing, ATTACKING included.
        unit->StopAllAnimations();
        unit->PlayAnimation("leap");
        const uint32_t flags = Unit(unit)->flags;
        SetUnitAttackTarget(unit, nullptr);
        unit->attributes.behaviors[0]->Think(unit, 0.016f);
        EXPECT_EQ(Unit(unit)->flags, flags);
        stage_.DeleteStageObject(target);
    }
}

// An attack that does not hold the unit still (no movement override) is thought about every
// update while the target stays in reach: the swing under way is not started again, so a player
// next to the unit takes one blow a swing, not one an update.
TEST_F(EnemyUnitTest, AMeleeSwingUnderWayIsNotStartedAgain) {
    const std::string animations =
        "<array id=\"ANIMATIONS\"><node id=\"attack_melee\" category=\"attack\" wrap_mode=\"PLAY_ONCE\" "
        "forced_animation_length_in_seconds=\"0.5\"/></array>";
    SOActor* unit = Unit(Behaviours({"AttackMelee"}) + Custom(Float("hit_area", 30)) + animations, 100, 100,
                         "<node id=\"range\" value=\"40\"/>");
    SOActor* target = Kind(ACTOR_KIND_PLAYER, 140, 100);
    SetUnitAttackTarget(unit, target);
    Unit(unit)->flags = UNIT_STATE_AGGRO;
    auto Swings = [unit]() {
        int count = 0;
        for (const ActorAnimationTrack& track : unit->animation_tracks) {
            count += track.animation && strcmp(track.animation->id.c_str(), "attack_melee") == 0 ? 1 : 0;
        }
        return count;
    };
    for (int update = 0; update < 10; update++) {
        unit->attributes.behaviors[0]->Think(unit, 0.04f);
        EXPECT_EQ(Swings(), 1) << update;
        EXPECT_NE(Unit(unit)->flags & UNIT_STATE_ATTACKING, 0u) << update;
    }
    // Once the swing has played out the next one starts.
    unit->StopAllAnimations();
    unit->attributes.behaviors[0]->Think(unit, 0.04f);
    EXPECT_EQ(Swings(), 1);
    stage_.DeleteStageObject(target);
}

TEST_F(EnemyUnitTest, MeleeAttackCommandsStrikeTheirOwnIndexWithTheTypesShape) {
    SOActor* unit = Unit(Behaviours({"AttackMelee", "AttackMelee_1"}) +
                         Custom(StringValue("melee_type_1", "CIRCLE_SWEEP") + StringValue("melee_type", "BOX") +
                                Float("range_1", 30) + Float("hit_area", 10) + Float("hit_area_1", 10) +
                                Float("damage_1", 7)),
                         100, 100, "<node id=\"range\" value=\"40\"/><node id=\"damage\" value=\"5\"/>");
    Unit(unit)->flags = UNIT_STATE_AGGRO;  // the melee behaviours need it to hear commands
    AI(unit)->ApplyBehaviorPermissions(unit);
    // Attack 0 strikes the circle of radius 10 around (140, 100), which reaches the player at
    // (152, 100) only; attack 1 sweeps from (130, 100) back to (110, 100), which reaches the
    // player at (108, 100) only (a circle around its point would not).
    for (const auto& spot : {std::make_pair("circle_player", 152.0f), std::make_pair("sweep_player", 108.0f)}) {
        SOActor* player = Kind(ACTOR_KIND_PLAYER, spot.second, 100);
        player->id = spot.first;
        player->SetActorFlag(ACTOR_FLAG_SOLID, true);
    }
    const struct {
        int index;  // -1: no key
        const char* hit;
    } cases[] = {{-1, "unit circle_player 0 5"}, {0, "unit circle_player 0 5"}, {1, "unit sweep_player 0 7"},
                 {2, nullptr}};
    for (const auto& c : cases) {
        DamageRecorder applied;
        Unit(unit)->time_since_last_attack = 5.0f;
        Send(unit, "melee_attack", [&](Command* command) {
            if (c.index >= 0) command->parameters->SetKeyValueInteger("index", c.index);
        });
        const std::vector<std::string> expected = c.hit ? std::vector<std::string>{c.hit} : std::vector<std::string>{};
        EXPECT_EQ(applied.lines, expected) << c.index;
        EXPECT_EQ(Unit(unit)->time_since_last_attack, c.hit ? 0.0f : 5.0f) << c.index;
    }
}

// ---- Targeting and spacing. ----

TEST_F(EnemyUnitTest, TargetFinderPicksTheNearestPlayerInSightAndReach) {
    SOActor* unit = Unit(Behaviours({"TargetFinder"}) + Custom(Float("hit_area", 20)), 100, 100,
                         "<node id=\"range\" value=\"100\"/>");
    SOActor* near_player = Kind(ACTOR_KIND_PLAYER, 180, 100);
    SOActor* far_player = Kind(ACTOR_KIND_PLAYER, 100, 220);
    AIBehavior* finder = unit->attributes.behaviors[0];
    finder->Think(unit, 0.1f);
    EXPECT_EQ(GetUnitAttackTarget(unit), near_player);
    // A wall between them hides the near one; the far one (distance 120 < 100 + 20 + 10) is taken.
    SOActor* wall = Kind(ACTOR_KIND_OBSTACLE, 140, 100, 15);
    wall->SetActorFlag(ACTOR_FLAG_SOLID, true);
    finder->Think(unit, 0.1f);
    EXPECT_EQ(GetUnitAttackTarget(unit), far_player);
    Place(far_player, 100, 240);  // now out of reach
    finder->Think(unit, 0.1f);
    EXPECT_EQ(GetUnitAttackTarget(unit), nullptr);
}

namespace {

// The players the player AI's flags say are held (celebrating, no input); the others are free.
SOActor* g_held_players[2] = {nullptr, nullptr};
bool HeldListedFlags(SOActor* player, PlayerAIFlags* flags) {
    flags->blocking = player && (player == g_held_players[0] || player == g_held_players[1]);
    return true;
}

}  // namespace

TEST_F(EnemyUnitTest, TargetFinderTakesTheNearestControllablePlayerInReach) {
    GloomkinGame& game = GloomkinGame::Instance();
    const GloomkinGameServices saved = game.services;
    game.services.get_player_ai_flags = HeldListedFlags;
    game.services.is_player_held = nullptr;  // the flags answer
    SOActor* unit = Unit(Behaviours({"TargetFinder"}) + Custom(Float("hit_area", 20)), 100, 100,
                         "<node id=\"range\" value=\"100\"/>");
    SOActor* near_player = Kind(ACTOR_KIND_PLAYER, 180, 100);
    SOActor* far_player = Kind(ACTOR_KIND_PLAYER, 100, 220);
    Kind(ACTOR_KIND_PLAYER, 100, -60);  // free, but out of reach
    const struct {
        const char* name;
        SOActor* held[2];
        SOActor* target;
    } rows[] = {
        {"both free", {nullptr, nullptr}, near_player},
        {"the near one held", {near_player, nullptr}, far_player},
        {"the far one held", {far_player, nullptr}, near_player},
        {"both held, the free one out of reach", {near_player, far_player}, nullptr},
    };
    AIBehavior* finder = unit->attributes.behaviors[0];
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_held_players[0] = row.held[0];
        g_held_players[1] = row.held[1];
        finder->Think(unit, 0.1f);
        EXPECT_EQ(GetUnitAttackTarget(unit), row.target);
    }
    g_held_players[0] = g_held_players[1] = nullptr;
    game.services = saved;
}

TEST_F(EnemyUnitTest, TargetFriendPicksAHurtFriendWithinReachAndAggroes) {
    File("friend-groups.xml", "<root><array id=\"FRIEND_GROUPS\"><node id=\"PLAYERS\" group_id=\"10\" tolerance=\"0\"/>"
                              "<node id=\"ENEMIES\" group_id=\"100\" tolerance=\"10\"/></array></root>");
    FriendGroup::LoadFriendGroups();
    const std::string enemies = "<node id=\"friend_group\" value=\"ENEMIES\"/><node id=\"range\" value=\"100\"/>";
    SOActor* healer = Unit(Behaviours({"TargetFriend"}), 100, 100, enemies);
    SOActor* whole = Unit("", 130, 100, enemies);
    SOActor* hurt_far = Unit("", 100, 190, enemies);
    SOActor* stranger = Unit("", 150, 100, "<node id=\"friend_group\" value=\"PLAYERS\"/>");
    stranger->attributes.hit_points = 10;
    AIBehavior* finder = healer->attributes.behaviors[0];
    finder->Think(healer, 0.2f);
    EXPECT_EQ(GetUnitAttackTarget(healer), nullptr);
    EXPECT_FALSE(Unit(healer)->flags & UNIT_STATE_AGGRO);
    hurt_far->attributes.hit_points = 50;
    finder->Think(healer, 0.2f);
    EXPECT_EQ(GetUnitAttackTarget(healer), hurt_far);
    EXPECT_TRUE(Unit(healer)->flags & UNIT_STATE_AGGRO);
    Place(hurt_far, 100, 250);  // beyond the reach of 110
    whole->attributes.hit_points = whole->attributes.max_hit_points;
    finder->Think(healer, 0.2f);
    EXPECT_EQ(GetUnitAttackTarget(healer), nullptr);
}

// The friend TargetFriend chooses as the full query of living units round the healer gives it:
// every unit in the sphere tested for contact, then the nearest wounded friend in sight within
// reach, the last of those as near in the query's order.
SOActor* FullQueryFriendChoice(Stage* stage, SOActor* healer) {
    const float reach = ActorCombat::GetAttackRangeWithReach(healer, 0) + healer->collider_bounds.radius_xy;
    Array<int32_t> kinds;
    kinds.Add(ACTOR_KIND_UNIT);
    ActorResultArray* found = QueryLivingActorsAroundActor(healer, &reach, kinds, nullptr);
    if (!found) return nullptr;
    SOActor* nearest = nullptr;
    float best = 0.0f;
    for (int i = 0; i < found->count; i++) {
        SOActor* candidate = found->items[i];
        if (!candidate || candidate == healer || !candidate->stage) continue;
        const ActorAttributes& a = candidate->attributes;
        if (!(a.hit_points > 0.0f) || !(a.hit_points < a.max_hit_points)) continue;
        if (!a.friend_group.IsFriendOf(healer->attributes.friend_group)) continue;
        const float d = UnitPlanarDistanceSquared(UnitPosition(healer), UnitPosition(candidate));
        if (d >= reach * reach || (nearest && d > best)) continue;
        if (!stage->HasLineOfSightBetweenActors(healer, candidate, 16)) continue;
        nearest = candidate;
        best = d;
    }
    stage->query_service->ReleaseActorResultArray(found);
    return nearest;
}

TEST_F(EnemyUnitTest, TargetFriendChoosesTheFriendTheFullQueryChooses) {
    File("friend-groups.xml", "<root><array id=\"FRIEND_GROUPS\"><node id=\"PLAYERS\" group_id=\"10\" tolerance=\"0\"/>"
                              "<node id=\"ENEMIES\" group_id=\"100\" tolerance=\"10\"/></array></root>");
    FriendGroup::LoadFriendGroups();
    const std::string enemies = "<node id=\"friend_group\" value=\"ENEMIES\"/><node id=\"range\" value=\"100\"/>";
    const std::string players = "<node id=\"friend_group\" value=\"PLAYERS\"/>";
    SOActor* healer = Unit(Behaviours({"TargetFriend"}), 300, 300, enemies);
    AIBehavior* finder = healer->attributes.behaviors[0];
    struct Other {
        float x, y;
        bool wounded, friendly;
    };
    // The healer stands at (300, 300) with a reach of 110; units have a radius of 10.
    const struct {
        const char* name;
        std::vector<Other> others;
        int chosen;  // index into others; -1 for none, -2 for one of friends as near
    } cases[] = {
        {"a wounded friend among whole ones",
         {{330, 300, false, true}, {300, 390, true, true}, {270, 300, false, true}}, 1},
        {"none wounded", {{330, 300, false, true}, {300, 390, false, true}}, -1},
        {"a wounded stranger is no choice", {{330, 300, true, false}, {300, 390, true, true}}, 1},
        {"wounded out of reach", {{300, 420, true, true}, {330, 300, false, true}}, -1},
        {"the nearer of two", {{300, 390, true, true}, {340, 300, true, true}}, 1},
        {"a whole friend blocks the sight",
         {{300, 340, false, true}, {300, 390, true, true}, {220, 300, true, true}}, 2},
        {"two as near", {{330, 300, false, true}, {260, 300, true, true}, {300, 330, false, true},
                         {340, 300, true, true}, {300, 270, false, true}}, -2},
        {"three as near", {{300, 340, true, true}, {330, 330, false, true}, {340, 300, true, true},
                           {270, 270, false, true}, {260, 300, true, true}, {300, 260, false, true}}, -2},
    };
    for (const auto& c : cases) {
        std::vector<SOActor*> others;
        for (const Other& o : c.others) {
            SOActor* other = Unit("", o.x, o.y, o.friendly ? enemies : players);
            if (o.wounded) other->attributes.hit_points = 0.5f * other->attributes.max_hit_points;
            others.push_back(other);
        }
        SOActor* expected = FullQueryFriendChoice(&stage_, healer);
        finder->Think(healer, 0.2f);
        EXPECT_EQ(GetUnitAttackTarget(healer), expected) << c.name;
        if (c.chosen >= 0) {
            EXPECT_EQ(expected, others[c.chosen]) << c.name;
        } else if (c.chosen == -1) {
            EXPECT_EQ(expected, nullptr) << c.name;
        } else {
            EXPECT_NE(expected, nullptr) << c.name;
        }
        // The case's units leave the healer's reach, dead.
        for (SOActor* other : others) {
            other->attributes.hit_points = 0.0f;
            Place(other, 900, 560);
        }
    }
}

TEST_F(EnemyUnitTest, AvoidFriendsPushesByTheGapAndCoincidingActorsApartAtRandom) {
    const float r = 10, range = 40;
    const struct {
        float dx, dy;
        float x, y;
    } cases[] = {{30, 0, 30 * 0.5f / 20, 0},  // gap R/2: offset x (1 - 1/2) / (R/2)
                 {0, 5, 0, 1},               // inside the neighbour: unit length
                 {50, 0, 0, 0},              // just beyond the range
                 {10, 0, 1, 0}};             // on the edge
    for (const auto& c : cases) {
        const vec3_t push = AIBehaviorAvoidFriends::Push(c.dx, c.dy, r, range);
        EXPECT_NEAR(push.x, c.x, 1e-5f) << c.dx << " " << c.dy;
        EXPECT_NEAR(push.y, c.y, 1e-5f) << c.dx << " " << c.dy;
    }
    const vec3_t a = AIBehaviorAvoidFriends::Push(0, 0, r, range);
    const vec3_t b = AIBehaviorAvoidFriends::Push(0, 0, r, range);
    EXPECT_NEAR(a.x * a.x + a.y * a.y, 1.0f, 1e-5f);
    EXPECT_FALSE(a.x == b.x && a.y == b.y);
}

TEST_F(EnemyUnitTest, AvoidFriendsStopsPushingDuringAMovementOverride) {
    const std::string more = Behaviours({"AvoidFriends"}) +
                             "<array id=\"ANIMATIONS\"><node id=\"leap\" category=\"MOVEMENT_OVERRIDE\" "
                             "forced_animation_length_in_seconds=\"1\"/></array>";
    SOActor* unit = Unit(more, 100, 100);
    Unit(more, 115, 100);
    auto* avoid = static_cast<AIBehaviorAvoidFriends*>(unit->attributes.behaviors[0]);
    for (int i = 0; i < 80 && avoid->steering.x == 0.0f; i++) {
        Tick(16);
        avoid->Think(unit, 0.016f);
    }
    EXPECT_LT(avoid->steering.x, 0.0f);  // away from the friend on its right
    unit->PlayAnimation("leap");
    for (int i = 0; i < 80 && avoid->steering.x != 0.0f; i++) {
        Tick(16);
        avoid->Think(unit, 0.016f);
    }
    EXPECT_EQ(avoid->steering.x, 0.0f);
}

// ---- Simple movement. ----

TEST_F(EnemyUnitTest, ADashOfAQuarterSecondEndsInOneStepAtItsEnd) {
    SOActor* unit = Unit(Behaviours({"Dash"}) +
                         "<array id=\"ANIMATIONS\"><node id=\"dash\" forced_animation_length_in_seconds=\"1\"/></array>");
    EXPECT_EQ(Ints(Unit(unit)->battle_capabilities), (std::vector<int32_t>{26, BATTLE_CAPABILITY_MOVEMENT}));
    unit->SetActorFlag(ACTOR_FLAG_SOLID, true);
    auto* dash = static_cast<AIBehaviorDash*>(unit->attributes.behaviors[0]);
    Send(unit, "behavior_dash");
    ASSERT_EQ(dash->dash_timer, 1.0f);
    EXPECT_FALSE(unit->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_NE(unit->FindPlayingAnimation("dash"), nullptr);
    EXPECT_EQ(QueuedWords(unit), std::vector<std::string>{"reset_route"});
    const vec3_t end = dash->dash_end;
    Send(unit, "behavior_dash");  // a running dash is not restarted
    EXPECT_EQ(dash->dash_timer, 1.0f);
    dash->Think(unit, 0.25f);
    EXPECT_EQ(dash->dash_timer, 0.0f);
    EXPECT_EQ(unit->transform.position[0], end.x);
    EXPECT_EQ(unit->transform.position[1], end.y);
    EXPECT_TRUE(unit->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_TRUE(unit->FindPlayingAnimation("dash") == nullptr || unit->FindPlayingAnimation("dash")->stopping);
}

TEST_F(EnemyUnitTest, TurningTowardsTheTargetStepsAndLandsOnItsAngle) {
    const struct {
        float limit;
        float speed;
        float target_y;
        float turn_speed;
        float start;
        float expected;
    } cases[] = {{32, 0, 100, 1, 0.0f, 0.0f},            // already facing it
                 {32, 0, 300, 1, 0.0f, 0.5f},            // one step of 1 rad/s x 0.5 s
                 {32, 0, 300, 10, 0.0f, 1.5707964f},     // a larger step lands on the angle
                 {0, 5, 300, 10, 0.0f, 0.0f},            // moving, far and limit 0: keeps heading
                 {0, 5, 100, 10, 3.1415926f, 0.0f}};     // moving but near: turns (lands)
    for (const auto& c : cases) {
        SOActor* unit = Unit(Behaviours({"TurnTowardsAttackTarget"}) +
                                 Custom(Float("turn_behavior_velocity_limit", c.limit)),
                             100, 100, "<node id=\"turn_speed\" value=\"" + std::to_string(c.turn_speed) + "\"/>");
        SOActor* target = Kind(ACTOR_KIND_PLAYER, c.target_y == 100 ? 130 : 100, c.target_y);
        SetUnitAttackTarget(unit, target);
        stage_.SetStageObjectAngle(unit, c.start);
        unit->linear_velocity[0] = c.speed;
        unit->attributes.behaviors[0]->Think(unit, 0.5f);
        EXPECT_NEAR(unit->transform.angles[2], c.expected, 1e-4f) << c.limit << " " << c.target_y;
        stage_.DeleteStageObject(target);
    }
}

TEST_F(EnemyUnitTest, FleeAndAvoidPlayerSteerAwayFromTheNearestPlayer) {
    SOActor* unit = Unit(Behaviours({"Flee", "AvoidPlayer"}), 100, 100);
    AIBehavior* flee = unit->attributes.behaviors[0];
    auto* avoid = static_cast<AIBehaviorAvoidPlayer*>(unit->attributes.behaviors[1]);
    avoid->steering = vec3_t{0, 7, 0};
    avoid->Think(unit, 0.1f);  // no player: the last steering stays
    EXPECT_EQ(avoid->steering.y, 7.0f);
    EXPECT_EQ(flee->GetSteering(unit).x, 0.0f);
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 200, 100);
    avoid->Think(unit, 0.1f);  // exactly 100 away
    EXPECT_EQ(avoid->steering.x, 0.0f);
    EXPECT_EQ(avoid->steering.y, 0.0f);
    EXPECT_EQ(flee->GetSteering(unit).x, -1.0f);
    Place(player, 160, 100);
    avoid->Think(unit, 0.1f);
    EXPECT_EQ(avoid->steering.x, -1.0f);
}

namespace {

// The player AI's flags of every player say "held" (celebrating, no input).
bool HeldPlayerFlags(SOActor*, PlayerAIFlags* flags) {
    flags->blocking = true;
    return true;
}

}  // namespace

TEST_F(EnemyUnitTest, UnitsSeeThePlayersOfTheGameCoresSlotsAndFleeOnlyTargetableOnes) {
    GloomkinGame& game = GloomkinGame::Instance();
    const GloomkinGameServices saved = game.services;
    const struct {
        int slot;     // the player's slot, -1: none (a PLAYER actor the game does not know)
        bool held;    // the player AI holds the player: living, but not targetable
        float flee_x;  // the flee steering's x (the player at +x)
        bool sought;  // the chasing route's target is the player
    } cases[] = {{0, false, -1.0f, true}, {-1, false, 0.0f, false}, {2, false, -1.0f, true}, {0, true, 0.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << c.held);
        SOActor* unit = Unit(Behaviours({"Flee", "SeekPlayer"}), 100, 100);
        unit->tags.AddTag("CAN_GO_ANYWHERE");
        SOActor* player = Kind(ACTOR_KIND_PLAYER, 200, 100);
        PlayerSlots::Clear();
        if (c.slot >= 0) {
            game.players.players[c.slot].Set(player);
            game.players.count = c.slot + 1;  // the slots before it stay empty
        }
        game.services.get_player_ai_flags = c.held ? HeldPlayerFlags : nullptr;
        EXPECT_EQ(unit->attributes.behaviors[0]->GetSteering(unit).x, c.flee_x);
        auto* seek = static_cast<AIBehaviorSeekPlayer*>(unit->attributes.behaviors[1]);
        seek->PlanRoute(unit);
        EXPECT_EQ(seek->target_player.Get(), c.sought ? player : nullptr);
        stage_.KillActorQuietly(unit);
        stage_.KillActorQuietly(player);
        PlayerSlots::Clear();
    }
    game.services = saved;
}

TEST_F(EnemyUnitTest, AvoidTrapsSteersOffAnOverlappingTrap) {
    SOActor* unit = Unit(Behaviours({"AvoidTraps"}), 100, 100);
    auto* avoid = static_cast<AIBehaviorAvoidTraps*>(unit->attributes.behaviors[0]);
    avoid->Think(unit, 0.1f);
    EXPECT_EQ(avoid->steering.y, 0.0f);
    SOActor* trap = Kind(ACTOR_KIND_TRAP, 100, 130, 5);
    // Size 10: the trap's box reaches the unit within 10 + 20 + 5 once the cache lists it.
    trap->GetActorType()->custom_key_values.SetKeyValueFloat("size", 10.0f);
    test_support::CachedActors cached;
    cached.Start(trap);
    avoid->Think(unit, 0.1f);
    EXPECT_EQ(avoid->steering.y, -1.0f);
    Place(trap, 100, 140);
    avoid->Think(unit, 0.1f);
    EXPECT_EQ(avoid->steering.y, 0.0f);
}

}  // namespace actor_test
