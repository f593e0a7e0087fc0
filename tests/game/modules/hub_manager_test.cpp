// The hub friend's conversations: reading "dialogues.xml", choosing the stage's conversation
// (first matching hub talk, now and then an extra one, by name outside the hub), the triggers,
// the exclamation marker and waiting animation, telling the lines, and the bloodstone payments
// of an unlocked quest, and the speech bubble.
#include <gtest/gtest.h>
#include <string.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/command_words.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/data/tags.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/so_actor.h"
#include "framework/screens/screen.h"
#include "framework/screens/screen_manager.h"
#include "framework/ui/ui_comp.h"
#include "framework/ui/ui_set.h"
#include "game/levelgen/quest.h"
#include "game/modules/game_input_actions.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/hub_manager_module.h"
#include "game/modules/minimap_module.h"
#include "game/saves/world_state.h"
#include "tests/framework/actors/actor_stage_fixture.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/game/modules/saved_players_fixture.h"
#include "tests/project_resources.h"
#include "tests/support/recorded_messages.h"
#include "tests/support/recording_graphics.h"

namespace hub_manager_test {

const char kFriendAnimations[] =
    "<array id=\"ANIMATIONS\">"
    "<node id=\"want_to_talk\" category=\"gesture\" wrap_mode=\"LOOP\" forced_animation_length_in_seconds=\"1\"/>"
    "<node id=\"talk\" category=\"gesture\" wrap_mode=\"LOOP\" forced_animation_length_in_seconds=\"1\"/>"
    "</array>";

class HubManagerTest : public actor_test::ActorStageTest {
protected:
    void SetUp() override {
        ActorStageTest::SetUp();
        RegisterGameCommandWordTable();  // the transporter's word among them
        Profile::SetCurrent(&profile_);
        saves_.Begin(nullptr, &game_);
        hub_ = game_.hub_manager;
        test_support::ClearMessages();
    }
    void TearDown() override {
        hub_->OnStageLeave(nullptr, &stage_);
        saves_.End(&game_);
        Profile::SetCurrent(nullptr);
        ActorStageTest::TearDown();
    }
    GloomkinModuleWorldState& World() { return *static_cast<GloomkinModuleWorldState*>(game_.world_state); }

    // "dialogues.xml" from the arrays' texts, read by the module.
    void Dialogues(const std::string& arrays) {
        File(GloomkinModuleHubManager::kFile, "<root>" + arrays + "</root>");
        hub_->LoadDialogues();
    }
    static std::string Talk(const std::string& name, const std::string& info, const std::string& lines = "") {
        return "<array id=\"" + name + "\"><node id=\"info\" " + info + "/>" +
               (lines.empty() ? "<node id=\"l\" text=\"Hello\"/>" : lines) + "</array>";
    }
    // The friend, tagged HUB_FRIEND, on the stage (in the hub unless told otherwise).
    SOActor* Friend(bool in_hub = true, const char* dialogue_id = nullptr) {
        File("friend.xml", TypeFile("", "", kFriendAnimations));
        ActorType* type = ActorType::LoadActorType("friend.xml");
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, 200, 200);
        actor->tags.SetTag(TagRegistry::GetTagById("HUB_FRIEND"));
        if (dialogue_id) actor->key_values.SetKeyValueString("dialogue_id", dialogue_id);
        stage_.key_values.SetKeyValueBoolean("is_hub", in_hub);
        return actor;
    }
    SOActor* Player() { return Spawn(Type("player.xml", nullptr, ""), ACTOR_FLAG_ALIVE, 100, 200); }
    std::string Selected() const { return hub_->selected ? hub_->selected->name.c_str() : ""; }
    void Visit() {
        hub_->OnStageLeave(nullptr, &stage_);
        hub_->OnStageLoaded(&stage_);
    }
    void Frames(int count, float dt) {
        for (int i = 0; i < count; i++) hub_->OnStageUpdate(&stage_, dt);
    }
    bool Acknowledged(const char* name) { return profile_.IsAcknowledged(GloomkinModuleHubManager::kProfileArray, name); }
    Quest* AddQuest(const char* id, int32_t required_xp, bool completed = false) {
        Quest* quest = new Quest();  // owned by the world state
        quest->id = id;
        quest->required_xp = required_xp;
        quest->completed = completed;
        World().AddQuest(quest);
        return quest;
    }

