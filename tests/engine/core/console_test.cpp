#include "engine/core/console.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/audio_input_services/input/input_filter.h"
#include "engine/core/log.h"
#include "engine/core/log_file.h"
#include "engine/core/program.h"
#include "engine/core/threading.h"
#include "tests/support/graphics_recorder.h"
#include "tests/support/test_engine.h"

namespace {

std::vector<std::string> g_commands;  // console commands the program received
std::vector<int> g_program_events;    // types of every event the program received
std::string g_clipboard;
bool g_has_clipboard = true;
bool g_log_while_drawing = false;  // each text drawn also writes a log line

int ProgramHandleEvent(dr_event_t* event) {
    g_program_events.push_back(event->type);
    if (event->type == DR_EVENT_CONSOLE_COMMAND) g_commands.push_back(event->console_command.command);
    return 0;
}

const char* FakeCall(const char* command, const char* parameter) {
    if (!g_has_clipboard) return nullptr;
    if (strcmp(command, "Clipboard_SetText") == 0) g_clipboard = parameter ? parameter : "";
    if (strcmp(command, "Clipboard_GetText") == 0) return g_clipboard.c_str();
    return nullptr;
}

bool FakeFeatureExists(const char* token) { return strcmp(token, "NO_POPUPS") == 0; }

// The recorder's DrawText, also writing a log line while g_log_while_drawing.
float DrawTextLogging(dr_font_t* font, const float* x, const float* y, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = test_support::FormatMessage(format, arguments);
    va_end(arguments);
    const float width = test_support::graphics_recorder::DrawText(font, x, y, "%s", text.c_str());
    if (g_log_while_drawing) DR_Log(1, "drawn: %s", text.c_str());
    return width;
}

// The rectangles drawn, as x, y, width, height.
std::vector<std::vector<float>> Rects() {
    std::vector<std::vector<float>> rects;
    for (const test_support::GraphicsCall& call : test_support::GraphicsCalls("DrawRect")) rects.push_back(call.values);
    return rects;
}

// The file system's path rule, as far as these cases need it: no parent segments.
bool FakeIsPathValid(const char* path) { return strstr(path, "..") == nullptr; }

class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(DRI_InitThreading());
        engine_.emplace();
        engine_->Set(&dr_api_t::DR_Call, FakeCall).Set(&dr_api_t::DR_ProductFeatureExists, FakeFeatureExists);
        engine_->RecordGraphics()->DR_Graphics_DrawText = DrawTextLogging;
        engine_->Fake(&dr_api_t::fs)->DR_FileSystem_IsPathValid = FakeIsPathValid;

        program_ = dr_program_t{};
        program_.HandleEvent = ProgramHandleEvent;
        DRI_Program = &program_;
        DRI_Engine.running = true;
        DRI_Engine.developer_mode = true;
        DRI_Engine.current_parameters.width = 800;
        DRI_Engine.current_parameters.height = 600;

