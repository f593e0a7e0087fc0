// The bosses' and minibosses' art: skinned models and the clips of their own skeletons, built
// with the art kit. Humanoid minibosses use the shared humanoid rig and its clips.
//
// Bosses are drawn two to four times a unit's size (render_scale in their type files), so their
// shapes stay few and bold: a silhouette, two or three colours and a glowing point a player
// reads at the game camera's distance. Attack clips lean back before the blow and strike at the
// time their type file gives the damage event, so the wind-up is the warning.
//
// Each skeleton's root stands at the model's origin, on the floor under the creature, unmoved by
// the clips: the engine expects a root there. The body hangs from the root's first child at the
// hips (pelvis, or chassis for the machines), which the clips lift, sway and topple, so a fall
// pivots at the hips.
#include <cmath>
#include <string>
#include <vector>

#include "tools/modelgen/game_models.h"
#include "tools/modelgen/game_models_rigs.h"
#include "tools/modelgen/model_kit.h"

namespace game_models {

using kit::Hex;
using kit::V;
using kit::Vec3;

namespace {

const float kPi = 3.14159265f;

struct Clip {
    std::string name;  // "<skeleton>-<clip>", the clip's name and its file's
    kit::ClipKit kit;
    Clip(const kit::MeshKit& rig, const char* skeleton, const char* clip, float length, float fps = 30.0f)
        : name(std::string(skeleton) + "-" + clip), kit(rig, skeleton, name.c_str(), length, fps) {}
    void K(const char* bone, float t, Vec3 turn, Vec3 offset = {}) { kit.Key(bone, t, turn, offset); }
};

struct ClipSet {
    std::vector<std::pair<std::string, kit::ClipKit>> clips;
    void Add(const Clip& c) { clips.emplace_back(c.name, c.kit); }
};

// Every listed bone at rest at the start and at the end.
void RestAll(Clip* c, const std::vector<const char*>& bones, float end) {
    for (const char* b : bones) {
        c->K(b, 0.0f, V(0, 0, 0));
        c->K(b, end, V(0, 0, 0));
    }
}

// ===================================================================== Troll
// A hunched giant: short legs, a barrel chest, long arms that reach its knees and a small
// tusked head thrust forward. Bones: root, pelvis (the hips), spine, head, arm_l, arm_r, leg_l,
// leg_r.

const std::vector<const char*> kTrollBones = {"pelvis", "spine", "head", "arm_l", "arm_r", "leg_l", "leg_r"};

void TrollRig(kit::MeshKit* k) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("pelvis", "root", V(0, 0, -22));
    k->Bone("spine", "pelvis", V(0, 0, -24));
    k->Bone("head", "spine", V(8, 0, -46));
    k->Bone("arm_l", "spine", V(2, -15, -44));
    k->Bone("arm_r", "spine", V(2, 15, -44));
    k->Bone("leg_l", "pelvis", V(0, -7, -22));
    k->Bone("leg_r", "pelvis", V(0, 7, -22));
}

struct TrollColours {
    uint32_t hide, belly, hair, club, band;
};

void BuildTroll(kit::MeshKit* k, const TrollColours& c, bool crowned) {
    TrollRig(k);
    k->Material("hide", Hex(c.hide));
    k->Material("belly", Hex(c.belly));
    k->Material("hair", Hex(c.hair));
    k->Material("club", Hex(c.club));
    k->Material("band", Hex(c.band));
    k->Material("tusk", Hex(0xF0E8C8));
    k->Material("eye", Hex(0xFFD040));
    // Legs: thick and short, with wide feet.
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "leg_l" : "leg_r");
        k->Use("hide");
        k->Capsule(V(0, 8.0f * side, -20), V(1, 9.0f * side, -5), 5.5f, 8);
        k->Use("band");
        k->Box(V(2.5f, 9.0f * side, -1.5f), V(12, 8, 3));
    }
    k->Bind("pelvis");
    k->Use("band");  // a loincloth
    k->TaperedBox(V(0, 0, -14), V(13, 19, 10), 1.15f, 1.05f);
    // The chest leans forward over the hips.
    k->Bind("spine");
    k->Use("hide");
    k->Sphere(V(3, 0, -36), V(12, 15, 14), 5, 10);
    k->Sphere(V(-2, 0, -42), V(10, 14, 8), 4, 8);  // the hunch
    k->Use("belly");
    k->Sphere(V(8, 0, -30), V(6, 10, 9), 4, 8);
    k->Use("hair");
    k->Sphere(V(-4, 0, -47), V(6, 9, 3), 3, 8);  // a ridge of bristles on the hunch
    // Arms: long, the fists near the knees.
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "arm_l" : "arm_r");
        k->Use("hide");
        k->Sphere(V(2, 15.0f * side, -44), V(6.5f, 6.5f, 6), 4, 8);
        k->Capsule(V(3, 17.0f * side, -42), V(6, 19.0f * side, -16), 4.8f, 8);
        k->Use("belly");
        k->Sphere(V(7, 19.5f * side, -12), V(5.5f, 5.5f, 5.5f), 4, 8);
    }
    // A knotted club in the right fist, pointing forward.
    k->Bind("arm_r");
    k->Use("club");
    k->Rod(V(6, 19.5f, -12), V(26, 19.5f, -9), 2.2f, 4.6f, 7);
    k->Sphere(V(26, 19.5f, -9), V(5.2f, 5.2f, 5.2f), 4, 7);
    k->Use("tusk");
    for (int i = 0; i < 3; i++) k->Rod(V(20.0f + 3.0f * i, 19.5f, -12.5f), V(21.0f + 3.0f * i, 19.5f, -17.5f), 1.0f, 0.1f, 4);
    // The head: low and forward, a heavy jaw with tusks, small bright eyes.
    k->Bind("head");
    k->Use("hide");
    k->Sphere(V(12, 0, -47), V(7, 7.5f, 6.5f), 4, 8);
    k->Box(V(15, 0, -42.5f), V(9, 11, 4));  // the jaw
    k->Use("tusk");
    for (int side = -1; side <= 1; side += 2) {
        k->Rod(V(18, 4.0f * side, -43), V(20, 5.0f * side, -49), 1.3f, 0.2f, 5);
    }
    k->Use("eye");
    k->Box(V(18.2f, -2.6f, -49), V(1.2f, 2, 1.4f));
    k->Box(V(18.2f, 2.6f, -49), V(1.2f, 2, 1.4f));
    k->Use("hair");
    k->Sphere(V(9, 0, -53), V(4, 5, 2.5f), 3, 6);
    if (crowned) {
        // A crude crown of hammered gold.
        k->Use("band");
        k->Cylinder(V(11, 0, -52), 5.6f, 6.0f, 3.0f, 8, false);
        for (int i = 0; i < 6; i++) {
            const float a = 2.0f * kPi * static_cast<float>(i) / 6.0f;
            const Vec3 base = V(11 + 5.8f * std::cos(a), 5.8f * std::sin(a), -55);
            k->Rod(base, V(base.x, base.y, -59), 1.2f, 0.1f, 4);
        }
    }
}

void BuildTrollKing(kit::MeshKit* k) { BuildTroll(k, TrollColours{0x5E7A4A, 0x8A9A6A, 0x2A2A1E, 0x5A3E26, 0xC8A030}, true); }
void BuildCaveTroll(kit::MeshKit* k) { BuildTroll(k, TrollColours{0x6A6A7A, 0x9A9AA0, 0x2A2630, 0x4A3A2A, 0x6A4A30}, false); }

