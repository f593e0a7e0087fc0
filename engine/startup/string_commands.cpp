// The string-command interface: the dispatcher, the engine's own commands and the system
// information text.
#include "engine/startup/string_commands.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/console.h"
#include "engine/core/clock.h"
#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/event_queue.h"
#include "engine/core/features.h"
#include "engine/core/log.h"
#include "engine/startup/program_config.h"
#include "engine/core/root_services.h"
#include "engine/startup/services_table.h"
#include "engine/core/string.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/audio_input_services/platform_services/platform_service_commands.h"
#include "engine/audio_input_services/audio/sound_registry.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/fonts/font_registry.h"
#include "engine/graphics/renderer/vertex_buffers.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/services/bitmap_registry.h"
#include "platform/platform.h"

namespace {

// Reply storage. Each thread has its own, so a reply stays valid until the same thread
// calls the same command again, whatever other threads ask meanwhile.
thread_local char date_reply[32];
thread_local char time_stamp_reply[32];
thread_local char desktop_width_reply[16];
thread_local char desktop_height_reply[16];
thread_local char overlay_zoom_reply[32];
thread_local String features_reply;
thread_local String control_interfaces_reply;

// Key-state numbers of the memory estimates.
constexpr int kMemoryTotalKey = 2000;
constexpr int kMemoryPixelCopiesKey = 2001;
constexpr int kMemoryTexturesKey = 2002;
constexpr int kMemorySoundsKey = 2004;
constexpr int kMemoryBuffersKey = 2005;

// Popup button-set names must be this long at least and shorter than the limit.
constexpr size_t kMinButtonSetNameLength = 2;
constexpr size_t kButtonSetNameLimit = 512;

// Fields of the custom dialog command this long or longer read as empty.
constexpr size_t kDialogFieldLimit = 1023;
constexpr int kDialogFieldCount = 4;
// The largest image the custom dialog accepts (159 KB).
constexpr int64_t kDialogImageLimit = 162816;

// The resource listing names at most this many of the largest resources.
constexpr int kMemoryHogLimit = 80;

// Orientation codes of a program's natural orientation.
constexpr int kOrientationPortrait = 1;
constexpr int kOrientationLandscape = 4;

constexpr uint64_t kGibibyte = uint64_t(1) << 30;

const char* const kPopupResultNames[] = {nullptr, "OK", "CANCEL", "TRY_AGAIN", "CONTINUE", "YES", "NO"};

bool Is(const char* text, const char* expected) { return text && strcmp(text, expected) == 0; }

bool FeatureExists(const char* token) {
    return dr && dr->DR_ProductFeatureExists && dr->DR_ProductFeatureExists(token);
}

// The whole part of a value as an int; NaN gives 0, values beyond the int range its ends.
int32_t WholeInt(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Reloads the bitmaps, fonts and sounds whose files changed, with the time each kind took.
void ReloadChangedResources() {
    int32_t start = DR_GetTime();
    const int bitmaps = DRI_ReloadChangedBitmaps();
    if (bitmaps > 0) DR_DebugPrint("Reloaded %d changed bitmaps in %d msecs.", bitmaps, DR_GetTime() - start);
    start = DR_GetTime();
    const int fonts = DRI_RefreshChangedFonts();
    if (fonts > 0) DR_DebugPrint("Reloading %d changed fonts in %d msecs.", fonts, DR_GetTime() - start);
    start = DR_GetTime();
    const int sounds = DRI_SOUNDS_ReloadChangedSounds();
    if (sounds > 0) DR_DebugPrint("Reloading %d changed sound in %d msecs.", sounds, DR_GetTime() - start);
}

// Splits text at ';' into count fields; a missing field, or one of the limit's length or
// longer, is empty.
void SplitDialogFields(const char* text, std::string* fields, int count) {
    const char* at = text ? text : "";
    for (int i = 0; i < count; i++) {
        const char* end = strchr(at, ';');
        const size_t length = end ? static_cast<size_t>(end - at) : strlen(at);
        fields[i] = length < kDialogFieldLimit ? std::string(at, length) : std::string();
        at = end ? end + 1 : at + length;
    }
}

// "GameCustomDialogSend": shows what a game dialog would send and reports it as sent.
void CustomDialogCommand(const char* parameter) {
    static std::atomic<int> alert_counter{0};
    std::string fields[kDialogFieldCount];
    SplitDialogFields(parameter, fields, kDialogFieldCount);
    const std::string& data_name = fields[0];
    const std::string& data_detail = fields[1];
    const std::string& user_message = fields[2];
    const std::string& image_file = fields[3];
    const int counter = ++alert_counter;

    if (!image_file.empty() && dr && dr->fs && dr->fs->DR_FileSystem_OpenFile && dr->fs->DR_FileSystem_CloseFile) {
        dr_file_t* file = dr->fs->DR_FileSystem_OpenFile(image_file.c_str(), "r");
        if (file) {
            if (file->size > kDialogImageLimit) {
                DR_Popup(0, "Game Alert #%d\n\nFile '%s' is too large! It can be max 160KB.", counter,
                         image_file.c_str());
            }
            dr->fs->DR_FileSystem_CloseFile(file);
        }
    }
    DR_Popup(0, "Game Alert #%d\n\nUser message: '%s'\nData name: '%s'\nData detail: '%s'\nImage file name: '%s'",
             counter, user_message.c_str(), data_name.c_str(), data_detail.c_str(), image_file.c_str());

    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_NOTIFICATION);
    event.notification.key = "SEND_OK";
    DRI_PostEvent(&event);
}

// The extension test commands run with a program loaded, in developer mode or with
// TEST_EXTENSIONS.
bool ExtensionTestsEnabled() {
    if (!DRI_Program) return false;
    return FeatureExists("TEST_EXTENSIONS") || DRI_Program->parameters.developer_mode;
}

// "ProgramInfo" with a parameter; null for a parameter it does not know.
const char* ProgramInfoCommand(const char* parameter) {
    if (Is(parameter, "ProgramId")) return DRI_Program ? DRI_Program->id : "null";
    if (Is(parameter, "Features")) {
        features_reply = DRI_GetProductFeaturesText();
        return features_reply.c_str();
    }
    if (Is(parameter, "ControlInterfaces")) {
        control_interfaces_reply = DRI_ProgramConfig.control_interfaces;
        return control_interfaces_reply.c_str();
    }
    return nullptr;
}

// "PlatformInfo" with a parameter; null for a parameter it does not know.
const char* PlatformInfoCommand(const char* parameter) {
    const dr_platform_info_t& info = DRI_PlatformInfo;
    if (Is(parameter, "DeviceModel")) return info.device_model;
    if (Is(parameter, "OS")) return info.os;
    if (Is(parameter, "UniqueId")) return info.unique_id;
    if (Is(parameter, "GPUDesc")) return info.gpu_desc;
    if (Is(parameter, "CPUDesc")) return info.cpu_desc;
    if (Is(parameter, "OSMajor")) DR_Popup(1, "PlatformInfo.OSMajor is removed.");
    if (Is(parameter, "OSMinor")) DR_Popup(1, "PlatformInfo.OSMinor is removed.");
    if (Is(parameter, "OrmelImp")) DR_Popup(1, "PlatformInfo.OrmelImp is removed.");
    if (Is(parameter, "DesktopWidth")) {
        snprintf(desktop_width_reply, sizeof desktop_width_reply, "%d", static_cast<int>(info.desktop_width));
        return desktop_width_reply;
    }
    if (Is(parameter, "DesktopHeight")) {
        snprintf(desktop_height_reply, sizeof desktop_height_reply, "%d", static_cast<int>(info.desktop_height));
        return desktop_height_reply;
    }
    if (Is(parameter, "PlatformId")) return DRI_GetPlatformName(info.platform_id);
    if (Is(parameter, "ScreenSizeId")) return DRI_ScreenSizeName(info.screen_size_id);
    return nullptr;
}

const char* DateCommand() {
    const uint64_t date = DR_GetLocalDateTime().date;
    snprintf(date_reply, sizeof date_reply, "%d-%.2d-%.2d", static_cast<int>(date & 0xFFFF),
             static_cast<int>((date >> 16) & 0xFF), static_cast<int>((date >> 24) & 0xFF));
    return date_reply;
}

const char* TimeStampCommand() {
    const uint64_t date = DR_GetLocalDateTime().date;
    snprintf(time_stamp_reply, sizeof time_stamp_reply, "%d-%.2d-%.2d:%.2d-%.2d", static_cast<int>(date & 0xFFFF),
             static_cast<int>((date >> 16) & 0xFF), static_cast<int>((date >> 24) & 0xFF),
             static_cast<int>((date >> 32) & 0xFF), static_cast<int>((date >> 40) & 0xFF));
    return time_stamp_reply;
}

// Stores the memory estimates as key states. No bitmap, font or sound tables and no
// vertex or index buffers exist yet, so every estimate is 0.
// Bytes of a bitmap's pixel copy and of its texture (times its frames).
uint32_t Clamped(uint64_t bytes) { return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes); }
uint32_t PixelBytes(const dr_bitmap_t& bitmap) {
    if (!bitmap.pixels || bitmap.width < 1 || bitmap.height < 1) return 0;
    return Clamped(static_cast<uint64_t>(bitmap.width) * static_cast<uint64_t>(bitmap.height) * 4u);
}
uint32_t TextureBytes(const dr_bitmap_t& bitmap) {
    if (!bitmap.texture || bitmap.texture_width < 1 || bitmap.texture_height < 1) return 0;
    const uint64_t frames = bitmap.frame_count > 1 ? static_cast<uint64_t>(bitmap.frame_count) : 1u;
    return Clamped(static_cast<uint64_t>(bitmap.texture_width) * static_cast<uint64_t>(bitmap.texture_height) * 4u *
                   frames);
}

