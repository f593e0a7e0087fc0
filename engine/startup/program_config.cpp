// The program configuration reader: "res://prog.xml" and "res://developer.xml", the platform
// variant, the developer checks and the named-parameter lookup.
#include "engine/startup/program_config.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/core/platform_names.h"
#include "engine/audio_input_services/input/key_names.h"
#include "engine/core/log.h"
#include "engine/startup/main_frame.h"
#include "engine/startup/services_table.h"
#include "engine/data/data_manager.h"
#include "engine/data/file_system.h"
#include "engine/data/manifest.h"
#include "engine/data/path_rules.h"
#include "platform/platform.h"

dr_program_config_t DRI_ProgramConfig;

namespace {

// Message box kinds: "Warning" and "Error".
constexpr int kWarningBox = 1;
constexpr int kErrorBox = 2;
constexpr int kByteOrderLittleEndian = 1234;
// Frame-rate limits are clamped to this range (frames per second).
constexpr int kMinimumFpsLimit = 2;
constexpr int kMaximumFpsLimit = 1000;
constexpr int64_t kNanosecondsPerSecond = 1000000000;
// Longest part of a width-x-height text, comma-list item and audio package name.
constexpr size_t kMaxPartLength = 511;
// The variant key (platform/size class) holds at most 63 characters.
constexpr int kVariantKeySize = 64;
// A configuration file larger than this is refused rather than read.
constexpr int64_t kMaxProgramConfigBytes = 1 << 20;

// Each platform's standard music and sound-effect formats, by platform id.
struct AudioFormats {
    const char* music;
    const char* sound_fx;
};
const AudioFormats kAudioFormats[DRI_PLATFORM_ID_COUNT] = {
    {"UNKNOWN", "UNKNOWN"},                    // 0
    {"OGG_44100", "OGG_44100"},                // WINDOWS
    {"OGG_44100", "OGG_44100"},                // MAC
    {"MP3_44100", "WAV_22050"},                // IOS
    {"UNKNOWN", "UNKNOWN"},                    // 4
    {"MP3_44100", "WAV_22050_MONO"},           // ANDROID
    {"UNKNOWN", "UNKNOWN"},                    // 6
    {"MP3_22050_STEREO", "WAV_22050_MONO"},    // WEBOS
    {"MP3_22050_STEREO", "WAV_22050_MONO"},    // QNX
    {"MP3_44100", "MP3_44100"},                // PS3
    {"OGG_44100", "WAV_22050_MONO"},           // PS_VITA
    {"MP3_44100", "MP3_44100"},                // PS4
    {"OGG_44100", "OGG_44100"},                // LINUX
    {"OGG_44100", "OGG_44100"},                // WINDOWS_RT
    {"MP3_22050_STEREO", "WAV_22050_MONO"},    // WINDOWS_PHONE
    {"MP3_44100", "MP3_44100"},                // FLASH
    {"MP3_22050_STEREO", "WAV_22050_MONO"},    // TIZEN
    {"OGG_44100", "OGG_44100"},                // XBOX_ONE
    {"MP3_44100", "WAV_22050"},                // APPLE_TV
    {"MP3_44100", "WAV_22050_MONO"},           // ANDROID_TV
    {"ADPCM", "ADPCM"},                        // SWITCH
    {"OGG_44100", "OGG_44100"},                // WINDOWS_GAME_CORE
    {"OGG_44100", "OGG_44100"},                // XBOX_ONE_GAME_CORE
    {"OGG_44100", "OGG_44100"},                // XBOX_SERIES_X
    {"MP3_44100", "MP3_44100"},                // PS5
};

const char* const kSizeClassNames[] = {"SMALL", "MEDIUM", "LARGE"};

// Resolution lists used when a variant gives none (or one beginning with '*').
const char kDesktopResolutions[] =
    "7680x4320,6400x3600,5120x2880,4096x2160,3840x2160,3840x1600,3440x1440,3200x1800,2800x1575,"
    "2560x1440,2560x1080,2048x1152,1920x1440,1920x1200,1920x1080,1856x1392,1768x992,1680x1050,"
    "1600x1200,1600x1024,1600x900,1536x864,1440x900,1400x1050,1366x768,1360x768,1280x1024,"
    "1280x960,1280x800,1280x768,1280x720,1152x864,1024x768,1024x600,960x600,800x600,640x480";
const char kTabletPortraitResolutions[] = "2048x2732,1668x2388,1668x2224,1536x2048,768x1024";
const char kTabletLandscapeResolutions[] = "2732x2048,2388x1668,2224x1668,2048x1536,1024x768";
const char kPhonePortraitResolutions[] =
    "1242x2688,1125x2436,1242x2208,1125x2001,828x1792,750x1334,640x1136,640x960,320x480";
const char kPhoneLandscapeResolutions[] =
    "2688x1242,2436x1125,2208x1242,2001x1125,1792x828,1334x750,1136x640,960x640,480x320";

char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    if (copy) memcpy(copy, text, size);
    return copy;
}

