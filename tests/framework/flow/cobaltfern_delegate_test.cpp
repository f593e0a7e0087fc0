// The delegate interface and the framework's delegate list: the operations' table order, the
// defaults that answer now, activation of the first and of a named delegate, the refusal of an
// unknown name, teardown, and the stage-editor launch link.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/program.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/services/cobaltfern_delegate.h"
#include "tests/support/graphics_recorder.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace cobaltfern_delegate_test {

using test_support::MessageKind;

// Activations and deletions of every test delegate, by name, in order.
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

class TestDelegate : public CobaltfernDelegate {
public:
    explicit TestDelegate(const char* delegate_name) : name(delegate_name) {}
    ~TestDelegate() override { Events().push_back("deleted " + name); }
    const char* GetName() override { return name.c_str(); }
    void OnActivated() override { Events().push_back("activated " + name); }
    bool ValidateStageObject(StageObject*) override { return false; }
    std::string name;
};

class CobaltfernDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.RecordMessages();
        Events().clear();
    }
    void TearDown() override { CobaltfernFramework::Instance().DeleteDelegates(); }

    // Adds a new test delegate and returns it.
    TestDelegate* Add(const char* name) {
        TestDelegate* delegate = new TestDelegate(name);
        CobaltfernFramework::Instance().AddDelegate(delegate);
        return delegate;
    }

    test_support::TestEngine engine;
};

// A pointer to a virtual member holds 1 + the slot's byte offset in the table (the Itanium
// C++ ABI, which every compiler we build with follows).
template <typename Member>
ptrdiff_t SlotOffset(Member member) {
    static_assert(sizeof(Member) == 2 * sizeof(ptrdiff_t), "pointer to member: pointer and adjustment");
    ptrdiff_t parts[2];
    memcpy(parts, &member, sizeof(parts));
    return parts[0] - 1;
}

