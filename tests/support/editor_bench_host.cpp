// The editor bench: the gloomkin program driven by a script of input steps, for the
// whole-program runs of the stage editor and the content editors: "--script FILE" names the
// script, one step a line ('#' starts a comment). The
// input goes through SDL's own event queue, as a user's does, from the shell's update; the
// "log" step writes what the editor shows into the log: its state, its lists, the objects and
// the status line it drew last, the stage's file, size, music and camera, the music playing,
// the system clipboard and what the file picker and code editor were last asked to show.
// The program itself is the real one: its entry is built here under another name. The steps:
//   wait-top NAME           until NAME is the top screen and fully shown
//   wait N                  N updates
//   wait-until WHAT N       until WHAT holds, after at least kSettleUpdates updates (the input
//                           of the step before is handled and what it started has begun), and
//                           at most N updates: "settled" (the top screen fully shown, no screen
//                           leaving, no component of the shown screens in a show, hide, hover
//                           or press animation, no field scrolling, the stage editor's side
//                           panel at rest) or
//                           "quiet" (no sound channel plays)
//   keys A+B+C              holds the keys down (SDL key names, "Left Ctrl+Left Shift+Z") and
//                           lets them go two updates later, in the other order
//   type TEXT               types the text: each character's key down with its text input,
//                           the key up an update later, with the next character's key down
//                           (the escapes of "message" below hold)
//   move X,Y                the mouse to that window point
//   click X,Y               the mouse there, the left button down an update later, up an
//                           update after that
//   move-comp NAME          the mouse to the middle of a component of the screens shown
//   click-comp NAME [L]     a click in the middle of that component (of its line L for a list
//                           box)
//   hold-comp NAME S [L]    the left button held still on the component (on its line L for a
//                           list box) for S seconds, then let go
//   wheel N                 N notches of the mouse wheel
//   press X,Y [right]       the mouse there, the (left or right) button down an update later
//   release [right]         that button up where the pointer is
//   move-object ID          the mouse to the window point of the stage object with that id
//   press-object ID [right] the mouse there, that button down an update later
//   click-object ID [right] the mouse there, that button down and up, an update apart
//   move-ground X,Y[,Z]     the mouse to the window point of that stage point (z 0 unless given)
//   press-ground X,Y[,Z] [right]  the mouse there, that button down an update later
//   press-comp NAME         the mouse to the middle of the component, the left button down an
//                           update later
//   key-down NAME           holds the key down (until its key-up)
//   key-up NAME             lets the held key go
//   message SCREEN KEY TEXT the one step that is not input: a screen message, such as the reply
//                           of a picker sent as the picker would; in TEXT "\s"
//                           is a blank, "\t", "\n", "\r" and "\v" what they are in C, "\\" a
//                           backslash
//   log LABEL               the editor's read-back lines, each beginning "Editor host [LABEL]"
//   comps LABEL NAME...     each named component of the screens shown: whether it shows (and
//                           its own flag), whether it is enabled, its text, its tint, a checkbox's value,
//                           a slider's value and the lines of a drop-down or list box
//   details LABEL           the inspected object, every object's kind-specific fields, every
//                           chunk's state and each on-screen console text with how often it
//                           came ("COUNT|TEXT")
//   pixels LABEL NAME       after the next frame is drawn, the mean colour and the spread of
//                           the pixels under the component
//   pixels-at LABEL X,Y[,Z] H  the same for the window square of side 2H + 1 around that stage point
//   double-click-comp NAME [L]  two clicks in the middle of the component (of its line L)
//   selection-filters [types=1,3,...] [include=TEXT] [exclude=TEXT]  the editor's selection
//                           filters (all types without "types="), as the filter screen sets them
//   answer [TEXT]           queues the next answer of a text prompt (none: an empty answer)
//   pick-file [FILE]        the file picker answers with the file (none: "select none")
//   set-blend ID MODE       the decal's blend mode as a number, which no stage file can give
//   select-line NAME ID     the drop-down's line with that id chosen, as a pick from its open list
//   add-issue X,Y,Z PUID TEXT  a stage validation issue at that point about that object
//   focus-request [pos=X,Y,Z] [so_puid=N]  a focus request for the editor with those values
//   push SCREEN             pushes the screen by name above the top one, as an opener not built yet would
//   edit-path ID KEY        the path editor on the PATH value KEY of the object, as the key-value editor opens it
//   write-stage FILE        the stage as the program's stage writer writes it in its XML form
//                           to that native file, beside the run, for the runs to compare the
//                           editor's saves with; "Editor host: wrote 'FILE': 1" (0 when not)
//   unless-tab NAME         skips the next step while the editor shows the tab NAME
//   quit                    ends the run (the end of the script does too)
// Editors add steps of their own from the bench's other sources (editor_bench_verbs.h).
// A step that waits longer than kStepLimit updates, or a component that cannot be found, ends
// the run with a line saying so.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#define main GloomkinProgramMain
#include "game/flow/program_entry.cpp"
#undef main

#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/audio/sound_channels.h"
#include "framework/editor/editor_palette.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_stage_editor.h"
#include "framework/editor/stage_editor_validator.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen_manager.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/so_particle_emitter.h"
#include "framework/stage/objects/so_sound_source.h"
#include "framework/stage/objects/stage_object.h"
#include "framework/stage/stage.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_checkbox.h"
#include "framework/ui/ui_comp_dropdownlist.h"
#include "framework/ui/ui_comp_editbox.h"
#include "framework/ui/ui_comp_listbox.h"
#include "framework/ui/ui_comp_slider.h"
#include "framework/ui/ui_comp_textbox.h"
#include "framework/ui/ui_comp_touchfield.h"
#include "framework/ui/ui_set.h"
#include "platform/linux/linux_prompt_answers.h"
#include "platform/linux/linux_window.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

constexpr int kStepLimit = 4000;
// The updates a "wait-until" lets pass before it asks: a click's release reaches the program in
// the update after the click step ends, and a screen answers some inputs by a message it handles
// an update later.
constexpr int kSettleUpdates = 3;

struct Step {
    std::string verb;
    std::string rest;
    int line = 0;
};

std::vector<Step> steps;
size_t current = 0;
int phase = 0;           // how far the current step is
int phase_update = 0;    // the update its last phase ran in
int step_update = 0;     // the update the current step began in
int host_updates = 0;
float host_dt = 0.0f;  // the step of the latest update
bool finished = false;
Uint16 held_modifiers = 0;
std::vector<SDL_Scancode> held_keys;
int pointer_x = 0, pointer_y = 0;
void (*program_update)(float) = nullptr;
void (*program_draw)(float) = nullptr;

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    dr->DR_Log(3, "%s", text);
}

void Quit() {
    finished = true;
    SDL_Event quit;
    memset(&quit, 0, sizeof(quit));
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void Fail(const Step& step, const char* why) {
    Log("Editor host: step %d '%s %s' fails: %s", step.line, step.verb.c_str(), step.rest.c_str(), why);
    Quit();
}

// ---- Input through SDL's queue. ----

Uint16 ModifierOf(SDL_Scancode key) {
    switch (key) {
        case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
        case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
        case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
        case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
        case SDL_SCANCODE_LALT: return KMOD_LALT;
        case SDL_SCANCODE_RALT: return KMOD_RALT;
        default: return 0;
    }
}

void PushKey(Uint32 type, SDL_Scancode scancode) {
    // A modifier's own event already carries its new state, as SDL reports it.
    if (type == SDL_KEYDOWN) held_modifiers |= ModifierOf(scancode);
    else held_modifiers &= static_cast<Uint16>(~ModifierOf(scancode));
    SDL_Event key;
    memset(&key, 0, sizeof(key));
    key.key.type = type;
    key.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.scancode = scancode;
    key.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    key.key.keysym.mod = held_modifiers;
    SDL_PushEvent(&key);
}

void PushText(char character) {
    SDL_Event text;
    memset(&text, 0, sizeof(text));
    text.text.type = SDL_TEXTINPUT;
    text.text.text[0] = character;
    SDL_PushEvent(&text);
}

void PushMotion(int x, int y) {
    SDL_Event motion;
    memset(&motion, 0, sizeof(motion));
    motion.motion.type = SDL_MOUSEMOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    motion.motion.xrel = x - pointer_x;
    motion.motion.yrel = y - pointer_y;
    pointer_x = x;
    pointer_y = y;
    SDL_PushEvent(&motion);
}

void PushButton(Uint32 type, Uint8 which = SDL_BUTTON_LEFT) {
    SDL_Event button;
    memset(&button, 0, sizeof(button));
    button.button.type = type;
    button.button.button = which;
    button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    button.button.clicks = 1;
    button.button.x = pointer_x;
    button.button.y = pointer_y;
    SDL_PushEvent(&button);
}

void PushWheel(int notches) {
    SDL_Event wheel;
    memset(&wheel, 0, sizeof(wheel));
    wheel.wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = notches;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&wheel);
}

