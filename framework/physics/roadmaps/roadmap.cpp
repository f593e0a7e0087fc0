#include "framework/physics/roadmaps/roadmap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

#include "engine/core/dr_api.h"
#include "engine/core/mersenne_twister.h"
#include "framework/physics/bullet_collision_detection.h"
#include "framework/physics/physics_actor.h"
#include "framework/physics/spatial/actor_flags.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/stage/chunks/stage_chunk.h"
#include "framework/stage/stage.h"

namespace {

// A float truncated to int, NaN as 0 and far values held inside the int range.
int32_t TruncToInt(float value) {
    if (!(value == value)) return 0;
    if (value > 1.0e9f) return 1000000000;
    if (value < -1.0e9f) return -1000000000;
    return static_cast<int32_t>(value);
}

int32_t ClampInt(int32_t value, int32_t low, int32_t high) { return value < low ? low : (value > high ? high : value); }

float Distance3(const float* a, const float* b) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A draw uniform over [0, high], rejecting the outputs that would bias the remainder.
uint32_t UniformDraw(MersenneTwister* twister, uint32_t high) {
    if (high == 0xFFFFFFFFu) return twister->Next();
    const uint32_t span = high + 1;
    const uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % span + 1) % span;
    uint32_t value = twister->Next();
    while (value > limit) value = twister->Next();
    return value % span;
}

}  // namespace

// ---- Sections and the forest. ----

RoadmapSection::~RoadmapSection() {
    for (RoadmapNode* node : nodes) delete node;
}

RoadmapNode* DisjointSets::Find(RoadmapNode* node) {
    RoadmapNode* root = node;
    while (root->parent != root) root = root->parent;
    while (node->parent != root) {
        RoadmapNode* next = node->parent;
        node->parent = root;
        node = next;
    }
    return root;
}

bool DisjointSets::Unite(RoadmapNode* a, RoadmapNode* b) {
    RoadmapNode* ra = Find(a);
    RoadmapNode* rb = Find(b);
    if (ra == rb) return false;
    if (ra->rank < rb->rank) {
        ra->parent = rb;
    } else if (rb->rank < ra->rank) {
        rb->parent = ra;
    } else {
        ra->parent = rb;
        rb->rank++;
    }
    set_count--;
    return true;
}

RoadmapMutex::RoadmapMutex(const char* name)
    : mutex_(dr && dr->threading && dr->threading->DR_Threading_CreateMutex
                 ? dr->threading->DR_Threading_CreateMutex(name)
                 : nullptr) {}

void RoadmapMutex::lock() {
    if (mutex_ && dr && dr->threading) {
        dr->threading->DR_Threading_LockMutex(mutex_);
    } else {
        fallback_.lock();
    }
}

void RoadmapMutex::unlock() {
    if (mutex_ && dr && dr->threading) {
        dr->threading->DR_Threading_UnlockMutex(mutex_);
    } else {
        fallback_.unlock();
    }
}

// ---- Construction. ----

Roadmap::Roadmap(Stage* stage, const char* name, float radius, float height_offset)
    : name(name ? name : ""),
      radius(radius),
      height_offset(height_offset),
      stage(stage),
      lock(String::Format("Roadmap_%s", name ? name : "").c_str()) {
    if (stage) {
        sections_x = std::max(0, stage->chunks_x);
        sections_y = std::max(0, stage->chunks_y);
        cells_per_section_x = sections_x > 0 ? (stage->width_units / sections_x) / 60 : 0;
        cells_per_section_y = sections_y > 0 ? (stage->height_units / sections_y) / 60 : 0;
    }
    section_size_x = cells_per_section_x * 60;
    section_size_y = cells_per_section_y * 60;
    section_table.assign(static_cast<size_t>(sections_x) * static_cast<size_t>(sections_y), nullptr);
    const int keep = stage ? std::max(0, stage->GetNumChunksToKeepInMemory()) : 0;
    section_list.assign(static_cast<size_t>(keep), nullptr);
}

Roadmap::~Roadmap() {
    for (RoadmapSection* section : section_list) delete section;
    section_list.clear();
    section_table.clear();
}

// ---- Validity tests. ----

vec3_t Roadmap::Raised(const RoadmapNodeData& data, float offset) {
    return vec3_t{data.position[0], data.position[1], data.position[2] + offset};
}

