// Event delivery to the screens and the active control interface: the switch by device, the
// order overlays-then-top, components before the screen, the back action and its blocks, and
// the key and mouse hooks of a real UI script.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/dr_event.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "tests/framework/ui/ui_test_services.h"

namespace screen_event_delivery_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";
const char* const kDeliveryUI =
    PROLOG "<root><array id=\"COMPONENTS\"><node name=\"box\" type=\"RECTANGLE\" /></array></root>";
// Every input hook writes one line into the test's log.
const char* const kDeliveryScript =
    "function OnKeyDown(key) { DeliveryTestLog(\"hook.OnKeyDown \" + key); }\n"
    "function OnKeyUp(key) { DeliveryTestLog(\"hook.OnKeyUp \" + key); }\n"
    "function OnMouseDown(x, y, button, device) {\n"
    "    DeliveryTestLog(\"hook.OnMouseDown \" + x + \" \" + y + \" \" + button + \" \" + device); }\n"
    "function OnMouseUp(x, y, button, device) {\n"
    "    DeliveryTestLog(\"hook.OnMouseUp \" + x + \" \" + y + \" \" + button + \" \" + device); }\n"
    "function OnBackAction() { DeliveryTestLog(\"hook.OnBackAction\"); }\n";

using Lines = std::vector<std::string>;

Lines& Log() {
    static Lines log;
    return log;
}

void Record(const std::string& line) { Log().push_back(line); }

SQInteger sqf_DeliveryTestLog(HSQUIRRELVM vm) {
    const SQChar* text = nullptr;
    if (sq_gettop(vm) >= 2 && SQ_SUCCEEDED(sq_getstring(vm, 2, &text))) Record(text);
    return 0;
}

bool g_developer_mode = false;
bool IsDeveloperModeForTest() { return g_developer_mode; }

std::set<int>& KeysDown() {
    static std::set<int> keys;
    return keys;
}
int KeyStateForTest(int key) { return KeysDown().count(key) ? 1 : 0; }

// A component that records the events it is handed; it may handle them and block the back action.
class DeliveryComp : public UIComp {
public:
    bool HandleEvent(const dr_event_t* event) override {
        Record(std::string(name.c_str()) + ".HandleEvent(" + std::to_string(event->type) + ")");
        return handles;
    }
    bool BlocksBackAction() const override { return blocks_back; }

    bool handles = false;
    bool blocks_back = false;
};

// A screen that records raw events and back actions; with a UI file it loads it when preloaded.
class DeliveryScreen : public Screen {
public:
    DeliveryScreen(const char* screen_name, bool with_ui) : with_ui_file(with_ui) { SetName(screen_name); }
    bool OnLoad() override { return !with_ui_file || LoadUIFromFile("ui/delivery.xml"); }
    bool OnEvent(const dr_event_t* event) override {
        Record(std::string(GetName()) + ".OnEvent(" + std::to_string(event->type) + ")");
        return handles;
    }
    void OnBackAction() override {
        Record(std::string(GetName()) + ".OnBackAction");
        if (leaves_on_back) ScreenManager::Instance().PopScreen(this, false);
    }
    bool AcceptsPlayer(int32_t player) override { return player == 4 || (accepted_players & (1u << player)); }

    // Adds a recording component at the end of the UI set.
    DeliveryComp* AddComp(const char* comp_name) {
        DeliveryComp* comp = new DeliveryComp;
        comp->name = comp_name;
        comp->UpdateNameHash();
        comp->screen = this;
        ui_set->AddComponent(comp);
        return comp;
    }

    bool with_ui_file;
    bool handles = false;
    bool leaves_on_back = false;
    uint32_t accepted_players = 0xF;
};

