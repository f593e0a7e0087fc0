// The developer screen "FrameHistory": keeps the last five seconds of play as full-screen
// images, captured twenty times a second while the engine setting "capture_frame_history" is
// on (the framework's draw sends "CopyFrame" every frame), and lets the developer scrub
// through them and save one as an image file.
//
// UI file "editor/ui/FrameHistory.xml": "HelpText" (its text is set), the slider
// "FrameSlider" (0..1 selects a frame, oldest to newest), the area "PreviewFrame" (the
// selected frame), the area "Preview" (every frame as a strip of 128-wide thumbnails), the
// buttons "SaveToFile" and "Cancel", and the backdrop "fader" (a click closes the screen).
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/screens/screen.h"

struct dr_bitmap_t;
struct dr_event_t;
class UIComp;

class ScreenFrameHistory : public Screen {
public:
    static constexpr const char* kName = "FrameHistory";
    static constexpr float kHistorySeconds = 5.0f;
    static constexpr float kCaptureInterval = 0.05f;

    ScreenFrameHistory();
    ~ScreenFrameHistory() override = default;

    // The frames kept: int(history / interval) in single precision, 100.
    static int FrameCount();
    // The frame a slider value selects: int(value x count) kept in 0..count - 1.
    static int FrameIndexForSlider(float value, int count);
    // The path a chosen file name is saved under: an empty name is ".png"; a name shorter than
    // four characters or not ending in ".jpg" or ".png" gets ".png" appended.
    static String SavePath(const char* chosen);

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override { (void)dt; }
    void OnEnter() override;
    void OnLeave() override {}
    void OnBackAction() override;
    bool OnClick(UIComp* comp) override;
    // Every raw input event is handled here.
    bool OnEvent(const dr_event_t* event) override;
    // "CopyFrame" captures a frame; other keys are ignored.
    void OnScreenMessage(const char* key, const char* value) override;

    // One capture: nothing with the console open, with "FrameHistory" or "StageEditor" in the
    // stack, or when no 50 ms step was crossed since the previous UI frame; otherwise the
    // screen manager draws through its colour target from now on, and (once that target
    // exists) the oldest frame is moved to the end and the target copied into it.
    void OnCopyFrame();
    // Makes the frames up to 100 (cleared to (0.3, 0.1, 0.0)) and resizes every frame whose
    // size is not the virtual screen size (cleared to (0.1, 0.1, 0.4)).
    void EnsureFrames();
    // Asks the platform for a path and saves the selected frame there; the outcome shows in
    // the editor popup ("Save OK" / "Save Failed"). Nothing without frames or a path.
    void SaveSelectedFrame();

    Array<dr_bitmap_t*> frames;  // oldest first; render targets of the graphics service, never released

private:
    void DrawFrames(UIComp* comp, bool strip);
    int SelectedIndex() const;
};
