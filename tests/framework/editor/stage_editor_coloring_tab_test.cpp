// The stage editor's "Coloring" tab in-process on a real 16 x 16 stage seen from above: the three
// modes with the left button painting the coloring colour, the right button resetting to white
// (or the actor type's colour), ALT picking in each mode, colourable materials only, the decal
// colour and the preview square.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/dr_event.h"
#include "engine/core/event_queue.h"
#include "engine/data/data_manager.h"
#include "engine/data/key_value.h"
#include "engine/data/key_value_kinds.h"
#include "engine/graphics/models/model.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/editor/editor_coloring_palette.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/render/actors/actor_renderers_model.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "tests/framework/editor/stage_editor_objects.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/key_strokes.h"
#include "tests/support/recording_graphics.h"

namespace stage_editor_coloring_tab_test {

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

const int kAlt = 18;
const int kLeft = 510;
const int kRight = 511;

const char* const kUI = PROLOG
    "<root><array id=\"COMPONENTS\">"
    "<node type=\"DROPDOWNLIST\" name=\"Coloring_Mode\" "
    "drop_down_list.lines=\"STAGE_OBJECTS,Objects;GROUND_PER_TILE,Tiles;GROUND_PER_VERTEX,Vertices\"/>"
    "<node type=\"IMAGE\" name=\"ColoringPalette_0\" custom_draw=\"true\" image.force_width=\"8\" "
    "image.force_height=\"8\"/>"
    "<node type=\"IMAGE\" name=\"ColoringPalette_1\" custom_draw=\"true\" image.force_width=\"8\" "
    "image.force_height=\"8\"/>"
    "</array></root>";

const char* const kDatabase = PROLOG
    "<root><array id=\"tab_titles\"><node id=\"Coloring\" palette_name=\"ColoringPalette\" /></array>"
    "<array id=\"coloring_templates\"><node color=\"ff0000\" /></array></root>";

// Every actor has a collider for picking: the segment meets it within 80 units of its position.
class ColliderHooks : public StageQueryHooks {
public:
    bool HasCollider(StageActor*) override { return true; }
    bool RayTest(StageActor* actor, const vec3_t& from, const vec3_t& to, vec3_t* point, vec3_t* normal) override {
        const float* p = actor->transform.stage_position;
        const float t = (p[2] - from.z) / (to.z - from.z);
        const vec3_t at = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, p[2]};
        if ((at.x - p[0]) * (at.x - p[0]) + (at.y - p[1]) * (at.y - p[1]) > 80.0f * 80.0f) return false;
        *point = at;
        *normal = vec3_t{0, 0, -1};
        return true;
    }
};

class StageEditorColoringTabTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = kUI;
        ui_test::UIServices::Files()["editor/editor.xml"] = kDatabase;
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        HoldEngineInput();
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        stage_.Initialize(16, 16, false, 2);
        ASSERT_NO_FATAL_FAILURE(LookDownOnStageMiddle(800.0f / 600.0f));
        manager().screen_stack.Add(editor_.get());
        stage_.query_hooks = &hooks_;
        editor_->current_tab = "Coloring";
        palette_ = FindPalette();
        ASSERT_NE(palette_, nullptr);
        palette_->SetFilter(nullptr, 0);
        palette_->SetSelectedIndex(0);
        BuildModel();
    }
    void TearDown() override {
        test_support::FilterKey(DR_EVENT_KEY_UP, kAlt);
        stage_.query_hooks = nullptr;
        for (SOActor* actor : actors_) {
            actor->model_renderable.Clear();
            actor->actor_type = nullptr;
        }
        PopScreens();
        FreeEditor();
        type_.model = nullptr;
        type_.renderer = nullptr;
        model_.Free();
        ReleaseEngineInput();
        StopServices();
    }

    EditorColoringPalette* FindPalette() {
        for (EditorPalette* palette : editor_->palettes) {
            if (palette && std::string(palette->GetName()) == "ColoringPalette") {
                return static_cast<EditorColoringPalette*>(palette);
            }
        }
        return nullptr;
    }
    // Two flat squares seen from above: "body" on x -40..0 and the colourable "trim" on 0..40.
    void BuildModel() {
        const char* names[2] = {"body", "trim"};
        for (int i = 0; i < 2; i++) {
            ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
            material->Init();
            material->name = names[i];
            if (i == 1) material->tags.AddTag("COLORABLE");
            model_.AddMaterial(material);
            ModelSurface* surface = new ModelSurface();
            surface->Allocate(4, 6);
            const float x0 = i == 0 ? -40.0f : 0.0f, x1 = x0 + 40.0f;
            const float positions[12] = {x0, -40, 0, x1, -40, 0, x0, 40, 0, x1, 40, 0};
            memcpy(surface->positions, positions, sizeof positions);
            const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
            memcpy(surface->indices, indices, sizeof indices);
            surface->material = material;
            model_.AddSurface(surface);
        }
        model_.references = 1;
        model_.loaded = 1;
        model_.CalculateBounds();
        type_.model = &model_;
        type_.renderer = &renderer_;
    }
    SOActor* AddActor(float x, float y) {
        StageObject* object = stage_editor_test::AddObject(stage_, SO_TYPE_ACTOR, "coloured", x, y);
        SOActor* actor = static_cast<SOActor*>(object);
        if (!actor) return nullptr;
        actor->actor_type = &type_;
        actor->render_scale = 1.0f;
        renderer_.AttachActor(actor);
        actors_.push_back(actor);
        return actor;
    }
    void SetMode(const char* mode) {
        UICompDropDownList* list = editor_->GetComp<UICompDropDownList>("Coloring_Mode");
        ASSERT_NE(list, nullptr);
        list->SelectLineById(mode);
    }
    void SetColoringColour(float r, float g, float b, float a) {
        const float colour[4] = {r, g, b, a};
        memcpy(editor_->coloring_color, colour, sizeof colour);
    }
    // A pointer press at the stage point with the button, ALT held when picking.
    void Press(float x, float y, int button, bool alt = false) {
        const vec3_t screen = stage_.ProjectStagePointToScreen(vec3_t{x, y, 0.0f});
        manager().pointers[0].position[0] = screen.x;
        manager().pointers[0].position[1] = screen.y;
        if (alt) test_support::FilterKey(DR_EVENT_KEY_DOWN, kAlt);
        dr_event_t event;
        DR_InitEvent(&event, DR_EVENT_POINTER_DOWN);
        event.pointer.x = static_cast<int32_t>(screen.x);
        event.pointer.y = static_cast<int32_t>(screen.y);
        event.pointer.button_key = static_cast<int16_t>(button);
        EXPECT_TRUE(editor_->HandleColoringTabInput(&event));
        if (alt) test_support::FilterKey(DR_EVENT_KEY_UP, kAlt);
    }
    std::string Colour() const {
        const float* c = editor_->coloring_color;
        char text[64];
        snprintf(text, sizeof text, "%.2f,%.2f,%.2f,%.2f", c[0], c[1], c[2], c[3]);
        return text;
    }
    static std::string Text(const KeyValue* value) { return value ? value->ToString().c_str() : "<none>"; }
    StageCell* CellAt(float x, float y) { return stage_.GetCellAtPosition(x, y); }
    StageChunk* Chunk() { return stage_.GetChunkAtPosition(480.0f, 480.0f); }

    ColliderHooks hooks_;
    EditorColoringPalette* palette_ = nullptr;
    Model model_{"models/made.model"};
    ActorType type_{"actors/made.xml"};
    ActorRendererModel renderer_;
    std::vector<SOActor*> actors_;
};

TEST_F(StageEditorColoringTabTest, OnlyTheColourableMaterialUnderThePointerTakesThePersistentColour) {
    SetMode("STAGE_OBJECTS");
    SOActor* actor = AddActor(480.0f, 480.0f);
    ASSERT_NE(actor, nullptr);
    SetColoringColour(0.0f, 0.5f, 1.0f, 1.0f);
    Press(460.0f, 480.0f, kLeft);  // "body" is not colourable
    EXPECT_EQ(actor->key_values.GetCount(), 0);

    Press(500.0f, 480.0f, kLeft);
    KeyValue* trim = actor->key_values.FindKeyValue("color_material_trim");
    ASSERT_NE(trim, nullptr);
    EXPECT_EQ(trim->GetType(), KEY_VALUE_TYPE_COLOR);
    EXPECT_EQ(Text(trim), Text(KeyValueStore().SetKeyValueColor("x", 0.0f, 0.5f, 1.0f, 1.0f)));
    EXPECT_TRUE(trim->HasFlag(KEY_VALUE_FLAG_PERSISTENT));
    EXPECT_EQ(actor->key_values.GetCount(), 1);
    // The renderer took the colour.
    EXPECT_FLOAT_EQ(actor->model_renderable.instance.records[1].color[1], 0.5f);

    // The right button on the material leaves it; ALT with the left button picks it.
    SetColoringColour(1, 1, 1, 1);
    Press(500.0f, 480.0f, kRight);
    EXPECT_EQ(Text(trim), Text(KeyValueStore().SetKeyValueColor("x", 0.0f, 0.5f, 1.0f, 1.0f)));
    Press(500.0f, 480.0f, kLeft, true);
    EXPECT_EQ(Colour(), "0.00,0.50,1.00,1.00");
}

