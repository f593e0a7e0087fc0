// The vibrator: hits on a player become timed rumble on the player's game controller.
#include "game/modules/vibrator_module.h"

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_api.h"
#include "framework/actors/damage_info.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "game/modules/player_data_base.h"

namespace {

void SetMotor(int key, float value) {
    if (dr && dr->DR_SetKeyStatef) dr->DR_SetKeyStatef(key, value);
}

// The controller (0 to 3) the player last played with, or -1 when the player's last input
// was not a game controller (keyboard and mouse, touch, none) or the actor is no player.
int ControllerOf(const SOActor* actor) {
    const PlayerDataBase* data = FindActorPlayerData(actor);
    if (!data) return -1;
    const ControllerButtons& buttons = ControllerButtons::Global();
    const int player = data->GetSlot();
    if (buttons.GetLastControlType(player) != ControllerButtons::GAMEPAD) return -1;
    const int n = buttons.GetLastDeviceSlot(player);
    return n >= 0 && n < GloomkinModuleVibrator::kControllers ? n : -1;
}

}  // namespace

void GloomkinModuleVibrator::VibrateForHit(const DamageInfo* damage) {
    if (!damage || !CobaltfernFramework::Instance().settings.GetKeyValueBoolean("vibra", true)) return;
    const SOActor* receiver = GetActor(damage->target);
    const int n = ControllerOf(receiver);
    if (n < 0) return;
    const int keys = kMotorKeyStride * n;
    if (damage->amount >= receiver->attributes.hit_points) {
        timers[n] = kLethalSeconds;
        SetMotor(kStrongMotorKey + keys, 1.0f);
    } else {
        timers[n] = kHitSeconds;
        SetMotor(kWeakMotorKey + keys, 1.0f);
    }
}

void GloomkinModuleVibrator::OnFrame(float* dt) {
    const float delta = dt ? *dt : 0.0f;
    for (int n = 0; n < kControllers; n++) {
        if (!(timers[n] > 0.0f)) continue;
        timers[n] -= delta;
        if (timers[n] > 0.0f) continue;
        SetMotor(kStrongMotorKey + kMotorKeyStride * n, 0.0f);
        SetMotor(kWeakMotorKey + kMotorKeyStride * n, 0.0f);
    }
}

void GloomkinModuleVibrator::OnStageLeave(Screen* screen, Stage* stage) {
    (void)screen, (void)stage;
    for (int n = 0; n < kControllers; n++) SetMotor(kWeakMotorKey + kMotorKeyStride * n, 0.0f);
}
