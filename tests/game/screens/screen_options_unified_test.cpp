// The options screen in process: components bound to the engine's key values by name (slider
// ranges in their three forms, drop-down lines from text, check boxes), the values written as
// global settings on leaving and accepted back by the start-up's reading, the start-up check of
// bound keys, the tab pages with their keys, and resetting only what is shown.
#include "game/screens/screen_options_unified.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/ui/screen_pointer.h"
#include "framework/script/script_api_ui.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_slider.h"
#include "game/screens/options_tab.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/profile_services.h"

namespace game_screens_test {
namespace {

// Puts a key value store back as it was: values added since are deleted, changed ones get their
// old content back (the objects themselves stay, so handles into the store stay good).
class KeyValuesKept {
public:
    explicit KeyValuesKept(KeyValueStore* store) : store_(store), copy_(store->Clone()) {}
    ~KeyValuesKept() {
        for (int i = store_->GetCount() - 1; i >= 0; i--) {
            if (!copy_->FindKeyValueLike(store_->GetKeyValueAt(i))) store_->RemoveKeyValueAt(i);
        }
        for (int i = 0; i < copy_->GetCount(); i++) {
            const KeyValue* old_value = copy_->GetKeyValueAt(i);
            KeyValue* now = store_->FindKeyValueLike(old_value);
            if (now && now->GetType() == old_value->GetType()) now->CopyValue(old_value);
            if (!now) store_->AddKeyValue(old_value->Clone());
        }
        delete copy_;
    }
    KeyValuesKept(const KeyValuesKept&) = delete;
    KeyValuesKept& operator=(const KeyValuesKept&) = delete;

private:
    KeyValueStore* store_;
    KeyValueStore* copy_;
};

bool g_shift_held = false;
int KeyState(int key) { return key == 16 && g_shift_held ? 1 : 0; }

// A tab that records what the screen asks of it.
class RecordingTab : public OptionsTab {
public:
    RecordingTab(const char* tab_name, ScreenOptionsUnified* owner, std::vector<std::string>* calls, bool selectable = true)
        : OptionsTab(tab_name, owner), calls_(calls), selectable_(selectable) {}
    ~RecordingTab() override { Note("released"); }
    bool OnEvent(const dr_event_t* event) override {
        Note("event");
        (void)event;
        return false;
    }
    void LoadValues() override { Note("load"); }
    void ResetDefaults() override { Note("reset"); }
    bool IsSelectable() override { return selectable_; }

private:
    void Note(const char* what) { calls_->push_back(name.c_str() + std::string(":") + what); }
    std::vector<std::string>* calls_;
    bool selectable_;
};

std::string Node(const std::string& name, const std::string& type, const std::string& extra = "") {
    return "<node name=\"" + name + "\" type=\"" + type + "\" " + extra + " />\n";
}

std::string UIFile(const std::string& nodes) {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"COMPONENTS\">\n" + nodes +
           "</array>\n</root>\n";
}

// Two pages, A with a check box, a slider and a drop-down list, B with a check box, and the two
// options sharing the key "shared".
const std::string kTwoPages = UIFile(
    Node("SetTab_A", "BUTTON") + Node("SetTab_B", "BUTTON") + Node("Selector", "RECTANGLE") +
    Node("tf_main", "TOUCHFIELD") + Node("Tab_A", "MARKER", "parent=\"tf_main\"") +
    Node("KeyValue_BOOLEAN_flag_a", "CHECKBOX", "parent=\"Tab_A\"") +
    Node("KeyValue_FLOAT_scale", "SLIDER", "parent=\"Tab_A\" user_string=\"0.5..1.5\"") +
    Node("KeyValue_STRING_choice", "DROPDOWNLIST", "parent=\"Tab_A\" user_string=\"a,Alpha;b,Beta;\"") +
    Node("KeyValue_FLOAT_shared", "SLIDER", "parent=\"Tab_A\"") + Node("ResetDefaults_A", "BUTTON", "parent=\"Tab_A\"") +
    Node("Tab_B", "MARKER", "parent=\"tf_main\"") + Node("KeyValue_BOOLEAN_flag_b", "CHECKBOX", "parent=\"Tab_B\"") +
    Node("KeyValue_BOOLEAN_shared", "CHECKBOX", "parent=\"Tab_B\"") +
    Node("KeyValue_BOOLEAN_not_an_option", "BUTTON", "parent=\"Tab_B\"") + Node("fader", "BUTTON"));

class OptionsUnifiedTest : public GameScreenTest {
protected:
    void SetUp() override {
        g_shift_held = false;
        StartScreens({"OptionsUnified"});
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, KeyState);
        // Applying the settings sets these from the (here empty) engine settings; the graphics
        // page sets the UI scale too.
        saved_particle_detail_ = ParticleEffectManager::GetDetailLevel();
        saved_ui_scale_ = ScreenManager::Instance().ui_scale_modifier;
        saved_mute_ = AudioManager::Get().mute_when_not_in_focus;
        // The audio page stores its volume sliders into the audio manager.
        saved_volumes_[0] = AudioManager::Get().sound_volume;
        saved_volumes_[1] = AudioManager::Get().music_volume;
    }
    void TearDown() override {
        ScreenManager::Instance().PopAllScreens(false);
        ProfileManager::Instance().saver.WaitForThread();
        GameScreenTest::TearDown();
        ParticleEffectManager::SetDetailLevel(saved_particle_detail_);
        ScreenManager::Instance().ui_scale_modifier = saved_ui_scale_;
        AudioManager::Get().mute_when_not_in_focus = saved_mute_;
        AudioManager::Get().sound_volume = saved_volumes_[0];
        AudioManager::Get().music_volume = saved_volumes_[1];
        g_shift_held = false;
    }

