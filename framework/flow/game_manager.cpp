#include "framework/flow/game_manager.h"

#include <strings.h>

#include <cstring>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/data/profile.h"
#include "engine/data/search_paths.h"
#include "engine/graphics/draw_values.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/flow/screen_stage.h"
#include "framework/render/stage_renderer.h"
#include "framework/screens/screen.h"
#include "framework/screens/profile_services.h"
#include "framework/screens/screen_manager.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/screens/timeline.h"
#include "framework/screens/timeline_games.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"

namespace {

// The registry: filled by the implementations' static initialisers, before main.
GameImplementation* implementations[GameManager::kMaxImplementations];
int implementation_count = 0;

bool StartTimelineGameLevel(const char* game, const char* level) {
    GameManager& games = GameManager::Instance();
    if (!games.SetActiveGame(game)) return false;
    games.GetActiveGame()->InitLevel(level);
    return true;
}

// The timeline starts and saves games through this record; filled before main.
[[maybe_unused]] const bool kTimelineGamesRegistered =
    (GetTimelineGames() = TimelineGames{StartTimelineGameLevel,
                                        [](const char* event_name) { GameManager::Instance().SaveState(event_name); }},
     true);

}  // namespace

GameManager& GameManager::Instance() {
    static GameManager manager;
    return manager;
}

void GameManager::Initialize() {
    if (!save_lock && dr && dr->threading) save_lock = dr->threading->DR_Threading_CreateMutex("GM_SAVEGAME");
}

void GameManager::Shutdown() {
    active = nullptr;
    if (save_lock && dr && dr->threading) dr->threading->DR_Threading_DestroyMutex(save_lock);
    save_lock = nullptr;
}

void GameManager::Register(GameImplementation* implementation) {
    if (!implementation || implementation_count >= kMaxImplementations) return;
    for (int i = 0; i < implementation_count; i++) {
        if (implementations[i] == implementation && dr && dr->DR_Log) {
            dr->DR_Log(1, "Trying to add already registered game imp '%s' to GameManager.", implementation->GetName());
            break;
        }
    }
    Instance().loaded[implementation_count] = false;
    implementations[implementation_count++] = implementation;
}

bool GameManager::SetActiveGame(const char* name) {
    int found = -1;
    if (name) {
        if (strcasecmp(name, "!DEFAULT") == 0) {
            if (implementation_count > 0) found = 0;
        } else {
            for (int i = 0; i < implementation_count; i++) {
                const char* implementation_name = implementations[i]->GetName();
                if (implementation_name && strcmp(implementation_name, name) == 0) {
                    found = i;
                    break;
                }
            }
        }
    }
    if (found < 0) {
        active = nullptr;
        if (name && dr && dr->DR_Log) dr->DR_Log(1, "GameManager::SetActiveGame - Unknown game imp name '%s'", name);
        return false;
    }
    active = implementations[found];
    if (!loaded[found]) {
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Loading Game '%s'..", active->GetName());
        active->Load();
        loaded[found] = true;
    }
    return true;
}

void GameManager::Unload(GameImplementation* implementation) {
    for (int i = 0; i < implementation_count; i++) {
        if (implementations[i] != implementation || !loaded[i]) continue;
        if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("Unloading Game '%s'..", implementation->GetName());
        implementation->Unload();
        loaded[i] = false;
        return;
    }
}

void GameManager::SaveState(const char* event_name) {
    if (!active) return;
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    const char* timeline = Timeline::GetActiveTimelineName();
    profile->SetValue("!SAVE_STATE", "timeline", "value", timeline ? timeline : "");
    if (timeline) {
        profile->SetValue("!TIMELINES", timeline, "event", event_name ? event_name : "");
        profile->SetValue("!TIMELINES", timeline, "game", active->GetName());
    }
    // The state is on disk before this returns.
    ProfileServicesSaveProfilesNow();
}

int GameManager::GetImplementationCount() { return implementation_count; }

GameImplementation* GameManager::GetImplementation(int index) {
    return index >= 0 && index < implementation_count ? implementations[index] : nullptr;
}

bool GameManager::IsLoaded(int index) const { return index >= 0 && index < implementation_count && loaded[index]; }

// ---- GameStage. ----

