// The ground tile brush and the "Ground" tab's input over the editor fixture on the project's
// editor UI, a 16 x 16 stage seen from above and a brush script that records its calls: span
// sizing by Shift-drag and Shift+wheel, painting with spans and CONTROL snapping, ALT picking
// from the page shown, erasing, "CLEAR", the flood fill's calls and its stop when a script sets
// another type, spans typed by hand, and the outlines that follow the ground.
#include "framework/editor/stage_editor_ground_brush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/root_services.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/editor/editor_ground_tile_palette.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/graphics_recorder.h"
#include "tests/support/recorded_events.h"
#include "tests/support/recorded_messages.h"

namespace stage_editor_ground_brush_test {

using test_support::GraphicsCall;
using test_support::GraphicsCalls;

const int kShift = 16, kControl = 17, kAlt = 18, kLeft = 510, kRight = 511;
const int kWidth = 800, kHeight = 600;
const char* const kRecordingBrush = "scripts/ground-tile-brushes/recording.nut";

// What the recording brush was asked, one line a call.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

SQInteger Record(HSQUIRRELVM vm) {
    const SQChar* text = nullptr;
    if (SQ_SUCCEEDED(sq_getstring(vm, 2, &text))) Calls().push_back(text);
    return 0;
}

void DrawLine3D(const dr_batch_vertex_t* line) {
    test_support::RecordGraphicsCall("DrawLine3D", {line[0].x, line[0].y, line[0].z, line[1].x, line[1].y, line[1].z,
                                                    static_cast<float>(line[0].color >> 24)});
}

class GroundBrushTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    void AddFiles() override {
        StageEditorProjectUIFixture::AddFiles();
        auto& files = ui_test::UIServices::Files();
        for (const char* brush : {"brush-paint.nut", "brush-rubble.nut"}) {
            const std::string path = std::string("scripts/ground-tile-brushes/") + brush;
            files[path] = stage_editor_test::ReadProjectFile(("res/" + path).c_str());
            ASSERT_FALSE(files[path].empty()) << path;
        }
        files[kRecordingBrush] =
            "function SetGroundTile(x, y, id) { GroundBrushTest_Record(\"set \" + x + \",\" + y + \" \" + id);"
            " Stage_SetGroundTile(x, y, id, 0.0, 1.0); }\n"
            "function RemoveGroundTile(x, y) { GroundBrushTest_Record(\"remove \" + x + \",\" + y);"
            " Stage_RemoveGroundTile(x, y); }\n";
    }
    void SetUp() override {
        GroundTileType::DeleteAll();
        ASSERT_NO_FATAL_FAILURE(StartServices());
        SquirrelAPI_RegisterFrameworkAPI();
        SquirrelManager::Instance().AddFunction("GroundBrushTest_Record", Record, "", "string text", "");
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(kWidth, kHeight));
        stage_.Initialize(16, 16, false, 2);
        fw().main_stage = &stage_;
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(static_cast<float>(kWidth) / kHeight));
        for (const char* id : {"grass", "dirt", "rubble"}) GroundTileType::Create(id);
        palette_ = EditorGroundTilePalette::Find(editor_->palettes);
        ASSERT_NE(palette_, nullptr);
        palette_->SetFilter(nullptr, 0);
        brush().Reset();
        ASSERT_NE(brush().vm, nullptr);
        editor_->SetGroundTileBrushMode("Paint");
        brush().LoadScript(kRecordingBrush);
        Calls().clear();
        test_support::InstallGraphicsRecorder(services_.graphics);
        services_.graphics->DR_Graphics_DrawLine3D = DrawLine3D;
        test_support::ClearGraphicsCalls();
    }
    void TearDown() override {
        fw().main_stage = nullptr;
        CloseEditor();
        GroundTileType::DeleteAll();
        Calls().clear();
        test_support::ClearGraphicsCalls();
    }

    EditorStageGroundTileBrush& brush() { return editor_->ground_tile_brush; }
    static GroundTileType* Type(const char* id) { return GroundTileType::Find(id); }
    void Hold(std::initializer_list<int> keys, bool down) {
        for (int key : keys) DR_SetKeyStatei(key, down ? 1 : 0);
    }
    // An event at the screen point of the stage point; the pointer is put there too.
    bool Event(int type, float x, float y, int button = 0, int wheel = 0) {
        const vec3_t screen = stage_.ProjectStagePointToScreen(vec3_t{x, y, 0.0f});
        manager().pointers[0].position[0] = screen.x;
        manager().pointers[0].position[1] = screen.y;
        dr_event_t event = test_support::PointerEvent(type, 0, static_cast<int32_t>(std::lround(screen.x)),
                                                      static_cast<int32_t>(std::lround(screen.y)), button);
        event.pointer.wheel_delta = static_cast<int16_t>(wheel);
        return editor_->HandleGroundTabInput(&event);
    }
    void Click(float x, float y, int button = kLeft) {
        Event(DR_EVENT_POINTER_DOWN, x, y, button);
        Event(DR_EVENT_POINTER_UP, x, y, button);
    }
    void SetText(const char* comp, const char* text) {
        ASSERT_NE(editor_->GetComp(comp), nullptr) << comp;
        manager().SetCompText(editor_->GetComp(comp), "%s", text);
    }
    std::string Text(const char* comp) { return manager().GetCompText(editor_->GetComp(comp), "?").c_str(); }
    void Check(const char* comp, bool on) { manager().SetCheckboxValue(editor_->GetComp(comp), on); }
    void SelectType(const char* id) { ASSERT_TRUE(palette_->SelectType(Type(id))); }
    void FillAll(const char* id) {
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) stage_.GetCell(x, y)->tile_type = Type(id);
        }
    }
    int CountCells(const char* id) {
        int count = 0;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) count += stage_.GetCell(x, y)->tile_type == Type(id) ? 1 : 0;
        }
        return count;
    }
    void ClearConsole() {
        for (int i = 0; i < fw().console.messages.Count(); i++) delete fw().console.messages[i];
        fw().console.messages.Clear();
    }
    int ConsoleCount(const char* text) {
        int count = 0;
        for (int i = 0; i < fw().console.messages.Count(); i++) {
            count += strcmp(fw().console.messages[i]->text.c_str(), text) == 0 ? 1 : 0;
        }
        return count;
    }

    EditorGroundTilePalette* palette_ = nullptr;
};

