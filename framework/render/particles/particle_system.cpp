// Particle pools and systems.
#include "framework/render/particles/particle_system.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/geometry.h"
#include "engine/graphics/models/model.h"
#include "framework/render/particles/particle_effect.h"
#include "framework/render/particles/particle_kinds.h"
#include "framework/render/particles/particle_links.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"

namespace {

const int32_t kDefaultBitmaps = 1024;
const int32_t kDefaultModels = 256;
const int32_t kDefaultTexts = 64;

// One block of capacity records; particles gets a pointer to each, in block order.
template <typename Kind>
Kind* NewRecords(int32_t capacity, Particle** particles) {
    Kind* records = new Kind[capacity];
    for (int32_t i = 0; i < capacity; i++) particles[i] = &records[i];
    return records;
}

ParticlePool* NewPool(ParticleClass kind, int32_t capacity) {
    return capacity >= 1 ? new ParticlePool(kind, capacity) : nullptr;
}

// A matrix element usable for drawing: a number strictly within +/- 10,000,000.
bool Usable(float value) { return value > -10000000.0f && value < 10000000.0f; }

void RotateBy(const float* m, const float* v, float* out) {
    for (int r = 0; r < 3; r++) out[r] = m[4 * r] * v[0] + m[4 * r + 1] * v[1] + m[4 * r + 2] * v[2];
}

void TransformPoint(const float* m, const float* v, float* out) {
    RotateBy(m, v, out);
    for (int r = 0; r < 3; r++) out[r] += m[4 * r + 3];
}

void Normalise(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
        for (int i = 0; i < 3; i++) v[i] /= length;
    }
}

void Copy3(float* out, const float* v) {
    for (int i = 0; i < 3; i++) out[i] = v[i];
}

}  // namespace

// ---- Pools. ----

ParticlePool::ParticlePool(ParticleClass pool_kind, int32_t pool_capacity) : kind(pool_kind), capacity(pool_capacity) {
    particles = new Particle*[capacity];
    // Records side by side let a walk of the live list stream through memory.
    switch (kind) {
    case PARTICLE_CLASS_MODEL: model_records_ = NewRecords<ModelParticle>(capacity, particles); break;
    case PARTICLE_CLASS_TEXT: text_records_ = NewRecords<TextParticle>(capacity, particles); break;
    default: bitmap_records_ = NewRecords<BitmapParticle>(capacity, particles); break;
    }
    Clear();
}

ParticlePool::~ParticlePool() {
    delete[] bitmap_records_;
    delete[] model_records_;
    delete[] text_records_;
    delete[] particles;
    delete[] walk_hint;
    delete[] walk_record;
}

void ParticlePool::Clear() {
    live_count = 0;
    live_head = nullptr;
    walk_hint_count = 0;
    for (int32_t i = 0; i < capacity; i++) {
        particles[i]->prev = i > 0 ? particles[i - 1] : nullptr;
        particles[i]->next = i + 1 < capacity ? particles[i + 1] : nullptr;
    }
    free_head = capacity > 0 ? particles[0] : nullptr;
}

Particle* ParticlePool::Take() {
    Particle* particle = free_head;
    if (!particle) return nullptr;
    free_head = particle->next;
    if (free_head) free_head->prev = nullptr;
    particle->prev = nullptr;
    particle->next = live_head;
    if (live_head) live_head->prev = particle;
    live_head = particle;
    live_count++;
    return particle;
}

void ParticlePool::Release(Particle* particle) {
    if (particle->prev) particle->prev->next = particle->next;
    if (particle->next) particle->next->prev = particle->prev;
    if (live_head == particle) live_head = particle->next;
    particle->prev = nullptr;
    particle->next = free_head;
    if (free_head) free_head->prev = particle;
    free_head = particle;
    live_count--;
}

// ---- The system. ----

ParticleSystem::ParticleSystem() { Init(kDefaultBitmaps, kDefaultModels, kDefaultTexts); }

