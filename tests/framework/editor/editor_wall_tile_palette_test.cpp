// The wall tile palette over the editor fixture: the eraser, the brush scripts and the tilesets
// in that order, tilesets hidden by their tags or not named as tilesets left out, the filter
// keeping only tilesets, the three kinds of button and the thumbnail types released on leaving.
#include "framework/editor/editor_wall_tile_palette.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/fonts/text_layout.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "framework/actors/actor_type.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/stage.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/recording_graphics.h"

namespace editor_wall_tile_palette_test {

using Words = std::vector<std::string>;

// The file searches the palette sees: folder -> files, answered only without sub-folders.
std::map<std::string, std::vector<std::string>>& Folders() {
    static std::map<std::string, std::vector<std::string>> folders;
    return folders;
}
std::vector<std::string>& Searches() {
    static std::vector<std::string> searches;
    return searches;
}
dr_string_list_t* FindFiles(const char* path, const char* wildcards, bool recursive) {
    static std::vector<char*> items[2];
    static dr_string_list_t lists[2];
    static int next = 0;
    Searches().push_back(std::string(path) + " " + wildcards + (recursive ? " recursive" : ""));
    auto found = Folders().find(path);
    if (recursive || found == Folders().end()) return nullptr;
    const int slot = next++ % 2;  // both lists stay alive until the palette releases them
    items[slot].clear();
    for (std::string& name : found->second) items[slot].push_back(&name[0]);
    lists[slot].items = items[slot].data();
    lists[slot].count = static_cast<int>(items[slot].size());
    return &lists[slot];
}

// A registry that knows the tilesets it is given.
class KnownTilesets : public StageWallTileRegistry {
public:
    bool HasTileset(const char* id) override { return first_types.count(id) != 0; }
    bool TilesetContainsActorType(const char*, const ActorType*) override { return false; }
    bool ActorTypeBelongsToCategory(const ActorType*, const char*) override { return false; }
    bool FindTileset(const char* id, bool, int32_t* tile_size, String* category, ActorType** first) override {
        auto found = first_types.find(id);
        if (found == first_types.end()) return false;
        if (tile_size) *tile_size = 60;
        if (category) *category = "stone";
        if (first) *first = found->second;
        return true;
    }
    std::map<std::string, ActorType*> first_types;
};

std::string Tileset(const char* tags) {
    std::string info = tags ? std::string("<node id=\"tags\" value=\"") + tags + "\"/>" : "";
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"INFO\">"
           "<node id=\"category\" value=\"stone\"/>" +
           info + "</array></root>";
}

// The texts drawn since the recording was reset with the text transform and alignment then.
struct DrawnText {
    std::string text;
    float x, y, scale, angle;
    int align;
};
std::vector<DrawnText> DrawnTexts() {
    std::vector<DrawnText> texts;
    float scale = 1.0f, angle = 0.0f;
    int align = -1;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "SetTextTransform") == 0) scale = call->values[0], angle = call->values[2];
        if (strcmp(call->name, "SetTextAlign") == 0) align = static_cast<int>(call->values[0]);
        if (strcmp(call->name, "DrawText") == 0) {
            texts.push_back({call->text, call->values[0], call->values[1], scale, angle, align});
        }
    }
    return texts;
}
std::vector<float>& WrapWidths() {
    static std::vector<float> widths;
    return widths;
}

class EditorWallTilePaletteTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    void SetUp() override {
        StageEditorProjectUIFixture::SetUp();
        DRI_FillRecordingShapeAndTextSlots(services_.graphics);
        services_.graphics->DR_Graphics_SetTextWrapWidth = [](const float* width) { WrapWidths().push_back(*width); };
        services_.graphics->DR_Graphics_ClearDepth = [](float) {};
        saved_find_ = dr->fs->DR_FileSystem_FindFiles;
        dr->fs->DR_FileSystem_FindFiles = FindFiles;
        saved_release_ = dr->DR_ReleaseStringList;
        dr->DR_ReleaseStringList = [](dr_string_list_t*) {};
        saved_registry_ = g_stage_wall_tile_registry;
        g_stage_wall_tile_registry = &registry_;
        Folders() = {{"scripts/wall-tile-brushes/", {"scripts/wall-tile-brushes/brush-stone-arch.nut"}},
                     {"tilesets/",
                      {"tilesets/tileset-crypt.xml", "tilesets/crypt.xml", "tilesets/tileset-ruin.xml",
                       "tilesets/tileset-old_crypt-b.xml", "tilesets/tileset-bare.xml"}}};
        PutTileset("tilesets/tileset-crypt.xml", Tileset("dungeon;HIDE_IN_EDITOR_2"));
        PutTileset("tilesets/crypt.xml", Tileset(nullptr));
        PutTileset("tilesets/tileset-ruin.xml", Tileset("large,HIDE_IN_EDITOR"));
        PutTileset("tilesets/tileset-old_crypt-b.xml", Tileset("xHIDE_IN_EDITOR"));
        PutTileset("tilesets/tileset-bare.xml", "<root/>");  // no INFO array: listed
        button_ = editor_->GetComp("WallTilePalette_0");
        ASSERT_NE(button_, nullptr);
        button_->width_before_scaling = button_->width = 60.0f;
        button_->height_before_scaling = button_->height = 50.0f;
        button_->own_scale = 1.0f;
        DRI_ResetRecordingGraphics();
        WrapWidths().clear();
        Searches().clear();
    }
    void TearDown() override {
        g_stage_wall_tile_registry = saved_registry_;
        dr->fs->DR_FileSystem_FindFiles = saved_find_;
        dr->DR_ReleaseStringList = saved_release_;
        Folders().clear();
        for (const std::string& file : databases_) DataManager::GetProgramInstance().UnloadDatabaseByName(file.c_str());
        StageEditorProjectUIFixture::TearDown();
        ActorType::ReleaseAllActorTypes();
    }
    void PutTileset(const std::string& file, const std::string& text) {
        ui_test::UIServices::Files()[file] = text;
        databases_.push_back(file);
    }
    static Words Describe(EditorWallTilePalette& palette) {
        Words out;
        for (int i = 0; i < palette.GetEntryCount(); i++) {
            const EditorWallTilePalette::Entry* entry = palette.GetEntry(i);
            out.push_back(std::string(entry->key.c_str()) + "|" + entry->item.tileset.c_str() + "|" +
                          entry->item.script.c_str());
        }
        return out;
    }

    KnownTilesets registry_;
    StageWallTileRegistry* saved_registry_ = nullptr;
    UIComp* button_ = nullptr;
    std::vector<std::string> databases_;
    dr_string_list_t* (*saved_find_)(const char*, const char*, bool) = nullptr;
    void (*saved_release_)(dr_string_list_t*) = nullptr;
};

TEST_F(EditorWallTilePaletteTest, TagsHideOnlyWithTheWholeWord) {
    struct Case {
        const char* tags;
        bool hidden;
    };
    for (const Case& c : {Case{"large,HIDE_IN_EDITOR", true}, Case{"HIDE_IN_EDITOR; old", true},
                          Case{"HIDE_IN_EDITOR", true}, Case{"a HIDE_IN_EDITOR;b", true},
                          Case{"xHIDE_IN_EDITOR HIDE_IN_EDITOR", true},  // every occurrence is looked at
                          Case{"HIDE_IN_EDITOR_2", false}, Case{"xHIDE_IN_EDITOR", false},
                          Case{"HIDE_IN_EDITORS,HIDE-IN-EDITOR", false}, Case{"", false}, Case{nullptr, false}}) {
        EXPECT_EQ(EditorWallTilePalette::HasTag(c.tags, "HIDE_IN_EDITOR"), c.hidden) << (c.tags ? c.tags : "null");
    }
}

TEST_F(EditorWallTilePaletteTest, TheEraserThenTheBrushScriptsThenTheShownTilesets) {
    EditorWallTilePalette palette;
    EXPECT_STREQ(palette.GetName(), "WallTilePalette");
    palette.SetFilter(nullptr, 0);
    // crypt.xml is not named as a tileset; ruin is hidden by its tags.
    EXPECT_EQ(Describe(palette), (Words{"||", "||scripts/wall-tile-brushes/brush-stone-arch.nut", "crypt|crypt|",
                                        "old_crypt-b|old_crypt-b|", "bare|bare|"}));
    EXPECT_EQ(Searches(), (Words{"scripts/wall-tile-brushes/ *.nut", "tilesets/ *.xml"}));
    EXPECT_EQ(palette.CreateStageObject(), nullptr);
    EXPECT_EQ(palette.CreateStageObjects().Count(), 0);
}

TEST_F(EditorWallTilePaletteTest, AFilterTermKeepsOnlyTheTilesetsHoldingIt) {
    EditorWallTilePalette palette;
    palette.SetFilter("crypt", 0);
    EXPECT_EQ(Describe(palette), (Words{"crypt|crypt|", "old_crypt-b|old_crypt-b|"}));
    palette.SetFilter("-crypt", 0);  // a negative term alone keeps the keyless entries
    EXPECT_EQ(Describe(palette), (Words{"||", "||scripts/wall-tile-brushes/brush-stone-arch.nut", "bare|bare|"}));
}

