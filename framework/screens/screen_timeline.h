// The developer screen "Timeline": lists the events of the active timeline, shows the selected
// event's game and screens and plays it (fast-forwarding through the events before it).
#pragma once

#include "framework/screens/screen.h"

class ScreenTimeline : public Screen {
public:
    // The one screen, named "Timeline"; made on first use.
    static ScreenTimeline* Get();
    // Deletes the screen, which leaves the ring of screens; the next Get makes a new one. For
    // a process that starts the screens again (the tests); the screen must not be stacked.
    static void Shutdown();

    ScreenTimeline();

    bool OnLoad() override;
    void OnEnter() override;
    void OnUpdate(float dt) override;
    bool OnClick(UIComp* comp) override;
    void OnLeave() override {}
    // The UI set is gone: the screen loads it again before its next push.
    void OnUnload() override { preloaded = false; }

    // The id of the selected line of the list box "Events", or null.
    const char* GetSelectedEventId();
};
