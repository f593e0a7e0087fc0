// The stage creator screen driven through its controls: a creator script run on the worker thread
// "StageCreator" over a small multichunk stage in memory, its texts at the end, scripts that stop
// early or are refused, leaving during a run, and the area and whole-stage steps.
#include "game/levelgen/stage_creator/stage_creator_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/threading.h"
#include "engine/data/key_value_store.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/puid_manager.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "game/levelgen/stage_creator/stage_creator_operation.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/project_resources.h"

namespace {

const char* const kScript = "data-src/stage-creator/test-script.xml";
const char* const kTarget = "user://creator-test/index.xml";
const char* const kPasteRoom = "data-src/stage-creator/paste-room.xml";

// What the worker did, seen from its own thread (the file opens run there) and read by the test
// once the worker has ended.
struct WorkerProbe {
    std::mutex lock;
    std::vector<std::string> thread_names;
    int most_loaded_chunks = 0;
    std::vector<std::string> opened;  // paths the worker opened, in order
    // Runs on the worker at each file it opens; may set the screen's cancel flag.
    std::function<void(const std::string&)> on_worker_open;
};

WorkerProbe& Probe() {
    static WorkerProbe probe;
    return probe;
}

std::atomic<bool> g_development{true};
Stage* g_probed_stage = nullptr;
int (*g_real_create_thread)(const char*, dr_thread_function_t, void*, int) = nullptr;

bool DevelopmentFeature(const char* name) {
    return g_development.load() && name && strcmp(name, "COBALTFERN_DEVELOPMENT_ENVIRONMENT") == 0;
}

int RecordingCreateThread(const char* name, dr_thread_function_t function, void* data, int flags) {
    {
        std::lock_guard<std::mutex> hold(Probe().lock);
        Probe().thread_names.push_back(name ? name : "");
    }
    return g_real_create_thread(name, function, data, flags);
}

// The screen's waits stay in the code; the tests do not wait them out.
void ShortSleep(int) { DR_Threading_Yield(); }

bool RecordDirectory(const char*) { return true; }

class StageCreatorScreenTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        g_development = true;
        {
            std::lock_guard<std::mutex> hold(Probe().lock);
            Probe().thread_names.clear();
            Probe().opened.clear();
            Probe().most_loaded_chunks = 0;
            Probe().on_worker_open = nullptr;
        }
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, DevelopmentFeature);
        dr_threading_api_t* threading = services_.engine->Patch(&dr_api_t::threading);
        g_real_create_thread = threading->DR_Threading_CreateThread;
        threading->DR_Threading_CreateThread = RecordingCreateThread;
        threading->DR_Threading_Sleep = ShortSleep;
        services_.engine->Patch(&dr_api_t::fs)->DR_FileSystem_CreateDirectory = RecordDirectory;
        SetInteger(SETTING_stage_chunk_terrain_chunk_size, 10);
        SetBoolean(SETTING_threaded_stage_chunk_loading, false);
        SetBoolean(SETTING_load_stage_chunk_jpgs, true);
        Files()["editor/ui/StageCreator.xml"] = ProjectResource("editor/ui/StageCreator.xml");
        Files()[kPasteRoom] = ProjectResource(kPasteRoom);
        ASSERT_FALSE(Files()["editor/ui/StageCreator.xml"].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        CobaltfernFramework::Instance().main_stage = &stage_;
        g_probed_stage = &stage_;
        test_support::MemoryFiles().on_open = [](const std::string& path, std::unique_lock<std::mutex>&) {
            if (DR_Threading_IsMainThread()) return;
            std::function<void(const std::string&)> hook;
            {
                std::lock_guard<std::mutex> hold(Probe().lock);
                Probe().opened.push_back(path);
                const int loaded = g_probed_stage->loaded_chunks.Count();
                Probe().most_loaded_chunks = std::max(Probe().most_loaded_chunks, loaded);
                hook = Probe().on_worker_open;
            }
            if (hook) hook(path);
        };
        // The frame holds the main thread's access; workers get it while the frame opens it.
        DRI_LockMainThreadAccess();
        screen_.reset(new ScreenStageCreator());
        ASSERT_TRUE(Screen::Preload(screen_.get()));
    }

    void TearDown() override {
        if (screen_) screen_->StopWorker(true);
        DRI_UnlockMainThreadAccess();
        test_support::MemoryFiles().on_open = nullptr;
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        screen_.reset();
        Screen::UnloadAllScreens();
        ScreenFilePicker::Close();
        ClearRequests();
        DataManager& data = DataManager::GetProgramInstance();
        for (const char* name : {kScript, kTarget, kPasteRoom}) data.UnloadDatabaseByName(name);
        CobaltfernFramework::Instance().main_stage = nullptr;
        for (EngineSetting setting : overridden_) CobaltfernFramework::Instance().setting_handles[setting] = nullptr;
        ActorStageTest::TearDown();
    }

    void SetBoolean(EngineSetting setting, bool on) {
        CobaltfernFramework::Instance().setting_handles[setting] =
            settings_.SetKeyValueBoolean(std::to_string(setting).c_str(), on);
        overridden_.push_back(setting);
    }
    void SetInteger(EngineSetting setting, int32_t value) {
        CobaltfernFramework::Instance().setting_handles[setting] =
            settings_.SetKeyValueInteger(std::to_string(setting).c_str(), value);
        overridden_.push_back(setting);
    }

    static std::map<std::string, std::string>& Files() { return ui_test::UIServices::Files(); }

    // A creator script: the "info" nodes and the "operations" nodes as given (no array when null).
    static void Script(const std::string& info, const char* operations) {
        std::string text = "<?xml version=\"1.0\"?><root><array id=\"info\">" + info + "</array>";
        if (operations) text += std::string("<array id=\"operations\">") + operations + "</array>";
        Files()[kScript] = text + "</root>";
        DataManager::GetProgramInstance().UnloadDatabaseByName(kScript);
    }
    static std::string Info(const char* size, const char* create = "1") {
        std::string info = std::string("<node id=\"filename\" value=\"") + kTarget + "\"/>";
        if (size) info += std::string("<node id=\"stage_size\" value=\"") + size + "\"/>";
        if (create) info += std::string("<node id=\"create_new_stage\" value=\"") + create + "\"/>";
        return info;
    }

    void Frames(int count) {
        for (int i = 0; i < count; i++) ScreenManager::Instance().UpdateScreens(0.05f);
    }
    void Enter() {
        ScreenManager::Instance().PushScreen(screen_.get(), 0);
        Frames(8);
    }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    // Picks the script through the file picker, as the user does.
    void Select(const char* file) {
        Click("SelectCreatorScript");
        ScreenFilePicker::PickFile(file);
        Frames(1);
    }
    // Lets frames run (opening the main thread's access as the engine's frame does) until the
    // worker has ended, then one more frame for the texts.
    void RunToEnd() {
        Click("Run");
        WaitWhile([this] { return screen_->IsWorkerActive(); });
        ASSERT_FALSE(screen_->IsWorkerActive());
        Frames(1);
    }
    // Frames every few milliseconds, the main thread's access opened in between, while the
    // condition holds (a minute at most).
    void WaitWhile(const std::function<bool()>& condition) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int i = 0; condition() && std::chrono::steady_clock::now() < until; i++) {
            DRI_OpenMainThreadAccess();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (i % 10 == 0) Frames(1);
        }
    }
    std::string Text(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        return comp ? ScreenManager::Instance().GetCompText(comp, "").c_str() : "(none)";
    }
    bool Visible(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        return comp && comp->IsVisible();
    }
    static std::vector<std::string> Popups() {
        StageCreatorEditorRequests& requests = GetStageCreatorEditorRequests();
        std::lock_guard<std::mutex> hold(requests.lock);
        std::vector<std::string> texts;
        for (int i = 0; i < requests.popups.Count(); i++) texts.push_back(requests.popups[i].c_str());
        return texts;
    }
    static bool Recorded(test_support::MessageKind kind, const std::string& start) {
        for (const std::string& text : test_support::Texts(kind)) {
            if (text.rfind(start, 0) == 0) return true;
        }
        return false;
    }
    static bool Printed(const std::string& start) { return Recorded(test_support::MessageKind::kDebugPrint, start); }
    static void ClearRequests() {
        StageCreatorEditorRequests& requests = GetStageCreatorEditorRequests();
        std::lock_guard<std::mutex> hold(requests.lock);
        requests.popups.Clear();
        requests.opened_stages.Clear();
    }
    static int Opens(const std::string& path) {
        std::lock_guard<std::mutex> hold(Probe().lock);
        return static_cast<int>(std::count(Probe().opened.begin(), Probe().opened.end(), path));
    }
    static std::string ChunkFile(int x, int y) {
        char name[64];
        snprintf(name, sizeof(name), "user://creator-test/chunk-%03d-%03d.stage", x, y);
        return name;
    }
    // The created stage read back whole (main thread, after the run); the object of that id or null.
    StageObject* LoadAndFind(const char* id) {
        EXPECT_TRUE(stage_.Load(kTarget));
        const float everything[6] = {0, 0, -10000, stage_.width * 60.0f, stage_.height * 60.0f, 10000};
        stage_.RequestChunksInRectangle(everything, true, 0.0f);
        return stage_.GetStageObjectById(id);
    }

    std::unique_ptr<ScreenStageCreator> screen_;
    KeyValueStore settings_;
    std::vector<EngineSetting> overridden_;
};

