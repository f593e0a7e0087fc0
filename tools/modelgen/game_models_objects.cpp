// The objects' art: props, destroyables, interactives, items, projectiles, traps, weapons and
// wall pieces, built with the art kit. Everything stands on z = 0 (up is -z), faces +x and is
// as big as its actor type's collider. The things with clips carry a small skeleton of their
// own ("chest", "gate", "lever", ...) and their clips live beside them in
// models/objects/animations.
//
// Colour comes from the materials. Wall pieces are drawn by the wall renderer, which gives every
// surface a white colour to fade it, so their look comes from textures alone: the biomes' wall
// textures, the grass ground for moss and plain grey or black for recesses. Flames, crystals and
// portals take colours many times brighter than white, so the lit shader leaves them bright in
// the darkest room.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/models/model.h"
#include "tools/modelgen/game_models.h"
#include "tools/modelgen/model_kit.h"

namespace game_models {

namespace {

using kit::Hex;
using kit::V;
using kit::Vec3;
using Profile = std::vector<std::pair<float, float>>;

const float kPi = 3.14159265358979f;

// ---- Palette ----

const uint32_t kWood = 0x8A5A32, kWoodDark = 0x553620, kWoodLight = 0xB58450;
const uint32_t kIron = 0x6A7078, kIronDark = 0x383C42, kSteel = 0xC9D2DC;
const uint32_t kGold = 0xE8B434, kBrass = 0xC89A48;
const uint32_t kStone = 0x8F8B84, kStoneDark = 0x5E5A55, kStoneLight = 0xB4AFA6;
const uint32_t kBone = 0xE8DEC6, kClay = 0xB8623A, kClayDark = 0x7A3A22;
const uint32_t kLeather = 0x6E4628, kParchment = 0xEAD9AA, kBlack = 0x141414;

// The wall textures (the levels' helper paints them) and the shared ones walls borrow.
const char* const kDungeonStone = "textures/walls/dungeon-stone.png";
const char* const kSewerBrick = "textures/walls/sewer-brick.png";
const char* const kCryptStone = "textures/walls/crypt-stone.png";
const char* const kPalaceMarble = "textures/walls/palace-marble.png";
const char* const kMossTexture = "ground-tiles/grass-diffuse.jpg";
const char* const kGreyTexture = "core_game_gfx/grey.png";
const char* const kBlackTexture = "models/textures/black.png";

void Mat(kit::MeshKit* k, const char* name, uint32_t hex) { k->Material(name, Hex(hex)); }

// A glowing material: a colour past white (the lit shader multiplies it by the light, which is
// seldom above a quarter in the dark).
void Glow(kit::MeshKit* k, const char* name, float r, float g, float b) { k->Material(name, kit::Rgb{r, g, b}); }

// A material whose look is its texture (white colour).
void Textured(kit::MeshKit* k, const char* name, const char* diffuse) {
    kit::MaterialSpec spec;
    spec.name = name;
    spec.diffuse = diffuse;
    k->Material(spec);
}

std::string ObjectPath(const char* name) { return std::string("models/objects/") + name; }
std::string ClipPath(const char* name) { return std::string("models/objects/animations/") + name + ".anim"; }

bool Write(const kit::MeshKit& k, const char* name, const char* skeleton = nullptr) {
    return kit::WriteModel(k, ObjectPath(name).c_str(), skeleton);
}

bool SaveClip(const kit::ClipKit& clip, const char* name) { return kit::WriteClip(clip, ClipPath(name).c_str()); }

// A horizontal ring (a torus of rods) around `centre`.
void Ring(kit::MeshKit* k, Vec3 centre, float radius, float tube, int segments = 12) {
    for (int i = 0; i < segments; i++) {
        const float a0 = 2.0f * kPi * i / segments, a1 = 2.0f * kPi * (i + 1) / segments;
        k->Rod(V(centre.x + radius * std::cos(a0), centre.y + radius * std::sin(a0), centre.z),
               V(centre.x + radius * std::cos(a1), centre.y + radius * std::sin(a1), centre.z), tube, tube, 5);
    }
}

// A ring standing in the x-z plane (a key's bow, a chain link).
void UprightRing(kit::MeshKit* k, Vec3 centre, float radius, float tube, int segments = 10) {
    for (int i = 0; i < segments; i++) {
        const float a0 = 2.0f * kPi * i / segments, a1 = 2.0f * kPi * (i + 1) / segments;
        k->Rod(V(centre.x + radius * std::cos(a0), centre.y, centre.z + radius * std::sin(a0)),
               V(centre.x + radius * std::cos(a1), centre.y, centre.z + radius * std::sin(a1)), tube, tube, 5);
    }
}

// A flame: an outer cone and a brighter core, standing on `base`.
void Flame(kit::MeshKit* k, Vec3 base, float radius, float height) {
    k->Use("flame");
    k->Lathe(base, {{0, 0}, {radius, 0.15f * height}, {0.8f * radius, 0.45f * height}, {0, height}}, 7);
    k->Use("flame_core");
    k->Lathe(V(base.x + 0.1f * radius, base.y, base.z - 0.05f * height),
             {{0, 0}, {0.55f * radius, 0.15f * height}, {0.4f * radius, 0.4f * height}, {0, 0.7f * height}}, 6);
}

void FlameMaterials(kit::MeshKit* k) {
    Glow(k, "flame", 5.0f, 1.8f, 0.35f);
    Glow(k, "flame_core", 6.0f, 4.2f, 1.2f);
}

// ---- Destroyables and crates ----

// A barrel of staves with iron hoops, radius r and height h.
void BarrelBody(kit::MeshKit* k, float r, float h, const char* staves, const char* hoops, const char* lid) {
    k->Use(staves);
    k->Lathe(V(0, 0, 0), {{0, 0}, {0.8f * r, 0}, {0.93f * r, 0.14f * h}, {r, 0.5f * h}, {0.93f * r, 0.86f * h}, {0.8f * r, h}},
             12);
    k->Use(lid);
    k->Cylinder(V(0, 0, -h + 0.2f), 0.76f * r, 0.76f * r, 0.8f, 12);
    k->Use(hoops);
    for (float t : {0.14f, 0.38f, 0.62f, 0.86f}) {
        const float bulge = t < 0.5f ? 0.93f + (t - 0.14f) / 0.36f * 0.07f : 1.0f - (t - 0.5f) / 0.36f * 0.07f;
        k->Cylinder(V(0, 0, -t * h + 1.3f), bulge * r + 0.5f, bulge * r + 0.5f, 2.6f, 12, false);
    }
}

bool WriteBarrel() {
    kit::MeshKit k;
    Mat(&k, "wood", kWood);
    Mat(&k, "iron", kIronDark);
    Mat(&k, "lid", kWoodDark);
    BarrelBody(&k, 18, 36, "wood", "iron", "lid");
    return Write(k, "barrel");
}

// The volatile barrel: red paint, a yellow warning band and a fuse on the lid.
bool WriteVolatileBarrel() {
    kit::MeshKit k;
    Mat(&k, "paint", 0xB02A1E);
    Mat(&k, "iron", kBlack);
    Mat(&k, "lid", kWoodDark);
    BarrelBody(&k, 18, 36, "paint", "iron", "lid");
    Mat(&k, "band", 0xF0C020);
    k.Cylinder(V(0, 0, -15), 18.4f, 18.4f, 6, 12, false);
    Mat(&k, "fuse", 0x2A2A2A);
    k.Rod(V(4, 2, -36.5f), V(6, 3, -42), 0.8f, 0.8f, 5);
    Glow(&k, "spark", 8.0f, 6.0f, 2.0f);
    k.Sphere(V(6.3f, 3.1f, -42.8f), V(1.4f, 1.4f, 1.4f), 3, 5);
    return Write(k, "volatile-barrel");
}

// Urns and pots: clay bodies turned on a lathe.
const Profile kUrnProfile = {{0, 0}, {6.5f, 0}, {10.5f, 6}, {11.8f, 12}, {9.5f, 19}, {5.2f, 23.5f}, {6.8f, 27}, {5.8f, 28}, {0, 28}};

bool WriteUrn(const char* name, uint32_t body, uint32_t band) {
    kit::MeshKit k;
    Mat(&k, "glaze", body);
    k.Lathe(V(0, 0, 0), kUrnProfile, 12);
    Mat(&k, "band", band);
    k.Cylinder(V(0, 0, -10.5f), 11.9f, 11.9f, 2.8f, 12, false);
    k.Cylinder(V(0, 0, -18.0f), 10.2f, 10.2f, 1.6f, 12, false);
    return Write(k, name);
}

bool WritePot() {
    kit::MeshKit k;
    Mat(&k, "clay", 0xC27A4A);
    k.Lathe(V(0, 0, 0), {{0, 0}, {7, 0}, {11.5f, 7}, {11, 14}, {7, 20}, {8, 23}, {7, 24}, {0, 24}}, 11);
    Mat(&k, "stripe", kClayDark);
    k.Cylinder(V(0, 0, -9), 11.7f, 11.7f, 2.0f, 11, false);
    return Write(k, "pot");
}

// A crate of width w (x and y) and height h: a lighter body inside a frame of dark edges and
// two diagonal braces on the sides.
void CrateBody(kit::MeshKit* k, Vec3 base, float w, float h) {
    const float e = 0.11f * w;  // the frame's width
    k->Use("boards");
    k->Box(V(base.x, base.y, base.z - 0.5f * h), V(w - 0.6f, w - 0.6f, h - 0.6f));
    k->Use("frame");
    for (int sx = -1; sx <= 1; sx += 2) {
        for (int sy = -1; sy <= 1; sy += 2) {
            k->Box(V(base.x + sx * (0.5f * w - 0.5f * e), base.y + sy * (0.5f * w - 0.5f * e), base.z - 0.5f * h),
                   V(e, e, h));
        }
    }
    for (float z : {base.z - 0.5f * e, base.z - h + 0.5f * e}) {
        k->Box(V(base.x, base.y - 0.5f * w + 0.5f * e, z), V(w, e, e));
        k->Box(V(base.x, base.y + 0.5f * w - 0.5f * e, z), V(w, e, e));
        k->Box(V(base.x - 0.5f * w + 0.5f * e, base.y, z), V(e, w, e));
        k->Box(V(base.x + 0.5f * w - 0.5f * e, base.y, z), V(e, w, e));
    }
    // Diagonal braces on the four sides.
    const float d = std::sqrt((w - 2 * e) * (w - 2 * e) + (h - 2 * e) * (h - 2 * e));
    const float angle = std::atan2(h - 2 * e, w - 2 * e) * 180.0f / kPi;
    for (int side = 0; side < 4; side++) {
        k->Push(base, V(0, 0, 90.0f * side));
        k->Push(V(0.5f * w - 0.2f, 0, -0.5f * h), V(angle, 0, 0));
        k->Box(V(0, 0, 0), V(0.8f, d, 0.8f * e));
        k->Pop();
        k->Pop();
    }
}

void CrateMaterials(kit::MeshKit* k) {
    Mat(k, "boards", kWoodLight);
    Mat(k, "frame", kWoodDark);
}

bool WriteCrate(const char* name, float w, float h) {
    kit::MeshKit k;
    CrateMaterials(&k);
    CrateBody(&k, V(0, 0, 0), w, h);
    return Write(k, name);
}

bool WriteCrateTall() {
    kit::MeshKit k;
    CrateMaterials(&k);
    CrateBody(&k, V(0, 0, 0), 25, 32);
    k.Push(V(0, 0, -32), V(0, 0, 17));
    CrateBody(&k, V(0, 0, 0), 22, 30);
    k.Pop();
    return Write(k, "crate-tall");
}

// ---- Chests (skinned: the lid opens) ----

void ChestRig(kit::MeshKit* k, float depth, float height) {
    k->Bone("root", "", V(0, 0, 0));
    k->Bone("lid", "root", V(-0.5f * depth, 0, -height));
}

// A chest `depth` deep (x), `width` wide (y), its box `height` tall under a rounded lid.
void BuildChest(kit::MeshKit* k, float depth, float width, float height, bool treasure) {
    ChestRig(k, depth, height);
    Mat(k, "wood", treasure ? 0x6A2E1E : kWood);
    Mat(k, "band", treasure ? kGold : kIronDark);
    Mat(k, "lock", treasure ? 0xF4D060 : kBrass);
    Mat(k, "inside", 0x2A1A10);
    k->Bind("root");
    k->Use("wood");
    k->Box(V(0, 0, -0.5f * height), V(depth, width, height));
    k->Use("inside");
    k->Box(V(0, 0, -height + 0.2f), V(depth - 2.4f, width - 2.4f, 0.6f));
    k->Use("band");
    // Bands around the box at both ends and a foot rim.
    for (int s = -1; s <= 1; s += 2) k->Box(V(0, s * (0.5f * width - 3.5f), -0.5f * height), V(depth + 0.8f, 2.4f, height + 0.4f));
    k->Box(V(0, 0, -1.0f), V(depth + 0.8f, width + 0.8f, 2.0f));
    if (treasure) {
        for (int sx = -1; sx <= 1; sx += 2)
            for (int sy = -1; sy <= 1; sy += 2)
                k->Box(V(sx * 0.5f * depth, sy * 0.5f * width, -0.5f * height), V(2.2f, 2.2f, height + 0.6f));
        Glow(k, "gold_pile", 2.2f, 1.7f, 0.5f);
        k->Sphere(V(0, 0, -height + 0.4f), V(0.42f * depth, 0.42f * width, 1.6f), 3, 8);
    }
    k->Use("lock");
    k->Box(V(0.5f * depth + 0.5f, 0, -height + 2.4f), V(1.4f, 4.2f, 4.8f));

    // The lid: a half-round barrel top on the hinge at the back edge.
    const float r = 0.5f * depth;
    Profile half;
    for (int i = 0; i <= 6; i++) {
        const float a = kPi * i / 6.0f;
        half.push_back({r * std::cos(a), 0.75f * r * std::sin(a)});
    }
    k->Bind("lid");
    k->Use("wood");
    k->Push(V(0, 0, -height));
    k->Plate(half, width);
    k->Use("band");
    for (int s = -1; s <= 1; s += 2) {
        k->Push(V(0, s * (0.5f * width - 3.5f), 0), V(0, 0, 0), V(1.06f, 1, 1.1f));
        k->Plate(half, 2.4f);
        k->Pop();
    }
    k->Use("lock");
    k->Box(V(r + 0.5f, 0, -0.6f), V(1.4f, 3.4f, 2.2f));
    k->Pop();
}

bool WriteChest(const char* name, float depth, float width, float height, bool treasure) {
    kit::MeshKit k;
    BuildChest(&k, depth, width, height, treasure);
    bool ok = Write(k, name, "chest");
    // The lid turns about the back hinge: a positive turn about y lifts the front.
    kit::ClipKit open(k, "chest", "open", 0.8f);
    open.Key("lid", 0.0f, V(0, 0, 0));
    open.Key("lid", 0.15f, V(0, -4, 0));
    open.Key("lid", 0.65f, V(0, 112, 0));
    open.Key("lid", 0.8f, V(0, 104, 0));
    ok = SaveClip(open, (std::string(name) + "-open").c_str()) && ok;
    return ok;
}

// The hub's stash: a large iron-bound chest that never opens, on little feet.
bool WriteStashChest() {
    kit::MeshKit k;
    Mat(&k, "wood", 0x4E6A8A);
    Mat(&k, "band", kIron);
    Mat(&k, "lock", kGold);
    k.Box(V(0, 0, -14), V(24, 32, 24));
    k.Use("band");
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) k.Box(V(sx * 11, sy * 15, -1.5f), V(4, 4, 3));
    for (float y : {-10.0f, 10.0f}) k.Box(V(0, y, -14), V(24.8f, 3, 24.8f));
    Profile half;
    for (int i = 0; i <= 6; i++) half.push_back({12 * std::cos(kPi * i / 6), 8 * std::sin(kPi * i / 6)});
    k.Push(V(0, 0, -26));
    k.Use("wood");
    k.Plate(half, 32);
    k.Use("band");
    for (float y : {-10.0f, 10.0f}) {
        k.Push(V(0, y, 0), V(0, 0, 0), V(1.05f, 1, 1.08f));
        k.Plate(half, 3);
        k.Pop();
    }
    k.Pop();
    k.Use("lock");
    k.Box(V(12.6f, 0, -23), V(1.6f, 6, 7));
    return Write(k, "stash-chest");
}

// ---- Exits and portals ----

// Stairs down: a stone rim around a dark stairwell whose steps darken as they go down, under an
// arch at the back with glowing runes. `final` trims it in gold with banners.
bool WriteLevelExit(const char* name, bool final) {
    kit::MeshKit k;
    Mat(&k, "stone", final ? 0xA49A88 : kStone);
    Mat(&k, "trim", final ? kGold : kStoneDark);
    Glow(&k, "rune", final ? 6.0f : 1.2f, final ? 4.2f : 3.6f, final ? 1.0f : 6.0f);
    // The rim: four slabs around a 56 x 56 opening.
    k.Use("stone");
    k.Box(V(0, -32, -1.5f), V(72, 8, 3));
    k.Box(V(0, 32, -1.5f), V(72, 8, 3));
    k.Box(V(-32, 0, -1.5f), V(8, 56, 3));
    k.Box(V(32, 0, -1.5f), V(8, 56, 3));
    // Steps from the front (+x) down to the back: each darker and lower.
    const uint32_t shades[5] = {0x6A665F, 0x4E4B46, 0x36342F, 0x22201D, 0x100F0E};
    for (int i = 0; i < 5; i++) {
        const std::string step = "step" + std::to_string(i);
        Mat(&k, step.c_str(), shades[i]);
        k.Box(V(22.4f - 11.2f * i, 0, -0.6f + 0.1f * i), V(11.2f, 56, 1.2f - 0.2f * i));
    }
    // Low side walls along the stairwell and the arch at the back.
    k.Use("stone");
    for (int s = -1; s <= 1; s += 2) k.Box(V(-4, s * 32, -7), V(64, 8, 8));
    for (int s = -1; s <= 1; s += 2) k.Box(V(-32, s * 32, -22), V(10, 10, 44));
    k.Box(V(-32, 0, -47), V(12, 74, 8));
    k.Use("trim");
    for (int s = -1; s <= 1; s += 2) k.Box(V(-32, s * 32, -44.5f), V(11, 11, 3));
    k.Box(V(-32, 0, -52), V(13, 76, 2));
    k.Use("rune");
    k.Box(V(-25.8f, 0, -47), V(0.6f, 22, 3));
    for (int s = -1; s <= 1; s += 2) k.Box(V(-26.8f, s * 32, -30), V(0.6f, 3, 12));
    if (final) {
        Mat(&k, "banner", 0xA01820);
        for (int s = -1; s <= 1; s += 2) {
            k.Push(V(-26.4f, s * 20, -43));
            k.Plate({{0, 0}, {0.6f, 0}, {0.6f, 20}, {0, 20}}, 8);
            k.Pop();
        }
        k.Use("trim");
        for (int s = -1; s <= 1; s += 2) k.Sphere(V(-32, s * 32, -56), V(4, 4, 4), 4, 8);
    }
    return Write(k, name);
}

// The level-clear portal: a ring of standing rune stones round a glowing pool on the floor.
bool WriteLevelClearPortal() {
    kit::MeshKit k;
    Mat(&k, "stone", kStoneDark);
    Glow(&k, "glow", 2.0f, 0.6f, 4.0f);
    Glow(&k, "core", 3.0f, 2.0f, 4.5f);
    k.Use("stone");
    for (int i = 0; i < 8; i++) {
        const float a = 2.0f * kPi * i / 8 + kPi / 8;
        k.Push(V(30 * std::cos(a), 30 * std::sin(a), 0), V(0, 0, a * 180.0f / kPi));
        k.TaperedBox(V(0, 0, 0), V(5, 7, i % 2 ? 12.0f : 9.0f), 0.7f, 0.6f);
        k.Pop();
    }
    k.Cylinder(V(0, 0, 0), 27, 26, 1.0f, 16, false);
    k.Use("glow");
    k.Cylinder(V(0, 0, -0.4f), 25, 25, 0.4f, 16);
    Ring(&k, V(0, 0, -1.2f), 25.5f, 1.4f, 16);
    k.Use("core");
    k.Cylinder(V(0, 0, -0.9f), 12, 12, 0.4f, 12);
    Ring(&k, V(0, 0, -1.5f), 18, 0.8f, 14);
    for (int i = 0; i < 8; i++) {
        const float a = 2.0f * kPi * i / 8 + kPi / 8;
        k.Box(V(27.4f * std::cos(a), 27.4f * std::sin(a), -6), V(1.2f, 1.2f, 4));
    }
    return Write(k, "level-clear-portal");
}

// ---- Altars, shrines and the hub's furniture ----

bool WriteChallengeAltar() {
    kit::MeshKit k;
    Mat(&k, "stone", kStoneDark);
    Mat(&k, "slab", kStone);
    Mat(&k, "steel", kSteel);
    Mat(&k, "grip", kLeather);
    Mat(&k, "bone", kBone);
    Glow(&k, "eyes", 7.0f, 1.0f, 0.6f);
    k.Use("stone");
    k.TaperedBox(V(0, 0, 0), V(40, 40, 8), 0.85f, 0.85f);
    k.TaperedBox(V(0, 0, -8), V(28, 28, 16), 0.8f, 0.8f);
    k.Use("slab");
    k.Box(V(0, 0, -26), V(30, 30, 4));
    k.Use("bone");
    k.Sphere(V(2, 0, -32.5f), V(5, 4.6f, 4.6f), 4, 8);
    k.Box(V(5.2f, 0, -29.2f), V(3, 5, 2.6f));
    k.Use("eyes");
    for (int s = -1; s <= 1; s += 2) k.Sphere(V(6.4f, s * 1.8f, -33), V(1.1f, 1.1f, 1.1f), 3, 5);
    // Two swords planted crossed behind the skull.
    for (int s = -1; s <= 1; s += 2) {
        k.Push(V(-7, s * 6, -28), V(s * 24.0f, 0, 0));
        k.Use("steel");
        k.Box(V(0, 0, -10), V(0.8f, 2.6f, 20));
        k.Use("grip");
        k.Box(V(0, 0, -20.8f), V(1.6f, 8, 1.4f));
        k.Box(V(0, 0, -24), V(1.4f, 1.4f, 5));
        k.Pop();
    }
    return Write(k, "challenge-altar");
}

// The blood altar: a dark stone block with a bowl of blood and runnels down its sides.
bool WriteCharacterPerkAltar() {
    kit::MeshKit k;
    Mat(&k, "stone", 0x4A4044);
    Mat(&k, "rim", 0x2E2628);
    Glow(&k, "blood", 2.4f, 0.16f, 0.12f);
    k.Use("stone");
    k.TaperedBox(V(0, 0, 0), V(34, 34, 6), 0.9f, 0.9f);
    k.Lathe(V(0, 0, -6), {{0, 0}, {11, 0}, {8, 12}, {9, 18}, {15, 24}, {16, 26}, {0, 26}}, 8);
    k.Use("rim");
    k.Cylinder(V(0, 0, -31.8f), 16.2f, 16.4f, 1.4f, 8, false);
    k.Use("blood");
    k.Cylinder(V(0, 0, -32.2f), 13.5f, 13.5f, 0.4f, 8);
    for (int i = 0; i < 4; i++) {
        const float a = kPi * 0.5f * i + 0.4f;
        k.Push(V(0, 0, 0), V(0, 0, a * 180.0f / kPi));
        k.Box(V(12.4f, 0, -26), V(0.8f, 2, 12));
        k.Pop();
    }
    return Write(k, "character-perk-altar");
}

// A healing fountain; the spent one, drunk from, holds dark, still water and a dull heart.
bool WriteHealingFountain(bool spent) {
    kit::MeshKit k;
    Mat(&k, "stone", kStoneLight);
    Mat(&k, "trim", kStone);
    if (spent) {
        Mat(&k, "water", 0x1C2A28);
        Mat(&k, "heart", 0x4A2626);
    } else {
        Glow(&k, "water", 0.6f, 2.6f, 2.0f);
        Glow(&k, "heart", 3.5f, 0.6f, 0.7f);
    }
    k.Use("stone");
    k.Lathe(V(0, 0, 0), {{0, 0}, {24, 0}, {24, 3}, {22, 4}, {23, 10}, {24, 12}, {0, 12}}, 14);
    k.Use("water");
    k.Cylinder(V(0, 0, -11.6f), 20.5f, 20.5f, 0.8f, 14);
    k.Use("trim");
    k.Lathe(V(0, 0, -12), {{4, 0}, {3, 8}, {6, 10}, {9, 12}, {9.5f, 13}, {0, 13}}, 10);
    k.Use("water");
    k.Cylinder(V(0, 0, -24.6f), 8, 8, 0.6f, 10);
    k.Rod(V(0, 0, -25), V(0, 0, -31), 1.4f, 0.4f, 6);
    k.Use("heart");
    k.Sphere(V(0, 0, -29), V(2.4f, 2.4f, 2.4f), 4, 6);
    return Write(k, spent ? "healing-fountain-spent" : "healing-fountain");
}

bool WriteUpgradeShrine() {
    kit::MeshKit k;
    Mat(&k, "stone", kStoneLight);
    Mat(&k, "gold", kGold);
    Glow(&k, "coin_glow", 6.0f, 4.6f, 1.2f);
    k.Use("stone");
    k.TaperedBox(V(0, 0, 0), V(30, 30, 5), 0.9f, 0.9f);
    k.TaperedBox(V(0, 0, -5), V(16, 16, 18), 0.75f, 0.75f);
    k.Use("gold");
    k.Box(V(0, 0, -24), V(16, 16, 2));
    Ring(&k, V(0, 0, -25), 7, 0.8f, 10);
    k.Use("coin_glow");
    k.Rod(V(0, -0.8f, -31), V(0, 0.8f, -31), 5, 5, 12);
    k.Use("gold");
    for (int i = 0; i < 4; i++) {
        const float a = kPi * 0.5f * i;
        k.Rod(V(6 * std::cos(a), 6 * std::sin(a), -25), V(3 * std::cos(a), 3 * std::sin(a), -27.5f), 0.7f, 0.5f, 4);
    }
    return Write(k, "upgrade-shrine");
}

// A lectern: a slanted desk on a post.
void Lectern(kit::MeshKit* k, float height) {
    k->Use("wood");
    k->Box(V(0, 0, -1.5f), V(16, 20, 3));
    k->TaperedBox(V(0, 0, -3), V(6, 8, height - 8), 0.7f, 0.7f);
    k->Push(V(0, 0, -(height - 3)), V(0, -22, 0));
    k->Box(V(0, 0, 0), V(18, 22, 2.5f));
    k->Pop();
}

bool WriteBestiaryLectern() {
    kit::MeshKit k;
    Mat(&k, "wood", kWoodDark);
    Mat(&k, "cover", 0x3E5A2A);
    Mat(&k, "pages", kParchment);
    Mat(&k, "bone", kBone);
    Lectern(&k, 20);
    k.Push(V(0, 0, -18.8f), V(0, -22, 0));
    k.Use("cover");
    k.Box(V(0, 0, -0.9f), V(15, 24, 1.2f));
    k.Use("pages");
    for (int s = -1; s <= 1; s += 2) {
        k.Push(V(0, s * 5.6f, -1.6f), V(s * -6.0f, 0, 0));
        k.Box(V(0, 0, 0), V(13, 10.8f, 1.2f));
        k.Pop();
    }
    k.Pop();
    k.Use("bone");
    k.Sphere(V(-4, 0, -27.5f), V(3.2f, 3, 3), 4, 7);
    return Write(k, "bestiary-lectern");
}

bool WritePerkCollection() {
    kit::MeshKit k;
    Mat(&k, "wood", kWoodDark);
    Mat(&k, "cover", 0x5A2A6E);
    Mat(&k, "pages", kParchment);
    Mat(&k, "gold", kGold);
    Glow(&k, "gem", 3.8f, 1.6f, 6.0f);
    Lectern(&k, 20);
    k.Push(V(0, 0, -18.8f), V(0, -22, 0));
    k.Use("pages");
    k.Box(V(0, 0, -2.4f), V(13, 19, 3.2f));
    k.Use("cover");
    k.Box(V(0, 0, -0.9f), V(14.5f, 20.5f, 1.0f));
    k.Box(V(0, 0, -4.4f), V(14.5f, 20.5f, 1.0f));
    k.Box(V(-7, 0, -2.6f), V(1.2f, 20.5f, 4.4f));
    k.Use("gold");
    k.Box(V(0, 0, -5.0f), V(6, 6, 0.6f));
    k.Use("gem");
    k.Sphere(V(0, 0, -5.8f), V(2.2f, 2.2f, 1.4f), 3, 6);
    k.Pop();
    return Write(k, "perk-collection");
}

bool WriteWorldMapTable() {
    kit::MeshKit k;
    Mat(&k, "wood", kWood);
    Mat(&k, "map", kParchment);
    Mat(&k, "ink", 0x6A4A2A);
    Mat(&k, "flag", 0xC02020);
    Glow(&k, "candle", 6.0f, 4.0f, 1.2f);
    Mat(&k, "wax", 0xEFE6D2);
    k.Use("wood");
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) k.Box(V(sx * 10, sy * 14, -10), V(3, 3, 20));
    k.Box(V(0, 0, -21), V(26, 34, 2.5f));
    k.Box(V(0, 0, -8), V(22, 2, 2));
    k.Use("map");
    k.Push(V(0, 0, -22.5f), V(0, 0, 8));
    k.Box(V(0, 0, -0.3f), V(20, 26, 0.6f));
    k.Use("ink");
    k.Box(V(2, -4, -0.7f), V(8, 1, 0.3f));
    k.Box(V(-3, 5, -0.7f), V(1, 9, 0.3f));
    k.Box(V(-5, -6, -0.7f), V(5, 5, 0.3f));
    k.Use("flag");
    k.Rod(V(4, 6, -0.6f), V(4, 6, -7), 0.3f, 0.3f, 4);
    k.Push(V(4, 6, -7));
    k.Plate({{0, 0}, {4, -1.5f}, {0, -3}}, 0.3f);
    k.Pop();
    k.Pop();
    k.Use("wax");
    k.Cylinder(V(-9, -13, -22.2f), 1.3f, 1.3f, 4, 6);
    k.Use("candle");
    k.Lathe(V(-9, -13, -26.2f), {{0, 0}, {0.9f, 0.8f}, {0, 3}}, 5);
    return Write(k, "world-map-table");
}