void TrollClips(const kit::MeshKit& rig, ClipSet* set) {
    {
        Clip c(rig, "troll", "idle", 1.6f, 15.0f);
        c.K("spine", 0, V(0, 0, 0));
        c.K("spine", 0.8f, V(0, -4, 0), V(0, 0, 0.8f));
        c.K("arm_l", 0, V(0, 0, 0));
        c.K("arm_l", 0.8f, V(-4, 6, 0));
        c.K("arm_r", 0, V(0, 0, 0));
        c.K("arm_r", 0.8f, V(4, 6, 0));
        c.K("head", 0, V(0, 0, -8));
        c.K("head", 0.8f, V(0, 4, 8));
        c.kit.Loop();
        set->Add(c);
    }
    {
        Clip c(rig, "troll", "walk", 1.0f, 30.0f);
        c.K("leg_l", 0, V(0, 28, 0));
        c.K("leg_l", 0.5f, V(0, -28, 0));
        c.K("leg_r", 0, V(0, -28, 0));
        c.K("leg_r", 0.5f, V(0, 28, 0));
        c.K("arm_l", 0, V(0, -22, 0));
        c.K("arm_l", 0.5f, V(0, 22, 0));
        c.K("arm_r", 0, V(0, 22, 0));
        c.K("arm_r", 0.5f, V(0, -22, 0));
        c.K("spine", 0, V(-4, -8, 6));
        c.K("spine", 0.5f, V(4, -8, -6));
        c.K("pelvis", 0, V(0, 0, 0));
        c.K("pelvis", 0.25f, V(0, 0, 0), V(0, 0, -2.5f));
        c.K("pelvis", 0.5f, V(0, 0, 0));
        c.K("pelvis", 0.75f, V(0, 0, 0), V(0, 0, -2.5f));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // The overhead smash: the club rises behind the head, then falls at 0.6 s.
        Clip c(rig, "troll", "smash", 1.1f);
        RestAll(&c, kTrollBones, 1.1f);
        c.K("arm_r", 0.45f, V(-10, 170, 0));
        c.K("arm_l", 0.45f, V(10, 120, 0));
        c.K("spine", 0.45f, V(0, 18, 0));
        c.K("head", 0.45f, V(0, 10, 0));
        c.K("arm_r", 0.6f, V(-5, 40, 0));
        c.K("arm_l", 0.6f, V(5, 30, 0));
        c.K("spine", 0.6f, V(0, -28, 0));
        c.K("pelvis", 0.6f, V(0, 0, 0), V(3, 0, 2));
        c.K("leg_r", 0.6f, V(0, 25, 0));
        c.K("arm_r", 0.85f, V(-5, 40, 0));
        c.K("spine", 0.85f, V(0, -24, 0));
        set->Add(c);
    }
    {
        // The sweep: the club swings flat from the right across the front at 0.6 s.
        Clip c(rig, "troll", "sweep", 1.2f);
        RestAll(&c, kTrollBones, 1.2f);
        c.K("spine", 0.45f, V(0, 5, 40));
        c.K("arm_r", 0.45f, V(-75, 30, 30));
        c.K("arm_l", 0.45f, V(20, 10, 0));
        c.K("spine", 0.6f, V(0, -5, -30));
        c.K("arm_r", 0.6f, V(-80, 50, -60));
        c.K("arm_l", 0.6f, V(-20, 0, 0));
        c.K("spine", 0.75f, V(0, -8, -45));
        c.K("arm_r", 0.75f, V(-70, 50, -85));
        c.K("pelvis", 0.6f, V(0, 0, -15));
        set->Add(c);
    }
    {
        // The ground pound: both fists raised high, then down on the floor at 0.8 s.
        Clip c(rig, "troll", "pound", 1.4f);
        RestAll(&c, kTrollBones, 1.4f);
        c.K("arm_l", 0.6f, V(20, 175, 0));
        c.K("arm_r", 0.6f, V(-20, 175, 0));
        c.K("spine", 0.6f, V(0, 22, 0));
        c.K("pelvis", 0.6f, V(0, 0, 0), V(0, 0, -4));
        c.K("head", 0.6f, V(0, 15, 0));
        c.K("arm_l", 0.8f, V(5, 70, 0));
        c.K("arm_r", 0.8f, V(-5, 70, 0));
        c.K("spine", 0.8f, V(0, -40, 0));
        c.K("pelvis", 0.8f, V(0, 0, 0), V(2, 0, 3));
        c.K("leg_l", 0.8f, V(0, 20, 0));
        c.K("leg_r", 0.8f, V(0, 20, 0));
        c.K("spine", 1.05f, V(0, -36, 0));
        c.K("arm_l", 1.05f, V(5, 66, 0));
        c.K("arm_r", 1.05f, V(-5, 66, 0));
        set->Add(c);
    }
    {
        // The taunt: both fists shaken over its head as it bellows.
        Clip c(rig, "troll", "taunt", 1.4f);
        RestAll(&c, kTrollBones, 1.4f);
        for (int i = 0; i < 3; i++) {
            const float t = 0.25f + 0.3f * static_cast<float>(i);
            c.K("arm_l", t, V(25, 150, 0));
            c.K("arm_r", t, V(-25, 150, 0));
            c.K("arm_l", t + 0.15f, V(15, 125, 0));
            c.K("arm_r", t + 0.15f, V(-15, 125, 0));
        }
        c.K("spine", 0.3f, V(0, 18, 0));
        c.K("head", 0.3f, V(0, 25, 0));
        c.K("spine", 1.1f, V(0, 18, 0));
        c.K("head", 1.1f, V(0, 25, 0));
        set->Add(c);
    }
    {
        Clip c(rig, "troll", "hurt", 0.4f);
        RestAll(&c, kTrollBones, 0.4f);
        c.K("spine", 0.12f, V(0, 16, 0));
        c.K("head", 0.12f, V(0, 14, 0));
        c.K("arm_l", 0.12f, V(25, -15, 0));
        c.K("arm_r", 0.12f, V(-25, -15, 0));
        set->Add(c);
    }
    {
        Clip c(rig, "troll", "die", 1.2f);
        for (const char* b : kTrollBones) c.K(b, 0, V(0, 0, 0));
        c.K("spine", 0.3f, V(0, 20, 0));
        c.K("arm_l", 0.3f, V(40, -20, 0));
        c.K("arm_r", 0.3f, V(-40, -20, 0));
        c.K("pelvis", 0.3f, V(0, 10, 0));
        c.K("pelvis", 0.8f, V(0, 88, 0), V(-2, 0, 18));
        c.K("pelvis", 0.9f, V(0, 82, 0), V(-2, 0, 16));
        c.K("pelvis", 1.05f, V(0, 88, 0), V(-2, 0, 18));
        c.K("spine", 1.05f, V(0, 4, 0));
        c.K("arm_l", 1.05f, V(80, 10, 0));
        c.K("arm_r", 1.05f, V(-80, 10, 0));
        c.K("leg_l", 1.05f, V(0, 30, -10));
        c.K("leg_r", 1.05f, V(0, 20, 10));
        set->Add(c);
    }
}

// ===================================================================== Mother Mireling
// A bloated swamp mother: a toad-like body on four stubby legs, a wide jaw and a glowing egg
// sac on her back from which her brood spills. Bones: root, pelvis, body, sac, jaw and four legs.

const std::vector<const char*> kMirelingBones = {"pelvis", "body", "sac", "jaw", "leg_fl", "leg_fr", "leg_bl", "leg_br"};
const char* const kMirelingLegs[] = {"leg_fl", "leg_fr", "leg_bl", "leg_br"};

void MirelingRig(kit::MeshKit* k) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("pelvis", "root", V(0, 0, -10));
    k->Bone("body", "pelvis", V(0, 0, -12));
    k->Bone("sac", "body", V(-8, 0, -26));
    k->Bone("jaw", "body", V(12, 0, -12));
    k->Bone("leg_fl", "pelvis", V(9, -13, -9));
    k->Bone("leg_fr", "pelvis", V(9, 13, -9));
    k->Bone("leg_bl", "pelvis", V(-9, -13, -9));
    k->Bone("leg_br", "pelvis", V(-9, 13, -9));
}

void BuildMotherMireling(kit::MeshKit* k) {
    MirelingRig(k);
    k->Material("hide", Hex(0x3E5A34));
    k->Material("belly", Hex(0x9AA05A));
    k->Material("wart", Hex(0x6A8A3A));
    k->Material("mouth", Hex(0x5A1A22));
    k->Material("eye", Hex(0xF0E040));
    kit::MaterialSpec sac;
    sac.name = "sac";
    sac.colour = Hex(0x90F060);
    k->Material(sac);
    k->Material("egg", Hex(0xE0FF90));
    k->Bind("body");
    k->Use("belly");
    k->Sphere(V(2, 0, -10), V(17, 17, 8), 4, 10);
    k->Use("hide");
    k->Sphere(V(0, 0, -16), V(19, 18, 11), 5, 10);
    k->Use("wart");
    for (int i = 0; i < 6; i++) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 6.0f + 0.4f;
        k->Sphere(V(-2 + 12 * std::cos(a), 13 * std::sin(a), -24), V(2.4f, 2.4f, 1.8f), 3, 6);
    }
    // Eyes on stalks above the mouth, three a side.
    k->Use("eye");
    for (int side = -1; side <= 1; side += 2) {
        k->Sphere(V(14, 7.0f * side, -24), V(3, 3, 3), 3, 6);
        k->Sphere(V(10, 11.0f * side, -26), V(2, 2, 2), 3, 6);
    }
    k->Use("mouth");
    k->Box(V(15, 0, -15), V(6, 22, 3));
    // The jaw: a wide lower lip that drops open.
    k->Bind("jaw");
    k->Use("belly");
    k->Sphere(V(14, 0, -10), V(8, 15, 3.5f), 3, 8);
    k->Use("egg");
    for (int side = -1; side <= 1; side += 2) k->Rod(V(19, 8.0f * side, -12), V(19, 8.0f * side, -16), 1.2f, 0.1f, 4);
    // The egg sac: a translucent-looking bulb with the brood inside.
    k->Bind("sac");
    k->Use("sac");
    k->Sphere(V(-8, 0, -30), V(11, 12, 10), 5, 10);
    k->Use("egg");
    k->Sphere(V(-4, -5, -38), V(3, 3, 3), 3, 6);
    k->Sphere(V(-10, 4, -39), V(3.4f, 3.4f, 3.4f), 3, 6);
    k->Sphere(V(-14, -3, -35), V(2.6f, 2.6f, 2.6f), 3, 6);
    k->Sphere(V(-2, 6, -34), V(2.4f, 2.4f, 2.4f), 3, 6);
    // Stubby splayed legs with webbed feet.
    for (int i = 0; i < 4; i++) {
        k->Bind(kMirelingLegs[i]);
        const Vec3 j = k->Joint(kMirelingLegs[i]);
        const float side = j.y < 0 ? -1.0f : 1.0f;
        k->Use("hide");
        k->Capsule(V(j.x, j.y, j.z), V(j.x + 2, j.y + 6 * side, -3), 4.5f, 7);
        k->Use("belly");
        k->Box(V(j.x + 4, j.y + 6 * side, -1), V(10, 8, 2));
    }
}

