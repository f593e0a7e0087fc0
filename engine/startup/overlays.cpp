// The engine overlays: frame-rate counter, developer tools, console step and time-delta test.
#include "engine/startup/overlays.h"

#include "engine/core/console.h"
#include "engine/startup/engine_startup.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/log.h"
#include "engine/core/program.h"
#include "engine/startup/program_config.h"
#include "engine/graphics/draw_values.h"
#include "platform/platform.h"

dr_overlay_state_t DRI_Overlays;

namespace {

// The built-in font, its size (the box height of the frame-rate counter) and its line height
// (the line spacing of the panels); 16 pixels while the graphics area has not reported them.
dr_font_t* DefaultFont() { return DRI_Engine.default_font; }
void DefaultFontMetrics(float* size, float* line_height) {
    int s = 16, h = 16;
    if (DRI_Engine.default_font && DRI_Engine.font_metrics) DRI_Engine.font_metrics(DRI_Engine.default_font, &s, &h);
    *size = static_cast<float>(s > 0 ? s : 16);
    *line_height = static_cast<float>(h > 0 ? h : 16);
}
float DefaultFontSize() {
    float size, line_height;
    DefaultFontMetrics(&size, &line_height);
    return size;
}
float DefaultLineHeight() {
    float size, line_height;
    DefaultFontMetrics(&size, &line_height);
    return line_height;
}

// The console's font when it has loaded (a size above 0), else the built-in font.
dr_font_t* ConsoleOrDefaultFont(dr_font_t* font) {
    int size = 0, line_height = 0;
    if (font && DRI_Engine.font_metrics) DRI_Engine.font_metrics(font, &size, &line_height);
    return font && size > 0 ? font : DefaultFont();
}

constexpr const char* kConsoleFont = "core/console.mft";
constexpr int kMebibyte = 1048576;

// Virtual keys: F1..F6, the mouse position and the memory estimates.
enum {
    kKeyF1 = 112, kKeyF2 = 113, kKeyF3 = 114, kKeyF4 = 115, kKeyF5 = 116, kKeyF6 = 117,
    kKeyMouseX = 504, kKeyMouseY = 505,
    kKeyMemTotal = 2000, kKeyMemSystem = 2001, kKeyMemGpu = 2002, kKeyMemSound = 2004, kKeyMemVertex = 2005,
};

// Resource table sizes shown in the information panel.
constexpr int kMaxBitmaps = 3072;
constexpr int kMaxSounds = 1024;
constexpr int kMaxFonts = 32;
constexpr int kMaxShaders = 128;

using namespace draw_values;

int Key(int key) { return dr->DR_GetKeyStatei(key); }

float ToMebibytes(int bytes) { return static_cast<float>(bytes) / static_cast<float>(kMebibyte); }

// --- Frame-rate counter ---

void CountFrame(dr_frame_rate_counter_t* counter, float dt) {
    counter->accumulated += dt;
    counter->frames++;
    if (counter->accumulated >= 1.0f) {
        counter->fps = static_cast<float>(counter->frames) / counter->accumulated;
        counter->accumulated = 0.0f;
        counter->frames = 0;
    }
}

void DrawFrameRate(const dr_frame_rate_counter_t& counter) {
    Color(0.0f, 0.0f, 0.0f);
    Alpha(0.8f);
    float width = 0.0f;
    float height = 0.0f;
    G()->DR_Graphics_GetTextSize(DefaultFont(), &width, &height, "%.0f fps", counter.fps);
    Rect(1.0f, 1.0f, width + 2.0f, DefaultFontSize() + 2.0f);
    Color(1.0f, 1.0f, 1.0f);
    Alpha(1.0f);
    const float x = 2.0f;
    const float y = 2.0f;
    G()->DR_Graphics_DrawText(DefaultFont(), &x, &y, "%.0f fps", counter.fps);
}

// --- Frame-time graph ---

void DrawFrameTimeGraph(dr_frame_time_graph_t* graph, float dt) {
    int n = DRI_Engine.current_parameters.width;
    if (n > DRI_FRAME_TIME_MAX_WIDTH) n = DRI_FRAME_TIME_MAX_WIDTH;
    if (n <= 20) return;
    const int m = n - 20;
    // The width may have shrunk since the index was last advanced.
    if (graph->index < 0 || graph->index >= m) graph->index = 0;
    graph->ring[graph->index] = dt;

    Alpha(0.8f);
    Color(0.0f, 0.0f, 0.0f);
    Rect(10.0f, 10.0f, static_cast<float>(m), 100.0f);
    Color(0.0f, 1.0f, 0.0f);
    const float text_x = 10.0f;
    const float text_y = 10.0f;
    G()->DR_Graphics_DrawText(DefaultFont(), &text_x, &text_y, "High: %dms", static_cast<int>(graph->top * 1000.0f));
    Alpha(0.5f);
    Color(1.0f, 0.0f, 0.0f);
    const float mark = 110.0f - 1000.0f * (1.0f / 30.0f);
    Line(10.0f, mark, static_cast<float>(n - 10), mark);
    Alpha(1.0f);
    Color(0.0f, 1.0f, 0.0f);
    float px = 10.0f;
    float py = 110.0f;
    for (int i = 0; i <= n - 21; i++) {
        const float v = graph->ring[(graph->index + i) % m];
        const float x = 10.0f + static_cast<float>(i);
        const float y = 110.0f - 1000.0f * v;
        Line(px, py, x, y);
        px = x;
        py = y;
    }
    Color(1.0f, 1.0f, 1.0f);
    graph->index = (graph->index + 1) % m;
}

// --- Information panel ---

const char* OrientationName(int code) {
    switch (code) {
        case 1: case 2: return "PORTRAIT";
        case 4: case 8: return "LANDSCAPE";
        default: return "UNKNOWN";
    }
}

// Draws one column's lines below its title, one line height apart.
struct Column {
    dr_font_t* font;
    float x;
    float y;

