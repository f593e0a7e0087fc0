// Product features: the three feature lists, whole-token lookup, the command-line options,
// the platforms' own features, developer-mode validation and the flags read at start-up.
#include "engine/core/features.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/engine_state.h"
#include "engine/core/string_tokenizer.h"
#include "platform/platform.h"

const char* const DRI_KnownFeatures[DRI_KNOWN_FEATURE_COUNT] = {
    "",
    "ACCOUNT_MANAGEMENT",
    "ACCOUNT_MANAGEMENT_NO_INTERACTION",
    "ANALYST",
    "DEVELOPER_MODE",
    "HIDE_ACHIEVEMENT_NOTIFICATIONS",
    "NO_EXTERNAL_LINKS",
    "SEND_ACHIEVEMENTS_MULTIPLE_TIMES",
    "TROPHIES",
};

dr_product_features_t DRI_ProductFeatures = {nullptr, nullptr, nullptr};
String DRI_LaunchUri;
dr_feature_flags_t DRI_FeatureFlags = {};

namespace {

// Message box kind of the validation messages: "Error".
constexpr int kErrorBox = 2;

// Features the consoles and store platforms add to the variant list, and those they forbid.
struct PlatformFeatures {
    const char* variant;
    const char* features;
};
const PlatformFeatures kPlatformFeatures[] = {
    {"PS4", "HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS,SEND_ACHIEVEMENTS_MULTIPLE_TIMES,TROPHIES"},
    {"PS5", "HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS,SEND_ACHIEVEMENTS_MULTIPLE_TIMES,TROPHIES"},
    {"SWITCH", "NO_EXTERNAL_LINKS"},
    {"WINDOWS_GAME_CORE", "ACCOUNT_MANAGEMENT,ACCOUNT_MANAGEMENT_NO_INTERACTION,NO_EXTERNAL_LINKS"},
    {"XBOX_ONE_GAME_CORE", "ACCOUNT_MANAGEMENT,HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS"},
    {"XBOX_SERIES_X", "ACCOUNT_MANAGEMENT,HIDE_ACHIEVEMENT_NOTIFICATIONS,NO_EXTERNAL_LINKS"},
};
// Every platform with features of its own forbids ANALYST at variant level.
const int kForbiddenOnPlatforms[] = {DRI_FEATURE_ANALYST};

String* ListOf(dr_feature_lists_t* lists, int list) {
    switch (list) {
        case DRI_FEATURE_LIST_PROGRAM:
        case DRI_FEATURE_LIST_PROGRAM_DEVELOPER:
            return &lists->program;
        case DRI_FEATURE_LIST_COMMAND_LINE:
            return &lists->command_line;
        case DRI_FEATURE_LIST_VARIANT:
            return &lists->variant;
        default:
            return nullptr;
    }
}

char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    if (copy) memcpy(copy, text, size);
    return copy;
}

bool IsTokenBoundary(char c) { return c == '\0' || c == ' ' || c == ',' || c == ';'; }

// Whether the token occurs in the list bounded on both sides.
bool ListHasToken(const char* list, const char* token, size_t token_length) {
    if (!list) return false;
    for (const char* found = strstr(list, token); found; found = strstr(found + 1, token)) {
        const bool starts = found == list || IsTokenBoundary(found[-1]);
        if (starts && IsTokenBoundary(found[token_length])) return true;
    }
    return false;
}

bool IsForbidden(int index, const int* forbidden, int forbidden_count) {
    if (!forbidden) return false;
    for (int i = 0; i < forbidden_count; i++) {
        if (forbidden[i] == index) return true;
    }
    return false;
}

void JoinNonEmpty(String* joined, const char* list) {
    if (!list || !list[0]) return;
    if (joined->IsEmpty()) {
        joined->Assign(list);
    } else {
        joined->AppendFormat(",%s", list);
    }
}

}  // namespace

void DRI_AddFeatures(dr_feature_lists_t* lists, const char* text, int list) {
    if (!lists || !text) return;
    String* target = ListOf(lists, list);
    if (!target) return;
    StringTokenizer tokenizer(text, ",");
    for (const char* token = tokenizer.GetNextToken(); token; token = tokenizer.GetNextToken()) {
        if (target->IsEmpty()) {
            target->Assign(token);
        } else {
            target->AppendFormat(",%s", token);
        }
    }
}

void DRI_AddPlatformFeatures(dr_feature_lists_t* lists, const char* variant_name) {
    if (!lists || !variant_name) return;
    for (const PlatformFeatures& platform : kPlatformFeatures) {
        if (strcmp(platform.variant, variant_name) != 0) continue;
        DRI_AddFeatures(lists, platform.features, DRI_FEATURE_LIST_VARIANT);
        lists->forbidden = kForbiddenOnPlatforms;
        lists->forbidden_count = 1;
        return;
    }
}

