// The perk picker on a small stage with a chest of the test's own: the cards the stored offer
// fills up to the player's number of picks (defaults and unknown perks included), the seen marks,
// the command a taken perk sends and the chest's state afterwards, card clicks without player
// data or without a player actor, the developer keys, rerolling and browsing, and a perk chest's
// interaction opening the picker through the loot module.
#include "game/screens/screen_perk_picker.h"

#include <gtest/gtest.h>

#include <string.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/data/command_words.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_interaction.h"
#include "framework/actors/interaction_instances.h"
#include "framework/ai/ai_state.h"
#include "framework/services/command_words.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/item_vocabulary.h"
#include "game/items/loot_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/stats_module.h"
#include "game/saves/player_data.h"
#include "tests/game/items/items_fixture.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/player_kind_ai.h"
#include "tests/project_resources.h"

namespace perk_picker_test {
namespace {

const char kUI[] = "ui/PerkPicker.xml";
const char kId[] = "loot_1";

// The stored offer of one slot: a perk id (null: no key) and a rarity name (null: no key).
struct Slot {
    const char* perk;
    const char* rarity;
};

class PerkPickerTest : public items_test::ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // The game's words: the player's perk command among them.
        RegisterGameCommandWordTable();
        ui_test::UIServices::Files()[kUI] = ProjectResource(kUI);
        ASSERT_FALSE(ui_test::UIServices::Files()[kUI].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        Mappings("<node id=\"RARITY_COMMON\" text=\"Common\"/><node id=\"RARITY_RARE\" text=\"Rare\"/>"
                 "<node id=\"RARITY_EPIC\" text=\"Epic\"/><node id=\"RARITY_LEGENDARY\" text=\"Legendary\"/>");
        world_.emplace();
        GloomkinGame& game = GloomkinGame::Instance();
        saved_stats_ = game.stats;
        game.stats = &stats_;
        saved_find_perk_ = game.services.find_perk;
        // The statistics module finds used perks by id through the game's item services.
        game.services.find_perk = [](const char* id) -> const AffixType* {
            return ItemDatabase::Instance().GetAffixType(id);
        };
        actor_test::Bitmaps().bitmaps["ui/gfx/a.png"].width = 32;
        AffixFile({{"A", "slot=\"GLOBAL\" name=\"Alpha\" description=\"Luck up 50%%\" icon=\"ui/gfx/a.png\""},
                   {"B", "slot=\"GLOBAL\" name=\"Beta\""},
                   {"C", "slot=\"GLOBAL\" name=\"Gamma\""},
                   {"D", "slot=\"GLOBAL\" name=\"Delta\""},
                   {"E", "slot=\"GLOBAL\" name=\"Epsilon %s%n\" art_note=\"a fox %d\""},
                   {"T", "slot=\"TRINKET\" name=\"Charm\""}});
        player_ = Spawn(Type("actors/test/player.xml", new game_screens_test::PlayerKindAI("StandInPlayer")));
        data_.SetPlayer(player_, 0);
        AttachActorPlayerData(player_, &data_);
        File("actors/test/chest.xml",
             TypeFile("<node id=\"actor_flags\" value=\"SOLID\"/>", "",
                      "<array id=\"ANIMATIONS\"><node id=\"idle\" wrap_mode=\"LOOP\" play_on_create=\"true\" "
                      "forced_animation_length_in_seconds=\"1\"/><node id=\"pick\" wrap_mode=\"PLAY_ONCE\" "
                      "forced_animation_length_in_seconds=\"1\"/></array>"
                      "<array id=\"CUSTOM_KEY_VALUES\"><node id=\"loot_type\" type=\"STRING\" value=\"perk\"/>"
                      "</array>"));
        chest_type_ = ActorType::LoadActorType("actors/test/chest.xml");
        light_type_ = Type("actors/test/light.xml");
        ASSERT_TRUE(Screen::Preload(&picker_));
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        AttachActorPlayerData(player_, nullptr);
        GloomkinGame& game = GloomkinGame::Instance();
        game.stats = saved_stats_;
        game.services.find_perk = saved_find_perk_;
        if (loot_installed_) game.SetLoot(nullptr);
        world_.reset();
        DataManager::GetProgramInstance().UnloadDatabaseByName(kUI);
        ui_test::UIServices::Files().erase(kUI);
        ItemsTest::TearDown();
    }

