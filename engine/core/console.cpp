// The developer console: input handling, history, completion and drawing of the panel.
#include "engine/core/console.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/threading.h"

namespace {

constexpr int kHistoryEntryMax = 510;   // longest history or completion text taken into the input
constexpr int kPasteCursorLimit = 510;  // pasting stops when the cursor reaches this
constexpr int kNoCaseCopyMax = 4095;
constexpr int kScrollPage = 10;
constexpr int kDefaultFontSize = 16;
constexpr int kScrollBarGrip = 58;      // pixels from the right edge that drag the scroll bar
constexpr int kPrimaryButtonKey = 510;
constexpr int kMouseXKey = 504;           // pointer 0's position in whole pixels
constexpr int kMouseYKey = 505;
constexpr float kPi = 3.14159265358979f;
constexpr const char* kConsoleFont = "core/console.mft";

// The state mutex, held for the scope.
class StateLock {
public:
    explicit StateLock(dr_log_state_t* state) : mutex_(state->mutex) { DR_Threading_LockMutex(mutex_); }
    ~StateLock() { DR_Threading_UnlockMutex(mutex_); }
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    dr_mutex_t* mutex_;
};

bool ConsoleActive(const dr_log_state_t* state) {
    return state && state->enabled.load(std::memory_order_acquire) && DRI_Engine.developer_mode;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; text++, prefix++) {
        if (tolower(static_cast<unsigned char>(*text)) != tolower(static_cast<unsigned char>(*prefix))) return false;
    }
    return true;
}

// A log entry is shown when the input is empty or the entry's text contains it.
bool EntryShown(const dr_log_entry_t& entry, const char* input) {
    if (!input[0]) return true;
    return entry.text && DRI_TextContainsNoCase(entry.text, input);
}

int InputLength(const dr_log_state_t* state) { return static_cast<int>(strnlen(state->console_input, DRI_CONSOLE_INPUT_MAX)); }

// Replaces the input when the text fits the entry limit; the cursor goes to the end.
void TakeIntoInput(dr_log_state_t* state, const char* text) {
    if (!text) {
        state->console_input[0] = '\0';
    } else if (strlen(text) <= static_cast<size_t>(kHistoryEntryMax)) {
        strcpy(state->console_input, text);
    }
    state->console_cursor = InputLength(state);
}

void ClampCursor(dr_log_state_t* state) {
    const int length = InputLength(state);
    if (state->console_cursor < 0) state->console_cursor = 0;
    if (state->console_cursor > length) state->console_cursor = length;
}

void InsertCharacter(dr_log_state_t* state, char c) {
    ClampCursor(state);
    const int length = InputLength(state);
    if (length >= DRI_CONSOLE_INPUT_MAX) return;
    char* at = state->console_input + state->console_cursor;
    memmove(at + 1, at, static_cast<size_t>(length - state->console_cursor) + 1);
    *at = c;
    state->console_cursor++;
}

void RemoveCharacter(dr_log_state_t* state, int position) {
    const int length = InputLength(state);
    if (position < 0 || position >= length) return;
    char* at = state->console_input + position;
    memmove(at, at + 1, static_cast<size_t>(length - position));
}

char* CopyText(const char* text) {
    const size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    if (copy) memcpy(copy, text, size);
    return copy;
}

void FreeLastHistoryEntry(dr_log_state_t* state) {
    const int count = state->console_history.Count();
    if (count <= 0) return;
    free(state->console_history[count - 1]);
    state->console_history.RemoveAt(count - 1);
}

// A renderer-supplied size as a whole number; NaN gives 0 and huge values saturate.
int ToWhole(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int>(value);
}

int ClampToInt(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int>(value);
}

void SetClipboard(const char* text) {
    if (dr && dr->DR_Call) dr->DR_Call("Clipboard_SetText", text);
}

String GetClipboard() {
    if (!dr || !dr->DR_Call) return String();
    return String(dr->DR_Call("Clipboard_GetText", nullptr));
}

