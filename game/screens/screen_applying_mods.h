// The modal progress screen "ApplyingMods": after the set of mounted mods changed it reloads the
// game data in steps, one every 0.3 s, then tells the screen below "Reloaded" and runs the mods'
// start scripts.
#pragma once

#include <stdint.h>

#include "engine/core/string.h"
#include "framework/screens/screen.h"

class ScreenApplyingMods : public Screen {
public:
    static constexpr const char* kName = "ApplyingMods";
    static constexpr int32_t kLastStep = 8;
    static constexpr float kStepSeconds = 0.3f;
    static constexpr float kFinishSeconds = 0.5f;

    // Named "ApplyingMods"; the UI is loaded from "editor/ui/ApplyingMods.xml".
    ScreenApplyingMods();

    bool OnLoad() override;
    // Steps 0..8 while fully shown; 0.5 s after the last, "Reloaded" with the return message to
    // the screen below, the close and (unless cancelled) the mods' start scripts.
    void OnUpdate(float dt) override;
    // A new run unless one is running.
    void OnEnter() override;
    void OnLeave() override {}
    // "Back" closes at once: the run is dropped, nothing more is reloaded and no script runs.
    bool OnClick(UIComp* comp) override;
    // Escape before the end cancels: the steps stop, the scripts are skipped, the screen closes
    // 0.5 s later with "Reloaded" all the same. Always 1.
    bool OnEvent(const dr_event_t* event) override;
    // "ReturnMessage": the value sent back with "Reloaded".
    void OnScreenMessage(const char* key, const char* value) override;

    // The text shown while a step is due.
    static const char* GetStepText(int32_t step);

    // ---- Fields, in order. ----
    bool running = false;
    float entry_timer = 0.0f;
    bool finished = false;
    float finish_timer = 0.0f;
    float step_timer = 0.0f;
    String return_message;
    int32_t step_index = 0;
    // The run ended by Escape or "Back": what is still due is not reloaded and no script runs.
    bool cancelled = false;

private:
    bool StepsMayAdvance() const;
    void RunStep();
    void Cancel();
    void Finish();
};
