// What a player hears, in the real program: OpenAL's wave-file output records the program's
// whole mix while it runs in a child process, and the recording is read back. The main menu
// plays music, and a click on one of its buttons rises over it; a fight in a generated level
// makes hits heard over the biome's music; a looping sound placed to the right of the player is
// louder in the right channel than in the left (and the other way round when it is placed to the
// left); a coin lying on the floor is silent until the player walks through it and takes it,
// when it chimes and is gone, and on that walk (the music turned off) the player's feet fall in
// a beat while it walks and not while it stands, dull on flagstones and bright on grass; and each place plays its own track (the victory screen the victory track, the
// hub the hub's, a level its biome's), told apart from the other tracks by its spectrum against
// the tracks rendered from their recipes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/gloomkin_child_run.h"
#include "tests/support/png_frame.h"
#include "tools/soundgen/sound_recipe.h"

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
    // Sized once and filled in place: a recording holds millions of samples.
    mix.samples.resize(at + frame <= bytes.size() ? (bytes.size() - at) / frame * static_cast<size_t>(layout.channels) : 0);
    float* out = mix.samples.data();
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
            *out++ = value;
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
    // The software GL draws in the program's own thread: the recording runs on the clock, and while
    // it does a program with rasteriser threads of its own would spend several cores on frames
    // nobody listens to, where one does as well (the pictures are the same).
    const std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=wave",
                                                  "ALSOFT_CONF=" + config.string(), "ASAN_OPTIONS=detect_leaks=0",
                                                  "LP_NUM_THREADS=0"};
    recording.marks.assign(awaited.size(), 0);
    const auto during = [&](pid_t child) {
        size_t next = 0;
        size_t stop_at = 0;
        const time_t deadline = time(nullptr) + ScaledSeconds(deadline_seconds) - 5;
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

// The main menu at a small window size; the click lands on its "Language" button.
const char kLanguageButton[] = "320,237";
std::vector<std::string> MainMenu(const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"--frames", "100000", "--dt", "0.02", "--timeout", "45", "--size", "640x360"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The first frame whose sound is above silence.
size_t OnsetFrame(const Mix& mix) {
    for (size_t f = 0; f < mix.Frames(); f++) {
        for (int c = 0; c < mix.channels; c++) {
            if (std::fabs(mix.samples[f * mix.channels + c]) > 5 * kSilence) return f;
        }
    }
    return mix.Frames();
}

// A click on a main menu button is heard. The same menu recorded without the click plays the
// same music from the same moment: lined up at the music's first sample, the two mixes differ
// only by what the click made, a short sound (its hover and press) near the moment of the click,
// as loud as the music it rises over.
TEST(SoundMixRunTest, AClickInTheMenuRisesOverItsMusic) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory click_directory;
    ASSERT_TRUE(CopyContent(click_directory));
    const Recording clicked = RecordRun(GLOOMKIN_WINDOW_HOST, click_directory, MainMenu({"--click", kLanguageButton}),
                                        {"Window host: the main menu is up."}, 2.0, 50);
    ASSERT_NE(0u, clicked.marks[0]) << "the main menu never came up\n" << clicked.run.log;
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(clicked));
    RunDirectory quiet_directory;
    ASSERT_TRUE(CopyContent(quiet_directory));
    const Recording quiet = RecordRun(GLOOMKIN_WINDOW_HOST, quiet_directory, MainMenu({}),
                                      {"Window host: the main menu is up."}, 2.0, 50);
    ASSERT_NE(0u, quiet.marks[0]) << "the main menu never came up\n" << quiet.run.log;
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(quiet));

    const Mix loud = DecodeFrom(clicked.wave, clicked.layout, 0), plain = DecodeFrom(quiet.wave, quiet.layout, 0);
    const size_t loud_onset = OnsetFrame(loud), plain_onset = OnsetFrame(plain);
    ASSERT_LT(loud_onset, loud.Frames()) << "the menu is silent";
    ASSERT_LT(plain_onset, plain.Frames()) << "the menu is silent without the click";
    // The difference of the two, frame by frame from each one's onset.
    Mix difference;
    difference.rate = loud.rate;
    difference.channels = loud.channels;
    const size_t frames = std::min(loud.Frames() - loud_onset, plain.Frames() - plain_onset);
    for (size_t f = 0; f < frames; f++) {
        for (int c = 0; c < loud.channels; c++) {
            difference.samples.push_back(loud.samples[(loud_onset + f) * loud.channels + c] -
                                         plain.samples[(plain_onset + f) * plain.channels + c]);
        }
    }
    constexpr double kWindow = 0.02;
    const std::vector<double> windows = WindowRms(difference, kWindow);
    ASSERT_GE(windows.size(), 50u) << "a second of the menu was not recorded";
    const size_t loudest = static_cast<size_t>(std::max_element(windows.begin(), windows.end()) - windows.begin());
    const double music = Rms(plain, plain_onset, plain.Frames());
    std::string figures = "music " + std::to_string(music) + ", the click's difference " +
                          std::to_string(windows[loudest]) + " at " + std::to_string(loudest * kWindow) + " s";
    EXPECT_GT(windows[loudest], 10 * kSilence) << figures;
    EXPECT_GT(windows[loudest], 0.5 * music) << "the click is lost under the music: " << figures;
    // Near the click: the menu was seen up in the last update before the mark's byte.
    const double mark_seconds = static_cast<double>(clicked.marks[0] - clicked.layout.data_at) /
                                    static_cast<double>(clicked.layout.FrameBytes()) / clicked.layout.rate -
                                static_cast<double>(loud_onset) / loud.rate;
    EXPECT_NEAR(mark_seconds, loudest * kWindow, 0.6) << figures;
    // Short: it rings for a quarter of a second at most, and the rest of the two mixes is the same.
    int ringing = 0;
    for (double value : windows) ringing += value > 0.1 * windows[loudest] ? 1 : 0;
    EXPECT_LE(ringing * kWindow, 0.25) << figures;
    std::printf("%s\n", figures.c_str());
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

