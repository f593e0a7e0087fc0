// The platform's string commands on Linux: locale facts, URLs, mail and folders through the
// desktop's opener, the clipboard and screen saver through SDL, the mouse motion since the last
// read, and the answers of the device services (sharing, store, accelerometer) that a desktop
// does not have.
#include <SDL.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/string.h"
#include "engine/core/threading.h"
#include "engine/data/file_system.h"
#include "engine/data/path_rules.h"
#include "platform/linux/linux_input.h"
#include "platform/linux/linux_prompt_answers.h"
#include "platform/linux/linux_window.h"
#include "platform/platform.h"

extern char** environ;

namespace {

// Reply storage. Each thread has its own, so a reply stays valid until the same thread
// calls the same command again.
thread_local char locale_reply[32];
thread_local char language_reply[32];
thread_local char region_reply[64];
thread_local String clipboard_reply;

// Longest texts the locale replies take.
constexpr size_t kLocaleTextLimit = 30;
constexpr size_t kLanguageTextLimit = 30;
constexpr size_t kRegionTextLimit = 62;

// Fields of a post to a social service longer than this read as empty; a url or image
// path shorter than the minimum is left out.
constexpr size_t kPostFieldLimit = 127;
constexpr size_t kPostOptionalFieldMinimum = 4;

// Accelerometer rates in Hz.
constexpr int kAccelerometerDefaultRate = 100;
constexpr int kAccelerometerMinimumRate = 1;
constexpr int kAccelerometerMaximumRate = 400;

// The desktop's program that opens URLs and folders with the user's chosen application.
const char kOpenerProgram[] = "xdg-open";

bool Is(const char* text, const char* expected) { return text && strcmp(text, expected) == 0; }

bool StartsWithNoCase(const char* text, const char* prefix) {
    return text && strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// Copies text into a reply buffer when it fits the limit; otherwise leaves the fallback.
const char* CopyReply(char* reply, size_t size, size_t limit, const std::string& text, const char* fallback) {
    const std::string& chosen = !text.empty() && text.size() <= limit ? text : std::string(fallback);
    snprintf(reply, size, "%s", chosen.c_str());
    return reply;
}

// The first locale the user prefers, as "ll_CC" without codeset or modifier, or "" when
// none is set. The same sources, in the same order, as the preferred language.
std::string FirstPreferredLocale() {
    std::string text;
    const char* list = getenv("LANGUAGE");
    if (list) text.assign(list, strcspn(list, ":"));
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (size_t i = 0; text.empty() && i < sizeof(names) / sizeof(names[0]); i++) {
        const char* value = getenv(names[i]);
        if (value) text = value;
    }
    text = text.substr(0, text.find_first_of(".@"));
    if (text == "C" || text == "POSIX") return "";
    return text;
}

// The country part of a locale ("US" of "en_US"), or "".
std::string RegionOfLocale(const std::string& locale) {
    const size_t separator = locale.find('_');
    return separator == std::string::npos ? std::string() : locale.substr(separator + 1);
}

// ---- Opening URLs ----

// Openers that were started and not yet waited for. Guarded by the named lock
// "PLATFORM_OPENERS", which is taken alone.
NamedLockSite openers_lock("PLATFORM_OPENERS");
std::vector<pid_t> running_openers;

// Collects the exit status of openers that have finished.
void ReapFinishedOpeners() {
    for (size_t i = 0; i < running_openers.size();) {
        const pid_t result = waitpid(running_openers[i], nullptr, WNOHANG);
        if (result == 0) {
            i++;
            continue;
        }
        running_openers.erase(running_openers.begin() + static_cast<long>(i));
    }
}

// A URL must not carry control characters, which no valid URL holds.
bool HasControlCharacters(const char* text) {
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; c++) {
        if (*c < 0x20 || *c == 0x7F) return true;
    }
    return false;
}

// Hands the text to the desktop's opener as its one argument; no shell sees it. False
// (with a log line naming what was to be opened) when the opener cannot be started.
bool StartOpener(const char* text, const char* what = "URL") {
    ScopedNamedLock lock(openers_lock);
    ReapFinishedOpeners();
    char program[sizeof kOpenerProgram];
    memcpy(program, kOpenerProgram, sizeof kOpenerProgram);
    std::string argument(text);
    char* arguments[] = {program, &argument[0], nullptr};
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, kOpenerProgram, nullptr, nullptr, arguments, environ);
    if (error != 0) {
        DR_Log(1, "Unable to open %s '%s': %s could not be started (%s).", what, text, kOpenerProgram,
               strerror(error));
        return false;
    }
    running_openers.push_back(pid);
    return true;
}

