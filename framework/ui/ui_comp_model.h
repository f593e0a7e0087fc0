// The model component: draws a 3D model inside a screen's UI, optionally animated with a
// skeleton animation on the UI clock and lit by up to eight light components of its screen.
// The model is shared through the model manager; the instance, pose and animation are the
// component's own.
#pragma once

#include "engine/core/string.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

class Model;
class ModelInstance;
class SkeletonAnimation;
class SkeletonPose;

class UICompModel : public UIComp {
public:
    static const int32_t kType = UICOMP_MODEL;
    static constexpr const char* kClassName = "UICompModel";
    static const int kMaxLights = 8;

    UICompModel();
    // Frees the animation and the instance with its pose; the model reference is given back
    // only by a release resource event or by setting another model.
    ~UICompModel() override;

    // Draw builds its own transform.
    bool IsDrawnWithTransform() const override { return false; }
    // The clone takes a reference of its own on the model and builds its own instance.
    UIComp* Clone(const char* new_name) override;
    void Draw() override;
    // Acquire takes a model reference; release drops the instance and the reference, keeping
    // the model so that the next acquire takes it again.
    void ChangeResourceState(int32_t mode) override;
    // Rebuilds the instance and the pose for a loaded model and loads the animation.
    void Refresh() override;
    bool IsInsideClipArea() const override { return true; }
    // Takes the template's model (without a reference) and animation name.
    bool CopyValues(const UIComp* template_comp) override;
    void OnScreenEnter(Screen* entered) override;
    // A 16 x 16 area (times the final scale) for hits and selection; not the model's size.
    void UpdateLayout() override;

    // The model of that name (null for none); references change hands only while the
    // component's resources are held (loaded UI set, or PRELOAD).
    void SetModel(const char* model_name);
    // The same with a model the caller already has.
    void SetLoadedModel(Model* new_model);
    // Stores the animation file name and refreshes, which loads it.
    void SetAnimation(const char* file_name);

    // "model.model", "model.animation", "model.animation_playback_speed".
    static void BuildProperties(UICompPropertyList* list);

    Model* model;                 // shared; at most one reference held
    String animation_name;        // "model.animation"
    float animation_playback_speed;
    ModelInstance* instance;      // owned; null until a refresh with a loaded model
    SkeletonPose* pose;           // owned with the instance; null for an unskinned model
    SkeletonAnimation* animation; // owned; bound to the model's skeleton

private:
    void DestroyInstance();
    // Collects the visible lights of the owning screen's UI set in set order, at most eight,
    // eight floats each into lights; returns the count.
    int GatherLights(float* lights) const;
};