TEST_F(StageCreatorScreenTest, AScriptBuildsAMultichunkStageOnItsThread) {
    // 5 x 5 chunks of 20 cells: more than the sixteen that may be loaded at once.
    Script(Info("100x100"),
           "<node operation=\"PASTE_STAGE\" stage=\"data-src/stage-creator/paste-room.xml\" chunk_x=\"2\" "
           "cell_y=\"3\" paste_z=\"0\"/><node operation=\"SMOOTH_GROUND\" iterations=\"1\"/>");
    Enter();
    Select(kScript);
    EXPECT_EQ(kScript, Text("SelectCreatorScript"));
    EXPECT_EQ(std::string("Creates stage '") + kTarget +
                  "' with size 100x100. Current folder contents will be overwritten!",
              Text("Desc"));
    RunToEnd();

    EXPECT_EQ(std::vector<std::string>{"StageCreator"}, Probe().thread_names);
    EXPECT_EQ("Done.", Text("Result"));
    EXPECT_TRUE(Visible("OpenInEditor"));
    EXPECT_TRUE(Visible("Result"));
    EXPECT_TRUE(Visible("Close"));
    // The elapsed time is the clock's; a slow run may pass a second.
    EXPECT_EQ(0u, Text("ProgressText_Total").rfind("Finalizing (elapsed 00:0", 0)) << Text("ProgressText_Total");
    EXPECT_EQ("Finishing up: 100.0%", Text("ProgressText_Operation"));
    EXPECT_LE(Probe().most_loaded_chunks, ScreenStageCreator::kLoadedChunkLimit);
    EXPECT_GT(Probe().most_loaded_chunks, 0);
    EXPECT_LE(stage_.loaded_chunks.Count(), ScreenStageCreator::kLoadedChunkLimit);
    for (int y = 0; y < 5; y++) {
        for (int x = 0; x < 5; x++) EXPECT_TRUE(Files().count(ChunkFile(x, y))) << x << " " << y;
    }
    EXPECT_TRUE(Printed("Creating stage creator thread."));
    EXPECT_TRUE(Printed("RunOperation #0: 'PASTE_STAGE': data-src/stage-creator/paste-room.xml"));
    EXPECT_TRUE(Printed("RunOperation #1: 'SMOOTH_GROUND': 1 iterations"));
    EXPECT_TRUE(Printed("Exiting stage creator thread."));

    // Chunk 2 of 20 cells puts the room at cell x 40; its marker stands at (120, 120) in it.
    StageObject* marker = LoadAndFind("room_centre");
    ASSERT_NE(marker, nullptr);
    EXPECT_FLOAT_EQ(40 * 60 + 120.0f, marker->transform.stage_position[0]);
    EXPECT_FLOAT_EQ(3 * 60 + 120.0f, marker->transform.stage_position[1]);

    Click("OpenInEditor");
    {
        StageCreatorEditorRequests& requests = GetStageCreatorEditorRequests();
        std::lock_guard<std::mutex> hold(requests.lock);
        ASSERT_EQ(1, requests.opened_stages.Count());
        EXPECT_STREQ(kTarget, requests.opened_stages[0].c_str());
    }
    // The stage is loaded into the main stage, open in the editor.
    EXPECT_TRUE(stage_.stage_editor_open);
    EXPECT_STREQ(kTarget, stage_.filename.c_str());
}

