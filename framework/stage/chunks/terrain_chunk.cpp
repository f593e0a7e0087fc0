// Terrain chunks: flags, readiness, the update queue hand-off and the ground geometry.
#include "framework/services/framework_services.h"
#include "framework/stage/chunks/terrain_chunk.h"

#include <cmath>

#include <cstdio>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/program.h"
#include "engine/graphics/models/vertex_format.h"
#include "engine/graphics/services/bitmap.h"
#include "engine/graphics/models/model.h"
#include "framework/services/cobaltfern_delegate.h"
#include "framework/stage/chunks/ground_tile_type.h"
#include "framework/stage/chunks/stage_cell.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/chunks/terrain_actor_source.h"
#include "framework/stage/objects/decal_type.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/so_decal.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_parts.h"

namespace {

const TerrainActorSource* g_terrain_actor_source = nullptr;

// A tile is rendered into the ground model when CellHasGround: skip-rendering tiles and tiles
// whose diffuse is transparent stay out of it.

int64_t NowMs() { return dr && dr->DR_GetTime ? static_cast<int64_t>(dr->DR_GetTime()) : 0; }

int32_t CurrentThread() {
    return dr && dr->threading && dr->threading->DR_Threading_GetCurrentThreadId
               ? dr->threading->DR_Threading_GetCurrentThreadId()
               : 0;
}

// Models made here hold one reference and count as loaded for their instances.
Model* NewModel() {
    Model* model = new Model();
    model->references = 1;
    model->loaded = 1;
    return model;
}

// The materials' bitmaps belong to the tile and decal types: they are let go of before the
// model frees its materials, so no reference is released that the model never took.
void DeleteModel(Model** model, ModelInstance* instance) {
    if (*model) {
        for (ModelSurfaceMaterial* material : (*model)->materials) {
            for (ModelSurfaceMaterialTexture& slot : material->textures) slot.bitmap = nullptr;
        }
        delete *model;
        *model = nullptr;
    }
    instance->Init(nullptr, nullptr);
}

void WidenBox(float* box_min, float* box_max, const float* other_min, const float* other_max, int axes) {
    for (int i = 0; i < axes; i++) {
        box_min[i] = std::fmin(box_min[i], other_min[i]);
        box_max[i] = std::fmax(box_max[i], other_max[i]);
    }
}

// The lights that reach the box, for the instances of the terrain chunk.
// Off the stage's owner thread (a chunk loading on the task queue's worker) only the
// ambient colour is taken; the owner thread relights the instances before they are drawn.
void CollectLights(Stage* stage, const float* box, StageLightSet* lights) {
    if (!stage) return;
    if (CurrentThread() != stage->owner_thread) {
        *lights = StageLightSet();
        for (int i = 0; i < 4; i++) lights->ambient[i] = stage->ambient_light[i];
        return;
    }
    stage->CollectLightsForBounds(lights, box, false, false, true);
    // The ground takes the directional lights' colour but not their shadow maps: on the ground
    // an actor's shadow falling inside a wall's shows as a lit silhouette, so the actors'
    // shadows on the ground are their blob shadows.
    for (int i = 0; i < lights->directional_count && i < StageLightSet::kMaxDirectional; i++) {
        lights->directional[i].shadow_map = nullptr;
    }
}

// The merged static actors take the lights of the ground under them. A terrain chunk without
// ground (none of its cells has a tile) has no lights of its ground: they are gathered for its
// box as its ground would gather them, so the actors are lit as on a ground of tiles, and not
// black.
void LightStaticActors(TerrainChunk* terrain, Stage* stage, const float* box) {
    if (terrain->ground_model) {
        terrain->static_actor_instance.lighting = terrain->ground_instance.lighting;
    } else {
        CollectLights(stage, box, &terrain->static_actor_instance.lighting);
    }
}

// The vertices of a mesh buffer copied into a surface from vertex_base on: positions,
// normals (straight down without), colours (white without) and texture coordinates; its
// indices shifted by vertex_base from index_base on.
void CopyMeshIntoSurface(const MeshBuffer& mesh, ModelSurface* surface, int vertex_base, int index_base) {
    const VertexLayout layout = GetVertexLayout(mesh.vertex_format);
    for (unsigned int v = 0; v < mesh.vertex_count; v++) {
        const uint8_t* in = mesh.vertex_data + v * layout.stride;
        const int out = vertex_base + static_cast<int>(v);
        memcpy(surface->positions + 3 * out, in + layout.position, 12);
        if (layout.normal >= 0) memcpy(surface->normals + 3 * out, in + layout.normal, 12);
        else surface->normals[3 * out + 2] = -1.0f;
        surface->colors[out] = 0xFFFFFFFFu;
        if (layout.color >= 0) memcpy(surface->colors + out, in + layout.color, 4);
        if (layout.uv >= 0) memcpy(surface->texture_coordinates + 2 * out, in + layout.uv, 8);
    }
    for (int k = 0; k < mesh.index_count; k++) {
        surface->indices[index_base + k] = static_cast<uint16_t>(mesh.index_data[k] + vertex_base);
    }
}

// The members of a batch merged into one new surface of the model: positions placed by each
// part's matrix and, unless positions_only, normals turned by it, colours and texture
// coordinates; indices shifted past the vertices before each part.
ModelSurface* MergePlacedSurfaces(const Array<TerrainPlacedSurface>& parts, const TerrainMeshBatch& batch,
                                  bool positions_only) {
    int vertex_total = 0, index_total = 0;
    for (int member : batch.members) {
        vertex_total += parts[member].surface->vertex_count;
        index_total += parts[member].surface->index_count;
    }
    if (vertex_total == 0 || index_total == 0) return nullptr;
    ModelSurface* out = new ModelSurface();
    out->Allocate(vertex_total, index_total);
    int vertex_base = 0, index_base = 0;
    for (int member : batch.members) {
        const ModelSurface* in = parts[member].surface;
        const float* m = parts[member].matrix;
        for (int v = 0; v < in->vertex_count; v++) {
            const float* p = in->positions + 3 * v;
            float* q = out->positions + 3 * (vertex_base + v);
            for (int r = 0; r < 3; r++) {
                q[r] = m[4 * r] * p[0] + m[4 * r + 1] * p[1] + m[4 * r + 2] * p[2] + m[4 * r + 3];
            }
            if (positions_only) continue;
            if (in->normals) {
                const float* n = in->normals + 3 * v;
                float* o = out->normals + 3 * (vertex_base + v);
                for (int r = 0; r < 3; r++) o[r] = m[4 * r] * n[0] + m[4 * r + 1] * n[1] + m[4 * r + 2] * n[2];
                const float length = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
                if (length > 1e-12f) o[0] /= length, o[1] /= length, o[2] /= length;
            }
            out->colors[vertex_base + v] = in->colors ? in->colors[v] : 0xFFFFFFFFu;
            if (in->texture_coordinates) {
                memcpy(out->texture_coordinates + 2 * (vertex_base + v), in->texture_coordinates + 2 * v, 8);
            }
        }
        for (int k = 0; k < in->index_count; k++) {
            out->indices[index_base + k] = static_cast<uint16_t>(in->indices[k] + vertex_base);
        }
        vertex_base += in->vertex_count;
        index_base += in->index_count;
    }
    return out;
}

// Whether a caster's material needs its diffuse in the depth pass (alpha or not opaque).
bool IsCutOut(const ModelSurfaceMaterial* material) {
    return material && (material->has_alpha || material->render_mode != 0);
}

}  // namespace

