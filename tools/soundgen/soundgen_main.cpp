// soundgen OUTPUT_DIR: writes the game's small sound effects as 16-bit PCM WAV files, each
// made from code: "beep.wav", "click.wav", "loop.wav", "wind.wav", "silence.wav", the four
// silent damage sounds "impact-*.wav", the particle tick "effect-tick.wav", the player's four
// silent dash sounds ("player-dash.wav", "dash_*.wav", kept in res/sfx/player) and
// "music_loop.wav" and "music_hub_theme.wav" (the sources the music tracks are encoded from), and the physics materials'
// "knock.wav" and "step.wav", the beam's silent hit loop "beam-hit-loop.wav" (kept in
// res/sfx/hit_sounds), and the game's short cues: the pickup, skull, perk, item-picker and
// spawn-puddle sounds (kept in res/sfx/player), the ui-*.wav screen sounds (kept in
// res/sfx/ui), and "boss-intro.wav", "level-exit.wav", "quest-*.wav", "sell.wav", "equip-trinket.wav", "upgrade-*.wav" and the
// achievement notification's "achievement-unlock.wav", the options' "sound-check.wav", the
// source of their music-volume test track "music_volume_test.wav", and the stage editor's short
// music track "short-track.wav" (kept in res/music), and the sound editors' test tones
// "test-tone-low.wav", "test-tone-high.wav" and "test-hum.wav" (kept in res/sfx/test).
// Outputs are replaced through a temporary sibling.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/tool_files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One sound to write: interleaved 16-bit samples.
struct Pcm {
    int channels;
    int sample_rate;
    std::vector<int16_t> samples;
};

int16_t ToSample(double value) {
    if (value > 1.0) value = 1.0;
    if (value < -1.0) value = -1.0;
    return static_cast<int16_t>(std::lround(value * 32767.0));
}

// A short sine beep that fades in and out over a few milliseconds, so it does not crack.
Pcm Beep() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate / 5;  // 0.2 s
    const int fade = pcm.sample_rate / 200;
    for (int i = 0; i < count; ++i) {
        double envelope = 1.0;
        if (i < fade) envelope = double(i) / fade;
        if (count - i < fade) envelope = double(count - i) / fade;
        pcm.samples.push_back(ToSample(0.5 * envelope * std::sin(2.0 * kPi * 880.0 * i / pcm.sample_rate)));
    }
    return pcm;
}

// A 20 ms click: a decaying burst of a fixed pseudo-random noise.
Pcm Click() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate / 50;
    uint32_t state = 0x1234567u;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (double(state >> 8) / double(1u << 24)) * 2.0 - 1.0;
        pcm.samples.push_back(ToSample(0.6 * noise * std::exp(-8.0 * i / count)));
    }
    return pcm;
}

// A hum that loops without a seam: whole periods of both tones fit its 0.5 s. Mono, so a
// sound scape that plays it at a place is panned to that place (stereo sounds are not placed).
Pcm Loop() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate / 2;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        pcm.samples.push_back(ToSample(0.3 * std::sin(2.0 * kPi * 110.0 * t) + 0.3 * std::sin(2.0 * kPi * 220.0 * t)));
    }
    return pcm;
}

// One second of a low, slowly swelling wind hum for sound scapes: whole periods of both tones
// and of the swell fit the second, so it loops without a seam.
Pcm Wind() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        const double swell = 0.6 + 0.4 * std::sin(2.0 * kPi * 1.0 * t);
        const double tone = 0.25 * std::sin(2.0 * kPi * 80.0 * t) + 0.15 * std::sin(2.0 * kPi * 123.0 * t);
        pcm.samples.push_back(ToSample(swell * tone));
    }
    return pcm;
}

// Two seconds of a four-note figure over a soft bass, the source of the music track.
Pcm MusicLoop() {
    Pcm pcm{1, 44100, {}};
    const double notes[4] = {440.0, 554.37, 659.25, 554.37};
    const int count = pcm.sample_rate * 2;
    const int note_length = count / 4;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        const int in_note = i % note_length;
        const double envelope = std::exp(-3.0 * in_note / note_length);
        const double lead = 0.35 * envelope * std::sin(2.0 * kPi * notes[i / note_length] * t);
        const double bass = 0.2 * std::sin(2.0 * kPi * 110.0 * t);
        pcm.samples.push_back(ToSample(lead + bass));
    }
    return pcm;
}

