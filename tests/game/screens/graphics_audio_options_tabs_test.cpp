// The Graphics and Audio pages of the options screen in process, over the project's UI file and
// the framework's real settings (built with a five-filter chain and the base delegate's
// presets): the two non-linear scale sliders both ways and live, the particle and shadow lists,
// the filter checkboxes, presets and detection, the display texts, the stage refresh on leaving,
// the settings the profile accepts back, and on the engine's channels over a recording sound
// implementation the volumes, the spaced test sound and the test music; then both pages in the
// real program, headless in a child process with the null audio driver.
#include "game/screens/graphics_audio_options_tabs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/core/dr_event.h"
#include "engine/core/features.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value_kinds.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/screen_filters.h"
#include "framework/flow/screen_stage.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/screens/screen_options_unified.h"
#include "tests/engine/audio_input_services/audio/audio_fixture.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/gloomkin_child_run.h"
#include "tests/support/profile_services.h"
#include "tests/support/stage_object_pools.h"

namespace game_screens_test {
namespace {

const char kFilters[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"DEFAULT\"><node filter=\"Bloom\"/>"
    "<node filter=\"FXAA\"/><node filter=\"Noise\"/><node filter=\"Vignette\"/><node filter=\"Blur\"/></array></root>";

// The base delegate's presets under a name.
class PresetDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "OptionsTest"; }
};

CobaltfernFramework& Fw() { return CobaltfernFramework::Instance(); }
KeyValueStore& Settings() { return Fw().settings; }

class GraphicsAudioTabsTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"OptionsUnified"});
        saved_settings_.reset(Settings().Clone());
        saved_defaults_.reset(Fw().default_settings.Clone());
        saved_particle_detail_ = ParticleEffectManager::GetDetailLevel();
        saved_ui_scale_ = ScreenManager::Instance().ui_scale_modifier;
        AudioManager& audio = AudioManager::Get();
        saved_audio_ = {audio.sound_volume, audio.music_volume};
        saved_mute_ = audio.mute_when_not_in_focus;
        if (Fw().GetDelegates().Count() == 0) {
            Fw().AddDelegate(new PresetDelegate());
            own_delegate_ = true;
        }
        ui_test::UIServices::Files()["screen-filters.xml"] = kFilters;
        Fw().CreateSettings();
        program_.parameters.width = 1280;
        program_.parameters.height = 720;
        program_.parameters.windowed = 1;
        saved_program_ = DRI_Program;
        DRI_Program = &program_;
        screen_ = std::make_unique<ScreenOptionsUnified>();
    }
    void TearDown() override {
        ScreenManager::Instance().PopAllScreens(false);
        ProfileManager::Instance().saver.WaitForThread();
        GameScreenTest::TearDown();
        screen_.reset();
        DRI_Program = saved_program_;
        Fw().DestroySettings();
        if (own_delegate_) Fw().DeleteDelegates();
        Settings().MergeFrom(saved_settings_.get());
        Fw().default_settings.MergeFrom(saved_defaults_.get());
        for (const char* name : {"cobaltfern.xml", "screen-filters.xml"}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        }
        ui_test::UIServices::Files().erase("screen-filters.xml");
        ParticleEffectManager::SetDetailLevel(saved_particle_detail_);
        ScreenManager::Instance().ui_scale_modifier = saved_ui_scale_;
        AudioManager& audio = AudioManager::Get();
        audio.sound_volume = saved_audio_.first;
        audio.music_volume = saved_audio_.second;
        audio.mute_when_not_in_focus = saved_mute_;
    }

    void Open() {
        ScreenManager::Instance().PushScreen(screen_.get(), 0);
        Frames(10, 0.1f);
    }
    void Close() {
        ScreenManager::Instance().PopScreen(screen_.get(), false);
        Frames(1);
    }
    GraphicsOptionsTab* Graphics() const {
        return dynamic_cast<GraphicsOptionsTab*>(screen_->FindTab(GraphicsOptionsTab::kTabName));
    }
    AudioOptionsTab* Audio() const {
        return dynamic_cast<AudioOptionsTab*>(screen_->FindTab(AudioOptionsTab::kTabName));
    }
    template <typename T>
    T* Typed(const char* name) {
        return dynamic_cast<T*>(Comp(screen_.get(), name));
    }
    static ScreenManager& Screens() { return ScreenManager::Instance(); }
    float Slider(const char* name) { return Screens().GetSliderValue(Comp(screen_.get(), name)); }
    void SetSlider(const char* name, float value) { Screens().SetSliderValue(Comp(screen_.get(), name), value); }
    bool Checked(const char* name) { return Screens().GetCheckboxValue(Comp(screen_.get(), name), false); }
    void Check(const char* name, bool on) { Screens().SetCheckboxValue(Comp(screen_.get(), name), on); }
    std::string SelectedId(const char* list_name) {
        UICompDropDownList* list = Typed<UICompDropDownList>(list_name);
        const UICompDropDownList::Line* line = list ? list->GetSelectedLine() : nullptr;
        return line && line->id.text ? line->id.text : "(none)";
    }
    std::string ResolutionText() {
        return ScreenManager::Instance().GetCompText(Comp(screen_.get(), "Resolution"), "(none)").c_str();
    }
    static bool FilterOn(const char* name) { return Fw().GetScreenFilter(name)->enabled; }

    std::unique_ptr<ScreenOptionsUnified> screen_;
    dr_program_t program_{};
    dr_program_t* saved_program_ = nullptr;
    std::unique_ptr<KeyValueStore> saved_settings_, saved_defaults_;
    int32_t saved_particle_detail_ = 0;
    float saved_ui_scale_ = 0.0f;
    std::pair<float, float> saved_audio_;
    bool saved_mute_ = true;
    bool own_delegate_ = false;
};