    // A chest with the interactions of the ids (all enabled), its offer stored under kId and a
    // light it references.
    SOActor* Chest(const std::vector<Slot>& slots, const std::vector<const char*>& interactions = {kId}) {
        SOActor* chest = Spawn(chest_type_, ACTOR_FLAG_ALIVE | ACTOR_FLAG_SOLID);
        for (const char* id : interactions) {
            auto* interaction = new ActorInteraction();
            interaction->id = id;
            chest->AddInteraction(interaction);
        }
        for (size_t i = 0; i < slots.size(); i++) {
            const int32_t n = static_cast<int32_t>(i) + 1;
            if (slots[i].rarity) {
                chest->key_values.SetKeyValueString(ScreenPerkPicker::RarityKey(kId, n).c_str(), slots[i].rarity);
            }
            if (slots[i].perk) {
                chest->key_values.SetKeyValueString(ScreenPerkPicker::PerkKey(kId, n).c_str(), slots[i].perk);
            }
        }
        light_ = Spawn(light_type_);
        chest->key_values.SetKeyValueStageObjectReference("light", light_);
        return chest;
    }

    static std::vector<Slot> FourPerks() {
        return {{"A", "RARITY_COMMON"}, {"B", "RARITY_RARE"}, {"C", "RARITY_EPIC"}, {"D", "RARITY_LEGENDARY"}};
    }

    // The way the loot module opens the picker: the two pointers, the interaction's id, the push.
    void Open(SOActor* chest, PlayerDataBase* data) {
        ScreenManager& screens = ScreenManager::Instance();
        screens.SendScreenPointer(&picker_, "player_data", data);
        screens.SendScreenPointer(&picker_, "looted_actor", chest);
        screens.SendScreenMessage(&picker_, "interaction_id", kId);
        screens.PushScreen(&picker_, 0);
        Frames(1);
    }

    void Close() {
        ScreenManager::Instance().PopScreen(&picker_, false);
        Frames(1);
    }

    static void Frames(int count) {
        for (int i = 0; i < count; i++) ScreenManager::Instance().UpdateScreens(0.05f);
    }

    bool OnStack() const {
        const Array<Screen*>& stack = ScreenManager::Instance().screen_stack;
        for (int i = 0; i < stack.Count(); i++) {
            if (stack[i] == &picker_ && !picker_.leaving) return true;
        }
        return false;
    }

    bool Visible(const std::string& name) {
        UIComp* comp = picker_.GetComp(name.c_str());
        EXPECT_NE(nullptr, comp) << name;
        return comp && comp->visible;
    }

    std::string Text(const std::string& name) {
        UICompTextbox* box = picker_.GetComp<UICompTextbox>(name.c_str());
        EXPECT_NE(nullptr, box) << name;
        return box && box->text.c_str() ? box->text.c_str() : "";
    }

    // The perk ids of the visible cards, in card order.
    std::vector<std::string> ShownCards() {
        std::vector<std::string> shown;
        for (int i = 0; i < ScreenPerkPicker::kCardCount; i++) {
            UIComp* card = picker_.GetComp(("perk_" + std::to_string(i)).c_str());
            if (card && card->visible) shown.push_back(card->user_string.c_str() ? card->user_string.c_str() : "");
        }
        return shown;
    }

    bool ClickCard(int index) {
        UIComp* card = picker_.GetComp(("perk_" + std::to_string(index)).c_str());
        EXPECT_NE(nullptr, card);
        return card && picker_.OnClick(card);
    }

    // A click on a component of that name, whether or not the UI shows it.
    bool ClickNamed(const char* name) {
        UIComp stand_alone;
        stand_alone.name = name;
        stand_alone.UpdateNameHash();
        return picker_.OnClick(&stand_alone);
    }

