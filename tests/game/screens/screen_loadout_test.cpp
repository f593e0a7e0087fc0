// The loadout screen in process with its own UI file, a real world state and live players in a
// stage of the test: switching between the saved players outside a level and the live players
// in one, the messages' values, the perk panel and its information, the stat lines and the
// character's name, and the items that arrive for the shown player.
#include "game/screens/screen_loadout.h"

#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/core/dr_event.h"
#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/localization_manager.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/items/gx_item.h"
#include "game/items/gx_item_affix.h"
#include "game/items/item_database.h"
#include "game/items/item_vocabulary.h"
#include "game/items/upgrades.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/player_data.h"
#include "game/saves/world_state.h"
#include "tests/game/modules/saved_players_fixture.h"
#include "tests/game/screens/game_screens_fixture.h"
#include "tests/support/stage_object_pools.h"

namespace game_screens_test {
namespace {


// The texts drawn through the graphics table.
std::vector<std::string>& DrawnTexts() {
    static std::vector<std::string> texts;
    return texts;
}

float RecordText(dr_font_t*, const float*, const float*, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    DrawnTexts().push_back(buffer);
    return 0.0f;
}

class LoadoutTest : public GameScreenTest {
protected:
    void SetUp() override {
        StartScreens({"Loadout"});
        texts_.Start();
        Profile::SetCurrent(&profile_);
        LocalizationManager::Instance().Init();
        saves_.Begin(services_.graphics);
        player_data_test::SavedPlayers::AffixTypes({{"P", "slot=\"GLOBAL\""}});
        player_data_test::SavedPlayers::ItemTypes(
            {{"AXE", "slot=\"WEAPON\""}, {"HELMET", "slot=\"HEAD\" base_armor=\"4\""}, {"RELIC", "slot=\"NONE\""}});
        GloomkinGame& game = GloomkinGame::Instance();
        saved_count_ = game.players.count;
        game.players.SetCount(0);
        saved_buttons_ = ControllerButtons::Global();
        ControllerButtons::Global().Initialize(4);
        FillStageDataExports(&DRI_DataExports);
        stage_.Initialize(16, 10, false, 2);
        screen_ = std::make_unique<ScreenLoadOut>();
        ASSERT_TRUE(Screen::Preload(screen_.get()));
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        screens.DeletePendingComponents();
        screens.pointers[0].selector = saved_selector_;
        screen_.reset();
        GloomkinGame& game = GloomkinGame::Instance();
        for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
            game.players.players[slot].Set(nullptr);
            if (live_actors_[slot]) AttachActorPlayerData(live_actors_[slot], nullptr);
        }
        game.players.count = saved_count_;
        for (std::unique_ptr<PlayerData>& data : live_) data.reset();
        if (Stage::GetActive() == &stage_) Stage::SetActive(nullptr);
        stage_.Free();
        ClearStageDataExports(&DRI_DataExports);
        saves_.End();
        ActorTypeCache::Instance().Clear();
        ActorType::ReleaseAllActorTypes();
        DataManager::GetProgramInstance().UnloadDatabaseByName(ScreenLoadOut::kDefaultPreviewStage);
        DataManager::GetProgramInstance().UnloadDatabaseByName(Upgrades::kFile);
        ui_test::UIServices::Files().erase(Upgrades::kFile);
        ControllerButtons::Global() = saved_buttons_;
        LocalizationManager::Instance().Shutdown();
        Profile::SetCurrent(nullptr);
        texts_.Stop();
        GameScreenTest::TearDown();
    }

    static GloomkinModuleWorldState* World() { return GetWorldState(); }

    // The profile holds the saved players of these slots.
    void SavePlayers(std::initializer_list<int> slots) {
        for (int slot : slots) {
            profile_database_.AddArray(("playerdata_" + std::to_string(slot)).c_str())->SetAttribute("init", "1");
        }
    }