void SetTerrainActorSource(const TerrainActorSource* source) { g_terrain_actor_source = source; }

const TerrainActorSource* GetTerrainActorSource() { return g_terrain_actor_source; }

TerrainChunk::~TerrainChunk() {
    // The instances go with the terrain chunk, so only the models are let go of; resetting the
    // instances first would rewrite every instance of every terrain chunk a stage frees.
    if (ground_model && owner) owner->ground_model_count.fetch_sub(1);
    Model** models[] = {&ground_model,       &decal_models[0], &decal_models[1], &decal_models[2],
                        &static_actor_model, &depth_model,     &shadow_model};
    for (Model** model : models) {
        if (!*model) continue;
        ModelInstance unused;
        DeleteModel(model, &unused);
    }
}

void TerrainChunk::DeleteGroundModel() {
    if (ground_model && owner) owner->ground_model_count.fetch_sub(1);
    DeleteModel(&ground_model, &ground_instance);
}

Array<TerrainMeshBatch> BatchTerrainMeshes(const Array<TerrainMeshRef>& meshes) {
    Array<TerrainMeshBatch> batches;
    for (int i = 0; i < meshes.Count(); i++) {
        const TerrainMeshRef& mesh = meshes[i];
        TerrainMeshBatch* target = nullptr;
        for (TerrainMeshBatch& batch : batches) {
            if (batch.material == mesh.material && batch.vertex_count + mesh.vertex_count <= kTerrainBatchMaxVertices) {
                target = &batch;
                break;
            }
        }
        if (!target) {
            TerrainMeshBatch fresh;
            fresh.material = mesh.material;
            batches.Add(fresh);
            target = &batches[batches.Count() - 1];
        }
        target->vertex_count += mesh.vertex_count;
        target->members.Add(i);
    }
    return batches;
}

Array<TerrainMeshBatch> BatchTerrainDepthParts(const Array<TerrainDepthPartRef>& parts) {
    Array<TerrainMeshBatch> batches;
    Array<int> firsts;  // the part each batch began with
    for (int i = 0; i < parts.Count(); i++) {
        const TerrainDepthPartRef& part = parts[i];
        int target = -1;
        for (int b = 0; b < batches.Count() && target < 0; b++) {
            const TerrainDepthPartRef& first = parts[firsts[b]];
            if (first.source_model != part.source_model || first.transparent != part.transparent) continue;
            if (part.transparent && first.diffuse != part.diffuse) continue;
            if (batches[b].vertex_count + part.vertex_count > kTerrainBatchMaxVertices) continue;
            target = b;
        }
        if (target < 0) {
            TerrainMeshBatch fresh;
            fresh.material = part.source_model;
            fresh.members.SetCapacity(64);
            batches.Add(fresh);
            firsts.Add(i);
            target = batches.Count() - 1;
        }
        batches[target].vertex_count += part.vertex_count;
        batches[target].members.Add(i);
    }
    return batches;
}

