// Engine settings: the defaults and their types, the filter switches, "cobaltfern.xml" and its
// required features, the snapshot before the profile, the profile's user options and the
// refusal of everything else, the shadow levels, the detail presets and the filter chain.
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "framework/render/particle_effect_manager.h"

#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/flow/cobaltfern_framework.h"
#include "engine/audio_input_services/audio/audio_manager.h"
#include "framework/flow/screen_filters.h"
#include "framework/services/cobaltfern_delegate.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"
#include "tests/support/profile_services.h"
#include "tests/support/recorded_messages.h"

namespace engine_settings_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const char* const kTemplates = PROLOG "<root><array id=\"COMPONENTS\"></array></root>";

std::set<std::string> g_features;
bool FeatureExists(const char* token) { return token && g_features.count(token) > 0; }
bool g_developer = false;
bool DeveloperMode() { return g_developer; }

// The base rules under a name; it records the argument the settings were applied with.
class TestDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "Test"; }
    void OnEngineSettingsApplied(int argument) override { applied.push_back(argument); }
    std::vector<int> applied;
};

class EngineSettingsTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start(DeveloperMode);
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, FeatureExists);
        services_.StartScreenManager(kTemplates);
        g_features.clear();
        g_developer = false;
        profile_database_ = std::make_unique<DMDatabase>();
        profile_ = std::make_unique<Profile>(profile_database_.get());
        Profile::SetCurrent(profile_.get());
        settings_ = std::make_unique<test_support::ProfileSettingsOver>(profile_database_.get());
        delegate_ = new TestDelegate();
        fw().AddDelegate(delegate_);
    }

    void TearDown() override {
        fw().DestroySettings();
        fw().DeleteDelegates();
        fw().extra_profile_overrides.Clear();
        settings_.reset();
        Profile::SetCurrent(nullptr);
        for (const char* name : {"cobaltfern.xml", "screen-filters.xml"}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(name);
        }
        services_.Stop();
    }

    static CobaltfernFramework& fw() { return CobaltfernFramework::Instance(); }
    static std::map<std::string, std::string>& Files() { return ui_test::UIServices::Files(); }
    void SetProfileSetting(const char* name, const char* value) {
        profile_->SetValue("!SETTINGS", name, "value", value);
    }
    static bool Bool(const char* key) { return fw().settings.GetKeyValueBoolean(key, false); }
    static float Float(const char* key) { return fw().settings.GetKeyValueFloat(key, -99.0f); }
    static int32_t Int(const char* key) { return fw().settings.GetKeyValueInteger(key, -99); }

    ui_test::UIServices services_;
    std::unique_ptr<DMDatabase> profile_database_;
    std::unique_ptr<Profile> profile_;
    // The overrides are global settings, kept here in the profile's own database.
    std::unique_ptr<test_support::ProfileSettingsOver> settings_;
    TestDelegate* delegate_ = nullptr;
};

