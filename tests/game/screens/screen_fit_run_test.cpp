// Every screen fits and reads at every size a player may have: the gallery's screen walk (the real
// program, headless, in a child process that resizes its window from size to size) shows each
// registered screen over the main menu (an overlay beside the screen it stands by), and the
// level's HUD with one and four players (one level load for all sizes), and reports each drawn
// component that lies outside the window, text that runs out of its box, is squeezed past
// reading or is drawn below a readable height (on a phone held upright too), buttons over buttons, shown texts that are raw string ids or hold format codes, and
// touch controls off the window, over the HUD or over each other. Each problem fails naming size,
// screen, component and what is wrong, unless it is one of the known ones listed below. The
// languages the Language screen offers translate every text the walk saw.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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

// The sizes, in the groups one child walks in turn (a group a test, so the groups run side by
// side in the shards).
struct SizeGroup {
    const char* name;
    const char* sizes;
};
const SizeGroup kSizeGroups[] = {
    {"landscape", "1280x720,1024x768,1920x1080,2560x1080"},
    {"portrait_and_tablet", "720x1280,1080x1920,2732x2048"},
};

// KNOWN FAILURES, not fixed yet: "size screen component kind" of the problems the check finds
// today ("*" as the size: at every size; as the component: any component of the screen). The
// test passes over exactly these, so it catches every new problem; a row of one size whose
// problem has gone fails too, so the list only shrinks. None is left.
const std::vector<std::string> kKnownFailures = {};

struct Problem {
    std::string walked, component, kind, detail;
};

// What the walk saw at one size.
struct SizeReport {
    int screens = -1;
    std::vector<std::string> shown;
    std::vector<Problem> problems;
};

struct Report {
    std::map<std::string, SizeReport> sizes;  // by "WxH", each "size" line opening one
    std::vector<std::string> order;           // the sizes in the order walked
    std::string last_pushed;
    std::string stuck;
    bool ended = false;
};

Report ReadReport(const fs::path& path) {
    Report report;
    std::ifstream file(path);
    std::string line;
    SizeReport* at = nullptr;
    while (std::getline(file, line)) {
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) fields.push_back(field);
        if (fields.empty()) continue;
        if (fields[0] == "size" && fields.size() > 1) {
            at = &report.sizes[fields[1]];
            report.order.push_back(fields[1]);
        }
        if (fields[0] == "push" && fields.size() > 1) report.last_pushed = fields[1];
        if (fields[0] == "stuck") report.stuck = line;
        if (fields[0] == "end") report.ended = true;
        if (!at) continue;
        if (fields[0] == "screens" && fields.size() > 1) at->screens = atoi(fields[1].c_str());
        if (fields[0] == "shown" && fields.size() > 1) at->shown.push_back(fields[1]);
        if (fields[0] == "problem" && fields.size() >= 5) at->problems.push_back({fields[1], fields[2], fields[3], fields[4]});
    }
    return report;
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> parts;
    std::stringstream stream(list);
    std::string part;
    while (std::getline(stream, part, ',')) parts.push_back(part);
    return parts;
}