void MirelingClips(const kit::MeshKit& rig, ClipSet* set) {
    const char* const s = "mireling";
    {
        Clip c(rig, s, "idle", 1.6f, 15.0f);
        c.K("body", 0, V(0, 0, 0));
        c.K("body", 0.8f, V(0, 0, 0), V(0, 0, 1.2f));
        c.K("sac", 0, V(0, 0, 0));
        c.K("sac", 0.4f, V(0, -6, 0), V(0, 0, -1));
        c.K("sac", 1.2f, V(0, 6, 0));
        c.K("jaw", 0, V(0, 0, 0));
        c.K("jaw", 0.8f, V(0, -8, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // A waddle: the body rolls from side to side over the stepping legs.
        Clip c(rig, s, "walk", 0.8f, 30.0f);
        for (int i = 0; i < 4; i++) {
            const float d = (i == 0 || i == 3) ? 1.0f : -1.0f;
            c.K(kMirelingLegs[i], 0, V(0, 30 * d, 0));
            c.K(kMirelingLegs[i], 0.4f, V(0, -30 * d, 0), V(0, 0, -2));
        }
        c.K("body", 0, V(-8, 0, 0));
        c.K("body", 0.2f, V(0, 0, 0), V(0, 0, -2));
        c.K("body", 0.4f, V(8, 0, 0));
        c.K("body", 0.6f, V(0, 0, 0), V(0, 0, -2));
        c.K("sac", 0, V(6, 0, 0));
        c.K("sac", 0.4f, V(-6, 0, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // The bite: rears back, the jaw drops, then lunges and snaps shut at 0.5 s.
        Clip c(rig, s, "bite", 0.9f);
        RestAll(&c, kMirelingBones, 0.9f);
        c.K("body", 0.35f, V(0, 18, 0), V(-3, 0, -2));
        c.K("jaw", 0.35f, V(0, -40, 0));
        c.K("body", 0.5f, V(0, -12, 0), V(6, 0, 0));
        c.K("jaw", 0.5f, V(0, 0, 0));
        c.K("leg_fl", 0.5f, V(0, -20, 0));
        c.K("leg_fr", 0.5f, V(0, -20, 0));
        set->Add(c);
    }
    {
        // The leap: crouches (0 to 0.5 s), springs at 0.5 s, flies and lands at 1.0 s.
        Clip c(rig, s, "leap", 1.4f);
        RestAll(&c, kMirelingBones, 1.4f);
        c.K("pelvis", 0.45f, V(0, 0, 0), V(0, 0, 5));
        c.K("body", 0.45f, V(0, 15, 0));
        for (const char* leg : kMirelingLegs) c.K(leg, 0.45f, V(0, 0, 0), V(0, 0, -3));
        c.K("pelvis", 0.75f, V(0, 0, 0), V(0, 0, -30));
        c.K("body", 0.75f, V(0, -15, 0));
        c.K("jaw", 0.75f, V(0, -35, 0));
        for (int i = 0; i < 4; i++) c.K(kMirelingLegs[i], 0.75f, V(0, i < 2 ? -40.0f : 40.0f, 0));
        c.K("pelvis", 1.0f, V(0, 0, 0), V(0, 0, 4));
        c.K("body", 1.0f, V(0, -8, 0), V(0, 0, 2));
        c.K("jaw", 1.0f, V(0, 0, 0));
        c.K("pelvis", 1.15f, V(0, 0, 0), V(0, 0, 1));
        set->Add(c);
    }
    {
        // The brood: the sac swells and heaves as a minion spills out at 0.4 s.
        Clip c(rig, s, "brood", 0.8f);
        RestAll(&c, kMirelingBones, 0.8f);
        c.K("sac", 0.3f, V(0, 20, 0), V(-3, 0, -4));
        c.K("body", 0.3f, V(0, -10, 0));
        c.K("sac", 0.45f, V(0, -10, 0), V(2, 0, 2));
        c.K("body", 0.45f, V(0, 6, 0));
        set->Add(c);
    }
    {
        // The spew: rears up and slams its belly down, leaving a pool of bile at 0.5 s.
        Clip c(rig, s, "spew", 1.0f);
        RestAll(&c, kMirelingBones, 1.0f);
        c.K("body", 0.35f, V(0, 25, 0), V(0, 0, -6));
        c.K("jaw", 0.35f, V(0, -30, 0));
        c.K("leg_fl", 0.35f, V(0, 30, 0));
        c.K("leg_fr", 0.35f, V(0, 30, 0));
        c.K("body", 0.5f, V(0, -10, 0), V(0, 0, 3));
        c.K("pelvis", 0.5f, V(0, 0, 0), V(0, 0, 2));
        c.K("jaw", 0.5f, V(0, -10, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "taunt", 1.4f);
        RestAll(&c, kMirelingBones, 1.4f);
        c.K("body", 0.3f, V(0, 25, 0));
        c.K("jaw", 0.3f, V(0, -45, 0));
        c.K("sac", 0.5f, V(0, 15, 0));
        c.K("jaw", 0.6f, V(0, -30, 0));
        c.K("jaw", 0.8f, V(0, -45, 0));
        c.K("body", 1.0f, V(0, 20, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "hurt", 0.4f);
        RestAll(&c, kMirelingBones, 0.4f);
        c.K("body", 0.12f, V(0, 14, 0), V(-2, 0, 0));
        c.K("sac", 0.12f, V(0, -12, 0));
        c.K("jaw", 0.12f, V(0, -25, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "die", 1.2f);
        for (const char* b : kMirelingBones) c.K(b, 0, V(0, 0, 0));
        c.K("body", 0.3f, V(0, 20, 0));
        c.K("jaw", 0.3f, V(0, -40, 0));
        c.K("pelvis", 0.8f, V(-95, 0, 0), V(0, 0, -4));
        c.K("pelvis", 0.9f, V(-88, 0, 0), V(0, 0, -3));
        c.K("pelvis", 1.05f, V(-95, 0, 0), V(0, 0, -4));
        c.K("sac", 1.05f, V(30, 0, 0));
        for (int i = 0; i < 4; i++) c.K(kMirelingLegs[i], 1.05f, V(i % 2 == 0 ? 30.0f : -30.0f, 20, 0));
        set->Add(c);
    }
}

// ===================================================================== Webmatron
// A great spider: a round abdomen with a pale mark, a small head with many eyes and fangs,
// eight legs each bent at a high knee. Bones: root, pelvis, body, abdomen, fangs, leg_1 .. leg_8
// (odd on the left, even on the right, front to back).

std::vector<const char*> SpiderBones() {
    return {"pelvis", "body", "abdomen", "fangs", "leg_1", "leg_2", "leg_3", "leg_4", "leg_5", "leg_6", "leg_7", "leg_8"};
}
const char* const kSpiderLegs[] = {"leg_1", "leg_2", "leg_3", "leg_4", "leg_5", "leg_6", "leg_7", "leg_8"};

void SpiderRig(kit::MeshKit* k) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("pelvis", "root", V(0, 0, -16));
    k->Bone("body", "pelvis", V(0, 0, -16));
    k->Bone("abdomen", "body", V(-8, 0, -18));
    k->Bone("fangs", "body", V(13, 0, -14));
    for (int i = 0; i < 8; i++) {
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        const float x = 7.0f - 4.5f * static_cast<float>(i / 2);
        k->Bone(kSpiderLegs[i], "body", V(x, 6.0f * side, -16));
    }
}

void BuildWebmatron(kit::MeshKit* k) {
    SpiderRig(k);
    k->Material("chitin", Hex(0x2A2230));
    k->Material("abdomen", Hex(0x3E2A48));
    k->Material("mark", Hex(0xE04050));
    k->Material("leg", Hex(0x3A3040));
    k->Material("joint", Hex(0x8A3A5A));
    k->Material("eye", Hex(0xFF5060));
    k->Material("fang", Hex(0xE8E0D0));
    k->Material("hair", Hex(0x1A141E));
    k->Bind("body");
    k->Use("chitin");
    k->Sphere(V(3, 0, -17), V(11, 9, 6), 4, 10);
    k->Sphere(V(12, 0, -17), V(5, 6, 4.5f), 4, 8);  // the head
    k->Use("eye");
    for (int i = 0; i < 4; i++) {
        const float y = -3.0f + 2.0f * static_cast<float>(i);
        k->Box(V(16.6f, y, -19.5f - (i == 1 || i == 2 ? 1.2f : 0.0f)), V(1.0f, 1.3f, 1.3f));
    }
    k->Box(V(16.0f, -1.2f, -22), V(1, 1, 1));
    k->Box(V(16.0f, 1.2f, -22), V(1, 1, 1));
    k->Bind("abdomen");
    k->Use("abdomen");
    k->Sphere(V(-16, 0, -24), V(17, 15, 13), 5, 10);
    k->Use("mark");
    // An hourglass mark on the back, drawn as two facing wedges.
    k->Push(V(-16, 0, -36.6f));
    k->Extrude({{-7, -4}, {-7, 4}, {0, 0.8f}}, 0, 1.2f);
    k->Extrude({{7, 4}, {7, -4}, {0, -0.8f}}, 0, 1.2f);
    k->Pop();
    k->Use("hair");
    k->Sphere(V(-30, 0, -22), V(3, 6, 6), 3, 6);  // the spinnerets
    k->Bind("fangs");
    k->Use("fang");
    for (int side = -1; side <= 1; side += 2) {
        k->Rod(V(15, 2.5f * side, -15), V(19, 2.0f * side, -8), 1.4f, 0.2f, 5);
    }
    // Legs: up and out to a high knee, then down to a point on the floor.
    for (int i = 0; i < 8; i++) {
        k->Bind(kSpiderLegs[i]);
        const Vec3 j = k->Joint(kSpiderLegs[i]);
        const float side = j.y < 0 ? -1.0f : 1.0f;
        const float fwd = (i / 2 < 2) ? 1.0f : -1.0f;
        const float spread = (i / 2 == 0 || i / 2 == 3) ? 9.0f : 4.0f;
        const Vec3 knee = V(j.x + spread * fwd, j.y + 16 * side, -32);
        const Vec3 foot = V(j.x + 1.8f * spread * fwd, j.y + 30 * side, 0);
        k->Use("leg");
        k->Rod(V(j.x, j.y, j.z), knee, 2.2f, 1.8f, 6);
        k->Rod(knee, foot, 1.8f, 0.4f, 6);
        k->Use("joint");
        k->Sphere(knee, V(2.4f, 2.4f, 2.4f), 3, 6);
    }
}

void SpiderClips(const kit::MeshKit& rig, ClipSet* set) {
    const char* const s = "spider";
    const std::vector<const char*> bones = SpiderBones();
    {
        Clip c(rig, s, "idle", 1.6f, 15.0f);
        c.K("body", 0, V(0, 0, 0));
        c.K("body", 0.8f, V(0, 0, 0), V(0, 0, 1.2f));
        c.K("abdomen", 0, V(0, 0, 0));
        c.K("abdomen", 0.8f, V(0, -6, 0));
        c.K("fangs", 0, V(0, 0, 0));
        c.K("fangs", 0.4f, V(0, 0, 10));
        c.K("fangs", 0.8f, V(0, 0, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // Alternating tetrapods: legs 1, 4, 5, 8 lift and swing while 2, 3, 6, 7 push.
        Clip c(rig, s, "walk", 0.7f, 30.0f);
        for (int i = 0; i < 8; i++) {
            const bool a = (i == 0 || i == 3 || i == 4 || i == 7);
            const float side = i % 2 == 0 ? -1.0f : 1.0f;
            const float d = a ? 1.0f : -1.0f;
            c.K(kSpiderLegs[i], 0, V(-14 * side * (a ? 1.0f : 0.0f), 0, 18 * d * side));
            c.K(kSpiderLegs[i], 0.35f, V(-14 * side * (a ? 0.0f : 1.0f), 0, -18 * d * side));
        }
        c.K("body", 0, V(0, 0, 0));
        c.K("body", 0.175f, V(0, 0, 0), V(0, 0, -1.2f));
        c.K("body", 0.35f, V(0, 0, 0));
        c.K("body", 0.525f, V(0, 0, 0), V(0, 0, -1.2f));
        c.K("abdomen", 0, V(0, 0, 6));
        c.K("abdomen", 0.35f, V(0, 0, -6));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // The stab: rears, the front legs lift, then both stab down at 0.5 s.
        Clip c(rig, s, "stab", 0.9f);
        RestAll(&c, bones, 0.9f);
        c.K("body", 0.35f, V(0, 25, 0), V(-2, 0, -4));
        c.K("leg_1", 0.35f, V(0, 55, -20));
        c.K("leg_2", 0.35f, V(0, 55, 20));
        c.K("fangs", 0.35f, V(0, -20, 0));
        c.K("body", 0.5f, V(0, -12, 0), V(4, 0, 1));
        c.K("leg_1", 0.5f, V(0, -10, -10));
        c.K("leg_2", 0.5f, V(0, -10, 10));
        c.K("fangs", 0.5f, V(0, 20, 0));
        set->Add(c);
    }
    {
        // Aiming: the abdomen curls forward under the body, spinnerets toward the target.
        Clip c(rig, s, "aim", 0.4f);
        for (const char* b : bones) c.K(b, 0, V(0, 0, 0));
        c.K("abdomen", 0.4f, V(0, -55, 0));
        c.K("body", 0.4f, V(0, 10, 0), V(0, 0, -3));
        set->Add(c);
    }
    {
        // The shot: held curled, the abdomen pumps at 0.3 s.
        Clip c(rig, s, "spit", 0.6f);
        c.K("abdomen", 0, V(0, -55, 0));
        c.K("body", 0, V(0, 10, 0), V(0, 0, -3));
        c.K("abdomen", 0.25f, V(0, -45, 0));
        c.K("abdomen", 0.32f, V(0, -70, 0));
        c.K("abdomen", 0.6f, V(0, -55, 0));
        c.K("body", 0.32f, V(0, 14, 0), V(-2, 0, -3));
        c.K("body", 0.6f, V(0, 10, 0), V(0, 0, -3));
        set->Add(c);
    }
    {
        Clip c(rig, s, "unaim", 0.4f);
        c.K("abdomen", 0, V(0, -55, 0));
        c.K("body", 0, V(0, 10, 0), V(0, 0, -3));
        for (const char* b : bones) c.K(b, 0.4f, V(0, 0, 0));
        set->Add(c);
    }
    {
        // The brood call: the abdomen rises, quivers and a spiderling drops at 0.3 s.
        Clip c(rig, s, "brood", 0.6f);
        RestAll(&c, bones, 0.6f);
        c.K("abdomen", 0.15f, V(0, 25, 0));
        c.K("abdomen", 0.22f, V(8, 20, 0));
        c.K("abdomen", 0.3f, V(-8, 30, 0));
        c.K("body", 0.3f, V(0, -6, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "brood_start", 0.5f);
        for (const char* b : bones) c.K(b, 0, V(0, 0, 0));
        c.K("body", 0.5f, V(0, -10, 0), V(0, 0, 3));
        for (int i = 0; i < 8; i++) c.K(kSpiderLegs[i], 0.5f, V(i % 2 == 0 ? 12.0f : -12.0f, 0, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "brood_end", 0.5f);
        c.K("body", 0, V(0, -10, 0), V(0, 0, 3));
        for (int i = 0; i < 8; i++) c.K(kSpiderLegs[i], 0, V(i % 2 == 0 ? 12.0f : -12.0f, 0, 0));
        for (const char* b : bones) c.K(b, 0.5f, V(0, 0, 0));
        set->Add(c);
    }
    {
        // Laying venom: the abdomen presses to the floor at 0.5 s.
        Clip c(rig, s, "lay", 1.0f);
        RestAll(&c, bones, 1.0f);
        c.K("abdomen", 0.5f, V(0, 30, 0), V(0, 0, 6));
        c.K("body", 0.5f, V(0, 8, 0), V(0, 0, 3));
        for (int i = 0; i < 8; i++) c.K(kSpiderLegs[i], 0.5f, V(i % 2 == 0 ? 10.0f : -10.0f, 0, 0));
        set->Add(c);
    }
    {
        // The taunt: rears on the back legs and waves the front pairs.
        Clip c(rig, s, "taunt", 1.4f);
        RestAll(&c, bones, 1.4f);
        c.K("pelvis", 0.3f, V(0, 35, 0), V(0, 0, -4));
        for (float t : {0.3f, 0.6f, 0.9f}) {
            c.K("leg_1", t, V(-30, 60, -30));
            c.K("leg_2", t, V(30, 60, 30));
            c.K("leg_3", t + 0.15f, V(-20, 40, -10));
            c.K("leg_4", t + 0.15f, V(20, 40, 10));
            c.K("leg_1", t + 0.15f, V(-10, 40, 0));
            c.K("leg_2", t + 0.15f, V(10, 40, 0));
        }
        c.K("pelvis", 1.05f, V(0, 35, 0), V(0, 0, -4));
        c.K("fangs", 0.6f, V(0, -25, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "hurt", 0.4f);
        RestAll(&c, bones, 0.4f);
        c.K("body", 0.12f, V(0, 14, 0), V(-2, 0, 0));
        c.K("abdomen", 0.12f, V(0, -14, 0));
        for (int i = 0; i < 8; i++) c.K(kSpiderLegs[i], 0.12f, V(i % 2 == 0 ? 15.0f : -15.0f, 0, 0));
        set->Add(c);
    }
    {
        // Dying: drops flat and the legs curl up over the body.
        Clip c(rig, s, "die", 1.2f);
        for (const char* b : bones) c.K(b, 0, V(0, 0, 0));
        c.K("pelvis", 0.4f, V(0, 0, 0), V(0, 0, 6));
        c.K("pelvis", 1.0f, V(0, 0, 0), V(0, 0, 9));
        for (int i = 0; i < 8; i++) c.K(kSpiderLegs[i], 1.0f, V(i % 2 == 0 ? 70.0f : -70.0f, 0, 0));
        c.K("abdomen", 1.0f, V(0, 15, 0));
        set->Add(c);
    }
}

// ===================================================================== Mech
// A walking war engine: two piston legs under a round turret that turns on its hips, a hammer
// arm and a mortar arm, and eight beam lenses around the turret's rim (beam_start_1 .. 8, one
// every 45 degrees from the front, turning with the turret).

std::vector<const char*> MechBones() { return {"chassis", "hips", "turret", "arm_l", "arm_r", "leg_l", "leg_r"}; }

void MechRig(kit::MeshKit* k) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("chassis", "root", V(0, 0, -26));
    k->Bone("hips", "chassis", V(0, 0, -28));
    k->Bone("turret", "hips", V(0, 0, -32));
    k->Bone("arm_l", "turret", V(0, -19, -44));
    k->Bone("arm_r", "turret", V(0, 19, -44));
    k->Bone("leg_l", "chassis", V(0, -11, -26));
    k->Bone("leg_r", "chassis", V(0, 11, -26));
    for (int i = 0; i < 8; i++) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
        const std::string name = "beam_start_" + std::to_string(i + 1);
        k->Bone(name.c_str(), "turret", V(15.5f * std::cos(a), 15.5f * std::sin(a), -40));
    }
}

void BuildMech(kit::MeshKit* k) {
    MechRig(k);
    k->Material("plate", Hex(0x8A6A3A));    // bronze
    k->Material("dark", Hex(0x3A3A40));     // iron
    k->Material("trim", Hex(0xD8B048));     // brass
    k->Material("lens", Hex(0xC050FF));     // the beam lenses' violet glow
    k->Material("vent", Hex(0xFF7A2A));
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "leg_l" : "leg_r");
        const float y = 11.0f * side;
        k->Use("dark");
        k->Rod(V(0, y, -26), V(-3, y * 1.15f, -12), 3.5f, 3.0f, 8);
        k->Rod(V(-3, y * 1.15f, -12), V(1, y * 1.2f, -3), 3.0f, 2.6f, 8);
        k->Use("plate");
        k->Box(V(3, y * 1.2f, -1.8f), V(18, 10, 3.6f));
        k->Box(V(-1, y * 1.1f, -20), V(7, 7, 10));  // the thigh plate
        k->Use("trim");
        k->Sphere(V(-3, y * 1.15f, -12), V(3.8f, 3.8f, 3.8f), 3, 6);
    }
    k->Bind("hips");
    k->Use("dark");
    k->Cylinder(V(0, 0, -24), 10, 12, 8, 10);
    // The turret: a drum with a domed top, a brass rim, the lenses and a glowing vent.
    k->Bind("turret");
    k->Use("plate");
    k->Cylinder(V(0, 0, -32), 14, 15, 14, 12);
    k->Lathe(V(0, 0, -46), {{15, 0}, {12, 5}, {6, 8}, {0, 9}}, 12);
    k->Use("trim");
    k->Cylinder(V(0, 0, -39), 16.2f, 16.2f, 2.2f, 12, true);
    k->Use("lens");
    for (int i = 0; i < 8; i++) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
        k->Sphere(V(16.3f * std::cos(a), 16.3f * std::sin(a), -40), V(1.8f, 1.8f, 1.8f), 3, 6);
    }
    k->Use("vent");
    k->Box(V(14.6f, 0, -50), V(2, 9, 2.2f));  // its eye slit, facing forward
    k->Use("dark");
    k->Rod(V(-6, 6, -54), V(-8, 7, -62), 1.6f, 1.6f, 6);  // exhaust stacks
    k->Rod(V(-6, -6, -54), V(-8, -7, -62), 1.6f, 1.6f, 6);
    // The hammer arm (right) and the mortar arm (left).
    k->Bind("arm_r");
    k->Use("dark");
    k->Sphere(V(0, 19, -44), V(5, 5, 5), 3, 8);
    k->Rod(V(0, 21, -44), V(6, 23, -24), 3.0f, 2.6f, 8);
    k->Use("plate");
    k->Box(V(8, 23, -19), V(14, 10, 10));  // the hammer head
    k->Use("trim");
    k->Box(V(15.5f, 23, -19), V(1.5f, 11, 11));
    k->Bind("arm_l");
    k->Use("dark");
    k->Sphere(V(0, -19, -44), V(5, 5, 5), 3, 8);
    k->Rod(V(0, -21, -44), V(2, -23, -30), 3.0f, 2.8f, 8);
    k->Use("plate");
    k->Cylinder(V(2, -23, -28), 5, 4.2f, 18, 10, true);  // the mortar tube, pointing up
    k->Use("vent");
    k->Cylinder(V(2, -23, -46.2f), 3.2f, 3.2f, 0.4f, 10, true);
}

void MechClips(const kit::MeshKit& rig, ClipSet* set) {
    const char* const s = "mech";
    const std::vector<const char*> bones = MechBones();
    {
        Clip c(rig, s, "idle", 2.0f, 15.0f);
        c.K("turret", 0, V(0, 0, -6));
        c.K("turret", 1.0f, V(0, 0, 6));
        c.K("hips", 0, V(0, 0, 0));
        c.K("hips", 0.5f, V(0, 0, 0), V(0, 0, 0.6f));
        c.K("hips", 1.0f, V(0, 0, 0));
        c.K("hips", 1.5f, V(0, 0, 0), V(0, 0, 0.6f));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // A heavy tread: each foot stamps down, the turret rocks over it.
        Clip c(rig, s, "walk", 1.0f, 30.0f);
        c.K("leg_l", 0, V(0, 22, 0));
        c.K("leg_l", 0.25f, V(0, 0, 0), V(0, 0, -4));
        c.K("leg_l", 0.5f, V(0, -22, 0));
        c.K("leg_r", 0, V(0, -22, 0));
        c.K("leg_r", 0.5f, V(0, 22, 0));
        c.K("leg_r", 0.75f, V(0, 0, 0), V(0, 0, -4));
        c.K("hips", 0, V(-5, 0, 0));
        c.K("hips", 0.25f, V(0, 0, 0), V(0, 0, -1.5f));
        c.K("hips", 0.5f, V(5, 0, 0));
        c.K("hips", 0.75f, V(0, 0, 0), V(0, 0, -1.5f));
        c.K("arm_r", 0, V(0, 10, 0));
        c.K("arm_r", 0.5f, V(0, -10, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // The hammer: the arm swings up and back, then down in front at 0.55 s.
        Clip c(rig, s, "hammer", 1.0f);
        RestAll(&c, bones, 1.0f);
        c.K("arm_r", 0.4f, V(-15, 150, 0));
        c.K("turret", 0.4f, V(0, 8, 25));
        c.K("arm_r", 0.55f, V(-5, 60, 0));
        c.K("turret", 0.55f, V(0, -12, -10));
        c.K("hips", 0.55f, V(0, 0, 0), V(2, 0, 1.5f));
        c.K("arm_r", 0.8f, V(-5, 55, 0));
        c.K("turret", 0.8f, V(0, -10, -10));
        set->Add(c);
    }
    {
        // The mortar volley: crouches, the tube kicks at 0.4 s.
        Clip c(rig, s, "mortar", 0.9f);
        RestAll(&c, bones, 0.9f);
        c.K("chassis", 0.3f, V(0, 0, 0), V(0, 0, 3));
        c.K("arm_l", 0.3f, V(0, -15, 0));
        c.K("arm_l", 0.4f, V(0, 15, 0), V(0, 0, 3));
        c.K("turret", 0.4f, V(6, 6, 0));
        c.K("chassis", 0.55f, V(0, 0, 0), V(0, 0, 1));
        set->Add(c);
    }
    {
        // The beam sweep: the turret turns a full circle every 4 s while the beams burn.
        Clip c(rig, s, "spin", 4.0f, 30.0f);
        c.K("turret", 0, V(0, 0, 0));
        c.K("turret", 1.0f, V(0, 0, 90));
        c.K("turret", 2.0f, V(0, 0, 180));
        c.K("turret", 3.0f, V(0, 0, 270));
        c.K("turret", 4.0f, V(0, 0, 360));
        set->Add(c);
    }
    {
        // The beams die down: the turret shudders and vents.
        Clip c(rig, s, "cool", 0.8f);
        RestAll(&c, bones, 0.8f);
        c.K("turret", 0.15f, V(4, 0, 0), V(0, 0, 1));
        c.K("turret", 0.3f, V(-4, 0, 0));
        c.K("hips", 0.3f, V(0, 0, 0), V(0, 0, 1.5f));
        set->Add(c);
    }
    {
        Clip c(rig, s, "taunt", 1.4f);
        RestAll(&c, bones, 1.4f);
        c.K("arm_r", 0.3f, V(-40, 160, 0));
        c.K("arm_l", 0.3f, V(40, 160, 0));
        c.K("turret", 0.3f, V(0, 12, 0));
        c.K("turret", 0.6f, V(0, 12, 30));
        c.K("turret", 0.9f, V(0, 12, -30));
        c.K("arm_r", 1.1f, V(-40, 160, 0));
        c.K("arm_l", 1.1f, V(40, 160, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "hurt", 0.4f);
        RestAll(&c, bones, 0.4f);
        c.K("turret", 0.12f, V(0, 12, 8));
        c.K("hips", 0.12f, V(0, 0, 0), V(-1.5f, 0, 0));
        c.K("arm_r", 0.12f, V(0, -20, 0));
        set->Add(c);
    }
    {
        // Breaking down: the legs buckle and the turret tips forward onto the floor.
        Clip c(rig, s, "die", 1.2f);
        for (const char* b : bones) c.K(b, 0, V(0, 0, 0));
        c.K("turret", 0.3f, V(10, 0, 20));
        c.K("chassis", 0.6f, V(0, 0, 0), V(0, 0, 10));
        c.K("leg_l", 0.6f, V(-25, -40, 0), V(0, 0, -8));
        c.K("leg_r", 0.6f, V(25, -40, 0), V(0, 0, -8));
        c.K("chassis", 1.0f, V(0, -40, 0), V(6, 0, 16));
        c.K("turret", 1.0f, V(20, -20, 35));
        c.K("arm_r", 1.0f, V(-40, 30, 0));
        c.K("arm_l", 1.0f, V(40, 30, 0));
        set->Add(c);
    }
}

// ===================================================================== Sentry walker
// A small beam turret on three legs: a drum with two lenses (beam_start_1 in front and
// beam_start_2 behind) that turns while it burns. Bones: root, chassis (the legs), body, turret, two lenses.

std::vector<const char*> SentryBones() { return {"chassis", "body", "turret"}; }

void SentryRig(kit::MeshKit* k) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("chassis", "root", V(0, 0, -12));
    k->Bone("body", "chassis", V(0, 0, -14));
    k->Bone("turret", "body", V(0, 0, -20));
    k->Bone("beam_start_1", "turret", V(10, 0, -25));
    k->Bone("beam_start_2", "turret", V(-10, 0, -25));
}

void BuildSentryWalker(kit::MeshKit* k) {
    SentryRig(k);
    k->Material("plate", Hex(0x5A6A78));
    k->Material("dark", Hex(0x2A2E34));
    k->Material("trim", Hex(0xD8B048));
    k->Material("lens", Hex(0xC050FF));
    k->Bind("chassis");
    k->Use("dark");
    for (int i = 0; i < 3; i++) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 3.0f + kPi / 3.0f;
        k->Rod(V(0, 0, -14), V(13 * std::cos(a), 13 * std::sin(a), 0), 2.0f, 1.2f, 6);
    }
    k->Bind("body");
    k->Use("plate");
    k->Cylinder(V(0, 0, -12), 7, 8, 8, 10);
    k->Bind("turret");
    k->Use("plate");
    k->Sphere(V(0, 0, -26), V(10, 10, 7), 4, 10);
    k->Use("trim");
    k->Cylinder(V(0, 0, -24), 10.6f, 10.6f, 1.6f, 10, true);
    k->Use("lens");
    k->Sphere(V(10.2f, 0, -25), V(2.4f, 3, 3), 3, 6);
    k->Sphere(V(-10.2f, 0, -25), V(2.4f, 3, 3), 3, 6);
    k->Use("dark");
    k->Rod(V(0, 0, -33), V(0, 0, -38), 0.8f, 0.5f, 5);  // an antenna
    k->Use("trim");
    k->Sphere(V(0, 0, -38.5f), V(1.4f, 1.4f, 1.4f), 3, 5);
}

void SentryClips(const kit::MeshKit& rig, ClipSet* set) {
    const char* const s = "sentry";
    const std::vector<const char*> bones = SentryBones();
    {
        Clip c(rig, s, "idle", 2.0f, 15.0f);
        c.K("turret", 0, V(0, 0, -20));
        c.K("turret", 1.0f, V(0, 0, 20));
        c.K("body", 0, V(0, 0, 0));
        c.K("body", 1.0f, V(0, 0, 0), V(0, 0, 0.8f));
        c.kit.Loop();
        set->Add(c);
    }
    {
        Clip c(rig, s, "walk", 0.6f, 30.0f);
        c.K("body", 0, V(-6, 0, 0));
        c.K("body", 0.15f, V(0, 0, 0), V(0, 0, -1.5f));
        c.K("body", 0.3f, V(6, 0, 0));
        c.K("body", 0.45f, V(0, 0, 0), V(0, 0, -1.5f));
        c.K("chassis", 0, V(0, 0, 0));
        c.K("chassis", 0.15f, V(0, 0, 0), V(0, 0, -1.0f));
        c.K("chassis", 0.3f, V(0, 0, 0));
        c.K("chassis", 0.45f, V(0, 0, 0), V(0, 0, -1.0f));
        c.kit.Loop();
        set->Add(c);
    }
    {
        Clip c(rig, s, "spin", 3.0f, 30.0f);
        c.K("turret", 0, V(0, 0, 0));
        c.K("turret", 0.75f, V(0, 0, 90));
        c.K("turret", 1.5f, V(0, 0, 180));
        c.K("turret", 2.25f, V(0, 0, 270));
        c.K("turret", 3.0f, V(0, 0, 360));
        set->Add(c);
    }
    {
        // The zap: the turret dips and jabs forward at 0.3 s.
        Clip c(rig, s, "zap", 0.6f);
        RestAll(&c, bones, 0.6f);
        c.K("turret", 0.2f, V(0, 20, 0));
        c.K("turret", 0.3f, V(0, -25, 0), V(3, 0, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "hurt", 0.4f);
        RestAll(&c, bones, 0.4f);
        c.K("turret", 0.12f, V(0, 15, 10));
        c.K("body", 0.12f, V(0, 8, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "die", 1.0f);
        for (const char* b : bones) c.K(b, 0, V(0, 0, 0));
        c.K("chassis", 0.6f, V(70, 0, 0), V(0, 0, 4));
        c.K("chassis", 0.7f, V(62, 0, 0), V(0, 0, 3));
        c.K("chassis", 0.85f, V(70, 0, 0), V(0, 0, 4));
        c.K("turret", 0.85f, V(0, 30, 40));
        set->Add(c);
    }
}

// ===================================================================== Wurm
// A great segmented worm reared out of the floor: a tapering column of ringed segments, a
// round maw ringed with teeth. Bones: root, seg_1 .. seg_3 (a chain), head, jaw.

const std::vector<const char*> kWurmBones = {"root", "seg_1", "seg_2", "seg_3", "head", "jaw"};

void WurmRig(kit::MeshKit* k) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("seg_1", "root", V(-6, 0, -6));
    k->Bone("seg_2", "seg_1", V(-4, 0, -20));
    k->Bone("seg_3", "seg_2", V(0, 0, -34));
    k->Bone("head", "seg_3", V(5, 0, -46));
    k->Bone("jaw", "head", V(12, 0, -48));
}

void BuildWurm(kit::MeshKit* k) {
    WurmRig(k);
    k->Material("hide", Hex(0x9A6A4A));
    k->Material("ring", Hex(0x6A4030));
    k->Material("belly", Hex(0xD8B890));
    k->Material("maw", Hex(0x6A1A20));
    k->Material("tooth", Hex(0xF0E8D0));
    k->Material("dirt", Hex(0x4A3A2A));
    k->Bind("root");
    k->Use("dirt");
    k->Lathe(V(-6, 0, 0), {{22, 0}, {17, 3}, {10, 5}, {0, 5.5f}}, 12);  // the mound it rose from
    struct Segment {
        const char* bone;
        Vec3 centre;
        float radius;
    };
    const Segment segments[] = {
        {"seg_1", V(-6, 0, -10), 11.0f},
        {"seg_2", V(-3, 0, -25), 9.5f},
        {"seg_3", V(1, 0, -38), 8.5f},
    };
    for (const Segment& s : segments) {
        k->Bind(s.bone);
        k->Use("hide");
        k->Sphere(s.centre, V(s.radius, s.radius, 8.5f), 4, 10);
        k->Use("ring");
        k->Cylinder(V(s.centre.x, 0, s.centre.z + 4.5f), s.radius * 1.02f, s.radius * 0.96f, 2.2f, 10, false);
        k->Use("belly");
        k->Sphere(V(s.centre.x + s.radius * 0.7f, 0, s.centre.z), V(3.5f, s.radius * 0.6f, 6), 3, 6);
    }
    // The head: a blunt snout with the upper maw; the jaw drops below it.
    k->Bind("head");
    k->Use("hide");
    k->Sphere(V(7, 0, -50), V(10, 9, 7.5f), 4, 10);
    k->Use("maw");
    k->Sphere(V(15, 0, -48), V(3, 6.5f, 4), 3, 8);
    k->Use("tooth");
    for (int i = -2; i <= 2; i++) {
        k->Rod(V(15.5f, 2.4f * static_cast<float>(i), -51), V(17, 2.4f * static_cast<float>(i), -47), 0.9f, 0.1f, 4);
    }
    k->Use("ring");
    k->Sphere(V(1, 0, -57), V(5, 4, 2), 3, 6);  // a crest
    k->Bind("jaw");
    k->Use("hide");
    k->Sphere(V(11, 0, -44), V(8, 8, 3), 3, 8);
    k->Use("tooth");
    for (int i = -2; i <= 2; i++) {
        k->Rod(V(16, 2.4f * static_cast<float>(i), -45), V(17, 2.4f * static_cast<float>(i), -49), 0.9f, 0.1f, 4);
    }
}

void WurmClips(const kit::MeshKit& rig, ClipSet* set) {
    const char* const s = "wurm";
    {
        Clip c(rig, s, "idle", 2.0f, 15.0f);
        c.K("seg_1", 0, V(-4, 0, 0));
        c.K("seg_1", 1.0f, V(4, 0, 0));
        c.K("seg_2", 0, V(6, 4, 0));
        c.K("seg_2", 1.0f, V(-6, -4, 0));
        c.K("seg_3", 0, V(-6, 0, 8));
        c.K("seg_3", 1.0f, V(6, 0, -8));
        c.K("jaw", 0, V(0, 0, 0));
        c.K("jaw", 1.0f, V(0, 15, 0));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // Gliding: the column sways in a wave passed up the segments.
        Clip c(rig, s, "walk", 1.0f, 30.0f);
        c.K("seg_1", 0, V(-10, 8, 0));
        c.K("seg_1", 0.5f, V(10, 8, 0));
        c.K("seg_2", 0, V(12, -6, 0));
        c.K("seg_2", 0.5f, V(-12, -6, 0));
        c.K("seg_3", 0, V(-8, 0, 0));
        c.K("seg_3", 0.5f, V(8, 0, 0));
        c.K("root", 0, V(0, 0, 0));
        c.K("root", 0.25f, V(0, 0, 0), V(0, 0, -1.5f));
        c.K("root", 0.5f, V(0, 0, 0));
        c.K("root", 0.75f, V(0, 0, 0), V(0, 0, -1.5f));
        c.kit.Loop();
        set->Add(c);
    }
    {
        // The strike: coils back, then snaps forward and down with the maw open at 0.5 s.
        Clip c(rig, s, "strike", 0.9f);
        RestAll(&c, kWurmBones, 0.9f);
        c.K("seg_2", 0.35f, V(0, 20, 0));
        c.K("seg_3", 0.35f, V(0, 15, 0));
        c.K("jaw", 0.35f, V(0, 40, 0));
        c.K("seg_1", 0.5f, V(0, -15, 0));
        c.K("seg_2", 0.5f, V(0, -25, 0));
        c.K("seg_3", 0.5f, V(0, -25, 0));
        c.K("head", 0.5f, V(0, -10, 0));
        c.K("jaw", 0.5f, V(0, 5, 0));
        c.K("seg_2", 0.7f, V(0, -20, 0));
        set->Add(c);
    }
    {
        // The spit: rears high, the maw gapes, then flings a glob forward at 0.55 s.
        Clip c(rig, s, "spit", 1.0f);
        RestAll(&c, kWurmBones, 1.0f);
        c.K("seg_1", 0.4f, V(0, 12, 0));
        c.K("seg_2", 0.4f, V(0, 18, 0));
        c.K("seg_3", 0.4f, V(0, 22, 0));
        c.K("head", 0.4f, V(0, 15, 0));
        c.K("jaw", 0.4f, V(0, 30, 0));
        c.K("seg_2", 0.55f, V(0, -12, 0));
        c.K("seg_3", 0.55f, V(0, -18, 0));
        c.K("head", 0.55f, V(0, -12, 0));
        c.K("jaw", 0.55f, V(0, 50, 0));
        c.K("jaw", 0.75f, V(0, 10, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "taunt", 1.4f);
        RestAll(&c, kWurmBones, 1.4f);
        c.K("seg_3", 0.3f, V(0, 25, 0));
        c.K("head", 0.3f, V(0, 30, 0));
        c.K("jaw", 0.3f, V(0, 55, 0));
        c.K("head", 0.6f, V(15, 30, 20));
        c.K("head", 0.9f, V(-15, 30, -20));
        c.K("jaw", 1.1f, V(0, 55, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "hurt", 0.4f);
        RestAll(&c, kWurmBones, 0.4f);
        c.K("seg_2", 0.12f, V(0, 15, 0));
        c.K("seg_3", 0.12f, V(0, 15, 0));
        c.K("jaw", 0.12f, V(0, 25, 0));
        set->Add(c);
    }
    {
        Clip c(rig, s, "die", 1.2f);
        for (const char* b : kWurmBones) c.K(b, 0, V(0, 0, 0));
        c.K("seg_3", 0.3f, V(0, 20, 0));
        c.K("jaw", 0.3f, V(0, 40, 0));
        c.K("seg_1", 0.9f, V(0, -40, 0));
        c.K("seg_2", 0.9f, V(0, -35, 0));
        c.K("seg_3", 0.9f, V(0, -15, 0));
        c.K("root", 0.9f, V(0, 0, 0), V(0, 0, 4));
        c.K("seg_1", 1.05f, V(0, -38, 0));
        set->Add(c);
    }
}

// ===================================================================== Humanoid minibosses
// Each on the humanoid rig (so they play its clips), with a silhouette of its own: a hat,
// armour, a weapon that tells the fight to expect.

void BuildFlameWarlock(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xC89070));
    k->Material("top", Hex(0x8A1A14));
    k->Material("legs", Hex(0x5A1010));
    k->Material("boots", Hex(0x2A1A14));
    k->Material("hair", Hex(0x1A1010));
    k->Material("gold", Hex(0xE0A030));
    k->Material("flame", Hex(0xFF8A1A));
    k->Material("core", Hex(0xFFE060));
    k->Material("haft", Hex(0x2A1A10));
    Build b;
    b.robe = true;
    b.bulk = 1.1f;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    // A tall horned hood and a mantle of flame-coloured points.
    k->Bind("head");
    k->Use("top");
    k->Cylinder(V(-1, 0, hz - 3), 6.4f, 1.0f, 14, 8);
    k->Use("gold");
    for (int side = -1; side <= 1; side += 2) k->Rod(V(0, 5.0f * side, hz - 4), V(-2, 9.0f * side, hz - 12), 1.2f, 0.1f, 5);
    k->Bind("spine");
    k->Use("flame");
    for (int i = 0; i < 5; i++) {
        const float y = -10.0f + 5.0f * static_cast<float>(i);
        k->Rod(V(-3, y, -38), V(-5, y * 1.2f, -46), 2.0f, 0.1f, 4);
    }
    k->Use("gold");
    k->Box(V(5.2f, 0, -29), V(1, 4, 10));
    // A staff crowned with a burning orb.
    k->Bind("hand_r");
    k->Use("haft");
    k->Rod(V(1.5f, 10.5f, -4), V(1.5f, 10.5f, -46), 1.0f, 1.0f, 6);
    k->Use("flame");
    k->Sphere(V(1.5f, 10.5f, -49), V(4, 4, 4), 4, 8);
    k->Use("core");
    k->Sphere(V(2.5f, 10.5f, -49), V(2.2f, 2.2f, 2.2f), 3, 6);
}

void BuildKoboldChieftain(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xB0602A));
    k->Material("top", Hex(0x6A4A2A));
    k->Material("legs", Hex(0x4A3A2A));
    k->Material("boots", Hex(0x2A2018));
    k->Material("horn", Hex(0xE8DCC0));
    k->Material("eye", Hex(0xFFE040));
    k->Material("feather", Hex(0x2A80C0));
    k->Material("blade", Hex(0x9A9AA0));
    k->Material("bomb", Hex(0x2A2A30));
    k->Material("fuse", Hex(0xFF6A20));
    Build b;
    b.hair = false;
    b.head = 1.5f;
    b.bare_legs = true;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    const float r = 5.2f * b.head;
    k->Bind("head");
    k->Use("skin");
    k->Box(V(r + 2, 0, hz + 2), V(7, 6, 4));  // the snout
    k->Use("eye");
    k->Box(V(r - 0.5f, -3, hz - 2), V(1.4f, 2, 1.6f));
    k->Box(V(r - 0.5f, 3, hz - 2), V(1.4f, 2, 1.6f));
    k->Use("horn");
    for (int side = -1; side <= 1; side += 2) k->Rod(V(-1, 5.0f * side, hz - 5), V(-7, 7.0f * side, hz - 11), 1.6f, 0.2f, 5);
    // A headdress of blue feathers: the chieftain's mark.
    k->Use("feather");
    for (int i = -2; i <= 2; i++) {
        k->Rod(V(-2, 2.2f * static_cast<float>(i), hz - 7), V(-6, 3.6f * static_cast<float>(i), hz - 18), 1.2f, 0.3f, 4);
    }
    // A bandolier of bombs, a notched cleaver.
    k->Bind("spine");
    k->Use("top");
    k->Box(V(0, 0, -30), V(11.4f, 17, 2.5f));
    k->Use("bomb");
    for (int i = 0; i < 3; i++) k->Sphere(V(5.6f, -5.0f + 5.0f * static_cast<float>(i), -31), V(2.2f, 2.2f, 2.2f), 3, 6);
    k->Bind("hand_r");
    k->Use("blade");
    k->Push(V(0, 10.5f, 0));
    k->Plate({{1, 19}, {14, 17}, {16, 23}, {2, 24}}, 1.2f);
    k->Pop();
    k->Bind("hand_l");
    k->Use("bomb");
    k->Sphere(V(2, -10.5f, -20), V(3, 3, 3), 3, 6);
    k->Use("fuse");
    k->Rod(V(2, -10.5f, -23), V(3, -10.5f, -26), 0.6f, 0.6f, 4);
}

void BuildDarkElfMarksman(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0x6A6A9A));
    k->Material("top", Hex(0x2A2A4A));
    k->Material("legs", Hex(0x1E1E34));
    k->Material("boots", Hex(0x141420));
    k->Material("hair", Hex(0xE8E8F0));
    k->Material("cloak", Hex(0x4A1A5A));
    k->Material("bow", Hex(0x3A2A20));
    k->Material("string", Hex(0xD0D0D0));
    k->Material("silver", Hex(0xB8C0D0));
    Build b;
    b.bulk = 0.95f;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    k->Bind("head");
    k->Use("skin");
    for (int side = -1; side <= 1; side += 2) k->Rod(V(0, 5.0f * side, hz - 1), V(-3, 9.0f * side, hz - 5), 1.0f, 0.1f, 4);
    k->Use("silver");
    k->Cylinder(V(0, 0, hz - 3.5f), 5.6f, 5.6f, 1.2f, 8, false);  // a circlet
    k->Use("hair");
    k->Box(V(-4.5f, 0, hz + 3), V(2, 7, 12));  // a long white braid
    k->Bind("spine");
    k->Use("cloak");
    k->Box(V(-4.4f, 0, -26), V(1.2f, 16, 26));
    k->Sphere(V(0, -10, -37), V(4, 4, 3), 3, 6);
    k->Sphere(V(0, 10, -37), V(4, 4, 3), 3, 6);
    // A great recurve bow held in the left hand; a full quiver on the back.
    k->Bind("hand_l");
    k->Use("bow");
    k->Rod(V(3, -11, -21), V(6, -11, -34), 1.0f, 0.6f, 5);
    k->Rod(V(3, -11, -21), V(6, -11, -8), 1.0f, 0.6f, 5);
    k->Use("string");
    k->Rod(V(6, -11, -34), V(6, -11, -8), 0.25f, 0.25f, 3);
    k->Bind("spine");
    k->Use("bow");
    k->Cylinder(V(-5.5f, 4, -24), 2.4f, 2.4f, 14, 6);
    k->Use("silver");
    for (int i = 0; i < 3; i++) k->Rod(V(-5.5f, 3.0f + static_cast<float>(i), -38), V(-6, 3.0f + static_cast<float>(i), -42), 0.5f, 0.5f, 3);
}

void BuildDarkElfBladedancer(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0x5A5A8A));
    k->Material("top", Hex(0x1A1A2A));
    k->Material("legs", Hex(0x14141E));
    k->Material("boots", Hex(0x0E0E14));
    k->Material("hair", Hex(0xD8D8E8));
    k->Material("sash", Hex(0xB02040));
    k->Material("blade", Hex(0xC0C8E0));
    k->Material("glow", Hex(0x60FFD0));
    Build b;
    b.bulk = 0.9f;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    k->Bind("head");
    k->Use("skin");
    for (int side = -1; side <= 1; side += 2) k->Rod(V(0, 5.0f * side, hz - 1), V(-3, 9.0f * side, hz - 5), 1.0f, 0.1f, 4);
    k->Use("sash");
    k->Box(V(2.5f, 0, hz + 1.5f), V(6, 11, 3));  // a mask over the mouth
    k->Use("hair");
    k->Sphere(V(-4, 0, hz - 5), V(3, 3, 3), 3, 6);  // a topknot
    k->Rod(V(-5, 0, hz - 6), V(-10, 0, hz + 6), 1.4f, 0.5f, 5);
    k->Bind("spine");
    k->Use("sash");
    k->Box(V(0, 0, -25), V(11, 17, 2.5f));
    k->Rod(V(-5, 3, -25), V(-12, 5, -15), 1.4f, 0.5f, 4);
    k->Use("glow");
    k->Sphere(V(5.2f, 0, -33), V(1.2f, 1.4f, 1.4f), 3, 6);
    // Twin curved blades, one in each hand.
    for (int side = -1; side <= 1; side += 2) {
        k->Bind(side < 0 ? "hand_l" : "hand_r");
        k->Use("blade");
        k->Push(V(0, 10.5f * side, 0));
        k->Plate({{2, 21}, {10, 22}, {19, 25}, {11, 23.5f}, {2, 23}}, 0.9f);
        k->Pop();
    }
}

void BuildHighCleric(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xE0B090));
    k->Material("top", Hex(0xE8E0D0));
    k->Material("legs", Hex(0xC8C0B0));
    k->Material("boots", Hex(0x5A4A3A));
    k->Material("hair", Hex(0xB0B0B0));
    k->Material("gold", Hex(0xE8C040));
    k->Material("stole", Hex(0x3A5AC0));
    k->Material("light", Hex(0xFFF4B0));
    Build b;
    b.robe = true;
    b.bulk = 1.15f;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    // A tall mitre, a blue stole and a great sun on a staff.
    k->Bind("head");
    k->Use("top");
    k->TaperedBox(V(-0.5f, 0, hz - 4), V(9, 10, 11), 0.5f, 0.8f);
    k->Use("gold");
    k->Box(V(4.2f, 0, hz - 9), V(1, 1.6f, 8));
    k->Box(V(4.2f, 0, hz - 10), V(1, 5, 1.6f));
    k->Bind("spine");
    k->Use("stole");
    for (int side = -1; side <= 1; side += 2) k->Box(V(5.3f, 3.2f * side, -28), V(1, 2.6f, 18));
    k->Bind("pelvis");
    for (int side = -1; side <= 1; side += 2) k->Box(V(5.6f, 3.2f * side, -13), V(1, 2.6f, 12));
    k->Bind("hand_r");
    k->Use("gold");
    k->Rod(V(1.5f, 10.5f, -4), V(1.5f, 10.5f, -48), 1.0f, 1.0f, 6);
    k->Use("light");
    k->Sphere(V(1.5f, 10.5f, -52), V(3.2f, 3.2f, 3.2f), 4, 8);
    k->Use("gold");
    for (int i = 0; i < 8; i++) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
        k->Rod(V(1.5f, 10.5f + 4 * std::cos(a), -52 + 4 * std::sin(a)), V(1.5f, 10.5f + 7.5f * std::cos(a), -52 + 7.5f * std::sin(a)),
               0.8f, 0.1f, 4);
    }
}

