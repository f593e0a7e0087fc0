// The beam attack: its geometry while it fades in, the trace that stops at the first blocker
// (units never block), the damage per second without dodge, the looping hit sound, the
// "toggle_beam" command with bad beam numbers, the fade frozen under PREVENT_ACTION and the
// render state its drawing pass leaves behind.
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/actors/status_effects.h"
#include "framework/services/damage_types.h"
#include "game/ai/ai_behavior_attack_beam.h"
#include "framework/screens/screen_manager.h"
#include "game/ai/heavy_attack_stand_ins.h"
#include "tests/game/ai/damage_recorder.h"
#include "tests/game/ai/ranged_fixture.h"
#include "tests/support/recorded_messages.h"

namespace actor_test {

namespace {

// A fake audio table: channels numbered from 1, playing until stopped.
struct FakeAudio {
    int plays = 0;
    uint64_t next = 1;
    std::set<uint64_t> playing;
    std::vector<uint64_t> looped;
    std::vector<uint64_t> stopped;
};
FakeAudio& Audio() {
    static FakeAudio audio;
    return audio;
}
dr_sound_t* FakeLoadSound(const char*) { return reinterpret_cast<dr_sound_t*>(&Audio()); }
uint64_t FakePlaySound(dr_sound_t*, float, float, float) {
    Audio().plays++;
    Audio().playing.insert(Audio().next);
    return Audio().next++;
}
bool FakeIsPlaying(uint64_t channel) { return Audio().playing.count(channel) > 0; }
void FakeSetLooping(uint64_t channel, bool looping) {
    if (looping) Audio().looped.push_back(channel);
}
void FakeStop(uint64_t channel) {
    Audio().playing.erase(channel);
    Audio().stopped.push_back(channel);
}

std::vector<std::pair<int, int>>& RenderStates() {
    static std::vector<std::pair<int, int>> states;
    return states;
}
void RecordRenderState(int state, int value) { RenderStates().emplace_back(state, value); }
int& QuadsDrawn() {
    static int quads = 0;
    return quads;
}
void CountQuad(dr_bitmap_t*, const dr_batch_vertex_t*) { QuadsDrawn()++; }
void IgnoreBitmapRS(dr_bitmap_t*, const float*, const float*, const float*, const float*) {}
std::vector<float>& FlareAngles() {
    static std::vector<float> angles;
    return angles;
}
void RecordFlareAngle(dr_bitmap_t*, const float*, const float*, const float* angle, const float*) {
    FlareAngles().push_back(*angle);
}

}  // namespace

class AttackBeamTest : public RangedTest {
protected:
    void SetUp() override {
        RangedTest::SetUp();
        Audio() = FakeAudio();
        dr_audio_api_t* audio = services_.engine->Patch(&dr_api_t::audio);
        audio->DR_Audio_LoadSound = FakeLoadSound;
        audio->DR_Audio_PlaySound = FakePlaySound;
        audio->DR_Audio_IsChannelPlaying = FakeIsPlaying;
        audio->DR_Audio_SetChannelLooping = FakeSetLooping;
        audio->DR_Audio_StopChannel = FakeStop;
        HeavySoundChannels::Clear();
        for (const char* word : {"toggle_beam"}) {
            if (!GetCommandWordId(word)) RegisterCommandWord(word, "");
        }
        for (const char* name : {"effects/beam_fx_hit_terrain.xml", "effects/beam_fx_hit_ground.xml",
                                 "effects/beam_fx_hit_target.xml"}) {
            ProjectFile(name);
        }
    }
    void TearDown() override {
        HeavySoundChannels::Clear();
        RangedTest::TearDown();
    }