TEST_F(StageEditorColoringTabTest, BesideTheModelEveryMaterialColourIsPaintedPickedOrResetToTheType) {
    SetMode("STAGE_OBJECTS");
    SOActor* actor = AddActor(480.0f, 480.0f);
    ASSERT_NE(actor, nullptr);
    type_.custom_key_values.SetKeyValueColor("color_material_body", 0.25f, 0.25f, 0.25f, 1.0f);
    actor->key_values.SetKeyValueColor("color_material_body", 1, 0, 0, 1);
    actor->key_values.SetKeyValueColor("color_material_trim", 0, 1, 0, 1);
    actor->key_values.SetKeyValueColor("other_colour", 0, 0, 1, 1);
    // 60 units off the middle: on the actor's collider, off its model.
    const float beside_x = 540.0f, beside_y = 480.0f;

    SetColoringColour(0.1f, 0.2f, 0.3f, 0.4f);
    Press(beside_x, beside_y, kLeft, true);
    EXPECT_EQ(Colour(), "1.00,0.00,0.00,1.00") << "the first material key wins";

    SetColoringColour(0.5f, 0.5f, 0.5f, 1.0f);
    Press(beside_x, beside_y, kLeft);
    const std::string grey = Text(KeyValueStore().SetKeyValueColor("x", 0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(Text(actor->key_values.FindKeyValue("color_material_body")), grey);
    EXPECT_EQ(Text(actor->key_values.FindKeyValue("color_material_trim")), grey);
    EXPECT_EQ(Text(actor->key_values.FindKeyValue("other_colour")),
              Text(KeyValueStore().SetKeyValueColor("x", 0, 0, 1, 1)));
    EXPECT_FLOAT_EQ(actor->model_renderable.instance.records[0].color[0], 0.5f);

    // The right button: the type's colour, white where the type has none.
    Press(beside_x, beside_y, kRight);
    EXPECT_EQ(Text(actor->key_values.FindKeyValue("color_material_body")),
              Text(type_.custom_key_values.FindKeyValue("color_material_body")));
    EXPECT_EQ(Text(actor->key_values.FindKeyValue("color_material_trim")),
              Text(KeyValueStore().SetKeyValueColor("x", 1, 1, 1, 1)));
    EXPECT_FLOAT_EQ(actor->model_renderable.instance.records[0].color[0], 0.25f);
}

TEST_F(StageEditorColoringTabTest, ADecalTakesTheColourWhiteWithTheRightButtonAndGivesItWithAlt) {
    SetMode("STAGE_OBJECTS");
    SODecal* decal = static_cast<SODecal*>(stage_editor_test::AddObject(stage_, SO_TYPE_DECAL, "d", 480, 480));
    ASSERT_NE(decal, nullptr);
    const float box[6] = {-30, -30, -1, 30, 30, 1};
    memcpy(decal->local_box, box, sizeof box);
    SetColoringColour(0.2f, 0.4f, 0.6f, 0.8f);
    Press(480.0f, 480.0f, kLeft);
    EXPECT_FLOAT_EQ(decal->color[1], 0.4f);
    EXPECT_FLOAT_EQ(decal->color[3], 0.8f);
    Press(480.0f, 480.0f, kRight);
    EXPECT_FLOAT_EQ(decal->color[1], 1.0f);
    decal->color[0] = 0.3f;
    Press(480.0f, 480.0f, kLeft, true);
    EXPECT_EQ(Colour(), "0.30,1.00,1.00,1.00");
}

TEST_F(StageEditorColoringTabTest, ATileAndItsNineVerticesTakeTheColourAndTheRightButtonMakesThemWhite) {
    SetMode("GROUND_PER_TILE");
    StageCell* cell = CellAt(470.0f, 470.0f);
    ASSERT_NE(cell, nullptr);
    SetColoringColour(1.0f, 0.5f, 0.25f, 1.0f);
    Chunk()->ClearDirty(CHUNK_DIRTY_ALL);
    Press(470.0f, 470.0f, kLeft);
    EXPECT_FLOAT_EQ(cell->colour[1], 0.5f);
    for (const StageCellVertex& vertex : cell->vertices) EXPECT_EQ(vertex.colour, 0xFFFF7F3Fu);
    EXPECT_EQ(Chunk()->dirty & CHUNK_DIRTY_ALL, static_cast<uint32_t>(CHUNK_DIRTY_ALL));

    SetColoringColour(0.0f, 0.0f, 0.0f, 1.0f);
    Press(470.0f, 470.0f, kLeft, true);
    EXPECT_EQ(Colour(), "1.00,0.50,0.25,1.00");

    Press(470.0f, 470.0f, kRight);
    EXPECT_EQ(cell->colour[0] + cell->colour[1] + cell->colour[2] + cell->colour[3], 4.0f);
    for (const StageCellVertex& vertex : cell->vertices) EXPECT_EQ(vertex.colour, 0xFFFFFFFFu);

    // Without a selected colour the left button resets too.
    palette_->SetFilter("nothing matches", 0);
    SetColoringColour(0.0f, 0.0f, 1.0f, 1.0f);
    cell->colour[0] = 0.0f;
    Press(470.0f, 470.0f, kLeft);
    EXPECT_FLOAT_EQ(cell->colour[0], 1.0f);
}

TEST_F(StageEditorColoringTabTest, VerticesArePaintedWithinTwentyUnitsByEitherButtonAndPickedWithAlt) {
    SetMode("GROUND_PER_VERTEX");
    SetColoringColour(0.0f, 1.0f, 0.0f, 1.0f);
    Press(480.0f, 480.0f, kRight);
    int painted = 0;
    for (StageCell* cell : stage_.CollectGroundCells(vec3_t{480.0f, 480.0f, 0.0f}, 120.0f)) {
        for (const StageCellVertex& vertex : cell->vertices) {
            const float dx = vertex.x - 480.0f, dy = vertex.y - 480.0f;
            const bool near = dx * dx + dy * dy <= 20.0f * 20.0f;
            EXPECT_EQ(vertex.colour, near ? 0xFF00FF00u : 0xFFFFFFFFu) << vertex.x << "," << vertex.y;
            painted += near ? 1 : 0;
        }
    }
    EXPECT_EQ(painted, 4) << "the corner every cell around it shares";

    // The vertices around the point hold alpha 0x80, red 0xFF, green 0x40, blue 0.
    for (StageCell* cell : stage_.CollectGroundCells(vec3_t{600.0f, 600.0f, 0.0f}, 60.0f)) {
        for (StageCellVertex& vertex : cell->vertices) vertex.colour = 0x80FF4000u;
    }
    Press(600.0f, 600.0f, kLeft, true);
    EXPECT_EQ(Colour(), "1.00,0.25,0.00,0.50");
}

TEST_F(StageEditorColoringTabTest, MovesWithoutAButtonAndPressesOffTheModesDoNothing) {
    SetMode("GROUND_PER_TILE");
    StageCell* cell = CellAt(470.0f, 470.0f);
    SetColoringColour(0.0f, 0.0f, 0.0f, 1.0f);
    const vec3_t screen = stage_.ProjectStagePointToScreen(vec3_t{470.0f, 470.0f, 0.0f});
    dr_event_t move;
    DR_InitEvent(&move, DR_EVENT_POINTER_MOVE);
    move.pointer.x = static_cast<int32_t>(screen.x);
    move.pointer.y = static_cast<int32_t>(screen.y);
    EXPECT_TRUE(editor_->HandleColoringTabInput(&move));
    EXPECT_FLOAT_EQ(cell->colour[0], 1.0f);
    // Picking over no object leaves the colour.
    SetMode("STAGE_OBJECTS");
    Press(470.0f, 470.0f, kLeft, true);
    EXPECT_EQ(Colour(), "0.00,0.00,0.00,1.00");
}

TEST_F(StageEditorColoringTabTest, ThePreviewIsATwelveUnitSquareInTheSelectedColour) {
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    const vec3_t screen = stage_.ProjectStagePointToScreen(vec3_t{300.0f, 420.0f, 0.0f});
    manager().pointers[0].position[0] = screen.x;
    manager().pointers[0].position[1] = screen.y;
    DRI_ResetRecordingGraphics();
    editor_->DrawColoringPreview();
    const dr_recorded_graphics_call_t* rect = nullptr;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "DrawRect") == 0) rect = call;
    }
    ASSERT_NE(rect, nullptr);
    EXPECT_NEAR(rect->values[0], 294.0f, 0.5f);
    EXPECT_NEAR(rect->values[1], 414.0f, 0.5f);
    EXPECT_FLOAT_EQ(rect->values[2], 12.0f);
    EXPECT_FLOAT_EQ(rect->values[3], 12.0f);
}

}  // namespace stage_editor_coloring_tab_test