void BuildLivingArmor(kit::MeshKit* k) {
    HumanoidRig(k);
    // Empty plate: iron where skin would be, a ghostly light inside the helm.
    k->Material("skin", Hex(0x5A6070));
    k->Material("top", Hex(0x707888));
    k->Material("legs", Hex(0x5A6070));
    k->Material("boots", Hex(0x3A3E48));
    k->Material("trim", Hex(0xB89040));
    k->Material("ghost", Hex(0x70F0FF));
    k->Material("blade", Hex(0xA8B0C0));
    k->Material("shield", Hex(0x3A4A6A));
    Build b;
    b.bulk = 1.3f;
    b.arm = 1.2f;
    b.hair = false;
    b.head = 1.05f;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    k->Bind("head");
    k->Use("top");
    k->Cylinder(V(0, 0, hz + 5.5f), 6.2f, 5.8f, 12, 8);  // a bucket helm over the head
    k->Use("ghost");
    k->Box(V(5.4f, 0, hz - 0.5f), V(1.2f, 8, 1.6f));
    k->Use("trim");
    k->Box(V(0, 0, hz - 6.8f), V(3, 1.5f, 4));  // the crest
    k->Bind("spine");
    k->Use("top");
    k->Sphere(V(0, -12, -37), V(5.6f, 5.6f, 4.4f), 4, 8);
    k->Sphere(V(0, 12, -37), V(5.6f, 5.6f, 4.4f), 4, 8);
    k->Use("trim");
    k->Box(V(5.8f, 0, -30), V(1, 12, 2));
    k->Use("ghost");
    k->Sphere(V(5.4f, 0, -34), V(1.2f, 2.4f, 2.4f), 3, 6);  // light through a gap in the breastplate
    // A broad sword and a tower shield.
    k->Bind("hand_r");
    k->Use("trim");
    k->Box(V(2, 10.5f, -21), V(1.6f, 7.5f, 1.6f));
    k->Use("blade");
    k->Push(V(0, 10.5f, 0));
    k->Plate({{3, 19.5f}, {26, 19.8f}, {31, 21}, {26, 22.2f}, {3, 22.5f}}, 1.2f);
    k->Pop();
    k->Bind("arm_l");
    k->Use("shield");
    k->Box(V(2, -14.2f, -27), V(13, 1.6f, 19));
    k->Use("trim");
    k->Box(V(2, -15.1f, -27), V(2, 0.4f, 17));
    k->Box(V(2, -15.1f, -29), V(11, 0.4f, 2));
}