TEST(CobaltfernDelegateSlots, OperationsFollowTheTableOrder) {
    using D = CobaltfernDelegate;
    const ptrdiff_t offsets[] = {
        SlotOffset(&D::GetName), SlotOffset(&D::SetDefaultKeyValues), SlotOffset(&D::OnActivated),
        SlotOffset(&D::ApplyDetailLevel), SlotOffset(&D::AutodetectDetailLevel),
        SlotOffset(&D::RegisterScriptFunctions), SlotOffset(&D::RegisterAIClasses),
        SlotOffset(&D::RegisterCommandWords), SlotOffset(&D::RegisterActorRenderers),
        SlotOffset(&D::RegisterStageObjectRenderables), SlotOffset(&D::RegisterScreenFilters),
        SlotOffset(&D::RegisterAnimationControllers), SlotOffset(&D::RegisterControllerButtons),
        SlotOffset(&D::InitGame), SlotOffset(&D::ShutdownGame), SlotOffset(&D::OnLoadingFinished),
        SlotOffset(&D::LoadAssets), SlotOffset(&D::OnSaveActorType), SlotOffset(&D::ValidateActorType),
        SlotOffset(&D::ValidateActorTypeAnimation), SlotOffset(&D::ReservedHookA),
        SlotOffset(&D::OnStageInitialize), SlotOffset(&D::OnStageInitialized), SlotOffset(&D::LoadStage),
        SlotOffset(&D::OnStageKeyValuesLoaded), SlotOffset(&D::OnStageLoaded), SlotOffset(&D::OnStageChunkLoaded),
        SlotOffset(&D::AdjustLoadedObjectPuid), SlotOffset(&D::OnStageObjectLoaded),
        SlotOffset(&D::OnStageObjectBorn), SlotOffset(&D::OnStageObjectUnloading),
        SlotOffset(&D::OnStageChunkUnloading), SlotOffset(&D::OnStageFreed), SlotOffset(&D::ReservedHookC),
        SlotOffset(&D::OnGameStarted), SlotOffset(&D::OnStartGame), SlotOffset(&D::OnAfterStartGame),
        SlotOffset(&D::OnStagePauseChanged), SlotOffset(&D::OnEndGame), SlotOffset(&D::RefreshUI),
        SlotOffset(&D::OnEditorPlayModeChanged), SlotOffset(&D::OnEditorClosing), SlotOffset(&D::GetEditorTools),
        SlotOffset(&D::ReservedQueryA), SlotOffset(&D::OnEditorToolClicked), SlotOffset(&D::ValidateStageObject),
        SlotOffset(&D::OnEditorUpdate), SlotOffset(&D::OnBeforeLoadStageWithLoadingScreen),
        SlotOffset(&D::OnDamage), SlotOffset(&D::OnHeal), SlotOffset(&D::OnPhysicsContact),
        SlotOffset(&D::OnStageCommand), SlotOffset(&D::OnActorSpawned), SlotOffset(&D::OnActorGameStart),
        SlotOffset(&D::OnInteractionStarted), SlotOffset(&D::OnInteractionEnded),
        SlotOffset(&D::GetDeathAnimation), SlotOffset(&D::OnActorKilled),
        SlotOffset(&D::OnActorDeathAnimationFinished), SlotOffset(&D::OnRenderableClusterPrepare),
        SlotOffset(&D::SetupStageLighting), SlotOffset(&D::OnRenderableClusterRendered),
        SlotOffset(&D::OnBeforeSaveStage), SlotOffset(&D::OnAfterSaveStage),
        SlotOffset(&D::OnTerrainChunkModelCreated), SlotOffset(&D::OnCameraUpdate),
        SlotOffset(&D::DrawBeforeOverlay), SlotOffset(&D::DrawOverlay), SlotOffset(&D::DrawStageObjectInEditor),
        SlotOffset(&D::OnStageRendered), SlotOffset(&D::OnStageScreenEnter), SlotOffset(&D::RenderStage),
        SlotOffset(&D::OnStageScreenLeave), SlotOffset(&D::OnStageScreenLeft),
        SlotOffset(&D::DrawInteractionTooltip), SlotOffset(&D::AcceptInteractionTooltip),
        SlotOffset(&D::GetInteractionDistance), SlotOffset(&D::DrawAfterStage),
        SlotOffset(&D::DrawStageScreenComponent), SlotOffset(&D::OnStageScreenMessage),
        SlotOffset(&D::OnStageScreenComponentFocused), SlotOffset(&D::OnStageScreenClick),
        SlotOffset(&D::OnStageScreenUpdate), SlotOffset(&D::OnStageScreenUpdated), SlotOffset(&D::OnStageUpdate),
        SlotOffset(&D::OnKeyEvent), SlotOffset(&D::OnGeneratedStageLoaded), SlotOffset(&D::OnGeneratedStageStep),
        SlotOffset(&D::OnStageMapImageBegin), SlotOffset(&D::OnStageMapImageRendered),
        SlotOffset(&D::OnAfterRenderWorldMap), SlotOffset(&D::IsLightActive), SlotOffset(&D::GetCompiledMapColor), SlotOffset(&D::OnSoundPlayed),
        SlotOffset(&D::CanCollide), SlotOffset(&D::IsStageScreenActive), SlotOffset(&D::PauseSoundsWithStage),
        SlotOffset(&D::IsChunkVisible), SlotOffset(&D::UpdateVisibility), SlotOffset(&D::GetFogFactor),
        SlotOffset(&D::ProcessActorCommand), SlotOffset(&D::ShouldForwardKeyEvent),
        SlotOffset(&D::OnFlyModeInput), SlotOffset(&D::SetScreenshotMode), SlotOffset(&D::OnEngineSettingsApplied),
        SlotOffset(&D::OnStageOptimizerStart), SlotOffset(&D::OnStageOptimizerObject),
        SlotOffset(&D::OnStageOptimizerDone), SlotOffset(&D::OnRenderableClusterLights),
        SlotOffset(&D::HandleLaunchUri),
    };
    // The destructor's two entries come first; then every operation in its own next slot.
    const ptrdiff_t slot = static_cast<ptrdiff_t>(sizeof(void*));
    for (size_t i = 0; i < sizeof(offsets) / sizeof(offsets[0]); i++) {
        EXPECT_EQ(offsets[i], static_cast<ptrdiff_t>(i + 2) * slot) << "operation " << i;
    }
}

