// The camera and decal palettes over the editor fixture. Cameras: the templates' lens limits and
// labels read back from the drawn buttons, the default camera without templates, the key-less
// entries a positive filter hides, and a placed camera carrying its template. Decals: one entry
// per registered type, labels without folder and extension, thumbnails fitted but never
// enlarged, text decals drawn turned, and placed decals turned at random unless SHIFT is held.
// The editor chooses both on its objects tab and the decal palette on its decals tab.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/editor_camera_palette.h"
#include "framework/editor/editor_decal_palette.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_decal.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace editor_camera_decal_palettes_test {

// One drawing call of the palettes' buttons: its name, the bitmap or font it used, its numbers
// and its text.
struct Drawn {
    std::string name;
    const void* resource = nullptr;
    std::vector<float> values;
    std::string text;
};

std::vector<Drawn>& Calls() {
    static std::vector<Drawn> calls;
    return calls;
}

void DrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    Calls().push_back({"DrawBitmapRS", bitmap, {*x, *y, *angle, *scale}, ""});
}

float DrawText(dr_font_t* font, const float* x, const float* y, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Calls().push_back({"DrawText", font, {*x, *y}, text});
    return 0.0f;
}

void SetTextTransform(const float* x_scale, const float* y_scale, const float* angle) {
    Calls().push_back({"SetTextTransform", nullptr, {*x_scale, *y_scale, *angle}, ""});
}
void SetTextAlign(const int* flags) { Calls().push_back({"SetTextAlign", nullptr, {static_cast<float>(*flags)}, ""}); }
void SetBlend(int mode) { Calls().push_back({"SetBlend", nullptr, {static_cast<float>(mode)}, ""}); }

std::vector<const Drawn*> Named(const char* name) {
    std::vector<const Drawn*> found;
    for (const Drawn& call : Calls()) {
        if (call.name == name) found.push_back(&call);
    }
    return found;
}

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

class PalettesTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    void SetUp() override {
        StageEditorProjectUIFixture::SetUp();
        dr_graphics_api_t* g = services_.graphics;
        g->DR_Graphics_DrawBitmapRS = DrawBitmapRS;
        g->DR_Graphics_DrawText = DrawText;
        g->DR_Graphics_SetTextTransform = SetTextTransform;
        g->DR_Graphics_SetTextAlign = SetTextAlign;
        g->DR_Graphics_SetBlend = SetBlend;
        Calls().clear();
        DecalType::FreeAll();
        button_ = editor_->GetComp("ObjectPalette_0");
        ASSERT_NE(button_, nullptr);
        // The buttons of a 48 x 48 layout.
        button_->width = button_->height = 48.0f;
        button_->width_before_scaling = button_->height_before_scaling = 48.0f;
    }
    void TearDown() override {
        // The types hold the test's stand-in pictures and fonts, which are not the graphics'.
        for (int i = 0; i < DecalType::GetCount(); i++) {
            DecalType::GetAt(i)->material.textures[DecalType::kDiffuseSlot].bitmap = nullptr;
            DecalType::GetAt(i)->font = nullptr;
        }
        StageEditorProjectUIFixture::TearDown();
        DecalType::FreeAll();
        Calls().clear();
    }
    // The editor database with the given camera templates (none: no array at all).
    static void UseCameraTemplates(const char* nodes) {
        std::string xml = PROLOG "<root>";
        if (nodes) xml += std::string("<array id=\"camera_templates\">") + nodes + "</array>";
        xml += "</root>";
        ui_test::UIServices::Files()["editor/editor.xml"] = xml;
        DataManager::GetProgramInstance().UnloadDatabaseByName("editor/editor.xml");
    }
    static std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const Drawn* call : Named("DrawText")) texts.push_back(call->text);
        return texts;
    }
    // A bitmap decal type whose picture is a stand-in of the given size.
    DecalType* BitmapType(const char* id, int width, int height) {
        bitmaps_.emplace_back();
        dr_bitmap_t& bitmap = bitmaps_.back();
        bitmap.width = width;
        bitmap.height = height;
        DecalType* type = DecalType::Create(id);
        type->material.textures[DecalType::kDiffuseSlot].bitmap = &bitmap;
        return type;
    }
    DecalType* TextType(const char* id, const char* text) {
        DecalType* type = DecalType::Create(id);
        type->kind = DECAL_KIND_TEXT;
        type->font = reinterpret_cast<dr_font_t*>(&font_);
        type->text = text;
        return type;
    }
    // The pointer over a screen point.
    static void PointAt(float x, float y) {
        manager().pointers[0].position[0] = x;
        manager().pointers[0].position[1] = y;
    }

    UIComp* button_ = nullptr;
    std::list<dr_bitmap_t> bitmaps_;
    int font_ = 0;
};

