// The image component: one bitmap (or bitmap sequence played as an animation), at its own
// size, a forced size or stretched over the screen.
#pragma once

#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_comp_property_registry.h"

struct dr_bitmap_t;

enum UIImageAnimMode : int32_t {
    UI_IMAGE_LOOP_FOREVER = 0,
    UI_IMAGE_PINGPONG = 1,
    UI_IMAGE_LOOP_ONCE = 2,
    UI_IMAGE_LOOP_FOREVER_NONLINEAR = 3,
    UI_IMAGE_STATIC = 4
};

class UICompImage : public UIComp {
public:
    static const int32_t kType = UICOMP_IMAGE;
    static constexpr const char* kClassName = "UICompImage";

    UICompImage();

    UIComp* Clone(const char* new_name) override;
    bool CanResizeWidth() const override { return force_width > 0; }
    bool CanResizeHeight() const override { return force_height > 0; }
    void SetSize(float new_width, float new_height) override;
    void Update(float dt) override;
    void Draw() override;
    void ChangeResourceState(int32_t mode) override;
    bool CopyValues(const UIComp* template_comp) override;
    void UpdateLayout() override;

    // Sets the bitmap by the handle's name ("!NONE" for null) and lays out at once.
    void SetBitmap(dr_bitmap_t* new_bitmap);
    using UIComp::SetBitmap;

    static void BuildProperties(UICompPropertyList* list);

    dr_bitmap_t* bitmap;           // "image.bitmap"
    int32_t force_width;
    int32_t force_height;
    int32_t anim_mode;
    int32_t anim_frame;
    float anim_loop_time;          // saved; LOOP_FOREVER_NONLINEAR keeps its own in run_loop_time
    float anim_pause_time;
    float anim_key;
    float run_loop_time;           // the loop time LOOP_FOREVER_NONLINEAR computes, not saved

private:
    // One quad over the unscaled size in the current colour with the drawing alpha.
    void DrawQuad(float drawing_alpha) const;
    // The current frame centred on the unscaled size, angle 0, scale 1.
    void DrawCentred() const;
};
