// The macro level generator: growing the plan, writing its markers, fitting the stage and
// choosing the special pieces.
#include "game/levelgen/macro_generator.h"

#include <cmath>
#include <cstring>

#include "engine/core/dr_api.h"
#include "engine/core/service_messages.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/stage_object_handles.h"
#include "framework/stage/stage.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/level_generator.h"
#include "game/levelgen/level_instructions.h"
#include "game/levelgen/prefab_placer.h"
#include "game/levelgen/level_random.h"

namespace {

const double kPi = 3.14159265358979323846;
const float kCell = 60.0f;
const float kHalfCell = 30.0f;
const char kRedKey[] = "actors/keys/key-red.xml";

// Halves away from zero.
float Whole(double value) { return static_cast<float>(std::round(value)); }

int Sign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// A marker of the id (none when null) at the position, turned by angle (radians) about z.
StageObject* CreateMarker(Stage* stage, const char* id, float x, float y, float z, float angle) {
    StageObjectCreateInfo info;
    info.type = SO_TYPE_MARKER;
    info.position[0] = x;
    info.position[1] = y;
    info.position[2] = z;
    info.angles[2] = angle;
    StageObject* marker = stage->CreateStageObject(info);
    if (!marker) return nullptr;
    if (id) marker->SetId(id);
    stage->FinishStageObjectCreation(marker, false);
    return marker;
}

void Unlink(Array<MacroNode*>* list, MacroNode* node) {
    for (int i = list->Count() - 1; i >= 0; i--) {
        if ((*list)[i] == node) list->RemoveAt(i);
    }
}

}  // namespace

MacroGenerator::~MacroGenerator() { DeleteNodes(); }

const char* MacroGenerator::GetTypeName(int32_t type) {
    static const char* const kNames[] = {"open", "straight", "cap", "tcross", "xcross", "turn"};
    return type >= MACRO_NODE_OPEN && type <= MACRO_NODE_TURN ? kNames[type - 1] : "";
}

LevelGenerator* MacroGenerator::Generator() { return generator ? generator : &LevelGenerator::Get(); }

float MacroGenerator::StageWidth() const { return stage ? static_cast<float>(stage->width) * kCell : 0.0f; }

float MacroGenerator::StageHeight() const { return stage ? static_cast<float>(stage->height) * kCell : 0.0f; }

void MacroGenerator::DeleteNodes() {
    for (MacroNode* node : nodes) delete node;
    nodes.Clear();
    root = nullptr;
    stairs_node = exit_node = graves_node = red_door_node = nullptr;
}

