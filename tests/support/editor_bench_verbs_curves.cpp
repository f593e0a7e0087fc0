// The editor bench's steps for the float and colour curve editors (the top one of them is "the
// editor"; points "T,V" are graph points: time and value or brightness, 0..1 over "Visual"):
//   curve-show float|color KEY FIXED [TEXT]  opens the editor on the curve text (escapes as in
//                           "message"; none: empty) for the bench's receiver, which logs each
//                           reply as "Editor host [reply] KEY: TEXT"; FIXED 1 fixes the float
//                           editor's scale
//   curve-press T,V [right] the mouse to the point and the button down, in one update
//   curve-move T,V          the mouse to the point
//   curve-release [right]   the button up where the mouse is
//   curve-double-press T,V  the mouse to the point, the left button down, up and down again in
//                           one update (the second press follows the release at once)
//   curve-log LABEL         the editor's nodes, scale, dragged node, presets and the colour
//                           picker's request: "Editor host [LABEL] KIND: TEXT"
//   curve-pixels LABEL T,V[,H]...  after the next frame is drawn, the mean colour of the window
//                           square of side 2H + 1 (H 1 when not given) around each graph point
//   curve-thumbnail LABEL INDEX X,Y...  the preset's thumbnail read back: its size and the
//                           colour at each of its pixels X,Y
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/editor/editor_curve_presets.h"
#include "framework/editor/screen_editor_color_curve_editor.h"
#include "framework/editor/screen_editor_float_curve_editor.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/screens/screen_manager.h"
#include "platform/linux/linux_window.h"
#include "tests/support/editor_bench_verbs.h"

