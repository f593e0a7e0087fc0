// The roadmap kinds on a headless one-chunk stage of 16 x 10 cells: traps, dash corners, the
// long dash links and their rules, the level check's midpoint rule and the wall-cull roadmap's
// volatile actors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/data/tags.h"
#include "framework/actors/so_actor.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "tests/framework/physics/physics_stage_fixture.h"

namespace {

using physics_test::kWall;

Array<StageObjectHandle>& Traps() {
    static Array<StageObjectHandle> traps;
    return traps;
}

const Array<StageObjectHandle>* TestTraps(Stage*) { return &Traps(); }

RoadmapNodeData Data(float x, float y) {
    RoadmapNodeData data;
    data.position[0] = x;
    data.position[1] = y;
    return data;
}

// The centre of a cell.
float C(int cell) { return 30.0f + 60.0f * static_cast<float>(cell); }

class RoadmapKindsTest : public physics_test::PhysicsStageTest {
protected:
    void SetUp() override {
        PhysicsStageTest::SetUp();
        checked_.skip_rendering = true;
        SetTiles([this](int, int) { return &plain_; });
        Traps().Clear();
        GetRoadmapTrapServices().get_trap_handles = TestTraps;
        volatile_tag_ = TagRegistry::GetTagById("ROADMAP_VOLATILE");
    }
    void TearDown() override {
        roadmaps_.clear();
        GetRoadmapTrapServices() = RoadmapTrapServices();
        Traps().Clear();
        PhysicsStageTest::TearDown();
    }

    void SetTiles(const std::function<GroundTileType*(int, int)>& tile) {
        for (int y = 0; y < stage_.height; y++) {
            for (int x = 0; x < stage_.width; x++) {
                if (StageCell* cell = stage_.GetCell(x, y)) cell->tile_type = tile(x, y);
            }
        }
    }

    // The roadmap with its one section generated and every node connected.
    template <typename Kind>
    Kind* Build(const char* name, float radius, float offset) {
        Kind* roadmap = new Kind(&stage_, name, radius, offset);
        roadmaps_.emplace_back(roadmap);
        roadmap->CreateSection(0, 0, nullptr);
        RoadmapSection* section = roadmap->GetSection(0, 0);
        EXPECT_NE(section, nullptr);
        while (section && !section->pending.empty()) {
            RoadmapNode* node = section->pending.back();
            section->pending.pop_back();
            node->queued = false;
            roadmap->ConnectNode(section, node);
        }
        return roadmap;
    }

    static RoadmapNode* NodeAt(Roadmap* roadmap, float x, float y) {
        RoadmapSection* section = roadmap->GetSection(0, 0);
        if (!section) return nullptr;
        for (RoadmapNode* node : section->nodes) {
            if (std::fabs(node->data.position[0] - x) < 0.01f && std::fabs(node->data.position[1] - y) < 0.01f) {
                return node;
            }
        }
        return nullptr;
    }
    static bool Linked(Roadmap* roadmap, float ax, float ay, float bx, float by) {
        RoadmapNode* a = NodeAt(roadmap, ax, ay);
        RoadmapNode* b = NodeAt(roadmap, bx, by);
        return a && b && a->edges.count(b) && b->edges.count(a);
    }

    SOActor* Trap(float x, float y, float size, bool circle) {
        ActorType* type = Type(circle ? "trap-circle.xml" : "trap-box.xml");
        type->custom_key_values.SetKeyValueFloat("size", size);
        SOActor* trap = At(type, ACTOR_FLAG_ALIVE, x, y);
        if (circle) trap->key_values.SetKeyValueString("area_shape", "CIRCLE");
        StageObjectHandle handle;
        handle.Set(trap);
        Traps().Add(handle);
        return trap;
    }

