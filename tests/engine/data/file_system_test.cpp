// Tests of the file-system operations on a fresh resource and documents directory:
// start-up, native paths, reports, opening and tracking, listings and directories.
#include "engine/data/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/data/file_system_test_support.h"

namespace {

using fs_test::CountReports;
using fs_test::Exists;
using fs_test::IsDirectory;
using fs_test::ListToVector;
using fs_test::ReadNative;
using fs_test::ReadVirtual;
using fs_test::Reports;
using fs_test::WriteNative;
using fs_test::WriteVirtual;

class FileSystemOperationsTest : public fs_test::FileSystemTest {};

// ---- Start-up ----

TEST_F(FileSystemOperationsTest, UserDirectoryTreeIsCreatedAtStartUp) {
    EXPECT_TRUE(IsDirectory(user));
    EXPECT_TRUE(IsDirectory(user + "/cache"));
    EXPECT_TRUE(IsDirectory(user + "/documents"));
    EXPECT_TRUE(IsDirectory(user + "/logs"));
    // The save directory is made by the first mount only.
    EXPECT_FALSE(Exists(user + "/save"));
    ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
    EXPECT_TRUE(IsDirectory(user + "/save"));
    DR_FileSystem_Unmount("save");
}

TEST_F(FileSystemOperationsTest, BaseDirectoriesOfEachScheme) {
    EXPECT_EQ(res, DRI_BasePaths[0].c_str());
    EXPECT_EQ(user + "/cache", DRI_BasePaths[1].c_str());
    EXPECT_EQ(user + "/documents", DRI_BasePaths[2].c_str());
    EXPECT_STREQ("http://", DRI_BasePaths[3].c_str());
    EXPECT_EQ(user + "/logs", DRI_BasePaths[4].c_str());
    EXPECT_STREQ("", DRI_BasePaths[5].c_str());
    EXPECT_STREQ("", DRI_BasePaths[6].c_str());
    EXPECT_EQ(user + "/save", DRI_BasePaths[7].c_str());
    EXPECT_EQ(user, DRI_BasePaths[8].c_str());
    EXPECT_STREQ("", DRI_BasePaths[9].c_str());
}

TEST_F(FileSystemOperationsTest, BaseDirectoriesAreNormalised) {
    DRI_ShutdownFileSystem();
    std::string climbing = root + "/res/../documents";
    DRI_LinuxOptions.user_dir = climbing.c_str();
    ASSERT_TRUE(DRI_InitFileSystem());
    EXPECT_EQ(documents, DRI_BasePaths[8].c_str());
}

TEST_F(FileSystemOperationsTest, UserDirectoryNamesFollowTheEngineRules) {
    DRI_ShutdownFileSystem();
    snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "%s", "");
    snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "My Game: 2");
    ASSERT_TRUE(DRI_InitFileSystem());
    DRI_InitUserDirectories();
    EXPECT_EQ(documents + "/Drabex/My_Game__2", DRI_BasePaths[8].c_str());
    EXPECT_TRUE(IsDirectory(documents + "/Drabex/My_Game__2/logs"));
}

