#include "game/ai/projectile_stand_ins.h"

#include "platform/platform.h"

float ProjectileDisplayScale() { return DRI_PlatformGetScreenScale(); }
