// The developer screen "SoundScapeEditor": edits a sound scape (a looping timeline on which
// sound events fire at their time keys) in place: the shared cached scape when opened by name,
// so edits show wherever it plays. It lists the events, edits the selected one's id and time key
// (its other values in the sound event editor), plays the scape with a moving playhead, and
// makes, opens, reloads and saves scape files ("sound-scapes/", "*.xml").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/sound_scape.h"
#include "engine/core/string.h"
#include "framework/editor/editor_written_texts.h"
#include "framework/screens/screen.h"

struct dr_event_t;

// The id of a copy of the event with copied_id: the copied id's trailing digits (all of them,
// when at least one other character is left before) counted on from their value (from 1 without
// digits), the first candidate of 1000 that no event of the scape has; the base and "_dup" when
// all are taken.
String MakeUniqueSoundEventId(const SoundScape& scape, const char* copied_id);
// The full path a chosen save path is written to (".xml" added unless it ends so) and, in
// *name, the scape's name: the path without the first search path that starts it (an empty
// search path starts every path), empty when none does.
String SoundScapeSavePath(const char* chosen, String* name);

// Writes the scape's file (its stored form, validated); true when the file was written. A file
// of the project's content is written only in a development environment, replaced whole.
bool WriteSoundScapeFile(const SoundScape& scape, const char* path);

// UI file "editor/ui/SoundScapeEditor.xml": the list box "Events", the slider "Timeline"
// (drawn over with the event marks: "custom_draw"), the editbox "TimelineLength", the text
// "SoundScapeFilename", the panel "EventInfo" with the editboxes "Event_id" and
// "Event_time_key", the button "Event_Edit", the drop-down list "Event_sounds" and the buttons
// "Event_AddSound", "Event_RemoveSound" and "Event_SetTimeKeyFromTimelineMarker"; the buttons
// "AddEvent", "RemoveSelectedEvent", "DuplicateSelectedEvent", "SortEvents", "Play", "Stop",
// "NewSoundScape", "OpenSoundScape", "ReloadSoundScape", "SaveSoundScape", "SaveSoundScapeAs"
// and "Back", and the backdrop "fader".
class ScreenSoundScapeEditor : public Screen {
public:
    static constexpr const char* kName = "SoundScapeEditor";

    ScreenSoundScapeEditor();
    ~ScreenSoundScapeEditor() override;

    // Sends the scape to the screen and pushes it (null: a new scape).
    static void Show(SoundScape* scape);

    bool OnLoad() override;
    void OnDraw() override;
    // "Timeline": a tick per event at its time key (the selected one brighter), the span its
    // random delay may move it by, and the playhead time.
    void OnDrawComp(UIComp* comp) override;
    // The list buttons follow the selection; while playing the player advances and the
    // slider follows it.
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    // Key-down and character events apply the fields; SPACE and CONTROL toggle playback.
    bool OnEvent(const dr_event_t* event) override;
    // A typed text is applied at once (the key that typed it applied the fields before it landed).
    void OnEditboxChanged(UICompEditbox* editbox) override;
    // "AddSound" (a picked sound file) and "OpenSoundScape" (a picked scape file).
    void OnScreenMessage(const char* key, const char* value) override;
    // "SoundScape": the scape to edit.
    void OnScreenPointer(const char* key, void* value) override;

    void RefreshEventList();
    void RefreshPanel();
    // The length and the selected event's id and time key, each only when its text was
    // changed since the screen wrote it.
    void ApplyFields();
    void StartPlayback();
    void StopPlayback();
    // Writes the scape to its file (save-as for a scape whose file is not found); true when a
    // file was written.
    bool Save();
    // Asks for a path and writes the scape there under the new name; true when written.
    bool SaveAs();
    // Leaves, first asking about changes that would be lost or not written.
    void LeaveWithPrompt();
    // The playhead rounded to hundredths of a second.
    float GetMarkerTime() const;

    SoundScape* GetScape() const { return scape_; }
    SoundEvent* GetSelectedEvent() const { return selected_; }
    const SoundScapePlayer* GetPlayer() const { return player_.get(); }
    bool IsPlaying() const { return playing_; }

private:
    // What waits for the answer of the unsaved-changes prompt.
    enum class Pending { kNone, kLeave, kNewScape, kOpenScape };

    static void OnPromptReply(const char* chosen, void* editor);
    void HandlePromptReply(const char* chosen);
    // True when the action may go on now; else the prompt is shown and the action waits.
    bool ConfirmReplacing(Pending action);
    void RunPending(Pending action);
    void NewScape();
    void DeletePlayer();
    // Writes the scape to the path and reports it on the console; true when written.
    bool WriteTo(const char* path);
    // Frees the scapes made here and the removed events that neither the screen nor its
    // player use any more.
    void FreeUnused();
    void WriteField(const char* name, const String& text);
    UIComp* ChangedField(const char* name, bool* missing);
    int SelectedLine() const;

    SoundScape* scape_ = nullptr;    // not owned (unless among made_scapes_)
    SoundEvent* selected_ = nullptr;  // one of the scape's events
    std::unique_ptr<SoundScapePlayer> player_;
    bool playing_ = false;
    Pending pending_ = Pending::kNone;
    // Scapes made by the screen (not in the scape cache) and events taken out of scapes, kept
    // until nothing of the screen's holds them.
    std::vector<std::unique_ptr<SoundScape>> made_scapes_;
    std::vector<std::unique_ptr<SoundEvent>> removed_events_;
    EditorWrittenTexts written_;
    bool writing_ = false;
};
