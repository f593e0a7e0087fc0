// Tests of the engine input filter: key and pointer state, the console key, the platform
// entries and the release of held input on focus loss.
#include "engine/audio_input_services/input/input_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/log.h"
#include "engine/core/root_services.h"
#include "engine/core/threading.h"
#include "tests/support/recorded_events.h"
#include "engine/startup/services_table.h"
#include "tests/support/test_engine.h"

namespace {

// What the test program's HandleEvent saw, and what it does on each call.
std::vector<dr_event_t>& delivered = test_support::delivered_events;
std::function<int(dr_event_t*)>& on_event = test_support::on_delivered_event;
using test_support::FriendsEvent;
using test_support::HeapText;
using test_support::KeyEvent;
using test_support::RecordEvent;

dr_program_t test_program;

using test_support::PointerEvent;

class InputFilterTest : public testing::Test {
protected:
    static void SetUpTestSuite() { DRI_InitThreading(); }
    static void TearDownTestSuite() {
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
    }

    void SetUp() override {
        DRI_Program = nullptr;
        DRI_SetInputFilter(DRI_HandleInputEvent);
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
        DRI_SetInputFilter(nullptr);
    }
};

TEST_F(InputFilterTest, WithoutHandleEventNothingIsDeliveredAndBlocksAreStillFreed) {
    const struct {
        const char* name;
        bool has_program;
    } rows[] = {{"no HandleEvent", true}, {"no program", false}};
    for (const auto& row : rows) {
        test_program.HandleEvent = nullptr;
        DRI_Program = row.has_program ? &test_program : nullptr;
        const dr_event_t friends = FriendsEvent({"ana", "bo"});
        DRI_PostEvent(&friends);
        const dr_event_t key = KeyEvent(DR_EVENT_KEY_DOWN, 65);
        DRI_PostEvent(&key);
        DRI_PumpEvents();
        EXPECT_TRUE(delivered.empty()) << row.name;
        EXPECT_EQ(DRI_Engine.key_states[65], 3) << row.name;  // the filter still ran
        DRI_Engine.key_states[65] = 0;
    }
}

TEST_F(InputFilterTest, EventsReachTheProgramOnlyWhileRunning) {
    DRI_Engine.running = false;
    const dr_event_t key = KeyEvent(DR_EVENT_KEY_DOWN, 65);
    DRI_PostEvent(&key);
    DRI_PumpEvents();
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(DRI_Engine.key_states[65], 3);

    DRI_Engine.running = true;
    on_event = [](dr_event_t*) { return 5; };
    dr_event_t focus;
    DR_InitEvent(&focus, DR_EVENT_FOCUS);
    EXPECT_EQ(DRI_HandleInputEvent(&focus), 5);
    DRI_Engine.running = false;
    EXPECT_EQ(DRI_HandleInputEvent(&focus), 0);
    EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(InputFilterTest, KeyEventsSetTheKeyStateAndTheChangedFlag) {
    struct Row {
        int type;
        int32_t before;
        uint8_t changed;
        int32_t after;
    };
    const Row rows[] = {
        {DR_EVENT_KEY_DOWN, 0, 1, 3},  // first press
        {DR_EVENT_KEY_DOWN, 3, 0, 3},  // repeat
        {DR_EVENT_KEY_DOWN, 1, 0, 3},  // held, latch already read
        {DR_EVENT_KEY_UP, 3, 1, 0},
        {DR_EVENT_KEY_UP, 1, 1, 0},
        {DR_EVENT_KEY_UP, 0, 0, 0},  // release of a key that was not down
    };
    for (const Row& row : rows) {
        for (int key : {65, 826, 2047}) {
            DRI_Engine.key_states[key] = row.before;
            dr_event_t event = KeyEvent(row.type, key);
            event.key.changed = 7;  // the filter overwrites whatever the poster left
            delivered.clear();
            DRI_HandleInputEvent(&event);
            EXPECT_EQ(event.key.changed, row.changed) << row.type << " from " << row.before << " key " << key;
            EXPECT_EQ(DRI_Engine.key_states[key], row.after) << row.type << " from " << row.before;
            ASSERT_EQ(delivered.size(), 1u);
            EXPECT_EQ(delivered[0].key.changed, row.changed);  // the program sees the amended record
        }
    }
}

TEST_F(InputFilterTest, KeysOutsideTheTableReachTheProgramWithoutTouchingTheTable) {
    for (int key : {0, -1, 2048, 100000}) {
        dr_event_t event = KeyEvent(DR_EVENT_KEY_DOWN, key);
        delivered.clear();
        DRI_HandleInputEvent(&event);
        EXPECT_EQ(event.key.changed, 0) << key;
        EXPECT_EQ(delivered.size(), 1u) << key;
        DRI_SetKeyDown(key, 1);
        DRI_SetKeyDown(key, 0);
    }
    delivered.clear();
    DRI_PumpEvents();
    EXPECT_TRUE(delivered.empty());
    for (int i = 0; i < DR_KEY_STATE_COUNT; i++) ASSERT_EQ(DRI_Engine.key_states[i], 0) << i;
}

TEST_F(InputFilterTest, KeyEntryPostsOnlyStateChanges) {
    struct Row {
        int32_t state;
        bool down;
        int posted_type;  // 0: nothing
    };
    const Row rows[] = {
        {0, true, DR_EVENT_KEY_DOWN}, {3, true, 0}, {1, true, 0},
        {3, false, DR_EVENT_KEY_UP},  {1, false, DR_EVENT_KEY_UP}, {0, false, 0},
    };
    for (const Row& row : rows) {
        DRI_Engine.key_states[810] = row.state;
        delivered.clear();
        DRI_SetKeyDown(810, row.down ? 1 : 0);
        EXPECT_EQ(DRI_Engine.key_states[810], row.state);  // only the filter changes the table
        DRI_PumpEvents();
        if (row.posted_type == 0) {
            EXPECT_TRUE(delivered.empty()) << row.state << " " << row.down;
            continue;
        }
        ASSERT_EQ(delivered.size(), 1u) << row.state << " " << row.down;
        EXPECT_EQ(delivered[0].type, row.posted_type);
        EXPECT_EQ(delivered[0].key.key, 810);
        EXPECT_EQ(delivered[0].key.changed, 1);
        EXPECT_EQ(DRI_Engine.key_states[810], row.down ? 3 : 0);
    }
}

TEST_F(InputFilterTest, TwoKeyDownsBeforeThePumpReportTheSecondUnchanged) {
    DRI_SetKeyDown(810, 1);
    DRI_SetKeyDown(810, 1);
    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].key.changed, 1);
    EXPECT_EQ(delivered[1].key.changed, 0);
}

