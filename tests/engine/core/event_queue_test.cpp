#include "engine/core/event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/threading.h"
#include "tests/support/recorded_events.h"

namespace {

// What the test program's HandleEvent saw, and what it does on each call.
std::vector<dr_event_t>& delivered = test_support::delivered_events;
std::function<int(dr_event_t*)>& on_event = test_support::on_delivered_event;
using test_support::FriendsEvent;
using test_support::HeapText;
using test_support::KeyEvent;
using test_support::RecordEvent;

dr_program_t test_program;

dr_event_t ScreenSizeEvent(int16_t width) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_SCREEN_SIZE);
    event.screen_size.width = width;
    return event;
}

class EventQueueTest : public testing::Test {
protected:
    static void SetUpTestSuite() { DRI_InitThreading(); }
    static void TearDownTestSuite() {
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
    }

    void SetUp() override {
        DRI_Program = nullptr;
        DRI_PumpEvents();  // drops whatever an earlier test left queued
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        memset(DRI_Engine.key_values, 0, sizeof DRI_Engine.key_values);
        DRI_Engine.running = true;
        DRI_Engine.queue_input = true;
        DRI_Engine.autoscale = false;
        DRI_Engine.overlay_zoom = 1.0f;
        DRI_Engine.overlay_zoom_offset_x = 0;
        DRI_Engine.overlay_zoom_offset_y = 0;
        test_program = dr_program_t{};
        test_program.HandleEvent = RecordEvent;
        DRI_Program = &test_program;
        delivered.clear();
        on_event = nullptr;
    }

    void TearDown() override {
        on_event = nullptr;
        DRI_Program = nullptr;
        DRI_PumpEvents();
        DRI_Engine.running = false;
        DRI_Engine.queue_input = false;
    }
};

TEST_F(EventQueueTest, InitEventClearsEveryPayloadByte) {
    for (int type : {1, 8, 19, 38, 63, 0, -5, 1000}) {
        dr_event_t event;
        memset(&event, 0xAB, sizeof event);
        DR_InitEvent(&event, type);
        EXPECT_EQ(event.type, type);
        for (size_t i = sizeof(int32_t); i < sizeof event; i++) {
            ASSERT_EQ(event.bytes[i], 0) << "type " << type << " byte " << i;
        }
    }
}

TEST_F(EventQueueTest, PostedEventsWaitForThePump) {
    const dr_event_t event = ScreenSizeEvent(7);
    DR_PostEvent(&event);
    EXPECT_TRUE(delivered.empty());
    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(memcmp(&delivered[0], &event, sizeof event), 0);
    DRI_PumpEvents();
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(EventQueueTest, ThreeThreadsPostingInTurnArriveOnceInPostOrder) {
    std::atomic<int> turn{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; i++) {
        threads.emplace_back([i, &turn] {
            while (turn.load() != i) std::this_thread::yield();
            const dr_event_t event = ScreenSizeEvent(static_cast<int16_t>(100 + i));
            DRI_PostEvent(&event);
            turn.store(i + 1);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(delivered.empty());

    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 3u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(delivered[i].screen_size.width, 100 + i);
    DRI_PumpEvents();
    EXPECT_EQ(delivered.size(), 3u);
}

// Threads post while the main thread keeps pumping: every event arrives exactly once and
// each thread's events keep their order.
TEST_F(EventQueueTest, EventsPostedDuringPumpsAllArriveInEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 300;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &finished] {
            for (int n = 0; n < kPerThread; n++) {
                dr_event_t event;
                DR_InitEvent(&event, DR_EVENT_SCREEN_SIZE);
                event.screen_size.width = static_cast<int16_t>(t);
                event.screen_size.height = static_cast<int16_t>(n);
                DR_PostEvent(&event);
            }
            finished.fetch_add(1);
        });
    }
    while (finished.load() < kThreads) DRI_PumpEvents();
    for (std::thread& thread : threads) thread.join();
    DRI_PumpEvents();

    ASSERT_EQ(delivered.size(), static_cast<size_t>(kThreads * kPerThread));
    int next[kThreads] = {};
    for (const dr_event_t& event : delivered) {
        const int t = event.screen_size.width;
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(event.screen_size.height, next[t]) << "thread " << t;
        next[t] = event.screen_size.height + 1;
    }
}

TEST_F(EventQueueTest, EventPostedInsideHandleEventArrivesInTheNextPump) {
    on_event = [](dr_event_t* event) {
        if (event->screen_size.width == 1) {
            const dr_event_t follow_up = ScreenSizeEvent(2);
            DR_PostEvent(&follow_up);
        }
        return 0;
    };
    const dr_event_t first = ScreenSizeEvent(1);
    DR_PostEvent(&first);

    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].screen_size.width, 1);
    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].screen_size.width, 2);
}