void DRI_ValidateFeatureList(const char* list, int level, const int* forbidden, int forbidden_count) {
    if (!list) return;
    StringTokenizer tokenizer(list, ",");
    for (const char* token = tokenizer.GetNextToken(); token; token = tokenizer.GetNextToken()) {
        int index = 0;
        for (int i = 1; i < DRI_KNOWN_FEATURE_COUNT; i++) {
            if (strcmp(token, DRI_KnownFeatures[i]) == 0) index = i;
        }
        if (index == 0) continue;
        if (level == DRI_FEATURE_LEVEL_APPLICATION && index == DRI_FEATURE_ANALYST) {
            const String message = String::Format(
                "Feature '%s' is forbidden at application level, specify it at variant level instead.", token);
            DRI_PlatformMessageBox(kErrorBox, 0, message.c_str());
        } else if (level == DRI_FEATURE_LEVEL_VARIANT && IsForbidden(index, forbidden, forbidden_count)) {
            const String message = String::Format("Feature '%s' is forbidden on target platform.", token);
            DRI_PlatformMessageBox(kErrorBox, 0, message.c_str());
        }
    }
}

void DRI_ReleaseFeatureLists(dr_feature_lists_t* lists) {
    if (!lists) return;
    if (lists->validate) {
        DRI_ValidateFeatureList(lists->program.c_str(), DRI_FEATURE_LEVEL_APPLICATION, nullptr, 0);
        DRI_ValidateFeatureList(lists->command_line.c_str(), DRI_FEATURE_LEVEL_APPLICATION, nullptr, 0);
        DRI_ValidateFeatureList(lists->variant.c_str(), DRI_FEATURE_LEVEL_VARIANT, lists->forbidden,
                                lists->forbidden_count);
    }
    lists->program.Assign(nullptr);
    lists->command_line.Assign(nullptr);
    lists->variant.Assign(nullptr);
    lists->validate = false;
    lists->forbidden = nullptr;
    lists->forbidden_count = 0;
}

void DRI_ReadCommandLineOptions(const char* command_line) {
    if (!command_line) return;
    const char* features = strstr(command_line, "--features");
    if (features) {
        dr_feature_lists_t lists{};
        StringTokenizer words(features, " ");
        words.GetNextToken();
        DRI_AddFeatures(&lists, words.GetNextToken(), DRI_FEATURE_LIST_COMMAND_LINE);
        free(DRI_ProductFeatures.command_line);
        DRI_ProductFeatures.command_line = CopyText(lists.command_line.c_str());
    }
    const char* launch_uri = strstr(command_line, "--launch-uri");
    if (launch_uri) {
        StringTokenizer words(launch_uri, " ");
        words.GetNextToken();
        const char* uri = words.GetNextToken();
        if (uri) DRI_LaunchUri.Assign(uri);
    }
}

bool DRI_ProductFeatureExists(const char* token) {
    if (!token || !token[0]) return false;
    const size_t length = strlen(token);
    return ListHasToken(DRI_ProductFeatures.program, token, length) ||
           ListHasToken(DRI_ProductFeatures.variant, token, length) ||
           ListHasToken(DRI_ProductFeatures.command_line, token, length);
}

bool DR_ProductFeatureExists(const char* token) { return DRI_ProductFeatureExists(token); }

String DRI_GetProductFeaturesText() {
    String joined;
    JoinNonEmpty(&joined, DRI_ProductFeatures.program);
    JoinNonEmpty(&joined, DRI_ProductFeatures.variant);
    JoinNonEmpty(&joined, DRI_ProductFeatures.command_line);
    return joined;
}

void DRI_ReadStartupFeatures() {
    dr_feature_flags_t& flags = DRI_FeatureFlags;
    flags.multi_touch = DRI_ProductFeatureExists("MULTITOUCH") || DRI_ProductFeatureExists("MULTIMOUSE");
    if (flags.multi_touch) DRI_ConfiguredProgram.parameters.multi_touch = 1;
    DRI_Engine.autoscale = DRI_ProductFeatureExists("AUTOSCALE");
    flags.no_sound = DRI_ProductFeatureExists("NO_SOUND");
    if (flags.no_sound) DRI_ConfiguredProgram.parameters.no_sound = 1;
}

void DRI_ReadResourceFeatures() {
    DRI_FeatureFlags.print_reference_count_changes = DRI_ProductFeatureExists("PRINT_REFERENCE_COUNT_CHANGES");
    DRI_FeatureFlags.hide_cursor = DRI_ProductFeatureExists("HIDE_CURSOR");
}

void DRI_ReadDebugFeatures() {
    dr_feature_flags_t& flags = DRI_FeatureFlags;
    flags.reference_counting = !DRI_ProductFeatureExists("DISABLE_REFERENCE_COUNTING");
    flags.show_fps = DRI_ProductFeatureExists("SHOW_FPS");
    flags.debug_draw_time_delta_test = DRI_ProductFeatureExists("DEBUG_DRAW_TIME_DELTA_TEST");
    flags.debug_draw_black_screen = DRI_ProductFeatureExists("DEBUG_DRAW_BLACK_SCREEN_INSTEAD_OF_PROGRAM");
    flags.show_fps_counter = 0;
}

void DRI_FreeProductFeatures() {
    free(DRI_ProductFeatures.program);
    free(DRI_ProductFeatures.variant);
    free(DRI_ProductFeatures.command_line);
    DRI_ProductFeatures = dr_product_features_t{nullptr, nullptr, nullptr};
    DRI_LaunchUri.Assign(nullptr);
    DRI_FeatureFlags = dr_feature_flags_t{};
}
