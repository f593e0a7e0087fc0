// Bitmap, model and text particles and their two draw paths.
#include "framework/render/particles/particle_kinds.h"

#include <cmath>

#include "engine/core/clamped_int.h"
#include "engine/core/geometry.h"
#include "engine/graphics/fonts/font.h"
#include "engine/graphics/models/model.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/render/particles/particle_system.h"
#include "framework/stage/stage.h"

namespace {

void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        for (int i = 0; i < 3; i++) v[i] /= length;
    }
}

// v turned by angle about the unit axis n.
void RotateAbout(const float* v, const float* n, float angle, float* out) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    float nxv[3];
    Cross(n, v, nxv);
    const float along = (n[0] * v[0] + n[1] * v[1] + n[2] * v[2]) * (1.0f - c);
    for (int i = 0; i < 3; i++) out[i] = v[i] * c + nxv[i] * s + n[i] * along;
}

void TransformPoint(const float* m, const float* v, float* out) {
    for (int r = 0; r < 3; r++) out[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2] + m[4 * r + 3];
}

void RotateBy(const float* m, const float* v, float* out) {
    for (int r = 0; r < 3; r++) out[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2];
}

// Rx(x) Ry(y) Rz(z), its 3x3 part times s when s is not 1, translated to p; then the system
// transform applied on top when the system has one.
void ParticleMatrix(const Particle* particle, float s, float z_angle, float* out) {
    const float cx = std::cos(particle->rotation[0]), sx = std::sin(particle->rotation[0]);
    const float cy = std::cos(particle->rotation[1]), sy = std::sin(particle->rotation[1]);
    const float cz = std::cos(z_angle), sz = std::sin(z_angle);
    const float rx[16] = {1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1};
    const float ry[16] = {cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1};
    const float rz[16] = {cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m[16];
    MultiplyMatrices4x4(m, rx, ry);
    MultiplyMatrices4x4(m, m, rz);
    if (s != 1.0f) {
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) m[4 * r + c] *= s;
        }
    }
    m[3] = particle->position[0];
    m[7] = particle->position[1];
    m[11] = particle->position[2];
    if (particle->system->has_transform) {
        MultiplyMatrices4x4(out, particle->system->transform, m);
    } else {
        for (int i = 0; i < 16; i++) out[i] = m[i];
    }
}

void SetCorner(dr_batch_vertex_t* corner, const float* p, uint32_t packed, float u, float v) {
    corner->x = p[0];
    corner->y = p[1];
    corner->z = p[2];
    corner->color = packed;
    corner->u = u;
    corner->v = v;
}

}  // namespace

uint32_t PackParticleColor(const float* rgba) {
    return (static_cast<uint32_t>(ChannelToByte(rgba[3])) << 24) | (static_cast<uint32_t>(ChannelToByte(rgba[0])) << 16) |
           (static_cast<uint32_t>(ChannelToByte(rgba[1])) << 8) | static_cast<uint32_t>(ChannelToByte(rgba[2]));
}

void GetParticleDrawColor(const Particle* particle, float* rgba) {
    for (int i = 0; i < 3; i++) {
        rgba[i] = particle->color[i];
        if (particle->lighting_mode == Particle::POINT) rgba[i] *= particle->light_color[i];
    }
    rgba[3] = particle->color[3] * particle->system->alpha;
}

// ---- Bitmap particles. ----

float BitmapParticle::GetRadius() const {
    const float w = static_cast<float>(bitmap->width);
    const float h = static_cast<float>(bitmap->height);
    return GetScaleFactor() * 0.5f * (w > h ? w : h);
}