TEST_F(StageCreatorScreenTest, TheProjectsCreatorScriptBuildsItsStage) {
    const char* const script = "data-src/stage-creator/demo-stage.xml";
    Files()[script] = ProjectResource(script);
    ASSERT_FALSE(Files()[script].empty());
    Enter();
    Select(script);
    RunToEnd();
    EXPECT_EQ("Done.", Text("Result"));
    EXPECT_TRUE(Popups().empty());
    EXPECT_TRUE(Files().count("user://created-stages/demo/chunk-001-001.stage"));
    // The script's stage key values are in the saved index.
    EXPECT_NE(std::string::npos, Files()["user://created-stages/demo/index.xml"].find("made_by=\"stage creator\""));
    DataManager::GetProgramInstance().UnloadDatabaseByName(script);
    DataManager::GetProgramInstance().UnloadDatabaseByName("user://created-stages/demo/index.xml");
}

TEST_F(StageCreatorScreenTest, ScriptsThatCannotRunSayWhy) {
    struct Case {
        const char* name;
        std::string info;
        const char* operations;
        std::vector<std::string> popups;
        const char* result;
    } cases[] = {
        {"no operations", Info("40x20"), nullptr, {"Error: Missing 'operations' array."}, "Aborted before started."},
        {"an unknown operation", Info("40x20"), "<node operation=\"SMOOTH_GROUND\"/><node operation=\"PAINT\"/>",
         {"Error: Invalid operation id used in 'operations' array."}, "Aborted before started."},
        {"no size", Info(nullptr), "<node operation=\"SMOOTH_GROUND\"/>", {},
         "Missing 'filename' or 'stage_size' in 'info' array."},
        {"no file name", "<node id=\"stage_size\" value=\"40x20\"/>", "<node operation=\"SMOOTH_GROUND\"/>", {},
         "Missing 'filename' or 'stage_size' in 'info' array."},
        {"a file outside the roots", "<node id=\"filename\" value=\"/tmp/x/index.xml\"/><node id=\"stage_size\" "
         "value=\"40x20\"/>", "<node operation=\"SMOOTH_GROUND\"/>", {},
         "The stage file is not a resource or user path."},
    };
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRequests();
        Script(c.info, c.operations);
        Select(kScript);
        RunToEnd();
        EXPECT_EQ(c.popups, Popups());
        EXPECT_EQ(c.result, Text("Result"));
        EXPECT_FALSE(screen_->running.load());
        EXPECT_FALSE(Visible("OpenInEditor"));
        EXPECT_FALSE(Files().count(ChunkFile(0, 0)));
    }
    EXPECT_TRUE(Recorded(test_support::MessageKind::kLog, "Unknown operation type 'PAINT'."));
}