namespace {

CobaltfernFramework& Framework() { return CobaltfernFramework::Instance(); }
CobaltfernDelegate* ActiveDelegate() { return Framework().GetActiveDelegate(); }
ScreenManager& Screens() { return ScreenManager::Instance(); }

bool Setting(EngineSetting setting) {
    return Framework().HasBuilt(CobaltfernFramework::STARTUP_SETTINGS) && Framework().GetSettingBoolean(setting);
}

void ResetDrawState() {
    if (!dr || !dr->graphics) return;
    dr->graphics->DR_Graphics_SetBlend(1);
    draw_values::Color(1.0f, 1.0f, 1.0f);
    draw_values::Alpha(1.0f);
}

// The engine's key codes of the two modifier keys the editor shortcuts test.
const int32_t kKeyControl = 17;
const int32_t kKeyAlt = 18;

bool IsKeyDown(int32_t key) { return dr && dr->DR_GetKeyStatei && dr->DR_GetKeyStatei(key) != 0; }

// The game implementation "Stage", which runs the main stage.
class GameStage : public GameImplementation {
public:
    GameStage() { GameManager::Register(this); }
    const char* GetName() override { return "Stage"; }
    bool IsRunning() override { return true; }

    bool InitLevel(const char* path) override {
        Stage* stage = Framework().main_stage;
        if (!stage) return false;
        // 1.
        stage->SetOwnerThread();
        const uint32_t start = dr && dr->DR_GetTime ? dr->DR_GetTime() : 0;
        // 2.
        CobaltfernDelegate* delegate = ActiveDelegate();
        const bool loaded = delegate && delegate->LoadStage(stage, path);
        // 3.
        if (dr && dr->DR_DebugPrint)
            dr->DR_DebugPrint("Init level '%s' took %d msecs.", path ? path : "(null)",
                              static_cast<int>((dr->DR_GetTime ? dr->DR_GetTime() : 0) - start));
        // 4.
        ControllerButtons::Global().ClearKeyStates();
        // 5. A stage that did not load is not played: the caller reports the failure.
        if (!loaded) return false;
        if (!CobaltfernFramework::IsQuitRequested()) {
            // The game plays this stage (an editor opened over it later sees it so).
            stage->game_mode = true;
            stage->StartGame();
        }
        return true;
    }

    void Update(float dt) override {
        Stage* stage = Framework().main_stage;
        if (!stage) return;
        // 1.
        if (Setting(SETTING_pause_stage_when_window_not_in_focus) && !stage->stage_editor_open &&
            !Screens().application_focused)
            dt = 0.0f;
        // 2.
        if (stage->paused) return;
        // 3.
        if (Screens().IsNamedScreenInStack("EngineSettings")) dt = 0.0f;
        // 4.
        ControllerButtons::Global().Update(dt);
        stage->Update(dt);
    }

    void DrawBackground() override { ResetDrawState(); }

    void DrawStage() override {
        Stage* stage = Framework().main_stage;
        if (!Framework().GetSettingBoolean(SETTING_rendering_enabled) || !stage || !stage->initialised) return;
        ResetDrawState();
        CobaltfernDelegate* delegate = ActiveDelegate();
        if (!delegate) return;
        // A renderer that has not drawn since its stage was set up asks for the camera's set-up.
        if (stage->renderer && stage->renderer->IsAwaitingFirstFrame() && stage->active_camera) {
            delegate->OnCameraUpdate(Screen::FindScreen("Stage"), stage, stage->active_camera);
        }
        delegate->RenderStage(nullptr, stage, stage->active_camera);
    }

    void DrawForeground() override {
        ResetDrawState();
        Stage* stage = Framework().main_stage;
        CobaltfernDelegate* delegate = ActiveDelegate();
        if (stage && !stage->stage_editor_open && delegate) delegate->DrawAfterStage(stage);
    }

