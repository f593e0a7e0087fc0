// Sound sources: started within range of the stage's listener, stopped with a fade only
// beyond range + 15, never restarted once per level, held while far with end-on-leave off;
// their sounds play on their stage, follow them as they move and stop when the stage is freed.
#include "framework/stage/objects/so_sound_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
#include "framework/stage/stage_data_exports.h"
#include "tests/engine/audio_input_services/audio/fake_channels.h"
#include "tests/support/stage_object_pools.h"

namespace {

using fake_channels::S;

// One looping event at time 0, heard up to 700 units.
const char* const kScape =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root><array id=\"INFO\"><node id=\"length_in_seconds\" "
    "value=\"2\"/></array>"
    "<array id=\"hum\"><node id=\"id\" type=\"STRING\" value=\"hum\"/>"
    "<node id=\"sounds\" type=\"STRING\" value=\"sfx/hum.wav\"/>"
    "<node id=\"looping\" type=\"BOOLEAN\" value=\"true\"/>"
    "<node id=\"radius_inner_outer\" type=\"FLOAT2\" value=\"300,700\"/></array></root>";

class SOSoundSourceTest : public fake_channels::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        fake_channels::AddFile("sound-scapes/hum.xml", kScape);
        // The stage of the objects is the one sounds play on, as in the program.
        FillStageDataExports(&DRI_DataExports);
        Stage::SetActive(&stage_of_objects_);
        S().active = &stage_of_objects_;
        stage_of_objects_.Initialize(10, 10, false, 2);
    }
    void TearDown() override {
        stage_of_objects_.Free();
        ClearStageDataExports(&DRI_DataExports);
        Stage::SetActive(nullptr);
        SoundScape::FreeAll();
        ChannelTest::TearDown();
    }

    // A source at the origin, where the sound stage's own listener stands.
    SOSoundSource* CreateSource() {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_SOUND_SOURCE;
        SOSoundSource* source = static_cast<SOSoundSource*>(stage_of_objects_.CreateStageObject(info));
        stage_of_objects_.FinishStageObjectCreation(source, false);
        source->SetSoundScape("sound-scapes/hum.xml");
        return source;
    }
    // The listener on the x axis looking along +z with up -y, so its right axis is +x.
    void ListenerAt(float distance) {
        stage_of_objects_.SetListener({distance, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f}, 0.0f);
    }
    void MoveTo(StageObject* object, float x, float z) {
        object->transform.position[0] = x;
        object->transform.position[2] = z;
        object->UpdateTransform();
    }
    int Calls(const std::string& prefix) const {
        int n = 0;
        for (const std::string& call : S().calls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    test_support::SharedStageObjects allocator_;
    Stage stage_of_objects_;
};

TEST_F(SOSoundSourceTest, TheListenerDistanceStartsAndStopsTheScapeWithTheFlagsGiven) {
    struct Step {
        float distance;
        bool playing;
        bool advanced;  // the scape's timeline moved this frame
    };
    struct Case {
        const char* what;
        bool once_per_level, end_on_leave;
        std::vector<Step> steps;
        int fades;  // stops with the 0.4 s fade
    } cases[] = {
        {"enter and leave",
         false,
         true,
         {{1000, false, false}, {600, true, true}, {714, true, true}, {716, false, false}, {650, true, true}},
         1},
        {"once per level",
         true,
         true,
         {{600, true, true}, {716, true, false}, {600, true, true}, {716, true, false}},
         1},
        {"end on leave off",
         false,
         false,
         {{600, true, true}, {1000, true, false}, {5000, true, false}, {710, true, true}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S().calls.clear();
        SOSoundSource* source = CreateSource();
        ASSERT_EQ(700.0f, source->range);
        source->once_per_level = c.once_per_level;
        source->end_on_leave_radius = c.end_on_leave;
        for (size_t i = 0; i < c.steps.size(); i++) {
            SCOPED_TRACE(i);
            ListenerAt(c.steps[i].distance);
            const float before = source->player.timeline;
            source->Update(0.1f);
            EXPECT_EQ(c.steps[i].playing, source->playing != 0);
            EXPECT_EQ(c.steps[i].advanced, source->player.timeline != before);
        }
        EXPECT_EQ(c.fades, Calls("StopWithFade"));
        for (const std::string& call : S().calls) {
            if (call.rfind("StopWithFade", 0) == 0) {
                EXPECT_EQ(" 0.4", call.substr(call.rfind(' ')));
            }
        }
    }
}

TEST_F(SOSoundSourceTest, GameStartPlaysOnlyWhenAskedAndNeverRestartsOncePerLevel) {
    SOSoundSource* source = CreateSource();
    source->OnGameStart();
    EXPECT_EQ(0, source->playing);
    source->on_game_start = 1;
    source->OnGameStart();
    EXPECT_EQ(1, source->playing);
    source->once_per_level = 1;
    source->player.timeline = 1.0f;
    source->OnGameStart();
    EXPECT_EQ(1.0f, source->player.timeline);
}

TEST_F(SOSoundSourceTest, ASourceTakenAgainFromThePoolStartsItsScapeFromTheBeginning) {
    SOSoundSource* source = CreateSource();
    source->player.timeline = 4.0f;
    source->player.volume = 0.25f;
    stage_of_objects_.DeleteStageObject(source);
    SOSoundSource* again = CreateSource();
    ASSERT_EQ(again, source);  // the slot freed last is taken first
    EXPECT_EQ(0.0f, again->player.timeline);
    EXPECT_EQ(1.0f, again->player.volume);
}

TEST_F(SOSoundSourceTest, NoScapeSilencesTheSourceAndShrinksItsRange) {
    SOSoundSource* source = CreateSource();
    source->playing = 1;
    source->SetSoundScape("!NONE");
    EXPECT_EQ(nullptr, source->sound_scape);
    EXPECT_EQ(1.0f, source->range);
    EXPECT_EQ(1, source->playing);
    source->UpdateBounds();
    EXPECT_EQ(10.0f, source->bounds[3]);
    ListenerAt(0);
    source->Update(0.1f);
    EXPECT_EQ(0.0f, source->player.timeline);
}

// The scape's sound belongs to its source: its pan follows the source across the listener, and
// it stops when the source is deleted.
TEST_F(SOSoundSourceTest, TheScapesSoundFollowsItsSourceAndEndsWithIt) {
    SOSoundSource* source = CreateSource();
    ListenerAt(100);
    source->Update(0.1f);
    ASSERT_EQ(1, stage_of_objects_.sound_list.GetCount());
    const StageSoundEntry* entry = stage_of_objects_.sound_list.GetAt(0);
    const uint64_t channel = entry->channel;
    EXPECT_EQ(static_cast<dr_stage_object_t*>(source), entry->owner.Get());
    struct Case {
        float x, z;
        float pan;
    } cases[] = {{200, 0, 1.0f}, {-200, 0, -1.0f}, {100, 200, 0.0f}, {300, 200, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        MoveTo(source, c.x, c.z);
        stage_of_objects_.sound_list.Update(0.1f);
        EXPECT_NEAR(c.pan, S().pan[channel], 1e-5f);
        EXPECT_FLOAT_EQ(c.x, stage_of_objects_.sound_list.GetAt(0)->world_position.x);
    }
    stage_of_objects_.DeleteStageObject(source);
    EXPECT_FALSE(S().playing.count(channel));
    stage_of_objects_.sound_list.Update(0.1f);
    EXPECT_EQ(0, stage_of_objects_.sound_list.GetCount());
}

// Freeing the stage leaves no sound playing: its positional sounds and every source's scape stop.
TEST_F(SOSoundSourceTest, FreeingTheStageStopsEverySound) {
    SOSoundSource* near = CreateSource();
    SOSoundSource* other = CreateSource();
    MoveTo(other, 100, 0);
    ListenerAt(0);
    near->Update(0.1f);
    other->Update(0.1f);
    dr_sound_t* extra = fake_channels::Sound("bell");
    SoundStage& sounds = stage_of_objects_;
    ASSERT_NE(0u, sounds.PlaySoundAtPosition(extra, {0, 0, 50}, near, true, 1.0f, 1.0f, 0.0f, 1000.0f, 500.0f));
    ASSERT_EQ(3, static_cast<int>(S().playing.size()));
    stage_of_objects_.Free();
    EXPECT_EQ(0, stage_of_objects_.sound_list.GetCount());
    EXPECT_TRUE(S().playing.empty());
}

TEST_F(SOSoundSourceTest, TheShippedWindScapeReachesSevenHundredUnits) {
    std::ifstream file(std::string(GLOOMKIN_SOURCE_DIR) + "/res/sound-scapes/wind.xml");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    fake_channels::AddFile("sound-scapes/wind.xml", text.str());
    SoundScape* scape = SoundScape::Get("sound-scapes/wind.xml");
    ASSERT_NE(nullptr, scape);
    ASSERT_EQ(1, scape->events.Count());
    EXPECT_EQ(700.0f, scape->GetMaxRadius());
    EXPECT_EQ(4.0f, scape->length_in_seconds);
    EXPECT_TRUE(std::ifstream(std::string(GLOOMKIN_SOURCE_DIR) + "/res/sfx/wind.wav").good());
}

}  // namespace
