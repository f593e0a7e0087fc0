// The code editor: its text model, the keys of its key table driven by synthetic engine
// events, pasting, undo, word wrap and the colour markup of each syntax mode.
#include "framework/ui/ui_comp_code_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>
#include <sstream>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/screen_pointer.h"
#include "engine/core/geometry.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/renderer/high_level_renderer.h"
#include "tests/support/recording_graphics.h"
#include "tests/framework/ui/ui_test_services.h"

namespace ui_comp_code_editor_test {

std::map<int, int> key_states;
uint32_t now_ms = 1000;
std::string clipboard;

int FakeKeyState(int key) {
    auto found = key_states.find(key);
    return found == key_states.end() ? 0 : found->second;
}

uint32_t FakeTime() { return now_ms; }

const char* FakeCall(const char* command, const char* parameter) {
    const std::string name = command ? command : "";
    if (name == "Clipboard_SetText") clipboard = parameter ? parameter : "";
    if (name == "Clipboard_GetText") return clipboard.c_str();
    return nullptr;
}

class CodeEditorTest : public testing::Test {
public:
    void SetUp() override {
        key_states.clear();
        clipboard.clear();
        now_ms = 1000;
        services_.Start();
        services_.engine->Set(&dr_api_t::DR_GetKeyStatei, FakeKeyState)
            .Set(&dr_api_t::DR_GetTime, FakeTime)
            .Set(&dr_api_t::DR_Call, FakeCall);
        services_.StartScreenManager("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root/>\n");
        ScreenManager::Instance().pointers[0].focus = &editor_;
    }

    void TearDown() override {
        ScreenManager::Instance().pointers[0].focus = nullptr;
        services_.Stop();
    }

    bool Send(const dr_event_t& event) { return editor_.HandleEvent(&event); }

    void Key(int type, int key) {
        dr_event_t event = {};
        event.key.type = type;
        event.key.key = key;
        if (key == 16 || key == 17) key_states[key] = type == DR_EVENT_KEY_DOWN ? 1 : 0;
        Send(event);
    }

    void Type(char character) {
        dr_event_t event = {};
        event.character.type = DR_EVENT_CHARACTER;
        event.character.character = static_cast<uint8_t>(character);
        Send(event);
    }

    // Space-separated steps: key names, "C+" / "S+" prefixed keys (CONTROL or SHIFT held for
    // that key only), SHIFT and UNSHIFT, and "'x" for a typed character.
    void Run(const std::string& steps) {
        static const std::map<std::string, int> kKeys = {
            {"BS", 8},    {"TAB", 9},   {"RET", 13}, {"PGUP", 33},  {"PGDN", 34}, {"END", 35},
            {"HOME", 36}, {"LEFT", 37}, {"UP", 38},  {"RIGHT", 39}, {"DOWN", 40}, {"DEL", 46},
            {"A", 65},    {"C", 67},    {"V", 86},   {"X", 88},     {"Y", 89},    {"Z", 90}};
        std::istringstream in(steps);
        std::string step;
        while (in >> step) {
            if (step == "SHIFT") {
                Key(DR_EVENT_KEY_DOWN, 16);
            } else if (step == "UNSHIFT") {
                Key(DR_EVENT_KEY_UP, 16);
            } else if (step[0] == '\'') {
                Type(step.size() > 1 ? step[1] : ' ');
            } else {
                int modifier = 0;
                if (step.rfind("C+", 0) == 0) modifier = 17;
                if (step.rfind("S+", 0) == 0) modifier = 16;
                if (step.rfind("CS+", 0) == 0) modifier = 17 + 16;
                const std::string name = step.substr(step.find('+') + 1);
                ASSERT_TRUE(kKeys.count(name)) << name;
                if (modifier == 33) {
                    Key(DR_EVENT_KEY_DOWN, 17);
                    Key(DR_EVENT_KEY_DOWN, 16);
                } else if (modifier) {
                    Key(DR_EVENT_KEY_DOWN, modifier);
                }
                Key(DR_EVENT_KEY_DOWN, kKeys.at(name));
                if (modifier == 33) {
                    Key(DR_EVENT_KEY_UP, 16);
                    Key(DR_EVENT_KEY_UP, 17);
                } else if (modifier) {
                    Key(DR_EVENT_KEY_UP, modifier);
                }
            }
        }
    }