// The sounds the fake audio was asked for by name and then played, by name.
// The fake's one sound: a handle the audio code only passes on.
char g_named_sound_marker = 0;
dr_sound_t* const g_named_sound = reinterpret_cast<dr_sound_t*>(&g_named_sound_marker);
std::string g_named;
Lines& PlayedSounds() {
    static Lines played;
    return played;
}
dr_sound_t* FakeGetSound(const char* name) {
    g_named = name ? name : "";
    return g_named_sound;
}
uint64_t FakePlaySound(dr_sound_t* sound, float, float, float) {
    if (sound == g_named_sound) PlayedSounds().push_back(g_named);
    return 1;
}

dr_event_t KeyEvent(int32_t type, int32_t key) {
    dr_event_t event = {};
    event.key.type = type;
    event.key.key = key;
    return event;
}

dr_event_t PointerEvent(int32_t type, int x, int y, int16_t button = 510, int8_t device = 0) {
    dr_event_t event = {};
    event.pointer.type = type;
    event.pointer.pointer_index = device;
    event.pointer.x = x;
    event.pointer.y = y;
    event.pointer.button_key = button;
    return event;
}

class ScreenEventDeliveryTest : public testing::Test {
public:
    void SetUp() override {
        g_developer_mode = false;
        KeysDown().clear();
        services_.Start(IsDeveloperModeForTest);
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, KeyStateForTest);
        Log().clear();
        SquirrelManager::Instance().AddFunction("DeliveryTestLog", sqf_DeliveryTestLog, "", "string text", "test log");
        ui_test::UIServices::Files()["ui/delivery.xml"] = kDeliveryUI;
        ui_test::UIServices::Files()["ui/delivery.nut"] = kDeliveryScript;
        services_.StartScreenManager(kTemplates);
        ScreenManager& sm = manager();
        for (bool& flag : sm.active_interface) flag = false;
        sm.active_control_interface = 0;
        sm.selector_active = true;
        sm.exclusive_interface = true;
        sm.last_mouse_move[0] = sm.last_mouse_move[1] = 0.0f;
        sm.has_mouse_interface = true;
        sm.has_touch_interface = false;
        sm.edit_mode = false;
        sm.account_hold = false;
        sm.all_screens_preloaded = true;
    }

    void TearDown() override {
        ScreenManager& sm = manager();
        sm.PopAllScreens(false);
        for (int i = sm.overlay_stack.Count() - 1; i >= 0; i--) sm.PopScreen(sm.overlay_stack[i], false);
        sm.screen_stack.Clear();
        sm.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        screens_.clear();
        for (bool& flag : sm.active_interface) flag = false;
        sm.active_control_interface = 0;
        sm.selector_active = true;
        sm.exclusive_interface = true;
        sm.has_mouse_interface = true;
        sm.has_touch_interface = false;
        sm.edit_mode = false;
        sm.account_hold = false;
        sm.all_screens_preloaded = false;
        services_.Stop();
        g_developer_mode = false;
        KeysDown().clear();
    }

    static ScreenManager& manager() { return ScreenManager::Instance(); }

    // A preloaded screen owned by the test, pushed on the screen stack (or added as an overlay)
    // and fully faded in.
    DeliveryScreen* Push(const char* screen_name, bool with_ui = true, bool overlay = false) {
        screens_.push_back(std::make_unique<DeliveryScreen>(screen_name, with_ui));
        DeliveryScreen* screen = screens_.back().get();
        EXPECT_TRUE(Screen::Preload(screen));
        if (overlay) {
            manager().AddOverlayScreen(screen);
        } else {
            manager().PushScreen(screen, 0);
        }
        screen->transition_phase = 1.0f;
        return screen;
    }

    // The whole road of one event through the manager's event entry.
    static void Route(const dr_event_t& event) {
        dr_event_t copy = event;
        manager().HandleEvent(&copy);
    }

    // The active-interface flags as a string of nine 0/1 characters, then the selector flag.
    static std::string Flags() {
        std::string text;
        for (bool flag : manager().active_interface) text += flag ? '1' : '0';
        return text + (manager().selector_active ? " S" : " -");
    }

    ui_test::UIServices services_;
    std::vector<std::unique_ptr<DeliveryScreen>> screens_;
};

