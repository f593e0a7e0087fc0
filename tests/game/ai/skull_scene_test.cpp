// The skull throw on a running headless stage, through the real player AI, its player data and
// inventory, the project's player, head items and thrown-skull type: the skull-throw press
// throws the skull at the action moment of the throw, leaving the player headless; the skull
// flies into the unit in front, which loses the throw's rounded damage, and the player's
// SKULL_HIT_ENEMY affixes fire; stepping up to the resting skull, or waiting out the automatic
// return, brings it back onto the player's head.
#include <cmath>
#include <string>
#include <vector>

#include "framework/actors/actor_data_exports.h"
#include "framework/actors/actor_prop.h"
#include "framework/actors/friend_group.h"
#include "framework/actors/movement.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/flow/cobaltfern_delegate.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/stage/objects/decal_type.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/items/damage_rules.h"
#include "game/items/gx_item.h"
#include "game/items/hat_function.h"
#include "game/items/item_database.h"
#include "game/items/item_function.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/project_resources.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {

namespace {

constexpr float kStep = 0.02f;

// The stage steps only under an active delegate.
class SkullSceneDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "SkullScene"; }
};

class SkullSceneTest : public PlayerAITest {
protected:
    void SetUp() override {
        PlayerAITest::SetUp();
        RegisterGloomkinAIClasses();
        InstallUnitCombatServices();
        InstallDamageRulesCombatServices();
        InstallDamageRulesAIServices();
        InstallItemFunctionAIServices();
        for (const char* word : {"melee_attack", "reset_route", "player_damaged", "enemy_damaged",
                                 "reset_or_add_status_effect", "deflect_projectile", "grab_head"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        // The throw goes along the player's facing: no aim stick, no pointer.
        GetCombatServices().get_player_aim_direction = [](SOActor*) { return vec3_t{0, 0, 0}; };
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("mouseaim", false);
        FillActorDataExports(&DRI_DataExports);
        saved_kind_function_ = g_actor_kind_function;
        g_actor_kind_function = [](const SOActor* actor) { return SOActor::GetActorKind(actor); };
        // The game's start-up: the hat functions, the skull record of the player AI.
        HatFunctionManager::Init();
        GXItem::Services().thrown_skull = GetPlayerThrownSkull;
        GXItem::Services().set_thrown_skull = SetPlayerThrownSkull;
        for (const char* name : {"friend-groups.xml", "actors/player.xml", "actors/projectiles/skull.xml",
                                 "movements.xml", "viz-infos.xml", "models/cube.model", ItemType::kFile}) {
            ProjectFile(name);
        }
        FriendGroup::DeleteFriendGroups();
        ASSERT_EQ(FriendGroup::LoadFriendGroups(), 4);
        Movement::ClearMovements();
        Movement::LoadMovements();
        VizInfo::LoadVizInfos();
        GloomkinGame& game = GloomkinGame::Instance();
        saved_skull_type_ = game.resources.actor_type_skull;
        game.resources.actor_type_skull = ActorType::LoadActorType("actors/projectiles/skull.xml");
        ASSERT_NE(game.resources.actor_type_skull, nullptr);
        player_type_ = ActorType::LoadActorType("actors/player.xml");
        ASSERT_NE(player_type_, nullptr);
        ASSERT_GT(ItemDatabase::Instance().LoadItemTypes(), 0);
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.AddDelegate(new SkullSceneDelegate());
        framework.SetActiveDelegate("SkullScene");
        framework.setting_handles[SETTING_enabled_collisions] = &collisions_;
        framework.setting_handles[SETTING_enabled_ai] = &ai_;
        framework.setting_handles[SETTING_enabled_update] = &update_;
        framework.setting_handles[SETTING_update_interactions] = &interactions_;
        collisions_.value = ai_.value = update_.value = interactions_.value = true;
        FlattenFloor();
        stage_.StartGame();
    }
    void TearDown() override {
        // The players' items go before the types they were made of.
        for (SOActor* player : players_) RemovePlayer(player);
        ItemDatabase::Instance().Free();
        ClearKeyValueTemplates();
        DataManager::GetProgramInstance().UnloadDatabaseByName(ItemType::kFile);
        HatFunctionManager::Clear();
        GXItem::Services() = ItemServices();
        GloomkinGame::Instance().resources.actor_type_skull = saved_skull_type_;
        GloomkinGame::Instance().minimap_markers.markers.Clear();
        Movement::ClearMovements();
        VizInfo::Clear();
        DecalType::FreeAll();
        ClearActorDataExports(&DRI_DataExports);
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.setting_handles[SETTING_enabled_collisions] = nullptr;
        framework.setting_handles[SETTING_enabled_ai] = nullptr;
        framework.setting_handles[SETTING_enabled_update] = nullptr;
        framework.setting_handles[SETTING_update_interactions] = nullptr;
        framework.DeleteDelegates();
        g_actor_kind_function = saved_kind_function_;
        DamageRules::Services() = DamageRulesServices();
        RemoveItemFunctionAIServices();
        PlayerAITest::TearDown();
    }

    void ProjectFile(const char* name) {
        const std::string text = ProjectResource(name);
        ASSERT_FALSE(text.empty()) << name;
        ui_test::UIServices::Files()[name] = text;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        files_.insert(name);
    }
    // A started project player of the players' group at (x, y) facing +x, wearing the head item.
    SOActor* HattedPlayer(float x, float y, const char* hat) {
        SOActor* player = SpawnPlayer(x, y, player_type_);
        player->attributes.friend_group.SetGroup(FriendGroup::GetFriendGroup("PLAYERS"));
        player->GetAI()->OnGameStart(player);
        players_.push_back(player);
        GXItem* item = ItemDatabase::Instance().CreateItem(hat, 1, 1);
        EXPECT_NE(item, nullptr) << hat;
        if (item) EXPECT_TRUE(AI(player)->player_data.inventory.EquipItemFor(item, true, player));
        // The placeholder model has no bones: the head the skull leaves from is a prop 30 above
        // the feet.
        player->RemovePropWithId("PROP_HEAD_0");
        ActorProp* head = player->AddPropWithId("PROP_HEAD_0", "", Type("actors/head_prop.xml"), "");
        EXPECT_NE(head, nullptr);
        if (head) {
            const float mount[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -30, 0, 0, 0, 1};
            head->SetMountTransform(mount);
            head->UpdateTransform();
        }
        return player;
    }
    // A started enemy unit of 100 hit points at (x, y) with no behaviours.
    SOActor* Unit(float x, float y) {
        const std::string collider =
            "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"16\"/>"
            "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
        SOActor* unit = Spawn(TypeWith("actors/skull_target" + std::to_string(units_++) + ".xml", new ActorAIUnit(),
                                       collider,
                                       "<node id=\"max_hit_points\" value=\"100\"/>"
                                       "<node id=\"actor_flags\" value=\"SOLID\"/>"
                                       "<node id=\"friend_group\" value=\"ENEMIES\"/>"),
                              ACTOR_FLAG_ALIVE, x, y);
        unit->id = "unit";
        unit->attributes.hit_points = 100.0f;
        unit->GetAI()->OnGameStart(unit);
        unit->state = ACTOR_STATE_ALIVE;
        return unit;
    }
    // The player presses the skull-throw action (its controller's button-down command).
    void PressSkullThrow(SOActor* player) {
        Send(player, "controller_button_down", [](Command* c) { c->integer_value = g_game_buttons.attack_3; });
    }
    void Run(float seconds) {
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps; i++) stage_.Step(kStep);
    }
    // Steps until the condition holds, at most the seconds; true when it held.
    template <typename Condition>
    bool RunUntil(float seconds, Condition condition) {
        const int steps = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < steps && !condition(); i++) stage_.Step(kStep);
        return condition();
    }