    // The perk commands queued: "target type level rarity" each.
    std::vector<std::string> PerkCommands() const {
        std::vector<std::string> found;
        for (const StageCommandQueueEntry& entry : stage_.command_queue) {
            if (strcmp(GetCommandWordName(entry.command.command_word), "generate_affix_for_player") != 0) continue;
            const KeyValueStore* values = entry.command.parameters;
            found.push_back(std::string(entry.target == player_ ? "player " : "other ") +
                            values->GetKeyValueString("type", "?") + " " +
                            std::to_string(values->GetKeyValueInteger("level", -1)) + " " +
                            std::to_string(values->GetKeyValueInteger("rarity", -1)));
        }
        return found;
    }

    // The chest's idle animation runs and is not on its way out.
    static bool IdlePlaying(SOActor* chest) {
        const ActorAnimationTrack* track = chest->FindPlayingAnimation("idle");
        return track && !track->stopping;
    }

    bool LightQueuedForDeletion() const {
        for (const StageObjectHandle& handle : stage_.delete_queue) {
            if (handle.Get() == light_) return true;
        }
        return false;
    }

    static void Key(ScreenPerkPicker* screen, int type, int key) {
        dr_event_t event{};
        event.type = type;
        event.key.key = key;
        EXPECT_TRUE(screen->OnEvent(&event));
    }

    void InstallLoot() {
        ASSERT_EQ(nullptr, GloomkinGame::Instance().loot);
        GloomkinGame::Instance().SetLoot(new GloomkinModuleLoot);
        loot_installed_ = true;
    }