void MacroGenerator::Generate(Stage* target, const LevelInstructions& instructions) {
    if (!target) return;
    stage = target;
    // The attempts stop at the minimum node count; a stage or margin where it can never be
    // reached stops after kMaxAttempts with the fullest run.
    int32_t best_seed = 0;
    int32_t best_count = -1;
    int32_t best_attempt = 0;
    for (int32_t attempt = 0;; attempt++) {
        ConfigureRun(attempt, instructions);
        Run();
        const int32_t minimum = GameSettings::Instance().GetInt("MINIMUM_NODE_COUNT_FOR_GENERATOR", 8);
        if (node_count >= minimum) break;
        if (node_count > best_count) {
            best_count = node_count;
            best_seed = seed;
            best_attempt = attempt;
        }
        if (attempt + 1 >= kMaxAttempts) {
            SERVICE_LOG(1, "MacroGenerator: no plan reached %d nodes in %d attempts; using attempt %d with %d nodes",
                        minimum, kMaxAttempts, best_attempt, best_count);
            ConfigureRun(best_attempt, instructions);
            seed = best_seed;
            Run();
            break;
        }
    }

    for (MacroNode* node : nodes) {
        node->visited = false;
        node->search_parent = nullptr;
    }
    if (root) PlaceMarkers(root);

    const Biome* biome = instructions.biome;
    if (!biome || biome->procedural_base.IsEmpty()) {
        CreateMarker(stage, nullptr, bounds_max_x, bounds_max_y, 0.0f, 0.0f);
        CreateMarker(stage, nullptr, bounds_min_x, bounds_min_y, 0.0f, 0.0f);
        bounds_max_x += 300.0f;
        bounds_max_y += 300.0f;
        bounds_min_x -= 300.0f;
        bounds_min_y -= 300.0f;
        CreateMarker(stage, nullptr, bounds_max_x, bounds_max_y, 0.0f, 0.0f);
        CreateMarker(stage, nullptr, bounds_min_x, bounds_min_y, 0.0f, 0.0f);
        const int32_t low_x = static_cast<int32_t>(std::floor(bounds_min_x / kCell));
        const int32_t low_y = static_cast<int32_t>(std::floor(bounds_min_y / kCell));
        const int32_t high_x = static_cast<int32_t>(std::floor(bounds_max_x / kCell));
        const int32_t high_y = static_cast<int32_t>(std::floor(bounds_max_y / kCell));
        stage->Resize(-low_x, -low_y, high_x - low_x, high_y - low_y);
        // The resize builds the objects anew (same persistent ids): the nodes find their
        // markers again.
        for (MacroNode* node : nodes) {
            const uint32_t puid = node->marker.puid;
            node->marker.Set(puid ? stage->GetStageObjectByPUID(puid) : nullptr);
        }
    }

    ChooseSpecialNodes();
    for (MacroNode* node : nodes) {
        if (node->kind == TIP_TYPE_NONE) continue;
        if (StageObject* marker = GetStageObject(node->marker)) {
            marker->key_values.SetKeyValueString("creation_tip", GetPrefabTypeName(node->kind));
        }
    }
    // The plan lives on in its markers: prefab placement, detailing and the enemies fill them.
    DeleteNodes();
}

void MacroGenerator::ConfigureRun(int32_t attempt, const LevelInstructions& instructions) {
    if (instructions.seed != 0) {
        seed = attempt + instructions.seed;
        margin = instructions.generator_margin;
        const Biome* biome = instructions.biome;
        tile_size = biome ? biome->key_values.GetKeyValueInteger("generator_tile_size", 10) : 10;
        extended_tile_size = biome ? biome->key_values.GetKeyValueInteger("generator_extended_tile_size", -1) : -1;
        extended_chance = biome ? biome->key_values.GetKeyValueFloat("extended_chance", 0.0f) : 0.0f;
    } else {
        seed = dr && dr->DR_GetTime ? static_cast<int32_t>(dr->DR_GetTime()) : 0;
        tile_size = 10;
        extended_tile_size = -1;
        extended_chance = 0.0f;
        margin = 0;
    }
}

void MacroGenerator::Run() {
    bounds_max_x = bounds_max_y = 0.0f;
    bounds_min_x = bounds_min_y = 99999.0f;
    DeleteNodes();
    node_count = 0;

    LevelGenerator* owner = Generator();
    MersenneTwister* random = &owner->random;
    owner->SeedRandom(static_cast<uint32_t>(seed));
    SERVICE_DEBUG("macrogen running %d", static_cast<int>(seed));

    const float width = StageWidth();
    const float height = StageHeight();
    const float m = static_cast<float>(margin) * kCell;
    const int32_t side = LevelGenRandomIndex(random, 0, 2);
    const int32_t border = LevelGenRandomIndex(random, 0, 2);
    const float f = random->RandomFloat(0.0f, 0.6f);
    float x, y;
    if (side == 1) {
        x = border == 1 ? width - m : m;
        y = (f + 0.2f) * height;
    } else {
        y = border == 1 ? height - m : m;
        x = (f + 0.2f) * width;
    }
    x = std::trunc(x / kCell) * kCell;
    y = std::trunc(y / kCell) * kCell;
    const double direction =
        std::round(std::atan2(height / 2.0 - y, width / 2.0 - x) / (kPi / 2.0)) * (kPi / 2.0);

    node_budget = LevelGenRandomIndex(random, 17, 22);
    max_depth = LevelGenRandomIndex(random, 10, 15);
    variation = static_cast<float>(LevelGenRandomIndex(random, 0, 2)) * 0.1f;
    SERVICE_DEBUG("Seed %d Gen level %d/%d/%.1f", static_cast<int>(seed), static_cast<int>(node_budget),
                  static_cast<int>(max_depth), variation);

    root = new MacroNode();
    root->size = tile_size;
    root->x = Whole(x + std::cos(direction) * tile_size * kHalfCell);
    root->y = Whole(y + std::sin(direction) * tile_size * kHalfCell);
    Grow(root);
}