    void Title(const char* title) {
        Color(1.0f, 1.0f, 1.0f);
        G()->DR_Graphics_DrawText(font, &x, &y, "%s", title);
        y += DefaultLineHeight();
        Color(0.7f, 0.7f, 0.7f);
    }
    template <typename... Args>
    void Text(const char* format, Args... args) {
        G()->DR_Graphics_DrawText(font, &x, &y, format, args...);
        y += DefaultLineHeight();
    }
    void Skip() { y += DefaultLineHeight(); }
};

Column NextColumn(dr_font_t* font, int index) {
    const float x = 5.0f + 200.0f * static_cast<float>(index);
    if (index > 0) Rect(x - 15.0f, 5.0f, 1.0f, 200.0f);  // in the line colour
    return Column{font, x, 5.0f};
}

void DrawInformationPanel() {
    const dr_engine_state_t& engine = DRI_Engine;
    const dr_display_info_t& display = engine.display_info;
    dr_font_t* font = ConsoleOrDefaultFont(G()->DR_Graphics_GetFont(kConsoleFont));

    Color(0.0f, 0.0f, 0.0f);
    Alpha(0.8f);
    Rect(0.0f, 0.0f, static_cast<float>(display.width), 210.0f);

    Column device = NextColumn(font, 0);
    device.Title("Device Info:");
    device.Text("Screen: %dx%d", display.width, display.height);
    device.Text("Desktop: %dx%d", display.desktop_width, display.desktop_height);
    device.Text("%s", display.fixed_resolution ? "Fixed resolution" : "Free resolution");
    device.Text("Orientation: %s", OrientationName(display.native_orientation));

    Column boot = NextColumn(font, 1);
    boot.Title("Boot Settings:");
    boot.Text("Screen: %dx%d (%s)", DRI_Startup.override_width, DRI_Startup.override_height,
              DRI_Startup.developer_windowed ? "window" : "fullscreen");
    if (engine.autoscale) {
        boot.Text("%s", "Autoscaling");
        boot.Text("Scale X %.3f", engine.autoscale_scale_x);
        boot.Text("Scale Y %.3f", engine.autoscale_scale_y);
        boot.Text("Offset X %.3f", engine.autoscale_offset_x);
        boot.Text("Offset Y %.3f", engine.autoscale_offset_y);
    } else {
        boot.Text("%s", "Not autoscaling");
    }
    if (engine.overlay_zoom != 1.0f) {
        boot.Skip();
        boot.Text("%s", "Overlay Zoom");
        boot.Text("Zoom %.3f", engine.overlay_zoom);
        boot.Text("Offset X %.3f", static_cast<double>(engine.overlay_zoom_offset_x));
        boot.Text("Offset Y %.3f", static_cast<double>(engine.overlay_zoom_offset_y));
    }

    Column program = NextColumn(font, 2);
    program.Title("Program:");
    if (DRI_Program) {
        const dr_program_t& p = *DRI_Program;
        program.Text("Current size %dx%d", p.parameters.width, p.parameters.height);
        program.Text("Ref size %dx%d", p.parameters.reference_width, p.parameters.reference_height);
        program.Text("Validated size %dx%d", engine.current_parameters.width, engine.current_parameters.height);
        program.Text("Title: %.*s", static_cast<int>(sizeof(p.title)), p.title);
        program.Text("User dir name: %.*s", static_cast<int>(sizeof(p.user_dir_name)), p.user_dir_name);
        program.Text("Version: %.*s", static_cast<int>(sizeof(p.version)), p.version);
    }

    Column system = NextColumn(font, 3);
    system.Title("System:");
    system.Text("Native platform: %s", DRI_GetPlatformName(DRI_PlatformInfo.platform_id));
    system.Text("Mouse %d, %d", Key(kKeyMouseX), Key(kKeyMouseY));

    // No resource tables exist yet: every count is 0.
    Column resources = NextColumn(font, 4);
    resources.Title("Resources:");
    resources.Text("Bitmaps: %d / %d", 0, kMaxBitmaps);
    resources.Text("Sounds: %d / %d", 0, kMaxSounds);
    resources.Text("Fonts: %d / %d", 0, kMaxFonts);
    resources.Text("Shaders: %d / %d", 0, kMaxShaders);

    Color(1.0f, 1.0f, 1.0f);
}

// --- Console step ---

// Slides the console and blinks its caret while logging is on, then lets it draw itself.
void StepConsole(float dt) {
    dr_log_state_t& state = DRI_LogState;
    if (state.enabled.load()) DRI_AdvanceConsole(&state, dt);
    DRI_DrawConsole(&state);
}

void RunDeveloperTools(float dt) {
    dr_overlay_state_t& overlays = DRI_Overlays;
    if (!overlays.monitor) overlays.monitor = DRI_CreateMemoryMonitor();
    DRI_SampleMemoryUsage(overlays.monitor);
    if (Key(kKeyF1)) {
        const float x = 100.0f;
        const float y = 50.0f;
        G()->DR_Graphics_DrawText(DefaultFont(), &x, &y, "%.0f", overlays.counter.fps);
    }
    if (Key(kKeyF2)) DRI_DrawMemoryOverlay(overlays.monitor);
    if (Key(kKeyF3)) DrawFrameTimeGraph(&overlays.frame_times, dt);
    if (Key(kKeyF4) & 1) dr->DR_Call("ListResourceUsage", nullptr);
    if (Key(kKeyF5) & 1) dr->DR_Call("Cache", "ReloadResources");
}

// One series' colour with full alpha, and its panel line.
struct SeriesLine {
    dr_color_t color;
    const char* format;
    int key;
    int peak;
};

}  // namespace

