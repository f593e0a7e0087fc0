// The stage editor as a user drives it: the real program, started headless in a child process
// on a copy of the project's content, plays a small hand-made stage; a script of keys, clicks
// and typing (through SDL's own event queue) opens the editor over it, edits, undoes, copies
// and pastes, filters the object list, leaves to test the stage and comes back. At the script's
// "log" steps the host writes what the editor shows (mode, undo position, selection, side
// panel, lists, clipboard, objects, status line), and the runs compare those read-backs.
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

const std::vector<std::string> kChildEnvironment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
                                                    "ASAN_OPTIONS=detect_leaks=0"};
const char kDevelopmentFeatures[] = "STAGE_EDITOR,COBALTFERN_DEVELOPMENT_ENVIRONMENT";

// The event that plays the run's stage, added to the project's timeline (whose "StageEditor"
// event the editor's ways in start).
std::string PlayEvent(const std::string& stage) {
    return "<node id=\"Play\" type=\"LEVEL\" screens=\"LoadingStage\" level=\"" + stage +
           "\" transition=\"FADE_BLACK\" transition_duration=\"0.5\" />\n";
}

// A 16 x 16 stage: three point lights (two of one colour), the players' marker, a door marker
// and a crate (a cube).
const char kStage[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
    " <node id=\"cells_width\" value=\"16\" />\n <node id=\"cells_height\" value=\"16\" />\n"
    " <node id=\"ambient_light\" r=\"0.60\" g=\"0.60\" b=\"0.70\" />\n <node id=\"name\" value=\"Editor run\" />\n"
    " <node id=\"next_puid\" value=\"7\" />\n <node id=\"key_values\" />\n</array>\n"
    "<array id=\"CELLS\">\n</array>\n"
    "<array id=\"LIGHT\">\n"
    " <node id=\"lamp_a\" puid=\"1\" x=\"300.000\" y=\"300.000\" z=\"-120.000\" type=\"POINT\" radius=\"200\""
    " color_r=\"1.0\" color_g=\"1.0\" color_b=\"1.0\" intensity=\"1.0\" />\n"
    " <node id=\"lamp_b\" puid=\"2\" x=\"600.000\" y=\"300.000\" z=\"-120.000\" type=\"POINT\" radius=\"200\""
    " color_r=\"1.0\" color_g=\"1.0\" color_b=\"1.0\" intensity=\"1.0\" />\n"
    " <node id=\"lamp_red\" puid=\"3\" x=\"300.000\" y=\"600.000\" z=\"-120.000\" type=\"POINT\" radius=\"200\""
    " color_r=\"1.0\" color_g=\"0.0\" color_b=\"0.0\" intensity=\"1.0\" />\n"
    "</array>\n"
    "<array id=\"MARKER\">\n"
    " <node id=\"player_marker_0\" puid=\"4\" x=\"480.000\" y=\"480.000\" />\n"
    " <node id=\"door\" puid=\"5\" x=\"700.000\" y=\"700.000\" />\n"
    "</array>\n"
    "<array id=\"ACTOR\">\n"
    " <node id=\"crate\" puid=\"6\" type=\"actors/props/cube.xml\" x=\"200.000\" y=\"700.000\" />\n"
    "</array>\n"
    "<array id=\"SOUND_SOURCE\">\n</array>\n<array id=\"DECAL\">\n</array>\n"
    "<array id=\"PARTICLE_EMITTER\">\n</array>\n<array id=\"CAMERA\">\n</array>\n</root>\n";

// The ids the stage file gives its objects, in the stage's order (type by type), and the
// stage's own camera, which every stage has.
const std::vector<std::string> kStageIds = {"lamp_a", "lamp_b", "lamp_red", "player_marker_0", "door", "crate"};
const char kCameraId[] = "BASE_CAMERA";

// ---- The run. ----

struct RunOptions {
    const char* features = kDevelopmentFeatures;
    bool draw_editor_hud = true;
    // The stage played: the run's own, or one of the project's.
    const char* stage = "stages/editor-run.xml";
};

// The program on a copy of the project's content in developer mode, whose main menu plays the
// run's stage as soon as it is entered, driven by the script.
ChildRun RunScript(const std::vector<std::string>& script, const RunOptions& options = RunOptions()) {
    RunDirectory directory;
    EXPECT_TRUE(directory.Valid());
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    const fs::path timeline = directory.Res() / "timeline.xml";
    std::string timeline_text = ReadFile(timeline);
    const size_t events_end = timeline_text.rfind("</array>");
    EXPECT_NE(std::string::npos, events_end);
    timeline_text.insert(events_end, PlayEvent(options.stage));
    WriteFile(timeline, timeline_text);
    WriteFile(directory.Res() / "stages" / "editor-run.xml", kStage);
    const fs::path menu_script = directory.Res() / "ui" / "MainMenu.nut";
    WriteFile(menu_script, ReadFile(menu_script) + "\nfunction OnEnter()\n{\n\tTimeline_StartEvent(\"Play\");\n}\n");
    // The engine setting of the status line, read over the project's own settings.
    const fs::path settings = directory.Res() / "cobaltfern.xml";
    std::string settings_text = ReadFile(settings);
    const size_t end = settings_text.rfind("</root>");
    EXPECT_NE(std::string::npos, end);
    settings_text.insert(end, std::string("<array id=\"KEY_VALUES_EDITOR_RUN\">\n<node id=\"draw_editor_hud\" "
                                          "type=\"BOOLEAN\" value=\"") +
                                  (options.draw_editor_hud ? "true" : "false") + "\"/>\n</array>\n");
    WriteFile(settings, settings_text);
    std::string script_text;
    for (const std::string& line : script) script_text += line + "\n";
    const fs::path script_file = directory.Res().parent_path() / "script.txt";
    WriteFile(script_file, script_text);

    std::vector<std::string> arguments = {"--frames", "100000", "--dt", "0.05", "--timeout", "200",
                                          "--script", script_file.string()};
    if (options.features && *options.features) {
        arguments.push_back("--features");
        arguments.push_back(options.features);
    }
    ChildRun run = RunProgram(GLOOMKIN_STAGE_EDITOR_HOST, directory, arguments, kChildEnvironment, nullptr, 240);
    EXPECT_EQ(0, run.exit_code) << run.output;
    EXPECT_EQ(1, run.Count("Editor host: the script is done.")) << run.log;
    EXPECT_EQ(0, run.Count("Editor host: step")) << run.log;
    EXPECT_EQ(0, run.CountProblems("AddressSanitizer")) << run.output;
    return run;
}

// ---- Building blocks of the scripts. ----

// The stage is up and has run for a moment.
std::vector<std::string> GameUp() { return {"wait-top Stage", "wait 10"}; }

void Add(std::vector<std::string>* script, const std::vector<std::string>& lines) {
    script->insert(script->end(), lines.begin(), lines.end());
}

// Keys held together and let go, then a few updates for what they do.
std::vector<std::string> Keys(const std::string& keys) { return {"keys " + keys, "wait 3"}; }

// ALT+E from the game: the editor comes up in its RESTART_STAGE mode.
std::vector<std::string> EnterEditor() { return {"keys Left Alt+E", "wait-top StageEditor", "wait 4"}; }
// ALT+E in the editor: back to the stage screen.
std::vector<std::string> LeaveEditor() { return {"keys Left Alt+E", "wait-top Stage", "wait 10"}; }

// The object list's filter box is clicked, emptied and given the text.
std::vector<std::string> SetFilter(const std::string& text, int old_length) {
    std::vector<std::string> lines = {"click-comp ObjectListFilter", "wait 2"};
    for (int i = 0; i < old_length; i++) lines.push_back("keys Backspace");
    lines.push_back("type " + text);
    lines.push_back("wait 4");
    return lines;
}

// ---- Read-backs. ----

// The texts of the log's lines "Editor host [label] kind: TEXT", in order.
std::vector<std::string> Items(const ChildRun& run, const std::string& label, const std::string& kind) {
    std::vector<std::string> items;
    const std::string key = "Editor host [" + label + "] " + kind + ": ";
    for (size_t at = run.log.find(key); at != std::string::npos; at = run.log.find(key, at + 1)) {
        const size_t start = at + key.size();
        const size_t end = run.log.find('\n', start);
        items.push_back(run.log.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return items;
}

std::string Item(const ChildRun& run, const std::string& label, const std::string& kind) {
    const std::vector<std::string> items = Items(run, label, kind);
    return items.empty() ? std::string("(missing)") : items[0];
}

struct EditorState {
    bool read = false;
    unsigned mode = 99;
    int undo_index = -1, undo_count = -1, selected = -1, panel = -1, in_stack = -1;
    float slide = -1.0f;
    std::string tab;
};

EditorState ReadEditor(const ChildRun& run, const std::string& label) {
    EditorState state;
    const std::string text = Item(run, label, "editor");
    char tab[64] = "";
    // The tab comes last: it is empty before the editor's first set-up.
    state.read = sscanf(text.c_str(), "mode=%u undo=%d/%d selected=%d panel=%d slide=%f in_stack=%d tab=%63s",
                        &state.mode, &state.undo_index, &state.undo_count, &state.selected, &state.panel, &state.slide,
                        &state.in_stack, tab) >= 7;
    state.tab = tab;
    return state;
}

struct StageState {
    bool read = false;
    int objects = -1, initialised = -1, game_started = -1, editor_open = -1;
};

StageState ReadStage(const ChildRun& run, const std::string& label) {
    StageState state;
    state.read = sscanf(Item(run, label, "stage").c_str(), "objects=%d initialised=%d game_started=%d editor_open=%d",
                        &state.objects, &state.initialised, &state.game_started, &state.editor_open) == 4;
    return state;
}

struct ObjectLine {
    std::string type, id;
    unsigned puid = 0;
    float x = 0.0f, y = 0.0f;
    bool selected = false;
};

std::vector<ObjectLine> ReadObjects(const ChildRun& run, const std::string& label) {
    std::vector<ObjectLine> objects;
    for (const std::string& text : Items(run, label, "object")) {
        ObjectLine object;
        char type[32] = "", id[128] = "";
        int used = 0;
        // An object without an id reads ''.
        if (sscanf(text.c_str(), "%31s %u '%127[^']' %f,%f%n", type, &object.puid, id, &object.x, &object.y,
                   &used) < 5 &&
            sscanf(text.c_str(), "%31s %u '' %f,%f%n", type, &object.puid, &object.x, &object.y, &used) < 4) {
            continue;
        }
        object.type = type;
        object.id = id;
        object.selected = text.find(" selected", static_cast<size_t>(used)) != std::string::npos;
        objects.push_back(object);
    }
    return objects;
}

// The objects with ids of the stage file, in the read-back's order.
std::vector<std::string> StageIds(const std::vector<ObjectLine>& objects) {
    std::vector<std::string> ids;
    for (const ObjectLine& object : objects) {
        for (const std::string& id : kStageIds) {
            if (object.id == id) ids.push_back(id);
        }
    }
    return ids;
}

std::vector<std::string> SelectedIds(const std::vector<ObjectLine>& objects) {
    std::vector<std::string> ids;
    for (const ObjectLine& object : objects) {
        if (object.selected) ids.push_back(object.id);
    }
    return ids;
}

// The ground point the pointer was over.
bool ReadPointerGround(const ChildRun& run, const std::string& label, float* x, float* y) {
    float px = 0.0f, py = 0.0f;
    return sscanf(Item(run, label, "pointer").c_str(), "%f,%f ground %f,%f", &px, &py, x, y) == 4;
}

// The object list's line texts (up to the right text).
std::vector<std::string> ListTexts(const ChildRun& run, const std::string& label) {
    std::vector<std::string> texts;
    for (const std::string& line : Items(run, label, "list")) texts.push_back(line.substr(0, line.find('|')));
    return texts;
}

// Whether each line of the object list names one of the ids (its text holds the id between
// blanks), and every id has its line.
::testing::AssertionResult ListShows(const ChildRun& run, const std::string& label, std::vector<std::string> ids) {
    const std::vector<std::string> texts = ListTexts(run, label);
    std::vector<std::string> shown;
    for (const std::string& text : texts) {
        bool found = false;
        std::vector<std::string> known = kStageIds;
        known.push_back(kCameraId);
        for (const std::string& id : known) {
            if ((" " + text).find(" " + id + " ") != std::string::npos) {
                shown.push_back(id);
                found = true;
            }
        }
        if (!found) shown.push_back("?" + text);
    }
    std::sort(ids.begin(), ids.end());
    std::sort(shown.begin(), shown.end());
    if (ids == shown) return ::testing::AssertionSuccess();
    std::string text;
    for (const std::string& line : texts) text += "  '" + line + "'\n";
    return ::testing::AssertionFailure() << "the list of [" << label << "] shows\n" << text;
}

// The type-amount lines as TYPE -> count.
std::map<std::string, int> Amounts(const ChildRun& run, const std::string& label) {
    std::map<std::string, int> amounts;
    for (const std::string& line : Items(run, label, "amounts")) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos) continue;
        amounts[line.substr(0, bar)] = atoi(line.c_str() + bar + 1);
    }
    return amounts;
}

// Every object of the stage file and the camera.
std::vector<std::string> AllListed() {
    std::vector<std::string> ids = kStageIds;
    ids.push_back(kCameraId);
    return ids;
}

// The number of failed checks of the running test so far.
int Failures() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); i++) failures += result->GetTestPartResult(i).failed() ? 1 : 0;
    return failures;
}

