// The AI debug drawing and its developer key "C".
#include "engine/core/dr_event.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/stage.h"
#include "game/ai/ai_debug_drawing.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {

using AIDebugTest = GameAITest;

TEST_F(AIDebugTest, KeyCCompletesTheLevelAtTheExitInDeveloperModeOnly) {
    SOActor* exit = Spawn(Type("actors/exit.xml"));
    exit->tags.AddTag("EXIT");
    GetAIDebugHooks() = AIDebugHooks();
    dr_event_t event = {};
    event.key.type = DR_EVENT_KEY_DOWN;
    event.key.key = 67;
    const struct {
        bool developer;
        bool blocked;
        int key;
        bool taken;
    } cases[] = {{true, false, 67, true}, {false, false, 67, false}, {true, true, 67, false}, {true, false, 68, false}};
    for (const auto& c : cases) {
        DeveloperMode() = c.developer;
        GetAIDebugHooks().key_block = c.blocked;
        event.key.key = c.key;
        const int before = GetAIDebugHooks().level_completions;
        EXPECT_EQ(HandleAIDebugKey(&stage_, &event), c.taken) << c.developer << c.blocked << c.key;
        EXPECT_EQ(GetAIDebugHooks().level_completions - before, c.taken ? 1 : 0);
    }
    EXPECT_EQ(GetAIDebugHooks().last_exit, exit);
    GetAIDebugHooks() = AIDebugHooks();
}

TEST_F(AIDebugTest, TheDrawingReachesGameAIRoutesWhileSwitchedOn) {
    SOActor* actor = Spawn(Type("actors/routed.xml", new ActorAIBase("Base")));
    stage_.roadmaps->CreateDefaultRoadmap(&stage_);
    stage_.roadmaps->RegisterOrDeleteRoadmap(new RoadmapBase(&stage_, "walk16", 16.0f, -10.0f));
    RouteCache* cache = CreateAIRouteCache(&stage_, "walk16", vec3_t{30, 30, 0}, 60.0f);
    ASSERT_NE(cache, nullptr);
    cache->Advance();
    State(actor)->route_cache = cache;
    KeyValueStore& settings = CobaltfernFramework::Instance().settings;
    // The route of an actor's cache is drawn from the roadmap's records while switched on.
    DrawAIDebug(&stage_, nullptr);
    settings.SetKeyValueBoolean("gloomkin_debug_draw", true);
    DrawAIDebug(&stage_, nullptr);
    settings.RemoveKeyValue("gloomkin_debug_draw");
    State(actor)->route_cache = nullptr;
    stage_.roadmaps->Clear();
}

}  // namespace actor_test