// "#N": scrolls so that line N of the ring is the newest shown.
void JumpToLine(dr_log_state_t* state, const char* number_text) {
    long long number = strtoll(number_text, nullptr, 10);
    StateLock lock(state);
    state->scroll_offset = ClampToInt(static_cast<int64_t>(state->entries.Count()) - number);
}

void SendCommand(const char* line) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_CONSOLE_COMMAND);
    event.console_command.command = line;
    DRI_FilterEvent(&event);
}

void EnterLine(dr_log_state_t* state) {
    char line[sizeof state->console_input];
    memcpy(line, state->console_input, sizeof line);
    line[sizeof line - 1] = '\0';

    String logged = String::Format("%s\n", line);
    DRI_WriteLogLine(state, 0, logged.c_str());

    if (state->console_history_browsing) {
        FreeLastHistoryEntry(state);
        // Only one temporary entry ever exists; later lines are real history.
        state->console_history_browsing = 0;
    }
    char* copy = CopyText(line);
    if (copy) state->console_history.Add(copy);
    state->console_history_index = state->console_history.Count();

    if (line[0] == '#') {
        JumpToLine(state, line + 1);
        if (copy) FreeLastHistoryEntry(state);
        state->console_history_index = state->console_history.Count();
    } else {
        SendCommand(line);
    }
    state->console_input[0] = '\0';
    state->console_cursor = 0;
}

int HandleCharacter(dr_log_state_t* state, const dr_character_event_t& character) {
    const unsigned char c = character.character;
    // Enter arrives as a carriage return or a line feed, depending on the input layer.
    if (c == DRI_CONSOLE_KEY_ENTER || c == DRI_CONSOLE_KEY_LINE_FEED) {
        EnterLine(state);
    } else if (c == DRI_CONSOLE_KEY_BACKSPACE) {
        ClampCursor(state);
        if (state->console_cursor > 0) {
            RemoveCharacter(state, state->console_cursor - 1);
            state->console_cursor--;
        }
    } else if (c >= 32) {
        InsertCharacter(state, static_cast<char>(c));
    }
    DRI_UpdateConsoleSuggestions(state);
    return 1;
}

// The whole ring's texts, joined without separators.
String RingText(dr_log_state_t* state) {
    String all;
    StateLock lock(state);
    for (const dr_log_entry_t& entry : state->entries) {
        if (entry.text) all = all + entry.text;
    }
    return all;
}

void Paste(dr_log_state_t* state) {
    const String text = GetClipboard();
    for (const char* c = text.c_str(); *c && *c != '\r' && *c != '\n'; c++) {
        if (state->console_cursor >= kPasteCursorLimit) break;
        InsertCharacter(state, *c);
    }
    DRI_UpdateConsoleSuggestions(state);
}

void AddScroll(dr_log_state_t* state, int amount) {
    StateLock lock(state);
    state->scroll_offset = ClampToInt(static_cast<int64_t>(state->scroll_offset) + amount);
}

void SetScroll(dr_log_state_t* state, int value) {
    StateLock lock(state);
    state->scroll_offset = value;
}

void HistoryUp(dr_log_state_t* state) {
    if (!state->console_history_browsing) {
        char* copy = CopyText(state->console_input);
        if (!copy) return;
        state->console_history.Add(copy);
        state->console_history_browsing = 1;
        if (state->console_history_index > 0) state->console_history_index--;
    }
    const int index = state->console_history_index;
    const bool present = index >= 0 && index < state->console_history.Count();
    TakeIntoInput(state, present ? state->console_history[index] : nullptr);
    DRI_UpdateConsoleSuggestions(state);
    if (state->console_history_index > 0) state->console_history_index--;
}

void HistoryDown(dr_log_state_t* state) {
    const int count = state->console_history.Count();
    const int index = state->console_history_index;
    if (index >= count) return;
    TakeIntoInput(state, index >= 0 ? state->console_history[index] : nullptr);
    DRI_UpdateConsoleSuggestions(state);
    state->console_history_index = index >= 0 ? (index + 1) % count : 0;
}