    void ForgetSavedPlayers() {
        for (int slot = 0; slot < PlayerManager::kMaxPlayers; slot++) {
            profile_database_.RemoveArray(("playerdata_" + std::to_string(slot)).c_str());
        }
    }

    // A live player actor in the slot with player data of its own holding that many perks.
    PlayerData* LivePlayer(int slot, int perks) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = 30.0f * (slot + 1);
        info.position[1] = 30.0f;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        EXPECT_NE(actor, nullptr);
        if (!actor) return nullptr;
        stage_.FinishStageObjectCreation(actor, false);
        live_[slot].reset(new PlayerData);
        PlayerData* data = live_[slot].get();
        for (int i = 0; i < perks; i++) data->inventory.perks.Add(ItemDatabase::Instance().CreateAffix("P", 1, 1));
        AttachActorPlayerData(actor, data);
        live_actors_[slot] = actor;
        GloomkinGame& game = GloomkinGame::Instance();
        game.players.players[slot].Set(actor);
        if (game.players.count < slot + 1) game.players.SetCount(slot + 1);
        return data;
    }

    // The senders' messages, then the push.
    void Open(const char* in_game, int index) {
        ScreenManager& screens = ScreenManager::Instance();
        screens.SendScreenMessage(screen_.get(), "biome", "");
        screens.SendScreenMessage(screen_.get(), "modify", "false");
        screens.SendScreenMessage(screen_.get(), "in_game", in_game);
        screens.SendScreenMessageFormat(screen_.get(), "set_player_index", "%d", index);
        screens.PushScreen(screen_.get(), 0);
        Frames(1);
    }

    void Close() {
        ScreenManager::Instance().PopScreen(screen_.get(), false);
        Frames(1);
    }

    std::string Text(const char* name) const {
        UICompTextbox* textbox = screen_->GetComp<UICompTextbox>(name);
        return textbox ? textbox->text.c_str() : "(none)";
    }

    // The texts of the stat lines, in order.
    std::vector<std::string> StatLines() const {
        std::vector<std::string> lines;
        UIComp* aligner = screen_->GetComp("stats_aligner");
        for (int i = 0; aligner && i < aligner->children.Count(); i++) {
            const UIComp* child = aligner->children[i];
            if (child->type == UICOMP_TEXTBOX) lines.push_back(static_cast<const UICompTextbox*>(child)->text.c_str());
        }
        return lines;
    }

    // The perk buttons' names with their user strings ("item_0:0"), in the aligner's order.
    std::vector<std::string> PerkButtons() const {
        std::vector<std::string> buttons;
        UIComp* aligner = screen_->GetComp("perk_aligner");
        for (int i = 0; aligner && i < aligner->children.Count(); i++) {
            const UIComp* child = aligner->children[i];
            buttons.push_back(std::string(child->name.c_str()) + ":" + child->user_string.c_str());
        }
        return buttons;
    }

    bool Key(int32_t code) {
        dr_event_t event{};
        event.key.type = DR_EVENT_KEY_DOWN;
        event.key.key = code;
        return screen_->OnEvent(&event);
    }

    static GXItem* NewItem(const char* type) { return ItemDatabase::Instance().CreateItem(type, 1, -1); }

    ProjectEnglishTexts texts_;
    DMDatabase profile_database_;
    Profile profile_{&profile_database_};
    player_data_test::SavedPlayers saves_;
    ControllerButtons saved_buttons_;
    int32_t saved_count_ = 1;
    bool saved_selector_ = ScreenManager::Instance().pointers[0].selector;
    test_support::SharedStageObjects allocator_;  // before the stage, which frees into it
    Stage stage_;
    std::unique_ptr<PlayerData> live_[PlayerManager::kMaxPlayers];
    SOActor* live_actors_[PlayerManager::kMaxPlayers] = {};
    std::unique_ptr<ScreenLoadOut> screen_;
};

