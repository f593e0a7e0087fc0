// The framework's single process-lifetime object: the delegates through which the game
// customises the framework, the engine settings and screen filters, the task queue, the
// message console, the engine resources and the registries built at start-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <random>

#include "engine/core/array.h"
#include "engine/core/dr_event.h"
#include "engine/core/string.h"
#include "engine/data/key_value_store.h"
#include "engine/data/tags.h"
#include "framework/flow/message_console.h"
#include "framework/flow/mod_manager.h"
#include "framework/services/asset_manager.h"
#include "framework/services/engine_settings.h"
#include "framework/services/framework_services.h"
#include "framework/services/task_queue.h"

class ActorType;
class CobaltfernDelegate;
class CobaltfernFilter;
class EditorTool;
class KeyValueStore;
class SOActor;
class StageObject;
class UIComp;
struct EditorToolClickContext;
struct dr_bitmap_t;
struct dr_font_t;
struct dr_mutex_t;
struct SQVM;
class Screen;
class Stage;
class StageObjectAllocator;

class CobaltfernFramework : public FrameworkServices {
public:
    static CobaltfernFramework& Instance();

    // ---- Engine settings, graphics options and screen filters (engine_settings.cpp). ----
    // Builds the settings store: built-in defaults, the screen filters and their "Filter_%s"
    // switches, the delegates' defaults, "cobaltfern.xml", the detail autodetection, the default
    // snapshot, the profile's overrides, and applies the result. Off the main thread (the
    // "Loader" thread) it holds the main thread's access throughout, so no frame sees it half done.
    void CreateSettings();
    // Applies the current profile's "KeyValue_<TYPE>_<key>" settings that the user-option
    // allow-list accepts, then reads every chain filter's switch back.
    void LoadSettingOverrides();
    // Pushes the settings into the subsystems, then tells the active delegate; off the main
    // thread under the main thread's access.
    void ApplySettings(int argument);
    // Hands the preset name to the active delegate; nothing without one.
    void ApplyDetailLevel(const char* level);
    // Stores the level and the shadow-map settings derived from it.
    void ApplyDynamicShadowDetailLevel(int32_t level);
    // The chain from "screen-filters.xml", in file order.
    void LoadScreenFilters();
    void SaveScreenFilters();
    // The first chain filter with that name; null for a null or unknown name.
    CobaltfernFilter* GetScreenFilter(const char* name) const;
    // Sets "Filter_%s" and the enabled flag of the first chain filter with that name.
    void EnableScreenFilter(const char* name, bool enabled);
    // The render target holding the image after the chain ran over source.
    dr_bitmap_t* ApplyScreenFilters(dr_bitmap_t* source);

    // Whether a profile may override the key with a value of that type and text (the
    // user-option allow-list, with ranges and choices).
    bool IsProfileOverrideAllowed(const char* key, KeyValueType type, const char* text) const;
    // Lets a delegate add one of its own user options to the allow-list (min/max bound
    // numbers; choices, comma-separated, bound texts; null choices accept no text). Call it
    // from SetDefaultKeyValues, before the profile's overrides are read.
    void AllowProfileOverride(const char* key, KeyValueType type, double min, double max, const char* choices);
    // Empties the settings, the snapshot, the handles, the chain and the filter registry.
    void DestroySettings();

    Array<CobaltfernFilter*> screen_filters;  // the configured chain; the registry owns them
    struct ProfileOverrideRule {
        String key;
        KeyValueType type;
        double min, max;
        String choices;
    };
    Array<ProfileOverrideRule> extra_profile_overrides;


    // ---- Factories by type name and command words (factories.cpp). ----

    // Each registers its family's built-in prototypes by type name, in order, and then asks
    // every delegate to add the game's own (factories.h holds the registries).
    void RegisterActorRenderers();
    void RegisterAnimationControllers();
    void RegisterAIClasses();
    void RegisterStageObjectRenderables();

    // "null" and the framework's command words, their ids kept in the framework's table.
    void RegisterFrameworkCommandWords();
    // Remembers the word count (the first game id), registers the game's words into the
    // game's table, then lets every delegate register its own (command_words.h).
    void RegisterGameCommandWords();