// A winch: a rope drum between two posts with a crank.
bool WriteWinch() {
    kit::MeshKit k;
    Mat(&k, "wood", kWood);
    Mat(&k, "iron", kIronDark);
    Mat(&k, "rope", 0xC8AE78);
    k.Use("wood");
    k.Box(V(0, 0, -1.5f), V(20, 26, 3));
    for (int s = -1; s <= 1; s += 2) k.Box(V(0, s * 10, -15), V(6, 3, 26));
    k.Use("rope");
    k.Rod(V(0, -8.4f, -20), V(0, 8.4f, -20), 5, 5, 10);
    k.Use("wood");
    for (int s = -1; s <= 1; s += 2) k.Rod(V(0, s * 7.8f, -20), V(0, s * 8.6f, -20), 6.2f, 6.2f, 10);
    k.Use("iron");
    k.Rod(V(0, -12, -20), V(0, 14, -20), 1, 1, 6);
    k.Rod(V(0, 14, -20), V(0, 14, -29), 0.9f, 0.9f, 5);
    k.Rod(V(0, 14, -29), V(0, 18, -29), 1.1f, 1.1f, 5);
    k.Use("rope");
    k.Rod(V(3, 0, -24), V(12, 0, -2), 0.8f, 0.8f, 5);
    return Write(k, "interactive-winch");
}

