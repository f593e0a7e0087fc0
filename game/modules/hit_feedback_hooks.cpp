// The particle maker's slots, filled with the game core's notifications and camera.
#include "game/modules/hit_feedback_hooks.h"

#include "framework/render/particles/damage_effects.h"
#include "framework/render/particles/blood_particle_maker.h"
#include "game/modules/game_camera_core.h"
#include "game/modules/gloomkin_game.h"

namespace {

void ShowDamageNumber(SOActor* actor, const char* text, const float rgba[4]) {
    GloomkinGame::Instance().notifications.PopNotification(actor, text, rgba[0], rgba[1], rgba[2], rgba[3]);
}

void StartHitOverlay(float seconds, float value) {
    dr_bitmap_t* image = GloomkinGame::Instance().resources.bitmap_overlay_damage;
    GameCameraCore::Instance().camera.AddOverlay(image, true, true, seconds, value);
}

}  // namespace

void InstallHitFeedbackHooks() {
    BloodParticleMaker::HitFeedbackHooks& hooks = DamageEffects::GetMaker().hooks;
    hooks.show_damage_number = ShowDamageNumber;
    hooks.start_hit_overlay = StartHitOverlay;
}

void RemoveHitFeedbackHooks() { DamageEffects::GetMaker().hooks = BloodParticleMaker::HitFeedbackHooks(); }
