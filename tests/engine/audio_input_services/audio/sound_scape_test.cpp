// Sound scapes: the cache (also from several threads), loading, saving and comparing with the
// file, validation, and the scape player's timeline with its wrap.
#include "engine/audio_input_services/audio/sound_scape.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine_state.h"
#include "tests/engine/audio_input_services/audio/fake_channels.h"

namespace {

using fake_channels::S;
using fake_channels::Sound;

const char kRain[] = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
  <array id="INFO"><node id="length_in_seconds" value="4" /></array>
  <array id="drops">
    <node id="id" type="STRING" value="drops" />
    <node id="time_key" type="FLOAT" value="1.5" />
    <node id="radius_inner_outer" type="FLOAT2" value="300,800" />
    <node id="sounds" type="STRING" value="sfx/drop;sfx/splash" />
  </array>
  <array id="unnamed">
    <node id="looping" type="BOOLEAN" value="1" />
    <node id="volume_range" type="FLOAT2" value="0.6,1.2" />
    <node id="sounds" type="STRING" value="sfx/hum" />
  </array>
</root>
)";

std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}
void KeepWarning(const char* text) { Warnings().push_back(text); }

class SoundScapeTest : public fake_channels::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Warnings().clear();
        SoundScape::print_warning = KeepWarning;
    }
    void TearDown() override {
        SoundScape::FreeAll();
        SoundScape::print_warning = nullptr;
        DataManager::GetProgramInstance().UnloadDatabaseByName("rain.xml");
        DataManager::GetProgramInstance().UnloadDatabaseByName("missing.xml");
        DRI_Engine.developer_mode = false;
        ChannelTest::TearDown();
    }

    // A scape of events with the time keys, each with its own sound "k<index>".
    void MakeScape(std::initializer_list<float> keys, float length) {
        scape_.length_in_seconds = length;
        int index = 0;
        for (float key : keys) {
            SoundEvent* event = new SoundEvent();
            event->time_key = key;
            event->play_as_positional = false;
            event->sounds.Add(Sound("k" + std::to_string(index++)));
            scape_.events.Add(event);
        }
        player_.SetSoundScape(&scape_);
    }
    // The sounds that started since the last call, in order.
    std::string Fired() {
        std::string fired;
        for (const std::string& call : S().calls) {
            if (call.rfind("Play ", 0) == 0) fired += call.substr(5, call.find(' ', 5) - 5) + " ";
        }
        S().calls.clear();
        S().playing.clear();  // every occurrence ends at once, so the next may start
        return fired;
    }

    SoundScape scape_;
    SoundScapePlayer player_;
};

TEST_F(SoundScapeTest, EventsFireWhenTheTimelinePassesTheirKeyAndTheTimelineWrapsToZero) {
    MakeScape({0.0f, 2.9f, 3.0f}, 3.0f);
    // Frames of 0.5 s: key 0 fires on the first frame of every cycle, 2.9 in the frame from 2.5 to
    // 3.0, and 3.0 (the length) never, since the frames land on the length.
    std::vector<std::string> fired;
    for (int frame = 0; frame < 12; frame++) {
        player_.Update(0.5f);
        fired.push_back(Fired());
    }
    EXPECT_EQ((std::vector<std::string>{"k0 ", "", "", "", "", "k1 ", "k0 ", "", "", "", "", "k1 "}), fired);
    EXPECT_FLOAT_EQ(0.0f, player_.timeline);

    // A key at the length fires in a frame that carries the timeline past it before the wrap.
    player_.Update(2.8f);
    Fired();
    player_.Update(0.7f);
    EXPECT_EQ("k1 k2 ", Fired());
    EXPECT_FLOAT_EQ(0.0f, player_.timeline);
}

TEST_F(SoundScapeTest, LargeFrameFiresEverySkippedKeyInEventOrder) {
    MakeScape({2.0f, 0.5f, 1.0f, 2.5f}, 10.0f);
    player_.Update(2.2f);
    EXPECT_EQ("k0 k1 k2 ", Fired());
    EXPECT_FLOAT_EQ(2.2f, player_.timeline);
}

