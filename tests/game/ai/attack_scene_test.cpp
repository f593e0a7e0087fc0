// A player attacking units on a running headless stage, through the real player AI, its
// player data and inventory and the item functions its weapon's type describes: a sword press
// hits the unit in front for the rounded damage and raises the primary attack's trigger, a
// press late enough in a swing chains the next swing, a bow's arrow flies and strikes, the
// player turns during an attack only when the attack's movement steers by its aim, and the
// project's own weapons attack with the project's player.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/data_exports.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/actor_data_exports.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/movement.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/decal_type.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/items/damage_rules.h"
#include "game/items/item_database.h"
#include "game/items/item_function.h"
#include "game/items/item_function_projectiles.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/game/ai/scene_fixture.h"
#include "tests/project_art.h"
#include "tests/project_resources.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {

namespace {

// The aim the item functions and movements read, set by the test.
vec3_t& TestAim() {
    static vec3_t aim = {0, 0, 0};
    return aim;
}
vec3_t ReadTestAim(SOActor*) { return TestAim(); }

class AttackSceneTest : public SceneTest {
protected:
    void SetUpScene() override {
        TestAim() = vec3_t{0, 0, 0};
        GetCombatServices().get_player_aim_direction = ReadTestAim;
    }
    void TearDownScene() override { TestAim() = vec3_t{0, 0, 0}; }
    void TearDown() override {
        SceneTest::TearDown();
        // The controllers go after the actors whose animations play through them.
        if (controllers_) ActorAnimationController::ClearRegistry();
    }
    // The framework's and the game's animation controllers, as the program registers them.
    void AnimationControllers() {
        ActorAnimationController::RegisterFrameworkControllers();
        ActorAnimationController::RegisterGameControllers();
        controllers_ = true;
    }

    // The item types of a file holding these arrays, loaded into the item database.
    void ItemTypes(const std::string& arrays) {
        File(ItemType::kFile, "<root>" + arrays + "</root>");
        ItemDatabase::Instance().LoadItemTypes();
    }
    void Movements(const std::string& nodes) {
        File("movements.xml", "<root><array id=\"a\">" + nodes + "</array></root>");
        Movement::ClearMovements();
        Movement::LoadMovements();
    }
    // An attack animation node of the player with "action" events at the given seconds (the
    // second and later named "action2", "action3" ...).
    static std::string Attack(const std::string& id, float length, const std::vector<float>& actions) {
        std::string node = "<node id=\"" + id + "\" category=\"ATTACK\" forced_animation_length_in_seconds=\"" +
                           std::to_string(length) + "\" fade_in_duration=\"0\" fade_out_duration=\"0\"";
        for (size_t i = 0; i < actions.size(); i++) {
            const std::string n = std::to_string(i);
            node += " event_" + n + "_trigger_time=\"" + std::to_string(actions[i]) + "\" event_" + n + "_id=\"action" +
                    (i ? std::to_string(i + 1) : "") + "\"";
        }
        return node + "/>";
    }
    // A started player of the players' friend group at (x, y) facing +x, with the weapon of
    // the type id equipped.
    SOActor* ArmedPlayer(float x, float y, ActorType* type, const char* weapon) {
        SOActor* player = StartedPlayer(x, y, type);
        Arm(player, weapon);
        return player;
    }
    // A new weapon of the type id in the player's hands (the one it held is deleted).
    void Arm(SOActor* player, const char* weapon) {
        GXItem* item = ItemDatabase::Instance().CreateItem(weapon, 1, 1);
        EXPECT_NE(item, nullptr) << weapon;
        if (item) {
            EXPECT_TRUE(AI(player)->player_data.inventory.EquipItemFor(item, true, player));
        }
    }
    // The player presses ATTACK_1.
    void PressAttack(SOActor* player) { Press(player, g_game_buttons.attack_1); }
    int CountKind(SOActor* player, int32_t kind) {
        int count = 0;
        for (int32_t k : TriggerKinds(player)) count += k == kind ? 1 : 0;
        return count;
    }
    static std::vector<std::string> Popups() { return test_support::Texts(test_support::MessageKind::kPopup); }

