// The particle emitter and prefab palettes over the editor fixture: their entries from the file
// search, the labels, the live previews fitted into their buttons and restarted when their effect
// dies, a placed emitter's effect and interval, prefab pictures stretched over their buttons and
// a prefab imported centred on the stage's origin. The project's own effects and prefabs load.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_type.h"
#include "framework/editor/editor_particle_emitter_palette.h"
#include "framework/editor/editor_prefab_palette.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recording_graphics.h"

namespace editor_effect_prefab_palettes_test {

using Words = std::vector<std::string>;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

// What the file search answers for one folder, searched with those flags.
struct Search {
    std::string folder;
    bool recursive = false;
    std::vector<std::string> files;
};
Search& Found() {
    static Search search;
    return search;
}
dr_string_list_t* FindFiles(const char* path, const char* wildcards, bool recursive) {
    static std::vector<char*> items;
    static dr_string_list_t list;
    if (!path || Found().folder != path || !wildcards || strcmp(wildcards, "*.xml") != 0 ||
        recursive != Found().recursive) {
        return nullptr;
    }
    items.clear();
    for (std::string& name : Found().files) items.push_back(&name[0]);
    list.items = items.data();
    list.count = static_cast<int>(items.size());
    return &list;
}

// Bitmaps by name: one 8 x 8 record per name, kept for the process.
dr_bitmap_t* NamedBitmap(const char* name) {
    struct Record {
        std::string name;
        dr_bitmap_t bitmap{};
    };
    static std::map<std::string, std::unique_ptr<Record>> records;
    std::unique_ptr<Record>& slot = records[name ? name : ""];
    if (!slot) {
        slot = std::make_unique<Record>();
        slot->name = name ? name : "";
        slot->bitmap.name = &slot->name[0];
        slot->bitmap.kind = 1;
        slot->bitmap.width = slot->bitmap.height = 8;
    }
    return &slot->bitmap;
}
dr_bitmap_t* LoadBitmap(const char* name, int) { return NamedBitmap(name); }

// One drawn bitmap quad with the world scale it was drawn under.
struct DrawnQuad {
    dr_bitmap_t* bitmap;
    dr_batch_vertex_t corners[4];
    float world_scale;
};
std::vector<DrawnQuad>& Quads() {
    static std::vector<DrawnQuad> quads;
    return quads;
}
void DrawBitmapQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* corners) {
    const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
    DrawnQuad quad{bitmap,
                   {corners[0], corners[1], corners[2], corners[3]},
                   state->world_top >= 0 ? state->world[state->world_top].m[0] : 1.0f};
    Quads().push_back(quad);
}
std::vector<float>& DepthClears() {
    static std::vector<float> clears;
    return clears;
}
void ClearDepth(float depth) { DepthClears().push_back(depth); }
// The fake's metrics: eight pixels a character.
float TextWidth(dr_font_t*, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return static_cast<float>(strlen(text) * DRI_RECORDING_CHARACTER_WIDTH);
}

// The texts drawn since the recording was reset with their positions and the text scale then.
struct DrawnText {
    std::string text;
    float x, y, scale;
};
std::vector<DrawnText> DrawnTexts() {
    std::vector<DrawnText> texts;
    float scale = 1.0f;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "SetTextTransform") == 0) scale = call->values[0];
        if (strcmp(call->name, "DrawText") == 0) texts.push_back({call->text, call->values[0], call->values[1], scale});
    }
    return texts;
}

// An effect of resting bitmap particles that live that long.
std::string RestingEffect(const char* age_to_die) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><array id=\"DEFAULT\">") +
           "<node class=\"BITMAP\" bitmaps=\"particles/dot.png\" number_of_particles=\"3\" age_to_die=\"" + age_to_die +
           "\" move_speed=\"0\" gravity_multiplier=\"0\"/></array></root>";
}

class EffectPrefabPalettesTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    void SetUp() override {
        StageEditorProjectUIFixture::SetUp();
        stage_.Initialize(8, 8, false, 2);
        settings_.SetBoolean(SETTING_draw_particles, true);
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_GetBitmap = NamedBitmap;
        services_.graphics->DR_Graphics_LoadBitmap = LoadBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = [](dr_bitmap_t*) {};
        services_.graphics->DR_Graphics_DrawBitmapQuad = DrawBitmapQuad;
        services_.graphics->DR_Graphics_ClearDepth = ClearDepth;
        services_.graphics->DR_Graphics_GetTextWidth = TextWidth;
        saved_find_ = dr->fs->DR_FileSystem_FindFiles;
        dr->fs->DR_FileSystem_FindFiles = FindFiles;
        saved_release_ = dr->DR_ReleaseStringList;
        dr->DR_ReleaseStringList = [](dr_string_list_t*) {};
        button_ = editor_->GetComp("ObjectPalette_0");
        ASSERT_NE(button_, nullptr);
        button_->width_before_scaling = button_->width = 60.0f;
        button_->height_before_scaling = button_->height = 50.0f;
        Quads().clear();
        DepthClears().clear();
        DRI_ResetRecordingGraphics();
    }
    void TearDown() override {
        dr->fs->DR_FileSystem_FindFiles = saved_find_;
        dr->DR_ReleaseStringList = saved_release_;
        Found() = Search();
        for (const std::string& file : databases_) DataManager::GetProgramInstance().UnloadDatabaseByName(file.c_str());
        PopScreens();
        FreeEditor();
        ParticleEffectManager::Clear();
        StopServices();
        ActorType::ReleaseAllActorTypes();  // the types the prefabs' actors named
    }
    static void Find(const char* folder, bool recursive, std::vector<std::string> files) {
        Found() = Search{folder, recursive, std::move(files)};
    }
    // A prefab file the test reads through the data manager.
    void PutPrefab(const std::string& file, const std::string& text) {
        ui_test::UIServices::Files()[file] = text;
        databases_.push_back(file);
    }
    template <typename Palette>
    static Words Keys(Palette& palette) {
        Words keys;
        for (int i = 0; i < palette.GetEntryCount(); i++) keys.push_back(palette.GetEntry(i)->key.c_str());
        return keys;
    }
    static ParticleSystem* Preview(EditorParticleEmitterPalette& palette, int index) {
        return palette.GetEntry(index) ? palette.GetEntry(index)->item.preview : nullptr;
    }
    // Every live particle of the system to that point.
    static void MoveParticles(ParticleSystem* system, float x) {
        int n = 0;
        for (Particle* particle = system->bitmap_pool->live_head; particle; particle = particle->next) {
            particle->position[0] = n++ == 0 ? x : 0.0f;  // the first one farthest
            particle->position[1] = particle->position[2] = 0.0f;
        }
    }

    UIComp* button_ = nullptr;
    std::vector<std::string> databases_;
    dr_string_list_t* (*saved_find_)(const char*, const char*, bool) = nullptr;
    void (*saved_release_)(dr_string_list_t*) = nullptr;
};

// ---- Particle emitters ----

TEST_F(EffectPrefabPalettesTest, EmitterEntriesAreTheEffectFilesOfTheFolderInTheirOrder) {
    ui_test::UIServices::Files()["effects/b-sparks.xml"] = RestingEffect("1");
    Find("effects/", false, {"effects/b-sparks.xml", "effects/a_missing.xml"});
    EditorParticleEmitterPalette palette;
    EXPECT_STREQ(palette.GetName(), "ParticleEmitterPalette");
    palette.SetFilter(nullptr, 0);
    ASSERT_EQ(Keys(palette), (Words{"effects/b-sparks.xml", "effects/a_missing.xml"}));
    for (int i = 0; i < 2; i++) {
        const ParticleEmitterTemplate& item = palette.GetEntry(i)->item;
        EXPECT_EQ(item.effect, ParticleEffectManager::FindOrCreateEffect(palette.GetEntry(i)->key.c_str()));
        EXPECT_NE(item.effect, nullptr);  // a missing file still has its (empty) effect
        EXPECT_EQ(item.preview, nullptr);
        EXPECT_FLOAT_EQ(item.preview_scale, 1.0f);
        EXPECT_TRUE(palette.GetEntry(i)->label.IsEmpty());
    }
    palette.SetFilter("sparks", 0);
    EXPECT_EQ(Keys(palette), (Words{"effects/b-sparks.xml"}));
}

TEST_F(EffectPrefabPalettesTest, EmitterLabelsDropTheFolderTheExtensionAndTheSeparators) {
    struct Case {
        const char* key;
        const char* label;
    };
    for (const Case& c : {Case{"effects/blood_spray-big.xml", "blood spray big"},
                          Case{"effectsx/fire.xml", "effectsx/fire"}, Case{"effects/v1.2/fire", "v1.2/fire"},
                          Case{"effects/dust_motes", "dust motes"}, Case{"fire.small.xml", "fire.small"}}) {
        EXPECT_STREQ(EditorParticleEmitterPalette::LabelOf(c.key).c_str(), c.label) << c.key;
    }
}

