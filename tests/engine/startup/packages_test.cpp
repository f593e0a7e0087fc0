#include "engine/startup/packages.h"

#include <gtest/gtest.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/log.h"
#include "engine/core/features.h"
#include "engine/startup/program_config.h"
#include "engine/startup/services_table.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "platform/linux/linux_options.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/test_engine.h"

namespace {

using test_support::ClearMessages;
using test_support::Messages;
using test_support::MessageKind;
using test_support::RecordedMessage;
using test_support::Texts;

constexpr MessageKind kPopup = MessageKind::kPopup;
constexpr MessageKind kLog = MessageKind::kLog;
constexpr MessageKind kDebugPrint = MessageKind::kDebugPrint;

std::vector<std::string> g_file_system_reports;

void RecordFileSystemReport(int, const char* text) { g_file_system_reports.push_back(text); }

std::string Join(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

// The file system started on a fresh resource directory, recorded popups and debug prints,
// and a configured descriptor whose size is the screen size.
class PackagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        char pattern[] = "/tmp/packages-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        root_ = pattern;
        res_ = root_ + "/res";
        documents_ = root_ + "/documents";
        ASSERT_EQ(0, mkdir(res_.c_str(), 0777));
        ASSERT_EQ(0, mkdir(documents_.c_str(), 0777));
        saved_options_ = DRI_LinuxOptions;
        DRI_LinuxOptions.res_dir = res_.c_str();
        DRI_LinuxOptions.user_dir = documents_.c_str();

        engine_.emplace();
        engine_->Fill(DRI_FillServicesTable).RecordMessages();
        ASSERT_TRUE(DRI_InitFileSystem());
        ClearSearchPaths();

        DRI_ReleaseProgramConfiguration();
        DRI_Program = nullptr;
        DRI_ConfiguredProgram = dr_program_t{};
        SetScreen(1280, 720);
        ClearMessages();
        g_file_system_reports.clear();
        DRI_FileSystemReportHook = RecordFileSystemReport;
    }

    void TearDown() override {
        DRI_FileSystemReportHook = nullptr;
        DRI_ReleaseProgramConfiguration();
        DRI_ConfiguredProgram = dr_program_t{};
        DRI_ShutdownFileSystem();
        ClearSearchPaths();
        DRI_LinuxOptions = saved_options_;
        engine_.reset();
        while (DRI_GetThreadCount() > 0) DR_Threading_Sleep(1);
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
        nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
        remove(path);
        return 0;
    }

    static void ClearSearchPaths() {
        for (const std::string& path : SearchPaths()) DR_FileSystem_RemoveSearchPath(path.c_str());
    }

    static std::vector<std::string> SearchPaths() {
        std::vector<std::string> paths;
        dr_string_list_t* list = DR_FileSystem_GetSearchPaths();
        for (int i = 0; list && i < list->count; i++) paths.push_back(list->items[i]);
        DR_ReleaseStringList(list);
        return paths;
    }

    static void SetScreen(int width, int height) {
        DRI_ConfiguredProgram.parameters.width = width;
        DRI_ConfiguredProgram.parameters.height = height;
    }

    static int CountPopups(const std::string& text) {
        int count = 0;
        for (const RecordedMessage& popup : Messages(kPopup)) count += popup.text == text ? 1 : 0;
        return count;
    }

    std::string root_;
    std::string res_;
    std::string documents_;
    std::optional<test_support::TestEngine> engine_;
    LinuxOptions saved_options_{};
};

