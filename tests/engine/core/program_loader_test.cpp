// Loading the program descriptor: the interface-version rule, the fallback program that
// replaces an incompatible program, and what the engine writes into the descriptor.
#include "engine/core/program_loader.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "tests/support/graphics_recorder.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::ClearMessages;
using test_support::MarkedMessages;
using test_support::RecordedMessage;

// The recorded graphics calls as "SetColor 1 1 1".
std::vector<std::string> GraphicsCalls() {
    std::vector<std::string> texts;
    for (const test_support::GraphicsCall& call : test_support::GraphicsCalls()) {
        std::string text = call.name;
        for (float value : call.values) {
            char buffer[32];
            snprintf(buffer, sizeof(buffer), " %g", value);
            text += buffer;
        }
        texts.push_back(text);
    }
    return texts;
}

int program_inits = 0;
int TestInit() { return ++program_inits; }
void TestShutdown() {}
void TestUpdate(float) {}
void TestDraw(float) {}
int TestHandleEvent(dr_event_t*) { return 1; }

dr_program_t test_program;
dr_program_t* TestEntry() { return &test_program; }
dr_program_t* NullEntry() { return nullptr; }

dr_program_t MakeProgram(uint32_t interface_version) {
    dr_program_t program = {};
    program.interface_version = interface_version;
    program.parameters.windowed = 1;
    program.Init = TestInit;
    program.Shutdown = TestShutdown;
    program.Update = TestUpdate;
    program.Draw = TestDraw;
    program.HandleEvent = TestHandleEvent;
    return program;
}

// The index of the first line with this text, or -1.
int FindLine(const std::string& text) {
    for (size_t i = 0; i < MarkedMessages().size(); i++) {
        if (MarkedMessages()[i].text == text) return static_cast<int>(i);
    }
    return -1;
}

class ProgramLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_.reset();  // SetUp may run again inside a test
        engine_ = std::make_unique<test_support::TestEngine>();
        engine_->RecordMessages().RecordGraphics();

        DRI_Program = nullptr;
        DRI_IncompatibleProgram = false;
        DRI_ConfiguredProgram = dr_program_t{};
        DRI_Engine.requested_parameters = dr_parameters_t{};
        DRI_Engine.current_parameters = dr_parameters_t{};
        DRI_Engine.developer_mode = false;
        DRI_SetProgramEntry(TestEntry);
        ClearMessages();
        program_inits = 0;
    }

    void TearDown() override {
        DRI_ShowQueuedPopups();  // the incompatibility popup, when it was queued
        DRI_SetProgramEntry(nullptr);
        DRI_Program = nullptr;
        DRI_IncompatibleProgram = false;
        engine_.reset();
    }

    std::unique_ptr<test_support::TestEngine> engine_;
};

struct VersionCase {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
    bool accepted;
};

const VersionCase kVersionCases[] = {
    {15, 57, 0, true},   {15, 57, 3, true},  {15, 57, 4095, true}, {15, 56, 3, false},
    {15, 56, 4095, false}, {15, 58, 0, false}, {16, 57, 3, false},  {14, 57, 3, false},
    {0, 0, 0, false},    {1023, 1023, 4095, false},
};

TEST_F(ProgramLoaderTest, AcceptsInterface15_57WithAnyPatchAndReplacesEveryOther) {
    for (const VersionCase& c : kVersionCases) {
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << "." << c.patch);
        SetUp();
        const uint32_t version = DR_MakeVersion(c.major, c.minor, c.patch);
        test_program = MakeProgram(version);
        EXPECT_EQ(c.accepted, DRI_IsInterfaceVersionAccepted(version));
        ASSERT_TRUE(DRI_LoadProgram());

        const int validating = FindLine("Validating program implementation...");
        ASSERT_GE(validating, 0);
        if (c.accepted) {
            EXPECT_EQ(&test_program, DRI_Program);
            EXPECT_FALSE(DRI_IncompatibleProgram);
            ASSERT_EQ(MarkedMessages().size(), size_t(validating) + 2);
            EXPECT_EQ("Program implementation validation OK.", MarkedMessages()[validating + 1].text);
        } else {
            EXPECT_EQ(&DRI_FallbackProgram, DRI_Program);
            EXPECT_TRUE(DRI_IncompatibleProgram);
            char message[512];
            snprintf(message, sizeof(message),
                     "Program library uses incompatible ORMEL interface (%u.%u.%u instead of 15.57.3). This "
                     "program cannot run.\n\nUse <app>/tools/update-local-ormel-version.bat to update sources "
                     "and then rebuild your binaries.",
                     c.major, c.minor, c.patch);
            // The three lines in order, and nothing between them.
            ASSERT_EQ(MarkedMessages().size(), size_t(validating) + 3);
            EXPECT_EQ(3, MarkedMessages()[validating + 1].level);
            EXPECT_EQ(message, MarkedMessages()[validating + 1].text);
            EXPECT_EQ(3, MarkedMessages()[validating + 2].level);
            EXPECT_EQ("Program implementation validation OK.", MarkedMessages()[validating + 2].text);
        }
        TearDown();
    }
}