// ---- Which track plays: spectra. ----

// A quest of the two hand-made stages, whose biome is the dungeon.
const char kQuestStages[] = "stages/handmade/quest-first.xml,stages/handmade/quest-last.xml";

// A mono signal of a rate.
struct Signal {
    int rate = 0;
    std::vector<float> samples;
};

Signal MonoOf(const Mix& mix) {
    Signal signal;
    signal.rate = mix.rate;
    signal.samples.resize(mix.Frames());
    for (size_t f = 0; f < mix.Frames(); f++) {
        float sum = 0.0f;
        for (int c = 0; c < mix.channels; c++) sum += mix.samples[f * mix.channels + c];
        signal.samples[f] = sum / static_cast<float>(mix.channels);
    }
    return signal;
}

// ---- Pickups taken as a player walks. ----

// A strip of floor 24 cells long: flagstones, then grass, then the sewers' wet stones. The player
// starts at its left end and three coins lie ahead on its path, far enough apart that each is
// taken on its own.
const int kCoinX[] = {300, 480, 660};

std::string WalkRoom() {
    const int width = 24, height = 6;
    std::string stage = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"INFO\">\n"
                        " <node id=\"cells_width\" value=\"24\" />\n <node id=\"cells_height\" value=\"6\" />\n"
                        " <node id=\"ambient_light\" r=\"0.5\" g=\"0.5\" b=\"0.5\" />\n"
                        " <node id=\"name\" value=\"Walk room\" />\n <node id=\"next_puid\" value=\"20\" />\n"
                        " <node id=\"key_values\" />\n</array>\n<array id=\"CELLS\">\n";
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const char* ground = x < 8 ? "dungeon-flagstones" : x < 16 ? "grass" : "sewer-stones";
            stage += " <node x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" type=\"" + ground + "\" />\n";
        }
    }
    stage += "</array>\n<array id=\"MARKER\">\n <node id=\"player_marker_0\" puid=\"2\" x=\"90.000\" y=\"180.000\" />\n"
             "</array>\n<array id=\"ACTOR\">\n";
    int puid = 10;
    for (int x : kCoinX) {
        stage += " <node puid=\"" + std::to_string(puid++) + "\" type=\"actors/coin.xml\" x=\"" + std::to_string(x) +
                 ".000\" y=\"180.000\" />\n";
    }
    return stage + "</array>\n</root>\n";
}