TEST_F(PackagesTest, EntriesApplyByTheirConditions) {
    struct Row {
        int width;
        int height;
        const char* features;  // the program feature list
        const char* list;
        const char* paths;     // the search paths afterwards, first searched first
    };
    const char* hd_sd = "@res>=1920x1080:data-hd,@res<=1280x*:data-sd,@open:data-extra";
    const Row rows[] = {
        {1920, 1080, nullptr, hd_sd, "res://data-extra/ res://data-hd/"},
        {1280, 720, nullptr, hd_sd, "res://data-extra/ res://data-sd/"},
        {1281, 720, nullptr, hd_sd, "res://data-extra/"},
        {1080, 1920, nullptr, "@resolution=1080x1920:data-portrait", "res://data-portrait/"},
        {1920, 1080, nullptr, "@resolution=1080x1920:data-portrait", "res://data-portrait/"},
        {1920, 1080, nullptr, "@resolution1920x1080:data-plain", "res://data-plain/"},
        {1920, 1200, nullptr, "@resolution=1080x1920:data-portrait", ""},
        {1280, 720, nullptr, "@res1280x720:a1,@res=1280x720:a2,@res==1280x720:a3,@res=1280x721:a4",
         "res://a3/ res://a2/ res://a1/"},
        {1280, 720, nullptr, "@res<=*x720:b1,@res>=*x721:b2,@res==*x*:b3", "res://b3/ res://b1/"},
        {1280, 720, nullptr, "@res>=-1x-1:c1,@res==-1x-1:c2", "res://c1/"},
        {1280, 720, "NO_SOUND", "@feature=NO_SOUND:data-silent,@feature=SHOW_FPS:data-fps", "res://data-silent/"},
        {1280, 720, nullptr, "@feature=NO_SOUND:data-silent", ""},
        {1280, 720, nullptr, "@opening:data-o,@closed:data-c,@nocolon,data", "res://data/ res://data-o/"},
        {1280, 720, nullptr, "a,ab,@open:b,@open:bc", "res://bc/ res://ab/"},
        {1280, 720, nullptr, "", ""},
    };
    for (const Row& row : rows) {
        ClearSearchPaths();
        SetScreen(row.width, row.height);
        DRI_FreeProductFeatures();
        DRI_ProductFeatures.program = row.features ? strdup(row.features) : nullptr;
        DRI_AddPackages(row.list, true);
        EXPECT_EQ(Join(SearchPaths()), row.paths) << row.list << " on " << row.width << "x" << row.height;
    }
    EXPECT_TRUE(Messages(kPopup).empty());
}

TEST_F(PackagesTest, LoneComparisonIsReportedAndReadAsItsEqualForm) {
    SetScreen(1920, 1080);
    DRI_AddPackages("@res>1920x1080:xy,@res<1280x720:zw", true);
    EXPECT_EQ(Join(SearchPaths()), "res://xy/");
    EXPECT_EQ(CountPopups("prog.xml: res comparison needs to be ==, >=, or <=. 'res>1920x1080' is not supported."), 1);
    EXPECT_EQ(CountPopups("prog.xml: res comparison needs to be ==, >=, or <=. 'res<1280x720' is not supported."), 1);
    EXPECT_EQ(Messages(kPopup).size(), 2u);
    for (const RecordedMessage& popup : Messages(kPopup)) EXPECT_EQ(popup.level, 1);
}

TEST_F(PackagesTest, PakEndingIsReportedRemovedAndStillAdded) {
    DRI_AddPackages("data.pak,more.pak.pak", true);
    EXPECT_EQ(Join(SearchPaths()), "res://more/ res://data/");
    EXPECT_EQ(CountPopups("Adding search path with .pak extension! Remove it from 'data.pak'"), 1);
    EXPECT_EQ(CountPopups("Adding search path with .pak extension! Remove it from 'more.pak.pak'"), 1);
}

TEST_F(PackagesTest, PriorityPutsPathsFirstOrLast) {
    DR_FileSystem_AddSearchPath("res://base", true);
    DRI_AddPackages("p1,p2", true);
    DRI_AddPackages("d1,d2", false);
    EXPECT_EQ(Join(SearchPaths()), "res://p2/ res://p1/ res://base/ res://d1/ res://d2/");
    DRI_AddPackages("d1", true);  // an equal path moves
    EXPECT_EQ(Join(SearchPaths()), "res://d1/ res://p2/ res://p1/ res://base/ res://d2/");
}

