// The script area's runner of camera path node scripts (framework/stage/objects/camera_node_scripts.h).
#pragma once

#include <cstdint>

struct PathNode;

// Runs the text in a machine of its own ("CameraAnimationNode"), then calls OnNodeAfterPause
// (after the pause) or else OnNode, or else OnCameraNode, with the camera's handle and a typed
// handle of the node that goes stale with the call; the machine is destroyed afterwards.
void RunCameraNodeScript(const char* text, bool after_pause, uint32_t camera, PathNode* node);