dr_memory_monitor_t* DRI_CreateMemoryMonitor() {
    dr_memory_monitor_t* monitor = new dr_memory_monitor_t();
    monitor->shown_maximum = 33554432u;
    monitor->pixels_per_sample = 2;
    monitor->pixels_per_step = 10;
    monitor->width = 800;
    monitor->height = 600;
    monitor->step = 10485760u;
    return monitor;
}

void DRI_ReadOverlayFeatures() {
    dr_overlay_state_t& overlays = DRI_Overlays;
    overlays.show_info = dr->DR_ProductFeatureExists("SHOW_INFO");
    overlays.features_read = true;
}

void DRI_DrawEngineOverlays(float dt) {
    dr_overlay_state_t& overlays = DRI_Overlays;
    if (!overlays.features_read) DRI_ReadOverlayFeatures();
    CountFrame(&overlays.counter, dt);
    // The overlays' lines never wrap, whatever wrap width the program's drawing left behind
    // (a fresh text state wraps at every space).
    if (DRI_FeatureFlags.show_fps || DRI_Engine.developer_mode || overlays.show_info) TextWrap(0.0f);
    if (DRI_FeatureFlags.show_fps) DrawFrameRate(overlays.counter);
    if (DRI_Engine.developer_mode) RunDeveloperTools(dt);
    if ((DRI_Engine.developer_mode && Key(kKeyF6)) || overlays.show_info) DrawInformationPanel();
    StepConsole(dt);
}