        dr_log_state_t& state = DRI_LogState;
        state.mutex = DR_Threading_CreateMutex("DR_CONSOLE");
        state.console_toggle_key = DRI_CONSOLE_KEY_TAB;
        state.enabled = 1;
        g_commands.clear();
        g_program_events.clear();
        g_clipboard.clear();
        g_has_clipboard = true;
        g_log_while_drawing = false;
        testing::internal::CaptureStderr();
    }

    void TearDown() override {
        testing::internal::GetCapturedStderr();
        dr_log_state_t& state = DRI_LogState;
        DRI_StopLogging(&state);
        for (char* text : state.console_history) free(text);
        state.console_history.Clear();
        state.console_history_index = 0;
        state.console_history_browsing = 0;
        state.autocompletions.Clear();
        state.console_suggestions = "";
        state.console_input[0] = '\0';
        state.console_cursor = 0;
        state.console_ctrl_held = 0;
        state.console_open_progress = 0.0f;
        state.console_caret_phase = 0.0f;
        state.console_font = nullptr;
        state.scroll_offset = 0;
        state.message_counter = 0;
        DRI_Program = nullptr;
        DRI_Engine.running = false;
        DRI_Engine.developer_mode = false;
        DRI_Engine.key_states[510] = 0;
        engine_.reset();
        DRI_DestroyMutexes();
        DRI_ShutdownThreadRegistry();
        state.mutex = nullptr;
    }

    static void Post(int type, int value) {
        dr_event_t event;
        DR_InitEvent(&event, type);
        if (type == DR_EVENT_CHARACTER) event.character.character = static_cast<uint8_t>(value);
        if (type == DR_EVENT_KEY_DOWN || type == DR_EVENT_KEY_UP) event.key.key = value;
        if (type == DR_EVENT_MOUSE_WHEEL) event.pointer.wheel_delta = static_cast<int16_t>(value);
        if (type == DR_EVENT_POINTER_DOWN) event.pointer.y = value;
        DRI_HandleInputEvent(&event);
    }
    static void Key(int key) {
        Post(DR_EVENT_KEY_DOWN, key);
        Post(DR_EVENT_KEY_UP, key);
    }
    static void Type(const char* text) {
        for (const char* c = text; *c; c++) Post(DR_EVENT_CHARACTER, static_cast<unsigned char>(*c));
    }
    static void Open() {
        if (!DRI_LogState.console_open) Post(DR_EVENT_KEY_DOWN, DRI_LogState.console_toggle_key);
        ASSERT_TRUE(DRI_LogState.console_open);
    }
    static void Enter(const char* line) {
        Type(line);
        Post(DR_EVENT_CHARACTER, DRI_CONSOLE_KEY_ENTER);
    }
    static std::string Input() { return DRI_LogState.console_input; }
    static void Log(int count) {
        for (int i = 0; i < count; i++) DR_Log(0, "line %d", i + 1);
    }

    std::optional<test_support::TestEngine> engine_;
    dr_program_t program_;
};

// --- Opening and closing ---

TEST_F(ConsoleTest, ToggleKeyOpensAndClosesOnlyWhenLoggingAndDeveloperMode) {
    struct Row {
        const char* name;
        bool developer;
        bool enabled;
        int event_type;
        bool opens;
    } rows[] = {
        {"key down", true, true, DR_EVENT_KEY_DOWN, true},
        {"character", true, true, DR_EVENT_CHARACTER, true},
        {"no developer mode", false, true, DR_EVENT_KEY_DOWN, false},
        {"logging off", true, false, DR_EVENT_KEY_DOWN, false},
    };
    for (const Row& row : rows) {
        DRI_Engine.developer_mode = row.developer;
        DRI_LogState.enabled = row.enabled ? 1 : 0;
        DRI_LogState.console_open = 1;  // a closed console stays closed when the toggle is refused
        if (!row.opens) {
            Post(row.event_type, DRI_CONSOLE_KEY_TAB);
            EXPECT_EQ(DRI_LogState.console_open, 0) << row.name;
            continue;
        }
        DRI_LogState.console_open = 0;
        DRI_LogState.console_ctrl_held = 1;
        Post(row.event_type, DRI_CONSOLE_KEY_TAB);
        EXPECT_EQ(DRI_LogState.console_open, 1) << row.name;
        EXPECT_EQ(program_.parameters.console, 1) << row.name;
        EXPECT_EQ(DRI_LogState.console_ctrl_held, 0) << row.name;
        Post(row.event_type, DRI_CONSOLE_KEY_TAB);
        EXPECT_EQ(DRI_LogState.console_open, 0) << row.name;
        EXPECT_EQ(program_.parameters.console, 0) << row.name;
    }
    EXPECT_TRUE(g_program_events.empty()) << "the toggle goes no further";
}

TEST_F(ConsoleTest, DefaultTabToggleClosesInsteadOfCompleting) {
    DRI_AddAutocompletionEntry("god_mode", "Makes the player invulnerable");
    Open();
    Type("go");
    Post(DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_TAB);
    EXPECT_EQ(DRI_LogState.console_open, 0);
    EXPECT_EQ(Input(), "go");
}