TEST_F(GraphicsAudioTabsTest, TheOptionsScreenMakesBothPagesWithTheirNames) {
    ASSERT_TRUE(Screen::Preload(screen_.get()));
    ASSERT_NE(nullptr, Graphics());
    ASSERT_NE(nullptr, Audio());
    EXPECT_STREQ("Graphics", Graphics()->name.c_str());
    EXPECT_STREQ("Audio", Audio()->name.c_str());
}

TEST_F(GraphicsAudioTabsTest, ScaleSlidersShowTheirKeyValuesNonLinearlyAndClamped) {
    struct Case {
        const char* key;
        float value;
        float shown;
    } cases[] = {
        {"render_scale", 0.6f, 0.5f},        {"render_scale", 0.2f, 0.0f}, {"render_scale", 1.0f, 1.0f},
        {"render_scale", 0.1f, 0.0f},        {"render_scale", 1.8f, 1.0f}, {"ui_scale_modifier", -1.0f, 0.0f},
        {"ui_scale_modifier", 0.0f, 0.5f},   {"ui_scale_modifier", 0.5f, 0.75f},
        {"ui_scale_modifier", 3.0f, 1.0f},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        Settings().SetKeyValueFloat(c.key, c.value);
        screen_->LoadValues();
        EXPECT_NEAR(c.shown, Slider((std::string("KeyValue_FLOAT_") + c.key).c_str()), 1e-5f);
    }
}

TEST_F(GraphicsAudioTabsTest, ScaleSlidersStoreTheInverseMappingUnclamped) {
    struct Case {
        const char* key;
        float slider;
        float stored;
    } cases[] = {
        {"render_scale", 0.0f, 0.2f},        {"render_scale", 1.0f, 1.0f},        {"render_scale", 0.5f, 0.6f},
        {"ui_scale_modifier", 0.0f, -1.0f},  {"ui_scale_modifier", 0.75f, 0.5f},  {"ui_scale_modifier", 0.5f, 0.0f},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.slider));
        SetSlider((std::string("KeyValue_FLOAT_") + c.key).c_str(), c.slider);
        screen_->StoreValues();
        EXPECT_NEAR(c.stored, Settings().GetKeyValueFloat(c.key, -9.0f), 1e-5f);
    }
    // Another key is left to the screen's range mapping; a missing value or slider of a scale
    // key is handled and changes nothing.
    UICompSlider* slider = Typed<UICompSlider>("KeyValue_FLOAT_render_scale");
    ASSERT_NE(nullptr, slider);
    KeyValueFloat other("overlay_map_alpha");
    EXPECT_FALSE(Graphics()->SetSliderFromKeyValue(&other, slider));
    EXPECT_FALSE(Graphics()->SetKeyValueFromSlider(slider, &other));
    slider->SetValue(0.3f);
    EXPECT_TRUE(Graphics()->SetSliderFromKeyValue(nullptr, slider));
    EXPECT_FLOAT_EQ(0.3f, slider->value);
    EXPECT_TRUE(Graphics()->SetKeyValueFromSlider(nullptr, Settings().FindKeyValueFloat("render_scale")));
    EXPECT_TRUE(Graphics()->SetSliderFromKeyValue(Settings().FindKeyValueFloat("ui_scale_modifier"), nullptr));
}

