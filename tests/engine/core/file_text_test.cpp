#include "engine/core/file_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/root_services.h"
#include "tests/support/test_engine.h"

namespace {

// A file system of a few search paths and existing files, recording what it was asked.
std::vector<std::string> g_search_paths;
std::set<std::string> g_existing;
std::vector<std::string> g_asked;
std::string g_written;
int g_list_requests = 0;

dr_string_list_t* FakeGetSearchPaths() {
    g_list_requests++;
    auto* list = new dr_string_list_t{};
    list->count = static_cast<int>(g_search_paths.size());
    list->items = list->count ? new char*[list->count] : nullptr;
    for (int i = 0; i < list->count; i++) list->items[i] = strdup(g_search_paths[i].c_str());
    return list;
}

bool FakeFileExists(const char* path) {
    g_asked.push_back(path);
    return g_existing.count(path) > 0;
}

size_t FakeWriteFile(const void* source, size_t byte_count, dr_file_t*) {
    g_written.append(static_cast<const char*>(source), byte_count);
    return byte_count;
}

class FileTextTest : public testing::Test {
protected:
    void SetUp() override {
        dr_file_system_api_t* fs = engine_.Fake(&dr_api_t::fs);
        fs->DR_FileSystem_GetSearchPaths = FakeGetSearchPaths;
        fs->DR_FileSystem_FileExists = FakeFileExists;
        fs->DR_FileSystem_WriteFile = FakeWriteFile;
        g_search_paths = {"user://mods/a/", "res://"};
        g_existing.clear();
        g_asked.clear();
        g_written.clear();
        g_list_requests = 0;
    }

    test_support::TestEngine engine_;
};

TEST_F(FileTextTest, FindsTheFirstExistingCandidateInPriorityOrder) {
    struct Case {
        std::set<std::string> existing;
        const char* path;
        const char* expected;
        size_t asked;
    } cases[] = {
        {{"user://mods/a/ui/main.xml", "res://ui/main.xml"}, "ui/main.xml", "user://mods/a/ui/main.xml", 1},
        {{"res://ui/main.xml"}, "ui/main.xml", "res://ui/main.xml", 2},
        {{}, "ui/main.xml", "", 2},
    };
    for (const Case& c : cases) {
        g_existing = c.existing;
        g_asked.clear();
        String found = FindFileInSearchPaths(c.path);
        EXPECT_STREQ(found.c_str(), c.expected) << c.path;
        EXPECT_EQ(g_asked.size(), c.asked);
    }
}

TEST_F(FileTextTest, PathWithSchemeIsReturnedWithoutAskingTheFileSystem) {
    String found = FindFileInSearchPaths("res://a.xml");
    EXPECT_STREQ(found.c_str(), "res://a.xml");
    EXPECT_EQ(g_list_requests, 0);
    EXPECT_TRUE(g_asked.empty());
}

TEST_F(FileTextTest, NoSearchPathsFindsNothing) {
    g_search_paths.clear();
    EXPECT_TRUE(FindFileInSearchPaths("a.xml").IsEmpty());
    EXPECT_TRUE(FindFileInSearchPaths(nullptr).IsEmpty());
}

TEST_F(FileTextTest, FilePrintfWritesTheFormattedTextWithoutTerminator) {
    EXPECT_EQ(FilePrintf(nullptr, "%s=%d;", "lives", 3), 8u);
    std::string long_text(5000, 'x');
    EXPECT_EQ(FilePrintf(nullptr, "%s", long_text.c_str()), 5000u);
    EXPECT_EQ(g_written, "lives=3;" + long_text);
}

}  // namespace