ParticleSystem::ParticleSystem(int32_t bitmaps, int32_t models, int32_t texts) { Init(bitmaps, models, texts); }

ParticleSystem::~ParticleSystem() { FreePools(); }

void ParticleSystem::ResetValues() {
    alpha = 1.0f;
    gravity[0] = gravity[1] = 0.0f;
    gravity[2] = 800.0f;
    sound_volume = 1.0f;
    for (int i = 0; i < 16; i++) transform[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    has_transform = 0;
    on_stage = 1;
    lit = 0;
    refresh_lights = 1;
    for (int i = 0; i < 3; i++) {
        light_query_box[i] = -120.0f;
        light_query_box[i + 3] = 120.0f;
    }
    light_set = StageLightSet();
}

void ParticleSystem::FreePools() {
    delete bitmap_pool;
    delete model_pool;
    delete text_pool;
    bitmap_pool = model_pool = text_pool = nullptr;
}

void ParticleSystem::Init(int32_t bitmaps, int32_t models, int32_t texts) {
    ResetValues();
    FreePools();
    bitmap_pool = NewPool(PARTICLE_CLASS_BITMAP, bitmaps);
    model_pool = NewPool(PARTICLE_CLASS_MODEL, models);
    text_pool = NewPool(PARTICLE_CLASS_TEXT, texts);
}

void ParticleSystem::ResizePools(int32_t bitmaps, int32_t models, int32_t texts) {
    if (bitmap_pool && bitmap_pool->capacity >= bitmaps) {
        bitmap_pool->Clear();
    } else {
        delete bitmap_pool;
        bitmap_pool = NewPool(PARTICLE_CLASS_BITMAP, bitmaps);
    }
    delete model_pool;
    model_pool = NewPool(PARTICLE_CLASS_MODEL, models);
    delete text_pool;
    text_pool = NewPool(PARTICLE_CLASS_TEXT, texts);
}

void ParticleSystem::ResizePoolsForEffect(const ParticleEffect* effect, float emit_interval) {
    if (!effect) {
        ResizePools(0, 0, 0);
        return;
    }
    int32_t counts[4];
    effect->CountParticles(emit_interval, counts);
    ResizePools(counts[PARTICLE_CLASS_BITMAP], counts[PARTICLE_CLASS_MODEL], counts[PARTICLE_CLASS_TEXT]);
}

Particle* ParticleSystem::SpawnBitmapParticle(float age_to_die, uint32_t flags, dr_bitmap_t* bitmap,
                                              const float* position, const float* velocity) {
    if (!bitmap || !bitmap_pool) return nullptr;
    Particle* particle = bitmap_pool->Take();
    if (!particle) return nullptr;
    particle->Init(this, position, velocity, age_to_die, flags);
    BitmapParticle* quad = static_cast<BitmapParticle*>(particle);
    quad->bitmap = bitmap;
    quad->line_length = 0.0f;
    quad->blend_mode = 1;
    return particle;
}

Particle* ParticleSystem::SpawnModelParticle(float age_to_die, uint32_t flags, Model* model, const float* position,
                                             const float* velocity) {
    if (!model || !model_pool) return nullptr;
    Particle* particle = model_pool->Take();
    if (!particle) return nullptr;
    particle->Init(this, position, velocity, age_to_die, flags);
    static_cast<ModelParticle*>(particle)->SetModel(model);
    return particle;
}

Particle* ParticleSystem::SpawnTextParticle(float age_to_die, uint32_t flags, dr_font_t* font, const char* text,
                                            const float* position, const float* velocity) {
    if (!font || !text || !text_pool) return nullptr;
    Particle* particle = text_pool->Take();
    if (!particle) return nullptr;
    particle->Init(this, position, velocity, age_to_die, flags);
    TextParticle* line = static_cast<TextParticle*>(particle);
    line->font = font;
    line->text.Assign(text);
    return particle;
}

void ParticleSystem::FinishParticle(ParticlePool* pool, Particle* particle) {
    // 1. A ground particle that did not die by colliding leaves its decal where it ends.
    if (particle->HasFlag(PARTICLE_COLLIDE_TO_GROUND) && particle->HasFlag(PARTICLE_LEAVES_DECAL_ON_DEATH) &&
        !particle->HasFlag(PARTICLE_DIE_ON_COLLISION) && on_stage) {
        particle->LeaveDecal();
    }
    // 2. - 4.
    if (particle->effect_on_death) {
        SpawnParticleEffect(particle->effect_on_death, this, particle->position, particle->rotation);
    }
    particle->OnDeath();
    pool->Release(particle);
}

void ParticleSystem::UpdatePool(ParticlePool* pool, float dt) {
    if (!pool) return;
    // The cache lines holding the members a step reads, and how many records ahead they are
    // fetched.
    const int kSteppedLines = 2;
    const uintptr_t kPrefetchDistance = 8;
    // Particles of one component share their dampening: the power is taken again only when the
    // dampening differs from the previous particle's (compared bit for bit, so the result is
    // exactly the one each particle would work out itself).
    uint32_t damped_bits = 0;
    float damping = 0.0f;
    bool have_damping = false;
    // A pool of many particles keeps the order of its last walk: a list taken and given back
    // out of order lies scattered over the block, and the records that far ahead in that order
    // are asked for while one is stepped.
    const int32_t kGuidedWalk = 32;
    if (!pool->walk_hint && pool->live_count >= kGuidedWalk && pool->capacity > 0) {
        pool->walk_hint = new Particle*[pool->capacity];
        pool->walk_record = new Particle*[pool->capacity];
        pool->walk_hint_count = 0;
    }
    Particle* const* hint = pool->walk_hint;
    const int32_t hint_count = hint ? pool->walk_hint_count : 0;
    int32_t cursor = 0;
    Particle** record = pool->walk_record;
    int32_t recorded = 0;
    Particle* particle = pool->live_head;
    uintptr_t previous_stride = 0;
    while (particle) {
        // Where the walk is in the last one's order (a particle given back outside an update is
        // stepped over).
        if (cursor < hint_count && hint[cursor] == particle) {
            cursor++;
        } else if (cursor + 1 < hint_count && hint[cursor + 1] == particle) {
            cursor += 2;
        }
        if (cursor + static_cast<int32_t>(kPrefetchDistance) < hint_count) {
            const uintptr_t ahead = reinterpret_cast<uintptr_t>(hint[cursor + kPrefetchDistance]);
            for (int line = 0; line < kSteppedLines; line++) {
                __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64 * line));
            }
        }
        // Spawns during the walk go to the live head and are stepped next update.
        Particle* successor = particle->next;
        // The walk is a chain of pointers, each known only once the record before it is read:
        // the next record's lines are asked for while this one is stepped. The records lie in
        // one block and a list that was filled in one go walks it at a fixed stride; while the
        // walk keeps one stride, the lines of the record that far ahead at the same stride are
        // asked for too. A list taken and given back out of order has no stride, and guesses
        // from it would only fetch lines nobody reads. Only hints: prefetching never faults.
        if (successor) {
            const uintptr_t here = reinterpret_cast<uintptr_t>(particle);
            const uintptr_t next = reinterpret_cast<uintptr_t>(successor);
            const uintptr_t stride = next - here;
            for (int line = 0; line < kSteppedLines; line++) {
                __builtin_prefetch(reinterpret_cast<const void*>(next + 64 * line));
            }
            if (stride == previous_stride) {
                const uintptr_t ahead = here + kPrefetchDistance * stride;
                for (int line = 0; line < kSteppedLines; line++) {
                    __builtin_prefetch(reinterpret_cast<const void*>(ahead + 64 * line));
                }
            }
            previous_stride = stride;
        }
        uint32_t bits;
        std::memcpy(&bits, &particle->dampening, sizeof(bits));
        if (!have_damping || bits != damped_bits) {
            damping = std::pow(particle->dampening, dt);
            damped_bits = bits;
            have_damping = true;
        }
        // The pool's particles are this system's.
        if (!particle->StepIn(this, dt, damping)) {
            FinishParticle(pool, particle);
        } else if (record && recorded < pool->capacity) {
            record[recorded++] = particle;
        }
        particle = successor;
    }
    if (record) {
        pool->walk_record = pool->walk_hint;
        pool->walk_hint = record;
        pool->walk_hint_count = recorded;
    }
}

