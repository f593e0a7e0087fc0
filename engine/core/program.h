// The program descriptor: the one record through which the engine and the program it runs
// meet (interface version, identity, run parameters, callbacks and the services table).
#pragma once

#include <cstddef>
#include <cstdint>

struct dr_api_t;
struct dr_event_t;

// Interface versions are packed as major << 22 | minor << 12 | patch.
constexpr uint32_t DR_MakeVersion(uint32_t major, uint32_t minor, uint32_t patch) {
    return (major << 22) | (minor << 12) | patch;
}
constexpr uint32_t DR_VersionMajor(uint32_t version) { return version >> 22; }
constexpr uint32_t DR_VersionMinor(uint32_t version) { return (version >> 12) & 0x3FF; }
constexpr uint32_t DR_VersionPatch(uint32_t version) { return version & 0xFFF; }

// The interface this engine offers: 15.57.3. Programs built against 15.57 with any
// patch number are accepted.
constexpr uint32_t DR_INTERFACE_VERSION_MAJOR = 15;
constexpr uint32_t DR_INTERFACE_VERSION_MINOR = 57;
constexpr uint32_t DR_INTERFACE_VERSION_PATCH = 3;
constexpr uint32_t DR_INTERFACE_VERSION =
    DR_MakeVersion(DR_INTERFACE_VERSION_MAJOR, DR_INTERFACE_VERSION_MINOR, DR_INTERFACE_VERSION_PATCH);
static_assert(DR_INTERFACE_VERSION == 0x03C39003, "interface version packing");

// Run parameters: embedded in the descriptor, and held twice more by the engine as its
// requested and current parameters. Fixed layout: a separately built program binds to it.
struct dr_parameters_t {
    const char* command_line;  // the engine's command-line text; may be null
    const char* locale;        // the resolved locale, owned by the engine
    int32_t display_index;
    int32_t reference_width;   // the program's design resolution
    int32_t reference_height;
    int32_t width;             // the screen-buffer size the program runs at
    int32_t height;
    uint8_t console;           // the developer console is open
    uint8_t developer_mode;
    uint8_t quit;              // shutdown was signalled; the program polls it
    uint8_t multi_touch;       // several touches or mice are reported
    uint8_t no_sound;          // the null sound implementation is in use
    uint8_t windowed;
    uint8_t reserved[62];      // copied along, never interpreted
};

// The program descriptor. The program owns the record (a static object) and hands the
// engine a pointer to it; the engine writes the services table, the configured identity
// and parameters, and the flags that change at run time.
struct dr_program_t {
    uint32_t interface_version;
    char id[32];
    char title[128];
    char user_dir_name[128];
    char version[16];
    char developer_name[64];
    dr_api_t* api;               // the services table; written by the engine
    dr_parameters_t parameters;
    int (*Init)();               // first frame; nonzero means success
    void (*Shutdown)();          // may be null
    void (*Update)(float dt);    // each frame with a positive delta, dt in seconds
    void (*Draw)(float dt);
    int (*HandleEvent)(dr_event_t* event);  // may be null; the result is ignored
    void* reserved;              // left zero by the program, never read
};

static_assert(offsetof(dr_parameters_t, command_line) == 0, "dr_parameters_t layout");
static_assert(offsetof(dr_parameters_t, locale) == sizeof(void*), "dr_parameters_t layout");
static_assert(offsetof(dr_parameters_t, display_index) == 2 * sizeof(void*), "dr_parameters_t layout");
static_assert(offsetof(dr_parameters_t, width) == 2 * sizeof(void*) + 12, "dr_parameters_t layout");
static_assert(offsetof(dr_parameters_t, console) == 2 * sizeof(void*) + 20, "dr_parameters_t layout");
static_assert(offsetof(dr_parameters_t, windowed) == 2 * sizeof(void*) + 25, "dr_parameters_t layout");
static_assert(offsetof(dr_parameters_t, reserved) == 2 * sizeof(void*) + 26, "dr_parameters_t layout");

static_assert(offsetof(dr_program_t, id) == 4, "dr_program_t layout");
static_assert(offsetof(dr_program_t, title) == 36, "dr_program_t layout");
static_assert(offsetof(dr_program_t, user_dir_name) == 164, "dr_program_t layout");
static_assert(offsetof(dr_program_t, version) == 292, "dr_program_t layout");
static_assert(offsetof(dr_program_t, developer_name) == 308, "dr_program_t layout");
static_assert(offsetof(dr_program_t, api) % sizeof(void*) == 0 &&
                  offsetof(dr_program_t, api) >= 372 && offsetof(dr_program_t, api) < 372 + sizeof(void*),
              "dr_program_t layout");
static_assert(offsetof(dr_program_t, parameters) == offsetof(dr_program_t, api) + sizeof(void*),
              "dr_program_t layout");
static_assert(offsetof(dr_program_t, Init) ==
                  offsetof(dr_program_t, parameters) + sizeof(dr_parameters_t),
              "dr_program_t layout");
static_assert(offsetof(dr_program_t, reserved) == offsetof(dr_program_t, Init) + 5 * sizeof(void*),
              "dr_program_t layout");

// The active descriptor: null until the program is loaded, then the program's own
// record (or the built-in fallback) for the rest of the run.
extern dr_program_t* DRI_Program;
