#include "game/ai/ai_behavior_attack_beam.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/string_tokenizer.h"
#include "engine/data/command_words.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/actor_ai_base.h"
#include "framework/ai/ai_state.h"
#include "framework/physics/collider_model.h"
#include "framework/physics/spatial/stage_query_service.h"
#include "framework/render/particle_effect_manager.h"
#include "framework/services/damage_types.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/stage.h"
#include "game/ai/heavy_attack_stand_ins.h"
#include "game/ai/unit_actor_helpers.h"
#include "game/items/damage_rules.h"

namespace {

const float kPi = 3.14159265358979323846f;
const float kTwoPi = 6.28318530717958647692f;
const float kDegreesToRadians = 0.017453292519943295f;
const float kHitEffectPeriod = 0.014f;
const int32_t kBeamPass = 4;
const int32_t kMaxBeamBones = 98;

// The angle through a 16-bit angle, then into -pi..pi.
float WrapAngle(float angle) {
    const int64_t steps = static_cast<int64_t>(angle * 65536.0f / kTwoPi);
    float wrapped = static_cast<float>(steps & 0xffff) * kTwoPi / 65536.0f;
    if (wrapped < -kPi) wrapped += kTwoPi;
    if (wrapped > kPi) wrapped -= kTwoPi;
    return wrapped;
}

float DistanceSquared(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

void SpawnAt(ParticleEffect* effect, SOActor* actor, const vec3_t& at) {
    if (!effect || !actor->stage || !actor->stage->particle_system) return;
    const float position[3] = {at.x, at.y, at.z};
    ParticleEffectManager::SpawnEffect(effect, actor->stage->particle_system, position, 0.0f, 0.0f, 0.0f, 0.0f,
                                       actor, true);
}

dr_bitmap_t* Bitmap(const char* name) {
    return dr && dr->graphics && dr->graphics->DR_Graphics_LoadBitmap ? dr->graphics->DR_Graphics_LoadBitmap(name, 4)
                                                                        : nullptr;
}

// A beam number of the command text as atoi reads it, kept within the int range less one so
// that the index below it stays representable; a token too long for the tokenizer counts as 1.
int32_t BeamNumber(const char* token) {
    if (!token) return 1;
    const long long number = strtoll(token, nullptr, 10);
    if (number < static_cast<long long>(INT32_MIN) + 1) return INT32_MIN + 1;
    if (number > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(number);
}

}  // namespace

AIBehaviorAttackBeam::AIBehaviorAttackBeam()
    : AIBehaviorBase("AttackBeam", AI_BEHAVIOR_RECEIVES_COMMANDS, 0.0f, 0, 0, {kStatusEffectFlee}, {}) {}

void AIBehaviorAttackBeam::OnGameStart(SOActor* actor) {
    if (!actor) return;
    ActorType* type = actor->actor_type;
    rotation_animation = type ? type->FindAnimation("beam_rotation") : nullptr;
    rotation_end_animation = type ? type->FindAnimation("beam_rotation_end") : nullptr;
    reset_animation = type ? type->FindAnimation("beam_reset") : nullptr;

    beam_bones.Clear();
    beam_starts.Clear();
    beam_ends.Clear();
    for (int n = 1; n <= kMaxBeamBones; n++) {
        char name[32];
        snprintf(name, sizeof name, "beam_start_%d", n);
        const int32_t bone = actor->FindBoneIndex(name);
        if (bone < 0) break;
        beam_bones.Add(bone);
        beam_starts.Add(vec3_t{0, 0, 0});
        beam_ends.Add(vec3_t{0, 0, 0});
    }
    if (beam_bones.Count() == 0 && dr && dr->DR_Popup) {
        dr->DR_Popup(1, "actor with beam behavior missing bone 'beam_start_1'");
    }

    if (type) {
        const KeyValueStore& keys = type->custom_key_values;
        beam_ignore_actor_orientation = keys.GetKeyValueBoolean("beam_ignore_actor_orientation", false);
        beam_radius = keys.GetKeyValueFloat("beam_radius", 0.0f);
        beam_up_angle = keys.GetKeyValueFloat("beam_up_angle", 0.0f) * kDegreesToRadians;
        beam_dps = keys.GetKeyValueFloat("beam_dps", 0.0f);
        const int found = FindDamageType(keys.GetKeyValueString("beam_damage_type", "UNSPECIFIED"));
        beam_damage_type = found < 0 ? 0 : found;
    }
    fx_hit_terrain = ParticleEffectManager::GetEffect("effects/beam_fx_hit_terrain.xml");
    fx_hit_ground = ParticleEffectManager::GetEffect("effects/beam_fx_hit_ground.xml");
    fx_hit_target = ParticleEffectManager::GetEffect("effects/beam_fx_hit_target.xml");
    damage_kinds.Add(ACTOR_KIND_PLAYER);
    if (!hit_sound && dr && dr->audio && dr->audio->DR_Audio_LoadSound) {
        hit_sound = dr->audio->DR_Audio_LoadSound("sfx/hit_sounds/beam-hit-loop");
    }

    for (int32_t k = 0; k < active_beams.Count(); k++) UpdateBeamStart(actor, k);
}

void AIBehaviorAttackBeam::UpdateBeamStart(SOActor* actor, int32_t k) {
    if (k < 0 || k >= active_beams.Count()) return;
    const int32_t index = active_beams[k];
    if (index < 0 || index >= beam_bones.Count()) return;
    while (beam_starts.Count() <= k) beam_starts.Add(vec3_t{0, 0, 0});
    while (beam_ends.Count() <= k) beam_ends.Add(vec3_t{0, 0, 0});

    const vec3_t b = actor->GetBoneWorldPositionByIndex(beam_bones[index]);
    const vec3_t a = UnitPosition(actor);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    float ux = d > 0.0f ? dx / d : dx, uy = d > 0.0f ? dy / d : dy;
    if (beam_ignore_actor_orientation) {
        const float theta = WrapAngle(std::atan2(uy, ux) - actor->transform.GetAngle());
        ux = std::cos(theta + kPi);
        uy = std::sin(theta + kPi);
    }
    const vec3_t s = {a.x + d * ux, a.y + d * uy, b.z};
    const float f = beam_fade;
    const float length = -s.z * std::tan(beam_up_angle) * (f * f * (3.0f - 2.0f * f));
    const float u_length = std::sqrt(ux * ux + uy * uy);
    const float nx = u_length > 0.0f ? ux / u_length : ux, ny = u_length > 0.0f ? uy / u_length : uy;
    beam_starts[k] = s;
    beam_ends[k] = vec3_t{s.x + length * nx, s.y + length * ny, 0.0f};
}

// The loop is stopped once and its channel forgotten: the sound system may hand the same channel
// id to another sound later, which must not be asked about or stopped as the beam's.
void AIBehaviorAttackBeam::StopHitSound() {
    if (!hit_sound_channel) return;
    const uint64_t channel = hit_sound_channel;
    hit_sound_channel = 0;
    const bool playing =
        dr && dr->audio && dr->audio->DR_Audio_IsChannelPlaying && dr->audio->DR_Audio_IsChannelPlaying(channel);
    if (!playing) return;
    HeavySoundChannels::Unregister(channel);
    if (dr->audio->DR_Audio_StopChannel) dr->audio->DR_Audio_StopChannel(channel);
}

void AIBehaviorAttackBeam::TraceBeam(SOActor* actor, int32_t k, float dt) {
    Stage* stage = actor->stage;
    if (!stage || k < 0 || k >= beam_starts.Count() || k >= beam_ends.Count()) return;
    const vec3_t s = beam_starts[k];
    vec3_t e = beam_ends[k];

    SOActor* winner = nullptr;
    vec3_t contact = e;
    if (stage->query_service) {
        const uint32_t flags = ACTOR_FLAG_SOLID | ACTOR_FLAG_ALIVE;
        ActorResultArray* found = stage->query_service->QueryActorsAlongSegment(s, e, beam_radius, flags);
        float best = 3.4028235e38f;
        for (int32_t i = 0; found && i < found->count; i++) {
            SOActor* other = found->items[i];
            if (!other || SOActor::GetActorKind(other) == ACTOR_KIND_UNIT) continue;
            const ColliderBounds& bounds = other->collider_bounds;
            const vec3_t centre = {bounds.centre[0], bounds.centre[1], bounds.centre[2]};
            const float reach = best + bounds.bounding_radius + beam_radius;
            if (DistanceSquared(s, centre) > reach * reach) continue;
            if (!SegmentTouchesCircle(s, e, centre, beam_radius + bounds.radius_xy)) continue;
            if (!SegmentTouchesSphere(centre, s, e, bounds.bounding_radius + beam_radius)) continue;
            const ColliderModel* collider =
                bounds.collider ? bounds.collider : (other->actor_type ? &other->actor_type->collider : nullptr);
            ColliderHit hit;
            if (!collider || !collider->IntersectSegmentWorld(&hit, &beam_radius, s, e, other->transform.world_matrix,
                                                              other->transform.GetInverseWorldMatrix())) {
                continue;
            }
            const float distance = DistanceSquared(hit.point, s);
            if (distance < best) {
                best = distance;
                winner = other;
                contact = hit.point;
            }
        }
        if (found) stage->query_service->ReleaseActorResultArray(found);
    }

    if (winner) {
        e = contact;
        beam_ends[k] = e;
        if (damage_kinds.Contains(SOActor::GetActorKind(winner))) {
            dr_audio_api_t* audio = dr ? dr->audio : nullptr;
            const bool playing = hit_sound_channel && audio && audio->DR_Audio_IsChannelPlaying &&
                                 audio->DR_Audio_IsChannelPlaying(hit_sound_channel);
            if (!playing && audio && audio->DR_Audio_PlaySound) {
                hit_sound_channel = audio->DR_Audio_PlaySound(hit_sound, 1.0f, 0.0f, 1.0f);
                if (hit_sound_channel) {
                    if (audio->DR_Audio_SetChannelLooping) audio->DR_Audio_SetChannelLooping(hit_sound_channel, true);
                    HeavySoundChannels::Register(hit_sound_channel);
                }
            }
            DamageRules::DealContinuousDamage(actor, winner, beam_damage_type, beam_dps * dt);
            if (actor->HasIntervalElapsed(kHitEffectPeriod)) SpawnAt(fx_hit_target, actor, e);
            return;
        }
    }
    StopHitSound();
    if (actor->HasIntervalElapsed(kHitEffectPeriod)) {
        SpawnAt(fx_hit_terrain, actor, e);
        const StageCell* cell = stage->GetCellAtPosition(e.x, e.y);
        if (!winner && cell && cell->tile_type) SpawnAt(fx_hit_ground, actor, e);
    }
}

void AIBehaviorAttackBeam::Think(SOActor* actor, float frame_time) {
    if (!actor) return;
    if (!SOActor::HasStatusEffect(actor, kStatusEffectPreventAction)) {
        const float fade = beam_fade + fade_rate * (beam_on ? frame_time : -frame_time);
        beam_fade = fade < 0.0f ? 0.0f : (fade > 1.0f ? 1.0f : fade);
    }
    if (!beam_on) {
        if (beam_fade <= 0.0f && reset_pending && reset_animation &&
            !(rotation_animation && actor->FindPlayingAnimationByDefinition(rotation_animation))) {
            reset_pending = false;
            actor->PlayAnimation(reset_animation->id.c_str());
        }
        return;
    }
    GloomkinAIState* state = ActorAIBase::GetState(actor);
    if (state) state->attack_hit_list.Clear();
    for (int32_t k = 0; k < active_beams.Count(); k++) {
        UpdateBeamStart(actor, k);
        TraceBeam(actor, k, frame_time);
        if (state && k < beam_ends.Count()) {
            state->attack_hit_list.Add(TransformPoint(actor->transform.GetInverseWorldMatrix(), beam_ends[k]));
        }
    }
}

void AIBehaviorAttackBeam::SetBeamState(SOActor* actor, bool on, float rate) {
    fade_rate = rate;
    beam_on = on;
    const int32_t bones = beam_bones.Count();
    for (int32_t i = active_beams.Count() - 1; i >= 0; i--) {
        const int32_t index = active_beams[i];
        if (index >= 0 && index < bones) continue;
        // Beam numbers below 1 give negative indices: they are as wrong as those beyond the bones.
        if (dr && dr->DR_Popup) {
            dr->DR_Popup(1, "trying to set beam index %d for actor with %d beam_start bones: %s", index, bones,
                         actor->actor_type ? actor->actor_type->display_name.c_str() : "");
        }
        active_beams.RemoveAt(i);
    }
    if (on) {
        for (int32_t k = 0; k < active_beams.Count(); k++) UpdateBeamStart(actor, k);
        if (rotation_animation) actor->PlayAnimation(rotation_animation->id.c_str());
    } else {
        // No trace runs while the beams are off, so nothing else would end the hit loop.
        StopHitSound();
        if (rotation_animation) {
            actor->StopAnimationWithFade(rotation_animation->id.c_str(), rotation_animation->fade_out_duration);
        }
        if (rotation_end_animation) actor->PlayAnimation(rotation_end_animation->id.c_str());
        if (reset_animation) reset_pending = true;
    }
}

void AIBehaviorAttackBeam::OnDeathStart(SOActor*) { StopHitSound(); }

void AIBehaviorAttackBeam::OnCommand(SOActor* actor, Command* command) {
    if (!actor || !IsCommandWord(command, "toggle_beam") || !UnitIsAlive(actor)) return;
    active_beams.Clear();
    StringTokenizer tokens(command->text.c_str(), ",");
    const int count = tokens.GetTokenCount();
    for (int i = 0; i < count; i++) {
        const char* token = tokens.GetNextToken();
        active_beams.Add(BeamNumber(token) - 1);
    }
    SetBeamState(actor, command->boolean_value != 0, command->float_value);
}

void AIBehaviorAttackBeam::DrawLayer(SOActor* actor, int32_t pass, int32_t) {
    if (!actor || pass != kBeamPass || !dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(2, 1);
    if (beam_on && UnitIsAlive(actor)) {
        if (!beam_bitmap) beam_bitmap = Bitmap("effects/gfx/beam-purple.png");
        if (!flare_bitmap) flare_bitmap = Bitmap("effects/gfx/fire-palace.png");
        if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(2);
        const float pulse = std::sin(kPi * actor->random_phase);
        const float effect_time = HeavyEffectTime();
        const float g_angle = kTwoPi * effect_time;
        for (int32_t k = 0; k < active_beams.Count() && k < beam_starts.Count() && k < beam_ends.Count(); k++) {
            const vec3_t s = beam_starts[k], e = beam_ends[k];
            const float dx = s.x - e.x, dy = s.y - e.y;
            const float length = std::sqrt(dx * dx + dy * dy);
            const float sx = length > 0.0f ? -dy / length * 3.0f : 0.0f;
            const float sy = length > 0.0f ? dx / length * 3.0f : 0.0f;
            const uint32_t white = 0xffffffffu;
            dr_batch_vertex_t quad[4] = {{s.x + sx, s.y + sy, s.z, white, 0.0f, 0.0f},
                                         {s.x - sx, s.y - sy, s.z, white, 1.0f, 0.0f},
                                         {e.x + sx, e.y + sy, e.z, white, 0.0f, 1.0f},
                                         {e.x - sx, e.y - sy, e.z, white, 1.0f, 1.0f}};
            if (g->DR_Graphics_DrawBitmapQuad) {
                g->DR_Graphics_DrawBitmapQuad(beam_bitmap, quad);
                // The second pass scrolls along the beam with the actor's phase.
                for (dr_batch_vertex_t& vertex : quad) vertex.v += pulse;
                g->DR_Graphics_DrawBitmapQuad(beam_bitmap, quad);
            }
            if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&e.z);
            if (g->DR_Graphics_DrawBitmapRS) {
                float angle = g_angle, scale = 0.2f + 0.05f * std::sin(g_angle);
                g->DR_Graphics_DrawBitmapRS(flare_bitmap, &e.x, &e.y, &angle, &scale);
                angle = -g_angle;
                scale = 0.2f + 0.03f * std::cos(g_angle);
                g->DR_Graphics_DrawBitmapRS(flare_bitmap, &e.x, &e.y, &angle, &scale);
            }
        }
    }
    // The render state goes back on every path, so it does not leak into later drawing.
    if (g->DR_Graphics_SetRenderState) g->DR_Graphics_SetRenderState(2, 0);
}

void AIBehaviorAttackBeam::DebugDraw(SOActor* actor) {
    if (!actor || !rotation_animation || !dr || !dr->graphics) return;
    ActorAnimationTrack* track = actor->FindPlayingAnimationByDefinition(rotation_animation);
    if (!track) return;
    dr_graphics_api_t* g = dr->graphics;
    if (!font && g->DR_Graphics_LoadFont) font = g->DR_Graphics_LoadFont("fonts/medium.mft");
    const vec3_t a = UnitPosition(actor);
    const float x = a.x, y = a.y + 60.0f, depth = -2.0f;
    const int align = 12;
    if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&depth);
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    if (g->DR_Graphics_DrawText && font) g->DR_Graphics_DrawText(font, &x, &y, "%.2f", track->position);
}