// Sounds longer than this are music, streamed, and not counted.
constexpr int32_t kLargestCountedSound = 4194304;

template <typename Visit>
void ForEachBitmap(Visit visit) {
    const int count = DR_Graphics_GetNumBitmaps();
    for (int i = 0; i < count; i++) {
        dr_bitmap_t* bitmap = DR_Graphics_GetBitmapByIndex(&i);
        if (!bitmap) continue;
        // The main thread's upload sets a bitmap's pixels and texture under its busy flag, and
        // this runs on any thread (a screen loading on the "Loader" thread asks for it).
        DRI_AcquireBitmapBusy(bitmap);
        if (bitmap->name) visit(i, *bitmap);
        DRI_ReleaseBitmapBusy(bitmap);
    }
}
template <typename Visit>
void ForEachFont(Visit visit) {
    for (int i = 0; i < DRI_GetFontSlotCount(); i++) {
        dr_font_t* font = DRI_GetFontSlot(i);
        if (!font) continue;
        // The main thread uploads a font's atlas under its busy flag, while this runs on any
        // thread.
        DRI_AcquireFontBusy(font);
        if (font->name) visit(i, *font);
        DRI_ReleaseFontBusy(font);
    }
}
template <typename Visit>
void ForEachSound(Visit visit) {
    // The sound table grows on any thread (the "Loader" thread reads the sounds of start-up)
    // under its lock.
    DRI_LockCoreMutex(DRI_CORE_MUTEX_GET_SOUND);
    for (int i = 0; i < DRI_SOUNDS_GetSoundCount(); i++) {
        const dr_sound_t* sound = DRI_SOUNDS_GetSoundAt(i);
        if (sound && sound->name) visit(i, *sound);
    }
    DRI_UnlockCoreMutex(DRI_CORE_MUTEX_GET_SOUND);
}