// Prints the run's log once as it goes out of scope when a check failed after it was made.
class LogOnFailure {
public:
    LogOnFailure() : failures_before_(Failures()) {}
    ~LogOnFailure() {
        if (Failures() > failures_before_) printf("---- the run's log ----\n%s\n", log.c_str());
    }
    LogOnFailure(const LogOnFailure&) = delete;
    LogOnFailure& operator=(const LogOnFailure&) = delete;
    std::string log;

private:
    int failures_before_;
};

class StageEditorRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    }
};

// ---- The runs. ----

// The gloomkin executable itself takes the features that turn the editor on from its command
// line (the runs below use the host, which hands every feature on unchecked).
TEST_F(StageEditorRunTest, TheProgramTakesTheDevelopmentFeatures) {
    RunDirectory directory(true);
    ASSERT_TRUE(directory.Valid());
    const ChildRun run = RunGloomkin(directory, {"--frames", "1", "--features", kDevelopmentFeatures},
                                     kChildEnvironment, nullptr, 60);
    EXPECT_EQ(std::string::npos, run.output.find("unknown feature")) << run.output;
    EXPECT_NE(2, run.exit_code) << run.output;
}

// Without the development environment the editor screen is refused: neither ALT+E nor ALT+Y
// brings it up, and the stage screen stays.
TEST_F(StageEditorRunTest, WithoutTheDevelopmentEnvironmentTheEditorNeverComesUp) {
    for (const char* features : {"", "STAGE_EDITOR"}) {
        SCOPED_TRACE(std::string("features '") + features + "'");
        std::vector<std::string> script = GameUp();
        Add(&script, {"keys Left Alt+E", "wait 30", "keys Left Alt+Y", "wait 20", "log off"});
        RunOptions options;
        options.features = features;
        LogOnFailure show_log;
        const ChildRun run = RunScript(script, options);
        show_log.log = run.log;
        EXPECT_EQ("Stage", Item(run, "off", "top"));
        EXPECT_EQ(0, run.Count("PushScreen: 'StageEditor'"));
        const EditorState editor = ReadEditor(run, "off");
        EXPECT_EQ(0u, editor.mode);
        EXPECT_EQ(0, editor.in_stack);
        EXPECT_EQ(0, editor.undo_count);
        // The stage's start does not tell a disabled editor anything.
        EXPECT_EQ(0, run.Count("Trying to send message to screen 'StageEditor'"));
    }
}