// The strength of one frequency in frames [first, last) of the mono mix (Goertzel's filter),
// as the amplitude of a sine of that frequency.
double ToneLevel(const std::vector<float>& mono, int rate, size_t first, size_t last, double hz) {
    const double k = 2.0 * std::cos(2.0 * 3.14159265358979323846 * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = first; i < last && i < mono.size(); i++) {
        const double s0 = mono[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2);
    return last > first ? 2.0 * std::sqrt(power) / static_cast<double>(last - first) : 0.0;
}

// Gold pixels (a coin) in the box [x0, x1) x [y0, y1) of a frame.
int GoldPixels(const png_frame::Frame& frame, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1 && y < frame.height; y++) {
        for (int x = x0; x < x1 && x < frame.width; x++) {
            const uint8_t* p = frame.At(x, y);
            count += p[0] > 170 && p[1] > 128 && p[2] < 90 && p[0] > p[2] + 100 ? 1 : 0;
        }
    }
    return count;
}

void Transform(std::vector<std::complex<double>>* values);

// The level of the low part of the mix (below about 400 Hz, where a foot's thud lies; three
// smoothing stages keep the coins' notes, an octave and more above 2 kHz, out of it), window by
// window.
std::vector<double> LowBandWindows(const std::vector<float>& mono, int rate, double window_seconds) {
    const double a = 1.0 - std::exp(-2.0 * 3.14159265358979323846 * 400.0 / rate);
    const size_t length = static_cast<size_t>(window_seconds * rate);
    std::vector<double> windows;
    double stages[3] = {0.0, 0.0, 0.0}, sum = 0.0;
    for (size_t i = 0; i < mono.size(); i++) {
        stages[0] += a * (mono[i] - stages[0]);
        stages[1] += a * (stages[0] - stages[1]);
        stages[2] += a * (stages[1] - stages[2]);
        sum += stages[2] * stages[2];
        if (length > 0 && (i + 1) % length == 0) {
            windows.push_back(std::sqrt(sum / static_cast<double>(length)));
            sum = 0.0;
        }
    }
    return windows;
}

// The share of the energy above 2 kHz in the 4096 frames from the first: how bright a sound is.
double HighShare(const std::vector<float>& mono, int rate, size_t first) {
    constexpr size_t kFrame = 4096;
    if (first + kFrame > mono.size()) return -1.0;
    std::vector<std::complex<double>> frame(kFrame);
    for (size_t i = 0; i < kFrame; i++) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / (kFrame - 1));
        frame[i] = std::complex<double>(mono[first + i] * hann, 0.0);
    }
    Transform(&frame);
    double high = 0.0, all = 0.0;
    for (size_t bin = 1; bin < kFrame / 2; bin++) {
        const double power = std::norm(frame[bin]);
        all += power;
        if (static_cast<double>(bin) * rate / kFrame >= 2000.0) high += power;
    }
    return all > 0.0 ? high / all : -1.0;
}

// The saved settings with the music turned off, so that what the player's feet and hands make
// is heard alone.
void SilenceTheMusic(const RunDirectory& directory) {
    const fs::path save = directory.User() / "Gloomkin" / "gloomkin" / "save";
    fs::create_directories(save);
    WriteFile(save / "index.xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"!SETTINGS\">\n"
              "<node id=\"MUSIC_VOLUME\" value=\"0.00\" />\n</array>\n</root>\n");
}

