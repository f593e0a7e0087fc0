// Sound sources: started within range of the stage's listener, stopped with a fade only
// beyond range + 15, never restarted once per level, held while far with end-on-leave off.
#include "framework/stage/objects/so_sound_source.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/stage/objects/stage_object_allocator.h"
#include "framework/stage/stage.h"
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
        fake_channels::AddFile("soundscapes/hum.xml", kScape);
        stage_of_objects_.Initialize(10, 10, false, 2);
    }
    void TearDown() override {
        stage_of_objects_.Free();
        SoundScape::FreeAll();
        ChannelTest::TearDown();
    }

    // A source at the origin, where the sound stage's own listener stands.
    SOSoundSource* CreateSource() {
        StageObjectCreateInfo info;
        info.type = SO_TYPE_SOUND_SOURCE;
        SOSoundSource* source = static_cast<SOSoundSource*>(stage_of_objects_.CreateStageObject(info));
        stage_of_objects_.FinishStageObjectCreation(source, false);
        source->SetSoundScape("soundscapes/hum.xml");
        return source;
    }
    void ListenerAt(float distance) {
        stage_of_objects_.sound_listener.position[0] = distance;
        stage_of_objects_.sound_listener.position[1] = 0.0f;
        stage_of_objects_.sound_listener.position[2] = 0.0f;
        stage_of_objects_.sound_listener.distance_offset = 0.0f;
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

TEST_F(SOSoundSourceTest, TheShippedWindScapeReachesSevenHundredUnits) {
    std::ifstream file(std::string(GLOOMKIN_SOURCE_DIR) + "/res/soundscapes/wind.xml");
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    fake_channels::AddFile("soundscapes/wind.xml", text.str());
    SoundScape* scape = SoundScape::Get("soundscapes/wind.xml");
    ASSERT_NE(nullptr, scape);
    ASSERT_EQ(1, scape->events.Count());
    EXPECT_EQ(700.0f, scape->GetMaxRadius());
    EXPECT_EQ(4.0f, scape->length_in_seconds);
    EXPECT_TRUE(std::ifstream(std::string(GLOOMKIN_SOURCE_DIR) + "/res/sfx/wind.wav").good());
}

}  // namespace