    KeyValueBoolean collisions_{"enabled_collisions"};
    KeyValueBoolean ai_{"enabled_ai"};
    KeyValueBoolean update_{"enabled_update"};
    KeyValueBoolean interactions_{"update_interactions"};
    int (*saved_kind_function_)(const SOActor*) = nullptr;
    ActorType* saved_skull_type_ = nullptr;
    ActorType* player_type_ = nullptr;
    std::vector<SOActor*> players_;
    int units_ = 0;
};

}  // namespace

TEST_F(SkullSceneTest, TheThrownSkullStrikesTheUnitInFrontAndComesBackOntoThePlayersHead) {
    const struct {
        const char* hat;
        float damage;  // the head item's func_1 at level 1
        bool walk_up;  // steps up to the resting skull; else waits for the automatic return
    } rows[] = {{"DEFAULT_HAT", 10.0f, true}, {"IRON_HELM", 20.0f, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hat);
        SOActor* player = HattedPlayer(300, 300, row.hat);
        SOActor* unit = Unit(430, 300);
        PlayerData& data = AI(player)->player_data;
        Triggers(player);
        DamageRecorder applied;
        test_support::ClearMessages();
        ASSERT_FALSE(data.IsHeadless());

        // The throw plays; the skull leaves at its action moment, 0.2 s in.
        PressSkullThrow(player);
        Run(kStep);
        ASSERT_NE(player->FindPlayingAnimation("skull_throw"), nullptr);
        EXPECT_EQ(GetPlayerThrownSkull(player), nullptr);
        ASSERT_TRUE(RunUntil(0.3f, [&] { return GetPlayerThrownSkull(player) != nullptr; }));
        SOActor* skull = GetPlayerThrownSkull(player);
        EXPECT_EQ(skull->GetActorType(), GloomkinGame::Instance().resources.actor_type_skull);
        EXPECT_EQ(skull->owner.Get(), player);
        EXPECT_TRUE(data.IsHeadless());
        EXPECT_EQ(PState(player)->skull_throw_count, 1);
        skull->id = "skull";
        StageObjectHandle thrown;
        thrown.Set(skull);

        // It flies into the unit, which loses the throw's damage through the damage rules.
        ASSERT_TRUE(RunUntil(0.5f, [&] { return !applied.records.empty(); }));
        Run(0.2f);
        ASSERT_EQ(applied.records.size(), 1u);
        EXPECT_EQ(GetActor(applied.records[0].dealer), skull);
        EXPECT_EQ(GetActor(applied.records[0].target), unit);
        EXPECT_FLOAT_EQ(applied.records[0].amount, row.damage);
        EXPECT_FLOAT_EQ(unit->attributes.hit_points, 100.0f - row.damage);
        int enemy_hits = 0;
        for (const trigger_test::RecordedEvent& event : Triggers(player).events) {
            if (event.kind != TRIGGER_SKULL_HIT_ENEMY) continue;
            enemy_hits++;
            EXPECT_EQ(event.actor, player);
            EXPECT_EQ(event.alternative_dealer, skull);
            EXPECT_EQ(event.targets, std::vector<SOActor*>{unit});
        }
        EXPECT_EQ(enemy_hits, 1);

        // Pressing again while headless throws no second skull.
        PressSkullThrow(player);
        Run(0.5f);
        EXPECT_EQ(GetPlayerThrownSkull(player), skull);
        EXPECT_EQ(PState(player)->skull_throw_count, 1);

        // The skull comes to rest short of the unit, out of the player's reach.
        Run(1.0f);
        ASSERT_EQ(GetActor(thrown), skull);
        EXPECT_GT(std::hypot(skull->transform.position[0] - player->transform.position[0],
                             skull->transform.position[1] - player->transform.position[1]),
                  50.0f);
        EXPECT_TRUE(data.IsHeadless());
        Triggers(player).events.clear();
        if (row.walk_up) {
            // The player steps up to within 40 of the skull: it flies back within a third of a second.
            const float* at = skull->transform.position;
            stage_.SetStageObjectPosition(player, vec3_t{at[0] - 40.0f, at[1], 0.0f});
            EXPECT_TRUE(RunUntil(0.4f, [&] { return GetPlayerThrownSkull(player) == nullptr; }));
        } else {
            // Still lying just before its 30 s are up; back on the head just after.
            Run(27.0f);
            EXPECT_EQ(GetPlayerThrownSkull(player), skull);
            EXPECT_TRUE(RunUntil(3.0f, [&] { return GetPlayerThrownSkull(player) == nullptr; }));
        }
        EXPECT_FALSE(data.IsHeadless());
        EXPECT_EQ(GetActor(thrown), nullptr);
        EXPECT_EQ(Triggers(player).Kinds(), std::vector<int32_t>{TRIGGER_SKULL_PICKUP});
        EXPECT_FLOAT_EQ(unit->attributes.hit_points, 100.0f - row.damage);
        EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup), std::vector<std::string>{});

        RemovePlayer(player);
        players_.clear();
        stage_.DeleteStageObject(unit);
    }
}

}  // namespace actor_test