TEST_F(EffectPrefabPalettesTest, APreviewShrinksToFitItsButtonAndNeverGrowsBack) {
    ui_test::UIServices::Files()["effects/resting.xml"] = RestingEffect("100");
    Find("effects/", false, {"effects/resting.xml"});
    EditorParticleEmitterPalette palette;
    palette.SetFilter(nullptr, 0);
    palette.DrawItemButton(button_, 0);
    ParticleSystem* preview = Preview(palette, 0);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->has_transform, 0);  // drawn under the pushed world transform
    ASSERT_EQ(preview->GetParticleCount(), 3);
    EXPECT_EQ(DepthClears(), (std::vector<float>{1.0f}));
    struct Step {
        float farthest;
        float scale;
    };
    // The button is 60 wide: a reach of 40 fits at 0.75, of 60 at 0.5, and nearer never grows.
    for (const Step& step : {Step{10.0f, 1.0f}, Step{40.0f, 0.75f}, Step{60.0f, 0.5f}, Step{20.0f, 0.5f}}) {
        SCOPED_TRACE(step.farthest);
        MoveParticles(preview, step.farthest);
        Quads().clear();
        palette.DrawEntry(palette.GetEntry(0), button_);
        EXPECT_FLOAT_EQ(palette.GetEntry(0)->item.preview_scale, step.scale);
        EXPECT_EQ(Preview(palette, 0), preview);
        ASSERT_EQ(Quads().size(), 3u);  // every particle drawn, under the preview's scale
        for (const DrawnQuad& quad : Quads()) {
            EXPECT_EQ(quad.bitmap, NamedBitmap("particles/dot.png"));
            EXPECT_FLOAT_EQ(quad.world_scale, step.scale);
        }
    }
    // A rebuild starts every preview afresh.
    palette.SetFilter("resting", 0);
    EXPECT_EQ(Preview(palette, 0), nullptr);
    EXPECT_FLOAT_EQ(palette.GetEntry(0)->item.preview_scale, 1.0f);
}

TEST_F(EffectPrefabPalettesTest, APreviewWhoseParticlesDiedIsSpawnedAgainOnTheNextDraw) {
    // Particles of 15 ms: alive after one step of 10 ms, gone after the second.
    ui_test::UIServices::Files()["effects/flash.xml"] = RestingEffect("0.015");
    Find("effects/", false, {"effects/flash.xml"});
    EditorParticleEmitterPalette palette;
    palette.SetFilter(nullptr, 0);
    std::vector<int> counts;
    for (int draw = 0; draw < 4; draw++) {
        palette.DrawEntry(palette.GetEntry(0), button_);
        counts.push_back(Preview(palette, 0)->GetParticleCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 0, 3, 0}));
}

TEST_F(EffectPrefabPalettesTest, AnEffectWithoutParticlesShowsOnlyItsLabelBelowTheButtonCentre) {
    Find("effects/", false, {"effects/blood_spray-big.xml"});  // no such file: nothing to spawn
    EditorParticleEmitterPalette palette;
    palette.SetFilter(nullptr, 0);
    for (int draw = 0; draw < 2; draw++) palette.DrawEntry(palette.GetEntry(0), button_);
    ASSERT_NE(Preview(palette, 0), nullptr);
    EXPECT_EQ(Preview(palette, 0)->GetParticleCount(), 0);
    EXPECT_TRUE(Quads().empty());
    const std::vector<DrawnText> texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "blood spray big");
    EXPECT_FLOAT_EQ(texts[0].x, 0.0f);
    EXPECT_FLOAT_EQ(texts[0].y, 30.0f);  // 0.6 of the button's 50
    // At the palettes' 0.6 when it fits the tile, smaller when it does not.
    EXPECT_LE(texts[0].scale, 0.6f);
    EXPECT_GE(texts[0].scale, 0.3f);
    // After the unload the previews have no renderer; the labels still show.
    palette.OnEditorUnload();
    EXPECT_EQ(palette.GetPreviewRenderer(), nullptr);
    DRI_ResetRecordingGraphics();
    palette.DrawEntry(palette.GetEntry(0), button_);
    EXPECT_EQ(DrawnTexts().size(), 1u);
}