void ReplaceText(char** target, const char* text) {
    char* copy = CopyText(text);  // copied first: text may be the old value
    free(*target);
    *target = copy;
}

// Copies a value into a fixed descriptor field; a value that does not fit is cut.
void CopyField(char* field, size_t size, const char* value, const char* key) {
    const size_t length = strlen(value);
    const size_t kept = length < size ? length : size - 1;
    memcpy(field, value, kept);
    field[kept] = '\0';
    if (kept < length) {
        dr->DR_Log(1, "prog.xml: '%s' is longer than %d characters and was cut.", key, static_cast<int>(size - 1));
    }
}

bool IsFlagOn(const char* text) { return text && (text[0] == 't' || text[0] == '1'); }

// The first level name found in the text, in the order INFO, WARNING, ERROR, SYSTEM; 0 when
// none is there.
int ParseVerboseLevel(const char* text) {
    static const char* const kLevels[] = {"INFO", "WARNING", "ERROR", "SYSTEM"};
    for (int level = 0; level < 4; level++) {
        if (strstr(text, kLevels[level])) return level;
    }
    return 0;
}

void SetLocale(const char* locale) {
    ReplaceText(&DRI_ProgramConfig.locale, locale);
    DRI_ConfiguredProgram.parameters.locale = DRI_ProgramConfig.locale;
}

void SetReferenceResolution(const char* value) {
    dr_parameters_t& parameters = DRI_ConfiguredProgram.parameters;
    DRI_ParseWidthAndHeight(value, &parameters.reference_width, &parameters.reference_height);
}

void SetFrameRateLimit(const char* value) {
    int limit = DRI_ParseInteger(value);
    if (limit < kMinimumFpsLimit) limit = kMinimumFpsLimit;
    if (limit > kMaximumFpsLimit) limit = kMaximumFpsLimit;
    DRI_Engine.minimum_frame_time = kNanosecondsPerSecond / limit;
}

// Adds "res://" + each comma-separated item as a manifest, in order. Items longer than 511
// characters are skipped, and so are empty ones: "res://" alone names no manifest file.
void AddManifests(const char* list) {
    const char* item = list;
    for (;;) {
        const char* comma = strchr(item, ',');
        const size_t length = comma ? static_cast<size_t>(comma - item) : strlen(item);
        if (length > 0 && length <= kMaxPartLength) {
            String path("res://");
            path.AppendFormat("%.*s", static_cast<int>(length), item);
            DRI_AddManifest(path.c_str());
        }
        if (!comma) break;
        item = comma + 1;
    }
}

const char* SizeClassName(int size_class) {
    return size_class == DRI_SIZE_CLASS_MEDIUM || size_class == DRI_SIZE_CLASS_LARGE
               ? kSizeClassNames[size_class]
               : kSizeClassNames[DRI_SIZE_CLASS_SMALL];
}

int CurrentSizeClass() {
    const int size_class = DRI_PlatformInfo.screen_size_id;
    return size_class == DRI_SIZE_CLASS_MEDIUM || size_class == DRI_SIZE_CLASS_LARGE ? size_class
                                                                                     : DRI_SIZE_CLASS_SMALL;
}

// --- The APPLICATION and DEVELOPER nodes ---

