#include "framework/services/command_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_store.h"
#include "framework/actors/animation_controllers.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/ai_behavior.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/factories.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::ClearMessages;
using test_support::LeveledTexts;
using test_support::MessageKind;

std::string Name(const char* text) { return text ? text : "(null)"; }

class FrameworkCommandWordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        ClearCommandWords();
        CobaltfernFramework::Instance().RegisterFrameworkCommandWords();
        CobaltfernFramework::Instance().RegisterGameCommandWords();
    }
    void TearDown() override { ClearCommandWords(); }

    test_support::TestEngine engine_;
};

TEST_F(FrameworkCommandWordsTest, NullThenFrameworkWordsThenMarkThenGameWords) {
    // Every help text declares only known parameter types: registering raised nothing.
    EXPECT_EQ(test_support::Texts(MessageKind::kPopup), std::vector<std::string>{});
    EXPECT_EQ(test_support::Texts(MessageKind::kLog, 1), std::vector<std::string>{});
    ASSERT_EQ(FRAMEWORK_COMMAND_WORD_COUNT, 22);
    ASSERT_EQ(GAME_COMMAND_WORD_COUNT, 57);
    EXPECT_EQ(GetFirstGameCommandWordId(), FRAMEWORK_COMMAND_WORD_COUNT);
    EXPECT_EQ(GetCommandWordCount(), FRAMEWORK_COMMAND_WORD_COUNT + GAME_COMMAND_WORD_COUNT);
    for (int i = 0; i < FRAMEWORK_COMMAND_WORD_COUNT; i++) {
        EXPECT_EQ(GetFrameworkCommandWordId(i), i);
        EXPECT_EQ(Name(GetCommandWordName(static_cast<uint16_t>(i))), kFrameworkCommandWordTexts[i].name);
    }
    for (int i = 0; i < GAME_COMMAND_WORD_COUNT; i++) {
        EXPECT_EQ(GetGameCommandWordId(i), FRAMEWORK_COMMAND_WORD_COUNT + i);
        EXPECT_EQ(Name(GetCommandWordName(static_cast<uint16_t>(FRAMEWORK_COMMAND_WORD_COUNT + i))),
                  kGameCommandWordTexts[i].name);
    }
}

TEST_F(FrameworkCommandWordsTest, LookupsByNameAndId) {
    struct Case {
        const char* name;
        int id;
        const char* parameters;  // declared parameters as "TYPE:key ..."
    };
    const Case cases[] = {
        {"null", 0, ""},
        {"play_animation", 1, "STRING:animation_id"},
        {"play_sound", 3, "SOUND:sound FLOAT:volume FLOAT:pan FLOAT:frequency_multiplier"},
        {"load_and_enter_stage", 12, "STAGE:stage"},
        {"footstep", 21, ""},
        {"adjust_ai_behavior", 22, ""},
        {"exit_marker_reached", 33, ""},
        {"generate_item_for_player", 30, "STRING:item_type INTEGER:level BOOLEAN:del_old"},
        {"general_player_aoe_damage", 74, "FLOAT:damage FLOAT:radius STRING:damage_type"},
        {"on_refresh_trinkets", 78, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetCommandWordId(c.name), c.id) << c.name;
        EXPECT_EQ(Name(GetCommandWordName(static_cast<uint16_t>(c.id))), c.name);
        const CommandWord* word = GetCommandWord(static_cast<uint16_t>(c.id));
        ASSERT_NE(word, nullptr);
        std::string parameters;
        for (int i = 0; i < word->parameters->GetCount(); i++) {
            const KeyValue* value = word->parameters->GetKeyValueAt(i);
            if (!parameters.empty()) parameters += " ";
            parameters += std::string(value->GetTypeName()) + ":" + Name(value->GetName());
        }
        EXPECT_EQ(parameters, c.parameters) << c.name;
    }
    EXPECT_EQ(GetCommandWordId("Melee_Attack"), 0);
    EXPECT_EQ(GetCommandWordName(79), nullptr);
    EXPECT_FALSE(GetCommandWord(GetFrameworkCommandWordId(CW_SET_KEY_VALUES))->declared_only);
    EXPECT_TRUE(GetCommandWord(GetFrameworkCommandWordId(CW_HEAL))->declared_only);
}

