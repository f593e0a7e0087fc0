// The transition screen: covers a switch of the screen stack with a fade, pops the old screens,
// has the new screens' UI resources loaded on the "TimelineLoader" thread and pushes them below
// itself before it fades out.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

// How a transition covers the switch.
enum TimelineTransitionType : int32_t {
    TIMELINE_TRANSITION_FADE_BLACK = 0,  // black over the old screens, which go at once
    TIMELINE_TRANSITION_DYNAMIC = 1,     // no black; the old screens fade out themselves
    TIMELINE_TRANSITION_AUTOMATIC = 2,   // DYNAMIC when the first target is stacked, else FADE_BLACK
    TIMELINE_TRANSITION_DEFAULT = 3,     // the timeline's default (automatic)
};

class TimelineTransition : public Screen {
public:
    struct Target {
        Screen* screen;
        bool reload;  // popped with the old screens and pushed again even when stacked
    };

    // What the loader thread works on. The main thread fills the list before the thread starts
    // and reads nothing of it again until the state is 2; the thread writes the state as its
    // first and last act.
    struct LoadingRecord {
        std::atomic<int32_t> state{0};  // 0 idle, 1 loading, 2 loaded
        Array<Screen*> screens;
        std::atomic<bool> acquired{false};  // some UI set took resources
    };

    // The one transition screen, named "TimelineTransition"; made on first use.
    static TimelineTransition* Get();
    // Deletes the screen, which leaves the ring of screens; the next Get makes a new one. For
    // a process that starts the screens again (the tests): no loading thread may still run and
    // the screen must not be stacked.
    static void Shutdown();

    TimelineTransition();

    // A null screen is refused with a popup.
    void AddTargetScreen(Screen* screen, bool reload);
    void ClearTargets() { targets.Clear(); }
    // A plain switch to the comma-separated screens without an event: a half-second black fade.
    // A list that names no screen is refused with a popup and pushes nothing.
    void TransitionToScreens(const char* screen_names);
    // Logs the type and sets the fader's alpha (1 for FADE_BLACK, 0 for DYNAMIC).
    void SetTransitionType(int32_t type);
    // Pushes the transition screen, or restarts the running transition with its new targets.
    void Start();

    // One step of the phase sequence (1 pop, 2 before load, 3 parameters and load, 4 push, 5).
    void DoTransitionPhase();
    void DoTransitionPhaseBeforeLoad();
    // Starts preparing the targets that are not stacked; nothing while a load is running.
    void StartLoadingThread();

    bool OnLoad() override;
    void OnUnload() override;
    void OnDraw() override;
    void OnUpdate(float dt) override;
    void OnEnter() override { phase = 0; }
    bool OnClick(UIComp* comp) override {
        (void)comp;
        return true;
    }

    Array<Target> targets;
    int32_t transition_type;
    int32_t phase;  // 0 fading in, 1..5 steps, 6 fading out
    String event_id;  // empty for plain screen switches
    float delay;      // seconds the push waits at least
    bool parameters_sent;
    LoadingRecord loading;

private:
    void DoTransitionPhasePop();
    void DoTransitionPhasePush();
    bool IsTarget(const Screen* screen, bool* reload) const;
};

// The body of the "TimelineLoader" thread (or of the inline load): loads the UI resources of the
// record's screens.
void TimelineTransition_LoadingThread(void* loading_record);
