// The character perk altar on a small stage with its own UI file, a real world state, loot module
// and perk types: the offer drawn once and kept on the altar, no offer repeated or equal to the
// character's perk, fewer cards when too few perks are left, the card limit, paying with the
// carried bloodstones first, no take without the bloodstones, the used altar, and the
// developer's reroll.
#include "game/screens/screen_character_perk_changer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/dr_event.h"
#include "engine/data/data_manager.h"
#include "framework/actors/actor_combat.h"
#include "framework/actors/actor_interaction.h"
#include "framework/ai/ai_state.h"
#include "framework/flow/cobaltfern_framework.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "game/items/affix_type.h"
#include "game/items/item_database.h"
#include "game/modules/gloomkin_game.h"
#include "game/flow/game_script_api.h"
#include "game/modules/stats_module.h"
#include "game/saves/player_data.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/game/items/loot_support.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/game/screens/player_kind_ai.h"
#include "tests/project_resources.h"

namespace character_perk_changer_test {
namespace {

const char kUIFile[] = "ui/CharacterPerkChanger.xml";

// The altars' price through the unlocked biomes: one biome asking this much of the test's altar
// ("altar") and of the project's ("character_perk").
int32_t& AltarPrice() {
    static int32_t price = 1;
    return price;
}
int32_t OneBiome() { return 1; }
int32_t BiomePrice(int32_t, const char* key, int32_t default_value) {
    const std::string name = key;
    return name == "sacrifice_cost_altar" || name == "sacrifice_cost_character_perk" ? AltarPrice() : default_value;
}

// A SACRIFICE altar that bleeds from the start, with a used animation and two interactions.
const char kAltarType[] =
    "<root><array id=\"INFO\"><node id=\"version\" value=\"1\"/><node id=\"tags\" value=\"SACRIFICE\"/></array>"
    "<array id=\"ATTRIBUTES\"><node id=\"actor_flags\" value=\"STATIC,SOLID\"/></array>"
    "<array id=\"CUSTOM_KEY_VALUES\"><node id=\"sacrifice_id\" type=\"STRING\" value=\"altar\"/></array>"
    "<array id=\"AI_PARAMETERS\" ai=\"Null\"></array>"
    "<array id=\"RENDERER_PARAMETERS\"><node id=\"renderer\" value=\"Null\"/></array>"
    "<array id=\"ANIMATIONS\">"
    "<node id=\"blood\" wrap_mode=\"LOOP\" forced_animation_length_in_seconds=\"1\"/>"
    "<node id=\"used\" wrap_mode=\"PLAY_ONCE\" forced_animation_length_in_seconds=\"1\"/></array>"
    "<array id=\"INTERACTIONS\"><node interaction_0_id=\"change_perk\" interaction_0_trigger=\"PRESS_BUTTON\" "
    "interaction_1_id=\"pray\" interaction_1_trigger=\"PRESS_BUTTON\"/></array>"
    "</root>";

class CharacterPerkChangerTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        DataManager::GetProgramInstance().UnloadDatabaseByName(kUIFile);
        ui_test::UIServices::Files()[kUIFile] = ProjectResource(kUIFile);
        ASSERT_FALSE(ui_test::UIServices::Files()[kUIFile].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        world_.emplace();
        ui_test::UIServices::Files()["currencies.xml"] = ProjectResource("currencies.xml");
        (*world_)->currencies.LoadDefinitions("currencies.xml");
        loot_.emplace();
        (*loot_)->Seed(7);
        GloomkinGame& game = GloomkinGame::Instance();
        saved_stats_ = game.stats;
        game.stats = &stats_;
        saved_combat_ = GetCombatServices();
        GetCombatServices().unlocked_biome_count = OneBiome;
        GetCombatServices().unlocked_biome_integer = BiomePrice;
        AltarPrice() = 3;
        player_ = Spawn(Type("actors/test/player.xml", new game_screens_test::PlayerKindAI("TestPlayerState")));
        AttachActorPlayerData(player_, &player_data_);
        File("actors/test/altar.xml", kAltarType);
        altar_type_ = ActorType::LoadActorType("actors/test/altar.xml");
        ASSERT_TRUE(Screen::Preload(&changer_));
        ASSERT_NE(changer_.GetComp("perk_3"), nullptr);
    }

    void TearDown() override {
        ScreenManager& screens = ScreenManager::Instance();
        screens.PopAllScreens(false);
        screens.screen_stack.Clear();
        screens.overlay_stack.Clear();
        Screen::UnloadAllScreens();
        AttachActorPlayerData(player_, nullptr);
        stats_.ForgetTypes();
        GloomkinGame::Instance().stats = saved_stats_;
        GetCombatServices() = saved_combat_;
        loot_.reset();
        world_.reset();
        ItemDatabase::Instance().Free();
        for (const char* file : {"currencies.xml", kUIFile}) {
            DataManager::GetProgramInstance().UnloadDatabaseByName(file);
            ui_test::UIServices::Files().erase(file);
        }
        actor_test::DeveloperMode() = false;
        ActorStageTest::TearDown();
    }

