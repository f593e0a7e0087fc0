// Tests of the math helpers, Include, the DataManager reads and the profile natives, run
// through real script machines.
#include "framework/script/script_api_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/log.h"
#include "engine/data/profile.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "framework/script/squirrel_manager.h"
#include "tests/framework/script/script_test_services.h"

namespace {

// A failed database load asks what to do; the answer is to go on without it.
const char* FakeCall(const char*, const char*) { return "CONTINUE"; }

test_support::TestEngine* g_engine = nullptr;  // the suite's services

// The real services, files from memory; one SquirrelManager for the suite.
class ScriptEnvironment : public testing::Test {
protected:
    static void SetUpTestSuite() {
        DRI_InitThreading();
        g_engine = new test_support::TestEngine;
        g_engine->Fill(DRI_FillServicesTable).Set(&dr_api_t::DR_Call, FakeCall);
        script_test::InstallFiles(*g_engine);
        DRI_LogState.enabled = 1;
        ASSERT_TRUE(SquirrelManager::Instance().Initialize());
    }
    static void TearDownTestSuite() {
        SquirrelManager::Instance().Shutdown();
        DRI_LogState.enabled = 0;
        delete g_engine;
        g_engine = nullptr;
    }
};

// The texts of the popups logged after the mark, in order.
std::vector<std::string> PopupsSince(int32_t mark) { return script_test::LoggedPopups(mark); }

// A machine per test, the files of the test, and a look at the popups it caused.
class ScriptDataTest : public ScriptEnvironment {
protected:
    void SetUp() override {
        script_test::Reset();
        vm = SquirrelManager::Instance().CreateVM("ScriptDataTest");
        ASSERT_NE(nullptr, vm);
        mark = DRI_LogState.message_counter;
    }
    void TearDown() override {
        SquirrelManager::Instance().DestroyVM(vm);
        Profile::SetCurrent(nullptr);
    }

    // Evaluates the expression in the machine and describes the value: "null",
    // "integer 7", "float 0.5", "string abc", "bool true"; "string <error>" when it threw.
    std::string Eval(const std::string& expression) { return script_test::Eval(vm, expression); }

    std::string DescribeGlobal(const char* name) { return script_test::DescribeGlobal(vm, name); }

    // The float the expression gives; NaN when it gives something else.
    double EvalFloat(const std::string& expression) {
        std::string description = Eval(expression);
        if (description.compare(0, 6, "float ") != 0) return NAN;
        return atof(description.c_str() + 6);
    }

