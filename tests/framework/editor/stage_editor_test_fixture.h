// What the stage editor screen's in-process tests share: the project's own files read from the
// source tree, the development feature the editor needs, and a fixture with a real stage and
// screen manager, the project's popup and an editor screen preloaded over them, undo on.
//
// The fixture's SetUp and TearDown run the steps below in order; a fixture that needs more
// between them runs the steps itself.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/program.h"
#include "engine/data/data_exports.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/models/model_manager.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/framework/editor/editor_project_files.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/setting_overrides.h"
#include "tests/support/stage_object_pools.h"

namespace stage_editor_test {

using editor_test::Development;
using editor_test::ReadProjectFile;

class StageEditorTestFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartServices());
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
    }
    void TearDown() override {
        PopScreens();
        FreeEditor();
        StopServices();
    }

    // The files the editor's screens read besides the project's popup UI, put after the
    // in-memory files start empty.
    virtual void AddFiles() {}

    // The services in a development build with the popup's UI and AddFiles' files, the screen
    // manager on the project's templates, the console, the stage's data exports, the active
    // stage and undo on.
    void StartServices() {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, Development);
        ui_test::UIServices::Files()["editor/ui/EditorPopup.xml"] = ReadProjectFile("res/editor/ui/EditorPopup.xml");
        AddFiles();
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        fw().console.Initialize();
        FillStageDataExports(&DRI_DataExports);
        Stage::SetActive(&stage_);
        settings_.SetBoolean(SETTING_editor_undo_enabled, true);
    }
    // The popup, then the editor, each preloaded; the editor is not disabled.
    void PreloadScreens() {
        popup_ = std::make_unique<ScreenEditorPopup>();
        ASSERT_TRUE(Screen::Preload(popup_.get()));
        editor_ = std::make_unique<ScreenStageEditor>();
        ASSERT_TRUE(Screen::Preload(editor_.get()));
        ASSERT_FALSE(editor_->disabled);
    }

    // The program's window of that size, the engine's input held, the popup and the editor
    // preloaded, and one pointer: every slot cleared, the first one active.
    void OpenEditorWindow(int width, int height) {
        program_.parameters.width = width;
        program_.parameters.height = height;
        HoldEngineInput();
        ASSERT_NO_FATAL_FAILURE(PreloadScreens());
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
        manager().pointers[0].active = true;
    }
    // The screens popped, the pointers cleared, the editor freed, the input given back and the
    // services stopped.
    void CloseEditor() {
        PopScreens();
        for (ScreenPointer& pointer : manager().pointers) pointer = ScreenPointer();
        FreeEditor();
        ReleaseEngineInput();
        StopServices();
    }

    void PopScreens() {
        manager().PopAllScreens(false);
        manager().screen_stack.Clear();
    }
    // The screens gone, the stage freed and no longer active, the data exports cleared.
    void FreeEditor() {
        editor_.reset();
        popup_.reset();
        // Entering the editor keeps unreferenced models loaded; the program starts with freeing on.
        ModelManager::SetFreeAtZero(true);
        // The tab titles' database the set-up looked for is read again by the next test.
        DataManager::GetProgramInstance().UnloadDatabaseByName("editor/editor.xml");
        stage_.Free();
        Stage::SetActive(nullptr);
        ClearStageDataExports(&DRI_DataExports);
    }
    // The settings back to their defaults, the console emptied and the services stopped.
    void StopServices() {
        settings_.Reset();
        for (int i = 0; i < fw().console.messages.Count(); i++) delete fw().console.messages[i];
        fw().console.messages.Clear();
        if (fw().console.lock) dr->threading->DR_Threading_DestroyMutex(fw().console.lock);
        fw().console.lock = nullptr;
        fw().console.enabled = false;
        services_.Stop();
    }

    // The test hands key and pointer events on itself: the engine stops running (its input
    // filter then only keeps the key table), no key is held, and the test's program record is
    // the program's. ReleaseEngineInput puts everything back.
    void HoldEngineInput() {
        saved_running_ = DRI_Engine.running;
        DRI_Engine.running = false;
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
        previous_program_ = DRI_Program;
        DRI_Program = &program_;
    }
    void ReleaseEngineInput() {
        DRI_Program = previous_program_;
        DRI_Engine.running = saved_running_;
        memset(DRI_Engine.key_states, 0, sizeof DRI_Engine.key_states);
    }

    static CobaltfernFramework& fw() { return CobaltfernFramework::Instance(); }
    static ScreenManager& manager() { return ScreenManager::Instance(); }
    StageEditorUndoStack& Undo() { return editor_->GetUndoStack(); }

    ui_test::UIServices services_;
    test_support::SharedStageObjects allocator_;
    // The stage camera 1600 units above the middle of a 16 x 16 stage, looking (almost) straight
    // down, perspective at the aspect when one is given; the editor's camera follows it.
    void LookDownOnStageMiddle(float aspect = 0.0f) {
        SOCamera* camera = stage_.active_camera;
        ASSERT_NE(camera, nullptr);
        if (aspect > 0.0f) camera->SetPerspective(100.0f, 5000.0f, 1.0f, aspect);
        const vec3_t eye = {480.0f, 480.0f, -1600.0f};
        camera->LookAt(eye, vec3_t{480.0f, 481.6f, 0.0f}, vec3_t{0.0f, 0.0f, -1.0f});
        stage_.SetStageObjectPosition(camera, eye);
        editor_->GetCameraController().TargetStageCamera();
    }

    test_support::SettingOverrides settings_;
    Stage stage_;
    std::unique_ptr<ScreenEditorPopup> popup_;
    std::unique_ptr<ScreenStageEditor> editor_;
    dr_program_t program_{};
    dr_program_t* previous_program_ = nullptr;
    bool saved_running_ = false;
};

// The fixture on the project's own editor UI file.
class StageEditorProjectUIFixture : public StageEditorTestFixture {
protected:
    void AddFiles() override {
        ui_test::UIServices::Files()["editor/ui/StageEditor.xml"] = ReadProjectFile("res/editor/ui/StageEditor.xml");
    }
};

}  // namespace stage_editor_test
