// A small private stage shown inside a UI component: a turntable view of one actor type, or of
// a whole stage file, through an orbit camera; screens own one by value and drive it.
#pragma once

#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/core/string.h"

class ActorType;
class Screen;
class SOActor;
class SOCamera;
class Stage;
class UIComp;
struct dr_bitmap_t;
struct dr_event_t;

class StagePreview {
public:
    // The stage every actor-type preview loads.
    static constexpr const char* kActorTypeStage = "editor/stages/actor-type-preview.xml";

    StagePreview();
    virtual ~StagePreview();
    StagePreview(const StagePreview&) = delete;
    StagePreview& operator=(const StagePreview&) = delete;

    // Loads the stage file (releasing what was shown) and places an actor of the type at the
    // stage centre as the focus actor; resets the pan and both distances. False when the file
    // did not load (the preview then holds the empty stage).
    bool LoadStage(const char* file, ActorType* type, Screen* screen);
    // The actor-type stage with that type; yaw, pitch, distances and pan stay when the type is
    // the one already shown, otherwise they start again from the defaults.
    bool SetActorType(ActorType* type);
    // Loads again what is shown, keeping the camera state.
    bool Reload();
    // Frees the stage and the render targets; nothing on an empty preview.
    void Release();
    // Runs a reload of shared content that frees what the previews' stages hold (the models,
    // their materials, the actor types' assets): every live preview that holds a stage lets it
    // go first and loads it again once the reload is done, its camera kept. The stage that was
    // active stays active (a preview's stage that was active: its new one).
    static void ReloadAround(void (*reload)());

    // Steps the stage by dt (0 while paused) and eases the distance toward the target.
    void Update(float dt);
    // Places the stage camera on the orbit around the focus.
    void UpdateCamera();
    // Aims the orbit at the middle of the focus actor's bounds and sets the distance at which
    // the whole actor fills most of the view; nothing without a focus actor.
    void FrameFocusActor();
    // Renders the stage into the targets and draws them over the component's rectangle at
    // its final scale, with an optional border frame in the current colour.
    void DrawToComp(UIComp* comp, bool apply_screen_filters, float border);
    // The main stage seen through the camera, drawn into the component.
    void DrawStageCameraToComp(UIComp* comp, SOCamera* camera);
    // Orbit, pan, zoom and actor turning; the target component's hit-test result.
    bool HandleEvent(const dr_event_t* event);
    // Stops every animation of the focus actor and plays the type's animation of that id.
    void PlayAnimation(const char* id);
    // Removes the focus actor's props and has its AI add the type's default ones again.
    void RefreshActorProps();

    // The two steps of drawing: the stage (when given) into the targets at width x height x
    // scale, then the image at width x height.
    void Render(Stage* preview_stage, float width, float height, bool apply_screen_filters, float alpha, float scale,
                float border);
    void DrawImage(dr_bitmap_t* image, float width, float height, float alpha, float border);
    // Creates both targets at that size the first time, resizes them afterwards.
    void EnsureRenderTargets(int32_t width, int32_t height);

    // The camera the preview looks through: the stage's active camera, or null.
    SOCamera* GetStageCamera() const;
    Stage* GetStage() const { return stage; }
    SOActor* GetFocusActor() const { return focus_actor; }
    dr_bitmap_t* GetColorTarget() const { return color_target; }
    dr_bitmap_t* GetDepthTarget() const { return depth_target; }

    // ---- Fields. ----
    float distance = 100.0f;
    float target_distance = 100.0f;
    float yaw = 0.0f;
    float pitch = 0.25f;
    vec3_t pan = {0.0f, 0.0f, 0.0f};
    String delegate_name;  // "Editor" unless the owner names another
    ActorType* actor_type = nullptr;
    SOActor* focus_actor = nullptr;
    Stage* stage = nullptr;  // owned
    dr_bitmap_t* color_target = nullptr;
    dr_bitmap_t* depth_target = nullptr;
    Screen* owner_screen = nullptr;
    bool paused = false;
    // Meant for the audio system's sound-enable flag while the stage steps; the audio front
    // end has no such flag yet, so it is only kept.
    bool sound = false;
    bool dragging = false;
    // While rendering, bit 0x2000 (ONLY_VISIBLE_IN_EDITOR) of the focus actor's flags is
    // cleared, so an actor of a type meant to be seen only in the editor is drawn; kept across
    // loads and reloads.
    bool hide = false;
    // The actors of the preview stage run their AI while it steps. Off: the stage is loaded as
    // a preview stage, whose actors stand still. Read by every load, so it is kept across
    // loads and reloads.
    bool ai_thinking = false;
    float actor_angle = 0.0f;
    UIComp* target_comp = nullptr;

protected:
    // What a preview that let go of its stage for a content reload loads again: the stage file
    // it showed, with the focus actor of its type.
    virtual void LoadAgain(const char* file);

private:
    struct CameraState {
        float distance, target_distance, yaw, pitch;
        vec3_t pan;
    };
    CameraState SaveCamera() const;
    void RestoreCamera(const CameraState& state);
    void ResetCamera();
    vec3_t GetFocus() const;
    void HandleDrag(const dr_event_t* event);

    // The live previews, a list through every preview made (on the main thread).
    StagePreview* previous_live = nullptr;
    StagePreview* next_live = nullptr;
};