// A developer name from the configuration is one folder below the documents directory.
TEST_F(FileSystemOperationsTest, DeveloperNameStaysOneFolderBelowTheDocuments) {
    struct Case {
        const char* developer;
        const char* folder;
    } cases[] = {
        {"../../x", ".._.._x"}, {"..", "__"}, {".", "_"}, {"a/b\\c", "a_b_c"},
        {"tab\there", "tab_here"}, {"Drabex Games", "Drabex Games"}, {"a..b", "a..b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.developer);
        char name[64];
        snprintf(name, sizeof(name), "%s", c.developer);
        DRI_MakeDeveloperFolderName(name);
        EXPECT_STREQ(c.folder, name);
    }
    DRI_ShutdownFileSystem();
    snprintf(DRI_ConfiguredProgram.developer_name, sizeof(DRI_ConfiguredProgram.developer_name), "%s", "../../x");
    snprintf(DRI_ConfiguredProgram.user_dir_name, sizeof(DRI_ConfiguredProgram.user_dir_name), "Game");
    ASSERT_TRUE(DRI_InitFileSystem());
    DRI_InitUserDirectories();
    EXPECT_EQ(documents + "/.._.._x/Game", DRI_BasePaths[8].c_str());
    EXPECT_TRUE(IsDirectory(documents + "/.._.._x/Game/logs"));
}

TEST_F(FileSystemOperationsTest, MissingDocumentsDirectoryIsReportedAndNothingIsCreated) {
    DRI_ShutdownFileSystem();
    std::string too_long = "/" + std::string(300, 'd');
    DRI_LinuxOptions.user_dir = too_long.c_str();
    ASSERT_TRUE(DRI_InitFileSystem());
    EXPECT_EQ(1, CountReports("File System: failed to initialize one or more critical base paths."));
    DRI_InitUserDirectories();
    // Nothing lands relative to the working directory.
    EXPECT_FALSE(DR_FileSystem_CreateDirectory("cache://x"));
    EXPECT_FALSE(WriteVirtual("logs://run.txt", "x"));
    EXPECT_FALSE(Exists("x"));
}

TEST_F(FileSystemOperationsTest, UmaskIsLeftAlone) {
    DRI_ShutdownFileSystem();
    mode_t before = umask(027);
    ASSERT_TRUE(DRI_InitFileSystem());
    DRI_InitUserDirectories();
    ASSERT_TRUE(DR_FileSystem_CreateDirectory("docs://a/b"));
    ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
    DR_FileSystem_Unmount("save");
    mode_t after = umask(before);
    EXPECT_EQ(027u, after);
    // Directories are made under the user's mask.
    struct stat status;
    ASSERT_EQ(0, stat((user + "/documents/a/b").c_str(), &status));
    EXPECT_EQ(0750u, status.st_mode & 0777);
    ASSERT_EQ(0, stat((user + "/save").c_str(), &status));
    EXPECT_EQ(0750u, status.st_mode & 0777);
}

// ---- Native paths ----

TEST_F(FileSystemOperationsTest, NativePathOfEachScheme) {
    struct Case {
        int index;
        const char* path;
        std::string native;
    };
    const Case cases[] = {
        {0, "res://data/a.xml", res + "/data/a.xml"},
        {0, "res://", res + "/"},
        {1, "cache://c.bin", user + "/cache/c.bin"},
        {2, "docs://Mods/x", user + "/documents/Mods/x"},
        {3, "http://host/file", "http://host/file"},
        {4, "logs://run.log", user + "/logs/run.log"},
        {5, "mem://scratch/a", "scratch/a"},
        {7, "save://p.xml", user + "/save/p.xml"},
        {8, "user://cache", user + "/cache"},
        {11, "a.xml", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.native, ConvertPathToNativePath(c.index, c.path).c_str()) << c.path;
    }
}

TEST_F(FileSystemOperationsTest, LongHttpNativePathIsReportedAndUsed) {
    std::string url = "http://" + std::string(254, 'h');
    ASSERT_EQ(261u, url.size());
    EXPECT_EQ(url, ConvertPathToNativePath(3, url.c_str()).c_str());
    std::string expected = "File System ConvertPathToNativePath: local native path '" + url + "' of path '" + url +
                           "' is too long (max 260 characters).";
    EXPECT_EQ(1, CountReports(expected));
    Reports().clear();
    std::string fits = "http://" + std::string(253, 'h');
    EXPECT_EQ(fits, ConvertPathToNativePath(3, fits.c_str()).c_str());
    EXPECT_TRUE(Reports().empty());
}

// ---- Reports of invalid paths ----

TEST_F(FileSystemOperationsTest, InvalidPathsAreReportedWithTheOperationName) {
    struct Case {
        const char* operation;
        bool (*call)();
    };
    const Case cases[] = {
        {"CreateDirectory", [] { return DR_FileSystem_CreateDirectory("user://a/../b"); }},
        {"DeleteDirectory", [] { return DR_FileSystem_DeleteDirectory("user://a/../b", false); }},
        {"DeleteFile", [] { return DR_FileSystem_DeleteFile("user://a/../b"); }},
        {"OpenPath", [] { return DR_FileSystem_OpenPath("user://a/../b"); }},
        {"OpenFile", [] { return DR_FileSystem_OpenFile("user://a/../b", "r") != nullptr; }},
        {"GetFileInfo",
         [] {
             dr_file_info_t info{};
             return DR_FileSystem_GetFileInfo("user://a/../b", &info);
         }},
        {"FindFiles",
         [] {
             dr_string_list_t* list = DR_FileSystem_FindFiles("user://a/../b", "*", false);
             bool empty = list && list->count == 0;
             DR_ReleaseStringList(list);
             return !empty;
         }},
        {"ShowNativeFileSelectDialog",
         [] { return DR_FileSystem_ShowNativeFileSelectDialog("user://a/../b", "*.xml", 1) != nullptr; }},
    };
    for (const Case& c : cases) {
        Reports().clear();
        EXPECT_FALSE(c.call()) << c.operation;
        ASSERT_EQ(1u, Reports().size()) << c.operation;
        EXPECT_EQ(1, Reports()[0].first);
        EXPECT_EQ(std::string("File System ") + c.operation +
                      ": path 'user://a/../b' is invalid, see IsPathValid() for more info.",
                  Reports()[0].second);
    }
}

TEST_F(FileSystemOperationsTest, SilentFailures) {
    EXPECT_FALSE(DR_FileSystem_FileExists("user://a/../b"));
    EXPECT_FALSE(DR_FileSystem_FileExists(""));
    EXPECT_FALSE(DR_FileSystem_FileExists(nullptr));
    EXPECT_FALSE(DR_FileSystem_IsPathValid("res://"));
    EXPECT_TRUE(DR_FileSystem_IsPathValid("res://a"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile(nullptr, "r"));
    EXPECT_FALSE(DR_FileSystem_CreateDirectory(nullptr));
    EXPECT_FALSE(DR_FileSystem_CreateDirectory("res://newdir"));
    EXPECT_FALSE(DR_FileSystem_DeleteFile("res://a.txt"));
    EXPECT_FALSE(DR_FileSystem_DeleteDirectory("res://d", false));
    EXPECT_FALSE(DR_FileSystem_CreateDirectory("ugc://x"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("ugc://x", "r"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("http://host/x.xml", "r"));  // refused before any lookup
    dr_file_info_t info{};
    EXPECT_FALSE(DR_FileSystem_GetFileInfo("res://a.txt", nullptr));
    EXPECT_FALSE(DR_FileSystem_GetFileInfo("missing.txt", &info));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FileSystemOperationsTest, TraversalIsRefusedEverywhere) {
    WriteNative(root + "/secret.txt", "secret");
    const char* climbing[] = {"res://../secret.txt", "res://../../etc/passwd", "user://a/../../x",
                              "user://../../secret.txt", "docs://../../../../secret.txt", "../secret.txt"};
    for (const char* path : climbing) {
        EXPECT_EQ(nullptr, DR_FileSystem_OpenFile(path, "r")) << path;
        EXPECT_EQ(nullptr, DR_FileSystem_OpenFile(path, "w")) << path;
        EXPECT_FALSE(DR_FileSystem_FileExists(path)) << path;
        EXPECT_FALSE(DR_FileSystem_DeleteFile(path)) << path;
    }
    DR_FileSystem_AddSearchPath("res://../", true);
    EXPECT_FALSE(DR_FileSystem_SearchPathExists("res://../"));
    EXPECT_EQ("secret", ReadNative(root + "/secret.txt"));
}

// ---- Opening, reading and writing ----

TEST_F(FileSystemOperationsTest, WriteThenReadBack) {
    ASSERT_TRUE(WriteVirtual("docs://a.txt", "hello"));
    EXPECT_EQ("hello", ReadNative(user + "/documents/a.txt"));
    ASSERT_TRUE(WriteVirtual("docs://a.txt", " world", "a"));
    EXPECT_EQ("hello world", ReadVirtual("docs://a.txt"));

    dr_file_t* file = DR_FileSystem_OpenFile("docs://a.txt", "r");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(11, file->size);
    EXPECT_STREQ("docs://a.txt", file->path);
    char buffer[5];
    EXPECT_EQ(0, DR_FileSystem_SeekFile(file, -5, 2));
    EXPECT_EQ(6, DR_FileSystem_GetFilePosition(file));
    // A null buffer reads nothing and leaves the position.
    EXPECT_EQ(0u, DR_FileSystem_ReadFile(nullptr, 5, file));
    EXPECT_EQ(6, DR_FileSystem_GetFilePosition(file));
    EXPECT_EQ(5u, DR_FileSystem_ReadFile(buffer, 5, file));
    EXPECT_EQ("world", std::string(buffer, 5));
    EXPECT_EQ(0u, DR_FileSystem_WriteFile("x", 1, file));
    DR_FileSystem_CloseFile(file);

    // Opened for writing, the size is 0.
    file = DR_FileSystem_OpenFile("docs://a.txt", "w");
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(0, file->size);
    DR_FileSystem_CloseFile(file);
}

TEST_F(FileSystemOperationsTest, ResourcesAreReadOnly) {
    WriteNative(res + "/x.txt", "resource");
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("res://x.txt", "w"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("res://x.txt", "a"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("res://new.txt", "wb"));
    EXPECT_TRUE(Reports().empty());
    // Also when reached through a search path.
    DR_FileSystem_AddSearchPath("res://", false);
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("x.txt", "w"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("x.txt", "a"));
    EXPECT_EQ("resource", ReadNative(res + "/x.txt"));
    EXPECT_EQ("resource", ReadVirtual("x.txt"));
}

TEST_F(FileSystemOperationsTest, RelativePathsNeverCreateFiles) {
    DR_FileSystem_AddSearchPath("docs://", false);
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("new.txt", "w"));
    EXPECT_FALSE(Exists(user + "/documents/new.txt"));
    // An existing file found through a writable search path can be rewritten.
    WriteNative(user + "/documents/old.txt", "old");
    EXPECT_TRUE(WriteVirtual("old.txt", "new"));
    EXPECT_EQ("new", ReadNative(user + "/documents/old.txt"));
}

TEST_F(FileSystemOperationsTest, DirectoriesDoNotOpenAsFiles) {
    ASSERT_TRUE(DR_FileSystem_CreateDirectory("docs://folder"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("docs://folder", "r"));
    EXPECT_FALSE(DR_FileSystem_FileExists("docs://folder"));
}

TEST_F(FileSystemOperationsTest, InvalidModeIsReportedOnceTheEngineIsInitialised) {
    WriteNative(user + "/documents/a.txt", "a");
    DRI_SetOpenFileTracking(true);
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("docs://a.txt", "x"));
    EXPECT_EQ(1, CountReports("File System OpenFile: mode is invalid, see OpenFile() for more info."));
    Reports().clear();
    // Log files are opened without the mode check, and an unknown mode opens nothing.
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("logs://run.log", "x"));
    EXPECT_TRUE(Reports().empty());
    DRI_SetOpenFileTracking(false);
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("docs://a.txt", "x"));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FileSystemOperationsTest, SixteenthOpenFileIsReported) {
    DRI_SetOpenFileTracking(true);
    std::vector<dr_file_t*> files;
    for (int i = 0; i < 15; i++) {
        files.push_back(DR_FileSystem_OpenFile(("docs://f" + std::to_string(i) + ".txt").c_str(), "w"));
        ASSERT_NE(nullptr, files.back());
    }
    EXPECT_TRUE(Reports().empty());
    files.push_back(DR_FileSystem_OpenFile("docs://f15.txt", "w"));
    ASSERT_NE(nullptr, files.back());
    EXPECT_EQ(1, CountReports("File System OpenFile: 16 files are open at the same time, last file opened is "
                              "'docs://f15.txt'."));

    // Closing one and opening another reports again.
    Reports().clear();
    DR_FileSystem_CloseFile(files.back());
    files.pop_back();
    files.push_back(DR_FileSystem_OpenFile("docs://g.txt", "w"));
    EXPECT_EQ(1, CountReports("File System OpenFile: 16 files are open at the same time, last file opened is "
                              "'docs://g.txt'."));

    // Log files are never tracked.
    Reports().clear();
    dr_file_t* log = DR_FileSystem_OpenFile("logs://run.log", "w");
    ASSERT_NE(nullptr, log);
    EXPECT_TRUE(Reports().empty());

    std::vector<std::string> open = ListToVector(DRI_GetOpenFilePaths());
    EXPECT_EQ(16u, open.size());
    EXPECT_EQ("docs://f0.txt", open.front());
    EXPECT_EQ("docs://g.txt", open.back());

    for (dr_file_t* file : files) DR_FileSystem_CloseFile(file);
    DR_FileSystem_CloseFile(log);
    EXPECT_TRUE(ListToVector(DRI_GetOpenFilePaths()).empty());
}

TEST_F(FileSystemOperationsTest, OnlyTheLogExtensionMarksALogFile) {
    DRI_SetOpenFileTracking(true);
    struct Row {
        const char* path;
        bool tracked;
    } rows[] = {
        {"logs://run.log", false},
        {"docs://catalog.logbook", true},
        {"docs://blog.login.txt", true},
        {"docs://x.log.bak", true},
    };
    for (const Row& row : rows) {
        dr_file_t* file = DR_FileSystem_OpenFile(row.path, "w");
        ASSERT_NE(nullptr, file) << row.path;
        const std::vector<std::string> open = ListToVector(DRI_GetOpenFilePaths());
        EXPECT_EQ(row.tracked, open.size() == 1 && open[0] == row.path) << row.path;
        DR_FileSystem_CloseFile(file);
    }
    // A log path with a mode that is not valid is still refused.
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("docs://notes.log.txt", "x"));
    DRI_SetOpenFileTracking(false);
}

TEST_F(FileSystemOperationsTest, FilesOpenedBeforeInitialisationAreNotTracked) {
    dr_file_t* early = DR_FileSystem_OpenFile("docs://early.txt", "w");
    ASSERT_NE(nullptr, early);
    DRI_SetOpenFileTracking(true);
    EXPECT_TRUE(ListToVector(DRI_GetOpenFilePaths()).empty());
    dr_file_t* late = DR_FileSystem_OpenFile("docs://late.txt", "w");
    EXPECT_EQ((std::vector<std::string>{"docs://late.txt"}), ListToVector(DRI_GetOpenFilePaths()));
    DR_FileSystem_CloseFile(early);
    // A handle closed after tracking stopped still leaves the list.
    DRI_SetOpenFileTracking(false);
    DR_FileSystem_CloseFile(late);
    EXPECT_TRUE(ListToVector(DRI_GetOpenFilePaths()).empty());
}

TEST_F(FileSystemOperationsTest, HandlesClosedAfterShutdownAreReleasedOnce) {
    ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
    dr_file_t* memory = DR_FileSystem_OpenFile("mem://open.bin", "w");
    dr_file_t* save = DR_FileSystem_OpenFile("save://open.xml", "w");
    dr_file_t* native = DR_FileSystem_OpenFile("docs://open.txt", "w");
    ASSERT_NE(nullptr, memory);
    ASSERT_NE(nullptr, save);
    ASSERT_NE(nullptr, native);
    ASSERT_TRUE(WriteVirtual("mem://closed.bin", "kept until shutdown"));
    DRI_ShutdownFileSystem();
    // The open save file was not committed half-written.
    EXPECT_FALSE(Exists(user + "/save/open.xml"));
    DR_FileSystem_CloseFile(memory);
    DR_FileSystem_CloseFile(save);
    DR_FileSystem_CloseFile(native);
    // Also once a new file system runs.
    ASSERT_TRUE(DRI_InitFileSystem());
    dr_file_t* again = DR_FileSystem_OpenFile("mem://again.bin", "w");
    ASSERT_NE(nullptr, again);
    DRI_ShutdownFileSystem();
    ASSERT_TRUE(DRI_InitFileSystem());
    DR_FileSystem_CloseFile(again);
}

// ---- File information and existence ----

TEST_F(FileSystemOperationsTest, FileInformation) {
    WriteNative(res + "/info.bin", std::string(123, 'i'));
    dr_file_info_t info{};
    ASSERT_TRUE(DR_FileSystem_GetFileInfo("res://info.bin", &info));
    EXPECT_EQ(123, info.size);
    struct stat status;
    ASSERT_EQ(0, stat((res + "/info.bin").c_str(), &status));
    EXPECT_EQ(static_cast<int32_t>(status.st_mtime), info.modification_time);
    EXPECT_EQ(static_cast<int32_t>(status.st_ctime), info.status_change_time);
    EXPECT_EQ(static_cast<int32_t>(status.st_atime), info.access_time);

    DR_FileSystem_AddSearchPath("res://", false);
    dr_file_info_t relative{};
    ASSERT_TRUE(DR_FileSystem_GetFileInfo("info.bin", &relative));
    EXPECT_EQ(123, relative.size);

    for (const char* path : {"user://a.bin", "logs://a.log", "mem://a", "save://a"}) {
        Reports().clear();
        EXPECT_FALSE(DR_FileSystem_GetFileInfo(path, &info));
        EXPECT_EQ(1, CountReports(std::string("File System GetFileInfo: path prefix is invalid in path '") + path +
                                  "', see GetFileInfo() for more info."))
            << path;
    }
}

TEST_F(FileSystemOperationsTest, ExistenceIsForRegularFiles) {
    WriteNative(res + "/a.txt", "a");
    mkdir((res + "/dir").c_str(), 0777);
    EXPECT_TRUE(DR_FileSystem_FileExists("res://a.txt"));
    EXPECT_FALSE(DR_FileSystem_FileExists("res://dir"));
    EXPECT_FALSE(DR_FileSystem_FileExists("res://b.txt"));
    EXPECT_FALSE(DR_FileSystem_FileExists("a.txt"));
    DR_FileSystem_AddSearchPath("res://", false);
    EXPECT_TRUE(DR_FileSystem_FileExists("a.txt"));
}

// ---- Directories ----

TEST_F(FileSystemOperationsTest, DirectoriesAreCreatedAndRemoved) {
    EXPECT_TRUE(DR_FileSystem_CreateDirectory("docs://a/b/c/"));
    EXPECT_TRUE(IsDirectory(user + "/documents/a/b/c"));
    EXPECT_TRUE(DR_FileSystem_CreateDirectory("docs://a/b/c"));
    WriteNative(user + "/documents/a/b/c/f.txt", "f");

    // Only empty directories go, and with_files is refused even for an empty one.
    EXPECT_FALSE(DR_FileSystem_DeleteDirectory("docs://a/b/c", false));
    EXPECT_TRUE(DR_FileSystem_DeleteFile("docs://a/b/c/f.txt"));
    EXPECT_FALSE(DR_FileSystem_DeleteFile("docs://a/b/c/f.txt"));
    EXPECT_FALSE(DR_FileSystem_DeleteDirectory("docs://a/b/c", true));
    EXPECT_EQ(1, CountReports("File System DeleteDirectory: deleting directory 'docs://a/b/c' with existing files "
                              "is not allowed."));
    EXPECT_TRUE(IsDirectory(user + "/documents/a/b/c"));
    EXPECT_TRUE(DR_FileSystem_DeleteDirectory("docs://a/b/c/", false));
    EXPECT_FALSE(Exists(user + "/documents/a/b/c"));
}

TEST_F(FileSystemOperationsTest, DirectoryOverAFileFails) {
    WriteNative(user + "/documents/plain", "x");
    EXPECT_FALSE(DR_FileSystem_CreateDirectory("docs://plain"));
    EXPECT_FALSE(DR_FileSystem_CreateDirectory("docs://plain/below"));
}

// ---- Replacing whole files ----

class FileSystemReplaceTest : public fs_test::FileSystemTest {
protected:
    static bool Replace(const char* path, const std::string& content) {
        return DRI_ReplaceFile(path, content.data(), content.size());
    }
};

TEST_F(FileSystemReplaceTest, WritesTheWholeFileWhereThePathLeads) {
    fs_test::MakeDirectories(user + "/documents/mod");
    fs_test::MakeDirectories(res + "/base");
    WriteNative(user + "/documents/mod/shared.txt", "mod shared");
    WriteNative(res + "/base/shared.txt", "base shared");
    DR_FileSystem_AddSearchPath("docs://mod/", false);
    DR_FileSystem_AddSearchPath("res://base/", false);
    WriteNative(user + "/old.txt", "an older and longer text");
    WriteNative(user + "/documents/emptied.txt", "something");

    const std::string binary("a\0b\n\xff", 5);
    struct Case {
        const char* path;
        std::string content;
        std::string directory;  // native directory of the file
        const char* name;
    } cases[] = {
        {"user://old.txt", "new", user, "old.txt"},
        {"cache://fresh.bin", binary, user + "/cache", "fresh.bin"},
        {"docs://emptied.txt", "", user + "/documents", "emptied.txt"},
        // A relative path replaces the file the first search path holding it has.
        {"shared.txt", "replaced", user + "/documents/mod", "shared.txt"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> before = fs_test::DirectoryNames(c.directory);
        EXPECT_TRUE(Replace(c.path, c.content)) << c.path;
        EXPECT_EQ(c.content, ReadNative(c.directory + "/" + c.name)) << c.path;
        // Nothing but the file itself is left in its directory.
        std::vector<std::string> expected = before;
        if (std::find(expected.begin(), expected.end(), c.name) == expected.end()) expected.push_back(c.name);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, fs_test::DirectoryNames(c.directory)) << c.path;
    }
    EXPECT_EQ("base shared", ReadNative(res + "/base/shared.txt"));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(FileSystemReplaceTest, TheNewFileIsTheOwnersAndOthersGetNoMoreThanBefore) {
    struct Case {
        mode_t before;
        mode_t after;
    } cases[] = {
        {0600, 0600},
        {0640, 0640},
        // A file nobody could read does not pass that on: the owner can read what was written.
        {0000, 0600},
        {0200, 0600},
    };
    const mode_t mask = umask(0);
    umask(mask);
    for (const Case& c : cases) {
        WriteNative(user + "/private.txt", "old");
        ASSERT_EQ(0, chmod((user + "/private.txt").c_str(), c.before));
        ASSERT_TRUE(Replace("user://private.txt", "new")) << std::oct << c.before;
        struct stat status;
        ASSERT_EQ(0, stat((user + "/private.txt").c_str(), &status));
        EXPECT_EQ(c.after & ~mask, status.st_mode & 0777) << std::oct << c.before;
        EXPECT_EQ("new", ReadNative(user + "/private.txt"));
    }
}

TEST_F(FileSystemReplaceTest, WritesMemoryAndSaveFilesPlainly) {
    ASSERT_TRUE(Replace("mem://m.bin", "first"));
    ASSERT_TRUE(Replace("mem://m.bin", "second"));
    EXPECT_EQ("second", ReadVirtual("mem://m.bin"));

    ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
    WriteNative(user + "/save/p.xml", "old profile");
    ASSERT_TRUE(Replace("save://p.xml", "new profile"));
    // The save mount reaches the disk at unmount.
    EXPECT_EQ("old profile", ReadNative(user + "/save/p.xml"));
    DR_FileSystem_Unmount("save");
    EXPECT_EQ("new profile", ReadNative(user + "/save/p.xml"));
    EXPECT_EQ((std::vector<std::string>{"p.xml"}), fs_test::DirectoryNames(user + "/save"));
}

TEST_F(FileSystemReplaceTest, RefusesResourcesAndPathsThatLeadNowhere) {
    WriteNative(res + "/r.txt", "resource");
    fs_test::MakeDirectories(res + "/base");
    WriteNative(res + "/base/only.txt", "base only");
    DR_FileSystem_AddSearchPath("res://base/", false);
    DR_FileSystem_AddSearchPath("docs://", false);
    struct Case {
        const char* path;
        const char* report;  // null: refused silently
    } cases[] = {
        {"res://r.txt", nullptr},
        {"res://new.txt", nullptr},
        {"only.txt", nullptr},     // relative, found below a resource search path
        {"nowhere.txt", nullptr},  // relative, in no search path: never created
        {"user://../escape.txt", "File System ReplaceFile: path 'user://../escape.txt' is invalid, see IsPathValid() "
                                 "for more info."},
        {"http://host/x.txt", nullptr},  // downloads are read-only
    };
    for (const Case& c : cases) {
        Reports().clear();
        EXPECT_FALSE(Replace(c.path, "changed")) << c.path;
        if (c.report) {
            EXPECT_EQ(1, CountReports(c.report)) << c.path;
        } else {
            EXPECT_TRUE(Reports().empty()) << c.path;
        }
    }
    EXPECT_EQ("resource", ReadNative(res + "/r.txt"));
    EXPECT_EQ("base only", ReadNative(res + "/base/only.txt"));
    EXPECT_EQ((std::vector<std::string>{"base", "r.txt"}), fs_test::DirectoryNames(res));
    EXPECT_TRUE(fs_test::DirectoryNames(user + "/documents").empty());
    EXPECT_FALSE(Exists(user + "/escape.txt"));
    EXPECT_FALSE(Exists(documents + "/dev/escape.txt"));

    EXPECT_FALSE(DRI_ReplaceFile(nullptr, "x", 1));
    EXPECT_FALSE(DRI_ReplaceFile("user://x.txt", nullptr, 1));
    EXPECT_FALSE(Exists(user + "/x.txt"));
}

TEST_F(FileSystemReplaceTest, AFailedWriteLeavesTheOldContent) {
    fs_test::MakeDirectories(user + "/documents/folder");
    WriteNative(user + "/documents/folder/inside.txt", "inside");
    fs_test::MakeDirectories(user + "/documents/locked");
    WriteNative(user + "/documents/locked/l.txt", "locked old");
    ASSERT_EQ(0, chmod((user + "/documents/locked").c_str(), 0555));
    // Permissions do not hold the superuser back; the locked directory only counts for others.
    const bool permissions_count = geteuid() != 0;

    struct Case {
        const char* path;
        std::string directory;                 // native directory to compare before and after
        std::vector<std::string> names;        // its names, before and after
        const char* file;                      // a file whose content must stay, or null
        const char* content;
        bool applies;
    } cases[] = {
        // The target is a directory: it stays, with what it holds.
        {"docs://folder", user + "/documents/folder", {"inside.txt"}, "inside.txt", "inside", true},
        // The directory does not exist.
        {"docs://missing/m.txt", user + "/documents", {"folder", "locked"}, nullptr, nullptr, true},
        // The directory takes no new file.
        {"docs://locked/l.txt", user + "/documents/locked", {"l.txt"}, "l.txt", "locked old", permissions_count},
    };
    for (const Case& c : cases) {
        if (!c.applies) continue;
        EXPECT_FALSE(Replace(c.path, "new content")) << c.path;
        EXPECT_EQ(c.names, fs_test::DirectoryNames(c.directory)) << c.path;
        if (c.file) {
            EXPECT_EQ(c.content, ReadNative(c.directory + "/" + c.file)) << c.path;
        }
    }
    EXPECT_TRUE(IsDirectory(user + "/documents/folder"));
}

TEST_F(FileSystemReplaceTest, AWriteCutShortLeavesTheOldContent) {
    WriteNative(user + "/documents/p.xml", "old profile");
    const std::string big(64 * 1024, 'x');
    bool replaced = true;
    {
        fs_test::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.Active());
        replaced = Replace("docs://p.xml", big);
    }
    EXPECT_FALSE(replaced);
    EXPECT_EQ("old profile", ReadNative(user + "/documents/p.xml"));
    EXPECT_EQ((std::vector<std::string>{"p.xml"}), fs_test::DirectoryNames(user + "/documents"));

    // With room again the same call succeeds.
    EXPECT_TRUE(Replace("docs://p.xml", big));
    EXPECT_EQ(big, ReadNative(user + "/documents/p.xml"));
}

// ---- Listing ----

class FileListingTest : public fs_test::FileSystemTest {
protected:
    void SetUp() override {
        fs_test::FileSystemTest::SetUp();
        fs_test::MakeDirectories(res + "/data/actors/old");
        fs_test::MakeDirectories(res + "/data/actors2");
        WriteNative(res + "/data/actors/a.xml", "a");
        WriteNative(res + "/data/actors/B.XML", "b");
        WriteNative(res + "/data/actors/c.png", "c");
        WriteNative(res + "/data/actors/old/d.xml", "d");
        WriteNative(res + "/data/actors2/e.xml", "e");
        fs_test::MakeDirectories(user + "/documents/mods/actors");
        WriteNative(user + "/documents/mods/actors/a.xml", "mod");
        WriteNative(user + "/documents/mods/actors/f.xml", "f");
    }

    std::vector<std::string> Find(const char* path, const char* wildcards, bool recursive) {
        return ListToVector(DR_FileSystem_FindFiles(path, wildcards, recursive));
    }
};

TEST_F(FileListingTest, WildcardsInBothLetterCases) {
    EXPECT_EQ((std::vector<std::string>{"res://data/actors/B.XML", "res://data/actors/a.xml"}),
              Find("res://data/actors/", "*.xml;*.XML", false));
    EXPECT_EQ((std::vector<std::string>{"res://data/actors/a.xml"}), Find("res://data/actors", "*.xml", false));
    EXPECT_EQ((std::vector<std::string>{"res://data/actors/B.XML", "res://data/actors/a.xml",
                                        "res://data/actors/c.png"}),
              Find("res://data/actors/", "*", false));
}

TEST_F(FileListingTest, RecursiveListingIncludesSubdirectories) {
    EXPECT_EQ((std::vector<std::string>{"res://data/actors/a.xml", "res://data/actors/old/d.xml"}),
              Find("res://data/actors/", "*.xml", true));
}

TEST_F(FileListingTest, RelativeListingWalksTheSearchPathsOnce) {
    DR_FileSystem_AddSearchPath("res://data/", false);
    DR_FileSystem_AddSearchPath("docs://mods/", true);
    DR_FileSystem_AddSearchPath("res://", false);
    EXPECT_EQ((std::vector<std::string>{"actors/a.xml", "actors/f.xml"}), Find("actors/", "*.xml", false));
    EXPECT_EQ((std::vector<std::string>{"actors/a.xml", "actors/f.xml"}), Find("actors", "*.xml", false));
    // The empty path lists the roots of the search paths, the bare resource root's included.
    EXPECT_EQ((std::vector<std::string>{"actors/a.xml", "actors/f.xml", "actors/old/d.xml", "actors2/e.xml",
                                        "data/actors/a.xml", "data/actors/old/d.xml", "data/actors2/e.xml"}),
              Find("", "*.xml", true));
}

TEST_F(FileListingTest, RelativeListingIncludesTheBareResourceRoot) {
    DR_FileSystem_AddSearchPath("res://", false);
    const std::vector<std::string> everything{"data/actors/a.xml", "data/actors/old/d.xml", "data/actors2/e.xml"};
    struct Case {
        const char* path;
        bool recursive;
        std::vector<std::string> found;
    } cases[] = {
        {"data/actors/", false, {"data/actors/a.xml"}},
        {"data/actors", true, {"data/actors/a.xml", "data/actors/old/d.xml"}},
        {"", true, everything},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.found, Find(c.path, "*.xml", c.recursive));
    }
}