int HandleKeyDown(dr_log_state_t* state, int key) {
    const bool ctrl = state->console_ctrl_held != 0;
    ClampCursor(state);
    switch (key) {
        case DRI_CONSOLE_KEY_TAB:
            if (state->console_toggle_key != DRI_CONSOLE_KEY_TAB) {
                String found;
                char typed[kHistoryEntryMax + 1];
                FormatCString(typed, sizeof typed, "%s", state->console_input);
                if (DRI_FindAutocompletion(typed, &found)) TakeIntoInput(state, found.c_str());
                state->console_cursor = InputLength(state);
                DRI_UpdateConsoleSuggestions(state);
            }
            break;
        case DRI_CONSOLE_KEY_CTRL:
            state->console_ctrl_held = 1;
            break;
        case DRI_CONSOLE_KEY_PAGE_UP:
            AddScroll(state, kScrollPage);
            break;
        case DRI_CONSOLE_KEY_PAGE_DOWN:
            AddScroll(state, -kScrollPage);
            break;
        case DRI_CONSOLE_KEY_END:
            if (ctrl) {
                SetScroll(state, 0);
            } else {
                state->console_cursor = InputLength(state);
            }
            break;
        case DRI_CONSOLE_KEY_HOME:
            if (ctrl) {
                StateLock lock(state);
                state->scroll_offset = state->entries.Count();
            } else {
                state->console_cursor = 0;
            }
            break;
        case DRI_CONSOLE_KEY_LEFT:
            if (state->console_cursor > 0) state->console_cursor--;
            break;
        case DRI_CONSOLE_KEY_RIGHT:
            if (state->console_cursor < InputLength(state)) state->console_cursor++;
            break;
        case DRI_CONSOLE_KEY_DELETE:
            RemoveCharacter(state, state->console_cursor);
            DRI_UpdateConsoleSuggestions(state);
            break;
        default:
            break;
    }

    if (ctrl) {
        switch (key) {
            case DRI_CONSOLE_KEY_UP:
                AddScroll(state, 1);
                break;
            case DRI_CONSOLE_KEY_DOWN:
                AddScroll(state, -1);
                break;
            case DRI_CONSOLE_KEY_C:
                if (state->console_input[0]) {
                    SetClipboard(state->console_input);
                } else {
                    SetClipboard(RingText(state).c_str());
                }
                break;
            case DRI_CONSOLE_KEY_V:
                Paste(state);
                break;
            default:
                break;
        }
        return 1;
    }

    if (state->console_history.Count() > 0) {
        if (key == DRI_CONSOLE_KEY_UP) HistoryUp(state);
        if (key == DRI_CONSOLE_KEY_DOWN) HistoryDown(state);
    }
    return 0;
}

// The text of ring entry index, copied under the state mutex.
String EntryText(dr_log_state_t* state, int index) {
    StateLock lock(state);
    if (index < 0 || index >= state->entries.Count() || !state->entries[index].text) return String();
    return String(state->entries[index].text);
}

float ScreenWidth() { return static_cast<float>(DRI_Engine.current_parameters.width); }
float ScreenHeight() { return static_cast<float>(DRI_Engine.current_parameters.height); }

// A font's size and line height through the graphics area's reader; 16 pixels when there is
// no font or no reader.
int FontSize(const dr_font_t* font) {
    int size = kDefaultFontSize, line_height = kDefaultFontSize;
    if (font && DRI_Engine.font_metrics) DRI_Engine.font_metrics(font, &size, &line_height);
    return size;
}
int FontLineHeight(const dr_font_t* font) {
    int size = kDefaultFontSize, line_height = kDefaultFontSize;
    if (font && DRI_Engine.font_metrics) DRI_Engine.font_metrics(font, &size, &line_height);
    return line_height > 0 ? line_height : kDefaultFontSize;
}