void RefreshMemoryUsageEstimates() {
    uint64_t pixel_copies = 0, textures = 0, sounds = 0;
    ForEachBitmap([&](int, const dr_bitmap_t& bitmap) {
        pixel_copies += PixelBytes(bitmap);
        textures += TextureBytes(bitmap);
    });
    ForEachFont([&](int, const dr_font_t& font) {
        pixel_copies += PixelBytes(font.atlas);
        textures += TextureBytes(font.atlas);
    });
    ForEachSound([&](int, const dr_sound_t& sound) {
        if (sound.loaded && sound.data_length > 0 && sound.data_length <= kLargestCountedSound) sounds += sound.data_length;
    });
    const uint64_t buffers = DRI_GetBufferBytes() > 0 ? static_cast<uint64_t>(DRI_GetBufferBytes()) : 0u;
    const auto key = [](uint64_t bytes) { return static_cast<int>(bytes > INT32_MAX ? INT32_MAX : bytes); };
    DR_SetKeyStatei(kMemoryPixelCopiesKey, key(pixel_copies));
    DR_SetKeyStatei(kMemoryTexturesKey, key(textures));
    DR_SetKeyStatei(kMemorySoundsKey, key(sounds));
    DR_SetKeyStatei(kMemoryBuffersKey, key(buffers));
    DR_SetKeyStatei(kMemoryTotalKey, key(pixel_copies + textures + sounds + buffers));
}