// ---- The active control interface. ----

TEST_F(ScreenEventDeliveryTest, EachDeviceSwitchesToItsInterface) {
    // Flags by kind: NULL MOUSE TOUCH GAMEPAD KEYBOARD POINTER SELECTOR MOUSE_KEYBOARD
    // MOUSE_KEYBOARD_TOUCH, then S when the selector is active.
    const std::string kMouse = "010001011 -", kTouch = "001001001 -";
    const std::string kGamepad = "000100100 S", kKeyboard = "000010111 S";
    struct Row {
        const char* what;
        int32_t start;  // the interface in use before the event
        bool offers_mouse, offers_touch;
        dr_event_t event;
        std::string expected;
    };
    const Row rows[] = {
        // The last switching move was at (100, 100).
        {"mouse moves 5 px", 3, true, false, PointerEvent(DR_EVENT_POINTER_MOVE, 103, 104), kGamepad},
        {"mouse moves 6 px", 3, true, false, PointerEvent(DR_EVENT_POINTER_MOVE, 106, 100), kMouse},
        {"mouse moves 6 px, no mouse offered", 3, false, false, PointerEvent(DR_EVENT_POINTER_MOVE, 106, 100),
         kGamepad},
        {"mouse button", 4, true, false, PointerEvent(DR_EVENT_POINTER_DOWN, 100, 100, 511), kMouse},
        {"key press", 1, true, false, KeyEvent(DR_EVENT_KEY_DOWN, 65), kKeyboard},
        {"return key", 3, true, false, KeyEvent(DR_EVENT_KEY_DOWN, 13), kKeyboard},
        {"key outside the keyboard codes", 3, true, false, KeyEvent(DR_EVENT_KEY_DOWN, 200), kGamepad},
        {"key release", 1, true, false, KeyEvent(DR_EVENT_KEY_UP, 65), kMouse},
        {"gamepad 1 button after the mouse", 1, true, false, KeyEvent(DR_EVENT_KEY_DOWN, 800 + 64 + 5), kGamepad},
        {"gamepad button after the keyboard", 4, true, false, KeyEvent(DR_EVENT_KEY_DOWN, 1055), kGamepad},
        {"touch", 3, false, true, PointerEvent(DR_EVENT_POINTER_DOWN, 100, 100), kTouch},
        {"press with mouse and touch offered", 4, true, true, PointerEvent(DR_EVENT_POINTER_DOWN, 100, 100),
         kTouch},
    };
    Push("Menu");
    for (const Row& row : rows) {
        manager().SetActiveControlInterface(row.start);
        manager().last_mouse_move[0] = manager().last_mouse_move[1] = 100.0f;
        manager().has_mouse_interface = row.offers_mouse;
        manager().has_touch_interface = row.offers_touch;
        Route(row.event);
        EXPECT_EQ(Flags(), row.expected) << row.what;
    }
}

TEST_F(ScreenEventDeliveryTest, WithoutTheExclusiveFlagInterfacesAddUp) {
    manager().exclusive_interface = false;
    manager().selector_active = false;
    manager().SetActiveControlInterface(1);
    EXPECT_EQ(Flags(), "010001011 -");
    manager().SetActiveControlInterface(3);
    EXPECT_EQ(Flags(), "010101111 S");
    EXPECT_EQ(manager().active_control_interface, 3);
    // Groups set only their own flag.
    manager().exclusive_interface = true;
    manager().SetActiveControlInterface(6);
    EXPECT_EQ(Flags(), "000000100 -");
}

TEST_F(ScreenEventDeliveryTest, AKindOutsideTheFlagsChangesNothing) {
    manager().SetActiveControlInterface(4);
    for (int kind : {-1, 9, 1000}) {
        manager().SetActiveControlInterface(kind);
        EXPECT_EQ(Flags(), "000010111 S") << kind;
        EXPECT_EQ(manager().active_control_interface, 4) << kind;
    }
}

