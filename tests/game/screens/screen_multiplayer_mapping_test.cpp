// The controller-to-player mapping: devices move between the columns by arrow keys, shoulder
// buttons and clicks, the caller hears every player count, and "assign" binds the devices.
#include "game/screens/screen_multiplayer_mapping.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_event.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/program_info.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_structure_module.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"

namespace screen_multiplayer_mapping_test {

using Mapping = ScreenMultiplayerMapping;

constexpr int kLeftArrow = 37, kRightArrow = 39;
constexpr int LeftShoulder(int pad) { return 824 + 64 * pad; }
constexpr int RightShoulder(int pad) { return 825 + 64 * pad; }
constexpr uint32_t kGamepadOnly = 1u << 3;  // no keyboard or mouse: no keyboard-and-mouse entry

std::map<int, int> key_states;
int FakeKeyState(int key) {
    auto found = key_states.find(key);
    return found == key_states.end() ? 0 : found->second;
}
void Connect(int pad, bool connected) { key_states[800 + 64 * pad] = connected ? 1 : 0; }

bool developer = false;
bool FakeDeveloperMode() { return developer; }

// The device icons are counted; the bitmaps of the UI's buttons are not.
std::map<std::string, dr_bitmap_t> icons;
int icon_references = 0;
bool IsIcon(const std::string& name) { return name.rfind("controller-art/icon_", 0) == 0; }
dr_bitmap_t* FakeLoadBitmap(const char* name, int) {
    if (IsIcon(name)) icon_references++;
    dr_bitmap_t& bitmap = icons[name];
    bitmap.name = const_cast<char*>(icons.find(name)->first.c_str());
    return &bitmap;
}
void FakeReleaseBitmap(dr_bitmap_t* bitmap) {
    if (bitmap && bitmap->name && IsIcon(bitmap->name)) icon_references--;
}

std::vector<std::pair<float, float>> icons_drawn;
void RecordBitmapRS(dr_bitmap_t*, const float* x, const float* y, const float*, const float*) {
    icons_drawn.emplace_back(*x, *y);
}

// The screen the mapping tells of count changes.
class Caller : public Screen {
public:
    Caller() { SetName("TestCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        if (std::string(key) == "set_num_players") heard.push_back(value);
    }
    std::vector<std::string> heard;
};

// One input: a key pressed (its state held while the event is delivered) or a component clicked.
struct Input {
    int key;
    const char* click;
};
Input Key(int key) { return Input{key, nullptr}; }
Input Click(const char* name) { return Input{0, name}; }

class MultiplayerMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        key_states.clear();
        icons.clear();
        icon_references = 0;
        icons_drawn.clear();
        developer = false;
        services_.Start(FakeDeveloperMode);
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, FakeKeyState);
        services_.graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        ui_test::UIServices::Files()["ui/MultiplayerMapping.xml"] = ProjectResource("ui/MultiplayerMapping.xml");
        ASSERT_FALSE(ui_test::UIServices::Files()["ui/MultiplayerMapping.xml"].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        ControllerButtons::Global().Initialize(4);
        saved_structure_count_ = Structure()->player_count;
        caller_ = new Caller;
        mapping_ = new Mapping;
        ASSERT_TRUE(Screen::Preload(mapping_));
        mapping_->OnScreenMessage("caller", "TestCaller");
    }
    void TearDown() override {
        // Every icon reference the list took is given back as its entries go.
        mapping_->OnScreenMessage("on_profile_login", "");
        EXPECT_EQ(0, icon_references);
        delete mapping_;
        delete caller_;
        Structure()->player_count = saved_structure_count_;
        ControllerButtons::Global().Initialize(0);
        ProgramInfo::SetControlInterfacesForTesting(0);
        services_.Stop();
        key_states.clear();
    }

    static GloomkinModuleQuestStructure* Structure() { return GloomkinGame::Instance().quest_structure; }

    // Connects the pads and enters the screen, which lists them.
    void Enter(std::vector<int> pads, uint32_t interfaces = 0) {
        if (interfaces) ProgramInfo::SetControlInterfacesForTesting(interfaces);
        for (int pad : pads) Connect(pad, true);
        mapping_->OnEnter();
    }

    bool Press(int key) {
        key_states[key] = 1;
        dr_event_t event{};
        event.type = DR_EVENT_KEY_DOWN;
        event.key.key = key;
        const bool handled = mapping_->OnEvent(&event);
        key_states[key] = 0;
        return handled;
    }