// Writes the resource listing to the log: every bitmap, sound and font with its references
// and memory, the totals, then the largest resources.
void ListResourceUsage() {
    Array<dr_resource_usage_t> usage;
    usage.SetCapacity(4096);
    double bitmap_bytes = 0.0;
    double bitmap_texture_bytes = 0.0;
    double sound_bytes = 0.0;
    double font_bytes = 0.0;
    DR_Log(3, "Listing Resource Usage.");
    DR_Log(3, "\nBitmaps:");
    ForEachBitmap([&](int i, const dr_bitmap_t& bitmap) {
        const uint32_t sys = PixelBytes(bitmap);
        const uint32_t gpu = TextureBytes(bitmap);
        if (sys) {
            DR_DebugPrint("Bitmap #%.3d %dx%d '%s' refc=%d sysmem=%.1fKB gpumem=%.1fKB texture=%dx%d", i, bitmap.width,
                          bitmap.height, bitmap.name, bitmap.references, sys / 1024.0, gpu / 1024.0,
                          bitmap.texture_width, bitmap.texture_height);
        } else {
            DR_DebugPrint("Bitmap #%.3d %dx%d '%s' refc=%d gpumem=%.1fKB  texture=%dx%d", i, bitmap.width,
                          bitmap.height, bitmap.name, bitmap.references, gpu / 1024.0, bitmap.texture_width,
                          bitmap.texture_height);
        }
        if (bitmap.texture) {
            usage.Add({bitmap.name, "GFX", Clamped(static_cast<uint64_t>(sys) + gpu), bitmap.width, bitmap.height});
            bitmap_bytes += static_cast<double>(sys) + gpu;
            bitmap_texture_bytes += gpu;
        }
    });
    DR_Log(3, "\nSounds:");
    ForEachSound([&](int i, const dr_sound_t& sound) {
        const int32_t bytes = sound.data_length > 0 ? sound.data_length : 0;
        DR_DebugPrint("Sound #%.3d '%s' refc=%d sysmem=%.1fKB", i, sound.name, sound.references, bytes / 1024.0);
        if (bytes <= kLargestCountedSound) {
            usage.Add({sound.name, "SND", static_cast<uint32_t>(bytes), 0, 0});
            sound_bytes += bytes;
        } else {
            DR_DebugPrint("Assuming Sound #%.3d '%s' is music and not counting its memory", i, sound.name);
            usage.Add({sound.name, "SND", 0, 0, 0});
        }
    });
    DR_Log(3, "\nFonts:");
    ForEachFont([&](int i, const dr_font_t& font) {
        const uint32_t sys = PixelBytes(font.atlas);
        const uint32_t gpu = TextureBytes(font.atlas);
        usage.Add({font.name, "FNT", Clamped(static_cast<uint64_t>(sys) + gpu), 0, 0});
        font_bytes += static_cast<double>(sys) + gpu;
        if (sys) {
            DR_DebugPrint("Font #%.3d '%s' refc=%d sysmem=%.1fKB gpumem=%.1fKB ", i, font.name, font.references,
                          sys / 1024.0, gpu / 1024.0);
        } else {
            DR_DebugPrint("Font #%.3d '%s' refc=%d gpumem=%.1fKB ", i, font.name, font.references, gpu / 1024.0);
        }
    });
    const double megabyte = 1024.0 * 1024.0;
    DR_Log(3, "Total %.1fMB allocated for bitmaps in (system+gpu) memory.", bitmap_bytes / megabyte);
    DR_Log(3, "Total %.1fMB allocated for sounds in system memory.", sound_bytes / megabyte);
    DR_Log(3, "Total %.1fMB allocated for fonts in (system+gpu) memory.", font_bytes / megabyte);
    // The bitmaps' texture bytes are counted a second time in this total.
    DR_Log(3, "Total %.1fKB allocated for all resources.",
           (bitmap_bytes + bitmap_texture_bytes + sound_bytes + font_bytes) / 1024.0);
    DR_Log(3, "ORMEL state size is %.1fKB.", static_cast<double>(sizeof(DRI_Engine)) / 1024.0);
    DRI_LogMemoryHogs(&usage);
}

