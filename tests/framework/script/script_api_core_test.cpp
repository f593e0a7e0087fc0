// Tests of the core script API, run through real script machines: text helpers, keys,
// string commands and their allow-list, drawing, fonts, sounds and music, and the program.
#include "framework/script/script_api_core.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/core/program.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "tests/support/recording_graphics.h"
#include "framework/script/script_command_allow_list.h"
#include "framework/script/squirrel_manager.h"
#include "platform/platform.h"
#include "tests/framework/script/script_test_services.h"

namespace {

// Engine resource records as the natives read them: the name first; bitmaps then carry their
// drawn size after the head fields.
struct FakeBitmap {
    char* name;
    int32_t name_hash;
    int32_t kind;
    int32_t slot;
    int16_t references;
    uint8_t cache_mode;
    uint8_t busy;
    char* source_path;
    int32_t width;
    int32_t height;
};

struct FakeNamed {
    char* name;
};

struct Corner {
    float x, y, z;
    uint32_t color;
    float u, v;
};

struct DrawnBitmap {
    std::string call;
    std::string name;  // "<null>" for the default bitmap
    std::vector<float> values;
    std::vector<Corner> corners;
};

struct AudioCall {
    std::string call;
    std::string name;
    std::vector<float> values;
};

std::map<std::string, std::unique_ptr<FakeBitmap>> fake_bitmaps;
std::map<std::string, std::unique_ptr<FakeNamed>> fake_fonts;
std::map<std::string, std::unique_ptr<FakeNamed>> fake_sounds;
std::vector<DrawnBitmap> drawn_bitmaps;
std::vector<AudioCall> audio_calls;
std::vector<std::string> calls_reached;  // "command|parameter" of string commands that got through
std::vector<std::string> features;
std::vector<int> keys_asked;
std::vector<dr_parameters_t> reinit_requests;
int shutdown_signals = 0;

char* CopyName(const char* name) { return strdup(name); }

FakeBitmap* BitmapNamed(const char* name) {
    std::unique_ptr<FakeBitmap>& bitmap = fake_bitmaps[name];
    if (!bitmap) {
        bitmap.reset(new FakeBitmap{});
        bitmap->name = CopyName(name);
        bitmap->width = 64;
        bitmap->height = 32;
    }
    return bitmap.get();
}

FakeNamed* Named(std::map<std::string, std::unique_ptr<FakeNamed>>& table, const char* name) {
    std::unique_ptr<FakeNamed>& record = table[name];
    if (!record) record.reset(new FakeNamed{CopyName(name)});
    return record.get();
}

void FreeFakes() {
    for (auto& entry : fake_bitmaps) free(entry.second->name);
    for (auto& entry : fake_fonts) free(entry.second->name);
    for (auto& entry : fake_sounds) free(entry.second->name);
    fake_bitmaps.clear();
    fake_fonts.clear();
    fake_sounds.clear();
}

std::string NameOf(const void* record) {
    return record ? *static_cast<const char* const*>(record) : "<null>";
}

// --- Graphics fakes: bitmaps and fonts by name, bitmap drawing recorded ---

dr_bitmap_t* FakeGetBitmap(const char* name) { return reinterpret_cast<dr_bitmap_t*>(BitmapNamed(name)); }
dr_bitmap_t* FakeLoadBitmap(const char* name, int) { return FakeGetBitmap(name); }
void FakeBitmapReferences(dr_bitmap_t*, const int*) {}
void FakeReleaseBitmap(dr_bitmap_t*) {}
dr_font_t* FakeGetFont(const char* name) { return reinterpret_cast<dr_font_t*>(Named(fake_fonts, name)); }
void FakeReleaseFont(dr_font_t*) {}

void FakeDrawBitmap(dr_bitmap_t* bitmap, const float* x, const float* y) {
    drawn_bitmaps.push_back({"DrawBitmap", NameOf(bitmap), {*x, *y}, {}});
}

void FakeDrawBitmapRS(dr_bitmap_t* bitmap, const float* x, const float* y, const float* angle, const float* scale) {
    drawn_bitmaps.push_back({"DrawBitmapRS", NameOf(bitmap), {*x, *y, *angle, *scale}, {}});
}

void FakeDrawBitmapQuad(dr_bitmap_t* bitmap, const dr_batch_vertex_t* quad) {
    const Corner* corners = reinterpret_cast<const Corner*>(quad);
    drawn_bitmaps.push_back({"DrawBitmapQuad", NameOf(bitmap), {}, {corners, corners + 4}});
}

// --- Audio fakes ---

dr_sound_t* FakeLoadSound(const char* name) { return reinterpret_cast<dr_sound_t*>(Named(fake_sounds, name)); }
void FakeSoundReferences(dr_sound_t*, const int*) {}
void FakeReleaseSound(dr_sound_t*) {}

uint64_t FakePlaySound(dr_sound_t* sound, float volume, float pan, float frequency) {
    audio_calls.push_back({"PlaySound", NameOf(sound), {volume, pan, frequency}});
    return 7;
}

// The track the fake music calls leave playing.
dr_sound_t* playing_music = nullptr;

void FakePlayMusic(dr_sound_t* sound, float volume, float fade_in) {
    audio_calls.push_back({"PlayMusic", NameOf(sound), {volume, fade_in}});
    playing_music = sound;
}

void FakeStopMusic(float fade_out) {
    audio_calls.push_back({"StopMusic", "", {fade_out}});
    playing_music = nullptr;
}

dr_sound_t* FakeGetPlayingMusic() { return playing_music; }

void FakeSlideMusicVolume(float volume, float seconds) {
    audio_calls.push_back({"SlideMusicVolume", "", {volume, seconds}});
}

void FakeStopChannelWithFade(uint64_t channel, float seconds) {
    audio_calls.push_back({"StopChannelWithFade", "", {static_cast<float>(channel), seconds}});
}

// --- Root fakes ---

// Answers like the engine without running anything that reaches outside the process.
const char* FakeCall(const char* command, const char* parameter) {
    calls_reached.push_back(std::string(command ? command : "<null>") + "|" + (parameter ? parameter : "<null>"));
    if (command && strcmp(command, "RequestRateApp") == 0) return nullptr;
    return "REPLY";
}

bool Contains(const std::vector<std::string>& list, const char* text) {
    for (const std::string& entry : list) {
        if (entry == text) return true;
    }
    return false;
}

bool FakeFeatureExists(const char* token) { return Contains(features, token); }
int FakeGetKeyStatei(int key) {
    keys_asked.push_back(key);
    return key * 2;
}
float FakeGetKeyStatef(int key) {
    keys_asked.push_back(key);
    return static_cast<float>(key) * 0.5f;
}
bool FakeReinitialize(const dr_parameters_t* parameters) {
    reinit_requests.push_back(*parameters);
    return true;
}
void FakeSignalShutdown() { shutdown_signals++; }

class ScriptApiCoreTest : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.emplace();
        engine_->Fill(DRI_FillServicesTable)
            .Set(&dr_api_t::DR_Popup, test_support::RecordPopup)
            .Set(&dr_api_t::DR_Call, FakeCall)
            .Set(&dr_api_t::DR_ProductFeatureExists, FakeFeatureExists)
            .Set(&dr_api_t::DR_GetKeyStatei, FakeGetKeyStatei)
            .Set(&dr_api_t::DR_GetKeyStatef, FakeGetKeyStatef)
            .Set(&dr_api_t::DR_ReinitializeWithParameters, FakeReinitialize)
            .Set(&dr_api_t::DR_SignalShutdown, FakeSignalShutdown);
        dr_graphics_api_t* graphics = engine_->Patch(&dr_api_t::graphics);
        DRI_FillRecordingGraphicsTable(graphics);
        DRI_FillRecordingShapeAndTextSlots(graphics);
        DRI_ResetRecordingGraphics();
        graphics->DR_Graphics_GetBitmap = FakeGetBitmap;
        graphics->DR_Graphics_LoadBitmap = FakeLoadBitmap;
        graphics->DR_Graphics_IncreaseBitmapReferenceCount = FakeBitmapReferences;
        graphics->DR_Graphics_ReleaseBitmap = FakeReleaseBitmap;
        graphics->DR_Graphics_GetFont = FakeGetFont;
        graphics->DR_Graphics_LoadFont = FakeGetFont;
        graphics->DR_Graphics_ReleaseFont = FakeReleaseFont;
        graphics->DR_Graphics_DrawBitmap = FakeDrawBitmap;
        graphics->DR_Graphics_DrawBitmapRS = FakeDrawBitmapRS;
        graphics->DR_Graphics_DrawBitmapQuad = FakeDrawBitmapQuad;
        dr_audio_api_t* audio = engine_->Patch(&dr_api_t::audio);
        audio->DR_Audio_LoadSound = FakeLoadSound;
        audio->DR_Audio_AddSoundReferences = FakeSoundReferences;
        audio->DR_Audio_ReleaseSound = FakeReleaseSound;
        audio->DR_Audio_PlaySound = FakePlaySound;
        audio->DR_Audio_PlayMusic = FakePlayMusic;
        audio->DR_Audio_StopMusic = FakeStopMusic;
        audio->DR_Audio_SlideMusicVolume = FakeSlideMusicVolume;
        audio->DR_Audio_GetPlayingMusic = FakeGetPlayingMusic;
        playing_music = nullptr;
        audio->DR_Audio_StopChannelWithFade = FakeStopChannelWithFade;
        engine_->Patch(&dr_api_t::fs)->DR_FileSystem_FileExists = test_support::MemoryFileExists;