TEST(GroundBrushSpans, DragsAndTypedTextStayInRange) {
    const struct {
        float start, end;
        int span;
    } drags[] = {{0, 150, 3}, {0, 149, 2}, {20, 0, 1}, {0, 0, 1}, {300, 0, 5}, {0, 1e9f, 1000}};
    for (const auto& d : drags) EXPECT_EQ(EditorStageGroundTileBrush::SpanFromDrag(d.start, d.end), d.span) << d.end;
    const struct {
        const char* text;
        int span;
    } typed[] = {{"", 1},        {"abc", 1},       {"0", 1},
                 {"-4", 1},      {"7", 7},         {"3.7", 3},
                 {"1000", 1000}, {"100000", 1000}, {"99999999999999999999999", 1000},
                 {"nan", 1}};
    for (const auto& t : typed) EXPECT_EQ(EditorStageGroundTileBrush::ParseSpan(t.text), t.span) << t.text;
}

TEST_F(GroundBrushTest, ResetRunsTheDefaultBrushAndSetsTheSpansToOne) {
    SetText("GroundTileBrush_span_x", "7");
    SetText("GroundTileBrush_span_y", "");
    brush().Reset();
    EXPECT_STREQ(brush().script_path.c_str(), "scripts/ground-tile-brushes/brush-paint.nut");
    EXPECT_EQ(Text("GroundTileBrush_span_x"), "1");
    EXPECT_EQ(Text("GroundTileBrush_span_y"), "1");
    // The default brush sets the tile through the stage's script API, and removes it again.
    SelectType("dirt");
    Click(150, 150);
    EXPECT_EQ(stage_.GetCell(2, 2)->tile_type, Type("dirt"));
    editor_->SetGroundTileBrushMode("Fill");
    palette_->SetSelectedIndex(0);
    Click(150, 150);
    EXPECT_EQ(stage_.GetCell(2, 2)->tile_type, nullptr);
    // A brush picked in the file picker replaces it.
    editor_->OnScreenMessage("FilePickerBrushScript", kRecordingBrush);
    EXPECT_STREQ(brush().script_path.c_str(), kRecordingBrush);
}

