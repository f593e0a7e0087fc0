// The platform contract: everything the engine asks of the operating system
// layer (window, device facts, directories, randomness, GL context, sound).
#pragma once

#include <stdint.h>

struct dr_parameters_t;
class SoundImplementation;
template <typename T>
class Array;

// The platform id the engine runs with. Linux keeps the mobile platform's id
// and its rules (configuration variants, size classes); only the OS text
// reports Linux.
enum { DRI_PLATFORM_ID = 3 };

// Platform information, cleared and filled by the engine's pre-initialisation
// from the device facts below; the string commands report it.
struct dr_platform_info_t {
    int32_t platform_id;     // DRI_PLATFORM_ID
    int32_t screen_size_id;  // device class: 2 on a tablet-class device, else 0
    int32_t desktop_width;
    int32_t desktop_height;
    char device_model[32];   // the machine identifier
    char os[256];            // "<system name> <system version>"
    char unique_id[5];       // "0000"
    char cpu_desc[256];      // empty when unknown
    char gpu_desc[256];      // the GL renderer name, filled once a context exists
    uint64_t memory_bytes;   // 0 when unknown
};
extern dr_platform_info_t DRI_PlatformInfo;

// The screen facts the platform reports; the engine completes the rest.
struct dr_display_info_t {
    int32_t width;               // screen-buffer size in pixels
    int32_t height;
    uint8_t fixed_resolution;    // also called the display-rotation flag
    int32_t native_orientation;  // orientation code 1 to 8
    int32_t desktop_width;
    int32_t desktop_height;
    // Set when the screen turns with the device, so that a program upright in the other
    // orientation runs turned sideways; a desktop window never turns.
    uint8_t turns_with_device;
};

// One display mode of a context's resolution list.
struct dr_resolution_t {
    int32_t width;
    int32_t height;
};

// Popup results the message box answers.
enum { DRI_POPUP_RESULT_CONTINUE = 4 };

// Shows a message box (kind 1 "Warning", 2 "Error", any other "Info") without
// waiting for the user; always answers 4 ("CONTINUE"). A null text shows nothing.
int DRI_PlatformMessageBox(int kind, int button_set, const char* text);

// Switches message boxes off (the configuration's NO_POPUPS).
void DRI_PlatformSetNoPopups(bool no_popups);
bool DRI_PlatformGetNoPopups();

// Creates the window (and its surface); false when it cannot.
bool DRI_PlatformCreateWindow();
void DRI_PlatformDestroyWindow();

// True on a tablet-class device (also called DRI_IsTabletDevice).
bool DRI_PlatformIsTablet();

// The platform's own size test: a size the screen can show.
bool DRI_PlatformIsResolutionSupported(int width, int height);

// Fills width, height and the fixed-resolution flag; orientation and desktop
// size are left to the engine (also called DRI_GetNativeScreenSize).
void DRI_PlatformGetDisplayInfo(dr_display_info_t* info);

// The display's scale factor: framebuffer pixels per window unit of the
// program's window (above 1 on high-density displays); 1 without a window.
float DRI_PlatformGetScreenScale();

// Writes the device fact "Name", "Model", "SystemName" or "SystemVersion"
// (names compared without case) into the buffer, "UNKNOWN" for any other;
// answers the text's length (also called DRI_GetDeviceInfo).
int DRI_PlatformGetDeviceInfo(char* buffer, int size, const char* name);

// The platform's sound implementation, created on demand; null without sound.
SoundImplementation* DRI_PlatformCreateSoundImplementation();
void DRI_PlatformReleaseSoundImplementation();

// The platform's string commands; null for a command it does not answer
// (also called DRI_PlatformCommand). Replies stay valid until the next call.
const char* DRI_PlatformCommands(const char* command, const char* parameter);

// The platform's native file dialog: the chosen path, or null when it gives no answer (the
// file system then tells that the dialog is missing). Valid until the thread asks again.
const char* DRI_PlatformShowNativeFileDialog(const char* start_path, const char* wildcards, int flag);

// 8 bytes from the system random device; 0 when it cannot be read.
uint64_t DR_GetRandomNumber();

// Does nothing.
void DR_PlatformNoOperationA();

// Base directories of "res://" and of the user's documents. Each writes the
// path and answers its length; a path that does not fit the buffer is
// refused (answers 0, the buffer holds the empty text), never cut.
int DRI_GetBundleDirectory(char* buffer, int size);
int DRI_GetDocumentsDirectory(char* buffer, int size);

// The command line the program was started with, its arguments joined by blanks (the
// engine reads "--features" and "--launch-uri" from it); null when there is none. The
// platform keeps it alive until after the engine's shutdown.
const char* DRI_PlatformGetCommandLine();

// The user's preferred language reduced to a short code ("en", "pt-BR",
// "zh-CN"); answers its length, 0 (empty text) when there is none or it does
// not fit.
int DRI_GetPreferredLanguage(char* buffer, int size);

// Runs one engine frame; false once the engine is shutting down.
bool DRI_PlatformRunFrame();

// The platform's GL context for the renderer. Other names of the same
// operations: CreateContext (Create), SetVideoMode (ApplyDisplayParameters),
// GetDisplayCount (GetNumDisplays), GetProcAddress (GetFunction),
// ListResolutions (GetSupportedResolutions), DestroyContext (Release),
// EndFrame (SwapBuffers).
class ContextImplementation {
public:
    virtual ~ContextImplementation() {}
    // Applies width, height and the windowed flag of the display parameters;
    // answers 0 on success or an error code.
    virtual int ApplyDisplayParameters(const dr_parameters_t* parameters) = 0;
    // GL name of the on-screen framebuffer.
    virtual uint32_t GetDefaultFramebuffer() = 0;
    virtual int GetNumDisplays() = 0;
    virtual void GetDesktopSize(int display, int* width, int* height) = 0;
    // A GL entry point by name; null (and a log line) when missing.
    virtual void* GetFunction(const char* name) = 0;
    // Appends the display's modes; only called when lists_resolutions is set.
    virtual void GetSupportedResolutions(int display, Array<dr_resolution_t>* modes) = 0;
    // Creates the context on the window; gl_version is the requested version
    // override, 0 for none.
    virtual bool Create(void* window, const dr_parameters_t* parameters, int gl_version) = 0;
    // Called by the renderer after it has loaded the GL entry points.
    virtual void OnFunctionsLoaded(const dr_parameters_t* parameters) = 0;
    virtual bool IsResolutionSupported(int width, int height) = 0;
    virtual void SetSwapInterval(int interval) = 0;
    virtual void Release() = 0;
    // Presents the finished frame.
    virtual void SwapBuffers() = 0;

    // Whether this context keeps a list of display modes.
    bool lists_resolutions = false;
};

// The platform's one GL context implementation; it lives as long as the process.
ContextImplementation* DRI_PlatformGetRenderingContext();