bool IsKnown(const std::string& size, const Problem& problem, std::set<std::string>* used) {
    for (const std::string& row : kKnownFailures) {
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
std::string NewProblems(const std::string& size, const SizeReport& report, std::set<std::string>* used) {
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

// Every language the Language screen offers besides the reference one translates every text the
// walk saw shown; a language that does not is not offered.
void ExpectOfferedLanguagesTranslate(const fs::path& report_path);

class ScreenFitTest : public ::testing::TestWithParam<SizeGroup> {};

TEST_P(ScreenFitTest, EveryRegisteredScreenFitsTheWindowAtEachSize) {
    const std::vector<std::string> sizes = Split(GetParam().sizes);
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    LinkContent(directory);
    const fs::path report_path = directory.User().parent_path() / "report.txt";
    const ChildRun run = RunProgram(Gallery(), directory,
                                    {"--size", sizes[0], "--dt", "0.05", "--frames", "2000000", "--timeout", "900",
                                     "--gallery-sizes", GetParam().sizes, "--gallery-screens", "-",
                                     "--gallery-report", report_path.string()},
                                    kChildEnvironment, nullptr, 960);
    const Report report = ReadReport(report_path);
    ASSERT_TRUE(report.ended) << "the walk ended early (exit " << run.exit_code << ") at "
                              << (report.order.empty() ? "(no size)" : report.order.back()) << " after pushing '"
                              << report.last_pushed << "' " << report.stuck << "\n"
                              << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    EXPECT_EQ(report.order, sizes) << "the window did not take each size in turn";
    for (const std::string& size : sizes) {
        SCOPED_TRACE(size);
        const auto found = report.sizes.find(size);
        ASSERT_NE(found, report.sizes.end());
        const SizeReport& at = found->second;
        // The main menu and every walked screen were shown and checked, none of them missing.
        EXPECT_GT(at.screens, 30);
        EXPECT_EQ(static_cast<int>(at.shown.size()), at.screens);
        std::set<std::string> used;
        const std::string problems = NewProblems(size, at, &used);
        EXPECT_TRUE(problems.empty()) << "screens that do not fit at " << size << ":\n" << problems;
        for (const std::string& row : kKnownFailures) {
            if (row.rfind(size + " ", 0) == 0) {
                EXPECT_TRUE(used.count(row)) << "the known failure '" << row << "' is gone: take its row out";
            }
        }
    }
    ExpectOfferedLanguagesTranslate(report_path);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenFitTest, ::testing::ValuesIn(kSizeGroups),
                         [](const ::testing::TestParamInfo<SizeGroup>& info) { return std::string(info.param.name); });

// The level's HUD and the touch controls over it, with four players at every size and with one
// at a landscape and a portrait size: one level load a run, the window resized between sizes.
struct HudCase {
    const char* name;
    int players;
    const char* sizes;
};

class HudFitTest : public ::testing::TestWithParam<HudCase> {};

TEST_P(HudFitTest, TheLevelsHudFitsTheWindowAtEachSize) {
    const HudCase hud = GetParam();
    const std::vector<std::string> sizes = Split(hud.sizes);
    RunDirectory directory;
    ASSERT_TRUE(directory.Valid());
    LinkContent(directory);
    const fs::path report_path = directory.User().parent_path() / "report.txt";
    const fs::path picture = directory.User().parent_path() / "hud.png";
    const ChildRun run = RunProgram(Gallery(), directory,
                                    {"--size", sizes[0], "--dt", "0.02", "--frames", "1000000", "--timeout", "400",
                                     "--gallery-level", "procedural:dungeon:7", "--gallery-players",
                                     std::to_string(hud.players), "--gallery-sizes", hud.sizes, "--gallery-out",
                                     picture.string(), "--gallery-report", report_path.string()},
                                    kChildEnvironment, nullptr, 440);
    const Report report = ReadReport(report_path);
    ASSERT_TRUE(report.ended) << "the level was not checked at every size (exit " << run.exit_code << ") "
                              << report.stuck;
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_EQ(report.order, sizes) << "the window did not take each size in turn";
    for (const auto& entry : report.sizes) {
        std::set<std::string> used;
        const std::string size = entry.first + "/" + std::to_string(hud.players) + "p";
        EXPECT_EQ(entry.second.shown, std::vector<std::string>{"Stage"}) << size;
        const std::string problems = NewProblems(size, entry.second, &used);
        EXPECT_TRUE(problems.empty()) << "the HUD does not fit at " << size << ":\n" << problems;
    }
}

const HudCase kHudCases[] = {
    {"four_players", 4, "1280x720,1920x1080,1024x768,2560x1080,720x1280,1080x1920,2732x2048"},
    {"one_player", 1, "1280x720,720x1280"},
};

INSTANTIATE_TEST_SUITE_P(Sizes, HudFitTest, ::testing::ValuesIn(kHudCases),
                         [](const ::testing::TestParamInfo<HudCase>& info) { return std::string(info.param.name); });

// The known-failure list names real rows only (size, screen, component, kind).
TEST(ScreenFitKnownFailures, RowsAreWellFormed) {
    for (const std::string& row : kKnownFailures) {
        std::stringstream stream(row);
        std::string a, b, c, d;
        EXPECT_TRUE(static_cast<bool>(stream >> a >> b >> c >> d)) << row;
    }
}

// ---- The texts. ----
// (Plain scans of the files: a regular expression over them takes seconds in the checking builds.)

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The values of each key="..." in the text, in order; with spaced, blanks may stand on either
// side of the '='. A key is matched wherever it stands, also as the end of a longer name.
std::vector<std::string> QuotedValues(const std::string& text, const std::string& key, bool spaced = false) {
    std::vector<std::string> values;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t next = at + key.size();
        while (spaced && next < text.size() && IsSpace(text[next])) next++;
        if (next >= text.size() || text[next] != '=') continue;
        next++;
        while (spaced && next < text.size() && IsSpace(text[next])) next++;
        if (next >= text.size() || text[next] != '"') continue;
        const size_t close = text.find('"', next + 1);
        if (close == std::string::npos) break;
        values.push_back(text.substr(next + 1, close - next - 1));
        at = close;
    }
    return values;
}

// The ids of a language file's strings ("id" attribute of each node of STRINGS).
std::set<std::string> LanguageIds(const fs::path& path) {
    const std::vector<std::string> values = QuotedValues(ReadFile(path), "id", true);
    return std::set<std::string>(values.begin(), values.end());
}

// Whether the language's info has id="enabled", blanks, and value="1" (or "true", "TRUE").
bool IsOffered(const fs::path& info) {
    const std::string text = ReadFile(info);
    const std::string key = "id=\"enabled\"";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t next = at + key.size();
        const size_t blanks = next;
        while (next < text.size() && IsSpace(text[next])) next++;
        if (next == blanks || text.compare(next, 7, "value=\"") != 0) continue;
        for (const char* value : {"1\"", "true\"", "TRUE\""}) {
            if (text.compare(next + 7, strlen(value), value) == 0) return true;
        }
    }
    return false;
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

void ExpectOfferedLanguagesTranslate(const fs::path& report_path) {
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

// A generated character name reads in every offered language: each template of the names
// ("{first_name} the {epithet}") and each word it is filled with (every part but the first and
// family names, which are names in any language) is shown translated and has its translation.
TEST(TextIds, GeneratedNamesTranslateInEveryOfferedLanguage) {
    const fs::path source = GLOOMKIN_SOURCE_DIR;
    const std::string names = ReadFile(source / "res" / "character_names.xml");
    std::vector<std::string> texts;
    int templates = 0;
    // Each <array id="ID" ATTRIBUTES>BODY</array>, the body ending at the first "</array>".
    const std::string opening = "<array id=\"";
    for (size_t at = names.find(opening); at != std::string::npos; at = names.find(opening, at)) {
        const size_t id_end = names.find('"', at + opening.size());
        const size_t open_end = id_end == std::string::npos ? id_end : names.find('>', id_end + 1);
        const size_t close = open_end == std::string::npos ? open_end : names.find("</array>", open_end + 1);
        if (close == std::string::npos) break;
        const std::string id = names.substr(at + opening.size(), id_end - at - opening.size());
        const std::string attributes = names.substr(id_end + 1, open_end - id_end - 1);
        const std::string body = names.substr(open_end + 1, close - open_end - 1);
        at = close + strlen("</array>");
        if (id == "first_name" || id == "family_name") continue;
        const bool is_template = id == "GENERATED_NAME";
        const std::string key = is_template ? "name" : "id";
        EXPECT_NE(attributes.find("localize=\"" + key + "\""), std::string::npos)
            << "the generated names' array '" << id << "' is not shown translated";
        for (const std::string& value : QuotedValues(body, key)) {
            texts.push_back(value);
            templates += is_template ? 1 : 0;
        }
    }
    ASSERT_GE(templates, 2);
    ASSERT_GT(texts.size(), 4u);
    for (const auto& entry : fs::directory_iterator(source / "res" / "localizations")) {
        if (!entry.is_directory() || entry.path().filename() == "en") continue;
        if (!IsOffered(entry.path() / "info.xml")) continue;
        const std::set<std::string> translated = LanguageIds(entry.path() / "language.xml");
        for (const std::string& text : texts) {
            EXPECT_TRUE(translated.count(text)) << entry.path().filename() << " lacks '" << text << "'";
        }
    }
}

// The prompts the actors offer a player ("Stash", "Talk", "Shop") are shown translated, and every
// offered language has their translation.
TEST(TextIds, TheActorsPromptsTranslateInEveryOfferedLanguage) {
    const fs::path res = fs::path(GLOOMKIN_SOURCE_DIR) / "res";
    std::map<std::string, std::string> prompts;  // text -> the actor file showing it
    for (const auto& entry : fs::recursive_directory_iterator(res / "actors")) {
        const std::string relative = fs::relative(entry.path(), res / "actors").generic_string();
        if (entry.path().extension() != ".xml" || relative.rfind("test/", 0) == 0) continue;
        const std::string text = ReadFile(entry.path());
        // Each interaction_N_text="TEXT".
        const std::string prefix = "interaction_", suffix = "_text=\"";
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
            size_t digits_end = at + prefix.size();
            while (digits_end < text.size() && text[digits_end] >= '0' && text[digits_end] <= '9') digits_end++;
            if (digits_end == at + prefix.size() || text.compare(digits_end, suffix.size(), suffix) != 0) continue;
            const size_t start = digits_end + suffix.size();
            const size_t close = text.find('"', start);
            if (close == std::string::npos) break;
            const std::string index = text.substr(at + prefix.size(), digits_end - at - prefix.size());
            const std::string prompt = text.substr(start, close - start);
            EXPECT_EQ(text.find("interaction_" + index + "_localize=\"0\""), std::string::npos)
                << relative << ": the prompt '" << prompt << "' is shown untranslated";
            prompts[prompt] = relative;
            at = close;
        }
    }
    ASSERT_GT(prompts.size(), 8u);
    for (const auto& entry : fs::directory_iterator(res / "localizations")) {
        if (!entry.is_directory() || entry.path().filename() == "en") continue;
        if (!IsOffered(entry.path() / "info.xml")) continue;
        const std::set<std::string> translated = LanguageIds(entry.path() / "language.xml");
        for (const auto& prompt : prompts) {
            EXPECT_TRUE(translated.count(prompt.first))
                << entry.path().filename() << " lacks the prompt '" << prompt.first << "' of " << prompt.second;
        }
    }
}

// The ids a source's code asks for, in the order it asks: each FormatLocalized("ID", GetTextById("ID"
// or TranslateId("ID" with an id of upper-case letters, digits and '_'. A plain scan from each
// '("': a regular expression over every source file takes seconds in the checking builds.
std::vector<std::string> AskedIds(const std::string& text) {
    static const char* const kAsking[] = {"FormatLocalized", "GetTextById", "TranslateId"};
    std::vector<std::string> ids;
    for (size_t open = text.find("(\""); open != std::string::npos; open = text.find("(\"", open + 1)) {
        bool asking = false;
        for (const char* name : kAsking) {
            const size_t length = strlen(name);
            asking = asking || (open >= length && text.compare(open - length, length, name) == 0);
        }
        if (!asking) continue;
        const size_t start = open + 2;
        size_t end = start;
        while (end < text.size() &&
               ((text[end] >= 'A' && text[end] <= 'Z') || (text[end] >= '0' && text[end] <= '9') || text[end] == '_')) {
            end++;
        }
        if (end > start && end < text.size() && text[end] == '"') ids.push_back(text.substr(start, end - start));
    }
    return ids;
}

// Every text id the program's code asks for ("LEVEL_NUM_OF_TOTAL") has its text in the mappings:
// an id without one reaches the screen as it stands.
TEST(TextIds, EveryIdTheCodeAsksForHasItsText) {
    const fs::path source = GLOOMKIN_SOURCE_DIR;
    const std::set<std::string> mapped = LanguageIds(source / "res" / "localization-mappings.xml");
    ASSERT_GT(mapped.size(), 20u);
    std::string missing;
    for (const char* folder : {"game", "framework"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
            if (entry.path().extension() != ".cpp") continue;
            const std::string text = ReadFile(entry.path());
            for (const std::string& id : AskedIds(text)) {
                if (!mapped.count(id)) missing += "  " + id + " (" + entry.path().filename().string() + ")\n";
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << "text ids without a text:\n" << missing;
}

// The damage types' names ("DAMAGE_TYPE_SLASHING") are asked for by ids built from the list the
// framework registers, for the item and perk texts: each has its text, or the id reaches the card.
TEST(TextIds, EveryDamageTypeNameHasItsText) {
    const fs::path source = GLOOMKIN_SOURCE_DIR;
    const std::set<std::string> mapped = LanguageIds(source / "res" / "localization-mappings.xml");
    const std::string code = ReadFile(source / "framework" / "flow" / "framework_registrations.cpp");
    // The list of AddDamageTypes("A,B,...") (upper-case names and commas only).
    const std::string call = "AddDamageTypes(\"";
    std::string list;
    bool found = false;
    for (size_t at = code.find(call); at != std::string::npos && !found; at = code.find(call, at + 1)) {
        size_t end = at + call.size();
        while (end < code.size() && ((code[end] >= 'A' && code[end] <= 'Z') || code[end] == ',')) end++;
        if (code.compare(end, 2, "\")") != 0) continue;
        list = code.substr(at + call.size(), end - at - call.size());
        found = true;
    }
    ASSERT_TRUE(found);
    std::vector<std::string> names = Split(list);
    ASSERT_GT(names.size(), 10u);
    names[0] = "UNSPECIFIED";  // the first type, registered without a name
    std::string missing;
    for (const std::string& name : names) {
        if (!mapped.count("DAMAGE_TYPE_" + name)) missing += "  DAMAGE_TYPE_" + name + "\n";
    }
    EXPECT_TRUE(missing.empty()) << "damage types without a name:\n" << missing;
}

}  // namespace
