// The Linux GL context implementation over the shell's SDL window.
#include "platform/linux/context_imp_linux.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <dlfcn.h>
#include <string.h>

#include "engine/core/log.h"
#include "engine/core/program.h"
#include "platform/linux/display_modes.h"
#include "platform/linux/linux_window.h"

namespace {

struct LinkedFunction {
    const char* name;
    void* address;
};

#define DRI_ES2(name) {#name, (void*)&name}
// The OpenGL ES 2.0 core functions, sorted by name.
const LinkedFunction kES2Functions[] = {
    DRI_ES2(glActiveTexture), DRI_ES2(glAttachShader), DRI_ES2(glBindAttribLocation),
    DRI_ES2(glBindBuffer), DRI_ES2(glBindFramebuffer), DRI_ES2(glBindRenderbuffer),
    DRI_ES2(glBindTexture), DRI_ES2(glBlendColor), DRI_ES2(glBlendEquation),
    DRI_ES2(glBlendEquationSeparate), DRI_ES2(glBlendFunc), DRI_ES2(glBlendFuncSeparate),
    DRI_ES2(glBufferData), DRI_ES2(glBufferSubData), DRI_ES2(glCheckFramebufferStatus),
    DRI_ES2(glClear), DRI_ES2(glClearColor), DRI_ES2(glClearDepthf), DRI_ES2(glClearStencil),
    DRI_ES2(glColorMask), DRI_ES2(glCompileShader), DRI_ES2(glCompressedTexImage2D),
    DRI_ES2(glCompressedTexSubImage2D), DRI_ES2(glCopyTexImage2D), DRI_ES2(glCopyTexSubImage2D),
    DRI_ES2(glCreateProgram), DRI_ES2(glCreateShader), DRI_ES2(glCullFace),
    DRI_ES2(glDeleteBuffers), DRI_ES2(glDeleteFramebuffers), DRI_ES2(glDeleteProgram),
    DRI_ES2(glDeleteRenderbuffers), DRI_ES2(glDeleteShader), DRI_ES2(glDeleteTextures),
    DRI_ES2(glDepthFunc), DRI_ES2(glDepthMask), DRI_ES2(glDepthRangef), DRI_ES2(glDetachShader),
    DRI_ES2(glDisable), DRI_ES2(glDisableVertexAttribArray), DRI_ES2(glDrawArrays),
    DRI_ES2(glDrawElements), DRI_ES2(glEnable), DRI_ES2(glEnableVertexAttribArray),
    DRI_ES2(glFinish), DRI_ES2(glFlush), DRI_ES2(glFramebufferRenderbuffer),
    DRI_ES2(glFramebufferTexture2D), DRI_ES2(glFrontFace), DRI_ES2(glGenBuffers),
    DRI_ES2(glGenFramebuffers), DRI_ES2(glGenRenderbuffers), DRI_ES2(glGenTextures),
    DRI_ES2(glGenerateMipmap), DRI_ES2(glGetActiveAttrib), DRI_ES2(glGetActiveUniform),
    DRI_ES2(glGetAttachedShaders), DRI_ES2(glGetAttribLocation), DRI_ES2(glGetBooleanv),
    DRI_ES2(glGetBufferParameteriv), DRI_ES2(glGetError), DRI_ES2(glGetFloatv),
    DRI_ES2(glGetFramebufferAttachmentParameteriv), DRI_ES2(glGetIntegerv),
    DRI_ES2(glGetProgramInfoLog), DRI_ES2(glGetProgramiv), DRI_ES2(glGetRenderbufferParameteriv),
    DRI_ES2(glGetShaderInfoLog), DRI_ES2(glGetShaderPrecisionFormat), DRI_ES2(glGetShaderSource),
    DRI_ES2(glGetShaderiv), DRI_ES2(glGetString), DRI_ES2(glGetTexParameterfv),
    DRI_ES2(glGetTexParameteriv), DRI_ES2(glGetUniformLocation), DRI_ES2(glGetUniformfv),
    DRI_ES2(glGetUniformiv), DRI_ES2(glGetVertexAttribPointerv), DRI_ES2(glGetVertexAttribfv),
    DRI_ES2(glGetVertexAttribiv), DRI_ES2(glHint), DRI_ES2(glIsBuffer), DRI_ES2(glIsEnabled),
    DRI_ES2(glIsFramebuffer), DRI_ES2(glIsProgram), DRI_ES2(glIsRenderbuffer), DRI_ES2(glIsShader),
    DRI_ES2(glIsTexture), DRI_ES2(glLineWidth), DRI_ES2(glLinkProgram), DRI_ES2(glPixelStorei),
    DRI_ES2(glPolygonOffset), DRI_ES2(glReadPixels), DRI_ES2(glReleaseShaderCompiler),
    DRI_ES2(glRenderbufferStorage), DRI_ES2(glSampleCoverage), DRI_ES2(glScissor),
    DRI_ES2(glShaderBinary), DRI_ES2(glShaderSource), DRI_ES2(glStencilFunc),
    DRI_ES2(glStencilFuncSeparate), DRI_ES2(glStencilMask), DRI_ES2(glStencilMaskSeparate),
    DRI_ES2(glStencilOp), DRI_ES2(glStencilOpSeparate), DRI_ES2(glTexImage2D),
    DRI_ES2(glTexParameterf), DRI_ES2(glTexParameterfv), DRI_ES2(glTexParameteri),
    DRI_ES2(glTexParameteriv), DRI_ES2(glTexSubImage2D), DRI_ES2(glUniform1f), DRI_ES2(glUniform1fv),
    DRI_ES2(glUniform1i), DRI_ES2(glUniform1iv), DRI_ES2(glUniform2f), DRI_ES2(glUniform2fv),
    DRI_ES2(glUniform2i), DRI_ES2(glUniform2iv), DRI_ES2(glUniform3f), DRI_ES2(glUniform3fv),
    DRI_ES2(glUniform3i), DRI_ES2(glUniform3iv), DRI_ES2(glUniform4f), DRI_ES2(glUniform4fv),
    DRI_ES2(glUniform4i), DRI_ES2(glUniform4iv), DRI_ES2(glUniformMatrix2fv),
    DRI_ES2(glUniformMatrix3fv), DRI_ES2(glUniformMatrix4fv), DRI_ES2(glUseProgram),
    DRI_ES2(glValidateProgram), DRI_ES2(glVertexAttrib1f), DRI_ES2(glVertexAttrib1fv),
    DRI_ES2(glVertexAttrib2f), DRI_ES2(glVertexAttrib2fv), DRI_ES2(glVertexAttrib3f),
    DRI_ES2(glVertexAttrib3fv), DRI_ES2(glVertexAttrib4f), DRI_ES2(glVertexAttrib4fv),
    DRI_ES2(glVertexAttribPointer), DRI_ES2(glViewport),
};
#undef DRI_ES2

const int kES2FunctionCount = (int)(sizeof(kES2Functions) / sizeof(kES2Functions[0]));

// The GLES library this program is linked against; it exports exactly the core functions
// of every OpenGL ES version it supports.
void* GLESLibrary() {
    static void* library = dlopen("libGLESv2.so.2", RTLD_LAZY | RTLD_NOLOAD);
    return library;
}

// A core function of a later OpenGL ES version: one the GLES library exports.
bool IsCoreFunction(const char* name) {
    void* library = GLESLibrary();
    return library && dlsym(library, name) != nullptr;
}

// The vendor family of an extension function ("KHR" of glDebugMessageCallbackKHR): the
// trailing capitals after a lower-case letter or digit, at least two of them.
bool ExtensionFamily(const char* name, char* family, size_t size) {
    size_t length = strlen(name);
    size_t start = length;
    while (start > 0 && name[start - 1] >= 'A' && name[start - 1] <= 'Z') start--;
    size_t count = length - start;
    if (count < 2 || count + 1 > size || start == 0) return false;
    char before = name[start - 1];
    if (!((before >= 'a' && before <= 'z') || (before >= '0' && before <= '9'))) return false;
    memcpy(family, name + start, count + 1);
    return true;
}

// Whether the current context advertises an extension of that family ("GL_KHR_...").
bool FamilyAdvertised(const char* family) {
    const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
    if (!extensions) return false;
    char prefix[40];
    snprintf(prefix, sizeof(prefix), "GL_%s_", family);
    for (const char* at = strstr(extensions, prefix); at; at = strstr(at + 1, prefix))
        if (at == extensions || at[-1] == ' ') return true;
    return false;
}

void* Missing(const char* name) {
    DR_Log(2, "Linux context failed to get function '%s'.", name ? name : "");
    return nullptr;
}

}  // namespace