// Opens a web address; only "http://" and "https://" are opened.
bool OpenURL(const char* url) {
    if (!url) return false;
    if ((!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://")) || HasControlCharacters(url)) {
        DR_Log(1, "Unable to open URL '%s': only http:// and https:// addresses are opened.", url);
        return false;
    }
    return StartOpener(url);
}

// Hands a "mailto:" text to the desktop's mail handler.
bool ComposeMail(const char* text) {
    if (!text) return false;
    if (!StartsWithNoCase(text, "mailto:") || HasControlCharacters(text)) {
        DR_Log(1, "Unable to compose mail '%s': only mailto: texts are opened.", text);
        return false;
    }
    return StartOpener(text);
}

// Shows a folder of the player's own (a "docs://" or "user://" path) in the desktop's file
// manager: only an existing folder is opened, by its full native path, so the opener never
// reads the text as an option, an address or a file to run.
bool OpenFolder(const char* folder) {
    if (!folder) return false;
    const int scheme = DRI_GetPathScheme(folder);
    String native;
    if ((scheme == DRI_SCHEME_DOCS || scheme == DRI_SCHEME_USER) && !strstr(folder, "..") &&
        !HasControlCharacters(folder) && !DRI_BasePaths[scheme].IsEmpty()) {
        native = ConvertPathToNativePath(scheme, folder);
    }
    struct stat info {};
    if (native.IsEmpty() || native.c_str()[0] != '/' || stat(native.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        DR_Log(1, "Unable to open folder '%s': only an existing docs:// or user:// folder is opened.", folder);
        return false;
    }
    return StartOpener(native.c_str(), "folder");
}

// ---- Services a desktop does not have ----

// Splits "message;url;image" into its first three fields; a field longer than the limit
// is empty.
void SplitPostFields(const char* text, std::string fields[3]) {
    const char* at = text ? text : "";
    for (int i = 0; i < 3; i++) {
        const char* end = strchr(at, ';');
        const size_t length = end ? static_cast<size_t>(end - at) : strlen(at);
        fields[i] = length <= kPostFieldLimit ? std::string(at, length) : std::string();
        at = end ? end + 1 : at + length;
    }
}

// Posting to a social service: there is none on this platform, so nothing is posted.
void PostToSocialService(const char* service, const char* parameter) {
    std::string fields[3];
    SplitPostFields(parameter, fields);
    const std::string& message = fields[0];
    const bool has_url = fields[1].size() >= kPostOptionalFieldMinimum;
    const bool has_image = fields[2].size() >= kPostOptionalFieldMinimum;
    DR_Log(1, "Posting to %s is not available on this platform (message '%s', url %s%s%s, image %s%s%s).", service,
           message.c_str(), has_url ? "'" : "", has_url ? fields[1].c_str() : "none", has_url ? "'" : "",
           has_image ? "'" : "", has_image ? fields[2].c_str() : "none", has_image ? "'" : "");
}

// Checks an analytics event "name,key,value,..."; no analytics service is connected, so a
// valid event goes nowhere.
void LogAnalyticsEvent(const char* text) {
    const char* event = text ? text : "";
    int commas = 0;
    for (const char* c = event; *c; c++) {
        if (*c == ',') commas++;
    }
    if (!event[0] || commas % 2 != 0 || event[0] == ',') DR_DebugPrint("FlurryLogEvent input '%s' not valid.\n", event);
}

void StartAccelerometer(const char* parameter) {
    int rate = parameter ? atoi(parameter) : kAccelerometerDefaultRate;
    if (rate < kAccelerometerMinimumRate) rate = kAccelerometerMinimumRate;
    if (rate > kAccelerometerMaximumRate) rate = kAccelerometerMaximumRate;
    DR_Log(1, "There is no accelerometer on this platform; it is not started at %d Hz.", rate);
}

// ---- SDL ----

// SDL's video functions run on the main thread once its video subsystem is up.
bool VideoReady(const char* what) {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && DR_Threading_IsMainThread()) return true;
    DR_Log(1, "%s needs the video subsystem on the main thread.", what);
    return false;
}

const char* SetClipboardText(const char* text) {
    if (!VideoReady("The clipboard")) return nullptr;
    if (SDL_SetClipboardText(text ? text : "") != 0) {
        DR_Log(1, "Unable to set the clipboard text: %s", SDL_GetError());
        return nullptr;
    }
    return "OK";
}

// The clipboard's text, or null when it holds none.
const char* GetClipboardText() {
    if (!VideoReady("The clipboard")) return nullptr;
    if (!SDL_HasClipboardText()) return nullptr;
    char* text = SDL_GetClipboardText();
    if (!text) return nullptr;
    clipboard_reply = text;
    SDL_free(text);
    return clipboard_reply.IsEmpty() ? nullptr : clipboard_reply.c_str();
}

void SetIdleTimerEnabled(bool enabled) {
    if (!VideoReady("The idle timer")) return;
    if (enabled) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

// Presents every interval-th refresh. Only a window on a display has refreshes to skip;
// intervals below 1 are ignored.
void SetFrameInterval(const char* parameter) {
    const int interval = parameter ? atoi(parameter) : 1;
    if (interval < 1) {
        DR_Log(1, "Frame interval %d ignored; it must be at least 1.", interval);
        return;
    }
    const dr_linux_window_t& window = DRI_LinuxWindow;
    if (!window.window || !window.context || window.headless || !DR_Threading_IsMainThread()) return;
    if (SDL_GL_SetSwapInterval(interval) != 0) DR_Log(1, "Unable to set frame interval %d: %s", interval, SDL_GetError());
}

}  // namespace

const char* DRI_PlatformCommands(const char* command, const char* parameter) {
    if (!command) return nullptr;
    if (TextStartsWith(command, "FB_")) {
        DR_Log(1,
               "Old facebook extension '%s' is deprecated. Use extension 'Facebook_Post' with parms "
               "'<message>;<url>;<image>' instead.",
               command);
    }
    if (Is(command, "Facebook_Post")) {
        PostToSocialService("Facebook", parameter);
        return "OK";
    }
    if (Is(command, "Twitter_Post")) {
        PostToSocialService("Twitter", parameter);
        return "OK";
    }
    if (Is(command, "SinaWeibo_Post")) {
        PostToSocialService("SinaWeibo", parameter);
        return "OK";
    }
    // No social service can be shared to on this platform; said once, as callers may ask often.
    if (Is(command, "Facebook_IsAvailable") || Is(command, "Twitter_IsAvailable") ||
        Is(command, "SinaWeibo_IsAvailable")) {
        static std::atomic<bool> reported{false};
        if (!reported.exchange(true)) DR_Log(1, "Social services are not available on this platform.");
        return nullptr;
    }
    if (Is(command, "RequestRateApp")) {
        DR_Log(1, "There is no store review on this platform.");
        return nullptr;
    }
    if (Is(command, "OpenStoreWithAppId")) {
        DR_Log(1, "Add DR_IOS_STOREKIT flag and StoreKIT FW to open apps on top of apps.");
        return nullptr;
    }
    // Game controllers are found without a discovery to stop.
    if (Is(command, "GamepadDiscoveryStop")) return nullptr;
    if (Is(command, "FACEBOOK_GetStatus")) return "FB_STATE_DISABLED";
    if (Is(command, "EVERYPLAY_IsAvailable")) return "NO";
    // The keyboard is always there; nothing needs showing or hiding.
    if (Is(command, "BeginKeyboardInput") || Is(command, "IPHONE_BeginKeyboardInput")) return "OK";
    if (Is(command, "EndKeyboardInput") || Is(command, "IPHONE_EndKeyboardInput")) return "OK";
    // There is nothing to vibrate.
    if (Is(command, "IPHONE_Vibration")) return "OK";
    if (Is(command, "LogImportantEvent") || Is(command, "LogEvent")) LogAnalyticsEvent(parameter);
    if (Is(command, "GetDeviceUID") || Is(command, "IPHONE_GetDeviceUID")) {
        DR_Log(1,
               "Reading UDID has been removed as Apple deprecated the interface. Will need to figure out a new "
               "way to generate this.");
        return "0000";
    }
    if (Is(command, "GetLocale") || Is(command, "IPHONE_GetLocale")) {
        return CopyReply(locale_reply, sizeof locale_reply, kLocaleTextLimit, FirstPreferredLocale(), "??");
    }
    if (Is(command, "GetLanguage")) {
        char language[sizeof language_reply];
        DRI_GetPreferredLanguage(language, sizeof language);
        return CopyReply(language_reply, sizeof language_reply, kLanguageTextLimit, language, "");
    }
    if (Is(command, "GetRegion") || Is(command, "IPHONE_GetRegion")) {
        return CopyReply(region_reply, sizeof region_reply, kRegionTextLimit, RegionOfLocale(FirstPreferredLocale()),
                         "??");
    }
    if (Is(command, "OpenURL") || Is(command, "IPHONE_OpenURL")) {
        if (!parameter) return nullptr;
        const bool opened = TextStartsWith(parameter, "mailto:") ? ComposeMail(parameter) : OpenURL(parameter);
        return opened ? "OK" : nullptr;
    }
    // A folder shown in the file manager; the callers choose which of the player's folders.
    if (Is(command, "OpenFolder")) return OpenFolder(parameter) ? "OK" : nullptr;
    if (Is(command, "ComposeMail") || Is(command, "IPHONE_ComposeMail")) {
        ComposeMail(parameter);
        return nullptr;
    }
    // Mail goes to the desktop's mail handler; there is no composer to ask.
    if (Is(command, "IPHONE_ComposeMailSupported")) return nullptr;
    if (Is(command, "IOS_StartAccelerometer") || Is(command, "IPHONE_StartAccelerometer")) {
        StartAccelerometer(parameter);
        return nullptr;
    }
    if (Is(command, "DisableIdleTimer") || Is(command, "IPHONE_DisableIdleTimer")) {
        SetIdleTimerEnabled(false);
        return nullptr;
    }
    if (Is(command, "EnableIdleTimer") || Is(command, "IPHONE_EnableIdleTimer")) {
        SetIdleTimerEnabled(true);
        return nullptr;
    }
    if (TextStartsWith(command, "SetRenderFrameInterval")) {
        SetFrameInterval(parameter);
        return nullptr;
    }
    if (Is(command, "ReadMouseDelta")) {
        DRI_ReadLinuxMouseDelta();
        return nullptr;
    }
    if (Is(command, "Clipboard_SetText")) return SetClipboardText(parameter);
    if (Is(command, "Clipboard_GetText")) return GetClipboardText();
    // Whether a queued answer waits for the next prompt or file dialog: the editors ask their
    // own text entry and file picker screens only when none does.
    if (Is(command, "PromptAnswerWaiting")) return DRI_GetPromptAnswerCount() > 0 ? "1" : "0";
    // There is no native text prompt: the next queued answer, or none (the caller keeps its
    // value).
    if (TextStartsWith(command, "EditValue:") || TextStartsWith(command, "EditCode:") || TextStartsWith(command, "SelectValue:")) {
        return DRI_TakePromptAnswer();
    }
    return nullptr;
}
