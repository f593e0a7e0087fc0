// The floating texts over actors: a text's time by its length and its fade, a repeat of the
// newest text only recolouring it, one text at a time per actor while actors show together, a
// gone actor's queue dropped at the next update, and the texts rising above their actors.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "engine/core/program.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/so_actor.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "game/modules/actor_notifications.h"
#include "game/modules/gloomkin_game.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recording_graphics.h"

namespace actor_notifications_test {

struct Drawn {
    std::string text;
    float y, alpha;
};
std::vector<Drawn> g_texts;

float DrawText(dr_font_t*, const float*, const float* y, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    g_texts.push_back({text, *y, DRI_GetRecordingGraphicsState()->color.a});
    return 0.0f;
}

class ActorNotificationsTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_DrawText = DrawText;
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
        texts_.SetFont(reinterpret_cast<dr_font_t*>(&stage_));  // any font: the fake only records
        g_texts.clear();
    }
    void TearDown() override {
        g_texts.clear();
        stage_.Free();
        DRI_Program = previous_program_;
        ClearStageDataExports(&DRI_DataExports);
        services_.Stop();
    }
    SOActor* Actor() {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        return actor;
    }
    // The text the actor shows now, empty when none.
    std::string Showing(SOActor* actor) const {
        ActorNotificationManager::ActorQueue* queue = texts_.FindQueue(actor);
        if (!queue || !queue->showing || queue->notifications.Count() == 0) return "";
        return queue->notifications[0].text.c_str();
    }
    void Run(float seconds, float dt = 0.05f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt) texts_.Update(dt);
    }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    StageObjectAllocator allocator_;
    Stage stage_;
    ActorNotificationManager texts_;
};

TEST_F(ActorNotificationsTest, ATextsTimeGoesByItsLengthAndItFadesInAndOut) {
    SOActor* actor = Actor();
    ActorNotificationManager::Notification* record = texts_.PopNotification(actor, "0123456789", 1, 1, 1, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->duration, 1.7f);
    const struct {
        float t, alpha;
    } kFades[] = {{0.0f, 0.0f}, {0.15f, 0.5f}, {0.3f, 1.0f}, {1.0f, 1.0f}, {1.4f, 1.0f}, {1.55f, 0.5f}, {1.7f, 0.0f}};
    for (const auto& c : kFades) EXPECT_NEAR(ActorNotificationManager::GetFade(c.t, 1.7f), c.alpha, 1e-5f) << c.t;

    texts_.Update(0.0f);  // it starts
    EXPECT_EQ(Showing(actor), "0123456789");
    Run(1.6f, 0.1f);
    EXPECT_EQ(Showing(actor), "0123456789") << "not yet beyond its time";
    Run(0.2f, 0.1f);
    EXPECT_EQ(Showing(actor), "");
    EXPECT_EQ(texts_.FindQueue(actor)->notifications.Count(), 0);
}

TEST_F(ActorNotificationsTest, ARepeatOfTheNewestTextOnlyRecoloursIt) {
    const struct {
        const char* name;
        float wait;  // seconds between the two pops
        int records;
    } kCases[] = {
        {"still queued", 0.0f, 1},
        {"showing", 1.0f, 1},
        {"gone", 2.0f, 1},  // the first went: the second is new
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        SOActor* actor = Actor();
        ActorNotificationManager::Notification* first = texts_.PopNotification(actor, "DODGED", 1, 1, 1, 1);
        Run(c.wait);
        ActorNotificationManager::Notification* second = texts_.PopNotification(actor, "DODGED", 1, 0, 0, 1);
        EXPECT_EQ(texts_.FindQueue(actor)->notifications.Count(), c.records);
        EXPECT_EQ(second->colour[1], 0.0f);
        if (c.wait < 2.0f) {
            EXPECT_EQ(first, second);
        }
    }
    EXPECT_EQ(texts_.PopNotification(Actor(), "", 1, 1, 1, 1), nullptr);
    EXPECT_EQ(texts_.PopNotification(nullptr, "DODGED", 1, 1, 1, 1), nullptr);
}

TEST_F(ActorNotificationsTest, OneActorsTextsShowInTurnOtherActorsAtTheSameTime) {
    SOActor* one = Actor();
    SOActor* other = Actor();
    for (const char* text : {"A", "B", "C"}) texts_.PopNotification(one, text, 1, 1, 1, 1);
    texts_.PopNotification(other, "X", 1, 1, 1, 1);
    std::vector<std::string> seen;
    for (int frame = 0; frame < 200; frame++) {
        texts_.Update(0.05f);
        const std::string now = Showing(one);
        if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
        if (frame == 5) {
            EXPECT_EQ(Showing(other), "X");
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "B", "C"}));

    texts_.PopNotification(one, "D", 1, 1, 1, 1);
    texts_.PopNotification(other, "Y", 1, 1, 1, 1);
    Run(0.5f);
    texts_.Draw(&stage_);
    ASSERT_EQ(g_texts.size(), 2u);
    EXPECT_EQ(g_texts[0].text, "D");
    EXPECT_EQ(g_texts[1].text, "Y");
    EXPECT_EQ(g_texts[0].alpha, 1.0f);
}

TEST_F(ActorNotificationsTest, AGoneActorsQueueGoesAtTheNextUpdate) {
    SOActor* gone = Actor();
    SOActor* kept = Actor();
    texts_.PopNotification(gone, "IMMUNE", 1, 1, 1, 1);
    texts_.PopNotification(gone, "DODGED", 1, 1, 1, 1);
    texts_.PopNotification(kept, "IMMUNE", 1, 1, 1, 1);
    texts_.Update(0.1f);
    stage_.DeleteStageObject(gone);
    texts_.Update(0.1f);
    ASSERT_EQ(texts_.queues.Count(), 1);
    EXPECT_EQ(texts_.FindQueue(kept), texts_.queues[0]);
    EXPECT_EQ(Showing(kept), "IMMUNE");
}

TEST_F(ActorNotificationsTest, ATextStartsAHundredPixelsUpAndRisesTenMore) {
    SOActor* actor = Actor();
    texts_.PopNotification(actor, "0123456789", 1, 1, 1, 1);  // 1.7 s
    texts_.Update(0.0f);
    Run(0.85f);
    texts_.Draw(&stage_);
    ASSERT_EQ(g_texts.size(), 1u);
    const float actor_y = stage_.ProjectStagePointToScreen(GetStagePosition(actor)).y;
    EXPECT_NEAR(g_texts[0].y, actor_y - 105.0f, 0.01f);
}

TEST_F(ActorNotificationsTest, TheCombatSlotPopsOnTheGameCoresTexts) {
    ActorNotificationManager& game_texts = GloomkinGame::Instance().notifications;
    SOActor* actor = Actor();
    const float red[4] = {1, 0, 0, 1};
    PopActorNotification(actor, "IMMUNE", red);
    ASSERT_NE(game_texts.FindQueue(actor), nullptr);
    EXPECT_EQ(game_texts.FindQueue(actor)->notifications[0].colour[1], 0.0f);
    stage_.DeleteStageObject(actor);
    game_texts.Update(0.0f);  // the game core's texts leave nothing behind
    EXPECT_EQ(game_texts.FindQueue(actor), nullptr);
}

}  // namespace actor_notifications_test
