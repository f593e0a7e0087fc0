// The add-actor-type screen in process: the names a picked model proposes and the display names
// and template neighbours made from file names; a type made with a model (the "Model" renderer,
// a mesh collider cut from it, the flags STATIC, PERMANENT and SOLID) and handed to the actor
// type editor; the three refusals, after which nothing is made; templates chosen and cleared
// through the picker, the copy made from one, its file made empty beside the template's first;
// the model reference given back when another model is chosen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/stage/objects/actor_flags.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_ai.h"
#include "framework/actors/actor_ai_null.h"
#include "framework/editor/screen_add_actor_type.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/physics/collider_model.h"
#include "framework/render/actor_renderer.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/framework/editor/listed_actor_types_cleanup.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tests/support/memory_files.h"

namespace {

const char* const kBarrelModel = "models/props/barrel.model";

// An AI class known only by its name.
class NamedTestAI : public ActorAI {
public:
    explicit NamedTestAI(const char* ai_name) : ActorAI(ai_name) {}
    ActorAI* Clone() const override { return new NamedTestAI(*this); }
};

// Stands for the actor type editor: records the messages it gets.
class ReceivingEditor : public Screen {
public:
    ReceivingEditor() { SetName(ScreenAddActorType::kEditorName); }
    void OnScreenMessage(const char* key, const char* value) override { messages.emplace_back(key, value); }
    std::vector<std::pair<std::string, std::string>> messages;
};

// The search paths the file system reports.
std::vector<std::string>& SearchPaths() {
    static std::vector<std::string> paths;
    return paths;
}
dr_string_list_t* ListSearchPaths() {
    dr_string_list_t* list = new dr_string_list_t;
    list->count = static_cast<int>(SearchPaths().size());
    list->items = list->count ? new char*[list->count] : nullptr;
    for (int i = 0; i < list->count; i++) list->items[i] = strdup(SearchPaths()[i].c_str());
    return list;
}

TEST(AddActorTypeNames, ProposedDisplayAndBesideTheTemplate) {
    const std::pair<const char*, const char*> proposed[] = {
        {"models/props/barrel.model", "actors/props/barrel.xml"},
        {"props/barrel.model", "props/barrel.xml"},  // not in "models/": only the extension
        {"models/a/models/b.model", "actors/a/actors/b.xml"},
    };
    for (const auto& c : proposed)
        EXPECT_STREQ(c.second, ScreenAddActorType::ProposedFileName(c.first).c_str()) << c.first;

    const std::pair<const char*, const char*> display[] = {
        {"actors/big-rat.xml", "big rat"},
        {"actors/props/barrel.xml", "props/barrel"},
        {"actors/a-b-c.xml.xml", "a b c"},
    };
    for (const auto& c : display)
        EXPECT_STREQ(c.second, ScreenAddActorType::NewDisplayName(c.first).c_str()) << c.first;

    const struct {
        const char* template_path;
        const char* expected;
    } beside[] = {
        {"res://data/actors/enemies/rat.xml", "res://data/actors/enemies/rat2.xml"},
        {"res://data-src/actors/enemies/rat.xml", "res://data-src/actors/enemies/rat2.xml"},
        {"res://a/actors/rat.xml", "res://a/actors/enemies/rat2.xml"},
        {"cache://data/actors/rat.xml", ""},  // only files under "res://"
        {"", ""},                             // the template's file not found
        {"res://data", ""},                   // no folder after the scheme
    };
    for (const auto& c : beside) {
        EXPECT_STREQ(c.expected,
                     ScreenAddActorType::FileBesideTemplate(c.template_path, "actors/enemies/rat2.xml").c_str())
            << c.template_path;
    }
}

class AddActorTypeTest : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_GetSearchPaths = ListSearchPaths;
        SearchPaths() = {""};
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        // The first registered AI and renderer are what a type without a template gets.
        ActorAI::RegisterActorAI(new NamedTestAI("FirstAI"));
        ActorAI::RegisterActorAI(new ActorAINull());
        ActorRendererRegistry& renderers = GetActorRendererRegistry();
        renderers.Register(new ActorRenderer("Null", ACTOR_RENDERER_NONE));
        renderers.Register(new ActorRenderer("Model", ACTOR_RENDERER_MODEL));
        receiver_ = std::make_unique<ReceivingEditor>();
        screen_ = std::make_unique<ScreenAddActorType>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
        ASSERT_FALSE(screen_->disabled);
        Open();
    }
    void TearDown() override {
        PopScreens();
        ScreenFilePicker::Close();
        screen_.reset();
        receiver_.reset();
        stage_editor_test::ReleaseListedActorTypes();
        ActorAI::ClearActorAIs();
        GetActorRendererRegistry().Clear();
        ModelManager::FreeAll();
        CloseEditor();
    }
    void AddFiles() override {
        auto& files = ui_test::UIServices::Files();
        files["editor/ui/AddActorType.xml"] = stage_editor_test::ReadProjectFile("res/editor/ui/AddActorType.xml");
        files[kBarrelModel] = stage_editor_test::ReadProjectFile("res/models/props/barrel.model");
        files["actors/test/crate.xml"] = stage_editor_test::ReadProjectFile("res/actors/test/crate.xml");
        files["models/cube.model"] = stage_editor_test::ReadProjectFile("res/models/cube.model");
    }
    void Open() {
        manager().PushScreen(screen_.get());
        screen_->transition_phase = 1.0f;
    }
    // On the stack and not leaving (a pop is done at the manager's next update).
    bool IsOpen() const { return manager().IsScreenInStack(screen_.get()) && !screen_->leaving; }
    std::string Text(const char* name) const { return manager().GetCompText(screen_->GetComp(name), "<none>").c_str(); }
    void Type(const char* name, const char* text) { manager().SetCompText(screen_->GetComp(name), "%s", text); }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    // The popup's title and text while it is up, else empty.
    std::pair<std::string, std::string> Popup() const {
        if (!manager().IsScreenInStack(popup_.get())) return {};
        return {manager().GetCompText(popup_->GetComp("Title"), "").c_str(),
                manager().GetCompText(popup_->GetComp("Text"), "").c_str()};
    }
    // The picker's request, answered with the file.
    void Pick(const char* reply_key, const char* file) {
        ASSERT_TRUE(ScreenFilePicker::GetRequest().shown);
        ASSERT_STREQ(reply_key, ScreenFilePicker::GetRequest().reply_key.c_str());
        ScreenFilePicker::PickFile(file);
    }
    static int ModelReferences(const char* name) {
        for (int i = 0; i < ModelManager::GetModelCount(); i++) {
            Model* model = ModelManager::GetModelAt(i);
            if (strcmp(model->name.c_str(), name) == 0) return model->references.load();
        }
        return 0;
    }

    std::unique_ptr<ReceivingEditor> receiver_;
    std::unique_ptr<ScreenAddActorType> screen_;
};

