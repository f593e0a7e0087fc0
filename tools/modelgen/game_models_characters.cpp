// The characters' art: skinned models and their clips, built with the art kit.
//
// Three skeletons carry every character: "humanoid" (the players, the hub's people and every
// two-legged foe; a type's render scale makes it small or big), "quadruped" (rats, beetles) and
// "floater" (wisps). A clip is written once per skeleton as "models/animations/<skeleton>-<clip>.anim"
// and named so; the actor types pick the clips their animation ids play. Attack clips put the
// strike at the time the type's animation event fires: anticipation before, recovery after.
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/modelgen/game_models.h"
#include "tools/modelgen/game_models_rigs.h"
#include "tools/modelgen/model_kit.h"

namespace game_models {

using kit::Hex;
using kit::V;
using kit::Vec3;

// ---- Humanoid: 48 units tall at scale 1, joints in model space (x forward, y right, -z up).


void HumanoidRig(kit::MeshKit* k) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("pelvis", "root", V(0, 0, kHip));
    k->Bone("spine", "pelvis", V(0, 0, -27));
    k->Bone("head", "spine", V(0, 0, kNeck));
    k->Bone("arm_l", "spine", V(0, -9, kShoulder));
    k->Bone("hand_l", "arm_l", V(0, -10, kHand));
    k->Bone("arm_r", "spine", V(0, 9, kShoulder));
    k->Bone("hand_r", "arm_r", V(0, 10, kHand));
    k->Bone("leg_l", "pelvis", V(0, -4.5f, kHip));
    k->Bone("foot_l", "leg_l", V(0, -4.5f, kKnee));
    k->Bone("leg_r", "pelvis", V(0, 4.5f, kHip));
    k->Bone("foot_r", "leg_r", V(0, 4.5f, kKnee));
}

namespace {

void Legs(kit::MeshKit* k, const Build& b) {
    for (int side = -1; side <= 1; side += 2) {
        const float y = 4.5f * side;
        k->Bind(side < 0 ? "leg_l" : "leg_r");
        k->Use(b.bare_legs ? "skin" : "legs");
        k->Box(V(0, y, -17.0f), V(5.6f * b.bulk, 5.4f * b.bulk, 12.5f));
        k->Bind(side < 0 ? "foot_l" : "foot_r");
        k->Box(V(0, y, -7.5f), V(4.8f * b.bulk, 4.6f * b.bulk, 8));
        k->Use("boots");
        k->Box(V(0.3f, y, -3.0f), V(5.6f * b.bulk, 5.4f * b.bulk, 6));
        k->Box(V(2.6f, y, -1.2f), V(6.5f, 5.2f * b.bulk, 2.4f));
    }
}

void Torso(kit::MeshKit* k, const Build& b) {
    k->Use("top");
    k->Bind("pelvis");
    if (b.robe) {
        // The robe falls from the waist to the ankles, flaring.
        k->Lathe(V(0, 0, -1.5f), {{0, 0}, {10.5f * b.bulk, 0}, {8.0f * b.bulk, 12}, {6.5f * b.bulk, 22.5f}, {0, 22.5f}}, 10);
    } else {
        k->TaperedBox(V(0, 0, -19.5f), V(8.5f * b.bulk, 12.5f * b.bulk, 6), 1.0f, 1.0f);
    }
    k->Bind("spine");
    k->TaperedBox(V(0, 0, -25.0f), V(8.5f * b.bulk, 12.0f * b.bulk, 13.5f), 1.05f, 1.3f);
}

void Arms(kit::MeshKit* k, const Build& b) {
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "arm_l" : "arm_r");
        k->Use("top");
        k->Rod(V(0, (9.0f + 1.0f * b.bulk) * side, kShoulder - 0.5f), V(0, 10.0f * side, kHand - 1.0f), 2.8f * b.arm,
               2.3f * b.arm, 6);
        k->Bind(side < 0 ? "hand_l" : "hand_r");
        k->Use("skin");
        k->Box(V(0, 10.0f * side, kHand + 1.8f), V(3.8f * b.arm, 3.6f * b.arm, 4.2f * b.arm));
    }
}

void Head(kit::MeshKit* k, const Build& b) {
    k->Bind("head");
    k->Use("skin");
    k->Cylinder(V(0, 0, kNeck + 0.5f), 2.3f, 2.3f, 3.0f, 6);
    const float r = 5.2f * b.head;
    const float cz = kNeck - 1.5f - r;
    k->Sphere(V(0.3f, 0, cz), V(r, r * 0.96f, r * 1.02f), 5, 8);
    k->Box(V(r + 0.1f, 0, cz + 0.6f), V(1.6f, 1.4f, 1.8f));  // the nose shows where it faces
    if (b.hair) {
        k->Use("hair");
        k->Sphere(V(-0.9f, 0, cz - 1.3f), V(r * 1.05f, r * 1.04f, r * 0.85f), 4, 8);
    }
}

}  // namespace

void Humanoid(kit::MeshKit* k, const Build& b) {
    Legs(k, b);
    Torso(k, b);
    Arms(k, b);
    Head(k, b);
}

float HeadCentre(const Build& b) { return kNeck - 1.5f - 5.2f * b.head; }

namespace {

// A bow held in the left hand: carried level at rest, upright once the arm aims forward.
void Bow(kit::MeshKit* k, const char* wood, const char* string) {
    k->Bind("hand_l");
    k->Use(wood);
    const float y = -10.5f;
    const std::vector<std::pair<float, float>> arc = {{-15, -26}, {-8, -22.5f}, {0, -20.5f}, {8, -22.5f}, {15, -26}};
    for (size_t i = 0; i + 1 < arc.size(); i++) {
        k->Rod(V(arc[i].first, y, arc[i].second), V(arc[i + 1].first, y, arc[i + 1].second), 1.2f, 1.2f, 5);
    }
    k->Use(string);
    k->Rod(V(-15, y, -26), V(15, y, -26), 0.35f, 0.35f, 4);
}

// A quiver on the back.
void Quiver(kit::MeshKit* k, const char* material) {
    k->Bind("spine");
    k->Use(material);
    k->Rod(V(-6.0f, -3, -24), V(-6.0f, 3, -40), 2.4f, 2.6f, 6);
}

// A staff upright in the right hand with a head at its top.
void Staff(kit::MeshKit* k, const char* wood, float top) {
    k->Bind("hand_r");
    k->Use(wood);
    k->Rod(V(1.5f, 10, -3), V(1.5f, 10, top), 1.1f, 1.1f, 6);
}

void BuildPlayer(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xE8B894));
    // The tunic and the cape take the player's colour (COLORABLE): four players apart at a glance.
    k->Material("top", Hex(0x3070D0), "COLORABLE");
    k->Material("cape", Hex(0x3070D0), "COLORABLE");
    k->Material("legs", Hex(0x5A3A22));
    k->Material("boots", Hex(0x2E2018));
    k->Material("hair", Hex(0x7A4A20));
    k->Material("belt", Hex(0xC8A040));
    Build b;
    Humanoid(k, b);
    k->Bind("spine");
    k->Use("belt");
    k->Box(V(0, 0, -25.8f), V(9.2f, 12.8f, 1.8f));
    k->Use("cape");
    k->TaperedBox(V(-5.2f, 0, -18.0f), V(1.4f, 16.0f, 20.0f), 1.0f, 0.8f);
    k->Box(V(0, 0, -38.0f), V(10.0f, 14.5f, 1.6f));  // the collar
}

// ---- The hub's people.

void BuildGearVendor(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xD8A07A));
    k->Material("top", Hex(0x3E6E3A));
    k->Material("legs", Hex(0x4A3A2A));
    k->Material("boots", Hex(0x2A2018));
    k->Material("hair", Hex(0x9A9A9A));
    k->Material("apron", Hex(0xD8C8A0));
    k->Material("pack", Hex(0x8A5A2A));
    k->Material("hat", Hex(0x6A3A1A));
    Build b;
    b.bulk = 1.2f;
    Humanoid(k, b);
    k->Bind("spine");
    k->Use("apron");
    k->Box(V(4.8f, 0, -22.0f), V(1.2f, 11.0f, 15.0f));
    // A big pack of wares on the back, a pot hanging from it.
    k->Use("pack");
    k->Box(V(-9.0f, 0, -31.0f), V(8.0f, 13.0f, 15.0f));
    k->Box(V(-9.0f, 0, -40.0f), V(6.0f, 16.0f, 3.0f));
    k->Use("hat");
    k->Bind("head");
    const float hz = HeadCentre(b);
    k->Cylinder(V(0, 0, hz - 3.0f), 9.0f, 9.0f, 1.2f, 10);
    k->Cylinder(V(0, 0, hz - 4.0f), 5.0f, 4.4f, 5.0f, 8);
}

void BuildHubFriend(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xE8C098));
    k->Material("top", Hex(0xD88A28));
    k->Material("legs", Hex(0x6A4A2A));
    k->Material("boots", Hex(0x3A2A1A));
    k->Material("hair", Hex(0xE8D890));
    k->Material("lamp", Hex(0xFFE070));
    k->Material("iron", Hex(0x3A3A40));
    Build b;
    b.robe = true;
    Humanoid(k, b);
    // A hood and a lantern held out in the left hand.
    k->Bind("head");
    k->Use("top");
    const float hz = HeadCentre(b);
    k->Sphere(V(-1.6f, 0, hz - 0.6f), V(5.8f, 6.0f, 6.2f), 4, 8);
    k->Bind("hand_l");
    k->Use("iron");
    k->Rod(V(0, -10.5f, -20), V(0, -10.5f, -14), 0.4f, 0.4f, 4);
    k->Box(V(0, -10.5f, -13.6f), V(4.4f, 4.4f, 1.0f));
    k->Box(V(0, -10.5f, -7.4f), V(4.4f, 4.4f, 1.0f));
    k->Use("lamp");
    k->Box(V(0, -10.5f, -10.5f), V(3.6f, 3.6f, 5.4f));
}

// ---- Two-legged foes.

void BuildSkeletonArcher(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xDCD4B4));  // bone
    k->Material("top", Hex(0x5A4A3A));   // rags
    k->Material("legs", Hex(0xDCD4B4));
    k->Material("boots", Hex(0xBCB494));
    k->Material("hair", Hex(0x3A3028));  // a tattered hood
    k->Material("socket", Hex(0x101010));
    k->Material("wood", Hex(0x6A4420));
    k->Material("string", Hex(0xE0E0D0));
    Build b;
    b.bulk = 0.75f;
    b.arm = 0.7f;
    Humanoid(k, b);
    k->Bind("head");
    k->Use("socket");
    const float hz = HeadCentre(b);
    k->Box(V(4.6f, -1.9f, hz - 0.4f), V(1.4f, 1.8f, 1.8f));
    k->Box(V(4.6f, 1.9f, hz - 0.4f), V(1.4f, 1.8f, 1.8f));
    // Ribs across the rags.
    k->Bind("spine");
    k->Use("skin");
    for (int i = 0; i < 3; i++) k->Box(V(4.0f, 0, -29.0f - 3.0f * i), V(1.4f, 10.0f - i * 0.5f, 1.2f));
    Bow(k, "wood", "string");
    Quiver(k, "wood");
}

