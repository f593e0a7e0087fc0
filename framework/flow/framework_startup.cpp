// The framework's start-up and shutdown: the registries and services built once behind the
// loading screen, in a fixed order with quit checks between the steps, and their teardown.
#include <atomic>
#include <cstdlib>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/program.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/actors/actor_action_queue.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"
#include "framework/actors/animation_controllers.h"
#include "framework/stage/objects/friend_group.h"
#include "framework/actors/so_actor.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/ai_behavior.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/framework_delegates.h"
#include "framework/flow/game_manager.h"
#include "framework/flow/screen_filters.h"
#include "framework/flow/shader_translation_command.h"
#include "framework/physics/physics_materials.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/shader_effect.h"
#include "framework/render/shader_effect_post_processing.h"
#include "framework/render/actor_renderer.h"
#include "framework/render/renderables.h"
#include "framework/screens/content_reload.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/virtual_controls.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/script_api_ui.h"
#include "framework/script/script_compiler.h"
#include "framework/script/squirrel_manager.h"
#include "framework/script/timeline_script_functions.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/services/factories.h"
#include "framework/services/frame_counters.h"
#include "framework/services/program_info.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/actors/actor_data_exports.h"

namespace {

const char* const kCobaltfernVersion = "3.15.1";

void DebugPrint(const char* format, const char* text) {
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint(format, text);
}

// A start-up or shutdown step whose subsystem is not built yet: the log says so.
std::string WordScriptRefusal(const std::string& reason) {
    const char* const fields[] = {"reason", reason.c_str()};
    return LocalizationManager::FormatTextById("SCRIPT_REFUSED", "The script was refused: {reason}", fields, 2).c_str();
}

void EmptyStep(const char* step) { DebugPrint("Start-up step '%s' has nothing to build yet.", step); }

bool FeatureExists(const char* token) { return dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists(token); }

dr_mutex_t* CreateMutex(const char* name) {
    return dr && dr->threading ? dr->threading->DR_Threading_CreateMutex(name) : nullptr;
}

void DestroyMutex(dr_mutex_t*& mutex) {
    if (mutex && dr && dr->threading) dr->threading->DR_Threading_DestroyMutex(mutex);
    mutex = nullptr;
}

}  // namespace

bool CobaltfernFramework::CheckSettingsFiles() {
    const bool present = dr->fs->DR_FileSystem_FileExists("cobaltfern.xml") && dr->fs->DR_FileSystem_FileExists("friend-groups.xml");
    if (present) return true;
    dr->DR_Popup(2,
                 "Cobaltfern engine files not present. You are likely missing some files from the game "
                 "installation folder.\n\nGame will now exit.");
    return false;
}

void CobaltfernFramework::AcquireEngineResources() {
    EngineResources& r = engine_resources;
    Stage::object_lock = CreateMutex("StageObjectPUIDs");
    r.light_white = asset_manager.GetBitmap("lights/light-white.png");
    r.interaction_marker = asset_manager.GetBitmap("controller-art/interaction-marker.png");
    r.button_hold_icon = asset_manager.GetBitmap("controller-art/button-hold-icon.png");
    r.button_hold_circle = asset_manager.GetBitmap("controller-art/button-hold-circle.png");
    r.tripatch_line = asset_manager.GetBitmapIfExists("ui/gfx/tripatch-line.png");
    r.small_font = asset_manager.GetFont("editor/ui/fonts/small.mft");
    ScreenManager::Instance().small_font = r.small_font;
    r.tag_ground_texture = TagRegistry::GetTagById("GROUND_TEXTURE");
    r.tag_ground_tile = TagRegistry::GetTagById("GROUND_TILE");
    r.tag_foliage = TagRegistry::GetTagById("FOLIAGE");
    r.tag_point_normals_up = TagRegistry::GetTagById("POINT_NORMALS_UP");
    r.tag_colorable = TagRegistry::GetTagById("COLORABLE");
    r.tag_stairs = TagRegistry::GetTagById("STAIRS");
    r.tag_decal = TagRegistry::GetTagById("DECAL");
    r.particle_tags.Clear();
    r.particle_tags.AddTag("PARTICLE");
    r.stage_screen = Screen::FindScreen("Stage");
    r.stage_editor_screen = Screen::FindScreen("StageEditor");
    r.stage_map_compiler_screen = Screen::FindScreen("StageMapCompiler");
    r.stage_optimizer_screen = Screen::FindScreen("StageOptimizer");
}

