// What a player hears, in the real program: OpenAL's wave-file output records the program's
// whole mix while it runs in a child process, and the recording is read back. The main menu
// plays music; a fight in a generated level makes hits heard over the biome's music; and a
// looping sound placed to the right of the player is louder in the right channel than in the
// left (and the other way round when it is placed to the left).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"

namespace sound_mix_run_test {
namespace {

using namespace gloomkin_child_run;
namespace fs = std::filesystem;

// The recording's format, asked of the wave writer; the reader below still follows the header.
constexpr int kRate = 44100;
constexpr int kChannels = 2;

// A recorded mix: interleaved stereo samples scaled to -1..1.
struct Mix {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double Seconds() const { return rate > 0 ? static_cast<double>(Frames()) / rate : 0.0; }
};

uint32_t Le32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}
uint16_t Le16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Where the samples start in a wave file, and their layout; 0 while the header is not all
// there. A recording cut short (its writer killed) still announces no size: its samples run to
// the end of the file.
struct WaveLayout {
    size_t data_at = 0;
    int rate = 0, channels = 0, bits = 0;
    bool floats = false;
    size_t FrameBytes() const { return static_cast<size_t>(channels) * static_cast<size_t>(bits / 8); }
};

WaveLayout ReadLayout(const std::string& bytes) {
    WaveLayout layout;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return layout;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string tag = bytes.substr(at, 4);
        const uint32_t length = Le32(bytes, at + 4);
        if (tag == "data") {
            if (layout.channels > 0) layout.data_at = at + 8;
            return layout;
        }
        if (tag == "fmt " && at + 8 + 16 <= bytes.size()) {
            const uint16_t format = Le16(bytes, at + 8);
            layout.channels = Le16(bytes, at + 10);
            layout.rate = static_cast<int>(Le32(bytes, at + 12));
            layout.bits = Le16(bytes, at + 22);
            // The extensible format names its sample kind in the first bytes of its sub-format.
            const uint16_t kind = format == 0xfffe && at + 8 + 26 <= bytes.size() ? Le16(bytes, at + 8 + 24) : format;
            layout.floats = kind == 3;
        }
        at += 8 + length + (length & 1);
    }
    return layout;
}

Mix DecodeFrom(const std::string& bytes, const WaveLayout& layout, size_t from_byte) {
    Mix mix;
    mix.rate = layout.rate;
    mix.channels = layout.channels;
    const size_t frame = layout.FrameBytes();
    if (layout.data_at == 0 || frame == 0) return mix;
    size_t at = std::max(from_byte, layout.data_at);
    at = layout.data_at + (at - layout.data_at) / frame * frame;
    for (; at + frame <= bytes.size(); at += frame) {
        for (int c = 0; c < layout.channels; c++) {
            const size_t sample = at + static_cast<size_t>(c) * (layout.bits / 8);
            float value = 0.0f;
            if (layout.floats && layout.bits == 32) {
                const uint32_t raw = Le32(bytes, sample);
                memcpy(&value, &raw, sizeof(value));
            } else if (layout.bits == 16) {
                value = static_cast<int16_t>(Le16(bytes, sample)) / 32768.0f;
            } else if (layout.bits == 8) {
                value = (static_cast<uint8_t>(bytes[sample]) - 128) / 128.0f;
            }
            mix.samples.push_back(value);
        }
    }
    return mix;
}

// The RMS of one channel (or of both, channel -1) over frames [first, last).
double Rms(const Mix& mix, size_t first, size_t last, int channel = -1) {
    last = std::min(last, mix.Frames());
    double sum = 0.0;
    size_t count = 0;
    for (size_t f = first; f < last; f++) {
        for (int c = 0; c < mix.channels; c++) {
            if (channel >= 0 && c != channel) continue;
            const double v = mix.samples[f * mix.channels + c];
            sum += v * v;
            count++;
        }
    }
    return count ? std::sqrt(sum / count) : 0.0;
}