bool WriteWeaponRack() {
    kit::MeshKit k;
    Mat(&k, "wood", kWoodDark);
    Mat(&k, "steel", kSteel);
    Mat(&k, "haft", kWoodLight);
    Mat(&k, "grip", kLeather);
    k.Use("wood");
    k.Box(V(0, 0, -1.5f), V(14, 36, 3));
    for (int s = -1; s <= 1; s += 2) k.Box(V(-3, s * 16, -19), V(4, 4, 38));
    k.Box(V(-3, 0, -34), V(4, 36, 3));
    k.Box(V(-3, 0, -12), V(4, 36, 3));
    // A sword, an axe and a spear leaning on the bars.
    k.Push(V(1, -9, 0), V(0, -8, 0));
    k.Use("steel");
    k.Box(V(0, 0, -22), V(0.8f, 3, 26));
    k.Use("grip");
    k.Box(V(0, 0, -8.5f), V(1.6f, 8, 1.4f));
    k.Box(V(0, 0, -5), V(1.4f, 1.4f, 6));
    k.Pop();
    k.Push(V(1, 1, 0), V(0, -6, 0));
    k.Use("haft");
    k.Rod(V(0, 0, 0), V(0, 0, -36), 0.9f, 0.9f, 5);
    k.Use("steel");
    k.Push(V(0, 0, -31));
    k.Plate({{0, 0}, {6, -2}, {7, 3}, {6, 8}, {0, 6}}, 0.8f);
    k.Pop();
    k.Pop();
    k.Push(V(1, 10, 0), V(0, -5, 0));
    k.Use("haft");
    k.Rod(V(0, 0, 0), V(0, 0, -44), 0.8f, 0.8f, 5);
    k.Use("steel");
    k.Lathe(V(0, 0, -44), {{0, 0}, {1.8f, 1.5f}, {0, 7}}, 4);
    k.Pop();
    return Write(k, "weapon-rack");
}

// A suit of armour on a stand.
bool WriteArmor() {
    kit::MeshKit k;
    Mat(&k, "wood", kWoodDark);
    Mat(&k, "plate", kSteel);
    Mat(&k, "dark", kIronDark);
    Mat(&k, "cloth", 0x8A2020);
    k.Use("wood");
    k.Cylinder(V(0, 0, 0), 11, 10, 3, 8);
    k.Rod(V(0, 0, -3), V(0, 0, -30), 1.4f, 1.4f, 6);
    k.Use("cloth");
    k.TaperedBox(V(0, 0, -20), V(9, 15, 8), 0.9f, 0.9f);
    k.Use("plate");
    k.TaperedBox(V(0, 0, -26), V(10, 16, 13), 1.1f, 1.2f);
    k.Box(V(4.6f, 0, -32), V(2, 12, 8));
    for (int s = -1; s <= 1; s += 2) k.Sphere(V(0, s * 10.5f, -38), V(4.4f, 4.4f, 3.4f), 3, 7);
    k.Sphere(V(0, 0, -44), V(4.8f, 4.6f, 5), 4, 8);
    k.Use("dark");
    k.Box(V(4.2f, 0, -44), V(1.4f, 6.4f, 1.2f));
    k.Box(V(0, 0, -39.2f), V(7, 9, 1.6f));
    return Write(k, "armor");
}

// A deed: a rolled parchment with a red seal on a small lectern.
bool WriteDeed() {
    kit::MeshKit k;
    Mat(&k, "wood", kWood);
    Mat(&k, "paper", kParchment);
    Glow(&k, "seal", 2.6f, 0.3f, 0.2f);
    Mat(&k, "ribbon", 0xB02424);
    k.Use("wood");
    k.Cylinder(V(0, 0, 0), 8, 7, 2.5f, 8);
    k.Rod(V(0, 0, -2.5f), V(0, 0, -19), 1.6f, 1.2f, 6);
    k.Box(V(0, 0, -20), V(10, 14, 2));
    k.Use("paper");
    k.Rod(V(0, -8, -24), V(0, 8, -24), 3.2f, 3.2f, 8);
    k.Use("ribbon");
    k.Rod(V(0, -1.2f, -24), V(0, 1.2f, -24), 3.5f, 3.5f, 8);
    k.Use("seal");
    k.Rod(V(3.2f, 0, -24), V(4.4f, 0, -24), 1.8f, 1.8f, 6);
    return Write(k, "deed");
}

// ---- The seated skeleton that offers perks (skinned: it slumps when picked) ----

bool WritePerkSkeleton() {
    kit::MeshKit k;
    k.Bone("root", "", V(0, 0, 0));
    k.Bone("spine", "root", V(-3, 0, -8));
    k.Bone("head", "spine", V(-4, 0, -24));
    k.Bone("arm_l", "spine", V(-4, -6, -22));
    k.Bone("arm_r", "spine", V(-4, 6, -22));
    Mat(&k, "bone", kBone);
    Mat(&k, "stone", kStoneDark);
    Mat(&k, "cloth", 0x4A3A5A);
    Glow(&k, "orb", 3.6f, 1.8f, 6.0f);
    Mat(&k, "socket", kBlack);
    k.Bind("root");
    k.Use("stone");
    k.Box(V(-5, 0, -4), V(16, 22, 8));
    k.Box(V(-12, 0, -18), V(4, 22, 28));
    k.Use("bone");
    for (int s = -1; s <= 1; s += 2) {
        k.Rod(V(-3, s * 4, -9), V(7, s * 4.5f, -9), 1.3f, 1.1f, 5);
        k.Rod(V(7, s * 4.5f, -9), V(8, s * 4.5f, -1), 1.1f, 1.0f, 5);
        k.Box(V(9.5f, s * 4.5f, -0.8f), V(4, 2.6f, 1.6f));
    }
    k.Use("cloth");
    k.Box(V(-2, 0, -9), V(9, 12, 3));
    k.Bind("spine");
    k.Use("bone");
    k.Rod(V(-3, 0, -8), V(-4, 0, -24), 1.1f, 1.1f, 5);
    for (int i = 0; i < 4; i++) {
        const float z = -12.5f - 2.8f * i;
        k.Lathe(V(-3.6f, 0, z + 0.6f), {{4.6f - 0.3f * i, 0}, {4.8f - 0.3f * i, 0.6f}, {4.6f - 0.3f * i, 1.2f}}, 8);
    }
    k.Bind("head");
    k.Sphere(V(-3, 0, -29), V(4, 3.7f, 4), 4, 8);
    k.Box(V(-0.4f, 0, -25.8f), V(3, 4.4f, 2));
    k.Use("socket");
    for (int s = -1; s <= 1; s += 2) k.Sphere(V(0.4f, s * 1.5f, -29.2f), V(1.0f, 1.0f, 1.1f), 3, 5);
    k.Use("bone");
    for (int s = -1; s <= 1; s += 2) {
        k.Bind(s < 0 ? "arm_l" : "arm_r");
        k.Rod(V(-4, s * 6, -22), V(0, s * 6.5f, -13), 1.0f, 0.9f, 5);
        k.Rod(V(0, s * 6.5f, -13), V(5, s * 2.5f, -13.5f), 0.9f, 0.8f, 5);
    }
    k.Bind("root");
    k.Use("orb");
    k.Sphere(V(6, 0, -15), V(3, 3, 3), 4, 7);
    bool ok = Write(k, "perk-skeleton", "perk-skeleton");
    kit::ClipKit idle(k, "perk-skeleton", "idle", 2.0f);
    idle.Key("head", 0.0f, V(0, -4, -4));
    idle.Key("head", 1.0f, V(0, -9, 4));
    idle.Key("spine", 0.0f, V(0, 0, 0));
    idle.Key("spine", 1.0f, V(0, -2, 0));
    idle.Loop();
    ok = SaveClip(idle, "perk-skeleton-idle") && ok;
    kit::ClipKit pick(k, "perk-skeleton", "pick", 0.8f);
    pick.Key("head", 0.0f, V(0, -4, -4));
    pick.Key("head", 0.8f, V(14, -34, 10));
    pick.Key("spine", 0.0f, V(0, 0, 0));
    pick.Key("spine", 0.8f, V(0, -14, 0));
    pick.Key("arm_l", 0.0f, V(0, 0, 0));
    pick.Key("arm_l", 0.8f, V(-12, -16, 0));
    pick.Key("arm_r", 0.0f, V(0, 0, 0));
    pick.Key("arm_r", 0.8f, V(12, -16, 0));
    ok = SaveClip(pick, "perk-skeleton-pick") && ok;
    return ok;
}