    GloomkinGame game_;
    player_data_test::SavedPlayers saves_;
    GloomkinModuleHubManager* hub_ = nullptr;
    DMDatabase database_;
    Profile profile_{&database_};
};

TEST_F(HubManagerTest, AnArrayWithoutInfoFirstIsReportedAndSkippedTheOthersGoToTheirLists) {
    Dialogues(Talk("HUB", "trigger=\"ENTER_HUB\"") + "<array id=\"BROKEN\"><node id=\"l\" text=\"x\"/></array>" +
              Talk("OUT", "out_of_hub=\"true\"") + Talk("EXTRA", "extra=\"1\" out_of_hub=\"1\"") +
              Talk("NG", "require_ng_level=\"2\" require_min_ng_level=\"1\"",
                   "<node id=\"a\" text=\"One\" talker=\"PLAYER\" vo=\"v\" hilight_object_id=\"gate\" "
                   "unlock_quest=\"q\"/><node id=\"b\" text=\"Two\"/>"));
    const std::vector<std::string> popups = test_support::Texts(test_support::MessageKind::kPopup);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NE(popups[0].find("'info' should be the first node in dialogues.xml array BROKEN"), std::string::npos);
    ASSERT_EQ(hub_->hub_dialogues.Count(), 2);
    ASSERT_EQ(hub_->out_of_hub_dialogues.Count(), 1);
    ASSERT_EQ(hub_->extra_dialogues.Count(), 1);
    EXPECT_TRUE(hub_->out_of_hub_dialogues[0].extra);
    EXPECT_FALSE(hub_->hub_dialogues[0].extra);
    const HubDialogue& ng = hub_->hub_dialogues[1];
    EXPECT_EQ(ng.require_ng_level, 2);
    EXPECT_EQ(ng.require_min_ng_level, 1);
    ASSERT_EQ(ng.lines.Count(), 2);
    EXPECT_STREQ(ng.lines[0].talker.c_str(), "PLAYER");
    EXPECT_STREQ(ng.lines[0].highlight_id.c_str(), "gate");
    EXPECT_STREQ(ng.lines[0].unlock_quest.c_str(), "q");
    EXPECT_STREQ(ng.lines[1].text.c_str(), "Two");
}

TEST_F(HubManagerTest, TheGamesOwnConversationsLoadIntoEveryList) {
    File(GloomkinModuleHubManager::kFile, "");
    ui_test::UIServices::Files()[GloomkinModuleHubManager::kFile] = ProjectResource(GloomkinModuleHubManager::kFile);
    hub_->LoadDialogues();
    EXPECT_TRUE(test_support::Texts(test_support::MessageKind::kPopup).empty());
    EXPECT_GT(hub_->hub_dialogues.Count(), 0);
    EXPECT_GT(hub_->extra_dialogues.Count(), 1);
    EXPECT_GT(hub_->out_of_hub_dialogues.Count(), 0);
    bool unlocks = false;
    for (const HubDialogue& dialogue : hub_->hub_dialogues) {
        for (const HubDialogueLine& line : dialogue.lines) unlocks = unlocks || !line.unlock_quest.IsEmpty();
    }
    EXPECT_TRUE(unlocks);
}

TEST_F(HubManagerTest, ExtrasComeAboutThreeVisitsInTenNeverTheSameTwiceInARow) {
    Dialogues(Talk("A", "extra=\"1\"") + Talk("B", "extra=\"1\"") + Talk("C", "extra=\"1\""));
    Friend();
    int chosen = 0, visits = 0;
    for (uint32_t seed = 1; seed <= 100; seed++) {
        hub_->random.Seed(seed);
        hub_->last_extra = -1;
        std::string previous;
        for (int visit = 0; visit < 20; visit++, visits++) {
            Visit();
            if (Selected().empty()) continue;
            chosen++;
            EXPECT_NE(Selected(), previous) << "seed " << seed;
            previous = Selected();
        }
    }
    EXPECT_NEAR(static_cast<double>(chosen) / visits, 0.3, 0.05);
}