void ParticleSystem::Update(float dt) {
    g_particles_updated += GetParticleCount();
    UpdatePool(bitmap_pool, dt);
    UpdatePool(model_pool, dt);
    if (lit && refresh_lights && model_pool && model_pool->live_count > 0) {
        CollectParticleLightsForBounds(Stage::GetActive(), &light_set, light_query_box);
    }
    UpdatePool(text_pool, dt);
}

void ParticleSystem::Clear() {
    if (bitmap_pool) bitmap_pool->Clear();
    if (model_pool) model_pool->Clear();
    if (text_pool) text_pool->Clear();
}

namespace {

bool BorrowsFrom(const Particle* particle, const ParticleEffect* effect) {
    if (particle->effect_emitted == effect || particle->effect_on_death == effect ||
        particle->effect_on_collision == effect) {
        return true;
    }
    for (int32_t level = 0; level < kParticleDetailLevels; level++) {
        const Array<ParticleEffectComponent*>* list = effect->lists[level];
        if (!list) continue;
        for (const ParticleEffectComponent* component : *list) {
            if (particle->alpha_curve == &component->alpha_curve->curve ||
                particle->scale_curve == &component->scale_curve->curve ||
                particle->color_curve == &component->color_curve->curve) {
                return true;
            }
        }
    }
    return false;
}

bool PoolBorrowsFrom(const ParticlePool* pool, const ParticleEffect* effect) {
    if (!pool) return false;
    for (const Particle* particle = pool->live_head; particle; particle = particle->next) {
        if (BorrowsFrom(particle, effect)) return true;
    }
    return false;
}

}  // namespace

