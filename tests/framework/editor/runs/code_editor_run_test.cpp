// The code editor, the scripting-API help and the database searcher in the whole program on the
// editor bench, used through SDL's input as a user does. The code editor opens a script with
// "\r\n" line ends and draws its text in its monospaced font, saves nothing while it is
// unchanged and the typed edit with its line ends kept, searches with the search box and leaves
// it with Escape before a second Escape answers and closes; on a broken script Ctrl+B marks the
// error without a popup, and Ctrl+Space completes a name through the help. The help lists the
// API with a filter typed with spaces; the database searcher finds the run's databases only once
// "LoadAllDatabases" has loaded them, matches as typed and never in comments, shows its help and
// asks the platform to open a database's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/editor_bench.h"

namespace code_editor_run_test {

using namespace editor_bench;

const char kCrlfScript[] = "scripts/run-test/crlf.nut";
const char kCrlfText[] = "function F()\r\n{\r\n    return 1;\r\n}\r\n";
const char kBrokenScript[] = "scripts/run-test/broken.nut";
const char kBrokenText[] = "local a = 1;\nlocal b = ;\n";

std::vector<std::string> Click(const std::string& comp) { return {"click-comp " + comp, "wait 3"}; }

int Count(const std::vector<std::string>& items, const std::string& part) {
    int count = 0;
    for (const std::string& item : items) count += item.find(part) != std::string::npos ? 1 : 0;
    return count;
}

TEST(CodeEditorRunTest, AFileIsEditedSavedSearchedCheckedAndCompletedAsAUserDoes) {
    std::vector<std::string> script = MenuUp();
    Add(&script, {"code-file Script " + std::string(kCrlfScript), "wait-top CodeEditor", "wait 3", "code opened",
                  "corner-pixels opened CodeEdit 160 56", "wait 2"});
    Add(&script, Keys("Left Ctrl+S"));
    Add(&script, {"code unchanged", "type //", "wait 3"});
    Add(&script, Keys("Left Ctrl+S"));
    Add(&script, {"code saved"});
    // The search box: every key there searches from the top, Enter from the cursor on.
    Add(&script, Click("Search"));
    Add(&script, {"type return", "wait 3"});
    Add(&script, Keys("Return"));
    Add(&script, {"code searched"});
    Add(&script, Keys("Escape"));
    Add(&script, {"code back", "comps back CodeEdit"});
    Add(&script, Keys("Escape"));
    Add(&script, {"wait-top MainMenu", "wait 3", "code closed"});

    // A broken script: the compile marks the error, no popup; completion through the help.
    Add(&script, {"code-file Broken " + std::string(kBrokenScript), "wait-top CodeEditor", "wait 3"});
    Add(&script, Keys("Left Ctrl+B"));
    Add(&script, {"code compiled"});
    Add(&script, Keys("End"));
    Add(&script, {"type \\sStage_Get", "wait 3"});
    Add(&script, Keys("Left Ctrl+Space"));
    Add(&script, {"wait-top CodeHelp", "wait 3", "comps help Filter Values"});
    Add(&script, Click("Values 0"));
    Add(&script, {"comps chosen ValueDescription"});
    Add(&script, Click("Select"));
    Add(&script, {"wait-top CodeEditor", "wait 3", "code completed"});
    Add(&script, Click("Close"));
    Add(&script, {"wait-top MainMenu", "wait 3"});

    BenchOptions options;
    options.files = {{kCrlfScript, kCrlfText}, {kBrokenScript, kBrokenText}};
    RunDirectory directory;
    const ChildRun run = RunBenchIn(directory, script, options);
    LogOnFailure on_failure;
    on_failure.log = run.log;

    EXPECT_EQ(Item(run, "code-file", "opened"), "1");
    EXPECT_EQ(Item(run, "opened", "title"), "Script");
    EXPECT_EQ(Item(run, "opened", "filename"), kCrlfScript);
    EXPECT_EQ(Item(run, "opened", "file"), std::string(kCrlfScript) + "|crlf=1");
    EXPECT_EQ(Item(run, "opened", "syntax"), "1");
    // The editor draws its dark area with the lines' text in its monospaced font: the first lines'
    // bright glyphs over the dark make the spread (nothing at all is drawn without the font).
    float r = 0.0f, g = 0.0f, b = 0.0f, spread = 0.0f;
    ASSERT_EQ(sscanf(Item(run, "opened", "corner CodeEdit").c_str(), "mean %f,%f,%f spread %f", &r, &g, &b, &spread), 4)
        << Item(run, "opened", "corner CodeEdit");
    EXPECT_LT(r + g + b, 3.0f * 80.0f) << "the editor's dark area";
    EXPECT_GT(spread, 15.0f) << "the script's text is drawn";
    EXPECT_EQ(Item(run, "opened", "text"), "function F()\\n{\\n    return 1;\\n}\\n");
    EXPECT_EQ(Count(Items(run, "unchanged", "console"), "Saved"), 0) << "an unchanged file is not written";

    EXPECT_EQ(Item(run, "saved", "text"), "//function F()\\n{\\n    return 1;\\n}\\n");
    EXPECT_EQ(Count(Items(run, "saved", "console"), "Saved 'scripts/run-test/crlf.nut'..."), 1);
    EXPECT_EQ(ReadFile(directory.Res() / kCrlfScript), "//function F()\r\n{\r\n\treturn 1;\r\n}\r\n")
        << "the line ends are written as they were read";

    // "retur" typed last searched from the top; Enter found "return" from there, once more from the top.
    EXPECT_EQ(Item(run, "searched", "cursor"), "2,10");
    EXPECT_EQ(Item(run, "searched", "top"), "CodeEditor");
    EXPECT_EQ(Item(run, "back", "top"), "CodeEditor") << "the first Escape only leaves the search box";
    EXPECT_EQ(Item(run, "back", "line column"), "Ln 3  Col 11");
    EXPECT_EQ(Items(run, "answer", "code").at(0), "CodeEdited=//function F()\\n{\\n\\treturn 1;\\n}");
    EXPECT_EQ(Item(run, "closed", "request"), std::string("closed|Script|") + kCrlfScript);

    const std::vector<std::string> markers = Items(run, "compiled", "marker");
    ASSERT_FALSE(markers.empty());
    EXPECT_EQ(markers[0].rfind("1,", 0), 0u) << "the error of line 2 is marked on the second line";
    EXPECT_EQ(Item(run, "compiled", "top"), "CodeEditor") << "no popup";
    EXPECT_EQ(Item(run, "compiled", "machines"), Item(run, "opened", "machines")) << "the test machine is gone";
    EXPECT_NE(Item(run, "compiled", "machines").find("popups=1"), std::string::npos);

    const CompState filter = ReadComp(run, "help", "Filter");
    EXPECT_EQ(filter.text, "Stage_Get");
    const std::vector<std::string> names = Items(run, "help", "line Values");
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        std::string lowered = name;
        for (char& c : lowered) c = static_cast<char>(tolower(c));
        EXPECT_NE(lowered.find("stage_get"), std::string::npos) << name;
    }
    EXPECT_NE(ReadComp(run, "chosen", "ValueDescription").text.find(names[0]), std::string::npos);
    const std::string completed = "local a = 1; " + names[0] + "()";
    EXPECT_EQ(Item(run, "completed", "text"), completed + "\\nlocal b = ;\\n");
    EXPECT_EQ(Item(run, "completed", "cursor"), "0," + std::to_string(completed.size() - 1));
    EXPECT_EQ(ReadFile(directory.Res() / kBrokenScript), completed + "\nlocal b = ;\n");
    EXPECT_EQ(Items(run, "answer", "code").size(), 2u);
}

