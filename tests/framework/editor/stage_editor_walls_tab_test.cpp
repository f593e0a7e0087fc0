// The "Walls" tab over the editor fixture with the project's editor UI, a camera looking down
// from close by and a registry that records what it is asked: where tilesets are painted and
// removed (Shift locking a stroke to its axis, CONTROL projecting onto height 0, the height
// following the ground), what the eraser and a brush script do, the information fields and the
// walls preview.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/editor/editor_wall_tile_palette.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/objects/so_camera.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"

namespace stage_editor_walls_tab_test {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr char kBrush[] = "scripts/wall-tile-brushes/brush-probe.nut";

std::map<std::string, std::vector<std::string>>& Folders() {
    static std::map<std::string, std::vector<std::string>> folders;
    return folders;
}
// The fake listing's own two lists, which are never released; every other list (the search
// paths the script compiler asks for) goes to the engine's release.
dr_string_list_t* FakeLists() {
    static dr_string_list_t lists[2];
    return lists;
}

void (*engine_release)(dr_string_list_t*) = nullptr;

void ReleaseUnlessFake(dr_string_list_t* released) {
    if (released != &FakeLists()[0] && released != &FakeLists()[1] && engine_release) engine_release(released);
}

dr_string_list_t* FindFiles(const char* path, const char* wildcards, bool recursive) {
    static std::vector<char*> items[2];
    dr_string_list_t* lists = FakeLists();
    static int next = 0;
    (void)wildcards;
    auto found = Folders().find(path);
    if (recursive || found == Folders().end()) return nullptr;
    const int slot = next++ % 2;
    items[slot].clear();
    for (std::string& name : found->second) items[slot].push_back(&name[0]);
    lists[slot].items = items[slot].data();
    lists[slot].count = static_cast<int>(items[slot].size());
    return &lists[slot];
}

// One request the tool made of the registry.
struct Request {
    std::string what;  // "place", "remove", "reload", or "find" for a lookup that reports unknown ids
    vec3_t point;
    int32_t tile_size;
    std::string tileset;  // "(all)" for a null id
};

class RecordingTilesets : public StageWallTileRegistry {
public:
    bool HasTileset(const char* id) override { return sizes.count(id) != 0; }
    bool TilesetContainsActorType(const char*, const ActorType*) override { return false; }
    bool ActorTypeBelongsToCategory(const ActorType*, const char*) override { return false; }
    bool FindTileset(const char* id, bool report, int32_t* tile_size, String* category, ActorType**) override {
        if (report) requests.push_back({"find", {}, 0, id});
        auto found = sizes.find(id);
        if (found == sizes.end()) return false;
        if (tile_size) *tile_size = found->second;
        if (category) *category = (std::string(id) + "-walls").c_str();
        return true;
    }
    void PlaceWallTileFromTileset(Stage*, const vec3_t& point, const char* id) override {
        requests.push_back({"place", point, 0, id});
    }
    void RemoveWallTileAtPoint(Stage*, const vec3_t& point, int32_t tile_size, const char* id) override {
        requests.push_back({"remove", point, tile_size, id ? id : "(all)"});
    }
    void ReloadTilesets() override { requests.push_back({"reload", {}, 0, ""}); }
    std::map<std::string, int32_t> sizes = {{"crypt", 90}, {"small", 45}};
    std::vector<Request> requests;
};

// The cells the probe script was called with and the machines alive then; its own count of
// calls, kept in its machine, tells whether the machine was new.
struct ProbeCall {
    int64_t x, y, calls_in_machine;
};
std::vector<ProbeCall>& ProbeCalls() {
    static std::vector<ProbeCall> calls;
    return calls;
}
SQInteger ProbeNative(HSQUIRRELVM vm) {
    SQInteger x = 0, y = 0, calls = 0;
    sq_getinteger(vm, 2, &x);
    sq_getinteger(vm, 3, &y);
    sq_getinteger(vm, 4, &calls);
    ProbeCalls().push_back({x, y, calls});
    return 0;
}

class StageEditorWallsTabTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] =
            stage_editor_test::ReadProjectFile("res/editor/ui/StageEditor.xml");
        ui_test::UIServices::Files()[kBrush] =
            "calls <- 0;\nfunction SetWallTile(x, y) { calls += 1; Probe(x, y, calls); }\n";
        ui_test::UIServices::Files()["scripts/wall-tile-brushes/brush-silent.nut"] = "function Other() {}\n";
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(kWidth, kHeight));
        stage_.Initialize(16, 16, false, 2);
        LookDownFromCloseBy();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);

        own_scripts_ = SquirrelManager::Instance().GetMainVM() == nullptr;
        if (own_scripts_) {
            ASSERT_TRUE(SquirrelManager::Instance().Initialize());
        }
        SquirrelManager::Instance().AddFunction("Probe", ProbeNative, "", "", "");
        ProbeCalls().clear();

        saved_find_ = dr->fs->DR_FileSystem_FindFiles;
        dr->fs->DR_FileSystem_FindFiles = FindFiles;
        saved_release_ = dr->DR_ReleaseStringList;
        engine_release = saved_release_;
        dr->DR_ReleaseStringList = ReleaseUnlessFake;
        saved_registry_ = g_stage_wall_tile_registry;
        g_stage_wall_tile_registry = &registry_;
        Folders() = {
            {"scripts/wall-tile-brushes/", {kBrush, "scripts/wall-tile-brushes/brush-silent.nut"}},
            {"tilesets/", {"tilesets/tileset-crypt.xml", "tilesets/tileset-small.xml", "tilesets/tileset-ghost.xml"}}};
        for (const char* id : {"crypt", "small", "ghost"}) {
            const std::string file = std::string("tilesets/tileset-") + id + ".xml";
            ui_test::UIServices::Files()[file] = "<root/>";
            databases_.push_back(file);
        }
        palette_ = FindPalette();
        ASSERT_NE(palette_, nullptr);
        palette_->SetFilter(nullptr, 0);
        ASSERT_EQ(palette_->GetEntryCount(), 6);  // eraser, probe, silent, crypt, small, ghost
        SetHeight("0");
    }
    void TearDown() override {
        g_stage_wall_tile_registry = saved_registry_;
        dr->fs->DR_FileSystem_FindFiles = saved_find_;
        dr->DR_ReleaseStringList = saved_release_;
        Folders().clear();
        for (const std::string& file : databases_) DataManager::GetProgramInstance().UnloadDatabaseByName(file.c_str());
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        PopScreens();
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
        FreeEditor();
        if (own_scripts_) SquirrelManager::Instance().Shutdown();
        ReleaseEngineInput();
        StopServices();
    }

    // 400 units above the middle of the stage: under a unit a pixel, so that whole-pixel pointer
    // positions land close to the points they were aimed at.
    void LookDownFromCloseBy() {
        SOCamera* camera = stage_.active_camera;
        ASSERT_NE(camera, nullptr);
        camera->SetPerspective(100.0f, 5000.0f, 1.0f, static_cast<float>(kWidth) / kHeight);
        const vec3_t eye = {480.0f, 480.0f, -400.0f};
        camera->LookAt(eye, vec3_t{480.0f, 480.4f, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
        stage_.SetStageObjectPosition(camera, eye);
        editor_->GetCameraController().TargetStageCamera();
    }
    EditorWallTilePalette* FindPalette() {
        for (EditorPalette* palette : editor_->palettes) {
            if (palette && strcmp(palette->GetName(), "WallTilePalette") == 0) {
                return static_cast<EditorWallTilePalette*>(palette);
            }
        }
        return nullptr;
    }
    // Entries: 0 eraser, 1 probe script, 2 script without SetWallTile, 3 crypt (90), 4 small (45),
    // 5 ghost (unknown).
    void Select(int entry) { palette_->SetSelectedIndex(entry); }
    void SetHeight(const char* text) { manager().SetCompText(editor_->GetComp("Tileset_brush_z"), "%s", text); }
    std::string Height() const { return manager().GetCompText(editor_->GetComp("Tileset_brush_z"), "?").c_str(); }
    std::string Text(const char* comp) const { return manager().GetCompText(editor_->GetComp(comp), "?").c_str(); }
    static void Hold(int key, bool held) { DRI_Engine.key_states[key] = held ? 1 : 0; }

    // The screen pixel nearest to the stage point on the plane at the height.
    static void ScreenPixelOf(const Stage& stage, float x, float y, float z, int32_t* sx, int32_t* sy) {
        const vec3_t screen = stage.ProjectStagePointToScreen(vec3_t{x, y, z});
        *sx = static_cast<int32_t>(std::lround(screen.x));
        *sy = static_cast<int32_t>(std::lround(screen.y));
    }
    // A pointer event at the pixel aimed at the stage point (on the plane at the height).
    void Pointer(int type, float x, float y, int16_t button, float plane_z = 0.0f) {
        int32_t sx = 0, sy = 0;
        ScreenPixelOf(stage_, x, y, plane_z, &sx, &sy);
        manager().pointers[0].position[0] = static_cast<float>(sx);
        manager().pointers[0].position[1] = static_cast<float>(sy);
        dr_event_t event;
        DR_InitEvent(&event, type);
        event.pointer.x = sx;
        event.pointer.y = sy;
        event.pointer.button_key = button;
        last_pixel_[0] = static_cast<float>(sx), last_pixel_[1] = static_cast<float>(sy);
        EXPECT_TRUE(editor_->HandleWallsTabInput(&event));
    }
    // Where the last pointer event's pixel meets the plane.
    vec3_t LastOnPlane(float plane_z) const {
        return stage_.ProjectScreenCoordinatesToPlane(last_pixel_[0], last_pixel_[1], plane_z);
    }
    std::vector<Request> Placed(const char* what) const {
        std::vector<Request> out;
        for (const Request& request : registry_.requests) {
            if (request.what == what) out.push_back(request);
        }
        return out;
    }

    RecordingTilesets registry_;
    StageWallTileRegistry* saved_registry_ = nullptr;
    EditorWallTilePalette* palette_ = nullptr;
    bool own_scripts_ = false;
    float last_pixel_[2] = {0.0f, 0.0f};
    std::vector<std::string> databases_;
    dr_string_list_t* (*saved_find_)(const char*, const char*, bool) = nullptr;
    void (*saved_release_)(dr_string_list_t*) = nullptr;
};

TEST_F(StageEditorWallsTabTest, ShiftLocksAStrokeToItsMainAxisPast24Units) {
    Select(3);
    struct Case {
        float to_x, to_y;
        bool shift;
        const char* lock;  // "y": y stays the start's, "x": x does, "": unlocked
    };
    for (const Case& c : {Case{400.0f, 330.0f, true, "y"}, Case{320.0f, 310.0f, true, ""},
                          Case{310.0f, 400.0f, true, "x"}, Case{400.0f, 330.0f, false, ""}}) {
        SCOPED_TRACE(std::to_string(c.to_x) + "," + std::to_string(c.to_y) + (c.shift ? " shift" : ""));
        registry_.requests.clear();
        Hold(16, c.shift);
        Pointer(DR_EVENT_POINTER_DOWN, 300.0f, 300.0f, 510);
        const vec3_t start = LastOnPlane(0.0f);
        Hold(510, true);
        Pointer(DR_EVENT_POINTER_MOVE, c.to_x, c.to_y, 0);
        Hold(510, false);
        const vec3_t to = LastOnPlane(0.0f);
        const std::vector<Request> placed = Placed("place");
        ASSERT_EQ(placed.size(), 2u);
        EXPECT_EQ(placed[0].tileset, "crypt");
        const std::string lock = c.lock;
        EXPECT_FLOAT_EQ(placed[1].point.x, lock == "x" ? start.x : to.x);
        EXPECT_FLOAT_EQ(placed[1].point.y, lock == "y" ? start.y : to.y);
        EXPECT_NEAR(placed[1].point.x, lock == "x" ? 300.0f : c.to_x, 1.0f);
        EXPECT_NEAR(placed[1].point.y, lock == "y" ? 300.0f : c.to_y, 1.0f);
    }
}

TEST_F(StageEditorWallsTabTest, ControlProjectsOntoHeightZeroAndTheWallKeepsTheFieldsHeight) {
    Select(3);
    SetHeight("120");
    for (const bool control : {true, false}) {
        SCOPED_TRACE(control ? "control" : "plain");
        registry_.requests.clear();
        Hold(17, control);
        Pointer(DR_EVENT_POINTER_DOWN, 300.0f, 250.0f, 510);
        const vec3_t expected = LastOnPlane(control ? 0.0f : 120.0f);
        const std::vector<Request> placed = Placed("place");
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_FLOAT_EQ(placed[0].point.x, expected.x);
        EXPECT_FLOAT_EQ(placed[0].point.y, expected.y);
        EXPECT_FLOAT_EQ(placed[0].point.z, 120.0f);
    }
    // Seen in perspective off the middle, the two planes meet the pointer's ray apart.
    const vec3_t low = LastOnPlane(0.0f), high = LastOnPlane(120.0f);
    EXPECT_GT(std::fabs(low.x - high.x) + std::fabs(low.y - high.y), 10.0f);
}

TEST_F(StageEditorWallsTabTest, TheHeightFollowsTheGroundOnEveryHandledEvent) {
    Select(3);
    manager().SetCheckboxValue(editor_->GetComp("Tileset_brush_snap_z_to_ground"), true);
    struct Case {
        float ground;    // the height of the cell's ground, NAN for no ground tile
        int16_t button;  // 0: a move with no button held
        const char* field;
        size_t placed;
    };
    for (const Case& c :
         {Case{37.6f, 510, "38", 1}, Case{-12.5f, 0, "-13", 0}, Case{20.5f, 0, "21", 0}, Case{NAN, 510, "10000", 1}}) {
        SCOPED_TRACE(c.field);
        registry_.requests.clear();
        SetHeight("0");
        StageCell* cell = stage_.GetCellAtPosition(330.0f, 330.0f);  // the middle of a cell
        ASSERT_NE(cell, nullptr);
        GroundTileType* ground = GroundTileType::Find("walls-tab-ground");
        if (!ground) ground = GroundTileType::Create("walls-tab-ground");
        cell->tile_type = std::isnan(c.ground) ? nullptr : ground;
        cell->SetHeight(std::isnan(c.ground) ? 0.0f : c.ground);
        Pointer(c.button == 0 ? DR_EVENT_POINTER_MOVE : DR_EVENT_POINTER_DOWN, 330.0f, 330.0f, c.button, c.ground);
        EXPECT_EQ(Height(), c.field);
        const std::vector<Request> placed = Placed("place");
        ASSERT_EQ(placed.size(), c.placed);
        if (c.placed) {
            EXPECT_FLOAT_EQ(placed[0].point.z, std::stof(c.field));  // placed at the snapped height
        }
    }
    stage_.GetCellAtPosition(330.0f, 330.0f)->tile_type = nullptr;
    GroundTileType::DeleteAll();
}

TEST_F(StageEditorWallsTabTest, TheRightButtonAndTheEraserRemove) {
    // A press is an undo step.
    const int states = editor_->GetUndoStack().GetCount();
    Select(0);
    Pointer(DR_EVENT_POINTER_DOWN, 430.0f, 360.0f, 510);
    EXPECT_EQ(editor_->GetUndoStack().GetCount(), states + 1);
    struct Case {
        int entry;
        int16_t button;
        std::vector<std::string> requests;  // what, tileset, tile size
    };
    for (const Case& c :
         {Case{3, 511, {"find crypt", "remove crypt 90"}}, Case{4, 511, {"find small", "remove small 45"}},
          Case{5, 511, {"find ghost"}},   // unknown: reported, nothing removed
          Case{5, 510, {"place ghost"}},  // the registry reports it
          Case{0, 510, {"remove (all) 60"}}, Case{0, 511, {"remove (all) 60"}}}) {
        SCOPED_TRACE(std::to_string(c.entry) + " " + std::to_string(c.button));
        registry_.requests.clear();
        Select(c.entry);
        Pointer(DR_EVENT_POINTER_DOWN, 420.0f, 360.0f, c.button);
        std::vector<std::string> made;
        for (const Request& request : registry_.requests) {
            made.push_back(request.what + " " + request.tileset +
                           (request.what == "remove" ? " " + std::to_string(request.tile_size) : ""));
            if (request.what != "find") {
                EXPECT_NEAR(request.point.x, 420.0f, 1.0f);
            }
        }
        EXPECT_EQ(made, c.requests);
    }
    // Without a button nothing is painted.
    registry_.requests.clear();
    Pointer(DR_EVENT_POINTER_MOVE, 420.0f, 360.0f, 0);
    EXPECT_TRUE(registry_.requests.empty());
}

TEST_F(StageEditorWallsTabTest, ABrushScriptRunsSetWallTileInANewMachineForEachPlacement) {
    Select(1);
    const int machines = SquirrelManager::Instance().GetVMCount();
    Pointer(DR_EVENT_POINTER_DOWN, 300.0f, 300.0f, 511);  // either button
    Hold(510, true);
    Pointer(DR_EVENT_POINTER_MOVE, 400.0f, 300.0f, 0);
    Hold(510, false);
    ASSERT_EQ(ProbeCalls().size(), 2u);
    // The cell of the point moved by 30 on both axes, on 60-unit cells.
    const StageCell* first = stage_.GetCellAtPosition(330.0f, 330.0f);
    const StageCell* second = stage_.GetCellAtPosition(430.0f, 330.0f);
    EXPECT_EQ(ProbeCalls()[0].x, first->x);
    EXPECT_EQ(ProbeCalls()[0].y, first->y);
    EXPECT_EQ(ProbeCalls()[1].x, second->x);
    EXPECT_EQ(ProbeCalls()[1].y, second->y);
    EXPECT_EQ(ProbeCalls()[1].calls_in_machine, 1);  // the script's state did not carry over
    EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), machines);
    EXPECT_TRUE(registry_.requests.empty());
    // A script without SetWallTile reports the script error and places nothing.
    test_support::ClearMessages();
    Select(2);
    Pointer(DR_EVENT_POINTER_DOWN, 300.0f, 300.0f, 510);
    EXPECT_EQ(ProbeCalls().size(), 2u);
    int errors = 0;
    for (const test_support::RecordedMessage& message : test_support::Messages()) {
        if (message.text.find("Squirrel Script error : ") == 0) errors++;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(SquirrelManager::Instance().GetVMCount(), machines);
}

