#include "framework/script/camera_node_scripts.h"

#include "framework/script/script_api_framework.h"
#include "framework/script/squirrel_manager.h"

void RunCameraNodeScript(const char* text, bool after_pause, uint32_t camera, PathNode* node) {
    SquirrelManager& manager = SquirrelManager::Instance();
    HSQUIRRELVM vm = manager.CreateVM("CameraAnimationNode");
    if (!vm) return;
    manager.ExecString(vm, text);
    const char* function = nullptr;
    if (after_pause) {
        if (manager.HasFunction(vm, "OnNodeAfterPause")) function = "OnNodeAfterPause";
    } else if (manager.HasFunction(vm, "OnNode")) {
        function = "OnNode";
    } else if (manager.HasFunction(vm, "OnCameraNode")) {
        function = "OnCameraNode";
    }
    if (function) {
        // The script gets a typed handle of the node, never its address; it goes stale with
        // the call, as the node may go with the path afterwards.
        void* node_handle = SquirrelAPI_MakePointerHandle(ScriptPointerKind::PathNode, node);
        manager.CallFunctionWithIntegerAndPointer(vm, function, camera, node_handle);
        SquirrelAPI_ForgetPointer(node);
    }
    manager.DestroyVM(vm);
}