    std::string Text() const { return editor_.GetText(false, false).c_str(); }

    void Start(const char* text, int line, int column, int32_t syntax = UI_CODE_SYNTAX_SQUIRREL) {
        editor_.SetSyntax(syntax);
        editor_.SetText(text);
        editor_.SetCaret(line, column);
        editor_.ResetUndo();
    }

    ui_test::UIServices services_;
    UICompCodeEditor editor_;
};

TEST_F(CodeEditorTest, TextIsJoinedTrimmedAndConvertedAsAsked) {
    struct Case {
        const char* text;
        bool convert, trim;
        const char* expected;
    } cases[] = {
        {"", true, true, ""},
        {"a\nb", false, false, "a\nb"},
        {"      x  \t", true, true, "\t  x"},
        {"\tx", false, false, "    x"},  // tabs enter as four spaces
        {"        y \n z", true, false, "\t\ty \n z"},
        {"a  \r", false, true, "a"},
    };
    for (const Case& c : cases) {
        editor_.SetText(c.text);
        EXPECT_EQ(std::string(editor_.GetText(c.convert, c.trim).c_str()), c.expected) << c.text;
    }
    editor_.SetText("");
    EXPECT_EQ(editor_.GetLineCount(), 1);
}

// One row per key case: the starting text and caret, the steps, the text and caret after.
TEST_F(CodeEditorTest, KeyTable) {
    struct Case {
        const char* what;
        const char* text;
        int line, column;
        const char* steps;
        const char* expected;
        int caret_line, caret_column;
        int32_t syntax;
    } cases[] = {
        {"shift+end then delete keeps the next line", "abc def\nxyz", 0, 4, "S+END DEL", "abc \nxyz", 0, 4, 1},
        {"a selection over a line end joins the lines", "abc\ndef\nghi", 0, 1, "S+DOWN DEL", "aef\nghi", 0, 1, 1},
        {"select all and delete leaves one empty line", "a\nb\nc", 1, 0, "C+A DEL", "", 0, 0, 1},
        {"typing replaces the selection", "abc", 0, 0, "SHIFT RIGHT RIGHT UNSHIFT 'x", "xc", 0, 1, 1},
        {"return after an opening brace indents", "  if (x) {", 0, 10, "RET", "  if (x) {\n      ", 1, 6, 1},
        {"return inside a line indents once more", "    abc", 0, 5, "RET", "    a\n        bc", 1, 8, 1},
        {"return inside the indentation", "    abc", 0, 2, "RET", "  \n      abc", 1, 4, 1},
        {"return without syntax copies the indentation only", "  {", 0, 3, "RET", "  {\n  ", 1, 0, 0},
        {"backspace at column 0 joins the previous line", "ab\ncd", 1, 0, "BS", "abcd", 0, 2, 1},
        {"backspace removes the character before", "abc", 0, 2, "BS", "ac", 0, 1, 1},
        {"delete at the line end joins the next line", "ab\ncd", 0, 2, "DEL", "abcd", 0, 2, 1},
        {"ctrl+delete removes the word", "foo bar", 0, 5, "C+DEL", "foo ", 0, 4, 1},
        {"ctrl+backspace removes the word", "foo bar", 0, 2, "C+BS", " bar", 0, 0, 1},
        {"tab inserts four spaces", "x", 0, 0, "TAB", "    x", 0, 4, 1},
        {"shift+tab removes spaces before the caret", "      x", 0, 6, "S+TAB", "  x", 0, 2, 1},
        {"tab indents the selected lines", "a\nb", 0, 0, "S+DOWN TAB", "    a\nb", 1, 0, 1},
        {"shift+tab outdents the selected lines", "      a\n  b", 0, 0, "SHIFT DOWN DOWN TAB UNSHIFT", "  a\nb", 1, 1,
         1},
        {"ctrl+left moves to the word start", "foo bar", 0, 7, "C+LEFT", "foo bar", 0, 4, 1},
        {"ctrl+right skips a word, then the blanks", "foo  bar", 0, 0, "C+RIGHT C+RIGHT", "foo  bar", 0, 5, 1},
        {"left from column 0 goes to the previous line end", "ab\ncd", 1, 0, "LEFT", "ab\ncd", 0, 2, 1},
        {"right past the end goes to the next line", "ab\ncd", 0, 2, "RIGHT", "ab\ncd", 1, 0, 1},
        {"left with a selection goes to its start", "abcd", 0, 1, "SHIFT RIGHT RIGHT UNSHIFT LEFT", "abcd", 0, 1, 1},
        {"right with a selection goes to its end", "abcd", 0, 3, "SHIFT LEFT LEFT UNSHIFT RIGHT", "abcd", 0, 3, 1},
        {"home goes to column 0, then to the first non-blank", "   abc", 0, 4, "HOME HOME", "   abc", 0, 3, 1},
        {"ctrl+home goes to the start", "a\nbc", 1, 1, "C+HOME", "a\nbc", 0, 0, 1},
        {"ctrl+end goes to the end", "a\nbc", 0, 0, "C+END", "a\nbc", 1, 2, 1},
        {"down past the last line goes to its end", "a\nbc", 1, 0, "DOWN", "a\nbc", 1, 2, 1},
        {"up from line 0 goes to the start", "abc", 0, 2, "UP", "abc", 0, 0, 1},
        {"page down moves eight lines", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 0, 0, "PGDN", "0\n1\n2\n3\n4\n5\n6\n7\n8\n9", 8,
         0, 1},
        {"undo takes back the last typed character", "", 0, 0, "'a 'b C+Z", "a", 0, 1, 1},
        {"redo with ctrl+y", "", 0, 0, "'a 'b C+Z C+Y", "ab", 0, 2, 1},
        {"redo with ctrl+shift+z", "", 0, 0, "'a 'b C+Z CS+Z", "ab", 0, 2, 1},
        {"cut and paste move the selection", "abc", 0, 0, "S+RIGHT C+X END C+V", "bca", 0, 3, 1},
        {"copy keeps the text", "abc\nd", 0, 1, "S+DOWN C+C C+END C+V", "abc\ndbc\nd", 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.text, c.line, c.column, c.syntax);
        Run(c.steps);
        EXPECT_EQ(Text(), c.expected);
        EXPECT_EQ(editor_.caret_line, c.caret_line);
        EXPECT_EQ(editor_.caret_column, c.caret_column);
    }
}

TEST_F(CodeEditorTest, EventsAreTakenOnlyWithPointerFocus) {
    Start("abc", 0, 0);
    ScreenManager::Instance().pointers[0].focus = nullptr;
    dr_event_t event = {};
    event.character.type = DR_EVENT_CHARACTER;
    event.character.character = 'x';
    EXPECT_TRUE(Send(event));
    EXPECT_EQ(Text(), "abc");
    ScreenManager::Instance().pointers[0].focus = &editor_;
    EXPECT_FALSE(Send(event));  // other handlers may also react to typing
    EXPECT_EQ(Text(), "xabc");
    key_states[17] = 1;
    event.character.character = ' ';
    EXPECT_TRUE(Send(event));
    EXPECT_EQ(Text(), "xabc");
}

TEST_F(CodeEditorTest, MouseWheelScrollsAndCtrlWheelScalesWithinLimits) {
    Start("a\nb\nc\nd\ne", 0, 0);
    dr_event_t wheel = {};
    wheel.pointer.type = DR_EVENT_MOUSE_WHEEL;
    wheel.pointer.wheel_delta = -120 * 20;
    Send(wheel);
    EXPECT_EQ(editor_.first_line, 10);  // five lines still scroll to 10
    key_states[17] = 1;
    Send(wheel);
    EXPECT_FLOAT_EQ(editor_.text_scale, 0.1f);
    wheel.pointer.wheel_delta = 120 * 40;
    Send(wheel);
    EXPECT_FLOAT_EQ(editor_.text_scale, 3.0f);
}

// A pasted line of any length arrives whole, whichever piece it is.
TEST_F(CodeEditorTest, LongPastedLinesAreKept) {
    const std::string long_line(600, 'q');
    Start("ab", 0, 1);
    editor_.Paste((long_line + "\nz").c_str());
    EXPECT_EQ(Text(), "a" + long_line + "\nzb");
    EXPECT_EQ(editor_.caret_line, 1);
    EXPECT_EQ(editor_.caret_column, 1);

    Start("ab", 0, 1);
    editor_.Paste(("x\n" + long_line).c_str());
    EXPECT_EQ(Text(), "ax\n" + long_line + "b");
    EXPECT_EQ(editor_.caret_column, 600);
}

TEST_F(CodeEditorTest, UndoKeepsAtMost101Snapshots) {
    Start("", 0, 0);
    for (int i = 1; i <= 110; i++) {
        editor_.SetText(std::to_string(i).c_str());
        editor_.PushUndo();
    }
    EXPECT_EQ(static_cast<int>(editor_.undo.size()), UICompCodeEditor::kMaxUndo);
    for (int i = 0; i < 200; i++) editor_.Undo();
    EXPECT_EQ(Text(), "10");  // the oldest kept snapshot
    editor_.Redo();
    EXPECT_EQ(Text(), "11");
}

// Word wrap breaks lines at the wrap width (9 characters without the font) and re-wraps after
// typing without adding lines.
TEST_F(CodeEditorTest, WordWrapBreaksAndRewraps) {
    editor_.word_wrap = true;
    Start("abcdefghijkl\nxy", 0, 12);
    ASSERT_EQ(editor_.GetLineCount(), 3);
    EXPECT_TRUE(editor_.GetLine(0).continuation);
    EXPECT_EQ(editor_.GetRawText(), "abcdefghijkl\nxy");
    editor_.SetCaret(1, 3);
    Run("'m 'n");
    EXPECT_EQ(editor_.GetRawText(), "abcdefghijklmn\nxy");
    EXPECT_EQ(editor_.GetLineCount(), 3);
    EXPECT_EQ(editor_.caret_line, 1);
    EXPECT_EQ(editor_.caret_column, 5);
    EXPECT_EQ(std::string(editor_.GetText(false, false).c_str()), "abcdefghi\njklmn\nxy");
}

TEST_F(CodeEditorTest, ColourMarkup) {
    struct Case {
        int32_t syntax;
        const char* text;
        const char* display;
    } cases[] = {
        {1, "if (a) // if", "|#11ff11|if|#ffffff| (a) |#999999|// if"},
        {1, "fortune = 1", "fortune = 1"},
        {1, "x = \"abc\";", "x = |#ffff55|\"abc\"|#ffffff|;"},
        {1, "\"a in b\"", "|#ffff55|\"a |#11ff11|in|#ffffff| b\"|#ffffff|"},
        {1, "x = \"abc", "x = |#ffff55|\"abc"},
        {1, "a /* b */ c", "a |#999999|/* b */|#ffffff| c"},
        {1, "a|b", "a||b"},
        {1, "// a||b", "|#999999|// a||||b"},
        {0, "a|b if", "a|b if"},
        {2, "<node id='x'/>", "<|#11ff11|node|#ffffff| id=|#ffff55|'x'|#ffffff|/>"},
    };
    for (const Case& c : cases) {
        editor_.SetSyntax(c.syntax);
        editor_.SetText(c.text);
        EXPECT_EQ(editor_.GetLine(0).display, c.display) << c.text;
    }
}

TEST_F(CodeEditorTest, SelectionFindAndWordAtCaret) {
    Start("foo bar\nbaz foo", 0, 0);
    editor_.SetSelection(1, 2, 0, 5);
    EXPECT_EQ(editor_.GetSelectedText(), "ar\nba");
    int line = -1, column = -1;
    ASSERT_TRUE(editor_.Find(0, 1, "foo", &line, &column));
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 4);
    EXPECT_FALSE(editor_.Find(1, 5, "foo", &line, &column));
    editor_.SetCaret(0, 2);
    EXPECT_EQ(editor_.GetWordAtCaret(), "foo");
    editor_.ReplaceWordAtCaret("function");
    EXPECT_EQ(Text(), "function bar\nbaz foo");
    EXPECT_EQ(editor_.caret_column, 8);
}

