// The timeline: the active timeline database, event starts through the transition screen, the
// delivery of an event's parameters and the profile records.
#include "framework/screens/timeline.h"

#include <cstdlib>
#include <cstring>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "engine/core/threading.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/screens/timeline_games.h"
#include "framework/ui/ui_comp.h"

TimelineProcessor* Timeline::processor = nullptr;
String Timeline::current_event;
uint32_t Timeline::event_start_time = 0;
DMDatabase* Timeline::database = nullptr;
DMArray* Timeline::events = nullptr;

namespace {

const char* const kTimelineArray = "timeline";
const size_t kMaxEntryLength = 1022;

uint32_t NowMs() { return (dr && dr->DR_GetTime) ? dr->DR_GetTime() : 0; }

DataManager& Data() { return DataManager::GetProgramInstance(); }

// "$profile.array.node.key" answered by the current profile; null without one.
const char* QueryProfileValue(const char* query) {
    const Profile* profile = Profile::GetCurrent();
    return profile ? profile->QueryValue(query) : nullptr;
}

// One entry of a screen list with its reload flag, decided on the raw text: '&Name' keeps a
// stacked screen, '!&Name' reloads it; a plain or '!' entry keeps it when first, else reloads.
struct ScreenEntry {
    String name;
    bool reload;
};

// Strips the '!' and '&' prefixes; a '$' entry is replaced by the profile's answer first. False
// when the query gave nothing (reported).
bool ResolveEntryName(const String& raw, String* name) {
    const char* text = raw.c_str();
    if (text[0] == '$') {
        text = QueryProfileValue(raw.c_str());
        if (!text) {
            SERVICE_POPUP(1, "Profile query '%s' returned null.", raw.c_str());
            return false;
        }
    }
    while (*text == '!' || *text == '&') text++;
    *name = text;
    return true;
}

// The entries of a comma-separated screen list, bottom to top: one more than the commas, entries
// longer than 1022 characters and failed queries left out.
Array<ScreenEntry> ParseScreenList(const char* list) {
    Array<ScreenEntry> entries;
    if (!list) return entries;
    const String all(list);
    const char* entry = list;
    bool first = true;
    while (true) {
        const char* end = strchr(entry, ',');
        const size_t length = end ? static_cast<size_t>(end - entry) : strlen(entry);
        if (length <= kMaxEntryLength) {
            const String raw = all.Substring(static_cast<int>(entry - list), static_cast<int>(length));
            const char* text = raw.c_str();
            const bool bang = text[0] == '!';
            const bool keep = text[bang ? 1 : 0] == '&';
            ScreenEntry resolved;
            if (ResolveEntryName(raw, &resolved.name)) {
                if (keep) {
                    resolved.reload = bang;
                } else {
                    // The first plain entry reloads only a screen that is not stacked, which
                    // is the same as keeping it.
                    resolved.reload = !first;
                }
                entries.Add(resolved);
            }
        }
        first = false;
        if (!end) break;
        entry = end + 1;
    }
    return entries;
}

// The name of the last entry (after the last comma), prefixes removed, query resolved.
bool LastEntryName(const char* list, String* name) {
    const char* comma = strrchr(list, ',');
    const String raw(comma ? comma + 1 : list);
    return ResolveEntryName(raw, name);
}

}  // namespace

bool CobaltfernTimelineProcessor::ProcessEvent(DMNode* event) {
    const char* level = event ? event->GetValue("level") : nullptr;
    if (level) ScreenManager::Instance().SendScreenMessageByName("LoadingStage", "Stage", level);
    return false;
}

// ---- The active timeline. ----

