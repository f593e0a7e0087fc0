// The editor bench's steps for the file picker, the colour picker and the bitmap browser:
//   picker-fixtures DIR        writes the pickers' file tree under the res folder DIR (a red and
//                              a wide blue PNG, a two-frame bitmap sequence, a stage's picture, an
//                              index picture in a textures folder, a sound and a music WAV)
//   picker-caller              pushes the screen "BenchPickerCaller", which logs every answer it
//                              gets as "Editor host [answers] reply: KEY=VALUE"
//   picker-show FOLDER|WILDCARD|KEY|RECURSE|NONE   opens the file picker (RECURSE, NONE: 0 or 1)
//   picker-show-callback FOLDER|WILDCARD|NONE      the same with a callback, which logs
//                              "Editor host [answers] callback: PATH" ("(null)" for none)
//   picker-state LABEL         the file picker's filter, selection, preview path and whether it
//                              can preview, its preview model (loaded, references, drawable), the
//                              music playing, the sound channel and the code editor's request
//   preview-pixels LABEL DX,DY...  after the next frame, the mean colour of a 3 x 3 square at
//                              each offset from the middle of the shown "Preview"; a coordinate
//                              is pixels ("12") or a part of the preview's size plus pixels
//                              ("0.5s+2"); also the preview's size
//                              ("Editor host [LABEL] preview size: WxH")
//   color-show KEY R,G,B,A     opens the colour picker on a colour of the bench, which it edits live
//   color-choose R,G,B,A       the user sets the open colour picker to the colour and selects it
//   color-live LABEL           that colour
//   bitmap-register NAME       a bitmap slot for the file, loading nothing and holding nothing
//   bitmap-refs LABEL NAME     the references of that bitmap slot ("(none)" without one)
//   focus-state LABEL          pointer slot 0's focus and pressed component, whether the slot is
//                              active and whether the focus is an edit box being typed in
//   code-editor-close          the code editor leaves
//   picker-sleep MS            the program waits that long in real time (what a user's pick takes
//                              to the editors that time double presses)
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_api.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/models/model_instance.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "framework/editor/screen_code_editor.h"
#include "framework/editor/screen_color_picker.h"
#include "framework/editor/screen_file_picker.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_editbox.h"
#include "tests/support/editor_bench_verbs.h"
#include "tools/common/jpeg_encode.h"
#include "tools/common/png_encode.h"

namespace {

// The screen the pickers answer to.
class BenchPickerCaller : public Screen {
public:
    BenchPickerCaller() { SetName("BenchPickerCaller"); }
    void OnScreenMessage(const char* key, const char* value) override {
        BenchLog("Editor host [answers] reply: %s=%s", key ? key : "", BenchOneLine(value).c_str());
    }
};

BenchPickerCaller* Caller() {
    static BenchPickerCaller* caller = nullptr;
    if (!caller) {
        caller = new BenchPickerCaller();
        Screen::Preload(caller);
    }
    return caller;
}

float g_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};

std::vector<std::string> SplitBars(const char* rest) {
    std::vector<std::string> parts;
    std::string text = rest ? rest : "";
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return parts;
}

std::string Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    return tool_png::EncodeRgba(width, height, rgba.data(), tool_png::Deflate::kStored);
}

std::string SolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    return tool_jpeg::EncodeRgba(width, height, rgba.data(), 95);
}