TEST_F(FrameworkCommandWordsTest, ADuplicateKeepsItsFirstId) {
    const char* const names[] = {"play_sound", "melee_attack", "on_refresh_trinkets"};
    for (const char* name : names) {
        ClearMessages();
        const uint16_t first = GetCommandWordId(name);
        const std::string help = GetCommandWord(first)->help.c_str();
        EXPECT_EQ(RegisterCommandWord(name, "Another help [FLOAT x]."), first) << name;
        EXPECT_EQ(GetCommandWord(first)->help.c_str(), help);
        EXPECT_EQ(test_support::Texts(MessageKind::kLog, 1),
                  std::vector<std::string>{"Command word '" + std::string(name) + "' already registered!"});
    }
    EXPECT_EQ(GetCommandWordCount(), FRAMEWORK_COMMAND_WORD_COUNT + GAME_COMMAND_WORD_COUNT);
}

// A behaviour a game would register.
class DashBehavior : public AIBehavior {
public:
    DashBehavior() : AIBehavior("Dash") {}
    AIBehavior* Clone() const override { return new DashBehavior(*this); }
};

// A game delegate that adds its own members to every family.
class AddingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Adding"; }
    void RegisterCommandWords() override { revive = RegisterCommandWord("revive", "Revive."); }
    void RegisterActorRenderers() override {
        for (const char* name : {"Model", "FloatingText"}) {
            ActorRenderer* renderer = new ActorRenderer(name, ACTOR_RENDERER_BITMAP);
            if (!GetActorRendererRegistry().Register(renderer)) delete renderer;
        }
    }
    void RegisterAnimationControllers() override { ActorAnimationController::Register(new ActorAnimationControllerProp()); }
    void RegisterAIClasses() override { AIBehavior::RegisterAIBehavior(new DashBehavior()); }
    void RegisterStageObjectRenderables() override {
        GetStageObjectRenderableRegistry().Register(new StageObjectRenderablePlaceholder("Halo"));
    }

    static uint16_t revive;
};
uint16_t AddingDelegate::revive = 0;

void ClearFactories() {
    GetActorRendererRegistry().Clear();
    ActorAnimationController::ClearRegistry();
    ActorAI::ClearActorAIs();
    AIBehavior::ClearAIBehaviors();
    GetStageObjectRenderableRegistry().Clear();
}

