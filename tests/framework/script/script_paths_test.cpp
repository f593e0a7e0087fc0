// Tests of the check for paths that scripts supply.
#include "framework/services/script_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "tests/framework/script/script_test_services.h"

namespace {

TEST(ScriptPaths, OnlyRelativeAndResourcePathsAreAllowed) {
    struct Case {
        const char* path;
        bool allowed;
    } cases[] = {
        {"scripts/ai.nut", true},
        {"autoexec.nut", true},
        {"res://scripts/ai.nut", true},
        {"ui/../ui/main.nut", false},
        {"res://../secret.txt", false},
        {"..", false},
        {"a/..", false},
        {"../a", false},
        {"a..b/c...nut", true},  // dots that are not a parent step
        {"./scripts/a.nut", true},
        {"/etc/passwd", false},
        {"res:///etc/passwd", false},
        {"user://save.dat", false},
        {"cache://x", false},
        {"http://host/x", false},
        {"scripts/user://x", false},
        {"res://user://x", false},
        {"C:\\windows\\x", false},
        {"scripts\\..\\x", false},
        {"scripts/a\tb.nut", false},
        {"", false},
        {"res://", false},
        {nullptr, false},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(IsScriptPathAllowed(row.path), row.allowed) << (row.path ? row.path : "(null)");
    }
}

TEST(ScriptPaths, RefusedPathsAreReportedWithTheFunctionName) {
    ASSERT_TRUE(DRI_InitThreading());
    test_support::TestEngine engine;
    engine.Fill(DRI_FillServicesTable).Set(&dr_api_t::DR_Popup, test_support::RecordPopup);
    script_test::ClearPopups();
    EXPECT_TRUE(CheckScriptPath("res://data/items.xml", "DM_Load"));
    EXPECT_TRUE(script_test::Popups().empty());
    EXPECT_FALSE(CheckScriptPath("user://profile.xml", "DM_Load"));
    EXPECT_FALSE(CheckScriptPath(nullptr, "Include"));
    ASSERT_EQ(script_test::Popups().size(), 2u);
    EXPECT_EQ(script_test::Popups()[0].level, 1);
    EXPECT_EQ(script_test::Popups()[0].text,
              "Script path 'user://profile.xml' refused in DM_Load: only relative and res:// paths are allowed.\n");
    EXPECT_EQ(script_test::Popups()[1].text, "Script path '(null)' refused in Include: only relative and res:// paths are allowed.\n");
}

}  // namespace
