// What the item tests share: the level generation test stage (in-memory files, biomes, game
// settings), a test's own status effects and localisation mappings, affix and item types made
// from attribute texts, and a teardown that empties the item database, the editor templates,
// the game's upgrade table and the upgrade slots.
#pragma once

#include <string>

#include "engine/data/data_manager.h"
#include "framework/actors/status_effects.h"
#include "framework/screens/localization_manager.h"
#include "game/items/affix_type.h"
#include "framework/ai/viz_info.h"
#include "framework/editor/screen_key_value_store_editor.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_type.h"
#include "game/items/upgrades.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace items_test {

class ItemsTest : public levelgen_test::LevelGenTest {
protected:
    void TearDown() override {
        ItemDatabase::Instance().Free();
        GXItem::Services() = ItemServices();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        DataManager::GetProgramInstance().UnloadDatabaseByName(ItemType::kFile);
        Upgrades::Game().Free();
        Upgrades::Services() = UpgradeServices();
        StatusEffectType::ClearStatusEffects();
        // Tests may read the project's own files, which are not among the test's files.
        DataManager::GetProgramInstance().UnloadDatabaseByName(AffixType::kFile);
        DataManager::GetProgramInstance().UnloadDatabaseByName(Upgrades::kFile);
        GloomkinGame::Instance().is_hub = false;
        if (localization_) {
            LocalizationManager::Instance().Shutdown();
            LocalizationManager::Instance().mappings = nullptr;
            DataManager::GetProgramInstance().UnloadDatabaseByName("localization-mappings.xml");
        }
        LevelGenTest::TearDown();
    }

    // The mappings file holding these nodes ("<node id=.. text=../>"), read by the manager.
    void Mappings(const std::string& nodes) {
        File("localization-mappings.xml", "<root><array id=\"TEXTS\">" + nodes + "</array></root>");
        LocalizationManager::Instance().Init();
        localization_ = true;
    }

    // Status effects of the test: POISONED (poison damage) and SLOW (cold damage).
    void StatusEffects() {
        File("status-effects.xml", "<root><array id=\"a\"><node id=\"POISONED\" resistable_type=\"POISON\"/>"
                                   "<node id=\"SLOW\" resistable_type=\"COLD\"/></array></root>");
        StatusEffectType::LoadStatusEffects();
    }

    // The game's upgrade table read from a file holding these upgrade nodes.
    void GameUpgrades(const std::string& nodes) {
        File(Upgrades::kFile, "<root><array id=\"upgrades\">" + nodes + "</array></root>");
        Upgrades::Game().Load();
    }

    // The types of a file holding one array per (id, info attributes) pair, loaded in order.
    void AffixFile(const std::vector<std::pair<std::string, std::string>>& types) {
        std::string text = "<root>";
        for (const auto& type : types) {
            text += "<array id=\"" + type.first + "\"><node id=\"info\" " + type.second + "/></array>";
        }
        File(AffixType::kFile, text + "</root>");
        ItemDatabase::Instance().LoadAffixTypes();
    }

    // A loaded type of the id "T" with the info attributes.
    const AffixType* Affix(const std::string& attributes) {
        ItemDatabase::Instance().Free();
        GXItem::Services() = ItemServices();
        ScreenKeyValueStoreEditor::ClearRegisteredTemplates();
        DataManager::GetProgramInstance().UnloadDatabaseByName(ItemType::kFile);
        AffixFile({{"T", attributes}});
        return ItemDatabase::Instance().GetAffixType("T");
    }

    struct ItemTypeText {
        std::string id;
        std::string info;   // attributes of the node "info"
        std::string nodes;  // further nodes of the array ("func_1", "func_2")
    };
    // The item types of a file holding one array per entry, loaded after the affix types
    // already loaded.
    void ItemFile(const std::vector<ItemTypeText>& types) {
        std::string text = "<root>";
        for (const auto& type : types) {
            text += "<array id=\"" + type.id + "\"><node id=\"info\" " + type.info + "/>" + type.nodes + "</array>";
        }
        File(ItemType::kFile, text + "</root>");
        ItemDatabase::Instance().LoadItemTypes();
    }

    bool localization_ = false;
};

}  // namespace items_test