        script_test::Reset();
        drawn_bitmaps.clear();
        audio_calls.clear();
        calls_reached.clear();
        features.clear();
        keys_asked.clear();
        reinit_requests.clear();
        shutdown_signals = 0;
        AudioManager::Get() = AudioManager();

        DRI_Engine.developer_mode = false;
        DRI_Engine.console = true;
        DRI_Engine.logging = false;
        DRI_Engine.logging_verbose_level = 0;
        DRI_PlatformSetNoPopups(true);
        testing::internal::CaptureStderr();
        DRI_StartLogging(&DRI_LogState);
        testing::internal::GetCapturedStderr();

        program_ = dr_program_t{};
        snprintf(program_.version, sizeof(program_.version), "%s", "1.2.3");
        program_.parameters.width = 1024;
        program_.parameters.height = 768;
        DRI_Program = &program_;

        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
        vm_ = SquirrelManager::Instance().CreateVM("core_test");
        ASSERT_NE(vm_, nullptr);
    }

    void TearDown() override {
        SquirrelManager::Instance().DestroyVM(vm_);
        testing::internal::CaptureStderr();
        SquirrelManager::Instance().Shutdown();
        DRI_StopLogging(&DRI_LogState);
        testing::internal::GetCapturedStderr();
        DRI_Program = nullptr;
        DRI_Engine.developer_mode = false;
        DRI_Engine.console = false;
        DRI_PlatformSetNoPopups(false);
        engine_.reset();
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
        DRI_LogState.mutex = nullptr;
        FreeFakes();
    }

    // Runs the statement "result <- <expression>" and describes the result.
    std::string Eval(const std::string& expression) { return Run("result <- " + expression + ";"); }

    // Runs a script that sets the global result and describes it.
    std::string Run(const std::string& script) {
        const std::string text = "result <- \"<unset>\";\n" + script;
        testing::internal::CaptureStderr();
        SquirrelManager::Instance().ExecString(vm_, text.c_str());
        testing::internal::GetCapturedStderr();
        return script_test::DescribeGlobal(vm_, "result");
    }

    // Popups raised through the services table and through the engine's own popup function.
    static std::vector<std::string> Popups() {
        std::vector<std::string> all;
        for (const script_test::Message& popup : script_test::Popups()) all.push_back(popup.text);
        for (const std::string& popup : script_test::LoggedPopups()) all.push_back(popup);
        return all;
    }

    static bool PopupContains(const std::string& part) {
        for (const std::string& popup : Popups()) {
            if (popup.find(part) != std::string::npos) return true;
        }
        return false;
    }

    static std::vector<const dr_recorded_graphics_call_t*> Recorded(const char* name) {
        std::vector<const dr_recorded_graphics_call_t*> found;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (strcmp(call->name, name) == 0) found.push_back(call);
        }
        return found;
    }

    static std::vector<float> Values(const dr_recorded_graphics_call_t* call) {
        return std::vector<float>(call->values, call->values + call->value_count);
    }

    std::optional<test_support::TestEngine> engine_;
    dr_program_t program_;
    HSQUIRRELVM vm_ = nullptr;
};

