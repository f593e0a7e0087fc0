// The script brush and its script protocol.
#include "framework/editor/editor_script_brush.h"

#include "engine/core/dr_api.h"
#include "engine/core/dr_event.h"
#include "framework/script/script_api_framework.h"
#include "framework/script/squirrel_manager.h"
#include "framework/stage/stage.h"

namespace {

bool ButtonHeld(int button) { return dr && dr->DR_GetKeyStatei && (dr->DR_GetKeyStatei(button) & 1) != 0; }

// Where the camera ray through the screen point meets the ground; the origin without a stage.
vec3_t GroundUnder(int32_t screen_x, int32_t screen_y) {
    const Stage* stage = Stage::GetActive();
    if (!stage) return vec3_t{0.0f, 0.0f, 0.0f};
    return stage->ProjectScreenPointToGround(static_cast<float>(screen_x), static_cast<float>(screen_y), 0.0f);
}

}  // namespace

EditorScriptBrush::~EditorScriptBrush() {
    if (vm && !borrowed) SquirrelManager::Instance().DestroyVM(vm);
    vm = nullptr;
    key_values.Clear();
}

void EditorScriptBrush::Load(const char* path) {
    SquirrelManager& scripts = SquirrelManager::Instance();
    if (vm && !borrowed) {
        scripts.DestroyVM(vm);
        vm = nullptr;
    }
    script_path = path ? path : "";
    if (!borrowed) {
        vm = scripts.CreateVM("EditorScriptBrush");
        if (vm) {
            scripts.ExecFile(vm, path);
            if (scripts.HasFunction(vm, "OnInitialize")) {
                // Scripts get the store as a typed handle, never its address.
                scripts.CallFunctionWithPointer(
                    vm, "OnInitialize", SquirrelAPI_MakePointerHandle(ScriptPointerKind::KeyValueStore, &key_values));
            }
        }
    }
    if (vm) scripts.RegisterKeyConstants(vm);
}

void EditorScriptBrush::SetRadius(float new_radius) {
    radius = new_radius;
    // Whole units toward zero, inside the integer range whatever number the owner gives.
    const float limit = 1e9f;
    const SQInteger whole = !(new_radius > -limit) ? static_cast<SQInteger>(new_radius > 0.0f ? limit : -limit)
                            : new_radius > limit   ? static_cast<SQInteger>(limit)
                                                   : static_cast<SQInteger>(new_radius);
    if (vm) SquirrelManager::Instance().NewIntegerSlot(vm, "BRUSH_RADIUS", whole);
}

bool EditorScriptBrush::HandleInputEvent(const dr_event_t* event) {
    if (!vm) return false;
    if (!event) return true;
    switch (event->type) {
        case DR_EVENT_KEY_DOWN:
            if (SquirrelManager::Instance().HasFunction(vm, "OnKeyDown")) {
                SquirrelManager::Instance().CallFunctionWithInteger(vm, "OnKeyDown", event->key.key);
            }
            break;
        case DR_EVENT_POINTER_DOWN:
            SendPointerDown(GroundUnder(event->pointer.x, event->pointer.y), event->pointer.button_key);
            break;
        case DR_EVENT_POINTER_MOVE: {
            const vec3_t ground = GroundUnder(event->pointer.x, event->pointer.y);
            if (ButtonHeld(kButtonLeft)) SendPointerMove(ground, kButtonLeft);
            if (ButtonHeld(kButtonRight)) {
                CallIfDefined("OnMouseMoveWithButtonDownAtGroundPosition", kButtonRight, ground.x, ground.y);
            }
            break;
        }
        case DR_EVENT_POINTER_UP:
            SendPointerUp(GroundUnder(event->pointer.x, event->pointer.y), event->pointer.button_key);
            break;
        default:
            break;
    }
    return true;
}

void EditorScriptBrush::SendPointerDown(const vec3_t& ground, int button) {
    CallIfDefined("OnMouseDownAtGroundPosition", ground.x, ground.y);
    CallIfDefined("OnMouseButtonDownAtGroundPosition", button, ground.x, ground.y);
}

void EditorScriptBrush::SendPointerMove(const vec3_t& ground, int button) {
    if (button == kButtonLeft) CallIfDefined("OnMouseMoveAtGroundPosition", ground.x, ground.y);
    CallIfDefined("OnMouseMoveWithButtonDownAtGroundPosition", button, ground.x, ground.y);
}

void EditorScriptBrush::SendPointerUp(const vec3_t& ground, int button) {
    CallIfDefined("OnMouseUpAtGroundPosition", ground.x, ground.y);
    CallIfDefined("OnMouseButtonUpAtGroundPosition", button, ground.x, ground.y);
}

void EditorScriptBrush::CallWithButtonAndPosition(HSQUIRRELVM vm, const char* function, SQInteger value, float x,
                                                  float y) {
    if (!vm) return;
    SquirrelManager& scripts = SquirrelManager::Instance();
    const SQInteger top = scripts.BeginCall(vm, function);
    sq_pushinteger(vm, value);
    sq_pushfloat(vm, x);
    sq_pushfloat(vm, y);
    scripts.CallFunction(vm, 3);
    sq_settop(vm, top);
}

void EditorScriptBrush::CallWithPosition(HSQUIRRELVM vm, const char* function, float x, float y) {
    if (!vm) return;
    SquirrelManager& scripts = SquirrelManager::Instance();
    const SQInteger top = scripts.BeginCall(vm, function);
    sq_pushfloat(vm, x);
    sq_pushfloat(vm, y);
    scripts.CallFunction(vm, 2);
    sq_settop(vm, top);
}

void EditorScriptBrush::CallIfDefined(const char* function, float x, float y) {
    if (SquirrelManager::Instance().HasFunction(vm, function)) CallWithPosition(vm, function, x, y);
}

void EditorScriptBrush::CallIfDefined(const char* function, int button, float x, float y) {
    if (SquirrelManager::Instance().HasFunction(vm, function)) CallWithButtonAndPosition(vm, function, button, x, y);
}
