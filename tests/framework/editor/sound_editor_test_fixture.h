// What the sound editors' in-process tests share: the services in a development build with the
// screen manager on the project's templates, the console, the editor popup and both sound
// editor screens preloaded on the project's UI files, the project's test sounds in the
// in-memory files, one empty search path (so a scape's name is also its file's path), and the
// engine's sound channels on OpenAL Soft's loopback device, so that a test hears the mix.
#pragma once

#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound_channels.h"
#include "engine/audio_input_services/audio/sound_installation.h"
#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/dr_api.h"
#include "engine/core/features.h"
#include "engine/core/root_services.h"
#include "engine/data/data_manager.h"
#include "framework/editor/screen_editor_popup.h"
#include "framework/editor/screen_sound_event_editor.h"
#include "framework/editor/screen_sound_scape_editor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "platform/linux/sound_openal.h"
#include "tests/framework/ui/ui_test_services.h"

namespace sound_editor_test {

// A file of the project by its path under the source tree, bytes as they are.
inline std::string ReadProjectFile(const char* relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Development(const char* name) { return name && strcmp(name, "COBALTFERN_DEVELOPMENT_ENVIRONMENT") == 0; }

// The search paths the file system reports: one empty path.
inline std::vector<std::string>& SearchPaths() {
    static std::vector<std::string> paths = {""};
    return paths;
}
inline dr_string_list_t* ListSearchPaths() {
    dr_string_list_t* list = new dr_string_list_t;
    list->count = static_cast<int>(SearchPaths().size());
    list->items = list->count ? new char*[list->count] : nullptr;
    for (int i = 0; i < list->count; i++) list->items[i] = strdup(SearchPaths()[i].c_str());
    return list;
}

// The native file dialog's answers, in order (none once they are used up), and its questions.
inline std::vector<std::string>& DialogAnswers() {
    static std::vector<std::string> answers;
    return answers;
}
inline std::vector<std::string>& DialogQuestions() {
    static std::vector<std::string> questions;
    return questions;
}
inline const char* AnswerDialog(const char* start, const char* wildcards, int mode) {
    DialogQuestions().push_back(std::string(start) + "|" + wildcards + "|" + std::to_string(mode));
    static std::string answer;
    if (DialogAnswers().empty()) return nullptr;
    answer = DialogAnswers().front();
    DialogAnswers().erase(DialogAnswers().begin());
    return answer.c_str();
}

// The clock the services report, in milliseconds; a test moves it on (one sound starts at most
// once within a few milliseconds).
inline uint32_t& Clock() {
    static uint32_t now = 1000;
    return now;
}
inline uint32_t FakeTime() { return Clock(); }

// The engine's sound channels over OpenAL on a loopback device.
class LoopbackOpenAL : public SoundImpOpenAL {
public:
    bool Initialize(const dr_parameters_t*, const dr_parameters_t*) override {
        auto open =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device_ = open ? open(nullptr) : nullptr;
        if (!device_ || !render_) return false;
        const ALCint attributes[] = {ALC_FREQUENCY,        kRate,          ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, 0};
        return InitializeOnDevice(device_, attributes, false);
    }
    // The loudest sample of the next milliseconds of output.
    int Peak(int milliseconds) {
        std::vector<int16_t> out(static_cast<size_t>(kRate * milliseconds / 1000) * 2);
        render_(device_, out.data(), static_cast<ALCsizei>(out.size() / 2));
        int peak = 0;
        for (int16_t sample : out) peak = std::max(peak, std::abs(static_cast<int>(sample)));
        return peak;
    }
    static LoopbackOpenAL*& Instance() {
        static LoopbackOpenAL* instance = nullptr;
        return instance;
    }
    static SoundImplementation* Create() { return Instance() = new LoopbackOpenAL(); }
    static void Release() {
        delete Instance();
        Instance() = nullptr;
    }

private:
    static const int kRate = 44100;
    ALCdevice* device_ = nullptr;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
};

class SoundEditorTestFixture : public testing::Test {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 0);
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, Development);
        services_.engine->Set(&dr_api_t::DR_GetTime, FakeTime);
        Clock() = 1000;
        dr_file_system_api_t* fs = services_.engine->Patch(&dr_api_t::fs);
        fs->DR_FileSystem_GetSearchPaths = ListSearchPaths;
        fs->DR_FileSystem_ShowNativeFileSelectDialog = AnswerDialog;
        SearchPaths() = {""};
        DialogAnswers().clear();
        DialogQuestions().clear();
        auto& files = ui_test::UIServices::Files();
        for (const char* ui : {"EditorPopup", "SoundEventEditor", "SoundScapeEditor"}) {
            const std::string path = std::string("editor/ui/") + ui + ".xml";
            files[path] = ReadProjectFile(("res/" + path).c_str());
        }
        for (const char* sound : {"test-tone-low", "test-tone-high", "test-hum"}) {
            const std::string path = std::string("sfx/test/") + sound + ".wav";
            files[path] = ReadProjectFile(("res/" + path).c_str());
        }
        services_.StartScreenManager(ReadProjectFile("res/ui/templates.xml").c_str());
        Framework().console.Initialize();

