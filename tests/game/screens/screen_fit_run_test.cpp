// Every screen fits and reads at every size a player may have: the gallery's screen walk (the real
// program, headless, in a child process per size) shows each registered screen over the main menu,
// and the level's HUD with one and four players, and reports each drawn component that lies
// outside the window, text that runs out of its box or is squeezed past reading, buttons over
// buttons and shown texts that are raw string ids or hold format codes. Each problem fails naming
// size, screen, component and what is wrong, unless it is one of the known ones listed below.
// The languages the Language screen offers translate every text the English file has.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};

const char* const kSizes[] = {"1280x720", "1920x1080", "1024x768", "2560x1080", "720x1280", "1080x1920", "2732x2048"};

// KNOWN FAILURES, not fixed yet: "size screen component kind" of the problems the check finds
// today ("*" as the size: at every size; as the component: any component of the screen). The
// test passes over exactly these, so it catches every new problem; a row of one size whose
// problem has gone fails too, so the list only shrinks.
// - The developer tools (Cheats, ModelViewer, Bestiary, PerformanceTests, CamInfo) are laid out
//   for a landscape desktop window only.
// - The modding screens (Mods, CreateMod, PublishMod) take their layout from the editor's UI
//   files, which place their button rows past the bottom edge at 16:9 and 4:3.
// - ItemInfo and StashEquippedInfo are shown as overlays beside the item they describe, over a
//   screen that dims; pushed alone they have no backing of their own.
const char* const kKnownFailures[] = {
    "* Bestiary * outside",
    "* CamInfo * no-backing",
    "720x1280 CamInfo * sticks-out",
    "1080x1920 CamInfo * sticks-out",
    "1280x720 Cheats * outside",
    "1920x1080 Cheats * outside",
    "1024x768 Cheats * outside",
    "720x1280 Cheats * outside",
    "1080x1920 Cheats * outside",
    "2732x2048 Cheats * outside",
    "* Cheats * raw-text",
    "1280x720 CreateMod * outside",
    "1024x768 CreateMod * outside",
    "720x1280 CreateMod * outside",
    "720x1280 CreateMod * overlap",
    "* ItemInfo ItemInfo/ no-backing",
    "1024x768 ModelViewer * outside",
    "720x1280 ModelViewer * outside",
    "1080x1920 ModelViewer * outside",
    "1280x720 Mods * outside",
    "1024x768 Mods * outside",
    "1280x720 Mods * overlap",
    "1024x768 Mods * overlap",
    "720x1280 Mods * overlap",
    "1280x720 Mods * sticks-out",
    "1024x768 Mods * sticks-out",
    "1080x1920 Mods * sticks-out",
    "720x1280 PerformanceTests * overlap",
    "1280x720 PublishMod * outside",
    "1024x768 PublishMod * outside",
    "720x1280 PublishMod * outside",
    "720x1280 PublishMod * overlap",
    "* StashEquippedInfo StashEquippedInfo/ no-backing",
};

struct Problem {
    std::string walked, component, kind, detail;
};

struct Report {
    int screens = -1;
    std::vector<std::string> shown;
    std::vector<Problem> problems;
    std::string last_pushed;
    std::string stuck;
    bool ended = false;
};

Report ReadReport(const fs::path& path) {
    Report report;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) fields.push_back(field);
        if (fields.empty()) continue;
        if (fields[0] == "screens" && fields.size() > 1) report.screens = atoi(fields[1].c_str());
        if (fields[0] == "shown" && fields.size() > 1) report.shown.push_back(fields[1]);
        if (fields[0] == "push" && fields.size() > 1) report.last_pushed = fields[1];
        if (fields[0] == "stuck") report.stuck = line;
        if (fields[0] == "end") report.ended = true;
        if (fields[0] == "problem" && fields.size() >= 5) report.problems.push_back({fields[1], fields[2], fields[3], fields[4]});
    }
    return report;
}

bool IsKnown(const std::string& size, const Problem& problem, std::set<std::string>* used) {
    for (const char* row : kKnownFailures) {
        std::stringstream stream(row);
        std::string row_size, screen, component, kind;
        if (!(stream >> row_size >> screen >> component >> kind)) continue;
        if ((row_size == "*" || row_size == size) && screen == problem.walked &&
            (component == "*" || component == problem.component) && kind == problem.kind) {
            used->insert(row);
            return true;
        }
    }
    return false;
}