TEST_F(ScreenEventDeliveryTest, SelectorTurnedOffComesBackWithTheNextGamepadKey) {
    Push("Menu");
    Route(KeyEvent(DR_EVENT_KEY_DOWN, 800));
    manager().SetSelectorActive(false);
    EXPECT_EQ(Flags(), "000100000 -");
    Route(KeyEvent(DR_EVENT_KEY_DOWN, 800));
    EXPECT_EQ(Flags(), "000100100 S");
}

TEST_F(ScreenEventDeliveryTest, PointerMoveOfTheMouseMovesTheManagersMouse) {
    Push("Menu");
    struct Row {
        const char* what;
        int x, y;
        int8_t device;
        float mouse_x, mouse_y;
    };
    // The mouse is followed while a pointer interface is active; the first row switches to it.
    const Row rows[] = {
        {"6 px switches and follows", 6, 0, 0, 6.0f, 0.0f},
        {"small move still follows", 8, 1, 0, 8.0f, 1.0f},
        {"another device does not move it", 50, 50, 1, 8.0f, 1.0f},
    };
    manager().SetActiveControlInterface(3);
    manager().mouse_x = manager().mouse_y = 0.0f;
    for (const Row& row : rows) {
        Route(PointerEvent(DR_EVENT_POINTER_MOVE, row.x, row.y, 0, row.device));
        EXPECT_EQ(manager().mouse_x, row.mouse_x) << row.what;
        EXPECT_EQ(manager().mouse_y, row.mouse_y) << row.what;
    }
    // With the gamepad active a move within 5 px of the last switching move (50, 50) leaves
    // the mouse where it was.
    manager().SetActiveControlInterface(3);
    Route(PointerEvent(DR_EVENT_POINTER_MOVE, 52, 51, 0, 0));
    EXPECT_EQ(manager().mouse_x, 8.0f);
    EXPECT_EQ(Flags(), "000100100 S");
}

TEST_F(ScreenEventDeliveryTest, DeveloperTabWalksTheComponentsOfAnEditorScreen) {
    DeliveryScreen* screen = Push("Editor");
    DeliveryComp* a = screen->AddComp("a");
    DeliveryComp* passive = screen->AddComp("passive");
    DeliveryComp* b = screen->AddComp("b");
    DeliveryComp* c = screen->AddComp("c");
    a->interactive = b->interactive = c->interactive = true;
    passive->interactive = false;
    screen->selector_navigation_off = true;
    ScreenPointer* slot = &manager().pointers[0];
    struct Row {
        const char* what;
        bool developer, shift;
        UIComp* focus_before;
        UIComp* focus_after;
    };
    const Row rows[] = {
        {"no focus gives the first", true, false, nullptr, a},
        {"next skips the passive one", true, false, a, b},
        {"next of the last stays", true, false, c, c},
        {"SHIFT goes back", true, true, b, a},
        {"SHIFT on the first wraps to the last", true, true, a, c},
        {"outside developer mode nothing", false, false, a, a},
    };
    for (const Row& row : rows) {
        g_developer_mode = row.developer;
        KeysDown().clear();
        if (row.shift) KeysDown().insert(16);
        manager().SetHoverComp(slot, row.focus_before);
        manager().SetFocusComp(slot, row.focus_before);
        manager().SetPressedComp(slot, nullptr);
        const dr_event_t tab = KeyEvent(DR_EVENT_KEY_DOWN, 9);
        manager().PreprocessPointerEvent(&tab);
        EXPECT_EQ(slot->focus, row.focus_after) << row.what;
        if (row.focus_after != row.focus_before) {
            EXPECT_EQ(slot->hovered, row.focus_after) << row.what;
            EXPECT_EQ(slot->pressed, row.focus_after) << row.what;
        }
    }

    // A screen with selector navigation, or a code editor holding the focus, keeps TAB.
    g_developer_mode = true;
    KeysDown().clear();
    const dr_event_t tab = KeyEvent(DR_EVENT_KEY_DOWN, 9);
    manager().SetFocusComp(slot, a);
    screen->selector_navigation_off = false;
    manager().PreprocessPointerEvent(&tab);
    EXPECT_EQ(slot->focus, a);
    screen->selector_navigation_off = true;
    a->type = UICOMP_CODEEDITOR;
    manager().PreprocessPointerEvent(&tab);
    EXPECT_EQ(slot->focus, a);
    a->type = UICOMP_UNKNOWN;
    manager().ResetPointers();
}