// A coin lying on the floor is silent; taken, it chimes and is gone; and a walk sounds its steps,
// each ground its own. The player walks along a strip of floor through three coins, the music
// turned off in the saved settings: from the level's start until the player sets off, the
// coins' two ringing notes are not heard (a coin that chimed as it landed would ring there), and
// once the player walks, each coin taken rings out on its own, a short peak that rises well over
// what plays at those notes the rest of the walk. The coins lie ahead of the player as it sets
// off and none is left on the floor behind it at the end of the walk. Its feet are heard in a
// beat while it walks, not before it sets off nor after it stops, and a step on the grass is
// brighter than one on the flagstones.
TEST(SoundMixRunTest, AWalkSoundsItsStepsPerGroundAndTheCoinsItTakes) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    RunDirectory directory;
    ASSERT_TRUE(CopyContent(directory));
    WriteFile(directory.Res() / "stages" / "walk-room.xml", WalkRoom());
    SilenceTheMusic(directory);
    const fs::path base = directory.Res().parent_path();
    const Recording recording =
        RecordRun(GLOOMKIN_WINDOW_HOST, directory,
                  {"--frames", "100000", "--dt", "0.01", "--timeout", "120", "--size", "960x540", "--start-quest",
                   "stages/walk-room.xml,stages/walk-room.xml", "--stage-keys", "D", "--hold-stage-keys", "450",
                   "--stage-screenshots", (base / "set-off.png").string() + "," + (base / "walked.png").string()},
                  {"Window host: the quest starts.", "Window host: the stage keys are down.",
                   "Window host: the program runs on after the stage keys."},
                  1.0, 130);
    ASSERT_NE(0u, recording.marks[2]) << "the walk never ended\n" << recording.run.log;
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(recording));
    const Mix mix = DecodeFrom(recording.wave, recording.layout, 0);
    const Signal mono = MonoOf(mix);
    const auto frame_of = [&](size_t byte) { return (byte - recording.layout.data_at) / recording.layout.FrameBytes(); };
    const size_t start = frame_of(recording.marks[0]), walk = frame_of(recording.marks[1]);
    ASSERT_LT(start, walk);

    // The coin's chime: its two notes, window by window.
    constexpr double kWindow = 0.02;
    const size_t length = static_cast<size_t>(kWindow * mix.rate);
    std::vector<double> chime;
    for (size_t f = 0; f + length <= mono.samples.size(); f += length) {
        chime.push_back(ToneLevel(mono.samples, mix.rate, f, f + length, 1976.0) +
                        ToneLevel(mono.samples, mix.rate, f, f + length, 2637.0));
    }
    const size_t first = start / length, set_off = walk / length;
    ASSERT_LT(set_off, chime.size());
    // What the level's music plays at those notes before the player sets off.
    const std::vector<double> before(chime.begin() + static_cast<long>(first), chime.begin() + static_cast<long>(set_off));
    const double music = Median(std::vector<double>(chime.begin() + static_cast<long>(set_off), chime.end()));
    const double threshold = std::max(10.0 * music, 0.01);
    const auto loudest = std::max_element(before.begin(), before.end());
    const double loudest_before = loudest == before.end() ? 0.0 : *loudest;
    std::string figures = "the music at the coin's notes " + std::to_string(music) + ", the threshold " +
                          std::to_string(threshold) + "; before the walk at most " + std::to_string(loudest_before);
    EXPECT_LT(loudest_before, threshold)
        << "a coin rings before anyone takes it, at "
        << static_cast<double>(first + static_cast<size_t>(loudest - before.begin())) * kWindow << " s; " << figures;
    // Each chime: a rise over the threshold after the level has fallen back below a third of it.
    std::vector<size_t> peaks;
    bool above = false;
    for (size_t i = set_off; i < chime.size(); i++) {
        if (!above && chime[i] > threshold) {
            peaks.push_back(i);
            above = true;
        } else if (above && chime[i] < threshold / 3.0) {
            above = false;
        }
    }
    for (size_t peak : peaks) figures += "\n  a chime at " + std::to_string(peak * kWindow) + " s";
    EXPECT_EQ(3u, peaks.size()) << "one chime for each coin taken; " << figures << "\n" << recording.run.log.substr(0, 2000);
    // Each chime is short: it has faded under the threshold within half a second.
    for (size_t peak : peaks) {
        size_t end = peak;
        while (end < chime.size() && chime[end] > threshold / 3.0) end++;
        EXPECT_LE((end - peak) * kWindow, 0.5) << "the chime at " << peak * kWindow << " s rings on; " << figures;
    }
    // The player's feet: while it walks, a step every fraction of a second stands out of the low
    // band; while it stands, before the walk and after it, none does.
    constexpr double kStepWindow = 0.01;
    const std::vector<double> low = LowBandWindows(mono.samples, mix.rate, kStepWindow);
    const size_t step_length = static_cast<size_t>(kStepWindow * mix.rate);
    const size_t stand_from = (start + mix.rate / 2) / step_length, walk_from = walk / step_length;
    const size_t walk_to = std::min(low.size(), frame_of(recording.marks[2]) / step_length + 20);
    ASSERT_LT(walk_from + 100, walk_to) << "the walk was not recorded";
    std::vector<double> walking(low.begin() + static_cast<long>(walk_from), low.begin() + static_cast<long>(walk_to));
    std::sort(walking.begin(), walking.end());
    const double loud_step = walking[walking.size() * 95 / 100];
    const double step_threshold = std::max(0.3 * loud_step, 3 * kSilence);
    std::vector<size_t> steps;  // the first window of each step
    bool stepping = false;
    for (size_t i = stand_from; i < low.size(); i++) {
        if (!stepping && low[i] > step_threshold) {
            steps.push_back(i);
            stepping = true;
        } else if (stepping && low[i] < step_threshold / 3.0) {
            stepping = false;
        }
    }
    std::string step_figures = "the loud steps " + std::to_string(loud_step) + ", steps at:";
    for (size_t step : steps) step_figures += " " + std::to_string(step * kStepWindow);
    const size_t standing_after = walk_to + static_cast<size_t>(0.3 / kStepWindow) - 20;
    int standing_steps = 0;
    std::vector<size_t> walked_steps;
    for (size_t step : steps) {
        if (step + 5 < walk_from || step > standing_after) standing_steps++;
        if (step >= walk_from && step < walk_to) walked_steps.push_back(step);
    }
    EXPECT_EQ(0, standing_steps) << "steps are heard while the player stands; " << step_figures;
    ASSERT_GE(walked_steps.size(), 10u) << "the walk makes too few steps; " << step_figures;
    std::vector<double> gaps;
    for (size_t i = 1; i < walked_steps.size(); i++) gaps.push_back((walked_steps[i] - walked_steps[i - 1]) * kStepWindow);
    const double gap = Median(gaps);
    int regular = 0;
    for (double one : gaps) regular += std::fabs(one - gap) < 0.35 * gap ? 1 : 0;
    EXPECT_GE(regular, static_cast<int>(gaps.size() * 3 / 4)) << "the steps do not fall in a beat; " << step_figures;

    // Each ground's steps sound their own: the flagstones' are dull, the grass's rustle is bright
    // (a larger share of its energy lies above 2 kHz). The coins mark where the player is: the
    // second lies on the line where the flagstones meet the grass, and the first and the last
    // give the walking speed, which tells when the player reaches the wet stones past the grass.
    // A step heard with a chime is left out.
    ASSERT_EQ(3u, peaks.size());
    const double chime_1 = peaks[0] * kWindow, chime_2 = peaks[1] * kWindow, chime_3 = peaks[2] * kWindow;
    const double per_unit = (chime_3 - chime_1) / (kCoinX[2] - kCoinX[0]);
    const double wet_from = chime_3 + (16 * 60 - kCoinX[2]) * per_unit;
    // A stride as long as a person's, however fast the program ran against the clock.
    const double stride = gap / per_unit;
    step_figures += "\n  a step every " + std::to_string(stride) + " units";
    EXPECT_GT(stride, 15.0) << step_figures;
    EXPECT_LT(stride, 80.0) << step_figures;
    std::vector<double> stone, grass;
    for (size_t step : walked_steps) {
        const double at = step * kStepWindow;
        bool with_chime = false;
        for (size_t peak : peaks) with_chime = with_chime || (at > peak * kWindow - 0.12 && at < peak * kWindow + 0.5);
        if (with_chime) continue;
        const double share = HighShare(mono.samples, mix.rate, step * step_length - step_length);
        if (share < 0.0) continue;
        if (at < chime_2 - 0.1) stone.push_back(share);
        else if (at > chime_2 + 0.1 && at < wet_from - 0.1) grass.push_back(share);
        step_figures += "\n  a step at " + std::to_string(at) + " s, " + std::to_string(share) + " above 2 kHz";
    }
    ASSERT_GE(stone.size(), 2u) << step_figures;
    ASSERT_GE(grass.size(), 2u) << step_figures;
    const double stone_share = Median(stone), grass_share = Median(grass);
    step_figures += "\n  on the flagstones " + std::to_string(stone_share) + ", on the grass " + std::to_string(grass_share);
    EXPECT_GT(grass_share, 0.03) << "the grass's steps are dull; " << step_figures;
    EXPECT_GT(grass_share, 5.0 * stone_share) << "the grass and the flagstones sound alike; " << step_figures;
    std::printf("%s\n", step_figures.c_str());

    // The camera follows the player at the frame's middle: the coins lie to its right as it sets
    // off, and none is drawn to its left, where it took them, once it has walked through them.
    png_frame::Frame set_off_shot, walked_shot;
    ASSERT_TRUE(png_frame::ReadPng(base / "set-off.png", &set_off_shot));
    ASSERT_TRUE(png_frame::ReadPng(base / "walked.png", &walked_shot));
    const int ahead = GoldPixels(set_off_shot, 520, 100, 960, 480);
    const int behind = GoldPixels(walked_shot, 0, 100, 440, 480);
    EXPECT_GT(ahead, 150) << "no coins drawn ahead of the player";
    EXPECT_LT(behind, 30) << "a coin taken is still drawn on the floor";
    std::printf("%s\n", figures.c_str());
}

