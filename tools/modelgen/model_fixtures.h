// Small models built in code: a unit cube, a box, a rock, a particle shard, a skinned two-bone strip and an animation of the
// strip, and a skinned three-bone figure with its clips. The model tool writes them to res/models in both file forms; tests, fuzz seeds and
// benchmarks build them too.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton_animation.h"

namespace model_fixtures {

// One material "cube" and one surface "cube": 24 vertices (four per face, outward normals,
// texture coordinates 0..1 per face), 36 indices, side 1 centred on the origin.
inline void BuildCube(Model* model) {
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = "cube";
    model->AddMaterial(material);
    ModelSurface* surface = new ModelSurface;
    surface->name = "cube";
    surface->material = material;
    model->AddSurface(surface);
    surface->Allocate(24, 36);
    // Per face: normal, then the two axes the face spans (u and v directions).
    static const float kFaces[6][9] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1},   {-1, 0, 0, 0, 0, 1, 0, 1, 0}, {0, 1, 0, 0, 0, 1, 1, 0, 0},
        {0, -1, 0, 1, 0, 0, 0, 0, 1},  {0, 0, 1, 1, 0, 0, 0, 1, 0},  {0, 0, -1, 0, 1, 0, 1, 0, 0}};
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int f = 0; f < 6; f++) {
        const float* n = kFaces[f];
        const float* u = kFaces[f] + 3;
        const float* v = kFaces[f] + 6;
        for (int c = 0; c < 4; c++) {
            int index = 4 * f + c;
            float su = kCorners[c][0] - 0.5f, sv = kCorners[c][1] - 0.5f;
            for (int k = 0; k < 3; k++) {
                surface->positions[3 * index + k] = 0.5f * n[k] + su * u[k] + sv * v[k];
                surface->normals[3 * index + k] = n[k];
            }
            surface->colors[index] = 0xFFFFFFFFu;
            surface->texture_coordinates[2 * index] = kCorners[c][0];
            surface->texture_coordinates[2 * index + 1] = kCorners[c][1];
        }
        // Front faces as the engine computes normals: (p2 - p0) x (p1 - p0) along the normal.
        static const int kQuad[6] = {0, 2, 1, 1, 2, 3};
        for (int k = 0; k < 6; k++) surface->indices[6 * f + k] = (uint16_t)(4 * f + kQuad[k]);
    }
    model->CalculateBounds();
}

// A particle shard: one material and surface "shard", a flat diamond of two triangles in the
// x-y plane (4 vertices, 6 indices), 2 units across, facing -z (up) on both sides.
inline void BuildShard(Model* model) {
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = "shard";
    material->two_sided = true;
    model->AddMaterial(material);
    ModelSurface* surface = new ModelSurface;
    surface->name = "shard";
    surface->material = material;
    model->AddSurface(surface);
    surface->Allocate(4, 6);
    static const float kPoints[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    for (int i = 0; i < 4; i++) {
        surface->positions[3 * i] = kPoints[i][0];
        surface->positions[3 * i + 1] = kPoints[i][1];
        surface->positions[3 * i + 2] = 0.0f;
        surface->normals[3 * i] = surface->normals[3 * i + 1] = 0.0f;
        surface->normals[3 * i + 2] = -1.0f;
        surface->colors[i] = 0xFFFFFFFFu;
        surface->texture_coordinates[2 * i] = 0.5f + 0.5f * kPoints[i][0];
        surface->texture_coordinates[2 * i + 1] = 0.5f + 0.5f * kPoints[i][1];
    }
    static const uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; k++) surface->indices[k] = kIndices[k];
    model->CalculateBounds();
}

// One material and one surface named `name`: a box `width` along x and `length` along y,
// centred on the origin in x and y, standing on z = 0 and rising `height` toward -z (up).
// 24 vertices (four per face, outward normals), 36 indices. Collider shapes are such boxes.
inline void BuildBox(Model* model, const char* name, float width, float length, float height) {
    BuildCube(model);
    model->materials[0]->name = name;
    ModelSurface* surface = model->surfaces[0];
    surface->name = name;
    const float scale[3] = {width, length, height};
    for (int v = 0; v < surface->vertex_count; v++) {
        for (int k = 0; k < 3; k++) surface->positions[3 * v + k] *= scale[k];
        surface->positions[3 * v + 2] -= 0.5f * height;  // the cube's bottom face at z = 0
    }
    model->CalculateBounds();
}