    // GLOBAL perk types of the ids (and a trinket type that never counts); the character's perk
    // is the first of them.
    void Perks(const std::vector<std::string>& ids) {
        std::string text = "<root>";
        for (const std::string& id : ids) text += "<array id=\"" + id + "\"><node id=\"info\" slot=\"GLOBAL\"/></array>";
        text += "<array id=\"TRINKET\"><node id=\"info\" slot=\"TRINKET\"/></array>";
        File(AffixType::kFile, text + "</root>");
        ItemDatabase::Instance().LoadAffixTypes();
        (*world_)->data.character_seed = 1;
        (*world_)->data.character_perk = Perk(ids.front().c_str());
    }

    static const AffixType* Perk(const char* id) { return ItemDatabase::Instance().GetAffixType(id); }

    // An altar whose light is a light on the stage.
    SOActor* Altar() {
        SOActor* altar = Spawn(altar_type_);
        altar->PlayAnimation("blood");
        StageObjectCreateInfo info;
        info.type = SO_TYPE_LIGHT;
        StageObject* light = stage_.CreateStageObject(info);
        EXPECT_NE(light, nullptr);
        if (light) stage_.FinishStageObjectCreation(light, true);
        altar->key_values.SetKeyValueStageObjectReference("light", light);
        light_.Set(light);
        return altar;
    }

    // The game core's opening (which the altar's script calls), or the same two pointers and
    // the push without a player.
    void Open(SOActor* altar, SOActor* player) {
        ScreenManager& screens = ScreenManager::Instance();
        if (altar && player) {
            GloomkinGame::Instance().OpenCharacterPerkChanger(altar, player);
        } else {
            screens.SendScreenPointer(&changer_, "altar", altar);
            screens.SendScreenPointer(&changer_, "player", player);
            screens.PushScreen(&changer_, 0);
        }
        screens.UpdateScreens(0.05f);
    }

    void Close() {
        ScreenManager::Instance().PopAllScreens(false);
        ScreenManager::Instance().UpdateScreens(0.05f);
    }

    bool OnStack() const {
        const Array<Screen*>& stack = ScreenManager::Instance().screen_stack;
        for (int i = 0; i < stack.Count(); i++) {
            if (stack[i] == &changer_ && !changer_.leaving) return true;
        }
        return false;
    }

    std::vector<std::string> Offered() const {
        std::vector<std::string> ids;
        for (const AffixType* perk : changer_.GetOfferedPerks()) ids.push_back(perk->id);
        return ids;
    }

    static std::vector<std::string> Stored(SOActor* altar) {
        std::vector<std::string> ids;
        for (int n = 1; n <= 4; n++) {
            const std::string key = "force_perk_" + std::to_string(n);
            ids.push_back(altar->key_values.FindKeyValueString(key.c_str())
                              ? altar->key_values.GetKeyValueString(key.c_str(), "")
                              : "-");
        }
        return ids;
    }

    UIComp* Card(int i) {
        UIComp* card = changer_.GetComp(("perk_" + std::to_string(i)).c_str());
        EXPECT_NE(card, nullptr) << i;
        return card;
    }

    std::vector<bool> VisibleCards() {
        std::vector<bool> visible;
        for (int i = 0; i < 4; i++) visible.push_back(Card(i) && Card(i)->IsVisible());
        return visible;
    }

    void Funds(int32_t carried, int32_t banked) {
        player_data_.stats.bloodstones = carried;
        (*world_)->currencies.SetCurrencyToValue("BLOODSTONE", banked);
    }
    int32_t Banked() { return (*world_)->currencies.GetCurrencyValue("BLOODSTONE"); }

    std::optional<ScopedWorldState> world_;
    std::optional<ScopedLoot> loot_;
    GloomkinModuleStats stats_;
    GloomkinModuleStats* saved_stats_ = nullptr;
    CombatServices saved_combat_;
    PlayerData player_data_;
    SOActor* player_ = nullptr;
    ActorType* altar_type_ = nullptr;
    StageObjectHandle light_;
    ScreenCharacterPerkChanger changer_;
};

TEST_F(CharacterPerkChangerTest, TheFirstOpeningStoresTheOfferAndReopeningShowsItAgain) {
    Perks({"CURRENT", "A", "B", "C", "D", "E", "F", "G"});
    // Many altars, each drawn afresh: no offer repeats or is the character's perk.
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        SOActor* altar = Altar();
        Open(altar, player_);
        const std::vector<std::string> first = Offered();
        ASSERT_EQ(first.size(), 4u);
        EXPECT_EQ(Stored(altar), first);
        EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), 4u);
        EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).count("CURRENT"), 0u);
        Close();
        Open(altar, player_);
        EXPECT_EQ(Offered(), first);
        Close();
    }
}