TEST_F(GraphicsAudioTabsTest, DraggingTheMenuSizeRescalesTheMenusAtOnce) {
    Settings().SetKeyValueFloat("ui_scale_modifier", -1.0f);
    Open();
    EXPECT_FLOAT_EQ(0.0f, Slider("KeyValue_FLOAT_ui_scale_modifier"));
    EXPECT_FLOAT_EQ(-1.0f, ScreenManager::Instance().ui_scale_modifier);
    const float drags[] = {0.75f, 0.6f, 1.0f, 0.5f};
    for (float drag : drags) {
        SCOPED_TRACE(drag);
        SetSlider("KeyValue_FLOAT_ui_scale_modifier", drag);
        Frames(1);  // no click, no store: only the page's frame
        EXPECT_NEAR((drag - 0.5f) * 2.0f, Settings().GetKeyValueFloat("ui_scale_modifier", -9.0f), 1e-5f);
        EXPECT_NEAR((drag - 0.5f) * 2.0f, ScreenManager::Instance().ui_scale_modifier, 1e-5f);
    }
}

TEST_F(GraphicsAudioTabsTest, TheParticleListShowsTheLevelInEffectAndAppliesTheChosenLine) {
    Open();
    UICompDropDownList* list = Typed<UICompDropDownList>("ParticleDetailLevel");
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(3, list->GetLineCount());
    const char* texts[] = {"Low", "Medium", "High"};
    for (int i = 0; i < 3; i++) EXPECT_STREQ(texts[i], list->GetLine(i)->text.c_str());

    struct Shown {
        int32_t level;
        const char* id;
    } shown[] = {{2, "LOW"}, {1, "MEDIUM"}, {0, "DEFAULT"}, {3, "LOW"} /* kept inside DEFAULT..LOW */};
    for (const Shown& c : shown) {
        SCOPED_TRACE(c.level);
        ParticleEffectManager::SetDetailLevel(c.level);
        screen_->LoadValues();
        EXPECT_EQ(c.id, SelectedId("ParticleDetailLevel"));
    }

    struct Chosen {
        const char* id;
        int32_t level;
        const char* setting;
    } chosen[] = {{"LOW", 2, "LOW"}, {"DEFAULT", 0, "DEFAULT"}, {"MEDIUM", 1, "MEDIUM"}};
    for (const Chosen& c : chosen) {
        SCOPED_TRACE(c.id);
        list->SelectLineById(c.id);
        Click(screen_.get(), "ParticleDetailLevel");  // the click applies the settings too
        EXPECT_EQ(c.level, ParticleEffectManager::GetDetailLevel());
        EXPECT_STREQ(c.setting, Settings().GetKeyValueString("particle_effect_detail", ""));
    }
    // A line of another id gives the lowest level there is, and the setting says so.
    list->AddLine("ULTRA", "Ultra");
    list->SelectLineById("ULTRA");
    Click(screen_.get(), "ParticleDetailLevel");
    EXPECT_EQ(2, ParticleEffectManager::GetDetailLevel());
    EXPECT_STREQ("LOW", Settings().GetKeyValueString("particle_effect_detail", ""));
}

TEST_F(GraphicsAudioTabsTest, TheShadowListSelectsTheStoredLevelAndAppliesTheChosenOne) {
    Open();
    UICompDropDownList* list = Typed<UICompDropDownList>("ShadowDetailLevel");
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(5, list->GetLineCount());
    const char* ids[] = {"V0", "V1", "V2", "V3", "V4"};
    const char* texts[] = {"Off", "Low", "Medium", "High", "Ultra"};
    for (int i = 0; i < 5; i++) {
        EXPECT_STREQ(ids[i], list->GetLine(i)->id.c_str());
        EXPECT_STREQ(texts[i], list->GetLine(i)->text.c_str());
    }
    for (int level = 0; level < 5; level++) {
        Settings().SetKeyValueInteger("dynamic_shadow_detail_level", level);
        screen_->LoadValues();
        EXPECT_EQ(ids[level], SelectedId("ShadowDetailLevel"));
    }
    struct Chosen {
        const char* id;
        int32_t level;
        bool dynamic;
        float map_multiplier;
    } chosen[] = {{"V0", 0, false, 0.125f}, {"V4", 4, true, 2.0f}, {"V2", 2, true, 0.5f}};
    for (const Chosen& c : chosen) {
        SCOPED_TRACE(c.id);
        list->SelectLineById(c.id);
        Click(screen_.get(), "ShadowDetailLevel");
        EXPECT_EQ(c.level, Settings().GetKeyValueInteger("dynamic_shadow_detail_level", -1));
        EXPECT_EQ(c.dynamic, Settings().GetKeyValueBoolean("draw_shadows_dynamic", !c.dynamic));
        EXPECT_FLOAT_EQ(c.map_multiplier, Settings().GetKeyValueFloat("shadow_map_size_multiplier", 0.0f));
    }
}