void AppendTerrainQuad(TerrainGroundSurface* surface, const StageCellVertex* corners[4], float z_offset, int span_x,
                       int span_y) {
    const StageCellVertex* c[4] = {corners[0], corners[1], corners[2], corners[3]};
    const float average = (c[0]->z + c[1]->z + c[2]->z + c[3]->z) * 0.25f;
    const bool above1 = c[1]->z > average;
    const bool above2 = c[2]->z > average;
    if (c[0]->z > average && c[3]->z > average && above1 != above2) {
        const StageCellVertex* t = c[0];
        c[0] = c[1];
        c[1] = t;
        t = c[2];
        c[2] = c[3];
        c[3] = t;
    }
    const float span_u = static_cast<float>(span_x > 0 ? span_x : 1);
    const float span_v = static_cast<float>(span_y > 0 ? span_y : 1);
    const int base = surface->vertices.Count();
    for (const StageCellVertex* v : c) {
        TerrainVertex out;
        out.position[0] = v->x;
        out.position[1] = v->y;
        out.position[2] = v->z + z_offset;
        out.normal[0] = v->normal_x;
        out.normal[1] = v->normal_y;
        out.normal[2] = v->normal_z;
        out.colour = v->colour;
        out.uv[0] = out.position[0] * (1.0f / 60.0f) / span_u;
        out.uv[1] = out.position[1] * (1.0f / 60.0f) / span_v;
        surface->vertices.Add(out);
    }
    const int pattern[6] = {0, 1, 2, 1, 3, 2};
    for (int p : pattern) surface->indices.Add(static_cast<uint16_t>(base + p));
}

bool TerrainChunk::IsOnLowColumn() const { return owner && index >= 0 && owner->terrain_columns > 0 && index % owner->terrain_columns == 0; }
bool TerrainChunk::IsOnHighColumn() const {
    return owner && index >= 0 && owner->terrain_columns > 0 && index % owner->terrain_columns == owner->terrain_columns - 1;
}
bool TerrainChunk::IsOnLowRow() const { return owner && index >= 0 && owner->terrain_columns > 0 && index / owner->terrain_columns == 0; }
bool TerrainChunk::IsOnHighRow() const {
    return owner && index >= 0 && owner->terrain_columns > 0 && index / owner->terrain_columns == owner->terrain_rows - 1;
}

bool TerrainChunk::IsReadyToBuild() const {
    if (!owner || !owner->cells_ready) return false;
    Stage* stage = owner->stage;
    if (!stage || !stage->IsMultichunk()) return true;
    if (index < 0 || index >= owner->terrain_chunk_count) return false;
    // The sides come from the terrain chunk's place in its owner's grid: the first and last
    // column and row touch the neighbours, whatever the number of terrain chunks per chunk.
    auto ready_at = [&](int dx, int dy) {
        StageChunk* neighbour = stage->GetChunk(owner->grid_x + dx, owner->grid_y + dy);
        return !neighbour || neighbour->cells_ready;
    };
    const int dx = IsOnLowColumn() ? -1 : (IsOnHighColumn() ? 1 : 0);
    const int dy = IsOnLowRow() ? -1 : (IsOnHighRow() ? 1 : 0);
    // A single column or row touches both sides.
    if (owner->terrain_columns == 1 && (!ready_at(-1, 0) || !ready_at(1, 0))) return false;
    if (owner->terrain_rows == 1 && (!ready_at(0, -1) || !ready_at(0, 1))) return false;
    if (dx != 0 && !ready_at(dx, 0)) return false;
    if (dy != 0 && !ready_at(0, dy)) return false;
    if (dx != 0 && dy != 0 && !ready_at(dx, dy)) return false;
    return true;
}

void TerrainChunk::QueueAndRelight() {
    if (!owner || !owner->stage) return;
    Stage* stage = owner->stage;
    if ((!stage->IsMultichunk() || owner->loaded) && IsReadyToBuild() && NeedsUpdate()) {
        stage->QueueTerrainChunkUpdate(this);
    }
    if (!ready || !built || CurrentThread() != stage->owner_thread) return;
    const float box[6] = {bounds_min[0], bounds_min[1], bounds_min[2], bounds_max[0], bounds_max[1], bounds_max[2]};
    const SOCamera* camera = stage->parts ? stage->parts->GetRenderCamera(stage) : nullptr;
    if (camera ? !camera->IsBoxVisible(box) : visibility == 0) return;
    Relight();
}

