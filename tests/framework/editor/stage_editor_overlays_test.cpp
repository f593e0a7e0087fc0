// The stage view overlays in-process on a real stage and screen manager with the recording
// graphics: the chunk object summaries, the grid arithmetic, the object shapes through the
// first delegate, the selection's parent lines, the prefab pivot, the chunk frames by state with
// the modified-chunk check, the grid's fade, the chunk labels and the balance of the transform
// stacks after a frame on every tab.
#include "framework/editor/stage_editor_overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/editor/editor_wall_tile_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"

namespace stage_editor_overlays_test {

// ---- Pure parts. ----

TEST(StageObjectCountsTest, CountsByTypeIdWithoutATrailingSeparator) {
    static int dummy[16];
    auto fake = [](int i) { return reinterpret_cast<StageObject*>(&dummy[i]); };
    struct Case {
        std::vector<std::pair<int, int>> counts;  // type id, count
        const char* text;
    };
    const Case cases[] = {
        {{}, "No objects"},
        {{{SO_TYPE_ACTOR, 1}, {SO_TYPE_LIGHT, 2}}, "2 LIGHTS, 1 ACTORS"},
        {{{SO_TYPE_MARKER, 3}}, "3 MARKERS"},
        {{{0, 1}, {SO_TYPE_CAMERA, 2}}, "1 UNKNOWNS, 2 CAMERAS"},
    };
    for (const Case& c : cases) {
        Array<StageObject*> lists[8];
        for (const auto& entry : c.counts) {
            for (int i = 0; i < entry.second; i++) lists[entry.first].Add(fake(i));
        }
        EXPECT_STREQ(FormatStageObjectCounts(lists).c_str(), c.text);
    }
}

TEST(GroundGridArithmeticTest, FadeEmphasisAndChunkRange) {
    struct Fade {
        float distance, fade;
    };
    for (const Fade f :
         {Fade{0.0f, 1.0f}, Fade{4000.0f, 1.0f}, Fade{4500.0f, 0.5f}, Fade{5000.0f, 0.0f}, Fade{7000.0f, 0.0f}}) {
        EXPECT_NEAR(GroundGridFade(f.distance), f.fade, 1e-5f) << f.distance;
    }
    struct Emphasis {
        int32_t line, period;
        bool emphasised;
    };
    // A square size of 4; a 120-unit wall tileset (period 2); the period 1 and 0.
    for (const Emphasis e :
         {Emphasis{0, 4, true}, Emphasis{4, 4, true}, Emphasis{8, 4, true}, Emphasis{6, 4, false}, Emphasis{2, 2, true},
          Emphasis{3, 2, false}, Emphasis{7, 1, true}, Emphasis{0, 0, true}, Emphasis{5, 0, false}}) {
        EXPECT_EQ(IsGroundGridLineEmphasised(e.line, e.period), e.emphasised) << e.line << " mod " << e.period;
    }
    struct Range {
        float from, to;
        int32_t first, end;
    };
    // Chunks of 16 cells (960 units), four of them; one chunk of margin each side, clamped.
    for (const Range r : {Range{-1000.0f, 500.0f, 0, 1}, Range{2000.0f, 10000.0f, 1, 4}, Range{1000.0f, 1900.0f, 0, 2},
                          Range{5000.0f, 6000.0f, 4, 4}, Range{-1e30f, 1e30f, 0, 4}}) {
        int32_t first = -1, end = -1;
        GroundGridChunkRange(r.from, r.to, 16, 4, &first, &end);
        EXPECT_EQ(first, r.first) << r.from;
        EXPECT_EQ(end, r.end) << r.to;
    }
    EXPECT_EQ(PackOverlayColour(1.0f, 0.0f, 1.0f, 63.0f / 255.0f), 0x3FFF00FFu);
    EXPECT_EQ(OverlayCircleSegments(16.0f), 18);
    EXPECT_EQ(OverlayCircleSegments(5000.0f), 512);
}

// ---- Drawing. ----

struct Line3D {
    vec3_t from, to;
    uint32_t argb;
};
struct Line2D {
    float x0, y0, x1, y1;
    dr_color_t colour;
};
struct Text {
    std::string text;
    float x, y;
    dr_color_t colour;
};
std::vector<Line3D> g_lines3d;
std::vector<Line2D> g_lines2d;
std::vector<Text> g_texts;

void RecordLine3D(const dr_batch_vertex_t* line) {
    g_lines3d.push_back(
        {vec3_t{line[0].x, line[0].y, line[0].z}, vec3_t{line[1].x, line[1].y, line[1].z}, line[0].color});
}
void RecordLine(const float* x0, const float* y0, const float* x1, const float* y1) {
    g_lines2d.push_back({*x0, *y0, *x1, *y1, DRI_GetRecordingGraphicsState()->color});
}
float RecordText(dr_font_t*, const float* x, const float* y, const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    g_texts.push_back({text, *x, *y, DRI_GetRecordingGraphicsState()->color});
    return 0.0f;
}
void IgnoreRenderState(int, int) {}
void IgnoreShader(dr_shader_t*) {}

// Records which objects the editor asked to draw, and with which selected flag.
class ShapeDelegate : public CobaltfernDelegate {
public:
    const char* GetName() override { return "OverlayTest"; }
    void DrawStageObjectInEditor(StageObject* object, bool selected) override {
        drawn.push_back(std::string(object->GetId()) + (selected ? "*" : ""));
    }
    std::vector<std::string> drawn;
};

// A wall palette of one entry, the tileset, selected.
class OneTilesetPalette : public EditorWallTilePalette {
public:
    explicit OneTilesetPalette(const char* tileset_id) : tileset(tileset_id) {
        PopulateEntries();
        SetSelectedIndex(0);
    }
    void PopulateEntries() override {
        Entry entry;
        entry.item.tileset = tileset.c_str();
        entries.Add(entry);
    }
    std::string tileset;
};

// Knows one tileset, "crypt", of 120-unit tiles.
class CryptRegistry : public StageWallTileRegistry {
public:
    bool HasTileset(const char* id) override { return strcmp(id, "crypt") == 0; }
    bool TilesetContainsActorType(const char*, const ActorType*) override { return false; }
    bool ActorTypeBelongsToCategory(const ActorType*, const char*) override { return false; }
    bool FindTileset(const char* id, bool, int32_t* tile_size, String*, ActorType**) override {
        if (strcmp(id, "crypt") != 0) return false;
        if (tile_size) *tile_size = 120;
        return true;
    }
};

class StageEditorOverlaysTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        HoldEngineInput();
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
        manager().screen_stack.Add(editor_.get());
        editor_->mode = ScreenStageEditor::kModeRestartStage;
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_DrawLine3D = RecordLine3D;
        services_.graphics->DR_Graphics_DrawLine = RecordLine;
        services_.graphics->DR_Graphics_DrawText = RecordText;
        services_.graphics->DR_Graphics_SetRenderState = IgnoreRenderState;
        services_.graphics->DR_Graphics_SetRenderStateValue = IgnoreRenderState;
        services_.graphics->DR_Graphics_SetShader = IgnoreShader;
        saved_square_size_ = g_stage_editor_grid_square_size;
        settings_.SetBoolean(SETTING_draw_editor_hud, true);
        settings_.SetBoolean(SETTING_editor_draw_ground_grid, true);
    }
    void TearDown() override {
        g_stage_editor_grid_square_size = saved_square_size_;
        fw().DeleteDelegates();
        CloseEditor();
    }

    // The stage and the camera over the middle of a 16 x 16 cell area; multichunk stages have
    // every chunk in view.
    void MakeStage(int32_t width, int32_t height, bool multichunk, float camera_height = 1600.0f) {
        stage_.Initialize(width, height, multichunk, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(800.0f / 600.0f));
        SOCamera* camera = stage_.active_camera;
        if (camera_height != 1600.0f) {
            camera->SetPerspective(100.0f, camera_height + 5000.0f, 1.0f, 800.0f / 600.0f);
            const vec3_t eye = {480.0f, 480.0f, -camera_height};
            camera->LookAt(eye, vec3_t{480.0f, 481.6f, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
            stage_.SetStageObjectPosition(camera, eye);
        }
        for (int i = 0; i < stage_.GetChunkCount(); i++) stage_.GetChunk(i)->visibility = 1;
    }

    // One frame of the stage view as the editor draws it: the grid with the camera's
    // transforms pushed, then the overlay pass.
    void DrawFrame() {
        g_lines3d.clear();
        g_lines2d.clear();
        g_texts.clear();
        SOCamera* camera = stage_.active_camera;
        camera->PushTransforms();
        editor_->DrawGroundGridOverlay();
        camera->PopTransforms();
        editor_->DrawStageOverlays();
    }

    // The 2D lines of a chunk frame: both ends on the corners of the chunk's rectangle 3 units
    // inside it.
    std::vector<Line2D> FrameLines(const StageChunk* chunk) const {
        const float x0 = chunk->origin[0] + 3.0f, y0 = chunk->origin[1] + 3.0f;
        const float x1 = chunk->origin[0] + 60.0f * static_cast<float>(chunk->width) - 3.0f;
        const float y1 = chunk->origin[1] + 60.0f * static_cast<float>(chunk->height) - 3.0f;
        auto corner = [&](float x, float y) { return (x == x0 || x == x1) && (y == y0 || y == y1); };
        std::vector<Line2D> lines;
        for (const Line2D& line : g_lines2d) {
            if (corner(line.x0, line.y0) && corner(line.x1, line.y1)) lines.push_back(line);
        }
        return lines;
    }
    // Lines of the grid: white 3D lines lying flat (the selection and pivot lines are not).
    int GridLineCount() const {
        int count = 0;
        for (const Line3D& line : g_lines3d) {
            if ((line.argb & 0x00FFFFFFu) == 0x00FFFFFFu && line.from.z == line.to.z) count++;
        }
        return count;
    }

    StageObject* Marker(const char* id, float x, float y) {
        return stage_editor_test::AddObject(stage_, SO_TYPE_MARKER, id, x, y);
    }

    int32_t saved_square_size_ = 1;
};

TEST_F(StageEditorOverlaysTest, ShapesComeFromTheFirstDelegateOnlyWhileTheHudIsOn) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    ShapeDelegate* delegate = new ShapeDelegate();
    fw().AddDelegate(delegate);
    Marker("m1", 100.0f, 100.0f);
    Marker("m2", 200.0f, 100.0f);
    stage_editor_test::AddObject(stage_, SO_TYPE_LIGHT, "l1", 300.0f, 100.0f);
    editor_->GetSelection().Add(stage_.GetStageObjectOfType(SO_TYPE_MARKER, 1));
    editor_->current_tab = "Inspect";
    struct Case {
        bool hud;
        bool lights_filtered;
        std::vector<std::string> drawn;
    };
    // Lights first, the active camera never; the one selected object flagged.
    const Case cases[] = {
        {true, false, {"l1", "m1", "m2*"}},
        {true, true, {"m1", "m2*"}},
        {false, false, {}},
    };
    for (const Case& c : cases) {
        settings_.SetBoolean(SETTING_draw_editor_hud, c.hud);
        editor_->GetSelection().type_filters[SO_TYPE_LIGHT] = !c.lights_filtered;
        delegate->drawn.clear();
        DrawFrame();
        EXPECT_EQ(delegate->drawn, c.drawn) << "hud " << c.hud;
    }
}