struct EvalCase {
    const char* expression;
    const char* expected;
};

void ExpectAll(ScriptApiCoreTest* test, std::string (ScriptApiCoreTest::*eval)(const std::string&),
               const std::vector<EvalCase>& cases) {
    for (const EvalCase& c : cases) EXPECT_EQ((test->*eval)(c.expression), c.expected) << c.expression;
}

// --- Registration ---

TEST_F(ScriptApiCoreTest, ConstantsAreRegisteredWithTheirValuesAndHelp) {
    struct Case {
        const char* name;
        int64_t value;
        const char* help;
    };
    const Case cases[] = {
        {"DR_BLEND_NORMAL", 1, "Normal blend mode."},
        {"DR_BLEND_ADDITIVE", 2, "Additive blend mode."},
        {"DR_BLEND_SUBTRACTIVE", 4, "Subtractive blend mode. Source color is removed from destination color."},
        {"DR_BLEND_MULTIPLY", 5, nullptr},
        {"DR_BLEND_MULTIPLY_2X", 6, nullptr},
        {"DR_BLEND_MULTIPLY_ADD", 7, nullptr},
        {"DR_BLEND_REPLACE", 3, nullptr},
        {"DR_ALIGN_LEFT", 0, "Align left."},
        {"DR_ALIGN_TOP", 0, "Align top."},
        {"DR_ALIGN_RIGHT", 1, "Align right."},
        {"DR_ALIGN_BOTTOM", 2, "Align bottom"},
        {"DR_ALIGN_VCENTER", 4, "Align vertical center"},
        {"DR_ALIGN_HCENTER", 8, "Align horizontal center."},
        {"DR_ALIGN_CENTER", 12, "Align center vertically and horizontally."},
        {"K_MOUSE_BUTTON_LEFT", 510, "Key code for the left mouse button."},
        {"K_MOUSE_BUTTON_RIGHT", 511, "Key code for the right mouse button."},
    };
    SquirrelManager& manager = SquirrelManager::Instance();
    int previous = -1;
    for (const Case& c : cases) {
        const ScriptConstantRecord* record = manager.FindConstant(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->value, c.value) << c.name;
        if (c.help) {
            EXPECT_STREQ(record->help, c.help) << c.name;
        }
        EXPECT_EQ(Eval(c.name), "integer " + std::to_string(static_cast<long long>(c.value))) << c.name;
        int index = -1;
        for (int i = 0; i < manager.GetConstantCount(); i++) {
            if (manager.GetConstant(i) == record) index = i;
        }
        EXPECT_GT(index, previous) << c.name << " is registered in order";
        previous = index;
    }
}

TEST_F(ScriptApiCoreTest, FunctionsAreRegisteredInOrderWithTheirTexts) {
    const char* const order[] = {
        "string_replace", "string_contains_string", "string_starts_with", "string_ends_with", "string_tokenize",
        "string_contains_token", "round", "DR_IsDeveloperModeEnabled", "DR_Print", "DR_Popup", "DR_FileExists",
        "DR_CallExtension", "DR_ProductFeatureExists", "DR_GetTime", "DR_GetTimeSecondsElapsedSinceEpoch",
        "DR_GetKeyStatef", "DR_GetKeyStatei", "DR_GetBitmap", "DR_LoadBitmap", "DR_ReleaseBitmap",
        "DR_GetBitmapName", "DR_GetBitmapWidth", "DR_GetBitmapHeight", "DR_DrawBitmap", "DR_DrawBitmapRS",
        "DR_DrawBitmapStretched", "DR_DrawRect", "DR_SetBlend", "DR_SetColor", "DR_SetAlpha", "DR_SetDepthDefault",
        "DR_LoadFont", "DR_ReleaseFont", "DR_SetTextTransform", "DR_SetTextAlign", "DR_GetTextWidth",
        "DR_GetTextHeight", "DR_GetTextWidthAndHeight", "DR_DrawText", "DR_DrawLine", "DR_LoadSound",
        "DR_ReleaseSound", "DR_PlaySound", "DR_SwitchMusic", "DR_StopMusic", "DR_StopChannelWithFade",
        "DR_SetMusicVolume", "DR_GetMusicVolume", "DR_SetSoundEffectVolume", "DR_GetSoundEffectVolume",
        "DR_IsWindowed", "DR_GetProgramVersionString", "DR_ReinitializeWithParameters", "DR_SignalShutdown",
    };
    SquirrelManager& manager = SquirrelManager::Instance();
    int previous = -1;
    for (const char* name : order) {
        const ScriptFunctionRecord* record = manager.FindFunction(name);
        ASSERT_NE(record, nullptr) << name;
        int index = -1;
        for (int i = 0; i < manager.GetFunctionCount(); i++) {
            if (manager.GetFunction(i) == record) index = i;
        }
        if (previous >= 0) {
            EXPECT_EQ(index, previous + 1) << name << " follows the one before it";
        }
        previous = index;
    }

    struct Texts {
        const char* name;
        const char* returnType;
        const char* parameters;
    };
    const Texts texts[] = {
        {"string_tokenize", "array[string,...]", "string text_to_tokenize,(string delimiter=',')"},
        {"string_contains_token", "boolean", "string text,string token,(string delimiter=',')"},
        {"DR_FileExists", "void", "string file_path"},
        {"DR_GetKeyStatei", "integer", "string/integer key"},
        {"DR_DrawBitmapStretched", "void", "integer bitmap_handle,float x,float y,float w,float h,float a"},
        {"DR_GetTextWidthAndHeight", "float", "integer font_handle,string text"},
        {"DR_SwitchMusic", "void", "string name,float fade_new_in_duration,float fade_old_out_duration"},
        {"DR_ReinitializeWithParameters", "void", "integer width,integer height,boolean windowed"},
    };
    for (const Texts& t : texts) {
        const ScriptFunctionRecord* record = manager.FindFunction(t.name);
        ASSERT_NE(record, nullptr) << t.name;
        EXPECT_STREQ(record->returnType, t.returnType) << t.name;
        EXPECT_STREQ(record->parameters, t.parameters) << t.name;
    }
    EXPECT_STREQ(manager.FindFunction("DR_CallExtension")->help,
                 "Calls ORMEL basic extension interface. Returns string value or null pointer depending on the "
                 "extension.");
    EXPECT_STREQ(manager.FindFunction("DR_SignalShutdown")->help,
                 "Signals shutdown. The application starts closing its systems. NOTE: app cannot be quit on all "
                 "platforms, so make sure you use this only on certain platforms such as Windows and macOS.");
}

