#include "game/flow/manager.h"

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/flow/account_manager.h"
#include "framework/flow/game_manager.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/shader_effect.h"
#include "framework/script/script_api_ui.h"
#include "framework/script/squirrel_manager.h"
#include "framework/script/timeline_script_functions.h"
#include "framework/script/ui_script_functions.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/news_services.h"
#include "engine/data/data_exports.h"
#include "framework/editor/screen_editor_fly_mode.h"
#include "framework/editor/screen_engine_settings.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/editor/screen_stage_editor_select_stage_object.h"
#include "framework/editor/screen_stage_editor_map.h"
#include "framework/editor/screen_stage_editor_fog.h"
#include "framework/editor/screen_stage_editor_edit_path.h"
#include "framework/editor/screen_stage_editor_new_stage.h"
#include "framework/editor/screen_stage_editor_resize_stage.h"
#include "framework/editor/screen_editor_stage_object_selection_filters.h"
#include "framework/editor/screen_stage_editor_set_position.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_code_help.h"
#include "framework/editor/screen_database_searcher.h"
#include "framework/editor/screen_add_actor_type.h"
#include "framework/editor/screen_editor_value_selector.h"
#include "framework/editor/screen_editor_tag_selector.h"
#include "framework/editor/screen_key_value_picker.h"
#include "framework/editor/screen_actor_type_editor.h"
#include "framework/editor/screen_editor_command_word_selector.h"
#include "framework/editor/screen_editor_token_selector.h"
#include "framework/editor/screen_actor_type_animations.h"
#include "framework/editor/screen_actor_type_animation_events.h"
#include "framework/editor/screen_actor_animation_stack_editor.h"
#include "framework/editor/screen_editors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_bitmap_browser.h"
#include "framework/editor/screen_stage_map_compiler.h"
#include "framework/editor/screen_particle_effect_editor.h"
#include "framework/editor/screen_stage_optimizer.h"
#include "framework/editor/screen_editor_float_curve_editor.h"
#include "framework/editor/screen_editor_color_curve_editor.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/editor/screen_model_viewer.h"
#include "framework/editor/screen_shader_effects.h"
#include "framework/editor/screen_sound_event_editor.h"
#include "framework/editor/screen_sound_scape_editor.h"
#include "framework/editor/screen_actor_interactions.h"
#include "framework/editor/screen_actor_type_ai_properties.h"
#include "framework/editor/screen_model_material_overrides.h"
#include "framework/editor/screen_actor_type_collider_properties.h"
#include "framework/editor/screen_actor_type_props_editor.h"
#include "framework/editor/screen_actor_type_renderables.h"
#include "framework/editor/screen_actor_type_renderer_properties.h"
#include "framework/screens/popup_message.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_timeline.h"
#include "framework/screens/timeline.h"
#include "framework/services/app_delegate.h"
#include "framework/services/program_info.h"
#include "game/saves/achievement_manager.h"
#include "game/saves/analytics.h"
#include "game/saves/leaderboards_manager.h"
#include "game/saves/profile_manager.h"
#include "game/screens/news_fetcher.h"
#include "game/screens/screen_affixes_viewer.h"
#include "game/screens/screen_biome_tester.h"
#include "game/screens/screen_cheats.h"
#include "tools/debug/ai_player.h"
#include "tools/debug/performance_tests.h"
#include "tools/debug/screen_frame_history.h"
#include "tools/debug/screen_performance_chart.h"
#include "tools/debug/screen_report_issue.h"
#include "tools/debug/ui_automator.h"

namespace {

dr_program_t program;
bool focused = true;  // the application is active: its window has the focus

bool ApplicationActive() { return focused; }

int64_t UITime() { return ScreenManager::Instance().ui_time; }

ProfileManager& Profiles() { return ProfileManager::Instance(); }

// The framework reaches the profile manager through these.
void FillProfileServices() {
    ProfileServices& services = GetProfileServices();
    services.update = [](float seconds) { Profiles().Update(seconds); };
    services.finish_loading_screen = [] { Profiles().FinishLoadingScreen(); };
    services.get_cloud_indicator = [] { return Profiles().cloud_indicator; };
    services.save_profiles = [] { Profiles().SaveProfiles(); };
    services.save_profiles_now = [] { Profiles().SaveProfilesNow(); };
    services.set_owner_thread = [] { Profiles().SetOwnerThread(); };
    services.get_setting = [](const char* name) { return Profiles().GetSetting(name); };
    services.set_setting = [](const char* name, const char* text) { Profiles().SetSetting(name, text); };
    services.remove_setting = [](const char* name) { Profiles().RemoveSetting(name); };
    services.get_setting_count = [] { return static_cast<int>(Profiles().GetSettingCount()); };
    services.get_setting_name_at = [](int index) { return Profiles().GetSettingNameAt(index); };
}

// The framework reaches the news feed through these.
void FillNewsServices() {
    NewsServices& services = GetNewsServices();
    services.update = [](float seconds) { NewsFetcher::Instance().Update(seconds); };
    services.check_on_activate = [] { NewsFetcher::Instance().CheckOnActivate(); };
    services.is_ready_to_show = [] { return NewsFetcher::Instance().IsReadyToShow(); };
    services.show_for_event = [](const char* event_name) { NewsFetcher::Instance().ShowForEvent(event_name); };
}

}  // namespace