void PutInt(std::string* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
void PutFloat(std::string* out, float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    PutInt(out, bits, 4);
}

// A bitmap sequence of two 8 x 8 frames at 2 frames a second side by side in one PNG atlas:
// red, then blue.
std::string TwoFrameSequence() {
    std::vector<uint8_t> rgba(16 * 8 * 4);
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 16; x++) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * 16 + x) * 4];
            p[0] = x < 8 ? 255 : 0;
            p[1] = 0;
            p[2] = x < 8 ? 0 : 255;
            p[3] = 255;
        }
    }
    const std::string png = tool_png::EncodeRgba(16, 8, rgba.data(), tool_png::Deflate::kStored);
    std::string out("DR_Bm_Seq_v1", 13);
    PutInt(&out, 2, 4);
    out += "RGBA";
    std::string chunk("ATLAS");
    chunk.resize(8, '\0');
    out += chunk;
    PutInt(&out, 0, 4);
    for (int frame = 0; frame < 2; frame++) {
        PutInt(&out, 8, 4);
        PutInt(&out, 8, 4);
        PutInt(&out, static_cast<uint32_t>(frame), 4);
        PutFloat(&out, 2.0f);
        PutFloat(&out, frame * 0.5f);
        PutFloat(&out, 0.0f);
        PutFloat(&out, frame * 0.5f + 0.5f);
        PutFloat(&out, 1.0f);
    }
    out += std::string("PNG", 4);
    PutInt(&out, static_cast<uint32_t>(png.size()), 4);
    return out + png;
}

// A quarter second of 16-bit mono PCM at 22050 Hz: a quiet square wave.
std::string Wave() {
    const uint32_t rate = 22050, samples = rate / 4;
    std::string data;
    for (uint32_t i = 0; i < samples; i++) PutInt(&data, (i / 50) % 2 ? 0x0800u : 0xf800u, 2);
    std::string out = "RIFF";
    PutInt(&out, 36 + static_cast<uint32_t>(data.size()), 4);
    out += "WAVEfmt ";
    PutInt(&out, 16, 4);
    PutInt(&out, 1, 2);
    PutInt(&out, 1, 2);
    PutInt(&out, rate, 4);
    PutInt(&out, rate * 2, 4);
    PutInt(&out, 2, 2);
    PutInt(&out, 16, 2);
    out += "data";
    PutInt(&out, static_cast<uint32_t>(data.size()), 4);
    return out + data;
}

bool Write(const std::string& path, const std::string& bytes) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) return false;
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

std::string Fixtures(const char* rest) {
    const std::string base = std::string(rest ? rest : "") + "/pickertest/";
    if (!rest || !*rest) return "it needs the res folder";
    const struct {
        const char* path;
        std::string bytes;
    } files[] = {
        {"gfx/red.png", Solid(16, 16, 255, 0, 0)},
        {"gfx/wide.png", Solid(600, 300, 0, 0, 255)},
        {"gfx/walk.bms", TwoFrameSequence()},
        {"stages/a.jpg", SolidJpeg(32, 32, 0, 255, 0)},
        {"x/textures/index.jpg", SolidJpeg(32, 32, 255, 255, 0)},
        {"sfx/beep.wav", Wave()},
        {"music/theme.wav", Wave()},
    };
    for (const auto& file : files) {
        if (file.bytes.empty() || !Write(base + file.path, file.bytes)) return std::string("cannot write ") + file.path;
    }
    return "";
}

std::string PushCaller(const char*) {
    ScreenManager::Instance().PushScreen(Caller(), 0);
    return "";
}

void LogCallback(const char* picked, void*) {
    BenchLog("Editor host [answers] callback: %s", picked ? picked : "(null)");
}

std::string Show(const char* rest) {
    const std::vector<std::string> parts = SplitBars(rest);
    if (parts.size() != 5) return "it needs FOLDER|WILDCARD|KEY|RECURSE|NONE";
    ScreenFilePicker::Show(parts[0].c_str(), parts[1].c_str(), parts[3] == "1", parts[2].c_str(), parts[4] == "1");
    return "";
}

std::string ShowCallback(const char* rest) {
    const std::vector<std::string> parts = SplitBars(rest);
    if (parts.size() != 3) return "it needs FOLDER|WILDCARD|NONE";
    ScreenFilePicker::ShowWithCallback(parts[0].c_str(), parts[1].c_str(), false, parts[2] == "1", LogCallback,
                                       nullptr);
    return "";
}