// ---- Drawing ----

// A font of line height 40 and scale 1 whose glyphs are 10 pixels wide; the editor makes each
// 26 units wide, so at text scale 0.5 a character is 13 wide and a line 20 high.
dr_font_t fake_font;
dr_font_glyph_t fake_glyphs[256];
int scissor_depth = 0;

dr_font_t* FakeGetFont(const char* name) {
    return name && std::string(name) == UICompCodeEditor::kFontName ? &fake_font : nullptr;
}
dr_font_glyph_t* FakeGetGlyph(dr_font_t*, uint32_t code) { return code < 256 ? &fake_glyphs[code] : nullptr; }
void FakePushScissor(int, int, int, int) { scissor_depth++; }
void FakePopScissor() { scissor_depth--; }
void FakeWrapWidth(const float*) {}

class CodeEditorDrawTest : public CodeEditorTest {
public:
    void SetUp() override {
        CodeEditorTest::SetUp();
        fake_font = dr_font_t();
        fake_font.size = 32;
        fake_font.line_height = 40;
        fake_font.scale = 1.0f;
        for (dr_font_glyph_t& glyph : fake_glyphs) {
            glyph = dr_font_glyph_t();
            glyph.bitmap.width = 10;
        }
        scissor_depth = 0;
        dr_graphics_api_t* g = services_.graphics;
        DRI_FillRecordingShapeAndTextSlots(g);
        g->DR_Graphics_GetFont = FakeGetFont;
        g->DR_Graphics_GetFontGlyph = FakeGetGlyph;
        g->DR_Graphics_PushScissorRectangle = FakePushScissor;
        g->DR_Graphics_PopScissorRectangle = FakePopScissor;
        g->DR_Graphics_SetTextWrapWidth = FakeWrapWidth;
        editor_.text_scale = 0.5f;
        editor_.UpdateLayout();
    }

