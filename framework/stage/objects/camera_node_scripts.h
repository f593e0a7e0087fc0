// The scripts a camera path node carries (script values in its key-value store), run when a
// flight reaches the node. The script area registers the runner before any flight starts;
// without one a node's scripts do not run (its command words still reach the delegate).
#pragma once

#include <cstdint>

struct PathNode;

// Runs one script text for the camera (its handle) at the node; after_pause tells the call
// made when the flight goes on after the node's pause.
using CameraNodeScriptRunner = void (*)(const char* text, bool after_pause, uint32_t camera, PathNode* node);

void SetCameraNodeScriptRunner(CameraNodeScriptRunner runner);
// Null until the script area registered its runner.
CameraNodeScriptRunner GetCameraNodeScriptRunner();
