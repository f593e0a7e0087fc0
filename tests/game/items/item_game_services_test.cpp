// The game core's announcement of a picked perk reads the perk type through the items'
// services: its localised name with its icon, and its description at the level and rarity.
#include <gtest/gtest.h>

#include "game/items/item_game_services.h"
#include "game/modules/gloomkin_game.h"
#include "tests/game/items/items_fixture.h"

namespace {

class ItemGameServicesTest : public items_test::ItemsTest {};

TEST_F(ItemGameServicesTest, APickedPerkIsDescribedByItsTypeAndAnUnknownIdIsNot) {
    Affix("name=\"PERK_T\" slot=\"GLOBAL\" description=\"{armor} armour\" base_armor=\"4\"");
    GloomkinGameServices services;
    InstallItemGameServices(&services);
    String name, description;
    ASSERT_TRUE(services.describe_perk("T", 1, 1, &name, &description));
    EXPECT_STREQ(name.c_str(), "PERK_T");
    EXPECT_STREQ(description.c_str(), "4 armour");
    EXPECT_FALSE(services.describe_perk("NOT_A_PERK", 1, 1, &name, &description));
    RemoveItemGameServices(&services);
    EXPECT_EQ(services.describe_perk, nullptr);
}

}  // namespace