TEST_F(ConsoleTest, OtherToggleKeyLetsTabComplete) {
    DRI_LogState.console_toggle_key = 192;
    DRI_AddAutocompletionEntry("god_mode", "Makes the player invulnerable");
    Open();
    Type("GO");
    Post(DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_TAB);
    EXPECT_EQ(DRI_LogState.console_open, 1);
    EXPECT_EQ(Input(), "god_mode");
    EXPECT_EQ(DRI_LogState.console_cursor, 8);
    // Nothing to complete leaves the line alone.
    Type("_x");
    Post(DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_TAB);
    EXPECT_EQ(Input(), "god_mode_x");
}

// --- Editing ---

TEST_F(ConsoleTest, TypingEditsAtTheCursorAndCharactersStayInTheConsole) {
    Open();
    Type("helo");
    Key(DRI_CONSOLE_KEY_LEFT);
    Type("l");
    EXPECT_EQ(Input(), "hello");
    Key(DRI_CONSOLE_KEY_HOME);
    Key(DRI_CONSOLE_KEY_DELETE);
    EXPECT_EQ(Input(), "ello");
    Key(DRI_CONSOLE_KEY_END);
    Post(DR_EVENT_CHARACTER, DRI_CONSOLE_KEY_BACKSPACE);
    Post(DR_EVENT_CHARACTER, 7);  // other control characters are ignored
    EXPECT_EQ(Input(), "ell");
    EXPECT_EQ(DRI_LogState.console_cursor, 3);
    Key(DRI_CONSOLE_KEY_RIGHT);
    EXPECT_EQ(DRI_LogState.console_cursor, 3);

    // Characters are consumed; keys without Ctrl still reach the program.
    int characters = 0, keys = 0;
    for (int type : g_program_events) {
        if (type == DR_EVENT_CHARACTER) characters++;
        if (type == DR_EVENT_KEY_DOWN) keys++;
    }
    EXPECT_EQ(characters, 0);
    EXPECT_EQ(keys, 5);
}

TEST_F(ConsoleTest, InputHoldsAtMost511Characters) {
    Open();
    Type(std::string(600, 'x').c_str());
    EXPECT_EQ(Input().size(), 511u);
    EXPECT_EQ(DRI_LogState.console_cursor, 511);
}

TEST_F(ConsoleTest, CtrlKeysAreConsumed) {
    Open();
    Post(DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_CTRL);
    Post(DR_EVENT_KEY_DOWN, 'Q');
    Post(DR_EVENT_KEY_UP, DRI_CONSOLE_KEY_CTRL);
    EXPECT_EQ(DRI_LogState.console_ctrl_held, 0);
    // Ctrl itself goes on to the program; the key pressed while it is held does not.
    std::vector<int> expected = {DR_EVENT_KEY_DOWN, DR_EVENT_KEY_UP};
    EXPECT_EQ(g_program_events, expected);
}

// --- Entering lines ---

TEST_F(ConsoleTest, EnterSendsTheLineLogsItAndKeepsItInHistory) {
    Open();
    Enter("spawn enemy");
    Enter("");
    std::vector<std::string> expected = {"spawn enemy", ""};
    EXPECT_EQ(g_commands, expected);
    EXPECT_EQ(Input(), "");
    EXPECT_EQ(DRI_LogState.console_cursor, 0);
    ASSERT_GE(DRI_LogState.entries.Count(), 1);
    EXPECT_STREQ(DRI_LogState.entries[0].text, "spawn enemy");
    ASSERT_EQ(DRI_LogState.console_history.Count(), 2);
    EXPECT_STREQ(DRI_LogState.console_history[0], "spawn enemy");
    EXPECT_EQ(DRI_LogState.console_history_index, 2);
}