void TerrainChunk::Relight() {
    Stage* stage = owner ? owner->stage : nullptr;
    const float box[6] = {bounds_min[0], bounds_min[1], bounds_min[2], bounds_max[0], bounds_max[1], bounds_max[2]};
    if (ground_model) {
        CollectLights(stage, box, &ground_instance.lighting);
        ground_instance.AssignShaderEffects();
    }
    for (int slot = 0; slot < decal_model_count; slot++) {
        if (!decal_models[slot]) continue;
        CollectLights(stage, box, &decal_instances[slot].lighting);
        decal_instances[slot].AssignShaderEffects();
    }
    if (static_actor_model) {
        LightStaticActors(this, stage, box);
        static_actor_instance.AssignShaderEffects();
    }
}

void TerrainChunk::UpdateFlags() {
    flat = uniform_colour = single_tile_type = false;
    if (!owner || !owner->cells || cells_wide <= 0 || cells_high <= 0) return;
    const StageCell* first = owner->GetCellByIndex((first_cell_y - owner->first_cell_y) * owner->width +
                                                   (first_cell_x - owner->first_cell_x));
    if (!first) return;
    common_height = first->vertices[0].z;
    flat = uniform_colour = single_tile_type = true;
    for (int y = 0; y < cells_high; y++) {
        for (int x = 0; x < cells_wide; x++) {
            const StageCell* cell = owner->GetCellByIndex((first_cell_y - owner->first_cell_y + y) * owner->width +
                                                          (first_cell_x - owner->first_cell_x + x));
            if (!cell) continue;
            const bool rendered = CellHasGround(cell);
            if (!cell->flat || std::fabs(cell->vertices[0].z - common_height) > 0.01f || !rendered) flat = false;
            if (!cell->uniform_colour || !rendered) uniform_colour = false;
            if (cell->tile_type != first->tile_type) single_tile_type = false;
        }
    }
}

bool TerrainChunk::GenerateGround() {
    ground.Clear();
    UpdateFlags();
    if (!owner || !owner->cells) return false;
    const bool low_detail = FrameworkServices::Instance().GetSettingBoolean(SETTING_low_detail_ground_model);
    for (int y = 0; y < cells_high; y++) {
        for (int x = 0; x < cells_wide; x++) {
            StageCell* cell = owner->GetCellByIndex((first_cell_y - owner->first_cell_y + y) * owner->width +
                                                    (first_cell_x - owner->first_cell_x + x));
            if (!cell || !CellHasGround(cell)) continue;
            TerrainGroundSurface* surface = nullptr;
            // 16-bit indices reach 65536 vertices: a full surface of the type is followed by
            // another one (a cell adds at most 16 vertices).
            for (TerrainGroundSurface& existing : ground) {
                if (existing.tile_type == cell->tile_type && existing.vertices.Count() + 16 <= 65536) surface = &existing;
            }
            if (!surface) {
                TerrainGroundSurface fresh;
                fresh.tile_type = cell->tile_type;
                ground.Add(fresh);
                surface = &ground[ground.Count() - 1];
            }
            GroundTileType* type = cell->tile_type;
            auto v = [cell](int c, int r) { return &cell->GetVertex(c, r); };
            if (low_detail || (cell->flat && cell->uniform_colour)) {
                const StageCellVertex* q[4] = {v(0, 0), v(2, 0), v(0, 2), v(2, 2)};
                AppendTerrainQuad(surface, q, type->z_offset, type->span_x, type->span_y);
            } else {
                for (int qy = 0; qy < 2; qy++) {
                    for (int qx = 0; qx < 2; qx++) {
                        const StageCellVertex* q[4] = {v(qx, qy), v(qx + 1, qy), v(qx, qy + 1), v(qx + 1, qy + 1)};
                        AppendTerrainQuad(surface, q, type->z_offset, type->span_x, type->span_y);
                    }
                }
            }
        }
    }
    if (ground.Count() == 0) return false;
    ground_bounds[0] = ground_bounds[1] = ground_bounds[2] = 1e30f;
    ground_bounds[3] = ground_bounds[4] = ground_bounds[5] = -1e30f;
    for (const TerrainGroundSurface& surface : ground) {
        for (const TerrainVertex& vertex : surface.vertices) {
            for (int i = 0; i < 3; i++) {
                ground_bounds[i] = std::fmin(ground_bounds[i], vertex.position[i]);
                ground_bounds[i + 3] = std::fmax(ground_bounds[i + 3], vertex.position[i]);
            }
        }
    }
    return true;
}