bool Roadmap::IsPositionValid(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                              const Array<SOActor*>* actors, float r) {
    return IsPositionValidAt(position, exclude_tag, require_tag, actors, r, height_offset);
}

bool Roadmap::IsEdgeValid(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                          int32_t require_tag, const Array<SOActor*>* actors, float r) {
    return IsEdgeValidAt(from, to, exclude_tag, require_tag, actors, r, height_offset);
}

bool Roadmap::IsMoveValid(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                          int32_t require_tag, const Array<SOActor*>* actors, float r, float end_radius) {
    return IsMoveValidAt(from, to, exclude_tag, require_tag, actors, r, height_offset, end_radius);
}

bool Roadmap::IsLineValid(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                          int32_t require_tag, const Array<SOActor*>* actors) {
    return IsLineValidAt(from, to, exclude_tag, require_tag, actors, height_offset);
}

bool Roadmap::IsPositionValidAt(const RoadmapNodeData& position, int32_t exclude_tag, int32_t require_tag,
                                const Array<SOActor*>* actors, float r, float offset) {
    return IsEdgeValidAt(position, position, exclude_tag, require_tag, actors, r, offset);
}

bool Roadmap::IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                            int32_t require_tag, const Array<SOActor*>* actors, float r, float offset) {
    if (!stage) return true;
    return stage->IsSweepClearOfActors(Raised(from, offset), Raised(to, offset), exclude_tag, require_tag, actors, r);
}

bool Roadmap::IsMoveValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                            int32_t require_tag, const Array<SOActor*>* actors, float r, float offset,
                            float end_radius) {
    if (!IsPositionValidAt(to, exclude_tag, require_tag, actors, end_radius, offset)) return false;
    return IsEdgeValidAt(from, to, exclude_tag, require_tag, actors, r, offset);
}

bool Roadmap::IsLineValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                            int32_t require_tag, const Array<SOActor*>* actors, float offset) {
    return IsEdgeValidAt(from, to, exclude_tag, require_tag, actors, 0.1f, offset);
}

// ---- Nodes and edges. ----

void Roadmap::GenerateNodes(RoadmapSection* section, const Array<SOActor*>* actors) {
    for (int32_t ix = 0; ix < section->cells_x; ix++) {
        for (int32_t iy = 0; iy < section->cells_y; iy++) {
            RoadmapNodeData candidate;
            candidate.position[0] = section->origin[0] + (static_cast<float>(ix) + 0.5f) * kRoadmapCellSize;
            candidate.position[1] = section->origin[1] + (static_cast<float>(iy) + 0.5f) * kRoadmapCellSize;
            if (!IsPositionValidAt(candidate, 0, 0, actors, radius, height_offset)) continue;
            // Open ground keeps three cells out of four; the both-odd cell only where the
            // ground is narrow.
            if ((ix & 1) && (iy & 1) && IsPositionValidAt(candidate, 0, 0, actors, radius * 3.0f, height_offset)) {
                continue;
            }
            AddNode(section, candidate);
        }
    }
}

RoadmapNode* Roadmap::AddNode(RoadmapSection* section, const RoadmapNodeData& data) {
    if (!section) return nullptr;
    const float fx = (data.position[0] - section->origin[0]) / kRoadmapCellSize;
    const float fy = (data.position[1] - section->origin[1]) / kRoadmapCellSize;
    const int64_t cell = static_cast<int64_t>(TruncToInt(fx)) +
                         static_cast<int64_t>(section->cells_x) * static_cast<int64_t>(TruncToInt(fy));
    // A position left of or above the section truncates towards zero into a first cell; it
    // is refused all the same.
    if (fx < 0.0f || fy < 0.0f || !(fx == fx) || !(fy == fy)) return nullptr;
    if (cell < 0 || cell >= static_cast<int64_t>(section->cells.size())) return nullptr;
    if (TruncToInt(fx) >= section->cells_x) return nullptr;
    RoadmapNode* node = new RoadmapNode();
    node->parent = node;
    node->rank = 0;
    node->index = static_cast<int32_t>(section->nodes.size());
    node->section_slot = section->slot;
    node->data = data;
    node->edges.max_load_factor(1.0f);
    section->nodes.push_back(node);
    section->cells[static_cast<size_t>(cell)].push_back(node);
    QueueNode(section, node);
    return node;
}

void Roadmap::QueueNode(RoadmapSection* section, RoadmapNode* node) {
    if (!section || !node || node->queued) return;
    node->queued = true;
    section->pending.push_back(node);
}