void BuildDarkElfArcher(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0x8A78B0));
    k->Material("top", Hex(0x1E4A44));
    k->Material("legs", Hex(0x24242E));
    k->Material("boots", Hex(0x18181E));
    k->Material("hair", Hex(0xF0F0FF));
    k->Material("wood", Hex(0x2A1A30));
    k->Material("string", Hex(0xC0C0E0));
    k->Material("cloak", Hex(0x2A1E3A));
    Build b;
    b.bulk = 0.85f;
    b.arm = 0.85f;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    k->Bind("head");
    k->Use("skin");
    // Long pointed ears and a white mane down the back.
    k->Rod(V(0, -4.6f, hz), V(-2.0f, -9.5f, hz - 3.5f), 1.2f, 0.2f, 4);
    k->Rod(V(0, 4.6f, hz), V(-2.0f, 9.5f, hz - 3.5f), 1.2f, 0.2f, 4);
    k->Use("hair");
    k->Box(V(-4.2f, 0, hz + 4.5f), V(2.0f, 7.0f, 10.0f));
    k->Bind("spine");
    k->Use("cloak");
    k->TaperedBox(V(-5.0f, 0, -14.0f), V(1.4f, 15.0f, 24.0f), 1.0f, 0.75f);
    Bow(k, "wood", "string");
    Quiver(k, "wood");
}

void BuildGraveBrute(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0x9CB47E));
    k->Material("top", Hex(0x8A6440));
    k->Material("legs", Hex(0x6A5238));
    k->Material("boots", Hex(0x86986C));
    k->Material("club", Hex(0x6A4428));
    k->Material("nail", Hex(0x9A9AA0));
    Build b;
    b.bulk = 1.45f;
    b.arm = 1.6f;
    b.hair = false;
    b.head = 0.85f;
    b.bare_legs = false;
    Legs(k, b);
    Torso(k, b);
    Arms(k, b);
    Head(k, b);
    // A hunched back and bare shoulders.
    k->Bind("spine");
    k->Use("skin");
    k->Sphere(V(-3.0f, 0, -36.0f), V(6.0f, 10.0f, 4.5f), 4, 8);
    k->Bind("hand_r");
    k->Use("club");
    k->Rod(V(1.0f, 10, -21), V(6.0f, 10.5f, -1.5f), 1.4f, 3.6f, 7);
    k->Use("nail");
    k->Box(V(5.5f, 10.5f, -3.5f), V(1.0f, 9.0f, 1.0f));
    k->Box(V(5.5f, 10.5f, -3.5f), V(9.0f, 1.0f, 1.0f));
}

void BuildGraveSpawnling(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xA8C088));
    k->Material("top", Hex(0x7E9266));
    k->Material("legs", Hex(0x8EA472));
    k->Material("boots", Hex(0x6A7E52));
    k->Material("eye", Hex(0xF0E040));
    k->Material("claw", Hex(0x302820));
    Build b;
    b.hair = false;
    b.head = 1.45f;
    b.arm = 0.9f;
    b.bare_legs = true;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    k->Bind("head");
    k->Use("eye");
    k->Sphere(V(6.4f, -2.6f, hz - 0.8f), V(1.4f, 1.6f, 1.6f), 3, 6);
    k->Sphere(V(6.4f, 2.6f, hz - 0.8f), V(1.4f, 1.6f, 1.6f), 3, 6);
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "hand_l" : "hand_r");
        k->Use("claw");
        for (int c = -1; c <= 1; c++) k->Rod(V(1.0f, 10.0f * side + c * 1.1f, -18.5f), V(3.8f, 10.0f * side + c * 1.3f, -15.5f), 0.6f, 0.1f, 4);
    }
}

void BuildCleric(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xE0B890));
    k->Material("top", Hex(0xECE4D0));
    k->Material("legs", Hex(0xECE4D0));
    k->Material("boots", Hex(0x8A7A5A));
    k->Material("hair", Hex(0xECE4D0));  // the hood
    k->Material("gold", Hex(0xE0B030));
    k->Material("wood", Hex(0x8A6A3A));
    Build b;
    b.robe = true;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    k->Bind("head");
    k->Use("hair");
    k->Sphere(V(-1.4f, 0, hz - 0.8f), V(6.0f, 6.1f, 6.4f), 4, 8);
    k->Bind("spine");
    k->Use("gold");
    k->Box(V(0, 0, -25.8f), V(9.4f, 12.8f, 1.8f));
    k->Box(V(4.6f, 0, -31.0f), V(0.8f, 2.0f, 9.0f));
    k->Box(V(4.6f, 0, -33.5f), V(0.8f, 6.5f, 2.0f));
    k->Bind("pelvis");
    k->Box(V(7.6f, 0, -11.0f), V(1.0f, 3.0f, 18.0f));  // the stole down the robe's front
    Staff(k, "wood", -50);
    k->Use("gold");
    k->Push(V(1.5f, 10, -53.0f), V(0, 90, 0));
    k->Cylinder(V(0, 0, 0.6f), 4.2f, 4.2f, 1.2f, 10);  // a sun disc
    k->Pop();
}

void BuildFireMage(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xD8A07A));
    k->Material("top", Hex(0xB02818));
    k->Material("legs", Hex(0x5A1A10));
    k->Material("boots", Hex(0x2A1A10));
    k->Material("hair", Hex(0x2A1A10));
    k->Material("hat", Hex(0x7A1410));
    k->Material("wood", Hex(0x3A2418));
    k->Material("flame", Hex(0xFFA020));
    k->Material("trim", Hex(0xF0C040));
    Build b;
    b.robe = true;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    k->Bind("head");
    k->Use("hat");
    k->Cylinder(V(0, 0, hz - 2.5f), 8.5f, 8.5f, 1.0f, 10);
    k->Push(V(0, 0, hz - 3.5f), V(0, -12, 0));
    k->Cylinder(V(0, 0, 0), 5.0f, 0.4f, 13.0f, 8);
    k->Pop();
    k->Bind("spine");
    k->Use("trim");
    k->Box(V(0, 0, -25.8f), V(9.4f, 12.8f, 1.8f));
    Staff(k, "wood", -48);
    k->Use("flame");
    k->Sphere(V(1.5f, 10, -51.0f), V(3.4f, 3.4f, 3.4f), 4, 8);
    k->Use("trim");
    k->Cylinder(V(1.5f, 10, -47.5f), 1.6f, 2.4f, 1.5f, 6);
}

void BuildEmberImp(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xE0481C));
    k->Material("top", Hex(0xC83A14));
    k->Material("legs", Hex(0xC83A14));
    k->Material("boots", Hex(0x401008));
    k->Material("horn", Hex(0x2A1A10));
    k->Material("eye", Hex(0xFFE040));
    k->Material("wing", Hex(0x6A1A0A));
    Build b;
    b.hair = false;
    b.head = 1.35f;
    b.bare_legs = true;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    const float r = 5.2f * b.head;
    k->Bind("head");
    k->Use("horn");
    for (int side = -1; side <= 1; side += 2) {
        k->Rod(V(0.5f, 3.6f * side, hz - r * 0.7f), V(-1.5f, 7.5f * side, hz - r - 6.0f), 1.8f, 0.25f, 5);
    }
    k->Use("eye");
    k->Box(V(r - 0.2f, -2.4f, hz - 1.0f), V(1.2f, 2.0f, 1.2f));
    k->Box(V(r - 0.2f, 2.4f, hz - 1.0f), V(1.2f, 2.0f, 1.2f));
    // Small bat wings and a pointed tail.
    k->Bind("spine");
    k->Use("wing");
    for (int side = -1; side <= 1; side += 2) {
        k->Triangle(V(-4.5f, 3.0f * side, -36), V(-6.5f, 17.0f * side, -42), V(-5.5f, 12.0f * side, -27));
        k->Triangle(V(-4.5f, 3.0f * side, -36), V(-5.5f, 12.0f * side, -27), V(-6.5f, 17.0f * side, -42));
    }
    k->Bind("pelvis");
    k->Use("skin");
    k->Rod(V(-4.0f, 0, -20), V(-13.0f, 0, -12), 1.4f, 0.6f, 5);
    k->Use("horn");
    k->Rod(V(-13.0f, 0, -12), V(-16.0f, 0, -14.5f), 1.6f, 0.1f, 4);
}

void BuildOathbreaker(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0x9098A8));  // gauntlets
    k->Material("top", Hex(0x8A92A4));   // plate
    k->Material("legs", Hex(0x6A7284));
    k->Material("boots", Hex(0x4A5060));
    k->Material("tabard", Hex(0x5A0E14));
    k->Material("visor", Hex(0x101014));
    k->Material("plume", Hex(0xB01818));
    k->Material("blade", Hex(0xD0D4DC));
    k->Material("gold", Hex(0xC09030));
    Build b;
    b.bulk = 1.15f;
    b.arm = 1.2f;
    b.hair = false;
    Legs(k, b);
    Torso(k, b);
    Arms(k, b);
    // A great helm instead of a face.
    k->Bind("head");
    k->Use("top");
    k->Cylinder(V(0, 0, kNeck + 0.5f), 2.6f, 2.6f, 2.5f, 6);
    k->Cylinder(V(0, 0, kNeck - 1.0f), 5.6f, 5.0f, 10.5f, 8);
    k->Use("visor");
    k->Box(V(5.0f, 0, kNeck - 7.0f), V(1.4f, 7.5f, 1.4f));
    k->Use("plume");
    k->Box(V(-1.0f, 0, kNeck - 13.5f), V(9.0f, 1.6f, 4.0f));
    // Pauldrons, the tabard.
    k->Bind("spine");
    k->Use("top");
    k->Sphere(V(0, -10.5f, -37.0f), V(4.6f, 4.6f, 3.6f), 4, 8);
    k->Sphere(V(0, 10.5f, -37.0f), V(4.6f, 4.6f, 3.6f), 4, 8);
    k->Use("tabard");
    k->Box(V(4.9f, 0, -25.0f), V(1.0f, 7.0f, 15.0f));
    k->Bind("pelvis");
    k->Box(V(4.6f, 0, -16.0f), V(1.0f, 6.5f, 9.0f));
    // A long sword in the right hand, a kite shield on the left arm.
    k->Bind("hand_r");
    k->Use("gold");
    k->Box(V(2.0f, 10, -20.5f), V(1.6f, 7.0f, 1.6f));
    k->Use("blade");
    k->Push(V(0, 10, 0));
    k->Plate({{3.0f, 19.5f}, {24.0f, 20.2f}, {29.0f, 21.0f}, {24.0f, 21.8f}, {3.0f, 22.5f}}, 1.0f);
    k->Pop();
    k->Bind("arm_l");
    k->Use("tabard");
    k->Box(V(1.0f, -13.2f, -28.0f), V(11.0f, 1.4f, 15.0f));
    k->Use("gold");
    k->Box(V(1.0f, -14.0f, -28.0f), V(2.0f, 0.6f, 13.0f));
    k->Box(V(1.0f, -14.0f, -30.0f), V(9.0f, 0.6f, 2.0f));
}

