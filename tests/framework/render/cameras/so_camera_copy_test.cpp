// Copying a camera's flights: the path queue and the flight in progress come over with paths of
// their own, so either camera can be changed or freed first (the sanitizer build sees any
// shared or doubly freed path).
#include "framework/render/cameras/so_camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/program.h"
#include "engine/data/key_value_path.h"
#include "engine/data/key_value_store.h"
#include "tests/support/test_engine.h"

namespace {

// A path of count nodes along x, each with a store holding its field of view.
KeyValuePath* NewPath(int count, float fov) {
    KeyValuePath* path = new KeyValuePath("path", nullptr);
    for (int i = 0; i < count; i++) {
        PathNode node;
        node.x = 100.0f * i;
        node.z = -200.0f;
        node.values = new KeyValueStore();
        node.values->SetKeyValueFloat("fov", fov + i);
        path->path.nodes.Add(node);
    }
    return path;
}

void Queue(SOCamera* camera, int count, float fov) {
    for (int i = 0; i < count; i++) {
        CameraAnimationQueueEntry entry;
        entry.path = NewPath(2 + i, fov + 10.0f * i);
        camera->animation_queue.Add(entry);
    }
}

std::string Text(const KeyValuePath* path) { return path ? path->ToString().c_str() : "(none)"; }

class SOCameraCopyTest : public testing::Test {
protected:
    void SetUp() override {
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_ = DRI_Program;
        DRI_Program = &program_;
    }
    void TearDown() override { DRI_Program = previous_; }

    test_support::TestEngine engine_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
};

TEST_F(SOCameraCopyTest, QueueEntriesComeOverWithPathsOfTheirOwn) {
    const struct {
        int source, target;
    } rows[] = {{3, 0}, {2, 5}, {0, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.source << " into " << row.target);
        SOCamera copy;
        Queue(&copy, row.target, 90.0f);
        const int capacity = copy.animation_queue.Capacity();
        std::vector<std::string> expected;
        {
            auto source = std::make_unique<SOCamera>();
            Queue(source.get(), row.source, 30.0f);
            source->queue_looping = true;
            source->queue_index = 1;
            copy.CopyAnimationQueueFrom(source.get());
            ASSERT_EQ(copy.animation_queue.Count(), row.source);
            for (int i = 0; i < row.source; i++) {
                EXPECT_NE(copy.animation_queue[i].path, source->animation_queue[i].path);
                expected.push_back(Text(source->animation_queue[i].path));
            }
            EXPECT_TRUE(copy.queue_looping);
            EXPECT_EQ(copy.queue_index, 1);
            // The source goes first.
        }
        for (int i = 0; i < row.source; i++) EXPECT_EQ(Text(copy.animation_queue[i].path), expected[i]) << i;
        EXPECT_GE(copy.animation_queue.Capacity(), capacity) << "never shrinks";
    }
}

TEST_F(SOCameraCopyTest, ACompleteCopyFliesItsOwnPathCopy) {
    SOCamera copy;
    copy.key_values.SetKeyValueInteger("left_over", 1);
    {
        SOCamera source;
        source.key_values.SetKeyValueInteger("shots", 4);
        source.fov = 0.7f;
        std::unique_ptr<KeyValuePath> path(NewPath(4, 40.0f));
        source.animation.Start(path.get(), nullptr);
        ASSERT_TRUE(source.animation.IsHoldingPath());
        ASSERT_EQ(source.animation.nodes.Count(), 4);
        source.animation.SetPosition(0.5);
        Queue(&source, 2, 20.0f);
        copy.CopyCompleteFrom(&source);
        EXPECT_NE(copy.animation.path, source.animation.path);
        EXPECT_EQ(Text(copy.animation.path), Text(source.animation.path));
        EXPECT_EQ(copy.animation.position, source.animation.position);
        EXPECT_EQ(copy.animation.samples.Count(), source.animation.samples.Count());
        EXPECT_EQ(copy.animation_queue.Count(), 2);
    }
    // What the copy holds outlives the source: node stores point into the copy's own path.
    ASSERT_EQ(copy.animation.nodes.Count(), 4);
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(copy.animation.nodes[i].store, copy.animation.path->path.nodes[i].values) << i;
        EXPECT_FLOAT_EQ(copy.animation.nodes[i].store->GetKeyValueFloat("fov", 0.0f), 40.0f + i);
    }
    EXPECT_FLOAT_EQ(copy.fov, 0.7f);
    EXPECT_EQ(copy.key_values.GetKeyValueInteger("shots", 0), 4);
    EXPECT_EQ(copy.key_values.GetKeyValueInteger("left_over", 0), 0) << "an exact copy, not a merge";
    EXPECT_EQ(Text(copy.animation_queue[1].path), Text(std::unique_ptr<KeyValuePath>(NewPath(3, 30.0f)).get()));
}

}  // namespace
