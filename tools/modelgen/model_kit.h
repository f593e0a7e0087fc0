// The art kit of the model tool: models built in code from parts (boxes, cylinders and cones,
// spheres, capsules, lathes, extrusions), one surface per material, an optional skeleton whose
// bones carry the parts rigidly, and sampled animation clips of that skeleton built from keys.
//
// Model space is the engine's: x forward (an actor at angle 0 faces +x), y to the right, and
// -z up; things stand on z = 0. Parts are placed through a stack of placements (Push/Pop), so
// a limb is built around its joint and turned as a whole. Faces are flat shaded: the stylised
// low-poly look of the game.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Model;
class SkeletonAnimation;

namespace kit {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
inline Vec3 V(float x, float y, float z) { return Vec3{x, y, z}; }

struct Rgb {
    float r = 1.0f, g = 1.0f, b = 1.0f;
};
// A colour from 0xRRGGBB.
Rgb Hex(uint32_t rgb);

// A material of the model: its surface gathers every part built while it is in use.
struct MaterialSpec {
    std::string name;
    Rgb colour;
    std::string tags;     // comma-separated, e.g. "COLORABLE"
    // The diffuse texture's resource path. The lit shaders multiply the colour by it, so a plain
    // colour takes the white texture every model's material may name.
    std::string diffuse = "models/textures/white.png";
    bool two_sided = false;
    bool transparent = false;  // drawn blended (glows, ghosts)
};

class MeshKit {
public:
    MeshKit();

    // Declares a material (a later declaration of the same name replaces its values) and makes
    // it the one in use.
    void Material(const MaterialSpec& spec);
    void Material(const char* name, Rgb colour, const char* tags = "");
    // Makes a declared material the one in use.
    void Use(const char* name);

    // A bone whose joint is at `joint` in model space (rest matrices carry no rotation), its
    // parent named ("" for a root). The first bone is the skeleton's root.
    void Bone(const char* name, const char* parent, Vec3 joint);
    // The bone that carries the parts built from now on (rigidly, weight 1).
    void Bind(const char* bone);
    bool HasSkeleton() const { return !bones_.empty(); }
    Vec3 Joint(const char* bone) const;

    // Placement stack: the parts built until the matching Pop are turned (degrees about x,
    // then y, then z, in that order applied to the part), scaled per axis, then moved to `at`,
    // all inside the enclosing placement.
    void Push(Vec3 at, Vec3 turn_degrees = {}, Vec3 scale = {1.0f, 1.0f, 1.0f});
    void Pop();

    // Parts. Sizes are full extents; `segments` is the count of sides around.
    void Box(Vec3 centre, Vec3 size);
    // A box whose top (toward -z) is scaled by `top_scale` in x and y: a frustum of a pyramid.
    void TaperedBox(Vec3 base_centre, Vec3 size, float top_scale_x, float top_scale_y);
    // A cylinder or cone standing on `base` (its bottom at base.z), rising `height` toward -z.
    void Cylinder(Vec3 base, float radius_bottom, float radius_top, float height, int segments = 10, bool caps = true);
    // A cylinder from a to b (any direction).
    void Rod(Vec3 a, Vec3 b, float radius_a, float radius_b, int segments = 8);
    // An ellipsoid with those radii.
    void Sphere(Vec3 centre, Vec3 radii, int rings = 5, int segments = 8);
    // A capsule from a to b.
    void Capsule(Vec3 a, Vec3 b, float radius, int segments = 8);
    // A surface of revolution about the z axis through `base`: profile points (radius, height
    // above the base, toward -z), bottom to top; a radius of 0 closes that end.
    void Lathe(Vec3 base, const std::vector<std::pair<float, float>>& profile, int segments = 12);
    // A flat outline (x, y, counter-clockwise seen from above, convex or star-shaped about its
    // first point's centroid) extruded from z = bottom up by `height`.
    void Extrude(const std::vector<std::pair<float, float>>& outline, float bottom, float height);
    // A flat outline in the x-z plane (x, height above 0 toward -z) given `thickness` along y:
    // blades, signs, wings.
    void Plate(const std::vector<std::pair<float, float>>& outline, float thickness);
    // One triangle and one quad, wound to face `normal`'s side; corners in placement space.
    void Triangle(Vec3 a, Vec3 b, Vec3 c);
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);

    // Parts whose texture coordinates tile: each face takes its corners' model-space position
    // on the plane it faces most (divided by `repeat`, the units of one texture repeat), so a
    // texture runs on across parts and across pieces placed on a grid of that size.
    // A box without its bottom face when `bottom` is false (a part standing on the floor).
    void TiledQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float repeat);
    void TiledBox(Vec3 centre, Vec3 size, float repeat, bool bottom = true);

    // Fills the model: materials, one surface each (parts in build order), the skeleton with
    // its bones and the skin weights, bounds. `skeleton_name` names the skeleton (animations
    // bind by it).
    void Write(Model* model, const char* skeleton_name = nullptr) const;

    int VertexCount() const;

private:
    friend class ClipKit;
    struct Surface {
        MaterialSpec spec;
        std::vector<float> positions, normals, uvs;
        std::vector<int> bones;
        std::vector<uint16_t> indices;
    };
    struct BoneSpec {
        std::string name, parent;
        Vec3 joint;
    };
    Surface* Current();
    Vec3 Apply(Vec3 p) const;
    Vec3 ApplyDirection(Vec3 d) const;
    // Adds a flat triangle in placement space.
    void Face(Vec3 a, Vec3 b, Vec3 c, float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 0.0f,
              float u2 = 0.0f, float v2 = 1.0f);
    int BoneIndex(const char* name) const;

    std::vector<Surface> surfaces_;
    int current_ = -1;
    std::vector<BoneSpec> bones_;
    int bound_ = 0;
    std::vector<std::vector<float>> stack_;  // 4x4 row-major placements
};

// A clip of a kit's skeleton: keys per bone (a turn in degrees about x, y, z and an offset
// from the rest position, both in the parent's frame) at times in seconds, eased between
// keys (smooth in and out), held before the first and after the last. Bones without keys
// stay at rest. Sampled at `frames_per_second` over the length (both ends included).
class ClipKit {
public:
    ClipKit(const MeshKit& rig, const char* skeleton_name, const char* clip_name, float length_seconds,
            float frames_per_second = 15.0f);
    void Key(const char* bone, float time, Vec3 turn_degrees, Vec3 offset = {});
    // The clip loops: its last frame equals its first (keys at 0 are repeated at the length).
    void Loop() { loop_ = true; }
    void Write(SkeletonAnimation* animation) const;
    float Length() const { return length_; }

private:
    struct KeySpec {
        float time;
        Vec3 turn, offset;
    };
    const MeshKit& rig_;
    std::string skeleton_, name_;
    float length_, fps_;
    bool loop_ = false;
    std::vector<std::vector<KeySpec>> keys_;  // per bone of the rig
};

// Writing: a model in both forms ("<name>.model" and "<name>.xml") and a clip in the ".anim"
// form, under the resource paths given ("models/...", "models/animations/..."). The tool's file
// hooks decide where they land. Each returns false after printing what failed.
bool WriteModel(const MeshKit& kit, const char* resource_path_without_extension, const char* skeleton_name = nullptr);
bool WriteClip(const ClipKit& clip, const char* resource_path);

}  // namespace kit