void DRI_SampleMemoryUsage(dr_memory_monitor_t* monitor) {
    if (!monitor) return;
    monitor->sample_calls++;
    if (monitor->sample_calls % 30 != 0) return;
    dr->DR_Call("RefreshMemUsageEstimates", "");
    const int total = Key(kKeyMemTotal);
    const int system = Key(kKeyMemSystem);
    const int gpu = Key(kKeyMemGpu);
    const int sound = Key(kKeyMemSound);
    const int vertex = Key(kKeyMemVertex);

    const Array<int>& totals = monitor->total_history;
    const int count = totals.Count();
    if (count >= 4) {
        bool steady = true;
        for (int i = count - 4; i < count; i++) steady = steady && totals[i] == total;
        if (steady) return;
    }
    monitor->total_history.Add(total);
    monitor->gpu_history.Add(gpu);
    monitor->system_history.Add(system);
    monitor->sound_history.Add(sound);
    monitor->vertex_history.Add(vertex);
    if (total > monitor->peak_total) monitor->peak_total = total;
    if (gpu > monitor->peak_gpu) monitor->peak_gpu = gpu;
    if (system > monitor->peak_system) monitor->peak_system = system;
    if (sound > monitor->peak_sound) monitor->peak_sound = sound;
    if (vertex > monitor->peak_vertex) monitor->peak_vertex = vertex;

    const float samples_width = static_cast<float>(monitor->total_history.Count()) * monitor->pixels_per_sample;
    if (0.75f * static_cast<float>(monitor->width) < samples_width) {
        monitor->total_history.RemoveAt(0);
        monitor->gpu_history.RemoveAt(0);
        monitor->system_history.RemoveAt(0);
        monitor->sound_history.RemoveAt(0);
        monitor->vertex_history.RemoveAt(0);
    }
}

void DRI_DrawMemoryGrid(dr_memory_monitor_t* monitor) {
    const float ox = static_cast<float>(monitor->origin_x);
    const float oy = static_cast<float>(monitor->origin_y);
    const float w = static_cast<float>(monitor->width);
    const float h = static_cast<float>(monitor->height);
    G()->DR_Graphics_SetBlend(1);
    Alpha(0.6f);
    Color(0.0f, 0.0f, 0.0f);
    Rect(ox, oy, w, h);
    Color(0.9f, 0.9f, 0.9f);
    Alpha(1.0f);
    Rect(ox, oy + h, w, 4.0f);
    TextAlign(4);
    TextTransform(0.7f, 0.7f, 0.0f);
    if (monitor->step == 0 || monitor->step > monitor->shown_maximum) return;
    const uint32_t lines = monitor->shown_maximum / monitor->step;
    for (uint32_t i = 0; i < lines; i++) {
        const float y = oy + h - static_cast<float>(i) * static_cast<float>(monitor->pixels_per_step);
        Color(0.4f, 0.4f, 0.4f);
        Rect(ox, y, w, 1.0f);
        Color(0.7f, 0.7f, 0.7f);
        const uint64_t bytes = static_cast<uint64_t>(i) * monitor->step;
        if (bytes >= static_cast<uint64_t>(kMebibyte)) {
            const float x = ox + 5.0f;
            G()->DR_Graphics_DrawText(monitor->font, &x, &y, "%d MB", static_cast<int>(bytes / kMebibyte));
        }
    }
}

