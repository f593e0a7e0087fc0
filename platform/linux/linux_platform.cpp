// The Linux platform functions that need no window or graphics.
#include "platform/linux/linux_platform.h"

#include <limits.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string>


dr_platform_info_t DRI_PlatformInfo = {};

static bool no_popups = false;

void DRI_PlatformSetNoPopups(bool value) { no_popups = value; }

bool DRI_PlatformGetNoPopups() { return no_popups; }

int DRI_CopyDeviceText(char* buffer, int size, const char* text) {
    if (!buffer || size < 1) return 0;
    size_t length = text ? strlen(text) : 0;
    if (length > (size_t)(size - 1)) length = size >= 2 ? (size_t)(size - 2) : 0;
    if (length > 0) memcpy(buffer, text, length);
    buffer[length] = '\0';
    return (int)length;
}

int DRI_CopyPathText(char* buffer, int size, const char* path) {
    if (!buffer || size < 1) return 0;
    buffer[0] = '\0';
    if (!path) return 0;
    size_t length = strlen(path);
    if (length > (size_t)(size - 1)) {
        fprintf(stderr, "Path of %zu bytes does not fit a %d-byte buffer: '%s'.\n", length, size, path);
        return 0;
    }
    memcpy(buffer, path, length + 1);
    return (int)length;
}

int DRI_PlatformMessageBox(int kind, int button_set, const char* text) {
    (void)button_set;  // one "OK" button whatever the set
    if (!text || no_popups) return DRI_POPUP_RESULT_CONTINUE;
    const char* title = kind == 1 ? "Warning" : kind == 2 ? "Error" : "Info";
    size_t length = strlen(text);
    const char* newline = length > 0 && text[length - 1] == '\n' ? "" : "\n";
    fprintf(stderr, "[%s] %s%s", title, text, newline);
    fflush(stderr);
    return DRI_POPUP_RESULT_CONTINUE;
}

bool (*DRI_LinuxTouchScreenProbe)() = nullptr;

// A tablet-class device, played by touch first: asked for with --tablet, or a touch screen.
bool DRI_PlatformIsTablet() {
    return DRI_LinuxOptions.tablet || (DRI_LinuxTouchScreenProbe && DRI_LinuxTouchScreenProbe());
}

int DRI_PlatformGetDeviceInfo(char* buffer, int size, const char* name) {
    if (!buffer || size < 1) return 0;
    DRI_CopyDeviceText(buffer, size, "UNKNOWN");
    struct utsname facts;
    if (!name || uname(&facts) != 0) return (int)strlen(buffer);
    if (strcasecmp(name, "Name") == 0) return DRI_CopyDeviceText(buffer, size, facts.nodename);
    if (strcasecmp(name, "SystemName") == 0) return DRI_CopyDeviceText(buffer, size, "Linux");
    if (strcasecmp(name, "SystemVersion") == 0) return DRI_CopyDeviceText(buffer, size, facts.release);
    if (strcasecmp(name, "Model") == 0)
        return DRI_CopyDeviceText(buffer, size, facts.machine[0] ? facts.machine : "Unknown");
    return (int)strlen(buffer);
}

uint64_t DR_GetRandomNumber() {
    uint64_t value = 0;
    FILE* device = fopen("/dev/urandom", "rb");
    if (!device) return 0;
    if (fread(&value, sizeof(value), 1, device) != 1) value = 0;
    fclose(device);
    return value;
}

void DR_PlatformNoOperationA() {}

int DRI_GetBundleDirectory(char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    if (DRI_LinuxOptions.res_dir) return DRI_CopyPathText(buffer, size, DRI_LinuxOptions.res_dir);

    char executable[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable));
    const char* slash = length > 0 && length < (ssize_t)sizeof(executable)
                            ? (const char*)memrchr(executable, '/', (size_t)length)
                            : nullptr;
    if (!slash) {
        fprintf(stderr, "Cannot find the executable's directory.\n");
        buffer[0] = '\0';
        return 0;
    }
    std::string path(executable, (size_t)(slash - executable));
    path += "/res";
    return DRI_CopyPathText(buffer, size, path.c_str());
}

int DRI_GetDocumentsDirectory(char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    if (DRI_LinuxOptions.user_dir) return DRI_CopyPathText(buffer, size, DRI_LinuxOptions.user_dir);

    // A relative $XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
    const char* data_home = getenv("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/') return DRI_CopyPathText(buffer, size, data_home);

    const char* home = getenv("HOME");
    if (!home || !home[0]) {
        const struct passwd* user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !home[0]) {
        fprintf(stderr, "Cannot find the user's home directory.\n");
        buffer[0] = '\0';
        return 0;
    }
    std::string path(home);
    while (!path.empty() && path.back() == '/') path.pop_back();
    path += "/.local/share";
    return DRI_CopyPathText(buffer, size, path.c_str());
}

// The first language the user prefers, in the "ll-CC" form, or "".
static std::string FirstPreferredLanguage() {
    std::string text;
    const char* list = getenv("LANGUAGE");
    if (list) text.assign(list, strcspn(list, ":"));
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (size_t i = 0; text.empty() && i < sizeof(names) / sizeof(names[0]); i++) {
        const char* value = getenv(names[i]);
        if (value) text = value;
    }
    text = text.substr(0, text.find_first_of(".@"));  // codeset and modifier
    if (text == "C" || text == "POSIX") return "";
    for (char& c : text)
        if (c == '_') c = '-';
    return text;
}

int DRI_GetPreferredLanguage(char* buffer, int size) {
    if (!buffer || size < 1) return 0;
    std::string language = FirstPreferredLanguage();
    if (language != "pt-BR") {
        language = language.substr(0, language.find('-'));
        if (language.size() > 1022) language.clear();
        if (language == "zh") language = "zh-CN";
    }
    if (language.size() > (size_t)(size - 1)) language.clear();
    memcpy(buffer, language.c_str(), language.size() + 1);
    return (int)language.size();
}
