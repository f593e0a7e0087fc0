// What the game-screen tests share: the UI services with the project's templates and the screen's
// own UI file from res/ui, product features chosen by the test, screens of the test's own that
// record what they are told, and a stack, a profile index and a crash record put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/array.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline_transition.h"
#include "framework/ui/ui_set.h"
#include "game/saves/profile_manager.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"
#include "tools/debug/crash_info.h"

namespace game_screens_test {

// The product features the test switched on.
inline std::set<std::string>& Features() {
    static std::set<std::string> features;
    return features;
}

inline bool FeatureListed(const char* token) { return token && Features().count(token) > 0; }

// Whether a recorded message of the kind begins with the text.
inline bool Recorded(test_support::MessageKind kind, const std::string& start) {
    for (const std::string& text : test_support::Texts(kind)) {
        if (text.rfind(start, 0) == 0) return true;
    }
    return false;
}

// A screen of the test's own: what it was sent, and how often it entered.
class StubScreen : public Screen {
public:
    explicit StubScreen(const char* screen_name) { SetName(screen_name); }
    void OnEnter() override { entries++; }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key ? key : "") + "=" + (value ? value : ""));
    }
    void OnScreenPointer(const char* key, void* value) override {
        pointers.push_back(key ? key : "");
        last_pointer = value;
    }
    int entries = 0;
    std::vector<std::string> messages;
    std::vector<std::string> pointers;
    void* last_pointer = nullptr;
};

// The project's English texts for screens that show them: the mapping and English language files
// in the in-memory res and a program whose locale is "en", which the localisation manager reads
// when it starts. Stop forgets the files and puts the program back.
class ProjectEnglishTexts {
public:
    void Start() {
        for (const char* file : kFiles) ui_test::UIServices::Files()[file] = ProjectResource(file);
        program_.parameters.locale = "en";
        saved_program_ = DRI_Program;
        DRI_Program = &program_;
    }
    void Stop() {
        for (const char* file : kFiles) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(file);
            ui_test::UIServices::Files().erase(file);
        }
        DRI_Program = saved_program_;
    }

private:
    static constexpr const char* kFiles[] = {"localization-mappings.xml", "localizations/en/language.xml"};
    dr_program_t program_{};
    dr_program_t* saved_program_ = nullptr;
};

class GameScreenTest : public testing::Test {
protected:
    // Starts the services with the project's templates and the project's UI files of the names
    // ("MainMenu" reads res/ui/MainMenu.xml as "ui/MainMenu.xml").
    void StartScreens(const std::vector<std::string>& ui_names) {
        Features().clear();
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, FeatureListed);
        for (const std::string& name : ui_names) {
            const std::string file = "ui/" + name + ".xml";
            ui_test::UIServices::Files()[file] = ProjectResource(file.c_str());
            ASSERT_FALSE(ui_test::UIServices::Files()[file].empty()) << file;
        }
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        saved_index_modified_ = ProfileManager::Instance().index_modified;
        saved_crash_record_ = CrashInfo::Instance();
    }

    void TearDown() override {
        // A transition's loader thread reads the screens' UI sets: it ends before they go.
        if (auto* transition = static_cast<TimelineTransition*>(Screen::FindScreen("TimelineTransition"))) {
            while (transition->loading.state.load(std::memory_order_acquire) == 1) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        stubs_.clear();
        // A screen that saved profiles started the saver's thread: it ends before the services
        // it writes through go.
        ProfileManager::Instance().saver.WaitForThread();
        ProfileManager::Instance().index = nullptr;
        ProfileManager::Instance().index_modified = saved_index_modified_;
        CrashInfo::Instance() = saved_crash_record_;
        Features().clear();
        services_.Stop();
    }

    // A profile index of the test's own for the global values (none otherwise, so nothing the
    // screens do saves an index).
    void UseProfileIndex() {
        index_.SetFileName("save://index.xml");
        ProfileManager::Instance().index = &index_;
    }

    // A preloaded stub screen owned by the test.
    StubScreen* Stub(const char* screen_name) {
        stubs_.push_back(std::make_unique<StubScreen>(screen_name));
        EXPECT_TRUE(Screen::Preload(stubs_.back().get()));
        return stubs_.back().get();
    }

    // Runs the screen manager's frames of dt seconds.
    static void Frames(int count, float dt = 0.05f) {
        for (int i = 0; i < count; i++) ScreenManager::Instance().UpdateScreens(dt);
    }

    // The screen stack's names from the bottom up.
    static std::vector<std::string> StackNames() {
        std::vector<std::string> names;
        const Array<Screen*>& stack = ScreenManager::Instance().screen_stack;
        for (int i = 0; i < stack.Count(); i++) names.push_back(stack[i]->GetName());
        return names;
    }

    // A component of the screen by name; a test that needs it stops without it.
    static UIComp* Comp(Screen* screen, const char* name) {
        UIComp* comp = screen->GetComp(name);
        EXPECT_NE(comp, nullptr) << name;
        return comp;
    }

    // A click as the screen hears it.
    static bool Click(Screen* screen, const char* name) {
        UIComp* comp = screen->GetComp(name);
        if (comp) return screen->OnClick(comp);
        UIComp stand_alone;
        stand_alone.name = name;
        stand_alone.UpdateNameHash();
        return screen->OnClick(&stand_alone);
    }

    ui_test::UIServices services_;
    DMDatabase index_;
    bool saved_index_modified_ = false;
    CrashInfo saved_crash_record_;
    std::vector<std::unique_ptr<StubScreen>> stubs_;
};

}  // namespace game_screens_test