TEST_F(SoundScapeTest, PlayAllStartsEveryEventAtOnceIgnoringTimeKeys) {
    MakeScape({0.5f, 2.0f}, 3.0f);
    scape_.events[0]->play_as_positional = true;
    scape_.events[0]->looping = true;
    player_.PlayAll(stage_.get(), {0, 0, 100}, nullptr);
    EXPECT_EQ("k0 k1 ", Fired());
    EXPECT_NE(nullptr, stage_->sound_list.FindEntryByChannel(player_.event_players[0].channel));
    player_.Stop(2.0f);
    EXPECT_EQ(0u, player_.event_players[0].channel);
    EXPECT_EQ(0u, player_.event_players[1].channel);
}

TEST_F(SoundScapeTest, OwnerGivesThePositionAndAGoneOwnerPlaysPlainly) {
    MakeScape({0.0f}, 1.0f);
    scape_.events[0]->play_as_positional = true;
    scape_.events[0]->looping = true;
    fake_channels::PlacedObject owner(stage_.get());
    owner.SetPosition(-600, 0, 0);
    player_.owner.Set(&owner);
    player_.volume = 0.5f;
    player_.Update(0.5f);
    const uint64_t channel = player_.event_players[0].channel;
    StageSoundEntry* entry = stage_->sound_list.FindEntryByChannel(channel);
    ASSERT_NE(nullptr, entry);
    EXPECT_FLOAT_EQ(-600.0f, entry->world_position.x);
    EXPECT_FLOAT_EQ(0.5f, entry->base_volume);
    stage_->Update(0.1f);
    EXPECT_FLOAT_EQ(1.0f, S().pan[channel]);

    // The owner goes: its sound fades, and the next cycle plays without position.
    owner.Remove();
    stage_->Update(0.1f);
    EXPECT_EQ("StopWithFade " + std::to_string(channel) + " 0.5", S().calls.back());
    player_.Update(0.5f);
    player_.Update(0.5f);
    EXPECT_EQ("Play k0 0.5 0 1", S().calls[S().calls.size() - 2]);
    EXPECT_EQ(nullptr, stage_->sound_list.FindEntryByChannel(player_.event_players[0].channel));
}

TEST_F(SoundScapeTest, CacheGivesOneScapePerNameAndNoneForNone) {
    EXPECT_EQ(nullptr, SoundScape::Get(nullptr));
    EXPECT_EQ(nullptr, SoundScape::Get("!NONE"));
    EXPECT_EQ(0, SoundScape::GetCachedCount());
    SoundScape* missing = SoundScape::Get("missing.xml");
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ(missing, SoundScape::Get("missing.xml"));
    EXPECT_EQ(0, missing->events.Count());
    EXPECT_FLOAT_EQ(3.0f, missing->length_in_seconds);
    EXPECT_EQ(1, SoundScape::GetCachedCount());
    EXPECT_FLOAT_EQ(0.0f, missing->GetMaxRadius());
}

TEST_F(SoundScapeTest, ThreadsAskingAtOnceShareTheCachedScapes) {
    fake_channels::AddFile("rain.xml", kRain);
    std::vector<SoundScape*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; i++) {
        threads.emplace_back([&got, i] { got[i] = SoundScape::Get(i % 2 ? "rain.xml" : "missing.xml"); });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(2, SoundScape::GetCachedCount());
    for (int i = 0; i < 8; i++) EXPECT_EQ(got[i % 2], got[i]) << i;
    EXPECT_EQ(2, got[1]->events.Count());
    EXPECT_EQ(1, Sound("sfx/drop")->references);
}