// ---- Potions and pick-ups ----

// Pick-ups are drawn one and a half to two and a half times their real size (their colliders
// stay): small things must still read on a phone's screen from the game camera.
const float kPotionScale = 1.6f, kCoinScale = 1.7f, kCrystalScale = 1.7f, kKeyScale = 2.2f, kGemScale = 1.8f;

bool WritePotion(const char* name, bool full) {
    kit::MeshKit k;
    Glow(&k, "liquid", 2.6f, 0.25f, 0.25f);
    Mat(&k, "glass", 0xF0E4E4);
    Mat(&k, "cork", full ? kGold : kWoodLight);
    k.Push(V(0, 0, 0), {}, V(kPotionScale, kPotionScale, kPotionScale));
    if (full) {
        k.Use("liquid");
        k.Lathe(V(0, 0, 0), {{0, 0}, {3.4f, 0}, {5.6f, 3.5f}, {5.6f, 6.5f}, {3, 9.5f}, {1.6f, 10.5f}, {0, 10.5f}}, 10);
        k.Use("glass");
        k.Cylinder(V(0, 0, -10.2f), 1.9f, 1.9f, 2.2f, 8);
        k.Use("cork");
        k.Cylinder(V(0, 0, -12.2f), 2.4f, 1.8f, 1.8f, 8);
        Ring(&k, V(0, 0, -6.5f), 5.7f, 0.6f, 10);
    } else {
        k.Use("liquid");
        k.Lathe(V(0, 0, 0), {{0, 0}, {3.6f, 0}, {4.6f, 2.5f}, {4.2f, 6}, {1.5f, 8}, {0, 8}}, 8);
        k.Use("glass");
        k.Cylinder(V(0, 0, -7.8f), 1.5f, 1.5f, 2.4f, 6);
        k.Use("cork");
        k.Cylinder(V(0, 0, -10), 1.8f, 1.6f, 1.8f, 6);
    }
    k.Pop();
    return Write(k, name);
}

bool WriteCoin() {
    kit::MeshKit k;
    Glow(&k, "gold", 1.9f, 1.45f, 0.35f);
    Mat(&k, "face", 0xC89A28);
    k.Push(V(0, 0, 0), {}, V(kCoinScale, kCoinScale, kCoinScale));
    k.Use("gold");
    k.Rod(V(0, -0.8f, -6), V(0, 0.8f, -6), 5, 5, 12);
    k.Use("face");
    k.Rod(V(0, -1.0f, -6), V(0, 1.0f, -6), 2.4f, 2.4f, 6);
    k.Pop();
    return Write(k, "coin");
}

bool WriteCoinStack() {
    kit::MeshKit k;
    Glow(&k, "gold", 1.9f, 1.45f, 0.35f);
    Mat(&k, "edge", 0xC89A28);
    const float offsets[5][2] = {{0, 0}, {0.8f, 0.4f}, {-0.5f, 0.7f}, {0.3f, -0.6f}, {-0.2f, 0.1f}};
    for (int i = 0; i < 5; i++) {
        k.Use(i % 2 ? "edge" : "gold");
        k.Cylinder(V(offsets[i][0] - 2, offsets[i][1], -1.4f * i), 5, 5, 1.4f, 12);
    }
    k.Use("gold");
    k.Rod(V(4.5f, -0.7f, -5), V(4.5f, 0.7f, -5), 5, 5, 12);
    return Write(k, "coin-stack");
}

// A blood crystal: three red shards from one point.
void CrystalCluster(kit::MeshKit* k, float z, float size) {
    const float lean[3][2] = {{0, 0}, {24, 0}, {-20, 14}};
    for (int i = 0; i < 3; i++) {
        const float s = i == 0 ? size : 0.65f * size;
        k->Push(V(0, 0, z), V(lean[i][0], lean[i][1], 60.0f * i));
        k->Lathe(V(0, 0, 0.2f * s), {{0, 0}, {0.32f * s, 0.25f * s}, {0.28f * s, 0.75f * s}, {0, 1.05f * s}}, 5);
        k->Pop();
    }
}

bool WriteBloodCrystal() {
    kit::MeshKit k;
    Glow(&k, "crystal", 3.0f, 0.3f, 0.45f);
    k.Push(V(0, 0, 0), {}, V(kCrystalScale, kCrystalScale, kCrystalScale));
    CrystalCluster(&k, -1.5f, 12);
    k.Pop();
    return Write(k, "blood-crystal");
}

// ---- Keys ----

bool WriteKey(const char* name, bool skeleton) {
    kit::MeshKit k;
    if (skeleton) {
        Mat(&k, "metal", kBone);
        Mat(&k, "detail", kBlack);
    } else {
        Glow(&k, "metal", 2.6f, 0.4f, 0.35f);
        Mat(&k, "detail", kGold);
    }
    // Built upright in the x-z plane, its bow on top, then leant back (toward -y) on its bit so
    // its face, not its edge, shows to the camera above.
    k.Push(V(0, 0, 0), V(-55, 0, 0), V(kKeyScale, kKeyScale, kKeyScale));
    k.Use("metal");
    if (skeleton) {
        k.Sphere(V(0, 0, -13), V(3.4f, 2.4f, 3.2f), 4, 7);
        k.Use("detail");
        for (int s = -1; s <= 1; s += 2) k.Sphere(V(s * 1.3f, -2.0f, -13.4f), V(0.9f, 0.7f, 1.0f), 3, 5);
        k.Use("metal");
    } else {
        UprightRing(&k, V(0, 0, -13), 3, 1.0f, 10);
        k.Use("detail");
        k.Rod(V(0, -0.5f, -13), V(0, 0.5f, -13), 1.2f, 1.2f, 6);
        k.Use("metal");
    }
    k.Rod(V(0, 0, -9.5f), V(0, 0, -1.5f), 1.1f, 1.1f, 6);
    k.Box(V(1.9f, 0, -2.2f), V(3.0f, 1.6f, 1.6f));
    k.Box(V(1.5f, 0, -4.6f), V(2.2f, 1.6f, 1.4f));
    k.Use("detail");
    k.Box(V(0, 0, -9.2f), V(2.8f, 2.0f, 1.0f));
    k.Pop();
    return Write(k, name);
}

// ---- Projectiles ----

bool WriteArrow(const char* name, uint32_t fletching) {
    kit::MeshKit k;
    Mat(&k, "shaft", kWoodLight);
    Mat(&k, "head", kSteel);
    Mat(&k, "fletching", fletching);
    // Longer and thicker than a real arrow, with broad vanes, so it reads in flight; two of
    // the three vanes stand above the shaft.
    k.Use("shaft");
    k.Rod(V(-17, 0, 0), V(14, 0, 0), 1.4f, 1.4f, 6);
    k.Use("head");
    k.Rod(V(13, 0, 0), V(22, 0, 0), 3.6f, 0, 4);
    k.Use("fletching");
    for (int i = 0; i < 3; i++) {
        k.Push(V(-16.5f, 0, 0), V(60.0f + 120.0f * i, 0, 0));
        k.Plate({{0, 0.8f}, {10, 0.8f}, {1.5f, 5.8f}, {-2, 5.8f}}, 0.6f);
        k.Pop();
    }
    return Write(k, name);
}

// A ball of fire with a tail trailing behind (-x).
bool WriteFireball(const char* name, bool orb) {
    kit::MeshKit k;
    FlameMaterials(&k);
    Glow(&k, "ember", 4.5f, 1.1f, 0.25f);
    if (orb) {
        // The player's orb: bigger than the foes' fireballs, a white-hot core bulging out of
        // its ember shell at the front and on top, and tongues of flame all round.
        Glow(&k, "orb_core", 9.0f, 7.5f, 3.5f);
        k.Push(V(0, 0, 0), {}, V(1.5f, 1.5f, 1.5f));
        k.Use("ember");
        k.Sphere(V(-1.6f, 0, 0.6f), V(5.6f, 5.6f, 5.6f), 5, 8);
        k.Use("orb_core");
        k.Sphere(V(0.9f, 0, -0.9f), V(4.6f, 4.6f, 4.6f), 4, 8);
        k.Use("flame");
        for (int i = 0; i < 6; i++) {
            k.Push(V(-1.0f, 0, 0), V(0, 60.0f * i + 20, 35.0f * i));
            k.Lathe(V(0, 0, -4.5f), {{0, 0}, {2.4f, 1}, {0, 5.5f}}, 5);
            k.Pop();
        }
        k.Pop();
        return Write(k, name);
    }
    k.Use("ember");
    k.Sphere(V(0, 0, 0), V(5.5f, 5.5f, 5.5f), 5, 8);
    k.Use("flame_core");
    k.Sphere(V(0.8f, 0, 0), V(3.8f, 3.8f, 3.8f), 4, 7);
    k.Use("flame");
    {
        k.Rod(V(-2, 0, 0), V(-14, 0, 0), 4.6f, 0.2f, 7);
    }
    return Write(k, name);
}

// The player's skull, as big as its collider and resting on the ground.
void BuildSkull(kit::MeshKit* k, float z) {
    Mat(k, "bone", kBone);
    Mat(k, "socket", kBlack);
    k->Use("bone");
    k->Sphere(V(-0.5f, 0, z - 1.5f), V(6, 5.4f, 5.6f), 5, 9);
    k->Box(V(2.6f, 0, z + 3.4f), V(5, 6.4f, 2.6f));
    k->Use("socket");
    for (int s = -1; s <= 1; s += 2) k->Sphere(V(4.6f, s * 2.2f, z - 1.2f), V(1.5f, 1.5f, 1.7f), 3, 6);
    k->Lathe(V(5.4f, 0, z + 1.6f), {{0, 0}, {0.9f, 0}, {0, 1.8f}}, 3);
    for (int i = -2; i <= 2; i++) k->Box(V(5.1f, 0.95f * i, z + 3.9f), V(0.4f, 0.35f, 1.4f));
}

bool WriteSkull() {
    kit::MeshKit k;
    BuildSkull(&k, -7);
    return Write(k, "skull");
}

// ---- Traps ----

bool WriteSpikePlate() {
    kit::MeshKit k;
    k.Bone("root", "", V(0, 0, 0));
    k.Bone("spikes", "root", V(0, 0, 0));
    Mat(&k, "plate", kIron);
    Mat(&k, "holes", kBlack);
    Mat(&k, "spike", kSteel);
    Mat(&k, "rust", 0x7A3A22);
    k.Bind("root");
    k.Use("plate");
    k.TaperedBox(V(0, 0, 0), V(40, 40, 1.6f), 0.96f, 0.96f);
    k.Use("rust");
    k.Box(V(0, 0, -1.0f), V(34, 34, 0.4f));
    k.Use("holes");
    for (int ix = 0; ix < 4; ix++)
        for (int iy = 0; iy < 4; iy++) k.Box(V(-12.0f + 8 * ix, -12.0f + 8 * iy, -1.3f), V(3.0f, 3.0f, 0.2f));
    k.Bind("spikes");
    k.Use("spike");
    for (int ix = 0; ix < 4; ix++)
        for (int iy = 0; iy < 4; iy++) k.Lathe(V(-12.0f + 8 * ix, -12.0f + 8 * iy, 0.5f), {{0, 0}, {1.4f, 0}, {0, 11}}, 4);
    bool ok = Write(k, "spike-plate", "spike-plate");
    // Down, the spikes sink below the plate (and the floor).
    kit::ClipKit up(k, "spike-plate", "spikes_up", 0.25f);
    up.Key("spikes", 0.0f, V(0, 0, 0), V(0, 0, 11));
    up.Key("spikes", 0.12f, V(0, 0, 0), V(0, 0, -0.8f));
    up.Key("spikes", 0.25f, V(0, 0, 0), V(0, 0, 0));
    ok = SaveClip(up, "spike-plate-up") && ok;
    kit::ClipKit down(k, "spike-plate", "spikes_down", 0.5f);
    down.Key("spikes", 0.0f, V(0, 0, 0), V(0, 0, 0));
    down.Key("spikes", 0.5f, V(0, 0, 0), V(0, 0, 11));
    ok = SaveClip(down, "spike-plate-down") && ok;
    return ok;
}