TEST_F(FileListingTest, LinksThatLoopOrLeadOutsideEndTheWalk) {
    // Under the player's documents no link is followed; under the resources a link is followed
    // into a folder the walk has not entered yet.
    const std::string mods = user + "/documents/mods";
    WriteNative(user + "/secret.txt", "outside");
    ASSERT_EQ(0, symlink(".", (mods + "/here").c_str()));
    ASSERT_EQ(0, symlink(".", (mods + "/actors/again").c_str()));
    ASSERT_EQ(0, symlink("/", (mods + "/root").c_str()));
    ASSERT_EQ(0, symlink((user + "/secret.txt").c_str(), (mods + "/actors/secret.xml").c_str()));
    ASSERT_EQ(0, symlink(".", (res + "/data/actors/here").c_str()));
    ASSERT_EQ(0, symlink("../../actors2", (res + "/data/actors/old/second").c_str()));

    EXPECT_EQ((std::vector<std::string>{"docs://mods/actors/a.xml", "docs://mods/actors/f.xml"}),
              Find("docs://mods", "*.xml", true));
    EXPECT_EQ((std::vector<std::string>{"res://data/actors/a.xml", "res://data/actors/old/d.xml",
                                        "res://data/actors/old/second/e.xml"}),
              Find("res://data/actors", "*.xml", true));

    // A mod's names resolve only inside its folder: a name through a link is not there.
    DR_FileSystem_AddSearchPath("docs://mods/", true);
    EXPECT_TRUE(DR_FileSystem_FileExists("actors/a.xml"));
    EXPECT_FALSE(DR_FileSystem_FileExists("actors/secret.xml"));
    EXPECT_FALSE(DR_FileSystem_FileExists("docs://mods/here/actors/a.xml"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("docs://mods/actors/secret.xml", "rb"));
    EXPECT_TRUE(DR_FileSystem_FileExists("res://data/actors/here/a.xml"));
}

TEST_F(FileListingTest, RefusedListings) {
    EXPECT_TRUE(Find("user://", "*", false).empty());
    EXPECT_EQ(1, CountReports("File System FindFiles: path prefix is invalid in path 'user://', see FindFiles() for "
                              "more info."));
    EXPECT_TRUE(Find("logs://", "*", false).empty());
    EXPECT_EQ(1, CountReports("File System FindFiles: path prefix is invalid in path 'logs://', see FindFiles() for "
                              "more info."));
    Reports().clear();
    EXPECT_TRUE(Find("res://data/actors/", nullptr, false).empty());
    EXPECT_TRUE(Find(nullptr, "*", false).empty());
    EXPECT_TRUE(Find("res://data/actors/", "", false).empty());
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(Find("res://data/actors/", "*.xml;a\\b", false).empty());
    EXPECT_EQ(1, CountReports("File System FindFiles: wildcards (*.xml;a\\b) are invalid, see FindFiles() for more "
                              "info."));
}

TEST_F(FileListingTest, ListingOfUserSchemesThroughTheBackEndIsReported) {
    Array<String> pieces;
    ASSERT_TRUE(DRI_SplitWildcards("*", &pieces));
    Array<String> results;
    DRI_FileSystems[DRI_SCHEME_USER]->FindFiles(DRI_SCHEME_USER, "user://", user.c_str(), pieces, false, &results);
    EXPECT_EQ(0, results.Count());
    EXPECT_EQ(1, CountReports("File System: FindFiles() is not implemented for files in 'user://' on Linux."));
}

// ---- Mount, unmount and the unimplemented operations ----

TEST_F(FileSystemOperationsTest, OnlySaveMountsAndOnlyWithMode0) {
    EXPECT_FALSE(DR_FileSystem_Mount("ugc", 0));
    EXPECT_FALSE(DR_FileSystem_Mount(nullptr, 0));
    EXPECT_FALSE(DR_FileSystem_Mount("save", 4));
    EXPECT_FALSE(DR_FileSystem_Mount("save", -1));
    EXPECT_FALSE(DR_FileSystem_Mount("save", 1));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("save://p.xml", "w"));
    ASSERT_TRUE(DR_FileSystem_Mount("save", 0));
    DR_FileSystem_Unmount("ugc");
    DR_FileSystem_Unmount(nullptr);
    EXPECT_TRUE(WriteVirtual("save://p.xml", "p"));
    DR_FileSystem_Unmount("save");
    EXPECT_EQ("p", ReadNative(user + "/save/p.xml"));
    EXPECT_EQ(nullptr, DR_FileSystem_OpenFile("save://p.xml", "r"));
}