void Roadmap::AddEdge(RoadmapNode* node, RoadmapNode* neighbour, float cost) {
    node->edges[neighbour] = cost;
    if (node->section_slot != neighbour->section_slot) {
        node->crosses_sections = true;
        neighbour->crosses_sections = true;
    }
    if (connected.load()) {
        Unite(node, neighbour);
    } else {
        connected = false;
        connectivity_started = false;
    }
}

void Roadmap::CellOfPosition(const float* position, int32_t* column, int32_t* row) const {
    const int32_t cells_w = stage ? stage->width : sections_x * cells_per_section_x;
    const int32_t cells_h = stage ? stage->height : sections_y * cells_per_section_y;
    *column = ClampInt(TruncToInt(position[0]) / 60, 0, std::max(0, cells_w - 1));
    *row = ClampInt(TruncToInt(position[1]) / 60, 0, std::max(0, cells_h - 1));
}

RoadmapSection* Roadmap::GetSection(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= sections_x || row >= sections_y) return nullptr;
    return section_table[static_cast<size_t>(column + sections_x * row)];
}

RoadmapSection* Roadmap::GetSectionAtPosition(const float* position) const {
    if (cells_per_section_x <= 0 || cells_per_section_y <= 0) return nullptr;
    int32_t column, row;
    CellOfPosition(position, &column, &row);
    return GetSection(column / cells_per_section_x, row / cells_per_section_y);
}

RoadmapNode* Roadmap::GetNode(int32_t slot, int32_t index) const {
    if (slot < 0 || slot >= static_cast<int32_t>(section_list.size())) return nullptr;
    RoadmapSection* section = section_list[static_cast<size_t>(slot)];
    if (!section || index < 0 || index >= static_cast<int32_t>(section->nodes.size())) return nullptr;
    return section->nodes[static_cast<size_t>(index)];
}

bool Roadmap::AllSectionsReady() {
    RoadmapHold hold(this);
    for (RoadmapSection* section : section_list) {
        if (section && !section->ready.load()) return false;
    }
    return true;
}

void Roadmap::FindNodesNear(const float* position, int count, float search_radius,
                            std::vector<RoadmapNodeDistance>* out) {
    out->clear();
    if (cells_per_section_x <= 0 || cells_per_section_y <= 0) return;
    int32_t cell_column, cell_row;
    CellOfPosition(position, &cell_column, &cell_row);
    const int32_t centre_x = cell_column / cells_per_section_x;
    const int32_t centre_y = cell_row / cells_per_section_y;
    if (!(search_radius >= 0.0f)) search_radius = 0.0f;
    const int32_t reach = static_cast<int32_t>(std::ceil(std::min(search_radius, 1.0e6f) / kRoadmapCellSize));
    for (int32_t sy = centre_y - 1; sy <= centre_y + 1; sy++) {
        for (int32_t sx = centre_x - 1; sx <= centre_x + 1; sx++) {
            RoadmapSection* section = GetSection(sx, sy);
            if (!section || !section->ready.load()) continue;
            const int32_t px = TruncToInt((position[0] - section->origin[0]) / kRoadmapCellSize);
            const int32_t py = TruncToInt((position[1] - section->origin[1]) / kRoadmapCellSize);
            const int32_t x0 = ClampInt(px - reach, 0, section->cells_x - 1);
            const int32_t x1 = ClampInt(px + reach, 0, section->cells_x - 1);
            const int32_t y0 = ClampInt(py - reach, 0, section->cells_y - 1);
            const int32_t y1 = ClampInt(py + reach, 0, section->cells_y - 1);
            for (int32_t y = y0; y <= y1; y++) {
                for (int32_t x = x0; x <= x1; x++) {
                    for (RoadmapNode* node : section->cells[static_cast<size_t>(x + section->cells_x * y)]) {
                        const float d = Distance3(node->data.position, position);
                        if (d <= search_radius) out->push_back(RoadmapNodeDistance{node, d});
                    }
                }
            }
        }
    }
    std::sort(out->begin(), out->end(),
              [](const RoadmapNodeDistance& a, const RoadmapNodeDistance& b) { return a.distance < b.distance; });
    if (count >= 0 && static_cast<int>(out->size()) > count) out->resize(static_cast<size_t>(count));
}

