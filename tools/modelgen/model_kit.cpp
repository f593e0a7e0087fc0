#include "tools/modelgen/model_kit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/services/bitmap.h"

namespace kit {

namespace {

const float kPi = 3.14159265358979f;
const float kDegrees = kPi / 180.0f;

void Identity(float* m) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void Multiply(const float* a, const float* b, float* out) {
    float r[16];
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++) sum += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = sum;
        }
    }
    memcpy(out, r, sizeof r);
}

// Rotation about x, then y, then z (so the matrix is Rz x Ry x Rx), degrees.
void Rotation(Vec3 turn, float* out) {
    const float cx = std::cos(turn.x * kDegrees), sx = std::sin(turn.x * kDegrees);
    const float cy = std::cos(turn.y * kDegrees), sy = std::sin(turn.y * kDegrees);
    const float cz = std::cos(turn.z * kDegrees), sz = std::sin(turn.z * kDegrees);
    const float rx[16] = {1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1};
    const float ry[16] = {cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1};
    const float rz[16] = {cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float m[16];
    Multiply(rz, ry, m);
    Multiply(m, rx, out);
}

Vec3 Sub(Vec3 a, Vec3 b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }
Vec3 Add(Vec3 a, Vec3 b) { return V(a.x + b.x, a.y + b.y, a.z + b.z); }
Vec3 Scale(Vec3 a, float s) { return V(a.x * s, a.y * s, a.z * s); }
Vec3 Cross(Vec3 a, Vec3 b) { return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x); }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Normalise(Vec3 a) {
    const float l = Length(a);
    return l > 1e-12f ? Scale(a, 1.0f / l) : V(0, 0, -1);
}

// Two unit vectors perpendicular to d and to each other.
void Basis(Vec3 d, Vec3* u, Vec3* w) {
    const Vec3 helper = std::fabs(d.z) < 0.9f ? V(0, 0, 1) : V(1, 0, 0);
    *u = Normalise(Cross(d, helper));
    *w = Cross(d, *u);
}

// Quaternion (w, x, y, z) of the rotation Rz x Ry x Rx (degrees).
void Quaternion(Vec3 turn, float* q) {
    const float hx = 0.5f * turn.x * kDegrees, hy = 0.5f * turn.y * kDegrees, hz = 0.5f * turn.z * kDegrees;
    const float qx[4] = {std::cos(hx), std::sin(hx), 0, 0};
    const float qy[4] = {std::cos(hy), 0, std::sin(hy), 0};
    const float qz[4] = {std::cos(hz), 0, 0, std::sin(hz)};
    float zy[4];
    QuaternionMultiply(zy, qz, qy);
    QuaternionMultiply(q, zy, qx);
}