bool TerrainChunk::GenerateGroundModel() {
    DeleteGroundModel();
    FrameworkServices::Instance().AddHeavyFrameOp("TerrainChunk::GenerateGroundModel", 0.2f);
    if (!GenerateGround()) return false;
    Stage* stage = owner ? owner->stage : nullptr;
    Tags material_tags;
    material_tags.AddTags(stage ? stage->key_values.GetKeyValueString("ground_material_tags", "GROUND") : "GROUND");
    Model* model = NewModel();
    CobaltfernDelegate* delegate = FrameworkServices::Instance().GetActiveDelegate();
    for (const TerrainGroundSurface& group : ground) {
        GroundTileType* type = group.tile_type;
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
        material->Init();
        material->name = type->id;
        material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap = type->diffuse;
        material->textures[ModelSurfaceMaterial::NORMAL].bitmap = type->normals;
        material->textures[ModelSurfaceMaterial::SPECULAR].bitmap = type->specular;
        material->has_alpha = type->diffuse && (type->diffuse->flags & 1) != 0;
        material->render_mode = 0;  // opaque: transparent tiles are kept out (above)
        material->tags = material_tags;
        material->two_sided = true;
        model->AddMaterial(material);
        if (delegate) delegate->OnTerrainChunkModelCreated(material);
        ModelSurface* surface = new ModelSurface();
        surface->material = material;
        const int vertex_count = group.vertices.Count();
        surface->Allocate(vertex_count, group.indices.Count());
        for (int v = 0; v < vertex_count; v++) {
            const TerrainVertex& in = group.vertices[v];
            memcpy(surface->positions + 3 * v, in.position, sizeof in.position);
            memcpy(surface->normals + 3 * v, in.normal, sizeof in.normal);
            surface->colors[v] = in.colour;
            memcpy(surface->texture_coordinates + 2 * v, in.uv, sizeof in.uv);
        }
        memcpy(surface->indices, group.indices.Items(), sizeof(uint16_t) * group.indices.Count());
        model->AddSurface(surface);
    }
    model->UpdateMaterialShaderEffects();
    model->CalculateBounds();
    model->RecreateBuffers();
    ground_model = model;
    if (owner) owner->ground_model_count.fetch_add(1);
    ground_instance.Init(model, nullptr);
    const float box[6] = {ground_bounds[0], ground_bounds[1], ground_bounds[2],
                          ground_bounds[3], ground_bounds[4], ground_bounds[5]};
    CollectLights(stage, box, &ground_instance.lighting);
    ground_instance.AssignShaderEffects();
    // The model keeps the geometry from here on.
    ground.Reset();
    return true;
}

void TerrainChunk::GenerateDecalModels(bool forced) {
    (void)forced;
    for (int slot = 0; slot < kDecalSlots; slot++) DeleteModel(&decal_models[slot], &decal_instances[slot]);
    decal_model_count = 0;
    if (!owner || !owner->stage) return;
    FrameworkServices::Instance().AddHeavyFrameOp("TerrainChunk::GenerateDecalModels", 0.05f);
    // 1. The flat, kept decals of this rectangle by sort layer.
    Array<SODecal*> layers[kDecalSlots];
    const Array<StageObject*> decals = owner->GetTerrainObjects(SO_TYPE_DECAL);
    for (int i = 0; i < decals.Count(); i++) {
        SODecal* decal = static_cast<SODecal*>(decals[i]);
        if (!decal || decal->serial == 0 || decal->type != SO_TYPE_DECAL) continue;
        if (decal->GetParent() && !decal->ground_following) continue;
        if (!decal->IsSaved() || decal->GetChunk() != owner) continue;
        const int cell_x = static_cast<int>(decal->transform.stage_position[0]) / 60;
        const int cell_y = static_cast<int>(decal->transform.stage_position[1]) / 60;
        if (!HoldsCell(cell_x, cell_y)) continue;
        if (decal->IsRebuildPending()) decal->RebuildMeshIfPending();
        if (decal->mesh.vertex_count == 0 || decal->mesh.index_count == 0 || !decal->decal_type) continue;
        const int layer = decal->sort_layer < 0 ? 0 : (decal->sort_layer >= kDecalSlots ? kDecalSlots - 1 : decal->sort_layer);
        layers[layer].Add(decal);
    }
    // 2, 3. Batches per material within a layer, merged into one model per layer.
    for (int layer = 0; layer < kDecalSlots; layer++) {
        if (layers[layer].Count() == 0) continue;
        Array<TerrainMeshRef> refs;
        for (SODecal* decal : layers[layer]) {
            TerrainMeshRef ref;
            ref.material = &decal->decal_type->material;
            ref.vertex_count = static_cast<int>(decal->mesh.vertex_count);
            refs.Add(ref);
        }
        const Array<TerrainMeshBatch> batches = BatchTerrainMeshes(refs);
        Model* model = NewModel();
        for (const TerrainMeshBatch& batch : batches) {
            int vertex_total = 0, index_total = 0;
            for (int member : batch.members) {
                vertex_total += static_cast<int>(layers[layer][member]->mesh.vertex_count);
                index_total += layers[layer][member]->mesh.index_count;
            }
            if (vertex_total == 0 || index_total == 0) continue;
            ModelSurfaceMaterial* material = new ModelSurfaceMaterial(layers[layer][batch.members[0]]->decal_type->material);
            model->AddMaterial(material);
            ModelSurface* surface = new ModelSurface();
            surface->material = material;
            surface->Allocate(vertex_total, index_total);
            int vertex_base = 0, index_base = 0;
            for (int member : batch.members) {
                const MeshBuffer& mesh = layers[layer][member]->mesh;
                CopyMeshIntoSurface(mesh, surface, vertex_base, index_base);
                vertex_base += static_cast<int>(mesh.vertex_count);
                index_base += mesh.index_count;
            }
            model->AddSurface(surface);
        }
        if (model->surfaces.Count() == 0 || decal_model_count >= kDecalSlots) {
            ModelInstance unused;
            DeleteModel(&model, &unused);
            continue;
        }
        model->UpdateMaterialShaderEffects();
        model->CalculateBounds();
        model->RecreateBuffers();
        const int slot = decal_model_count++;
        decal_models[slot] = model;
        decal_layers[slot] = layer;
        decal_instances[slot].Init(model, nullptr);
        // The decals take the lights of the ground under them.
        decal_instances[slot].lighting = ground_instance.lighting;
        decal_instances[slot].AssignShaderEffects();
    }
}