bool ParticleSystem::HoldsParticlesOf(const ParticleEffect* effect) const {
    if (!effect) return false;
    return PoolBorrowsFrom(bitmap_pool, effect) || PoolBorrowsFrom(model_pool, effect) ||
           PoolBorrowsFrom(text_pool, effect);
}

bool ParticleSystem::ClearParticlesOf(const ParticleEffect* effect) {
    if (!HoldsParticlesOf(effect)) return false;
    Clear();
    return true;
}

int32_t ParticleSystem::GetParticleCount() const {
    int32_t count = 0;
    if (bitmap_pool) count += bitmap_pool->live_count;
    if (model_pool) count += model_pool->live_count;
    if (text_pool) count += text_pool->live_count;
    return count;
}

int32_t ParticleSystem::GetPoolCapacity(int32_t kind) const {
    const ParticlePool* pool = nullptr;
    if (kind == PARTICLE_CLASS_BITMAP) pool = bitmap_pool;
    else if (kind == PARTICLE_CLASS_MODEL) pool = model_pool;
    else if (kind == PARTICLE_CLASS_TEXT) pool = text_pool;
    return pool ? pool->capacity : 0;
}

void ParticleSystem::GetBounds(float* box) const {
    bool any = false;
    for (int i = 0; i < 6; i++) box[i] = 0.0f;
    const ParticlePool* pools[3] = {bitmap_pool, model_pool, text_pool};
    for (const ParticlePool* pool : pools) {
        if (!pool) continue;
        for (const Particle* particle = pool->live_head; particle; particle = particle->next) {
            const float radius = particle->GetRadius();
            for (int i = 0; i < 3; i++) {
                const float low = particle->position[i] - radius;
                const float high = particle->position[i] + radius;
                if (!any || low < box[i]) box[i] = low;
                if (!any || high > box[i + 3]) box[i + 3] = high;
            }
            any = true;
        }
    }
}