// --- Text and numbers ---

TEST_F(ScriptApiCoreTest, TextFunctions) {
    ExpectAll(this, &ScriptApiCoreTest::Eval,
              {
                  {"string_replace(\"a1b1\", 1, \"x\")", "string axbx"},
                  {"string_replace(\"a.b\", \".\", 2)", "string a2b"},
                  {"string_replace(\"aaa\", \"\", \"x\")", "string aaa"},
                  {"string_replace(\"abc\", \"d\", \"x\")", "string abc"},
                  {"string_replace(\"aaaa\", \"aa\", \"b\")", "string bb"},
                  {"string_replace(5, \"5\", \"x\")", "null"},
                  {"string_replace(\"abc\", \"b\")", "null"},
                  {"string_contains_string(\"hello\", \"ll\")", "bool true"},
                  {"string_contains_string(\"hello\", \"\")", "bool true"},
                  {"string_contains_string(\"hello\", \"lo!\")", "bool false"},
                  {"string_starts_with(\"hello\", \"he\")", "bool true"},
                  {"string_starts_with(\"hello\", \"\")", "bool true"},
                  {"string_starts_with(\"he\", \"hello\")", "bool false"},
                  {"string_ends_with(\"hello\", \"llo\")", "bool true"},
                  {"string_ends_with(\"hello\", \"\")", "bool true"},
                  {"string_ends_with(\"lo\", \"hello\")", "bool false"},
                  {"string_ends_with(\"hello\", \"hel\")", "bool false"},
              });
}

TEST_F(ScriptApiCoreTest, TokenizeSplitsAtCharactersAndTexts) {
    const std::string longToken(600, 'x');
    ExpectAll(this, &ScriptApiCoreTest::Eval,
              {
                  {"string_tokenize(\"a,,b\")", "array [string a,string ,string b]"},
                  {"string_tokenize(\"a,\")", "array [string a]"},
                  {"string_tokenize(\"\")", "array []"},
                  {"string_tokenize(\"abc\")", "array [string abc]"},
                  {"string_tokenize(\"x y\", \" \")", "array [string x,string y]"},
                  {"string_tokenize(\"a--b-c--\", \"--\")", "array [string a,string b-c]"},
                  {"string_tokenize(\"a,b\", 5)", "array [string a,string b]"},
              });
    EXPECT_EQ(Eval("string_tokenize(\"ab," + longToken + ",c\")"), "array [string ab]");
    // An empty delimiter never advances; the call still ends and gives an array.
    EXPECT_EQ(Eval("typeof string_tokenize(\"a,b\", \"\")"), "string array");
}

TEST_F(ScriptApiCoreTest, ContainsTokenNeedsBoundariesOnBothSides) {
    ExpectAll(this, &ScriptApiCoreTest::Eval,
              {
                  {"string_contains_token(\"one;two three\", \"two\")", "bool true"},
                  {"string_contains_token(\"twofold,x\", \"two\")", "bool false"},
                  {"string_contains_token(\"xtwo two\", \"two\")", "bool true"},
                  {"string_contains_token(\"two\", \"two\")", "bool true"},
                  {"string_contains_token(\"a,two\", \"two\")", "bool true"},
                  {"string_contains_token(\"a-two\", \"two\")", "bool false"},
                  {"string_contains_token(\"a,b\", \"\")", "bool false"},
                  {"string_contains_token(\"a|b\", \"b\", \"|\")", "bool false"},
                  {"string_contains_token(\"a b\", \"b\", 12)", "bool true"},
              });
}

TEST_F(ScriptApiCoreTest, RoundTakesHalvesAwayFromZero) {
    ExpectAll(this, &ScriptApiCoreTest::Eval,
              {
                  {"round(2.5)", "integer 3"},
                  {"round(-2.5)", "integer -3"},
                  {"round(-0.4)", "integer 0"},
                  {"round(2.49)", "integer 2"},
                  {"round(7)", "integer 7"},
                  {"round(1e30)", "integer 9223372036854775807"},
                  {"round(-1e30)", "integer -9223372036854775808"},
                  {"round(\"x\")", "null"},
                  {"round()", "null"},
              });
}

TEST_F(ScriptApiCoreTest, StrictTextFunctionsReportTheBadArgument) {
    struct Case {
        const char* expression;
        const char* popup;
    };
    const Case cases[] = {
        {"string_contains_string(1, \"a\")", "Error reading parameter #1 for Squirrel function 'string_contains_string'"},
        {"string_starts_with(\"a\")", "Error reading parameter #2 for Squirrel function 'string_starts_with'"},
        {"string_tokenize(null)", "Error reading parameter #1 for Squirrel function 'string_tokenize'"},
        {"string_contains_token(\"a\", 3)", "Error reading parameter #2 for Squirrel function 'string_contains_token'"},
    };
    for (const Case& c : cases) {
        script_test::ClearPopups();
        EXPECT_EQ(Eval(c.expression), "null") << c.expression;
        EXPECT_TRUE(PopupContains(c.popup)) << c.expression;
    }
}

// --- Keys ---

TEST_F(ScriptApiCoreTest, KeyStatesTakeACodeOrANameFromTheLastArgument) {
    struct Case {
        const char* expression;
        const char* result;
        int key;  // -1: the engine is not asked
    };
    const Case cases[] = {
        {"DR_GetKeyStatei(\"A\")", "integer 130", 65},
        {"DR_GetKeyStatei(\"NOPE\")", "integer 0", 0},
        {"DR_GetKeyStatei(65)", "integer 130", 65},
        {"DR_GetKeyStatei(65.9)", "integer 130", 65},
        {"DR_GetKeyStatei(true)", "integer 2", 1},
        {"DR_GetKeyStatei(1, \"B\")", "integer 132", 66},
        {"DR_GetKeyStatei(\"B\", 3)", "integer 6", 3},
        {"DR_GetKeyStatei([1])", "null", -1},
        {"DR_GetKeyStatei()", "null", -1},
        {"DR_GetKeyStatef(\"MOUSE_X\")", "float 252", 504},
        {"DR_GetKeyStatef(K_MOUSE_BUTTON_RIGHT)", "float 255.5", 511},
    };
    for (const Case& c : cases) {
        keys_asked.clear();
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
        if (c.key < 0) {
            EXPECT_TRUE(keys_asked.empty()) << c.expression;
        } else {
            EXPECT_EQ(keys_asked, std::vector<int>{c.key}) << c.expression;
        }
    }
}