// "A+B" as scancodes; empty when a name is unknown.
std::vector<SDL_Scancode> ParseKeys(const std::string& names) {
    std::vector<SDL_Scancode> keys;
    std::string rest = names;
    while (true) {
        const size_t plus = rest.find('+', 1);
        const SDL_Scancode key = SDL_GetScancodeFromName(rest.substr(0, plus).c_str());
        if (key == SDL_SCANCODE_UNKNOWN) return {};
        keys.push_back(key);
        if (plus == std::string::npos) return keys;
        rest = rest.substr(plus + 1);
    }
}

// The key a typed character comes from (its lower-case letter, digit or punctuation key).
SDL_Scancode ScancodeOfCharacter(char character) {
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
    return SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(static_cast<unsigned char>(character)));
}

// ---- Components on the screens shown. ----

// The component of that name on the top screen, else on the screens below it, top down.
UIComp* FindShownComp(const char* name) {
    const ScreenManager& manager = ScreenManager::Instance();
    for (int depth = 0; depth < manager.screen_stack.Count(); depth++) {
        const Screen* screen = manager.GetScreenFromTop(depth);
        if (!screen) continue;
        if (UIComp* comp = screen->GetComp(name)) return comp;
    }
    return nullptr;
}

// Whether a press at the window point reaches the component (or one of its children), as the
// screen manager's own hit test finds it.
bool PressReaches(const UIComp* comp, int x, int y) {
    const UIComp* hit =
        ScreenManager::Instance().FindCompAtPointer(static_cast<float>(x), static_cast<float>(y), false);
    for (; hit; hit = hit->parent) {
        if (hit == comp) return true;
    }
    return false;
}

// The component and every component of the shown screens' sets that has it as an ancestor:
// the hit test only ever finds a component of those sets, so a press that reaches the
// component hits one of these.
std::vector<const UIComp*> CompAndDescendants(const UIComp* comp) {
    std::vector<const UIComp*> comps = {comp};
    const ScreenManager& manager = ScreenManager::Instance();
    for (const Array<Screen*>* stack : {&manager.screen_stack, &manager.overlay_stack}) {
        for (int s = 0; s < stack->Count(); s++) {
            const UISet* set = (*stack)[s] ? (*stack)[s]->ui_set : nullptr;
            for (int i = 0; set && i < set->GetComponentCount(); i++) {
                const UIComp* member = set->GetComponent(i);
                for (const UIComp* up = member ? member->parent : nullptr; up; up = up->parent) {
                    if (up != comp) continue;
                    comps.push_back(member);
                    break;
                }
            }
        }
    }
    return comps;
}

// Whether one of the components holds the window point, by their own hit shapes.
bool AnyContains(const std::vector<const UIComp*>& comps, int x, int y) {
    for (const UIComp* comp : comps) {
        if (comp->ContainsPoint(static_cast<float>(x), static_cast<float>(y))) return true;
    }
    return false;
}

// A window point where a press reaches the component: its middle when that does, else the
// middle of the points that do; false when none of the window does. The component found at a
// point holds that point, so only the points that the component or one of its descendants
// holds are asked of the whole hit test.
bool PointOnComp(const UIComp* comp, int* x, int* y) {
    float centre_x = 0.0f, centre_y = 0.0f;
    comp->GetCenter(&centre_x, &centre_y);
    if (PressReaches(comp, static_cast<int>(centre_x), static_cast<int>(centre_y))) {
        *x = static_cast<int>(centre_x);
        *y = static_cast<int>(centre_y);
        return true;
    }
    int window_width = 1280, window_height = 720;
    if (DRI_LinuxWindow.window) SDL_GetWindowSize(DRI_LinuxWindow.window, &window_width, &window_height);
    const std::vector<const UIComp*> reachable = CompAndDescendants(comp);
    long sum_x = 0, sum_y = 0, count = 0;
    for (int py = 2; py < window_height; py += 4) {
        for (int px = 2; px < window_width; px += 4) {
            if (!AnyContains(reachable, px, py) || !PressReaches(comp, px, py)) continue;
            sum_x += px;
            sum_y += py;
            count++;
        }
    }
    if (count == 0) return false;
    *x = static_cast<int>(sum_x / count);
    *y = static_cast<int>(sum_y / count);
    return PressReaches(comp, *x, *y);
}

// The window point of a list box's line (its row's middle) while the line is in view.
bool PointOnListLine(const UICompListbox* list, int line, int* x, int* y) {
    if (line < 0 || line >= list->GetLineCount() || list->final_scale == 0.0f) return false;
    const float row = static_cast<float>(list->row_height);
    const float local_y =
        static_cast<float>(list->padding_top) + (static_cast<float>(line) - list->scroll_position) * row + row * 0.5f;
    if (local_y < 0.0f || local_y > list->height / list->final_scale) return false;
    float left = 0.0f, top = 0.0f;
    list->GetTopLeft(&left, &top);
    *x = static_cast<int>(left + list->width * 0.5f);
    *y = static_cast<int>(top + local_y * list->final_scale);
    return PressReaches(list, *x, *y);
}

// The stage object with that id, or null.
StageObject* FindStageObject(const std::string& id) {
    Stage* stage = Stage::GetActive();
    if (!stage) return nullptr;
    const Array<StageObject*> objects = stage->GetAllStageObjects();
    for (int i = 0; i < objects.Count(); i++) {
        if (objects[i] && id == objects[i]->GetId()) return objects[i];
    }
    return nullptr;
}

// The window point the stage object's stage position shows at; false when it has none.
bool PointOnObject(const std::string& id, int* x, int* y) {
    const StageObject* object = FindStageObject(id);
    Stage* stage = Stage::GetActive();
    if (!object || !stage) return false;
    const float* at = object->transform.stage_position;
    const vec3_t point = stage->ProjectStagePointToScreen(vec3_t{at[0], at[1], at[2]});
    *x = static_cast<int>(point.x + 0.5f);
    *y = static_cast<int>(point.y + 0.5f);
    return true;
}

// The window point of a stage point "X,Y[,Z]"; false when the text is no point or no stage plays.
bool PointOnGround(const std::string& text, int* x, int* y) {
    float stage_x = 0.0f, stage_y = 0.0f, stage_z = 0.0f;
    Stage* stage = Stage::GetActive();
    if (!stage || sscanf(text.c_str(), "%f,%f,%f", &stage_x, &stage_y, &stage_z) < 2) return false;
    const vec3_t point = stage->ProjectStagePointToScreen(vec3_t{stage_x, stage_y, stage_z});
    *x = static_cast<int>(point.x + 0.5f);
    *y = static_cast<int>(point.y + 0.5f);
    return true;
}

// ---- Read-backs. ----

// The status line the editor draws under the stage view: every text drawn goes through the
// graphics table's text call, which the host wraps to keep the latest "Stage #" text and the
// update it was drawn after.
float (*engine_draw_text)(dr_font_t*, const float*, const float*, const char*, ...) = nullptr;
std::string status_line;
int status_line_update = -1;

