// Short-lived camera effects owned by the game camera controller: shakes that jolt the
// camera's position and full-screen bitmap overlays that flash over the picture. Main thread
// only.
#pragma once

struct dr_bitmap_t;

class CamFX {
public:
    // Random phases for x, y and z are drawn here, in that order.
    explicit CamFX(float duration);
    virtual ~CamFX() = default;
    CamFX(const CamFX&) = delete;
    CamFX& operator=(const CamFX&) = delete;

    // Ages the effect.
    virtual void Update(float dt) { elapsed += dt; }
    virtual void Draw() {}
    bool IsExpired() const { return duration <= elapsed; }

    float duration;
    float elapsed = 0.0f;
    float phase[3];
    float offset[3] = {0.0f, 0.0f, 0.0f};
};

class CamShake : public CamFX {
public:
    CamShake(float duration, float strength, float frequency);
    // Ages the shake and sets its offset: a sine per axis fading out over its life.
    void Update(float dt) override;

    float amplitude[3];
    float frequency[3];  // cycles per second
};

class CamOverlay : public CamFX {
public:
    CamOverlay(float duration, dr_bitmap_t* overlay_bitmap, float overlay_alpha);
    // The bitmap over the whole screen in the drawing colour, flashing in and out.
    void Draw() override;
    // The alpha byte of the quad's corners at the current age.
    int GetAlphaByte() const;

    dr_bitmap_t* bitmap;  // not owned
    float alpha;
};

