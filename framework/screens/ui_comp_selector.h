// The focus selector frames: the exchangeable object that draws the highlight around the
// component a gamepad or keyboard cursor rests on. The screen manager owns exactly one.
#pragma once

#include <cstdint>

#include "engine/core/string.h"

struct dr_bitmap_t;
struct ScreenPointer;
class UIComp;

// The plain frame: the component's "bm_selector" bitmap, else four corners from
// "ui/gfx/selector-corner.png", else a glow of the component's own bitmap.
class UICompSelector {
public:
    explicit UICompSelector(const char* selector_name);
    virtual ~UICompSelector() = default;
    UICompSelector(const UICompSelector&) = delete;
    UICompSelector& operator=(const UICompSelector&) = delete;

    // After it became the manager's selector.
    virtual void OnInstalled() {}
    // Before it is replaced (and deleted).
    virtual void OnUninstalled() {}
    // Draws the highlight for the component when draw_pass (0 before, 1 after the component
    // is drawn) is the component's selection-frame pass; alpha fades the whole frame.
    virtual void Draw(UIComp* comp, int32_t draw_pass, ScreenPointer* slot, float alpha);
    // A pointer slot's highlight moved onto the component.
    virtual void OnArrive(UIComp* comp) { (void)comp; }
    // The fade-out of the component's highlight has ended.
    virtual void OnDepart(UIComp* comp) { (void)comp; }

    String name;
    int32_t reserved = 0;
    float fade_out_time = 0.3f;  // seconds the highlight takes to fade after the pointer left

protected:
    // Pushes the component's transform and sets the plain drawing state with alpha = the
    // component's final alpha x alpha.
    static void BeginFrame(UIComp* comp, float alpha);
    // Normal blending, the transform popped and the manager's default depth restored.
    static void EndFrame(UIComp* comp);

private:
    // Whether "ui/gfx/selector-corner.png" exists: -1 not asked yet, then 0 or 1.
    int corner_file_state = -1;
};

// Four corner brackets that breathe with the manager's phase clock.
class BracketUICompSelector : public UICompSelector {
public:
    explicit BracketUICompSelector(const char* selector_name);
    ~BracketUICompSelector() override;

    void Draw(UIComp* comp, int32_t draw_pass, ScreenPointer* slot, float alpha) override;

    dr_bitmap_t* bracket = nullptr;  // "ui/gfx/bracket.png"
};