TEST_F(StageEditorOverlaysTest, WithTheHudOffOnlyASelectionIsHighlightedAndAChildIsLinkedToItsParent) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    StageObject* parent = Marker("parent", 400.0f, 400.0f);
    StageObject* child = Marker("child", 500.0f, 450.0f);
    child->SetParent(parent, true);
    editor_->current_tab = "Inspect";
    settings_.SetBoolean(SETTING_draw_editor_hud, false);
    // The pointer over the child: it is the hovered object, but nothing is highlighted.
    const vec3_t screen = stage_.ProjectStagePointToScreen(GetStagePosition(child));
    manager().pointers[0].position[0] = screen.x;
    manager().pointers[0].position[1] = screen.y;
    DrawFrame();
    EXPECT_TRUE(g_lines2d.empty());
    EXPECT_TRUE(g_lines3d.empty());

    editor_->GetSelection().Add(child);
    DrawFrame();
    int parent_lines = 0;
    const vec3_t from = GetStagePosition(child), to = GetStagePosition(parent);
    for (const Line3D& line : g_lines3d) {
        if (line.argb != 0x7FFFFFFFu) continue;
        parent_lines++;
        EXPECT_NEAR(line.from.x, from.x, 0.01f);
        EXPECT_NEAR(line.from.y, from.y, 0.01f);
        EXPECT_NEAR(line.to.x, to.x, 0.01f);
        EXPECT_NEAR(line.to.y, to.y, 0.01f);
    }
    EXPECT_EQ(parent_lines, 1);
    // The axis cross of the single selection: red, green and blue, 16 units from its origin.
    int axes = 0;
    for (const Line3D& line : g_lines3d) {
        if (line.argb == 0xF2FF0000u || line.argb == 0xF200FF00u || line.argb == 0xF20000FFu) axes++;
    }
    EXPECT_EQ(axes, 3);
    // The orange selection circles and the hovered child's opaque white ones (18 + 18 segments
    // for a marker's small radius, twice).
    int orange = 0, white = 0;
    for (const Line2D& line : g_lines2d) {
        if (line.colour.r == 1.0f && line.colour.g > 0.56f && line.colour.g < 0.57f && line.colour.a == 0.2f) orange++;
        if (line.colour.r == 1.0f && line.colour.g == 1.0f && line.colour.b == 1.0f && line.colour.a == 1.0f) white++;
    }
    EXPECT_GT(orange, 18);
    EXPECT_EQ(white, orange);
}

