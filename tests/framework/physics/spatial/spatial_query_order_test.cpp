// A query that takes its objects in any order gets the same objects as one that takes them in
// the stage's order, from every query shape; one that does not fit its capacity gets the same
// first objects in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "framework/actors/so_actor.h"
#include "framework/physics/spatial/actor_flags.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/stage/stage.h"
#include "tests/support/test_engine.h"

namespace {

class SpatialQueryOrderTest : public testing::Test {
protected:
    void SetUp() override {
        stage_.width_units = 4000;
        stage_.height_units = 4000;
        Stage::SetActive(&stage_);
        db_.Initialize(&stage_);
        // Actors of many sizes, so both grids and the tree hold some, added in a shuffled
        // order so the structures' order differs from the stage's.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(0.0f, 4000.0f);
        const float radii[] = {8.0f, 40.0f, 300.0f, 1500.0f};
        for (int i = 0; i < 1200; i++) {
            auto actor = std::make_unique<SOActor>();
            const float x = place(random), y = place(random), r = radii[i % 4];
            const float b[10] = {x, y, 0, r, x - r, y - r, -r, x + r, y + r, r};
            std::copy(b, b + 10, actor->bounds);
            actor->transform.stage_position[0] = x;
            actor->transform.stage_position[1] = y;
            actor->flags = SO_FLAG_ACTIVE;
            actor->list_order = static_cast<uint64_t>(i + 1);
            stage_.type_lists[SO_TYPE_ACTOR].Add(actor.get());
            actors_.push_back(std::move(actor));
        }
        std::vector<SOActor*> shuffled;
        for (auto& actor : actors_) shuffled.push_back(actor.get());
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        for (SOActor* actor : shuffled) db_.Add(actor);
    }
    void TearDown() override {
        for (auto& actor : actors_) db_.Remove(actor.get());
        db_.Free();
        Stage::SetActive(nullptr);
        stage_.type_lists[SO_TYPE_ACTOR].Clear();
    }
    // The objects of one query shape (0 sphere, 1 box, 2 swept segment) about the point.
    std::vector<StageObject*> Query(int shape, const vec3_t& at, float size, int capacity, bool any_order) {
        std::vector<StageObject*> items(static_cast<size_t>(capacity));
        SpatialQuery query;
        query.layers = 1u << SO_TYPE_ACTOR;
        query.items = items.data();
        query.capacity = capacity;
        query.any_order = any_order;
        if (shape == 0) db_.QuerySphere(&query, at, size);
        if (shape == 1) db_.QueryBox(&query, at, vec3_t{size, size, size});
        if (shape == 2) db_.QuerySweptSegment(&query, at, vec3_t{at.x + 3 * size, at.y + size, at.z}, 16.0f);
        items.resize(static_cast<size_t>(query.count));
        return items;
    }

    test_support::TestEngine engine_;
    Stage stage_;
    SpatialDatabaseImplementation db_;
    std::vector<std::unique_ptr<SOActor>> actors_;
};

TEST_F(SpatialQueryOrderTest, AnyOrderGivesTheSameObjectsAndTheSameCutWhenTheyDoNotFit) {
    const struct Case {
        int shape;
        vec3_t at;
        float size;
    } cases[] = {{0, {2000, 2000, 0}, 60}, {0, {500, 3500, 0}, 400}, {1, {1200, 800, 0}, 100},
                 {1, {3000, 3000, 0}, 900}, {2, {100, 100, 0}, 200}, {2, {1800, 2600, 0}, 40}};
    int unordered = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " at " << c.at.x << "," << c.at.y);
        std::vector<StageObject*> ordered = Query(c.shape, c.at, c.size, 4096, false);
        std::vector<StageObject*> any = Query(c.shape, c.at, c.size, 4096, true);
        ASSERT_GE(ordered.size(), 4u);
        unordered += any != ordered ? 1 : 0;
        std::sort(ordered.begin(), ordered.end());
        std::sort(any.begin(), any.end());
        EXPECT_EQ(any, ordered);
        // Too many for the capacity: the stage's first ones, as without any_order.
        EXPECT_EQ(Query(c.shape, c.at, c.size, 3, true), Query(c.shape, c.at, c.size, 3, false));
    }
    // The structured queries gave some objects out of the stage's order (the case the flag is for).
    EXPECT_GT(unordered, 0);
}

}  // namespace