void BuildBoneWarden(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xE4DCC0));   // bone
    k->Material("top", Hex(0x4A3E4A));    // dark iron
    k->Material("legs", Hex(0xE4DCC0));
    k->Material("boots", Hex(0x3A3040));
    k->Material("horn", Hex(0x2A2024));
    k->Material("glow", Hex(0xB040FF));
    k->Material("blade", Hex(0x8A8E98));
    k->Material("haft", Hex(0x3A2418));
    Build b;
    b.bulk = 1.25f;
    b.arm = 1.1f;
    b.hair = false;
    b.head = 1.1f;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    const float r = 5.2f * b.head;
    k->Bind("head");
    k->Use("glow");
    k->Box(V(r - 0.4f, -2.1f, hz - 0.5f), V(1.4f, 2.0f, 1.8f));
    k->Box(V(r - 0.4f, 2.1f, hz - 0.5f), V(1.4f, 2.0f, 1.8f));
    k->Use("horn");
    for (int side = -1; side <= 1; side += 2) {
        k->Rod(V(0, 4.0f * side, hz - 2.5f), V(1.5f, 10.0f * side, hz - 7.0f), 1.8f, 1.2f, 5);
        k->Rod(V(1.5f, 10.0f * side, hz - 7.0f), V(3.5f, 11.0f * side, hz - 14.0f), 1.2f, 0.1f, 5);
    }
    k->Bind("spine");
    k->Use("top");
    k->Sphere(V(0, -11.0f, -37.0f), V(5.0f, 5.0f, 4.0f), 4, 8);
    k->Sphere(V(0, 11.0f, -37.0f), V(5.0f, 5.0f, 4.0f), 4, 8);
    k->Use("skin");
    for (int i = 0; i < 3; i++) k->Box(V(4.8f, 0, -29.0f - 3.0f * i), V(1.4f, 11.0f - i * 0.6f, 1.3f));
    k->Use("glow");
    k->Sphere(V(4.2f, 0, -34.5f), V(1.4f, 1.6f, 1.6f), 3, 6);  // a heart of violet fire
    // A great cleaver on a long haft.
    k->Bind("hand_r");
    k->Use("haft");
    k->Rod(V(1.5f, 10.5f, -4), V(1.5f, 10.5f, -40), 1.0f, 1.0f, 6);
    k->Use("blade");
    k->Push(V(1.5f, 10.5f, 0));
    k->Plate({{1.0f, 28.0f}, {9.0f, 24.0f}, {12.0f, 34.0f}, {9.0f, 44.0f}, {1.0f, 40.0f}}, 1.0f);
    k->Pop();
}

void BuildHerald(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xE0B08A));
    k->Material("top", Hex(0x2850B0));
    k->Material("legs", Hex(0xE8C040));
    k->Material("boots", Hex(0x3A2A1A));
    k->Material("hair", Hex(0x5A3A1A));
    k->Material("tabard", Hex(0xF0D050));
    k->Material("cap", Hex(0x2850B0));
    k->Material("feather", Hex(0xF0F0F0));
    k->Material("brass", Hex(0xD8A030));
    Build b;
    Humanoid(k, b);
    // A yellow tabard over the blue coat, a feathered cap and a long brass horn.
    k->Bind("spine");
    k->Use("tabard");
    k->Box(V(4.9f, 0, -30.0f), V(1.0f, 8.0f, 11.0f));
    k->Bind("pelvis");
    k->Box(V(4.6f, 0, -16.5f), V(1.0f, 7.5f, 9.0f));
    const float hz = HeadCentre(b);
    k->Bind("head");
    k->Use("cap");
    k->Cylinder(V(-0.5f, 0, hz - 3.0f), 6.0f, 5.0f, 3.0f, 8);
    k->Use("feather");
    k->Rod(V(-2.0f, 4.0f, hz - 5.0f), V(-9.0f, 6.0f, hz - 12.0f), 1.2f, 0.3f, 4);
    k->Bind("hand_l");
    k->Use("brass");
    k->Rod(V(0, -10.5f, -21.0f), V(13.0f, -10.5f, -23.0f), 0.8f, 0.8f, 6);
    k->Cylinder(V(13.0f, -10.5f, -20.0f), 1.0f, 3.2f, 5.0f, 8, false);
}

void BuildGloomling(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0x4A3A6A));
    k->Material("top", Hex(0x5A4A80));
    k->Material("legs", Hex(0x3A2E54));
    k->Material("boots", Hex(0x2A2040));
    k->Material("eye", Hex(0xFFF0A0));
    Build b;
    b.hair = false;
    b.head = 1.7f;
    b.bulk = 1.3f;
    b.bare_legs = true;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    const float r = 5.2f * b.head;
    k->Bind("head");
    k->Use("eye");
    k->Sphere(V(r - 1.2f, -3.2f, hz - 1.0f), V(1.8f, 2.0f, 2.4f), 3, 6);
    k->Sphere(V(r - 1.2f, 3.2f, hz - 1.0f), V(1.8f, 2.0f, 2.4f), 3, 6);
    k->Use("skin");
    for (int side = -1; side <= 1; side += 2) {
        k->Rod(V(-1.0f, 5.0f * side, hz - r * 0.6f), V(-3.0f, 9.0f * side, hz - r - 3.0f), 1.6f, 0.3f, 5);  // ear tufts
    }
}

void BuildCryptShade(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0x5A5478));  // grey-violet hands and face
    k->Material("top", Hex(0x2E2A44));   // the ragged robe
    k->Material("legs", Hex(0x2E2A44));
    k->Material("boots", Hex(0x1E1A2C));
    k->Material("hair", Hex(0x242036));  // the hood
    k->Material("eye", Hex(0x80F0FF));
    k->Material("claw", Hex(0xD8D4E8));
    kit::MaterialSpec wisp;
    wisp.name = "wisp";
    wisp.colour = Hex(0x8070C0);
    wisp.transparent = true;
    k->Material(wisp);
    Build b;
    b.robe = true;
    b.arm = 0.85f;
    b.head = 0.9f;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    const float r = 5.2f * b.head;
    // A deep hood over a face of shadow, two cold eyes shining out of it.
    k->Bind("head");
    k->Use("hair");
    k->Sphere(V(-1.0f, 0, hz - 1.2f), V(r * 1.25f, r * 1.2f, r * 1.3f), 4, 8);
    k->Rod(V(-3.0f, 0, hz - r - 1.0f), V(-7.5f, 0, hz - r - 5.5f), 2.4f, 0.3f, 5);  // the hood's point
    k->Use("eye");
    k->Box(V(r + 0.2f, -2.0f, hz - 0.4f), V(1.0f, 1.8f, 1.0f));
    k->Box(V(r + 0.2f, 2.0f, hz - 0.4f), V(1.0f, 1.8f, 1.0f));
    // Tattered strips hanging from the robe's hem and a veil of mist around it.
    k->Bind("pelvis");
    k->Use("top");
    for (int i = 0; i < 6; i++) {
        const float a = 0.5236f + 1.0472f * i;
        k->Rod(V(9.0f * std::cos(a), 9.0f * std::sin(a), -2.5f), V(11.5f * std::cos(a), 11.5f * std::sin(a), 1.5f),
               1.6f, 0.3f, 4);
    }
    k->Use("wisp");
    k->Lathe(V(0, 0, -0.5f), {{0, 0}, {13.0f, 0}, {10.0f, 9}, {0, 12}}, 10);
    // Long pale claws.
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "hand_l" : "hand_r");
        k->Use("claw");
        for (int c = -1; c <= 1; c++) {
            k->Rod(V(1.0f, 10.0f * side + c * 1.2f, -19.0f), V(6.5f, 10.0f * side + c * 1.6f, -15.0f), 0.7f, 0.1f, 4);
        }
    }
}

void BuildBellringer(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xB8B09A));
    k->Material("top", Hex(0x5A4E3E));   // a mud-brown cassock
    k->Material("legs", Hex(0x5A4E3E));
    k->Material("boots", Hex(0x2E261C));
    k->Material("hair", Hex(0x40382C));  // the cowl
    k->Material("wood", Hex(0x4A3A28));
    k->Material("bell", Hex(0xC8A040));
    k->Material("bone", Hex(0xE8E0C8));
    kit::MaterialSpec glow;
    glow.name = "glow";
    glow.colour = Hex(0x90F070);
    k->Material(glow);
    Build b;
    b.robe = true;
    b.bulk = 1.1f;
    b.head = 0.95f;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    const float r = 5.2f * b.head;
    k->Bind("head");
    k->Use("hair");
    k->Sphere(V(-1.2f, 0, hz - 0.9f), V(r * 1.2f, r * 1.2f, r * 1.25f), 4, 8);
    k->Use("glow");
    k->Box(V(r + 0.1f, -2.1f, hz - 0.2f), V(1.0f, 1.6f, 1.0f));
    k->Box(V(r + 0.1f, 2.1f, hz - 0.2f), V(1.0f, 1.6f, 1.0f));
    // A hunch under the cowl, a string of finger bones across the chest.
    k->Bind("spine");
    k->Use("top");
    k->Sphere(V(-3.5f, 0, -37.0f), V(5.5f, 9.0f, 4.5f), 4, 8);
    k->Use("bone");
    for (int i = -3; i <= 3; i++) k->Box(V(4.9f, 2.0f * i, -31.0f + 0.25f * i * i), V(1.2f, 1.2f, 1.8f));
    // A crook taller than itself with a bell hung from the hook and a green lamp at its foot.
    Staff(k, "wood", -56);
    k->Bind("hand_r");
    k->Use("wood");
    k->Rod(V(1.5f, 10, -56), V(5.5f, 10, -59), 1.1f, 1.1f, 6);
    k->Rod(V(5.5f, 10, -59), V(8.5f, 10, -55), 1.1f, 1.0f, 6);
    k->Use("bell");
    k->Lathe(V(8.5f, 10, -48.5f), {{0, 0}, {3.6f, 0}, {2.4f, 2.0f}, {1.6f, 5.0f}, {0, 5.5f}}, 8);
    k->Bind("hand_l");
    k->Use("glow");
    k->Sphere(V(1.0f, -10, -14.5f), V(2.4f, 2.4f, 2.8f), 4, 6);
    k->Use("wood");
    k->Rod(V(1.0f, -10, -21.0f), V(1.0f, -10, -17.2f), 0.4f, 0.4f, 4);
}

}  // namespace

// ---- Quadrupeds: a body over four legs.

void QuadrupedRig(kit::MeshKit* k, const Frame& f) {
    const float h = -f.height;
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("body", "root", V(0, 0, h));
    k->Bone("head", "body", V(0.5f * f.length, 0, h));
    k->Bone("tail", "body", V(-0.5f * f.length, 0, h));
    k->Bone("leg_fl", "body", V(0.3f * f.length, -f.width, h));
    k->Bone("leg_fr", "body", V(0.3f * f.length, f.width, h));
    k->Bone("leg_bl", "body", V(-0.3f * f.length, -f.width, h));
    k->Bone("leg_br", "body", V(-0.3f * f.length, f.width, h));
}