    bool controllers_ = false;
};

// A two-swing sword: a cone of reach 70 and half angle 60 degrees in front of the player, the
// second swing striking twice; a press after 60 % of a swing chains the next. No knockback,
// no auto-aim.
const char kTwoSwingSword[] =
    "<array id=\"BLADE\"><node id=\"info\" name=\"Blade\" slot=\"WEAPON\"/>"
    "<node id=\"func_1\" func=\"MELEE_COMBO\" animations=\"cut_1,cut_2\" querys=\"CONE,CONE\" "
    "damages=\"10.6,4.4\" key.FLOAT.hit_buffer_time_threshold=\"0.6\" key.STRING.ranges=\"70,70\" "
    "key.STRING.arcs=\"0.5,0.5\"/></array>";

}  // namespace

TEST_F(AttackSceneTest, ASwordPressHitsTheUnitInFrontAndALatePressChainsTheNextSwing) {
    const std::string cuts = Attack("cut_1", 0.5f, {0.15f}) + Attack("cut_2", 0.5f, {0.1f, 0.3f});
    ActorType* type = PlayerType(cuts);
    ItemTypes(kTwoSwingSword);
    const struct {
        const char* name;
        float second_press;  // seconds into the first swing
        std::vector<std::string> hits;
        float hit_points_after;
    } rows[] = {
        // 10.6 rounds to 11; the press at 20 % of the swing is dropped.
        {"early", 0.1f, {"player unit 0 11"}, 89},
        // At 80 % it chains the second swing, whose two moments deal 4.4 each, rounded to 4.
        {"late", 0.4f, {"player unit 0 11", "player unit 0 4", "player unit 0 4"}, 81},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SOActor* player = ArmedPlayer(300, 300, type, "BLADE");
        SOActor* unit = Unit(350, 300);
        SOActor* aside = Unit(300, 360);  // beside the player, out of the cone
        Triggers(player);
        DamageRecorder applied;
        test_support::ClearMessages();

        PressAttack(player);
        ASSERT_NE(player->FindPlayingAnimation("cut_1"), nullptr);
        Run(row.second_press);
        PressAttack(player);
        Run(1.2f - row.second_press);

        EXPECT_EQ(applied.lines, row.hits);
        EXPECT_FLOAT_EQ(unit->attributes.hit_points, row.hit_points_after);
        EXPECT_FLOAT_EQ(aside->attributes.hit_points, 100.0f);
        // Every moment of the primary attack raised its trigger, naming the unit it struck.
        const std::vector<trigger_test::RecordedEvent>& events = Triggers(player).events;
        ASSERT_EQ(CountKind(player, TRIGGER_ATTACK_PRIMARY), static_cast<int>(row.hits.size()));
        for (const trigger_test::RecordedEvent& event : events) {
            if (event.kind != TRIGGER_ATTACK_PRIMARY) continue;
            EXPECT_EQ(event.actor, player);
            EXPECT_EQ(event.targets, std::vector<SOActor*>{unit});
        }
        EXPECT_EQ(Popups(), std::vector<std::string>{});
        // Nothing plays or waits any more.
        EXPECT_EQ(player->FindPlayingAnimationByCategory("ATTACK"), nullptr);
        EXPECT_FALSE(AI(player)->player_data.inventory.IsBusy());

        RemovePlayer(player);
        players_.clear();
        stage_.DeleteStageObject(unit);
        stage_.DeleteStageObject(aside);
    }
}