// The RMS of each short window in turn.
std::vector<double> WindowRms(const Mix& mix, double window_seconds) {
    std::vector<double> windows;
    const size_t length = static_cast<size_t>(window_seconds * mix.rate);
    for (size_t f = 0; length > 0 && f + length <= mix.Frames(); f += length) windows.push_back(Rms(mix, f, f + length));
    return windows;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The child's state from /proc: false once it has ended (a zombie waiting to be reaped).
bool Running(pid_t child) {
    const std::string stat = ReadFile("/proc/" + std::to_string(child) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] != 'Z';
}

// One recorded run: the program's log at its end, the whole recording, and the recording's
// byte sizes at the moments the log first held each awaited text (0 when it never did).
struct Recording {
    ChildRun run;
    std::string wave;
    WaveLayout layout;
    std::vector<size_t> marks;
};

// Runs the executable with the wave writer recording to a file of the run directory. The awaited
// texts are looked for in the log in turn while the child runs; once the last is seen the run
// goes on until the recording has grown by keep_seconds after it, then the child is ended
// (keep_seconds < 0: the child is left to end by itself).
Recording RecordRun(const fs::path& executable, const RunDirectory& directory, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& awaited, double keep_seconds, int deadline_seconds) {
    Recording recording;
    const fs::path base = directory.Res().parent_path();
    const fs::path wave = base / "mix.wav", config = base / "alsoft.conf";
    WriteFile(config, "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=" +
                          std::to_string(kRate) + "\n[wave]\nfile=" + wave.string() + "\n");
    const std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=wave",
                                                  "ALSOFT_CONF=" + config.string(), "ASAN_OPTIONS=detect_leaks=0"};
    recording.marks.assign(awaited.size(), 0);
    const auto during = [&](pid_t child) {
        size_t next = 0;
        size_t stop_at = 0;
        const time_t deadline = time(nullptr) + deadline_seconds - 5;
        while (Running(child) && time(nullptr) < deadline) {
            std::error_code error;
            const size_t size = fs::exists(wave, error) ? static_cast<size_t>(fs::file_size(wave, error)) : 0;
            if (next < awaited.size() && ReadFile(directory.Log()).find(awaited[next]) != std::string::npos) {
                recording.marks[next++] = std::max<size_t>(size, 1);
                if (next == awaited.size() && keep_seconds >= 0.0) {
                    stop_at = size + static_cast<size_t>(keep_seconds * kRate) * kChannels * 2;
                }
            }
            if (stop_at > 0 && size >= stop_at) {
                kill(child, SIGKILL);
                return;
            }
            usleep(20000);
        }
    };
    recording.run = RunProgram(executable, directory, arguments, environment, during, deadline_seconds);
    recording.wave = ReadFile(wave);
    recording.layout = ReadLayout(recording.wave);
    return recording;
}

// A fresh run directory holding a copy of the project's content.
bool CopyContent(const RunDirectory& directory) {
    if (!directory.Valid()) return false;
    std::error_code error;
    fs::copy(fs::canonical(BuildDirectory() / "res"), directory.Res(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    return !error;
}

size_t SecondsOfBytes(const WaveLayout& layout, double seconds) {
    return static_cast<size_t>(seconds * layout.rate) * layout.FrameBytes();
}

void ExpectRecorded(const Recording& recording) {
    ASSERT_NE(0u, recording.layout.data_at) << "no recording was written (" << recording.wave.size() << " bytes)\n"
                                            << recording.run.output;
    ASSERT_EQ(kChannels, recording.layout.channels);
}

// Silence in the recording (the wave writer's dither) stays far below this RMS, a thousandth of
// full scale.
constexpr double kSilence = 0.001;

// At the main menu the player hears music: the mix over three seconds there is well above
// silence, in both channels.
TEST(SoundMixRunTest, TheMainMenuPlaysMusic) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(CopyContent(directory));
    const Recording recording = RecordRun(BuildDirectory() / "gloomkin", directory,
                                          {"--frames", "100000", "--dt", "0.02", "--timeout", "45"},
                                          {"LoadingReady"}, 3.5, 50);
    ASSERT_NE(0u, recording.marks[0]) << "the main menu never came up\n" << recording.run.log;
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(recording));
    // Half a second for the track to start, then three seconds of listening.
    const Mix menu = DecodeFrom(recording.wave, recording.layout,
                                recording.marks[0] + SecondsOfBytes(recording.layout, 0.5));
    ASSERT_GE(menu.Seconds(), 2.5);
    const double left = Rms(menu, 0, menu.Frames(), 0), right = Rms(menu, 0, menu.Frames(), 1);
    EXPECT_GT(left, 10 * kSilence) << "the main menu is silent";
    EXPECT_GT(right, 10 * kSilence) << "the main menu is silent";
    // Music moves: not one held level all through.
    const std::vector<double> windows = WindowRms(menu, 0.05);
    ASSERT_FALSE(windows.empty());
    EXPECT_GT(*std::max_element(windows.begin(), windows.end()),
              1.2 * *std::min_element(windows.begin(), windows.end()));
}