    HSQUIRRELVM vm = nullptr;
    int32_t mark = 0;
};

// ---------------------------------------------------------------------------------------
// Math helpers.

struct EvalCase {
    const char* expression;
    const char* expected;
};

TEST_F(ScriptDataTest, MathHelpersClampAndSmoothTheirArgument) {
    const EvalCase cases[] = {
        {"m_clamp01f(-0.5)", "float 0"},
        {"m_clamp01f(0.25)", "float 0.25"},
        {"m_clamp01f(1.5)", "float 1"},
        {"m_clamp01f(2)", "float 1"},  // integers are read as floats
        {"m_clamp01f(\"0.5\")", "null"},
        {"m_clamp01f()", "null"},
        {"m_smooth01f(0.5)", "float 0.5"},
        {"m_smooth01f(0.25)", "float 0.15625"},
        {"m_smooth01f(2)", "float -4"},  // not clamped
        {"m_smooth01f(-1)", "float 5"},
        {"m_smooth01f(null)", "null"},
        {"m_anglemod(true)", "null"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    EXPECT_TRUE(PopupsSince(mark).empty());
}

TEST_F(ScriptDataTest, AngleModBringsAnglesIntoMinusPiToPi) {
    const double pi = M_PI;
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"m_anglemod(0.0)", 0.0},
        {"m_anglemod(3.5 * PI)", -0.5 * pi},
        {"m_anglemod(-0.25 * PI)", -0.25 * pi},
        {"m_anglemod(1.5 * PI)", -0.5 * pi},
        {"m_anglemod(-1.5 * PI)", 0.5 * pi},
        {"m_anglemod(PI)", pi},  // the upper end stays
        {"m_anglemod(-PI)", pi},
        {"m_anglemod(200.0 * PI + 1.0)", 1.0},
        {"m_anglemod(2)", 2.0},
    };
    // One step of the quantisation is 2 pi / 65536, and float arguments lose a little more.
    for (const auto& c : cases) EXPECT_NEAR(c.expected, EvalFloat(c.expression), 0.0005) << c.expression;
}

TEST_F(ScriptDataTest, AngleModQuantisesToSteps) {
    const double step = 2.0 * M_PI / 65536.0;
    // 1000.4 steps truncate to 1000; -0.4 steps truncate to 0.
    EXPECT_NEAR(1000 * step, ScriptAngleMod(static_cast<float>(1000.4 * step)), 1e-6);
    EXPECT_EQ(0.0f, ScriptAngleMod(static_cast<float>(-0.4 * step)));
    EXPECT_NEAR(-step, ScriptAngleMod(static_cast<float>(-1.5 * step)), 1e-6);
}

TEST_F(ScriptDataTest, AngleModOfHugeAndNonFiniteAnglesStaysInRange) {
    // Products beyond the 32-bit range keep their low 16 bits of turn fraction.
    const float cases[] = {1e10f, -1e10f, 3e38f, -3e38f, INFINITY, -INFINITY, NAN};
    for (float angle : cases) {
        float result = ScriptAngleMod(angle);
        EXPECT_TRUE(std::isfinite(result)) << angle;
        EXPECT_GT(result, -3.1415927f) << angle;
        EXPECT_LE(result, 3.1415927f) << angle;
    }
    EXPECT_EQ(0.0f, ScriptAngleMod(NAN));
    EXPECT_EQ(0.0f, ScriptAngleMod(INFINITY));
    // 2^24 steps is a whole number of turns: the low 16 bits are 0.
    EXPECT_EQ(0.0f, ScriptAngleMod(static_cast<float>(16777216.0 / 10430.378350470453)));
}

TEST_F(ScriptDataTest, RandomNumbersLieInZeroToOne) {
    std::string script = "__low <- 1.0; __high <- 0.0; __distinct <- {};"
                         "for (local i = 0; i < 500; i++) { local r = m_randf();"
                         "  if (r < __low) __low = r; if (r > __high) __high = r; __distinct[r] <- 1; }"
                         "__count <- __distinct.len();";
    SquirrelManager::Instance().ExecString(vm, script.c_str());
    double low = atof(DescribeGlobal("__low").c_str() + 6);
    double high = atof(DescribeGlobal("__high").c_str() + 6);
    EXPECT_GE(low, 0.0);
    EXPECT_LE(high, 1.0);
    EXPECT_LT(low, 0.1);
    EXPECT_GT(high, 0.9);
    EXPECT_GT(atoi(DescribeGlobal("__count").c_str() + 8), 400);
    EXPECT_EQ("float", DescribeGlobal("__low").substr(0, 5));
}

// ---------------------------------------------------------------------------------------
// Include.

TEST_F(ScriptDataTest, IncludeRunsTheFileInTheCallingMachine) {
    script_test::Current().files["scripts/lib.nut"] = "function LibValue() { return 7; }\nlib_loaded <- true;\n";
    script_test::Current().files["res://scripts/other.nut"] = "other_value <- 11;\n";
    EXPECT_EQ("null", Eval("Include(\"scripts/lib.nut\")"));
    EXPECT_EQ("integer 7", Eval("LibValue()"));
    EXPECT_EQ("bool true", DescribeGlobal("lib_loaded"));
    EXPECT_EQ("null", Eval("Include(\"res://scripts/other.nut\")"));
    EXPECT_EQ("integer 11", DescribeGlobal("other_value"));
    EXPECT_TRUE(PopupsSince(mark).empty());

    // Only the calling machine received the definitions.
    HSQUIRRELVM other = SquirrelManager::Instance().CreateVM("Other");
    SQInteger top = sq_gettop(other);
    sq_pushroottable(other);
    sq_pushstring(other, "LibValue", -1);
    EXPECT_TRUE(SQ_FAILED(sq_get(other, -2)));
    sq_settop(other, top);
    SquirrelManager::Instance().DestroyVM(other);
}

TEST_F(ScriptDataTest, IncludeOfAMissingFileWarnsAndReturnsNull) {
    EXPECT_EQ("null", Eval("Include(\"scripts/missing.nut\")"));
    const std::vector<std::string> popups = PopupsSince(mark);
    ASSERT_EQ(1u, popups.size());
    EXPECT_EQ("WARNING: SquirrelManager::ExecFile: File 'scripts/missing.nut' not found.", popups[0]);
}

TEST_F(ScriptDataTest, IncludeRefusesPathsOutsideTheResources) {
    const char* paths[] = {"/etc/passwd", "../secret.nut", "scripts/../../secret.nut", "user://save.nut",
                           "file:///etc/passwd", "res://../secret.nut", "scripts\\\\lib.nut", ""};
    for (const char* path : paths) {
        script_test::Current().files[path] = "escaped <- true;";
        mark = DRI_LogState.message_counter;
        EXPECT_EQ("null", Eval(std::string("Include(\"") + path + "\")")) << path;
        std::vector<std::string> popups = PopupsSince(mark);
        ASSERT_EQ(1u, popups.size()) << path;
        EXPECT_NE(std::string::npos, popups[0].find("refused in Include")) << popups[0];
    }
    EXPECT_TRUE(script_test::Current().opens.empty());
    EXPECT_EQ("<missing>", DescribeGlobal("escaped"));
}

TEST_F(ScriptDataTest, IncludeWithoutAStringDoesNothing) {
    EXPECT_EQ("null", Eval("Include(42)"));
    EXPECT_EQ("null", Eval("Include()"));
    EXPECT_TRUE(script_test::Current().opens.empty());
    EXPECT_TRUE(PopupsSince(mark).empty());
}

TEST_F(ScriptDataTest, AFileThatIncludesItselfStopsAtTheMachinesCallDepth) {
    script_test::Current().files["scripts/loop.nut"] = "loop_count <- (\"loop_count\" in getroottable()) ? loop_count + 1 : 1;\n"
                                  "Include(\"scripts/loop.nut\");\n";
    Eval("Include(\"scripts/loop.nut\")");
    std::string count = DescribeGlobal("loop_count");
    ASSERT_EQ("integer", count.substr(0, 7));
    EXPECT_GT(atoi(count.c_str() + 8), 1);
    EXPECT_LT(atoi(count.c_str() + 8), 1000);
    // The machine is still usable afterwards.
    EXPECT_EQ("integer 3", Eval("1 + 2"));
}

// ---------------------------------------------------------------------------------------
// DataManager reads.

const char kItems[] =
    "<?xml version=\"1.0\"?>\n"
    "<root>\n"
    "  <array id=\"weapons\" kind=\"melee\" tier=\"2\">\n"
    "    <node id=\"sword\" damage=\"10\" speed=\"1.5\"/>\n"
    "    <node id=\"axe\" damage=\"14\"/>\n"
    "  </array>\n"
    "  <array id=\"armor\">\n"
    "    <node id=\"helm\" defense=\"3\"/>\n"
    "  </array>\n"
    "</root>\n";

TEST_F(ScriptDataTest, NodeValuesAreFoundByIdOrPosition) {
    script_test::Current().files["data/items.xml"] = kItems;
    const EvalCase cases[] = {
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"sword\", \"damage\")", "string 10"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", 0, 1, \"damage\")", "string 14"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"armor\", 0, \"defense\")", "string 3"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"sword\", 0)", "string sword"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"sword\", 2)", "string 1.5"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"sword\", 2.9)", "string 1.5"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", true, \"damage\")", "string 14"},
        // The value count is 3 (id, damage, speed): index 3 is past the end.
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"sword\", 3)", "null"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"sword\", -1)", "null"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"sword\", 4294967298)", "null"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"shields\", \"sword\", \"damage\")", "null"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"bow\", \"damage\")", "null"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"sword\", \"weight\")", "null"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", 2, 0, 0)", "null"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", \"weapons\", \"sword\", null)", "null"},
        {"DM_GetArrayNodeValue(\"data/items.xml\", [], \"sword\", \"damage\")", "null"},
        // Arguments are counted from the end: a leading extra argument is skipped.
        {"DM_GetArrayNodeValue(\"extra\", \"data/items.xml\", \"weapons\", \"sword\", \"damage\")", "string 10"},
        // Too few arguments never read below the first one.
        {"DM_GetArrayNodeValue(\"weapons\", \"sword\", \"damage\")", "null"},
        {"DM_GetArrayNodeValue()", "null"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    EXPECT_EQ(1, script_test::Current().opens["data/items.xml"]);  // loaded once, then shared
}

TEST_F(ScriptDataTest, ArrayAttributesAndCountsAreReported) {
    script_test::Current().files["data/counts.xml"] = kItems;
    const EvalCase cases[] = {
        {"DM_GetArrayValue(\"data/counts.xml\", \"weapons\", \"kind\")", "string melee"},
        {"DM_GetArrayValue(\"data/counts.xml\", \"weapons\", 1)", "string 2"},
        {"DM_GetArrayValue(\"data/counts.xml\", \"weapons\", 2)", "null"},
        {"DM_GetArrayValue(\"data/counts.xml\", 1, \"kind\")", "null"},
        {"DM_GetArrayValue(\"data/counts.xml\", \"weapons\")", "null"},
        {"DM_GetNumberOfArrays(\"data/counts.xml\")", "integer 2"},
        {"DM_GetNumberOfArrays(7)", "null"},
        {"DM_GetArrayNumberOfNodes(\"data/counts.xml\", \"weapons\")", "integer 2"},
        {"DM_GetArrayNumberOfNodes(\"data/counts.xml\", 1)", "integer 1"},
        {"DM_GetArrayNumberOfNodes(\"data/counts.xml\", \"shields\")", "null"},
        {"DM_GetArrayNodeNumberOfValues(\"data/counts.xml\", \"weapons\", \"sword\")", "integer 3"},
        {"DM_GetArrayNodeNumberOfValues(\"data/counts.xml\", \"weapons\", 1)", "integer 2"},
        {"DM_GetArrayNodeNumberOfValues(\"data/counts.xml\", \"weapons\", 5)", "null"},
        {"DM_GetArrayNodeNumberOfValues(\"data/counts.xml\", \"armor\", \"sword\")", "null"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
}

TEST_F(ScriptDataTest, AMissingDatabaseGivesNothing) {
    EXPECT_EQ("null", Eval("DM_GetArrayNodeValue(\"data/absent.xml\", \"a\", \"b\", \"c\")"));
    EXPECT_EQ("integer 0", Eval("DM_GetNumberOfArrays(\"data/absent.xml\")"));
    EXPECT_EQ("null", Eval("DM_GetArrayNumberOfNodes(\"data/absent.xml\", 0)"));
}

TEST_F(ScriptDataTest, DatabaseNamesOutsideTheResourcesAreRefused) {
    const char* paths[] = {"/tmp/items.xml", "../items.xml", "user://items.xml", "save://index.xml",
                           "data/../../items.xml"};
    for (const char* path : paths) {
        script_test::Current().files[path] = kItems;
        const std::string quoted = std::string("\"") + path + "\"";
        const struct {
            std::string expression;
            const char* native;
        } calls[] = {
            {"DM_GetArrayNodeValue(" + quoted + ", \"weapons\", \"sword\", \"damage\")", "DM_GetArrayNodeValue"},
            {"DM_GetArrayValue(" + quoted + ", \"weapons\", \"kind\")", "DM_GetArrayValue"},
            {"DM_GetNumberOfArrays(" + quoted + ")", "DM_GetNumberOfArrays"},
            {"DM_GetArrayNumberOfNodes(" + quoted + ", 0)", "DM_GetArrayNumberOfNodes"},
            {"DM_GetArrayNodeNumberOfValues(" + quoted + ", 0, 0)", "DM_GetArrayNodeNumberOfValues"},
        };
        for (const auto& call : calls) {
            mark = DRI_LogState.message_counter;
            EXPECT_EQ("null", Eval(call.expression)) << call.expression;
            std::vector<std::string> popups = PopupsSince(mark);
            ASSERT_EQ(1u, popups.size()) << call.expression;
            EXPECT_EQ(std::string("Script path '") + path + "' refused in " + call.native +
                          ": only relative and res:// paths are allowed.",
                      popups[0]);
        }
    }
    EXPECT_TRUE(script_test::Current().opens.empty());
}

// ---------------------------------------------------------------------------------------
// The current profile.

class ScriptProfileTest : public ScriptDataTest {
protected:
    void SetUp() override {
        ScriptDataTest::SetUp();
        database.SetNodeValue("settings", "audio", "volume", "0.5");
        database.SetNodeValue("settings", "audio", "muted", "0");
        Profile::SetCurrent(&profile);
    }
    DMDatabase database;
    Profile profile{&database};
};

TEST_F(ScriptProfileTest, ValuesAreReadByNodeIdOrIndex) {
    const EvalCase cases[] = {
        {"Profile_GetValue(\"settings\", \"audio\", \"volume\")", "string 0.5"},
        {"Profile_GetValue(\"settings\", 0, \"muted\")", "string 0"},
        {"Profile_GetValue(\"settings\", 1, \"volume\")", "null"},
        {"Profile_GetValue(\"settings\", \"video\", \"volume\")", "null"},
        {"Profile_GetValue(\"input\", \"audio\", \"volume\")", "null"},
        {"Profile_GetValue(\"settings\", \"audio\", 0)", "null"},
        {"Profile_GetNumberOfNodesInArray(\"settings\")", "integer 1"},
        {"Profile_GetNumberOfNodesInArray(\"input\")", "integer 0"},
        {"Profile_GetNumberOfNodesInArray(3)", "null"},
        {"Profile_GetNumberOfValuesInArrayNode(\"settings\", \"audio\")", "integer 3"},  // id, volume, muted
        {"Profile_GetNumberOfValuesInArrayNode(\"settings\", \"video\")", "integer 0"},
        {"Profile_GetNumberOfValuesInArrayNode(\"settings\", 0)", "null"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    EXPECT_FALSE(profile.modified);
}

TEST_F(ScriptProfileTest, SetValueCreatesWhatIsMissingAndMarksOnlyChanges) {
    EXPECT_EQ("null", Eval("Profile_SetValue(\"quests\", \"q1\", \"state\", \"done\")"));
    EXPECT_TRUE(profile.modified);
    EXPECT_STREQ("done", database.GetNodeValue("quests", "q1", "state"));
    EXPECT_EQ("string done", Eval("Profile_GetValue(\"quests\", \"q1\", \"state\")"));

    profile.modified = false;
    Eval("Profile_SetValue(\"quests\", \"q1\", \"state\", \"done\")");
    EXPECT_FALSE(profile.modified);  // the same text again changes nothing

    Eval("Profile_SetValue(\"settings\", \"audio\", \"volume\", \"0.75\")");
    EXPECT_TRUE(profile.modified);
    EXPECT_STREQ("0.75", database.GetNodeValue("settings", "audio", "volume"));
}

TEST_F(ScriptProfileTest, SetValueNeedsFourStrings) {
    const char* calls[] = {
        "Profile_SetValue(\"settings\", \"audio\", \"volume\", 1)",
        "Profile_SetValue(\"settings\", 0, \"volume\", \"1\")",
        "Profile_SetValue(\"settings\", \"audio\", \"volume\")",
        "Profile_SetValue(\"settings\", \"audio\", null, \"1\")",
    };
    for (const char* call : calls) {
        EXPECT_EQ("null", Eval(call)) << call;
        EXPECT_FALSE(profile.modified) << call;
        EXPECT_STREQ("0.5", database.GetNodeValue("settings", "audio", "volume")) << call;
    }
}

TEST_F(ScriptProfileTest, WithoutAProfileReadsGiveNothingAndWritesAreDropped) {
    Profile::SetCurrent(nullptr);
    EXPECT_EQ("null", Eval("Profile_GetValue(\"settings\", \"audio\", \"volume\")"));
    EXPECT_EQ("integer 0", Eval("Profile_GetNumberOfNodesInArray(\"settings\")"));
    EXPECT_EQ("integer 0", Eval("Profile_GetNumberOfValuesInArrayNode(\"settings\", \"audio\")"));
    EXPECT_EQ("null", Eval("Profile_SetValue(\"settings\", \"audio\", \"volume\", \"1\")"));
    EXPECT_STREQ("0.5", database.GetNodeValue("settings", "audio", "volume"));

    Profile empty;  // a profile whose database is not loaded
    Profile::SetCurrent(&empty);
    EXPECT_EQ("null", Eval("Profile_GetValue(\"settings\", \"audio\", \"volume\")"));
    EXPECT_EQ("integer 0", Eval("Profile_GetNumberOfNodesInArray(\"settings\")"));
    EXPECT_EQ("null", Eval("Profile_SetValue(\"settings\", \"audio\", \"volume\", \"1\")"));
    EXPECT_FALSE(empty.modified);
}

// ---------------------------------------------------------------------------------------
// Registration and key constants.

TEST_F(ScriptDataTest, FunctionsAreRegisteredWithTheirDocumentation) {
    const struct {
        const char* name;
        const char* return_type;
        const char* parameters;
        const char* help;
    } cases[] = {
        {"m_randf", "float", "", "Returns random number in range 0..1."},
        {"m_clamp01f", "float", "float number", "Returns given number clamped to range 0..1."},
        {"m_smooth01f", "float", "float number", "Returns given number in range 0..1 'smoothened' to same range."},
        {"m_anglemod", "float", "float angle", "Returns given angle transformed to range -PI..PI."},
        {"Include", "void", "string filename", "Includes given Squirrel file by running it in virtual machine."},
        {"DM_GetArrayNodeValue", "string",
         "string database,string/integer array,string/integer node,string/integer value_id",
         "Returns node value in given array in given database. The value is always string or null."},
        {"DM_GetArrayValue", "string", "string database,string/integer array,string/integer value_id",
         "Returns array value in given array in given database. The value is always string or null."},
        {"DM_GetNumberOfArrays", "integer", "string database", "Returns number of arrays in given database."},
        {"DM_GetArrayNumberOfNodes", "integer", "string database,string/integer array",
         "Returns number of nodes in given array or null if array doesn't exist."},
        {"DM_GetArrayNodeNumberOfValues", "integer", "string database,string/integer array,string/integer node",
         "Returns number of values in given database array or null if node doesn't exist."},
        {"Profile_GetValue", "string", "string array_id,string node_id/integer node_index,string value_name",
         "Returns value of the key in given node in given array or null if it doesn't exist."},
        {"Profile_SetValue", "void", "string array_id,string node_id,string value_name,string value",
         "Sets the value of the key in given node in given array. If array, node, or key doesn't exists, it is "
         "created."},
        {"Profile_GetNumberOfNodesInArray", "integer", "string array_id",
         "Returns the number of nodes in given array. Returns 0 if node doesn't exist."},
        {"Profile_GetNumberOfValuesInArrayNode", "integer", "string array_id,string node_id/integer node_index",
         "Returns the number of values in given node. Returns 0 if node doesn't exist."},
    };
    SquirrelManager& manager = SquirrelManager::Instance();
    int previous_index = -1;
    for (const auto& c : cases) {
        const ScriptFunctionRecord* record = manager.FindFunction(c.name);
        ASSERT_NE(nullptr, record) << c.name;
        EXPECT_STREQ(c.return_type, record->returnType) << c.name;
        EXPECT_STREQ(c.parameters, record->parameters) << c.name;
        EXPECT_STREQ(c.help, record->help) << c.name;
        const int index = script_test::RegistryIndex(c.name);
        EXPECT_GT(index, previous_index) << c.name << " is out of order";
        previous_index = index;
    }
    // The math helpers and Include come first of all.
    EXPECT_STREQ("m_randf", manager.GetFunction(0)->name.c_str());
    EXPECT_STREQ("Include", manager.GetFunction(4)->name.c_str());
}

TEST_F(ScriptDataTest, KeyConstantsGoIntoOneMachineOnly) {
    SquirrelManager::Instance().RegisterKeyConstants(vm);
    const EvalCase cases[] = {
        {"K_UP", "integer 38"},   {"K_DOWN", "integer 40"}, {"K_LEFT", "integer 37"},
        {"K_RIGHT", "integer 39"}, {"K_0", "integer 48"},    {"K_1", "integer 49"},
        {"K_5", "integer 53"},    {"K_9", "integer 57"},
    };
    for (const EvalCase& c : cases) EXPECT_EQ(c.expected, Eval(c.expression)) << c.expression;
    EXPECT_EQ(nullptr, SquirrelManager::Instance().FindConstant("K_UP"));

    HSQUIRRELVM other = SquirrelManager::Instance().CreateVM("Other");
    SQInteger top = sq_gettop(other);
    sq_pushroottable(other);
    sq_pushstring(other, "K_UP", -1);
    EXPECT_TRUE(SQ_FAILED(sq_get(other, -2)));
    sq_settop(other, top);
    SquirrelManager::Instance().DestroyVM(other);
}

}  // namespace
