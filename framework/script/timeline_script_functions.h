// The script functions through which scripts start and end the timeline's events and choose
// the active timeline file.
#pragma once

// Timeline_SetActiveTimeline, Timeline_StartEvent, Timeline_RestartEvent, Timeline_EndEvent and
// Timeline_ResumeSavedEvent; the caller holds the main-thread access lock.
void RegisterTimelineScriptFunctions();
