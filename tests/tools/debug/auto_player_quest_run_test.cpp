// The automatic player as a player meets the game, in the real gloomkin: headless at 640x360 on
// a fresh user folder with AUTO_TESTING_MODE it passes the main menu and the story, plays the
// tutorial, comes to the hub, takes a quest with a boss from the world map and plays its
// generated levels to the quest's end; back in the hub it buys upgrades at the shrine and takes
// the next quest. The run's contact sheet shows what it met. Levels are given up after a few
// seconds (as in the CI game settings) and enemies drop more coins, so the whole road stays
// short and one quest pays for an upgrade. A second run with the same seed, made at the same
// time, gives the same levels and the same quest: the same kills, coins, deaths, time and outcome.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const char kSummary[] = "autoplayer quest summary: ";
const char kTutorialSummary[] = "autoplayer quest summary: quest=TUTORIAL ";
const char kSheetWritten[] = "Run pictures: contact sheet of";

// Levels are played 6 s each (a boss level until its boss is met and 6 s more); an enemy drops
// ten coins for each of its hit points' hundreds, where the game's own rate is a quarter.
const char kQuickSettings[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"GAME_SETTINGS\">\n"
    "<node id=\"AUTO_PLAYER_SKIP_LEVELS\" value=\"true\"/>\n<node id=\"AUTO_PLAYER_SKIP_AFTER\" value=\"6\"/>\n"
    "<node id=\"COIN_DROP_PER_HP\" value=\"10\"/>\n"
    "</array>\n</root>\n";

// The summary lines of the quests after the tutorial, in order.
std::vector<std::string> QuestSummaries(const std::string& log) {
    std::vector<std::string> lines;
    for (size_t at = log.find(kSummary); at != std::string::npos; at = log.find(kSummary, at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind(kTutorialSummary, 0) != 0) lines.push_back(line);
    }
    return lines;
}

// The digest lines of the generated levels of the log ("autoplayer quest Q level N: ..., digest
// H"), the tutorial's left out, in order.
std::vector<std::string> LevelDigests(const std::string& log) {
    std::vector<std::string> lines;
    const std::regex digest("autoplayer quest (\\S+) level \\d+: .*, digest [0-9a-f]{8}");
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string text = log.substr(start, end - start);
        std::smatch found;
        // Only a line with both fixed parts can match; the pattern is slow on the thousands of others.
        const bool candidate = text.find("autoplayer quest ") != std::string::npos &&
                               text.find(", digest ") != std::string::npos;
        if (candidate && std::regex_search(text, found, digest) && found[1].str() != "TUTORIAL")
            lines.push_back(found[0].str());
        start = end + 1;
    }
    return lines;
}

// Appends to *text what the file holds beyond its first text->size() bytes.
void AppendNewBytes(const fs::path& path, std::string* text) {
    std::ifstream file(path, std::ios::binary);
    if (!file.seekg(static_cast<std::streamoff>(text->size()))) return;
    char buffer[65536];
    while (file.read(buffer, sizeof(buffer)) || file.gcount() > 0) {
        text->append(buffer, static_cast<size_t>(file.gcount()));
    }
}

struct QuestRun {
    ChildRun run;
    std::vector<std::string> summaries;  // the quests' after the tutorial
    fs::path sheet;
    std::string profile;  // the saved profile holding the upgrades
    bool done = false;    // the quests were played and the sheet written after the last
};

// One run from a fresh user folder until the given number of quests after the tutorial have
// ended and the contact sheet is written after the last; the program is then asked to stop,
// which saves the profile.
QuestRun RunQuests(const RunDirectory& directory, size_t quests) {
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    WriteFile(directory.Res() / "game_settings_override.xml", kQuickSettings);
    QuestRun result;
    // NORMAL_SPEED keeps one update per step; the steps per frame play the game fast yet in the
    // same fixed steps every run.
    result.run = RunGloomkin(
        directory,
        {"--frames", "400000", "--dt", "0.05", "--steps-per-frame", "32", "--timeout", "260", "--size", "640x360",
         "--features", "AUTO_TESTING_MODE,CRASH_CATCHER,NORMAL_SPEED", "--seed", "7", "--quest", "boss",
         "--run-pictures", "pictures", "--picture-every", "4"},
        {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null", "ASAN_OPTIONS=detect_leaks=0"},
        [&](pid_t child) {
            const time_t deadline = time(nullptr) + ScaledSeconds(260.0);
            // The log so far, read on from where the last look ended: it grows to megabytes.
            std::string log;
            while (!result.done && time(nullptr) < deadline) {
                AppendNewBytes(directory.Log(), &log);
                const std::vector<std::string> summaries = QuestSummaries(log);
                result.done = summaries.size() >= quests &&
                              log.find(kSheetWritten, log.find(summaries[quests - 1])) != std::string::npos;
                if (!result.done) usleep(20000);
            }
            kill(child, SIGTERM);
        },
        280);
    result.summaries = QuestSummaries(result.run.log);
    for (const auto& entry : fs::recursive_directory_iterator(directory.User())) {
        if (entry.path().filename() == "contact-sheet.png") result.sheet = entry.path();
        if (entry.path().filename() != "profile.xml") continue;
        const std::string text = ReadFile(entry.path());
        if (text.find("UPGRADES=") != std::string::npos) result.profile = text;
    }
    return result;
}

// The share of the sheet's pixels in its most common colour (4 bits a channel) and the number
// of such colours; a share of 1 when the picture cannot be read.
double CommonestColourShare(const fs::path& path, size_t* colours) {
    *colours = 0;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return 1.0;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) || pixels.empty()) return 1.0;
    std::map<int, size_t> counts;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
        counts[(pixels[i] >> 4) << 8 | (pixels[i + 1] >> 4) << 4 | (pixels[i + 2] >> 4)]++;
    }
    size_t most = 0;
    for (const auto& entry : counts) most = std::max(most, entry.second);
    *colours = counts.size();
    return static_cast<double>(most) / static_cast<double>(pixels.size() / 3);
}

