// The achievement manager on in-memory definitions and a profile of the test's own: what an
// unlock writes, reports, plays and queues (new, repeated, hidden, unknown), the platform's
// log-in and report events with a platform id of its own, re-reporting, the notification
// queue's timing, the four script functions and the achievements module's unlocks reaching the
// manager through the game core's slot.
#include "game/saves/achievement_manager.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/audio_input_services/audio/audio_manager.h"
#include "engine/audio_input_services/audio/sound.h"
#include "engine/core/dr_event.h"
#include "engine/core/event_queue.h"
#include "engine/data/data_manager.h"
#include "engine/data/profile.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/screens/achievement_services.h"
#include "framework/screens/localization_manager.h"
#include "framework/screens/screen_manager.h"
#include "framework/script/squirrel_manager.h"
#include "game/modules/achievements_module.h"
#include "game/levelgen/quest.h"
#include "game/modules/gloomkin_game.h"
#include "game/saves/save_services.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/project_resources.h"

namespace achievement_manager_test {

using test_support::MessageKind;

#define PROLOG "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"

// FIRST has its own platform id under "gc_id" and an icon of its own; GOAL has a goal amount.
const char* const kDefinitions = PROLOG
    "<root><array id=\"ACHIEVEMENTS\">"
    "<node id=\"FIRST\" name=\"First Blood\" desc_pre=\"Kill one.\" icon=\"ui/gfx/first.png\" gc_id=\"first_blood\"/>"
    "<node id=\"GOAL\" name=\"Goal\" desc_pre=\"Collect.\" goal_amount=\"25\"/>"
    "<node id=\"NG\" name=\"New Game\" desc_pre=\"Again.\"/>"
    "<node id=\"EVADER\" name=\"Evader\" desc_pre=\"No hit.\"/>"
    "</array></root>";

struct World {
    std::set<std::string> features;
    const char* gamecenter_tag = nullptr;
    bool developer = false;
    bool can_show_view = false;
    int views_shown = 0;
    std::vector<std::string> reports;  // platform ids, in order
    int sounds_played = 0;
    std::vector<std::string> loaded_bitmaps;
    int released_bitmaps = 0;
    dr_sound_t sound{};
    dr_bitmap_t bitmap{};
};

World& W() {
    static World world;
    return world;
}

bool FeatureListed(const char* token) { return token && W().features.count(token) > 0; }
bool Developer() { return W().developer; }
const char* (*g_real_call)(const char*, const char*) = nullptr;
const char* FakeCall(const char* command, const char* argument) {
    if (command && argument && strcmp(command, "GetProductValue") == 0) {
        return strcmp(argument, "gamecenter_tag") == 0 ? W().gamecenter_tag : nullptr;
    }
    return g_real_call ? g_real_call(command, argument) : nullptr;
}
void RecordReport(int player, const char* id) {
    EXPECT_EQ(player, 0);
    W().reports.push_back(id ? id : "<null>");
}
bool CanShowView() { return W().can_show_view; }
void ShowView(int) { W().views_shown++; }
dr_sound_t* GetSound(const char* name) {
    return name && strcmp(name, "sfx/achievement-unlock") == 0 ? &W().sound : nullptr;
}
uint64_t PlaySound(dr_sound_t* sound, float, float, float) {
    EXPECT_EQ(sound, &W().sound);
    W().sounds_played++;
    return 1;
}
dr_bitmap_t* LoadBitmap(const char* name, int cache_mode) {
    EXPECT_EQ(cache_mode, 4);
    W().loaded_bitmaps.push_back(name);
    return &W().bitmap;
}
void ReleaseBitmap(dr_bitmap_t*) { W().released_bitmaps++; }

dr_event_t LoginEvent(bool success, const char* player_id) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_PLAYER_LOGIN);
    event.player_login.logged_in = success ? 1 : 0;
    event.player_login.player_id = player_id;
    return event;
}