TEST_F(StageEditorOverlaysTest, ASingleSelectionShowsItsPositionAndReferenceHandles) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    editor_->current_tab = "Inspect";
    StageObject* marker = Marker("m", 300.0f, 300.0f);
    StageObject* target = Marker("target", 600.0f, 200.0f);
    marker->key_values.SetKeyValuePosition("goal", 400.0f, 500.0f, -20.0f);
    marker->key_values.SetKeyValueStageObjectReference("follow", target);
    // Two selected objects show no handles; the one selected object does.
    for (int selected : {2, 1}) {
        editor_->GetSelection().Clear();
        editor_->GetSelection().Add(marker);
        if (selected == 2) editor_->GetSelection().Add(target);
        DrawFrame();
        std::vector<std::string> names;
        for (const Text& text : g_texts) {
            if (text.text == "goal" || text.text == "follow") names.push_back(text.text);
        }
        int magenta = 0;
        for (const Line3D& line : g_lines3d) {
            if (line.argb != 0x7FFF00FFu) continue;
            magenta++;
            EXPECT_NEAR(line.from.x, 300.0f, 0.01f);
            EXPECT_NEAR(line.from.y, 300.0f, 0.01f);
        }
        if (selected == 2) {
            EXPECT_TRUE(names.empty());
            EXPECT_EQ(magenta, 0);
            continue;
        }
        ASSERT_EQ(names, (std::vector<std::string>{"goal", "follow"}));
        EXPECT_EQ(magenta, 2);
        for (const Text& text : g_texts) {
            if (text.text == "goal") {
                EXPECT_FLOAT_EQ(text.x, 400.0f);
                EXPECT_FLOAT_EQ(text.y, 520.0f);
            } else if (text.text == "follow") {
                EXPECT_FLOAT_EQ(text.x, 600.0f);
                EXPECT_FLOAT_EQ(text.y, 200.0f);
            }
        }
    }
}

