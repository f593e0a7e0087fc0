// A running headless stage for scene tests: the game's AI classes, the damage rules and the
// item functions installed as the program installs them, the project's friend groups, flat
// ground and an active delegate, with helpers for project files, enemy units and stepping.
// Each scene adds its own set-up in SetUpScene and TearDownScene.
#pragma once

#include <string>
#include <vector>

#include "engine/data/data_exports.h"
#include "framework/actors/actor_data_exports.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/movement.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/decal_type.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/items/damage_rules.h"
#include "game/items/item_database.h"
#include "game/items/item_function.h"
#include "game/items/item_type.h"
#include "tests/game/ai/player_ai_fixture.h"
#include "tests/project_resources.h"

namespace actor_test {

// The stage steps only under an active delegate.
class SceneDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Scene"; }
};

class SceneTest : public PlayerAITest {
protected:
    static constexpr float kStep = 0.02f;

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
        // Item types name their projectiles by actor type.
        FillActorDataExports(&DRI_DataExports);
        saved_kind_function_ = g_actor_kind_function;
        g_actor_kind_function = [](const SOActor* actor) { return SOActor::GetActorKind(actor); };
        ProjectFile("friend-groups.xml");
        FriendGroup::DeleteFriendGroups();
        ASSERT_EQ(FriendGroup::LoadFriendGroups(), 4);
        SetUpScene();
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.AddDelegate(new SceneDelegate());
        framework.SetActiveDelegate("Scene");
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
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        DataManager::GetProgramInstance().UnloadDatabaseByName(ItemType::kFile);
        TearDownScene();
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
        PlayerAITest::TearDown();  // the combat services and the rules' asks are emptied there
    }
    // The scene's own set-up, before the stage starts; and its own tear-down.
    virtual void SetUpScene() {}
    virtual void TearDownScene() {}

    // A file of the project's res/ as the data manager reads it.
    void ProjectFile(const char* name) {
        const std::string text = ProjectResource(name);
        ASSERT_FALSE(text.empty()) << name;
        ui_test::UIServices::Files()[name] = text;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        files_.insert(name);
    }
    // A started player of the players' friend group at (x, y) facing +x.
    SOActor* StartedPlayer(float x, float y, ActorType* type) {
        SOActor* player = SpawnPlayer(x, y, type);
        player->attributes.friend_group.SetGroup(FriendGroup::GetFriendGroup("PLAYERS"));
        player->GetAI()->OnGameStart(player);
        players_.push_back(player);
        return player;
    }
    // A started enemy unit of 100 hit points at (x, y) with no behaviours.
    SOActor* Unit(float x, float y) {
        const std::string name = "actors/scene_unit" + std::to_string(units_++) + ".xml";
        const std::string collider =
            "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"16\"/>"
            "<node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
        SOActor* unit = Spawn(TypeWith(name, new ActorAIUnit(), collider,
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
    // The player presses a controller button (its button-down command).
    void Press(SOActor* player, int32_t button) {
        Send(player, "controller_button_down", [button](Command* c) { c->integer_value = button; });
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
    std::vector<SOActor*> players_;
    int units_ = 0;
};

}  // namespace actor_test
