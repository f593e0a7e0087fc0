// The developer screen "ActorTypeRendererProperties": how one actor type is drawn — its
// renderer, model or bitmaps, blend mode, colour, scale and offsets, shadow, ground decal and
// render flags — with a paused preview that follows every change (the colour even while the
// colour picker is open). Changes go into the type in memory; saving is the actor type editor's
// business.
#pragma once

#include "engine/core/string.h"
#include "framework/editor/editor_written_texts.h"
#include "framework/render/stage_preview.h"
#include "framework/screens/screen.h"

class ActorType;
struct dr_event_t;

// The colour button's text: "Color", a run of the colour as eight lower-case hex digits (each
// channel x 255, truncated) and the decal tab image.
String FormatRendererColorSwatch(const float* color);

// UI file "editor/ui/ActorTypeRendererProperties.xml": the buttons "ActorRenderer",
// "ActorModel", "ActorBitmap_a", "ActorBitmap_b", "BlendMode", "ActorColor", "DecalType",
// "ShadowBitmap", "ShadowBoneId", "OpenModelViewer" and "Back"; the drop-down list
// "Actor_shadow_method"; the "Actor_" check boxes and edit boxes of the render, shadow and decal
// values; the containers "ActorBitmapOptions" and "ActorModelOptions"; "ActorTypeInfo"; the
// check box "draw_bounds"; the area "Preview" and the backdrop "fader".
class ScreenActorTypeRendererProperties : public Screen {
public:
    static constexpr const char* kName = "ActorTypeRendererProperties";

    ScreenActorTypeRendererProperties();
    ~ScreenActorTypeRendererProperties() override;

    bool OnLoad() override;
    void OnDrawComp(UIComp* comp) override;
    void OnUpdate(float dt) override;
    void OnEnter() override;
    void OnLeave() override;
    void OnBackAction() override;
    void OnCompFocusLost(ScreenPointer* pointer, UIComp* comp) override;
    void OnBecameTop() override;
    // The preview stays under the colour picker (it shows the colour live) and is dropped
    // under any other screen.
    void OnScreenPushedAbove(Screen* above) override;
    bool OnClick(UIComp* comp) override;
    bool OnEvent(const dr_event_t* event) override;
    void OnScreenMessage(const char* key, const char* value) override;

    void RefreshUI();
    void ApplyUI();

    ActorType* actor_type = nullptr;  // not owned
    StagePreview preview;
    bool draw_bounds = false;

private:
    void WriteField(const char* name, float value);
    // Atof of the field; false (value kept) for a missing component or a text that is still
    // what the screen wrote, so showing a value never rounds it.
    bool ReadField(const char* name, float* value) const;

    mutable EditorWrittenTexts written_;
};