TEST_F(EngineSettingsTest, EverySettingStartsWithItsDefaultAndType) {
    // No delegate defaults here: a bare store keeps the built-in values as they are.
    fw().DeleteDelegates();
    fw().CreateSettings();
    struct Row {
        const char* key;
        const char* type;
        const char* text;
    };
    const Row rows[] = {
        {"show_fps", "BOOLEAN", "false"},  // developer mode off
        {"rendering_enabled", "BOOLEAN", "true"},
        {"draw_debug_helpers", "BOOLEAN", "false"},
        {"draw_colliders", "BOOLEAN", "false"},
        {"interaction_icon_scale", "FLOAT", "1"},
        {"screen_shake_multiplier", "FLOAT", "1"},
        {"ui_scale_modifier", "FLOAT", "0"},
        {"particle_effect_detail", "STRING", "DEFAULT"},
        {"dynamic_shadow_detail_level", "INTEGER", "3"},
        {"render_output_brightness", "FLOAT", "0.5"},
        {"num_chunks_to_keep_in_memory_in_editor", "INTEGER", "100"},
        {"num_chunks_to_keep_in_memory_in_game", "INTEGER", "48"},
        {"max_ground_rt_texture_size", "INTEGER", "8192"},
        {"actor_type_cache_size", "INTEGER", "16"},
        {"stage_chunk_terrain_chunk_size", "INTEGER", "10"},
        {"max_dynamic_lights_per_actor", "INTEGER", "8"},
        {"enabled_threads", "BOOLEAN", "false"},
        {"vsync", "BOOLEAN", "true"},
        {"invert_y_axis", "BOOLEAN", "false"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const KeyValue* value = fw().settings.FindKeyValue(row.key);
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->GetTypeName(), row.type);
        EXPECT_STREQ(value->ToString().c_str(), row.text);
        EXPECT_TRUE(value->HasFlag(KEY_VALUE_FLAG_PERSISTENT));
    }
    // Every row of the table is in the store, in table order, with its handle.
    for (int i = 0; i < ENGINE_SETTING_COUNT; i++) {
        SCOPED_TRACE(GetEngineSettingKey(i));
        ASSERT_EQ(fw().settings.GetKeyValueAt(i), fw().GetSettingHandle(static_cast<EngineSetting>(i)));
        EXPECT_STREQ(fw().settings.GetKeyValueAt(i)->GetName(), GetEngineSettingKey(i));
        EXPECT_STREQ(fw().settings.GetKeyValueAt(i)->GetTypeName(), GetEngineSettingTypeName(i));
    }
    EXPECT_EQ(ENGINE_SETTING_COUNT, 79);
}

TEST_F(EngineSettingsTest, DeveloperModeTurnsOnTheDeveloperDefaults) {
    g_developer = true;
    fw().CreateSettings();
    EXPECT_TRUE(fw().GetSettingBoolean(SETTING_show_fps));
    EXPECT_TRUE(fw().GetSettingBoolean(SETTING_draw_debug_helpers));
}

TEST_F(EngineSettingsTest, EveryFilterHasItsSwitchAndItsConstructionDefaults) {
    fw().CreateSettings();
    struct Row {
        const char* name;
        bool enabled;
    };
    const Row rows[] = {{"Pixelated", true},     {"Bloom", false},   {"Blur", false},
                        {"FXAA", false},         {"RadialBlur", false}, {"ChromaticAberration", false},
                        {"ColorGrading", true},  {"Noise", true},    {"Vignette", true},
                        {"PlayerDamage", true}};
    const Array<CobaltfernFilter*>& filters = CobaltfernFilterRegistry::GetAll();
    ASSERT_EQ(filters.Count(), 10);
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(filters[i]->GetName(), rows[i].name);
        EXPECT_EQ(filters[i]->enabled, rows[i].enabled);
        const std::string key = std::string("Filter_") + rows[i].name;
        const KeyValueBoolean* setting = fw().settings.FindKeyValueBoolean(key.c_str());
        ASSERT_NE(setting, nullptr);
        EXPECT_FALSE(setting->value);
    }
    const CobaltfernFilter* noise = CobaltfernFilterRegistry::Find("Noise");
    EXPECT_FLOAT_EQ(noise->parameters.GetKeyValueFloat("scale", 0.0f), 1.25f);
    EXPECT_FLOAT_EQ(noise->parameters.GetKeyValueColor("color", color_t{}).a, 0.5f);
    const CobaltfernFilter* damage = CobaltfernFilterRegistry::Find("PlayerDamage");
    EXPECT_FLOAT_EQ(damage->parameters.GetKeyValueColor("color", color_t{}).a, 0.25f);
}

