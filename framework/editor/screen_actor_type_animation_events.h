// The developer screen "ActorTypeAnimationEvents": the events of one animation of an actor type
// listed, added, duplicated, removed, edited field by field and replicated to other animations,
// while a preview plays the animation and a time slider scrubs it and shows every event as a
// tick. The animation is edited in place; nothing is saved here.
#pragma once

#include "engine/core/array.h"
#include "engine/core/geometry.h"
#include "engine/core/string.h"
#include "framework/editor/editor_written_texts.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorAnimation;
struct ActorAnimationEvent;
class ActorType;
class UICompEditbox;
struct dr_event_t;

// The id a duplicate of an event gets: the source's prefix and trailing number (the first
// character always belongs to the prefix; 1 without a number) with the first number above it,
// up to 199 further, that no event of the list uses; else the source id + "_copy".
String AnimationEventDuplicateId(const char* source_id, const Array<ActorAnimationEvent*>& events);
// A copy of the event with a sound event of its own: the same sounds, each with one more
// reference when the source's list holds references, so that editing or freeing one copy leaves
// the other's sounds alone.
ActorAnimationEvent* CopyAnimationEvent(const ActorAnimationEvent& source);
// A replicated event's trigger time: scaled from the source length to the target length; a
// source length of 0 or less (or a non-finite result) keeps the time unscaled.
float ReplicatedTriggerTime(float time, float source_length, float target_length);

// UI file "editor/ui/ActorTypeAnimationEvents.xml": the list "Events", the panel "EventInfo"
// with the event fields, the buttons "AddEvent", "DuplicateEvent", "RemoveSelectedEvent",
// "ReplicateEvents", "PreviewPlay", "PreviewPause", "PreviewStop", "OpenParticleEditor",
// "SetEventTimeToTimelineMarker" and "Back", the slider "PreviewSlider" with the text
// "PreviewTime", the check box "DrawEffectSpawnMarker", "Title", "Preview" and "fader".
class ScreenActorTypeAnimationEvents : public Screen {
public:
    static constexpr const char* kName = "ActorTypeAnimationEvents";

    ScreenActorTypeAnimationEvents();
    ~ScreenActorTypeAnimationEvents() override;

    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;

    void RebuildList();
    void Refresh();
    // Reads the fields into the selected event; a field whose text is still what the screen
    // wrote is not read back; only a typed time is clamped, and only to a length above 0.
    void ApplyFields();
    void AddEvent();
    void DuplicateEvent();
    void RemoveEvent();
    void Replicate(const char* value);
    // Holds the preview's animation (and its props') at a fraction of its length; no event fires.
    void PositionAt(float fraction);
    void Scrub();
    void Restart(bool paused);
    // Where and which way the selected event spawns its effect in the preview, world space.
    vec3_t SpawnPosition() const;
    vec3_t SpawnDirection() const;
    void DrawSpawnMarker();

    ActorAnimation* animation = nullptr;
    ActorAnimationEvent* selected_event = nullptr;
    ActorType* actor_type = nullptr;
    Array<ActorAnimation*>* animation_list = nullptr;
    StagePreview preview;
    bool scrubbed = false;
    // How often the spawn marker was drawn (a development read-back of the overlay).
    int spawn_markers_drawn = 0;

private:
    void WriteField(const char* name, const String& text);
    UICompEditbox* ChangedField(const char* name);
    void ApplyFloat(const char* name, float* field, float scale);
    void SelectEvent(ActorAnimationEvent* event);

    EditorWrittenTexts written_;
};
