#include "game/ai/projectile_stand_ins.h"

#include "platform/platform.h"

Array<ProjectileImpact>& ProjectileImpacts() {
    static Array<ProjectileImpact> impacts;
    return impacts;
}

float ProjectileDisplayScale() { return DRI_PlatformGetScreenScale(); }
