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
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/movement.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/services/cobaltfern_delegate.h"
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
#include "game/modules/minimap_module.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/game/ai/scene_fixture.h"
#include "tests/project_resources.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {

namespace {

class SkullSceneTest : public SceneTest {
protected:
    void SetUpScene() override {
        // The throw goes along the player's facing: no aim stick, no pointer.
        GetCombatServices().get_player_aim_direction = [](SOActor*) { return vec3_t{0, 0, 0}; };
        CobaltfernFramework::Instance().settings.SetKeyValueBoolean("mouseaim", false);
        // The game's start-up: the hat functions, the skull record of the player AI.
        HatFunctionManager::Init();
        GXItem::Services().thrown_skull = GetPlayerThrownSkull;
        GXItem::Services().set_thrown_skull = SetPlayerThrownSkull;
        for (const char* name : {"actors/player.xml", "actors/projectiles/skull.xml", "movements.xml",
                                 "viz-infos.xml", "models/cube.model", ItemType::kFile}) {
            ProjectFile(name);
        }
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
    }
    void TearDownScene() override {
        HatFunctionManager::Clear();
        GXItem::Services() = ItemServices();
        GloomkinGame::Instance().resources.actor_type_skull = saved_skull_type_;
        GloomkinGame::Instance().minimap->markers.Clear();
    }

    // A started project player of the players' group at (x, y) facing +x, wearing the head item.
    SOActor* HattedPlayer(float x, float y, const char* hat) {
        SOActor* player = StartedPlayer(x, y, player_type_);
        GXItem* item = ItemDatabase::Instance().CreateItem(hat, 1, 1);
        EXPECT_NE(item, nullptr) << hat;
        if (item) {
            EXPECT_TRUE(AI(player)->player_data.inventory.EquipItemFor(item, true, player));
        }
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
    // The player presses the skull-throw action.
    void PressSkullThrow(SOActor* player) { Press(player, g_game_buttons.attack_3); }

    ActorType* saved_skull_type_ = nullptr;
    ActorType* player_type_ = nullptr;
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