    std::optional<ScopedWorldState> world_;
    GloomkinModuleStats stats_;
    GloomkinModuleStats* saved_stats_ = nullptr;
    const AffixType* (*saved_find_perk_)(const char* id) = nullptr;
    PlayerData data_;
    SOActor* player_ = nullptr;
    SOActor* light_ = nullptr;
    ActorType* chest_type_ = nullptr;
    ActorType* light_type_ = nullptr;
    bool loot_installed_ = false;
    ScreenPerkPicker picker_;
};

TEST_F(PerkPickerTest, TheStoredOfferFillsTheCardsUpToThePlayersPicks) {
    const struct {
        const char* name;
        int picks;  // the player's "num_perk_picks"; -1: no key
        std::vector<Slot> slots;
        std::vector<std::string> shown;
        std::vector<int32_t> rarities;  // of the offer slots
        std::string rarity_1;           // rarity_1's text
    } rows[] = {
        {"no picks key: two cards", -1, FourPerks(), {"A", "B"}, {1, 2, 3, 4}, "|#06ff88|Rare"},
        {"three picks", 3, FourPerks(), {"A", "B", "C"}, {1, 2, 3, 4}, "|#06ff88|Rare"},
        {"four picks, two perks", 4, {{"A", "RARITY_EPIC"}, {"B", "RARITY_EPIC"}}, {"A", "B"}, {3, 3, 1, 1},
         "|#5555ff|Epic"},
        {"an unknown perk moves the later ones forward; the rarities stay", 4,
         {{"A", "RARITY_RARE"}, {"NO_SUCH_PERK", "RARITY_EPIC"}, {"C", "RARITY_LEGENDARY"}},
         {"A", "C"}, {2, 3, 4, 1}, "|#5555ff|Epic"},
        {"missing perk and rarity keys", 4, {{"A", nullptr}, {nullptr, "RARITY_RARE"}, {"B", nullptr}},
         {"A", "B"}, {1, 2, 1, 1}, "|#06ff88|Rare"},
        {"an unknown rarity name", 4, {{"A", "SHINY"}, {"B", "SHINY"}}, {"A", "B"}, {0, 0, 1, 1}, "|#bbbbbb|"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        data_.stat_modifiers.Clear();
        if (row.picks >= 0) data_.stat_modifiers.SetKeyValueInteger("num_perk_picks", row.picks);
        Open(Chest(row.slots), &data_);
        EXPECT_EQ(row.shown, ShownCards());
        EXPECT_EQ(row.rarities, std::vector<int32_t>(picker_.offered_rarities.begin(), picker_.offered_rarities.end()));
        EXPECT_EQ(row.rarity_1, Text("rarity_1"));
        EXPECT_TRUE(Visible("np_player_data"));
        Close();
    }
}

TEST_F(PerkPickerTest, CardTextsShowThePerkAsItStands) {
    data_.stat_modifiers.SetKeyValueInteger("num_perk_picks", 4);
    Open(Chest({{"A", "RARITY_COMMON"}, {"E", "RARITY_RARE"}}), &data_);
    EXPECT_EQ("Alpha", Text("name_0"));
    EXPECT_EQ("Luck up 50%", Text("desc_0"));
    // A name with conversions in it is never read as a pattern.
    EXPECT_EQ("Epsilon %s%n", Text("name_1"));
    EXPECT_EQ("|#bbbbbb|Common", Text("rarity_0"));
    const float* frame = picker_.GetComp("frame_1")->color;
    EXPECT_FLOAT_EQ(0.1f, frame[0]);
    EXPECT_FLOAT_EQ(1.0f, frame[1]);
    EXPECT_FLOAT_EQ(0.2f, frame[2]);
}

TEST_F(PerkPickerTest, APerkIsMarkedNewOnlyTheFirstTimeItIsShown) {
    data_.stat_modifiers.SetKeyValueInteger("num_perk_picks", 4);
    stats_.AddSeenPerk(ItemDatabase::Instance().GetAffixType("B"));
    SOActor* chest = Chest({{"A", "RARITY_COMMON"}, {"B", "RARITY_COMMON"}});
    Open(chest, &data_);
    EXPECT_TRUE(Visible("seen_0"));
    EXPECT_FALSE(Visible("seen_1"));
    EXPECT_EQ((std::vector<uint8_t>{0, 1}), std::vector<uint8_t>(picker_.seen_flags.begin(), picker_.seen_flags.end()));
    EXPECT_TRUE(stats_.IsPerkSeen(ItemDatabase::Instance().GetAffixType("A")));
    // The same chest again: nothing on it is new any more.
    Close();
    Open(chest, &data_);
    EXPECT_FALSE(Visible("seen_0"));
    EXPECT_FALSE(Visible("seen_1"));
    // Filling the same cards again right away (as a reroll does) finds them seen too.
    picker_.RefreshPerkCards();
    EXPECT_FALSE(Visible("seen_0"));
}

TEST_F(PerkPickerTest, TakingAPerkSendsItAndUsesTheChestUpWhenNothingElseIsLeftOnIt) {
    const struct {
        const char* name;
        std::vector<const char*> interactions;
        bool other_disabled;  // the other interaction was used before
        int card;
        std::string command;
        bool used_up;
    } rows[] = {
        {"the only interaction", {kId}, false, 0, "player A 1 1", true},
        {"card 3 sends slot 4's rarity", {kId}, false, 3, "player D 1 4", true},
        {"another interaction still enabled", {kId, "loot_2"}, false, 1, "player B 1 2", false},
        {"the other one already used", {kId, "loot_2"}, true, 2, "player C 1 3", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        data_.stat_modifiers.SetKeyValueInteger("num_perk_picks", 4);
        SOActor* chest = Chest(FourPerks(), row.interactions);
        if (row.other_disabled) chest->SetInteractionEnabled("loot_2", false);
        Open(chest, &data_);
        ASSERT_TRUE(IdlePlaying(chest));
        stage_.command_queue.Clear();
        stage_.delete_queue.Clear();
        EXPECT_TRUE(ClickCard(row.card));
        EXPECT_EQ(std::vector<std::string>{row.command}, PerkCommands());
        EXPECT_FALSE(chest->FindInteraction(kId)->enabled);
        if (row.interactions.size() > 1) {
            EXPECT_EQ(!row.other_disabled, chest->FindInteraction("loot_2")->enabled);
        }
        EXPECT_NE(nullptr, chest->FindPlayingAnimation("pick"));
        EXPECT_EQ(!row.used_up, chest->HasActorFlag(ACTOR_FLAG_SOLID));
        EXPECT_EQ(!row.used_up, IdlePlaying(chest));
        EXPECT_EQ(row.used_up, LightQueuedForDeletion());
        const std::string taken(1, row.command[7]);
        EXPECT_TRUE(stats_.IsPerkUsed(ItemDatabase::Instance().GetAffixType(taken.c_str())));
        EXPECT_FALSE(OnStack());
        Frames(2);
    }
}

TEST_F(PerkPickerTest, ACardClickWithoutPlayerDataOrPlayerActorGivesNothing) {
    const struct {
        const char* name;
        bool data;
        bool actor_gone;
        bool stays_open;
    } rows[] = {
        {"no player data: the picker closes", false, false, false},
        {"the player's actor is gone: the picker stays", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PlayerData orphan;
        SOActor* chest = Chest(FourPerks());
        Open(chest, row.data ? &orphan : nullptr);
        if (row.actor_gone) orphan.SetPlayer(nullptr, 1);
        stage_.command_queue.Clear();
        stage_.delete_queue.Clear();
        EXPECT_FALSE(ClickCard(0));
        EXPECT_TRUE(PerkCommands().empty());
        EXPECT_TRUE(chest->FindInteraction(kId)->enabled);
        EXPECT_TRUE(chest->HasActorFlag(ACTOR_FLAG_SOLID));
        EXPECT_FALSE(LightQueuedForDeletion());
        EXPECT_TRUE(stats_.GetUsedPerks().Count() == 0);
        EXPECT_EQ(row.stays_open, OnStack());
        // Without player data every card of the offer shows, and there are no bars to frame.
        if (!row.data) {
            EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), ShownCards());
        }
        EXPECT_EQ(row.data, Visible("np_player_data"));
        Close();
    }
}

TEST_F(PerkPickerTest, CloseAndBackCloseWithoutTakingAndKeepTheChest) {
    for (const char* how : {"close", "back"}) {
        SCOPED_TRACE(how);
        SOActor* chest = Chest(FourPerks());
        Open(chest, &data_);
        stage_.command_queue.Clear();
        if (strcmp(how, "close") == 0) EXPECT_TRUE(ClickNamed("close"));
        else picker_.OnBackAction();
        EXPECT_FALSE(OnStack());
        EXPECT_TRUE(PerkCommands().empty());
        EXPECT_TRUE(chest->FindInteraction(kId)->enabled);
        EXPECT_TRUE(chest->HasActorFlag(ACTOR_FLAG_SOLID));
        Frames(2);
    }
}

TEST_F(PerkPickerTest, DeveloperKeysActOnlyInDeveloperMode) {
    InstallLoot();
    data_.stat_modifiers.SetKeyValueInteger("num_perk_picks", 4);
    SOActor* chest = Chest({{"A", "RARITY_COMMON"}});
    Open(chest, &data_);
    for (int key : {0x52, 0x42}) Key(&picker_, DR_EVENT_KEY_DOWN, key);
    for (const char* button : {"reroll", "browse"}) EXPECT_FALSE(ClickNamed(button));
    EXPECT_EQ(std::vector<std::string>{"A"}, ShownCards());
    EXPECT_FALSE(picker_.browsing);

    actor_test::DeveloperMode() = true;
    Key(&picker_, DR_EVENT_KEY_UP, 0x42);
    EXPECT_FALSE(picker_.browsing);
    Key(&picker_, DR_EVENT_KEY_DOWN, 0x52);
    // A reroll draws four different perks of the game's five (the trinket is no perk).
    std::vector<std::string> rerolled = ShownCards();
    EXPECT_EQ(4u, rerolled.size());
    for (const std::string& id : rerolled) EXPECT_NE("T", id);
    for (size_t i = 0; i < rerolled.size(); i++) {
        for (size_t j = i + 1; j < rerolled.size(); j++) EXPECT_NE(rerolled[i], rerolled[j]);
    }
    // It is not stored: the chest shows its own offer when opened again.
    EXPECT_STREQ("A", chest->key_values.GetKeyValueString(ScreenPerkPicker::PerkKey(kId, 1).c_str(), ""));
    EXPECT_EQ(nullptr, chest->key_values.FindKeyValueString(ScreenPerkPicker::PerkKey(kId, 2).c_str()));
    Close();
    Open(chest, &data_);
    EXPECT_EQ(std::vector<std::string>{"A"}, ShownCards());
    Key(&picker_, DR_EVENT_KEY_DOWN, 0x42);
    EXPECT_TRUE(picker_.browsing);
    ClickNamed("reroll");
    EXPECT_EQ(4u, ShownCards().size());
    actor_test::DeveloperMode() = false;
}

TEST_F(PerkPickerTest, BrowsingShowsEveryPerkThenEveryTrinketTypeAndWraps) {
    data_.stat_modifiers.SetKeyValueInteger("num_perk_picks", 1);
    Open(Chest(FourPerks()), &data_);
    picker_.BrowsePerks();
    // While browsing the player's number of picks does not limit the cards.
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), ShownCards());
    EXPECT_FALSE(Visible("Title"));
    EXPECT_FALSE(Visible("Text"));
    EXPECT_TRUE(Visible("art_note_0"));
    EXPECT_EQ("a.png\nArt idea/note: ", Text("art_note_0"));
    picker_.BrowsePerks();
    EXPECT_EQ((std::vector<std::string>{"E", "T", "A", "B"}), ShownCards());
    EXPECT_EQ("\nArt idea/note: a fox %d", Text("art_note_0"));
    // The trinket type's card cannot be taken.
    EXPECT_FALSE(picker_.GetComp("perk_1")->active);
    EXPECT_TRUE(picker_.GetComp("perk_0")->active);
    Close();
    EXPECT_FALSE(picker_.browsing);
    EXPECT_FALSE(Visible("art_note_0"));
    EXPECT_TRUE(Visible("Title"));
    EXPECT_TRUE(Visible("Text"));
}

