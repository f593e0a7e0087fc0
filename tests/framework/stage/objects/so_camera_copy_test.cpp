// Copying a camera's flights: the path queue and the flight in progress come over with paths of
// their own, so either camera can be changed or freed first (the sanitizer build sees any
// shared or doubly freed path).
#include "framework/stage/objects/so_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// A bent flight whose nodes ease, turn and change their field of view and planes, so every
// channel of the state differs between its intervals; shift moves it along x (keeping its
// length), turns it and widens its field of view.
KeyValuePath* NewBentPath(float shift) {
    KeyValuePath* path = new KeyValuePath("path", nullptr);
    for (int i = 0; i < 5; i++) {
        PathNode node;
        node.x = 120.0f * i + shift;
        node.y = 60.0f * std::sin(1.1f * i);
        node.z = -200.0f + 25.0f * i;
        node.values = new KeyValueStore();
        node.values->SetKeyValuePosition("look_at", node.x + 100.0f, node.y + 30.0f * i - shift, 0.0f);
        node.values->SetKeyValueFloat("fov", 40.0f + 7.0f * i + shift);
        node.values->SetKeyValueFloat("near_z", 5.0f + i);
        node.values->SetKeyValueFloat("far_z", 3000.0f + 500.0f * i);
        node.values->SetKeyValueFloat("speed_mul", 1.0f + 0.25f * i);
        node.values->SetKeyValueBoolean("ease_in", i % 2 == 1);
        node.values->SetKeyValueBoolean("ease_out", i % 3 == 0);
        path->path.nodes.Add(node);
    }
    return path;
}

void ExpectSameState(const CameraAnimationState& actual, const CameraAnimationState& expected) {
    EXPECT_EQ(actual.position.x, expected.position.x);
    EXPECT_EQ(actual.position.y, expected.position.y);
    EXPECT_EQ(actual.position.z, expected.position.z);
    for (int k = 0; k < 4; k++) EXPECT_EQ(actual.rotation[k], expected.rotation[k]) << k;
    EXPECT_EQ(actual.fov, expected.fov);
    EXPECT_EQ(actual.speed, expected.speed);
    EXPECT_EQ(actual.near_z, expected.near_z);
    EXPECT_EQ(actual.far_z, expected.far_z);
}

TEST_F(SOCameraCopyTest, ACopiedFlightShowsWhatItsOriginalShowedAfterTheOriginalIsRebuilt) {
    const double times[] = {0.0, 0.013, 0.1, 0.2499, 0.25, 0.37, 0.5, 0.61, 0.75, 0.8888, 0.999, 1.0, 1.5, -0.2};
    std::unique_ptr<KeyValuePath> path(NewBentPath(0.0f));
    std::unique_ptr<KeyValuePath> other(NewBentPath(35.0f));
    // A flight built freshly over the same path: what the copy must show.
    CameraAnimation fresh;
    fresh.Start(path.get(), nullptr);
    ASSERT_GT(fresh.samples.Count(), 10);
    std::vector<CameraAnimationState> expected;
    for (double t : times) {
        fresh.position = t;
        expected.push_back(fresh.Evaluate());
    }

    SOCamera source;
    source.animation.Start(path.get(), nullptr);
    // The copy flew a flight of its own before, with as many samples: nothing of it may stay.
    SOCamera copy;
    copy.animation.Start(other.get(), nullptr);
    ASSERT_EQ(copy.animation.samples.Count(), source.animation.samples.Count());
    copy.CopyCompleteFrom(&source);
    ASSERT_EQ(copy.animation.spans.Count(), copy.animation.samples.Count());

    // The original rebuilt over other samples (and then dropped): the copy keeps its own.
    source.animation.Start(other.get(), nullptr);
    for (int pass = 0; pass < 2; pass++) {
        for (size_t k = 0; k < sizeof(times) / sizeof(times[0]); k++) {
            SCOPED_TRACE(::testing::Message() << "pass " << pass << " at " << times[k]);
            copy.animation.position = times[k];
            ExpectSameState(copy.animation.Evaluate(), expected[k]);
            source.animation.position = times[k];
            const CameraAnimationState rebuilt = source.animation.Evaluate();
            if (times[k] > 0.0) {
                EXPECT_NE(rebuilt.fov, expected[k].fov) << "the original flies the other path";
            }
        }
        source.animation.Stop();
    }
}

}  // namespace