float Ease(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

Rgb Hex(uint32_t rgb) {
    return Rgb{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f};
}

MeshKit::MeshKit() {
    std::vector<float> m(16);
    Identity(m.data());
    stack_.push_back(m);
}

void MeshKit::Material(const MaterialSpec& spec) {
    for (size_t i = 0; i < surfaces_.size(); i++) {
        if (surfaces_[i].spec.name == spec.name) {
            surfaces_[i].spec = spec;
            current_ = static_cast<int>(i);
            return;
        }
    }
    Surface surface;
    surface.spec = spec;
    surfaces_.push_back(surface);
    current_ = static_cast<int>(surfaces_.size()) - 1;
}

void MeshKit::Material(const char* name, Rgb colour, const char* tags) {
    MaterialSpec spec;
    spec.name = name;
    spec.colour = colour;
    spec.tags = tags ? tags : "";
    Material(spec);
}

void MeshKit::Use(const char* name) {
    for (size_t i = 0; i < surfaces_.size(); i++) {
        if (surfaces_[i].spec.name == name) {
            current_ = static_cast<int>(i);
            return;
        }
    }
    fprintf(stderr, "modelgen: no material '%s' declared\n", name);
    abort();
}

MeshKit::Surface* MeshKit::Current() {
    if (current_ < 0) Material("default", Rgb{}, "");
    return &surfaces_[current_];
}

void MeshKit::Bone(const char* name, const char* parent, Vec3 joint) {
    if (parent && *parent && BoneIndex(parent) < 0) {
        fprintf(stderr, "modelgen: bone '%s' names an unknown parent '%s'\n", name, parent);
        abort();
    }
    bones_.push_back(BoneSpec{name, parent ? parent : "", joint});
}

int MeshKit::BoneIndex(const char* name) const {
    for (size_t i = 0; i < bones_.size(); i++) {
        if (bones_[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

void MeshKit::Bind(const char* bone) {
    bound_ = BoneIndex(bone);
    if (bound_ < 0) {
        fprintf(stderr, "modelgen: no bone '%s' to bind\n", bone);
        abort();
    }
}

Vec3 MeshKit::Joint(const char* bone) const {
    const int index = BoneIndex(bone);
    return index >= 0 ? bones_[index].joint : Vec3{};
}

void MeshKit::Push(Vec3 at, Vec3 turn, Vec3 scale) {
    float r[16], s[16], local[16];
    Rotation(turn, r);
    Identity(s);
    s[0] = scale.x, s[5] = scale.y, s[10] = scale.z;
    Multiply(r, s, local);
    local[3] = at.x, local[7] = at.y, local[11] = at.z;
    std::vector<float> m(16);
    Multiply(stack_.back().data(), local, m.data());
    stack_.push_back(m);
}

void MeshKit::Pop() {
    if (stack_.size() > 1) stack_.pop_back();
}

Vec3 MeshKit::Apply(Vec3 p) const {
    const float* m = stack_.back().data();
    return V(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
             m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

Vec3 MeshKit::ApplyDirection(Vec3 d) const {
    const float* m = stack_.back().data();
    return V(m[0] * d.x + m[1] * d.y + m[2] * d.z, m[4] * d.x + m[5] * d.y + m[6] * d.z,
             m[8] * d.x + m[9] * d.y + m[10] * d.z);
}

void MeshKit::Face(Vec3 a, Vec3 b, Vec3 c, float u0, float v0, float u1, float v1, float u2, float v2) {
    Surface* s = Current();
    const Vec3 pa = Apply(a), pb = Apply(b), pc = Apply(c);
    const Vec3 n = Cross(Sub(pb, pa), Sub(pc, pa));
    if (Length(n) < 1e-9f) return;  // degenerate: nothing to see
    const Vec3 normal = Normalise(n);
    if (s->positions.size() / 3 + 3 > 65535) {
        fprintf(stderr, "modelgen: surface '%s' exceeds 65535 vertices\n", s->spec.name.c_str());
        abort();
    }
    const Vec3 corners[3] = {pa, pb, pc};
    const float uv[6] = {u0, v0, u1, v1, u2, v2};
    // The engine's front faces: (p2 - p0) x (p1 - p0) along the normal, so the stored order is
    // a, c, b for a face whose normal is (b - a) x (c - a).
    const int order[3] = {0, 2, 1};
    for (int k = 0; k < 3; k++) {
        const Vec3& p = corners[order[k]];
        s->indices.push_back(static_cast<uint16_t>(s->positions.size() / 3));
        s->positions.insert(s->positions.end(), {p.x, p.y, p.z});
        s->normals.insert(s->normals.end(), {normal.x, normal.y, normal.z});
        s->uvs.insert(s->uvs.end(), {uv[2 * order[k]], uv[2 * order[k] + 1]});
        s->bones.push_back(bound_);
    }
}

void MeshKit::Triangle(Vec3 a, Vec3 b, Vec3 c) { Face(a, b, c); }

void MeshKit::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Face(a, b, c, 0, 0, 1, 0, 1, 1);
    Face(a, c, d, 0, 0, 1, 1, 0, 1);
}

void MeshKit::TiledQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float repeat) {
    const float r = repeat > 1e-6f ? repeat : 1.0f;
    const Vec3 corners[4] = {Apply(a), Apply(b), Apply(c), Apply(d)};
    const Vec3 n = Cross(Sub(corners[1], corners[0]), Sub(corners[2], corners[0]));
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    // Seen from outside the face, u runs to the right and v downwards (toward +z on walls).
    float uv[8];
    for (int i = 0; i < 4; i++) {
        const Vec3& p = corners[i];
        if (az >= ax && az >= ay) {
            uv[2 * i] = p.y / r, uv[2 * i + 1] = p.x / r;
        } else if (ax >= ay) {
            uv[2 * i] = (n.x > 0.0f ? p.y : -p.y) / r, uv[2 * i + 1] = p.z / r;
        } else {
            uv[2 * i] = (n.y > 0.0f ? -p.x : p.x) / r, uv[2 * i + 1] = p.z / r;
        }
    }
    Face(a, b, c, uv[0], uv[1], uv[2], uv[3], uv[4], uv[5]);
    Face(a, c, d, uv[0], uv[1], uv[4], uv[5], uv[6], uv[7]);
}

void MeshKit::TiledBox(Vec3 c, Vec3 size, float repeat, bool bottom) {
    const float hx = 0.5f * size.x, hy = 0.5f * size.y, hz = 0.5f * size.z;
    auto p = [&](float sx, float sy, float sz) { return V(c.x + sx * hx, c.y + sy * hy, c.z + sz * hz); };
    TiledQuad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), repeat);      // +x
    TiledQuad(p(-1, 1, -1), p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), repeat);  // -x
    TiledQuad(p(1, 1, -1), p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), repeat);      // +y
    TiledQuad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), repeat);  // -y
    if (bottom) TiledQuad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), repeat);  // +z (bottom)
    TiledQuad(p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), p(-1, -1, -1), repeat);  // -z (top)
}