std::string State(const char* rest) {
    const char* label = rest && *rest ? rest : "picker";
    ScreenFilePicker* picker = ScreenFilePicker::Find();
    if (!picker) return "the program has no file picker";
    BenchLog("Editor host [%s] picker filter: %s", label, picker->filter.Get().c_str());
    BenchLog("Editor host [%s] picker selected: %s", label, picker->GetSelectedId().c_str());
    BenchLog("Editor host [%s] picker preview: %s|%d", label, picker->preview_path.c_str(),
             picker->CanPreview() ? 1 : 0);
    BenchLog("Editor host [%s] picker request: %d", label, ScreenFilePicker::GetRequest().shown ? 1 : 0);
    const dr_sound_t* music = dr->audio && dr->audio->DR_Audio_GetPlayingMusic ? dr->audio->DR_Audio_GetPlayingMusic()
                                                                               : nullptr;
    BenchLog("Editor host [%s] picker music: %s", label, music && music->name ? music->name : "(none)");
    BenchLog("Editor host [%s] picker sound channel: %d", label, picker->sound_channel != 0 ? 1 : 0);
    if (Model* model = picker->preview_model) {
        // Whether an instance lit as the preview lights it finds its effects.
        ModelInstance instance;
        instance.Init(model, nullptr);
        instance.lighting.directional_count = 2;
        instance.AssignShaderEffects();
        BenchLog("Editor host [%s] picker model: %d|%d|%d", label, model->loaded, model->references.load(),
                 instance.IsValid() ? 1 : 0);
    }
    const ScreenCodeEditorRequest& code = ScreenCodeEditor::GetRequest();
    BenchLog("Editor host [%s] code editor: %d|%s|%s", label, code.shown ? 1 : 0, code.title.c_str(),
             code.file_path.c_str());
    return "";
}

// One coordinate of an offset: pixels ("12"), or a fraction of the component's size on that
// axis with pixels added ("0.5s", "0.5s+2", "-0.3s").
bool ReadCoordinate(const std::string& text, float size, float* value) {
    char* end = nullptr;
    float first = strtof(text.c_str(), &end);
    if (end == text.c_str()) return false;
    if (*end == 's') {
        first *= size;
        end++;
        if (*end) {
            char* rest = nullptr;
            const float pixels = strtof(end, &rest);
            if (rest == end || *rest) return false;
            first += pixels;
        }
    } else if (*end) {
        return false;
    }
    *value = first;
    return true;
}

std::string PreviewPixels(const char* rest) {
    char label[64] = "";
    int used = 0;
    if (!rest || sscanf(rest, "%63s %n", label, &used) < 1) return "it needs a label";
    UIComp* comp = BenchFindShownComp("Preview");
    if (!comp) return "no preview is shown";
    struct Point {
        std::string text;
        int dx, dy;
    };
    std::vector<Point> points;
    std::string offsets = rest + used;
    size_t start = 0;
    while (start < offsets.size()) {
        size_t end = offsets.find(' ', start);
        if (end == std::string::npos) end = offsets.size();
        const std::string token = offsets.substr(start, end - start);
        start = end + 1;
        if (token.empty()) continue;
        const size_t comma = token.find(',');
        float dx = 0.0f, dy = 0.0f;
        if (comma == std::string::npos || !ReadCoordinate(token.substr(0, comma), comp->width, &dx) ||
            !ReadCoordinate(token.substr(comma + 1), comp->height, &dy))
            return "an offset is DX,DY";
        points.push_back({token, static_cast<int>(std::lround(dx)), static_cast<int>(std::lround(dy))});
    }
    if (points.empty()) return "it needs offsets";
    float x = 0.0f, y = 0.0f;
    comp->GetCenter(&x, &y);
    const std::string name = label;
    BenchLog("Editor host [%s] preview size: %.0fx%.0f", label, comp->width, comp->height);
    BenchAfterNextDraw([name, points, x, y]() {
        for (const Point& point : points) {
            const int cx = static_cast<int>(x) + point.dx, cy = static_cast<int>(y) + point.dy;
            const BenchPixels pixels = BenchMeasurePixels(cx - 1, cy - 1, cx + 2, cy + 2, true);
            BenchLog("Editor host [%s] preview %s: %.0f,%.0f,%.0f", name.c_str(), point.text.c_str(), pixels.mean[0],
                     pixels.mean[1], pixels.mean[2]);
        }
    });
    return "";
}

