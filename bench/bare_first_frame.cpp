// The least a program must do to show a first frame: start SDL's video, make the window and
// its OpenGL ES context as the Linux shell does (the same attributes, window flags and version
// order), then present the frames a loading screen stands for at the least before the menu may
// follow: each one cleared and covered by one opaque full-screen textured quad (the least a
// loading screen draws), presented and, headless, waited for as the shell's presents are. With
// no frame count it presents one cleared frame. The start-up benchmark passes the count it
// computes from the loading screen's minimum time and the frame step, and times the program up
// to the line it prints once the last frame is presented.
#define SDL_MAIN_HANDLED
#include <GLES3/gl3.h>
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char* const kVertexSource =
    "attribute vec2 position;\n"
    "varying vec2 uv;\n"
    "void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char* const kFragmentSource =
    "precision mediump float;\n"
    "uniform sampler2D image;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(image, uv); }\n";

GLuint CompileShader(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The program, the quad's vertices and a small opaque texture for the full-screen quad; returns
// false when the program does not link.
bool PrepareQuad() {
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexSource);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentSource);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "image"), 0);

    static const GLfloat kCorners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    enum { kSide = 64 };
    static unsigned char pixels[kSide * kSide * 4];
    for (int i = 0; i < kSide * kSide; i++) {
        pixels[i * 4 + 0] = static_cast<unsigned char>(i);
        pixels[i * 4 + 1] = static_cast<unsigned char>(i >> 6);
        pixels[i * 4 + 2] = 0x40;
        pixels[i * 4 + 3] = 0xff;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return true;
}

SDL_GLContext CreateContext(SDL_Window* window, int major) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    return SDL_GL_CreateContext(window);
}

}  // namespace

// Arguments: "--headless" for SDL's offscreen driver (the benchmark passes it), "--frames N"
// for the frames to present, each covered by the full-screen quad (none: one cleared frame),
// and the window's width and height (default 1280 720).
int main(int argc, char** argv) {
    bool headless = false;
    int frames = 0;
    int width = 1280, height = 720;
    int sizes = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--headless") == 0) {
            headless = true;
        } else if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frames = atoi(argv[++i]);
        } else if (sizes == 0) {
            width = atoi(argv[i]);
            sizes++;
        } else {
            height = atoi(argv[i]);
            sizes++;
        }
    }
    if (frames < 0 || width <= 0 || height <= 0) {
        fprintf(stderr, "bare: a frame count of 0 or more and a positive size, please.\n");
        return 1;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (headless) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "bare: cannot start the video system: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Uint32 flags = SDL_WINDOW_OPENGL | (headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE);
    SDL_Window* window =
        SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window) {
        fprintf(stderr, "bare: cannot create the window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_GLContext context = CreateContext(window, 3);
    if (!context) context = CreateContext(window, 2);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        fprintf(stderr, "bare: cannot make an OpenGL ES context current: %s\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_SetSwapInterval(headless ? 0 : 1);
    glViewport(0, 0, width, height);
    glClearColor(0.05f, 0.04f, 0.08f, 1.0f);
    if (frames > 0 && !PrepareQuad()) {
        fprintf(stderr, "bare: the full-screen quad's program does not link.\n");
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    const int presents = frames > 0 ? frames : 1;
    for (int frame = 0; frame < presents; frame++) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (frames > 0) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        SDL_GL_SwapWindow(window);
        if (headless) glFinish();
    }
    fprintf(stderr, "bare: the last frame was drawn.\n");
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