TEST_F(StageEditorOverlaysTest, ThePrefabPivotDimsWhileSomethingIsSelected) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    StageObject* marker = Marker("m", 100.0f, 100.0f);
    editor_->current_tab = "Inspect";
    struct Case {
        const char* file;
        bool selected;
        int labels;
        float alpha;
    };
    const Case cases[] = {
        {"stages/prefabs/dust-corner.xml", false, 1, 1.0f},
        {"stages/prefabs/dust-corner.xml", true, 1, 0.3f},
        {"stages/dust-corner.xml", false, 0, 0.0f},
    };
    for (const Case& c : cases) {
        stage_.filename = c.file;
        editor_->GetSelection().Clear();
        if (c.selected) editor_->GetSelection().Add(marker);
        DrawFrame();
        int labels = 0;
        for (const Text& text : g_texts) {
            if (text.text != "Prefab pivot") continue;
            labels++;
            EXPECT_FLOAT_EQ(text.colour.a, c.alpha);
            // The middle of the 16 x 16 cell chunk.
            EXPECT_FLOAT_EQ(text.x, 480.0f);
            EXPECT_FLOAT_EQ(text.y, 480.0f);
        }
        EXPECT_EQ(labels, c.labels) << c.file << " selected " << c.selected;
    }
}

TEST_F(StageEditorOverlaysTest, TheGridEmphasisesEveryNthLineOfTheSquareSize) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    editor_->current_tab = "Inspect";
    g_stage_editor_grid_square_size = 4;
    // Not yet known to be flat, near the camera: the half-cell vertex grid on the ground, lines
    // along x 0.35 x 255 on every 8th half-cell row, 0.2 x 255 on the others.
    DrawFrame();
    int half_cells = 0;
    for (const Line3D& line : g_lines3d) {
        if (line.from.y != line.to.y || line.to.x - line.from.x != 30.0f) continue;
        half_cells++;
        const int row = static_cast<int>(line.from.y / 30.0f);
        EXPECT_EQ(line.argb >> 24, row % 8 == 0 ? 89u : 51u) << "half row " << row;
        EXPECT_FLOAT_EQ(line.from.z, -0.5f);
    }
    EXPECT_EQ(half_cells, 32 * 32);
    // Flat (as the terrain summary finds a chunk of untouched ground) at height 20: one line
    // per cell row across the chunk, 0.25 x 255 on rows 0, 4, 8, 12, 0.1 x 255 on the others.
    stage_.GetChunk(0)->terrain_flat = true;
    stage_.GetChunk(0)->terrain_height = 20.0f;
    DrawFrame();
    int rows = 0;
    for (const Line3D& line : g_lines3d) {
        if (line.from.y != line.to.y || line.from.x != 0.0f || line.to.x != 960.0f) continue;
        rows++;
        const int row = static_cast<int>(line.from.y / 60.0f);
        EXPECT_EQ(line.argb >> 24, row % 4 == 0 ? 63u : 25u) << "row " << row;
        EXPECT_FLOAT_EQ(line.from.z, 19.5f);
    }
    EXPECT_EQ(rows, 16);
    // On "Walls" with a tileset of 120-unit tiles every second row instead.
    CryptRegistry registry;
    StageWallTileRegistry* const saved_registry = g_stage_wall_tile_registry;
    g_stage_wall_tile_registry = &registry;
    OneTilesetPalette walls("crypt");
    // The editor's own palettes are set aside: the tab asks the first wall palette.
    Array<EditorPalette*> own_palettes;
    own_palettes.Swap(editor_->palettes);
    editor_->palettes.Add(&walls);
    editor_->current_tab = "Walls";
    DrawFrame();
    rows = 0;
    for (const Line3D& line : g_lines3d) {
        if (line.from.y != line.to.y || line.from.x != 0.0f || line.to.x != 960.0f) continue;
        rows++;
        const int row = static_cast<int>(line.from.y / 60.0f);
        EXPECT_EQ(line.argb >> 24, row % 2 == 0 ? 63u : 25u) << "walls row " << row;
    }
    EXPECT_EQ(rows, 16);
    editor_->palettes.Swap(own_palettes);
    g_stage_wall_tile_registry = saved_registry;
}