// Either newline character runs the line: input layers send a carriage return or a line feed.
TEST_F(ConsoleTest, EitherNewlineCharacterSendsTheLine) {
    const struct {
        const char* name;
        int character;
    } rows[] = {{"carriage return", DRI_CONSOLE_KEY_ENTER}, {"line feed", DRI_CONSOLE_KEY_LINE_FEED}};
    Open();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        g_commands.clear();
        Type("give gold");
        Post(DR_EVENT_CHARACTER, row.character);
        EXPECT_EQ(g_commands, std::vector<std::string>{"give gold"});
        EXPECT_EQ(Input(), "");
        EXPECT_EQ(DRI_LogState.console_cursor, 0);
    }
    EXPECT_EQ(DRI_LogState.console_history.Count(), 2);
}

TEST_F(ConsoleTest, HashNumberScrollsWithoutSendingACommand) {
    struct Row {
        const char* line;
        int lines_before;
        int expected_offset;  // the ring then holds lines_before + 1 entries
    } rows[] = {
        {"#1", 20, 20},
        {"#5", 20, 16},
        {"#", 3, 4},
        {"#99999999999999999999", 3, INT32_MIN},
    };
    for (const Row& row : rows) {
        DRI_StopLogging(&DRI_LogState);
        DRI_LogState.enabled = 1;
        Open();
        Log(row.lines_before);
        Enter(row.line);
        EXPECT_EQ(DRI_LogState.scroll_offset, row.expected_offset) << row.line;
        EXPECT_EQ(DRI_LogState.console_history.Count(), 0) << row.line;
    }
    EXPECT_TRUE(g_commands.empty());
}

// --- History ---

TEST_F(ConsoleTest, HistoryUpAndDownWalkTheEnteredLines) {
    Open();
    Enter("one");
    Enter("two");
    Type("draft");
    struct Step {
        int key;
        const char* input;
        int index_after;
    } steps[] = {
        {DRI_CONSOLE_KEY_UP, "two", 0},
        {DRI_CONSOLE_KEY_UP, "one", 0},
        {DRI_CONSOLE_KEY_DOWN, "one", 1},
        {DRI_CONSOLE_KEY_DOWN, "two", 2},
        {DRI_CONSOLE_KEY_DOWN, "draft", 0},
    };
    for (const Step& step : steps) {
        Key(step.key);
        EXPECT_EQ(Input(), step.input);
        EXPECT_EQ(DRI_LogState.console_cursor, static_cast<int>(strlen(step.input)));
        EXPECT_EQ(DRI_LogState.console_history_index, step.index_after);
    }
    EXPECT_EQ(DRI_LogState.console_history.Count(), 3) << "the draft is kept while browsing";
}

TEST_F(ConsoleTest, EnteringAfterBrowsingDropsOnlyTheDraft) {
    Open();
    Enter("one");
    Enter("two");
    Key(DRI_CONSOLE_KEY_UP);
    Post(DR_EVENT_CHARACTER, DRI_CONSOLE_KEY_ENTER);
    Key(DRI_CONSOLE_KEY_UP);
    Post(DR_EVENT_CHARACTER, DRI_CONSOLE_KEY_ENTER);
    Enter("three");
    ASSERT_EQ(DRI_LogState.console_history.Count(), 5);
    const char* expected[] = {"one", "two", "two", "two", "three"};
    for (int i = 0; i < 5; i++) EXPECT_STREQ(DRI_LogState.console_history[i], expected[i]) << i;
    EXPECT_EQ(DRI_LogState.console_history_browsing, 0);
}

TEST_F(ConsoleTest, HistoryKeysDoNothingWithoutHistory) {
    Open();
    Type("abc");
    Key(DRI_CONSOLE_KEY_UP);
    Key(DRI_CONSOLE_KEY_DOWN);
    EXPECT_EQ(Input(), "abc");
    EXPECT_EQ(DRI_LogState.console_history.Count(), 0);
}

// --- Completion ---