// Graphics calls that tolerate a missing table or slot.
void SetAlpha(float alpha) {
    if (dr->graphics->DR_Graphics_SetAlpha) dr->graphics->DR_Graphics_SetAlpha(&alpha);
}
void SetColor(float red, float green, float blue) {
    if (dr->graphics->DR_Graphics_SetColor) dr->graphics->DR_Graphics_SetColor(&red, &green, &blue);
}
void DrawRect(float x, float y, float width, float height) {
    if (dr->graphics->DR_Graphics_DrawRect) dr->graphics->DR_Graphics_DrawRect(&x, &y, &width, &height);
}
float DrawText(dr_font_t* font, float x, float y, const char* text) {
    if (!dr->graphics->DR_Graphics_DrawText) return 0.0f;
    return dr->graphics->DR_Graphics_DrawText(font, &x, &y, "%s", text);
}
void SetTextTransform(float x_scale, float y_scale, float angle) {
    if (dr->graphics->DR_Graphics_SetTextTransform) dr->graphics->DR_Graphics_SetTextTransform(&x_scale, &y_scale, &angle);
}
void SetTextWrap(float width) {
    if (dr->graphics->DR_Graphics_SetTextWrapWidth) dr->graphics->DR_Graphics_SetTextWrapWidth(&width);
}
void SetTextAlign(int flags) {
    if (dr->graphics->DR_Graphics_SetTextAlign) dr->graphics->DR_Graphics_SetTextAlign(&flags);
}

// A log line with every occurrence of the input marked, unless the result would not fit.
String MarkedLine(const char* text, const char* input) {
    String line(text);
    if (!input[0] || line.Length() > DRI_CONSOLE_INPUT_MAX) return line;
    String marked = line;
    marked.Replace(input, String::Format("|#1199ff|%s|#ffffff|", input).c_str());
    return marked.Length() <= DRI_CONSOLE_INPUT_MAX ? marked : line;
}

void DrawLogLines(dr_log_state_t* state, dr_font_t* font, int newest, float y_in, int line_height) {
    const char* input = state->console_input;
    float y = y_in - 2.0f - static_cast<float>(line_height);
    for (int index = newest; index >= 0 && y >= 0.0f; index--) {
        // Drawing may log, which grows the ring under this thread's recursive lock: work on
        // a copy of the entry, never on a reference into the ring.
        if (index >= state->entries.Count()) continue;
        if (!EntryShown(state->entries[index], input)) continue;
        const dr_log_entry_t& stored = state->entries[index];
        const int level = stored.level;
        const int number = stored.number;
        const uint64_t date = stored.date;
        const String thread_name(stored.thread_name ? stored.thread_name : "");
        const String text(stored.text ? stored.text : "");
        switch (level) {
            case 0: SetColor(1.0f, 1.0f, 1.0f); break;
            case 1: SetColor(1.0f, 1.0f, 0.0f); break;
            case 2: SetColor(1.0f, 0.0f, 0.0f); break;
            case 3: SetColor(0.0f, 1.0f, 0.0f); break;
            default: SetColor(1.0f, 1.0f, 1.0f); break;
        }
        const int hour = static_cast<int>((date >> 32) & 0xFF);
        const int minute = static_cast<int>((date >> 40) & 0xFF);
        SetTextTransform(0.9f, 0.9f, 0.0f);
        DrawText(font, 10.0f, y + 2.0f, String::Format("#%.4d: ", number).c_str());
        DrawText(font, 60.0f, y + 2.0f, String::Format("[%.2d:%.2d]", hour, minute).c_str());
        const float w = DrawText(font, 110.0f, y + 2.0f, String::Format("[%s]>", thread_name.c_str()).c_str());
        SetTextTransform(1.0f, 1.0f, 0.0f);
        const float x = static_cast<float>(ToWhole(0.9f * w + 110.0f)) + 10.0f;
        DrawText(font, x, y, MarkedLine(text.c_str(), input).c_str());
        y -= static_cast<float>(line_height);
    }
}

}  // namespace

void DR_AddAutocompletion(const char* text, const char* description) { DRI_AddAutocompletionEntry(text, description); }

