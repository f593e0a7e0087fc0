// Roadmaps on a headless stage of 3 x 3 chunks (60 x 60 cells, 1200 units a chunk) with one
// static box of 180 units covering [600, 780] in x and y: node placement, connection, paths, route caches, the
// manager's removals, hint nodes, chunk events (also from a loader thread) and the script
// functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <thread>

#include <squirrel.h>

#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/script/roadmap_script_functions.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "tests/framework/physics/physics_stage_fixture.h"
#include "tests/project_resources.h"

namespace {

using physics_test::kWall;

vec3_t V(float x, float y, float z = 0.0f) { return vec3_t{x, y, z}; }

RoadmapNodeData Data(float x, float y) {
    RoadmapNodeData data;
    data.position[0] = x;
    data.position[1] = y;
    return data;
}

class RoadmapStageTest : public physics_test::PhysicsStageTest {
protected:
    void SetUp() override {
        PhysicsStageTest::SetUp();
        stage_.Initialize(60, 60, true, 2);
        for (int i = 0; i < stage_.GetChunkCount(); i++) {
            StageChunk* chunk = stage_.GetChunk(i);
            ASSERT_TRUE(chunk->AllocateCells());
            chunk->InitLoaded();
            stage_.loaded_chunks.Add(chunk);
        }
        box_ = At(BoxType("box.xml", 180), kWall, 690, 690);
        ASSERT_NE(box_, nullptr);
        manager_ = stage_.roadmaps;
        ASSERT_NE(manager_, nullptr);
    }
    void TearDown() override {
        manager_->Clear();
        PhysicsStageTest::TearDown();
    }

    // Enables the manager and registers "walk16" (the obstacle test of the roadmap kinds).
    RoadmapBase* Walk16() {
        manager_->CreateDefaultRoadmap(&stage_);
        RoadmapBase* walk = new RoadmapBase(&stage_, "walk16", 16.0f, -10.0f);
        EXPECT_TRUE(manager_->RegisterRoadmap(walk));
        return walk;
    }
    // Updates until the named roadmap is connected.
    void Settle(const char* name) {
        for (int i = 0; i < 20000 && !manager_->IsRoadmapConnected(name); i++) manager_->Update();
        ASSERT_TRUE(manager_->IsRoadmapConnected(name)) << name;
    }
    static int CountSections(Roadmap* roadmap) {
        int count = 0;
        for (RoadmapSection* section : roadmap->section_list) count += section != nullptr;
        return count;
    }
    static RoadmapNode* NodeAt(Roadmap* roadmap, float x, float y) {
        const float p[3] = {x, y, 0};
        RoadmapSection* section = roadmap->GetSectionAtPosition(p);
        if (!section) return nullptr;
        for (RoadmapNode* node : section->nodes) {
            if (std::fabs(node->data.position[0] - x) < 0.01f && std::fabs(node->data.position[1] - y) < 0.01f) {
                return node;
            }
        }
        return nullptr;
    }
    static bool EveryLegValid(Roadmap* roadmap, const Array<vec3_t>& path) {
        for (int i = 1; i < path.Count(); i++) {
            const RoadmapNodeData a = Data(path[i - 1].x, path[i - 1].y), b = Data(path[i].x, path[i].y);
            if (!roadmap->IsEdgeValid(a, b, 0, 0, nullptr, roadmap->radius)) return false;
        }
        return true;
    }