TEST_F(HubManagerTest, TheFirstMatchingHubTalkIsChosenAndOnceToldNeverAgain) {
    Dialogues(Talk("NEVER", "") + Talk("FIRST", "trigger=\"MIN_QUESTS_COMPLETED\"") + Talk("SECOND", "trigger=\"ENTER_HUB\""));
    SOActor* friend_actor = Friend();
    SOActor* player = Player();
    hub_->OnStageLoaded(&stage_);
    ASSERT_EQ(Selected(), "FIRST");
    EXPECT_TRUE(stage_.key_values.GetKeyValueBoolean("has_friend", false));
    // Something new to say: the pulsing marker at once, the waiting animation after 1.5 s.
    ASSERT_NE(hub_->friend_marker, nullptr);
    EXPECT_TRUE(hub_->friend_marker->animated);
    EXPECT_EQ(game_.minimap->markers.Count(), 1);
    Frames(1, 0.1f);
    EXPECT_EQ(friend_actor->FindPlayingAnimation("want_to_talk"), nullptr);
    stage_.stage_time = 1600;
    Frames(1, 0.1f);
    EXPECT_NE(friend_actor->FindPlayingAnimation("want_to_talk"), nullptr);
    EXPECT_FALSE(hub_->IsHubObjectInteractionAvailable(friend_actor, player));

    ASSERT_TRUE(hub_->IsTalkAvailable(friend_actor, player));
    hub_->StartTalk(friend_actor, player);
    EXPECT_TRUE(hub_->IsTalking());
    EXPECT_FALSE(hub_->IsTalkAvailable(friend_actor, player));
    Frames(1, 0.1f);
    EXPECT_EQ(game_.minimap->markers.Count(), 0);
    EXPECT_NE(friend_actor->FindPlayingAnimation("talk"), nullptr);
    for (int frame = 0; frame < 80 && hub_->IsTalking(); frame++) Frames(1, 0.1f);  // the line's 7 s
    EXPECT_FALSE(hub_->IsTalking());
    EXPECT_TRUE(Acknowledged("FIRST"));
    // While the bubble fades out the finished talk is not ended again.
    profile_.SetAcknowledged(GloomkinModuleHubManager::kProfileArray, "FIRST", false);
    Frames(5, 0.1f);
    EXPECT_EQ(hub_->fade, 0.0f);
    EXPECT_FALSE(Acknowledged("FIRST"));
    profile_.SetAcknowledged(GloomkinModuleHubManager::kProfileArray, "FIRST", true);
    EXPECT_TRUE(hub_->IsHubObjectInteractionAvailable(friend_actor, player));
    Visit();
    EXPECT_EQ(Selected(), "SECOND");
}

TEST_F(HubManagerTest, OutOfHubTalksPlayByNameEvenWhenToldAndNeverCallTheFriend) {
    Dialogues(Talk("HUB", "trigger=\"ENTER_HUB\"") + Talk("CRYPT", "out_of_hub=\"1\""));
    SOActor* friend_actor = Friend(false, "CRYPT");
    for (bool told : {false, true}) {
        SCOPED_TRACE(told);
        profile_.SetAcknowledged(GloomkinModuleHubManager::kProfileArray, "CRYPT", told);
        Visit();
        EXPECT_EQ(Selected(), "CRYPT");
        EXPECT_EQ(hub_->heard, told);
        stage_.stage_time = 2000;
        Frames(1, 0.1f);
        EXPECT_EQ(hub_->friend_marker, nullptr);
        EXPECT_EQ(game_.minimap->markers.Count(), 0);
        EXPECT_EQ(friend_actor->FindPlayingAnimation("want_to_talk"), nullptr);
    }
    // Without a name the friend has nothing to say.
    friend_actor->key_values.SetKeyValueString("dialogue_id", "");
    Visit();
    EXPECT_EQ(Selected(), "");
    const std::vector<std::string> popups = test_support::Texts(test_support::MessageKind::kPopup);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_NE(popups[0].find("no 'dialogue_id' kv set for HUB_FRIEND tagged actor"), std::string::npos);
}

