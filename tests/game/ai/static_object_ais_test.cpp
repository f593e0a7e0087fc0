// The game's static-object AIs and its behaviour registrations: breakables break on walk-over
// and report a player's break to the player's affixes; behavioural obstacles and breakables
// take their kinds; the registered behaviours carry their states and status effects.
#include "framework/ai/actor_ai_behavioral_base.h"
#include "framework/physics/physics_implementation.h"
#include "game/ai/actor_ai_behavioral_obstacle.h"
#include "game/ai/actor_ai_breakable.h"
#include "framework/ai/ai_behavior_base.h"
#include "game/ai/gloomkin_ai_classes.h"
#include "framework/ai/actor_ai_obstacle.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/stage/objects/decal_type.h"
#include "game/items/item_vocabulary.h"
#include "game/saves/player_data.h"
#include "tests/framework/ai/ai_test_fixture.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/trigger_recorder.h"
#include "tests/project_art.h"
#include "tests/project_resources.h"

namespace actor_test {

class StaticObjectAITest : public GameAITest {
protected:
    // An actor whose game state has the kind (0: the Null AI, no state).
    SOActor* Walker(int32_t kind) {
        const std::string name = "actors/walker" + std::to_string(walkers_++) + ".xml";
        SOActor* actor = Spawn(kind ? Type(name, new ActorAIBase("Base")) : Type(name));
        if (kind) State(actor)->actor_kind = kind;
        actor->id = "walker";
        return actor;
    }
    SOActor* Breakable(bool tagged) {
        const std::string name = "actors/breakable" + std::to_string(breakables_++) + ".xml";
        File(name, "<root><array id=\"INFO\"><node id=\"version\" value=\"1\"/>" +
                       std::string(tagged ? "<node id=\"tags\" value=\"BREAK_ON_WALK_OVER\"/>" : "") +
                       "</array><array id=\"ATTRIBUTES\"><node id=\"actor_flags\" value=\"SOLID\"/>"
                       "<node id=\"max_hit_points\" value=\"1000\"/></array>"
                       "<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>"
                       "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Null\"/></array></root>");
        ActorType* type = ActorType::LoadActorType(name.c_str());
        delete type->ai;
        type->ai = new ActorAIBreakable();
        SOActor* actor = Spawn(type);
        actor->id = "pot";
        actor->attributes.hit_points = 1000.0f;
        return actor;
    }
    int breakables_ = 0;
    int walkers_ = 0;
};

TEST_F(StaticObjectAITest, WalkingIntoATaggedBreakableDealsItOneHundred) {
    const struct {
        int32_t kind;
        bool tagged;
        bool damaged;
    } cases[] = {{ACTOR_KIND_PLAYER, true, true}, {ACTOR_KIND_UNIT, true, true}, {ACTOR_KIND_PLAYER, false, false},
                 {ACTOR_KIND_PROJECTILE, true, false}, {0, true, false}};
    for (const auto& c : cases) {
        SOActor* walker = Walker(c.kind);
        SOActor* pot = Breakable(c.tagged);
        EXPECT_EQ(SOActor::GetActorKind(pot), ACTOR_KIND_BREAKABLE);
        // The walker's hit goes through the damage rules.
        const std::vector<std::string> expected =
            c.damaged ? std::vector<std::string>{"walker pot 0 100"} : std::vector<std::string>{};
        DamageRecorder applied;
        PhysicsContact contact;
        contact.actor = walker;
        contact.other = pot;
        pot->GetAI()->OnCollision(pot, &contact);
        EXPECT_EQ(applied.lines, expected) << c.kind << " " << c.tagged;
        EXPECT_EQ(pot->attributes.hit_points, c.damaged ? 900.0f : 1000.0f) << c.kind << " " << c.tagged;

        applied.Clear();
        State(pot)->flash_time = 0.0f;  // the hit above flashed it
        Send(pot, "flash");             // other words are ignored
        EXPECT_EQ(State(pot)->flash_time, 0.0f);
        Send(pot, "breakable_collision", [&](Command* command) { command->object.Set(walker); });
        EXPECT_EQ(applied.lines, expected) << c.kind << " " << c.tagged;
        EXPECT_EQ(pot->attributes.hit_points, c.damaged ? 800.0f : 1000.0f) << c.kind << " " << c.tagged;
    }
}

TEST_F(StaticObjectAITest, ABreakBroughtAboutByAPlayerTriggersItsAffixes) {
    SOActor* player = Walker(ACTOR_KIND_PLAYER);
    SOActor* enemy = Walker(ACTOR_KIND_UNIT);
    SOActor* projectile = Walker(ACTOR_KIND_PROJECTILE);
    PlayerData data;
    trigger_test::TriggerRecorder recorder(&data);
    AttachActorPlayerData(player, &data);
    const struct {
        SOActor* owner;
        size_t triggered;
    } cases[] = {{player, 1}, {enemy, 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        recorder.events.clear();
        projectile->owner.Set(c.owner);
        SOActor* pot = Breakable(true);
        pot->last_damage.dealer.Set(projectile);
        pot->GetAI()->OnDeathStart(pot);
        ASSERT_EQ(recorder.events.size(), c.triggered);
        if (!c.triggered) continue;
        const trigger_test::RecordedEvent& event = recorder.events[0];
        EXPECT_EQ(event.kind, TRIGGER_BREAKABLE_BROKEN);
        EXPECT_EQ(event.actor, player);
        EXPECT_EQ(event.targets, std::vector<SOActor*>{pot});
        EXPECT_EQ(event.position.x, pot->transform.position[0]);
    }
    AttachActorPlayerData(player, nullptr);
}

TEST_F(StaticObjectAITest, KindsOfBreakablesAndBehaviouralObstaclesFollowTheOverride) {
    const struct {
        ActorAI* ai;
        const char* override_class;
        int32_t kind;
    } cases[] = {{new ActorAIBreakable(), "", 4},
                 {new ActorAIBreakable(), "OBSTACLE", 10},
                 {new ActorAIBehavioralObstacle(), "", 10},
                 {new ActorAIBehavioralObstacle(), "EXPLOSIVE", 9},
                 {new ActorAIBehavioralObstacle(), "explosive", 0}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "actors/object" + std::to_string(n++) + ".xml";
        SOActor* actor = Spawn(TypeWith(name, c.ai, Custom(StringValue("override_actor_class", c.override_class))));
        EXPECT_EQ(SOActor::GetActorKind(actor), c.kind) << c.ai->GetName() << " " << c.override_class;
    }
    ActorAIBreakable breakable;
    ActorAIBehavioralObstacle obstacle;
    EXPECT_TRUE(breakable.IsShared());
    EXPECT_FALSE(obstacle.IsShared());
    EXPECT_TRUE(obstacle.SupportsBehaviors());
    EXPECT_STREQ(breakable.GetDescription().c_str(), "Implement YourActorAI::GetDescription().");
}

TEST_F(StaticObjectAITest, RegisteredBehavioursCarryTheirRules) {
    RegisterGloomkinAIClasses();
    EXPECT_NE(ActorAI::GetActorAI("Breakable"), nullptr);
    EXPECT_NE(ActorAI::GetActorAI("BehavioralObstacle"), nullptr);
    SOActor* actor = Spawn(Type("actors/fleeing.xml", new ActorAIBase("Base")));
    auto* flee = static_cast<AIBehaviorBase*>(AIBehavior::GetAIBehavior("Flee"));
    const struct {
        std::vector<int32_t> effects;
        bool allowed;
    } cases[] = {{{11}, true}, {{}, false}, {{11, 7}, false}};
    for (const auto& c : cases) {
        State(actor)->status_effects.Clear(actor);
        for (int32_t kind : c.effects) {
            State(actor)->status_effects.Add(actor, StatusEffectType::FindByType(kind), nullptr, 10.0f, 1.0f);
        }
        EXPECT_EQ(flee->IsAllowed(actor, UNIT_STATE_AGGRO), c.allowed);
    }
    EXPECT_TRUE(AIBehavior::GetAIBehavior("AttackMelee_3")->IsStateless());
    EXPECT_FALSE(AIBehavior::GetAIBehavior("AttackRanged")->IsStateless());
    EXPECT_EQ(AIBehavior::GetAIBehavior("AvoidPlayer")->think_interval, 0.1f);
    EXPECT_EQ(AIBehavior::GetAIBehavior("WanderAround")->flags, AI_BEHAVIOR_STEERING | AI_BEHAVIOR_RECEIVES_COMMANDS);
    EXPECT_STREQ(AIBehavior::GetAIBehaviorAt(0)->GetName(), "BallisticExplosives");
    EXPECT_STREQ(AIBehavior::GetAIBehaviorAt(AIBehavior::GetAIBehaviorCount() - 1)->GetName(), "KnockbackWave");
}

TEST_F(StaticObjectAITest, TheProjectsObjectsAndVisualisationsLoadCleanly) {
    ActorAI::RegisterActorAI(new ActorAIObstacleInvisibleWall());
    RegisterGloomkinAIClasses();
    GetActorRendererRegistry().Register(new ActorRendererModel());
    // The objects' files with the models, shadows and textures they name.
    const std::vector<std::string> names =
        ProjectResourcesNamedBy({"actors/props/pot.xml", "actors/props/invisible-wall.xml", "viz-infos.xml"});
    for (const std::string& name : names) {
        const std::string text = ProjectResource(name.c_str());
        ASSERT_FALSE(text.empty()) << name;
        ui_test::UIServices::Files()[name] = text;
        DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
    }
    DecalType::Create("scorch");  // the decal the swipe leaves; start-up loads it from decals/
    test_support::ClearMessages();
    SOActor* pot = Spawn(ActorType::LoadActorType("actors/props/pot.xml"));
    SOActor* wall = Spawn(ActorType::LoadActorType("actors/props/invisible-wall.xml"));
    EXPECT_EQ(SOActor::GetActorKind(pot), ACTOR_KIND_BREAKABLE);
    EXPECT_STREQ(wall->GetAI()->GetName(), "ObstacleInvisibleWall");
    VizInfo::LoadVizInfos();
    EXPECT_EQ(VizInfo::GetCount(), 4);
    EXPECT_EQ(VizInfo::GetVizInfo("melee_swipe")->shake_strengths.Count(), 3);
    EXPECT_EQ(test_support::Texts(test_support::MessageKind::kPopup), std::vector<std::string>{});
    VizInfo::Clear();
    DecalType::FreeAll();
    ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
    for (const std::string& name : names) {
        DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        ui_test::UIServices::Files().erase(name);
    }
}

}  // namespace actor_test
