// Tests of the controller bindings: editing, the stored "KEYS_<button>_<type>_<slot>" and
// "GAMEPAD_DEADZONE" settings and reading them back.
#include "engine/audio_input_services/input/controller_buttons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "tests/support/test_engine.h"

namespace {

// The profile settings as the profile manager keeps them.
std::map<std::string, std::string> settings;

const char* GetSetting(const char* key) {
    auto found = settings.find(key);
    return found == settings.end() ? nullptr : found->second.c_str();
}
void SetSetting(const char* key, const char* text) { settings[key] = text; }
void RemoveSetting(const char* key) { settings.erase(key); }

class KeyBindingsTest : public testing::Test {
protected:
    void SetUp() override {
        settings.clear();
        Prepare(&buttons_);
    }

    // A registry with the game's first buttons, its store on the settings above.
    static void Prepare(ControllerButtons* buttons) {
        controller_buttons_hooks_t hooks{};
        hooks.GetSetting = GetSetting;
        hooks.SetSetting = SetSetting;
        hooks.RemoveSetting = RemoveSetting;
        buttons->SetHooks(hooks);
        buttons->Initialize(4);
        buttons->RegisterButton("MOVE", 804, -1);
        buttons->RegisterButton("UP", 87, -1);
        buttons->RegisterButton("DASH", 32, 826);
        buttons->RegisterButton("ATTACK_1", 510, 828);
        buttons->AddConfigurableEntry(ControllerButtons::WASDMOUSE, 1, "Move Up");
        buttons->AddConfigurableButton(2, "Dash");
        buttons->AddConfigurableButton(3, "Primary Attack");
    }

    static std::vector<int> Keys(const ControllerButtons& buttons, int button, int type, int slot) {
        const Array<int32_t>* keys = buttons.GetBinding(button, type, slot);
        return keys ? std::vector<int>(keys->begin(), keys->end()) : std::vector<int>{};
    }

    test_support::TestEngine engine_;
    ControllerButtons buttons_;
};

TEST_F(KeyBindingsTest, GamepadBindingsFollowEachPad) {
    buttons_.SetBinding(ControllerButtons::GAMEPAD, 2, 891);
    for (int slot = 0; slot < 4; slot++) {
        EXPECT_EQ(Keys(buttons_, 2, ControllerButtons::GAMEPAD, slot), std::vector<int>{827 + 64 * slot}) << slot;
    }
    buttons_.SetSlotBinding(ControllerButtons::GAMEPAD, 2, 3, 826);
    EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::GAMEPAD, 2, 3), 1018);
    buttons_.SetBinding(ControllerButtons::WASDMOUSE, 2, 69);
    EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::WASDMOUSE, 2, 0), 69);
    EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::WASDMOUSE, 2, 1), -1);  // no such slot
    EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::TOUCH, 2, 0), -1);

    // Swapping keys: only configurable pairs change.
    buttons_.ReplaceKey(ControllerButtons::GAMEPAD, 828, 827, true);
    EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::GAMEPAD, 3, 2), 955);
    buttons_.ReplaceKey(ControllerButtons::WASDMOUSE, 804, 65, true);
    EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::WASDMOUSE, 0, 0), 804);  // MOVE is not configurable
}

// A button without a default gamepad code has none on any pad.
TEST_F(KeyBindingsTest, NoDefaultGamepadCodeBindsNothingOnAnyPad) {
    for (int slot = 0; slot < 4; slot++) {
        EXPECT_EQ(buttons_.GetBindingKey(ControllerButtons::GAMEPAD, 1, slot), -1) << slot;
        EXPECT_FALSE(buttons_.IsKeyBoundToButton(63, 0, ControllerButtons::GAMEPAD, 1)) << slot;
    }
}

TEST_F(KeyBindingsTest, ChangedBindingsAreStoredUnderTheirNames) {
    buttons_.SetBinding(ControllerButtons::GAMEPAD, 2, 891);
    buttons_.SetBinding(ControllerButtons::WASDMOUSE, 3, 511);
    buttons_.SetGamepadDeadZone(0.25f);
    settings["KEYS_DASH_WASDMOUSE_0"] = "stale";
    buttons_.SaveBindings();

    const std::map<std::string, std::string> expected = {
        {"GAMEPAD_DEADZONE", "0.25"},
        {"KEYS_DASH_GAMEPAD_0", "827"},
        {"KEYS_DASH_GAMEPAD_1", "891"},
        {"KEYS_DASH_GAMEPAD_2", "955"},
        {"KEYS_DASH_GAMEPAD_3", "1019"},
        {"KEYS_ATTACK_1_WASDMOUSE_0", "511"},
        {"KEYS_ATTACK_1_GAMEPAD_1", "892"},
        {"KEYS_ATTACK_1_GAMEPAD_2", "956"},
        {"KEYS_ATTACK_1_GAMEPAD_3", "1020"},
    };
    EXPECT_EQ(settings, expected);
}