// What a transform of one size needs besides the values: the pairs its bit-reversed order swaps,
// and each stage's twiddle factors, made by the same running product the butterflies once made
// them with, so that the values come out the same to the last bit. Made once per size: the test
// code is not optimised, and the spectra below take thousands of transforms.
struct TransformTables {
    std::vector<std::pair<size_t, size_t>> swaps;
    std::vector<double> twiddles;  // for each stage in turn, half its length of (re, im) pairs
};

const TransformTables& TablesFor(size_t n) {
    static std::map<size_t, TransformTables> made;
    const auto known = made.find(n);
    if (known != made.end()) return known->second;
    TransformTables& tables = made[n];
    for (size_t i = 1, j = 0; i < n; i++) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) tables.swaps.emplace_back(i, j);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * 3.14159265358979323846 / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        std::complex<double> w(1.0, 0.0);
        for (size_t k = 0; k < length / 2; k++) {
            tables.twiddles.push_back(w.real());
            tables.twiddles.push_back(w.imag());
            w *= step;
        }
    }
    return tables;
}

// An in-place radix-2 transform; the size is a power of two. The butterflies work on the values
// as (re, im) pairs of doubles, the layout std::complex guarantees.
void Transform(std::vector<std::complex<double>>* values) {
    const size_t n = values->size();
    const TransformTables& tables = TablesFor(n);
    std::complex<double>* const items = values->data();
    for (const auto& [i, j] : tables.swaps) std::swap(items[i], items[j]);
    double* const a = reinterpret_cast<double*>(items);
    const double* w = tables.twiddles.data();
    for (size_t length = 2; length <= n; length <<= 1) {
        const size_t half = length / 2;
        for (size_t i = 0; i < n; i += length) {
            double* low = a + 2 * i;
            double* high = a + 2 * (i + half);
            const double* twiddle = w;
            for (size_t k = 0; k < half; k++, low += 2, high += 2, twiddle += 2) {
                const double ur = low[0], ui = low[1], xr = high[0], xi = high[1];
                const double vr = xr * twiddle[0] - xi * twiddle[1], vi = xr * twiddle[1] + xi * twiddle[0];
                low[0] = ur + vr;
                low[1] = ui + vi;
                high[0] = ur - vr;
                high[1] = ui - vi;
            }
        }
        w += 2 * half;
    }
}