bool DRI_AddAutocompletionEntry(const char* text, const char* description) {
    if (!text) return false;
    // Entries follow the path character rules, checked by the file system once it is there.
    if (dr && dr->fs && dr->fs->DR_FileSystem_IsPathValid && !dr->fs->DR_FileSystem_IsPathValid(text)) {
        DR_Popup(1, "Invalid autocompletion string registered: '%s' is not allowed.", text);
        return false;
    }
    String found;
    if (DRI_FindAutocompletion(text, &found)) return false;
    dr_autocompletion_entry_t entry;
    entry.text = text;
    entry.description = description ? description : "";
    StateLock lock(&DRI_LogState);
    DRI_LogState.autocompletions.Add(entry);
    return true;
}

bool DRI_FindAutocompletion(const char* text, String* found) {
    if (found) *found = "";
    if (!text) return false;
    const int length = static_cast<int>(strlen(text));
    StateLock lock(&DRI_LogState);
    const Array<dr_autocompletion_entry_t>& entries = DRI_LogState.autocompletions;
    const dr_autocompletion_entry_t* hit = nullptr;
    for (const dr_autocompletion_entry_t& entry : entries) {
        if (entry.text.Length() < length) continue;
        if (length == 0 ? entry.text.Length() > 0 : StartsWithNoCase(entry.text.c_str(), text)) {
            hit = &entry;
            break;
        }
    }
    for (int i = 0; !hit && length > 0 && i < entries.Count(); i++) {
        if (entries[i].text.Length() >= length && strstr(entries[i].text.c_str(), text)) hit = &entries[i];
    }
    if (!hit) return false;
    if (found) *found = hit->text;
    return true;
}

bool DRI_TextContainsNoCase(const char* haystack, const char* needle) {
    if (!haystack || !needle) return false;
    char hay[kNoCaseCopyMax + 1];
    char pin[kNoCaseCopyMax + 1];
    FormatCString(hay, sizeof hay, "%s", haystack);
    FormatCString(pin, sizeof pin, "%s", needle);
    for (char* c = hay; *c; c++) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    for (char* c = pin; *c; c++) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    return strstr(hay, pin) != nullptr;
}

void DRI_UpdateConsoleSuggestions(dr_log_state_t* state) {
    if (!state) return;
    state->console_suggestions = "";
    const char* input = state->console_input;
    const int length = InputLength(state);
    if (length == 0) return;

    String suggestions;
    String description;
    int matches = 0;
    bool exact = false;
    {
        StateLock lock(state);
        for (const dr_autocompletion_entry_t& entry : state->autocompletions) {
            const char* text = entry.text.c_str();
            if (entry.text.Length() < length) continue;
            const bool contains = strstr(text, input) != nullptr;
            if (!StartsWithNoCase(text, input) && !(length > 2 && contains)) continue;

            String display;
            if (contains) {
                display = entry.text;
                display.Replace(input, String::Format("|#ffaa55|%s|#ffffff|", input).c_str());
            } else {
                display = String("|#ffaa55|") + entry.text.Substring(0, length) + "|#ffffff|" +
                          entry.text.Substring(length, entry.text.Length() - length);
            }
            suggestions = suggestions + display + " ";
            const bool is_exact = strcmp(text, input) == 0;
            if (matches == 0 || is_exact) description = entry.description;
            if (is_exact) exact = true;
            matches++;
        }
    }
    if (suggestions.IsEmpty()) return;
    String shown = String("Autocomplete (tab): ") + suggestions;
    if (matches == 1 || exact) shown = shown + "\n\n" + description;
    state->console_suggestions = shown;
}

