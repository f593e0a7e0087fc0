#include "framework/flow/command_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_delegate.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/factories.h"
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

// A game delegate that adds its own members to every family.
class AddingDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Adding"; }
    void RegisterCommandWords() override { revive = RegisterCommandWord("revive", "Revive."); }
    void RegisterActorRenderers() override {
        GetActorRendererRegistry().Register("Model", ACTOR_RENDERER_BITMAP);
        GetActorRendererRegistry().Register("FloatingText", ACTOR_RENDERER_BITMAP);
    }
    void RegisterAnimationControllers() override { GetAnimationControllerRegistry().Register("Prop", 0); }
    void RegisterAIClasses() override { GetAIBehaviorRegistry().Register("Dash", 0); }
    void RegisterStageObjectRenderables() override { GetStageObjectRenderableRegistry().Register("Halo", 0); }

    static uint16_t revive;
};
uint16_t AddingDelegate::revive = 0;

void ClearFactories() {
    GetActorRendererRegistry().Clear();
    GetAnimationControllerRegistry().Clear();
    GetActorAIRegistry().Clear();
    GetAIBehaviorRegistry().Clear();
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
    const struct {
        TypeFactory* registry;
        int count;
        const char* last;
    } families[] = {
        {&GetActorRendererRegistry(), 8, "FloatingText"},
        {&GetAnimationControllerRegistry(), 13, "Prop"},
        {&GetAIBehaviorRegistry(), 1, "Dash"},
        {&GetStageObjectRenderableRegistry(), 4, "Halo"},
    };
    for (const auto& family : families) {
        ASSERT_EQ(family.registry->GetCount(), family.count) << family.last;
        EXPECT_STREQ(family.registry->GetAt(family.count - 1)->name.c_str(), family.last);
    }
    // The delegate's "Model" was refused: the built-in one stays.
    EXPECT_EQ(GetActorRendererRegistry().Get("Model")->kind, ACTOR_RENDERER_MODEL);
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
    struct Family {
        TypeFactory* registry;
        std::vector<std::string> names;
    };
    const Family families[] = {
        {&GetActorRendererRegistry(),
         {"Null", "Missing", "Bitmap", "BitmapBillboard", "BitmapBillboardUnit", "Model", "ModelSkinned"}},
        {&GetAnimationControllerRegistry(),
         {"Playback", "PlaybackReversed", "PlaybackRootTransform", "SingleAnimationFrame", "PhysicsMaterialBasedDeath",
          "ScaleUp", "ScaleDown", "EnemyMove", "EnemyMoveWithStrafe", "HumanoidTwinStick", "BoneScales",
          "BitmapSequence"}},
        {&GetActorAIRegistry(),
         {"Null", "Scriptable", "ScriptableBehavioral", "Bullet", "Obstacle", "ObstacleAnimated",
          "ObstacleInvisibleWall", "Wall", "PerformanceTestRunner"}},
        {&GetAIBehaviorRegistry(), {}},
        {&GetStageObjectRenderableRegistry(), {"Glow", "HealthBar", "Text"}},
    };
    for (const Family& family : families) {
        std::vector<std::string> names;
        for (int i = 0; i < family.registry->GetCount(); i++) names.push_back(family.registry->GetAt(i)->name.c_str());
        EXPECT_EQ(names, family.names);
    }
    const int kinds[] = {4, 4, 3, 3, 3, 1, 2};
    for (int i = 0; i < 7; i++) EXPECT_EQ(GetActorRendererRegistry().GetAt(i)->kind, kinds[i]) << i;
    EXPECT_EQ(GetActorRendererRegistry().GetAt(7), nullptr);
}

TEST_F(FactoriesByTypeNameTest, CreationByNameAndUnknownNames) {
    struct Case {
        TypeFactory* registry;
        const char* name;
        bool found;
        std::vector<std::string> messages;  // popups as "popup level text", logs as "log level text"
    };
    const Case cases[] = {
        {&GetActorRendererRegistry(), "ModelSkinned", true, {}},
        {&GetActorRendererRegistry(), "model", false, {"popup 1 Unknown Actor Renderer 'model'."}},
        {&GetActorRendererRegistry(), nullptr, false, {"popup 1 Unknown Actor Renderer ''."}},
        {&GetAnimationControllerRegistry(), "BoneScales", true, {}},
        {&GetAnimationControllerRegistry(), "Prop", false, {"log 1 Unknown SOActor Animation Controller 'Prop'."}},
        {&GetActorAIRegistry(), "Wall", true, {}},
        {&GetActorAIRegistry(), "Player", false, {"popup 1 Unknown SOActor AI 'Player'."}},
        {&GetActorAIRegistry(), nullptr, false, {}},
        {&GetAIBehaviorRegistry(), "Dash", false, {"popup 1 Unknown SOActor AI Behavior 'Dash'."}},
        {&GetAIBehaviorRegistry(), nullptr, false, {"popup 1 Unknown SOActor AI Behavior ''."}},
        {&GetStageObjectRenderableRegistry(), "HealthBar", true, {}},
        {&GetStageObjectRenderableRegistry(), "Halo", false, {}},
    };
    for (const Case& c : cases) {
        ClearMessages();
        const TypePrototype* prototype = c.registry->Get(c.name);
        EXPECT_EQ(prototype != nullptr, c.found) << Name(c.name);
        if (prototype) {
            EXPECT_EQ(std::string(prototype->name.c_str()), c.name);
        }
        std::vector<std::string> messages;
        for (const test_support::RecordedMessage& m : test_support::Messages()) {
            messages.push_back((m.kind == MessageKind::kPopup ? "popup " : "log ") + std::to_string(m.level) + " " +
                               m.text);
        }
        EXPECT_EQ(messages, c.messages) << Name(c.name);
    }
}

TEST_F(FactoriesByTypeNameTest, ADuplicateActorRendererKeepsTheBuiltInOne) {
    const TypePrototype* model = GetActorRendererRegistry().Get("Model");
    EXPECT_FALSE(GetActorRendererRegistry().Register("Model", ACTOR_RENDERER_BITMAP));
    EXPECT_EQ(LeveledTexts(MessageKind::kPopup),
              std::vector<std::string>{"1 ActorRenderer with id 'Model' already registered!"});
    EXPECT_EQ(GetActorRendererRegistry().GetCount(), 7);
    EXPECT_EQ(GetActorRendererRegistry().Get("Model"), model);
    EXPECT_EQ(model->kind, ACTOR_RENDERER_MODEL);
    // Controllers take duplicates without a check; the first one registered is found.
    EXPECT_TRUE(GetAnimationControllerRegistry().Register("Playback", 7));
    EXPECT_EQ(GetAnimationControllerRegistry().Get("Playback")->kind, 0);
}

}  // namespace