TEST_F(GraphicsAudioTabsTest, FilterCheckboxesShowAndSwitchTheChainFilters) {
    Open();
    const char* names[] = {"Bloom", "FXAA", "Noise", "Vignette", "Blur"};
    // Shown as the chain has them.
    for (const bool on : {true, false}) {
        for (const char* name : names) Fw().GetScreenFilter(name)->enabled = on;
        screen_->LoadValues();
        for (const char* name : names) EXPECT_EQ(on, Checked((std::string("Filter_") + name).c_str())) << name;
    }
    // A click on one box switches every filter to its box, and the switches follow.
    Check("Filter_Bloom", true);
    Check("Filter_Vignette", true);
    Click(screen_.get(), "Filter_Bloom");
    const bool expected[] = {true, false, false, true, false};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(expected[i], FilterOn(names[i]));
        const std::string setting = std::string("Filter_") + names[i];
        EXPECT_EQ(expected[i], Settings().GetKeyValueBoolean(setting.c_str(), !expected[i]));
    }
}

TEST_F(GraphicsAudioTabsTest, BoundFilterCheckboxesTakeTheirSwitchIntoTheChain) {
    // The page's Bloom box in the bound form, and a box for a filter outside the chain.
    std::string& file = ui_test::UIServices::Files()["ui/OptionsUnified.xml"];
    const size_t at = file.find("name=\"Filter_Bloom\"");
    ASSERT_NE(std::string::npos, at);
    file.replace(at, strlen("name=\"Filter_Bloom\""), "name=\"KeyValue_BOOLEAN_Filter_Bloom\"");
    const size_t fxaa = file.find("name=\"Filter_FXAA\"");
    ASSERT_NE(std::string::npos, fxaa);
    file.replace(fxaa, strlen("name=\"Filter_FXAA\""), "name=\"Filter_Pixelated\"");
    Fw().GetScreenFilter("Bloom")->enabled = false;
    Settings().SetKeyValueBoolean("Filter_Bloom", true);
    Open();
    EXPECT_TRUE(FilterOn("Bloom"));
    EXPECT_TRUE(Checked("KeyValue_BOOLEAN_Filter_Bloom"));
    Check("KeyValue_BOOLEAN_Filter_Bloom", false);
    Check("Filter_Pixelated", true);
    Click(screen_.get(), "Filter_Pixelated");
    EXPECT_FALSE(FilterOn("Bloom"));
    EXPECT_FALSE(Settings().GetKeyValueBoolean("Filter_Bloom", true));
    EXPECT_EQ(nullptr, Fw().GetScreenFilter("Pixelated"));
    EXPECT_FALSE(Settings().GetKeyValueBoolean("Filter_Pixelated", false));
}

TEST_F(GraphicsAudioTabsTest, PresetsAutodetectAndResetRefreshEveryComponent) {
    struct Case {
        const char* button;
        float render_slider;
        const char* particles;
        const char* shadows;
        bool bloom, fxaa, noise, vignette, blur;
    } cases[] = {
        {"Detail_LOW", (0.65f - 0.2f) / 0.8f, "LOW", "V0", false, false, false, true, false},
        {"Detail_HIGH", 1.0f, "DEFAULT", "V3", true, true, true, true, true},
        {"Autodetect", 1.0f, "MEDIUM", "V2", true, false, true, true, false},
        {"Detail_LOW", (0.65f - 0.2f) / 0.8f, "LOW", "V0", false, false, false, true, false},
        {"ResetDefaults_Graphics", 1.0f, "MEDIUM", "V2", true, false, true, true, false},
    };
    Open();
    screen_->SetTab("Graphics");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Click(screen_.get(), c.button);
        EXPECT_NEAR(c.render_slider, Slider("KeyValue_FLOAT_render_scale"), 1e-5f);
        EXPECT_EQ(c.particles, SelectedId("ParticleDetailLevel"));
        EXPECT_EQ(c.shadows, SelectedId("ShadowDetailLevel"));
        const bool filters[] = {c.bloom, c.fxaa, c.noise, c.vignette, c.blur};
        const char* boxes[] = {"Filter_Bloom", "Filter_FXAA", "Filter_Noise", "Filter_Vignette", "Filter_Blur"};
        for (int i = 0; i < 5; i++) EXPECT_EQ(filters[i], Checked(boxes[i])) << boxes[i];
        // What the components show is what is in effect after the click stored them back.
        EXPECT_EQ(c.particles, std::string(Settings().GetKeyValueString("particle_effect_detail", "")));
    }
}