    GroundTileType plain_, checked_;
    int volatile_tag_ = 0;
    std::vector<std::unique_ptr<Roadmap>> roadmaps_;
};

TEST_F(RoadmapKindsTest, TrapsBlockWalkersAndFlyersOnly) {
    Trap(C(4), C(4), 40.0f, false);
    struct Case {
        const char* name;
        std::function<RoadmapBase*()> make;
        bool blocked;
    };
    const Case cases[] = {
        {"walk", [this] { return Build<RoadmapWalk>("walk16", 16, -1); }, true},
        {"fly", [this] { return Build<RoadmapFly>("fly", 16, -25); }, true},
        {"dash", [this] { return Build<RoadmapDash>("dash", 16, -1); }, false},
        {"dash_reachability", [this] { return Build<RoadmapDashReachability>("dash_reachability", 16, -25); }, false},
    };
    for (const Case& c : cases) {
        RoadmapBase* roadmap = c.make();
        EXPECT_EQ(NodeAt(roadmap, C(4), C(4)) == nullptr, c.blocked) << c.name;
        EXPECT_EQ(roadmap->IsEdgeValidAt(Data(C(2), C(4)), Data(C(6), C(4)), 0, 0, nullptr, 16, roadmap->height_offset),
                  !c.blocked)
            << c.name;
        // Clear of the trap, every kind has its node and edge.
        EXPECT_NE(NodeAt(roadmap, C(8), C(4)), nullptr) << c.name;
        EXPECT_TRUE(roadmap->IsEdgeValidAt(Data(C(2), C(7)), Data(C(6), C(7)), 0, 0, nullptr, 16, roadmap->height_offset))
            << c.name;
    }
    // Walkers lose the corners near the trap too (the lattice is twice as dense).
    RoadmapBase* walk = Build<RoadmapWalk>("walk16b", 16, -1);
    EXPECT_EQ(NodeAt(walk, 240, 240), nullptr);
    EXPECT_NE(NodeAt(walk, 180, 180), nullptr);
}

TEST_F(RoadmapKindsTest, BoxTrapsCountTheirSizeCircleTrapsOnlyTheRadius) {
    const struct {
        bool circle;
        float passing_at;  // distance of the segment from the trap
        bool crosses;
    } cases[] = {
        {false, 20, true},   // half width (40 + 16) / 2 = 28
        {false, 30, false},
        {true, 15, true},    // the radius 16 alone
        {true, 20, false},
    };
    for (const auto& c : cases) {
        Traps().Clear();
        Trap(300, 300, 40.0f, c.circle);
        const float from[3] = {200, 300 + c.passing_at, 0}, to[3] = {400, 300 + c.passing_at, 0};
        EXPECT_EQ(DoesSegmentCrossTrap(&stage_, from, to, 16.0f), c.crosses) << c.circle << " " << c.passing_at;
    }
    // A handle whose actor is gone counts for nothing.
    Traps().Clear();
    SOActor* trap = Trap(300, 300, 40.0f, false);
    stage_.DeleteStageObject(trap);
    const float from[3] = {200, 300, 0}, to[3] = {400, 300, 0};
    EXPECT_FALSE(DoesSegmentCrossTrap(&stage_, from, to, 16.0f));
    EXPECT_FALSE(IsTrapAt(&stage_, to, 200.0f));
}

TEST_F(RoadmapKindsTest, DashCornersAppearOnlyWhereAnObstacleIsNear) {
    const struct {
        float obstacle_x;  // 0: none
        bool corner;
    } cases[] = {{0, false}, {340, true}, {460, false}};
    for (const auto& c : cases) {
        SOActor* box = c.obstacle_x > 0 ? At(BoxType("post.xml", 20), kWall, c.obstacle_x, 300) : nullptr;
        RoadmapBase* dash = Build<RoadmapDash>("dash", 16, -1);
        EXPECT_EQ(NodeAt(dash, 300, 300) != nullptr, c.corner) << c.obstacle_x;
        EXPECT_EQ(NodeAt(dash, 360, 360), nullptr) << "open corner";
        EXPECT_NE(NodeAt(dash, C(4), C(4)), nullptr) << "cell centre";
        if (box) stage_.DeleteStageObject(box);
        roadmaps_.clear();
    }
}

TEST_F(RoadmapKindsTest, LongLinksReach211AndRefuseLongDiagonals) {
    // Two rows of ground whose check flag makes every cell centre a node.
    SetTiles([this](int x, int y) { return (y == 2 || y == 3) && x < 10 ? &checked_ : nullptr; });
    const struct {
        bool low_volatile_post;  // a low post beside cell (2, 3) that only the radius-8 test sees
        bool long_diagonal;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SOActor* post = nullptr;
        if (c.low_volatile_post) {
            post = At(BoxType("low-post.xml", 10), kWall, C(2), C(3) + 12);
            post->tags.SetTag(volatile_tag_);
        }
        RoadmapBase* reach = Build<RoadmapDashReachability>("dash_reachability", 16, -25);
        EXPECT_TRUE(Linked(reach, C(0), C(2), C(1), C(2)));
        EXPECT_TRUE(Linked(reach, C(0), C(2), C(3), C(2)));   // 180 along the row
        EXPECT_FALSE(Linked(reach, C(0), C(2), C(4), C(2)));  // 240: out of reach
        EXPECT_FALSE(Linked(reach, C(0), C(2), C(3), C(3)));  // 190, diagonal: above 170
        EXPECT_TRUE(Linked(reach, C(0), C(2), C(2), C(2)));
        EXPECT_EQ(Linked(reach, C(0), C(2), C(2), C(3)), c.long_diagonal);  // 134, diagonal: over 90
        RoadmapNode* node = NodeAt(reach, C(0), C(2));
        ASSERT_NE(node, nullptr);
        for (const auto& edge : node->edges) EXPECT_LE(edge.second, 211.0f);
        if (post) stage_.DeleteStageObject(post);
        roadmaps_.clear();
    }
}

TEST_F(RoadmapKindsTest, LevelCheckSkipsLongLinksOverPlainWalkableGround) {
    const struct {
        bool middle_checked;
        bool linked;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SetTiles([&](int x, int y) { return x == 3 && y == 4 && !c.middle_checked ? &plain_ : &checked_; });
        RoadmapBase* level = Build<RoadmapLevelValidity>("level_validity", 16, -25);
        EXPECT_EQ(Linked(level, C(2), C(4), C(4), C(4)), c.linked) << c.middle_checked;
        EXPECT_TRUE(Linked(level, C(2), C(4), C(3), C(4)));  // 60: no midpoint rule
        roadmaps_.clear();
    }
}

TEST_F(RoadmapKindsTest, WallCullSeesThroughVolatileActorsAndRestoresTheirTags) {
    const int ignore_tag = TagRegistry::GetTagById("ROADMAP_WALLCULL_IGNORE");
    const struct {
        bool tagged_before;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SOActor* barrel = At(BoxType("barrel.xml", 40), kWall, C(4), C(4));
        barrel->tags.SetTag(volatile_tag_);
        if (c.tagged_before) barrel->tags.SetTag(ignore_tag);
        const Tags before = barrel->tags;
        SOActor* wall = At(BoxType("wall.xml", 40), kWall, C(8), C(4));
        RoadmapBase* wallcull = Build<RoadmapWallCull>("wallcull", 16, -25);
        EXPECT_NE(NodeAt(wallcull, C(4), C(4)), nullptr);
        EXPECT_EQ(NodeAt(wallcull, C(8), C(4)), nullptr);
        EXPECT_TRUE(barrel->tags.Equals(before));
        stage_.DeleteStageObject(barrel);
        stage_.DeleteStageObject(wall);
        roadmaps_.clear();
    }
}

}  // namespace