void ReadApplicationNode(const DMNode* node) {
    dr_program_t& program = DRI_ConfiguredProgram;
    const char* value;
    if ((value = node->GetValue("program_id"))) CopyField(program.id, sizeof(program.id), value, "program_id");
    if ((value = node->GetValue("name"))) CopyField(program.title, sizeof(program.title), value, "name");
    value = node->GetValue("user_dir_name");
    CopyField(program.user_dir_name, sizeof(program.user_dir_name), value ? value : program.title,
              "user_dir_name");
    if ((value = node->GetValue("developer"))) {
        CopyField(program.developer_name, sizeof(program.developer_name), value, "developer");
    }
    if ((value = node->GetValue("version"))) CopyField(program.version, sizeof(program.version), value, "version");
    if ((value = node->GetValue("locale"))) SetLocale(value);
    if ((value = node->GetValue("fps_limit"))) SetFrameRateLimit(value);
    if ((value = node->GetValue("control_interfaces"))) DRI_ProgramConfig.control_interfaces.Assign(value);
    if ((value = node->GetValue("reference_resolution"))) SetReferenceResolution(value);
    if ((value = node->GetValue("packages"))) DRI_ProgramConfig.packages.Assign(value);
    if ((value = node->GetValue("manifest"))) AddManifests(value);
}

// The DEVELOPER node of "res://developer.xml" when that file has one, else of prog.xml.
const DMNode* FindDeveloperNode(const DMArray* parameters) {
    if (dr->fs->DR_FileSystem_FileExists(DRI_DEVELOPER_CONFIG_PATH)) {
        DMDatabase* developer = DataManager::GetEngineInstance().GetDatabase(DRI_DEVELOPER_CONFIG_PATH);
        const DMNode* node = developer ? developer->FindNode("PARAMETERS", "DEVELOPER") : nullptr;
        if (node) return node;
    }
    return parameters->FindNode("DEVELOPER");
}

void ReadDeveloperSettings(const DMNode* node, dr_feature_lists_t* lists) {
    dr_engine_state_t& engine = DRI_Engine;
    const char* value;
    if ((value = node->GetValue("logging"))) engine.logging = IsFlagOn(value);
    if ((value = node->GetValue("logging_verbose_level"))) engine.logging_verbose_level = ParseVerboseLevel(value);
    if ((value = node->GetValue("console"))) engine.console = IsFlagOn(value);
    DRI_AddFeatures(lists, node->GetValue("features"), DRI_FEATURE_LIST_PROGRAM_DEVELOPER);
    if ((value = node->GetValue("console_toggle_key"))) engine.console_toggle_key = GetKeyboardKeyCode(value);
}

// --- The variants ---

void CheckVariants(const DMArray* variants) {
    static const char* const kDeprecatedParameters[] = {"program_library", "music_format", "sound_fx_format"};
    const int count = variants->GetNodeCount();
    for (int i = 0; i < count; i++) {
        const DMNode* node = variants->GetNodeAt(i);
        const char* id = node->GetId();
        for (int j = 0; j < count && id; j++) {
            const char* other = variants->GetNodeAt(j)->GetId();
            if (j != i && other && strcmp(id, other) == 0) {
                dr->DR_Popup(1, "There are multiple VARIANTS with id '%s' in prog.xml. There can be only one.", id);
            }
        }
        if (id && strcmp(id, "METRO") == 0) {
            DRI_PlatformMessageBox(kWarningBox, 0,
                                   "Deprecated variant id METRO found in prog.xml. Replace it with WINDOWS_RT.");
        }
        for (int v = 0; v < node->GetValueCount(); v++) {
            const char* key = node->GetKeyAt(v);
            for (const char* deprecated : kDeprecatedParameters) {
                if (!key || strcmp(key, deprecated) != 0) continue;
                const String message = String::Format("Deprecated parm '%s' in prog.xml. Remove it.", deprecated);
                DRI_PlatformMessageBox(kWarningBox, 0, message.c_str());
            }
        }
    }
}