TEST_F(GraphicsAudioTabsTest, TheDisplayTextsFollowTheDisplayAndBrightnessStaysHidden) {
    Open();
    EXPECT_EQ("1280x720", ResolutionText());
    EXPECT_TRUE(Checked("Windowed"));
    EXPECT_FALSE(Comp(screen_.get(), "BrightnessControl")->IsVisible());
    screen_->SetTab("Graphics");
    struct Case {
        int width, height;
        bool windowed;
        const char* text;
    } cases[] = {{1920, 1080, false, "1920x1080"}, {800, 600, true, "800x600"}};
    for (const Case& c : cases) {
        program_.parameters.width = c.width;
        program_.parameters.height = c.height;
        program_.parameters.windowed = c.windowed ? 1 : 0;
        dr_event_t event{};
        event.reinitialize.type = DR_EVENT_REINITIALIZE;
        event.reinitialize.phase = 1;
        EXPECT_TRUE(Graphics()->OnEvent(&event));
        screen_->OnEvent(&event);
        EXPECT_EQ(c.windowed, Checked("Windowed"));
        EXPECT_EQ(c.text, ResolutionText());
    }
    dr_event_t other{};
    other.type = DR_EVENT_KEY_UP;
    EXPECT_FALSE(Graphics()->OnEvent(&other));
}

TEST_F(GraphicsAudioTabsTest, TheSavedGraphicsAndAudioSettingsAreAcceptedBackByTheProfile) {
    UseProfileIndex();
    test_support::ProfileSettingsOver profile_settings(&index_);
    Open();
    SetSlider("KeyValue_FLOAT_render_scale", 0.0f);
    SetSlider("KeyValue_FLOAT_ui_scale_modifier", 1.0f);
    Typed<UICompDropDownList>("ShadowDetailLevel")->SelectLineById("V4");
    Typed<UICompDropDownList>("ParticleDetailLevel")->SelectLineById("LOW");
    Check("Filter_Blur", true);
    Close();
    // Every option of the two pages is written, and the profile's reading accepts it.
    const char* const settings[] = {
        "KeyValue_BOOLEAN_Filter_Bloom", "KeyValue_BOOLEAN_Filter_FXAA", "KeyValue_BOOLEAN_Filter_Noise",
        "KeyValue_BOOLEAN_Filter_Vignette", "KeyValue_BOOLEAN_Filter_Blur", "KeyValue_FLOAT_render_scale",
        "KeyValue_FLOAT_ui_scale_modifier", "KeyValue_FLOAT_render_output_brightness",
        "KeyValue_STRING_particle_effect_detail", "KeyValue_INTEGER_dynamic_shadow_detail_level",
        "KeyValue_BOOLEAN_mute_audio_when_window_not_in_focus",
    };
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        const char* text = ProfileManager::Instance().GetSetting(setting);
        ASSERT_NE(nullptr, text);
        const std::string name = setting;
        const size_t underscore = name.find('_', 9);
        const std::string type = name.substr(9, underscore - 9);
        const std::string key = name.substr(underscore + 1);
        EXPECT_TRUE(Fw().IsProfileOverrideAllowed(key.c_str(), KeyValue::GetTypeFromName(type.c_str()), text)) << text;
    }
    Settings().SetKeyValueFloat("render_scale", 1.0f);
    Settings().SetKeyValueFloat("ui_scale_modifier", 0.0f);
    Settings().SetKeyValueInteger("dynamic_shadow_detail_level", 2);
    Settings().SetKeyValueString("particle_effect_detail", "DEFAULT");
    Settings().SetKeyValueBoolean("Filter_Blur", false);
    Fw().LoadSettingOverrides();
    EXPECT_FLOAT_EQ(0.2f, Settings().GetKeyValueFloat("render_scale", 0.0f));
    EXPECT_FLOAT_EQ(1.0f, Settings().GetKeyValueFloat("ui_scale_modifier", 0.0f));
    EXPECT_EQ(4, Settings().GetKeyValueInteger("dynamic_shadow_detail_level", 0));
    EXPECT_STREQ("LOW", Settings().GetKeyValueString("particle_effect_detail", ""));
    EXPECT_TRUE(FilterOn("Blur"));
}