TEST_F(CobaltfernDelegateTest, DefaultsAnswerWithoutVetoes) {
    TestDelegate delegate("Plain");
    CobaltfernDelegate& base = delegate;
    EXPECT_TRUE(base.tags.IsEmpty());
    EXPECT_EQ(base.key_values.GetCount(), 0);
    EXPECT_EQ(base.colour_target, nullptr);
    EXPECT_EQ(base.depth_target, nullptr);

    uint32_t puid = 77;
    EXPECT_TRUE(base.AdjustLoadedObjectPuid(3, &puid));
    EXPECT_EQ(puid, 77u);
    EXPECT_TRUE(base.ReservedQueryA());
    EXPECT_TRUE(base.AcceptInteractionTooltip(nullptr));
    EXPECT_TRUE(base.PauseSoundsWithStage(nullptr));
    EXPECT_TRUE(base.ShouldForwardKeyEvent(nullptr, nullptr));
    EXPECT_TRUE(base.OnFlyModeInput(nullptr, nullptr));
    EXPECT_TRUE(base.OnBeforeSaveStage(nullptr, "res://stages/a.xml"));
    EXPECT_FALSE(base.OnStageScreenComponentFocused(nullptr));
    EXPECT_FALSE(base.OnStageScreenClick(nullptr));
    EXPECT_FALSE(base.OnKeyEvent(nullptr));
    EXPECT_TRUE(base.ValidateActorType(nullptr).IsEmpty());
    EXPECT_EQ(base.GetEditorTools(0).Count(), 0);
    const color_t colour = base.GetCompiledMapColor(nullptr, 1, 2, color_t{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(colour.g, 0.5f);
    // The override is reached through the base.
    EXPECT_FALSE(base.ValidateStageObject(nullptr));
}

TEST_F(CobaltfernDelegateTest, StageLightingWithoutAStageClearsOnlyDepth) {
    engine.RecordGraphics();
    TestDelegate delegate("Plain");
    delegate.SetupStageLighting(nullptr, nullptr);
    const std::vector<test_support::GraphicsCall> calls = test_support::GraphicsCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "ClearDepth");
}

TEST_F(CobaltfernDelegateTest, FirstDelegateAddedBecomesActive) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    EXPECT_EQ(framework.GetActiveDelegate(), nullptr);
    TestDelegate* game = Add("Gloomkin");
    TestDelegate* editor = Add("Editor");
    framework.AddDelegate(nullptr);
    EXPECT_EQ(framework.GetActiveDelegate(), game);
    EXPECT_EQ(framework.GetFirstDelegate(), game);
    ASSERT_EQ(framework.GetDelegates().Count(), 2);
    EXPECT_EQ(framework.GetDelegates()[1], editor);
    EXPECT_EQ(Events(), std::vector<std::string>({"activated Gloomkin"}));
}

TEST_F(CobaltfernDelegateTest, SetActiveDelegateByName) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    Add("Gloomkin");
    TestDelegate* editor = Add("Editor");
    TestDelegate* second_editor = Add("Editor");
    Events().clear();
    framework.SetActiveDelegate("Editor");
    EXPECT_EQ(framework.GetActiveDelegate(), editor);
    EXPECT_NE(framework.GetActiveDelegate(), second_editor);
    EXPECT_EQ(Events(), std::vector<std::string>({"activated Editor"}));
    EXPECT_TRUE(test_support::Messages(MessageKind::kPopup).empty());
}

TEST_F(CobaltfernDelegateTest, UnknownOrNullNameChangesNothing) {
    struct Case {
        const char* name;
        const char* popup;
    };
    const Case cases[] = {
        {"Nobody", "Unknown delegate 'Nobody'."},
        {"editor", "Unknown delegate 'editor'."},
        {"", "Unknown delegate ''."},
        {nullptr, "Unknown delegate '(null)'."},
    };
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    TestDelegate* game = Add("Gloomkin");
    Add("Editor");
    for (const Case& c : cases) {
        Events().clear();
        test_support::ClearMessages();
        framework.SetActiveDelegate(c.name);
        EXPECT_EQ(framework.GetActiveDelegate(), game) << c.popup;
        EXPECT_TRUE(Events().empty()) << c.popup;
        const std::vector<test_support::RecordedMessage> popups = test_support::Messages(MessageKind::kPopup);
        ASSERT_EQ(popups.size(), 1u) << c.popup;
        EXPECT_EQ(popups[0].level, 1);
        EXPECT_EQ(popups[0].text, c.popup);
    }
}