    // A unit with "AttackBeam" 100 units above the ground at (300, 100), facing +x, with two
    // beam bones at its origin. The beam swings out towards -x (its direction kept in the world).
    SOActor* Beamer(float up_angle = 45.0f, bool ignore_orientation = true) {
        ActorType* type = TypeWith(
            "actors/beamer" + std::to_string(types_++) + ".xml", new ActorAIUnit(),
            Custom(Float("beam_up_angle", up_angle) + Float("beam_dps", 20.0f) + Float("beam_radius", 2.0f) +
                   Boolean("beam_ignore_actor_orientation", ignore_orientation) +
                   StringValue("beam_damage_type", "FIRE")) +
                "<array id=\"AI_BEHAVIORS\"><node id=\"AttackBeam\"/></array>" + "<array id=\"ANIMATIONS\">" +
                Animation("beam_reset", 1.0f) + "</array>" + Collider(10),
            "<node id=\"friend_group\" value=\"ENEMIES\"/>");
        SOActor* actor = Spawn(type, ACTOR_FLAG_ALIVE, 300, 100);
        actor->id = "beamer";
        actor->state = ACTOR_STATE_ALIVE;
        stage_.SetStageObjectPosition(actor, vec3_t{300.0f, 100.0f, -100.0f});
        test_support::ClearMessages();
        actor->GetAI()->OnGameStart(actor);
        // The test types carry no skinned model: bone -1 stands for the actor's origin.
        Beam(actor)->beam_bones.Clear();
        Beam(actor)->beam_bones.Add(-1);
        Beam(actor)->beam_bones.Add(-1);
        return actor;
    }
    static AIBehaviorAttackBeam* Beam(SOActor* actor) {
        return static_cast<AIBehaviorAttackBeam*>(ActorAIBehavioralBase::FindBehaviorByName(actor, "AttackBeam"));
    }
    void Toggle(SOActor* actor, const char* beams, bool on, float rate = 1.0f) {
        Send(actor, "toggle_beam", [&](Command* command) {
            command->text = beams;
            command->boolean_value = on ? 1 : 0;
            command->float_value = rate;
        });
    }
    void ThinkBeam(SOActor* actor, float dt) {
        Tick(static_cast<uint32_t>(dt * 1000.0f));
        Beam(actor)->Think(actor, dt);
    }
    // A beamer whose beam is out on a player of 100 hit points in its path, after one think:
    // the player's hit loop is playing. Returns the beamer; the player through `player`.
    SOActor* BeamOnAPlayer(SOActor** player) {
        SOActor* actor = Beamer();
        *player = Kind(ACTOR_KIND_PLAYER, 240, 100, "PLAYERS", "player");
        (*player)->attributes.hit_points = 100.0f;
        Toggle(actor, "1", true);
        Beam(actor)->beam_fade = 1.0f;
        ThinkBeam(actor, 0.1f);
        return actor;
    }
    // Every hit the damage rules applied during the test.
    DamageRecorder applied_;
};

TEST_F(AttackBeamTest, GameStartReadsTheKeysAndReportsAMissingFirstBone) {
    SOActor* actor = Beamer();
    AIBehaviorAttackBeam* beam = Beam(actor);
    EXPECT_EQ(test_support::LeveledTexts(test_support::MessageKind::kPopup),
              std::vector<std::string>{"1 actor with beam behavior missing bone 'beam_start_1'"});
    EXPECT_NEAR(beam->beam_up_angle, 0.785398f, 1e-5f);
    EXPECT_FLOAT_EQ(beam->beam_dps, 20.0f);
    EXPECT_EQ(beam->beam_damage_type, FindDamageType("FIRE"));
    ASSERT_EQ(beam->damage_kinds.Count(), 1);
    EXPECT_EQ(beam->damage_kinds[0], ACTOR_KIND_PLAYER);
    EXPECT_NE(beam->fx_hit_target, nullptr);
    EXPECT_NE(beam->reset_animation, nullptr);
}

TEST_F(AttackBeamTest, TheBeamSwingsOutFromStraightDownAsItFadesIn) {
    const struct {
        float up_angle;
        bool ignore_orientation;
        float fade;
        float end_x;
    } cases[] = {
        {45.0f, true, 0.0f, 300.0f},  {45.0f, true, 0.5f, 250.0f}, {45.0f, true, 1.0f, 200.0f},
        {0.0f, true, 1.0f, 300.0f},   // no up angle: always straight down
        {45.0f, false, 1.0f, 300.0f},  // the bone right at the origin gives no direction
    };
    for (const auto& c : cases) {
        SOActor* actor = Beamer(c.up_angle, c.ignore_orientation);
        AIBehaviorAttackBeam* beam = Beam(actor);
        Toggle(actor, "1", true);
        beam->beam_fade = c.fade;
        beam->UpdateBeamStart(actor, 0);
        EXPECT_FLOAT_EQ(beam->beam_starts[0].z, -100.0f);
        EXPECT_NEAR(beam->beam_ends[0].x, c.end_x, 1e-3f) << c.up_angle << " " << c.fade;
        EXPECT_NEAR(beam->beam_ends[0].y, 100.0f, 1e-3f);
        EXPECT_FLOAT_EQ(beam->beam_ends[0].z, 0.0f);
        stage_.KillActorQuietly(actor);
    }
}

TEST_F(AttackBeamTest, ThinkFadesTheBeamAndKeepsTheEndsInTheActorsCoordinates) {
    SOActor* actor = Beamer();
    Toggle(actor, "1,2", true, 2.0f);
    ThinkBeam(actor, 0.25f);
    EXPECT_FLOAT_EQ(Beam(actor)->beam_fade, 0.5f);
    const Array<vec3_t>& ends = State(actor)->attack_hit_list;
    ASSERT_EQ(ends.Count(), 2);
    // Fade 0.5: the end lies 50 units behind the actor (-x) and 100 below it.
    EXPECT_NEAR(ends[0].x, -50.0f, 1e-3f);
    EXPECT_NEAR(ends[0].z, 100.0f, 1e-3f);
}

TEST_F(AttackBeamTest, TheTraceStopsAtTheFirstBlockerButNeverAtUnits) {
    // The full beam runs from (300, 100, -100) down to (200, 100, 0).
    const struct {
        int32_t kind;
        bool damaged;
        bool stopped;
    } cases[] = {
        {ACTOR_KIND_PLAYER, true, true},
        {ACTOR_KIND_BREAKABLE, false, true},
        {ACTOR_KIND_UNIT, false, false},
    };
    for (const auto& c : cases) {
        applied_.Clear();
        SOActor* actor = Beamer();
        SOActor* blocker = Kind(c.kind, 240, 100, "PLAYERS", "blocker");
        Toggle(actor, "1", true);
        Beam(actor)->beam_fade = 1.0f;
        ThinkBeam(actor, 0.0f);
        const vec3_t end = Beam(actor)->beam_ends[0];
        if (c.stopped) {
            // The cylinder (radius 16, 40 high) is met on its top, where the beam passes z = -40.
            EXPECT_NEAR(end.x, 240.0f, 3.0f) << c.kind;
            EXPECT_NEAR(end.z, -40.0f, 3.0f) << c.kind;
        } else {
            EXPECT_NEAR(end.x, 200.0f, 1e-3f) << c.kind;
            EXPECT_FLOAT_EQ(end.z, 0.0f) << c.kind;
        }
        EXPECT_EQ(applied_.records.size(), c.damaged ? 1u : 0u) << c.kind;
        stage_.KillActorQuietly(blocker);
        stage_.KillActorQuietly(actor);
    }
}

TEST_F(AttackBeamTest, APlayerTakesTheRatePerSecondWithoutDodgeAndTheHitLoopPlaysOnce) {
    SOActor* actor = Beamer();
    SOActor* player = Kind(ACTOR_KIND_PLAYER, 240, 100, "PLAYERS", "player");
    player->attributes.hit_points = 100.0f;
    Toggle(actor, "1", true, 10.0f);
    Beam(actor)->beam_fade = 1.0f;
    ThinkBeam(actor, 0.1f);
    ThinkBeam(actor, 0.1f);
    // Continuous damage through the damage rules: never dodged.
    const std::string tick = "beamer player " + std::to_string(FindDamageType("FIRE")) + " 2 continuous";
    EXPECT_EQ(applied_.lines, (std::vector<std::string>{tick, tick}));
    EXPECT_FLOAT_EQ(player->attributes.hit_points, 96.0f);
    EXPECT_EQ(player->last_damage.no_dodge, 1);
    const uint64_t channel = Beam(actor)->hit_sound_channel;
    EXPECT_EQ(Audio().plays, 1);
    EXPECT_EQ(Audio().looped, std::vector<uint64_t>{channel});
    EXPECT_TRUE(HeavySoundChannels::IsRegistered(channel));

    // The player steps out of the beam: the loop stops at once and leaves the registry.
    stage_.SetStageObjectPosition(player, vec3_t{600.0f, 400.0f, 0.0f});
    ThinkBeam(actor, 0.1f);
    EXPECT_EQ(Audio().stopped, std::vector<uint64_t>{channel});
    EXPECT_FALSE(HeavySoundChannels::IsRegistered(channel));
    EXPECT_EQ(applied_.records.size(), 2u);
}

TEST_F(AttackBeamTest, AStoppedHitLoopsChannelIsForgottenSoASoundReusingItIsLeftAlone) {
    SOActor* player = nullptr;
    SOActor* actor = BeamOnAPlayer(&player);
    const uint64_t channel = Beam(actor)->hit_sound_channel;
    ASSERT_TRUE(FakeIsPlaying(channel));

    stage_.SetStageObjectPosition(player, vec3_t{600.0f, 400.0f, 0.0f});
    ThinkBeam(actor, 0.1f);
    ASSERT_EQ(Audio().stopped, std::vector<uint64_t>{channel});
    // The sound system hands the freed channel to another sound.
    Audio().playing.insert(channel);
    ThinkBeam(actor, 0.1f);
    ThinkBeam(actor, 0.1f);
    EXPECT_TRUE(FakeIsPlaying(channel));
    EXPECT_EQ(Audio().stopped, std::vector<uint64_t>{channel});

    // Back in the beam, the player gets a loop of its own on a channel of its own.
    stage_.SetStageObjectPosition(player, vec3_t{240.0f, 100.0f, 0.0f});
    ThinkBeam(actor, 0.1f);
    EXPECT_EQ(Audio().plays, 2);
    EXPECT_NE(Beam(actor)->hit_sound_channel, channel);
    EXPECT_TRUE(FakeIsPlaying(Beam(actor)->hit_sound_channel));
    EXPECT_TRUE(HeavySoundChannels::IsRegistered(Beam(actor)->hit_sound_channel));
}

TEST_F(AttackBeamTest, SwitchingTheBeamsOffOrDyingEndsTheHitLoop) {
    for (bool dies : {false, true}) {
        SOActor* player = nullptr;
        SOActor* actor = BeamOnAPlayer(&player);
        const uint64_t channel = Beam(actor)->hit_sound_channel;
        ASSERT_TRUE(FakeIsPlaying(channel));
        if (dies) {
            Beam(actor)->OnDeathStart(actor);
        } else {
            Toggle(actor, "1", false);
        }
        EXPECT_FALSE(FakeIsPlaying(channel)) << dies;
        EXPECT_FALSE(HeavySoundChannels::IsRegistered(channel)) << dies;
        stage_.KillActorQuietly(player);
        stage_.KillActorQuietly(actor);
    }
}

TEST_F(AttackBeamTest, ToggleBeamLightsTheValidBeamsAndDropsBadNumbersWithAPopup) {
    const struct {
        const char* text;
        bool on;
        std::vector<int32_t> lit;
        std::vector<std::string> popups;
    } cases[] = {
        {"1,2", true, {0, 1}, {}},
        {"2", false, {1}, {}},
        {"1,3", true, {0}, {"1 trying to set beam index 2 for actor with 2 beam_start bones: "}},
        // Numbers below 1 are as wrong as those beyond the bones.
        {"0,2", true, {1}, {"1 trying to set beam index -1 for actor with 2 beam_start bones: "}},
        {"-4,1", true, {0}, {"1 trying to set beam index -5 for actor with 2 beam_start bones: "}},
        {"-2147483648,2", true, {1}, {"1 trying to set beam index -2147483648 for actor with 2 beam_start bones: "}},
    };
    for (const auto& c : cases) {
        SOActor* actor = Beamer();
        test_support::ClearMessages();
        Toggle(actor, c.text, c.on, 3.0f);
        AIBehaviorAttackBeam* beam = Beam(actor);
        std::vector<int32_t> lit(beam->active_beams.begin(), beam->active_beams.end());
        EXPECT_EQ(lit, c.lit) << c.text;
        EXPECT_EQ(beam->beam_on, c.on) << c.text;
        EXPECT_FLOAT_EQ(beam->fade_rate, 3.0f) << c.text;
        std::vector<std::string> popups = test_support::LeveledTexts(test_support::MessageKind::kPopup);
        for (std::string& popup : popups) popup = popup.substr(0, popup.rfind(": ") + 2);
        EXPECT_EQ(popups, c.popups) << c.text;
        // Thinking with every index checked reads no bone beyond the list.
        ThinkBeam(actor, 0.1f);
        stage_.KillActorQuietly(actor);
    }
}

TEST_F(AttackBeamTest, ADeadActorIgnoresToggleBeam) {
    SOActor* actor = Beamer();
    actor->attributes.hit_points = 0.0f;
    Toggle(actor, "1", true);
    EXPECT_FALSE(Beam(actor)->beam_on);
    EXPECT_EQ(Beam(actor)->active_beams.Count(), 0);
}

TEST_F(AttackBeamTest, PreventActionFreezesTheFadeWhileTheTraceGoesOn) {
    SOActor* actor = Beamer();
    Kind(ACTOR_KIND_PLAYER, 240, 100, "PLAYERS", "player");
    Toggle(actor, "1", true);
    Beam(actor)->beam_fade = 1.0f;
    Toggle(actor, "1", true, 1.0f);
    State(actor)->status_effects.Apply(actor, "PREVENT_ACTION", nullptr, 10.0f, 0.0f);
    ASSERT_TRUE(SOActor::HasStatusEffect(actor, kStatusEffectPreventAction));
    Beam(actor)->beam_fade = 0.5f;
    ThinkBeam(actor, 0.2f);
    EXPECT_FLOAT_EQ(Beam(actor)->beam_fade, 0.5f);
    EXPECT_EQ(applied_.records.size(), 1u);
}

TEST_F(AttackBeamTest, AFadedOutBeamPlaysTheResetOnceAndTracesNothing) {
    SOActor* actor = Beamer();
    Kind(ACTOR_KIND_PLAYER, 240, 100, "PLAYERS", "player");
    Toggle(actor, "1", true);
    Toggle(actor, "1", false, 5.0f);
    EXPECT_TRUE(Beam(actor)->reset_pending);
    Beam(actor)->beam_fade = 0.5f;
    ThinkBeam(actor, 0.05f);
    EXPECT_EQ(actor->FindPlayingAnimation("beam_reset"), nullptr);
    ThinkBeam(actor, 0.1f);
    EXPECT_NE(actor->FindPlayingAnimation("beam_reset"), nullptr);
    EXPECT_FALSE(Beam(actor)->reset_pending);
    EXPECT_TRUE(applied_.records.empty());
}

TEST_F(AttackBeamTest, TheDrawingPassRestoresItsRenderStateOnEveryPath) {
    services_.graphics->DR_Graphics_SetRenderState = RecordRenderState;
    services_.graphics->DR_Graphics_DrawBitmapQuad = CountQuad;
    services_.graphics->DR_Graphics_DrawBitmapRS = IgnoreBitmapRS;
    const struct {
        bool on;
        bool alive;
        int32_t pass;
        std::vector<std::pair<int, int>> states;
        int quads;
    } cases[] = {
        {true, true, 4, {{2, 1}, {2, 0}}, 2},
        {false, true, 4, {{2, 1}, {2, 0}}, 0},
        {true, false, 4, {{2, 1}, {2, 0}}, 0},
        {true, true, 3, {}, 0},
    };
    for (const auto& c : cases) {
        SOActor* actor = Beamer();
        Toggle(actor, "1", c.on);
        if (!c.alive) actor->attributes.hit_points = 0.0f;
        RenderStates().clear();
        QuadsDrawn() = 0;
        Beam(actor)->DrawLayer(actor, c.pass, 0);
        EXPECT_EQ(RenderStates(), c.states) << c.on << c.alive << c.pass;
        EXPECT_EQ(QuadsDrawn(), c.quads) << c.on << c.alive << c.pass;
        stage_.KillActorQuietly(actor);
    }
}

TEST_F(AttackBeamTest, TheFlaresTurnWithTheUIClock) {
    services_.graphics->DR_Graphics_DrawBitmapRS = RecordFlareAngle;
    ScreenManager& screens = ScreenManager::Instance();
    const int64_t saved_ui_time = screens.ui_time;
    const float two_pi = 6.28318530718f;
    const struct {
        int64_t ui_time_ms;
        float turns;  // the flare's angle in whole turns, the second flare turning the other way
    } cases[] = {{0, 0.0f}, {250, 0.25f}, {61500, 61.5f}};
    for (const auto& c : cases) {
        SOActor* actor = Beamer();
        Toggle(actor, "1", true);
        Tick(777);  // the stage's own clock plays no part
        screens.ui_time = c.ui_time_ms;
        FlareAngles().clear();
        Beam(actor)->DrawLayer(actor, 4, 0);
        ASSERT_EQ(FlareAngles().size(), 2u) << c.ui_time_ms;
        EXPECT_NEAR(FlareAngles()[0], two_pi * c.turns, 1e-3f) << c.ui_time_ms;
        EXPECT_NEAR(FlareAngles()[1], -two_pi * c.turns, 1e-3f) << c.ui_time_ms;
        stage_.KillActorQuietly(actor);
    }
    screens.ui_time = saved_ui_time;
}

}  // namespace actor_test