TEST_F(LoadoutTest, OutsideALevelPrevAndNextWrapOverTheSavedPlayers) {
    const struct {
        const char* name;
        std::initializer_list<int> saved;
        int start;
        const char* click;
        int index;
        bool switcher;
    } cases[] = {
        {"next from the last", {0, 1}, 1, "next", 0, true},
        {"next", {0, 1}, 0, "next", 1, true},
        {"prev from the first", {0, 1}, 0, "prev", 1, true},
        {"prev from the first of three", {0, 1, 3}, 0, "prev", 2, true},
        {"one saved player", {0}, 0, "next", 0, false},
        {"one saved player back", {0}, 0, "prev", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetSavedPlayers();
        SavePlayers(c.saved);
        Open("false", c.start);
        EXPECT_EQ(c.switcher, Comp(screen_.get(), "switcher_aligner")->IsVisible());
        EXPECT_FALSE(Click(screen_.get(), c.click));
        EXPECT_EQ(c.index, screen_->player_index);
        EXPECT_EQ("Player " + std::to_string(c.index + 1), Text("title"));
        // Outside a level the shown data is the world state's record, and no perk arrives.
        EXPECT_EQ(World()->GetWorldPlayerData(c.index), screen_->GetShownData());
        EXPECT_TRUE(PerkButtons().empty());
        EXPECT_FALSE(Comp(screen_.get(), "panel_perks")->IsVisible());
        Close();
    }
}

TEST_F(LoadoutTest, InALevelTheLivePlayersAreSwitchedAndShownTheirOwnData) {
    PlayerData* first = LivePlayer(0, 0);
    PlayerData* second = LivePlayer(1, 0);
    // The saved players do not count in a level, and the live ones do not outside it.
    SavePlayers({0});
    Open("true", 0);
    EXPECT_TRUE(Comp(screen_.get(), "switcher_aligner")->IsVisible());
    EXPECT_EQ(first, screen_->GetShownData());
    EXPECT_EQ(first, screen_->hud.player_data);
    Click(screen_.get(), "next");
    EXPECT_EQ(second, screen_->GetShownData());
    EXPECT_EQ(second, screen_->hud.player_data);
    // The shown data's menu clock runs; the world record's does not.
    Frames(2, 0.25f);
    EXPECT_FLOAT_EQ(0.5f, second->menu_clock);
    EXPECT_FLOAT_EQ(0.0f, World()->GetWorldPlayerData(1)->menu_clock);
    Click(screen_.get(), "next");
    EXPECT_EQ(0, screen_->player_index);
    // Leaving clears the in-game flag: a later push without "in_game" counts the saved players.
    Close();
    EXPECT_FALSE(screen_->in_game);
    ScreenManager::Instance().PushScreen(screen_.get(), 0);
    Frames(1);
    EXPECT_FALSE(Comp(screen_.get(), "switcher_aligner")->IsVisible());
    Click(screen_.get(), "next");
    EXPECT_EQ(0, screen_->player_index);
}

TEST_F(LoadoutTest, MessagesReadTheirValues) {
    const struct {
        const char* value;
        bool in_game;
        bool modify;
    } flags[] = {{nullptr, true, false}, {"", true, false},      {"1", true, true},       {"true", true, true},
                 {"TRUE", true, true},   {"True", false, false}, {"false", false, false}, {"0", false, false}};
    ScreenManager& screens = ScreenManager::Instance();
    for (const auto& c : flags) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        screens.SendScreenMessage(screen_.get(), "in_game", c.value);
        screens.SendScreenMessage(screen_.get(), "modify", c.value);
        EXPECT_EQ(c.in_game, screen_->in_game);
        EXPECT_EQ(c.modify, screen_->modify);
    }
    // An index from outside is held to the four player slots; anything not a number is 0.
    const struct {
        const char* value;
        int index;
    } indices[] = {{"2", 2}, {"3", 3}, {"9", 3}, {"-1", 0}, {"", 0}, {nullptr, 0}, {"1x", 0}, {"99999999999", 0}};
    for (const auto& c : indices) {
        SCOPED_TRACE(c.value ? c.value : "(none)");
        screens.SendScreenMessage(screen_.get(), "set_player_index", "1");
        screens.SendScreenMessage(screen_.get(), "set_player_index", c.value);
        EXPECT_EQ(c.index, screen_->player_index);
        EXPECT_EQ("Player " + std::to_string(c.index + 1), Text("title"));
    }
}