int DRI_ConsoleHandleEvent(dr_log_state_t* state, dr_event_t* event) {
    if (!event || !ConsoleActive(state)) return 0;
    switch (event->type) {
        case DR_EVENT_CHARACTER:
            return HandleCharacter(state, event->character);
        case DR_EVENT_MOUSE_WHEEL:
            AddScroll(state, event->pointer.wheel_delta / 120);
            return 1;
        case DR_EVENT_POINTER_DOWN:
            if (state->console_open_progress >= 0.99f) {
                const int index = DRI_ConsoleLineAt(state, event->pointer.y);
                if (index >= 0) SetClipboard(EntryText(state, index).c_str());
            }
            return 1;
        case DR_EVENT_POINTER_MOVE:
        case DR_EVENT_POINTER_UP:
            return 1;
        case DR_EVENT_KEY_DOWN:
            return HandleKeyDown(state, event->key.key);
        case DR_EVENT_KEY_UP:
            if (event->key.key == DRI_CONSOLE_KEY_CTRL) state->console_ctrl_held = 0;
            return 0;
        default:
            return 0;
    }
}

int DRI_ConsoleLineAt(dr_log_state_t* state, int y) {
    if (!state) return -1;
    const int line_height = FontLineHeight(state->console_font);
    int64_t e = static_cast<int64_t>(ScreenHeight() * 0.8f) - 2 * line_height - 2;
    StateLock lock(state);
    const int count = state->entries.Count();
    int64_t newest = static_cast<int64_t>(count) - 1 - state->scroll_offset;
    if (newest > count - 1) newest = count - 1;
    for (int64_t index = newest; index >= 0 && e + line_height > 0; index--) {
        const dr_log_entry_t& entry = state->entries[static_cast<int>(index)];
        if (!EntryShown(entry, state->console_input)) continue;
        if (y > e && y < e + line_height) return static_cast<int>(index);
        e -= line_height;
    }
    return -1;
}

void DRI_AdvanceConsole(dr_log_state_t* state, float dt) {
    if (!state) return;
    const float step = 4.0f * dt;
    float progress = state->console_open_progress;
    progress += (state->console_open || state->console_overlay) ? step : -step;
    state->console_open_progress = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
    state->console_caret_phase += dt;
    if (state->console_caret_phase > 1.0f) state->console_caret_phase -= 1.0f;
}