void CobaltfernFramework::Initialize() {
    if (initialised) return;
    // 1.
    DebugPrint("Cobaltfern version %s.", kCobaltfernVersion);
    // A refused script is told to the player in their language.
    ScriptCompiler::SetRefusalWording(WordScriptRefusal);
    // Developer mode's F5 on a screen reloads the particle and shader effects too.
    SetContentReloadHook([] {
        ParticleEffectManager::ReloadAllEffects();
        ShaderEffectRegistry::Instance().ReloadAll();
    });
    // 2.
    random_generator.seed((std::mt19937::result_type)dr->DR_GetTimeSecondsElapsedSinceEpoch());
    if (!actor_type_cache_lock) actor_type_cache_lock = CreateMutex("CobaltfernCache");
    startup_built |= STARTUP_CACHE_LOCK;
    // 3.
    AcquireEngineResources();
    startup_built |= STARTUP_ENGINE_RESOURCES;
    // 4.
    RegisterDamageTypes();
    startup_built |= STARTUP_DAMAGE_TYPES;
    // 5.
    stage_editor_available = FeatureExists("STAGE_EDITOR");
    // 6.
    console.Initialize();
    startup_built |= STARTUP_CONSOLE;
    // 7. After the game's delegates, so the game's first delegate stays the active one.
    AddDelegate(CreateEditorDelegate());
    AddDelegate(CreatePerformanceMeasurementDelegate());
    startup_built |= STARTUP_FRAMEWORK_DELEGATES;
    // 8.
    if (!stage_object_allocator) stage_object_allocator = new StageObjectAllocator();
    // 9.
    general_vm = SquirrelManager::Instance().CreateVM("CF_GENERAL");
    startup_built |= STARTUP_GENERAL_VM;
    // 10.
    if (!main_stage) main_stage = new Stage();
    main_stage->SetOwnerThread();
    Stage::SetActive(main_stage);
    FillStageDataExports(&DRI_DataExports);
    FillActorDataExports(&DRI_DataExports);
    ModelManager::FillDataExports(&DRI_DataExports);
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 11. The statistics overlay reads its start-up options (when the program built it in).
    if (FrameStatisticsHooks& statistics = GetFrameStatisticsHooks(); statistics.read_start_options) {
        statistics.read_start_options();
    }
    // 12.
    CreateSettings();
    startup_built |= STARTUP_SETTINGS;
    // 13.
    task_queue.Initialize();
    startup_built |= STARTUP_TASK_QUEUE;
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 14. The particle effect manager was started by the program's managers already.
    DecalType::LoadAll();
    // The materials find their effects and decal types by name, so they come after both.
    PhysicsMaterial::LoadAll();
    GroundTileType::LoadAll();
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 15. The actor-type list lock; the cache guards its list with the lock of step 2.
    ActorType::CreateListLock();
    ActorTypeCache::Instance().lock = actor_type_cache_lock;
    // 16. The main thread must not use the script manager while the families register.
    dr->threading->DR_Threading_LockMainThreadAccess();
    RegisterUIScriptAPI();
    RegisterTimelineScriptFunctions();
    SquirrelAPI_RegisterFrameworkAPI();
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->RegisterScriptFunctions(); });
    dr->threading->DR_Threading_UnlockMainThreadAccess();
    startup_built |= STARTUP_SCRIPT_API;
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 17.
    FriendGroup::LoadFriendGroups();
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 18.
    ControllerButtons& buttons = ControllerButtons::Global();
    VirtualControls::InstallControllerButtonHooks();
    // The main stage says whether its game runs and takes the buttons' actor commands.
    controller_buttons_hooks_t hooks = buttons.GetHooks();
    // The program's control interfaces decide which devices player 0 starts with (the
    // keyboard and mouse among them on a desktop).
    hooks.GetPrimaryControlInterface = [] { return static_cast<int>(ProgramInfo::GetDefaultControlInterface()); };
    hooks.HasControlInterface = [](int kind) { return ProgramInfo::HasControlInterface(kind); };
    hooks.IsGameStarted = [] {
        Stage* stage = CobaltfernFramework::Instance().main_stage;
        return stage && stage->initialised && stage->game_started;
    };
    hooks.QueueActorCommand = [](dr_stage_object_t* actor, uint16_t command_word, bool value_set, int32_t value) {
        Stage* stage = CobaltfernFramework::Instance().main_stage;
        StageObject* object = static_cast<StageObject*>(actor);
        if (!stage || !object || object->type != SO_TYPE_ACTOR) return;
        Command command;
        command.InitWithCommandWord(command_word);
        if (value_set) command.integer_value = value;
        stage->QueueActorCommand(static_cast<SOActor*>(object), &command);
    };
    // The bindings are the profile manager's global settings.
    if (GetProfileServices().get_setting) {
        hooks.GetSetting = [](const char* key) { return ProfileServicesGetSetting(key); };
        hooks.SetSetting = [](const char* key, const char* text) { ProfileServicesSetSetting(key, text); };
        hooks.RemoveSetting = [](const char* key) { ProfileServicesSetSetting(key, nullptr); };
    }
    buttons.SetHooks(hooks);
    buttons.Initialize(4);
    ForEveryDelegate([](CobaltfernDelegate* d) { d->RegisterControllerButtons(); });
    buttons.LoadBindings();
    startup_built |= STARTUP_CONTROLLER_BUTTONS;
    // 19. "null" and the framework's words, then the game's and the delegates'.
    RegisterFrameworkCommandWords();
    RegisterGameCommandWords();
    startup_built |= STARTUP_COMMAND_WORDS;
    // 20.
    RegisterActorRenderers();
    RegisterAnimationControllers();
    RegisterAIClasses();
    RegisterStageObjectRenderables();
    startup_built |= STARTUP_FACTORIES;
    // 21. The tilesets object: every "tilesets/tileset-<id>.xml" read into the wall-tile
    // assembler registry that level generation and the stage editor's wall tool share.
    if (GetWallTileAssemblerHooks().load) {
        GetWallTileAssemblerHooks().load();
    } else {
        EmptyStep("tilesets");
    }
    // 22.
    initialised = true;
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 23.
    main_stage->Initialize(16, 10, false, 2);
    // 24.
    GameManager::Instance().SetActiveGame("Stage");
    startup_built |= STARTUP_GAME;
    // 25.
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) {
        d->InitGame();
        d->RefreshUI();
    });
    // 26. The mods the player enabled become search paths; their scripts do not run here.
    if (FeatureExists("MODS")) {
        if (!mods.IsInitialized()) mods.Initialize();
        mods.RefreshModList();
        mods.ApplyMods();
    }
}