void PutLittleEndian(std::string* bytes, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The canonical 44-byte header and the samples.
std::string WavBytes(const Pcm& pcm) {
    const uint32_t data_size = static_cast<uint32_t>(pcm.samples.size() * 2);
    const uint32_t block_align = static_cast<uint32_t>(pcm.channels * 2);
    std::string bytes = "RIFF";
    PutLittleEndian(&bytes, 36 + data_size, 4);
    bytes += "WAVEfmt ";
    PutLittleEndian(&bytes, 16, 4);
    PutLittleEndian(&bytes, 1, 2);  // integer PCM
    PutLittleEndian(&bytes, static_cast<uint32_t>(pcm.channels), 2);
    PutLittleEndian(&bytes, static_cast<uint32_t>(pcm.sample_rate), 4);
    PutLittleEndian(&bytes, static_cast<uint32_t>(pcm.sample_rate) * block_align, 4);
    PutLittleEndian(&bytes, block_align, 2);
    PutLittleEndian(&bytes, 16, 2);
    bytes += "data";
    PutLittleEndian(&bytes, data_size, 4);
    for (int16_t sample : pcm.samples) PutLittleEndian(&bytes, static_cast<uint16_t>(sample), 2);
    return bytes;
}

using tool_files::WriteReplacing;

}  // namespace

// Half a second of silence: a sound scape's event that must sound without being heard.
Pcm Silence() {
    Pcm pcm{1, 22050, {}};
    pcm.samples.assign(static_cast<size_t>(pcm.sample_rate / 2), ToSample(0.0));
    return pcm;
}

// A tenth of a second of silence: a damage sound that stands for a hit without being heard.
Pcm ImpactSilence() {
    Pcm pcm{1, 22050, {}};
    pcm.samples.assign(static_cast<size_t>(pcm.sample_rate / 10), ToSample(0.0));
    return pcm;
}

// A tenth of a second of a soft falling tick: the sound of the test particle effects.
Pcm EffectTick() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate / 10;
    for (int i = 0; i < count; ++i) {
        const double envelope = 1.0 - double(i) / count;
        pcm.samples.push_back(ToSample(0.3 * envelope * std::sin(2.0 * kPi * 1320.0 * i / pcm.sample_rate)));
    }
    return pcm;
}

// A dull knock for hard contacts: a low tone with two overtones under a fast decay.
Pcm Knock() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate * 3 / 20;  // 0.15 s
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        const double envelope = std::exp(-t * 30.0) * (i < 20 ? i / 20.0 : 1.0);
        const double tone = std::sin(2.0 * kPi * 180.0 * t) + 0.5 * std::sin(2.0 * kPi * 410.0 * t) +
                            0.25 * std::sin(2.0 * kPi * 870.0 * t);
        pcm.samples.push_back(ToSample(0.45 * envelope * tone));
    }
    return pcm;
}

// A soft footstep: a short, quiet low thud.
Pcm Step() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate * 2 / 25;  // 0.08 s
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        const double envelope = std::exp(-t * 45.0) * (i < 30 ? i / 30.0 : 1.0);
        pcm.samples.push_back(ToSample(0.25 * envelope * std::sin(2.0 * kPi * 95.0 * t)));
    }
    return pcm;
}

// The game's short cues, all quiet and under a second. A tone gliding from one pitch to
// another under a quick attack and an exponential decay.
Pcm Glide(double seconds, double from_hz, double to_hz, double amplitude, double decay) {
    Pcm pcm{1, 22050, {}};
    const int count = static_cast<int>(pcm.sample_rate * seconds);
    const int attack = pcm.sample_rate / 200;
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        const double hz = from_hz + (to_hz - from_hz) * double(i) / count;
        phase += 2.0 * kPi * hz / pcm.sample_rate;
        double envelope = std::exp(-decay * t) * (i < attack ? double(i) / attack : 1.0);
        if (count - i < attack) envelope *= double(count - i) / attack;
        pcm.samples.push_back(ToSample(amplitude * envelope * (std::sin(phase) + 0.3 * std::sin(2.0 * phase))));
    }
    return pcm;
}

