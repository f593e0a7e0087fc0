// The ground tile palette over the editor fixture on the project's editor UI: a "CLEAR" entry
// before one entry per ground tile type, the labels, the tile bitmaps fitted but never
// enlarged, the spans of a two-cell tile and the name of the selected entry only, "CLEAR"
// turned by 45 degrees, and the palette's own item buttons on the "Ground" tab.
#include "framework/editor/editor_ground_tile_palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/graphics_recorder.h"

namespace editor_ground_tile_palette_test {

using test_support::GraphicsCall;
using test_support::GraphicsCalls;

void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    test_support::RecordGraphicsCall("DrawBitmapRS", {static_cast<float>(bitmap->width), *x, *y, *angle, *scale});
}

class GroundTilePaletteTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    void SetUp() override {
        GroundTileType::DeleteAll();
        StageEditorProjectUIFixture::SetUp();
        dr_graphics_api_t* g = services_.graphics;
        test_support::InstallGraphicsRecorder(g);
        g->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        palette_ = EditorGroundTilePalette::Find(editor_->palettes);
        ASSERT_NE(palette_, nullptr);
        button_ = editor_->GetComp("GroundTilePalette_0");
        ASSERT_NE(button_, nullptr);
        button_->width = button_->height = 62.0f;
        button_->width_before_scaling = button_->height_before_scaling = 62.0f;
        narrow_.width = narrow_.height = 60;
        wide_.width = 120;
        wide_.height = 60;
        GroundTileType* grass = GroundTileType::Create("grass");
        grass->diffuse = &narrow_;
        GroundTileType* flagstones = GroundTileType::Create("flagstones");
        flagstones->diffuse = &wide_;
        flagstones->span_x = 2;
        palette_->SetFilter(nullptr, 0);
        test_support::ClearGraphicsCalls();
    }
    void TearDown() override {
        // The stand-in bitmaps are the test's own.
        for (int i = 0; i < GroundTileType::GetCount(); i++) GroundTileType::GetByIndex(i)->diffuse = nullptr;
        StageEditorProjectUIFixture::TearDown();
        GroundTileType::DeleteAll();
        test_support::ClearGraphicsCalls();
    }

    EditorGroundTilePalette* palette_ = nullptr;
    UIComp* button_ = nullptr;
    dr_bitmap_t narrow_{}, wide_{};
};

TEST_F(GroundTilePaletteTest, ClearComesFirstThenTheTypesInTheirOrder) {
    ASSERT_EQ(palette_->GetEntryCount(), 3);
    EXPECT_STREQ(palette_->GetEntry(0)->key.c_str(), "");
    EXPECT_EQ(palette_->GetEntry(0)->item, nullptr);
    EXPECT_STREQ(palette_->GetEntry(1)->key.c_str(), "grass");
    EXPECT_EQ(palette_->GetEntry(1)->item, GroundTileType::GetByIndex(0));
    EXPECT_STREQ(palette_->GetEntry(2)->key.c_str(), "flagstones");
    // The palette has its own buttons on the "Ground" tab, eight to a page.
    EXPECT_STREQ(palette_->GetUIPrefix().c_str(), "GroundTilePalette");
    EXPECT_EQ(palette_->GetItemsPerPage(), 8);
    // "CLEAR" gives the brush no type; a positive filter term hides it.
    palette_->SetSelectedIndex(0);
    EXPECT_EQ(palette_->GetSelectedType(), nullptr);
    palette_->SetSelectedIndex(2);
    EXPECT_EQ(palette_->GetSelectedType(), GroundTileType::GetByIndex(1));
    palette_->SetFilter("stone", 0);
    ASSERT_EQ(palette_->GetEntryCount(), 1);
    EXPECT_STREQ(palette_->GetEntry(0)->key.c_str(), "flagstones");
    // Nothing the palette holds is placed in the stage.
    EXPECT_EQ(palette_->CreateStageObject(), nullptr);
    EXPECT_EQ(palette_->CreateStageObjects().Count(), 0);
    EXPECT_EQ(palette_->GetPlacedObject(), nullptr);
}