void CobaltfernFramework::LoadEngineAssets() {
    DebugPrint("%s", "Loading engine assets...");
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 1. The standard shader effects and the post-processing effects.
    StandardShaderEffects::Load();
    // 2. Models read before the shader effects existed take their material effects now.
    ModelManager::UpdateAllMaterialShaderEffects();
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 3. The AI classes, then the actor renderers, load their assets in registration order.
    for (int i = 0; i < ActorAI::GetActorAICount() && !CobaltfernFramework::IsQuitRequested(); i++) {
        if (ActorAI* ai = ActorAI::GetActorAIAt(i)) ai->LoadAssets();
    }
    if (CobaltfernFramework::IsQuitRequested()) return;
    for (int i = 0; i < GetActorRendererRegistry().GetCount() && !CobaltfernFramework::IsQuitRequested(); i++) {
        GetActorRendererRegistry().GetAt(i)->LoadAssets();
    }
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 4.
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->LoadAssets(); });
    if (CobaltfernFramework::IsQuitRequested()) return;
    // 5.
    assets_loaded = true;
}

void CobaltfernFramework::FinishStartup() {
    ApplySettings(0);
    ForEveryDelegateUntilQuit([](CobaltfernDelegate* d) { d->OnLoadingFinished(); });
    DecalType::FinishAllMaterials();
    if (DRI_Program && DRI_Program->parameters.developer_mode) RegisterShaderTranslationCommand();
    DebugPrint("%s", "Running automatic tests...");
}

