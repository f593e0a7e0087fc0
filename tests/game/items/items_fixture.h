// What the item tests share: the level generation test stage (in-memory files, biomes, game
// settings), a test's own status effects and localisation mappings, affix types made from
// attribute texts, and a teardown that empties the affix types, the game's upgrade table and
// the upgrade slots.
#pragma once

#include <string>

#include "engine/data/data_manager.h"
#include "framework/actors/status_effects.h"
#include "framework/screens/localization_manager.h"
#include "game/items/affix_type.h"
#include "game/items/upgrades.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/levelgen/levelgen_fixture.h"

namespace items_test {

class ItemsTest : public levelgen_test::LevelGenTest {
protected:
    void TearDown() override {
        AffixType::ClearTypes();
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
        AffixType::LoadTypes();
    }

    // A loaded type of the id "T" with the info attributes.
    const AffixType* Affix(const std::string& attributes) {
        AffixType::ClearTypes();
        AffixFile({{"T", attributes}});
        return AffixType::Find("T");
    }

    bool localization_ = false;
};

}  // namespace items_test