    void Apply(const Input& input) {
        if (input.click) {
            UIComp* comp = mapping_->GetComp(input.click);
            ASSERT_NE(nullptr, comp) << input.click;
            mapping_->OnClick(comp);
        } else {
            Press(input.key);
        }
    }

    // The column of every entry, in list order.
    std::vector<int> Columns() const {
        std::vector<int> columns;
        for (const Mapping::DeviceEntry& entry : mapping_->GetDevices()) columns.push_back(entry.player);
        return columns;
    }

    bool CloseActive() const { return mapping_->GetComp("close")->active; }
    std::string Info() const { return mapping_->GetComp<UICompTextbox>("info")->text.c_str(); }

    static std::vector<std::pair<int, int>> DevicesOf(int player) {
        std::vector<std::pair<int, int>> devices;
        for (const ControllerButtons::Device& d : ControllerButtons::Global().GetPlayer(player)->devices) {
            devices.emplace_back(d.type, d.slot);
        }
        return devices;
    }

    ui_test::UIServices services_;
    Mapping* mapping_ = nullptr;
    Caller* caller_ = nullptr;
    int32_t saved_structure_count_ = 1;
};

TEST_F(MultiplayerMappingTest, EnteringListsKeyboardFirstThenConnectedPads) {
    struct Row {
        const char* what;
        std::vector<int> pads;
        uint32_t interfaces;
        std::vector<std::pair<int, int>> entries;  // kind, index
        std::vector<int> columns;
    } rows[] = {
        // One player: keyboard and mouse and gamepad 0 both control player 1.
        {"keyboard and pads 0, 2", {0, 2}, 0, {{0, 0}, {1, 0}, {1, 2}}, {0, 0, -1}},
        {"pads only", {1, 3}, kGamepadOnly, {{1, 1}, {1, 3}}, {-1, -1}},
        {"keyboard alone", {}, 0, {{0, 0}}, {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mapping_->OnScreenMessage("on_profile_login", "");
        key_states.clear();
        Enter(row.pads, row.interfaces);
        std::vector<std::pair<int, int>> entries;
        for (const Mapping::DeviceEntry& e : mapping_->GetDevices()) entries.emplace_back(e.kind, e.device_index);
        EXPECT_EQ(row.entries, entries);
        EXPECT_EQ(row.columns, Columns());
        ProgramInfo::SetControlInterfacesForTesting(0);
    }
}

TEST_F(MultiplayerMappingTest, DevicesMoveByEachInputKind) {
    struct Row {
        const char* what;
        std::vector<int> pads;
        uint32_t interfaces;
        std::vector<Input> inputs;
        std::vector<int> columns;  // keyboard first when listed, then the pads in index order
        int players;
    } rows[] = {
        {"right arrow: keyboard becomes player 2", {1}, 0, {Key(kRightArrow)}, {1, -1}, 2},
        {"left moves do nothing with one player", {0}, 0, {Key(kLeftArrow), Key(LeftShoulder(0))}, {0, 0}, 1},
        {"right shoulder of pad 1: two players, everyone else unassigned", {0, 1}, 0,
         {Key(RightShoulder(1))}, {-1, -1, 1}, 2},
        {"left shoulder one column left", {0, 1}, 0, {Key(RightShoulder(1)), Key(LeftShoulder(1))}, {-1, -1, 0}, 2},
        {"left shoulder on to unassigned", {0, 1}, 0,
         {Key(RightShoulder(1)), Key(LeftShoulder(1)), Key(LeftShoulder(1))}, {-1, -1, -1}, 2},
        {"click puts the keyboard in a free column", {0}, 0, {Key(RightShoulder(0)), Click("c_0")}, {0, 1}, 2},
        {"click on a held column does nothing", {0}, 0, {Key(RightShoulder(0)), Click("c_1")}, {-1, 1}, 2},
        {"click past the players does nothing", {0}, 0, {Key(RightShoulder(0)), Click("c_2")}, {-1, 1}, 2},
        {"click with one player does nothing", {0}, 0, {Click("c_none")}, {0, 0}, 1},
        {"click back to unassigned", {0}, 0, {Key(RightShoulder(0)), Click("c_0"), Click("c_none")}, {-1, 1}, 2},
        {"third pad skips held columns and makes three players", {0, 1, 2}, kGamepadOnly,
         {Key(RightShoulder(1)), Key(RightShoulder(0)), Key(RightShoulder(2))}, {0, 1, 2}, 3},
        {"leftwards over held columns to unassigned", {0, 1, 2}, kGamepadOnly,
         {Key(RightShoulder(1)), Key(RightShoulder(0)), Key(RightShoulder(2)), Key(LeftShoulder(2))}, {0, 1, -1}, 3},
        {"no device left for another player", {0, 1}, kGamepadOnly,
         {Key(RightShoulder(1)), Key(RightShoulder(0)), Key(RightShoulder(0))}, {0, 1}, 2},
        {"no column past player 4", {0, 1, 2, 3}, kGamepadOnly,
         {Key(RightShoulder(0)), Key(RightShoulder(0)), Key(RightShoulder(0)), Key(RightShoulder(0)),
          Key(RightShoulder(0))},
         {3, -1, -1, -1}, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mapping_->OnScreenMessage("on_profile_login", "");
        key_states.clear();
        Enter(row.pads, row.interfaces);
        for (const Input& input : row.inputs) Apply(input);
        EXPECT_EQ(row.columns, Columns());
        EXPECT_EQ(row.players, mapping_->GetMappedPlayerCount());
        ProgramInfo::SetControlInterfacesForTesting(0);
    }
}

TEST_F(MultiplayerMappingTest, OnlyKeysOfListedDevicesAreHandled) {
    Enter({0});
    EXPECT_TRUE(Press(kRightArrow));
    EXPECT_TRUE(Press(LeftShoulder(0)));
    EXPECT_FALSE(Press(RightShoulder(2)));  // gamepad 2 has no entry
    EXPECT_FALSE(Press(65));                // a key of no device
    dr_event_t up{};
    up.type = DR_EVENT_KEY_UP;
    up.key.key = kRightArrow;
    EXPECT_FALSE(mapping_->OnEvent(&up));
}

// Every change of the count reaches the caller and the quest structure, whose first-level
// extras follow it; a players_ button reports even when the count stays.
TEST_F(MultiplayerMappingTest, CallerHearsEachCountChange) {
    Enter({0, 1});
    struct Step {
        const char* what;
        Input input;
        int players;
        std::vector<std::string> heard;
    } steps[] = {
        {"move past the last player column", Key(RightShoulder(1)), 2, {"2"}},
        {"move inside the players", Key(RightShoulder(0)), 2, {"2"}},
        {"add", Click("players_add"), 3, {"2", "3"}},
        {"add at the device limit", Click("players_add"), 3, {"2", "3", "3"}},
        {"remove", Click("players_remove"), 2, {"2", "3", "3", "2"}},
        {"remove to one", Click("players_remove"), 1, {"2", "3", "3", "2", "1"}},
        {"remove below one", Click("players_remove"), 1, {"2", "3", "3", "2", "1", "1"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Apply(step.input);
        EXPECT_EQ(step.players, mapping_->GetMappedPlayerCount());
        EXPECT_EQ(step.players, Structure()->player_count);
        EXPECT_EQ(step.heard, caller_->heard);
    }
    caller_->heard.clear();
    mapping_->OnScreenMessage("refresh", "TestCaller");
    EXPECT_EQ(std::vector<std::string>{"1"}, caller_->heard);
}

TEST_F(MultiplayerMappingTest, PlayerButtonsKeepTheCountBetweenOneAndTheLimit) {
    struct Row {
        const char* what;
        std::vector<int> pads;
        uint32_t interfaces;
        bool developer;
        int adds;
        int players;
    } rows[] = {
        {"limit is the devices listed", {0}, 0, false, 3, 2},
        {"developer limit is four", {}, 0, true, 5, 4},
        // With no device listed the count stays at one player instead of dropping to none.
        {"no device listed", {}, kGamepadOnly, false, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mapping_->OnScreenMessage("on_profile_login", "");
        key_states.clear();
        developer = row.developer;
        Enter(row.pads, row.interfaces);
        for (int i = 0; i < row.adds; i++) Apply(Click("players_add"));
        EXPECT_EQ(row.players, mapping_->GetMappedPlayerCount());
        ProgramInfo::SetControlInterfacesForTesting(0);
    }
}

TEST_F(MultiplayerMappingTest, AssignBindsPlayersToTheirDevices) {
    const int kbm = ControllerButtons::WASDMOUSE, pad = ControllerButtons::GAMEPAD;
    using Devices = std::vector<std::pair<int, int>>;
    struct Row {
        const char* what;
        bool player_4_holds_pad_3;  // before the assignment
        std::vector<Input> inputs;
        std::vector<Devices> players;
    } rows[] = {
        // One player: the default devices, not the list; pad 2 stays unbound and player 4 loses
        // the pad it held.
        {"one player", true, {}, {{{pad, 0}, {kbm, 0}}, {}, {}, {}}},
        {"two players", false, {Key(RightShoulder(2)), Click("c_0")}, {{{kbm, 0}}, {{pad, 2}}, {}, {}}},
        {"three players", false,
         {Key(RightShoulder(2)), Key(RightShoulder(0)), Key(RightShoulder(0)), Click("c_0")},
         {{{kbm, 0}}, {{pad, 2}}, {{pad, 0}}, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mapping_->OnScreenMessage("on_profile_login", "");
        ControllerButtons::Global().Initialize(4);
        if (row.player_4_holds_pad_3) {
            ControllerButtons::Global().SetPlayerDevices(3, pad, 3, ControllerButtons::CONTROL_TYPE_NONE, 0);
        }
        Enter({0, 2});
        for (const Input& input : row.inputs) Apply(input);
        mapping_->OnScreenMessage("assign", "");
        for (int player = 0; player < 4; player++) {
            SCOPED_TRACE(player);
            EXPECT_EQ(row.players[player], DevicesOf(player));
        }
    }
}

TEST_F(MultiplayerMappingTest, UnpluggedPadsGoAtTheNextFrameAndNewOnesComeInUnassigned) {
    Enter({0, 1}, kGamepadOnly);
    Apply(Key(RightShoulder(1)));
    Apply(Click("players_add"));  // no device left: stays at two
    developer = true;
    Apply(Click("players_add"));
    Apply(Click("dev_fill"));  // a kept pad for player 3
    ASSERT_EQ((std::vector<int>{0, 1, 2}), Columns());
    const int kept_index = mapping_->GetDevices()[2].device_index;

    Connect(1, false);
    mapping_->OnUpdate(0.016f);
    EXPECT_EQ((std::vector<int>{0, 2}), Columns());
    EXPECT_EQ(kept_index, mapping_->GetDevices()[1].device_index);
    Connect(3, true);
    mapping_->OnUpdate(0.016f);
    EXPECT_EQ((std::vector<int>{0, 2, -1}), Columns());
    EXPECT_EQ(3, mapping_->GetDevices()[2].device_index);
    EXPECT_EQ(3, mapping_->GetMappedPlayerCount());

    mapping_->OnScreenMessage("on_profile_login", "");
    EXPECT_EQ(0, mapping_->GetDevices().Count());
    EXPECT_EQ(1, mapping_->GetMappedPlayerCount());
    EXPECT_EQ(1, Structure()->player_count);
}

// The back command leaves only while every shown player column holds a device; the info line
// says why the mapping cannot be closed.
TEST_F(MultiplayerMappingTest, BackLeavesOnlyWithACompleteMapping) {
    struct Row {
        const char* what;
        std::vector<int> pads;
        std::vector<Input> inputs;
        bool close_active;
        const char* info;
    } rows[] = {
        {"one device", {}, {}, true, "NO_GAMEPADS"},
        {"one player with a pad", {0}, {}, true, ""},
        {"player 1 without a device", {1}, {Key(RightShoulder(1))}, false, "SELECT_PLAYERS"},
        {"both players with a device", {1}, {Key(RightShoulder(1)), Click("c_0")}, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mapping_->OnScreenMessage("on_profile_login", "");
        key_states.clear();
        for (int pad : row.pads) Connect(pad, true);
        ScreenManager::Instance().PushScreen(mapping_);
        for (const Input& input : row.inputs) Apply(input);
        EXPECT_EQ(row.close_active, CloseActive());
        EXPECT_EQ(row.info, Info());
        mapping_->OnBackAction();
        EXPECT_EQ(row.close_active, mapping_->leaving);
        ScreenManager::Instance().PopScreen(mapping_, false);
        ScreenManager::Instance().screen_stack.Remove(mapping_);
    }
}

TEST_F(MultiplayerMappingTest, IconsAreDrawnBelowTheirColumnInListOrder) {
    services_.graphics->DR_Graphics_DrawBitmapRS = RecordBitmapRS;
    Enter({0, 1});
    mapping_->OnDraw();
    UIComp* none = mapping_->GetComp("c_none");
    UIComp* first = mapping_->GetComp("c_0");
    const float x = 0.5f * first->width_before_scaling;
    const std::vector<std::pair<float, float>> expected = {
        {0.5f * none->width_before_scaling, none->height_before_scaling + 15.0f},  // pad 1
        {x, first->height_before_scaling + 15.0f},                                 // keyboard
        {x, first->height_before_scaling + 43.0f},                                 // pad 0
    };
    EXPECT_EQ(expected, icons_drawn);
}

}  // namespace screen_multiplayer_mapping_test