namespace {

// Receives the editors' replies for the openers the program does not have yet.
class CurveReplyReceiver : public Screen {
public:
    CurveReplyReceiver() { SetName("BenchCurveReceiver"); }
    void OnScreenMessage(const char* key, const char* value) override {
        BenchLog("Editor host [reply] %s: %s", key ? key : "", BenchOneLine(value ? value : "(null)").c_str());
    }
};

CurveReplyReceiver* Receiver() {
    static CurveReplyReceiver receiver;
    return &receiver;
}

Screen* TopEditor() {
    Screen* top = ScreenManager::Instance().GetScreenFromTop(0);
    // The colour picker an editor opened stands over it.
    if (dynamic_cast<ScreenColorPicker*>(top)) top = ScreenManager::Instance().GetScreenFromTop(1);
    if (dynamic_cast<ScreenEditorFloatCurveEditor*>(top) || dynamic_cast<ScreenEditorColorCurveEditor*>(top))
        return top;
    return nullptr;
}

// The window point of a graph point of the top editor.
bool GraphPoint(const char* text, int* x, int* y, int* half = nullptr) {
    Screen* editor = TopEditor();
    float t = 0.0f, v = 0.0f;
    int h = 1;
    const int read = sscanf(text, "%f,%f,%d", &t, &v, &h);
    if (!editor || read < 2) return false;
    const editor_curves::GraphArea area = editor_curves::GetGraphArea(editor);
    if (!area.valid) return false;
    *x = static_cast<int>(std::lround(area.XOf(t)));
    *y = static_cast<int>(std::lround(area.YOf(v)));
    if (half) *half = h;
    return true;
}

void PushMotion(int x, int y) { BenchPushMotion(x, y); }
void PushButton(Uint32 type, Uint8 which) { BenchPushButton(type, which); }

Uint8 ButtonOf(const char* rest) { return strstr(rest, "right") ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT; }

std::string Show(const char* rest) {
    char kind[16] = "", key[128] = "";
    int fixed = 0, used = 0;
    if (sscanf(rest, "%15s %127s %d %n", kind, key, &fixed, &used) < 3) return "it needs the kind, a key and 0 or 1";
    const std::string text = BenchUnescape(used > 0 ? rest + used : "");
    if (strcmp(kind, "float") == 0) {
        ScreenEditorFloatCurveEditor::Show("Float curve", Receiver(), key, text.c_str(), fixed != 0);
    } else if (strcmp(kind, "color") == 0) {
        ScreenEditorColorCurveEditor::Show("Color curve", Receiver(), key, text.c_str());
    } else {
        return "the kind is float or color";
    }
    return "";
}

std::string Press(const char* rest) {
    int x = 0, y = 0;
    if (!GraphPoint(rest, &x, &y)) return "no curve editor is on top or no point T,V";
    PushMotion(x, y);
    PushButton(SDL_MOUSEBUTTONDOWN, ButtonOf(rest));
    return "";
}

std::string Move(const char* rest) {
    int x = 0, y = 0;
    if (!GraphPoint(rest, &x, &y)) return "no curve editor is on top or no point T,V";
    PushMotion(x, y);
    return "";
}

std::string Release(const char* rest) {
    PushButton(SDL_MOUSEBUTTONUP, ButtonOf(rest));
    return "";
}

std::string DoublePress(const char* rest) {
    int x = 0, y = 0;
    if (!GraphPoint(rest, &x, &y)) return "no curve editor is on top or no point T,V";
    PushMotion(x, y);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    return "";
}

std::string LogEditor(const char* rest) {
    char label[64] = "";
    if (sscanf(rest, "%63s", label) < 1) return "it needs a label";
    Screen* top = TopEditor();
    if (auto* editor = dynamic_cast<ScreenEditorFloatCurveEditor*>(top)) {
        std::string nodes;
        char part[64];
        for (int i = 0; i < editor->nodes.Count(); i++) {
            snprintf(part, sizeof part, "%s%.3f,%.3f", i ? ";" : "", editor->nodes[i].t, editor->nodes[i].v);
            nodes += part;
        }
        BenchLog("Editor host [%s] nodes: %s", label, nodes.c_str());
        BenchLog("Editor host [%s] scale: %g", label, static_cast<double>(editor->scale));
        BenchLog("Editor host [%s] dragged: %d", label, editor->dragged_node);
        for (int i = 0; i < editor->presets.Count(); i++)
            BenchLog("Editor host [%s] preset: %s", label, editor->presets[i]->name.c_str());
    } else if (auto* colour = dynamic_cast<ScreenEditorColorCurveEditor*>(top)) {
        std::string nodes;
        char part[96];
        for (int i = 0; i < colour->current.nodes.Count(); i++) {
            const ColorCurveNode& n = colour->current.nodes[i];
            snprintf(part, sizeof part, "%s%.3f:%.3f,%.3f,%.3f", i ? ";" : "", n.t, n.color[0], n.color[1], n.color[2]);
            nodes += part;
        }
        BenchLog("Editor host [%s] nodes: %s", label, nodes.c_str());
        BenchLog("Editor host [%s] dragged: %d", label, colour->grabbed_node);
        for (int i = 0; i < colour->presets.Count(); i++)
            BenchLog("Editor host [%s] preset: %s", label, colour->presets[i]->name.c_str());
    } else {
        BenchLog("Editor host [%s] nodes: (no curve editor)", label);
    }
    const ScreenColorPickerRequest& picker = ScreenColorPicker::GetRequest();
    BenchLog("Editor host [%s] color picker: %d '%s' '%s' %.2f,%.2f,%.2f,%.2f", label, picker.shown ? 1 : 0,
             picker.title.c_str(), picker.reply_key.c_str(), picker.initial_color[0], picker.initial_color[1],
             picker.initial_color[2], picker.initial_color[3]);
    return "";
}

// The window squares measured after the next drawn frame.
struct PixelSquare {
    std::string point;
    int x, y, half;
};

void LogSquares(const std::string& label, const std::vector<PixelSquare>& squares) {
    for (const PixelSquare& square : squares) {
        const BenchPixels pixels = BenchMeasurePixels(square.x - square.half, square.y - square.half,
                                                      square.x + square.half + 1, square.y + square.half + 1, false);
        BenchLog("Editor host [%s] pixel %s: %.1f,%.1f,%.1f", label.c_str(), square.point.c_str(), pixels.mean[0],
                 pixels.mean[1], pixels.mean[2]);
    }
}

std::string Pixels(const char* rest) {
    char label[64] = "";
    int used = 0;
    if (sscanf(rest, "%63s %n", label, &used) < 1 || used <= 0) return "it needs a label and points";
    std::vector<PixelSquare> squares;
    const std::string points = rest + used;
    size_t start = 0;
    while (start < points.size()) {
        size_t end = points.find(' ', start);
        if (end == std::string::npos) end = points.size();
        const std::string point = points.substr(start, end - start);
        start = end + 1;
        if (point.empty()) continue;
        PixelSquare square{point, 0, 0, 1};
        if (!GraphPoint(point.c_str(), &square.x, &square.y, &square.half)) return "no curve editor or a bad point";
        squares.push_back(square);
    }
    const std::string pixel_label = label;
    BenchAfterNextDraw([pixel_label, squares]() { LogSquares(pixel_label, squares); });
    return "";
}

std::string Thumbnail(const char* rest) {
    char label[64] = "";
    int index = -1, used = 0;
    if (sscanf(rest, "%63s %d %n", label, &index, &used) < 2) return "it needs a label and a preset index";
    Screen* top = TopEditor();
    dr_bitmap_t* thumbnail = nullptr;
    if (auto* editor = dynamic_cast<ScreenEditorFloatCurveEditor*>(top)) {
        if (index >= 0 && index < editor->presets.Count()) thumbnail = editor->presets[index]->preview;
    } else if (auto* colour = dynamic_cast<ScreenEditorColorCurveEditor*>(top)) {
        if (index >= 0 && index < colour->presets.Count()) thumbnail = colour->presets[index]->thumbnail;
    }
    if (!thumbnail) return "no such preset thumbnail";
    dr->graphics->DR_Graphics_CopyBitmapRenderTargetDataToPixels(thumbnail);
    BenchLog("Editor host [%s] thumbnail %d: %dx%d", label, index, thumbnail->pixel_width, thumbnail->pixel_height);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(thumbnail->pixels);
    const char* at = used > 0 ? rest + used : "";
    int x = 0, y = 0, n = 0;
    while (sscanf(at, "%d,%d%n", &x, &y, &n) == 2) {
        at += n;
        if (bytes && x >= 0 && y >= 0 && x < thumbnail->pixel_width && y < thumbnail->pixel_height) {
            const uint8_t* p = bytes + (static_cast<size_t>(y) * thumbnail->pixel_width + x) * 4;
            BenchLog("Editor host [%s] thumb %d %d,%d: %d,%d,%d", label, index, x, y, p[0], p[1], p[2]);
        } else {
            BenchLog("Editor host [%s] thumb %d %d,%d: (outside)", label, index, x, y);
        }
    }
    return "";
}

BenchVerbRegistration show_step("curve-show", Show);
BenchVerbRegistration press_step("curve-press", Press);
BenchVerbRegistration move_step("curve-move", Move);
BenchVerbRegistration release_step("curve-release", Release);
BenchVerbRegistration double_press_step("curve-double-press", DoublePress);
BenchVerbRegistration log_step("curve-log", LogEditor);
BenchVerbRegistration pixels_step("curve-pixels", Pixels);
BenchVerbRegistration thumbnail_step("curve-thumbnail", Thumbnail);

}  // namespace