TEST_F(EventQueueTest, FortyEventsBeforeTheFirstPumpAllArriveInOrder) {
    for (int i = 0; i < 40; i++) {
        const dr_event_t event = ScreenSizeEvent(static_cast<int16_t>(i));
        DRI_PostEvent(&event);
    }
    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 40u);
    for (int i = 0; i < 40; i++) EXPECT_EQ(delivered[i].screen_size.width, i);
}

// The friend texts are intact during HandleEvent; afterwards every text and the array are
// freed (LeakSanitizer fails the run otherwise).
TEST_F(EventQueueTest, FriendListIsReadableDuringDeliveryAndFreedAfterIt) {
    std::vector<std::string> seen;
    on_event = [&seen](dr_event_t* event) {
        const dr_social_friends_event_t& e = event->social_friends;
        for (int i = 0; i < e.count; i++) seen.push_back(std::string(e.friends[i].id) + ":" + e.friends[i].name);
        return 0;
    };
    const dr_event_t event = FriendsEvent({"ana", "bo"});
    DRI_PostEvent(&event);
    DRI_PumpEvents();
    EXPECT_EQ(seen, (std::vector<std::string>{"id-ana:ana", "id-bo:bo"}));
}

// The program gets a copy: clearing its pointers does not keep the blocks from being freed.
TEST_F(EventQueueTest, ProgramChangingItsCopyDoesNotKeepBlocksAlive) {
    on_event = [](dr_event_t* event) {
        event->share_result.request_id = nullptr;
        event->share_result.result = nullptr;
        event->share_result.block = nullptr;
        return 0;
    };
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_SHARE_RESULT);
    event.share_result.request_id = HeapText("");
    event.share_result.result = HeapText("POST_OK");
    event.share_result.block = malloc(16);
    DRI_PostEvent(&event);
    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 1u);
}

// A notification's texts belong to the poster: the pump frees nothing, so the poster's own
// free below is the only one (AddressSanitizer reports a double free otherwise).
TEST_F(EventQueueTest, NotificationTextsAreLeftAlone) {
    char* value = HeapText("sent");
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_NOTIFICATION);
    event.notification.key = "MAIL_APP";
    event.notification.value = value;
    DRI_PostEvent(&event);
    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_STREQ(delivered[0].notification.value, "sent");
    free(value);
}

