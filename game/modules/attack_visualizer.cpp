// The list of attack areas: adding with start effects, the per-frame advance with end effects,
// and the operations on an attacker's entries. Drawing is in attack_visualizer_draw.cpp.
#include "game/modules/attack_visualizer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/dr_api.h"
#include "framework/actors/so_actor.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_links.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"
#include "game/modules/attack_area_atlas.h"
#include "game/modules/combat_random.h"
#include "game/modules/gloomkin_game.h"

namespace {

const float kImpactSeconds = 0.35f;
// A paused entry, or one whose attacker is gone, runs through its duration this many times a
// second, so it ends within a fifth of a second.
const float kFastForward = 5.0f;
// One spread effect for every this many square units of the area's radius squared.
const float kSpreadArea = 220.0f;
const float kShakeFrequency = 24.0f;
const float kShakeSecondsPerStrength = 0.025f;
const float kNoCellsHeight = 10000.0f;
const float kDecalColour[4] = {0.0f, 0.0f, 0.0f, 0.6f};
const float kDecalScale = 0.16f;

const float kRingColour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
const float kRingSeconds = 20.0f;
const float kRingLineWidth = 3.0f;
const float kRingShake = 15.0f;
const int32_t kBlendAdditive = 2;

SOActor* AttackerOf(const AttackDamageArea& area) {
    StageObject* object = static_cast<StageObject*>(area.attacker.Get());
    return object && object->type == SO_TYPE_ACTOR ? static_cast<SOActor*>(object) : nullptr;
}

float Uniform() { return static_cast<float>(GetCombatRandomGenerator().Next() * (1.0 / 4294967296.0)); }

// The attacker's stage, else the game's main stage.
Stage* StageOf(const AttackDamageArea& area) {
    if (SOActor* attacker = AttackerOf(area)) {
        if (attacker->stage) return attacker->stage;
    }
    return CobaltfernFramework::Instance().main_stage;
}

void SpawnThroughManager(ParticleEffect* effect, Stage* stage, const float* position) {
    if (!effect || !stage) return;
    ParticleEffectManager::SpawnEffect(effect, stage->particle_system, position, 0.0f, 0.0f, 0.0f, 0.0f, nullptr,
                                       true);
}

dr_bitmap_t* FindBitmap(const char* name) {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_GetBitmap) return nullptr;
    return dr->graphics->DR_Graphics_GetBitmap(name);
}

// The status effects' calls: a stun pauses or resumes the actor's warnings, and an ended
// movement freezes them.
void PauseWarnings(SOActor* actor, bool paused) {
    GloomkinGame::Instance().attack_telegraphs.SetPaused(actor, AttackVisualizer::kModeWarning, paused);
}

void FreezeWarnings(SOActor* actor) {
    GloomkinGame::Instance().attack_telegraphs.SetFrozen(actor, AttackVisualizer::kModeWarning, true);
}

bool AttackerGoneOrDead(const AttackDamageArea& area) {
    const SOActor* attacker = AttackerOf(area);
    return !attacker || !(attacker->attributes.hit_points > 0.0f);
}

}  // namespace

void AttackVisualizer::Init() {
    entries.Clear();
    dr_bitmap_t* filled = FindBitmap("core_game_gfx/grey_filled.png");
    dr_bitmap_t* outline = FindBitmap("core_game_gfx/grey.png");
    filled_.SetBitmap(filled);
    outline_.SetBitmap(outline);
    // Both images (and a white part for the filled rectangles) in one texture, so that a shape's
    // fill and outline share a batch.
    PackAttackAreaBitmaps(filled, outline);
    CombatServices& combat = GetCombatServices();
    combat.set_ground_warnings_paused = PauseWarnings;
    combat.deactivate_ground_warnings = FreezeWarnings;
}

float AttackVisualizer::Progress(const Telegraph& entry) {
    const AttackDamageArea& area = entry.area;
    if (area.mode == kModeFollow) {
        if (const SOActor* attacker = AttackerOf(area)) {
            const float maximum = attacker->attributes.max_hit_points;
            if (!(maximum > 0.0f)) return 1.0f;
            return 1.0f - std::max(attacker->attributes.hit_points, 0.0f) / maximum;
        }
    }
    return area.time_step > 0.0f ? area.progress / area.time_step : 1.0f;
}

// ---- Adding. ----

void AttackVisualizer::Add(const AttackDamageArea& area) {
    Telegraph entry;
    entry.area = area;
    StartEffects(entry);
    entries.Add(entry);
}

void AttackVisualizer::AddImpact(const AttackDamageArea& area) {
    Telegraph entry;
    entry.area = area;
    entry.area.color[3] = area.opacity;
    // A rate of 0 or below would never end; it counts as 1.
    const float rate = area.speed_multiplier > 0.0f ? area.speed_multiplier : 1.0f;
    entry.area.time_step = kImpactSeconds / rate;
    entry.area.flag = 0;
    entry.centre_effect_on = true;
    StartEffects(entry);
    entries.Add(entry);
}

void AttackVisualizer::AddWarning(const AttackDamageArea& area) {
    Telegraph entry;
    entry.area = area;
    entry.area.color[3] = area.opacity;
    entry.area.mode = kModeWarning;
    entry.area.flag = 0;
    entry.needs_attacker = true;
    StartEffects(entry);
    entries.Add(entry);
}