// ---- Leaving with a stage in play. ----

class GraphicsTabStageTest : public GraphicsAudioTabsTest {
protected:
    void SetUp() override {
        GraphicsAudioTabsTest::SetUp();
        stage_.Initialize(16, 10, false, 2);
        saved_active_ = Stage::GetActive();
        Stage::SetActive(&stage_);
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = info.position[1] = 30.0f;
        actor_ = static_cast<SOActor*>(stage_.CreateStageObject(info));
        ASSERT_NE(nullptr, actor_);
        stage_.FinishStageObjectCreation(actor_, false);
    }
    void TearDown() override {
        GraphicsAudioTabsTest::TearDown();
        Stage::SetActive(saved_active_);
        stage_.Free();
    }
    // The stage's chunks and its actor's renderer are marked to be built again.
    bool AllRebuild() const {
        if (!actor_->renderer_dirty || !actor_->shadow_bake_pending) return false;
        const uint32_t rebuild = CHUNK_DIRTY_CELLS | CHUNK_DIRTY_DECALS | CHUNK_DIRTY_TERRAIN;
        for (int i = 0; i < stage_.GetChunkCount(); i++) {
            if ((stage_.GetChunk(i)->dirty & rebuild) != rebuild) return false;
        }
        return true;
    }
    bool AnyMarked() const {
        if (actor_->renderer_dirty || actor_->shadow_bake_pending) return true;
        for (int i = 0; i < stage_.GetChunkCount(); i++) {
            if (stage_.GetChunk(i)->dirty != 0) return true;
        }
        return false;
    }
    void ClearMarks() {
        actor_->renderer_dirty = actor_->shadow_bake_pending = false;
        for (int i = 0; i < stage_.GetChunkCount(); i++) stage_.GetChunk(i)->ClearDirty(CHUNK_DIRTY_ALL);
    }

    test_support::SharedStageObjects allocator_;  // before the stage, which frees into it
    Stage stage_;
    SOActor* actor_ = nullptr;
    Stage* saved_active_ = nullptr;
};

TEST_F(GraphicsTabStageTest, LeavingRebuildsTheStageOnlyWithTheStageScreenBelow) {
    ASSERT_EQ(1, stage_.GetChunkCount());
    Array<Screen*>& stack = ScreenManager::Instance().screen_stack;
    for (const bool stage_screen : {false, true}) {
        SCOPED_TRACE(stage_screen);
        Open();
        // The program's "Stage" screen stands in the stack as in play (it is never entered here,
        // so the stack lets it go at the next frame).
        if (stage_screen) stack.Add(GetScreenStage());
        ClearMarks();
        Close();
        EXPECT_EQ(stage_screen, AllRebuild());
        EXPECT_EQ(stage_screen, AnyMarked());
        stack.Remove(GetScreenStage());
    }
    // Without an active stage leaving does nothing more.
    Stage::SetActive(nullptr);
    Open();
    stack.Add(GetScreenStage());
    ClearMarks();
    Close();
    EXPECT_FALSE(AnyMarked());
    stack.Remove(GetScreenStage());
}

// ---- Audio. ----

class AudioTabTest : public GraphicsAudioTabsTest {
protected:
    void SetUp() override {
        GraphicsAudioTabsTest::SetUp();
        services_.engine->Set(&dr_api_t::DR_GetTime, audio_test::FakeTime);
        audio_test::Clock() = 1000;
        saved_reference_counting_ = DRI_FeatureFlags.reference_counting;
        DRI_FeatureFlags.reference_counting = true;
        audio_test::PlatformSound() = &sound_;
        DRI_SetSoundPlatform(audio_test::RecordingPlatform());
        // A sound asked for while no implementation was installed (a page selected in another
        // test) stays in the table unloaded: the test starts from an empty table.
        DRI_SOUNDS_ResetSounds();
        DRI_SOUNDS_ResetAudioState();
        ASSERT_TRUE(DRI_SOUNDS_InstallImplementation(false));
        for (const char* file : kFiles) audio_test::AddFile(file, audio_test::Wave(audio_test::WaveShape()));
        sound_.duration_set = 100.0f;
        AudioManager::Get().ResetVolumes();
    }
    void TearDown() override {
        GraphicsAudioTabsTest::TearDown();
        DRI_SOUNDS_ResetSounds();
        DRI_SOUNDS_ReleaseImplementation();
        DRI_SetSoundPlatform(nullptr);
        DRI_SOUNDS_ResetAudioState();
        audio_test::PlatformSound() = nullptr;
        DRI_FeatureFlags.reference_counting = saved_reference_counting_;
        test_support::MemoryFileTable& table = test_support::MemoryFiles();
        std::lock_guard<std::mutex> lock(table.mutex);
        for (const char* file : kFiles) table.files.erase(file);
    }

