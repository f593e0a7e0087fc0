// The Linux GL context implementation the renderer works through: GL entry points, the
// default framebuffer, swap interval and screen questions over the shell's SDL window.
#pragma once

#include "platform/platform.h"

// The context belongs to the shell's window (linux_window.h); this object answers the
// renderer's questions about it. One instance for the process, never destroyed.
class ContextImpLinux : public ContextImplementation {
public:
    static ContextImpLinux* GetInstance();

    // Resizes the window to the parameters' size (windowed) or makes it fill the desktop
    // (full-screen); 0 on success, 1 without a window or when SDL refuses.
    int ApplyDisplayParameters(const dr_parameters_t* parameters) override;
    uint32_t GetDefaultFramebuffer() override;  // 0: the window's own framebuffer
    int GetNumDisplays() override;
    void GetDesktopSize(int display, int* width, int* height) override;
    // OpenGL ES 2 functions come linked from the GLES library; ES 3 functions and extension
    // functions through SDL. A name that is neither a core function nor a function of an
    // advertised extension family answers null and logs "Linux context failed to get
    // function '%s'." at level 2.
    void* GetFunction(const char* name) override;
    // The display's distinct sizes (display_modes.h); the context keeps a mode list.
    void GetSupportedResolutions(int display, Array<dr_resolution_t>* modes) override;
    // True when the shell's window has its context; the context itself is the window's.
    bool Create(void* window, const dr_parameters_t* parameters, int gl_version) override;
    void OnFunctionsLoaded(const dr_parameters_t* parameters) override;
    bool IsResolutionSupported(int width, int height) override;  // DRI_PlatformIsResolutionSupported
    void SetSwapInterval(int interval) override;
    void Release() override;
    void SwapBuffers() override;  // nothing: the shell presents each frame itself

    bool IsCreated() const { return created_; }

private:
    ContextImpLinux() { lists_resolutions = true; }
    bool created_ = false;
};

// The address of an OpenGL ES 2.0 core function as linked from the GLES library; null for
// any other name.
void* DRI_GetLinkedES2Function(const char* name);
// The number of OpenGL ES 2.0 core functions the linked table holds.
int DRI_GetLinkedES2FunctionCount();