        // Sounds are counted as in the program.
        saved_reference_counting_ = DRI_FeatureFlags.reference_counting;
        DRI_FeatureFlags.reference_counting = true;
        ASSERT_TRUE(alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"));
        static const dr_sound_platform_t platform = {LoopbackOpenAL::Create, LoopbackOpenAL::Release};
        DRI_SetSoundPlatform(&platform);
        DRI_SOUNDS_ResetAudioState();
        ASSERT_TRUE(DRI_SOUNDS_InstallImplementation(false));
        AudioManager::Get().ResetVolumes();

        popup_ = std::make_unique<ScreenEditorPopup>();
        ASSERT_TRUE(Screen::Preload(popup_.get()));
        event_editor_ = std::make_unique<ScreenSoundEventEditor>();
        ASSERT_TRUE(Screen::Preload(event_editor_.get()));
        ASSERT_FALSE(event_editor_->disabled);
        scape_editor_ = std::make_unique<ScreenSoundScapeEditor>();
        ASSERT_TRUE(Screen::Preload(scape_editor_.get()));
        ASSERT_FALSE(scape_editor_->disabled);
    }

    void TearDown() override {
        PopAll();
        ScreenFilePicker::Close();
        scape_editor_.reset();
        event_editor_.reset();
        popup_.reset();
        SoundScape::FreeAll();
        for (const std::string& name : databases_) DataManager::GetProgramInstance().UnloadDatabaseByName(name.c_str());
        DRI_SOUNDS_ResetSounds();
        DRI_SOUNDS_ReleaseImplementation();
        DRI_SetSoundPlatform(nullptr);
        DRI_SOUNDS_ResetAudioState();
        DRI_FeatureFlags.reference_counting = saved_reference_counting_;
        CobaltfernConsole& console = Framework().console;
        for (int i = 0; i < console.messages.Count(); i++) delete console.messages[i];
        console.messages.Clear();
        if (console.lock) dr->threading->DR_Threading_DestroyMutex(console.lock);
        console.lock = nullptr;
        console.enabled = false;
        services_.Stop();
    }

    static CobaltfernFramework& Framework() { return CobaltfernFramework::Instance(); }
    static ScreenManager& Manager() { return ScreenManager::Instance(); }

    // Every screen off the stack at once.
    void PopAll() {
        Manager().PopAllScreens(false);
        Manager().screen_stack.Clear();
    }
    // The deferred pops finished: screens that are leaving go off the stack.
    void FinishLeaving() {
        for (int i = Manager().screen_stack.Count() - 1; i >= 0; i--) {
            Screen* screen = Manager().screen_stack[i];
            if (screen->leaving) {
                Manager().PopScreen(screen, false);
                Manager().screen_stack.Remove(screen);
            }
        }
    }
    Screen* Top() const { return Manager().GetScreenFromTop(0); }

    // The console's texts, oldest first.
    std::vector<std::string> ConsoleTexts() const {
        std::vector<std::string> texts;
        const CobaltfernConsole& console = Framework().console;
        for (int i = 0; i < console.messages.Count(); i++) texts.push_back(console.messages[i]->text.c_str());
        return texts;
    }

    // A scape file in the in-memory files, its database unloaded after the test.
    void AddScapeFile(const std::string& name, const std::string& text) {
        ui_test::UIServices::Files()[name] = text;
        databases_.push_back(name);
    }

    ui_test::UIServices services_;
    bool saved_reference_counting_ = false;
    std::vector<std::string> databases_;
    std::unique_ptr<ScreenEditorPopup> popup_;
    std::unique_ptr<ScreenSoundEventEditor> event_editor_;
    std::unique_ptr<ScreenSoundScapeEditor> scape_editor_;
};

}  // namespace sound_editor_test