float RecordingDrawText(dr_font_t* font, const float* x, const float* y, const char* format, ...) {
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format ? format : "", arguments);
    va_end(arguments);
    if (strncmp(text, "Stage #", 7) == 0) {
        status_line = text;
        status_line_update = host_updates;
    }
    return engine_draw_text(font, x, y, "%s", text);
}

void WatchTextDrawing() {
    if (engine_draw_text || !dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawText) return;
    engine_draw_text = dr->graphics->DR_Graphics_DrawText;
    dr->graphics->DR_Graphics_DrawText = RecordingDrawText;
}

const char* Text(const String& text) { return text.c_str() ? text.c_str() : ""; }

const char* CompText(const UIComp* comp) {
    if (!comp) return "";
    if (comp->type == UICompTextbox::kType) return Text(static_cast<const UICompTextbox*>(comp)->text);
    if (comp->type == UICompEditbox::kType) return Text(static_cast<const UICompEditbox*>(comp)->text);
    return "";
}

void LogListLines(const char* label, const ScreenStageEditor* editor, const char* list_name, const char* kind) {
    const UICompListbox* list = editor->GetComp<UICompListbox>(list_name);
    if (!list) {
        Log("Editor host [%s] %s: (no list)", label, kind);
        return;
    }
    for (int i = 0; i < list->GetLineCount(); i++) {
        const UICompListbox::Line* line = list->GetLine(i);
        if (!line) continue;
        Log("Editor host [%s] %s: %s|%s|%s", label, kind, Text(line->text), Text(line->right_text),
            line->toggled ? "marked" : "");
    }
}

void LogReadBack(const char* label) {
    ScreenManager& manager = ScreenManager::Instance();
    const Screen* top = manager.GetScreenFromTop(0);
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    Stage* stage = Stage::GetActive();
    const ScreenPointer& pointer = manager.pointers[0];
    Log("Editor host [%s] top: %s", label, top ? top->GetName() : "(none)");
    if (top && strcmp(top->GetName(), "EditorPopup") == 0) {
        Log("Editor host [%s] popup: %s|%s", label, CompText(top->GetComp("Title")), CompText(top->GetComp("Text")));
    }
    if (!editor) {
        Log("Editor host [%s] editor: (none)", label);
        return;
    }
    StageEditorUndoStack& undo = editor->GetUndoStack();
    Log("Editor host [%s] editor: mode=%u undo=%d/%d selected=%d panel=%d slide=%.2f in_stack=%d tab=%s", label,
        editor->mode, undo.GetIndex(), undo.GetCount(), editor->GetSelection().Count(), editor->side_panel_open ? 1 : 0,
        editor->side_panel_slide, manager.IsNamedScreenInStack(ScreenStageEditor::kName) ? 1 : 0,
        Text(editor->current_tab));
    const UIComp* focus = pointer.focus;
    const bool locked =
        focus && focus->type == UICompListbox::kType && static_cast<const UICompListbox*>(focus)->locked;
    Log("Editor host [%s] selection: mode=%d", label, static_cast<int>(editor->GetSelection().mode));
    Log("Editor host [%s] focus: %s%s", label, focus ? Text(focus->name) : "(none)", locked ? " (locked)" : "");
    const UIComp* hovered = pointer.hovered;
    Log("Editor host [%s] hovered: %s%s%s", label, hovered ? Text(hovered->name) : "(none)",
        hovered && hovered->screen ? " on " : "", hovered && hovered->screen ? hovered->screen->GetName() : "");
    const StageEditorClipboard& clipboard = editor->GetClipboard();
    if (clipboard.data) {
        Log("Editor host [%s] clipboard: %d bytes centre %.0f,%.0f", label, clipboard.data->length,
            clipboard.centre_x, clipboard.centre_y);
    } else {
        Log("Editor host [%s] clipboard: empty", label);
    }
    if (const UIComp* panel = editor->GetComp("EditorSidePanel")) {
        Log("Editor host [%s] panel colour: %.2f,%.2f,%.2f,%.2f", label, panel->color[0], panel->color[1],
            panel->color[2], panel->color[3]);
    }
    if (const UIComp* side = editor->GetComp("Editor")) {
        Log("Editor host [%s] panel offset: %.3f", label, side->position_offset_x);
    }
    Log("Editor host [%s] filter: %s", label, Text(editor->object_list_filter));
    // The file picker and the code editor keep what they were last asked to show.
    const ScreenFilePickerRequest& picker = ScreenFilePicker::GetRequest();
    Log("Editor host [%s] picker: %s|%s|%s|%s", label, picker.shown ? "shown" : "closed", Text(picker.search_folder),
        Text(picker.search_wildcard), Text(picker.reply_key));
    const ScreenCodeEditorRequest& code_editor = ScreenCodeEditor::GetRequest();
    Log("Editor host [%s] code editor: %s|%s|%s", label, code_editor.shown ? "shown" : "closed",
        Text(code_editor.title), Text(code_editor.reply_key));
    // The system clipboard, which the offscreen video driver keeps in the process.
    char* system_clipboard = SDL_HasClipboardText() ? SDL_GetClipboardText() : nullptr;
    Log("Editor host [%s] system clipboard: %s", label, system_clipboard ? system_clipboard : "(none)");
    SDL_free(system_clipboard);
    const dr_sound_t* music = dr->audio && dr->audio->DR_Audio_GetPlayingMusic ? dr->audio->DR_Audio_GetPlayingMusic()
                                                                               : nullptr;
    Log("Editor host [%s] playing music: %s", label, music && music->name ? music->name : "(none)");
    // Drawn after the latest update, or not at all.
    Log("Editor host [%s] status line: %s", label,
        status_line_update >= host_updates - 1 ? status_line.c_str() : "(none)");
    // The palette item buttons: shown or not, their middle, and the active palette's selected
    // entry and the object it is placing (with its visibility and window point).
    for (int i = 0; i < 8; i++) {
        char name[32];
        snprintf(name, sizeof(name), "ObjectPalette_%d", i);
        const UIComp* button = editor->GetComp(name);
        if (!button) continue;
        float centre_x = 0.0f, centre_y = 0.0f;
        button->GetCenter(&centre_x, &centre_y);
        Log("Editor host [%s] palette button: %d %s %.0f,%.0f", label, i, button->IsVisible() ? "shown" : "hidden",
            centre_x, centre_y);
    }
    if (const UIComp* page = editor->GetComp("ObjectPalette_PageNumber")) {
        Log("Editor host [%s] palette page: %s", label, CompText(page));
    }
    if (const EditorPalette* palette = editor->GetActivePalette()) {
        const StageObject* placed = palette->GetPlacedObject();
        int placed_x = 0, placed_y = 0;
        if (placed && stage) {
            const float* at = placed->transform.stage_position;
            const vec3_t point = stage->ProjectStagePointToScreen(vec3_t{at[0], at[1], at[2]});
            placed_x = static_cast<int>(point.x + 0.5f);
            placed_y = static_cast<int>(point.y + 0.5f);
        }
        Log("Editor host [%s] palette: %s selected=%d placed=%s %u %s screen %d,%d", label,
            palette->GetName() ? palette->GetName() : "(unnamed)", palette->GetSelectedIndex(),
            placed ? "yes" : "no", placed ? placed->puid : 0u,
            placed && placed->HasFlag(SO_FLAG_VISIBLE) ? "visible" : "invisible", placed_x, placed_y);
    } else {
        Log("Editor host [%s] palette: (none)", label);
    }
    LogListLines(label, editor, "StageObjectsList", "list");
    LogListLines(label, editor, "StageObjectsTypeAmounts", "amounts");
    if (!stage) {
        Log("Editor host [%s] stage: (none)", label);
        return;
    }
    Log("Editor host [%s] stage: objects=%d initialised=%d game_started=%d editor_open=%d", label,
        stage->GetNumStageObjects(), stage->initialised ? 1 : 0, stage->game_started ? 1 : 0,
        stage->stage_editor_open ? 1 : 0);
    Log("Editor host [%s] stage file: %s", label, Text(stage->filename));
    Log("Editor host [%s] stage size: %dx%d", label, stage->width, stage->height);
    Log("Editor host [%s] stage music: %s", label, Text(stage->music_track));
    if (const SOCamera* camera = stage->active_camera ? stage->active_camera : stage->base_camera) {
        const vec3_t target = editor->GetCameraController().target;
        Log("Editor host [%s] camera: %.1f,%.1f,%.1f target %.1f,%.1f,%.1f", label, camera->transform.position[0],
            camera->transform.position[1], camera->transform.position[2], target.x, target.y, target.z);
    }
    const vec3_t ground = stage->ProjectScreenPointToGround(pointer.position[0], pointer.position[1], 0.0f);
    Log("Editor host [%s] pointer: %.0f,%.0f ground %.1f,%.1f", label, pointer.position[0], pointer.position[1],
        ground.x, ground.y);
    const Array<StageObject*> objects = stage->GetAllStageObjects();
    for (int i = 0; i < objects.Count(); i++) {
        const StageObject* object = objects[i];
        if (!object) continue;
        Log("Editor host [%s] object: %s %u '%s' %.1f,%.1f%s", label, StageObject::TypeToString(object->type),
            object->puid, object->GetId(), object->transform.stage_position[0], object->transform.stage_position[1],
            editor->GetSelection().Contains(object) ? " selected" : "");
        const StageObjectTransform& transform = object->transform;
        int screen_x = 0, screen_y = 0;
        PointOnObject(object->GetId(), &screen_x, &screen_y);
        Log("Editor host [%s] transform: %u %.3f,%.3f,%.3f angles %.4f,%.4f,%.4f scale %.4f screen %d,%d", label,
            object->puid, transform.stage_position[0], transform.stage_position[1], transform.stage_position[2],
            transform.angles[0], transform.angles[1], transform.angles[2], transform.scale, screen_x, screen_y);
    }
}