bool Timeline::SetActiveTimeline(const char* file_name) {
    if (!file_name) return false;
    if (database && strcmp(database->GetFileName(), file_name) == 0) return true;
    Unload();
    DMDatabase* loaded = Data().GetDatabase(file_name);
    DMArray* array = loaded ? loaded->FindArray(kTimelineArray) : nullptr;
    if (!array) {
        SERVICE_LOG(1, "Timeline '%s' could not be loaded or has no '%s' array.", file_name, kTimelineArray);
        // A failed load registers an empty database; it is no timeline of ours to keep.
        if (loaded) Data().UnloadDatabaseByName(file_name);
        return false;
    }
    database = loaded;
    events = array;
    if (UIDeveloperMode()) {
        for (int i = 0; i < events->GetNodeCount(); i++) {
            const DMNode* node = events->GetNodeAt(i);
            const char* id = node->GetValue("id");
            const char* type = node->GetValue("type");
            if (type && strcmp(type, "JUMP") == 0) continue;
            if (!node->GetValue("screens")) {
                SERVICE_POPUP(1, "Event id '%s' is missing 'screens' definition in timeline '%s'.", id ? id : "(null)",
                              file_name);
            }
            if (node->GetValue("ui")) {
                SERVICE_POPUP(1,
                              "Event id '%s' has 'ui' defined in timeline '%s'. The UI is tied to Screen at load "
                              "time and cannot be altered afterwards.",
                              id ? id : "(null)", file_name);
            }
        }
        for (int i = 0; i < events->GetNodeCount(); i++) {
            const char* id = events->GetNodeAt(i)->GetValue("id");
            if (!id) continue;
            for (int j = 0; j < events->GetNodeCount(); j++) {
                const char* other = events->GetNodeAt(j)->GetValue("id");
                if (j != i && other && strcmp(id, other) == 0) {
                    SERVICE_POPUP(1, "Duplicate id '%s' in timeline '%s'.", id, file_name);
                }
            }
        }
    }
    if (Profile* profile = Profile::GetCurrent()) profile->SetValue("!SAVE_STATE", "timeline", "value", file_name);
    return true;
}

const char* Timeline::GetActiveTimelineName() { return database ? database->GetFileName() : nullptr; }

void Timeline::Unload() {
    if (database) {
        const String name(database->GetFileName());
        Data().UnloadDatabaseByName(name.c_str());
    }
    database = nullptr;
    events = nullptr;
}

void Timeline::SetProcessor(TimelineProcessor* new_processor) {
    if (new_processor == processor) return;
    delete processor;
    processor = new_processor;
}

void Timeline::DeleteProcessor() {
    delete processor;
    processor = nullptr;
}

DMNode* Timeline::FindEvent(const char* event_id) {
    if (!events || !event_id) return nullptr;
    for (int i = 0; i < events->GetNodeCount(); i++) {
        DMNode* node = events->GetNodeAt(i);
        const char* id = node->GetValue("id");
        if (id && strcmp(id, event_id) == 0) return node;
    }
    return nullptr;
}

// ---- Events. ----