// Notes one after another, each a soft bell: a tone and its octave decaying from a quick attack.
Pcm Chime(const std::vector<double>& notes, double note_seconds, double amplitude) {
    Pcm pcm{1, 22050, {}};
    const int note_length = static_cast<int>(pcm.sample_rate * note_seconds);
    const int tail = note_length;  // the last note rings twice as long
    const int count = note_length * static_cast<int>(notes.size()) + tail;
    const int attack = pcm.sample_rate / 400;
    for (int i = 0; i < count; ++i) {
        double value = 0.0;
        for (size_t n = 0; n < notes.size(); ++n) {
            const int start = note_length * static_cast<int>(n);
            if (i < start) break;
            const double t = double(i - start) / pcm.sample_rate;
            const double envelope = std::exp(-6.0 * t) * (i - start < attack ? double(i - start) / attack : 1.0);
            value += envelope * (std::sin(2.0 * kPi * notes[n] * t) + 0.25 * std::sin(4.0 * kPi * notes[n] * t));
        }
        const double fade = count - i < attack * 8 ? double(count - i) / (attack * 8) : 1.0;
        pcm.samples.push_back(ToSample(amplitude * fade * value));
    }
    return pcm;
}

// A breathy whoosh: a fixed noise through a low-pass filter whose corner glides between two
// frequencies, swelling and fading like a sine arch.
Pcm Whoosh(double seconds, double from_hz, double to_hz, double amplitude, uint32_t seed) {
    Pcm pcm{1, 22050, {}};
    const int count = static_cast<int>(pcm.sample_rate * seconds);
    uint32_t state = seed;
    double low = 0.0;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (double(state >> 8) / double(1u << 24)) * 2.0 - 1.0;
        const double hz = from_hz + (to_hz - from_hz) * double(i) / count;
        const double k = 1.0 - std::exp(-2.0 * kPi * hz / pcm.sample_rate);
        low += k * (noise - low);
        const double envelope = std::sin(kPi * double(i) / count);
        pcm.samples.push_back(ToSample(amplitude * envelope * low * 2.0));
    }
    return pcm;
}

// Two sounds played together, sample by sample; the longer one sets the length.
Pcm Mix(const Pcm& a, const Pcm& b) {
    Pcm pcm{1, a.sample_rate, a.samples};
    if (b.samples.size() > pcm.samples.size()) pcm.samples.resize(b.samples.size(), 0);
    for (size_t i = 0; i < b.samples.size(); ++i) {
        const int sum = int(pcm.samples[i]) + int(b.samples[i]);
        pcm.samples[i] = static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32767 ? -32767 : sum);
    }
    return pcm;
}