// A text on one log line: line feeds, carriage returns and tabs written as "\n", "\r" and "\t".
std::string OneLine(const char* text) {
    std::string line;
    for (const char* at = text ? text : ""; *at; at++) {
        if (*at == '\n') line += "\\n";
        else if (*at == '\r') line += "\\r";
        else if (*at == '\t') line += "\\t";
        else line.push_back(*at);
    }
    return line;
}

// A component of the screens shown as the panels' read-back gives it.
void LogComp(const char* label, const char* name) {
    const UIComp* comp = FindShownComp(name);
    if (!comp) {
        Log("Editor host [%s] comp %s: (none)", label, name);
        return;
    }
    const ScreenManager& manager = ScreenManager::Instance();
    Log("Editor host [%s] comp %s: shown=%d own=%d active=%d", label, name, comp->IsVisible() ? 1 : 0,
        comp->visible ? 1 : 0, comp->active ? 1 : 0);
    Log("Editor host [%s] text %s: %s", label, name, OneLine(manager.GetCompText(comp, "").c_str()).c_str());
    Log("Editor host [%s] color %s: %.2f,%.2f,%.2f,%.2f", label, name, comp->color[0], comp->color[1], comp->color[2],
        comp->color[3]);
    if (comp->type == UICompCheckbox::kType) {
        Log("Editor host [%s] check %s: %d", label, name, manager.GetCheckboxValue(comp, false) ? 1 : 0);
    }
    if (comp->type == UICompSlider::kType) {
        Log("Editor host [%s] slider %s: %.3f", label, name, manager.GetSliderValue(comp));
    }
    if (comp->type == UICompDropDownList::kType) {
        const UICompDropDownList* list = static_cast<const UICompDropDownList*>(comp);
        std::string lines;
        for (int i = 0; i < list->GetLineCount(); i++) {
            const UICompDropDownList::Line* line = list->GetLine(i);
            if (!line) continue;
            if (!lines.empty()) lines += ";";
            lines += std::string(Text(line->id)) + "=" + Text(line->text);
        }
        Log("Editor host [%s] lines %s: %d|%s", label, name, list->GetSelectedIndex(), lines.c_str());
    }
    if (comp->type == UICompListbox::kType) {
        const UICompListbox* list = static_cast<const UICompListbox*>(comp);
        Log("Editor host [%s] lines %s: %d|%d", label, name, list->GetSelectedIndex(), list->GetLineCount());
        for (int i = 0; i < list->GetLineCount(); i++) {
            const UICompListbox::Line* line = list->GetLine(i);
            if (line) Log("Editor host [%s] line %s: %s", label, name, OneLine(Text(line->text)).c_str());
        }
    }
}

// The kind's own fields of the object, on one line.
std::string KindDetails(const StageObject* object) {
    char text[1024] = "";
    switch (object->type) {
        case SO_TYPE_LIGHT: {
            const SOLight* light = static_cast<const SOLight*>(object);
            snprintf(text, sizeof(text), "radius=%.2f intensity=%.2f shadow_map_size=%d shadow_method=%d projection=%s",
                     light->radius, light->intensity, light->shadow_map_size, light->shadow_method,
                     light->projection_bitmap_name.IsEmpty() ? "(none)" : Text(light->projection_bitmap_name));
            break;
        }
        case SO_TYPE_MARKER: {
            const SOMarker* marker = static_cast<const SOMarker*>(object);
            const MarkerCollider& collider = marker->collider;
            snprintf(text, sizeof(text),
                     "marker_type='%s' collider=%d radius=%.2f height=%.2f size=%.2f,%.2f,%.2f enter='%s' leave='%s' "
                     "script='%s'",
                     Text(marker->marker_type), collider.kind, collider.radius, collider.height, collider.box_size[0],
                     collider.box_size[1], collider.box_size[2], OneLine(Text(marker->enter_script)).c_str(),
                     OneLine(Text(marker->leave_script)).c_str(), Text(marker->script_file));
            break;
        }
        case SO_TYPE_SOUND_SOURCE: {
            const SOSoundSource* source = static_cast<const SOSoundSource*>(object);
            snprintf(text, sizeof(text), "sound_scape=%s",
                     source->sound_scape ? Text(source->sound_scape->name) : "(none)");
            break;
        }
        case SO_TYPE_PARTICLE_EMITTER: {
            const SOParticleEmitter* emitter = static_cast<const SOParticleEmitter*>(object);
            snprintf(text, sizeof(text), "effect=%s interval=%.4f times=%d alpha=%.2f",
                     emitter->effect ? Text(emitter->effect->file_name) : "(none)", emitter->emit_interval,
                     emitter->number_of_times_to_emit, emitter->particle_spawn_alpha);
            break;
        }
        case SO_TYPE_DECAL: {
            const SODecal* decal = static_cast<const SODecal*>(object);
            snprintf(text, sizeof(text), "blend=%d sort_layer=%d wrap=%d text='%s'", decal->blend_mode,
                     decal->sort_layer, decal->wrap_along_surface, OneLine(Text(decal->text)).c_str());
            break;
        }
        case SO_TYPE_CAMERA: {
            const SOCamera* camera = static_cast<const SOCamera*>(object);
            snprintf(text, sizeof(text), "fov=%.4f near=%.3f far=%.1f projection=%d", camera->fov, camera->near_z,
                     camera->far_z, camera->projection_type);
            break;
        }
        default: break;
    }
    return text;
}

// The console messages seen so far, by message and the time it was (re)started, and how often
// each text came (a message that comes again while shown is restarted, not added).
std::map<const void*, int> console_seen;
std::map<std::string, int> console_counts;