    // The screen with its UI from the text instead of the project's file.
    void LoadWith(const std::string& ui_text) {
        ui_test::UIServices::Files()["ui/OptionsUnified.xml"] = ui_text;
        ASSERT_TRUE(Screen::Preload(&screen_));
    }
    void Open() {
        if (!screen_.preloaded) {
            ASSERT_TRUE(Screen::Preload(&screen_));
        }
        ScreenManager::Instance().PushScreen(&screen_, 0);
        Frames(1);
    }
    void Close() {
        ScreenManager::Instance().PopScreen(&screen_, false);
        Frames(1);
    }
    std::vector<std::string> TabNames() const {
        std::vector<std::string> names;
        for (int i = 0; i < screen_.tabs.Count(); i++) names.push_back(screen_.tabs[i]->name.c_str());
        return names;
    }
    std::string CurrentTab() const { return screen_.current_tab ? screen_.current_tab->name.c_str() : ""; }
    std::vector<std::string> SavedKeys() const {
        std::vector<std::string> keys;
        for (int i = 0; i < screen_.saved_keys.Count(); i++) keys.push_back(screen_.saved_keys[i].c_str());
        return keys;
    }
    template <typename T>
    T* Typed(const char* name) {
        return dynamic_cast<T*>(Comp(&screen_, name));
    }
    static KeyValueStore& Settings() { return CobaltfernFramework::Instance().settings; }
    static KeyValueStore& Defaults() { return CobaltfernFramework::Instance().default_settings; }
    bool KeyDown(int code) {
        dr_event_t event{};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = code;
        return screen_.OnEvent(&event);
    }