// ---- Delivery. ----

TEST_F(ScreenEventDeliveryTest, EveryOverlayThenTheTopUnlessTheLastOverlayHandledIt) {
    struct Row {
        bool first_handles, last_handles;
        Lines expected;
        bool result;
    };
    const Row rows[] = {
        {false, false, {"Over1.OnEvent(8)", "Over2.OnEvent(8)", "Top.OnEvent(8)"}, false},
        {true, false, {"Over1.OnEvent(8)", "Over2.OnEvent(8)", "Top.OnEvent(8)"}, false},
        {false, true, {"Over1.OnEvent(8)", "Over2.OnEvent(8)"}, true},
    };
    Push("Below", false);
    DeliveryScreen* top = Push("Top", false);
    DeliveryScreen* first = Push("Over1", false, true);
    DeliveryScreen* last = Push("Over2", false, true);
    for (const Row& row : rows) {
        first->handles = row.first_handles;
        last->handles = row.last_handles;
        top->handles = false;
        Log().clear();
        const dr_event_t event = KeyEvent(DR_EVENT_KEY_DOWN, 200);
        EXPECT_EQ(manager().DeliverEventToScreens(&event), row.result);
        EXPECT_EQ(Log(), row.expected);
    }
}

TEST_F(ScreenEventDeliveryTest, ScreensBelowTheTopGetOnlyShareResults) {
    Push("Bottom", false);
    Push("Middle", false);
    Push("Top", false);
    const dr_event_t key = KeyEvent(DR_EVENT_KEY_DOWN, 200);
    manager().DeliverEventToScreens(&key);
    EXPECT_EQ(Log(), (Lines{"Top.OnEvent(8)"}));
    Log().clear();
    dr_event_t share = {};
    share.type = DR_EVENT_SHARE_RESULT;
    manager().DeliverEventToScreens(&share);
    EXPECT_EQ(Log(), (Lines{"Top.OnEvent(36)", "Bottom.OnEvent(36)", "Middle.OnEvent(36)"}));
}

TEST_F(ScreenEventDeliveryTest, NothingIsDeliveredBeforeAllScreensArePreloaded) {
    Push("Top", false);
    manager().all_screens_preloaded = false;
    const dr_event_t key = KeyEvent(DR_EVENT_KEY_DOWN, 200);
    EXPECT_FALSE(manager().DeliverEventToScreens(&key));
    EXPECT_TRUE(Log().empty());
}

TEST_F(ScreenEventDeliveryTest, ActiveVisibleComponentsGetTheEventBeforeTheScreen) {
    DeliveryScreen* screen = Push("Menu");
    DeliveryComp* a = screen->AddComp("a");
    DeliveryComp* hidden = screen->AddComp("hidden");
    DeliveryComp* inactive = screen->AddComp("inactive");
    DeliveryComp* b = screen->AddComp("b");
    hidden->SetVisible(false);
    inactive->active = false;
    struct Row {
        bool a_handles, b_handles, screen_handles;
        bool result;
    };
    const Row rows[] = {
        {false, false, false, false},
        {true, false, false, true},
        {false, true, false, true},
        {false, false, true, true},
    };
    for (const Row& row : rows) {
        a->handles = row.a_handles;
        b->handles = row.b_handles;
        hidden->handles = inactive->handles = true;
        screen->handles = row.screen_handles;
        Log().clear();
        const dr_event_t event = KeyEvent(DR_EVENT_KEY_UP, 200);
        EXPECT_EQ(manager().DeliverEventToScreen(&event, screen), row.result);
        // The key-up hook runs after the screen; the first component box is a rectangle.
        EXPECT_EQ(Log(), (Lines{"a.HandleEvent(9)", "b.HandleEvent(9)", "Menu.OnEvent(9)", "hook.OnKeyUp 200"}));
    }
}