void CountConsoleMessages() {
    CobaltfernFramework& framework = CobaltfernFramework::Instance();
    // The loading thread sets the console up; it is read only once the start-up is over, and
    // under its lock.
    if (!ScreenManager::Instance().all_screens_preloaded || framework.IsLoaderThreadRunning() ||
        !framework.initialised) {
        return;
    }
    CobaltfernConsole& console = framework.console;
    if (!console.enabled || !console.lock) return;
    dr->threading->DR_Threading_LockMutex(console.lock);
    for (int i = 0; i < console.messages.Count(); i++) {
        const CobaltfernConsoleMessage* message = console.messages[i];
        if (!message) continue;
        auto seen = console_seen.find(message);
        if (seen != console_seen.end() && seen->second == message->start_time) continue;
        console_seen[message] = message->start_time;
        console_counts[Text(message->text)]++;
    }
    dr->threading->DR_Threading_UnlockMutex(console.lock);
}

// The inspected object, each object's common and kind's fields, each chunk's state and the
// console's messages with how often each came.
void LogDetails(const char* label) {
    ScreenStageEditor* editor = ScreenStageEditor::Get();
    Stage* stage = Stage::GetActive();
    const StageObject* inspected = editor ? editor->inspector.GetObject() : nullptr;
    Log("Editor host [%s] inspected: %u '%s'", label, inspected ? inspected->puid : 0u,
        inspected ? inspected->GetId() : "");
    if (!stage) return;
    const Array<StageObject*> objects = stage->GetAllStageObjects();
    for (int i = 0; i < objects.Count(); i++) {
        const StageObject* object = objects[i];
        if (!object) continue;
        const StageObject* parent = object->GetParent();
        Log("Editor host [%s] detail %s: puid=%u handle=%d chunk=%d scale=%.4f enabled=%d locked=%d global=%d "
            "parent=%u %s",
            label, object->GetId(), object->puid, object->handle_index, object->chunk_index, object->transform.scale,
            object->HasFlag(SO_FLAG_ENABLED) ? 1 : 0, object->HasFlag(SO_FLAG_LOCKED) ? 1 : 0,
            object->IsGlobal() ? 1 : 0, parent ? parent->puid : 0u, KindDetails(object).c_str());
    }
    Log("Editor host [%s] chunks: %d loaded=%d", label, stage->GetChunkCount(), stage->loaded_chunks.Count());
    for (int i = 0; i < stage->GetChunkCount(); i++) {
        const StageChunk* chunk = stage->GetChunk(i);
        if (!chunk) continue;
        Log("Editor host [%s] chunk %d: state=%d loaded=%d dirty=%u", label, i, chunk->state, chunk->loaded ? 1 : 0,
            chunk->dirty);
    }
    for (const auto& message : console_counts) {
        Log("Editor host [%s] console: %d|%s", label, message.second, OneLine(message.first.c_str()).c_str());
    }
}

// A pixel read-back waiting for the next drawn frame: its label and the window rectangle.
struct PixelRequest {
    bool pending = false;
    std::string label, name;
    int left = 0, top = 0, right = 0, bottom = 0;
};
PixelRequest pixel_request;

// The frame just drawn, read once per draw however many rectangles are measured in it.
struct DrawnFrame {
    int draw = -1;
    bool read = false, synced = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};
DrawnFrame drawn_frame;
int host_draws = 0;
std::vector<std::function<void()>> after_draw_readers;

// With sync, what the frame drew last and still waits in the 2D batch is drawn first (the
// host's own "pixels" step reads the frame as the program left it).
BenchPixels MeasureDrawnPixels(int left, int top, int right, int bottom, bool sync) {
    if (drawn_frame.draw != host_draws || (sync && !drawn_frame.synced)) {
        if (sync && dr && dr->graphics && dr->graphics->DR_Graphics_SyncRenderState) {
            dr->graphics->DR_Graphics_SyncRenderState();
        }
        drawn_frame.synced = sync;
        drawn_frame.draw = host_draws;
        drawn_frame.read = DRI_ReadLinuxFramebuffer(&drawn_frame.width, &drawn_frame.height, &drawn_frame.rgba);
    }
    BenchPixels pixels;
    if (!drawn_frame.read) return pixels;
    const int width = drawn_frame.width, height = drawn_frame.height;
    // The window and the drawable may differ in size; the rows are stored bottom up.
    int window_width = width, window_height = height;
    if (DRI_LinuxWindow.window) SDL_GetWindowSize(DRI_LinuxWindow.window, &window_width, &window_height);
    const float sx = window_width > 0 ? static_cast<float>(width) / window_width : 1.0f;
    const float sy = window_height > 0 ? static_cast<float>(height) / window_height : 1.0f;
    double sum[3] = {0, 0, 0}, squares[3] = {0, 0, 0};
    for (int y = static_cast<int>(top * sy); y < static_cast<int>(bottom * sy); y++) {
        for (int x = static_cast<int>(left * sx); x < static_cast<int>(right * sx); x++) {
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const uint8_t* pixel = &drawn_frame.rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
            for (int c = 0; c < 3; c++) {
                sum[c] += pixel[c];
                squares[c] += static_cast<double>(pixel[c]) * pixel[c];
            }
            pixels.count++;
        }
    }
    for (int c = 0; c < 3 && pixels.count > 0; c++) {
        pixels.mean[c] = sum[c] / pixels.count;
        pixels.spread += std::sqrt(std::max(0.0, squares[c] / pixels.count - pixels.mean[c] * pixels.mean[c]));
    }
    pixels.spread /= 3.0;
    return pixels;
}

void ReadRequestedPixels() {
    if (!pixel_request.pending) return;
    pixel_request.pending = false;
    const BenchPixels pixels =
        MeasureDrawnPixels(pixel_request.left, pixel_request.top, pixel_request.right, pixel_request.bottom, false);
    if (pixels.count == 0 && !drawn_frame.read) {
        Log("Editor host [%s] pixels %s: (unread)", pixel_request.label.c_str(), pixel_request.name.c_str());
        return;
    }
    Log("Editor host [%s] pixels %s: %ld mean %.1f,%.1f,%.1f spread %.1f", pixel_request.label.c_str(),
        pixel_request.name.c_str(), pixels.count, pixels.mean[0], pixels.mean[1], pixels.mean[2], pixels.spread);
}

// ---- Conditions of "wait-until". ----

// Whether a scrolling field has stopped: no scroll or zoom animation, no fling, no spring back
// from past an edge.
bool FieldAtRest(const UICompTouchField* field) {
    if (field->scroll_to_animating || field->zoom != field->zoom_target) return false;
    for (const UICompTouchField::Axis& axis : field->axis) {
        if (!axis.enabled) continue;
        if (axis.animating || axis.velocity != 0.0f || axis.value < axis.limits[0] || axis.value > axis.limits[1]) {
            return false;
        }
    }
    return true;
}

// Whether no component of the shown screens is in an animation that a wait is there to let end:
// showing, hiding, a hover or a press easing in or out, a field scrolling.
bool CompsAtRest(const Array<Screen*>& stack) {
    const Array<Screen*>& screens = ScreenManager::Instance().screen_stack;
    const Screen* top = screens.Count() > 0 ? screens[screens.Count() - 1] : nullptr;
    for (int s = 0; s < stack.Count(); s++) {
        const Screen* screen = stack[s];
        if (!screen || !screen->active) continue;
        // A screen that pauses while covered does not move on until it is on top again.
        if (screen->pause_when_covered && screen != top) continue;
        if (screen->leaving || screen->transition_phase < 1.0f) return false;
        const UISet* set = screen->ui_set;
        for (int i = 0; set && i < set->GetComponentCount(); i++) {
            const UIComp* comp = set->GetComponent(i);
            if (!comp) continue;
            // A hide that reached nothing under a hidden parent keeps its state: it is over.
            if (comp->visibility_animation_state == 1 && comp->visibility_value < 1.0f) return false;
            if (comp->visibility_animation_state == 2 && comp->visibility_value > 0.0f) return false;
            if (comp->hover_value > 0.0f && comp->hover_value < 1.0f) return false;
            if (comp->press_value > 0.0f && comp->press_value < 1.0f) return false;
            if (comp->type == UICompTouchField::kType && !FieldAtRest(static_cast<const UICompTouchField*>(comp))) {
                return false;
            }
        }
    }
    return true;
}