TEST_F(EffectPrefabPalettesTest, APlacedEmitterHasTheEntrysEffectAndHalfASecondUnderThePointer) {
    Find("effects/", false, {"effects/a.xml", "effects/b.xml"});
    EditorParticleEmitterPalette palette;
    EXPECT_EQ(palette.CreateStageObject(), nullptr);  // no entries: nothing selected
    EXPECT_EQ(stage_.GetStageObjectCount(SO_TYPE_PARTICLE_EMITTER), 0);
    palette.SetFilter(nullptr, 0);
    palette.SetSelectedIndex(1);
    manager().pointers[0].position[0] = 300.0f;
    manager().pointers[0].position[1] = 200.0f;
    StageObject* object = palette.CreateStageObject();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->type, SO_TYPE_PARTICLE_EMITTER);
    EXPECT_EQ(palette.GetPlacedObject(), object);
    EXPECT_EQ(stage_.GetStageObjectCount(SO_TYPE_PARTICLE_EMITTER), 1);
    const SOParticleEmitter* emitter = static_cast<SOParticleEmitter*>(object);
    EXPECT_EQ(emitter->effect, ParticleEffectManager::FindOrCreateEffect("effects/b.xml"));
    EXPECT_FLOAT_EQ(emitter->emit_interval, 0.5f);
    const vec3_t ground = stage_.ProjectScreenPointToGround(300.0f, 200.0f, 0.0f);
    EXPECT_FLOAT_EQ(emitter->transform.stage_position[0], ground.x);
    EXPECT_FLOAT_EQ(emitter->transform.stage_position[1], ground.y);
    EXPECT_FLOAT_EQ(emitter->transform.stage_position[2], ground.z);
    palette.SetPlacedObject(nullptr);
    EXPECT_EQ(palette.GetPlacedObject(), nullptr);
}

// ---- Prefabs ----

TEST_F(EffectPrefabPalettesTest, PrefabEntriesAreTheFilesOfEverySubFolderWithThePictureBeside) {
    ui_test::UIServices::Files()["stages/prefabs/camp/tent-small.jpg"] = "jpeg";
    Find("stages/prefabs", true, {"stages/prefabs/camp/tent-small.xml", "stages/prefabs/wall.xml"});
    EditorPrefabPalette palette;
    EXPECT_STREQ(palette.GetName(), "PrefabPalette");
    EXPECT_EQ(palette.CreateStageObject(), nullptr);
    palette.SetFilter(nullptr, 0);
    ASSERT_EQ(Keys(palette), (Words{"stages/prefabs/camp/tent-small.xml", "stages/prefabs/wall.xml"}));
    EXPECT_STREQ(palette.GetEntry(0)->item.file.c_str(), "stages/prefabs/camp/tent-small.xml");
    EXPECT_EQ(palette.GetEntry(0)->item.picture, NamedBitmap("stages/prefabs/camp/tent-small.jpg"));
    EXPECT_EQ(palette.GetEntry(1)->item.picture, nullptr);
}

TEST_F(EffectPrefabPalettesTest, PrefabNamesAndTheirScales) {
    struct Name {
        const char* file;
        const char* name;
    };
    for (const Name& c : {Name{"stages/prefabs/camp/tent-small.xml", "camp/tent small"},
                          Name{"stages/prefabsx/a-b.xml", "stages/prefabsx/a b"},
                          Name{"stages/prefabs/v1.2/x", "v1.2/x"}, Name{"stages/prefabs/well_old.xml", "well_old"}}) {
        EXPECT_STREQ(EditorPrefabPalette::NameOf(c.file).c_str(), c.name) << c.file;
    }
    struct Scale {
        float name_width;
        float scale;
    };
    // 1.4 button widths (60) over the name's width, within [0.5, 0.6].
    for (const Scale& c : {Scale{100.0f, 0.6f}, Scale{150.0f, 0.56f}, Scale{400.0f, 0.5f}, Scale{0.0f, 0.6f}}) {
        EXPECT_FLOAT_EQ(EditorPrefabPalette::NameScale(60.0f, c.name_width), c.scale) << c.name_width;
    }
}