TEST_F(HubManagerTest, TriggersHoldForTheWorldAsTheTableSays) {
    const struct {
        const char* name;
        std::string info;
        int32_t bloodstones, quests_completed, character_seed, new_game;
        bool quest_completed, acknowledged, quest_in_progress;
        bool matches;
    } kCases[] = {
        {"no trigger", "", 0, 0, 0, 0, false, false, false, false},
        {"unknown trigger", "trigger=\"DANCE\"", 0, 0, 0, 0, false, false, false, false},
        {"entering the hub", "trigger=\"ENTER_HUB\"", 0, 0, 0, 0, false, false, false, true},
        {"told already", "trigger=\"ENTER_HUB\"", 0, 0, 0, 0, false, true, false, false},
        {"a quest in progress", "trigger=\"ENTER_HUB\"", 0, 0, 0, 0, false, false, true, false},
        {"no bloodstone", "trigger=\"GOT_BLOODSTONE\"", 0, 0, 0, 0, false, false, false, false},
        {"a bloodstone", "trigger=\"GOT_BLOODSTONE\"", 1, 0, 0, 0, false, false, false, true},
        {"quests completed without specifier", "trigger=\"MIN_QUESTS_COMPLETED\"", 0, 0, 0, 0, false, false, false, true},
        {"too few quests", "trigger=\"MIN_QUESTS_COMPLETED\" trigger_specifier=\"2\"", 0, 1, 0, 0, false, false, false, false},
        {"enough quests", "trigger=\"MIN_QUESTS_COMPLETED\" trigger_specifier=\"2\"", 0, 2, 0, 0, false, false, false, true},
        {"quest not completed", "trigger=\"QUEST_COMPLETED\" trigger_specifier=\"q1\"", 0, 0, 0, 0, false, false, false, false},
        {"quest completed", "trigger=\"QUEST_COMPLETED\" trigger_specifier=\"q1\"", 0, 0, 0, 0, true, false, false, true},
        {"unknown quest", "trigger=\"QUEST_COMPLETED\" trigger_specifier=\"q9\"", 0, 0, 0, 0, true, false, false, false},
        {"a living character", "trigger=\"AFTER_DEATH\"", 0, 0, 5, 0, false, false, false, false},
        {"no living character", "trigger=\"AFTER_DEATH\"", 0, 0, -1, 0, false, false, false, true},
        {"short of the quest's price", "trigger=\"BLOODSTONES_FOR_QUEST\" trigger_specifier=\"q1\"", 2, 0, 0, 0, false, false, false, false},
        {"the quest's price held", "trigger=\"BLOODSTONES_FOR_QUEST\" trigger_specifier=\"q1\"", 3, 0, 0, 0, false, false, false, true},
        {"no trinket", "trigger=\"TRINKETS_FOUND\"", 0, 0, 0, 0, false, false, false, false},
        {"no upgrade table", "trigger=\"SHOP_TUTO\"", 0, 0, 0, 0, false, false, false, false},
        {"no items beyond the defaults", "trigger=\"ITEMS_FOUND\"", 0, 0, 0, 0, false, false, false, false},
        {"another new game", "trigger=\"ENTER_HUB\" require_ng_level=\"1\"", 0, 0, 0, 0, false, false, false, false},
        {"that new game", "trigger=\"ENTER_HUB\" require_ng_level=\"1\"", 0, 0, 0, 1, false, false, false, true},
        {"below the least new game", "trigger=\"ENTER_HUB\" require_min_ng_level=\"2\"", 0, 0, 0, 1, false, false, false, false},
        {"at the least new game", "trigger=\"ENTER_HUB\" require_min_ng_level=\"2\"", 0, 0, 0, 2, false, false, false, true},
    };
    Quest* quest = AddQuest("q1", 3);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Dialogues(Talk("T", c.info));
        ASSERT_EQ(hub_->hub_dialogues.Count(), 1);
        World().currencies.SetCurrencyToValue("BLOODSTONE", c.bloodstones);
        World().data.quests_completed = c.quests_completed;
        World().data.character_seed = c.character_seed;
        World().SetNewGameLevel(c.new_game);
        quest->completed = c.quest_completed;
        profile_.SetAcknowledged(GloomkinModuleHubManager::kProfileArray, "T", c.acknowledged);
        profile_.RemoveArray("saved_quest");
        if (c.quest_in_progress) profile_.SetValue("saved_quest", "current", "QUEST_ID", "q1");
        EXPECT_EQ(hub_->TriggerMatches(hub_->hub_dialogues[0]), c.matches);
    }
}