bool WriteBladeTrap() {
    kit::MeshKit k;
    k.Bone("root", "", V(0, 0, 0));
    k.Bone("blades", "root", V(0, 0, 0));
    Mat(&k, "rim", kStoneDark);
    Mat(&k, "pit", kBlack);
    Mat(&k, "iron", kIron);
    Mat(&k, "blade", kSteel);
    Mat(&k, "warning", 0xB08A20);
    k.Bind("root");
    k.Use("rim");
    k.Lathe(V(0, 0, 0), {{30, 0}, {30, 1.2f}, {27, 2}, {24, 2}, {24, 0.6f}}, 16);
    k.Use("pit");
    k.Cylinder(V(0, 0, -0.3f), 24, 24, 0.2f, 16);
    k.Use("warning");
    for (int i = 0; i < 8; i++) {
        const float a = 2.0f * kPi * i / 8;
        k.Push(V(27 * std::cos(a), 27 * std::sin(a), -2), V(0, 0, a * 180.0f / kPi));
        k.Box(V(0, 0, -0.1f), V(2.4f, 4, 0.3f));
        k.Pop();
    }
    k.Use("iron");
    k.Cylinder(V(0, 0, -0.4f), 4, 3, 3, 8);
    k.Bind("blades");
    k.Use("blade");
    k.Push(V(0, 0, 9));
    for (int i = 0; i < 3; i++) {
        k.Push(V(0, 0, -1), V(0, 0, 120.0f * i));
        k.Plate({{2, 0}, {22, 1}, {22, 4}, {14, 9}, {2, 5}}, 0.8f);
        k.Pop();
    }
    k.Use("iron");
    k.Cylinder(V(0, 0, -1), 3, 3, 6, 8);
    k.Pop();
    bool ok = Write(k, "blade-trap", "blade-trap");
    // The blades wait below the floor with their tips showing; triggered they spring up, sweep
    // round and sink back as the trap rearms.
    kit::ClipKit triggered(k, "blade-trap", "triggered", 1.0f);
    triggered.Key("blades", 0.0f, V(0, 0, 0), V(0, 0, 0));
    triggered.Key("blades", 0.08f, V(0, 0, 30), V(0, 0, -10));
    triggered.Key("blades", 0.6f, V(0, 0, 360), V(0, 0, -9));
    triggered.Key("blades", 0.85f, V(0, 0, 360), V(0, 0, -9));
    triggered.Key("blades", 1.0f, V(0, 0, 360), V(0, 0, 0));
    ok = SaveClip(triggered, "blade-trap-triggered") && ok;
    kit::ClipKit reload(k, "blade-trap", "reload", 0.5f);
    reload.Key("blades", 0.0f, V(0, 0, 0), V(0, 0, 0));
    reload.Key("blades", 0.2f, V(0, 0, 0), V(0, 0, -1.5f));
    reload.Key("blades", 0.5f, V(0, 0, 0), V(0, 0, 0));
    ok = SaveClip(reload, "blade-trap-reload") && ok;
    return ok;
}

bool WritePressurePlate() {
    kit::MeshKit k;
    k.Bone("root", "", V(0, 0, 0));
    k.Bone("plate", "root", V(0, 0, 0));
    Mat(&k, "frame", kStoneDark);
    Mat(&k, "plate", kStone);
    Mat(&k, "mark", 0x8A6A3A);
    k.Bind("root");
    k.Use("frame");
    for (int s = -1; s <= 1; s += 2) {
        k.Box(V(0, s * 15, -0.6f), V(32, 2, 1.2f));
        k.Box(V(s * 15, 0, -0.6f), V(2, 28, 1.2f));
    }
    k.Bind("plate");
    k.Use("plate");
    k.TaperedBox(V(0, 0, 0), V(27.6f, 27.6f, 2.2f), 0.94f, 0.94f);
    k.Use("mark");
    k.Box(V(0, 0, -2.3f), V(12, 2, 0.3f));
    k.Box(V(0, 0, -2.3f), V(2, 12, 0.3f));
    bool ok = Write(k, "pressure-plate", "pressure-plate");
    // Pressed, the plate sinks and stays down until the trap springs back a second later.
    kit::ClipKit triggered(k, "pressure-plate", "triggered", 1.0f);
    triggered.Key("plate", 0.0f, V(0, 0, 0), V(0, 0, 0));
    triggered.Key("plate", 0.1f, V(0, 0, 0), V(0, 0, 1.8f));
    triggered.Key("plate", 1.0f, V(0, 0, 0), V(0, 0, 1.8f));
    ok = SaveClip(triggered, "pressure-plate-triggered") && ok;
    kit::ClipKit reload(k, "pressure-plate", "reload", 0.2f);
    reload.Key("plate", 0.0f, V(0, 0, 0), V(0, 0, 1.8f));
    reload.Key("plate", 0.2f, V(0, 0, 0), V(0, 0, 0));
    ok = SaveClip(reload, "pressure-plate-reload") && ok;
    return ok;
}

// Stones round a bed of embers and flames.
bool WriteFirePit() {
    kit::MeshKit k;
    Mat(&k, "stone", kStoneDark);
    Glow(&k, "embers", 2.6f, 0.6f, 0.15f);
    Mat(&k, "ash", 0x2A2624);
    FlameMaterials(&k);
    k.Use("stone");
    for (int i = 0; i < 10; i++) {
        const float a = 2.0f * kPi * i / 10;
        k.Push(V(17 * std::cos(a), 17 * std::sin(a), 0), V(0, 0, a * 180.0f / kPi + 12 * (i % 3)));
        k.TaperedBox(V(0, 0, 0), V(7, 8.5f, i % 2 ? 5.0f : 6.5f), 0.7f, 0.75f);
        k.Pop();
    }
    k.Use("ash");
    k.Cylinder(V(0, 0, 0), 15, 14, 1.0f, 10);
    k.Use("embers");
    for (int i = 0; i < 6; i++) {
        const float a = 2.0f * kPi * i / 6 + 0.3f;
        k.Sphere(V(7 * std::cos(a), 7 * std::sin(a), -1.2f), V(3.2f, 2.6f, 1.3f), 3, 6);
    }
    Flame(&k, V(0, 0, -1), 7, 20);
    Flame(&k, V(5, 4, -1), 4.5f, 13);
    Flame(&k, V(-4, -5, -1), 4.5f, 12);
    Flame(&k, V(-3, 6, -1), 3.5f, 9);
    return Write(k, "fire-pit");
}

// ---- Light props ----

// A wall torch: the origin is on the wall's face and the torch reaches out along +x.
bool WriteTorch() {
    kit::MeshKit k;
    Mat(&k, "iron", kIronDark);
    Mat(&k, "wood", kWoodDark);
    FlameMaterials(&k);
    k.Use("iron");
    k.Box(V(0.6f, 0, -46), V(1.2f, 6, 12));
    k.Rod(V(1, 0, -44), V(7, 0, -47), 0.8f, 0.8f, 5);
    k.Lathe(V(8, 0, -47), {{1.4f, 0}, {3.2f, 3}, {3.4f, 3.6f}}, 8);
    k.Use("wood");
    k.Rod(V(8, 0, -43), V(8, 0, -51), 1.4f, 1.8f, 6);
    Flame(&k, V(8, 0, -50.5f), 3.4f, 12);
    return Write(k, "torch");
}

// A standing fire bowl on three legs.
bool WriteBrazier() {
    kit::MeshKit k;
    Mat(&k, "iron", kIronDark);
    Mat(&k, "rim", kIron);
    Glow(&k, "embers", 2.6f, 0.6f, 0.15f);
    FlameMaterials(&k);
    k.Use("iron");
    for (int i = 0; i < 3; i++) {
        const float a = 2.0f * kPi * i / 3;
        k.Rod(V(11 * std::cos(a), 11 * std::sin(a), 0), V(5 * std::cos(a), 5 * std::sin(a), -26), 1.1f, 1.0f, 5);
    }
    Ring(&k, V(0, 0, -14), 7.8f, 0.6f, 9);
    k.Lathe(V(0, 0, -26), {{0, 0}, {4, 0}, {10, 5}, {12.5f, 10}}, 10);
    k.Use("rim");
    Ring(&k, V(0, 0, -36), 12.5f, 0.9f, 12);
    k.Use("embers");
    k.Cylinder(V(0, 0, -34.5f), 11, 10, 1.5f, 10);
    Flame(&k, V(0, 0, -35), 8, 20);
    Flame(&k, V(4, 4, -35), 4.5f, 12);
    Flame(&k, V(-5, 2, -35), 4, 11);
    return Write(k, "brazier");
}

// ---- Other props ----

bool WriteLowFence() {
    kit::MeshKit k;
    Mat(&k, "post", kWoodDark);
    Mat(&k, "rail", kWood);
    k.Use("post");
    for (int i = 0; i < 5; i++) {
        const float y = -56.0f + 28.0f * i;
        k.Box(V(0, y, -14), V(4.5f, 4.5f, 28));
        k.TaperedBox(V(0, y, -28), V(4.5f, 4.5f, 2.5f), 0.3f, 0.3f);
    }
    k.Use("rail");
    k.Box(V(0.8f, 0, -10), V(2.2f, 118, 3.5f));
    k.Box(V(0.8f, 0, -22), V(2.2f, 118, 3.5f));
    return Write(k, "low-fence");
}

// A wall lever (skinned: the arm swings back when pulled).
bool WriteLever() {
    kit::MeshKit k;
    k.Bone("root", "", V(0, 0, 0));
    k.Bone("arm", "root", V(0, 0, -12));
    Mat(&k, "stone", kStoneDark);
    Mat(&k, "iron", kIronDark);
    Mat(&k, "arm", kIron);
    Glow(&k, "knob", 2.6f, 0.4f, 0.3f);
    k.Bind("root");
    k.Use("stone");
    k.TaperedBox(V(0, 0, 0), V(20, 20, 8), 0.85f, 0.85f);
    k.Use("iron");
    k.Box(V(0, 0, -10), V(14, 10, 4));
    for (int s = -1; s <= 1; s += 2) k.Box(V(0, s * 3.6f, -14), V(6, 1.6f, 6));
    k.Bind("arm");
    k.Use("arm");
    k.Rod(V(0, 0, -12), V(0, 0, -56), 1.3f, 1.1f, 6);
    k.Rod(V(0, -2.8f, -12), V(0, 2.8f, -12), 1.8f, 1.8f, 6);
    k.Use("knob");
    k.Sphere(V(0, 0, -57), V(3.6f, 3.6f, 3.6f), 4, 7);
    bool ok = Write(k, "lever", "lever");
    // Up the arm leans forward (+x), pulled it leans back.
    kit::ClipKit idle(k, "lever", "idle", 1.0f);
    idle.Key("arm", 0.0f, V(0, -32, 0));
    idle.Loop();
    ok = SaveClip(idle, "lever-idle") && ok;
    kit::ClipKit pull(k, "lever", "pull", 1.5f);
    pull.Key("arm", 0.0f, V(0, -32, 0));
    pull.Key("arm", 1.3f, V(0, 30, 0));
    pull.Key("arm", 1.5f, V(0, 26, 0));
    ok = SaveClip(pull, "lever-pull") && ok;
    kit::ClipKit reset(k, "lever", "reset", 0.6f);
    reset.Key("arm", 0.0f, V(0, 26, 0));
    reset.Key("arm", 0.6f, V(0, -32, 0));
    ok = SaveClip(reset, "lever-reset") && ok;
    return ok;
}

// The red gate: a portcullis of red iron bars between two stone posts, 240 wide (y). Open, the
// bars hang raised through the lintel.
bool WriteRedGate() {
    kit::MeshKit k;
    k.Bone("root", "", V(0, 0, 0));
    k.Bone("bars", "root", V(0, 0, 0));
    Mat(&k, "stone", kStone);
    Mat(&k, "dark", kStoneDark);
    Glow(&k, "bars", 1.3f, 0.18f, 0.14f);
    Mat(&k, "lock", kGold);
    k.Bind("root");
    k.Use("stone");
    for (int s = -1; s <= 1; s += 2) {
        k.Box(V(0, s * 113, -42), V(20, 14, 84));
        k.Box(V(0, s * 113, -86), V(22, 16, 4));
    }
    k.Use("dark");
    k.Box(V(0, 0, -80), V(14, 212, 8));
    k.Bind("bars");
    k.Use("bars");
    for (int i = 0; i < 14; i++) {
        const float y = -97.5f + 15.0f * i;
        k.Rod(V(0, y, 0), V(0, y, -76), 1.5f, 1.5f, 5);
        k.Lathe(V(0, y, 4), {{0, 0}, {1.8f, 0}, {0, 4}}, 4);
    }
    for (float z : {-12.0f, -40.0f, -68.0f}) k.Box(V(0, 0, z), V(2.4f, 200, 3));
    k.Use("lock");
    k.Box(V(1.6f, 0, -40), V(1.6f, 10, 10));
    bool ok = Write(k, "gate-red", "gate");
    kit::ClipKit opened(k, "gate", "opened", 1.0f);
    opened.Key("bars", 0.0f, V(0, 0, 0), V(0, 0, -66));
    opened.Loop();
    ok = SaveClip(opened, "gate-red-opened") && ok;
    kit::ClipKit open(k, "gate", "open", 1.4f);
    open.Key("bars", 0.0f, V(0, 0, 0), V(0, 0, 0));
    open.Key("bars", 1.4f, V(0, 0, 0), V(0, 0, -66));
    ok = SaveClip(open, "gate-red-open") && ok;
    kit::ClipKit close(k, "gate", "close", 0.5f);
    close.Key("bars", 0.0f, V(0, 0, 0), V(0, 0, -66));
    close.Key("bars", 0.4f, V(0, 0, 0), V(0, 0, 1));
    close.Key("bars", 0.5f, V(0, 0, 0), V(0, 0, 0));
    ok = SaveClip(close, "gate-red-close") && ok;
    return ok;
}