    bool HandleEvent(dr_event_t* event) override {
        if (!event) return false;
        CobaltfernFramework& framework = Framework();
        if (framework.stage_editor_available && event->type == DR_EVENT_KEY_DOWN) {
            const int32_t key = event->key.key;
            if (key == 69 && IsKeyDown(kKeyAlt)) {
                framework.OpenStageEditor(1);
                return true;
            }
            if (key == 69 && IsKeyDown(kKeyControl)) return true;
            if (key == 89 && IsKeyDown(kKeyAlt)) {
                framework.OpenStageEditor(2);
                return true;
            }
            if (key == 70 && IsKeyDown(kKeyAlt)) {
                Screens().PushScreenByName("EditorFlyMode", 0);
                return true;
            }
        }
        CobaltfernDelegate* delegate = ActiveDelegate();
        if (delegate) {
            if (delegate->ShouldForwardKeyEvent(Screens().GetScreenFromTop(0), event))
                ControllerButtons::Global().HandleEvent(event);
            delegate->OnKeyEvent(event);
        }
        return true;
    }

    bool HandleClick(UIComp* component) override {
        if (!component) return false;
        if (strcmp(component->name.c_str(), "Editor") == 0) {
            Framework().SendMessageUnlessDisabled("StageEditor", "EnterMode", "RESTART_STAGE");
            Screens().PushScreenByName("StageEditor", 0);
            return true;
        }
        if (strcmp(component->name.c_str(), "EngineSettings") == 0) {
            Screens().PushScreenByName("EngineSettings", 0);
            return true;
        }
        return false;
    }
};

GameStage game_stage;
// The screen lives beside the game it shows, so that the two are linked in together.
ScreenStage screen_stage;

}  // namespace

GameImplementation* GetGameStage() { return &game_stage; }
ScreenStage* GetScreenStage() { return &screen_stage; }

// ---- The framework's entry points between stages and the stage editor. ----

void CobaltfernFramework::LoadStageWithLoadingScreen(const char* path) {
    ScreenManager& screens = Screens();
    if (screens.IsNamedScreenInStack("LoadingStage")) return;
    if (CobaltfernDelegate* delegate = GetActiveDelegate()) delegate->OnBeforeLoadStageWithLoadingScreen(main_stage, path);
    if (main_stage) main_stage->freeing = true;
    screens.SendScreenMessageByName("LoadingStage", "Stage", path ? path : "");
    screens.TransitionToScreen("LoadingStage");
}

void CobaltfernFramework::OpenStageEditor(int mode) {
    if (mode == 1) {
        SendMessageUnlessDisabled("StageEditor", "EnterMode", "RESTART_STAGE");
        Timeline::StartEvent("StageEditor", TimelineEventOptions());
    } else if (mode == 2) {
        SendMessageUnlessDisabled("StageEditor", "EnterMode", "EDIT_CURRENT_STAGE");
        Screens().PushScreenByName("StageEditor", 0);
    }
}

void CobaltfernFramework::RestartStageInEditor(const char* path) {
    if (!path || !main_stage) return;
    main_stage->stage_editor_open = true;
    main_stage->started_from_editor = false;
    main_stage->prebuilt = false;
    main_stage->Load(path);
    SendMessageUnlessDisabled("StageEditor", "PushUndo", "");
    SendMessageUnlessDisabled("StageEditor", "EnterMode", "RESTART_STAGE");
    Timeline::StartEvent("StageEditor", TimelineEventOptions());
}

bool CobaltfernFramework::ResaveStage(const char* path) {
    if (!path || !main_stage) return false;
    main_stage->stage_editor_open = true;
    main_stage->prebuilt = false;
    if (!main_stage->Load(path)) return false;
    // Written back to the file it was read from.
    const String found = DRI_FindInSearchPaths(path, nullptr);
    const char* target = found.IsEmpty() ? path : found.c_str();
    bool saved = main_stage->Save(target, false);
    if (!main_stage->IsMultichunk()) return saved;
    // Every chunk file is rewritten; a chunk that was not loaded goes again afterwards.
    for (int32_t i = 0; i < main_stage->GetChunkCount(); i++) {
        StageChunk* chunk = main_stage->GetChunk(i);
        if (!chunk) continue;
        const bool was_loaded = chunk->IsLoaded();
        if (!was_loaded && !chunk->Load()) continue;
        chunk->MarkDirty(CHUNK_DIRTY_ALL);
        saved = chunk->Save() && saved;
        if (!was_loaded) chunk->Unload();
    }
    return saved;
}

void CobaltfernFramework::SendMessageUnlessDisabled(const char* screen, const char* key, const char* text) {
    Screen* target = Screen::FindScreen(screen);
    if (target && target->disabled) return;
    Screens().SendScreenMessageByName(screen, key, text);
}
