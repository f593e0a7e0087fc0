#include "framework/stage/stage_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/stage/stage.h"
#include "tests/support/stage_object_pools.h"
#include "tests/support/test_engine.h"

namespace {

// Writes down each call with the number of objects the stage holds at that moment.
class RecordingParts : public StageParts {
public:
    void Create(Stage* stage) override { Note("Create", stage); }
    void Destroy(Stage* stage) override { Note("Destroy", stage); }
    void OnInitializeStart(Stage* stage) override { Note("OnInitializeStart", stage); }
    void OnInitialized(Stage* stage) override { Note("OnInitialized", stage); }
    void OnGridBuilt(Stage* stage) override { Note("OnGridBuilt", stage); }
    void OnFreeStart(Stage* stage) override { Note("OnFreeStart", stage); }
    void OnFreed(Stage* stage) override { Note("OnFreed", stage); }
    void OnObjectsFreed(Stage* stage) override { Note("OnObjectsFreed", stage); }
    void SetRenderCamera(Stage* stage, SOCamera*) override { Note("SetRenderCamera", stage); }
    const SOCamera* GetRenderCamera(Stage*) override { return nullptr; }
    // The calls of the stage's update, its objects and its drawing are not written down.
    void OnUpdateStart(Stage*) override {}
    void MoveActors(Stage*, Array<SOActor*>&, float) override {}
    void UpdateInteractions(Stage*, float) override {}
    void UpdateInteractionPlayers(Stage*) override {}
    void UpdateParticles(Stage*, float) override {}
    void UpdateRenderers(Stage*, float) override {}
    void ApplyEnvironment(Stage*) override {}
    void OnStartGame(Stage*) override {}
    void PrepareChunkActors(Stage*, const Array<StageObject*>&) override {}
    void OnChunkLoaded(Stage*, int32_t, int32_t, const Array<StageObject*>&) override {}
    void OnChunkUnloaded(Stage*, int32_t, int32_t) override {}
    bool RunStageBuildScript(Stage*, const char*) override { return false; }
    void OnStageLoaded(Stage*) override {}
    void OnObjectFinalized(Stage*, StageObject*) override {}
    void OnObjectUnregistered(Stage*, StageObject*) override {}
    void OnObjectMoved(Stage*, StageObject*) override {}
    void OnActorDeleted(Stage*, StageObject*) override {}
    void PrimeRenderers(Stage*) override {}
    void RenderFrame(Stage*) override {}
    void RelightActorsInSphere(Stage*, const float*, float) override {}

    std::vector<std::string> calls;

private:
    void Note(const char* call, Stage* stage) {
        calls.push_back(std::string(call) + " " + std::to_string(stage->GetNumStageObjects()));
    }
};

// Installs a maker for the test and puts the framework's back afterwards.
class StagePartsTest : public ::testing::Test {
protected:
    void SetUp() override { installed_ = GetStageParts(); }
    void TearDown() override { SetStageParts(installed_); }

    StageParts* installed_ = nullptr;
    test_support::TestEngine engine_;
    test_support::SharedStageObjects allocator_;
};

TEST_F(StagePartsTest, TheStageCallsTheMakerItWasMadeWithThroughItsLife) {
    RecordingParts recording;
    SetStageParts(&recording);
    {
        Stage stage;
        SetStageParts(installed_);  // a later change leaves the stage's maker alone
        stage.Initialize(4, 4, false, 2);
        stage.Free();
    }
    // Initialize binds the renderer and the collision queries before the base camera exists,
    // builds the physics once the grid does, and Free lets the parts go while the base camera
    // still stands and deletes the rest once every object is gone.
    const std::vector<std::string> expected = {
        "Create 0",      "OnInitializeStart 0", "OnInitialized 0", "OnGridBuilt 0",   "SetRenderCamera 1",
        "OnFreeStart 1", "OnFreed 1",           "OnObjectsFreed 0", "Destroy 0",
    };
    EXPECT_EQ(recording.calls, expected);
}

TEST_F(StagePartsTest, AStageMadeWithoutAMakerHasNoneOfTheParts) {
    SetStageParts(nullptr);
    Stage stage;
    stage.Initialize(4, 4, false, 2);
    EXPECT_EQ(stage.renderer, nullptr);
    EXPECT_EQ(stage.particle_system, nullptr);
    EXPECT_EQ(stage.physics, nullptr);
    EXPECT_EQ(stage.spatial_database, nullptr);
    EXPECT_EQ(stage.interaction_instances, nullptr);
    EXPECT_NE(stage.base_camera, nullptr);
    stage.Free();
    EXPECT_FALSE(stage.initialised);
}

TEST_F(StagePartsTest, TheFrameworkMakerGivesEveryStageItsParts) {
    ASSERT_NE(installed_, nullptr);
    Stage stage;
    stage.Initialize(4, 4, false, 2);
    EXPECT_NE(stage.renderer, nullptr);
    EXPECT_NE(stage.particle_system, nullptr);
    EXPECT_NE(stage.physics, nullptr);
    EXPECT_NE(stage.spatial_database, nullptr);
    EXPECT_NE(stage.collision_detection, nullptr);
    EXPECT_NE(stage.query_service, nullptr);
    EXPECT_NE(stage.interaction_instances, nullptr);
    EXPECT_NE(stage.misc_script_vm, nullptr);
    stage.Free();
    EXPECT_EQ(stage.physics, nullptr);
    EXPECT_EQ(stage.spatial_database, nullptr);
    EXPECT_EQ(stage.misc_script_vm, nullptr);
    EXPECT_NE(stage.renderer, nullptr);  // kept for the stage's next Initialize
}

}  // namespace