TEST_F(AttackSceneTest, ABowsArrowFliesFromThePlayerAndStrikesTheUnitAhead) {
    // The arrow's type with the model, shadow and textures it names, drawn as the program draws it.
    for (const std::string& name : ProjectResourcesNamedBy({"actors/projectiles/player-arrow.xml", "viz-infos.xml"})) {
        ProjectFile(name.c_str());
    }
    GetActorRendererRegistry().Register(new ActorRendererModel());
    VizInfo::LoadVizInfos();
    ActorType* type = PlayerType(Attack("loose", 0.4f, {0.1f}));
    ItemTypes(
        "<array id=\"LONGBOW\"><node id=\"info\" name=\"Longbow\" slot=\"WEAPON\"/>"
        "<node id=\"func_1\" func=\"SHOOT_PROJECTILES\" animations=\"loose\" damages=\"7.5\" "
        "key.ACTOR_TYPE.projectile=\"actors/projectiles/player-arrow.xml\"/></array>");
    SOActor* player = ArmedPlayer(200, 300, type, "LONGBOW");
    SOActor* unit = Unit(450, 300);
    Triggers(player);
    DamageRecorder applied;
    test_support::ClearMessages();

    PressAttack(player);
    Run(0.12f);
    // The arrow left the player along its facing and is on its way.
    SOActor* arrow = nullptr;
    for (int i = 0; i < stage_.GetNumActors(); i++) {
        SOActor* actor = stage_.GetActorByIndex(i);
        if (SOActor::GetActorKind(actor) == ACTOR_KIND_PROJECTILE) arrow = actor;
    }
    ASSERT_NE(arrow, nullptr);
    arrow->id = "arrow";
    StageObjectHandle shot;
    shot.Set(arrow);
    EXPECT_EQ(SOActor::GetRootOwner(arrow), player);
    EXPECT_GT(arrow->linear_velocity[0], 500.0f);
    EXPECT_NEAR(arrow->linear_velocity[1], 0.0f, 1e-3f);
    EXPECT_TRUE(applied.records.empty());

    Run(0.6f);
    // One hit: the arrow's, 7.5 rounded to 8; the arrow is spent.
    EXPECT_EQ(applied.lines, std::vector<std::string>{"arrow unit 0 8"});
    EXPECT_FLOAT_EQ(unit->attributes.hit_points, 92.0f);
    EXPECT_TRUE(!GetActor(shot) || GetActor(shot)->state == ACTOR_STATE_DYING);
    // The strike counts as the primary attack for the player's affixes.
    EXPECT_EQ(CountKind(player, TRIGGER_ATTACK_PRIMARY), 1);
    EXPECT_EQ(Popups(), std::vector<std::string>{});
}

// The player turns during an attack only while the attack's movement follows its aim; a
// movement along its facing (also one that steps back against it), or none, keeps the facing
// the attack started with.
TEST_F(AttackSceneTest, ThePlayerTurnsDuringAnAttackOnlyWhenItsMovementSteersByTheAim) {
    Movements("<node id=\"steer\" func=\"CURVE\" move_dir_type=\"PRIORITY_CONTROL_DIR\" curve=\"0,1,1,1\"/>"
              "<node id=\"drive\" func=\"CURVE\" curve=\"0,1,1,1\"/>"
              "<node id=\"back\" func=\"CURVE\" curve=\"0,-1,1,-1\"/>");
    ActorType* type = PlayerType(Attack("lunge_cut", 1.0f, {0.9f}));
    const struct {
        const char* movement;
        bool turns;
    } rows[] = {{"steer", true}, {"drive", false}, {"back", false}, {"", false}};
    std::string arrays;
    for (const auto& row : rows) {
        arrays += std::string("<array id=\"W_") + row.movement + "\"><node id=\"info\" name=\"W\" slot=\"WEAPON\"/>"
                  "<node id=\"func_1\" func=\"MELEE_COMBO\" animations=\"lunge_cut\" movements=\"" + row.movement +
                  "\"/></array>";
    }
    ItemTypes(arrays);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.movement);
        TestAim() = vec3_t{0, 0, 0};
        SOActor* player = ArmedPlayer(300, 300, type, (std::string("W_") + row.movement).c_str());
        player->attributes.turn_speed = 10.0f;
        PressAttack(player);
        Run(0.1f);
        ASSERT_NE(player->FindPlayingAnimation("lunge_cut"), nullptr);
        ASSERT_FLOAT_EQ(player->transform.GetAngle(), 0.0f);
        // Mid-attack the aim swings to +y.
        TestAim() = vec3_t{0, 1, 0};
        Run(0.3f);
        ASSERT_NE(player->FindPlayingAnimation("lunge_cut"), nullptr);
        if (row.turns) {
            EXPECT_GT(player->transform.GetAngle(), 0.5f);
        } else {
            EXPECT_FLOAT_EQ(player->transform.GetAngle(), 0.0f);
        }
        RemovePlayer(player);
        players_.clear();
    }
}

