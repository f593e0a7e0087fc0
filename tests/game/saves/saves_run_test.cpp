// Progress kept when the saved game cannot be read, in the real program: a first run leaves a
// profile; it is made unreadable (mode 000) and a second run starts without the right to read it,
// as a player's would. That run must restore the good backup, keep the unreadable file under a
// new name, tell the player in a popup which file it was and that it was kept, and quit from the
// main menu; the profile written then is the player's to read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

const char kQuitAtMenu[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n"
    "<node top_screen=\"MainMenu\" action_click_comp=\"exit\" />\n"
    "</array>\n</root>\n";

// The popup closed with its first button, then the menu's Quit.
const char kClosePopupAndQuit[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"steps\">\n"
    "<node top_screen=\"PopupMessage\" action_click_comp=\"Button_0\" />\n"
    "<node top_screen=\"MainMenu\" action_click_comp=\"exit\" />\n"
    "</array>\n</root>\n";

// A program that starts gloomkin without the superuser's right to read or change any file (when
// the tests run as root), so file modes hold for it as for a player.
fs::path WritePlayerLauncher(const RunDirectory& directory) {
    const fs::path launcher = directory.Res().parent_path() / "as-player.sh";
    WriteFile(launcher, "#!/bin/sh\nif [ \"$(id -u)\" = 0 ]; then\n"
                        "  exec setpriv --bounding-set=-dac_override,-dac_read_search,-fowner -- \"" +
                            (BuildDirectory() / "gloomkin").string() + "\" \"$@\"\nfi\nexec \"" +
                            (BuildDirectory() / "gloomkin").string() + "\" \"$@\"\n");
    fs::permissions(launcher, fs::perms::owner_all);
    return launcher;
}

mode_t ModeOf(const fs::path& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 07777;
}

// The "!INFO" value of the profile text, empty without one.
std::string InfoValue(const std::string& profile, const std::string& name) {
    const std::string key = "<node id=\"" + name + "\" value=\"";
    const size_t at = profile.find(key);
    if (at == std::string::npos) return "";
    const size_t end = profile.find('"', at + key.size());
    return profile.substr(at + key.size(), end - at - key.size());
}

TEST(SavesRunTest, AnUnreadableProfileComesBackFromItsBackupAndIsKept) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    const std::vector<std::string> options = {"--features", "UI_AUTOMATOR", "--frames", "100000", "--dt", "0.02",
                                              "--timeout", "90"};

    WriteFile(directory.Res() / "ui-automator.xml", kQuitAtMenu);
    ChildRun first = RunGloomkin(directory, options, kChildEnvironment);
    ASSERT_EQ(0, first.exit_code) << first.output << first.log;
    const fs::path slot = directory.User() / "Gloomkin" / "gloomkin" / "save" / "0";
    const fs::path profile = slot / "profile.xml";
    ASSERT_TRUE(fs::exists(profile)) << first.log;
    // The good copy the player's progress comes back from.
    const std::string progress = ReadFile(profile);
    ASSERT_NE("", InfoValue(progress, "time_created")) << progress;
    const fs::path backup = slot / "profile-backup-00.xml";
    if (!fs::exists(backup)) WriteFile(backup, progress);
    const std::string backed_up = ReadFile(backup);
    ASSERT_EQ(0, chmod(profile.c_str(), 0));

    WriteFile(directory.Res() / "ui-automator.xml", kClosePopupAndQuit);
    const ChildRun second = RunProgram(WritePlayerLauncher(directory), directory, options, kChildEnvironment);
    ASSERT_EQ(0, second.exit_code) << second.output << second.log;
    // The player saw the popup over the menu, then quit from the menu.
    EXPECT_EQ("", second.MissingInOrder({"PushScreen: 'PopupMessage'", "Signalling shutdown"})) << second.log;
    EXPECT_NE(std::string::npos, second.log.find("save://0/profile.xml could not be read. It was kept as "
                                                 "profile-damaged-00.xml and the backup"))
        << second.log;
    EXPECT_EQ(std::string::npos, second.log.find("stay in place")) << second.log;

    // The unreadable file is kept whole, as it was.
    const fs::path kept = slot / "profile-damaged-00.xml";
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(0u, ModeOf(kept));
    ASSERT_EQ(0, chmod(kept.c_str(), 0600));
    EXPECT_EQ(progress, ReadFile(kept));
    // The profile is the backup's progress again, and the player's to read and write.
    EXPECT_EQ(0600u, ModeOf(profile) & 0600u);
    EXPECT_EQ(InfoValue(backed_up, "time_created"), InfoValue(ReadFile(profile), "time_created"));
}

}  // namespace