void DRI_DrawMemorySeries(dr_memory_monitor_t* monitor, const Array<int>& history, const dr_color_t& color) {
    const int count = history.Count();
    if (count < 2 || monitor->step == 0) return;
    G()->DR_Graphics_SetColorWithAlpha(&color);
    const float scale = static_cast<float>(monitor->pixels_per_step) / static_cast<float>(monitor->step);
    int spacing = monitor->width / count;
    if (spacing > monitor->pixels_per_sample) spacing = monitor->pixels_per_sample;
    const int bases = monitor->stacking_bases.Count();
    for (int i = 0; i < count; i++) {
        const float v = static_cast<float>(history[i]);
        const float b = i < bases ? static_cast<float>(monitor->stacking_bases[i]) : 0.0f;
        const float x = static_cast<float>(monitor->origin_x + 50 + i * spacing);
        const float y = static_cast<float>(static_cast<int>(
            static_cast<float>(monitor->origin_y + monitor->height) - scale * (v + b)));
        const float height = static_cast<float>(static_cast<int>(scale * v));
        Rect(x, y, static_cast<float>(monitor->pixels_per_sample), height);
    }
    for (int i = 0; i < count && i < bases; i++) monitor->stacking_bases[i] += history[i];
}

void DRI_DrawMemoryOverlay(dr_memory_monitor_t* monitor) {
    if (!monitor || !DRI_Program) return;
    if (!monitor->font_taken) {
        monitor->font = dr->fs->DR_FileSystem_FileExists(kConsoleFont) ? G()->DR_Graphics_GetFont(kConsoleFont)
                                                                       : DefaultFont();
        monitor->font_taken = true;
    }
    monitor->origin_x = 50;
    monitor->origin_y = 50;
    monitor->width = DRI_Program->parameters.width - 100;
    monitor->height = DRI_Program->parameters.height - 100;
    const uint32_t steps = monitor->step ? monitor->shown_maximum / monitor->step : 0;
    monitor->pixels_per_step = steps ? monitor->height / static_cast<int>(steps) : 0;
    if (monitor->pixels_per_step < 2) monitor->pixels_per_step = 2;
    for (int total : monitor->total_history) {
        if (total > 0 && static_cast<uint32_t>(total) > monitor->shown_maximum) monitor->shown_maximum += 2 * monitor->step;
    }

    DRI_DrawMemoryGrid(monitor);
    monitor->stacking_bases.Clear();
    for (int i = 0; i < monitor->total_history.Count(); i++) monitor->stacking_bases.Add(0);
    Color(1.0f, 1.0f, 1.0f);

    const SeriesLine series[] = {
        {{0.3f, 0.9f, 0.3f, 1.0f}, "Sound %.1f MB (peak %.1f MB)", kKeyMemSound, monitor->peak_sound},
        {{0.9f, 0.3f, 0.3f, 1.0f}, "GPU %.1f MB (peak %.1f MB)", kKeyMemGpu, monitor->peak_gpu},
        {{0.3f, 0.3f, 0.9f, 1.0f}, "System mem %.1f MB (peak %.1f MB)", kKeyMemSystem, monitor->peak_system},
        {{0.9f, 0.9f, 0.3f, 1.0f}, "Vertex data %.1f MB (peak %.1f MB)", kKeyMemVertex, monitor->peak_vertex},
    };
    DRI_DrawMemorySeries(monitor, monitor->sound_history, series[0].color);
    DRI_DrawMemorySeries(monitor, monitor->gpu_history, series[1].color);
    DRI_DrawMemorySeries(monitor, monitor->system_history, series[2].color);
    DRI_DrawMemorySeries(monitor, monitor->vertex_history, series[3].color);

    TextTransform(1.0f, 1.0f, 0.0f);
    TextAlign(0);
    const float px = static_cast<float>(monitor->origin_x) + static_cast<float>(monitor->width) * 0.6f;
    float py = static_cast<float>(monitor->origin_y) + static_cast<float>(monitor->height) * 0.4f;
    const float line = DefaultLineHeight() + 3.0f;
    Color(0.0f, 0.0f, 0.0f);
    Alpha(0.5f);
    Rect(px - 5.0f, py - 5.0f, 300.0f, 5.0f * line + 5.0f);
    // The panel lists system, GPU, sound and vertex data, in that order.
    const int order[] = {2, 1, 0, 3};
    for (int index : order) {
        const SeriesLine& s = series[index];
        G()->DR_Graphics_SetColorWithAlpha(&s.color);
        G()->DR_Graphics_DrawText(monitor->font, &px, &py, s.format, ToMebibytes(Key(s.key)), ToMebibytes(s.peak));
        py += line;
    }
    py += line;
    Color(1.0f, 1.0f, 1.0f);
    G()->DR_Graphics_DrawText(monitor->font, &px, &py, "Total %.1f MB (peak %.1f MB)", ToMebibytes(Key(kKeyMemTotal)),
                              ToMebibytes(monitor->peak_total));
    Color(1.0f, 1.0f, 1.0f);
    TextAlign(0);
}