void BuildGraveCaller(kit::MeshKit* k) {
    HumanoidRig(k);
    k->Material("skin", Hex(0xB8C0A8));
    k->Material("top", Hex(0x2A3A2A));
    k->Material("legs", Hex(0x1E2A1E));
    k->Material("boots", Hex(0x1A1A14));
    k->Material("hair", Hex(0x1A1A14));
    k->Material("bone", Hex(0xE8E0C8));
    k->Material("glow", Hex(0x70FF70));
    k->Material("haft", Hex(0x3A2A1A));
    Build b;
    b.robe = true;
    b.hair = false;
    Humanoid(k, b);
    const float hz = HeadCentre(b);
    // A deep hood, a skull mask, a staff with a lantern of green fire.
    k->Bind("head");
    k->Use("top");
    k->Sphere(V(-1, 0, hz - 1), V(6.4f, 6.4f, 7), 4, 8);
    k->Use("bone");
    k->Box(V(4.6f, 0, hz + 0.5f), V(1.6f, 7, 7));
    k->Use("glow");
    k->Box(V(5.5f, -1.8f, hz - 0.5f), V(0.6f, 1.6f, 1.4f));
    k->Box(V(5.5f, 1.8f, hz - 0.5f), V(0.6f, 1.6f, 1.4f));
    k->Bind("spine");
    k->Use("bone");
    for (int i = 0; i < 4; i++) {
        const float a = -0.9f + 0.6f * static_cast<float>(i);
        k->Sphere(V(5 * std::cos(a) + 1, 9 * std::sin(a), -37), V(1.6f, 1.6f, 1.6f), 3, 6);  // a necklace of skulls
    }
    k->Bind("hand_r");
    k->Use("haft");
    k->Rod(V(1.5f, 10.5f, -4), V(1.5f, 10.5f, -44), 1.0f, 0.8f, 6);
    k->Rod(V(1.5f, 10.5f, -44), V(5.5f, 10.5f, -46), 0.8f, 0.8f, 5);
    k->Use("glow");
    k->Sphere(V(5.5f, 10.5f, -42), V(2.4f, 2.4f, 3.0f), 3, 6);
}

