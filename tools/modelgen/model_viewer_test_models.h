// The model viewer's test models, built in code: a skinned figure on the skeleton "figure" (its
// bone groups come from models/skeletons/figure.xml) with two surfaces on one material and a
// third on another, a rigid block, a model whose surface has no triangles (refused by model
// validation; built in memory only), and two animations: a sway of the figure's skeleton and a curl of the strip's.
// The model tool writes them to res/models/test; the viewer's tests build them too.
#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/graphics/models/model.h"
#include "engine/graphics/models/skeleton_animation.h"
#include "engine/graphics/services/bitmap.h"

namespace model_viewer_test_models {

// The diffuse maps the model tool writes by name ("models/textures/white.png" for the body and
// the block, "models/test/viewer-checker.png" for the visor); null (the tests' in-memory
// models) for none. The surface effects draw only materials with a diffuse map.
inline dr_bitmap_t*& BodyMap() {
    static dr_bitmap_t* map = nullptr;
    return map;
}
inline dr_bitmap_t*& VisorMap() {
    static dr_bitmap_t* map = nullptr;
    return map;
}

inline ModelSurfaceMaterial* AddMaterial(Model* model, const char* name, float r, float g, float b,
                                         dr_bitmap_t* diffuse = nullptr) {
    ModelSurfaceMaterial* material = new ModelSurfaceMaterial;
    material->Init();
    material->name = name;
    material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap = diffuse;
    material->color[0] = r, material->color[1] = g, material->color[2] = b;
    material->two_sided = true;
    model->AddMaterial(material);
    return material;
}

// A flat rectangle in the x-y plane at depth z facing -z (the viewer's camera), from (x0, y0)
// to (x1, y1): 4 vertices (colour argb, normal (0, 0, -1)), 6 indices.
inline ModelSurface* AddRectangle(Model* model, ModelSurfaceMaterial* material, const char* name, float x0, float y0,
                                  float x1, float y1, float z, uint32_t argb) {
    ModelSurface* surface = new ModelSurface;
    surface->name = name;
    surface->material = material;
    model->AddSurface(surface);
    surface->Allocate(4, 6);
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (int v = 0; v < 4; v++) {
        float* p = surface->positions + 3 * v;
        p[0] = corners[v][0], p[1] = corners[v][1], p[2] = z;
        float* n = surface->normals + 3 * v;
        n[0] = 0.0f, n[1] = 0.0f, n[2] = -1.0f;
        surface->colors[v] = argb;
        surface->texture_coordinates[2 * v] = (float)(v & 1);
        surface->texture_coordinates[2 * v + 1] = (float)(v >> 1);
    }
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    memcpy(surface->indices, kQuad, sizeof kQuad);
    return surface;
}

// Skeleton "figure": "root" at the origin, "hip-root" (parent "root") at y = -10, "spine"
// (parent "hip-root") at y = -20. Surfaces "legs" (y 0..-10, on "root") and "torso" (y -10..-20,
// on "hip-root" and "spine" half and half) share material "body"; surface "visor" (on "spine")
// has material "visor". Every vertex is weighted fully.
inline void BuildFigure(Model* model) {
    ModelSurfaceMaterial* body = AddMaterial(model, "body", 0.8f, 0.6f, 0.4f, BodyMap());
    ModelSurfaceMaterial* visor = AddMaterial(model, "visor", 0.3f, 0.5f, 0.9f, VisorMap());
    model->skeleton = new Skeleton("figure");
    static const char* const kBones[3] = {"root", "hip-root", "spine"};
    for (int b = 0; b < 3; b++) {
        SkeletonBone* bone = new SkeletonBone;
        bone->name = kBones[b];
        bone->parent_name = b == 0 ? "" : kBones[b - 1];
        for (int k = 0; k < 4; k++) bone->rest[5 * k] = 1.0f;
        bone->rest[7] = b == 0 ? 0.0f : -10.0f * (float)b;
        memcpy(bone->inverse_rest, bone->rest, sizeof(bone->rest));
        bone->inverse_rest[7] = -bone->rest[7];
        model->skeleton->bones.Add(bone);
    }
    model->skeleton->ResolveParents();
    ModelSurface* legs = AddRectangle(model, body, "legs", -4.0f, 0.0f, 4.0f, -10.0f, 0.0f, 0xFFFFFFFFu);
    ModelSurface* torso = AddRectangle(model, body, "torso", -6.0f, -10.0f, 6.0f, -20.0f, 0.0f, 0xFFC0C0C0u);
    ModelSurface* face = AddRectangle(model, visor, "visor", -3.0f, -16.0f, 3.0f, -19.0f, -0.5f, 0xFF2040A0u);
    const struct {
        ModelSurface* surface;
        VertexWeight weights[8];
        int count;
    } skins[3] = {{legs, {{0, 0, 1.0f}, {0, 1, 1.0f}, {0, 2, 1.0f}, {0, 3, 1.0f}}, 4},
                  {torso,
                   {{1, 0, 0.5f}, {2, 0, 0.5f}, {1, 1, 0.5f}, {2, 1, 0.5f}, {1, 2, 0.5f}, {2, 2, 0.5f}, {1, 3, 0.5f},
                    {2, 3, 0.5f}},
                   8},
                  {face, {{2, 0, 1.0f}, {2, 1, 1.0f}, {2, 2, 1.0f}, {2, 3, 1.0f}}, 4}};
    for (const auto& skin : skins) {
        skin.surface->vertex_weights = static_cast<VertexWeight*>(malloc(sizeof(VertexWeight) * skin.count));
        memcpy(skin.surface->vertex_weights, skin.weights, sizeof(VertexWeight) * skin.count);
        skin.surface->vertex_weight_count = skin.count;
        skin.surface->unskinned = 0;
    }
    model->CalculateBounds();
}

// A rigid block: one material "block" (white) and one surface "front", a 40 x 40 square
// centred on the origin facing the camera, its four vertices white.
inline void BuildBlock(Model* model) {
    ModelSurfaceMaterial* material = AddMaterial(model, "block", 1.0f, 1.0f, 1.0f, BodyMap());
    AddRectangle(model, material, "front", -20.0f, -20.0f, 20.0f, 20.0f, 0.0f, 0xFFFFFFFFu);
    model->CalculateBounds();
}

// A model that model validation refuses: one surface "empty" with three vertices and no indices
// (the model writer refuses to write it, and the binary reader drops such a surface, so it exists
// only in memory).
inline void BuildBroken(Model* model) {
    ModelSurfaceMaterial* material = AddMaterial(model, "broken", 1.0f, 0.0f, 1.0f);
    ModelSurface* surface = new ModelSurface;
    surface->name = "empty";
    surface->material = material;
    model->AddSurface(surface);
    surface->Allocate(3, 0);
    for (int v = 0; v < 3; v++) {
        surface->positions[3 * v] = (float)v;
        surface->normals[3 * v + 2] = -1.0f;
        surface->colors[v] = 0xFFFFFFFFu;
    }
    model->CalculateBounds();
}

// An animation at 4 frames per second with the given bones, eight frames (2 seconds): every
// bone but the first turns about z by degrees a frame.
inline void BuildAnimation(SkeletonAnimation* animation, const char* name, const char* skeleton,
                           const char* const* bones, int bone_count, float degrees) {
    animation->animation_name = name;
    animation->skeleton = skeleton;
    animation->frames_per_second = 4.0f;
    for (int b = 0; b < bone_count; b++) animation->bone_names.Add(String(bones[b]));
    for (int f = 0; f < 8; f++) {
        SkeletonAnimationFrame* frame = new SkeletonAnimationFrame;
        for (int b = 0; b < bone_count; b++) {
            SkeletonAnimationKey key = SkeletonAnimationKey::Identity(b);
            if (b > 0) {
                const float half = 0.5f * (float)f * degrees * 3.14159265f / 180.0f;
                key.rotation[0] = std::cos(half);
                key.rotation[3] = std::sin(half);
            }
            frame->keys.Add(key);
        }
        animation->frames.Add(frame);
    }
    animation->length = 2.0f;
}

// "sway" of the skeleton "figure" and "curl" of the skeleton "strip" (bones "root", "tip").
inline void BuildFigureSway(SkeletonAnimation* animation) {
    static const char* const kBones[3] = {"root", "hip-root", "spine"};
    BuildAnimation(animation, "sway", "figure", kBones, 3, 3.0f);
}
inline void BuildStripCurl(SkeletonAnimation* animation) {
    static const char* const kBones[2] = {"root", "tip"};
    BuildAnimation(animation, "curl", "strip", kBones, 2, 8.0f);
}

}  // namespace model_viewer_test_models
