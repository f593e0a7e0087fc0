// The bosses' lines: reading "taunts.xml", the choice by boss tag, day, biome and actor type
// avoiding the recent lines, the boss introduction at the stage view set-up (sound, line, camera
// focus) and the bubble over the boss.
#include <gtest/gtest.h>

#include <string.h>

#include <cmath>

#include <string>
#include <vector>

#include "engine/core/program.h"
#include "engine/data/data_manager.h"
#include "engine/data/tags.h"
#include "engine/graphics/services/bitmap.h"
#include "framework/actors/actor_animation.h"
#include "framework/actors/actor_type.h"
#include "framework/actors/so_actor.h"
#include "framework/ai/ai_state.h"
#include "framework/physics/spatial/spatial_database.h"
#include "framework/services/game_settings.h"
#include "framework/stage/objects/so_camera.h"
#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "game/levelgen/biome.h"
#include "game/modules/actor_cache_module.h"
#include "game/modules/gloomkin_game.h"
#include "game/modules/gloomkin_settings_cache.h"
#include "game/modules/taunt_list.h"
#include "tests/framework/ui/ui_test_services.h"
#include "tests/support/recording_graphics.h"

namespace taunt_list_test {

int g_sounds = 0;  // sounds started through the audio service
uint64_t RecordSound(dr_sound_t*, float, float, float) { return ++g_sounds; }

class TauntListTest : public testing::Test {
public:
    void SetUp() override {
        services_.Start();
        ui_test::UIServices::Files()["game_settings.xml"] =
            "<?xml version=\"1.0\"?>\n<root><array id=\"GAME_SETTINGS\"></array></root>";
        GameSettings::Instance().Load(new GloomkinSettingsCache);
        FillStageDataExports(&DRI_DataExports);
        program_.parameters.width = 800;
        program_.parameters.height = 600;
        previous_ = DRI_Program;
        DRI_Program = &program_;
        stage_.Initialize(20, 20, false, 2);
        if (!stage_.active_camera->spatial_link) stage_.spatial_database->Add(stage_.active_camera);
        services_.engine->Patch(&dr_api_t::audio)->DR_Audio_PlaySound = RecordSound;
        g_sounds = 0;
        ActorAnimation* taunt = new ActorAnimation;
        taunt->id = "taunt";
        taunt->length = 6.0f;
        taunter_type_.animations.Add(taunt);
    }
    void TearDown() override {
        game_.camera.camera.ClearEffects();
        GloomkinGame::Instance().actor_cache->OnStageLeave(nullptr, &stage_);
        for (SOActor* actor : actors_) {
            actor->animation_tracks.Clear();
            delete actor->ai_state;
            actor->ai_state = nullptr;
            actor->actor_type = nullptr;
            if (actor->spatial_link) stage_.spatial_database->Remove(actor);
        }
        if (stage_.active_camera && stage_.active_camera->spatial_link)
            stage_.spatial_database->Remove(stage_.active_camera);
        if (Stage::GetActive() == &stage_) Stage::SetActive(nullptr);
        stage_.Free();
        DRI_Program = previous_;
        ClearStageDataExports(&DRI_DataExports);
        GameSettings::Instance().DeleteCache();
        DataManager::GetProgramInstance().UnloadDatabaseByName("game_settings.xml");
        DataManager::GetProgramInstance().UnloadDatabaseByName(TauntList::kFile);
        services_.Stop();
    }
    // A living UNIT at the point with the tag (none for null).
    SOActor* Unit(const char* tag, float x = 300, float y = 300) {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_ACTOR;
        info.position[0] = x, info.position[1] = y;
        SOActor* actor = static_cast<SOActor*>(stage_.CreateStageObject(info));
        stage_.FinishStageObjectCreation(actor, false);
        if (!actor->spatial_link) stage_.spatial_database->Add(actor);
        GloomkinAIState* state = new GloomkinAIState;
        state->actor_kind = ACTOR_KIND_UNIT;
        actor->ai_state = state;
        actor->state = ACTOR_STATE_ALIVE;
        actor->attributes.hit_points = 10.0f;
        if (tag) actor->tags.SetTag(TagRegistry::GetTagById(tag));
        actors_.push_back(actor);
        return actor;
    }
    static Taunt Line(const char* text, bool boss) {
        Taunt taunt;
        taunt.text = text;
        taunt.boss = boss;
        return taunt;
    }
    static std::string Said(const SOActor* actor) { return actor->key_values.GetKeyValueString("taunt", "-"); }

