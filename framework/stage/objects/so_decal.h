// A decal: a flat picture laid onto the stage. A ground decal is a quad under its position,
// turned by its angle about z and sized by its scale; a decal with a parent lies on a plane of
// the parent given by its normal and right vector. Its look comes from its DecalType.
#pragma once

#include <cstdint>

#include "engine/core/string.h"
#include "engine/graphics/models/mesh_buffer.h"
#include "framework/stage/objects/stage_object.h"

class DecalType;

struct DecalCorner {
    float position[3];
    uint32_t color;  // ARGB
    float uv[2];
};

struct DecalCornerWithNormal {
    float position[3];
    uint32_t color;
    float uv[2];
    float normal[3];
};

class SODecal : public StageObject {
public:
    // Vertex format of decal meshes: position, colour, texture coordinates, normal, tangents.
    static const int kMeshVertexFormat = 111;

    SODecal();
    ~SODecal() override;

    String GetDebugDescription() const override;
    void Reset() override;
    void Release() override;
    bool IsSaved() const override;
    void CopyFrom(const StageObject* other) override;
    void DrawRenderables(StageRenderer* renderer) override;
    void OnTransformChanged() override;
    void UpdateBounds() override;
    void OnChunkChanged(int32_t previous_chunk_index) override;
    void DrawDebug(bool highlighted) override;
    bool IsSelectable() const override;
    // The decal type's id contains the text.
    bool MatchesKindSearchText(const char* text) const override;

    void SetText(const char* new_text);
    void PlaceOnGround(const float* position, const float* rgba, bool lit_value, float angle, float scale);
    void PlaceOnPlane(const float* position, const float* normal_value, const float* right, const float* rgba,
                      bool lit_value, float scale);
    void BuildMesh();
    void RebuildMeshIfPending();
    bool IsRebuildPending() const { return rebuild_pending != 0; }
    // The point where the ray meets the corner quad; false when it misses.
    bool IntersectRay(const float* origin, const float* ray_direction, float* point) const;

    DecalType* decal_type = nullptr;
    int32_t blend_mode = 1;
    uint8_t persistent = 1;
    uint8_t wrap_along_surface = 1;
    float color[4] = {1, 1, 1, 1};
    uint8_t lit = 0;
    int32_t sort_layer = 1;
    float local_box[6] = {0, 0, 0, 0, 0, 0};
    float local_radius = 1.0f;
    float half_size = 32.0f;
    uint8_t ground_following = 0;
    float normal[3] = {1, 0, 0};
    float right_vector[3] = {0, 1, 0};
    DecalCorner corners[4];
    DecalCornerWithNormal corner_normals[4];
    MeshBuffer mesh;
    uint8_t rebuild_pending = 0;
    String text;
    float last_placement[4];  // stage x, y, stage scale, stage angle

private:
    bool IsGroundDecal() const { return !parent || ground_following; }
    // The picture's size times the stage scale, for the footprint tests.
    void FootprintHalfExtents(float angle, float scale, float pad, float* hx, float* hy) const;
    bool FootprintInsideChunk(float pad) const;
    bool CellsPresentUnderFootprint() const;
    void MarkTerrainDirtyAt(float x, float y);
};
