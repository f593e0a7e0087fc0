// The developer screen "SoundEventEditor": edits one sound event in place (its id and time key,
// timing, probability, looping, the volume, frequency, pan and radius ranges and its sounds)
// for whoever opened it, and plays it as a preview while open. It has no file of its own; the
// event's owner saves it.
#pragma once

#include <memory>

#include "engine/audio_input_services/audio/sound_event.h"
#include "engine/core/string.h"
#include "framework/editor/editor_written_texts.h"
#include "framework/screens/screen.h"

struct dr_event_t;

// A range as the editor shows it: "%g" of the minimum when both ends are equal, else
// "%g..%g".
String FormatSoundEventRange(const dr_vector2_t& range);
// A typed range: split at ';' when the text holds one, else at ".."; the first part gives both
// ends, a second one the maximum; empty parts are skipped. Without a part both ends are
// empty_value.
dr_vector2_t ParseSoundEventRange(const char* text, float empty_value);
// The probability as the editor shows it: whole percent, rounded half away from zero.
String FormatSoundEventProbability(float probability);

// UI file "editor/ui/SoundEventEditor.xml": the panel "EventInfo" with the editboxes
// "Event_id", "Event_time_key", "Event_delay_random", "Event_play_probability",
// "Event_fade_in_duration", "Event_fade_out_duration", "Event_play_duration",
// "Event_volume_range", "Event_frequency_range", "Event_pan_range" and
// "Event_radius_inner_outer", the check boxes "Event_looping" and "Event_play_as_positional",
// the drop-down list "Event_sounds", the buttons "Event_AddSound", "Event_RemoveSound",
// "Play", "Stop" and "Back", and the backdrop "fader".
class ScreenSoundEventEditor : public Screen {
public:
    static constexpr const char* kName = "SoundEventEditor";

    ScreenSoundEventEditor();
    ~ScreenSoundEventEditor() override;

    // Sends the event to the screen and pushes it; the flag says whether the id and the time
    // key are shown (every opener passes false; a push by name before any Show shows them).
    static void Show(SoundEvent* event, bool show_id_and_time_key);

    // Outside the development environment the screen is disabled and loads nothing.
    bool OnLoad() override;
    // The components, then alpha 1, white and blend mode 1.
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override { (void)comp; }
    // Runs the preview's fades and ends it after its play duration.
    void OnUpdate(float dt) override;
    // Without an event a scratch event of the default values (owned by the screen) is edited.
    void OnEnter() override;
    // The preview fades out over 0.5 s; the event is forgotten (the scratch one freed).
    void OnLeave() override;
    void OnBackAction() override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    // Key-down and character events apply the fields; SPACE and CONTROL restart the preview.
    bool OnEvent(const dr_event_t* event) override;
    // A typed text is applied at once (the key that typed it applied the fields before it landed).
    void OnEditboxChanged(UICompEditbox* editbox) override;
    // "AddSound" with a picked file: its sound is appended and selected (no path: nothing).
    void OnScreenMessage(const char* key, const char* value) override;
    // "SoundEvent": the event to edit.
    void OnScreenPointer(const char* key, void* value) override;

    // The components show the event: the sound list, the panel and every field.
    void RefreshFields();
    // Every field that was changed since the screen wrote it is read into the event.
    void ApplyFields();
    // Restarts the preview as a plain sound.
    void Play();

    SoundEvent* GetEvent() const { return event_; }
    const SoundEventPlayer& GetPreview() const { return preview_; }
    bool ShowsIdAndTimeKey() const { return show_id_and_time_key_; }

private:
    void Leave();
    void RemoveSelectedSound();
    void FillSoundList();
    // The editbox's text as the screen wrote it, remembered so that an unchanged text is not
    // read back (reading "%g" or whole percent back would round the value).
    void WriteField(const char* name, const String& text);
    // The editbox of that name when its text differs from what the screen wrote; null when
    // it is missing or unchanged. *missing tells the two apart.
    UICompEditbox* ChangedField(const char* name, bool* missing);

    SoundEvent* event_ = nullptr;  // not owned, unless it is the scratch event
    std::unique_ptr<SoundEvent> scratch_;
    SoundEventPlayer preview_;
    bool show_id_and_time_key_ = true;
    EditorWrittenTexts written_;
    bool writing_ = false;
};