    std::vector<std::string> calls_;  // what the recording tabs heard, in order
    KeyValuesKept settings_kept_{&CobaltfernFramework::Instance().settings};
    KeyValuesKept defaults_kept_{&CobaltfernFramework::Instance().default_settings};
    ScreenOptionsUnified screen_;
    int32_t saved_particle_detail_ = 0;
    float saved_ui_scale_ = 0.0f;
    bool saved_mute_ = true;
    float saved_volumes_[2] = {};
};

TEST_F(OptionsUnifiedTest, SliderRangesInEachSeparatorForm) {
    struct Case {
        const char* user_string;
        float min, max;
        bool popup;
    } cases[] = {
        {"0.5..1.5", 0.5f, 1.5f, false}, {"0;10", 0.0f, 10.0f, false}, {"2,4", 2.0f, 4.0f, false},
        {"-1..1", -1.0f, 1.0f, false},   {"1..2..3", 1.0f, 2.0f, false}, {"..3", 0.0f, 3.0f, false},
        {"0.25..", 0.25f, 1.0f, false},  {"", 0.0f, 1.0f, false},        {"abc", 0.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user_string);
        test_support::ClearMessages();
        UICompSlider slider;
        slider.name = "KeyValue_FLOAT_x";
        slider.user_string = c.user_string;
        float min = -7.0f, max = -7.0f;
        ScreenPersistentOptionsTemplate::GetSliderRange(&slider, &min, &max);
        EXPECT_FLOAT_EQ(c.min, min);
        EXPECT_FLOAT_EQ(c.max, max);
        EXPECT_EQ(c.popup, Recorded(test_support::MessageKind::kPopup,
                                    std::string("Bad slider range format in slider 'KeyValue_FLOAT_x' user string '") +
                                        c.user_string + "'. Expected range like 0.5..1.5"));
    }
}

TEST_F(OptionsUnifiedTest, SlidersClampWhenShownAndStoreTheirRangeUnclamped) {
    LoadWith(kTwoPages);
    struct Case {
        const char* user_string;
        float key_value;
        float shown;        // the slider after loading
        float moved_to;     // then the slider is set to this
        float stored;       // and the key value after storing
    } cases[] = {
        {"0.5..1.5", 2.0f, 1.0f, 1.0f, 1.5f},   // above the range: shown at the end
        {"0.5..1.5", 0.0f, 0.0f, 0.5f, 1.0f},   // below it: shown at the start
        {"0;10", 2.5f, 0.25f, 0.25f, 2.5f},
        {"abc", 0.75f, 0.75f, 0.2f, 0.2f},      // a bad range is 0..1
        {"3..3", 5.0f, 0.0f, 1.0f, 3.0f},       // an empty range shows the start
    };
    UICompSlider* slider = Typed<UICompSlider>("KeyValue_FLOAT_scale");
    ASSERT_NE(nullptr, slider);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user_string) + " " + std::to_string(c.key_value));
        slider->user_string = c.user_string;
        Settings().SetKeyValueFloat("scale", c.key_value);
        screen_.LoadValues();
        EXPECT_FLOAT_EQ(c.shown, slider->value);
        slider->SetValue(c.moved_to);
        screen_.StoreValues();
        EXPECT_FLOAT_EQ(c.stored, Settings().GetKeyValueFloat("scale", -1.0f));
    }
    // A slider that runs past 1 stores past its range's end: storing does not clamp.
    slider->user_string = "0.5..1.5";
    slider->max_value = 2.0f;
    slider->SetValue(2.0f);
    screen_.StoreValues();
    EXPECT_FLOAT_EQ(2.5f, Settings().GetKeyValueFloat("scale", -1.0f));
}

TEST_F(OptionsUnifiedTest, DropDownLinesComeFromTheUserString) {
    struct Case {
        const char* user_string;
        std::vector<std::pair<std::string, std::string>> lines;
    } cases[] = {
        {"a,Alpha;b,Beta;", {{"a", "Alpha"}, {"b", "Beta"}}},
        {"a,Alpha;b,Beta", {{"a", "Alpha"}, {"b", "Beta"}}},
        {"noline;c,Cee,ignored;;", {{"c", "Cee"}}},
        {"", {{"kept", "Kept"}}},  // an empty user string leaves the lines alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user_string);
        UICompDropDownList list;
        list.AddLine("kept", "Kept");
        list.user_string = c.user_string;
        ScreenPersistentOptionsTemplate::FillDropDownFromUserString(&list);
        std::vector<std::pair<std::string, std::string>> lines;
        for (int i = 0; i < list.GetLineCount(); i++) {
            lines.emplace_back(list.GetLine(i)->id.c_str(), list.GetLine(i)->text.c_str());
        }
        EXPECT_EQ(c.lines, lines);
    }
}