TEST_F(StageEditorWallsTabTest, TheInformationFieldsDescribeTheSelectedItem) {
    struct Case {
        int entry;
        const char* id;
        const char* category;
        const char* pattern;
    };
    for (const Case& c :
         {Case{3, "Id: crypt", "Category: crypt-walls", "Tile size: 90x90"},
          Case{0, "Empty", "Use to erase all tilesets.", ""},
          Case{4, "Id: small", "Category: small-walls", "Tile size: 45x45"},
          Case{1, "Empty", "Use to erase all tilesets.", ""}, Case{5, "Empty", "Use to erase all tilesets.", ""}}) {
        SCOPED_TRACE(c.entry);
        Select(c.entry);
        editor_->RefreshWallTileInfo();
        EXPECT_EQ(Text("Tileset_tileset_id"), c.id);
        EXPECT_EQ(Text("Tileset_category"), c.category);
        EXPECT_EQ(Text("Tileset_pattern"), c.pattern);
    }
    EXPECT_TRUE(registry_.requests.empty()) << "the fields report no unknown tileset";
    // With nothing to select the fields keep their texts.
    palette_->SetFilter("nothing-matches", 0);
    ASSERT_EQ(palette_->GetSelectedEntry(), nullptr);
    editor_->RefreshWallTileInfo();
    EXPECT_EQ(Text("Tileset_tileset_id"), "Empty");
}