TEST_F(CharacterPerkChangerTest, TooFewPerksGiveFewerCardsInsteadOfDrawingForever) {
    const struct {
        std::vector<std::string> perks;
        size_t offered;
    } cases[] = {
        {{"CURRENT"}, 0},
        {{"CURRENT", "A"}, 1},
        {{"CURRENT", "A", "B", "C"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perks.size());
        ItemDatabase::Instance().Free();
        Perks(c.perks);
        SOActor* altar = Altar();
        Open(altar, player_);
        std::vector<std::string> offered = Offered();
        EXPECT_EQ(offered.size(), c.offered);
        std::vector<std::string> expected_stored = offered;
        expected_stored.resize(4, "-");
        EXPECT_EQ(Stored(altar), expected_stored);
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(std::find(offered.begin(), offered.end(), "CURRENT"), offered.end());
        EXPECT_EQ(std::unique(offered.begin(), offered.end()), offered.end());
        Close();
    }
}

TEST_F(CharacterPerkChangerTest, StoredOffersSkipUnknownIdsAndTheCardsFollowThePlayersLimit) {
    Perks({"CURRENT", "A", "B", "C"});
    const struct {
        int32_t limit;  // 0: no "num_perk_picks"
        std::vector<std::string> stored;
        std::vector<std::string> offered;
        std::vector<bool> visible;
    } cases[] = {
        {0, {"A", "B", "C", "CURRENT"}, {"A", "B", "C", "CURRENT"}, {true, true, false, false}},
        {3, {"A", "B", "C", "CURRENT"}, {"A", "B", "C", "CURRENT"}, {true, true, true, false}},
        {4, {"C", "NO_SUCH_PERK", "A", "B"}, {"C", "A", "B"}, {true, true, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        player_data_.stat_modifiers.Clear();
        if (c.limit) player_data_.stat_modifiers.SetKeyValueInteger("num_perk_picks", c.limit);
        SOActor* altar = Altar();
        for (int n = 1; n <= 4; n++) {
            altar->key_values.SetKeyValueString(("force_perk_" + std::to_string(n)).c_str(), c.stored[n - 1].c_str());
        }
        Open(altar, player_);
        EXPECT_EQ(Offered(), c.offered);
        EXPECT_EQ(VisibleCards(), c.visible);
        EXPECT_EQ(Card(0)->user_string.c_str(), c.offered[0]);
        Close();
    }
    // Without a player every card the offer fills is shown.
    SOActor* altar = Altar();
    Open(altar, nullptr);
    EXPECT_EQ(VisibleCards(), (std::vector<bool>{true, true, true, false}));
}

TEST_F(CharacterPerkChangerTest, TakingAPerkPaysWithTheCarriedBloodstonesFirstAndNeverBeyondTheFunds) {
    Perks({"CURRENT", "A", "B", "C", "D"});
    const struct {
        int32_t price, carried, banked;
        bool taken;
        int32_t carried_after, banked_after;
    } cases[] = {
        {3, 2, 5, true, 0, 4},
        {3, 5, 5, true, 2, 5},
        {3, 0, 3, true, 0, 0},
        {3, 1, 1, false, 1, 1},
        {3, 0, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.carried) + " carried, " + std::to_string(c.banked) + " banked");
        AltarPrice() = c.price;
        (*world_)->data.character_perk = Perk("CURRENT");
        Funds(c.carried, c.banked);
        SOActor* altar = Altar();
        Open(altar, player_);
        EXPECT_EQ(changer_.GetCost(), c.price);
        // A card the player cannot pay for cannot be used.
        EXPECT_EQ(Card(0)->active, c.taken);
        const std::string card_perk = Card(0)->user_string.c_str();
        EXPECT_EQ(changer_.OnClick(Card(0)), c.taken);
        EXPECT_EQ(player_data_.GetBloodStones(), c.carried_after);
        EXPECT_EQ(Banked(), c.banked_after);
        EXPECT_EQ((*world_)->GetCharacterPerkName().c_str(), c.taken ? card_perk : std::string("CURRENT"));
        EXPECT_EQ(OnStack(), !c.taken);
        // A used altar: not solid, "used" playing, no blood, no light, no interaction enabled.
        EXPECT_EQ(altar->HasActorFlag(ACTOR_FLAG_SOLID), !c.taken);
        EXPECT_EQ(altar->FindPlayingAnimation("used") != nullptr, c.taken);
        const ActorAnimationTrack* blood = altar->FindPlayingAnimation("blood");
        EXPECT_EQ(blood && !blood->stopping, !c.taken);
        EXPECT_EQ(light_.Get() != nullptr, !c.taken);
        ASSERT_EQ(altar->interactions.Count(), 2);
        for (const ActorInteraction* interaction : altar->interactions) EXPECT_EQ(interaction->enabled, !c.taken);
        Close();
    }
}

TEST_F(CharacterPerkChangerTest, WithoutAPlayerACardClosesTheScreenAndChangesNothing) {
    Perks({"CURRENT", "A", "B"});
    Funds(0, 10);
    SOActor* altar = Altar();
    Open(altar, nullptr);
    EXPECT_FALSE(changer_.OnClick(Card(0)));
    EXPECT_FALSE(OnStack());
    EXPECT_EQ(Banked(), 10);
    EXPECT_EQ((*world_)->GetCharacterPerkName().c_str(), std::string("CURRENT"));
    EXPECT_TRUE(altar->HasActorFlag(ACTOR_FLAG_SOLID));
    EXPECT_TRUE(altar->interactions[0]->enabled);
}

TEST_F(CharacterPerkChangerTest, TheDevelopersRerollIsNotStoredAndNeedsDeveloperMode) {
    Perks({"CURRENT", "A", "B", "C", "D", "E", "F", "G", "H"});
    SOActor* altar = Altar();
    Open(altar, player_);
    const std::vector<std::string> stored = Stored(altar);
    dr_event_t key{};
    key.key.type = DR_EVENT_KEY_DOWN;
    key.key.key = 'R';
    std::vector<std::string> before = Offered();
    for (int i = 0; i < 5; i++) EXPECT_TRUE(changer_.OnEvent(&key));
    EXPECT_EQ(Offered(), before);
    actor_test::DeveloperMode() = true;
    bool changed = false;
    for (int i = 0; i < 5 && !changed; i++) {
        changer_.OnEvent(&key);
        changed = Offered() != before;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(Stored(altar), stored);
    Close();
    Open(altar, player_);
    EXPECT_EQ(Offered(), before);
}

TEST_F(CharacterPerkChangerTest, UsingTheProjectsBloodAltarOpensTheAltarForThePlayer) {
    Perks({"CURRENT", "A", "B", "C", "D", "E"});
    const char type_file[] = "actors/interactive/character-perk-altar.xml";
    const char script[] = "scripts/interactions/character-perk-altar.nut";
    // The project's altar, drawn by the test's null renderer.
    std::string text = ProjectResource(type_file);
    const std::string model = "<node id=\"renderer\" value=\"Model\"/>";
    ASSERT_NE(text.find(model), std::string::npos);
    text.replace(text.find(model), model.size(), "<node id=\"renderer\" value=\"Null\"/>");
    ui_test::UIServices::Files()[type_file] = text;
    DataManager::GetProgramInstance().UnloadDatabaseByName(type_file);
    ui_test::UIServices::Files()[script] = ProjectResource(script);
    SquirrelManager& scripts = SquirrelManager::Instance();
    ASSERT_TRUE(scripts.Initialize());
    RegisterGameScriptAPI();
    CobaltfernFramework::Instance().main_stage = &stage_;
    altar_type_ = ActorType::LoadActorType(type_file);
    ASSERT_NE(altar_type_, nullptr);
    SOActor* altar = Altar();
    ASSERT_EQ(altar->interactions.Count(), 1);
    Funds(0, 10);
    altar->interactions[0]->OnInteraction(player_, altar);
    ScreenManager::Instance().UpdateScreens(0.05f);
    EXPECT_TRUE(OnStack());
    EXPECT_EQ(changer_.GetOfferedPerks().Count(), 4);
    EXPECT_EQ(changer_.GetCost(), AltarPrice());
    // The altar's animations are the ones the screen plays and stops.
    EXPECT_TRUE(changer_.OnClick(Card(0)));
    EXPECT_NE(altar->FindPlayingAnimation("used"), nullptr);
    EXPECT_FALSE(altar->interactions[0]->enabled);
    EXPECT_EQ(Banked(), 10 - AltarPrice());
    altar->RemoveAllInteractions();
    CobaltfernFramework::Instance().main_stage = nullptr;
    scripts.Shutdown();
    for (const char* file : {type_file, script}) {
        ui_test::UIServices::Files().erase(file);
        DataManager::GetProgramInstance().UnloadDatabaseByName(file);
    }
}

}  // namespace
}  // namespace character_perk_changer_test
