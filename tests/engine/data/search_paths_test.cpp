// Tests of the search paths: their order and changes, resolution of relative paths, and
// the ring of concrete paths with its probe that never touches existing files.
#include "engine/data/search_paths.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/data/manifest.h"
#include "tests/engine/data/file_system_test_support.h"

namespace {

using fs_test::CountMessages;
using fs_test::CountReports;
using fs_test::ListToVector;
using fs_test::MakeDirectories;
using fs_test::ReadNative;
using fs_test::ReadVirtual;
using fs_test::Reports;
using fs_test::WriteNative;
using test_support::ClearMessages;

class SearchPathTest : public fs_test::FileSystemTest {
protected:
    std::vector<std::string> Paths() { return ListToVector(DR_FileSystem_GetSearchPaths()); }

    std::vector<std::string> Names(const std::string& directory) {
        std::vector<std::string> names;
        DIR* handle = opendir(directory.c_str());
        if (!handle) return names;
        while (struct dirent* entry = readdir(handle)) {
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        }
        closedir(handle);
        return names;
    }
};

TEST_F(SearchPathTest, OneEntryPerPathWithATrailingSlash) {
    DR_FileSystem_AddSearchPath("res://data", false);
    DR_FileSystem_AddSearchPath("res://other/", false);
    DR_FileSystem_AddSearchPath("res://data/", false);
    EXPECT_EQ((std::vector<std::string>{"res://other/", "res://data/"}), Paths());
    DR_FileSystem_AddSearchPath("res://data", true);
    EXPECT_EQ((std::vector<std::string>{"res://data/", "res://other/"}), Paths());
    EXPECT_TRUE(DR_FileSystem_SearchPathExists("res://data"));
    EXPECT_TRUE(DR_FileSystem_SearchPathExists("res://data/"));
    EXPECT_FALSE(DR_FileSystem_SearchPathExists("res://dat"));
    EXPECT_FALSE(DR_FileSystem_SearchPathExists(nullptr));
}

TEST_F(SearchPathTest, PriorityOrder) {
    DR_FileSystem_AddSearchPath("res://a/", true);
    DR_FileSystem_AddSearchPath("res://b/", true);
    EXPECT_EQ((std::vector<std::string>{"res://b/", "res://a/"}), Paths());
    DR_FileSystem_AddSearchPath("res://a/", false);
    EXPECT_EQ((std::vector<std::string>{"res://b/", "res://a/"}), Paths());
    DR_FileSystem_AddSearchPath("res://c/", false);
    DR_FileSystem_AddSearchPath("res://b/", false);
    EXPECT_EQ((std::vector<std::string>{"res://a/", "res://c/", "res://b/"}), Paths());
    DR_FileSystem_AddSearchPath("res://", true);
    EXPECT_EQ("res://", Paths().front());
}

TEST_F(SearchPathTest, RefusedSearchPaths) {
    struct Case {
        const char* path;
        std::string report;
    };
    const Case cases[] = {
        {"user://x/", "File System AddSearchPath: path prefix is invalid in path 'user://x/', see AddSearchPath() for "
                      "more info."},
        {"cache://x/", "File System AddSearchPath: path prefix is invalid in path 'cache://x/', see AddSearchPath() "
                       "for more info."},
        {"mem://x/", "File System AddSearchPath: path prefix is invalid in path 'mem://x/', see AddSearchPath() for "
                     "more info."},
        {"res://a/../b", "File System AddSearchPath: path 'res://a/../b' is invalid, see IsPathValid() for more info."},
        {"data/", "File System AddSearchPath: path 'data/' is invalid, see IsPathValid() for more info."},
    };
    for (const Case& c : cases) {
        Reports().clear();
        DR_FileSystem_AddSearchPath(c.path, true);
        EXPECT_EQ(1, CountReports(c.report)) << c.path;
        EXPECT_TRUE(Paths().empty()) << c.path;
    }
    DR_FileSystem_AddSearchPath(nullptr, true);
    EXPECT_TRUE(Paths().empty());
}

TEST_F(SearchPathTest, RemovingSearchPaths) {
    DR_FileSystem_AddSearchPath("res://data/", false);
    DR_FileSystem_AddSearchPath("docs://mods/", false);
    DR_FileSystem_RemoveSearchPath("res://data");
    EXPECT_EQ((std::vector<std::string>{"docs://mods/"}), Paths());
    Reports().clear();
    DR_FileSystem_RemoveSearchPath("res://data");
    EXPECT_EQ(1, CountReports("File System RemoveSearchPath: path 'res://data/' was not found in search paths."));
    DR_FileSystem_RemoveSearchPath(nullptr);
    EXPECT_EQ(1u, Paths().size());
}

TEST_F(SearchPathTest, ManySearchPathsAreReportedAndKept) {
    for (int i = 0; i < 127; i++) DR_FileSystem_AddSearchPath(("res://p" + std::to_string(i) + "/").c_str(), false);
    EXPECT_TRUE(Reports().empty());
    DR_FileSystem_AddSearchPath("res://p127/", false);
    EXPECT_EQ(1, CountReports("File System AddSearchPath: search path array contains 128 paths."));
    DR_FileSystem_AddSearchPath("res://p128/", false);
    EXPECT_EQ(1, CountReports("File System AddSearchPath: search path array contains 129 paths."));
    EXPECT_EQ(129u, Paths().size());
}

TEST_F(SearchPathTest, AddingASearchPathLoadsItsManifest) {
    // Manifests stay for the whole process, so these names are used by no other test.
    struct Case {
        const char* search_path;
        std::string manifest_file;  // native
        const char* manifest;       // virtual
        const char* width;          // of "ui/both.png" in this manifest
    } cases[] = {
        {"res://sptest/ui/", res + "/manifest-sptest-ui.xml", "res://manifest-sptest-ui.xml", "1"},
        {"docs://sptest/mods/pack", user + "/documents/manifest-sptest-mods-pack.xml",
         "docs://manifest-sptest-mods-pack.xml", "2"},
    };
    const int before = DRI_Manifests.Count();
    for (const Case& c : cases) {
        WriteNative(c.manifest_file, std::string("<?xml version=\"1.0\"?>\n<root>\n<array id=\"files\">\n") +
                                         "<node id=\"ui/" + c.width + ".png\" w=\"16\" h=\"8\" />\n" +
                                         "<node id=\"ui/both.png\" w=\"" + c.width + "\" />\n</array>\n</root>\n");
    }
    for (const Case& c : cases) {
        ClearMessages();
        DR_FileSystem_AddSearchPath(c.search_path, false);
        EXPECT_EQ(1, CountMessages(std::string("Added manifest '") + c.manifest + "'.")) << c.search_path;
        ASSERT_GT(DRI_Manifests.Count(), 0);
        EXPECT_STREQ(c.manifest, DRI_Manifests[0]->GetFileName());
        // Its nodes are found, the newest manifest winning for a file both list.
        DMNode* own = DRI_FindManifestNode((std::string("ui/") + c.width + ".png").c_str());
        ASSERT_NE(nullptr, own) << c.search_path;
        EXPECT_STREQ("8", own->GetValue("h"));
        DMNode* both = DRI_FindManifestNode("ui/both.png");
        ASSERT_NE(nullptr, both);
        EXPECT_STREQ(c.width, both->GetValue("w"));
    }
    EXPECT_EQ(before + 2, DRI_Manifests.Count());
    EXPECT_EQ(before + 2, DRI_ManifestArrays.Count());

    // Adding a search path again, or one without a manifest file, or the bare root, adds
    // nothing; removing a search path keeps its manifest.
    ClearMessages();
    DR_FileSystem_AddSearchPath("res://sptest/ui/", true);
    DR_FileSystem_AddSearchPath("res://sptest/none/", true);
    DR_FileSystem_AddSearchPath("res://", true);
    DR_FileSystem_RemoveSearchPath("res://sptest/ui/");
    EXPECT_EQ(before + 2, DRI_Manifests.Count());
    EXPECT_EQ(0, CountMessages("Added manifest 'res://manifest-sptest-ui.xml'."));
    ASSERT_NE(nullptr, DRI_FindManifestNode("ui/1.png"));
    EXPECT_STREQ("2", DRI_FindManifestNode("ui/both.png")->GetValue("w"));
}

TEST_F(SearchPathTest, RelativePathsResolveToTheFirstSearchPathHoldingThem) {
    MakeDirectories(res + "/base/actors");
    MakeDirectories(user + "/documents/mod/actors");
    WriteNative(res + "/base/actors/a.xml", "base a");
    WriteNative(res + "/base/actors/b.xml", "base b");
    WriteNative(user + "/documents/mod/actors/a.xml", "mod a");
    DR_FileSystem_AddSearchPath("res://base/", false);
    DR_FileSystem_AddSearchPath("docs://mod/", true);

    int index = -1;
    EXPECT_EQ(user + "/documents/mod/actors/a.xml", DRI_FindInSearchPaths("actors/a.xml", &index).c_str());
    EXPECT_EQ(DRI_SCHEME_DOCS, index);
    EXPECT_EQ(res + "/base/actors/b.xml", DRI_FindInSearchPaths("actors/b.xml", &index).c_str());
    EXPECT_EQ(DRI_SCHEME_RES, index);
    EXPECT_STREQ("", DRI_FindInSearchPaths("actors/c.xml", &index).c_str());

    EXPECT_EQ("mod a", ReadVirtual("actors/a.xml"));
    EXPECT_EQ("base b", ReadVirtual("actors/b.xml"));
    EXPECT_FALSE(DR_FileSystem_FileExists("actors/c.xml"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("actors/c.xml", "r"));

    DR_FileSystem_RemoveSearchPath("docs://mod/");
    EXPECT_EQ("base a", ReadVirtual("actors/a.xml"));
}

TEST_F(SearchPathTest, PathRingFindsExistingFiles) {
    MakeDirectories(res + "/fonts");
    WriteNative(res + "/fonts/f.fnt", "font");
    DR_FileSystem_AddSearchPath("res://", false);
    DR_FileSystem_AddSearchPath("docs://", true);
    EXPECT_STREQ("res://fonts/f.fnt", DRI_GetPath("fonts/f.fnt", true));
    EXPECT_EQ(nullptr, DRI_GetPath("fonts/g.fnt", true));
    EXPECT_STREQ("res://fonts/f.fnt", DRI_GetPath("res://fonts/f.fnt", true));
    EXPECT_EQ(nullptr, DRI_GetPath("res://fonts/g.fnt", true));
}

TEST_F(SearchPathTest, PathRingFindsWhereAFileCanBeCreated) {
    DR_FileSystem_AddSearchPath("res://", false);
    DR_FileSystem_AddSearchPath("docs://", false);
    // Resources are read-only, so the documents search path takes the new file.
    EXPECT_STREQ("docs://out.fnt", DRI_GetPath("out.fnt", false));
    EXPECT_EQ(nullptr, DRI_GetPath("missing/out.fnt", false));
    EXPECT_STREQ("cache://out.bin", DRI_GetPath("cache://out.bin", false));
    EXPECT_EQ(nullptr, DRI_GetPath("res://out.bin", false));
    // The probes leave nothing behind.
    EXPECT_TRUE(Names(user + "/documents").empty());
    EXPECT_TRUE(Names(user + "/cache").empty());
    EXPECT_TRUE(Names(res).empty());
}

TEST_F(SearchPathTest, PathRingProbeNeverTouchesAnExistingFile) {
    WriteNative(user + "/documents/out.fnt", "precious");
    WriteNative(user + "/cache/c.bin", "cached");
    DR_FileSystem_AddSearchPath("docs://", false);
    EXPECT_STREQ("docs://out.fnt", DRI_GetPath("out.fnt", false));
    EXPECT_STREQ("cache://c.bin", DRI_GetPath("cache://c.bin", false));
    EXPECT_EQ("precious", ReadNative(user + "/documents/out.fnt"));
    EXPECT_EQ("cached", ReadNative(user + "/cache/c.bin"));
    EXPECT_EQ((std::vector<std::string>{"out.fnt"}), Names(user + "/documents"));
}

// A generated resource's new folder is made level by level below the search path whose
// directory takes new files, where the resolution of its files then looks; a file in the way,
// an empty path or a path leaving the base directory makes nothing.
TEST_F(SearchPathTest, GeneratedResourceFoldersAreMadeWhereTheirFilesWillBeWritten) {
    MakeDirectories(res + "/data");
    DR_FileSystem_AddSearchPath("res://data/", false);
    EXPECT_TRUE(DRI_CreateGeneratedResourceDirectory("stages/new-stage/"));
    struct stat info;
    ASSERT_EQ(0, stat((res + "/data/stages/new-stage").c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    const String index = DRI_ResolveWritePath("stages/new-stage/index.xml", nullptr);
    EXPECT_EQ(res + "/data/stages/new-stage/index.xml", std::string(index.c_str()));
    // Again: the folder is there already.
    EXPECT_TRUE(DRI_CreateGeneratedResourceDirectory("stages/new-stage"));

    WriteNative(res + "/data/stages/file", "text");
    for (const char* refused : {"stages/file/below", "", "../outside", "stages/../../outside"}) {
        EXPECT_FALSE(DRI_CreateGeneratedResourceDirectory(refused)) << refused;
    }
    EXPECT_NE(0, stat((root + "/outside").c_str(), &info));
    EXPECT_NE(0, stat((res + "/outside").c_str(), &info));

    // A "res://" folder is the content's own, whatever search path would take a new file.
    EXPECT_TRUE(DRI_CreateGeneratedResourceDirectory("res://data/new-levels/first"));
    EXPECT_EQ(0, stat((res + "/data/new-levels/first").c_str(), &info));
    EXPECT_FALSE(DRI_CreateGeneratedResourceDirectory("user://elsewhere"));
}

TEST_F(SearchPathTest, PathRingProbesMemoryAndSaveWithoutLeavingFiles) {
    EXPECT_STREQ("mem://probe/x", DRI_GetPath("mem://probe/x", false));
    EXPECT_FALSE(DR_FileSystem_FileExists("mem://probe/x"));
    ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
    EXPECT_STREQ("save://p.xml", DRI_GetPath("save://p.xml", false));
    DR_FileSystem_Unmount("save");
    EXPECT_TRUE(Names(user + "/save").empty());
}

TEST_F(SearchPathTest, PathRingReusesItsBuffersAfter32Calls) {
    WriteNative(user + "/cache/c.bin", "c");
    const char* first = DRI_GetPath("cache://c.bin", true);
    ASSERT_NE(nullptr, first);
    for (int i = 0; i < 31; i++) EXPECT_NE(first, DRI_GetPath("cache://c.bin", true));
    EXPECT_EQ(first, DRI_GetPath("cache://c.bin", true));
}

TEST_F(SearchPathTest, ThreadsResolveAndOpenWhileSearchPathsChange) {
    MakeDirectories(res + "/base");
    WriteNative(res + "/base/shared.txt", "shared");
    DR_FileSystem_AddSearchPath("res://base/", false);
    DRI_SetOpenFileTracking(true);

    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; t++) {
        workers.emplace_back([t, &failures] {
            std::string own = "mem://worker" + std::to_string(t);
            for (int i = 0; i < 200; i++) {
                if (ReadVirtual("shared.txt") != "shared") failures++;
                dr_file_t* file = DR_FileSystem_OpenFile(own.c_str(), "w");
                if (!file || DR_FileSystem_WriteFile("x", 1, file) != 1) failures++;
                DR_FileSystem_CloseFile(file);
            }
        });
    }
    // The list changes behind the workers' backs; res://base/ stays in it throughout.
    for (int i = 0; i < 200; i++) {
        DR_FileSystem_AddSearchPath("res://extra/", i % 2 == 0);
        DR_FileSystem_RemoveSearchPath("res://extra/");
    }
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_TRUE(ListToVector(DRI_GetOpenFilePaths()).empty());
}

}  // namespace