dr_event_t ReportEvent(bool success, const char* platform_id) {
    dr_event_t event;
    DR_InitEvent(&event, DR_EVENT_BLOCK_18);
    AchievementReportEvent report{DR_EVENT_BLOCK_18, static_cast<uint8_t>(success ? 1 : 0), platform_id};
    memcpy(&event, &report, sizeof report);
    return event;
}

class AchievementManagerTest : public testing::Test {
protected:
    void SetUp() override {
        W() = World();
        services_.Start(Developer);
        services_.engine->Set(&dr_api_t::DR_ProductFeatureExists, FeatureListed);
        g_real_call = dr->DR_Call;
        services_.engine->Set(&dr_api_t::DR_Call, FakeCall);
        dr_achievements_api_t* achievements = services_.engine->Patch(&dr_api_t::achievements);
        achievements->DR_Achievements_UnlockAchievement = RecordReport;
        achievements->DR_Achievements_CanShowAchievements = CanShowView;
        achievements->DR_Achievements_ShowAchievements = ShowView;
        dr_audio_api_t* audio = services_.engine->Patch(&dr_api_t::audio);
        audio->DR_Audio_GetSound = GetSound;
        audio->DR_Audio_PlaySound = PlaySound;
        services_.graphics->DR_Graphics_LoadBitmap = LoadBitmap;
        services_.graphics->DR_Graphics_ReleaseBitmap = ReleaseBitmap;
        ui_test::UIServices::Files()[AchievementManager::kDefinitionFile] = kDefinitions;
        profile_.time_active = 4321;
        Profile::SetCurrent(&profile_);
    }
    void TearDown() override {
        Manager().Shutdown();
        Profile::SetCurrent(nullptr);
        DataManager::GetProgramInstance().UnloadDatabaseByName(AchievementManager::kDefinitionFile);
        services_.Stop();
        W() = World();
    }

    static AchievementManager& Manager() { return AchievementManager::Instance(); }
    const char* Value(const char* id, const char* key) const {
        return profile_.GetValue(AchievementManager::kArray, id, key);
    }
    std::string Text(const char* id, const char* key) const {
        const char* value = Value(id, key);
        return value ? value : "<none>";
    }

    // The script's answer in the main machine's global r.
    static void RunScript(const std::string& line) {
        SquirrelManager& scripts = SquirrelManager::Instance();
        ASSERT_TRUE(scripts.ExecString(scripts.GetMainVM(), ("::r <- " + line + ";").c_str())) << line;
    }
    static SQInteger ScriptInteger() {
        HSQUIRRELVM vm = SquirrelManager::Instance().GetMainVM();
        const SQInteger top = sq_gettop(vm);
        sq_pushroottable(vm);
        sq_pushstring(vm, "r", -1);
        SQInteger value = -1;
        SQBool flag = SQFalse;
        if (SQ_SUCCEEDED(sq_get(vm, -2))) {
            if (sq_gettype(vm, -1) == OT_BOOL) {
                sq_getbool(vm, -1, &flag);
                value = flag ? 1 : 0;
            } else {
                sq_getinteger(vm, -1, &value);
            }
        }
        sq_settop(vm, top);
        return value;
    }

    ui_test::UIServices services_;
    DMDatabase database_;
    Profile profile_{&database_};
};

TEST_F(AchievementManagerTest, ANewUnlockIsRecordedReportedOnceAndAnnouncedWithSoundAndOneNotification) {
    ASSERT_TRUE(Manager().Init());
    Manager().UnlockAchievement("NG");
    EXPECT_EQ(Text("NG", "tag"), "1");
    EXPECT_EQ(Text("NG", "time_unlocked"), "4321");
    EXPECT_EQ(Text("NG", "game_center_ack"), "0");
    EXPECT_EQ(W().reports, std::vector<std::string>({"NG"}));
    EXPECT_EQ(W().sounds_played, 1);
    ASSERT_EQ(Manager().notifications.Count(), 1);
    EXPECT_STREQ(Manager().notifications[0]->name.c_str(), "New Game");
    EXPECT_EQ(W().loaded_bitmaps, std::vector<std::string>({"achievements/NG.png"}));
    EXPECT_TRUE(profile_.modified);
}