// The barricade that stands in a gate's place: rough planks nailed across two posts and braced
// with a cross of beams, 240 wide (y) like the red gate, its top at 76.
bool WriteTerrainBarricade() {
    kit::MeshKit k;
    Mat(&k, "post", kWoodDark);
    Mat(&k, "plank", kWood);
    Mat(&k, "plank-light", kWoodLight);
    Mat(&k, "iron", kIronDark);
    k.Use("post");
    for (int s = -1; s <= 1; s += 2) {
        k.Box(V(0, s * 112, -38), V(14, 14, 76));
        k.TaperedBox(V(0, s * 112, -76), V(14, 14, 5), 0.4f, 0.4f);
    }
    // The planks, slightly askew and of two shades so the eye reads them one by one.
    const float heights[] = {-14.0f, -31.0f, -48.0f, -63.0f};
    const float tilts[] = {2.5f, -1.5f, 3.0f, -2.0f};
    for (int i = 0; i < 4; i++) {
        k.Use(i % 2 == 0 ? "plank" : "plank-light");
        k.Push(V(4, 0, heights[i]), V(tilts[i], 0, 0));
        k.Box(V(0, 0, 0), V(4, 236, 13));
        k.Pop();
    }
    // The cross brace in front of the planks.
    k.Use("post");
    k.Rod(V(8, -104, -8), V(8, 104, -70), 3.5f, 3.5f, 6);
    k.Rod(V(8, -104, -70), V(8, 104, -8), 3.5f, 3.5f, 6);
    // Nail heads where the planks meet the posts.
    k.Use("iron");
    for (int s = -1; s <= 1; s += 2) {
        for (float z : heights) k.Box(V(6.5f, s * 108, z), V(1.5f, 3, 3));
    }
    return Write(k, "terrain-barricade");
}

// ---- Items: weapons in the hand, hats on the head, the rest on the floor ----

// The sword: its grip at the origin (in the right hand), the blade along +x.
bool WriteSword() {
    kit::MeshKit k;
    Mat(&k, "blade", kSteel);
    Mat(&k, "guard", kBrass);
    Mat(&k, "grip", kLeather);
    k.Use("blade");
    k.Push(V(3.2f, 0, 0), V(0, -90, 0), V(1, 0.35f, 1));
    k.Lathe(V(0, 0, 0), {{0, 0}, {1.9f, 0.4f}, {1.7f, 21}, {0, 26}}, 4);
    k.Pop();
    k.Use("guard");
    k.Box(V(2.6f, 0, 0), V(1.4f, 9, 1.6f));
    k.Sphere(V(-4.6f, 0, 0), V(1.4f, 1.4f, 1.4f), 3, 6);
    k.Use("grip");
    k.Rod(V(-3.8f, 0, 0), V(2, 0, 0), 0.9f, 0.9f, 6);
    return Write(k, "sword");
}

// The bow: held at its grip in the left hand, the limbs up and down bending back toward the
// archer (-x), the string across their tips.
bool WriteBow() {
    kit::MeshKit k;
    Mat(&k, "wood", 0x7A4A26);
    Mat(&k, "grip", kLeather);
    Mat(&k, "string", 0xE8E0C8);
    k.Use("wood");
    const int n = 8;
    for (int i = 0; i < n; i++) {
        const float t0 = -1.0f + 2.0f * i / n, t1 = -1.0f + 2.0f * (i + 1) / n;
        const float r0 = 1.3f - 0.6f * std::fabs(t0), r1 = 1.3f - 0.6f * std::fabs(t1);
        k.Rod(V(-6 * t0 * t0 + 1, 0, 17 * t0), V(-6 * t1 * t1 + 1, 0, 17 * t1), r0, r1, 5);
    }
    k.Use("grip");
    k.Rod(V(1, 0, -2.8f), V(1, 0, 2.8f), 1.5f, 1.5f, 6);
    k.Use("string");
    k.Rod(V(-5, 0, -17), V(-5, 0, 17), 0.25f, 0.25f, 3);
    return Write(k, "bow");
}

// The staff: a long shaft through the right hand with a glowing fire orb in an iron claw.
bool WriteStaff() {
    kit::MeshKit k;
    Mat(&k, "wood", kWoodDark);
    Mat(&k, "iron", kIronDark);
    Glow(&k, "orb", 6.0f, 2.4f, 0.5f);
    k.Use("wood");
    k.Rod(V(0, 0, 14), V(0, 0, -24), 0.95f, 1.15f, 6);
    k.Use("iron");
    k.Cylinder(V(0, 0, 14.5f), 1.2f, 0.9f, 1.6f, 6);
    k.Cylinder(V(0, 0, -23), 1.6f, 2.2f, 2.5f, 6);
    for (int i = 0; i < 3; i++) {
        const float a = 2.0f * kPi * i / 3;
        k.Rod(V(1.8f * std::cos(a), 1.8f * std::sin(a), -25), V(3.2f * std::cos(a), 3.2f * std::sin(a), -29), 0.55f, 0.5f, 4);
        k.Rod(V(3.2f * std::cos(a), 3.2f * std::sin(a), -29), V(1.2f * std::cos(a), 1.2f * std::sin(a), -33), 0.5f, 0.3f, 4);
    }
    k.Use("orb");
    k.Sphere(V(0, 0, -29.5f), V(2.8f, 2.8f, 2.8f), 4, 7);
    return Write(k, "staff");
}

// Hats are built around the head bone's joint (the model's origin): the head's top is about
// 9 above it, its sphere about 4.8 round a point 4.5 above it, the face toward +x.
void HatDome(kit::MeshKit* k, float lift, float grow) {
    k->Sphere(V(-0.3f, 0, -5.2f - lift), V(5.3f + grow, 5.1f + grow, 4.4f + grow), 4, 9);
}

bool WriteCap() {
    kit::MeshKit k;
    Mat(&k, "leather", 0x8A5A30);
    Mat(&k, "seam", kLeather);
    k.Use("leather");
    HatDome(&k, 0.6f, 0);
    k.Use("seam");
    k.Box(V(5.2f, 0, -5.4f), V(4, 7.5f, 0.6f));
    k.Cylinder(V(0, 0, -4.8f), 5.4f, 5.4f, 1.2f, 9, false);
    return Write(k, "hat-cap");
}

bool WriteIronHelm() {
    kit::MeshKit k;
    Mat(&k, "iron", 0x9AA2AC);
    Mat(&k, "rim", kIronDark);
    k.Use("iron");
    HatDome(&k, 0.2f, 0.6f);
    k.Use("rim");
    k.Cylinder(V(0, 0, -2.4f), 5.9f, 5.9f, 1.8f, 10, false);
    k.Box(V(5.6f, 0, -2.8f), V(1, 1.4f, 5.4f));
    k.Box(V(-0.3f, 0, -10.2f), V(9, 1.2f, 1.2f));
    return Write(k, "hat-iron-helm");
}

bool WriteHunterHood() {
    kit::MeshKit k;
    Mat(&k, "cloth", 0x3E6B34);
    Mat(&k, "shade", 0x24401E);
    k.Use("cloth");
    k.Sphere(V(-0.8f, 0, -4.4f), V(5.8f, 5.7f, 5.6f), 4, 9);
    k.Rod(V(-4.5f, 0, -7.5f), V(-10, 0, -4), 2.6f, 0.2f, 6);
    k.Lathe(V(-0.8f, 0, 1.2f), {{5.8f, 0}, {6.6f, 1.2f}, {5.6f, 2.2f}}, 9);
    k.Use("shade");
    k.Box(V(4.6f, 0, -4.8f), V(1, 6.4f, 5.2f));
    return Write(k, "hat-hunter-hood");
}