void TerrainChunk::GenerateStaticActorModel() {
    DeleteModel(&static_actor_model, &static_actor_instance);
    if (!owner) return;
    Array<TerrainPlacedSurface> parts;
    if (g_terrain_actor_source && g_terrain_actor_source->collect_static_actor_surfaces) {
        g_terrain_actor_source->collect_static_actor_surfaces(this, &parts);
    }
    Array<TerrainMeshRef> refs;
    for (const TerrainPlacedSurface& part : parts) {
        refs.Add(TerrainMeshRef{part.surface->material, part.surface->vertex_count});
    }
    if (parts.Count() == 0) {
        static_actor_instance.Init(nullptr, nullptr);
        return;
    }
    Model* model = NewModel();
    for (const TerrainMeshBatch& batch : BatchTerrainMeshes(refs)) {
        ModelSurface* surface = MergePlacedSurfaces(parts, batch, false);
        if (!surface) continue;
        const ModelSurfaceMaterial* source = parts[batch.members[0]].surface->material;
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
        if (source) *material = *source;
        else material->Init();
        model->AddMaterial(material);
        surface->material = material;
        model->AddSurface(surface);
    }
    model->UpdateMaterialShaderEffects();
    model->CalculateBounds();
    model->RecreateBuffers();
    static_actor_model = model;
    static_actor_instance.Init(model, nullptr);
    const float box[6] = {std::fmin(bounds_min[0], model->bounds_min[0]), std::fmin(bounds_min[1], model->bounds_min[1]),
                          std::fmin(bounds_min[2], model->bounds_min[2]), std::fmax(bounds_max[0], model->bounds_max[0]),
                          std::fmax(bounds_max[1], model->bounds_max[1]), std::fmax(bounds_max[2], model->bounds_max[2])};
    LightStaticActors(this, owner->stage, box);
    static_actor_instance.AssignShaderEffects();
}

void TerrainChunk::GenerateShadowModel() {
    DeleteModel(&shadow_model, &shadow_instance);
    if (!owner) return;
    // One buffer per shadow material, a new one when the last would pass 16-bit indices.
    Array<TerrainShadowBuffer*> buffers;
    if (g_terrain_actor_source && g_terrain_actor_source->collect_shadow_meshes) {
        g_terrain_actor_source->collect_shadow_meshes(this, &buffers);
    }
    Model* model = buffers.Count() > 0 ? NewModel() : nullptr;
    for (TerrainShadowBuffer* buffer : buffers) {
        const MeshBuffer& mesh = buffer->mesh;
        if (mesh.vertex_count > 0 && mesh.index_count > 0) {
            ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
            if (buffer->material) *material = *buffer->material;
            else material->Init();
            model->AddMaterial(material);
            ModelSurface* surface = new ModelSurface();
            surface->material = material;
            surface->Allocate(static_cast<int>(mesh.vertex_count), mesh.index_count);
            CopyMeshIntoSurface(mesh, surface, 0, 0);
            model->AddSurface(surface);
        }
        buffer->mesh.Clear();
        delete buffer;
    }
    if (model && model->surfaces.Count() == 0) DeleteModel(&model, &shadow_instance);
    if (!model) return;
    model->UpdateMaterialShaderEffects();
    model->CalculateBounds();
    model->RecreateBuffers();
    shadow_model = model;
    shadow_instance.Init(model, nullptr);
    shadow_instance.lighting = ground_instance.lighting;
    shadow_instance.AssignShaderEffects();
}