// The problems of a report that are not known ones, each one line naming size, screen, component.
std::string NewProblems(const std::string& size, const Report& report, std::set<std::string>* used) {
    std::string text;
    for (const Problem& problem : report.problems) {
        if (IsKnown(size, problem, used)) continue;
        text += "  at " + size + " on " + problem.walked + ": " + problem.component + " " + problem.kind + " " +
                problem.detail + "\n";
    }
    return text;
}

fs::path Gallery() { return GLOOMKIN_GALLERY; }

// The content once per run: the program writes nothing into it, so a link to the project's own.
void LinkContent(const RunDirectory& directory) {
    std::error_code error;
    fs::remove(directory.Res(), error);
    fs::create_directory_symlink(fs::canonical(BuildDirectory() / "res"), directory.Res(), error);
}

class ScreenFitTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenFitTest, EveryRegisteredScreenFitsTheWindow) {
    const std::string size = GetParam();
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    LinkContent(directory);
    const fs::path report_path = directory.User().parent_path() / "report.txt";
    const ChildRun run = RunProgram(Gallery(), directory,
                                    {"--size", size, "--dt", "0.05", "--frames", "200000", "--timeout", "280",
                                     "--gallery-screens", "-", "--gallery-report", report_path.string()},
                                    kChildEnvironment, nullptr, 290);
    const Report report = ReadReport(report_path);
    ASSERT_TRUE(report.ended) << "the walk at " << size << " ended early (exit " << run.exit_code
                              << ") after pushing '" << report.last_pushed << "' " << report.stuck << "\n"
                              << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    // The main menu and every walked screen were shown and checked, none of them missing.
    EXPECT_GT(report.screens, 30);
    EXPECT_EQ(static_cast<int>(report.shown.size()), report.screens);
    std::set<std::string> used;
    const std::string problems = NewProblems(size, report, &used);
    EXPECT_TRUE(problems.empty()) << "screens that do not fit at " << size << ":\n" << problems;
    for (const char* row : kKnownFailures) {
        if (std::string(row).rfind(size + " ", 0) == 0) {
            EXPECT_TRUE(used.count(row)) << "the known failure '" << row << "' is gone: take its row out";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenFitTest, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = std::string("at_") + info.param;
                             std::replace(name.begin(), name.end(), 'x', '_');
                             return name;
                         });

// The level's HUD with one and with four players, at each size.
struct HudCase {
    const char* size;
    int players;
};

class HudFitTest : public ::testing::TestWithParam<HudCase> {};

TEST_P(HudFitTest, TheLevelsHudFitsTheWindow) {
    const HudCase hud = GetParam();
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    LinkContent(directory);
    const fs::path report_path = directory.User().parent_path() / "report.txt";
    const fs::path picture = directory.User().parent_path() / "hud.png";
    const ChildRun run = RunProgram(Gallery(), directory,
                                    {"--size", hud.size, "--dt", "0.02", "--frames", "100000", "--timeout", "120",
                                     "--gallery-level", "procedural:dungeon:7", "--gallery-players",
                                     std::to_string(hud.players), "--gallery-out", picture.string(),
                                     "--gallery-report", report_path.string()},
                                    kChildEnvironment, nullptr, 150);
    const Report report = ReadReport(report_path);
    ASSERT_TRUE(report.ended) << "the level at " << hud.size << " was not checked (exit " << run.exit_code << ")";
    EXPECT_TRUE(fs::exists(picture));
    std::set<std::string> used;
    const std::string size = std::string(hud.size) + "/" + std::to_string(hud.players) + "p";
    const std::string problems = NewProblems(size, report, &used);
    EXPECT_TRUE(problems.empty()) << "the HUD does not fit at " << size << ":\n" << problems;
}

const HudCase kHudCases[] = {
    {"1280x720", 1}, {"1280x720", 4}, {"1920x1080", 4}, {"1024x768", 4},
    {"2560x1080", 4}, {"720x1280", 1}, {"1080x1920", 4}, {"2732x2048", 4},
};

INSTANTIATE_TEST_SUITE_P(Sizes, HudFitTest, ::testing::ValuesIn(kHudCases),
                         [](const ::testing::TestParamInfo<HudCase>& info) {
                             std::string name = std::string("at_") + info.param.size + "_" +
                                                std::to_string(info.param.players) + "_players";
                             std::replace(name.begin(), name.end(), 'x', '_');
                             return name;
                         });

// The known-failure list names real rows only (size, screen, component, kind).
TEST(ScreenFitKnownFailures, RowsAreWellFormed) {
    for (const char* row : kKnownFailures) {
        std::stringstream stream(row);
        std::string a, b, c, d;
        EXPECT_TRUE(static_cast<bool>(stream >> a >> b >> c >> d)) << row;
    }
}

// ---- The texts. ----

// The ids of a language file's strings ("id" attribute of each node of STRINGS).
std::set<std::string> LanguageIds(const fs::path& path) {
    const std::string text = ReadFile(path);
    std::set<std::string> ids;
    const std::regex id_pattern("id\\s*=\\s*\"([^\"]*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), id_pattern), end; it != end; ++it) ids.insert((*it)[1]);
    return ids;
}

bool IsOffered(const fs::path& info) {
    const std::string text = ReadFile(info);
    return std::regex_search(text, std::regex("id=\"enabled\"\\s+value=\"(1|true|TRUE)\""));
}

// The texts the walk saw shown translated: "text<TAB>screen<TAB>source" lines.
std::map<std::string, std::string> ShownTexts(const fs::path& report) {
    std::map<std::string, std::string> texts;
    std::ifstream file(report);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("text\t", 0) != 0) continue;
        const size_t tab = line.find('\t', 5);
        if (tab != std::string::npos) texts[line.substr(tab + 1)] = line.substr(5, tab - 5);
    }
    return texts;
}