TEST_F(EffectPrefabPalettesTest, APictureFillsTheButtonAndTheSelectedPrefabIsNamedBelow) {
    ui_test::UIServices::Files()["stages/prefabs/camp/tent-small.jpg"] = "jpeg";
    Find("stages/prefabs", true,
         {"stages/prefabs/camp/tent-small.xml", "stages/prefabs/long-wall-with-a-wide-gate.xml"});
    EditorPrefabPalette palette;
    palette.SetFilter(nullptr, 0);
    palette.SetSelectedIndex(0);
    palette.DrawEntry(palette.GetEntry(0), button_);
    ASSERT_EQ(Quads().size(), 1u);
    const DrawnQuad& quad = Quads()[0];
    EXPECT_EQ(quad.bitmap, NamedBitmap("stages/prefabs/camp/tent-small.jpg"));
    const float corners[4][4] = {{-30, -25, 0, 0}, {30, -25, 1, 0}, {-30, 25, 0, 1}, {30, 25, 1, 1}};
    for (int k = 0; k < 4; k++) {
        EXPECT_FLOAT_EQ(quad.corners[k].x, corners[k][0]) << k;
        EXPECT_FLOAT_EQ(quad.corners[k].y, corners[k][1]) << k;
        EXPECT_FLOAT_EQ(quad.corners[k].u, corners[k][2]) << k;
        EXPECT_FLOAT_EQ(quad.corners[k].v, corners[k][3]) << k;
        EXPECT_FLOAT_EQ(quad.corners[k].z, DRI_GetRecordingGraphicsState()->depth_default);
        EXPECT_EQ(quad.corners[k].color, 0xffffffffu);
    }
    std::vector<DrawnText> texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 1u);  // over the picture no name, the selected one's below
    EXPECT_EQ(texts[0].text, "camp/tent small");
    EXPECT_FLOAT_EQ(texts[0].y, 35.0f);     // 0.7 of the button's 50
    // At the palettes' 0.6 when it fits the tile, smaller when it does not.
    EXPECT_LE(texts[0].scale, 0.6f);
    EXPECT_GE(texts[0].scale, 0.3f);  // 120 wide: 0.7, at most 0.6
    // Without a picture the name is in the button; a long one at no less than 0.5.
    DRI_ResetRecordingGraphics();
    palette.DrawEntry(palette.GetEntry(1), button_);
    texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "long wall with a wide gate");
    EXPECT_FLOAT_EQ(texts[0].y, 0.0f);
    EXPECT_FLOAT_EQ(texts[0].scale, 0.5f);  // 208 wide: 0.4 would fit
    EXPECT_EQ(Quads().size(), 1u);
}

TEST_F(EffectPrefabPalettesTest, APrefabLandsCentredOnTheStageOriginAsOneGroup) {
    struct Case {
        const char* size;  // the INFO nodes of the extent
        float shift_x, shift_y;
    };
    for (const Case& c :
         {Case{"<node id=\"cells_width\" value=\"10\"/><node id=\"cells_height\" value=\"6\"/>", -300, -180},
          Case{"<node id=\"cells_width\" value=\"4\"/>", -120, -480}}) {
        SCOPED_TRACE(c.size);
        const std::string file = std::string("stages/prefabs/p") + std::to_string(databases_.size()) + ".xml";
        PutPrefab(file, std::string(PROLOG "<root><array id=\"INFO\">") + c.size +
                            "</array><array id=\"LIGHT\"><node id=\"lamp\" puid=\"1\" x=\"350\" y=\"200\" z=\"-40\" "
                            "type=\"POINT\"/></array><array id=\"PARTICLE_EMITTER\"><node id=\"smoke\" puid=\"2\" "
                            "parent=\"1\" x=\"0\" y=\"0\" z=\"10\" effect=\"effects/smoke.xml\"/></array></root>");
        Find("stages/prefabs", true, {file});
        EditorPrefabPalette palette;
        palette.SetFilter(nullptr, 0);
        palette.SetSelectedIndex(0);
        const Array<StageObject*> group = palette.CreateStageObjects();
        ASSERT_EQ(group.Count(), 2);
        EXPECT_EQ(palette.GetPlacedObjects().Count(), 2);
        EXPECT_EQ(palette.GetPlacedObjects()[0], group[0]);
        const StageObject* lamp = group[0]->type == SO_TYPE_LIGHT ? group[0] : group[1];
        const StageObject* smoke = lamp == group[0] ? group[1] : group[0];
        EXPECT_FLOAT_EQ(lamp->transform.stage_position[0], 350.0f + c.shift_x);
        EXPECT_FLOAT_EQ(lamp->transform.stage_position[1], 200.0f + c.shift_y);
        ASSERT_EQ(smoke->type, SO_TYPE_PARTICLE_EMITTER);
        EXPECT_EQ(smoke->GetParent(), lamp);  // the group keeps its parent links
        for (StageObject* object : group) {
            if (!object->GetParent()) stage_.DeleteStageObject(object);  // the child goes with its parent
        }
        EXPECT_EQ(stage_.GetStageObjectCount(SO_TYPE_LIGHT) + stage_.GetStageObjectCount(SO_TYPE_PARTICLE_EMITTER), 0);
    }
}

