// The camera stage object lives with the cameras of the renderer.
#pragma once

#include "framework/render/cameras/so_camera.h"