TEST_F(AddActorTypeTest, APickedModelProposesTheNameAndCreateMakesAMeshTypeForTheEditor) {
    EXPECT_EQ("actors/new.xml", Text("Name"));
    EXPECT_EQ("Select Model...", Text("SelectModel"));
    EXPECT_EQ("Select Actor Type Template...", Text("SelectActorTypeTemplate"));

    Click("SelectModel");
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    EXPECT_STREQ("models", request.search_folder.c_str());
    EXPECT_STREQ("*.model", request.search_wildcard.c_str());
    EXPECT_TRUE(request.recurse_subdirectories);
    EXPECT_FALSE(request.enable_select_none);
    Pick(ScreenAddActorType::kModelReplyKey, kBarrelModel);
    EXPECT_EQ("actors/props/barrel.xml", Text("Name"));
    EXPECT_EQ(kBarrelModel, Text("SelectModel"));
    ASSERT_NE(nullptr, screen_->model);
    ASSERT_GT(screen_->model->GetTriangleCount(), 0) << "the barrel model was read";

    Click("Create");
    EXPECT_EQ(Popup(), (std::pair<std::string, std::string>{})) << "no refusal";
    ActorType* type = ActorType::FindActorType("actors/props/barrel.xml");
    ASSERT_NE(nullptr, type);
    EXPECT_STREQ("props/barrel", type->display_name.c_str());
    ASSERT_NE(nullptr, type->renderer);
    EXPECT_STREQ("Model", type->renderer->id.c_str()) << "the first registered one draws nothing";
    ASSERT_NE(nullptr, type->ai);
    EXPECT_STREQ("FirstAI", type->ai->GetName());
    EXPECT_EQ(static_cast<uint32_t>(ACTOR_FLAG_STATIC | ACTOR_FLAG_PERMANENT | ACTOR_FLAG_SOLID),
              type->attributes.actor_flags);
    EXPECT_EQ(7u, type->attributes.actor_flags);
    EXPECT_EQ(screen_->model, type->model);
    EXPECT_EQ(ColliderModel::TYPE_MESH, type->collider.type);
    EXPECT_EQ(screen_->model, type->collider.model);
    EXPECT_GT(type->collider.outline.edges.Count(), 2) << "the outline cut from the barrel";
    EXPECT_EQ(ACTOR_TYPE_LOADED, type->GetLoadState());
    EXPECT_EQ(2, type->GetReferenceCount()) << "the made one and the one taken after the save";
    EXPECT_EQ(receiver_->messages,
              (std::vector<std::pair<std::string, std::string>>{{"ActorType", "actors/props/barrel.xml"}}));
    EXPECT_FALSE(IsOpen());
    // A second click while the screen fades out does nothing.
    Click("Create");
    EXPECT_EQ(Popup(), (std::pair<std::string, std::string>{}));
    EXPECT_EQ(receiver_->messages.size(), 1u);

    // Entering again proposes the new name and keeps the model.
    PopScreens();
    Open();
    screen_->OnEnter();
    EXPECT_EQ("actors/new.xml", Text("Name"));
    EXPECT_EQ(kBarrelModel, Text("SelectModel"));
}