bool WriteJesterCap() {
    kit::MeshKit k;
    Mat(&k, "red", 0xC02838);
    Mat(&k, "yellow", 0xE8C028);
    Glow(&k, "bell", 2.2f, 1.8f, 0.5f);
    k.Use("red");
    HatDome(&k, 0.4f, 0.1f);
    k.Use("yellow");
    k.Cylinder(V(0, 0, -3.4f), 5.6f, 5.6f, 1.4f, 9, false);
    // Three floppy horns: left, right and back.
    const float horns[3][3] = {{0, -1, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (int i = 0; i < 3; i++) {
        k.Use(i == 1 ? "yellow" : "red");
        const Vec3 a = V(horns[i][0] * 3, horns[i][1] * 3, -8.5f);
        const Vec3 b = V(horns[i][0] * 8, horns[i][1] * 8, -12);
        const Vec3 c = V(horns[i][0] * 11, horns[i][1] * 11, -8);
        k.Rod(a, b, 2.4f, 1.4f, 6);
        k.Rod(b, c, 1.4f, 0.6f, 6);
        k.Use("bell");
        k.Sphere(V(c.x, c.y, c.z + 1.2f), V(1.4f, 1.4f, 1.4f), 3, 6);
    }
    return Write(k, "hat-jester-cap");
}

bool WritePlagueMask() {
    kit::MeshKit k;
    Mat(&k, "mask", 0xE0D4B8);
    Mat(&k, "hat", 0x22201E);
    Mat(&k, "lens", 0x40704A);
    k.Use("mask");
    k.Rod(V(3.8f, 0, -3.8f), V(13, 0, -1.2f), 2.6f, 0.3f, 6);
    k.Box(V(3.8f, 0, -4.6f), V(1.6f, 8, 5));
    k.Use("lens");
    for (int s = -1; s <= 1; s += 2) k.Rod(V(4.4f, s * 2.2f, -5.6f), V(5.4f, s * 2.2f, -5.6f), 1.5f, 1.5f, 7);
    k.Use("hat");
    k.Cylinder(V(0, 0, -8.2f), 9, 9, 0.7f, 12);
    k.Cylinder(V(0, 0, -8.9f), 5.2f, 4.6f, 4.6f, 10);
    return Write(k, "hat-plague-mask");
}

bool WriteSawCrown() {
    kit::MeshKit k;
    Mat(&k, "gold", kGold);
    Mat(&k, "steel", kSteel);
    k.Use("gold");
    k.Cylinder(V(0, 0, -6.4f), 5.6f, 5.8f, 2.2f, 12, false);
    k.Cylinder(V(0, 0, -6.4f), 5.3f, 5.5f, 2.2f, 12, false);
    k.Use("steel");
    for (int i = 0; i < 12; i++) {
        const float a = 2.0f * kPi * i / 12;
        k.Push(V(5.6f * std::cos(a), 5.6f * std::sin(a), -8.6f), V(0, 0, a * 180.0f / kPi + 90));
        k.Plate({{-1.4f, 0}, {1.4f, 0}, {1.6f, 3.4f}}, 0.5f);
        k.Pop();
    }
    return Write(k, "hat-saw-crown");
}

bool WritePowderHat() {
    kit::MeshKit k;
    Mat(&k, "felt", 0x2C3A5A);
    Mat(&k, "band", 0xB02424);
    Mat(&k, "fuse", 0x2A2A2A);
    Glow(&k, "spark", 8.0f, 5.0f, 1.2f);
    k.Use("felt");
    k.Cylinder(V(0, 0, -6.4f), 9, 9, 0.8f, 3);
    k.Cylinder(V(0, 0, -7.2f), 5, 4.4f, 4.8f, 9);
    k.Use("band");
    k.Cylinder(V(0, 0, -7.3f), 5.1f, 5.0f, 1.2f, 9, false);
    k.Use("fuse");
    k.Rod(V(0, 0, -12), V(1.5f, 1, -15), 0.5f, 0.5f, 4);
    k.Use("spark");
    k.Sphere(V(1.7f, 1.1f, -15.6f), V(1.2f, 1.2f, 1.2f), 3, 5);
    return Write(k, "hat-powder");
}

bool WriteStormCap() {
    kit::MeshKit k;
    Mat(&k, "cloth", 0x2E4E8E);
    Mat(&k, "copper", 0xC07A40);
    Glow(&k, "spark", 2.0f, 4.5f, 8.0f);
    k.Use("cloth");
    HatDome(&k, 0.5f, 0.2f);
    k.Use("copper");
    k.Cylinder(V(0, 0, -4.4f), 5.7f, 5.7f, 1.4f, 9, false);
    k.Rod(V(-0.5f, 0, -9.8f), V(-0.5f, 0, -17), 0.45f, 0.35f, 4);
    k.Use("spark");
    k.Sphere(V(-0.5f, 0, -17.6f), V(1.4f, 1.4f, 1.4f), 3, 6);
    for (int s = -1; s <= 1; s += 2) {
        k.Push(V(0, s * 5.4f, -7), V(0, 0, 0));
        k.Plate({{0, 0}, {1.6f, 2.2f}, {0.2f, 2.6f}, {2.0f, 5.4f}, {-0.8f, 2.8f}, {0.6f, 2.4f}}, 0.4f);
        k.Pop();
    }
    return Write(k, "hat-storm-cap");
}

bool WriteMinerHelmet() {
    kit::MeshKit k;
    Mat(&k, "shell", 0xE0B020);
    Mat(&k, "rim", 0x8A6A14);
    Mat(&k, "lamp_case", kIronDark);
    Glow(&k, "lamp", 8.0f, 7.5f, 4.0f);
    k.Use("shell");
    HatDome(&k, 0.3f, 0.5f);
    k.Use("rim");
    k.Cylinder(V(0, 0, -2.8f), 7.2f, 7.2f, 0.8f, 10);
    k.Box(V(-0.3f, 0, -10.0f), V(8, 1.4f, 1.0f));
    k.Use("lamp_case");
    k.Rod(V(4.6f, 0, -6.6f), V(6.6f, 0, -6.6f), 1.9f, 1.9f, 8);
    k.Use("lamp");
    k.Rod(V(6.6f, 0, -6.6f), V(7.0f, 0, -6.6f), 1.5f, 1.5f, 8);
    return Write(k, "hat-miner-helmet");
}

// The items that are only seen lying on the floor (or in the item picker): a padded vest,
// a pair of boots and an amulet.
bool WriteVest() {
    kit::MeshKit k;
    Mat(&k, "padding", 0x8A6A44);
    Mat(&k, "stitch", kLeather);
    k.Use("padding");
    k.TaperedBox(V(0, 0, 0), V(9, 14, 14), 1.05f, 1.15f);
    k.Use("stitch");
    for (int s = -1; s <= 1; s += 2) k.Box(V(0, s * 5, -15), V(8, 3, 2));
    k.Box(V(4.7f, 0, -7), V(0.6f, 1.2f, 13));
    for (float z : {-3.5f, -7.0f, -10.5f}) k.Box(V(4.6f, 0, z), V(0.8f, 12.5f, 0.6f));
    return Write(k, "vest");
}

bool WriteBoots() {
    kit::MeshKit k;
    Mat(&k, "leather", 0x5A3A22);
    Mat(&k, "sole", 0x2A1E16);
    for (int s = -1; s <= 1; s += 2) {
        k.Use("leather");
        k.Box(V(-1, s * 3.2f, -5), V(4, 4, 8));
        k.Box(V(1.5f, s * 3.2f, -1.8f), V(8, 4.2f, 3.2f));
        k.Use("sole");
        k.Box(V(1.2f, s * 3.2f, -0.3f), V(8.8f, 4.6f, 0.6f));
    }
    return Write(k, "boots");
}

bool WriteTrinket() {
    kit::MeshKit k;
    Mat(&k, "gold", kGold);
    Glow(&k, "gem", 0.6f, 3.6f, 2.4f);
    k.Use("gold");
    UprightRing(&k, V(0, 0, -10), 4.5f, 0.4f, 12);
    k.Lathe(V(0, 0, -3), {{0, 0}, {3, 0}, {3, 1.2f}, {0, 1.2f}}, 8);
    k.Use("gem");
    k.Push(V(0, 0, -4.6f), V(90, 0, 0));
    k.Sphere(V(0, 0, 0), V(2.2f, 2.2f, 1.2f), 3, 6);
    k.Pop();
    return Write(k, "trinket");
}

// A loot bag: what a dropped thing shows before the item's own model takes its place.
bool WriteLootBag() {
    kit::MeshKit k;
    Mat(&k, "cloth", 0x9A7A4A);
    Mat(&k, "cord", 0x5A3A22);
    Glow(&k, "gold", 1.9f, 1.45f, 0.35f);
    k.Use("cloth");
    k.Sphere(V(0, 0, -5), V(6, 6, 5), 4, 8);
    k.Lathe(V(0, 0, -9), {{2, 0}, {1.8f, 1.5f}, {3.5f, 3.5f}, {0, 3.8f}}, 7);
    k.Use("cord");
    k.Cylinder(V(0, 0, -9.6f), 2.2f, 2.2f, 1, 7, false);
    k.Use("gold");
    k.Rod(V(5.2f, -0.5f, -4), V(5.2f, 0.5f, -4), 2.2f, 2.2f, 8);
    return Write(k, "loot-bag");
}

// A gem for the dropped things that carry an extra property.
bool WriteAffixGem() {
    kit::MeshKit k;
    Glow(&k, "gem", 0.8f, 1.6f, 4.5f);
    k.Use("gem");
    k.Push(V(0, 0, 0), {}, V(kGemScale, kGemScale, kGemScale));
    k.Lathe(V(0, 0, -1.2f), {{0, 0}, {4.5f, 5}, {4.5f, 6}, {0, 12}}, 6);
    k.Pop();
    return Write(k, "affix-gem");
}

// ---- Plain props ----

// The practice dummy: a straw-stuffed body bound with rope on a wooden post that stands on
// crossed feet, straw-tufted arms out to the sides, a burlap head with stitched eyes facing +x
// and a red target painted on its chest, so it reads as something to hit.
bool WritePracticeDummy() {
    kit::MeshKit k;
    Mat(&k, "wood", kWood);
    Mat(&k, "wood_dark", kWoodDark);
    Mat(&k, "straw", 0xD9B857);
    Mat(&k, "rope", 0x8A6A3A);
    Mat(&k, "burlap", 0xBFA27A);
    Mat(&k, "paint", 0xC02A1E);
    Mat(&k, "paint_light", kParchment);
    Mat(&k, "stitch", kBlack);
    k.Use("wood_dark");
    k.Box(V(0, 0, -1.5f), V(28, 5, 3));
    k.Box(V(0, 0, -1.5f), V(5, 28, 3));
    k.Use("wood");
    k.Cylinder(V(0, 0, -3), 2.4f, 2.0f, 14, 7);
    k.Rod(V(0, -17, -32), V(0, 17, -32), 1.6f, 1.6f, 6);
    k.Use("straw");
    k.Lathe(V(0, 0, -15), {{0, 0}, {6, 0.5f}, {9, 5}, {9.5f, 12}, {8.5f, 18}, {5.5f, 21}, {0, 21.5f}}, 10);
    for (int side = -1; side <= 1; side += 2) {
        k.Sphere(V(0, side * 18.5f, -32), V(3, 3.6f, 3), 3, 6);
        k.TaperedBox(V(0.5f, side * 4.5f, -15), V(4, 3, 4), 0.4f, 0.4f);
    }
    k.Use("rope");
    k.Cylinder(V(0, 0, -19.5f), 9.5f, 9.6f, 1.6f, 10, false);
    k.Cylinder(V(0, 0, -30), 9.1f, 8.9f, 1.6f, 10, false);
    k.Cylinder(V(0, 0, -35.6f), 3.4f, 3.4f, 1.6f, 8, false);
    k.Use("burlap");
    k.Sphere(V(0, 0, -43), V(6.5f, 6.5f, 7), 4, 8);
    k.TaperedBox(V(0, 0, -49.5f), V(3.2f, 3.2f, 3.5f), 0.5f, 0.5f);
    k.Use("stitch");
    for (int side = -1; side <= 1; side += 2) {
        k.Box(V(6.1f, side * 2.4f, -44.5f), V(1.2f, 1.8f, 0.6f));
        k.Box(V(6.1f, side * 2.4f, -44.5f), V(1.2f, 0.6f, 1.8f));
    }
    k.Box(V(6.0f, 0, -40.5f), V(1.0f, 4.5f, 0.6f));
    // The target: rings of paint standing proud of the straw on the chest.
    k.Push(V(9.0f, 0, -25), V(0, 90, 0));
    k.Use("paint");
    k.Cylinder(V(0, 0, 0), 5.5f, 5.5f, 0.8f, 12);
    k.Use("paint_light");
    k.Cylinder(V(0, 0, -0.4f), 3.6f, 3.6f, 0.8f, 12);
    k.Use("paint");
    k.Cylinder(V(0, 0, -0.8f), 1.8f, 1.8f, 0.8f, 10);
    k.Pop();
    return Write(k, "practice-dummy");
}

// The guiding wisp: a small bright mote in a pale halo that the transporter carries to where
// the way on lies.
bool WriteGuidingWisp() {
    kit::MeshKit k;
    Glow(&k, "core", 4.0f, 3.6f, 1.8f);
    kit::MaterialSpec halo;
    halo.name = "halo";
    halo.colour = kit::Rgb{1.6f, 1.4f, 0.7f};
    halo.transparent = true;
    k.Material(halo);
    k.Use("core");
    k.Sphere(V(0, 0, -7), V(3.2f, 3.2f, 3.2f), 4, 8);
    k.Use("halo");
    k.Sphere(V(0, 0, -7), V(6, 6, 6), 4, 8);
    return Write(k, "guiding-wisp");
}

// A hand lantern, standing on its base, its ring handle on top: an iron frame round a glowing
// glass. Its skeleton's "tip" is the top of the handle: a carrier holds the lantern by it.
bool WriteLantern() {
    kit::MeshKit k;
    k.Bone("root", "", V(0, 0, 0));
    k.Bone("tip", "root", V(0, 0, -19.6f));
    k.Bind("root");
    Mat(&k, "frame", kIronDark);
    Glow(&k, "glass", 4.0f, 2.6f, 0.9f);
    k.Use("frame");
    k.Cylinder(V(0, 0, 0), 5.5f, 5.5f, 1.6f, 8);
    k.Cylinder(V(0, 0, -12.4f), 5.5f, 2.2f, 2.6f, 8);
    for (int i = 0; i < 4; i++) {
        const float a = kPi * (0.25f + 0.5f * i);
        k.Rod(V(4.6f * std::cos(a), 4.6f * std::sin(a), -1.4f), V(4.6f * std::cos(a), 4.6f * std::sin(a), -12.6f),
              0.6f, 0.6f, 4);
    }
    UprightRing(&k, V(0, 0, -17.2f), 2.4f, 0.5f, 8);
    k.Use("glass");
    k.Cylinder(V(0, 0, -1.6f), 4.0f, 4.0f, 10.8f, 8);
    return Write(k, "lantern", "lantern");
}

// The level-wide layer of green water: one flat translucent quad, wide enough to cover the
// largest level from its centre, a hair above its origin so it does not fight the floor at its
// own height. It is drawn blended and writes no depth, so whatever lies under it shows through
// tinted green.
const float kWaterHalfWidth = 8000.0f;
const float kWaterAlpha = 0.55f;

bool WriteWaterPlane() {
    kit::MeshKit k;
    kit::MaterialSpec water;
    water.name = "water";
    water.colour = Hex(0x2E9A5A);
    water.transparent = true;
    water.two_sided = true;
    k.Material(water);
    const float w = kWaterHalfWidth, z = -0.5f;
    k.Quad(V(-w, -w, z), V(-w, w, z), V(w, w, z), V(w, -w, z));  // facing up
    // Written by hand rather than through the kit's writer: the kit's colours are opaque, and
    // the water's colour carries its translucency.
    bool ok = true;
    for (const char* extension : {".model", ".xml"}) {
        const std::string file = ObjectPath("water-plane-green") + extension;
        Model model(file.c_str());
        k.Write(&model);
        for (int i = 0; i < model.materials.Count(); i++) model.materials[i]->color[3] = kWaterAlpha;
        if (!model.Save(file.c_str())) {
            fprintf(stderr, "modelgen: writing %s failed\n", file.c_str());
            ok = false;
        }
    }
    return ok;
}

// ---- Wall pieces ----
//
// A piece fills its grid cell (60 units, 90 for crypts) and stands as tall as its collider;
// a straight piece runs along x and joins its neighbours flush at x = +-30. Texture coordinates
// come from the model-space position (one repeat per 60 units, 45 for crypts), so the stones
// run on from piece to piece.

const float kWallRepeat = 60.0f;

void WallMaterials(kit::MeshKit* k, const char* stone) {
    Textured(k, "stone", stone);
    Textured(k, "shade", kGreyTexture);
    Textured(k, "moss", kMossTexture);
    Textured(k, "dark", kBlackTexture);
    k->Use("stone");
}

// A straight stone wall: a plinth, an inset body and an overhanging coping.
void StraightWall(kit::MeshKit* k, float height) {
    k->Use("stone");
    k->TiledBox(V(0, 0, -4), V(60, 60, 8), kWallRepeat, false);
    k->TiledBox(V(0, 0, -0.5f * height), V(60, 52, height - 12), kWallRepeat, false);
    k->TiledBox(V(0, 0, -height + 3), V(60, 58, 6), kWallRepeat, false);
    k->Use("shade");
    k->TiledBox(V(0, 0, -height + 6.2f), V(60, 57, 0.6f), kWallRepeat, false);
}

// Where walls meet or end: a square pier a little taller than the wall, capped.
void WallPier(kit::MeshKit* k, float height, float rise, bool pointed) {
    k->Use("stone");
    k->TiledBox(V(0, 0, -4), V(60, 60, 8), kWallRepeat, false);
    k->TiledBox(V(0, 0, -0.5f * (height + rise)), V(56, 56, height + rise - 8), kWallRepeat, false);
    k->TiledBox(V(0, 0, -(height + rise) - 2), V(60, 60, 5), kWallRepeat, false);
    k->Use("shade");
    k->TiledBox(V(0, 0, -(height + rise) + 1.2f), V(58.6f, 58.6f, 1.0f), kWallRepeat, false);
    k->Use("stone");
    if (pointed) {
        k->TaperedBox(V(0, 0, -(height + rise) - 4.5f), V(44, 44, 9), 0.35f, 0.35f);
    } else {
        k->TiledBox(V(0, 0, -(height + rise) - 6.5f), V(40, 40, 4), kWallRepeat, false);
    }
}

// Moss over the top of a straight wall and hanging down its faces; `more` adds patches.
void StraightMoss(kit::MeshKit* k, float height, bool more) {
    k->Use("moss");
    k->TiledBox(V(0, 0, -height - 0.4f), V(60, 56, 1.2f), kWallRepeat, false);
    const float patches[5][3] = {{-14, 18, 22}, {12, 10, 30}, {24, 12, 14}, {-24, 8, 34}, {2, 20, 12}};
    const int count = more ? 3 : 2;
    for (int s = -1; s <= 1; s += 2) {
        for (int i = 0; i < count; i++) {
            const float x = s * patches[i][0], w = patches[i][1], h = patches[i][2];
            k->TiledBox(V(x, s * 29.3f, -height + 0.5f * h), V(w, 1.0f, h), kWallRepeat, false);
        }
        if (more) k->TiledBox(V(s * 6, s * 30.3f, -4.5f), V(40, 1.0f, 9), kWallRepeat, false);
    }
}

bool WriteStoneWalls() {
    bool ok = true;
    {
        kit::MeshKit k;
        WallMaterials(&k, kDungeonStone);
        StraightWall(&k, 80);
        ok = Write(k, "walls/stone-wall") && ok;
    }
    {
        kit::MeshKit k;
        WallMaterials(&k, kDungeonStone);
        WallPier(&k, 80, 4, false);
        ok = Write(k, "walls/stone-wall-joint") && ok;
    }
    {
        kit::MeshKit k;
        WallMaterials(&k, kDungeonStone);
        WallPier(&k, 80, 8, true);
        ok = Write(k, "walls/stone-wall-pillar") && ok;
    }
    {
        // The broken end left on a destroyed tile's cell: a jagged stub against the neighbour
        // (toward +y) and rubble strewn over the rest of the cell.
        kit::MeshKit k;
        WallMaterials(&k, kDungeonStone);
        k.TiledBox(V(0, 24, -4), V(60, 12, 8), kWallRepeat, false);
        const float stub[5][4] = {{-19, 24, 14, 62}, {-5, 25, 14, 48}, {8, 24, 12, 56}, {20, 25, 12, 34}, {-8, 14, 22, 22}};
        for (const auto& s : stub) k.TiledBox(V(s[0], s[1], -0.5f * s[3]), V(s[2], 60 - 2 * s[1] + 24, s[3]), kWallRepeat, false);
        const float rubble[8][5] = {{-14, -4, 9, 7, 20},  {6, -12, 11, 6, -35}, {18, 2, 7, 5, 50},  {-2, -24, 8, 5, 10},
                                    {-22, -18, 6, 4, 70}, {14, -24, 6, 4, -15}, {-6, 4, 10, 8, 30}, {24, -8, 5, 4, 5}};
        for (const auto& r : rubble) {
            k.Push(V(r[0], r[1], 0), V(0, 0, r[4]));
            k.TiledBox(V(0, 0, -0.5f * r[3]), V(r[2], 0.8f * r[2], r[3]), kWallRepeat, false);
            k.Pop();
        }
        ok = Write(k, "walls/stone-wall-cap") && ok;
    }
    for (int kind = 0; kind < 2; kind++) {
        kit::MeshKit k;
        WallMaterials(&k, kDungeonStone);
        StraightWall(&k, 80);
        StraightMoss(&k, 80, kind == 1);
        ok = Write(k, kind == 0 ? "walls/mossy-wall-a" : "walls/mossy-wall-b") && ok;
    }
    {
        kit::MeshKit k;
        WallMaterials(&k, kDungeonStone);
        WallPier(&k, 80, 4, false);
        k.Use("moss");
        k.TiledBox(V(0, 0, -91), V(42, 42, 1.2f), kWallRepeat, false);
        for (int side = 0; side < 4; side++) {
            k.Push(V(0, 0, 0), V(0, 0, 90.0f * side));
            k.TiledBox(V(29.3f, 8.0f - 6 * side, -74), V(1.0f, 16, 18), kWallRepeat, false);
            k.Pop();
        }
        ok = Write(k, "walls/mossy-wall-joint") && ok;
    }
    return ok;
}

// The ruined wall: one piece for every shape. A full base to half its height, broken blocks of
// uneven height above, moss in the cracks and fallen stones at its feet.
bool WriteRuinWall() {
    kit::MeshKit k;
    WallMaterials(&k, kDungeonStone);
    k.TiledBox(V(0, 0, -14), V(60, 60, 28), kWallRepeat, false);
    const float blocks[4][4] = {{-15, -15, 50, 0}, {15, -15, 40, 6}, {-15, 15, 44, -5}, {15, 15, 34, 9}};
    for (const auto& b : blocks) {
        k.Push(V(b[0], b[1], 0), V(0, 0, b[3]));
        k.TiledBox(V(0, 0, -0.5f * b[2]), V(27, 27, b[2]), kWallRepeat, false);
        k.Pop();
    }
    k.TiledBox(V(-6, 2, -51.5f), V(16, 14, 4), kWallRepeat, false);
    k.Use("moss");
    k.TiledBox(V(15, 15, -34.6f), V(22, 22, 1.2f), kWallRepeat, false);
    k.TiledBox(V(0, 0, -28.6f), V(60.4f, 60.4f, 1.0f), kWallRepeat, false);
    k.TiledBox(V(-15, 15, -44.6f), V(18, 20, 1.2f), kWallRepeat, false);
    k.Use("shade");
    k.TiledBox(V(0, 0, -2), V(60.6f, 60.6f, 4), kWallRepeat, false);
    return Write(k, "walls/ruin-wall");
}

// The crypt's wall, 90 square and 100 tall: corner pilasters, a dark niche with a grey skull
// on every face and a heavy coping.
bool WriteCryptWall() {
    const float repeat = 45.0f;
    kit::MeshKit k;
    WallMaterials(&k, kCryptStone);
    k.TiledBox(V(0, 0, -5), V(90, 90, 10), repeat, false);
    k.TiledBox(V(0, 0, -50), V(84, 84, 84), repeat, false);
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) k.TiledBox(V(sx * 39, sy * 39, -50), V(12, 12, 86), repeat, false);
    k.TiledBox(V(0, 0, -96), V(90, 90, 8), repeat, false);
    k.Use("shade");
    k.TiledBox(V(0, 0, -91.4f), V(88, 88, 1.2f), repeat, false);
    for (int side = 0; side < 4; side++) {
        k.Push(V(0, 0, 0), V(0, 0, 90.0f * side));
        k.Use("shade");
        k.TiledBox(V(42.4f, 0, -46), V(0.8f, 30, 46), repeat, false);
        k.Use("dark");
        k.TiledBox(V(42.9f, 0, -46), V(0.6f, 24, 38), repeat, false);
        k.Use("stone");
        k.TiledBox(V(43.4f, 0, -27), V(1.4f, 30, 3), repeat, false);
        k.Use("shade");
        k.Sphere(V(43.2f, 0, -34), V(2.6f, 4.4f, 4.4f), 3, 6);
        k.Pop();
    }
    return Write(k, "walls/crypt-wall");
}

// The sewer's brick wall: one piece for every shape, with a band of slime along its foot and
// slime running down from the top.
bool WriteSewerWall() {
    const float repeat = 30.0f;
    kit::MeshKit k;
    WallMaterials(&k, kSewerBrick);
    k.TiledBox(V(0, 0, -37), V(60, 60, 74), repeat, false);
    k.TiledBox(V(0, 0, -77), V(61, 61, 6), repeat, false);
    k.Use("shade");
    k.TiledBox(V(0, 0, -73.6f), V(60.6f, 60.6f, 1.2f), repeat, false);
    k.Use("moss");
    k.TiledBox(V(0, 0, -3.5f), V(60.8f, 60.8f, 7), repeat, false);
    const float streaks[2][3] = {{-16, 6, 40}, {14, 8, 52}};
    for (int side = 0; side < 4; side++) {
        k.Push(V(0, 0, 0), V(0, 0, 90.0f * side));
        for (const auto& s : streaks) k.TiledBox(V(30.4f, s[0], -74 + 0.5f * s[2]), V(0.8f, s[1], s[2]), repeat, false);
        k.Pop();
    }
    return Write(k, "walls/sewer-wall");
}

// The palace's marble wall: one piece for every shape, a plinth, corner pilasters and a
// cornice, so a run of walls reads as a colonnade.
bool WritePalaceWall() {
    kit::MeshKit k;
    WallMaterials(&k, kPalaceMarble);
    k.TiledBox(V(0, 0, -3), V(60, 60, 6), kWallRepeat, false);
    k.TiledBox(V(0, 0, -40), V(52, 52, 70), kWallRepeat, false);
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2) {
            k.TiledBox(V(sx * 25.5f, sy * 25.5f, -40), V(9, 9, 70), kWallRepeat, false);
        }
    k.TiledBox(V(0, 0, -77), V(60.8f, 60.8f, 6), kWallRepeat, false);
    k.Use("shade");
    k.TiledBox(V(0, 0, -74.4f), V(58, 58, 0.8f), kWallRepeat, false);
    for (int side = 0; side < 4; side++) {
        k.Push(V(0, 0, 0), V(0, 0, 90.0f * side));
        k.TiledBox(V(26.3f, 0, -42), V(0.8f, 30, 50), kWallRepeat, false);
        k.Use("stone");
        k.TiledBox(V(26.8f, 0, -42), V(0.8f, 26, 46), kWallRepeat, false);
        k.Use("shade");
        k.Pop();
    }
    return Write(k, "walls/palace-wall");
}

}  // namespace

