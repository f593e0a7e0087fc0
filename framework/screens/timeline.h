// The timeline: the program's flow chart between screens. A timeline file lists events; starting
// one replaces the screens of the screen stack by the event's screens through the transition
// screen and hands the event's parameters to its key screen. The current event is recorded in
// the current profile.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "framework/screens/timeline_transition.h"

class DMArray;
class DMDatabase;
class DMNode;
class Screen;

struct TimelineEventOptions {
    int32_t transition_type = TIMELINE_TRANSITION_DEFAULT;
};

struct TimelineEventInfo {
    String type;
    String game;     // "n/a" when the event has none
    String screens;  // "n/a" when the event has none
    int node_index = -1;
};

// Told of the events the timeline delivers; the framework installs CobaltfernTimelineProcessor.
class TimelineProcessor {
public:
    virtual ~TimelineProcessor() = default;
    // When the event's parameters are delivered; true = the processor handled the event's game.
    virtual bool ProcessEvent(DMNode* event) {
        (void)event;
        return false;
    }
    // Not called by the timeline.
    virtual bool Reserved() { return false; }
    virtual void BeginFastForward(const char* target_event_id) { (void)target_event_id; }
    virtual void FastForwardEvent(const char* target_event_id, DMNode* event) {
        (void)target_event_id, (void)event;
    }
};

// An event with a "level" sends the screen message "Stage" with the level to "LoadingStage".
class CobaltfernTimelineProcessor : public TimelineProcessor {
public:
    bool ProcessEvent(DMNode* event) override;
};

// One timeline for the process; main thread only.
class Timeline {
public:
    // Loads the file as the active timeline (true at once when it is active already); false when
    // it does not load or has no "timeline" array.
    static bool SetActiveTimeline(const char* file_name);
    static const char* GetActiveTimelineName();
    static void Unload();
    // Takes ownership; the previous processor is deleted.
    static void SetProcessor(TimelineProcessor* new_processor);
    static void DeleteProcessor();
    static TimelineProcessor* GetProcessor() { return processor; }

    // Null starts the first event. False (with a popup, nothing pushed) for an unknown event or
    // one that names no screen that exists.
    static bool StartEvent(const char* event_id, const TimelineEventOptions& options);
    static void RestartEvent();
    static void ResumeSavedEvent();
    // Starts the event after the current one; ignored while the transition is stacked.
    static void EndEvent();
    // The id after event_id, wrapping to the first; a "JUMP" node gives its "event" instead.
    static const char* GetNextEventId(const char* event_id);
    static void FastForwardToEvent(const char* event_id);
    static bool GetEventInfo(const char* event_id, TimelineEventInfo* info);
    static Screen* GetKeyScreenForEvent(const char* event_id);
    static bool SendEventParametersToKeyScreen(const char* event_id);

    static const char* GetCurrentEventId() { return current_event.IsEmpty() ? nullptr : current_event.c_str(); }
    static DMArray* GetEvents() { return events; }

private:
    static DMNode* FindEvent(const char* event_id);
    static void StartRecordedEvent(bool prefer_restart_event);

    static TimelineProcessor* processor;
    static String current_event;
    static uint32_t event_start_time;  // DR_GetTime milliseconds
    static DMDatabase* database;
    static DMArray* events;
};