TEST_F(InputFilterTest, PointerIndexesOfTenOrMoreNeverReachTheProgram) {
    struct Row {
        int8_t index;
        bool arrives;
    };
    const Row rows[] = {{0, true}, {9, true}, {10, false}, {15, false}, {127, false}};
    for (bool queue_input : {true, false}) {
        DRI_Engine.queue_input = queue_input;
        for (const Row& row : rows) {
            delivered.clear();
            dr_event_t event = PointerEvent(DR_EVENT_POINTER_DOWN, row.index, 5, 6, 510);
            DRI_HandlePointerEvent(&event);
            DRI_PumpEvents();
            EXPECT_EQ(delivered.size(), row.arrives ? 1u : 0u) << int(row.index) << " queued " << queue_input;
        }
    }
}

TEST_F(InputFilterTest, PointerEntryQueuesOnlyOnceQueueingIsOn) {
    DRI_Engine.queue_input = false;
    dr_event_t event = PointerEvent(DR_EVENT_POINTER_MOVE, 0, 40, 50, 0);
    DRI_HandlePointerEvent(&event);
    ASSERT_EQ(delivered.size(), 1u);  // filtered at once
    EXPECT_EQ(DRI_Engine.key_states[504], 40);

    DRI_Engine.queue_input = true;
    event = PointerEvent(DR_EVENT_POINTER_MOVE, 0, 60, 70, 0);
    DRI_HandlePointerEvent(&event);
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_EQ(DRI_Engine.key_states[504], 40);
    DRI_PumpEvents();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].pointer.x, 60);
    EXPECT_EQ(DRI_Engine.key_states[504], 60);
}

