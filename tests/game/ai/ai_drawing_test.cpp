// The game AIs' share of the game core's drawing: the slots the game fills when it installs its
// services, each frame's effects of the actors with a game AI state, the unit AIs' layer after
// a drawn cluster and the debug drawing.
#include <vector>

#include "framework/ai/ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/physics/roadmaps/roadmap_kinds.h"
#include "game/ai/ai_drawing.h"
#include "game/flow/gloomkin_roadmaps.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/ai/ai_test_fixture.h"
#include "tests/game/modules/cached_actors.h"

namespace actor_test {

namespace {

// What the drawing AIs were asked to draw, in order: "effects <id>", "layer <id> <pass>",
// "debug <id>".
std::vector<std::string>& Drawn() {
    static std::vector<std::string> drawn;
    return drawn;
}

class DrawRecordingAI : public ActorAIBase {
public:
    DrawRecordingAI() : ActorAIBase("DrawRecording") {}
    ActorAI* Clone() const override { return new DrawRecordingAI(*this); }
    void DrawEffects(SOActor* actor) override { Drawn().push_back("effects " + std::string(actor->id.c_str())); }
    void DrawLayer(SOActor* actor, int32_t pass, int32_t argument) override {
        Drawn().push_back("layer " + std::string(actor->id.c_str()) + " " + std::to_string(pass) + " " +
                          std::to_string(argument));
    }
    void DebugDraw(SOActor* actor) override { Drawn().push_back("debug " + std::string(actor->id.c_str())); }
};

}  // namespace

class AIDrawingTest : public GameAITest {
protected:
    void SetUp() override {
        GameAITest::SetUp();
        Drawn().clear();
        saved_services_ = GloomkinGame::Instance().services;
        saved_movement_ = GetActorMovementServices();
        saved_traps_ = GetRoadmapTrapServices();
        saved_main_stage_ = CobaltfernFramework::Instance().main_stage;
        CobaltfernFramework::Instance().main_stage = &stage_;
    }
    void TearDown() override {
        CobaltfernFramework::Instance().main_stage = saved_main_stage_;
        CobaltfernFramework::Instance().settings.RemoveKeyValue("gloomkin_debug_draw");
        GloomkinGame::Instance().services = saved_services_;
        GetActorMovementServices() = saved_movement_;
        GetRoadmapTrapServices() = saved_traps_;
        Drawn().clear();
        GameAITest::TearDown();
    }
    // An actor with the recording AI whose game state has the kind.
    SOActor* Drawer(const char* id, int32_t kind) {
        SOActor* actor = Spawn(Type(std::string("actors/") + id + ".xml", new DrawRecordingAI()));
        State(actor)->actor_kind = kind;
        actor->id = id;
        return cached_.Start(actor);
    }

    GloomkinGameServices saved_services_;
    ActorMovementServices saved_movement_;
    RoadmapTrapServices saved_traps_;
    Stage* saved_main_stage_ = nullptr;
    test_support::CachedActors cached_;
};

TEST_F(AIDrawingTest, TheGameFillsTheAIDrawingSlotsWhenItInstallsItsServicesAndEmptiesThemOnRemoval) {
    GloomkinGameServices& services = GloomkinGame::Instance().services;
    services = GloomkinGameServices();
    InstallGloomkinRoadmapServices();
    EXPECT_TRUE(services.draw_ai_states && services.draw_ai_debug && services.draw_unit_ai_cluster_extras);
    RemoveGloomkinRoadmapServices();
    EXPECT_FALSE(services.draw_ai_states || services.draw_ai_debug || services.draw_unit_ai_cluster_extras);
}

TEST_F(AIDrawingTest, TheCoresDrawingReachesTheGameAIsThroughTheInstalledSlots) {
    Drawer("unit", ACTOR_KIND_UNIT);
    Drawer("player", ACTOR_KIND_PLAYER);
    Spawn(Type("actors/plain.xml"))->id = "plain";  // no game AI state: never drawn
    InstallGloomkinRoadmapServices();
    GloomkinGame& game = GloomkinGame::Instance();
    const struct {
        const char* what;
        void (*draw)(GloomkinGame& game, Stage* stage);
        std::vector<std::string> drawn;
    } rows[] = {
        {"before the overlay", [](GloomkinGame& g, Stage* s) { g.services.draw_ai_states(s); },
         {"effects unit", "effects player"}},
        // Only the main stage's units, with the cluster's pass and argument 0.
        {"after a cluster", [](GloomkinGame& g, Stage*) { g.DrawRenderableClusterExtras(4); }, {"layer unit 4 0"}},
        {"debug, switched off", [](GloomkinGame& g, Stage* s) { g.DrawDebug(s); }, {}},
        {"debug, switched on",
         [](GloomkinGame& g, Stage* s) {
             CobaltfernFramework::Instance().settings.SetKeyValueBoolean("gloomkin_debug_draw", true);
             g.DrawDebug(s);
         },
         {"debug unit", "debug player"}},
    };
    for (const auto& row : rows) {
        Drawn().clear();
        row.draw(game, &stage_);
        EXPECT_EQ(Drawn(), row.drawn) << row.what;
    }
    RemoveGloomkinRoadmapServices();
}

}  // namespace actor_test