TEST_F(StageCreatorScreenTest, AStopAsSecondStepEndsTheRunCancelledAfterSaving) {
    Script(Info("40x20"),
           "<node operation=\"PASTE_STAGE\" stage=\"data-src/stage-creator/paste-room.xml\" cell_x=\"2\"/>"
           "<node operation=\"STOP\"/><node operation=\"CLEAR_AREA\" cell_x=\"0\" cell_y=\"0\" "
           "area_width_in_chunks=\"2\" area_height_in_chunks=\"1\"/>");
    Enter();
    Select(kScript);
    RunToEnd();
    EXPECT_EQ("Cancelled. Partial results saved.", Text("Result"));
    EXPECT_TRUE(Visible("OpenInEditor"));
    EXPECT_TRUE(Printed("RunOperation #1: 'STOP': Stopping operations.."));
    EXPECT_FALSE(Printed("RunOperation #2"));
    // The paste before the stop was saved; the clearing after it never ran.
    EXPECT_NE(LoadAndFind("room_centre"), nullptr);
}

TEST_F(StageCreatorScreenTest, AnExistingStageIsOpenedAndADisabledStepOnlyDescribesItself) {
    // No "create_new_stage": a new stage, with the room's marker at (120, 120).
    Script(Info("40x20", nullptr),
           "<node operation=\"PASTE_STAGE\" stage=\"data-src/stage-creator/paste-room.xml\" paste_z=\"0\"/>");
    Enter();
    Select(kScript);
    RunToEnd();
    ASSERT_EQ("Done.", Text("Result"));
    ASSERT_TRUE(Files().count(ChunkFile(1, 0)));

    struct Case {
        const char* area;
        const char* description;
        bool marker_stays;
    } cases[] = {
        // The marker lies exactly on the corner of a 2 x 2 cell area.
        {"cell_x=\"0\" cell_y=\"0\" area_width_in_cells=\"2\" area_height_in_cells=\"2\" enabled=\"0\"",
         "0 0 from 2x2", true},
        {"cell_x=\"0\" cell_y=\"0\" area_width_in_cells=\"2\" area_height_in_cells=\"2\" enabled=\"false\"",
         "0 0 from 2x2", true},
        {"cell_x=\"3\" cell_y=\"0\" area_width_in_cells=\"2\" area_height_in_cells=\"2\"", "3 0 from 2x2", true},
        {"chunk_x=\"1\" cell_y=\"0\" area_width_in_chunks=\"1\" area_height_in_chunks=\"1\"", "20 0 from 20x20",
         true},
        {"cell_x=\"0\" cell_y=\"0\" area_width_in_cells=\"2\" area_height_in_cells=\"2\" enabled=\"1\"",
         "0 0 from 2x2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        test_support::ClearMessages();
        Script(Info("40x20", "0"), (std::string("<node operation=\"CLEAR_AREA\" ") + c.area + "/>").c_str());
        Select(kScript);
        RunToEnd();
        EXPECT_EQ("Done.", Text("Result"));
        EXPECT_TRUE(Printed(std::string("RunOperation #0: 'CLEAR_AREA': ") + c.description));
        EXPECT_EQ(c.marker_stays, LoadAndFind("room_centre") != nullptr);
    }
}

TEST_F(StageCreatorScreenTest, AMissingPasteFileCancelsTheRun) {
    Script(Info("40x20"),
           "<node operation=\"PASTE_STAGE\" stage=\"data-src/stage-creator/missing.xml\"/>"
           "<node operation=\"SMOOTH_GROUND\"/>");
    Enter();
    Select(kScript);
    RunToEnd();
    EXPECT_EQ("Cancelled. Partial results saved.", Text("Result"));
    EXPECT_TRUE(Printed("RunOperation #0: 'PASTE_STAGE': data-src/stage-creator/missing.xml"));
    EXPECT_FALSE(Printed("RunOperation #1"));
}

TEST_F(StageCreatorScreenTest, ThePreviewSizeHalvesTheStage) {
    struct Case {
        const char* size;
        bool preview;
        int chunks_x, chunks_y;  // 20 cells each, rounded up
    } cases[] = {{"100x80", true, 3, 2}, {"100x80", false, 5, 4}, {"101x81", true, 3, 2}};
    Enter();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + (c.preview ? " preview" : ""));
        Script(Info(c.size), "<node operation=\"STOP\"/>");
        Select(kScript);
        ScreenManager::Instance().SetCheckboxValue(screen_->GetComp("UsePreviewSize"), c.preview);
        RunToEnd();
        EXPECT_EQ(c.chunks_x, stage_.chunks_x);
        EXPECT_EQ(c.chunks_y, stage_.chunks_y);
        EXPECT_TRUE(Files().count(ChunkFile(c.chunks_x - 1, c.chunks_y - 1)));
    }
}

