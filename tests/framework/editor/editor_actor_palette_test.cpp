// The actor palette over the editor fixture: its entries leave out animation sets, its filter
// words need three occurrences, a type still loading places nothing, and the thumbnail cache
// releases the least recently drawn type when the 33rd is queued.
#include "framework/editor/editor_actor_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/actor_renderer.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"

namespace editor_actor_palette_test {

using Words = std::vector<std::string>;

// The file search the palette sees.
std::vector<std::string>& FoundFiles() {
    static std::vector<std::string> files;
    return files;
}

dr_string_list_t* FindFiles(const char* path, const char* wildcards, bool recursive) {
    static std::vector<char*> items;
    static dr_string_list_t list;
    if (!path || strcmp(path, "actors") != 0 || !wildcards || strcmp(wildcards, "*.xml") != 0 || !recursive) return nullptr;
    items.clear();
    for (std::string& name : FoundFiles()) items.push_back(&name[0]);
    list.items = items.data();
    list.count = static_cast<int>(items.size());
    return &list;
}

class EditorActorPaletteTest : public stage_editor_test::StageEditorProjectUIFixture {
protected:
    // The project's own editor UI, whose objects tab has the palette's item buttons.
    void AddFiles() override {
        StageEditorProjectUIFixture::AddFiles();
        ui_test::UIServices::Files()["actors/props/crate.xml"] = stage_editor_test::ReadProjectFile("res/actors/props/crate.xml");
    }
    void SetUp() override {
        StageEditorProjectUIFixture::SetUp();
        saved_find_ = dr->fs->DR_FileSystem_FindFiles;
        dr->fs->DR_FileSystem_FindFiles = FindFiles;
        saved_release_ = dr->DR_ReleaseStringList;
        dr->DR_ReleaseStringList = [](dr_string_list_t*) {};
    }
    void TearDown() override {
        dr->fs->DR_FileSystem_FindFiles = saved_find_;
        dr->DR_ReleaseStringList = saved_release_;
        FoundFiles().clear();
        StageEditorProjectUIFixture::TearDown();
        ActorType::ReleaseAllActorTypes();  // the types the palettes listed
    }
    static Words Keys(EditorActorPalette& palette) {
        Words keys;
        for (int i = 0; i < palette.GetEntryCount(); i++) keys.push_back(palette.GetEntry(i)->key.c_str());
        return keys;
    }