TEST_F(EngineSettingsTest, KeyValuesArraysHonourTheirRequiredFeatures) {
    Files()["cobaltfern.xml"] = PROLOG
        "<root>"
        "<array id=\"KEY_VALUES\"><node id=\"actor_type_cache_size\" type=\"INTEGER\" value=\"20\"/></array>"
        "<array id=\"KEY_VALUES_NOT_X\" required_features=\"!X\">"
        "<node id=\"max_dynamic_lights_per_actor\" type=\"INTEGER\" value=\"4\"/></array>"
        "<array id=\"KEY_VALUES_X_AND_Y\" required_features=\"X,Y\">"
        "<node id=\"stage_chunk_terrain_chunk_size\" type=\"INTEGER\" value=\"12\"/></array>"
        "<array id=\"OTHER\"><node id=\"num_chunks_to_keep_in_memory_in_game\" type=\"INTEGER\" value=\"1\"/></array>"
        "</root>";
    struct Case {
        std::set<std::string> features;
        int32_t lights, terrain;
    };
    const Case cases[] = {{{}, 4, 10}, {{"X"}, 8, 10}, {{"X", "Y"}, 8, 12}};
    for (const Case& c : cases) {
        g_features = c.features;
        DataManager::GetProgramInstance().UnloadDatabaseByName("cobaltfern.xml");
        fw().CreateSettings();
        EXPECT_EQ(Int("actor_type_cache_size"), 20);
        EXPECT_EQ(Int("max_dynamic_lights_per_actor"), c.lights);
        EXPECT_EQ(Int("stage_chunk_terrain_chunk_size"), c.terrain);
        EXPECT_EQ(Int("num_chunks_to_keep_in_memory_in_game"), 48);  // not a KEY_VALUES array
    }
}

TEST_F(EngineSettingsTest, TheProjectSettingsFilesRead) {
    Files()["cobaltfern.xml"] = ProjectResource("cobaltfern.xml");
    Files()["screen-filters.xml"] = ProjectResource("screen-filters.xml");
    fw().CreateSettings();
    EXPECT_EQ(Int("num_chunks_to_keep_in_memory_in_game"), 36);
    EXPECT_FALSE(Bool("draw_editor_hud"));  // no STAGE_EDITOR feature here
    EXPECT_GE(fw().screen_filters.Count(), 3);
    for (const auto& m : test_support::Messages()) {
        if (m.kind != test_support::MessageKind::kDebugPrint) ADD_FAILURE() << m.text;
    }
}

TEST_F(EngineSettingsTest, TheSnapshotIsTakenBeforeTheProfile) {
    Files()["cobaltfern.xml"] = PROLOG
        "<root><array id=\"KEY_VALUES\"><node id=\"render_output_brightness\" type=\"FLOAT\" value=\"0.75\"/>"
        "</array></root>";
    SetProfileSetting("KeyValue_FLOAT_render_output_brightness", "0.25");
    fw().CreateSettings();
    EXPECT_FLOAT_EQ(Float("render_output_brightness"), 0.25f);
    EXPECT_FLOAT_EQ(fw().default_settings.GetKeyValueFloat("render_output_brightness", 0.0f), 0.75f);
    // The delegate's defaults and the autodetected preset are in the snapshot too.
    EXPECT_FLOAT_EQ(fw().default_settings.GetKeyValueFloat("screen_shake_multiplier", 0.0f), 0.5f);
    EXPECT_EQ(fw().default_settings.GetKeyValueInteger("dynamic_shadow_detail_level", 0), 2);
    EXPECT_EQ(delegate_->applied, std::vector<int>{0});
}