TEST_F(StageCreatorScreenTest, ACancelInTheFinishingPassSkipsTheRestAndStillSaves) {
    Script(Info("60x20"), "");
    Enter();
    Select(kScript);
    std::atomic<bool> cancelled{false};
    ScreenStageCreator* screen = screen_.get();
    std::vector<std::string>* opened = &Probe().opened;
    size_t opened_at_cancel = 0;
    Probe().on_worker_open = [&, screen, opened](const std::string& path) {
        if (cancelled.load() || screen->operation_index.load() < 0) return;
        if (path.find("chunk-") == std::string::npos) return;
        std::lock_guard<std::mutex> hold(Probe().lock);
        opened_at_cancel = opened->size();
        cancelled = true;
        screen->cancel = true;
    };
    RunToEnd();
    ASSERT_TRUE(cancelled.load());
    EXPECT_EQ("Cancelled. Partial results saved.", Text("Result"));
    std::lock_guard<std::mutex> hold(Probe().lock);
    const std::vector<std::string> after(Probe().opened.begin() + static_cast<long>(opened_at_cancel),
                                         Probe().opened.end());
    EXPECT_NE(std::find(after.begin(), after.end(), kTarget), after.end()) << "the stage was saved";
    EXPECT_EQ(std::find(after.begin(), after.end(), ChunkFile(2, 0)), after.end()) << "the last chunk was skipped";
}