TEST_F(OptionsUnifiedTest, ValuesLoadIntoComponentsAndClicksStoreThemBack) {
    LoadWith(kTwoPages);
    Settings().SetKeyValueString("choice", "b");
    Settings().SetKeyValueBoolean("flag_a", true);
    Settings().SetKeyValueFloat("flag_b", 3.0f);  // another type: the check box shows false
    Open();
    UICompDropDownList* choice = Typed<UICompDropDownList>("KeyValue_STRING_choice");
    UICompCheckbox* flag_a = Typed<UICompCheckbox>("KeyValue_BOOLEAN_flag_a");
    UICompCheckbox* flag_b = Typed<UICompCheckbox>("KeyValue_BOOLEAN_flag_b");
    ASSERT_TRUE(choice && flag_a && flag_b);
    EXPECT_EQ(1, choice->GetSelectedIndex());
    EXPECT_EQ(1, flag_a->state);
    EXPECT_EQ(0, flag_b->state);

    // Any click stores every bound value at once; a missing key is created.
    choice->SetSelectedIndex(0);
    flag_a->state = 0;
    EXPECT_TRUE(Click(&screen_, "panel"));
    EXPECT_STREQ("a", Settings().GetKeyValueString("choice", ""));
    EXPECT_FALSE(Settings().GetKeyValueBoolean("flag_a", true));
    EXPECT_NE(nullptr, Settings().FindKeyValueFloat("shared"));
    EXPECT_FLOAT_EQ(3.0f, Settings().GetKeyValueFloat("flag_b", 0.0f));  // another type is left alone

    // A value no line has selects the first line.
    Settings().SetKeyValueString("choice", "zzz");
    screen_.LoadValues();
    EXPECT_EQ(0, choice->GetSelectedIndex());
}

TEST_F(OptionsUnifiedTest, EachBoundKeyIsSavedOnceAndOnlyByTheRightKindOfComponent) {
    LoadWith(kTwoPages);
    EXPECT_EQ((std::vector<std::string>{"flag_a", "scale", "choice", "shared", "flag_b"}), SavedKeys());
}