void MacroGenerator::Grow(MacroNode* node) {
    if (node != root && !Fits(node->size, node->x, node->y)) {
        for (MacroNode* other : nodes) Unlink(&other->connections, node);
        delete node;
        return;
    }
    nodes.Add(node);
    MersenneTwister* random = &Generator()->random;

    int32_t k = tile_size;
    if (random->RandomFloat(0.0f, 1.0f) < extended_chance && extended_tile_size >= 1) k = extended_tile_size;
    Array<float> directions = ChooseDirections(node, false, k);
    if (directions.Count() == 0) {
        directions = ChooseDirections(node, false, tile_size);
        k = tile_size;
    }
    if (directions.Count() == 0 && node == root) directions = ChooseDirections(node, true, tile_size);

    for (const float angle : directions) {
        if (node_count >= node_budget || node->depth >= max_depth) break;
        node_count++;
        MacroNode* child = new MacroNode();
        const double reach = k * kHalfCell + node->size * kHalfCell;
        child->size = k;
        child->x = Whole(node->x + std::cos(angle) * reach);
        child->y = Whole(node->y + std::sin(angle) * reach);
        child->z = node->z;
        child->serial = node_count;
        child->depth = node->depth + 1;
        node->connections.Add(child);
        child->connections.Add(node);
        Grow(child);
    }
}

Array<float> MacroGenerator::ChooseDirections(MacroNode* node, bool all, int32_t k) {
    Array<float> free_angles;
    const double reach = k * kHalfCell + node->size * kHalfCell;
    for (int i = 0; i < 4; i++) {
        const double angle = i * (kPi / 2.0);
        const float x = Whole(node->x + std::cos(angle) * reach);
        const float y = Whole(node->y + std::sin(angle) * reach);
        if (Fits(k, x, y)) free_angles.Add(static_cast<float>(angle));
    }
    Array<float> taken;
    const int32_t free_count = free_angles.Count();
    if (free_count == 0) return taken;
    MersenneTwister* random = &Generator()->random;
    const int32_t drawn = LevelGenRandomIndex(random, 1, free_count + 1);
    const int32_t take = all ? free_count : drawn;
    for (int32_t t = 0; t < take; t++) {
        const int32_t i = LevelGenRandomIndex(random, 0, free_angles.Count());
        taken.Add(free_angles[i]);
        free_angles.RemoveAt(i);
    }
    return taken;
}

bool MacroGenerator::Fits(int32_t size, float x, float y) const {
    if (x < 0.0f || y < 0.0f) return false;
    const float h = static_cast<float>(size) * kHalfCell;
    const float g = static_cast<float>(margin) * kCell;
    float edges[4] = {x - h, y - h, x + h, y + h};
    for (float& edge : edges) {
        if (std::fabs(edge) < 1e-6f) edge = 0.0f;
    }
    if (edges[0] < g || edges[1] < g || edges[2] >= StageWidth() - g || edges[3] >= StageHeight() - g) return false;
    for (const MacroNode* other : nodes) {
        const float oh = static_cast<float>(other->size) * kHalfCell;
        const bool across_x = edges[0] < other->x + oh && other->x - oh < edges[2];
        const bool across_y = edges[1] < other->y + oh && other->y - oh < edges[3];
        if (across_x && across_y) return false;
    }
    return true;
}

