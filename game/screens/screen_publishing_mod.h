// The modal upload screen "PublishingMod": waits 2 seconds (Escape cancels), uploads the mod
// through the user-content service, reports the result and closes itself 1.5 seconds later.
#pragma once

#include "engine/core/array.h"
#include "framework/flow/mod_manager.h"
#include "framework/screens/screen.h"
#include "game/screens/screen_publish_mod.h"

class ScreenPublishingMod : public Screen {
public:
    static constexpr const char* kName = "PublishingMod";
    static constexpr float kWaitSeconds = 2.0f;
    static constexpr float kCloseSeconds = 1.5f;

    // Named "PublishingMod"; the UI is loaded from "editor/ui/PublishingMod.xml".
    ScreenPublishingMod();

    bool OnLoad() override;
    // Starts the upload after the wait once the screen is fully shown (never while leaving), and
    // closes the screen 1.5 s after the end.
    void OnUpdate(float dt) override;
    // Timers, marks and handle reset, "Publishing to the mod library...", the busy count raised.
    void OnEnter() override;
    // The busy count lowered again.
    void OnLeave() override;
    // "Back" closes the screen; an upload already started goes on.
    bool OnClick(UIComp* comp) override;
    // Escape before the start cancels; after the start only the service's event 42 carrying this
    // screen's upload handle ends the wait. Always 1.
    bool OnEvent(const dr_event_t* event) override;
    // "ModInfo": a ModInfo to copy as the mod to upload.
    void OnScreenPointer(const char* key, void* value) override;

    // ---- Fields, in order. ----
    ModInfo mod;  // the mod being uploaded
    float wait_timer = 0.0f;
    bool started = false;
    bool finished = false;
    float close_timer = 0.0f;
    void* upload_handle = nullptr;  // from DR_UGC_PublishItem; tells this upload's event apart
    bool busy_raised = false;       // the busy count is raised by this screen now
    Array<ModPublishPopup> popups_shown;

private:
    void StartUpload();
    void Finish(const char* text, const char* popup_text);
    void Close();
};