TEST_F(PackagesTest, ListsStopAfter32EntriesAndAtATooLongEntry) {
    std::string list;
    for (int i = 0; i < 33; i++) list += (i ? ",p" : "p") + std::to_string(i + 10);
    DRI_AddPackages(list.c_str(), false);
    std::vector<std::string> paths = SearchPaths();
    ASSERT_EQ(paths.size(), 32u);
    EXPECT_EQ(paths.front(), "res://p10/");
    EXPECT_EQ(paths.back(), "res://p41/");

    ClearSearchPaths();
    const std::string long_entry = "aa," + std::string(512, 'x') + ",bb";
    DRI_AddPackages(long_entry.c_str(), false);
    EXPECT_EQ(Join(SearchPaths()), "res://aa/");

    // A condition longer than 63 characters never holds.
    ClearSearchPaths();
    const std::string long_condition = "@open" + std::string(60, 'x') + ":cc,@open" + std::string(59, 'x') + ":dd";
    DRI_AddPackages(long_condition.c_str(), false);
    EXPECT_EQ(Join(SearchPaths()), "res://dd/");
}

TEST_F(PackagesTest, RemovalIgnoresConditionsAndStopsAtAnEmptyEntry) {
    struct Row {
        const char* list;
        const char* remaining;
    };
    const Row rows[] = {
        {"@res>=9999x9999:a,@feature=X:b", "res://c/ res:// res://d/"},
        {"a,,b", "res://b/ res://c/ res:// res://d/"},
        {"@nocolon,a,missing", "res://b/ res://c/ res:// res://d/"},
        {"@open:,a", "res://b/ res://c/ res:// res://d/"},
        {"", "res://a/ res://b/ res://c/ res:// res://d/"},
    };
    for (const Row& row : rows) {
        ClearSearchPaths();
        for (const char* path : {"res://a", "res://b", "res://c", "res://", "res://d"}) {
            DR_FileSystem_AddSearchPath(path, false);
        }
        g_file_system_reports.clear();
        DRI_RemovePackageSearchPaths(row.list);
        EXPECT_EQ(Join(SearchPaths()), row.remaining) << row.list;
        // Only present paths are removed, so the file system reports nothing.
        EXPECT_EQ(Join(g_file_system_reports), "") << row.list;
    }
}

