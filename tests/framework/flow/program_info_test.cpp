// Program information: the platform's control interface list read into flags and a primary
// interface, the threading options, requirement texts and the feature script function.
#include "framework/services/program_info.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/script/squirrel_manager.h"
#include "tests/framework/ui/ui_test_services.h"

namespace program_info_test {

std::string g_interfaces;
std::set<std::string> g_features;
const char* g_platform = "LINUX";
const char* g_size = nullptr;

const char* FakeCall(const char* command, const char* parameter) {
    const std::string c = command, p = parameter ? parameter : "";
    if (c == "ProgramInfo" && p == "ControlInterfaces") return g_interfaces.c_str();
    if (c == "PlatformInfo" && p == "PlatformId") return g_platform;
    if (c == "PlatformInfo" && p == "ScreenSizeId") return g_size;
    return nullptr;
}
bool FakeFeature(const char* name) { return name && g_features.count(name) > 0; }

class ProgramInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_Call, FakeCall).Set(&dr_api_t::DR_ProductFeatureExists, FakeFeature);
        g_features.clear();
    }
    void TearDown() override {
        ProgramInfo::SetControlInterfacesForTesting(0);
        services_.Stop();
    }
    // The flags as a string of nine 0/1 characters, kind 0 first.
    static std::string Flags() {
        std::string flags;
        for (int kind = 0; kind < PROGRAM_INTERFACE_COUNT; kind++) {
            flags += ProgramInfo::HasControlInterface(kind) ? '1' : '0';
        }
        return flags;
    }
    ui_test::UIServices services_;
};

TEST_F(ProgramInfoTest, InterfaceListSetsWholeItemFlagsGroupsAndPrimary) {
    struct Case {
        const char* list;
        const char* flags;  // NULL MOUSE TOUCH GAMEPAD KEYBOARD, then the four groups
        const char* primary;
    } cases[] = {
        {"TOUCH,GAMEPAD", "001101101", "TOUCH"},
        {"TOUCHPAD", "000000000", "NULL"},
        {"", "000000000", "NULL"},
        {"KEYBOARD,MOUSE", "010011111", "KEYBOARD"},
        {"NULL,GAMEPAD,GROUP_MOUSE_KEYBOARD", "100100100", "NULL"},
        {"MOUSE,TOUCH,GAMEPAD,KEYBOARD", "011111111", "MOUSE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        g_interfaces = c.list;
        ProgramInfo::Initialize();
        EXPECT_TRUE(ProgramInfo::IsInitialized());
        EXPECT_EQ(c.flags, Flags());
        EXPECT_STREQ(c.primary, ProgramInfo::GetPrimaryControlInterfaceName());
    }
}

TEST_F(ProgramInfoTest, ThreadingFlagsFollowTheOptions) {
    struct Case {
        std::set<std::string> features;
        bool loading, saving;
    } cases[] = {
        {{}, true, true},
        {{"NO_MULTITHREADED_SAVING"}, true, false},
        {{"NO_MULTITHREADED_LOADING"}, false, false},
    };
    for (const Case& c : cases) {
        g_features = c.features;
        ProgramInfo::Initialize();
        EXPECT_EQ(c.loading, ProgramInfo::IsMultithreadedLoadingEnabled());
        EXPECT_EQ(c.saving, ProgramInfo::IsMultithreadedSavingEnabled());
    }
}

TEST_F(ProgramInfoTest, RequirementTexts) {
    g_interfaces = "TOUCH,GAMEPAD";
    g_features = {"NO_MULTITHREADED_LOADING", "CLOUD"};
    ProgramInfo::Initialize();
    struct Case {
        const char* features;
        const char* interfaces;
        bool met;
    } cases[] = {
        {nullptr, nullptr, true},
        {"", "", true},
        {"!NO_MULTITHREADED_LOADING", nullptr, false},
        {"CLOUD,NO_MULTITHREADED_LOADING", nullptr, true},
        {"CLOUD,NEWS", nullptr, false},
        {"!NEWS", "TOUCH", true},
        {nullptr, "GAMEPAD,!MOUSE", true},
        {nullptr, "MOUSE", false},
        {nullptr, "GROUP_POINTER_BASED,!GROUP_MOUSE_KEYBOARD", true},
        {nullptr, "!TOUCH", false},
        {nullptr, "WHEEL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.features ? c.features : "null") + " / " + (c.interfaces ? c.interfaces : "null"));
        EXPECT_EQ(c.met, ProgramInfo::MeetsRequirements(c.features, c.interfaces));
    }
    // A feature item of 512 characters ends the feature walk; the interfaces still count.
    const std::string long_item(512, 'X');
    EXPECT_TRUE(ProgramInfo::MeetsRequirements((long_item + ",NEWS").c_str(), "TOUCH"));
    EXPECT_FALSE(ProgramInfo::MeetsRequirements((long_item + ",NEWS").c_str(), "MOUSE"));
}

TEST_F(ProgramInfoTest, GroupsAndPlatformName) {
    EXPECT_TRUE(ProgramInfo::IsInterfaceInGroup(PROGRAM_INTERFACE_KEYBOARD, PROGRAM_INTERFACE_GROUP_SELECTOR_BASED));
    EXPECT_TRUE(ProgramInfo::IsInterfaceInGroup(PROGRAM_INTERFACE_TOUCH, PROGRAM_INTERFACE_GROUP_POINTER_BASED));
    EXPECT_FALSE(ProgramInfo::IsInterfaceInGroup(PROGRAM_INTERFACE_MOUSE, PROGRAM_INTERFACE_GROUP_MOUSE_KEYBOARD));
    g_size = nullptr;
    EXPECT_STREQ("LINUX", ProgramInfo::GetPlatformName());
    g_size = "LARGE";
    EXPECT_STREQ("LINUX/LARGE", ProgramInfo::GetPlatformName());
    g_size = nullptr;
}

TEST_F(ProgramInfoTest, ScriptFeatureTestTakesOnlyStrings) {
    g_features = {"CLOUD"};
    ProgramInfo::Initialize();
    const ScriptFunctionRecord* record = SquirrelManager::Instance().FindFunction("Feature_ProductFeatureExists");
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ("Returns true if feature exists, false otherwise.", record->help);
    HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
    EXPECT_TRUE(SquirrelManager::Instance().ExecString(
        vm,
        "if (!Feature_ProductFeatureExists(\"CLOUD\")) throw \"CLOUD\";\n"
        "if (Feature_ProductFeatureExists(\"NEWS\")) throw \"NEWS\";\n"
        "if (Feature_ProductFeatureExists(3)) throw \"number\";\n"));
}

}  // namespace program_info_test