TEST_F(InputFilterTest, PointerEntryConvertsToProgramCoordinates) {
    struct Row {
        const char* name;
        bool autoscale;
        float offset_x, offset_y, inverse_x, inverse_y;
        float zoom;
        int32_t zoom_offset_x, zoom_offset_y;
        int32_t in_x, in_y, out_x, out_y;
    };
    const Row rows[] = {
        {"nothing", false, 0, 0, 1, 1, 1.0f, 0, 0, 480, 270, 480, 270},
        {"zoom 2", false, 0, 0, 1, 1, 2.0f, 160, 90, 480, 270, 160, 90},
        {"zoom within tolerance of 1", false, 0, 0, 1, 1, 1.0000005f, 160, 90, 480, 270, 480, 270},
        {"zoom 1.5", false, 0, 0, 1, 1, 1.5f, 0, 0, 100, 101, 66, 67},
        {"autoscale off ignores its values", false, 10, 20, 0.5f, 0.5f, 1.0f, 0, 0, 110, 120, 110, 120},
        {"autoscale", true, 10, 20, 0.5f, 0.5f, 1.0f, 0, 0, 110, 120, 50, 50},
        {"autoscale truncates toward zero", true, 10, 10, 0.75f, 0.75f, 1.0f, 0, 0, 15, 5, 3, -3},
        {"autoscale then zoom", true, 0, 0, 2, 2, 2.0f, 40, 20, 100, 50, 80, 40},
        {"zoom 0 saturates", false, 0, 0, 1, 1, 0.0f, 0, 0, 480, -270, INT32_MAX, INT32_MIN},
    };
    DRI_Engine.queue_input = false;
    for (const Row& row : rows) {
        DRI_Engine.autoscale = row.autoscale;
        DRI_Engine.autoscale_offset_x = row.offset_x;
        DRI_Engine.autoscale_offset_y = row.offset_y;
        DRI_Engine.autoscale_inverse_scale_x = row.inverse_x;
        DRI_Engine.autoscale_inverse_scale_y = row.inverse_y;
        DRI_Engine.overlay_zoom = row.zoom;
        DRI_Engine.overlay_zoom_offset_x = row.zoom_offset_x;
        DRI_Engine.overlay_zoom_offset_y = row.zoom_offset_y;
        delivered.clear();
        dr_event_t event = PointerEvent(DR_EVENT_POINTER_MOVE, 1, row.in_x, row.in_y, 0);
        DRI_HandlePointerEvent(&event);
        ASSERT_EQ(delivered.size(), 1u) << row.name;
        EXPECT_EQ(delivered[0].pointer.x, row.out_x) << row.name;
        EXPECT_EQ(delivered[0].pointer.y, row.out_y) << row.name;
    }
}

TEST_F(InputFilterTest, PointerEventsCarryThePreviousPosition) {
    dr_event_t first = PointerEvent(DR_EVENT_POINTER_DOWN, 3, 10, 20, 510);
    DRI_HandleInputEvent(&first);
    EXPECT_EQ(first.pointer.previous_x, 0);
    EXPECT_EQ(first.pointer.previous_y, 0);

    struct Row {
        int type;
        int32_t x, y, previous_x, previous_y;
    };
    const Row rows[] = {
        {DR_EVENT_POINTER_MOVE, 30, 40, 10, 20},
        {DR_EVENT_POINTER_MOVE, -5, 41, 30, 40},
        {DR_EVENT_POINTER_UP, 7, 8, -5, 41},
    };
    for (const Row& row : rows) {
        delivered.clear();
        dr_event_t event = PointerEvent(row.type, 3, row.x, row.y, 510);
        DRI_HandleInputEvent(&event);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].pointer.previous_x, row.previous_x);
        EXPECT_EQ(delivered[0].pointer.previous_y, row.previous_y);
    }
    // Pointer 3 leaves the mouse position and the button keys alone.
    EXPECT_EQ(DRI_Engine.key_states[504], 0);
    EXPECT_EQ(DRI_Engine.key_values[505], 0.0f);
    EXPECT_EQ(DRI_Engine.key_states[510], 0);

    // A wheel event is not a position change.
    dr_event_t wheel = PointerEvent(DR_EVENT_MOUSE_WHEEL, 3, 99, 99, 0);
    DRI_HandleInputEvent(&wheel);
    dr_event_t move = PointerEvent(DR_EVENT_POINTER_MOVE, 3, 1, 1, 0);
    DRI_HandleInputEvent(&move);
    EXPECT_EQ(move.pointer.previous_x, 7);
    EXPECT_EQ(move.pointer.previous_y, 8);
}