// ===================================================================== Projectiles
// Small and bright: a projectile must read against any floor.

void BuildVenomGlob(kit::MeshKit* k) {
    k->Material("venom", Hex(0x90F040));
    k->Sphere(V(0, 0, -4), V(4, 4, 4), 4, 8);
    k->Material("drop", Hex(0xD0FF90));
    k->Sphere(V(-3, 0, -4), V(2.4f, 2.4f, 2.4f), 3, 6);
}

void BuildMortarShell(kit::MeshKit* k) {
    k->Material("shell", Hex(0x3A3A40));
    k->Sphere(V(0, 0, -5), V(5, 5, 5), 4, 8);
    k->Material("glow", Hex(0xFF7A2A));
    k->Box(V(0, 0, -10.2f), V(2, 2, 1.2f));
    k->Box(V(5.1f, 0, -5), V(0.6f, 3, 3));
}

void BuildFireBomb(kit::MeshKit* k) {
    k->Material("bomb", Hex(0x2A2A30));
    k->Sphere(V(0, 0, -4), V(4, 4, 4), 4, 8);
    k->Material("fuse", Hex(0xFFA030));
    k->Rod(V(0, 0, -8), V(1, 0, -11), 0.7f, 0.7f, 4);
    k->Sphere(V(1, 0, -11.5f), V(1.4f, 1.4f, 1.4f), 3, 5);
}

