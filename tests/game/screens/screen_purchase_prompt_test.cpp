// The purchase prompt in process on a real world state: the prompt's text for the quest's
// prices, "buy" active only when the current amount pays the price, and what a purchase pays,
// unlocks and tells the world map.
#include "game/screens/screen_purchase_prompt.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/quest.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/game_screens_fixture.h"

namespace game_screens_test {
namespace {

class PurchasePromptTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"PurchasePrompt"});
        ASSERT_TRUE(Screen::Preload(&prompt_));
        world_map_ = Stub("WorldMap");
    }

    int32_t Stones() { return world_->GetBloodStones(); }
    int32_t Coins() { return world_->currencies.GetCurrencyValue("COIN"); }

    std::string PromptText() {
        UICompTextbox* textbox = prompt_.GetComp<UICompTextbox>("prompt");
        return textbox ? textbox->text.c_str() : "(none)";
    }

    ScopedWorldState world_;
    ScreenPurchasePrompt prompt_;
    StubScreen* world_map_ = nullptr;
};

TEST_F(PurchasePromptTest, TheQuestsPricesDecideTheTextWhatIsPaidAndWhetherItIsBought) {
    struct Case {
        const char* name;
        int32_t required_xp, required_coins;
        int32_t stones, coins, lifetime_coins;
        const char* unlocks;
        const char* text;
        bool active;  // "buy" (it starts inactive)
        bool bought;
        int32_t stones_after, coins_after;
        const char* unlocks_after;
    } cases[] = {
        {"both prices: bloodstones only", 5, 3, 10, 10, 10, "", "Unlock quest with 5 bloodstones?", true, true, 5,
         10, "CRYPT_2"},
        {"exactly enough bloodstones", 5, 0, 5, 0, 0, "", "Unlock quest with 5 bloodstones?", true, true, 0, 0,
         "CRYPT_2"},
        {"too few bloodstones", 5, 0, 4, 50, 50, "", "Unlock quest with 5 bloodstones?", false, false, 4, 50, ""},
        {"coins", 0, 4, 0, 6, 6, "", "Unlock quest with 4 coins?", true, true, 0, 2, "CRYPT_2"},
        {"coins earned once are not coins held", 0, 4, 0, 3, 100, "", "Unlock quest with 4 coins?", false, false, 0,
         3, ""},
        {"neither price", 0, 0, 10, 10, 10, "", "purchase error, all is zero", false, false, 10, 10, ""},
        {"prices below one", -5, -1, 10, 10, 10, "", "purchase error, all is zero", false, false, 10, 10, ""},
        {"after other unlocks", 2, 0, 2, 0, 0, "FOREST_1", "Unlock quest with 2 bloodstones?", true, true, 0, 0,
         "FOREST_1,CRYPT_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world_->currencies.SetCurrencyToValue("BLOODSTONE", c.stones);
        world_->currencies.SetCurrencyToValue("COIN", c.coins);
        world_->world_stats.coins_lifetime = c.lifetime_coins;
        world_->data.unlocks = c.unlocks;
        world_map_->pointers.clear();
        Quest quest;
        quest.id = "CRYPT_2";
        quest.required_xp = c.required_xp;
        quest.required_coins = c.required_coins;
        Comp(&prompt_, "buy")->active = false;

        ScreenManager::Instance().PushScreen(&prompt_, 0);
        ScreenManager::Instance().SendScreenPointer(&prompt_, "quest_to_purchase", &quest);
        EXPECT_EQ(c.text, PromptText());
        EXPECT_EQ(c.active, Comp(&prompt_, "buy")->active);

        EXPECT_FALSE(Click(&prompt_, "buy"));
        EXPECT_EQ(c.stones_after, Stones());
        EXPECT_EQ(c.coins_after, Coins());
        EXPECT_EQ(std::string(c.unlocks_after), world_->data.unlocks.c_str());
        EXPECT_EQ(c.bought, prompt_.leaving);
        EXPECT_EQ(c.bought ? 1u : 0u, world_map_->pointers.size());
        if (c.bought) {
            EXPECT_EQ("quests_updated", world_map_->pointers[0]);
            EXPECT_EQ(&quest, world_map_->last_pointer);
        }
        ScreenManager::Instance().PopScreen(&prompt_, false);
        Frames(1, 0.0f);
        prompt_.quest = nullptr;
    }
}

TEST_F(PurchasePromptTest, WithoutAPriceTheButtonKeepsItsState) {
    Quest quest;
    quest.id = "CRYPT_2";
    ScreenManager::Instance().PushScreen(&prompt_, 0);
    Comp(&prompt_, "buy")->active = true;
    ScreenManager::Instance().SendScreenPointer(&prompt_, "quest_to_purchase", &quest);
    EXPECT_TRUE(Comp(&prompt_, "buy")->active);
    EXPECT_EQ("purchase error, all is zero", PromptText());
}

TEST_F(PurchasePromptTest, NothingHappensWithoutAQuest) {
    ScreenManager::Instance().PushScreen(&prompt_, 0);
    world_->currencies.SetCurrencyToValue("BLOODSTONE", 10);
    EXPECT_FALSE(Click(&prompt_, "buy"));
    EXPECT_EQ(10, Stones());
    EXPECT_FALSE(prompt_.leaving);
    EXPECT_TRUE(world_map_->pointers.empty());
    dr_event_t event = {};
    EXPECT_FALSE(prompt_.OnEvent(&event));
}

}  // namespace
}  // namespace game_screens_test