// A rough rock: one material and surface "rock", an octahedron `radius` from its centre to
// each tip, squashed to two thirds in z and flat shaded: 8 faces of 3 vertices each (24
// vertices, 24 indices), outward normals, grey.
inline void BuildRock(Model* model, float radius) {
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = "rock";
    material->color[0] = material->color[1] = material->color[2] = 0.55f;
    model->AddMaterial(material);
    ModelSurface* surface = new ModelSurface;
    surface->name = "rock";
    surface->material = material;
    model->AddSurface(surface);
    surface->Allocate(24, 24);
    const float tip[6][3] = {{radius, 0, 0}, {0, radius, 0}, {-radius, 0, 0}, {0, -radius, 0},
                             {0, 0, radius * 0.66f}, {0, 0, -radius * 0.66f}};
    int index = 0;
    for (int pole = 4; pole < 6; pole++) {
        for (int side = 0; side < 4; side++) {
            // Each face joins a pole and two neighbouring tips around the middle, wound so the
            // engine's (p2 - p0) x (p1 - p0) points out of the rock.
            const float* a = tip[pole];
            const float* b = tip[pole == 4 ? (side + 1) % 4 : side];
            const float* c = tip[pole == 4 ? side : (side + 1) % 4];
            const float* corners[3] = {a, b, c};
            float e1[3], e2[3], n[3];
            for (int k = 0; k < 3; k++) e1[k] = c[k] - a[k], e2[k] = b[k] - a[k];
            n[0] = e1[1] * e2[2] - e1[2] * e2[1];
            n[1] = e1[2] * e2[0] - e1[0] * e2[2];
            n[2] = e1[0] * e2[1] - e1[1] * e2[0];
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (int corner = 0; corner < 3; corner++, index++) {
                for (int k = 0; k < 3; k++) {
                    surface->positions[3 * index + k] = corners[corner][k];
                    surface->normals[3 * index + k] = n[k] / length;
                }
                surface->colors[index] = 0xFFFFFFFFu;
                surface->texture_coordinates[2 * index] = 0.5f + 0.5f * corners[corner][0] / radius;
                surface->texture_coordinates[2 * index + 1] = 0.5f + 0.5f * corners[corner][1] / radius;
                surface->indices[index] = (uint16_t)index;
            }
        }
    }
    model->CalculateBounds();
}

// Skeleton "strip" with bones "root" (at the origin) and "tip" (parent "root", at z = 1.5);
// one surface "strip" of three quads along z (8 vertices, 18 indices) weighted to "root" at
// the bottom, half and half in the middle, and to "tip" at the top.
inline void BuildSkinnedStrip(Model* model) {
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = "strip";
    material->color[0] = 0.5f;
    material->render_mode = 1;
    material->blend_mode = 1;
    material->two_sided = true;
    model->AddMaterial(material);
    model->skeleton = new Skeleton("strip");
    for (int b = 0; b < 2; b++) {
        SkeletonBone* bone = new SkeletonBone;
        bone->name = b == 0 ? "root" : "tip";
        bone->parent_name = b == 0 ? "" : "root";
        for (int k = 0; k < 4; k++) bone->rest[5 * k] = 1.0f;
        if (b == 1) bone->rest[11] = 1.5f;
        memcpy(bone->inverse_rest, bone->rest, sizeof(bone->rest));
        bone->inverse_rest[11] = -bone->rest[11];
        model->skeleton->bones.Add(bone);
    }
    model->skeleton->ResolveParents();
    ModelSurface* surface = new ModelSurface;
    surface->name = "strip";
    surface->material = material;
    model->AddSurface(surface);
    surface->Allocate(8, 18);
    for (int row = 0; row < 4; row++) {
        for (int side = 0; side < 2; side++) {
            int v = 2 * row + side;
            float* p = surface->positions + 3 * v;
            p[0] = side ? 0.25f : -0.25f, p[1] = 0.0f, p[2] = (float)row;
            float* n = surface->normals + 3 * v;
            n[0] = 0.0f, n[1] = 1.0f, n[2] = 0.0f;
            surface->colors[v] = row == 3 ? 0xFF20C040u : 0xFFFFFFFFu;
            surface->texture_coordinates[2 * v] = (float)side;
            surface->texture_coordinates[2 * v + 1] = row / 3.0f;
        }
    }
    for (int q = 0; q < 3; q++) {
        static const int kQuad[6] = {0, 2, 1, 1, 2, 3};
        for (int k = 0; k < 6; k++) surface->indices[6 * q + k] = (uint16_t)(2 * q + kQuad[k]);
    }
    // Rows 0 and 1 on root, row 2 half and half, row 3 on tip.
    static const VertexWeight kWeights[] = {{0, 0, 1.0f}, {0, 1, 1.0f}, {0, 2, 1.0f}, {0, 3, 1.0f},
                                            {0, 4, 0.5f}, {1, 4, 0.5f}, {0, 5, 0.5f}, {1, 5, 0.5f},
                                            {1, 6, 1.0f}, {1, 7, 1.0f}};
    int count = (int)(sizeof(kWeights) / sizeof(kWeights[0]));
    surface->vertex_weights = static_cast<VertexWeight*>(malloc(sizeof(kWeights)));
    memcpy(surface->vertex_weights, kWeights, sizeof(kWeights));
    surface->vertex_weight_count = count;
    surface->unskinned = 0;
    model->CalculateBounds();
}