TEST_F(LoadoutTest, ThePerkPanelHoldsAButtonPerPerkOfTheLivePlayer) {
    const struct {
        int perks;
        std::vector<std::string> buttons;
        float offset;
    } cases[] = {
        {0, {}, 0.0f},
        {1, {"item_0:0"}, -0.02f},
        {3, {"item_0:0", "item_1:1", "item_2:2"}, -0.02f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perks);
        PlayerData* data = LivePlayer(0, c.perks);
        // A character perk is the character's and is shown on its own card.
        GXItemAffix* character_perk = ItemDatabase::Instance().CreateAffix("P", 1, 1);
        character_perk->character_perk = true;
        data->inventory.perks.Add(character_perk);
        Open("true", 0);
        EXPECT_EQ(c.buttons, PerkButtons());
        EXPECT_EQ(c.perks > 0, Comp(screen_.get(), "panel_perks")->IsVisible());
        EXPECT_FLOAT_EQ(c.offset, Comp(screen_.get(), "panel")->position_offset_y);
        ASSERT_EQ(c.perks, screen_->perk_entries.Count());
        for (int k = 0; k < c.perks; k++) EXPECT_EQ(data->inventory.perks[k], screen_->perk_entries[k].perk) << k;
        Close();
        ScreenManager::Instance().DeletePendingComponents();
        GloomkinGame::Instance().players.players[0].Set(nullptr);
        AttachActorPlayerData(live_actors_[0], nullptr);
    }
}

TEST_F(LoadoutTest, APerkButtonShowsItsPerkWhileHoveredAndTheStickFocusesAnOnlyPerk) {
    StubScreen* item_info = Stub("ItemInfo");
    PlayerData* data = LivePlayer(0, 2);
    LivePlayer(1, 1);
    Open("true", 0);
    ScreenManager& screens = ScreenManager::Instance();
    UIComp* second = Comp(screen_.get(), "item_1");
    ASSERT_NE(second, nullptr);
    screen_->OnCompHoverEnter(&screens.pointers[0], second);
    EXPECT_TRUE(screens.IsScreenInOverlayStack(item_info));
    EXPECT_EQ(std::vector<std::string>({"affix", "source_screen"}),
              std::vector<std::string>(item_info->pointers.begin(), item_info->pointers.begin() + 2));
    EXPECT_EQ(screen_.get(), item_info->last_pointer);
    EXPECT_EQ(second, screen_->info_anchor);
    EXPECT_EQ(data->inventory.perks[1], screen_->perk_entries[1].perk);
    screen_->OnCompHoverLeave(&screens.pointers[0], second);
    EXPECT_TRUE(item_info->leaving);

    // The first gamepad's stick in slot 1 of the player's pad: codes 804-807 and 810-813 plus 64.
    ControllerButtons::Global().SetPlayerDevices(0, ControllerButtons::GAMEPAD, 1, ControllerButtons::CONTROL_TYPE_NONE, 0);
    ControllerButtons::Global().SetPlayerDevices(1, ControllerButtons::GAMEPAD, 1, ControllerButtons::CONTROL_TYPE_NONE, 0);
    screens.pointers[0].selector = true;
    screens.SetHoverCompForAllPointers(nullptr);
    // Two perks: the stick moves nothing.
    EXPECT_TRUE(Key(804 + 64));
    EXPECT_EQ(nullptr, screens.pointers[0].hovered);
    // The right shoulder of any pad is the next player, who has one perk.
    EXPECT_TRUE(Key(825 + 64 * 3));
    EXPECT_EQ(1, screen_->player_index);
    for (int32_t code : {804, 813 + 128}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(Key(code));
        EXPECT_EQ(nullptr, screens.pointers[0].hovered);
    }
    for (int32_t code : {804 + 64, 807 + 64, 810 + 64, 813 + 64}) {
        SCOPED_TRACE(code);
        screens.SetHoverCompForAllPointers(nullptr);
        EXPECT_TRUE(Key(code));
        EXPECT_EQ(Comp(screen_.get(), "item_0"), screens.pointers[0].hovered);
    }
    EXPECT_TRUE(Key(824));
    EXPECT_EQ(0, screen_->player_index);
}