dr_program_t* ProgramDescriptor() { return &program; }

// The program's entry keeps the focus flag current for the audio manager.
void SetApplicationFocused(bool on) { focused = on; }

Manager& Manager::Instance() {
    static Manager manager;
    return manager;
}

void Manager::PreInitialize() {
    dr_program_t* descriptor = ProgramDescriptor();
    if (dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled() && dr->fs &&
        dr->fs->DR_FileSystem_AddSearchPath) {
        dr->fs->DR_FileSystem_AddSearchPath("res://data-src", true);
    }
    SquirrelManager::Instance().Initialize();
    ProgramInfo::Initialize();
    descriptor->parameters.windowed = ProgramInfo::ProductFeatureExists("START_FULLSCREEN") ? 0 : 1;
    AudioManager& audio = AudioManager::Get();
    audio.application_active = ApplicationActive;
    audio.Initialize();
    FillProfileServices();
    Profiles().Init();
}

void Manager::Initialize() {
    LocalizationManager::Instance().Init();
    AccountManager::Instance().Initialize();
    ParticleEffectManager::Init();
    GameManager::Instance().Initialize();
    display = ProgramDescriptor()->parameters;
    // The automatic player's holder reads AUTO_TESTING_MODE and, once the player runs, the
    // game's "ai-player.xml".
    AIPlayerManager::Instance().Init();
    ModelManager::Init();
    ShaderEffectRegistry::Instance().Init();
    UIAutomator::Instance().Init();
    // With AUTO_TESTING_MODE the automatic player runs from the first frame.
    if (ProgramInfo::ProductFeatureExists("AUTO_TESTING_MODE")) AIPlayerManager::Instance().StartOnProfile();
    // With ACHIEVEMENTS and LEADERBOARDS the achievement and leaderboards managers start; the
    // screens reach them through the slots the saves' services filled.
    if (ProgramInfo::ProductFeatureExists("ACHIEVEMENTS")) AchievementManager::Instance().Init();
    if (ProgramInfo::ProductFeatureExists("LEADERBOARDS")) LeaderboardsManager::Instance().Init();
    // Analytics starts here and, with ANALYST, logs its events from now on.
    Analytics::Initialize();
    if (ProgramInfo::ProductFeatureExists("ANALYST")) Analytics::Enable();
    if (app_delegate) app_delegate->OnManagersInitialized();

    // The UI script functions are registered before the screen manager starts with the
    // reference resolution: it loads the templates and runs "autoexec.nut".
    RegisterUIScriptAPI();
    RegisterUIScriptFunctions();
    SetScriptUITimeSource(UITime);
    ScreenManager::Instance().Init(display.reference_width > 0 ? display.reference_width : 800,
                                   display.reference_height > 0 ? display.reference_height : 600);
    // The developer screen "Timeline", the one popup screen "PopupMessage", the developer
    // tools' question box "EditorPopup", the stage editor "StageEditor" and its object picker
    // "StageEditorSelectStageObject" live for the run; data's editor popups show in the popup.
    ScreenTimeline::Get();
    static ScreenPopupMessage popup_message;
    static ScreenEditorPopup editor_popup;
    static ScreenStageEditor stage_editor;
    static ScreenStageEditorSelectStageObject select_stage_object;
    static ScreenStageEditorMap stage_map;
    static ScreenStageEditorFog stage_fog;
    static ScreenStageEditorEditPath edit_path;
    static ScreenStageEditorNewStage new_stage;
    static ScreenStageEditorResizeStage resize_stage;
    static ScreenEditorFlyMode editor_fly_mode;
    static ScreenEngineSettings engine_settings;
    static ScreenFrameHistory frame_history;
    static ScreenEditorStageObjectSelectionFilters selection_filters;
    static ScreenStageEditorSetPosition set_position;
    static ScreenCodeEditor code_editor;
    static ScreenCodeHelp code_help;
    static ScreenDatabaseSearcher database_searcher;
    static ScreenAddActorType add_actor_type;
    static ScreenFilePicker file_picker;
    static ScreenColorPicker color_picker;
    static ScreenBitmapBrowser bitmap_browser;
    static ScreenEditorValueSelector value_selector;
    static ScreenEditorTagSelector tag_selector;
    static ScreenKeyValuePicker key_value_picker;
    static ScreenActorTypeEditor actor_type_editor;
    static ScreenEditorCommandWordSelector command_word_selector;
    static ScreenEditorTokenSelector token_selector;
    static ScreenActorTypeAnimations actor_type_animations;
    static ScreenActorTypeAnimationEvents actor_type_animation_events;
    static ScreenActorAnimationStackEditor actor_animation_stack_editor;
    static ScreenActorTypeColliderProperties actor_type_collider_properties;
    static ScreenActorTypePropsEditor actor_type_props_editor;
    static ScreenActorTypeRendererProperties actor_type_renderer_properties;
    static ScreenActorTypeRenderables actor_type_renderables;
    static ScreenStageMapCompiler stage_map_compiler;
    static ScreenEditors editors;
    // The issue reporter, the performance tests and their results chart.
    static ScreenReportIssue report_issue;
    static ScreenPerformanceTests performance_tests;
    static ScreenPerformanceChart performance_chart;
    static ScreenActorInteractions actor_interactions;
    static ScreenActorTypeAIProperties actor_type_ai_properties;
    static ScreenModelMaterialOverrides model_material_overrides;
    // The developer cheats, pushed with Control + 1 on the stage in developer mode.
    static ScreenCheats cheats;
    static ScreenParticleEffectEditor particle_effect_editor;
    static ScreenStageOptimizer stage_optimizer;
    static ScreenEditorFloatCurveEditor float_curve_editor;
    static ScreenEditorColorCurveEditor color_curve_editor;
    static ScreenKeyValueStoreEditor key_value_store_editor;
    static ScreenKeyValueStoreEditorSublevel key_value_store_editor_sublevel1("KeyValueStoreEditorSublevel1");
    static ScreenKeyValueStoreEditorSublevel key_value_store_editor_sublevel2("KeyValueStoreEditorSublevel2");
    static ScreenKeyValueStoreEditorSublevel key_value_store_editor_sublevel3("KeyValueStoreEditorSublevel3");
    static ScreenModelViewer model_viewer_screen;
    static ScreenShaderEffects shader_effects;
    static ScreenSoundEventEditor sound_event_editor;
    static ScreenSoundScapeEditor sound_scape_editor;
    // The level set-up tester and the affix table, open in every environment.
    static ScreenBiomeTester biome_tester;
    static ScreenAffixes affixes;
    ScreenEditorPopup::FillDataExports(&DRI_DataExports);
    // With NEWS and without NO_EXTERNAL_LINKS the news feed starts here, its area 96 % of the
    // display's width and 80 % of its height; the screens reach it through the news services.
    if (ProgramInfo::ProductFeatureExists("NEWS") && !ProgramInfo::ProductFeatureExists("NO_EXTERNAL_LINKS")) {
        FillNewsServices();
        NewsFetcher::Instance().Start(static_cast<int32_t>(display.width * 0.96),
                                      static_cast<int32_t>(display.height * 0.8));
    }
    dr->threading->DR_Threading_LockMainThreadAccess();
    RegisterTimelineScriptFunctions();
    dr->threading->DR_Threading_UnlockMainThreadAccess();
    Timeline::SetActiveTimeline("timeline.xml");
}