void MeshKit::Box(Vec3 c, Vec3 size) {
    const float hx = 0.5f * size.x, hy = 0.5f * size.y, hz = 0.5f * size.z;
    auto p = [&](float sx, float sy, float sz) { return V(c.x + sx * hx, c.y + sy * hy, c.z + sz * hz); };
    // Each quad wound counter-clockwise seen from outside (normal = (b - a) x (c - a)).
    Quad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1));      // +x
    Quad(p(-1, 1, -1), p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1));  // -x
    Quad(p(1, 1, -1), p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1));      // +y
    Quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1));  // -y
    Quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1));      // +z (bottom)
    Quad(p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), p(-1, -1, -1));  // -z (top)
}

void MeshKit::TaperedBox(Vec3 base, Vec3 size, float tx, float ty) {
    const float hx = 0.5f * size.x, hy = 0.5f * size.y;
    const float top = base.z - size.z;
    const Vec3 b[4] = {V(base.x - hx, base.y - hy, base.z), V(base.x + hx, base.y - hy, base.z),
                       V(base.x + hx, base.y + hy, base.z), V(base.x - hx, base.y + hy, base.z)};
    const Vec3 t[4] = {V(base.x - hx * tx, base.y - hy * ty, top), V(base.x + hx * tx, base.y - hy * ty, top),
                       V(base.x + hx * tx, base.y + hy * ty, top), V(base.x - hx * tx, base.y + hy * ty, top)};
    Quad(b[0], b[1], b[2], b[3]);  // bottom, facing +z
    Quad(t[3], t[2], t[1], t[0]);  // top, facing -z
    for (int i = 0; i < 4; i++) {
        const int j = (i + 1) % 4;
        Quad(b[j], b[i], t[i], t[j]);
    }
}

void MeshKit::Lathe(Vec3 base, const std::vector<std::pair<float, float>>& profile, int segments) {
    if (profile.size() < 2 || segments < 3) return;
    auto point = [&](size_t i, int s) {
        const float a = 2.0f * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
        return V(base.x + profile[i].first * std::cos(a), base.y + profile[i].first * std::sin(a),
                 base.z - profile[i].second);
    };
    for (size_t i = 0; i + 1 < profile.size(); i++) {
        for (int s = 0; s < segments; s++) {
            const Vec3 a = point(i, s), b = point(i, s + 1), c = point(i + 1, s + 1), d = point(i + 1, s);
            const float u0 = static_cast<float>(s) / segments, u1 = static_cast<float>(s + 1) / segments;
            const float v0 = static_cast<float>(i) / (profile.size() - 1), v1 = static_cast<float>(i + 1) / (profile.size() - 1);
            // Outward: going up (-z) and around (+angle), (b - a) x (d - a) points out.
            if (profile[i].first > 0.0f) Face(a, d, b, u0, v0, u0, v1, u1, v0);
            if (profile[i + 1].first > 0.0f) Face(b, d, c, u1, v0, u0, v1, u1, v1);
        }
    }
}