TEST_F(HubManagerTest, UsePressedWhileALineFadesInDoesNothing) {
    Dialogues(Talk("T", "trigger=\"ENTER_HUB\"", "<node id=\"a\" text=\"One\"/><node id=\"b\" text=\"Two\" talker=\"PLAYER\"/>"));
    SOActor* friend_actor = Friend();
    SOActor* player = Player();
    hub_->OnStageLoaded(&stage_);
    hub_->StartTalk(friend_actor, player);
    const int32_t use = g_game_buttons.use;
    hub_->OnPlayerAction(player, use);
    Frames(2, 0.1f);  // fade 0.6
    hub_->OnPlayerAction(player, use);
    EXPECT_EQ(hub_->line_progress, 1.0f);
    Frames(2, 0.1f);  // fade 1
    hub_->OnPlayerAction(player, use + 1);
    EXPECT_EQ(hub_->line_progress, 1.0f);
    hub_->OnPlayerAction(player, use);
    EXPECT_EQ(hub_->line_progress, -1.0f);
    // The next line fades out the old text and in the new: USE waits for it again.
    Frames(1, 0.1f);
    hub_->OnPlayerAction(player, use);
    EXPECT_EQ(hub_->line_index, 0);
    Frames(2, 0.1f);
    EXPECT_EQ(hub_->line_index, 1);
    EXPECT_EQ(GetActor(hub_->talker), player);
    EXPECT_STREQ(hub_->shown_text.c_str(), "Two");
}

// The stage screen ("Stage", the process's own when it has one) given a UI set holding the HUD's
// bloodstone counter, for the life of the guard; its own set comes back afterwards.
struct BloodstoneCounter {
    BloodstoneCounter() : screen(Screen::FindScreen("Stage")) {
        if (!screen) {
            own.SetName("Stage");
            screen = &own;
        }
        saved = screen->ui_set;
        screen->ui_set = new UISet("ui/Stage.xml");
        screen->ui_set->screen = screen;
        UIComp* comp = new UIComp;
        comp->name = "bloodstones_display";
        comp->UpdateNameHash();
        screen->ui_set->AddComponent(comp);
    }
    ~BloodstoneCounter() {
        delete screen->ui_set;
        screen->ui_set = saved;
    }
    Screen own;
    Screen* screen;
    UISet* saved = nullptr;
};