// ---- Cameras. ----

TEST_F(PalettesTest, CameraTemplatesKeepTheirLensWithinLimitsAndAreLabelledByName) {
    UseCameraTemplates(
        "<node id=\"a\" field_of_view=\"45\"/>"
        "<node id=\"b\" field_of_view=\"75\" z_near=\"50\" z_far=\"12000\"/>"
        "<node id=\"c\" name=\"Wide\" field_of_view=\"179\" z_near=\"0\" z_far=\"0\"/>"
        "<node id=\"d\" field_of_view=\"2\" z_far=\"2000000\" key.BOOLEAN.cutscene_only=\"1\"/>"
        "<node id=\"e\"/>");
    struct Case {
        const char* id;
        const char* label;  // what the button shows
        float fov;          // radians
        float near_z, far_z;
        const char* near_text;
        const char* far_text;
    };
    const Case cases[] = {
        {"a", "FOV 45", static_cast<float>(45 * 0.017453292519943295), 10.0f, 5000.0f, "10", "5000"},
        {"b", "FOV 74", static_cast<float>(75 * 0.017453292519943295), 50.0f, 12000.0f, "50", "12000"},  // truncated
        {"c", "Wide", EditorCameraPalette::kMaxFieldOfView, 0.1f, 1.0f, "0", "1"},
        // The lower limit kept as a 32-bit float lies just under 5 degrees: truncated, it reads 4.
        {"d", "FOV 4", EditorCameraPalette::kMinFieldOfView, 10.0f, 1000000.0f, "10", "1000000"},
        {"e", "FOV 90", static_cast<float>(90 * 0.017453292519943295), 10.0f, 5000.0f, "10", "5000"},
    };
    EditorCameraPalette palette;
    EXPECT_STREQ(palette.GetName(), "CameraPalette");
    palette.SetFilter(nullptr, 0);
    ASSERT_EQ(palette.GetEntryCount(), 5);
    for (int i = 0; i < 5; i++) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.id);
        EditorCameraPalette::Entry* entry = palette.GetEntry(i);
        ASSERT_TRUE(entry->item.camera);
        const SOCamera& camera = *entry->item.camera;
        EXPECT_TRUE(entry->key.IsEmpty());
        EXPECT_STREQ(camera.GetId(), c.id);
        EXPECT_FLOAT_EQ(camera.fov, c.fov);
        EXPECT_FLOAT_EQ(camera.near_z, c.near_z);
        EXPECT_FLOAT_EQ(camera.far_z, c.far_z);
        Calls().clear();
        palette.DrawEntry(entry, button_);
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.label, c.near_text, c.far_text}));
        const std::vector<const Drawn*> texts = Named("DrawText");
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0]->values, (std::vector<float>{0.0f, 48.0f * 0.6f}));
        EXPECT_EQ(texts[1]->values, (std::vector<float>{-48.0f * 0.45f, 48.0f * 0.35f}));
        EXPECT_EQ(texts[2]->values, (std::vector<float>{48.0f * 0.45f, 48.0f * 0.35f}));
        const std::vector<const Drawn*> icons = Named("DrawBitmapRS");
        ASSERT_EQ(icons.size(), 1u);  // the editor's camera icon
        EXPECT_EQ(icons[0]->resource, GetStageEditorResources().type_icons[SO_TYPE_CAMERA]);
        EXPECT_EQ(icons[0]->values, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.75f}));
    }
    EXPECT_TRUE(palette.GetEntry(3)->item.camera->key_values.GetKeyValueBoolean("cutscene_only", false));
}

