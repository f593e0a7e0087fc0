// Gamepad and keyboard navigation of the screen manager: the neighbour picked in a direction
// on a grid, with and without wrapping, the walk in set order, the direction and confirm
// inputs, and the selector cursor's per-frame step.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_api.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_navigation_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kNavigationUI = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

// Key codes used by the tests.
const int kTab = 9, kReturn = 13, kShift = 16, kAlt = 18;
const int kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
const int kA = 65, kE = 69, kS = 83;
const int kPad0ThumbX = 804, kPad0ThumbY = 805, kPad0DpadUp = 810, kPad0ButtonA = 826;

bool g_developer_mode = false;
bool DeveloperModeForTest() { return g_developer_mode; }

std::set<int>& KeysDown() {
    static std::set<int> keys;
    return keys;
}
std::map<int, float>& Axes() {
    static std::map<int, float> axes;
    return axes;
}
int KeyStateForTest(int key) { return KeysDown().count(key) ? 1 : 0; }
float AxisStateForTest(int key) { return Axes().count(key) ? Axes()[key] : 0.0f; }

// A 40 x 40 component centred on a fixed window point; it may take left and right itself.
class GridComp : public UIComp {
public:
    GridComp(float x, float y) : cx(x), cy(y) {
        type = UICOMP_BUTTON;
        width = height = 40.0f;
    }
    void GetCenter(float* x, float* y) const override { *x = cx, *y = cy; }
    void GetScreenPosition(float* x, float* y) const override { *x = cx - 20.0f, *y = cy - 20.0f; }
    bool OnDirectionalInput(ScreenPointer*, int32_t key_code, float) override {
        if (!takes_left_right || (key_code != kLeft && key_code != kRight)) return false;
        directional_inputs++;
        return true;
    }
    float cx, cy;
    bool takes_left_right = false;
    int directional_inputs = 0;
};

class NavigationScreen : public Screen {
public:
    NavigationScreen() { SetName("NavigationScreen"); }
    bool OnLoad() override { return LoadUIFromFile("ui/nav.xml"); }
};

class ScreenNavigationTest : public testing::Test {
public:
    void SetUp() override {
        g_developer_mode = false;
        KeysDown().clear();
        Axes().clear();
        services_.Start(DeveloperModeForTest);
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, KeyStateForTest);
        services_.engine->Set(&dr_api_t::DR_GetKeyStatef, AxisStateForTest);
        ui_test::UIServices::Files()["ui/nav.xml"] = kNavigationUI;
        services_.StartScreenManager(kTemplates);

        ScreenManager& sm = manager();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.ui_scale = 1.0f;
        sm.virtual_width = 800, sm.virtual_height = 600;
        sm.offset_x = sm.offset_y = 0.0f;
        sm.edit_mode = false;
        sm.account_hold = false;
        sm.application_focused = true;
        sm.has_keyboard_interface = true;
        sm.wasd_navigation = false;

        screen_ = std::make_unique<NavigationScreen>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        // A 3 x 3 grid; grid_[row][column], rows at y 150, 300, 450 and columns at x 200, 400, 600.
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++) {
                GridComp* comp = new GridComp(200.0f + 200.0f * column, 150.0f + 150.0f * row);
                comp->name = String::Format("cell%d%d", row, column);
                comp->UpdateNameHash();
                comp->screen = screen_.get();
                screen_->ui_set->AddComponent(comp);
                grid_[row][column] = comp;
            }
        }
        sm.PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;

        slot_ = &sm.pointers[1];
        slot_->selector = true;
        slot_->active = true;
        slot_->player = 4;
        slot_->source = 3;
        slot_->repeat_timer = 0.0f;
    }

    void TearDown() override {
        ScreenManager& sm = manager();
        sm.PopAllScreens(false);
        sm.screen_stack.Clear();
        for (ScreenPointer& pointer : sm.pointers) pointer = ScreenPointer();
        sm.wasd_navigation = false;
        sm.account_hold = false;
        Screen::UnloadAllScreens();
        screen_.reset();
        services_.Stop();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    // Puts the cursor on comp without the manager's notifications.
    void Hover(UIComp* comp) {
        slot_->hovered = comp;
        screen_->last_selected_comp = comp;
    }

    ui_test::UIServices services_;
    std::unique_ptr<NavigationScreen> screen_;
    GridComp* grid_[3][3] = {};
    ScreenPointer* slot_ = nullptr;
};