namespace {

const char* const kQuadLegs[4] = {"leg_fl", "leg_fr", "leg_bl", "leg_br"};

void BuildRat(kit::MeshKit* k) {
    const Frame f{20.0f, 7.0f, 4.0f};
    QuadrupedRig(k, f);
    k->Material("fur", Hex(0x7A6450));
    k->Material("pink", Hex(0xE09A9A));
    k->Material("eye", Hex(0xF02020));
    k->Bind("body");
    k->Use("fur");
    k->Sphere(V(-1.0f, 0, -10.0f), V(12.0f, 6.5f, 5.5f), 5, 8);
    k->Bind("head");
    k->Sphere(V(13.0f, 0, -10.5f), V(6.5f, 4.2f, 4.0f), 4, 8);
    k->Use("pink");
    k->Sphere(V(19.0f, 0, -10.0f), V(1.3f, 1.3f, 1.3f), 3, 6);
    for (int side = -1; side <= 1; side += 2) k->Sphere(V(10.5f, 3.5f * side, -15.0f), V(1.2f, 2.6f, 2.6f), 3, 6);  // ears
    k->Use("eye");
    k->Box(V(15.0f, -2.6f, -12.0f), V(1.0f, 1.0f, 1.0f));
    k->Box(V(15.0f, 2.6f, -12.0f), V(1.0f, 1.0f, 1.0f));
    k->Bind("tail");
    k->Use("pink");
    k->Rod(V(-12.0f, 0, -8.0f), V(-22.0f, 2.0f, -4.0f), 1.2f, 0.7f, 5);
    k->Rod(V(-22.0f, 2.0f, -4.0f), V(-30.0f, -1.0f, -3.0f), 0.7f, 0.2f, 5);
    for (int i = 0; i < 4; i++) {
        k->Bind(kQuadLegs[i]);
        const Vec3 j = k->Joint(kQuadLegs[i]);
        k->Use("fur");
        k->Box(V(j.x, j.y, -3.5f), V(3.0f, 2.6f, 7.0f));
        k->Use("pink");
        k->Box(V(j.x + 1.0f, j.y, -0.6f), V(3.6f, 2.8f, 1.2f));
    }
}

void BuildBogCrawler(kit::MeshKit* k) {
    const Frame f{24.0f, 9.0f, 9.0f};
    QuadrupedRig(k, f);
    k->Material("shell", Hex(0x2E5A2A));
    k->Material("belly", Hex(0x6A7A3A));
    k->Material("leg", Hex(0x1E2A14));
    k->Material("eye", Hex(0xE0F040));
    k->Material("spot", Hex(0x9AC040));
    k->Bind("body");
    k->Use("belly");
    k->Sphere(V(0, 0, -8.0f), V(15.0f, 13.0f, 4.0f), 4, 10);
    k->Use("shell");
    k->Sphere(V(-1.0f, 0, -11.0f), V(16.0f, 15.0f, 8.0f), 5, 10);
    k->Use("spot");
    k->Box(V(-1.0f, 0, -19.0f), V(18.0f, 1.4f, 0.8f));  // the seam of the wing cases
    k->Sphere(V(-6.0f, -7.0f, -16.0f), V(3.0f, 2.5f, 1.5f), 3, 6);
    k->Sphere(V(-6.0f, 7.0f, -16.0f), V(3.0f, 2.5f, 1.5f), 3, 6);
    k->Bind("head");
    k->Use("shell");
    k->Sphere(V(15.0f, 0, -9.0f), V(6.0f, 8.0f, 4.5f), 4, 8);
    k->Use("leg");
    for (int side = -1; side <= 1; side += 2) {
        k->Rod(V(19.0f, 4.0f * side, -8.0f), V(26.0f, 2.0f * side, -6.0f), 1.4f, 0.3f, 4);  // mandibles
    }
    k->Use("eye");
    k->Sphere(V(19.0f, -4.5f, -11.0f), V(1.4f, 1.4f, 1.4f), 3, 6);
    k->Sphere(V(19.0f, 4.5f, -11.0f), V(1.4f, 1.4f, 1.4f), 3, 6);
    // Six legs: each front leg bone carries a middle leg too.
    k->Use("leg");
    for (int i = 0; i < 4; i++) {
        k->Bind(kQuadLegs[i]);
        const Vec3 j = k->Joint(kQuadLegs[i]);
        const float side = j.y < 0 ? -1.0f : 1.0f;
        const float fwd = j.x > 0 ? 1.0f : -1.0f;
        k->Rod(V(j.x, j.y, -8.0f), V(j.x + 3.0f * fwd, j.y + 9.0f * side, -10.0f), 1.5f, 1.2f, 5);
        k->Rod(V(j.x + 3.0f * fwd, j.y + 9.0f * side, -10.0f), V(j.x + 5.0f * fwd, j.y + 13.0f * side, 0), 1.2f, 0.4f, 5);
        if (fwd > 0) {
            k->Rod(V(0, j.y, -8.0f), V(-1.0f, j.y + 10.0f * side, -10.0f), 1.5f, 1.2f, 5);
            k->Rod(V(-1.0f, j.y + 10.0f * side, -10.0f), V(-1.5f, j.y + 14.0f * side, 0), 1.2f, 0.4f, 5);
        }
    }
}

void BuildBombBeetle(kit::MeshKit* k) {
    const Frame f{18.0f, 6.0f, 7.0f};
    QuadrupedRig(k, f);
    k->Material("shell", Hex(0x3A2A24));
    k->Material("leg", Hex(0x1E1612));
    k->Material("cord", Hex(0xC8B080));
    kit::MaterialSpec glow;
    glow.name = "glow";
    glow.colour = Hex(0xFF8A20);
    k->Material(glow);
    kit::MaterialSpec spark;
    spark.name = "spark";
    spark.colour = Hex(0xFFF080);
    k->Material(spark);
    // A round body swollen with fire-oil that shows through the cracks of its shell.
    k->Bind("body");
    k->Use("glow");
    k->Sphere(V(-1.0f, 0, -10.0f), V(12.5f, 11.0f, 8.0f), 5, 10);
    k->Use("shell");
    k->Sphere(V(-1.0f, 0, -12.0f), V(12.0f, 10.0f, 7.5f), 5, 10);
    k->Use("glow");
    k->Box(V(-1.0f, 0, -19.3f), V(20.0f, 1.6f, 0.8f));  // the glowing seam of the wing cases
    for (int side = -1; side <= 1; side += 2) k->Box(V(-1.0f, 5.5f * side, -17.5f), V(14.0f, 1.2f, 0.8f));
    // The fuse: a cord curling up from its back with a spark at the tip.
    k->Use("cord");
    k->Rod(V(-6.0f, 0, -19.0f), V(-9.0f, 1.5f, -25.0f), 0.8f, 0.7f, 4);
    k->Rod(V(-9.0f, 1.5f, -25.0f), V(-7.0f, 3.0f, -29.0f), 0.7f, 0.6f, 4);
    k->Use("spark");
    k->Sphere(V(-7.0f, 3.0f, -30.0f), V(1.8f, 1.8f, 1.8f), 3, 6);
    k->Bind("head");
    k->Use("shell");
    k->Sphere(V(11.5f, 0, -8.5f), V(4.5f, 5.5f, 3.8f), 4, 8);
    k->Use("spark");
    k->Box(V(15.0f, -2.6f, -10.0f), V(1.2f, 1.2f, 1.2f));
    k->Box(V(15.0f, 2.6f, -10.0f), V(1.2f, 1.2f, 1.2f));
    k->Use("leg");
    for (int side = -1; side <= 1; side += 2) {
        k->Rod(V(14.0f, 2.0f * side, -11.0f), V(20.0f, 4.0f * side, -15.0f), 0.6f, 0.2f, 4);  // feelers
    }
    for (int i = 0; i < 4; i++) {
        k->Bind(kQuadLegs[i]);
        const Vec3 j = k->Joint(kQuadLegs[i]);
        const float side = j.y < 0 ? -1.0f : 1.0f;
        k->Rod(V(j.x, j.y, -6.0f), V(j.x + 1.0f, j.y + 6.0f * side, -7.0f), 1.3f, 1.0f, 5);
        k->Rod(V(j.x + 1.0f, j.y + 6.0f * side, -7.0f), V(j.x + 2.0f, j.y + 8.5f * side, 0), 1.0f, 0.4f, 5);
    }
}

}  // namespace

// ---- Floater: a body hovering above the ground, two wisps of arms.

void FloaterRig(kit::MeshKit* k) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("body", "root", V(0, 0, -22));
    k->Bone("arm_l", "body", V(0, -6, -22));
    k->Bone("arm_r", "body", V(0, 6, -22));
}

namespace {

void BuildLanternWisp(kit::MeshKit* k) {
    FloaterRig(k);
    kit::MaterialSpec glow;
    glow.name = "glow";
    glow.colour = Hex(0xF0FFA0);
    k->Material(glow);
    kit::MaterialSpec halo;
    halo.name = "halo";
    halo.colour = Hex(0xB8F060);
    halo.transparent = true;
    k->Material(halo);
    k->Material("cage", Hex(0x3A3020));
    k->Material("eye", Hex(0x102010));
    k->Bind("body");
    k->Use("glow");
    k->Sphere(V(0, 0, -22.0f), V(5.5f, 5.5f, 6.0f), 5, 8);
    k->Use("halo");
    k->Sphere(V(0, 0, -22.0f), V(9.0f, 9.0f, 9.5f), 5, 10);
    k->Lathe(V(0, 0, -13.0f), {{0, -3}, {4.0f, 0}, {2.0f, 4}, {0, 5}}, 8);  // a trailing tail of light
    k->Use("cage");
    k->Cylinder(V(0, 0, -28.5f), 3.2f, 1.5f, 3.5f, 6);
    k->Rod(V(0, 0, -32.0f), V(0, 0, -36.0f), 0.5f, 0.5f, 4);
    for (int i = 0; i < 4; i++) {
        const float a = 0.785398f + 1.570796f * i;
        k->Rod(V(6.0f * std::cos(a), 6.0f * std::sin(a), -27.5f), V(6.0f * std::cos(a), 6.0f * std::sin(a), -16.5f), 0.5f,
               0.5f, 4);
    }
    k->Cylinder(V(0, 0, -15.5f), 3.5f, 5.0f, 1.5f, 6);
    k->Use("eye");
    k->Box(V(5.2f, -1.8f, -23.0f), V(1.0f, 1.3f, 2.0f));
    k->Box(V(5.2f, 1.8f, -23.0f), V(1.0f, 1.3f, 2.0f));
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "arm_l" : "arm_r");
        k->Use("halo");
        k->Rod(V(0, 6.0f * side, -22.0f), V(2.0f, 12.0f * side, -16.0f), 1.8f, 0.3f, 5);
    }
}