bool BitmapParticle::BuildQuad(bool lit_quad) {
    const ParticleSystem* owner = system;
    const float s = GetScaleFactor();
    const float w = static_cast<float>(bitmap->width);
    const float h = static_cast<float>(bitmap->height);
    const float* p = position;
    float rgba[4];
    GetParticleDrawColor(this, rgba);
    const uint32_t packed = PackParticleColor(rgba);
    float at[4][3];
    if (HasFlag(PARTICLE_ALIGN_TO_CAMERA)) {
        // 1. Facing the camera, turned by the 2D angle about the view axis.
        float right[3], up[3], r[3], u[3];
        for (int i = 0; i < 3; i++) {
            right[i] = owner->camera_right[i] * s * w / 2.0f;
            up[i] = owner->camera_up[i] * s * h / 2.0f;
        }
        RotateAbout(right, owner->camera_view, -rotation[2], r);
        RotateAbout(up, owner->camera_view, -rotation[2], u);
        for (int i = 0; i < 3; i++) {
            at[0][i] = p[i] - u[i] - r[i];
            at[1][i] = p[i] - u[i] + r[i];
            at[2][i] = p[i] + u[i] - r[i];
            at[3][i] = p[i] + u[i] + r[i];
        }
        if (lit_quad) {
            const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            for (int k = 0; k < 4; k++) {
                lit_corners[k] = ParticleLitVertex{at[k][0], at[k][1], at[k][2], packed, uv[k][0], uv[k][1], 0, 0, -1};
            }
            return true;
        }
        for (int k = 0; k < 4; k++) SetCorner(&corners[k], at[k], packed, static_cast<float>(k & 1), static_cast<float>(k >> 1));
    } else if (line_length > 0.0f) {
        // 2. A line from the position back along the velocity.
        if (lit_quad) return false;
        float d[3] = {velocity[0], velocity[1], velocity[2]};
        Normalise(d);
        float tail[3], to_head[3], to_tail[3], head_side[3], tail_side[3];
        for (int i = 0; i < 3; i++) {
            tail[i] = p[i] - d[i] * line_length;
            to_head[i] = owner->camera_position[i] - p[i];
            to_tail[i] = owner->camera_position[i] - tail[i];
        }
        Cross(d, to_head, head_side);
        Normalise(head_side);
        Cross(d, to_tail, tail_side);
        Normalise(tail_side);
        const float hw = s * w / 2.0f;
        const float hh = s * h / 2.0f;
        for (int i = 0; i < 3; i++) {
            at[0][i] = p[i] - head_side[i] * hh - d[i] * hw;
            at[1][i] = p[i] + head_side[i] * hh - d[i] * hw;
            at[2][i] = tail[i] - tail_side[i] * hh + d[i] * hw;
            at[3][i] = tail[i] + tail_side[i] * hh + d[i] * hw;
        }
        SetCorner(&corners[0], at[0], packed, 1, 1);
        SetCorner(&corners[1], at[1], packed, 1, 0);
        SetCorner(&corners[2], at[2], packed, 0, 1);
        SetCorner(&corners[3], at[3], packed, 0, 0);
    } else {
        // 3. Flat in the stage's plane.
        if (HasFlag(PARTICLE_ROTATION_FOLLOWS_VELOCITY)) rotation[2] = std::atan2(velocity[1], velocity[0]);
        const float a = rotation[2];
        if (lit_quad) {
            float m[16];
            ParticleMatrix(this, s, a, m);
            const float local[4][3] = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {-w / 2, h / 2, 0}, {w / 2, h / 2, 0}};
            const float* src = bitmap->source;
            const float uv[4][2] = {{src[0], src[1]}, {src[2], src[1]}, {src[0], src[3]}, {src[2], src[3]}};
            const float down[3] = {0, 0, -1};
            float normal[3];
            RotateBy(m, down, normal);
            for (int k = 0; k < 4; k++) {
                float world[3];
                TransformPoint(m, local[k], world);
                lit_corners[k] = ParticleLitVertex{world[0], world[1], world[2], packed, uv[k][0], uv[k][1],
                                                   normal[0], normal[1], normal[2]};
            }
            return true;
        }
        const float r[2] = {std::cos(a) * s * w / 2.0f, std::sin(a) * s * w / 2.0f};
        const float u[2] = {-std::sin(a) * s * h / 2.0f, std::cos(a) * s * h / 2.0f};
        const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int k = 0; k < 4; k++) {
            at[k][0] = p[0] + signs[k][0] * r[0] + signs[k][1] * u[0];
            at[k][1] = p[1] + signs[k][0] * r[1] + signs[k][1] * u[1];
            at[k][2] = p[2];
            SetCorner(&corners[k], at[k], packed, static_cast<float>(k & 1), static_cast<float>(k >> 1));
        }
    }
    // 4.
    if (owner->has_transform) {
        for (dr_batch_vertex_t& corner : corners) {
            const float local[3] = {corner.x, corner.y, corner.z};
            float world[3];
            TransformPoint(owner->transform, local, world);
            corner.x = world[0];
            corner.y = world[1];
            corner.z = world[2];
        }
    }
    return true;
}