TEST_F(ScreenNavigationTest, DirectionPicksTheNeighbourInLineAndWrapsOnlyWhenTheScreenWraps) {
    struct Cell {
        int row, column;  // -1: no component
    };
    struct Row {
        Cell from;
        float dx, dy;
        bool wrap_x, wrap_y;
        Cell expected;
        std::vector<Cell> passive;  // cells that take no part
    };
    const std::vector<Cell> only_bottom_left = {{0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    const Row rows[] = {
        // From the centre every direction reaches the neighbour in line, not a diagonal one.
        {{1, 1}, -1, 0, false, false, {1, 0}, {}},
        {{1, 1}, 1, 0, false, false, {1, 2}, {}},
        {{1, 1}, 0, -1, false, false, {0, 1}, {}},
        {{1, 1}, 0, 1, false, false, {2, 1}, {}},
        // The far neighbour in a column is not skipped to.
        {{2, 0}, 0, -1, false, false, {1, 0}, {}},
        // At an edge without wrapping nothing is found.
        {{2, 1}, 0, 1, false, false, {-1, -1}, {}},
        {{0, 1}, 0, -1, false, false, {-1, -1}, {}},
        {{1, 2}, 1, 0, false, false, {-1, -1}, {}},
        {{1, 0}, -1, 0, false, false, {-1, -1}, {}},
        // Nothing near the line: the wider second look finds a component two rows down.
        {{0, 0}, 1, 0, false, false, {2, 1}, only_bottom_left},
        // Wrapping lands on the opposite edge in the same column or row.
        {{2, 1}, 0, 1, false, true, {0, 1}, {}},
        {{0, 2}, 0, -1, false, true, {2, 2}, {}},
        {{1, 2}, 1, 0, true, false, {1, 0}, {}},
        {{1, 0}, -1, 0, true, false, {1, 2}, {}},
        // Wrapping looks again from the edge instead of wider: the row holds only from.
        {{0, 0}, 1, 0, true, false, {0, 0}, only_bottom_left},
        // Wrapping only the other way does not help.
        {{1, 2}, 1, 0, false, true, {-1, -1}, {}},
        // Inside the grid wrapping changes nothing.
        {{1, 1}, 0, 1, true, true, {2, 1}, {}},
    };
    for (const Row& row : rows) {
        screen_->wrap_horizontally = row.wrap_x;
        screen_->wrap_vertically = row.wrap_y;
        for (const Cell& cell : row.passive) grid_[cell.row][cell.column]->interactive = false;
        UIComp* from = grid_[row.from.row][row.from.column];
        UIComp* expected = row.expected.row < 0 ? nullptr : grid_[row.expected.row][row.expected.column];
        EXPECT_EQ(manager().NavigateInDirection(slot_, screen_->ui_set, from, 4, row.dx, row.dy), expected)
            << "from " << row.from.row << row.from.column << " by (" << row.dx << ", " << row.dy << ") wrap "
            << row.wrap_x << row.wrap_y;
        for (const Cell& cell : row.passive) grid_[cell.row][cell.column]->interactive = true;
    }

    // The gap along the direction counts for an eighth: a far component in line wins over a
    // nearer one off to the side.
    screen_->wrap_horizontally = screen_->wrap_vertically = false;
    grid_[1][2]->cx = 760.0f;
    EXPECT_EQ(manager().NavigateInDirection(slot_, screen_->ui_set, grid_[1][1], 4, 1.0f, 0.0f), grid_[1][2]);
}

TEST_F(ScreenNavigationTest, DirectionSkipsWhatTheSlotCannotUse) {
    // The right neighbour of the centre cannot be used; the cursor goes on past it.
    struct Row {
        const char* what;
        void (*block)(GridComp*);
    };
    const Row rows[] = {
        {"not interactive", [](GridComp* c) { c->interactive = false; }},
        {"not for gamepads", [](GridComp* c) { c->can_be_accessed_with_gamepads = false; }},
        {"another player's", [](GridComp* c) { c->control_mask = 2; }},
    };
    for (const Row& row : rows) {
        GridComp* blocked = grid_[1][2];
        row.block(blocked);
        UIComp* found = manager().NavigateInDirection(slot_, screen_->ui_set, grid_[1][1], 1, 1.0f, 0.0f);
        EXPECT_NE(found, blocked) << row.what;
        EXPECT_NE(found, nullptr) << row.what;  // a diagonal neighbour is in reach
        blocked->interactive = blocked->can_be_accessed_with_gamepads = true;
        blocked->control_mask = 4;
    }
}

TEST_F(ScreenNavigationTest, SetOrderStepsForwardsAndBackwards) {
    grid_[0][1]->interactive = false;  // skipped
    UIComp* first = grid_[0][0];
    UIComp* last = grid_[2][2];
    struct Row {
        const char* what;
        UIComp* from;
        int step;
        UIComp* expected;
    };
    const Row rows[] = {
        {"without from the first", nullptr, 1, first},
        {"next skips the passive one", first, 1, grid_[0][2]},
        {"next of the last stays", last, 1, last},
        {"previous", grid_[1][0], -1, grid_[0][2]},
        {"previous of the first is the last", first, -1, last},
        {"a passive from steps from its place", grid_[0][1], 1, grid_[0][2]},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(manager().NavigateInOrder(slot_, screen_->ui_set, row.from, row.step), row.expected) << row.what;
    }
}

TEST_F(ScreenNavigationTest, DirectionHeldByKeysSticksAndPads) {
    struct Row {
        const char* what;
        std::set<int> keys;
        std::map<int, float> axes;
        bool wasd, keyboard, account_hold;
        int player, key;
        bool held;
    };
    const Row rows[] = {
        {"arrow, player 0", {kLeft}, {}, false, true, false, 0, kLeft, true},
        {"arrow, other key", {kLeft}, {}, false, true, false, 0, kRight, false},
        {"arrow, player 1", {kLeft}, {}, false, true, false, 1, kLeft, false},
        {"arrow, any player", {kDown}, {}, false, true, false, 4, kDown, true},
        {"arrow without a keyboard", {kLeft}, {}, false, false, false, 0, kLeft, false},
        {"S without the switch", {kS}, {}, false, true, false, 0, kDown, false},
        {"S with the switch", {kS}, {}, true, true, false, 0, kDown, true},
        {"A with the switch, player 2", {kA}, {}, true, true, false, 2, kLeft, true},
        {"stick x -0.45", {}, {{kPad0ThumbX, -0.45f}}, false, true, false, 0, kLeft, false},
        {"stick x -0.46", {}, {{kPad0ThumbX, -0.46f}}, false, true, false, 0, kLeft, true},
        {"stick x 0.46", {}, {{kPad0ThumbX, 0.46f}}, false, true, false, 0, kRight, true},
        {"stick y 0.46 is down", {}, {{kPad0ThumbY, 0.46f}}, false, true, false, 0, kDown, true},
        {"pad 3 stick", {}, {{kPad0ThumbY + 3 * 64, -0.5f}}, false, true, false, 3, kUp, true},
        {"pad 3 stick, player 0", {}, {{kPad0ThumbY + 3 * 64, -0.5f}}, false, true, false, 0, kUp, false},
        {"pad 3 stick, any player", {}, {{kPad0ThumbY + 3 * 64, -0.5f}}, false, true, false, 4, kUp, true},
        {"pad 2 d-pad", {kPad0DpadUp + 2 * 64}, {}, false, false, false, 2, kUp, true},
        {"account hold", {kLeft}, {}, false, true, true, 4, kLeft, false},
    };
    ScreenManager& sm = manager();
    for (const Row& row : rows) {
        KeysDown() = row.keys;
        Axes() = row.axes;
        sm.wasd_navigation = row.wasd;
        sm.has_keyboard_interface = row.keyboard;
        sm.account_hold = row.account_hold;
        EXPECT_EQ(sm.IsDirectionHeld(row.player, row.key), row.held) << row.what;
    }
}

TEST_F(ScreenNavigationTest, ConfirmSourceNamesTheKeyboardOrTheGamepad) {
    struct Row {
        const char* what;
        std::set<int> keys;
        bool wasd;
        int player;
        int source;
    };
    const Row rows[] = {
        {"nothing", {}, false, 4, 0},
        {"RETURN, any player", {kReturn}, false, 4, 2},
        {"RETURN, player 0", {kReturn}, false, 0, 2},
        {"RETURN, player 1", {kReturn}, false, 1, 0},
        {"ALT+RETURN", {kReturn, kAlt}, false, 4, 0},
        {"E without the switch", {kE}, false, 4, 0},
        {"E with the switch", {kE}, true, 4, 2},
        {"pad 2 A, any player", {kPad0ButtonA + 2 * 64}, false, 4, 5},
        {"pad 2 A, player 2", {kPad0ButtonA + 2 * 64}, false, 2, 5},
        {"pad 2 A, player 1", {kPad0ButtonA + 2 * 64}, false, 1, 0},
        {"keyboard first for any player", {kReturn, kPad0ButtonA}, false, 4, 2},
        {"the pad first for player 0", {kReturn, kPad0ButtonA}, false, 0, 3},
    };
    ScreenManager& sm = manager();
    for (const Row& row : rows) {
        KeysDown() = row.keys;
        sm.wasd_navigation = row.wasd;
        EXPECT_EQ(sm.GetConfirmSource(row.player), row.source) << row.what;
    }
}

TEST_F(ScreenNavigationTest, HeldDirectionMovesTheCursorOncePerQuarterSecond) {
    Hover(grid_[1][0]);
    KeysDown() = {kRight};
    ScreenManager& sm = manager();
    sm.UpdateSelectorPointer(slot_, 0.1f);
    EXPECT_EQ(slot_->hovered, grid_[1][1]);
    sm.UpdateSelectorPointer(slot_, 0.1f);
    sm.UpdateSelectorPointer(slot_, 0.1f);
    EXPECT_EQ(slot_->hovered, grid_[1][1]) << "still within the repeat delay";
    sm.UpdateSelectorPointer(slot_, 0.1f);
    EXPECT_EQ(slot_->hovered, grid_[1][2]);
    EXPECT_EQ(screen_->last_selected_comp, grid_[1][2]);
    EXPECT_EQ(slot_->position[0], 600.0f);
    EXPECT_EQ(slot_->position[1], 300.0f);
    // A new direction moves at once.
    KeysDown() = {kUp};
    sm.UpdateSelectorPointer(slot_, 0.01f);
    EXPECT_EQ(slot_->hovered, grid_[0][2]);
    // Confirm held: the button is down, the source is the keyboard's and nothing moves.
    KeysDown() = {kLeft, kReturn};
    sm.UpdateSelectorPointer(slot_, 1.0f);
    EXPECT_EQ(slot_->hovered, grid_[0][2]);
    EXPECT_TRUE(slot_->button_down);
    EXPECT_EQ(slot_->source, 2);
}

TEST_F(ScreenNavigationTest, DeveloperTabStepsInSetOrder) {
    g_developer_mode = true;
    Hover(grid_[0][2]);
    KeysDown() = {kTab};
    manager().UpdateSelectorPointer(slot_, 0.1f);
    EXPECT_EQ(slot_->hovered, grid_[1][0]);
    KeysDown() = {kTab, kShift};
    manager().UpdateSelectorPointer(slot_, 0.3f);
    EXPECT_EQ(slot_->hovered, grid_[0][2]);
    g_developer_mode = false;
    KeysDown() = {kTab};
    manager().UpdateSelectorPointer(slot_, 0.3f);
    EXPECT_EQ(slot_->hovered, grid_[0][2]);
}

TEST_F(ScreenNavigationTest, ScreenWithoutSelectorNavigationClearsTheHoverAndMovesNothing) {
    Hover(grid_[1][1]);
    slot_->shown_time = 3.0f;
    screen_->selector_navigation_off = true;
    KeysDown() = {kRight};
    manager().UpdateSelectorPointer(slot_, 0.1f);
    EXPECT_EQ(slot_->hovered, nullptr);
    EXPECT_EQ(slot_->shown_time, 0.0f);
    EXPECT_EQ(screen_->last_selected_comp, grid_[1][1]);
}

TEST_F(ScreenNavigationTest, CursorReturnsToTheLastSelectedOrTheDefaultComponent) {
    grid_[2][2]->selection_priority = 50;
    struct Row {
        const char* what;
        UIComp* last_selected;
        UIComp* expected;
    };
    const Row rows[] = {
        {"the last selected one", grid_[0][1], grid_[0][1]},
        {"a passive last selected one gives the default", grid_[1][1], grid_[2][2]},
        {"none gives the default", nullptr, grid_[2][2]},
    };
    for (const Row& row : rows) {
        grid_[1][1]->interactive = row.last_selected != grid_[1][1];
        slot_->hovered = nullptr;
        slot_->previous_hovered = nullptr;
        screen_->last_selected_comp = row.last_selected;
        KeysDown().clear();
        manager().UpdateSelectorPointer(slot_, 0.1f);
        EXPECT_EQ(slot_->hovered, row.expected) << row.what;
        grid_[1][1]->interactive = true;
    }
}

TEST_F(ScreenNavigationTest, ComponentTakingLeftAndRightStepsAtTenthOfASecondInsteadOfNavigating) {
    // Sliders and list boxes keep the cursor between their steps; another kind that takes
    // the input lets the cursor leave once its repeat delay runs.
    struct Row {
        int32_t kind;
        std::vector<int> inputs_after_each_frame;
        bool stays;
    };
    const Row rows[] = {
        {UICOMP_SLIDER, {1, 1, 1, 2, 2, 2}, true},
        {UICOMP_LISTBOX, {1, 1, 1, 2, 2, 2}, true},
        {UICOMP_BUTTON, {1, 1, 1, 1, 1, 1}, false},
    };
    for (const Row& row : rows) {
        GridComp* comp = grid_[1][1];
        comp->type = row.kind;
        comp->takes_left_right = true;
        comp->directional_inputs = 0;
        Hover(comp);
        slot_->repeat_timer = 0.0f;
        slot_->last_direction[0] = slot_->last_direction[1] = 0.0f;
        KeysDown() = {kRight};
        std::vector<int> inputs;
        for (size_t frame = 0; frame < row.inputs_after_each_frame.size(); frame++) {
            manager().UpdateSelectorPointer(slot_, 0.04f);
            if (slot_->hovered != comp) break;
            inputs.push_back(comp->directional_inputs);
        }
        if (row.stays) {
            EXPECT_EQ(inputs, row.inputs_after_each_frame) << row.kind;
            EXPECT_EQ(slot_->hovered, comp) << row.kind;
        } else {
            EXPECT_EQ(slot_->hovered, grid_[1][2]) << row.kind;
            EXPECT_EQ(comp->directional_inputs, 1) << row.kind;
        }
        comp->type = UICOMP_BUTTON;
        comp->takes_left_right = false;
    }
}

}  // namespace screen_navigation_test