TEST_F(AchievementManagerTest, ARepeatOnlyClearsTheAcknowledgementAndReportsAgainOnlyWhenAsked) {
    const struct {
        bool multiple;
        std::vector<std::string> reports;
    } cases[] = {{false, {"NG"}}, {true, {"NG", "NG"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.multiple);
        W().features.clear();
        W().reports.clear();
        W().sounds_played = 0;
        if (c.multiple) W().features.insert("SEND_ACHIEVEMENTS_MULTIPLE_TIMES");
        database_.DeleteArrays();
        Manager().Shutdown();
        ASSERT_TRUE(Manager().Init());
        Manager().UnlockAchievement("NG");
        profile_.SetValue(AchievementManager::kArray, "NG", "game_center_ack", "1");
        profile_.time_active = 9999;
        Manager().UnlockAchievement("NG");
        EXPECT_EQ(Text("NG", "game_center_ack"), "0");
        EXPECT_EQ(Text("NG", "time_unlocked"), "4321");
        EXPECT_EQ(W().reports, c.reports);
        EXPECT_EQ(W().sounds_played, 1);
        EXPECT_EQ(Manager().notifications.Count(), 1);
        profile_.time_active = 4321;
    }
}

TEST_F(AchievementManagerTest, HiddenNotificationsStillRecordAndReportButShowAndPlayNothing) {
    W().features.insert("HIDE_ACHIEVEMENT_NOTIFICATIONS");
    ASSERT_TRUE(Manager().Init());
    Manager().UnlockAchievement("NG");
    EXPECT_EQ(Text("NG", "tag"), "1");
    EXPECT_EQ(W().reports, std::vector<std::string>({"NG"}));
    EXPECT_EQ(W().sounds_played, 0);
    EXPECT_EQ(Manager().notifications.Count(), 0);
    EXPECT_TRUE(W().loaded_bitmaps.empty());
}

TEST_F(AchievementManagerTest, AnUnknownIdChangesNothingAndPopsUpOnlyInDeveloperMode) {
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        W().developer = developer;
        test_support::ClearMessages();
        Manager().Shutdown();
        ASSERT_TRUE(Manager().Init());
        Manager().UnlockAchievement("MISSING");
        EXPECT_EQ(profile_.GetNodeCount(AchievementManager::kArray), 0);
        EXPECT_TRUE(W().reports.empty());
        const char* const popup = "AchievementManager::UnlockAchievement: Unknown Achievement id 'MISSING'";
        const std::vector<std::string> expected = developer ? std::vector<std::string>{popup} : std::vector<std::string>{};
        EXPECT_EQ(test_support::Texts(MessageKind::kPopup), expected);
    }
}

TEST_F(AchievementManagerTest, WithoutTheFileOrItsArrayNothingStartsAndNothingIsUnlocked) {
    const char* const files[] = {nullptr, PROLOG "<root><array id=\"OTHER\"><node id=\"NG\"/></array></root>"};
    for (const char* file : files) {
        SCOPED_TRACE(file ? "no array" : "no file");
        DataManager::GetProgramInstance().UnloadDatabaseByName(AchievementManager::kDefinitionFile);
        if (file) {
            ui_test::UIServices::Files()[AchievementManager::kDefinitionFile] = file;
        } else {
            ui_test::UIServices::Files().erase(AchievementManager::kDefinitionFile);
        }
        EXPECT_FALSE(Manager().Init());
        Manager().UnlockAchievement("NG");
        EXPECT_FALSE(Manager().IsAchievementUnlocked("NG"));
        dr_event_t login = LoginEvent(true, "player-7");
        EXPECT_FALSE(Manager().HandleEvent(&login));
        EXPECT_EQ(profile_.GetNodeCount(AchievementManager::kArray), 0);
        EXPECT_EQ(SquirrelManager::Instance().FindFunction("Achievements_UnlockAchievement"), nullptr);
    }
}

