// What the game core's tests of players share: the saves' services on the process's game core,
// a real world state in the game core under test (its four records are real player data), the
// pictures of the players' bars
// answered by the test instead of the bitmap registry, affix and item types read from in-memory
// files into the item database, and an end that takes all of it away again.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/dr_api.h"
#include "engine/data/data_manager.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "game/items/affix_type.h"
#include "game/items/gx_item.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/item_stash.h"
#include "game/saves/key_ring.h"
#include "game/saves/player_data.h"
#include "game/saves/save_services.h"
#include "game/saves/world_state.h"
#include "tests/support/memory_files.h"

namespace player_data_test {

// One type per entry: its array id and the attributes of its node "info".
using TypeTexts = std::vector<std::pair<std::string, std::string>>;

class SavedPlayers {
public:
    // With the test's graphics table, a player data's bar takes the test's two pictures, so no
    // picture file is read and the registry keeps nothing of the test. The game core (the
    // process's without one) gets a new world state.
    void Begin(dr_graphics_api_t* graphics = nullptr, GloomkinGame* game = nullptr) {
        InstallSaveServices(&GloomkinGame::Instance().services);
        (game ? *game : GloomkinGame::Instance()).SetWorldState(new GloomkinModuleWorldState);
        if (!graphics) return;
        Bars& bars = TheBars();
        bars = Bars();
        bars.graphics = graphics;
        bars.get = graphics->DR_Graphics_GetBitmap;
        bars.increase = graphics->DR_Graphics_IncreaseBitmapReferenceCount;
        bars.release = graphics->DR_Graphics_ReleaseBitmap;
        graphics->DR_Graphics_GetBitmap = GetBar;
        graphics->DR_Graphics_IncreaseBitmapReferenceCount = IncreaseBar;
        graphics->DR_Graphics_ReleaseBitmap = ReleaseBar;
    }

    // The world state (with its records) out of the game core given to Begin, the item stash,
    // the key ring and the item database emptied, the type files forgotten and the services
    // taken away. Call it once every item of the test's own player data is gone: the items use
    // the types.
    void End(GloomkinGame* game = nullptr) {
        GloomkinGame& process_game = GloomkinGame::Instance();
        (game ? *game : process_game).SetWorldState(nullptr);
        ItemStash::Instance().Clear();
        KeyRing::Instance().Clear();
        KeyRing::Instance().FreeKeyTypes();
        ItemDatabase::Instance().Free();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        for (const char* file : {ItemType::kFile, AffixType::kFile}) {
            test_support::MemoryFiles().files.erase(file);
            DataManager::GetProgramInstance().UnloadDatabaseByName(file);
        }
        RemoveSaveServices(&process_game.services);
        Bars& bars = TheBars();
        if (bars.graphics) {
            bars.graphics->DR_Graphics_GetBitmap = bars.get;
            bars.graphics->DR_Graphics_IncreaseBitmapReferenceCount = bars.increase;
            bars.graphics->DR_Graphics_ReleaseBitmap = bars.release;
        }
        bars = Bars();
    }

    // Affix types first: item types look up their forced affix among them.
    static void AffixTypes(const TypeTexts& types) {
        Write(AffixType::kFile, types);
        ItemDatabase::Instance().LoadAffixTypes();
    }
    static void ItemTypes(const TypeTexts& types) {
        Write(ItemType::kFile, types);
        ItemDatabase::Instance().LoadItemTypes();
    }

    // The world state's record of the slot; null without a world state.
    static PlayerData* Record(GloomkinGame& game, int slot) {
        return dynamic_cast<PlayerData*>(game.players.GetStoredPlayerData(slot));
    }
    // The type id of the item in the slot; "" for an empty slot.
    static std::string TypeIn(const PlayerData& data, int32_t slot) {
        const GXItem* item = data.inventory.GetItemInSlot(slot);
        return item && item->item_type ? item->item_type->id.c_str() : "";
    }

private:
    // The two bar pictures and the graphics functions they stand in front of.
    struct Bars {
        dr_bitmap_t pictures[2] = {};
        dr_graphics_api_t* graphics = nullptr;
        dr_bitmap_t* (*get)(const char* name) = nullptr;
        void (*increase)(dr_bitmap_t* bitmap, const int* amount) = nullptr;
        void (*release)(dr_bitmap_t* bitmap) = nullptr;
    };
    static Bars& TheBars() {
        static Bars bars;
        return bars;
    }
    static dr_bitmap_t* Bar(const dr_bitmap_t* bitmap) {
        for (dr_bitmap_t& picture : TheBars().pictures) {
            if (bitmap == &picture) return &picture;
        }
        return nullptr;
    }
    static dr_bitmap_t* GetBar(const char* name) {
        const char* const kNames[2] = {PlayerData::kBarBackground, PlayerData::kBarForeground};
        for (int i = 0; i < 2; i++) {
            if (name && strcmp(name, kNames[i]) == 0) return &TheBars().pictures[i];
        }
        return TheBars().get ? TheBars().get(name) : nullptr;
    }
    static void IncreaseBar(dr_bitmap_t* bitmap, const int* amount) {
        if (dr_bitmap_t* bar = Bar(bitmap)) {
            if (amount) bar->references += *amount;
        } else if (TheBars().increase) {
            TheBars().increase(bitmap, amount);
        }
    }
    static void ReleaseBar(dr_bitmap_t* bitmap) {
        if (dr_bitmap_t* bar = Bar(bitmap)) {
            bar->references--;
        } else if (TheBars().release) {
            TheBars().release(bitmap);
        }
    }

    static void Write(const char* file, const TypeTexts& types) {
        std::string text = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>";
        for (const auto& type : types) {
            text += "<array id=\"" + type.first + "\"><node id=\"info\" " + type.second + "/></array>";
        }
        test_support::MemoryFiles().files[file] = text + "</root>";
        DataManager::GetProgramInstance().UnloadDatabaseByName(file);
    }
};

}  // namespace player_data_test
