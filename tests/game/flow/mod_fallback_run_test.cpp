// A mod cannot take the game down or take away the way out, in the real program: gloomkin runs
// headless in a child process with an enabled mod whose main menu file is junk, whose screen
// scripts stop the scripting library's compiler, and whose folder holds links that loop,
// beside a switched-off mod linking to "/" and to itself. The program must start (no abort, no
// hang), tell the player in a popup which mod's screen was not used, and show the game's own main
// menu, whose Quit button the UI automator then clicks, as a player would, to end the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/support/sanitizer_build.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

// The popup is closed with its first button; any popup after it too; then the menu's Quit.
const char kQuitScript[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n"
    "<node top_screen=\"PopupMessage\" action_click_comp=\"Button_0\" />\n"
    "<node skip_if_top_screen=\"PopupMessage\" action_click_comp=\"Button_0\" />\n"
    "<node skip_if_top_screen=\"PopupMessage\" action_click_comp=\"Button_0\" />\n"
    "<node top_screen=\"MainMenu\" action_click_comp=\"exit\" />\n"
    "</array>\n</root>\n";

const char kStopsTheCompiler[] = "a <- 5; a-5 = 1;\n";

std::string ModInfo(const std::string& title) {
    return "<?xml version=\"1.0\"?>\n<root>\n<array id=\"INFO\">\n<node id=\"title\" value=\"" + title +
           "\" />\n<node id=\"description\" value=\"A mod made by the test.\" />\n"
           "<node id=\"mod_version\" value=\"1.0.0\" />\n</array>\n</root>\n";
}

TEST(ModFallbackRunTest, ABrokenModLeavesAMenuThatCanQuit) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "ui-automator.xml", kQuitScript);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);

    const fs::path mods = directory.User() / "Gloomkin" / "gloomkin" / "documents" / "Gloomkin Mods";
    const fs::path junk = mods / "junk";
    fs::create_directories(junk / "ui");
    WriteFile(junk / "mod-info.xml", ModInfo("Junk"));
    WriteFile(junk / "ui" / "MainMenu.xml", "this is not a screen <<<");
    WriteFile(junk / "ui" / "MainMenu.nut", kStopsTheCompiler);
    // A screen script of its own, which the game's screen takes up at start.
    WriteFile(junk / "ui" / "Credits.nut", kStopsTheCompiler);
    WriteFile(junk / "mod-autoexec.nut", kStopsTheCompiler);
    fs::create_directory_symlink(".", junk / "here");
    fs::create_directory_symlink("..", junk / "ui" / "up");
    const fs::path off = mods / "off";
    fs::create_directories(off);
    WriteFile(off / "mod-info.xml", ModInfo("Off"));
    fs::create_directory_symlink("/", off / "root");
    fs::create_directory_symlink(".", off / "again");
    WriteFile(mods / "active-mods.xml",
              "<?xml version=\"1.0\"?>\n<root>\n<array id=\"MODS\">\n"
              "<node id=\"docs://Gloomkin Mods/junk\" enabled=\"true\" />\n</array>\n</root>\n");

    // A small window: only the log is read, and the software renderer's time grows with the
    // pixels it draws.
    const ChildRun run = RunGloomkin(
        directory,
        {"--features", "UI_AUTOMATOR,MODS", "--frames", "100000", "--dt", "0.02", "--timeout", "120", "--size",
         "320x180"},
        kChildEnvironment, nullptr, 180);
    // Started, shown and ended by the menu's Quit: not stopped by the compiler, not hung in a walk.
    ASSERT_EQ(0, run.exit_code) << run.output << run.log;
    EXPECT_EQ("", run.MissingInOrder({"PushScreen: 'MainMenu'", "PushScreen: 'PopupMessage'", "Signalling shutdown"}))
        << run.log;
    // The popup names the mod and says the game's own screen is shown.
    EXPECT_NE(std::string::npos, run.log.find("The mod in 'docs://Gloomkin Mods/junk"))
        << run.log;
    EXPECT_NE(std::string::npos, run.log.find("The game's own screen is shown instead")) << run.log;
    // The mod's scripts were refused with the compiler's own words.
    EXPECT_LE(1, run.Count("The script was refused")) << run.log;
    EXPECT_LE(1, run.Count(ScriptCompilerStopWords())) << run.log;
}

}  // namespace