    // The audio's frames of 100 ms.
    static void Play(int frames) {
        for (int i = 0; i < frames; i++) {
            audio_test::Clock() += 100;
            DRI_SOUNDS_Update();
        }
    }
    size_t Count(const std::string& start) const { return sound_.Starting(start).size(); }
    std::string Calls() const {
        std::string all;
        for (const std::string& call : sound_.calls) all += call + "\n";
        return all;
    }
    static std::string PlayingMusic() {
        const dr_sound_t* playing = dr->audio->DR_Audio_GetPlayingMusic();
        return playing && playing->name ? playing->name : "(none)";
    }

    static constexpr const char* kFiles[] = {"sfx/sound-check.wav", "music/MusicVolumeTest.wav", "music/level.wav"};
    test_support::RecordingSound sound_;
    bool saved_reference_counting_ = false;
};

TEST_F(AudioTabTest, TheSlidersShowAndDriveTheVolumesEveryFrame) {
    UseProfileIndex();
    AudioManager& audio = AudioManager::Get();
    audio.sound_volume = 0.3f;
    audio.music_volume = 0.6f;
    Open();
    EXPECT_FLOAT_EQ(0.3f, Slider("VolSound"));
    EXPECT_FLOAT_EQ(0.6f, Slider("VolMusic"));
    struct Case {
        float sound, music;
    } cases[] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.45f, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        SetSlider("VolSound", c.sound);
        SetSlider("VolMusic", c.music);
        Frames(1);
        EXPECT_FLOAT_EQ(c.sound, audio.sound_volume);
        EXPECT_FLOAT_EQ(c.music, audio.music_volume);
    }
    // The mute flag follows its key value (and its checkbox on the page).
    for (const bool mute : {false, true}) {
        Check("KeyValue_BOOLEAN_mute_audio_when_window_not_in_focus", mute);
        Click(screen_.get(), "KeyValue_BOOLEAN_mute_audio_when_window_not_in_focus");
        EXPECT_EQ(mute, audio.mute_when_not_in_focus);
    }
    // Resetting the page puts both volumes back to three quarters.
    screen_->SetTab("Audio");
    Click(screen_.get(), "ResetDefaults_Audio");
    EXPECT_FLOAT_EQ(0.75f, audio.sound_volume);
    EXPECT_FLOAT_EQ(0.75f, audio.music_volume);
    EXPECT_FLOAT_EQ(0.75f, Slider("VolSound"));
    EXPECT_FLOAT_EQ(0.75f, Slider("VolMusic"));
    // Leaving keeps the volumes as global values.
    SetSlider("VolSound", 0.25f);
    SetSlider("VolMusic", 0.5f);
    Frames(1);
    Close();
    EXPECT_STREQ("0.25", ProfileManager::Instance().GetSetting("SOUND_VOLUME"));
    EXPECT_STREQ("0.50", ProfileManager::Instance().GetSetting("MUSIC_VOLUME"));
}

TEST_F(AudioTabTest, TheTestSoundPlaysAtMostOncePerSpacing) {
    Open();
    screen_->SetTab("Audio");
    SetSlider("VolSound", 0.5f);
    struct Case {
        uint32_t at;
        bool plays;
    } cases[] = {{1000, true}, {1200, false}, {1300, false}, {1301, true}, {1301, false}, {1700, true}, {2001, true}};
    size_t played = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        audio_test::Clock() = c.at;
        EXPECT_TRUE(Audio()->OnClick(Comp(screen_.get(), "VolSound")));
        if (c.plays) played++;
        EXPECT_EQ(played, Count("PlayVoice sfx/sound-check")) << Calls();
    }
    // At the sound volume the slider set before the click.
    EXPECT_EQ("PlayVoice sfx/sound-check 0.5", sound_.Starting("PlayVoice sfx/sound-check").back());
    // Other components are not the page's.
    EXPECT_FALSE(Audio()->OnClick(Comp(screen_.get(), "VolMusic")));
}

