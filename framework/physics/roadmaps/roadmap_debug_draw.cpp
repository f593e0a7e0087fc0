// The debug drawing of roadmaps and route caches: section outlines, nodes as squares, edges as
// lines, coloured by disjoint set once the roadmap is connected; reached route records.
#include <cmath>
#include <unordered_map>

#include "engine/core/dr_api.h"
#include "engine/graphics/renderer/batch_vertex.h"
#include "framework/physics/roadmaps/roadmap.h"
#include "framework/physics/roadmaps/route_cache.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/stage.h"

namespace {

struct DrawColor {
    float r, g, b;
};

uint32_t Pack(const DrawColor& c) {
    auto byte = [](float v) { return static_cast<uint32_t>((v < 0 ? 0 : (v > 1 ? 1 : v)) * 255.0f); };
    return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

void Line3D(const float* a, const float* b, const DrawColor& c) {
    if (!dr || !dr->graphics || !dr->graphics->DR_Graphics_DrawLine3D) return;
    const uint32_t packed = Pack(c);
    const dr_batch_vertex_t line[2] = {{a[0], a[1], a[2], packed, 0.5f, 0.5f}, {b[0], b[1], b[2], packed, 0.5f, 0.5f}};
    dr->graphics->DR_Graphics_DrawLine3D(line);
}

// An outlined square of the side around the point, in the ground plane.
void Square(const float* centre, float side, const DrawColor& c) {
    const float h = side / 2.0f;
    const float corners[4][3] = {{centre[0] - h, centre[1] - h, centre[2]},
                                 {centre[0] + h, centre[1] - h, centre[2]},
                                 {centre[0] + h, centre[1] + h, centre[2]},
                                 {centre[0] - h, centre[1] + h, centre[2]}};
    for (int i = 0; i < 4; i++) Line3D(corners[i], corners[(i + 1) % 4], c);
}

SOCamera* CameraOf(Stage* stage) { return stage ? stage->active_camera : nullptr; }

bool ChunkVisible(Stage* stage, int32_t column, int32_t row) {
    SOCamera* camera = CameraOf(stage);
    StageChunk* chunk = stage ? stage->GetChunk(column, row) : nullptr;
    if (!camera || !chunk) return false;
    const float box[6] = {chunk->bounds_min[0], chunk->bounds_min[1], chunk->bounds_min[2],
                          chunk->bounds_max[0], chunk->bounds_max[1], chunk->bounds_max[2]};
    return camera->IsBoxVisible(box);
}

bool SphereVisible(Stage* stage, const float* p) {
    SOCamera* camera = CameraOf(stage);
    return camera && camera->IsSphereVisible(vec3_t{p[0], p[1], p[2]}, 180.0f);
}

}  // namespace

void Roadmap::DebugDraw() {
    static const DrawColor kSetColors[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    const DrawColor grey = {0.5f, 0.5f, 0.5f};
    const DrawColor white = {1, 1, 1};
    Lock();
    const bool by_set = connected.load();
    std::unordered_map<RoadmapNode*, DrawColor> set_colors;
    for (RoadmapSection* section : section_list) {
        if (!section || !section->ready.load() || !ChunkVisible(stage, section->column, section->row)) continue;
        const float x0 = section->origin[0], y0 = section->origin[1];
        const float x1 = x0 + static_cast<float>(section_size_x), y1 = y0 + static_cast<float>(section_size_y);
        const float outline[4][3] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
        for (int i = 0; i < 4; i++) Line3D(outline[i], outline[(i + 1) % 4], white);
        for (RoadmapNode* node : section->nodes) {
            if (!SphereVisible(stage, node->data.position)) continue;
            DrawColor color = grey;
            if (by_set) {
                RoadmapNode* root = Find(node);
                auto found = set_colors.find(root);
                if (found == set_colors.end()) {
                    const size_t n = set_colors.size();
                    DrawColor made;
                    if (n < 6) {
                        made = kSetColors[n];
                    } else {
                        const uintptr_t id = reinterpret_cast<uintptr_t>(root);
                        made = DrawColor{0.5f + static_cast<float>(id & 0xFF) / 255.0f * 0.5f,
                                         0.5f + static_cast<float>((id >> 8) & 0xFF) / 255.0f * 0.5f,
                                         0.5f + static_cast<float>((id >> 16) & 0xFF) / 255.0f * 0.5f};
                    }
                    found = set_colors.emplace(root, made).first;
                }
                color = found->second;
            }
            Square(node->data.position, node->crosses_sections ? 9.0f : 5.0f, color);
            for (const auto& edge : node->edges) Line3D(node->data.position, edge.first->data.position, color);
        }
    }
    Unlock();
}

void RouteCache::DebugDraw() {
    if (!roadmap || !roadmap->stage || roadmap->stage->stage_editor_open) return;
    Stage* stage = roadmap->stage;
    roadmap->Lock();
    for (size_t slot = 0; slot < records.size() && slot < roadmap->section_list.size(); slot++) {
        RoadmapSection* section = roadmap->section_list[slot];
        if (!section || !ChunkVisible(stage, section->column, section->row)) continue;
        for (const RouteRecord& record : records[slot]) {
            if (!SphereVisible(stage, record.position)) continue;
            const float g = record.reached ? 1.0f : 0.4f;
            const DrawColor color = {1, g, g};
            const float corner[3] = {record.position[0] - 2.0f + 2.5f, record.position[1] - 2.0f + 2.5f,
                                     record.position[2]};
            Square(corner, 5.0f, color);
            if (record.parent_slot >= 0 && static_cast<size_t>(record.parent_slot) < records.size() &&
                static_cast<size_t>(record.parent_index) < records[static_cast<size_t>(record.parent_slot)].size()) {
                const RouteRecord& parent =
                    records[static_cast<size_t>(record.parent_slot)][static_cast<size_t>(record.parent_index)];
                Line3D(record.position, parent.position, color);
            } else if (record.reached) {
                for (int i = 0; i < 15; i++) {
                    const float a0 = 0.41887903f * static_cast<float>(i), a1 = 0.41887903f * static_cast<float>(i + 1);
                    const float p0[3] = {record.position[0] + 10.0f * std::cos(a0),
                                         record.position[1] + 10.0f * std::sin(a0), record.position[2]};
                    const float p1[3] = {record.position[0] + 10.0f * std::cos(a1),
                                         record.position[1] + 10.0f * std::sin(a1), record.position[2]};
                    Line3D(p0, p1, color);
                }
            }
        }
    }
    roadmap->Unlock();
}