TEST_F(OptionsUnifiedTest, LeavingWritesTheSettingsThatTheStartUpAcceptsBack) {
    UseProfileIndex();
    test_support::ProfileSettingsOver profile_settings(&index_);
    // Real user options the project's file binds, at values other than their defaults.
    Settings().SetKeyValueFloat("interaction_text_scale", 1.0f);
    Settings().SetKeyValueString("clock_format", "24H");
    Settings().SetKeyValueBoolean("blood", true);
    Open();
    UICompSlider* text_scale = Typed<UICompSlider>("KeyValue_FLOAT_interaction_text_scale");
    UIComp* clock = Comp(&screen_, "KeyValue_STRING_clock_format");
    ASSERT_TRUE(text_scale && clock);
    text_scale->SetValue(1.0f);
    static_cast<UICompDropDownList*>(clock)->SelectLineById("12H");
    Close();

    struct Case {
        const char* setting;
        const char* text;
    } cases[] = {
        {"KeyValue_FLOAT_interaction_text_scale", "2"},
        {"KeyValue_STRING_clock_format", "12H"},
        {"KeyValue_BOOLEAN_blood", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const char* stored = ProfileManager::Instance().GetSetting(c.setting);
        ASSERT_NE(nullptr, stored);
        EXPECT_STREQ(c.text, stored);
    }
    // The start-up's reading of the profile brings the framework's options back.
    Settings().SetKeyValueFloat("interaction_text_scale", 1.0f);
    Settings().SetKeyValueString("clock_format", "24H");
    CobaltfernFramework::Instance().LoadSettingOverrides();
    EXPECT_FLOAT_EQ(2.0f, Settings().GetKeyValueFloat("interaction_text_scale", 0.0f));
    EXPECT_STREQ("12H", Settings().GetKeyValueString("clock_format", ""));
}

TEST_F(OptionsUnifiedTest, ValidatePreloadsTheScreenAndReportsEveryUnregisteredKey) {
    ui_test::UIServices::Files()["ui/OptionsUnified.xml"] = kTwoPages;
    // The graphics tab always saves the two detail keys, which the framework registers.
    for (const char* key : {"flag_a", "choice", "flag_b", "particle_effect_detail", "dynamic_shadow_detail_level"}) {
        Settings().SetKeyValueBoolean(key, false);
    }
    ASSERT_FALSE(screen_.preloaded);
    test_support::ClearMessages();
    screen_.OnScreenMessage("Validate", "");
    EXPECT_TRUE(screen_.preloaded);
    std::vector<std::string> reported;
    for (const std::string& text : test_support::Texts(test_support::MessageKind::kPopup)) {
        if (text.rfind("KeyValue '", 0) == 0) reported.push_back(text);
    }
    const std::string rest =
        "' is marked as saved in screen 'OptionsUnified' but it isn't found in engine key value store. "
        "Use CobaltfernDelegate::SetDefaultKeyValues() to set this value.";
    EXPECT_EQ((std::vector<std::string>{"KeyValue 'scale" + rest, "KeyValue 'shared" + rest}), reported);
}

TEST_F(OptionsUnifiedTest, TheProjectFileHasTheFourTabsInOrderAndTheyWrapBothWays) {
    ASSERT_TRUE(Screen::Preload(&screen_));
    EXPECT_EQ((std::vector<std::string>{"Gameplay", "Controls", "Graphics", "Audio"}), TabNames());
    Open();
    EXPECT_EQ("Gameplay", CurrentTab());
    struct Case {
        const char* from;
        int code;
        bool shift;
        const char* to;
    } cases[] = {
        {"Gameplay", 9, false, "Controls"},
        {"Audio", 9, false, "Gameplay"},            // TAB wraps to the first
        {"Gameplay", 9, true, "Audio"},             // shift+TAB wraps to the last
        {"Graphics", 802, false, "Audio"},          // gamepad 0 right trigger
        {"Audio", 825 + 64 * 3, false, "Gameplay"}, // gamepad 3 right shoulder
        {"Controls", 801 + 64, false, "Gameplay"},  // gamepad 1 left trigger
        {"Gameplay", 824 + 128, false, "Audio"},    // gamepad 2 left shoulder
        {"Controls", 65, false, "Controls"},        // any other key switches nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.code));
        screen_.SetTab(c.from);
        g_shift_held = c.shift;
        EXPECT_TRUE(KeyDown(c.code));
        EXPECT_EQ(c.to, CurrentTab());
        // The chosen tab's button is the disabled one, its page the only one shown, and the
        // highlight sits under its button.
        for (const char* tab : {"Gameplay", "Controls", "Graphics", "Audio"}) {
            const bool chosen = CurrentTab() == tab;
            UIComp* button = Comp(&screen_, (std::string("SetTab_") + tab).c_str());
            UIComp* page = Comp(&screen_, (std::string("Tab_") + tab).c_str());
            ASSERT_TRUE(button && page);
            EXPECT_EQ(!chosen, button->active) << tab;
            EXPECT_EQ(chosen, page->IsVisible()) << tab;
            if (chosen) {
                EXPECT_EQ(button, Comp(&screen_, "Selector")->parent);
            }
        }
    }
}

// The background and the panel that catch missed clicks are no place for the selector: it
// neither wakes on them (where the mouse last rested) nor steps onto them.
TEST_F(OptionsUnifiedTest, TheSelectorPassesOverTheClickCatchers) {
    Open();
    Frames(10);
    ScreenPointer selector;
    selector.selector = selector.active = true;
    selector.source = 3;
    selector.player = 4;
    UIComp* wake = screen_.GetDefaultFocusComp(&selector);
    ASSERT_NE(wake, nullptr);
    for (const char* catcher : {"fader", "panel"}) {
        SCOPED_TRACE(catcher);
        UIComp* comp = Comp(&screen_, catcher);
        ASSERT_NE(comp, nullptr);
        EXPECT_NE(wake, comp);
        EXPECT_FALSE(screen_.CanNavigateTo(&selector, wake, comp, 40));
        screen_.last_selected_comp = comp;
        Frames(1);
        EXPECT_EQ(screen_.last_selected_comp, nullptr);
    }
    EXPECT_TRUE(screen_.CanNavigateTo(&selector, wake, Comp(&screen_, "Close"), 40));
}

// Every slider of the project file keeps its whole knob on its track at both ends, and a press
// on a track sets the slider's setting.
TEST_F(OptionsUnifiedTest, EverySlidersKnobStaysOnItsTrackAtBothEnds) {
    Open();
    int sliders = 0;
    for (int i = 0; i < screen_.ui_set->GetComponentCount(); i++) {
        UICompSlider* slider = dynamic_cast<UICompSlider*>(screen_.ui_set->GetComponent(i));
        if (!slider) continue;
        sliders++;
        ASSERT_TRUE(slider->bm_marker && slider->bm_marker->name) << slider->name.c_str();
        // The knob is as wide as its image in the project (a PNG's width is bytes 16 to 19).
        const std::string png = ProjectResource(slider->bm_marker->name);
        ASSERT_GE(png.size(), 24u) << slider->bm_marker->name;
        const auto byte = [&png](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(png[at])); };
        const uint32_t knob_width = byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19);
        const float half_knob = static_cast<float>(knob_width) * 0.5f;
        ASSERT_GT(half_knob, 0.0f);
        for (float value : {0.0f, 1.0f}) {
            slider->SetValue(slider->min_value + value * (slider->max_value - slider->min_value));
            float mx, my;
            slider->GetMarkerPosition(&mx, &my);
            EXPECT_GE(mx - half_knob, 0.0f) << slider->name.c_str() << " at " << value;
            EXPECT_LE(mx + half_knob, slider->width_before_scaling) << slider->name.c_str() << " at " << value;
        }
    }
    EXPECT_GE(sliders, 5);

    // A press on the track three quarters along moves the knob there and stores the setting.
    Frames(10);
    screen_.OnDraw();
    UICompSlider* zoom = Typed<UICompSlider>("KeyValue_FLOAT_cam_zoom");
    ASSERT_NE(zoom, nullptr);
    zoom->SetValue(zoom->min_value);
    float low = 0.0f, high = 1.0f;
    ScreenPersistentOptionsTemplate::GetSliderRange(zoom, &low, &high);
    float left, top;
    zoom->GetTopLeft(&left, &top);
    const float unit = zoom->width / zoom->width_before_scaling;
    const float track = zoom->width_before_scaling - zoom->padding_start - zoom->padding_end;
    ScreenPointer& pointer = ScreenManager::Instance().pointers[0];
    pointer.position[0] = pointer.press_position[0] = left + (zoom->padding_start + 0.75f * track) * unit;
    pointer.position[1] = pointer.press_position[1] = top + zoom->height * 0.5f;
    pointer.button_down = true;
    zoom->OnPointerDown(&pointer);
    zoom->OnPointerUp(&pointer);
    pointer = ScreenPointer();
    EXPECT_NEAR(zoom->value, zoom->min_value + 0.75f * (zoom->max_value - zoom->min_value), 1e-3f);
    EXPECT_NEAR(Settings().GetKeyValueFloat("cam_zoom", -1.0f), low + 0.75f * (high - low), 1e-3f * (high - low));
}