void DRI_DrawTimeDeltaTest(dr_time_delta_test_t* test, float dt) {
    if (!test || !DRI_Program) return;
    test->cycle_timer += dt;
    if (test->cycle_timer > 3.0) test->cycle_timer = 0.0;

    Array<float>& history = test->history;
    history.Add(dt);
    for (int i = history.Count() - 1; i > 0; i--) history[i] = history[i - 1];
    history[0] = dt;
    const int width = DRI_Program->parameters.width;
    const int height = DRI_Program->parameters.height;
    if (history.Count() > width && history.Count() > 0) history.RemoveAt(history.Count() - 1);

    TextTransform(1.0f, 1.0f, 0.0f);
    TextAlign(0);
    Alpha(1.0f);
    Color(1.0f, 1.0f, 1.0f);
    G()->DR_Graphics_SetBlend(1);
    Alpha(0.8f);
    for (int i = 0; i < history.Count(); i++) Rect(static_cast<float>(i), 5.0f, 1.0f, 3000.0f * history[i]);
    Color(0.0f, 1.0f, 0.0f);
    Rect(0.0f, 5.0f + 3000.0f / 30.0f, static_cast<float>(width), 1.0f);
    Rect(0.0f, 5.0f + 3000.0f / 60.0f, static_cast<float>(width), 1.0f);
    Rect(static_cast<float>(test->cycle_timer / 3.0 * width), 0.75f * static_cast<float>(height), 23.0f, 23.0f);
}

dr_overlay_state_t::~dr_overlay_state_t() { delete monitor; }

void DRI_FreeMemoryMonitor() {
    delete DRI_Overlays.monitor;
    DRI_Overlays.monitor = nullptr;
}

void DRI_ResetOverlays() {
    dr_overlay_state_t& overlays = DRI_Overlays;
    DRI_FreeMemoryMonitor();
    overlays.counter = dr_frame_rate_counter_t{};
    overlays.frame_times = dr_frame_time_graph_t{};
    overlays.frame_times.top = 0.1f;
    overlays.time_delta_test.history.Clear();
    overlays.time_delta_test.cycle_timer = 0.0;
    overlays.features_read = false;
    overlays.show_info = false;
}
