#include "framework/render/cameras/camera_shakes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/render/cameras/game_camera_controller.h"
#include "framework/render/particles/particle_curves.h"
#include "framework/stage/objects/so_camera.h"

namespace {

const double kTwoPi = 6.283185307179586;

float RandomPhase() { return static_cast<float>(rand()) / 2147483647.0f; }

// A colour channel 0..1 as a byte, truncated; out-of-range and NaN values clamp.
uint32_t ChannelByte(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 1.0f) return 255;
    return static_cast<uint32_t>(value * 255.0f);
}

}  // namespace

CamFX::CamFX(float effect_duration) : duration(effect_duration) {
    for (float& p : phase) p = RandomPhase();
}

CamShake::CamShake(float shake_duration, float strength, float shake_frequency) : CamFX(shake_duration) {
    for (int k = 0; k < 3; k++) {
        amplitude[k] = strength;
        frequency[k] = shake_frequency;
    }
}

void CamShake::Update(float dt) {
    elapsed += dt;
    // A zero duration is over at once: the fade is 0, not a division by zero.
    const double fade = duration > 0.0f ? 1.0 - std::min(static_cast<double>(elapsed) / duration, 1.0) : 0.0;
    for (int k = 0; k < 3; k++) {
        offset[k] = static_cast<float>(std::sin((static_cast<double>(phase[k]) + elapsed) * kTwoPi * frequency[k]) *
                                       amplitude[k] * fade);
    }
}

CamOverlay::CamOverlay(float overlay_duration, dr_bitmap_t* overlay_bitmap, float overlay_alpha)
    : CamFX(overlay_duration), bitmap(overlay_bitmap), alpha(overlay_alpha) {}

int CamOverlay::GetAlphaByte() const {
    const float t = duration > 0.0f ? std::min(elapsed / duration, 1.0f) : 1.0f;
    return static_cast<int>(ChannelByte(StandardCurves::CurveFlash()->Evaluate(t) * alpha));
}

void CamOverlay::Draw() {
    dr_graphics_api_t* graphics = dr ? dr->graphics : nullptr;
    if (!graphics || !bitmap) return;
    const float w = SOCamera::ScreenWidth(), h = SOCamera::ScreenHeight();
    const float depth = graphics->DR_Graphics_GetDepthDefault();
    const dr_color_t colour = graphics->DR_Graphics_GetColor();
    const uint32_t packed = static_cast<uint32_t>(GetAlphaByte()) << 24 | ChannelByte(colour.r) << 16 |
                            ChannelByte(colour.g) << 8 | ChannelByte(colour.b);
    const dr_batch_vertex_t quad[4] = {
        {0.0f, 0.0f, depth, packed, 0.0f, 0.0f},
        {w, 0.0f, depth, packed, 1.0f, 0.0f},
        {0.0f, h, depth, packed, 0.0f, 1.0f},
        {w, h, depth, packed, 1.0f, 1.0f},
    };
    graphics->DR_Graphics_DrawBitmapQuad(bitmap, quad);
}

// ---- The controller's effect lists. ----

void GameCamera::AddShake(float x, float y, float strength, float frequency, float duration) {
    // The ground point under the centre of the screen.
    vec3_t g = {0, 0, 0};
    if (stage_) g = stage_->ProjectScreenPointToPlane(SOCamera::ScreenWidth() * 0.5f, SOCamera::ScreenHeight() * 0.5f, 0.0f);
    const float dx = x - g.x, dy = y - g.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    // Full strength up to 300 units from the screen centre, nothing from 800 on.
    if (dist > 300.0f) strength *= (500.0f - std::min(dist - 300.0f, 500.0f)) / 500.0f;
    strength /= static_cast<float>(shakes.Count() + 1);
    if (!(strength > 0.2f)) return;
    shakes.Add(new CamShake(duration, strength, frequency));
}

void GameCamera::AddOverlay(dr_bitmap_t* bitmap, bool replace, bool allow_duplicates, float duration, float alpha) {
    if (replace && allow_duplicates) {
        for (int i = overlays.Count() - 1; i >= 0; i--) {
            if (overlays[i]->bitmap != bitmap) continue;
            delete overlays[i];
            overlays.RemoveAt(i);
        }
    } else if (replace) {
        // Replace without duplicates: the newest overlay of the bitmap gives way to the new one.
        for (int i = overlays.Count() - 1; i >= 0; i--) {
            if (overlays[i]->bitmap != bitmap) continue;
            delete overlays[i];
            overlays.RemoveAt(i);
            break;
        }
    } else if (!allow_duplicates) {
        for (int i = 0; i < overlays.Count(); i++) {
            if (overlays[i]->bitmap == bitmap) return;
        }
    }
    overlays.Add(new CamOverlay(duration, bitmap, alpha));
}

vec3_t GameCamera::UpdateShakes(float dt) {
    for (int i = shakes.Count() - 1; i >= 0; i--) {
        shakes[i]->Update(dt);
        if (shakes[i]->IsExpired()) {
            delete shakes[i];
            shakes.RemoveAt(i);
        }
    }
    vec3_t sum = {0, 0, 0};
    for (int i = 0; i < shakes.Count(); i++) {
        sum.x += shakes[i]->offset[0];
        sum.y += shakes[i]->offset[1];
        sum.z += shakes[i]->offset[2];
    }
    return sum;
}

void GameCamera::UpdateOverlays(float dt) {
    for (int i = overlays.Count() - 1; i >= 0; i--) {
        overlays[i]->Update(dt);
        if (overlays[i]->IsExpired()) {
            delete overlays[i];
            overlays.RemoveAt(i);
        }
    }
}

void GameCamera::DrawOverlays() {
    for (int i = 0; i < overlays.Count(); i++) overlays[i]->Draw();
}

void GameCamera::ClearEffects() {
    for (int i = 0; i < overlays.Count(); i++) delete overlays[i];
    overlays.Clear();
    for (int i = 0; i < shakes.Count(); i++) delete shakes[i];
    shakes.Clear();
}