TEST_F(LoadoutTest, TheStatLinesFollowTheUpgradeTableAndTheCharacter) {
    ui_test::UIServices::Files()[Upgrades::kFile] =
        "<root><array id=\"upgrades\">"
        "<node id=\"DAMAGE\" base_level=\"1\" increase_per_level=\"0.1\" display_name=\"Might\"/>"
        "<node id=\"DODGE\" base_level=\"1\" increase_per_level=\"0.05\" display_name=\"Dodge %d\"/>"
        "</array></root>";
    World()->upgrades.Load();
    World()->upgrades.BuyLevel("DAMAGE", false);
    World()->upgrades.BuyLevel("DAMAGE", false);
    Open("false", 0);
    // Without a character: one "-" line and the name "-".
    EXPECT_EQ(std::vector<std::string>{"-"}, StatLines());
    EXPECT_EQ("-", Text("name"));
    Close();
    ScreenManager::Instance().DeletePendingComponents();

    World()->data.character_seed = 7;
    World()->character.name = "Grimble";
    Open("false", 0);
    // One percentage per upgrade; a pattern in a display name is shown as it stands.
    EXPECT_EQ(std::vector<std::string>({"|#00ff00|Might +20%", "|#ffffff|Dodge %d +0%"}), StatLines());
    EXPECT_EQ("Grimble", Text("name"));
    // Switching builds the lines anew instead of adding to them.
    SavePlayers({0, 1});
    screen_->NextPlayer();
    EXPECT_EQ(2u, StatLines().size());
}

TEST_F(LoadoutTest, ASelectedItemIsEquippedInTheShownPlayersWorldRecord) {
    SavePlayers({0, 1});
    PlayerData* first = World()->GetWorldPlayerData(0);
    PlayerData* second = World()->GetWorldPlayerData(1);
    GXItem* helmet = NewItem("HELMET");
    ASSERT_TRUE(first->EquipItem(helmet, true));
    ASSERT_TRUE(second->EquipItem(NewItem("AXE"), true));
    Open("false", 1);
    EXPECT_FLOAT_EQ(0.0f, screen_->hud.armor_bar.maximum);
    ScreenManager& screens = ScreenManager::Instance();
    // The helmet moves from the first player to the second, whose axe stays.
    screens.SendScreenPointer(screen_.get(), "item_selected", helmet);
    EXPECT_EQ(nullptr, first->GetItemInSlot(ITEM_SLOT_HEAD));
    EXPECT_EQ(helmet, second->GetItemInSlot(ITEM_SLOT_HEAD));
    EXPECT_EQ("AXE", player_data_test::SavedPlayers::TypeIn(*second, ITEM_SLOT_WEAPON));
    EXPECT_FLOAT_EQ(second->GetMaxArmor(), screen_->hud.armor_bar.maximum);
    EXPECT_GT(screen_->hud.armor_bar.maximum, 0.0f);
    // A new axe takes the old one's place.
    GXItem* axe = NewItem("AXE");
    screens.SendScreenPointer(screen_.get(), "item_selected", axe);
    EXPECT_EQ(axe, second->GetItemInSlot(ITEM_SLOT_WEAPON));
    // An item without an equipment slot is not equipped (the inventory deletes it), and
    // nothing is heard of it afterwards.
    GXItem* relic = NewItem("RELIC");
    ASSERT_NE(relic, nullptr);
    ASSERT_EQ(ITEM_SLOT_NONE, relic->item_type->slot);
    screens.SendScreenPointer(screen_.get(), "item_selected", relic);
    EXPECT_EQ(axe, second->GetItemInSlot(ITEM_SLOT_WEAPON));
    screens.SendScreenPointer(screen_.get(), "item_selected", nullptr);
    // A removed item leaves every record; the bars follow.
    screens.SendScreenPointer(screen_.get(), "item_removed", helmet);
    EXPECT_EQ(nullptr, second->GetItemInSlot(ITEM_SLOT_HEAD));
    EXPECT_FLOAT_EQ(0.0f, screen_->hud.armor_bar.maximum);
    delete helmet;
}

