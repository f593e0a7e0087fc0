// Attack areas shown on the ground: warnings while an attack winds up, short flashes where hits
// land, rings that follow actors about to explode, and (in the developer view) queried areas.
// One list owned by the game core; entries advance every frame, draw in the stage's 3D pass and
// start camera shakes, particle effects and ground decals when they are added or end.
#pragma once

#include <cstdint>

#include "engine/core/array.h"
#include "engine/graphics/services/shape_drawer.h"
#include "framework/actors/actor_combat.h"

struct ParticleEffect;
class SOActor;
class Stage;

// What an entry reads of its damage record (AttackDamageArea, made by MakeAttackDamage):
// progress is the time since it started, time_step its duration, flag the developer-only byte,
// stroke_thickness the line width, speed_multiplier the rate, shake_strength the shake,
// area_fx the spread effect, impact_fx the centre effect, ring_bm the image drawn inside a
// circle, flag_a shake at start, flag_b spread at start, opacity the alpha given to impacts and
// warnings, value_a the blend mode of circles, impact_decal the ground decal type (a DecalType),
// value_b the cosine of a sector's half angle, sweep the direction (for a sweep from its start to
// its end), size the circle radius / square side / sector radius / sweep half width, and start
// the position (a sweep's start).
class AttackVisualizer {
public:
    enum : int32_t { kModeNormal = 1, kModeFollow = 2, kModeWarning = 3 };
    // Where the spread and centre effects go: the effect, the stage it plays on (may be null)
    // and the point. Null plays them through the particle effect manager; tests record them.
    using SpawnFunction = void (*)(ParticleEffect* effect, Stage* stage, const float* position);

    struct Telegraph {
        AttackDamageArea area;  // the copy of the damage record
        bool needs_attacker = false;  // runs fast to its end once the attacker is gone or dead
        bool shake_at_end = false;
        bool spread_at_end = false;
        bool centre_effect_on = false;
        bool paused = false;
        bool frozen = false;
    };

    // Empties the list, loads the two fill bitmaps ("grey_filled" and "grey") and takes the
    // status effects' calls on attack warnings (the combat services' ground-warning slots).
    void Init();
    // Empties the list (a level is set up).
    void Clear() { entries.Clear(); }

    // Start effects, then a copy is appended.
    void Add(const AttackDamageArea& area);
    // A hit landing: alpha from the record, lasting 0.35 / rate seconds, centre effect on.
    void AddImpact(const AttackDamageArea& area);
    // A wind-up: alpha from the record, ends fast when its attacker is gone or dead.
    void AddWarning(const AttackDamageArea& area);
    // An orange dashed ring of the radius that follows the actor; its inner ring grows with the
    // hit points the actor lost, and it ends with a shake and ground-pound effects when the
    // actor is gone. Also named AddExplosionWarning.
    void AddExplosionRing(SOActor* actor, float radius);
    // Sets paused (a paused entry ends within a fifth of a second) or frozen (a frozen one does
    // not advance) on every entry of the attacker in the mode; nothing for no attacker.
    // SetPaused is also named SetPausedForActor and, for a flinch, FlagWarnings; SetFrozen is
    // also named DeactivateForActor.
    void SetPaused(SOActor* attacker, int32_t mode, bool paused);
    void SetFrozen(SOActor* attacker, int32_t mode, bool frozen);

    // Advances the entries; ending ones play their end effects and go.
    void Update(float dt);
    // Draws the entries whose developer-only byte equals the flag (normal pass by default).
    void Draw(bool developer_pass = false);
    // The developer pass (the game core calls it while "gloomkin_debug_draw" is on).
    void DrawDebug() { Draw(true); }

    // 0..1: for a following entry with a valid attacker the share of hit points it lost,
    // otherwise time / duration.
    static float Progress(const Telegraph& entry);

    Array<Telegraph> entries;
    SpawnFunction spawn = nullptr;

private:
    void StartEffects(const Telegraph& entry);
    void EndEffects(const Telegraph& entry);
    void SpawnSpread(const Telegraph& entry);
    void Shake(const Telegraph& entry);
    void LeaveDecal(const Telegraph& entry);
    void SpawnAt(ParticleEffect* effect, const Telegraph& entry, const float* position);

    void DrawEntry(const Telegraph& entry, bool developer_pass);
    void DrawCircle(const Telegraph& entry, float p);
    void DrawSquare(const Telegraph& entry, float p);
    void DrawSector(const Telegraph& entry, float p);
    void DrawSweep(const Telegraph& entry, float p);
    void DrawSweepDashes(const Telegraph& entry, float p);
    void DrawDeveloperShape(const Telegraph& entry, float p);

    ShapeDrawer filled_;   // "core_game_gfx/grey_filled.png"
    ShapeDrawer outline_;  // "core_game_gfx/grey.png"
    // The blend the drawing found, for the shapes other than circles (set while Draw runs).
    int32_t drawn_blend_ = 1;
};
