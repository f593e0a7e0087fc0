// The renderer's answer to what the lights' shadow maps need of it, registered with the lights
// by the stage renderer.
#pragma once

#include "framework/stage/objects/light_shadow_rendering.h"

const LightShadowRendering* GetRendererLightShadowRendering();