// Runs whether or not start-up finished: a quit during start-up leaves part of it built, and
// that part is released here like the rest.
void CobaltfernFramework::Shutdown() {
    // The loader thread stops at its next quit check; nothing is torn down under it.
    while (IsLoaderThreadRunning()) dr->threading->DR_Threading_Sleep(1);
    // 1.
    if (general_vm) {
        SquirrelManager::Instance().DestroyVM(general_vm);
        general_vm = nullptr;
    }
    startup_built &= ~STARTUP_GENERAL_VM;
    // 3.
    ScreenManager::Instance().ResetPointers();
    // The mods' search paths go, and a later start reads the mod list anew.
    mods.Shutdown();
    // 4.
    if (main_stage) {
        if (main_stage->initialised) {
            main_stage->SetOwnerThread();
            main_stage->Free();
        }
        delete main_stage;
        main_stage = nullptr;
    }
    // 5.
    if (HasBuilt(STARTUP_TASK_QUEUE)) task_queue.Shutdown();
    ClearStageDataExports(&DRI_DataExports);
    ClearActorDataExports(&DRI_DataExports);
    ModelManager::ClearDataExports(&DRI_DataExports);
    Stage::SetActive(nullptr);
    // 6.
    ActorTypeCache::Instance().Clear();
    // 7. The delegates' game went up only once the registries were complete.
    if (initialised) ForEveryDelegate([](CobaltfernDelegate* d) { d->ShutdownGame(); });
    // The game is unloaded as well as let go, so that a framework started again in the same
    // process loads it again.
    if (HasBuilt(STARTUP_GAME)) {
        GameManager& games = GameManager::Instance();
        if (GameImplementation* game = games.GetActiveGame()) games.Unload(game);
        games.SetActiveGame(nullptr);
    }
    // 8. The AI classes go first; the types' own AI copies do not need them.
    ActorAI::ClearActorAIs();
    ActorType::ReleaseAllActorTypes();
    ActorTypeCache::Instance().Clear();
    GetStageObjectRenderableRegistry().Clear();
    // 9. The actor types that pointed at the materials went in step 8.
    delete stage_object_allocator;
    stage_object_allocator = nullptr;
    PhysicsMaterial::FreeAll();
    // 10.
    DeleteDelegates();
    screen_filters.Clear();
    // 11.
    asset_manager.ReleaseAll();
    // 12. The tilesets object goes first; its assemblers only name the actor types freed in step
    // 8, they hold no reference to them. The cached sound scapes release their sounds.
    if (GetWallTileAssemblerHooks().release) GetWallTileAssemblerHooks().release();
    SoundScape::FreeAll();
    GroundTileType::DeleteAll();
    DecalType::FreeAll();
    FriendGroup::DeleteFriendGroups();
    AIBehavior::ClearAIBehaviors();
    ActorAnimationController::ClearRegistry();
    GetActorRendererRegistry().Clear();
    DestroySettings();
    if (HasBuilt(STARTUP_CONSOLE)) console.Shutdown();
    // The locks start-up created.
    DestroyMutex(Stage::object_lock);
    ActorTypeCache::Instance().lock = nullptr;
    ActorType::DestroyListLock();
    DestroyMutex(actor_type_cache_lock);
    engine_resources = EngineResources();
    SetContentReloadHook(nullptr);
    // 13.
    startup_built = 0;
    initialised = false;
}