TEST_F(ScreenEventDeliveryTest, InactiveLeavingAndHeldScreensGetNothing) {
    DeliveryScreen* screen = Push("Menu");
    struct Row {
        const char* what;
        bool active, leaving, account_hold;
        int32_t type;
        bool delivered;
    };
    const Row rows[] = {
        {"active", true, false, false, DR_EVENT_KEY_DOWN, true},
        {"inactive", false, false, false, DR_EVENT_KEY_DOWN, false},
        {"leaving", true, true, false, DR_EVENT_KEY_DOWN, false},
        {"held key", true, false, true, DR_EVENT_KEY_DOWN, false},
        {"held pointer move", true, false, true, DR_EVENT_POINTER_MOVE, false},
        {"held character", true, false, true, DR_EVENT_CHARACTER, false},
        {"focus change during the hold", true, false, true, DR_EVENT_FOCUS, true},
    };
    for (const Row& row : rows) {
        screen->active = row.active;
        screen->leaving = row.leaving;
        manager().account_hold = row.account_hold;
        Log().clear();
        dr_event_t event = {};
        event.type = row.type;
        manager().DeliverEventToScreen(&event, screen);
        EXPECT_EQ(!Log().empty(), row.delivered) << row.what;
    }
    screen->active = true;
    screen->leaving = false;
}

// ---- The back action. ----

TEST_F(ScreenEventDeliveryTest, BackSourcesOfKeyCodes) {
    const int32_t codes[][2] = {{0, 0},   {513, 1}, {27, 2},   {827, 3}, {891, 4},
                                {955, 5}, {1019, 6}, {510, 0}, {828, 0}, {1083, 0}};
    for (const auto& row : codes) EXPECT_EQ(ScreenManager::GetBackActionSource(row[0]), row[1]) << row[0];
}

TEST_F(ScreenEventDeliveryTest, BackActionWaitsForTheFadeInAndForBlockingComponents) {
    struct Row {
        const char* what;
        dr_event_t event;
        float phase;
        int blocker;  // 0 none, 1 active and visible, 2 hidden, 3 inactive
        int disabled_source;
        bool edit_mode;
        Lines expected;
    };
    const Lines kBack = {"Menu.OnBackAction", "hook.OnBackAction"};
    const Row rows[] = {
        {"ESCAPE, fully shown", KeyEvent(DR_EVENT_KEY_DOWN, 27), 1.0f, 0, 0, false, kBack},
        {"ESCAPE, fading in", KeyEvent(DR_EVENT_KEY_DOWN, 27), 0.99f, 0, 0, false, {}},
        {"ESCAPE, blocked", KeyEvent(DR_EVENT_KEY_DOWN, 27), 1.0f, 1, 0, false, {}},
        {"ESCAPE, hidden blocker", KeyEvent(DR_EVENT_KEY_DOWN, 27), 1.0f, 2, 0, false, kBack},
        {"ESCAPE, inactive blocker", KeyEvent(DR_EVENT_KEY_DOWN, 27), 1.0f, 3, 0, false, kBack},
        {"ESCAPE, source disabled", KeyEvent(DR_EVENT_KEY_DOWN, 27), 1.0f, 0, 2, false, {}},
        {"ESCAPE, edit mode", KeyEvent(DR_EVENT_KEY_DOWN, 27), 1.0f, 0, 0, true, {"Menu.OnBackAction"}},
        {"key up of ESCAPE", KeyEvent(DR_EVENT_KEY_UP, 27), 1.0f, 0, 0, false, {}},
        {"gamepad 2 B", KeyEvent(DR_EVENT_KEY_DOWN, 955), 1.0f, 0, 0, false, kBack},
        {"gamepad 2 B, its source disabled", KeyEvent(DR_EVENT_KEY_DOWN, 955), 1.0f, 0, 5, false, {}},
        {"gamepad 2 B, another source disabled", KeyEvent(DR_EVENT_KEY_DOWN, 955), 1.0f, 0, 6, false, kBack},
        {"mouse button 3", PointerEvent(DR_EVENT_POINTER_DOWN, 1, 1, 513), 1.0f, 0, 0, false, kBack},
        {"mouse button 3 released", PointerEvent(DR_EVENT_POINTER_UP, 1, 1, 513), 1.0f, 0, 0, false, {}},
        {"mouse button 0", PointerEvent(DR_EVENT_POINTER_DOWN, 1, 1, 510), 1.0f, 0, 0, false, {}},
    };
    DeliveryScreen* screen = Push("Menu");
    DeliveryComp* blocker = screen->AddComp("list");
    blocker->blocks_back = true;
    for (const Row& row : rows) {
        screen->transition_phase = row.phase;
        blocker->active = row.blocker != 3;
        blocker->SetVisible(row.blocker != 2);
        if (row.blocker == 0) blocker->active = false;
        for (bool& on : screen->back_sources) on = true;
        screen->back_sources[row.disabled_source] = row.disabled_source == 0;
        manager().edit_mode = row.edit_mode;
        Log().clear();
        manager().DeliverEventToScreen(&row.event, screen);
        Lines back;
        for (const std::string& line : Log()) {
            if (line.find("BackAction") != std::string::npos) back.push_back(line);
        }
        EXPECT_EQ(back, row.expected) << row.what;
    }
    manager().edit_mode = false;
}

