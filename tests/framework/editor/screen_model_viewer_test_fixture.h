// What the model viewer's in-process tests share: the project's viewer UI, the viewer's test
// models written into the in-memory files in both forms (with the figure skeleton's bone
// groups), a search path of "" so saves find their files, answers for the text prompt and the
// native file dialog, and the viewer preloaded over a real screen manager with the popup.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_manager.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "framework/editor/screen_model_viewer.h"
#include "framework/render/shader_effect.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_editor_selectors.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "tests/framework/editor/stage_editor_test_fixture.h"
#include "tools/modelgen/model_fixtures.h"
#include "tools/modelgen/model_viewer_test_models.h"

namespace model_viewer_test {

inline std::deque<std::string>& Answers() {
    static std::deque<std::string> answers;
    return answers;
}
// The next queued answer (a queued "<null>" stands for no answer); none once they are used up.
inline const char* NextAnswer() {
    static std::string answer;
    if (Answers().empty()) return nullptr;
    answer = Answers().front();
    Answers().pop_front();
    return answer == "<null>" ? nullptr : answer.c_str();
}
inline const char* AnswerCall(const char* command, const char* parameter) {
    (void)parameter;
    return command && strncmp(command, "EditValue:", 10) == 0 ? NextAnswer() : nullptr;
}
inline const char* AnswerDialog(const char* folder, const char* wildcards, int flag) {
    (void)folder, (void)wildcards, (void)flag;
    return NextAnswer();
}
inline dr_string_list_t* EmptySearchPath() {
    dr_string_list_t* list = new dr_string_list_t;
    list->count = 1;
    list->items = new char*[1];
    list->items[0] = strdup("");
    return list;
}
// The memory files below "models" whose names end in ".model", in name order.
inline dr_string_list_t* FindModelFiles(const char* folder, const char* wildcard, bool recurse) {
    (void)wildcard, (void)recurse;
    std::vector<std::string> found;
    for (const auto& file : ui_test::UIServices::Files()) {
        const std::string& name = file.first;
        if (name.rfind(std::string(folder) + "/", 0) == 0 && name.size() > 6 &&
            name.compare(name.size() - 6, 6, ".model") == 0) {
            found.push_back(name);
        }
    }
    dr_string_list_t* list = new dr_string_list_t;
    list->count = static_cast<int>(found.size());
    list->items = new char*[found.size() + 1];
    for (size_t i = 0; i < found.size(); i++) list->items[i] = strdup(found[i].c_str());
    return list;
}

// A model built in code written to the in-memory path (either form by its ending).
inline void WriteModel(void (*build)(Model*), const char* path) {
    Model model(path);
    build(&model);
    ASSERT_TRUE(model.Save(path)) << path;
}
inline void WriteAnimation(void (*build)(SkeletonAnimation*), const char* path) {
    SkeletonAnimation animation;
    build(&animation);
    ASSERT_TRUE(animation.SaveToFileAsContainer(path, "UNCOMPRESSED")) << path;
}

const char* const kFigure = "models/test/viewer-figure.model";
const char* const kFigureXml = "models/test/viewer-figure.xml";
const char* const kBlock = "models/test/viewer-block.model";
const char* const kBlockXml = "models/test/viewer-block.xml";
const char* const kStrip = "models/test/strip.model";
const char* const kSway = "models/test/figure-viewer-sway.anim";
const char* const kCurl = "models/test/strip-viewer-curl.anim";

class ModelViewerFixture : public stage_editor_test::StageEditorTestFixture {
protected:
    void SetUp() override {
        Answers().clear();
        // The viewer turns the shared scene fog off and edits it: it is put back afterwards.
        memcpy(fog_color_, ShaderEffectRegistry::Instance().fog_color, sizeof fog_color_);
        memcpy(fog_range_, ShaderEffectRegistry::Instance().fog_range_density, sizeof fog_range_);
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(OpenEditorWindow(800, 600));
        services_.engine->Set(&dr_api_t::DR_Call, AnswerCall);
        ASSERT_NO_FATAL_FAILURE(WriteModel(model_viewer_test_models::BuildFigure, kFigure));
        ASSERT_NO_FATAL_FAILURE(WriteModel(model_viewer_test_models::BuildFigure, kFigureXml));
        ASSERT_NO_FATAL_FAILURE(WriteModel(model_viewer_test_models::BuildBlock, kBlock));
        ASSERT_NO_FATAL_FAILURE(WriteModel(model_viewer_test_models::BuildBlock, kBlockXml));
        ASSERT_NO_FATAL_FAILURE(WriteModel(model_fixtures::BuildSkinnedStrip, kStrip));
        ASSERT_NO_FATAL_FAILURE(WriteAnimation(model_viewer_test_models::BuildFigureSway, kSway));
        ASSERT_NO_FATAL_FAILURE(WriteAnimation(model_viewer_test_models::BuildStripCurl, kCurl));
        // The base entries of the transform stacks a frame of the program starts with.
        dr->graphics->DR_Graphics_PushProjectionTransform(nullptr);
        dr->graphics->DR_Graphics_PushViewTransform(nullptr);
        dr->graphics->DR_Graphics_PushWorldTransform(nullptr);
        viewer_ = std::make_unique<ScreenModelViewer>();
        ASSERT_TRUE(Screen::Preload(viewer_.get()));
        ASSERT_FALSE(viewer_->disabled);
    }
    void TearDown() override {
        PopScreens();
        viewer_.reset();
        ModelManager::FreeAll();
        Answers().clear();
        ScreenFilePicker::Close();
        ScreenColorPicker::Close();
        ScreenEditorTagSelector::Close();
        memcpy(ShaderEffectRegistry::Instance().fog_color, fog_color_, sizeof fog_color_);
        memcpy(ShaderEffectRegistry::Instance().fog_range_density, fog_range_, sizeof fog_range_);
        CloseEditor();
    }
    void AddFiles() override {
        auto& files = ui_test::UIServices::Files();
        files["editor/ui/ModelViewer.xml"] = stage_editor_test::ReadProjectFile("res/editor/ui/ModelViewer.xml");
        files["models/skeletons/figure.xml"] = stage_editor_test::ReadProjectFile("res/models/skeletons/figure.xml");
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_GetSearchPaths = EmptySearchPath;
        fs->DR_FileSystem_ShowNativeFileSelectDialog = AnswerDialog;
        fs->DR_FileSystem_FindFiles = FindModelFiles;
    }