TEST_F(AddActorTypeTest, WithoutAModelTheTypeGetsTheFirstRegisteredRendererOrNone) {
    // No model: the renderer is the first registered one, none when none is; no collider.
    struct Case {
        bool renderers;
        const char* renderer;
        int collider;
    } cases[] = {
        {true, "Null", ColliderModel::TYPE_NULL},
        {false, "", ColliderModel::TYPE_NULL},
    };
    int n = 0;
    for (const Case& c : cases) {
        if (!c.renderers) GetActorRendererRegistry().Clear();
        const std::string name = "actors/plain-" + std::to_string(n++) + ".xml";
        PopScreens();
        Open();
        screen_->OnEnter();
        Type("Name", name.c_str());
        Click("Create");
        ActorType* type = ActorType::FindActorType(name.c_str());
        ASSERT_NE(nullptr, type) << name;
        EXPECT_STREQ(c.renderer, type->renderer ? type->renderer->id.c_str() : "") << name;
        EXPECT_EQ(nullptr, type->model) << name;
        EXPECT_EQ(c.collider, type->collider.type) << name;
        EXPECT_EQ(7u, type->attributes.actor_flags) << name;
    }
}

TEST_F(AddActorTypeTest, TheThreeRefusalsMakeNothingAndKeepTheScreen) {
    ActorType::GetActorType("actors/known.xml");  // known, no file
    const int known_types = ActorType::GetActorTypeCount();
    const struct {
        const char* name;
        const char* title;
        const char* text;
    } cases[] = {
        {"actors/../escape.xml", "File name is invalid", "Filename 'actors/../escape.xml' is not valid."},
        {"/actors/rooted.xml", "File name is invalid", "Filename '/actors/rooted.xml' is not valid."},
        {"", "File name is invalid", "Filename '' is not valid."},
        {"actors/test/crate.xml", "File already exists",
         "File 'actors/test/crate.xml' already exists. Will not overwrite."},
        {"actors/known.xml", "Actor type already exists",
         "Actor type 'actors/known.xml' already exists. Can't create it."},
    };
    for (const auto& c : cases) {
        Type("Name", c.name);
        Click("Create");
        EXPECT_EQ(Popup(), (std::pair<std::string, std::string>{c.title, c.text})) << c.name;
        EXPECT_TRUE(IsOpen()) << c.name;
        EXPECT_EQ(known_types, ActorType::GetActorTypeCount()) << c.name << ": nothing made";
        manager().PopScreen(popup_.get(), false);
    }
    EXPECT_TRUE(receiver_->messages.empty());
    EXPECT_EQ(stage_editor_test::ReadProjectFile("res/actors/test/crate.xml"),
              ui_test::UIServices::Files()["actors/test/crate.xml"])
        << "the existing file is untouched";
}

