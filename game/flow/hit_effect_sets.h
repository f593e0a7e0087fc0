// The hit-effect set of an actor type: the reactions of its physics material, which give a
// struck actor its sounds and particle spray (splinters from wood, dust from stone). The game's
// delegate plays the set's entry for the striking material when a player's weapon lands.
#pragma once

class ActorType;
class SOActor;

class HitEffectSets {
public:
    // The type's physics material holds a reaction with a hit effect or a sound.
    static bool HasHitEffectSet(const ActorType* type);
    // The reaction of the target type's material to the striking material (by name), chosen
    // by the strength of the hit (size, units per second along each axis): its sound and hit
    // effect at the target's middle moved by offset. The reactions carry no tint: a colour
    // factor of 1 keeps the effect's own colours, as every hit uses. Nothing without a set.
    static void PlayHitEffect(SOActor* target, const char* material, const float size[3], float colour_factor,
                              const float offset[3]);
};
