#include "framework/physics/roadmaps/roadmap_manager.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/data/key_value_store.h"
#include "framework/physics/physics_actor.h"
#include "framework/services/framework_services.h"
#include "framework/stage/stage.h"

const char* const kDefaultRoadmapName = "CobaltfernDefault";

namespace {

bool OnMainThread() {
    if (!dr || !dr->threading || !dr->threading->DR_Threading_IsMainThread) return true;
    return dr->threading->DR_Threading_IsMainThread();
}

template <typename Lockable>
class Hold {
public:
    explicit Hold(Lockable* lockable) : lockable_(lockable) { lockable_->lock(); }
    ~Hold() { lockable_->unlock(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Lockable* lockable_;
};

String SwitchName(const char* roadmap_name) { return String::Format("draw_roadmap_%s", roadmap_name); }

KeyValueStore& DebugStore() { return FrameworkServices::Instance().settings; }

float DistanceBetween(const vec3_t& a, const vec3_t& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}


}  // namespace

void SetRoadmapDrawingState() {
    if (!dr || !dr->graphics) return;
    dr_graphics_api_t* g = dr->graphics;
    float x = 1.0f, y = 1.0f, angle = 0.0f, alpha = 1.0f, white = 1.0f, depth = 0.0f;
    int align = 0;
    if (g->DR_Graphics_SetTextTransform) g->DR_Graphics_SetTextTransform(&x, &y, &angle);
    if (g->DR_Graphics_SetTextAlign) g->DR_Graphics_SetTextAlign(&align);
    if (g->DR_Graphics_SetAlpha) g->DR_Graphics_SetAlpha(&alpha);
    if (g->DR_Graphics_SetColor) g->DR_Graphics_SetColor(&white, &white, &white);
    if (g->DR_Graphics_SetBlend) g->DR_Graphics_SetBlend(1);
    if (g->DR_Graphics_SetDepthDefault) g->DR_Graphics_SetDepthDefault(&depth);
}

Array<String>& GetRoadmapDrawSwitchNames() {
    static Array<String> names;
    return names;
}

RoadmapManager::RoadmapManager() = default;

RoadmapManager::~RoadmapManager() {
    // The "PathPlanning" lock is shared by name with every other stage's manager and stays.
    Clear();
}

void RoadmapManager::Clear() {
    Hold<RoadmapMutex> hold(&lock);
    Array<String>& names = GetRoadmapDrawSwitchNames();
    for (const String& name : names) {
        if (KeyValue* value = DebugStore().FindKeyValue(name.c_str())) DebugStore().DeleteKeyValue(value);
    }
    names.Clear();
    for (Roadmap* roadmap : roadmaps) delete roadmap;
    roadmaps.Clear();
    for (RouteCache* cache : route_caches) delete cache;
    route_caches.Clear();
    pending_hint_nodes.clear();
    hint_records.clear();
    waiting_hint_nodes.clear();
    debug_roadmap = nullptr;
    enabled = false;
}

void RoadmapManager::CreateDefaultRoadmap(Stage* stage) {
    if (enabled) return;
    Clear();
    enabled = true;
    active = true;
    {
        Hold<RoadmapMutex> hold(&lock);
        removal_queue.Clear();
    }
    debug_roadmap = nullptr;
    if (roadmaps.Capacity() != 100) roadmaps.SetCapacity(100);
    RegisterOrDeleteRoadmap(new Roadmap(stage, kDefaultRoadmapName, 16.0f, -10.0f));
}

bool RoadmapManager::RegisterRoadmap(Roadmap* roadmap) {
    if (!roadmap || !enabled) return false;
    if (FindRoadmap(roadmap->name.c_str())) return false;
    if (FindRoadmap(kDefaultRoadmapName)) RemoveRoadmap(kDefaultRoadmapName);
    if (!debug_roadmap) debug_roadmap = roadmap;
    const std::string name = roadmap->name.c_str();
    const size_t chunk_lists = static_cast<size_t>(roadmap->sections_x) * static_cast<size_t>(roadmap->sections_y);
    {
        Hold<RoadmapMutex> hold(&lock);
        roadmaps.Add(roadmap);
        if (!pending_hint_nodes.count(name)) pending_hint_nodes[name].resize(chunk_lists);
        if (!hint_records.count(name)) hint_records[name].resize(chunk_lists);
    }
    const String switch_name = SwitchName(name.c_str());
    DebugStore().SetKeyValueBoolean(switch_name.c_str(), false);
    GetRoadmapDrawSwitchNames().Add(switch_name);
    for (size_t i = waiting_hint_nodes.size(); i-- > 0;) {
        const RoadmapNodeData record = waiting_hint_nodes[i];
        if (!roadmap->stage || !roadmap->stage->GetChunkAtPosition(record.position[0], record.position[1])) continue;
        AddPendingHintNode(name.c_str(), record);
        waiting_hint_nodes[i] = waiting_hint_nodes.back();
        waiting_hint_nodes.pop_back();
    }
    return true;
}

void RoadmapManager::RegisterOrDeleteRoadmap(Roadmap* roadmap) {
    // A refused roadmap must not outlive the call unowned; its lock is shared by name with the
    // registered namesake and is left alone.
    if (!RegisterRoadmap(roadmap)) delete roadmap;
}

void RoadmapManager::RemoveRoadmap(const char* name) {
    if (!name) return;
    Hold<RoadmapMutex> hold(&lock);
    for (const String& queued : removal_queue) {
        if (strcmp(queued.c_str(), name) == 0) return;
    }
    removal_queue.Add(String(name));
}

bool RoadmapManager::IsQueuedForRemoval(const char* name) const {
    for (const String& queued : removal_queue) {
        if (strcmp(queued.c_str(), name) == 0) return true;
    }
    return false;
}

Roadmap* RoadmapManager::FindRoadmap(const char* name) const {
    if (!name) return nullptr;
    for (Roadmap* roadmap : roadmaps) {
        if (strcmp(roadmap->name.c_str(), name) == 0) return roadmap;
    }
    return nullptr;
}

void RoadmapManager::ClearCachesOf(Roadmap* roadmap) {
    for (RouteCache* cache : route_caches) {
        if (cache->roadmap == roadmap) cache->Clear();
    }
}

void RoadmapManager::RestartAllCaches() {
    for (RouteCache* cache : route_caches) cache->Restart();
}

void RoadmapManager::DeleteDebugSwitch(const char* roadmap_name, bool delete_value) {
    const String switch_name = SwitchName(roadmap_name);
    Array<String>& names = GetRoadmapDrawSwitchNames();
    for (int i = 0; i < names.Count(); i++) {
        if (strcmp(names[i].c_str(), switch_name.c_str()) == 0) {
            names.RemoveAt(i);
            break;
        }
    }
    if (delete_value) DebugStore().RemoveKeyValue(switch_name.c_str());
}

// ---- The update. ----

void RoadmapManager::ProcessRemovals() {
    Hold<RoadmapMutex> hold(&lock);
    for (int q = removal_queue.Count() - 1; q >= 0; q--) {
        const String name = removal_queue[q];
        int found = -1;
        for (int i = roadmaps.Count() - 1; i >= 0; i--) {
            if (strcmp(roadmaps[i]->name.c_str(), name.c_str()) == 0) {
                found = i;
                break;
            }
        }
        if (found < 0) continue;
        Roadmap* roadmap = roadmaps[found];
        if (!roadmap->AllSectionsReady()) continue;
        for (int c = route_caches.Count() - 1; c >= 0; c--) {
            if (route_caches[c]->roadmap != roadmap) continue;
            delete route_caches[c];
            route_caches.RemoveAt(c);
        }
        roadmaps.RemoveAt(found);
        const std::string key = roadmap->name.c_str();
        delete roadmap;
        pending_hint_nodes.erase(key);
        hint_records.erase(key);
        if (debug_roadmap == roadmap) debug_roadmap = roadmaps.Count() > 0 ? roadmaps[0] : nullptr;
        DeleteDebugSwitch(key.c_str(), true);
        removal_queue.RemoveAt(q);
    }
}

int32_t RoadmapManager::ChunkOfPosition(const Roadmap* roadmap, const float* position) {
    if (roadmap->cells_per_section_x <= 0 || roadmap->cells_per_section_y <= 0) return -1;
    const int32_t cells_w = roadmap->stage ? roadmap->stage->width : roadmap->sections_x * roadmap->cells_per_section_x;
    const int32_t cells_h = roadmap->stage ? roadmap->stage->height : roadmap->sections_y * roadmap->cells_per_section_y;
    auto cell = [](float p, int32_t count) {
        int32_t c = !(p == p) ? 0 : (p > 1.0e9f ? 1000000000 : (p < -1.0e9f ? -1000000000 : static_cast<int32_t>(p)));
        c /= 60;
        if (c > count - 1) c = count - 1;
        if (c < 0) c = 0;
        return c;
    };
    const int32_t column = cell(position[0], cells_w) / roadmap->cells_per_section_x;
    const int32_t row = cell(position[1], cells_h) / roadmap->cells_per_section_y;
    if (column >= roadmap->sections_x || row >= roadmap->sections_y) return -1;
    return column + roadmap->sections_x * row;
}

void RoadmapManager::PlacePendingHints(Roadmap* roadmap, bool* all_placed) {
    // The manager's lock first: chunk events on a loader thread change these lists too.
    Hold<RoadmapMutex> hold(&lock);
    auto entry = pending_hint_nodes.find(roadmap->name.c_str());
    if (entry == pending_hint_nodes.end()) return;
    RoadmapHold roadmap_hold(roadmap);
    for (std::vector<RoadmapNodeData>& list : entry->second) {
        for (size_t i = list.size(); i-- > 0;) {
            RoadmapSection* section = roadmap->GetSectionAtPosition(list[i].position);
            if (section && section->ready.load()) {
                roadmap->AddNode(section, list[i]);
                list[i] = list.back();
                list.pop_back();
            } else {
                *all_placed = false;
            }
        }
    }
}

void RoadmapManager::Update() {
    if (!FrameworkServices::Instance().CanAffordHeavyFrameOp(1.0f)) return;
    bool removals = false;
    {
        Hold<RoadmapMutex> hold(&lock);
        removals = removal_queue.Count() > 0;
    }
    if (removals) ProcessRemovals();
    if (!active) return;
    bool all_placed = true;
    const bool hints = hint_nodes_pending.load();
    for (Roadmap* roadmap : roadmaps) {
        const bool was_missing = roadmap->sections_missing;
        roadmap->Update();
        if (hints) PlacePendingHints(roadmap, &all_placed);
        if (was_missing || roadmap->route_caches_stale.exchange(false)) ClearCachesOf(roadmap);
    }
    if (hints && all_placed) hint_nodes_pending = false;
    if (route_caches_restart.exchange(false)) RestartAllCaches();
    for (RouteCache* cache : route_caches) {
        if (!cache->complete) {
            cache->Advance();
            continue;
        }
        const bool updating = cache->roadmap ? cache->roadmap->updating : false;
        if (DistanceBetween(cache->source, cache->last_source) > cache->replan_distance) {
            cache->roadmap_was_updating = updating;
            cache->Restart();
            cache->last_source = cache->source;
            cache->Advance();
            continue;
        }
        const bool was_updating = cache->roadmap_was_updating;
        cache->roadmap_was_updating = updating;
        if (!updating && was_updating) {
            cache->Restart();
            cache->last_source = cache->source;
            cache->Advance();
        }
    }
}

// ---- Chunk events and area updates. ----

void RoadmapManager::OnChunkLoaded(int32_t column, int32_t row, const Array<SOActor*>* actors) {
    Hold<RoadmapMutex> hold(&lock);
    const bool main_thread = OnMainThread();
    for (Roadmap* roadmap : roadmaps) {
        if (IsQueuedForRemoval(roadmap->name.c_str())) continue;
        size_t before;
        {
            RoadmapHold roadmap_hold(roadmap);
            before = roadmap->section_list.size();
        }
        roadmap->CreateSection(column, row, actors);
        bool grew;
        {
            RoadmapHold roadmap_hold(roadmap);
            grew = roadmap->section_list.size() > before;
        }
        if (grew) {
            if (main_thread) {
                ClearCachesOf(roadmap);
            } else {
                roadmap->route_caches_stale = true;
            }
        }
        // The chunk's hint nodes come back with it.
        if (column < 0 || row < 0 || column >= roadmap->sections_x || row >= roadmap->sections_y) continue;
        const size_t chunk = static_cast<size_t>(column + roadmap->sections_x * row);
        auto records = hint_records.find(roadmap->name.c_str());
        auto pending = pending_hint_nodes.find(roadmap->name.c_str());
        if (records != hint_records.end() && pending != pending_hint_nodes.end() && chunk < records->second.size() &&
            chunk < pending->second.size() && !records->second[chunk].empty()) {
            pending->second[chunk] = records->second[chunk];
        }
    }
    hint_nodes_pending = true;
}

void RoadmapManager::OnChunkUnloaded(int32_t column, int32_t row) {
    {
        Hold<RoadmapMutex> hold(&lock);
        for (Roadmap* roadmap : roadmaps) {
            if (IsQueuedForRemoval(roadmap->name.c_str())) continue;
            roadmap->RemoveSection(column, row);
            if (column < 0 || row < 0 || column >= roadmap->sections_x || row >= roadmap->sections_y) continue;
            auto pending = pending_hint_nodes.find(roadmap->name.c_str());
            const size_t chunk = static_cast<size_t>(column + roadmap->sections_x * row);
            if (pending != pending_hint_nodes.end() && chunk < pending->second.size()) pending->second[chunk].clear();
        }
    }
    if (OnMainThread()) {
        RestartAllCaches();
    } else {
        route_caches_restart = true;
    }
}

void RoadmapManager::UpdateRoadmapsAroundPoint(const vec3_t& point, float radius, bool add_only) {
    const vec3_t minimum = {point.x - radius, point.y - radius, 0.0f};
    const vec3_t maximum = {point.x + radius, point.y + radius, 0.0f};
    {
        Hold<RoadmapMutex> hold(&lock);
        for (Roadmap* roadmap : roadmaps) roadmap->UpdateArea(minimum, maximum, add_only);
    }
    if (OnMainThread()) {
        RestartAllCaches();
    } else {
        route_caches_restart = true;
    }
}

// ---- Hint nodes. ----

void RoadmapManager::AddHintNode(const char* name, const vec3_t& position, const Tags& tags) {
    Roadmap* roadmap = FindRoadmap(name);
    if (!roadmap) return;
    RoadmapNodeData record;
    record.position[0] = position.x;
    record.position[1] = position.y;
    record.position[2] = position.z;
    record.hint = 1;
    record.tags = tags;
    bool placed = false;
    {
        RoadmapHold hold(roadmap);
        RoadmapSection* section = roadmap->GetSectionAtPosition(record.position);
        if (section && section->ready.load()) {
            roadmap->AddNode(section, record);
            placed = true;
        }
    }
    if (!placed) {
        AddPendingHintNode(name, record);
        return;
    }
    const int32_t chunk = ChunkOfPosition(roadmap, record.position);
    Hold<RoadmapMutex> hold(&lock);
    auto records = hint_records.find(name);
    if (chunk >= 0 && records != hint_records.end() && static_cast<size_t>(chunk) < records->second.size()) {
        records->second[static_cast<size_t>(chunk)].push_back(record);
    }
}

void RoadmapManager::AddPendingHintNode(const char* name, const RoadmapNodeData& record) {
    Roadmap* roadmap = FindRoadmap(name);
    if (!roadmap) return;
    const float r = roadmap->radius;
    const float x = record.position[0], y = record.position[1];
    const float limit_x = static_cast<float>(roadmap->sections_x) * static_cast<float>(roadmap->section_size_x) - r;
    const float limit_y = static_cast<float>(roadmap->sections_y) * static_cast<float>(roadmap->section_size_y) - r;
    if (!(x >= r) || !(y >= r) || !(x < limit_x) || !(y < limit_y)) return;
    const int32_t chunk = ChunkOfPosition(roadmap, record.position);
    if (chunk < 0) return;
    Hold<RoadmapMutex> hold(&lock);
    auto pending = pending_hint_nodes.find(name);
    auto records = hint_records.find(name);
    if (pending == pending_hint_nodes.end() || static_cast<size_t>(chunk) >= pending->second.size()) return;
    pending->second[static_cast<size_t>(chunk)].push_back(record);
    if (records != hint_records.end() && static_cast<size_t>(chunk) < records->second.size()) {
        records->second[static_cast<size_t>(chunk)].push_back(record);
    }
    hint_nodes_pending = true;
}

// ---- Route caches and paths. ----

RouteCache* RoadmapManager::CreateRouteCache(const char* name, const vec3_t& source, float cost_bound) {
    if (!enabled) return nullptr;
    Roadmap* roadmap = FindRoadmap(name);
    if (!roadmap) return nullptr;
    RouteCache* cache = new RouteCache(roadmap, source, cost_bound);
    route_caches.Add(cache);
    return cache;
}

bool RoadmapManager::ReleaseRouteCache(RouteCache* cache) {
    if (!cache) return false;
    for (int i = 0; i < route_caches.Count(); i++) {
        if (route_caches[i] != cache) continue;
        route_caches.RemoveAt(i);
        delete cache;
        return true;
    }
    return false;
}

bool RoadmapManager::FindPath(const char* name, const vec3_t& start, const vec3_t& target, Array<vec3_t>* path,
                              float radius, float cost_bound) {
    path->Clear();
    Roadmap* roadmap = FindRoadmap(name);
    if (!roadmap) return false;
    return ::FindPath(roadmap, start, target, path, radius, cost_bound);
}

bool RoadmapManager::FindPathForActor(const char* name, PhysicsActor* actor, const vec3_t& target, Array<vec3_t>* path,
                                      float cost_bound) {
    path->Clear();
    if (!actor) return false;
    const vec3_t start = {actor->transform.stage_position[0], actor->transform.stage_position[1],
                          actor->transform.stage_position[2]};
    return FindPath(name, start, target, path, actor->collider_bounds.radius_xy, cost_bound);
}

void RoadmapManager::PlanRoute(const char* name, const vec3_t& start, const vec3_t& target, float cost_bound,
                               Array<vec3_t>* path) {
    ::PlanRoute(FindRoadmap(name), start, target, cost_bound, path);
}

void RoadmapManager::SmoothPath(const char* name, Array<vec3_t>* path, float radius) {
    ::SmoothPath(FindRoadmap(name), path, radius);
}

// ---- Lookups and drawing. ----

float RoadmapManager::GetRoadmapRadius(const char* name) const {
    Roadmap* roadmap = FindRoadmap(name);
    return roadmap ? roadmap->radius : -1.0f;
}

bool RoadmapManager::IsRoadmapConnected(const char* name) const {
    Roadmap* roadmap = FindRoadmap(name);
    return roadmap && roadmap->connected.load();
}

bool RoadmapManager::IsRoadmapReady(const char* name) const {
    Roadmap* roadmap = FindRoadmap(name);
    return roadmap && roadmap->connected.load() && !roadmap->updating;
}

const char* RoadmapManager::GetRoadmapName(int index) const {
    if (index < 0 || index >= roadmaps.Count()) return nullptr;
    return roadmaps[index]->name.c_str();
}

const char* RoadmapManager::GetDebugRoadmapName() const { return debug_roadmap ? debug_roadmap->name.c_str() : nullptr; }

void RoadmapManager::DrawRoadmap(int index) {
    if (index < 0 || index >= roadmaps.Count()) return;
    SetRoadmapDrawingState();
    roadmaps[index]->DebugDraw();
    SetRoadmapDrawingState();
}

void RoadmapManager::DrawDebugRoadmap() {
    if (!debug_roadmap) return;
    SetRoadmapDrawingState();
    debug_roadmap->DebugDraw();
    SetRoadmapDrawingState();
}