TEST_F(KeyBindingsTest, DefaultsStoreOnlyTheOtherPads) {
    buttons_.SaveBindings();
    const std::map<std::string, std::string> expected = {
        {"GAMEPAD_DEADZONE", "0.33"},
        {"KEYS_DASH_GAMEPAD_1", "890"},
        {"KEYS_DASH_GAMEPAD_2", "954"},
        {"KEYS_DASH_GAMEPAD_3", "1018"},
        {"KEYS_ATTACK_1_GAMEPAD_1", "892"},
        {"KEYS_ATTACK_1_GAMEPAD_2", "956"},
        {"KEYS_ATTACK_1_GAMEPAD_3", "1020"},
    };
    EXPECT_EQ(settings, expected);
}

// What one registry saves, another reads back after registering the same buttons.
TEST_F(KeyBindingsTest, SavedBindingsReadBack) {
    buttons_.SetBinding(ControllerButtons::GAMEPAD, 2, 891);
    buttons_.SetBinding(ControllerButtons::WASDMOUSE, 1, 38);
    buttons_.SetBinding(ControllerButtons::WASDMOUSE, 3, 511);
    buttons_.SetGamepadDeadZone(0.5f);
    buttons_.SaveBindings();

    ControllerButtons other;
    Prepare(&other);
    other.LoadBindings();
    EXPECT_FLOAT_EQ(other.GetGamepadDeadZone(), 0.5f);
    for (int button : {1, 2, 3}) {
        for (int type : {ControllerButtons::WASDMOUSE, ControllerButtons::GAMEPAD}) {
            if (!buttons_.IsButtonConfigurable(type, button)) continue;
            for (int slot = 0; slot < ControllerButtons::GetSlotCount(type); slot++) {
                EXPECT_EQ(Keys(other, button, type, slot), Keys(buttons_, button, type, slot))
                    << button << " " << type << " " << slot;
            }
        }
    }
    // Read through sticks and pointers: no binding after a load.
    EXPECT_TRUE(Keys(other, 0, ControllerButtons::WASDMOUSE, 0).empty());
    EXPECT_TRUE(Keys(other, 1, ControllerButtons::GAMEPAD, 0).empty());
}

TEST_F(KeyBindingsTest, StoredListsAreReadPieceByPiece) {
    struct Row {
        const char* stored;  // null: no setting
        std::vector<int> keys;
    };
    const Row rows[] = {
        {"32,,69", {32, 69}},
        {"0", {32}},  // nothing usable: the default
        {"", {32}},
        {nullptr, {32}},
        {"13,abc,1234567890123456789012345678901234567890123456789012345678901234", {13}},
        {"-5,7", {-5, 7}},
    };
    for (const Row& row : rows) {
        settings.clear();
        if (row.stored) settings["KEYS_DASH_WASDMOUSE_0"] = row.stored;
        settings["KEYS_DASH_WASDMOUSE_2"] = "65";  // a slot the type does not have is ignored
        buttons_.SetBinding(ControllerButtons::WASDMOUSE, 2, 99);
        buttons_.LoadBindings();
        EXPECT_EQ(Keys(buttons_, 2, ControllerButtons::WASDMOUSE, 0), row.keys) << (row.stored ? row.stored : "null");
    }
}

// Pads 1 to 3 change only when stored; pad 0 is rebuilt on every load.
TEST_F(KeyBindingsTest, OtherPadsKeepTheirBindingWithoutASetting) {
    buttons_.SetBinding(ControllerButtons::GAMEPAD, 2, 829);
    settings["KEYS_DASH_GAMEPAD_2"] = "955";
    buttons_.LoadBindings();
    EXPECT_EQ(Keys(buttons_, 2, ControllerButtons::GAMEPAD, 0), std::vector<int>{826});
    EXPECT_EQ(Keys(buttons_, 2, ControllerButtons::GAMEPAD, 1), std::vector<int>{893});
    EXPECT_EQ(Keys(buttons_, 2, ControllerButtons::GAMEPAD, 2), std::vector<int>{955});
    EXPECT_FLOAT_EQ(buttons_.GetGamepadDeadZone(), 0.33f);
}

