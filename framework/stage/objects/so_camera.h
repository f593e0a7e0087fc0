// A camera placed in a stage: where it looks from and its projection.
#pragma once

#include "framework/stage/objects/stage_object.h"

// stand-in(render): the camera keeps its view and perspective values; the camera settings,
// effects and matrices come with the cameras.
class SOCamera : public StageObject {
public:
    SOCamera() { type = SO_TYPE_CAMERA; }

    // The camera settings to their defaults.
    void ResetSettings() {
        field_of_view = 0.5235988f;
        near_plane = 100.0f;
        far_plane = 5000.0f;
        aspect_ratio = 1.0f;
    }
    void LookAt(const vec3_t& from, const vec3_t& to, const vec3_t& up_vector) {
        eye = from;
        target = to;
        up = up_vector;
    }
    void SetPerspective(float near_value, float far_value, float fov, float aspect) {
        near_plane = near_value;
        far_plane = far_value;
        field_of_view = fov;
        aspect_ratio = aspect;
    }

    vec3_t eye{0, 0, 0};
    vec3_t target{0, 0, 0};
    vec3_t up{0, 0, -1};
    float near_plane = 100.0f;
    float far_plane = 5000.0f;
    float field_of_view = 0.5235988f;
    float aspect_ratio = 1.0f;
};
