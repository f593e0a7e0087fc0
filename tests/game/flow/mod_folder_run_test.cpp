// The modding tools' "open folder" button in the real program (the editor bench, headless in a
// child process): the desktop's opener, here a stand-in first on PATH that writes down what it
// was given, is started once with the player's mods folder as its one argument, the folder's
// full native path, and that folder is there on disk for the file manager to show.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/editor_bench.h"

namespace {

using namespace editor_bench;

TEST(ModFolderRunTest, OpenFolderShowsTheModsFolderInTheFileManager) {
    RunDirectory directory;
    const fs::path bin = directory.Res().parent_path() / "bin";
    const fs::path opened = directory.Res().parent_path() / "opened.txt";
    fs::create_directories(bin);
    WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + opened.string() + "'\n");
    ASSERT_EQ(chmod((bin / "xdg-open").c_str(), 0755), 0);
    const char* path = getenv("PATH");

    std::vector<std::string> script = MenuUp();
    Add(&script, {"push ModdingTools", "wait-top ModdingTools", "wait 3", "click-comp OpenMyDocuments", "wait 3"});
    BenchOptions options;
    options.environment = {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")};
    const ChildRun run = RunBenchIn(directory, script, options);
    LogOnFailure on_failure;
    on_failure.log = run.log;

    // The opener runs beside the program and may finish after it: its line is waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ReadFile(opened).find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string line = ReadFile(opened);
    ASSERT_EQ(line.rfind("1|", 0), 0u) << "one argument: " << line;
    ASSERT_EQ(line.back(), '\n');
    const fs::path folder = line.substr(2, line.size() - 3);
    EXPECT_EQ(folder.filename(), "Gloomkin Mods");
    EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(fs::canonical(folder).string().rfind(fs::canonical(directory.User()).string(), 0), 0u)
        << "the player's own folder: " << folder;
    EXPECT_EQ(run.Count("Unable to open folder"), 0) << run.log;
}

}  // namespace
