#include "game/saves/analytics.h"

#include <cstdio>

#include "engine/core/dr_api.h"
#include "engine/core/file_text.h"
#include "engine/data/profile.h"
#include "framework/services/program_info.h"
#include "game/saves/profile_manager.h"
#include "tools/debug/ai_player.h"

bool Analytics::enabled = false;

void Analytics::Initialize() {}

void Analytics::Enable() { enabled = true; }

void Analytics::Shutdown() { enabled = false; }

void Analytics::LogEvent(const char* event_name, const Array<AnalyticsValue>& values) {
    if (!event_name || !*event_name || !enabled) return;
    if (AIPlayerManager::Instance().IsEnabled()) return;
    if (ProgramInfo::ProductFeatureExists("AUTO_TESTING_MODE")) return;
    if (dr && dr->DR_DebugPrint) dr->DR_DebugPrint("LogEvent ('%s') with %d values.", event_name, values.Count());
    const String line = BuildEventLine(event_name, values);
    if (dr && dr->DR_Call) dr->DR_Call("LogEvent", line.c_str());
    AppendToPlayLog(line.c_str());
}

void Analytics::LogEventWithValue(const char* event_name, const char* key, const char* value) {
    Array<AnalyticsValue> values;
    AnalyticsValue pair;
    pair.key = key ? key : "";
    pair.value = value ? value : "";
    values.Add(pair);
    LogEvent(event_name, values);
    values.Clear();
}

String Analytics::BuildEventLine(const char* event_name, const Array<AnalyticsValue>& values) {
    String line = event_name ? event_name : "";
    for (int i = 0; i < values.Count(); i++) {
        line.AppendFormat(",%s,%s", values[i].key.c_str(), values[i].value.c_str());
    }
    return line;
}

String Analytics::PlayLogPath(int slot_index) {
    char path[512];
    snprintf(path, sizeof path, kPlayLogFormat, slot_index);
    return String(path);
}

void Analytics::AppendToPlayLog(const char* line) {
    if (!ProgramInfo::ProductFeatureExists("ANALYST_LOCAL_STORE")) return;
    const String path = PlayLogPath(ProfileManager::Instance().GetProfileIndex(Profile::GetCurrent()));
    dr_file_t* file = dr && dr->fs && dr->fs->DR_FileSystem_OpenFile
                          ? dr->fs->DR_FileSystem_OpenFile(path.c_str(), "a")
                          : nullptr;
    if (!file) {
        if (dr && dr->DR_Log) dr->DR_Log(1, "Unable to append playlog to '%s'.", path.c_str());
        return;
    }
    FilePrintf(file, "%s\n", line ? line : "");
    dr->fs->DR_FileSystem_CloseFile(file);
}