TEST_F(LoadoutTest, EachSlotCardDrawsItsItemOrTheEmptySlotAndThePerkCardNeedsACharacter) {
    World()->GetWorldPlayerData(0)->EquipItem(NewItem("HELMET"), true);
    Open("false", 0);
    auto saved_draw_text = services_.graphics->DR_Graphics_DrawText;
    services_.graphics->DR_Graphics_DrawText = RecordText;
    auto drawn = [this](const char* name) {
        DrawnTexts().clear();
        screen_->OnDrawComp(Comp(screen_.get(), name));
        return DrawnTexts();
    };
    auto has = [](const std::vector<std::string>& texts, const std::string& wanted) {
        for (const std::string& text : texts) {
            if (text.find(wanted) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(has(drawn("details_TRINKET"), "Empty trinket slot"));
    EXPECT_TRUE(has(drawn("details_WEAPON"), "Empty weapon slot"));
    EXPECT_FALSE(has(drawn("details_HEAD"), "Empty head slot"));
    EXPECT_FALSE(drawn("details_HEAD").empty());
    // The character's perk card: nothing without a character, the perk's card with one.
    EXPECT_TRUE(drawn("details_CHARPERK").empty());
    World()->data.character_seed = 3;
    World()->character.perk = ItemDatabase::Instance().GetAffixType("P");
    EXPECT_FALSE(drawn("details_CHARPERK").empty());
    services_.graphics->DR_Graphics_DrawText = saved_draw_text;
    DrawnTexts().clear();
}

TEST_F(LoadoutTest, ClicksCloseOpenTheTrinketsOnTheWorldMapAndAreOtherwiseNotHandled) {
    StubScreen* world_map = Stub("WorldMap");
    StubScreen* trinkets = Stub("Trinkets");
    Open("false", 0);
    EXPECT_FALSE(Click(screen_.get(), "item_TRINKET"));
    EXPECT_EQ(0, trinkets->entries);
    Close();
    ScreenManager::Instance().PushScreen(world_map, 0);
    Open("false", 0);
    EXPECT_FALSE(Click(screen_.get(), "item_TRINKET"));
    EXPECT_EQ((std::vector<std::string>{"WorldMap", "Loadout", "Trinkets"}), StackNames());
    EXPECT_TRUE(Click(screen_.get(), "close"));
    EXPECT_TRUE(screen_->leaving);
}

TEST_F(LoadoutTest, ASlotIsNamedBetweenTheFirstUnderscoreAndTheNext) {
    const struct {
        const char* name;
        int32_t slot;
    } cases[] = {{"details_WEAPON", ITEM_SLOT_WEAPON}, {"details_TRINKET", ITEM_SLOT_TRINKET},
                 {"item_TRINKET", ITEM_SLOT_TRINKET},  {"details_HEAD_left", ITEM_SLOT_HEAD},
                 {"details_CHARPERK", ITEM_SLOT_NONE}, {"details", ITEM_SLOT_NONE},
                 {"details_head", ITEM_SLOT_NONE},     {"_BOOTS", ITEM_SLOT_BOOTS}};
    for (const auto& c : cases) EXPECT_EQ(c.slot, ScreenLoadOut::GetSlotFromName(c.name)) << c.name;
}

}  // namespace
}  // namespace game_screens_test