// --- Engine services ---

TEST_F(ScriptApiCoreTest, EngineQueriesForwardToTheServices) {
    script_test::Current().files = {{"res://data/a.xml", ""}, {"scripts/b.nut", ""}};
    features = {"SHOW_FPS"};
    ExpectAll(this, &ScriptApiCoreTest::Eval,
              {
                  {"DR_FileExists(\"res://data/a.xml\")", "bool true"},
                  {"DR_FileExists(\"scripts/b.nut\")", "bool true"},
                  {"DR_FileExists(\"scripts/c.nut\")", "bool false"},
                  {"DR_FileExists(1, \"scripts/b.nut\")", "bool true"},
                  {"DR_FileExists(3)", "null"},
                  {"DR_ProductFeatureExists(\"SHOW_FPS\")", "bool true"},
                  {"DR_ProductFeatureExists(\"NO_POPUPS\")", "bool false"},
                  {"DR_IsDeveloperModeEnabled()", "bool false"},
                  {"typeof DR_GetTime()", "string integer"},
                  {"DR_GetTimeSecondsElapsedSinceEpoch() > 1600000000", "bool true"},
              });
    DRI_Engine.developer_mode = true;
    EXPECT_EQ(Eval("DR_IsDeveloperModeEnabled()"), "bool true");
}

TEST_F(ScriptApiCoreTest, FilePathsOutsideTheResourcesAreRefused) {
    script_test::Current().files = {{"/etc/passwd", ""}, {"user://save.xml", ""}, {"../secret.txt", ""}};
    const char* const refused[] = {"/etc/passwd", "user://save.xml", "../secret.txt", ""};
    for (const char* path : refused) {
        script_test::ClearPopups();
        EXPECT_EQ(Eval(std::string("DR_FileExists(\"") + path + "\")"), "null") << path;
        EXPECT_TRUE(PopupContains(std::string("Script path '") + path + "' refused in DR_FileExists")) << path;
    }
}

TEST_F(ScriptApiCoreTest, PopupShowsTheTextAsItIs) {
    Run("DR_Popup(\"100% done %s %d\");");
    EXPECT_TRUE(Contains(Popups(), "100% done %s %d"));
    Run("DR_Popup(\"first\", \"last one\");");
    EXPECT_TRUE(Contains(Popups(), "last one"));
    EXPECT_FALSE(Contains(Popups(), "first"));
}

// --- String commands ---

TEST(ScriptCommandAllowListTest, OnlyListedCommandsAndParametersPass) {
    struct Case {
        const char* command;
        const char* parameter;
        bool allowed;
    };
    const Case cases[] = {
        {"GetLanguage", nullptr, true},
        {"GetDate", "", true},
        {"GetTimeStamp", "", true},
        {"PlatformInfo", "PlatformId", true},
        {"PlatformInfo", "DesktopWidth", true},
        {"PlatformInfo", "UniqueId", false},
        {"PlatformInfo", nullptr, false},
        {"ProgramInfo", "Features", true},
        {"ProgramInfo", "Something", false},
        {"OpenURL", "https://example.com/news?id=3", true},
        {"OpenURL", "http://example.com", true},
        {"OpenURL", "http://", false},
        {"OpenURL", "file:///etc/passwd", false},
        {"OpenURL", "mailto:a@b.c", false},
        {"OpenURL", "https://a b", false},
        {"OpenURL", "https://a\nb", false},
        {"OpenURL", nullptr, false},
        {"ShowPopup", "OK,Hello", true},
        {"RequestRateApp", nullptr, true},
        {"Hacks", "AllowAllResolutions", false},
        {"SetOverlayZoom", "2", false},
        {"Cache", "ReloadResources", false},
        {"Clipboard_GetText", nullptr, false},
        {"Clipboard_SetText", "x", false},
        {"ComposeMail", "a@b.c", false},
        {"Console_AddCommand", "x", false},
        {"GameCustomDialogSend", "a;b;c;d", false},
        {"getdate", "", false},
        {"GetDate ", "", false},
        {"", "", false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsScriptCommandAllowed(c.command, c.parameter), c.allowed)
            << (c.command ? c.command : "null") << " " << (c.parameter ? c.parameter : "null");
    }
}

TEST_F(ScriptApiCoreTest, CallExtensionSendsOnlyAllowedCommands) {
    struct Case {
        const char* expression;
        const char* result;
        const char* reached;  // the command that got to the engine, or null
        const char* popup;    // part of the popup, or null
    };
    const Case cases[] = {
        {"DR_CallExtension(\"GetDate\", \"\")", "string REPLY", "GetDate|", nullptr},
        {"DR_CallExtension(\"PlatformInfo\", \"OS\")", "string REPLY", "PlatformInfo|OS", nullptr},
        {"DR_CallExtension(\"RequestRateApp\", \"\")", "null", "RequestRateApp|", nullptr},
        {"DR_CallExtension(\"PlatformInfo\", \"UniqueId\")", "null", nullptr,
         "String command 'PlatformInfo' with parameter 'UniqueId' refused in DR_CallExtension"},
        {"DR_CallExtension(\"Hacks\", \"AllowAllResolutions\")", "null", nullptr,
         "String command 'Hacks' with parameter 'AllowAllResolutions' refused in DR_CallExtension"},
        {"DR_CallExtension(\"OpenURL\", \"file:///etc/passwd\")", "null", nullptr, "String command 'OpenURL'"},
        {"DR_CallExtension(\"GetDate\")", "null", nullptr,
         "Error reading parameter #2 for Squirrel function 'DR_CallExtension'"},
        {"DR_CallExtension(\"GetDate\", null)", "null", nullptr,
         "Error reading parameter #2 for Squirrel function 'DR_CallExtension'"},
    };
    for (const Case& c : cases) {
        calls_reached.clear();
        script_test::ClearPopups();
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
        if (c.reached) {
            EXPECT_EQ(calls_reached, std::vector<std::string>{c.reached}) << c.expression;
        } else {
            EXPECT_TRUE(calls_reached.empty()) << c.expression;
        }
        if (c.popup) {
            EXPECT_TRUE(PopupContains(c.popup)) << c.expression;
        } else {
            EXPECT_TRUE(script_test::Popups().empty()) << c.expression;
        }
    }
}