TEST_F(PackagesTest, GfxPackageIsTheOneClosestToTheScreenHeight) {
    struct Row {
        const char* list;
        int reference_height;
        int screen_height;
        int base_height;
        const char* chosen;  // null: none added
        const char* print;   // null: nothing printed
    };
    const Row rows[] = {
        {"data-gfx-720,data-gfx-1440", 768, 1536, 0, "res://data-gfx-1440/", "Using gfx package 'data-gfx-1440'"},
        {"data-gfx-720,data-gfx-1440", 768, 768, 0, nullptr, nullptr},
        {"data-gfx-720,data-gfx-1440", 768, 700, 0, "res://data-gfx-720/", "Using gfx package 'data-gfx-720'"},
        {"data-gfx-720,data-gfx-1440", 768, 700, 700, nullptr, "Using base package as a gfx package"},
        {"data-gfx-720,data-gfx-1440", 768, 700, 721, "res://data-gfx-720/", "Using gfx package 'data-gfx-720'"},
        {"gfx_600,gfx-900", 0, 740, 0, "res://gfx_600/", "Using gfx package 'gfx_600'"},
        {"gfx_600,gfx-900", 0, 760, 0, "res://gfx-900/", "Using gfx package 'gfx-900'"},
        {"900,600", 0, 750, 0, "res://900/", "Using gfx package '900'"},
        {"data-gfx-x,data-gfx-0,data_gfx", 0, 100, 0, nullptr, nullptr},
        {"", 0, 100, 0, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        ClearSearchPaths();
        ClearMessages(kDebugPrint);
        DRI_ProgramConfig.gfx_packages.Assign(row.list);
        DRI_ProgramConfig.base_package_height = row.base_height;
        DRI_ConfiguredProgram.parameters.reference_height = row.reference_height;
        DRI_ConfiguredProgram.parameters.height = row.screen_height;
        DRI_SelectGfxPackage();
        EXPECT_EQ(Join(SearchPaths()), row.chosen ? row.chosen : "") << row.list << " at " << row.screen_height;
        std::vector<std::string> choices;
        for (const std::string& print : Texts(kDebugPrint)) {
            if (print.rfind("Using ", 0) == 0) choices.push_back(print);
        }
        EXPECT_EQ(Join(choices), row.print ? row.print : "") << row.list << " at " << row.screen_height;
    }
}

TEST_F(PackagesTest, GfxSelectionFirstRemovesEveryGfxPackage) {
    DR_FileSystem_AddSearchPath("res://", false);
    DR_FileSystem_AddSearchPath("res://data-gfx-720", true);
    DR_FileSystem_AddSearchPath("res://data-gfx-1440", true);
    DRI_ProgramConfig.gfx_packages.Assign("data-gfx-720,,data-gfx-1440");
    DRI_ConfiguredProgram.parameters.reference_height = 1440;
    DRI_ConfiguredProgram.parameters.height = 1440;
    DRI_SelectGfxPackage();
    EXPECT_EQ(Join(SearchPaths()), "res://");
    EXPECT_EQ(Join(g_file_system_reports), "");
}

TEST_F(PackagesTest, StartUpOrderGivesTheDocumentedSearchOrder) {
    dr_program_config_t& config = DRI_ProgramConfig;
    config.packages.Assign("data,data-ui");
    config.addon_packages.Assign("@res>=1920x1080:data-hd,@res<=1280x*:data-sd");
    config.sfx_package.Assign("data-sfx-WAV_22050");
    config.music_package.Assign("data-music-MP3_44100");
    config.developer_packages.Assign("dev-a,dev-b");
    config.gfx_packages.Assign("data-gfx-720,data-gfx-1440");
    DRI_ConfiguredProgram.parameters.reference_height = 768;
    DR_FileSystem_AddSearchPath("docs://mods", false);

    // Before the screen size is final, the add-ons are added and removed again.
    SetScreen(1920, 1080);
    DRI_AddConfiguredPackages();
    EXPECT_EQ(Join(SearchPaths()), "res://data-hd/ res://data-ui/ res://data/ docs://mods/");
    DRI_RemoveAddOnPackageSearchPaths();
    EXPECT_EQ(Join(SearchPaths()), "res://data-ui/ res://data/ docs://mods/");

    SetScreen(1280, 720);
    config.addon_packages.AppendFormat(",data-%s", "fi");
    DRI_AddPackages();
    DR_FileSystem_AddSearchPath("res://", false);
    EXPECT_EQ(Join(SearchPaths()),
              "res://data-gfx-720/ res://data-music-MP3_44100/ res://data-sfx-WAV_22050/ res://data-fi/ "
              "res://data-sd/ res://data-ui/ res://data/ docs://mods/ res://dev-a/ res://dev-b/ res://");
    ASSERT_FALSE(Texts(kLog).empty());
    EXPECT_EQ(Texts(kLog).front(), "Adding packages...");
}

TEST_F(PackagesTest, PackagesOfTheConfigurationAreFoundThroughTheirSearchPaths) {
    mkdir((res_ + "/data-hd").c_str(), 0777);
    FILE* file = fopen((res_ + "/data-hd/title.txt").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fputs("hd", file);
    fclose(file);
    DRI_ProgramConfig.addon_packages.Assign("@res>=1920x1080:data-hd");
    SetScreen(1920, 1080);
    EXPECT_FALSE(DR_FileSystem_FileExists("title.txt"));
    DRI_AddPackages();
    EXPECT_TRUE(DR_FileSystem_FileExists("title.txt"));
}

}  // namespace
