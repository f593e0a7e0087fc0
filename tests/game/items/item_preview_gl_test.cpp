// The item preview on the real renderer of a headless context, read back: a slot's model drawn
// centred on its component in the slot's pose and shrinking with the component's alpha, the
// renderer's alpha, colour and transform stacks put back; and what a slot display draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "engine/graphics/renderer/renderer_objects.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "framework/screens/screen.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_preview.h"
#include "game/items/item_type.h"
#include "game/items/item_vocabulary.h"
#include "tests/engine/graphics/colour_program.h"
#include "tests/framework/ui/ui_gl_fixture.h"

namespace item_preview_gl_test {

using ui_test::kHeight;
using ui_test::kWidth;

const uint32_t kRed = 0xFF0000FFu;  // red, green, blue, alpha in memory order

// Draws each record under its transform with the colour program and keeps the lighting.
struct RecordingEffect : SurfaceShaderEffect {
    void DrawSurface(ModelInstanceRecord* record) override {
        if (!record->vertex_buffer) return;
        lighting = *record->lighting;
        dr_matrix4_t world;
        memcpy(world.m, record->transform, sizeof(world.m));
        dr->graphics->DR_Graphics_PushWorldTransform(&world);
        dr->graphics->DR_Graphics_DrawVertexBuffer(record->vertex_buffer, record->index_buffer);
        dr->graphics->DR_Graphics_PopWorldTransform();
        draws++;
    }
    StageLightSet lighting;
    int draws = 0;
};

class ItemPreviewGLTest : public ui_test::UIGLTest {
protected:
    void SetUp() override {
        UIGLTest::SetUp();
        if (HasFatalFailure()) return;
        DRI_FillBufferSlots(graphics_);
        ASSERT_TRUE(test_support::CreateColourProgram(DRI_GetRendererObjects().implementation, &shader_));
        shader_.vertex_format = 7;
        effect_.name = "recording";
        effect_.shader = &shader_;
        SurfaceEffectRegistry::SetSurfaceEffect(&effect_);
        screen_.reset(new Screen);
        screen_->ui_set = new UISet("ui/slots.xml");
        screen_->ui_set->screen = screen_.get();
        BuildSquare();
        // The depth range of a 600-pixel screen, deep enough for the preview's camera distance.
        graphics_->DR_Graphics_SetDepthRange(600.0f / 50.0f + 0.5f, 0.3f * 600.0f, 0.8f * 600.0f);
    }
    void TearDown() override {
        ItemPreview::Instance().Release();
        ItemSlotDisplay::Drawing() = ItemSlotDrawing();
        for (ItemType* type : ItemDatabase::Instance().item_types) type->model = nullptr;
        ItemDatabase::Instance().Free();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        screen_.reset();
        SurfaceEffectRegistry::SetSurfaceEffect(nullptr);
        model_.Free();
        UIGLTest::TearDown();
    }

    // A red 8 x 8 square in the model's x-y plane around its origin, with a bounding sphere of
    // radius 50: the preview draws it 8 x size factor pixels across.
    void BuildSquare() {
        ui_test::AddRedSquare(&model_);
        model_.UpdateMaterialShaderEffects();
        model_.sphere_radius = 50.0f;
        model_.loaded = 1;
        model_.references = 1;
    }

    // An item of a type of the slot showing the square.
    GXItem* Item(const char* slot) {
        ItemType* type = ItemDatabase::Instance().GetItemType(slot);
        if (!type) {
            std::string text = "<root><array id=\"" + std::string(slot) + "\"><node id=\"info\" slot=\"" + slot +
                               "\"/></array></root>";
            DMDatabase* database = DataManager::GetProgramInstance().CreateDatabase(ItemType::kFile);
            database->DeleteArrays();
            database->LoadFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size());
            ItemDatabase::Instance().LoadItemTypes();
            DataManager::GetProgramInstance().UnloadDatabaseByName(ItemType::kFile);
            type = ItemDatabase::Instance().GetItemType(slot);
        }
        type->model = &model_;
        return ItemDatabase::Instance().CreateItemOfType(type, 1, 1);
    }

    // A 40 x 40 component with its top-left at (x, y) of the screen.
    UIComp* Comp(float x, float y) {
        UIComp* comp = new UIComp;
        comp->name = "slot";
        comp->UpdateNameHash();
        comp->screen = screen_.get();
        comp->scale_type = UI_SCALE_ACTUAL_SIZE;
        comp->position_x = x / kWidth;
        comp->position_y = y / kHeight;
        comp->width = comp->height = 40.0f;
        screen_->ui_set->AddComponent(comp);
        Prepare(comp);
        return comp;
    }

    std::vector<unsigned char> Draw(const ItemSlotDisplay& display, UIComp* comp) {
        graphics_->DR_Graphics_ClearRGB(0, 0, 0);
        graphics_->DR_Graphics_ClearDepth(1.0f);
        display.Draw(comp);
        return ReadFrame();
    }

    static bool IsRed(const std::vector<unsigned char>& frame, int x, int y) {
        uint32_t value = 0;
        memcpy(&value, Pixel(frame, x, y), 4);
        return value == kRed;
    }