void BuildWebShot(kit::MeshKit* k) {
    k->Material("web", Hex(0xE8E8F0));
    k->Sphere(V(0, 0, -4), V(5, 3.5f, 3.5f), 3, 8);
    k->Material("venom", Hex(0xC040FF));
    k->Sphere(V(2.5f, 0, -4), V(2, 2, 2), 3, 6);
}

}  // namespace

bool WriteBossModels() {
    struct Character {
        const char* path;
        void (*build)(kit::MeshKit*);
        const char* skeleton;
    };
    const Character characters[] = {
        {"models/bosses/troll-king", BuildTrollKing, "troll"},
        {"models/bosses/cave-troll", BuildCaveTroll, "troll"},
        {"models/bosses/mother-mireling", BuildMotherMireling, "mireling"},
        {"models/bosses/webmatron", BuildWebmatron, "spider"},
        {"models/bosses/iron-colossus", BuildMech, "mech"},
        {"models/bosses/sentry-walker", BuildSentryWalker, "sentry"},
        {"models/bosses/wurm", BuildWurm, "wurm"},
        {"models/bosses/flame-warlock", BuildFlameWarlock, "humanoid"},
        {"models/bosses/kobold-chieftain", BuildKoboldChieftain, "humanoid"},
        {"models/bosses/dark-elf-marksman", BuildDarkElfMarksman, "humanoid"},
        {"models/bosses/dark-elf-bladedancer", BuildDarkElfBladedancer, "humanoid"},
        {"models/bosses/high-cleric", BuildHighCleric, "humanoid"},
        {"models/bosses/living-armor", BuildLivingArmor, "humanoid"},
        {"models/bosses/grave-caller", BuildGraveCaller, "humanoid"},
        {"models/bosses/venom-glob", BuildVenomGlob, nullptr},
        {"models/bosses/mortar-shell", BuildMortarShell, nullptr},
        {"models/bosses/fire-bomb", BuildFireBomb, nullptr},
        {"models/bosses/web-shot", BuildWebShot, nullptr},
    };
    bool ok = true;
    for (const Character& c : characters) {
        kit::MeshKit k;
        c.build(&k);
        ok = kit::WriteModel(k, c.path, c.skeleton) && ok;
    }

    // The clips bind by bone name: a bare rig of each skeleton is what they are keyed on.
    kit::MeshKit troll, mireling, spider, mech, sentry, wurm;
    TrollRig(&troll);
    MirelingRig(&mireling);
    SpiderRig(&spider);
    MechRig(&mech);
    SentryRig(&sentry);
    WurmRig(&wurm);
    ClipSet set;
    TrollClips(troll, &set);
    MirelingClips(mireling, &set);
    SpiderClips(spider, &set);
    MechClips(mech, &set);
    SentryClips(sentry, &set);
    WurmClips(wurm, &set);
    for (const auto& clip : set.clips) {
        const std::string path = "models/animations/" + clip.first + ".anim";
        ok = kit::WriteClip(clip.second, path.c_str()) && ok;
    }
    return ok;
}

}  // namespace game_models