TEST_F(ConsoleTest, RegistrationRefusesKnownBeginningsAndInvalidTexts) {
    struct Row {
        const char* text;
        bool added;
    } rows[] = {
        {"spawn", true},
        {"spawn_enemy", true},   // the longer text after the shorter one
        {"SPAWN", false},        // an entry starts with it, ignoring case
        {"enemy", false},        // an entry contains it
        {"give_gold", true},
        {"give", false},
        {"bad/../path", false},  // not a valid path
        {nullptr, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DRI_AddAutocompletionEntry(row.text, "d"), row.added) << (row.text ? row.text : "null");
    }
    EXPECT_EQ(DRI_LogState.autocompletions.Count(), 3);
    bool warned = false;
    for (const dr_log_entry_t& entry : DRI_LogState.entries) {
        if (entry.text && strstr(entry.text, "Invalid autocompletion string registered: 'bad/../path' is not allowed."))
            warned = true;
    }
    EXPECT_TRUE(warned);
}

TEST_F(ConsoleTest, LookupPrefersBeginningsThenContainment) {
    DRI_AddAutocompletionEntry("toggle_fps", "");
    DRI_AddAutocompletionEntry("show_stats", "");
    DRI_AddAutocompletionEntry("stats_reset", "");
    struct Row {
        const char* text;
        const char* found;
    } rows[] = {
        {"", "toggle_fps"},
        {"SHOW", "show_stats"},
        {"stats", "stats_reset"},  // a beginning wins over an earlier containment
        {"_st", "show_stats"},
        {"_STATS", nullptr},       // containment is case-sensitive
        {"toggle_fps_long", nullptr},
    };
    for (const Row& row : rows) {
        String found;
        EXPECT_EQ(DRI_FindAutocompletion(row.text, &found), row.found != nullptr) << row.text;
        EXPECT_STREQ(found.c_str(), row.found ? row.found : "") << row.text;
    }
}

TEST_F(ConsoleTest, SuggestionsMatchBeginningsAndLongerInputsAnywhere) {
    DRI_AddAutocompletionEntry("fps_show", "Shows the frame rate");
    DRI_AddAutocompletionEntry("show_stats", "Shows statistics");
    DRI_LogState.console_toggle_key = 192;
    Open();
    struct Row {
        const char* input;
        const char* suggestions;
    } rows[] = {
        {"", ""},
        {"sh", "Autocomplete (tab): |#ffaa55|sh|#ffffff|ow_stats \n\nShows statistics"},
        {"SH", "Autocomplete (tab): |#ffaa55|sh|#ffffff|ow_stats \n\nShows statistics"},
        {"sho", "Autocomplete (tab): fps_|#ffaa55|sho|#ffffff|w |#ffaa55|sho|#ffffff|w_stats "},
        {"show_stats", "Autocomplete (tab): |#ffaa55|show_stats|#ffffff| \n\nShows statistics"},
        {"zzz", ""},
    };
    for (const Row& row : rows) {
        DRI_LogState.console_input[0] = '\0';
        DRI_LogState.console_cursor = 0;
        Type(row.input);
        DRI_UpdateConsoleSuggestions(&DRI_LogState);
        EXPECT_STREQ(DRI_LogState.console_suggestions.c_str(), row.suggestions) << row.input;
    }
}

TEST_F(ConsoleTest, TextContainsNoCase) {
    EXPECT_TRUE(DRI_TextContainsNoCase("Loading LEVEL one", "level"));
    EXPECT_FALSE(DRI_TextContainsNoCase("Loading", "levels"));
    EXPECT_TRUE(DRI_TextContainsNoCase("anything", ""));
    EXPECT_FALSE(DRI_TextContainsNoCase(nullptr, "a"));
}

// --- Clipboard and scrolling ---

TEST_F(ConsoleTest, CopyAndPaste) {
    Open();
    DR_Log(0, "first");
    DR_Log(1, "second");
    Post(DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_CTRL);
    Post(DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_C);
    EXPECT_EQ(g_clipboard, "first[WARNING] second");

    g_clipboard = "ab\ncd";
    Post(DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_V);
    EXPECT_EQ(Input(), "ab");
    Post(DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_C);
    EXPECT_EQ(g_clipboard, "ab");

    g_has_clipboard = false;  // no clipboard: pasting inserts nothing
    Post(DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_V);
    EXPECT_EQ(Input(), "ab");
}