void DRI_DrawConsole(dr_log_state_t* state) {
    if (!ConsoleActive(state) || state->console_open_progress <= 0.0f) return;
    if (!dr || !dr->graphics) return;
    dr_graphics_api_t* graphics = dr->graphics;

    // The console font is chosen once: its own font, or the built-in font when that one did
    // not load (size 0). Without either no text is drawn.
    if (!state->console_font && graphics->DR_Graphics_GetFont) {
        state->console_font = graphics->DR_Graphics_GetFont(kConsoleFont);
        if ((!state->console_font || FontSize(state->console_font) <= 0) && DRI_Engine.default_font) {
            state->console_font = DRI_Engine.default_font;
        }
    }
    dr_font_t* font = state->console_font;

    float g = std::sin(state->console_open_progress * kPi / 2.0f);
    if (state->console_overlay) g *= 0.5f;
    SetTextAlign(0);
    SetTextWrap(0.0f);
    SetTextTransform(1.0f, 1.0f, 0.0f);
    SetColor(1.0f, 1.0f, 1.0f);

    const float width = ScreenWidth();
    const float height = ScreenHeight();
    const int n = FontSize(font) > 0 ? FontSize(font) : kDefaultFontSize;
    const int line_height = FontLineHeight(font);
    const int m = static_cast<int>(height * 0.8f);
    const int a = static_cast<int>(g * static_cast<float>(m - n - 2));
    const float panel = g * static_cast<float>(m);

    DRI_LockCoreMutex(DRI_CORE_MUTEX_PRINT);
    DR_Threading_LockMutex(state->mutex);

    const char* input = state->console_input;
    int total = 0;
    for (const dr_log_entry_t& entry : state->entries) {
        if (EntryShown(entry, input)) total++;
    }
    const int visible = a / n < total ? a / n : total;
    int thumb = 0;
    if (total >= 1) {
        float share = static_cast<float>(visible) / static_cast<float>(total);
        share = share < 0.0f ? 0.0f : (share > 1.0f ? 1.0f : share);
        thumb = static_cast<int>(share * static_cast<float>(a));
    }

    // Dragging along the right edge moves the view.
    if (a > 0 && DRI_Engine.key_states[kPrimaryButtonKey] != 0 &&
        static_cast<float>(DRI_Engine.key_states[kMouseXKey]) >= width - kScrollBarGrip) {
        const float pointer_y = static_cast<float>(DRI_Engine.key_states[kMouseYKey]);
        const float offset = (1.0f - pointer_y / static_cast<float>(a)) * static_cast<float>(total);
        state->scroll_offset = std::isfinite(offset) ? ClampToInt(static_cast<int64_t>(offset)) : 0;
    }
    if (state->scroll_offset > total - visible) state->scroll_offset = total - visible;
    if (state->scroll_offset < 0) state->scroll_offset = 0;

    int newest = state->entries.Count() - 1;
    for (int skip = state->scroll_offset; newest >= 0; newest--) {
        if (!EntryShown(state->entries[newest], input)) continue;
        if (skip == 0) break;
        skip--;
    }

    if (graphics->DR_Graphics_SetBlend) graphics->DR_Graphics_SetBlend(1);
    SetAlpha(0.6f * g);
    SetColor(0.2f, 0.3f, 0.5f);
    DrawRect(0.0f, 0.0f, width, panel);
    const bool suggestions = !state->console_suggestions.IsEmpty();
    if (suggestions) {
        SetAlpha(0.6f * g);
        SetColor(0.0f, 0.0f, 0.0f);
        DrawRect(0.0f, panel, width, height);
    }

    SetColor(0.2f, 0.3f, 0.5f);
    SetAlpha(0.9f * g);
    DrawRect(width - 8.0f, 0.0f, 8.0f, static_cast<float>(a));
    SetAlpha(g);
    SetColor(1.0f, 1.0f, 1.0f);
    DrawRect(0.0f, panel, width, 2.0f);
    DrawRect(width - 8.0f, 0.0f, 1.0f, static_cast<float>(a));
    if (total >= 1) {
        SetColor(0.5f, 0.6f, 0.9f);
        const float thumb_y = static_cast<float>(a - thumb) -
                              static_cast<float>(state->scroll_offset) * static_cast<float>(a) / static_cast<float>(total) -
                              1.0f;
        DrawRect(width - 7.0f, thumb_y, 7.0f, static_cast<float>(thumb + 1));
    }
    SetColor(1.0f, 1.0f, 1.0f);

    const float y_in = static_cast<float>(static_cast<int>(panel) - line_height);
    if (font) {
        SetAlpha(g);
        DrawText(font, 10.0f, y_in + 1.0f, input);
        if (suggestions) {
            SetAlpha(0.95f * g);
            SetTextWrap(width - 20.0f);
            DrawText(font, 10.0f, y_in + static_cast<float>(line_height) + 9.0f, state->console_suggestions.c_str());
            SetAlpha(g);
            SetTextWrap(0.0f);
            SetTextTransform(1.0f, 1.0f, 0.0f);
        }
    }

    float typed_width = 0.0f;
    if (font && graphics->DR_Graphics_GetTextWidth) {
        int cursor = state->console_cursor;
        if (cursor < 0) cursor = 0;
        typed_width = graphics->DR_Graphics_GetTextWidth(font, "%.*s", cursor, input);
    }
    const float caret_x = static_cast<float>(ToWhole(typed_width + 10.0f));
    SetColor(1.0f, 1.0f, 1.0f);
    SetAlpha(g * (1.0f - state->console_caret_phase));
    DrawRect(caret_x, y_in, 2.0f, static_cast<float>(n - 3));
    SetAlpha(0.75f * g);
    SetColor(1.0f, 1.0f, 1.0f);
    DrawRect(0.0f, y_in - 2.0f, width, 1.0f);
    SetAlpha(g);

    if (font) DrawLogLines(state, font, newest, y_in, line_height);

    DR_Threading_UnlockMutex(state->mutex);
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_PRINT);
}