TEST_F(StageEditorOverlaysTest, FarAwayTheGridAndLabelsGoAndTheFramesStay) {
    struct Case {
        bool multichunk;
        float camera_height;
        int labels;
        bool grid;
    };
    const Case cases[] = {
        {true, 1600.0f, 2, true},
        {true, 6000.0f, 0, false},
        {false, 1600.0f, 0, true},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(
            MakeStage(c.multichunk ? 40 : 16, c.multichunk ? 20 : 16, c.multichunk, c.camera_height));
        editor_->current_tab = "Inspect";
        DrawFrame();
        std::vector<std::string> labels;
        for (const Text& text : g_texts) {
            if (text.text[0] == '#') labels.push_back(text.text);
        }
        EXPECT_EQ(static_cast<int>(labels.size()), c.labels) << c.camera_height;
        if (c.labels == 2 && labels.size() == 2) {
            // The number, the chunk coordinates and the summary of the chunk's objects.
            EXPECT_EQ(labels[0].rfind("#000: 0-0 (", 0), 0u) << labels[0];
            EXPECT_EQ(labels[1], "#001: 1-0 (No objects)");
        }
        EXPECT_EQ(GridLineCount() > 0, c.grid) << c.camera_height;
        for (int i = 0; i < stage_.GetChunkCount(); i++) {
            EXPECT_EQ(FrameLines(stage_.GetChunk(i)).size(), 4u) << "chunk " << i << " at " << c.camera_height;
        }
    }
}

