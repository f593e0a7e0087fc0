// The program configuration: "res://prog.xml" (and "res://developer.xml") read once at start-up
// into the configured descriptor, the engine's settings and the configuration record below.
#pragma once

#include <cstdint>

#include "engine/core/platform_names.h"
#include "engine/core/string.h"

class DMArray;

// The configuration files, read through the engine's own DataManager instance.
#define DRI_PROGRAM_CONFIG_PATH "res://prog.xml"
#define DRI_DEVELOPER_CONFIG_PATH "res://developer.xml"

// Screen size classes; any other value reads as SMALL.
enum {
    DRI_SIZE_CLASS_SMALL = 0,
    DRI_SIZE_CLASS_MEDIUM = 1,
    DRI_SIZE_CLASS_LARGE = 2,
};

// What the configuration gives besides the descriptor's identity and the engine's settings.
// Texts are heap copies (malloc), null while not configured; the engine frees them at
// shutdown (DRI_ReleaseProgramConfiguration). Written on the main thread during start-up.
struct dr_program_config_t {
    bool loaded;       // "res://prog.xml" was read; DR_GetProgramParameter answers from it
    bool no_variant;   // prog.xml has variants but none for this platform: the process must end (-1)
    bool unreadable;   // prog.xml exists but cannot be read, has errors or no APPLICATION node: stop start-up
    char* variant_name;           // id of the active variant node; null without variants
    char* locale;                 // the locale text; the configured descriptor's locale points here
    char* supported_resolutions;  // "WxH,WxH..." or "*"; null without variants
    char* input_implementations;  // the variant's input implementation names
    String control_interfaces;
    // Package lists (comma-separated entries, see packages.h) and the base package height.
    String packages;
    String addon_packages;
    String sfx_package;
    String music_package;
    String developer_packages;
    String gfx_packages;
    int32_t base_package_height;
    int32_t byte_order;  // 1234: little-endian
};
extern dr_program_config_t DRI_ProgramConfig;

// Reads the configuration: the command-line options, then "res://prog.xml" with its
// APPLICATION, DEVELOPER and variant nodes, into DRI_ConfiguredProgram (identity, locale,
// reference size, multi-touch and no-sound flags), DRI_Engine (developer mode, console,
// logging, verbose level, console toggle key, minimum frame time), the feature lists and
// DRI_ProgramConfig. Uses DRI_PlatformInfo's platform id and size class. False when prog.xml
// is missing (after an error message box), when it exists but is no regular file (a
// directory, a pipe, a broken or looping link: never opened), is empty, larger than 1 MiB,
// unreadable, has any error its reader reports or has no APPLICATION node in a PARAMETERS
// array (after an error message box naming the file and the first error;
// DRI_ProgramConfig.unreadable is then set), and when no variant fits the
// platform (after an error popup; DRI_ProgramConfig.no_variant is then set and the caller
// ends the process with status -1). Starts by releasing an earlier reading's results.
bool DRI_ReadProgramConfiguration();

// The named parameter of the active variant, else of the APPLICATION node; null for a null
// name, without a loaded prog.xml or without variants. Raises "Missing platform variant"
// when the active variant has no node. Callable from any thread after start-up.
const char* DRI_GetProgramParameter(const char* name);
// The services-table slot; the same answer.
const char* DR_GetProgramParameter(const char* name);

// Developer check of one array: level-1 popups for two nodes with the same id and for two
// values of one node with the same name, each pair once.
void DRI_CheckDuplicateIds(const DMArray* array);

// Width "x" height: the integer before the first 'x' and the one after it up to the next
// 'x'; no 'x' gives height 0; a part longer than 511 characters reads 0.
void DRI_ParseWidthAndHeight(const char* text, int* width, int* height);
// Leading blanks, an optional sign and decimal digits (saturating at the int range); any
// other text reads 0.
int DRI_ParseInteger(const char* text);

// Frees the configuration texts and the feature lists and clears DRI_ProgramConfig (shutdown).
// The descriptors' locale pointers to the freed text are cleared.
void DRI_ReleaseProgramConfiguration();