TEST_F(GroundBrushTest, ShiftDragSetsTheSpansAndPaintsNothing) {
    SelectType("grass");
    Hold({kShift, kLeft}, true);
    EXPECT_TRUE(Event(DR_EVENT_POINTER_DOWN, 100, 100, kLeft));
    EXPECT_TRUE(brush().dragging);
    Event(DR_EVENT_POINTER_MOVE, 300, 115);
    EXPECT_EQ(Text("GroundTileBrush_span_x"), "3");  // 200 units: 3.33 cells
    EXPECT_EQ(Text("GroundTileBrush_span_y"), "1");  // 15 units: 0.25, raised to 1
    Event(DR_EVENT_POINTER_MOVE, 100, 400);
    EXPECT_EQ(Text("GroundTileBrush_span_x"), "1");
    EXPECT_EQ(Text("GroundTileBrush_span_y"), "5");
    Event(DR_EVENT_POINTER_UP, 100, 400, kLeft);
    EXPECT_FALSE(brush().dragging);
    Hold({kShift, kLeft}, false);
    EXPECT_TRUE(Calls().empty());
    // Without Shift the drag state ends and the pointer paints again.
    brush().dragging = true;
    Click(30, 30);
    EXPECT_FALSE(brush().dragging);
    EXPECT_EQ(Calls().size(), 5u);
}

TEST_F(GroundBrushTest, ShiftWheelStepsBothSpansWithinTheRange) {
    const struct {
        const char *x, *y;
        int wheel;
        bool shift;
        const char *to_x, *to_y;
    } cases[] = {
        {"1", "4", 240, true, "3", "6"},      {"1", "1", -120, true, "1", "1"},
        {"999", "2", 360, true, "1000", "5"}, {"5", "5", 100, true, "5", "5"},  // under a notch: no step
        {"2", "3", 240, false, "2", "3"},     {"100000", "", -120, true, "999", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " " + c.y + " " + std::to_string(c.wheel));
        SetText("GroundTileBrush_span_x", c.x);
        SetText("GroundTileBrush_span_y", c.y);
        Hold({kShift}, c.shift);
        EXPECT_TRUE(Event(DR_EVENT_MOUSE_WHEEL, 200, 200, 0, c.wheel));
        Hold({kShift}, false);
        EXPECT_EQ(Text("GroundTileBrush_span_x"), c.to_x);
        EXPECT_EQ(Text("GroundTileBrush_span_y"), c.to_y);
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GroundBrushTest, PaintCoversTheSpanAndControlSnapsToItsBlock) {
    const struct {
        const char *span_x, *span_y;
        bool control;
        float x, y;
        std::vector<std::string> calls;
    } cases[] = {
        {"1", "1", false, 90, 90, {"set 1,1 grass"}},
        {"2", "2", false, 90, 90, {"set 1,1 grass", "set 2,1 grass", "set 1,2 grass", "set 2,2 grass"}},
        {"2", "2", true, 130, 10, {"set 2,0 grass", "set 3,0 grass", "set 2,1 grass", "set 3,1 grass"}},
        {"3", "1", true, 200, 100, {"set 3,1 grass", "set 4,1 grass", "set 5,1 grass"}},
        // Partly outside the stage: only the cells inside are painted.
        {"3", "2", false, 910, 910, {"set 15,15 grass"}},
    };
    SelectType("grass");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.span_x) + "x" + c.span_y + (c.control ? " control" : ""));
        Calls().clear();
        SetText("GroundTileBrush_span_x", c.span_x);
        SetText("GroundTileBrush_span_y", c.span_y);
        Hold({kControl}, c.control);
        Click(c.x, c.y);
        Hold({kControl}, false);
        EXPECT_EQ(Calls(), c.calls);
    }
    // A held button keeps painting as the pointer moves; a move without a button does not.
    Calls().clear();
    SetText("GroundTileBrush_span_x", "1");
    SetText("GroundTileBrush_span_y", "1");
    Event(DR_EVENT_POINTER_MOVE, 450, 450);
    Hold({kLeft}, true);
    Event(DR_EVENT_POINTER_MOVE, 510, 450);
    Hold({kLeft}, false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 8,7 grass"}));
}

TEST_F(GroundBrushTest, TheCheckboxesChooseWhatPaintingDoes) {
    SelectType("dirt");
    SetText("GroundTileBrush_z", "-40.4");
    Check("GroundTileBrush_affects_tile_bitmap", false);
    Check("GroundTileBrush_set_z", true);
    Click(90, 90);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Text("GroundTileBrush_z"), "-40");
    EXPECT_FLOAT_EQ(stage_.GetCell(1, 1)->GetCentreHeight(), -40.4f);
    EXPECT_EQ(stage_.GetCell(1, 1)->tile_type, nullptr);
    Check("GroundTileBrush_affects_tile_bitmap", true);
    Check("GroundTileBrush_set_z", false);
    Click(90, 90);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 1,1 dirt"}));
}

