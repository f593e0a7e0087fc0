// The project's stage editor UI file (res/editor/ui/StageEditor.xml) loaded with its tab
// database (res/editor/editor.xml) and the project's templates, as a screen template that
// the tests of the file read back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/data/data_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_template.h"
#include "framework/ui/ui_comp.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"
#include "tests/support/recorded_messages.h"

namespace stage_editor_test {

class StageEditorUIFileFixture : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        for (const char* file : {"editor/ui/StageEditor.xml", "editor/editor.xml"}) {
            const std::string text = ProjectResource(file);
            ASSERT_FALSE(text.empty()) << file;
            ui_test::UIServices::Files()[file] = text;
        }
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        test_support::ClearMessages();
        screen_ = ScreenManager::Instance().CreateScreenFromUIFile("StageEditor", "editor/ui/StageEditor.xml");
        ASSERT_NE(screen_, nullptr);
        ASSERT_TRUE(Screen::Preload(screen_));
    }
    void TearDown() override {
        delete screen_;
        DataManager::GetProgramInstance().UnloadDatabaseByName("editor/editor.xml");
        services_.Stop();
    }

    UIComp* Comp(const char* name) const { return screen_ ? screen_->GetComp(name) : nullptr; }

    ui_test::UIServices services_;
    ScreenTemplate* screen_ = nullptr;
};

}  // namespace stage_editor_test
