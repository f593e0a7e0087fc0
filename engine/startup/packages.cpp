// Packages and the start-up search paths: package list entries and their conditions, removal,
// and the graphics package chosen by screen height.
#include "engine/startup/packages.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/engine_state.h"
#include "engine/core/features.h"
#include "engine/startup/program_config.h"
#include "engine/core/string.h"
#include "engine/core/string_tokenizer.h"

namespace {

// Entries of a list after the 32nd are ignored.
constexpr int kMaxEntries = 32;
// Longest condition text and longest entry the removal accepts.
constexpr size_t kMaxConditionLength = 63;
constexpr size_t kMaxRemovalEntryLength = 1022;

const dr_program_t& ActiveDescriptor() { return DRI_Program ? *DRI_Program : DRI_ConfiguredProgram; }

bool HasPrefix(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// One side of a "res" size: exactly "*" matches any value.
struct SizeLimit {
    bool any;
    int value;
};

SizeLimit ParseSizePart(const char* part, size_t length) {
    if (length == 1 && part[0] == '*') return SizeLimit{true, 0};
    String copy;
    copy.AppendFormat("%.*s", static_cast<int>(length), part);
    int value = 0;
    DRI_ParseWidthAndHeight(copy.c_str(), &value, nullptr);
    return SizeLimit{false, value};
}

// Width "x" height as DRI_ParseWidthAndHeight reads it, "*" recognised first in each part.
void ParseSizeWithAny(const char* text, SizeLimit* width, SizeLimit* height) {
    const char* x = strchr(text, 'x');
    *width = ParseSizePart(text, x ? static_cast<size_t>(x - text) : strlen(text));
    *height = SizeLimit{false, 0};
    if (x) {
        const char* next = strchr(x + 1, 'x');
        *height = ParseSizePart(x + 1, next ? static_cast<size_t>(next - x - 1) : strlen(x + 1));
    }
}

enum Comparison { kEqual, kAtLeast, kAtMost };

bool Compare(int value, SizeLimit limit, Comparison comparison) {
    if (limit.any) return true;
    switch (comparison) {
        case kAtLeast:
            return value >= limit.value;
        case kAtMost:
            return value <= limit.value;
        default:
            return value == limit.value;
    }
}

// "res" [=[=]] [>=|<=] W x H against the screen size.
bool ResComparisonHolds(const char* condition, int screen_width, int screen_height) {
    const char* c = condition + 3;
    if (*c == '=') c++;
    if (*c == '=') c++;
    Comparison comparison = kEqual;
    if (c[0] == '>' || c[0] == '<') {
        comparison = c[0] == '>' ? kAtLeast : kAtMost;
        if (c[1] == '=') {
            c += 2;
        } else {
            dr->DR_Popup(1, "prog.xml: res comparison needs to be ==, >=, or <=. '%s' is not supported.", condition);
            c += 1;
        }
    }
    SizeLimit width;
    SizeLimit height;
    ParseSizeWithAny(c, &width, &height);
    return Compare(screen_width, width, comparison) && Compare(screen_height, height, comparison);
}

bool ConditionHolds(const char* condition) {
    const dr_parameters_t& screen = ActiveDescriptor().parameters;
    if (HasPrefix(condition, "resolution")) {
        const char* size = condition + strlen("resolution");
        if (*size == '=') size++;
        int width = 0;
        int height = 0;
        DRI_ParseWidthAndHeight(size, &width, &height);
        return (screen.width == width && screen.height == height) ||
               (screen.width == height && screen.height == width);
    }
    if (HasPrefix(condition, "res")) return ResComparisonHolds(condition, screen.width, screen.height);
    if (HasPrefix(condition, "feature=")) return DRI_ProductFeatureExists(condition + strlen("feature="));
    return HasPrefix(condition, "open");
}

// The name an entry adds: the entry itself, or the part after an applying condition; null
// when the entry adds nothing.
const char* PackageOfEntry(const char* entry, String* condition) {
    if (entry[0] != '@') return strlen(entry) >= 2 ? entry : nullptr;
    const char* colon = strchr(entry, ':');
    if (!colon) return nullptr;
    const size_t length = static_cast<size_t>(colon - entry - 1);
    if (length > kMaxConditionLength) return nullptr;
    condition->Assign(nullptr);
    condition->AppendFormat("%.*s", static_cast<int>(length), entry + 1);
    const char* name = colon + 1;
    if (!ConditionHolds(condition->c_str()) || strlen(name) < 2) return nullptr;
    return name;
}

// The height a graphics package is made for: the number after its last '_' or '-', or the
// whole name read as a number.
int GfxPackageHeight(const char* entry) {
    const char* underscore = strrchr(entry, '_');
    const char* dash = strrchr(entry, '-');
    const char* separator = underscore > dash ? underscore : dash;
    return DRI_ParseInteger(separator ? separator + 1 : entry);
}

float Distance(int height, int target) { return fabsf(static_cast<float>(height) - static_cast<float>(target)); }

void RemoveSearchPathIfPresent(const char* name) {
    const String path = String("res://") + name;
    if (dr->fs->DR_FileSystem_SearchPathExists(path.c_str())) dr->fs->DR_FileSystem_RemoveSearchPath(path.c_str());
}

}  // namespace

void DRI_AddPackages(const char* list, bool first) {
    if (!list || !list[0]) return;
    StringTokenizer tokenizer(list, ",");
    String condition;
    int entries = 0;
    for (const char* entry = tokenizer.GetNextToken(); entry && entries < kMaxEntries;
         entry = tokenizer.GetNextToken(), entries++) {
        const char* name = PackageOfEntry(entry, &condition);
        if (name) DRI_AddPackageSearchPath(name, first);
    }
}

void DRI_AddPackageSearchPath(const char* name, bool first) {
    if (!name) return;
    String package(name);
    if (strstr(name, ".pak")) {
        dr->DR_Popup(1, "Adding search path with .pak extension! Remove it from '%s'", name);
        package.Replace(".pak", "");
    }
    const String path = String("res://") + package;
    dr->fs->DR_FileSystem_AddSearchPath(path.c_str(), first);
}

void DRI_RemovePackageSearchPaths(const char* list) {
    if (!list) return;
    const char* entry = list;
    for (int entries = 0; entries < kMaxEntries; entries++) {
        const char* comma = strchr(entry, ',');
        const size_t length = comma ? static_cast<size_t>(comma - entry) : strlen(entry);
        if (length == 0 || length > kMaxRemovalEntryLength) return;
        String text;
        text.AppendFormat("%.*s", static_cast<int>(length), entry);
        const char* name = text.c_str();
        if (name[0] == '@') {
            const char* colon = strchr(name, ':');
            name = colon ? colon + 1 : nullptr;
        }
        // An empty name would remove the resource root itself.
        if (name && name[0]) RemoveSearchPathIfPresent(name);
        if (!comma) return;
        entry = comma + 1;
    }
}

void DRI_SelectGfxPackage() {
    const char* list = DRI_ProgramConfig.gfx_packages.c_str();
    if (!list[0]) return;
    {
        StringTokenizer tokenizer(list, ",");
        int entries = 0;
        for (const char* entry = tokenizer.GetNextToken(); entry && entries < kMaxEntries;
             entry = tokenizer.GetNextToken(), entries++) {
            // An empty entry would remove the resource root itself.
            if (entry[0]) RemoveSearchPathIfPresent(entry);
        }
    }

    const dr_parameters_t& screen = ActiveDescriptor().parameters;
    const int target = screen.height;
    int best_height = screen.reference_height;
    String chosen;
    bool found = false;
    StringTokenizer tokenizer(list, ",");
    int entries = 0;
    for (const char* entry = tokenizer.GetNextToken(); entry && entries < kMaxEntries;
         entry = tokenizer.GetNextToken(), entries++) {
        const int height = GfxPackageHeight(entry);
        if (height > 0 && Distance(height, target) < Distance(best_height, target)) {
            chosen.Assign(entry);
            best_height = height;
            found = true;
        }
    }
    if (!found) return;
    const int base_height = DRI_ProgramConfig.base_package_height;
    if (base_height > 0 && Distance(base_height, target) < Distance(best_height, target)) {
        dr->DR_DebugPrint("Using base package as a gfx package");
        return;
    }
    dr->DR_DebugPrint("Using gfx package '%s'", chosen.c_str());
    const String path = String("res://") + chosen;
    dr->fs->DR_FileSystem_AddSearchPath(path.c_str(), true);
}

void DRI_AddConfiguredPackages() {
    DRI_AddPackages(DRI_ProgramConfig.packages.c_str(), true);
    DRI_AddPackages(DRI_ProgramConfig.addon_packages.c_str(), true);
}

void DRI_RemoveAddOnPackageSearchPaths() { DRI_RemovePackageSearchPaths(DRI_ProgramConfig.addon_packages.c_str()); }

void DRI_AddPackages() {
    const dr_program_config_t& config = DRI_ProgramConfig;
    dr->DR_Log(3, "Adding packages...");
    DRI_AddPackages(config.packages.c_str(), true);
    DRI_AddPackages(config.addon_packages.c_str(), true);
    DRI_AddPackages(config.sfx_package.c_str(), true);
    DRI_AddPackages(config.music_package.c_str(), true);
    DRI_AddPackages(config.developer_packages.c_str(), false);
    DRI_SelectGfxPackage();
}