// A floating eye in a bronze cage whose beam leaves from the bone "beam_start_1" at its pupil.
void BuildGlareEye(kit::MeshKit* k) {
    FloaterRig(k);
    k->Bone("beam_start_1", "body", V(9.5f, 0, -22));
    k->Material("eyeball", Hex(0xE8E0D0));
    k->Material("iris", Hex(0xC02010));
    k->Material("pupil", Hex(0x100808));
    k->Material("bronze", Hex(0x9A6A30));
    k->Material("lid", Hex(0x6A4A5A));
    kit::MaterialSpec glow;
    glow.name = "glow";
    glow.colour = Hex(0xFF5030);
    glow.transparent = true;
    k->Material(glow);
    k->Bind("body");
    k->Use("eyeball");
    k->Sphere(V(0, 0, -22.0f), V(8.0f, 8.0f, 8.0f), 6, 10);
    k->Use("iris");
    k->Sphere(V(6.2f, 0, -22.0f), V(2.4f, 4.6f, 4.6f), 4, 10);
    k->Use("pupil");
    k->Sphere(V(8.0f, 0, -22.0f), V(1.0f, 2.2f, 2.2f), 3, 8);
    k->Use("glow");
    k->Sphere(V(8.4f, 0, -22.0f), V(2.0f, 3.2f, 3.2f), 3, 8);
    // Heavy lids above and below, and a bronze ring about its middle with a spike on top.
    k->Use("lid");
    k->Sphere(V(-0.8f, 0, -27.0f), V(8.2f, 8.6f, 4.0f), 4, 10);
    k->Sphere(V(-0.8f, 0, -17.0f), V(8.2f, 8.6f, 3.6f), 4, 10);
    k->Use("bronze");
    k->Push(V(0, 0, -22.0f), V(0, 90, 0));
    k->Cylinder(V(0, 0, -1.2f), 9.2f, 9.2f, 2.4f, 12);
    k->Pop();
    k->Cylinder(V(-1.0f, 0, -31.0f), 1.6f, 0.2f, 6.0f, 6);
    k->Rod(V(-8.0f, 0, -22.0f), V(-13.0f, 0, -20.0f), 1.4f, 0.3f, 5);  // a tail spike behind
    // Two ragged fins of skin for arms.
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "arm_l" : "arm_r");
        k->Use("lid");
        k->Triangle(V(-1.0f, 7.0f * side, -25.0f), V(-4.0f, 16.0f * side, -30.0f), V(-3.0f, 13.0f * side, -19.0f));
        k->Triangle(V(-1.0f, 7.0f * side, -25.0f), V(-3.0f, 13.0f * side, -19.0f), V(-4.0f, 16.0f * side, -30.0f));
    }
}

// ---- Clips.

// A clip being keyed, with the pose helpers every skeleton's clips share.
struct Clip {
    std::string name;  // "<skeleton>-<clip>", the clip's name and its file's
    kit::ClipKit kit;
    Clip(const kit::MeshKit& rig, const char* skeleton, const char* clip, float length, float fps = 30.0f)
        : name(std::string(skeleton) + "-" + clip), kit(rig, skeleton, name.c_str(), length, fps) {}
    void K(const char* bone, float t, Vec3 turn, Vec3 offset = {}) { kit.Key(bone, t, turn, offset); }
    // A bone at rest at each time.
    void Rest(const char* bone, std::initializer_list<float> times) {
        for (float t : times) kit.Key(bone, t, V(0, 0, 0));
    }
};

struct ClipSet {
    std::vector<std::pair<std::string, kit::ClipKit>> clips;
    void Add(const Clip& c) { clips.emplace_back(c.name, c.kit); }
};

const char* const kHumanoidBones[] = {"root", "pelvis", "spine", "head", "arm_l", "hand_l", "arm_r", "hand_r",
                                      "leg_l", "foot_l", "leg_r", "foot_r"};

// Every bone rests at the start and at the end (an attack returns to the stance it left).
void RestAll(Clip* c, const char* const* bones, size_t count, float end) {
    for (size_t i = 0; i < count; i++) c->Rest(bones[i], {0.0f, end});
}
void RestHumanoid(Clip* c, float end) { RestAll(c, kHumanoidBones, sizeof kHumanoidBones / sizeof *kHumanoidBones, end); }

// Steps: legs swing `swing` degrees about the hips, knees bend on the back swing; arms counter.
void Stride(Clip* c, float length, float swing, float arms, float lean, float bob) {
    const float h = 0.5f * length, q = 0.25f * length;
    c->K("leg_l", 0, V(0, swing, 0));
    c->K("leg_l", h, V(0, -swing, 0));
    c->K("leg_r", 0, V(0, -swing, 0));
    c->K("leg_r", h, V(0, swing, 0));
    c->K("foot_l", 0, V(0, -0.2f * swing, 0));
    c->K("foot_l", q, V(0, -0.3f * swing, 0));
    c->K("foot_l", h, V(0, -1.6f * swing, 0));
    c->K("foot_l", h + q, V(0, -1.3f * swing, 0));
    c->K("foot_r", 0, V(0, -1.6f * swing, 0));
    c->K("foot_r", q, V(0, -1.3f * swing, 0));
    c->K("foot_r", h, V(0, -0.2f * swing, 0));
    c->K("foot_r", h + q, V(0, -0.3f * swing, 0));
    c->K("arm_l", 0, V(0, -arms, 0));
    c->K("arm_l", h, V(0, arms, 0));
    c->K("arm_r", 0, V(0, arms, 0));
    c->K("arm_r", h, V(0, -arms, 0));
    c->K("spine", 0, V(0, -lean, 4));
    c->K("spine", h, V(0, -lean, -4));
    c->K("pelvis", 0, V(0, 0, 0), V(0, 0, 0));
    c->K("pelvis", q, V(0, 0, 0), V(0, 0, -bob));
    c->K("pelvis", h, V(0, 0, 0), V(0, 0, 0));
    c->K("pelvis", h + q, V(0, 0, 0), V(0, 0, -bob));
    c->kit.Loop();
}

void HumanoidLocomotion(const kit::MeshKit& rig, ClipSet* set) {
    {
        Clip c(rig, "humanoid", "idle", 1.0f, 15.0f);
        c.K("spine", 0, V(0, 0, 0));
        c.K("spine", 0.5f, V(0, -2.5f, 0), V(0, 0, 0.3f));
        c.K("head", 0, V(0, 0, 0));
        c.K("head", 0.5f, V(0, 2, 0));
        c.K("arm_l", 0, V(0, 0, 0));
        c.K("arm_l", 0.5f, V(5, 0, 0));
        c.K("arm_r", 0, V(0, 0, 0));
        c.K("arm_r", 0.5f, V(-5, 0, 0));
        c.K("pelvis", 0, V(0, 0, 0));
        c.K("pelvis", 0.5f, V(0, 0, 0), V(0, 0, 0.4f));
        c.kit.Loop();
        set->Add(c);
    }
    for (float length : {1.0f, 0.6f}) {
        // The plain walk and a quicker one for small, quick feet.
        Clip c(rig, "humanoid", length < 1.0f ? "scurry" : "walk", length, 20.0f);
        Stride(&c, length, 28.0f, 22.0f, 3.0f, 1.0f);
        set->Add(c);
    }
    {
        // The player's walk: a brisk stride for a quick character.
        Clip c(rig, "humanoid", "stride", 0.5f, 24.0f);
        Stride(&c, 0.5f, 36.0f, 30.0f, 6.0f, 1.4f);
        set->Add(c);
    }
    {
        Clip c(rig, "humanoid", "run", 0.4f, 30.0f);
        Stride(&c, 0.4f, 48.0f, 45.0f, 14.0f, 2.0f);
        set->Add(c);
    }
    {
        // Hurt: the hit knocks the chest and head back, arms flung; back in stance by the end.
        Clip c(rig, "humanoid", "hurt", 0.4f);
        RestHumanoid(&c, 0.4f);
        c.K("spine", 0.08f, V(0, 22, 0));
        c.K("head", 0.08f, V(0, 18, 0));
        c.K("arm_l", 0.08f, V(30, -25, 0));
        c.K("arm_r", 0.08f, V(-30, -25, 0));
        c.K("pelvis", 0.08f, V(0, 0, 0), V(-2.5f, 0, 0));
        set->Add(c);
    }
    {
        // Die: a stagger back, then the body falls on its back and stays down.
        Clip c(rig, "humanoid", "die", 1.0f);
        for (const char* b : kHumanoidBones) c.K(b, 0, V(0, 0, 0));
        c.K("spine", 0.2f, V(0, 20, 0));
        c.K("head", 0.2f, V(0, 20, 0));
        c.K("arm_l", 0.2f, V(35, -30, 0));
        c.K("arm_r", 0.2f, V(-35, -30, 0));
        c.K("foot_l", 0.2f, V(0, -35, 0));
        c.K("foot_r", 0.2f, V(0, -20, 0));
        c.K("root", 0.2f, V(0, 8, 0));
        c.K("root", 0.65f, V(0, 90, 0), V(0, 0, -4.6f));
        c.K("root", 0.75f, V(0, 84, 0), V(0, 0, -5.4f));  // the bounce on landing
        c.K("root", 0.9f, V(0, 90, 0), V(0, 0, -4.6f));
        c.K("spine", 0.9f, V(0, 4, 0));
        c.K("head", 0.9f, V(0, 8, 6));
        c.K("arm_l", 0.9f, V(70, -10, 0));
        c.K("arm_r", 0.9f, V(-80, 20, 0));
        c.K("leg_l", 0.9f, V(6, 12, 0));
        c.K("foot_l", 0.9f, V(0, -25, 0));
        c.K("leg_r", 0.9f, V(-4, 0, 0));
        c.K("foot_r", 0.9f, V(0, -5, 0));
        set->Add(c);
    }
}

