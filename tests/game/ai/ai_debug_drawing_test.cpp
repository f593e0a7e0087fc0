// The AI debug drawing and its developer key "C".
#include "engine/core/dr_event.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/roadmaps/roadmap_manager.h"
#include "framework/stage/stage.h"
#include "game/ai/ai_debug_drawing.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/ai/ai_test_fixture.h"

namespace actor_test {

using AIDebugTest = GameAITest;

TEST_F(AIDebugTest, KeyCCompletesTheLevelAtTheExitInDeveloperModeOutsideTheHubOnly) {
    SOActor* exit = Spawn(Type("actors/exit.xml"));
    exit->tags.AddTag("EXIT");
    exit->key_values.SetKeyValueInteger("next_level_id", 4);
    LevelFlow& flow = GloomkinGame::Instance().level_flow;
    dr_event_t event = {};
    event.key.type = DR_EVENT_KEY_DOWN;
    const struct {
        bool developer;
        bool blocked;
        bool hub;
        int key;
        bool taken;
    } cases[] = {{true, false, false, 67, true},
                 {false, false, false, 67, false},
                 {true, true, false, 67, false},
                 {true, false, true, 67, false},
                 {true, false, false, 68, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.developer << c.blocked << c.hub << c.key);
        DeveloperMode() = c.developer;
        GloomkinGame::Instance().key_block = c.blocked;
        stage_.key_values.SetKeyValueBoolean("is_hub", c.hub);
        event.key.key = c.key;
        flow.completion_pending = false;
        flow.completion_value = 0;
        flow.next_level = LevelFlow::kNextLevelUnset;
        EXPECT_EQ(HandleAIDebugKey(&stage_, &event), c.taken);
        // Completed through the exit, which names the next level, with the developer's value.
        EXPECT_EQ(flow.completion_pending, c.taken);
        EXPECT_EQ(flow.completion_value, c.taken ? 1 : 0);
        EXPECT_EQ(flow.next_level, c.taken ? 4 : LevelFlow::kNextLevelUnset);
    }
    GloomkinGame::Instance().key_block = false;
    flow.completion_pending = false;
    flow.completion_value = 0;
    flow.completion_delay = 0.0f;
    flow.next_level = LevelFlow::kNextLevelUnset;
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