TEST_F(PalettesTest, WithoutCameraTemplatesOneDefaultCameraIsOffered) {
    for (const char* nodes : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(nodes ? "an empty array" : "no array");
        UseCameraTemplates(nodes);
        EditorCameraPalette palette;
        palette.SetFilter(nullptr, 0);
        ASSERT_EQ(palette.GetEntryCount(), 1);
        const SOCamera& camera = *palette.GetEntry(0)->item.camera;
        EXPECT_STREQ(camera.GetId(), "");
        EXPECT_FLOAT_EQ(camera.near_z, 10.0f);
        EXPECT_FLOAT_EQ(camera.far_z, 3000.0f);
        Calls().clear();
        palette.DrawEntry(palette.GetEntry(0), button_);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"FOV 60", "10", "3000"}));
    }
}

TEST_F(PalettesTest, APositiveFilterTermHidesEveryCameraAndPlacesNothing) {
    UseCameraTemplates("<node id=\"closeup\" name=\"Close-up\"/>");
    EditorCameraPalette palette;
    palette.SetFilter("-nothing", 0);  // a negative term keeps the key-less entries
    EXPECT_EQ(palette.GetEntryCount(), 1);
    palette.SetFilter("closeup", 0);
    EXPECT_EQ(palette.GetEntryCount(), 0);
    EXPECT_EQ(palette.CreateStageObject(), nullptr);
    EXPECT_EQ(palette.GetPlacedObject(), nullptr);
}

TEST_F(PalettesTest, APlacedCameraCarriesItsTemplatesLensIdAndKeyValues) {
    UseCameraTemplates(
        "<node id=\"plain\"/>"
        "<node id=\"wide\" name=\"Wide\" field_of_view=\"179\" z_near=\"50\" z_far=\"2000000\" "
        "key.BOOLEAN.cutscene_only=\"1\" key.FLOAT.shake=\"0.5\"/>");
    EditorCameraPalette palette;
    palette.SetFilter(nullptr, 0);
    palette.SetSelectedIndex(1);
    PointAt(300.0f, 200.0f);
    const vec3_t ground = stage_.ProjectScreenPointToGround(300.0f, 200.0f, 0.0f);
    StageObject* object = palette.CreateStageObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(palette.GetPlacedObject(), object);
    ASSERT_EQ(object->type, SO_TYPE_CAMERA);
    EXPECT_NE(object, stage_.active_camera);
    SOCamera* camera = static_cast<SOCamera*>(object);
    EXPECT_STREQ(camera->GetId(), "wide");
    EXPECT_FLOAT_EQ(camera->fov, EditorCameraPalette::kMaxFieldOfView);
    EXPECT_FLOAT_EQ(camera->near_z, 50.0f);
    EXPECT_FLOAT_EQ(camera->far_z, 1000000.0f);
    EXPECT_TRUE(camera->key_values.GetKeyValueBoolean("cutscene_only", false));
    EXPECT_FLOAT_EQ(camera->key_values.GetKeyValueFloat("shake", 0.0f), 0.5f);
    // The projection was recomputed from the template's field of view.
    EXPECT_NEAR(camera->GetProjectionMatrix()[5], -1.0f / std::tan(EditorCameraPalette::kMaxFieldOfView / 2.0f), 1e-5f);
    EXPECT_FLOAT_EQ(camera->transform.position[0], ground.x);
    EXPECT_FLOAT_EQ(camera->transform.position[1], ground.y);
    palette.SetPlacedObject(nullptr);
    EXPECT_EQ(palette.GetPlacedObject(), nullptr);
}

// ---- Decals. ----