void Roadmap::ConnectNode(RoadmapSection* section, RoadmapNode* node) {
    (void)section;
    std::vector<RoadmapNodeDistance> candidates;
    FindNodesNear(node->data.position, 8, kRoadmapConnectRadius, &candidates);
    if (candidates.empty()) return;
    query_actors.Clear();
    if (stage && stage->spatial_database) {
        if (query_buffer.empty()) query_buffer.resize(kRoadmapQueryCapacity);
        SpatialQuery query;
        query.layers = kSpatialLayerActor;
        query.items = query_buffer.data();
        query.capacity = kRoadmapQueryCapacity;
        query.any_order = true;  // only whether one of them blocks counts
        const vec3_t centre = Raised(node->data, height_offset);
        const float query_radius = radius + kRoadmapConnectRadius;
        stage->spatial_database->QuerySphere(&query, centre, query_radius);
        for (int32_t i = 0; i < query.count; i++) {
            StageObject* object = query_buffer[static_cast<size_t>(i)];
            if (object && object->IsType(SO_TYPE_ACTOR)) {
                query_actors.Add(AsSOActor(static_cast<PhysicsActor*>(object)));
            }
        }
    }
    for (const RoadmapNodeDistance& candidate : candidates) {
        RoadmapNode* other = candidate.node;
        if (other == node || node->edges.count(other)) continue;
        if (!IsEdgeValidAt(node->data, other->data, 0, 0, &query_actors, radius, height_offset)) continue;
        AddEdge(node, other, candidate.distance);
        AddEdge(other, node, candidate.distance);
    }
}

void Roadmap::OnAreaUpdated(RoadmapSection*, const vec3_t&, const vec3_t&, bool) {}

RoadmapNode* Roadmap::FindNearestNode(const RoadmapNodeData& query, RoadmapNode* reference, bool require_valid) {
    RoadmapHold hold(this);
    std::vector<RoadmapNodeDistance> candidates;
    FindNodesNear(query.position, nearest_count, nearest_radius, &candidates);
    RoadmapNode* reference_root = reference && connected.load() ? Find(reference) : nullptr;
    auto skipped = [&](RoadmapNode* node) { return reference_root && Find(node) != reference_root; };
    for (const RoadmapNodeDistance& c : candidates) {
        if (skipped(c.node)) continue;
        if (IsEdgeValid(query, c.node->data, 0, 0, nullptr, radius)) return c.node;
    }
    for (const RoadmapNodeDistance& c : candidates) {
        if (skipped(c.node) || !(c.distance > 0.0f)) continue;
        if (!IsLineValid(query, c.node->data, 0, 0, nullptr)) continue;
        RoadmapNodeData p = query;
        for (int k = 0; k < 3; k++) {
            p.position[k] = query.position[k] + (c.node->data.position[k] - query.position[k]) / c.distance * 2.0f * radius;
        }
        if (IsEdgeValid(p, c.node->data, 0, 0, nullptr, radius)) return c.node;
    }
    if (!require_valid) {
        for (const RoadmapNodeDistance& c : candidates) {
            if (!skipped(c.node)) return c.node;
        }
    }
    return nullptr;
}

// ---- Sections. ----

void Roadmap::CreateSection(int32_t column, int32_t row, const Array<SOActor*>* actors) {
    RoadmapSection* section = nullptr;
    {
        RoadmapHold hold(this);
        // A chunk outside the grid, or one that has its section already, gets none (a second
        // section of one chunk would double its nodes and never be found by position).
        if (column < 0 || row < 0 || column >= sections_x || row >= sections_y) return;
        if (GetSection(column, row)) return;
        size_t slot = 0;
        while (slot < section_list.size() && section_list[slot]) slot++;
        if (slot == section_list.size()) {
            const size_t keep = stage ? static_cast<size_t>(std::max(0, stage->GetNumChunksToKeepInMemory())) : 0;
            section_list.resize(std::max(section_list.size() + 16, keep), nullptr);
        }
        section = new RoadmapSection();
        section->column = column;
        section->row = row;
        section->cells_x = cells_per_section_x;
        section->cells_y = cells_per_section_y;
        section->origin[0] = static_cast<float>(section_size_x) * static_cast<float>(column);
        section->origin[1] = static_cast<float>(section_size_y) * static_cast<float>(row);
        section->roadmap = this;
        section->cells.resize(static_cast<size_t>(cells_per_section_x) * static_cast<size_t>(cells_per_section_y));
        section->slot = static_cast<int32_t>(slot);
        section_list[slot] = section;
        section_table[static_cast<size_t>(column + sections_x * row)] = section;
    }
    GenerateNodes(section, actors);
    // A fresh generator seeded with 0 per section, so the pending order repeats.
    MersenneTwister twister;
    twister.Seed(0);
    const size_t n = section->pending.size();
    for (size_t i = 0; i + 1 < n; i++) {
        const uint32_t j = UniformDraw(&twister, static_cast<uint32_t>(n - 1 - i));
        std::swap(section->pending[i], section->pending[i + j]);
    }
    RoadmapHold hold(this);
    section->ready = true;
}