// The player's moves and weapon attacks; times match res/actors/player.xml's events.
void HumanoidPlayerClips(const kit::MeshKit& rig, ClipSet* set) {
    for (const char* name : {"dash", "nulldash"}) {
        // A low, leaning dive: arms swept back, legs stretched.
        const bool null_dash = name[0] == 'n';
        Clip c(rig, "humanoid", name, 0.6f);
        RestHumanoid(&c, 0.6f);
        for (float t : {0.08f, 0.42f}) {
            c.K("spine", t, V(0, -32, 0));
            c.K("head", t, V(0, 18, 0));
            c.K("arm_l", t, null_dash ? V(20, 40, 0) : V(20, -55, 0));
            c.K("arm_r", t, null_dash ? V(-20, 40, 0) : V(-20, -55, 0));
            c.K("leg_l", t, V(0, 42, 0));
            c.K("foot_l", t, V(0, -50, 0));
            c.K("leg_r", t, V(0, -30, 0));
            c.K("foot_r", t, V(0, -20, 0));
            c.K("pelvis", t, V(0, 0, 0), V(0, 0, 3.5f));
        }
        set->Add(c);
    }
    {
        // Swing 1 strikes at 0.18, right to left (clockwise seen from above).
        Clip c(rig, "humanoid", "sword_swing_1", 0.45f);
        RestHumanoid(&c, 0.45f);
        c.K("spine", 0.11f, V(0, -5, 40));
        c.K("arm_r", 0.11f, V(-70, 60, 0));
        c.K("arm_l", 0.11f, V(20, -20, 0));
        c.K("spine", 0.18f, V(0, -12, -25));
        c.K("arm_r", 0.18f, V(-15, 90, 0));
        c.K("spine", 0.26f, V(0, -10, -40));
        c.K("arm_r", 0.26f, V(25, 80, 0));
        c.K("leg_r", 0.18f, V(0, 20, 0));
        c.K("leg_l", 0.18f, V(0, -12, 0));
        set->Add(c);
    }
    {
        // Swing 2 strikes at 0.18, back from left to right.
        Clip c(rig, "humanoid", "sword_swing_2", 0.45f);
        RestHumanoid(&c, 0.45f);
        c.K("spine", 0.11f, V(0, -5, -40));
        c.K("arm_r", 0.11f, V(25, 85, 0));
        c.K("spine", 0.18f, V(0, -12, 25));
        c.K("arm_r", 0.18f, V(-30, 85, 0));
        c.K("spine", 0.26f, V(0, -10, 40));
        c.K("arm_r", 0.26f, V(-75, 65, 0));
        c.K("arm_l", 0.18f, V(25, 20, 0));
        c.K("leg_l", 0.18f, V(0, 20, 0));
        c.K("leg_r", 0.18f, V(0, -12, 0));
        set->Add(c);
    }
    {
        // Swing 3, the lunge: pulled back, thrust at 0.25, drawn and thrust again at 0.4.
        Clip c(rig, "humanoid", "sword_swing_3", 0.7f);
        RestHumanoid(&c, 0.7f);
        c.K("arm_r", 0.15f, V(-25, 15, 0));
        c.K("spine", 0.15f, V(0, 5, 30));
        c.K("pelvis", 0.15f, V(0, 0, 0), V(-2, 0, 0));
        c.K("arm_r", 0.25f, V(-5, 95, 0));
        c.K("spine", 0.25f, V(0, -18, -15));
        c.K("pelvis", 0.25f, V(0, 0, 0), V(4, 0, 1.5f));
        c.K("leg_r", 0.25f, V(0, 40, 0));
        c.K("foot_r", 0.25f, V(0, -30, 0));
        c.K("leg_l", 0.25f, V(0, -25, 0));
        c.K("arm_r", 0.32f, V(-10, 55, 0));
        c.K("arm_r", 0.4f, V(-5, 100, 0));
        c.K("spine", 0.4f, V(0, -22, -18));
        c.K("pelvis", 0.4f, V(0, 0, 0), V(5, 0, 2));
        c.K("leg_r", 0.45f, V(0, 40, 0));
        c.K("foot_r", 0.45f, V(0, -30, 0));
        c.K("leg_l", 0.45f, V(0, -25, 0));
        set->Add(c);
    }
    {
        // The spin: wound up, a full turn with the blade out, the strike half way (0.3).
        Clip c(rig, "humanoid", "sword_spin", 0.6f);
        RestHumanoid(&c, 0.6f);
        c.K("root", 0.1f, V(0, 0, 40));
        c.K("arm_r", 0.1f, V(-80, 20, 0));
        c.K("spine", 0.1f, V(0, -10, 25));
        c.K("root", 0.3f, V(0, 0, -140));
        c.K("root", 0.45f, V(0, 0, -320));
        c.K("root", 0.6f, V(0, 0, -360));
        c.K("arm_r", 0.3f, V(-95, 10, 0));
        c.K("arm_r", 0.45f, V(-90, 10, 0));
        c.K("arm_l", 0.3f, V(70, 0, 0));
        c.K("spine", 0.3f, V(0, -12, 0));
        c.K("pelvis", 0.3f, V(0, 0, 0), V(0, 0, 2));
        set->Add(c);
    }
    {
        // Bow: raised and drawn, loosed at 0.2.
        Clip c(rig, "humanoid", "bow_shoot", 0.5f);
        RestHumanoid(&c, 0.5f);
        c.K("arm_l", 0.14f, V(0, 88, 0));
        c.K("arm_r", 0.14f, V(-15, 80, 60));
        c.K("spine", 0.14f, V(0, 0, 25));
        c.K("head", 0.14f, V(0, 0, -20));
        c.K("arm_r", 0.2f, V(-35, 60, 80));
        c.K("arm_l", 0.3f, V(0, 86, 0));
        c.K("spine", 0.3f, V(0, 0, 22));
        set->Add(c);
    }
    {
        // Volley: three quick loosings at 0.25, 0.35 and 0.45.
        Clip c(rig, "humanoid", "bow_volley", 0.8f);
        RestHumanoid(&c, 0.8f);
        c.K("arm_l", 0.18f, V(0, 92, 0));
        c.K("spine", 0.18f, V(0, 0, 25));
        c.K("head", 0.18f, V(0, 0, -20));
        const float shots[3] = {0.25f, 0.35f, 0.45f};
        c.K("arm_r", 0.2f, V(-15, 80, 60));
        for (float t : shots) {
            c.K("arm_r", t, V(-35, 60, 80));
            c.K("arm_r", t + 0.05f, V(-15, 80, 60));
        }
        c.K("arm_l", 0.55f, V(0, 90, 0));
        c.K("spine", 0.55f, V(0, 0, 20));
        set->Add(c);
    }
    {
        // Staff cast: raised high, brought down at 0.4.
        Clip c(rig, "humanoid", "staff_cast", 0.8f);
        RestHumanoid(&c, 0.8f);
        c.K("arm_r", 0.3f, V(-10, 160, 0));
        c.K("arm_l", 0.3f, V(30, 40, 0));
        c.K("spine", 0.3f, V(0, 12, 0));
        c.K("head", 0.3f, V(0, 10, 0));
        c.K("arm_r", 0.4f, V(-5, 80, 0));
        c.K("spine", 0.4f, V(0, -18, 0));
        c.K("arm_l", 0.4f, V(20, 70, 0));
        c.K("arm_r", 0.55f, V(-5, 75, 0));
        c.K("spine", 0.55f, V(0, -14, 0));
        set->Add(c);
    }
    {
        // Staff bash: drawn back, swung down at 0.2.
        Clip c(rig, "humanoid", "staff_bash", 0.5f);
        RestHumanoid(&c, 0.5f);
        c.K("arm_r", 0.12f, V(-20, 130, 0));
        c.K("spine", 0.12f, V(0, 12, 20));
        c.K("arm_r", 0.2f, V(-5, 45, 0));
        c.K("spine", 0.2f, V(0, -25, -10));
        c.K("leg_r", 0.2f, V(0, 25, 0));
        c.K("pelvis", 0.2f, V(0, 0, 0), V(2, 0, 1));
        c.K("arm_r", 0.3f, V(-5, 40, 0));
        set->Add(c);
    }
    {
        // Skull throw: the arm back, released at 0.2.
        Clip c(rig, "humanoid", "skull_throw", 0.5f);
        RestHumanoid(&c, 0.5f);
        c.K("arm_r", 0.12f, V(-20, -70, 0));
        c.K("spine", 0.12f, V(0, 10, 30));
        c.K("arm_r", 0.2f, V(-10, 110, 0));
        c.K("spine", 0.2f, V(0, -15, -20));
        c.K("leg_l", 0.2f, V(0, 20, 0));
        c.K("arm_r", 0.3f, V(-5, 80, 0));
        set->Add(c);
    }
    {
        // Aim: the skull held forward, the arm steadying.
        Clip c(rig, "humanoid", "skull_aim", 1.0f, 15.0f);
        c.K("arm_r", 0, V(-10, 95, 0));
        c.K("arm_r", 0.5f, V(-10, 100, 0));
        c.K("arm_l", 0, V(15, 20, 0));
        c.K("spine", 0, V(0, -5, 10));
        c.K("spine", 0.5f, V(0, -6, 12));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // Recall: the right arm raised, beckoning the skull back.
        Clip c(rig, "humanoid", "return_skull", 1.0f, 15.0f);
        c.K("arm_r", 0, V(-20, 140, 0));
        c.K("arm_r", 0.5f, V(-5, 125, 0));
        c.K("arm_l", 0, V(20, 0, 0));
        c.K("spine", 0, V(0, 5, 0));
        c.K("head", 0, V(0, 10, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // Birth: risen from a crouch to the stance.
        Clip c(rig, "humanoid", "birth", 1.0f);
        RestHumanoid(&c, 1.0f);
        c.K("pelvis", 0, V(0, 0, 0), V(0, 0, 10));
        c.K("leg_l", 0, V(0, 80, 0));
        c.K("foot_l", 0, V(0, -120, 0));
        c.K("leg_r", 0, V(0, 40, 0));
        c.K("foot_r", 0, V(0, -110, 0));
        c.K("spine", 0, V(0, -40, 0));
        c.K("head", 0, V(0, -20, 0));
        c.K("arm_l", 0, V(0, 30, 0));
        c.K("arm_r", 0, V(0, 30, 0));
        c.K("pelvis", 0.7f, V(0, 0, 0), V(0, 0, -1));
        c.K("arm_l", 0.7f, V(40, 0, 0));
        c.K("arm_r", 0.7f, V(-40, 0, 0));
        set->Add(c);
    }
    for (const char* name : {"rebirth", "revive"}) {
        // Up from lying on the back (rebirth) or from a kneel (revive), arms raised at the end.
        const bool lying = name[2] == 'b';
        const float length = lying ? 1.2f : 1.0f;
        Clip c(rig, "humanoid", name, length);
        for (const char* b : kHumanoidBones) c.K(b, length, V(0, 0, 0));
        if (lying) {
            c.K("root", 0, V(0, 90, 0), V(0, 0, -4.6f));
            c.K("arm_l", 0, V(70, -10, 0));
            c.K("arm_r", 0, V(-80, 20, 0));
        }
        const float kneel = lying ? 0.5f : 0.0f;
        c.K("root", kneel, V(0, 0, 0));
        c.K("pelvis", kneel, V(0, 0, 0), V(0, 0, 11));
        c.K("leg_l", kneel, V(0, 85, 0));
        c.K("foot_l", kneel, V(0, -95, 0));
        c.K("leg_r", kneel, V(0, -10, 0));
        c.K("foot_r", kneel, V(0, -100, 0));
        c.K("spine", kneel, V(0, -25, 0));
        c.K("head", kneel, V(0, -10, 0));
        c.K("arm_l", kneel, V(0, 20, 0));
        c.K("arm_r", kneel, V(0, 20, 0));
        c.K("arm_l", length - 0.3f, V(60, 0, 0));
        c.K("arm_r", length - 0.3f, V(-60, 0, 0));
        c.K("spine", length - 0.3f, V(0, 10, 0));
        c.K("pelvis", length - 0.3f, V(0, 0, 0), V(0, 0, -1));
        set->Add(c);
    }
}

// The foes' and the hub people's clips on the humanoid.
void HumanoidCreatureClips(const kit::MeshKit& rig, ClipSet* set) {
    // The bow's aim pose: bow arm forward, drawing arm at the string.
    auto aim = [](Clip* c, float t) {
        c->K("arm_l", t, V(0, 88, 0));
        c->K("arm_r", t, V(-15, 80, 60));
        c->K("spine", t, V(0, 0, 25));
        c->K("head", t, V(0, 0, -20));
    };
    {
        Clip c(rig, "humanoid", "bow_raise", 0.4f);
        RestHumanoid(&c, 0.0f);
        aim(&c, 0.35f);
        set->Add(c);
    }
    {
        Clip c(rig, "humanoid", "bow_lower", 0.4f);
        aim(&c, 0.0f);
        for (const char* b : kHumanoidBones) c.K(b, 0.4f, V(0, 0, 0));
        set->Add(c);
    }
    {
        // The shot: drawn slowly to full, loosed at 0.5, the next arrow nocked.
        Clip c(rig, "humanoid", "bow_draw_loose", 0.8f);
        aim(&c, 0.0f);
        c.K("arm_r", 0.45f, V(-20, 75, 85));
        c.K("spine", 0.45f, V(0, 3, 30));
        c.K("arm_r", 0.5f, V(-40, 55, 95));
        c.K("spine", 0.5f, V(0, -4, 25));
        aim(&c, 0.8f);
        set->Add(c);
    }
    // Overhead blows: both arms high, brought down at the strike.
    struct Blow {
        const char* name;
        float length, strike;
    };
    for (const Blow& b : {Blow{"club", 0.8f, 0.4f}, Blow{"heavy_slam", 1.0f, 0.5f}}) {
        Clip c(rig, "humanoid", b.name, b.length);
        RestHumanoid(&c, b.length);
        const float wind = b.strike - 0.12f;
        c.K("arm_r", wind, V(-10, 165, 0));
        c.K("arm_l", wind, V(10, 140, 0));
        c.K("spine", wind, V(0, 15, 0));
        c.K("head", wind, V(0, 8, 0));
        c.K("pelvis", wind, V(0, 0, 0), V(-1.5f, 0, 0));
        c.K("arm_r", b.strike, V(-5, 55, 0));
        c.K("arm_l", b.strike, V(5, 45, 0));
        c.K("spine", b.strike, V(0, -30, 0));
        c.K("pelvis", b.strike, V(0, 0, 0), V(3, 0, 1.5f));
        c.K("leg_r", b.strike, V(0, 30, 0));
        c.K("foot_r", b.strike, V(0, -25, 0));
        c.K("leg_l", b.strike, V(0, -20, 0));
        c.K("arm_r", b.strike + 0.15f, V(-5, 50, 0));
        c.K("spine", b.strike + 0.15f, V(0, -26, 0));
        set->Add(c);
    }
    for (const Blow& b : {Blow{"slash", 0.8f, 0.4f}, Blow{"sweep", 1.2f, 0.6f}}) {
        // A side blow of the right arm: wound up to the right, swept across.
        Clip c(rig, "humanoid", b.name, b.length);
        RestHumanoid(&c, b.length);
        const float wind = b.strike - 0.15f;
        c.K("spine", wind, V(0, -5, 50));
        c.K("arm_r", wind, V(-80, 70, 0));
        c.K("arm_l", wind, V(25, 30, 0));
        c.K("spine", b.strike, V(0, -15, -30));
        c.K("arm_r", b.strike, V(-20, 90, 0));
        c.K("leg_r", b.strike, V(0, 25, 0));
        c.K("leg_l", b.strike, V(0, -15, 0));
        c.K("spine", b.strike + 0.12f, V(0, -12, -45));
        c.K("arm_r", b.strike + 0.12f, V(30, 80, 0));
        set->Add(c);
    }
    for (const Blow& b : {Blow{"claw", 0.5f, 0.25f}, Blow{"fire_swipe", 0.7f, 0.35f}}) {
        // A lunge with both hands forward: a bite or rake at the strike.
        Clip c(rig, "humanoid", b.name, b.length);
        RestHumanoid(&c, b.length);
        const float wind = b.strike - 0.1f;
        c.K("spine", wind, V(0, 15, 0));
        c.K("arm_l", wind, V(30, 120, 0));
        c.K("arm_r", wind, V(-30, 120, 0));
        c.K("pelvis", wind, V(0, 0, 0), V(-2, 0, 1));
        c.K("spine", b.strike, V(0, -35, 0));
        c.K("head", b.strike, V(0, 20, 0));
        c.K("arm_l", b.strike, V(-10, 60, 0));
        c.K("arm_r", b.strike, V(10, 60, 0));
        c.K("pelvis", b.strike, V(0, 0, 0), V(5, 0, 1.5f));
        c.K("leg_l", b.strike, V(0, 35, 0));
        c.K("leg_r", b.strike, V(0, -25, 0));
        set->Add(c);
    }
    {
        // A cast aimed from afar: the staff drawn back, thrust forward at 0.5.
        Clip c(rig, "humanoid", "cast_far", 0.8f);
        RestHumanoid(&c, 0.8f);
        c.K("arm_r", 0.38f, V(-20, 150, 0));
        c.K("arm_l", 0.38f, V(40, 60, 0));
        c.K("spine", 0.38f, V(0, 14, 15));
        c.K("arm_r", 0.5f, V(-5, 95, 0));
        c.K("arm_l", 0.5f, V(15, 90, 0));
        c.K("spine", 0.5f, V(0, -15, -10));
        c.K("arm_r", 0.62f, V(-5, 90, 0));
        set->Add(c);
    }
    {
        // Heal: both arms raised to the sky, held, lowered.
        Clip c(rig, "humanoid", "heal", 1.0f);
        RestHumanoid(&c, 1.0f);
        for (float t : {0.3f, 0.7f}) {
            c.K("arm_l", t, V(40, 150, 0));
            c.K("arm_r", t, V(-40, 150, 0));
            c.K("spine", t, V(0, 14, 0));
            c.K("head", t, V(0, 18, 0));
        }
        set->Add(c);
    }
    {
        // Taunt: a roar with arms flung wide and fists shaken.
        Clip c(rig, "humanoid", "taunt", 1.2f);
        RestHumanoid(&c, 1.2f);
        c.K("spine", 0.25f, V(0, 18, 0));
        c.K("head", 0.25f, V(0, 20, 0));
        for (int i = 0; i < 4; i++) {
            const float t = 0.3f + 0.15f * i;
            const float shake = i % 2 ? 10.0f : -10.0f;
            c.K("arm_l", t, V(75 + shake, 30, 0));
            c.K("arm_r", t, V(-75 - shake, 30, 0));
        }
        c.K("spine", 0.85f, V(0, 15, 0));
        set->Add(c);
    }
    {
        // A wave to call the players near (the hub friend's "want_to_talk").
        Clip c(rig, "humanoid", "wave", 1.2f, 15.0f);
        c.K("arm_r", 0, V(-150, 0, 0));
        c.K("arm_r", 0.3f, V(-125, 0, 0));
        c.K("arm_r", 0.6f, V(-150, 0, 0));
        c.K("arm_r", 0.9f, V(-125, 0, 0));
        c.K("head", 0, V(0, 0, 0));
        c.K("head", 0.6f, V(0, -6, 10));
        c.K("spine", 0, V(0, 0, 0));
        c.K("spine", 0.6f, V(-4, 0, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // Talking: both hands gesturing in turn.
        Clip c(rig, "humanoid", "talk", 0.8f, 15.0f);
        c.K("arm_r", 0, V(-10, 50, 0));
        c.K("arm_r", 0.4f, V(-30, 30, 0));
        c.K("arm_l", 0, V(30, 20, 0));
        c.K("arm_l", 0.4f, V(15, 45, 0));
        c.K("head", 0, V(0, -4, 0));
        c.K("head", 0.4f, V(0, 4, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // Leaving: arms raised, a spin up into the air.
        Clip c(rig, "humanoid", "teleport_away", 1.0f);
        RestHumanoid(&c, 0.0f);
        c.K("arm_l", 0.3f, V(60, 0, 0));
        c.K("arm_r", 0.3f, V(-60, 0, 0));
        c.K("root", 0.3f, V(0, 0, 0));
        c.K("root", 1.0f, V(0, 0, 720), V(0, 0, -60));
        set->Add(c);
    }
    {
        // A charge: the shoulder lowered and the arms drawn back through the wind-up (the
        // telegraph), then a headlong run from 0.5 to 1.25, and up again.
        Clip c(rig, "humanoid", "charge", 1.4f);
        RestHumanoid(&c, 1.4f);
        for (float t : {0.4f, 1.25f}) {
            c.K("spine", t, V(0, -38, 0));
            c.K("head", t, V(0, 22, 0));
            c.K("arm_l", t, V(20, -35, 0));
            c.K("arm_r", t, V(-20, 55, 0));
            c.K("pelvis", t, V(0, 0, 0), V(0, 0, 3.0f));
        }
        c.K("leg_l", 0.4f, V(0, 45, 0));
        c.K("foot_l", 0.4f, V(0, -60, 0));
        c.K("leg_r", 0.4f, V(0, -30, 0));
        c.K("foot_r", 0.4f, V(0, -20, 0));
        // The run: five strides.
        for (int i = 0; i < 5; i++) {
            const float t = 0.5f + 0.15f * i;
            const float s = (i % 2 == 0) ? 1.0f : -1.0f;
            c.K("leg_l", t, V(0, 50 * s, 0));
            c.K("foot_l", t, V(0, s > 0 ? -20.0f : -80.0f, 0));
            c.K("leg_r", t, V(0, -50 * s, 0));
            c.K("foot_r", t, V(0, s > 0 ? -80.0f : -20.0f, 0));
        }
        set->Add(c);
    }
    {
        // A hop: a crouch, legs tucked in the air with the arms up, a crouch on landing.
        Clip c(rig, "humanoid", "hop", 0.6f);
        RestHumanoid(&c, 0.6f);
        for (float t : {0.12f, 0.5f}) {
            c.K("pelvis", t, V(0, 0, 0), V(0, 0, 4.0f));
            c.K("spine", t, V(0, -25, 0));
            c.K("leg_l", t, V(0, 55, 0));
            c.K("foot_l", t, V(0, -90, 0));
            c.K("leg_r", t, V(0, 55, 0));
            c.K("foot_r", t, V(0, -90, 0));
            c.K("arm_l", t, V(0, -30, 0));
            c.K("arm_r", t, V(0, -30, 0));
        }
        c.K("pelvis", 0.3f, V(0, 0, 0), V(0, 0, -8.0f));
        c.K("spine", 0.3f, V(0, 5, 0));
        c.K("leg_l", 0.3f, V(0, 40, 0));
        c.K("foot_l", 0.3f, V(0, -60, 0));
        c.K("leg_r", 0.3f, V(0, 30, 0));
        c.K("foot_r", 0.3f, V(0, -50, 0));
        c.K("arm_l", 0.3f, V(30, 120, 0));
        c.K("arm_r", 0.3f, V(-30, 120, 0));
        set->Add(c);
    }
    {
        // Fading from sight: the arms drawn across the face and a sink into the robe.
        Clip c(rig, "humanoid", "shroud", 0.5f);
        RestHumanoid(&c, 0.5f);
        c.K("arm_l", 0.3f, V(-50, 110, 0));
        c.K("arm_r", 0.3f, V(50, 110, 0));
        c.K("spine", 0.3f, V(0, -18, 0));
        c.K("head", 0.3f, V(0, -20, 0));
        c.K("pelvis", 0.3f, V(0, 0, 0), V(0, 0, 3.0f));
        set->Add(c);
    }
    {
        // Appearing: flung open arms and the head thrown back.
        Clip c(rig, "humanoid", "unshroud", 0.3f);
        RestHumanoid(&c, 0.3f);
        c.K("arm_l", 0.1f, V(70, 30, 0));
        c.K("arm_r", 0.1f, V(-70, 30, 0));
        c.K("spine", 0.1f, V(0, 12, 0));
        c.K("head", 0.1f, V(0, 15, 0));
        set->Add(c);
    }
}

// ---- Quadruped clips.

const char* const kQuadBones[] = {"root", "body", "head", "tail", "leg_fl", "leg_fr", "leg_bl", "leg_br"};

void QuadrupedClips(const kit::MeshKit& rig, ClipSet* set) {
    const size_t bones = sizeof kQuadBones / sizeof *kQuadBones;
    {
        Clip c(rig, "quadruped", "idle", 1.0f, 15.0f);
        c.K("head", 0, V(0, 0, 0));
        c.K("head", 0.3f, V(0, -8, 12));
        c.K("head", 0.6f, V(0, -4, -12));
        c.K("body", 0, V(0, 0, 0));
        c.K("body", 0.5f, V(0, 0, 0), V(0, 0, 0.4f));
        c.K("tail", 0, V(0, 0, -15));
        c.K("tail", 0.5f, V(0, 0, 15));
        c.kit.Loop();
        set->Add(c);
    }
    struct Gait {
        const char* name;
        float length, swing, bob;
    };
    for (const Gait& g : {Gait{"walk", 0.5f, 28.0f, 0.6f}, Gait{"run", 0.35f, 42.0f, 1.5f}}) {
        // Diagonal pairs step together.
        Clip c(rig, "quadruped", g.name, g.length, 30.0f);
        const float h = 0.5f * g.length, q = 0.25f * g.length;
        for (int i = 0; i < 4; i++) {
            const float s = (i == 0 || i == 3) ? 1.0f : -1.0f;
            c.K(kQuadLegs[i], 0, V(0, s * g.swing, 0));
            c.K(kQuadLegs[i], h, V(0, -s * g.swing, 0));
        }
        c.K("body", 0, V(0, 0, 0));
        c.K("body", q, V(0, 0, 0), V(0, 0, -g.bob));
        c.K("body", h, V(0, 0, 0));
        c.K("body", h + q, V(0, 0, 0), V(0, 0, -g.bob));
        c.K("tail", 0, V(0, 0, -20));
        c.K("tail", h, V(0, 0, 20));
        c.K("head", 0, V(0, 4, 0));
        c.K("head", h, V(0, -4, 0));
        c.kit.Loop();
        set->Add(c);
    }
    struct Bite {
        const char* name;
        float length, strike;
    };
    for (const Bite& b : {Bite{"bite", 0.5f, 0.25f}, Bite{"snap", 0.6f, 0.3f}}) {
        // Reared back, then a snap forward at the strike.
        Clip c(rig, "quadruped", b.name, b.length);
        RestAll(&c, kQuadBones, bones, b.length);
        const float wind = b.strike - 0.12f;
        c.K("body", wind, V(0, -12, 0), V(-3, 0, -1));
        c.K("head", wind, V(0, -25, 0));
        c.K("leg_fl", wind, V(0, 20, 0));
        c.K("leg_fr", wind, V(0, 20, 0));
        c.K("body", b.strike, V(0, 8, 0), V(5, 0, 0.5f));
        c.K("head", b.strike, V(0, 15, 0));
        c.K("leg_fl", b.strike, V(0, 35, 0));
        c.K("leg_fr", b.strike, V(0, 35, 0));
        c.K("leg_bl", b.strike, V(0, -25, 0));
        c.K("leg_br", b.strike, V(0, -25, 0));
        set->Add(c);
    }
    {
        Clip c(rig, "quadruped", "hurt", 0.4f);
        RestAll(&c, kQuadBones, bones, 0.4f);
        c.K("body", 0.08f, V(0, -14, 0), V(-3, 0, 0));
        c.K("head", 0.08f, V(0, -25, 0));
        c.K("tail", 0.08f, V(0, -30, 0));
        set->Add(c);
    }
    {
        // Die: rolled onto its side, legs up, and still.
        Clip c(rig, "quadruped", "die", 1.0f);
        for (const char* b : kQuadBones) c.K(b, 0, V(0, 0, 0));
        c.K("body", 0.2f, V(0, -15, 0));
        c.K("root", 0.2f, V(-10, 0, 0));
        c.K("root", 0.6f, V(-100, 0, 0), V(0, 0, -3));
        c.K("root", 0.7f, V(-92, 0, 0), V(0, 0, -4));
        c.K("root", 0.85f, V(-100, 0, 0), V(0, 0, -3));
        c.K("body", 0.85f, V(0, 0, 0));
        c.K("head", 0.85f, V(30, 0, 0));
        for (int i = 0; i < 4; i++) c.K(kQuadLegs[i], 0.85f, V(0, i < 2 ? 30.0f : -30.0f, 0));
        c.K("tail", 0.85f, V(0, 0, 30));
        set->Add(c);
    }
    {
        // A lit fuse: the body shudders side to side on the spot, legs braced.
        Clip c(rig, "quadruped", "shudder", 0.3f);
        c.K("body", 0, V(-8, 0, 0), V(0, 0, -0.5f));
        c.K("body", 0.15f, V(8, 0, 0), V(0, 0, 0.5f));
        c.K("head", 0, V(0, 6, 10));
        c.K("head", 0.15f, V(0, 6, -10));
        for (int i = 0; i < 4; i++) c.K(kQuadLegs[i], 0, V(i % 2 == 0 ? -15.0f : 15.0f, 0, 0));
        c.kit.Loop();
        set->Add(c);
    }
}

// ---- Floater clips: a body bobbing in the air.

void FloaterClips(const kit::MeshKit& rig, ClipSet* set) {
    {
        Clip c(rig, "floater", "idle", 1.6f, 15.0f);
        c.K("body", 0, V(0, 0, 0), V(0, 0, 0));
        c.K("body", 0.8f, V(0, 0, 8), V(0, 0, -4));
        c.K("arm_l", 0, V(15, 0, 0));
        c.K("arm_l", 0.8f, V(-10, 0, 0));
        c.K("arm_r", 0, V(-15, 0, 0));
        c.K("arm_r", 0.8f, V(10, 0, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        Clip c(rig, "floater", "move", 0.8f, 15.0f);
        c.K("body", 0, V(0, -15, 0), V(0, 0, -1));
        c.K("body", 0.4f, V(0, -15, 0), V(0, 0, -4));
        c.K("arm_l", 0, V(0, -30, 0));
        c.K("arm_l", 0.4f, V(0, -50, 0));
        c.K("arm_r", 0, V(0, -30, 0));
        c.K("arm_r", 0.4f, V(0, -50, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // A dart forward at the strike (0.3).
        Clip c(rig, "floater", "dart", 0.6f);
        for (const char* b : {"body", "arm_l", "arm_r"}) c.K(b, 0, V(0, 0, 0)), c.K(b, 0.6f, V(0, 0, 0));
        c.K("body", 0.18f, V(0, 15, 0), V(-5, 0, -4));
        c.K("body", 0.3f, V(0, -25, 0), V(10, 0, 1));
        c.K("arm_l", 0.3f, V(0, 60, 0));
        c.K("arm_r", 0.3f, V(0, 60, 0));
        set->Add(c);
    }
    {
        Clip c(rig, "floater", "hurt", 0.4f);
        for (const char* b : {"body", "arm_l", "arm_r"}) c.K(b, 0, V(0, 0, 0)), c.K(b, 0.4f, V(0, 0, 0));
        c.K("body", 0.08f, V(0, 25, 0), V(-5, 0, -2));
        c.K("arm_l", 0.08f, V(40, 0, 0));
        c.K("arm_r", 0.08f, V(-40, 0, 0));
        set->Add(c);
    }
    {
        // Die: the light gutters and the lantern drops to the ground, where it stays.
        Clip c(rig, "floater", "die", 1.0f);
        for (const char* b : {"body", "arm_l", "arm_r"}) c.K(b, 0, V(0, 0, 0));
        c.K("body", 0.2f, V(0, 0, 20), V(0, 0, -3));
        c.K("body", 0.6f, V(60, 0, 40), V(0, 0, 13));
        c.K("body", 0.7f, V(50, 0, 40), V(0, 0, 11));
        c.K("body", 0.85f, V(70, 0, 40), V(0, 0, 13));
        c.K("arm_l", 0.85f, V(80, 0, 0));
        c.K("arm_r", 0.85f, V(-80, 0, 0));
        set->Add(c);
    }
}

}  // namespace

bool WriteCharacterModels() {
    struct Character {
        const char* path;
        void (*build)(kit::MeshKit*);
        const char* skeleton;
    };
    const Character characters[] = {
        {"models/characters/player", BuildPlayer, "humanoid"},
        {"models/characters/gear-vendor", BuildGearVendor, "humanoid"},
        {"models/characters/hub-friend", BuildHubFriend, "humanoid"},
        {"models/characters/skeleton-archer", BuildSkeletonArcher, "humanoid"},
        {"models/characters/dark-elf-archer", BuildDarkElfArcher, "humanoid"},
        {"models/characters/grave-brute", BuildGraveBrute, "humanoid"},
        {"models/characters/grave-spawnling", BuildGraveSpawnling, "humanoid"},
        {"models/characters/cleric", BuildCleric, "humanoid"},
        {"models/characters/fire-mage", BuildFireMage, "humanoid"},
        {"models/characters/ember-imp", BuildEmberImp, "humanoid"},
        {"models/characters/oathbreaker", BuildOathbreaker, "humanoid"},
        {"models/characters/bone-warden", BuildBoneWarden, "humanoid"},
        {"models/characters/gloomling", BuildGloomling, "humanoid"},
        {"models/characters/crypt-shade", BuildCryptShade, "humanoid"},
        {"models/characters/bellringer", BuildBellringer, "humanoid"},
        {"models/characters/herald", BuildHerald, "humanoid"},
        {"models/characters/gutter-rat", BuildRat, "quadruped"},
        {"models/characters/bog-crawler", BuildBogCrawler, "quadruped"},
        {"models/characters/bomb-beetle", BuildBombBeetle, "quadruped"},
        {"models/characters/lantern-wisp", BuildLanternWisp, "floater"},
        {"models/characters/glare-eye", BuildGlareEye, "floater"},
    };
    bool ok = true;
    for (const Character& c : characters) {
        kit::MeshKit k;
        c.build(&k);
        ok = kit::WriteModel(k, c.path, c.skeleton) && ok;
    }

    // The clips bind by bone name, so any model of a skeleton serves as the rig they are keyed on.
    kit::MeshKit humanoid, quadruped, floater;
    HumanoidRig(&humanoid);
    QuadrupedRig(&quadruped, Frame{20.0f, 7.0f, 4.0f});
    FloaterRig(&floater);
    ClipSet sets[3];
    HumanoidLocomotion(humanoid, &sets[0]);
    HumanoidPlayerClips(humanoid, &sets[0]);
    HumanoidCreatureClips(humanoid, &sets[0]);
    QuadrupedClips(quadruped, &sets[1]);
    FloaterClips(floater, &sets[2]);
    for (const ClipSet& set : sets) {
        for (const auto& clip : set.clips) {
            const std::string path = "models/animations/" + clip.first + ".anim";
            ok = kit::WriteClip(clip.second, path.c_str()) && ok;
        }
    }
    return ok;
}

}  // namespace game_models