// --- Program ---

TEST_F(ScriptApiCoreTest, ProgramFacts) {
    EXPECT_EQ(Eval("DR_IsWindowed()"), "bool false");
    EXPECT_EQ(Eval("DR_GetProgramVersionString()"), "string 1.2.3");
    program_.parameters.windowed = 1;
    memcpy(program_.version, "1234567890.2.345", sizeof(program_.version));  // fills the field
    EXPECT_EQ(Eval("DR_IsWindowed()"), "bool true");
    EXPECT_EQ(Eval("DR_GetProgramVersionString()"), "string 1234567890.2.345");
    DRI_Program = nullptr;
    EXPECT_EQ(Eval("DR_IsWindowed()"), "bool false");
    EXPECT_EQ(Eval("DR_GetProgramVersionString()"), "null");
}

TEST_F(ScriptApiCoreTest, ReinitializeReplacesOnlyPositiveSizes) {
    DRI_Engine.developer_mode = true;
    struct Case {
        const char* script;
        int width;
        int height;
        int windowed;
    };
    const Case cases[] = {
        {"DR_ReinitializeWithParameters(0, 600, true);", 1024, 600, 1},
        {"DR_ReinitializeWithParameters(800, -1, false);", 800, 768, 0},
        {"DR_ReinitializeWithParameters(640, 480, 1);", 640, 480, 1},
    };
    for (const Case& c : cases) {
        reinit_requests.clear();
        Run(c.script);
        ASSERT_EQ(reinit_requests.size(), 1u) << c.script;
        EXPECT_EQ(reinit_requests[0].width, c.width) << c.script;
        EXPECT_EQ(reinit_requests[0].height, c.height) << c.script;
        EXPECT_EQ(reinit_requests[0].windowed, c.windowed) << c.script;
    }
    reinit_requests.clear();
    Run("DR_ReinitializeWithParameters(640, 480);");
    Run("DR_ReinitializeWithParameters(\"640\", 480, true);");
    EXPECT_TRUE(reinit_requests.empty());
}

TEST_F(ScriptApiCoreTest, QuittingAndScreenChangesNeedDeveloperModeOrAMenuScript) {
    int owner = 0;
    struct Case {
        bool developer;
        bool owned;
        bool allowed;
    };
    const Case cases[] = {
        {false, false, false},
        {true, false, true},
        {false, true, true},
        {true, true, true},
    };
    for (const Case& c : cases) {
        DRI_Engine.developer_mode = c.developer;
        SquirrelManager::Instance().SetVMOwner(vm_, c.owned ? &owner : nullptr);
        shutdown_signals = 0;
        reinit_requests.clear();
        script_test::ClearPopups();
        Run("DR_SignalShutdown(); DR_ReinitializeWithParameters(800, 600, true);");
        EXPECT_EQ(shutdown_signals, c.allowed ? 1 : 0) << c.developer << c.owned;
        EXPECT_EQ(reinit_requests.size(), c.allowed ? 1u : 0u) << c.developer << c.owned;
        EXPECT_EQ(PopupContains("Script function 'DR_SignalShutdown' refused"), !c.allowed);
        EXPECT_EQ(PopupContains("Script function 'DR_ReinitializeWithParameters' refused"), !c.allowed);
    }
    SquirrelManager::Instance().SetVMOwner(vm_, nullptr);
}

TEST_F(ScriptApiCoreTest, PlatformServiceCommandsNeedDeveloperModeOrAMenuScript) {
    int owner = 0;
    struct Case {
        bool developer;
        bool owned;
        bool allowed;
    };
    const Case cases[] = {
        {false, false, false},
        {true, false, true},
        {false, true, true},
    };
    for (const Case& c : cases) {
        DRI_Engine.developer_mode = c.developer;
        SquirrelManager::Instance().SetVMOwner(vm_, c.owned ? &owner : nullptr);
        calls_reached.clear();
        script_test::ClearPopups();
        Run("DR_CallExtension(\"GameCenter\", \"UnlockAchievement,first\");"
            "DR_CallExtension(\"SetLocalNotification\", \"a;b;c;5\");");
        EXPECT_EQ(calls_reached.size(), c.allowed ? 2u : 0u) << c.developer << c.owned;
        EXPECT_EQ(PopupContains("String command 'GameCenter' refused in DR_CallExtension"), !c.allowed);
        EXPECT_EQ(PopupContains("String command 'SetLocalNotification' refused in DR_CallExtension"), !c.allowed);
    }
    SquirrelManager::Instance().SetVMOwner(vm_, nullptr);
}

// --- Drawing ---