TEST_F(OptionsUnifiedTest, TabKeysPassOverTabsThatCannotBeSelectedAndOtherKeysReachTheTab) {
    LoadWith(kTwoPages);
    Open();
    screen_.DeleteTabs();
    for (const char* name : {"A", "B", "C"}) screen_.tabs.Add(new RecordingTab(name, &screen_, &calls_, name[0] != 'B'));
    screen_.SetTab("A");
    EXPECT_TRUE(KeyDown(9));
    EXPECT_EQ("C", CurrentTab());
    EXPECT_TRUE(screen_.HandleTabKeys(9));
    EXPECT_EQ("A", CurrentTab());
    // Only the current tab hears the keys that switch nothing.
    EXPECT_FALSE(screen_.HandleTabKeys(65));
    EXPECT_TRUE(KeyDown(65));
    EXPECT_EQ(std::vector<std::string>{"A:event"}, calls_);
    // Without a current tab the keys are still taken and nothing changes.
    screen_.SetTab("missing");
    EXPECT_EQ("", CurrentTab());
    EXPECT_TRUE(screen_.HandleTabKeys(9));
    EXPECT_EQ("", CurrentTab());
    calls_.clear();
    screen_.DeleteTabs();
}

TEST_F(OptionsUnifiedTest, ATabWithoutItsButtonIsReleasedAndItsPageStaysHidden) {
    const std::string file = ProjectResource("ui/OptionsUnified.xml");
    const std::string without = std::regex_replace(file, std::regex("<node\\s+name=\"SetTab_Graphics\"[^>]*/>"), "");
    ASSERT_NE(file, without);
    LoadWith(without);
    delete screen_.tabs[2];
    screen_.tabs[2] = new RecordingTab("Graphics", &screen_, &calls_);
    Open();
    EXPECT_EQ((std::vector<std::string>{"Gameplay", "Controls", "Audio"}), TabNames());
    EXPECT_EQ(std::vector<std::string>{"Graphics:released"}, calls_);
    for (const char* tab : {"Gameplay", "Controls", "Audio"}) {
        screen_.SetTab(tab);
        EXPECT_FALSE(Comp(&screen_, "Tab_Graphics")->IsVisible()) << tab;
    }
}

