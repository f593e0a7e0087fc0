// The gloomkin executable: opens a window (or an offscreen surface) with an
// OpenGL ES 3 context, draws a moving test picture and can save it as PNG.
#define SDL_MAIN_HANDLED
#include <GLES3/gl3.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <png.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "platform/linux/linux_options.h"

static const int kWidth = 1280;
static const int kHeight = 720;
static const int kDefaultHeadlessFrames = 120;

static FILE* log_file = nullptr;

// Writes one line to stdout and to the log file.
static void LogLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    printf("\n");
    fflush(stdout);
    if (log_file) {
        va_start(args, format);
        vfprintf(log_file, format, args);
        va_end(args);
        fprintf(log_file, "\n");
        fflush(log_file);
    }
}

// Writes one error line to stderr and to the log file.
static void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(stderr, "gloomkin: ");
    vfprintf(stderr, format, args);
    va_end(args);
    fprintf(stderr, "\n");
    if (log_file) {
        va_start(args, format);
        fprintf(log_file, "ERROR: ");
        vfprintf(log_file, format, args);
        va_end(args);
        fprintf(log_file, "\n");
        fflush(log_file);
    }
}

// In AddressSanitizer builds: the GL driver is unloaded when SDL shuts video
// down, and the driver's own allocations left at exit would then be reported
// without a library name. Keeping every loaded library until exit lets the
// leak check see the driver's memory and name it.
static void KeepLoadedLibrariesUntilExit() {
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) {
                void* handle = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
                if (handle) dlclose(handle);
            }
            return 0;
        },
        nullptr);
#endif
}

static bool HasDisplay() {
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}

static const char* GLText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? (const char*)text : "unknown";
}

static void FillRectangle(int x, int y, int width, int height, float r, float g, float b) {
    glScissor(x, y, width, height);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A test picture: a background that slowly changes colour and four coloured
// bars that move across it.
static void DrawFrame(int frame, int width, int height) {
    float t = frame / 60.0f;
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.10f + 0.10f * SDL_sinf(t), 0.12f, 0.20f + 0.10f * SDL_cosf(t * 0.7f), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    static const float colours[4][3] = {
        {0.90f, 0.25f, 0.20f}, {0.95f, 0.80f, 0.20f}, {0.25f, 0.75f, 0.35f}, {0.30f, 0.50f, 0.95f}};
    glEnable(GL_SCISSOR_TEST);
    int bar_width = width / 8;
    int bar_height = height / 6;
    for (int i = 0; i < 4; i++) {
        int travel = width - bar_width;
        int x = (int)((0.5f + 0.5f * SDL_sinf(t * (0.8f + 0.3f * i) + i)) * travel);
        int y = height / 10 + i * (height / 5);
        FillRectangle(x, y, bar_width, bar_height, colours[i][0], colours[i][1], colours[i][2]);
    }
    glDisable(GL_SCISSOR_TEST);
}

// Saves RGBA pixels read from GL (bottom row first) as an RGB PNG.
static bool WritePng(const char* path, int width, int height, const std::vector<unsigned char>& rgba) {
    std::vector<unsigned char> rgb((size_t)width * height * 3);
    for (int y = 0; y < height; y++) {
        const unsigned char* source = &rgba[(size_t)(height - 1 - y) * width * 4];
        unsigned char* target = &rgb[(size_t)y * width * 3];
        for (int x = 0; x < width; x++) {
            target[x * 3 + 0] = source[x * 4 + 0];
            target[x * 3 + 1] = source[x * 4 + 1];
            target[x * 3 + 2] = source[x * 4 + 2];
        }
    }
    FILE* file = fopen(path, "wb");
    if (!file) {
        LogError("cannot create the screenshot '%s'.", path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;  // survives the error jump out of libpng
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; y++) png_write_row(png, &rgb[(size_t)y * width * 3]);
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    if (fclose(file) != 0) ok = false;
    if (!ok) {
        LogError("cannot write the screenshot '%s'.", path);
        unlink(path);
    }
    return ok;
}

static bool ReadFramebuffer(int width, int height, std::vector<unsigned char>* rgba) {
    rgba->assign((size_t)width * height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        LogError("reading the framebuffer failed (GL error 0x%x).", error);
        return false;
    }
    return true;
}

// Runs the frames; false when the screenshot could not be taken or written.
static bool Run(SDL_Window* window, const LinuxOptions& options, bool headless) {
    int target = options.frames;
    if (headless && target == 0) target = kDefaultHeadlessFrames;
    int frame = 0;
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    bool captured = false;
    for (;;) {
        bool closed = false;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) closed = true;
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) closed = true;
        }
        SDL_GL_GetDrawableSize(window, &width, &height);
        DrawFrame(frame, width, height);
        frame++;
        bool last = closed || (target > 0 && frame >= target);
        // The back buffer is read before the swap, while it holds this frame.
        if (last && options.screenshot) captured = ReadFramebuffer(width, height, &pixels);
        SDL_GL_SwapWindow(window);
        if (last) break;
    }
    LogLine("Frames: %d", frame);
    if (!options.screenshot) return true;
    if (!captured || !WritePng(options.screenshot, width, height, pixels)) return false;
    LogLine("Screenshot: %s (%dx%d)", options.screenshot, width, height);
    return true;
}

int main(int argc, char** argv) {
    LinuxOptions options;
    if (!DRI_ParseLinuxOptions(argc, argv, &options)) return 2;
    DRI_LinuxOptions = options;
    if (options.log && !(log_file = fopen(options.log, "w"))) {
        LogError("cannot create the log file '%s'.", options.log);
        return 1;
    }

    bool headless = options.headless || !HasDisplay();
    if (headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    int result = 1;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        LogError("cannot start the video system: %s", SDL_GetError());
        goto done;
    }
    LogLine("Video driver: %s%s", SDL_GetCurrentVideoDriver(), headless ? " (headless)" : "");

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow("Gloomkin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth,
                              kHeight, SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE));
    if (!window) {
        LogError("cannot create the window: %s", SDL_GetError());
        goto done;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        LogError("cannot create an OpenGL ES 3.0 context: %s", SDL_GetError());
        goto done;
    }
    KeepLoadedLibrariesUntilExit();
    SDL_GL_SetSwapInterval(headless ? 0 : 1);
    {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        LogLine("GL_VERSION: %s", GLText(GL_VERSION));
        LogLine("GL_RENDERER: %s", GLText(GL_RENDERER));
        LogLine("Size: %dx%d", width, height);
    }
    if (Run(window, options, headless)) result = 0;

done:
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    if (log_file) fclose(log_file);
    return result;
}