TEST_F(HubManagerTest, FourPaymentsLeaveAtTheirTimesThenTheTalkIsAcknowledged) {
    BloodstoneCounter counter;
    game_.resources.actor_type_paying_bloodstone = Type("stone.xml");
    Dialogues(Talk("PAY", "trigger=\"ENTER_HUB\"", "<node id=\"a\" text=\"Pay\" unlock_quest=\"q1\"/>"));
    AddQuest("q1", 4);
    World().currencies.SetCurrencyToValue("BLOODSTONE", 4);
    World().data.perma_unlocks = "other";
    SOActor* friend_actor = Friend();
    hub_->OnStageLoaded(&stage_);
    hub_->StartTalk(friend_actor, Player());
    EXPECT_STREQ(World().data.perma_unlocks.c_str(), "other,q1");
    std::vector<float> times;
    const float dt = 0.005f;  // 200 frames a second
    for (int step = 1; step <= 500; step++) {
        const int32_t before = World().GetBloodStones();
        Frames(1, dt);
        if (World().GetBloodStones() < before) times.push_back(step * dt);
    }
    const float expected[] = {0.02f, 0.64f, 1.27f, 1.89f};
    ASSERT_EQ(times.size(), 4u);
    for (int i = 0; i < 4; i++) EXPECT_NEAR(times[i], expected[i], 0.025f) << i;  // each wait ends on a frame
    EXPECT_EQ(World().GetBloodStones(), 0);
    // The payments end before the line: the talk is acknowledged once they are done.
    EXPECT_TRUE(hub_->IsTalking());
    EXPECT_TRUE(Acknowledged("PAY"));
    // Each bloodstone is sent to the friend with the transporter's command.
    int sent = 0;
    for (const StageCommandQueueEntry& entry : stage_.command_queue) {
        if (!entry.target || entry.target->actor_type != game_.resources.actor_type_paying_bloodstone) continue;
        EXPECT_STREQ(GetCommandWordName(entry.command.command_word), "set_transport_pos");
        EXPECT_EQ(GetActor(entry.command.object), friend_actor);
        sent++;
    }
    EXPECT_EQ(sent, 4);
    game_.resources.actor_type_paying_bloodstone = nullptr;
}