bool Timeline::StartEvent(const char* event_id, const TimelineEventOptions& options) {
    if (!events) return false;
    if (!event_id) {
        event_id = events->GetNodeCount() > 0 ? events->GetNodeAt(0)->GetValue("id") : nullptr;
    }
    DMNode* event = FindEvent(event_id);
    if (!event) {
        SERVICE_POPUP(1, "Timeline::StartEvent error: timeline event with id '%s' doesn't exist.",
                      event_id ? event_id : "(null)");
        return false;
    }
    const String id(event_id);

    // The targets are resolved before anything changes: an event none of whose screens exists
    // would only empty the screen stack.
    TimelineTransition* transition = TimelineTransition::Get();
    const Array<ScreenEntry> entries = ParseScreenList(event->GetValue("screens"));
    Array<TimelineTransition::Target> resolved;
    for (int i = 0; i < entries.Count(); i++) {
        Screen* screen = Screen::FindScreen(entries[i].name.c_str());
        if (!screen) {
            SERVICE_POPUP(1, "TimelineTransition::AddTargetScreen has null screen parameter!");
            continue;
        }
        resolved.Add(TimelineTransition::Target{screen, entries[i].reload});
    }
    if (resolved.Count() == 0) {
        SERVICE_POPUP(1, "Timeline::StartEvent error: timeline event '%s' names no screen that exists.", id.c_str());
        return false;
    }

    SERVICE_DEBUG("Timeline starting event '%s' after transition", id.c_str());
    transition->event_id = id;
    event_start_time = NowMs();
    if (Profile* profile = Profile::GetCurrent()) {
        profile->SetValue("!TIMELINES", database->GetFileName(), "restart_event", id.c_str());
    }

    transition->ClearTargets();
    for (int i = 0; i < resolved.Count(); i++) transition->AddTargetScreen(resolved[i].screen, resolved[i].reload);

    int32_t type = options.transition_type;
    if (type == TIMELINE_TRANSITION_DEFAULT) type = TIMELINE_TRANSITION_AUTOMATIC;
    if (type == TIMELINE_TRANSITION_AUTOMATIC) {
        type = entries.Count() > 0 && ScreenManager::Instance().IsNamedScreenInStack(entries[0].name.c_str())
                   ? TIMELINE_TRANSITION_DYNAMIC
                   : TIMELINE_TRANSITION_FADE_BLACK;
    }
    if (const char* named = event->GetValue("transition")) {
        if (strcmp(named, "FADE_BLACK") == 0) type = TIMELINE_TRANSITION_FADE_BLACK;
        if (strcmp(named, "DYNAMIC") == 0) type = TIMELINE_TRANSITION_DYNAMIC;
    }
    transition->SetTransitionType(type);

    const char* duration_text = event->GetValue("transition_duration");
    const float duration = duration_text ? static_cast<float>(atof(duration_text)) : 0.5f;
    // A zero or negative duration switches within one frame instead of dividing by zero.
    const float speed = duration > 0.0f ? 1.0f / duration : 1000.0f;
    transition->enter_speed = speed;
    transition->leave_speed = speed;
    const char* delay_text = event->GetValue("trans_delay");
    transition->delay = delay_text ? static_cast<float>(atof(delay_text)) : 0.0f;
    if (const char* fade = event->GetValue("stop_music")) AudioManager::Get().StopMusic(static_cast<float>(atof(fade)));

    transition->Start();
    return true;
}

void Timeline::StartRecordedEvent(bool prefer_restart_event) {
    Profile* profile = Profile::GetCurrent();
    if (!profile) return;
    if (const char* recorded = profile->GetValue("!SAVE_STATE", "timeline", "value")) {
        const String file(recorded);
        SetActiveTimeline(file.c_str());
    }
    if (!database) return;
    const char* file = database->GetFileName();
    const char* event_id = nullptr;
    if (prefer_restart_event) event_id = profile->GetValue("!TIMELINES", file, "restart_event");
    if (!event_id) event_id = profile->GetValue("!TIMELINES", file, "event");
    // The profile's text may change while the event starts (the restart record is rewritten).
    const String id(event_id ? event_id : "");
    TimelineEventOptions options;
    options.transition_type = TIMELINE_TRANSITION_FADE_BLACK;
    StartEvent(event_id ? id.c_str() : nullptr, options);
}

void Timeline::RestartEvent() { StartRecordedEvent(true); }

void Timeline::ResumeSavedEvent() { StartRecordedEvent(false); }

void Timeline::EndEvent() {
    if (ScreenManager::Instance().IsNamedScreenInStack("TimelineTransition")) return;
    if (!events || current_event.IsEmpty()) return;
    const uint32_t elapsed = NowMs() - event_start_time;
    SERVICE_DEBUG("Timeline ending event '%s'. Event duration was %.2f", current_event.c_str(), elapsed / 1000.0);
    const char* next = GetNextEventId(current_event.c_str());
    const String next_id(next ? next : "");
    // An event the timeline no longer has, or a "JUMP" without target, has no next event;
    // starting the first event instead would throw the player back to the start.
    if (!next) {
        SERVICE_LOG(1, "Timeline::EndEvent: no event follows '%s'.", current_event.c_str());
        return;
    }
    StartEvent(next_id.c_str(), TimelineEventOptions());
}