void Roadmap::RemoveSection(int32_t column, int32_t row) {
    RoadmapHold hold(this);
    RoadmapSection* section = GetSection(column, row);
    if (!section) return;
    section->ready = false;
    for (RoadmapNode* node : section->nodes) {
        if (!node->crosses_sections) continue;
        for (const auto& edge : node->edges) {
            RoadmapNode* neighbour = edge.first;
            if (!neighbour->crosses_sections || neighbour->section_slot == section->slot) continue;
            neighbour->edges.erase(node);
            RoadmapSection* own = section_list[static_cast<size_t>(neighbour->section_slot)];
            QueueNode(own, neighbour);
        }
    }
    section_list[static_cast<size_t>(section->slot)] = nullptr;
    section_table[static_cast<size_t>(column + sections_x * row)] = nullptr;
    delete section;
    removal_generation++;
    connected = false;
    connectivity_started = false;
}

// ---- The incremental step. ----

void Roadmap::Update() {
    {
        RoadmapHold hold(this);
        for (RoadmapSection* section : section_list) {
            if (section && !section->ready.load()) return;
        }
    }
    if (sections_missing) {
        sections_missing = false;
        bool created = false;
        if (stage && sections_x <= 1 && sections_y <= 1) {
            // One chunk: its section once; later updates find nothing missing.
            bool present = true;
            {
                RoadmapHold hold(this);
                present = GetSection(0, 0) != nullptr;
            }
            if (sections_x == 1 && sections_y == 1 && !present) {
                Array<SOActor*> actors;
                CreateSection(0, 0, GatherSectionActors(0, 0, &actors));
                created = true;
            }
        } else if (stage) {
            for (int32_t row = 0; row < sections_y && !created; row++) {
                for (int32_t column = 0; column < sections_x && !created; column++) {
                    StageChunk* chunk = stage->GetChunk(column, row);
                    if (!chunk || !chunk->IsLoaded()) continue;
                    {
                        RoadmapHold hold(this);
                        if (GetSection(column, row)) continue;
                    }
                    // One query for the whole chunk serves every node test of the section.
                    Array<SOActor*> actors;
                    CreateSection(column, row, GatherSectionActors(column, row, &actors));
                    created = true;
                }
            }
        }
        if (created) {
            sections_missing = true;
            return;
        }
    }
    RoadmapHold hold(this);
    bool handled_any = false;
    bool all_emptied = true;
    for (RoadmapSection* section : section_list) {
        if (!section || !section->ready.load() || section->pending.empty()) continue;
        bool neighbours_ready = true;
        for (int32_t row = section->row - 1; row <= section->row + 1 && neighbours_ready; row++) {
            for (int32_t column = section->column - 1; column <= section->column + 1; column++) {
                if (column < 0 || row < 0 || column >= sections_x || row >= sections_y) continue;
                RoadmapSection* neighbour = GetSection(column, row);
                if (!neighbour || !neighbour->ready.load()) {
                    neighbours_ready = false;
                    break;
                }
                if (stage) {
                    StageChunk* chunk = stage->GetChunk(column, row);
                    if (chunk && stage->IsChunkLoading(chunk)) {
                        neighbours_ready = false;
                        break;
                    }
                }
            }
        }
        if (!neighbours_ready) continue;
        handled_any = true;
        // A fixed count a section and update, never a share of the real time: the roadmap a
        // unit plans on is the same in every run of a level, however loaded the machine is.
        for (int connections = 0; connections < 5 && !section->pending.empty(); connections++) {
            RoadmapNode* node = section->pending.back();
            section->pending.pop_back();
            node->queued = false;
            ConnectNode(section, node);
        }
        if (!section->pending.empty()) all_emptied = false;
    }
    updating = handled_any && !all_emptied;
    if (handled_any || connected.load()) return;
    if (!connectivity_started) {
        int32_t count = 0;
        for (RoadmapSection* section : section_list) {
            if (!section || !section->ready.load()) continue;
            for (RoadmapNode* node : section->nodes) {
                node->parent = node;
                node->rank = 0;
                count++;
            }
        }
        set_count = count;
        connectivity_started = true;
        connectivity_next = 0;
        return;
    }
    if (connectivity_next >= 0 && connectivity_next < static_cast<int32_t>(section_list.size())) {
        RoadmapSection* section = section_list[static_cast<size_t>(connectivity_next)];
        if (section && section->ready.load()) {
            for (RoadmapNode* node : section->nodes) {
                for (const auto& edge : node->edges) Unite(node, edge.first);
            }
        }
    }
    connectivity_next++;
    if (connectivity_next >= static_cast<int32_t>(section_list.size())) connected = true;
}