TEST_F(AddActorTypeTest, ATemplateIsCopiedAndItsNeighbourFileIsMadeEmptyFirst) {
    SearchPaths() = {"res://data/"};
    auto& files = ui_test::UIServices::Files();
    // Read by its name; found through the search paths under its full path.
    files["actors/enemies/rat.xml"] = stage_editor_test::ReadProjectFile("res/actors/test/crate.xml");
    files["res://data/actors/enemies/rat.xml"] = files["actors/enemies/rat.xml"];

    Click("SelectActorTypeTemplate");
    const ScreenFilePickerRequest& request = ScreenFilePicker::GetRequest();
    EXPECT_STREQ("actors", request.search_folder.c_str());
    EXPECT_STREQ("*.xml", request.search_wildcard.c_str());
    EXPECT_TRUE(request.recurse_subdirectories);
    EXPECT_TRUE(request.enable_select_none);
    Pick(ScreenAddActorType::kTemplateReplyKey, "actors/enemies/rat.xml");
    ASSERT_NE(nullptr, screen_->template_type);
    EXPECT_EQ("actors/enemies/rat.xml", Text("SelectActorTypeTemplate"));
    EXPECT_FLOAT_EQ(50.0f, screen_->template_type->attributes.max_hit_points) << "the template was read";

    Type("Name", "actors/enemies/rat2.xml");
    Click("Create");
    ActorType* type = ActorType::FindActorType("actors/enemies/rat2.xml");
    ASSERT_NE(nullptr, type);
    EXPECT_STREQ("actors/enemies/rat2.xml", type->GetFileName());
    EXPECT_STREQ("enemies/rat2", type->display_name.c_str());
    EXPECT_FLOAT_EQ(50.0f, type->attributes.max_hit_points) << "copied from the template";
    EXPECT_EQ(ColliderModel::TYPE_CYLINDER, type->collider.type) << "no model: the template's collider";
    EXPECT_EQ(screen_->template_type->attributes.actor_flags, type->attributes.actor_flags);
    EXPECT_EQ(screen_->template_type->model, type->model);
    EXPECT_GE(test_support::MemoryFiles().opens["res://data/actors/enemies/rat2.xml"], 1)
        << "the file beside the template was made first";
    EXPECT_EQ(receiver_->messages.size(), 1u);

    // The picker's select-none clears the template: the next type gets the defaults again.
    PopScreens();
    Open();
    screen_->OnEnter();
    Click("SelectActorTypeTemplate");
    ScreenFilePicker::PickFile(nullptr);
    EXPECT_EQ(nullptr, screen_->template_type);
    EXPECT_EQ("Select Actor Type Template...", Text("SelectActorTypeTemplate"));
    Type("Name", "actors/enemies/plain.xml");
    Click("Create");
    ActorType* plain = ActorType::FindActorType("actors/enemies/plain.xml");
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(7u, plain->attributes.actor_flags);
    EXPECT_STREQ("FirstAI", plain->ai->GetName());
}

TEST_F(AddActorTypeTest, ChoosingAnotherModelGivesBackTheFirstOnesReference) {
    Click("SelectModel");
    Pick(ScreenAddActorType::kModelReplyKey, kBarrelModel);
    EXPECT_EQ(1, ModelReferences(kBarrelModel));
    Click("SelectModel");
    Pick(ScreenAddActorType::kModelReplyKey, "models/cube.model");
    EXPECT_EQ(0, ModelReferences(kBarrelModel)) << "given back";
    EXPECT_EQ(1, ModelReferences("models/cube.model"));
    EXPECT_EQ("actors/cube.xml", Text("Name"));

    // The new type holds its own reference, so the screen's can go (on unloading) while the
    // type lives.
    Click("Create");
    EXPECT_EQ(2, ModelReferences("models/cube.model"));
    PopScreens();
    screen_->OnUnload();
    EXPECT_EQ(nullptr, screen_->model);
    EXPECT_EQ(1, ModelReferences("models/cube.model"));
}

}  // namespace