TEST_F(FileSystemOperationsTest, UnimplementedOperationsReport) {
    EXPECT_FALSE(DR_FileSystem_OpenPath("docs://"));
    EXPECT_EQ(1, CountReports("File System OpenPath: path 'docs://' is invalid, see IsPathValid() for more info."));
    Reports().clear();
    EXPECT_FALSE(DR_FileSystem_OpenPath("docs://x"));
    EXPECT_EQ(1, CountReports("File System: OpenPath() is not implemented on the target platform."));
    Reports().clear();
    EXPECT_EQ(nullptr, DR_FileSystem_ShowNativeFileSelectDialog("res://data/actors/", "*.xml", 1));
    EXPECT_EQ(nullptr, DR_FileSystem_ShowNativeFileSelectDialog("", "*.xml", 1));
    EXPECT_EQ(2, CountReports("File System: ShowNativeFileSelectDialog() is not implemented on the target platform."));
}

TEST_F(FileSystemOperationsTest, FilledTableReachesEveryOperation) {
    dr_file_system_api_t table{};
    DRI_FillFileSystemTable(&table);
    void* const* slots = reinterpret_cast<void* const*>(&table);
    for (size_t i = 0; i < sizeof(table) / sizeof(void*); i++) EXPECT_NE(nullptr, slots[i]) << "slot " << i;
    EXPECT_EQ(&DR_FileSystem_AddSearchPath, table.DR_FileSystem_AddSearchPath);
    EXPECT_EQ(&DR_FileSystem_WriteFile, table.DR_FileSystem_WriteFile);
}

}  // namespace