void MacroGenerator::PlaceMarkers(MacroNode* node) {
    if (node->visited) return;
    node->visited = true;
    const float h = static_cast<float>(node->size) * kHalfCell;
    if (node->x + h > bounds_max_x) bounds_max_x = node->x + h;
    if (node->y + h > bounds_max_y) bounds_max_y = node->y + h;
    if (node->x - h < bounds_min_x) bounds_min_x = node->x - h;
    if (node->y - h < bounds_min_y) bounds_min_y = node->y - h;

    // The unit step to each neighbour (the pieces sit side by side on the axes).
    const int count = node->connections.Count();
    int steps[4][2] = {};
    for (int i = 0; i < count && i < 4; i++) {
        steps[i][0] = Sign(node->connections[i]->x - node->x);
        steps[i][1] = Sign(node->connections[i]->y - node->y);
    }
    float angle = 0.0f;
    const float half_pi = static_cast<float>(kPi / 2.0);
    const float pi = static_cast<float>(kPi);
    if (count == 1) {
        node->type = MACRO_NODE_CAP;
        if (steps[0][0] > 0) angle = pi;
        else if (steps[0][0] < 0) angle = 0.0f;
        else if (steps[0][1] > 0) angle = -half_pi;
        else angle = half_pi;
    } else if (count == 3) {
        node->type = MACRO_NODE_TCROSS;
        bool arm[4] = {};  // +x, +y, -x, -y
        for (int i = 0; i < 3; i++) {
            if (steps[i][0] > 0) arm[0] = true;
            if (steps[i][1] > 0) arm[1] = true;
            if (steps[i][0] < 0) arm[2] = true;
            if (steps[i][1] < 0) arm[3] = true;
        }
        if (!arm[3]) angle = 0.0f;
        else if (!arm[2]) angle = -half_pi;
        else if (!arm[1]) angle = pi;
        else angle = half_pi;
    } else if (count == 4) {
        node->type = MACRO_NODE_XCROSS;
    } else if (count == 2) {
        const int sum_x = steps[0][0] + steps[1][0];
        const int sum_y = steps[0][1] + steps[1][1];
        if (sum_x == 0 && sum_y == 0) {
            node->type = MACRO_NODE_STRAIGHT;
            angle = steps[0][0] == 0 && steps[1][0] == 0 ? half_pi : 0.0f;
        } else {
            node->type = MACRO_NODE_TURN;
            if (sum_x == -1 && sum_y == 1) angle = 0.0f;
            else if (sum_x == 1 && sum_y == -1) angle = pi;
            else if (sum_x == 1 && sum_y == 1) angle = 3.0f * half_pi;
            else angle = half_pi;
        }
    } else {
        node->type = MACRO_NODE_STRAIGHT;
    }

    if (StageObject* marker = CreateMarker(stage, "node_marker", node->x, node->y, node->z, 0.0f)) {
        marker->key_values.SetKeyValueInteger("size", node->size);
        int numbered = 0;
        for (MacroNode* neighbour : node->connections) {
            StageObject* other = GetStageObject(neighbour->marker);
            if (!other) continue;
            const String key = String::Format("connection_%d", numbered++);
            marker->key_values.SetKeyValueStageObjectReference(key.c_str(), other);
        }
        marker->key_values.SetKeyValueString("text", String::Format("#%d D%d", node->serial, node->depth).c_str());
        node->marker.Set(marker);
    }
    if (StageObject* marker = CreateMarker(stage, "prefab_location", node->x, node->y, node->z, angle)) {
        marker->key_values.SetKeyValueInteger("size", node->size)->flags |= KEY_VALUE_FLAG_PERSISTENT;
        marker->key_values.SetKeyValueString("type", GetTypeName(node->type))->flags |= KEY_VALUE_FLAG_PERSISTENT;
        node->marker.Set(marker);
    }
    for (int i = 0; i < node->connections.Count(); i++) PlaceMarkers(node->connections[i]);
}