TEST_F(AudioTabTest, TestMusicPlaysOnlyInPlaceOfSilenceAndStopsWhenThePageIsLeft) {
    AudioManager::Get().music_volume = 0.4f;
    Open();
    screen_->SetTab("Audio");
    Play(2);
    EXPECT_EQ("music/MusicVolumeTest", PlayingMusic());
    EXPECT_EQ(1u, Count("PlayMusic music/MusicVolumeTest")) << Calls();
    screen_->SetTab("Graphics");
    Play(20);
    EXPECT_EQ("(none)", PlayingMusic()) << Calls();
    // Leaving the options from the Audio page stops it too.
    screen_->SetTab("Audio");
    Play(2);
    EXPECT_EQ("music/MusicVolumeTest", PlayingMusic());
    Close();
    Play(20);
    EXPECT_EQ("(none)", PlayingMusic()) << Calls();

    // The game's music goes on through the page.
    sound_.calls.clear();
    AudioManager::Get().PlayMusicByName("music/level");
    Play(2);
    Open();
    screen_->SetTab("Audio");
    Play(2);
    screen_->SetTab("Controls");
    Play(20);
    EXPECT_EQ("music/level", PlayingMusic());
    EXPECT_EQ(0u, Count("PlayMusic music/MusicVolumeTest")) << Calls();
}

// ---- The real program. ----

// The index's stored text of a global setting, or "(none)".
std::string StoredSetting(const std::string& index, const std::string& name) {
    const size_t at = index.find("\"" + name + "\"");
    if (at == std::string::npos) return "(none)";
    const size_t value = index.find("value", at);
    const size_t open = value == std::string::npos ? value : index.find('"', value);
    const size_t close = open == std::string::npos ? open : index.find('"', open + 1);
    if (close == std::string::npos) return "(none)";
    return index.substr(open + 1, close - open - 1);
}

const char kGraphicsAndAudioScript[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n"
    "<node top_screen=\"MainMenu\" action_click_comp=\"options\" />\n"
    "<node top_screen=\"OptionsUnified\" action_click_comp=\"SetTab_Graphics\" />\n"
    "<node top_screen=\"OptionsUnified\" action_click_comp=\"Detail_LOW\" />\n"
    "<node top_screen=\"OptionsUnified\" action_click_comp=\"SetTab_Audio\" />\n"
    "<node top_screen=\"OptionsUnified\" action_click_comp=\"VolSound\" />\n"
    "<node top_screen=\"OptionsUnified\" action_click_comp=\"fader\" />\n"
    "<node top_screen=\"MainMenu\" action_run_script=\"DR_SignalShutdown();\" />\n"
    "</array>\n</root>\n";

TEST(GraphicsAudioTabsRunTest, ThePagesWorkInTheProgramAndTheirSettingsAreKept) {
    namespace run = gloomkin_child_run;
    namespace fs = std::filesystem;
    ASSERT_FALSE(run::BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    run::RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(run::BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    run::WriteFile(directory.Res() / "ui-automator.xml", kGraphicsAndAudioScript);
    run::WriteFile(directory.Res() / "developer.xml", run::kDeveloperMode);
    const run::ChildRun result = run::RunGloomkin(
        directory,
        {"--features", "UI_AUTOMATOR,PRINT_PLAYED_SOUNDS", "--frames", "100000", "--dt", "0.02", "--steps-per-frame",
         "4", "--timeout", "90", "--size", "640x360"},
        {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(0, result.exit_code) << result.output << result.log;
    EXPECT_EQ("", result.MissingInOrder({"PushScreen: 'OptionsUnified'", "Playing sound 'sfx/sound-check'",
                                         "Saving global values.", "Signalling shutdown"}))
        << result.log;
    std::string index;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(directory.User(), error)) {
        if (entry.path().filename() == "index.xml") index = run::ReadFile(entry.path());
    }
    // The low preset is what the program keeps.
    struct Case {
        const char* setting;
        const char* text;
    } cases[] = {
        {"KeyValue_STRING_particle_effect_detail", "LOW"},
        {"KeyValue_INTEGER_dynamic_shadow_detail_level", "0"},
        {"KeyValue_FLOAT_render_scale", "0.65"},
        {"KeyValue_BOOLEAN_Filter_Bloom", "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, StoredSetting(index, c.setting)) << c.setting << "\n" << index;
    EXPECT_EQ(0, result.Count("is not a user option or is out of range")) << result.log;
    for (const char* problem : {"[ERROR]", "[SYSTEM] [POPUP]"}) {
        EXPECT_EQ(0, result.CountProblems(problem)) << problem << "\n" << result.log;
    }
}

}  // namespace
}  // namespace game_screens_test