void Manager::ShutdownScreens() {
    dr->DR_Log(3, "Manager::ShutdownScreens.");
    // The news feed stops first: its fetch ends and its pending picture is released.
    GetNewsServices() = NewsServices{};
    NewsFetcher::Instance().Shutdown();
    ScreenManager::Instance().Shutdown();
    Timeline::Unload();
}

void Manager::Shutdown() {
    dr->DR_Log(3, "Manager::Shutdown.");
    // The screens went before the framework (ShutdownScreens).
    ParticleEffectManager::Shutdown();
    // Analytics logs nothing more.
    Analytics::Shutdown();
    GameManager& games = GameManager::Instance();
    if (games.GetActiveGame()) games.Unload(games.GetActiveGame());
    games.Shutdown();
    SetScriptUITimeSource(nullptr);
    LocalizationManager::Instance().Shutdown();
    AIPlayerManager::Instance().Clear();
    // The saver has written everything before the profiles go.
    Profiles().Shutdown();
    GetProfileServices() = ProfileServices{};
    // The notification queue and its icons, the caches and the platform id keys.
    AchievementManager::Instance().Shutdown();
    LeaderboardsManager::Instance().Shutdown();
    UIAutomator::Instance().Shutdown();
    ShaderEffectRegistry::Instance().Shutdown();
    ModelManager::FreeAll();
    Timeline::DeleteProcessor();
    SquirrelManager::Instance().Shutdown();
    AccountManager::Instance().Shutdown();
}
