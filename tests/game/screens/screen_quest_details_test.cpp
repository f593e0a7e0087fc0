// The quest details screen on its own UI file with a real world state: what "play" shows for
// new, saved, locked and affordable quests, buying a quest, the start that waits for the
// screen's departure, the default devices after any other leave, the developer outcomes and
// outside texts shown as they are.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio_input_services/input/controller_buttons.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/actor_type_cache.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp_button.h"
#include "framework/ui/ui_comp_textbox.h"
#include "game/levelgen/quest.h"
#include "game/levelgen/story.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/quest_structure_module.h"
#include "game/screens/screen_quest_details.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/game/saves/world_state_support.h"
#include "tests/project_resources.h"
#include "tests/support/profile_services.h"

namespace screen_quest_details_test {

const char kBloodstone[] = "|img src='ui/gfx/bloodstone.png' valign='center'|";

// A screen under another screen's name that keeps what it is sent, and for the mapping screen
// what the game core had pending when "assign" arrived.
class RecordingScreen : public Screen {
public:
    explicit RecordingScreen(const char* screen_name) { SetName(screen_name); }
    void OnScreenMessage(const char* key, const char* value) override {
        messages.push_back(std::string(key) + "=" + (value ? value : "(null)"));
        if (strcmp(key, "assign") == 0) pending_at_assign = GloomkinGame::Instance().pending_quest;
        if (strcmp(key, "refresh") == 0 && answer_count > 0) {
            ScreenManager::Instance().SendScreenMessageByNameFormat(value, "set_num_players", "%d", answer_count);
        }
    }
    void OnScreenPointer(const char* key, void* value) override { pointers.push_back({key, value}); }
    int Count(const std::string& message) const {
        int count = 0;
        for (const std::string& line : messages) count += line == message;
        return count;
    }
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, void*>> pointers;
    Quest* pending_at_assign = nullptr;
    int answer_count = 0;  // the player count "refresh" answers with; 0: no answer
};

class QuestDetailsTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["ui/QuestDetails.xml"] = ProjectResource("ui/QuestDetails.xml");
        ASSERT_FALSE(ui_test::UIServices::Files()["ui/QuestDetails.xml"].empty());
        services_.StartScreenManager(ProjectResource("ui/templates.xml").c_str());
        saved_devices_ = ControllerButtons::Global();
        Profile::SetCurrent(&profile_);
        world_.emplace();
        mapping_ = std::make_unique<RecordingScreen>("MultiplayerMapping");
        world_map_ = std::make_unique<RecordingScreen>("WorldMap");
        screen_ = std::make_unique<ScreenQuestDetails>();
        for (Screen* screen : {static_cast<Screen*>(mapping_.get()), static_cast<Screen*>(world_map_.get()),
                               static_cast<Screen*>(screen_.get())}) {
            ASSERT_TRUE(Screen::Preload(screen));
        }
        ASSERT_NE(screen_->GetComp("play"), nullptr);
    }
    void TearDown() override {
        LeaveAll();
        ScreenManager::Instance().DeletePendingComponents();
        GloomkinGame& game = GloomkinGame::Instance();
        game.pending_quest = nullptr;
        game.start_timer = -1.0f;
        game.continue_timer = -1.0f;
        if (game.quest_structure) game.quest_structure->GenerateNetwork(nullptr);
        screen_.reset();
        // The preview's focus type and what its stage file left in the data manager.
        ActorTypeCache::Instance().Clear();
        ActorType::ReleaseAllActorTypes();
        DataManager::GetProgramInstance().UnloadDatabaseByName(PlayerPreviewStage::kDefaultStageFile);
        world_map_.reset();
        mapping_.reset();
        world_.reset();
        Profile::SetCurrent(nullptr);
        ControllerButtons::Global() = saved_devices_;
        services_.Stop();
    }

    // A quest of the world with a story of its own (nothing generated).
    Quest* AddQuest(const char* id, int32_t required_xp, const char* title = "Title", const char* text = "Text") {
        Quest* quest = new Quest;
        quest->id = id;
        quest->required_xp = required_xp;
        quest->length = 3;
        quest->story = new Story;
        for (const auto& element : {std::make_pair("title", title), std::make_pair("text", text)}) {
            StoryElement* story_element = new StoryElement(element.second);
            story_element->name = element.first;
            quest->story->elements.Add(story_element);
        }
        (*world_)->AddQuest(quest);
        return quest;
    }
    // The profile's saved quest names the world quest.
    void SaveAsSavedQuest(const Quest* quest) {
        Quest saved;
        saved.world_index = quest->world_index;
        saved.current_level = 1;
        saved.SaveToProfile("saved_quest", "current");
    }
    void SetBloodStones(int32_t amount) { (*world_)->currencies.SetCurrencyToValue("BLOODSTONE", amount); }
    // The world map pushes the screen with the quest to show.
    void Show(Quest* quest) {
        ScreenManager& manager = ScreenManager::Instance();
        manager.PushScreen(world_map_.get());
        manager.SendScreenPointer(screen_.get(), "quest_ptr", quest);
        manager.PushScreen(screen_.get());
    }
    void Click(const char* name) {
        UIComp* comp = screen_->GetComp(name);
        ASSERT_NE(comp, nullptr) << name;
        screen_->OnClick(comp);
    }
    // Frames until the screen has left (its leave transition over); false when it never does.
    bool RunUntilLeft() {
        ScreenManager& manager = ScreenManager::Instance();
        for (int frame = 0; frame < 200 && manager.IsScreenInStack(screen_.get()); frame++) manager.UpdateScreens(0.1f);
        return !manager.IsScreenInStack(screen_.get());
    }
    // Every screen leaves at once and the stack is empty again.
    void LeaveAll() {
        ScreenManager& manager = ScreenManager::Instance();
        manager.PopAllScreens(false);
        manager.UpdateScreens(0.0f);
        manager.screen_stack.Clear();
    }
    UICompButton* Play() { return screen_->GetComp<UICompButton>("play"); }
    std::string Text(const char* name) { return screen_->GetComp<UICompTextbox>(name)->GetShownText(); }

    ui_test::UIServices services_;
    ControllerButtons saved_devices_;
    DMDatabase database_;
    Profile profile_{&database_};
    std::optional<ScopedWorldState> world_;
    std::unique_ptr<RecordingScreen> mapping_;
    std::unique_ptr<RecordingScreen> world_map_;
    std::unique_ptr<ScreenQuestDetails> screen_;
};