TEST_F(ProgramLoaderTest, LogsTheConfiguredIdentityBeforeLoading) {
    test_program = MakeProgram(DR_INTERFACE_VERSION);
    strcpy(DRI_ConfiguredProgram.title, "Configured Title");
    strcpy(DRI_ConfiguredProgram.version, "2.4.1");
    strcpy(test_program.title, "Own Title");
    ASSERT_TRUE(DRI_LoadProgram());
    ASSERT_EQ(4u, MarkedMessages().size());
    EXPECT_EQ("Program 'Configured Title' version 2.4.1.", MarkedMessages()[0].text);
    EXPECT_EQ("Loading program implementation...", MarkedMessages()[1].text);
    EXPECT_EQ("Validating program implementation...", MarkedMessages()[2].text);
    for (const RecordedMessage& line : MarkedMessages()) EXPECT_EQ(3, line.level);
}

TEST_F(ProgramLoaderTest, NoDescriptorFailsAfterValidatingWithNothingMoreLogged) {
    for (dr_program_entry_t entry : {NullEntry, static_cast<dr_program_entry_t>(nullptr)}) {
        SetUp();
        DRI_SetProgramEntry(entry);
        EXPECT_FALSE(DRI_LoadProgram());
        EXPECT_EQ(nullptr, DRI_Program);
        ASSERT_FALSE(MarkedMessages().empty());
        EXPECT_EQ("Validating program implementation...", MarkedMessages().back().text);
        EXPECT_EQ(-1, FindLine("Program implementation validation OK."));
        TearDown();
    }
}

TEST_F(ProgramLoaderTest, WritesServicesTableCommandLineAndDeveloperMode) {
    const char* command_line = "--features=SHOW_FPS";
    for (bool developer_mode : {false, true}) {
        for (uint32_t version : {DR_INTERFACE_VERSION, DR_MakeVersion(16, 0, 0)}) {
            SetUp();
            test_program = MakeProgram(version);
            test_program.parameters.developer_mode = developer_mode ? 0 : 1;
            DRI_Engine.developer_mode = developer_mode;
            DRI_Engine.current_parameters.command_line = command_line;
            ASSERT_TRUE(DRI_LoadProgram());
            EXPECT_EQ(dr, DRI_Program->api);
            EXPECT_EQ(command_line, DRI_Program->parameters.command_line);
            EXPECT_EQ(developer_mode ? 1 : 0, DRI_Program->parameters.developer_mode);
            TearDown();
        }
    }
}

TEST_F(ProgramLoaderTest, FallbackIsAZeroedDescriptorWithItsCallbacks) {
    test_program = MakeProgram(DR_MakeVersion(15, 58, 0));
    strcpy(test_program.id, "game");
    ASSERT_TRUE(DRI_LoadProgram());
    const dr_program_t& fallback = DRI_FallbackProgram;
    EXPECT_EQ(0x03C39003u, fallback.interface_version);
    EXPECT_STREQ("", fallback.id);
    EXPECT_STREQ("", fallback.title);
    EXPECT_EQ(1, fallback.parameters.windowed);
    EXPECT_EQ(0, fallback.parameters.developer_mode);
    EXPECT_EQ(0, fallback.parameters.width);
    EXPECT_EQ(1, fallback.Init());
    EXPECT_EQ(0, fallback.HandleEvent(nullptr));
    ASSERT_NE(nullptr, fallback.Shutdown);
    ASSERT_NE(nullptr, fallback.Update);
    fallback.Shutdown();
    fallback.Update(0.5f);
    EXPECT_TRUE(GraphicsCalls().empty());
    EXPECT_EQ(0, program_inits);  // the program itself never runs
}