const char* Timeline::GetNextEventId(const char* event_id) {
    if (!events || !event_id) return nullptr;
    const int count = events->GetNodeCount();
    for (int i = 0; i < count; i++) {
        const char* id = events->GetNodeAt(i)->GetValue("id");
        if (!id || strcmp(id, event_id) != 0) continue;
        const DMNode* next = events->GetNodeAt((i + 1) % count);
        const char* type = next->GetValue("type");
        if (type && strcmp(type, "JUMP") == 0) return next->GetValue("event");
        return next->GetValue("id");
    }
    return nullptr;
}

void Timeline::FastForwardToEvent(const char* event_id) {
    const String target(event_id ? event_id : "");
    const char* target_id = event_id ? target.c_str() : nullptr;
    if (events && events->GetNodeCount() > 0 && processor) {
        processor->BeginFastForward(target_id);
        for (int i = 0; i < events->GetNodeCount(); i++) {
            DMNode* node = events->GetNodeAt(i);
            const char* id = node->GetValue("id");
            if (target_id && id && strcmp(id, target_id) == 0) break;
            current_event = id ? id : "";
            processor->FastForwardEvent(target_id, node);
        }
    }
    StartEvent(target_id, TimelineEventOptions());
}

bool Timeline::GetEventInfo(const char* event_id, TimelineEventInfo* info) {
    if (!event_id || !events || !info) return false;
    for (int i = 0; i < events->GetNodeCount(); i++) {
        const DMNode* node = events->GetNodeAt(i);
        const char* id = node->GetValue("id");
        if (!id || strcmp(id, event_id) != 0) continue;
        const char* type = node->GetValue("type");
        if (!type) return false;
        const char* game = node->GetValue("game");
        const char* screens = node->GetValue("screens");
        info->type = type;
        info->game = game ? game : "n/a";
        info->screens = screens ? screens : "n/a";
        info->node_index = i;
        return true;
    }
    return false;
}

Screen* Timeline::GetKeyScreenForEvent(const char* event_id) {
    if (!event_id) return nullptr;
    const DMNode* event = FindEvent(event_id);
    if (!event) {
        SERVICE_POPUP(1, "Unknown event id '%s' in Timeline::GetKeyScreenForEvent.", event_id);
        return nullptr;
    }
    String name;
    if (const char* key_screen = event->GetValue("key_screen")) {
        if (!ResolveEntryName(String(key_screen), &name)) return nullptr;
    } else if (const char* screens = event->GetValue("screens")) {
        if (!LastEntryName(screens, &name)) return nullptr;
    } else {
        SERVICE_POPUP(1, "No Key Screen found for event id '%s' in Timeline::GetKeyScreenForEvent.", event_id);
        return nullptr;
    }
    return Screen::FindScreen(name.c_str());
}

bool Timeline::SendEventParametersToKeyScreen(const char* event_id) {
    if (!events) return false;
    if (!event_id) event_id = events->GetNodeCount() > 0 ? events->GetNodeAt(0)->GetValue("id") : nullptr;
    DMNode* event = FindEvent(event_id);
    if (!event) {
        SERVICE_POPUP(1, "Unknown event id '%s' in Timeline::SendEventParametersToKeyScreen.",
                      event_id ? event_id : "(null)");
        return false;
    }
    const String id(event_id);
    current_event = id;
    Screen* key_screen = GetKeyScreenForEvent(id.c_str());
    ScreenManager& manager = ScreenManager::Instance();
    for (int i = 0; i < event->GetValueCount(); i++) {
        const char* key = event->GetKeyAt(i);
        if (!key || strncmp(key, "parm_", 5) != 0) continue;
        const char* value = event->GetValueAt(i);
        manager.SendScreenMessage(key_screen, key + 5, value ? value : "");
    }
    if (processor && processor->ProcessEvent(event)) return true;
    if (const char* game = event->GetValue("game")) {
        // The named game becomes the active one and starts the event's level (by default the
        // level named like the event).
        const TimelineGames& games = GetTimelineGames();
        const char* level = event->GetValue("level");
        if (!games.start_level || !games.start_level(game, level ? level : id.c_str())) {
            SERVICE_POPUP(1, "Timeline::SendEventParametersToKeyScreen: event referring to unknown game '%s'", game);
        }
    }
    return true;
}