const char* GetOverlayZoomCommand() {
    snprintf(overlay_zoom_reply, sizeof overlay_zoom_reply, "%g", static_cast<double>(DRI_Engine.overlay_zoom));
    return overlay_zoom_reply;
}

// Sets the overlay zoom and centres the zoomed overlay on the screen. The screen's sides are
// taken as the frame takes them: as they are when the screen's native orientation is the
// program's natural one, swapped otherwise.
void SetOverlayZoomCommand(const char* parameter) {
    dr_engine_state_t& engine = DRI_Engine;
    const float zoom = parameter ? static_cast<float>(atof(parameter)) : 1.0f;
    engine.overlay_zoom = zoom;
    const dr_parameters_t& parameters = DRI_Program ? DRI_Program->parameters : engine.current_parameters;
    const int natural = parameters.reference_width > parameters.reference_height ? kOrientationLandscape
                                                                                 : kOrientationPortrait;
    const bool as_is = engine.display_info.native_orientation == natural;
    const float width = static_cast<float>(as_is ? engine.display_info.width : engine.display_info.height);
    const float height = static_cast<float>(as_is ? engine.display_info.height : engine.display_info.width);
    engine.overlay_zoom_offset_x = WholeInt((width - width * zoom) * 0.5f);
    engine.overlay_zoom_offset_y = WholeInt((height - height * zoom) * 0.5f);
}

int ButtonSetByName(const std::string& name) {
    if (name == "OK") return 1;
    if (name == "OK_CANCEL") return 2;
    if (name == "YES_NO_CANCEL") return 3;
    if (name == "CANCEL_TRY_CONTINUE") return 4;
    return 0;
}

// "ShowPopup" with "<button set>,<text>": the popup's result as its name, or null.
const char* ShowPopupCommand(const char* parameter) {
    const char* comma = parameter ? strchr(parameter, ',') : nullptr;
    if (!comma) {
        DR_Log(1, "ShowPopup needs a button set, a ',' and the text, not '%s'.", parameter ? parameter : "");
        return nullptr;
    }
    const size_t name_length = static_cast<size_t>(comma - parameter);
    if (name_length >= kButtonSetNameLimit || name_length < kMinButtonSetNameLength) return nullptr;
    const int button_set = ButtonSetByName(std::string(parameter, name_length));
    const int result = DRI_Popup(0, button_set, comma + 1, 0);
    if (result < DR_POPUP_OK || result > DR_POPUP_NO) return nullptr;
    return kPopupResultNames[result];
}

// The commands after the platform-service handlers, in their order.
const char* EngineCommands(const char* command, const char* parameter) {
    if (ExtensionTestsEnabled()) {
        if (Is(command, "GameCustomDialogSend")) CustomDialogCommand(parameter);
        if (Is(command, "Facebook_IsAvailable") || Is(command, "Twitter_IsAvailable") ||
            Is(command, "_SinaWeibo_IsAvailable")) {
            return "YES";
        }
    }
    if (Is(command, "Console_AddCommand")) {
        // The console completes the command's name; there is no reply.
        if (parameter) DRI_AddAutocompletionEntry(parameter, nullptr);
        return nullptr;
    }
    // Every renderer query needs the renderer implementation, which does not exist yet.
    if (Is(command, "Renderer") && !DRI_RendererImplementationExists()) return nullptr;
    if (Is(command, "ProgramInfo") && parameter) {
        if (const char* reply = ProgramInfoCommand(parameter)) return reply;
    }
    if (Is(command, "GetProductValue")) {
        return dr && dr->DR_GetProgramParameter ? dr->DR_GetProgramParameter(parameter) : nullptr;
    }
    if (Is(command, "PlatformInfo") && parameter) {
        if (const char* reply = PlatformInfoCommand(parameter)) return reply;
    }
    if (Is(command, "GetDate")) return DateCommand();
    if (Is(command, "GetTimeStamp")) return TimeStampCommand();
    if (Is(command, "Hacks") && Is(parameter, "AllowAllResolutions")) DRI_Engine.allow_all_resolutions = true;
    if (Is(command, "UI") && (Is(parameter, "BeginKeyboardInput") || Is(parameter, "EndKeyboardInput"))) {
        DR_Popup(1, "Unimplemented.");
    }
    if (Is(command, "RefreshMemUsageEstimates")) {
        RefreshMemoryUsageEstimates();
        return nullptr;
    }
    if (Is(command, "ListResourceUsage")) {
        ListResourceUsage();
        return nullptr;
    }
    if (Is(command, "SwitchProgramBasePath") || Is(command, "SwitchUserDataPath")) return nullptr;
    if (Is(command, "GetOverlayZoom")) return GetOverlayZoomCommand();
    if (Is(command, "SetOverlayZoom")) {
        SetOverlayZoomCommand(parameter);
        return nullptr;
    }
    if (Is(command, "ShowPopup")) return ShowPopupCommand(parameter);
    return nullptr;
}

