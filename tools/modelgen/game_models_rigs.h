// The characters' skeletons and the humanoid body, shared by every file that builds characters.
// A model built on one of these rigs plays that skeleton's clips
// ("models/animations/<skeleton>-<clip>.anim"), since clips bind by bone name.
#pragma once

#include "tools/modelgen/model_kit.h"

namespace game_models {

// ---- Humanoid ("humanoid"): 48 units tall at scale 1, joints in model space (x forward, y right,
// -z up). Bones: root, pelvis, spine, head, arm_l, hand_l, arm_r, hand_r, leg_l, foot_l, leg_r, foot_r.
const float kHip = -23.0f, kKnee = -11.0f, kShoulder = -37.0f, kHand = -22.0f, kNeck = -38.5f;
void HumanoidRig(kit::MeshKit* k);

// The proportions of a humanoid body; materials named "skin", "top", "legs" and "boots" must be
// declared before it is built ("hair" too when `hair` is set).
struct Build {
    float bulk = 1.0f;      // torso width and limb thickness
    float arm = 1.0f;       // arm thickness
    bool robe = false;      // a long robe over the legs (material "top")
    bool hair = true;       // a cap of hair on the head
    float head = 1.0f;      // head size
    bool bare_legs = false; // legs of skin colour
};
// Legs, torso, arms and head of a humanoid on the rig's bones.
void Humanoid(kit::MeshKit* k, const Build& b);
// The head's centre height of a build (for hats, helmets and horns).
float HeadCentre(const Build& b);

// ---- Quadruped ("quadruped"): bones root, body, head, tail, leg_fl, leg_fr, leg_bl, leg_br.
struct Frame {
    float length, height, width;  // body length along x, hip height, leg spread along y
};
void QuadrupedRig(kit::MeshKit* k, const Frame& f);

// ---- Floater ("floater"): bones root, body, arm_l, arm_r; the body hovers 22 units up.
void FloaterRig(kit::MeshKit* k);

}  // namespace game_models