// The upgrade levels the saved profile holds ("UPGRADES="1,0,..."), summed; -1 without them.
int UpgradeLevels(const std::string& profile) {
    std::smatch found;
    if (!std::regex_search(profile, found, std::regex("UPGRADES=\"([0-9,]*)\""))) return -1;
    int sum = 0;
    const std::string list = found[1].str();
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        sum += atoi(list.substr(start, end - start).c_str());
        start = end + 1;
    }
    return sum;
}

// Two runs of the same seed side by side: the whole road to the second quest's end, and a second
// run to the first quest's end (at the same time, so on a loaded machine the two take different
// numbers of frames over each load).
TEST(AutoPlayerQuestRunTest, PlaysTwoQuestsBuyingBetweenThemAndTheSameSeedPlaysTheSameQuest) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory first_directory, second_directory;
    ASSERT_TRUE(first_directory.Valid());
    ASSERT_TRUE(second_directory.Valid());
    QuestRun second;
    std::thread beside([&] { second = RunQuests(second_directory, 1); });
    const QuestRun first = RunQuests(first_directory, 2);
    beside.join();
    ASSERT_EQ(0, first.run.exit_code) << first.run.output;
    ASSERT_TRUE(first.done) << first.run.log;
    ASSERT_EQ(2u, first.summaries.size()) << first.run.log;

    // The road a player takes: the menu, the story, the tutorial, the hub's world map, a quest of
    // generated levels with its boss, the quest's end, the hub's upgrade shrine, the next quest.
    EXPECT_EQ("", first.run.MissingInOrder({"PushScreen: 'MainMenu'", "AI clicked play", "PushScreen: 'StoryBegin'",
                                            "autoplayer quest TUTORIAL level 1: stages/handmade/tutorial.xml",
                                            "autoplayer quest summary: quest=TUTORIAL levels=1", "outcome=done",
                                            "PushScreen: 'WorldMap'", "AI clicked quest_", "level 2:",
                                            "autoplayer meets the boss", first.summaries[0], "PushScreen: 'Upgrades'",
                                            "AI clicked upgrade_", "PushScreen: 'WorldMap'", "AI clicked quest_",
                                            first.summaries[1]}))
        << first.run.log;
    const std::regex line(
        "autoplayer quest summary: quest=(\\S+) levels=(\\d+) digest=[0-9a-f]{8} kills=\\d+ coins=\\d+ deaths=\\d+ "
        "time=[0-9.]+s outcome=(won|lost)");
    std::smatch parts, next_parts;
    ASSERT_TRUE(std::regex_match(first.summaries[0], parts, line)) << first.summaries[0];
    ASSERT_TRUE(std::regex_match(first.summaries[1], next_parts, line)) << first.summaries[1];
    EXPECT_GE(std::stoi(parts[2].str()), 2) << first.summaries[0];
    EXPECT_GE(std::stoi(next_parts[2].str()), 1) << first.summaries[1];
    // The finished quest is not taken again.
    EXPECT_NE(parts[1].str(), next_parts[1].str()) << first.summaries[1];
    // The purchase stays in the saved profile.
    EXPECT_GT(UpgradeLevels(first.profile), 0) << first.profile;
    EXPECT_EQ(0, first.run.CountProblems("[ERROR] [POPUP]")) << first.run.log;
    EXPECT_EQ(0, first.run.CountProblems("[SYSTEM] [POPUP]")) << first.run.log;
    for (const char* report : {"AddressSanitizer", "runtime error", "LeakSanitizer", "ThreadSanitizer"}) {
        EXPECT_EQ(std::string::npos, first.run.output.find(report)) << first.run.output;
        EXPECT_EQ(std::string::npos, second.run.output.find(report)) << second.run.output;
    }

    // The sheet shows the levels, not one flat colour.
    ASSERT_FALSE(first.sheet.empty()) << "no contact sheet";
    size_t colours = 0;
    const double share = CommonestColourShare(first.sheet, &colours);
    EXPECT_LT(share, 0.6) << first.sheet;
    EXPECT_GT(colours, 64u) << first.sheet;

    // The same seed and frame time: the same levels generated, one after the other, and the
    // same first quest fought the same way: its levels, kills, coins, deaths, time and outcome.
    ASSERT_EQ(0, second.run.exit_code) << second.run.output;
    ASSERT_TRUE(second.done) << second.run.log;
    const std::string first_road = first.run.log.substr(0, first.run.log.find(first.summaries[0]));
    const std::string second_road = second.run.log.substr(0, second.run.log.find(second.summaries[0]));
    const std::vector<std::string> first_levels = LevelDigests(first_road);
    const std::vector<std::string> second_levels = LevelDigests(second_road);
    ASSERT_GE(first_levels.size(), 2u);
    EXPECT_EQ(first_levels, second_levels);
    EXPECT_EQ(first.summaries[0], second.summaries[0]) << second.run.log;
}

}  // namespace