void BitmapParticle::DrawQueued(ParticleRenderQueue* queue) {
    if (lighting_mode == GPU_LIT) {
        if (BuildQuad(true)) queue->AddLitQuad(bitmap, lit_corners, blend_mode);
        return;
    }
    BuildQuad(false);
    queue->AddQuad(corners[0].z, bitmap, corners, blend_mode);
}

void BitmapParticle::DrawImmediate() {
    if (lighting_mode == GPU_LIT) return;
    BuildQuad(false);
    dr->graphics->DR_Graphics_SetBlend(blend_mode);
    dr->graphics->DR_Graphics_DrawBitmapQuad(bitmap, corners);
}

// ---- Model particles. ----

float ModelParticle::GetRadius() const {
    return GetScaleFactor() * (instance.model ? instance.model->sphere_radius : 0.0f);
}

void ModelParticle::SetModel(Model* model) {
    instance.Init(model, nullptr);
    if (system->lit) {
        instance.lighting = system->light_set;
        return;
    }
    Stage* stage = system->on_stage ? Stage::GetActive() : nullptr;
    if (stage) {
        float at[3];
        system->ToStage(position, at);
        const float half = 2.0f * model->sphere_radius;
        const float box[6] = {at[0] - half, at[1] - half, at[2] - half, at[0] + half, at[1] + half, at[2] + half};
        CollectParticleLightsForBounds(stage, &instance.lighting, box);
        return;
    }
    instance.lighting = StageLightSet();
    for (float& channel : instance.lighting.ambient) channel = 1.0f;
}

void ModelParticle::UpdateTransform() {
    if (instance.record_count <= 0) return;
    // 1.
    ParticleMatrix(this, GetScaleFactor(), rotation[2], instance.transform);
    // 2. - 3.
    if (system->lit) instance.lighting = system->light_set;
    if (!instance.records[0].vertex_buffer) instance.Refresh();
    // 4.
    for (int i = 0; i < instance.record_count; i++) {
        ModelInstanceRecord& record = instance.records[i];
        static const float kWhite[4] = {1, 1, 1, 1};
        const float* material = record.material ? record.material->color : kWhite;
        for (int c = 0; c < 3; c++) record.color[c] = color[c] * material[c];
        record.color[3] = color[3] * system->alpha * material[3];
    }
}

void ModelParticle::DrawQueued(ParticleRenderQueue* queue) {
    UpdateTransform();
    queue->AddModelInstance(&instance);
}

void ModelParticle::DrawImmediate() {
    UpdateTransform();
    instance.Draw();
}

// ---- Text particles. ----

float TextParticle::GetRadius() const {
    int size = 0, line_height = 0;
    DRI_GetFontMetrics(font, &size, &line_height);
    return GetScaleFactor() * static_cast<float>(line_height);
}

void TextParticle::DrawQueued(ParticleRenderQueue* queue) {
    float at[3], rgba[4];
    system->ToStage(position, at);
    GetParticleDrawColor(this, rgba);
    queue->AddText(at, rotation[2], GetScaleFactor(), font, text.c_str(), rgba, blend_mode);
}

void TextParticle::DrawImmediate() {
    dr_graphics_api_t* g = dr->graphics;
    float at[3], rgba[4];
    system->ToStage(position, at);
    GetParticleDrawColor(this, rgba);
    float s = GetScaleFactor();
    float angle = rotation[2];
    const int align = 12;
    g->DR_Graphics_SetTextTransform(&s, &s, &angle);
    g->DR_Graphics_SetTextAlign(&align);
    g->DR_Graphics_SetBlend(blend_mode);
    g->DR_Graphics_SetDepthDefault(&at[2]);
    const dr_color_t colour{rgba[0], rgba[1], rgba[2], rgba[3]};
    g->DR_Graphics_SetColorWithAlpha(&colour);
    g->DR_Graphics_DrawText(font, &at[0], &at[1], "%s", text.c_str());
}