Pcm HeadPickup() { return Glide(0.12, 520.0, 980.0, 0.22, 12.0); }
Pcm SkullReturn() { return Glide(0.1, 700.0, 1050.0, 0.18, 18.0); }
Pcm PerkPicked() { return Chime({523.25, 659.25, 783.99}, 0.08, 0.16); }
Pcm PerkPickerOpened() { return Mix(Whoosh(0.3, 300.0, 1800.0, 0.2, 0x51f3u), Glide(0.3, 330.0, 660.0, 0.08, 4.0)); }
Pcm ItemPickerOpened() { return Mix(Whoosh(0.25, 400.0, 2200.0, 0.2, 0x7a11u), Glide(0.25, 440.0, 660.0, 0.07, 5.0)); }
// A low wet bubble: a slow wobble of pitch under a soft decay.
Pcm PlayerSpawnPuddle() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate * 3 / 10;
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        phase += 2.0 * kPi * (140.0 + 60.0 * std::sin(2.0 * kPi * 18.0 * t)) / pcm.sample_rate;
        const double envelope = std::exp(-7.0 * t) * (i < 60 ? i / 60.0 : 1.0) * (count - i < 60 ? (count - i) / 60.0 : 1.0);
        pcm.samples.push_back(ToSample(0.25 * envelope * std::sin(phase)));
    }
    return pcm;
}
// A low, swelling fifth that fades away: the boss steps in.
Pcm BossIntro() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        const double envelope = std::sin(kPi * t) * std::sin(kPi * t);
        const double tone = std::sin(2.0 * kPi * 55.0 * t) + 0.6 * std::sin(2.0 * kPi * 82.5 * t) +
                            0.2 * std::sin(2.0 * kPi * 110.0 * t);
        pcm.samples.push_back(ToSample(0.2 * envelope * tone));
    }
    return pcm;
}
Pcm UiOpenScreen() { return Whoosh(0.18, 500.0, 3000.0, 0.18, 0x2b7du); }
Pcm UiCloseScreen() { return Whoosh(0.18, 3000.0, 500.0, 0.18, 0x2b7du); }
Pcm UiDialoguePageTurn() { return Whoosh(0.08, 2500.0, 5000.0, 0.15, 0x93c5u); }
Pcm UiEnterMapScreen() { return Mix(Whoosh(0.3, 600.0, 2500.0, 0.16, 0x4e21u), Chime({392.0, 587.33}, 0.1, 0.08)); }
Pcm LevelExit() { return Mix(Glide(0.5, 880.0, 220.0, 0.15, 3.0), Whoosh(0.5, 2000.0, 300.0, 0.12, 0x6d09u)); }
Pcm QuestComplete() { return Chime({523.25, 659.25, 783.99, 1046.5}, 0.1, 0.14); }
Pcm QuestContinue() { return Chime({587.33, 783.99}, 0.1, 0.14); }
// The world map: a soft tick when the selection moves to another quest, a low bell when one opens.
Pcm QuestSwitch() { return Chime({1174.66}, 0.04, 0.08); }
Pcm QuestOpen() { return Mix(Chime({392.0, 523.25}, 0.08, 0.12), Whoosh(0.2, 400.0, 1500.0, 0.06, 0x51a3u)); }
// A coin's bright ping: two high tones ringing out.
// An achievement unlocked: a rising four-note bell over a soft upward sweep.
Pcm AchievementUnlock() {
    return Mix(Chime({659.25, 783.99, 1046.5, 1318.5}, 0.09, 0.15), Whoosh(0.35, 800.0, 4000.0, 0.06, 0x3c8du));
}
Pcm Sell() { return Chime({1318.5, 1975.5}, 0.05, 0.12); }
// A trinket put on: a short metallic clink of two close high tones.
Pcm EquipTrinket() { return Chime({1567.98, 2093.0}, 0.04, 0.12); }
// An upgrade bought: a bright rising three-note chime; refused: a short falling buzz.
Pcm UpgradeSuccess() { return Chime({659.25, 880.0, 1318.5}, 0.06, 0.14); }
Pcm UpgradeFail() { return Glide(0.18, 220.0, 140.0, 0.2, 8.0); }
// The options' volume check: a short, even two-tone blip, loud enough to judge the sound volume.
Pcm SoundCheck() { return Chime({783.99, 1046.5}, 0.09, 0.3); }
// Six seconds of a steady major figure over a bass, the options' music-volume test track.
Pcm MusicVolumeTest() {
    Pcm pcm{1, 44100, {}};
    const double notes[6] = {261.63, 329.63, 392.0, 523.25, 392.0, 329.63};
    const int count = pcm.sample_rate * 6;
    const int note_length = count / 6;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        const int in_note = i % note_length;
        const double envelope = 0.6 + 0.4 * std::exp(-4.0 * in_note / note_length);
        const double lead = 0.25 * envelope * std::sin(2.0 * kPi * notes[i / note_length] * t);
        const double bass = 0.15 * std::sin(2.0 * kPi * 130.81 * t);
        pcm.samples.push_back(ToSample(lead + bass));
    }
    return pcm;
}
// A tenth of a second of one soft tone, faded in and out: the short music track the stage
// editor sets and starts (kept in res/music).
Pcm ShortTrack() {
    Pcm pcm{1, 22050, {}};
    const int count = pcm.sample_rate / 10;
    const int fade = pcm.sample_rate / 100;
    for (int i = 0; i < count; ++i) {
        double envelope = 1.0;
        if (i < fade) envelope = double(i) / fade;
        if (count - i < fade) envelope = double(count - i) / fade;
        pcm.samples.push_back(ToSample(0.25 * envelope * std::sin(2.0 * kPi * 440.0 * i / pcm.sample_rate)));
    }
    return pcm;
}
// Eight seconds of a slow minor figure over a drone for the hub, the source of the hub theme.
Pcm HubTheme() {
    Pcm pcm{1, 44100, {}};
    const double notes[8] = {220.0, 261.63, 329.63, 261.63, 196.0, 246.94, 293.66, 246.94};
    const int count = pcm.sample_rate * 8;
    const int note_length = count / 8;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / pcm.sample_rate;
        const int in_note = i % note_length;
        const double envelope = std::exp(-2.0 * in_note / note_length);
        const double lead = 0.3 * envelope * std::sin(2.0 * kPi * notes[i / note_length] * t);
        const double drone = 0.15 * std::sin(2.0 * kPi * 110.0 * t) + 0.05 * std::sin(2.0 * kPi * 165.0 * t);
        pcm.samples.push_back(ToSample(lead + drone));
    }
    return pcm;
}