// Offers the command to the platform-service handlers, then answers it itself.
const char* Dispatch(const char* command, const char* parameter) {
    const char* reply = DRI_HandleGameCenterCommand(command, parameter);
    if (!reply) reply = DRI_HandleNotificationCommand(command, parameter);
    if (!reply) reply = DRI_PlatformCommands(command, parameter);
    if (reply) return reply;
    return EngineCommands(command, parameter);
}

}  // namespace

const char* DR_Call(const char* command, const char* parameter) {
    if (!command) return nullptr;
    if (Is(command, "Cache") && Is(parameter, "ReloadResources")) {
        ReloadChangedResources();
        Dispatch(command, parameter);
        return nullptr;
    }
    return Dispatch(command, parameter);
}

const char* DRI_ScreenSizeName(int screen_size_id) {
    if (screen_size_id == 1) return "MEDIUM";
    if (screen_size_id == 2) return "LARGE";
    return "SMALL";
}

void DRI_BuildSystemInfoText() {
    const dr_platform_info_t& info = DRI_PlatformInfo;
    String text = String::Format("CPU: %s", info.cpu_desc[0] ? info.cpu_desc : "Unknown");
    text.AppendFormat("\nGPU: %s", info.gpu_desc[0] ? info.gpu_desc : "Unknown");
    text.AppendFormat("\nMemory: ");
    if (info.memory_bytes) {
        // Rounded up without overflowing near the top of the range.
        const uint64_t gibibytes = info.memory_bytes / kGibibyte + (info.memory_bytes % kGibibyte ? 1 : 0);
        text.AppendFormat("%llu GB", static_cast<unsigned long long>(gibibytes));
    } else {
        text.AppendFormat("Unknown");
    }
    text.AppendFormat("\nOS: %s", info.os);
    text.AppendFormat("\nDisplays: ");
    text.AppendFormat("Unknown");
    DRI_SystemInfoText = text;
}

void DRI_LogMemoryHogs(Array<dr_resource_usage_t>* usage) {
    if (!usage) return;
    const int count = usage->Count();
    // An exchange over all ordered pairs: afterwards the largest entries come first.
    for (int i = 0; i < count; i++) {
        for (int j = 0; j < count; j++) {
            if (i == j) continue;
            dr_resource_usage_t& a = (*usage)[i];
            dr_resource_usage_t& b = (*usage)[j];
            if (a.bytes > b.bytes) {
                const dr_resource_usage_t swapped = a;
                a = b;
                b = swapped;
            }
        }
    }
    const int shown = count < kMemoryHogLimit ? count : kMemoryHogLimit;
    DR_DebugPrint("TOP%d Memory Hogs", shown);
    const double megabyte = 1024.0 * 1024.0;
    for (int i = 0; i < shown; i++) {
        const dr_resource_usage_t& entry = (*usage)[i];
        const char* name = entry.name ? entry.name : "";
        const char* kind = entry.kind ? entry.kind : "";
        if (entry.width >= 1) {
            DR_DebugPrint("#%.3d %s %.1fMB %dx%d %s", i + 1, kind, entry.bytes / megabyte, static_cast<int>(entry.width),
                          static_cast<int>(entry.height), name);
        } else {
            DR_DebugPrint("#%.3d %s %.1fMB %s", i + 1, kind, entry.bytes / megabyte, name);
        }
    }
}