void MeshKit::Cylinder(Vec3 base, float rb, float rt, float height, int segments, bool caps) {
    std::vector<std::pair<float, float>> profile;
    if (caps) profile.push_back({0.0f, 0.0f});
    profile.push_back({rb, 0.0f});
    profile.push_back({rt, height});
    if (caps) profile.push_back({0.0f, height});
    Lathe(base, profile, segments);
}

void MeshKit::Rod(Vec3 a, Vec3 b, float ra, float rb, int segments) {
    const Vec3 d = Sub(b, a);
    const float length = Length(d);
    if (length < 1e-6f) return;
    const Vec3 axis = Scale(d, 1.0f / length);
    Vec3 u, w;
    Basis(axis, &u, &w);
    auto ring = [&](Vec3 centre, float r, int s) {
        const float angle = 2.0f * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
        return Add(centre, Add(Scale(u, r * std::cos(angle)), Scale(w, r * std::sin(angle))));
    };
    for (int s = 0; s < segments; s++) {
        const Vec3 a0 = ring(a, ra, s), a1 = ring(a, ra, s + 1), b0 = ring(b, rb, s), b1 = ring(b, rb, s + 1);
        // Outward is away from the axis: pick the winding by the middle's offset.
        const Vec3 middle = Scale(Add(Add(a0, a1), Add(b0, b1)), 0.25f);
        const Vec3 out = Sub(middle, Scale(Add(a, b), 0.5f));
        if (Dot(Cross(Sub(a1, a0), Sub(b0, a0)), out) >= 0.0f) {
            Quad(a0, a1, b1, b0);
        } else {
            Quad(a0, b0, b1, a1);
        }
        // End caps, facing away along the axis.
        if (Dot(Cross(Sub(a1, a), Sub(a0, a)), axis) <= 0.0f) {
            if (ra > 0.0f) Face(a, a1, a0);
        } else if (ra > 0.0f) {
            Face(a, a0, a1);
        }
        if (Dot(Cross(Sub(b0, b), Sub(b1, b)), axis) >= 0.0f) {
            if (rb > 0.0f) Face(b, b0, b1);
        } else if (rb > 0.0f) {
            Face(b, b1, b0);
        }
    }
}

void MeshKit::Sphere(Vec3 c, Vec3 radii, int rings, int segments) {
    if (rings < 2 || segments < 3) return;
    auto point = [&](int ring, int s) {
        const float polar = kPi * static_cast<float>(ring) / static_cast<float>(rings);  // 0 at the top (-z)
        const float a = 2.0f * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
        return V(c.x + radii.x * std::sin(polar) * std::cos(a), c.y + radii.y * std::sin(polar) * std::sin(a),
                 c.z - radii.z * std::cos(polar));
    };
    for (int ring = 0; ring < rings; ring++) {
        for (int s = 0; s < segments; s++) {
            const Vec3 a = point(ring, s), b = point(ring, s + 1), d = point(ring + 1, s), e = point(ring + 1, s + 1);
            if (ring > 0) Face(a, b, e);
            if (ring < rings - 1) Face(a, e, d);
            if (ring == 0) Face(a, e, d);
        }
    }
}

void MeshKit::Capsule(Vec3 a, Vec3 b, float radius, int segments) {
    Rod(a, b, radius, radius, segments);
    Sphere(a, V(radius, radius, radius), 4, segments);
    Sphere(b, V(radius, radius, radius), 4, segments);
}

void MeshKit::Extrude(const std::vector<std::pair<float, float>>& outline, float bottom, float height) {
    const size_t n = outline.size();
    if (n < 3) return;
    float cx = 0.0f, cy = 0.0f;
    for (const auto& p : outline) cx += p.first, cy += p.second;
    cx /= n, cy /= n;
    const float top = bottom - height;
    for (size_t i = 0; i < n; i++) {
        const size_t j = (i + 1) % n;
        const Vec3 b0 = V(outline[i].first, outline[i].second, bottom), b1 = V(outline[j].first, outline[j].second, bottom);
        const Vec3 t0 = V(outline[i].first, outline[i].second, top), t1 = V(outline[j].first, outline[j].second, top);
        // Counter-clockwise seen from above (-z) with y to the right: the side's outward normal
        // is (b1 - b0) x (t0 - b0) when that points away from the centre.
        const Vec3 out = V(0.5f * (b0.x + b1.x) - cx, 0.5f * (b0.y + b1.y) - cy, 0.0f);
        if (Dot(Cross(Sub(b1, b0), Sub(t0, b0)), out) >= 0.0f) {
            Quad(b0, b1, t1, t0);
        } else {
            Quad(b1, b0, t0, t1);
        }
        const Vec3 centre_top = V(cx, cy, top), centre_bottom = V(cx, cy, bottom);
        if (Cross(Sub(t1, centre_top), Sub(t0, centre_top)).z < 0.0f) {
            Face(centre_top, t1, t0);
        } else {
            Face(centre_top, t0, t1);
        }
        if (Cross(Sub(b0, centre_bottom), Sub(b1, centre_bottom)).z > 0.0f) {
            Face(centre_bottom, b0, b1);
        } else {
            Face(centre_bottom, b1, b0);
        }
    }
}

