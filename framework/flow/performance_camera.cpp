#include "framework/flow/performance_camera.h"

#include <cmath>
#include <cstdint>

#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"

void DrivePerformanceCamera(Stage* stage) {
    SOCamera* camera = stage ? stage->active_camera : nullptr;
    if (!camera) return;
    if (StageObject* fixed = stage->GetStageObjectByTypeAndId(SO_TYPE_CAMERA, "TEST_CAMERA")) {
        if (fixed != camera) camera->CopyFrom(fixed);
        return;
    }
    camera->SetRotationEuler(0.0f, -0.3f, 0.0f);
    const float two_pi = 6.2831853f, half_pi = 1.5707963f;
    const float width = static_cast<float>(stage->width) * 60.0f, height = static_cast<float>(stage->height) * 60.0f;
    const uint32_t t = stage->GetTimeMilliseconds();
    const float x = width / 2.0f + 0.35f * width * std::cos(two_pi * static_cast<float>(t % 5000) / 5000.0f - half_pi);
    const float y =
        height / 2.0f + 0.35f * height * std::sin(two_pi * static_cast<float>(t % 20000) / 20000.0f - half_pi) + 500.0f;
    const float screen_height = SOCamera::ScreenHeight();
    const float aspect = screen_height > 0.0f ? SOCamera::ScreenWidth() / screen_height : 1.0f;
    camera->SetPerspective(100.0f, 5000.0f, 0.5235988f, aspect);
    stage->SetStageObjectPosition(camera, vec3_t{x, y, -1500.0f});
}