void* DRI_GetLinkedES2Function(const char* name) {
    if (!name) return nullptr;
    int low = 0, high = kES2FunctionCount - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = strcmp(name, kES2Functions[middle].name);
        if (order == 0) return kES2Functions[middle].address;
        if (order < 0) high = middle - 1;
        else low = middle + 1;
    }
    return nullptr;
}

int DRI_GetLinkedES2FunctionCount() { return kES2FunctionCount; }

ContextImpLinux* ContextImpLinux::GetInstance() {
    static ContextImpLinux* instance = new ContextImpLinux();  // lives as long as the process
    return instance;
}

ContextImplementation* DRI_PlatformGetRenderingContext() { return ContextImpLinux::GetInstance(); }

int ContextImpLinux::ApplyDisplayParameters(const dr_parameters_t* parameters) {
    SDL_Window* window = DRI_LinuxWindow.window;
    if (!window || !parameters) return 1;
    if (DRI_LinuxWindow.headless) {
        // Offscreen: only the size matters.
        if (parameters->width > 0 && parameters->height > 0)
            SDL_SetWindowSize(window, parameters->width, parameters->height);
        return 0;
    }
    if (!parameters->windowed)
        return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0 ? 0 : 1;
    if (SDL_SetWindowFullscreen(window, 0) != 0) return 1;
    if (parameters->width > 0 && parameters->height > 0)
        SDL_SetWindowSize(window, parameters->width, parameters->height);
    return 0;
}