TEST_F(StageEditorWallsTabTest, ThePreviewSquareFollowsTheTileSize) {
    struct Case {
        int entry;
        float side, half;
        int32_t grid;  // the reported size for the ground grid
    };
    SetHeight("-50");
    for (const Case& c : {Case{3, 90.0f, 45.0f, 90}, Case{4, 45.0f, 22.0f, 45}, Case{0, 60.0f, 30.0f, 60}}) {
        SCOPED_TRACE(c.side);
        Select(c.entry);
        EXPECT_EQ(editor_->GetSelectedWallTileSize(), c.grid);
        Hold(17, true);  // the small square at height 0
        int32_t sx = 0, sy = 0;
        ScreenPixelOf(stage_, 505.0f, 470.0f, 0.0f, &sx, &sy);
        manager().pointers[0].position[0] = static_cast<float>(sx);
        manager().pointers[0].position[1] = static_cast<float>(sy);
        const vec3_t at = stage_.ProjectScreenCoordinatesToPlane(static_cast<float>(sx), static_cast<float>(sy), 0.0f);
        DRI_ResetRecordingGraphics();
        editor_->DrawWallsPreview();
        Hold(17, false);
        const float x = c.side * std::round(at.x / c.side), y = c.side * std::round(at.y / c.side);
        std::vector<std::vector<float>> lines;
        std::vector<float> depths;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (strcmp(call->name, "DrawLine") == 0) {
                lines.push_back({call->values[0], call->values[1], call->values[2], call->values[3]});
            }
            if (strcmp(call->name, "SetDepthDefault") == 0) depths.push_back(call->values[0]);
        }
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(depths, (std::vector<float>{0.0f, -50.0f, 0.0f, 0.0f}));
        for (int square = 0; square < 2; square++) {
            EXPECT_FLOAT_EQ(lines[square * 4][0], x - c.half);
            EXPECT_FLOAT_EQ(lines[square * 4][1], y - c.half);
            EXPECT_FLOAT_EQ(lines[square * 4][2], x - c.half + c.side);
        }
        EXPECT_FLOAT_EQ(lines[8][0], x - 2.0f);
        EXPECT_FLOAT_EQ(lines[8][2], x + 2.0f);
        const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
        EXPECT_FLOAT_EQ(state->color.a, 1.0f);
        EXPECT_FLOAT_EQ(state->depth_default, 0.0f);
    }
    // An unknown tileset draws no preview; the grid keeps 60.
    Select(5);
    DRI_ResetRecordingGraphics();
    editor_->DrawWallsPreview();
    EXPECT_EQ(DRI_GetRecordedGraphicsCallCount(), 0);
    EXPECT_EQ(editor_->GetSelectedWallTileSize(), 60);
}