TEST_F(PalettesTest, DecalEntriesAreTheRegisteredTypesKeyedByTheirIds) {
    DecalType* scorch = BitmapType("scorch", 16, 16);
    BitmapType("decals/long-crack", 64, 32);
    TextType("floor-text", "");
    EditorDecalPalette palette;
    EXPECT_STREQ(palette.GetName(), "DecalPalette");
    struct Case {
        const char* filter;
        std::vector<std::string> keys;
    };
    for (const Case& c : {Case{nullptr, {"scorch", "decals/long-crack", "floor-text"}},
                          Case{"crack", {"decals/long-crack"}}, Case{"-crack", {"scorch", "floor-text"}}}) {
        SCOPED_TRACE(c.filter ? c.filter : "no filter");
        palette.SetFilter(c.filter, 0);
        std::vector<std::string> keys;
        for (int i = 0; i < palette.GetEntryCount(); i++) keys.push_back(palette.GetEntry(i)->key.c_str());
        EXPECT_EQ(keys, c.keys);
    }
    palette.SetFilter(nullptr, 0);
    EXPECT_EQ(palette.GetEntry(0)->item, scorch);
    EXPECT_TRUE(palette.GetEntry(0)->label.IsEmpty());
}

TEST_F(PalettesTest, DecalLabelsDropTheFolderAndTheExtension) {
    struct Case {
        const char* id;
        const char* label;
    };
    for (const Case& c : {Case{"decals/wall-crack.png", "wall-crack"}, Case{"scorch", "scorch"},
                          Case{"stages/decals/moss.png", "stages/decals/moss"},
                          Case{"decals/set.b/crack", "set.b/crack"}, Case{"decals/", ""}}) {
        EXPECT_STREQ(EditorDecalPalette::LabelOf(c.id).c_str(), c.label) << c.id;
    }
}

TEST_F(PalettesTest, DecalThumbnailsAreFittedToTheButtonButNeverEnlarged) {
    struct Case {
        const char* id;
        int width, height;
        float scale;
    };
    const Case cases[] = {
        {"decals/wide.png", 64, 32, 0.75f}, {"small", 16, 16, 1.0f}, {"tall", 32, 128, 0.375f}, {"big", 96, 96, 0.5f}};
    for (const Case& c : cases) BitmapType(c.id, c.width, c.height);
    EditorDecalPalette palette;
    palette.SetFilter(nullptr, 0);
    for (int selected = 0; selected < 2; selected++) {
        palette.SetSelectedIndex(selected);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(cases[i].id);
            Calls().clear();
            palette.DrawEntry(palette.GetEntry(i), button_);
            const std::vector<const Drawn*> bitmaps = Named("DrawBitmapRS");
            ASSERT_EQ(bitmaps.size(), 1u);
            EXPECT_EQ(bitmaps[0]->resource, palette.GetEntry(i)->item->GetDiffuseBitmap());
            EXPECT_EQ(bitmaps[0]->values, (std::vector<float>{0.0f, 0.0f, 0.0f, cases[i].scale}));
            // Only the selected entry shows its label, under the thumbnail.
            const std::vector<const Drawn*> texts = Named("DrawText");
            if (i != selected) {
                EXPECT_TRUE(texts.empty());
                continue;
            }
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->text, EditorDecalPalette::LabelOf(cases[i].id).c_str());
            EXPECT_EQ(texts[0]->values, (std::vector<float>{0.0f, 48.0f * 0.6f}));
        }
    }
}

TEST_F(PalettesTest, TextDecalsShowTheirTextTurnedAndTypesWithoutEitherShowNothing) {
    TextType("floor-text", "");
    TextType("sign", "Beware");
    DecalType::Create("bare");  // neither a picture nor a font
    EditorDecalPalette palette;
    palette.SetFilter(nullptr, 0);
    const char* expected[] = {"Text", "Beware"};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(expected[i]);
        Calls().clear();
        palette.DrawEntry(palette.GetEntry(i), button_);
        const std::vector<const Drawn*> texts = Named("DrawText");
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->text, expected[i]);
        EXPECT_EQ(texts[0]->resource, &font_);  // the type's own font
        EXPECT_EQ(texts[0]->values, (std::vector<float>{0.0f, 0.0f}));
        const std::vector<const Drawn*> transforms = Named("SetTextTransform");
        ASSERT_EQ(transforms.size(), 2u);
        EXPECT_EQ(transforms[0]->values, (std::vector<float>{1.0f, 1.0f, 0.7853982f}));
        EXPECT_EQ(transforms[1]->values, (std::vector<float>{1.0f, 1.0f, 0.0f}));  // put back
        const std::vector<const Drawn*> aligns = Named("SetTextAlign");
        ASSERT_EQ(aligns.size(), 2u);
        EXPECT_EQ(aligns[0]->values[0], static_cast<float>(DR_ALIGN_CENTER));
        EXPECT_EQ(aligns[1]->values[0], static_cast<float>(DR_ALIGN_LEFT));
        ASSERT_EQ(Named("SetBlend").size(), 1u);
        EXPECT_EQ(Named("SetBlend")[0]->values[0], 1.0f);
    }
    Calls().clear();
    palette.DrawEntry(palette.GetEntry(2), button_);
    EXPECT_TRUE(Named("DrawText").empty());
    EXPECT_TRUE(Named("DrawBitmapRS").empty());
}

