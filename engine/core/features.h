// Product features: named switches (tokens such as NO_POPUPS or SHOW_FPS) listed in the program
// configuration or on the command line, and the engine flags taken from them at start-up.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

// List numbers of DRI_AddFeatures.
enum {
    DRI_FEATURE_LIST_PROGRAM = 0,
    DRI_FEATURE_LIST_COMMAND_LINE = 1,
    DRI_FEATURE_LIST_PROGRAM_DEVELOPER = 2,  // the program list too
    DRI_FEATURE_LIST_VARIANT = 3,
};

// Validation levels of DRI_ValidateFeatureList.
enum {
    DRI_FEATURE_LEVEL_APPLICATION = 0,  // program and command-line lists
    DRI_FEATURE_LEVEL_VARIANT = 3,
};

// The features developer-mode validation knows, by index; index 0 is the empty text.
enum {
    DRI_FEATURE_ACCOUNT_MANAGEMENT = 1,
    DRI_FEATURE_ACCOUNT_MANAGEMENT_NO_INTERACTION = 2,
    DRI_FEATURE_ANALYST = 3,
    DRI_FEATURE_DEVELOPER_MODE = 4,
    DRI_FEATURE_HIDE_ACHIEVEMENT_NOTIFICATIONS = 5,
    DRI_FEATURE_NO_EXTERNAL_LINKS = 6,
    DRI_FEATURE_SEND_ACHIEVEMENTS_MULTIPLE_TIMES = 7,
    DRI_FEATURE_TROPHIES = 8,
    DRI_KNOWN_FEATURE_COUNT = 9,
};
extern const char* const DRI_KnownFeatures[DRI_KNOWN_FEATURE_COUNT];

// The lists while the configuration reader fills them (one reading). Texts of
// comma-separated tokens, stored as written.
struct dr_feature_lists_t {
    String program;
    String command_line;
    String variant;
    bool validate;         // developer mode is on: validate the lists on release
    const int* forbidden;  // known-feature indices forbidden at variant level, or null
    int forbidden_count;
};

// The engine-held lists: heap texts, null while never filled (which reads as empty). Written
// on the main thread during pre-initialisation only; read without locks afterwards.
struct dr_product_features_t {
    char* program;
    char* variant;
    char* command_line;
};
extern dr_product_features_t DRI_ProductFeatures;

// The word after "--launch-uri" on the command line; empty when none was given.
extern String DRI_LaunchUri;

// Engine flags read from the features at start-up (autoscale lives in DRI_Engine).
struct dr_feature_flags_t {
    // Pre-initialisation (DRI_ReadStartupFeatures).
    bool multi_touch;                  // MULTITOUCH or MULTIMOUSE
    bool no_sound;                     // NO_SOUND
    // End of pre-initialisation (DRI_ReadResourceFeatures).
    bool print_reference_count_changes;
    bool hide_cursor;
    // Window and graphics initialisation (DRI_ReadDebugFeatures).
    bool reference_counting;           // on unless DISABLE_REFERENCE_COUNTING
    bool show_fps;
    int32_t show_fps_counter;          // frames counted by the frame-rate counter
    bool debug_draw_time_delta_test;
    bool debug_draw_black_screen;      // DEBUG_DRAW_BLACK_SCREEN_INSTEAD_OF_PROGRAM
};
extern dr_feature_flags_t DRI_FeatureFlags;

// Appends every comma-separated token of text to the list (a comma before each token unless
// the list is still empty). An empty token between two commas is appended as an empty entry;
// a comma at the very end adds nothing; a token longer than 511 characters ends the split.
// A null text adds nothing.
void DRI_AddFeatures(dr_feature_lists_t* lists, const char* text, int list);

// Appends the platform's own features for the active variant name to the variant list and
// sets the list of features forbidden at variant level.
void DRI_AddPlatformFeatures(dr_feature_lists_t* lists, const char* variant_name);

// Developer-mode check of one list: ANALYST at application level, and at variant level a
// feature on the forbidden list, are reported in an error message box. Changes nothing.
void DRI_ValidateFeatureList(const char* list, int level, const int* forbidden, int forbidden_count);

// Ends a reading: validates the three lists when validate is set, then empties the builder.
void DRI_ReleaseFeatureLists(dr_feature_lists_t* lists);

// Takes "--features LIST" (the command-line list, fixed at once) and "--launch-uri URI" from
// the command-line text; null or a text without either option changes neither. Without
// "--features" the command-line list stays absent; with it but no word after it, empty.
void DRI_ReadCommandLineOptions(const char* command_line);

// Whether the token is listed in the program, variant or command-line list as a whole token:
// bounded on both sides by the text's ends, a space, a comma or a semicolon. A null or empty
// token is never listed. Allocates nothing; callable from any thread after start-up.
bool DRI_ProductFeatureExists(const char* token);
// The services-table slot; the same answer.
bool DR_ProductFeatureExists(const char* token);

// The program, variant and command-line lists joined by commas, empty ones left out.
String DRI_GetProductFeaturesText();

// Start-up feature reads: MULTITOUCH/MULTIMOUSE and NO_SOUND (also into the configured
// descriptor) and AUTOSCALE (into DRI_Engine.autoscale).
void DRI_ReadStartupFeatures();
// PRINT_REFERENCE_COUNT_CHANGES and HIDE_CURSOR.
void DRI_ReadResourceFeatures();
// DISABLE_REFERENCE_COUNTING, SHOW_FPS (its counter set to 0) and the two draw debug features.
void DRI_ReadDebugFeatures();

// Frees the three lists and the launch URI and clears the flags (shutdown).
void DRI_FreeProductFeatures();