TEST_F(StageEditorWallsTabTest, ReloadTilesetsReadsTheTilesetsAgainBeforeThePalettes) {
    Select(4);
    UIComp* reload = editor_->GetComp("ReloadTilesets");
    ASSERT_NE(reload, nullptr);
    editor_->OnClick(reload);
    ASSERT_EQ(registry_.requests.size(), 1u);
    EXPECT_EQ(registry_.requests[0].what, "reload");
    EXPECT_EQ(palette_->GetSelectedIndex(), 4) << "the palettes rebuilt keep their item";
}

TEST_F(StageEditorWallsTabTest, NothingHappensOverThePanels) {
    Select(3);
    manager().SetCheckboxValue(editor_->GetComp("Tileset_brush_snap_z_to_ground"), true);
    SetHeight("7");
    // A window point on the tab strip, found by its own hit test (the UI's screen is larger than
    // the window here).
    const dr_matrix4_t projection = DRI_DefaultProjection(kWidth, kHeight, 12.5f, manager().GetDefaultDepth(), 480.0f);
    manager().CaptureUIProjectionFrom(projection.m, kWidth, kHeight);
    UIComp* tabs = editor_->GetComp("EditorTabs");
    ASSERT_NE(tabs, nullptr);
    tabs->UpdateTransform();
    float x = -1.0f, y = -1.0f;
    for (float sy = 5; sy < 2 * kHeight && x < 0.0f; sy += 10) {
        for (float sx = 5; sx < 2 * kWidth && x < 0.0f; sx += 10) {
            if (tabs->ContainsPoint(sx, sy)) x = sx, y = sy;
        }
    }
    ASSERT_GE(x, 0.0f);
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_POINTER_DOWN);
    event.pointer.x = static_cast<int32_t>(x);
    event.pointer.y = static_cast<int32_t>(y);
    event.pointer.button_key = 510;
    const int states = editor_->GetUndoStack().GetCount();
    EXPECT_TRUE(editor_->HandleWallsTabInput(&event));
    EXPECT_TRUE(registry_.requests.empty());
    EXPECT_EQ(Height(), "7") << "the height does not follow the ground there";
    EXPECT_EQ(editor_->GetUndoStack().GetCount(), states);
}

}  // namespace stage_editor_walls_tab_test