TEST_F(PalettesTest, PlacedDecalsAreTurnedAtRandomUnlessShiftIsHeld) {
    DecalType* type = BitmapType("scorch", 16, 16);
    EditorDecalPalette palette;
    palette.SetFilter(nullptr, 0);
    PointAt(320.0f, 240.0f);
    const vec3_t ground = stage_.ProjectScreenPointToGround(320.0f, 240.0f, 0.0f);
    static bool held;
    services_.engine->Set(&dr_api_t::DR_GetKeyStatei, [](int key) { return key == 16 && held ? 1 : 0; });
    srand(7);
    std::set<float> angles;
    for (const bool shift : {false, false, false, false, true}) {
        SCOPED_TRACE(shift);
        held = shift;
        StageObject* object = palette.CreateStageObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(palette.GetPlacedObject(), object);
        ASSERT_EQ(object->type, SO_TYPE_DECAL);
        SODecal* decal = static_cast<SODecal*>(object);
        EXPECT_EQ(decal->decal_type, type);
        EXPECT_EQ(std::vector<float>(decal->color, decal->color + 4), (std::vector<float>{1, 1, 1, 1}));
        EXPECT_EQ(decal->sort_layer, 0);
        EXPECT_EQ(decal->GetParent(), nullptr);
        EXPECT_FLOAT_EQ(decal->transform.scale, 1.0f);
        EXPECT_FLOAT_EQ(decal->transform.position[0], ground.x);
        EXPECT_FLOAT_EQ(decal->transform.position[1], ground.y);
        const float angle = decal->transform.angles[2];
        if (shift) {
            EXPECT_EQ(angle, 0.0f);
        } else {
            EXPECT_GE(angle, 0.0f);
            EXPECT_LE(angle, 6.2831855f);
            angles.insert(angle);
        }
    }
    EXPECT_GT(angles.size(), 1u);  // spread, not one fixed turn
    // Without an entry nothing is placed.
    palette.SetFilter("no-such-decal", 0);
    EXPECT_EQ(palette.CreateStageObject(), nullptr);
    EXPECT_EQ(palette.GetPlacedObject(), nullptr);
}

// ---- In the editor. ----

TEST_F(PalettesTest, TheEditorChoosesBothPalettesOnTheObjectsTabAndTheDecalPaletteOnTheDecalsTab) {
    ui_test::UIServices::Files()["editor/editor.xml"] = stage_editor_test::ReadProjectFile("res/editor/editor.xml");
    DataManager::GetProgramInstance().UnloadDatabaseByName("editor/editor.xml");
    editor_->SelectTab("AddStageObjects");
    for (const char* name : {"CameraPalette", "DecalPalette"}) {
        editor_->SelectPalette(name);
        ASSERT_NE(editor_->GetActivePalette(), nullptr) << name;
        EXPECT_STREQ(editor_->GetActivePalette()->GetName(), name);
    }
    editor_->SelectTab("Decals");
    ASSERT_NE(editor_->GetActivePalette(), nullptr);
    EXPECT_STREQ(editor_->GetActivePalette()->GetName(), "DecalPalette");
}

}  // namespace editor_camera_decal_palettes_test