TEST_F(AchievementManagerTest, AnOwnPlatformIdIsReportedAndItsResultMapsBackToTheGameId) {
    W().gamecenter_tag = "gc_id";
    ASSERT_TRUE(Manager().Init());
    Manager().UnlockAchievement("FIRST");
    Manager().UnlockAchievement("NG");  // no "gc_id": known by its game id
    EXPECT_EQ(W().reports, std::vector<std::string>({"first_blood", "NG"}));
    EXPECT_EQ(W().loaded_bitmaps, std::vector<std::string>({"ui/gfx/first.png", "achievements/NG.png"}));

    const struct {
        bool success;
        const char* reported;
        const char* id;        // whose acknowledgement is checked
        const char* ack;       // after the event
    } cases[] = {
        {false, "first_blood", "FIRST", "0"},
        {true, "first_blood", "FIRST", "1"},
        {true, "NG", "NG", "1"},
        {true, "GOAL", "GOAL", "1"},  // reported by the platform before any unlock here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        dr_event_t event = ReportEvent(c.success, c.reported);
        EXPECT_TRUE(Manager().HandleEvent(&event));
        EXPECT_EQ(Text(c.id, "game_center_ack"), c.ack);
        if (c.success) {
            EXPECT_EQ(Text(c.id, "tag"), "1");
        }
    }
    dr_event_t unknown = ReportEvent(true, "nobody");
    EXPECT_TRUE(Manager().HandleEvent(&unknown));
    EXPECT_FALSE(profile_.HasNode(AchievementManager::kArray, "nobody"));
    dr_event_t other;
    DR_InitEvent(&other, DR_EVENT_KEY_DOWN);
    EXPECT_FALSE(Manager().HandleEvent(&other));
}

TEST_F(AchievementManagerTest, ALoginStoresThePlayerAndReportsOnlyTheUnacknowledgedOnes) {
    const struct {
        bool success;
        bool no_syncing;
        const char* uid;
        std::vector<std::string> reports;
    } cases[] = {
        {true, false, "player-7", {"NG"}},
        {false, false, nullptr, {"NG"}},
        {true, true, "player-7", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.success) + std::to_string(c.no_syncing));
        database_.DeleteArrays();
        W().features.clear();
        if (c.no_syncing) W().features.insert("NO_ACHIEVEMENT_SYNCING_ON_AUTHENTICATION");
        Manager().Shutdown();
        ASSERT_TRUE(Manager().Init());
        Manager().UnlockAchievement("FIRST");
        Manager().UnlockAchievement("NG");
        profile_.SetValue(AchievementManager::kArray, "FIRST", "game_center_ack", "1");
        W().reports.clear();
        dr_event_t login = LoginEvent(c.success, "player-7");
        EXPECT_TRUE(Manager().HandleEvent(&login));
        const char* uid = profile_.GetValue("GAME_CENTER", "profile", "uid");
        EXPECT_STREQ(uid ? uid : nullptr, c.uid);
        EXPECT_EQ(W().reports, c.reports);
    }
    // The full re-report the loading screen asks for takes the acknowledged ones too.
    W().reports.clear();
    Manager().SyncWithPlatform(false);
    EXPECT_EQ(W().reports, std::vector<std::string>({"FIRST", "NG"}));
}