void ReadVariantLocale(const char* value) {
    if (strcmp(value, "auto") != 0) {
        SetLocale(value);
        return;
    }
    const char* language = dr->DR_Call ? dr->DR_Call("GetLanguage", nullptr) : nullptr;
    if (!language) {
        SetLocale(value);
        return;
    }
    String lower(language);
    for (int i = 0; i < lower.Length(); i++) {
        char& c = lower.text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    SetLocale(lower.c_str());
}

// The supported resolution text: the variant's list, or the platform's default list.
void ChooseSupportedResolutions(const char* value) {
    const int platform = DRI_PlatformInfo.platform_id;
    const char* text = value ? value : "*";
    if (platform == 3 && text[0] != '*') {
        DRI_PlatformMessageBox(kWarningBox, 0,
                               "Replace prog.xml VARIANT IOS/* resolutions parameter with \"*\" or remove completely.");
    }
    if (text[0] == '*') {
        const dr_parameters_t& parameters = DRI_ConfiguredProgram.parameters;
        const bool portrait = parameters.reference_width < parameters.reference_height;
        const int size_class = CurrentSizeClass();
        if (platform == 1 || platform == 2 || platform == 12) {
            text = kDesktopResolutions;
        } else if (platform == 3 && size_class == DRI_SIZE_CLASS_LARGE) {
            text = portrait ? kTabletPortraitResolutions : kTabletLandscapeResolutions;
        } else if (platform == 3 && size_class == DRI_SIZE_CLASS_SMALL) {
            text = portrait ? kPhonePortraitResolutions : kPhoneLandscapeResolutions;
        }
    }
    ReplaceText(&DRI_ProgramConfig.supported_resolutions, text);
    dr->DR_DebugPrint("Supported resolutions: '%s'.", text);
}

// The music or sound-effect package list: from the variant's deprecated format key (with a
// warning), else the platform's standard format when its package exists.
void ChooseAudioPackage(const DMNode* variant, const char* key, const char* kind, const char* prefix,
                        const char* standard, const char* platform_name, String* list) {
    const char* format = variant->GetValue(key);
    if (!format) {
        const String package = String::Format("%s%s", prefix, standard);
        const String path = String::Format("res://%s.pak", package.c_str());
        if (dr->fs->DR_FileSystem_FileExists(path.c_str())) {
            list->Assign(package.c_str());
        } else {
            list->Assign(nullptr);
        }
        return;
    }
    String message;
    if (strcmp(format, standard) == 0) {
        message.AssignFormat(
            "prog.xml:%s defines deprecated '%s' parameter '%s'. Just remove it.\n\nThis platform always uses %s "
            "'%s'.\n\nSee ORMEL/docs/audio-formats-per-platform.txt for more info.",
            platform_name, key, format, kind, standard);
    } else {
        message.AssignFormat(
            "prog.xml:%s defines deprecated '%s' parameter '%s' but the value differs from platform standard "
            "('%s'). To fix the issue:\n1) Remove '%s' from prog.xml for this variant, and\n2) Add %s%s to "
            "addon_packages.\n\nSee ORMEL/docs/audio-formats-per-platform.txt for more info.",
            platform_name, key, format, standard, key, prefix, format);
    }
    DRI_PlatformMessageBox(kWarningBox, 0, message.c_str());
    const char* name = strstr(format, "@open:") ? format + 6 : format;
    const String package = String::Format("%s%s", prefix, name);
    list->Assign(package.Substring(0, static_cast<int>(kMaxPartLength)).c_str());
}

void ReadVariantNode(const DMNode* node, dr_feature_lists_t* lists) {
    dr_program_t& program = DRI_ConfiguredProgram;
    dr_program_config_t& config = DRI_ProgramConfig;
    const char* value;
    const char* name = node->GetValue("name");
    if (name) CopyField(program.title, sizeof(program.title), name, "name");
    value = node->GetValue("user_dir_name");
    if (value || name) {
        CopyField(program.user_dir_name, sizeof(program.user_dir_name), value ? value : name, "user_dir_name");
    }
    if ((value = node->GetValue("developer"))) {
        CopyField(program.developer_name, sizeof(program.developer_name), value, "developer");
    }
    if ((value = node->GetValue("version"))) CopyField(program.version, sizeof(program.version), value, "version");
    if (node->GetValue("renderer_implementation")) {
        dr->DR_Popup(2, "Deprecated 'renderer_implementation' definition in prog.xml. Remove it.");
    }

    if (!DRI_RendererOperations) {
        dr->DR_Log(3, "Loading renderer implementation...");
        DRI_FillGraphicsTable(dr);
    }

    if ((value = node->GetValue("input_implementations"))) {
        String implementations(value);
        if (!strstr(value, ".dll")) implementations = implementations + ".dll";
        ReplaceText(&config.input_implementations, implementations.c_str());
    } else if (node->GetValue("input_implementation")) {
        dr->DR_Popup(1,
                     "In prog.xml parameter input_implementation is not in use: use input_implementations instead "
                     "(note the s).");
    }
    if ((value = node->GetValue("reference_resolution"))) SetReferenceResolution(value);
    if ((value = node->GetValue("locale"))) ReadVariantLocale(value);
    ChooseSupportedResolutions(node->GetValue("resolutions"));
    DRI_AddFeatures(lists, node->GetValue("features"), DRI_FEATURE_LIST_VARIANT);
    DRI_ProductFeatures.variant = CopyText(lists->variant.c_str());
    if ((value = node->GetValue("control_interfaces"))) config.control_interfaces.Assign(value);

    const int platform = DRI_GetPlatformIdByName(config.variant_name);
    const AudioFormats& formats = kAudioFormats[platform];
    const char* platform_name = DRI_GetPlatformName(platform);
    ChooseAudioPackage(node, "music_format", "music format", "data-music-", formats.music, platform_name,
                       &config.music_package);
    ChooseAudioPackage(node, "sound_fx_format", "sound effect format", "data-sfx-", formats.sound_fx,
                       platform_name, &config.sfx_package);

    if ((value = node->GetValue("packages"))) config.packages.Assign(value);
    if ((value = node->GetValue("base_package_height"))) config.base_package_height = DRI_ParseInteger(value);
    if ((value = node->GetValue("addon_packages"))) config.addon_packages.Assign(value);
    if ((value = node->GetValue("gfx_packages"))) config.gfx_packages.Assign(value);
    if (node->GetValue("sound_implementation")) {
        DRI_PlatformMessageBox(kWarningBox, 0, "Deprecated 'sound_implementation' definition in prog.xml. Remove it.");
    }
    if ((value = node->GetValue("manifest"))) AddManifests(value);
}

}  // namespace

