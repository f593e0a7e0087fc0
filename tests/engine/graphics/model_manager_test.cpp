// The model manager over in-memory files: entries by name, reference counts, loading at the
// first reference and freeing at the last, and the same under several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/graphics/models/model_manager.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"
#include "tools/modelgen/model_fixtures.h"

namespace {

class ModelManagerTest : public testing::Test {
protected:
    void SetUp() override {
        engine_.RecordMessages();
        engine_.Set(&dr_api_t::DR_IsDeveloperModeEnabled, DeveloperModeOff);
        test_support::UseMemoryFiles(engine_);
        ModelManager::FreeAll();
        for (const char* name : {"models/cube.model", "models/strip.model"}) {
            Model model(name);
            if (std::string(name) == "models/cube.model") model_fixtures::BuildCube(&model);
            else model_fixtures::BuildSkinnedStrip(&model);
            ASSERT_TRUE(model.SaveContainer(name));
        }
        test_support::ClearMessages();
        test_support::MemoryFiles().opens.clear();
    }
    void TearDown() override { ModelManager::FreeAll(); }
    static bool DeveloperModeOff() { return false; }
    static int Opens(const char* path) {
        std::lock_guard<std::mutex> lock(test_support::MemoryFiles().mutex);
        return test_support::MemoryFiles().opens[path];
    }

    test_support::TestEngine engine_;
};

TEST_F(ModelManagerTest, ReferencesLoadAndFree) {
    Model* cube = ModelManager::GetModel("models/cube.model");
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(cube, ModelManager::GetModel("models/cube.model"));
    EXPECT_EQ(2, cube->references);
    EXPECT_EQ(1, cube->loaded);
    EXPECT_EQ(1, Opens("models/cube.model"));
    EXPECT_STREQ("models/cube.model", cube->name.c_str());
    ModelManager::ReleaseModel(cube);
    EXPECT_EQ(1, cube->loaded);
    ModelManager::ReleaseModel(cube);
    // The data go at zero; the entry stays and is found again, unloaded.
    EXPECT_EQ(0, cube->references);
    EXPECT_EQ(0, cube->loaded);
    EXPECT_EQ(0, cube->surfaces.Count());
    EXPECT_EQ(cube, ModelManager::FindOrAddModel("models/cube.model"));
    EXPECT_EQ(0, cube->loaded);
    test_support::ClearMessages();
    ModelManager::ReleaseModel(cube);
    EXPECT_EQ(0, cube->references);
    EXPECT_EQ((std::vector<std::string>{"ModelManager::ReleaseModel 'models/cube.model' trying to release model with "
                                        "reference count 0."}),
              test_support::Texts(test_support::MessageKind::kPopup));
    // Taking a reference on the freed entry loads it again.
    EXPECT_EQ(cube, ModelManager::AddModelReference(cube));
    EXPECT_EQ(1, cube->loaded);
    EXPECT_EQ(2, Opens("models/cube.model"));
    EXPECT_EQ(nullptr, ModelManager::AddModelReference(nullptr));
    ModelManager::ReleaseModel(nullptr);

    // A new name found without a reference is empty until a reference loads it.
    Model* strip = ModelManager::FindOrAddModel("models/strip.model");
    EXPECT_EQ(0, strip->references);
    EXPECT_EQ(0, strip->loaded);
    ModelManager::AddModelReference(strip);
    EXPECT_EQ(1, strip->loaded);
    ASSERT_NE(nullptr, strip->skeleton);

    // A missing file gives an entry with one reference and nothing loaded.
    Model* missing = ModelManager::GetModel("models/none.model");
    EXPECT_EQ(1, missing->references);
    EXPECT_EQ(0, missing->loaded);

    // Reload keeps the old data when the file is gone.
    test_support::MemoryFiles().files.erase("models/strip.model");
    ModelManager::ReloadModel(strip);
    EXPECT_EQ(1, strip->loaded);
    EXPECT_EQ(1, strip->surfaces.Count());
}

TEST_F(ModelManagerTest, ThreadsShareEntriesAndCounts) {
    const char* names[2] = {"models/cube.model", "models/strip.model"};
    Model* held = ModelManager::GetModel(names[0]);  // stays loaded throughout
    std::atomic<int> unloaded_handouts{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; i++) {
                Model* model = ModelManager::GetModel(names[(t + i) % 2]);
                // Every holder sees the whole model: never a half-loaded or freed one.
                if (!model->loaded || model->surfaces.Count() != 1) unloaded_handouts++;
                Model* again = ModelManager::AddModelReference(model);
                ModelManager::ReleaseModel(again);
                ModelManager::ReleaseModel(model);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, unloaded_handouts.load());
    EXPECT_EQ(held, ModelManager::FindOrAddModel(names[0]));
    EXPECT_EQ(1, held->references);
    EXPECT_EQ(1, held->loaded);
    Model* strip = ModelManager::FindOrAddModel(names[1]);
    EXPECT_EQ(0, strip->references);
    EXPECT_EQ(0, strip->loaded);
    EXPECT_EQ(1, Opens(names[0]));
    ModelManager::ReleaseModel(held);
}

}  // namespace