TEST_F(AchievementManagerTest, NotificationsShowOneAtATimeEachForItsLifetime) {
    ASSERT_TRUE(Manager().Init());
    for (const char* id : {"FIRST", "GOAL", "NG"}) Manager().UnlockAchievement(id);
    ASSERT_EQ(Manager().notifications.Count(), 3);
    // Quarter-second frames: a notification stays through 2.75 seconds (11 frames) and leaves
    // on the 12th, long before its slide-out would end at 2.85 seconds.
    std::vector<std::string> shown;
    int frames = 0;
    while (Manager().notifications.Count() > 0 && frames < 100) {
        shown.push_back(Manager().notifications[0]->name.c_str());
        Manager().UpdateNotifications(0.25f);
        frames++;
    }
    EXPECT_EQ(frames, 36);
    ASSERT_EQ(shown.size(), 36u);
    for (int i = 0; i < 36; i++) {
        const char* expected = i < 12 ? "First Blood" : i < 24 ? "Goal" : "New Game";
        EXPECT_EQ(shown[i], expected) << "frame " << i;
    }
    EXPECT_EQ(W().released_bitmaps, 3);
    Manager().UpdateNotifications(1.0f);  // an empty queue stays empty
    EXPECT_EQ(Manager().notifications.Count(), 0);
}

TEST_F(AchievementManagerTest, TheScriptFunctionsAnswerAsTabled) {
    ASSERT_TRUE(Manager().Init());
    RunScript("Achievements_UnlockAchievement(\"GOAL\")");
    EXPECT_EQ(Text("GOAL", "tag"), "1");
    test_support::ClearMessages();
    const struct {
        const char* call;
        SQInteger result;
        const char* popup;
    } cases[] = {
        {"Achievements_IsAchievementUnlocked(\"GOAL\")", 1, nullptr},
        {"Achievements_IsAchievementUnlocked(\"NG\")", 0, nullptr},
        {"Achievements_GetAchievementGoalAmount(\"GOAL\")", 25, nullptr},
        {"Achievements_GetAchievementGoalAmount(\"NG\")", 0, "Missing achievement goal value for 'NG'!"},
        {"Achievements_GetAchievementGoalAmount(\"MISSING\")", 0, "Missing achievement goal value for 'MISSING'!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        test_support::ClearMessages();
        RunScript(c.call);
        EXPECT_EQ(ScriptInteger(), c.result);
        const std::vector<std::string> popups = test_support::Texts(MessageKind::kPopup);
        EXPECT_EQ(popups, c.popup ? std::vector<std::string>{c.popup} : std::vector<std::string>{});
    }
    const ScriptFunctionRecord* record = SquirrelManager::Instance().FindFunction("Achievements_ShowAchievementsView");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->help,
                 "Opens achievements view. This can be either native platform achievement view, or framework "
                 "Achievements screen.");
    // The platform's own view when it has one; else a log line while no "Achievements" screen exists.
    W().can_show_view = true;
    RunScript("Achievements_ShowAchievementsView()");
    EXPECT_EQ(W().views_shown, 1);
    W().can_show_view = false;
    test_support::ClearMessages();
    RunScript("Achievements_ShowAchievementsView()");
    EXPECT_EQ(W().views_shown, 1);
    EXPECT_EQ(test_support::Texts(MessageKind::kLog),
              std::vector<std::string>({"AchievementManager: no \"Achievements\" screen to show."}));
}

TEST_F(AchievementManagerTest, BeforeStartTheScriptsGetFalseAndZeroWithTheGoalPopup) {
    EXPECT_FALSE(Manager().IsAchievementUnlocked("GOAL"));
    EXPECT_EQ(Manager().GetAchievementGoalAmount("GOAL"), 0);
    EXPECT_EQ(test_support::Texts(MessageKind::kPopup),
              std::vector<std::string>({"Missing achievement goal value for 'GOAL'!"}));
}