bool UISettled() {
    const ScreenManager& manager = ScreenManager::Instance();
    if (!CompsAtRest(manager.screen_stack) || !CompsAtRest(manager.overlay_stack)) return false;
    // The side panel slides in while the editor is on top and open, out otherwise.
    const ScreenStageEditor* editor = ScreenStageEditor::Get();
    if (editor && manager.IsNamedScreenInStack(ScreenStageEditor::kName)) {
        const bool in = manager.GetScreenFromTop(0) == editor && editor->side_panel_open;
        if (editor->side_panel_slide != (in ? 0.0f : 1.0f)) return false;
    }
    return true;
}

// Whether no sound channel plays, fading ones included.
bool AudioQuiet() {
    const dr_audio_state_t* state = DRI_SOUNDS_GetAudioState();
    for (int i = 0; state && i < state->count; i++) {
        const dr_sound_channel_t& channel = state->channels[i];
        if (channel.sound && channel.started && DR_Audio_IsChannelPlaying(channel.id)) return false;
    }
    return true;
}

// ---- The steps. ----

// A message text with its escapes replaced: "\s" a blank, "\t", "\n", "\r" and "\v" as in
// C, "\\" a backslash; any other backslash stays.
std::string Unescape(const char* text) {
    static const char kEscapes[] = "stnrv\\";
    static const char kReplacements[] = " \t\n\r\v\\";
    std::string plain;
    for (const char* at = text; *at; at++) {
        const char* escape = at[0] == '\\' && at[1] != '\0' ? strchr(kEscapes, at[1]) : nullptr;
        if (!escape) {
            plain.push_back(*at);
            continue;
        }
        plain.push_back(kReplacements[escape - kEscapes]);
        at++;
    }
    return plain;
}

bool ParsePoint(const std::string& text, int* x, int* y) { return sscanf(text.c_str(), "%d,%d", x, y) == 2; }