TEST_F(ConsoleTest, ScrollKeysAndWheel) {
    Open();
    struct Step {
        bool ctrl;
        int type;
        int value;
        int offset;
    } steps[] = {
        {false, DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_PAGE_UP, 10},
        {false, DR_EVENT_MOUSE_WHEEL, 240, 12},
        {true, DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_UP, 13},
        {true, DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_DOWN, 12},
        {false, DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_PAGE_DOWN, 2},
        {true, DR_EVENT_KEY_DOWN, DRI_CONSOLE_KEY_END, 0},
    };
    for (const Step& step : steps) {
        DRI_LogState.console_ctrl_held = step.ctrl ? 1 : 0;
        Post(step.type, step.value);
        DRI_Engine.key_states[step.value] = 0;
        EXPECT_EQ(DRI_LogState.scroll_offset, step.offset) << step.value;
    }
}

TEST_F(ConsoleTest, LineAtPointerFollowsTheBandsAndCopiesOnPress) {
    Log(5);  // entries 0..4, newest "line 5"
    // e = int(600 * 0.8) - 2 * 16 - 2 = 446; the newest line owns 447..461.
    struct Row {
        int y;
        int index;
    } rows[] = {{446, -1}, {447, 4}, {461, 4}, {462, -1}, {440, 3}, {400, 1}, {390, 0}, {380, -1}, {500, -1}};
    for (const Row& row : rows) EXPECT_EQ(DRI_ConsoleLineAt(&DRI_LogState, row.y), row.index) << row.y;

    Open();
    DRI_LogState.console_open_progress = 1.0f;
    Post(DR_EVENT_POINTER_DOWN, 440);
    EXPECT_EQ(g_clipboard, "line 4");
}

// --- Frame advance and drawing ---

TEST_F(ConsoleTest, AdvanceSlidesAtFourPerSecond) {
    Open();
    DRI_AdvanceConsole(&DRI_LogState, 0.1f);
    EXPECT_FLOAT_EQ(DRI_LogState.console_open_progress, 0.4f);
    DRI_AdvanceConsole(&DRI_LogState, 1.0f);
    EXPECT_FLOAT_EQ(DRI_LogState.console_open_progress, 1.0f);
    DRI_LogState.console_open = 0;
    DRI_AdvanceConsole(&DRI_LogState, 0.2f);
    EXPECT_FLOAT_EQ(DRI_LogState.console_open_progress, 0.2f);
    DRI_AdvanceConsole(&DRI_LogState, 0.2f);
    EXPECT_FLOAT_EQ(DRI_LogState.console_open_progress, 0.0f);
}

TEST_F(ConsoleTest, DrawingAClosedConsoleDrawsNothing) {
    DRI_DrawConsole(&DRI_LogState);
    EXPECT_TRUE(test_support::GraphicsCalls().empty());
}