uint32_t ContextImpLinux::GetDefaultFramebuffer() { return 0; }

int ContextImpLinux::GetNumDisplays() {
    int count = DRI_LinuxWindow.video_started ? SDL_GetNumVideoDisplays() : 0;
    return count > 0 ? count : 1;
}

void ContextImpLinux::GetDesktopSize(int display, int* width, int* height) {
    if (DRI_LinuxDesktopSize(display, width, height)) return;
    dr_screen_facts_t facts;
    DRI_GetLinuxScreenFacts(&facts);
    DRI_ScreenDesktopSize(&facts, width, height);
}

void* ContextImpLinux::GetFunction(const char* name) {
    if (!name || !name[0]) return Missing(name);
    if (void* linked = DRI_GetLinkedES2Function(name)) return linked;
    if (strncmp(name, "gl", 2) != 0) return Missing(name);
    if (IsCoreFunction(name)) {
        void* address = SDL_GL_GetProcAddress(name);
        return address ? address : dlsym(GLESLibrary(), name);
    }
    // Extension functions: the GL library answers any "gl" name with a do-nothing stub, so
    // only names of an advertised extension family are looked up.
    char family[32];
    if (!ExtensionFamily(name, family, sizeof(family)) || !FamilyAdvertised(family)) return Missing(name);
    void* address = SDL_GL_GetProcAddress(name);
    return address ? address : Missing(name);
}

void ContextImpLinux::GetSupportedResolutions(int display, Array<dr_resolution_t>* modes) {
    DRI_LinuxListDisplayModes(display, modes);
}

bool ContextImpLinux::Create(void* window, const dr_parameters_t* parameters, int gl_version) {
    (void)window;
    (void)parameters;
    (void)gl_version;
    if (!DRI_MakeLinuxWindowCurrent()) {
        DR_Log(1, "Linux context failed to open the OpenGL ES library.");
        return false;
    }
    created_ = true;
    return true;
}

void ContextImpLinux::OnFunctionsLoaded(const dr_parameters_t* parameters) { (void)parameters; }

bool ContextImpLinux::IsResolutionSupported(int width, int height) {
    return DRI_PlatformIsResolutionSupported(width, height);
}

void ContextImpLinux::SetSwapInterval(int interval) {
    if (DRI_LinuxWindow.window && DRI_LinuxWindow.context) SDL_GL_SetSwapInterval(interval);
}

void ContextImpLinux::Release() { created_ = false; }

void ContextImpLinux::SwapBuffers() {}