    ui_test::UIServices services_;
    dr_program_t program_{};
    dr_program_t* previous_ = nullptr;
    StageObjectAllocator allocator_;
    Stage stage_;
    ActorType taunter_type_{"actors/test-taunter.xml"};
    ActorType other_type_{"actors/test-other.xml"};
    std::vector<SOActor*> actors_;
    GloomkinGame game_;
};

TEST_F(TauntListTest, LoadReadsEveryLineWithItsDefaults) {
    // An earlier test of the binary may have read the real file: the test's own is read afresh.
    DataManager::GetProgramInstance().UnloadDatabaseByName(TauntList::kFile);
    ui_test::UIServices::Files()[TauntList::kFile] =
        "<?xml version=\"1.0\"?>\n<root><array id=\"a\">"
        "<node text=\"first\" boss=\"TRUE\" min_day=\"2\" max_day=\"9\"/>"
        "<node text=\"second\" boss=\"yes\" require_actortype=\"actors/taunt-test-only.xml\"/>"
        "<node/>"
        "<node text=\"nowhere\" require_biome=\"no-such-biome\"/>"
        "</array></root>";
    ASSERT_EQ(ActorType::FindActorType("actors/taunt-test-only.xml"), nullptr);
    TauntList list;
    list.recent.Add(0);
    list.Load();
    // The missing type is made, unread, and listed.
    ActorType* made = ActorType::FindActorType("actors/taunt-test-only.xml");
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->IsDataLoaded());
    ASSERT_EQ(list.taunts.Count(), 4);
    EXPECT_TRUE(list.recent.Count() == 0);
    const struct {
        const char* text;
        bool boss;
        int32_t min_day, max_day;
        bool typed;
        bool biome_missing;
    } expected[] = {{"first", true, 2, 9, false, false},
                    {"second", false, -1, -1, true, false},
                    {"", false, -1, -1, false, false},
                    {"nowhere", false, -1, -1, false, true}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const Taunt& taunt = list.taunts[i];
        EXPECT_STREQ(taunt.text.c_str(), expected[i].text);
        EXPECT_EQ(taunt.boss, expected[i].boss);
        EXPECT_EQ(taunt.min_day, expected[i].min_day);
        EXPECT_EQ(taunt.max_day, expected[i].max_day);
        EXPECT_EQ(taunt.require_actor_type, expected[i].typed ? made : nullptr);
        EXPECT_EQ(taunt.biome_missing, expected[i].biome_missing);
    }
    ActorType::RemoveFromList(made, true);
}