TEST_F(ConsoleTest, DrawsThePanelTheInputAndTheMatchingLines) {
    DR_Log(0, "alpha one");
    DR_Log(2, "beta two");
    DR_Log(0, "alpha three");
    Open();
    Type("alpha");
    DRI_LogState.console_open_progress = 1.0f;
    DRI_DrawConsole(&DRI_LogState);

    // The panel first: blend mode 1, the panel colour, then its rectangle over 80 % of the height.
    const std::vector<test_support::GraphicsCall> calls = test_support::GraphicsCalls();
    ASSERT_GE(calls.size(), 3u);
    size_t blend = calls.size();
    for (size_t i = 0; i < calls.size() && blend == calls.size(); i++) {
        if (calls[i].name == "SetBlend") blend = i;
    }
    ASSERT_LT(blend, calls.size());
    ASSERT_GE(calls.size(), blend + 4);
    ASSERT_EQ(calls[blend].values.size(), 1u);
    EXPECT_FLOAT_EQ(calls[blend].values[0], 1.0f);
    EXPECT_EQ(calls[blend + 1].name, "SetAlpha");
    ASSERT_EQ(calls[blend + 1].values.size(), 1u);
    EXPECT_FLOAT_EQ(calls[blend + 1].values[0], 0.6f);
    const test_support::GraphicsCall& color = calls[blend + 2];
    EXPECT_EQ(color.name, "SetColor");
    ASSERT_EQ(color.values.size(), 3u);
    EXPECT_FLOAT_EQ(color.values[0], 0.2f);
    EXPECT_FLOAT_EQ(color.values[1], 0.3f);
    EXPECT_FLOAT_EQ(color.values[2], 0.5f);
    std::vector<float> panel = {0.0f, 0.0f, 800.0f, 480.0f};
    EXPECT_EQ(calls[blend + 3].name, "DrawRect");
    EXPECT_EQ(calls[blend + 3].values, panel);
    ASSERT_FALSE(Rects().empty());
    EXPECT_EQ(Rects()[0], panel);

    // The input line, then only the lines that contain it, newest first, with the match marked.
    const std::vector<std::string> texts = test_support::DrawnTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], "alpha");
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        if (text.find("|#1199ff|") != std::string::npos) lines.push_back(text);
    }
    std::vector<std::string> expected = {"|#1199ff|alpha|#ffffff| three", "|#1199ff|alpha|#ffffff| one"};
    EXPECT_EQ(lines, expected);
    for (const std::string& text : texts) EXPECT_EQ(text.find("beta"), std::string::npos) << text;
}

// The console takes its own font when that one loaded, else the engine's built-in font.
int g_console_font_size = 0;
void FakeFontMetrics(const dr_font_t*, int* size, int* line_height) {
    *size = g_console_font_size;
    *line_height = g_console_font_size;
}

TEST_F(ConsoleTest, AConsoleFontThatDidNotLoadGivesWayToTheBuiltInFont) {
    alignas(8) static char builtin[64];
    dr_font_t* builtin_font = reinterpret_cast<dr_font_t*>(builtin);
    dr_font_t* console_font = test_support::graphics_recorder::GetFont("core/console.mft");
    DRI_Engine.default_font = builtin_font;
    DRI_Engine.font_metrics = FakeFontMetrics;
    for (int size : {0, 12}) {
        SCOPED_TRACE(size);
        g_console_font_size = size;
        DRI_LogState.console_font = nullptr;
        Open();
        DRI_LogState.console_open_progress = 1.0f;
        DRI_DrawConsole(&DRI_LogState);
        EXPECT_EQ(size > 0 ? console_font : builtin_font, DRI_LogState.console_font);
    }
    DRI_Engine.default_font = nullptr;
    DRI_Engine.font_metrics = nullptr;
}

TEST_F(ConsoleTest, LinesLoggedWhileDrawingDoNotDisturbTheDrawnLines) {
    Log(32);  // a full first block of the ring: the next line moves its storage
    Open();
    DRI_LogState.console_open_progress = 1.0f;
    g_log_while_drawing = true;
    DRI_DrawConsole(&DRI_LogState);
    g_log_while_drawing = false;
    bool newest_drawn = false;
    for (const std::string& text : test_support::DrawnTexts()) newest_drawn = newest_drawn || text == "line 32";
    EXPECT_TRUE(newest_drawn);
    EXPECT_GT(DRI_LogState.entries.Count(), 32);
}

TEST_F(ConsoleTest, DrawingClampsTheScrollOffset) {
    Log(3);
    Open();
    DRI_LogState.console_open_progress = 1.0f;
    DRI_LogState.scroll_offset = 50;
    DRI_DrawConsole(&DRI_LogState);
    EXPECT_EQ(DRI_LogState.scroll_offset, 0) << "three lines fit the panel";
    DRI_LogState.scroll_offset = -7;
    DRI_DrawConsole(&DRI_LogState);
    EXPECT_EQ(DRI_LogState.scroll_offset, 0);
}

}  // namespace