    dr_string_list_t* (*saved_find_)(const char*, const char*, bool) = nullptr;
    void (*saved_release_)(dr_string_list_t*) = nullptr;
};

TEST_F(EditorActorPaletteTest, EntriesAreTheTypesOutsideAnimationSets) {
    FoundFiles() = {"actors/props/crate.xml", "actors/animation-sets/humanoid.xml", "actors/units/rat.xml"};
    EditorActorPalette palette;
    EXPECT_STREQ(palette.GetName(), "ActorPalette");
    palette.SetFilter(nullptr, 0);
    EXPECT_EQ(Keys(palette), (Words{"actors/props/crate.xml", "actors/units/rat.xml"}));
    ASSERT_NE(palette.GetEntry(1), nullptr);
    EXPECT_EQ(palette.GetEntry(1)->item, ActorType::FindActorType("actors/units/rat.xml"));
    EXPECT_EQ(palette.GetEntry(1)->item->GetLoadState(), ACTOR_TYPE_NOT_LOADED);  // listing loads nothing
}

TEST_F(EditorActorPaletteTest, FilterWordsNeedThreeOccurrences) {
    for (const char* name : {"actors/props/crate.xml", "actors/props/crate-small.xml", "actors/crate_tall.xml",
                             "actors/units/rat-boss.xml", "actors/units/rat.xml"}) {
        ActorType::GetActorType(name);
    }
    EditorActorPalette palette;
    palette.BuildFilterSuggestions();
    Words words;
    for (const String& word : palette.filter_suggestions) words.push_back(word.c_str());
    EXPECT_EQ(words, (Words{"crate"}));  // "props", "units" and "rat" occur twice
}

TEST_F(EditorActorPaletteTest, LabelsDropTheFolderAndTheExtension) {
    struct Case {
        const char* name;
        const char* label;
    };
    for (const Case& c : {Case{"actors/units/rat.xml", "units/rat"}, Case{"actorsx/rat.xml", "actorsx/rat"},
                          Case{"actors/v1.2/rat", "v1.2/rat"}, Case{"rat", "rat"}}) {
        EXPECT_STREQ(EditorActorPalette::LabelOf(c.name).c_str(), c.label) << c.name;
    }
}

TEST_F(EditorActorPaletteTest, ATypeStillLoadingPlacesNothing) {
    FoundFiles() = {"actors/units/rat.xml"};
    EditorActorPalette palette;
    palette.SetFilter(nullptr, 0);
    palette.SetSelectedIndex(0);
    ASSERT_NE(palette.GetSelectedEntry(), nullptr);
    EXPECT_EQ(palette.CreateStageObject(), nullptr);
    EXPECT_EQ(palette.GetPlacedObject(), nullptr);
}

TEST_F(EditorActorPaletteTest, The33rdDrawnTypeReleasesTheLeastRecentlyDrawn) {
    std::vector<std::string> names;
    for (int i = 0; i < 33; i++) names.push_back("actors/type-" + std::to_string(i) + ".xml");
    FoundFiles() = names;
    EditorActorPalette palette;
    palette.SetFilter(nullptr, 0);
    ASSERT_EQ(palette.GetEntryCount(), 33);
    UIComp* button = editor_->GetComp("ObjectPalette_0");
    ASSERT_NE(button, nullptr);
    CobaltfernTaskQueue& queue = CobaltfernFramework::Instance().task_queue;
    // One load waits at a time: a second type drawn while one waits is not queued.
    palette.DrawEntry(palette.GetEntry(0), button);
    palette.DrawEntry(palette.GetEntry(1), button);
    ASSERT_EQ(palette.GetPreviewCache().Count(), 1);
    EXPECT_EQ(queue.GetQueuedTaskCount(), 1);
    for (int i = 1; i < 33; i++) {
        queue.RemoveTask(names[i - 1].c_str());  // the waiting load is taken
        palette.DrawEntry(palette.GetEntry(i), button);
        if (i == 1) palette.DrawEntry(palette.GetEntry(0), button);  // drawn again: most recent
    }
    const Array<ActorType*>& cache = palette.GetPreviewCache();
    ASSERT_EQ(cache.Count(), EditorActorPalette::kPreviewCacheLimit);
    EXPECT_FALSE(cache.Contains(palette.GetEntry(1)->item));  // the least recently drawn
    EXPECT_TRUE(cache.Contains(palette.GetEntry(0)->item));
    EXPECT_EQ(cache[cache.Count() - 1], palette.GetEntry(32)->item);
    palette.OnEditorLeave();
    EXPECT_EQ(palette.GetPreviewCache().Count(), 0);
}

TEST_F(EditorActorPaletteTest, ALoadedTypeBecomesAPermanentActorTurnedOnlyWithShift) {
    FoundFiles() = {"actors/props/crate.xml"};
    ActorType* type = ActorType::LoadActorType("actors/props/crate.xml");
    ASSERT_EQ(type->GetLoadState(), ACTOR_TYPE_LOADED);
    static ActorRenderer renderer("Null", ACTOR_RENDERER_NONE);
    if (!type->renderer) type->renderer = &renderer;
    EditorActorPalette palette;
    palette.SetFilter(nullptr, 0);
    palette.SetSelectedIndex(0);
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        static bool held;
        held = shift;
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, [](int key) { return key == 16 && held ? 1 : 0; });
        StageObject* object = palette.CreateStageObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(palette.GetPlacedObject(), object);
        ASSERT_EQ(object->type, SO_TYPE_ACTOR);
        SOActor* actor = static_cast<SOActor*>(object);
        EXPECT_EQ(actor->GetActorType(), type);
        EXPECT_EQ(actor->state, 1);
        EXPECT_TRUE(actor->HasActorFlag(ACTOR_FLAG_PERMANENT));
        if (!shift) {
            EXPECT_FLOAT_EQ(actor->transform.angles[2], 0.0f);
        }
        if (shift) {
            EXPECT_NE(actor->transform.angles[2], 0.0f);  // rand() is 0 only by chance
        }
    }
    palette.SetPlacedObject(nullptr);
    EXPECT_EQ(palette.GetPlacedObject(), nullptr);
    ActorType::ReleaseActorType(type);
}

}  // namespace editor_actor_palette_test
