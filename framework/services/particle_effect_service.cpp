// The installed particle effect service and the one that stands in while none is.
#include "framework/services/particle_effect_service.h"

#include <cmath>

namespace {

// Hamilton product a b of (w, x, y, z) quaternions.
void Multiply(const double* a, const double* b, double* out) {
    out[0] = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
    out[1] = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
    out[2] = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
    out[3] = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
}

// Without the renderer there are no effects and no systems.
class AbsentParticleEffects final : public ParticleEffectService {
public:
    ParticleEffect* GetEffect(const char*) override { return nullptr; }
    ParticleEffect* FindOrCreateEffect(const char*) override { return nullptr; }
    const char* GetEffectName(const ParticleEffect*) override { return ""; }
    void SpawnEffect(ParticleEffect*, const ParticleSpawnParameters&) override {}
    void SpawnEffectAt(ParticleEffect*, ParticleSystem*, const float*, float, float, float, float, StageObject*,
                       bool) override {}
    ParticleSystem* CreateSystem(int32_t, int32_t, int32_t, bool) override { return nullptr; }
    void DestroySystem(ParticleSystem*) override {}
    ParticleSystem* CreateLocalPool() override { return nullptr; }
    void DestroyLocalPool(ParticleSystem*) override {}
    void Update(ParticleSystem*, float) override {}
    void Clear(ParticleSystem*) override {}
    int32_t GetParticleCount(const ParticleSystem*) override { return 0; }
    int32_t GetBitmapPoolCapacity(const ParticleSystem*) override { return 0; }
    void ResizePools(ParticleSystem*, int32_t, int32_t, int32_t) override {}
    void ResizePoolsForEffect(ParticleSystem*, const ParticleEffect*, float) override {}
    void GetBounds(const ParticleSystem*, float* box) override {
        for (int i = 0; i < 6; i++) box[i] = 0.0f;
    }
    float GetRadiusAround(const ParticleSystem*, const float*) override { return 0.0f; }
    void SetAlpha(ParticleSystem*, float) override {}
    void SetTransform(ParticleSystem*, const float*) override {}
    void Draw(ParticleSystem*, StageRenderer*) override {}
    void DrawImmediate(ParticleSystem*, const float*, const float*, const float*, const float*) override {}
};

AbsentParticleEffects g_absent;
ParticleEffectService* g_service = nullptr;

}  // namespace

void ParticleOrientationFromAngles(float angle_x, float angle_y, float angle_z, float* quaternion) {
    const double hx = -angle_x * 0.5, hy = -angle_y * 0.5, hz = angle_z * 0.5;
    const double qx[4] = {std::cos(hx), std::sin(hx), 0, 0};
    const double qy[4] = {std::cos(hy), 0, std::sin(hy), 0};
    const double qz[4] = {std::cos(hz), 0, 0, std::sin(hz)};
    double xy[4], xyz[4];
    Multiply(qx, qy, xy);
    Multiply(xy, qz, xyz);
    for (int i = 0; i < 4; i++) quaternion[i] = static_cast<float>(xyz[i]);
}

ParticleEffectService& ParticleEffects() { return g_service ? *g_service : g_absent; }

void SetParticleEffectService(ParticleEffectService* service) { g_service = service; }