// The Hann window over n values.
const std::vector<double>& HannWindow(size_t n) {
    static std::map<size_t, std::vector<double>> made;
    std::vector<double>& window = made[n];
    if (window.empty()) {
        for (size_t i = 0; i < n; i++) window.push_back(0.5 - 0.5 * std::cos(2.0 * 3.14159265358979323846 * i / (n - 1)));
    }
    return window;
}

// The long-term spectrum of seconds [from, from + length) in semitone bands from C2 to C8, as
// log power: the notes a track dwells on and its instruments' colour.
std::vector<double> SemitoneProfile(const Signal& signal, double from, double length) {
    constexpr size_t kFrame = 16384;
    constexpr int kBands = 72;
    // The band of each bin of a frame, -1 outside C2..C8, for the signal's rate.
    static std::map<int, std::vector<int>> bands_by_rate;
    std::vector<int>& bands = bands_by_rate[signal.rate];
    if (bands.empty()) {
        bands.assign(kFrame / 2, -1);
        for (size_t bin = 1; bin < kFrame / 2; bin++) {
            const double hz = static_cast<double>(bin) * signal.rate / kFrame;
            const int band = static_cast<int>(std::lround(12.0 * std::log2(hz / 65.406)));
            if (band >= 0 && band < kBands) bands[bin] = band;
        }
    }
    const std::vector<double>& hann = HannWindow(kFrame);
    std::vector<double> power(kBands, 0.0);
    const size_t first = static_cast<size_t>(from * signal.rate);
    const size_t last = std::min(signal.samples.size(), static_cast<size_t>((from + length) * signal.rate));
    // The frames go through the transform two at a time, one as the real part and the next as the
    // imaginary part: the spectrum of a real frame is symmetric, so each frame's bin k is told
    // apart from the other's by bins k and n - k of the joint spectrum. One transform serves two
    // frames, and the transforms are most of this test's own time.
    std::vector<size_t> starts;
    for (size_t at = first; at + kFrame <= last; at += kFrame / 2) starts.push_back(at);
    std::vector<std::complex<double>> frame(kFrame);
    double* const values = reinterpret_cast<double*>(frame.data());
    for (size_t pair = 0; pair < starts.size(); pair += 2) {
        const bool both = pair + 1 < starts.size();
        const float* const real = signal.samples.data() + starts[pair];
        const float* const imaginary = both ? signal.samples.data() + starts[pair + 1] : nullptr;
        for (size_t i = 0; i < kFrame; i++) {
            values[2 * i] = real[i] * hann[i];
            values[2 * i + 1] = both ? imaginary[i] * hann[i] : 0.0;
        }
        Transform(&frame);
        // The real part's frame first, then the imaginary part's, as the power was summed frame by frame.
        for (int part = 0; part < (both ? 2 : 1); part++) {
            for (size_t bin = 1; bin < kFrame / 2; bin++) {
                const int band = bands[bin];
                if (band < 0) continue;
                const double* const at = values + 2 * bin;
                const double* const mirror = values + 2 * (kFrame - bin);
                const double re = part == 0 ? (at[0] + mirror[0]) / 2.0 : (at[1] + mirror[1]) / 2.0;
                const double im = part == 0 ? (at[1] - mirror[1]) / 2.0 : (mirror[0] - at[0]) / 2.0;
                power[static_cast<size_t>(band)] += re * re + im * im;
            }
        }
    }
    for (double& value : power) value = std::log10(value + 1e-9);
    return power;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = std::min(a.size(), b.size());
    double ma = 0.0, mb = 0.0;
    for (size_t i = 0; i < n; i++) ma += a[i], mb += b[i];
    ma /= n;
    mb /= n;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < n; i++) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The music tracks rendered from the recipes, by name ("music/victory-theme").