TEST_F(InputFilterTest, PointerZeroSetsTheMousePositionAndItsButtonKey) {
    struct Row {
        int type;
        int16_t button;
        int32_t x, y;
        int32_t state_510, state_511;
    };
    const Row rows[] = {
        {DR_EVENT_POINTER_DOWN, 511, 12, 34, 0, 3},
        {DR_EVENT_POINTER_MOVE, 511, 13, 35, 0, 3},
        {DR_EVENT_POINTER_DOWN, 510, 14, 36, 3, 3},
        {DR_EVENT_POINTER_UP, 511, 15, 37, 3, 0},
        {DR_EVENT_POINTER_UP, 510, 16, 38, 0, 0},
    };
    for (const Row& row : rows) {
        dr_event_t event = PointerEvent(row.type, 0, row.x, row.y, row.button);
        DRI_HandleInputEvent(&event);
        EXPECT_EQ(DRI_Engine.key_states[504], row.x);
        EXPECT_EQ(DRI_Engine.key_states[505], row.y);
        EXPECT_EQ(DR_GetMousePosition(0).x, static_cast<float>(row.x));
        EXPECT_EQ(DR_GetMousePosition(0).y, static_cast<float>(row.y));
        EXPECT_EQ(DRI_Engine.key_states[510], row.state_510) << row.type << " " << row.button;
        EXPECT_EQ(DRI_Engine.key_states[511], row.state_511) << row.type << " " << row.button;
    }
}

TEST_F(InputFilterTest, PointersOutsideTheTablesOnlyReachTheProgram) {
    const struct {
        int8_t index;
        int16_t button;
    } rows[] = {{-1, 510}, {-128, 511}, {10, 510}, {0, 0}, {0, -3}, {0, 2048}};
    for (const auto& row : rows) {
        dr_event_t event = PointerEvent(DR_EVENT_POINTER_DOWN, row.index, 0, 0, row.button);
        delivered.clear();
        DRI_HandleInputEvent(&event);
        EXPECT_EQ(delivered.size(), 1u);
    }
    for (int i = 0; i < DR_KEY_STATE_COUNT; i++) {
        ASSERT_EQ(DRI_Engine.key_states[i], 0) << i;
        ASSERT_EQ(DRI_Engine.key_values[i], 0.0f) << i;
    }
}

// Each pointer keeps the states of its buttons 510 and 511 in its own block; pointer 0 also
// keeps every button code's state.
TEST_F(InputFilterTest, PointerButtonsGoToThePointersBlock) {
    struct Row {
        const char* name;
        int8_t pointer;
        int16_t button;
        std::vector<int> set_keys;
    };
    const Row rows[] = {
        {"pointer 0, right button", 0, 511, {511, 531}},
        {"pointer 0, left button", 0, 510, {510, 530}},
        {"pointer 2, left button", 2, 510, {570}},
        {"pointer 9, right button", 9, 511, {711}},
        {"pointer 2, middle button", 2, 512, {}},
        {"pointer 0, middle button", 0, 512, {512}},
    };
    for (const Row& row : rows) {
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        dr_event_t down = PointerEvent(DR_EVENT_POINTER_DOWN, row.pointer, 7, 8, row.button);
        DRI_HandleInputEvent(&down);
        for (int key = 510; key <= 723; key++) {
            if (key == 504 || key == 505) continue;
            const bool expected = std::find(row.set_keys.begin(), row.set_keys.end(), key) != row.set_keys.end();
            ASSERT_EQ(DRI_Engine.key_states[key], expected ? 3 : 0) << row.name << " key " << key;
        }
        dr_event_t up = PointerEvent(DR_EVENT_POINTER_UP, row.pointer, 7, 8, row.button);
        DRI_HandleInputEvent(&up);
        for (int key : row.set_keys) EXPECT_EQ(DRI_Engine.key_states[key], 0) << row.name << " key " << key;
    }
}

