// The stage's positional sounds: falloff and pan by the listener, which sounds are kept,
// sounds following their owner or fading when it goes, and sounds stopped after five
// inaudible seconds.
#include "engine/audio_input_services/audio/stage_sound_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/audio_input_services/audio/fake_channels.h"

namespace {

using fake_channels::S;
using fake_channels::Sound;

class StageSoundListTest : public fake_channels::ChannelTest {
protected:
    // A looping sound at the position, registered with the default radii 500..1000.
    uint64_t PlayLooping(const vec3_t& position, SoundStageObject* owner) {
        return stage_->PlaySoundAtPosition(Sound("hum"), position, owner, true, 1.0f, 1.0f, 0.0f, 1000.0f, 500.0f);
    }
};

// The listener stands at the origin looking along +z with up +y, so its right axis is -x.
TEST_F(StageSoundListTest, VolumeAndPanByDistanceAndDirection) {
    struct Case {
        const char* what;
        vec3_t position;
        float inner, outer, offset;
        float volume, pan;
    };
    const Case cases[] = {
        {"ahead, inside the inner radius", {0, 0, 100}, 500, 1000, 0, 1.0f, 0.0f},
        {"right, at the inner radius", {-500, 0, 0}, 500, 1000, 0, 1.0f, 1.0f},
        {"left, at the inner radius", {500, 0, 0}, 500, 1000, 0, 1.0f, -1.0f},
        {"right and ahead at 45 degrees", {-100, 0, 100}, 500, 1000, 0, 1.0f, 0.5f},
        {"right and behind: its mirror's pan", {-100, 0, -100}, 500, 1000, 0, 1.0f, 0.5f},
        {"behind, a tenth past the inner radius", {0, 0, -550}, 500, 1000, 0, 0.72124f, 0.0f},
        {"behind, halfway between the radii", {0, 0, -750}, 500, 1000, 0, 0.25964f, 0.0f},
        {"at the outer radius", {0, 0, 1000}, 500, 1000, 0, 0.0f, 0.0f},
        {"beyond the outer radius", {0, 0, 3000}, 500, 1000, 0, 0.0f, 0.0f},
        {"inside offset plus inner radius", {0, 0, 650}, 500, 1000, 200, 1.0f, 0.0f},
        {"at offset plus outer radius", {0, 0, 1200}, 500, 1000, 200, 0.0f, 0.0f},
        {"equal radii, just inside", {0, 0, 499}, 500, 500, 0, 1.0f, 0.0f},
        {"equal radii, just outside", {0, 0, 501}, 500, 500, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stage_->SetSoundListener({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, c.offset);
        float volume = 1.0f;
        float pan = 7.0f;
        stage_->sound_list.ComputeVolumeAndPan(&volume, &pan, c.position, c.outer, c.inner);
        EXPECT_TRUE(std::isfinite(volume));
        EXPECT_NEAR(c.volume, volume, 0.0001f);
        EXPECT_NEAR(c.pan, pan, 0.0001f);
    }
}

TEST_F(StageSoundListTest, ShortOneShotSoundsPlayButAreNotKept) {
    struct Case {
        float duration;
        bool looping;
        bool kept;
    };
    const Case cases[] = {{0.3f, false, false}, {0.3f, true, true}, {0.4f, false, true}, {2.0f, false, true}};
    for (const Case& c : cases) {
        Sound("blip")->duration = c.duration;
        const uint64_t channel = stage_->PlaySoundAtPosition(Sound("blip"), {0, 0, 100}, nullptr, c.looping, 1.0f,
                                                             1.0f, 0.0f, 1000.0f, 500.0f);
        EXPECT_NE(0u, channel);
        EXPECT_EQ(c.kept, stage_->sound_list.FindEntryByChannel(channel) != nullptr) << c.duration;
    }
    EXPECT_EQ(nullptr, stage_->sound_list.FindEntryByChannel(999));
    EXPECT_EQ(nullptr, stage_->sound_list.FindEntryByChannel(0));
}

TEST_F(StageSoundListTest, SoundOfADeletedOwnerFadesOutOverHalfASecond) {
    fake_channels::PlacedObject owner(stage_.get());
    owner.SetPosition(0, 0, 100);
    const uint64_t owned = PlayLooping({0, 0, 100}, &owner);
    const uint64_t ownerless = PlayLooping({0, 0, 200}, nullptr);
    ASSERT_EQ(2, stage_->sound_list.GetCount());

    owner.Remove();
    stage_->Update(0.1f);
    EXPECT_EQ(std::vector<std::string>{"StopWithFade " + std::to_string(owned) + " 0.5"},
              std::vector<std::string>(S().calls.end() - 1, S().calls.end()));
    ASSERT_EQ(1, stage_->sound_list.GetCount());
    EXPECT_EQ(ownerless, stage_->sound_list.GetAt(0)->channel);

    // A sound registered without owner stays at its place until it ends.
    stage_->Update(0.1f);
    EXPECT_EQ(1, stage_->sound_list.GetCount());
    S().playing.erase(ownerless);
    stage_->Update(0.1f);
    EXPECT_EQ(0, stage_->sound_list.GetCount());
}

TEST_F(StageSoundListTest, SoundFollowsItsMovingOwner) {
    fake_channels::PlacedObject owner(stage_.get());
    owner.SetPosition(0, 0, 100);
    // Played 50 to the owner's right side (listener-left) of its centre.
    const uint64_t channel = PlayLooping({50, 0, 100}, &owner);
    owner.SetPosition(0, 0, -650);
    stage_->Update(0.1f);
    const StageSoundEntry* entry = stage_->sound_list.FindEntryByChannel(channel);
    ASSERT_NE(nullptr, entry);
    EXPECT_FLOAT_EQ(50.0f, entry->world_position.x);
    EXPECT_FLOAT_EQ(-650.0f, entry->world_position.z);
    float expected = 1.0f;
    float pan = 0.0f;
    stage_->sound_list.ComputeVolumeAndPan(&expected, &pan, {50, 0, -650}, 1000.0f, 500.0f);
    EXPECT_FLOAT_EQ(expected, S().volume[channel]);
    EXPECT_FLOAT_EQ(pan, S().pan[channel]);
    EXPECT_LT(S().volume[channel], 0.9f);
}

TEST_F(StageSoundListTest, SoundInaudibleForFiveSecondsStops) {
    const uint64_t far = PlayLooping({0, 0, 2000}, nullptr);
    const uint64_t back = PlayLooping({0, 0, 2000}, nullptr);
    for (int second = 1; second <= 5; second++) {
        if (second == 4) stage_->sound_list.FindEntryByChannel(back)->world_position = {0, 0, 100};
        stage_->Update(1.0f);
    }
    // Five seconds inaudible: still kept, silent.
    EXPECT_TRUE(S().playing.count(far));
    EXPECT_FLOAT_EQ(0.0f, S().volume[far]);
    stage_->sound_list.FindEntryByChannel(back)->world_position = {0, 0, 2000};
    stage_->Update(0.001f);
    EXPECT_FALSE(S().playing.count(far));
    EXPECT_EQ(nullptr, stage_->sound_list.FindEntryByChannel(far));
    EXPECT_EQ("Stop " + std::to_string(far), S().calls.back());
    // The one that came back within five seconds keeps playing.
    EXPECT_TRUE(S().playing.count(back));
    EXPECT_NE(nullptr, stage_->sound_list.FindEntryByChannel(back));
}

TEST_F(StageSoundListTest, PositionlessSoundFollowsTheSoundVolumeAndStopAllFadesEverything) {
    fake_channels::PlacedObject owner;
    const uint64_t positionless =
        stage_->PlaySoundPositionless(Sound("music-box"), &owner, true, 0.8f, 0.0f, 1.0f, 0.0f);
    const uint64_t positional = PlayLooping({0, 0, 100}, nullptr);
    AudioManager::Get().sound_volume = 0.5f;
    stage_->Update(0.1f);
    EXPECT_FLOAT_EQ(0.4f, S().volume[positionless]);
    EXPECT_FLOAT_EQ(0.5f, S().volume[positional]);
    S().calls.clear();
    stage_->sound_list.StopAll();
    EXPECT_EQ((std::vector<std::string>{"StopWithFade " + std::to_string(positionless) + " 0.5",
                                        "StopWithFade " + std::to_string(positional) + " 0.5"}),
              S().calls);
    EXPECT_EQ(0, stage_->sound_list.GetCount());
}

}  // namespace