// The first short window at or after a frame whose sound is above silence: where a recording's
// music starts, which lines two runs of one level up.
size_t Onset(const std::vector<double>& windows) {
    for (size_t i = 0; i < windows.size(); i++) {
        if (windows[i] > 5 * kSilence) return i;
    }
    return windows.size();
}

// The boss level of a generated dungeon, at a fixed seed, in the window host.
std::vector<std::string> BossLevel(const std::vector<std::string>& fight) {
    std::vector<std::string> arguments = {"--frames", "1000", "--dt", "0.04", "--timeout", "60", "--size", "480x270",
                                          "--start-quest", "procedural:dungeon:7,procedural:dungeon:8", "--boss-level"};
    arguments.insert(arguments.end(), fight.begin(), fight.end());
    return arguments;
}

// A fight in a dungeon level: from the level's start the biome's music plays under everything;
// once the player meets the boss, the blows of the fight stand out of the music as short peaks.
// The same level with the player left alone at its start plays the same music from the same
// moment, so a peak counts only where the fight's mix is well above that music's loudest moment
// nearby.
TEST(SoundMixRunTest, AFightsHitsAreHeardOverTheBiomesMusic) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory fight_directory;
    ASSERT_TRUE(CopyContent(fight_directory));
    const Recording fight = RecordRun(GLOOMKIN_WINDOW_HOST, fight_directory,
                                      BossLevel({"--meet-enemies", "--player-attacks-nearest", "--damage-boss", "10"}),
                                      {"Window host: the quest starts.", "Window host: player 0 meets",
                                       "Window host: the fight is over"},
                                      0.5, 70);
    ASSERT_NE(0u, fight.marks[1]) << "the player never met the boss\n" << fight.run.log;
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(fight));
    const double fight_seconds =
        static_cast<double>(fight.wave.size() - fight.marks[0]) / static_cast<double>(fight.layout.FrameBytes()) /
        fight.layout.rate;

    RunDirectory music_directory;
    ASSERT_TRUE(CopyContent(music_directory));
    const Recording music = RecordRun(GLOOMKIN_WINDOW_HOST, music_directory, BossLevel({}),
                                      {"Window host: the quest starts."}, fight_seconds + 0.5, 70);
    ASSERT_NE(0u, music.marks[0]) << "the quest never started\n" << music.run.log;
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(music));

    constexpr double kWindow = 0.02;
    const std::vector<double> fought = WindowRms(DecodeFrom(fight.wave, fight.layout, fight.marks[0]), kWindow);
    const std::vector<double> alone = WindowRms(DecodeFrom(music.wave, music.layout, music.marks[0]), kWindow);
    const size_t fought_onset = Onset(fought), alone_onset = Onset(alone);
    ASSERT_LT(fought_onset, fought.size()) << "the level is silent";
    ASSERT_LT(alone_onset, alone.size()) << "the level is silent without the fight";
    // The music plays under the level.
    const double level = Median(std::vector<double>(alone.begin() + static_cast<long>(alone_onset), alone.end()));
    EXPECT_GT(level, 10 * kSilence) << "no music under the level";

    const size_t meeting =
        static_cast<size_t>(static_cast<double>(fight.marks[1] - fight.marks[0]) /
                            static_cast<double>(fight.layout.FrameBytes()) / fight.layout.rate / kWindow);
    int peaks = 0;
    bool above = false;
    constexpr long kNear = 5;  // windows on either side: the two runs' onsets differ by a frame or two
    for (size_t i = std::max(meeting, fought_onset); i < fought.size(); i++) {
        const long at = static_cast<long>(i - fought_onset) + static_cast<long>(alone_onset);
        if (at >= static_cast<long>(alone.size())) break;
        double nearby = 0.0;
        for (long j = std::max(0L, at - kNear); j <= at + kNear && j < static_cast<long>(alone.size()); j++) {
            nearby = std::max(nearby, alone[static_cast<size_t>(j)]);
        }
        const bool now = fought[i] > std::max(1.5 * nearby, 5 * kSilence);
        if (now && !above) peaks++;
        above = now;
    }
    EXPECT_GE(peaks, 3) << "the music's level " << level << "; " << fight_seconds << " s recorded\n"
                        << fight.run.log.substr(0, 3000);
}