// Keyboard keys report a press once; other keys keep the latch until released.
TEST_F(InputFilterTest, KeyboardLatchIsReadOnceOtherKeysKeepIt) {
    struct Row {
        int key;
        std::vector<int> reads;
    };
    const Row rows[] = {{65, {3, 1, 1}}, {255, {3, 1, 1}}, {826, {3, 3, 3}}, {300, {3, 3, 3}}};
    for (const Row& row : rows) {
        dr_event_t down = KeyEvent(DR_EVENT_KEY_DOWN, row.key);
        DRI_HandleInputEvent(&down);
        for (int expected : row.reads) EXPECT_EQ(DR_GetKeyStatei(row.key), expected) << row.key;
        dr_event_t up = KeyEvent(DR_EVENT_KEY_UP, row.key);
        DRI_HandleInputEvent(&up);
        EXPECT_EQ(DR_GetKeyStatei(row.key), 0) << row.key;
    }
}

// The console toggle key never reaches the program nor the key table; it opens and closes
// the console only with logging on in developer mode.
TEST_F(InputFilterTest, ConsoleToggleKeyIsSwallowed) {
    struct Row {
        const char* name;
        bool developer_mode;
        uint8_t enabled;
        uint8_t open_before;
        uint8_t open_after;
    };
    const Row rows[] = {
        {"developer mode off closes", false, 1, 1, 0},
        {"logging off closes", true, 0, 1, 0},
        {"developer mode opens", true, 1, 0, 1},
        {"developer mode closes", true, 1, 1, 0},
    };
    const uint8_t saved_key = DRI_LogState.console_toggle_key;
    const bool saved_developer = DRI_Engine.developer_mode;
    DRI_LogState.console_toggle_key = 192;
    for (const Row& row : rows) {
        for (int type : {DR_EVENT_KEY_DOWN, DR_EVENT_CHARACTER}) {
            DRI_Engine.developer_mode = row.developer_mode;
            DRI_LogState.enabled = row.enabled;
            DRI_LogState.console_open = row.open_before;
            delivered.clear();
            dr_event_t event;
            DR_InitEvent(&event, type);
            if (type == DR_EVENT_KEY_DOWN) event.key.key = 192;
            if (type == DR_EVENT_CHARACTER) event.character.character = 192;
            EXPECT_EQ(DRI_HandleInputEvent(&event), 0) << row.name;
            EXPECT_EQ(DRI_LogState.console_open, row.open_after) << row.name << " type " << type;
            EXPECT_TRUE(delivered.empty()) << row.name;
            EXPECT_EQ(DRI_Engine.key_states[192], 0) << row.name;
        }
    }
    DRI_LogState.console_open = 0;
    DRI_LogState.enabled = 0;
    DRI_LogState.console_toggle_key = saved_key;
    DRI_Engine.developer_mode = saved_developer;
}

TEST_F(InputFilterTest, KeyValuesAreWrittenInsideTheTableOnly) {
    DRI_SetKeyValue(804, -0.75f);
    DRI_SetKeyValue(2048, 1.0f);
    DRI_SetKeyValue(0, 1.0f);
    EXPECT_EQ(DR_GetKeyStatef(804), -0.75f);
    for (int i = 0; i < DR_KEY_STATE_COUNT; i++) {
        if (i != 804) {
            ASSERT_EQ(DRI_Engine.key_values[i], 0.0f) << i;
        }
    }
}

dr_event_t FocusEvent(bool inactive) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_FOCUS);
    event.focus.inactive = inactive ? 1 : 0;
    return event;
}

