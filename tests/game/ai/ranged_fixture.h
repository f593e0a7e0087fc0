// Projectiles and ranged attackers on a small stage: the game's AI classes with the unit AI,
// the project's friend groups, the command words they use, and small projectile types, stand-in
// players and units.
#pragma once

#include <string>

#include "engine/data/data_exports.h"
#include "framework/actors/actor_data_exports.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/ai/ai_state.h"
#include "framework/ai/unit_ai_state.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/objects/decal_type.h"
#include "game/ai/actor_ai_projectile.h"
#include "game/ai/actor_ai_unit.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "game/ai/projectile_stand_ins.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/player_data.h"
#include "tests/framework/ai/ai_test_fixture.h"
#include "tests/game/ai/player_slots.h"
#include "tests/game/trigger_recorder.h"
#include "tests/project_resources.h"

namespace actor_test {

// Deaths play their animations and the stage steps only under an active delegate.
class RangedDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Ranged"; }
};

class RangedTest : public GameAITest {
protected:
    void SetUp() override {
        GameAITest::SetUp();
        slots_.Begin();
        RegisterGloomkinAIClasses();
        InstallAICombatServices();
        InstallUnitCombatServices();
        ActorAI::RegisterActorAI(new ActorAIUnit());
        ProjectFile("friend-groups.xml");
        FriendGroup::DeleteFriendGroups();
        FriendGroup::LoadFriendGroups();
        for (const char* word : {"ranged_attack", "remote_activate", "remote_deactivate", "deflect_projectile",
                                 "reset_or_add_status_effect", "self_destruct", "reset_route"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        GloomkinGame::Instance().attack_telegraphs.Clear();
        FillActorDataExports(&DRI_DataExports);
        // The physics fixtures leave a kind function of their own behind; queries here need the game's.
        saved_kind_function_ = g_actor_kind_function;
        g_actor_kind_function = [](const SOActor* actor) { return SOActor::GetActorKind(actor); };
        CobaltfernFramework::Instance().AddDelegate(new RangedDelegate());
        CobaltfernFramework::Instance().SetActiveDelegate("Ranged");
    }
    void TearDown() override {
        // What the damage rules' hits left for the parts not built yet.
        GloomkinGame::Instance().attack_telegraphs.Clear();
        GloomkinGame::Instance().enemy_bars.Clear();
        CobaltfernFramework::Instance().DeleteDelegates();
        ClearActorDataExports(&DRI_DataExports);
        g_actor_kind_function = saved_kind_function_;
        VizInfo::Clear();
        DecalType::FreeAll();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        FriendGroup::DeleteFriendGroups();
        slots_.End();
        GameAITest::TearDown();
    }

    // A file of the project's res/ as the data manager reads it.
    void ProjectFile(const char* name) {
        ui_test::UIServices::Files()[name] = ProjectResource(name);
        DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        files_.insert(name);
    }
    static std::string Collider(float radius) {
        return "<array id=\"COLLIDER\"><node id=\"type\" value=\"CYLINDER\"/><node id=\"radius_xy\" value=\"" +
               std::to_string(radius) +
               "\"/><node id=\"min_z\" value=\"-40\"/><node id=\"max_z\" value=\"0\"/></array>";
    }
    static std::string Float(const std::string& key, float value) {
        return "<node id=\"" + key + "\" type=\"FLOAT\" value=\"" + std::to_string(value) + "\"/>";
    }
    static std::string Boolean(const std::string& key, bool value) {
        return "<node id=\"" + key + "\" type=\"BOOLEAN\" value=\"" + (value ? "true" : "false") + "\"/>";
    }
    static std::string Animation(const std::string& id, float length, const std::string& category = "misc") {
        return "<node id=\"" + id + "\" category=\"" + category + "\" forced_animation_length_in_seconds=\"" +
               std::to_string(length) + "\"/>";
    }

    // A projectile type with the custom key nodes and the three deaths.
    ActorType* ProjectileType(const std::string& keys, const std::string& attributes = "") {
        const std::string animations = "<array id=\"ANIMATIONS\">" + Animation("death", 1) +
                                       Animation("death_killed", 1) + Animation("death_self_destruct", 1) + "</array>";
        return TypeWith("actors/projectile" + std::to_string(types_++) + ".xml", new ActorAIProjectile(),
                        Custom(keys) + animations + Collider(4), attributes);
    }
    // A living projectile of the type, in the friend group, flying with the velocity.
    SOActor* Projectile(ActorType* type, const char* group, float x, float y, float vx, float vy) {
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, x, y);
        actor->id = "projectile";
        actor->state = ACTOR_STATE_ALIVE;
        actor->attributes.friend_group.SetGroup(FriendGroup::GetFriendGroup(group));
        actor->linear_velocity[0] = vx;
        actor->linear_velocity[1] = vy;
        actor->GetAI()->OnGameStart(actor);
        return actor;
    }
    // An actor whose game state has the kind, in the group; a PLAYER takes the next player slot.
    SOActor* Kind(int32_t kind, float x, float y, const char* group, const char* id) {
        const std::string name = "actors/kind" + std::to_string(types_++) + ".xml";
        SOActor* actor =
            Spawn(TypeWith(name, new ActorAIBase("Base"), Collider(16), "<node id=\"actor_flags\" value=\"SOLID\"/>"),
                  ACTOR_FLAG_ALIVE, x, y);
        State(actor)->actor_kind = kind;
        actor->attributes.friend_group.SetGroup(FriendGroup::GetFriendGroup(group));
        actor->state = ACTOR_STATE_ALIVE;
        actor->id = id;
        if (kind == ACTOR_KIND_PLAYER) PlayerSlots::Put(actor);
        return actor;
    }
    static ActorAIProjectile* AI(SOActor* projectile) { return static_cast<ActorAIProjectile*>(projectile->GetAI()); }
    void Think(SOActor* actor, float dt) {
        Tick(static_cast<uint32_t>(dt * 1000.0f));
        actor->GetAI()->OnThink(actor, &actor->intent, dt);
    }

    int types_ = 0;
    PlayerSlots slots_;
    int (*saved_kind_function_)(const SOActor*) = nullptr;
};

}  // namespace actor_test
