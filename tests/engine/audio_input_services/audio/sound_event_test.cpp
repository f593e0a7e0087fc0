// Sound events: their key-value form, the warnings, the random draw with its radius rule, and
// the event player's occurrences, fades and play duration.
#include "engine/audio_input_services/audio/sound_event.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/key_value_store.h"
#include "tests/engine/audio_input_services/audio/fake_channels.h"

namespace {

using fake_channels::S;
using fake_channels::Sound;

class SoundEventTest : public fake_channels::ChannelTest {
protected:
    SoundEventTest() { event_.sounds.Add(Sound("drip")); }
    void SetUp() override {
        ChannelTest::SetUp();
        player_.event = &event_;
    }
    SoundEvent event_;
    SoundEventPlayer player_;
};

TEST_F(SoundEventTest, InnerRadiusWithinOneOfTheOuterBecomesHalfOfIt) {
    struct Case {
        float inner, outer, drawn_inner;
    };
    const Case cases[] = {{900, 1000, 900}, {999.5f, 1000, 500}, {1000, 1000, 500}, {1000.5f, 1000, 500},
                          {998, 1000, 998}};
    for (const Case& c : cases) {
        event_.radius_inner_outer = {c.inner, c.outer};
        SoundOccurrence drawn;
        ASSERT_TRUE(DrawSoundOccurrence(event_, &drawn));
        EXPECT_FLOAT_EQ(c.drawn_inner, drawn.inner_radius) << c.inner;
        EXPECT_FLOAT_EQ(c.outer, drawn.outer_radius);
    }
}

TEST_F(SoundEventTest, PlayDurationEndsWithALinearFadeOut) {
    event_.play_duration = 4.0f;
    event_.fade_out_duration = 1.0f;
    event_.looping = true;
    player_.PlayPlain(1.0f);
    const uint64_t channel = player_.channel;
    ASSERT_NE(0u, channel);
    // Frames of half a second: full until 3 s, then down to 0 at 4 s, where the channel stops.
    const float expected[] = {1, 1, 1, 1, 1, 1, 0.5f, 0};
    for (int frame = 0; frame < 8; frame++) {
        player_.Update(0.5f);
        EXPECT_FLOAT_EQ(expected[frame], S().volume[channel]) << "at " << (frame + 1) * 0.5f << " s";
        EXPECT_EQ(frame == 7, S().playing.count(channel) == 0) << "at " << (frame + 1) * 0.5f << " s";
    }
    // A play duration without fade-out also ends the occurrence.
    event_.fade_out_duration = 0.0f;
    player_.PlayPlain(1.0f);
    ASSERT_NE(channel, player_.channel);
    for (int frame = 0; frame < 8; frame++) player_.Update(0.5f);
    EXPECT_EQ(0u, S().playing.count(player_.channel));
}

TEST_F(SoundEventTest, FadeInSlidesFromSilenceAndScalesByTheMultiplier) {
    event_.fade_in_duration = 2.0f;
    event_.volume_range = {0.8f, 0.8f};
    player_.PlayPlain(0.5f);
    const std::string channel = std::to_string(player_.channel);
    EXPECT_EQ((std::vector<std::string>{"Play drip 0 0 1", "Slide " + channel + " 0.4 2"}), S().calls);
    player_.Update(1.0f);
    EXPECT_FLOAT_EQ(0.2f, S().volume[player_.channel]);
}

TEST_F(SoundEventTest, OccurrenceIsNotRestartedWhileThePreviousSounds) {
    player_.PlayPlain(1.0f);
    const uint64_t first = player_.channel;
    player_.PlayPlain(1.0f);
    EXPECT_EQ(first, player_.channel);
    EXPECT_EQ(1u, S().calls.size());
    S().playing.erase(first);
    player_.PlayPlain(1.0f);
    EXPECT_NE(first, player_.channel);
    EXPECT_EQ(2u, S().calls.size());
}

// A looping occurrence fired again every frame while it sounds still ends after its play
// duration: the skipped plays leave its clock running.
TEST_F(SoundEventTest, ReFiringALoopingOccurrenceKeepsItsPlayDuration) {
    event_.looping = true;
    event_.play_duration = 1.0f;
    struct Case {
        const char* what;
        float fade_out;
        bool positional;
    } cases[] = {{"plain, cut", 0.0f, false},
                 {"plain, faded", 0.5f, false},
                 {"positional, cut", 0.0f, true},
                 {"positional, faded", 0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        event_.fade_out_duration = c.fade_out;
        player_.channel = 0;
        auto fire = [&]() {
            if (c.positional) {
                player_.PlayPositional(stage_.get(), {0, 0, 100}, nullptr, 1.0f);
            } else {
                player_.PlayPlain(1.0f);
            }
        };
        fire();
        const uint64_t channel = player_.channel;
        ASSERT_NE(0u, channel);
        // Frames of a quarter second: the occurrence ends at 1 s.
        for (int frame = 1; frame <= 4; frame++) {
            fire();
            EXPECT_EQ(channel, player_.channel) << "frame " << frame;
            player_.Update(0.25f);
            EXPECT_EQ(frame == 4, S().playing.count(channel) == 0) << "frame " << frame;
        }
    }
}

TEST_F(SoundEventTest, PlayProbabilityDecidesHowOftenAnOccurrenceIsDrawn) {
    struct Case {
        float probability;
        int low, high;  // occurrences of 400
    };
    const Case cases[] = {{1.0f, 400, 400}, {0.25f, 70, 130}, {0.0f, 0, 1}};
    srand(7);
    for (const Case& c : cases) {
        event_.play_probability = c.probability;
        int drawn = 0;
        SoundOccurrence occurrence;
        for (int i = 0; i < 400; i++) drawn += DrawSoundOccurrence(event_, &occurrence) ? 1 : 0;
        EXPECT_GE(drawn, c.low) << c.probability;
        EXPECT_LE(drawn, c.high) << c.probability;
    }
}

TEST_F(SoundEventTest, PositionalOccurrenceIsSkippedOutOfRangeAndKeptInRange) {
    event_.looping = true;
    player_.PlayPositional(stage_.get(), {0, 0, 1500}, nullptr, 1.0f);
    EXPECT_EQ(0u, player_.channel);
    EXPECT_TRUE(S().calls.empty());

    player_.PlayPositional(stage_.get(), {0, 0, 750}, nullptr, 0.5f);
    ASSERT_NE(0u, player_.channel);
    StageSoundEntry* entry = stage_->sound_list.FindEntryByChannel(player_.channel);
    ASSERT_NE(nullptr, entry);
    EXPECT_FLOAT_EQ(0.5f, entry->base_volume);
    // The player feeds its volume into the list, which applies the distance.
    player_.Update(0.1f);
    stage_->Update(0.1f);
    EXPECT_NEAR(0.5f * 0.25964f, S().volume[player_.channel], 0.0001f);
    const uint64_t channel = player_.channel;
    player_.Stop(0.25f);
    EXPECT_EQ(0u, player_.channel);
    EXPECT_EQ("StopWithFade " + std::to_string(channel) + " 0.25", S().calls.back());
}

TEST_F(SoundEventTest, WarningsNameBadRadiiVolumesAndFrequencies) {
    struct Case {
        dr_vector2_t radius, volume, frequency;
        std::string warnings;
    };
    const Case cases[] = {
        {{500, 1000}, {0.5f, 1.0f}, {1, 1}, ""},
        {{500, 1000}, {0.8f, 0.8f}, {0.5f, 1.5f}, ""},
        {{500, 1000}, {0.6f, 1.2f}, {1, 1},
         "SoundEvent has invalid volume range 0.60..1.20. Use values between 0.5 and 1.0 in all cases.\n"},
        {{1200, 1000}, {0.9f, 0.7f}, {1.2f, 1.1f},
         "SoundEvent has invalid radius 1200.00..1000.00. Inner radius should be smaller than outer.\n"
         "SoundEvent has invalid volume range 0.90..0.70. Use values between 0.5 and 1.0 in all cases.\n"
         "SoundEvent has invalid frequency range 1.20..1.10. Use values between 0.5 and 1.5 in all cases.\n"},
    };
    for (const Case& c : cases) {
        event_.radius_inner_outer = c.radius;
        event_.volume_range = c.volume;
        event_.frequency_range = c.frequency;
        EXPECT_EQ(c.warnings, event_.GetWarnings().c_str());
    }
}

TEST_F(SoundEventTest, KeyValuesRoundTripAndDefaultsAreNotWritten) {
    KeyValueStore defaults;
    event_.SaveToKeyValues(&defaults);
    ASSERT_EQ(1, defaults.GetCount());
    EXPECT_STREQ("drip", defaults.GetKeyValueString("sounds", ""));
    EXPECT_TRUE(defaults.GetKeyValueAt(0)->HasFlag(KEY_VALUE_FLAG_PERSISTENT));

    KeyValueStore store;
    store.SetKeyValueString("id", "rain");
    store.SetKeyValueFloat("time_key", 1.5f);
    store.SetKeyValueString("delay_random", "2");  // the wrong type: the default stays
    store.SetKeyValueBoolean("play_as_positional", false);
    store.SetKeyValueFloat2("pan_range", -0.5f, 0.5f);
    store.SetKeyValueString("sounds", "a;;b;");
    SoundEvent event;
    event.LoadFromKeyValues(&store, true);
    EXPECT_STREQ("rain", event.id.c_str());
    EXPECT_FLOAT_EQ(1.5f, event.time_key);
    EXPECT_FLOAT_EQ(0.0f, event.delay_random);
    EXPECT_FALSE(event.play_as_positional);
    ASSERT_EQ(3, event.sounds.Count());
    EXPECT_EQ(Sound("a"), event.sounds[0]);
    EXPECT_EQ(Sound(""), event.sounds[1]);
    EXPECT_EQ(Sound("b"), event.sounds[2]);
    EXPECT_EQ(1, Sound("a")->references);

    KeyValueStore saved;
    event.SaveToKeyValues(&saved);
    EXPECT_EQ(5, saved.GetCount());
    EXPECT_STREQ("a;;b", saved.GetKeyValueString("sounds", ""));
    EXPECT_FALSE(saved.GetKeyValueBoolean("play_as_positional", true));
    EXPECT_EQ(nullptr, saved.FindKeyValue("delay_random"));

    // New sounds replace the old, whose references go.
    store.SetKeyValueString("sounds", "c");
    event.LoadFromKeyValues(&store, true);
    EXPECT_EQ(0, Sound("a")->references);
    EXPECT_EQ(1, Sound("c")->references);
    event.ClearSounds();
    EXPECT_EQ(0, Sound("c")->references);
}

}  // namespace
