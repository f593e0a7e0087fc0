// The item slot, rarity and trigger kind tables and their conversions.
#include <gtest/gtest.h>

#include "game/items/item_vocabulary.h"
#include "tests/game/items/items_fixture.h"

namespace {

using items_test::ItemsTest;

TEST(ItemVocabularyTest, NamesConvertExactlyWithLetterCase) {
    struct Case {
        const char* name;
        int32_t slot;     // GetItemSlotIndex
        int32_t trigger;  // GetTriggerKindByName
        int32_t rarity;   // GetRarityByName
    };
    const Case cases[] = {
        {"WEAPON", 0, 0, 0},         {"TORSO", 1, 0, 0},
        {"HEAD", 2, 0, 0},           {"BOOTS", 3, 0, 0},
        {"TRINKET", 4, 0, 0},        {"GLOBAL", 7, 0, 0},
        {"weapon", 6, 0, 0},         {"Global", 6, 0, 0},
        {"NONE", 6, 0, 0},           {"", 6, 0, 0},
        {nullptr, 6, 0, 0},          {"DASH", 6, 1, 0},
        {"RECEIVED_DAMAGE", 6, 2, 0}, {"SKULL_HIT_ANYTHING", 6, 8, 0},
        {"HEAL", 6, 14, 0},          {"HEAL_AT_FULL_HP", 6, 15, 0},
        {"LEVEL_CLEARED", 6, 24, 0}, {"DODGE", 6, 25, 0},
        {"dodge", 6, 0, 0},          {"DODGE ", 6, 0, 0},
        {"RARITY_COMMON", 6, 0, 1},  {"RARITY_RARE", 6, 0, 2},
        {"RARITY_EPIC", 6, 0, 3},    {"RARITY_LEGENDARY", 6, 0, 4},
        {"rarity_rare", 6, 0, 0},    {"RARITY_MYTHIC", 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(GetItemSlotIndex(c.name), c.slot);
        EXPECT_EQ(GetTriggerKindByName(c.name), c.trigger);
        EXPECT_EQ(GetRarityByName(c.name), c.rarity);
    }

    // Numbers back to names: slots 5, 6 and anything outside 0..7 are "NONE"; rarities outside
    // 1..4 likewise.
    const char* const slot_names[] = {"WEAPON", "TORSO", "HEAD", "BOOTS", "TRINKET", "NONE", "NONE", "GLOBAL", "NONE"};
    for (int32_t slot = 0; slot <= 8; slot++) EXPECT_STREQ(GetItemSlotName(slot), slot_names[slot]) << slot;
    EXPECT_STREQ(GetItemSlotName(-1), "NONE");
    const char* const rarity_names[] = {"NONE", "RARITY_COMMON", "RARITY_RARE", "RARITY_EPIC", "RARITY_LEGENDARY", "NONE"};
    for (int32_t rarity = 0; rarity <= 5; rarity++) EXPECT_STREQ(GetRarityName(rarity), rarity_names[rarity]) << rarity;
}

TEST(ItemVocabularyTest, RarityColoursTagsAndFactors) {
    struct Case {
        int32_t rarity;
        const char* tag;
        float rgba[4];
        int32_t factor;
    };
    const Case cases[] = {
        {-1, "|#bbbbbb|", {1, 1, 1, 1}, 1},      {0, "|#bbbbbb|", {1, 1, 1, 1}, 1},
        {1, "|#bbbbbb|", {1, 1, 1, 1}, 1},       {2, "|#06ff88|", {0.1f, 1.0f, 0.2f, 1}, 2},
        {3, "|#5555ff|", {0.3f, 0.3f, 1.0f, 1}, 4}, {4, "|#ffff09|", {1.0f, 1.0f, 0.1f, 1}, 6},
        {5, "|#bbbbbb|", {1, 1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rarity);
        EXPECT_STREQ(GetRarityColorTag(c.rarity), c.tag);
        EXPECT_EQ(GetRarityFactor(c.rarity), c.factor);
        float rgba[4] = {0, 0, 0, 0};
        GetRarityColor(c.rarity, rgba);
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(rgba[i], c.rgba[i]);
    }
    float trinket[4] = {0, 0, 0, 0};
    GetTrinketColor(trinket);
    const float expected[4] = {0.94f, 0.4f, 0.2f, 1.0f};
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(trinket[i], expected[i]);
}

TEST_F(ItemsTest, RarityDisplayNamesComeFromTheMappings) {
    Mappings("<node id=\"RARITY_COMMON\" text=\"Common\"/><node id=\"RARITY_LEGENDARY\" text=\"Legendary\"/>"
             "<node id=\"NONE\" text=\"Plain\"/>");
    EXPECT_STREQ(GetRarityDisplayName(0).c_str(), "");
    EXPECT_STREQ(GetRarityDisplayName(1).c_str(), "Common");
    EXPECT_STREQ(GetRarityDisplayName(4).c_str(), "Legendary");
    EXPECT_STREQ(GetRarityDisplayName(5).c_str(), "Plain");
    EXPECT_STREQ(GetRarityDisplayName(-3).c_str(), "Plain");
}

}  // namespace