void MeshKit::Plate(const std::vector<std::pair<float, float>>& outline, float thickness) {
    // The x-z outline becomes an x-y outline extruded along y: build it turned.
    std::vector<std::pair<float, float>> flat;
    for (const auto& p : outline) flat.push_back({p.first, p.second});
    Push(V(0, 0.5f * thickness, 0), V(-90.0f, 0, 0));
    // After the turn about x by -90 degrees, local y maps to -z (up) and local z to +y.
    Extrude(flat, 0.0f, thickness);
    Pop();
}

int MeshKit::VertexCount() const {
    int count = 0;
    for (const Surface& s : surfaces_) count += static_cast<int>(s.positions.size() / 3);
    return count;
}

void MeshKit::Write(Model* model, const char* skeleton_name) const {
    if (!bones_.empty()) {
        model->skeleton = new Skeleton(skeleton_name ? skeleton_name : "skeleton");
        for (const BoneSpec& spec : bones_) {
            SkeletonBone* bone = new SkeletonBone;
            bone->name = spec.name.c_str();
            bone->parent_name = spec.parent.c_str();
            Identity(bone->rest);
            bone->rest[3] = spec.joint.x, bone->rest[7] = spec.joint.y, bone->rest[11] = spec.joint.z;
            Identity(bone->inverse_rest);
            bone->inverse_rest[3] = -spec.joint.x, bone->inverse_rest[7] = -spec.joint.y;
            bone->inverse_rest[11] = -spec.joint.z;
            model->skeleton->bones.Add(bone);
        }
        model->skeleton->ResolveParents();
    }
    for (const Surface& s : surfaces_) {
        if (s.indices.empty()) continue;
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
        material->Init();
        material->name = s.spec.name.c_str();
        material->color[0] = s.spec.colour.r, material->color[1] = s.spec.colour.g, material->color[2] = s.spec.colour.b;
        if (!s.spec.tags.empty()) material->tags.AddTags(s.spec.tags.c_str());
        material->two_sided = s.spec.two_sided;
        if (s.spec.transparent) material->render_mode = 1, material->blend_mode = 1;
        if (!s.spec.diffuse.empty()) {
            // A bitmap of a name only: the writer stores a texture by its bitmap's name, and the
            // game loads the texture with the model. The names live as long as the tool.
            static std::deque<std::string> names;
            static std::deque<dr_bitmap_t> bitmaps;
            names.push_back(s.spec.diffuse);
            bitmaps.push_back(dr_bitmap_t{});
            bitmaps.back().name = &names.back()[0];
            material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap = &bitmaps.back();
        }
        model->AddMaterial(material);
        ModelSurface* surface = new ModelSurface;
        surface->name = s.spec.name.c_str();
        surface->material = material;
        model->AddSurface(surface);
        const int vertices = static_cast<int>(s.positions.size() / 3);
        surface->Allocate(vertices, static_cast<int>(s.indices.size()));
        memcpy(surface->positions, s.positions.data(), s.positions.size() * sizeof(float));
        memcpy(surface->normals, s.normals.data(), s.normals.size() * sizeof(float));
        memcpy(surface->texture_coordinates, s.uvs.data(), s.uvs.size() * sizeof(float));
        for (int v = 0; v < vertices; v++) surface->colors[v] = 0xFFFFFFFFu;
        memcpy(surface->indices, s.indices.data(), s.indices.size() * sizeof(uint16_t));
        if (!bones_.empty()) {
            surface->vertex_weights = static_cast<VertexWeight*>(malloc(vertices * sizeof(VertexWeight)));
            for (int v = 0; v < vertices; v++) {
                surface->vertex_weights[v].bone_index = static_cast<uint16_t>(s.bones[v]);
                surface->vertex_weights[v].vertex_index = static_cast<uint16_t>(v);
                surface->vertex_weights[v].weight = 1.0f;
            }
            surface->vertex_weight_count = vertices;
            surface->unskinned = 0;
        }
    }
    model->CalculateBounds();
}