TEST(FrameworkRegistrationTest, DelegatesAddTheirOwnAfterTheBuiltIns) {
    test_support::TestEngine engine;
    engine.RecordMessages();
    ClearCommandWords();
    ClearFactories();
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    framework.AddDelegate(new AddingDelegate());
    framework.RegisterFrameworkCommandWords();
    framework.RegisterGameCommandWords();
    framework.RegisterActorRenderers();
    framework.RegisterAnimationControllers();
    framework.RegisterAIClasses();
    framework.RegisterStageObjectRenderables();
    framework.DeleteDelegates();

    EXPECT_EQ(AddingDelegate::revive, FRAMEWORK_COMMAND_WORD_COUNT + GAME_COMMAND_WORD_COUNT);
    ASSERT_EQ(GetActorRendererRegistry().GetCount(), 8);
    EXPECT_STREQ(GetActorRendererRegistry().GetAt(7)->id.c_str(), "FloatingText");
    ASSERT_EQ(GetStageObjectRenderableRegistry().GetCount(), 4);
    EXPECT_STREQ(GetStageObjectRenderableRegistry().GetAt(3)->name.c_str(), "Halo");
    ASSERT_EQ(ActorAnimationController::GetControllerCount(), 13);
    EXPECT_STREQ(ActorAnimationController::GetControllerByIndex(12)->name.c_str(), "Prop");
    ASSERT_EQ(AIBehavior::GetAIBehaviorCount(), 1);
    EXPECT_STREQ(AIBehavior::GetAIBehaviorAt(0)->GetName(), "Dash");
    ASSERT_EQ(ActorAI::GetActorAICount(), 9);
    EXPECT_STREQ(ActorAI::GetActorAIAt(0)->GetName(), "Null");
    EXPECT_STREQ(ActorAI::GetActorAIAt(1)->GetName(), "Scriptable");
    EXPECT_STREQ(ActorAI::GetActorAIAt(2)->GetName(), "ScriptableBehavioral");
    EXPECT_STREQ(ActorAI::GetActorAIAt(3)->GetName(), "Bullet");
    EXPECT_STREQ(ActorAI::GetActorAIAt(4)->GetName(), "Wall");
    EXPECT_STREQ(ActorAI::GetActorAIAt(5)->GetName(), "PerformanceTestRunner");
    EXPECT_STREQ(ActorAI::GetActorAIAt(8)->GetName(), "ObstacleInvisibleWall");
    // The delegate's "Model" was refused: the built-in one stays.
    EXPECT_EQ(GetActorRendererRegistry().Get("Model")->type, ACTOR_RENDERER_MODEL);
    EXPECT_EQ(LeveledTexts(MessageKind::kPopup),
              std::vector<std::string>{"1 ActorRenderer with id 'Model' already registered!"});

    ClearCommandWords();
    ClearFactories();
}

class FactoriesByTypeNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        ClearFactories();
        CobaltfernFramework& framework = CobaltfernFramework::Instance();
        framework.RegisterActorRenderers();
        framework.RegisterAnimationControllers();
        framework.RegisterAIClasses();
        framework.RegisterStageObjectRenderables();
        ClearMessages();
    }
    void TearDown() override { ClearFactories(); }

    test_support::TestEngine engine_;
};

TEST_F(FactoriesByTypeNameTest, BuiltInsAreRegisteredInOrderWithTheirKinds) {
    std::vector<std::string> renderers, renderables;
    for (int i = 0; i < GetActorRendererRegistry().GetCount(); i++) {
        renderers.push_back(GetActorRendererRegistry().GetAt(i)->id.c_str());
    }
    for (int i = 0; i < GetStageObjectRenderableRegistry().GetCount(); i++) {
        renderables.push_back(GetStageObjectRenderableRegistry().GetAt(i)->name.c_str());
    }
    EXPECT_EQ(renderers, (std::vector<std::string>{"Null", "Missing", "Bitmap", "BitmapBillboard",
                                                   "BitmapBillboardUnit", "Model", "ModelSkinned"}));
    EXPECT_EQ(renderables, (std::vector<std::string>{"Glow", "HealthBar", "Text"}));
    std::vector<std::string> controllers;
    for (int i = 0; i < ActorAnimationController::GetControllerCount(); i++) {
        controllers.push_back(ActorAnimationController::GetControllerByIndex(i)->name.c_str());
    }
    EXPECT_EQ(controllers, (std::vector<std::string>{"Playback", "PlaybackReversed", "PlaybackRootTransform",
                                                     "SingleAnimationFrame", "PhysicsMaterialBasedDeath", "ScaleUp",
                                                     "ScaleDown", "EnemyMove", "EnemyMoveWithStrafe",
                                                     "HumanoidTwinStick", "BoneScales", "BitmapSequence"}));
    const int kinds[] = {4, 4, 3, 3, 3, 1, 2};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(GetActorRendererRegistry().GetAt(i)->type, kinds[i]) << i;
        EXPECT_EQ(GetActorRendererRegistry().GetAt(i)->registry_index, GetActorRendererRegistry().GetAt(0)->registry_index + i) << i;
    }
    EXPECT_EQ(GetActorRendererRegistry().GetAt(7), nullptr);
}