const Array<SOActor*>* Roadmap::GatherSectionActors(int32_t column, int32_t row, Array<SOActor*>* out) {
    if (!stage || !stage->spatial_database) return nullptr;
    // The section with a margin wide enough for the widest node test (three radii).
    const float margin = 3.0f * radius + kRoadmapCellSize;
    const vec3_t centre = {static_cast<float>(section_size_x) * (static_cast<float>(column) + 0.5f),
                           static_cast<float>(section_size_y) * (static_cast<float>(row) + 0.5f), 0.0f};
    const vec3_t size = {static_cast<float>(section_size_x) + 2.0f * margin,
                         static_cast<float>(section_size_y) + 2.0f * margin, 2.0e7f};
    if (query_buffer.empty()) query_buffer.resize(kRoadmapQueryCapacity);
    SpatialQuery query;
    query.layers = kSpatialLayerActor;
    query.items = query_buffer.data();
    query.capacity = kRoadmapQueryCapacity;
    stage->spatial_database->QueryBox(&query, centre, size);
    for (int32_t i = 0; i < query.count; i++) {
        StageObject* object = query_buffer[static_cast<size_t>(i)];
        if (object && object->IsType(SO_TYPE_ACTOR)) out->Add(AsSOActor(static_cast<PhysicsActor*>(object)));
    }
    return out;
}

void Roadmap::UpdateArea(const vec3_t& minimum, const vec3_t& maximum, bool add_only) {
    if (cells_per_section_x <= 0 || cells_per_section_y <= 0) return;
    const float lo[3] = {minimum.x, minimum.y, minimum.z};
    const float hi[3] = {maximum.x, maximum.y, maximum.z};
    int32_t c0, r0, c1, r1;
    CellOfPosition(lo, &c0, &r0);
    CellOfPosition(hi, &c1, &r1);
    {
        RoadmapHold hold(this);
        for (int32_t sy = r0 / cells_per_section_y; sy <= r1 / cells_per_section_y; sy++) {
            for (int32_t sx = c0 / cells_per_section_x; sx <= c1 / cells_per_section_x; sx++) {
                RoadmapSection* section = GetSection(sx, sy);
                if (!section || !section->ready.load()) continue;
                auto cell = [](float p, float origin, int32_t count) {
                    return ClampInt(TruncToInt((p - origin) / kRoadmapCellSize), 0, count - 1);
                };
                const int32_t x0 = cell(lo[0], section->origin[0], section->cells_x);
                const int32_t x1 = cell(hi[0], section->origin[0], section->cells_x);
                const int32_t y0 = cell(lo[1], section->origin[1], section->cells_y);
                const int32_t y1 = cell(hi[1], section->origin[1], section->cells_y);
                for (int32_t y = y0; y <= y1; y++) {
                    for (int32_t x = x0; x <= x1; x++) {
                        for (RoadmapNode* node : section->cells[static_cast<size_t>(x + section->cells_x * y)]) {
                            if (!add_only) {
                                for (const auto& edge : node->edges) {
                                    RoadmapNode* neighbour = edge.first;
                                    neighbour->edges.erase(node);
                                    RoadmapSection* own = section_list[static_cast<size_t>(neighbour->section_slot)];
                                    QueueNode(own, neighbour);
                                }
                                node->edges.clear();
                            }
                            QueueNode(section, node);
                        }
                    }
                }
                OnAreaUpdated(section, minimum, maximum, add_only);
            }
        }
    }
    if (!add_only) {
        connected = false;
        connectivity_started = false;
    }
}