TEST_F(CobaltfernDelegateTest, DeleteDelegatesDeletesInOrderAndForgetsTheActive) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    Add("Gloomkin");
    Add("Editor");
    Events().clear();
    framework.DeleteDelegates();
    EXPECT_EQ(Events(), std::vector<std::string>({"deleted Gloomkin", "deleted Editor"}));
    EXPECT_EQ(framework.GetActiveDelegate(), nullptr);
    EXPECT_EQ(framework.GetDelegates().Count(), 0);
    // A new first delegate is active again.
    TestDelegate* next = Add("PlayerPreview");
    EXPECT_EQ(framework.GetActiveDelegate(), next);
}

TEST_F(CobaltfernDelegateTest, StartUpLoopsStopWhenQuitIsSignalled) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    Add("Gloomkin");
    Add("Editor");
    dr_program_t program{};
    dr_program_t* saved = DRI_Program;
    DRI_Program = &program;
    std::vector<std::string> visited;
    EXPECT_TRUE(framework.ForEveryDelegateUntilQuit([&](CobaltfernDelegate* d) { visited.push_back(d->GetName()); }));
    EXPECT_EQ(visited, std::vector<std::string>({"Gloomkin", "Editor"}));
    visited.clear();
    EXPECT_FALSE(framework.ForEveryDelegateUntilQuit([&](CobaltfernDelegate* d) {
        visited.push_back(d->GetName());
        program.parameters.quit = 1;
    }));
    EXPECT_EQ(visited, std::vector<std::string>({"Gloomkin"}));
    DRI_Program = saved;
}

TEST(StageEditorLaunchUri, ReadsStagePositionAndId) {
    struct Case {
        const char* uri;
        bool handled;
        const char* stage;
        float x, y;
        int puid;  // -1: no "so_puid"
    };
    // A handled link with a null stage refused its stage name: nothing is read.
    const Case cases[] = {
        {"gloomkin://cobaltfern/stage-editor?stage=stages/a.xml&pos_x=10", true, "stages/a.xml", 10, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?pos_y=-5.5&so_puid=42&stage=stages/b%2520c.stage", true,
         "stages/b%20c.stage", 0, -5.5f, 42},
        {"gloomkin://cobaltfern/stage-editor?stage=stages%2Fd%20e.xml", true, "stages/d e.xml", 0, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?xpos_x=3&pos_x=7", true, "", 7, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?so_puid=0", true, "", 0, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?stage=stages/a.xml?pos_x=9", true, "stages/a.xml", 0, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?stage=a.xml", true, nullptr, 0, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?stage=stages/%2E%2E/%2E%2E/secret.xml", true, nullptr, 0, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?stage=stages/..%252F..%252Fsecret.xml", true, "stages/..%2F..%2Fsecret.xml",
         0, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?stage=stages/x.nut", true, nullptr, 0, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?stage=stages/http://host/x.xml", true, nullptr, 0, 0, -1},
        {"gloomkin://cobaltfern/stage-editor?stage=%2Fstages/x.xml", true, nullptr, 0, 0, -1},
        {"gloomkin://cobaltfern/settings?stage=stages/a.xml", false, nullptr, 0, 0, -1},
        {"stage-editor?stage=stages/a.xml", false, nullptr, 0, 0, -1},
        {nullptr, false, nullptr, 0, 0, -1},
    };
    for (const Case& c : cases) {
        const char* label = c.uri ? c.uri : "(null)";
        KeyValueStore values;
        ASSERT_EQ(ReadStageEditorLaunchUri(c.uri, &values), c.handled) << label;
        if (!c.handled || !c.stage) {
            EXPECT_EQ(values.GetCount(), 0) << label;
            continue;
        }
        EXPECT_STREQ(values.GetKeyValueStage("stage", "missing"), c.stage) << label;
        const vec3_t position = values.GetKeyValueFloat3("pos", vec3_t{1, 1, 1});
        EXPECT_EQ(position.x, c.x) << label;
        EXPECT_EQ(position.y, c.y) << label;
        EXPECT_EQ(position.z, -3500.0f) << label;
        if (c.puid < 0) {
            EXPECT_EQ(values.FindKeyValue("so_puid"), nullptr) << label;
        } else {
            EXPECT_EQ(values.GetKeyValueInteger("so_puid", -1), c.puid) << label;
        }
    }
    TestDelegate delegate("Plain");
    EXPECT_TRUE(delegate.HandleLaunchUri("gloomkin://cobaltfern/stage-editor?stage=a.xml"));
    EXPECT_FALSE(delegate.HandleLaunchUri("gloomkin://cobaltfern/other"));
}

}  // namespace cobaltfern_delegate_test