TEST_F(StageEditorOverlaysTest, TheCursorCircleShowsOnlyAwayFromTheOrigin) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    editor_->current_tab = "Inspect";
    for (const vec3_t cursor : {vec3_t{0.0f, 0.0f, 0.0f}, vec3_t{300.0f, 200.0f, 0.0f}}) {
        stage_.editor_cursor = cursor;
        DrawFrame();
        int segments = 0;
        for (const Line2D& line : g_lines2d) {
            const float dx = line.x0 - cursor.x, dy = line.y0 - cursor.y;
            if (std::fabs(dx * dx + dy * dy - 100.0f) < 0.1f) segments++;
        }
        EXPECT_EQ(segments, cursor.x == 0.0f ? 0 : 22);
    }
}

TEST_F(StageEditorOverlaysTest, AnEditedChunkIsRedThenYellowForOneFrameOnceItEqualsItsFileThenGreen) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    editor_->current_tab = "Inspect";
    StageChunk* chunk = stage_.GetChunk(0);
    ASSERT_TRUE(chunk->IsLoaded());
    stage_.filename = "res://stages/overlay-frame.stage";
    auto frame_colour = [this, chunk]() {
        DrawFrame();
        const std::vector<Line2D> lines = FrameLines(chunk);
        EXPECT_EQ(lines.size(), 4u);
        return lines.empty() ? dr_color_t{} : lines[0].colour;
    };
    auto is = [](const dr_color_t& c, float r, float g, float b) {
        return c.r == r && c.g == g && c.b == b && c.a == 0.5f;
    };
    // The file differs: red, and the comparison is not repeated.
    ui_test::UIServices::Files()["res://stages/overlay-frame.stage"] = "older contents";
    chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
    EXPECT_TRUE(is(frame_colour(), 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(chunk->unsaved);
    EXPECT_TRUE(is(frame_colour(), 1.0f, 0.0f, 0.0f));

    // Undone so that the chunk equals its file again: yellow in the frame the check clears the
    // mark, green afterwards. No check while objects are being moved.
    dr_buffer_t* memory = chunk->SerializeToMemory();
    ASSERT_NE(memory, nullptr);
    ui_test::UIServices::Files()["res://stages/overlay-frame.stage"] =
        std::string(reinterpret_cast<const char*>(memory->data), static_cast<size_t>(memory->length));
    DR_ReleaseBuffer(memory);
    chunk->unsaved = false;
    editor_->GetSelection().mode = 7;
    EXPECT_TRUE(is(frame_colour(), 1.0f, 0.0f, 0.0f));
    editor_->GetSelection().mode = 0;
    EXPECT_TRUE(is(frame_colour(), 1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(is(frame_colour(), 0.0f, 1.0f, 0.0f));

    // A paused game's stage: the pale yellow of its own, and no check.
    editor_->mode = ScreenStageEditor::kModeEditCurrentStage;
    chunk->MarkDirty(CHUNK_DIRTY_OBJECTS);
    EXPECT_TRUE(is(frame_colour(), 1.0f, 1.0f, 0.5f));
    EXPECT_NE(chunk->dirty & CHUNK_DIRTY_OBJECTS, 0u);
}

TEST_F(StageEditorOverlaysTest, EveryTabLeavesTheTransformStacksAsItFoundThem) {
    ASSERT_NO_FATAL_FAILURE(MakeStage(16, 16, false));
    // A wall palette whose one entry names a tileset nobody knows.
    OneTilesetPalette walls("no-such-tileset");
    // The editor's own palettes are set aside: the tab asks the first wall palette.
    Array<EditorPalette*> own_palettes;
    own_palettes.Swap(editor_->palettes);
    editor_->palettes.Add(&walls);
    StageObject* marker = Marker("m", 300.0f, 300.0f);
    stage_.filename = "stages/prefabs/dust-corner.xml";
    editor_->GetSelection().Add(marker);
    editor_->BeginTransform(6);
    ASSERT_EQ(editor_->GetSelection().mode, 6);
    manager().pointers[0].position[0] = 20.0f;
    manager().pointers[0].position[1] = 10.0f;
    // The renderer's base entries, as its frame start makes them.
    const dr_matrix4_t identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    services_.graphics->DR_Graphics_PushWorldTransform(&identity);
    services_.graphics->DR_Graphics_PushViewTransform(&identity);
    services_.graphics->DR_Graphics_PushProjectionTransform(&identity);
    test_support::ClearMessages();
    const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
    for (const char* tab : {"Inspect", "Ground", "Coloring", "Scripting", "Walls"}) {
        editor_->current_tab = tab;
        const int world = state->world_top, view = state->view_top, projection = state->projection_top;
        DrawFrame();
        EXPECT_EQ(state->world_top, world) << tab;
        EXPECT_EQ(state->view_top, view) << tab;
        EXPECT_EQ(state->projection_top, projection) << tab;
        // The height mode's pivot line to the pointer, in half-transparent green.
        int pivot_lines = 0;
        for (const Line2D& line : g_lines2d) {
            if (line.colour.r == 0.0f && line.colour.g == 1.0f && line.colour.b == 0.0f && line.colour.a == 0.5f &&
                line.x1 == 20.0f && line.y1 == 10.0f) {
                pivot_lines++;
            }
        }
        EXPECT_EQ(pivot_lines, 1) << tab;
    }
    for (const test_support::RecordedMessage& message : test_support::Messages()) {
        EXPECT_NE(message.kind, test_support::MessageKind::kPopup) << message.text;
    }
    editor_->BeginTransform(0);
    editor_->palettes.Swap(own_palettes);
}

}  // namespace stage_editor_overlays_test
