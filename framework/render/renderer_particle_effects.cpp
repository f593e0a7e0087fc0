// The renderer's particle effect service.
#include "framework/render/renderer_particle_effects.h"

#include <cstring>

#include "framework/render/particle_effect_manager.h"
#include "framework/render/particles/particle_system.h"
#include "framework/render/particles/stage_particle_queue.h"

namespace {

class RendererParticleEffects final : public ParticleEffectService {
public:
    ParticleEffect* GetEffect(const char* name) override { return ParticleEffectManager::GetEffect(name); }
    ParticleEffect* FindOrCreateEffect(const char* name) override {
        return ParticleEffectManager::FindOrCreateEffect(name);
    }
    const char* GetEffectName(const ParticleEffect* effect) override {
        return effect ? effect->file_name.c_str() : "";
    }
    void SpawnEffect(ParticleEffect* effect, const ParticleSpawnParameters& spawn) override {
        ParticleEffectManager::SpawnEffectWithParameters(effect, spawn);
    }
    void SpawnEffectAt(ParticleEffect* effect, ParticleSystem* system, const float* position, float angle_x,
                       float angle_y, float angle_z, float time_offset, StageObject* owner, bool play_sounds) override {
        ParticleEffectManager::SpawnEffect(effect, system, position, angle_x, angle_y, angle_z, time_offset, owner,
                                           play_sounds);
    }

    ParticleSystem* CreateSystem(int32_t bitmaps, int32_t models, int32_t texts, bool on_stage) override {
        ParticleSystem* system = new ParticleSystem(bitmaps, models, texts);
        system->on_stage = on_stage ? 1 : 0;
        return system;
    }
    void DestroySystem(ParticleSystem* system) override { delete system; }
    ParticleSystem* CreateLocalPool() override { return ParticleEffectManager::CreateParticleSystem(nullptr, 0.0f); }
    void DestroyLocalPool(ParticleSystem* system) override { ParticleEffectManager::DestroyParticleSystem(system); }

    void Update(ParticleSystem* system, float dt) override {
        if (system) system->Update(dt);
    }
    void Clear(ParticleSystem* system) override {
        if (system) system->Clear();
    }
    int32_t GetParticleCount(const ParticleSystem* system) override {
        return system ? system->GetParticleCount() : 0;
    }
    int32_t GetBitmapPoolCapacity(const ParticleSystem* system) override {
        return system ? system->GetPoolCapacity(PARTICLE_CLASS_BITMAP) : 0;
    }
    void ResizePools(ParticleSystem* system, int32_t bitmaps, int32_t models, int32_t texts) override {
        if (system) system->ResizePools(bitmaps, models, texts);
    }
    void ResizePoolsForEffect(ParticleSystem* system, const ParticleEffect* effect, float emit_interval) override {
        if (system) system->ResizePoolsForEffect(effect, emit_interval);
    }
    void GetBounds(const ParticleSystem* system, float* box) override {
        if (system) {
            system->GetBounds(box);
        } else {
            for (int i = 0; i < 6; i++) box[i] = 0.0f;
        }
    }
    float GetRadiusAround(const ParticleSystem* system, const float* point) override {
        return system ? system->GetRadiusAround(point) : 0.0f;
    }
    void SetAlpha(ParticleSystem* system, float alpha) override {
        if (system) system->alpha = alpha;
    }
    void SetTransform(ParticleSystem* system, const float* matrix) override {
        if (!system) return;
        if (matrix) std::memcpy(system->transform, matrix, sizeof system->transform);
        system->has_transform = matrix ? 1 : 0;
    }

    void Draw(ParticleSystem* system, StageRenderer* renderer) override {
        if (!system || !renderer) return;
        StageParticleQueue queue(renderer);
        system->Draw(&queue);
    }
    void DrawImmediate(ParticleSystem* system, const float* right, const float* up, const float* view,
                       const float* camera) override {
        if (system) system->DrawImmediate(right, up, view, camera);
    }
};

}  // namespace

ParticleEffectService& GetRendererParticleEffects() {
    static RendererParticleEffects service;
    return service;
}