std::string ColorShow(const char* rest) {
    char key[64] = "";
    float rgba[4];
    if (!rest || sscanf(rest, "%63s %f,%f,%f,%f", key, &rgba[0], &rgba[1], &rgba[2], &rgba[3]) != 5)
        return "it needs KEY R,G,B,A";
    memcpy(g_color, rgba, sizeof g_color);
    ScreenColorPicker::Show("Bench Color", nullptr, key, g_color, g_color);
    return "";
}

std::string ColorChoose(const char* rest) {
    float rgba[4];
    if (!rest || sscanf(rest, "%f,%f,%f,%f", &rgba[0], &rgba[1], &rgba[2], &rgba[3]) != 4) return "it needs R,G,B,A";
    if (!ScreenColorPicker::GetRequest().shown) return "the colour picker is not open";
    ScreenColorPicker::Choose(rgba);
    return "";
}

std::string ColorLive(const char* rest) {
    BenchLog("Editor host [%s] live color: %.2f,%.2f,%.2f,%.2f", rest && *rest ? rest : "color", g_color[0],
             g_color[1], g_color[2], g_color[3]);
    return "";
}

std::string BitmapRegister(const char* rest) {
    if (!rest || !*rest) return "it needs a bitmap name";
    if (!dr->graphics->DR_Graphics_GetBitmapWithCacheMode(rest, DR_CACHE_NOTHING)) return "no slot for it";
    return "";
}

std::string BitmapRefs(const char* rest) {
    char label[64] = "", name[256] = "";
    if (!rest || sscanf(rest, "%63s %255s", label, name) != 2) return "it needs a label and a name";
    const dr_bitmap_t* bitmap = dr->graphics->DR_Graphics_GetBitmapWithCacheMode(name, DR_CACHE_LOOKUP_ONLY);
    if (!bitmap) {
        BenchLog("Editor host [%s] bitmap refs: (none)", label);
    } else {
        BenchLog("Editor host [%s] bitmap refs: %d", label, bitmap->references);
    }
    return "";
}

std::string FocusState(const char* rest) {
    const ScreenPointer& pointer = ScreenManager::Instance().pointers[0];
    const UIComp* focus = pointer.focus;
    const bool editing = focus && focus->type == UICOMP_EDITBOX && static_cast<const UICompEditbox*>(focus)->editing;
    BenchLog("Editor host [%s] focus: %s|%s|%d|%d", rest && *rest ? rest : "focus",
             focus && focus->name.text ? focus->name.text : "(none)",
             pointer.pressed && pointer.pressed->name.text ? pointer.pressed->name.text : "(none)",
             pointer.active ? 1 : 0, editing ? 1 : 0);
    return "";
}

std::string Sleep(const char* rest) {
    const int milliseconds = rest ? atoi(rest) : 0;
    if (milliseconds <= 0 || milliseconds > 5000) return "it needs 1 to 5000 milliseconds";
    SDL_Delay(static_cast<Uint32>(milliseconds));
    return "";
}

std::string CloseCodeEditor(const char*) {
    ScreenCodeEditor::Close();
    return "";
}

const BenchVerbRegistration kFixtures("picker-fixtures", Fixtures);
const BenchVerbRegistration kCaller("picker-caller", PushCaller);
const BenchVerbRegistration kShow("picker-show", Show);
const BenchVerbRegistration kShowCallback("picker-show-callback", ShowCallback);
const BenchVerbRegistration kState("picker-state", State);
const BenchVerbRegistration kPreviewPixels("preview-pixels", PreviewPixels);
const BenchVerbRegistration kColorShow("color-show", ColorShow);
const BenchVerbRegistration kColorChoose("color-choose", ColorChoose);
const BenchVerbRegistration kColorLive("color-live", ColorLive);
const BenchVerbRegistration kBitmapRegister("bitmap-register", BitmapRegister);
const BenchVerbRegistration kBitmapRefs("bitmap-refs", BitmapRefs);
const BenchVerbRegistration kFocusState("focus-state", FocusState);
const BenchVerbRegistration kSleep("picker-sleep", Sleep);
const BenchVerbRegistration kCloseCodeEditor("code-editor-close", CloseCodeEditor);

}  // namespace
