// What the UI and screen-manager tests share: the engine's services with recorded popups, log
// lines and debug prints, the recording graphics, in-memory files and the scripting, and the
// screen manager started on a template file of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/threading.h"
#include "engine/startup/services_table.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/screen_timeline.h"
#include "framework/screens/timeline_transition.h"
#include "framework/script/squirrel_manager.h"
#include "framework/script/ui_script_functions.h"
#include "tests/support/memory_files.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_engine.h"

namespace ui_test {

class UIServices {
public:
    // Everything but the screen manager; developer_mode answers DR_IsDeveloperModeEnabled when
    // given. The in-memory files start empty.
    void Start(bool (*developer_mode)() = nullptr) {
        ASSERT_TRUE(DRI_InitThreading());
        test_support::ResetMemoryFiles();
        test_support::ClearMessages();
        engine.emplace();
        engine->Fill(DRI_FillServicesTable)
            .Set(&dr_api_t::DR_Popup, test_support::RecordPopup)
            .Set(&dr_api_t::DR_Log, test_support::RecordLog)
            .Set(&dr_api_t::DR_DebugPrint, test_support::RecordDebugPrint);
        if (developer_mode) engine->Set(&dr_api_t::DR_IsDeveloperModeEnabled, developer_mode);
        graphics = engine->Patch(&dr_api_t::graphics);
        DRI_FillRecordingGraphicsTable(graphics);
        DRI_ResetRecordingGraphics();
        test_support::InstallMemoryFiles(engine->Patch(&dr_api_t::fs));
        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
    }

    // Registers the UI script functions, as the program's start-up does, and starts the screen
    // manager on "ui/templates.xml" with the given text.
    void StartScreenManager(const char* templates_xml) {
        Files()["ui/templates.xml"] = templates_xml;
        RegisterUIScriptFunctions();
        ScreenManager::Instance().Init(800, 600);
    }

    void Stop() {
        ScreenManager::Instance().Shutdown();
        // The timeline's screens are made on first use and kept for the process: they leave
        // the ring of screens with the test, once no loader thread can still hold them.
        for (int i = 0; i < 10000 && DRI_GetThreadCount() > 0; i++) DR_Threading_Sleep(1);
        TimelineTransition::Shutdown();
        ScreenTimeline::Shutdown();
        SquirrelManager::Instance().Shutdown();
        engine.reset();
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
    }

    static std::map<std::string, std::string>& Files() { return test_support::MemoryFiles().files; }

    std::optional<test_support::TestEngine> engine;
    dr_graphics_api_t* graphics = nullptr;
};

}  // namespace ui_test