TEST_F(ProgramLoaderTest, FallbackDrawClearsTheScreenToGreen) {
    DRI_FallbackDraw(0.016f);
    const std::vector<std::string> expected = {"SetAlpha 1", "SetColor 1 1 1", "SetBlend 1", "ClearRGB 0 1 0"};
    EXPECT_EQ(expected, GraphicsCalls());
}

TEST_F(ProgramLoaderTest, ConfiguredIdentityAndParametersReplaceTheProgramsOwn) {
    static const char* kLocale = "de";
    const uint32_t version = DR_MakeVersion(15, 57, 9);
    for (bool requested_size_set : {false, true}) {
        SCOPED_TRACE(requested_size_set);
        SetUp();
        test_program = MakeProgram(version);
        strcpy(test_program.id, "own-id");
        strcpy(test_program.title, "Own Title");
        strcpy(test_program.developer_name, "Own Maker");
        test_program.parameters.width = 640;
        test_program.parameters.height = 480;
        DRI_Engine.developer_mode = true;
        DRI_Engine.current_parameters.command_line = "engine command line";
        ASSERT_TRUE(DRI_LoadProgram());

        dr_program_t& configured = DRI_ConfiguredProgram;
        strcpy(configured.id, "gloomkin");
        strcpy(configured.title, "Configured Title");
        strcpy(configured.user_dir_name, "Configured Dir");
        strcpy(configured.version, "1.2.3");
        strcpy(configured.developer_name, "Configured Maker");
        configured.api = dr;
        configured.parameters.locale = kLocale;
        configured.parameters.display_index = 2;
        configured.parameters.reference_width = 1280;
        configured.parameters.reference_height = 720;
        configured.parameters.width = 1024;
        configured.parameters.height = 768;
        configured.parameters.console = 1;
        configured.parameters.developer_mode = 0;
        configured.parameters.multi_touch = 1;
        configured.parameters.no_sound = 1;
        configured.parameters.windowed = 0;
        configured.parameters.reserved[5] = 7;
        if (requested_size_set) {
            DRI_Engine.requested_parameters.width = 800;
            DRI_Engine.requested_parameters.height = 600;
        }

        DRI_ApplyConfiguredProgram();

        const dr_program_t& program = test_program;
        EXPECT_STREQ("gloomkin", program.id);
        EXPECT_STREQ("Configured Title", program.title);
        EXPECT_STREQ("Configured Dir", program.user_dir_name);
        EXPECT_STREQ("1.2.3", program.version);
        EXPECT_STREQ("Configured Maker", program.developer_name);
        EXPECT_EQ(dr, program.api);
        EXPECT_EQ(kLocale, program.parameters.locale);
        EXPECT_EQ(2, program.parameters.display_index);
        EXPECT_EQ(1280, program.parameters.reference_width);
        EXPECT_EQ(720, program.parameters.reference_height);
        EXPECT_EQ(1024, program.parameters.width);
        EXPECT_EQ(768, program.parameters.height);
        EXPECT_EQ(1, program.parameters.console);
        EXPECT_EQ(1, program.parameters.multi_touch);
        EXPECT_EQ(1, program.parameters.no_sound);
        EXPECT_EQ(0, program.parameters.windowed);
        EXPECT_EQ(7, program.parameters.reserved[5]);
        // Kept: the program's interface version, callbacks and developer mode.
        EXPECT_EQ(version, program.interface_version);
        EXPECT_EQ(1, program.parameters.developer_mode);
        EXPECT_EQ(1, configured.parameters.developer_mode);
        EXPECT_EQ(&TestInit, program.Init);
        EXPECT_EQ(&TestShutdown, program.Shutdown);
        EXPECT_EQ(&TestUpdate, program.Update);
        EXPECT_EQ(&TestDraw, program.Draw);
        EXPECT_EQ(&TestHandleEvent, program.HandleEvent);
        EXPECT_STREQ("engine command line", program.parameters.command_line);
        // The requested size falls back to the program's own size.
        EXPECT_EQ(requested_size_set ? 800 : 640, DRI_Engine.requested_parameters.width);
        EXPECT_EQ(requested_size_set ? 600 : 480, DRI_Engine.requested_parameters.height);
        TearDown();
    }
}

}  // namespace