TEST_F(EffectPrefabPalettesTest, NoSelectedPrefabOrAnUnreadableFileImportsNothing) {
    EditorPrefabPalette palette;
    EXPECT_EQ(palette.CreateStageObjects().Count(), 0);  // no entries
    PutPrefab("stages/prefabs/broken.xml",
              PROLOG "<root><array id=\"LIGHT\"><node id=\"a\" puid=\"1\"/></array></root>");
    Find("stages/prefabs", true, {"stages/prefabs/broken.xml", "stages/prefabs/absent.xml"});
    databases_.push_back("stages/prefabs/absent.xml");
    palette.SetFilter(nullptr, 0);
    for (int index : {0, 1}) {
        palette.SetSelectedIndex(index);
        EXPECT_EQ(palette.CreateStageObjects().Count(), 0) << index;
    }
    EXPECT_EQ(stage_.GetStageObjectCount(SO_TYPE_LIGHT), 0);
    int warnings = 0;
    for (int i = 0; i < fw().console.messages.Count(); i++) {
        if (strstr(fw().console.messages[i]->text.c_str(), "is not a readable stage file")) warnings++;
    }
    EXPECT_EQ(warnings, 2);
}

// ---- The project's files ----

TEST_F(EffectPrefabPalettesTest, TheProjectsEffectsSpawnAndItsPrefabsImport) {
    for (const char* effect : {"effects/spark_fountain-small.xml", "effects/dust_motes.xml"}) {
        ui_test::UIServices::Files()[effect] =
            stage_editor_test::ReadProjectFile((std::string("res/") + effect).c_str());
    }
    Find("effects/", false, {"effects/spark_fountain-small.xml", "effects/dust_motes.xml"});
    EditorParticleEmitterPalette effects;
    effects.SetFilter(nullptr, 0);
    for (int i = 0; i < 2; i++) {
        effects.DrawEntry(effects.GetEntry(i), button_);
        EXPECT_GT(Preview(effects, i)->GetParticleCount(), 0) << i;
    }
    struct Prefab {
        const char* file;
        bool picture;
    };
    std::vector<std::string> files;
    for (const Prefab& p :
         {Prefab{"stages/prefabs/camp/fire-pit.xml", true}, Prefab{"stages/prefabs/dust-corner.xml", false}}) {
        PutPrefab(p.file, stage_editor_test::ReadProjectFile((std::string("res/") + p.file).c_str()));
        std::string picture = p.file;
        picture.replace(picture.size() - 4, 4, ".jpg");
        std::ifstream beside(std::string(GLOOMKIN_SOURCE_DIR) + "/res/" + picture);
        EXPECT_EQ(beside.good(), p.picture) << picture;
        if (p.picture) ui_test::UIServices::Files()[picture] = "jpeg";
        files.push_back(p.file);
    }
    Find("stages/prefabs", true, files);
    EditorPrefabPalette prefabs;
    prefabs.SetFilter(nullptr, 0);
    ASSERT_EQ(prefabs.GetEntryCount(), 2);
    EXPECT_NE(prefabs.GetEntry(0)->item.picture, nullptr);
    EXPECT_EQ(prefabs.GetEntry(1)->item.picture, nullptr);
    // Actor types are not part of the in-memory files: only the other objects are counted.
    const int kinds[] = {SO_TYPE_LIGHT, SO_TYPE_PARTICLE_EMITTER};
    for (int index : {0, 1}) {
        prefabs.SetSelectedIndex(index);
        const Array<StageObject*> group = prefabs.CreateStageObjects();
        int lit = 0;
        for (StageObject* object : group) {
            for (int kind : kinds) lit += object->type == kind ? 1 : 0;
        }
        EXPECT_EQ(lit, 2) << index;
    }
}

}  // namespace editor_effect_prefab_palettes_test