void AttackVisualizer::AddExplosionRing(SOActor* actor, float radius) {
    if (!actor) return;
    Telegraph entry;
    AttackDamageArea& area = entry.area;
    area.mode = kModeFollow;
    area.attacker.Set(actor);
    area.shape = ATTACK_SHAPE_CIRCLE;
    area.size = radius;
    area.start[0] = actor->transform.stage_position[0];
    area.start[1] = actor->transform.stage_position[1];
    for (int i = 0; i < 4; i++) area.color[i] = kRingColour[i];
    area.time_step = kRingSeconds;
    area.stroke_thickness = kRingLineWidth;
    area.shake_strength = kRingShake;
    area.flag_a = 0;  // the shake and the spread come at the end only
    area.flag_b = 0;
    entry.shake_at_end = true;
    area.area_fx = GloomkinGame::Instance().resources.effect_ground_pound;
    entry.spread_at_end = true;
    area.value_a = kBlendAdditive;
    area.dashed = 1;
    area.flag = 0;
    StartEffects(entry);
    entries.Add(entry);
}

void AttackVisualizer::SetPaused(SOActor* attacker, int32_t mode, bool paused) {
    if (!attacker) return;
    for (Telegraph& entry : entries) {
        if (entry.area.mode == mode && AttackerOf(entry.area) == attacker) entry.paused = paused;
    }
}

void AttackVisualizer::SetFrozen(SOActor* attacker, int32_t mode, bool frozen) {
    if (!attacker) return;
    for (Telegraph& entry : entries) {
        if (entry.area.mode == mode && AttackerOf(entry.area) == attacker) entry.frozen = frozen;
    }
}

// ---- Advancing. ----

void AttackVisualizer::Update(float dt) {
    for (int i = entries.Count() - 1; i >= 0; i--) {
        Telegraph& entry = entries[i];
        AttackDamageArea& area = entry.area;
        const bool attacker_lost = entry.needs_attacker && AttackerGoneOrDead(area);
        // A frozen entry keeps its time, but not past its attacker: it would stay for good.
        if (!entry.frozen || attacker_lost) {
            const bool fast = entry.paused || attacker_lost;
            area.progress += fast ? area.time_step * dt * kFastForward : dt;
        }
        bool ends = false;
        if (area.mode == kModeFollow) {
            if (SOActor* attacker = AttackerOf(area)) {
                area.start[0] = attacker->transform.stage_position[0];
                area.start[1] = attacker->transform.stage_position[1];
            } else {
                ends = true;
            }
        } else {
            ends = area.progress > area.time_step;
        }
        if (!ends) continue;
        const Telegraph ended = entry;
        entries.RemoveAt(i);
        EndEffects(ended);
    }
}

// ---- Effects. ----

void AttackVisualizer::StartEffects(const Telegraph& entry) {
    const AttackDamageArea& area = entry.area;
    if (area.flag_a && area.shake_strength > 0.0f) Shake(entry);
    if (area.flag_b && area.area_fx) SpawnSpread(entry);
    if (entry.centre_effect_on && area.impact_fx) {
        const float at[3] = {area.start[0], area.start[1], 0.0f};
        SpawnAt(area.impact_fx, entry, at);
    }
    if (area.impact_decal) LeaveDecal(entry);
}

void AttackVisualizer::EndEffects(const Telegraph& entry) {
    if (entry.spread_at_end && entry.area.area_fx) SpawnSpread(entry);
    if (entry.shake_at_end && entry.area.shake_strength > 0.0f) Shake(entry);
}

void AttackVisualizer::SpawnSpread(const Telegraph& entry) {
    const AttackDamageArea& area = entry.area;
    const int count = static_cast<int>(std::floor(area.size * area.size / kSpreadArea));
    for (int i = 0; i < count; i++) {
        const float r = area.size * std::sqrt(Uniform());
        const float angle = Uniform() * 2.0f * static_cast<float>(M_PI);
        const float at[3] = {area.start[0] + r * std::cos(angle), area.start[1] + r * std::sin(angle), 0.0f};
        SpawnAt(area.area_fx, entry, at);
    }
}

void AttackVisualizer::Shake(const Telegraph& entry) {
    const AttackDamageArea& area = entry.area;
    GloomkinGame::Instance().camera.camera.AddShake(area.start[0], area.start[1], area.shake_strength,
                                                    kShakeFrequency, area.shake_strength * kShakeSecondsPerStrength);
}

void AttackVisualizer::LeaveDecal(const Telegraph& entry) {
    const AttackDamageArea& area = entry.area;
    Stage* stage = StageOf(area);
    if (!stage) return;
    const vec3_t at = {area.start[0], area.start[1], 0.0f};
    if (stage->GetTerrainHeightAtPosition(at, kNoCellsHeight) < 0.0f) return;
    const float position[3] = {at.x, at.y, 0.0f};
    SODecal* decal = CreateParticleGroundDecal(stage, static_cast<DecalType*>(area.impact_decal), position,
                                               kDecalColour, Uniform(), kDecalScale, 1);
    // A run-time decal that is not kept with the stage.
    if (decal) decal->persistent = 0;
}

void AttackVisualizer::SpawnAt(ParticleEffect* effect, const Telegraph& entry, const float* position) {
    (spawn ? spawn : SpawnThroughManager)(effect, StageOf(entry.area), position);
}
