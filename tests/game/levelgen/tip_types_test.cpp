// Tip types: the place kinds by name, exactly as written, and their map icons as bitmaps of the
// graphics service, each a picture of the project's own.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/dr_api.h"
#include "engine/graphics/services/bitmap.h"
#include "game/levelgen/prefab_placer.h"
#include "tests/project_resources.h"
#include "tests/support/test_engine.h"

namespace {

// One bitmap per name asked for, made on first use as the graphics service does.
std::map<std::string, dr_bitmap_t>& Loaded() {
    static std::map<std::string, dr_bitmap_t> bitmaps;
    return bitmaps;
}

dr_bitmap_t* FakeGetBitmap(const char* name) { return &Loaded()[name ? name : ""]; }

TEST(TipTypesTest, NamesValuesAndIcons) {
    const struct {
        const char* name;
        int32_t value;
        const char* icon;
    } rows[] = {
        {"WEAPON_RACK", 1, "minimap/weapon_rack.png"},
        {"CHEST_OTHER", 2, "minimap/chest.png"},
        {"HEALING", 3, "minimap/healing_fountain.png"},
        {"SACRIFICE", 4, "minimap/sacrifice.png"},
        {"PERK", 5, "minimap/corpse.png"},
        {"BOSS", 6, "minimap/boss-target.png"},
        {"GRAVES", 7, "minimap/graves.png"},
        {"EXIT", 8, "minimap/exit.png"},
        {"STAIRS", 9, "minimap/entry.png"},
        {"REVENGE_TARGET", 10, "minimap/target.png"},
        {"BOSS_ROOM", 11, "minimap/bossroom.png"},
        {"BLOOD_STONES", 12, "ui/gfx/bloodstone.png"},
        {"CHALLENGE_LEVEL", 13, "ui/gfx/challenge_level.png"},
        {"ENDLESS_CHALLENGE", 14, "ui/gfx/endless_challenge.png"},
        {"RED_DOOR", 15, "ui/gfx/bloodstone.png"},
        {"MYSTERY", 16, "minimap/mystery.png"},
        // Anything else is NONE, without an icon.
        {"healing", 0, nullptr},
        {"Red_Door", 0, nullptr},
        {"NONE", 0, nullptr},
        {"MAX", 0, nullptr},
        {"HEALING ", 0, nullptr},
        {"", 0, nullptr},
        {nullptr, 0, nullptr},
    };
    test_support::TestEngine engine;
    engine.Fake(&dr_api_t::graphics)->DR_Graphics_GetBitmap = FakeGetBitmap;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name ? row.name : "null");
        const int32_t value = GetTipTypeByName(row.name);
        EXPECT_EQ(value, row.value);
        const char* icon = GetTipTypeIconName(value);
        EXPECT_STREQ(icon, row.icon);
        EXPECT_EQ(GetTipTypeIcon(value), row.icon ? FakeGetBitmap(row.icon) : nullptr);
        if (row.icon) {
            EXPECT_FALSE(ProjectResource(row.icon).empty()) << "no picture " << row.icon;
        }
    }
    EXPECT_EQ(GetTipTypeIcon(TIP_TYPE_RED_DOOR), GetTipTypeIcon(TIP_TYPE_BLOOD_STONES));
    EXPECT_NE(GetTipTypeIcon(TIP_TYPE_RED_DOOR), nullptr);
    for (int32_t value : {-1, 17, 100}) {
        EXPECT_EQ(GetTipTypeIconName(value), nullptr) << value;
        EXPECT_EQ(GetTipTypeIcon(value), nullptr) << value;
    }
    Loaded().clear();
}

TEST(TipTypesTest, WithoutAGraphicsServiceNoKindHasABitmap) {
    test_support::TestEngine engine;
    EXPECT_EQ(GetTipTypeIcon(TIP_TYPE_HEALING), nullptr);
    EXPECT_STREQ(GetTipTypeIconName(TIP_TYPE_HEALING), "minimap/healing_fountain.png");
}

}  // namespace
