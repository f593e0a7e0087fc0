// The characters' art: skinned models and their clips, built with the art kit.
#include "tools/modelgen/game_models.h"
#include "tools/modelgen/model_kit.h"

namespace game_models {

namespace {

using kit::V;

// The humanoid skeleton shared by the players and the people of the hub: 40 units tall,
// joints in model space (x forward, y right, -z up).
void HumanoidRig(kit::MeshKit* k) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("pelvis", "root", V(0, 0, -20));
    k->Bone("spine", "pelvis", V(0, 0, -24));
    k->Bone("head", "spine", V(0, 0, -33));
    k->Bone("arm_l", "spine", V(0, -8, -31));
    k->Bone("hand_l", "arm_l", V(0, -9, -20));
    k->Bone("arm_r", "spine", V(0, 8, -31));
    k->Bone("hand_r", "arm_r", V(0, 9, -20));
    k->Bone("leg_l", "pelvis", V(0, -4, -20));
    k->Bone("foot_l", "leg_l", V(0, -4, -9));
    k->Bone("leg_r", "pelvis", V(0, 4, -20));
    k->Bone("foot_r", "leg_r", V(0, 4, -9));
}

void BuildPlayer(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", kit::Hex(0xE8B894));
    k->Material("tunic", kit::Hex(0x3070D0), "COLORABLE");
    k->Material("leather", kit::Hex(0x5A3A22));
    k->Use("leather");
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "leg_l" : "leg_r");
        k->Box(V(0, 4.0f * side, -14.5f), V(5, 4.5f, 11));
        k->Bind(side < 0 ? "foot_l" : "foot_r");
        k->Box(V(1.5f, 4.0f * side, -4.5f), V(8, 5, 9));
    }
    k->Use("tunic");
    k->Bind("pelvis");
    k->TaperedBox(V(0, 0, -18), V(10, 13, 6), 0.9f, 0.9f);
    k->Bind("spine");
    k->TaperedBox(V(0, 0, -24), V(9, 14, 10), 1.1f, 1.15f);
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "arm_l" : "arm_r");
        k->Rod(V(0, 8.5f * side, -31), V(0, 9.0f * side, -22), 2.4f, 2.0f, 6);
        k->Use("skin");
        k->Bind(side < 0 ? "hand_l" : "hand_r");
        k->Box(V(0, 9.0f * side, -19.5f), V(3.5f, 3.5f, 3.5f));
        k->Use("tunic");
    }
    k->Use("skin");
    k->Bind("head");
    k->Sphere(V(0, 0, -37.5f), V(4.8f, 4.6f, 4.8f), 5, 8);
    k->Use("leather");
    k->Sphere(V(-0.8f, 0, -39.5f), V(5.0f, 4.9f, 3.0f), 3, 8);
}

kit::ClipKit Idle(const kit::MeshKit& rig) {
    kit::ClipKit clip(rig, "humanoid", "idle", 1.0f);
    clip.Key("spine", 0.0f, V(0, 0, 0));
    clip.Key("spine", 0.5f, V(0, 3, 0), V(0, 0, 0.4f));
    clip.Key("arm_l", 0.0f, V(4, 0, 0));
    clip.Key("arm_l", 0.5f, V(7, 0, 0));
    clip.Key("arm_r", 0.0f, V(-4, 0, 0));
    clip.Key("arm_r", 0.5f, V(-7, 0, 0));
    clip.Loop();
    return clip;
}

kit::ClipKit Walk(const kit::MeshKit& rig) {
    kit::ClipKit clip(rig, "humanoid", "walk", 1.0f);
    clip.Key("leg_l", 0.0f, V(0, -30, 0));
    clip.Key("leg_l", 0.5f, V(0, 30, 0));
    clip.Key("leg_r", 0.0f, V(0, 30, 0));
    clip.Key("leg_r", 0.5f, V(0, -30, 0));
    clip.Key("arm_l", 0.0f, V(0, 25, 0));
    clip.Key("arm_l", 0.5f, V(0, -25, 0));
    clip.Key("arm_r", 0.0f, V(0, -25, 0));
    clip.Key("arm_r", 0.5f, V(0, 25, 0));
    clip.Key("pelvis", 0.0f, V(0, 0, 0));
    clip.Key("pelvis", 0.25f, V(0, 0, 0), V(0, 0, -1));
    clip.Key("pelvis", 0.5f, V(0, 0, 0));
    clip.Key("pelvis", 0.75f, V(0, 0, 0), V(0, 0, -1));
    clip.Loop();
    return clip;
}

}  // namespace

bool WriteCharacterModels() {
    kit::MeshKit player;
    BuildPlayer(&player);
    bool ok = kit::WriteModel(player, "models/characters/player", "humanoid");
    ok = kit::WriteClip(Idle(player), "models/animations/humanoid-idle.anim") && ok;
    ok = kit::WriteClip(Walk(player), "models/animations/humanoid-walk.anim") && ok;
    return ok;
}

}  // namespace game_models