    // The viewer pushed and fully shown.
    void Open() {
        manager().PushScreen(viewer_.get());
        ASSERT_EQ(manager().GetScreenFromTop(0), viewer_.get());
        viewer_->transition_phase = 1.0f;
    }
    void Load(const char* path) { viewer_->OnScreenMessage("LoadModel", path); }
    // Loaded, then seen without the framing turn and pan: straight along +z at the model's origin.
    void LoadPlain(const char* path) {
        Load(path);
        for (int i = 0; i < 3; i++) viewer_->rotation[i] = viewer_->pan[i] = 0.0f;
    }
    std::string Text(const char* name) const {
        return manager().GetCompText(viewer_->GetComp(name), "<none>").c_str();
    }
    UIComp* Comp(const char* name) const {
        UIComp* comp = viewer_->GetComp(name);
        EXPECT_NE(comp, nullptr) << name;
        return comp;
    }
    bool Click(const char* name) {
        UIComp* comp = Comp(name);
        return comp && viewer_->OnClick(comp);
    }
    // The component's own visibility flag (its container may be hidden).
    bool Shown(const char* name) const {
        const UIComp* comp = viewer_->GetComp(name);
        return comp && comp->visible;
    }
    void SetText(const char* name, const char* text) { manager().SetCompText(Comp(name), "%s", text); }

    std::unique_ptr<ScreenModelViewer> viewer_;
    float fog_color_[4] = {};
    float fog_range_[4] = {};
};

}  // namespace model_viewer_test