TEST_F(PerkPickerTest, UsingAPerkChestOpensThePickerWithTheChestsOffer) {
    GloomkinModuleLoot loot;
    data_.stat_modifiers.SetKeyValueInteger("num_perk_picks", 4);
    SOActor* chest = Chest({{"C", "RARITY_RARE"}, {"A", "RARITY_COMMON"}, {"D", "RARITY_EPIC"}, {"B", "RARITY_RARE"}});
    ActorInteraction* definition = chest->FindInteraction(kId);
    ActorInteractionInstance interaction(definition, player_, chest);
    loot.OnInteractionDone(&interaction);
    Frames(1);
    ASSERT_TRUE(OnStack());
    EXPECT_EQ((std::vector<std::string>{"C", "A", "D", "B"}), ShownCards());
    stage_.command_queue.Clear();
    EXPECT_TRUE(ClickCard(2));
    EXPECT_EQ(std::vector<std::string>{"player D 1 3"}, PerkCommands());
    EXPECT_FALSE(definition->enabled);
    EXPECT_FALSE(chest->HasActorFlag(ACTOR_FLAG_SOLID));
}

TEST_F(PerkPickerTest, CardNumbersComeFromTheNamesPartAfterTheFirstUnderscore) {
    const std::string long_part = "perk_" + std::string(1023, '1');
    const struct {
        const char* name;
        int32_t number;
    } rows[] = {
        {"perk_2", 2}, {"perk_3_x", 3}, {"perk_", 0}, {"perk", 0}, {"perk_x", 0}, {long_part.c_str(), 0},
    };
    for (const auto& row : rows) EXPECT_EQ(row.number, ScreenPerkPicker::ReadCardNumber(row.name)) << row.name;
}

}  // namespace
}  // namespace perk_picker_test