// The hum the room plays: one looping mono sound (a stereo sound is not placed by OpenAL), heard
// at full volume across the room.
constexpr const char kPanHum[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
    " <node id=\"length_in_seconds\" value=\"4\"/>\n</array>\n<array id=\"hum\">\n"
    " <node id=\"id\" type=\"STRING\" value=\"hum\"/>\n"
    " <node id=\"sounds\" type=\"STRING\" value=\"sfx/test/test-hum\"/>\n"
    " <node id=\"looping\" type=\"BOOLEAN\" value=\"true\"/>\n"
    " <node id=\"radius_inner_outer\" type=\"FLOAT2\" value=\"2000,4000\"/>\n</array>\n</root>\n";

// A small grass room, the player at its middle (it has no start marker); the hum plays from a
// lamp-lit block at the offset along x, which the game camera shows as the screen's right for a
// positive offset.
std::string PanRoom(int offset_x) {
    const int width = 16, height = 10;
    std::string stage = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
                        " <node id=\"cells_width\" value=\"16\" />\n <node id=\"cells_height\" value=\"10\" />\n"
                        " <node id=\"ambient_light\" r=\"0.5\" g=\"0.5\" b=\"0.5\" />\n"
                        " <node id=\"name\" value=\"Pan room\" />\n <node id=\"next_puid\" value=\"10\" />\n"
                        " <node id=\"key_values\" />\n</array>\n<array id=\"CELLS\">\n";
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            stage += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" type=\"grass\" />\n";
        }
    }
    const std::string x = std::to_string(width * 60 / 2 + offset_x) + ".000", y = std::to_string(height * 60 / 2) + ".000";
    stage += "</array>\n<array id=\"ACTOR\">\n <node id=\"block\" puid=\"2\" type=\"actors/test-arena/lit-block.xml\" x=\"" +
             x + "\" y=\"" + y + "\" />\n</array>\n";
    stage += "<array id=\"SOUND_SOURCE\">\n <node id=\"hum\" puid=\"3\" x=\"" + x + "\" y=\"" + y +
             "\" z=\"-20.000\" sound_scape=\"sound-scapes/pan-room-hum.xml\" trigger_on_game_start=\"true\" "
             "trigger_end_on_leave_radius=\"false\" />\n</array>\n";
    stage += "<array id=\"LIGHT\">\n <node id=\"lamp\" puid=\"4\" x=\"" + x + "\" y=\"" + y +
             "\" z=\"-120.000\" type=\"POINT\" radius=\"200\" color_r=\"1.0\" color_g=\"0.9\" color_b=\"0.6\" "
             "intensity=\"1.0\" />\n</array>\n</root>\n";
    return stage;
}

struct PanCase {
    const char* side;
    int offset_x;
};

class SoundPanRunTest : public testing::TestWithParam<PanCase> {};

// The hum is louder in the channel of its side, by a margin a listener hears.
TEST_P(SoundPanRunTest, ASoundToOneSideIsLouderInThatChannel) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(CopyContent(directory));
    WriteFile(directory.Res() / "stages" / "pan-room.xml", PanRoom(GetParam().offset_x));
    WriteFile(directory.Res() / "sound-scapes" / "pan-room-hum.xml", kPanHum);
    const Recording recording =
        RecordRun(GLOOMKIN_WINDOW_HOST, directory,
                  {"--frames", "100000", "--dt", "0.04", "--timeout", "50", "--size", "480x270", "--start-quest",
                   "stages/pan-room.xml,stages/pan-room.xml"},
                  {"Window host: the quest starts."}, 3.5, 55);
    ASSERT_NE(0u, recording.marks[0]) << "the quest never started\n" << recording.run.log;
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(recording));
    // A second for the stage to come up and the hum to fade in, then the listening.
    const Mix heard = DecodeFrom(recording.wave, recording.layout,
                                 recording.marks[0] + SecondsOfBytes(recording.layout, 1.0));
    ASSERT_GE(heard.Seconds(), 2.0);
    const double left = Rms(heard, 0, heard.Frames(), 0), right = Rms(heard, 0, heard.Frames(), 1);
    const bool to_right = GetParam().offset_x > 0;
    const double near_side = to_right ? right : left, far_side = to_right ? left : right;
    EXPECT_GT(near_side, 10 * kSilence) << "the hum is not heard";
    EXPECT_GT(near_side, 1.5 * far_side) << "left " << left << ", right " << right;
}

INSTANTIATE_TEST_SUITE_P(Sides, SoundPanRunTest, testing::Values(PanCase{"right", 360}, PanCase{"left", -360}),
                         [](const testing::TestParamInfo<PanCase>& info) { return std::string(info.param.side); });

}  // namespace
}  // namespace sound_mix_run_test