TEST_F(QuestDetailsTest, PlayShowsWhatTheQuestNeeds) {
    struct Case {
        const char* description;
        const char* id;
        int32_t price;
        const char* unlocks;
        const char* perma_unlocks;
        int32_t stones;
        bool saved;
        bool active;
        std::string text;
    };
    const std::string paid = std::string("Pay 50") + kBloodstone + " to avenge";
    const std::string needed = std::string("50") + kBloodstone + " needed to avenge";
    const Case cases[] = {
        {"a quest without id is never locked", "", 50, "", "", 0, false, true, "AVENGE"},
        {"the saved quest continues", "", 0, "", "", 0, true, true, "CONTINUE"},
        {"locked, enough bloodstones", "Q7", 50, "", "", 80, false, true, paid},
        {"locked, exactly the price", "Q7", 50, "", "", 50, false, true, paid},
        {"locked, too few bloodstones", "Q7", 50, "", "", 49, false, false, needed},
        {"locked at price 0 is free", "Q7", 0, "", "", 0, false, true, "AVENGE"},
        {"locked at a negative price is free", "Q7", -20, "", "", 0, false, true, "AVENGE"},
        {"unlocked in this world", "Q7", 50, "A,Q7", "", 0, false, true, "AVENGE"},
        {"unlocked for good", "Q7", 50, "", "B,Q7,C", 0, false, true, "AVENGE"},
        {"a saved locked quest still asks its price", "Q7", 50, "", "", 80, true, true, paid},
        {"an entry holding the id unlocks it too", "Q7", 50, "Q70", "", 0, false, true, "AVENGE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Quest* quest = AddQuest(c.id, c.price);
        if (c.saved) SaveAsSavedQuest(quest);
        (*world_)->data.unlocks = c.unlocks;
        (*world_)->data.perma_unlocks = c.perma_unlocks;
        SetBloodStones(c.stones);
        Show(quest);
        EXPECT_EQ(Play()->active, c.active);
        EXPECT_EQ(Play()->GetShownText(), c.text);
        // The loadout buttons follow the saved quest.
        EXPECT_EQ(screen_->GetComp("loadout_0")->active, !c.saved);
        EXPECT_TRUE(quest->seen);
        LeaveAll();
        profile_.RemoveArray("saved_quest");
    }
}

TEST_F(QuestDetailsTest, BuyingSpendsTheBloodstonesAndUnlocksTheQuest) {
    struct Case {
        const char* description;
        int32_t price;
        int32_t stones;
        const char* unlocks_before;
        int32_t stones_after;
        const char* unlocks_after;
        bool departs;
    };
    const Case cases[] = {
        {"first unlock", 50, 80, "", 30, "Q7", true},
        {"appended after a comma", 50, 80, "A", 30, "A,Q7", true},
        {"exactly the price", 50, 50, "A,B", 0, "A,B,Q7", true},
        {"too few bloodstones change nothing", 50, 49, "A", 49, "A", false},
        {"price 0 unlocks for free", 0, 5, "", 5, "Q7", true},
        {"a negative price pays nothing", -20, 5, "", 5, "Q7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Quest* quest = AddQuest("Q7", c.price);
        (*world_)->data.unlocks = c.unlocks_before;
        SetBloodStones(c.stones);
        Show(quest);
        Click("play");
        EXPECT_EQ((*world_)->GetBloodStones(), c.stones_after);
        EXPECT_STREQ((*world_)->data.unlocks.c_str(), c.unlocks_after);
        EXPECT_EQ(screen_->leaving, c.departs);
        EXPECT_EQ(world_map_->leaving, c.departs);
        EXPECT_EQ(screen_->departure, c.departs ? ScreenQuestDetails::kDepartureNew : ScreenQuestDetails::kDepartureNone);
        LeaveAll();
        world_map_->leaving = false;
        GloomkinGame::Instance().pending_quest = nullptr;
    }
}

TEST_F(QuestDetailsTest, TheQuestStartsOnlyWhenTheScreenHasLeftAfterAssign) {
    struct Case {
        const char* description;
        bool saved;
        bool starts_new;
    };
    const Case cases[] = {{"a new quest starts", false, true}, {"the saved quest continues", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        GloomkinGame& game = GloomkinGame::Instance();
        game.start_timer = game.continue_timer = -1.0f;
        mapping_->messages.clear();
        mapping_->answer_count = 3;
        Quest* quest = AddQuest("", 0);
        if (c.saved) SaveAsSavedQuest(quest);
        Show(quest);
        EXPECT_EQ(screen_->player_count, 3);
        Click("play");
        // Only recorded: nothing started, nothing assigned while the screen leaves.
        EXPECT_EQ(game.pending_quest, nullptr);
        EXPECT_EQ(mapping_->Count("assign="), 0);
        ASSERT_TRUE(RunUntilLeft());
        EXPECT_EQ(mapping_->Count("assign="), 1);
        EXPECT_EQ(mapping_->pending_at_assign, nullptr);
        EXPECT_EQ(game.pending_quest, quest);
        EXPECT_EQ(game.pending_player_count, 3);
        EXPECT_EQ(game.start_timer > 0.0f, c.starts_new);
        EXPECT_EQ(game.continue_timer > 0.0f, !c.starts_new);
        EXPECT_EQ(screen_->departure, ScreenQuestDetails::kDepartureNone);
        EXPECT_EQ(screen_->shown_quest, nullptr);
        LeaveAll();
        game.pending_quest = nullptr;
        profile_.RemoveArray("saved_quest");
    }
}

TEST_F(QuestDetailsTest, BackAfterTheMappingRestoresTheDefaultDevicesAndStartsNothing) {
    ControllerButtons& devices = ControllerButtons::Global();
    devices.Initialize(4);
    Quest* quest = AddQuest("", 0);
    Show(quest);
    Click("multiplayer");
    EXPECT_EQ(mapping_->Count("caller=QuestDetails"), 1);
    ASSERT_TRUE(ScreenManager::Instance().IsScreenInStack(mapping_.get()));
    // The mapping binds player 1 to the keyboard and a second player to gamepad 1, then is closed.
    devices.SetPlayerDevices(0, ControllerButtons::WASDMOUSE, 0, ControllerButtons::CONTROL_TYPE_NONE, 0);
    devices.SetPlayerDevices(1, ControllerButtons::GAMEPAD, 1, ControllerButtons::CONTROL_TYPE_NONE, 0);
    ScreenManager::Instance().PopScreen(mapping_.get(), false);
    screen_->OnBackAction();
    ASSERT_TRUE(RunUntilLeft());
    EXPECT_EQ(mapping_->Count("assign="), 0);
    EXPECT_EQ(GloomkinGame::Instance().pending_quest, nullptr);
    for (int player = 1; player < 4; player++) EXPECT_EQ(devices.GetPlayer(player)->devices.Count(), 0) << player;
    ASSERT_GT(devices.GetPlayer(0)->devices.Count(), 0);
    EXPECT_EQ(devices.GetPlayer(0)->devices[0].type, ControllerButtons::GAMEPAD);
}

TEST_F(QuestDetailsTest, ThePlayerCountFollowsTheMappingWithinOneToFour) {
    struct Case {
        const char* value;
        int32_t count;
        std::vector<int32_t> preview_players;
    };
    const Case cases[] = {
        {"3", 3, {0, 1, 2}}, {"1", 1, {0}}, {"", 1, {0}}, {"0", 1, {0}}, {"-2", 1, {0}}, {"9", 4, {0, 1, 2, 3}},
    };
    Show(AddQuest("", 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScreenManager::Instance().SendScreenMessage(screen_.get(), "set_num_players", c.value);
        EXPECT_EQ(screen_->player_count, c.count);
        EXPECT_EQ(std::vector<int32_t>(screen_->preview.shown_slots.begin(), screen_->preview.shown_slots.end()),
                  c.preview_players);
    }
}

TEST_F(QuestDetailsTest, TheDeveloperOutcomesBookTheQuestAndAdvanceTheWorld) {
    struct Case {
        const char* button;
        bool completed;
        std::vector<std::string> world_map_pointers;
    };
    const Case cases[] = {
        {"complete", true, {"quests_updated"}},
        {"fail", false, {"reset_on_map_becoming_top", "quests_updated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        test_support::CountedProfileSaves saves;
        Quest* quest = AddQuest("", 0);
        SaveAsSavedQuest(quest);
        const int32_t day = (*world_)->data.time;
        world_map_->pointers.clear();
        Show(quest);
        Click(c.button);
        EXPECT_TRUE(quest->started);
        EXPECT_EQ(quest->completed, c.completed);
        EXPECT_EQ(quest->failed, !c.completed);
        EXPECT_EQ((*world_)->data.time, day + 1);
        EXPECT_FALSE(profile_.HasNode("saved_quest", "current"));
        EXPECT_GT(saves.count(), 0);
        std::vector<std::string> keys;
        for (const auto& pointer : world_map_->pointers) keys.push_back(pointer.first);
        EXPECT_EQ(keys, c.world_map_pointers);
        EXPECT_EQ(world_map_->pointers.back().second, quest);
        EXPECT_TRUE(screen_->leaving);
        ASSERT_TRUE(RunUntilLeft());
        EXPECT_EQ(GloomkinGame::Instance().pending_quest, nullptr);
        LeaveAll();
    }
}

TEST_F(QuestDetailsTest, OutsideTextsShowAsTheyAre) {
    Quest* quest = AddQuest("Q%s%n", 0, "100% Sure %s %d", "Lost %n of 50%% %s.");
    (*world_)->data.unlocks = "Q%s%n";
    Show(quest);
    EXPECT_EQ(Text("title"), "100% Sure %s %d");
    EXPECT_EQ(Text("text"), "Lost %n of 50%% %s.");
    EXPECT_EQ(Text("quest_info").rfind("id: Q%s%n\n", 0), 0u) << Text("quest_info");
}

}  // namespace screen_quest_details_test