TEST_F(StageCreatorScreenTest, LeavingDuringARunCancelsItAndWaitsForTheWorker) {
    Script(Info("60x20"), "<node operation=\"SMOOTH_GROUND\" iterations=\"500\"/><node operation=\"SMOOTH_GROUND\"/>");
    for (bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "deferred pop" : "immediate pop");
        test_support::ClearMessages();
        Enter();
        EXPECT_FALSE(CobaltfernFramework::Instance().GetSettingBoolean(SETTING_load_stage_chunk_jpgs));
        Select(kScript);
        Click("Run");
        WaitWhile([this] { return screen_->operation_index.load() < 0; });
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopScreen(screen_.get(), deferred);
        // A deferred pop keeps the frames going until the worker has ended.
        WaitWhile([&] { return screens.IsScreenInStack(screen_.get()); });
        EXPECT_FALSE(screens.IsScreenInStack(screen_.get()));
        EXPECT_FALSE(screen_->IsWorkerActive());
        EXPECT_FALSE(screen_->running.load());
        EXPECT_EQ("Cancelled. Partial results saved.", Text("Result"));
        EXPECT_FALSE(Printed("RunOperation #1"));
        // Chunk map images are what they were before the screen.
        EXPECT_TRUE(CobaltfernFramework::Instance().GetSettingBoolean(SETTING_load_stage_chunk_jpgs));
    }
}

TEST_F(StageCreatorScreenTest, SmoothingPassesOverEveryChunkOnceMoreThanItsIterations) {
    struct Case {
        const char* iterations;
        int passes;
    } cases[] = {{"", 2}, {" iterations=\"2\"", 3}, {" iterations=\"3\"", 4}};
    Enter();
    int saves_per_pass = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passes);
        Script(Info("40x20"), (std::string("<node operation=\"SMOOTH_GROUND\"") + c.iterations + "/>").c_str());
        Select(kScript);
        {
            std::lock_guard<std::mutex> hold(Probe().lock);
            Probe().opened.clear();
        }
        ScreenStageCreator* screen = screen_.get();
        int during = 0;
        Probe().on_worker_open = [&, screen](const std::string& path) {
            if (screen->operation_index.load() == 0 && path == ChunkFile(1, 0)) during++;
        };
        RunToEnd();
        EXPECT_EQ("Done.", Text("Result"));
        // The first pass loads the chunk, every pass saves it.
        if (!saves_per_pass) saves_per_pass = (during - 1) / c.passes;
        EXPECT_EQ(1 + saves_per_pass * c.passes, during);
        Probe().on_worker_open = nullptr;
    }
    EXPECT_EQ(1, saves_per_pass);
}

TEST_F(StageCreatorScreenTest, CancelStopsARunAndTheTextsFollowIt) {
    Script(Info("60x20"), "<node operation=\"SMOOTH_GROUND\" iterations=\"500\"/><node operation=\"STOP\"/>");
    Enter();
    Select(kScript);
    EXPECT_TRUE(Visible("Run"));
    EXPECT_FALSE(Visible("Cancel"));
    Click("Run");
    WaitWhile([this] { return screen_->operation_index.load() < 0; });
    Frames(1);
    EXPECT_FALSE(Visible("Run"));
    EXPECT_TRUE(Visible("Cancel"));
    EXPECT_FALSE(Visible("Close"));
    EXPECT_FALSE(Visible("Result"));
    EXPECT_EQ(0u, Text("ProgressText_Total").rfind("Operation 1/2 (elapsed 00:0", 0)) << Text("ProgressText_Total");
    EXPECT_EQ(0u, Text("ProgressText_Operation").find("Operation 'SMOOTH_GROUND': "));
    Click("Cancel");
    EXPECT_EQ("Cancelling...", Text("Result"));
    Frames(1);
    EXPECT_FALSE(Visible("Cancel"));
    WaitWhile([this] { return screen_->IsWorkerActive(); });
    Frames(1);
    EXPECT_EQ("Cancelled. Partial results saved.", Text("Result"));
    EXPECT_TRUE(Visible("Close"));
    EXPECT_TRUE(Visible("Run"));
    EXPECT_FALSE(Printed("RunOperation #1"));
}

