#include "framework/stage/objects/camera_node_scripts.h"

namespace {

CameraNodeScriptRunner g_camera_node_script_runner = nullptr;

}  // namespace

void SetCameraNodeScriptRunner(CameraNodeScriptRunner runner) { g_camera_node_script_runner = runner; }

CameraNodeScriptRunner GetCameraNodeScriptRunner() { return g_camera_node_script_runner; }