    // ---- Task queue and message console (task_queue.cpp, message_console.cpp). ----
    // Timed on-screen messages: warnings and editor notices.
    CobaltfernConsole console;

    // ---- Engine resources: the asset manager (asset_manager.cpp). ----


    // ---- Mods (mod_manager.cpp): the mod list, the enabled states and their search paths. ----
    ModManager mods;

    // ---- Start-up and shutdown (framework_startup.cpp). ----
    // False, after a popup, when "cobaltfern.xml" or "friend-groups.xml" is missing: the
    // program's Init then fails and the engine shuts down.
    static bool CheckSettingsFiles();
    // The registry phase of start-up, behind the loading screen (on the "Loader" thread unless
    // NO_MULTITHREADED_LOADING); stops at the quit checks.
    void Initialize();
    void LoadEngineAssets();
    // Main thread, once the loading screen is done.
    void FinishStartup();
    // Tears down what start-up built (also after a start-up cut short by a quit): waits for
    // the loader thread first, then releases every part that was built.
    void Shutdown();
    // Rebuilds the damage-type list: 0 UNSPECIFIED to 12 RADIANT (damage_types.cpp).
    void RegisterDamageTypes();
    // The lock "StageObjectPUIDs", the engine bitmaps and font, the tag ids and the screens.
    void AcquireEngineResources();

    // The loader thread's owner marks its thread running before it starts it and finished
    // (its last action) when the thread function returns; Shutdown waits for the mark.
    void MarkLoaderThreadStarted() { loader_running.store(true, std::memory_order_release); }
    void MarkLoaderThreadFinished() { loader_running.store(false, std::memory_order_release); }
    bool IsLoaderThreadRunning() const { return loader_running.load(std::memory_order_acquire); }

    // The parts of start-up that exist, so that Shutdown releases exactly those.
    enum StartupPart : uint32_t {
        STARTUP_CACHE_LOCK = 1u << 0,
        STARTUP_ENGINE_RESOURCES = 1u << 1,
        STARTUP_DAMAGE_TYPES = 1u << 2,
        STARTUP_CONSOLE = 1u << 3,
        STARTUP_FRAMEWORK_DELEGATES = 1u << 4,
        STARTUP_GENERAL_VM = 1u << 5,
        STARTUP_SETTINGS = 1u << 6,
        STARTUP_TASK_QUEUE = 1u << 7,
        STARTUP_SCRIPT_API = 1u << 8,
        STARTUP_CONTROLLER_BUTTONS = 1u << 9,
        STARTUP_COMMAND_WORDS = 1u << 10,
        STARTUP_FACTORIES = 1u << 11,
        STARTUP_GAME = 1u << 12,
    };
    bool HasBuilt(StartupPart part) const { return (startup_built & part) != 0; }

    // Resources and ids that stages and editors use; the bitmaps and the font belong to the
    // asset manager.
    struct EngineResources {
        dr_bitmap_t* light_white = nullptr;
        dr_bitmap_t* interaction_marker = nullptr;
        dr_bitmap_t* button_hold_icon = nullptr;
        dr_bitmap_t* button_hold_circle = nullptr;
        dr_bitmap_t* tripatch_line = nullptr;
        dr_font_t* small_font = nullptr;
        int tag_ground_texture = 0, tag_ground_tile = 0, tag_foliage = 0, tag_point_normals_up = 0;
        int tag_colorable = 0, tag_stairs = 0, tag_decal = 0;
        Tags particle_tags;
        Screen* stage_screen = nullptr;
        Screen* stage_editor_screen = nullptr;
        Screen* stage_map_compiler_screen = nullptr;
        Screen* stage_optimizer_screen = nullptr;
    };
    EngineResources engine_resources;
    dr_mutex_t* actor_type_cache_lock = nullptr;  // "CobaltfernCache"
    SQVM* general_vm = nullptr;                  // "CF_GENERAL"
    bool stage_editor_available = false;
    uint32_t startup_built = 0;
    std::atomic<bool> loader_running{false};
    // A screen reinitialisation that arrived while the loader thread still lays out the
    // screens it preloads: handed to the screens once the loader has finished.
    dr_event_t deferred_reinitialize = {};
    bool reinitialize_deferred = false;
    bool assets_loaded = false;
    StageObjectAllocator* stage_object_allocator = nullptr;  // the stage-object pools