namespace {

// Whether something other than a regular file stands at the configuration's place on disk
// (a directory, a pipe, a link that leads nowhere or to itself), with what it is. Such an
// entry is not opened: opening a pipe would wait for a writer.
bool OtherThanAFileAtConfigurationPath(String* problem) {
    const String native =
        ConvertPathToNativePath(DRI_GetPathScheme(DRI_PROGRAM_CONFIG_PATH), DRI_PROGRAM_CONFIG_PATH);
    struct stat entry;
    if (native.IsEmpty() || lstat(native.c_str(), &entry) != 0) return false;
    struct stat target;
    if (stat(native.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        problem->Assign("it is a directory, not a file.");
    } else if (S_ISLNK(entry.st_mode) && stat(native.c_str(), &target) != 0) {
        problem->Assign("it is a symbolic link that leads to no file.");
    } else {
        problem->Assign("it is not a regular file.");
    }
    return true;
}

// A configuration that reads as a database but has no PARAMETERS array with an APPLICATION
// node (a typing error, an empty root) would start the program under default names.
bool HasApplicationNode(const DMDatabase* prog, String* problem) {
    const DMArray* parameters = prog->FindArray("PARAMETERS");
    if (!parameters) {
        problem->Assign("it has no PARAMETERS array.");
        return false;
    }
    if (!parameters->FindNode("APPLICATION")) {
        problem->Assign("its PARAMETERS array has no APPLICATION node.");
        return false;
    }
    return true;
}

// "res://prog.xml" through the engine's DataManager, or null with what is wrong with it:
// a file that is empty, too large or cannot be read, or a database with any error its
// reader reports (a parse error, a structure error, a tag over a limit) or without
// its APPLICATION node.
DMDatabase* LoadConfigurationFile(String* problem) {
    dr_file_info_t info{};
    if (dr->fs->DR_FileSystem_GetFileInfo && dr->fs->DR_FileSystem_GetFileInfo(DRI_PROGRAM_CONFIG_PATH, &info)) {
        if (info.size == 0) {
            problem->Assign("the file is empty.");
            return nullptr;
        }
        if (info.size > kMaxProgramConfigBytes) {
            problem->AssignFormat("the file is larger than %d bytes.", static_cast<int>(kMaxProgramConfigBytes));
            return nullptr;
        }
    }
    String reported;
    DRI_CapturePopups(&reported);
    DMDatabase* prog = DataManager::GetEngineInstance().GetDatabase(DRI_PROGRAM_CONFIG_PATH);
    DRI_CapturePopups(nullptr);
    if (prog && !prog->load_failed && reported.IsEmpty()) {
        return HasApplicationNode(prog, problem) ? prog : nullptr;
    }
    if (!reported.IsEmpty()) problem->Assign(reported.c_str());
    else problem->Assign("the file cannot be read.");
    return nullptr;
}

}  // namespace

bool DRI_ReadProgramConfiguration() {
    DRI_ReleaseProgramConfiguration();
    dr_program_config_t& config = DRI_ProgramConfig;
    dr_engine_state_t& engine = DRI_Engine;
    dr_feature_lists_t lists{};

    DRI_ReadCommandLineOptions(engine.current_parameters.command_line);
    if (DRI_ProductFeatures.command_line) lists.command_line.Assign(DRI_ProductFeatures.command_line);
    if (DRI_ProductFeatureExists("NO_POPUPS")) DRI_PlatformSetNoPopups(true);
    config.byte_order = kByteOrderLittleEndian;

    String problem;
    const bool exists = dr->fs->DR_FileSystem_FileExists(DRI_PROGRAM_CONFIG_PATH);
    if (!exists && !OtherThanAFileAtConfigurationPath(&problem)) {
        DRI_PlatformMessageBox(kErrorBox, 0, "Cannot find prog.xml. It should be located in res://.");
        DRI_ReleaseFeatureLists(&lists);
        return false;
    }
    DMDatabase* prog = exists ? LoadConfigurationFile(&problem) : nullptr;
    if (!prog) {
        const String message = String::Format("Cannot read prog.xml (%s): %s", DRI_PROGRAM_CONFIG_PATH, problem.c_str());
        DRI_PlatformMessageBox(kErrorBox, 0, message.c_str());
        config.unreadable = true;
        DRI_ReleaseFeatureLists(&lists);
        return false;
    }
    config.loaded = true;

    const int platform = DRI_PlatformInfo.platform_id;
    const char* platform_name = DRI_GetPlatformName(platform);
    char variant_key[kVariantKeySize];
    FormatCString(variant_key, sizeof(variant_key), "%s/%s", platform_name,
                  SizeClassName(DRI_PlatformInfo.screen_size_id));

    const DMArray* parameters = prog->FindArray("PARAMETERS");
    const DMNode* developer = nullptr;
    if (parameters) {
        const DMNode* application = parameters->FindNode("APPLICATION");
        DMNode empty;
        ReadApplicationNode(application ? application : &empty);
        developer = FindDeveloperNode(parameters);
        if (developer) {
            const char* developer_mode = developer->GetValue("developer_mode");
            if (developer_mode) engine.developer_mode = IsFlagOn(developer_mode);
            if (engine.developer_mode) {
                lists.validate = true;
                DRI_AddFeatures(&lists, "DEVELOPER_MODE", DRI_FEATURE_LIST_PROGRAM);
            }
        }
        DRI_AddFeatures(&lists, application ? application->GetValue("features") : nullptr, DRI_FEATURE_LIST_PROGRAM);
        if (developer) ReadDeveloperSettings(developer, &lists);
    }
    DRI_ProductFeatures.program = CopyText(lists.program.c_str());

    const DMArray* variants = prog->FindArray("VARIANTS");
    if (variants) {
        if (engine.developer_mode) CheckVariants(variants);
        const DMNode* variant = variants->FindNode(variant_key);
        if (!variant) variant = variants->FindNode(platform_name);
        if (!variant) {
            dr->DR_Popup(2,
                         "No build variant found for current platform id '%s'.\n\nUse force_variant to use another "
                         "platform for development purposes.",
                         platform_name);
            config.no_variant = true;
            lists.validate = false;
            DRI_ReleaseFeatureLists(&lists);
            return false;
        }
        DRI_AddPlatformFeatures(&lists, variant->GetId());
        config.variant_name = CopyText(variant->GetId());
        ReadVariantNode(variant, &lists);
    }

    if (engine.developer_mode && developer) {
        const char* developer_packages = developer->GetValue("developer_packages");
        if (developer_packages) config.developer_packages.Assign(developer_packages);
    }
    if (DRI_ProductFeatureExists("NO_POPUPS")) DRI_PlatformSetNoPopups(true);
    DRI_ReleaseFeatureLists(&lists);
    return true;
}

const char* DRI_GetProgramParameter(const char* name) {
    if (!name || !DRI_ProgramConfig.loaded) return nullptr;
    DMDatabase* prog = DataManager::GetEngineInstance().GetDatabase(DRI_PROGRAM_CONFIG_PATH);
    const DMArray* variants = prog ? prog->FindArray("VARIANTS") : nullptr;
    if (!variants) return nullptr;
    const char* variant_name = DRI_ProgramConfig.variant_name;
    const DMNode* variant = variant_name ? variants->FindNode(variant_name) : nullptr;
    if (variant) {
        const char* value = variant->GetValue(name);
        if (value) return value;
    } else {
        dr->DR_Popup(2, "Missing platform variant '%s' in '%s'.", variant_name ? variant_name : "",
                     DRI_PROGRAM_CONFIG_PATH);
    }
    const DMArray* parameters = prog->FindArray("PARAMETERS");
    return parameters ? parameters->GetNodeValue("APPLICATION", name) : nullptr;
}

const char* DR_GetProgramParameter(const char* name) { return DRI_GetProgramParameter(name); }

void DRI_CheckDuplicateIds(const DMArray* array) {
    if (!array) return;
    const char* array_id = array->GetId() ? array->GetId() : "null";
    const int count = array->GetNodeCount();
    for (int i = 0; i < count; i++) {
        const char* id = array->GetNodeAt(i)->GetId();
        for (int j = i + 1; j < count && id; j++) {
            const char* other = array->GetNodeAt(j)->GetId();
            if (other && strcmp(id, other) == 0) {
                dr->DR_Popup(1, "Array '%s' contains two nodes with id '%s'.", array_id, id);
            }
        }
    }
    for (int i = 0; i < count; i++) {
        const DMNode* node = array->GetNodeAt(i);
        const char* node_id = node->GetId() ? node->GetId() : "null";
        const int values = node->GetValueCount();
        for (int a = 0; a < values; a++) {
            const char* key = node->GetKeyAt(a);
            for (int b = a + 1; b < values && key; b++) {
                const char* other = node->GetKeyAt(b);
                if (other && strcmp(key, other) == 0) {
                    dr->DR_Popup(1, "Node '%s' contains duplicate parameters with id '%s'.", node_id, key);
                }
            }
        }
    }
}

int DRI_ParseInteger(const char* text) {
    if (!text) return 0;
    const char* c = text;
    while (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\v' || *c == '\f') c++;
    bool negative = false;
    if (*c == '+' || *c == '-') negative = *c++ == '-';
    int64_t value = 0;
    for (; *c >= '0' && *c <= '9'; c++) {
        value = value * 10 + (*c - '0');
        if (value > static_cast<int64_t>(INT_MAX) + 1) value = static_cast<int64_t>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

void DRI_ParseWidthAndHeight(const char* text, int* width, int* height) {
    int w = 0;
    int h = 0;
    if (text) {
        const char* x = strchr(text, 'x');
        const size_t width_length = x ? static_cast<size_t>(x - text) : strlen(text);
        if (width_length <= kMaxPartLength) w = DRI_ParseInteger(text);
        if (x) {
            const char* next = strchr(x + 1, 'x');
            const size_t height_length = next ? static_cast<size_t>(next - x - 1) : strlen(x + 1);
            if (height_length <= kMaxPartLength) h = DRI_ParseInteger(x + 1);
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

void DRI_ReleaseProgramConfiguration() {
    dr_program_config_t& config = DRI_ProgramConfig;
    if (config.locale) {
        if (DRI_ConfiguredProgram.parameters.locale == config.locale) DRI_ConfiguredProgram.parameters.locale = nullptr;
        if (DRI_Program && DRI_Program->parameters.locale == config.locale) DRI_Program->parameters.locale = nullptr;
    }
    free(config.variant_name);
    free(config.locale);
    free(config.supported_resolutions);
    free(config.input_implementations);
    config.variant_name = nullptr;
    config.locale = nullptr;
    config.supported_resolutions = nullptr;
    config.input_implementations = nullptr;
    config.loaded = false;
    config.no_variant = false;
    config.unreadable = false;
    config.control_interfaces.Assign(nullptr);
    config.packages.Assign(nullptr);
    config.addon_packages.Assign(nullptr);
    config.sfx_package.Assign(nullptr);
    config.music_package.Assign(nullptr);
    config.developer_packages.Assign(nullptr);
    config.gfx_packages.Assign(nullptr);
    config.base_package_height = 0;
    config.byte_order = 0;
    DRI_FreeProductFeatures();
}