// Losing focus releases everything held, with a release event for each, before the focus
// event; the pads' connected flags and the pointer positions stay.
TEST_F(InputFilterTest, FocusLossReleasesHeldKeysAndPointerButtons) {
    for (int key : {65, 160, 826, 1021}) {
        dr_event_t down = KeyEvent(DR_EVENT_KEY_DOWN, key);
        DRI_HandleInputEvent(&down);
    }
    DRI_Engine.key_states[800] = 1;  // pad 0 connected
    DRI_SetKeyValue(804, 0.8f);      // pad 0's stick held to the right
    dr_event_t left = PointerEvent(DR_EVENT_POINTER_DOWN, 0, 11, 12, 510);
    DRI_HandleInputEvent(&left);
    dr_event_t middle = PointerEvent(DR_EVENT_POINTER_DOWN, 0, 11, 12, 512);
    DRI_HandleInputEvent(&middle);
    dr_event_t touch = PointerEvent(DR_EVENT_POINTER_DOWN, 3, 30, 40, 510);
    DRI_HandleInputEvent(&touch);
    delivered.clear();

    dr_event_t focus = FocusEvent(true);
    DRI_HandleInputEvent(&focus);

    struct Expected {
        int type;
        int code;  // key code, or button code of a pointer release
        int pointer;
        int x, y;
    };
    const Expected expected[] = {
        {DR_EVENT_KEY_UP, 65, 0, 0, 0},          {DR_EVENT_KEY_UP, 160, 0, 0, 0},
        {DR_EVENT_KEY_UP, 826, 0, 0, 0},         {DR_EVENT_KEY_UP, 1021, 0, 0, 0},
        {DR_EVENT_POINTER_UP, 510, 0, 11, 12},   {DR_EVENT_POINTER_UP, 512, 0, 11, 12},
        {DR_EVENT_POINTER_UP, 510, 3, 30, 40},   {DR_EVENT_FOCUS, 0, 0, 0, 0},
    };
    ASSERT_EQ(delivered.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < delivered.size(); i++) {
        const dr_event_t& event = delivered[i];
        EXPECT_EQ(event.type, expected[i].type) << i;
        if (event.type == DR_EVENT_KEY_UP) {
            EXPECT_EQ(event.key.key, expected[i].code) << i;
            EXPECT_EQ(event.key.changed, 1) << i;
        } else if (event.type == DR_EVENT_POINTER_UP) {
            EXPECT_EQ(event.pointer.button_key, expected[i].code) << i;
            EXPECT_EQ(event.pointer.pointer_index, expected[i].pointer) << i;
            EXPECT_EQ(event.pointer.x, expected[i].x) << i;
            EXPECT_EQ(event.pointer.y, expected[i].y) << i;
        }
    }
    for (int key : {65, 160, 826, 1021, 510, 512, 530, 590}) EXPECT_EQ(DRI_Engine.key_states[key], 0) << key;
    EXPECT_EQ(DR_GetKeyStatef(804), 0.0f);
    EXPECT_EQ(DRI_Engine.key_states[800], 1);
    EXPECT_EQ(DRI_Engine.key_states[504], 11);
    EXPECT_EQ(DR_GetKeyStatef(584), 30.0f);  // pointer 3's x

    // A key pressed again after the focus returns is a fresh press.
    dr_event_t back = FocusEvent(false);
    DRI_HandleInputEvent(&back);
    dr_event_t again = KeyEvent(DR_EVENT_KEY_DOWN, 65);
    DRI_HandleInputEvent(&again);
    EXPECT_EQ(again.key.changed, 1);
}

TEST_F(InputFilterTest, FocusEventsReleaseOnlyOnLoss) {
    struct Row {
        const char* name;
        bool inactive;
        bool running;
        int32_t state_after;
        size_t delivered_count;
    };
    const Row rows[] = {
        {"regained focus keeps keys", false, true, 3, 1},
        {"lost focus releases", true, true, 0, 2},
        {"lost focus before the engine runs still clears", true, false, 0, 0},
    };
    for (const Row& row : rows) {
        DRI_Engine.running = row.running;
        dr_event_t down = KeyEvent(DR_EVENT_KEY_DOWN, 87);
        DRI_HandleInputEvent(&down);
        delivered.clear();
        dr_event_t focus = FocusEvent(row.inactive);
        DRI_HandleInputEvent(&focus);
        EXPECT_EQ(DRI_Engine.key_states[87], row.state_after) << row.name;
        EXPECT_EQ(delivered.size(), row.delivered_count) << row.name;
        DRI_Engine.key_states[87] = 0;
    }
}

// Start-up's fill of the services table puts the filter on the road of pumped events.
TEST_F(InputFilterTest, TheServicesTableFillInstallsTheFilter) {
    DRI_SetInputFilter(nullptr);
    const dr_event_t before = KeyEvent(DR_EVENT_KEY_DOWN, 70);
    DRI_PostEvent(&before);
    DRI_PumpEvents();
    EXPECT_EQ(DRI_Engine.key_states[70], 0);

    test_support::TestEngine engine;
    engine.Fill(DRI_FillServicesTable);
    const dr_event_t after = KeyEvent(DR_EVENT_KEY_DOWN, 71);
    DRI_PostEvent(&after);
    DRI_PumpEvents();
    EXPECT_EQ(DRI_Engine.key_states[71], 3);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].key.changed, 1);
}

}  // namespace