TEST_F(GroundBrushTest, RightButtonErasesAndResetsTheTileLookWithoutTheScript) {
    SelectType("grass");
    Check("GroundTileBrush_affects_tile_bitmap", false);
    StageCell* cell = stage_.GetCell(3, 4);
    cell->tile_type = Type("dirt");
    cell->tile_angle = 1.5f;
    cell->tile_scale = 2.0f;
    for (float& channel : cell->colour) channel = 0.25f;
    stage_.GetChunk(0)->ClearDirty(CHUNK_DIRTY_ALL);
    stage_.decal_sweep_pending = false;
    Click(210, 270, kRight);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(cell->tile_type, nullptr);
    EXPECT_EQ(cell->tile_angle, 0.0f);
    EXPECT_EQ(cell->tile_scale, 1.0f);
    for (float channel : cell->colour) EXPECT_EQ(channel, 1.0f);
    EXPECT_EQ(stage_.GetChunk(0)->dirty & CHUNK_DIRTY_ALL, static_cast<uint32_t>(CHUNK_DIRTY_ALL));
    EXPECT_TRUE(stage_.decal_sweep_pending);
}

TEST_F(GroundBrushTest, ClearEntryPaintsNoType) {
    Check("GroundTileBrush_affects_tile_bitmap", true);
    stage_.GetCell(2, 2)->tile_type = Type("grass");
    palette_->SetSelectedIndex(0);
    Click(150, 150);
    EXPECT_EQ(stage_.GetCell(2, 2)->tile_type, nullptr);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GroundBrushTest, AltPicksOnlyFromThePageShown) {
    // Eight buttons a page: "CLEAR" and seven types on the first page, the rest on the second.
    for (const char* id : {"sand", "snow", "moss", "mud", "ice", "lava", "ash"}) GroundTileType::Create(id);
    palette_->SetFilter("CLEAROUT", 0);
    palette_->SetFilter(nullptr, 0);
    ASSERT_EQ(palette_->GetEntryCount(), 8);
    SelectType("dirt");
    const int dirt = palette_->GetSelectedIndex();
    stage_.GetCell(1, 1)->tile_type = Type("moss");  // on the first page
    stage_.GetCell(5, 5)->tile_type = Type("lava");  // on the second page
    Hold({kAlt}, true);
    Click(90, 90);
    EXPECT_EQ(palette_->GetSelectedType(), Type("moss"));
    SelectType("dirt");
    Click(330, 330);
    EXPECT_EQ(palette_->GetSelectedIndex(), dirt);
    EXPECT_EQ(stage_.GetCell(5, 5)->tile_type, Type("lava"));
    EXPECT_TRUE(Calls().empty());
    // Over a cell without a tile ALT paints as usual.
    Click(450, 450);
    Hold({kAlt}, false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"set 7,7 dirt"}));
}

TEST_F(GroundBrushTest, FillCallsTheScriptOncePerConnectedCellOfTheOldType) {
    FillAll("dirt");
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 4; x++) stage_.GetCell(x, y)->tile_type = Type("grass");
    }
    stage_.GetCell(10, 10)->tile_type = Type("grass");  // not connected
    editor_->SetGroundTileBrushMode("Fill");
    SelectType("rubble");
    stage_.decal_sweep_pending = false;
    Click(90, 90);
    EXPECT_EQ(Calls().size(), 64u);
    EXPECT_EQ(Calls().front(), "set 1,1 rubble");
    EXPECT_EQ(CountCells("rubble"), 64);
    EXPECT_EQ(CountCells("grass"), 1);
    EXPECT_TRUE(stage_.decal_sweep_pending);
    // The same type again calls nothing.
    Calls().clear();
    Click(90, 90);
    EXPECT_TRUE(Calls().empty());
    // "CLEAR" fills through the script's RemoveGroundTile; the right button erases alike.
    palette_->SetSelectedIndex(0);
    Click(90, 90);
    EXPECT_EQ(Calls().size(), 64u);
    EXPECT_EQ(Calls().front(), "remove 1,1");
    Calls().clear();
    SelectType("grass");
    Click(630, 630, kRight);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"remove 10,10"}));
    EXPECT_EQ(ConsoleCount(EditorStageGroundTileBrush::kFillWarning), 0);
}