// The editors' test tones (kept in res/sfx/test): a steady 16-bit mono tone with short fades, loud
// enough to be told from silence at once.
Pcm SteadyTone(double seconds, double hz) {
    Pcm pcm{1, 22050, {}};
    const int count = static_cast<int>(pcm.sample_rate * seconds);
    const int fade = pcm.sample_rate / 200;
    for (int i = 0; i < count; ++i) {
        double envelope = 1.0;
        if (i < fade) envelope = double(i) / fade;
        if (count - i < fade) envelope = double(count - i) / fade;
        pcm.samples.push_back(ToSample(0.4 * envelope * std::sin(2.0 * kPi * hz * i / pcm.sample_rate)));
    }
    return pcm;
}
Pcm TestToneLow() { return SteadyTone(0.4, 330.0); }
Pcm TestToneHigh() { return SteadyTone(0.4, 660.0); }
// Two seconds of whole periods, so it also loops without a seam.
Pcm TestHum() { return SteadyTone(2.0, 220.0); }

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: soundgen OUTPUT_DIR\n");
        return 2;
    }
    const std::string directory = argv[1];
    const struct {
        const char* name;
        Pcm (*make)();
    } sounds[] = {{"beep.wav", Beep}, {"click.wav", Click}, {"loop.wav", Loop}, {"music_loop.wav", MusicLoop}, {"music_hub_theme.wav", HubTheme}, {"wind.wav", Wind},
                   {"silence.wav", Silence}, {"impact-hp.wav", ImpactSilence}, {"impact-hp-hard.wav", ImpactSilence},
                   {"impact-shield.wav", ImpactSilence}, {"impact-immune.wav", ImpactSilence},
                   {"effect-tick.wav", EffectTick},
                   // Physics material contacts and footsteps.
                   {"knock.wav", Knock}, {"step.wav", Step},
                   // The player's dash sounds, silent until the game has its own.
                   {"player-dash.wav", ImpactSilence}, {"dash_no_charges.wav", ImpactSilence},
                   {"dash_available.wav", ImpactSilence}, {"dash_added.wav", ImpactSilence},
                   // The beam's looping hit sound, silent until the game has its own.
                   {"beam-hit-loop.wav", Silence},
                   // The game's cues: pickups, pickers, the boss, screens, quests and the shop.
                   {"head-pickup.wav", HeadPickup}, {"skull-return.wav", SkullReturn},
                   {"perk-picked.wav", PerkPicked}, {"perk-picker-opened.wav", PerkPickerOpened},
                   {"item-picker-opened.wav", ItemPickerOpened}, {"player-spawn-puddle.wav", PlayerSpawnPuddle},
                   {"boss-intro.wav", BossIntro}, {"ui-open-screen-generic.wav", UiOpenScreen},
                   {"ui-close-screen-generic.wav", UiCloseScreen}, {"ui-dialogue-page-turn.wav", UiDialoguePageTurn},
                   {"ui-enter-map-screen.wav", UiEnterMapScreen}, {"level-exit.wav", LevelExit},
                   {"quest-complete.wav", QuestComplete}, {"quest-continue.wav", QuestContinue},
                   {"quest-switch.wav", QuestSwitch}, {"quest-open.wav", QuestOpen},
                   {"upgrade-success.wav", UpgradeSuccess}, {"upgrade-fail.wav", UpgradeFail},
                   {"sell.wav", Sell}, {"equip-trinket.wav", EquipTrinket}, {"achievement-unlock.wav", AchievementUnlock},
                   {"sound-check.wav", SoundCheck}, {"music_volume_test.wav", MusicVolumeTest},
                   {"short-track.wav", ShortTrack},
                   // The sound editors' test tones.
                   {"test-tone-low.wav", TestToneLow}, {"test-tone-high.wav", TestToneHigh},
                   {"test-hum.wav", TestHum}};
    for (const auto& sound : sounds) {
        const std::string path = directory + "/" + sound.name;
        if (!WriteReplacing(path, WavBytes(sound.make()))) {
            fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