void TerrainChunk::GenerateDepthModel() {
    DeleteModel(&depth_model, &depth_instance);
    if (!owner) return;
    FrameworkServices& framework = FrameworkServices::Instance();
    if (!framework.GetSettingBoolean(SETTING_draw_shadows_dynamic) ||
        !framework.GetSettingBoolean(SETTING_cache_static_depth_geometry)) {
        return;
    }
    Array<TerrainPlacedSurface> parts;
    if (g_terrain_actor_source && g_terrain_actor_source->collect_depth_surfaces) {
        g_terrain_actor_source->collect_depth_surfaces(this, &parts);
    }
    Array<TerrainDepthPartRef> refs;
    for (const TerrainPlacedSurface& part : parts) {
        const ModelSurface* surface = part.surface;
        TerrainDepthPartRef ref;
        ref.source_model = part.model;
        ref.transparent = IsCutOut(surface->material);
        ref.diffuse = surface->material ? surface->material->textures[ModelSurfaceMaterial::DIFFUSE].bitmap : nullptr;
        ref.vertex_count = surface->vertex_count;
        refs.Add(ref);
    }
    if (parts.Count() > 0) {
        depth_model = NewModel();
        for (const TerrainMeshBatch& batch : BatchTerrainDepthParts(refs)) {
            ModelSurface* surface = MergePlacedSurfaces(parts, batch, true);
            if (!surface) continue;
            const ModelSurfaceMaterial* source = parts[batch.members[0]].surface->material;
            ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
            if (source) *material = *source;
            else material->Init();
            // Opaque casters need no textures; cut-out ones keep their diffuse for the alpha test.
            if (!IsCutOut(source)) {
                for (ModelSurfaceMaterialTexture& slot : material->textures) slot = ModelSurfaceMaterialTexture();
            }
            material->blend_mode = 3;  // REPLACE
            depth_model->AddMaterial(material);
            surface->material = material;
            depth_model->AddSurface(surface);
        }
    }
    if (framework.GetSettingBoolean(SETTING_ground_casts_shadows)) AddGroundTilesToDepthModel();
    if (!depth_model) return;
    if (depth_model->surfaces.Count() == 0) {
        DeleteModel(&depth_model, &depth_instance);
        return;
    }
    depth_model->CalculateBounds();
    depth_model->RecreateBuffers();
    depth_instance.Init(depth_model, nullptr);
    depth_instance.AssignDepthEffects();
}

void TerrainChunk::AddGroundTilesToDepthModel() {
    if (!owner || !owner->cells) return;
    FrameworkServices::Instance().AddHeavyFrameOp("TerrainChunk::AddGroundTilesToDepthModel", 0.25f);
    UpdateFlags();
    const bool low_detail = FrameworkServices::Instance().GetSettingBoolean(SETTING_low_detail_ground_model);
    TerrainGroundSurface quads;
    auto cell_at = [this](int x, int y) {
        return owner->GetCellByIndex((first_cell_y - owner->first_cell_y + y) * owner->width +
                                     (first_cell_x - owner->first_cell_x + x));
    };
    int rendered = 0;
    for (int y = 0; y < cells_high; y++) {
        for (int x = 0; x < cells_wide; x++) {
            const StageCell* cell = cell_at(x, y);
            if (cell && CellHasGround(cell)) rendered++;
        }
    }
    if (rendered == 0) return;
    if (flat) {
        StageCellVertex c[4];
        const float x0 = static_cast<float>(first_cell_x * 60), y0 = static_cast<float>(first_cell_y * 60);
        const float x1 = static_cast<float>((first_cell_x + cells_wide) * 60);
        const float y1 = static_cast<float>((first_cell_y + cells_high) * 60);
        const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
        const StageCellVertex* corners[4];
        for (int i = 0; i < 4; i++) {
            c[i] = StageCellVertex();
            c[i].x = xs[i], c[i].y = ys[i], c[i].z = common_height;
            corners[i] = &c[i];
        }
        AppendTerrainQuad(&quads, corners, 0.0f, 1, 1);
    } else {
        for (int y = 0; y < cells_high; y++) {
            for (int x = 0; x < cells_wide; x++) {
                StageCell* cell = cell_at(x, y);
                if (!cell || !CellHasGround(cell)) continue;
                auto v = [cell](int col, int row) { return &cell->GetVertex(col, row); };
                const float z_offset = cell->tile_type->z_offset;
                if (low_detail || (cell->flat && cell->uniform_colour)) {
                    const StageCellVertex* q[4] = {v(0, 0), v(2, 0), v(0, 2), v(2, 2)};
                    AppendTerrainQuad(&quads, q, z_offset, 1, 1);
                } else {
                    for (int qy = 0; qy < 2; qy++) {
                        for (int qx = 0; qx < 2; qx++) {
                            const StageCellVertex* q[4] = {v(qx, qy), v(qx + 1, qy), v(qx, qy + 1), v(qx + 1, qy + 1)};
                            AppendTerrainQuad(&quads, q, z_offset, 1, 1);
                        }
                    }
                }
            }
        }
    }
    if (!depth_model) depth_model = NewModel();
    // Past 16-bit indices the ground goes on in further surfaces.
    const int kQuadsPerSurface = 65536 / 4;
    const int total_quads = quads.vertices.Count() / 4;
    for (int first = 0; first < total_quads; first += kQuadsPerSurface) {
        const int count = total_quads - first < kQuadsPerSurface ? total_quads - first : kQuadsPerSurface;
        ModelSurfaceMaterial* material = new ModelSurfaceMaterial();
        material->Init();
        material->name = "terrain_depth";
        material->two_sided = true;
        material->blend_mode = 3;  // REPLACE
        depth_model->AddMaterial(material);
        ModelSurface* surface = new ModelSurface();
        surface->material = material;
        surface->Allocate(count * 4, count * 6);
        for (int v = 0; v < count * 4; v++) {
            memcpy(surface->positions + 3 * v, quads.vertices[first * 4 + v].position, 12);
            surface->normals[3 * v + 2] = 1.0f;
            surface->colors[v] = 0xFFFFFFFFu;
        }
        surface->SetQuadIndices();
        depth_model->AddSurface(surface);
    }
}