// The plain cube a stage can hold: 32 units a side standing on the ground, pale stone grey; its
// material keeps the name "cube" so that colour overrides of the unit cube still apply.
static bool WritePlainCube() {
    kit::MeshKit k;
    k.Material("cube", kit::Hex(0xB8B4AC));
    k.Box(kit::V(0, 0, -16), kit::V(32, 32, 32));
    return Write(k, "cube");
}

bool WriteObjectModels() {
    bool ok = true;
    ok = WritePlainCube() && ok;
    ok = WriteBarrel() && ok;
    ok = WriteVolatileBarrel() && ok;
    ok = WriteUrn("urn", kClay, kClayDark) && ok;
    ok = WriteUrn("urn-blue", 0x3A6FC0, 0xE8E0C8) && ok;
    ok = WritePot() && ok;
    ok = WriteCrate("crate", 34, 46) && ok;
    ok = WriteCrate("crate-small", 20, 26) && ok;
    ok = WriteCrateTall() && ok;
    ok = WriteChest("chest-common", 18, 26, 12, false) && ok;
    ok = WriteChest("chest-treasure", 22, 30, 14, true) && ok;
    ok = WriteStashChest() && ok;
    ok = WriteLevelExit("level-exit", false) && ok;
    ok = WriteLevelExit("level-exit-final", true) && ok;
    ok = WriteLevelClearPortal() && ok;
    ok = WriteChallengeAltar() && ok;
    ok = WriteCharacterPerkAltar() && ok;
    ok = WriteHealingFountain(false) && ok;
    ok = WriteHealingFountain(true) && ok;
    ok = WriteUpgradeShrine() && ok;
    ok = WriteBestiaryLectern() && ok;
    ok = WritePerkCollection() && ok;
    ok = WriteWorldMapTable() && ok;
    ok = WriteWinch() && ok;
    ok = WriteWeaponRack() && ok;
    ok = WriteArmor() && ok;
    ok = WriteDeed() && ok;
    ok = WritePerkSkeleton() && ok;
    ok = WritePotion("potion-red", false) && ok;
    ok = WritePotion("potion-full", true) && ok;
    ok = WriteCoin() && ok;
    ok = WriteCoinStack() && ok;
    ok = WriteBloodCrystal() && ok;
    ok = WriteKey("key-red", false) && ok;
    ok = WriteKey("key-skeleton", true) && ok;
    ok = WriteArrow("arrow", 0x8A2A2A) && ok;
    ok = WriteArrow("player-arrow", 0x30A0B0) && ok;
    ok = WriteFireball("fireball", false) && ok;
    ok = WriteFireball("fire-orb", true) && ok;
    ok = WriteSkull() && ok;
    ok = WriteSpikePlate() && ok;
    ok = WriteBladeTrap() && ok;
    ok = WritePressurePlate() && ok;
    ok = WriteFirePit() && ok;
    ok = WriteTorch() && ok;
    ok = WriteBrazier() && ok;
    ok = WriteLowFence() && ok;
    ok = WriteLever() && ok;
    ok = WriteRedGate() && ok;
    ok = WriteTerrainBarricade() && ok;
    ok = WriteSword() && ok;
    ok = WriteBow() && ok;
    ok = WriteStaff() && ok;
    ok = WriteCap() && ok;
    ok = WriteIronHelm() && ok;
    ok = WriteHunterHood() && ok;
    ok = WriteJesterCap() && ok;
    ok = WritePlagueMask() && ok;
    ok = WriteSawCrown() && ok;
    ok = WritePowderHat() && ok;
    ok = WriteStormCap() && ok;
    ok = WriteMinerHelmet() && ok;
    ok = WriteVest() && ok;
    ok = WriteBoots() && ok;
    ok = WriteTrinket() && ok;
    ok = WriteLootBag() && ok;
    ok = WriteAffixGem() && ok;
    ok = WriteLantern() && ok;
    ok = WritePracticeDummy() && ok;
    ok = WriteGuidingWisp() && ok;
    ok = WriteWaterPlane() && ok;
    ok = WriteStoneWalls() && ok;
    ok = WriteRuinWall() && ok;
    ok = WriteCryptWall() && ok;
    ok = WriteSewerWall() && ok;
    ok = WritePalaceWall() && ok;
    return ok;
}

}  // namespace game_models
