// What a hit looks and sounds like: the spray of the damaged actor's spill kind and the hit
// sounds.
#pragma once

#include <cstdint>

class BloodParticleMaker;
class SOActor;
struct DamageInfo;

// The game's hit-effect object: owns the game's particle maker, loads its kinds at start-up and
// is called by the damage rules for every hit on a unit (the spray of its spill kind, then the
// hit sounds).
class DamageEffects {
public:
    // Loads the maker's kinds and marks BLOOD, CYANBLOOD, GREENBLOOD and ORANGEBLOOD as blood.
    static void Init();
    // Empties the maker's kinds.
    static void Shutdown();
    // The spray (the blood kinds only while the setting "blood" is on, default on), then the
    // hit sounds.
    static void OnHit(SOActor* source, SOActor* damaged, int32_t sweep_kind, const DamageInfo& damage,
                      int32_t kind_id);
    static bool IsBloodKind(int32_t kind_id);
    static BloodParticleMaker& GetMaker();
};