// A back action that takes the screen away is heard; one the screen does not act on is not.
TEST_F(ScreenEventDeliveryTest, ABackActionThatLeavesTheScreenIsHeard) {
    dr_audio_api_t* audio = services_.engine->Patch(&dr_api_t::audio);
    audio->DR_Audio_GetSound = FakeGetSound;
    audio->DR_Audio_PlaySound = FakePlaySound;
    const struct {
        const char* what;
        bool leaves;
        Lines heard;
    } cases[] = {
        {"the screen stays", false, {}},
        {"the screen leaves", true, {"sfx/ui/ui-back"}},
    };
    for (const auto& c : cases) {
        DeliveryScreen* screen = Push(c.leaves ? "Leaving" : "Staying");
        screen->leaves_on_back = c.leaves;
        PlayedSounds().clear();
        const dr_event_t escape = KeyEvent(DR_EVENT_KEY_DOWN, 27);
        manager().DeliverEventToScreen(&escape, screen);
        EXPECT_EQ(c.heard, PlayedSounds()) << c.what;
        manager().PopAllScreens(false);
    }
}

TEST_F(ScreenEventDeliveryTest, BackKeysOfComponentsFollowTheirPlayer) {
    DeliveryScreen* screen = Push("Menu");
    DeliveryComp* list = screen->AddComp("list");
    struct Row {
        const char* what;
        int32_t control_mask;
        uint32_t accepted_players;
        int32_t key;
        bool back;
    };
    const Row rows[] = {
        {"ESCAPE for anyone", UI_PLAYER_NONE, 0, 27, true},
        {"gamepad 2 B, player 3", UI_PLAYER_3, 0xF, 955, true},
        {"gamepad 2 B, any player", UI_PLAYER_ANY, 0xF, 955, true},
        {"gamepad 2 B, player 1", UI_PLAYER_1, 0xF, 955, false},
        {"gamepad 2 B, screen refuses player 2", UI_PLAYER_3, 0xB, 955, false},
        {"gamepad 0 B, player 1", UI_PLAYER_1, 0x1, 827, true},
        {"gamepad 3 B, player 4", UI_PLAYER_4, 0x8, 1019, true},
        {"mouse button 3", UI_PLAYER_ANY, 0xF, 513, false},
        {"gamepad 2 A", UI_PLAYER_3, 0xF, 955 - 1, false},
    };
    for (const Row& row : rows) {
        list->control_mask = row.control_mask;
        screen->accepted_players = row.accepted_players;
        EXPECT_EQ(manager().IsBackKeyForComponent(list, row.key), row.back) << row.what;
    }
    EXPECT_TRUE(manager().IsBackKeyForComponent(nullptr, 27));
    EXPECT_FALSE(manager().IsBackKeyForComponent(nullptr, 955));
}