TEST_F(TauntListTest, TheChoiceFitsTheActorAndAvoidsTheLastLines) {
    Biome crypts, sewers;
    crypts.id = "crypts";
    sewers.id = "sewers";
    Taunt early = Line("early", true);
    early.max_day = 3;
    Taunt unlimited = Line("unlimited", true);
    unlimited.max_day = 0;
    Taunt late = Line("late", true);
    late.min_day = 10;
    Taunt in_crypts = Line("crypts", true);
    in_crypts.require_biome = &crypts;
    Taunt own_type = Line("own type", true);
    own_type.require_actor_type = &taunter_type_;
    const struct {
        const char* what;
        std::vector<Taunt> lines;
        std::vector<int32_t> recent;
        const char* tag;
        int32_t day;
        const Biome* biome;
        const char* said;  // "-": nothing set
    } cases[] = {
        {"a single fitting line even when just said", {Line("a", true)}, {0}, "BOSS", 1, nullptr, "a"},
        {"of two, the one not said last", {Line("a", true), Line("b", true)}, {0}, "BOSS", 1, nullptr, "b"},
        {"the newest recent line goes first", {Line("a", true), Line("b", true), Line("c", true)}, {1, 0, 2}, "BOSS",
         1, nullptr, "b"},
        {"max_day 0 has no upper limit", {unlimited}, {}, "BOSS", 50, nullptr, "unlimited"},
        {"past max_day", {early}, {}, "BOSS", 4, nullptr, "-"},
        {"on max_day", {early}, {}, "BOSS", 3, nullptr, "early"},
        {"before min_day", {late}, {}, "BOSS", 9, nullptr, "-"},
        {"a boss line for a revenge target", {Line("a", true)}, {}, "REVENGE_TARGET", 1, nullptr, "-"},
        {"another line for a boss", {Line("a", false)}, {}, "BOSS", 1, nullptr, "-"},
        {"another line for a revenge target", {Line("a", false)}, {}, "REVENGE_TARGET", 1, nullptr, "a"},
        {"the required biome", {in_crypts}, {}, "BOSS", 1, &crypts, "crypts"},
        {"another biome", {in_crypts}, {}, "BOSS", 1, &sewers, "-"},
        {"the required actor type", {own_type}, {}, "BOSS", 1, nullptr, "own type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TauntList list;
        for (const Taunt& line : c.lines) list.taunts.Add(line);
        for (int32_t index : c.recent) list.recent.Add(index);
        SOActor* actor = Unit(c.tag);
        actor->actor_type = &taunter_type_;
        list.ChooseTaunt(actor, c.day, c.biome);
        EXPECT_EQ(Said(actor), c.said);
    }
    // Another actor type misses the required one.
    TauntList list;
    list.taunts.Add(own_type);
    SOActor* other = Unit("BOSS");
    other->actor_type = &other_type_;
    list.ChooseTaunt(other, 1, nullptr);
    EXPECT_EQ(Said(other), "-");
}

TEST_F(TauntListTest, TheRecentListKeepsTheLastFiveChoices) {
    TauntList list;
    for (const char* text : {"a", "b", "c", "d", "e", "f", "g"}) list.taunts.Add(Line(text, true));
    SOActor* boss = Unit("BOSS");
    std::vector<std::string> said;
    for (int i = 0; i < 7; i++) {
        list.ChooseTaunt(boss, 1, nullptr);
        said.push_back(Said(boss));
    }
    ASSERT_EQ(list.recent.Count(), TauntList::kRecentKept);
    // Each of the first six differs from the five before it: with seven lines, six choices
    // say six different lines.
    for (size_t i = 0; i < 6; i++) {
        for (size_t j = 0; j < i; j++) EXPECT_NE(said[i], said[j]) << i << " " << j;
    }
}

TEST_F(TauntListTest, TheBossIntroductionSoundsTauntsAndHoldsTheFocusForTheTaunt) {
    game_.resources.sound_boss_intro = reinterpret_cast<dr_sound_t*>(0x10);  // only handed on
    game_.taunts.taunts.Add(Line("I see you", true));
    game_.camera.OnGameStart();
    SOActor* boss = Unit("BOSS");
    boss->actor_type = &taunter_type_;
    game_.OnCameraUpdate(nullptr, &stage_, nullptr);
    EXPECT_EQ(g_sounds, 1);
    EXPECT_EQ(Said(boss), "I see you");
    EXPECT_NE(boss->FindPlayingAnimation("taunt"), nullptr);
    // It faces the camera: its angle is the camera's turned half round.
    const float facing = stage_.active_camera->transform.GetAngle() + 3.14159265f;
    EXPECT_NEAR(std::cos(boss->transform.GetAngle()), std::cos(facing), 1e-4f);
    EXPECT_NEAR(std::sin(boss->transform.GetAngle()), std::sin(facing), 1e-4f);
    EXPECT_EQ(game_.camera.camera.focus.Get(), boss);
    // Half the 6 s taunt and a moment.
    EXPECT_NEAR(game_.camera.camera.GetFocusTime(), 3.98f, 1e-4f);

    // A level without boss or revenge target: no sound, the focus cleared.
    boss->tags.ClearTag(TagRegistry::GetTagById("BOSS"));
    g_sounds = 0;
    game_.OnCameraUpdate(nullptr, &stage_, nullptr);
    EXPECT_EQ(g_sounds, 0);
    EXPECT_EQ(game_.camera.camera.focus.Get(), nullptr);
    EXPECT_EQ(game_.camera.camera.GetFocusTime(), 0.0f);
    game_.resources.sound_boss_intro = nullptr;
}

TEST_F(TauntListTest, TheBubbleShowsTheLineWhileTheBossTaunts) {
    DRI_FillRecordingShapeAndTextSlots(services_.graphics);
    GloomkinResourceCache& resources = GloomkinGame::Instance().resources;
    dr_bitmap_t bubble{};
    bubble.width = 220;
    resources.bitmap_taunt_bubble = &bubble;
    dr_font_t* saved_font = resources.font_small;
    resources.font_small = reinterpret_cast<dr_font_t*>(&bubble);  // only handed on
    SOActor* boss = Unit("BOSS");
    boss->actor_type = &taunter_type_;
    boss->key_values.SetKeyValueString("taunt", "Kneel");
    // Play starts for it: the actor cache makes it the level's boss.
    GloomkinModuleActorCache& cache = *GloomkinGame::Instance().actor_cache;
    cache.OnActorGameStart(boss);
    ASSERT_EQ(cache.GetBoss(), boss);
    const struct {
        const char* what;
        bool taunting;
        int texts;
    } cases[] = {{"not taunting", false, 0}, {"taunting", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.taunting) boss->PlayAnimation("taunt")->blend_weight = 0.5f;
        DRI_ResetRecordingGraphics();
        game_.taunts.DrawBubble(&stage_);
        std::vector<std::string> texts;
        float alpha = -1.0f;
        for (int i = 0; i < DRI_GetRecordedGraphicsCallCount(); i++) {
            const dr_recorded_graphics_call_t* call = DRI_GetRecordedGraphicsCall(i);
            if (strcmp(call->name, "DrawText") == 0) texts.push_back(call->text);
            if (strcmp(call->name, "SetAlpha") == 0 && alpha < 0.0f) alpha = call->values[0];
        }
        ASSERT_EQ(static_cast<int>(texts.size()), c.texts);
        if (c.taunting) {
            EXPECT_EQ(texts[0], "Kneel");
            EXPECT_FLOAT_EQ(alpha, 0.5f);
        }
    }
    resources.bitmap_taunt_bubble = nullptr;
    resources.font_small = saved_font;
}

}  // namespace taunt_list_test