TEST_F(HubManagerTest, AQuestIdInsideAnUnlockedIdCountsAsUnlocked) {
    AddQuest("q1", 4);
    const struct {
        const char* name;
        const char* unlocks;
        const char* perma_unlocks;
        int32_t payments;
        const char* perma_after;
    } kCases[] = {
        {"nowhere", "", "", 4, "q1"},
        {"inside a run unlock", "q12", "", 0, ""},
        {"inside a lasting unlock", "", "a,xq1y", 0, "a,xq1y"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        World().data.unlocks = c.unlocks;
        World().data.perma_unlocks = c.perma_unlocks;
        hub_->payments_remaining = 0;
        hub_->payment_timer = 0.0f;
        hub_->UnlockQuest("q1");
        EXPECT_EQ(hub_->payments_remaining, c.payments);
        EXPECT_STREQ(World().data.perma_unlocks.c_str(), c.perma_after);
    }
    // A quest that is not current does nothing.
    hub_->payments_remaining = 0;
    World().data.perma_unlocks = "";
    hub_->UnlockQuest("q7");
    EXPECT_EQ(hub_->payments_remaining, 0);
    EXPECT_STREQ(World().data.perma_unlocks.c_str(), "");
}

TEST_F(HubManagerTest, HubObjectsWaitForTheirRequirements) {
    Dialogues(Talk("EXTRA", "extra=\"1\""));
    Friend();
    hub_->random.Seed(1);
    hub_->OnStageLoaded(&stage_);  // heard, nothing new to say
    const struct {
        const char* name;
        const char* flag;
        bool available;
    } kCases[] = {
        {"no requirement", "plain", true},
        {"items", "interaction_req_items", false},
        {"a trinket", "interaction_req_trinket", false},
        {"a monster met", "interaction_req_enemy_encounter", false},
        {"not mid-quest", "interaction_disabled_mid_quest", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.flag) + ".xml";
        File(file, TypeFile("", "", "<array id=\"CUSTOM_KEY_VALUES\"><node id=\"" + std::string(c.flag) +
                                        "\" type=\"BOOLEAN\" value=\"true\"/></array>"));
        SOActor* object = Spawn(ActorType::LoadActorType(file.c_str()), ACTOR_FLAG_ALIVE, 300, 300);
        EXPECT_EQ(hub_->IsHubObjectInteractionAvailable(object, nullptr), c.available);
    }
    hub_->payments_remaining = 1;
    EXPECT_FALSE(hub_->IsHubObjectInteractionAvailable(nullptr, nullptr));
    hub_->payments_remaining = 0;
}

// The bubble bitmap as each draw finds it: where, how large, and its horizontal texture span.
struct BubbleDraw {
    float x = 0.0f, y = 0.0f, scale = 0.0f, left_u = 0.0f, right_u = 0.0f;
    int count = 0;
};
BubbleDraw g_bubble;
void RecordBubble(dr_bitmap_t* bitmap, const float* x, const float* y, const float*, const float* scale) {
    g_bubble = {*x, *y, *scale, bitmap->source[0], bitmap->source[2], g_bubble.count + 1};
}

TEST_F(HubManagerTest, TheBubbleFollowsTheTalkerAndIsMirroredWhenItGoesLeft) {
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    services_.graphics->DR_Graphics_DrawBitmapRS = RecordBubble;
    dr_bitmap_t bubble{};
    bubble.width = 200;
    bubble.height = 100;
    bubble.source[2] = bubble.source[3] = 1.0f;
    game_.resources.bitmap_dialogue_bubble = &bubble;
    game_.resources.font_small = reinterpret_cast<dr_font_t*>(&bubble);  // only handed on
    Dialogues(Talk("T", "trigger=\"ENTER_HUB\"", "<node id=\"a\" text=\"One\"/><node id=\"b\" text=\"Two\" talker=\"PLAYER\"/>"));
    SOActor* friend_actor = Friend();
    SOActor* player = Player();  // left of the friend
    hub_->OnStageLoaded(&stage_);
    UIComp comp;
    comp.name = "hub_dialogue";
    g_bubble = BubbleDraw();
    EXPECT_FALSE(hub_->OnDrawComponent(&comp));
    EXPECT_EQ(g_bubble.count, 0);  // no talk, no bubble

    hub_->StartTalk(friend_actor, player);
    Frames(1, 0.1f);  // fade 0.3
    DRI_ResetRecordingGraphics();
    hub_->OnDrawComponent(&comp);
    ASSERT_EQ(g_bubble.count, 1);
    std::vector<std::string> texts;
    float alpha = -1.0f;
    for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
        const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
        if (strcmp(call->name, "DrawText") == 0) texts.push_back(call->text);
        if (strcmp(call->name, "SetAlpha") == 0 && alpha < 0.0f) alpha = call->values[0];
    }
    ASSERT_EQ(texts.size(), 2u);  // the line and the hint
    EXPECT_EQ(texts[0], "One");
    EXPECT_NEAR(alpha, 0.3f * 0.3f * (3.0f - 2.0f * 0.3f), 1e-4f);
    const vec3_t anchor = stage_.ProjectStagePointToScreen({200.0f, 200.0f, -130.0f});
    const bool right = anchor.x > 0.5f * ScreenManager::Instance().virtual_width;
    const float half = 0.5f * 200.0f * ScreenManager::Instance().ui_scale;
    EXPECT_NEAR(g_bubble.x, anchor.x + (right ? -half : half) + ScreenManager::Instance().offset_x, 0.01f);
    EXPECT_EQ(g_bubble.left_u, right ? 1.0f : 0.0f);

    // The player's line: the player stands left of the friend, so the bubble goes left, mirrored.
    Frames(3, 0.1f);
    hub_->OnPlayerAction(player, g_game_buttons.use);
    Frames(3, 0.1f);
    ASSERT_EQ(GetActor(hub_->talker), player);
    hub_->OnDrawComponent(&comp);
    EXPECT_EQ(g_bubble.left_u, 1.0f);
    EXPECT_EQ(g_bubble.right_u, 0.0f);
    EXPECT_EQ(bubble.source[0], 0.0f);  // the bitmap itself stays as it was
    EXPECT_EQ(bubble.source[2], 1.0f);
    game_.resources.bitmap_dialogue_bubble = nullptr;
    game_.resources.font_small = nullptr;
}

}  // namespace hub_manager_test