void MacroGenerator::ClearSearch() {
    for (MacroNode* node : nodes) {
        node->visited = false;
        node->search_parent = nullptr;
    }
}

int32_t MacroGenerator::CountHops(MacroNode* from, MacroNode* to) {
    ClearSearch();
    Array<MacroNode*> queue;
    queue.Add(from);
    from->visited = true;
    for (int head = 0; head < queue.Count(); head++) {
        MacroNode* node = queue[head];
        if (node == to) break;
        for (MacroNode* next : node->connections) {
            if (next->visited) continue;
            next->visited = true;
            next->search_parent = node;
            queue.Add(next);
        }
    }
    int32_t hops = 0;
    for (MacroNode* node = to->search_parent; node; node = node->search_parent) hops++;
    return hops;
}

void MacroGenerator::ChooseSpecialNodes() {
    stairs_node = exit_node = graves_node = red_door_node = nullptr;
    MersenneTwister* random = &Generator()->random;
    Array<MacroNode*> caps;
    for (MacroNode* node : nodes) {
        if (node->kind == TIP_TYPE_NONE && node->type == MACRO_NODE_CAP) caps.Add(node);
    }
    if (caps.Count() == 0) return;
    stairs_node = caps[LevelGenRandomIndex(random, 0, caps.Count())];
    stairs_node->kind = TIP_TYPE_STAIRS;

    int32_t fewest = 0;
    for (MacroNode* node : nodes) {
        if (node->kind != TIP_TYPE_NONE) continue;
        const int32_t hops = CountHops(node, stairs_node);
        if (!graves_node || hops < fewest) {
            graves_node = node;
            fewest = hops;
        }
    }
    if (graves_node) graves_node->kind = TIP_TYPE_GRAVES;

    int32_t most = 0;
    for (MacroNode* node : nodes) {
        if (node->kind != TIP_TYPE_NONE) continue;
        const int32_t hops = CountHops(node, stairs_node);
        if (hops > most) {
            exit_node = node;
            most = hops;
        }
    }
    if (!exit_node) return;
    exit_node->kind = TIP_TYPE_EXIT;
    if (exit_node->type != MACRO_NODE_CAP) return;

    // The first crossing on the way from the exit to the stairs: the piece before it, on the
    // exit's side, becomes the red door when it is a plain corridor.
    CountHops(stairs_node, exit_node);
    MacroNode* previous = nullptr;
    for (MacroNode* node = exit_node; node; node = node->search_parent) {
        const bool crossing = node->type == MACRO_NODE_TCROSS || node->type == MACRO_NODE_XCROSS;
        if (node != stairs_node && node != graves_node && crossing && previous) {
            const bool corridor = previous->type == MACRO_NODE_STRAIGHT || previous->type == MACRO_NODE_TURN;
            if (corridor && previous->kind == TIP_TYPE_NONE) {
                previous->kind = TIP_TYPE_RED_DOOR;
                red_door_node = previous;
                AddKeyTip();
            }
            break;
        }
        previous = node;
    }
}

void MacroGenerator::AddKeyTip() {
    if (!stairs_node) return;
    ClearSearch();
    Array<MacroNode*> queue;
    queue.Add(stairs_node);
    stairs_node->visited = true;
    for (int head = 0; head < queue.Count(); head++) {
        for (MacroNode* next : queue[head]->connections) {
            if (next->visited || next == red_door_node) continue;
            next->visited = true;
            next->search_parent = queue[head];
            queue.Add(next);
        }
    }
    queue.RemoveAt(0);  // the stairs
    if (queue.Count() == 0) {
        SERVICE_LOG(1, "AddKeyTip error, could not add key!");
        return;
    }
    MacroNode* holder = queue[LevelGenRandomIndex(&Generator()->random, 0, queue.Count())];
    if (StageObject* marker = GetStageObject(holder->marker)) {
        marker->key_values.SetKeyValueString("loot_tip", kRedKey);
    }
}
