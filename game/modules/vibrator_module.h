// The vibrator: a player's game controller rumbles when that player is hit, on the strong
// motor for a second when the hit is lethal, else on the weak motor for a moment.
#pragma once

#include "game/modules/gloomkin_module.h"

struct DamageInfo;

// The motors are engine key values the platform turns into rumble: for controller n, key
// kWeakMotorKey + kMotorKeyStride * n is the weak motor and the key after it the strong one;
// 1 starts a motor and 0 stops it. Main thread.
class GloomkinModuleVibrator : public GloomkinModule {
public:
    static constexpr int kControllers = 4;
    static constexpr int kWeakMotorKey = 840;
    static constexpr int kStrongMotorKey = 841;
    static constexpr int kMotorKeyStride = 64;
    // How long a lethal hit and any other hit rumble, in seconds.
    static constexpr float kLethalSeconds = 1.0f;
    static constexpr float kHitSeconds = 0.3f;

    // Damage has been applied to a player (the damage rules call this first). With the setting
    // "vibra" on (the default) and the receiver a player whose last input was a game
    // controller, that controller rumbles: the strong motor for kLethalSeconds when the amount
    // is at least the receiver's hit points, else the weak motor for kHitSeconds. A new hit
    // restarts the controller's timer.
    void VibrateForHit(const DamageInfo* damage);

    // Counts the running timers down by the delta (left unchanged); a timer that runs out stops
    // its controller's strong motor, then its weak one.
    void OnFrame(float* dt) override;
    // Stops the weak motors; the timers keep running and stop the strong ones in time.
    void OnStageLeave(Screen* screen, Stage* stage) override;

    // Seconds each controller still rumbles; 0 or less: not rumbling.
    float timers[kControllers] = {};
};