    SOActor* box_ = nullptr;
    RoadmapManager* manager_ = nullptr;
};

TEST_F(RoadmapStageTest, StartOfPlayBuildsTheDefaultRoadmapOneSectionPerUpdate) {
    stage_.StartGame();
    ASSERT_STREQ(manager_->GetRoadmapName(0), kDefaultRoadmapName);
    Roadmap* roadmap = manager_->FindRoadmap(kDefaultRoadmapName);
    EXPECT_FLOAT_EQ(manager_->GetRoadmapRadius(kDefaultRoadmapName), 16.0f);
    for (int update = 1; update <= 9; update++) {
        manager_->Update();
        EXPECT_EQ(CountSections(roadmap), update);
    }
    Settle(kDefaultRoadmapName);
    EXPECT_EQ(CountSections(roadmap), 9);
    for (RoadmapSection* section : roadmap->section_list) {
        if (!section) continue;
        for (RoadmapNode* node : section->nodes) {
            for (const auto& edge : node->edges) EXPECT_LE(edge.second, kRoadmapConnectRadius);
        }
    }
}

TEST_F(RoadmapStageTest, NodesSkipBothOddCellsOnOpenGroundButFillEveryValidCellByTheBox) {
    RoadmapBase* walk = Walk16();
    Settle("walk16");
    const struct {
        float x, y;
        bool node;
    } cases[] = {
        {30, 30, true},    // (0, 0)
        {90, 30, true},    // (1, 0)
        {90, 90, false},   // (1, 1): both odd, open ground
        {1650, 1650, false},
        {570, 690, true},  // (9, 11): both odd, 30 units from the box
        {570, 570, false}, // (9, 9): both odd, clear of the box's rows
        {690, 690, false}, // inside the box
        {630, 750, false},
        {810, 690, true},  // (13, 11): right of the box
    };
    for (const auto& c : cases) EXPECT_EQ(NodeAt(walk, c.x, c.y) != nullptr, c.node) << c.x << ", " << c.y;
    // No edge crosses the box.
    for (RoadmapSection* section : walk->section_list) {
        if (!section) continue;
        for (RoadmapNode* node : section->nodes) {
            for (const auto& edge : node->edges) {
                EXPECT_TRUE(walk->IsEdgeValid(node->data, edge.first->data, 0, 0, nullptr, 16.0f));
            }
        }
    }
}

TEST_F(RoadmapStageTest, FindPathGoesStraightAroundTheBoxOrBacksTheEndOff) {
    RoadmapBase* walk = Walk16();
    Settle("walk16");
    Array<vec3_t> path;
    // In plain view: start and target only.
    ASSERT_TRUE(manager_->FindPath("walk16", V(100, 100), V(400, 130), &path, 16, FLT_MAX));
    ASSERT_EQ(path.Count(), 2);
    EXPECT_FLOAT_EQ(path[1].x, 400);
    // Across the box's corner: the corner is cut down to one way point.
    ASSERT_TRUE(manager_->FindPath("walk16", V(540, 700), V(700, 540), &path, 16, FLT_MAX));
    ASSERT_EQ(path.Count(), 3);
    EXPECT_NE(NodeAt(walk, path[1].x, path[1].y), nullptr);
    EXPECT_TRUE(EveryLegValid(walk, path));
    // A target against the box's face: the end backs off towards the last node in tenths.
    ASSERT_TRUE(manager_->FindPath("walk16", V(300, 690), V(591, 690), &path, 16, FLT_MAX));
    const vec3_t end = path[path.Count() - 1];
    EXPECT_NEAR(end.x, 591.0f + (570.0f - 591.0f) * 0.4f, 0.01f);
    EXPECT_FLOAT_EQ(end.y, 690);
    // Around the box, under and over the cost bound.
    EXPECT_FALSE(manager_->FindPath("walk16", V(540, 690), V(840, 690), &path, 16, 200.0f));
    EXPECT_EQ(path.Count(), 0);
    EXPECT_TRUE(manager_->FindPath("walk16", V(540, 690), V(840, 690), &path, 16, 1000.0f));
    EXPECT_TRUE(EveryLegValid(walk, path));
    // No roadmap of that name.
    EXPECT_FALSE(manager_->FindPath("fly", V(100, 100), V(400, 130), &path, 16, FLT_MAX));
}

TEST_F(RoadmapStageTest, RouteCachesAdvanceAndRestartWhenTheSourceMovesOrTheRoadmapChanges) {
    EXPECT_EQ(manager_->CreateRouteCache("walk16", V(100, 100), 300), nullptr);
    Walk16();
    Settle("walk16");
    Settle("walk16");  // the default roadmap's removal and the last connectivity step
    // Unbounded, so that a search takes several updates.
    RouteCache* cache = manager_->CreateRouteCache("walk16", V(100, 100), FLT_MAX);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(manager_->CreateRouteCache("fly", V(100, 100), 300), nullptr);
    for (int i = 0; i < 100 && !cache->complete; i++) manager_->Update();
    ASSERT_TRUE(cache->complete);
    const struct {
        float move;
        bool restarts;
    } moves[] = {{59, false}, {61, true}};
    for (const auto& m : moves) {
        manager_->Update();  // the first update after completion takes the source as its own
        for (int i = 0; i < 100 && !cache->complete; i++) manager_->Update();
        ASSERT_TRUE(cache->complete);
        cache->SetSourcePosition(V(cache->last_source.x + m.move, cache->last_source.y));
        manager_->Update();
        EXPECT_EQ(!cache->complete, m.restarts) << m.move;
    }
    // Area updates and chunk unloads start every cache over.
    for (int event = 0; event < 2; event++) {
        for (int i = 0; i < 100 && !cache->complete; i++) manager_->Update();
        ASSERT_TRUE(cache->complete);
        if (event == 0) manager_->UpdateRoadmapsAroundPoint(V(300, 300), 60, false);
        if (event == 1) manager_->OnChunkUnloaded(2, 2);
        EXPECT_FALSE(cache->complete) << event;
        Array<RoutePoint2> reached;
        cache->GetReachedPositions(&reached);
        EXPECT_EQ(reached.Count(), 0) << event;
    }
}

TEST_F(RoadmapStageTest, RegisteringARoadmapRemovesTheDefaultOnceItsSectionsAreReady) {
    manager_->CreateDefaultRoadmap(&stage_);
    manager_->Update();
    Roadmap* fallback = manager_->FindRoadmap(kDefaultRoadmapName);
    ASSERT_EQ(CountSections(fallback), 1);
    EXPECT_TRUE(CobaltfernFramework::Instance().settings.FindKeyValue("draw_roadmap_CobaltfernDefault"));
    RoadmapBase* walk = new RoadmapBase(&stage_, "walk16", 16.0f, -10.0f);
    ASSERT_TRUE(manager_->RegisterRoadmap(walk));
    EXPECT_STREQ(manager_->GetDebugRoadmapName(), kDefaultRoadmapName);
    // A section being built holds the removal back.
    RoadmapSection* section = fallback->GetSection(0, 0);
    section->ready = false;
    manager_->Update();
    EXPECT_EQ(manager_->FindRoadmap(kDefaultRoadmapName), fallback);
    section->ready = true;
    manager_->Update();
    EXPECT_EQ(manager_->FindRoadmap(kDefaultRoadmapName), nullptr);
    EXPECT_EQ(manager_->GetRoadmapCount(), 1);
    EXPECT_STREQ(manager_->GetDebugRoadmapName(), "walk16");
    EXPECT_FALSE(CobaltfernFramework::Instance().settings.FindKeyValue("draw_roadmap_CobaltfernDefault"));
    EXPECT_TRUE(CobaltfernFramework::Instance().settings.FindKeyValue("draw_roadmap_walk16"));
    ASSERT_EQ(GetRoadmapDrawSwitchNames().Count(), 1);
    EXPECT_STREQ(GetRoadmapDrawSwitchNames()[0].c_str(), "draw_roadmap_walk16");
    EXPECT_EQ(manager_->GetRoadmapName(1), nullptr);
    EXPECT_EQ(manager_->GetRoadmapName(-1), nullptr);
    EXPECT_FLOAT_EQ(manager_->GetRoadmapRadius("nothing"), -1.0f);
}

TEST_F(RoadmapStageTest, ARefusedDuplicateIsDeletedAndLeavesTheNamesakesLockWorking) {
    RoadmapBase* walk = Walk16();
    // Refused: the set-up's call deletes it (a leak or a freed shared lock shows under the
    // sanitizers as the namesake keeps using its lock below).
    manager_->RegisterOrDeleteRoadmap(new RoadmapBase(&stage_, "walk16", 32.0f, -10.0f));
    EXPECT_EQ(manager_->FindRoadmap("walk16"), walk);
    EXPECT_FLOAT_EQ(manager_->GetRoadmapRadius("walk16"), 16.0f);
    Settle("walk16");
    Array<vec3_t> path;
    EXPECT_TRUE(manager_->FindPath("walk16", V(540, 690), V(840, 690), &path, 16, FLT_MAX));
}

TEST_F(RoadmapStageTest, HintNodesLandAfterTheirSectionAndComeBackWithTheirChunk) {
    RoadmapBase* walk = Walk16();
    Tags tags;
    tags.SetOnlyTag(0);
    // Chunk (2, 2) is the last one the update builds.
    manager_->AddHintNode("walk16", V(3000, 3010, -4), tags);
    manager_->AddHintNode("walk16", V(5, 3010, 0), tags);  // within the radius of the edge: dropped
    auto hint_count = [&]() {
        int count = 0;
        for (RoadmapSection* section : walk->section_list) {
            if (!section) continue;
            for (RoadmapNode* node : section->nodes) count += node->data.hint;
        }
        return count;
    };
    while (!walk->GetSection(2, 2)) {
        EXPECT_EQ(hint_count(), 0);
        manager_->Update();
    }
    EXPECT_EQ(hint_count(), 1);
    EXPECT_FALSE(manager_->hint_nodes_pending.load());
    // The chunk goes and comes back: its hint node with it.
    manager_->OnChunkUnloaded(2, 2);
    EXPECT_EQ(hint_count(), 0);
    Array<SOActor*> none;
    manager_->OnChunkLoaded(2, 2, &none);
    manager_->Update();
    EXPECT_EQ(hint_count(), 1);
    // A hint in a chunk that is already built lands at once.
    manager_->AddHintNode("walk16", V(3010, 3000, 0), tags);
    EXPECT_EQ(hint_count(), 2);
}

TEST_F(RoadmapStageTest, AnUnloadRemovesEveryEdgeIntoItsChunk) {
    RoadmapBase* walk = Walk16();
    Settle("walk16");
    manager_->OnChunkUnloaded(1, 1);
    EXPECT_EQ(walk->GetSection(1, 1), nullptr);
    EXPECT_FALSE(walk->connected.load());
    int queued = 0;
    for (RoadmapSection* section : walk->section_list) {
        if (!section) continue;
        for (RoadmapNode* node : section->nodes) {
            queued += node->queued;
            for (const auto& edge : node->edges) {
                // The neighbour is read: a dangling one shows under the address sanitizer.
                const float x = edge.first->data.position[0], y = edge.first->data.position[1];
                EXPECT_FALSE(x >= 1200 && x < 2400 && y >= 1200 && y < 2400) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(queued, 0);
    // Back again, the roadmap connects the chunk once more.
    Array<SOActor*> none;
    manager_->OnChunkLoaded(1, 1, &none);
    Settle("walk16");
    EXPECT_EQ(walk->set_count, 1);
    EXPECT_NE(NodeAt(walk, 1230, 1230), nullptr);
}

TEST_F(RoadmapStageTest, OneChunkStageGetsItsSectionOnceAndConnects) {
    stage_.Initialize(20, 20, false, 2);
    manager_->CreateDefaultRoadmap(&stage_);
    Roadmap* roadmap = manager_->FindRoadmap(kDefaultRoadmapName);
    for (int i = 0; i < 50; i++) manager_->Update();
    EXPECT_EQ(CountSections(roadmap), 1);
    Settle(kDefaultRoadmapName);
    EXPECT_EQ(CountSections(roadmap), 1);
    RoadmapNode* node = NodeAt(roadmap, 30, 30);
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->edges.empty());
}

TEST_F(RoadmapStageTest, ScriptFunctionsUpdateTheActiveStagesRoadmapsAroundAPoint) {
    RoadmapBase* walk = Walk16();
    Settle("walk16");
    HSQUIRRELVM vm = sq_open(1024);
    auto call = [&](SQInteger (*native)(HSQUIRRELVM), std::initializer_list<float> arguments) {
        sq_settop(vm, 0);
        sq_pushroottable(vm);
        for (float a : arguments) sq_pushfloat(vm, a);
        native(vm);
    };
    // Add-only keeps every edge and the connectivity state.
    RoadmapNode* node = NodeAt(walk, 270, 330);
    ASSERT_NE(node, nullptr);
    const size_t edges = node->edges.size();
    call(sqf_UpdateRoadmapsAroundPointAddOnly, {330, 330, 40});
    EXPECT_EQ(node->edges.size(), edges);
    EXPECT_TRUE(walk->connected.load());
    // A call short of arguments does nothing.
    call(sqf_UpdateRoadmapsAroundPoint, {330, 40});
    EXPECT_EQ(node->edges.size(), edges);
    // x, y and r are the last three arguments.
    call(sqf_UpdateRoadmapsAroundPoint, {1, 330, 330, 40});
    EXPECT_TRUE(node->edges.empty());
    EXPECT_FALSE(walk->connected.load());
    Settle("walk16");
    EXPECT_EQ(node->edges.size(), edges);
    sq_close(vm);

    RegisterRoadmapScriptFunctions();
    const ScriptFunctionRecord* record = SquirrelManager::Instance().FindFunction("UpdateRoadmapsAroundPoint");
    ASSERT_NE(record, nullptr);
    EXPECT_NE(SquirrelManager::Instance().FindFunction("UpdateRoadmapsAroundPointAddOnly"), nullptr);
}

TEST_F(RoadmapStageTest, ChunkEventsFromALoaderThreadWhileTheMainThreadPlans) {
    RoadmapBase* walk = Walk16();
    Settle("walk16");
    RouteCache* cache = manager_->CreateRouteCache("walk16", V(100, 100), 400);
    ASSERT_NE(cache, nullptr);
    std::atomic<bool> done{false};
    std::thread loader([&]() {
        Array<SOActor*> none;
        for (int round = 0; round < 6; round++) {
            manager_->OnChunkUnloaded(2, round % 3);
            manager_->OnChunkLoaded(2, round % 3, &none);
        }
        done = true;
    });
    Array<vec3_t> path;
    while (!done.load()) {
        manager_->Update();
        manager_->FindPath("walk16", V(540, 690), V(3000, 690), &path, 16, FLT_MAX);
    }
    loader.join();
    Settle("walk16");
    EXPECT_EQ(CountSections(walk), 9);
    EXPECT_TRUE(manager_->FindPath("walk16", V(540, 690), V(3000, 690), &path, 16, FLT_MAX));
    for (int i = 0; i < 50 && !cache->complete; i++) manager_->Update();
    EXPECT_TRUE(cache->complete);
}

// The stage of the game's content: its box stands where the tests above put theirs, and the
// roadmap routes around it.
TEST_F(RoadmapStageTest, TheContentStageRoutesAroundItsBox) {
    for (const char* name : {"friend-groups.xml", "actors/props/roadmap-box.xml", "models/cube.model",
                             "stages/roadmap-box/index.xml"}) {
        const std::string text = ProjectResource(name);
        ASSERT_FALSE(text.empty()) << name;
        ui_test::UIServices::Files()[name] = text;
        files_.insert(name);
    }
    ASSERT_EQ(FriendGroup::LoadFriendGroups(), 4);
    GetActorRendererRegistry().Register(new ActorRenderer("Model", ACTOR_RENDERER_MODEL));
    ASSERT_TRUE(stage_.Load("stages/roadmap-box/index.xml"));
    ASSERT_EQ(stage_.chunks_x, 3);
    ASSERT_EQ(stage_.chunks_y, 3);
    for (int i = 0; i < stage_.GetChunkCount(); i++) {
        StageChunk* chunk = stage_.GetChunk(i);
        if (!chunk->cells) {
            ASSERT_TRUE(chunk->AllocateCells());
        }
        chunk->InitLoaded();
        stage_.loaded_chunks.Add(chunk);
    }
    ASSERT_EQ(stage_.GetNumActors(), 1);
    SOActor* box = stage_.GetActorByIndex(0);
    EXPECT_TRUE(box->IsStaticGeometry());
    RoadmapBase* walk = Walk16();
    Settle("walk16");
    EXPECT_EQ(NodeAt(walk, 690, 690), nullptr);
    EXPECT_NE(NodeAt(walk, 570, 690), nullptr);
    Array<vec3_t> path;
    ASSERT_TRUE(manager_->FindPath("walk16", V(540, 690), V(840, 690), &path, 16, FLT_MAX));
    EXPECT_GE(path.Count(), 3);
    EXPECT_TRUE(EveryLegValid(walk, path));
}

}  // namespace