// ---- RoadmapBase: static solid actors against their outlines. ----

bool RoadmapBase::ActorBlocks(PhysicsActor* actor, const vec3_t& from, const vec3_t& to, float r) {
    const ColliderModel* collider = actor->collider_bounds.collider;
    if (!collider) collider = actor->GetTypeCollider();
    if (!collider) return false;
    const float* angles = actor->transform.angles;
    const bool tilted = std::fabs(angles[0]) >= 1e-6f || std::fabs(angles[1]) >= 1e-6f;
    if (tilted || collider->type == ColliderModel::TYPE_CONVEX_HULL) {
        if (!stage || !stage->collision_detection) return false;
        BulletCollisionDetection::CollisionResult result;
        return stage->collision_detection->CapsuleTestActor(from, to, actor, &result, r);
    }
    const float z = actor->collider_bounds.centre[2];
    const float h = actor->collider_bounds.half_height;
    const bool from_out = from.z < z - h || from.z > z + h;
    const bool to_out = to.z < z - h || to.z > z + h;
    if (from_out && to_out) return false;
    vec3_t d = {to.x - from.x, to.y - from.y, to.z - from.z};
    if (std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f && std::fabs(d.z) < 1e-6f) {
        d = vec3_t{r, 0, 0};
    } else {
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        d = vec3_t{d.x / length * r, d.y / length * r, d.z / length * r};
    }
    const float* m = actor->transform.GetInverseWorldMatrix();
    auto local = [m](float x, float y, float zz, float* out) {
        out[0] = m[0] * x + m[1] * y + m[2] * zz + m[3];
        out[1] = m[4] * x + m[5] * y + m[6] * zz + m[7];
    };
    const float sides[3][2] = {{0, 0}, {d.y, -d.x}, {-d.y, d.x}};
    for (int s = 0; s < 3; s++) {
        float a[2], b[2];
        if (s == 0) {
            local(from.x - d.x, from.y - d.y, from.z - d.z, a);
            local(to.x + d.x, to.y + d.y, to.z + d.z, b);
        } else {
            local(from.x + sides[s][0], from.y + sides[s][1], from.z, a);
            local(to.x + sides[s][0], to.y + sides[s][1], to.z, b);
        }
        if (collider->SegmentTouches2D(a[0], a[1], b[0], b[1])) return true;
    }
    return false;
}

bool RoadmapBase::IsEdgeValidAt(const RoadmapNodeData& from, const RoadmapNodeData& to, int32_t exclude_tag,
                                int32_t require_tag, const Array<SOActor*>* actors, float r, float offset) {
    const vec3_t a = Raised(from, offset);
    const vec3_t b = Raised(to, offset);
    Array<SOActor*> queried;
    if (!actors) {
        if (!stage || !stage->spatial_database) return true;
        if (sweep_buffer.empty()) sweep_buffer.resize(kRoadmapQueryCapacity);
        SpatialQuery query;
        query.layers = kSpatialLayerActor;
        query.items = sweep_buffer.data();
        query.capacity = kRoadmapQueryCapacity;
        query.any_order = true;  // only whether one of them blocks counts
        stage->spatial_database->QuerySweptSegment(&query, a, b, r);
        for (int32_t i = 0; i < query.count; i++) {
            StageObject* object = sweep_buffer[static_cast<size_t>(i)];
            if (object && object->IsType(SO_TYPE_ACTOR)) queried.Add(AsSOActor(static_cast<PhysicsActor*>(object)));
        }
        actors = &queried;
    }
    const uint32_t obstacle = ActorFlags::STATIC | ActorFlags::SOLID;
    for (SOActor* listed : *actors) {
        PhysicsActor* actor = AsPhysicsActor(listed);
        if (!actor || !actor->IsType(SO_TYPE_ACTOR)) continue;
        const ColliderModel* collider = actor->collider_bounds.collider;
        if (!collider) collider = actor->GetTypeCollider();
        if (!collider || collider->type == ColliderModel::TYPE_NONE) continue;
        if ((GetActorFlags(actor) & obstacle) != obstacle) continue;
        if (require_tag && !actor->tags.HasTag(require_tag)) continue;
        if (exclude_tag && actor->tags.HasTag(exclude_tag)) continue;
        if (ActorBlocks(actor, a, b, r)) return false;
    }
    return true;
}