    // The recorded calls of one kind as "x,y,w,h" or "x,y:text".
    std::vector<std::string> Calls(const char* kind) {
        std::vector<std::string> found;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (std::string(call->name) != kind) continue;
            std::ostringstream text;
            for (int k = 0; k < call->value_count; k++) text << (k ? "," : "") << call->values[k];
            if (call->text[0]) text << ":" << call->text;
            found.push_back(text.str());
        }
        return found;
    }
};

TEST_F(CodeEditorDrawTest, MetricsGutterTextSelectionAndCaret) {
    EXPECT_FLOAT_EQ(editor_.char_width, 13.0f);
    EXPECT_FLOAT_EQ(editor_.line_height, 20.0f);
    EXPECT_FLOAT_EQ(editor_.gutter_width, 47.0f);
    EXPECT_EQ(FakeGetGlyph(nullptr, 'a')->advance, 26);
    EXPECT_EQ(FakeGetGlyph(nullptr, 'a')->x_offset, 8);
    EXPECT_EQ(editor_.WrapWidth(), 11);  // (200 - 47) / 13
    EXPECT_EQ(editor_.VisibleLines(), 4);

    editor_.area_color[3] = 0.0f;  // no background rectangle
    Start("ab|c\nde", 0, 0);
    editor_.SetSelection(0, 1, 0, 3);
    editor_.SetCaret(1, 1);
    editor_.blink_time = now_ms;
    DRI_ResetRecordingGraphics();
    editor_.Draw();
    EXPECT_EQ(scissor_depth, 0);
    const std::vector<std::string> texts = Calls("DrawText");
    const std::vector<std::string> expected_texts = {"41,0:1", "41,20:2", "47,0:ab||c", "47,20:de"};
    EXPECT_EQ(texts, expected_texts);
    const std::vector<std::string> rects = Calls("DrawRect");
    // The selection (columns 1 to 3) and the caret after column 1 of line 1.
    const std::vector<std::string> expected_rects = {"60,0,26,20", "59,20,2,20"};
    EXPECT_EQ(rects, expected_rects);

    // Half-way through the blink the caret is hidden; without focus it is never drawn.
    now_ms += 400;
    DRI_ResetRecordingGraphics();
    editor_.Draw();
    EXPECT_EQ(Calls("DrawRect").size(), 1u);
    now_ms -= 400;
    ScreenManager::Instance().pointers[0].focus = nullptr;
    DRI_ResetRecordingGraphics();
    editor_.Draw();
    EXPECT_EQ(Calls("DrawRect").size(), 1u);
}