// One update of the current step; true when it is done.
bool RunStep(const Step& step) {
    const std::string& verb = step.verb;
    const bool next_update = host_updates > phase_update;
    if (verb == "wait-top") {
        const Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
        if (top && step.rest == top->GetName() && top->transition_phase >= 1.0f && !top->leaving) return true;
        if (host_updates - step_update > kStepLimit) Fail(step, "the screen did not come up");
        return false;
    }
    if (verb == "wait") {
        return host_updates - step_update >= atoi(step.rest.c_str());
    }
    if (verb == "wait-until") {
        char what[32] = "";
        int limit = 0;
        const bool read = sscanf(step.rest.c_str(), "%31s %d", what, &limit) == 2;
        const bool settled = read && strcmp(what, "settled") == 0;
        const bool quiet = read && strcmp(what, "quiet") == 0;
        if (!settled && !quiet) {
            Fail(step, "it needs 'settled' or 'quiet' and a number of updates");
            return false;
        }
        const int waited = host_updates - step_update;
        if (waited >= limit) return true;
        if (waited < kSettleUpdates) return false;
        return settled ? UISettled() : AudioQuiet();
    }
    if (verb == "unless-tab") {
        // The next step is skipped while the editor already shows that tab (its button is then
        // disabled, so no click reaches it).
        const ScreenStageEditor* editor = ScreenStageEditor::Get();
        if (editor && strcmp(editor->current_tab.c_str(), step.rest.c_str()) == 0) current++;
        return true;
    }
    if (verb == "log") {
        LogReadBack(step.rest.c_str());
        return true;
    }
    if (verb == "pixels-at") {
        char label[64] = "", point[96] = "";
        int half = 0, x = 0, y = 0;
        if (sscanf(step.rest.c_str(), "%63s %95s %d", label, point, &half) < 3 || !PointOnGround(point, &x, &y)) {
            Fail(step, "it needs a label, a stage point and a half side");
            return false;
        }
        pixel_request = PixelRequest{true, label, point, x - half, y - half, x + half + 1, y + half + 1};
        Log("Editor host [%s] rect %s: %d,%d %d,%d", label, point, pixel_request.left, pixel_request.top,
            pixel_request.right, pixel_request.bottom);
        return true;
    }
    if (verb == "comps" || verb == "details" || verb == "pixels") {
        char label[64] = "";
        int used = 0;
        if (sscanf(step.rest.c_str(), "%63s %n", label, &used) < 1) {
            Fail(step, "it needs a label");
            return false;
        }
        const std::string names = step.rest.substr(static_cast<size_t>(used));
        if (verb == "details") {
            LogDetails(label);
            return true;
        }
        if (verb == "pixels") {
            const UIComp* comp = FindShownComp(names.c_str());
            if (!comp) {
                Fail(step, "no such component is shown");
                return false;
            }
            float left = 0.0f, top = 0.0f;
            comp->GetTopLeft(&left, &top);
            pixel_request.pending = true;
            pixel_request.label = label;
            pixel_request.name = names;
            pixel_request.left = static_cast<int>(std::ceil(left));
            pixel_request.top = static_cast<int>(std::ceil(top));
            pixel_request.right = static_cast<int>(left + comp->width);
            pixel_request.bottom = static_cast<int>(top + comp->height);
            Log("Editor host [%s] rect %s: %d,%d %d,%d", label, names.c_str(), pixel_request.left, pixel_request.top,
                pixel_request.right, pixel_request.bottom);
            return true;
        }
        size_t start = 0;
        while (start < names.size()) {
            size_t end = names.find(' ', start);
            if (end == std::string::npos) end = names.size();
            if (end > start) LogComp(label, names.substr(start, end - start).c_str());
            start = end + 1;
        }
        return true;
    }
    if (verb == "selection-filters") {
        // Stands in for the filter screen: the type ids that stay on, then the two texts.
        ScreenStageEditor* editor = ScreenStageEditor::Get();
        if (!editor) {
            Fail(step, "there is no stage editor");
            return false;
        }
        StageEditorSelection& selection = editor->GetSelection();
        for (int type = 0; type < 8; type++) selection.type_filters[type] = false;
        const char* types = strstr(step.rest.c_str(), "types=");
        for (const char* at = types ? types + 6 : ""; *at >= '0' && *at <= '9'; at += (at[1] == ',' ? 2 : 1)) {
            selection.type_filters[*at - '0'] = true;
        }
        if (!types) {
            for (int type = 0; type < 8; type++) selection.type_filters[type] = true;
        }
        char text[128] = "";
        const char* include = strstr(step.rest.c_str(), "include=");
        selection.include_filter.Assign(include && sscanf(include, "include=%127s", text) == 1 ? text : "");
        text[0] = '\0';
        const char* exclude = strstr(step.rest.c_str(), "exclude=");
        selection.exclude_filter.Assign(exclude && sscanf(exclude, "exclude=%127s", text) == 1 ? text : "");
        return true;
    }
    if (verb == "answer") {
        DRI_QueuePromptAnswer(Unescape(step.rest.c_str()).c_str());
        return true;
    }
    if (verb == "pick-file") {
        if (!ScreenFilePicker::GetRequest().shown) {
            Fail(step, "the file picker was not asked");
            return false;
        }
        ScreenFilePicker::PickFile(step.rest.empty() ? nullptr : step.rest.c_str());
        return true;
    }
    if (verb == "select-line") {
        char name[128] = "", id[128] = "";
        UIComp* comp = sscanf(step.rest.c_str(), "%127s %127s", name, id) == 2 ? FindShownComp(name) : nullptr;
        if (!comp || comp->type != UICompDropDownList::kType) {
            Fail(step, "no drop-down of that name is shown");
            return false;
        }
        static_cast<UICompDropDownList*>(comp)->SelectLineById(id);
        return true;
    }
    if (verb == "set-blend") {
        char id[128] = "";
        int blend = 0;
        StageObject* object = sscanf(step.rest.c_str(), "%127s %d", id, &blend) == 2 ? FindStageObject(id) : nullptr;
        if (!object || object->type != SO_TYPE_DECAL) {
            Fail(step, "no decal has that id");
            return false;
        }
        static_cast<SODecal*>(object)->blend_mode = blend;
        return true;
    }
    if (verb == "add-issue") {
        StageEditorValidationIssue issue;
        int used = -1;
        if (sscanf(step.rest.c_str(), "%f,%f,%f %u %n", &issue.x, &issue.y, &issue.z, &issue.object_puid, &used) < 4) {
            Fail(step, "it needs a point X,Y,Z, a PUID and a text");
            return false;
        }
        issue.title.Assign("Editor host");
        issue.description.Assign(Unescape(used >= 0 ? step.rest.c_str() + used : "").c_str());
        GetStageEditorValidationIssues().Add(issue);
        return true;
    }
    if (verb == "focus-request") {
        KeyValueStore request;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        int puid = 0;
        const char* pos = strstr(step.rest.c_str(), "pos=");
        if (pos && sscanf(pos, "pos=%f,%f,%f", &x, &y, &z) == 3) request.SetKeyValueFloat3("pos", x, y, z);
        const char* so_puid = strstr(step.rest.c_str(), "so_puid=");
        if (so_puid && sscanf(so_puid, "so_puid=%d", &puid) == 1) request.SetKeyValueInteger("so_puid", puid);
        ScreenStageEditor::QueueFocusRequest(request);
        return true;
    }
    if (verb == "message") {
        char screen[64] = "", key[64] = "";
        int used = -1;
        if (sscanf(step.rest.c_str(), "%63s %63s %n", screen, key, &used) < 2) {
            Fail(step, "it needs a screen, a key and a text");
            return false;
        }
        // Nothing after the key: an empty text.
        const char* text = used >= 0 ? step.rest.c_str() + used : "";
        ScreenManager::Instance().SendScreenMessageByName(screen, key, Unescape(text).c_str());
        return true;
    }
    if (verb == "push") {
        Screen* screen = Screen::FindScreen(step.rest.c_str());
        if (!screen) {
            Fail(step, "there is no such screen");
            return false;
        }
        ScreenManager::Instance().PushScreen(screen);
        return true;
    }
    if (verb == "edit-path") {
        char id[128] = "", key[128] = "";
        StageObject* object = sscanf(step.rest.c_str(), "%127s %127s", id, key) == 2 ? FindStageObject(id) : nullptr;
        Screen* screen = Screen::FindScreen("StageEditorEditPath");
        if (!object || !screen) {
            Fail(step, "it needs the id of a stage object, a key and the path editor");
            return false;
        }
        ScreenManager& screens = ScreenManager::Instance();
        screens.SendScreenPointer(screen, "Owner", object);
        screens.SendScreenMessage(screen, "ReturnMessageKey", "EditKeyValuePathNotUsed");
        screens.SendScreenMessage(screen, "Message", "Edit Path");
        screens.SendScreenMessage(screen, "SetupFromOwnerKeyValues", key);
        screens.PushScreen(screen);
        return true;
    }
    if (verb == "write-stage") {
        Stage* stage = Stage::GetActive();
        dr_buffer_t* xml = stage ? stage->WriteXMLToBuffer() : nullptr;
        FILE* file = xml && !step.rest.empty() ? fopen(step.rest.c_str(), "wb") : nullptr;
        bool written = false;
        if (file) {
            // As the stage's own save writes a built buffer.
            const size_t size = static_cast<size_t>(xml->length > 0 ? xml->length : xml->capacity);
            written = fwrite(xml->data, 1, size, file) == size;
            written = fclose(file) == 0 && written;
        }
        DR_ReleaseBuffer(xml);
        Log("Editor host: wrote '%s': %d", step.rest.c_str(), written ? 1 : 0);
        return true;
    }
    if (verb == "quit") {
        Quit();
        return true;
    }
    if (verb == "keys") {
        if (phase == 0) {
            held_keys = ParseKeys(step.rest);
            if (held_keys.empty()) {
                Fail(step, "a key name is unknown");
                return false;
            }
            for (SDL_Scancode key : held_keys) PushKey(SDL_KEYDOWN, key);
            phase = 1;
            phase_update = host_updates;
            return false;
        }
        if (host_updates < phase_update + 2) return false;
        for (auto key = held_keys.rbegin(); key != held_keys.rend(); ++key) PushKey(SDL_KEYUP, *key);
        held_keys.clear();
        return true;
    }
    if (verb == "type") {
        // Phase i: character i - 1 comes up and character i goes down, as a quick typist's keys
        // do; each key is held for one update.
        const std::string typed = Unescape(step.rest.c_str());
        const size_t index = static_cast<size_t>(phase);
        if (index > typed.size() || typed.empty()) return true;
        if (phase > 0 && !next_update) return false;
        if (index > 0) {
            const SDL_Scancode released = ScancodeOfCharacter(typed[index - 1]);
            if (released != SDL_SCANCODE_UNKNOWN) PushKey(SDL_KEYUP, released);
        }
        if (index < typed.size()) {
            const SDL_Scancode pressed = ScancodeOfCharacter(typed[index]);
            if (pressed != SDL_SCANCODE_UNKNOWN) PushKey(SDL_KEYDOWN, pressed);
            PushText(typed[index]);
        }
        phase++;
        phase_update = host_updates;
        return false;
    }
    if (verb == "wheel") {
        PushWheel(atoi(step.rest.c_str()));
        return true;
    }
    if (verb == "key-down" || verb == "key-up") {
        const std::vector<SDL_Scancode> keys = ParseKeys(step.rest);
        if (keys.size() != 1) {
            Fail(step, "it needs one known key name");
            return false;
        }
        PushKey(verb == "key-down" ? SDL_KEYDOWN : SDL_KEYUP, keys[0]);
        return true;
    }
    if (verb == "release") {
        PushButton(SDL_MOUSEBUTTONUP, step.rest == "right" ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT);
        return true;
    }
    // Where the pointer goes is found once, as the step begins.
    static int x = 0, y = 0;
    static float hold_seconds = 0.0f;
    static Uint8 which = SDL_BUTTON_LEFT;
    if (phase == 0 && (verb == "move-object" || verb == "press-object" || verb == "click-object")) {
        char id[128] = "", button[16] = "";
        const int read = sscanf(step.rest.c_str(), "%127s %15s", id, button);
        which = read == 2 && strcmp(button, "right") == 0 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        if (read < 1 || !PointOnObject(id, &x, &y)) {
            Fail(step, "no stage object has that id");
            return false;
        }
    }
    if (phase == 0 && (verb == "move-ground" || verb == "press-ground")) {
        char point[96] = "", button[16] = "";
        const int read = sscanf(step.rest.c_str(), "%95s %15s", point, button);
        which = read == 2 && strcmp(button, "right") == 0 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        if (read < 1 || !PointOnGround(point, &x, &y)) {
            Fail(step, "it needs a stage point X,Y[,Z] on a playing stage");
            return false;
        }
    }
    if (phase == 0 && verb == "press") {
        char button[16] = "";
        const int read = sscanf(step.rest.c_str(), "%d,%d %15s", &x, &y, button);
        which = read == 3 && strcmp(button, "right") == 0 ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
        if (read < 2) {
            Fail(step, "it needs a point X,Y");
            return false;
        }
    }
    if (phase == 0 && (verb == "click" || verb == "click-comp" || verb == "hold-comp")) which = SDL_BUTTON_LEFT;
    if (phase == 0 && (verb == "move" || verb == "click")) {
        if (!ParsePoint(step.rest, &x, &y)) {
            Fail(step, "it needs a point X,Y");
            return false;
        }
    }
    if (phase == 0 && verb == "press-comp") which = SDL_BUTTON_LEFT;
    if (phase == 0 && verb == "double-click-comp") which = SDL_BUTTON_LEFT;
    if (phase == 0 && (verb == "move-comp" || verb == "click-comp" || verb == "hold-comp" || verb == "press-comp" ||
                       verb == "double-click-comp")) {
        char name[128] = "";
        float seconds = 0.0f;
        int line = -1;
        // A click names its line right after the component; a hold its seconds first.
        const bool hold = verb == "hold-comp";
        const int read = hold ? sscanf(step.rest.c_str(), "%127s %f %d", name, &seconds, &line)
                              : sscanf(step.rest.c_str(), "%127s %d", name, &line);
        const bool on_line = read == (hold ? 3 : 2);
        UIComp* comp = read >= 1 ? FindShownComp(name) : nullptr;
        if (!comp) {
            Fail(step, "no such component is shown");
            return false;
        }
        hold_seconds = seconds;
        bool found = false;
        if (on_line && comp->type == UICompListbox::kType) {
            found = PointOnListLine(static_cast<const UICompListbox*>(comp), line, &x, &y);
        } else {
            found = PointOnComp(comp, &x, &y);
        }
        if (!found) {
            float centre_x = 0.0f, centre_y = 0.0f;
            comp->GetCenter(&centre_x, &centre_y);
            const UIComp* there = ScreenManager::Instance().FindCompAtPointer(centre_x, centre_y, false);
            char why[256];
            snprintf(why, sizeof(why), "no press reaches the component (its middle %.0f,%.0f holds '%s'; %s)", centre_x,
                     centre_y, there ? Text(there->name) : "nothing", comp->IsVisible() ? "visible" : "hidden");
            Fail(step, why);
            return false;
        }
    }
    if (verb == "press" || verb == "press-object" || verb == "press-ground" || verb == "press-comp") {
        if (phase > 0 && !next_update) return false;
        if (phase == 0) {
            PushMotion(x, y);
        } else if (phase == 1) {
            PushButton(SDL_MOUSEBUTTONDOWN, which);
        } else {
            return true;
        }
        phase++;
        phase_update = host_updates;
        return false;
    }
    if (verb == "move" || verb == "move-comp" || verb == "move-object" || verb == "move-ground") {
        if (phase == 0) {
            PushMotion(x, y);
            phase = 1;
            phase_update = host_updates;
            return false;
        }
        return next_update;
    }
    if (verb == "double-click-comp") {
        // The pointer comes to rest, then two clicks, each press and release an update apart.
        if (phase > 0 && !next_update) return false;
        if (phase == 0) {
            PushMotion(x, y);
        } else if (phase <= 4) {
            PushButton(phase % 2 == 1 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, which);
        } else {
            return true;
        }
        phase++;
        phase_update = host_updates;
        return false;
    }
    if (verb == "click" || verb == "click-comp" || verb == "hold-comp" || verb == "click-object") {
        // The pointer comes to rest first (the component under it is hovered), then the press,
        // then the release; each an update apart (the hold keeps the button down meanwhile).
        if (phase > 0 && !next_update) return false;
        if (phase == 0) {
            PushMotion(x, y);
        } else if (phase == 1) {
            PushButton(SDL_MOUSEBUTTONDOWN, which);
        } else if (phase == 2) {
            const float held = static_cast<float>(host_updates - phase_update) * host_dt;
            if (verb == "hold-comp" && held < hold_seconds) return false;
            PushButton(SDL_MOUSEBUTTONUP, which);
        } else {
            return true;
        }
        phase++;
        phase_update = host_updates;
        return false;
    }
    if (const BenchVerb run = FindBenchVerb(verb.c_str())) {
        const std::string why = run(step.rest.c_str());
        if (why.empty()) return true;
        Fail(step, why.c_str());
        return false;
    }
    Fail(step, "unknown step");
    return false;
}