TEST(CodeEditorRunTest, TheHelpFiltersTheAPIAndTheSearcherFindsLoadedDatabasesAsTyped) {
    std::vector<std::string> script = MenuUp();
    // The API help opened from a text's editor: the filter is typed with a blank.
    Add(&script, {"code-show Doc \\s", "wait-top CodeEditor", "wait 3"});
    Add(&script, Click("Documentation"));
    Add(&script, {"wait-top CodeHelp", "wait 3", "click-comp Filter", "wait 3", "type stage_\\sget", "wait 3",
                  "comps documentation Filter Values"});
    Add(&script, Keys("Escape"));
    Add(&script, {"wait-top CodeEditor", "wait 3"});
    Add(&script, Click("Cancel"));
    Add(&script, {"wait-top MainMenu", "wait 3"});

    Add(&script, {"push DatabaseSearcher", "wait-top DatabaseSearcher", "wait 3", "click-comp Filter", "wait 3",
                  "type RunToken", "wait 3",
                  "comps before NumberOfFiles DatabaseList"});
    Add(&script, Click("LoadAllDatabases"));
    Add(&script, {"comps all Filter NumberOfFiles DatabaseList"});
    Add(&script, Click("DatabaseList 0"));
    Add(&script, Click("OpenInTextEditor"));
    Add(&script, {"log opened"});
    Add(&script, Click("Help"));
    Add(&script, {"wait-top EditorPopup", "wait 3", "comps popup Title Text"});
    Add(&script, Click("Button_0"));
    Add(&script, {"wait-top DatabaseSearcher", "wait 3", "click-comp Filter", "wait 3", "type runtoken", "wait 3",
                  "comps lower NumberOfFiles DatabaseList"});
    Add(&script, Click("Back"));
    Add(&script, {"wait-top MainMenu"});

    BenchOptions options;
    const std::string head = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n";
    options.files = {
        {"searcher-run/alpha12.xml",
         head + "\t<array id=\"a\">\n\t\t<node id=\"n\" v=\"RunToken\"/>\n\t</array>\n</root>\n"},
        {"searcher-run/beta.xml", head + "\t<array id=\"b\" tier=\"xRunTokenx\">\n\t</array>\n</root>\n"},
        {"searcher-run/gamma.xml",
         head + "\t<!-- RunToken -->\n\t<array id=\"c\">\n\t\t<node id=\"n\" v=\"runtoken\"/>\n\t</array>\n</root>\n"},
    };
    const ChildRun run = RunBench(script, options);
    LogOnFailure on_failure;
    on_failure.log = run.log;

    EXPECT_EQ(ReadComp(run, "documentation", "Filter").text, "stage_get");
    const std::vector<std::string> names = Items(run, "documentation", "line Values");
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        std::string lowered = name;
        for (char& c : lowered) c = static_cast<char>(tolower(c));
        EXPECT_NE(lowered.find("stage_get"), std::string::npos) << name;
    }

    EXPECT_EQ(ReadComp(run, "before", "NumberOfFiles").text, "0 files") << "the run's databases are not loaded yet";
    EXPECT_EQ(ReadComp(run, "all", "Filter").text, "RunToken");
    EXPECT_EQ(ReadComp(run, "all", "NumberOfFiles").text, "2 files");
    const std::vector<std::string> found = Items(run, "all", "line DatabaseList");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NE(found[0].find("searcher-run/"), std::string::npos);
    EXPECT_EQ(Count(found, "alpha12.xml") + Count(found, "beta.xml"), 2) << "never the comment of gamma.xml";
    EXPECT_EQ(Count(std::vector<std::string>{run.log}, "OpenPath() is not implemented"), 1);
    EXPECT_EQ(ReadComp(run, "popup", "Title").text, "About Database Searcher");
    EXPECT_EQ(ReadComp(run, "popup", "Text").text,
              "A tool which can be used to find references to strings in databases. Matches the database names and "
              "all keys and values inside. Does not match any comments.");
    EXPECT_EQ(ReadComp(run, "lower", "NumberOfFiles").text, "1 files");
    const std::vector<std::string> lower = Items(run, "lower", "line DatabaseList");
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_NE(lower[0].find("gamma.xml"), std::string::npos);
}

}  // namespace code_editor_run_test