TEST_F(KeyBindingsTest, ConfigurableEntries) {
    EXPECT_TRUE(buttons_.IsButtonConfigurable(ControllerButtons::WASDMOUSE, 1));
    EXPECT_FALSE(buttons_.IsButtonConfigurable(ControllerButtons::GAMEPAD, 1));
    EXPECT_FALSE(buttons_.IsButtonConfigurable(ControllerButtons::TOUCH, 2));
    EXPECT_STREQ(buttons_.GetButtonLabel(ControllerButtons::GAMEPAD, 2), "Dash");
    EXPECT_EQ(buttons_.GetButtonLabel(ControllerButtons::GAMEPAD, 0), nullptr);
}

// The localisation's list of new strings; a label counts as new once.
std::vector<std::string> new_strings;
int NewStringsCount() { return static_cast<int>(new_strings.size()); }
void BlankLine() { new_strings.push_back(""); }
void Comment(const char* comment) { new_strings.push_back(std::string("// ") + comment); }
void Localize(const char* text) {
    if (std::find(new_strings.begin(), new_strings.end(), text) == new_strings.end()) new_strings.push_back(text);
}
void RemoveTrailing(int count) { new_strings.resize(new_strings.size() - static_cast<size_t>(count)); }

TEST_F(KeyBindingsTest, ButtonLabelsGoToTheLocalisationOnce) {
    controller_buttons_hooks_t hooks{};
    hooks.GetNewStringsEntryCount = NewStringsCount;
    hooks.AppendNewStringsBlankLine = BlankLine;
    hooks.AppendNewStringsComment = Comment;
    hooks.Localize = Localize;
    hooks.RemoveTrailingNewStringsEntries = RemoveTrailing;
    buttons_.SetHooks(hooks);
    new_strings = {"Other"};
    buttons_.CollectButtonLabels();
    EXPECT_EQ(new_strings, (std::vector<std::string>{"Other", "", "// Controller buttons", "Move Up", "Dash",
                                                     "Primary Attack", ""}));
    // Nothing new the second time: the empty section is taken out again.
    buttons_.CollectButtonLabels();
    EXPECT_EQ(new_strings.size(), 7u);
}

// Without the profile manager's hooks the settings live in the current profile's
// "!SETTINGS" array, one node per setting with its "value".
TEST_F(KeyBindingsTest, WithoutSettingHooksTheCurrentProfileKeepsTheBindings) {
    DMDatabase database;
    Profile profile(&database);
    Profile* const saved_current = Profile::GetCurrent();
    Profile::SetCurrent(&profile);

    ControllerButtons first;
    first.Initialize(1);
    first.RegisterButton("DASH", 32, 826);
    first.AddConfigurableButton(0, "Dash");
    first.SetBinding(ControllerButtons::WASDMOUSE, 0, 69);
    first.SetGamepadDeadZone(0.2f);
    first.SaveBindings();
    EXPECT_STREQ(database.GetNodeValue("!SETTINGS", "KEYS_DASH_WASDMOUSE_0", "value"), "69");
    EXPECT_STREQ(database.GetNodeValue("!SETTINGS", "GAMEPAD_DEADZONE", "value"), "0.2");
    EXPECT_TRUE(profile.modified);

    ControllerButtons second;
    second.Initialize(1);
    second.RegisterButton("DASH", 32, 826);
    second.AddConfigurableButton(0, "Dash");
    second.LoadBindings();
    EXPECT_EQ(second.GetBindingKey(ControllerButtons::WASDMOUSE, 0, 0), 69);
    EXPECT_FLOAT_EQ(second.GetGamepadDeadZone(), 0.2f);

    // Back to the default key: the stored value goes away.
    first.SetBinding(ControllerButtons::WASDMOUSE, 0, 32);
    first.SaveBindings();
    EXPECT_EQ(database.GetNodeValue("!SETTINGS", "KEYS_DASH_WASDMOUSE_0", "value"), nullptr);

    Profile::SetCurrent(saved_current);
}

}  // namespace