// ---- The UI script's key and mouse hooks. ----

TEST_F(ScreenEventDeliveryTest, KeyAndMouseHooksOfTheUIScriptRun) {
    struct Row {
        const char* what;
        dr_event_t event;
        bool edit_mode;
        bool control_down;
        Lines expected;
    };
    const Row rows[] = {
        {"key down", KeyEvent(DR_EVENT_KEY_DOWN, 65), false, false, {"Menu.OnEvent(8)", "hook.OnKeyDown 65"}},
        {"key up", KeyEvent(DR_EVENT_KEY_UP, 65), false, false, {"Menu.OnEvent(9)", "hook.OnKeyUp 65"}},
        {"button down",
         PointerEvent(DR_EVENT_POINTER_DOWN, 10, 20, 511, 0),
         false,
         false,
         {"Menu.OnEvent(6)", "hook.OnKeyDown 511", "hook.OnMouseDown 10 20 511 0"}},
        {"button up",
         PointerEvent(DR_EVENT_POINTER_UP, 30, 40, 510, 2),
         false,
         false,
         {"Menu.OnEvent(5)", "hook.OnKeyUp 510", "hook.OnMouseUp 30 40 510 2"}},
        {"button 3 down runs the back action before the hooks",
         PointerEvent(DR_EVENT_POINTER_DOWN, 1, 2, 513, 0),
         false,
         false,
         {"Menu.OnEvent(6)", "Menu.OnBackAction", "hook.OnBackAction", "hook.OnKeyDown 513",
          "hook.OnMouseDown 1 2 513 0"}},
        {"ESCAPE runs the key hook before the back action",
         KeyEvent(DR_EVENT_KEY_DOWN, 27),
         false,
         false,
         {"Menu.OnEvent(8)", "hook.OnKeyDown 27", "Menu.OnBackAction", "hook.OnBackAction"}},
        {"CONTROL+E is the edit-mode toggle", KeyEvent(DR_EVENT_KEY_DOWN, 69), false, true, {"Menu.OnEvent(8)"}},
        {"E alone", KeyEvent(DR_EVENT_KEY_DOWN, 69), false, false, {"Menu.OnEvent(8)", "hook.OnKeyDown 69"}},
        {"key down in edit mode", KeyEvent(DR_EVENT_KEY_DOWN, 65), true, false, {"Menu.OnEvent(8)"}},
        {"key up in edit mode", KeyEvent(DR_EVENT_KEY_UP, 65), true, false, {"Menu.OnEvent(9)"}},
        {"pointer move", PointerEvent(DR_EVENT_POINTER_MOVE, 5, 5), false, false, {"Menu.OnEvent(2)"}},
    };
    DeliveryScreen* screen = Push("Menu");
    for (const Row& row : rows) {
        manager().edit_mode = row.edit_mode;
        KeysDown().clear();
        if (row.control_down) KeysDown().insert(17);
        Log().clear();
        manager().DeliverEventToScreen(&row.event, screen);
        EXPECT_EQ(Log(), row.expected) << row.what;
    }
    manager().edit_mode = false;
}

TEST_F(ScreenEventDeliveryTest, AScreenWithoutUISetGetsOnlyTheRawEvent) {
    DeliveryScreen* screen = Push("Plain", false);
    const dr_event_t escape = KeyEvent(DR_EVENT_KEY_DOWN, 27);
    manager().DeliverEventToScreen(&escape, screen);
    EXPECT_EQ(Log(), (Lines{"Plain.OnEvent(8)"}));
}

}  // namespace screen_event_delivery_test