// The project's weapons with the project's player: every attack animation they name is the
// player's and has its action moments, every movement is known, the projectiles are flying
// actor types; and the sword's first swing strikes a unit in front.
TEST_F(AttackSceneTest, TheProjectsWeaponsAttackWithTheProjectsPlayer) {
    // The player's and the projectiles' types and the weapons' file, with the models, clips,
    // shadows and textures they name; the renderers and animation controllers the program
    // registers for them.
    for (const std::string& name :
         ProjectResourcesNamedBy({"actors/player.xml", "movements.xml", "viz-infos.xml",
                                  "actors/projectiles/player-arrow.xml", "actors/projectiles/player-fire-orb.xml",
                                  ItemType::kFile})) {
        ProjectFile(name.c_str());
    }
    GetActorRendererRegistry().Register(new ActorRendererModel());
    GetActorRendererRegistry().Register(new ActorRendererModelSkinned());
    AnimationControllers();
    Movement::ClearMovements();
    Movement::LoadMovements();
    VizInfo::LoadVizInfos();
    ActorType* player_type = ActorType::LoadActorType("actors/player.xml");
    ASSERT_NE(player_type, nullptr);
    EXPECT_NE(player_type->model, nullptr);
    test_support::ClearMessages();
    ASSERT_GT(ItemDatabase::Instance().LoadItemTypes(), 0);
    SOActor* player = ArmedPlayer(300, 300, player_type, "SWORD");
    // The player's first bar pictures are asked of the engine once in a process.
    test_support::ClearMessages();

    // Each weapon has a primary and a special attack.
    for (const char* weapon : {"SWORD", "BOW", "STAFF", "SWORD"}) {
        SCOPED_TRACE(weapon);
        Arm(player, weapon);
        GXItem* item = AI(player)->player_data.inventory.GetItemInSlot(ITEM_SLOT_WEAPON);
        ASSERT_NE(item, nullptr);
        const ItemType* type = item->item_type;
        GXItemFunction* functions[] = {item->primary_function, item->secondary_function};
        const ItemFunctionDescription* descriptions[] = {&type->primary, &type->secondary};
        for (int f = 0; f < 2; f++) {
            GXItemFunction* function = functions[f];
            ASSERT_NE(function, nullptr) << descriptions[f]->func.c_str();
            ASSERT_GT(function->GetAnimationCount(), 0);
            for (int i = 0; i < function->GetAnimationCount(); i++) {
                const ActorAnimation* animation = function->GetResolvedAnimation(i);
                ASSERT_NE(animation, nullptr) << function->animation_ids[i].c_str();
                EXPECT_STREQ(animation->category.c_str(), "ATTACK");
                bool has_action = false;
                for (const ActorAnimationEvent* event : animation->events) {
                    has_action = has_action || std::strncmp(event->id.c_str(), "action", 6) == 0;
                }
                EXPECT_TRUE(has_action) << animation->id.c_str();
            }
            for (const Movement* movement : function->movements) EXPECT_NE(movement, nullptr);
            ActorType* projectile = nullptr;
            if (auto* shoot = dynamic_cast<GXItemFunctionShootProjectiles*>(function)) {
                projectile = shoot->projectile_type;
            } else if (auto* lob = dynamic_cast<GXItemFunctionBallisticProjectiles*>(function)) {
                projectile = lob->projectile_type;
            }
            if (projectile) {
                ASSERT_NE(projectile->ai, nullptr);
                EXPECT_STREQ(projectile->ai->GetName(), "Projectile");
                EXPECT_GT(projectile->attributes.max_move_speed, 0.0f);
            }
            const char* kind = descriptions[f]->func.c_str();
            const bool shoots =
                std::strcmp(kind, "SHOOT_PROJECTILES") == 0 || std::strcmp(kind, "BALLISTIC_PROJECTILES") == 0;
            EXPECT_EQ(projectile != nullptr, shoots);
        }
    }
    EXPECT_EQ(Popups(), std::vector<std::string>{});

    // The sword's first swing: 10 damage to the unit in front.
    SOActor* unit = Unit(350, 300);
    DamageRecorder applied;
    PressAttack(player);
    Run(0.4f);
    ASSERT_EQ(applied.records.size(), 1u);
    EXPECT_EQ(GetActor(applied.records[0].target), unit);
    EXPECT_FLOAT_EQ(applied.records[0].amount, 10.0f);
}

}  // namespace actor_test