void TerrainChunk::UpdateBounds() {
    bounds_min[0] = static_cast<float>(first_cell_x * 60);
    bounds_min[1] = static_cast<float>(first_cell_y * 60);
    bounds_min[2] = -10.0f;
    bounds_max[0] = static_cast<float>((first_cell_x + cells_wide) * 60);
    bounds_max[1] = static_cast<float>((first_cell_y + cells_high) * 60);
    bounds_max[2] = 10.0f;
    if (ground_model) {
        WidenBox(bounds_min, bounds_max, ground_model->bounds_min, ground_model->bounds_max, 3);
    } else if (ground.Count() > 0) {
        WidenBox(bounds_min, bounds_max, ground_bounds, ground_bounds + 3, 3);
    }
    if (static_actor_model) {
        const float* a = static_actor_model->bounds_min;
        const float* b = static_actor_model->bounds_max;
        if (a[0] != 0.0f || a[1] != 0.0f || b[0] != 0.0f || b[1] != 0.0f) WidenBox(bounds_min, bounds_max, a, b, 2);
    }
    for (Model* model : {depth_model, shadow_model}) {
        if (model) WidenBox(bounds_min, bounds_max, model->bounds_min, model->bounds_max, 3);
    }
    for (int slot = 0; slot < decal_model_count; slot++) {
        if (decal_models[slot] && decal_models[slot]->surfaces.Count() > 0) {
            WidenBox(bounds_min, bounds_max, decal_models[slot]->bounds_min, decal_models[slot]->bounds_max, 2);
        }
    }
    // Geometry reaching far past the rectangle (a stray vertex, a misplaced actor) is worth a
    // warning for the stage's author.
    const float dx = bounds_max[0] - bounds_min[0], dy = bounds_max[1] - bounds_min[1];
    const float area = static_cast<float>(cells_wide * 60) * static_cast<float>(cells_high * 60);
    if (DRI_Program && DRI_Program->parameters.developer_mode && dx * dy > 18.0f * area) {
        FrameworkServices::Instance().PrintWarning(
            "TerrainChunk area (at chunk %d-%d) is suspiciously high (%.0g * %.0g).", owner ? owner->grid_x : 0,
            owner ? owner->grid_y : 0, static_cast<double>(dx), static_cast<double>(dy));
    }
}

void TerrainChunk::ReleaseModels() {
    ground.Clear();
    DeleteGroundModel();
    for (int slot = 0; slot < kDecalSlots; slot++) DeleteModel(&decal_models[slot], &decal_instances[slot]);
    decal_model_count = 0;
    DeleteModel(&static_actor_model, &static_actor_instance);
    DeleteModel(&depth_model, &depth_instance);
    DeleteModel(&shadow_model, &shadow_instance);
    built = false;
}

void TerrainChunk::Update(bool forced) {
    if (!NeedsUpdate()) return;
    bool expected = false;
    if (!busy.compare_exchange_strong(expected, true)) return;
    FrameworkServices& framework = FrameworkServices::Instance();
    if (owner && owner->loaded && !forced && !framework.CanAffordHeavyFrameOp(ground_dirty ? 1.0f : 0.5f)) {
        busy.store(false);
        return;
    }
    ready = false;
    const int64_t start = NowMs();
    bool changed = false;
    if (ground_dirty) {
        ground_dirty = false;
        GenerateGroundModel();
        built = true;
        changed = true;
    }
    if (decals_dirty) {
        decals_dirty = false;
        GenerateDecalModels(forced);
        changed = true;
    }
    if (static_actors_dirty) {
        static_actors_dirty = false;
        GenerateStaticActorModel();
        // The baked shadows of the same actors go into the shadow model, and their depth
        // geometry into the depth model, so a moved or deleted actor leaves both.
        GenerateShadowModel();
        depth_dirty = true;
        changed = true;
    }
    if (depth_dirty) {
        depth_dirty = false;
        GenerateDepthModel();
        changed = true;
    }
    if (changed) {
        UpdateBounds();
        if (owner) owner->RecomputeBoundsFromTerrain();
    }
    const int64_t spent = NowMs() - start;
    if (spent > 2 && owner && dr && dr->DR_DebugPrint && dr->threading && dr->threading->DR_Threading_IsMainThread &&
        dr->threading->DR_Threading_IsMainThread()) {
        char what[64];
        snprintf(what, sizeof what, "Updating Chunk %d.%d terrain #%d", owner->grid_x, owner->grid_y, index);
        dr->DR_DebugPrint("%s took %d msecs.", what, static_cast<int>(spent));
    }
    update_count++;
    ready = true;
    busy.store(false);
}