TEST_F(GroundTilePaletteTest, LabelsDropTheFolderAndAnExtension) {
    const struct {
        const char* id;
        const char* label;
    } cases[] = {
        {"grass", "grass"},
        {"ground-tiles/grass", "grass"},
        {"ground-tiles/stone/slab.old", "stone/slab"},
        {"mud.v2/wet", "mud.v2/wet"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(EditorGroundTilePalette::LabelOf(c.id).c_str(), c.label) << c.id;
}

TEST_F(GroundTilePaletteTest, TileEntriesShowTheirBitmapSpanAndOnlyTheSelectedName) {
    palette_->SetSelectedIndex(1);
    const struct {
        int index;
        float bitmap_width, scale;
        const char* span;
        bool named;
    } cases[] = {
        {1, 60.0f, 1.0f, "1x1", true},              // narrower than the button: its own size
        {2, 120.0f, 62.0f / 120.0f, "2x1", false},  // wider: down to the button's width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        test_support::ClearGraphicsCalls();
        palette_->DrawEntry(palette_->GetEntry(c.index), button_);
        const std::vector<GraphicsCall> bitmaps = GraphicsCalls("DrawBitmapRS");
        ASSERT_EQ(bitmaps.size(), 1u);
        EXPECT_EQ(bitmaps[0].values, (std::vector<float>{c.bitmap_width, 0.0f, 0.0f, 0.0f, c.scale}));
        const std::vector<GraphicsCall> texts = GraphicsCalls("DrawText");
        ASSERT_EQ(texts.size(), c.named ? 2u : 1u);
        EXPECT_EQ(texts[0].text, c.span);
        EXPECT_FLOAT_EQ(texts[0].values[1], 62.0f * 0.3f);
        if (c.named) {
            EXPECT_EQ(texts[1].text, "grass");
            EXPECT_FLOAT_EQ(texts[1].values[1], 62.0f * 0.6f);
        }
        const std::vector<GraphicsCall> transforms = GraphicsCalls("SetTextTransform");
        ASSERT_FALSE(transforms.empty());
        EXPECT_EQ(transforms[0].values, (std::vector<float>{0.6f, 0.6f, 0.0f}));
        EXPECT_EQ(GraphicsCalls("SetTextAlign")[0].values[0], static_cast<float>(DR_ALIGN_HCENTER));
    }
}

TEST_F(GroundTilePaletteTest, ClearIsWrittenAtFortyFiveDegreesAndTheTextStateIsPutBack) {
    palette_->DrawEntry(palette_->GetEntry(0), button_);
    EXPECT_TRUE(GraphicsCalls("DrawBitmapRS").empty());
    const std::vector<GraphicsCall> texts = GraphicsCalls("DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "CLEAR");
    EXPECT_EQ(texts[0].values, (std::vector<float>{0.0f, 0.0f}));
    const std::vector<GraphicsCall> transforms = GraphicsCalls("SetTextTransform");
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms[0].values, (std::vector<float>{1.0f, 1.0f, 0.7853982f}));
    EXPECT_EQ(transforms[1].values, (std::vector<float>{1.0f, 1.0f, 0.0f}));
    const std::vector<GraphicsCall> aligns = GraphicsCalls("SetTextAlign");
    ASSERT_EQ(aligns.size(), 2u);
    EXPECT_EQ(aligns[0].values[0], static_cast<float>(DR_ALIGN_CENTER));
    EXPECT_EQ(aligns[1].values[0], static_cast<float>(DR_ALIGN_LEFT));
    EXPECT_EQ(GraphicsCalls("SetBlend").back().values[0], 1.0f);
}

TEST_F(GroundTilePaletteTest, BitmapsAreNeverEnlarged) {
    const struct { float button, bitmap, scale; } cases[] = {{62, 60, 1}, {62, 124, 0.5f}, {62, 0, 1}, {0, 60, 0}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(EditorGroundTilePalette::BitmapScale(c.button, c.bitmap), c.scale)
            << c.button << " " << c.bitmap;
    }
}

}  // namespace editor_ground_tile_palette_test