float ParticleSystem::GetRadiusAround(const float* point) const {
    float result = 0.0f;
    const ParticlePool* pools[3] = {bitmap_pool, model_pool, text_pool};
    for (const ParticlePool* pool : pools) {
        if (!pool) continue;
        float reach = 1.0f;
        for (const Particle* particle = pool->live_head; particle; particle = particle->next) {
            const float d[3] = {particle->position[0] - point[0], particle->position[1] - point[1],
                                particle->position[2] - point[2]};
            const float around = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) + particle->GetRadius();
            if (around > reach) reach = around;
        }
        if (reach > result) result = reach;
    }
    return result;
}

bool ParticleSystem::GetInverseTransform(float* inverse) const {
    for (int i = 0; i < 16; i++) inverse[i] = transform[i];
    InvertMatrix4(inverse);
    bool any_rotation = false;
    for (int i = 0; i < 16; i++) {
        if (!Usable(inverse[i])) return false;
    }
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) any_rotation = any_rotation || inverse[4 * r + c] != 0.0f;
    }
    return any_rotation;
}

void ParticleSystem::ToStage(const float* local, float* out) const {
    if (has_transform) {
        TransformPoint(transform, local, out);
    } else {
        Copy3(out, local);
    }
}

void ParticleSystem::Draw(ParticleRenderQueue* queue) {
    if (!queue) return;
    // 1.
    float right[3], up[3], view[3], eye[3];
    if (!queue->GetCamera(right, up, view, eye)) return;
    // 2. Camera axes and position into the system's space.
    if (has_transform) {
        float inverse[16];
        if (!GetInverseTransform(inverse)) return;
        float* axes[3] = {right, up, view};
        for (float* axis : axes) {
            float turned[3];
            RotateBy(inverse, axis, turned);
            Normalise(turned);
            Copy3(axis, turned);
        }
        float local[3];
        TransformPoint(inverse, eye, local);
        Copy3(eye, local);
    }
    // 3.
    Copy3(camera_right, right);
    Copy3(camera_up, up);
    Copy3(camera_view, view);
    Copy3(camera_position, eye);
    if (!FrameworkServices::Instance().GetSettingBoolean(SETTING_draw_particles)) return;
    ParticlePool* pools[3] = {model_pool, bitmap_pool, text_pool};
    for (ParticlePool* pool : pools) {
        if (!pool) continue;
        for (Particle* particle = pool->live_head; particle; particle = particle->next) {
            if (particle->age >= 0.0f) particle->DrawQueued(queue);
        }
    }
}

void ParticleSystem::DrawImmediate(const float* right, const float* up, const float* view, const float* camera) {
    // 1.
    Copy3(camera_right, right);
    Copy3(camera_up, up);
    Copy3(camera_view, view);
    Copy3(camera_position, camera);
    if (has_transform) {
        float inverse[16];
        for (int i = 0; i < 16; i++) inverse[i] = transform[i];
        InvertMatrix4(inverse);
        RotateBy(inverse, right, camera_right);
        RotateBy(inverse, up, camera_up);
        RotateBy(inverse, view, camera_view);
        TransformPoint(inverse, camera, camera_position);
    }
    // 2.
    if (!dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    dr_matrix4_t world;
    for (int i = 0; i < 16; i++) world.m[i] = transform[i];
    g->DR_Graphics_PushWorldTransform(&world);
    ParticlePool* pools[3] = {model_pool, bitmap_pool, text_pool};
    for (ParticlePool* pool : pools) {
        if (!pool) continue;
        for (Particle* particle = pool->live_head; particle; particle = particle->next) {
            if (particle->age >= 0.0f) particle->DrawImmediate();
        }
    }
    g->DR_Graphics_PopWorldTransform();
    g->DR_Graphics_SetBlend(1);
    g->DR_Graphics_SetShader(nullptr);
}

void ParticleSystem::DrawUI() {
    const float right[3] = {1, 0, 0};
    const float up[3] = {0, 1, 0};
    const float view[3] = {0, 0, 1};
    const float camera[3] = {0, 0, 0};
    DrawImmediate(right, up, view, camera);
}