// ---- Clips

ClipKit::ClipKit(const MeshKit& rig, const char* skeleton_name, const char* clip_name, float length, float fps)
    : rig_(rig), skeleton_(skeleton_name), name_(clip_name), length_(length), fps_(fps), keys_(rig.bones_.size()) {}

void ClipKit::Key(const char* bone, float time, Vec3 turn, Vec3 offset) {
    const int index = rig_.BoneIndex(bone);
    if (index < 0) {
        fprintf(stderr, "modelgen: clip '%s' keys an unknown bone '%s'\n", name_.c_str(), bone);
        abort();
    }
    std::vector<KeySpec>& list = keys_[index];
    KeySpec key{time, turn, offset};
    size_t at = 0;
    while (at < list.size() && list[at].time <= time) at++;
    list.insert(list.begin() + at, key);
}

void ClipKit::Write(SkeletonAnimation* animation) const {
    animation->animation_name = name_.c_str();
    animation->skeleton = skeleton_.c_str();
    animation->frames_per_second = fps_;
    animation->length = length_;
    for (const MeshKit::BoneSpec& bone : rig_.bones_) animation->bone_names.Add(String(bone.name.c_str()));
    const int frames = static_cast<int>(std::lround(length_ * fps_)) + 1;
    for (int f = 0; f < frames; f++) {
        const float t = std::fmin(length_, static_cast<float>(f) / fps_);
        SkeletonAnimationFrame* frame = new SkeletonAnimationFrame;
        for (size_t b = 0; b < keys_.size(); b++) {
            SkeletonAnimationKey key = SkeletonAnimationKey::Identity(static_cast<int32_t>(b));
            std::vector<KeySpec> list = keys_[b];
            if (loop_ && !list.empty() && list.front().time <= 0.0f) {
                KeySpec end = list.front();
                end.time = length_;
                list.push_back(end);
            }
            if (!list.empty()) {
                Vec3 turn = list.front().turn, offset = list.front().offset;
                if (t >= list.back().time) {
                    turn = list.back().turn, offset = list.back().offset;
                } else {
                    for (size_t k = 0; k + 1 < list.size(); k++) {
                        if (t >= list[k].time && t < list[k + 1].time) {
                            const float span = list[k + 1].time - list[k].time;
                            const float u = Ease(span > 0.0f ? (t - list[k].time) / span : 1.0f);
                            turn = Add(Scale(list[k].turn, 1.0f - u), Scale(list[k + 1].turn, u));
                            offset = Add(Scale(list[k].offset, 1.0f - u), Scale(list[k + 1].offset, u));
                            break;
                        }
                    }
                }
                Quaternion(turn, key.rotation);
                key.position[0] = offset.x, key.position[1] = offset.y, key.position[2] = offset.z;
            }
            frame->keys.Add(key);
        }
        animation->frames.Add(frame);
    }
}

// ---- Files

bool WriteModel(const MeshKit& kit, const char* path, const char* skeleton_name) {
    bool ok = true;
    for (const char* extension : {".model", ".xml"}) {
        const std::string file = std::string(path) + extension;
        Model model(file.c_str());
        kit.Write(&model, skeleton_name);
        if (!model.Save(file.c_str())) {
            fprintf(stderr, "modelgen: writing %s failed\n", file.c_str());
            ok = false;
        }
    }
    return ok;
}

bool WriteClip(const ClipKit& clip, const char* path) {
    SkeletonAnimation animation;
    clip.Write(&animation);
    if (animation.SaveToFileAsContainer(path, "COMPRESSED_DELTA")) return true;
    fprintf(stderr, "modelgen: writing %s failed\n", path);
    return false;
}

}  // namespace kit