TEST_F(EditorWallTilePaletteTest, TheIdIsTheNameAfterTileWithoutXml) {
    struct Case {
        const char* path;
        const char* id;
    };
    for (const Case& c : {Case{"tilesets/tileset-crypt.xml", "crypt"}, Case{"tilesets/crypt.xml", ""},
                          Case{"tilesets/tileset-a.xml.xml", "a"}, Case{"x/tileset-b/tileset-c.xml", "b/tileset-c"}}) {
        EXPECT_STREQ(EditorWallTilePalette::TilesetIdOfPath(c.path).c_str(), c.id) << c.path;
    }
}

TEST_F(EditorWallTilePaletteTest, EachKindOfEntryDrawsItsLabel) {
    EditorWallTilePalette palette;
    palette.SetFilter(nullptr, 0);
    struct Case {
        int entry;
        DrawnText text;
        float wrap;  // the wrap width while the text is drawn
    };
    const int center = DR_ALIGN_CENTER;
    for (const Case& c : {Case{0, {"CLEAR", 0.0f, 0.0f, 1.0f, 0.7853982f, center}, -1.0f},
                          Case{1, {"stone arch", 0.0f, 0.0f, 0.75f, 0.0f, center}, 60.0f},
                          Case{3, {"old crypt b", 0.0f, 32.5f, 0.6f, 0.0f, center}, 66.0f}}) {
        SCOPED_TRACE(c.text.text);
        DRI_ResetRecordingGraphics();
        WrapWidths().clear();
        palette.DrawEntry(palette.GetEntry(c.entry), button_);
        const std::vector<DrawnText> texts = DrawnTexts();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.text.text);
        EXPECT_FLOAT_EQ(texts[0].y, c.text.y);
        EXPECT_FLOAT_EQ(texts[0].scale, c.text.scale);
        EXPECT_FLOAT_EQ(texts[0].angle, c.text.angle);
        EXPECT_EQ(texts[0].align, c.text.align);
        if (c.wrap > 0.0f) {
            ASSERT_EQ(WrapWidths().size(), 2u);
            EXPECT_FLOAT_EQ(WrapWidths()[0], c.wrap);
            EXPECT_FLOAT_EQ(WrapWidths()[1], 0.0f);
        }
        // Left as every other drawing expects it: straight, left-aligned, opaque, normal blend.
        const dr_recording_graphics_state_t* state = DRI_GetRecordingGraphicsState();
        EXPECT_FLOAT_EQ(state->color.a, 1.0f);
        EXPECT_EQ(state->blend, DR_BLEND_NORMAL);
        int last_align = -1;
        float last_angle = -1.0f;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (strcmp(call->name, "SetTextAlign") == 0) last_align = static_cast<int>(call->values[0]);
            if (strcmp(call->name, "SetTextTransform") == 0) last_angle = call->values[2];
        }
        EXPECT_EQ(last_align, DR_ALIGN_LEFT);
        EXPECT_FLOAT_EQ(last_angle, 0.0f);
    }
    EXPECT_STREQ(EditorWallTilePalette::BrushScriptLabel("scripts/wall-tile-brushes/brush-stone-arch.nut").c_str(),
                 "stone arch");
}

TEST_F(EditorWallTilePaletteTest, ThumbnailTypesAreAskedForOnceAndReleasedOnLeaving) {
    ActorType* first = ActorType::GetActorType("actors/walls/crypt-wall.xml");
    registry_.first_types = {{"crypt", first}, {"old_crypt-b", first}};  // "bare" is unknown: label only
    EditorWallTilePalette palette;
    palette.SetFilter(nullptr, 0);
    CobaltfernTaskQueue& queue = CobaltfernFramework::Instance().task_queue;
    for (int round = 0; round < 2; round++) {
        for (int i = 0; i < palette.GetEntryCount(); i++) palette.DrawEntry(palette.GetEntry(i), button_);
    }
    ASSERT_EQ(palette.GetPreviewedTypes().Count(), 1);
    EXPECT_EQ(palette.GetPreviewedTypes()[0], first);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 1);  // one load asked for
    queue.RemoveTask(first->GetFileName());
    // Drawn while loading, the type draws no thumbnail but the label still shows.
    EXPECT_EQ(DrawnTexts().size(), 10u);
    palette.OnEditorLeave();
    EXPECT_EQ(palette.GetPreviewedTypes().Count(), 0);
}

}  // namespace editor_wall_tile_palette_test