TEST_F(EngineSettingsTest, ProfileOverridesParseAndOnlyUserOptionsAreTaken) {
    struct Case {
        const char* name;
        const char* value;
        const char* key;
        const char* expected;  // the setting's text afterwards
        bool refused;
    };
    const Case cases[] = {
        {"KeyValue_BOOLEAN_vsync", "0", "vsync", "false", false},
        {"KeyValue_BOOLEAN_invert_y_axis", "TRUE", "invert_y_axis", "true", false},
        {"KeyValue_BOOLEAN_show_fps", "1", "show_fps", "true", false},
        {"KeyValue_BOOLEAN_lock_mouse_inside_window", "true", "lock_mouse_inside_window", "true", false},
        {"KeyValue_BOOLEAN_draw_shadows", "yes", "draw_shadows", "false", false},
        {"KeyValue_FLOAT_ui_scale_modifier", "-0.5", "ui_scale_modifier", "-0.5", false},
        {"KeyValue_STRING_particle_effect_detail", "LOW", "particle_effect_detail", "LOW", false},
        {"KeyValue_BOOLEAN_Filter_Bloom", "1", "Filter_Bloom", "true", false},
        // Refused: not a user option, a wrong type, out of range, not a number, not a choice.
        {"KeyValue_BOOLEAN_enabled_ai", "0", "enabled_ai", "true", true},
        {"KeyValue_STRING_save_path", "/tmp/elsewhere", "save_path", nullptr, true},
        {"KeyValue_INTEGER_num_chunks_to_keep_in_memory_in_game", "100000", "num_chunks_to_keep_in_memory_in_game",
         "48", true},
        {"KeyValue_FLOAT_vsync", "0", "vsync", "true", true},
        {"KeyValue_FLOAT_ui_scale_modifier", "3", "ui_scale_modifier", "0", true},
        {"KeyValue_FLOAT_render_scale", "nan", "render_scale", "1", true},
        {"KeyValue_FLOAT_render_scale", "0.5x", "render_scale", "1", true},
        {"KeyValue_INTEGER_dynamic_shadow_detail_level", "2.5", "dynamic_shadow_detail_level", "2", true},
        {"KeyValue_STRING_clock_format", "../../x", "clock_format", "24H", true},
        {"KeyValue_BOOLEAN_Filter_Nonexistent", "1", "Filter_Nonexistent", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        profile_database_->DeleteArrays();
        test_support::ClearMessages();
        SetProfileSetting(c.name, c.value);
        fw().CreateSettings();
        const KeyValue* value = fw().settings.FindKeyValue(c.key);
        if (c.expected) {
            ASSERT_NE(value, nullptr);
            EXPECT_STREQ(value->ToString().c_str(), c.expected);
        } else {
            EXPECT_EQ(value, nullptr);
        }
        bool logged = false;
        for (const auto& m : test_support::Messages()) logged |= m.text.find(c.name) != std::string::npos;
        EXPECT_EQ(logged, c.refused);
    }
}

TEST_F(EngineSettingsTest, ADelegateCanAllowItsOwnUserOption) {
    SetProfileSetting("KeyValue_FLOAT_cam_zoom", "0.5");
    SetProfileSetting("KeyValue_BOOLEAN_blood", "0");
    fw().AllowProfileOverride("cam_zoom", KEY_VALUE_TYPE_FLOAT, 0.0, 1.0, nullptr);
    fw().CreateSettings();
    EXPECT_FLOAT_EQ(Float("cam_zoom"), 0.5f);
    EXPECT_EQ(fw().settings.FindKeyValue("blood"), nullptr);  // not allowed by anyone
}

TEST_F(EngineSettingsTest, ApplyingPushesIntoTheSubsystems) {
    SetProfileSetting("KeyValue_BOOLEAN_mute_audio_when_window_not_in_focus", "0");
    SetProfileSetting("KeyValue_FLOAT_ui_scale_modifier", "0.5");
    AudioManager::Get().mute_when_not_in_focus = true;
    fw().CreateSettings();
    EXPECT_FALSE(AudioManager::Get().mute_when_not_in_focus);
    EXPECT_FLOAT_EQ(ScreenManager::Instance().ui_scale_modifier, 0.5f);
    fw().settings.SetKeyValueBoolean("mute_audio_when_window_not_in_focus", true);
    fw().ApplySettings(7);
    EXPECT_TRUE(AudioManager::Get().mute_when_not_in_focus);
    EXPECT_EQ(delegate_->applied, (std::vector<int>{0, 7}));
}

TEST_F(EngineSettingsTest, AStoredDynamicShadowSwitchIsDeletedAndNeverApplied) {
    SetProfileSetting("KeyValue_INTEGER_dynamic_shadow_detail_level", "4");
    SetProfileSetting("KeyValue_BOOLEAN_draw_shadows_dynamic", "0");
    fw().CreateSettings();
    EXPECT_TRUE(Bool("draw_shadows_dynamic"));
    EXPECT_EQ(Int("dynamic_shadow_detail_level"), 4);
    EXPECT_FLOAT_EQ(Float("shadow_map_size_multiplier"), 2.0f);
    EXPECT_EQ(profile_->GetValue("!SETTINGS", "KeyValue_BOOLEAN_draw_shadows_dynamic", "value"), nullptr);
    EXPECT_TRUE(profile_->modified);
}

TEST_F(EngineSettingsTest, TheShadowLevelSetsTheShadowMapSettings) {
    fw().CreateSettings();
    struct Row {
        int32_t level;
        float multiplier;
        bool forced_16bit, dynamic;
    };
    fw().settings.SetKeyValueFloat("shadow_map_size_multiplier", 3.0f);
    const Row rows[] = {{7, 3.0f, false, true},   {0, 0.125f, true, false}, {1, 0.5f, true, true},
                        {2, 0.5f, false, true},   {3, 1.0f, false, true},   {4, 2.0f, false, true},
                        {5, 4.0f, false, true},   {-1, 4.0f, true, false},  {9, 4.0f, false, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        fw().ApplyDynamicShadowDetailLevel(row.level);
        EXPECT_EQ(Int("dynamic_shadow_detail_level"), row.level);
        EXPECT_FLOAT_EQ(Float("shadow_map_size_multiplier"), row.multiplier);
        EXPECT_EQ(Bool("shadow_map_texture_forced_16bit"), row.forced_16bit);
        EXPECT_EQ(Bool("draw_shadows_dynamic"), row.dynamic);
    }
}

TEST_F(EngineSettingsTest, DetailPresetsSetFiltersAndSettings) {
    Files()["screen-filters.xml"] = PROLOG
        "<root><array id=\"DEFAULT\"><node filter=\"Bloom\"/><node filter=\"FXAA\"/><node filter=\"Noise\"/>"
        "<node filter=\"Vignette\"/><node filter=\"Blur\"/></array></root>";
    fw().CreateSettings();
    struct Row {
        const char* level;
        bool bloom, fxaa, noise, vignette, blur;
        float render_scale;
        bool shadows;
        int32_t shadow_level;
        bool decals;
        const char* particles;
        int32_t particle_level;
    };
    const Row rows[] = {
        {"HIGH", true, true, true, true, true, 1.0f, true, 3, true, "DEFAULT", 0},
        {"LOW", false, false, false, true, false, 0.65f, false, 0, false, "LOW", 2},
        {"MEDIUM", true, false, true, true, false, 1.0f, true, 2, true, "MEDIUM", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        fw().ApplyDetailLevel(row.level);
        const bool filters[] = {row.bloom, row.fxaa, row.noise, row.vignette, row.blur};
        const char* names[] = {"Bloom", "FXAA", "Noise", "Vignette", "Blur"};
        for (int i = 0; i < 5; i++) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(fw().GetScreenFilter(names[i])->enabled, filters[i]);
            EXPECT_EQ(Bool((std::string("Filter_") + names[i]).c_str()), filters[i]);
        }
        EXPECT_FLOAT_EQ(Float("render_scale"), row.render_scale);
        EXPECT_EQ(Bool("draw_shadows"), row.shadows);
        EXPECT_EQ(Int("dynamic_shadow_detail_level"), row.shadow_level);
        EXPECT_EQ(Bool("draw_shadows_dynamic"), row.shadow_level > 0);
        EXPECT_EQ(Bool("leave_actor_decals"), row.decals);
        EXPECT_STREQ(fw().settings.GetKeyValueString("particle_effect_detail", ""), row.particles);
        EXPECT_EQ(ParticleEffectManager::GetDetailLevel(), row.particle_level);
    }
    // After LOW: an unknown or lower-case level only puts render_scale back to 1.
    fw().ApplyDetailLevel("LOW");
    for (const char* level : {"low", "ULTRA", static_cast<const char*>(nullptr)}) {
        fw().settings.SetKeyValueFloat("render_scale", 0.65f);
        fw().ApplyDetailLevel(level);
        EXPECT_FLOAT_EQ(Float("render_scale"), 1.0f);
        EXPECT_FALSE(Bool("draw_shadows"));
        EXPECT_FALSE(fw().GetScreenFilter("Bloom")->enabled);
    }
}

TEST_F(EngineSettingsTest, TheChainSkipsUnknownFiltersAndReadsSwitchesAndParameters) {
    Files()["screen-filters.xml"] = PROLOG
        "<root><array id=\"CHAIN\">"
        "<node filter=\"Noise\" enabled=\"0\" key.INTEGER.mode=\"2\"/>"
        "<node filter=\"Sparkle\" enabled=\"1\"/>"
        "<node enabled=\"1\"/>"
        "<node filter=\"Bloom\"/>"
        "<node filter=\"Blur\" enabled=\"TRUE\"/>"
        "<node filter=\"FXAA\" enabled=\"yes\"/>"
        "</array></root>";
    fw().DeleteDelegates();  // no preset over the file's switches
    fw().CreateSettings();
    const char* expected[] = {"Noise", "Bloom", "Blur", "FXAA"};
    ASSERT_EQ(fw().screen_filters.Count(), 4);
    for (int i = 0; i < 4; i++) EXPECT_STREQ(fw().screen_filters[i]->GetName(), expected[i]);
    // The "Filter_%s" switches were made before the chain was read, all false, so they win.
    for (int i = 0; i < 4; i++) EXPECT_FALSE(fw().screen_filters[i]->enabled);
    EXPECT_EQ(fw().GetScreenFilter("Noise")->parameters.GetKeyValueInteger("mode", 0), 2);
    EXPECT_EQ(fw().GetScreenFilter("Sparkle"), nullptr);
    EXPECT_EQ(fw().GetScreenFilter(nullptr), nullptr);
    for (const auto& m : test_support::Messages()) {
        if (m.kind != test_support::MessageKind::kDebugPrint) ADD_FAILURE() << m.text;
    }

    // Without the switches the file's "enabled" decides: missing true, "1"/"true"/"TRUE" true.
    fw().settings.Clear();
    fw().LoadScreenFilters();
    const bool enabled[] = {false, true, true, false};
    for (int i = 0; i < 4; i++) EXPECT_EQ(fw().screen_filters[i]->enabled, enabled[i]) << expected[i];
}

TEST_F(EngineSettingsTest, EnableScreenFilterSetsTheSwitchAndTheFlag) {
    Files()["screen-filters.xml"] = PROLOG "<root><array id=\"DEFAULT\"><node filter=\"Blur\"/></array></root>";
    fw().CreateSettings();
    fw().EnableScreenFilter("Blur", true);
    EXPECT_TRUE(fw().GetScreenFilter("Blur")->enabled);
    EXPECT_TRUE(Bool("Filter_Blur"));
    fw().EnableScreenFilter("Blur", false);
    EXPECT_FALSE(fw().GetScreenFilter("Blur")->enabled);
    EXPECT_FALSE(Bool("Filter_Blur"));
    // Not in the chain, or no name: nothing changes.
    fw().EnableScreenFilter("Pixelated", false);
    EXPECT_FALSE(Bool("Filter_Pixelated"));
    EXPECT_TRUE(CobaltfernFilterRegistry::Find("Pixelated")->enabled);
    fw().EnableScreenFilter(nullptr, true);
    // The profile's switch reaches the chain filter.
    SetProfileSetting("KeyValue_BOOLEAN_Filter_Blur", "1");
    fw().LoadSettingOverrides();
    EXPECT_TRUE(fw().GetScreenFilter("Blur")->enabled);
    EXPECT_EQ(fw().ApplyScreenFilters(nullptr), nullptr);
}

TEST_F(EngineSettingsTest, SavingWritesTheChainBack) {
    Files()["screen-filters.xml"] = PROLOG
        "<root><array id=\"DEFAULT\"><node filter=\"Noise\"/><node filter=\"Blur\"/></array></root>";
    fw().CreateSettings();
    fw().EnableScreenFilter("Blur", true);
    fw().SaveScreenFilters();
    DataManager::GetProgramInstance().UnloadDatabaseByName("screen-filters.xml");
    fw().settings.Clear();
    fw().LoadScreenFilters();
    ASSERT_EQ(fw().screen_filters.Count(), 2);
    EXPECT_TRUE(fw().GetScreenFilter("Blur")->enabled);
    EXPECT_FLOAT_EQ(fw().GetScreenFilter("Noise")->parameters.GetKeyValueFloat("scale", 0.0f), 1.25f);
}

}  // namespace engine_settings_test