void RunScript() {
    while (!finished && current < steps.size()) {
        if (phase == 0 && step_update == 0) step_update = host_updates;
        if (!RunStep(steps[current])) return;
        current++;
        phase = 0;
        phase_update = 0;
        step_update = host_updates;
    }
    if (!finished) {
        Log("Editor host: the script is done.");
        Quit();
    }
}

void HostUpdate(float dt) {
    host_updates++;
    host_dt = dt;
    WatchTextDrawing();
    CountConsoleMessages();
    RunScript();
    program_update(dt);
}

// The frame the program drew, read back while it is still in the back buffer.
void HostDraw(float dt) {
    if (program_draw) program_draw(dt);
    host_draws++;
    ReadRequestedPixels();
    std::vector<std::function<void()>> readers;
    readers.swap(after_draw_readers);
    for (const std::function<void()>& reader : readers) reader();
}

dr_program_t* HostProgramDescriptor() {
    dr_program_t* descriptor = GetProgramDescriptor();
    program_update = descriptor->Update;
    descriptor->Update = HostUpdate;
    program_draw = descriptor->Draw;
    descriptor->Draw = HostDraw;
    return descriptor;
}

bool ReadScript(const char* path) {
    std::ifstream file(path);
    if (!file) return false;
    std::string text;
    int number = 0;
    while (std::getline(file, text)) {
        number++;
        const size_t hash = text.find('#');
        if (hash != std::string::npos) text.erase(hash);
        const size_t start = text.find_first_not_of(" \t\r");
        if (start == std::string::npos) continue;
        text.erase(0, start);
        text.erase(text.find_last_not_of(" \t\r") + 1);
        Step step;
        step.line = number;
        const size_t space = text.find(' ');
        step.verb = text.substr(0, space);
        step.rest = space == std::string::npos ? "" : text.substr(text.find_first_not_of(' ', space));
        steps.push_back(step);
    }
    return true;
}

}  // namespace

namespace {

std::map<std::string, BenchVerb>& BenchVerbs() {
    static std::map<std::string, BenchVerb> verbs;
    return verbs;
}

}  // namespace

void RegisterBenchVerb(const char* verb, BenchVerb run) { BenchVerbs()[verb] = run; }

BenchVerb FindBenchVerb(const char* verb) {
    const auto found = BenchVerbs().find(verb);
    return found == BenchVerbs().end() ? nullptr : found->second;
}

void BenchLog(const char* format, ...) {
    char text[4096];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    dr->DR_Log(3, "%s", text);
}

std::string BenchOneLine(const char* text) { return OneLine(text); }
std::string BenchUnescape(const char* text) { return Unescape(text); }
StageObject* BenchFindStageObject(const char* id) { return FindStageObject(id ? id : ""); }
UIComp* BenchFindShownComp(const char* name) { return FindShownComp(name); }
void BenchPushMotion(int x, int y) { PushMotion(x, y); }
void BenchPushButton(unsigned type, unsigned char which) { PushButton(type, which); }
void BenchAfterNextDraw(std::function<void()> reader) { after_draw_readers.push_back(std::move(reader)); }
BenchPixels BenchMeasurePixels(int left, int top, int right, int bottom, bool flush_batch) {
    return MeasureDrawnPixels(left, top, right, bottom, flush_batch);
}

int main(int argc, char** argv) {
    // The host's own option is taken out; the rest goes to the shell, which refuses what it
    // does not know.
    std::vector<char*> shell_arguments{argv[0]};
    bool have_script = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--script") != 0) {
            shell_arguments.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc || !ReadScript(argv[i + 1])) {
            fprintf(stderr, "Option '--script' needs a script file that can be read.\n");
            return 100;
        }
        have_script = true;
        i++;
    }
    if (!have_script) {
        fprintf(stderr, "The editor bench needs '--script FILE'.\n");
        return 100;
    }
    shell_arguments.push_back(nullptr);
    // As the gloomkin executable's own entry does.
    DRI_SetLinuxStopHandler(ScriptWatchdog::RequestStop);
    ScriptWatchdog::SetStartingUp(true);
    return DRI_RunLinuxShell(static_cast<int>(shell_arguments.size()) - 1, shell_arguments.data(),
                             HostProgramDescriptor, "Gloomkin");
}
