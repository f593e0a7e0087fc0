// The typed side of StageObjectHandle: the object a handle names as a stage object or as one
// kind, null when the handle is not alive or names another kind.
#pragma once

#include "engine/core/geometry.h"
#include "engine/data/key_value_kinds.h"
#include "framework/stage/objects/so_light.h"
#include "framework/stage/objects/so_marker.h"
#include "framework/stage/objects/stage_object.h"

class SOActor;
class SOCamera;

inline StageObject* GetStageObject(const StageObjectHandle& handle) { return static_cast<StageObject*>(handle.Get()); }

template <typename Kind>
Kind* GetStageObjectOfKind(const StageObjectHandle& handle, int32_t type) {
    StageObject* object = GetStageObject(handle);
    return object && object->type == type ? static_cast<Kind*>(object) : nullptr;
}

// Their classes are defined elsewhere: framework/actors/so_actor.cpp (above the stage) gives
// GetActor, framework/stage/objects/so_camera.cpp gives GetCamera.
SOActor* GetActor(const StageObjectHandle& handle);
inline SOMarker* GetMarker(const StageObjectHandle& handle) {
    return GetStageObjectOfKind<SOMarker>(handle, SO_TYPE_MARKER);
}
inline SOLight* GetLight(const StageObjectHandle& handle) { return GetStageObjectOfKind<SOLight>(handle, SO_TYPE_LIGHT); }
SOCamera* GetCamera(const StageObjectHandle& handle);
// The object's stage position as a vector (the caller passes a live object).
inline vec3_t GetStagePosition(const StageObject* object) {
    const float* p = object->transform.stage_position;
    return vec3_t{p[0], p[1], p[2]};
}
// Alive and naming exactly that object.
inline bool RefersTo(const StageObjectHandle& handle, const StageObject* object) {
    return object && handle.Get() == object;
}