// Entering, leaving to test and entering again; the paused-stage mode; an unknown mode.
TEST_F(StageEditorRunTest, EnteringLeavingAndTheModesKeepTheEditorsStage) {
    std::vector<std::string> script = GameUp();
    Add(&script, {"log game"});
    // ALT+Y: the game's own stage, paused; undo and redo are refused and the panel is tinted.
    Add(&script, {"keys Left Alt+Y", "wait-top StageEditor", "wait 4", "log paused"});
    Add(&script, {"keys Left Ctrl+Z", "wait-top EditorPopup", "log refused_undo", "click-comp Button_0",
                  "wait-top StageEditor", "wait 2"});
    Add(&script, {"keys Left Ctrl+Y", "wait-top EditorPopup", "log refused_redo", "click-comp Button_0",
                  "wait-top StageEditor", "wait 2", "log paused_after"});
    Add(&script, LeaveEditor());
    Add(&script, {"log game_again"});
    // ALT+E: the stage as its file has it (the state its game's start recorded), one undo state.
    Add(&script, EnterEditor());
    Add(&script, {"log entered"});
    // An edit: the red lamp found through the object list and deleted.
    Add(&script, {"click-comp Tab_ObjectList", "wait 12"});
    Add(&script, SetFilter("lamp_red", 0));
    // A click on the list takes the keyboard focus from the filter box, and the pointer stays.
    Add(&script, {"click-comp StageObjectsList", "wait 2"});
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, {"log picked"});
    Add(&script, Keys("Delete"));
    Add(&script, {"log edited"});
    // Leaving tests the last undo state; the test run changes the stage (its players come).
    Add(&script, LeaveEditor());
    Add(&script, {"wait 20", "log testing"});
    // Entering again restores the editor's state: the test run's changes are gone.
    Add(&script, EnterEditor());
    Add(&script, {"log reentered"});
    // An unknown mode: reported, and the editor then runs in mode 0: leaving only pops it.
    Add(&script, {"message StageEditor EnterMode NO_SUCH_MODE", "wait 2", "log unknown_mode"});
    Add(&script, {"keys Left Alt+E", "wait-top Stage", "log left_in_mode_0"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    // The game runs the stage as its file has it (and its players).
    const StageState game = ReadStage(run, "game");
    EXPECT_EQ(1, game.game_started);
    EXPECT_EQ(kStageIds, StageIds(ReadObjects(run, "game")));

    // The paused stage: mode 2, nothing recorded, the panel tinted; undo and redo refused.
    // (The stack holds the state the stage recorded as its game started.)
    const int game_undo_count = ReadEditor(run, "game").undo_count;
    const EditorState paused = ReadEditor(run, "paused");
    EXPECT_EQ(2u, paused.mode);
    EXPECT_EQ(game_undo_count, paused.undo_count);
    EXPECT_EQ("1.00,0.30,0.50,1.00", Item(run, "paused", "panel colour"));
    EXPECT_EQ("Undo|This feature is disabled because you're editing a paused stage.",
              Item(run, "refused_undo", "popup"));
    EXPECT_EQ("Redo|This feature is disabled because you're editing a paused stage.",
              Item(run, "refused_redo", "popup"));
    EXPECT_EQ(game_undo_count, ReadEditor(run, "paused_after").undo_count);
    EXPECT_EQ(game.objects, ReadStage(run, "paused_after").objects);
    // Leaving the paused stage only pops the editor: the game goes on.
    EXPECT_EQ("Stage", Item(run, "game_again", "top"));
    EXPECT_EQ(1, ReadStage(run, "game_again").game_started);

    // RESTART_STAGE: the file's stage (the players gone), one undo state.
    const EditorState entered = ReadEditor(run, "entered");
    EXPECT_EQ(1u, entered.mode);
    EXPECT_EQ(1, entered.undo_index);
    EXPECT_EQ(1, entered.undo_count);
    EXPECT_EQ("1.00,1.00,1.00,1.00", Item(run, "entered", "panel colour"));
    const StageState entered_stage = ReadStage(run, "entered");
    EXPECT_EQ(0, entered_stage.game_started);
    EXPECT_EQ(kStageIds, StageIds(ReadObjects(run, "entered")));

    // SELECT_ALL over the object list takes its lines; the delete records one state.
    EXPECT_EQ(std::vector<std::string>{"lamp_red"}, SelectedIds(ReadObjects(run, "picked")));
    const EditorState edited = ReadEditor(run, "edited");
    EXPECT_EQ(2, edited.undo_index);
    EXPECT_EQ(2, edited.undo_count);
    EXPECT_EQ(0, edited.selected);
    const std::vector<std::string> without_red = {"lamp_a", "lamp_b", "player_marker_0", "door", "crate"};
    EXPECT_EQ(without_red, StageIds(ReadObjects(run, "edited")));
    const int edited_objects = ReadStage(run, "edited").objects;

    // The test run plays the last undo state, and its game changes it: the players come.
    EXPECT_EQ("Stage", Item(run, "testing", "top"));
    EXPECT_EQ(1, ReadStage(run, "testing").game_started);
    EXPECT_GT(ReadStage(run, "testing").objects, edited_objects);
    EXPECT_EQ(without_red, StageIds(ReadObjects(run, "testing")));

    // Back in the editor: restored from the undo stack, which is unchanged.
    const EditorState reentered = ReadEditor(run, "reentered");
    EXPECT_EQ(1u, reentered.mode);
    EXPECT_EQ(2, reentered.undo_index);
    EXPECT_EQ(2, reentered.undo_count);
    EXPECT_EQ(edited_objects, ReadStage(run, "reentered").objects);
    EXPECT_EQ(0, ReadStage(run, "reentered").game_started);
    EXPECT_EQ(without_red, StageIds(ReadObjects(run, "reentered")));

    // The unknown mode.
    EXPECT_EQ(1, run.Count("[POPUP] Unknown enter mode 'NO_SUCH_MODE'"));
    EXPECT_EQ(0u, ReadEditor(run, "unknown_mode").mode);
    EXPECT_EQ("Stage", Item(run, "left_in_mode_0", "top"));
    const EditorState left = ReadEditor(run, "left_in_mode_0");
    EXPECT_EQ(2, left.undo_count);
    EXPECT_EQ(0, ReadStage(run, "left_in_mode_0").game_started);
    EXPECT_EQ(edited_objects, ReadStage(run, "left_in_mode_0").objects);
}

// The commands from the keyboard, the side panel and the object list.
TEST_F(StageEditorRunTest, CommandsPanelAndObjectListFollowTheKeysAndThePointer) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"log entered"});
    // Nothing copied yet.
    Add(&script, {"move 500,300", "wait 2"});
    Add(&script, Keys("Left Ctrl+V"));
    Add(&script, {"log empty_paste"});
    // Escape (nothing focused) is swallowed: the editor stays.
    Add(&script, Keys("Escape"));
    Add(&script, {"wait 10", "log escaped"});
    // The wheel over the stage view moves the camera in: the ground under the resting pointer
    // changes.
    Add(&script, {"wheel 3", "wait 20", "log zoomed"});
    // N shows the panel, N hides it again; the slide moves between.
    Add(&script, {"keys N", "wait 1", "log opening", "wait 12", "log open", "keys N", "wait 1", "log closing",
                  "wait 12", "log closed"});
    // The object list's tab: every object with its line, the amounts by type.
    Add(&script, {"click-comp Tab_ObjectList", "wait 12", "log list"});
    // Everything selected; typed into the filter box, the letters run no command (the C of
    // "crate" would clone the selection).
    Add(&script, {"move 500,300", "wait 2"});
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, {"log all"});
    Add(&script, SetFilter("lamp", 0));
    Add(&script, {"log typed_lamp"});
    Add(&script, {"type ,crate", "wait 4", "log typed_or"});
    Add(&script, SetFilter("lamp,", 10));
    Add(&script, {"log typed_trailing_comma"});
    Add(&script, SetFilter("lamp", 5));
    // A long press on the first lamp's line selects the lamps of its colour.
    Add(&script, {"hold-comp StageObjectsList 1.2 0", "wait 3", "log similar"});
    // Copied, then pasted at two pointer places: each copy centred there.
    Add(&script, Keys("Left Ctrl+C"));
    Add(&script, {"log copied"});
    Add(&script, {"move 420,260", "wait 2"});
    Add(&script, Keys("Left Ctrl+V"));
    Add(&script, {"log pasted_1"});
    Add(&script, {"move 560,420", "wait 2"});
    Add(&script, Keys("Left Ctrl+V"));
    Add(&script, {"log pasted_2"});
    // C clones the selection (the second copy) at the pointer.
    Add(&script, {"move 480,330", "wait 2"});
    Add(&script, Keys("C"));
    Add(&script, {"log cloned"});
    // With the pointer over the stage view SELECT_ALL takes every object; all deleted, undone,
    // redone both ways; CONTROL+SHIFT+Z is not UNDO.
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, Keys("Delete"));
    Add(&script, {"log deleted"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"log undone"});
    Add(&script, Keys("Left Ctrl+Left Shift+Z"));
    Add(&script, {"log redone"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, Keys("Left Ctrl+Y"));
    Add(&script, {"log redone_y"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"log undone_again"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    const EditorState entered = ReadEditor(run, "entered");
    ASSERT_TRUE(entered.read);
    const int base_objects = ReadStage(run, "entered").objects;
    EXPECT_EQ(1, entered.undo_count);
    EXPECT_EQ(0, entered.panel);
    EXPECT_FLOAT_EQ(1.0f, entered.slide);

    // Paste with nothing copied warns and changes nothing.
    EXPECT_EQ(1, run.Count("Nothing on clipboard."));
    EXPECT_EQ(base_objects, ReadStage(run, "empty_paste").objects);
    EXPECT_EQ(1, ReadEditor(run, "empty_paste").undo_count);

    // Escape is swallowed.
    EXPECT_EQ("StageEditor", Item(run, "escaped", "top"));
    EXPECT_EQ(1u, ReadEditor(run, "escaped").mode);

    // The wheel.
    const auto camera_of = [&run](const char* label) {
        for (const ObjectLine& object : ReadObjects(run, label)) {
            if (object.id == kCameraId) return std::vector<float>{object.x, object.y};
        }
        return std::vector<float>{};
    };
    EXPECT_FALSE(camera_of("zoomed").empty());
    EXPECT_NE(camera_of("escaped"), camera_of("zoomed"));
    float ground_before_x = 0.0f, ground_before_y = 0.0f, ground_after_x = 0.0f, ground_after_y = 0.0f;
    EXPECT_TRUE(ReadPointerGround(run, "escaped", &ground_before_x, &ground_before_y));
    EXPECT_TRUE(ReadPointerGround(run, "zoomed", &ground_after_x, &ground_after_y));
    EXPECT_FALSE(ground_before_x == ground_after_x && ground_before_y == ground_after_y);

    // The side panel: open, sliding in (slide 1 closed .. 0 open), and back.
    EXPECT_EQ(1, ReadEditor(run, "opening").panel);
    EXPECT_GT(ReadEditor(run, "opening").slide, 0.0f);
    EXPECT_LT(ReadEditor(run, "opening").slide, 1.0f);
    EXPECT_FLOAT_EQ(0.0f, ReadEditor(run, "open").slide);
    EXPECT_EQ(0, ReadEditor(run, "closing").panel);
    EXPECT_GT(ReadEditor(run, "closing").slide, 0.0f);
    EXPECT_LT(ReadEditor(run, "closing").slide, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, ReadEditor(run, "closed").slide);
    EXPECT_NE(Item(run, "open", "panel offset"), Item(run, "closed", "panel offset"));

    // The object list's tab shows the panel, a line per object and the amounts by type.
    const EditorState list = ReadEditor(run, "list");
    EXPECT_EQ("ObjectList", list.tab);
    EXPECT_EQ(1, list.panel);
    EXPECT_TRUE(ListShows(run, "list", AllListed()));
    const std::map<std::string, int> amounts = Amounts(run, "list");
    EXPECT_EQ(3, amounts.count("LIGHT") ? amounts.at("LIGHT") : -1);
    EXPECT_EQ(2, amounts.count("MARKER") ? amounts.at("MARKER") : -1);
    EXPECT_EQ(1, amounts.count("ACTOR") ? amounts.at("ACTOR") : -1);
    EXPECT_EQ(1, amounts.count("CAMERA") ? amounts.at("CAMERA") : -1);
    int sum = 0;
    for (const auto& entry : amounts) sum += entry.first == "TOTAL" ? 0 : entry.second;
    EXPECT_EQ(sum, amounts.count("TOTAL") ? amounts.at("TOTAL") : -1);
    EXPECT_EQ("TOTAL", Items(run, "list", "amounts").empty() ? "" : Items(run, "list", "amounts").back().substr(0, 5));

    // Typing into the filter box: the list filters, and no letter ran its command.
    const int all_selected = ReadEditor(run, "all").selected;
    EXPECT_GE(all_selected, static_cast<int>(kStageIds.size()));
    EXPECT_EQ("ObjectListFilter", Item(run, "typed_lamp", "focus"));
    EXPECT_EQ("lamp", Item(run, "typed_lamp", "filter"));
    EXPECT_TRUE(ListShows(run, "typed_lamp", {"lamp_a", "lamp_b", "lamp_red"}));
    EXPECT_EQ("lamp,crate", Item(run, "typed_or", "filter"));
    EXPECT_TRUE(ListShows(run, "typed_or", {"lamp_a", "lamp_b", "lamp_red", "crate"}));
    EXPECT_EQ("lamp,", Item(run, "typed_trailing_comma", "filter"));
    EXPECT_TRUE(ListShows(run, "typed_trailing_comma", AllListed()));
    for (const char* label : {"typed_lamp", "typed_or", "typed_trailing_comma"}) {
        EXPECT_EQ(base_objects, ReadStage(run, label).objects) << label;
        EXPECT_EQ(all_selected, ReadEditor(run, label).selected) << label;
        EXPECT_EQ(1, ReadEditor(run, label).undo_count) << label;
        EXPECT_EQ("StageEditor", Item(run, label, "top")) << label;
    }

    // The long press: the two white lamps, not the red one.
    std::vector<std::string> similar = SelectedIds(ReadObjects(run, "similar"));
    std::sort(similar.begin(), similar.end());
    EXPECT_EQ((std::vector<std::string>{"lamp_a", "lamp_b"}), similar);

    // The copy's centre is the lamps' middle; each paste brings two lights centred on the
    // ground point under the pointer, selected, and records a state.
    float centre_x = 0.0f, centre_y = 0.0f;
    int bytes = 0;
    EXPECT_EQ(3, sscanf(Item(run, "copied", "clipboard").c_str(), "%d bytes centre %f,%f", &bytes, &centre_x,
                        &centre_y));
    EXPECT_FLOAT_EQ(450.0f, centre_x);
    EXPECT_FLOAT_EQ(300.0f, centre_y);
    int objects_before = base_objects;
    int undo_before = ReadEditor(run, "similar").undo_count;
    float ground_before[2] = {-1e9f, -1e9f};
    for (const char* label : {"pasted_1", "pasted_2", "cloned"}) {
        SCOPED_TRACE(label);
        const std::vector<ObjectLine> objects = ReadObjects(run, label);
        const StageState stage = ReadStage(run, label);
        EXPECT_EQ(objects_before + 2, stage.objects);
        const EditorState editor = ReadEditor(run, label);
        EXPECT_EQ(2, editor.selected);
        EXPECT_EQ(undo_before + 1, editor.undo_count);
        EXPECT_EQ(editor.undo_count, editor.undo_index);
        float ground_x = 0.0f, ground_y = 0.0f;
        ASSERT_TRUE(ReadPointerGround(run, label, &ground_x, &ground_y));
        EXPECT_FALSE(ground_x == ground_before[0] && ground_y == ground_before[1]) << "the same place twice";
        ground_before[0] = ground_x;
        ground_before[1] = ground_y;
        float sum_x = 0.0f, sum_y = 0.0f;
        int selected = 0;
        float first_x = 0.0f, first_y = 0.0f;
        for (const ObjectLine& object : objects) {
            if (!object.selected) continue;
            EXPECT_EQ("LIGHT", object.type);
            if (selected == 0) first_x = object.x, first_y = object.y;
            sum_x += object.x;
            sum_y += object.y;
            selected++;
        }
        ASSERT_EQ(2, selected);
        if (std::string(label) == "cloned") {
            // A clone keeps its offset from the first selected object, which lands under the
            // pointer.
            EXPECT_NEAR(ground_x, first_x, 0.5f);
            EXPECT_NEAR(ground_y, first_y, 0.5f);
            EXPECT_NEAR(300.0f, std::fabs(sum_x / 2 - first_x) * 2, 0.5f);
        } else {
            EXPECT_NEAR(ground_x, sum_x / 2, 0.5f);
            EXPECT_NEAR(ground_y, sum_y / 2, 0.5f);
        }
        objects_before = stage.objects;
        undo_before = editor.undo_count;
    }

    // Delete, undo, redo (both bindings); CONTROL+SHIFT+Z redoes, it does not undo.
    const EditorState deleted = ReadEditor(run, "deleted");
    const int after_clone = ReadStage(run, "cloned").objects;
    EXPECT_LT(ReadStage(run, "deleted").objects, after_clone);
    EXPECT_TRUE(StageIds(ReadObjects(run, "deleted")).empty());
    EXPECT_EQ(deleted.undo_count, deleted.undo_index);
    const EditorState undone = ReadEditor(run, "undone");
    EXPECT_EQ(deleted.undo_index - 1, undone.undo_index);
    EXPECT_EQ(deleted.undo_count, undone.undo_count);
    EXPECT_EQ(after_clone, ReadStage(run, "undone").objects);
    const EditorState redone = ReadEditor(run, "redone");
    EXPECT_EQ(deleted.undo_index, redone.undo_index);
    EXPECT_EQ(ReadStage(run, "deleted").objects, ReadStage(run, "redone").objects);
    EXPECT_EQ(deleted.undo_index, ReadEditor(run, "redone_y").undo_index);
    EXPECT_EQ(ReadStage(run, "deleted").objects, ReadStage(run, "redone_y").objects);
    EXPECT_EQ(deleted.undo_index - 1, ReadEditor(run, "undone_again").undo_index);
    EXPECT_EQ(after_clone, ReadStage(run, "undone_again").objects);
}

// CONTROL+L reloads the stage from its file and records it on top of the edits, so that
// CONTROL+Z brings the edits back.
TEST_F(StageEditorRunTest, ReloadKeepsTheEditsOneUndoAway) {
    std::vector<std::string> script = GameUp();
    Add(&script, EnterEditor());
    Add(&script, {"click-comp Tab_ObjectList", "wait 12"});
    Add(&script, SetFilter("door", 0));
    Add(&script, {"click-comp StageObjectsList", "wait 2"});
    Add(&script, Keys("Left Ctrl+A"));
    Add(&script, Keys("Delete"));
    Add(&script, {"move 500,300", "wait 2", "log edited"});
    Add(&script, Keys("Left Ctrl+L"));
    Add(&script, {"wait 4", "log reloaded"});
    Add(&script, Keys("Left Ctrl+Z"));
    Add(&script, {"log undone"});
    LogOnFailure show_log;
    const ChildRun run = RunScript(script);
    show_log.log = run.log;

    const std::vector<std::string> without_door = {"lamp_a", "lamp_b", "lamp_red", "player_marker_0", "crate"};
    const EditorState edited = ReadEditor(run, "edited");
    EXPECT_EQ(2, edited.undo_count);
    EXPECT_EQ(without_door, StageIds(ReadObjects(run, "edited")));
    const EditorState reloaded = ReadEditor(run, "reloaded");
    EXPECT_EQ(3, reloaded.undo_count);
    EXPECT_EQ(3, reloaded.undo_index);
    EXPECT_EQ(kStageIds, StageIds(ReadObjects(run, "reloaded")));
    const EditorState undone = ReadEditor(run, "undone");
    EXPECT_EQ(2, undone.undo_index);
    EXPECT_EQ(without_door, StageIds(ReadObjects(run, "undone")));
}

// The status line under the stage view follows the engine setting draw_editor_hud; on a stage
// of several chunks it names the chunk under the pointer.
TEST_F(StageEditorRunTest, TheStatusLineFollowsTheHudSetting) {
    struct Case {
        const char* stage;
        bool hud;
        const char* shows;  // null: no status line
    };
    const Case cases[] = {
        {"stages/editor-run.xml", true, "'stages/editor-run.xml'  Size 16x16  Cursor ("},
        {"stages/editor-run.xml", false, nullptr},
        {"stages/editor/editor-chunks/index.xml", true,
         "'stages/editor/editor-chunks/index.xml'  Size 40x40  Cursor ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stage) + (c.hud ? ", draw_editor_hud on" : ", draw_editor_hud off"));
        std::vector<std::string> script = GameUp();
        Add(&script, EnterEditor());
        Add(&script, {"move 500,300", "wait 4", "log hud"});
        RunOptions options;
        options.draw_editor_hud = c.hud;
        options.stage = c.stage;
        LogOnFailure show_log;
        const ChildRun run = RunScript(script, options);
        show_log.log = run.log;
        const std::string status = Item(run, "hud", "status line");
        if (!c.shows) {
            EXPECT_EQ("(none)", status);
            continue;
        }
        EXPECT_EQ(0u, status.find("Stage #"));
        EXPECT_NE(std::string::npos, status.find(c.shows)) << status;
        EXPECT_NE(std::string::npos, status.find("  Cell (")) << status;
        const bool multichunk = std::string(c.stage).find("chunks") != std::string::npos;
        EXPECT_EQ(multichunk, status.find("  Chunk #") != std::string::npos) << status;
        EXPECT_NE(std::string::npos, status.find("  Next P-PUID ")) << status;
        EXPECT_NE(std::string::npos, status.find("  Next T-PUID ")) << status;
    }
}

}  // namespace