TEST_F(OptionsUnifiedTest, ResetDefaultsOnlyForTheShownComponents) {
    LoadWith(kTwoPages);
    for (KeyValueStore* store : {&Settings(), &Defaults()}) {
        const bool is_default = store == &Defaults();
        store->SetKeyValueBoolean("flag_a", is_default);
        store->SetKeyValueBoolean("flag_b", is_default);
        store->SetKeyValueString("choice", is_default ? "a" : "b");
    }
    Settings().SetKeyValueFloat("scale", 1.25f);
    Defaults().SetKeyValueBoolean("scale", true);  // a default of another kind is not copied
    Open();
    delete screen_.tabs[0];
    screen_.tabs[0] = new RecordingTab("A", &screen_, &calls_);
    screen_.SetTab("A");
    calls_.clear();
    EXPECT_TRUE(Click(&screen_, "ResetDefaults_A"));
    EXPECT_TRUE(Settings().GetKeyValueBoolean("flag_a", false));
    EXPECT_STREQ("a", Settings().GetKeyValueString("choice", ""));
    EXPECT_FLOAT_EQ(1.25f, Settings().GetKeyValueFloat("scale", 0.0f));
    EXPECT_FALSE(Settings().GetKeyValueBoolean("flag_b", true));  // page B is hidden
    // The components show the defaults, and the current tab loaded before resetting its own.
    EXPECT_EQ(1, Typed<UICompCheckbox>("KeyValue_BOOLEAN_flag_a")->state);
    EXPECT_EQ(0, Typed<UICompDropDownList>("KeyValue_STRING_choice")->GetSelectedIndex());
    ASSERT_GE(calls_.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{"A:load", "A:reset"}), std::vector<std::string>(calls_.begin(), calls_.begin() + 2));
}

