// The player's default stat modifiers of the game's own settings file: the movement stats an item
// adds to (the dash's recharge, the walking speed) start from a default, so a player wearing
// gear that adds a little recharges dashes and walks instead of standing at zero.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/data/data_manager.h"
#include "engine/data/key_value_store.h"
#include "framework/services/game_settings.h"
#include "game/items/item_type.h"
#include "tests/framework/ui/ui_test_services.h"

namespace {

std::string ReadSourceFile(const std::string& relative) {
    std::ifstream in(std::string(GLOOMKIN_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PlayerModifierDefaultsTest : public testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        const std::string settings = ReadSourceFile("res/game_settings.xml");
        ASSERT_FALSE(settings.empty());
        ui_test::UIServices::Files()["game_settings.xml"] = settings;
        GameSettings::Instance().Load(nullptr);
    }
    void TearDown() override {
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        services_.Stop();
    }
    ui_test::UIServices services_;
};

// The modifiers as the player's data builds them: the defaults, then an item's movement stats.
void PlayerModifiersWith(float dash_bonus, float speed_bonus, KeyValueStore* store) {
    store->MergeFrom(&GameSettings::Instance().GetPlayerModifiers());
    ItemStats stats;
    stats.stats[ItemStats::kDashRechargeSpeed].base = dash_bonus;
    stats.stats[ItemStats::kMoveSpeedMul].base = speed_bonus;
    stats.AddMovementModifiers(store, 1);
}

TEST_F(PlayerModifierDefaultsTest, MovementStatsStartFromOneAndItemsAddToIt) {
    const struct {
        float dash_bonus, speed_bonus;
    } rows[] = {{0.0f, 0.0f}, {0.1f, 0.05f}, {0.5f, 0.2f}};
    for (const auto& row : rows) {
        KeyValueStore store;
        PlayerModifiersWith(row.dash_bonus, row.speed_bonus, &store);
        // One dash charge a second before the gear's share.
        EXPECT_FLOAT_EQ(store.GetKeyValueFloat("dash_recharge_speed", 0.0f), 1.0f + row.dash_bonus) << row.dash_bonus;
        EXPECT_FLOAT_EQ(store.GetKeyValueFloat("move_speed_mul", 0.0f), 1.0f + row.speed_bonus) << row.speed_bonus;
    }
}

}  // namespace
