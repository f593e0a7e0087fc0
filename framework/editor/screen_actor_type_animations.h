// The developer screen "ActorTypeAnimations": the animation definitions of one actor type listed,
// filtered, added, duplicated, sorted, removed and edited field by field in place, while a small
// preview stage plays the selected animation on the type. The screen saves nothing; the actor
// type editor writes the type.
#pragma once

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/editor/editor_written_texts.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorAnimation;
class ActorType;
class Model;
class UICompEditbox;
struct dr_event_t;

// The filter as the list applies it: an empty filter keeps every id, otherwise the id lowered
// (ASCII A to Z only) must contain the filter lowered the same way.
bool ActorAnimationIdMatchesFilter(const char* id, const char* filter);
// The list line's right-hand text: "[SND] " for an animation with sounds, then the event count
// ("%d event%s") when its controller accepts it, else the warning markup.
String ActorAnimationLineText(const ActorAnimation* animation);
// The script button's caption: "Script... (OnUpdate,OnStart,OnEnd)" with the hooks the text
// mentions, in that order; "Script..." with none.
String ActorAnimationScriptCaption(const char* script);
// The skeleton animation picker's wildcard for a model (null: none): only files named after its
// skeleton, every animation file with CONTROL held, anything without a skeleton.
String ActorAnimationSkeletonWildcard(const Model* model, bool control_held);

// UI file "editor/ui/ActorTypeAnimations.xml": the list "Animations", the editbox "Filter", the
// panel "AnimInfo" with the field components, and the buttons "AddAnimation",
// "DuplicateAnimation", "RemoveSelectedAnimation", "SortAlphabetically", "PreviewPlay",
// "Events", "AnimationScript", "AnimKeyValues", "EditSoundScape" and "Back", the preview
// component "Preview" and the backdrop "fader".
class ScreenActorTypeAnimations : public Screen {
public:
    static constexpr const char* kName = "ActorTypeAnimations";

    ScreenActorTypeAnimations();
    ~ScreenActorTypeAnimations() override;

    bool OnLoad() override;
    void OnDraw() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnEditboxKey(UICompEditbox* editbox, uint32_t character) override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    void OnBecameTop() override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;
    void OnScreenPointer(const char* key, void* value) override;

    // Rebuilds "Animations" from the list and the filter and keeps the selection.
    void RebuildList();
    // The list, then the fields from the selected animation.
    void Refresh();
    // Reads the fields into the selected animation; a field whose text is still what the screen
    // wrote is not read back, so viewing never rounds a value.
    void ApplyFields();
    void AddAnimation();
    void DuplicateAnimation();
    void RemoveAnimation();
    void UpdateCaptions();

    Array<ActorAnimation*>* animation_list = nullptr;  // the actor type's, not owned
    ActorAnimation* selected_animation = nullptr;
    ActorType* actor_type = nullptr;
    StagePreview preview;
    bool reapply_pending = false;
    String filter;
    // The animations of the list's lines, line by line (ids may repeat).
    Array<ActorAnimation*> shown;

private:
    Model* TypeModel() const;
    void Prepare(ActorAnimation* animation);
    void Play();
    void RefreshAndReplay();
    void ReloadAndReplay(bool had_selection);
    void SelectAndRefresh(ActorAnimation* animation);
    void SelectLineOf(ActorAnimation* animation);
    void WriteField(const char* name, const String& text);
    // The editbox of that name when its text differs from what the screen wrote; null when it
    // is missing or unchanged.
    UICompEditbox* ChangedField(const char* name);
    void ApplyFloat(const char* name, float* field);
    void EditboxDone(UIComp* comp);

    EditorWrittenTexts written_;
};