std::map<std::string, Signal> RenderedTracks() {
    std::map<std::string, Signal> tracks;
    const fs::path recipes = fs::path(GLOOMKIN_SOURCE_DIR) / "tools" / "soundgen" / "recipes";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(recipes, error)) {
        if (entry.path().extension() != ".txt" || entry.path().filename().string().rfind("music-", 0) != 0) continue;
        sound_recipe::Book book;
        std::string message;
        if (!sound_recipe::ReadRecipes(ReadFile(entry.path()), entry.path().filename().string(), &book, &message)) {
            ADD_FAILURE() << message;
            continue;
        }
        for (const sound_recipe::Track& track : book.tracks) {
            Signal& signal = tracks[track.name];
            signal.rate = track.sample_rate;
            const std::vector<int16_t> rendered = sound_recipe::RenderTrack(track);
            signal.samples.resize(rendered.size());
            for (size_t i = 0; i < rendered.size(); i++) signal.samples[i] = rendered[i] / 32768.0f;
        }
    }
    return tracks;
}

// How well a heard stretch matches a track: the best correlation of its profile with the
// track's over stretches of the same length starting anywhere in the track's first seconds
// (the track's start in the recording is known only roughly).
// (The track's profiles, which do not depend on what was heard, are made once per track.)
double BestMatch(const std::vector<double>& heard, const std::string& name, const Signal& track, double length) {
    static std::map<std::pair<std::string, double>, std::vector<std::vector<double>>> made;
    std::vector<std::vector<double>>& profiles = made[{name, length}];
    if (profiles.empty()) {
        for (double from = 0.0; from <= 10.0; from += 0.5) profiles.push_back(SemitoneProfile(track, from, length));
    }
    double best = -1.0;
    for (const std::vector<double>& profile : profiles) best = std::max(best, Correlation(heard, profile));
    return best;
}