// Every language the Language screen offers besides the reference one translates every text the
// screens show; a language that does not is not offered.
TEST(OfferedLanguages, TranslateEveryTextTheScreensShow) {
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    LinkContent(directory);
    const fs::path report_path = directory.User().parent_path() / "report.txt";
    RunProgram(Gallery(), directory,
               {"--size", "1280x720", "--dt", "0.05", "--frames", "200000", "--timeout", "280", "--gallery-screens",
                "-", "--gallery-report", report_path.string()},
               kChildEnvironment, nullptr, 290);
    const std::map<std::string, std::string> shown = ShownTexts(report_path);
    ASSERT_GT(shown.size(), 30u) << "the walk saw too few texts";
    const fs::path languages = fs::canonical(BuildDirectory() / "res") / "localizations";
    for (const auto& entry : fs::directory_iterator(languages)) {
        if (!entry.is_directory() || entry.path().filename() == "en") continue;
        if (!IsOffered(entry.path() / "info.xml")) continue;
        const std::set<std::string> translated = LanguageIds(entry.path() / "language.xml");
        std::string missing;
        int count = 0;
        for (const auto& text : shown) {
            if (translated.count(text.first)) continue;
            if (count++ < 12) missing += "  '" + text.first + "' on " + text.second + "\n";
        }
        EXPECT_EQ(count, 0) << entry.path().filename() << " is offered but lacks " << count << " texts, such as:\n"
                            << missing;
    }
}

// Every text id the program's code asks for ("LEVEL_NUM_OF_TOTAL") has its text in the mappings:
// an id without one reaches the screen as it stands.
TEST(TextIds, EveryIdTheCodeAsksForHasItsText) {
    const fs::path source = GLOOMKIN_SOURCE_DIR;
    const std::set<std::string> mapped = LanguageIds(source / "res" / "localization-mappings.xml");
    ASSERT_GT(mapped.size(), 20u);
    const std::regex asked("(FormatLocalized|GetTextById|TranslateId)\\(\"([A-Z0-9_]+)\"");
    std::string missing;
    for (const char* folder : {"game", "framework"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string text = ReadFile(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), asked), end; it != end; ++it) {
                const std::string id = (*it)[2];
                if (!mapped.count(id)) missing += "  " + id + " (" + entry.path().filename().string() + ")\n";
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << "text ids without a text:\n" << missing;
}

}  // namespace
