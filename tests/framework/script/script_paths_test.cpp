// Tests of the check for paths that scripts supply.
#include "framework/script/script_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "tests/framework/script/script_test_services.h"

namespace {

std::vector<script_test::Message>& popups = script_test::Current().popups;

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
    dr_api_t table{};
    DRI_FillServicesTable(&table);
    table.DR_Popup = script_test::RecordPopup;
    dr = &table;
    popups.clear();
    EXPECT_TRUE(CheckScriptPath("res://data/items.xml", "DM_Load"));
    EXPECT_TRUE(popups.empty());
    EXPECT_FALSE(CheckScriptPath("user://profile.xml", "DM_Load"));
    EXPECT_FALSE(CheckScriptPath(nullptr, "Include"));
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0].level, 1);
    EXPECT_EQ(popups[0].text,
              "Script path 'user://profile.xml' refused in DM_Load: only relative and res:// paths are allowed.\n");
    EXPECT_EQ(popups[1].text, "Script path '(null)' refused in Include: only relative and res:// paths are allowed.\n");
}

}  // namespace
