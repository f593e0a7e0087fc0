// Where the world map's quest buttons stand: a static quest on the component named by its id,
// every other quest on a seeded spot inside one of its biome's region paths.
#include <stdio.h>

#include "engine/core/dr_api.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_path.h"
#include "game/levelgen/biome.h"
#include "game/levelgen/biome_database.h"
#include "game/levelgen/quest.h"
#include "game/screens/screen_worldmap.h"

namespace {

// One generator output as a fraction in [0, 1).
double Fraction(RandomGenerator* random) { return static_cast<double>(random->Next()) * (1.0 / 4294967296.0); }

bool DeveloperMode() { return dr && dr->DR_IsDeveloperModeEnabled && dr->DR_IsDeveloperModeEnabled(); }

}  // namespace

bool IsInsideMapPolygon(const Array<MapPoint>& polygon, float x, float y) {
    const int count = polygon.Count();
    if (count < 3) return false;
    bool inside = false;
    for (int j = 0, k = count - 1; j < count; k = j++) {
        const MapPoint& a = polygon[j];
        const MapPoint& b = polygon[k];
        // The edge counts when one end lies strictly above the line y and the other at or below
        // it, so the two ends never share a y and the division is safe.
        if ((a.y < y) == (b.y < y)) continue;
        const float xc = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x <= xc) inside = !inside;
    }
    return inside;
}

void AddGridLocations(const Array<MapPoint>& polygon, int32_t width, int32_t height, const Biome* biome,
                      RandomGenerator* random, Array<QuestLocation>* locations) {
    if (!random || !locations) return;
    const int32_t step_x = width / 11;
    const int32_t step_y = height / 8;
    // A screen too small for a grid step has no samples (the loops would not end).
    if (step_x <= 0 || step_y <= 0) return;
    const float jitter = static_cast<float>(height / 60);
    for (int32_t gy = 0; gy < height; gy += step_y) {
        for (int32_t gx = 0; gx < width; gx += step_x) {
            const double r1 = Fraction(random);
            const double r2 = Fraction(random);
            const float x = static_cast<float>(2.0 * jitter * r1) - jitter + static_cast<float>(gx);
            const float y = static_cast<float>(2.0 * jitter * r2) - jitter + static_cast<float>(gy);
            if (!IsInsideMapPolygon(polygon, x, y)) continue;
            QuestLocation location;
            location.biome = biome;
            location.x = x;
            location.y = y;
            locations->Add(location);
        }
    }
}

QuestLocation* PickLocation(Array<QuestLocation>* locations, const Biome* biome, int32_t seed) {
    if (!locations) return nullptr;
    Array<int> free_indices;
    for (int i = 0; i < locations->Count(); i++) {
        const QuestLocation& location = (*locations)[i];
        if (location.biome == biome && !location.used) free_indices.Add(i);
    }
    if (free_indices.Count() == 0) return nullptr;
    int chosen = free_indices[0];
    if (free_indices.Count() > 1) {
        RandomGenerator random;
        random.Seed(static_cast<uint32_t>(seed));
        chosen = free_indices[static_cast<int>(random.Next() % static_cast<uint32_t>(free_indices.Count()))];
    }
    QuestLocation* location = &(*locations)[chosen];
    location->used = true;
    return location;
}

void ScreenWorldmap::BuildQuestLocations() {
    locations.Clear();
    Array<Biome*> biomes;
    BiomeDatabase::GetBiomes(&biomes, true);
    for (Biome* biome : biomes) {
        for (int n = 1;; n++) {
            char path_name[160];
            snprintf(path_name, sizeof path_name, "%s_%d", biome->id.c_str(), n);
            for (char* c = path_name; *c; c++) {
                if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
            }
            if (!GetComp<UICompPath>(path_name)) break;
            AddLocationsFromPath(path_name, biome);
        }
    }
}

void ScreenWorldmap::AddLocationsFromPath(const char* path_name, const Biome* biome) {
    const UICompPath* path = GetComp<UICompPath>(path_name);
    if (!path) return;
    // The spots are drawn on the map as it was designed (an 800 x 600 screen with the map's
    // parchment at kDesignLeft, kDesignTop), then taken to where the region stands on this
    // screen: every window size and orientation offers the same spots on the parchment.
    const float kDesignLeft = 40.0f, kDesignTop = 52.0f;
    const int32_t kDesignWidth = 800, kDesignHeight = 600;
    float left = 0.0f, top = 0.0f;
    path->GetTopLeft(&left, &top);
    const float scale = path->final_scale;
    Array<MapPoint> polygon;
    for (const PathPoint& point : path->points) {
        MapPoint corner;
        corner.x = point.x + kDesignLeft;
        corner.y = point.y + kDesignTop;
        polygon.Add(corner);
    }
    const int first = locations.Count();
    AddGridLocations(polygon, kDesignWidth, kDesignHeight, biome, &location_random, &locations);
    for (int i = first; i < locations.Count(); i++) {
        locations[i].x = left + (locations[i].x - kDesignLeft) * scale;
        locations[i].y = top + (locations[i].y - kDesignTop) * scale;
    }
}

QuestLocation* ScreenWorldmap::PickQuestLocation(const Quest* quest) {
    if (!quest) return nullptr;
    return PickLocation(&locations, quest->biome, quest->GetSeed());
}

void ScreenWorldmap::GetQuestSpot(const Quest* quest, int32_t index, float* x, float* y) {
    float spot_x = 0.0f, spot_y = 0.0f;
    // The static component's anchor; a quest without one (or anchored at the origin) is placed
    // in its biome.
    if (quest && !quest->id.IsEmpty() && GetComp(quest->id.c_str())) {
        quest->GetWorldMapPosition(this, &spot_x, &spot_y);
    }
    if (spot_x == 0.0f && spot_y == 0.0f) {
        if (const QuestLocation* location = PickQuestLocation(quest)) {
            spot_x = location->x;
            spot_y = location->y;
        } else if (dr && dr->DR_Popup) {
            dr->DR_Popup(2, "Could not determine quest location!");
        }
    }
    if (quest && DeveloperMode() && dr->DR_DebugPrint) {
        dr->DR_DebugPrint("Setting q%d loc %.0f %.0f %d %d", index, spot_x, spot_y, quest->has_boss ? 1 : 0,
                          quest->GetSeed());
    }
    if (x) *x = spot_x;
    if (y) *y = spot_y;
}