TEST_F(CodeEditorDrawTest, MarkersUnderlineTheirColumnOrLineAndShowTheMessage) {
    editor_.area_color[3] = 0.0f;
    Start("abcd", 0, 0);
    ScreenManager::Instance().pointers[0].focus = nullptr;
    editor_.AddMarker("bad", 0, 2);
    editor_.AddMarker("", 0, -1);
    editor_.AddMarker("gone", 5, 0);  // no such line
    DRI_ResetRecordingGraphics();
    editor_.Draw();
    const std::vector<std::string> expected_rects = {"47,0,52,20", "73,18,13,2", "47,0,52,20", "47,18,52,2"};
    EXPECT_EQ(Calls("DrawRect"), expected_rects);
    const std::vector<std::string> texts = Calls("DrawText");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "103,0: <- bad");
}

// Where the renderer puts a point of the editor's area, in window pixels, with the projection
// the screen manager is given.
void ProjectToWindow(const UIComp& comp, float u, float v, float* x, float* y) {
    const dr_matrix4_t projection =
        DRI_DefaultProjection(800.0f, 600.0f, 12.5f, ScreenManager::Instance().GetDefaultDepth(), 480.0f);
    float clip[16];
    MultiplyMatrices4x4(clip, projection.m, comp.transform);
    const float p[4] = {u, v, 0.0f, 1.0f};
    float out[4];
    for (int r = 0; r < 4; r++)
        out[r] = clip[4 * r] * p[0] + clip[4 * r + 1] * p[1] + clip[4 * r + 2] * p[2] + clip[4 * r + 3];
    *x = (out[0] / out[3] + 1.0f) * 0.5f * 800.0f;
    *y = (1.0f - out[1] / out[3]) * 0.5f * 600.0f;
}