TEST_F(SoundScapeTest, LoadReadsEventsAndFreeAllReleasesTheirSounds) {
    fake_channels::AddFile("rain.xml", kRain);
    DRI_Engine.developer_mode = true;
    SoundScape* scape = SoundScape::Get("rain.xml");
    ASSERT_NE(nullptr, scape);
    EXPECT_FLOAT_EQ(4.0f, scape->length_in_seconds);
    ASSERT_EQ(2, scape->events.Count());
    EXPECT_STREQ("drops", scape->events[0]->id.c_str());
    EXPECT_FLOAT_EQ(1.5f, scape->events[0]->time_key);
    EXPECT_FLOAT_EQ(300.0f, scape->events[0]->radius_inner_outer.x);
    ASSERT_EQ(2, scape->events[0]->sounds.Count());
    EXPECT_TRUE(scape->events[1]->looping);
    EXPECT_FLOAT_EQ(1000.0f, scape->GetMaxRadius());
    // Developer mode validates on load.
    EXPECT_EQ(std::vector<std::string>{"Fix SoundScape 'rain.xml' warnings:\nSoundEvent has invalid volume range "
                                       "0.60..1.20. Use values between 0.5 and 1.0 in all cases.\n"},
              Warnings());

    scape->LoadSounds();
    EXPECT_EQ(2, Sound("sfx/splash")->references);
    scape->ReleaseSounds();
    EXPECT_EQ(1, Sound("sfx/splash")->references);
    SoundScape::FreeAll();
    EXPECT_EQ(0, Sound("sfx/splash")->references);
    EXPECT_EQ(0, Sound("sfx/hum")->references);
    EXPECT_EQ(0, SoundScape::GetCachedCount());
}

TEST_F(SoundScapeTest, SavedScapeIsUnmodifiedUntilAnEventChanges) {
    fake_channels::AddFile("rain.xml", kRain);
    SoundScape* scape = SoundScape::Get("rain.xml");
    ASSERT_NE(nullptr, scape);
    EXPECT_TRUE(scape->IsModified());  // the hand-written file differs in form from what is written
    // The file as the scape saves it (res:// is not writable, so the text goes in directly).
    DMDatabase* saved = scape->SaveToDatabase();
    dr_buffer_t* text = saved->SerializeToXml();
    ASSERT_NE(nullptr, text);
    fake_channels::AddFile("rain.xml", std::string(reinterpret_cast<char*>(text->data), text->length));
    DR_ReleaseBuffer(text);
    delete saved;
    EXPECT_FALSE(scape->IsModified());
    scape->events[1]->fade_in_duration = 0.5f;
    EXPECT_TRUE(scape->IsModified());
    scape->events[1]->fade_in_duration = 0.0f;
    scape->length_in_seconds = 5.0f;
    EXPECT_TRUE(scape->IsModified());
    scape->length_in_seconds = 4.0f;
    EXPECT_FALSE(scape->IsModified());
}

TEST_F(SoundScapeTest, DefaultEventsSaveOnlyTheirIdAndSounds) {
    MakeScape({0.0f}, 3.0f);
    scape_.events[0]->play_as_positional = true;
    scape_.events[0]->id = "plain";
    DMDatabase* database = scape_.SaveToDatabase();
    ASSERT_EQ(2, database->GetArrayCount());
    EXPECT_STREQ("3", database->GetNodeValue("INFO", "length_in_seconds", "value"));
    const DMArray* array = database->GetArrayAt(1);
    EXPECT_STREQ("plain", array->GetId());
    ASSERT_EQ(2, array->GetNodeCount());
    EXPECT_STREQ("id", array->GetNodeAt(0)->GetId());
    EXPECT_STREQ("sounds", array->GetNodeAt(1)->GetId());
    EXPECT_STREQ("k0", array->GetNodeAt(1)->GetValue("value"));
    delete database;
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(SoundScapeTest, ReloadedScapeRebuildsRunningPlayers) {
    fake_channels::AddFile("rain.xml", kRain);
    SoundScape* scape = SoundScape::Get("rain.xml");
    player_.SetSoundScape(scape);
    player_.Update(2.0f);  // fires "drops" (plainly: no owner)
    const uint64_t channel = player_.event_players[0].channel;
    ASSERT_NE(0u, channel);
    // The same number of events, read again: the old players must not outlive their events.
    scape->Load("rain.xml");
    player_.Update(0.1f);
    EXPECT_EQ(0u, S().playing.count(channel));
    EXPECT_EQ(scape->events[0], player_.event_players[0].event);
    EXPECT_EQ(scape->events[1], player_.event_players[1].event);
}

}  // namespace
