// The developer screen "StageCreator": builds a large multichunk stage from a creator script (its
// target stage, size and ordered steps) on the worker thread "StageCreator", showing progress.
#pragma once

#include <stdint.h>

#include <atomic>
#include <mutex>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

class DMDatabase;
class DMNode;
class Stage;
class StageChunk;
class StageCreatorOperation;

// What the creator asked of the editor, from any thread: the popups it showed (their texts
// also go to the log) and the stages it asked the stage editor to open.
struct StageCreatorEditorRequests {
    std::mutex lock;
    Array<String> popups;         // "title: text", in order
    Array<String> opened_stages;  // the names the stage editor was asked to open
};
StageCreatorEditorRequests& GetStageCreatorEditorRequests();

class ScreenStageCreator : public Screen {
public:
    static constexpr const char* kName = "StageCreator";
    // Creator scripts are picked from here.
    static constexpr const char* kScriptFolder = "res://data-src/stage-creator/";
    // Loaded chunks are freed down to this many after every chunk of the finishing pass.
    static constexpr int kLoadedChunkLimit = 16;

    ScreenStageCreator();
    // Cancels a run still going and waits for its worker.
    ~ScreenStageCreator() override;

    // Outside the development environment only disables the screen; otherwise the UI from
    // "editor/ui", the editor-screen options and the eleven operation objects.
    bool OnLoad() override;
    // Cancels and waits for a run, then destroys the operations.
    void OnUnload() override;
    void OnDraw() override;
    // Texts, sliders and which controls show; sleeps 20 ms while a run goes on.
    void OnUpdate(float dt) override;
    // Clears the stage editor's undo, turns chunk map images off, drops the script and frees the
    // main stage's content.
    void OnEnter() override;
    // Leaving cancels a run; a deferred pop finishes once the worker has ended, so the frames go
    // on meanwhile (and the worker gets the main-thread access it may wait for).
    void OnBeforeLeave() override;
    bool CanFinishLeaving() override;
    // Cancels a run and waits for its worker (the main stage is used again after this screen),
    // then turns chunk map images back to what they were.
    void OnLeave() override;
    void OnBackAction() override;
    // "SelectCreatorScript", "Run", "Cancel", "OpenInEditor", "Close".
    bool OnClick(UIComp* comp) override;
    // "FileSelected": the picked creator script.
    void OnScreenMessage(const char* key, const char* value) override;

    // Main thread, not while running: unloads the previous script, loads the file's (none for
    // null or a path outside the resource and user roots) and resets the texts.
    void SelectCreatorScript(const char* file);
    // The worker's body: the whole run of the selected script.
    void RunCreatorScript();
    // Worker: one step with its node: prepare, describe, run unless disabled, finish.
    void RunOperation(StageCreatorOperation* operation, const DMNode* node);
    // Gives each object filed in the chunk whose id another of the chunk's objects holds too,
    // or whose id lies outside the chunk's range, the lowest free id of the chunk's range.
    void ReassignChunkPUIDs(StageChunk* chunk);

    // Whether a worker thread is still on its way (it may be past clearing running).
    bool IsWorkerActive() const { return worker_active.load(); }
    // Main thread: cancels the run and waits until its worker has ended; with open_access the
    // caller holds the frame's main-thread access, which is opened while waiting so that a worker
    // waiting for it can go on.
    void StopWorker(bool open_access);
    // The name of the step running now (handed over under the screen's lock).
    String GetCurrentOperationName();
    // What the operation list holds, in order.
    const Array<StageCreatorOperation*>& GetOperations() const { return operations; }

    String script_file_name;
    DMDatabase* script_database = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool> cancel{false};
    Stage* stage = nullptr;
    // -1 while preparing, 0..n-1 while running step i, n while finishing.
    std::atomic<int32_t> operation_index{0};
    std::atomic<int32_t> operation_count{0};
    std::atomic<float> progress{0.0f};
    std::atomic<uint32_t> start_time{0};
    std::atomic<uint32_t> end_time{0};
    // "UsePreviewSize" as it was when the run started.
    std::atomic<bool> use_preview_size{false};
    bool saved_chunk_map_setting = false;

private:
    static void ThreadMain(void* data);
    bool StartRun();
    void OpenInEditor();
    void SetCurrentOperationName(const char* text);
    // Worker: the component's text under the main-thread access lock.
    void SetTextLocked(const char* comp_name, const char* text);
    void ShowTextsForScript();
    void UpdateProgressTexts();
    // Worker, the run's parts; false ends the run.
    bool CheckScript();
    bool PrepareStage(const char* filename, int32_t width, int32_t height);
    void CreateNewStage(const char* filename, int32_t width, int32_t height);
    void RunOperations();
    void FinishChunks();
    void EndRun(const char* result);
    StageCreatorOperation* FindOperation(const char* operation_name) const;

    Array<StageCreatorOperation*> operations;  // owned
    std::mutex name_lock;
    String current_operation_name;  // under name_lock
    std::atomic<bool> worker_active{false};
};