TEST_F(ScriptApiCoreTest, DrawingStateAndShapesForwardToTheRenderer) {
    struct Case {
        const char* script;
        const char* call;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"DR_SetColor(0.5, 0.25, 1);", "SetColor", {0.5f, 0.25f, 1.0f}},
        {"DR_SetAlpha(0.5);", "SetAlpha", {0.5f}},
        {"DR_SetBlend(DR_BLEND_ADDITIVE);", "SetBlend", {2.0f}},
        {"DR_SetDepthDefault(0.25);", "SetDepthDefault", {0.25f}},
        {"DR_DrawRect(1, 2, 3.5, 4);", "DrawRect", {1.0f, 2.0f, 3.5f, 4.0f}},
        {"DR_DrawLine(1, 2, 3, 4);", "DrawLine", {1.0f, 2.0f, 3.0f, 4.0f}},
        {"DR_SetTextAlign(DR_ALIGN_CENTER);", "SetTextAlign", {12.0f}},
        {"DR_SetTextTransform(2, 3, 0.5);", "SetTextTransform", {2.0f, 3.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        DRI_ResetRecordingGraphics();
        Run(c.script);
        const auto recorded = Recorded(c.call);
        ASSERT_EQ(recorded.size(), 1u) << c.script;
        EXPECT_EQ(Values(recorded[0]), c.values) << c.script;
    }
    DRI_ResetRecordingGraphics();
    Run("DR_DrawRect(1, 2, \"x\", 4); DR_SetColor(1, 1); DR_DrawLine(); DR_SetBlend(\"2\");");
    EXPECT_EQ(DRI_GetRecordedGraphicsCallCount(), 0);
}

TEST_F(ScriptApiCoreTest, BitmapsByHandleAndByName) {
    EXPECT_EQ(Run("local h = DR_GetBitmap(\"gfx/a.png\"); result = [DR_GetBitmapName(h), DR_GetBitmapWidth(h), "
                  "DR_GetBitmapHeight(h)];"),
              "array [string gfx/a.png,integer 64,integer 32]");
    EXPECT_EQ(Eval("DR_GetBitmapName(0)"), "string !NONE");
    EXPECT_EQ(Eval("DR_GetBitmap(\"gfx/a.png\") == DR_GetBitmap(\"gfx/a.png\")"), "bool true");
    EXPECT_EQ(Eval("DR_LoadBitmap(\"gfx/b.png\") == DR_LoadBitmap(\"gfx/b.png\")"), "bool true");

    script_test::ClearPopups();
    EXPECT_EQ(Eval("DR_GetBitmapName(999)"), "null");
    EXPECT_TRUE(PopupContains("SquirrelManager::GetLoadedBitmapByIndex index 999 out of bounds."));
    EXPECT_EQ(Eval("DR_GetBitmapWidth(-1)"), "null");
    EXPECT_EQ(Eval("DR_GetBitmap(\"/abs/a.png\")"), "null");
    EXPECT_TRUE(PopupContains("Script path '/abs/a.png' refused in DR_GetBitmap"));

    drawn_bitmaps.clear();
    Run("local h = DR_LoadBitmap(\"gfx/c.png\");"
        "DR_DrawBitmap(h, 5, 6);"
        "DR_DrawBitmap(\"gfx/d.png\", 7, 8);"
        "DR_DrawBitmap(99, h, 1, 2);"
        "DR_DrawBitmapRS(h, 1, 2, 0.5, 3);"
        "DR_DrawBitmap(999, 1, 2);"
        "DR_DrawBitmap(h, 1);"
        "DR_DrawBitmap(\"../x.png\", 1, 2);");
    ASSERT_EQ(drawn_bitmaps.size(), 4u);
    EXPECT_EQ(drawn_bitmaps[0].name, "gfx/c.png");
    EXPECT_EQ(drawn_bitmaps[0].values, (std::vector<float>{5.0f, 6.0f}));
    EXPECT_EQ(drawn_bitmaps[1].name, "gfx/d.png");
    EXPECT_EQ(drawn_bitmaps[1].values, (std::vector<float>{7.0f, 8.0f}));
    EXPECT_EQ(drawn_bitmaps[2].name, "gfx/c.png");
    EXPECT_EQ(drawn_bitmaps[2].values, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(drawn_bitmaps[3].call, "DrawBitmapRS");
    EXPECT_EQ(drawn_bitmaps[3].values, (std::vector<float>{1.0f, 2.0f, 0.5f, 3.0f}));
}

TEST_F(ScriptApiCoreTest, StretchedBitmapIsOneQuadInTheCurrentColourWithTheGivenAlpha) {
    struct Case {
        const char* bitmap;
        float alpha;
        const char* drawnName;
        uint32_t alphaByte;
    };
    const Case cases[] = {
        {"h", 0.5f, "gfx/s.png", 0x7F},
        {"\"gfx/t.png\"", 1.0f, "gfx/t.png", 0xFF},
        {"999", 0.5f, "<null>", 0x7F},  // not found: the default bitmap
        {"h", 5.0f, "gfx/s.png", 0xFF},
        {"h", -1.0f, "gfx/s.png", 0x00},
    };
    for (const Case& c : cases) {
        drawn_bitmaps.clear();
        char script[512];
        snprintf(script, sizeof(script),
                 "local h = DR_LoadBitmap(\"gfx/s.png\"); DR_SetColor(0.5, 0.25, 1.0); DR_SetAlpha(0.2);"
                 "DR_SetDepthDefault(0.75); DR_DrawBitmapStretched(%s, 10, 20, 30, 40, %g);",
                 c.bitmap, static_cast<double>(c.alpha));
        Run(script);
        ASSERT_EQ(drawn_bitmaps.size(), 1u) << c.bitmap;
        const DrawnBitmap& drawn = drawn_bitmaps[0];
        EXPECT_EQ(drawn.name, c.drawnName) << c.bitmap;
        const uint32_t color = c.alphaByte << 24 | 0x7F3FFFu;
        const Corner expected[4] = {
            {10, 20, 0.75f, color, 0, 0},
            {40, 20, 0.75f, color, 1, 0},
            {10, 60, 0.75f, color, 0, 1},
            {40, 60, 0.75f, color, 1, 1},
        };
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(drawn.corners[i].x, expected[i].x) << c.bitmap << " corner " << i;
            EXPECT_EQ(drawn.corners[i].y, expected[i].y) << c.bitmap << " corner " << i;
            EXPECT_EQ(drawn.corners[i].z, expected[i].z) << c.bitmap << " corner " << i;
            EXPECT_EQ(drawn.corners[i].color, expected[i].color) << c.bitmap << " corner " << i;
            EXPECT_EQ(drawn.corners[i].u, expected[i].u) << c.bitmap << " corner " << i;
            EXPECT_EQ(drawn.corners[i].v, expected[i].v) << c.bitmap << " corner " << i;
        }
    }
    drawn_bitmaps.clear();
    Run("DR_DrawBitmapStretched(10, 20, 30, 40, 0.5);");
    EXPECT_TRUE(drawn_bitmaps.empty());
}

TEST_F(ScriptApiCoreTest, TextIsDrawnAndMeasuredAsPlainText) {
    DRI_ResetRecordingGraphics();
    Run("local f = DR_LoadFont(\"fonts/main.fnt\");"
        "DR_DrawText(f, 10, 20, \"100% %d %s\");"
        "DR_DrawText(\"fonts/other.fnt\", 1, 2, \"by name\");"
        "DR_DrawText(7, f, 3, 4, \"extra leading\");"
        "DR_DrawText(99, 1, 2, \"bad handle\");"
        "DR_DrawText(f, 1, 2, 3);");
    const auto texts = Recorded("DrawText");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_STREQ(texts[0]->text, "100% %d %s");
    EXPECT_EQ(Values(texts[0]), (std::vector<float>{10.0f, 20.0f}));
    EXPECT_STREQ(texts[1]->text, "by name");
    EXPECT_STREQ(texts[2]->text, "extra leading");
    EXPECT_EQ(Values(texts[2]), (std::vector<float>{3.0f, 4.0f}));
    EXPECT_TRUE(PopupContains("SquirrelManager::GetLoadedFontByIndex index 99 out of bounds."));

    ExpectAll(this, &ScriptApiCoreTest::Eval,
              {
                  {"DR_GetTextWidth(DR_LoadFont(\"fonts/main.fnt\"), \"abcd\")", "float 32"},
                  {"DR_GetTextHeight(DR_LoadFont(\"fonts/main.fnt\"), \"abcd\")", "float 16"},
                  {"DR_GetTextWidthAndHeight(\"fonts/main.fnt\", \"a%s\")", "array [float 24,float 16]"},
                  {"DR_GetTextWidth(\"fonts/main.fnt\", \"%d%%\")", "float 32"},
                  {"DR_GetTextWidth(\"/abs.fnt\", \"abcd\")", "float 0"},
                  {"DR_GetTextWidthAndHeight(99, \"abcd\")", "float 0"},
                  {"DR_GetTextWidth(\"fonts/main.fnt\")", "null"},
              });
    EXPECT_EQ(Eval("DR_LoadFont(\"fonts/main.fnt\") == DR_LoadFont(\"fonts/main.fnt\")"), "bool true");
}

// --- Sound and music ---

TEST_F(ScriptApiCoreTest, PlaySoundScalesTheVolumeBySoundEffectVolume) {
    struct Case {
        const char* script;
        const char* result;
        float volume;  // below 0: nothing played
    };
    const Case cases[] = {
        {"result = DR_PlaySound(\"snd/a.wav\", 2.0, 0.5, 1.5);", "integer 7", 0.75f},
        {"DR_SetSoundEffectVolume(0.5); result = DR_PlaySound(DR_LoadSound(\"snd/a.wav\"), 0.5, 0, 1);", "integer 7",
         0.25f},
        {"DR_SetSoundEffectVolume(-3); result = DR_PlaySound(\"snd/a.wav\", 1, 0, 1);", "integer 7", 0.0f},
        {"result = DR_PlaySound(\"snd/a.wav\", 1, 0);", "null", -1.0f},
        {"result = DR_PlaySound(\"../snd/a.wav\", 1, 0, 1);", "null", -1.0f},
        {"result = DR_PlaySound(999, 1, 0, 1);", "null", -1.0f},
    };
    for (const Case& c : cases) {
        AudioManager::Get() = AudioManager();
        audio_calls.clear();
        EXPECT_EQ(Run(c.script), c.result) << c.script;
        if (c.volume < 0.0f) {
            EXPECT_TRUE(audio_calls.empty()) << c.script;
            continue;
        }
        ASSERT_EQ(audio_calls.size(), 1u) << c.script;
        EXPECT_EQ(audio_calls[0].name, "snd/a.wav");
        EXPECT_FLOAT_EQ(audio_calls[0].values[0], c.volume) << c.script;
    }
    EXPECT_EQ(Eval("DR_LoadSound(\"snd/a.wav\") == DR_LoadSound(\"snd/a.wav\")"), "bool true");
}

TEST_F(ScriptApiCoreTest, VolumesStartAtThreeQuartersOrHalfThatWithLowInitialVolume) {
    EXPECT_EQ(Eval("[DR_GetMusicVolume(), DR_GetSoundEffectVolume()]"), "array [float 0.75,float 0.75]");
    AudioManager::Get() = AudioManager();
    features = {"LOW_INITIAL_VOLUME"};
    AudioManager::Get().ResetVolumes();
    EXPECT_EQ(Eval("[DR_GetMusicVolume(), DR_GetSoundEffectVolume()]"), "array [float 0.375,float 0.375]");

    audio_calls.clear();
    EXPECT_EQ(Run("DR_SetMusicVolume(3); result = DR_GetMusicVolume();"), "float 1");
    ASSERT_EQ(audio_calls.size(), 1u);
    EXPECT_EQ(audio_calls[0].call, "SlideMusicVolume");
    EXPECT_EQ(audio_calls[0].values, (std::vector<float>{1.0f, 0.15f}));
    EXPECT_EQ(Run("DR_SetSoundEffectVolume(0.25); result = DR_GetSoundEffectVolume();"), "float 0.25");
}

TEST_F(ScriptApiCoreTest, SwitchMusicSlidesTheSameTrackAndReplacesAnother) {
    struct Step {
        const char* script;
        std::vector<std::string> calls;  // "call name values..."
    };
    const Step steps[] = {
        {"DR_SwitchMusic(\"music/a.ogg\", 1, 2);", {"StopMusic  2", "PlayMusic music/a.ogg 0.75 1"}},
        {"DR_SwitchMusic(\"music/a.ogg\", 3, 2);", {"SlideMusicVolume  0.75 3"}},
        {"DR_SwitchMusic(\"music/b.ogg\", 1, 2);", {"StopMusic  2", "PlayMusic music/b.ogg 0.75 1"}},
        {"DR_StopMusic(0.5);", {"StopMusic  0.5"}},
        {"DR_SwitchMusic(\"music/b.ogg\", 4, 2);", {"StopMusic  2", "PlayMusic music/b.ogg 0.75 4"}},
        {"DR_SwitchMusic(\"music/b.ogg\", 4);", {}},
        {"DR_StopMusic(\"x\");", {}},
        {"DR_StopChannelWithFade(7, 0.25);", {"StopChannelWithFade  7 0.25"}},
        {"DR_StopChannelWithFade(\"7\", 0.25);", {}},
    };
    for (const Step& step : steps) {
        audio_calls.clear();
        Run(step.script);
        std::vector<std::string> calls;
        for (const AudioCall& call : audio_calls) {
            std::string text = call.call + " " + call.name;
            for (float value : call.values) {
                char number[32];
                snprintf(number, sizeof(number), " %g", static_cast<double>(value));
                text += number;
            }
            calls.push_back(text);
        }
        EXPECT_EQ(calls, step.calls) << step.script;
    }
    EXPECT_TRUE(PopupContains("Error reading parameter #1 for Squirrel function 'DR_StopMusic'"));
    EXPECT_TRUE(PopupContains("Error reading parameter #1 for Squirrel function 'DR_StopChannelWithFade'"));
}

}  // namespace