// Animation "bend" of skeleton "strip" at 4 frames per second: four frames in which "root"
// slides along x by 0.1 a frame and "tip" turns about y by 10 degrees a frame.
inline void BuildStripAnimation(SkeletonAnimation* animation) {
    animation->animation_name = "bend";
    animation->skeleton = "strip";
    animation->frames_per_second = 4.0f;
    animation->bone_names.Add(String("root"));
    animation->bone_names.Add(String("tip"));
    for (int f = 0; f < 4; f++) {
        SkeletonAnimationFrame* frame = new SkeletonAnimationFrame;
        SkeletonAnimationKey root = SkeletonAnimationKey::Identity(0);
        root.position[0] = 0.1f * (float)f;
        SkeletonAnimationKey tip = SkeletonAnimationKey::Identity(1);
        const float half = 0.5f * (float)f * 10.0f * 3.14159265f / 180.0f;
        tip.rotation[0] = std::cos(half);
        tip.rotation[2] = std::sin(half);
        frame->keys.Add(root);
        frame->keys.Add(tip);
        animation->frames.Add(frame);
    }
    animation->length = 1.0f;
}

// Skeleton "figure" with bones "root" (at the origin), "hip-root" (parent "root", at z = 1) and
// "spine" (parent "hip-root", at z = 2); one surface "figure" of four quads along z (10
// vertices, 24 indices): rows 0 and 1 on "root", row 2 on "hip-root", rows 3 and 4 on "spine".
inline void BuildSkinnedFigure(Model* model) {
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = "figure";
    material->render_mode = 1;
    material->blend_mode = 1;
    material->two_sided = true;
    model->AddMaterial(material);
    model->skeleton = new Skeleton("figure");
    static const char* const kBones[3] = {"root", "hip-root", "spine"};
    for (int b = 0; b < 3; b++) {
        SkeletonBone* bone = new SkeletonBone;
        bone->name = kBones[b];
        bone->parent_name = b == 0 ? "" : kBones[b - 1];
        for (int k = 0; k < 4; k++) bone->rest[5 * k] = 1.0f;
        bone->rest[11] = (float)b;
        memcpy(bone->inverse_rest, bone->rest, sizeof(bone->rest));
        bone->inverse_rest[11] = -bone->rest[11];
        model->skeleton->bones.Add(bone);
    }
    model->skeleton->ResolveParents();
    ModelSurface* surface = new ModelSurface;
    surface->name = "figure";
    surface->material = material;
    model->AddSurface(surface);
    surface->Allocate(10, 24);
    for (int row = 0; row < 5; row++) {
        for (int side = 0; side < 2; side++) {
            int v = 2 * row + side;
            float* p = surface->positions + 3 * v;
            p[0] = side ? 0.3f : -0.3f, p[1] = 0.0f, p[2] = 0.5f * (float)row;
            float* n = surface->normals + 3 * v;
            n[0] = 0.0f, n[1] = 1.0f, n[2] = 0.0f;
            surface->colors[v] = row >= 3 ? 0xFF4060C0u : 0xFFFFFFFFu;
            surface->texture_coordinates[2 * v] = (float)side;
            surface->texture_coordinates[2 * v + 1] = row / 4.0f;
        }
    }
    for (int q = 0; q < 4; q++) {
        static const int kQuad[6] = {0, 2, 1, 1, 2, 3};
        for (int k = 0; k < 6; k++) surface->indices[6 * q + k] = (uint16_t)(2 * q + kQuad[k]);
    }
    static const VertexWeight kWeights[] = {{0, 0, 1.0f}, {0, 1, 1.0f}, {0, 2, 1.0f}, {0, 3, 1.0f}, {1, 4, 1.0f},
                                            {1, 5, 1.0f}, {2, 6, 1.0f}, {2, 7, 1.0f}, {2, 8, 1.0f}, {2, 9, 1.0f}};
    surface->vertex_weights = static_cast<VertexWeight*>(malloc(sizeof(kWeights)));
    memcpy(surface->vertex_weights, kWeights, sizeof(kWeights));
    surface->vertex_weight_count = (int)(sizeof(kWeights) / sizeof(kWeights[0]));
    surface->unskinned = 0;
    model->CalculateBounds();
}

// A clip of skeleton "figure" at 4 frames per second over one second: "hip-root" turns about
// z by turn_degrees a frame and "root" slides along y by step a frame ("idle" sways in
// place, "walk" strides).
inline void BuildFigureClip(SkeletonAnimation* animation, const char* name, float turn_degrees, float step) {
    animation->animation_name = name;
    animation->skeleton = "figure";
    animation->frames_per_second = 4.0f;
    for (const char* bone : {"root", "hip-root", "spine"}) animation->bone_names.Add(String(bone));
    for (int f = 0; f < 4; f++) {
        SkeletonAnimationFrame* frame = new SkeletonAnimationFrame;
        SkeletonAnimationKey root = SkeletonAnimationKey::Identity(0);
        root.position[1] = step * (float)f;
        SkeletonAnimationKey hip = SkeletonAnimationKey::Identity(1);
        const float half = 0.5f * (float)f * turn_degrees * 3.14159265f / 180.0f;
        hip.rotation[0] = std::cos(half);
        hip.rotation[3] = std::sin(half);
        SkeletonAnimationKey spine = SkeletonAnimationKey::Identity(2);
        frame->keys.Add(root);
        frame->keys.Add(hip);
        frame->keys.Add(spine);
        animation->frames.Add(frame);
    }
    animation->length = 1.0f;
}

}  // namespace model_fixtures