// Each place plays its own track: recorded a while after the place comes up (past any cue and
// the cross-fade from the track before), the mix's spectrum matches the place's track rendered
// from its recipe better than any other track. The victory screen plays the victory track, not
// the hub's; the hub plays the hub's, not the menu's it was reached from.
struct PlaceCase {
    const char* place;
    std::vector<std::string> arguments;
    const char* awaited;  // the log line that says the place is up
    const char* track;
};

// One place, run and heard on its own; a failure names the place.
void ExpectPlacePlaysItsOwnTrack(const PlaceCase& given, const std::map<std::string, Signal>& tracks) {
    RunDirectory directory;
    ASSERT_TRUE(CopyContent(directory));
    WriteFile(directory.Res() / "developer.xml", kDeveloperMode);
    std::vector<std::string> arguments = {"--frames", "100000", "--dt", "0.02", "--timeout", "90", "--size", "480x270"};
    arguments.insert(arguments.end(), given.arguments.begin(), given.arguments.end());
    constexpr double kSkip = 2.5, kLength = 3.5;
    const Recording recording = RecordRun(GLOOMKIN_WINDOW_HOST, directory, arguments, {given.awaited},
                                          kSkip + kLength + 0.5, 95);
    ASSERT_NE(0u, recording.marks[0]) << given.place << " never came up\n" << recording.run.log;
    ASSERT_NO_FATAL_FAILURE(ExpectRecorded(recording));
    const Mix mix = DecodeFrom(recording.wave, recording.layout,
                               recording.marks[0] + SecondsOfBytes(recording.layout, kSkip));
    ASSERT_GE(mix.Seconds(), kLength);
    EXPECT_GT(Rms(mix, 0, mix.Frames()), 10 * kSilence) << given.place << " is silent";
    const std::vector<double> profile = SemitoneProfile(MonoOf(mix), 0.0, kLength);

    ASSERT_EQ(1u, tracks.count(given.track));
    std::map<std::string, double> match;
    for (const auto& [name, track] : tracks) match[name] = BestMatch(profile, name, track, kLength);
    std::string figures;
    for (const auto& [name, value] : match) figures += "  " + name + " " + std::to_string(value) + "\n";
    const double own = match[given.track];
    for (const auto& [name, value] : match) {
        if (name != given.track) {
            EXPECT_GT(own, value + 0.05) << name << " matches as well:\n" << figures;
        }
    }
    EXPECT_GT(own, 0.95) << figures;
    std::printf("%s: %s", given.place, figures.c_str());
}

// The places are one table in one test, so that the tracks are rendered and their profiles made
// once for all of them, however the program's tests are spread over shards.
TEST(SoundTrackRunTest, EachPlacePlaysItsOwnTrack) {
    ASSERT_FALSE(BuildDirectory().empty()) << "the gloomkin executable and res/ are not beside the tests";
    const PlaceCase kPlaces[] = {
        {"victory", {"--start-quest", kQuestStages, "--use-exits"}, "PushScreen: 'QuestComplete'", "music/victory-theme"},
        {"hub", {"--return-to-hub"}, "Init level 'stages/handmade/hub.xml'", "music/hub-theme"},
        {"level", {"--start-quest", kQuestStages}, "Window host: the quest starts.", "music/dungeon-theme"},
    };
    const std::map<std::string, Signal> tracks = RenderedTracks();
    for (const PlaceCase& given : kPlaces) {
        SCOPED_TRACE(std::string("the place: ") + given.place);
        ExpectPlacePlaysItsOwnTrack(given, tracks);
    }
}

}  // namespace
}  // namespace sound_mix_run_test
