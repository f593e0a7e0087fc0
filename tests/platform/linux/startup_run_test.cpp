// Whole-engine start-up and shutdown: the real gloomkin executable runs headless in a child
// process on a copy of the project's res/ (or on a small configuration the test writes) in a
// fresh temporary directory, and the test reads the log it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/support/sanitizer_build.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

// Every run here has the framework's settings files, so the program gets past its Init.
const bool kWithSettingsFiles = true;

// A configuration database for the variant the Linux build runs under.
std::string Configuration(const std::string& application, const std::string& developer,
                          const std::string& variant_id = "IOS") {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
           "<node id=\"APPLICATION\" " + application + " />\n<node id=\"DEVELOPER\" " + developer +
           " />\n</array>\n<array id=\"VARIANTS\">\n<node id=\"" + variant_id + "\" />\n</array>\n</root>\n";
}

const char kDeveloperLogging[] = "developer_mode=\"1\" console=\"1\" logging=\"1\" logging_verbose_level=\"INFO\"";

class StartupRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
        ASSERT_TRUE(directory_.Valid());
    }
    // Copies the project's res/ into the run directory.
    void CopyProjectResources() {
        const fs::path project = fs::canonical(BuildDirectory() / "res");
        fs::copy(project, directory_.Res(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ASSERT_TRUE(fs::exists(directory_.Res() / "prog.xml"));
    }
    RunDirectory directory_{kWithSettingsFiles};
};

// The project's own configuration: every start-up step in order, the program's Init in the
// first frame with the scripts' start-up file, and the shutdown.
TEST_F(StartupRunTest, ProjectResourcesStartRunAndShutDownInOrder) {
    CopyProjectResources();
    const ChildRun run = RunGloomkin(directory_, {"--frames", "1"});
    ASSERT_EQ(0, run.exit_code) << run.output;
    const std::vector<std::string> in_order = {
        "[SYSTEM] Logging Verbose Level set to ",
        "[SYSTEM] Platform info:",
        "[SYSTEM]   OS: Linux ",
        "[SYSTEM] Program 'Gloomkin' version ",
        "[SYSTEM] Loading program implementation...",
        "[SYSTEM] Validating program implementation...",
        "[SYSTEM] Program implementation validation OK.",
        "[SYSTEM] Checking for multiple program instances...",
        "[SYSTEM] No other instances running.",
        "[SYSTEM] Locale ",
        "[SYSTEM] Checking parameters with the program before video init.",
        "[SYSTEM] Adding packages...",
        "[SYSTEM] Preinitialization complete.",
        "[SYSTEM] Endianness: 1234.",
        "[SYSTEM] Using precreated Linux window.",
        "[SYSTEM] Sound Implementation initialized.",
        "[SYSTEM] Initializing Program 'Gloomkin'..",
        "<Squirrel> Scripts ready (",
        "[SYSTEM] Program initialization OK. Running program 'Gloomkin' version ",
        "[SYSTEM] ORMEL Shutdown.",
        "[SYSTEM] Waiting for threads to exit... (",
        "[SYSTEM] SquirrelManager::Shutdown.",
        "[SYSTEM] Releasing Sound Implementation.",
        "[SYSTEM] Ormel Destroying Window.",
    };
    EXPECT_EQ("", run.MissingInOrder(in_order)) << run.log;
    for (const char* once : {"Preinitialization complete.", "Initializing Program", "ORMEL Shutdown."}) {
        EXPECT_EQ(1, run.Count(once)) << once;
    }
    EXPECT_EQ(1, run.Count("gloomkin: 1 frames.")) << "Init ran in the only frame";
    EXPECT_EQ(0, run.Count("[ERROR]")) << run.log;
    EXPECT_EQ(0, run.Count("Cannot find prog.xml")) << run.log;

    // The log file lies in the user directory named after the configured identity.
    std::vector<fs::path> log_files;
    for (const auto& entry : fs::recursive_directory_iterator(directory_.User())) {
        if (entry.path().extension() == ".log") log_files.push_back(entry.path());
    }
    ASSERT_EQ(1u, log_files.size());
    const std::string log_file = ReadFile(log_files[0]);
    EXPECT_NE(std::string::npos, log_file.find("Preinitialization complete.")) << log_file;
    EXPECT_NE(std::string::npos, log_file.find("Releasing Sound Implementation.")) << log_file;
}

// In developer mode the log also holds the developer lines of start-up and the summary.
TEST_F(StartupRunTest, DeveloperModeAddsTheChoicesAndTheSummary) {
    CopyProjectResources();
    WriteFile(directory_.Res() / "developer.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
              "<node id=\"DEVELOPER\" " + std::string(kDeveloperLogging) + " />\n</array>\n</root>\n");
    const ChildRun run = RunGloomkin(directory_, {"--frames", "2", "--size", "1024x576"});
    ASSERT_EQ(0, run.exit_code) << run.output;
    const std::vector<std::string> in_order = {
        "Logging started on ",
        "[SYSTEM] Program 'Gloomkin' version ",
        "Selecting optimal resolution for windowed.",
        "Selected resolution 1024x576.",
        "[SYSTEM] Adding packages...",
        "Program orientation: LANDSCAPE.",
        "Native device screen buffer orientation: LANDSCAPE.",
        "[SYSTEM] Preinitialization complete.",
        "Ormel Created Window (1024x576).",
        "[SYSTEM] Program initialization OK.",
        "[SYSTEM] ORMEL Shutdown.",
        "Performance optimization: skipping releasing resources on exit.",
        "[SYSTEM] Releasing Sound Implementation.",
        "Shutdown successful. Closing console and logging.",
        "ORMEL log: 0 errors, ",  // warnings come from services not built yet
    };
    EXPECT_EQ("", run.MissingInOrder(in_order)) << run.log;
}

TEST_F(StartupRunTest, LocaleAutoTakesTheLanguageOfTheEnvironment) {
    struct Case {
        const char* name;
        const char* lang;
        const char* line;
        int data_package_lines;
    } cases[] = {
        {"German", "LANG=de_DE.UTF-8", "[SYSTEM] Locale resolved to 'de'.", 1},
        {"no language", "LANG=C", "[SYSTEM] Locale not set.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDirectory directory(kWithSettingsFiles);
        WriteFile(directory.Res() / "prog.xml",
                  Configuration("program_id=\"locale\" name=\"Locale\" version=\"1.0\" developer=\"Test\" "
                                "locale=\"auto\" reference_resolution=\"1280x720\"",
                                kDeveloperLogging));
        const ChildRun run = RunGloomkin(directory, {"--frames", "1"}, {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", c.lang});
        ASSERT_EQ(0, run.exit_code) << run.output;
        EXPECT_EQ("", run.MissingInOrder({c.line, "[SYSTEM] Adding packages...", "[SYSTEM] Preinitialization complete."}))
            << run.log;
        EXPECT_EQ(c.data_package_lines, run.Count("Adding search path 'res://data-de/'")) << run.log;
    }
}

TEST_F(StartupRunTest, UserDirectoryIsNamedAfterTheIdentity) {
    struct Case {
        const char* application;
        const char* directory;  // below user/
        int popups;             // identity popups
    } cases[] = {
        {"program_id=\"a\" name=\"A\" version=\"1\" developer=\"Studio\" user_dir_name=\"My Game: 2\"",
         "Studio/My_Game__2", 0},
        {"program_id=\"a\" name=\"A\" version=\"1\" user_dir_name=\"Plain\"", "Drabex/Plain", 1},
        {"program_id=\"a\" version=\"1\" developer=\"Studio\"", "Studio/unknown", 2},
        // A developer name is one folder below user/, whatever it holds.
        {"program_id=\"a\" name=\"A\" version=\"1\" developer=\"../../x\" user_dir_name=\"G\"", ".._.._x/G", 0},
        {"program_id=\"a\" name=\"A\" version=\"1\" developer=\"..\" user_dir_name=\"G\"", "__/G", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.application);
        RunDirectory directory(kWithSettingsFiles);
        WriteFile(directory.Res() / "prog.xml", Configuration(std::string(c.application) + " reference_resolution=\"1280x720\"",
                                                              kDeveloperLogging));
        const ChildRun run = RunGloomkin(directory, {"--frames", "1"});
        ASSERT_EQ(0, run.exit_code) << run.output;
        EXPECT_TRUE(fs::is_directory(directory.User() / c.directory / "logs")) << run.output;
        int folders = 0;
        for (const auto& entry : fs::directory_iterator(directory.User())) folders += entry.is_directory();
        EXPECT_EQ(1, folders) << "only the developer's folder is made, below user/";
        int popups = 0;
        for (size_t at = run.output.find("Program doesn't have"); at != std::string::npos;
             at = run.output.find("Program doesn't have", at + 1)) {
            popups++;
        }
        EXPECT_EQ(c.popups, popups) << run.output;
    }
}

TEST_F(StartupRunTest, ConfigurationWithoutAVariantForThePlatformEndsTheProcess) {
    WriteFile(directory_.Res() / "prog.xml",
              Configuration("program_id=\"a\" name=\"A\" version=\"1\" developer=\"Studio\"", kDeveloperLogging,
                            "WINDOWS"));
    const ChildRun run = RunGloomkin(directory_, {"--frames", "3"});
    EXPECT_EQ(255, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("No build variant found for current platform id 'IOS'.")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Validating program implementation")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(" frames.")) << run.output;
}

// The log without developer mode, which lifts the script time limit.
const char kLogging[] = "console=\"1\" logging=\"1\" logging_verbose_level=\"INFO\"";

// A run whose start-up script runs in the first frame and prints "looping" first.
void WriteScriptRun(const RunDirectory& directory, const std::string& script,
                    const std::string& application_extra = "", const std::string& developer = kDeveloperLogging) {
    WriteFile(directory.Res() / "prog.xml",
              Configuration("program_id=\"s\" name=\"S\" version=\"1\" developer=\"Test\" "
                            "reference_resolution=\"1280x720\" " + application_extra,
                            developer));
    WriteFile(directory.Res() / "autoexec.nut", "print(\"looping\");\n" + script);
}

// Under the race detector a signal handler runs only once the thread is back in instrumented
// code, which a loop inside the scripting library never reaches: a run stuck there cannot be
// ended by the grace timer, so those cases are left to the other builds.
const bool kSignalsWaitForInstrumentedCode = kThreadSanitizerBuild;

const char kStoppableLoop[] = "local i = 0;\nwhile (true) {\n  i++;\n}\n";
const char kEmptyLoop[] = "while (true) {}\n";
const char kOneLineLoop[] = "local i = 0; while (true) { i++; }\n";
const char kScriptStopped[] = "Squirrel run-time error: script stopped: the program is quitting";
const char kEndedStuck[] = "gloomkin: the frame did not return after the stop; ending without shutdown.";

// A start-up script that never returns cannot hold the run: the time-out stops the script
// at its next line or loop round and the engine shuts down, with the time-out's code. (A
// frame stuck outside scripts ends after a grace time: see the shell's runs.)
TEST_F(StartupRunTest, TimeOutEndsARunStuckInAScript) {
    struct Case {
        const char* name;
        const char* script;
        bool shut_down;
    } cases[] = {
        {"loop with a body", kStoppableLoop, true},
        {"endless tail recursion", "function f(n) {\n  return f(n + 1);\n}\nf(0);\n", true},
        {"endless tail recursion on one line", "function f(n) { return f(n + 1); } f(0);\n", true},
        {"empty loop", kEmptyLoop, true},
        {"loop on one line", kOneLineLoop, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.shut_down && kSignalsWaitForInstrumentedCode) continue;
        RunDirectory directory(kWithSettingsFiles);
        WriteScriptRun(directory, c.script);
        // The limit counts from the start and the run spins in the script until it comes, so it
        // is only a few times the start-up to the first frame (a fifth of a second in a
        // sanitized build; tests/support scales it with the machine's load). The script's first
        // line in the log shows that the time-out came while the script ran, not before it.
        const ChildRun run = RunGloomkin(directory, {"--frames", "100000", "--timeout", "1"});
        EXPECT_EQ(5, run.exit_code) << run.output;
        EXPECT_GT(run.Count("<Squirrel> looping"), 0) << run.log;
        EXPECT_EQ(c.shut_down, run.Count(kScriptStopped) > 0) << run.log;
        EXPECT_EQ(c.shut_down ? 1 : 0, run.Count("[SYSTEM] ORMEL Shutdown.")) << run.log;
        EXPECT_EQ(c.shut_down, run.output.find(kEndedStuck) == std::string::npos) << run.output;
        if (c.shut_down) {
            // The limit grows with the machine's load (tests/support), so only its words are sure.
            EXPECT_NE(std::string::npos, run.output.find("gloomkin: stopped after the time-out of "));
        }
    }
}

// SIGTERM reaches a run stuck in its start-up script the same way. (A second one ends a
// frame stuck outside scripts at once: see the shell's runs.)
TEST_F(StartupRunTest, StopSignalEndsARunStuckInAScript) {
    struct Case {
        const char* name;
        const char* script;
        int signals;
        bool shut_down;
    } cases[] = {
        {"loop with a body", kStoppableLoop, 1, true},
        {"empty loop", kEmptyLoop, 1, true},
        {"loop on one line", kOneLineLoop, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.shut_down && kSignalsWaitForInstrumentedCode) continue;
        RunDirectory directory(kWithSettingsFiles);
        WriteScriptRun(directory, c.script);
        const ChildRun run = RunGloomkin(directory, {"--frames", "100000"}, {}, [&](pid_t child) {
            ASSERT_TRUE(WaitForLogText(directory, "<Squirrel> looping"));
            for (int i = 0; i < c.signals; i++) {
                kill(child, SIGTERM);
                usleep(100000);
            }
        });
        EXPECT_EQ(0, run.exit_code) << run.output;
        EXPECT_EQ(c.shut_down, run.Count(kScriptStopped) > 0) << run.log;
        EXPECT_EQ(c.shut_down ? 1 : 0, run.Count("[SYSTEM] ORMEL Shutdown.")) << run.log;
        EXPECT_EQ(c.shut_down, run.output.find(kEndedStuck) == std::string::npos) << run.output;
    }
}

// A stop that arrives during start-up, before the start-up script runs, reaches that script
// too: it ends at its first line and the engine shuts down. An earlier script of start-up (a
// scriptable template's, run while the templates load) holds start-up for the signal.
TEST_F(StartupRunTest, StopSignalBeforeTheStartUpScriptReachesIt) {
    WriteScriptRun(directory_, kStoppableLoop);
    fs::create_directory(directory_.Res() / "ui");
    WriteFile(directory_.Res() / "ui" / "templates.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"COMPONENTS\">\n"
              "<node name=\"Early\" type=\"SCRIPTABLE\" scriptable.script_file=\"early.nut\" />\n</array>\n</root>\n");
    WriteFile(directory_.Res() / "early.nut", std::string("print(\"early\");\n") + kStoppableLoop);
    const ChildRun run = RunGloomkin(directory_, {"--frames", "100000"}, {}, [&](pid_t child) {
        ASSERT_TRUE(WaitForLogText(directory_, "<Squirrel> early"));
        kill(child, SIGTERM);
    });
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find(kEndedStuck)) << run.output;
    EXPECT_EQ(0, run.Count("<Squirrel> looping")) << run.log;
    EXPECT_EQ("", run.MissingInOrder({kScriptStopped, "[1]: function [main()] early.nut line [", kScriptStopped,
                                      "[1]: function [main()] autoexec.nut line [1]", "[SYSTEM] ORMEL Shutdown."}))
        << run.log;
}

// A script past a limit ends with a run-time error at its line; the program goes on.
TEST_F(StartupRunTest, ScriptLimitsEndTheScriptAndTheRunGoesOn) {
    struct Case {
        const char* name;
        const char* script;
        const char* error;
        const char* site;
        const char* limits = "script_memory_limit=\"64\"";
        const char* developer = kDeveloperLogging;
    } cases[] = {
        {"growing array", "local a = [];\nwhile (true) {\n  a.append(array(100000, 0));\n}\n", "out of memory",
         "[1]: function [main()] autoexec.nut line [4]"},
        {"doubling string", "local s = \"x\";\nwhile (true) {\n  s = s + s;\n}\n", "out of memory",
         "[1]: function [main()] autoexec.nut line [4]"},
        {"endless recursion", "function f(n) {\n  return 1 + f(n + 1);\n}\nf(0);\n", "stack overflow",
         "[1]: function [f()] autoexec.nut line [3]"},
        {"growing array on one line", "local a = []; while (true) a.append(array(1000000, 1));\n", "out of memory",
         "[1]: function [main()] autoexec.nut line [2]"},
        {"loop on one line past the time limit", kOneLineLoop, "script ran longer than 1 seconds",
         "[1]: function [main()] autoexec.nut line [2]", "script_time_limit=\"1\"", kLogging},
        {"absurd array", "local a = array(1 << 40, 1);\n", "out of memory",
         "[1]: function [main()] autoexec.nut line [2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunDirectory directory(kWithSettingsFiles);
        WriteScriptRun(directory, c.script, c.limits, c.developer);
        const ChildRun run = RunGloomkin(directory, {"--frames", "3"});
        EXPECT_EQ(0, run.exit_code) << run.output;
        EXPECT_EQ("", run.MissingInOrder({std::string("Squirrel run-time error: ") + c.error, "Stack trace:", c.site,
                                          "[SYSTEM] Program initialization OK."}))
            << run.log;
        EXPECT_NE(std::string::npos, run.output.find("gloomkin: 3 frames.")) << run.output;
    }
}

// What stands at res/prog.xml in a case of DamagedConfigurationStopsStartUp.
enum class ConfigurationEntry { kFile, kUnreadableFile, kDirectory, kLinkLoop, kBrokenLink, kPipe };

void MakeConfigurationEntry(const RunDirectory& directory, ConfigurationEntry entry, const std::string& text) {
    const fs::path path = directory.Res() / "prog.xml";
    switch (entry) {
        case ConfigurationEntry::kFile: WriteFile(path, text); break;
        case ConfigurationEntry::kUnreadableFile:
            WriteFile(path, text);
            fs::permissions(path, fs::perms::none);
            break;
        case ConfigurationEntry::kDirectory: fs::create_directory(path); break;
        case ConfigurationEntry::kLinkLoop: fs::create_symlink("prog.xml", path); break;
        case ConfigurationEntry::kBrokenLink: fs::create_symlink("elsewhere.xml", path); break;
        case ConfigurationEntry::kPipe: ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); break;
    }
}

// A prog.xml that exists but cannot be read, that is no regular file or that lacks what names
// the program stops start-up with one message naming the file and what is wrong, before any
// user folder is made (a pipe is not opened, so nothing waits for a writer); a missing one
// keeps its message.
TEST_F(StartupRunTest, DamagedConfigurationStopsStartUp) {
    const std::string good = Configuration("program_id=\"a\" name=\"A\" version=\"1\" developer=\"Studio\"", "");
    std::string many_attributes = "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<node id=\"APPLICATION\"";
    for (int i = 0; i < 600; i++) many_attributes += " a" + std::to_string(i) + "=\"1\"";
    many_attributes += " />\n</array>\n</root>\n";
    std::string misspelt_parameters = good;
    misspelt_parameters.replace(misspelt_parameters.find("PARAMETERS"), 10, "PARAMETRES");
    std::string misspelt_application = good;
    misspelt_application.replace(misspelt_application.find("APPLICATION"), 11, "APPLICATON");
    using Entry = ConfigurationEntry;
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
        Entry entry;
    } cases[] = {
        {"empty", "", "the file is empty.", Entry::kFile},
        {"cut short", good.substr(0, good.find("</array>")), "DataManager: error parsing file 'res://prog.xml'",
         Entry::kFile},
        {"garbled", "garbage \x01\x02 <root>", "First non-whitespace char in XML document needs to be '<'.",
         Entry::kFile},
        {"too deep", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n<array id=\"INNER\">\n"
                     "<node id=\"APPLICATION\" name=\"A\" />\n</array>\n</array>\n</root>\n",
         "DataManager: File 'res://prog.xml' has enclosing arrays which is not supported.", Entry::kFile},
        {"too large", good + "<!-- " + std::string(1 << 20, 'x') + " -->\n", "the file is larger than 1048576 bytes.",
         Entry::kFile},
        {"over the attribute limit", many_attributes, "Too many blocks (512 limit) in object 'node'", Entry::kFile},
        {"unreadable", good, "the file cannot be read.", Entry::kUnreadableFile},
        {"empty root", "<?xml version=\"1.0\"?>\n<root></root>\n", "it has no PARAMETERS array.", Entry::kFile},
        {"misspelt PARAMETERS", misspelt_parameters, "it has no PARAMETERS array.", Entry::kFile},
        {"misspelt APPLICATION", misspelt_application, "its PARAMETERS array has no APPLICATION node.", Entry::kFile},
        {"directory", "", "it is a directory, not a file.", Entry::kDirectory},
        {"link to itself", "", "it is a symbolic link that leads to no file.", Entry::kLinkLoop},
        {"link to nothing", "", "it is a symbolic link that leads to no file.", Entry::kBrokenLink},
        {"pipe", "", "it is not a regular file.", Entry::kPipe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.entry == Entry::kUnreadableFile && geteuid() == 0) continue;  // the superuser reads any file
        RunDirectory directory(kWithSettingsFiles);
        MakeConfigurationEntry(directory, c.entry, c.text);
        const ChildRun run = RunGloomkin(directory, {"--frames", "1"}, {}, nullptr, 60);
        EXPECT_EQ(3, run.exit_code) << run.output;
        const std::string message = std::string("[Error] Cannot read prog.xml (res://prog.xml): ");
        const size_t at = run.output.find(message);
        ASSERT_NE(std::string::npos, at) << run.output;
        EXPECT_EQ(at + message.size(), run.output.find(c.reason, at)) << run.output;
        EXPECT_EQ(std::string::npos, run.output.find(message, at + 1)) << "one message";
        EXPECT_TRUE(fs::is_empty(directory.User())) << "no user folder under default names";
        EXPECT_EQ(std::string::npos, run.output.find(" frames.")) << run.output;
    }

    RunDirectory missing(kWithSettingsFiles);
    const ChildRun run = RunGloomkin(missing, {"--frames", "1"});
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("[Error] Cannot find prog.xml. It should be located in res://."))
        << run.output;
}

}  // namespace
