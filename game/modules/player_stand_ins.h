// What the player manager asks of the parts of the game that are not built yet: the HUD record,
// the item database, the world state's stored player records, the minimap markers, the
// statistics module's revive notice and the biome's start-marker bitmaps.
#pragma once

#include <stdint.h>
#include <string.h>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "framework/ai/player_data_stand_in.h"

class SOActor;
class StageObject;
class UIComp;
struct dr_bitmap_t;

// stand-in(game_modules): a player's HUD record (bound player data, visibility, bar values);
// until the HUD exists it keeps what it is told and counts its draws and steps.
class PlayerHud {
public:
    void Bind(PlayerData* data) { bound = data; }
    bool IsBound() const { return bound != nullptr; }
    void UpdateValues(float hit_points, float hit_points_max, float armor) {
        bar_hit_points = hit_points, bar_hit_points_max = hit_points_max, bar_armor = armor;
        updates++;
    }
    void Step(float) { steps++; }
    void Draw(UIComp*, float) { draws++; }

    PlayerData* bound = nullptr;
    bool visible = false;
    float bar_hit_points = 0.0f, bar_hit_points_max = 0.0f, bar_armor = 0.0f;
    int32_t updates = 0;
    int32_t draws = 0;
    int32_t steps = 0;
};

// stand-in(items): the item database as the player manager uses it: the item types it knows
// (each with its equipment slot) and the default weapon, head and boots types. It makes items
// of known types and keeps the "type:level" of each one made.
class PlayerItemDatabaseStandIn {
public:
    struct ItemType {
        String id;
        int32_t slot = INVENTORY_SLOT_WEAPON;
        float armor = 0.0f;
    };
    void AddType(const char* id, int32_t slot, float armor) {
        ItemType type;
        type.id = id;
        type.slot = slot;
        type.armor = armor;
        types.Add(type);
    }
    // A new item of the type (owned by the caller), null for a type the database does not know.
    PlayerItemStandIn* CreateItem(const char* type_id, int32_t level, int32_t uid) {
        for (const ItemType& type : types) {
            if (!type_id || strcmp(type.id.c_str(), type_id) != 0) continue;
            PlayerItemStandIn* item = new PlayerItemStandIn;
            item->type = type.id;
            item->level = level;
            item->uid = uid;
            item->slot = type.slot;
            item->armor = item->armor_max = type.armor;
            String record;
            record.AssignFormat("%s:%d", type_id, level);
            created.Add(record);
            return item;
        }
        return nullptr;
    }

    Array<ItemType> types;
    String default_weapon, default_head, default_boots;
    Array<String> created;
};

// stand-in(saves): the world state's four stored player records, which outlive the player
// actors, and the selected character with its perk type.
class StoredPlayerRecordsStandIn {
public:
    static constexpr int kRecords = 4;
    // The stored record of the slot, null when the world state holds none.
    PlayerData* GetPlayerData(int slot) {
        return slot >= 0 && slot < kRecords && present[slot] ? &records[slot] : nullptr;
    }
    PlayerData records[kRecords];
    bool present[kRecords] = {true, true, true, true};
    int32_t selected_character = -1;  // -1: none
    String character_perk_type;       // the selected character's perk type id; empty: none
};

// stand-in(game_modules): the minimap's markers; until the minimap exists it keeps each one
// it is asked to add.
class PlayerMinimapMarkersStandIn {
public:
    struct Marker {
        StageObject* object = nullptr;
        dr_bitmap_t* bitmap = nullptr;
        float color[4] = {0, 0, 0, 0};
    };
    void Add(StageObject* object, dr_bitmap_t* bitmap, const float* color) {
        Marker marker;
        marker.object = object;
        marker.bitmap = bitmap;
        for (int i = 0; i < 4; i++) marker.color[i] = color[i];
        markers.Add(marker);
    }
    Array<Marker> markers;
};

// stand-in(game_modules): the statistics module's revive notice; counts the revives it is told
// of.
class PlayerReviveStatsStandIn {
public:
    void OnPlayerRevived(SOActor*, SOActor*) { revives++; }
    int32_t revives = 0;
};