// A press puts the caret at the pointed character; a second press within 299 ms selects the
// word there and puts the caret at its end; a drag with the button held selects.
TEST_F(CodeEditorDrawTest, PressesDoubleClicksAndDrags) {
    ScreenManager& manager = ScreenManager::Instance();
    const dr_matrix4_t projection = DRI_DefaultProjection(800.0f, 600.0f, 12.5f, manager.GetDefaultDepth(), 480.0f);
    manager.CaptureUIProjectionFrom(projection.m, 800, 600);
    editor_.position_x = 0.25f;
    editor_.position_y = 0.25f;
    editor_.align = 0;
    editor_.scale_type = UI_SCALE_ACTUAL_SIZE;
    editor_.UpdateLayout();
    editor_.UpdatePlacement();
    editor_.UpdateTransform();
    Start("x\nfoo bar", 0, 0);
    auto press = [&](int type, float u, float v) {
        dr_event_t event = {};
        event.pointer.type = type;
        float x = 0.0f, y = 0.0f;
        ProjectToWindow(editor_, u, v, &x, &y);
        event.pointer.x = static_cast<int32_t>(std::lround(x));
        event.pointer.y = static_cast<int32_t>(std::lround(y));
        return Send(event);
    };
    // Column 1.2 rounds to 1, y 30 is line 1.
    EXPECT_TRUE(press(DR_EVENT_POINTER_DOWN, 47.0f + 13.0f * 1.2f, 30.0f));
    EXPECT_EQ(editor_.caret_line, 1);
    EXPECT_EQ(editor_.caret_column, 1);
    EXPECT_TRUE(press(DR_EVENT_POINTER_UP, 47.0f + 13.0f * 1.2f, 30.0f));

    now_ms += 299;
    EXPECT_TRUE(press(DR_EVENT_POINTER_DOWN, 47.0f + 13.0f * 1.2f, 30.0f));
    EXPECT_EQ(editor_.GetSelectedText(), "foo");
    EXPECT_EQ(editor_.caret_column, 3);

    now_ms += 600;
    EXPECT_TRUE(press(DR_EVENT_POINTER_DOWN, 47.0f + 13.0f * 5.0f, 30.0f));
    EXPECT_EQ(editor_.GetSelectedText(), "");
    key_states[510] = 1;
    EXPECT_TRUE(press(DR_EVENT_POINTER_MOVE, 47.0f + 13.0f * 7.0f, 30.0f));
    EXPECT_EQ(editor_.GetSelectedText(), "ar");
    key_states[510] = 0;
    EXPECT_TRUE(press(DR_EVENT_POINTER_UP, 47.0f + 13.0f * 6.0f, 30.0f));
    EXPECT_EQ(editor_.GetSelectedText(), "a");
    EXPECT_FALSE(editor_.selecting);
}

}  // namespace ui_comp_code_editor_test