    // The red pixels' bounding box: left, top, right, bottom (inclusive); all -1 for none.
    static std::vector<int> RedBox(const std::vector<unsigned char>& frame) {
        std::vector<int> box = {-1, -1, -1, -1};
        for (int y = 0; y < kHeight; y++) {
            for (int x = 0; x < kWidth; x++) {
                if (!IsRed(frame, x, y)) continue;
                if (box[0] < 0 || x < box[0]) box[0] = x;
                if (box[1] < 0 || y < box[1]) box[1] = y;
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
        }
        return box;
    }

    dr_shader_t shader_;
    RecordingEffect effect_;
    Model model_{"models/square.model"};
    std::unique_ptr<Screen> screen_;
};

TEST_F(ItemPreviewGLTest, ATrinketIsDrawnUnturnedAboveTheCentreAndShrinksWithAlpha) {
    GXItem* item = Item("TRINKET");
    UIComp* comp = Comp(60, 40);
    float cx = 0.0f, cy = 0.0f;
    comp->GetCenter(&cx, &cy);
    ItemSlotDisplay display;
    display.InitWithItem(item);
    struct Row {
        float alpha;
        int half;  // half the square's side in pixels
    } rows[] = {{1.0f, 4}, {0.5f, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.alpha);
        comp->alpha = row.alpha;
        const int depth_world = DRI_GetRendererObjects().renderer->world_top;
        const int depth_view = DRI_GetRendererObjects().renderer->view_top;
        const std::vector<unsigned char> frame = Draw(display, comp);
        // Centred on the component's centre moved by the slot offset (0, -5).
        const int x = static_cast<int>(cx), y = static_cast<int>(cy - 5.0f);
        const std::vector<int> box = RedBox(frame);
        const int want[4] = {x - row.half, y - row.half, x + row.half - 1, y + row.half - 1};
        for (int i = 0; i < 4; i++) EXPECT_NEAR(box[i], want[i], 1) << i;
        EXPECT_EQ(graphics_->DR_Graphics_GetAlpha(), 1.0f);
        const dr_color_t colour = graphics_->DR_Graphics_GetColor();
        EXPECT_EQ(colour.r, 1.0f);
        EXPECT_EQ(colour.g, 1.0f);
        EXPECT_EQ(colour.b, 1.0f);
        EXPECT_EQ(DRI_GetRendererObjects().renderer->world_top, depth_world);
        EXPECT_EQ(DRI_GetRendererObjects().renderer->view_top, depth_view);
        for (int state : {2, 4}) EXPECT_EQ(0, graphics_->DR_Graphics_GetRenderState(state)) << state;
    }
    // The lights the model was drawn with, emptied again afterwards.
    EXPECT_EQ(effect_.lighting.directional_count, 1);
    EXPECT_EQ(effect_.lighting.point_count, 1);
    EXPECT_EQ(effect_.lighting.point[0].position_radius[3], 1500.0f);
    EXPECT_EQ(effect_.lighting.ambient[0], 0.4f);
    EXPECT_EQ(ItemPreview::Instance().instance.lighting.point_count, 0);
    delete item;
}

TEST_F(ItemPreviewGLTest, ATorsoIsDrawnAtHalfSizeWithItsOffsetAndTurn) {
    GXItem* item = Item("TORSO");
    UIComp* comp = Comp(60, 40);
    float cx = 0.0f, cy = 0.0f;
    comp->GetCenter(&cx, &cy);
    ItemSlotDisplay display;
    display.InitWithItem(item);
    const std::vector<unsigned char> frame = Draw(display, comp);
    // Half size: 4 pixels across; the turn by 1 radian about x (after the quarter turn about z,
    // which leaves the square a square) shortens its height to cos(1) of that.
    const std::vector<int> box = RedBox(frame);
    ASSERT_GE(box[0], 0);
    const float centre_x = (box[0] + box[2] + 1) / 2.0f, centre_y = (box[1] + box[3] + 1) / 2.0f;
    EXPECT_NEAR(centre_x, cx + 2.5f, 1.0f);
    EXPECT_NEAR(centre_y, cy + 11.0f, 1.0f);
    EXPECT_NEAR(box[2] - box[0] + 1, 4.0f, 1.0f);
    EXPECT_NEAR(box[3] - box[1] + 1, 4.0f * 0.54f, 1.0f);
    delete item;
}

TEST_F(ItemPreviewGLTest, ASlotDrawsAPerkAloneOrItsEmptyImage) {
    static std::vector<std::string> calls;
    calls.clear();
    ItemSlotDisplay::Drawing().draw_perk_icon = [](const GXItemAffix*, UIComp*) { calls.push_back("perk"); };
    ItemSlotDisplay::Drawing().draw_empty_slot = [](dr_bitmap_t*, UIComp*) { calls.push_back("empty"); };
    ItemSlotDisplay::Drawing().draw_item_background = [](const float rgba[4], UIComp*) {
        calls.push_back("background " + std::to_string(rgba[0]));
    };
    GXItem* item = Item("TRINKET");
    UIComp* comp = Comp(60, 40);
    GXItemAffix perk;
    ItemSlotDisplay display;
    display.InitWithItem(item);
    display.perk = &perk;
    EXPECT_EQ(RedBox(Draw(display, comp))[0], -1);
    display.InitEmpty();
    Draw(display, comp);
    display.InitWithItem(item);
    Draw(display, comp);
    float trinket[4];
    GetTrinketColor(trinket);
    EXPECT_EQ(calls, (std::vector<std::string>{"perk", "empty", "background " + std::to_string(trinket[0])}));
    delete item;
}

}  // namespace item_preview_gl_test
