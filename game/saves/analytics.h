// The program's analytics sink: a named event with (key, value) pairs becomes one
// comma-separated line, handed to the platform's "LogEvent" command and, with the product
// feature ANALYST_LOCAL_STORE, appended to the current profile's play log
// "user://logs/playlog-<slot>.csv". It is switched on at start-up by ANALYST and stays silent
// while the automatic player runs or under AUTO_TESTING_MODE. Main thread only.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"

struct AnalyticsValue {
    String key;
    String value;
};

class Analytics {
public:
    static constexpr const char* kPlayLogFormat = "user://logs/playlog-%i.csv";

    // Called by the manager's start-up; nothing to prepare.
    static void Initialize();
    // Switches logging on; the start-up calls it when ANALYST is set.
    static void Enable();
    // Switches logging off; called by the manager's shutdown.
    static void Shutdown();
    static bool IsEnabled() { return enabled; }

    // Nothing for an empty name, while off, while the automatic player runs or under
    // AUTO_TESTING_MODE; otherwise a developer line, the platform command and the play log.
    static void LogEvent(const char* event_name, const Array<AnalyticsValue>& values);
    // LogEvent with one pair.
    static void LogEventWithValue(const char* event_name, const char* key, const char* value);
    // The name, then ",key,value" for each pair in order; nothing is quoted or escaped.
    static String BuildEventLine(const char* event_name, const Array<AnalyticsValue>& values);
    // With ANALYST_LOCAL_STORE: the line and a line feed appended to the play log of the
    // current profile's slot (-1 when the current profile is in no slot); a file that cannot
    // be opened is logged and the line dropped.
    static void AppendToPlayLog(const char* line);
    // The play log's path for the slot index.
    static String PlayLogPath(int slot_index);

private:
    static bool enabled;
};