TEST_F(StageCreatorScreenTest, AScriptIsPickedUnderTheCreatorFolderAndOnlyFromTheRoots) {
    Script(Info("40x20"), "<node operation=\"STOP\"/>");
    Enter();
    EXPECT_EQ("Select Creator XML...", Text("SelectCreatorScript"));
    EXPECT_FALSE(Visible("RunningPanel"));
    Click("SelectCreatorScript");
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    EXPECT_TRUE(request.shown);
    EXPECT_STREQ("res://data-src/stage-creator/", request.search_folder.c_str());
    EXPECT_STREQ("*.xml", request.search_wildcard.c_str());
    EXPECT_TRUE(request.recurse_subdirectories);
    ScreenFilePicker::PickFile(kScript);
    Frames(1);
    EXPECT_EQ(kScript, Text("SelectCreatorScript"));
    EXPECT_TRUE(Visible("RunningPanel"));
    for (const char* refused : {"/etc/stage.xml", "res://../stage.xml", "http://host/stage.xml"}) {
        SCOPED_TRACE(refused);
        Files()[refused] = Files()[kScript];
        Select(refused);
        EXPECT_EQ("Select Creator XML...", Text("SelectCreatorScript"));
        EXPECT_EQ("", Text("Desc"));
        EXPECT_FALSE(Visible("Run"));
    }
}

TEST_F(StageCreatorScreenTest, ClashingAndStrayIdsOfAChunkMoveIntoItsRange) {
    stage_.Initialize(40, 20, true, 2);
    StageChunk* chunk = stage_.GetChunk(1);
    ASSERT_TRUE(chunk->AllocateCells());
    chunk->InitLoaded();
    stage_.loaded_chunks.Add(chunk);
    std::vector<StageObject*> markers;
    for (uint32_t puid : {5u, 2003u, 2003u, 2001u}) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_MARKER;
        info.position[0] = chunk->origin[0] + 30.0f + 10.0f * static_cast<float>(markers.size());
        info.position[1] = chunk->origin[1] + 30.0f;
        info.puid = puid;
        StageObject* marker = stage_.CreateStageObject(info);
        ASSERT_NE(marker, nullptr);
        stage_.FinishStageObjectCreation(marker, false);
        marker->SetChunk(chunk->index);
        markers.push_back(marker);
    }
    ASSERT_EQ(5u, markers[0]->puid);
    screen_->stage = &stage_;
    screen_->ReassignChunkPUIDs(chunk);
    std::set<uint32_t> ids;
    for (StageObject* marker : markers) {
        EXPECT_TRUE(PUIDManager::IsPUIDInChunkRange(marker->puid, 1)) << marker->puid;
        ids.insert(marker->puid);
    }
    EXPECT_EQ(markers.size(), ids.size());
    // The lowest free ids of the range, and the ids already in it kept where they do not clash.
    EXPECT_EQ(2002u, markers[0]->puid);
    EXPECT_EQ(2001u, markers[3]->puid);
    EXPECT_EQ(1, ids.count(2003u));
}

TEST_F(StageCreatorScreenTest, OutsideTheDevelopmentEnvironmentTheScreenIsDisabled) {
    g_development = false;
    ScreenStageCreator other;
    ASSERT_TRUE(Screen::Preload(&other));
    EXPECT_TRUE(other.disabled);
    EXPECT_EQ(nullptr, other.ui_set);
    EXPECT_EQ(0, other.GetOperations().Count());
    g_development = true;
    std::vector<std::string> names;
    for (StageCreatorOperation* operation : screen_->GetOperations()) names.push_back(operation->name.c_str());
    EXPECT_EQ((std::vector<std::string>{"STOP", "PASTE_STAGE", "CLEAR_AREA", "GROUND_TILES", "WALL_TILES", "HEIGHT",
                                        "HEIGHT_LEVELS", "SCRIPT_BRUSH", "ACTORS", "MARKERS", "SMOOTH_GROUND"}),
              names);
    EXPECT_FALSE(screen_->disabled);
    EXPECT_FLOAT_EQ(4.0f, screen_->enter_speed);
    EXPECT_FLOAT_EQ(4.0f, screen_->leave_speed);
}

}  // namespace