TEST_F(AchievementManagerTest, TheAchievementsModuleUnlocksThroughTheSlotTheSavesFill) {
    ASSERT_TRUE(Manager().Init());
    GloomkinGame& game = GloomkinGame::Instance();
    GloomkinModuleAchievements module(&game);
    Quest quest;
    quest.id = "CRYPT_1";
    // A won quest without a hit taken asks for EVADER (and others this file does not define).
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        if (installed) InstallSaveServices(&game.services);
        module.OnQuestStarted(&quest);
        module.OnQuestCompleted(&quest, 0);
        RemoveSaveServices(&game.services);
        EXPECT_EQ(Text("EVADER", "tag"), installed ? "1" : "<none>");
        EXPECT_EQ(W().reports, installed ? std::vector<std::string>({"EVADER"}) : std::vector<std::string>());
    }
    EXPECT_EQ(game.services.unlock_achievement, nullptr);
}

TEST_F(AchievementManagerTest, TheScreenManagerReachesTheManagerThroughTheSlotsTheSavesFill) {
    ASSERT_TRUE(Manager().Init());
    Manager().UnlockAchievement("NG");
    ScreenManager& screens = ScreenManager::Instance();
    dr_event_t login = LoginEvent(true, "player-9");
    for (bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        if (installed) InstallSaveServices(&GloomkinGame::Instance().services);
        screens.HandleEvent(&login);
        screens.UpdateScreens(3.0f);
        RemoveSaveServices(&GloomkinGame::Instance().services);
        const char* uid = profile_.GetValue("GAME_CENTER", "profile", "uid");
        EXPECT_STREQ(uid ? uid : "<none>", installed ? "player-9" : "<none>");
        EXPECT_EQ(Manager().notifications.Count(), installed ? 0 : 1);
    }
    EXPECT_EQ(GetAchievementServices().update_notifications, nullptr);
}

TEST_F(AchievementManagerTest, TheTextCollectionGetsEveryNameAndDescriptionBetweenBlankLines) {
    LocalizationManager& localization = LocalizationManager::Instance();
    localization.enabled = true;
    Manager().CollectTexts();  // needs no start: the file is read for it
    std::vector<std::string> rows;
    for (int i = 0; i < localization.GetEntryCount(); i++) {
        const LocalizationEntry* entry = localization.GetEntry(i);
        rows.push_back(entry->comment ? std::string("#") + entry->comment : entry->source ? entry->source : "?");
    }
    localization.Shutdown();
    localization.enabled = false;
    EXPECT_EQ(rows, std::vector<std::string>({"#@", "#Achievement texts", "First Blood", "Kill one.", "Goal", "Collect.",
                                              "New Game", "Again.", "Evader", "No hit.", "#@"}));
}

TEST_F(AchievementManagerTest, TheProjectFileHasIconsSoundAndTranslationsForEveryAchievement) {
    const char* const file = AchievementManager::kDefinitionFile;
    ui_test::UIServices::Files()[file] = ProjectResource(file);
    W().gamecenter_tag = "gamecenter_id";
    ASSERT_TRUE(Manager().Init());
    const DMArray* definitions = Manager().definitions;
    ASSERT_GE(definitions->GetNodeCount(), 3);
    int own_platform_ids = 0;
    for (int i = 0; i < definitions->GetNodeCount(); i++) {
        const DMNode* node = definitions->GetNodeAt(i);
        const std::string id = node->GetValue("id");
        SCOPED_TRACE(id);
        EXPECT_FALSE(ProjectResource(("achievements/" + id + ".png").c_str()).empty());
        for (const char* language : {"en", "fi"}) {
            const std::string path = std::string("localizations/") + language + "/language.xml";
            const std::string texts = ProjectResource(path.c_str());
            for (const char* key : {"name", "desc_pre"}) {
                EXPECT_NE(texts.find(std::string("id = \"") + node->GetValue(key) + "\""), std::string::npos)
                    << language << " " << key;
            }
        }
        if (strcmp(Manager().GetPlatformId(node), id.c_str()) != 0) own_platform_ids++;
    }
    EXPECT_EQ(own_platform_ids, 1);
    EXPECT_FALSE(ProjectResource("sfx/achievement-unlock.wav").empty());
}

}  // namespace achievement_manager_test