    // ---- Moving between stages and the stage editor (game_manager.cpp). ----
    // Nothing while "LoadingStage" is in the stack; otherwise the active delegate's
    // OnBeforeLoadStageWithLoadingScreen, the main stage marked freeing, the path sent to
    // "LoadingStage" and a transition to it (which queues the load).
    void LoadStageWithLoadingScreen(const char* path);
    // 1: restart the stage in the editor (timeline event "StageEditor"); 2: edit the current
    // stage (push "StageEditor"); other modes nothing.
    void OpenStageEditor(int mode);
    void RestartStageInEditor(const char* path);
    // Loads the stage and saves it to the same file; false when either failed.
    bool ResaveStage(const char* path);
    // Loads the stage into the main stage (stage editor open), saves it to the file the path
    // resolves to, then loads, marks wholly modified, saves and unloads every chunk. A stage
    // that does not load is not saved (the main stage would hold something else): false, with a
    // warning on the console.
    bool LoadAndSaveStage(const char* path);
    // Sends the screen message unless that screen is disabled.
    void SendMessageUnlessDisabled(const char* screen, const char* key, const char* text);

    // ---- Entry points of the editors and development screens (editor_entry_points.cpp). ----
    // The first of "KeyValueStoreEditor", "KeyValueStoreEditorSublevel1" and
    // "KeyValueStoreEditorSublevel2" not in the screen stack; with all three stacked a popup
    // and null.
    Screen* GetFreeKeyValueStoreEditor();
    // Opens the free key-value editor on a store (null store: nothing, null) and pushes it on
    // top; the editor is told the store, its texts, the caller screen and its permissions.
    Screen* OpenKeyValueStoreEditor(KeyValueStore* store, const char* help_text, const char* return_message,
                                    bool allow_adding_and_editing_keys, bool allow_editing_values);
    // The same for a stage object's key values (the editor is given the object).
    Screen* OpenStageObjectKeyValueEditor(StageObject* object, const char* help_text, const char* return_message,
                                          bool allow_adding_and_editing_keys, bool allow_editing_values);
    // Pushes "ActorInteractions" on an actor's interactions, or on an actor type's.
    void OpenActorInteractions(SOActor* actor);
    void OpenActorTypeInteractions(ActorType* type);
    // The first delegate's tools of that category, in its order. The tools stay the
    // delegate's; the caller owns only the list.
    Array<EditorTool*> GetEditorTools(int32_t category);
    // Fills the screen's buttons "<prefix>0".."<prefix>9" (stopping at the first missing one)
    // with the category's tools; without tools button 0 says so.
    void FillEditorToolButtons(Screen* screen, int32_t category, const char* prefix);
    // The first delegate's tool named by the component's action, given the click context and
    // handed to the delegate; null for an empty action or an unknown tool.
    EditorTool* ClickEditorTool(UIComp* comp, const EditorToolClickContext& context);
    // Opens a file or folder with the system, found through the search paths.
    void OpenPath(const char* path);
    void DisableScreenOutsideDevelopment(Screen* screen) override;
    // Loads and saves every actor type under "actors/" (animation sets left out), so each file
    // takes the current format; each save replaces its file only once the new text is written.
    void LoadAndSaveAllActorTypes();

    // ---- The framework frame (framework_frame.cpp). ----
    // Main thread, once per frame: the account manager, the screens, then (once every screen is
    // loaded and the framework is initialised) the heavy-op budget reset, the console and the
    // task queue.
    void Update(float dt);
    // The screens, the console, the account manager's prompts and the statistics overlay.
    void Draw(float dt);
    // True when the event was handled: the account manager first, the developer keys and texts,
    // then the screens.
    bool HandleEvent(dr_event_t* event);
    // Time spent in Update and Draw, for the statistics overlay (main thread).
    struct FrameTiming {
        bool update_in_progress = false;
        int64_t update_start_ns = 0;
        int64_t update_total_ns = 0;
        bool draw_in_progress = false;
        int64_t draw_start_ns = 0;
        int64_t draw_total_ns = 0;
    };
    static FrameTiming frame_timing;

private:
    CobaltfernFramework() = default;
};