TEST_F(FactoriesByTypeNameTest, CreationByNameAndUnknownNames) {
    struct Case {
        bool renderer;  // the actor renderer registry, else the renderables
        const char* name;
        bool found;
        std::vector<std::string> messages;  // popups as "popup level text", logs as "log level text"
    };
    const Case cases[] = {
        {true, "ModelSkinned", true, {}},
        {true, "model", false, {"popup 1 Unknown Actor Renderer 'model'."}},
        {true, nullptr, false, {"popup 1 Unknown Actor Renderer ''."}},
        {true, "", false, {"popup 1 Unknown Actor Renderer ''."}},
        {false, "HealthBar", true, {}},
        {false, "Halo", false, {}},
    };
    for (const Case& c : cases) {
        ClearMessages();
        const char* found_name = nullptr;
        if (c.renderer) {
            if (ActorRenderer* renderer = GetActorRendererRegistry().Get(c.name)) found_name = renderer->id.c_str();
        } else if (StageObjectRenderable* renderable = GetStageObjectRenderableRegistry().Get(c.name)) {
            found_name = renderable->name.c_str();
        }
        EXPECT_EQ(found_name != nullptr, c.found) << Name(c.name);
        if (found_name) {
            EXPECT_EQ(std::string(found_name), c.name);
        }
        std::vector<std::string> messages;
        for (const test_support::RecordedMessage& m : test_support::Messages()) {
            messages.push_back((m.kind == MessageKind::kPopup ? "popup " : "log ") + std::to_string(m.level) + " " +
                               m.text);
        }
        EXPECT_EQ(messages, c.messages) << Name(c.name);
    }
    ClearMessages();
    EXPECT_NE(ActorAnimationController::GetController("BoneScales"), nullptr);
    EXPECT_TRUE(test_support::Messages().empty());
    EXPECT_EQ(ActorAnimationController::GetController("Prop"), nullptr);
    EXPECT_EQ(LeveledTexts(MessageKind::kLog), std::vector<std::string>{"1 Unknown SOActor Animation Controller 'Prop'."});
}

TEST_F(FactoriesByTypeNameTest, ADuplicateActorRendererKeepsTheBuiltInOne) {
    const ActorRenderer* model = GetActorRendererRegistry().Get("Model");
    ActorRenderer second("Model", ACTOR_RENDERER_BITMAP);
    EXPECT_FALSE(GetActorRendererRegistry().Register(&second));
    EXPECT_EQ(LeveledTexts(MessageKind::kPopup),
              std::vector<std::string>{"1 ActorRenderer with id 'Model' already registered!"});
    EXPECT_EQ(second.registry_index, -1);
    EXPECT_EQ(GetActorRendererRegistry().GetCount(), 7);
    EXPECT_EQ(GetActorRendererRegistry().Get("Model"), model);
    EXPECT_EQ(model->type, ACTOR_RENDERER_MODEL);
    // The counter did not advance for the refused one, and goes on after a clear.
    ActorRenderer* extra = new ActorRenderer("Extra", ACTOR_RENDERER_NONE);
    ASSERT_TRUE(GetActorRendererRegistry().Register(extra));
    const int after_built_ins = extra->registry_index;
    GetActorRendererRegistry().Clear();
    ActorRenderer* again = new ActorRenderer("Null", ACTOR_RENDERER_NONE);
    ASSERT_TRUE(GetActorRendererRegistry().Register(again));
    EXPECT_EQ(again->registry_index, after_built_ins + 1);
    // Controllers take duplicates without a check; the first one registered is found.
    ActorAnimationController* first = ActorAnimationController::GetController("Playback");
    ActorAnimationController::Register(new ActorAnimationControllerPlaybackSequence());
    EXPECT_EQ(ActorAnimationController::GetControllerCount(), 13);
    EXPECT_EQ(ActorAnimationController::GetController("Playback"), first);
}

}  // namespace