// Each row's heap blocks must all be freed (LeakSanitizer) and their pointers cleared;
// constant texts must be left alone (AddressSanitizer).
TEST_F(EventQueueTest, ReleaseFreesExactlyWhatTheTypeCarries) {
    struct Row {
        const char* name;
        std::function<dr_event_t()> make;
        std::function<bool(const dr_event_t&)> released;
    };
    const Row rows[] = {
        {"block 18",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, 18);
             e.block.block = malloc(8);
             return e;
         },
         [](const dr_event_t& e) { return e.block.block == nullptr; }},
        {"block 20",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, 20);
             e.block.block = malloc(1);
             return e;
         },
         [](const dr_event_t& e) { return e.block.block == nullptr; }},
        {"block 44",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, 44);
             e.block.block = malloc(100);
             return e;
         },
         [](const dr_event_t& e) { return e.block.block == nullptr; }},
        {"scores",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, DR_EVENT_LEADERBOARD_SCORES);
             e.leaderboard_scores.result = 1;
             e.leaderboard_scores.category = HeapText("best_time");
             e.leaderboard_scores.score_count = 2;
             e.leaderboard_scores.scores = static_cast<dr_leaderboard_score_t*>(malloc(2 * 332));
             return e;
         },
         [](const dr_event_t& e) {
             return !e.leaderboard_scores.scores && !e.leaderboard_scores.category && !e.leaderboard_scores.error;
         }},
        {"scores error",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, DR_EVENT_LEADERBOARD_SCORES);
             e.leaderboard_scores.error = HeapText("Not yet initialized.");
             e.leaderboard_scores.category = HeapText("best_time");
             return e;
         },
         [](const dr_event_t& e) { return !e.leaderboard_scores.category && !e.leaderboard_scores.error; }},
        {"share",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, DR_EVENT_SHARE_RESULT);
             e.share_result.request_id = HeapText("r1");
             e.share_result.result = HeapText("POST_CANCELLED");
             return e;
         },
         [](const dr_event_t& e) { return !e.share_result.request_id && !e.share_result.result; }},
        {"social login",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, DR_EVENT_SOCIAL_LOGIN);
             e.social_login.logged_in = 1;
             e.social_login.block = malloc(4);
             auto* user = static_cast<dr_social_user_t*>(calloc(1, sizeof(dr_social_user_t)));
             user->id = HeapText("u7");
             user->name = HeapText("Uma");
             e.social_login.user = user;
             return e;
         },
         [](const dr_event_t& e) { return !e.social_login.block && !e.social_login.user; }},
        {"social login without user",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, DR_EVENT_SOCIAL_LOGIN);
             e.social_login.block = malloc(4);
             return e;
         },
         [](const dr_event_t& e) { return !e.social_login.block; }},
        {"two friends", [] { return FriendsEvent({"ana", "bo"}); },
         [](const dr_event_t& e) { return !e.social_friends.friends && e.social_friends.count == 0; }},
        {"no friends", [] { return FriendsEvent({}); },
         [](const dr_event_t& e) { return !e.social_friends.friends; }},
        {"notification",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, DR_EVENT_NOTIFICATION);
             e.notification.key = "SEND_OK";
             return e;
         },
         [](const dr_event_t& e) { return strcmp(e.notification.key, "SEND_OK") == 0; }},
        {"player login",
         [] {
             dr_event_t e;
             DR_InitEvent(&e, DR_EVENT_PLAYER_LOGIN);
             e.player_login.player_id = "G:1";
             return e;
         },
         [](const dr_event_t& e) { return strcmp(e.player_login.player_id, "G:1") == 0; }},
    };
    for (const Row& row : rows) {
        dr_event_t event = row.make();
        DRI_ReleaseEventPayload(&event);
        EXPECT_TRUE(row.released(event)) << row.name;
    }
}

TEST_F(EventQueueTest, WithoutHandleEventNothingIsDeliveredAndBlocksAreStillFreed) {
    const struct {
        const char* name;
        bool has_program;
    } rows[] = {{"no HandleEvent", true}, {"no program", false}};
    for (const auto& row : rows) {
        test_program.HandleEvent = nullptr;
        DRI_Program = row.has_program ? &test_program : nullptr;
        const dr_event_t friends = FriendsEvent({"ana", "bo"});
        DRI_PostEvent(&friends);
        DRI_PumpEvents();
        EXPECT_TRUE(delivered.empty()) << row.name;
    }
}

// Without an input filter the program gets the events as posted, only while running.
TEST_F(EventQueueTest, WithoutAFilterEventsGoStraightToTheRunningProgram) {
    const dr_event_t key = KeyEvent(DR_EVENT_KEY_DOWN, 65);
    DRI_PostEvent(&key);
    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(memcmp(&delivered[0], &key, sizeof key), 0);
    EXPECT_EQ(DRI_Engine.key_states[65], 0);  // no filter keeps key state

    DRI_Engine.running = false;
    DRI_PostEvent(&key);
    DRI_PumpEvents();
    EXPECT_EQ(delivered.size(), 1u);
}

// An installed filter takes every pumped event in posting order and decides what the
// program sees.
std::vector<int> filtered_types;
int RecordingFilter(dr_event_t* event) {
    filtered_types.push_back(event->type);
    return 0;
}

TEST_F(EventQueueTest, TheInstalledFilterTakesEveryPumpedEvent) {
    filtered_types.clear();
    DRI_SetInputFilter(RecordingFilter);
    const dr_event_t key = KeyEvent(DR_EVENT_KEY_DOWN, 65);
    const dr_event_t size = ScreenSizeEvent(3);
    DRI_PostEvent(&key);
    DRI_PostEvent(&size);
    DRI_PumpEvents();
    DRI_SetInputFilter(nullptr);
    EXPECT_EQ(filtered_types, (std::vector<int>{DR_EVENT_KEY_DOWN, DR_EVENT_SCREEN_SIZE}));
    EXPECT_TRUE(delivered.empty());
}

}  // namespace