TEST_F(GroundBrushTest, FillStopsWhenTheScriptSetsAnotherType) {
    FillAll("grass");
    editor_->SetGroundTileBrushMode("Fill");
    SelectType("dirt");
    brush().LoadScript("scripts/ground-tile-brushes/brush-rubble.nut");
    Click(450, 450);
    EXPECT_EQ(CountCells("rubble"), 1);
    EXPECT_EQ(stage_.GetCell(7, 7)->tile_type, Type("rubble"));
    EXPECT_EQ(CountCells("grass"), 255);
    EXPECT_EQ(ConsoleCount(EditorStageGroundTileBrush::kFillWarning), 1);
    // A brush file that is missing sets nothing and stops the same way, after the script error.
    ClearConsole();
    test_support::ClearMessages();
    brush().LoadScript("scripts/ground-tile-brushes/missing.nut");
    Click(90, 90);
    EXPECT_EQ(CountCells("grass"), 255);
    EXPECT_EQ(ConsoleCount(EditorStageGroundTileBrush::kFillWarning), 1);
    bool script_error = false;
    for (const test_support::RecordedMessage& message : test_support::Messages()) {
        script_error = script_error || message.text.find("Squirrel Script error") == 0;
    }
    EXPECT_TRUE(script_error);
}

TEST_F(GroundBrushTest, SpansTypedByHandAreKeptInRange) {
    SelectType("grass");
    SetText("GroundTileBrush_span_x", "100000");
    SetText("GroundTileBrush_span_y", "100000");
    EXPECT_EQ(brush().GetSpanX(), 1000);
    Click(30, 30);
    // Every cell of the 16 x 16 stage once; the rest of the 1000 x 1000 block lies outside.
    EXPECT_EQ(Calls().size(), 256u);
    EXPECT_EQ(CountCells("grass"), 256);
    // The preview outlines the spanned cells that lie inside the stage: 14 x 14 from (120, 120).
    brush().DrawPreview(150.0f, 150.0f);
    EXPECT_EQ(GraphicsCalls("DrawLine3D").size(), 14u * 14u * 4u);
    const std::vector<GraphicsCall> lines = GraphicsCalls("DrawLine");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].values, (std::vector<float>{120, 120, 60120, 120}));
}

TEST_F(GroundBrushTest, OutlinesFollowTheGroundAndTheFillOutlineIsTheCell) {
    stage_.GetCell(2, 2)->tile_type = Type("grass");
    stage_.SetGroundTileZ(2, 2, -50.0f);
    SetText("GroundTileBrush_span_x", "2");
    manager().pointers[0].position[0] = 0;
    const vec3_t screen = stage_.ProjectStagePointToScreen(vec3_t{150.0f, 150.0f, 0.0f});
    manager().pointers[0].position[0] = screen.x;
    manager().pointers[0].position[1] = screen.y;
    editor_->DrawGroundTabPreview();
    // The rectangle at depth 0 over both cells, then each cell's inset outline at the ground's
    // heights: the tiled cell at its height, the untiled one where no ground is.
    const std::vector<GraphicsCall> lines = GraphicsCalls("DrawLine");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].values, (std::vector<float>{120, 120, 240, 120}));
    EXPECT_EQ(GraphicsCalls("SetDepthDefault")[0].values[0], 0.0f);
    const std::vector<GraphicsCall> outlines = GraphicsCalls("DrawLine3D");
    ASSERT_EQ(outlines.size(), 8u);
    EXPECT_EQ(outlines[0].values, (std::vector<float>{121, 121, -50, 179, 121, -50, 217}));
    EXPECT_EQ(outlines[4].values, (std::vector<float>{181, 121, 10000, 239, 121, 10000, 217}));
    // With the height checked the rectangle is drawn again at the brush height.
    test_support::ClearGraphicsCalls();
    Check("GroundTileBrush_set_z", true);
    SetText("GroundTileBrush_z", "-30");
    brush().ReadHeight();
    editor_->DrawGroundTabPreview();
    EXPECT_EQ(GraphicsCalls("DrawLine").size(), 8u);
    const std::vector<GraphicsCall> depths = GraphicsCalls("SetDepthDefault");
    ASSERT_GE(depths.size(), 2u);
    EXPECT_EQ(depths[1].values[0], -30.0f);
    // The Fill outline: the cell under the pointer, whatever the spans.
    test_support::ClearGraphicsCalls();
    editor_->SetGroundTileBrushMode("Fill");
    editor_->DrawGroundTabPreview();
    const std::vector<GraphicsCall> fill = GraphicsCalls("DrawLine");
    ASSERT_EQ(fill.size(), 4u);
    EXPECT_EQ(fill[0].values, (std::vector<float>{120, 120, 180, 120}));
    EXPECT_EQ(fill[2].values, (std::vector<float>{180, 180, 120, 180}));
    EXPECT_TRUE(GraphicsCalls("DrawLine3D").empty());
}

}  // namespace stage_editor_ground_brush_test