TEST_F(OptionsUnifiedTest, TheBackgroundAndBackCloseTheScreenAndTabButtonsOnlySwitch) {
    struct Case {
        const char* action;
        bool closes;
    } cases[] = {{"fader", true}, {"back", true}, {"SetTab_B", false}, {"KeyValue_BOOLEAN_flag_a", false}};
    LoadWith(kTwoPages);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Open();
        if (std::string(c.action) == "back") {
            screen_.OnBackAction();
        } else {
            EXPECT_TRUE(Click(&screen_, c.action));
        }
        EXPECT_EQ(c.closes, screen_.leaving);
        if (std::string(c.action) == "SetTab_B") {
            EXPECT_EQ("B", CurrentTab());
        }
        Close();
        Frames(20);
    }
}

// A plain screen showing one of the project's menus, for its buttons' own scripts.
class MenuFromFile : public Screen {
public:
    explicit MenuFromFile(const char* screen_name) { SetName(screen_name); }
    bool OnLoad() override { return LoadUI("ui"); }
};

TEST_F(OptionsUnifiedTest, TheTitleMenuAndThePauseMenuOpenTheOptions) {
    ASSERT_TRUE(Screen::Preload(&screen_));
    RegisterUIScriptAPI();
    for (const char* menu_name : {"MainMenu", "PauseMenu"}) {
        SCOPED_TRACE(menu_name);
        const std::string file = std::string("ui/") + menu_name + ".xml";
        ui_test::UIServices::Files()[file] = ProjectResource(file.c_str());
        MenuFromFile menu(menu_name);
        ASSERT_TRUE(Screen::Preload(&menu));
        ScreenManager& screens = ScreenManager::Instance();
        screens.PushScreen(&menu, 0);
        Frames(30);  // a menu takes clicks once it is fully shown
        UIComp* options = Comp(&menu, "options");
        ASSERT_NE(nullptr, options);
        screens.ClickComp(options, menu.ui_set);
        Frames(2);
        EXPECT_EQ((std::vector<std::string>{menu_name, "OptionsUnified"}), StackNames());
        screens.PopAllScreens(false);
        Frames(2);
        Screen::UnloadAllScreens();
        ASSERT_TRUE(Screen::Preload(&screen_));
    }
}

// The game allows its own options on every settings build: a key's rule is replaced, never
// piled up, and the last range given is the one that holds.
TEST(OptionsAllowListTest, AllowingAnOptionAgainReplacesItsRule) {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    const int before = framework.extra_profile_overrides.Count();
    framework.AllowProfileOverride("options_test_scale", KEY_VALUE_TYPE_FLOAT, 0.0, 1.0, nullptr);
    framework.AllowProfileOverride("options_test_scale", KEY_VALUE_TYPE_FLOAT, 0.0, 5.0, nullptr);
    EXPECT_EQ(before + 1, framework.extra_profile_overrides.Count());
    EXPECT_TRUE(framework.IsProfileOverrideAllowed("options_test_scale", KEY_VALUE_TYPE_FLOAT, "3"));
    EXPECT_FALSE(framework.IsProfileOverrideAllowed("options_test_scale", KEY_VALUE_TYPE_FLOAT, "6"));
    EXPECT_FALSE(framework.IsProfileOverrideAllowed("options_test_scale", KEY_VALUE_TYPE_BOOLEAN, "true"));
    for (int i = framework.extra_profile_overrides.Count() - 1; i >= before; i--) {
        framework.extra_profile_overrides.RemoveAt(i);
    }
}

}  // namespace
}  // namespace game_screens_test
