// What a hit looks and sounds like: the game's one blood particle maker, which sprays the
// damaged actor's spill kind, plays the hit sounds and shows the player's damage numbers.
#pragma once

class BloodParticleMaker;

// The owner of the game's particle maker: its hit feedback starts with the combat tables and
// ends with them; the damage rules reach the maker for every hit.
class DamageEffects {
public:
    // The maker's hit feedback (its hit sounds, kinds and blood-gated kinds).
    static void Init();
    // Empties the maker's kinds and pending numbers.
    static void Shutdown();
    static BloodParticleMaker& GetMaker();
};
